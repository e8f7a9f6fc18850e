/*
 * Keeps a ring of depth snapshot slots in s_rw: every interval-th game frame note_frame writes a
 * snapshot and the latest thumbnail into the slot at head and advances head, while
 * note_framebuffer keeps that thumbnail current. Age 0 is the slot just before head and count
 * bounds how far back ages reach. While the overlay is open both recorders stop; step moves the
 * selected age, commit loads that slot and drops newer ones by moving head and count back. Slot
 * buffers are allocated on first use through s_realloc and grown when a snapshot outgrows them.
 */
#include "host/features/rewind.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host/features/osd.h"
#include "host/features/overlay_canvas.h"
#include "runtime/snapshot.h"

namespace {

// kScratchSize is the buffer size used only to measure the first snapshot.
enum { kThumbPixels = kRewindThumbWidth * kRewindThumbHeight, kScratchSize = 2097152 };

// valid is set only after a write succeeded; length bytes of buffer are used out of capacity, and
// has_thumbnail says whether a picture was copied with the snapshot.
struct RewindSlot {
  uint8_t *buffer;
  uint64_t length;
  uint64_t capacity;
  uint32_t thumbnail[kThumbPixels];
  uint32_t has_thumbnail;
  uint32_t valid;
};

// snapshot_size is 0 until the first snapshot is measured and afterwards the largest size seen;
// thumbnail is the latest picture, usable while thumb_valid is set.
struct RewindState {
  int depth = 60;
  int interval = 6;
  int configured;
  int disabled;
  int thumb_valid;
  int open;
  int selected;
  int head;
  int count;
  int frames_since;
  RewindSlot *ring;
  uint64_t snapshot_size;
  uint32_t thumbnail[kThumbPixels];
  uint32_t canvas[kRewindOverlayWidth * kRewindOverlayHeight];
};

RewindState s_rw;

void *default_realloc(void *block, uint64_t size) { return realloc(block, (size_t)size); }
SnesRewindReallocFn *s_realloc = default_realloc;

// Non-numeric text reads as 0 through atoi and is clamped to lo; LUMACART_REWIND_DEPTH=abc gives 4
// and 1000 gives 240.
int env_int(const char *name, int fallback, int lo, int hi) {
  const char *text = getenv(name);
  if (!text || !*text) return fallback;
  const int v = atoi(text);
  return v < lo ? lo : v > hi ? hi : v;
}

// Ages count back from the newest slot at head - 1; with depth 60 and head 2, age 5 maps to -4 +
// 60 = 56.
int slot_index(int age) {
  int i = s_rw.head - 1 - age;
  while (i < 0) i += s_rw.depth;
  return i;
}

// Nearest-neighbour samples with the alpha byte forced opaque; for a 256-wide picture, column c
// reads source column 2c.
void make_thumbnail(uint32_t *thumb, const uint32_t *pixels, int width, int height) {
  for (uint32_t r = 0; r < kRewindThumbHeight; r++) {
    const uint32_t *row = pixels + (size_t)((uint32_t)height * r / kRewindThumbHeight) * (uint32_t)width;
    for (uint32_t c = 0; c < kRewindThumbWidth; c++)
      thumb[r * kRewindThumbWidth + c] = row[(uint32_t)width * c / kRewindThumbWidth] | 0xFF000000u;
  }
}

// Writes a snapshot into the slot; a slot that outgrew its first-use capacity is grown to the
// snapshot's size and written once more. 0 when no snapshot could be stored.
uint64_t write_snapshot(RewindSlot *slot) {
  size_t n = RtlSaveSnapshotToMemory(slot->buffer, (size_t)slot->capacity);
  if (n != 0) return n;
  // A failed write asks for the needed size with a null buffer; a size that already fits means the
  // failure had another cause, so nothing is grown.
  const size_t needed = RtlSaveSnapshotToMemory(nullptr, 0);
  if (needed == 0 || needed <= slot->capacity) return 0;
  uint8_t *grown = (uint8_t *)s_realloc(slot->buffer, needed);
  if (!grown) {
    fprintf(stderr, "[snes_rewind] could not grow a snapshot slot to %zu bytes; snapshot skipped\n", needed);
    snes_osd_push("Rewind: not enough memory", 0);
    return 0;
  }
  slot->buffer = grown;
  slot->capacity = needed;
  // snapshot_size only grows, so slots allocated later start with room for the largest snapshot
  // seen.
  if (needed > s_rw.snapshot_size) s_rw.snapshot_size = needed;
  return RtlSaveSnapshotToMemory(slot->buffer, (size_t)slot->capacity);
}

void draw_overlay(void) {
  uint32_t *cv = s_rw.canvas;
  const int W = kRewindOverlayWidth, H = kRewindOverlayHeight;
  snes_ovl_fill_rect(cv, W, H, 0, 0, W, H, 0xE0101014u);
  snes_ovl_draw_text(cv, W, H, 12, 10, "REWIND", 0xFFFFD24Du, 2);

  // Each step back is interval frames, shown as seconds at 60 frames each with tenths rounded;
  // selected 3 at interval 6 is 18 / 60 = 0.3, labelled "-0.3S", and 10 rounded tenths carry into
  // the whole part.
  const float s = (float)(s_rw.selected * s_rw.interval) / 60.0f;
  int whole = (int)s;
  int tenths = (int)((s - (float)whole) * 10.0f + 0.5f);
  if (tenths >= 10) whole += 1, tenths = 0;
  char label[32];
  const int len = snprintf(label, sizeof label, "-%d.%dS", whole, tenths);
  // Characters are 16 pixels wide at scale 2, so starting at 500 - 16 * len ends the label at
  // column 500.
  snes_ovl_draw_text(cv, W, H, 500 - 16 * len, 10, label, 0xFFE2E5EBu, 2);

  snes_ovl_fill_rect(cv, W, H, 12, 30, 488, 4, 0xFF303030u);
  if (s_rw.count > 1) {
    // Full at the newest snapshot and down to the 2-pixel minimum at the oldest; count 11 with
    // selected 5 gives 488 - 244 = 244 pixels.
    int filled = 488 - (s_rw.selected * 488) / (s_rw.count - 1);
    if (filled < 2) filled = 2;
    snes_ovl_fill_rect(cv, W, H, 12, 30, filled, 4, 0xFFE0E0E0u);
  }

  snes_ovl_fill_rect(cv, W, H, 0, 132, 512, 44, 0xFF171B25u);
  snes_ovl_draw_button(cv, W, H, 12, 145, 'A', 0xFF6BE06Bu);
  snes_ovl_draw_text(cv, W, H, 36, 150, "SELECT", 0xFFE2E5EBu, 1);
  snes_ovl_draw_button(cv, W, H, 120, 145, 'B', 0xFFFF6B6Bu);
  snes_ovl_draw_text(cv, W, H, 144, 150, "BACK", 0xFFE2E5EBu, 1);

  // Six thumbnails, oldest on the left, with the window kept about the selection and clamped to
  // the history: count 60 and selected 10 give first 7, so ages 12 down to 7.
  int first = s_rw.selected - 3;
  if (s_rw.count - 6 < first) first = s_rw.count - 6;
  if (first < 0) first = 0;
  for (int i = 0; i < 6; i++) {
    const int age = first + 5 - i;
    if (age >= s_rw.count || !s_rw.ring) continue;
    const int x0 = 12 + 78 * i, y0 = 42;
    const RewindSlot *slot = &s_rw.ring[slot_index(age)];
    if (slot->has_thumbnail) {
      // Resamples the 128 x 112 thumbnail to 72 x 63 by nearest neighbour.
      for (int j = 0; j < 63; j++) {
        uint32_t *out = cv + (size_t)(y0 + j) * W + x0;
        const uint32_t *in = slot->thumbnail + (size_t)(j * kRewindThumbHeight / 63) * kRewindThumbWidth;
        for (int k = 0; k < 72; k++) out[k] = in[k * kRewindThumbWidth / 72] | 0xFF000000u;
      }
    } else {
      snes_ovl_fill_rect(cv, W, H, x0, y0, 72, 63, 0xFF202028u);
    }
    if (age == s_rw.selected) {
      snes_ovl_stroke_rect(cv, W, H, x0 - 1, 41, 74, 65, 0xFFFFFFFFu);
      snes_ovl_stroke_rect(cv, W, H, x0, 42, 72, 63, 0xFFFFFFFFu);
    } else {
      snes_ovl_stroke_rect(cv, W, H, x0 - 1, 41, 74, 65, 0xFF404048u);
    }
  }
}

}  // namespace

void snes_rewind_configure(void) {
  // Runs once until shutdown clears configured; a disabled or failed setup stays off without
  // reading the environment again.
  if (s_rw.configured) return;
  s_rw.configured = 1;
  const char *on = getenv("LUMACART_REWIND");
  if (on && on[0] == '0') {
    s_rw.disabled = 1;
    return;
  }
  s_rw.depth = env_int("LUMACART_REWIND_DEPTH", 60, 4, 240);
  s_rw.interval = env_int("LUMACART_REWIND_INTERVAL", 6, 1, 60);
  s_rw.ring = (RewindSlot *)calloc((size_t)s_rw.depth, sizeof(RewindSlot));
  if (!s_rw.ring) {
    fprintf(stderr, "[snes_rewind] could not allocate %d slots; disabled\n", s_rw.depth);
    s_rw.disabled = 1;
    return;
  }
  fprintf(stderr, "[snes_rewind] %d snapshots every %d frames (%.1fs of history)\n", s_rw.depth, s_rw.interval,
          s_rw.depth * s_rw.interval / 60.0);
}

// Frees every slot buffer and clears history and flags so configure reads the environment again;
// depth and interval keep their values until then.
void snes_rewind_shutdown(void) {
  if (s_rw.ring) {
    for (int i = 0; i < s_rw.depth; i++) free(s_rw.ring[i].buffer);
    free(s_rw.ring);
  }
  s_rw.ring = nullptr;
  s_rw.selected = s_rw.head = s_rw.count = s_rw.frames_since = 0;
  s_rw.snapshot_size = 0;
  s_rw.thumb_valid = s_rw.disabled = s_rw.open = s_rw.configured = 0;
}

int snes_rewind_enabled(void) { return !s_rw.disabled && s_rw.ring != nullptr; }

void snes_rewind_note_frame(void) {
  // Nothing is recorded while the overlay is open, so ages stay fixed while the player browses.
  if (s_rw.disabled || !s_rw.ring || s_rw.open) return;
  if (++s_rw.frames_since < s_rw.interval) return;
  s_rw.frames_since = 0;
  // The first snapshot is taken into scratch only to measure it and is then discarded; a failed
  // measure is tried again one interval later.
  if (s_rw.snapshot_size == 0) {
    uint8_t *scratch = (uint8_t *)malloc(kScratchSize);
    if (!scratch) return;
    const size_t size = RtlSaveSnapshotToMemory(scratch, kScratchSize);
    free(scratch);
    if (size == 0) return;
    s_rw.snapshot_size = size;
    fprintf(stderr, "[snes_rewind] snapshot is %zu bytes; ring is %.1f MB\n", size,
            (double)size * s_rw.depth / 1048576.0);
  }
  RewindSlot *slot = &s_rw.ring[s_rw.head];
  if (!slot->buffer) {
    // A new slot gets an eighth more than the measured size plus 4096 bytes: 100000 bytes gives
    // 116596.
    slot->capacity = s_rw.snapshot_size + s_rw.snapshot_size / 8 + 4096;
    slot->buffer = (uint8_t *)s_realloc(nullptr, slot->capacity);
    if (!slot->buffer) {
      slot->capacity = 0;
      return;
    }
  }
  const uint64_t length = write_snapshot(slot);
  // On failure head and count stay put and the slot is marked invalid, so commit refuses it if it
  // is later reached as an older snapshot.
  if (length == 0) {
    slot->valid = 0;
    return;
  }
  slot->length = length;
  slot->valid = 1;
  // The slot keeps the picture noted before this frame, or none when no picture was noted since
  // start or shutdown.
  slot->has_thumbnail = s_rw.thumb_valid ? 1 : 0;
  if (s_rw.thumb_valid) memcpy(slot->thumbnail, s_rw.thumbnail, sizeof slot->thumbnail);
  s_rw.head = (s_rw.head + 1) % s_rw.depth;
  if (s_rw.count < s_rw.depth) s_rw.count++;
}

void snes_rewind_note_framebuffer(const uint32_t *pixels, int width, int height) {
  if (width < 1 || height < 1 || !pixels || s_rw.disabled || !s_rw.ring || s_rw.open) return;
  make_thumbnail(s_rw.thumbnail, pixels, width, height);
  s_rw.thumb_valid = 1;
}

int snes_rewind_open(void) {
  // Two snapshots are needed for stepping back to have somewhere to go; the selection starts at
  // the newest.
  if (s_rw.disabled || !s_rw.ring || s_rw.count < 2) return 0;
  s_rw.open = 1;
  s_rw.selected = 0;
  return 1;
}

int snes_rewind_is_open(void) { return s_rw.open; }

void snes_rewind_step(int direction) {
  if (!s_rw.open) return;
  // A negative direction raises the age, so it goes older, and the result is clamped to the
  // history.
  int sel = s_rw.selected + (direction < 0 ? 1 : -1);
  if (sel < 0) sel = 0;
  if (sel >= s_rw.count) sel = s_rw.count - 1;
  s_rw.selected = sel;
}

float snes_rewind_selected_seconds(void) { return (float)(s_rw.selected * s_rw.interval) / 60.0f; }

void snes_rewind_commit(void) {
  if (s_rw.selected < 0 || s_rw.selected >= s_rw.count) {
    if (s_rw.open) snes_rewind_close();
    return;
  }
  if (!s_rw.open) return;
  // The overlay is closed before loading, so a refused or invalid snapshot leaves it closed with
  // the history unchanged.
  s_rw.open = 0;
  if (!s_rw.ring) return;
  const RewindSlot *slot = &s_rw.ring[slot_index(s_rw.selected)];
  if (!slot->valid) return;
  if (!RtlLoadSnapshotFromMemory(slot->buffer, (size_t)slot->length)) {
    fprintf(stderr, "[snes_rewind] snapshot %d refused; staying put\n", s_rw.selected);
    return;
  }
  // The loaded snapshot becomes age 0 and newer ones are dropped: head 3, selected 5, depth 60
  // gives head 58, so age 0 is slot 57, the one just loaded. frames_since restarts so the next
  // snapshot comes a full interval later.
  s_rw.count -= s_rw.selected;
  s_rw.head -= s_rw.selected;
  while (s_rw.head < 0) s_rw.head += s_rw.depth;
  s_rw.selected = 0;
  s_rw.frames_since = 0;
}

void snes_rewind_close(void) {
  s_rw.open = 0;
  s_rw.selected = 0;
}

int snes_rewind_overlay_image(const uint32_t **out_pixels, int *out_width, int *out_height) {
  const int shown = s_rw.open;
  // Redrawn on every call while open, not only after a change.
  if (shown) draw_overlay();
  if (out_pixels) *out_pixels = shown ? s_rw.canvas : nullptr;
  if (out_width) *out_width = shown ? kRewindOverlayWidth : 0;
  if (out_height) *out_height = shown ? kRewindOverlayHeight : 0;
  return shown;
}

void snes_rewind_info(SnesRewindInfo *out) {
  out->depth = s_rw.depth;
  out->interval = s_rw.interval;
  out->count = s_rw.count;
  out->head = s_rw.head;
  out->selected = s_rw.selected;
  out->frames_since = s_rw.frames_since;
  out->snapshot_size = s_rw.snapshot_size;
}

int snes_rewind_slot_info(int age, int *valid, int *has_thumbnail, uint64_t *length, uint64_t *capacity) {
  // Ages up to depth - 1 are accepted even beyond count, so slots never written report zeros.
  if (!s_rw.ring || age < 0 || age >= s_rw.depth) return 0;
  const RewindSlot *slot = &s_rw.ring[slot_index(age)];
  if (valid) *valid = (int)slot->valid;
  if (has_thumbnail) *has_thumbnail = (int)slot->has_thumbnail;
  if (length) *length = slot->length;
  if (capacity) *capacity = slot->capacity;
  return 1;
}

void snes_rewind_set_realloc_for_tests(SnesRewindReallocFn *fn) { s_realloc = fn ? fn : default_realloc; }

void snes_rewind_set_snapshot_size_for_tests(uint64_t size) { s_rw.snapshot_size = size; }
