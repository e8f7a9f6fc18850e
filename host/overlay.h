// The in-game overlay (Dear ImGui context, notifications) and the runtime settings menu (F1)
// as the start-up, the main loop and the shutdown call them. host/overlay_standins.cpp gives
// weak stand-ins (no overlay: create returns null, every query answers "closed") until the
// overlay module defines them.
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
