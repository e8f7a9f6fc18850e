// The sprite-buffer reset and the DMA parameter block, called from interpreted code.
#include "game/routines.h"
#include "tests/game/game_fixture.h"

TEST_F(GameTest, OamBufferResetPutsEverySpriteOffScreen) {
  for (int i = 0; i < 0x220; i++) gh_poke(0x7E0200 + i, {0x5A});
  gh_poke(0x7E004B, {0x12, 0x34, 0x56, 0x78});
  GhStateGuard g;
  run_code({0x20, 0xA9, 0x86, 0x60});  // JSR $86A9; RTS
  // The buffer, its high table and the OAM cursor; nothing past them.
  g.expect_only({gh_wram(0x0200, 0x041F), gh_wram(0x004B, 0x004E)});
  for (int s = 0; s < 128; s++) {
    ASSERT_EQ(gh_peek16(0x7E0200 + 4 * s), 0x8080) << s;
    ASSERT_EQ(gh_peek16(0x7E0202 + 4 * s), 0x0000) << s;
  }
  for (int i = 0; i < 32; i++) ASSERT_EQ(gh_peek(0x7E0400 + i), 0xFF) << i;
  EXPECT_EQ(gh_peek(0x7E0420), 0x00) << "nothing past the high table";
  EXPECT_EQ(gh_peek16(0x7E004B), 0);
  EXPECT_EQ(gh_peek(0x7E004D), 0);
  EXPECT_EQ(gh_peek(0x7E004E), 3);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

TEST_F(GameTest, DmaBlockUsesTheHiddenAccumulatorByteAndWritesHighestFirst) {
  gh_poke(0x7E0A20, {0x01, 0x18, 0x00, 0x20, 0x7F, 0x04, 0x00});
  gh_poke(0x7F2000, {0x11, 0x22, 0x33, 0x44});
  gh_vram_fill(0x0000, 4, 0);
  // REP #$30; LDY #$BEEF; LDA #$0A20; SEP #$30 (Y keeps $EF); LDX #$80; STX $2115; JSR $86DF; REP #$10; RTS
  gh_record(true);
  run_code({0xC2, 0x30, 0xA0, 0xEF, 0xBE, 0xA9, 0x20, 0x0A, 0xE2, 0x30, 0xA2, 0x80, 0x8E, 0x15, 0x21,
            0x20, 0xDF, 0x86, 0x60});
  EXPECT_EQ(g_cpu.y, 0x00EF);
  EXPECT_EQ(gh_peek16(0x7E00FE), 0x0A20);
  EXPECT_EQ(gh_vram(0x0000), 0x2211);
  EXPECT_EQ(gh_vram(0x0001), 0x4433);
  int at = gh_find_write(0x4306, 0);
  ASSERT_GE(at, 0);
  const uint16_t order[] = {0x4306, 0x4305, 0x4304, 0x4303, 0x4302, 0x4301, 0x4300, 0x420B};
  for (uint16_t reg : order) {
    int next = gh_find_write(reg, at);
    ASSERT_GE(next, at) << std::hex << reg;
    at = next;
  }
}

// Both routines give the caller its P back whatever the entry state; the reset leaves DB = $00
// (its block moves set it), the DMA block routine leaves DB alone.
TEST_F(GameTest, SpriteResetAndDmaBlockRestoreTheCallersState) {
  struct Row {
    const char *name;
    ZevazeFn *fn;
    uint8_t m, x, db_in, db_out;
  } rows[] = {
      {"reset, 16-bit", bank_00_86A9_M0X0, 0, 0, 0x7E, 0x00},
      {"reset, 8-bit", bank_00_86A9_M1X1, 1, 1, 0x01, 0x00},
      {"DMA block, 16-bit", bank_00_86DF_M0X0, 0, 0, 0x01, 0x01},
      {"DMA block, 8-bit", bank_00_86DF_M1X1, 1, 1, 0x00, 0x00},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    gh_poke(0x7E0A20, {0x00, 0x18, 0x00, 0x00, 0x7E, 0x02, 0x00});
    g_cpu.flag_m = r.m;
    g_cpu.flag_x = r.x;
    g_cpu.flag_c = g_cpu.flag_v = g_cpu.flag_d = 1;
    g_cpu.flag_n = g_cpu.flag_z = 0;
    g_cpu.db = r.db_in;
    g_cpu.a = 0x0A20;
    g_cpu.y = r.x ? 0x0042 : 0x4242;
    cpu_pack_flags(&g_cpu);
    uint8_t p = g_cpu.p;
    cycles_of(r.fn);
    cpu_pack_flags(&g_cpu);
    EXPECT_EQ(g_cpu.p, p);
    EXPECT_EQ(g_cpu.db, r.db_out);
    if (r.fn == bank_00_86DF_M0X0 || r.fn == bank_00_86DF_M1X1) {
      EXPECT_EQ(g_cpu.y, r.x ? 0x0042 : 0x4242);
    }
    TearDown();
  }
}

// The RTL stub returns to the caller of the veneer (three bytes pulled), with S balanced.
TEST_F(GameTest, RtlStubReturnsThroughTheLongReturnAddress) {
  g_cpu.flag_x = 0;
  g_cpu.pb = 0x03;
  uint16_t s = g_cpu.s;
  cycles_of(bank_00_86FB_M1X0, true);
  EXPECT_EQ(g_cpu.s, s);
  EXPECT_EQ(g_cpu.pb, 0x03);
}
