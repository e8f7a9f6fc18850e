// The player's service sequence ($B61B) with its sprite routines ($C476 overhead group, $C3FF
// stream load, $C43E stream movement, $C428 stream hide): the DP $F3 state machine, the
// energy recharge and the return carry.
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"
#include "tests/game/ram_cells.h"

namespace {

// Each fixture table gets its own byte range: $40-$6F for the 48 overhead bytes, $90-$AF for the
// carry image and $C0-$DF for the recharge image. A copied byte therefore shows which table it
// came from.
uint8_t overhead_byte(int i) { return (uint8_t)(0x40 + i); }
uint8_t carry_byte(int i) { return (uint8_t)(0x90 + i); }
uint8_t recharge_byte(int i) { return (uint8_t)(0xC0 + i); }

struct ServiceSequenceTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Direct page and data bank 0 make the routine's DP cells and absolute cells land on the
    // addresses that r8 and w8 check.
    g_cpu.d = 0;
    g_cpu.db = 0;
    // Bank $0B holds the three sprite images: the overhead group at $ED90 (12 entries of 4 bytes),
    // the carry image at $ED50 and the recharge image at $ED70. The tests find them at $0200 and
    // at $02D0.
    for (int i = 0; i < 48; i++) gh_put_byte(0x0B, (uint16_t)(0xED90 + i), overhead_byte(i));
    for (int i = 0; i < 32; i++) gh_put_byte(0x0B, (uint16_t)(0xED50 + i), carry_byte(i));
    for (int i = 0; i < 32; i++) gh_put_byte(0x0B, (uint16_t)(0xED70 + i), recharge_byte(i));
    gh_put(0x00, 0xFAC5, {0x11, 0x00, 0x20, 0x00, 0x33, 0x00, 0x44, 0x00});
    w8(0x00D1, 0x02);
    // $00:AA97 becomes a stub that returns at once, so its calls show up in stub_calls() and none
    // of its code runs.
    gh_stub(0x00AA97, kGhRts);
  }
  // Runs one pass of $B61B with 8-bit A and index. Every frame checks that the widths and data
  // bank come back unchanged.
  static void frame() {
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    cycles_of(bank_00_B61B_M1X1);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.db, 0x00);
  }
  // The overhead group's position bytes for count k = DP $F3 - 1.
  static void expect_overhead(int k) {
    // The first byte of each entry is $F0 + ceil(k / 2), wrapping in 8 bits, and entries 2 and 3
    // are 5 higher. For k = 5 this gives $F3 and $F8; for k = $20 it gives $00.
    uint8_t yb = (uint8_t)(0xF0 + (k >> 1) + (k & 1));
    for (int n = 0; n < 12; n++) {
      uint8_t y = (n == 2 || n == 3) ? (uint8_t)(yb + 5) : yb;
      EXPECT_EQ(r8((uint16_t)(0x0201 + 4 * n)), y) << "entry " << n;
    }
    // The bytes at offset 0 start from $88 - 2k plus a fixed spread per entry. For k = 5 the base
    // is $7E, entry 4 gets $7E and entry 11 gets $E6.
    uint8_t b = (uint8_t)(0x88 - 2 * k);
    // Entries listed in order of rising offset, so order[i] is paired with offset[i].
    const int order[12] = {4, 5, 2, 0, 6, 7, 8, 9, 10, 1, 3, 11};
    const int offset[12] = {0, 8, 0x0A, 0x0C, 0x18, 0x28, 0x38, 0x48, 0x58, 0x5C, 0x5E, 0x68};
    for (int i = 0; i < 12; i++)
      EXPECT_EQ(r8((uint16_t)(0x0200 + 4 * order[i])), (uint8_t)(b + offset[i])) << "entry " << order[i];
    for (int n = 0; n < 12; n++) {
      EXPECT_EQ(r8((uint16_t)(0x0202 + 4 * n)), overhead_byte(4 * n + 2)) << "tile kept";
      EXPECT_EQ(r8((uint16_t)(0x0203 + 4 * n)), overhead_byte(4 * n + 3)) << "attributes kept";
    }
  }
};

TEST_F(ServiceSequenceTest, ArrivalThenRecharge) {
  w8(0x00C7, 0x10);
  w16(0x00C9, 0x0100);
  w8(0x00B8, 0x40);
  w8(0x0200, 0x5A);
  // The first frame only moves DP $F3 from 0 to 1 and sets bit 0 of $B8; it draws nothing.
  frame();
  EXPECT_EQ(r8(0x00F3), 0x01);
  EXPECT_EQ(r8(0x00B8), 0x41);
  EXPECT_EQ(r8(0x0200), 0x5A) << "nothing drawn on the first frame";
  frame();  // DP $F3 = 1: the whole image
  for (int i = 0; i < 48; i++) EXPECT_EQ(r8((uint16_t)(0x0200 + i)), overhead_byte(i));
  EXPECT_EQ(r8(0x0400), 0xFF);
  EXPECT_EQ(r8(0x0401), 0xA8);
  EXPECT_EQ(r8(0x0402), 0x2A);
  for (int i = 0; i < 4; i++) EXPECT_EQ(r8((uint16_t)(0x02D1 + 4 * i)), 0xF0);
  EXPECT_EQ(r8(0x00CC), 0x10);
  // On the way in, each frame adds 1 to DP $F3. The check after frame f uses k = f - 1, which is
  // one below the DP $F3 value that frame started with.
  for (int f = 2; f <= 0x21; f++) {
    frame();
    EXPECT_EQ(r8(0x00F3), f + 1);
    if (f == 6 || f == 0x21) expect_overhead(f - 1);
  }
  EXPECT_EQ(r8(0x00F3), 0x22);
  frame();  // the stream group's load, the recharge image
  EXPECT_EQ(r8(0x00F3), 0x23);
  for (int i = 0; i < 32; i++) EXPECT_EQ(r8((uint16_t)(0x02D0 + i)), recharge_byte(i));
  EXPECT_EQ(r8(0x040D), 0xAA);
  EXPECT_EQ(r8(0x040E), 0xAA);
  EXPECT_EQ(r8(0x00EB), 0x00);
  EXPECT_EQ(r8(0x00EC), 0x50);
  EXPECT_EQ(r16(0x00C9), 0x0100) << "no recharge before the group is in place";
  // Recording starts here, so the stub list covers only the next frame.
  gh_record(true);
  // At $23 the state holds. Energy gains $20 and bit 6 of $48 is set. $EB and $EC each step by
  // $10, and their new values reach the second byte of entries 0-3 and of entries 4-7 of the
  // stream group.
  frame();
  EXPECT_EQ(r8(0x00F3), 0x23);
  EXPECT_EQ(r16(0x00C9), 0x0120);
  EXPECT_EQ(r8(0x0048) & 0x40, 0x40);
  EXPECT_EQ(stub_calls(), std::vector<std::string>({"bank_00_AA97_M1X1"}));
  EXPECT_EQ(r8(0x00EB), 0x10);
  EXPECT_EQ(r8(0x00EC), 0x60);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(r8((uint16_t)(0x02D1 + 4 * i)), 0x10);
    EXPECT_EQ(r8((uint16_t)(0x02E1 + 4 * i)), 0x60);
  }
}

// The cases pin the sum at $0800: $07E0 and $07F0 both end there, while $07DF only reaches $07FF.
// Starting values $FFF0 and $8000 end at $0000.
TEST_F(ServiceSequenceTest, RechargeCap) {
  struct Case {
    uint16_t before, after;
  } cases[] = {
      {0x07F0, 0x0800}, {0x07E0, 0x0800}, {0x07DF, 0x07FF}, {0x0000, 0x0020}, {0xFFF0, 0x0000},
      {0x8000, 0x0000},
  };
  for (const Case &c : cases) {
    w8(0x00C7, 0x10);
    // DP $F3 = $23 with $C7 = $10 makes the single frame a recharge frame, without the lead-in.
    w8(0x00F3, 0x23);
    w16(0x00C9, c.before);
    w8(0x0048, 0x00);
    frame();
    EXPECT_EQ(r16(0x00C9), c.after) << c.before;
    EXPECT_EQ(r8(0x0048), 0x40);
  }
}

TEST_F(ServiceSequenceTest, StreamMovementWraps) {
  // $EB at $A0 goes back to 0 instead of stepping to $B0, while $EC steps from $40 to $50. $02ED
  // is the second byte of entry 7, so it takes $EC.
  w8(0x00EB, 0xA0);
  w8(0x00EC, 0x40);
  g_cpu.flag_m = 1;
  g_cpu.flag_x = 1;
  cycles_of(bank_00_C43E_M1X1);
  EXPECT_EQ(r8(0x00EB), 0x00);
  EXPECT_EQ(r8(0x00EC), 0x50);
  EXPECT_EQ(r8(0x02D1), 0x00);
  EXPECT_EQ(r8(0x02ED), 0x50);
  EXPECT_EQ(r8(0x040D), 0xAA);
}

TEST_F(ServiceSequenceTest, LeavingAfterRaceStatus) {
  for (int i = 0; i < 48; i++) w8((uint16_t)(0x0200 + i), overhead_byte(i));  // in place
  w8(0x00C7, 0x10);
  w8(0x00F3, 0x23);
  w8(0x00CC, 0x10);
  w8(0x00B8, 0x41);
  w16(0x00C9, 0x0200);
  // A nonzero $C3 starts the exit: the stream group is hidden and DP $F3 drops to $22.
  w8(0x00C3, 0x20);
  frame();  // the stream group disappears
  EXPECT_EQ(r8(0x00F3), 0x22);
  EXPECT_EQ(r8(0x040D), 0xFF);
  EXPECT_EQ(r8(0x040E), 0xFF);
  for (int i = 0; i < 8; i++) EXPECT_EQ(r8((uint16_t)(0x02D0 + 4 * i)), 0x80);
  EXPECT_EQ(r8(0x00B8), 0x01) << "low-energy flag cleared with energy $0200";
  // DP $F3 holds at $22 while $CC counts down from $10 to 0, one step per frame.
  for (int f = 0; f < 16; f++) {
    frame();
    EXPECT_EQ(r8(0x00F3), 0x22);
    EXPECT_EQ(r8(0x00CC), 0x0F - f);
  }
  frame();
  EXPECT_EQ(r8(0x00F3), 0x21);
  expect_overhead(0x20);
  // These 32 frames take DP $F3 from $21 down to 1, one step each.
  for (int f = 0x20; f >= 1; f--) frame();
  EXPECT_EQ(r8(0x00F3), 0x01);
  for (int i = 0; i < 48; i++) EXPECT_EQ(r8((uint16_t)(0x0200 + i)), overhead_byte(i)) << "image again at 1";
  // Going from 1 to 0 clears $B8 and the bytes at $0400-$0402. After that the sequence stays at 0.
  frame();
  EXPECT_EQ(r8(0x00F3), 0x00);
  EXPECT_EQ(r8(0x00B8), 0x00);
  EXPECT_EQ(r8(0x0400), 0x00);
  EXPECT_EQ(r8(0x0401), 0x00);
  EXPECT_EQ(r8(0x0402), 0x00);
  frame();
  EXPECT_EQ(r8(0x00F3), 0x00);
}

TEST_F(ServiceSequenceTest, LowEnergyFlagAtTheEnd) {
  struct Case {
    uint16_t energy;
    uint8_t flags_after;
  } cases[] = {{0x01FF, 0x41}, {0x0200, 0x01}, {0xFF00, 0x01}};
  for (const Case &c : cases) {
    w8(0x00C3, 0x00);
    w8(0x00C7, 0x00);
    w8(0x00F3, 0x23);
    w8(0x00B8, 0x41);
    w16(0x00C9, c.energy);
    frame();
    EXPECT_EQ(r8(0x00B8), c.flags_after) << c.energy;
  }
}

TEST_F(ServiceSequenceTest, ReturnFlagSkipsTheArrival) {
  // With a nonzero $0EE6, the next frame jumps from $05 straight to $21. At $23 the carry image is
  // loaded in place of the recharge image.
  w8(0x00F3, 0x05);
  w8(0x0EE6, 0xFF);
  frame();
  EXPECT_EQ(r8(0x00F3), 0x21);
  frame();
  EXPECT_EQ(r8(0x00F3), 0x22);
  frame();
  EXPECT_EQ(r8(0x00F3), 0x23);
  for (int i = 0; i < 32; i++) EXPECT_EQ(r8((uint16_t)(0x02D0 + i)), carry_byte(i));
}

// The carry frame with DP $F3 = $23: player at (x, y) heading h, return point and heading set.
struct CarryCase {
  const char *name;
  uint8_t heading, target_heading;
  uint16_t x, target_x, y, target_y;
  uint8_t height;
  // The expected values after one carry frame. flag_after is $0EE6.
  uint8_t heading_after;
  uint16_t x_after, y_after;
  uint8_t height_after, flag_after;
};

// Heading moves by 1 toward its target around a ring of $C0 values, and a gap of exactly $60 goes
// up. X and Y step +7 toward a higher target or -6 toward a lower one, clamped at the target. X
// moves away at a gap of $1800, and Y at $0800 above or $0801 below. Height rises by 1 up to $20
// while anything differs. Once everything matches, height drops by 1, and at 4 $0EE6 is cleared.
TEST_F(ServiceSequenceTest, CarryStepping) {
  const CarryCase cases[] = {
      {"heading $BF to 0 wraps up", 0xBF, 0x00, 0x0800, 0x0800, 0x0400, 0x0400, 8, 0x00, 0x0800, 0x0400, 9, 0xFF},
      {"heading 0 to $BF wraps down", 0x00, 0xBF, 0x0800, 0x0800, 0x0400, 0x0400, 8, 0xBF, 0x0800, 0x0400, 9, 0xFF},
      {"target $5F above: up", 0x10, 0x6F, 0x0800, 0x0800, 0x0400, 0x0400, 8, 0x11, 0x0800, 0x0400, 9, 0xFF},
      {"target $10 below: down", 0x20, 0x10, 0x0800, 0x0800, 0x0400, 0x0400, 8, 0x1F, 0x0800, 0x0400, 9, 0xFF},
      {"heading $60 apart: up", 0x70, 0x10, 0x0800, 0x0800, 0x0400, 0x0400, 8, 0x71, 0x0800, 0x0400, 9, 0xFF},
      {"X 100 below: +7", 0x00, 0x00, 0x0800, 0x0864, 0x0400, 0x0400, 8, 0x00, 0x0807, 0x0400, 9, 0xFF},
      {"X 3 below: clamped", 0x00, 0x00, 0x0861, 0x0864, 0x0400, 0x0400, 8, 0x00, 0x0864, 0x0400, 9, 0xFF},
      {"X 10 above: -6", 0x00, 0x00, 0x086E, 0x0864, 0x0400, 0x0400, 8, 0x00, 0x0868, 0x0400, 9, 0xFF},
      {"X 4 above: clamped", 0x00, 0x00, 0x0868, 0x0864, 0x0400, 0x0400, 8, 0x00, 0x0864, 0x0400, 9, 0xFF},
      {"X $1800 above: away +6", 0x00, 0x00, 0x1900, 0x0100, 0x0400, 0x0400, 8, 0x00, 0x1906, 0x0400, 9, 0xFF},
      {"X $1800 below: away -6", 0x00, 0x00, 0x0100, 0x1900, 0x0400, 0x0400, 8, 0x00, 0x00FA, 0x0400, 9, 0xFF},
      {"Y 100 below: +7", 0x00, 0x00, 0x0800, 0x0800, 0x0400, 0x0464, 8, 0x00, 0x0800, 0x0407, 9, 0xFF},
      {"Y $07FF above: -6", 0x00, 0x00, 0x0800, 0x0800, 0x0900, 0x0101, 8, 0x00, 0x0800, 0x08FA, 9, 0xFF},
      {"Y $0800 above: away +6", 0x00, 0x00, 0x0800, 0x0800, 0x0900, 0x0100, 8, 0x00, 0x0800, 0x0906, 9, 0xFF},
      {"Y $0800 below: +7", 0x00, 0x00, 0x0800, 0x0800, 0x0100, 0x0900, 8, 0x00, 0x0800, 0x0107, 9, 0xFF},
      {"Y $0801 below: away -6", 0x00, 0x00, 0x0800, 0x0800, 0x00FF, 0x0900, 8, 0x00, 0x0800, 0x00F9, 9, 0xFF},
      {"height rises to $20", 0x00, 0x00, 0x0800, 0x0810, 0x0400, 0x0400, 0x20, 0x00, 0x0807, 0x0400, 0x20, 0xFF},
      {"all matched: lowered", 0x30, 0x30, 0x0800, 0x0800, 0x0400, 0x0400, 12, 0x30, 0x0800, 0x0400, 11, 0xFF},
      {"all matched at 5", 0x30, 0x30, 0x0800, 0x0800, 0x0400, 0x0400, 5, 0x30, 0x0800, 0x0400, 4, 0xFF},
      {"all matched at 4: set down", 0x30, 0x30, 0x0800, 0x0800, 0x0400, 0x0400, 4, 0x30, 0x0800, 0x0400, 4, 0x00},
  };
  for (const CarryCase &c : cases) {
    SCOPED_TRACE(c.name);
    w8(0x00C3, 0);
    w8(0x00F3, 0x23);
    w8(0x0EE6, 0xFF);
    // The word at $0B20 is zero here; CarryWhileMovingOnlyLifts shows that a nonzero value stops
    // all movement except the lift.
    w16(0x0B20, 0x0000);
    w8(0x0BD1, c.heading);
    w8(0x0EE5, c.target_heading);
    w16(0x0B70, c.x);
    w16(0x0EE2, c.target_x);
    w16(0x0B90, c.y);
    w16(0x0EE0, c.target_y);
    w8(0x0BC1, c.height);
    // Cleared so that each case shows the frame writing $40.
    w8(0x0047, 0x00);
    frame();
    EXPECT_EQ(r8(0x0BD1), c.heading_after);
    EXPECT_EQ(r16(0x0B70), c.x_after);
    EXPECT_EQ(r16(0x0B90), c.y_after);
    EXPECT_EQ(r8(0x0BC1), c.height_after);
    EXPECT_EQ(r8(0x0EE6), c.flag_after);
    EXPECT_EQ(r8(0x0047), 0x40);
  }
}

// With $0B20 nonzero, only the height changes. It goes from $1F to $20 and then holds at $20,
// while heading and X keep their values.
TEST_F(ServiceSequenceTest, CarryWhileMovingOnlyLifts) {
  w8(0x00F3, 0x23);
  w8(0x0EE6, 0xFF);
  w16(0x0B20, 0x0100);
  w8(0x0BD1, 0x20);
  w8(0x0EE5, 0x00);
  w16(0x0B70, 0x0800);
  w16(0x0EE2, 0x0900);
  w8(0x0BC1, 0x1F);
  frame();
  EXPECT_EQ(r8(0x0BC1), 0x20);
  EXPECT_EQ(r8(0x0BD1), 0x20);
  EXPECT_EQ(r16(0x0B70), 0x0800);
  frame();
  EXPECT_EQ(r8(0x0BC1), 0x20);
}

}  // namespace
