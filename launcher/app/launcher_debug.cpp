// The scripted driver for unattended launcher runs: ZPT_SCRIPT holds commands separated by
// ';', one run per frame (views, player, captures, window size, clicks, wheel steps, keys, waits,
// framebuffer shots, quit). When the script is used up the launcher ends with the quit result.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_services.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#endif


namespace {

struct Script {
  char text[2048];
  const char *commands[64];
  int count, next, wait;
  bool active;
};
Script g_script;
uint32_t g_script_window;  // the launcher window's SDL id, for the key events the script sends

}  // namespace

void launcher_debug_init(void) {
  memset(&g_script, 0, sizeof g_script);
  const char *v = getenv("ZPT_SCRIPT");
  if (!v || !v[0]) return;
  launcher_copy_text(g_script.text, sizeof g_script.text, v);
  char *save = NULL;
  for (char *piece = strtok_r(g_script.text, ";", &save); piece && g_script.count < 64;
       piece = strtok_r(NULL, ";", &save)) {
    while (*piece == ' ') piece++;
    if (*piece) g_script.commands[g_script.count++] = piece;
  }
  g_script.active = g_script.count > 0;
  if (g_script.active) fprintf(stderr, "[dbg] script: %d commands\n", g_script.count);
}

int launcher_debug_active(void) { return g_script.active ? 1 : 0; }

#if defined(HOVRA_HAVE_SDL3)

int launcher_capture_png(const char *path, int width, int height) {
  if (width <= 0 || height <= 0 || !path) return 0;
  const size_t row = (size_t)width * 3;
  unsigned char *pixels = (unsigned char *)malloc(row * (size_t)height);
  if (!pixels) return 0;
  typedef void(GLAPIENTRY * PixelStorei)(GLenum, GLint);
  typedef void(GLAPIENTRY * ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *);
  PixelStorei store = (PixelStorei)SDL_GL_GetProcAddress("glPixelStorei");
  ReadPixels read = (ReadPixels)SDL_GL_GetProcAddress("glReadPixels");
  int ok = 0;
  if (store && read) {
    store(GL_PACK_ALIGNMENT, 1);
    read(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    if (unsigned char *line = (unsigned char *)malloc(row)) {
      for (int i = 0; i < height / 2; i++) {
        unsigned char *a = pixels + row * (size_t)i, *b = pixels + row * (size_t)(height - 1 - i);
        memcpy(line, a, row);
        memcpy(a, b, row);
        memcpy(b, line, row);
      }
      free(line);
    }
    ok = stbi_write_png(path, width, height, 3, pixels, (int)row) != 0;
  }
  free(pixels);
  if (ok) fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", path, width, height);
  else fprintf(stderr, "[dbg] shot FAILED -> %s\n", path);
  return ok;
}

void launcher_debug_click(launcher_window *w, float x, float y) {
  if (!w || !w->sdl_window) return;
  SDL_WarpMouseInWindow(w->sdl_window, x, y);
  const SDL_WindowID id = SDL_GetWindowID(w->sdl_window);
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.motion.type = SDL_EVENT_MOUSE_MOTION;
  e.motion.windowID = id;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
  memset(&e, 0, sizeof e);
  e.button.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.down = true;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
  e.button.type = SDL_EVENT_MOUSE_BUTTON_UP;
  e.button.down = false;
  SDL_PushEvent(&e);
}

void launcher_debug_key(int32_t keycode) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.key.type = SDL_EVENT_KEY_DOWN;
  e.key.windowID = g_script_window;  // events of no window are not taken by the interface
  e.key.key = (SDL_Keycode)keycode;
  e.key.scancode = SDL_GetScancodeFromKey((SDL_Keycode)keycode, NULL);
  e.key.down = true;
  SDL_PushEvent(&e);
  e.key.type = SDL_EVENT_KEY_UP;
  e.key.down = false;
  SDL_PushEvent(&e);
}

void launcher_debug_step(launcher_window *w, launcher_model *m) {
  if (!g_script.active || !m || m->launcher_result != 0) return;
  if (w && w->sdl_window) g_script_window = SDL_GetWindowID(w->sdl_window);
  if (g_script.wait > 0) {
    g_script.wait--;
    return;
  }
  if (g_script.next >= g_script.count) {
    m->launcher_result = 2;
    return;
  }
  const char *c = g_script.commands[g_script.next++];
  auto arg = [c](const char *prefix) -> const char * {
    const size_t n = strlen(prefix);
    return strncmp(c, prefix, n) == 0 ? c + n : NULL;
  };
  const char *a;
  if ((a = arg("view:"))) {
    const char *names[] = {"dashboard", "settings", "controller", "assist_tools", "credits"};
    const int views[] = {0, 1, 2, 5, 6};
    for (int i = 0; i < 5; i++)
      if (strcmp(a, names[i]) == 0) launcher_model_set_view(m, views[i]);
  } else if ((a = arg("player:"))) {
    const int p = atoi(a);
    m->config_player = p < 0 ? 0 : p > 7 ? 7 : p;
  } else if ((a = arg("capbtn:"))) {
    launcher_model_begin_capture(m, atoi(a));
  } else if ((a = arg("caphk:"))) {
    launcher_model_begin_hk_capture(m, atoi(a));
  } else if ((a = arg("size:"))) {
    int width = 0, height = 0;
    if (sscanf(a, "%dx%d", &width, &height) == 2 && width >= 1 && height >= 1 && w) {
      SDL_SetWindowSize(w->sdl_window, width, height);
      SDL_SyncWindow(w->sdl_window);
      launcher_platform_refresh_metrics(w);
    }
  } else if ((a = arg("click:"))) {
    float x, y;
    if (sscanf(a, "%f,%f", &x, &y) == 2) launcher_debug_click(w, x, y);
  } else if ((a = arg("wheel:"))) {
    // Mouse-wheel steps where the pointer is (negative: down).
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.wheel.type = SDL_EVENT_MOUSE_WHEEL;
    e.wheel.windowID = w ? SDL_GetWindowID(w->sdl_window) : 0;
    e.wheel.y = (float)atof(a);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
  } else if ((a = arg("key:"))) {
    SDL_Keycode key = strcmp(a, "escape") == 0 ? (SDL_Keycode)27 : SDL_GetKeyFromName(a);
    if (key == SDLK_UNKNOWN) fprintf(stderr, "[dbg] unknown key: %s\n", a);
    else launcher_debug_key((int32_t)key);
  } else if ((a = arg("wait:"))) {
    g_script.wait = atoi(a);
  } else if ((a = arg("shot:"))) {
    if (w) launcher_capture_png(a, w->pixel_width, w->pixel_height);
  } else if (strcmp(c, "quit") == 0) {
    m->launcher_result = 2;
  } else {
    fprintf(stderr, "[dbg] unknown command: %s\n", c);
  }
}

#else

int launcher_capture_png(const char *, int, int) { return 0; }
void launcher_debug_click(launcher_window *, float, float) {}
void launcher_debug_key(int32_t) {}
void launcher_debug_step(launcher_window *, launcher_model *m) {
  if (g_script.active && m && m->launcher_result == 0) m->launcher_result = 2;
}

#endif
