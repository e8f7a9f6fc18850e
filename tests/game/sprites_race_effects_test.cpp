// The effect figure (entries 60-63): the start sequence and the loop frame by frame, the
// colour level against the player's speed, the four shapes with their carries, the tiles of
// entries 0-3 while DP $F3 is set, the hide paths and an unknown shape address.
#include <string>
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

// Synthetic bank-$02 shape words: a distinct byte per address.
uint8_t shape_byte(uint16_t a) { return (uint8_t)(a * 7 + 0x13); }
uint16_t shape_word(uint16_t a) { return (uint16_t)(shape_byte(a) | shape_byte((uint16_t)(a + 1)) << 8); }

const uint8_t kOffsets[13] = {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x04, 0x0C, 0x14, 0x1C, 0x24, 0x2C, 0x30};
const uint8_t kOffsetsC6BB[13] = {0x00, 0x06, 0x0C, 0x12, 0x18, 0x1E, 0x24, 0x2A, 0x03, 0x09, 0x0F, 0x15, 0x1B};
const uint8_t kExtraX[13] = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D};
const uint8_t kPhaseLift[3] = {0x05, 0x06, 0x07};
const uint8_t kPhaseTile[3] = {0xA0, 0xA1, 0xA2};

std::vector<uint8_t> s_levels;
std::vector<int> s_level_mx;
// The colour ramp: records the level (8-bit A) and returns $7C00 | level in the 16-bit
// accumulator with M set again.
ZevazeResult fake_ramp(CpuContext *ctx) {
  ZV_ENTER(0x00C61C);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_C61C_M1X1", ctx);
  s_level_mx.push_back(zv_mx(ctx));
  s_levels.push_back((uint8_t)ctx->a);
  ctx->a = (uint16_t)(0x7C00 | (ctx->a & 0xFF));
  ctx->flag_m = 1;
  ZV_RTS(0x00C61C);
}

struct EffectTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    for (int i = 0; i < 13; i++) {
      gh_put_byte(0x00, (uint16_t)(0xC755 + i), kOffsets[i]);
      gh_put_byte(0x00, (uint16_t)(0xC762 + i), kOffsetsC6BB[i]);
      gh_put_byte(0x00, (uint16_t)(0xC76F + i), kExtraX[i]);
    }
    for (int i = 0; i < 3; i++) {
      gh_put_byte(0x00, (uint16_t)(0xC77C + i), kPhaseLift[i]);
      gh_put_byte(0x00, (uint16_t)(0xC77F + i), kPhaseTile[i]);
    }
    // Past the tables: ROM that a large DP $DD reaches.
    for (int a = 0xC782; a < 0xC800; a++) gh_put_byte(0x00, (uint16_t)a, (uint8_t)(a & 0x3E));
    for (int a = 0xC600; a < 0xC800; a++) gh_put_byte(0x02, (uint16_t)a, shape_byte((uint16_t)a));
    gh_poke(0x7E00E6, {0x8C, 0xC6});
    gh_poke(0x7E0C70, {0x80});
    gh_poke(0x7E0C80, {0x90});
    s_levels.clear();
    s_level_mx.clear();
    gh_stub_fn(0x00C61C, fake_ramp);
    interp_tier2_reset_records();
  }
  static void step() {
    handler_state();
    uint64_t hits = interp_tier_hit_count();
    ASSERT_EQ(jsr_call(bank_00_C507_M1X1), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1) << "caller's P back";
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
  }
  static bool hidden() {
    for (int e = 0; e < 4; e++)
      if (gh_peek16(0x7E02F0 + 4 * e) != 0x8080) return false;
    return gh_peek(0x7E040F) == 0xFF;
  }
  // The phase 0-2 whose tile entries 60-63 carry, or -1.
  static int shown_phase() {
    if (hidden()) return -1;
    for (int p = 0; p < 3; p++) {
      bool all = true;
      for (int e = 0; e < 4; e++)
        all = all && gh_peek(0x7E02F2 + 4 * e) == kPhaseTile[p] && gh_peek(0x7E02F3 + 4 * e) == 0x33;
      if (all) return p;
    }
    return -2;
  }
  // Position words of the four-sprite shape at table `t` for frame offset x and base word b,
  // each sum taking the carry out of the previous one.
  static void expect_positions(uint16_t t, uint8_t x, uint16_t b, int count) {
    uint32_t carry = 0;
    for (int e = 0; e < count; e++) {
      uint32_t s = shape_word((uint16_t)(t + x + 2 * e)) + b + carry;
      EXPECT_EQ(gh_peek16(0x7E02F0 + 4 * e), (uint16_t)s) << "entry " << 60 + e;
      carry = s >> 16;
    }
  }
};

// Frames 1-10 of the table, then the loop with phases of 3, 2 and 1 frames settling into the
// four-frame cycle hidden, 2, 1, 0; the colour steps at the first frame of every visible phase.
TEST_F(EffectTest, StartSequenceThenTheLoopSettlesIntoFourFrames) {
  gh_poke(0x7E0B20, {0x00, 0x04});  // target level ($0400 >> 3) x $5E >> 8 = $2F
  gh_poke(0x7E00D0, {0x09});
  gh_poke(0x7E00ED, {0x44});
  gh_poke(0x7E00E2, {0x20});
  gh_poke(0x7E00E1, {0x80});
  struct Frame {
    uint8_t e1, e3, e4;
    int shown;  // phase, or -1 hidden
    bool colour_step;
  };
  // E3 is left as it stood until frame 6 (0 here from the cleared work RAM).
  const Frame frames[] = {
      {0x81, 0, 0, 2, false}, {0x82, 0, 2, 1, false}, {0x82, 0, 1, 1, false},  // 1-3
      {0x83, 0, 2, 0, false}, {0x83, 0, 1, 0, false}, {0x04, 0, 1, 0, false},  // 4-6
      {0x03, 3, 3, -1, false}, {0x03, 3, 2, -1, false}, {0x03, 3, 1, -1, false},  // 7-9
      {0x03, 2, 3, 2, true}, {0x03, 2, 2, 2, false}, {0x03, 2, 1, 2, false},  // 10-12
      {0x03, 1, 3, 1, true}, {0x03, 1, 2, 1, false}, {0x03, 1, 1, 1, false},  // 13-15
      {0x03, 0, 3, 0, true}, {0x03, 0, 2, 0, false}, {0x03, 0, 1, 0, false},  // 16-18
      {0x02, 3, 2, -1, false}, {0x02, 3, 1, -1, false},                     // 19-20
      {0x02, 2, 2, 2, true}, {0x02, 2, 1, 2, false}, {0x02, 1, 2, 1, true},  // 21-23
      {0x02, 1, 1, 1, false}, {0x02, 0, 2, 0, true}, {0x02, 0, 1, 0, false},  // 24-26
      {0x01, 3, 1, -1, false}, {0x01, 2, 1, 2, true}, {0x01, 1, 1, 1, true},  // 27-29
      {0x01, 0, 1, 0, true}, {0x01, 3, 1, -1, false}, {0x01, 2, 1, 2, true},  // 30-32
      {0x01, 1, 1, 1, true}, {0x01, 0, 1, 0, true}, {0x01, 3, 1, -1, false},  // 33-35
  };
  int n = 0;
  size_t colour_steps = 0;
  for (const Frame &f : frames) {
    SCOPED_TRACE(testing::Message() << "frame " << ++n);
    step();
    EXPECT_EQ(gh_peek(0x7E00E1), f.e1);
    EXPECT_EQ(gh_peek(0x7E00E3), f.e3);
    EXPECT_EQ(gh_peek(0x7E00E4), f.e4);
    EXPECT_EQ(shown_phase(), f.shown);
    if (f.shown >= 0) {
      EXPECT_EQ(gh_peek(0x7E00E5), kPhaseLift[f.shown]);
    }
    if (f.colour_step) colour_steps++;
    ASSERT_EQ(s_levels.size(), colour_steps);
    if (n <= 9) {
      EXPECT_EQ(gh_peek16(0x7E0638), 0xFFFF) << "white through the start sequence";
    } else {
      EXPECT_EQ(gh_peek16(0x7E0638), 0x7C00 | colour_steps) << "one level up per step";
    }
    if (n == 3) {
      EXPECT_EQ(gh_peek(0x7E00D0), 0x09);
      EXPECT_EQ(gh_peek(0x7E00ED), 0x44);
    }
    if (n == 4) {
      EXPECT_EQ(gh_peek(0x7E00D0), 1);
      EXPECT_EQ(gh_peek(0x7E00ED), 0);
    }
    if (n == 5 || n == 6) {
      EXPECT_EQ(gh_peek(0x7E00E2), n == 5 ? 0x20 : 0);
    }
  }
  for (int mx : s_level_mx) EXPECT_EQ(mx, 3) << "the ramp gets 8-bit A and index";
  // A clear of DP $E1 hides the figure on the next step and keeps it hidden.
  gh_poke(0x7E00E1, {0x00});
  gh_poke(0x7E0C70, {0x20});
  step();
  step();
  EXPECT_TRUE(hidden());
  EXPECT_EQ(gh_peek(0x7E00E3), 3) << "the step leaves the loop cells";
  EXPECT_EQ(gh_peek(0x7E00E4), 1);
}

// The target level is speed >> 3 (at most $FF) x $5E >> 8; the level climbs by one per
// colour step and drops to the target at once.
TEST_F(EffectTest, ColourLevelClimbsByOneAndDropsAtOnce) {
  const struct {
    uint16_t speed;
    uint8_t level, after;
  } rows[] = {
      {0x0000, 0x00, 0x00}, {0x0000, 0x10, 0x00},  // standing: black at once
      {0x0400, 0x00, 0x01}, {0x0400, 0x2E, 0x2F},  // target $2F
      {0x0400, 0x2F, 0x2F}, {0x0400, 0x40, 0x2F},
      {0x07FE, 0x5C, 0x5D}, {0x07FF, 0x5D, 0x5D},  // $FF and the cap: target $5D
      {0xFFFF, 0x70, 0x5D}, {0x0008, 0x05, 0x00},  // 1 x $5E >> 8 = 0
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.speed << " " << (int)r.level);
    gh_poke(0x7E0B20, {(uint8_t)r.speed, (uint8_t)(r.speed >> 8)});
    gh_poke(0x7E00E2, {r.level});
    handler_state();
    g_cpu.flag_m = 0;
    ASSERT_EQ(jsr_call(bank_00_C5E2_M0X1), 0);
    EXPECT_EQ(gh_peek(0x7E00E2), r.after);
    EXPECT_EQ(gh_peek16(0x7E0638), 0x7C00 | r.after);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

// The base word, the frame index and each shape's entries and $040F.
TEST_F(EffectTest, ShapesPlaceTheirEntriesFromTheBaseWithTheCarryChain) {
  const struct {
    const char *name;
    uint16_t shape;
    uint8_t dd, de, sx, sy, lift;
  } rows[] = {
      {"C68C frame 3", 0xC68C, 0x03, 0x00, 0x80, 0x90, 0x05},
      {"C68C DE bit 7 two lines lower", 0xC68C, 0x01, 0x80, 0x80, 0x90, 0x05},
      {"C68C $80 is frame 11", 0xC68C, 0x80, 0x00, 0x80, 0x90, 0x06},
      {"C6E7 $81 is frame 12", 0xC6E7, 0x81, 0x00, 0x40, 0x30, 0x07},
      {"C6E7 X below $18 borrows", 0xC6E7, 0x02, 0x00, 0x10, 0x30, 0x05},
      {"C716 frame 5", 0xC716, 0x05, 0x00, 0x80, 0x90, 0x05},
      {"C6BB frame 4", 0xC6BB, 0x04, 0x00, 0x80, 0x90, 0x05},
      {"C6BB frame 9, sums carrying", 0xC6BB, 0x09, 0x80, 0xF8, 0xF0, 0x07},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    for (int i = 0; i < 16; i++) gh_poke(0x7E02F0 + i, {(uint8_t)(0xC0 + i)});
    gh_poke(0x7E00E6, {(uint8_t)r.shape, (uint8_t)(r.shape >> 8)});
    gh_poke(0x7E00DD, {r.dd, r.de});
    gh_poke(0x7E00E5, {r.lift});
    gh_poke(0x7E0C70, {r.sx});
    gh_poke(0x7E0C80, {r.sy});
    handler_state();
    GhStateGuard g;
    ASSERT_EQ(jsr_call(bank_00_C64F_M1X1), 0);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 0) << "the shape leaves a 16-bit accumulator";
    // The base, the placed entries' X and Y (in entry order: each sum takes the carry of the
    // one before) and $040F; nothing else.
    int placed = r.shape == 0xC716 ? 2 : r.shape == 0xC6BB ? 3 : 4;
    g.expect_only({gh_wram(0x0020, 0x0021), gh_wram(0x02F0, (uint32_t)(0x02F0 + 4 * placed - 3)), gh_wram(0x040F)});
    for (int e = 0; e < placed; e++) EXPECT_EQ(g.find_store(0x7E02F0u + 4 * e + 2), -1) << "tile of entry " << 60 + e;
    if (placed == 2) g.expect_store_order({0x7E02F0, 0x7E02F4, 0x7E040F});
    if (placed == 3) g.expect_store_order({0x7E02F0, 0x7E02F4, 0x7E02F8, 0x7E040F});
    if (placed == 4) g.expect_store_order({0x7E02F0, 0x7E02F4, 0x7E02F8, 0x7E02FC, 0x7E040F});
    uint8_t bx = (uint8_t)(r.sx - 0x18);
    uint8_t by = (uint8_t)(r.sy - 0x20 - (r.sx < 0x18) + r.lift + ((r.de & 0x80) ? 2 : 0));
    EXPECT_EQ(gh_peek(0x7E0020), bx);
    EXPECT_EQ(gh_peek(0x7E0021), by);
    uint8_t y = (r.dd & 0x80) ? (uint8_t)((r.dd & 0x7F) + 11) : r.dd;
    EXPECT_EQ(g_cpu.y, y);
    uint16_t b = (uint16_t)(by << 8 | bx);
    switch (r.shape) {
      case 0xC68C:
        expect_positions(0xC630, kOffsets[y], b, 4);
        EXPECT_EQ(gh_peek(0x7E040F), 0x00);
        break;
      case 0xC6E7:
        expect_positions(0xC682, kOffsets[y], b, 4);
        EXPECT_EQ(gh_peek(0x7E040F), 0x00);
        break;
      case 0xC716:
        expect_positions(0xC6AA, kOffsets[y] >> 1, b, 2);
        EXPECT_EQ(gh_peek16(0x7E02F8), 0xC9C8) << "entry 62 kept";
        EXPECT_EQ(gh_peek16(0x7E02FC), 0xCDCC) << "entry 63 kept";
        EXPECT_EQ(gh_peek(0x7E040F), 0xF0);
        break;
      case 0xC6BB: {
        uint8_t x = kOffsetsC6BB[y];
        uint32_t s0 = kExtraX[y] + shape_word((uint16_t)(0xC658 + x));
        uint32_t s = (s0 & 0xFFFF) + b + (s0 >> 16);
        EXPECT_EQ(gh_peek16(0x7E02F0), (uint16_t)s);
        uint32_t carry = s >> 16;
        for (int e = 1; e < 3; e++) {
          s = shape_word((uint16_t)(0xC658 + x + 2 * e)) + b + carry;
          EXPECT_EQ(gh_peek16(0x7E02F0 + 4 * e), (uint16_t)s);
          carry = s >> 16;
        }
        EXPECT_EQ(gh_peek16(0x7E02FC), 0xCDCC) << "entry 63 kept";
        EXPECT_EQ(gh_peek(0x7E040F), 0xC0);
        break;
      }
    }
    EXPECT_EQ(g_cpu.x, gh_peek(0x7E040F)) << "X = the high-table byte";
    for (int e = 0; e < 4; e++) EXPECT_EQ(gh_peek(0x7E02F2 + 4 * e), 0xC2 + 4 * e) << "tiles kept";
  }
}

// Worked by hand: an X sum above $FF raises that entry's Y, a Y sum above $FF the next X.
TEST_F(EffectTest, CarriesOfTheSumsMoveTheNextByte) {
  // Frame 0 of $C68C: offsets {$20, $00}, {$10, $F0}, {$01, $02}, {$00, $00}.
  gh_put(0x02, 0xC630, {0x20, 0x00, 0x10, 0xF0, 0x01, 0x02, 0x00, 0x00});
  gh_poke(0x7E00DD, {0x00, 0x00});
  gh_poke(0x7E00E5, {0x00});
  gh_poke(0x7E0C70, {0xF8});  // base X $E0
  gh_poke(0x7E0C80, {0x40});  // base Y $20
  handler_state();
  ASSERT_EQ(jsr_call(bank_00_C64F_M1X1), 0);
  EXPECT_EQ(gh_peek16(0x7E02F0), 0x2100) << "X $E0 + $20 = $100: Y one line lower";
  EXPECT_EQ(gh_peek16(0x7E02F4), 0x10F0) << "Y $20 + $F0 = $110: carry out";
  EXPECT_EQ(gh_peek16(0x7E02F8), 0x22E2) << "the carry moves entry 62 one pixel right";
  EXPECT_EQ(gh_peek16(0x7E02FC), 0x20E0);
}

// DP $F3 set: a drawing copies the effect's tile into entries 0-3 and makes $0400 0, a hide
// makes $0400 $FF; clear, entries 0-3 and $0400 are left alone.
TEST_F(EffectTest, PlayerEntriesFollowTheEffectWhileF3IsSet) {
  for (int f3 = 0; f3 < 2; f3++) {
    SCOPED_TRACE(f3);
    for (int i = 0; i < 16; i++) gh_poke(0x7E0200 + i, {(uint8_t)(0x50 + i)});
    gh_poke(0x7E0400, {0x5A});
    gh_poke(0x7E00F3, {(uint8_t)f3});
    gh_poke(0x7E00E1, {0x80});
    step();
    for (int e = 0; e < 4; e++) {
      EXPECT_EQ(gh_peek(0x7E0202 + 4 * e), f3 ? kPhaseTile[2] : 0x52 + 4 * e);
      EXPECT_EQ(gh_peek16(0x7E0200 + 4 * e), (0x51 + 4 * e) << 8 | (0x50 + 4 * e)) << "X, Y kept";
      EXPECT_EQ(gh_peek(0x7E0203 + 4 * e), 0x53 + 4 * e);
    }
    EXPECT_EQ(gh_peek(0x7E0400), f3 ? 0x00 : 0x5A);
    gh_poke(0x7E00E1, {0x00});
    step();
    EXPECT_TRUE(hidden());
    EXPECT_EQ(gh_peek(0x7E0400), f3 ? 0xFF : 0x5A);
  }
}

// $0F50 set: hidden every frame, DP $E1-$E4 kept; cleared, the effect goes on where it stood.
TEST_F(EffectTest, DemoFlagHidesAndFreezesTheEffect) {
  gh_poke(0x7E00E1, {0x03, 0x07, 0x02, 0x02, 0x06});
  gh_poke(0x7E0F50, {0x01});
  for (int i = 0; i < 3; i++) {
    step();
    EXPECT_TRUE(hidden());
    EXPECT_EQ(gh_peek(0x7E00E1), 0x03);
    EXPECT_EQ(gh_peek(0x7E00E2), 0x07);
    EXPECT_EQ(gh_peek(0x7E00E3), 0x02);
    EXPECT_EQ(gh_peek(0x7E00E4), 0x02);
  }
  gh_poke(0x7E0F50, {0x00});
  step();
  EXPECT_EQ(gh_peek(0x7E00E4), 0x01);
  EXPECT_FALSE(hidden()) << "phase 2 goes on (its tiles were set before the freeze)";
  EXPECT_EQ(gh_peek(0x7E00E2), 0x07) << "no colour step inside a phase";
}

// The hide routine: both variants, the exit registers.
TEST_F(EffectTest, HideLeavesItsRegisters) {
  for (ZevazeFn *fn : {bank_00_C735_M0X1, bank_00_C735_M1X1}) {
    gh_poke(0x7E00F3, {0x3C});
    gh_poke(0x7E0400, {0x00});
    handler_state();
    g_cpu.flag_m = fn == bank_00_C735_M0X1 ? 0 : 1;
    GhStateGuard g;
    ASSERT_EQ(jsr_call(fn), 0);
    g.expect_only({gh_wram(0x02F0, 0x02F1), gh_wram(0x02F4, 0x02F5), gh_wram(0x02F8, 0x02F9),
                   gh_wram(0x02FC, 0x02FD), gh_wram(0x040F), gh_wram(0x0400)});
    EXPECT_TRUE(hidden());
    EXPECT_EQ(gh_peek(0x7E0400), 0xFF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.x, 0xFF);
    EXPECT_EQ(g_cpu.y, 0x3C);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

// Hidden with DP $F3 clear: entries 60-63 and $040F only; entries 0-3 and $0400 untouched.
TEST_F(EffectTest, HideWithoutThePlayerTilesTouchesTheFigureOnly) {
  for (int i = 0; i < 0x20; i++) gh_poke(0x7E0200 + i, {(uint8_t)(0x50 + i)});
  gh_poke(0x7E0300, {0x61, 0x62, 0x63, 0x64});
  gh_poke(0x7E0400, {0x5A});
  handler_state();
  GhStateGuard g;
  ASSERT_EQ(jsr_call(bank_00_C735_M1X1), 0);
  g.expect_only({gh_wram(0x02F0, 0x02F1), gh_wram(0x02F4, 0x02F5), gh_wram(0x02F8, 0x02F9),
                 gh_wram(0x02FC, 0x02FD), gh_wram(0x040F)});
  EXPECT_TRUE(hidden());
  EXPECT_EQ(gh_peek(0x7E0400), 0x5A);
}

// The placement with DP $F3 set copies the effect's tile into entries 0-3 (tile bytes only)
// and clears $0400; with it clear it writes none of them.
TEST_F(EffectTest, PlacementWritesTheTilesOfEntriesZeroToThreeOnlyWhileF3IsSet) {
  for (int f3 = 0; f3 < 2; f3++) {
    SCOPED_TRACE(f3);
    for (int i = 0; i < 0x20; i++) gh_poke(0x7E0200 + i, {(uint8_t)(0x50 + i)});
    for (int i = 0; i < 16; i++) gh_poke(0x7E02F0 + i, {(uint8_t)(0xC0 + i)});
    gh_poke(0x7E0400, {0x5A});
    gh_poke(0x7E00F3, {(uint8_t)f3});
    handler_state();
    GhStateGuard g;
    ASSERT_EQ(jsr_call(bank_00_C64F_M1X1), 0);
    if (f3)
      g.expect_only({gh_wram(0x0202), gh_wram(0x0206), gh_wram(0x020A), gh_wram(0x020E), gh_wram(0x0400),
                     gh_wram(0x0020, 0x0021), gh_wram(0x02F0, 0x02FD), gh_wram(0x040F)});
    else
      g.expect_only({gh_wram(0x0020, 0x0021), gh_wram(0x02F0, 0x02FD), gh_wram(0x040F)});
    for (int e = 0; e < 4; e++) EXPECT_EQ(gh_peek(0x7E0202 + 4 * e), f3 ? 0xC2 : 0x52 + 4 * e);
    EXPECT_EQ(gh_peek(0x7E0400), f3 ? 0x00 : 0x5A);
  }
}

// A frame index of 13 or more reads the ROM after the tables through the bus; a shape
// address that is none of the four is handed to the runtime's dispatch as the jump at $C689.
TEST_F(EffectTest, LargeFrameIndexAndUnknownShapeAddress) {
  gh_poke(0x7E00DD, {0x7F, 0x00});
  handler_state();
  ASSERT_EQ(jsr_call(bank_00_C64F_M1X1), 0);
  EXPECT_EQ(g_cpu.y, 0x7F);
  expect_positions(0xC630, (uint8_t)((0xC755 + 0x7F) & 0x3E), gh_peek16(0x7E0020), 4);

  gh_put(0x00, 0x9400, {0xEE, 0x60, 0x0F, 0x60});  // INC $0F60; RTS
  gh_poke(0x7E00E6, {0x00, 0x94});
  handler_state();
  uint64_t hits = interp_tier_hit_count();
  ASSERT_EQ(jsr_call(bank_00_C64F_M1X1), 0);
  EXPECT_EQ(interp_tier_hit_count(), hits + 1);
  EXPECT_EQ(gh_peek(0x7E0F60), 1);
  EXPECT_EQ(g_cpu.s, 0x01FF) << "its RTS returned to the placement's caller";
  ASSERT_NE(interp_tier2_site_at(0), nullptr);
  EXPECT_EQ(interp_tier2_site_at(0)->target, 0x009400);
  EXPECT_EQ(interp_tier2_site_at(0)->site, 0x00C689);
  EXPECT_EQ(interp_tier2_site_at(1), nullptr) << "nothing else interpreted";
}


// Cycles of the placement, the four shapes and the hide, summed by hand from their lists:
// placement LDA BEQ = 5 (taken 1), the tile copy 24, the base 30, INC INC 10 or the BPL taken
// (1), LDA BPL = 5, AND CLC ADC 6 or the BPL taken (1), TAY JMP () = 7; the shapes' REP and
// frame offset (7, or 30 for $C6BB's first entry with its extra X, or 11 for $C716's halved
// offset), 15 per further entry (LDA long,X ADC dp STA abs), LDX# STX RTS = 12; the hide
// REP LDA# four STA SEP LDX# STX LDY BEQ = 40, STX 4 or the BEQ taken (1), RTS 6.
TEST_F(EffectTest, PlacementShapeAndHideCycles) {
  const uint64_t placement = 5 + 1 + 30 + 1 + 5 + 1 + 7;
  const struct {
    const char *name;
    ZevazeFn *fn;
    uint16_t shape;
    uint8_t f3, dd, de;
    uint64_t cycles;
  } rows[] = {
      {"placement, four-sprite shape", bank_00_C64F_M1X1, 0xC68C, 0, 0x03, 0x00, placement + 7 + 4 * 15 + 12},
      {"placement with the player's tiles", bank_00_C64F_M1X1, 0xC68C, 1, 0x03, 0x00,
       placement - 1 + 24 + 7 + 4 * 15 + 12},
      {"placement two lines lower", bank_00_C64F_M1X1, 0xC6E7, 0, 0x02, 0x80, placement - 1 + 10 + 7 + 4 * 15 + 12},
      {"placement of a frame past 10", bank_00_C64F_M1X1, 0xC716, 0, 0x81, 0x00, placement - 1 + 6 + 11 + 2 * 15 + 12},
      {"placement, three-sprite shape", bank_00_C64F_M1X1, 0xC6BB, 0, 0x04, 0x00, placement + 30 + 2 * 15 + 12},
      {"four-sprite shape", bank_00_C68C_M1X1, 0, 0, 0x00, 0x00, 7 + 4 * 15 + 12},
      {"three-sprite shape", bank_00_C6BB_M1X1, 0, 0, 0x00, 0x00, 30 + 2 * 15 + 12},
      {"the other four-sprite shape", bank_00_C6E7_M1X1, 0, 0, 0x00, 0x00, 7 + 4 * 15 + 12},
      {"two-sprite shape", bank_00_C716_M1X1, 0, 0, 0x00, 0x00, 11 + 2 * 15 + 12},
      {"hide", bank_00_C735_M1X1, 0, 0, 0x00, 0x00, 40 + 1 + 6},
      {"hide with the player's tiles", bank_00_C735_M1X1, 0, 1, 0x00, 0x00, 40 + 4 + 6},
      {"hide, 16-bit entry", bank_00_C735_M0X1, 0, 1, 0x00, 0x00, 40 + 4 + 6},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    gh_poke(0x7E00E6, {(uint8_t)r.shape, (uint8_t)(r.shape >> 8)});
    gh_poke(0x7E00F3, {r.f3});
    gh_poke(0x7E00DD, {r.dd, r.de});
    handler_state();
    // The shapes are entered with the placement's frame index in Y and 8-bit registers.
    g_cpu.y = 0;
    g_cpu.flag_m = r.fn == bank_00_C735_M0X1 ? 0 : 1;
    EXPECT_EQ(cycles_of(r.fn), r.cycles);
  }
}

// $84-$FF are the last start step: a count of 1 left ends the start sequence.
TEST_F(EffectTest, StartStepsAbove83BehaveAs83) {
  for (uint8_t e1 : {0x84, 0xC0, 0xFF}) {
    SCOPED_TRACE(e1);
    gh_poke(0x7E00E1, {e1, 0x30, 0x02, 0x02});
    step();
    EXPECT_EQ(gh_peek(0x7E00E1), e1);
    EXPECT_EQ(gh_peek(0x7E00E4), 0x01);
    step();
    EXPECT_EQ(gh_peek(0x7E00E1), 0x04);
    EXPECT_EQ(gh_peek(0x7E00E2), 0x00);
    EXPECT_EQ(gh_peek(0x7E00E3), 0x00);
    EXPECT_EQ(gh_peek(0x7E00E4), 0x01);
    EXPECT_FALSE(hidden());
  }
}

}  // namespace
