// The launcher's platform shell: window fitting, the window itself (under Xvfb) and its
// failure with the dummy driver, the gamepads on SDL's virtual joysticks, and the file
// pickers over a scripted dialog back end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "launcher/input/launcher_pads.h"
#include "launcher/platform/launcher_platform.h"
#include "tests/support/env_guard.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL.h>
#endif

namespace {

// Each row gives the usable area as text and the expected size after fitting a 1100x880 request. A
// roomy 2560x1440 leaves the request alone. 1280x720 shrinks it to 820x656, which keeps the 5:4
// shape. 900x664 gives 820x600, which does not keep it.
TEST(LauncherWindowFit, FittingTable) {
  struct Case {
    const char *bounds;
    int w, h;
  } cases[] = {
      {"2560x1440", 1100, 880}, {"1280x720", 820, 656}, {"1024x768", 880, 704},
      {"800x600", 670, 536},    {"900x664", 820, 600},  {"1000x640", 820, 576},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bounds);
    int u = 0, v = 0;
    // Parsing must succeed first, so each row also checks that well-formed "WxH" text returns 1
    // and fills both outputs.
    ASSERT_EQ(launcher_platform_parse_bounds(c.bounds, &u, &v), 1);
    int w = 1100, h = 880;
    launcher_platform_fit_size(u, v, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
  // A zero width counts as no request, so the function leaves it at zero and does not fit it.
  int w = 0, h = 880;
  launcher_platform_fit_size(800, 600, &w, &h);  // no request: nothing to fit
  EXPECT_EQ(w, 0);
  w = 1100;
  launcher_platform_fit_size(64, 600, &w, &h);  // too small an area: left as asked
  EXPECT_EQ(w, 1100);
}

// Every string here has an empty, zero, negative, partial, trailing-garbage, wrong-separator or
// out-of-range dimension.
TEST(LauncherWindowFit, MalformedForcedBoundsAreIgnored) {
  const char *bad[] = {"", "0x720", "1280x0", "-5x100", "1280", "1280x", "x720", "12a0x720",
                       "1280x720junk", "1280*720", "99999999999x5"};
  for (const char *b : bad) {
    // The outputs start at -1 so the test can see that a rejected string writes nothing to them.
    int u = -1, v = -1;
    EXPECT_EQ(launcher_platform_parse_bounds(b, &u, &v), 0) << b;
    EXPECT_EQ(u, -1) << b;
  }
  // With null text and null outputs, the function must just return 0.
  EXPECT_EQ(launcher_platform_parse_bounds(nullptr, nullptr, nullptr), 0);
}

#if defined(HOVRA_HAVE_SDL3)

// A set but empty DISPLAY counts as no display, just like an unset one.
bool have_display() {
  const char *d = getenv("DISPLAY");
  return d && *d;
}

TEST(LauncherWindow, OpensAnOpenGL33CoreWindowUnderX) {
  // Without X the test is skipped, unless HOVRA_REQUIRE_DISPLAY turns the skip into a failure on
  // machines that must run it.
  if (!have_display()) {
    if (getenv("HOVRA_REQUIRE_DISPLAY")) FAIL() << "no X display";
    GTEST_SKIP() << "no X display: run under xvfb-run";
  }
  EnvGuard env;
  env.set("SDL_VIDEO_DRIVER", "x11");
  // Forcing the usable area to 1280x720 makes the fitted size predictable: 1100x880 becomes
  // 820x656, the same as in the fitting table.
  env.set("ZPT_FORCE_USABLE_BOUNDS", "1280x720");
  launcher_window w;
  // Filling the struct with 0x5A bytes proves that open sets every checked field itself rather
  // than relying on zeroed memory.
  memset(&w, 0x5A, sizeof w);
  // A null title still yields the window title "Launcher", as the check below shows.
  ASSERT_EQ(launcher_platform_open(&w, nullptr, 1100, 880), 1) << SDL_GetError();
  EXPECT_NE(w.sdl_window, nullptr);
  EXPECT_NE(w.gl_context, nullptr);
  EXPECT_EQ(w.quit_requested, 0);
  EXPECT_STREQ(SDL_GetWindowTitle(w.sdl_window), "Launcher");
  int major = 0, minor = 0, profile = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  // Major and minor are folded into one number, so 3.3 reads as 33 and 4.1 as 41.
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
  // The context really is 3.3 core or newer: the core profile's version query answers.
  typedef const unsigned char *(*GetString)(unsigned);
  GetString get_string = (GetString)SDL_GL_GetProcAddress("glGetString");
  ASSERT_NE(get_string, nullptr);
  const char *version = (const char *)get_string(0x1F02 /* GL_VERSION */);
  ASSERT_NE(version, nullptr);
  // atof reads the leading number of the version string, so "4.6.0 ..." compares as 4.6.
  EXPECT_GE(atof(version), 3.3) << version;
  EXPECT_EQ(w.width, 820);  // fitted into the forced area
  EXPECT_EQ(w.height, 656);
  EXPECT_GE(w.pixel_width, w.width);
  EXPECT_GT(w.scale, 0.0f);
  // Presenting and refreshing metrics must not change the logical size chosen at open.
  launcher_platform_present(&w);
  launcher_platform_refresh_metrics(&w);
  EXPECT_EQ(w.width, 820);
  launcher_platform_close(&w);
  EXPECT_EQ(w.sdl_window, nullptr);
  EXPECT_EQ(w.gl_context, nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);  // the quit-SDL flag starts on
}

// The dummy driver has no OpenGL, so open is expected to fail and report it on stderr.
TEST(LauncherWindow, DummyDriverFailsWithALauncherLine) {
  EnvGuard env;
  env.set("SDL_VIDEO_DRIVER", "dummy");
  launcher_window w;
  ::testing::internal::CaptureStderr();
  int r = launcher_platform_open(&w, "Test", 1100, 880);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, 0);
  // The message must start with "[launcher] SDL_", contain " failed: " and end with a newline.
  EXPECT_EQ(err.rfind("[launcher] SDL_", 0), 0u) << err;
  EXPECT_NE(err.find(" failed: "), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
  EXPECT_EQ(w.sdl_window, nullptr);
  // With the quit-SDL flag on by default, a failed open also shuts the video subsystem down again.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

  // With the quit-SDL flag off, SDL keeps running after the failure.
  launcher_platform_set_quit_sdl(0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(launcher_platform_open(&w, "Test", 1100, 880), 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  // The flag is restored and SDL shut down by hand, so later tests start with SDL down and the
  // default flag.
  launcher_platform_set_quit_sdl(1);
  SDL_Quit();
}

// ---------------------------------------------------------------------------------------------
// Pictures

std::string tga_file(const std::string &dir, const char *name, const std::vector<uint8_t> &bytes) {
  // The path is returned even if the file could not be written; a failed write then shows up as a
  // NULL load.
  std::string p = dir + "/" + name;
  FILE *f = fopen(p.c_str(), "wb");
  if (f) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return p;
}

// This is an 18-byte TGA header: byte 2 is the image type (2 uncompressed, 10 run-length), bytes
// 12 and 14 are the low bytes of width and height, 16 is the bit depth, and 17 the descriptor.
// Only sizes up to 255 fit.
std::vector<uint8_t> tga_header(int type, int w, int h, int depth, int desc) {
  return {0, 0, (uint8_t)type, 0, 0, 0, 0, 0, 0, 0, 0, 0, (uint8_t)w, 0, (uint8_t)h, 0,
          (uint8_t)depth, (uint8_t)desc};
}

struct Pictures : ::testing::Test {
  std::string dir;
  void SetUp() override {
    // mkdtemp replaces the Xs with a unique name, so tests never share picture files.
    char tmpl[] = "/tmp/hovra_pic_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  // The whole directory is removed, including every file the test wrote.
  void TearDown() override { (void)system(("rm -rf '" + dir + "'").c_str()); }
};

TEST_F(Pictures, TgaFilesDecodeToRgbaRowsTopDown) {
  // 2 x 2, 24-bit, stored bottom row first, BGR.
  std::vector<uint8_t> raw = tga_header(2, 2, 2, 24, 0);
  // The file's first row is the bottom one: BGR (3,2,1),(6,5,4) becomes RGB 1,2,3 and 4,5,6. Its
  // second row (9,8,7),(12,11,10) becomes 7,8,9 and 10,11,12.
  const uint8_t px[] = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};
  raw.insert(raw.end(), px, px + sizeof px);
  int w = 0, h = 0;
  uint8_t *rgba = launcher_image_load_rgba(tga_file(dir, "raw.tga", raw).c_str(), &w, &h);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  // The output is top-down, so the file's last row comes first, and 24-bit pixels get alpha 255.
  const uint8_t want[] = {7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255};
  EXPECT_EQ(memcmp(rgba, want, sizeof want), 0);
  launcher_image_free(rgba);

  // Run-length encoded, 32-bit, top-down: one run of three, then one raw pixel.
  std::vector<uint8_t> rle = tga_header(10, 2, 2, 32, 0x28);
  // 0x82 has the run bit set and a count of 2+1, so BGRA 30,20,10,128 repeats three times. 0x00 is
  // a raw packet of one pixel, BGRA 1,2,3,4.
  const uint8_t packets[] = {0x82, 30, 20, 10, 128, 0x00, 1, 2, 3, 4};
  rle.insert(rle.end(), packets, packets + sizeof packets);
  rgba = launcher_image_load_rgba(tga_file(dir, "rle.tga", rle).c_str(), &w, &h);
  ASSERT_NE(rgba, nullptr);
  const uint8_t want_rle[] = {10, 20, 30, 128, 10, 20, 30, 128, 10, 20, 30, 128, 3, 2, 1, 4};
  EXPECT_EQ(memcmp(rgba, want_rle, sizeof want_rle), 0);

  // Colour key: tolerance 0 clears exactly the key colour, 255 everything.
  launcher_image_apply_colorkey(rgba, 2, 2, 0);
  // The three run pixels match the key and lose their alpha; the odd pixel keeps its alpha of 4.
  EXPECT_EQ(rgba[3] | rgba[7] | rgba[11], 0);
  EXPECT_EQ(rgba[15], 4);
  launcher_image_apply_colorkey(rgba, 2, 2, 255);
  EXPECT_EQ(rgba[15], 0);
  launcher_image_free(rgba);

  // Broken and unsupported files give NULL.
  std::vector<uint8_t> cut = raw;
  // This is one byte short of the last pixel.
  cut.resize(cut.size() - 1);
  std::vector<uint8_t> mapped = raw;
  // Byte 1 is the colour-map type; a mapped image is not decoded.
  mapped[1] = 1;
  // This header claims zero width and height.
  std::vector<uint8_t> huge = tga_header(2, 0, 0, 24, 0);
  std::vector<uint8_t> rle_cut = rle;
  // This cuts the raw packet's pixel short by two bytes.
  rle_cut.resize(rle_cut.size() - 2);
  for (auto *bytes : {&cut, &mapped, &huge, &rle_cut}) {
    EXPECT_EQ(launcher_image_load_rgba(tga_file(dir, "bad.tga", *bytes).c_str(), &w, &h),
              nullptr);
  }
  EXPECT_EQ(launcher_image_load_rgba("", &w, &h), nullptr);
  EXPECT_EQ(launcher_image_load_rgba((dir + "/none.tga").c_str(), &w, &h), nullptr);
  // Freeing NULL must be harmless.
  launcher_image_free(nullptr);

  // Without a GL context there is no texture.
  launcher_texture t = launcher_texture_load((dir + "/raw.tga").c_str());
  // With no current GL context, loading gives id 0, and freeing such a texture is allowed.
  EXPECT_EQ(t.id, 0u);
  launcher_texture_free(&t);
}

#if defined(HOVRA_HAVE_SDL3)
TEST_F(Pictures, TexturesAndIconInTheWindow) {
  if (!have_display()) {
    if (getenv("HOVRA_REQUIRE_DISPLAY")) FAIL() << "no X display";
    GTEST_SKIP() << "no X display: run under xvfb-run";
  }
  EnvGuard env;
  env.set("SDL_VIDEO_DRIVER", "x11");
  launcher_window w;
  ASSERT_EQ(launcher_platform_open(&w, "Pictures", 320, 240), 1);
  std::vector<uint8_t> raw = tga_header(2, 2, 1, 24, 0);
  const uint8_t px[] = {0, 0, 0, 255, 255, 255};
  raw.insert(raw.end(), px, px + sizeof px);
  std::string path = tga_file(dir, "icon.tga", raw);
  launcher_platform_set_icon(&w, path.c_str());
  // An empty icon path must be ignored without affecting the window.
  launcher_platform_set_icon(&w, "");
  // A negative tolerance still loads the texture at the image's 2x1 size.
  launcher_texture t = launcher_texture_load_colorkey(path.c_str(), -5);
  EXPECT_NE(t.id, 0u);
  EXPECT_EQ(t.width, 2);
  EXPECT_EQ(t.height, 1);
  launcher_texture_free(&t);
  EXPECT_EQ(t.id, 0u);
  // The first free reset the id to 0, so a second free on the same texture must do nothing.
  launcher_texture_free(&t);
  launcher_texture none = launcher_texture_load((dir + "/missing.tga").c_str());
  EXPECT_EQ(none.id, 0u);
  EXPECT_EQ(none.width, 0);
  launcher_platform_close(&w);
}
#endif

// ---------------------------------------------------------------------------------------------
// Gamepads

SDL_JoystickID attach_pad(const char *name) {
  // SDL_INIT_INTERFACE fills in the struct's version field, which SDL_AttachVirtualJoystick
  // requires.
  SDL_VirtualJoystickDesc desc;
  SDL_INIT_INTERFACE(&desc);
  // The gamepad type with every standard axis and button lets SDL open the device as a gamepad. An
  // id of 0 means attaching failed.
  desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
  desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
  desc.name = name;
  return SDL_AttachVirtualJoystick(&desc);
}

class LauncherPads : public ::testing::Test {
 protected:
  // Only the gamepad subsystem is needed, so no display is required.
  void SetUp() override { ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError(); }
  void TearDown() override {
    // The launcher's pads are closed before SDL_Quit, so no handle outlives SDL.
    launcher_input_shutdown();
    SDL_Quit();
  }
};

TEST_F(LauncherPads, VirtualPadsAreListedOpenedAndClosed) {
  launcher_pad_snapshot snaps[8];
  // With no pads, a null array or a zero capacity, the poll reports no pads.
  EXPECT_EQ(launcher_input_poll(snaps, 8, 0), 0);
  EXPECT_EQ(launcher_input_poll(nullptr, 8, 0), 0);
  EXPECT_EQ(launcher_input_poll(snaps, 0, 0), 0);

  SDL_JoystickID a = attach_pad("Pad One"), b = attach_pad("Pad Two");
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_EQ(launcher_input_poll(snaps, 8, 0), 2);
  EXPECT_EQ(snaps[0].instance_id, (int32_t)a);
  EXPECT_EQ(snaps[1].instance_id, (int32_t)b);
  EXPECT_STREQ(snaps[0].name, "Pad One");
  // A GUID is 16 bytes written as 32 hex characters.
  EXPECT_EQ(strlen(snaps[0].guid), 32u);
  EXPECT_EQ(snaps[0].gyro_present, 0);
  EXPECT_TRUE(launcher_input_gamepad_is_open(a));
  EXPECT_TRUE(launcher_input_gamepad_is_open(b));

  // Held buttons and axes through the open pad.
  SDL_Joystick *ja = SDL_GetJoystickFromID(a);
  ASSERT_NE(ja, nullptr);
  // A virtual pad's triggers rest at the axis minimum.
  SDL_SetJoystickVirtualAxis(ja, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, SDL_JOYSTICK_AXIS_MIN);
  SDL_SetJoystickVirtualAxis(ja, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_JOYSTICK_AXIS_MIN);
  SDL_UpdateJoysticks();
  EXPECT_EQ(launcher_input_gamepad_at_rest(a), 1);
  SDL_SetJoystickVirtualButton(ja, SDL_GAMEPAD_BUTTON_SOUTH, true);
  SDL_SetJoystickVirtualButton(ja, SDL_GAMEPAD_BUTTON_START, true);
  SDL_UpdateJoysticks();
  // The mask has one bit per SDL button index.
  EXPECT_EQ(launcher_input_gamepad_button_mask(a),
            (1u << SDL_GAMEPAD_BUTTON_SOUTH) | (1u << SDL_GAMEPAD_BUTTON_START));
  EXPECT_EQ(launcher_input_gamepad_at_rest(a), 0);
  SDL_SetJoystickVirtualButton(ja, SDL_GAMEPAD_BUTTON_SOUTH, false);
  SDL_SetJoystickVirtualButton(ja, SDL_GAMEPAD_BUTTON_START, false);
  SDL_SetJoystickVirtualAxis(ja, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 0);  // half pulled
  SDL_UpdateJoysticks();
  SDL_Gamepad *ga = SDL_GetGamepadFromID(a);
  ASSERT_NE(ga, nullptr);
  ASSERT_GT(SDL_GetGamepadAxis(ga, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER), 7999);
  EXPECT_EQ(launcher_input_gamepad_button_mask(a), 0u);
  EXPECT_EQ(launcher_input_gamepad_at_rest(a), 0);  // trigger beyond 7999
  SDL_SetJoystickVirtualAxis(ja, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_JOYSTICK_AXIS_MIN);
  // A stick at -7999 is still inside the rest zone, while -8000 below leaves it.
  SDL_SetJoystickVirtualAxis(ja, SDL_GAMEPAD_AXIS_LEFTX, -7999);
  SDL_UpdateJoysticks();
  EXPECT_EQ(launcher_input_gamepad_at_rest(a), 1);
  SDL_SetJoystickVirtualAxis(ja, SDL_GAMEPAD_AXIS_LEFTX, -8000);
  SDL_UpdateJoysticks();
  EXPECT_EQ(launcher_input_gamepad_at_rest(a), 0);
  SDL_SetJoystickVirtualAxis(ja, SDL_GAMEPAD_AXIS_LEFTX, 0);
  SDL_UpdateJoysticks();

  // A capacity of 1 lists only the first pad and closes the second.
  ASSERT_EQ(launcher_input_poll(snaps, 1, 0), 1);
  EXPECT_TRUE(launcher_input_gamepad_is_open(a));
  EXPECT_FALSE(launcher_input_gamepad_is_open(b));
  // An unopened pad reports rest and an empty mask rather than an error.
  EXPECT_EQ(launcher_input_gamepad_at_rest(b), 1);  // not open: at rest, no buttons
  EXPECT_EQ(launcher_input_gamepad_button_mask(b), 0u);

  // An unplugged pad is closed by the next poll.
  ASSERT_EQ(launcher_input_poll(snaps, 8, 0), 2);
  EXPECT_TRUE(launcher_input_gamepad_is_open(b));
  ASSERT_TRUE(SDL_DetachVirtualJoystick(a));
  // The detached pad is dropped from the list and closed, and b moves up to slot 0.
  ASSERT_EQ(launcher_input_poll(snaps, 8, 0), 1);
  EXPECT_EQ(snaps[0].instance_id, (int32_t)b);
  EXPECT_FALSE(launcher_input_gamepad_is_open(a));
  EXPECT_EQ(snaps[1].instance_id, 0);  // the rest of the array is zeroed

  launcher_input_shutdown();
  // Shutdown closes every pad the poll had opened.
  EXPECT_FALSE(launcher_input_gamepad_is_open(b));
  SDL_DetachVirtualJoystick(b);
  EXPECT_EQ(launcher_input_poll(snaps, 8, 1), 0);
}

TEST_F(LauncherPads, NinePadsFillEightSlots) {
  std::vector<SDL_JoystickID> ids;
  for (int i = 0; i < 9; i++) ids.push_back(attach_pad("Pad"));
  launcher_pad_snapshot snaps[9];
  // Even with room for nine, only eight pads are listed and opened; the ninth stays closed.
  EXPECT_EQ(launcher_input_poll(snaps, 9, 0), 8);
  for (int i = 0; i < 8; i++) EXPECT_TRUE(launcher_input_gamepad_is_open(ids[i]));
  EXPECT_FALSE(launcher_input_gamepad_is_open(ids[8]));
  for (SDL_JoystickID id : ids) SDL_DetachVirtualJoystick(id);
}

#endif  // HOVRA_HAVE_SDL3

// ---------------------------------------------------------------------------------------------
// File pickers over a scripted back end

struct Script {
  // These fields are what the picker under test passed to show, kept so the test can check them.
  int kind = -1;
  std::string title;
  int pattern_count = -1;
  // A null answer makes the done callback report a cancel.
  const char *answer = nullptr;  // nullptr: cancel
  int failed = 0;
  int at_once = 0;        // answer inside show
  int pumps_before = 3;   // otherwise after this many pumps
  launcher_dialog_done_fn done = nullptr;
  void *user = nullptr;
  // Counts pump calls while an answer is pending.
  int pumps = 0;
  std::vector<std::string> warnings;
};
Script g_script;

void script_show(int kind, const char *title, const char *const *, int count, const char *,
                 launcher_dialog_done_fn done, void *user) {
  g_script.kind = kind;
  g_script.title = title ? title : "(null)";
  g_script.pattern_count = count;
  // With at_once set, the answer arrives before show returns. Otherwise the callback is kept for
  // script_pump.
  if (g_script.at_once) done(user, g_script.answer, g_script.failed);
  else {
    g_script.done = done;
    g_script.user = user;
  }
}
void script_pump() {
  // Once pumps reaches pumps_before (3 by default), the stored answer is delivered.
  if (g_script.done && ++g_script.pumps >= g_script.pumps_before) {
    launcher_dialog_done_fn d = g_script.done;
    // The pending callback is cleared before the call, so it fires once even if the callback pumps
    // again.
    g_script.done = nullptr;
    d(g_script.user, g_script.answer, g_script.failed);
  }
}
void script_warn(const char *, const char *text) { g_script.warnings.push_back(text); }
// The three functions are given in the order show, pump, warn.
const launcher_dialog_ops kScriptOps = {script_show, script_pump, script_warn};

class LauncherPickers : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh Script per test drops any answer, counter or warning left by an earlier test.
    g_script = Script();
    g_launcher_dialog_ops = &kScriptOps;
  }
  // The SDL dialog back end is put back so other tests do not see the script.
  void TearDown() override { g_launcher_dialog_ops = &kLauncherSdlDialogs; }
};

TEST_F(LauncherPickers, PatternCheck) {
  const char *snes[] = {"*.sfc", "*.smc"};
  const char *any[] = {"*.sfc", "*"};
  const char *bare[] = {"sfc", nullptr, ""};
  const char *all[] = {"*.*"};
  // Extension matching ignores case, so "Game.SFC" matches "*.sfc".
  EXPECT_TRUE(launcher_pick_pattern_accepts("/roms/Game.SFC", snes, 2));
  // Only the final extension counts, so ".bak" fails.
  EXPECT_FALSE(launcher_pick_pattern_accepts("/roms/game.sfc.bak", snes, 2));
  EXPECT_FALSE(launcher_pick_pattern_accepts("/roms/README", snes, 2));
  EXPECT_TRUE(launcher_pick_pattern_accepts("/roms/README", any, 2));
  // Both "*" and "*.*" accept a name without any extension.
  EXPECT_TRUE(launcher_pick_pattern_accepts("/roms/README", all, 1));
  // A pattern without "*.", a null entry or an empty entry matches nothing.
  EXPECT_FALSE(launcher_pick_pattern_accepts("/roms/game.sfc", bare, 3));
  // Only the last path component is checked, so a ".sfc" directory does not count.
  EXPECT_FALSE(launcher_pick_pattern_accepts("/a.sfc/README", snes, 2));
  // No patterns at all means any file is accepted.
  EXPECT_TRUE(launcher_pick_pattern_accepts("/roms/x.any", nullptr, 0));
}

TEST_F(LauncherPickers, BlockingDialogResults) {
  const char *snes[] = {"*.sfc", "*.smc"};
  char buf[16];
  g_script.answer = "/r/Game.SFC";
  // A null title falls back to "Select file".
  EXPECT_EQ(launcher_pick_file(nullptr, snes, 2, "SNES ROMs", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "/r/Game.SFC");
  EXPECT_EQ(g_script.title, "Select file");
  EXPECT_EQ(g_script.kind, LAUNCHER_DIALOG_OPEN);
  // Three pumps shows the call waited, pumping, until the script answered.
  EXPECT_EQ(g_script.pumps, 3);  // waited, pumping, for the answer

  // A file of another type: warning box, empty buffer, cancel.
  g_script = Script();
  g_script.answer = "/r/game.sfc.bak";
  EXPECT_EQ(launcher_try_pick_file("Pick", snes, 2, "SNES ROMs", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  ASSERT_EQ(g_script.warnings.size(), 1u);
  // The warning text must start with this sentence; anything after it is free.
  EXPECT_EQ(g_script.warnings[0].rfind("That file type is not allowed for this picker.\n", 0), 0u);

  // Cancel, failure after showing (a cancel), and no dialog at all (its own result).
  g_script = Script();
  EXPECT_EQ(launcher_pick_rom(buf, sizeof buf), 0);
  EXPECT_EQ(g_script.title, "Select game file");
  g_script = Script();
  g_script.failed = 1;
  // A failure reported after the dialog was shown counts as a cancel.
  EXPECT_EQ(launcher_pick_folder(nullptr, buf, sizeof buf), LAUNCHER_PICK_CANCELLED);
  EXPECT_EQ(g_script.title, "Select folder");
  EXPECT_EQ(g_script.kind, LAUNCHER_DIALOG_FOLDER);
  g_script = Script();
  g_script.failed = 1;
  g_script.at_once = 1;
  // A failure inside show means there is no dialog at all. The negative pattern count reaches the
  // back end as 0.
  EXPECT_EQ(launcher_pick_save_file(nullptr, snes, -4, nullptr, buf, sizeof buf),
            LAUNCHER_PICK_UNAVAILABLE);
  EXPECT_EQ(g_script.pattern_count, 0);
  EXPECT_EQ(g_script.title, "Save file");

  // A path that does not fit the buffer would name another file: a cancel. Missing buffers.
  g_script = Script();
  // 16 characters plus the terminator do not fit in the 16-byte buffer, so the result is a cancel
  // and an empty buffer. The 15-character path below fits.
  g_script.answer = "/a/long/path.sfc";  // 16 characters
  EXPECT_EQ(launcher_pick_file("t", snes, 2, nullptr, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  g_script = Script();
  g_script.answer = "/a/lon/path.sfc";
  EXPECT_EQ(launcher_pick_file("t", snes, 2, nullptr, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "/a/lon/path.sfc");
  // A null buffer gives -1 from the try variant but 0 from pick_file, and a zero size gives 0.
  EXPECT_EQ(launcher_try_pick_file("t", snes, 2, nullptr, nullptr, 10), -1);
  EXPECT_EQ(launcher_pick_file("t", snes, 2, nullptr, nullptr, 10), 0);
  EXPECT_EQ(launcher_pick_rom(buf, 0), 0);
}

#if defined(HOVRA_HAVE_SDL3)
TEST(LauncherPickersSdl, NoDisplayMeansUnavailable) {
  EnvGuard env;
  env.set("SDL_VIDEO_DRIVER", "dummy");
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));
  // The dummy video driver offers no native picker, before and after SDL_Quit.
  EXPECT_EQ(launcher_native_file_picker_available(), 0);
  char buf[64] = "x";
  EXPECT_EQ(launcher_pick_rom(buf, sizeof buf), LAUNCHER_PICK_UNAVAILABLE);
  // Even when no picker is available, the buffer is emptied, so the old "x" is gone.
  EXPECT_STREQ(buf, "");
  SDL_Quit();
  EXPECT_EQ(launcher_native_file_picker_available(), 0);
}
#endif

}  // namespace
