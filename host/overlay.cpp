// The in-game overlay: the Dear ImGui context that draws the runtime settings menu, the FPS
// readout and short notifications over the game picture, and the host's glue of the menu
// (launcher/menu/runtime_ui.h): its thirteen items, the callbacks through which it reads and
// changes HovraSettings (each change applied at once and saved to config.ini), the translation
// of SDL keyboard and gamepad events into its navigation codes, and the audio pause while it
// is open. Main thread only.
#include "host/overlay.h"

#if HOVRA_HAVE_IMGUI

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <SDL3/SDL.h>

#include "base/host_keys.h"
#include "host/keybinds.h"
#include "imgui.h"
#include "imgui_impl_sdl3.h"
#include "imgui_impl_sdlrenderer3.h"
#include "launcher/menu/runtime_ui.h"

// Holds the window, renderer, scene texture and audio stream, which are borrowed;
// HovraRuntimeUiDestroy frees only the menu core and this struct. The two pad flags track Start
// and Back for the open-menu combination, and screenshot_requested is a one-shot flag.
struct HovraRuntimeUiContext {
  HovraSettings *settings;
  SDL_Window *window;
  SDL_Renderer *renderer;
  SDL_Texture *scene;
  SDL_AudioStream *audio;
  zevaze_runtime_ui *ui;
  HovraFpsHotkey fps_hotkey;
  bool enhanced_available;
  bool screenshot_requested;
  bool pad_start_held, pad_back_held;
};

// notification holds the last message, truncated to 127 characters. It is shown while SDL_GetTicks
// is below notification_expiry.
struct HovraImguiContext {
  ImGuiContext *imgui;
  char notification[128];
  uint64_t notification_expiry;  // SDL milliseconds
};

static const char *const kConfigPath = "config.ini";

// ---- the menu's items ----

static const char *const kAspectChoices[] = {"Original", "16:9", "32:9"};
// Each value array runs parallel to its label array: choice i stores value i.
static const int32_t kAspectValues[] = {0, 1, 2};
static const char *const kStyleChoices[] = {"Original", "Enhanced", "Vivid", "Black & White"};
static const int32_t kStyleValues[] = {0, 1, 2, 3};
static const char *const kSourceChoices[] = {"None", "Keyboard", "Gamepad"};
static const int32_t kSourceValues[] = {0, 1, 2};

// Each item's first string is the key that get_value, set_value, action and enabled compare
// against. Renaming an id without changing those callbacks makes the item read and write nothing.
static const zevaze_runtime_ui_item kItems[13] = {
    {"display.fullscreen", "Display", "Fullscreen", "Toggle borderless fullscreen.", ZEVAZE_RUNTIME_UI_TOGGLE, 0, 1,
     1, nullptr, 0, nullptr},
    {"graphics.widescreen", "Display", "Aspect Ratio", "Original, 16:9 widescreen or 32:9 ultrawide.",
     ZEVAZE_RUNTIME_UI_CHOICE, 0, 2, 1, kAspectChoices, 3, kAspectValues},
    {"display.window_scale", "Display", "Window Scale", "Window size multiplier; applies immediately.",
     ZEVAZE_RUNTIME_UI_RANGE, 1, 8, 1, nullptr, 0, nullptr},
    {"graphics.stretch_to_fill", "Display", "Stretch to Fill", "Fill the window instead of using integer scaling.",
     ZEVAZE_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"graphics.visual_style", "Display", "Race Filter", "Original, Enhanced, Vivid or Black & White",
     ZEVAZE_RUNTIME_UI_CHOICE, 0, 3, 1, kStyleChoices, 4, kStyleValues},
    {"graphics.linear_filter", "Display", "Linear Filter", "Bilinear upscale of the framebuffer.",
     ZEVAZE_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"graphics.show_fps", "Display", "FPS Readout", "Presented frames per second.", ZEVAZE_RUNTIME_UI_TOGGLE, 0, 1, 1,
     nullptr, 0, nullptr},
    {"audio.volume", "Audio", "Volume", "Master volume, percent.", ZEVAZE_RUNTIME_UI_RANGE, 0, 100, 5, nullptr, 0,
     nullptr},
    {"input.player1_source", "Input", "Player 1 Source", "None, keyboard, or gamepad for player 1.",
     ZEVAZE_RUNTIME_UI_CHOICE, 0, 2, 1, kSourceChoices, 3, kSourceValues},
    {"input.player1_deadzone", "Input", "Stick Deadzone", "Gamepad stick deadzone, percent.", ZEVAZE_RUNTIME_UI_RANGE,
     0, 100, 5, nullptr, 0, nullptr},
    {"system.skip_launcher", "System", "Skip Launcher", "Boot straight into the game next launch from the cached ROM.",
     ZEVAZE_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"system.resume", "System", "Resume", "Close the menu and keep playing.", ZEVAZE_RUNTIME_UI_ACTION, 0, 0, 0,
     nullptr, 0, nullptr},
    {"system.screenshot", "System", "Take Screenshot (F12)", "Save the game image to the screenshots folder.",
     ZEVAZE_RUNTIME_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
};

// Null-safe: a missing item or id never matches.
static bool is(const zevaze_runtime_ui_item *item, const char *id) { return item && item->id && !strcmp(item->id, id); }

static int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Widescreen 0 gives 256 pixels and 2 gives 796; any other value gives 398. The height is always
// 224.
static int picture_width(int widescreen) { return widescreen == 0 ? 256 : widescreen == 2 ? 796 : 398; }

// Scales the picture's logical size to the window, either stretched or in whole-number steps.
static void set_logical_presentation(SDL_Renderer *renderer, const HovraSettings *s) {
  if (!renderer || !s) return;
  SDL_SetRenderLogicalPresentation(renderer, picture_width(s->Widescreen), 224,
                                   s->IgnoreAspect ? SDL_LOGICAL_PRESENTATION_STRETCH
                                                   : SDL_LOGICAL_PRESENTATION_INTEGER_SCALE);
}

void HovraRuntimeUiReapplyLogicalPresentation(SDL_Renderer *renderer, const HovraSettings *settings) {
  set_logical_presentation(renderer, settings);
}

// Used after ImGui has turned logical presentation off, to return the renderer to the settings'
// picture size.
void HovraRuntimeUiRestoreRendererState(HovraRuntimeUiContext *ctx, SDL_Renderer *renderer) {
  if (!ctx || !renderer) return;
  SDL_SetRenderViewport(renderer, nullptr);
  set_logical_presentation(renderer, ctx->settings);
}

// ---- callbacks ----

static int get_value(void *user, const zevaze_runtime_ui_item *item, int *value) {
  // Returns 0 for ids it does not know, including the two action items.
  HovraRuntimeUiContext *ctx = (HovraRuntimeUiContext *)user;
  if (!ctx || !value) return 0;
  const HovraSettings *s = ctx->settings;
  if (is(item, "display.fullscreen")) *value = s->Fullscreen ? 1 : 0;
  else if (is(item, "display.window_scale")) *value = s->WindowScale;
  else if (is(item, "graphics.stretch_to_fill")) *value = s->IgnoreAspect;
  else if (is(item, "graphics.linear_filter")) *value = s->LinearFilter;
  else if (is(item, "audio.volume")) *value = s->Volume;
  else if (is(item, "graphics.widescreen")) *value = s->Widescreen;
  else if (is(item, "graphics.show_fps")) *value = s->ShowFPS;
  else if (is(item, "graphics.visual_style")) *value = s->VisualStyle;
  else if (is(item, "input.player1_source")) *value = s->Player1Source;
  else if (is(item, "input.player1_deadzone")) *value = s->Deadzone1;
  else if (is(item, "system.skip_launcher")) *value = s->SkipLauncher;
  else return 0;
  return 1;
}

static int set_value(void *user, const zevaze_runtime_ui_item *item, int value) {
  HovraRuntimeUiContext *ctx = (HovraRuntimeUiContext *)user;
  if (!ctx) return 0;
  HovraSettings *s = ctx->settings;
  // Toggles store 0 or 1 whatever non-zero value arrives.
  const int b = value != 0;
  if (is(item, "display.fullscreen")) {
    s->Fullscreen = b;
    if (ctx->window) SDL_SetWindowFullscreen(ctx->window, b != 0);
  } else if (is(item, "display.window_scale")) {
    // The window size follows the current aspect. Example: scale 3 at 16:9 gives 398 × 3 = 1194 by
    // 672.
    s->WindowScale = clamp_int(value, 1, 8);
    if (ctx->window)
      SDL_SetWindowSize(ctx->window, picture_width(s->Widescreen) * s->WindowScale, 224 * s->WindowScale);
  } else if (is(item, "graphics.stretch_to_fill")) {
    s->IgnoreAspect = b;
    set_logical_presentation(ctx->renderer, s);
  } else if (is(item, "graphics.linear_filter")) {
    s->LinearFilter = b;
    if (ctx->scene) SDL_SetTextureScaleMode(ctx->scene, b ? SDL_SCALEMODE_LINEAR : SDL_SCALEMODE_NEAREST);
  } else if (is(item, "audio.volume")) {
    s->Volume = clamp_int(value, 0, 100);
    if (ctx->audio) SDL_SetAudioStreamGain(ctx->audio, (float)s->Volume / 100.0f);
  } else if (is(item, "graphics.widescreen")) {
    // The window is resized only when not fullscreen, but the logical size always follows the new
    // width.
    s->Widescreen = clamp_int(value, 0, 2);
    if (ctx->window && !(SDL_GetWindowFlags(ctx->window) & SDL_WINDOW_FULLSCREEN))
      SDL_SetWindowSize(ctx->window, picture_width(s->Widescreen) * s->WindowScale, 224 * s->WindowScale);
    set_logical_presentation(ctx->renderer, s);
  } else if (is(item, "graphics.show_fps")) {
    s->ShowFPS = b;
  } else if (is(item, "graphics.visual_style")) {
    // The styles are computed on the processor, so every style can always be drawn.
    s->VisualStyle = clamp_int(value, 0, 3);
  } else if (is(item, "input.player1_source")) {
    // Stored without clamping. The main loop notices the change through last_source and reopens or
    // closes the pad.
    s->Player1Source = value;
  } else if (is(item, "input.player1_deadzone")) {
    s->Deadzone1 = clamp_int(value, 0, 100);
  } else if (is(item, "system.skip_launcher")) {
    s->SkipLauncher = b;
  } else {
    return 0;
  }
  return 1;
}

// The screenshot flag is consumed later by the main loop through
// HovraRuntimeUiTakeScreenshotRequest; resume just closes the menu.
static int action(void *user, const zevaze_runtime_ui_item *item) {
  HovraRuntimeUiContext *ctx = (HovraRuntimeUiContext *)user;
  if (!ctx) return 0;
  if (is(item, "system.screenshot")) {
    ctx->screenshot_requested = true;
    return 1;
  }
  if (is(item, "system.resume")) {
    zevaze_runtime_ui_close(ctx->ui);
    return 1;
  }
  return 0;
}

static int enabled(void *user, const zevaze_runtime_ui_item *item) {
  HovraRuntimeUiContext *ctx = (HovraRuntimeUiContext *)user;
  // The deadzone item is greyed out unless player 1 uses a gamepad.
  if (ctx && is(item, "input.player1_deadzone")) return ctx->settings->Player1Source == 2;
  return 1;
}

// Writes config.ini; 0 when it could not (HovraSettingsSave has said why on stderr).
static int save(void *user) {
  HovraRuntimeUiContext *ctx = (HovraRuntimeUiContext *)user;
  return ctx && HovraSettingsSave(kConfigPath, ctx->settings) ? 1 : 0;
}

// The game's audio device is paused while the menu is open and resumed when it closes.
void HovraRuntimeUiPauseAudio(HovraRuntimeUiContext *ctx, bool open) {
  if (!ctx || !ctx->audio) return;
  if (open) SDL_PauseAudioStreamDevice(ctx->audio);
  else SDL_ResumeAudioStreamDevice(ctx->audio);
}

static void pause_audio(void *user, int open) { HovraRuntimeUiPauseAudio((HovraRuntimeUiContext *)user, open != 0); }

// ---- the context ----

HovraRuntimeUiContext *HovraRuntimeUiCreate(HovraSettings *settings, SDL_Window *window, SDL_Renderer *renderer,
                                            SDL_Texture *scene, SDL_AudioStream *audio) {
  // calloc zeroes the context, so every flag starts false. The FPS hotkey is read from config.ini
  // once here. If the menu core cannot be created, the context is freed and null is returned.
  if (!settings) return nullptr;
  HovraRuntimeUiContext *ctx = (HovraRuntimeUiContext *)calloc(1, sizeof *ctx);
  if (!ctx) return nullptr;
  ctx->settings = settings;
  ctx->window = window;
  ctx->renderer = renderer;
  ctx->scene = scene;
  ctx->audio = audio;
  ctx->fps_hotkey = HovraFpsHotkeyLoad(kConfigPath);
  zevaze_runtime_ui_desc desc = {};
  desc.title = "Hovra";
  desc.subtitle = "Runtime Settings";
  desc.items = kItems;
  // The count must match the size of kItems.
  desc.item_count = 13;
  desc.user = ctx;
  desc.get_value = get_value;
  desc.set_value = set_value;
  desc.action = action;
  desc.enabled = enabled;
  desc.save = save;
  desc.open_changed = pause_audio;
  desc.console_id = "snes";
  desc.accept_label = "Enter";
  desc.back_label = "Backspace";
  ctx->ui = zevaze_runtime_ui_create(&desc);
  if (!ctx->ui) {
    free(ctx);
    return nullptr;
  }
  return ctx;
}

// Frees the menu core and this struct only; the borrowed SDL objects stay with their owner.
void HovraRuntimeUiDestroy(HovraRuntimeUiContext *ctx) {
  if (!ctx) return;
  zevaze_runtime_ui_destroy(ctx->ui);
  free(ctx);
}

bool HovraRuntimeUiIsOpen(HovraRuntimeUiContext *ctx) {
  return ctx && zevaze_runtime_ui_is_open(ctx->ui);
}

void HovraRuntimeUiOpen(HovraRuntimeUiContext *ctx) {
  if (ctx) zevaze_runtime_ui_open(ctx->ui);
}

void HovraRuntimeUiSetEnhancedAvailable(HovraRuntimeUiContext *ctx, bool available) {
  if (ctx) ctx->enhanced_available = available;
}

zevaze_runtime_ui *HovraRuntimeUiCore(HovraRuntimeUiContext *ctx) { return ctx ? ctx->ui : nullptr; }

// Reading the flag clears it, so each request yields exactly one screenshot.
bool HovraRuntimeUiTakeScreenshotRequest(HovraRuntimeUiContext *ctx) {
  if (!ctx) return false;
  const bool requested = ctx->screenshot_requested;
  ctx->screenshot_requested = false;
  return requested;
}

void HovraRuntimeUiResetPad(HovraRuntimeUiContext *ctx) {
  if (ctx) ctx->pad_start_held = ctx->pad_back_held = false;
}

// These wrappers build a throwaway item carrying only the id, which is all the callbacks look at.
bool HovraRuntimeUiGetValue(HovraRuntimeUiContext *ctx, const char *id, int *value) {
  zevaze_runtime_ui_item item = {};
  item.id = id;
  return get_value(ctx, &item, value) != 0;
}

bool HovraRuntimeUiSetValue(HovraRuntimeUiContext *ctx, const char *id, int value) {
  zevaze_runtime_ui_item item = {};
  item.id = id;
  return set_value(ctx, &item, value) != 0;
}

bool HovraRuntimeUiEnabled(HovraRuntimeUiContext *ctx, const char *id) {
  zevaze_runtime_ui_item item = {};
  item.id = id;
  return enabled(ctx, &item) != 0;
}

// ---- events ----

// The held modifiers with either side counted as the pair: Alt $0300, Ctrl $00C0, Shift $0003.
static uint16_t paired_mods(SDL_Keymod mod) {
  uint16_t m = 0;
  if (mod & SDL_KMOD_ALT) m |= kHovraModAlt;
  if (mod & SDL_KMOD_CTRL) m |= kHovraModCtrl;
  if (mod & SDL_KMOD_SHIFT) m |= kHovraModShift;
  return m;
}

// The host's key constants are used directly as SDL scancode case labels, so this check fails the
// build if they ever differ.
static_assert((int)kHovraMenuScancode == (int)SDL_SCANCODE_F1 &&
                  (int)kHovraScreenshotScancode == (int)SDL_SCANCODE_F12 &&
                  (int)kHovraQuitScancode == (int)SDL_SCANCODE_ESCAPE,
              "the host's keys are SDL scancodes");

// Escape and Backspace both mean Back, and F1 toggles the menu. Any other key returns -1.
static int key_code(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_RETURN: return ZEVAZE_RUNTIME_UI_INPUT_ACCEPT;
    case kHovraQuitScancode:
    case SDL_SCANCODE_BACKSPACE: return ZEVAZE_RUNTIME_UI_INPUT_BACK;
    case kHovraMenuScancode: return ZEVAZE_RUNTIME_UI_INPUT_MENU;
    case SDL_SCANCODE_RIGHT: return ZEVAZE_RUNTIME_UI_INPUT_RIGHT;
    case SDL_SCANCODE_LEFT: return ZEVAZE_RUNTIME_UI_INPUT_LEFT;
    case SDL_SCANCODE_DOWN: return ZEVAZE_RUNTIME_UI_INPUT_DOWN;
    case SDL_SCANCODE_UP: return ZEVAZE_RUNTIME_UI_INPUT_UP;
    default: return -1;
  }
}

// Only used while the menu is open; Start alone does not open it, see handle_button.
static int button_code(uint8_t button) {
  switch (button) {
    case SDL_GAMEPAD_BUTTON_SOUTH: return ZEVAZE_RUNTIME_UI_INPUT_ACCEPT;
    case SDL_GAMEPAD_BUTTON_EAST: return ZEVAZE_RUNTIME_UI_INPUT_BACK;
    case SDL_GAMEPAD_BUTTON_START: return ZEVAZE_RUNTIME_UI_INPUT_MENU;
    case SDL_GAMEPAD_BUTTON_DPAD_UP: return ZEVAZE_RUNTIME_UI_INPUT_UP;
    case SDL_GAMEPAD_BUTTON_DPAD_DOWN: return ZEVAZE_RUNTIME_UI_INPUT_DOWN;
    case SDL_GAMEPAD_BUTTON_DPAD_LEFT: return ZEVAZE_RUNTIME_UI_INPUT_LEFT;
    case SDL_GAMEPAD_BUTTON_DPAD_RIGHT: return ZEVAZE_RUNTIME_UI_INPUT_RIGHT;
    default: return -1;
  }
}

static bool handle_key(HovraRuntimeUiContext *ctx, const SDL_KeyboardEvent &k) {
  const bool open = zevaze_runtime_ui_is_open(ctx->ui);
  // F12 is always claimed, so it never reaches anything else. A screenshot is requested only on a
  // fresh press with no modifier held.
  if ((int)k.scancode == kHovraScreenshotScancode) {
    const SDL_Keymod blocking = SDL_KMOD_SHIFT | SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_GUI;
    if (k.down && !k.repeat && !(k.mod & blocking)) ctx->screenshot_requested = true;
    return true;
  }
  // The FPS hotkey never takes a key the host keeps (the launcher refuses such a pair; one
  // already in config.ini is named at start-up and does what the host key does).
  if (!open && !HovraHostKeyOf(k.scancode) && ctx->fps_hotkey.key != 0 &&
      (int32_t)k.key == ctx->fps_hotkey.key && !(k.mod & SDL_KMOD_GUI) &&
      paired_mods(k.mod) == ctx->fps_hotkey.mods) {
    if (k.down && !k.repeat) {
      ctx->settings->ShowFPS = !ctx->settings->ShowFPS;
      HovraSettingsSave(kConfigPath, ctx->settings);
    }
    return true;
  }
  const int code = key_code(k.scancode);
  // Unmapped keys are claimed only while the menu is open.
  if (code < 0) return open;
  // Repeat is reported only for key-down events.
  return zevaze_runtime_ui_handle_input(ctx->ui, code, k.down, k.down && k.repeat) != 0;
}

static bool handle_button(HovraRuntimeUiContext *ctx, const SDL_GamepadButtonEvent &b) {
  // Start and Back are tracked even while the menu is closed so their combination can open it.
  if (b.button == SDL_GAMEPAD_BUTTON_BACK) ctx->pad_back_held = b.down;
  if (b.button == SDL_GAMEPAD_BUTTON_START) ctx->pad_start_held = b.down;
  // While open, every button is claimed, mapped or not.
  if (zevaze_runtime_ui_is_open(ctx->ui)) {
    const int code = button_code(b.button);
    if (code >= 0) zevaze_runtime_ui_handle_input(ctx->ui, code, b.down, 0);
    return true;
  }
  // The menu opens when the second of Back and Start goes down while the first is still held.
  if (b.down && (b.button == SDL_GAMEPAD_BUTTON_BACK || b.button == SDL_GAMEPAD_BUTTON_START) &&
      ctx->pad_back_held && ctx->pad_start_held)
    return zevaze_runtime_ui_handle_input(ctx->ui, ZEVAZE_RUNTIME_UI_INPUT_MENU, 1, 0) != 0;
  return false;
}

bool HovraRuntimeUiHandleEvent(HovraRuntimeUiContext *ctx, const SDL_Event *event) {
  if (!ctx || !ctx->ui || !event) return false;
  switch (event->type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP: return handle_key(ctx, event->key);
    // Stick motion is claimed while the menu is open so it does not reach the game.
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: return zevaze_runtime_ui_is_open(ctx->ui) != 0;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP: return handle_button(ctx, event->gbutton);
    default: return false;
  }
}

// ---- the ImGui overlay ----

HovraImguiContext *hovra_imgui_create(SDL_Window *window, SDL_Renderer *renderer) {
  if (!window || !renderer) return nullptr;
  // Creates a separate ImGui context, and the previous context is restored on every failure path.
  // On success the new context is left current. A null IniFilename stops ImGui from writing its
  // own ini file.
  if (!IMGUI_CHECKVERSION()) return nullptr;
  ImGuiContext *previous = ImGui::GetCurrentContext();
  ImGuiContext *imgui = ImGui::CreateContext();
  if (!imgui) return nullptr;
  ImGui::SetCurrentContext(imgui);
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr;

  // Code-point pairs ending in 0: 0x20-0xFF and 0x2010-0x2027 are baked into the font atlas.
  static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
  ImFontConfig font;
  font.SizePixels = 18.0f;
  font.OversampleH = font.OversampleV = 2;
  font.PixelSnapH = true;
  ImFont *loaded = nullptr;
  if (const char *base = SDL_GetBasePath()) {
    char path[1024];
    snprintf(path, sizeof path, "%sassets/fonts/LatoLatin-Regular.ttf", base);
    // The file is opened first so a missing font falls back to ImGui's default without error.
    if (FILE *f = fopen(path, "rb")) {
      fclose(f);
      loaded = io.Fonts->AddFontFromFileTTF(path, 18.0f, &font, kRanges);
    }
  }
  if (!loaded) {
    ImFontConfig fallback;
    fallback.SizePixels = 18.0f;
    io.Fonts->AddFontDefault(&fallback);
  }

  if (!ImGui_ImplSDL3_InitForSDLRenderer(window, renderer)) {
    ImGui::DestroyContext(imgui);
    ImGui::SetCurrentContext(previous);
    return nullptr;
  }
  if (!ImGui_ImplSDLRenderer3_Init(renderer)) {
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext(imgui);
    ImGui::SetCurrentContext(previous);
    return nullptr;
  }
  HovraImguiContext *ctx = (HovraImguiContext *)calloc(1, sizeof *ctx);
  if (!ctx) {
    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext(imgui);
    ImGui::SetCurrentContext(previous);
    return nullptr;
  }
  ctx->imgui = imgui;
  return ctx;
}

void hovra_imgui_destroy(HovraImguiContext *ctx) {
  if (!ctx) return;
  // The backends act on the current context, so it must be this one before shutdown. Teardown runs
  // in the reverse order of setup.
  ImGui::SetCurrentContext(ctx->imgui);
  ImGui_ImplSDLRenderer3_Shutdown();
  ImGui_ImplSDL3_Shutdown();
  ImGui::DestroyContext(ctx->imgui);
  free(ctx);
}

void hovra_imgui_process_event(HovraImguiContext *ctx, const SDL_Event *event) {
  if (!ctx || !event) return;
  ImGui::SetCurrentContext(ctx->imgui);
  ImGui_ImplSDL3_ProcessEvent(event);
}

void hovra_imgui_notify(HovraImguiContext *ctx, const char *text) {
  if (!ctx) return;
  snprintf(ctx->notification, sizeof ctx->notification, "%s", text ? text : "");
  // A notification lasts 3000 ms; a newer one replaces the old text and restarts the timer.
  ctx->notification_expiry = SDL_GetTicks() + 3000;
}

bool hovra_imgui_has_notification(HovraImguiContext *ctx) { return ctx && SDL_GetTicks() < ctx->notification_expiry; }

static void boxed_text(ImDrawList *draw, ImVec2 from, ImVec2 to, ImU32 fill, ImVec2 at, const char *text) {
  draw->AddRectFilled(from, to, fill, 4.0f);
  draw->AddText(at, IM_COL32(255, 255, 255, 255), text);
}

// Logical presentation and the viewport are switched off so ImGui draws in window pixels.
// Afterwards, with a menu, the settings' logical size is reapplied; without one, the values saved
// here are restored.
void hovra_imgui_render_overlay(HovraImguiContext *ctx, HovraRuntimeUiContext *menu, SDL_Renderer *renderer,
                                int show_fps, double fps) {
  if (!ctx || !renderer) return;
  ImGui::SetCurrentContext(ctx->imgui);
  int lw = 0, lh = 0;
  SDL_RendererLogicalPresentation lmode = SDL_LOGICAL_PRESENTATION_DISABLED;
  SDL_GetRenderLogicalPresentation(renderer, &lw, &lh, &lmode);
  SDL_SetRenderLogicalPresentation(renderer, 0, 0, SDL_LOGICAL_PRESENTATION_DISABLED);
  SDL_SetRenderViewport(renderer, nullptr);
  ImGui_ImplSDLRenderer3_NewFrame();
  ImGui_ImplSDL3_NewFrame();
  ImGui::NewFrame();

  // The menu is drawn only while open. The FPS box sits at the top left and the notification 24
  // pixels above the bottom edge.
  if (menu && zevaze_runtime_ui_is_open(menu->ui)) zevaze_runtime_ui_render_imgui(menu->ui);
  ImDrawList *draw = ImGui::GetForegroundDrawList();
  if (show_fps) {
    char text[32];
    // A negative FPS means the main loop has no measurement yet.
    if (fps < 0) snprintf(text, sizeof text, "FPS: ...");
    else snprintf(text, sizeof text, "FPS: %.1f", fps);
    const ImVec2 size = ImGui::CalcTextSize(text);
    boxed_text(draw, ImVec2(8, 8), ImVec2(size.x + 24, size.y + 20), IM_COL32(0, 0, 0, 200), ImVec2(16, 14), text);
  }
  if (hovra_imgui_has_notification(ctx)) {
    const ImVec2 size = ImGui::CalcTextSize(ctx->notification);
    const float y = ImGui::GetIO().DisplaySize.y - size.y - 24;
    boxed_text(draw, ImVec2(8, y - 6), ImVec2(size.x + 24, y + size.y + 6), IM_COL32(0, 0, 0, 220), ImVec2(16, y),
               ctx->notification);
  }

  ImGui::Render();
  ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
  if (menu) {
    HovraRuntimeUiRestoreRendererState(menu, renderer);
  } else {
    SDL_SetRenderViewport(renderer, nullptr);
    SDL_SetRenderLogicalPresentation(renderer, lw, lh, lmode);
  }
}

#endif  // HOVRA_HAVE_IMGUI
