// The runtime settings menu drawn for real: an SDL3 window with an OpenGL 3.3 core context
// (Mesa's software renderer under Xvfb), the menu rendered in both layouts through Dear ImGui's
// SDL3 and OpenGL3 backends, checked by reading pixels back.
//
// Needs an X display: without one (DISPLAY unset) the tests skip, unless HOVRA_REQUIRE_DISPLAY
// is set, which makes a missing display a failure.
#include <gtest/gtest.h>

#if defined(HOVRA_HAVE_SDL3) && defined(HOVRA_HAVE_IMGUI)
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <stdlib.h>

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl3.h"
#include "launcher/menu/runtime_ui.h"

namespace {

// Window and framebuffer size. Pixel reads flip y against kHeight.
const int kWidth = 640;
const int kHeight = 480;

struct Rgb {
  int r, g, b;
};

// Reports 1 for every item, so each value row has something to draw.
int window_get_value(void *, const zevaze_runtime_ui_item *, int *v) {
  *v = 1;
  return 1;
}

const char *const kWindowStyles[] = {"Original", "Enhanced", "Vivid", "Black & White"};
// Four items over three sections, enough to fill the window in both layouts.
const zevaze_runtime_ui_item kWindowItems[] = {
    {"display.fullscreen", "Display", "Fullscreen", "Windowed or fullscreen.", 0, 0, 1, 1,
     nullptr, 0, nullptr},
    {"display.window_scale", "Display", "Window scale", nullptr, 1, 1, 8, 1, nullptr, 0, nullptr},
    {"graphics.style", "Graphics", "Visual style", nullptr, 2, 0, 3, 1, kWindowStyles, 4, nullptr},
    {"system.reset", "System", "Reset game", nullptr, 3, 0, 0, 0, nullptr, 0, nullptr},
};

class RuntimeUiWindow : public ::testing::Test {
 protected:
  // With no DISPLAY, the test skips, or fails when HOVRA_REQUIRE_DISPLAY is non-empty. FAIL() and
  // GTEST_SKIP() both return from SetUp, so nothing after them runs.
  void SetUp() override {
    const char *display = getenv("DISPLAY");
    if (!display || !*display) {
      const char *require = getenv("HOVRA_REQUIRE_DISPLAY");
      if (require && *require) FAIL() << "HOVRA_REQUIRE_DISPLAY is set but there is no X display";
      GTEST_SKIP() << "no X display: run under xvfb-run";
    }
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    // Set straight after each step succeeds, so TearDown undoes only what SetUp finished if an
    // assertion stops it early.
    sdl_up_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("Hovra runtime settings", kWidth, kHeight, SDL_WINDOW_OPENGL);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(context_, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_GL_MakeCurrent(window_, context_));
    ImGui::CreateContext();
    // A null IniFilename stops ImGui from reading or writing a layout file, so earlier runs cannot
    // change window placement.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ASSERT_TRUE(ImGui_ImplSDL3_InitForOpenGL(window_, context_));
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));
    backends_up_ = true;
    // The five GL entry points the test calls are looked up from the current context. The
    // assertion below stops the test if any is missing.
    clear_color_ = (decltype(clear_color_))SDL_GL_GetProcAddress("glClearColor");
    clear_ = (decltype(clear_))SDL_GL_GetProcAddress("glClear");
    viewport_ = (decltype(viewport_))SDL_GL_GetProcAddress("glViewport");
    read_pixels_ = (decltype(read_pixels_))SDL_GL_GetProcAddress("glReadPixels");
    finish_ = (decltype(finish_))SDL_GL_GetProcAddress("glFinish");
    ASSERT_TRUE(clear_color_ && clear_ && viewport_ && read_pixels_ && finish_);
  }

  void TearDown() override {
    if (backends_up_) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL3_Shutdown();
    }
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    if (context_) SDL_GL_DestroyContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_up_) SDL_Quit();
  }

  // Draws one frame of the menu over a white "game" picture; the back buffer stays readable.
  void frame(zevaze_runtime_ui *ui) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    zevaze_runtime_ui_render_imgui(ui);
    ImGui::Render();
    viewport_(0, 0, kWidth, kHeight);
    clear_color_(1.0f, 1.0f, 1.0f, 1.0f);
    clear_(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    finish_();
  }

  Rgb pixel(int x, int y) {
    uint8_t px[4] = {};
    // GL rows count from the bottom. Screen y 240 is therefore read from row 480 - 1 - 240 = 239.
    read_pixels_(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return Rgb{px[0], px[1], px[2]};
  }

  SDL_Window *window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool sdl_up_ = false, backends_up_ = false;
  void(GLAPIENTRY *clear_color_)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
  void(GLAPIENTRY *clear_)(GLbitfield) = nullptr;
  void(GLAPIENTRY *viewport_)(GLint, GLint, GLsizei, GLsizei) = nullptr;
  void(GLAPIENTRY *read_pixels_)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *) = nullptr;
  void(GLAPIENTRY *finish_)(void) = nullptr;
};

// Checks each channel separately so a failure names the channel that is off.
void expect_near(Rgb got, Rgb want, int tolerance) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
}

// Each layout is drawn over white, then sampled once in the margin left of the window and once
// just inside its left edge. After closing, the menu is drawn again and the inside sample must be
// pure white.
TEST_F(RuntimeUiWindow, DrawsBothLayoutsOverADimmedGame) {
  struct Case {
    const char *what;
    uint32_t flags;
    int window_x;  // left edge of the centred window: the margin
  } cases[] = {
      {"normal layout", 0, 24},
      {"large layout", ZEVAZE_RUNTIME_UI_FLAG_LARGE, 20},
  };
  // White dimmed by black at 150/255; the default palette's window background at 0.98 over it.
  const int dimmed = 255 - 150;
  // With dimmed = 105, the expected colour works out to red 9.75 + 2.1 → 11, green 12.74 + 2.1 →
  // 14 and blue 21.49 + 2.1 → 23, each truncated by the int cast.
  const Rgb window_bg = {(int)(0.039f * 255 * 0.98f + dimmed * 0.02f),
                         (int)(0.051f * 255 * 0.98f + dimmed * 0.02f),
                         (int)(0.086f * 255 * 0.98f + dimmed * 0.02f)};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    zevaze_runtime_ui_desc d = {};
    d.title = "Hovra";
    d.subtitle = "Runtime Settings";
    d.items = kWindowItems;
    d.item_count = sizeof kWindowItems / sizeof kWindowItems[0];
    d.get_value = window_get_value;
    d.console_id = "snes";
    d.flags = c.flags;
    zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
    ASSERT_TRUE(ui);
    zevaze_runtime_ui_open(ui);
    frame(ui);
    // Two frames are drawn, and the pixels are read after the second.
    frame(ui);
    ImDrawData *data = ImGui::GetDrawData();
    ASSERT_TRUE(data && data->Valid);
    // More than 100 vertices shows the menu emitted real geometry, not just an empty window.
    EXPECT_GT(data->TotalVtxCount, 100);
    // Half the margin (12 or 10 px) falls outside the window but inside the dimming, so the sample
    // should read 105 grey.
    expect_near(pixel(c.window_x / 2, kHeight / 2), Rgb{dimmed, dimmed, dimmed}, 3);
    expect_near(pixel(c.window_x + 8, kHeight / 2), window_bg, 3);
    EXPECT_TRUE(SDL_GL_SwapWindow(window_)) << SDL_GetError();

    // Closed: the game shows undimmed.
    zevaze_runtime_ui_close(ui);
    frame(ui);
    // Tolerance 0: a closed menu must leave the white clear colour untouched at the spot the
    // window covered.
    expect_near(pixel(c.window_x + 8, kHeight / 2), Rgb{255, 255, 255}, 0);
    zevaze_runtime_ui_destroy(ui);
  }
}

}  // namespace
#endif
