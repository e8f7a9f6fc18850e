/*
 * Exercises the records codec, which packs a whole records book into a checksummed block at offset
 * 512 of a 2048-byte save. The block has a 16-byte header with its CRC at bytes 12..15, a bit
 * stream holding each course and machine's race and lap lists as ranks, a table of per-course
 * long-lap slots, and a final byte. The helpers read bits, subtract across limbs and rebuild the
 * CRC, so the tests can check exact field values and round trips. They also check what decode
 * returns for damaged, foreign or impossible blocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "host/records_codec.h"
#include "records_fixture.h"

namespace {

// Reads w bits at bit s of an area, least significant first, as limbs.
HovraRank Bits(const uint8_t *area, uint32_t s, uint32_t w) {
  // Bit s+b sits in byte (s+b)/8 at position (s+b)%8 and goes to result bit b, so a 137-bit field
  // fills four limbs and nine bits of the fifth.
  HovraRank r = {};
  for (uint32_t b = 0; b < w; b++)
    if ((area[(s + b) / 8] >> ((s + b) % 8)) & 1) r.limb[b / 32] |= 1u << (b % 32);
  return r;
}

HovraRank Minus(HovraRank r, uint32_t v) {
  // After each limb the value still to take becomes the borrow, 1 if the limb was smaller than
  // what was taken, so the loop stops at the first limb needing no borrow.
  for (int i = 0; i < 5 && v; i++) {
    uint32_t old = r.limb[i];
    r.limb[i] -= v;
    v = old < v ? 1 : 0;
  }
  return r;
}

bool Same(const HovraRank &a, const HovraRank &b) { return memcmp(&a, &b, sizeof a) == 0; }

const uint8_t *Block(const std::vector<uint8_t> &save) { return save.data() + 512; }
const uint8_t *Stream(const std::vector<uint8_t> &save) { return save.data() + 512 + 16; }
// Each course takes 792 bits, four machines of 198: a 137-bit race rank then a 61-bit lap rank.
// Course 2, machine 1 starts at 1584 + 198 = 1782. The 15 courses fill 11880 bits, 1485 bytes,
// ending at block byte 1501 where the slots begin.
uint32_t RaceAt(int c, int m) { return 792u * c + 198u * m; }

// Recomputes the stored block CRC after a test changed the block on purpose.
void Reseal(std::vector<uint8_t> &save) {
  uint8_t *b = save.data() + 512;
  // The CRC covers all 1536 block bytes with its own four bytes zeroed, and is stored least
  // significant byte first.
  memset(b + 12, 0, 4);
  uint32_t crc = HovraRecordsCrc(b, 1536);
  for (int i = 0; i < 4; i++) b[12 + i] = (uint8_t)(crc >> (8 * i));
}

std::vector<uint8_t> Encoded(const HovraRecordTimes t) {
  std::vector<uint8_t> save(2048, 0);
  BatteryImage battery;
  memcpy(save.data(), battery.bytes, 512);
  EXPECT_EQ(HovraRecordsEncode(t, save.data()), 1);
  return save;
}

TEST(RecordsCrc, CheckValue) {
  // The standard CRC-32 check value; an empty input gives 0.
  EXPECT_EQ(HovraRecordsCrc((const uint8_t *)"123456789", 9), 0xCBF43926u);
  EXPECT_EQ(HovraRecordsCrc(nullptr, 0), 0u);
}

TEST(RecordsBinomial, MatchesKnownValues) {
  // The top limbs 0x1ea and 0x1cd33175 have 9 and 29 bits, so these counts need exactly the 137
  // and 61 bits of the race and lap fields; choosing more than is available gives zero.
  EXPECT_TRUE(Same(HovraRecordsBinomial(60010, 10), HovraRank{{0x72f8cb55, 0x5104de02, 0x2a5a57e6, 0x205c8119, 0x1ea}}));
  EXPECT_TRUE(Same(HovraRecordsBinomial(12006, 5), HovraRank{{0x39a6e5d6, 0x1cd33175, 0, 0, 0}}));
  EXPECT_TRUE(Same(HovraRecordsBinomial(5, 2), HovraRank{{10, 0, 0, 0, 0}}));
  EXPECT_TRUE(Same(HovraRecordsBinomial(2, 3), HovraRank{}));
  EXPECT_TRUE(Same(HovraRecordsBinomial(7, 0), HovraRank{{1, 0, 0, 0, 0}}));
}

TEST(RecordsCodec, EmptyBookEncodesToTopRanks) {
  HovraRecordTimes t;
  HovraRecordsInit(t);
  std::vector<uint8_t> save = Encoded(t);
  const uint8_t *b = Block(save);
  EXPECT_EQ(memcmp(b, "HVRX\x01\x00\xCD\x05", 8), 0);
  EXPECT_EQ(b[1535], 0);
  // An empty book stores the largest rank in every field, one below each count.
  HovraRank race_top = Minus(HovraRecordsBinomial(60010, 10), 1);
  HovraRank lap_top = Minus(HovraRecordsBinomial(12006, 5), 1);
  for (int c = 0; c < 15; c++)
    for (int m = 0; m < 4; m++) {
      EXPECT_TRUE(Same(Bits(Stream(save), RaceAt(c, m), 137), race_top));
      EXPECT_TRUE(Same(Bits(Stream(save), RaceAt(c, m) + 137, 61), lap_top));
    }
  // The 15 slots are 18 bits each from block byte 1501, which leaves the top two bits of byte 1534
  // as padding; an empty slot reads 0x0FFFF.
  for (int s = 0; s < 15; s++) EXPECT_EQ(Bits(b + 1501, 18u * s, 18).limb[0], 0x0FFFFu);
  HovraRecordTimes back;
  int changed = 7;
  EXPECT_EQ(HovraRecordsDecode(back, save.data(), &changed), 1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(memcmp(back, t, sizeof t), 0);
}

TEST(RecordsCodec, SingleZeroTimeRank) {
  HovraRecordTimes t;
  HovraRecordsInit(t);
  t[4][3][0] = 0;
  std::vector<uint8_t> save = Encoded(t);
  // A single race total of 0 gives rank C(60010,10) - 60001, 60000 below the empty book's;
  // unranking it gives back the 0 followed by E entries.
  EXPECT_TRUE(Same(Bits(Stream(save), RaceAt(4, 3), 137), Minus(HovraRecordsBinomial(60010, 10), 60001)));
  uint16_t values[10];
  ASSERT_EQ(HovraRecordsUnrank(values, 10, 60000, Minus(HovraRecordsBinomial(60010, 10), 60001)), 1);
  EXPECT_EQ(values[0], 0);
  for (int i = 1; i < 10; i++) EXPECT_EQ(values[i], E);
  // A rank equal to the count is refused, and rank zero unranks to ten zeros.
  EXPECT_EQ(HovraRecordsUnrank(values, 10, 60000, HovraRecordsBinomial(60010, 10)), 0);
  EXPECT_EQ(HovraRecordsUnrank(values, 10, 60000, HovraRank{}), 1);
  for (int i = 0; i < 10; i++) EXPECT_EQ(values[i], 0);
}

TEST(RecordsCodec, RanksOfMixedListsMatchTheNumberSystem) {
  HovraRecordTimes t;
  HovraRecordsInit(t);
  const uint16_t race[4] = {1, 1, 500, 59999};
  const uint16_t laps[4] = {0, 7, 7, 12000};
  memcpy(t[14][3], race, sizeof race);
  memcpy(t[14][3] + 10, laps, sizeof laps);
  std::vector<uint8_t> save = Encoded(t);
  EXPECT_TRUE(Same(Bits(Stream(save), RaceAt(14, 3), 137),
                   HovraRank{{0x63eca6aa, 0x51049c85, 0x2a5a57e6, 0x205c8119, 0x1ea}}));
  EXPECT_TRUE(Same(Bits(Stream(save), RaceAt(14, 3) + 137, 61), HovraRank{{0x07ea1b31, 0x1cd330ef, 0, 0, 0}}));
}

TEST(RecordsCodec, LongLapGoesToTheCourseSlot) {
  HovraRecordTimes t;
  HovraRecordsInit(t);
  t[7][2][10] = 3000;
  t[7][2][11] = 15000;
  std::vector<uint8_t> save = Encoded(t);
  // A lap above 12000 leaves the lap list and goes to its course's slot as lap | machine << 16,
  // here 15000 | 2 << 16 for machine 2.
  EXPECT_EQ(Bits(Block(save) + 1501, 18u * 7, 18).limb[0], 15000u | 2u << 16);
  HovraRecordTimes back;
  ASSERT_EQ(HovraRecordsDecode(back, save.data(), nullptr), 1);
  EXPECT_EQ(memcmp(back, t, sizeof t), 0);
}

TEST(RecordsCodec, UnencodableBooksFailAndLeaveTheBufferAlone) {
  struct Case {
    const char *name;
    int course, machine, index;
    uint16_t value;
    int course2, machine2, index2;
    uint16_t value2;
  };
  const Case cases[] = {
      {"two long laps on one course", 3, 0, 10, 12001, 3, 1, 10, 13000},
      {"two long laps for one machine", 3, 0, 10, 12001, 3, 0, 11, 13000},
      {"long lap above 59,999", 3, 0, 10, 60000, 0, 0, 0, E},
      {"race total of 60,000", 1, 1, 0, 60000, 0, 0, 0, E},
      {"race time after an empty slot", 1, 1, 1, 500, 0, 0, 0, E},
      {"race list descending", 1, 1, 0, 900, 1, 1, 1, 800},
      {"lap list descending", 1, 1, 10, 900, 1, 1, 11, 800},
  };
  for (const Case &c : cases) {
    HovraRecordTimes t;
    HovraRecordsInit(t);
    t[c.course][c.machine][c.index] = c.value;
    if (c.value2 != E) t[c.course2][c.machine2][c.index2] = c.value2;
    std::vector<uint8_t> save(2048, 0x5A), before = save;
    // The buffer is prefilled with 0x5A so that any write made before the refusal would show.
    EXPECT_EQ(HovraRecordsEncode(t, save.data()), 0) << c.name;
    EXPECT_EQ(save, before) << c.name;
  }
  // Long laps on different courses are fine.
  HovraRecordTimes t;
  HovraRecordsInit(t);
  t[0][0][10] = 12001;
  t[1][3][10] = 59999;
  std::vector<uint8_t> save = Encoded(t);
  HovraRecordTimes back;
  EXPECT_EQ(HovraRecordsDecode(back, save.data(), nullptr), 1);
  EXPECT_EQ(memcmp(back, t, sizeof t), 0);
}

void RandomBook(std::mt19937 &rng, HovraRecordTimes t) {
  HovraRecordsInit(t);
  for (int c = 0; c < 15; c++) {
    // About one course in three gets a long lap, for a single machine, since each course has one
    // slot.
    int long_machine = rng() % 3 == 0 ? (int)(rng() % 4) : -1;
    for (int m = 0; m < 4; m++) {
      std::vector<uint16_t> race, laps;
      int nr = rng() % 11, nl = rng() % 6;
      int max_race = rng() % 2 ? 59999 : 40;  // small ranges give ties
      for (int i = 0; i < nr; i++) race.push_back((uint16_t)(rng() % (max_race + 1)));
      for (int i = 0; i < nl; i++) laps.push_back((uint16_t)(rng() % (rng() % 2 ? 12001 : 5)));
      std::sort(race.begin(), race.end());
      std::sort(laps.begin(), laps.end());
      if (m == long_machine) {
        // The long lap is above every short lap, so appending it keeps the list sorted; a full
        // list first drops its largest.
        if (laps.size() == 5) laps.pop_back();
        laps.push_back((uint16_t)(12001 + rng() % (59999 - 12001 + 1)));
      }
      for (size_t i = 0; i < race.size(); i++) t[c][m][i] = race[i];
      for (size_t i = 0; i < laps.size(); i++) t[c][m][10 + i] = laps[i];
    }
  }
}

TEST(RecordsCodec, RandomBooksRoundTrip) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 12; round++) {
    HovraRecordTimes t, back;
    RandomBook(rng, t);
    std::vector<uint8_t> save = Encoded(t);
    int changed = 1;
    ASSERT_EQ(HovraRecordsDecode(back, save.data(), &changed), 1) << round;
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(memcmp(back, t, sizeof t), 0) << round;
    // Encoding what was decoded gives the same block.
    std::vector<uint8_t> again = Encoded(back);
    // Re-encoding the decoded book reproduces the same bytes, so each book has exactly one
    // encoding.
    EXPECT_EQ(again, save) << round;
  }
}

TEST(RecordsCodec, DamagedBlocksDecodeAsCorruptWithEmptyTimes) {
  std::mt19937 rng(7);
  HovraRecordTimes t;
  RandomBook(rng, t);
  const std::vector<uint8_t> good = Encoded(t);
  // Bits 0, 3 and 6 of every block byte from 6 on are flipped in turn; each case must decode as 2
  // with the times reset, not left as the prefilled zeros.
  for (int byte = 6; byte < 1536; byte++) {
    for (int bit = 0; bit < 8; bit += 3) {
      std::vector<uint8_t> save = good;
      save[512 + byte] ^= (uint8_t)(1 << bit);
      HovraRecordTimes back;
      memset(back, 0, sizeof back);
      int changed = 1;
      ASSERT_EQ(HovraRecordsDecode(back, save.data(), &changed), 2) << byte << ":" << bit;
      EXPECT_EQ(changed, 0);
      EXPECT_EQ(back[0][0][0], E);
    }
  }
  const struct {
    const char *name;
    int offset;
    uint8_t value;
    int expected;
  } header_cases[] = {
      {"magic", 0, 'h', 0}, {"version 2", 4, 2, 3}, {"byte 5", 5, 1, 3}, {"length", 6, 0xCC, 2},
  };
  // Header bytes give their own results: a changed first byte gives 0, bytes 4 and 5 give 3, and
  // byte 6 gives 2.
  for (const auto &c : header_cases) {
    std::vector<uint8_t> save = good;
    save[512 + c.offset] = c.value;  // the block CRC no longer matches either
    HovraRecordTimes back;
    EXPECT_EQ(HovraRecordsDecode(back, save.data(), nullptr), c.expected) << c.name;
  }
}

TEST(RecordsCodec, ConsistentButImpossibleContentIsCorrupt) {
  HovraRecordTimes t;
  HovraRecordsInit(t);
  // A full lap list on course 2, machine 0 lets a slot naming that machine be rejected for lack of
  // room.
  t[2][0][10] = 100;
  t[2][0][11] = 200;
  t[2][0][12] = 300;
  t[2][0][13] = 400;
  t[2][0][14] = 500;
  const std::vector<uint8_t> good = Encoded(t);
  auto set_bits = [](std::vector<uint8_t> &save, uint32_t area, uint32_t s, uint32_t w, const HovraRank &v) {
    for (uint32_t b = 0; b < w; b++) {
      uint8_t &byte = save[area + (s + b) / 8];
      uint8_t bit = (uint8_t)(1u << ((s + b) % 8));
      if ((v.limb[b / 32] >> (b % 32)) & 1) byte |= bit;
      else byte &= (uint8_t)~bit;
    }
  };
  const struct {
    const char *name;
    uint32_t area, start, width;
    HovraRank value;
  } cases[] = {
      {"race rank out of range", 512 + 16, RaceAt(5, 1), 137, HovraRecordsBinomial(60010, 10)},
      {"lap rank out of range", 512 + 16, RaceAt(5, 1) + 137, 61, HovraRecordsBinomial(12006, 5)},
      {"slot lap too short", 512 + 1501, 18 * 3, 18, HovraRank{{12000, 0, 0, 0, 0}}},
      {"slot lap too long", 512 + 1501, 18 * 3, 18, HovraRank{{60000, 0, 0, 0, 0}}},
      {"slot into a full lap list", 512 + 1501, 18 * 2, 18, HovraRank{{20000, 0, 0, 0, 0}}},
      {"padding bits above the slots", 512 + 1534, 6, 2, HovraRank{{1, 0, 0, 0, 0}}},
      {"last byte", 512 + 1535, 0, 8, HovraRank{{1, 0, 0, 0, 0}}},
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> save = good;
    set_bits(save, c.area, c.start, c.width, c.value);
    // Resealing makes the CRC match again, so each rejection must come from the content checks.
    Reseal(save);
    HovraRecordTimes back;
    EXPECT_EQ(HovraRecordsDecode(back, save.data(), nullptr), 2) << c.name;
  }
  // The same slot value into a course with room decodes.
  std::vector<uint8_t> save = good;
  // Course 3, machine 1 has an empty lap list, so the same 20000 lap is accepted there.
  set_bits(save, 512 + 1501, 18 * 3, 18, HovraRank{{20000 | 1 << 16, 0, 0, 0, 0}});
  Reseal(save);
  HovraRecordTimes back;
  ASSERT_EQ(HovraRecordsDecode(back, save.data(), nullptr), 1);
  EXPECT_EQ(back[3][1][10], 20000);
}

TEST(RecordsCodec, ChangedBatteryRamIsNoticed) {
  HovraRecordTimes t;
  HovraRecordsInit(t);
  t[0][0][0] = 4321;
  std::vector<uint8_t> save = Encoded(t);
  // Byte 100 lies in the battery image before the block; the times still decode, and changed
  // reports 1.
  save[100] ^= 1;
  HovraRecordTimes back;
  int changed = 0;
  EXPECT_EQ(HovraRecordsDecode(back, save.data(), &changed), 1);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(back[0][0][0], 4321);
  std::vector<uint8_t> blank(2048, 0);
  // An all-zero save decodes as 0 and leaves changed at 0.
  EXPECT_EQ(HovraRecordsDecode(back, blank.data(), &changed), 0);
  EXPECT_EQ(changed, 0);
}

}  // namespace
