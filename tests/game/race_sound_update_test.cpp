// The race sound update: the engine pitch by speed, the port-0 long run and repeating pattern
// frame by frame, the port-2 request groups and their priorities, the two countdowns, and the
// update's order of steps with the bits one step leaves for the next.
#include <string>
#include <vector>

#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/routine_calls.h"

namespace {

// Each test starts with an 8-bit accumulator and index; the helpers write the speed word at
// $0B20-$0B21, read one bank $7E cell, and zero the three port bytes $0046-$0048.
struct RaceSoundTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    set_mx(1, 1);
  }
  static void speed(uint16_t s) { gh_poke(0x7E0B20, {(uint8_t)s, (uint8_t)(s >> 8)}); }
  static int cell(uint16_t a) { return gh_peek(0x7E0000 | a); }
  // Zeroes port 0 ($0046), port 1 ($0047) and port 2 ($0048) together; the routines OR their codes
  // into these bytes, so tests clear them before each frame.
  static void clear_ports() { gh_poke(0x7E0046, {0, 0, 0}); }
};

// The table gives the pitch at each speed: never below 1, and capped at 63 from $08FF up. Bit 7 is
// added only when $00E1 is non-zero, and both accumulator-width entries must give the same byte.
TEST_F(RaceSoundTest, EnginePitchBySpeed) {
  const struct {
    uint16_t speed;
    int pitch;
  } rows[] = {{0x0000, 1},  {0x0040, 1},  {0x0100, 4},  {0x01FF, 7},  {0x0200, 8},
              {0x0500, 32}, {0x08FF, 63}, {0x0900, 63}, {0x0FFF, 63}, {0x8000, 63}};
  for (ZevazeFn *fn : {bank_00_F8DD_M0X1, bank_00_F8DD_M1X1}) {
    for (const auto &r : rows) {
      for (uint8_t effect : {0, 1}) {
        SCOPED_TRACE(testing::Message() << std::hex << "speed " << r.speed << " effect " << (int)effect);
        speed(r.speed);
        gh_poke(0x7E0DCD, {0, 0x55});  // the byte after is not part of the test
        gh_poke(0x7E00E1, {effect});
        gh_poke(0x7E0047, {0});
        // The M0 entry is run with a 16-bit accumulator and the M1 entry with an 8-bit one, so
        // each variant starts in the width it is named for.
        set_mx(fn == bank_00_F8DD_M1X1, 1);
        cycles_of(fn);
        EXPECT_EQ(cell(0x0047), r.pitch | (effect ? 0x80 : 0));
        EXPECT_EQ(g_cpu.flag_m, 1) << "returns with an 8-bit accumulator";
      }
    }
  }
}

// With $0DCD non-zero, $0047 keeps its $40. Once $0DCD is 0, speed $0500 gives 32 with no bit 7
// (effect 0), ORed onto $40 to make $60.
TEST_F(RaceSoundTest, PitchOnlyForThePlayersSlotAndOredIn) {
  speed(0x0500);
  gh_poke(0x7E00E1, {1});
  gh_poke(0x7E0DCD, {2});
  gh_poke(0x7E0047, {0x40});
  cycles_of(bank_00_F8DD_M1X1);
  EXPECT_EQ(cell(0x0047), 0x40) << "neither pitch nor bit 7";
  gh_poke(0x7E0DCD, {0});
  gh_poke(0x7E00E1, {0});
  cycles_of(bank_00_F8DD_M1X1);
  EXPECT_EQ(cell(0x0047), 0x40 | 32);
}

// $0AD0 runs 1..8 then 0, a nine-frame cycle. Only frames that end with 1-3 send $30 and clear
// both request bytes; the others leave $40/$10 in place.
TEST_F(RaceSoundTest, RepeatingPatternRequestedEveryFrame) {
  // $0AD0 after the frame, code on port 0, and whether the request was taken.
  const struct {
    int counter, port0;
    bool taken;
  } frames[] = {{1, 0x30, true}, {2, 0x30, true}, {3, 0x30, true}, {4, 0, false}, {5, 0, false},
                {6, 0, false},   {7, 0, false},   {8, 0, false},   {0, 0, false},  {1, 0x30, true}};
  gh_poke(0x7E0AD0, {0});
  int f = 1;
  for (const auto &r : frames) {
    SCOPED_TRACE(testing::Message() << "frame " << f++);
    clear_ports();
    gh_poke(0x7E0AD1, {0x40});
    gh_poke(0x7E0AD2, {0x10});
    cycles_of(bank_00_F91C_M1X1);
    EXPECT_EQ(cell(0x0AD0), r.counter);
    EXPECT_EQ(cell(0x0046), r.port0);
    EXPECT_EQ(cell(0x0AD1), r.taken ? 0 : 0x40);
    EXPECT_EQ(cell(0x0AD2), r.taken ? 0 : 0x10);
  }
}

// Bit 7 in $0AD1 with the counter at 5 starts the run: the counter becomes $80 and nothing is sent
// yet. The next 61 frames each send $30, discard any request and count up to $80 + $3D = $BD. One
// more frame ends the run at 0 with no code.
TEST_F(RaceSoundTest, LongRunSixtyOneFramesOfCode30) {
  gh_poke(0x7E0AD0, {5});
  gh_poke(0x7E0AD1, {0x80});
  cycles_of(bank_00_F91C_M1X1);
  EXPECT_EQ(cell(0x0AD0), 0x80);
  EXPECT_EQ(cell(0x0046), 0);
  EXPECT_EQ(cell(0x0AD1), 0x80) << "the start leaves the request";
  int sent = 0;
  for (int f = 0; f < 61; f++) {
    clear_ports();
    gh_poke(0x7E0AD1, {0x20});  // any request during the run is discarded
    cycles_of(bank_00_F91C_M1X1);
    if (cell(0x0046) == 0x30) sent++;
    ASSERT_EQ(cell(0x0AD1), 0);
  }
  EXPECT_EQ(sent, 61);
  EXPECT_EQ(cell(0x0AD0), 0xBD);
  clear_ports();
  cycles_of(bank_00_F91C_M1X1);
  EXPECT_EQ(cell(0x0AD0), 0);
  EXPECT_EQ(cell(0x0046), 0);
}

// Bit 5 of $0AD1 wins over the low bits ($3F sends $20); any of bits 0-4 alone sends $10. Each
// taken request clears bit 4 of $0AD2 ($11 to $01, $FF to $EF). With no request, $0AD2 stays $10.
TEST_F(RaceSoundTest, Port0SingleRequests) {
  const struct {
    uint8_t requests, ad2_before;
    int port0, ad1, ad2;
  } rows[] = {
      {0x20, 0x11, 0x20, 0, 0x01}, {0x3F, 0xFF, 0x20, 0, 0xEF}, {0x01, 0x10, 0x10, 0, 0x00},
      {0x1F, 0x00, 0x10, 0, 0x00}, {0x00, 0x10, 0x00, 0, 0x10},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "requests " << (int)r.requests);
    clear_ports();
    gh_poke(0x7E0046, {0x01});
    gh_poke(0x7E0AD0, {0});
    gh_poke(0x7E0AD1, {r.requests});
    gh_poke(0x7E0AD2, {r.ad2_before});
    cycles_of(bank_00_F91C_M1X1);
    EXPECT_EQ(cell(0x0046), 0x01 | r.port0) << "ORed in";
    EXPECT_EQ(cell(0x0AD1), r.ad1);
    EXPECT_EQ(cell(0x0AD2), r.ad2);
  }
}

// The two port-2 steps run in update order. $0AD3 bit 7 beats bit 6 and bits 0-4 are never read.
// $0AD2 maps bit 7/6/5/other to codes 4/3/2/1, so $50 adds 3 to the $10 code.
TEST_F(RaceSoundTest, Port2Groups) {
  const struct {
    const char *name;
    uint8_t ad3, ad2;
    int port2, ad3_after, ad2_after;
  } rows[] = {
      {"first group bit 7 wins", 0xC0, 0x00, 0x30, 0, 0},
      {"first group bits 0-4 unread", 0x1F, 0x00, 0x00, 0x1F, 0},
      {"$10 code leaves bit 4 of $0AD2", 0x20, 0x50, 0x13, 0, 0},
      {"$20 code clears bit 4 of $0AD2 first", 0x40, 0x10, 0x20, 0, 0},
      {"second group bit 7", 0x00, 0xFF, 0x04, 0, 0},
      {"second group bit 6", 0x00, 0x41, 0x03, 0, 0},
      {"second group bit 5", 0x00, 0x21, 0x02, 0, 0},
      {"second group other bits", 0x00, 0x09, 0x01, 0, 0},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    clear_ports();
    gh_poke(0x7E0AD3, {r.ad3});
    gh_poke(0x7E0AD2, {r.ad2});
    cycles_of(bank_00_F999_M1X1);
    cycles_of(bank_00_F975_M1X1);
    EXPECT_EQ(cell(0x0048), r.port2);
    EXPECT_EQ(cell(0x0AD3), r.ad3_after);
    EXPECT_EQ(cell(0x0AD2), r.ad2_after);
  }
}

// A non-zero $0EE9 sends bit 6 and counts down 3, 2, 1, then stops. With $0F50 set it sends bit 3
// once and zeroes the count instead.
TEST_F(RaceSoundTest, Countdowns) {
  // Port 2 outside a results race: bit 6 in three consecutive frames.
  gh_poke(0x7E0EE9, {3});
  gh_poke(0x7E0F50, {0});
  for (int f = 0; f < 4; f++) {
    clear_ports();
    cycles_of(bank_00_F9BE_M1X1);
    EXPECT_EQ(cell(0x0048), f < 3 ? 0x40 : 0) << f;
    EXPECT_EQ(cell(0x0EE9), f < 3 ? 2 - f : 0);
  }
  // With $0F50 set: bit 3 once, the countdown cleared.
  gh_poke(0x7E0EE9, {3});
  gh_poke(0x7E0F50, {2});
  clear_ports();
  cycles_of(bank_00_F9BE_M1X1);
  EXPECT_EQ(cell(0x0048), 0x08);
  EXPECT_EQ(cell(0x0EE9), 0);
  clear_ports();
  cycles_of(bank_00_F9BE_M1X1);
  EXPECT_EQ(cell(0x0048), 0);
  // Port 1: bit 6 in two consecutive frames.
  gh_poke(0x7E0F3B, {2});
  for (int f = 0; f < 3; f++) {
    clear_ports();
    cycles_of(bank_00_FA0F_M1X1);
    EXPECT_EQ(cell(0x0047), f < 2 ? 0x40 : 0) << f;
  }
  EXPECT_EQ(cell(0x0F3B), 0);
}

// The carry is set before the call so a lost or changed flag shows in the packed P. The six stubs
// are always entered as M1X1, even from the M0 entry.
TEST_F(RaceSoundTest, UpdateRunsTheSixStepsInOrderAndKeepsP) {
  for (ZevazeFn *fn : {bank_00_F8C6_M0X1, bank_00_F8C6_M1X1}) {
    stub_all({0x00F8DD, 0x00F91C, 0x00F999, 0x00F975, 0x00F9BE, 0x00FA0F});
    set_mx(fn == bank_00_F8C6_M1X1, 1);
    g_cpu.flag_c = 1;
    cpu_pack_flags(&g_cpu);
    uint8_t p = g_cpu.p;
    gh_record(true);
    cycles_of(fn);
    gh_record(false);
    EXPECT_EQ(stub_calls(), (std::vector<std::string>{"bank_00_F8DD_M1X1", "bank_00_F91C_M1X1", "bank_00_F999_M1X1",
                                                      "bank_00_F975_M1X1", "bank_00_F9BE_M1X1", "bank_00_FA0F_M1X1"}));
    cpu_pack_flags(&g_cpu);
    EXPECT_EQ(g_cpu.p, p);
    gh_stubs_clear();
  }
}

// Speed $0200 gives pitch 8, plus $80 from $00E1 and $40 from $0F3B, making $C8. Port 0 takes the
// $20 request and cuts $0AD2 from $11 to $01. Port 2 then gets $10 from $0AD3, 1 from $0AD2's
// remaining bit and $40 from $0EE9.
TEST_F(RaceSoundTest, OneFrameOfTheWholeUpdate) {
  speed(0x0200);
  gh_poke(0x7E00E1, {1});
  gh_poke(0x7E0AD1, {0x20});
  gh_poke(0x7E0AD2, {0x11});
  gh_poke(0x7E0AD3, {0x20});
  gh_poke(0x7E0F3B, {1});
  gh_poke(0x7E0EE9, {1});
  cycles_of(bank_00_F8C6_M1X1);
  EXPECT_EQ(cell(0x0046), 0x20);
  EXPECT_EQ(cell(0x0047), 0x80 | 0x40 | 8);
  EXPECT_EQ(cell(0x0048), 0x10 | 0x01 | 0x40) << "bit 4 of $0AD2 went in the port-0 step";
  EXPECT_EQ(cell(0x0AD2), 0);
  EXPECT_EQ(cell(0x0AD3), 0);
}

}  // namespace
