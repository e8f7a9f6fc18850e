// Height steps of a slot's update: the ground lift profile and bob, launch, flight, soft and
// hard landings, the player's bounce, relaunch and race-end tiles, over several frames.
#include "tests/game/game_fixture.h"
#include "tests/game/ram_cells.h"
#include "tests/game/routine_calls.h"
#include "tests/game/service_call.h"

#include "game/routines.h"

namespace {

struct HeightTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
    // The seven-entry lift profile. DP $DB holds the index of the entry read in the next frame; it
    // steps up to 6, the last entry, and stays there.
    gh_put(0x00, 0x9B7E, {0x02, 0x05, 0x09, 0x07, 0x03, 0x01, 0x04});  // lift profile
    // A flight frame lowers the rate by DP $14 + 1, here $19. For example, a rising rate of $00C0
    // becomes $00A7 in the next frame.
    poke16(0x000014, 0x0018);
    // The place value is below $14. RelaunchOnLaunchGround shows that on launch ground $13
    // relaunches and $14 does not.
    gh_poke(0x7E0DC8, {0x01});
  }
  // One frame of the state step for slot x.
  static void frame(uint8_t x) {
    g_cpu.x = x;
    // The M1X1 entry fits only 8-bit A and X, so both width flags are set here and are checked to
    // be 1 again afterwards.
    g_cpu.flag_m = g_cpu.flag_x = 1;
    uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(jsr_call(bank_00_9B4F_M1X1), 0);
    // An unchanged hit count shows that the step, with all it calls, ran natively and never fell
    // back to the interpreter.
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.x, x);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
  // The high byte of the height is the whole height, which is the ground height while grounded;
  // the low byte is the fraction. Each flight frame adds the rate to the height.
  static uint16_t height(uint8_t x) { return gh_peek16(0x7E0BC0 + x); }
  static uint16_t rate(uint8_t x) { return gh_peek16(0x7E0BB0 + x); }
  // Bit 7 of the state byte is set while airborne, and bit 0 is set by a hard-landing bounce. The
  // byte below it, $0D50+x, holds the ground bits the tests poke: bit 6 launches, bit 7 bobs, bit
  // 3 is steep.
  static uint8_t state(uint8_t x) { return gh_peek(0x7E0D51 + x); }
};

// Follows one player launch, five flight frames, a soft landing and one grounded frame.
TEST_F(HeightTest, PlayerLaunchFlightAndSoftLanding) {
  // Base 0: ground height 4, floor $0200. Fall per frame $7F + 1.
  poke16(0x000014, 0x007F);
  // Ground bit 6 launches the grounded player in this frame. LaunchRates shows that a player at
  // speed $0200 drops by $80 to $0180, which is checked below.
  gh_poke(0x7E0D50, {0x40});
  poke16(0x7E0B20, 0x0200);
  // Different values in DP $DA and $DB show that the launch clears only $DA.
  gh_poke(0x0000DA, {0x07, 0x33});
  frame(0);
  EXPECT_EQ(state(0) & 0x81, 0x80);
  EXPECT_EQ(gh_peek16(0x7E0B20), 0x0180) << "speed lowered at launch";
  EXPECT_EQ(gh_peek(0x0000DA), 0x00);
  EXPECT_EQ(gh_peek(0x0000DB), 0x33) << "the lift step is not the delay counter";
  EXPECT_EQ(height(0), 0x0500);
  EXPECT_EQ(rate(0), 0x0080);
  EXPECT_EQ(gh_peek(0x7E0AD3), 0x40);
  // Clearing the ground byte means later frames only fly and never launch again.
  gh_poke(0x7E0D50, {0x00});
  // Each frame adds the rate, then lowers it by $80. $0500 + $0080 = $0580 leaves rate $0000; the
  // height then goes $0580, $0500, $0400, $0280 while the rate goes $FF80, $FF00, $FE80, $FE00.
  const uint16_t kHeights[] = {0x0580, 0x0580, 0x0500, 0x0400, 0x0280};
  const uint16_t kRates[] = {0x0000, 0xFF80, 0xFF00, 0xFE80, 0xFE00};
  for (int f = 0; f < 5; f++) {
    SCOPED_TRACE(f);
    frame(0);
    EXPECT_EQ(height(0), kHeights[f]);
    EXPECT_EQ(rate(0), kRates[f]);
    EXPECT_EQ(state(0) & 0x80, 0x80);
  }
  // $0280 - $0200 = $0080 is below the floor while falling: a soft landing ($0200 < $0280).
  gh_poke(0x7E0AD3, {0x00});
  frame(0);
  // A soft landing sets the height to the floor $0200, clears bit 7, sets DP $D9 to 1 and writes
  // $0C to $0EE9.
  EXPECT_EQ(height(0), 0x0200);
  EXPECT_EQ(state(0) & 0x80, 0x00);
  EXPECT_EQ(gh_peek(0x0000D9), 0x01);
  EXPECT_EQ(gh_peek(0x7E0EE9), 0x0C);
  EXPECT_EQ(gh_peek(0x7E0AD3), 0x00) << "no air sound in the landing frame";
  EXPECT_EQ(rate(0), 0xFE00) << "the rate is left";
  // Grounded: the whole height follows the ground.
  frame(0);
  // The height becomes ground height 4 with fraction 0.
  EXPECT_EQ(height(0), 0x0400);
}

// A fall of $0300 bounces once. The bounce sets state bit 0, so the later soft landing on tile $69
// neither ends the race nor sounds.
TEST_F(HeightTest, HardLandingBouncesThenLandsWithoutRaceEnd) {
  gh_poke(0x7E0D51, {0x80});
  poke16(0x7E0BC0, 0x0210);
  poke16(0x7E0BB0, 0xFD00);
  poke16(0x7E0B20, 0x0300);
  gh_poke(0x7E0CD0, {0x00});
  gh_poke(0x000048, {0x01});
  frame(0);
  // $0210 - $0300 wraps to $FF10 (bit 15): lands at the floor; fall speed $0300 is hard.
  EXPECT_EQ(height(0), 0x0200);
  // The bounce rate $00C0 is the fall speed $0300 / 4. The speed $0300 is cut to $0200, DP $48
  // gains bit 3 ($01 to $09) and DP $E9 becomes $45.
  EXPECT_EQ(rate(0), 0x00C0);
  EXPECT_EQ(state(0), 0x81) << "still in the air, bounced";
  EXPECT_EQ(gh_peek(0x0000E9), 0x45);
  EXPECT_EQ(gh_peek16(0x7E0B20), 0x0200);
  EXPECT_EQ(gh_peek(0x000048), 0x09);
  EXPECT_EQ(gh_peek(0x7E0EE9), 0x00);
  frame(0);
  // The height is $0200 + $00C0 = $02C0, and the rate drops by $19 to $00A7.
  EXPECT_EQ(height(0), 0x02C0);
  EXPECT_EQ(rate(0), 0x00A7);
  // Bring it down: after the bounce the tile $69 does not end the race, nor sound.
  poke16(0x7E0BB0, 0xFE00);
  // $02C0 + $FE00 = $00C0 is below the floor while falling, so this frame lands and the state
  // keeps only bit 0.
  gh_poke(0x7E0CD0, {0x69});
  frame(0);
  EXPECT_EQ(height(0), 0x0200);
  EXPECT_EQ(state(0), 0x01);
  EXPECT_EQ(gh_peek(0x0000C3), 0x00);
  EXPECT_EQ(gh_peek(0x7E0EE9), 0x00);
  EXPECT_EQ(gh_peek(0x0000D9), 0x01);
}

TEST_F(HeightTest, HardLandingVariants) {
  struct Case {
    const char *name;
    uint16_t rate, speed, f50;
    uint8_t controls, e9;
    uint16_t rate_out, speed_out;
    uint8_t state_out, e9_out, d9, sound48;
  };
  // The fall speed is the negated rate: $FD81 is a fall of $027F and $FD80 one of $0280, the first
  // hard value, which bounces at $0280 / 4 = $00A0. With controls bit 2 the vehicle lands softly
  // yet still takes the bounce rate. A speed of $01FF is not cut and sets no DP $48 bit. DP $E9
  // stays unset with $0F50 non-zero and keeps a preset $80.
  const Case kCases[] = {
      {"fall $027F is soft", 0xFD81, 0x0300, 0, 0x00, 0x00, 0xFD81, 0x0300, 0x00, 0x00, 1, 0},
      {"fall $0280 is hard", 0xFD80, 0x0300, 0, 0x00, 0x00, 0x00A0, 0x0200, 0x81, 0x45, 0, 8},
      {"controls bit 2 land anyway", 0xFD00, 0x0300, 0, 0x04, 0x00, 0x00C0, 0x0300, 0x00, 0x00, 1, 0},
      {"slow bounce keeps the speed", 0xFD00, 0x01FF, 0, 0x00, 0x00, 0x00C0, 0x01FF, 0x81, 0x45, 0, 0},
      {"demo race keeps DP $E9", 0xFD00, 0x0300, 0x0100, 0x00, 0x00, 0x00C0, 0x0200, 0x81, 0x00, 0, 8},
      {"effect sprites running", 0xFD00, 0x0300, 0, 0x00, 0x80, 0x00C0, 0x0200, 0x81, 0x80, 0, 8},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_poke(0x7E0D51, {0x80});
    poke16(0x7E0BC0, 0x0300);
    poke16(0x7E0BB0, c.rate);
    poke16(0x7E0B20, c.speed);
    poke16(0x7E0F50, c.f50);
    gh_poke(0x7E0B10, {c.controls});
    gh_poke(0x0000E9, {c.e9});
    // DP $D9 and $48 are cleared per case, so each case's landing flag and sound bit are its own.
    gh_poke(0x0000D9, {0x00});
    gh_poke(0x000048, {0x00});
    frame(0);
    EXPECT_EQ(height(0), 0x0200);
    EXPECT_EQ(rate(0), c.rate_out);
    EXPECT_EQ(gh_peek16(0x7E0B20), c.speed_out);
    EXPECT_EQ(state(0), c.state_out);
    EXPECT_EQ(gh_peek(0x0000E9), c.e9_out);
    EXPECT_EQ(gh_peek(0x0000D9), c.d9);
    EXPECT_EQ(gh_peek(0x000048), c.sound48);
  }
}

TEST_F(HeightTest, RelaunchOnLaunchGround) {
  for (uint8_t place : {0x13, 0x14}) {
    SCOPED_TRACE(int(place));
    gh_poke(0x7E0DC8, {place});
    // The player is airborne over launch ground. $0210 + $FF00 = $0110 is below the floor, so the
    // vehicle lands in this frame.
    gh_poke(0x7E0D50, {0x40, 0x80});
    poke16(0x7E0BC0, 0x0210);
    poke16(0x7E0BB0, 0xFF00);
    poke16(0x7E0B20, 0x0400);
    frame(0);
    if (place < 0x14) {
      EXPECT_EQ(state(0), 0x80) << "launched again";
      // The relaunch rate $0200 is half the speed $0400, and the player's speed drops by $80.
      EXPECT_EQ(rate(0), 0x0200);
      EXPECT_EQ(height(0), 0x0400) << "ground height 4, fraction 0";
      EXPECT_EQ(gh_peek16(0x7E0B20), 0x0380);
    } else {
      EXPECT_EQ(state(0), 0x00);
      EXPECT_EQ(height(0), 0x0200);
    }
  }
}

TEST_F(HeightTest, PlayerRaceEndTiles) {
  struct Case {
    uint8_t tile, bounced;
    bool end;
  };
  // $69 and $A5 end the race only before a bounce, $D0 and $FF end it even after one, and $CF and
  // $68 never end it.
  const Case kCases[] = {{0x69, 0, true},  {0x69, 1, false}, {0xA5, 0, true}, {0xA5, 1, false},
                         {0xD0, 1, true},  {0xFF, 0, true},  {0xCF, 0, false}, {0x68, 0, false}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.tile) << " bit 0 " << int(c.bounced));
    gh_poke(0x7E0D51, {(uint8_t)(0x80 | c.bounced)});
    gh_poke(0x7E0CD0, {c.tile});
    gh_poke(0x7E0D40, {0x03});
    gh_poke(0x0000C3, {0x01});
    gh_poke(0x0000CF, {0x00});
    gh_poke(0x7E0F38, {0x00});
    gh_poke(0x0000D9, {0x00});
    poke16(0x7E0BC0, 0x0210);
    poke16(0x7E0BB0, 0xFF00);
    frame(0);
    // A race end sets bit 6 of DP $C3, sets DP $CF to 6 and puts 3, the value poked at $0D40, in
    // $0F38.
    EXPECT_EQ(gh_peek(0x0000C3), c.end ? 0x41 : 0x01);
    EXPECT_EQ(gh_peek(0x0000CF), c.end ? 6 : 0);
    EXPECT_EQ(gh_peek(0x7E0F38), c.end ? 3 : 0);
    EXPECT_EQ(gh_peek(0x0000D9), c.end ? 0 : 1) << "a race end skips the landing flag";
    EXPECT_EQ(state(0), c.bounced) << "landed";
  }
}

// A slot lands only when its height, after the rate is added, is below the floor or has bit 15
// set, and the rate is falling. Landing keeps the rate. Otherwise the slot flies on and the rate
// drops by DP $14 + 1, or by $61 on steep ground: $0010 - $0061 = $FFAF.
TEST_F(HeightTest, FloorTestsAndFallPerFrame) {
  struct Case {
    const char *name;
    uint8_t x, ground;
    uint16_t dp14, h, r;
    uint16_t h_out, r_out;
    uint8_t state_out;
  };
  // Computer slot: base 2, floor $0400.
  const Case kCases[] = {
      {"fall DP $14 + 1", 2, 0x00, 0x0018, 0x0800, 0x0010, 0x0810, 0xFFF7, 0x80},
      {"fall with DP $14 = 0", 2, 0x00, 0x0000, 0x0800, 0x0010, 0x0810, 0x000F, 0x80},
      {"steep ground falls $61", 2, 0x08, 0x0018, 0x0800, 0x0010, 0x0810, 0xFFAF, 0x80},
      {"just below the floor lands", 2, 0x00, 0x0018, 0x0410, 0xFFEF, 0x0400, 0xFFEF, 0x00},
      {"at the floor flies on", 2, 0x00, 0x0018, 0x0410, 0xFFF0, 0x0400, 0xFFD7, 0x80},
      {"rate 0 below the floor rises", 2, 0x00, 0x0018, 0x0100, 0x0000, 0x0100, 0xFFE7, 0x80},
      {"bit 15 while rising flies on", 2, 0x00, 0x0018, 0x8000, 0x0010, 0x8010, 0xFFF7, 0x80},
      {"bit 15 while falling lands", 2, 0x00, 0x0018, 0x8010, 0xFFF7, 0x0400, 0xFFF7, 0x00},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    poke16(0x000014, c.dp14);
    // $0D50+x and $0D51+x are adjacent, so one poke writes the ground byte and the airborne state
    // together.
    gh_poke(0x7E0D50 + c.x, {c.ground, 0x80});
    poke16(0x7E0BC0 + c.x, c.h);
    poke16(0x7E0BB0 + c.x, c.r);
    frame(c.x);
    EXPECT_EQ(height(c.x), c.h_out);
    EXPECT_EQ(rate(c.x), c.r_out);
    EXPECT_EQ(state(c.x), c.state_out);
    // For a computer slot on ground 0, each case leaves 6 in DP $28 and the floor $0400 in DP $29.
    EXPECT_EQ(gh_peek(0x000028), 6);
    EXPECT_EQ(gh_peek16(0x000029), 0x0400);
  }
}

// $9BFA alone gives half the speed as the launch rate, held between $0100 and $0480: $0150 gives
// $0100 and $0960 gives $0480. Only slot 0's speed drops by $80, and only from $0200 up.
TEST_F(HeightTest, LaunchRates) {
  struct Case {
    uint8_t x;
    uint16_t speed, rate, speed_out;
  };
  const Case kCases[] = {{2, 0x0150, 0x0100, 0x0150}, {2, 0x0960, 0x0480, 0x0960}, {4, 0x0900, 0x0480, 0x0900},
                         {4, 0x0902, 0x0480, 0x0902}, {2, 0x0400, 0x0200, 0x0400}, {0, 0x0200, 0x0100, 0x0180},
                         {0, 0x01FF, 0x0100, 0x01FF}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.speed);
    // DP $28 = 7 becomes the new height $0700, also returned in A; the $55 in DP $29 does not
    // reach the fraction.
    gh_poke(0x000028, {0x07, 0x55});
    gh_poke(0x7E0D51 + c.x, {0x41});
    poke16(0x7E0BC0 + c.x, 0x1234);
    poke16(0x7E0B20 + c.x, c.speed);
    g_cpu.x = c.x;
    set_widths(1, 1);
    EXPECT_EQ(jsr_call(bank_00_9BFA_M1X1), 0);
    EXPECT_EQ(g_cpu.flag_m, 0) << "returns with a 16-bit accumulator";
    EXPECT_EQ(g_cpu.a, 0x0700);
    EXPECT_EQ(rate(c.x), c.rate);
    EXPECT_EQ(gh_peek16(0x7E0B20 + c.x), c.speed_out);
    EXPECT_EQ(state(c.x), 0xC0);
    EXPECT_EQ(height(c.x), 0x0700);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

TEST_F(HeightTest, GroundLiftProfileAndBob) {
  // DP $E1 = 0: the lift sinks 1 per frame, ground height 9 down to 4.
  gh_poke(0x0000DC, {0x05});
  // With DP $E1 = 0 the lift in DP $DC sinks by 1 per frame from 5 and stops at 0. The player's
  // ground height, in DP $28 and the height's high byte, is the lift plus 4.
  const uint8_t kHeights[] = {8, 7, 6, 5, 4, 4};
  for (uint8_t h : kHeights) {
    frame(0);
    EXPECT_EQ(gh_peek(0x000028), h);
    EXPECT_EQ(gh_peek(0x7E0BC1), h);
  }
  // $80 restarts the profile, any other value steps it; the last entry is held.
  // Profile 2 5 9 7 3 1 4: rises follow at once, falls go 1 per frame.
  const uint8_t kE1[] = {0x80, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
  // $80 restarts at entry 0, giving lift 2 and step 1. Entries 5 and 9 are taken at once. Entries
  // 7, 3, 1 and 4 lie below the lift, which sinks by 1 per frame to 4, while the step stops at 6.
  const uint8_t kLift[] = {2, 5, 9, 8, 7, 6, 5, 4, 4};
  const uint8_t kStep[] = {1, 2, 3, 4, 5, 6, 6, 6, 6};
  // Starting from step 4 shows that $80 resets the step rather than advancing it.
  gh_poke(0x0000DB, {0x04});
  gh_poke(0x000051, {0x01});  // bit 0 set: no player bob
  for (int f = 0; f < 9; f++) {
    SCOPED_TRACE(f);
    gh_poke(0x0000E1, {kE1[f]});
    frame(0);
    EXPECT_EQ(gh_peek(0x0000DC), kLift[f]);
    EXPECT_EQ(gh_peek(0x0000DB), kStep[f]);
    EXPECT_EQ(gh_peek(0x000028), kLift[f] + 4);
  }
  // Bobs: ground bit 7 with speed; the player with DP $E1 non-zero, bit 7 clear; a flashing
  // computer vehicle on even counts.
  struct Bob {
    const char *name;
    uint8_t x, ground, speed_high, frame_counter, e1, flash, height;
  };
  // With lift 0 the player rests at 4 and slots 2 and 4 at 6. Slot 2 rises by 1 on bobbing ground
  // when moving on counter bit 1. Slot 4 with an even $0D90 rises by 2. The player drops by 1 on
  // even frames while DP $E1 is non-zero with bit 7 clear.
  const Bob kBobs[] = {
      {"bobbing ground, counter bit 1", 2, 0x80, 0x01, 0x02, 0, 0, 7},
      {"bobbing ground, counter bit 1 clear", 2, 0x80, 0x01, 0x01, 0, 0, 6},
      {"bobbing ground standing", 2, 0x80, 0x00, 0x02, 0, 0, 6},
      {"flash even", 4, 0x00, 0x00, 0x00, 0, 0x08, 8},
      {"flash odd", 4, 0x00, 0x00, 0x00, 0, 0x07, 6},
      {"player bob on even frames", 0, 0x00, 0x00, 0x02, 0x01, 0, 3},
      {"player bob skipped on odd frames", 0, 0x00, 0x00, 0x03, 0x01, 0, 4},
      {"player state bit 7: no bob", 0, 0x00, 0x00, 0x02, 0x81, 0, 4},
  };
  for (const Bob &b : kBobs) {
    SCOPED_TRACE(b.name);
    gh_poke(0x0000DC, {0x00});
    gh_poke(0x0000DB, {0x06});
    // With DP $DB at 6 the held entry is the last one, so zeroing it keeps the lift at 0 even
    // where DP $E1 steps the profile.
    gh_put(0x00, 0x9B84, {0x00});
    gh_poke(0x7E0D50 + b.x, {b.ground, 0x00});
    gh_poke(0x7E0B21 + b.x, {b.speed_high});
    gh_poke(0x000051, {b.frame_counter});
    gh_poke(0x0000E1, {b.e1});
    gh_poke(0x7E0D90 + b.x, {b.flash});
    gh_poke(0x7E0BC0 + b.x, {0x5A});
    frame(b.x);
    EXPECT_EQ(gh_peek(0x7E0BC1 + b.x), b.height);
    EXPECT_EQ(gh_peek(0x7E0BC0 + b.x), 0x5A) << "the fraction is kept";
  }
  // $0EE6 non-zero: the player's height is left alone.
  gh_poke(0x7E0EE6, {0x01});
  gh_poke(0x7E0BC1, {0x77});
  gh_poke(0x000028, {0x99});
  frame(0);
  EXPECT_EQ(gh_peek(0x7E0BC1), 0x77);
  EXPECT_EQ(gh_peek(0x000028), 0x99);
}

}  // namespace
