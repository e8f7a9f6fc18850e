// The platform layer end to end: an SDL3 window on the X11 driver, an OpenGL 3.3 core context
// (Mesa's software renderer under Xvfb in CI), and one Dear ImGui frame through each renderer
// backend the program uses, checked by reading the pixels back.
//
// Needs an X display. Without one (DISPLAY unset) the tests skip, unless
// HOVRA_REQUIRE_DISPLAY is set, as ./dev test sets it: there a missing display is a failure.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>

#if defined(HOVRA_HAVE_SDL3) && defined(HOVRA_HAVE_IMGUI)
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl3.h"
#include "imgui_impl_sdlrenderer3.h"

namespace {

// Window and framebuffer size shared by both tests. gl_pixel also uses kHeight to flip rows, so
// the read-back coordinates assume the drawable is exactly this size.
const int kWidth = 320;
const int kHeight = 240;

// The one ImGui window each test draws: opaque red, at a known place, on a black clear.
const int kPanelX = 20, kPanelY = 30, kPanelW = 200, kPanelH = 120;
// The panel is fully opaque pure red, so a panel pixel should read back as 255,0,0 and
// expect_panel_pixels can use tight bounds.
const ImVec4 kPanelColour(1.0f, 0.0f, 0.0f, 1.0f);

// Eight-bit channels as either renderer reads them back; alpha is dropped because the checks
// compare only colour.
struct Rgb {
  uint8_t r, g, b;
};

// Must run between ImGui::NewFrame and ImGui::Render. The pushed background colour is popped after
// End, so nothing outside this window takes it.
void draw_panel() {
  ImGui::SetNextWindowPos(ImVec2((float)kPanelX, (float)kPanelY));
  ImGui::SetNextWindowSize(ImVec2((float)kPanelW, (float)kPanelH));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, kPanelColour);
  // NoTitleBar leaves the whole rectangle filled with the window background, so the inside sample
  // sees the panel colour rather than a title bar. NoSavedSettings stops ImGui from restoring a
  // stored position or size.
  ImGui::Begin("Smoke", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoDecoration |
                   ImGuiWindowFlags_NoSavedSettings);
  // The text sits at the top-left of the panel, above the inside sample point.
  ImGui::TextUnformatted("Hovra");
  ImGui::End();
  ImGui::PopStyleColor();
}

// Inside the panel but clear of its text and rounded corners; and well outside it.
const int kInsideX = kPanelX + kPanelW / 2, kInsideY = kPanelY + kPanelH - 20;
// From the constants, inside is (120, 130), 20 pixels above the panel's bottom edge at 150.
// Outside is (310, 230), beyond the panel's right edge at 220 and its bottom edge at 150.
const int kOutsideX = kWidth - 10, kOutsideY = kHeight - 10;

// Inside, a few units of renderer rounding are allowed (red at least 250, green and blue at most
// 5). Outside must be exactly the black clear colour.
void expect_panel_pixels(Rgb inside, Rgb outside) {
  EXPECT_GE((int)inside.r, 250);
  EXPECT_LE((int)inside.g, 5);
  EXPECT_LE((int)inside.b, 5);
  EXPECT_EQ((int)outside.r, 0);
  EXPECT_EQ((int)outside.g, 0);
  EXPECT_EQ((int)outside.b, 0);
}

// Checks the draw data from the last ImGui::Render before any backend rasterises it, so a failure
// here points at ImGui rather than the renderer. The ASSERT returns from this helper only, not
// from the calling test.
void expect_draw_data_has_geometry() {
  ImDrawData *data = ImGui::GetDrawData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->Valid);
  EXPECT_GE(data->CmdListsCount, 1);
  EXPECT_GT(data->TotalVtxCount, 0);
  EXPECT_GT(data->TotalIdxCount, 0);
}

// OpenGL entry points, taken from the context rather than linked, as the program does.
struct Gl {
  void(GLAPIENTRY *Viewport)(GLint, GLint, GLsizei, GLsizei);
  void(GLAPIENTRY *ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
  void(GLAPIENTRY *Clear)(GLbitfield);
  void(GLAPIENTRY *GetIntegerv)(GLenum, GLint *);
  void(GLAPIENTRY *ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *);
  void(GLAPIENTRY *Finish)(void);
  GLenum(GLAPIENTRY *GetError)(void);
};

// Must run with a context current, because SDL_GL_GetProcAddress resolves entries for that
// context. It returns false if any of the seven is missing, so the test stops before calling
// through a null pointer.
bool load_gl(Gl *gl) {
  gl->Viewport = (decltype(gl->Viewport))SDL_GL_GetProcAddress("glViewport");
  gl->ClearColor = (decltype(gl->ClearColor))SDL_GL_GetProcAddress("glClearColor");
  gl->Clear = (decltype(gl->Clear))SDL_GL_GetProcAddress("glClear");
  gl->GetIntegerv = (decltype(gl->GetIntegerv))SDL_GL_GetProcAddress("glGetIntegerv");
  gl->ReadPixels = (decltype(gl->ReadPixels))SDL_GL_GetProcAddress("glReadPixels");
  gl->Finish = (decltype(gl->Finish))SDL_GL_GetProcAddress("glFinish");
  gl->GetError = (decltype(gl->GetError))SDL_GL_GetProcAddress("glGetError");
  return gl->Viewport && gl->ClearColor && gl->Clear && gl->GetIntegerv && gl->ReadPixels &&
         gl->Finish && gl->GetError;
}

// Window-space (top-left origin) pixel of the current GL read buffer.
Rgb gl_pixel(const Gl &gl, int x, int y) {
  uint8_t px[4] = {};
  // OpenGL reads with a bottom-left origin, so top-down row y becomes kHeight - 1 - y; for
  // example, y = 130 reads GL row 109. GL_RGBA with unsigned bytes fills all four bytes of px, and
  // alpha is then dropped.
  gl.ReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return Rgb{px[0], px[1], px[2]};
}

// Each test gets a fresh SDL video subsystem and ImGui context, and both are torn down after it.
class SdlImguiSmoke : public ::testing::Test {
protected:
  // The display is checked before SDL is touched. FAIL and GTEST_SKIP both return from SetUp, so
  // SDL_Init is never reached without a display.
  void SetUp() override {
    const char *display = getenv("DISPLAY");
    if (!display || !*display) {
      const char *require = getenv("HOVRA_REQUIRE_DISPLAY");
      if (require && *require)
        FAIL() << "HOVRA_REQUIRE_DISPLAY is set but there is no X display (DISPLAY is empty)";
      GTEST_SKIP() << "no X display: run under xvfb-run (./dev test does)";
    }
    // The hint asks SDL for the X11 driver, and the STREQ below confirms that SDL used it.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << "SDL_Init: " << SDL_GetError();
    // Set only after SDL_Init succeeds, so TearDown calls SDL_Quit only when SDL is up.
    sdl_up_ = true;
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Null names stop ImGui from writing an ini or log file into the working folder.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
    ImGui::StyleColorsDark();
  }

  // TearDown also runs after a skip or a failed assertion, so the ImGui context may not exist and
  // SDL may not be up; hence both checks.
  void TearDown() override {
    if (ImGui::GetCurrentContext())
      ImGui::DestroyContext();
    if (sdl_up_)
      SDL_Quit();
  }

  bool sdl_up_ = false;
};

TEST_F(SdlImguiSmoke, OpenGl33CoreContextDrawsAnImguiFrame) {
  // GL attributes take effect only if they are set before the window and context are created.
  ASSERT_TRUE(SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3));
  ASSERT_TRUE(SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3));
  ASSERT_TRUE(SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE));
  ASSERT_TRUE(SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1));
  SDL_Window *window = SDL_CreateWindow("Hovra smoke test", kWidth, kHeight, SDL_WINDOW_OPENGL);
  ASSERT_NE(window, nullptr) << "SDL_CreateWindow: " << SDL_GetError();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  ASSERT_NE(context, nullptr) << "SDL_GL_CreateContext: " << SDL_GetError();
  ASSERT_TRUE(SDL_GL_MakeCurrent(window, context));

  Gl gl;
  ASSERT_TRUE(load_gl(&gl));
  // The version is queried rather than assumed, because a driver may give a later one than asked.
  // major*10+minor gives 33 for 3.3 and 46 for 4.6, so any version from 3.3 up passes.
  GLint major = 0, minor = 0, profile = 0;
  gl.GetIntegerv(GL_MAJOR_VERSION, &major);
  gl.GetIntegerv(GL_MINOR_VERSION, &minor);
  gl.GetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);

  // Both backends must be initialised before their NewFrame calls. The GLSL version string matches
  // the 3.3 core context made above.
  ASSERT_TRUE(ImGui_ImplSDL3_InitForOpenGL(window, context));
  ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));

  // The renderer backend's NewFrame comes first, then the platform's, then ImGui::NewFrame, the
  // order the Dear ImGui backends expect.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL3_NewFrame();
  ImGui::NewFrame();
  draw_panel();
  ImGui::Render();
  expect_draw_data_has_geometry();

  // The test sets the viewport and clears to black itself, and RenderDrawData draws the panel over
  // that clear.
  gl.Viewport(0, 0, kWidth, kHeight);
  gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // glFinish waits for the draw to complete before the read-back. The pixels are read before
  // SDL_GL_SwapWindow, after which the back buffer's contents are not defined.
  gl.Finish();
  EXPECT_EQ(gl.GetError(), (GLenum)GL_NO_ERROR);
  expect_panel_pixels(gl_pixel(gl, kInsideX, kInsideY), gl_pixel(gl, kOutsideX, kOutsideY));
  EXPECT_TRUE(SDL_GL_SwapWindow(window)) << SDL_GetError();

  // The backends are shut down before the context and window they use are destroyed.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL3_Shutdown();
  SDL_GL_DestroyContext(context);
  SDL_DestroyWindow(window);
}

// The software renderer needs no OpenGL, so this test covers the SDL_Renderer backend on its own.
TEST_F(SdlImguiSmoke, SdlRendererDrawsAnImguiFrame) {
  SDL_Window *window = SDL_CreateWindow("Hovra smoke test", kWidth, kHeight, 0);
  ASSERT_NE(window, nullptr) << "SDL_CreateWindow: " << SDL_GetError();
  SDL_Renderer *renderer = SDL_CreateRenderer(window, "software");
  ASSERT_NE(renderer, nullptr) << "SDL_CreateRenderer: " << SDL_GetError();
  ASSERT_TRUE(ImGui_ImplSDL3_InitForSDLRenderer(window, renderer));
  ASSERT_TRUE(ImGui_ImplSDLRenderer3_Init(renderer));

  ImGui_ImplSDLRenderer3_NewFrame();
  ImGui_ImplSDL3_NewFrame();
  ImGui::NewFrame();
  draw_panel();
  ImGui::Render();
  expect_draw_data_has_geometry();

  ASSERT_TRUE(SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255));
  ASSERT_TRUE(SDL_RenderClear(renderer));
  ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
  // A null rectangle reads the whole render target into a new surface that the caller must free.
  SDL_Surface *shot = SDL_RenderReadPixels(renderer, nullptr);
  ASSERT_NE(shot, nullptr) << "SDL_RenderReadPixels: " << SDL_GetError();
  Rgb px[2] = {};
  const int xs[2] = {kInsideX, kOutsideX}, ys[2] = {kInsideY, kOutsideY};
  // SDL_ReadSurfacePixel converts from the surface's pixel format to 8-bit channels. Alpha is not
  // wanted, so its pointer is null.
  for (int i = 0; i < 2; i++)
    ASSERT_TRUE(SDL_ReadSurfacePixel(shot, xs[i], ys[i], &px[i].r, &px[i].g, &px[i].b, nullptr));
  SDL_DestroySurface(shot);
  expect_panel_pixels(px[0], px[1]);
  EXPECT_TRUE(SDL_RenderPresent(renderer));

  ImGui_ImplSDLRenderer3_Shutdown();
  ImGui_ImplSDL3_Shutdown();
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
}

} // namespace

#else

// Stands in for the real tests when SDL3 or Dear ImGui is absent, so the program still reports the
// skip.
TEST(SdlImguiSmoke, NeedsSdl3AndImgui) {
  GTEST_SKIP() << "built without SDL3 or Dear ImGui: run tools/bootstrap.sh (./dev does)";
}

#endif
