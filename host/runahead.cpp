/*
 * Keeps one file-level RunaheadState that every call reads and changes: the frame count, a streak
 * of rollback refusals, a once-only warning flag, the host's capture callback and a rollback
 * buffer that only grows. snes_runahead_run_frame drives each host frame in a fixed order: real
 * frame, refusal check, buffer growth, capture(0), save, speculative frames, capture(1), audio
 * rewind, load. The capture callback must be registered before run-ahead is turned on; otherwise
 * the first run_frame call switches run-ahead off.
 */
#include "host/runahead.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/frame_driver.h"
#include "runtime/rtl_game.h"
#include "runtime/snapshot.h"

namespace {

enum { kMaxFrames = 4, kRefusalLimit = 120 };

// refusals counts consecutive rollback refusals and is zeroed by any accepted frame. warned makes
// the warnings print only once. capacity is the size of buffer.
struct RunaheadState {
  int frames;
  int refusals;
  uint8_t warned;
  SnesRunaheadCaptureFn *capture_fn;
  void *capture_context;
  uint8_t *buffer;
  size_t capacity;
};

RunaheadState s_ra;
SnesRunaheadReallocFn *s_realloc = realloc;

// Does nothing while no callback is registered.
void capture(int flag) {
  if (s_ra.capture_fn) s_ra.capture_fn(s_ra.capture_context, flag);
}

// The real frame has run; present it without speculation.
int present_real_frame(void) {
  capture(1);
  return 1;
}

}  // namespace

void snes_runahead_set_frames(int n) {
  const int clamped = n < 0 ? 0 : n > kMaxFrames ? kMaxFrames : n;
  if (clamped == s_ra.frames) return;
  s_ra.frames = clamped;
  fprintf(stderr, "[runahead] %d frame(s)%s\n", clamped, n < 1 ? " (off)" : "");
}

int snes_runahead_frames(void) { return s_ra.frames; }

void snes_runahead_configure(void) {
  const char *text = getenv("LUMACART_RUNAHEAD");
  if (!text || !*text) return;
  snes_runahead_set_frames(atoi(text));
}

void snes_runahead_set_capture(SnesRunaheadCaptureFn *fn, void *context) {
  s_ra.capture_fn = fn;
  s_ra.capture_context = context;
}

int snes_runahead_active(void) { return s_ra.frames > 0 && g_snes != nullptr; }

int snes_runahead_run_frame(unsigned input) {
  if (s_ra.frames < 1 || !g_snes) return 0;
  if (!s_ra.capture_fn) {
    if (!s_ra.warned) fprintf(stderr, "[runahead] host provided no frame capture; disabling run-ahead\n");
    s_ra.warned = 1;
    s_ra.frames = 0;
    return 0;
  }

  RtlRunFrame(input);
  const RtlGameInfo *game = g_rtl_game_info;
  if (game && game->rollback_extra_bound) {
    if (game->rollback_extra_bound() == 0) {
      // Post-increment compares the old count: refusals 1 to 119 only present the real frame, and
      // the 120th in a row (old value 119) turns run-ahead off.
      if (s_ra.refusals++ >= kRefusalLimit - 1) {
        fprintf(stderr, "[runahead] this build cannot rewind the game's execution position; disabling run-ahead\n");
        s_ra.frames = 0;
      }
      return present_real_frame();
    }
  }
  s_ra.refusals = 0;

  const size_t bound = RtlRollbackSnapshotBound();
  bool have_buffer = bound != 0;
  // A failed realloc leaves any older buffer in place, but that buffer is too small, so this frame
  // runs without speculation.
  if (have_buffer && (!s_ra.buffer || s_ra.capacity < bound)) {
    uint8_t *grown = (uint8_t *)s_realloc(s_ra.buffer, bound);
    if (grown) {
      s_ra.buffer = grown;
      s_ra.capacity = bound;
      fprintf(stderr, "[runahead] snapshot buffer is %zu bytes\n", s_ra.capacity);
    } else {
      have_buffer = false;
    }
  }
  if (!have_buffer) {
    if (!s_ra.warned) fprintf(stderr, "[runahead] no snapshot buffer; running normally\n");
    s_ra.warned = 1;
    return present_real_frame();
  }

  capture(0);
  const size_t length = RtlRollbackSaveToMemory(s_ra.buffer, s_ra.capacity);
  if (length == 0) return present_real_frame();

  // Speculative frames change these values, so they are saved here and restored after the load.
  // The flag is 1 on every speculative frame but the last: with frames 3, i=1 and 2 set it and i=3
  // clears it.
  const uint8_t saved_flag = g_snes->intermediate_frame;
  const int32_t saved_counter = snes_frame_counter;
  const uint32_t saved_cursor = RtlAudioProducerCursor();
  const int frames = s_ra.frames;
  RtlSetSpeculativeFrame(1);
  for (int i = 1; i <= frames; i++) {
    g_snes->intermediate_frame = i < frames ? 1 : 0;
    RtlRunFrame(input);
  }
  g_snes->intermediate_frame = saved_flag;
  capture(1);
  RtlSetSpeculativeFrame(0);
  // Moves the audio producer back to the saved cursor, which drops the sound of the speculative
  // frames.
  RtlAudioRewindProducer(saved_cursor);

  // If the load fails, the guest stays N frames ahead, but the counter and flag are still restored
  // and 1 is returned.
  if (!RtlRollbackLoadFromMemory(s_ra.buffer, length)) {
    fprintf(stderr, "[runahead] rollback load FAILED; disabling run-ahead (the guest has advanced %d extra frame(s))\n",
            frames);
    s_ra.frames = 0;
  }
  snes_frame_counter = saved_counter;
  g_snes->intermediate_frame = saved_flag;
  return 1;
}

void snes_runahead_shutdown(void) {
  free(s_ra.buffer);
  s_ra.buffer = nullptr;
  s_ra.capacity = 0;
}

void snes_runahead_set_realloc_for_tests(SnesRunaheadReallocFn *fn) { s_realloc = fn ? fn : realloc; }

void snes_runahead_reset_for_tests(void) {
  snes_runahead_shutdown();
  // The shutdown call comes first so the buffer is freed before zeroing drops its pointer.
  s_ra = RunaheadState{};
}
