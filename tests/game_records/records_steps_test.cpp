// The course-records steps: the course choice ($03:8272), the display of one course ($8431)
// and the erase prompt ($8496). They run with the real cursor moves, cell marks, queue sets and
// first-record search of the front end; the confirm test, the sound request and the records
// erase of the battery RAM are stand-ins. The erase is also followed into the host's records
// book.
#include <string.h>

#include <set>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "host/records_hooks.h"
#include "hw/cart.h"
#include "tests/game/long_call.h"
#include "tests/game/menu_step_fakes.h"
#include "tests/game_records/records_cells.h"
#include "tests/host/records_fixture.h"

namespace {

using namespace menu_step_fakes;

uint16_t peek16(uint16_t a) { return gh_peek16(0x7E0000 + a); }
void steps_poke(uint16_t a, std::initializer_list<uint8_t> v) { gh_poke(0x7E0000 + a, v); }

uint16_t cell_vram(int c) { return (uint16_t)(0x2100 + 0x41 * c); }

int s_erase_calls;

// The records erase as the records store does it: the course named by records_slot gets its
// eleven times set to the empty $09 $59 $99 in the working copy, and the course and its
// group's new byte sum are written back to the battery RAM.
ZevazeResult fake_erase(CpuContext *ctx) {
  ZV_ENTER(0x02C3C6);
  ZV_CHARGE(6);
  gh_record_stub("bank_02_C3C6_M1X1", ctx);
  s_erase_calls++;
  int group = gh_peek(0x7E0EEB), course = gh_peek(0x7E0EEC);
  int off = HovraRecordsLegacyCourseOffset(5 * group + course);
  for (int j = 0; j < 11; j++) gh_poke(0x7F4800u + off + 3 * j, {0x09, 0x59, 0x99});
  int base = 0x005 + 167 * group;
  uint32_t sum = 0;
  for (int i = 0; i < 165; i++) sum += gh_peek(0x7F4800u + base + i);
  gh_poke(0x7F4800u + base + 165, {(uint8_t)sum, (uint8_t)(sum >> 8)});
  for (int i = 0; i < 33; i++) battery()[off + i] = gh_peek(0x7F4800u + off + i);
  battery()[base + 165] = (uint8_t)sum;
  battery()[base + 166] = (uint8_t)(sum >> 8);
  ZV_RTL(0x02C3C6);
}

struct RecordsStepsTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // The game's own record offsets, so the working copy has the battery RAM's layout.
    for (int i = 0; i < 15; i++) {
      uint16_t off = (uint16_t)HovraRecordsLegacyCourseOffset(i);
      gh_put(0x00, (uint16_t)(0x8874 + 2 * i), {(uint8_t)off, (uint8_t)(off >> 8)});
    }
    for (int c = 0; c < 16; c++)
      gh_put(0x03, (uint16_t)(0x83A0 + 2 * c), {(uint8_t)cell_vram(c), (uint8_t)(cell_vram(c) >> 8)});
    gh_put(0x03, 0x839C, {0x11, 0x22, 0x5A, 0x3C});
    for (int i = 0; i < 0x60; i++) gh_put_byte(0x03, (uint16_t)(0x8FDE + i), (uint8_t)(0x90 + i));
    gh_stub(0x03805B, kGhRtl);
    gh_stub_fn(0x038085, fake_confirm);
    gh_stub_fn(0x02C3C6, fake_erase);
    s_erase_calls = 0;
    image = BatteryImage();
    load_image();
    steps_poke(0x0051, {0x01});  // no blink toggle unless a test asks for one
  }
  // The working copy from `image` (the battery RAM too).
  void load_image() {
    for (int i = 0; i < kHovraBatteryRamSize; i++) gh_poke(0x7F4800u + i, {image.bytes[i]});
    memcpy(battery(), image.bytes, sizeof image.bytes);
  }
  void with_records(std::set<int> courses) {
    image = BatteryImage();
    int k = 0;
    for (int c : courses) image.Time(c, 0, c & 3, 6000 + 100 * c + k++);
    load_image();
  }
  // One frame of the step with the buttons newly pressed (DP $67 low = A, DP $68).
  void frame(GhAlias *alias, uint8_t pad68, uint8_t pad67 = 0) {
    steps_poke(0x0067, {pad67, pad68});
    handler_state();
    uint64_t hits = interp_tier_hit_count();
    gh_record(true);
    call_long(alias, 0x03);
    calls = stub_calls();
    sounds = stub_count("bank_03_805B");  // any width
    gh_record(false);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.db, 0x00);
  }
  void mode(uint8_t m, uint8_t sub, uint8_t step) { steps_poke(0x0054, {m, sub, step}); }
  BatteryImage image;
  Calls calls;
  int sounds = 0;
};

// ---- course choice ----

TEST_F(RecordsStepsTest, ChoiceMovesTheCursorWithItsMark) {
  struct {
    const char *name;
    std::set<int> with;
    uint8_t pad, from, to;
    int sounds;
  } const kCases[] = {
      {"Select moves down", {3, 8}, kSelect, 3, 8, 5},
      {"Select and Up move down", {3, 4}, kSelect | kUp, 3, 4, 1},
      {"Up", {3, 8}, kUp, 8, 3, 5},
      {"Down", {3, 4}, kDown, 3, 4, 1},
      {"Down and Left: Down only", {3, 4}, kDown | kLeft, 3, 4, 1},
      {"Left from 7 stays", {3, 8}, kLeft, 7, 7, 0},
      {"Right from 6 stays", {3, 8}, kRight, 6, 6, 0},
      {"Right from 3 to 13 without a record stays", {3, 8}, kRight, 3, 3, 0},
      {"Right from 5 reaches the exit cell", {}, kRight, 5, 15, 1},
      {"Left from the exit cell to 5 with a record", {5}, kLeft, 15, 5, 1},
      {"Left from the exit cell, 5 without one", {6}, kLeft, 15, 15, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    with_records(c.with);
    mode(0, 4, 3);
    steps_poke(0x00F2, {c.from});
    steps_poke(0x0046, {0x77});
    frame(bank_03_8272, c.pad);
    EXPECT_EQ(peek(0x00F2), c.to);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(peek16(0x0428), cell_vram(c.from)) << "entry 1 clears the old cell";
    EXPECT_EQ(peek16(0x042A), 0x839C);
    EXPECT_EQ(peek16(0x0420), cell_vram(c.to)) << "entry 0 marks the new one";
    EXPECT_EQ(peek16(0x0422), 0x839E);
    EXPECT_EQ(peek(0x009F), 2);
    EXPECT_EQ(peek(0x0046), 5);
    EXPECT_EQ(peek(0x0055), 4);
    EXPECT_EQ(peek(0x0054), 0);
  }
}

// The must-show frame: a press that leaves the cursor where it is still ends with the cell
// marked once V-blank has drained the queue.
TEST_F(RecordsStepsTest, ChoiceFrameThatDoesNotMoveLeavesTheCellMarked) {
  with_records({2});
  steps_poke(0x00F2, {2});
  gh_vram_fill(cell_vram(2), 1, 0x0000);
  frame(bank_03_8272, kLeft);
  handler_state();
  set_mx(0, 1);
  call_jsr(bank_00_84E0);
  EXPECT_EQ(gh_vram(cell_vram(2)), 0x3C5A);
}

TEST_F(RecordsStepsTest, ChoiceConfirm) {
  struct {
    const char *name;
    uint8_t cursor, pad68, pad67;
    uint8_t group, course, mode, sub, step, port0;
  } const kCases[] = {
      {"cell 14 by A", 14, 0, 0x80, 2, 4, 0, 5, 3, 0x05},
      {"cell 0 by Start with Down", 0, kStart | kDown, 0, 0, 0, 0, 5, 3, 0x05},
      {"cell 7 by B", 7, kB, 0, 1, 2, 0, 5, 3, 0x05},
      {"the exit cell", 15, 0, 0x80, 0xEE, 0xEE, 0, 0, 0, 0x85},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    with_records({0, 7, 14});
    mode(3, 4, 3);
    if (c.cursor != 15) steps_poke(0x0054, {0});
    steps_poke(0x00F2, {c.cursor});
    steps_poke(0x0053, {0xEE});
    steps_poke(0x0090, {0xEE});
    steps_poke(0x0060, {0});
    for (uint16_t a = 0x0420; a < 0x0430; a++) steps_poke(a, {0xEE});
    frame(bank_03_8272, c.pad68, c.pad67);
    EXPECT_EQ(peek(0x0090), c.group);
    EXPECT_EQ(peek(0x0053), c.course);
    EXPECT_EQ(peek(0x0054), c.mode);
    EXPECT_EQ(peek(0x0055), c.sub);
    EXPECT_EQ(peek(0x0056), c.step);
    EXPECT_EQ(peek(0x0046), c.port0);
    EXPECT_EQ(peek(0x0060), 2);
    EXPECT_EQ(peek(0x00F2), c.cursor);
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(peek16(0x0420), 0xEEEE) << "no mark on a confirm";
  }
}

TEST_F(RecordsStepsTest, ChoiceBlinksItsCursorSprites) {
  steps_poke(0x0051, {0x10});
  for (int i = 0; i < 5; i++) steps_poke((uint16_t)(0x025B + 4 * i), {0x20});
  frame(bank_03_8272, 0);
  for (int i = 0; i < 5; i++) EXPECT_EQ(peek((uint16_t)(0x025B + 4 * i)), 0x22) << i;
  EXPECT_EQ(peek(0x0303), 0x00) << "the display's sprites are not blinked";
}

// ---- display ----

TEST_F(RecordsStepsTest, DisplayConfirmLeavesTheRecordsScreens) {
  with_records({4});
  mode(0, 5, 1);
  steps_poke(0x00F2, {4});
  frame(bank_03_8431, kSelect | kUp, 0x80);
  EXPECT_EQ(peek(0x0054), 0);
  EXPECT_EQ(peek(0x0055), 2);
  EXPECT_EQ(peek(0x0056), 0);
  EXPECT_EQ(peek(0x0060), 2);
  EXPECT_EQ(peek(0x00F2), 4);
  EXPECT_EQ(sounds, 0);
  EXPECT_EQ((Calls{kConfirm}), calls);
}

TEST_F(RecordsStepsTest, DisplaySelectOpensTheErasePrompt) {
  with_records({4});
  mode(0, 5, 1);
  steps_poke(0x005A, {0});
  steps_poke(0x0060, {0});
  frame(bank_03_8431, kSelect);
  EXPECT_EQ(peek(0x0055), 6);
  EXPECT_EQ(peek(0x005A), 1);
  EXPECT_EQ(peek(0x0060), 0) << "no fade";
  EXPECT_EQ(peek(0x009F), 3);
  EXPECT_EQ(peek(0x0420), 0x90);
  EXPECT_EQ(peek(0x0437), 0x90 + 23);
  EXPECT_EQ(sounds, 1);
}

TEST_F(RecordsStepsTest, DisplayUpAndDownGoToAnotherCourseWithRecords) {
  struct {
    const char *name;
    std::set<int> with;
    uint8_t pad, from, to;
    int sub, sounds;
  } const kCases[] = {
      {"up", {2, 9, 12}, kUp, 9, 2, 4, 7 + 1},
      {"down", {2, 9, 12}, kDown, 9, 12, 4, 3 + 1},
      {"down from the last course skips the exit cell", {2, 9, 12}, kDown, 12, 2, 4, 3 + 3 + 1},
      {"up from the first course skips the exit cell", {2, 9, 12}, kUp, 2, 12, 4, 3 + 3 + 1},
      {"up with only the shown course", {6}, kUp, 6, 6, 4, 7 + 9 + 1},
      {"down with only the shown course", {6}, kDown, 6, 6, 4, 9 + 7 + 1},
      {"up with no record anywhere", {}, kUp, 6, 6, 5, 0},
      {"down with no record anywhere", {}, kDown, 6, 6, 5, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    with_records(c.with);
    mode(0, 5, 1);
    steps_poke(0x00F2, {c.from});
    steps_poke(0x0060, {0});
    steps_poke(0x0053, {0xEE});
    steps_poke(0x0090, {0xEE});
    frame(bank_03_8431, c.pad);
    EXPECT_EQ(peek(0x00F2), c.to);
    EXPECT_EQ(peek(0x0055), c.sub);
    EXPECT_EQ(peek(0x0060), c.sub == 4 ? 2 : 0);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(peek(0x0053), 0xEE) << "the choice cells are not changed here";
    EXPECT_EQ(peek(0x0090), 0xEE);
  }
}

// ---- erase prompt ----

TEST_F(RecordsStepsTest, PromptMovesItsChoice) {
  struct {
    const char *name;
    uint8_t pad, from, to;
    int count;
    uint8_t set;
  } const kCases[] = {
      {"up to erase", kUp, 1, 0, 2, 0x30},
      {"up at erase does nothing", kUp, 0, 0, -1, 0},
      {"down to keep", kDown, 0, 1, 2, 0x40},
      {"down at keep does nothing", kDown, 1, 1, -1, 0},
      {"select does nothing", kSelect, 0, 0, -1, 0},
      {"B does nothing", kB, 0, 0, -1, 0},
      {"Up and Down: Up", kUp | kDown, 1, 0, 2, 0x30},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    mode(0, 6, 1);
    steps_poke(0x005A, {c.from});
    steps_poke(0x009F, {0xEE});
    steps_poke(0x0420, {0xEE});
    frame(bank_03_8496, c.pad);
    EXPECT_EQ(peek(0x005A), c.to);
    EXPECT_EQ(peek(0x0055), 6);
    EXPECT_EQ(sounds, c.count < 0 ? 0 : 1);
    EXPECT_EQ(peek(0x009F), c.count < 0 ? 0xEE : c.count);
    EXPECT_EQ(peek(0x0420), c.count < 0 ? 0xEE : 0x90 + c.set);
  }
  // A is not read on the prompt.
  steps_poke(0x005A, {0});
  frame(bank_03_8496, 0, 0x80);
  EXPECT_EQ(s_erase_calls, 0);
  EXPECT_EQ(peek(0x0055), 6);
}

TEST_F(RecordsStepsTest, PromptKeepClosesWithoutTouchingTheRecords) {
  with_records({13});
  mode(0, 6, 1);
  steps_poke(0x005A, {1});
  steps_poke(0x0F6D, {3});
  frame(bank_03_8496, kStart);
  EXPECT_EQ(peek(0x0055), 5);
  EXPECT_EQ(peek(0x009F), 3);
  EXPECT_EQ(peek(0x0420), 0x90 + 0x18);
  EXPECT_EQ(s_erase_calls, 0);
  EXPECT_EQ(peek(0x0F6D), 3);
  EXPECT_EQ(gh_peek(0x7F4800u + HovraRecordsLegacyCourseOffset(13)) & 0x80, 0x80);
}

// The erase of group 2, course 3 through the step: the course's times empty with a new block
// sum in the battery RAM, its two row marks cleared, two sub-modes back; and the host's
// records book, watching the frame, empties the same course and keeps the others.
// The erase prompt's whole road for course 13 (group 2, course 3): keep, Up, Start; then the
// battery RAM, the marks, the sub-mode and the host's book. `store_call` names the records
// store's entry as the stand-in records it, or is null when the real store runs.
void erase_course_13(RecordsStepsTest &t, const char *store_call);

TEST_F(RecordsStepsTest, EraseEmptiesTheCourseAndTheHostBookFollows) {
  erase_course_13(*this, "bank_02_C3C6_M1X1");
  EXPECT_EQ(s_erase_calls, 1);
}

// The same erase through the real records store (course erase, write-back and group sum).
TEST_F(RecordsStepsTest, EraseThroughTheRecordsStoreKeepsTheBookInStep) {
  gh_stubs_clear();
  gh_stub(0x03805B, kGhRtl);
  gh_stub_fn(0x038085, fake_confirm);
  gh_put(0x00, 0x886E, {0x05, 0x00, 0xAC, 0x00, 0x53, 0x01});  // the three groups' blocks
  erase_course_13(*this, nullptr);
  EXPECT_EQ(s_erase_calls, 0);
}

void erase_course_13(RecordsStepsTest &t, const char *store_call) {
  BatteryImage &image = t.image;
  auto mode = [&](uint8_t m, uint8_t sub, uint8_t step) { t.mode(m, sub, step); };
  auto frame = [&](GhAlias *alias, uint8_t pad68) { t.frame(alias, pad68); };
  Calls &calls = t.calls;
  image = BatteryImage();
  image.Time(13, 0, 1, 7012).Time(13, 10, 1, 1345).Time(4, 0, 2, 6543).Time(14, 0, 3, 9876);
  t.load_image();
  static HovraRecords book;
  memset(&book, 0, sizeof book);
  HovraRecordsStart(&book, battery(), kGhSramSize, 1, kTestSignature);
  const uint8_t *wram = g_ram;
  mode(0, 6, 1);
  steps_poke(0x0052, {1});
  steps_poke(0x0EEB, {2, 3});
  uint16_t off13 = (uint16_t)HovraRecordsLegacyCourseOffset(13);
  steps_poke(0x0EED, {(uint8_t)off13, (uint8_t)(off13 >> 8)});
  steps_poke(0x0090, {2});
  steps_poke(0x0053, {3});
  for (uint16_t a = 0x0F60; a < 0x0F80; a++) steps_poke(a, {(uint8_t)(a & 0x0F)});
  steps_poke(0x005A, {1});
  // A frame on the prompt with the choice on keep activates the book from the battery RAM.
  HovraRecordsBeforeFrame(&book, wram, battery(), kGhSramSize);
  frame(bank_03_8496, 0);
  HovraRecordsAfterFrame(&book, wram, battery(), kGhSramSize);
  ASSERT_EQ(book.active, 1);
  ASSERT_EQ(book.times[13][1][0], 7012);
  ASSERT_EQ(book.times[4][2][0], 6543);
  // Up moves the choice to erase; then Start.
  HovraRecordsBeforeFrame(&book, wram, battery(), kGhSramSize);
  frame(bank_03_8496, kUp);
  HovraRecordsAfterFrame(&book, wram, battery(), kGhSramSize);
  ASSERT_EQ(peek(0x005A), 0);
  book.dirty = 0;
  HovraRecordsBeforeFrame(&book, wram, battery(), kGhSramSize);
  steps_poke(0x0060, {0});
  frame(bank_03_8496, kStart);
  HovraRecordsAfterFrame(&book, wram, battery(), kGhSramSize);

  if (store_call)
    EXPECT_EQ((Calls{kSound, store_call}), calls);
  else
    EXPECT_EQ((Calls{kSound}), calls);
  EXPECT_EQ(peek(0x0055), 4);
  EXPECT_EQ(peek(0x0060), 2);
  for (uint16_t a = 0x0F60; a < 0x0F80; a++)
    EXPECT_EQ(peek(a), (a == 0x0F6D || a == 0x0F7D) ? 0xFF : (a & 0x0F)) << std::hex << a;
  for (int j = 0; j < 11; j++) {
    const uint8_t *e = battery() + off13 + 3 * j;
    EXPECT_EQ(e[0], 0x09);
    EXPECT_EQ(e[1], 0x59);
    EXPECT_EQ(e[2], 0x99);
    EXPECT_EQ(gh_peek(0x7F4800u + off13 + 3 * j), 0x09);
  }
  EXPECT_EQ(HovraRecordsLegacyValid(battery(), kTestSignature), 1) << "the group's block sum is new";
  EXPECT_EQ(battery()[HovraRecordsLegacyCourseOffset(14)], image.bytes[HovraRecordsLegacyCourseOffset(14)]);
  for (int m = 0; m < kHovraMachineCount; m++)
    for (int k = 0; k < kHovraTimesPerList; k++) EXPECT_EQ(book.times[13][m][k], kHovraRecordEmpty);
  EXPECT_EQ(book.times[4][2][0], 6543);
  EXPECT_EQ(book.times[14][3][0], 9876);
  EXPECT_EQ(book.dirty, 1);
}

}  // namespace
