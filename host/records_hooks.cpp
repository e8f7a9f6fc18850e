// Records frame hooks.
#include "host/records_hooks.h"

#include <string.h>

#include "host/records_codec.h"
#include "host/records_legacy.h"

// Drives the records book from the game's work RAM and cartridge RAM around each frame.
// HovraRecordsInput uses left and right on the records screen to step the view selection.
// HovraRecordsBeforeFrame snapshots the battery RAM, follows the records view and arms a race.
// HovraRecordsAfterFrame compares against that snapshot, so it must run after the frame; it
// activates the book, marks it dirty, mirrors the game's erasures and records a finished race
// once. HovraRecordsFlush encodes the times into the save when the book is active and writable.
enum { kLeft = 0x040, kRight = 0x080, kSelections = 5 };

static int on_records_screen(const uint8_t *wram) {
  uint8_t sub = wram[kHovraWramGameSubmode];
  return wram[kHovraWramGameMode] == 0 && sub >= 4 && sub <= 6;
}

static void clear_last_result(HovraRecords *book, int course) {
  if (course >= 0 && course < kHovraCourseCount) memset(&book->last_result[course], 0, sizeof book->last_result[course]);
}

static void clear_course(HovraRecords *book, int course) {
  HovraRecordsClearTrack(book->times, course);
  clear_last_result(book, course);
  book->dirty = 1;
}

uint32_t HovraRecordsInput(HovraRecords *book, const uint8_t *wram, uint32_t input, int full_brightness) {
  uint32_t previous = book->previous_input;
  // Stored before the screen test, so a button held while entering the screen does not count as a
  // fresh press.
  book->previous_input = input;
  if (!on_records_screen(wram)) return input;
  int both = (input & kLeft) && (input & kRight);
  if (!both && full_brightness && wram[kHovraWramGameSubmode] == 5) {
    if ((input & kLeft) && !(previous & kLeft))
      book->view_selection = (book->view_selection + kSelections - 1) % kSelections;
    if ((input & kRight) && !(previous & kRight)) book->view_selection = (book->view_selection + 1) % kSelections;
  }
  return input & ~(uint32_t)(kLeft | kRight);
}

static const uint8_t *battery_of(const uint8_t *cart_ram, size_t size) {
  return cart_ram && size >= kHovraBatteryRamSize ? cart_ram : NULL;
}

void HovraRecordsBeforeFrame(HovraRecords *book, const uint8_t *wram, const uint8_t *cart_ram,
                             size_t cart_ram_size) {
  const uint8_t *battery = battery_of(cart_ram, cart_ram_size);
  if (battery) memcpy(book->battery_snapshot, battery, kHovraBatteryRamSize);
  else memset(book->battery_snapshot, 0, kHovraBatteryRamSize);
  uint8_t mode = wram[kHovraWramGameMode], sub = wram[kHovraWramGameSubmode];
  if (mode == 1 || (mode == 0 && sub == 0)) memset(book->last_result, 0, sizeof book->last_result);

  int records = on_records_screen(wram);
  book->erase_screen = records && sub == 6;
  // The erase is carried out by AfterFrame once the game returns to submode 4.
  book->erase_pending = records && sub == 6 && wram[kHovraWramMenuCursor] == 0;

  uint8_t group = wram[kHovraWramRecordsGroup], course = wram[kHovraWramRecordsCourse];
  int slot_ok = group <= 2 && course <= 4;
  // The game's machine choice is taken only as the view opens, so later steps stay.
  if (records && !book->view_active) book->view_selection = wram[kHovraWramVehicleChoice] & 3;
  if ((records || (book->view_active && mode == 0 && sub == 2)) && slot_ok) {
    book->view_active = 1;
    if (records) {
      book->view_course = 5 * group + course;
      book->shown_selection = book->view_selection;
    }
  } else {
    book->view_active = 0;
  }

  // Leaving the race clears both flags, so the next race can be armed and recorded.
  if (mode != 2 || wram[kHovraWramDemoPlay] != 0 || wram[kHovraWramRaceType] > 1 || sub <= 1) {
    book->race_armed = 0;
    book->race_recorded = 0;
    return;
  }
  uint8_t machine = wram[kHovraWramVehicleChoice];
  if (wram[kHovraWramLapsCompleted] <= 4 && wram[kHovraWramRaceStatus] == 0 && slot_ok && machine <= 3) {
    if (!book->race_armed) clear_last_result(book, 5 * group + course);
    book->race_armed = 1;
    book->race_course = 5 * group + course;
    book->race_machine = machine;
  }
}

static int course_used(const uint8_t *image, int course) {
  const uint8_t *e = image + HovraRecordsLegacyCourseOffset(course);
  // Each course has eleven 3-byte entries; bit 7 of an entry's first byte marks it used.
  for (int j = 0; j < 11; j++)
    if (e[3 * j] & 0x80) return 1;
  return 0;
}

static void record_race(HovraRecords *book, const uint8_t *wram) {
  uint32_t t[5];
  for (int i = 0; i < 5; i++) {
    // Returning without race_recorded lets the next frame try again.
    if (!HovraRecordsTime(wram + kHovraWramLapSplitTimes + 3 * i, &t[i])) return;
    if (i && t[i] < t[i - 1]) return;
  }
  // Splits are cumulative: 6,000, 12,500 and 18,700 give laps 6,000, 6,500 and 6,200.
  uint32_t best = t[0];
  for (int i = 1; i < 5; i++)
    if (t[i] - t[i - 1] < best) best = t[i] - t[i - 1];
  uint32_t total = t[4];
  int course = book->race_course, machine = book->race_machine;
  if (course >= 0 && course < kHovraCourseCount && machine >= 0 && machine < kHovraMachineCount) {
    const uint16_t *list = book->times[course][machine];
    int race_le = 0, lap_le = 0;
    for (int i = 0; i < kHovraRaceSlots; i++) race_le += list[i] <= total;
    for (int i = 0; i < kHovraLapSlots; i++) lap_le += list[kHovraRaceSlots + i] <= best;
    // Counted before the insert. Empties never count, and equal times place after existing ones as
    // in the insert: three entries <= total give rank 4, and ten give 0.
    int race_rank = race_le < kHovraRaceSlots ? race_le + 1 : 0;
    int lap_rank = lap_le < kHovraLapSlots ? lap_le + 1 : 0;
    if (HovraRecordsInsert(book, course, machine, total, best)) {
      book->last_result[course] = HovraRecordsLastResult{machine, race_rank, lap_rank};
      book->dirty = 1;
    }
  }
  // Set even for an out-of-range course or machine, so an armed race is looked at once.
  book->race_recorded = 1;
}

void HovraRecordsAfterFrame(HovraRecords *book, const uint8_t *wram, const uint8_t *cart_ram,
                            size_t cart_ram_size) {
  const uint8_t *battery = battery_of(cart_ram, cart_ram_size);
  const uint8_t *signature = HovraRecordsReference(book);
  int valid = battery && HovraRecordsLegacyValid(battery, signature);
  if (!book->active) {
    if (!valid) return;
    book->merge_result = HovraRecordsMergeLegacy(book, battery, signature);
    book->active = 1;
    book->dirty = 1;
  }
  if (!book->writable) return;
  uint8_t mode = wram[kHovraWramGameMode], sub = wram[kHovraWramGameSubmode];
  if (valid && memcmp(battery, book->battery_snapshot, kHovraBatteryRamSize) != 0) book->dirty = 1;
  if (book->erase_pending && mode == 0 && sub == 4) clear_course(book, book->view_course);
  if (book->view_active && valid) {
    // A course the game emptied during this frame is emptied in the book too.
    for (int c = 0; c < kHovraCourseCount; c++)
      if (course_used(book->battery_snapshot, c) && !course_used(battery, c)) clear_course(book, c);
  }
  if (book->race_armed && !book->race_recorded && wram[kHovraWramLapsCompleted] == 5 && mode == 2 &&
      wram[kHovraWramDemoPlay] == 0)
    record_race(book, wram);
}

int HovraRecordsFlush(HovraRecords *book, uint8_t *save, size_t save_size) {
  if (!book->active || !book->writable) return 1;
  // On failure dirty stays set.
  if (!save || save_size < kHovraSaveSize || !HovraRecordsEncode(book->times, save)) return 0;
  book->dirty = 0;
  return 1;
}
