// The register and DMA trace switches, each read once per process: run in a fresh process.
#include <stdlib.h>

#include "snes_fixture.h"

namespace {

// Writes $91 to $4200, then fires channel 3. Stderr is flushed and the function exits with 0, so
// the death-test child's output is complete before it is matched.
void traced_writes() {
  ConsoleFixture f;
  snes_writeReg(f.snes, 0x4200, 0x91);
  f.channel(3, 0x00, 0x18, 0x7E1234, 2);
  snes_writeReg(f.snes, 0x420B, 0x08);
  fflush(stderr);
  exit(0);
}

TEST(CpuRegsTrace, RegisterTraceLines) {
  // The threadsafe style re-runs the test binary in a new process. This lets each child read the
  // environment switches afresh.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("LUMACART_REG_TRACE", "1", 1);
        unsetenv("LUMACART_DMA_DEBUG");
        traced_writes();
      },
      testing::ExitedWithCode(0),
      "\\[CPU_W\\] \\$4200=\\$91 \\(NMI=1 IRQ_h=1 IRQ_v=0 AJR=1\\)\n"
      "\\[DMA_TRIG\\] ch3 bAdr=\\$18 src=7E:1234 size=\\$0002\n");
}

TEST(CpuRegsTrace, RegisterTraceOffForZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // "0" turns register tracing off, so "done" must be the only line on stderr.
  EXPECT_EXIT(
      {
        setenv("LUMACART_REG_TRACE", "0", 1);
        unsetenv("LUMACART_DMA_DEBUG");
        ConsoleFixture f;
        snes_writeReg(f.snes, 0x4200, 0x91);
        fprintf(stderr, "done\n");
        exit(0);
      },
      testing::ExitedWithCode(0), "^done\n$");
}

TEST(CpuRegsTrace, DmaDebugLines) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Before the high byte is written, the low-byte line shows aAdr $FF34. The $FF comes from the
  // channel's reset value.
  EXPECT_EXIT(
      {
        setenv("LUMACART_DMA_DEBUG", "", 1);  // present is enough, whatever the value
        unsetenv("LUMACART_REG_TRACE");
        traced_writes();
      },
      testing::ExitedWithCode(0),
      "\\[DMA_CFG\\] ch3 \\$432\\(aAdr_lo\\)=\\$34 -> aAdr=\\$FF34\n"
      "\\[DMA_CFG\\] ch3 \\$433\\(aAdr_hi\\)=\\$12 -> aAdr=\\$1234\n"
      "\\[DMA_CFG\\] ch3 \\$434\\(bank\\)=\\$7E \\(was \\$FF\\) src=\\$7E:1234\n"
      "\\[DMA_CH3\\] mode=0 bAdr=\\$18 src=7E:1234 size=\\$0002 vmadd=\\$0000 fixed=0 dec=0 fromB=0\n");
}

}  // namespace
