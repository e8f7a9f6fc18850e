// Contacts between the player and the computer-driven slots: the scan ($BB66), the pair test
// ($BB94) with its close and side paths, the six side responses and their direction shifts,
// the spin impulse ($BE02) and the speed step ($BD51) with its four subroutines.
#include <string>
#include <vector>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"
#include "tests/game/ram_cells.h"

namespace {

// Entry addresses of the six side responses. SetUp writes table word i at $BC82 + 2i as
// kResponses[i % 6].
const uint16_t kResponses[6] = {0xBCA2, 0xBCB0, 0xBCBE, 0xBCCC, 0xBCDA, 0xBCE8};

// What the stand-ins saw.
std::vector<int> s_obstacle_slots;
std::vector<int> s_response_cases;
// Which response address was entered, in call order, alongside the case indexes.
std::vector<uint16_t> s_response_addrs;

ZevazeResult fake_obstacle(CpuContext *ctx) {
  ZV_ENTER(0x009E73);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_9E73_M1X1", ctx);
  // Encodes Y * 256 + A's low byte. For example, slot offset 8 with case index 2 records 0x0802.
  s_obstacle_slots.push_back(ctx->y * 256 + (ctx->a & 0xFF));
  ctx->y = 0x77;  // the scan must restore Y itself
  ZV_RTS(0x009E73);
}
// A side response stand-in: records the case index and returns as the real ones do (M = 1).
template <uint16_t A>
ZevazeResult fake_response(CpuContext *ctx) {
  ZV_ENTER(A);
  ZV_CHARGE(6);
  s_response_cases.push_back(g_ram[0x13]);
  s_response_addrs.push_back(A);
  op_sep(ctx, 0x20);
  ZV_RTS(A);
}

// Each test starts from D = 0, DB = 0 and the tables below. The player is slot offset 0 at column
// $0080, row $80, and slot offsets 2 to 10 have status 0.
struct ContactTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    g_cpu.d = 0;
    g_cpu.db = 0;
    // Response table: case index i picks response (i / 2) mod 6.
    for (int i = 0; i < 16; i++) {
      uint16_t w = kResponses[i % 6];
      gh_put(0x00, (uint16_t)(0xBC82 + 2 * i), {(uint8_t)w, (uint8_t)(w >> 8)});
    }
    // Spin side bits by case, spin words by vehicle.
    gh_put(0x00, 0xBE3D, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80});
    // Two spin-word tables. DP $D1 = 2 selects the second word of each, $0222 and $0626.
    gh_put(0x00, 0xFADD, {0x11, 0x01, 0x22, 0x02, 0x33, 0x03, 0x44, 0x04});
    gh_put(0x00, 0xFAE5, {0x15, 0x05, 0x26, 0x06, 0x37, 0x07, 0x48, 0x08});
    w8(0x00D1, 0x02);
    // These three routines are stubbed to return at once. Their names still appear in the recorded
    // stub calls that the state table expects.
    gh_stub(0x0087A3, kGhRts);
    gh_stub(0x00AA97, kGhRts);
    gh_stub(0x008808, kGhRts);
    s_obstacle_slots.clear();
    s_response_cases.clear();
    s_response_addrs.clear();
    // The player at screen ($0080, $80); all slots out of the test.
    w16(0x0C50, 0x0080);
    w16(0x0C60, 0x0080);
    for (int x = 2; x <= 10; x += 2) w8((uint16_t)(0x0B00 + x), 0x00);
  }
  // Replaces all six response entries, so a test sees which table word the scan jumped through and
  // with which case index.
  static void stub_responses() {
    gh_stub_fn(0x00BCA2, fake_response<0xBCA2>);
    gh_stub_fn(0x00BCB0, fake_response<0xBCB0>);
    gh_stub_fn(0x00BCBE, fake_response<0xBCBE>);
    gh_stub_fn(0x00BCCC, fake_response<0xBCCC>);
    gh_stub_fn(0x00BCDA, fake_response<0xBCDA>);
    gh_stub_fn(0x00BCE8, fake_response<0xBCE8>);
  }
  // Slot offset y touching the player at the given row and column offsets.
  static void other(int y, uint8_t status, int rows, int cols) {
    w8((uint16_t)(0x0B00 + y), status);
    w16((uint16_t)(0x0C60 + y), (uint16_t)(0x80 + rows));
    w16((uint16_t)(0x0C50 + y), (uint16_t)(0x80 + cols));
  }
  // Enters with M = X = 1 and checks that the scan returns with both still set. Recording is
  // switched on so stub_calls lists the calls of this scan only.
  static void scan() {
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    gh_record(true);
    cycles_of(bank_00_BB66_M1X1);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
};

// The state byte of slot offset 8 is $0D38, and $00C8 is the cooldown. In the table, rows within
// ±24 with columns up to 23 count as close, and columns 24 to 39 count as a side contact. Rows
// ±25, columns ±40 or another slot's height of $10 count as apart. Status bit 0 sends either
// contact to the obstacle routine, and status $8A or $80 clears the state.
TEST_F(ContactTest, StateTableOfOnePair) {
  gh_stub_fn(0x009E73, fake_obstacle);
  struct Case {
    const char *name;
    uint8_t before, cooldown, status, height;
    int rows, cols;
    uint8_t after, cooldown_after;
    std::vector<std::string> calls;
    bool spun, shifted;
  } cases[] = {
      {"close begins", 0, 0, 0x88, 0, 0, 0, 2, 9, {"bank_00_87A3_M1X1", "bank_00_AA97_M1X1"}, true, false},
      {"close, rows +24", 0, 0, 0x88, 0, 24, 23, 2, 9, {"bank_00_87A3_M1X1", "bank_00_AA97_M1X1"}, true, false},
      {"close, rows -24", 1, 0, 0x88, 0, -24, -23, 2, 9, {"bank_00_87A3_M1X1", "bank_00_AA97_M1X1"}, true, false},
      {"rows +25 apart", 2, 0, 0x88, 0, 25, 0, 0, 0, {}, false, false},
      {"rows -25 apart", 1, 0, 0x88, 0, -25, 0, 0, 0, {}, false, false},
      {"columns 40 apart", 1, 0, 0x88, 0, 0, 40, 0, 0, {}, false, false},
      {"columns -40 apart", 1, 0, 0x88, 0, 0, -40, 0, 0, {}, false, false},
      {"other at height $10", 2, 0, 0x88, 0x10, 0, 0, 0, 0, {}, false, false},
      {"other at height $0F", 0, 0, 0x88, 0x0F, 0, 0, 2, 9, {"bank_00_87A3_M1X1", "bank_00_AA97_M1X1"}, true, false},
      {"close already handled", 2, 0, 0x88, 0, 0, 0, 2, 0, {}, false, false},
      {"close in cooldown, state 0", 0, 5, 0x88, 0, 0, 0, 0, 5, {}, true, false},
      {"close in cooldown, state 1", 1, 5, 0x88, 0, 0, 0, 1, 5, {}, true, false},
      {"close with an obstacle", 0, 0, 0x89, 0, 0, 0, 2, 0, {"bank_00_9E73_M1X1"}, false, false},
      {"side, columns 24", 0, 0, 0x88, 0, 0, 24, 1, 8, {"bank_00_8808_M1X1", "bank_00_AA97_M1X1"}, false, true},
      {"side, columns -39", 0, 0, 0x88, 0, 0, -39, 1, 8, {"bank_00_8808_M1X1", "bank_00_AA97_M1X1"}, false, true},
      {"side under way", 1, 0, 0x88, 0, 0, 30, 1, 0, {}, false, false},
      {"side after close", 2, 0, 0x88, 0, 0, 30, 2, 0, {}, false, false},
      {"side in cooldown", 0, 3, 0x88, 0, 0, 30, 0, 3, {}, false, true},
      {"side with an obstacle", 0, 0, 0x89, 0, 0, 30, 1, 0, {"bank_00_9E73_M1X1"}, false, false},
      {"slot leaving: state cleared", 2, 0, 0x8A, 0, 0, 0, 0, 0, {}, false, false},
      {"slot out of view: state cleared", 1, 0, 0x80, 0, 0, 0, 0, 0, {}, false, false},
  };
  // Every cell a path can write is reset before each case. The cases share one fixture, and a
  // value left from the previous case would otherwise pass for this case's result.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    other(8, c.status, c.rows, c.cols);
    w8(0x0D38, c.before);
    // $0D39 is the next slot's state byte. A 16-bit store into $0D38 would change this 0x5A.
    w8(0x0D39, 0x5A);
    w8(0x0BC9, c.height);
    w8(0x00C8, c.cooldown);
    w8(0x0D51, 0x00);
    w8(0x0D59, 0x00);
    w16(0x0BE0, 0x1000);
    w16(0x0BE8, 0x1000);  // an exchange keeps them, a side shift does not
    w16(0x0B20, 0x0200);
    w16(0x0B28, 0x0200);
    w8(0x00E0, 0x00);
    w8(0x0D90, 0x00);
    w8(0x0D98, 0x00);
    s_obstacle_slots.clear();
    scan();
    EXPECT_EQ(r8(0x0D38), c.after);
    EXPECT_EQ(r8(0x0D39), 0x5A) << "byte store";
    EXPECT_EQ(r8(0x00C8), c.cooldown_after);
    EXPECT_EQ(stub_calls(), c.calls);
    EXPECT_EQ(r8(0x0D51) & 0x40, c.spun ? 0x40 : 0);
    EXPECT_EQ(r8(0x0D59) & 0x40, c.spun ? 0x40 : 0);
    EXPECT_EQ(r16(0x0BE0) != 0x1000, c.shifted);
    // Only the cases that start a close contact set the cooldown to 9. Those cases also set event
    // $E0 to $85 and both flash counters, $0D90 and $0D98, to 9.
    bool event = c.cooldown_after == 9;
    EXPECT_EQ(r8(0x00E0), event ? 0x85 : 0x00);
    EXPECT_EQ(r8(0x0D90), event ? 0x09 : 0x00);
    EXPECT_EQ(r8(0x0D98), event ? 0x09 : 0x00);
    if (!s_obstacle_slots.empty()) {
      // Y = the slot, A = the case index (bit 1 for a column on the left).
      EXPECT_EQ(s_obstacle_slots[0], 0x08 * 256 + (c.cols < 0 ? 2 : 0));
    }
  }
}

// The close contact's physics: the spin impulse, then the speed step with M = 1 and DP $11 and
// $12 naming the pair, the vehicle further down the screen (the greater row) first; no other
// path of the pair test steps the speeds.
struct SpeedStepCall {
  // The pair's slot offsets as DP $11 and $12 hold them when the speed step is entered.
  int dp11, dp12;
  int m;
  bool spun_first;
};
std::vector<SpeedStepCall> s_speed_steps;
ZevazeResult fake_speed_step(CpuContext *ctx) {
  ZV_ENTER(0x00BD51);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_BD51_M1X1", ctx);
  // spun_first records whether bit 6 of $0D51 is already set, which is the spin impulse's mark on
  // the player, at the moment of the call.
  s_speed_steps.push_back({g_ram[0x11], g_ram[0x12], ctx->flag_m, (g_ram[0x0D51] & 0x40) != 0});
  ZV_RTS(0x00BD51);
}

// The step happens even with a cooldown running. Per the cases, the other slot goes first when its
// row is greater: rows 24 and rows 1 make offset 8 the first of the pair.
TEST_F(ContactTest, CloseContactStepsThePairsSpeeds) {
  gh_stub_fn(0x009E73, fake_obstacle);
  gh_stub_fn(0x00BD51, fake_speed_step);
  const struct {
    const char *name;
    uint8_t before, cooldown, status;
    int rows, cols;
    bool stepped;
    int first, second;
  } cases[] = {
      {"close begins", 0, 0, 0x88, 0, 0, true, 0x00, 0x08},
      {"close, the other below", 0, 0, 0x88, 24, 23, true, 0x08, 0x00},
      {"close, the other above", 0, 0, 0x88, -24, 0, true, 0x00, 0x08},
      {"close in cooldown", 0, 5, 0x88, 0, 0, true, 0x00, 0x08},
      {"close in cooldown, side begun", 1, 5, 0x88, 1, 0, true, 0x08, 0x00},
      {"close already handled", 2, 0, 0x88, 0, 0, false, 0, 0},
      {"close with an obstacle", 0, 0, 0x89, 0, 0, false, 0, 0},
      {"side contact", 0, 0, 0x88, 0, 24, false, 0, 0},
      {"apart", 0, 0, 0x88, 25, 0, false, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    other(8, c.status, c.rows, c.cols);
    w8(0x0D38, c.before);
    w8(0x00C8, c.cooldown);
    w8(0x0D51, 0x00);
    w8(0x0D59, 0x00);
    // Both DP cells start at 0x5A, so a step that never wrote them would not match either slot
    // offset.
    w8(0x0011, 0x5A);
    w8(0x0012, 0x5A);
    s_speed_steps.clear();
    scan();
    ASSERT_EQ(s_speed_steps.size(), c.stepped ? 1u : 0u);
    if (!c.stepped) continue;
    EXPECT_EQ(s_speed_steps[0].dp11, c.first) << "DP $11";
    EXPECT_EQ(s_speed_steps[0].dp12, c.second) << "DP $12";
    EXPECT_EQ(s_speed_steps[0].m, 1);
    EXPECT_TRUE(s_speed_steps[0].spun_first) << "the spin impulse comes first";
    EXPECT_EQ(stub_calls().back(), "bank_00_BD51_M1X1") << "the last call of the pair";
  }
}

// The flash counter $0D90 is set to 9 regardless of its earlier value. $0D98 and the event byte
// are kept when they already hold a running value.
TEST_F(ContactTest, CloseContactFlashAndEventState) {
  other(8, 0x88, 0, 0);
  w8(0x0D98, 0x04);
  w8(0x00E0, 0x20);
  scan();
  EXPECT_EQ(r8(0x0D90), 0x09);
  EXPECT_EQ(r8(0x0D98), 0x04) << "a running flash is kept";
  EXPECT_EQ(r8(0x00E0), 0x20) << "an event with bits 7-5 is kept";
}

// Slot offsets 8, 6, 4 and 2 are all close with obstacles, so each call records its Y. The scan
// visits them from 8 down to 2, and offset 10 is skipped, its state of $33 untouched.
TEST_F(ContactTest, ScanOrderAndPlayerHeightGate) {
  gh_stub_fn(0x009E73, fake_obstacle);
  for (int y = 2; y <= 8; y += 2) {
    other(y, 0x89, 0, 0);
    w8((uint16_t)(0x0D30 + y), 0);
  }
  w8(0x0B0A, 0x89);  // slot 5 is never tested
  w16(0x0C6A, 0x0080);
  w16(0x0C5A, 0x0080);
  w8(0x0D3A, 0x33);
  scan();
  ASSERT_EQ(s_obstacle_slots.size(), 4u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(s_obstacle_slots[i] >> 8, 8 - 2 * i);
  EXPECT_EQ(r8(0x0D3A), 0x33);
  // The player in the air: nothing tested, every state kept, even for a slot that left.
  s_obstacle_slots.clear();
  // A player height of $10 or more skips the whole scan. At $0F the scan runs again: slot offset
  // 2, whose status is now 0, has its state cleared, while the others stay at state 2.
  w8(0x0BC1, 0x10);
  w8(0x0D32, 0x01);
  w8(0x0B02, 0x00);
  scan();
  EXPECT_TRUE(s_obstacle_slots.empty());
  EXPECT_EQ(r8(0x0D32), 0x01);
  EXPECT_EQ(r8(0x0D38), 0x02);
  w8(0x0BC1, 0x0F);
  scan();
  EXPECT_EQ(r8(0x0D32), 0x00);
  EXPECT_EQ(s_obstacle_slots.size(), 0u) << "states 2 are handled already";
}

// The case index is built from bits. Bit 1 means the other is on the left, and bit 2 that its row
// is greater, which also puts it first in DP $11/$12. Bit 3 is set for the direction differences
// the cases mark, and bit 4 when the player is slower. For example, "all bits" gives 2 + 4 + 8 +
// $10 = $1E.
TEST_F(ContactTest, CaseIndexOfASideContact) {
  stub_responses();
  struct Case {
    const char *name;
    int rows, cols;
    uint8_t player_dir, other_dir, player_speed, other_speed;
    uint8_t index, first, second;
  } cases[] = {
      {"equal rows, right", 0, 30, 0x00, 0x00, 0x05, 0x05, 0x00, 0x00, 0x08},
      {"other lower, left", 5, -30, 0x00, 0x00, 0x05, 0x05, 0x06, 0x08, 0x00},
      {"other higher", -5, 30, 0x00, 0x00, 0x05, 0x05, 0x00, 0x00, 0x08},
      {"direction +$30", 0, 30, 0x10, 0x40, 0x05, 0x05, 0x08, 0x00, 0x08},
      {"direction +$2F", 0, 30, 0x10, 0x3F, 0x05, 0x05, 0x00, 0x00, 0x08},
      {"direction +$8F", 0, 30, 0x00, 0x8F, 0x05, 0x05, 0x08, 0x00, 0x08},
      {"direction +$90", 0, 30, 0x00, 0x90, 0x05, 0x05, 0x00, 0x00, 0x08},
      {"direction $05 - $BA gives $0B", 0, 30, 0xBA, 0x05, 0x05, 0x05, 0x00, 0x00, 0x08},
      {"direction $40 - $A0 gives $60", 0, 30, 0xA0, 0x40, 0x05, 0x05, 0x08, 0x00, 0x08},
      {"player slower", 0, 30, 0x00, 0x00, 0x04, 0x05, 0x10, 0x00, 0x08},
      {"all bits", 3, -25, 0x00, 0x50, 0x00, 0xFF, 0x1E, 0x08, 0x00},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    other(8, 0x88, c.rows, c.cols);
    w8(0x0D38, 0);
    w8(0x00C8, 0x04);
    w8(0x0BE1, c.player_dir);
    w8(0x0BE9, c.other_dir);
    w8(0x0B21, c.player_speed);
    w8(0x0B29, c.other_speed);
    s_response_cases.clear();
    s_response_addrs.clear();
    scan();
    ASSERT_EQ(s_response_cases.size(), 1u);
    EXPECT_EQ(s_response_cases[0], c.index);
    EXPECT_EQ(s_response_addrs[0], kResponses[(c.index / 2) % 6]);
    EXPECT_EQ(r8(0x0011), c.first);
    EXPECT_EQ(r8(0x0012), c.second);
    int dist = c.cols < 0 ? -c.cols : c.cols;
    EXPECT_EQ(r8(0x0014), dist);
    // For example, columns 30 give DP $14 = 30 and a word of ($2B - 30) << 8 = $0D00 at DP $17.
    EXPECT_EQ(r16(0x0017), (uint16_t)((0x2B - dist) << 8));
    EXPECT_EQ(r8(0x0D38), 0x00) << "cooldown: state stays 0";
  }
}

// Each response is entered with Y = 6, so the other slot's direction is at $0BE6 and its speed at
// $0B26. The responses differ in which direction words they set and in whether bit 15 of the
// $0C20/$0C26 words is set. With speeds $0300 and $0900 the amount is the $0240 limit.
TEST_F(ContactTest, SideResponsesShiftAndTurn) {
  struct Case {
    ZevazeFn *fn;
    uint16_t player_dir, other_dir, side;
  } cases[] = {
      {bank_00_BCA2_M0X1, 0xAE00, 0x1200, 0x0000}, {bank_00_BCB0_M0X1, 0x1400, 0xAC00, 0x8000},
      {bank_00_BCBE_M0X1, 0xAE00, 0x1200, 0x8000}, {bank_00_BCCC_M0X1, 0x1400, 0xAC00, 0x0000},
      {bank_00_BCDA_M0X1, 0xAE00, 0xAC00, 0x0000}, {bank_00_BCE8_M0X1, 0x1400, 0x1200, 0x8000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.side);
    w16(0x0BE0, 0x0100);
    w16(0x0BE6, 0xBF00);
    w16(0x0B20, 0x0300);
    w16(0x0B26, 0x0900);
    w8(0x0D51, 0x00);
    w16(0x0017, 0x1300);  // distance $18
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 1;
    g_cpu.y = 6;
    cycles_of(c.fn);
    EXPECT_EQ(r16(0x0BE0), c.player_dir);
    EXPECT_EQ(r16(0x0BE6), c.other_dir);
    EXPECT_EQ(r16(0x0C20), 0x0240 | c.side);
    EXPECT_EQ(r16(0x0C26), 0x0240 | c.side);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

// Uses $BCE8, which sets bit 15. Each word is $8000 plus the amount, which lies between $0080 and
// $0240. When bit 6 of $0D51 is set, the player's amount may differ from the other's, as the last
// case shows.
TEST_F(ContactTest, SideTurnAmount) {
  struct Case {
    uint16_t player_speed, other_speed;
    uint8_t turning;
    uint16_t player_word, other_word;
  } cases[] = {
      {0x0100, 0x0000, 0, 0x8080, 0x8080},  // $0040 raised to $0080
      {0x0000, 0x0900, 0, 0x8240, 0x8240},  // exactly $0240
      {0x0A00, 0x0200, 0, 0x8240, 0x8240},  // $0280 cut to $0240
      {0x0400, 0x0200, 0, 0x8100, 0x8100},
      {0x0400, 0x0200, 0x40, 0x8100, 0x8100},
      {0x0600, 0x0200, 0x40, 0x8100, 0x8180},  // the player's amount becomes $0100
  };
  for (const Case &c : cases) {
    w16(0x0B20, c.player_speed);
    w16(0x0B24, c.other_speed);
    w8(0x0D51, c.turning);
    w16(0x0017, 0x0400);
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 1;
    g_cpu.y = 4;
    cycles_of(bank_00_BCE8_M0X1);
    EXPECT_EQ(r16(0x0C20), c.player_word) << c.player_speed;
    EXPECT_EQ(r16(0x0C24), c.other_word) << c.player_speed;
  }
}

// Slot offset 8 makes a side contact at columns 24, and slot offset 4 is 50 columns apart. After
// response $BCA2 returns, the scan goes on to offset 4, whose state of 2 is cleared. The 0x66
// cells next to both state bytes catch 16-bit stores.
TEST_F(ContactTest, SideJumpReturnsToTheScan) {
  // A real response through the table: the scan goes on with slots 3-1 afterwards.
  other(8, 0x88, 0, 24);
  other(4, 0x88, 0, 50);
  w8(0x0D34, 0x02);
  w8(0x0D35, 0x66);
  w8(0x0D39, 0x66);
  w16(0x0BE0, 0x0100);
  w16(0x0BE8, 0xBF00);
  uint16_t s = g_cpu.s;
  scan();  // no interpreter fallback, S balanced
  EXPECT_EQ(g_cpu.s, s);
  EXPECT_EQ(r8(0x0D38), 0x01);
  EXPECT_EQ(r8(0x0D39), 0x66);
  EXPECT_EQ(r8(0x0D34), 0x00) << "slot 2 tested after the response returned";
  EXPECT_EQ(r8(0x0D35), 0x66);
  EXPECT_EQ(r16(0x0BE0), 0xAE00) << "case 0 runs $BCA2";
}

// Table word 0 now points at $9100, which is not one of the six response entries, so the jump has
// to go through the interpreter.
TEST_F(ContactTest, UnknownResponseWordRunsInTheInterpreter) {
  // Case index 0 points at interpreted code: SEP #$20, LDA #$5A, STA $0EF0, RTS.
  gh_put(0x00, 0xBC82, {0x00, 0x91});
  gh_put(0x00, 0x9100, {0xE2, 0x20, 0xA9, 0x5A, 0x8D, 0xF0, 0x0E, 0x60});
  other(8, 0x88, 0, 24);
  other(4, 0x88, 0, 50);
  w8(0x0D34, 0x02);
  g_cpu.flag_m = 1;
  g_cpu.flag_x = 1;
  uint16_t s = g_cpu.s;
  uint64_t hits = interp_tier_hit_count();
  // Called directly instead of through cycles_of, so a caller's two-byte return address is pushed
  // by hand. S must come back to its value before the push.
  zv_push16(&g_cpu, 0x8FFF);
  g_cpu.pushed_return_size = 2;
  bank_00_BB66_M1X1(&g_cpu);
  EXPECT_GT(interp_tier_hit_count(), hits);
  EXPECT_EQ(r8(0x0EF0), 0x5A);
  EXPECT_EQ(r8(0x0D38), 0x01);
  EXPECT_EQ(r8(0x0D34), 0x00);
  EXPECT_EQ(g_cpu.s, s);
}

// Y = 4 makes $0D55 the other slot's flag byte: bit 6 is ORed into both flag bytes, and X is
// preserved.
TEST_F(ContactTest, SpinImpulse) {
  w8(0x0013, 0x06);
  w8(0x0D51, 0x01);
  w8(0x0D55, 0x80);
  g_cpu.flag_m = 1;
  g_cpu.flag_x = 1;
  g_cpu.x = 0x3C;
  g_cpu.y = 4;
  cycles_of(bank_00_BE02_M1X1);
  // Vehicle 1 (DP $D1 = 2): player $0222 | side $40 << 8, other $0626 | $80 << 8.
  EXPECT_EQ(r16(0x0C20), 0x4222);
  EXPECT_EQ(r16(0x0C24), 0x8626);
  EXPECT_EQ(r8(0x0D51), 0x41);
  EXPECT_EQ(r8(0x0D55), 0xC0);
  EXPECT_EQ(g_cpu.x, 0x3C);
}

// The pair is slot offsets 0 and 6, with headings at $0BD1 and $0BD7. When the directions are
// exchanged, the speeds swap too. Then, as the crossing cases show, both speeds rise by $80 when
// their sum is below $0200: $0100 and $00F0 become $0170 and $0180. At a sum of $0200 they are
// left unchanged.
TEST_F(ContactTest, SpeedStep) {
  struct Case {
    const char *name;
    uint8_t heading_x, heading_y;
    uint16_t speed_x, speed_y;
    uint16_t speed_x_after, speed_y_after;
    bool exchanged;
  } cases[] = {
      {"crossing, slow pair", 0x60, 0x00, 0x0100, 0x00F0, 0x0170, 0x0180, true},
      {"crossing, sum $01FF", 0x30, 0x00, 0x0100, 0x00FF, 0x017F, 0x0180, true},
      {"crossing, sum $0200", 0x8F, 0x00, 0x0100, 0x0100, 0x0100, 0x0100, true},
      {"from behind, equal", 0x2F, 0x00, 0x0500, 0x0500, 0x0480, 0x0580, true},
      {"heading $90 apart", 0x90, 0x00, 0x0500, 0x0500, 0x0480, 0x0580, true},
      {"borrowed heading $05 - $BA", 0x05, 0xBA, 0x0500, 0x0500, 0x0480, 0x0580, true},
      {"push apart stops at 0", 0x10, 0x00, 0x0050, 0x0060, 0x0000, 0x0400, false},
      {"faster first: exchanged, far apart", 0x10, 0x00, 0x0800, 0x0200, 0x0200, 0x0800, true},
      {"slower first, close speeds", 0x10, 0x00, 0x0300, 0x0380, 0x0280, 0x0400, false},
      {"least speed raises $03FF", 0x10, 0x00, 0x0000, 0x03FF, 0x0000, 0x0400, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w8(0x0011, 0x00);
    w8(0x0012, 0x06);
    w8(0x0D20, 0x00);
    w8(0x0BD1, c.heading_x);
    w8(0x0BD7, c.heading_y);
    w16(0x0B20, c.speed_x);
    w16(0x0B26, c.speed_y);
    w16(0x0BE0, 0x1000);
    w16(0x0BE6, 0x2000);
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    cycles_of(bank_00_BD51_M1X1);
    EXPECT_EQ(r16(0x0B20), c.speed_x_after);
    EXPECT_EQ(r16(0x0B26), c.speed_y_after);
    EXPECT_EQ(r16(0x0BE0), c.exchanged ? 0x2000 : 0x1000);
    EXPECT_EQ(r16(0x0BE6), c.exchanged ? 0x1000 : 0x2000);
    // Each case leaves $0D20 at $0A and X, Y at the pair's offsets 0 and 6.
    EXPECT_EQ(r8(0x0D20), 0x0A);
    EXPECT_EQ(g_cpu.x, 0x00);
    EXPECT_EQ(g_cpu.y, 0x06);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

// The exactly listed speed subroutines, X = 0 and Y = 6 (no index crosses a page): the
// exchange 2 x 31 + RTS, both-faster 2 x 16 + RTS, least speed 10 + the raise (9) or the
// taken BCS (1), + RTS.
TEST_F(ContactTest, SpeedSubroutineCycles) {
  struct Case {
    const char *name;
    ZevazeFn *fn;
    uint16_t speed_y;
    uint64_t cycles;
  } cases[] = {
      {"exchange", bank_00_BDA7_M0X1, 0x0300, 68},
      {"both faster", bank_00_BDC4_M0X1, 0x0300, 38},
      {"least speed raised", bank_00_BDF3_M0X1, 0x03FF, 25},
      {"least speed kept", bank_00_BDF3_M0X1, 0x0400, 17},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w16(0x0B20, 0x0200);
    w16(0x0B26, c.speed_y);
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 1;
    g_cpu.x = 0x00;
    g_cpu.y = 0x06;
    // The totals count RTS as 6 cycles. For example, 2 x 31 + 6 = 68 for the exchange and 10 + 9 +
    // 6 = 25 for a raised least speed.
    EXPECT_EQ(cycles_of(c.fn), c.cycles);
  }
}

}  // namespace
