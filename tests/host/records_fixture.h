// Builders for records tests: a battery RAM image the game would write, and a book.
#pragma once
#include <stdint.h>
#include <string.h>

#include <vector>

#include "host/records_book.h"
#include "host/records_codec.h"
#include "host/records_legacy.h"

// The signature the records tests' cartridges hold in ROM, unless a test gives its own.
inline const uint8_t kTestSignature[kHovraSignatureSize] = {'H', 'O', 'V', 'R', 'A'};
// A cartridge whose ROM holds other signature bytes (a zero among them).
inline const uint8_t kOtherSignature[kHovraSignatureSize] = {'Q', 0xE2, 0x00, 'z', 0x7F};
// The reference source of a game whose ROM is not known: no signature.
inline const uint8_t *NoReference(uint8_t *out) {
  memset(out, 0, kHovraSignatureSize);
  return nullptr;
}

// An unused time in a book's lists, as the expected lists write it.
const uint16_t E = kHovraRecordEmpty;
// The n times of a list from p, to compare whole.
inline std::vector<uint16_t> List(const uint16_t *p, int n) { return std::vector<uint16_t>(p, p + n); }

// A valid 512-byte battery RAM: both copies of the signature, every entry the game's blank
// ($09 $59 $99, unused), group sums kept right by Seal().
struct BatteryImage {
  uint8_t bytes[kHovraBatteryRamSize];

  explicit BatteryImage(const uint8_t *signature = kTestSignature) {
    memset(bytes, 0, sizeof bytes);
    memcpy(bytes, signature, kHovraSignatureSize);
    memcpy(bytes + 0x1FB, signature, kHovraSignatureSize);
    for (int c = 0; c < kHovraCourseCount; c++)
      for (int j = 0; j < 11; j++) Raw(c, j, 0x09, 0x59, 0x99);
    Seal();
  }
  uint8_t *Entry(int course, int j) { return bytes + HovraRecordsLegacyCourseOffset(course) + 3 * j; }
  BatteryImage &Raw(int course, int j, uint8_t b0, uint8_t b1, uint8_t b2) {
    uint8_t *e = Entry(course, j);
    e[0] = b0;
    e[1] = b1;
    e[2] = b2;
    return Seal();
  }
  // A used entry worth the given centiseconds for machine m.
  BatteryImage &Time(int course, int j, int machine, uint32_t cs, int race_type = 0) {
    uint32_t min = cs / 6000, sec = cs / 100 % 60, hun = cs % 100;
    return Raw(course, j, (uint8_t)(0x80 | race_type << 6 | machine << 4 | min),
               (uint8_t)((sec / 10) << 4 | sec % 10), (uint8_t)((hun / 10) << 4 | hun % 10));
  }
  BatteryImage &Seal() {
    static const int base[3] = {0x005, 0x0AC, 0x153};
    for (int b : base) {
      uint32_t sum = 0;
      for (int i = 0; i < 165; i++) sum += bytes[b + i];
      bytes[b + 165] = (uint8_t)sum;
      bytes[b + 166] = (uint8_t)(sum >> 8);
    }
    return *this;
  }
};

inline void EmptyBook(HovraRecords *book) {
  memset(book, 0, sizeof *book);
  HovraRecordsInit(book->times);
}

// A 2,048-byte save that loads cleanly on a cartridge with this signature: valid battery RAM and a
// valid records extension, told apart by its first time.
inline std::vector<uint8_t> CleanSave(uint32_t first_time = 9000, const uint8_t *signature = kTestSignature) {
  std::vector<uint8_t> save(2048, 0);
  BatteryImage img(signature);
  img.Time(0, 0, 0, first_time);
  memcpy(save.data(), img.bytes, 512);
  HovraRecordTimes t;
  HovraRecordsInit(t);
  t[0][0][0] = (uint16_t)first_time;
  if (HovraRecordsEncode(t, save.data()) != 1) save.clear();  // shows as a save of no bytes
  return save;
}
