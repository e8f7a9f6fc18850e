// Records extension codec: 160-bit ranks, bit packing, header and CRCs.
#include "host/records_codec.h"

#include <math.h>
#include <string.h>

// Packs the best-times book into the save's extension block and unpacks it. Each list becomes its
// rank among all ascending lists, using 160-bit limb arithmetic. For values v_0 <= v_1 <= ... the
// rank is the sum of C(v_i + i, i + 1), and unranking recovers each v_i + i from the top down as
// the largest position whose binomial fits the remaining rank. Ranks are packed least significant
// bit first at fixed offsets; laps of 12,001 or more go to one 18-bit slot per course instead of
// the lap ranks. Encode writes the header last so the block CRC covers every other byte, and
// Decode checks header, CRC, padding, ranks and slots before returning any time.
enum {
  kRaceValues = 60000,  // race totals 0..59,999; 60,000 = empty
  kLapValues = 12001,   // short laps 0..12,000; 12,001 = empty
  kRaceBits = 137,
  kLapBits = 61,
  kCourseBits = 792,    // 4 x (137 + 61)
  kMachineBits = 198,
  kSlotBits = 18,
  kSlotEmpty = 0x0FFFF,
  kLongLapMin = 12001,
  kLongLapMax = 59999,
  kStreamOffset = 16,
  kSlotOffset = 1501,
};

// ---- 160-bit arithmetic ----

static HovraRank rank_from(uint32_t v) {
  HovraRank r = {};
  r.limb[0] = v;
  return r;
}

static void rank_mul(HovraRank *r, uint32_t m) {
  uint64_t carry = 0;
  for (uint32_t &limb : r->limb) {
    uint64_t v = (uint64_t)limb * m + carry;
    limb = (uint32_t)v;
    carry = v >> 32;
  }
}

// Long division from the top limb; the remainder stays below d, so rem << 32 fits 64 bits.
static void rank_div(HovraRank *r, uint32_t d) {
  uint64_t rem = 0;
  for (int i = 4; i >= 0; i--) {
    uint64_t v = (rem << 32) | r->limb[i];
    r->limb[i] = (uint32_t)(v / d);
    rem = v % d;
  }
}

static void rank_add(HovraRank *r, const HovraRank &b) {
  uint64_t carry = 0;
  for (int i = 0; i < 5; i++) {
    uint64_t v = (uint64_t)r->limb[i] + b.limb[i] + carry;
    r->limb[i] = (uint32_t)v;
    carry = v >> 32;
  }
}

static void rank_sub(HovraRank *r, const HovraRank &b) {
  int64_t borrow = 0;
  for (int i = 0; i < 5; i++) {
    int64_t v = (int64_t)r->limb[i] - b.limb[i] - borrow;
    borrow = v < 0;
    r->limb[i] = (uint32_t)(v + (borrow ? (int64_t)1 << 32 : 0));
  }
}

static int rank_cmp(const HovraRank &a, const HovraRank &b) {
  for (int i = 4; i >= 0; i--)
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  return 0;
}

HovraRank HovraRecordsBinomial(uint32_t n, uint32_t r) {
  if (n < r) return rank_from(0);
  HovraRank c = rank_from(1);
  // C(n - r + j, j) for j = 1..r; every step divides exactly.
  for (uint32_t j = 1; j <= r; j++) {
    // Example C(5, 2): j = 1 gives 4, then j = 2 gives 4 x 5 / 2 = 10.
    rank_mul(&c, n - r + j);
    rank_div(&c, j);
  }
  return c;
}

// C(n, r) for the ranks' own sizes (n < 65,536, r <= 10): the falling product of r factors
// below 2^16 fits the 160 bits, and r! fits 32 bits, so one division replaces r of them.
static HovraRank binomial_small(uint32_t n, uint32_t r) {
  if (n < r) return rank_from(0);
  HovraRank c = rank_from(1);
  uint32_t fact = 1;
  for (uint32_t j = 1; j <= r; j++) {
    rank_mul(&c, n - r + j);
    fact *= j;
  }
  rank_div(&c, fact);
  return c;
}

static inline HovraRank binomial(uint32_t n, uint32_t r) {
  return n < 65536 && r <= 10 ? binomial_small(n, r) : HovraRecordsBinomial(n, r);
}

HovraRank HovraRecordsRank(const uint32_t *values, int k) {
  HovraRank sum = rank_from(0);
  // Adding i makes the positions strictly increasing. For k = 2: {0, 0} ranks 0, {0, 1} ranks 1,
  // {1, 1} ranks 2, {0, 2} ranks 3. Ten empty race places (60,000) rank C(60,010, 10) - 1, which
  // still fits 137 bits.
  for (int i = 0; i < k; i++) rank_add(&sum, binomial(values[i] + (uint32_t)i, (uint32_t)i + 1));
  return sum;
}

// Narrows [*lo, *hi], the range of the largest n with C(n, r) <= rank, around the estimate
// from C(n, r) ~ (n - (r - 1) / 2)^r / r!, when the bracket checks out exactly; else leaves it.
static void narrow(uint32_t *lo, uint32_t *hi, const HovraRank &rank, uint32_t r) {
  double v = 0;
  for (int i = 4; i >= 0; i--) v = v * 4294967296.0 + rank.limb[i];
  double fact = 1;
  for (uint32_t j = 2; j <= r; j++) fact *= j;
  double est = pow(v * fact, 1.0 / r) + (r - 1) / 2.0;
  if (est != est) return;
  uint32_t g = est <= *lo ? *lo : est >= *hi ? *hi : (uint32_t)est;
  uint32_t a = g >= *lo + 2 ? g - 2 : *lo, b = g + 2 <= *hi ? g + 2 : *hi;
  // The double estimate can be off by rounding, so [a, b] is kept only when C(a, r) <= rank < C(b
  // + 1, r) is confirmed exactly.
  if (a > *lo && rank_cmp(binomial(a, r), rank) > 0) return;
  if (b < *hi && rank_cmp(binomial(b + 1, r), rank) <= 0) return;
  *lo = a;
  *hi = b;
}

int HovraRecordsUnrank(uint16_t *values, int k, uint32_t a, HovraRank rank) {
  // A rank of C(a + k, k) or more matches no list of values in 0..a.
  if (rank_cmp(rank, binomial(a + (uint32_t)k, (uint32_t)k)) >= 0) return 0;
  uint32_t bound = a + (uint32_t)k - 1;
  for (int i = k; i >= 1; i--) {
    uint32_t lo = (uint32_t)i - 1, hi = bound;  // C(lo, i) = 0 always fits
    narrow(&lo, &hi, rank, (uint32_t)i);
    while (lo < hi) {
      uint32_t mid = lo + (hi - lo + 1) / 2;
      if (rank_cmp(binomial(mid, (uint32_t)i), rank) <= 0) lo = mid;
      else hi = mid - 1;
    }
    uint32_t value = lo - ((uint32_t)i - 1);
    values[i - 1] = value >= a ? (uint16_t)kHovraRecordEmpty : (uint16_t)value;
    rank_sub(&rank, binomial(lo, (uint32_t)i));
    // Positions strictly decrease; lo is 0 only at i = 1, after which the loop ends.
    bound = lo ? lo - 1 : 0;
  }
  return 1;
}

// ---- bit packing ----

static void put_bits(uint8_t *area, uint32_t start, uint32_t width, const HovraRank &v) {
  for (uint32_t b = 0; b < width; b++) {
    uint32_t n = start + b;
    uint8_t bit = (uint8_t)((v.limb[b / 32] >> (b % 32)) & 1);
    area[n / 8] = (uint8_t)((area[n / 8] & ~(1u << (n % 8))) | (bit << (n % 8)));
  }
}

static HovraRank get_bits(const uint8_t *area, uint32_t start, uint32_t width) {
  HovraRank v = {};
  for (uint32_t b = 0; b < width; b++) {
    uint32_t n = start + b;
    if ((area[n / 8] >> (n % 8)) & 1) v.limb[b / 32] |= 1u << (b % 32);
  }
  return v;
}

static void put_le16(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
static void put_le32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
static uint32_t get_le32(const uint8_t *p) {
  return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// ---- CRC-32 ----

uint32_t HovraRecordsCrc(const uint8_t *bytes, uint32_t length) {
  static uint32_t table[256];
  // table[0] is always 0, so table[1] marks the table as built.
  if (!table[1]) {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int j = 0; j < 8; j++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < length; i++) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// ---- block ----

int HovraRecordsEncode(const HovraRecordTimes times, uint8_t *save) {
  uint8_t block[kHovraExtensionSize] = {};
  uint8_t *stream = block + kStreamOffset;
  uint8_t *slots = block + kSlotOffset;
  uint32_t slot[kHovraCourseCount];
  for (uint32_t &s : slot) s = kSlotEmpty;
  for (int c = 0; c < kHovraCourseCount; c++) {
    for (int m = 0; m < kHovraMachineCount; m++) {
      const uint16_t *list = times[c][m];
      uint32_t race[kHovraRaceSlots];
      for (int i = 0; i < kHovraRaceSlots; i++) {
        // Empty becomes 60,000, one past the largest total, so it sorts after every time, and a
        // time after an empty is refused.
        uint32_t v = list[i] == kHovraRecordEmpty ? (uint32_t)kRaceValues : list[i];
        if (list[i] != kHovraRecordEmpty && v >= kRaceValues) return 0;
        if (i && v < race[i - 1]) return 0;
        race[i] = v;
      }
      uint32_t laps[kHovraLapSlots];
      int n = 0;
      for (int i = 0; i < kHovraLapSlots; i++) {
        uint16_t v = list[kHovraRaceSlots + i];
        if (i && v < list[kHovraRaceSlots + i - 1]) return 0;
        if (v == kHovraRecordEmpty) continue;
        // A long lap leaves its list for the course's one slot, shared by the four machines: the
        // lap goes in bits 0-15 and the machine in bits 16-17. For example, 12,500 for machine 2
        // gives 143,572.
        if (v >= kLongLapMin) {
          if (v > kLongLapMax || slot[c] != kSlotEmpty) return 0;
          slot[c] = v | (uint32_t)m << 16;
          continue;
        }
        laps[n++] = v;
      }
      while (n < kHovraLapSlots) laps[n++] = kLapValues;
      // Example: course 1, machine 2 starts at bit 792 + 396 = 1,188. The 15 courses fill 11,880
      // bits, or 1,485 bytes, ending where the slots begin at byte 1,501.
      uint32_t at = (uint32_t)(kCourseBits * c + kMachineBits * m);
      put_bits(stream, at, kRaceBits, HovraRecordsRank(race, kHovraRaceSlots));
      put_bits(stream, at + kRaceBits, kLapBits, HovraRecordsRank(laps, kHovraLapSlots));
    }
  }
  for (int s = 0; s < kHovraCourseCount; s++) put_bits(slots, (uint32_t)(kSlotBits * s), kSlotBits, rank_from(slot[s]));
  memcpy(block, "HVRX", 4);
  block[4] = kHovraExtensionVersion;
  block[5] = 0;
  put_le16(block + 6, kHovraExtensionPayload);
  put_le32(block + 8, HovraRecordsCrc(save, kHovraBatteryRamSize));
  // Bytes 12-15 are still zero here, as Decode makes them before its check.
  put_le32(block + 12, HovraRecordsCrc(block, kHovraExtensionSize));
  // Only here is the save written, so each refusal above leaves it untouched.
  memcpy(save + kHovraExtensionOffset, block, kHovraExtensionSize);
  return 1;
}

int HovraRecordsDecode(HovraRecordTimes times, const uint8_t *save, int *changed) {
  uint8_t block[kHovraExtensionSize];
  memcpy(block, save + kHovraExtensionOffset, kHovraExtensionSize);
  HovraRecordsInit(times);
  if (changed) *changed = 0;
  if (memcmp(block, "HVRX", 4) != 0) return 0;
  if (block[4] != kHovraExtensionVersion || block[5] != 0) return 3;
  if ((block[6] | block[7] << 8) != kHovraExtensionPayload) return 2;
  uint32_t stored = get_le32(block + 12);
  put_le32(block + 12, 0);
  // The 270 slot bits from byte 1,501 fill 33 bytes and 6 bits of byte 1,534, so that byte stays
  // below 64 and byte 1,535 is 0.
  if (HovraRecordsCrc(block, kHovraExtensionSize) != stored || block[1535] != 0 || block[1534] > 63)
    return 2;
  HovraRecordTimes decoded;
  const uint8_t *stream = block + kStreamOffset;
  for (int c = 0; c < kHovraCourseCount; c++) {
    for (int m = 0; m < kHovraMachineCount; m++) {
      uint32_t at = (uint32_t)(kCourseBits * c + kMachineBits * m);
      uint16_t *list = decoded[c][m];
      if (!HovraRecordsUnrank(list, kHovraRaceSlots, kRaceValues, get_bits(stream, at, kRaceBits)) ||
          !HovraRecordsUnrank(list + kHovraRaceSlots, kHovraLapSlots, kLapValues,
                              get_bits(stream, at + kRaceBits, kLapBits)))
        return 2;
    }
  }
  for (int s = 0; s < kHovraCourseCount; s++) {
    uint32_t v = get_bits(block + kSlotOffset, (uint32_t)(kSlotBits * s), kSlotBits).limb[0];
    if (v == kSlotEmpty) continue;
    uint32_t lap = v & 0xFFFF, machine = v >> 16;
    if (lap < kLongLapMin || lap > kLongLapMax) return 2;
    uint16_t *laps = decoded[s][machine] + kHovraRaceSlots;
    int placed = 0;
    // Short laps are below 12,001 and empties trail, so the first empty place keeps the list
    // ascending. A full list could not have given up a long lap, so the block counts as corrupt.
    for (int i = 0; i < kHovraLapSlots && !placed; i++)
      if (laps[i] == kHovraRecordEmpty) {
        laps[i] = (uint16_t)lap;
        placed = 1;
      }
    if (!placed) return 2;
  }
  memcpy(times, decoded, sizeof decoded);
  if (changed) *changed = HovraRecordsCrc(save, kHovraBatteryRamSize) != get_le32(block + 8);
  return 1;
}
