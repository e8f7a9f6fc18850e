// The records extension: save.srm bytes 512-2,047 ("HVRX" block). Each sorted time list is
// stored as its rank in the combinatorial number system for multisets (137 bits for ten race
// totals, 61 for five laps); laps of 2:00.01 or more go to one 18-bit slot per course. The
// header records the CRC-32 of the battery RAM it was written beside and of the whole block.
#pragma once
#include <stdint.h>

#include "host/records_book.h"

enum {
  kHovraExtensionOffset = 512,
  kHovraExtensionSize = 1536,
  kHovraExtensionPayload = 1485,
  kHovraExtensionVersion = 1,
};

// Standard reflected CRC-32 (polynomial $EDB88320, initial $FFFFFFFF, final complement).
uint32_t HovraRecordsCrc(const uint8_t *bytes, uint32_t length);

// Encodes the times into bytes 512-2,047 of the 2,048-byte save buffer. Returns 1, or 0 with
// the buffer untouched when the times cannot be encoded (a list out of order, a value out of
// range, a long lap above 59,999 or a second long lap on one course).
int HovraRecordsEncode(const HovraRecordTimes times, uint8_t *save);

// Decodes the extension of the 2,048-byte save buffer. The times are set all empty first and
// receive the decoded times only with result 1. Returns 0 no extension (magic missing),
// 1 decoded, 2 corrupt, 3 unsupported version. *changed (may be null) is 1 only with result 1
// when the battery RAM (bytes 0-511) differs from the one the block was written beside.
int HovraRecordsDecode(HovraRecordTimes times, const uint8_t *save, int *changed);

// A rank of up to 160 bits, least significant limb first.
typedef struct HovraRank {
  uint32_t limb[5];
} HovraRank;

// The rank of an ascending list of k values in 0..a (a standing for an empty place).
HovraRank HovraRecordsRank(const uint32_t *values, int k);

// Turns a rank back into k ascending values (the value a stored as $FFFF). Returns 1, or 0 when
// the rank is not below C(a + k, k).
int HovraRecordsUnrank(uint16_t *values, int k, uint32_t a, HovraRank rank);

// C(n, r), 0 when n < r.
HovraRank HovraRecordsBinomial(uint32_t n, uint32_t r);
