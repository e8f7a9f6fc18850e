// The player's vehicle frame ($B29C) and its controls: the chain or handler it picks, the
// button controls and boost store, the steering input, the start state, the wrong-way flag
// and the pose values.
#include <string>
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"
#include "tests/game/ram_cells.h"

namespace {

// The chain's callees and the handlers, by address.
const uint32_t kPlayerForeign[] = {0x00B61B, 0x00BB66, 0x00B3B6, 0x00B2F4, 0x00B3EF, 0x00B529, 0x00B4DC};
// These are stubbed with kPlayerForeign in every case, so the frame's calls show in the log as
// plain returns. In the normal case they follow B61B and BB66 in this order.
const uint32_t kPlayerChain[] = {0x00B94E, 0x00B7CB, 0x00B881, 0x00BA13, 0x00B5EC, 0x00B60B};

struct PlayerDriverTest : GameTest {
  static void widths(uint8_t m, uint8_t x) {
    g_cpu.flag_m = m;
    g_cpu.flag_x = x;
  }
  // Every entry tested through run is an M1X1 variant, so M and X are set to 1 first. The returned
  // cycle count is what the cost checks below subtract.
  static uint64_t run(ZevazeFn *fn) {
    widths(1, 1);
    return cycles_of(fn);
  }
  // One frame of the steering input with the pad's held and newly pressed high bytes.
  static uint16_t steer(uint8_t held_hi, uint8_t pressed_hi, uint8_t held_lo = 0) {
    // $65 carries the shoulder bits ($10 for R, $20 for L in these tests), $66 the held side ($01
    // right, $02 left) and $68 the newly pressed side. The result is the 16-bit steering value at
    // $D5.
    w8(0x0065, held_lo);
    w8(0x0066, held_hi);
    w8(0x0068, pressed_hi);
    run(bank_00_B94E_M1X1);
    EXPECT_EQ(g_cpu.flag_m, 1);
    return r16(0x00D5);
  }
};

TEST_F(PlayerDriverTest, FrameRunsTheChainOrOneHandler) {
  // From the rows: with any of status bits 7 to 3 set, the handler of the highest one runs after
  // B61B, even when $0EE6 is nonzero. With none set, a nonzero $0EE6 stops after B61B and stores
  // $10 at $0B10, while bits 2-0 alone also stop there but leave $0B10 alone.
  struct Case {
    const char *name;
    uint8_t status, carry;
    std::vector<std::string> calls;
    uint8_t controls;
  } cases[] = {
      {"normal racing", 0x00, 0x00, {"B61B", "BB66", "B94E", "B7CB", "B881", "BA13", "B5EC", "B60B"}, 0x5A},
      {"return carry", 0x00, 0xFF, {"B61B"}, 0x10},
      {"bits 2-0 only", 0x07, 0x00, {"B61B"}, 0x5A},
      {"bit 7 wins", 0xC8, 0x00, {"B61B", "B3B6"}, 0x5A},
      {"bit 6", 0x48, 0xFF, {"B61B", "B2F4"}, 0x5A},
      {"bit 5", 0x28, 0x00, {"B61B", "B3EF"}, 0x5A},
      {"bit 4", 0x18, 0x00, {"B61B", "B529"}, 0x5A},
      {"bit 3", 0x0F, 0x00, {"B61B", "B4DC"}, 0x5A},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    gh_stubs_clear();
    for (uint32_t a : kPlayerForeign) gh_stub(a, kGhRts);
    for (uint32_t a : kPlayerChain) gh_stub(a, kGhRts);
    w8(0x00C3, c.status);
    w8(0x0EE6, c.carry);
    w8(0x0B10, 0x5A);
    gh_record(true);
    // Entered with 16-bit registers: the driver's callees run with 8-bit ones, and P is back.
    widths(0, 0);
    g_cpu.flag_c = 1;
    cycles_of(bank_00_B29C_M1X1);
    gh_record(false);
    EXPECT_EQ(short_calls(), c.calls);
    for (int i = 0; i < gh_log_count(); i++) {
      if (gh_log()[i].is_stub) {
        EXPECT_EQ(gh_log()[i].mx, 3) << gh_log()[i].routine;
      }
    }
    EXPECT_EQ(r8(0x0B10), c.controls);
    EXPECT_EQ(g_cpu.flag_m, 0);
    EXPECT_EQ(g_cpu.flag_x, 0);
    EXPECT_EQ(g_cpu.flag_c, 1);
  }
}

TEST_F(PlayerDriverTest, ButtonControls) {
  // Words by machine: with $52 = 2 the routine reads bytes 4 and 5, so the limit is $1234.
  gh_put(0x00, 0xFAA1, {0x00, 0x00, 0x00, 0x00, 0x34, 0x12, 0x00, 0x00});  // machine 2: $1234
  // Sound 1 at $D9 needs B newly latched ($E1 was 0), $0D51 bit 7 clear and a speed at most the
  // limit: $1234 sounds, $1235 does not. B with Y or X gives controls $20 and clears the latch,
  // and Up with Down passes only in the air.
  struct Case {
    const char *name;
    uint8_t held_lo, held_hi, latch, flags;
    uint16_t speed;
    uint8_t controls, latch_after, sound;
  } cases[] = {
      {"B at low speed, first frame", 0x00, 0x80, 0x00, 0x00, 0x1234, 0x80, 0x80, 0x01},
      {"B held on", 0x00, 0x80, 0x80, 0x00, 0x0000, 0x80, 0x80, 0x00},
      {"B above the limit", 0x00, 0x80, 0x00, 0x00, 0x1235, 0x80, 0x80, 0x00},
      {"B in the air", 0x00, 0x80, 0x00, 0x80, 0x0000, 0x80, 0x80, 0x00},
      {"B and Y", 0x00, 0xC0, 0x80, 0x00, 0x0000, 0x20, 0x00, 0x00},
      {"B and X", 0x40, 0x80, 0x80, 0x00, 0x0000, 0x20, 0x00, 0x00},
      {"nothing", 0x00, 0x00, 0x80, 0x00, 0x0000, 0x00, 0x00, 0x00},
      {"Up and Down in the air", 0x00, 0x0C, 0x00, 0x80, 0x0000, 0x0C, 0x00, 0x00},
      {"Up and Down on the ground", 0x00, 0x0C, 0x00, 0x00, 0x0000, 0x00, 0x00, 0x00},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w8(0x0052, 2);
    w8(0x0065, c.held_lo);
    w8(0x0066, c.held_hi);
    w8(0x0067, 0);
    w8(0x00E1, c.latch);
    w8(0x0D51, c.flags);
    w16(0x0B20, c.speed);
    // $FF first shows that the routine rewrites the whole byte: with nothing held it becomes 0.
    w8(0x0B10, 0xFF);
    w8(0x00D9, 0);
    run(bank_00_B7CB_M1X1);
    EXPECT_EQ(r8(0x0B10), c.controls);
    EXPECT_EQ(r8(0x00E1), c.latch_after);
    EXPECT_EQ(r8(0x00D9), c.sound);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

TEST_F(PlayerDriverTest, BoostRunsFor256FramesAndIconsFollowTheStock) {
  // Stock 2 with A newly pressed: one unit is taken, the cell for stock index 1 ($02B7) becomes
  // $33, and $0D51 bit 3 marks the boost.
  w8(0x0CF3, 2);
  w8(0x0067, 0x80);
  run(bank_00_B817_M1X1);
  EXPECT_EQ(r8(0x0CF3), 1);
  EXPECT_EQ(r8(0x02B7), 0x33);
  EXPECT_EQ(r8(0x0D51), 0x08);
  EXPECT_EQ(r8(0x0CF4), 0);
  // A press during the boost does nothing; a unit gained waits.
  w8(0x0CF8, 1);
  // With the press left in $67, the next 255 frames each set $0AD3 to $40 and keep the boost. The
  // waiting unit in $0CF8 is not credited meanwhile.
  for (int f = 1; f <= 255; f++) {
    w8(0x0AD3, 0);
    run(bank_00_B817_M1X1);
    ASSERT_EQ(r8(0x0AD3), 0x40) << f;
    ASSERT_EQ(r8(0x0D51), 0x08) << f;
  }
  EXPECT_EQ(r8(0x0CF3), 1);
  EXPECT_EQ(r8(0x0CF8), 1);
  w8(0x0AD3, 0);
  // The 256th frame ends the boost: $0AD3 stays 0, $0D51 clears and the icon turns to $35.
  run(bank_00_B817_M1X1);
  EXPECT_EQ(r8(0x0AD3), 0x00);
  EXPECT_EQ(r8(0x0D51), 0x00);
  EXPECT_EQ(r8(0x02B7), 0x35);
  // Next frame the waiting unit is credited at icon 1 and a new boost starts from the stock.
  run(bank_00_B817_M1X1);
  EXPECT_EQ(r8(0x0CF8), 0);
  EXPECT_EQ(r8(0x02B7), 0x33) << "credited $31, then taken by the press";
  EXPECT_EQ(r8(0x0CF3), 1);
  EXPECT_EQ(r8(0x0D51), 0x08);
}

TEST_F(PlayerDriverTest, CreditingAndTheEmptyStock) {
  // From the rows: a credit at stock s writes $31 to $02B3 + 4s, one unit per call, and at stock 3
  // the unit is dropped. An A press with no stock puts $10 in $0F3C unless $D0 is nonzero.
  struct Case {
    const char *name;
    uint8_t stock, waiting, pressed, effect_state;
    uint8_t stock_after, waiting_after, counter_after;
    uint16_t icon;
    uint8_t icon_value;
  } cases[] = {
      {"credit at stock 1", 1, 1, 0x00, 0, 2, 0, 0x00, 0x02B7, 0x31},
      {"credit at stock 0", 0, 2, 0x00, 0, 1, 1, 0x00, 0x02B3, 0x31},
      {"dropped at stock 3", 3, 2, 0x00, 0, 3, 1, 0x00, 0x02BB, 0x00},
      {"A with no stock", 0, 0, 0x80, 0, 0, 0, 0x10, 0x02B3, 0x00},
      {"A with no stock, effect busy", 0, 0, 0x80, 1, 0, 0, 0x00, 0x02B3, 0x00},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; i++) w8((uint16_t)(0x02B3 + 4 * i), 0);
    w8(0x0D51, 0);
    w8(0x0CF3, c.stock);
    w8(0x0CF8, c.waiting);
    w8(0x0067, c.pressed);
    w8(0x00D0, c.effect_state);
    w8(0x0F3C, 0);
    run(bank_00_B817_M1X1);
    EXPECT_EQ(r8(0x0CF3), c.stock_after);
    EXPECT_EQ(r8(0x0CF8), c.waiting_after);
    EXPECT_EQ(r8(0x0F3C), c.counter_after);
    EXPECT_EQ(r8(c.icon), c.icon_value);
    EXPECT_EQ(r8(0x0D51), 0) << "no boost";
  }
}

TEST_F(PlayerDriverTest, SteeringFollowsTheHeldSide) {
  // Right is held and pressed on frame 0, so the value moves $0100. After that the steps grow by
  // $1E a frame ($011E, $013C ... $01F0) until $0D38 plus the next step would pass $0E00, and the
  // value clamps there.
  const uint16_t expect[] = {0x0100, 0x021E, 0x035A, 0x04B4, 0x062C, 0x07C2,
                             0x0976, 0x0B48, 0x0D38, 0x0E00, 0x0E00, 0x0E00};
  for (int f = 0; f < 12; f++) EXPECT_EQ(steer(0x01, f == 0 ? 0x01 : 0x00), expect[f]) << f;
  // At the target the step no longer grows; R then raises the target with the same step.
  EXPECT_EQ(r16(0x00D7), 0x022C);
  // With R, $0E00 + $022C = $102C clamps at $1000, and the step grows once more by $1E to $024A.
  EXPECT_EQ(steer(0x01, 0x00, 0x10), 0x1000);
  EXPECT_EQ(r16(0x00D7), 0x024A);
  // R released: back by $0100 a frame to the plain target.
  EXPECT_EQ(steer(0x01, 0x00), 0x0F00);
  EXPECT_EQ(steer(0x01, 0x00), 0x0E00);
  EXPECT_EQ(steer(0x01, 0x00), 0x0E00);
  // Released: centring by $0100, never past 0.
  w16(0x00D5, 0x0080);
  EXPECT_EQ(steer(0x00, 0x00), 0x0000);
  EXPECT_EQ(r16(0x00D7), 0x0100);
  w16(0x00D5, 0xFE80);
  EXPECT_EQ(steer(0x00, 0x00), 0xFF80);
  EXPECT_EQ(steer(0x00, 0x00), 0x0000);
  // Left with L: toward $F000; the step crosses 0 and clamps.
  w16(0x00D5, 0x0080);
  // Left with L from $0080 and step $0F00: $0080 - $0F00 = $F180. The next step would pass $F000,
  // so the value clamps there.
  w16(0x00D7, 0x0F00);
  EXPECT_EQ(steer(0x02, 0x00, 0x20), 0xF180);
  EXPECT_EQ(steer(0x02, 0x00, 0x20), 0xF000);
  EXPECT_EQ(steer(0x02, 0x00, 0x20), 0xF000);
  // Left without L beyond the target: centring back to $F200.
  EXPECT_EQ(steer(0x02, 0x00), 0xF100);
  EXPECT_EQ(steer(0x02, 0x00), 0xF200);
}

// The shoulder button of the held side chooses the far target by its own way: LDA #target
// BRA (6) against the taken BEQ and LDA #target (4). From 0 with the step $0100 both targets
// lead the same way on, so the shoulder costs 2 cycles more.
TEST_F(PlayerDriverTest, TheShoulderTargetIsChargedItsOwnWay) {
  struct Case {
    const char *name;
    uint8_t held_hi, shoulder;
    uint16_t expect;
  } cases[] = {{"left with L", 0x02, 0x20, 0xFF00}, {"right with R", 0x01, 0x10, 0x0100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t cost[2];
    // Held 0 runs without the shoulder bit and held 1 with it. Both start from 0 with step $0100
    // and end on the same value, so only the chosen branch differs in cost.
    for (int held = 0; held < 2; held++) {
      w16(0x00D5, 0x0000);
      w16(0x00D7, 0x0100);
      w8(0x0065, held ? c.shoulder : 0x00);
      w8(0x0066, c.held_hi);
      w8(0x0068, 0x00);
      cost[held] = run(bank_00_B94E_M1X1);
      EXPECT_EQ(r16(0x00D5), c.expect);
    }
    EXPECT_EQ(cost[1] - cost[0], 2u);
  }
}

TEST_F(PlayerDriverTest, SnapAfterASlide) {
  struct Case {
    // From the rows: a snap to $F200 or $0E00 needs $DD bit 7, and for the right side $DD bit 0 as
    // well. Left snaps from 0 or $F300 but not from $0500. Rows that don't snap move $0100, not
    // the $0555 in $D7.
    const char *name;
    uint8_t pose;
    uint16_t v;
    uint8_t held, pressed;
    uint16_t expect;
  } cases[] = {
      {"left, no snap from +5", 0x80, 0x0500, 0x02, 0x02, 0x0400},
      {"left snap from 0", 0x80, 0x0000, 0x02, 0x02, 0xF200},
      {"left snap from -$0D", 0x80, 0xF300, 0x02, 0x02, 0xF200},
      {"left, no snap from -$0E", 0x80, 0xF200, 0x02, 0x02, 0xF200},
      {"right snap", 0x81, 0x0500, 0x01, 0x01, 0x0E00},
      {"right, no snap from $0E", 0x81, 0x0E00, 0x01, 0x01, 0x0E00},
      {"right snap needs pose bit 0", 0x80, 0x0500, 0x01, 0x01, 0x0600},
      {"snap needs pose bit 7", 0x01, 0x0500, 0x01, 0x01, 0x0600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w8(0x00DD, c.pose);
    w16(0x00D5, c.v);
    w16(0x00D7, 0x0555);
    EXPECT_EQ(steer(c.held, c.pressed), c.expect);
  }
  // After the snap to the target the value stays there.
  w8(0x00DD, 0x80);
  w16(0x00D5, 0x0000);
  steer(0x02, 0x02);
  EXPECT_EQ(steer(0x02, 0x00), 0xF200);
}

TEST_F(PlayerDriverTest, StartStateAndWrongWayFlag) {
  struct Case {
    // From the rows: with $0D51 = $02, a speed high byte of 2 turns controls $A7 into $1B and
    // keeps the flag. A high byte of 1 clears $0D51 and keeps the controls, and $0D51 = $80
    // changes neither.
    uint8_t flags, speed_high, controls, flags_after, controls_after;
  } cases[] = {
      {0x02, 0x02, 0xA7, 0x02, 0x1B},
      {0x02, 0x01, 0xA7, 0x00, 0xA7},
      {0x80, 0x05, 0xA7, 0x80, 0xA7},
  };
  for (const Case &c : cases) {
    w8(0x0D51, c.flags);
    w8(0x0B21, c.speed_high);
    w8(0x0B10, c.controls);
    run(bank_00_B5EC_M1X1);
    EXPECT_EQ(r8(0x0D51), c.flags_after);
    EXPECT_EQ(r8(0x0B10), c.controls_after);
  }
  // $0B01 = 9 sets bit 7 of $B8 and 8 clears it. The other bits ($15) are kept.
  w8(0x00B8, 0x15);
  w8(0x0B01, 0x09);
  uint64_t set_cycles = run(bank_00_B60B_M1X1);
  EXPECT_EQ(r8(0x00B8), 0x95);
  w8(0x0B01, 0x08);
  uint64_t clear_cycles = run(bank_00_B60B_M1X1);
  EXPECT_EQ(r8(0x00B8), 0x15);
  // Both tails are alike; the clear path pays the taken BCC of the first block.
  EXPECT_EQ(clear_cycles, set_cycles + 1);
}

struct PoseTest : PlayerDriverTest {
  // Each byte is its table's base plus its index, so a pose names the entry it came from. Steering
  // $F0 gives $40 (entry 0 of $BB12), and $10 gives $60 (entry $20).
  void SetUp() override {
    PlayerDriverTest::SetUp();
    for (int i = 0; i <= 0x20; i++) {
      gh_put_byte(0x00, (uint16_t)(0xBB12 + i), (uint8_t)(0x40 + i));
      gh_put_byte(0x00, (uint16_t)(0xBB33 + i), (uint8_t)(0x90 + i));
    }
    // The stepped table's ten bytes run up to the repeating one.
    for (int i = 0; i < 10; i++) gh_put_byte(0x00, (uint16_t)(0xBB54 + i), (uint8_t)(0x20 + i));
    for (int i = 0; i < 16; i++) gh_put_byte(0x00, (uint16_t)(0xBB5E + i), (uint8_t)(0x30 + i));
  }
};

TEST_F(PoseTest, PoseByStateAndSteering) {
  // From the rows: stepped event $85 shows entry 5 ($25) and counts down to $84. Repeating event
  // $46 with timer 3 shows entry 6 and goes to $45, while $44 wraps to $47. A zero timer ends the
  // event and keeps the pose.
  struct Case {
    const char *name;
    uint8_t status, flags, controls, counter, event, timer, steer, mark;
    uint8_t pose, pose2, mark_after, event_after;
  } cases[] = {
      {"race over", 0x20, 0x80, 0x00, 0x00, 0x85, 0, 0x00, 0x81, 0x11, 0x22, 0x00, 0x85},
      {"fixed pose, down held", 0, 0x80, 0x04, 0x20, 0x85, 0, 0x00, 0x81, 0x05, 0x80, 0x81, 0x85},
      {"fixed pose, slow", 0, 0x80, 0x00, 0x0F, 0x85, 0, 0x00, 0x81, 0x05, 0x80, 0x81, 0x85},
      {"air with bit 0: stepped", 0, 0x81, 0x04, 0x00, 0x85, 0, 0x00, 0x81, 0x25, 0x22, 0x00, 0x84},
      {"stepped ends", 0, 0x00, 0x00, 0x00, 0x80, 0, 0x00, 0x81, 0x20, 0x22, 0x00, 0x00},
      {"repeating steps down", 0, 0x00, 0x00, 0x00, 0x46, 3, 0x00, 0x81, 0x36, 0x22, 0x81, 0x45},
      {"repeating wraps", 0, 0x00, 0x00, 0x00, 0x44, 3, 0x00, 0x81, 0x34, 0x22, 0x81, 0x47},
      {"repeating ends with the timer", 0, 0x00, 0x00, 0x00, 0x46, 0, 0x00, 0x81, 0x11, 0x22, 0x81, 0x00},
      {"slide right", 0, 0x00, 0x00, 0x00, 0x20, 0, 0x00, 0x81, 0x80, 0x22, 0x00, 0x00},
      {"slide left", 0, 0x00, 0x00, 0x00, 0x21, 0, 0x00, 0x81, 0x81, 0x22, 0x00, 0x00},
      {"steering -$10", 0, 0x00, 0x00, 0x00, 0x00, 0, 0xF0, 0x81, 0x40, 0x90, 0x00, 0x00},
      {"steering +$10", 0, 0x00, 0x00, 0x00, 0x00, 0, 0x10, 0x81, 0x60, 0xB0, 0x00, 0x00},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w8(0x00C3, c.status);
    w8(0x0D51, c.flags);
    w8(0x0B10, c.controls);
    w8(0x00DA, c.counter);
    w8(0x00E0, c.event);
    w8(0x0D20, c.timer);
    w8(0x00D6, c.steer);
    w8(0x00DF, c.mark);
    w8(0x00DD, 0x11);
    w8(0x00DE, 0x22);
    // Entered with 16-bit A and 8-bit index registers; P must be back on return.
    widths(0, 1);
    cycles_of(bank_00_BA70_M1X1);
    EXPECT_EQ(g_cpu.flag_m, 0) << "P restored";
    EXPECT_EQ(r8(0x00DD), c.pose);
    EXPECT_EQ(r8(0x00DE), c.pose2);
    EXPECT_EQ(r8(0x00DF), c.mark_after);
    EXPECT_EQ(r8(0x00E0), c.event_after);
  }
}

TEST_F(PoseTest, OneShotMarkerAtPoses0AndA) {
  gh_put_byte(0x00, 0xBB12 + 0x10, 0x00);  // steering 0 -> pose 0
  gh_put_byte(0x00, 0xBB12 + 0x11, 0x0A);  // steering 1 -> pose $0A
  struct Case {
    // From the rows: pose 0 turns a mark of 0 into 1 and keeps 1 and $81. Pose $0A turns 0 into
    // $81 and keeps 1. Steering 2 reads $52 and clears a mark of 1.
    uint8_t steer, mark, mark_after;
  } cases[] = {{0x00, 0x00, 0x01}, {0x00, 0x01, 0x01}, {0x00, 0x81, 0x81},
               {0x01, 0x00, 0x81}, {0x01, 0x01, 0x01}, {0x02, 0x01, 0x00}};
  for (const Case &c : cases) {
    w8(0x00D6, c.steer);
    w8(0x00DF, c.mark);
    run(bank_00_BA70_M1X1);
    EXPECT_EQ(r8(0x00DF), c.mark_after) << (int)c.steer << " " << (int)c.mark;
  }
}

}  // namespace
