// The in-game overlay in a real window (under Xvfb): F1 through the main loop's event handler
// opens the settings menu, pauses the audio device and the game's pacing, the menu changes a
// setting through its callbacks and saves config.ini, the picture read back shows the menu over
// the game, and F1 resumes both. Also the key and gamepad translation and the callbacks.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <string.h>

#include <string>
#include <vector>

#include "host/host_app.h"
#include "host/overlay.h"
#include "host/png_write.h"
#include "host/presentation.h"
#include "imgui.h"
#include "launcher/launcher_theme.h"
#include "launcher/menu/runtime_ui.h"
#include "tests/host/host_fixture.h"
#include "tests/support/imgui_layout.h"

static const uint32_t kSceneGreen = 0x0000C000u;

struct OverlayTest : HostFilesTest {
  SDL_Window *window = nullptr;
  HovraPresentation *pres = nullptr;
  SDL_Renderer *renderer = nullptr;
  SDL_AudioStream *stream = nullptr;
  HovraSettings settings;
  HovraImguiContext *imgui = nullptr;
  HovraRuntimeUiContext *menu = nullptr;
  HovraHost saved_host;

  void SetUp() override {
    HostFilesTest::SetUp();
    saved_host = g_hovra_host;
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMEPAD)) << SDL_GetError();
    window = SDL_CreateWindow("Hovra overlay test", 512, 448, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    pres = HovraPresentationCreate(window, false);
    ASSERT_NE(pres, nullptr) << SDL_GetError();
    renderer = HovraPresentationRenderer(pres);
    SDL_SetRenderLogicalPresentation(renderer, 256, 224, SDL_LOGICAL_PRESENTATION_INTEGER_SCALE);
    const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, 32000};
    stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    ASSERT_NE(stream, nullptr) << SDL_GetError();
    SDL_ResumeAudioStreamDevice(stream);
    HovraSettingsDefaults(&settings);
    settings.WindowScale = 2;
    settings.Fullscreen = 0;
    settings.Widescreen = 0;
    settings.Volume = 50;
    settings.Player1Source = 1;
    WriteText("config.ini", "[Settings]\nVolume=50\n\n[KeyMap]\nDisplayPerf=Ctrl+F\n");
    make_overlay();
  }
  void make_overlay() {
    HovraRuntimeUiDestroy(menu);
    hovra_imgui_destroy(imgui);
    imgui = hovra_imgui_create(window, renderer);
    ASSERT_NE(imgui, nullptr);
    menu = HovraRuntimeUiCreate(&settings, window, renderer, HovraPresentationTexture(pres), stream);
    ASSERT_NE(menu, nullptr);
    g_hovra_host.settings = &settings;
    g_hovra_host.window = window;
    g_hovra_host.imgui = imgui;
    g_hovra_host.menu = menu;
    g_hovra_host.gamepad = nullptr;
  }
  void TearDown() override {
    HovraRuntimeUiDestroy(menu);
    hovra_imgui_destroy(imgui);
    if (stream) SDL_DestroyAudioStream(stream);
    HovraPresentationDestroy(pres);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    g_hovra_host = saved_host;
    HostFilesTest::TearDown();
  }

  static SDL_Event key(SDL_Scancode sc, bool down, SDL_Keymod mod = SDL_KMOD_NONE, bool repeat = false) {
    SDL_Event e = {};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.scancode = sc;
    e.key.key = SDL_GetKeyFromScancode(sc, SDL_KMOD_NONE, false);
    e.key.mod = mod;
    e.key.down = down;
    e.key.repeat = repeat;
    return e;
  }
  static SDL_Event button(SDL_GamepadButton b, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP;
    e.gbutton.button = (Uint8)b;
    e.gbutton.down = down;
    return e;
  }
  // A press and release through the main loop's event handler.
  void tap(HovraLoop *loop, SDL_Scancode sc) {
    SDL_Event down = key(sc, true), up = key(sc, false);
    HovraLoopHandleEvent(loop, &down);
    HovraLoopHandleEvent(loop, &up);
  }
  // One presented frame: the game's green picture, then the overlay; the window's pixels.
  std::vector<uint32_t> draw_frame(bool show_fps) {
    std::vector<uint32_t> scene(256 * 224, kSceneGreen), hud(256 * 224, 0);
    EXPECT_TRUE(HovraPresentationUpload(pres, scene.data(), hud.data()));
    HovraPresentationSetStyle(pres, 0);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    EXPECT_TRUE(HovraPresentationDraw(pres));
    hovra_imgui_render_overlay(imgui, menu, renderer, show_fps, 59.9);
    SDL_SetRenderLogicalPresentation(renderer, 0, 0, SDL_LOGICAL_PRESENTATION_DISABLED);
    SDL_Surface *shot = SDL_RenderReadPixels(renderer, nullptr);
    std::vector<uint32_t> out;
    if (shot) {
      SDL_Surface *rgb = SDL_ConvertSurface(shot, SDL_PIXELFORMAT_XRGB8888);
      SDL_DestroySurface(shot);
      if (rgb) {
        out.resize((size_t)rgb->w * rgb->h);
        for (int y = 0; y < rgb->h; y++)
          for (int x = 0; x < rgb->w; x++)
            out[(size_t)y * rgb->w + x] = ((const uint32_t *)((const uint8_t *)rgb->pixels + y * rgb->pitch))[x] & 0xFFFFFF;
        width = rgb->w;
        SDL_DestroySurface(rgb);
      }
    }
    HovraRuntimeUiRestoreRendererState(menu, renderer);
    SDL_RenderPresent(renderer);
    return out;
  }
  int width = 0;

  // Puts the pointer in the screen's far corner, clear of the window, so that no row shows
  // as hovered.
  void pointer_away() {
    SDL_Rect screen = {0, 0, 0, 0};
    SDL_GetDisplayBounds(SDL_GetPrimaryDisplay(), &screen);
    SDL_WarpMouseGlobal((float)(screen.x + screen.w - 1), (float)(screen.y + screen.h - 1));
    SDL_PumpEvents();
  }

  // With HOVRA_UI_SHOTS naming a folder, writes a frame of draw_frame there as <name>.png.
  void write_shot(const std::string &name, const std::vector<uint32_t> &px) {
    const char *shots = getenv("HOVRA_UI_SHOTS");
    if (!shots || width <= 0 || px.empty()) return;
    const int h = (int)(px.size() / (size_t)width);
    std::vector<uint8_t> rgb((size_t)width * h * 3);
    for (size_t i = 0; i < px.size(); i++) {
      rgb[3 * i] = (uint8_t)(px[i] >> 16);
      rgb[3 * i + 1] = (uint8_t)(px[i] >> 8);
      rgb[3 * i + 2] = (uint8_t)px[i];
    }
    uint8_t *png = nullptr;
    size_t size = 0;
    ASSERT_TRUE(HovraPngEncodeRgb(rgb.data(), width, h, width * 3, &png, &size));
    const std::string file = std::string(shots) + "/" + name + ".png";
    if (FILE *f = fopen(file.c_str(), "wb")) {
      fwrite(png, 1, size, f);
      fclose(f);
    }
    free(png);
  }
};

TEST_F(OverlayTest, F1PausesGameAndAudioChangesAndSavesASettingAndResumes) {
  HovraLoop loop = {true, 0};
  HovraPacer pacer;
  HovraPacerStart(&pacer, 0);
  uint32_t word;
  ASSERT_FALSE(SDL_AudioStreamDevicePaused(stream));

  // Closed: the game's picture alone.
  std::vector<uint32_t> px = draw_frame(false);
  ASSERT_EQ(width, 512);
  EXPECT_EQ(px[224 * 512 + 256], kSceneGreen);

  tap(&loop, SDL_SCANCODE_F1);
  ASSERT_TRUE(HovraRuntimeUiIsOpen(menu));
  EXPECT_TRUE(SDL_AudioStreamDevicePaused(stream));
  EXPECT_EQ(HovraPacerStep(&pacer, 2 * kHovraGamePeriodNs, true, true, 0, &word), 0) << "the game waits";
  EXPECT_EQ(HovraPacerStep(&pacer, 9 * kHovraGamePeriodNs, true, true, 0, &word), 0);

  // The picture read back: the menu over the middle of the game, the game (dimmed) around it.
  px = draw_frame(false);
  auto game_green = [](uint32_t p) { return (p >> 16) == 0 && (p & 0xFF) == 0 && ((p >> 8) & 0xFF) >= 0x30; };
  EXPECT_NE(px[224 * 512 + 256], kSceneGreen);
  EXPECT_FALSE(game_green(px[224 * 512 + 256]));
  EXPECT_TRUE(game_green(px[2 * 512 + 2])) << std::hex << px[2 * 512 + 2];
  EXPECT_TRUE(game_green(px[445 * 512 + 509])) << std::hex << px[445 * 512 + 509];
  char shot[256];
  ASSERT_TRUE(HovraScreenshotSave(renderer, "screenshots", shot, sizeof shot));
  EXPECT_TRUE(FileExists(shot));

  // Sections Display, Audio, Input, System: Down to Audio, enter, Right raises the volume by 5.
  tap(&loop, SDL_SCANCODE_DOWN);
  tap(&loop, SDL_SCANCODE_RETURN);
  tap(&loop, SDL_SCANCODE_RIGHT);
  EXPECT_EQ(settings.Volume, 55);
  EXPECT_FLOAT_EQ(SDL_GetAudioStreamGain(stream), 0.55f);
  const std::string config = ReadText("config.ini");
  EXPECT_NE(config.find("Volume = 55\n"), std::string::npos) << config;
  EXPECT_NE(config.find("DisplayPerf=Ctrl+F\n"), std::string::npos) << "other sections survive";
  EXPECT_TRUE(loop.running);

  // Escape goes back (out of the section), then closes; it never quits while the menu takes it.
  tap(&loop, SDL_SCANCODE_ESCAPE);
  EXPECT_TRUE(HovraRuntimeUiIsOpen(menu));
  tap(&loop, SDL_SCANCODE_F1);
  EXPECT_FALSE(HovraRuntimeUiIsOpen(menu));
  EXPECT_FALSE(SDL_AudioStreamDevicePaused(stream));
  EXPECT_TRUE(loop.running);
  EXPECT_EQ(HovraPacerStep(&pacer, 10 * kHovraGamePeriodNs, false, true, 0, &word), 1) << "the game runs again";
  EXPECT_EQ(HovraPacerStep(&pacer, 12 * kHovraGamePeriodNs, false, true, 0, &word), 2);
  px = draw_frame(false);
  EXPECT_EQ(px[224 * 512 + 256], kSceneGreen);

  // With the FPS readout the top left corner gets its dark box.
  px = draw_frame(true);
  EXPECT_NE(px[12 * 512 + 12], kSceneGreen);
  EXPECT_EQ(px[224 * 512 + 256], kSceneGreen);
  // A notification's box in the lower left corner.
  hovra_imgui_notify(imgui, "Screenshot saved to screenshots folder");
  EXPECT_TRUE(hovra_imgui_has_notification(imgui));
  px = draw_frame(false);
  EXPECT_NE(px[415 * 512 + 12], kSceneGreen);
  EXPECT_EQ(px[12 * 512 + 12], kSceneGreen);

  // Escape with the menu closed ends the main loop.
  SDL_Event esc = key(SDL_SCANCODE_ESCAPE, true);
  HovraLoopHandleEvent(&loop, &esc);
  EXPECT_FALSE(loop.running);
}

// The selected row's highlight (a shape in the theme's row-highlight colour, in the menu region
// named `region`), drawn whole inside the region's visible part, and no row lit as hovered;
// "" when so, else what is wrong. `box` (may be NULL) gets the highlight's rectangle.
static std::string selected_row_fault(const ImDrawData *data, const char *region, layouttest::Box *box = nullptr) {
  launcher_theme th;
  launcher_theme_for_console("snes", &th);
  const ImU32 want = ImGui::ColorConvertFloat4ToU32(ImVec4(th.panel_hover.r, th.panel_hover.g, th.panel_hover.b, 1.0f));
  const ImU32 hover = ImGui::ColorConvertFloat4ToU32(ImVec4(th.frame_bg.r, th.frame_bg.g, th.frame_bg.b, 1.0f));
  const ImU32 rgb = ~(ImU32)IM_COL32_A_MASK;
  int whole = 0, cut = 0, lit = 0;
  for (const layouttest::Piece &p : layouttest::pieces(data)) {
    const char *owner = data->CmdLists[p.list]->_OwnerName;
    if (p.glyph || !owner || !strstr(owner, region)) continue;
    if ((p.col & rgb) == (hover & rgb)) lit++;
    if ((p.col & rgb) != (want & rgb)) continue;
    const bool inside = p.box.y0 >= p.clip.y0 - 0.5f && p.box.y1 <= p.clip.y1 + 0.5f &&
                        p.box.x0 >= p.clip.x0 - 0.5f && p.box.x1 <= p.clip.x1 + 0.5f;
    (inside ? whole : cut)++;
    if (box) *box = p.box;
  }
  if (whole == 1 && cut == 0 && lit == 0) return "";
  return "selected row in " + std::string(region) + ": " + std::to_string(whole) + " whole, " +
         std::to_string(cut) + " cut, " + std::to_string(lit) + " lit as hovered";
}

// The menu's texts fit their rows and the selected row is in view: every section (and the
// section list) at the game window's default size (3x, 16:9), at 2x of the original picture and
// at 1x in each aspect (4:3, 16:9, 32:9), each row selected in turn, with no text under a
// control, past its row or cut at the panel's edge. With HOVRA_UI_SHOTS naming a folder, each
// page's last frame (its last row selected) is also written there as a PNG.
TEST_F(OverlayTest, MenuTextsFitTheirRowsAtEverySize) {
  struct Size {
    const char *name;
    int w, h;
  } sizes[] = {{"default", 398 * 3, 224 * 3}, {"2x", 512, 448}, {"1x_16x9", 398, 224}, {"1x_4x3", 256, 224},
               {"1x_32x9", 796, 224}};
  HovraRuntimeUiOpen(menu);
  zevaze_runtime_ui *ui = HovraRuntimeUiCore(menu);
  ASSERT_NE(ui, nullptr);
  for (const Size &z : sizes) {
    ASSERT_TRUE(SDL_SetWindowSize(window, z.w, z.h));
    SDL_SyncWindow(window);
    pointer_away();
    // The one-pane layout shows the section list or a section; the two-pane one both.
    const bool two_pane = z.w >= 688;
    for (size_t page = 0; page <= ui->section_count; page++) {
      // Page 0: the section list (the selected section beside it in the two-pane layout).
      ui->in_section = page ? 1 : 0;
      const std::string name = std::string(z.name) + "_" + (page ? ui->sections[page - 1] : "sections");
      SCOPED_TRACE(name);
      const size_t rows = page ? zevaze_runtime_ui_section_item_count(ui, page - 1) : ui->section_count;
      std::vector<uint32_t> px;
      for (size_t row = 0; row < rows; row++) {
        if (page) {
          ui->section_index = page - 1;
          ui->item_index = row;
        } else {
          ui->section_index = row;
          ui->item_index = 0;
        }
        for (int i = 0; i < 2; i++) px = draw_frame(false);
        const std::vector<std::string> found = layouttest::faults(ImGui::GetDrawData());
        EXPECT_TRUE(found.empty()) << "row " << row << "\n" << layouttest::joined(found);
        const char *region = !two_pane ? "##content" : page ? "##items" : "##sections";
        EXPECT_EQ(selected_row_fault(ImGui::GetDrawData(), region), "") << "row " << row;
        // Beside a section's rows the section list marks that section alone.
        if (two_pane && page) {
          EXPECT_EQ(selected_row_fault(ImGui::GetDrawData(), "##sections"), "") << "row " << row;
        }
      }
      write_shot("overlay_" + name, px);
    }
  }
}

// The pointer resting on a row the keys then move away from: only the selected row is lit.
TEST_F(OverlayTest, ARestingPointerKeepsNoRowLit) {
  ASSERT_TRUE(SDL_SetWindowSize(window, 512, 448));
  SDL_SyncWindow(window);
  pointer_away();
  zevaze_runtime_ui *ui = HovraRuntimeUiCore(menu);
  HovraRuntimeUiOpen(menu);
  for (int i = 0; i < 2; i++) draw_frame(false);
  layouttest::Box first = {};
  ASSERT_EQ(selected_row_fault(ImGui::GetDrawData(), "##content", &first), "");
  // Onto the first section's row: moving there selects it.
  SDL_WarpMouseInWindow(window, (first.x0 + first.x1) / 2, (first.y0 + first.y1) / 2);
  SDL_PumpEvents();
  for (int i = 0; i < 3; i++) draw_frame(false);
  EXPECT_EQ(ui->section_index, 0u);
  EXPECT_EQ(selected_row_fault(ImGui::GetDrawData(), "##content"), "");
  // Down moves the selection; the row under the resting pointer goes dark.
  zevaze_runtime_ui_handle_input(ui, ZEVAZE_RUNTIME_UI_INPUT_DOWN, 1, 0);
  for (int i = 0; i < 2; i++) draw_frame(false);
  EXPECT_EQ(ui->section_index, 1u);
  EXPECT_EQ(selected_row_fault(ImGui::GetDrawData(), "##content"), "");
  pointer_away();
}

// A change the menu cannot save (config.ini holds a line the writer refuses): the setting
// applies, config.ini stays as it was, the footer says "Not saved" and the message says why.
TEST_F(OverlayTest, AFailedSaveIsShownAsNotSaved) {
  const std::string refused = "[KeyMap]\n" + std::string(5000, 'k') + "\n[Settings]\nVolume = 50\n";
  WriteText("config.ini", refused);
  ASSERT_TRUE(SDL_SetWindowSize(window, 398, 224));
  SDL_SyncWindow(window);
  pointer_away();
  zevaze_runtime_ui *ui = HovraRuntimeUiCore(menu);
  HovraRuntimeUiOpen(menu);
  zevaze_runtime_ui_enter_section(ui, 1);  // Audio: Volume
  testing::internal::CaptureStderr();
  ASSERT_TRUE(zevaze_runtime_ui_handle_input(ui, ZEVAZE_RUNTIME_UI_INPUT_RIGHT, 1, 0));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(settings.Volume, 55);
  EXPECT_EQ(ReadText("config.ini"), refused);
  EXPECT_STREQ(ui->status_text, "Not saved");
  EXPECT_NE(err.find("[Config] Could not save "), std::string::npos) << err;
  EXPECT_NE(err.find("config.ini: it has a line too long to keep"), std::string::npos) << err;
  std::vector<uint32_t> px;
  for (int i = 0; i < 2; i++) px = draw_frame(false);
  EXPECT_TRUE(layouttest::faults(ImGui::GetDrawData()).empty());
  write_shot("overlay_failed_save", px);
  // Once the file can be written again the next change says "Saved".
  WriteText("config.ini", "[Settings]\nVolume = 55\n");
  zevaze_runtime_ui_handle_input(ui, ZEVAZE_RUNTIME_UI_INPUT_RIGHT, 1, 0);
  EXPECT_STREQ(ui->status_text, "Saved");
  EXPECT_NE(ReadText("config.ini").find("Volume = 60\n"), std::string::npos);
}

TEST_F(OverlayTest, KeysAndButtonsReachTheMenuOrTheGame) {
  struct Case {
    const char *name;
    SDL_Event event;
    bool consumed, screenshot, fps_toggled, opens;
  } closed[] = {
      {"F12", key(SDL_SCANCODE_F12, true), true, true, false, false},
      {"F12 repeat", key(SDL_SCANCODE_F12, true, SDL_KMOD_NONE, true), true, false, false, false},
      {"Shift+F12", key(SDL_SCANCODE_F12, true, SDL_KMOD_LSHIFT), true, false, false, false},
      {"F12 up", key(SDL_SCANCODE_F12, false), true, false, false, false},
      {"right Ctrl+F", key(SDL_SCANCODE_F, true, SDL_KMOD_RCTRL), true, false, true, false},
      {"right Ctrl+F up", key(SDL_SCANCODE_F, false, SDL_KMOD_RCTRL), true, false, false, false},
      {"Ctrl+Shift+F", key(SDL_SCANCODE_F, true, (SDL_Keymod)(SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT)), false, false, false,
       false},
      {"Ctrl+GUI+F", key(SDL_SCANCODE_F, true, (SDL_Keymod)(SDL_KMOD_LCTRL | SDL_KMOD_LGUI)), false, false, false,
       false},
      {"F alone", key(SDL_SCANCODE_F, true), false, false, false, false},
      {"Return", key(SDL_SCANCODE_RETURN, true), false, false, false, false},
      {"Escape", key(SDL_SCANCODE_ESCAPE, true), false, false, false, false},
      {"gamepad Start alone", button(SDL_GAMEPAD_BUTTON_START, true), false, false, false, false},
      {"F1 repeat", key(SDL_SCANCODE_F1, true, SDL_KMOD_NONE, true), false, false, false, false},
      {"F1", key(SDL_SCANCODE_F1, true), true, false, false, true},
  };
  for (const Case &c : closed) {
    SCOPED_TRACE(c.name);
    const int fps = settings.ShowFPS;
    ASSERT_FALSE(HovraRuntimeUiIsOpen(menu));
    EXPECT_EQ(HovraRuntimeUiHandleEvent(menu, &c.event), c.consumed);
    EXPECT_EQ(HovraRuntimeUiTakeScreenshotRequest(menu), c.screenshot);
    EXPECT_FALSE(HovraRuntimeUiTakeScreenshotRequest(menu));
    EXPECT_EQ(settings.ShowFPS != fps, c.fps_toggled);
    EXPECT_EQ(HovraRuntimeUiIsOpen(menu), c.opens);
  }
  EXPECT_NE(ReadText("config.ini").find("ShowFPS = 1\n"), std::string::npos) << "the toggle is saved";

  // Open: every key and button is taken; the readout hotkey does not toggle.
  const int fps = settings.ShowFPS;
  for (SDL_Event e : {key(SDL_SCANCODE_F, true, SDL_KMOD_RCTRL), key(SDL_SCANCODE_A, true),
                      button(SDL_GAMEPAD_BUTTON_NORTH, true)}) {
    EXPECT_TRUE(HovraRuntimeUiHandleEvent(menu, &e));
  }
  SDL_Event axis = {};
  axis.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
  EXPECT_TRUE(HovraRuntimeUiHandleEvent(menu, &axis));
  EXPECT_EQ(settings.ShowFPS, fps);
  SDL_Event start = button(SDL_GAMEPAD_BUTTON_START, true);
  EXPECT_TRUE(HovraRuntimeUiHandleEvent(menu, &start));  // Start closes the open menu
  EXPECT_FALSE(HovraRuntimeUiIsOpen(menu));
  EXPECT_FALSE(HovraRuntimeUiHandleEvent(menu, &axis));
  SDL_Event other = key(SDL_SCANCODE_A, true);
  EXPECT_FALSE(HovraRuntimeUiHandleEvent(menu, &other));

  // Holding Back, then pressing Start opens it; a reset forgets held buttons.
  SDL_Event start_up = button(SDL_GAMEPAD_BUTTON_START, false), back = button(SDL_GAMEPAD_BUTTON_BACK, true);
  HovraRuntimeUiHandleEvent(menu, &start_up);
  EXPECT_FALSE(HovraRuntimeUiHandleEvent(menu, &back));
  HovraRuntimeUiResetPad(menu);
  EXPECT_FALSE(HovraRuntimeUiHandleEvent(menu, &start));
  EXPECT_FALSE(HovraRuntimeUiIsOpen(menu));
  HovraRuntimeUiHandleEvent(menu, &start_up);
  HovraRuntimeUiHandleEvent(menu, &back);
  EXPECT_TRUE(HovraRuntimeUiHandleEvent(menu, &start));
  EXPECT_TRUE(HovraRuntimeUiIsOpen(menu));

  // With the readout on F1, F1 still opens the menu.
  WriteText("config.ini", "[KeyMap]\nDisplayPerf=F1\n");
  make_overlay();
  const int before = settings.ShowFPS;
  SDL_Event f1 = key(SDL_SCANCODE_F1, true);
  EXPECT_TRUE(HovraRuntimeUiHandleEvent(menu, &f1));
  EXPECT_TRUE(HovraRuntimeUiIsOpen(menu));
  EXPECT_EQ(settings.ShowFPS, before);
  // Destroying an open menu reports it closed: the audio device runs again.
  EXPECT_TRUE(SDL_AudioStreamDevicePaused(stream));
  HovraRuntimeUiDestroy(menu);
  menu = nullptr;
  EXPECT_FALSE(SDL_AudioStreamDevicePaused(stream));
}

// A config.ini that puts the readout on a key the host keeps is loaded as it is, and the host's
// own use of the key goes on: the menu, the screenshot, Escape left to quit the game.
TEST_F(OverlayTest, TheHostsKeysKeepTheirUseUnderTheReadoutHotkey) {
  struct Case {
    const char *display_perf;
    SDL_Scancode key;
    bool consumed, screenshot, opens;
  } cases[] = {
      {"F1", SDL_SCANCODE_F1, true, false, true},
      {"F12", SDL_SCANCODE_F12, true, true, false},
      {"Escape", SDL_SCANCODE_ESCAPE, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.display_perf);
    WriteText("config.ini", std::string("[KeyMap]\nDisplayPerf=") + c.display_perf + "\n");
    make_overlay();
    const int fps = settings.ShowFPS;
    const SDL_Event e = key(c.key, true);
    EXPECT_EQ(HovraRuntimeUiHandleEvent(menu, &e), c.consumed);
    EXPECT_EQ(HovraRuntimeUiTakeScreenshotRequest(menu), c.screenshot);
    EXPECT_EQ(HovraRuntimeUiIsOpen(menu), c.opens);
    EXPECT_EQ(settings.ShowFPS, fps);
  }
  HovraRuntimeUiDestroy(menu);
  menu = nullptr;
}

TEST_F(OverlayTest, CallbacksStoreClampAndApplySettings) {
  struct Case {
    const char *id;
    int value, stored;
    const int32_t *field;
  } cases[] = {
      {"display.window_scale", 20, 8, &settings.WindowScale},
      {"display.window_scale", 0, 1, &settings.WindowScale},
      {"audio.volume", 140, 100, &settings.Volume},
      {"audio.volume", -5, 0, &settings.Volume},
      {"graphics.widescreen", 7, 2, &settings.Widescreen},
      {"graphics.visual_style", 9, 3, &settings.VisualStyle},
      {"graphics.visual_style", -1, 0, &settings.VisualStyle},
      {"input.player1_deadzone", 300, 100, &settings.Deadzone1},
      {"graphics.show_fps", 5, 1, &settings.ShowFPS},
      {"system.skip_launcher", 2, 1, &settings.SkipLauncher},
      {"graphics.linear_filter", 1, 1, &settings.LinearFilter},
      {"graphics.stretch_to_fill", 1, 1, &settings.IgnoreAspect},
      {"input.player1_source", 2, 2, &settings.Player1Source},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.value);
    ASSERT_TRUE(HovraRuntimeUiSetValue(menu, c.id, c.value));
    EXPECT_EQ(*c.field, c.stored);
    int got = -99;
    ASSERT_TRUE(HovraRuntimeUiGetValue(menu, c.id, &got));
    EXPECT_EQ(got, c.stored);
  }
  // The visual style is accepted whether or not the presentation reports its filter.
  HovraRuntimeUiSetEnhancedAvailable(menu, false);
  EXPECT_TRUE(HovraRuntimeUiEnabled(menu, "graphics.visual_style"));
  EXPECT_TRUE(HovraRuntimeUiSetValue(menu, "graphics.visual_style", 2));
  EXPECT_EQ(settings.VisualStyle, 2);
  EXPECT_FALSE(HovraRuntimeUiSetValue(menu, "no.such.item", 1));
  int v;
  EXPECT_FALSE(HovraRuntimeUiGetValue(menu, "system.resume", &v));
  // Applied at once: the logical presentation follows Widescreen and Stretch to Fill, the
  // scene texture's filter follows Linear Filter.
  int lw = 0, lh = 0;
  SDL_RendererLogicalPresentation mode;
  SDL_GetRenderLogicalPresentation(renderer, &lw, &lh, &mode);
  EXPECT_EQ(lw, 796);
  EXPECT_EQ(lh, 224);
  EXPECT_EQ(mode, SDL_LOGICAL_PRESENTATION_STRETCH);
  SDL_ScaleMode scale;
  ASSERT_TRUE(SDL_GetTextureScaleMode(HovraPresentationTexture(pres), &scale));
  EXPECT_EQ(scale, SDL_SCALEMODE_LINEAR);
  ASSERT_TRUE(HovraRuntimeUiSetValue(menu, "graphics.widescreen", 1));
  ASSERT_TRUE(HovraRuntimeUiSetValue(menu, "display.window_scale", 1));
  SDL_SyncWindow(window);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  EXPECT_EQ(ww, 398);
  EXPECT_EQ(wh, 224);
  // Stick Deadzone only with a gamepad for player 1; everything else always.
  EXPECT_TRUE(HovraRuntimeUiEnabled(menu, "input.player1_deadzone"));
  settings.Player1Source = 1;
  EXPECT_FALSE(HovraRuntimeUiEnabled(menu, "input.player1_deadzone"));
  EXPECT_TRUE(HovraRuntimeUiEnabled(menu, "audio.volume"));
}

TEST(OverlayWithoutWindow, NullsAreIgnored) {
  EXPECT_EQ(hovra_imgui_create(nullptr, nullptr), nullptr);
  EXPECT_FALSE(HovraRuntimeUiIsOpen(nullptr));
  EXPECT_FALSE(HovraRuntimeUiHandleEvent(nullptr, nullptr));
  EXPECT_FALSE(HovraRuntimeUiTakeScreenshotRequest(nullptr));
  HovraRuntimeUiOpen(nullptr);
  HovraRuntimeUiResetPad(nullptr);
  HovraRuntimeUiDestroy(nullptr);
  hovra_imgui_destroy(nullptr);
  EXPECT_FALSE(hovra_imgui_has_notification(nullptr));
  EXPECT_EQ(HovraRuntimeUiCreate(nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
}
