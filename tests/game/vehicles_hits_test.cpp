// Hit and aligning steps, and the wall contacts: the forced-acceleration cycle, hits of
// computer-driven vehicles and of the player (damage events spaced by the cooldown), the
// wall-object throw-back with its quadrant kick, the vehicle-contact rebound and sinking.
#include "tests/game/game_fixture.h"
#include "tests/game/ram_cells.h"
#include "tests/game/routine_calls.h"
#include "tests/game/service_call.h"

#include "game/routines.h"

namespace {

// Fixture shared by the hit and contact tests. SetUp loads the ROM tables these steps read and
// starts recording which stubbed routines are called.
struct HitsTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
    // Hold values the player gets for a hit on effect bits 5-7. The $0012 hold expected in
    // PlayerHitsAndTheDamageCooldown comes from this table.
    gh_put(0x00, 0xFAED, {0x11, 0x12, 0x13, 0x14});                          // player hold
    // Little-endian words $0600, $0700, $0800, $0900. The player's hit tests treat $0700 as the
    // speed above which a hit lowers the speed by $10.
    gh_put(0x00, 0xFACD, {0x00, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00, 0x09});  // speed caps
    // Kick table: entry 4q + w.
    gh_put(0x00, 0x9E63, {0x01, 0x02, 0x03, 0x04, 0x85, 0x86, 0x87, 0x88,
                          0x09, 0x0A, 0x0B, 0x0C, 0x8D, 0x0E, 0x8F, 0x90});
    // These routines are stubbed, so a test sees which of them a step calls and in what order
    // without running them.
    stub_all({0x00881B, 0x008825, 0x00882F, 0x00AA97});
    // Tests that check an exact call list call gh_record(true) again right before the step whose
    // calls they compare.
    gh_record(true);
  }
  // Runs fn as a JSR with X = x and 8-bit M and X. It then checks that the stack is back at $01FF
  // and that X equals x_out. The rebound and slot-update steps return with X changed, so x_out can
  // differ from x.
  static void step(ZevazeFn *fn, uint8_t x, uint8_t x_out) {
    g_cpu.x = x;
    g_cpu.flag_m = g_cpu.flag_x = 1;
    uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.x, x_out);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
};

// Walks slot 0 through pending, hold and idle across five calls. Each phase pokes only what it
// changes, so the state byte at $0D51 carries over from the call before.
TEST_F(HitsTest, ForcedAccelerationCycle) {
  // Slot 0 on aligning ground, heading $05 against DP $C5 = $BA: lead $0B, aligned.
  gh_poke(0x0000C5, {0xBA});
  // Heading high byte $05 at $0BD1. The lead is measured on a 192-step circle: 5 - $BA = 5 - 186 =
  // -181, plus 192 gives 11 = $0B, inside the $17 window.
  gh_poke(0x7E0BD0, {0x40, 0x05});
  // Direction word $1077 is expected to become $BA00: DP $C5 in the high byte, low byte cleared.
  gh_poke(0x7E0BE0, {0x77, 0x10});
  // Ground byte $10 (bit 4) puts the slot on aligning ground here and in AlignmentWindow. A state
  // byte of 0 is idle, so the cycle can start.
  gh_poke(0x7E0D50, {0x10, 0x00});
  poke16(0x7E0B20, 0x0C80);
  // Controls $33 become $C3: bits 4-5 are cleared and bits 6-7 are set.
  gh_poke(0x7E0B10, {0x33});
  // Slot 0 is the player, the only slot for which the step sets the sound byte at $0AD3.
  step(bank_00_981C_M1X1, 0, 0);
  EXPECT_EQ(gh_peek16(0x7E0BE0), 0xBA00);
  EXPECT_EQ(gh_peek(0x7E0D51), 0x30) << "pending";
  EXPECT_EQ(gh_peek(0x7E0B10), 0xC3) << "acceleration on, braking off";
  EXPECT_EQ(gh_peek(0x7E0AD3), 0x80);
  // The speed reaches $0Dxx: fixed at $0E00, to the hold.
  gh_poke(0x7E0AD3, {0x00});
  gh_poke(0x7E0D50, {0x00});
  // A speed with high byte $0D ends the pending phase. The speed is fixed at $0E00 and the state
  // moves to hold ($20).
  poke16(0x7E0B20, 0x0D10);
  // $0D60 is made non-zero so that its clearing on entering the hold shows.
  gh_poke(0x7E0D60, {0x99});
  step(bank_00_981C_M1X1, 0, 0);
  EXPECT_EQ(gh_peek16(0x7E0B20), 0x0E00);
  EXPECT_EQ(gh_peek(0x7E0D60), 0x00);
  EXPECT_EQ(gh_peek(0x7E0D51), 0x20) << "hold";
  // Entering the hold clears bits 6-7 again: $C3 becomes $03.
  EXPECT_EQ(gh_peek(0x7E0B10), 0x03);
  EXPECT_EQ(gh_peek(0x7E0AD3), 0x80);
  // Hold at $0900: acceleration bits kept off.
  gh_poke(0x7E0B10, {0xC1});
  // At $0900 the hold goes on and bits 6-7 are cleared each call: $C1 becomes $01.
  poke16(0x7E0B20, 0x0900);
  step(bank_00_981C_M1X1, 0, 0);
  EXPECT_EQ(gh_peek(0x7E0D51), 0x20);
  EXPECT_EQ(gh_peek(0x7E0B10), 0x01);
  // $08FF: the hold ends (sound still set in that frame), controls left alone.
  gh_poke(0x7E0AD3, {0x00});
  gh_poke(0x7E0B10, {0xC1});
  // One below $0900 ends the hold. This time the controls stay $C1.
  poke16(0x7E0B20, 0x08FF);
  step(bank_00_981C_M1X1, 0, 0);
  EXPECT_EQ(gh_peek(0x7E0D51), 0x00) << "idle";
  EXPECT_EQ(gh_peek(0x7E0B10), 0xC1);
  EXPECT_EQ(gh_peek(0x7E0AD3), 0x80);
  // Idle: nothing more.
  gh_poke(0x7E0AD3, {0x00});
  // With the state byte at 0 the step leaves both the sound and the controls alone.
  step(bank_00_981C_M1X1, 0, 0);
  EXPECT_EQ(gh_peek(0x7E0AD3), 0x00);
  EXPECT_EQ(gh_peek(0x7E0B10), 0xC1);
}

// Slot 4 with varied heading and DP $C5. The lead, taken mod 192 in either direction, counts as
// aligned up to $17 and not at $18. For example, $A9 against 0 gives 0 - 169 + 192 = 23 = $17,
// just inside.
TEST_F(HitsTest, AlignmentWindow) {
  struct Case {
    uint8_t heading, c5;
    bool aligned;
  };
  const Case kCases[] = {{0x17, 0x00, true}, {0x18, 0x00, false}, {0x00, 0x17, true},
                         {0x00, 0x18, false}, {0xA9, 0x00, true}, {0x05, 0xBA, true}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.heading) << " " << int(c.c5));
    gh_poke(0x0000C5, {c.c5});
    gh_poke(0x7E0BD4, {0x00, c.heading});
    // $6655 remains when the slot is not aligned. An aligned slot gets DP $C5 shifted into the
    // high byte.
    gh_poke(0x7E0BE4, {0x55, 0x66});
    gh_poke(0x7E0D54, {0x10, 0x00});
    poke16(0x7E0B24, 0x0500);
    gh_poke(0x7E0AD3, {0x00});
    step(bank_00_981C_M1X1, 4, 4);
    EXPECT_EQ(gh_peek(0x7E0D55), c.aligned ? 0x30 : 0x00);
    EXPECT_EQ(gh_peek16(0x7E0BE4), c.aligned ? c.c5 << 8 : 0x6655);
    EXPECT_EQ(gh_peek(0x7E0AD3), 0x00) << "only the player sets the sound";
  }
}

// Runs the hit step on slot 2. DP $00 receives the hit bits: the effect byte alone while state bit
// 7 is set, otherwise ground bits 2-3 merged with the effect byte.
TEST_F(HitsTest, ComputerHits) {
  struct Case {
    const char *name;
    uint8_t ground, state, effect, flash;
    uint16_t speed;
    uint8_t flash_out;
    uint16_t hold_out, speed_out;
  };
  const Case kCases[] = {
      {"bits 0-1 only", 0x03, 0x00, 0x03, 0x00, 0x0600, 0x00, 0xEEEE, 0x0600},
      {"ground bit 2, flash 4", 0x04, 0x00, 0x00, 0x04, 0x0500, 0x09, 0xEEEE, 0x04F0},
      {"effect bit 5, flash 5", 0x00, 0x00, 0x20, 0x05, 0x04FF, 0x05, 0x0004, 0x04FF},
      {"in the air, ground bits ignored", 0x0C, 0x80, 0x00, 0x00, 0x0600, 0x00, 0xEEEE, 0x0600},
      {"in the air, effect bits count", 0x0C, 0x80, 0x80, 0x00, 0x0600, 0x09, 0x0004, 0x05F0},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    // Ground at $0D52, state at $0D53.
    gh_poke(0x7E0D52, {c.ground, c.state});
    gh_poke(0x7E0CC2, {c.effect});
    gh_poke(0x7E0D92, {c.flash});
    // $EEEE marks an untouched hold. Only the effect-bit-5 and in-air-effect cases write $0004.
    poke16(0x7E0D22, 0xEEEE);
    // The speed drops by $10 exactly in the cases that set the flash to 9 (ground bit 2, in-air
    // effect bit 7). It is unchanged otherwise.
    poke16(0x7E0B22, c.speed);
    step(bank_00_98A4_M1X1, 2, 2);
    EXPECT_EQ(gh_peek(0x000000), c.state & 0x80 ? c.effect : (c.ground & 0x0C) | c.effect);
    EXPECT_EQ(gh_peek(0x7E0D92), c.flash_out);
    EXPECT_EQ(gh_peek16(0x7E0D22), c.hold_out);
    EXPECT_EQ(gh_peek16(0x7E0B22), c.speed_out);
  }
  // A computer slot's hits call none of the stubbed event routines.
  EXPECT_EQ(stub_calls().size(), 0u);
}

TEST_F(HitsTest, PlayerHitsAndTheDamageCooldown) {
  gh_poke(0x000052, {0x01});
  // DP $CA is the energy high byte used in the cases below. Under $80 it lets a hit write DP $E9,
  // which the negative-energy case contrasts.
  gh_poke(0x0000CA, {0x01});
  // A lasting ground hit (bit 2): one event, then none while the race frame counts the
  // cooldown down (as it does after the sound update).
  gh_poke(0x7E0D50, {0x04, 0x00});
  poke16(0x7E0B20, 0x0800);
  std::vector<int> events;
  // Each frame counts event calls, then performs the race frame's cooldown decrement. After an
  // event DP $C8 = 2; it drops to 1, blocks the next frame, drops to 0, and the third frame fires
  // again, giving 1,0,1,0,1,0.
  for (int f = 0; f < 6; f++) {
    gh_record(true);
    step(bank_00_98A4_M1X1, 0, 0);
    events.push_back(stub_count("bank_00_881B"));
    if (events.back()) {
      // The event call must be followed by the $AA97 call and nothing else.
      EXPECT_EQ(stub_calls(), (std::vector<std::string>{"bank_00_881B_M1X1", "bank_00_AA97_M1X1"}));
    }
    uint8_t c8 = gh_peek(0x0000C8);
    if (c8) gh_poke(0x0000C8, {(uint8_t)(c8 - 1)});
  }
  EXPECT_EQ(events, (std::vector<int>{1, 0, 1, 0, 1, 0})) << "spaced by the cooldown of 2";
  EXPECT_EQ(gh_peek16(0x7E0B20), 0x0800 - 6 * 0x10) << "capped at $0700: lowered each frame";
  // The event frames write DP $E0 = $89 and DP $E9 = $8B.
  EXPECT_EQ(gh_peek(0x0000E0), 0x89);
  EXPECT_EQ(gh_peek(0x0000E9), 0x8B);

  // Inputs come first, then what each location holds after one call. event names the stubbed
  // routine expected, or is null when none may be called.
  struct Case {
    const char *name;
    uint8_t ground, effect, status, cooldown, e8, f5, e0, e9, energy_high;
    const char *event;
    uint8_t cooldown_out, e8_out, f5_out, hold_out, sound, e0_out, e9_out;
    uint16_t speed_out;
  };
  // Race over (DP $C3 = 1) does nothing but write DP $00. Bit 4 fires $881B with cooldown 2 and DP
  // $E8 = 8, even with bits 5-7 set. Bits 5-7 fire $8825 with cooldown 9, DP $F5 = 9, hold $12 and
  // sound $40. While a cooldown runs they still set the hold and sound, but fire no event.
  const Case kCases[] = {
      {"race over", 0x04, 0x20, 0x01, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0x0700},
      {"bit 4 wins over bits 5-7", 0x00, 0x30, 0, 0, 0, 0, 0, 0, 0, "bank_00_881B", 2, 8, 0, 0, 0, 0x89, 0x8B, 0x06F0},
      {"bits 5-7: hold, sound, heavy event", 0x00, 0x40, 0, 0, 3, 0, 0, 0, 0, "bank_00_8825", 9, 3, 9, 0x12, 0x40, 0x89, 0x8B, 0x06F0},
      {"bits 5-7 during the cooldown", 0x00, 0x40, 0, 4, 0, 2, 0x40, 0x80, 0, nullptr, 4, 0, 2, 0x12, 0x40, 0x40, 0x80, 0x06F0},
      {"negative energy keeps DP $E9", 0x08, 0x00, 0, 0, 0, 0, 0, 0, 0x80, "bank_00_881B", 2, 0, 0, 0, 0, 0x89, 0x00, 0x06F0},
      {"below the cap", 0x04, 0x00, 0, 1, 0, 0, 0, 0, 0, nullptr, 1, 0, 0, 0, 0, 0x89, 0x8B, 0x06FF},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_poke(0x7E0D50, {c.ground, 0x00});
    gh_poke(0x7E0CC0, {c.effect});
    gh_poke(0x0000C3, {c.status});
    gh_poke(0x0000C8, {c.cooldown});
    gh_poke(0x0000E8, {c.e8});
    gh_poke(0x0000F5, {c.f5});
    gh_poke(0x0000E0, {c.e0});
    gh_poke(0x0000E9, {c.e9});
    gh_poke(0x0000CA, {c.energy_high});
    poke16(0x7E0D20, 0x0000);
    gh_poke(0x7E0AD2, {0x00});
    // The start speed is derived from the expected one: $06FF for the below-the-cap case, which
    // must stay as it is, otherwise $0700, which a hit lowers to $06F0 unless the race is over.
    poke16(0x7E0B20, c.speed_out == 0x06FF ? 0x06FF : 0x0700);
    gh_record(true);
    step(bank_00_98A4_M1X1, 0, 0);
    if (c.event) {
      EXPECT_EQ(stub_calls(), (std::vector<std::string>{std::string(c.event) + "_M1X1", "bank_00_AA97_M1X1"}));
    } else {
      EXPECT_EQ(stub_calls().size(), 0u);
    }
    EXPECT_EQ(gh_peek(0x0000C8), c.cooldown_out);
    EXPECT_EQ(gh_peek(0x0000E8), c.e8_out);
    EXPECT_EQ(gh_peek(0x0000F5), c.f5_out);
    EXPECT_EQ(gh_peek16(0x7E0D20), c.hold_out);
    EXPECT_EQ(gh_peek(0x7E0AD2), c.sound);
    EXPECT_EQ(gh_peek(0x0000E0), c.e0_out);
    EXPECT_EQ(gh_peek(0x0000E9), c.e9_out);
    EXPECT_EQ(gh_peek16(0x7E0B20), c.speed_out);
    EXPECT_EQ(gh_peek(0x000000), (c.ground & 0x0C) | c.effect) << "DP $00 written in any case";
  }
}

// A slot standing on a wall-object tile: status $88, ground bit 5, grounded, row $40+.
void wall_slot(uint8_t x, uint8_t tile, uint8_t direction, uint8_t state) {
  // Status $88, row $40, ground $20 and a state with bit 7 clear meet every condition that
  // WallContactConditions varies.
  gh_poke(0x7E0B00 + x, {0x88});
  gh_poke(0x7E0D50 + x, {0x20, state});
  gh_poke(0x7E0C60 + x, {0x40});
  gh_poke(0x7E0CD0 + x, {tile});
  gh_poke(0x7E0BE0 + x, {0x33, direction});
  // The positions carry the slot number in their low byte ($1204 and $0304 for slot 4), so the
  // copies at $0CFA and $0CFC show which slot made the last contact.
  poke16(0x7E0B70 + x, (uint16_t)(0x1200 + x));
  poke16(0x7E0B80 + x, 0xAAAA);
  poke16(0x7E0B90 + x, (uint16_t)(0x0300 + x));
  // Speed $0456 differs from the $0800 a contact sets, so an untouched speed is visible.
  poke16(0x7E0B20 + x, 0x0456);
  // Kick word $8123 must be overwritten: the kick goes to the high byte and the low byte becomes
  // 0.
  poke16(0x7E0C20 + x, 0x8123);
}

// Tile $C8 at direction 23: (23 - 24) mod 192 = 191, and 191 / 48 = 3, so entry 12 = $8D is read.
// Without spin the direction falls by 20 mod 192 (10 gives 182). With state bit 6 the kick is one
// step smaller, the direction moves 20 toward the kick's sign (180 + 20 - 192 = 8), and DP $E0 is
// $47 instead of $43.
TEST_F(HitsTest, WallContactKickAndDeflection) {
  struct Case {
    const char *name;
    uint8_t tile, direction, state;
    uint8_t kick, direction_out, e0;
  };
  // Quadrant q = ((d - 24) mod 192) / 48; entry 4q + (tile - $C8).
  const Case kCases[] = {
      {"direction 24: quadrant 0, quarter 1", 0xC9, 24, 0x00, 0x02, 4, 0x43},
      {"direction 23: quadrant 3, quarter 0", 0xC8, 23, 0x00, 0x8D, 3, 0x43},
      {"direction 71: quadrant 0", 0xCB, 71, 0x00, 0x04, 51, 0x43},
      {"direction 72: quadrant 1, negative kick", 0xCA, 72, 0x00, 0x87, 52, 0x43},
      {"direction 10 falls to 182", 0xC8, 10, 0x00, 0x8D, 182, 0x43},
      {"spin, positive kick: one step less, rises to 8", 0xC9, 180, 0x40, 0x0D, 8, 0x47},
      {"spin, negative kick: one step less, falls", 0xCA, 100, 0x40, 0x86, 80, 0x43},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    wall_slot(4, c.tile, c.direction, c.state);
    // DP $2D starts at $FF, so a contact shows as the slot number written there.
    gh_poke(0x00002D, {0xFF});
    step(bank_00_9D9E_M1X1, 4, 4);
    EXPECT_EQ(gh_peek(0x7E0C25), c.kick);
    EXPECT_EQ(gh_peek(0x7E0C24), 0x00);
    EXPECT_EQ(gh_peek(0x7E0BE5), c.direction_out);
    EXPECT_EQ(gh_peek(0x7E0BE4), 0x33);
    EXPECT_EQ(gh_peek(0x0000E0), c.e0);
    // The state keeps its bits and gains bits 0 and 7.
    EXPECT_EQ(gh_peek(0x7E0D55), c.state | 0x81);
    EXPECT_EQ(gh_peek16(0x7E0BB4), 0x0100);
    // Every contact sets speed $0800, hold $20 at $0D24 and $85 at $0D94, whatever the tile and
    // direction.
    EXPECT_EQ(gh_peek16(0x7E0B24), 0x0800);
    EXPECT_EQ(gh_peek(0x7E0D24), 0x20);
    EXPECT_EQ(gh_peek(0x7E0D94), 0x85);
    EXPECT_EQ(gh_peek(0x00002D), 4);
    EXPECT_EQ(gh_peek16(0x7E0CFA), 0x1204);
    EXPECT_EQ(gh_peek16(0x7E0CFC), 0x0304);
  }
  EXPECT_EQ(stub_calls().size(), 0u) << "no damage for a computer-driven vehicle";
}

// A contact happens only with row $40 or more, state bit 7 clear and ground bit 5 set. Of the
// statuses tried, $88, $89 and $C8 allow it, while $98 and $8A block it.
TEST_F(HitsTest, WallContactConditions) {
  struct Case {
    const char *name;
    uint8_t status, ground, state, row;
    bool contact;
  };
  const Case kCases[] = {
      {"row $3F", 0x88, 0x20, 0x00, 0x3F, false}, {"row $40", 0x88, 0x20, 0x00, 0x40, true},
      {"in the air", 0x88, 0x20, 0x80, 0x80, false}, {"status $C8", 0xC8, 0x20, 0x00, 0x80, true},
      {"status $89", 0x89, 0x20, 0x00, 0x80, true}, {"status $98", 0x98, 0x20, 0x00, 0x80, false},
      {"status $8A", 0x8A, 0x20, 0x00, 0x80, false}, {"no object ground", 0x88, 0xDF, 0x00, 0x80, false},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    wall_slot(6, 0xC8, 30, c.state);
    gh_poke(0x7E0B06, {c.status});
    gh_poke(0x7E0D56, {c.ground});
    gh_poke(0x7E0C66, {c.row});
    gh_poke(0x00002D, {0xFF});
    step(bank_00_9D9E_M1X1, 6, 6);
    // Without a contact, DP $2D stays $FF and the speed stays $0456.
    EXPECT_EQ(gh_peek(0x00002D), c.contact ? 6 : 0xFF);
    EXPECT_EQ(gh_peek16(0x7E0B26), c.contact ? 0x0800 : 0x0456);
  }
}

// Slot 2 touches a wall first and calls nothing. Slot 0, the player, then calls $882F followed by
// $AA97, and its contact overwrites DP $2D and the position copies.
TEST_F(HitsTest, PlayerWallContactAndTwoContactsInAFrame) {
  wall_slot(2, 0xC8, 30, 0x00);
  wall_slot(0, 0xCB, 30, 0x00);
  gh_poke(0x00002D, {0xFF});
  step(bank_00_9D9E_M1X1, 2, 2);
  EXPECT_EQ(stub_calls().size(), 0u);
  step(bank_00_9D9E_M1X1, 0, 0);
  EXPECT_EQ(stub_calls(), (std::vector<std::string>{"bank_00_882F_M1X1", "bank_00_AA97_M1X1"}));
  EXPECT_EQ(gh_peek(0x00002D), 0) << "the lower slot's contact is the last";
  EXPECT_EQ(gh_peek16(0x7E0CFA), 0x1200);
  EXPECT_EQ(gh_peek16(0x7E0CFC), 0x0300);
  // Tile $CB at direction 30: q = 6 / 48 = 0, so entry 3 = $04 is read. The direction becomes 30 -
  // 20 = 10.
  EXPECT_EQ(gh_peek(0x7E0C21), 0x04);
  EXPECT_EQ(gh_peek(0x7E0BE1), 10);
}

// Entered with X = 6, the step works on slot 0 and returns with X = 0. The kick has magnitude 2,
// with bit 7 set when A is negative; with spin, A = 0 is treated like the negative side ($81).
// Spin shrinks the kick by one and moves the direction 20 toward the kick's sign (100 + 20 = 120);
// otherwise the direction falls by 20.
TEST_F(HitsTest, VehicleContactRebound) {
  struct Case {
    uint8_t side, state, kick, direction_out, e0;
  };
  const Case kCases[] = {{0x02, 0x00, 0x02, 80, 0x43}, {0xFD, 0x00, 0x82, 80, 0x43},
                         {0x02, 0x40, 0x01, 120, 0x47}, {0x00, 0x40, 0x81, 80, 0x43}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.side) << " " << int(c.state));
    gh_poke(0x7E0D51, {c.state});
    gh_poke(0x7E0BE0, {0x11, 100});
    poke16(0x7E0B20, 0x0456);
    gh_poke(0x00002D, {0xFF});
    poke16(0x7E0CFA, 0x9999);
    // DP $48 must gain bit 3, going from $01 to $09.
    gh_poke(0x000048, {0x01});
    g_cpu.a = c.side;
    gh_record(true);
    step(bank_00_9E73_M1X1, 6, 0);
    EXPECT_EQ(stub_calls(), (std::vector<std::string>{"bank_00_882F_M1X1", "bank_00_AA97_M1X1"}));
    EXPECT_EQ(gh_peek16(0x7E0C20), c.kick << 8);
    EXPECT_EQ(gh_peek(0x7E0BE1), c.direction_out);
    EXPECT_EQ(gh_peek(0x0000E0), c.e0);
    EXPECT_EQ(gh_peek(0x7E0D51), c.state | 0x81);
    EXPECT_EQ(gh_peek16(0x7E0BB0), 0x0100);
    EXPECT_EQ(gh_peek(0x7E0D20), 0x20);
    EXPECT_EQ(gh_peek(0x7E0D90), 0x85);
    EXPECT_EQ(gh_peek(0x000048), 0x09);
    EXPECT_EQ(gh_peek16(0x7E0B20), 0x0456) << "no speed set";
    // Unlike the wall contact, the rebound leaves DP $2D and the $0CFA copy untouched.
    EXPECT_EQ(gh_peek(0x00002D), 0xFF);
    EXPECT_EQ(gh_peek16(0x7E0CFA), 0x9999);
  }
}

// Slot 8's $0C88 rises by $10 per call up to $F0. A call that finds it already at $F0 clears bit 7
// of the state byte at $0D59 instead.
TEST_F(HitsTest, Sinking) {
  gh_poke(0x7E0C88, {0xE0});
  gh_poke(0x7E0D59, {0x81});
  step(bank_00_9D88_M1X1, 8, 8);
  EXPECT_EQ(gh_peek(0x7E0C88), 0xF0);
  EXPECT_EQ(gh_peek(0x7E0D59), 0x81);
  step(bank_00_9D88_M1X1, 8, 8);
  EXPECT_EQ(gh_peek(0x7E0C88), 0xF0);
  EXPECT_EQ(gh_peek(0x7E0D59), 0x01);
}

}  // namespace

namespace {

// Starts at $EE, so a slot update that never reaches the replaced routine fails the X check.
uint8_t g_contact_x = 0xEE;
// Replaces routine $00A38B: it records the call under its name, keeps the X it was given, and
// returns as an RTS would.
ZevazeResult fake_contact_tile_update(CpuContext *ctx) {
  ZV_ENTER(0x00A38B);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_A38B", ctx);
  g_contact_x = (uint8_t)ctx->x;
  ZV_RTS(0x00A38B);
}

// One frame of the slot update with every step built: a computer slot's wall contact reaches
// the contact tile update after the loop, a sinking slot only sinks.
TEST_F(HitsTest, SlotUpdateFrameWithTheRealSteps) {
  gh_stub_fn(0x00A38B, fake_contact_tile_update);
  wall_slot(4, 0xC9, 24, 0x00);
  // Slot 8 is given status $90, $0C88 = $20 and $0DC8 = $14. The only change checked on it is one
  // $10 step of $0C88.
  gh_poke(0x7E0B08, {0x90});
  gh_poke(0x7E0C88, {0x20});
  gh_poke(0x7E0DC8, {0x14});
  gh_record(true);
  // Entered with X = 7. The update calls $00A38B exactly once and returns with X equal to the
  // contacting slot, 4.
  step(bank_00_9144_M1X1, 0x07, 0x04);  // X = DP $2D for the contact tile update
  EXPECT_EQ(stub_calls(), (std::vector<std::string>{"bank_00_A38B"}));
  EXPECT_EQ(g_contact_x, 4);
  EXPECT_EQ(gh_peek(0x7E0D55) & 0x81, 0x81) << "thrown into the air";
  EXPECT_EQ(gh_peek16(0x7E0CFA), 0x1204);
  EXPECT_EQ(gh_peek(0x7E0D24), 0x1F) << "the hold counted down in the same frame";
  EXPECT_EQ(gh_peek(0x7E0C88), 0x30) << "slot 4 sinks";
}

}  // namespace
