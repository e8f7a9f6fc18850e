// The BCD race clock (steps of 1 and 2 hundredths, minute carry, 9:59.99 time over and hold)
// and the count finish check, with a stand-in race-finish routine that stops the race as the
// real one does.
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"

namespace {

// Replaces the routine at $9B34: it charges 6 cycles, records the call under its M1X1 name and
// stores $80 in race status ($C3), so later clock and count runs see a stopped race.
ZevazeResult fake_race_finish(CpuContext *ctx) {
  ZV_ENTER(0x009B34);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_9B34_M1X1", ctx);
  gh_poke(0x7E00C3, {0x80});
  ZV_RTS(0x009B34);
}

// $9B34 gets the recording replacement and $A8B1 a bare RTS, so the finish path's calls can be
// checked in the recorded list without running them.
struct RaceClockTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    gh_stub_fn(0x009B34, fake_race_finish);
    gh_stub(0x00A8B1, kGhRts);
  }
  // Runs "JSR addr; RTS" with the operand stored low byte first. It then checks that no code ran
  // in the interpreter, that S is balanced, that decimal mode is off again on return and that A is
  // 8-bit.
  static void call(uint16_t addr) {
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    run_from_top({0x20, (uint8_t)addr, (uint8_t)(addr >> 8), 0x60});
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, kBalancedS);
    EXPECT_EQ(g_cpu.flag_d, 0) << "decimal mode only inside";
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
  // The clock is three BCD bytes at $C0-$C2: minutes, seconds, hundredths. time() packs them as
  // 0xMMSSHH, so 9:59.99 reads 0x095999.
  static void set_time(uint8_t m, uint8_t s, uint8_t h) { gh_poke(0x7E00C0, {m, s, h}); }
  static uint32_t time() { return gh_peek(0x7E00C0) << 16 | gh_peek(0x7E00C1) << 8 | gh_peek(0x7E00C2); }
};

// The parity of the frame counter ($51) picks the step: even adds 1, odd adds 2. A race status
// with any of bits 3-7 set stops the clock. A non-zero $0F55 holds it at 9:59.99. Bit 7 of $0D51
// delays the finish. $0F3A becomes 6 only when the finish runs.
TEST_F(RaceClockTest, AdvancesInBcdAndHoldsAtTimeOver) {
  struct Case {
    uint32_t from;
    uint8_t frame, status, over, flags;
    uint32_t want;
    uint8_t want_over;
    bool finish;
  };
  const Case cases[] = {
      {0x000000, 0x00, 0x00, 0x00, 0x00, 0x000001, 0x00, false},  // even frame: +1
      {0x000001, 0x01, 0x00, 0x00, 0x00, 0x000003, 0x00, false},  // odd frame: +2
      {0x000098, 0x01, 0x00, 0x00, 0x00, 0x000100, 0x00, false},  // 0:00.98 + 2
      {0x005998, 0x01, 0x00, 0x00, 0x00, 0x010000, 0x00, false},  // 0:59.98 + 2 = 1:00.00
      {0x005999, 0x00, 0x00, 0x00, 0x00, 0x010000, 0x00, false},  // 0:59.99 + 1
      {0x005999, 0x01, 0x00, 0x00, 0x00, 0x010001, 0x00, false},  // 0:59.99 + 2 = 1:00.01
      {0x085999, 0x00, 0x00, 0x00, 0x00, 0x090000, 0x00, false},
      {0x095999, 0x00, 0x00, 0x00, 0x00, 0x095999, 0xFF, true},   // time over, finish at once
      {0x095999, 0x00, 0x00, 0x00, 0x80, 0x095999, 0xFF, false},  // in the air: no finish yet
      {0x095999, 0x01, 0x00, 0xFF, 0x80, 0x095999, 0xFF, false},  // held, still in the air
      {0x012345, 0x01, 0x00, 0xFF, 0x00, 0x095999, 0xFF, true},   // held: rewritten, then finish
      {0x012345, 0x01, 0x04, 0x00, 0x00, 0x012347, 0x00, false},  // status 1-7 runs
      {0x012345, 0x01, 0x08, 0x00, 0x00, 0x012345, 0x00, false},  // bits 3-7 stop it
      {0x012345, 0x01, 0x80, 0xFF, 0x00, 0x012345, 0xFF, false},  // stopped wins over held
  };
  for (const Case &c : cases) {
    set_time(c.from >> 16, c.from >> 8, c.from);
    gh_poke(0x7E0051, {c.frame});
    gh_poke(0x7E00C3, {c.status});
    gh_poke(0x7E0F55, {c.over});
    gh_poke(0x7E0D51, {c.flags});
    gh_poke(0x7E0F3A, {0x00});
    call(0x8ECE);
    EXPECT_EQ(time(), c.want) << std::hex << c.from;
    EXPECT_EQ(gh_peek(0x7E0F55), c.want_over) << std::hex << c.from;
    EXPECT_EQ(gh_find_stub("bank_00_9B34", 0) >= 0, c.finish) << std::hex << c.from;
    EXPECT_EQ(gh_peek(0x7E0F3A), c.finish ? 6 : 0) << std::hex << c.from;
  }
}

// A count of 20 or more (0xFF too) finishes only when race status, bit 7 of $0D51 and $0EE6 are
// all zero. The finish calls $9B34 then $A8B1 and stores 20, 4 and 10 in $0F39, $0F3A and $0CF9.
TEST_F(RaceClockTest, CountCheckFinishesAtTwenty) {
  struct Case {
    uint8_t count, status, flags, ee6;
    bool finish;
  };
  const Case cases[] = {
      {19, 0, 0, 0, false}, {20, 0, 0, 0, true}, {0xFF, 0, 0, 0, true}, {20, 0x04, 0, 0, false},
      {20, 0, 0x80, 0, false}, {20, 0, 0, 1, false},
  };
  for (const Case &c : cases) {
    gh_poke(0x7E0DC8, {c.count});
    gh_poke(0x7E00C3, {c.status});
    gh_poke(0x7E0D51, {c.flags});
    gh_poke(0x7E0EE6, {c.ee6});
    gh_poke(0x7E0F39, {0, 0});
    gh_poke(0x7E0CF9, {0});
    call(0x8F18);
    std::vector<std::string> want;
    if (c.finish) want = {"bank_00_9B34_M1X1", "bank_00_A8B1_M1X1"};
    EXPECT_EQ(stub_calls(), want) << (int)c.count;
    EXPECT_EQ(gh_peek(0x7E0F39), c.finish ? 20 : 0) << (int)c.count;
    EXPECT_EQ(gh_peek(0x7E0F3A), c.finish ? 4 : 0) << (int)c.count;
    EXPECT_EQ(gh_peek(0x7E0CF9), c.finish ? 10 : 0) << (int)c.count;
  }
}

// The clock's finish leaves race status at $80, so the count check calls nothing and $0F3A keeps
// 6. A further clock run does not advance the time.
TEST_F(RaceClockTest, ClockFinishFirstLeavesTheCountCheckIdle) {
  set_time(0x09, 0x59, 0x99);
  gh_poke(0x7E0051, {0});
  gh_poke(0x7E0DC8, {20});
  call(0x8ECE);
  call(0x8F18);
  EXPECT_TRUE(stub_calls().empty()) << "race_status $80 from the clock's finish";
  EXPECT_EQ(gh_peek(0x7E0F3A), 6);
  call(0x8ECE);
  EXPECT_EQ(time(), 0x095999u) << "stopped";
}

}  // namespace
