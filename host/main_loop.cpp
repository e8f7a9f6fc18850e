// The main loop, pacing and input. See host/host_app.h.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <SDL3/SDL.h>

#include "base/message_box.h"
#include "host/crash_report.h"
#include "host/frame_entries.h"
#include "host/host_app.h"
#include "host/keybinds.h"
#include "host/records_hooks.h"
#include "host/records_legacy.h"
#include "host/save_file.h"
#include "hw/ppu.h"
#include "runtime/cpu_context.h"
#include "runtime/frame_driver.h"
#include "runtime/rtl_game.h"

// Holds a 256 × 224 picture with one 32-bit value per pixel. upload_frame sends it when no
// HovraLayers exist, and validate_frame compares the 256-wide picture against it.
uint32_t g_hovra_frame_buffer[256 * 224];
// Holds the host state that every function in this file shares: window, gamepad, settings, menu,
// ImGui context, presentation and layers.
HovraHost g_hovra_host;
// The loop reaches the overlay only through this table of three calls, so replacing an entry
// changes how the loop sees the menu without touching the loop.
HovraOverlayOps g_hovra_overlay_ops = {HovraRuntimeUiIsOpen, HovraRuntimeUiHandleEvent,
                                       HovraRuntimeUiTakeScreenshotRequest};

// Monotonic time in nanoseconds; every pacing, FPS and timing figure here uses this clock.
static uint64_t now_ns(void) { return SDL_GetTicksNS(); }

// ---- pacing ----

void HovraPacerStart(HovraPacer *p, uint64_t now) {
  p->last_ns = now;
  // Starting with a full period banked makes the first HovraPacerStep see at least one period, so
  // the first game frame runs at once instead of after a wait.
  p->accumulator = kHovraGamePeriodNs;
  p->carried = 0;
  p->paused = false;
}

// Turns wall time into a count of fixed-period game steps and fills *word with the input for the
// first of them. Input seen when no step was due is kept in carried and ORed into the next step's
// word, so a press shorter than a game frame still reaches the game. Example with period P:
// accumulator 0.4P plus elapsed 0.8P gives total 1.2P, so due is 1 and 0.2P stays banked.
int HovraPacerStep(HovraPacer *p, uint64_t now, bool overlay_open, bool focus, uint32_t input, uint32_t *word) {
  int run = 0;
  *word = input;
  // While the menu is open no step runs. Carried input is dropped, and a full period is banked so
  // the first iteration after closing runs exactly one step.
  if (overlay_open) {
    p->carried = 0;
    p->paused = true;
    p->accumulator = kHovraGamePeriodNs;
  } else {
    // Without focus, input held before the focus loss is not replayed into the game.
    if (!focus) p->carried = 0;
    // A clock reading earlier than last_ns counts as no time passed rather than wrapping to a huge
    // unsigned value.
    const uint64_t elapsed = now >= p->last_ns ? now - p->last_ns : 0;
    uint64_t total;
    // After a stall of more than three periods, or right after a pause, the backlog is discarded
    // and exactly one step runs, so the game does not fast-forward to catch up.
    if (elapsed > 3 * kHovraGamePeriodNs || p->paused) {
      p->carried = 0;
      total = kHovraGamePeriodNs;
    } else {
      total = p->accumulator + elapsed;
    }
    *word = p->carried | input;
    const uint64_t due = total / kHovraGamePeriodNs;
    // Only the remainder below one period is banked. When due exceeds kHovraMaxStepsPerIteration,
    // the steps over the cap are dropped, not kept for later.
    p->accumulator = total % kHovraGamePeriodNs;
    run = due > kHovraMaxStepsPerIteration ? kHovraMaxStepsPerIteration : (int)due;
    // A word is carried forward only when no step ran to consume it; once a step runs, carried
    // starts empty again.
    p->carried = due == 0 ? *word : 0;
    p->paused = false;
  }
  // last_ns moves on every call, including while the menu is open, so menu time never counts as
  // elapsed game time.
  p->last_ns = now;
  return run;
}

// Returns how long until the next step is due: the part of a period not yet banked, measured from
// the last step call. Example: accumulator 0.3P, 0.1P since last_ns, so the sleep is 0.6P. While
// paused it waits a whole period.
uint64_t HovraPacerSleepNs(const HovraPacer *p, uint64_t now) {
  const uint64_t target = p->paused ? kHovraGamePeriodNs : kHovraGamePeriodNs - p->accumulator;
  const uint64_t since = now >= p->last_ns ? now - p->last_ns : 0;
  return target > since ? target - since : 0;
}

// ---- input ----

uint32_t HovraInputGateStep(HovraInputGate *g, uint32_t held, bool overlay_open, bool focus) {
  // Buttons held at the moment the menu opens or closes become suppressed. The next line clears
  // each bit once its button is released, so a button held across the change reaches the game only
  // after it is pressed again.
  if (overlay_open != g->prev_open) g->suppressed |= held;
  g->suppressed &= held;
  g->prev_open = overlay_open;
  // Without focus the game sees no input at all.
  return focus ? held & ~g->suppressed : 0;
}

// ORs the bind-table word of every pressed scancode. The scan stops at the smaller of SDL's key
// count and the table size, and only the low 12 bits are returned.
uint32_t HovraKeyboardWord(const bool *keys, int n, const int32_t *table) {
  if (!keys || n < 1) return 0;
  const int limit = n < kHovraKeyBindTableSize ? n : kHovraKeyBindTableSize;
  uint32_t word = 0;
  for (int sc = 0; sc < limit; sc++)
    if (keys[sc]) word |= (uint32_t)table[sc];
  return word & 0xFFF;
}

// Indexed by SDL gamepad button number for the first 15 buttons; a 0 entry maps that button to
// nothing.
static const uint16_t kGamepadBits[15] = {0x001, 0x100, 0x002, 0x200, 0x004, 0, 0x008, 0,
                                          0,     0x400, 0x800, 0x010, 0x020, 0x040, 0x080};

uint32_t HovraGamepadWord(SDL_Gamepad *pad, int deadzone) {
  if (!pad) return 0;
  uint32_t word = 0;
  // Button numbers from 15 up are never read, because kGamepadBits has only 15 entries.
  for (int b = 0; b < SDL_GAMEPAD_BUTTON_COUNT; b++)
    if (b < 15 && SDL_GetGamepadButton(pad, (SDL_GamepadButton)b)) word |= kGamepadBits[b];
  // Converts the deadzone percent to axis units. Example: 25 gives 25 × 32768 / 100 = 8192, so the
  // stick must pass ±8192. At 100 the threshold is 32768, which no axis value exceeds, so the
  // stick never registers. The stick sets the same bits as table entries 11 to 14.
  const int t = deadzone * 32768 / 100;
  const int y = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTY), x = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX);
  if (y < -t) word |= 0x010;
  if (y > t) word |= 0x020;
  if (x < -t) word |= 0x040;
  if (x > t) word |= 0x080;
  return word;
}

// Player1Source selects the input: 1 reads the keyboard through the bind table, and 2 reads the
// open gamepad. Any other value, or 2 with no pad open, gives 0.
uint32_t HovraReadPlayerInput(const HovraSettings *s) {
  if (s->Player1Source == 1) {
    int n = 0;
    const bool *keys = SDL_GetKeyboardState(&n);
    return HovraKeyboardWord(keys, n, g_hovra_key_bind_table);
  }
  if (s->Player1Source == 2 && g_hovra_host.gamepad) return HovraGamepadWord(g_hovra_host.gamepad, s->Deadzone1);
  return 0;
}

void HovraOpenGamepad(void) {
  // Does nothing when a pad is already open; otherwise keeps the first device that SDL_OpenGamepad
  // accepts.
  if (g_hovra_host.gamepad) return;
  int count = 0;
  SDL_JoystickID *ids = SDL_GetGamepads(&count);
  for (int i = 0; ids && i < count && !g_hovra_host.gamepad; i++) g_hovra_host.gamepad = SDL_OpenGamepad(ids[i]);
  SDL_free(ids);
}

void HovraCloseGamepad(void) {
  if (g_hovra_host.gamepad) SDL_CloseGamepad(g_hovra_host.gamepad);
  g_hovra_host.gamepad = NULL;
}

// ---- saving ----

HovraMessageBoxFn g_hovra_message_box = HovraMessageBox;

// Calls go through g_hovra_message_box, so the dialog function can be swapped without changing any
// callers.
void HovraShowMessageBox(uint32_t flags, const char *title, const char *text, SDL_Window *window) {
  g_hovra_message_box(flags, title, text, window);
}

// Encodes the records into SRAM, then writes SRAM with the ROM signature. On the first failure of
// either step, saving is switched off for the rest of the session and the reason is reported once,
// on stderr and in a dialog. A negative g_sram_size is treated as 0.
void HovraFlushSave(void) {
  if (!g_hovra_host.saving_enabled) return;
  char msg[384] = "";
  uint8_t signature[kHovraSignatureSize];
  const size_t size = (size_t)(g_sram_size > 0 ? g_sram_size : 0);
  bool ok = HovraRecordsFlush(&g_hovra_records, g_sram, size) != 0;
  if (!ok) snprintf(msg, sizeof msg, "Records could not be encoded. The previous save is unchanged.");
  else ok = HovraSaveWrite(g_sram, size, HovraRecordsRomSignature(signature), msg, sizeof msg) != 0;
  if (ok) return;
  g_hovra_host.saving_enabled = false;
  fprintf(stderr, "[Save] %s\n", msg);
  HovraShowMessageBox(SDL_MESSAGEBOX_ERROR, "Save failed", msg, g_hovra_host.window);
}

// ---- events ----

static bool is_open_pad_event(const SDL_Event *e) {
  // Axis events carry the device id in gaxis and button events carry it in gbutton; only events
  // from the pad this host opened count.
  SDL_JoystickID which = e->type == SDL_EVENT_GAMEPAD_AXIS_MOTION ? e->gaxis.which : e->gbutton.which;
  return g_hovra_host.gamepad && SDL_GetGamepadID(g_hovra_host.gamepad) == which;
}

void HovraLoopHandleEvent(HovraLoop *loop, const SDL_Event *e) {
  HovraHost &h = g_hovra_host;
  // ImGui gets an event only when the menu was open before that event; the state is sampled here
  // so a change made by this event can be detected below.
  const bool open_before = g_hovra_overlay_ops.is_open(h.menu);
  if (open_before) hovra_imgui_process_event(h.imgui, e);
  switch (e->type) {
    case SDL_EVENT_QUIT:
      loop->running = false;
      // Returns before the overlay sees the event, so a quit always ends the loop.
      return;
    case SDL_EVENT_GAMEPAD_REMOVED:
      if (h.gamepad && SDL_GetGamepadID(h.gamepad) == e->gdevice.which) {
        HovraCloseGamepad();
        // Clears the held Start and Back state, so a removed pad cannot leave half of the menu
        // combination pressed.
        HovraRuntimeUiResetPad(h.menu);
      }
      return;
    case SDL_EVENT_GAMEPAD_ADDED:
      if (h.settings && h.settings->Player1Source == 2) HovraOpenGamepad();
      return;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      // Losing focus forgets the held Start and Back buttons, because their release events may
      // never arrive.
      HovraRuntimeUiResetPad(h.menu);
      break;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
      // Events from gamepads other than the open one are dropped before the overlay sees them.
      if (!is_open_pad_event(e)) return;
      break;
    default:
      break;
  }
  const bool taken = g_hovra_overlay_ops.handle_event(h.menu, e);
  // When this event opened or closed the menu, everything the player holds right now is
  // suppressed, so a key that toggled the menu does not leak into the game.
  if (g_hovra_overlay_ops.is_open(h.menu) != open_before && h.settings) loop->suppressed_add |= HovraReadPlayerInput(h.settings);
  // Escape ends the program only when the overlay did not claim it. The menu maps Escape to Back,
  // so Escape only quits when the menu does not take it.
  if (!taken && e->type == SDL_EVENT_KEY_DOWN && e->key.scancode == SDL_SCANCODE_ESCAPE && !e->key.repeat)
    loop->running = false;
}

// ---- timing report ----

typedef struct PerfRecord {
  // Sections are indexed in the order of the comment below. mark is the time of the last perf_add,
  // and iteration_start feeds longest, the slowest whole iteration.
  bool enabled;
  uint64_t start, mark, iteration_start, longest;
  uint64_t section[7];  // game, raster, upload, draw, overlay, present, wait
  uint32_t iterations, steps;
} PerfRecord;

// Charges the time since the previous mark to one section and moves the mark, so consecutive calls
// split an iteration into parts without overlap.
static void perf_add(PerfRecord *r, int section) {
  if (!r->enabled) return;
  const uint64_t t = now_ns();
  r->section[section] += t - r->mark;
  r->mark = t;
}

// Every 120 iterations, prints per-iteration averages in milliseconds: a section's nanoseconds
// divided by iterations × 1e6. Example: 240,000,000 ns over 120 iterations is 2.000 ms. It then
// zeroes the record but keeps it enabled with a fresh start time.
static void HovraPerfReport(PerfRecord *r, SDL_Window *window, SDL_Renderer *renderer, int steps) {
  if (!r->enabled) return;
  const uint64_t t = now_ns();
  if (t - r->iteration_start > r->longest) r->longest = t - r->iteration_start;
  r->iterations++;
  r->steps += (uint32_t)steps;
  if (r->iterations < 120) return;
  int w = 0, hgt = 0;
  SDL_GetCurrentRenderOutputSize(renderer, &w, &hgt);
  const SDL_DisplayMode *mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window));
  int vsync = 0;
  SDL_GetRenderVSync(renderer, &vsync);
  const double secs = (double)(t - r->start) / 1e9;
  const double per = (double)r->iterations * 1e6;
  fprintf(stderr,
          "[Perf] %dx%d %s display=%.3fHz vsync=%d fps=%.2f steps/s=%.2f ms/frame: game=%.3f raster=%.3f "
          "upload=%.3f draw=%.3f overlay=%.3f present=%.3f wait=%.3f max=%.3f\n",
          w, hgt, (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) ? "fullscreen" : "windowed",
          mode ? (double)mode->refresh_rate : 0.0, vsync, secs > 0 ? r->iterations / secs : 0.0,
          secs > 0 ? r->steps / secs : 0.0, r->section[0] / per, r->section[1] / per, r->section[2] / per,
          r->section[3] / per, r->section[4] / per, r->section[5] / per, r->section[6] / per, r->longest / 1e6);
  fflush(stderr);
  memset(r, 0, sizeof *r);
  r->enabled = true;
  r->start = now_ns();
}

// ---- the loop ----

static bool has_focus(void) {
  // Focus requires an existing window that holds input focus.
  return g_hovra_host.window && (SDL_GetWindowFlags(g_hovra_host.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

static void upload_frame(void) {
  HovraHost &h = g_hovra_host;
  HovraLayers *l = h.layers;
  // Without layers, the 256-wide frame buffer is sent with no HUD plane. Any upload failure ends
  // the program through Die with SDL's error.
  bool ok = HovraPresentationUpload(h.presentation, l ? l->scene_256 : g_hovra_frame_buffer, l ? l->hud_256 : NULL);
  // Only the planes the frame built: the presentation shows no other width.
  if (ok && l && !(l->skip_wide & kHovraSkip398)) ok = HovraPresentationUploadWide(h.presentation, l->scene_398, l->hud_398);
  if (ok && l && !(l->skip_wide & kHovraSkip796)) ok = HovraPresentationUploadUltra(h.presentation, l->scene_796, l->hud_796);
  if (!ok) Die(SDL_GetError());
}

// Checks that the presentation holds exactly the planes for the current aspect setting; a failure
// makes the main loop exit with status 1. Filtered means a non-zero style with a shader present.
// The 256-wide check receives a HUD plane only when filtered and layers exist. Each pass is
// counted as filtered or plain.
static bool validate_frame(int style, uint64_t steps_run) {
  HovraHost &h = g_hovra_host;
  HovraLayers *l = h.layers;
  const bool filtered = style != 0 && HovraPresentationHasShader(h.presentation);
  bool ok;
  const int ws = h.settings->Widescreen;
  if (ws == 1 && l) ok = HovraPresentationMatchesWide(h.presentation, l->scene_398, l->hud_398, filtered);
  else if (ws == 2 && l) ok = HovraPresentationMatchesWide(h.presentation, l->scene_796, l->hud_796, filtered);
  else ok = HovraPresentationMatchesMasked(h.presentation, g_hovra_frame_buffer, filtered && l ? l->hud_256 : NULL);
  if (!ok) {
    fprintf(stderr, "[Video] Frame %ld validation failed: %s\n", (long)steps_run, SDL_GetError());
    return false;
  }
  if (filtered) h.validated_filtered++;
  else h.validated_plain++;
  return true;
}

// Each iteration handles events and input, runs the steps the pacer grants, then uploads and
// draws. It optionally validates, handles a screenshot, draws the overlay, presents, and sleeps
// until the next step is due. It ends on quit, Escape, a failed validation, the max_frames limit
// or the presentation limit.
int HovraMainLoop(void) {
  HovraHost &h = g_hovra_host;
  HovraSettings *s = h.settings;
  SDL_Renderer *renderer = HovraPresentationRenderer(h.presentation);
  fprintf(stderr, "entering main loop\n");
  HovraPacer pacer;
  HovraPacerStart(&pacer, now_ns());
  fprintf(stderr, "[Timing] Game clock: 60.098812 Hz; VSync %s\n",
          h.vsync_requested ? "requested" : "disabled by diagnostic override");
  PerfRecord perf = {};
  // Setting the variable to exactly "1" turns on the periodic [Perf] report.
  const char *timing = getenv("LUMACART_FRAME_TIMING");
  if (timing && strcmp(timing, "1") == 0) {
    perf.enabled = true;
    perf.start = now_ns();
  }
  const char *max_pres = getenv("LUMACART_MAX_PRESENTATIONS");
  // An unset or empty variable gives 0, which means no presentation limit.
  const unsigned long presentation_limit = max_pres && max_pres[0] ? strtoul(max_pres, NULL, 10) : 0;
  unsigned long iterations = 0;
  uint64_t steps_run = 0;
  uint32_t presents = 0;
  uint64_t fps_start = now_ns();
  // A negative value means no measurement yet, and the FPS box shows "FPS: ..." until the first
  // 0.5 s window completes.
  double fps = -1.0;
  HovraInputGate gate = {};
  int last_source = s->Player1Source;
  HovraLoop loop = {true, 0};
  bool limit_reached = false;
  int status = 0;
  char shot_path[256];

  while (loop.running && !limit_reached) {
    // Setting mark here and again after pacing means event handling and input reading are counted
    // in no section, but they still count toward longest.
    if (perf.enabled) perf.iteration_start = perf.mark = now_ns();
    SDL_Event e;
    loop.suppressed_add = 0;
    while (SDL_PollEvent(&e)) HovraLoopHandleEvent(&loop, &e);
    // Suppressions requested while handling events are merged into the gate only after all events
    // are handled, before the input read below.
    gate.suppressed |= loop.suppressed_add;
    if (!loop.running) break;
    const bool open = g_hovra_overlay_ops.is_open(h.menu);
    // The menu changed the input source: the pad is reopened to match, and carried input is
    // dropped. Everything held on the new source is suppressed until released, so a key used in
    // the menu does not reach the game.
    if (s->Player1Source != last_source) {
      HovraCloseGamepad();
      if (s->Player1Source == 2) HovraOpenGamepad();
      HovraRuntimeUiResetPad(h.menu);
      last_source = s->Player1Source;
      pacer.carried = 0;
      gate.suppressed = HovraReadPlayerInput(s);
    }
    const bool focus = has_focus();
    const uint32_t input = HovraInputGateStep(&gate, HovraReadPlayerInput(s), open, focus);
    uint32_t word = 0;
    const int steps = HovraPacerStep(&pacer, now_ns(), open, focus, input, &word);
    if (perf.enabled) perf.mark = now_ns();

    int ran = 0;
    for (int i = 0; i < steps; i++) {
      // Only the first step gets the word with carried input merged in; later steps in the same
      // iteration see live input only.
      const uint32_t w = i == 0 ? word : input;
      const int bright = g_ppu && g_ppu->regs.inidisp == 0x0F;
      // The records layer may rewrite the input, and its before and after hooks bracket each game
      // frame. A dirty value of 1 triggers a save right after the frame that caused it.
      const uint32_t filtered = HovraRecordsInput(&g_hovra_records, g_ram, w, bright);
      HovraRecordsBeforeFrame(&g_hovra_records, g_ram, g_sram, (size_t)g_sram_size);
      RtlRunFrame(filtered);
      HovraRecordsAfterFrame(&g_hovra_records, g_ram, g_sram, (size_t)g_sram_size);
      if (g_hovra_records.dirty == 1) HovraFlushSave();
      steps_run++;
      ran++;
      // The frame limit is checked after the frame is rastered, so the final frame is still drawn
      // and uploaded before the loop stops.
      const bool last = h.max_frames >= 1 && steps_run >= (uint64_t)h.max_frames;
      perf_add(&perf, 0);
      // The frame builds the wide planes of the width presented.
      if (h.layers) h.layers->skip_wide = HovraLayersSkipFor(s->Widescreen);
      if (g_rtl_game_info && g_rtl_game_info->draw_ppu_frame) g_rtl_game_info->draw_ppu_frame();
      perf_add(&perf, 1);
      if (last) {
        limit_reached = true;
        break;
      }
    }
    // When no step ran, nothing is uploaded and the previous picture is drawn again.
    if (ran > 0) upload_frame();
    perf_add(&perf, 2);

    HovraPresentationSetWidescreen(h.presentation, s->Widescreen);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // The HUD diagnostic forces style 4 regardless of the menu's Race Filter setting.
    const int style = h.hud_diagnostic ? 4 : s->VisualStyle;
    HovraPresentationSetStyle(h.presentation, style);
    if (!HovraPresentationDraw(h.presentation)) Die(SDL_GetError());
    perf_add(&perf, 3);

    // Validation runs after the game picture is drawn and before the overlay is rendered.
    if (h.validate && !validate_frame(style, steps_run)) {
      status = 1;
      break;
    }
    // The request is consumed on every iteration; the outcome goes to stderr and to an on-screen
    // notification.
    if (g_hovra_overlay_ops.take_screenshot_request(h.menu)) {
      if (HovraScreenshotSave(renderer, "screenshots", shot_path, sizeof shot_path)) {
        fprintf(stderr, "[Screenshot] Saved %s\n", shot_path);
        hovra_imgui_notify(h.imgui, "Screenshot saved to screenshots folder");
      } else {
        fprintf(stderr, "[Screenshot] Failed: %s\n", SDL_GetError());
        hovra_imgui_notify(h.imgui, "Screenshot could not be saved");
      }
    }
    // ImGui work is skipped entirely on iterations that have nothing to show.
    if (h.imgui && (s->ShowFPS || open || hovra_imgui_has_notification(h.imgui)))
      hovra_imgui_render_overlay(h.imgui, h.menu, renderer, s->ShowFPS, fps);
    perf_add(&perf, 4);

    // FPS counts successful presents over windows of at least 0.5 s. Example: 31 presents in 0.516
    // s gives about 60.08.
    if (SDL_RenderPresent(renderer)) {
      presents++;
      const uint64_t t = now_ns();
      if (t - fps_start >= 500000000ull) {
        fps = (double)presents * 1e9 / (double)(t - fps_start);
        presents = 0;
        fps_start = t;
      }
    }
    perf_add(&perf, 5);
    iterations++;
    // The presentation limit is checked before sleeping, so the last iteration exits without
    // waiting.
    if (presentation_limit >= 1 && iterations >= presentation_limit) break;
    const uint64_t sleep = HovraPacerSleepNs(&pacer, now_ns());
    // No sleep follows the frame that reached max_frames, because the loop is about to end.
    if (sleep > 0 && !limit_reached) SDL_DelayPrecise(sleep);
    perf_add(&perf, 6);
    HovraPerfReport(&perf, h.window, renderer, ran);
  }
  return status;
}
