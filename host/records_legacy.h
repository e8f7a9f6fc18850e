// The game's own records in its 512-byte battery RAM: validity test and the merge of its
// times into the host's records book.
//
// Layout: the signature at $000 and $1FB; three course groups of 165 bytes at $005, $0AC and
// $153, each followed by its u16 little-endian byte sum; the game's setting byte at $1FA. Course
// c of group g starts at $005 + 167 g + 33 c: 11 entries of 3 bytes {bit 7 used, bit 6 race
// type, bits 4-5 machine, bits 0-3 minutes; seconds BCD; hundredths BCD}, entries 0-9 the ten
// best race totals (any machine), entry 10 the best lap. The block starts and sizes are the
// game's validation code's own constants; its course tables in ROM ($00:886E, $00:8874) must
// agree with them, or the game's own check would empty the blocks its records code writes.
#pragma once
#include <stdint.h>

#include "host/records_book.h"

// The signature is the game's own: five bytes of its ROM, which may differ from cartridge to
// cartridge (kHovraSignatureSize bytes). Everything that tests it takes it from
// HovraRecordsRomSignature; code that runs without a loaded ROM passes its reference in.

// Offset of the 33 bytes of course index 0-14 in the battery RAM.
int HovraRecordsLegacyCourseOffset(int course);

// Copies the signature from where the game keeps it, the five ROM bytes at $00:8869, read
// through the loaded cartridge's mapping. Returns out, or null (out zeroed) when no ROM answers
// there, so that the result can be handed on as the reference.
const uint8_t *HovraRecordsRomSignature(uint8_t out[kHovraSignatureSize]);
// The same from a given cartridge (one loaded for the purpose, say).
struct Cart;
const uint8_t *HovraRecordsCartSignature(struct Cart *cart, uint8_t out[kHovraSignatureSize]);

// 1 when both signature copies equal the reference signature and each group's byte sum matches
// its sum field. A null reference (no ROM to take it from) makes no image valid.
int HovraRecordsLegacyValid(const uint8_t *image, const uint8_t *signature);

// Folds the image's used entries into the book's lists as a multiset union (a time enters
// unless the book already holds it as often as the image does). Only times change. Returns the
// number of inherited long laps that would have ranked but found no place because the course
// already holds one long lap; an image invalid against the reference signature merges nothing
// and gives 0.
int HovraRecordsMergeLegacy(HovraRecords *book, const uint8_t *image, const uint8_t *signature);
