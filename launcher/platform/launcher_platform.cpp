// The launcher window: SDL video with an OpenGL 3.3 core context.
#include "launcher/platform/launcher_platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL.h>
// Defined before SDL_main.h is included, so SDL leaves main alone; launcher_platform_open then
// calls SDL_SetMainReady.
#define SDL_MAIN_HANDLED 1
#include <SDL3/SDL_main.h>
#endif

namespace {
// Read by open's failure path and by close; changed only through launcher_platform_set_quit_sdl.
int g_quit_sdl = 1;
}  // namespace

void launcher_platform_set_quit_sdl(int flag) { g_quit_sdl = flag; }

int launcher_platform_parse_bounds(const char *text, int *width, int *height) {
  if (!text || !text[0]) return 0;
  char *end = NULL;
  // Example: "1280x720" gives w 1280 with end at 'x', then h 720 with end at the terminator;
  // "1280x720px" fails on the trailing text and "x720" fails for want of digits.
  long w = strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return 0;
  const char *rest = end + 1;
  long h = strtol(rest, &end, 10);
  if (end == rest || *end != '\0') return 0;
  // The upper bound keeps both values well inside int before the casts below.
  if (w <= 0 || h <= 0 || w > 1000000 || h > 1000000) return 0;
  *width = (int)w;
  *height = (int)h;
  return 1;
}

void launcher_platform_fit_size(int u, int v, int *width, int *height) {
  int w = *width, h = *height;
  if (w <= 0 || h <= 0 || u <= 64 || v <= 64) return;
  int a = u - 64, b = v - 64;
  // A size that already fits inside the margin is left unchanged.
  if (w <= a && h <= b) return;
  float sa = (float)a / (float)w, sb = (float)b / (float)h;
  // The smaller ratio is used for both sides, so the aspect is kept and both fit.
  float s = sa < sb ? sa : sb;
  // Also rejects NaN, since every comparison with it is false.
  if (!(s > 0.0f && s < 1.0f)) return;
  int nh = (int)(s * (float)h);
  // v > 663 means b is at least 600, so the floor never exceeds the area. Example: area 1920x1080,
  // request 2400x1600: a 1856, b 1016, s 0.635, nh 1016, nw 1524.
  if (v > 663 && nh < 600) nh = 600;
  if (nh > b) nh = b;
  int nw = (int)(s * (float)w);
  // Likewise u > 883 means a is at least 820.
  if (u > 883 && nw < 820) nw = 820;
  if (nw > a) nw = a;
  // A side that truncates to 0 keeps its requested value.
  if (nw >= 1) *width = nw;
  if (nh >= 1) *height = nh;
}

#if defined(HOVRA_HAVE_SDL3)

void launcher_platform_refresh_metrics(launcher_window *w) {
  if (!w || !w->sdl_window) return;
  int a = 0, b = 0;
  SDL_GetWindowSize(w->sdl_window, &a, &b);
  w->width = a;
  w->height = b;
  SDL_GetWindowSizeInPixels(w->sdl_window, &a, &b);
  w->pixel_width = a;
  w->pixel_height = b;
  float scale = SDL_GetWindowDisplayScale(w->sdl_window);
  // A scale of 0 or less from SDL becomes 1.
  w->scale = scale > 0.0f ? scale : 1.0f;
}

int launcher_platform_open(launcher_window *w, const char *title, int width, int height) {
  if (!w) return 0;
  // Zeroed first, so on every failed return both handles are NULL.
  memset(w, 0, sizeof *w);
  launcher_boot_timing_mark("pnk:platform_open:begin");
  SDL_SetMainReady();
  // Set before SDL_Init so that SDL_Init reads it.
  SDL_SetHint("SDL_JOYSTICK_HIDAPI_PS5", "1");
  if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD | SDL_INIT_SENSOR)) {
    fprintf(stderr, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
    return 0;
  }
  // Set before the window and context are created, which take these attributes.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  if (width > 0 && height > 0) {
    int u = 0, v = 0;
    // The environment value wins over the display's usable bounds; a missing or malformed one
    // falls back to the primary display.
    int have = launcher_platform_parse_bounds(getenv("ZPT_FORCE_USABLE_BOUNDS"), &u, &v);
    if (!have) {
      SDL_DisplayID display = SDL_GetPrimaryDisplay();
      SDL_Rect r;
      if (display && SDL_GetDisplayUsableBounds(display, &r)) {
        u = r.w;
        v = r.h;
        have = 1;
      }
    }
    // Fitting runs only when an area is known; sizes of 0 or less go to SDL unchanged.
    if (have) launcher_platform_fit_size(u, v, &width, &height);
  }
  w->sdl_window = SDL_CreateWindow(title ? title : "Launcher", width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE |
                                       SDL_WINDOW_HIGH_PIXEL_DENSITY);
  if (!w->sdl_window) {
    fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", SDL_GetError());
  } else {
    w->gl_context = SDL_GL_CreateContext(w->sdl_window);
    if (!w->gl_context) {
      fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", SDL_GetError());
      // The window is destroyed here, so the single check below handles both failures.
      SDL_DestroyWindow(w->sdl_window);
      w->sdl_window = NULL;
    }
  }
  if (!w->sdl_window) {
    // A caller that keeps using SDL after a failed open sets the quit flag to 0 first.
    if (g_quit_sdl) SDL_Quit();
    return 0;
  }
  SDL_SetWindowMinimumSize(w->sdl_window, LAUNCHER_MIN_WIDTH, LAUNCHER_MIN_HEIGHT);
  SDL_GL_MakeCurrent(w->sdl_window, w->gl_context);
  // 1 syncs buffer swaps to the display refresh.
  SDL_GL_SetSwapInterval(1);
  launcher_platform_refresh_metrics(w);
  launcher_boot_timing_mark("pnk:platform_open:window+gl_ready");
  return 1;
}

void launcher_platform_present(launcher_window *w) {
  if (w && w->sdl_window) SDL_GL_SwapWindow(w->sdl_window);
}

void launcher_platform_close(launcher_window *w) {
  if (!w) return;
  if (w->gl_context) SDL_GL_DestroyContext(w->gl_context);
  if (w->sdl_window) SDL_DestroyWindow(w->sdl_window);
  w->gl_context = NULL;
  w->sdl_window = NULL;
  // Shuts SDL down for the whole process whenever the flag is set.
  if (g_quit_sdl) SDL_Quit();
}

void launcher_platform_set_icon_rgba(launcher_window *w, const uint8_t *rgba, int width,
                                     int height) {
  if (!w || !w->sdl_window || !rgba || width < 1 || height < 1) return;
  // ABGR8888 is SDL's packed format whose bytes are R, G, B, A on little-endian hosts; the pitch
  // of width*4 means tightly packed rows, and the caller's pixels are wrapped without being
  // copied.
  SDL_Surface *surface = SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_ABGR8888,
                                               (void *)rgba, width * 4);
  if (!surface) return;
  SDL_SetWindowIcon(w->sdl_window, surface);
  SDL_DestroySurface(surface);
}

#else

void launcher_platform_refresh_metrics(launcher_window *) {}
// Without SDL, opening always fails, leaving the record zeroed.
int launcher_platform_open(launcher_window *w, const char *, int, int) {
  if (w) memset(w, 0, sizeof *w);
  fprintf(stderr, "[launcher] SDL_Init failed: built without SDL\n");
  return 0;
}
void launcher_platform_present(launcher_window *) {}
void launcher_platform_close(launcher_window *) {}
void launcher_platform_set_icon_rgba(launcher_window *, const uint8_t *, int, int) {}

#endif
