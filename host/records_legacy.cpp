// Battery RAM validation and the legacy merge.
#include "host/records_legacy.h"

#include <string.h>

#include "hw/cart.h"
#include "hw/snes.h"

// Start of each of the three 165-byte course groups; a group's u16 byte sum sits right after its
// 165 bytes, at base + 165.
static const int kGroupBase[3] = {0x005, 0x0AC, 0x153};
static const uint16_t kSignatureTable = 0x8869;  // in bank $00
// Eleven three-byte entries per course, ten race totals then one lap; lap times from kLongLap to
// kLongLapTop count as long laps in the merge.
enum { kGroupBytes = 165, kCourseBytes = 33, kEntries = 11, kLongLap = 12001, kLongLapTop = 65534 };

// course / 5 picks the group, and 167 is its 165 bytes plus the 2-byte sum; course 7 gives 0x005 +
// 167 + 66 = 0x0EE.
int HovraRecordsLegacyCourseOffset(int course) {
  return 0x005 + 167 * (course / 5) + kCourseBytes * (course % 5);
}

const uint8_t *HovraRecordsRomSignature(uint8_t out[kHovraSignatureSize]) {
  return HovraRecordsCartSignature(g_snes ? g_snes->cart : NULL, out);
}

const uint8_t *HovraRecordsCartSignature(Cart *cart, uint8_t out[kHovraSignatureSize]) {
  // out is zeroed first and filled only once all the bytes were read, so a read that fails
  // part-way leaves it all zero.
  memset(out, 0, kHovraSignatureSize);
  uint8_t got[kHovraSignatureSize];
  for (int i = 0; i < kHovraSignatureSize; i++) {
    const uint8_t *p = cart_getRomPtr(cart, 0x00, (uint16_t)(kSignatureTable + i));
    if (!p) return NULL;
    got[i] = *p;
  }
  memcpy(out, got, sizeof got);
  return out;
}

int HovraRecordsLegacyValid(const uint8_t *image, const uint8_t *signature) {
  if (!signature) return 0;
  if (memcmp(image, signature, kHovraSignatureSize) != 0 ||
      memcmp(image + 0x1FB, signature, kHovraSignatureSize) != 0)
    return 0;
  // The sum of 165 bytes is at most 42,075, so it fits the 16-bit stored field and comparing it
  // with the widened field is exact.
  for (int base : kGroupBase) {
    uint32_t sum = 0;
    for (int i = 0; i < kGroupBytes; i++) sum += image[base + i];
    uint32_t stored = image[base + kGroupBytes] | (uint32_t)image[base + kGroupBytes + 1] << 8;
    if (sum != stored) return 0;
  }
  return 1;
}

// Both nibbles must be decimal digits: 0x9F passes the first test but fails the second.
static int bcd_ok(uint8_t b) { return b <= 0x9F && (b & 15) <= 9; }

int HovraRecordsMergeLegacy(HovraRecords *book, const uint8_t *image, const uint8_t *signature) {
  if (!HovraRecordsLegacyValid(image, signature)) return 0;
  int unplaced = 0;
  for (int course = 0; course < kHovraCourseCount; course++) {
    const uint8_t *entries = image + HovraRecordsLegacyCourseOffset(course);
    for (int j = 0; j < kEntries; j++) {
      const uint8_t *e = entries + 3 * j;
      // For example, 0x47 gives 47 seconds.
      uint32_t seconds = (e[1] >> 4) * 10u + (e[1] & 15);
      if (!(e[0] & 0x80) || (e[0] & 15) > 9 || !bcd_ok(e[1]) || seconds > 59 || !bcd_ok(e[2])) continue;
      // Time in hundredths: minutes 1, seconds 0x23 and hundredths 0x45 give 6000 + 2300 + 45 =
      // 8345.
      uint32_t t = (e[0] & 15) * 6000u + seconds * 100u + (e[2] >> 4) * 10u + (e[2] & 15);
      int machine = (e[0] >> 4) & 3;
      int is_lap = j == kEntries - 1;
      uint16_t *list = book->times[course][machine] + (is_lap ? kHovraRaceSlots : 0);
      int n = is_lap ? kHovraLapSlots : kHovraRaceSlots;
      int held = 0;
      // held counts the copies of t in the book's list. wanted counts this entry plus the earlier
      // race entries equal to it, with bit 6 ignored. A time repeated in the image therefore
      // enters as often as the image holds it, and a lap's wanted stays 1.
      for (int i = 0; i < n; i++) held += list[i] == t;
      int wanted = 1;
      for (int i = 0; !is_lap && i < j; i++) {
        const uint8_t *o = entries + 3 * i;
        wanted += (o[0] & 0xBF) == (e[0] & 0xBF) && o[1] == e[1] && o[2] == e[2];
      }
      if (held >= wanted) continue;
      // A long lap is not placed when any machine's lap slots on this course already hold one; it
      // counts as unplaced only when it beats the list's last slot.
      if (is_lap && t >= kLongLap) {
        int course_has_long = 0;
        for (int m = 0; m < kHovraMachineCount; m++)
          for (int i = 0; i < kHovraLapSlots; i++) {
            uint16_t v = book->times[course][m][kHovraRaceSlots + i];
            course_has_long |= v >= kLongLap && v <= kLongLapTop;
          }
        if (course_has_long) {
          if (list[kHovraLapSlots - 1] > t) unplaced++;
          continue;
        }
      }
      HovraRecordsListInsert(list, n, (uint16_t)t);
    }
  }
  return unplaced;
}
