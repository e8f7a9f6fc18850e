// Cells and buffers of the display routines' colour effects, windows and tile requests, by name
// (cells that other subsystems also use are in game/cells.h). Addresses are bank-$00/$7E work
// RAM reached through DB = $00, or 24-bit ROM addresses (`k...Long`).
#pragma once
#include "game/cells.h"

// cgram_buffer: colour n at $0500 + 2n; the sprite half (rows 0-7 of 16 colours) from $0600.
enum {
  kCgramBuffer = 0x0500, kCgramSpriteRows = 0x0600, kCgramColour18 = 0x0524, kCgramColour25 = 0x0532,
  kCgramColour26 = 0x0534, kCgramColour39 = 0x054E,
};
// sprite_palette_row_sources: normal forms $0700-$07FF, alternate (flash) forms $0800-$08FF.
enum { kRowSourcesNormal = 0x0700, kRowSourcesAlternate = 0x0800 };
// palette_colour_tables: saved colours 25, 26, 39; their half-brightness forms; the fade ramps
// of colours 18-22 (ramp r at $0910 + 16r, step k at + 2k).
enum { kSavedColours = 0x0900, kDimColours = 0x0908, kFadeRamps = 0x0910 };
// window_hdma_tables: the base window table, the finish window table and the tail where the
// finishing place's run goes ($0DFC-$0DFF).
enum { kBaseWindowTable = 0x0DD0, kFinishWindowTable = 0x0DF0, kFinishWindowRun = 0x0DFC };
// Tile staging buffer: the 32-byte source of the tile upload requests.
enum { kTileStaging = 0x0480 };
