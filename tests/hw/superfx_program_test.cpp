// A SuperFX board running a program the way a game runs one: the 65816, interpreted on the
// console, starts the GSU, polls its status register and copies the GSU's RAM to VRAM, while
// the beam, V-blank and the GSU's clock keep pace with the master clock.
#include <gtest/gtest.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "coproc/superfx.h"
#include "hw/cart.h"
#include "hw/cpu_regs.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "ppu_fixture.h"
#include "runtime/cpu_context.h"
#include "runtime/dispatch.h"
#include "runtime/host_regs.h"
#include "runtime/interp_bridge.h"
#include "runtime/watchdog.h"

namespace {

// The GSU program sits at ROM offset $1000 (GSU address $00:9000); the 65816 program runs from
// work RAM at $00:0200 since the GSU owns the ROM while it runs.
constexpr uint32_t kGsuCode = 0x1000;
constexpr uint16_t kCpuCode = 0x0200;
constexpr uint16_t kRisesCell = 0x0100;  // V-blank rises counted by the 65816
constexpr uint16_t kLastCell = 0x0101;   // $4212 bit 7 at the previous poll

struct SuperFxConsole {
  Snes *snes = nullptr;
  std::vector<uint8_t> rom;

  SuperFxConsole() {
    memset(g_ram, 0, sizeof g_ram);
    snes = snes_init(g_ram);
    EXPECT_NE(snes, nullptr);
    rom.assign(0x20000, 0x01);  // NOPs for the GSU
  }
  ~SuperFxConsole() {
    g_snes = nullptr;
    snes_free(snes);
  }
  void gsu(std::initializer_list<uint8_t> bytes) { memcpy(&rom[kGsuCode], bytes.begin(), bytes.size()); }
  void cpu(std::initializer_list<uint8_t> bytes) { memcpy(&g_ram[kCpuCode], bytes.begin(), bytes.size()); }
  void boot() {
    ASSERT_EQ(cart_load(snes->cart, kCartSuperFx, rom.data(), (uint32_t)rom.size(), 0x10000), 1);
    snes_reset(snes, false);
    g_snes = snes;
    cpu_state_init(&g_cpu, g_ram);
    g_cpu.flag_e = 0;
    g_cpu.s = 0x01FF;
    cart_set_master_clock_source(snes->cart, &g_cpu.block_start_clock);
    g_snes_beam_hold = 0;
    cpu_select_program(NULL, 0, NULL, 0);
    interp_bridge_set_scheduler_aot_policy(-1);
    interp_bridge_set_master_deadline(0);
    WatchdogFrameStart();
  }
  // Runs the 65816 program as a plain run that ends at its RTS.
  int run() {
    uint16_t ret = 0x01FF;  // any address; the run ends when RTS leaves S above the entry S
    g_ram[g_cpu.s] = (uint8_t)(ret >> 8);
    g_ram[(uint16_t)(g_cpu.s - 1)] = (uint8_t)ret;
    g_cpu.s = (uint16_t)(g_cpu.s - 2);
    return interp_bridge_run(&g_cpu, kCpuCode);
  }
};

// 65816: start the GSU at $00:9000 with SCMR = $18 (it owns ROM and RAM, 2 bit planes,
// 128 lines), fast clock, IRQ masked.
#define START_GSU                                                                            \
  0xE2, 0x30,                     /* SEP #$30 */                                             \
      0xA9, 0x18, 0x8D, 0x3A, 0x30, /* LDA #$18; STA $303A (SCMR) */                           \
      0xA9, 0x01, 0x8D, 0x39, 0x30, /* LDA #$01; STA $3039 (CLSR) */                           \
      0xA9, 0x80, 0x8D, 0x37, 0x30, /* LDA #$80; STA $3037 (CFGR) */                           \
      0x9C, 0x38, 0x30,             /* STZ $3038 (SCBR) */                                     \
      0x9C, 0x34, 0x30,             /* STZ $3034 (PBR) */                                      \
      0x9C, 0x1E, 0x30,             /* STZ $301E (R15 low) */                                  \
      0xA9, 0x90, 0x8D, 0x1F, 0x30  /* LDA #$90; STA $301F (R15 high: GO) */

// The 65816 polls the status of a GSU that never stops and counts the rises of $4212's V-blank
// bit until it has seen 10, then stops the GSU; with a timer IRQ enabled that it never takes
// (I set, TIMEUP never read) the beam must keep up all the same.
TEST(SuperFxBoard, CpuPollingABusyGsuSeesTenVblanksAndTheBeamKeepsToTheClock) {
  const struct {
    const char *what;
    uint8_t nmitimen;
  } cases[] = {{"no timer IRQ", 0x00}, {"H-IRQ on every line", 0x10}, {"V-IRQ", 0x20}, {"H and V", 0x30}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    SuperFxConsole c;
    c.gsu({0x05, 0xFE, 0x01});  // BRA to itself (with its NOP delay slot): busy until stopped
    c.cpu({START_GSU,
           0xAD, 0x30, 0x30,  // loop: LDA $3030
           0x29, 0x20,        //   AND #$20
           0xF0, 0x1B,        //   BEQ done (the GSU stopped on its own: wrong)
           0xAD, 0x12, 0x42,  //   LDA $4212
           0x29, 0x80,        //   AND #$80
           0xCD, 0x01, 0x01,  //   CMP $0101
           0xF0, 0xEF,        //   BEQ loop
           0x8D, 0x01, 0x01,  //   STA $0101
           0xC9, 0x00,        //   CMP #0
           0xF0, 0xE8,        //   BEQ loop (a fall)
           0xEE, 0x00, 0x01,  //   INC $0100
           0xAD, 0x00, 0x01,  //   LDA $0100
           0xC9, 0x0A,        //   CMP #10
           0xD0, 0xDE,        //   BNE loop
           0x9C, 0x30, 0x30,  // done: STZ $3030 (stop the GSU)
           0x60});            //   RTS
    c.boot();
    snes_writeReg(c.snes, 0x4207, 0x20);  // HTIME 32
    snes_writeReg(c.snes, 0x4209, 0x10);  // VTIME 16
    snes_writeReg(c.snes, 0x4200, k.nmitimen);
    EXPECT_EQ(c.run(), 1);
    EXPECT_EQ(g_ram[kRisesCell], 10);
    // The tenth rise is line 225 of frame 9; the loop sees it within a turn and leaves.
    const uint64_t tenth = 9ull * kSnesMasterPerFrame + 225ull * kSnesDotsPerLine;
    EXPECT_GE(g_cpu.master_clock, tenth);
    EXPECT_LT(g_cpu.master_clock, tenth + 600);
    EXPECT_EQ(c.snes->master_clock, g_cpu.master_clock);
    const uint64_t in_frame = g_cpu.master_clock % kSnesMasterPerFrame;
    EXPECT_EQ(c.snes->timing.v_pos, in_frame / kSnesDotsPerLine);
    EXPECT_EQ(c.snes->timing.h_pos, in_frame % kSnesDotsPerLine);
    EXPECT_EQ(superfx_sfr(c.snes->cart->superfx) & 0x20, 0) << "stopped by the 65816";
    // The GSU ran with the clock: each turn of its loop costs two fetches from ROM.
    EXPECT_GT(superfx_steps(c.snes->cart->superfx), g_cpu.master_clock / 12 - 100);
  }
}

// Generated code polls the GSU's status through the register read and charges its own cycles;
// the coprocessor's catch-up on that read brings the beam along, so the V-blank comes on time
// even though the loop writes no register.
TEST(SuperFxBoard, GeneratedCodePollingTheStatusKeepsTheBeamWithTheClock) {
  SuperFxConsole c;
  c.gsu({0x05, 0xFE, 0x01});
  c.boot();
  snes_writeReg(c.snes, 0x4207, 0x20);
  snes_writeReg(c.snes, 0x4200, 0x10);  // an H-IRQ nobody takes
  const uint8_t start[] = {0x18, 0x3A, 0x01, 0x39, 0x80, 0x37, 0x00, 0x1E, 0x90, 0x1F};
  for (size_t i = 0; i < sizeof start; i += 2) WriteReg((uint16_t)(0x3000 | start[i + 1]), start[i]);
  int rises = 0;
  bool was = false;
  while (g_cpu.master_clock < 10ull * kSnesMasterPerFrame) {
    g_cpu.master_clock += 40;  // LDA $3030; AND #$20; BNE
    g_cpu.block_start_clock = g_cpu.master_clock;
    ASSERT_EQ(ReadReg(0x3030) & 0x20, 0x20);
    const bool now = c.snes->timing.in_vblank;
    rises += now && !was;
    was = now;
  }
  EXPECT_EQ(rises, 10);
  EXPECT_EQ(c.snes->master_clock, g_cpu.master_clock);
  const uint64_t in_frame = g_cpu.master_clock % kSnesMasterPerFrame;
  EXPECT_EQ(c.snes->timing.v_pos, in_frame / kSnesDotsPerLine);
  EXPECT_EQ(c.snes->timing.h_pos, in_frame % kSnesDotsPerLine);
}

// The GSU plots a 16 x 8 block of pixels, colour (x + y) & 3, into 2-plane characters and stops;
// the 65816 waits on its status, copies its RAM to VRAM by DMA and waits for the V-blank.
TEST(SuperFxBoard, PlottedPixelsReachTheScreenThroughDmaAndTheFrameEndsOnTime) {
  SuperFxConsole c;
  c.gsu({0xA2, 0x00,        // $9000: IBT R2, #0
         0xA1, 0x00,        // $9002 outer: IBT R1, #0
         0xAC, 0x10,        //   IBT R12, #16
         0xFD, 0x09, 0x90,  //   IWT R13, #$9009
         0xB1, 0x13, 0x52,  // $9009 inner: FROM R1; TO R3; ADD R2
         0xB3, 0x4E,        //   FROM R3; COLOR
         0x4C,              //   PLOT
         0x3C, 0x01,        //   LOOP; NOP
         0xD2,              //   INC R2
         0xA4, 0x08,        //   IBT R4, #8
         0xB2, 0x3F, 0x64,  //   FROM R2; ALT3; CMP R4
         0x08, 0xE9, 0x01,  //   BNE outer; NOP
         0x3D, 0x4C,        //   RPIX (flushes the pixel caches)
         0x00, 0x01});      //   STOP; NOP
  c.cpu({START_GSU,
         0xAD, 0x30, 0x30, 0x29, 0x20, 0xD0, 0xF9,  // poll: LDA $3030; AND #$20; BNE poll
         0xA9, 0x80, 0x8D, 0x15, 0x21,              // VMAIN = $80
         0x9C, 0x16, 0x21, 0x9C, 0x17, 0x21,        // VRAM address 0
         0xA9, 0x01, 0x8D, 0x00, 0x43,              // DMAP0 = 1 (two registers)
         0xA9, 0x18, 0x8D, 0x01, 0x43,              // BBAD0 = $18
         0x9C, 0x02, 0x43, 0x9C, 0x03, 0x43,        // A1T0 = $0000
         0xA9, 0x70, 0x8D, 0x04, 0x43,              // A1B0 = $70
         0x9C, 0x05, 0x43, 0xA9, 0x02, 0x8D, 0x06, 0x43,  // DAS0 = $0200
         0xA9, 0x01, 0x8D, 0x0B, 0x42,              // MDMAEN = 1
         0xAD, 0x12, 0x42, 0x30, 0xFB,              // nv: LDA $4212; BMI nv
         0xAD, 0x12, 0x42, 0x10, 0xFB,              // vb: LDA $4212; BPL vb
         0x60});                                     // RTS
  c.boot();
  Ppu *ppu = c.snes->ppu;
  ppu_write(ppu, 0x05, 0x00);  // mode 0
  ppu_write(ppu, 0x07, 0x10);  // BG1 map at word $1000
  ppu_write(ppu, 0x0B, 0x00);  // BG1 characters at word 0
  ppu_write(ppu, 0x0E, 0xFF);  // BG1 V scroll -1: the first picture line shows the map's row 0
  ppu_write(ppu, 0x0E, 0x03);
  ppu_write(ppu, 0x2C, 0x01);  // BG1 on the main screen
  ppu_write(ppu, 0x00, 0x0F);
  for (int i = 0; i < 1024; i++) ppu->vram[0x1000 + i] = 100;  // an empty character
  ppu->vram[0x1000] = 0;   // the GSU's column 0 of characters ...
  ppu->vram[0x1001] = 16;  // ... and column 1 (16 characters further in 128-line mode)
  const int rgb[4][3] = {{0, 0, 0}, {31, 0, 0}, {0, 31, 0}, {0, 0, 31}};
  for (int i = 0; i < 4; i++) ppu->cgram[i] = (uint16_t)(rgb[i][0] | rgb[i][1] << 5 | rgb[i][2] << 10);

  EXPECT_EQ(c.run(), 1);
  EXPECT_EQ(superfx_sfr(c.snes->cart->superfx) & 0x20, 0) << "the GSU stopped";
  // The frame ended on time: the 65816 left at the first V-blank, line 225 of frame 0, and the
  // beam stands where the master clock says.
  const uint64_t vblank = 225ull * kSnesDotsPerLine;
  EXPECT_GE(g_cpu.master_clock, vblank);
  EXPECT_LT(g_cpu.master_clock, vblank + 128) << "within two turns of the V-blank poll";
  EXPECT_EQ(c.snes->master_clock, g_cpu.master_clock);
  EXPECT_EQ(c.snes->timing.v_pos, 225);
  EXPECT_EQ(c.snes->timing.h_pos, g_cpu.master_clock - vblank);

  std::vector<uint32_t> frame(256 * 224, 0xDEADBEEF);
  PpuBeginDrawing(ppu, frame.data(), 256 * 4, 1);
  for (int line = 1; line <= 16; line++) ppu_runLine(ppu, line);
  int wrong = 0;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++) {
      int v = x < 16 && y < 8 ? (x + y) & 3 : 0;
      uint32_t want = rgb15(rgb[v][0], rgb[v][1], rgb[v][2]);
      if (frame[(size_t)y * 256 + x] != want && wrong++ < 8)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << frame[(size_t)y * 256 + x]
                      << ", not " << want;
    }
  EXPECT_EQ(wrong, 0);
}

#undef START_GSU

}  // namespace
