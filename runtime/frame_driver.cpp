// The frame driver; see runtime/frame_driver.h.
//
// [SECTION] Memory traces and the S-DSP output dump
// [SECTION] Frame
// [SECTION] Reset and pad accessors
#include "runtime/frame_driver.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/dsp.h"
#include "hw/joypad.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/audio_render.h"
#include "runtime/cpu_context.h"
#include "runtime/host_regs.h"
#include "runtime/rtl_game.h"
#include "runtime/rtl_links.h"
#include "runtime/watchdog.h"

RtlFrameDumpFn *g_framedump_callback;

// ---------------------------------------------------------------------------------------
// [SECTION] Memory traces and the S-DSP output dump
// ---------------------------------------------------------------------------------------

enum { kTraceWram = 0, kTraceApuRam = 1, kTraceDspRegs = 2, kTraceCount = 3 };

// One traced memory area. On the first traced frame every byte is written with "old" 0x00 as a
// baseline. After that only bytes that differ from `shadow` are written, so each change is
// reported once. `frames` is this trace's own frame count, starting at 1, and is independent of
// snes_frame_counter.
typedef struct MemTrace {
  const char *env;
  uint32_t size;
  int enabled;  // -1 not yet decided, 0 off, 1 on
  FILE *file;
  uint8_t baseline;
  uint32_t frames;
  uint8_t *shadow;
} MemTrace;

// Each shadow has the size of the area it mirrors. The work-RAM trace therefore covers only the
// first 8192 bytes of g_ram, the APU trace all 64 KiB of sound RAM, and the DSP trace its 128
// registers.
static uint8_t s_wram_shadow[8192];
static uint8_t s_apuram_shadow[65536];
static uint8_t s_dspreg_shadow[128];
static MemTrace s_traces[kTraceCount] = {
    {"LUMACART_WRAM_TRACE_FILE", sizeof s_wram_shadow, -1, NULL, 0, 0, s_wram_shadow},
    {"LUMACART_APURAM_TRACE_FILE", sizeof s_apuram_shadow, -1, NULL, 0, 0, s_apuram_shadow},
    {"LUMACART_DSPREG_TRACE_FILE", sizeof s_dspreg_shadow, -1, NULL, 0, 0, s_dspreg_shadow},
};

// The raw S-DSP dump keeps its own switch, output file and ring position. s_dspout_cursor is the
// ring index up to which samples have already been written.
static int s_dspout_enabled = -1;
static FILE *s_dspout_file;
static uint8_t s_dspout_started;
static uint32_t s_dspout_cursor;

// The FPS line's state: frames counted since s_fps_second, which holds the wall-clock second being
// counted (0 before the first frame).
static int s_fps_enabled = -1;
static int32_t s_fps_frames;
static time_t s_fps_second;

// Set on the first RtlRunFrame so SNES_MULTITAP is read only once per run (or once after a reset
// for tests).
static uint8_t s_multitap_read;

// Reads the switch only while *state is -1. A set, non-empty value means on; unset or empty means
// off. The answer is cached, so changing the variable later has no effect.
static int decide(int *state, const char *env) {
  if (*state < 0) {
    const char *v = getenv(env);
    *state = v && *v ? 1 : 0;
  }
  return *state;
}

// Null when the console, its sound unit or the DSP is missing. run_trace then skips the frame
// without counting it or opening the file.
static const uint8_t *trace_memory(int which) {
  if (which == kTraceWram) return g_ram;
  if (!g_snes || !g_snes->apu) return NULL;
  if (which == kTraceApuRam) return g_snes->apu->ram;
  return g_snes->apu->dsp ? g_snes->apu->dsp->regs : NULL;
}

static void run_trace(int which) {
  MemTrace *t = &s_traces[which];
  if (!decide(&t->enabled, t->env)) return;
  const uint8_t *mem = trace_memory(which);
  if (!mem) return;
  if (!t->file) {
    // Opened in append mode, so repeated runs add to one file. If opening fails the trace is
    // switched off for the rest of the run.
    t->file = fopen(getenv(t->env), "a");
    if (!t->file) {
      t->enabled = 0;
      return;
    }
  }
  t->frames++;
  // First frame: copies the whole area into the shadow and writes one line per byte. For the DSP
  // registers that is 128 lines, for sound RAM 65536.
  if (!t->baseline) {
    memcpy(t->shadow, mem, t->size);
    for (uint32_t i = 0; i < t->size; i++)
      fprintf(t->file, "{\"f\":%u,\"adr\":\"0x%05x\",\"old\":\"0x00\",\"val\":\"0x%02x\"}\n", t->frames, i,
              mem[i]);
    t->baseline = 1;
    return;
  }
  // Later frames: each differing byte gives one line, and the shadow byte is updated so the same
  // change is not written again next frame.
  for (uint32_t i = 0; i < t->size; i++) {
    if (mem[i] == t->shadow[i]) continue;
    fprintf(t->file, "{\"f\":%u,\"adr\":\"0x%05x\",\"old\":\"0x%02x\",\"val\":\"0x%02x\"}\n", t->frames, i,
            t->shadow[i], mem[i]);
    t->shadow[i] = mem[i];
  }
  // Flushed every 30th traced frame so the file can be read while the game runs; up to 29 frames
  // of lines may still sit in the buffer.
  if (t->frames % 30 == 0) fflush(t->file);
}

// Appends to the LUMACART_DSPOUT file every S-DSP output entry produced since the previous frame,
// in ring order.
static void run_dspout(void) {
  if (!decide(&s_dspout_enabled, "LUMACART_DSPOUT")) return;
  if (!g_snes || !g_snes->apu || !g_snes->apu->dsp) return;
  const Dsp *dsp = g_snes->apu->dsp;
  if (!s_dspout_file) {
    s_dspout_file = fopen(getenv("LUMACART_DSPOUT"), "wb");
    if (!s_dspout_file) {
      s_dspout_enabled = 0;
      return;
    }
  }
  const uint32_t now = dsp_output_ring_write(dsp);
  // The first enabled frame only records the ring's write position, so output produced before the
  // dump started is not written.
  if (!s_dspout_started) {
    s_dspout_started = 1;
    s_dspout_cursor = now;
    return;
  }
  // The cursor counts up freely and wraps as a uint32_t. The mask maps it to a slot, which needs
  // kDspRingFrames to be a power of two. Each entry is written as two 2-byte values, 4 bytes in
  // all.
  for (uint32_t i = s_dspout_cursor; i != now; i++) fwrite(dsp->ring[i & (kDspRingFrames - 1)], 2, 2, s_dspout_file);
  s_dspout_cursor = now;
}

static void run_fps(void) {
  // Unlike decide(), any set value counts as on here, even an empty one.
  if (s_fps_enabled < 0) s_fps_enabled = getenv("LUMACART_FPS") != NULL;
  if (!s_fps_enabled) return;
  // Frames are counted before the second is compared, so the first line also includes the frames
  // of the partial second in which counting began.
  s_fps_frames++;
  const time_t now = time(NULL);
  if (s_fps_second == 0) {
    s_fps_second = now;
  } else if (now != s_fps_second) {
    fprintf(stderr, "[fps] %d fps (frame=%d)\n", s_fps_frames, snes_frame_counter);
    s_fps_frames = 0;
    s_fps_second = now;
  }
}

// Shadows are not cleared, because baseline = 0 makes the next traced frame copy them again. The
// DSP cursor is re-seeded the same way through s_dspout_started.
void rtl_frame_driver_reset_for_tests(void) {
  for (MemTrace &t : s_traces) {
    if (t.file) fclose(t.file);
    t.file = NULL;
    t.enabled = -1;
    t.baseline = 0;
    t.frames = 0;
  }
  if (s_dspout_file) fclose(s_dspout_file);
  s_dspout_file = NULL;
  s_dspout_enabled = -1;
  s_dspout_started = 0;
  s_fps_enabled = -1;
  s_fps_frames = 0;
  s_fps_second = 0;
  s_multitap_read = 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Frame
// ---------------------------------------------------------------------------------------

uint16_t rtl_clear_opposite_directions(uint16_t word) {
  // Up and Down together clear both bits; Left and Right are handled the same way. Bits above 11
  // are dropped, so 0x0030 becomes 0x0000, while 0x0050 (Up and Left) is kept.
  if ((word & (kPadUp | kPadDown)) == (kPadUp | kPadDown)) word &= (uint16_t)~(kPadUp | kPadDown);
  if ((word & (kPadLeft | kPadRight)) == (kPadLeft | kPadRight)) word &= (uint16_t)~(kPadLeft | kPadRight);
  return (uint16_t)(word & 0xFFF);
}

// Unset or empty leaves the joypad model's multitap settings as they are. An unknown value prints
// a warning and changes nothing. Otherwise both ports are set, and the resulting seat count is
// printed.
static void read_multitap_switch(void) {
  const char *v = getenv("SNES_MULTITAP");
  if (!v || !*v) return;
  int p1, p2;
  if (!strcmp(v, "off") || !strcmp(v, "none") || !strcmp(v, "0")) {
    p1 = p2 = 0;
  } else if (!strcmp(v, "port1") || !strcmp(v, "1")) {
    p1 = 1, p2 = 0;
  } else if (!strcmp(v, "port2") || !strcmp(v, "2")) {
    p1 = 0, p2 = 1;
  } else if (!strcmp(v, "both") || !strcmp(v, "8")) {
    p1 = p2 = 1;
  } else {
    fprintf(stderr, "SNES_MULTITAP=%s not understood (expected port1, port2, both, or off) \xE2\x80\x94 ignoring\n", v);
    return;
  }
  joypad_set_multitap(0, p1);
  joypad_set_multitap(1, p2);
  fprintf(stderr, "lumacart: multitap port1=%d port2=%d (%d seats)\n", p1, p2, joypad_player_count());
}

// The game's part of the frame. Kept apart so that no local of RtlRunFrame lives across the
// watchdog's long jump. The jump buffer dies on return, so the watchdog is disarmed then.
static void run_game_part(void) {
  WatchdogFrameStart();
  // setjmp returns 0 on the way in. A watchdog trip jumps back here with a non-zero value, which
  // skips the rest of the game's frame and goes straight on to disarming. With no registered game
  // the watchdog is armed and disarmed around nothing.
  if (setjmp(g_watchdog_jmp) == 0) {
    if (g_rtl_game_info && g_rtl_game_info->run_one_frame) g_rtl_game_info->run_one_frame();
  }
  WatchdogFrameEnd();
}

int RtlRunFrame(uint32_t input) {
  // Each 12-bit half of `input` is cleaned separately. For example, input 0x000030 gives p1 = 0
  // because Up and Down were both pressed.
  const uint16_t p1 = rtl_clear_opposite_directions((uint16_t)(input & 0xFFF));
  const uint16_t p2 = rtl_clear_opposite_directions((uint16_t)((input >> 12) & 0xFFF));
  // Read on the first frame, before any pad word of this run is stored.
  if (!s_multitap_read) {
    s_multitap_read = 1;
    read_multitap_switch();
  }
  // The pad words go to the console's port words when a console exists, and always to the joypad
  // model.
  if (g_snes) {
    g_snes->pad1 = p1;
    g_snes->pad2 = p2;
  }
  joypad_set_pad(0, p1);
  joypad_set_pad(1, p2);

  // The sound unit's frame is opened before the game's part and closed after the frame counter has
  // advanced.
  rtl_apu_frame_start();
  run_game_part();

  // The dump callback, snapshot, traces and DSP dump all see the counter before it is incremented,
  // so the first frame is dumped as frame 0.
  if (g_framedump_callback) g_framedump_callback((uint32_t)snes_frame_counter, g_ram);
  g_rtl_host.ppudma_frame_snapshot(snes_frame_counter);
  for (int i = 0; i < kTraceCount; i++) run_trace(i);
  run_dspout();
  snes_frame_counter++;
  rtl_apu_frame_end();
  run_fps();
  // There is no failure path; a watchdog trip still returns 0.
  return 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Reset and pad accessors
// ---------------------------------------------------------------------------------------

void RtlReset(int mode) {
  rtl_apu_advance_state_generation();
  rtl_reset_host_pacing();  // counter, timeline, marks, estimates, mod audio, DRAM refresh
  if (g_snes) {
    snes_reset(g_snes, true);
    // After snes_reset the console's master clock is set to g_cpu's, so later syncs of the beam to
    // g_cpu start from the CPU's current clock.
    g_snes->master_clock = g_cpu.master_clock;
    SnesEnterNativeMode();
    ppu_reset(g_snes->ppu);
  }
  // Cartridge RAM is zeroed only when bit 0 of `mode` is clear and the cartridge has RAM. mode 1
  // keeps it, mode 0 clears it.
  if (!(mode & 1) && g_sram && g_sram_size > 0) memset(g_sram, 0, (size_t)g_sram_size);
  // The fast-forward reset (a _locked function) and the SPC player reset run under the APU lock.
  // Unlocking after them keeps the audio side from seeing a half-reset state.
  g_rtl_host.RtlApuLock();
  rtl_audio_reset_fast_forward_locked();
  g_rtl_host.rtl_spc_player_reset();
  g_rtl_host.RtlApuUnlock();
}

// Any player number goes to the joypad model; only players 0 and 1 also update the console's pad
// words.
void RtlSetPadState(int player, uint16_t word) {
  word = rtl_clear_opposite_directions(word);
  joypad_set_pad(player, word);
  if (g_snes && player == 0) g_snes->pad1 = word;
  if (g_snes && player == 1) g_snes->pad2 = word;
}

uint16_t RtlGetPadState(int player) { return joypad_get_pad(player); }
// `connected` and `on` are reduced to 0 or 1 before they reach the joypad model.
void RtlSetPadConnected(int player, int connected) { joypad_set_connected(player, connected != 0); }
int RtlGetPadConnected(int player) { return joypad_get_connected(player); }
void RtlSetMultitap(int port, int on) { joypad_set_multitap(port, on != 0); }
int RtlGetMultitap(int port) { return joypad_get_multitap(port); }
int RtlPlayerCount(void) { return joypad_player_count(); }
