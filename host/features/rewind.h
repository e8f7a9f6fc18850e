// Rewind for hosts: a rolling history of in-memory console snapshots, one every few frames, each
// with a 128 x 112 thumbnail of the picture at that moment, and a 512 x 176 overlay in which the
// player steps back through the history and resumes from a chosen snapshot (the newer ones are
// dropped). A host calls snes_rewind_configure once, hands every presented picture to
// snes_rewind_note_framebuffer, calls snes_rewind_note_frame once per game frame, and drives
// the overlay with open, step, commit and close. Environment: LUMACART_REWIND (a first
// character '0' switches rewind off), LUMACART_REWIND_DEPTH (4..240 snapshots, default 60),
// LUMACART_REWIND_INTERVAL (1..60 frames between snapshots, default 6). Messages go to stderr
// with "[snes_rewind]". Main thread only.
#pragma once
#include <stdint.h>

enum { kRewindThumbWidth = 128, kRewindThumbHeight = 112, kRewindOverlayWidth = 512, kRewindOverlayHeight = 176 };

void snes_rewind_configure(void);
void snes_rewind_shutdown(void);
int snes_rewind_enabled(void);
void snes_rewind_note_frame(void);
void snes_rewind_note_framebuffer(const uint32_t *pixels, int width, int height);
// 1 when the overlay opened (needs at least two snapshots).
int snes_rewind_open(void);
int snes_rewind_is_open(void);
// A negative direction goes one snapshot further back, anything else one forward.
void snes_rewind_step(int direction);
float snes_rewind_selected_seconds(void);
// Resumes from the selected snapshot and closes the overlay.
void snes_rewind_commit(void);
void snes_rewind_close(void);
// While open: draws the overlay and returns 1 with the canvas, 512 and 176; else 0 with null and zeros.
int snes_rewind_overlay_image(const uint32_t **out_pixels, int *out_width, int *out_height);

// What the history holds, for tests and diagnostics.
typedef struct SnesRewindInfo {
  int depth, interval, count, head, selected, frames_since;
  uint64_t snapshot_size;
} SnesRewindInfo;
void snes_rewind_info(SnesRewindInfo *out);
// The slot of the snapshot with age `age` (0 = newest): 1 with its state, 0 outside the ring.
int snes_rewind_slot_info(int age, int *valid, int *has_thumbnail, uint64_t *length, uint64_t *capacity);
// The allocator used for snapshot buffers (null restores malloc/realloc). For tests.
typedef void *SnesRewindReallocFn(void *block, uint64_t size);
void snes_rewind_set_realloc_for_tests(SnesRewindReallocFn *fn);
// Shrinks the measured snapshot size (so that slots are allocated too small). For tests.
void snes_rewind_set_snapshot_size_for_tests(uint64_t size);
