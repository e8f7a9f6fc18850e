// Sprites at fixed offsets from the player: entry 47's ten-frame record loop and what hides
// or freezes it; the two animations of entries 112-114 with their palette calls, sound bit,
// frames and end, the hide-at-once count and the counts that draw nothing.
#include <string>
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

struct PaletteCall {
  std::string name;
  uint16_t x;
  int mx;
};
std::vector<PaletteCall> s_palette_calls;

template <uint32_t kAddr>
ZevazeResult palette_stub(CpuContext *ctx) {
  ZV_ENTER(kAddr);
  ZV_CHARGE(6);
  s_palette_calls.push_back({kAddr == 0x00C101 ? "alternate" : "normal", ctx->x, zv_mx(ctx)});
  ctx->y = 0x77;  // the palette copies change Y
  ZV_RTS(kAddr);
}

// Entry 47's records: X, Y offsets, tile, attributes, distinct per record.
uint8_t attached_record(int r, int b) { return (uint8_t)(0x10 * r + 0x40 + b); }

struct AttachedTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    for (int r = 0; r < 8; r++)
      for (int b = 0; b < 4; b++) gh_put_byte(0x0F, (uint16_t)(0xC200 + 4 * r + b), attached_record(r, b));
    gh_poke(0x7E0C70, {0x70});
    gh_poke(0x7E0C80, {0x60});
    gh_poke(0x7E0B20, {0x00, 0x04});
    s_palette_calls.clear();
    gh_stub_fn(0x00C101, palette_stub<0x00C101>);
    gh_stub_fn(0x00C116, palette_stub<0x00C116>);
  }
  static void run(ZevazeFn *fn) {
    handler_state();
    uint64_t hits = interp_tier_hit_count();
    GhStateGuard g;
    ASSERT_EQ(jsr_call(fn), 0);
    // Entry 47, $040B, DP $DF, DP $00 and the sound triggers; or entries 112-114, DP $E9, the
    // frame pointer DP $17-$19 and the sound triggers.
    if (fn == bank_00_BED7_M1X1)
      g.expect_only({gh_wram(0x02BC, 0x02BF), gh_wram(0x040B), gh_wram(0x00DF), gh_wram(0x0000), gh_wram(0x0AD2)});
    else
      g.expect_only({gh_wram(0x03C0, 0x03CB), gh_wram(0x00E9), gh_wram(0x0017, 0x0019), gh_wram(0x0AD2)});
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
  static void expect_entry47(int r) {
    EXPECT_EQ(gh_peek(0x7E02BC), (uint8_t)(attached_record(r, 0) + 0x70));
    EXPECT_EQ(gh_peek(0x7E02BD), (uint8_t)(attached_record(r, 1) + 0x60));
    EXPECT_EQ(gh_peek(0x7E02BE), attached_record(r, 2));
    EXPECT_EQ(gh_peek(0x7E02BF), attached_record(r, 3));
  }
};

// DP $DF 1-10 shows records 2, 2, 3, 3, 2, 2, 3, 3, 0, 1 (4 more with bit 7), the last two
// large with the sound trigger; the count wraps from 10 to 1.
TEST_F(AttachedTest, Entry47LoopsThroughItsRecords) {
  const int shown[10] = {2, 2, 3, 3, 2, 2, 3, 3, 0, 1};
  for (uint8_t half : {0x00, 0x80}) {
    SCOPED_TRACE(half);
    gh_poke(0x7E00DF, {(uint8_t)(half | 1)});
    for (int f = 0; f < 20; f++) {
      SCOPED_TRACE(f);
      gh_poke(0x7E0AD2, {0x01});
      gh_poke(0x7E040B, {0x55});
      run(bank_00_BED7_M1X1);
      int k = f % 10;
      expect_entry47(shown[k] + (half ? 4 : 0));
      bool large = k >= 8;
      EXPECT_EQ(gh_peek(0x7E040B), large ? 0x80 : 0x00);
      EXPECT_EQ(gh_peek(0x7E0AD2), large ? 0x11 : 0x01);
      EXPECT_EQ(gh_peek(0x7E00DF), half | (k == 9 ? 1 : k + 2));
      EXPECT_EQ(gh_peek(0x7E0000), half ? 0x10 : 0x00);
    }
  }
  // $80: d = $7F in the first half, record 1, then $81.
  gh_poke(0x7E00DF, {0x80});
  run(bank_00_BED7_M1X1);
  expect_entry47(1);
  EXPECT_EQ(gh_peek(0x7E00DF), 0x81);
}

// Hidden (Y $F0, DP $DF := 0, X, tile, attributes and $040B kept) or left alone.
TEST_F(AttachedTest, Entry47HidesOrStaysAsItWas) {
  const struct {
    const char *name;
    uint8_t status, flags, speed_high, df;
    bool hides;
  } rows[] = {
      {"speed $03FF", 0x00, 0x00, 0x03, 0x03, true},
      {"flag bit 7", 0x00, 0x80, 0x04, 0x03, true},
      {"DP $DF 0", 0x00, 0x00, 0x04, 0x00, true},
      {"race stopped, bit 4 clear", 0x20, 0x00, 0x04, 0x03, true},
      {"race_status bit 4: left alone", 0x10, 0x00, 0x04, 0x03, false},
      {"race_status $FF: left alone", 0xFF, 0x80, 0x00, 0x03, false},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    gh_poke(0x7E02BC, {0x11, 0x22, 0x33, 0x44});
    gh_poke(0x7E040B, {0x55});
    gh_poke(0x7E00C3, {r.status});
    gh_poke(0x7E0D51, {r.flags});
    gh_poke(0x7E0B21, {r.speed_high});
    gh_poke(0x7E00DF, {r.df});
    for (int i = 0; i < 2; i++) run(bank_00_BED7_M1X1);
    EXPECT_EQ(gh_peek(0x7E02BD), r.hides ? 0xF0 : 0x22);
    EXPECT_EQ(gh_peek(0x7E00DF), r.hides ? 0x00 : r.df);
    EXPECT_EQ(gh_peek(0x7E02BC), 0x11);
    EXPECT_EQ(gh_peek(0x7E02BE), 0x33);
    EXPECT_EQ(gh_peek(0x7E02BF), 0x44);
    EXPECT_EQ(gh_peek(0x7E040B), 0x55);
  }
  // The speed word $0400 shows it.
  gh_poke(0x7E00C3, {0x00});
  gh_poke(0x7E0D51, {0x00});
  gh_poke(0x7E0B20, {0x00, 0x04});
  gh_poke(0x7E00DF, {0x01});
  run(bank_00_BED7_M1X1);
  expect_entry47(2);
}

struct AttachedAnimationTest : AttachedTest {
  void SetUp() override {
    AttachedTest::SetUp();
    // Palette actions of sequence A, steps 1-10: 0 none, 1 alternate, other normal.
    gh_put(0x00, 0xC031, {0x00, 0x01, 0x02, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x01, 0x02});
    // Frame words: frame n at $0B:$A000 + $10 n.
    for (int n = 0; n < 14; n++) {
      uint16_t a = (uint16_t)(0xA000 + 0x10 * n);
      gh_put(0x00, (uint16_t)(0xC03B + 2 * n), {(uint8_t)a, (uint8_t)(a >> 8)});
      for (int b = 0; b < 12; b++) gh_put_byte(0x0B, (uint16_t)(a + b), frame_byte(n, b));
    }
  }
  static uint8_t frame_byte(int n, int b) { return (uint8_t)(0x20 + 3 * n + 0x11 * b); }
  static void expect_frame(int n) {
    for (int e = 0; e < 3; e++) {
      SCOPED_TRACE(112 + e);
      EXPECT_EQ(gh_peek(0x7E03C0 + 4 * e), (uint8_t)(frame_byte(n, 4 * e) + 0x70));
      EXPECT_EQ(gh_peek(0x7E03C1 + 4 * e), (uint8_t)(frame_byte(n, 4 * e + 1) + 0x60));
      EXPECT_EQ(gh_peek(0x7E03C2 + 4 * e), frame_byte(n, 4 * e + 2));
      EXPECT_EQ(gh_peek(0x7E03C3 + 4 * e), frame_byte(n, 4 * e + 3));
    }
  }
  static bool all_hidden() {
    return gh_peek(0x7E03C1) == 0xF0 && gh_peek(0x7E03C5) == 0xF0 && gh_peek(0x7E03C9) == 0xF0;
  }
};

// $8B: ten drawing calls with frames 9 down to 0, palette by $00:C031[k - 1] with X = 0,
// sound bit 5 on the first; the 11th hides. $45: frames 13 down to 10, alternate at step 4,
// normal at step 2; the 5th hides.
TEST_F(AttachedAnimationTest, BothSequencesStepFramePaletteAndEnd) {
  const uint8_t actions[10] = {0x00, 0x01, 0x02, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x01, 0x02};
  gh_poke(0x7E00E9, {0x8B});
  for (int k = 10; k >= 1; k--) {
    SCOPED_TRACE(k);
    s_palette_calls.clear();
    gh_poke(0x7E0AD2, {0x00});
    run(bank_00_BF83_M1X1);
    EXPECT_EQ(gh_peek(0x7E00E9), 0x80 | k);
    expect_frame(k - 1);
    EXPECT_EQ(gh_peek(0x7E0AD2), k == 10 ? 0x20 : 0x00);
    uint8_t a = actions[k - 1];
    ASSERT_EQ(s_palette_calls.size(), a ? 1u : 0u);
    if (a) {
      EXPECT_EQ(s_palette_calls[0].name, a == 1 ? "alternate" : "normal");
      EXPECT_EQ(s_palette_calls[0].x, 0);
      EXPECT_EQ(s_palette_calls[0].mx, 3);
    }
  }
  run(bank_00_BF83_M1X1);
  EXPECT_TRUE(all_hidden());
  EXPECT_EQ(gh_peek(0x7E00E9), 0);
  run(bank_00_BF83_M1X1);
  EXPECT_EQ(gh_peek(0x7E00E9), 0) << "idle";

  gh_poke(0x7E00E9, {0x45});
  const char *expected[5] = {"alternate", nullptr, "normal", nullptr, nullptr};
  for (int k = 4; k >= 1; k--) {
    SCOPED_TRACE(k);
    s_palette_calls.clear();
    run(bank_00_BF83_M1X1);
    EXPECT_EQ(gh_peek(0x7E00E9), 0x40 | k);
    expect_frame(k + 9);
    const char *want = expected[4 - k];
    ASSERT_EQ(s_palette_calls.size(), want ? 1u : 0u);
    if (want) {
      EXPECT_EQ(s_palette_calls[0].name, want);
      EXPECT_EQ(s_palette_calls[0].x, 0);
    }
  }
  run(bank_00_BF83_M1X1);
  EXPECT_TRUE(all_hidden());
  EXPECT_EQ(gh_peek(0x7E00E9), 0);
}

// 1 hides at once; $25 draws nothing until its low bits reach 0, then hides.
TEST_F(AttachedAnimationTest, CountsWithoutASequence) {
  for (int i = 0; i < 12; i++) gh_poke(0x7E03C0 + i, {(uint8_t)(0xA0 + i)});
  gh_poke(0x7E00E9, {0x01});
  run(bank_00_BF83_M1X1);
  EXPECT_TRUE(all_hidden());
  EXPECT_EQ(gh_peek(0x7E03C0), 0xA0) << "only the Y bytes";
  EXPECT_EQ(gh_peek(0x7E00E9), 0);

  for (int i = 0; i < 12; i++) gh_poke(0x7E03C0 + i, {(uint8_t)(0xA0 + i)});
  gh_poke(0x7E00E9, {0x25});
  for (int i = 0; i < 4; i++) {
    run(bank_00_BF83_M1X1);
    EXPECT_EQ(gh_peek(0x7E00E9), 0x24 - i);
    EXPECT_EQ(gh_peek(0x7E03C1), 0xA1);
  }
  run(bank_00_BF83_M1X1);
  EXPECT_TRUE(all_hidden());
  EXPECT_EQ(gh_peek(0x7E00E9), 0);
  EXPECT_TRUE(s_palette_calls.empty());
}

// A frame whose attributes byte is 0 hides only that entry; a Y sum above $FF wraps without
// a carry into anything else.
TEST_F(AttachedAnimationTest, ZeroAttributesHideOneEntryAndSumsWrap) {
  // Frame word 9 (first step of sequence A): entry 113 with attributes 0, entry 114 at Y +$B0.
  gh_put(0x0B, 0xA090, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x09, 0xB0, 0x0B, 0x0C});
  gh_poke(0x7E03C4, {0xD0, 0xD1, 0xD2, 0xD3});
  gh_poke(0x7E0C80, {0x60});
  gh_poke(0x7E00E9, {0x8B});
  run(bank_00_BF83_M1X1);
  EXPECT_EQ(gh_peek(0x7E03C0), 0x71);
  EXPECT_EQ(gh_peek(0x7E03C1), 0x62);
  EXPECT_EQ(gh_peek(0x7E03C4), 0xD0);
  EXPECT_EQ(gh_peek(0x7E03C5), 0xF0);
  EXPECT_EQ(gh_peek(0x7E03C6), 0xD2);
  EXPECT_EQ(gh_peek(0x7E03C7), 0xD3);
  EXPECT_EQ(gh_peek(0x7E03C8), 0x79);
  EXPECT_EQ(gh_peek(0x7E03C9), 0x10) << "$B0 + $60 wraps";
  EXPECT_EQ(gh_peek(0x7E03CA), 0x0B);
  EXPECT_EQ(gh_peek(0x7E03CB), 0x0C);
}

}  // namespace
