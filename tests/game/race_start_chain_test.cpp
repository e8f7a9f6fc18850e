// The race-start initialisation end to end: $89D5 with the real slot start, player start,
// race variables reset, race screen, backgrounds and HDMA, view values, status layer, OAM
// reset, machine graphics and race graphics load on one fixture; the course set-up, the view
// angle step, the palette effects and the decompressor are stand-ins.
#include "tests/game/race_setup_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

using namespace race_setup_fixture;

// Stand-ins that note their address in call order (the register-write log overflows on the
// race screen's VRAM writes, so they do not use it).
std::vector<uint32_t> g_order;
template <uint32_t Addr>
ZevazeResult noted_rts(CpuContext *ctx) {
  ZV_ENTER(Addr);
  ZV_CHARGE(6);
  g_order.push_back(Addr);
  ZV_RTS(Addr);
}
template <uint32_t Addr>
ZevazeResult noted_rtl(CpuContext *ctx) {
  ZV_ENTER(Addr);
  ZV_CHARGE(6);
  g_order.push_back(Addr);
  ZV_RTL(Addr);
}

struct RaceStartChainTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    install_slot_start();
    install_race_screen();
    install_backgrounds();
    gh_vram_fill(0x4000, 0x4000, 0xEEEE);
    // Panorama rows of the view values.
    gh_put(0x00, 0xA69F, {0x11, 0x22, 0x33, 0x44});
    // Status layer source; machine graphics ROM and transfer tables.
    for (int i = 0; i < 0x100; i++) gh_put_byte(0x0A, (uint16_t)(0xEC00 + i), (uint8_t)(i * 3 + 1));
    for (uint32_t a = 0x9000; a < 0x9030; a++) gh_put_byte(0x0A, (uint16_t)a, gfx(0x0A, (uint16_t)a));
    for (uint32_t a = 0xFC00; a < 0x10000; a++) gh_put_byte(0x0A, (uint16_t)a, gfx(0x0A, (uint16_t)a));
    gh_put(0x02, 0xFF85, {0x01, 0x18, 0x00, 0x90, 0x5E, 0x30, 0x00});
    for (int k = 0; k < 12; k++) {
      uint16_t vram = (uint16_t)(0x4B00 + 0x40 * k);
      gh_put(0x02, (uint16_t)(0xFF8C + 3 * k), {(uint8_t)vram, (uint8_t)(vram >> 8), (uint8_t)(0x10 + 2 * k)});
    }
    for (int i = 0; i < 8; i++) put16(0x02, (uint16_t)(0xFFB0 + 2 * i), (uint16_t)(0x8400 + 0x200 * i));
    g_order.clear();
    gh_stub_fn(0x009F08, noted_rts<0x009F08>);  // course set-up (its values poked below)
    gh_stub_fn(0x0097BC, noted_rts<0x0097BC>);  // view angle step of the variables reset
    gh_stub_fn(0x00BE45, noted_rts<0x00BE45>);  // palette effects
    gh_stub_fn(0x039717, noted_rtl<0x039717>);  // decompressor
    gh_stub_fn(0x00B125, noted_rts<0x00B125>);
    gh_stub_fn(0x00AB00, noted_rts<0x00AB00>);
    gh_stub_fn(0x00AB4A, noted_rts<0x00AB4A>);
    gh_stub_fn(0x00AA35, noted_rts<0x00AA35>);
    gh_poke(0x7E0000 | kCourseKind, {3});
    gh_poke(0x7E0000 | kCourseVariant, {1});
    // Whatever the previous race left in the block the initialisation clears.
    for (int a = 0xC0; a <= 0xF7; a++) gh_poke(0x7E0000 | a, {(uint8_t)(a * 5)});
  }
};

TEST_F(RaceStartChainTest, RunsEndToEnd) {
  const Inputs in = {2, 0, 0xFF, 1, 3, 2, 0x1234, 0x0856, 9};
  choose(in);
  handler_state();
  uint64_t hits = interp_tier_hit_count();
  EXPECT_EQ(jsr_call(bank_00_89D5_M1X1), 0);
  EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
  EXPECT_EQ(g_cpu.s, 0x01FF);
  EXPECT_EQ(g_cpu.db, 0x00);
  EXPECT_EQ(g_cpu.d, 0x0000);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);

  // The stand-ins in the order of the initialisation.
  EXPECT_EQ(g_order, (std::vector<uint32_t>{0x009F08, 0x0097BC, 0x00AB00, 0x00AA35, 0x00BE45, 0x039717, 0x039717,
                                            0x039717, 0x00B125}));

  // Slot start and player start (the variables reset leaves these cells alone).
  std::map<uint16_t, uint8_t> cells = model(in, 0);
  cells[0x0D71] = kHandling[in.v];
  expect_cells(cells);
  EXPECT_EQ(gh_peek16(0x7E0000 | kPlayerEnergyDp), 0x0800);
  EXPECT_EQ(gh_peek(0x7E00EF), 0x55 + 0x11 * in.v);
  // Race variables reset.
  EXPECT_EQ(gh_peek(0x7E0AD6), 10) << "no new record yet";
  EXPECT_EQ(gh_peek(0x7E0AD7), 0);
  EXPECT_EQ(gh_peek16(0x7E0E90), 0xFFFF);
  EXPECT_EQ(gh_peek(0x7E00AC), 0xC0 - 0x30) << "view angle from the heading $30";
  // Race screen mode set-up.
  EXPECT_EQ(gh_peek(0x7E0ADD), 3);
  EXPECT_EQ(gh_peek(0x7E009C), kGroundMath[3]);
  expect_mode7_characters(3);
  expect_palettes(3, -1, -1);
  EXPECT_EQ(g_build.calls, 1);
  // Backgrounds, windows and HDMA: the window table address, the view table's first line.
  EXPECT_EQ(gh_peek16(0x7E006C), 0x0DD0);
  EXPECT_EQ(gh_peek(0x7E0EA0), 1);
  // View values: the angle is the heading $3000 (racing, no turn): BG1 $E0 in row 0, BG2 $C0 in
  // row 0, into the copy that DP $74 then selects.
  EXPECT_EQ(gh_peek(0x7E0074), 0x10);
  EXPECT_EQ(gh_peek16(0x7E0075), 0x00E0);
  EXPECT_EQ(gh_peek16(0x7E0077), 0x0011);
  EXPECT_EQ(gh_peek16(0x7E0079), 0x00C0);
  EXPECT_EQ(gh_peek(0x7E007B), 0x22);
  EXPECT_EQ(gh_peek16(0x7E0EB1), 0x00E0);
  // Status layer of race type 0.
  EXPECT_EQ(gh_peek16(0x7E0AD4), 0x258A);
  // OAM buffer reset: every sprite at X $180, cursor at entry 0.
  EXPECT_EQ(gh_peek16(0x7E0200), 0x8080);
  EXPECT_EQ(gh_peek16(0x7E03FC), 0x8080);
  EXPECT_EQ(gh_peek(0x7E041F), 0xFF);
  EXPECT_EQ(gh_peek16(0x7E004B), 0x0000);
  // Machine graphics of machine 2 (bank $0A): the first block and the twelve pieces.
  EXPECT_EQ(gh_peek(0x7E004F), 0x02);
  for (int i = 0; i < 0x18; i++)
    ASSERT_EQ(gh_vram((uint16_t)(0x4A00 + i)), gfx(0x0A, (uint16_t)(0x9000 + 2 * i)) | gfx(0x0A, (uint16_t)(0x9001 + 2 * i)) << 8) << i;
  uint16_t src = 0xFC00;
  for (int k = 0; k < 12; k++) {
    EXPECT_EQ(gh_vram((uint16_t)(0x4B00 + 0x40 * k)), gfx(0x0A, src) | gfx(0x0A, (uint16_t)(src + 1)) << 8) << k;
    src = (uint16_t)(src + 0x10 + 2 * k);
  }
}

}  // namespace
