// The picture unit: its memories (VRAM, CGRAM, OAM), the registers of $2100-$213F, the scanline
// renderer that turns them into 32-bit pixel rows, and the widescreen and overlay extensions the
// host uses to draw a picture wider than 256 pixels.
//
// Map of this header:
//   [records]     Ppu and the plain records inside it, PpuRollbackResidue
//   [life cycle]  ppu_init, ppu_free, ppu_reset, ppu_saveload, rollback residue
//   [registers]   ppu_read, ppu_write and the small helpers around them
//   [rendering]   ppu_runLine and the debug layer mask
//   [widescreen]  margin extents and policies (Ppu*Widescreen*, PpuSetExtra*)
//   [overlays]    drawing target, overlay surfaces and captures, layer capture
//
// Everything here runs on the main thread. The record holds no pointer into itself, so a copy
// made with memcpy renders exactly as the record it was copied from.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "base/snapshot_serializer.h"

// ---------------------------------------------------------------------------------------------
// [records]

// The 64 register bytes saved verbatim in snapshots; the layout is fixed (see the asserts in
// ppu.cpp). Registers hold the raw values the game wrote; the renderer decodes them per line.
typedef struct PpuRegs {
  uint8_t inidisp;        // bit 7 forced blank, bits 0-3 brightness
  uint8_t obsel;
  uint8_t oamaddl;
  uint8_t oamaddh;        // bit 0 high table, bit 7 priority rotation
  uint8_t bgmode;
  uint8_t mosaic;
  uint8_t bgsc[4];
  uint8_t bg12nba, bg34nba;
  uint8_t m7sel;
  uint8_t setini;
  uint16_t hofs[4];       // 10 bits
  uint16_t vofs[4];       // 10 bits
  int16_t m7a, m7b, m7c, m7d;
  uint16_t m7x, m7y;      // 13-bit signed
  uint16_t m7hofs, m7vofs;  // 13-bit signed
  uint16_t fixed_color;   // red bits 0-4, green 5-9, blue 10-14
  uint8_t w12sel, w34sel, wobjsel;
  uint8_t reserved51;
  uint8_t wh[4];
  uint8_t wbglog, wobjlog;
  uint8_t tm, ts, tmw, tsw;
  uint8_t cgadsub;
  uint8_t cgwsel;
} PpuRegs;

// The plan of one layer on one line: edges[0..count] bound `count` spans; bit i of `mask` marks
// span i as not drawn; shift[i] is added to x before the layer's scroll.
typedef struct PpuLineSpans {
  int16_t edges[8];
  uint8_t count;
  uint8_t mask;
  int16_t shift[7];
} PpuLineSpans;

typedef struct PpuAnchorBand {
  uint8_t first, end, left, right;
} PpuAnchorBand;

typedef struct PpuWorldMirrorBand {
  uint8_t first, end;
  int16_t left, right;
} PpuWorldMirrorBand;

// One elastic segment maps source x [src_left, src_right) onto screen x [dst_left, dst_right).
typedef struct PpuElasticSegment {
  int16_t src_left, src_right, dst_left, dst_right;
} PpuElasticSegment;

typedef struct PpuElasticBand {
  uint8_t first, end, count;
  uint8_t pad;
  PpuElasticSegment seg[8];
} PpuElasticBand;

// Capture rectangle of one overlay slot: x in [left, right), rows in [first_line, end_line).
typedef struct PpuOverlaySlot {
  int16_t left, right, first_line, end_line;
  uint8_t flags;          // bit 0: exclusive (the captured pixels leave the picture)
  uint8_t oam_first;      // slot 4 only
  uint8_t oam_count;      // slot 4 only
  uint8_t spare;
} PpuOverlaySlot;

// What the renderer derives from OAM and CGRAM, kept with the copy of the memories it was made
// from. Bit s of obj_lines[line] (s = 0-127, low word first) marks sprite s as reaching `line`.
typedef struct PpuRenderCache {
  uint8_t obj_valid;          // obj_* made from obj_oam, obj_high and obj_key
  uint8_t obj_key;            // OBSEL size bits | interlace << 3
  uint8_t cg_valid;           // cg_* made from cg_src at brightness cg_bright
  uint8_t cg_bright;
  uint16_t obj_oam[256];
  uint8_t obj_high[32];
  uint64_t obj_lines[225][2];
  uint16_t cg_src[256];
  uint32_t cg_rgb[256];       // output colour at the brightness
  uint32_t cg_wide[256];      // red, green, blue at bits 0, 10 and 20 for colour math
  uint32_t cg_byte[256];      // red, green, blue times 8 in the bytes of the output colour
} PpuRenderCache;

typedef struct Ppu Ppu;

// Called after a screen's line buffer is drawn on a line with margins; it may rewrite the line
// buffer (ppu->main_line for screen 0, ppu->sub_line for screen 1) before composition.
typedef void PpuLineEnhancerFn(Ppu *ppu, int line, int screen, void *context);

enum {
  kPpuLineBufferSize = 800,   // index = x + kPpuLineOrigin, x from -272 to 527
  kPpuLineOrigin = 272,
  kPpuMaxExtraSpace = 272,
  kPpuOverlaySlots = 5,
  kPpuKeepBgWords = 16,  // render_flags: keep bg_words
  // render_flags: a line with margins is wanted in its margins only. Columns 0-255 of the line
  // buffers may hold anything afterwards (a Mode 7 line with mosaic still draws them whole),
  // and the row is not composed there.
  kPpuMarginsOnly = 32,
  // With kPpuMarginsOnly: only the left (x < 0) or only the right (x >= 256) margin is wanted;
  // the other may be left the same way.
  kPpuMarginsLeftOnly = 64,
  kPpuMarginsRightOnly = 128,
  // render_flags: an installed line enhancer leaves the layers' viewport as it is (the enhancer
  // itself keeps the tile layers' BG1 in the margins).
  kPpuEnhancerKeepsViewport = 256,
  // render_flags: no sprite reaches the lines drawn (the caller made sure of it, e.g. on a copy
  // whose sprites are all off the line): they are drawn without evaluating the sprites, and the
  // sprite line buffer is left as it was.
  kPpuNoLineSprites = 512,
  // render_flags: of a line with kPpuMarginsOnly and a row to compose, only the row is wanted:
  // where the colour window allows colour math in none of the wanted columns, the sub screen is
  // not drawn (it would not be read) and its line buffer is left as it was.
  kPpuRowOnly = 1024,
};

struct Ppu {
  // 1. Register block.
  PpuRegs regs;

  // 2. Access latches and counters (not saved).
  uint16_t vram_addr;
  uint8_t vram_inc_on_high;
  uint8_t vram_remap;
  uint8_t vram_inc;
  uint8_t pad0;
  uint16_t vram_prefetch;
  uint8_t cgram_addr;
  uint8_t cgram_second;
  uint8_t cgram_latch;
  uint8_t oam_addr;
  uint8_t oam_high_flag;
  uint8_t oam_second;
  uint8_t oam_latch;
  uint8_t time_over;
  uint8_t range_over;
  uint8_t scroll_latch;
  uint8_t hscroll_latch;
  uint8_t mosaic_start_line;
  uint8_t m7_latch;
  uint8_t pad1;
  int32_t m7_start_x, m7_start_y;
  uint8_t field;
  uint8_t frame_overscan;
  uint8_t frame_interlace;
  uint8_t pad2;
  uint16_t h_latch, v_latch;
  uint8_t h_flipflop, v_flipflop;
  uint8_t counters_latched;
  uint8_t pad3;

  // 3. Widescreen extension.
  uint16_t extra_left, extra_right, extra_space;
  uint8_t extra_bottom;
  uint8_t hud_split;          // bit 7 always-visible, bits 0-6 split line count
  uint8_t hud_left_end, hud_right_start;
  uint8_t oam_shift_first, oam_shift_count;
  uint8_t hud_oam_band_line;
  uint8_t oam_shift2_first, oam_shift2_count;
  uint8_t bg3_widen_line;
  uint8_t ws_layer_mask;
  uint8_t layer_capture_sel;  // 0 off, 1 BG1, 2 BG2

  // 4. Layer capture (row r belongs to line r + 1).
  uint8_t layer_capture[224][256];
  uint8_t bg1_palette[224][256];

  // 5. Margin policies (bit n of a mask = BG n+1).
  uint8_t clamp_mask, mirror_mask, repeat_mask;
  uint8_t clamp_band_first[4], clamp_band_end[4];
  uint8_t repeat_band_first[4], repeat_band_end[4];
  uint8_t stretch_band_first[4], stretch_band_end[4];
  PpuAnchorBand anchor[2][4];
  uint8_t gap_left[4], gap_right[4];
  PpuWorldMirrorBand world_mirror[2][4];
  PpuElasticBand elastic[6][4];
  uint8_t inset_left[4], inset_right[4];
  uint8_t win_expand_mask, win_expand_mode;
  uint8_t left_hints_valid;
  uint8_t left_hints[16];
  uint8_t right_hints_valid;
  uint8_t right_hints[16];

  // 6. Widescreen OAM history.
  int16_t hist_last_line;
  int16_t hist_x[128];
  uint32_t hist_sig[128];
  uint8_t hist_known[16];
  uint8_t hist_slide[128];

  // 7. Renderer caches.
  uint8_t mosaic_key;
  uint8_t bright_key;
  uint8_t line_has_sprites;
  uint32_t render_flags;      // bit 0 line renderer, bit 3 no sprite limits, bits 4-9 kPpuKeepBgWords, kPpuMargins*, kPpuEnhancerKeepsViewport, kPpuNoLineSprites

  // 7b. Caches the renderer rebuilds when what they were made from changes (it compares the
  // copy kept here, so direct writes into the memories are noticed too; a zeroed or copied
  // record is always consistent).
  PpuRenderCache cache;

  // 8. Line buffers of pixel words (rank << 12 | layer << 8 | CGRAM index).
  uint16_t main_line[kPpuLineBufferSize];
  uint16_t sub_line[kPpuLineBufferSize];
  uint16_t obj_line[kPpuLineBufferSize];
  // With kPpuKeepBgWords, a line without margins or active background overlay slots in modes
  // 4-7 keeps its main screen's background words of columns 0-255 (drawn before the sprites):
  // bg_words_line is that line, or 0 when the line left none. In Mode 1 both screens keep them,
  // and also the words before BG3 (bg_*_no_bg3); the sprites are then merged after the
  // backgrounds, which gives the same words (every merge keeps the higher rank).
  int32_t bg_words_line;
  uint16_t bg_words[256];
  uint16_t bg_words_no_bg3[256];
  int32_t bg_sub_words_line;
  uint16_t bg_sub_words[256];
  uint16_t bg_sub_words_no_bg3[256];
  uint16_t bg_capture[4][kPpuLineBufferSize];
  uint16_t obj_capture[kPpuLineBufferSize];

  // 9. Overlay capture slots.
  PpuOverlaySlot overlay[kPpuOverlaySlots];

  // 10. Host render target.
  int32_t pitch;
  uint32_t *pixels;
  const uint16_t *vram_override;  // NULL = own VRAM
  // Not NULL: a line of modes 4-7 (main screen) or Mode 1 (either screen) without margins takes
  // that screen's background words from here (another unit's kept words of the same line and
  // state for the layers this one shows) instead of drawing them.
  const uint16_t *bg_words_from;
  const uint16_t *bg_sub_words_from;
  // Not NULL: on a line with margins in Mode 7 without mosaic and with the plane wrapping
  // (M7SEL bits 6-7 clear), the colour numbers of the margin columns (0 transparent), taken
  // instead of reading the map cells and the tiles' pixels: entry x + extra_space for a left
  // column x, x - 256 + extra_space for a right one.
  const uint8_t *m7_margin_colours;
  // Not NULL: a line without margins takes its sprite line buffer's columns 0-255 from here
  // instead of evaluating the sprites (PpuWsSpriteLineWords of the same line and state).
  const uint16_t *obj_words_from;
  // Not 0: a line without margins composes only the 8-column groups of the row whose bit is
  // set (bit k: columns 8k .. 8k + 7); the rest of the row is left as it was.
  uint32_t compose_groups;
  uint32_t overlay_pitch[kPpuOverlaySlots];
  uint32_t *overlay_pixels[kPpuOverlaySlots];

  // 11. Brightness and mosaic tables.
  uint8_t bright_a[63];
  uint8_t bright_b[64];
  uint8_t mosaic_table[256];

  // 12. Widescreen line enhancer.
  PpuLineEnhancerFn *line_enhancer;
  void *line_enhancer_ctx;

  // 13-15. Memories, contiguous and saved as one block.
  uint16_t cgram[256];
  uint16_t oam[256];
  uint8_t oam_high[32];
  uint16_t vram[0x8000];
};

// The OAM state exchanged with the rollback image: 920 bytes in a fixed layout.
typedef struct PpuRollbackResidue {
  uint8_t oam_addr, oam_high_flag, oam_second, oam_latch;
  int16_t hist_last_line;
  int16_t hist_x[128];
  uint8_t reserved[2];
  uint32_t hist_sig[128];
  uint8_t hist_known[16];
  uint8_t hist_slide[128];
} PpuRollbackResidue;

extern Ppu *g_ppu;

// ---------------------------------------------------------------------------------------------
// [life cycle]

// Allocates a zeroed record with no OAM history yet. Returns NULL when memory is exhausted.
Ppu *ppu_init(void);

// Releases a record from ppu_init. NULL is ignored.
void ppu_free(Ppu *ppu);

// Clears registers, memories, latches, widescreen settings, overlay rectangles, vram_override
// and the line enhancer; keeps the render target, render_flags and the overlay surfaces. The
// VRAM increment becomes 1.
void ppu_reset(Ppu *ppu);

// Saves or loads the snapshot block: the tag "PPU0", its length, the register block and the
// CGRAM, OAM and VRAM. Latches are not part of it.
void ppu_saveload(Ppu *ppu, SnapshotSerializer *ser);
// 1 when the register block holds only what register writes can leave (scroll offsets of 10
// bits, Mode 7 centre and offsets of 13, the fixed colour of 15); else 0 with the first fault
// described in why.
int ppu_state_valid(const Ppu *ppu, char *why, size_t cap);

// Forgets the widescreen OAM history (after a snapshot load). NULL is ignored.
void PpuResetWidescreenOamHistory(Ppu *ppu);

// Copy the OAM latches and history out of or into the PPU; nothing happens when either pointer
// is NULL. Flags read back in are normalised to 0 or 1.
void ppu_rb_residue_get(const Ppu *ppu, PpuRollbackResidue *residue);
void ppu_rb_residue_set(Ppu *ppu, const PpuRollbackResidue *residue);

// ---------------------------------------------------------------------------------------------
// [registers]  `reg` is the low byte of a $21xx address.

// Returns the byte a read of $21`reg` gives; write-only and unused registers read as 0.
uint8_t ppu_read(Ppu *ppu, uint8_t reg);

// Writes $21`reg`; numbers above $33 are ignored. No value can make an access leave VRAM,
// CGRAM or OAM.
void ppu_write(Ppu *ppu, uint8_t reg, uint8_t value);

// Frame-overscan flag := SETINI bit 2; returns it.
int ppu_checkOverscan(Ppu *ppu);

// Start of V-blank: outside forced blank reloads the OAM address from OAMADDL/OAMADDH; latches
// the interlace flag from SETINI bit 0.
void ppu_handleVblank(Ppu *ppu);

// The VMAIN address translation for remap mode 0-3 (not masked to 15 bits).
uint16_t ppu_remapVramAddress(uint16_t address, int mode);

// ---------------------------------------------------------------------------------------------
// [rendering]

// Bits 0-3 enable BG1-BG4, bit 4 the sprites, ANDed with TM/TS. Initially 0xFF.
extern uint32_t g_snes_ppu_dbg_layer_mask;

// 0 keeps the renderer to its SSE2 (or plain) loops where it has AVX2 forms too, as on a
// processor without AVX2; 1 (the default) uses the AVX2 forms when the processor has them. The
// pictures are the same either way.
void ppu_allowAvx2(int allowed);

// Line 0 starts a frame; lines 1-224 draw row line - 1 of the render target. The caller
// guarantees a render target of 224 rows of 256 + 2 x extra_space pixels (when one is set).
void ppu_runLine(Ppu *ppu, int line);

// Plans of a layer (0-3 BG, 4 sprites, 5 colour window) on one line: with its window, and
// without. Exposed for the renderer's tests.
void ppu_computeWindowSpans(PpuLineSpans *spans, const Ppu *ppu, int layer, int line, int left_extent,
                            int right_extent);
void ppu_computeLayerSpan(PpuLineSpans *spans, const Ppu *ppu, int layer, int line);

// ---------------------------------------------------------------------------------------------
// [widescreen]  Setters the host calls on the copies it renders; every value is clamped or
// refused as stated, so no setting can move a span outside its buffer.

// extra_space = extra_left = extra_right = min(n, 272); clears the per-layer policies, insets and
// window expansion (HUD settings, shift ranges, hints, layer mask and enhancer stay).
void PpuSetExtraSpace(Ppu *ppu, unsigned n);
// extra_space = min(n, 272) with no margins: the 256 pixels are drawn centred in the wider row.
void PpuSetExtraSpaceCentered(Ppu *ppu, unsigned n);
// extra_left and extra_right clamped to 0..extra_space, extra_bottom to 0..16.
void PpuSetExtraSideSpace(Ppu *ppu, int left, int right, int bottom);
// LUMACART_WS_EXTRA read once: -1 when absent or empty, else its value clamped to 0..272.
int PpuWsExtraOverride(void);

// HUD split: BG3 lines above `lines` (and sprites above the same band line) have their parts left
// of `left_end` and right of `right_start` moved to the row's edges. Lines are stored only when
// 0 < left_end < right_start, else the split and band line become 0.
void PpuSetWidescreenHudSplit(Ppu *ppu, int lines, int left_end, int right_start);
void PpuSetWidescreenHudAlwaysVisible(Ppu *ppu, int on);
// The HUD sprite band alone: band line := line when 0 < left_end < right_start, else 0.
void PpuSetWsHudOamBand(Ppu *ppu, int line, int left_end, int right_start);
// OAM shift ranges of the HUD sprite band; counts are cut to end at sprite 127, and a first
// sprite outside 0-127 or a count below 1 empties the range.
void PpuSetWsHudOamShift(Ppu *ppu, int count);
void PpuSetWsHudOamShiftRange(Ppu *ppu, int first, int count);
void PpuSetWsHudOamShiftRange2(Ppu *ppu, int first, int count);
// BG3 gets margins only on lines from `line` on (0: never).
void PpuSetWidescreenBg3Widen(Ppu *ppu, int line);
// 128-bit maps of the sprites allowed in the left or right margin; NULL clears the map.
void PpuWsSetOamLeftHints(Ppu *ppu, const uint8_t *map16);
void PpuWsSetOamRightHints(Ppu *ppu, const uint8_t *map16);

// Per-layer margin policies. Masks hold bit n for BG n+1; layers outside 0-3 and slots outside
// their range are ignored; line numbers are clamped to 0-255. A band covers first <= line < end.
void PpuSetWidescreenLayerMask(Ppu *ppu, int mask);    // nonzero: only these layers get margins
void PpuSetWidescreenLayerClamp(Ppu *ppu, int mask);   // no margins
void PpuSetWidescreenLayerMirror(Ppu *ppu, int mask);  // margins mirror the picture
void PpuSetWidescreenLayerRepeat(Ppu *ppu, int mask);  // margins repeat the picture
void PpuSetWidescreenLayerClampBand(Ppu *ppu, int layer, int first, int end);
void PpuSetWidescreenLayerRepeatBand(Ppu *ppu, int layer, int first, int end);
void PpuSetWidescreenLayerStretchBand(Ppu *ppu, int layer, int first, int end);  // 256 stretched over the row
// Anchor band: the layer's parts left of `left` and right of `right` move to the row's edges.
// Stored when first < end and 0 < left < right <= 255, else the slot is cleared.
void PpuSetWidescreenLayerAnchorBand(Ppu *ppu, int layer, int first, int end, int left, int right);
void PpuSetWidescreenLayerAnchorBandSlot(Ppu *ppu, int slot, int layer, int first, int end, int left,
                                         int right);
// The margins show the background `left` (`right`) pixels further out.
void PpuSetWidescreenLayerMarginGap(Ppu *ppu, int layer, int left, int right);
// While a line enhancer is installed, the layer is drawn only where x lies in left..255-right.
void PpuSetWidescreenLayerViewportInset(Ppu *ppu, int layer, int left, int right);
// World mirror: the world between x left and right, reflected at both edges. Stored when
// first < end and left < right, else the slot is cleared.
void PpuSetWidescreenLayerWorldMirrorBand(Ppu *ppu, int layer, int first, int end, int left, int right);
void PpuSetWidescreenLayerWorldMirrorBandSlot(Ppu *ppu, int slot, int layer, int first, int end, int left,
                                              int right);
// Elastic band of 1-8 segments; stored only when first < end and every segment has
// 0 <= src_left < src_right <= 256, dst_left < dst_right and starts at or right of the previous
// destination, else the slot is cleared.
void PpuSetWidescreenLayerElasticBand(Ppu *ppu, int layer, int first, int end,
                                      const PpuElasticSegment *segments, int count);
void PpuSetWidescreenLayerElasticBandSlot(Ppu *ppu, int slot, int layer, int first, int end,
                                          const PpuElasticSegment *segments, int count);
// Builds the segments that slide the parts outside [a, d) to the edges and stretch [a, b) and
// [c, d) to close the gaps. Returns 1 when stored, 0 when refused (the slot is then cleared).
int PpuSetWidescreenLayerElasticSplitBandSlot(Ppu *ppu, int slot, int layer, int first, int end, int a,
                                              int b, int c, int d);
// Windows 1 (mode bit 0) and 2 (mode bit 1) of the layers in `mask` (bits 0-5: BG1-BG4, sprites,
// colour window) grow into the margins.
void PpuSetWidescreenWindowExpansion(Ppu *ppu, int mask, int mode);
// For a copy that renders only `line` before its OAM is replaced again: marks the sprite line
// lists as made from the current OAM and fills in the list of `line` alone, so that the copy's
// render skips rebuilding the lists of every line. Other lines must not be rendered until the
// lists are rebuilt (a copy of a consistent record, or any change of OAM, does that).
void PpuWsPrepareLineSprites(Ppu *ppu, int line);
// The sprite capture of OAM range first .. first + count - 1 on `line` (1-224) as a copy of the
// unit with every other sprite off the line and overlay slot 4 capturing columns 0-255 of that
// line would make it: out[x] is the capture word of column x (0 = none). The unit is only read.
void PpuWsCaptureSpriteRange(const Ppu *ppu, int line, int first, int count, uint16_t out[256]);
// Only the sprite line buffer of `line` (1-224) and what making it changes (the OAM history,
// the sprite flags), as ppu_runLine would leave them; nothing is drawn or composed.
void PpuWsRunSpriteLine(Ppu *ppu, int line);
// One line's sprites as the range captures see them: the sprites that reach the line in
// evaluation order, each placed by the widescreen rules and its slivers fetched when a range
// first needs it. PpuWsBeginSpriteLine makes it from the unit; PpuWsCaptureSpriteLineRange then
// gives what PpuWsCaptureSpriteRange gives for any range of that line, as long as the unit
// does not change in between.
typedef struct PpuWsSpriteLine {
  uint8_t empty;       // forced blank or a line outside 1-224: every capture is empty
  uint8_t no_limits;   // render_flags bit 3
  uint8_t count;       // sprites below, in evaluation order
  int16_t line;
  uint16_t sliver_count;
  uint64_t on_line[2];  // bit s: sprite s reaches the line
  uint8_t rotation;     // the first sprite of the evaluation order
  uint8_t index[128];
  uint8_t pos[128];     // pos[index[i]] = i
  uint8_t state[128];   // 0 not placed yet, 1 takes part, 2 does not (off the extent, or a hint)
  uint8_t size[128], row[128], slivers[128];  // row as counted from the sprite's top line
  int16_t x[128], left_extent[128], right_extent[128];
  uint16_t first_sliver[128];  // 0xFFFF: not fetched yet
  int16_t sliver_x[1024];
  uint64_t sliver_cols[1024];
} PpuWsSpriteLine;
void PpuWsBeginSpriteLine(const Ppu *ppu, int line, PpuWsSpriteLine *sl);
// Writes out[x] for the columns x of a span that holds every pixel of the range (out is left
// as it was elsewhere) and returns the span's first column, putting its end in *end when not
// null; both are multiples of 8 (0 and 0: nothing to capture).
int PpuWsCaptureSpriteLineRange(const Ppu *ppu, PpuWsSpriteLine *sl, int first, int count, uint16_t out[256],
                                int *end);
// The sprite line buffer's columns 0-255 (out[x]) that a unit the same as this one but with only
// the sprites of `set` (bit s of set[s >> 6]; the others off the line) would make for the line on a
// line without margins, exact in the 8-column groups of `groups` (bit k: columns 8k .. 8k + 7)
// and with sprites left out elsewhere. Returns 0 when no sprite of the set reaches the groups.
int PpuWsSpriteLineWords(const Ppu *ppu, PpuWsSpriteLine *sl, const uint64_t set[2], uint32_t groups,
                         uint16_t out[256]);
// When neither sprite limit can bite on the sprites of `set` and the unit has no margins:
// tags[x] := the sprite of the set that would be on top at column x were the set's the only
// sprites, where its word there equals real[x], else 0xFF, for the columns *x0 <= x < *x1
// (multiples of 16) that hold every such sprite (tags is left as it was elsewhere). A range of the
// set's sprites then captures column x (PpuWsCaptureSpriteLineRange's word equals real[x])
// exactly when tags[x] is in it, unless the range holds the second but not the first sprite of
// one of the pairs: (the sprite on top, a covered one whose word equals real[x]). Returns the
// number of pairs (-1: more than max_pairs, a limit may bite, or margins: no tags).
int PpuWsSpriteLineTags(const Ppu *ppu, PpuWsSpriteLine *sl, const uint64_t set[2], const uint16_t real[256],
                        uint8_t tags[256], int *x0, int *x1, uint8_t pairs[][2], int max_pairs);
// The width and height in pixels of a small (large 0) or large (1) sprite under OBSEL `obsel`.
int PpuSpriteSize(uint8_t obsel, int large);
// The sprites that reach `line` (1-224): bit s of bits[s >> 6] for sprite s. The unit is only read.
void PpuWsSpritesOnLine(const Ppu *ppu, int line, uint64_t bits[2]);
// out[i] := column x0 + i (-es <= x0 <= x1 <= 256 + es, es <= 256) of the sprite line buffer that
// PpuWsRunSpriteLine leaves for `line` (1-224) on a copy of the unit with margins of es pixels on
// each side, no sprite limits, no sprite capture, and every sprite off the line but those of
// `bits` (each of them reaching the line and in the left margin hints), sprite s with the X xs[s]
// (as the placement takes it, before the HUD band's shift). Returns 1 when a sprite pixel lies in
// those columns, else 0. The unit is only read.
int PpuWsMovedSpriteLine(const Ppu *ppu, int line, const uint64_t bits[2], const int16_t *xs, int es, int x0,
                         int x1, uint16_t *out);
// Installs (or with NULL removes) the line enhancer; the context is kept only with a callback.
void PpuSetWidescreenLineEnhancer(Ppu *ppu, PpuLineEnhancerFn *callback, void *context);

// ---------------------------------------------------------------------------------------------
// [overlays]

// Stores the render target and render_flags. The first call in the process reads
// LUMACART_LAYER_MASK into g_snes_ppu_dbg_layer_mask.
void PpuBeginDrawing(Ppu *ppu, uint32_t *pixels, int pitch, uint32_t flags);
void PpuClearOverlayCaptures(Ppu *ppu);   // rectangles, flags and OAM ranges; surfaces stay
void PpuClearOverlayBindings(Ppu *ppu);   // surfaces, pitches and rectangles
// Binds (pitch 1024-3200, a multiple of 4) or, with NULL, unbinds a surface of 224 rows.
// Returns 0 for a bad slot or pitch (nothing changes), else 1.
int PpuBindOverlaySurface(Ppu *ppu, int slot, uint32_t *pixels, int pitch);
// Sets the capture rectangle of a slot; returns 0 (nothing changes) when it is empty.
int PpuSetOverlayCapture(Ppu *ppu, int slot, int x, int y, int width, int height, int flags);
// Narrows slot 4 to sprites first .. first + count - 1; returns 0 when refused.
int PpuSetOverlayOamRange(Ppu *ppu, int first, int count);
void PpuSetMode2LayerCapture(Ppu *ppu, int layer);  // 0 BG1, 1 BG2, anything else off
const uint8_t *PpuGetMode2LayerCapture(const Ppu *ppu);  // NULL while off
const uint8_t *PpuGetMode2Bg1Palette(const Ppu *ppu);
