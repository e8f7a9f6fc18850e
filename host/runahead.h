// Run-ahead: lower input latency by showing a picture a few frames ahead of the game.
//
// A host that wants it calls snes_runahead_run_frame in place of RtlRunFrame and registers a
// frame-capture callback. Each call runs the real frame, takes a rollback image of the whole
// machine, runs up to four more frames with the same input (their sound is discarded), lets the
// host capture the picture of the last one and puts the machine back, so the game advances by
// exactly one frame per call while the player sees frame real + N. Off (0 frames) until
// snes_runahead_configure (LUMACART_RUNAHEAD) or snes_runahead_set_frames turns it on; it turns
// itself off when the host gave no capture callback, when the game refuses a rollback 120
// frames in a row, or when a rollback fails to load. Messages go to stderr with "[runahead]".
// Main thread only; the runtime calls it uses take the APU lock themselves.
#pragma once
#include <stddef.h>

// The host's frame capture: flag 0 right after the real frame when speculative frames follow,
// flag 1 once per run frame when the console holds the picture to present.
typedef void SnesRunaheadCaptureFn(void *context, int flag);

// Clamps n to 0..4 and prints "[runahead] N frame(s)" when the value changes.
void snes_runahead_set_frames(int n);
int snes_runahead_frames(void);
// Applies LUMACART_RUNAHEAD (when set and not empty) like snes_runahead_set_frames.
void snes_runahead_configure(void);
// Registers the capture callback (null removes it).
void snes_runahead_set_capture(SnesRunaheadCaptureFn *fn, void *context);
// 1 while frames > 0 and the console exists.
int snes_runahead_active(void);
// One host frame with run-ahead. 0 when nothing ran (off, no console, no capture callback): the
// caller runs the frame with RtlRunFrame. 1 once the real frame has run.
int snes_runahead_run_frame(unsigned input);
// Frees the rollback buffer; the frame count and the callback stay.
void snes_runahead_shutdown(void);
// The allocator of the rollback buffer (null restores realloc). For tests.
typedef void *SnesRunaheadReallocFn(void *block, size_t size);
void snes_runahead_set_realloc_for_tests(SnesRunaheadReallocFn *fn);
// Back to the state at start (off, no callback, no buffer, counters and warnings cleared). For tests.
void snes_runahead_reset_for_tests(void);
