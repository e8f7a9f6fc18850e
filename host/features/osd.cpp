/*
 * Keeps one process-wide on-screen display: an FPS/turbo line and a timed toast message that share
 * a white-on-grey text image, plus a separate timed volume bar image. snes_osd_note_frame feeds
 * frame intervals into a 64-sample ring whose running average drives the FPS line. Setters only
 * mark the images stale (image_valid, volume_dirty), and the image getters redraw them when shown
 * and stale. Expiry uses millisecond ticks, and all three clocks are swappable function pointers
 * for tests. snes_osd_draw_sdl uploads the text image into a cached streaming texture that is
 * rebuilt when the size or renderer changes.
 */
#include "host/features/osd.h"

#include <stdio.h>
#include <string.h>

#include <SDL3/SDL.h>

#include "host/features/font8x8.h"

namespace {

enum {
  kRing = 64,
  kTextMax = 63,
  kLineChars = 64,
  // Each line gets 4 px of margin on both sides plus 16 px per doubled glyph.
  kTextImageMaxWidth = 8 + 16 * kLineChars,
  // Two lines at y = 4 and y = 22, each 16 px tall, plus a 4 px bottom margin: 42. One line gives
  // 24.
  kTextImageMaxHeight = 42,
  kVolumeWidth = 60,
  kVolumeHeight = 160,
  kToastDefaultMs = 2000,
  kVolumeShowMs = 1500,
};

uint64_t sdl_ticks(void) { return SDL_GetTicks(); }
uint64_t sdl_counter(void) { return SDL_GetPerformanceCounter(); }
uint64_t sdl_frequency(void) { return SDL_GetPerformanceFrequency(); }

struct OsdState {
  int fps_visible;
  int turbo;
  float fps_ring[kRing];
  int fps_pos;
  int fps_full;
  double fps_average;
  uint64_t last_counter;
  char fps_text[kTextMax + 1];
  int fps_line_active;
  char toast_text[kTextMax + 1];
  int toast_active;
  uint64_t toast_expiry;
  // Starts at -1, so the first snes_osd_note_volume marks the image dirty whatever its value.
  int volume = -1;
  int volume_active;
  uint64_t volume_expiry;
  int volume_dirty;
  int needs_present;
  int image_valid;
  uint32_t text_image[kTextImageMaxWidth * kTextImageMaxHeight];
  int text_width, text_height;
  uint32_t volume_image[kVolumeWidth * kVolumeHeight];
  SDL_Texture *texture;
  int texture_width, texture_height;
  SDL_Renderer *texture_renderer;
};

OsdState s_osd;
SnesOsdClockFn *s_ticks = sdl_ticks;
SnesOsdClockFn *s_counter = sdl_counter;
SnesOsdClockFn *s_frequency = sdl_frequency;

// The unsigned difference is read as signed, so the test survives tick wraparound. It is already
// true at the exact expiry tick.
bool expired(uint64_t expiry) { return (int64_t)(s_ticks() - expiry) >= 0; }

void copy_text(char *dst, const char *src) {
  // Cuts to kTextMax characters, always NUL-terminated.
  snprintf(dst, kTextMax + 1, "%s", src);
}

// last_counter 0 makes the next frame only record a timestamp and add no sample.
void reset_ring(void) {
  memset(s_osd.fps_ring, 0, sizeof s_osd.fps_ring);
  s_osd.fps_pos = 0;
  s_osd.fps_full = 0;
  s_osd.fps_average = 0;
  s_osd.last_counter = 0;
}

void compose_fps_line(void) {
  char text[kTextMax + 1];
  // Rounds to the nearest whole FPS.
  const int r = (int)(snes_osd_fps() + 0.5f);
  if (s_osd.fps_visible && s_osd.turbo)
    snprintf(text, sizeof text, "%d FPS  TURBO", r);
  else if (s_osd.fps_visible)
    snprintf(text, sizeof text, "%d FPS", r);
  else if (s_osd.turbo)
    snprintf(text, sizeof text, "TURBO");
  else
    text[0] = 0;
  // Unchanged text returns early, so the per-frame calls from snes_osd_note_frame do not redraw
  // the image every frame.
  if (strcmp(text, s_osd.fps_text) == 0) return;
  copy_text(s_osd.fps_text, text);
  const int was_active = s_osd.fps_line_active;
  s_osd.fps_line_active = text[0] != 0;
  // When the line turns off, one more present is requested so the old picture is cleared.
  if (was_active && !s_osd.fps_line_active) s_osd.needs_present = 1;
  s_osd.image_valid = 0;
}

void expire_toast(void) {
  if (!s_osd.toast_active || !expired(s_osd.toast_expiry)) return;
  s_osd.toast_active = 0;
  s_osd.toast_text[0] = 0;
  s_osd.needs_present = 1;
  s_osd.image_valid = 0;
}

// Switches the volume bar off once its time has come; 1 while it is still shown.
int volume_shown(void) {
  if (!s_osd.volume_active) return 0;
  if (expired(s_osd.volume_expiry)) {
    s_osd.volume_active = 0;
    s_osd.needs_present = 1;
    return 0;
  }
  return 1;
}

// text at the doubled font into a picture; pixels outside it are dropped.
void draw_text2(uint32_t *pixels, int width, int height, int x, int y, const char *text, int max_chars) {
  // Each character takes a 16×16 cell. Bit c of glyph row r is column c, with the low bit on the
  // left.
  for (int i = 0; text[i] && i < max_chars; i++) {
    const uint8_t *glyph = font8x8_glyph((unsigned char)text[i]);
    for (int r = 0; r < 8; r++)
      for (int c = 0; c < 8; c++) {
        if (!(glyph[r] >> c & 1)) continue;
        for (int dy = 0; dy < 2; dy++)
          for (int dx = 0; dx < 2; dx++) {
            const int px = x + 16 * i + 2 * c + dx, py = y + 2 * r + dy;
            if (px >= 0 && px < width && py >= 0 && py < height) pixels[py * width + px] = 0xFFFFFFFFu;
          }
      }
  }
}

void compose_text_image(void) {
  const char *lines[2];
  int count = 0;
  if (s_osd.fps_line_active) lines[count++] = s_osd.fps_text;
  if (s_osd.toast_active) lines[count++] = s_osd.toast_text;
  int longest = 0;
  for (int k = 0; k < count; k++) {
    int n = (int)strlen(lines[k]);
    if (n > longest) longest = n;
  }
  if (longest > kLineChars) longest = kLineChars;
  s_osd.text_width = 8 + 16 * longest;
  s_osd.text_height = count == 2 ? 42 : 24;
  const int n = s_osd.text_width * s_osd.text_height;
  // Opaque dark grey in ARGB. This also clears the old text.
  for (int i = 0; i < n; i++) s_osd.text_image[i] = 0xFF202020u;
  for (int k = 0; k < count; k++)
    draw_text2(s_osd.text_image, s_osd.text_width, s_osd.text_height, 4, 4 + 18 * k, lines[k], kLineChars);
  s_osd.image_valid = 1;
}

void fill(uint32_t *pixels, int x0, int y0, int x1, int y1, uint32_t colour) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) pixels[y * kVolumeWidth + x] = colour;
}

void compose_volume_image(void) {
  uint32_t *p = s_osd.volume_image;
  for (int i = 0; i < kVolumeWidth * kVolumeHeight; i++) p[i] = 0xC0202020u;
  fill(p, 22, 4, 37, 131, 0xFF505050u);
  // Maps volume 0..100 to 0..64 rounded, two rows per step, filling upward from row 131. For
  // example, 50 gives (3200 + 50) / 100 = 32, which fills rows 68..131. 100 gives 64, which fills
  // the whole track, rows 4..131.
  const int c = (64 * s_osd.volume + 50) / 100;
  if (c > 0) fill(p, 22, 132 - 2 * c, 37, 131, 0xFFFFFFFFu);
  // Rows 36, 68 and 100 equal 132 − 2·c for c = 48, 32 and 16, which is 75%, 50% and 25%.
  const int tick_rows[3] = {36, 68, 100};
  for (int t = 0; t < 3; t++) {
    fill(p, 20, tick_rows[t], 21, tick_rows[t] + 1, 0xFFC0C0C0u);
    fill(p, 38, tick_rows[t], 39, tick_rows[t] + 1, 0xFFC0C0C0u);
  }
  char text[8];
  const int len = snprintf(text, sizeof text, "%d%%", s_osd.volume);
  // Centres the 16·len pixel label in the 60 px width, with x kept even. For example, "50%" gives
  // half 6 and x 6, spanning 6..53. "100%" gives half −2 and x −2, so draw_text2 clips the
  // leftmost columns.
  const int half = 30 - 8 * len;
  const int x = 2 * (half >= 0 ? half / 2 : -((-half + 1) / 2));
  draw_text2(p, kVolumeWidth, kVolumeHeight, x, 138, text, 8);
  s_osd.volume_dirty = 0;
}

}  // namespace

void snes_osd_set_fps_visible(int visible) {
  visible = visible ? 1 : 0;
  if (visible == s_osd.fps_visible) return;
  s_osd.fps_visible = visible;
  // Clears old samples so the line shown after turning on only reflects new frames.
  if (visible) reset_ring();
  compose_fps_line();
}

void snes_osd_toggle_fps(void) {
  s_osd.fps_visible = !s_osd.fps_visible;
  if (s_osd.fps_visible) reset_ring();
  compose_fps_line();
}

int snes_osd_fps_visible(void) { return s_osd.fps_visible; }

void snes_osd_note_frame(void) {
  const uint64_t t = s_counter(), f = s_frequency();
  // The first frame after a reset, a zero frequency, or an unchanged counter gives no sample, but
  // the timestamp is still updated below.
  if (s_osd.last_counter != 0 && f != 0 && t != s_osd.last_counter) {
    const float sample = (float)((double)f / (double)(t - s_osd.last_counter));
    // Keeps a running mean over kRing samples by swapping the oldest slot's share for the new one.
    // Until the ring fills, the empty slots count as zero.
    s_osd.fps_average += (sample - s_osd.fps_ring[s_osd.fps_pos]) / (double)kRing;
    s_osd.fps_ring[s_osd.fps_pos] = sample;
    s_osd.fps_pos = (s_osd.fps_pos + 1) % kRing;
    if (s_osd.fps_pos == 0) s_osd.fps_full = 1;
    if (s_osd.fps_visible) compose_fps_line();
  }
  s_osd.last_counter = t;
}

float snes_osd_fps(void) {
  if (s_osd.fps_full) return (float)s_osd.fps_average;
  // Before the ring fills, the sum is rescaled to the samples seen so far. For example, 10 samples
  // of 60 give 600/64 = 9.375, and 9.375 × 64 / 10 = 60.
  if (s_osd.fps_pos > 0) return (float)(s_osd.fps_average * (double)kRing / s_osd.fps_pos);
  return 0.0f;
}

void snes_osd_set_turbo(int on) {
  on = on ? 1 : 0;
  if (on == s_osd.turbo) return;
  s_osd.turbo = on;
  compose_fps_line();
}

int snes_osd_turbo(void) { return s_osd.turbo; }

void snes_osd_push(const char *text, int duration_ms) {
  if (!text || !*text) return;
  copy_text(s_osd.toast_text, text);
  s_osd.toast_active = 1;
  // A duration below 1 ms falls back to the 2-second default.
  s_osd.toast_expiry = s_ticks() + (uint64_t)(duration_ms < 1 ? kToastDefaultMs : duration_ms);
  s_osd.needs_present = 0;
  s_osd.image_valid = 0;
}

void snes_osd_push_slot_saved(int slot) {
  char text[32];
  snprintf(text, sizeof text, "Slot %d saved", slot);
  snes_osd_push(text, kToastDefaultMs);
}

void snes_osd_push_slot_loaded(int slot) {
  char text[32];
  snprintf(text, sizeof text, "Slot %d loaded", slot);
  snes_osd_push(text, kToastDefaultMs);
}

void snes_osd_push_slot_empty(int slot) {
  char text[32];
  snprintf(text, sizeof text, "Slot %d empty", slot);
  snes_osd_push(text, kToastDefaultMs);
}

void snes_osd_note_volume(int volume) {
  volume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
  // Only an actual change forces a redraw, but every call restarts the display timer below.
  if (volume != s_osd.volume) s_osd.volume_dirty = 1;
  s_osd.volume = volume;
  s_osd.volume_active = 1;
  s_osd.volume_expiry = s_ticks() + kVolumeShowMs;
}

int snes_osd_volume_image(const uint32_t **out_pixels, int *out_width, int *out_height) {
  const int shown = volume_shown();
  // Redrawn only when shown and dirty. Expiry inside volume_shown already requested a clearing
  // present.
  if (shown && s_osd.volume_dirty) compose_volume_image();
  if (out_pixels) *out_pixels = shown ? s_osd.volume_image : nullptr;
  if (out_width) *out_width = shown ? kVolumeWidth : 0;
  if (out_height) *out_height = shown ? kVolumeHeight : 0;
  return shown;
}

int snes_osd_needs_present(void) {
  expire_toast();
  // True while anything is on screen. volume_shown is called to run the expiry, which sets
  // needs_present so the call after expiry still asks for one present to clear the bar.
  if (s_osd.toast_active || s_osd.fps_line_active) return 1;
  if (s_osd.volume_active) {
    volume_shown();
    return 1;
  }
  return s_osd.needs_present;
}

int snes_osd_image(const uint32_t **out_pixels, int *out_width, int *out_height) {
  expire_toast();
  const int shown = s_osd.toast_active || s_osd.fps_line_active;
  // Recomposed lazily, so several setter calls between frames cost only one redraw.
  if (shown && !s_osd.image_valid) compose_text_image();
  if (out_pixels) *out_pixels = shown ? s_osd.text_image : nullptr;
  if (out_width) *out_width = shown ? s_osd.text_width : 0;
  if (out_height) *out_height = shown ? s_osd.text_height : 0;
  return shown;
}

void snes_osd_present_done(void) { s_osd.needs_present = 0; }

int snes_osd_draw_sdl(SDL_Renderer *renderer) {
  if (!renderer) return 0;
  s_osd.needs_present = 0;
  const uint32_t *pixels;
  int w, h;
  if (!snes_osd_image(&pixels, &w, &h) || w < 1 || h < 1) return 0;
  s_osd.needs_present = 0;
  // Rebuilt when the size or renderer changes, because textures belong to a renderer. If creation
  // fails, texture stays NULL and the next call tries again.
  if (!s_osd.texture || s_osd.texture_width != w || s_osd.texture_height != h || s_osd.texture_renderer != renderer) {
    if (s_osd.texture) SDL_DestroyTexture(s_osd.texture);
    s_osd.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    s_osd.texture_renderer = renderer;
    s_osd.texture_width = w;
    s_osd.texture_height = h;
    if (!s_osd.texture) return 0;
    SDL_SetTextureBlendMode(s_osd.texture, SDL_BLENDMODE_BLEND);
  }
  // The pitch is 4·w bytes. The pixels are 0xAARRGGBB words, which match ARGB8888.
  SDL_UpdateTexture(s_osd.texture, nullptr, pixels, 4 * w);
  // Drawn unscaled, 8 px in from the top-left corner.
  const SDL_FRect dst = {8.0f, 8.0f, (float)w, (float)h};
  return SDL_RenderTexture(renderer, s_osd.texture, nullptr, &dst) ? 1 : 0;
}

void snes_osd_set_clocks_for_tests(SnesOsdClockFn *ticks_ms, SnesOsdClockFn *counter, SnesOsdClockFn *frequency) {
  // NULL restores the SDL clock for that slot.
  s_ticks = ticks_ms ? ticks_ms : sdl_ticks;
  s_counter = counter ? counter : sdl_counter;
  s_frequency = frequency ? frequency : sdl_frequency;
}

// Puts back the freshly constructed state, including volume -1.
void snes_osd_reset_for_tests(void) { s_osd = OsdState{}; }
