// The post-race course records page: set-up ($CE67), the icon uploads and the six rows from
// the battery-RAM working copy ($CECD, $CF85, $CF43), and the blink of a new top-five total
// and a new best lap while waiting for a confirm ($CEFF).
#include "tests/game/post_race_fixture.h"

namespace {

using namespace post_race_fixture;

// Row Y values matching the bytes put_tables writes at $CFE2.
const uint8_t kRowY[6] = {0x38, 0x48, 0x58, 0x68, 0x78, 0x98};
// Icon attribute and tile bytes matching $CFE8 and $CFEC, both indexed by bits 4-5 of a row's
// first time byte.
const uint8_t kIconAttr[4] = {0x31, 0x35, 0x39, 0x3D};
const uint8_t kIconTile[4] = {0xC0, 0xC4, 0xC8, 0xCC};

struct RecordsPageTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    put_tables();
    install();
  }
  void TearDown() override {
    expect_call_widths();
    GameTest::TearDown();
  }
};

// The step copies 128 bytes from $0F:$CD80 to $0680-$06FF. The $EE fill around them shows that
// neither $067F nor $0700 is written, and byte i being i × 5 + 1 makes any shifted copy fail.
TEST_F(RecordsPageTest, SetUpLoadsHeadingAndSpritePalettes) {
  for (int i = 0; i < 0x92; i++) gh_poke(0x7E0670 + i, {0xEE});
  gh_poke(0x7E0055, {3, 4});
  gh_poke(0x7E00CD, {0x07, 0x05});
  step(bank_00_CE67);
  EXPECT_EQ(call_order(), (std::vector<uint32_t>{0x0086A9, 0x00D107}));
  EXPECT_EQ(g_calls[0].m, 0) << "16-bit OAM reset";
  EXPECT_EQ(g_calls[1].a, 0xCE99);
  EXPECT_EQ(g_calls[1].m, 0);
  for (int i = 0; i < 128; i++) ASSERT_EQ(gh_peek(0x7E0680 + i), (uint8_t)(i * 5 + 1)) << i;
  EXPECT_EQ(gh_peek(0x7E067F), 0xEE);
  EXPECT_EQ(gh_peek(0x7E0700), 0xEE);
  EXPECT_EQ(gh_peek(0x7E00CD), 0x20);
  EXPECT_EQ(gh_peek(0x7E00CE), 0x00);
  EXPECT_EQ(gh_peek(0x7E0056), 5);
}

// A's low byte k picks the icon and its high byte $5A must be ignored; for k = 3 the two entries
// start with $5040 and $5140 and carry bank $0A. Carry is set before the call and must survive,
// since the routine pulls P back.
TEST_F(RecordsPageTest, IconUploadQueuesTwoHalvesAndKeepsP) {
  for (uint8_t k = 1; k <= 4; k++) {
    SCOPED_TRACE(int(k));
    for (int i = 0; i < 0x20; i++) gh_poke(0x7E0420 + i, {0xEE});
    gh_poke(0x7E009F, {0x83});
    handler_state();
    g_cpu.a = (uint16_t)(0x5A00 | k);
    g_cpu.flag_c = 1;
    g_cpu.flag_z = 0;
    uint64_t hits = interp_tier_hit_count();
    // Snapshots the state so that expect_only fails on any write outside the listed ranges, which
    // include both ends.
    GhStateGuard g;
    call_jsr(bank_00_CF43);
    // The two entries but their spare bytes, and the count.
    g.expect_only({gh_wram(0x0420, 0x0424), gh_wram(0x0426, 0x042C), gh_wram(0x042E, 0x042F), gh_wram(0x009F)});
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "P pulled back";
    uint16_t v = (uint16_t)(32 * (k - 1));
    uint8_t bank = (uint8_t)(0x08 + k - 1);
    EXPECT_EQ(gh_peek16(0x7E0420), 0x5000 + v);
    EXPECT_EQ(gh_peek16(0x7E0422), 0xEAA0);
    EXPECT_EQ(gh_peek(0x7E0424), bank);
    EXPECT_EQ(gh_peek(0x7E0425), 0xEE) << "spare byte";
    EXPECT_EQ(gh_peek16(0x7E0426), 0x0040);
    EXPECT_EQ(gh_peek16(0x7E0428), 0x5100 + v);
    EXPECT_EQ(gh_peek16(0x7E042A), 0xEAE0);
    EXPECT_EQ(gh_peek(0x7E042C), bank);
    EXPECT_EQ(gh_peek(0x7E042D), 0xEE);
    EXPECT_EQ(gh_peek16(0x7E042E), 0x0040);
    EXPECT_EQ(gh_peek(0x7E0430), 0xEE);
    EXPECT_EQ(gh_peek(0x7E009F), 2) << "the two entries replace the queue";
  }
}

// Frame plan: nothing for 27 frames, one icon upload per frame on frames 28-31, then one row on
// frame 32 and every 16 frames up to 112, when game_step becomes 6.
TEST_F(RecordsPageTest, RowsFromTheWorkingCopyWithIcons) {
  // Course records at offset $0021 of the working copy: totals 0-4 at 3r, the best lap at 30;
  // entry 2 unused (9:59.99 left by an emptied entry); bytes at offset 15 must not be read.
  const uint16_t kSlot = 0x0021;
  const uint8_t kEntries[6][3] = {{0x91, 0x12, 0x34}, {0xB2, 0x23, 0x45}, {0x09, 0x59, 0x99},
                                  {0x83, 0x34, 0x56}, {0xA4, 0x45, 0x67}, {0xB0, 0x56, 0x78}};
  for (int r = 0; r < 6; r++) {
    uint32_t a = 0x7F4800 + kSlot + (r == 5 ? 30 : 3 * r);
    gh_poke(a, {kEntries[r][0], kEntries[r][1], kEntries[r][2]});
  }
  // $EE at offset 15, where a sixth entry spaced 3r would sit, shows that row 5 is read from
  // offset 30.
  gh_poke(0x7F4800 + kSlot + 15, {0xEE, 0xEE, 0xEE});
  gh_poke(0x7E0EED, {(uint8_t)kSlot, 0x00});
  gh_poke(0x7E0055, {3, 5});
  gh_poke(0x7E00CD, {0x20, 0x00});
  gh_poke(0x7E004B, {0x30, 0x00});
  gh_poke(0x7E009F, {0x81});
  int end = -1;
  for (int f = 1; f <= 200 && end < 0; f++) {
    SCOPED_TRACE(f);
    size_t strings = calls_to(0x00D107).size();
    step(bank_00_CECD);
    if (f < 28) {
      EXPECT_EQ(gh_peek(0x7E009F), 0x81) << "nothing queued yet";
    }
    if (f >= 28 && f <= 31) {
      int k = 32 - f;  // 4, 3, 2, 1: machines 3, 2, 1, 0
      EXPECT_EQ(gh_peek(0x7E009F), 2);
      EXPECT_EQ(gh_peek16(0x7E0420), 0x5000 + 32 * (k - 1));
      EXPECT_EQ(gh_peek(0x7E0424), 0x08 + k - 1);
      gh_poke(0x7E009F, {0x00});  // the V-blank drain
    }
    bool row = calls_to(0x00D107).size() != strings;
    // A row is drawn only on frames 32, 48, … 112, each marked by a new string-writer call.
    EXPECT_EQ(row, f >= 32 && (f - 32) % 16 == 0);
    if (gh_peek(0x7E0056) != 5) end = f;
  }
  EXPECT_EQ(end, 112);
  EXPECT_EQ(gh_peek(0x7E0056), 6);
  EXPECT_EQ(gh_peek(0x7E009F), 0x00) << "no uploads after row 0";
  std::vector<Call> headings = calls_to(0x00D107), times = calls_to(0x00D0B3), icons = calls_to(0x00D1BD);
  ASSERT_EQ(headings.size(), 6u);
  ASSERT_EQ(times.size(), 6u);
  ASSERT_EQ(icons.size(), 5u);
  ASSERT_EQ(calls_to(0x00D1D5).size(), 1u);
  size_t icon = 0;
  for (int r = 0; r < 6; r++) {
    SCOPED_TRACE(r);
    EXPECT_EQ(headings[r].a, 0xB650 + r);
    EXPECT_EQ(headings[r].m, 0);
    const Call &t = times[r];
    EXPECT_EQ(t.text_x, 0x80);
    EXPECT_EQ(t.text_y, kRowY[r]);
    EXPECT_EQ(t.a >> 8, kAttr[r]);
    EXPECT_EQ(t.t0, kEntries[r][0]);
    EXPECT_EQ(t.t1, kEntries[r][1]);
    EXPECT_EQ(t.t2, kEntries[r][2]);
    EXPECT_EQ(t.xf, 1);
    if (kEntries[r][0] & 0x80) {
      int v = (kEntries[r][0] >> 4) & 3;
      const Call &i = icons[icon++];
      EXPECT_EQ(i.text_x, 0xC0);
      EXPECT_EQ(i.text_y, kRowY[r] - 2);
      EXPECT_EQ(i.a, kIconAttr[v] << 8 | kIconTile[v]);
    }
  }
  // Every row uses 3 + 7 + 1 OAM entries, used or not.
  EXPECT_EQ(gh_peek16(0x7E004B), 0x30 + 6 * 11 * 4);
}

TEST_F(RecordsPageTest, WaitBlinksTopFiveTotalAndBestLap) {
  // The words put_tables writes at $CF39: the OAM offset where each top-five row's total begins.
  const uint16_t kRowOffsets[5] = {0x24, 0x64, 0xA4, 0xE4, 0x124};
  struct Case {
    uint8_t place, lap, frame;
  } const kCases[] = {{0, 0, 0x08}, {4, 0, 0x00}, {2, 3, 0x1F}, {5, 0, 0x08}, {9, 1, 0x07}, {10, 0, 0x08}, {10, 5, 0x08}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(testing::Message() << int(c.place) << " " << int(c.lap) << " " << int(c.frame));
    // Every attribute byte starts at $EE, so any write outside the expected ranges shows.
    for (int i = 0; i < 128; i++) gh_poke(0x7E0203 + 4 * i, {0xEE});
    gh_poke(0x7E0AD6, {c.place, c.lap});
    gh_poke(0x7E0051, {c.frame});
    gh_poke(0x7E0055, {3, 6});
    gh_poke(0x7E0067, {0, 0});
    step(bank_00_CEFF);
    EXPECT_EQ(gh_peek(0x7E0056), 6);
    bool on = c.frame & 8;
    for (int i = 0; i < 128; i++) {
      int off = 4 * i, want = 0xEE;
      if (c.place < 5 && off >= kRowOffsets[c.place] && off < kRowOffsets[c.place] + 60)
        want = on ? 0x33 : kAttr[c.place];
      if (c.lap && off >= 0x1A0 && off < 0x1A0 + 48) want = on ? 0x33 : kAttr[5];
      ASSERT_EQ(gh_peek(0x7E0203 + off), want) << "entry " << i;
    }
  }
  // Earlier cases pressed nothing, so the step stayed at 6; a newly pressed Start in the second
  // byte ends the wait.
  gh_poke(0x7E0067, {0x00, 0x10});  // Start
  step(bank_00_CEFF);
  EXPECT_EQ(gh_peek(0x7E0056), 7);
}

}  // namespace
