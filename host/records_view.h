// The records screen's line hooks (declared with the frame entries in host/frame_entries.h,
// which call them) and the two helpers only they and their tests use.
#pragma once
#include <stdint.h>

#include "host/frame_entries.h"

// The scratch copy of the picture unit behind g_hovra_records_scratch_ppu is followed by the
// flag that the view lines 58-224 are drawn from it this frame.

// Machine icons (OAM 0-3, all large) and, for a selection 0-3, grey sprite palettes for the
// three other machines; selection 4 keeps every colour.
void HovraRecordsViewSetup(Ppu *scratch, int selection);

// HovraRecordsBackdropLineAtMargin with the 71-pixel margin of the 398-wide plane.
bool HovraRecordsBackdropLine(Ppu *scratch, HovraRecords *book, Ppu *ppu, int line, uint32_t *target,
                              int pitch_bytes);
