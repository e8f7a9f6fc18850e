// The per-slot surface pass: every one of the 256 surface codes for the player and for a
// computer-driven slot, the four-stage surface sequence and its speed floors, and the driver's
// slot walk and clearing rules.
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"

namespace {

struct SurfaceTest : GameTest {
  // One slot's cells (X = 2 x slot).
  static uint8_t cls(int x) { return gh_peek(0x7E0CC0 + x); }
  // Each slot's cells sit at base + x, x = 2 x slot; the counter is the byte after the class.
  static uint8_t counter(int x) { return gh_peek(0x7E0CC1 + x); }
  static uint8_t effect(int x) { return gh_peek(0x7E0D50 + x); }
  static uint8_t request(int x) { return gh_peek(0x7E0D70 + x); }
  static uint16_t speed(int x) { return gh_peek16(0x7E0B20 + x); }
  // Stores the speed little-endian, low byte first.
  static void set_speed(int x, uint16_t v) { gh_poke(0x7E0B20 + x, {(uint8_t)v, (uint8_t)(v >> 8)}); }
  // The per-slot step for slot x on surface code `code`.
  static void step(int x, uint8_t code) {
    // The step reads the slot's surface code from $0CD0 + x, so it is written before the run.
    gh_poke(0x7E0CD0 + x, {code});
    uint64_t hits = interp_tier_hit_count();
    // Interpreted fixture code calls $8E36 with X = 2 x slot; the balanced S check shows the step
    // returned normally.
    run_from_top({0xA2, (uint8_t)x, 0x20, 0x36, 0x8E, 0x60});  // LDX #x; JSR $8E36; RTS
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.x, x) << "X kept";
    EXPECT_EQ(g_cpu.y, code) << "Y is the surface code";
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.s, kBalancedS);
  }
  // Runs $8DDE, which walks the slots itself, so no X is given.
  static void driver() {
    uint64_t hits = interp_tier_hit_count();
    // JSR $8DDE; RTS from $00:9000.
    run_from_top({0x20, 0xDE, 0x8D, 0x60});  // JSR $8DDE; RTS
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, kBalancedS);
  }
};

TEST_F(SurfaceTest, EveryCodeForThePlayerAndAComputerSlot) {
  // From class 0, counter 0 and speed $0050, with the frame's cells holding stale values.
  struct Row {
    int lo, hi;
    uint8_t cls, counter, effect, request, push_player;  // push $EE = DP $C7 untouched
    uint16_t speed;
  };
  // Rows cover $00-$FF in ascending ranges; the count at the end must reach 256, so a gap fails.
  const Row rows[] = {
      {0x00, 0x68, 0x10, 0x00, 0x00, 0x00, 0xEE, 0x0050},
      {0x69, 0x69, 0x20, 0x01, 0x00, 0x80, 0xEE, 0x0080},
      {0x6A, 0x81, 0x20, 0x01, 0x00, 0x00, 0xEE, 0x0080},
      {0x82, 0x9B, 0x00, 0x00, 0x00, 0x00, 0xEE, 0x0050},
      {0x9C, 0x9C, 0x00, 0x00, 0x00, 0x00, 0x20, 0x0050},
      {0x9D, 0x9D, 0x00, 0x00, 0x00, 0x00, 0xEE, 0x0050},
      {0x9E, 0x9E, 0x00, 0x00, 0x04, 0x00, 0xEE, 0x0050},
      {0x9F, 0x9F, 0x00, 0x00, 0x00, 0x00, 0xEE, 0x0050},
      {0xA0, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x40, 0x0050},
      {0xA1, 0xA2, 0x00, 0x00, 0x04, 0x00, 0xEE, 0x0050},
      {0xA3, 0xA4, 0x00, 0x00, 0x00, 0x00, 0xEE, 0x0050},
      {0xA5, 0xA5, 0x20, 0x01, 0x00, 0x40, 0xEE, 0x0080},
      {0xA6, 0xA6, 0x00, 0x00, 0x08, 0x00, 0xEE, 0x0050},
      {0xA7, 0xAF, 0x00, 0x00, 0x80, 0x00, 0xEE, 0x0050},
      {0xB0, 0xB8, 0x00, 0x00, 0x00, 0x00, 0x80, 0x0050},
      {0xB9, 0xB9, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0050},
      {0xBA, 0xBF, 0x00, 0x00, 0x40, 0x00, 0xEE, 0x0050},
      {0xC0, 0xC0, 0x00, 0x00, 0x00, 0x80, 0xEE, 0x0050},
      {0xC1, 0xC1, 0x00, 0x00, 0x00, 0x40, 0xEE, 0x0050},
      {0xC2, 0xC2, 0x00, 0x00, 0x00, 0x00, 0xEE, 0x0050},
      {0xC3, 0xC7, 0x00, 0x00, 0x10, 0x00, 0xEE, 0x0050},
      {0xC8, 0xCB, 0x00, 0x00, 0x20, 0x00, 0xEE, 0x0050},
      {0xCC, 0xCF, 0x00, 0x00, 0x80, 0x00, 0xEE, 0x0050},
      {0xD0, 0xFF, 0x80, 0xFF, 0x00, 0x00, 0xEE, 0x0100},
  };
  int covered = 0;
  for (const Row &r : rows) {
    for (int code = r.lo; code <= r.hi; code++, covered++) {
      // Slot 0 is the player; x = 4 is slot 2, which never writes DP $C7.
      for (int x : {0, 4}) {
        // Class and counter both start at 0, speed at $0050, and $0D50 and $0D70 at $DD, so the
        // expected values show each write.
        gh_poke(0x7E0CC0 + x, {0x00, 0x00});
        gh_poke(0x7E0D50 + x, {0xDD});
        gh_poke(0x7E0D51 + x, {0x5A});
        gh_poke(0x7E0D70 + x, {0xDD});
        gh_poke(0x7E0BE0 + x, {0x34, 0x12});
        gh_poke(0x7E0BF0 + x, {0x00, 0x00});
        gh_poke(0x7E00C7, {0xEE});
        set_speed(x, 0x0050);
        step(x, (uint8_t)code);
        const char *who = x == 0 ? "player" : "slot 2";
        EXPECT_EQ(cls(x), r.cls) << std::hex << code << " " << who;
        EXPECT_EQ(counter(x), r.counter) << std::hex << code << " " << who;
        EXPECT_EQ(effect(x), r.effect) << std::hex << code << " " << who;
        EXPECT_EQ(gh_peek(0x7E0D51 + x), 0x5A) << "the state flags are not written";
        EXPECT_EQ(request(x), r.request) << std::hex << code << " " << who;
        EXPECT_EQ(speed(x), r.speed) << std::hex << code << " " << who;
        EXPECT_EQ(gh_peek(0x7E00C7), x == 0 ? r.push_player : 0xEE) << std::hex << code << " " << who;
        EXPECT_EQ(gh_peek16(0x7E0BF0 + x), r.counter == 1 ? 0x1234 : 0) << std::hex << code << " " << who;
      }
    }
  }
  EXPECT_EQ(covered, 256);
}

TEST_F(SurfaceTest, SequenceRunsFourStagesWithItsSpeedFloors) {
  // Consecutive frames of slot 3 (X = 6) on sequence codes, then off them.
  struct Frame {
    uint8_t code;
    uint16_t speed_in;
    uint8_t cls, counter;
    uint16_t speed_out;
  };
  // Cells are not reset between frames, so each frame starts from the class and counter the last
  // one left.
  const Frame frames[] = {
      {0x70, 0x0050, 0x20, 0x01, 0x0080},  // counter 0: class $20, floor $0080
      {0x70, 0x0050, 0x20, 0x02, 0x0050},  // counter 1 becomes 2, no floor
      {0x70, 0x0050, 0x40, 0x03, 0x0080},  // counter 2: class $40, floor $0080
      {0x70, 0x0040, 0x40, 0x03, 0x0080},  // counter 3 stays, floor $0080
      {0x70, 0x0200, 0x40, 0x03, 0x0200},  // a faster slot keeps its speed
      {0xD4, 0xFF00, 0x80, 0xFF, 0xFF00},  // $D0-$FF: class $80, counter $FF; $FF00 above the floor
      {0x75, 0x0050, 0x80, 0xFF, 0x0100},  // counter $FF: class kept, floor $0100
      {0x68, 0x0050, 0x10, 0x00, 0x0050},  // plain ground resets
      {0x70, 0x0080, 0x20, 0x01, 0x0080},  // at the floor: unchanged
  };
  for (const Frame &f : frames) {
    set_speed(6, f.speed_in);
    step(6, f.code);
    EXPECT_EQ(cls(6), f.cls) << std::hex << (int)f.code;
    EXPECT_EQ(counter(6), f.counter) << std::hex << (int)f.code;
    EXPECT_EQ(speed(6), f.speed_out) << std::hex << (int)f.code;
  }
  // Counters 4-$7F count on.
  gh_poke(0x7E0CC6, {0x40, 0x7E});
  step(6, 0x70);
  EXPECT_EQ(counter(6), 0x7F);
  EXPECT_EQ(cls(6), 0x40);
}

TEST_F(SurfaceTest, DriverWalksActiveSlotsAndAppliesTheClearingRules) {
  // Every slot on code $70 with counter 2 (the step makes class $40, counter 3).
  auto prepare = [](uint8_t status_bits) {
    // x 0-10 covers slots 0-5.
    for (int x = 0; x <= 10; x += 2) {
      gh_poke(0x7E0B00 + x, {status_bits});
      gh_poke(0x7E0CC0 + x, {0x20, 0x02});
      gh_poke(0x7E0CD0 + x, {0x70});
      gh_poke(0x7E0D50 + x, {0xDD, 0x00});
      gh_poke(0x7E0D70 + x, {0xDD});
      // Speed $0200 is above every floor, so the step leaves it alone.
      gh_poke(0x7E0B20 + x, {0x00, 0x02});
    }
    gh_poke(0x7E00C7, {0xEE});
  };
  struct Case {
    const char *what;
    uint8_t status_bits, race_status, ee6;
    uint8_t slot0_flags, slot1_flags;
    // $20 is the prepared class; a step on code $70 with counter 2 makes $40, so $20 afterwards
    // means the slot was not processed.
    uint8_t want_cls[6];  // $0CC0 of slots 0-5 afterwards ($20 = not processed)
    uint8_t want_d50_slot5, want_d50_slot0;
  };
  const Case cases[] = {
      {"all active", 0x80, 0x00, 0, 0, 0, {0x40, 0x40, 0x40, 0x40, 0x40, 0x40}, 0, 0},
      {"inactive slots skipped, the player still processed", 0x00, 0x00, 0, 0, 0,
       {0x40, 0x20, 0x20, 0x20, 0x20, 0x20}, 0xDD, 0},
      {"race_status $40 clears slot 5 instead", 0x80, 0x40, 0, 0, 0, {0x40, 0x40, 0x40, 0x40, 0x40, 0x00}, 0, 0},
      {"race_status $80 clears slot 5 instead", 0x80, 0x80, 0, 0, 0, {0x40, 0x40, 0x40, 0x40, 0x40, 0x00}, 0, 0},
      {"race_status $08 leaves slot 5 alone", 0x80, 0x08, 0, 0, 0, {0x40, 0x40, 0x40, 0x40, 0x40, 0x40}, 0, 0},
      {"$0EE6 resets the player", 0x80, 0x00, 1, 0, 0, {0x00, 0x40, 0x40, 0x40, 0x40, 0x40}, 0, 0},
      {"in the air ($80): class and counter cleared", 0x80, 0x00, 0, 0x80, 0xC0,
       {0x00, 0x00, 0x40, 0x40, 0x40, 0x40}, 0, 0},
      {"in the air with bit 0 ($81): kept", 0x80, 0x00, 0, 0x81, 0x81, {0x40, 0x40, 0x40, 0x40, 0x40, 0x40}, 0, 0},
  };
  for (const Case &c : cases) {
    prepare(c.status_bits);
    gh_poke(0x7E00C3, {c.race_status});
    gh_poke(0x7E0EE6, {c.ee6});
    gh_poke(0x7E0D51, {c.slot0_flags});
    gh_poke(0x7E0D53, {c.slot1_flags});
    driver();
    for (int s = 0; s < 6; s++) EXPECT_EQ(cls(2 * s), c.want_cls[s]) << c.what << ", slot " << s;
    EXPECT_EQ(effect(10), c.want_d50_slot5) << c.what;
    EXPECT_EQ(effect(0), c.want_d50_slot0) << c.what;
    // DP $C7 starts at $EE and must end 0 in every case.
    EXPECT_EQ(gh_peek(0x7E00C7), 0) << c.what << ": the push code is rebuilt every frame";
    if (c.race_status & 0xC0) {
      EXPECT_EQ(counter(10), 0) << c.what;
      EXPECT_EQ(request(10), 0) << c.what;
    }
    if (c.ee6) {
      EXPECT_EQ(counter(0), 0) << c.what;
      EXPECT_EQ(request(0), 0) << c.what;
    }
  }
}

}  // namespace
