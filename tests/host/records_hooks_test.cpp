/*
 * Drives the records hooks through whole simulated frames: a Game holds work RAM, a 2,048-byte
 * cartridge RAM whose first 512 bytes start as a fresh battery image, and a book started over
 * them. Each frame calls the before hook and then the after hook. Tests set mode, slot and split
 * bytes in work RAM, or rewrite cartridge RAM between the two calls, to reach the case under test.
 * Races, erasing, the records view, input paging, flushing into the extension and restarting from
 * a saved image are each checked through the book's fields.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/records_codec.h"
#include "host/records_hooks.h"
#include "records_fixture.h"

namespace {

// Input bit masks passed to HovraRecordsInput; on the records screen the tests expect left and
// right to be hidden and A to pass through.
enum { kLeft = 0x040, kRight = 0x080, kA = 0x100 };

// Work RAM, cartridge RAM and a book, stepped like the main loop steps a game frame.
struct Game {
  std::vector<uint8_t> wram = std::vector<uint8_t>(0x20000, 0);
  // 2,048 bytes: the 512-byte battery image followed by the records extension; the first test
  // shows that a smaller buffer leaves the book inactive and unwritable.
  std::vector<uint8_t> cart = std::vector<uint8_t>(2048, 0);
  HovraRecords book;

  // reference: the signature the book is started with.
  explicit Game(bool writable = true, const uint8_t *reference = kTestSignature) {
    BatteryImage img;
    memcpy(cart.data(), img.bytes, 512);
    // The book is started before any frame, so it stays inactive until an after-frame hook sees
    // valid battery RAM.
    HovraRecordsStart(&book, cart.data(), cart.size(), writable, reference);
  }
  void Mode(int mode, int sub) {
    wram[kHovraWramGameMode] = (uint8_t)mode;
    wram[kHovraWramGameSubmode] = (uint8_t)sub;
  }
  // The book numbers a course group * 5 + course, so (1, 3) is book course 8 and (2, 4) is 14.
  void Slot(int group, int course) {
    wram[kHovraWramRecordsGroup] = (uint8_t)group;
    wram[kHovraWramRecordsCourse] = (uint8_t)course;
  }
  // Split times are cumulative from the race start, three BCD bytes each: minutes, seconds,
  // hundredths.
  void Split(int lap, uint8_t min, uint8_t sec, uint8_t hun) {
    uint8_t *p = &wram[kHovraWramLapSplitTimes + 3 * lap];
    p[0] = min;
    p[1] = sec;
    p[2] = hun;
  }
  void Before() { HovraRecordsBeforeFrame(&book, wram.data(), cart.data(), cart.size()); }
  void After() { HovraRecordsAfterFrame(&book, wram.data(), cart.data(), cart.size()); }
  // A frame in which the game changes no RAM between the two hooks.
  void Frame() {
    Before();
    After();
  }
  // Runs a race on (group, course) to its finish with the given five BCD split times.
  void Race(int group, int course, int machine, const uint8_t splits[5][3]) {
    Mode(2, 0);  // race set-up ends the previous race
    Frame();
    Mode(2, 2);
    Slot(group, course);
    wram[kHovraWramVehicleChoice] = (uint8_t)machine;
    wram[kHovraWramLapsCompleted] = 0;
    wram[kHovraWramRaceStatus] = 0;
    Frame();
    for (int i = 0; i < 5; i++) Split(i, splits[i][0], splits[i][1], splits[i][2]);
    wram[kHovraWramLapsCompleted] = 5;
    wram[kHovraWramRaceStatus] = 0x80;
    Frame();
  }
};

// Cumulative splits of 0:30 to 2:30, so every lap is 30 s: the race is 15000 cs and the best lap
// 3000 cs.
const uint8_t kThirtySeconds[5][3] = {
    {0, 0x30, 0}, {1, 0x00, 0}, {1, 0x30, 0}, {2, 0x00, 0}, {2, 0x30, 0}};

TEST(RecordsHooks, BookBecomesActiveFromValidBatteryRam) {
  Game g;
  EXPECT_EQ(g.book.active, 0);
  // The first frame finds valid battery RAM and activates the book, which comes out dirty.
  g.Frame();
  EXPECT_EQ(g.book.active, 1);
  EXPECT_EQ(g.book.dirty, 1);
  // 300 bytes cannot hold battery RAM plus extension, so this book never activates and is not
  // writable.
  std::vector<uint8_t> small(300, 0);
  HovraRecords book;
  HovraRecordsStart(&book, small.data(), small.size(), 1, kTestSignature);
  HovraRecordsAfterFrame(&book, g.wram.data(), small.data(), small.size());
  EXPECT_EQ(book.active, 0);
  EXPECT_EQ(book.writable, 0);
}

// The battery RAM counts as the game's by the signature the book was started with (the one the
// ROM holds), not by any fixed text.
TEST(RecordsHooks, BatteryRamIsJudgedByTheBooksReference) {
  const struct {
    const char *name;
    const uint8_t *framed, *reference;
    bool valid;
  } cases[] = {
      {"the ROM's own signature", kOtherSignature, kOtherSignature, true},
      {"another cartridge's signature", kTestSignature, kOtherSignature, false},
      {"no reference", kOtherSignature, nullptr, false},
  };
  for (const auto &c : cases) {
    Game g(true, c.reference);
    BatteryImage img(c.framed);
    img.Time(4, 0, 3, 8125);
    // The Game's default image is replaced before the first frame, so activation judges c.framed
    // against c.reference.
    memcpy(g.cart.data(), img.bytes, 512);
    g.Frame();
    EXPECT_EQ(g.book.active, c.valid) << c.name;
    EXPECT_EQ(g.book.times[4][3][0], c.valid ? 8125 : E) << c.name << ": the game's time merged";
    // After a flush the extension holds the merge; a battery RAM change behind it is merged at
    // the next start by the same reference.
    if (!c.valid) continue;
    ASSERT_EQ(HovraRecordsFlush(&g.book, g.cart.data(), g.cart.size()), 1);
    BatteryImage later(c.framed);
    later.Time(4, 0, 3, 8125).Time(7, 10, 0, 2345);
    memcpy(g.cart.data(), later.bytes, 512);
    HovraRecords again;
    // Entry 10 of course 7 is machine 0's lap slot, so the new 2345 lands at index 10 of
    // times[7][0].
    HovraRecordsStart(&again, g.cart.data(), g.cart.size(), 1, c.reference);
    EXPECT_EQ(again.times[7][0][10], 2345) << c.name;
    // Battery RAM framed with kOtherSignature fails against kTestSignature, so only the
    // extension's times load.
    HovraRecordsStart(&again, g.cart.data(), g.cart.size(), 1, kTestSignature);
    EXPECT_EQ(again.times[7][0][10], E) << c.name << ": not merged against another reference";
    EXPECT_EQ(again.times[4][3][0], 8125) << c.name << ": the extension still loads";
  }
}

TEST(RecordsHooks, FinishedRaceEntersTheBookOnce) {
  Game g;
  g.Race(1, 3, 2, kThirtySeconds);
  // Index 0 holds race times and index 10 starts the best-lap list.
  const uint16_t *list = g.book.times[8][2];
  EXPECT_EQ(list[0], 15000);
  EXPECT_EQ(list[10], 3000);
  EXPECT_EQ(g.book.last_result[8].machine, 2);
  EXPECT_EQ(g.book.last_result[8].race_rank, 1);
  EXPECT_EQ(g.book.last_result[8].lap_rank, 1);
  EXPECT_EQ(g.book.race_recorded, 1);
  g.Frame();
  EXPECT_EQ(list[1], E);  // not a second time
  // The next race on the course ranks behind the first.
  g.Mode(3, 0);
  // Mode 3 disarms the race.
  g.Frame();
  EXPECT_EQ(g.book.race_armed, 0);
  g.Race(1, 3, 2, kThirtySeconds);
  EXPECT_EQ(list[1], 15000);
  // An equal time ranks behind the one already in the list, so both ranks are 2.
  EXPECT_EQ(g.book.last_result[8].race_rank, 2);
  EXPECT_EQ(g.book.last_result[8].lap_rank, 2);
}

TEST(RecordsHooks, BestLapIsTheFirstSmallest) {
  const uint8_t splits[5][3] = {{0, 0x40, 0}, {1, 0x10, 0}, {1, 0x50, 0}, {2, 0x20, 0}, {3, 0x00, 0}};
  Game g;  // laps 40, 30, 40, 30, 40 seconds
  // The 30 s laps are the second and fourth; the best lap recorded is 3000 cs, and the total of
  // 3:00.00 is 18000 cs.
  g.Race(0, 0, 0, splits);
  EXPECT_EQ(g.book.times[0][0][0], 18000);
  EXPECT_EQ(g.book.times[0][0][10], 3000);
}

TEST(RecordsHooks, RacesThatMustNotBeRecorded) {
  const struct {
    const char *name;
    int race_type, demo, group, machine;
  } cases[] = {
      {"race type 2", 2, 0, 0, 0},
      {"attract demo", 0, 1, 0, 0},
      {"course group 3", 0, 0, 3, 0},
      {"machine 4", 0, 0, 0, 4},
  };
  // Each case makes one condition fail; group 3 would give book course 15, past the 15 courses.
  for (const auto &c : cases) {
    Game g;
    g.wram[kHovraWramRaceType] = (uint8_t)c.race_type;
    g.wram[kHovraWramDemoPlay] = (uint8_t)c.demo;
    g.Race(c.group, 0, c.machine, kThirtySeconds);
    // No list of any course or machine may gain a time, and the race must not be left armed.
    for (int course = 0; course < 15; course++)
      for (int m = 0; m < 4; m++) EXPECT_EQ(g.book.times[course][m][0], E) << c.name;
    EXPECT_EQ(g.book.race_armed, 0) << c.name;
  }
}

TEST(RecordsHooks, UnreadableSplitsAreRetriedNextFrame) {
  Game g;
  uint8_t bad[5][3];
  memcpy(bad, kThirtySeconds, sizeof bad);
  // 0x5A is not BCD, so the fourth split cannot be read and the race waits.
  bad[3][1] = 0x5A;
  g.Race(0, 1, 1, bad);
  EXPECT_EQ(g.book.race_recorded, 0);
  EXPECT_EQ(g.book.times[1][1][0], E);
  g.Split(3, 2, 0x00, 0);  // readable now, but the third split is made later than the fourth
  g.Split(2, 2, 0x25, 0);
  g.Frame();
  EXPECT_EQ(g.book.race_recorded, 0);
  // Back to 1:30.00: all five splits are readable and rising, so this frame records 15000 cs.
  g.Split(2, 1, 0x30, 0);
  g.Frame();
  EXPECT_EQ(g.book.race_recorded, 1);
  EXPECT_EQ(g.book.times[1][1][0], 15000);
}

TEST(RecordsHooks, GameSaveMakesTheBookDirty) {
  Game g;
  g.Frame();
  g.book.dirty = 0;
  // The battery write happens between the hooks in sub-mode 4, as a game save would.
  g.Mode(0, 4);
  g.Before();
  BatteryImage img;
  img.Time(2, 0, 1, 9000);
  memcpy(g.cart.data(), img.bytes, 512);
  g.After();
  EXPECT_EQ(g.book.dirty, 1);
  g.book.dirty = 0;
  // An unchanged battery image between the hooks leaves the book clean.
  g.Frame();
  EXPECT_EQ(g.book.dirty, 0);
  // A write that leaves the battery RAM invalid mid-way is not followed.
  g.Before();
  g.cart[0] = 0;
  g.After();
  EXPECT_EQ(g.book.dirty, 0);
}

TEST(RecordsHooks, EraseConfirmationClearsAllMachinesOfTheViewCourse) {
  Game g;
  g.Race(1, 2, 0, kThirtySeconds);
  g.Race(1, 2, 3, kThirtySeconds);
  g.Race(1, 1, 3, kThirtySeconds);
  g.Mode(0, 4);
  g.Slot(1, 2);
  // Slot (1, 2) is book course 7; sub-mode 4 opens the view on it.
  g.Frame();
  EXPECT_EQ(g.book.view_active, 1);
  EXPECT_EQ(g.book.view_course, 7);
  g.Mode(0, 6);
  g.wram[kHovraWramMenuCursor] = 1;  // cursor on "no": leaving does not erase
  g.Before();
  // Sub-mode 6 is the erase screen; Before notes it, and with the cursor on no, no erase is
  // pending.
  EXPECT_EQ(g.book.erase_screen, 1);
  EXPECT_EQ(g.book.erase_pending, 0);
  // Returning to sub-mode 4 is when an erase would happen.
  g.Mode(0, 4);
  g.After();
  EXPECT_EQ(g.book.times[7][0][0], 15000);
  g.Mode(0, 6);
  // Cursor 0: leaving now clears every machine of course 7, resets its last result and dirties the
  // book, while course 6 keeps its time.
  g.wram[kHovraWramMenuCursor] = 0;
  g.Before();
  // Cleared so the dirty check sees only the erase's effect.
  g.book.dirty = 0;
  g.Mode(0, 4);
  g.After();
  for (int m = 0; m < 4; m++) EXPECT_EQ(g.book.times[7][m][0], E);
  EXPECT_EQ(g.book.times[6][3][0], 15000);
  EXPECT_EQ(g.book.last_result[7].machine, 0);
  EXPECT_EQ(g.book.last_result[7].race_rank, 0);
  EXPECT_EQ(g.book.dirty, 1);
}

TEST(RecordsHooks, CourseErasedInBatteryRamIsClearedInTheBook) {
  Game g;
  BatteryImage img;
  img.Time(4, 0, 1, 9000).Time(5, 0, 1, 9500);
  memcpy(g.cart.data(), img.bytes, 512);
  g.Frame();  // activates and merges
  ASSERT_EQ(g.book.times[4][1][0], 9000);
  g.Mode(0, 5);
  g.Slot(0, 4);
  g.Before();
  // The game's blank, resealed, over course 4's first entry; during sub-mode 5 with slot (0, 4),
  // the book clears that course alone.
  img.Raw(4, 0, 0x09, 0x59, 0x99);
  memcpy(g.cart.data(), img.bytes, 512);
  g.After();
  EXPECT_EQ(g.book.times[4][1][0], E);
  EXPECT_EQ(g.book.times[5][1][0], 9500);
}

TEST(RecordsHooks, BookThatIsNotWritableFollowsNothing) {
  Game g(false);
  // Not writable: the book still activates, but no race enters it.
  g.Race(0, 0, 0, kThirtySeconds);
  EXPECT_EQ(g.book.active, 1);
  EXPECT_EQ(g.book.times[0][0][0], E);
}

TEST(RecordsHooks, InputPagesTheViewAndHidesLeftRight) {
  Game g;
  g.wram[kHovraWramVehicleChoice] = 2;
  g.Mode(0, 5);
  g.Frame();
  // Entering sub-mode 5 starts the view on the chosen machine, 2.
  EXPECT_EQ(g.book.view_selection, 2);
  int start = g.book.view_selection;
  // Right plus A, released after each press: right is hidden and A passes, and five pages bring
  // the view back to where it started.
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(HovraRecordsInput(&g.book, g.wram.data(), kRight | kA, 1), (uint32_t)kA);
    HovraRecordsInput(&g.book, g.wram.data(), 0, 1);
  }
  EXPECT_EQ(g.book.view_selection, start);
  HovraRecordsInput(&g.book, g.wram.data(), kLeft, 1);
  EXPECT_EQ(g.book.view_selection, 1);
  HovraRecordsInput(&g.book, g.wram.data(), kLeft, 1);  // held, not newly pressed
  EXPECT_EQ(g.book.view_selection, 1);

  const struct {
    const char *name;
    int mode, sub, bright;
    uint32_t previous, input, out;
    int selection;
  } cases[] = {
      {"dim screen: hidden, no paging", 0, 5, 0, 0, kRight, 0, 1},
      {"both held: no paging", 0, 5, 1, 0, kLeft | kRight, 0, 1},
      {"sub-mode 4: hidden, no paging", 0, 4, 1, 0, kRight, 0, 1},
      {"erase screen: hidden", 0, 6, 1, 0, kLeft | kA, kA, 1},
      {"outside the records screen", 2, 5, 1, 0, kRight, kRight, 1},
      {"right newly pressed", 0, 5, 1, kLeft, kRight, 0, 2},
  };
  // Each case starts from page 1; previous_input decides whether the press counts as new.
  for (const auto &c : cases) {
    g.book.view_selection = 1;
    g.book.previous_input = c.previous;
    g.Mode(c.mode, c.sub);
    EXPECT_EQ(HovraRecordsInput(&g.book, g.wram.data(), c.input, c.bright), c.out) << c.name;
    EXPECT_EQ(g.book.view_selection, c.selection) << c.name;
  }
}

TEST(RecordsHooks, ViewFollowsTheRecordsScreen) {
  Game g;
  g.Mode(0, 4);
  g.Slot(2, 4);
  g.Frame();
  EXPECT_EQ(g.book.view_active, 1);
  EXPECT_EQ(g.book.view_course, 14);
  g.Mode(0, 2);  // the interlude keeps it
  g.Slot(0, 0);
  g.Frame();
  EXPECT_EQ(g.book.view_active, 1);
  EXPECT_EQ(g.book.view_course, 14);
  // Sub-mode 3 ends the view.
  g.Mode(0, 3);
  g.Frame();
  EXPECT_EQ(g.book.view_active, 0);
  // Sub-mode 5 alone does not reopen it.
  g.Mode(0, 5);
  g.Slot(0, 5);
  g.Frame();
  EXPECT_EQ(g.book.view_active, 0);
}

TEST(RecordsHooks, TitleClearsLastResults) {
  Game g;
  g.Race(0, 2, 1, kThirtySeconds);
  EXPECT_EQ(g.book.last_result[2].race_rank, 1);
  // Mode 1, sub-mode 3 clears the last results.
  g.Mode(1, 3);
  g.Frame();
  EXPECT_EQ(g.book.last_result[2].race_rank, 0);
}

TEST(RecordsFlush, EncodesActiveWritableBooks) {
  Game g;
  g.Race(0, 0, 0, kThirtySeconds);
  ASSERT_EQ(g.book.dirty, 1);
  // A flush writes the extension and clears dirty; a fresh start from the same bytes then decodes
  // it with result 1 and needs no write.
  EXPECT_EQ(HovraRecordsFlush(&g.book, g.cart.data(), g.cart.size()), 1);
  EXPECT_EQ(g.book.dirty, 0);
  HovraRecords again;
  HovraRecordsStart(&again, g.cart.data(), g.cart.size(), 1, kTestSignature);
  EXPECT_EQ(again.decode_result, 1);
  EXPECT_EQ(again.active, 1);
  EXPECT_EQ(again.dirty, 0);
  EXPECT_EQ(again.times[0][0][0], 15000);

  g.book.dirty = 1;
  // 1,024 bytes are too few for the extension, so the flush fails.
  EXPECT_EQ(HovraRecordsFlush(&g.book, g.cart.data(), 1024), 0);
  g.book.times[0][0][1] = 100;  // out of order: cannot be encoded
  std::vector<uint8_t> before = g.cart;
  // A failed encode leaves cartridge RAM byte for byte as it was and keeps the book dirty.
  EXPECT_EQ(HovraRecordsFlush(&g.book, g.cart.data(), g.cart.size()), 0);
  EXPECT_EQ(g.cart, before);
  EXPECT_EQ(g.book.dirty, 1);

  // A book neither active nor writable has nothing to flush, and this counts as success.
  Game idle(false);
  EXPECT_EQ(HovraRecordsFlush(&idle.book, idle.cart.data(), idle.cart.size()), 1);
}

TEST(RecordsStart, MergesBatteryRamChangedBehindTheExtension) {
  Game g;
  g.Race(0, 0, 0, kThirtySeconds);
  HovraRecordsFlush(&g.book, g.cart.data(), g.cart.size());
  BatteryImage img;
  // 14000 beats the extension's 15000 for course 0, machine 0; entry 10 of course 3 is machine 1's
  // lap slot.
  img.Time(0, 0, 0, 14000).Time(3, 10, 1, 13000);
  memcpy(g.cart.data(), img.bytes, 512);
  HovraRecords book;
  HovraRecordsStart(&book, g.cart.data(), g.cart.size(), 1, kTestSignature);
  EXPECT_EQ(book.decode_result, 1);
  // The times merged from battery RAM are new to the extension, so the book is dirty at once.
  EXPECT_EQ(book.dirty, 1);
  EXPECT_EQ(book.times[0][0][0], 14000);
  EXPECT_EQ(book.times[0][0][1], 15000);
  EXPECT_EQ(book.times[3][1][10], 13000);

  g.cart[512 + 4] = 2;  // a newer format
  HovraRecordsStart(&book, g.cart.data(), g.cart.size(), 1, kTestSignature);
  // Decode result 3 leaves the book neither active nor writable.
  EXPECT_EQ(book.decode_result, 3);
  EXPECT_EQ(book.writable, 0);
  EXPECT_EQ(book.active, 0);
}

}  // namespace
