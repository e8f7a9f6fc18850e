/*
 * Checks the records book's editing helpers: inserting one result into a course and machine's
 * sorted race and lap lists, refusing out-of-range results without touching the book, reading a
 * time from three bytes, clearing one course, and merging a course's four machines into one ranked
 * list that keeps each entry's machine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/records_book.h"
#include "records_fixture.h"

namespace {

TEST(RecordsInsert, PlacesAfterEqualsAndDropsTheLast) {
  HovraRecords book;
  EmptyBook(&book);
  uint16_t *race = book.times[3][1];
  EXPECT_EQ(HovraRecordsInsert(&book, 3, 1, 9000, 1700), 1);
  EXPECT_EQ(HovraRecordsInsert(&book, 3, 1, 8000, 1550), 1);
  // A total equal to an existing one goes after it, so both 9000 entries stay, and the lap 1600
  // lands between 1550 and 1700.
  EXPECT_EQ(HovraRecordsInsert(&book, 3, 1, 9000, 1600), 1);
  EXPECT_EQ(List(race, 4), (std::vector<uint16_t>{8000, 9000, 9000, E}));
  EXPECT_EQ(List(race + 10, 4), (std::vector<uint16_t>{1550, 1600, 1700, E}));
  // Eight smaller totals overflow the ten-entry race list, so the last of the earlier 9000s drops
  // off.
  for (int i = 0; i < 8; i++) HovraRecordsInsert(&book, 3, 1, 7000 + i, 1300);
  EXPECT_EQ(List(race + 7, 3), (std::vector<uint16_t>{7007, 8000, 9000}));  // one 9000 fell out
  // Both lists are full and end with values equal to the new ones; a result only goes before a
  // strictly larger entry, so nothing changes and the call returns 0.
  EXPECT_EQ(HovraRecordsInsert(&book, 3, 1, 9000, 1300), 0);  // strictly before nothing
  EXPECT_EQ(List(race + 10, 5), (std::vector<uint16_t>{1300, 1300, 1300, 1300, 1300}));
}

TEST(RecordsInsert, RefusesOutOfRangeResults) {
  const struct {
    const char *name;
    int course, machine;
    uint32_t total, lap;
  } cases[] = {
      {"course 15", 15, 0, 9000, 1500},        {"machine 4", 0, 4, 9000, 1500},
      {"total above 59,999", 0, 0, 60000, 1500}, {"lap of 2:00.00", 0, 0, 59999, 12000},
      {"total below five laps", 0, 0, 6000, 1201}, {"negative course", -1, 0, 9000, 1500},
  };
  // Each refusal must leave the times byte for byte as an empty book's; a lap of 1201 over five
  // laps is 6005, above the total of 6000.
  for (const auto &c : cases) {
    HovraRecords book;
    EmptyBook(&book);
    EXPECT_EQ(HovraRecordsInsert(&book, c.course, c.machine, c.total, c.lap), 0) << c.name;
    HovraRecords empty;
    EmptyBook(&empty);
    EXPECT_EQ(memcmp(book.times, empty.times, sizeof book.times), 0) << c.name;
  }
  HovraRecords book;
  EmptyBook(&book);
  EXPECT_EQ(HovraRecordsInsert(&book, 0, 0, 6000, 1200), 1);  // exactly five laps
}

TEST(RecordsTime, ReadsWorkRamResultTimes) {
  const struct {
    uint8_t b[3];
    int ok;
    uint32_t cs;
  } cases[] = {
      {{0x0A, 0x00, 0x00}, 0, 0},      {{0x00, 0x5A, 0x00}, 0, 0}, {{0x09, 0x59, 0x99}, 1, 59999},
      {{0x00, 0x60, 0x00}, 0, 0},      {{0x00, 0x00, 0x9A}, 0, 0}, {{0x00, 0x00, 0xA0}, 0, 0},
      {{0x01, 0x02, 0x03}, 1, 6203},   {{0x80, 0x00, 0x00}, 0, 0},
  };
  for (const auto &c : cases) {
    uint32_t cs = 77;
    EXPECT_EQ(HovraRecordsTime(c.b, &cs), c.ok) << (int)c.b[0] << " " << (int)c.b[1] << " " << (int)c.b[2];
    if (c.ok) {
      EXPECT_EQ(cs, c.cs);
    }
  }
}

TEST(RecordsClearTrack, EmptiesOneCourseOnly) {
  HovraRecordTimes t;
  memset(t, 0, sizeof t);
  HovraRecordsClearTrack(t, 15);
  HovraRecordsClearTrack(t, -1);
  for (int c = 0; c < 15; c++) EXPECT_EQ(t[c][0][0], 0);
  HovraRecordsClearTrack(t, 14);
  for (int m = 0; m < 4; m++)
    for (int i = 0; i < 15; i++) EXPECT_EQ(t[14][m][i], E);
  EXPECT_EQ(t[13][3][14], 0);
}

TEST(RecordsMixed, MergesMachinesLowerMachineFirstOnTies) {
  HovraRecords book;
  EmptyBook(&book);
  HovraRecordsInsert(&book, 2, 2, 6000, 1100);
  HovraRecordsInsert(&book, 2, 0, 6000, 1150);
  HovraRecordsInsert(&book, 2, 3, 5500, 1100);
  HovraRecordsMixedList mixed;
  HovraRecordsMixed(book.times, 2, &mixed);
  EXPECT_EQ(List(mixed.race, 4), (std::vector<uint16_t>{5500, 6000, 6000, E}));
  // On ties the lower machine comes first: machine 0's 6000 precedes machine 2's, and machine 2's
  // 1100 lap precedes machine 3's; unused entries carry machine 0xFF.
  EXPECT_EQ(std::vector<uint8_t>(mixed.race_machine, mixed.race_machine + 4), (std::vector<uint8_t>{3, 0, 2, 0xFF}));
  EXPECT_EQ(List(mixed.lap, 4), (std::vector<uint16_t>{1100, 1100, 1150, E}));
  EXPECT_EQ(std::vector<uint8_t>(mixed.lap_machine, mixed.lap_machine + 4), (std::vector<uint8_t>{2, 3, 0, 0xFF}));
  // Only the best ten survive across machines.
  for (int m = 0; m < 4; m++)
    for (int i = 0; i < 10; i++) HovraRecordsInsert(&book, 5, m, 7000 + 10 * i + m, 1000);
  HovraRecordsMixed(book.times, 5, &mixed);
  EXPECT_EQ(mixed.race[0], 7000);
  // Totals 7000+10i+m interleave the machines, so the best ten are 7000-7003, 7010-7013, 7020 and
  // 7021, the last from machine 1.
  EXPECT_EQ(mixed.race[9], 7021);
  EXPECT_EQ(mixed.race_machine[9], 1);
  HovraRecordsMixed(book.times, 15, &mixed);
  EXPECT_EQ(mixed.race[0], E);
  EXPECT_EQ(mixed.race_machine[0], 0xFF);
}

}  // namespace
