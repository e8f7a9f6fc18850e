// The HUD-layer block: the scene and HUD planes of the three picture widths (256, 398 for 16:9,
// 796 for 32:9, 224 rows each), the wide render targets, private picture-unit copies, the
// widescreen vehicle and ground state, the frame's flags and the statistics. main allocates it
// zeroed once (unless the presentation is the legacy one) and publishes it with HovraSetLayers.
//
// Pixels are the picture unit's 0x00RRGGBB words. A HUD pixel is 0 (nothing) or a rendered
// pixel with bits 24-31 set; a scene pixel is the rendered one, or 0 where it went to the HUD.
// Row r of a plane is the picture unit's line r + 1.
#pragma once
#include <stdint.h>

#include "hw/ppu.h"

enum {
  kHovraPlaneRows = 224,
  kHovraWidth256 = 256,
  kHovraWidth398 = 398,
  kHovraWidth796 = 796,
  kHovraMargin398 = 71,
  kHovraMargin796 = 270,
};

// One vehicle slot's sprites for the wide renders, rebuilt every frame.
typedef struct HovraVehicleRecord {
  uint8_t valid;          // the record is drawn
  uint8_t reconstructed;  // pieces and graphics rebuilt here, not the game's own composition
  int32_t x, y;           // screen anchor (x may lie far outside 0-255)
  int32_t size_class;     // 0-8, 0 for the largest screen Y
  int32_t piece_count;    // 0-8
  uint16_t pieces[16];    // pairs of OAM words: X low byte | Y << 8, tile | attributes << 8
  uint16_t piece_high;    // two bits per piece: bit 2k X bit 8, bit 2k+1 size
  uint8_t graphics[1024]; // the two 512-byte halves of the sprite tiles as they lie in VRAM
  int32_t graphics_vram;  // VRAM word address of the graphics
} HovraVehicleRecord;

// Widescreen vehicle state and its statistics.
typedef struct HovraVehicles {
  uint8_t active;  // this frame's records are valid
  HovraVehicleRecord records[6];
  uint16_t extra_words[24];  // 12 pairs of OAM words
  int32_t extra_x[12];       // unwrapped X
  uint8_t extra_high[12];    // bit 0 X bit 8, bit 1 size
  uint32_t extra_count;
  int32_t last_projected_y[6];  // kept across frames
  uint8_t departure_armed[6];   // kept across frames
  uint64_t projections;
  uint64_t projections_matched;
  uint64_t left_reconstructions;
  uint64_t right_reconstructions;
  uint64_t side_departures;
} HovraVehicles;

enum { kHovraGroundMaxSamples = 2 * kHovraMargin796 };

// Widescreen ground state and its statistics.
typedef struct HovraGround {
  uint8_t map_copy[65536];  // work RAM bank $7F as it stood before this frame's NMI
  uint16_t block_map_base;
  uint16_t view_x, view_y;
  uint8_t valid;
  int32_t stamps[16384];  // per Mode 7 map cell: the render pass that last patched it
  uint8_t stamp_tiles[16384];  // and the tile it set then
  int32_t pass_counter;
  // Course tiles already looked up in map_copy, at the world tile's x % 256 | y % 256 << 8 (its
  // hardware map cell and bit 7 of x and y): 1 << 31 | cache_generation << 13 | x / 256 % 32 << 8
  // | y / 256 % 32 << 24 | tile, or 0. HovraGroundPrepare starts a new generation (and empties the
  // cache when the number wraps to 0) when the copy or the block map base changes.
  uint32_t tile_cache[65536];
  uint16_t cache_generation;  // 0-2,047
  uint8_t narrow_sampling;  // tests: 1 the SSE2 sampling even where AVX2 is there, 2 the plain one
  uint64_t course_lines;
  uint64_t corrected_samples;
  uint64_t split_passes;
} HovraGround;

// The frame's eight flags, each 0 or 1, derived from game work RAM before the NMI.
typedef struct HovraLayerFlags {
  uint8_t hud_active;
  uint8_t hud_by_oam_ranges;
  uint8_t oam_whole_upload;
  uint8_t race_hud_tags;
  uint8_t screen_hud_tags;
  uint8_t hide_wrapped_sprites;
  uint8_t keep_sprites_47_51;
  uint8_t anchor_hud;
} HovraLayerFlags;

enum { kHovraBlankMargins398 = 1, kHovraBlankMargins796 = 2, kHovraBlankScene = 4 };
// Bits of HovraLayers.blank_rows for HUD rows already transparent: the 256 plane's row, the
// middles (256 columns) of the 398 and 796 rows, and the margins of those rows.
enum {
  kHovraClearHud256 = 8,
  kHovraClearHud398 = 16,
  kHovraClearHud796 = 32,
  kHovraClearHudMargins398 = 64,
  kHovraClearHudMargins796 = 128
};
// Bits of HovraLayers.skip_wide: the 398 or 796 planes are not built.
enum { kHovraSkip398 = 1, kHovraSkip796 = 2 };

typedef struct HovraLayers {
  uint32_t scene_256[kHovraPlaneRows * kHovraWidth256];
  uint32_t hud_256[kHovraPlaneRows * kHovraWidth256];
  uint32_t scratch_256[kHovraPlaneRows * kHovraWidth256];
  uint32_t scene_398[kHovraPlaneRows * kHovraWidth398];
  uint32_t hud_398[kHovraPlaneRows * kHovraWidth398];
  uint32_t wide_398[kHovraPlaneRows * kHovraWidth398];  // the records' backdrop margins
  uint32_t scene_796[kHovraPlaneRows * kHovraWidth796];
  uint32_t hud_796[kHovraPlaneRows * kHovraWidth796];
  uint32_t wide_796[kHovraPlaneRows * kHovraWidth796];
  uint32_t wide_row[kHovraWidth796];  // the line the wide copies draw, before it is split
  Ppu ppu_copy_a;
  Ppu ppu_copy_b;
  Ppu ppu_copy_c;
  uint16_t margin_sprite_tags[kHovraWidth796];
  uint8_t margin_sprite_sides;  // bit 0 left, 1 right: the side's tags may hold a sprite pixel
  HovraVehicles vehicles;
  HovraGround ground;
  HovraLayerFlags flags;
  // The wide widths left out of this frame (kHovraSkip*): their planes, render targets and
  // statistics keep what the last frame that built them left. 0 (the zeroed block) builds all.
  uint8_t skip_wide;
  uint64_t captured_lines;
  uint64_t hud_lines;
  uint64_t protected_lines;
  uint64_t hud_pixels;
  // Bookkeeping of the copies' own VRAM (host/hud_layers.cpp): each writable copy holds the real
  // unit's VRAM, refreshed at the first line of a frame, and the words a pass changed are put
  // back before the copy is used again.
  struct {
    const Ppu *source;          // the unit the VRAM was taken from; null = not synced
    uint16_t source_vram_addr;  // its VRAM address register then (moves with every VRAM write)
    uint8_t overflow;           // too many changes logged: refresh the whole VRAM
    uint32_t count;
    uint16_t start[2048], length[2048];
  } vram_state[2];  // ppu_copy_a, ppu_copy_b
  // OAM-range captures already made for the line HovraLayersProcessLine is working on, and the
  // line's sprites they are made from (for sprites_unit's line sprites_line while sprites_ready).
  struct {
    uint8_t active;  // only inside HovraLayersProcessLine
    uint8_t sprites_ready;
    int16_t sprites_line;
    const Ppu *sprites_unit;
    PpuWsSpriteLine sprites;
    uint8_t count;
    // The line's sprite tags (PpuWsSpriteLineTags over tag_set), for tags_state 1 (0: not made
    // yet, 2: not usable on this line); tags_x0 .. tags_x1 - 1 (multiples of 16) hold every tag.
    uint8_t tags_state;
    uint8_t pair_count;
    uint16_t tags_x0, tags_x1;
    uint64_t tag_set[2];
    uint8_t pairs[16][2];
    uint8_t tags[256];
    struct {
      uint8_t first, count;
      uint16_t x0, x1;  // mask holds columns x0 .. x1 - 1 (multiples of 8); none is set elsewhere
      uint8_t mask[256];
    } entry[8];
  } capture_cache;
  // Per plane row, what need not be written again (kHovraBlank*): bit 0 (398 wide) or bit 1
  // (796 wide) while that row's margins hold what a line without the wide render leaves there
  // (no scene, an opaque black HUD); bit 2 while the row is empty in all three scene planes
  // between the margins; kHovraClearHud* while that part of the row's HUD is all transparent.
  // Whatever else writes there clears the bit.
  uint8_t blank_rows[kHovraPlaneRows];
} HovraLayers;

// The skip_wide bits for a frame presented in widescreen mode 0 (256), 1 (398) or 2 (796).
uint8_t HovraLayersSkipFor(int widescreen);
// Splits line `line` (1-224) of the picture unit's finished render into the scene and HUD planes
// of the three widths and builds the 398- and 796-wide lines (host/hud_layers.cpp). The unit
// is only read, but for kPpuKeepBgWords, set when the HUD is anchored so that the next lines'
// anchoring reuses its background words; every re-render happens on the copies inside `layers`. Lines outside 1-224 are
// ignored. Widths named in layers->skip_wide are left out.
void HovraLayersProcessLine(HovraLayers *layers, Ppu *ppu, int line, int hud_active, int hud_by_oam_ranges);
// mask[x] := 1 for every column whose main-screen pixel comes from a sprite of OAM range
// first .. first + count - 1 on this line (256 bytes, never cleared here).
void HovraLayersCaptureOam(HovraLayers *layers, const Ppu *ppu, int line, int first, int count, uint8_t *mask);
// The HUD column mask from the HUD sprite ranges (sprites first..46, and 48-51 where 47 is not).
void HovraLayersCaptureHudOam(HovraLayers *layers, const Ppu *ppu, int line, int first, uint8_t *mask);
// The line enhancer installed on ppu_copy_a for 796-wide lines with sprites in the margins;
// `context` is the HovraLayers block, whose margin sprite tags (and sides) the line's pre-pass made.
void HovraLayersLineEnhancer(Ppu *copy, int line, int screen, void *context);

// Widescreen vehicles (host/ws_vehicles.cpp). Prepare runs once per game step before the NMI;
// the records stay inactive unless `rom` is the 512 KiB cartridge and the race screen is up.
void HovraVehiclesPrepare(HovraVehicles *vehicles, const uint8_t *wram, const uint8_t *rom, uint32_t rom_size);
// Rebuilds the record of slot 1-5 from the vehicle's pose tables; `rom` must be the 512 KiB
// cartridge. False (record partly written) when a table value is out of its range.
bool HovraVehicleReconstruct(HovraVehicleRecord *record, int slot, const uint8_t *wram, const uint8_t *rom);
// Writes the records' sprites, moved left by `shift`, into the copy's OAM (and the rebuilt
// graphics into its VRAM) with margin hints. Apply is the same with shift 0.
void HovraVehiclesApplyOffset(const HovraVehicles *vehicles, Ppu *copy, int shift);
void HovraVehiclesApply(const HovraVehicles *vehicles, Ppu *copy);
// Whether a sprite ApplyOffset would write with `shift`, on a copy with margins of extra_space
// pixels and the registers `regs` (the sprite sizes), reaches `line`. Nothing is written.
bool HovraVehiclesReachLine(const HovraVehicles *vehicles, int shift, int extra_space, const PpuRegs *regs, int line);
// Screen position of a view-space position; false when depth + 639 lies outside 0-657.
bool HovraVehicleProject(int lateral, int depth, const uint8_t *y_table, const uint8_t *scale_table, int *out_x,
                         int *out_y);

// Widescreen ground (host/ws_ground.cpp). Prepare copies the course map once per game step.
void HovraGroundPrepare(HovraGround *ground, const uint8_t *wram);
bool HovraGroundTile(const HovraGround *ground, int x, int y, uint8_t *out_tile);
// Renders a 398- or 796-wide Mode 7 line into the copy's output with the margins showing the
// true course: the picture of patching the copy's Mode 7 map in as many passes as conflicting
// cells need, drawn in one render from the margin colours (Ppu.m7_margin_colours) with the copy's
// VRAM left as it was; the passes are counted. False when it declined: the caller renders the
// line itself.
bool HovraGroundRenderLine(HovraGround *ground, Ppu *copy, int line);
