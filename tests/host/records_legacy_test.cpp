#include <gtest/gtest.h>

#include <vector>

#include "host/records_legacy.h"
#include "records_fixture.h"

namespace {

const uint16_t E = kHovraRecordEmpty;
std::vector<uint16_t> List(const uint16_t *p, int n) { return std::vector<uint16_t>(p, p + n); }

TEST(RecordsLegacyValid, ChecksSignaturesAndSumsOnly) {
  const struct {
    const char *name;
    int offset;  // byte to change, -1 none
    uint8_t value;
    bool reseal;
    int valid;
  } cases[] = {
      {"fresh image", -1, 0, false, 1},
      {"first signature", 2, 'x', true, 0},
      {"second signature damaged, sums fine", 0x1FD, 'x', true, 0},
      {"group 1 byte without its sum", 0x0B0, 0x12, false, 0},
      {"group 2 sum field", 0x1F8, 0x00, false, 0},
      {"setting byte is not tested", 0x1FA, 0x77, false, 1},
      {"entry content is not tested", 0x006, 0xFF, true, 1},
  };
  for (const auto &c : cases) {
    BatteryImage img;
    if (c.offset >= 0) img.bytes[c.offset] = c.value;
    if (c.reseal) img.Seal();
    EXPECT_EQ(HovraRecordsLegacyValid(img.bytes), c.valid) << c.name;
  }
}

TEST(RecordsLegacyMerge, DuplicatesCountAsAMultiset) {
  BatteryImage img;
  img.Time(6, 2, 1, 7000).Time(6, 3, 1, 7500).Time(6, 4, 1, 7500, 1).Time(6, 5, 2, 7500);
  HovraRecords book;
  EmptyBook(&book);
  EXPECT_EQ(HovraRecordsMergeLegacy(&book, img.bytes), 0);
  EXPECT_EQ(List(book.times[6][1], 4), (std::vector<uint16_t>{7000, 7500, 7500, E}));
  EXPECT_EQ(List(book.times[6][2], 2), (std::vector<uint16_t>{7500, E}));
  HovraRecordsMergeLegacy(&book, img.bytes);  // again: nothing new
  EXPECT_EQ(List(book.times[6][1], 4), (std::vector<uint16_t>{7000, 7500, 7500, E}));
  EXPECT_EQ(List(book.times[6][2], 2), (std::vector<uint16_t>{7500, E}));
}

TEST(RecordsLegacyMerge, SkipsUnusedAndMalformedEntries) {
  const struct {
    const char *name;
    uint8_t b0, b1, b2;
  } cases[] = {
      {"game's blank, used bit clear", 0x09, 0x59, 0x99},
      {"minutes 10", 0x8A, 0x00, 0x00},
      {"seconds digit A", 0x80, 0x5A, 0x00},
      {"seconds 60", 0x80, 0x60, 0x00},
      {"hundredths A0", 0x80, 0x00, 0xA0},
  };
  for (const auto &c : cases) {
    BatteryImage img;
    img.Raw(0, 0, c.b0, c.b1, c.b2);
    HovraRecords book;
    EmptyBook(&book);
    HovraRecordsMergeLegacy(&book, img.bytes);
    for (int m = 0; m < 4; m++) EXPECT_EQ(book.times[0][m][0], E) << c.name;
  }
  BatteryImage img;
  img.Raw(14, 10, 0xB1, 0x05, 0x07);  // machine 3, 1:05.07 best lap on the last course
  HovraRecords book;
  EmptyBook(&book);
  HovraRecordsMergeLegacy(&book, img.bytes);
  EXPECT_EQ(book.times[14][3][10], 6507);
}

TEST(RecordsLegacyMerge, InvalidImageMergesNothing) {
  BatteryImage img;
  img.Time(0, 0, 0, 5000);
  img.bytes[0x1FF] = 0;
  HovraRecords book;
  EmptyBook(&book);
  EXPECT_EQ(HovraRecordsMergeLegacy(&book, img.bytes), 0);
  EXPECT_EQ(book.times[0][0][0], E);
}

TEST(RecordsLegacyMerge, LongLapsShareOneSlotPerCourse) {
  BatteryImage first;
  first.Time(9, 10, 0, 13000);  // 2:10.00
  HovraRecords book;
  EmptyBook(&book);
  EXPECT_EQ(HovraRecordsMergeLegacy(&book, first.bytes), 0);
  EXPECT_EQ(book.times[9][0][10], 13000);

  BatteryImage second;
  second.Time(9, 10, 2, 12500);  // another long lap, would rank for machine 2
  EXPECT_EQ(HovraRecordsMergeLegacy(&book, second.bytes), 1);
  EXPECT_EQ(book.times[9][2][10], E);

  for (int i = 0; i < 5; i++) book.times[9][3][10 + i] = (uint16_t)(1000 + i);
  BatteryImage third;
  third.Time(9, 10, 3, 12500);  // would not enter machine 3's full list anyway
  EXPECT_EQ(HovraRecordsMergeLegacy(&book, third.bytes), 0);
}

TEST(RecordsLegacyMerge, SlowerTimesThanAFullListStayOut) {
  HovraRecords book;
  EmptyBook(&book);
  for (int i = 0; i < 10; i++) book.times[1][2][i] = (uint16_t)(5000 + i);
  std::vector<uint16_t> before = List(book.times[1][2], 10);
  BatteryImage img;
  img.Time(1, 0, 2, 9000);
  HovraRecordsMergeLegacy(&book, img.bytes);
  EXPECT_EQ(List(book.times[1][2], 10), before);
}

}  // namespace
