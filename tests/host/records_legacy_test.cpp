/*
 * Checks the battery RAM side of the records: whether a 512-byte image is valid against a
 * reference signature, how that reference is read from ROM through the cartridge mapping, and how
 * HovraRecordsMergeLegacy folds entries into a book. Images come from BatteryImage, which writes
 * both signature copies and reseals the three group sums after every change. A test therefore
 * breaks validity only by editing bytes afterwards or by skipping the reseal. Merging runs only
 * for a valid image and returns 1 in the long-lap case below.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/records_legacy.h"
#include "hw/cart.h"
#include "hw/snes.h"
#include "records_fixture.h"

namespace {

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
  // Signatures sit at 0x000 and 0x1FB; the sums cover 165 bytes from 0x005, 0x0AC and 0x153 and
  // sit in the two bytes after each range, so 0x1F8 is the last sum's low byte and 0x1FA lies
  // outside every range.
  for (const auto &c : cases) {
    BatteryImage img;
    if (c.offset >= 0) img.bytes[c.offset] = c.value;
    // Resealing keeps the sums right, so the case tests only the byte it changed.
    if (c.reseal) img.Seal();
    EXPECT_EQ(HovraRecordsLegacyValid(img.bytes, kTestSignature), c.valid) << c.name;
  }
}

TEST(RecordsLegacyValid, SignatureIsTheReferenceGiven) {
  const uint8_t *kNone = nullptr;
  const struct {
    const char *name;
    const uint8_t *framed;     // the signature the image was written with
    int damaged;               // offset of a signature byte changed afterwards, -1 none
    const uint8_t *reference;  // what the image is tested against
    int valid;
  } cases[] = {
      {"other cartridge's own signature", kOtherSignature, -1, kOtherSignature, 1},
      {"the other signature against the usual one", kOtherSignature, -1, kTestSignature, 0},
      {"the usual signature against the other one", kTestSignature, -1, kOtherSignature, 0},
      {"first copy, first byte", kOtherSignature, 0x000, kOtherSignature, 0},
      {"first copy, the zero byte", kOtherSignature, 0x002, kOtherSignature, 0},
      {"second copy, last byte", kOtherSignature, 0x1FF, kOtherSignature, 0},
      {"no reference", kOtherSignature, -1, kNone, 0},
  };
  for (const auto &c : cases) {
    BatteryImage img(c.framed);
    // Flipping the low bit changes the byte even when it is zero.
    if (c.damaged >= 0) img.bytes[c.damaged] ^= 0x01;
    EXPECT_EQ(HovraRecordsLegacyValid(img.bytes, c.reference), c.valid) << c.name;
    HovraRecords book;
    EmptyBook(&book);
    // Time() reseals the sums but leaves a damaged signature damaged, so the merge follows the
    // same verdict.
    img.Time(3, 0, 1, 7123);
    HovraRecordsMergeLegacy(&book, img.bytes, c.reference);
    EXPECT_EQ(book.times[3][1][0], c.valid ? 7123 : E) << c.name << ": merged only when valid";
  }
}

// The signature comes from the ROM bytes a read of $00:8869-$886D gives, wherever the board puts
// them; without a ROM there is none.
TEST(RecordsRomSignature, ReadsTheGameTableThroughTheCartridgeMapping) {
  const struct {
    const char *name;
    CartType type;
    uint32_t offset;  // where the board maps $00:8869
  } cases[] = {
      {"LoROM", kCartLoRom, 0x0869},
      {"HiROM", kCartHiRom, 0x8869},
  };
  Snes *saved = g_snes;
  for (const auto &c : cases) {
    std::vector<uint8_t> rom(0x10000);
    // A pattern that is not the signature surrounds the five bytes, so only the right mapping
    // yields them.
    for (size_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i * 7 + 3);
    memcpy(&rom[c.offset], kOtherSignature, kHovraSignatureSize);
    Snes snes{};
    Cart *cart = cart_init(&snes);
    ASSERT_NE(cart, nullptr);
    ASSERT_EQ(cart_load(cart, c.type, rom.data(), (uint32_t)rom.size(), 0x800), 1);
    snes.cart = cart;
    // The signature is read through the global g_snes, which is swapped in and restored around
    // each case.
    g_snes = &snes;
    uint8_t out[kHovraSignatureSize];
    EXPECT_EQ(HovraRecordsRomSignature(out), out) << c.name;
    EXPECT_EQ(memcmp(out, kOtherSignature, sizeof out), 0) << c.name;
    g_snes = saved;
    cart_free(cart);
  }
  // With no system, the call returns nullptr and zeroes all five output bytes.
  g_snes = nullptr;
  uint8_t out[kHovraSignatureSize] = {1, 2, 3, 4, 5};
  EXPECT_EQ(HovraRecordsRomSignature(out), nullptr);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 5), std::vector<uint8_t>(5, 0));
  g_snes = saved;
}

TEST(RecordsLegacyMerge, DuplicatesCountAsAMultiset) {
  BatteryImage img;
  // Course 6: machine 1 gets 70.00, 75.00 and 75.00 s, one of them with race type 1, and machine 2
  // gets 75.00 s.
  img.Time(6, 2, 1, 7000).Time(6, 3, 1, 7500).Time(6, 4, 1, 7500, 1).Time(6, 5, 2, 7500);
  HovraRecords book;
  EmptyBook(&book);
  EXPECT_EQ(HovraRecordsMergeLegacy(&book, img.bytes, kTestSignature), 0);
  // Race type does not split the list: both 7500s land in machine 1's list.
  EXPECT_EQ(List(book.times[6][1], 4), (std::vector<uint16_t>{7000, 7500, 7500, E}));
  EXPECT_EQ(List(book.times[6][2], 2), (std::vector<uint16_t>{7500, E}));
  HovraRecordsMergeLegacy(&book, img.bytes, kTestSignature);  // again: nothing new
  // Equal times are matched by count, so the two 7500s already listed absorb the image's two.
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
  // Each case puts one entry at course 0, entry 0; none may reach any machine's list.
  for (const auto &c : cases) {
    BatteryImage img;
    img.Raw(0, 0, c.b0, c.b1, c.b2);
    HovraRecords book;
    EmptyBook(&book);
    HovraRecordsMergeLegacy(&book, img.bytes, kTestSignature);
    for (int m = 0; m < 4; m++) EXPECT_EQ(book.times[0][m][0], E) << c.name;
  }
  BatteryImage img;
  img.Raw(14, 10, 0xB1, 0x05, 0x07);  // machine 3, 1:05.07 best lap on the last course
  HovraRecords book;
  EmptyBook(&book);
  HovraRecordsMergeLegacy(&book, img.bytes, kTestSignature);
  // Entry 10 is the lap slot, so 1:05.07 becomes 6507 cs at index 10.
  EXPECT_EQ(book.times[14][3][10], 6507);
}

TEST(RecordsLegacyMerge, InvalidImageMergesNothing) {
  BatteryImage img;
  img.Time(0, 0, 0, 5000);
  // Clearing the second signature's last byte makes the image invalid while the sums stay right.
  img.bytes[0x1FF] = 0;
  HovraRecords book;
  EmptyBook(&book);
  EXPECT_EQ(HovraRecordsMergeLegacy(&book, img.bytes, kTestSignature), 0);
  EXPECT_EQ(book.times[0][0][0], E);
}

TEST(RecordsLegacyMerge, LongLapsShareOneSlotPerCourse) {
  BatteryImage first;
  first.Time(9, 10, 0, 13000);  // 2:10.00
  HovraRecords book;
  EmptyBook(&book);
  EXPECT_EQ(HovraRecordsMergeLegacy(&book, first.bytes, kTestSignature), 0);
  EXPECT_EQ(book.times[9][0][10], 13000);

  BatteryImage second;
  second.Time(9, 10, 2, 12500);  // another long lap, would rank for machine 2
  // A second long lap on the same course, for another machine, is kept out, and the merge returns
  // 1.
  EXPECT_EQ(HovraRecordsMergeLegacy(&book, second.bytes, kTestSignature), 1);
  EXPECT_EQ(book.times[9][2][10], E);

  // Machine 3's lap list holds 1000 to 1004 cs, five entries from index 10.
  for (int i = 0; i < 5; i++) book.times[9][3][10 + i] = (uint16_t)(1000 + i);
  BatteryImage third;
  third.Time(9, 10, 3, 12500);  // would not enter machine 3's full list anyway
  // The time would not rank anyway, so the shared slot stops nothing and the merge returns 0.
  EXPECT_EQ(HovraRecordsMergeLegacy(&book, third.bytes, kTestSignature), 0);
}

TEST(RecordsLegacyMerge, SlowerTimesThanAFullListStayOut) {
  HovraRecords book;
  EmptyBook(&book);
  for (int i = 0; i < 10; i++) book.times[1][2][i] = (uint16_t)(5000 + i);
  std::vector<uint16_t> before = List(book.times[1][2], 10);
  BatteryImage img;
  // 9000 is slower than all ten times from 5000 to 5009, so the list stays as it was.
  img.Time(1, 0, 2, 9000);
  HovraRecordsMergeLegacy(&book, img.bytes, kTestSignature);
  EXPECT_EQ(List(book.times[1][2], 10), before);
}

}  // namespace
