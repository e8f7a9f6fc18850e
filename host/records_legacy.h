// The game's own records in its 512-byte battery RAM: validity test and the merge of its
// times into the host's records book.
//
// Layout: "HOVRA" at $000 and $1FB; three course groups of 165 bytes at $005, $0AC and $153,
// each followed by its u16 little-endian byte sum; the game's setting byte at $1FA. Course c of
// group g starts at $005 + 167 g + 33 c: 11 entries of 3 bytes {bit 7 used, bit 6 race type,
// bits 4-5 machine, bits 0-3 minutes; seconds BCD; hundredths BCD}, entries 0-9 the ten best
// race totals (any machine), entry 10 the best lap.
#pragma once
#include <stdint.h>

#include "host/records_book.h"

// Offset of the 33 bytes of course index 0-14 in the battery RAM.
int HovraRecordsLegacyCourseOffset(int course);

// 1 when both signatures hold "HOVRA" and each group's byte sum matches its sum field.
int HovraRecordsLegacyValid(const uint8_t *image);

// Folds the image's used entries into the book's lists as a multiset union (a time enters
// unless the book already holds it as often as the image does). Only times change. Returns the
// number of inherited long laps that would have ranked but found no place because the course
// already holds one long lap; an invalid image merges nothing and gives 0.
int HovraRecordsMergeLegacy(HovraRecords *book, const uint8_t *image);
