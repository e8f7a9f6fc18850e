// The leave-race, confirm-wait and sprite-text handlers.
#include <string>
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

// fake_ce56 reads this value into carry, so each row chooses whether the confirm test sees a
// press.
bool s_pressed;
// The confirm-press test: carry = a confirming press.
ZevazeResult fake_ce56(CpuContext *ctx) {
  ZV_ENTER(0x00CE56);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_CE56_M1X1", ctx);
  ctx->flag_c = s_pressed;
  ZV_RTS(0x00CE56);
}
uint16_t s_string_address;
ZevazeResult fake_leave_d107(CpuContext *ctx) {
  ZV_ENTER(0x00D107);
  ZV_CHARGE(6);
  // The recorded name depends on zv_mx, so the list of stub calls also shows the widths the call
  // was made at.
  gh_record_stub(zv_mx(ctx) == 1 ? "bank_00_D107_M0X1" : "bank_00_D107_other", ctx);
  s_string_address = ctx->a;
  ZV_RTS(0x00D107);
}

struct LeaveRaceTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    stub_all({0x00B0B6, 0x0086A9, 0x00EB52, 0x00C152, 0x00B164, 0x00B0C8});
    gh_stub_fn(0x00CE56, fake_ce56);
    gh_stub_fn(0x00D107, fake_leave_d107);
  }
  // Because the ASSERTs sit in a helper, a failure leaves only this helper; the test goes on, and
  // its later checks report the same fault again.
  static void call(ZevazeFn *fn) {
    handler_state();
    ASSERT_EQ(jsr_call(fn), 0);
    ASSERT_EQ(g_cpu.s, 0x01FF);
    ASSERT_EQ(g_cpu.flag_m, 1);
    ASSERT_EQ(g_cpu.flag_x, 1);
  }
};

// The sub-mode written to $55 is the cursor less one, wrapping in 8 bits: cursor 0 gives $FF and
// cursor 5 gives 4.
TEST_F(LeaveRaceTest, LeaveRace) {
  struct Row {
    const char *name;
    uint8_t cursor, attract, status;
    uint8_t submode, port0;
    bool place_colour;
  } rows[] = {
      {"cursor 0 gives sub-mode $FF", 0, 0, 0x00, 0xFF, 0x80, false},
      {"cursor 5 gives sub-mode 4", 5, 0, 0x00, 0x04, 0x80, false},
      {"attract mode keeps DP $46", 2, 1, 0x00, 0x01, 0xB5, false},
      {"race_status bit 3 reloads the split colour", 3, 0, 0x08, 0x02, 0x80, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    // Nonzero values are written to $45 through $49, so each clear is visible. $46 becomes $80
    // except in attract mode, where the $B5 written here stays.
    gh_poke(0x000045, {0x11, 0xB5, 0x22, 0x33, 0x44});
    gh_poke(0x00005A, {r.cursor, r.attract});
    gh_poke(0x0000C3, {r.status});
    gh_poke(0x000E23, {0x55});
    gh_poke(0x000050, {1});
    gh_poke(0x000054, {2, 9, 7});
    gh_record(true);
    call(bank_00_8FA8_M1X1);
    EXPECT_EQ(gh_peek(0x000046), r.port0);
    for (uint32_t a : {0x45, 0x47, 0x48, 0x49}) EXPECT_EQ(gh_peek(a), 0) << std::hex << a;
    EXPECT_EQ(gh_peek(0x000E2F), 0xE0);
    EXPECT_EQ(gh_peek(0x000E23), 0);
    EXPECT_EQ(gh_peek(0x000050), 0);
    EXPECT_EQ(gh_peek(0x000054), 3);
    EXPECT_EQ(gh_peek(0x000055), r.submode);
    EXPECT_EQ(gh_peek(0x000056), 0);
    std::vector<std::string> want;
    if (r.place_colour) want.push_back("bank_00_B0B6_M1X1");
    want.push_back("bank_00_86A9_M1X1");
    EXPECT_EQ(stub_calls(), want);
  }
}

// Without a press, the cursor, sub-mode and step are left as they were. With a press, race type 0
// gives cursor 1 and type 1 gives cursor 3. The Mode 7 view also sets fade request 2 and bit 7 of
// $46.
TEST_F(LeaveRaceTest, ConfirmWait) {
  struct Row {
    const char *name;
    bool pressed;
    uint8_t race_type, view, status;
    uint8_t cursor, submode, step, fade, port0;
    bool draws;
  } rows[] = {
      {"no press", false, 0, 1, 0x00, 0x07, 2, 5, 0, 0x05, true},
      {"race type 0", true, 0, 0, 0x00, 1, 4, 0, 0, 0x05, true},
      {"race type 1", true, 1, 0, 0x00, 3, 4, 0, 0, 0x05, true},
      {"Mode 7 view: fade out", true, 0, 2, 0x00, 1, 4, 0, 2, 0x85, true},
      {"race_status bit 7: no drawing, still reacts", true, 1, 0, 0x80, 3, 4, 0, 0, 0x05, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    s_pressed = r.pressed;
    gh_poke(0x000058, {r.race_type});
    gh_poke(0x000081, {r.view});
    gh_poke(0x0000C3, {r.status});
    gh_poke(0x00005A, {0x07});
    gh_poke(0x000055, {2, 5});
    gh_poke(0x000046, {0x05});
    gh_poke(0x000060, {0});
    gh_record(true);
    call(bank_00_8FDA_M1X1);
    EXPECT_EQ(gh_peek(0x00005A), r.cursor);
    EXPECT_EQ(gh_peek(0x000055), r.submode);
    EXPECT_EQ(gh_peek(0x000056), r.step);
    EXPECT_EQ(gh_peek(0x000060), r.fade);
    EXPECT_EQ(gh_peek(0x000046), r.port0);
    std::vector<std::string> want = {"bank_00_CE56_M1X1"};
    if (r.draws) want.insert(want.end(), {"bank_00_EB52_M1X1", "bank_00_C152_M1X1"});
    EXPECT_EQ(stub_calls(), want);
  }
}

// The value of the first write to $212C is checked, and so is the string address that D107
// receives in A. Sub-mode 2 becomes 6, the step is cleared and fade request 1 is set.
TEST_F(LeaveRaceTest, SpriteTextSetUp) {
  gh_poke(0x000055, {2, 3});
  gh_record(true);
  call(bank_00_9002_M1X1);
  int tm = gh_find_write(0x212C, 0);
  ASSERT_GE(tm, 0);
  EXPECT_EQ(gh_log()[tm].value, 0x10);
  EXPECT_EQ(stub_calls(), (std::vector<std::string>{"bank_00_86A9_M1X1", "bank_00_D107_M0X1", "bank_00_B164_M0X1",
                                                    "bank_00_B0C8_M0X1"}));
  EXPECT_EQ(s_string_address, 0x9025);
  EXPECT_EQ(gh_peek(0x000055), 6);
  EXPECT_EQ(gh_peek(0x000056), 0);
  EXPECT_EQ(gh_peek(0x000060), 1);
}

}  // namespace
