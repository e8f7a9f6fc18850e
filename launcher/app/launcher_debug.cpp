// The scripted driver for unattended launcher runs: ZPT_SCRIPT holds commands separated by
// ';', one run per frame (views, player, captures, window size, clicks, wheel steps, keys, text
// typed, Tab to a control, checks of what is open, waits, framebuffer shots, quit). When the script is
// used up the launcher ends with the quit result. A check that fails, or a control Tab does not
// reach, prints "[dbg] expect FAILED: ..." and ends the run at once, so that a script never
// takes a shot of something other than what it meant to show.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_services.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#include "imgui_internal.h"
#endif

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#endif


namespace {

struct Script {
  char text[4096];
  const char *commands[64];
  int count, next, wait;
  int tabs;  // Tab presses made for the current "tab:" command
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

namespace {

const char *const kViewNames[] = {"dashboard", "settings", "controller", "assist_tools", "credits"};
const int kViews[] = {0, 1, 2, 5, 6};

// Ends the run: a check failed.
void fail(launcher_model *m, const char *command, const char *found) {
  fprintf(stderr, "[dbg] expect FAILED: %s (%s)\n", command, found);
  m->launcher_result = 2;
  g_script.active = false;
}

#if defined(HOVRA_HAVE_IMGUI)
// The control `label` of the first window whose name holds `part` (0 when there is none), as
// the window's own ids are made.
ImGuiID control_id(const char *part, const char *label) {
  ImGuiContext *ctx = ImGui::GetCurrentContext();
  if (!ctx) return 0;
  for (ImGuiWindow *win : ctx->Windows)
    if (win->Active && strstr(win->Name, part)) return win->GetID(label);
  return 0;
}
#endif

// "expect:view:NAME", "expect:browser:file|folder|none", "expect:folder:PATH" (the folder the
// browser shows) and "expect:popup:none" (no dropdown or dialog open); true when it holds.
bool expectation_holds(const launcher_model *m, const char *what, char *found, size_t size) {
  const launcher_picker_state &p = g_launcher_picker;
  if (strncmp(what, "view:", 5) == 0) {
    snprintf(found, size, "view %d", m->view);
    for (int i = 0; i < 5; i++)
      if (strcmp(what + 5, kViewNames[i]) == 0) return m->view == kViews[i];
    return false;
  }
  if (strncmp(what, "browser:", 8) == 0) {
    snprintf(found, size, "browser %s", !p.picker_open ? "closed" : p.picker_folder ? "open for a folder" : "open for a file");
    if (strcmp(what + 8, "none") == 0) return !p.picker_open;
    if (strcmp(what + 8, "folder") == 0) return p.picker_open && p.picker_folder;
    if (strcmp(what + 8, "file") == 0) return p.picker_open && !p.picker_folder;
    return false;
  }
  if (strncmp(what, "folder:", 7) == 0) {
    snprintf(found, size, "folder %.1000s", p.picker_directory);
    return p.picker_open && strcmp(p.picker_directory, what + 7) == 0;
  }
#if defined(HOVRA_HAVE_IMGUI)
  if (strcmp(what, "popup:none") == 0) {
    ImGuiContext *ctx = ImGui::GetCurrentContext();
    const int open = ctx ? ctx->OpenPopupStack.Size : 0;
    snprintf(found, size, "%d open", open);
    return open == 0;
  }
#endif
  snprintf(found, size, "%s", "an unknown check");
  return false;
}

}  // namespace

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
    for (int i = 0; i < 5; i++)
      if (strcmp(a, kViewNames[i]) == 0) launcher_model_set_view(m, kViews[i]);
  } else if ((a = arg("expect:"))) {
    char found[1100];
    if (!expectation_holds(m, a, found, sizeof found)) fail(m, c, found);
  } else if ((a = arg("tab:"))) {
    // "tab:WINDOW|LABEL": Tab until that control has the keyboard focus, as a keyboard player
    // reaches it; then "key:Return" presses it.
#if defined(HOVRA_HAVE_IMGUI)
    char part[256];
    const char *bar = strchr(a, '|');
    snprintf(part, sizeof part, "%.*s", bar ? (int)(bar - a) : 0, a);
    const ImGuiID id = bar ? control_id(part, bar + 1) : 0;
    ImGuiContext *ctx = ImGui::GetCurrentContext();
    if (id && ctx && ctx->NavId == id && ctx->NavCursorVisible) {
      g_script.tabs = 0;
    } else if (g_script.tabs++ >= 80) {
      fail(m, c, id ? "not reached by Tab" : "no such window");
    } else {
      launcher_debug_key((int32_t)SDLK_TAB);
      g_script.next--;  // this command again after the press
      g_script.wait = 1;
    }
#else
    fail(m, c, "no interface");
#endif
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
  } else if ((a = arg("text:"))) {
    // Typed into the control that has the keyboard focus, as from the keyboard.
#if defined(HOVRA_HAVE_IMGUI)
    if (ImGui::GetCurrentContext()) ImGui::GetIO().AddInputCharactersUTF8(a);
#endif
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
