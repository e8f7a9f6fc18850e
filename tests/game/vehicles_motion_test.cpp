// Heading, travel direction and motion steps: heading gap, turn rate, heading step, travel
// direction with its comparison, move vector, velocity store with the player's clamp,
// position add with the world wrap, and the player's extra move.
#include "tests/game/game_fixture.h"
#include "tests/game/ram_cells.h"
#include "tests/game/routine_calls.h"

#include "game/routines.h"

namespace {

// Stores v little-endian at a..a+3, the layout peek32 reads back from the 32-bit DP accumulators
// at $06 and $0A.
void motion_poke32(uint32_t a, uint32_t v) {
  gh_poke(a, {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)});
}

// Fixture for the heading, direction and motion steps.
struct MotionTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
  }
  // Runs fn as the driver's JSR would with X = x and widths m/1; checks S, X, M and that
  // nothing fell back to the interpreter.
  static void step(ZevazeFn *fn, uint8_t x, uint8_t m = 1) {
    g_cpu.x = x;
    g_cpu.flag_m = m;
    g_cpu.flag_x = 1;
    uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.x, x);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    // The direct page register is checked as well: each step must return with D = 0.
    EXPECT_EQ(g_cpu.d, 0);
  }
};

// Gap = |heading - direction| on a 192-step circle, using only the high bytes and folded to at
// most 96 in these cases. $00 against $BF gives 0 - 191 + 192 = 1; $60 against $00 gives 96 either
// way. Low bytes such as $12 and $EE are ignored.
TEST_F(MotionTest, HeadingGapIsTheUnsignedAngleBetweenTheHighBytes) {
  struct {
    uint16_t heading, direction;
    uint8_t gap;
  } const kCases[] = {{0x00FF, 0xBF00, 1},  {0x6000, 0x00FF, 96}, {0x0000, 0x5F00, 95}, {0x3000, 0x9000, 96},
                      {0x4512, 0x45EE, 0},  {0xBF00, 0x0000, 1},  {0x5F00, 0x0000, 95}, {0x0000, 0x6000, 96}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.heading << " " << c.direction);
    poke16(0x7E0BD6, c.heading);
    poke16(0x7E0BE6, c.direction);
    step(bank_00_9377_M1X1, 6);
    // The gap is returned both in DP $1D and in A.
    EXPECT_EQ(gh_peek(0x00001D), c.gap);
    EXPECT_EQ(g_cpu.a & 0xFF, c.gap);
  }
}

TEST_F(MotionTest, HeadingGapCycles) {
  // Equal bytes: LDA abs,X (4) SEC (2) SBC abs,X (4) BCS taken (3) CMP # (2) BCC taken (3)
  // STA dp (3) RTS (6) = 27.
  poke16(0x7E0BD0, 0x1000);
  poke16(0x7E0BE0, 0x1000);
  // X = 0 makes the step read slot 0's $0BD0 and $0BE0.
  g_cpu.x = 0;
  EXPECT_EQ(cycles_of(bank_00_9377_M1X1), 27u);
  // Heading $00, direction $BF: LDA (4) SEC (2) SBC (4) BCS (2) ADC # (2) CMP # (2)
  // BCC taken (3) STA dp (3) RTS (6) = 28.
  poke16(0x7E0BD0, 0x0000);
  poke16(0x7E0BE0, 0xBF00);
  EXPECT_EQ(cycles_of(bank_00_9377_M1X1), 28u);
  // Heading $60, direction $00: LDA (4) SEC (2) SBC (4) BCS taken (3) CMP # (2) BCC (2)
  // EOR # (2) ADC # (2) STA dp (3) RTS (6) = 30.
  poke16(0x7E0BD0, 0x6000);
  poke16(0x7E0BE0, 0x0000);
  // The 30-cycle path is the fold taken when the gap is $60 or more.
  EXPECT_EQ(cycles_of(bank_00_9377_M1X1), 30u);
}

// Rate $0C24 is sign and magnitude: bit 15 is the sign, the low 15 bits the magnitude. The heading
// moves by the signed rate and is brought back into 0..$BFFF by one add or subtract of $C000, e.g.
// $BF00 + $0200 = $C100, minus $C000 gives $0100. The magnitude then loses DP $2E. Below the decay
// the whole word becomes 0, sign included; an equal magnitude leaves $8000.
TEST_F(MotionTest, TurnRateTurnsTheHeadingAndDecays) {
  struct {
    const char *name;
    uint16_t rate, heading, decay;
    uint16_t heading_out, rate_out;
  } const kCases[] = {
      {"up across a full turn", 0x0200, 0xBF00, 0x0020, 0x0100, 0x01E0},
      {"down across zero", 0x8200, 0x0100, 0x0020, 0xBF00, 0x81E0},
      {"positive below the decay", 0x0010, 0x1000, 0x0020, 0x1010, 0x0000},
      {"negative below the decay", 0x8010, 0x1000, 0x0020, 0x0FF0, 0x0000},
      {"negative equal to the decay", 0x8020, 0x1000, 0x0020, 0x0FE0, 0x8000},
      {"sign alone, decay", 0x8000, 0x1000, 0x0020, 0x1000, 0x0000},
      {"sign alone, no decay", 0x8000, 0x1000, 0x0000, 0x1000, 0x8000},
      {"no rate", 0x0000, 0x1234, 0x0020, 0x1234, 0x0000},
      // $BF00 + $4100 carries out of 16 bits: $0000, below a full turn, kept.
      {"carry out of the sum dropped", 0x4100, 0xBF00, 0x0000, 0x0000, 0x4100},
      // Out of range: $C100 + $0100 = $C200, one correction: $0200.
      {"heading out of range", 0x0100, 0xC100, 0x0000, 0x0200, 0x0100},
  };
  // The 16-bit-A and 8-bit-A entry variants must give the same words.
  for (uint8_t m : {0, 1}) {
    for (const auto &c : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << " m " << int(m));
      poke16(0x7E0C24, c.rate);
      poke16(0x7E0BD4, c.heading);
      poke16(0x00002E, c.decay);
      step(m ? bank_00_953A_M1X1 : bank_00_953A_M0X1, 4, m);
      EXPECT_EQ(gh_peek16(0x7E0BD4), c.heading_out);
      EXPECT_EQ(gh_peek16(0x7E0C24), c.rate_out);
    }
  }
}

// Controls at $0B18: bit 0 adds the step word at DP $04 and bit 1 subtracts it. Both bits together
// add it once ($1000 + $0200 = $1200), and bits 2-7 do nothing. The result wraps into 0..$BFFF
// ($BF80 + $0100 = $0080) and is copied to DP $12 even when unchanged.
TEST_F(MotionTest, HeadingStepFollowsTheSteeringBitsAndAlwaysRefreshesTheTarget) {
  struct {
    uint8_t controls;
    uint16_t heading, stepv, out;
  } const kCases[] = {{0x01, 0xBF80, 0x0100, 0x0080}, {0x02, 0x0080, 0x0100, 0xBF80}, {0x03, 0x1000, 0x0200, 0x1200},
                      {0x00, 0x1234, 0x0200, 0x1234}, {0xFC, 0x2222, 0x0200, 0x2222}, {0x02, 0x0100, 0x0100, 0x0000}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.controls) << " " << c.heading);
    gh_poke(0x7E0B18, {c.controls});
    poke16(0x7E0BD8, c.heading);
    poke16(0x000004, c.stepv);
    // $EEEE makes the refresh of DP $12 visible in the cases with no steering.
    poke16(0x000012, 0xEEEE);
    step(bank_00_9503_M1X1, 8);
    EXPECT_EQ(gh_peek16(0x7E0BD8), c.out);
    EXPECT_EQ(gh_peek16(0x000012), c.out);
  }
}

// Speed 0 at DP $0E snaps the direction to the target at DP $12. Otherwise it turns by DP $17, in
// these cases only when bit 0, 1, 6 or 7 of $0B1A is set and the hold at $0D2A has a zero high
// byte, and it stops on the target rather than passing it. Half a turn ($6000) turns down: 0 -
// $280 + $C000 = $BD80. From $BF00, a step of $280 would wrap to $0180, past $0100, so it stops on
// $0100.
TEST_F(MotionTest, TravelDirectionTurnsTowardTheTargetAlongTheShorterArc) {
  struct {
    const char *name;
    uint16_t direction, speed;
    uint8_t controls;
    uint16_t hold, target, stepv;
    uint16_t out;
  } const kCases[] = {
      {"speed 0 snaps to the heading", 0x1000, 0x0000, 0x00, 0x0005, 0x2000, 0x0280, 0x2000},
      {"no control bit of $C3 keeps it", 0x1000, 0x0100, 0x3C, 0x0000, 0x2000, 0x0280, 0x1000},
      {"hold high byte keeps it", 0x1000, 0x0100, 0x01, 0x0100, 0x2000, 0x0280, 0x1000},
      {"up", 0x1000, 0x0100, 0x80, 0x0000, 0x2000, 0x0280, 0x1280},
      {"up lands exactly", 0x1D80, 0x0100, 0x40, 0x0000, 0x2000, 0x0280, 0x2000},
      {"up would pass: stops on the target", 0x1F00, 0x0100, 0x02, 0x0000, 0x2000, 0x0280, 0x2000},
      {"down", 0x2000, 0x0100, 0x01, 0x0000, 0x1000, 0x0280, 0x1D80},
      {"down would pass", 0x1100, 0x0100, 0x01, 0x0000, 0x1000, 0x0280, 0x1000},
      {"half a turn turns down", 0x0000, 0x0100, 0x01, 0x0000, 0x6000, 0x0280, 0xBD80},
      {"up across a full turn", 0xBF00, 0x0100, 0x01, 0x0000, 0x0100, 0x0080, 0xBF80},
      {"up across a full turn lands", 0xBF00, 0x0100, 0x01, 0x0000, 0x0100, 0x0280, 0x0100},
      {"equal stays", 0x3000, 0x0100, 0x01, 0x0000, 0x3000, 0x0280, 0x3000},
      {"step 0 keeps it", 0x1000, 0x0100, 0x01, 0x0000, 0x2000, 0x0000, 0x1000},
  };
  for (uint8_t m : {0, 1}) {
    for (const auto &c : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << " m " << int(m));
      poke16(0x7E0BEA, c.direction);
      poke16(0x00000E, c.speed);
      gh_poke(0x7E0B1A, {c.controls, 0xFF});  // the high byte is masked off
      poke16(0x7E0D2A, c.hold);
      poke16(0x000012, c.target);
      poke16(0x000017, c.stepv);
      step(m ? bank_00_9589_M1X1 : bank_00_9589_M0X1, 10, m);
      // The result is written to both DP $10 and the slot's $0BEA.
      EXPECT_EQ(gh_peek16(0x000010), c.out);
      EXPECT_EQ(gh_peek16(0x7E0BEA), c.out);
    }
  }
}

// A = (target - direction) mod $C000, and carry is set when that difference is $6000 or more. For
// example, $1000 - $2000 + $C000 = $B000 gives carry 1, while $5FFF gives carry 0. This matches
// the half-turn case of the travel step, which turns down.
TEST_F(MotionTest, DirectionComparison) {
  struct {
    uint16_t direction, target, a;
    uint8_t carry;
  } const kCases[] = {{0x1000, 0x2000, 0x1000, 0}, {0x2000, 0x1000, 0xB000, 1}, {0x0000, 0x6000, 0x6000, 1},
                      {0x0000, 0x5FFF, 0x5FFF, 0}, {0x1234, 0x1234, 0x0000, 0}};
  for (const auto &c : kCases) {
    poke16(0x000010, c.direction);
    poke16(0x000012, c.target);
    g_cpu.flag_m = 0;
    g_cpu.x = 0;
    // Called with 16-bit A, which it must keep.
    EXPECT_EQ(jsr_call(bank_00_95D9_M0X1), 0);
    EXPECT_EQ(g_cpu.a, c.a);
    EXPECT_EQ(g_cpu.flag_c, c.carry);
    EXPECT_EQ(g_cpu.flag_m, 0);
  }
}

// i is the direction high byte used as the table index, mag_x/mag_y the table magnitudes,
// sign_x/sign_y the sign bytes, and dx/dy the expected 32-bit results.
struct MoveCase {
  const char *name;
  uint8_t i;
  uint16_t speed;
  uint8_t mag_x, mag_y, sign_x, sign_y;
  uint32_t dx, dy;
};

// dx = 2 × mag_x × speed, negated when the X sign word is non-zero. dy is formed the same way but
// negated when the Y sign word is zero. The tables lie in bank $08: magnitudes at $EC00+i and
// $EC30+i, sign words at $ECF0+i and $ED20+i.
TEST_F(MotionTest, MoveVectorFromSpeedAndTheMoveTables) {
  const MoveCase kCases[] = {
      // 2 x $80 x $300 = $30000; 2 x $40 x $300 = $18000, Y sign non-zero: positive.
      {"positive both", 0x10, 0x0300, 0x80, 0x40, 0x00, 0x01, 0x00030000, 0x00018000},
      // 2 x $FF x $123 = $243BA negated; 2 x $01 x $123 = $246 negated (Y sign 0).
      {"negative both", 0x50, 0x0123, 0xFF, 0x01, 0x01, 0x00, 0xFFFDBC46, 0xFFFFFDBA},
      {"speed 0", 0x20, 0x0000, 0x7F, 0x7F, 0x01, 0x00, 0x00000000, 0x00000000},
      // $FF x $FFFF = $FEFF01, doubled $1FDFE02.
      {"largest", 0xBF, 0xFFFF, 0xFF, 0xFF, 0x00, 0x80, 0x01FDFE02, 0x01FDFE02},
  };
  for (const MoveCase &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_put_byte(0x08, (uint16_t)(0xEC00 + c.i), c.mag_x);
    gh_put_byte(0x08, (uint16_t)(0xEC30 + c.i), c.mag_y);
    gh_put_byte(0x08, (uint16_t)(0xECF0 + c.i), c.sign_x);
    gh_put_byte(0x08, (uint16_t)(0xECF1 + c.i), c.sign_x ? 0x00 : 0xFF);  // high byte masked off
    gh_put_byte(0x08, (uint16_t)(0xED20 + c.i), c.sign_y);
    gh_put_byte(0x08, (uint16_t)(0xED21 + c.i), c.sign_y ? 0x00 : 0xFF);
    // The direction word carries i in its high byte; its low byte $77 must not change the index.
    poke16(0x000010, (uint16_t)(c.i << 8 | 0x77));
    poke16(0x00000E, c.speed);
    // Both accumulators are filled with $DEADBEEF, so each must be written in full.
    motion_poke32(0x000006, 0xDEADBEEF);
    motion_poke32(0x00000A, 0xDEADBEEF);
    step(bank_00_95E7_M1X1, 4);
    EXPECT_EQ(peek32(0x000006), c.dx);
    EXPECT_EQ(peek32(0x00000A), c.dy);
  }
}

TEST_F(MotionTest, VelocityStoreClampsThePlayerOnly) {
  struct {
    const char *name;
    uint8_t x;
    uint8_t flags, flags_high;
    uint32_t dx, dy, dx_out, dy_out;
  } const kCases[] = {
      {"just below 9 passes", 0, 0, 0, 0x0008FFFF, 0xFFF70000, 0x0008FFFF, 0xFFF70000},
      {"9.0 and more clamp to 9.0", 0, 0, 0, 0x00090001, 0x000A8000, 0x00090000, 0x00090000},
      {"-8.5 passes, -10 clamps to -9.0", 0, 0, 0, 0xFFF78000, 0xFFF6FFFF, 0xFFF78000, 0xFFF70000},
      {"large both ways", 0, 0, 0, 0x7FFF1234, 0x80001234, 0x00090000, 0xFFF70000},
      {"flag bit 3 switches the clamp off", 0, 0x08, 0, 0x00101234, 0xFFE01234, 0x00101234, 0xFFE01234},
      {"flag bit 5 switches the clamp off", 0, 0x20, 0, 0x00101234, 0xFFE01234, 0x00101234, 0xFFE01234},
      {"the next byte's bits do not", 0, 0xD7, 0x28, 0x00101234, 0xFFE01234, 0x00090000, 0xFFF70000},
      {"other slots unclamped", 2, 0, 0, 0x00101234, 0xFFE01234, 0x00101234, 0xFFE01234},
  };
  for (uint8_t m : {0, 1}) {
    for (const auto &c : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << " m " << int(m));
      gh_poke(0x7E0D51, {c.flags, c.flags_high});
      motion_poke32(0x000006, c.dx);
      motion_poke32(0x00000A, c.dy);
      step(m ? bank_00_96F2_M1X1 : bank_00_96F2_M0X1, c.x, m);
      EXPECT_EQ(peek32(0x000006), c.dx_out);
      EXPECT_EQ(peek32(0x00000A), c.dy_out);
      // Each result is also stored in the slot: the X whole word at $0B30+x and its fraction at
      // $0B40+x, the Y pair at $0B50+x and $0B60+x.
      EXPECT_EQ(gh_peek16(0x7E0B40 + c.x), (uint16_t)c.dx_out);
      EXPECT_EQ(gh_peek16(0x7E0B30 + c.x), (uint16_t)(c.dx_out >> 16));
      EXPECT_EQ(gh_peek16(0x7E0B60 + c.x), (uint16_t)c.dy_out);
      EXPECT_EQ(gh_peek16(0x7E0B50 + c.x), (uint16_t)(c.dy_out >> 16));
    }
  }
}

// Each axis is a whole word plus a fraction word. The 32-bit delta's low word adds to the
// fraction, and its high word plus that carry adds to the whole part, which is then masked to
// $1FFF for X and $0FFF for Y. Example: $0010.0000 + $FFF7.8000 gives $0007.8000.
TEST_F(MotionTest, PositionAddWrapsTheWorldAndLeavesOverflowClear) {
  struct {
    const char *name;
    uint16_t x, xf, y, yf;
    uint32_t dx, dy;
    uint16_t x_out, xf_out, y_out, yf_out;
  } const kCases[] = {
      {"X $1FFF + 1 wraps to 0", 0x1FFF, 0x1234, 0x0800, 0x0000, 0x00010000, 0, 0x0000, 0x1234, 0x0800, 0x0000},
      {"Y 0 - 1 wraps to $0FFF", 0x0100, 0x0000, 0x0000, 0x4000, 0, 0xFFFF0000, 0x0100, 0x0000, 0x0FFF, 0x4000},
      {"fraction carries before the mask", 0x1FFF, 0x8000, 0x0FFF, 0xC000, 0x00008000, 0x00004000, 0x0000, 0x0000,
       0x0000, 0x0000},
      {"bits above the world ignored", 0xE123, 0x0000, 0xF456, 0x0000, 0, 0, 0x0123, 0x0000, 0x0456, 0x0000},
      {"negative with borrow", 0x0000, 0x0000, 0x0010, 0x0000, 0xFFFF8000, 0xFFF78000, 0x1FFF, 0x8000, 0x0007, 0x8000},
  };
  for (uint8_t m : {0, 1}) {
    for (const auto &c : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << " m " << int(m));
      poke16(0x7E0B76, c.x);
      poke16(0x7E0B86, c.xf);
      poke16(0x7E0B96, c.y);
      poke16(0x7E0BA6, c.yf);
      motion_poke32(0x000006, c.dx);
      motion_poke32(0x00000A, c.dy);
      // V is set before the call, so the expected 0 must come from the step.
      g_cpu.flag_v = 1;
      step(m ? bank_00_9753_M1X1 : bank_00_9753_M0X1, 6, m);
      EXPECT_EQ(gh_peek16(0x7E0B76), c.x_out);
      EXPECT_EQ(gh_peek16(0x7E0B86), c.xf_out);
      EXPECT_EQ(gh_peek16(0x7E0B96), c.y_out);
      EXPECT_EQ(gh_peek16(0x7E0BA6), c.yf_out);
      EXPECT_EQ(g_cpu.flag_v, 0) << "V as the Y whole-part add leaves it";
    }
  }
}

TEST_F(MotionTest, PositionAddCycles) {
  // REP #$21 (3) LDA abs,X (5) ADC dp (4) STA abs,X (6) LDA (5) ADC (4) AND # (3) STA (6)
  // CLC (2) LDA (5) ADC (4) STA (6) LDA (5) ADC (4) AND (3) STA (6) SEP (3) RTS (6) = 80
  g_cpu.x = 2;
  EXPECT_EQ(cycles_of(bank_00_9753_M1X1), 80u);
}

// The table entries at index $10 ($EC10, $EC40, $ED00 = $ECF0 + $10, $ED30 = $ED20 + $10) match
// the player's direction $1055. With speed $0300: dx = -(2 × $80 × $300) = -$30000 = -3.0, and dy
// = 2 × $40 × $300 = $18000 = 1.5.
TEST_F(MotionTest, ExtraMoveOfThePlayerRestoresTheCallersFlags) {
  gh_put_byte(0x08, 0xEC10, 0x80);
  gh_put_byte(0x08, 0xEC40, 0x40);
  gh_put_byte(0x08, 0xED00, 0x01);  // X negative
  gh_put_byte(0x08, 0xED30, 0x01);  // Y positive
  poke16(0x7E0BE0, 0x1055);
  poke16(0x7E0B20, 0x0300);
  poke16(0x7E0B70, 0x0010);
  poke16(0x7E0B80, 0x0000);
  poke16(0x7E0B90, 0x0FFF);
  poke16(0x7E0BA0, 0x8000);
  // Runs with both 8-bit and 16-bit A. The caller's M and carry must come back unchanged, while X
  // returns 0 from the 8 it entered with.
  for (uint8_t m : {0, 1}) {
    SCOPED_TRACE(int(m));
    // The moved coordinates are reset before each run. The X fraction at $0B80 needs no reset,
    // since a move of -3.0 leaves it 0.
    poke16(0x7E0B70, 0x0010);
    poke16(0x7E0B90, 0x0FFF);
    poke16(0x7E0BA0, 0x8000);
    g_cpu.flag_m = m;
    g_cpu.flag_c = 1;
    g_cpu.x = 8;
    uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(jsr_call(m ? bank_00_9EAB_M1X1 : bank_00_9EAB_M0X1), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.flag_m, m);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_EQ(g_cpu.x, 0);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    // The player's speed and direction are copied to DP $0E and $10, the words the move-vector
    // step reads.
    EXPECT_EQ(gh_peek16(0x00000E), 0x0300);
    EXPECT_EQ(gh_peek16(0x000010), 0x1055);
    // dx = -3.0, dy = +1.5: X $0010 - 3 = $000D; Y $0FFF.8000 + 1.8000 = $1001.0000 -> $0001.
    EXPECT_EQ(gh_peek16(0x7E0B70), 0x000D);
    EXPECT_EQ(gh_peek16(0x7E0B90), 0x0001);
    EXPECT_EQ(gh_peek16(0x7E0BA0), 0x0000);
  }
}

}  // namespace
