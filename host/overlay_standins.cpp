// Stand-ins for the in-game overlay in a build without Dear ImGui (host/overlay.cpp is the
// overlay): the game runs without a menu; nothing opens, nothing is taken, no screenshot is
// asked for.
#include "host/overlay.h"

#if !HOVRA_HAVE_IMGUI

#define HOVRA_WEAK __attribute__((weak))

HOVRA_WEAK HovraImguiContext *hovra_imgui_create(struct SDL_Window *, struct SDL_Renderer *) { return nullptr; }
HOVRA_WEAK void hovra_imgui_destroy(HovraImguiContext *) {}
HOVRA_WEAK void hovra_imgui_process_event(HovraImguiContext *, const union SDL_Event *) {}
HOVRA_WEAK void hovra_imgui_notify(HovraImguiContext *, const char *) {}
HOVRA_WEAK bool hovra_imgui_has_notification(HovraImguiContext *) { return false; }
HOVRA_WEAK void hovra_imgui_render_overlay(HovraImguiContext *, HovraRuntimeUiContext *, struct SDL_Renderer *, int,
                                           double) {}
HOVRA_WEAK HovraRuntimeUiContext *HovraRuntimeUiCreate(HovraSettings *, struct SDL_Window *, struct SDL_Renderer *,
                                                       struct SDL_Texture *, struct SDL_AudioStream *) {
  return nullptr;
}
HOVRA_WEAK void HovraRuntimeUiDestroy(HovraRuntimeUiContext *) {}
HOVRA_WEAK void HovraRuntimeUiSetEnhancedAvailable(HovraRuntimeUiContext *, bool) {}
HOVRA_WEAK void HovraRuntimeUiOpen(HovraRuntimeUiContext *) {}
HOVRA_WEAK bool HovraRuntimeUiIsOpen(HovraRuntimeUiContext *) { return false; }
HOVRA_WEAK bool HovraRuntimeUiHandleEvent(HovraRuntimeUiContext *, const union SDL_Event *) { return false; }
HOVRA_WEAK void HovraRuntimeUiResetPad(HovraRuntimeUiContext *) {}
HOVRA_WEAK bool HovraRuntimeUiTakeScreenshotRequest(HovraRuntimeUiContext *) { return false; }

#endif  // !HOVRA_HAVE_IMGUI
