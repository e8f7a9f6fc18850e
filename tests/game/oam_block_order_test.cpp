// The OAM block order: six block pointers and high-table words from the drawing-order list,
// filler past its end; nothing while oam_upload_mode is 0.
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"

namespace {

struct OamBlockOrderTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Slot block table at $00:8F78: slot index x 2 -> $A1k0 + k (distinct per slot).
    for (int k = 0; k < 8; k++) gh_put(0x00, 0x8F78 + 2 * k, {(uint8_t)(0x10 * k + k), (uint8_t)(0xA1 + k)});
    // Slot high-table words $0D80,X: $5k0k.
    for (int k = 0; k < 8; k++) gh_poke(0x7E0D80 + 2 * k, {(uint8_t)k, (uint8_t)(0x50 + k)});
    // Drawing order: slots 3, 0, 5, 1, 4, 2, 3 (a seventh entry the routine must not use).
    const uint8_t order[] = {3, 0, 5, 1, 4, 2, 3};
    for (int e = 0; e < 7; e++) gh_poke(0x7E0DA0 + 2 * e, {(uint8_t)(2 * order[e]), (uint8_t)(0x70 + e)});
    for (int k = 0; k < 12; k++) gh_poke(0x7E0AC0 + k, {0xCC});
    for (int k = 0; k < 12; k++) gh_poke(0x7E0411 + k, {0xCC});
  }
  static uint16_t slot_block(int slot) { return (uint16_t)((0xA1 + slot) << 8 | (0x11 * slot)); }
  static uint16_t slot_high(int slot) { return (uint16_t)((0x50 + slot) << 8 | slot); }
};

TEST_F(OamBlockOrderTest, ListEntriesThenFillerByListLength) {
  const int order[] = {3, 0, 5, 1, 4, 2};
  for (int length : {0, 6, 12, 14}) {
    gh_poke(0x7E0050, {1});
    gh_poke(0x7E004A, {(uint8_t)length});
    GhStateGuard g;
    run_from_top({0x20, 0x43, 0x8F, 0x60});  // JSR $8F43; RTS
    g.expect_only({gh_wram(0x0AC0, 0x0ACB), gh_wram(0x0411, 0x041C)});
    for (int k = 0; k < 6; k++) {
      bool listed = 2 * k < length;
      EXPECT_EQ(gh_peek16(0x7E0AC0 + 2 * k), listed ? slot_block(order[k]) : 0x8F88) << length << " " << k;
      EXPECT_EQ(gh_peek16(0x7E0411 + 2 * k), listed ? slot_high(order[k]) : 0xFFFF) << length << " " << k;
    }
    EXPECT_EQ(gh_peek(0x7E0410), 0x00) << "nothing below the first high-table word";
    EXPECT_EQ(gh_peek(0x7E0ACC), 0x00) << "nothing past the sixth pointer";
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.s, kBalancedS);
  }
}

TEST_F(OamBlockOrderTest, ModeZeroWritesNothing) {
  gh_poke(0x7E0050, {0});
  gh_poke(0x7E004A, {6});
  GhStateGuard g;
  run_from_top({0x20, 0x43, 0x8F, 0x60});
  g.expect_only({});
  for (int k = 0; k < 12; k++) {
    EXPECT_EQ(gh_peek(0x7E0AC0 + k), 0xCC);
    EXPECT_EQ(gh_peek(0x7E0411 + k), 0xCC);
  }
}

TEST_F(OamBlockOrderTest, SixteenBitEntryReturnsEightBit) {
  gh_poke(0x7E0050, {1});
  gh_poke(0x7E004A, {4});
  gh_poke(0x7E0DA0, {4, 0, 4, 0});  // the same slot twice
  run_from_top({0xC2, 0x20, 0x20, 0x43, 0x8F, 0x60});  // REP #$20; JSR $8F43; RTS
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(gh_peek16(0x7E0AC0), slot_block(2));
  EXPECT_EQ(gh_peek16(0x7E0AC2), slot_block(2));
  EXPECT_EQ(gh_peek16(0x7E0AC4), 0x8F88);
}

}  // namespace
