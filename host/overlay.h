// The in-game overlay (Dear ImGui context, FPS readout, notifications) and the runtime settings
// menu (F1) as the start-up, the main loop and the shutdown call them (host/overlay.cpp). Opening
// the menu pauses the audio device (and the main loop pauses the game); every accepted change
// is applied at once and saved to config.ini. A build without Dear ImGui gets the stand-ins of
// host/overlay_standins.cpp (no overlay: create returns null, every query answers "closed").
#pragma once
#include <stdbool.h>

#include "host/settings.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_AudioStream;
union SDL_Event;
typedef struct HovraImguiContext HovraImguiContext;
typedef struct HovraRuntimeUiContext HovraRuntimeUiContext;
struct zevaze_runtime_ui;

HovraImguiContext *hovra_imgui_create(struct SDL_Window *window, struct SDL_Renderer *renderer);
void hovra_imgui_destroy(HovraImguiContext *ctx);
void hovra_imgui_process_event(HovraImguiContext *ctx, const union SDL_Event *event);
// Shows a short notification over the picture.
void hovra_imgui_notify(HovraImguiContext *ctx, const char *text);
bool hovra_imgui_has_notification(HovraImguiContext *ctx);
void hovra_imgui_render_overlay(HovraImguiContext *ctx, HovraRuntimeUiContext *menu, struct SDL_Renderer *renderer,
                                int show_fps, double fps);

HovraRuntimeUiContext *HovraRuntimeUiCreate(HovraSettings *settings, struct SDL_Window *window,
                                            struct SDL_Renderer *renderer, struct SDL_Texture *scene,
                                            struct SDL_AudioStream *audio);
void HovraRuntimeUiDestroy(HovraRuntimeUiContext *menu);
void HovraRuntimeUiSetEnhancedAvailable(HovraRuntimeUiContext *menu, bool available);
void HovraRuntimeUiOpen(HovraRuntimeUiContext *menu);
bool HovraRuntimeUiIsOpen(HovraRuntimeUiContext *menu);
// True when the overlay took the event.
bool HovraRuntimeUiHandleEvent(HovraRuntimeUiContext *menu, const union SDL_Event *event);
void HovraRuntimeUiResetPad(HovraRuntimeUiContext *menu);
// True once after the player asked for a screenshot.
bool HovraRuntimeUiTakeScreenshotRequest(HovraRuntimeUiContext *menu);

// What the main loop asks of the overlay (host/main_loop.cpp): the three functions above,
// unless a test drives the loop with an overlay of its own.
typedef struct HovraOverlayOps {
  bool (*is_open)(HovraRuntimeUiContext *menu);
  bool (*handle_event)(HovraRuntimeUiContext *menu, const union SDL_Event *event);
  bool (*take_screenshot_request)(HovraRuntimeUiContext *menu);
} HovraOverlayOps;
extern HovraOverlayOps g_hovra_overlay_ops;

// The menu object of launcher/menu/runtime_ui.h (null without a context).
struct zevaze_runtime_ui *HovraRuntimeUiCore(HovraRuntimeUiContext *menu);
// The menu's callbacks by item id: read a setting; store and apply one (false for unknown ids);
// whether an item can be changed now ("Stick Deadzone" only with a gamepad for player 1).
bool HovraRuntimeUiGetValue(HovraRuntimeUiContext *menu, const char *id, int *value);
bool HovraRuntimeUiSetValue(HovraRuntimeUiContext *menu, const char *id, int value);
bool HovraRuntimeUiEnabled(HovraRuntimeUiContext *menu, const char *id);
// The menu's open-state callback: pauses the audio stream's device while the menu is open,
// resumes it when it closes (nothing without a stream).
void HovraRuntimeUiPauseAudio(HovraRuntimeUiContext *menu, bool open);
// Resets the renderer's viewport and sets its logical presentation from the settings (width by
// Widescreen, 224 lines, stretch or integer scale); the second form keeps the viewport.
void HovraRuntimeUiRestoreRendererState(HovraRuntimeUiContext *menu, struct SDL_Renderer *renderer);
void HovraRuntimeUiReapplyLogicalPresentation(struct SDL_Renderer *renderer, const HovraSettings *settings);
