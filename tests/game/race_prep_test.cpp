// The two race-preparation step machines, the sprite blinker, and the course sound upload's
// yield inside the scheduler.
#include <string>
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

// The view scroll values: toggle the active half of the view HDMA tables (DP $74: 0 / $10).
ZevazeResult fake_a60c(CpuContext *ctx) {
  ZV_ENTER(0x00A60C);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_A60C_M1X1", ctx);
  // The XOR with $10 flips DP $74 between 0 and $10 on every call. The horizon expectations in the
  // first machine test rely on this alternation.
  gh_poke(0x000074, {(uint8_t)(gh_peek(0x000074) ^ 0x10)});
  ZV_RTS(0x00A60C);
}
// The Mode 7 HDMA set-up: clears DP $83.
ZevazeResult fake_a27b(CpuContext *ctx) {
  ZV_ENTER(0x00A27B);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_A27B_M1X1", ctx);
  // Machine one's first call checks this: $83 starts at $77 and must read 0 after step 0.
  gh_poke(0x000083, {0});
  ZV_RTS(0x00A27B);
}

// Stubs every routine the two machines call and installs the two fakes. It also places the jump
// tables through which each handler dispatches on DP $56.
struct RacePrepTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Each of these is a plain logging stub, so the expected call lists are made of exactly these
    // names plus the two fakes.
    stub_all({0x0089D5, 0x0097E3, 0x0089C4, 0x00AB7F, 0x00AB8A, 0x00B0C8, 0x00B164, 0x00F7E0, 0x00C152,
              0x00A2E6, 0x00F9D9, 0x039489, 0x0394CF});
    gh_stub_fn(0x00A60C, fake_a60c);
    gh_stub_fn(0x00A27B, fake_a27b);
    // The machines' jump tables.
    gh_put(0x00, 0x88F6, {0xFC, 0x88, 0x06, 0x8A, 0x43, 0x8A});
    gh_put(0x00, 0x8AC7, {0xCD, 0x8A, 0x14, 0x8B, 0x9C, 0x8B});
  }
  // Resets the CPU with handler_state(), then calls the routine. It asserts that the routine
  // returned with S back at $01FF and both width flags set, so every step leaves the stack and
  // widths as it found them.
  static void call(ZevazeFn *fn) {
    handler_state();
    ASSERT_EQ(jsr_call(fn), 0);
    ASSERT_EQ(g_cpu.s, 0x01FF);
    ASSERT_EQ(g_cpu.flag_m, 1);
    ASSERT_EQ(g_cpu.flag_x, 1);
  }
};

TEST_F(RacePrepTest, MachineOneRunsOneHundredEighteenCalls) {
  // Horizon step tables behind step 2: line counts and scroll increments.
  gh_put(0x00, 0x8AB8, {0x11, 0x22, 0x33, 0x44, 0x01, 0x02, 0x04, 0x08});
  // DP $55 = 2 with DP $56 = 0 starts this machine at step 0. The loop ends on the first call
  // after which $55 is no longer 2.
  gh_poke(0x000055, {0x02, 0x00});
  gh_poke(0x000083, {0x77});
  // All three colour planes start at 31, and step 1 fades them towards 0.
  gh_poke(0x000E27, {31, 31, 31});
  gh_poke(0x000EA3, {0x50});
  gh_poke(0x000EB3, {0x50});
  gh_poke(0x00007B, {0x60});
  gh_poke(0x00005C, {0x00});
  gh_record(true);
  uint64_t fallbacks = interp_tier_hit_count();
  std::vector<uint16_t> scale;
  std::vector<int> colour;
  int changed_at = 0;
  for (int n = 1; n <= 130 && !changed_at; n++) {
    call(bank_00_88EF_M1X1);
    // Call 1 is step 0. It moves to step 1, sets the scale to $0200, starts the fade-in, and the
    // A27B fake clears $83.
    if (n == 1) {
      EXPECT_EQ(gh_peek(0x000056), 1);
      EXPECT_EQ(gh_peek(0x000081), 2);
      EXPECT_EQ(gh_peek16(0x00008E), 0x0200);
      EXPECT_EQ(gh_peek(0x000098), 1);
      EXPECT_EQ(gh_peek(0x000060), 1) << "fade in";
      EXPECT_EQ(gh_peek(0x000083), 0);
    } else if (n <= 101) {
      scale.push_back(gh_peek16(0x00008E));
      colour.push_back(gh_peek(0x000E27));
      EXPECT_EQ(gh_peek(0x000046), 2);
      EXPECT_EQ(gh_peek(0x000E28), gh_peek(0x000E27));
      EXPECT_EQ(gh_peek(0x000E29), gh_peek(0x000E27));
      EXPECT_EQ(gh_peek(0x000056), n == 101 ? 2 : 1) << n;
      EXPECT_EQ(gh_peek(0x000070), n == 101 ? 0x10 : 0x00) << n;
    } else {
      // k counts the calls of step 2. The layout in DP $5C is 0 up to k = 11, 2 for k = 12-15, and
      // 1 from k = 16, when $6B is also set.
      int k = n - 101;  // call of step 2
      uint8_t layout = gh_peek(0x00005C);
      if (k <= 11) {
        EXPECT_EQ(layout, 0) << k;
      } else if (k <= 15) {
        EXPECT_EQ(layout, 2) << k;
      }
      if (k == 16) {
        EXPECT_EQ(layout, 1);
        EXPECT_EQ(gh_peek(0x00006B), 1);
      }
      EXPECT_EQ(gh_peek(0x000081), 1);
    }
    if (gh_peek(0x000055) != 2) changed_at = n;
  }
  // One call of step 0, 100 of step 1 and 17 of step 2 give 118. The last call moves $55 to 4 and
  // resets the step to 0.
  EXPECT_EQ(changed_at, 118);
  EXPECT_EQ(gh_peek(0x000055), 4);
  EXPECT_EQ(gh_peek(0x000056), 0);
  EXPECT_EQ(interp_tier_hit_count(), fallbacks);

  ASSERT_EQ(scale.size(), 100u);
  // The scale drops by 4 each call from $0200, so call 99 leaves $0200 - 396 = $0074. The 100th
  // call would reach $0070, which is below the floor, so it stops at $0073.
  for (int n = 1; n <= 99; n++) EXPECT_EQ(scale[n - 1], 0x0200 - 4 * n) << n;
  EXPECT_EQ(scale[99], 0x0073);
  for (int n = 1; n <= 100; n++) {
    // The colour falls by one every second call: n = 1 and n = 2 both give 30, n = 3 gives 29, n =
    // 60 gives 1, and n = 61 gives 0. From then on it is clamped at 0.
    int want = 31 - (n + 1) / 2;
    EXPECT_EQ(colour[n - 1], want < 0 ? 0 : want) << n;
  }
  EXPECT_EQ(colour[60], 0) << "0 in the 61st call";

  // The horizon steps went to the half the view scroll values had just selected.
  EXPECT_EQ(gh_peek(0x000EB0), 0x2F) << "call 16, DP $74 = $10";
  EXPECT_EQ(gh_peek(0x000EA0), 0x2F) << "call 17, DP $74 = 0";
  // Each half keeps the 0x50 it started with plus the two increments written into that half.
  EXPECT_EQ(gh_peek(0x000EB3), 0x50 + 0x01 + 0x04);
  EXPECT_EQ(gh_peek(0x000EA3), 0x50 + 0x02 + 0x08);
  EXPECT_EQ(gh_peek(0x00007B), 0x60 + 0x0F);
  // Calls of the perspective routines in step 2: set-up in calls 1-15, frame update in 16-17.
  int setups = 0, updates = 0, centres = 0, seen_step2 = 0;
  // Counting starts at the first C152 call made with 8-bit registers, which marks step 2. Step 1's
  // C152 calls are logged as M0X1 and do not match.
  for (int i = 0; i < gh_log_count(); i++) {
    if (!gh_log()[i].is_stub) continue;
    std::string name = gh_log()[i].routine;
    if (name == "bank_00_C152_M1X1") seen_step2++;  // step 2's first call
    if (!seen_step2) continue;
    // rfind(prefix, 0) == 0 is a prefix test, so these counts take every width suffix.
    if (name.rfind("bank_03_9489", 0) == 0) setups++;
    if (name.rfind("bank_03_94CF", 0) == 0) updates++;
    if (name.rfind("bank_00_97E3", 0) == 0) centres++;
  }
  EXPECT_EQ(setups, 15);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(centres, 4);
  // Each of step 1's 100 calls runs C152 and 9489 with M clear.
  EXPECT_EQ(stub_count("bank_00_C152_M0X1"), 100) << "step 1 calls with a 16-bit accumulator";
  EXPECT_EQ(stub_count("bank_03_9489_M0X1"), 100);
}

TEST_F(RacePrepTest, MachineOneStepZeroExtraWorkOnlyForRaceTypeZero) {
  // SetUp is called again for each race type so that both runs start from fresh stubs, tables and
  // log.
  for (uint8_t race_type : {0, 1}) {
    SetUp();
    gh_poke(0x000058, {race_type});
    gh_record(true);
    call(bank_00_88FC_M1X1);
    std::vector<std::string> want = {"bank_00_89D5_M1X1", "bank_00_97E3_M1X1", "bank_00_89C4_M1X1",
                                      "bank_00_AB7F_M1X1"};
    // Only race type 0 inserts B0C8 and B164, between AB7F and the A27B set-up.
    if (race_type == 0) want.insert(want.end(), {"bank_00_B0C8_M1X1", "bank_00_B164_M1X1"});
    want.insert(want.end(), {"bank_00_A27B_M1X1", "bank_03_9489_M1X1", "bank_00_F7E0_M1X1"});
    EXPECT_EQ(stub_calls(), want) << (int)race_type;
  }
}

TEST_F(RacePrepTest, MachineOneScaleReachesExactlyItsFloor) {
  // The scale is $0078. One call takes it to $0074, still above the floor, so the step stays 1.
  // The next call would reach $0070, so it stops at $0073 and moves to step 2.
  gh_poke(0x00008E, {0x78, 0x00});
  gh_poke(0x000056, {1});
  call(bank_00_88EF_M1X1);
  EXPECT_EQ(gh_peek16(0x00008E), 0x0074);
  EXPECT_EQ(gh_peek(0x000056), 1);
  call(bank_00_88EF_M1X1);
  EXPECT_EQ(gh_peek16(0x00008E), 0x0073);
  EXPECT_EQ(gh_peek(0x000056), 2);
  // Colour at 0 stays 0, and the other two planes are then not written.
  gh_poke(0x000E27, {0, 9, 9});
  // A scale of $0100 is far from the floor, so only the colour path is exercised.
  gh_poke(0x00008E, {0x00, 0x01});
  gh_poke(0x000056, {1});
  call(bank_00_88EF_M1X1);
  EXPECT_EQ(gh_peek(0x000E27), 0);
  EXPECT_EQ(gh_peek(0x000E28), 9);
}

TEST_F(RacePrepTest, MachineTwoStepZero) {
  gh_poke(0x000056, {0});
  gh_record(true);
  call(bank_00_8AC0_M1X1);
  // The A2E6/94CF pair runs twice, after the AB8A and A27B set-up.
  std::vector<std::string> want = {"bank_00_89D5_M1X1", "bank_00_97E3_M1X1", "bank_00_AB8A_M1X1",
                                    "bank_00_A27B_M1X1", "bank_00_A2E6_M1X1", "bank_03_94CF_M1X1",
                                    "bank_00_A2E6_M1X1", "bank_03_94CF_M1X1"};
  EXPECT_EQ(stub_calls(), want);
  // $56 = 1 here moves machine two on to step 1. The other five bytes are set to 1 as well.
  for (uint32_t a : {0x98, 0x81, 0x5C, 0x61, 0x60, 0x56}) EXPECT_EQ(gh_peek(a), 1) << std::hex << a;
  EXPECT_EQ(gh_peek(0x000EA0), 0x2F);
  EXPECT_EQ(gh_peek(0x000EB0), 0x2F);
  for (uint32_t a = 0x0E27; a <= 0x0E2C; a++) EXPECT_EQ(gh_peek(a), 0xE0);
}

TEST_F(RacePrepTest, MachineTwoPressTable) {
  // kGoOn starts the race, kNext and kPrev change the course with a fade-out, and kNone leaves
  // everything unchanged.
  enum Outcome { kNone, kGoOn, kNext, kPrev };
  struct Row {
    const char *name;
    uint8_t low, high;  // DP $67, DP $68
    Outcome outcome;
  } rows[] = {
      {"A", 0x80, 0x00, kGoOn},          {"B", 0x00, 0x80, kGoOn},
      {"Start", 0x00, 0x10, kGoOn},      {"Select", 0x00, 0x20, kNext},
      {"Down", 0x00, 0x04, kNext},       {"Up", 0x00, 0x08, kPrev},
      {"Start with Select", 0x00, 0x30, kNext}, {"A with Select and Up", 0x80, 0x28, kGoOn},
      {"X, L, R, Y, Left, Right", 0x70, 0x43, kNone}, {"nothing", 0x00, 0x00, kNone},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    // Course 3, with $EE above it, which must survive any outcome.
    gh_poke(0x000053, {3, 0xEE});
    // Machine two's state ($55 = 5) at step 1.
    gh_poke(0x000055, {5, 1});
    gh_poke(0x000046, {0x44});
    gh_poke(0x000067, {r.low, r.high});
    // Frame $05 lies in the blinker's lit phase, so $0400 reads $FF whenever the blinker ran.
    gh_poke(0x000051, {0x05});
    gh_record(true);
    call(bank_00_8AC0_M1X1);
    // Every outcome of the non-demo path stores 0 into $46, unlike the demo path.
    EXPECT_EQ(gh_peek(0x000046), 0);
    EXPECT_EQ(gh_peek(0x000400), 0xFF) << "the blinker ran";
    EXPECT_EQ(gh_peek(0x000054), 0xEE);
    std::vector<std::string> calls = stub_calls();
    switch (r.outcome) {
      case kGoOn:
        // Starting calls F9D9 and then the sound upload, advances the state to 6 at step 0, and
        // keeps the course.
        EXPECT_EQ(calls, (std::vector<std::string>{"bank_00_F9D9_M1X1", "bank_00_F7E0_M1X1"}));
        EXPECT_EQ(gh_peek(0x000055), 6);
        EXPECT_EQ(gh_peek(0x000056), 0);
        EXPECT_EQ(gh_peek(0x000070), 0x10);
        EXPECT_EQ(gh_peek(0x00006B), 1);
        EXPECT_EQ(gh_peek(0x000053), 3);
        break;
      case kNext:
      case kPrev:
        EXPECT_EQ(calls, std::vector<std::string>{"bank_00_F9D9_M1X1"});
        // The course moves by one, and step 2 runs a fade-out with the state left at 5, so that
        // step 2 can loop back to step 0 for the new course.
        EXPECT_EQ(gh_peek(0x000053), r.outcome == kNext ? 4 : 2);
        EXPECT_EQ(gh_peek(0x000055), 5);
        EXPECT_EQ(gh_peek(0x000056), 2);
        EXPECT_EQ(gh_peek(0x000061), 1);
        EXPECT_EQ(gh_peek(0x000060), 2) << "fade out";
        EXPECT_EQ(gh_peek(0x000070), 0);
        break;
      case kNone:
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(gh_peek(0x000055), 5);
        EXPECT_EQ(gh_peek(0x000056), 1);
        EXPECT_EQ(gh_peek(0x000053), 3);
        break;
    }
  }
}

TEST_F(RacePrepTest, MachineTwoCourseWrapsWithinZeroToSix) {
  struct Row {
    uint8_t course, high, course_after;
  } rows[] = {{6, 0x20, 0}, {5, 0x20, 6}, {6, 0x04, 0}, {0, 0x08, 6}, {1, 0x08, 0}};
  for (const Row &r : rows) {
    // $54 is set to 7 so the test can show the routine writes only the course byte.
    gh_poke(0x000053, {r.course, 0x07});
    gh_poke(0x000056, {1});
    gh_poke(0x000067, {0x00, r.high});
    call(bank_00_8B14_M1X1);
    EXPECT_EQ(gh_peek(0x000053), r.course_after) << (int)r.course << " " << (int)r.high;
    EXPECT_EQ(gh_peek(0x000054), 0x07) << "the byte above the course is not touched";
  }
}

TEST_F(RacePrepTest, MachineTwoDemoAndAttractPassStraightThrough) {
  struct Row {
    const char *name;
    uint8_t demo, attract, cgwsel, window_mode;
  } rows[] = {{"demo race", 1, 0, 0x00, 0x00}, {"demo race in attract mode", 2, 1, 0x00, 0x00},
              {"attract mode", 0, 1, 0x10, 0x01}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    gh_poke(0x000F50, {r.demo});
    gh_poke(0x00005B, {r.attract});
    gh_poke(0x000055, {3, 1});
    gh_poke(0x000046, {0x44});
    gh_poke(0x000067, {0x80, 0x00});
    gh_record(true);
    call(bank_00_8B14_M1X1);
    EXPECT_TRUE(stub_calls().empty());
    EXPECT_EQ(gh_peek(0x000055), 4);
    EXPECT_EQ(gh_peek(0x000056), 0);
    EXPECT_EQ(gh_peek(0x000070), r.cgwsel);
    EXPECT_EQ(gh_peek(0x00006B), r.window_mode);
    EXPECT_EQ(gh_peek(0x000046), 0x44) << "no port-0 store";
    EXPECT_EQ(gh_peek(0x000400), 0x00) << "no blinker";
  }
}

TEST_F(RacePrepTest, MachineTwoCourseChangeLoopsThroughStepTwo) {
  // Walks one full loop of machine two: step 0, a Select press in step 1, and the fade-out step 2,
  // which clears the layout and the flags. $6B is set to 1 first so its clearing shows.
  gh_poke(0x000053, {2});
  gh_poke(0x000055, {1, 0});
  call(bank_00_8AC0_M1X1);  // step 0
  gh_poke(0x000067, {0x00, 0x20});
  call(bank_00_8AC0_M1X1);  // step 1: Select
  EXPECT_EQ(gh_peek(0x000056), 2);
  gh_poke(0x00006B, {1});
  call(bank_00_8AC0_M1X1);  // step 2
  for (uint32_t a : {0x5C, 0x81, 0x6B, 0x98, 0x56}) EXPECT_EQ(gh_peek(a), 0) << std::hex << a;
  gh_record(true);
  call(bank_00_8AC0_M1X1);  // step 0 again, for course 3
  // 89D5 is found at the start of the fresh log, which shows the fourth call ran step 0 again, now
  // for course 3.
  EXPECT_EQ(gh_find_stub("bank_00_89D5", 0), 0);
  EXPECT_EQ(gh_peek(0x000053), 3);
  EXPECT_EQ(gh_peek(0x000056), 1);
  EXPECT_EQ(gh_peek(0x000055), 1);
}

TEST_F(RacePrepTest, SpriteBlinker) {
  struct Row {
    uint8_t frame, value;
  } rows[] = {{0x00, 0xFF}, {0x17, 0xFF}, {0x18, 0x00}, {0x3F, 0x00}, {0x57, 0xFF}, {0xD8, 0x00}};
  for (const Row &r : rows) {
    // The routine writes six bytes, so the seventh at $0406 keeps $5A and shows where the writes
    // stop.
    gh_poke(0x000400, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A});
    gh_poke(0x000051, {r.frame});
    handler_state();
    uint64_t before = g_cpu.cycles;
    ASSERT_EQ(jsr_call(bank_00_8B6C_M1X1), 0);
    for (int i = 0; i < 6; i++) EXPECT_EQ(gh_peek(0x000400 + i), r.value) << (int)r.frame;
    EXPECT_EQ(gh_peek(0x000406), 0x5A);
    // LDA dp (3) AND # (2) CMP # (2) BCS (2); then LDA # (2) 6 x STA abs (4) RTS (6) = 41,
    // or the taken branch (1) 6 x STZ abs (4) RTS (6) = 40.
    EXPECT_EQ(g_cpu.cycles - before, r.value ? 41u : 40u);
  }
}

TEST_F(RacePrepTest, StepBeyondTheTableRunsTheRomWordInterpreted) {
  // Word 3 of machine 1's table (the bytes at $88FC) names fixture code: INC $1F20; RTS.
  gh_put(0x00, 0x88FC, {0x00, 0x91});
  gh_put(0x00, 0x9100, {0xEE, 0x20, 0x1F, 0x60});
  // Step 3 indexes one word past machine one's three-entry table, so it reads the word stored at
  // $88FC and runs that code interpreted. The step byte stays 3.
  gh_poke(0x000056, {3});
  call(bank_00_88EF_M1X1);
  EXPECT_EQ(gh_peek(0x001F20), 1);
  EXPECT_EQ(gh_peek(0x000056), 3);
}

// The course sound upload as it behaves in the scheduler: it yields at its own address so
// that the scheduler interprets it from the ROM.
ZevazeResult yielding_f7e0(CpuContext *ctx) {
  // In the scheduler this entry yields, so the ROM bytes placed at $F7E0 run interpreted. In the
  // plain interpreter run those bytes never execute.
  ZV_ENTER_INTERPRETED_IN_SCHEDULER(0x00F7E0);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_F7E0_M1X1", ctx);
  ZV_RTS(0x00F7E0);
}

TEST_F(RacePrepTest, SoundUploadYieldResumesTheHandlerInterpretedAtTheReturnAddress) {
  struct Row {
    const char *name;
    uint16_t handler, resume;
    uint8_t step, low_presses;
  } rows[] = {{"machine 1 step 0", 0x88FC, 0x892A, 0, 0x00}, {"machine 2 step 1", 0x8B14, 0x8B3E, 1, 0x80}};
  for (const Row &r : rows) {
    for (bool scheduler : {true, false}) {
      SCOPED_TRACE(std::string(r.name) + (scheduler ? " in the scheduler" : " in the interpreter"));
      SetUp();
      gh_stub_fn(0x00F7E0, yielding_f7e0);
      gh_poke(0x000056, {r.step});
      gh_poke(0x000067, {r.low_presses});
      gh_poke(0x000040, {0xFF});
      // The upload's own ROM code: INC $1F10; RTS.
      gh_put(0x00, 0xF7E0, {0xEE, 0x10, 0x1F, 0x60});
      // The handler's rest in the ROM: TSX; STX $1F11; PHP; PLA; STA $1F12; PHB; PLA;
      // STA $1F13; TDC; STA $1F14; LDA #$5A; STA $1F15; RTS
      gh_put(0x00, r.resume, {0xBA, 0x8E, 0x11, 0x1F, 0x08, 0x68, 0x8D, 0x12, 0x1F, 0x8B, 0x68, 0x8D, 0x13,
                              0x1F, 0x7B, 0x8D, 0x14, 0x1F, 0xA9, 0x5A, 0x8D, 0x15, 0x1F, 0x60});
      // The caller: JSR handler; INC $1F16; STZ $40; then JMP $803A (the main loop's poll
      // address, where the scheduler's run ends), or RTS for the plain interpreter run.
      gh_put(0x00, 0x9000, {0x20, (uint8_t)r.handler, (uint8_t)(r.handler >> 8), 0xEE, 0x16, 0x1F, 0x64, 0x40});
      if (scheduler)
        gh_put(0x00, 0x9008, {0x4C, 0x3A, 0x80});
      else
        gh_put(0x00, 0x9008, {0x60});
      gh_put(0x00, 0x803A, {0x4C, 0x3A, 0x80});
      // $99 in $1F11-$1F15 shows whether the ROM tail at the resume address ran.
      gh_poke(0x001F11, {0x99, 0x99, 0x99, 0x99, 0x99});
      uint8_t fade_before = gh_peek(0x000060);
      if (scheduler)
        interp_bridge_run_scheduler(&g_cpu, 0x009000, 0x00803A, 0x0040);
      else
        interp_bridge_run(&g_cpu, 0x009000);
      EXPECT_EQ(gh_peek(0x001F16), 1) << "the caller went on after the handler";
      if (scheduler) {
        EXPECT_EQ(gh_peek(0x001F10), 1) << "the upload ran interpreted";
        EXPECT_EQ(gh_peek(0x001F15), 0x5A) << "the handler's rest ran interpreted";
        // $FD means the stack holds only the return address pushed by the JSR at $9000, so the
        // yield unwound the handler's generated frame.
        EXPECT_EQ(gh_peek(0x001F11), 0xFD) << "S: only the caller's return address left";
        EXPECT_EQ(gh_peek(0x001F12) & 0x30, 0x30) << "8-bit registers";
        EXPECT_EQ(gh_peek(0x001F13), 0x00) << "DB";
        EXPECT_EQ(gh_peek(0x001F14), 0x00) << "D";
        // $60 is unchanged because the generated code after the upload call did not run after the
        // yield.
        EXPECT_EQ(gh_peek(0x000060), fade_before) << "no generated code after the yield";
      } else {
        EXPECT_EQ(gh_peek(0x001F10), 0);
        EXPECT_EQ(gh_peek(0x001F15), 0x99) << "the generated handler finished itself";
        // Without the scheduler the generated handler finishes its own step. Step 0 starts the
        // fade-in and moves to step 1, and machine two's step 1 sets $70 and goes back to step 0.
        if (r.step == 0) {
          EXPECT_EQ(gh_peek(0x000060), 1);
          EXPECT_EQ(gh_peek(0x000056), 1);
        } else {
          EXPECT_EQ(gh_peek(0x000070), 0x10);
          EXPECT_EQ(gh_peek(0x000056), 0);
        }
      }
      if (r.step == 0) {
        // The scale written before the upload call holds in both runs.
        EXPECT_EQ(gh_peek16(0x00008E), 0x0200) << "what came before the call stays done";
      }
    }
  }
}

}  // namespace
