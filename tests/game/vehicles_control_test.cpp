// Control, turn and speed steps of a slot's update: speed ceiling, direction-follow rate,
// spin decay, and the speed step with its acceleration, on per-vehicle fixture ROM tables.
#include "tests/game/game_fixture.h"
#include "tests/game/ram_cells.h"
#include "tests/game/routine_calls.h"

#include "game/routines.h"

namespace {

// Every test here starts with handler_state(), then writes distinct fixture tables in banks $00,
// $02 and $08, so each looked-up value can be traced to one table entry.
struct ControlTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
    // Per-vehicle tables of bank $00 (vehicle 0-3), distinct patterns.
    gh_put(0x00, 0x9260, {0x11, 0x22, 0x33, 0x44});
    // The four bytes at $9260 are read by controls bits 2-3: the ceiling test expects DP $14 = $11
    // x (bits + 1), so controls $08 gives $33. The vehicle tables are indexed by the vehicle
    // number at $52, and the two-byte tables hold words, such as the ceiling $0B10 for vehicle 1.
    gh_put(0x00, 0xFA81, {0x10, 0x20, 0x30, 0x00});              // follow threshold
    gh_put(0x00, 0xFA85, {0x05, 0x06, 0x07, 0x08});              // full follow rate / $100
    gh_put(0x00, 0xFA89, {0x31, 0x32, 0xFF, 0x34});              // near rate / 8
    gh_put(0x00, 0xFA8D, {0x41, 0x42, 0x43, 0x44});              // far rate / 8
    gh_put(0x00, 0xFA91, {0x00, 0x0A, 0x10, 0x0B, 0x20, 0x0C, 0x30, 0x0D});  // ceilings
    gh_put(0x00, 0xFA99, {0x00, 0x04, 0x80, 0x04, 0x00, 0x05, 0x80, 0x05});  // slow follow speeds
    gh_put(0x00, 0xFAA9, {0x51, 0x52, 0x53, 0x54});              // coast
    gh_put(0x00, 0xFAAD, {0x61, 0x62, 0x63, 0x64});              // overspeed
    gh_put(0x00, 0xFAD5, {0x03, 0xEE, 0x05, 0xEE, 0x07, 0xEE, 0xFF, 0xEE});  // energy factor
    // Speed tables of bank $02 and the move table of bank $08.
    // The acceleration table ends where the braking table starts.
    for (int i = 0; i < 0x5F; i++) gh_put_byte(0x02, (uint16_t)(0xCA37 + i), (uint8_t)(i * 3 + 1));
    // Braking entries are i + $21 over a full 256-byte index. With the $5F acceleration entries of
    // i x 3 + 1 at $CA37, index $0B gives $22 and index $0F gives $2E.
    for (int i = 0; i < 256; i++) gh_put_byte(0x02, (uint16_t)(0xCA96 + i), (uint8_t)(i + 0x21));
    // Magnitudes sit at $08:EC30 + gap and signs at $08:ED20 + gap, as the addresses for gaps $10,
    // $20 and $21 show.
    gh_put_byte(0x08, 0xEC40, 0x50);  // magnitude at gap $10
    gh_put_byte(0x08, 0xEC50, 0x30);  // at gap $20
    gh_put_byte(0x08, 0xEC51, 0x00);  // at gap $21
    gh_put_byte(0x08, 0xEC35, 0x44);  // at gap 5
    gh_put_byte(0x08, 0xEC34, 0x46);  // at gap 4
    gh_put_byte(0x08, 0xED30, 0x00);  // sign at $10: gain
    gh_put_byte(0x08, 0xED40, 0x01);  // at $20: loss
    gh_put_byte(0x08, 0xED41, 0x80);  // at $21: loss
  }
  // Runs one step as a JSR for slot offset X with 8-bit M and X. It checks the step returns 0
  // without falling back to the interpreter, and leaves S at $01FF and X and both flags as they
  // were.
  static void step(ZevazeFn *fn, uint8_t x) {
    g_cpu.x = x;
    g_cpu.flag_m = g_cpu.flag_x = 1;
    uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.x, x);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
};

// Inputs: slot offset x, controls at $0B10 + x, hold at $0D20 + x, ground and state at $0D50 + x
// and $0D51 + x, the energy word at DP $C9 and the vehicle at $52. Outputs: the ceiling at DP $02
// and the controls byte afterwards.
struct CeilingCase {
  const char *name;
  uint8_t x, controls, hold, ground, state;
  uint16_t energy;
  uint8_t vehicle;
  uint16_t ceiling;
  uint8_t controls_out;
};

TEST_F(ControlTest, SpeedCeilingRules) {
  // Computer slots get $0900, or $0E00 with controls bit 6, or $0300 on low ground. The player
  // starts from the vehicle's ceiling word at $FA91 ($0B10 for vehicle 1). When energy is below
  // $200 and not negative, it loses ($200 - energy) >> 3 times the vehicle's factor byte at $FAD5.
  const CeilingCase kCases[] = {
      {"computer, no flags", 2, 0x00, 0, 0x00, 0x00, 0, 0, 0x0900, 0x00},
      {"bit 6 wins over low ground", 2, 0x40, 0, 0x80, 0x80, 0, 0, 0x0E00, 0x40},
      {"state bit 7", 2, 0x00, 0, 0x80, 0x80, 0, 0, 0x0900, 0x00},
      {"low ground", 2, 0x00, 0, 0x80, 0x08, 0, 0, 0x0300, 0x00},
      {"hold masks the controls", 4, 0xFF, 1, 0x00, 0x00, 0, 0, 0x0E00, 0x5C},
      {"hold masks bit 6 away from nothing", 4, 0xA3, 2, 0x00, 0x00, 0, 0, 0x0900, 0x00},
      {"player table ceiling", 0, 0x08, 0, 0x00, 0x00, 0x0800, 1, 0x0B10, 0x08},
      {"player energy $01FF: no penalty", 0, 0x00, 0, 0x00, 0x00, 0x01FF, 1, 0x0B10, 0x00},
      // ($200 >> 3) x 5 = $140.
      {"player energy 0", 0, 0x00, 0, 0x00, 0x00, 0x0000, 1, 0x09D0, 0x00},
      // ($200 - $100) >> 3 = $20, x 3 = $60.
      {"player energy $100", 0, 0x00, 0, 0x00, 0x00, 0x0100, 0, 0x09A0, 0x00},
      {"player negative energy", 0, 0x00, 0, 0x00, 0x00, 0x8000, 1, 0x0B10, 0x00},
      // $40 x $FF = $3FC0 > $0D30: wraps to $CD70.
      {"penalty above the ceiling wraps", 0, 0x00, 0, 0x00, 0x00, 0x0000, 3, 0xCD70, 0x00},
      {"player spin", 0, 0x00, 0, 0x00, 0x40, 0x0800, 1, 0x0780, 0x00},
      {"player state bit 3", 0, 0x00, 0, 0x00, 0x08, 0x0800, 1, 0x0900, 0x00},
      {"player low ground with bit 3", 0, 0x00, 0, 0x80, 0x08, 0x0800, 1, 0x0600, 0x00},
      {"player low ground", 0, 0x00, 0, 0x80, 0x40, 0x0800, 1, 0x0300, 0x00},
  };
  for (const CeilingCase &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_poke(0x7E0B10 + c.x, {c.controls});
    gh_poke(0x7E0D20 + c.x, {c.hold});
    gh_poke(0x7E0D50 + c.x, {c.ground, c.state});
    poke16(0x0000C9, c.energy);
    gh_poke(0x000052, {c.vehicle});
    gh_poke(0x0000D1, {(uint8_t)(2 * c.vehicle)});
    // DP $19, $1B and $14 are preset and DP $02 is set to $EEEE, so a slot that must leave them
    // alone is caught, and an unwritten ceiling shows.
    poke16(0x000019, 0x0004);
    poke16(0x00001B, 0x0018);
    poke16(0x000014, 0x0018);
    poke16(0x000002, 0xEEEE);
    step(bank_00_91BC_M1X1, c.x);
    EXPECT_EQ(gh_peek16(0x000002), c.ceiling);
    EXPECT_EQ(gh_peek(0x7E0B10 + c.x), c.controls_out);
    // Only the player slot loads coast $51 + vehicle from $FAA9, overspeed $61 + vehicle from
    // $FAAD, and DP $14 from $9260 by controls bits 2-3. For controls $08 that is entry 2, $33.
    // Computer slots keep the presets.
    if (c.x == 0) {
      EXPECT_EQ(gh_peek16(0x000019), 0x0051 + c.vehicle);
      EXPECT_EQ(gh_peek16(0x00001B), 0x0061 + c.vehicle);
      EXPECT_EQ(gh_peek16(0x000014), 0x0011 * (((c.controls & 0x0C) >> 2) + 1));
    } else {
      EXPECT_EQ(gh_peek16(0x000019), 0x0004);
      EXPECT_EQ(gh_peek16(0x00001B), 0x0018);
      EXPECT_EQ(gh_peek16(0x000014), 0x0018);
    }
  }
}

// Inputs: gap at DP $1D, speed at $0B20, controls at $0B10, DP $D9, state at $0D51, the byte at DP
// $C7 and the vehicle at $52. Outputs: the follow rate at DP $17, bits added to $0AD3, and DP $D9
// afterwards. These are slot 0's cells, also in the computer case run with X = 4.
struct FollowCase {
  const char *name;
  uint8_t x, gap;
  uint16_t speed;
  uint8_t controls, d9, state, c7, vehicle;
  uint16_t rate;
  uint8_t sound, d9_out;
};

TEST_F(ControlTest, DirectionFollowRate) {
  // Vehicle 1 gives near rate $32 x 8 = $0190, far rate $42 x 8 = $0210 and full rate $06 x $100 =
  // $0600. Vehicle 2's near $FF gives $07F8, and vehicle 3's far $44 gives $0220. In these cases
  // the player gets sound bit $20 for a non-zero gap below the vehicle's threshold and $40 at or
  // above it, but only at speed $0500 or more.
  const FollowCase kCases[] = {
      {"computer", 4, 0x30, 0x0700, 0x80, 1, 0x80, 0x80, 1, 0x0280, 0x00, 0x01},
      {"no gap, bit 7 clear", 0, 0x00, 0x0600, 0x00, 1, 0x00, 0x00, 1, 0x0180, 0x00, 0x00},
      {"no gap, bit 7 set: table", 0, 0x00, 0x0500, 0x80, 1, 0x00, 0x00, 1, 0x0190, 0x00, 0x00},
      {"small gap at speed: skid 5", 0, 0x10, 0x0500, 0x00, 0, 0x00, 0x00, 1, 0x0180, 0x20, 0x00},
      {"gap at threshold: skid 6, control flag", 0, 0x20, 0x0600, 0x00, 1, 0x00, 0x00, 1, 0x0600, 0x40, 0x01},
      {"wide gap below speed 5", 0, 0x30, 0x04FF, 0x00, 0, 0x00, 0x00, 1, 0x0600, 0x00, 0x00},
      {"wide gap at speed", 0, 0x30, 0x0700, 0x00, 0, 0x00, 0x00, 1, 0x0600, 0x40, 0x00},
      {"state bit 7", 0, 0x21, 0x0100, 0x00, 0, 0x80, 0x00, 1, 0x00A0, 0x00, 0x00},
      {"surface bit 7", 0, 0x21, 0x0100, 0x00, 0, 0x00, 0x80, 1, 0x0020, 0x00, 0x00},
      {"surface bit 7, gap below 8", 0, 0x05, 0x0480, 0x80, 0, 0x00, 0x80, 1, 0x0190, 0x00, 0x00},
      {"speed just below the slow limit", 0, 0x21, 0x047F, 0x00, 0, 0x00, 0x00, 1, 0x0280, 0x00, 0x00},
      {"speed high byte below", 0, 0x21, 0x03FF, 0x00, 0, 0x00, 0x00, 1, 0x0280, 0x00, 0x00},
      {"speed at the slow limit: far", 0, 0x21, 0x0480, 0x00, 0, 0x00, 0x00, 1, 0x0210, 0x00, 0x00},
      {"speed high byte above", 0, 0x21, 0x0500, 0x00, 0, 0x00, 0x00, 1, 0x0210, 0x40, 0x00},
      {"threshold 0, no gap: far", 0, 0x00, 0x0600, 0x00, 0, 0x00, 0x00, 3, 0x0220, 0x00, 0x00},
      {"largest near rate", 0, 0x10, 0x0500, 0x80, 0, 0x00, 0x00, 2, 0x07F8, 0x20, 0x00},
  };
  for (const FollowCase &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_poke(0x00001D, {c.gap});
    poke16(0x7E0B20, c.speed);
    gh_poke(0x7E0B10, {c.controls});
    gh_poke(0x0000D9, {c.d9});
    gh_poke(0x7E0D51, {c.state});
    gh_poke(0x0000C7, {c.c7});
    gh_poke(0x000052, {c.vehicle});
    // $0AD3 starts at 1, so the check shows sound bits are added to it, not stored over it.
    gh_poke(0x7E0AD3, {0x01});
    step(bank_00_9264_M1X1, c.x);
    EXPECT_EQ(gh_peek16(0x000017), c.rate);
    EXPECT_EQ(gh_peek(0x7E0AD3), 0x01 | c.sound);
    EXPECT_EQ(gh_peek(0x0000D9), c.d9_out);
  }
}

// Inputs at slot x: state $0D51, speed $0B20, spin rate $0C20 and controls $0B10. Outputs: decay
// at DP $2E, follow rate at DP $17, the controls and state afterwards, and the sound byte $0AD3.
struct SpinCase {
  const char *name;
  uint8_t x, state;
  uint16_t speed, rate;
  uint8_t controls;
  uint16_t decay, follow;
  uint8_t controls_out, state_out, sound;
};

TEST_F(ControlTest, SpinDecayAndControls) {
  // State bit 6 marks a spin. It is cleared when the speed's high byte is 0 or the rate is 0, and
  // without it the decay is $0020 and DP $17 keeps $1234. In a spin DP $17 becomes 0. For computer
  // slots, rates $0080 and up decay by 3 and drop controls bits 7, 1 and 0, while $007F decays by
  // 2. The player sets $80 in $0AD3 and decays by 8 when steering against the spin (bit 0 with
  // rate bit 15 set, bit 1 with it clear), by 2 otherwise.
  const SpinCase kCases[] = {
      {"no spin", 2, 0x80, 0x0100, 0x8100, 0xFF, 0x0020, 0x1234, 0xFF, 0x80, 0},
      {"spin ends at speed 0", 2, 0xC0, 0x00FF, 0x0100, 0xFF, 0x0020, 0x1234, 0xFF, 0x80, 0},
      {"spin ends without rate", 2, 0xC1, 0x0100, 0x0000, 0xFF, 0x0020, 0x1234, 0xFF, 0x81, 0},
      {"slow spin keeps the controls", 2, 0x40, 0x0100, 0x007F, 0xFF, 0x0002, 0x0000, 0xFF, 0x40, 0},
      {"fast computer spin", 2, 0x40, 0x0100, 0x8010, 0xFF, 0x0003, 0x0000, 0x7C, 0x40, 0},
      {"rate $0080 is fast", 4, 0x40, 0x0100, 0x0080, 0x83, 0x0003, 0x0000, 0x00, 0x40, 0},
      {"player steers against a falling spin", 0, 0x40, 0x0100, 0x8010, 0x01, 0x0008, 0x0000, 0x00, 0x40, 0x80},
      {"player steers against a rising spin", 0, 0x40, 0x0100, 0x0100, 0x02, 0x0008, 0x0000, 0x00, 0x40, 0x80},
      {"player steers with a rising spin", 0, 0x40, 0x0100, 0x0100, 0x41, 0x0002, 0x0000, 0x40, 0x40, 0x80},
      {"player steers with a falling spin", 0, 0x40, 0x0100, 0x8100, 0x02, 0x0002, 0x0000, 0x00, 0x40, 0x80},
  };
  for (const SpinCase &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_poke(0x7E0D51 + c.x, {c.state});
    poke16(0x7E0B20 + c.x, c.speed);
    poke16(0x7E0C20 + c.x, c.rate);
    gh_poke(0x7E0B10 + c.x, {c.controls});
    poke16(0x000017, 0x1234);
    poke16(0x00002E, 0xEEEE);
    gh_poke(0x7E0AD3, {0x00});
    step(bank_00_930D_M1X1, c.x);
    EXPECT_EQ(gh_peek16(0x00002E), c.decay);
    EXPECT_EQ(gh_peek16(0x000017), c.follow);
    EXPECT_EQ(gh_peek(0x7E0B10 + c.x), c.controls_out);
    EXPECT_EQ(gh_peek(0x7E0D51 + c.x), c.state_out);
    EXPECT_EQ(gh_peek(0x7E0AD3), c.sound);
  }
}

// Inputs at slot x: controls $0B10, speed $0B20, fraction $0D60, ceiling at DP $02, effect $0CC0,
// gap at DP $1D, slot 0's ground and state, race status at DP $C3 and delay at DP $DA. Outputs:
// new speed and fraction, heading step at DP $04, delay, and whether the travel direction was
// reset.
struct SpeedCase {
  const char *name;
  uint8_t x, controls;
  uint16_t speed;
  uint8_t fraction;
  uint16_t ceiling;
  uint8_t effect, gap, ground0, state0, race_status, delay;
  uint16_t speed_out;
  uint8_t fraction_out;
  uint16_t heading_step;
  uint8_t delay_out;
  bool direction_reset;
};

// Steer step $0246; coast 4, overspeed $18; acceleration offset 5. Acceleration entries
// i x 3 + 1, braking i + $21; magnitudes at gap $10 $50 (gain), $20 $30 and $21 0 (losses).
TEST_F(ControlTest, SpeedStepRules) {
  // Coasting loses DP $19 (4), but above the ceiling it loses only DP $1B ($18). Release (bit 4)
  // loses $20. A computed gain takes the acceleration entry at (speed >> 7) + 5, times the gap
  // magnitude, halved, and adds it to speed and fraction as one value. For example, $0300:C0 plus
  // $05:50 gives $0306:10.
  const SpeedCase kCases[] = {
      {"coast", 2, 0x00, 0x0300, 0x11, 0x0900, 0, 0x10, 0, 0, 0, 0, 0x02FC, 0x11, 0x0246, 0, false},
      {"coast to 0 stops steering", 2, 0x00, 0x0003, 0x11, 0x0900, 0, 0x10, 0, 0, 0, 0, 0x0000, 0x11, 0x0000, 0, false},
      {"coast above the ceiling", 2, 0x00, 0x0A00, 0x11, 0x0900, 0, 0x10, 0, 0, 0, 0, 0x09E8, 0x11, 0x0246, 0, false},
      {"held at the ceiling", 2, 0x80, 0x0900, 0x11, 0x0900, 0x20, 0x10, 0, 0, 0, 0, 0x0900, 0x11, 0x0246, 0, false},
      {"held above the ceiling", 2, 0x20, 0x0A00, 0x11, 0x0900, 0x80, 0x10, 0, 0, 0, 0, 0x09E8, 0x11, 0x0246, 0, false},
      {"release above the ceiling", 2, 0x10, 0x0A00, 0x11, 0x0900, 0x1C, 0x10, 0, 0, 0, 0, 0x09E0, 0x11, 0x0246, 0, false},
      {"release to 0", 2, 0x10, 0x0010, 0x11, 0x0900, 0, 0x10, 0, 0, 0, 0, 0x0000, 0x11, 0x0000, 0, false},
      // Index $0A00 >> 7 = $14: $35.
      {"brake above the ceiling", 2, 0x20, 0x0A00, 0x11, 0x0900, 0, 0x10, 0, 0, 0, 0, 0x09CB, 0x11, 0x0246, 0, false},
      {"brake to 0", 2, 0x20, 0x0010, 0x11, 0x0900, 0, 0x10, 0, 0, 0, 0, 0x0000, 0x11, 0x0000, 0, false},
      {"bit 6 gains $0100", 2, 0x40, 0x0500, 0x11, 0x0E00, 0, 0x20, 0, 0, 0, 0, 0x0600, 0x11, 0x0246, 0, false},
      {"drive above the ceiling", 2, 0xC0, 0x0E01, 0x11, 0x0E00, 0, 0x10, 0, 0, 0, 0, 0x0DE9, 0x11, 0x0246, 0, false},
      // Index 6 + 5 = $0B: $22 x $50 / 2 = $550: fraction $C0 + $50 carries.
      {"computed gain", 2, 0x80, 0x0300, 0xC0, 0x0900, 0, 0x10, 0, 0, 0, 0, 0x0306, 0x10, 0x0246, 0, false},
      // At the ceiling the gain still applies.
      {"computed gain at the ceiling", 2, 0x80, 0x0300, 0x00, 0x0300, 0, 0x10, 0, 0, 0, 0, 0x0305, 0x50, 0x0246, 0, false},
      // $10 x $30 / 2 = $180, negated: $FF:FE80.
      {"computed loss", 2, 0x80, 0x0300, 0x00, 0x0900, 0, 0x20, 0, 0, 0, 0, 0x02FE, 0x80, 0x0246, 0, false},
      {"zero magnitude loses $0100", 2, 0x80, 0x0300, 0x33, 0x0900, 0, 0x21, 0, 0, 0, 0, 0x0200, 0x33, 0x0246, 0, false},
      {"loss below 0", 2, 0x80, 0x0001, 0x00, 0x0900, 0, 0x20, 0, 0, 0, 0, 0x0000, 0x00, 0x0000, 0, true},
      // Index ($8100 << 1 = $0200: 2) + 5 + 1 = 8: $19 x $50 / 2 = $3E8: $8103 has bit 15 set.
      {"speed bit 15 feeds the index", 2, 0x80, 0x8100, 0x00, 0xFFFF, 0, 0x10, 0, 0, 0, 0, 0x0000, 0x00, 0x0000, 0, true},
      {"player delay 0-3: nothing", 0, 0x80, 0x0300, 0x22, 0x0900, 0, 0x10, 0, 0x80, 0, 3, 0x0300, 0x22, 0x0246, 4, false},
      // Index 5 alone: $10 x $50 / 2 = $280.
      {"player delay 4-19: standing", 0, 0x80, 0x0300, 0x00, 0x0900, 0, 0x10, 0, 0x80, 0, 4, 0x0302, 0x80, 0x0246, 5, false},
      {"player delay 19", 0, 0x80, 0x0300, 0x00, 0x0900, 0, 0x10, 0, 0x80, 0, 19, 0x0302, 0x80, 0x0246, 20, false},
      {"player delay 20: bit 6", 0, 0x40, 0x0300, 0x00, 0x0E00, 0, 0x10, 0, 0x80, 0, 20, 0x0400, 0x00, 0x0246, 20, false},
      {"player state bit 3", 0, 0x80, 0x0300, 0x00, 0x0900, 0, 0x10, 0, 0x08, 0, 0, 0x0400, 0x00, 0x0246, 0, false},
      {"player steering at speed loses 1", 0, 0x81, 0x0600, 0x44, 0x0900, 0, 0x05, 0, 0, 0, 0, 0x05FF, 0x44, 0x0246, 0, false},
      // Gap 4: index $0C + 5 = $11: $34 x $46 / 2 = $71C.
      {"player steering, small gap", 0, 0x82, 0x0600, 0x00, 0x0900, 0, 0x04, 0, 0, 0, 0, 0x0607, 0x1C, 0x0246, 0, false},
      {"player low ground halves the step", 0, 0x00, 0x0300, 0x00, 0x0900, 0, 0x10, 0x80, 0, 0, 0, 0x02FC, 0x00, 0x0123, 0, false},
      {"player low ground in a spin", 0, 0x00, 0x0300, 0x00, 0x0900, 0, 0x10, 0x80, 0x40, 0, 0, 0x02FC, 0x00, 0x0246, 0, false},
      {"player release after the race", 0, 0x10, 0x0300, 0x00, 0x0900, 0, 0x10, 0, 0, 1, 0, 0x02E0, 0x00, 0x0000, 0, false},
  };
  for (const SpeedCase &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_poke(0x7E0B10 + c.x, {c.controls});
    poke16(0x7E0B20 + c.x, c.speed);
    // The fraction sits at $0D60 + x. The $77 after it must survive unless the direction is reset,
    // which clears both bytes.
    gh_poke(0x7E0D60 + c.x, {c.fraction, 0x77});
    poke16(0x000002, c.ceiling);
    poke16(0x000019, 0x0004);
    poke16(0x00001B, 0x0018);
    gh_poke(0x7E0CC0 + c.x, {c.effect});
    gh_poke(0x00001D, {c.gap});
    gh_poke(0x7E0D50, {c.ground0, c.state0, 0x00});
    // $0D71 + x holds 5, the offset added to the speed index.
    gh_poke(0x7E0D70 + c.x, {0x00, 0x05});
    gh_poke(0x0000C3, {c.race_status});
    gh_poke(0x0000DA, {c.delay});
    // Sets the steer step $0246, heading $4321, travel direction $1111 and $EEEE at DP $04, so
    // each value can be told apart afterwards.
    poke16(0x7E0C10 + c.x, 0x0246);
    poke16(0x7E0BD0 + c.x, 0x4321);
    poke16(0x7E0BE0 + c.x, 0x1111);
    poke16(0x000004, 0xEEEE);
    step(bank_00_938D_M1X1, c.x);
    EXPECT_EQ(gh_peek16(0x7E0B20 + c.x), c.speed_out);
    // DP $0E must carry the same new speed as the slot.
    EXPECT_EQ(gh_peek16(0x00000E), c.speed_out);
    EXPECT_EQ(gh_peek16(0x000004), c.heading_step);
    EXPECT_EQ(gh_peek(0x0000DA), c.delay_out);
    // In the reset cases the speed ends at 0, the heading $4321 replaces the travel direction and
    // the fraction word is cleared.
    if (c.direction_reset) {
      EXPECT_EQ(gh_peek16(0x7E0BE0 + c.x), 0x4321);
      EXPECT_EQ(gh_peek16(0x7E0D60 + c.x), 0x0000);
    } else {
      EXPECT_EQ(gh_peek16(0x7E0BE0 + c.x), 0x1111);
      EXPECT_EQ(gh_peek(0x7E0D60 + c.x), c.fraction_out);
      EXPECT_EQ(gh_peek(0x7E0D61 + c.x), 0x77);
    }
  }
}

// Above the ceiling the speed loses the overspeed deceleration DP $1B ($18 here) whatever rule
// brought it there; a speed that would go below 0 stops at 0 (and with it the steering), it
// does not wrap. Only the speed, the move speed, the heading step and the controls' copy change.
TEST_F(ControlTest, OverspeedLossStopsAtZero) {
  // The ceiling is 5, so every speed here is above it. Speeds up to $18 end at 0 with heading step
  // 0, while $19 keeps 1 and the step $0246.
  struct Case {
    const char *name;
    uint8_t controls, effect;
    uint16_t speed, speed_out, heading_step;
  } cases[] = {
      {"coast", 0x00, 0x00, 0x0010, 0x0000, 0x0000},
      {"drive", 0x80, 0x00, 0x0017, 0x0000, 0x0000},
      {"effect flags", 0x80, 0x20, 0x0006, 0x0000, 0x0000},
      {"exactly the loss", 0x00, 0x00, 0x0018, 0x0000, 0x0000},
      {"one above the loss", 0x00, 0x00, 0x0019, 0x0001, 0x0246},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Slot 2's cells: controls $0B12, speed $0B22, fraction $0D62, effect $0CC2, steer step $0C12
    // and travel direction $0BE2.
    gh_poke(0x7E0B12, {c.controls});
    poke16(0x7E0B22, c.speed);
    gh_poke(0x7E0D62, {0x11, 0x77});
    poke16(0x000002, 0x0005);  // the ceiling
    poke16(0x000019, 0x0004);
    poke16(0x00001B, 0x0018);
    gh_poke(0x7E0CC2, {c.effect});
    gh_poke(0x00001D, {0x10});
    gh_poke(0x7E0D50, {0x00, 0x00, 0x00});
    gh_poke(0x0000C3, {0x00});
    poke16(0x7E0C12, 0x0246);
    poke16(0x7E0BE2, 0x1111);
    poke16(0x000004, 0xEEEE);
    poke16(0x00000E, 0xEEEE);
    GhStateGuard g;
    step(bank_00_938D_M1X1, 2);
    g.expect_only({gh_wram(0x7E0B22, 0x7E0B23), gh_wram(0x00000E, 0x00000F), gh_wram(0x000004, 0x000005),
                   gh_wram(0x000016)});
    EXPECT_EQ(gh_peek16(0x7E0B22), c.speed_out);
    EXPECT_EQ(gh_peek16(0x00000E), c.speed_out);
    EXPECT_EQ(gh_peek16(0x000004), c.heading_step);
    // The step must leave D and DB at 0.
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
  }
}

// The multiplicand $23 goes into $4202. With X = $10 the magnitude read is the fixture's $50 at
// $08:EC40, so A holds $23 x $50 / 2 = $0578 in 16-bit mode. X comes back holding the old Y, and Y
// comes back 0.
TEST_F(ControlTest, MultiplyTailHalvesTheProduct) {
  g_cpu.flag_m = g_cpu.flag_x = 1;
  cpu_write8(&g_cpu, 0x00, 0x4202, 0x23);
  g_cpu.x = 0x10;
  g_cpu.y = 0x06;
  EXPECT_EQ(jsr_call(bank_00_94F0_M1X1), 0);
  EXPECT_EQ(g_cpu.a, (0x23 * 0x50) >> 1);
  EXPECT_EQ(g_cpu.flag_m, 0) << "left 16-bit";
  EXPECT_EQ(g_cpu.x, 0x06);
  EXPECT_EQ(g_cpu.y, 0x00);
}

// The driver's chain with the real heading, control, speed and motion steps (stand-ins for
// the hit, state, wall, surface and lap steps): what each slot's later steps see.
struct ControlSeen {
  // x is the slot offset. The other fields hold DP $02, $17, $2E, $19, $1B and $14 as they stand
  // when the wall step runs.
  uint8_t x;
  uint16_t ceiling, follow, decay, coast, overspeed, frame_byte;
};
std::vector<ControlSeen> g_seen;
std::vector<std::pair<uint8_t, uint16_t>> g_speeds;
ZevazeResult seeing_wall_step(CpuContext *ctx) {
  ZV_ENTER(0x009D9E);
  ZV_CHARGE(6);
  g_seen.push_back({(uint8_t)ctx->x, gh_peek16(0x000002), gh_peek16(0x000017), gh_peek16(0x00002E),
                    gh_peek16(0x000019), gh_peek16(0x00001B), gh_peek16(0x000014)});
  ZV_RTS(0x009D9E);
}
ZevazeResult seeing_surface_step(CpuContext *ctx) {
  ZV_ENTER(0x009672);
  ZV_CHARGE(6);
  g_speeds.push_back({(uint8_t)ctx->x, gh_peek16(0x00000E)});
  g_speeds.push_back({(uint8_t)ctx->x, gh_peek16(0x000004)});
  ZV_RTS(0x009672);
}

TEST_F(ControlTest, ChainGivesComputerAndPlayerSlotsTheirValues) {
  for (uint32_t a : {0x0098A4u, 0x00981Cu, 0x009B4Fu, 0x009968u, 0x009D88u, 0x009EC6u, 0x00A38Bu})
    gh_stub(a, kGhRts);
  gh_stub_fn(0x009D9E, seeing_wall_step);
  gh_stub_fn(0x009672, seeing_surface_step);
  g_seen.clear();
  g_speeds.clear();
  // The magnitude at gap 0 ($40) serves slot 5, and the one at gap 2 ($10) serves slot 0.
  gh_put_byte(0x08, 0xEC30, 0x40);  // magnitude at gap 0
  gh_put_byte(0x08, 0xEC32, 0x10);  // at gap 2
  // Slot 5: a computer slot driving straight. Slot 0: the player (vehicle 1) driving with
  // the heading two steps up from the travel direction.
  gh_poke(0x7E0B0A, {0x80});
  gh_poke(0x7E0B1A, {0x80});
  poke16(0x7E0B2A, 0x0300);
  poke16(0x7E0BDA, 0x1000);
  poke16(0x7E0BEA, 0x1000);
  gh_poke(0x7E0D7A, {0x00, 0x05});
  poke16(0x7E0C1A, 0x0200);
  gh_poke(0x7E0B00, {0x80});
  // Slot 0's controls $88 have bit 7 set and bits 2-3 equal to 2, so DP $14 reads $33 from $9260.
  gh_poke(0x7E0B10, {0x88});
  poke16(0x7E0B20, 0x0500);
  poke16(0x7E0BD0, 0x2000);
  poke16(0x7E0BE0, 0x1E00);
  gh_poke(0x7E0D70, {0x00, 0x05});
  poke16(0x7E0C10, 0x0246);
  // Slot 0's X $0300 and Y $0100 positions, which the ground view below reads.
  poke16(0x7E0B70, 0x0300);
  poke16(0x7E0B90, 0x0100);
  // Vehicle 1, word index 2 and energy $0800; energy is at least $200, so the ceiling is the
  // table's $0B10.
  gh_poke(0x000052, {1});
  gh_poke(0x0000D1, {2});
  poke16(0x0000C9, 0x0800);
  uint64_t hits = interp_tier_hit_count();
  EXPECT_EQ(jsr_call(bank_00_9144_M1X1), 0);
  EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
  EXPECT_EQ(g_cpu.s, 0x01FF);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].x, 10);
  EXPECT_EQ(g_seen[0].ceiling, 0x0900);
  EXPECT_EQ(g_seen[0].follow, 0x0280);
  EXPECT_EQ(g_seen[0].decay, 0x0020);
  EXPECT_EQ(g_seen[0].coast, 0x0004);
  EXPECT_EQ(g_seen[0].overspeed, 0x0018);
  EXPECT_EQ(g_seen[0].frame_byte, 0x0018);
  EXPECT_EQ(g_seen[1].x, 0);
  EXPECT_EQ(g_seen[1].ceiling, 0x0B10);
  EXPECT_EQ(g_seen[1].follow, 0x0190) << "8 x the near rate of vehicle 1";
  EXPECT_EQ(g_seen[1].decay, 0x0020);
  EXPECT_EQ(g_seen[1].coast, 0x0052);
  EXPECT_EQ(g_seen[1].overspeed, 0x0062);
  EXPECT_EQ(g_seen[1].frame_byte, 0x0033);
  // Speeds: slot 5 index 6 + 5 = $0B ($22) x $40 / 2 = $440; slot 0 index $0A + 5 = $0F ($2E)
  // x $10 / 2 = $170.
  std::vector<std::pair<uint8_t, uint16_t>> speeds = {{10, 0x0304}, {10, 0x0200}, {0, 0x0501}, {0, 0x0246}};
  EXPECT_EQ(g_speeds, speeds);
  // Fractions left over: $40 for slot 5 and $70 for slot 0, the low bytes of the gains $440 and
  // $170.
  EXPECT_EQ(gh_peek(0x7E0D6A), 0x40);
  EXPECT_EQ(gh_peek(0x7E0D60), 0x70);
  EXPECT_EQ(gh_peek(0x7E0AD3), 0x20) << "the player's skid bit";
  // Travel directions: slot 5 stays on its heading; slot 0 turns up by $0190.
  EXPECT_EQ(gh_peek16(0x7E0BEA), 0x1000);
  EXPECT_EQ(gh_peek16(0x7E0BE0), 0x1F90);
  // DP $1D is left at 2, matching slot 0's heading $2000 less its old travel direction $1E00, high
  // byte; slot 0 runs last.
  EXPECT_EQ(gh_peek(0x00001D), 2);
  // Ground view from slot 0, which has not moved (its move tables are 0 at $1F): X $0300 -
  // $200 = $0100; Y $0100 - $200 wraps to $0F00; angle $C0 - $20.
  EXPECT_EQ(gh_peek16(0x0000A2), 0x0100);
  EXPECT_EQ(gh_peek16(0x0000A6), 0x0F00);
  EXPECT_EQ(gh_peek(0x0000AC), 0xA0);
}

}  // namespace
