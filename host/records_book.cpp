// The records book: start-up, list operations and the mixed view.
#include "host/records_book.h"

#include <string.h>

#include "host/records_codec.h"
#include "host/records_legacy.h"

// Keeps the program's one records book and the operations on its lists. HovraRecordsStart loads
// the book from the save's extension and, when the battery RAM changed since that was written,
// merges the battery records in. Every list stays ascending with empty slots (0xFFFF) at its end.
// Inserting before the first strictly greater entry therefore keeps the order and lets an empty
// slot take a new time, and HovraRecordsMixed reuses that rule across the four machines.
HovraRecords g_hovra_records;

// Bytes of 0xFF make every time 0xFFFF, which is kHovraRecordEmpty.
void HovraRecordsInit(HovraRecordTimes times) { memset(times, 0xFF, sizeof(HovraRecordTimes)); }

void HovraRecordsClearTrack(HovraRecordTimes times, int course) {
  if (course < 0 || course >= kHovraCourseCount) return;
  memset(times[course], 0xFF, sizeof times[course]);
}

const uint8_t *HovraRecordsReference(const HovraRecords *book) {
  return book->signature_known ? book->signature : NULL;
}

void HovraRecordsStart(HovraRecords *book, const uint8_t *save, size_t save_size, int saving_enabled,
                       const uint8_t *signature) {
  memset(book, 0, sizeof *book);
  if (signature) {
    memcpy(book->signature, signature, kHovraSignatureSize);
    book->signature_known = 1;
  }
  if (!save || save_size < kHovraSaveSize) {
    HovraRecordsInit(book->times);
    return;
  }
  int changed = 0;
  int result = HovraRecordsDecode(book->times, save, &changed);
  book->decode_result = result;
  // A missing or corrupt extension still leaves the book writable; only a newer format (3) keeps
  // HovraRecordsFlush from replacing it.
  book->writable = saving_enabled && result != 3;
  if (result != 1) return;
  book->active = 1;
  if (changed) {
    book->merge_result = HovraRecordsMergeLegacy(book, save, HovraRecordsReference(book));
    book->dirty = 1;
  }
}

static int bcd_ok(uint8_t b, int max_tens) { return (b >> 4) <= max_tens && (b & 15) <= 9; }

int HovraRecordsTime(const uint8_t bytes[3], uint32_t *centiseconds) {
  if (bytes[0] > 9 || !bcd_ok(bytes[1], 5) || !bcd_ok(bytes[2], 9)) return 0;
  uint32_t seconds = (bytes[1] >> 4) * 10u + (bytes[1] & 15);
  uint32_t hundredths = (bytes[2] >> 4) * 10u + (bytes[2] & 15);
  *centiseconds = bytes[0] * 6000u + seconds * 100u + hundredths;
  return 1;
}

int HovraRecordsListInsert(uint16_t *list, int n, uint16_t value) {
  for (int i = 0; i < n; i++) {
    // An empty slot is above any other value and so is taken; an equal value goes after the
    // entries that match it, and the move drops the last entry.
    if (list[i] > value) {
      memmove(list + i + 1, list + i, (size_t)(n - 1 - i) * sizeof *list);
      list[i] = value;
      return 1;
    }
  }
  return 0;
}

int HovraRecordsInsert(HovraRecords *book, int course, int machine, uint32_t total, uint32_t lap) {
  if (course < 0 || course >= kHovraCourseCount || machine < 0 || machine >= kHovraMachineCount)
    return 0;
  // The best lap is no longer than the average of five laps, so total < 5 x lap is an impossible
  // pair.
  if (total > 59999 || lap > 11999 || total < 5 * lap) return 0;
  uint16_t *list = book->times[course][machine];
  int race = HovraRecordsListInsert(list, kHovraRaceSlots, (uint16_t)total);
  int laps = HovraRecordsListInsert(list + kHovraRaceSlots, kHovraLapSlots, (uint16_t)lap);
  return race || laps;
}

// Mixed-list insert: the same placement rule, carrying the machine along.
static void mixed_insert(uint16_t *list, uint8_t *machines, int n, uint16_t value, uint8_t machine) {
  for (int i = 0; i < n; i++) {
    if (list[i] > value) {
      memmove(list + i + 1, list + i, (size_t)(n - 1 - i) * sizeof *list);
      memmove(machines + i + 1, machines + i, (size_t)(n - 1 - i));
      list[i] = value;
      machines[i] = machine;
      return;
    }
  }
}

void HovraRecordsMixed(const HovraRecordTimes times, int course, HovraRecordsMixedList *out) {
  memset(out, 0xFF, sizeof *out);
  if (course < 0 || course >= kHovraCourseCount) return;
  // Machines go in ascending order and placement is strict, so equal times keep the lower machine
  // first.
  for (int m = 0; m < kHovraMachineCount; m++) {
    const uint16_t *list = times[course][m];
    for (int i = 0; i < kHovraRaceSlots; i++)
      if (list[i] != kHovraRecordEmpty)
        mixed_insert(out->race, out->race_machine, kHovraRaceSlots, list[i], (uint8_t)m);
    for (int i = 0; i < kHovraLapSlots; i++)
      if (list[kHovraRaceSlots + i] != kHovraRecordEmpty)
        mixed_insert(out->lap, out->lap_machine, kHovraLapSlots, list[kHovraRaceSlots + i], (uint8_t)m);
  }
}
