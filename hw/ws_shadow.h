// The widescreen shadow world map: for up to two background layers (slot 0 = BG1, slot 1 =
// BG2), a 4,096 x 512 map of tile-map words at world tile coordinates. Every VRAM write into a
// tracked layer's tile map is stored at the world position the host says the layer shows, and
// once per frame the visible tile map is captured there as well; the line renderer asks it for
// the tiles of a tracked layer outside x 0-255 (ppu_internal.h). A slot is active for the one
// frame after each request (WsShadowSetWorld or WsShadowSetPeriodicFold). Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "hw/ppu.h"

typedef struct WsShadowMarginStats {
  uint64_t left_hits, left_misses, right_hits, right_misses;
  uint64_t prefills_written, prefills_replaced;
  uint64_t left_fold_fills, right_fold_fills;
  uint64_t left_blank_fills, right_blank_fills;
  uint64_t left_unfilled, right_unfilled;
} WsShadowMarginStats;

// ---- settings (slot 0 or 1; any other slot is ignored) ----
// Requests the slot for the next frame at world pixel position (x, y), which is also its scroll
// there; the first call allocates the map (left without one when memory is short).
void WsShadowSetWorld(int slot, uint32_t world_x, uint32_t world_y);
void WsShadowSetScroll(int slot, int32_t x, int32_t y);
// Requests the slot with margins continued from the visible map's own repeat.
void WsShadowSetPeriodicFold(int slot);
// The tile-map word drawn where nothing is known; 65,536 or more: none.
void WsShadowSetBlankTile(int slot, uint32_t word);
void WsShadowSetRetainHistory(int slot, int on);
void WsShadowSetCaptureCols(int slot, int cols);
void WsShadowSetWestKeep(int slot, int cols);  // 0-32
void WsShadowSetEastKeep(int slot, int cols);  // 0-32
void WsShadowSetRejectEastEcho(int slot, int on);
void WsShadowSetRespectGameWrites(int slot, int frames);  // 0-250
// Forgets every map entry and deactivates both slots; the maps and other settings stay.
void WsShadowReset(void);
// Accepted for hosts that ask for them; they change nothing.
void WsShadowExtendEdges(int slot, int on);
void WsShadowExtendSolidEdges(int slot, int on);
void WsShadowContinueSeam(int slot, int on);

// ---- the picture unit's side ----
// Every VMDATAL/VMDATAH write (word address after remapping, the complete new word).
void WsShadowOnVramWrite(uint16_t word_address, uint16_t value);
// The per-frame step, before the frame is drawn.
void WsShadowFrame(const Ppu *ppu);
bool WsShadowLayerActive(int slot);
// The tile-map word to draw at screen x outside 0-255 on layer row y (map word w0 at VRAM word
// map_address is what the hardware map holds there).
uint16_t WsShadowTile(int slot, int x, int y, int hofs, uint16_t map_address, uint16_t w0);
uint32_t WsShadowWorldX(int slot);
uint32_t WsShadowWorldY(int slot);
int32_t WsShadowScrollX(int slot);
int32_t WsShadowScrollY(int slot);
int32_t WsShadowPresentWorldY(int slot);

// ---- tools ----
bool WsShadowLookupWorldTile(int slot, int column, int row, uint16_t *out);
// 0: unknown, 1: known, 2: known and put there by a prefill or forced write (word in *out).
int WsShadowDebugCell(int slot, int column, int row, uint16_t *out);
void WsShadowInvalidateTile(int slot, int column, int row);
void WsShadowGetMarginStats(int slot, WsShadowMarginStats *out);
// Host fills (column 0-4,095, row 0-511) on a requested or active slot with a map.
void WsShadowPrefillTile(int slot, int column, int row, uint16_t word);
void WsShadowForceTile(int slot, int column, int row, uint16_t word);
void WsShadowForceWestViewportTile(int slot, int column, int row, uint16_t word);
void WsShadowPrefillWestViewportTile(int slot, int column, int row, uint16_t word);

// For tests: the allocator the map's first allocation uses (null: calloc).
void WsShadowSetAllocatorForTests(void *(*fn)(size_t count, size_t size));
// For tests: both slots back to their state at start (maps released, settings cleared).
void WsShadowClearForTests(void);
