// The host's best-times records book: per course and machine the ten best race totals and the
// five best laps, kept beside the game's own 512-byte battery RAM records and saved in the
// records extension of save.srm (host/records_codec.h). Main thread only.
//
// Times are unsigned centiseconds; kHovraRecordEmpty marks an empty slot. A course index is
// 5 x course group + course (0-14); a machine is 0-3.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
  kHovraRecordEmpty = 0xFFFF,
  kHovraCourseCount = 15,
  kHovraMachineCount = 4,
  kHovraRaceSlots = 10,
  kHovraLapSlots = 5,
  kHovraTimesPerList = 15,  // the race totals, then the laps
  kHovraBatteryRamSize = 512,
  kHovraSaveSize = 2048,
  kHovraSignatureSize = 5,  // the battery RAM's signature, as the game's ROM holds it
};

typedef uint16_t HovraRecordTimes[kHovraCourseCount][kHovraMachineCount][kHovraTimesPerList];

// The last race that entered the book on a course (ranks 0 = not placed).
typedef struct HovraRecordsLastResult {
  int32_t machine, race_rank, lap_rank;
} HovraRecordsLastResult;

typedef struct HovraRecords {
  HovraRecordTimes times;  // each list ascending, empty slots at its end
  HovraRecordsLastResult last_result[kHovraCourseCount];
  int32_t decode_result;   // of the extension at start: 0 none, 1 valid, 2 corrupt, 3 newer format
  uint8_t active;          // holds valid content and is maintained
  uint8_t writable;        // saving enabled and the extension not of a newer format
  uint8_t dirty;           // the save must be written
  uint8_t race_armed;
  uint8_t race_recorded;
  uint8_t view_active;
  uint8_t erase_pending;
  uint8_t erase_screen;
  int32_t view_selection;  // 0-3 a machine, 4 all machines together
  int32_t view_course;
  int32_t shown_selection;
  int32_t race_course, race_machine;
  int32_t merge_result;    // inherited long laps that found no place in the last legacy merge
  uint32_t previous_input;
  uint8_t signature[kHovraSignatureSize];  // the reference the battery RAM is tested against
  uint8_t signature_known;                 // 0: no reference, no battery RAM counts as valid
  uint8_t battery_snapshot[kHovraBatteryRamSize];  // the battery RAM before the current frame
} HovraRecords;

// The program's one records book.
extern HovraRecords g_hovra_records;

// One course's top lists over all machines; machine $FF marks an empty place.
typedef struct HovraRecordsMixedList {
  uint16_t race[kHovraRaceSlots];
  uint16_t lap[kHovraLapSlots];
  uint8_t race_machine[kHovraRaceSlots];
  uint8_t lap_machine[kHovraLapSlots];
} HovraRecordsMixedList;

// Zeroes the book and loads it from the save buffer's extension. save_size is the size of the
// buffer (the cartridge RAM); below kHovraSaveSize nothing is read and the book stays inactive
// and not writable. Writable = saving_enabled unless the extension is of a newer format. With a
// valid extension the book becomes active, and when the battery RAM changed since the extension
// was written it is merged in (merge_result, dirty set). signature is the reference the battery
// RAM is tested against, now and by the frame hooks (HovraRecordsRomSignature; null: none).
void HovraRecordsStart(HovraRecords *book, const uint8_t *save, size_t save_size, int saving_enabled,
                       const uint8_t *signature);

// The book's reference signature, or null when it has none.
const uint8_t *HovraRecordsReference(const HovraRecords *book);

// Sets every time empty.
void HovraRecordsInit(HovraRecordTimes times);

// Empties the 60 times of one course (4 machines x 15); a course above 14 changes nothing.
void HovraRecordsClearTrack(HovraRecordTimes times, int course);

// Reads a work-RAM result time {minutes, seconds BCD, hundredths BCD}. Returns 1 with the
// centiseconds, or 0 when minutes > 9 or a BCD byte is invalid or seconds > 59.
int HovraRecordsTime(const uint8_t bytes[3], uint32_t *centiseconds);

// Inserts a finished race: the total into the race list and the best lap into the lap list of
// (course, machine), each before the first strictly greater entry (the last one falls out).
// Refused outright when course > 14, machine > 3, total > 59,999, lap > 11,999 or
// total < 5 x lap. Returns 1 when either list took its value.
int HovraRecordsInsert(HovraRecords *book, int course, int machine, uint32_t total, uint32_t lap);

// The mixed top lists of one course across the four machines (equal times list the lower
// machine first). A course above 14 gives all-empty lists.
void HovraRecordsMixed(const HovraRecordTimes times, int course, HovraRecordsMixedList *out);

// Inserts value into an ascending list of n places before the first strictly greater entry;
// the last place falls out. Returns 1 when the value entered.
int HovraRecordsListInsert(uint16_t *list, int n, uint16_t value);
