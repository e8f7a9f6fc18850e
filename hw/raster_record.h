// The raster record: while armed, the picture-unit register writes that shape raster effects
// (INIDISP, BG1HOFS, BG1VOFS, TM, TMW, CGADSUB and HDMAEN) are recorded with the beam line of
// the write, so that a host can run a frame's game code first and render afterwards: before
// rendering the picture unit is put back to the frame's starting values and each line replays
// its writes. Nothing in this program arms it. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "hw/ppu.h"

enum { kRasterRecordCapacity = 256 };

// Arms the record: no entries; the base values and the two scroll latches from the PPU.
void ppu_rasterBegin(Ppu *ppu);
// Records one write (armed, one of the seven registers): lines 1-224 append (up to 256 per
// frame), other lines change the base values.
void ppu_rasterRecord(uint16_t addr, int line, uint8_t value);
// Puts the base values and latches back into the PPU before line 0.
void ppu_rasterRenderBegin(Ppu *ppu);
// Replays the entries recorded for lines up to `line`, in order.
void ppu_rasterApplyLine(Ppu *ppu, int line);
// 1 and the pending HDMAEN value (cleared) when a replayed HDMAEN write is waiting, else 0.
int ppu_rasterTakeHdmaen(uint8_t *out);
// A JSON description; returns the length of the whole text (snprintf style); never stores more
// than size bytes including the terminator.
int ppu_rasterDebugDump(char *buffer, size_t size);
// Disarms and forgets the record (tests).
void ppu_rasterReset(void);
