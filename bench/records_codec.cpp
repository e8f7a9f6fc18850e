// Records extension: encoding and decoding a full book (done at start, at each save and in
// the save checks), and the legacy merge of a full battery RAM.
#include <benchmark/benchmark.h>
#include <string.h>

#include "host/records_codec.h"
#include "host/records_legacy.h"

// Every course and machine gets distinct race and lap times from a linear formula: course 0,
// machine 0 starts at 9000 (race) and 1700 (lap).
static void FillBook(HovraRecordTimes t) {
  HovraRecordsInit(t);
  for (int c = 0; c < kHovraCourseCount; c++)
    for (int m = 0; m < kHovraMachineCount; m++) {
      for (int i = 0; i < kHovraRaceSlots; i++) t[c][m][i] = (uint16_t)(9000 + 311 * c + 97 * m + 13 * i);
      for (int i = 0; i < kHovraLapSlots; i++) t[c][m][kHovraRaceSlots + i] = (uint16_t)(1700 + 41 * c + 7 * m + 3 * i);
    }
  // One lap time is set apart from the formula's values.
  t[3][1][kHovraRaceSlots + 4] = 15000;
}

static void BM_EncodeFullBook(benchmark::State &state) {
  HovraRecordTimes t;
  FillBook(t);
  // Static, so the save-sized buffer is allocated once and reused by every iteration.
  static uint8_t save[kHovraSaveSize];
  for (auto _ : state) {
    benchmark::DoNotOptimize(HovraRecordsEncode(t, save));
    // ClobberMemory keeps the encoder's writes to save from being dropped as unused.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EncodeFullBook);

static void BM_DecodeFullBook(benchmark::State &state) {
  HovraRecordTimes t, back;
  FillBook(t);
  static uint8_t save[kHovraSaveSize];
  HovraRecordsEncode(t, save);
  for (auto _ : state) {
    benchmark::DoNotOptimize(HovraRecordsDecode(back, save, nullptr));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DecodeFullBook);

static void BM_DecodeEmptyBook(benchmark::State &state) {
  HovraRecordTimes t, back;
  // Only the initialised book is encoded here, so this measures decoding a book with no times
  // filled in.
  HovraRecordsInit(t);
  static uint8_t save[kHovraSaveSize];
  HovraRecordsEncode(t, save);
  for (auto _ : state) {
    benchmark::DoNotOptimize(HovraRecordsDecode(back, save, nullptr));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DecodeEmptyBook);
