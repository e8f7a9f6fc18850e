// The post-race result list: set-up ($CBEA), rows one every 16 frames in both layouts with the
// row time and number ($CC41, $CDD7, $CE0D), the early end text and its extra ($CE2A), and the
// new-record blink while waiting for a confirm ($CD81, $CDBA, $CDCA).
#include "tests/game/post_race_fixture.h"

namespace {

using namespace post_race_fixture;

const uint8_t kRowYA[6] = {0x30, 0x3B, 0x46, 0x51, 0x5C, 0x6A};
const uint8_t kRowYB[6] = {0x28, 0x35, 0x42, 0x4F, 0x5C, 0x69};

struct ResultListTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    put_tables();
    install();
  }
  void TearDown() override {
    expect_call_widths();
    GameTest::TearDown();
  }
  // The row step's state after the set-up; result_entry lap k = {k, $k5, $k9}; row numbers.
  static void rows_state(uint8_t submode, uint8_t end_row) {
    gh_poke(0x7E0055, {submode, 2});
    gh_poke(0x7E00CD, {0x20, 0x00});
    gh_poke(0x7E004B, {0x10, 0x00});
    for (int k = 0; k < 6; k++)
      gh_poke(0x7E0960 + 3 * k, {(uint8_t)k, (uint8_t)(0x05 + 0x10 * k), (uint8_t)(0x09 + 0x10 * k)});
    gh_poke(0x7E0F30, {3, 9, 10, 42, 99, 1});
    gh_poke(0x7E0F38, {end_row});
  }
  // Frames of the row step until game_step moves on (at most 200); the frame numbers (from 1)
  // in which the time writer ran.
  static int run_rows(std::vector<int> *row_frames) {
    for (int f = 1; f <= 200; f++) {
      size_t before = calls_to(0x00D0B3).size();
      gh_poke(0x7E0046, {0xC0});
      step(bank_00_CC41);
      EXPECT_EQ(gh_peek(0x7E0046), 0x05) << f;
      if (calls_to(0x00D0B3).size() != before) row_frames->push_back(f);
      if (gh_peek(0x7E0056) != 2) return f;
    }
    return -1;
  }
};

TEST_F(ResultListTest, SetUpBySubMode) {
  for (uint8_t submode = 0; submode < 4; submode++) {
    SCOPED_TRACE(int(submode));
    g_calls.clear();
    gh_poke(0x7E0053, {3});
    gh_poke(0x7E0055, {submode, 1});
    gh_poke(0x7E0046, {0xC5});
    gh_poke(0x7E00CD, {0x99, 0x04});
    step(bank_00_CBEA);
    std::vector<uint32_t> want = {0x0086A9, 0x00C116, 0x00B164, 0x02C33C};
    if (submode & 1) want.push_back(0x02C3CD);
    want.push_back(0x00D107);
    EXPECT_EQ(call_order(), want);
    EXPECT_EQ(g_calls[0].m, 1) << "8-bit OAM reset";
    EXPECT_EQ(g_calls[2].m, 1) << "8-bit marker sprites";
    EXPECT_EQ(g_calls[1].x, 0) << "slot 0's palette row";
    EXPECT_EQ(g_calls[3].a & 0xFF, 3) << "result slot = course_choice";
    const Call &title = g_calls.back();
    EXPECT_EQ(title.m, 0);
    EXPECT_EQ(title.a, submode & 2 ? 0xA200 : 0xA100);
    EXPECT_EQ(gh_peek(0x7E0046), 0x80) << "bits 0-6 cleared, bit 7 kept";
    EXPECT_EQ(gh_peek(0x7E00CD), 0x20);
    EXPECT_EQ(gh_peek(0x7E00CE), 0x00);
    EXPECT_EQ(gh_peek(0x7E0056), 2);
  }
}

TEST_F(ResultListTest, LayoutARowsTake112Frames) {
  rows_state(1, 6);
  std::vector<int> frames;
  EXPECT_EQ(run_rows(&frames), 112) << "32 + 5 x 16";
  EXPECT_EQ(frames, (std::vector<int>{32, 48, 64, 80, 96, 112}));
  EXPECT_EQ(gh_peek(0x7E00CE), 6);
  EXPECT_EQ(gh_peek(0x7E0056), 3);
  std::vector<Call> times = calls_to(0x00D0B3);
  ASSERT_EQ(times.size(), 6u);
  // Each row: time then number, the digits one (X $B0) or two (X $A8, BCD) by the number.
  const uint8_t kNumbers[6] = {3, 9, 10, 42, 99, 1};
  const uint8_t kBcd[6] = {3, 9, 0x10, 0x42, 0x99, 1};
  std::vector<Call> one = calls_to(0x00D0DE), two = calls_to(0x00D0CF);
  size_t i1 = 0, i2 = 0;
  for (int r = 0; r < 6; r++) {
    SCOPED_TRACE(r);
    const Call &t = times[r];
    EXPECT_EQ(t.text_x, 0x48);
    EXPECT_EQ(t.text_y, kRowYA[r]);
    EXPECT_EQ(t.a >> 8, kAttr[r]) << "attribute in the high byte of A";
    EXPECT_EQ(t.m, 1);
    EXPECT_EQ(t.t0, r);
    EXPECT_EQ(t.t1, 0x05 + 0x10 * r);
    EXPECT_EQ(t.t2, 0x09 + 0x10 * r);
    EXPECT_EQ(gh_peek16(0x7E0F40 + 2 * r), t.cursor) << "where the row's time begins";
    const Call &d = kNumbers[r] < 10 ? one.at(i1++) : two.at(i2++);
    EXPECT_EQ(d.text_x, kNumbers[r] < 10 ? 0xB0 : 0xA8);
    EXPECT_EQ(d.text_y, kRowYA[r]);
    EXPECT_EQ(d.a & 0xFF, kBcd[r]);
    EXPECT_EQ(d.a >> 8, kAttr[r]);
  }
  EXPECT_EQ(i1, one.size());
  EXPECT_EQ(i2, two.size());
  // The total's label only before row 5.
  std::vector<Call> strings = calls_to(0x00D107);
  ASSERT_EQ(strings.size(), 1u);
  EXPECT_EQ(strings[0].a, 0xCD17);
  EXPECT_EQ(strings[0].m, 0);
  std::vector<uint32_t> order = call_order();
  EXPECT_EQ(order[order.size() - 3], 0x00D107u);
}

TEST_F(ResultListTest, LayoutBRowsHaveLabelsAndNoNumbers) {
  rows_state(2, 0x40);  // $0F38 = $40: no row matches, bit 7 clear
  std::vector<int> frames;
  EXPECT_EQ(run_rows(&frames), 112);
  std::vector<Call> times = calls_to(0x00D0B3), strings = calls_to(0x00D107);
  ASSERT_EQ(times.size(), 6u);
  ASSERT_EQ(strings.size(), 7u);
  EXPECT_EQ(strings[0].a, 0xCCE8) << "heading before row 0";
  for (int r = 0; r < 6; r++) {
    SCOPED_TRACE(r);
    EXPECT_EQ(strings[r + 1].a, 0xB310 + r);
    EXPECT_EQ(times[r].text_x, 0x80);
    EXPECT_EQ(times[r].text_y, kRowYB[r]);
    EXPECT_EQ(times[r].a >> 8, kAttr[r]);
  }
  EXPECT_TRUE(calls_to(0x00D0DE).empty());
  EXPECT_TRUE(calls_to(0x00D0CF).empty());
}

TEST_F(ResultListTest, EndTextEndsTheList) {
  struct Case {
    uint8_t end_row, reason, count;
    int rows;           // lap rows drawn before the end text
    uint16_t end_text;  // word at $CCD6 + reason
    int extra;          // -1: none; else the extra string's address, or 0x20 for digits
  } const kCases[] = {
      {0x80, 0, 0, 0, 0xB420, -1},
      {0x83, 2, 20, 0, 0xB421, -1},  // bit 7: at once, whatever the row
      {3, 6, 20, 3, 0xB423, -1},
      {3, 4, 7, 3, 0xB422, 0xB532},  // extra of row 3: $CCDE + 2 x (3 - 1)
      {5, 4, 0, 5, 0xB422, 0xB534},
      {0, 4, 19, 0, 0xB422, 0xCDDC},  // row 0: the word before the table, at $CDDC
      {2, 4, 20, 2, 0xB422, 0x20},    // the number 20 on row 2's line
      {0x80, 4, 20, 0, 0xB422, 0x20},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(testing::Message() << int(c.end_row) << " " << int(c.reason) << " " << int(c.count));
    g_calls.clear();
    rows_state(c.reason & 2 ? 0 : 1, c.end_row);
    gh_poke(0x7E0F39, {c.count, c.reason});
    gh_poke(0x7E00CF, {0x00});
    std::vector<int> frames;
    EXPECT_EQ(run_rows(&frames), 32 + 16 * c.rows) << "the end text ends the step in its frame";
    EXPECT_EQ((int)frames.size(), c.rows);
    EXPECT_EQ(gh_peek(0x7E00CE), c.rows) << "list_row stays";
    EXPECT_EQ(gh_peek(0x7E0056), 3);
    std::vector<Call> strings = calls_to(0x00D107);
    // The layout-A total label is not reached in these cases.
    ASSERT_FALSE(strings.empty());
    size_t end_index = strings.size() - (c.extra >= 0x100 ? 2 : 1);
    EXPECT_EQ(strings[end_index].a, c.end_text);
    EXPECT_EQ(strings[end_index].m, 0);
    if (c.extra >= 0x100) {
      EXPECT_EQ(strings.back().a, c.extra);
    }
    std::vector<Call> two = calls_to(0x00D0CF);
    if (c.extra == 0x20) {
      ASSERT_FALSE(two.empty());
      EXPECT_EQ(two.back().a & 0xFF, 0x20);
      EXPECT_EQ(two.back().text_x, 0xA8);
      EXPECT_EQ(two.back().text_y, kRowYA[c.rows]);
      EXPECT_EQ(g_calls.back().addr, 0x00D0CFu) << "the digits come last";
    } else {
      EXPECT_EQ(g_calls.back().addr, 0x00D107u);
    }
  }
}

TEST_F(ResultListTest, WaitBlinksNewRecordsByFrameCounter) {
  // Row k's time begins at $10 + $30 k; OAM attributes all $EE.
  for (int k = 0; k < 6; k++) gh_poke(0x7E0F40 + 2 * k, {(uint8_t)(0x10 + 0x30 * k), (uint8_t)((0x10 + 0x30 * k) >> 8)});
  struct Case {
    uint8_t place, lap, frame;
    int rows[2];  // blinking rows, -1 = none
  } const kCases[] = {
      {0, 0, 0x08, {5, -1}}, {0, 0, 0x07, {5, -1}}, {1, 0, 0x08, {-1, -1}}, {9, 0, 0x08, {-1, -1}},
      {10, 3, 0x18, {2, -1}}, {10, 1, 0x00, {0, -1}}, {0, 5, 0x0F, {5, 4}}, {10, 0, 0x08, {-1, -1}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(testing::Message() << int(c.place) << " " << int(c.lap) << " " << int(c.frame));
    for (int i = 0; i < 128; i++) gh_poke(0x7E0203 + 4 * i, {0xEE});
    gh_poke(0x7E0AD6, {c.place, c.lap});
    gh_poke(0x7E0051, {c.frame});
    gh_poke(0x7E0055, {0, 3});
    gh_poke(0x7E0067, {0, 0});
    step(bank_00_CD81);
    EXPECT_EQ(gh_peek(0x7E0056), 3);
    uint8_t blink = (c.frame & 8) ? 0x33 : 0;
    for (int i = 0; i < 128; i++) {
      int off = 4 * i, want = 0xEE;
      for (int r : c.rows)
        if (r >= 0 && off >= 0x10 + 0x30 * r && off < 0x10 + 0x30 * r + 48) want = blink ? blink : kAttr[r];
      ASSERT_EQ(gh_peek(0x7E0203 + off), want) << "entry " << i;
    }
  }
  // A confirm ends the step and stores nothing.
  for (int i = 0; i < 128; i++) gh_poke(0x7E0203 + 4 * i, {0xEE});
  gh_poke(0x7E0AD6, {0, 2});
  gh_poke(0x7E0051, {0x08});
  gh_poke(0x7E0067, {0x80, 0});
  step(bank_00_CD81);
  EXPECT_EQ(gh_peek(0x7E0056), 4);
  for (int i = 0; i < 128; i++) ASSERT_EQ(gh_peek(0x7E0203 + 4 * i), 0xEE);
}

// The aliases of the result list and records page routines: a state other than the routine's
// own variant hands the address to the interpreter (an RTS placed there runs).
TEST_F(ResultListTest, AliasesWithoutTheirVariantRunTheInterpreter) {
  struct {
    GhAlias *alias;
    uint16_t addr;
    uint8_t m, x;  // the routine's own variant
  } const kAliases[] = {{bank_00_CBEA, 0xCBEA, 1, 1}, {bank_00_CC41, 0xCC41, 1, 1}, {bank_00_CD81, 0xCD81, 1, 1},
                        {bank_00_CDBA, 0xCDBA, 1, 1}, {bank_00_CDCA, 0xCDCA, 1, 0}, {bank_00_CDD7, 0xCDD7, 1, 1},
                        {bank_00_CE0D, 0xCE0D, 1, 1}, {bank_00_CE2A, 0xCE2A, 0, 1}, {bank_00_CE67, 0xCE67, 1, 1},
                        {bank_00_CECD, 0xCECD, 1, 1}, {bank_00_CEFF, 0xCEFF, 1, 1}, {bank_00_CF43, 0xCF43, 1, 1},
                        {bank_00_CF85, 0xCF85, 1, 1}};
  for (const auto &a : kAliases) {
    gh_put_byte(0x00, a.addr, 0x60);
    for (int mx = 0; mx < 4; mx++) {
      uint8_t m = mx >> 1, x = mx & 1;
      if (m == a.m && x == a.x) continue;
      SCOPED_TRACE(testing::Message() << std::hex << a.addr << " m" << int(m) << " x" << int(x));
      handler_state();
      set_widths(m, x);
      uint64_t hits = interp_tier_hit_count();
      call_jsr(a.alias);
      EXPECT_GT(interp_tier_hit_count(), hits);
      EXPECT_EQ(g_cpu.s, 0x01FF);
    }
  }
}

}  // namespace
