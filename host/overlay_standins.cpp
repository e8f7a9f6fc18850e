// Stand-ins for the in-game overlay in a build without Dear ImGui (host/overlay.cpp is the
// overlay): the game runs without a menu; nothing opens, nothing is taken, no screenshot is
// asked for.
#include "host/overlay.h"

#if !HOVRA_HAVE_IMGUI

HovraImguiContext *hovra_imgui_create(struct SDL_Window *, struct SDL_Renderer *) { return nullptr; }
void hovra_imgui_destroy(HovraImguiContext *) {}
void hovra_imgui_process_event(HovraImguiContext *, const union SDL_Event *) {}
void hovra_imgui_notify(HovraImguiContext *, const char *) {}
bool hovra_imgui_has_notification(HovraImguiContext *) { return false; }
void hovra_imgui_render_overlay(HovraImguiContext *, HovraRuntimeUiContext *, struct SDL_Renderer *, int,
                                double) {}
HovraRuntimeUiContext *HovraRuntimeUiCreate(HovraSettings *, struct SDL_Window *, struct SDL_Renderer *,
                                            struct SDL_Texture *, struct SDL_AudioStream *) {
  return nullptr;
}
void HovraRuntimeUiDestroy(HovraRuntimeUiContext *) {}
void HovraRuntimeUiSetEnhancedAvailable(HovraRuntimeUiContext *, bool) {}
void HovraRuntimeUiOpen(HovraRuntimeUiContext *) {}
bool HovraRuntimeUiIsOpen(HovraRuntimeUiContext *) { return false; }
bool HovraRuntimeUiHandleEvent(HovraRuntimeUiContext *, const union SDL_Event *) { return false; }
void HovraRuntimeUiResetPad(HovraRuntimeUiContext *) {}
bool HovraRuntimeUiTakeScreenshotRequest(HovraRuntimeUiContext *) { return false; }

#endif  // !HOVRA_HAVE_IMGUI
