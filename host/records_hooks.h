// The records book's hooks around each game step: an input filter for paging the records
// screen, a before-frame hook that watches the game's mode and the race, an after-frame hook
// that records a finished race and follows the game's own saves and course erasures, and the
// flush that encodes the book for saving. All knowledge of the game comes from work RAM.
// Main thread only, between game steps.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "host/records_book.h"

// Work-RAM cells the hooks read (bank $7E offsets).
enum {
  kHovraWramVehicleChoice = 0x52,
  kHovraWramGameMode = 0x54,
  kHovraWramGameSubmode = 0x55,
  kHovraWramRaceType = 0x58,
  kHovraWramMenuCursor = 0x5A,
  kHovraWramDemoPlay = 0x5B,
  kHovraWramRaceStatus = 0xC3,
  kHovraWramLapSplitTimes = 0x0E90,  // five {minutes, seconds BCD, hundredths BCD}
  kHovraWramRecordsGroup = 0x0EEB,
  kHovraWramRecordsCourse = 0x0EEC,
  kHovraWramLapsCompleted = 0x0F53,
};

// Returns the input word for the game. On the records screen (mode 0, sub-mode 4-6) Left and
// Right are taken away from the game; in sub-mode 5 at full brightness (INIDISP last written
// $0F) a newly pressed Left or Right pages the view selection through machines 0-3 and the
// mixed view 4 (not when both are held). Remembers the word for edge detection.
uint32_t HovraRecordsInput(HovraRecords *book, const uint8_t *wram, uint32_t input, int full_brightness);

// Before RtlRunFrame: snapshots the battery RAM (the first 512 bytes of the cartridge RAM of
// cart_ram_size bytes; a smaller cartridge RAM counts as no battery RAM), clears last results at
// the title, sets the erase and view state and arms a race on a known course.
void HovraRecordsBeforeFrame(HovraRecords *book, const uint8_t *wram, const uint8_t *cart_ram,
                             size_t cart_ram_size);

// After RtlRunFrame: activates the book from a battery RAM valid against the book's reference
// signature (HovraRecordsStart), follows the game's saves and
// course erasures and records a finished race once (dirty set whenever the save must follow).
// A book that is not writable records nothing and follows nothing.
void HovraRecordsAfterFrame(HovraRecords *book, const uint8_t *wram, const uint8_t *cart_ram,
                            size_t cart_ram_size);

// When the book is active and writable, encodes it into the extension of the save buffer and
// clears dirty. Returns 0 when the encoding fails or the buffer is smaller than 2,048 bytes
// (nothing written), else 1 (also when there was nothing to do).
int HovraRecordsFlush(HovraRecords *book, uint8_t *save, size_t save_size);
