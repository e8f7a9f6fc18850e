// The keys the game's host keeps (F1, F12, Escape and the FPS hotkey) on the controller page and
// the hotkeys card: a capture of such a key for a game button of either player, or of a game
// button's key for the FPS hotkey, is refused with a sentence naming the key's use, and neither
// keybinds.ini nor config.ini changes. Keys free of the host's uses are written as before.
#include <gtest/gtest.h>

#include <string>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_cards.h"
#include "launcher/app/launcher_services.h"
#include "launcher/binds/snes_keybinds.h"
#include "launcher/input/launcher_binds.h"
#include "launcher/input/launcher_host_keys.h"
#include "tests/launcher/launcher_model_fixture.h"
#include "tests/launcher/launcher_page_context.h"

namespace {

enum : int32_t {
  kF = 9, kI = 12, kX = 27, kZ = 29, kG = 10, kEscape = 41, kF1 = 58, kF12 = 69,
  kKeyF1 = 0x4000003A, kKeyF12 = 0x40000045,
};
enum { kUp = 0, kA = 4, kB = 5, kStart = 10, kSelect = 11, kFps = -1 };
const uint16_t kCtrl = 0x0040, kShift = 0x0001;

// Player 1 on the game's default keys, player 2 with A on I and Up on K.
const char kKeybinds[] =
    "# Controller Keybinds\n\n[player1]\na       = X\nb       = Z\nx       = S\ny       = A\n"
    "l       = Q\nr       = E\nstart   = Return\nselect  = Backspace\nup      = Up\n"
    "down    = Down\nleft    = Left\nright   = Right\n\n[player2]\na       = I\nup      = K\n";

struct HostKeys : lmtest::BindsDir {
  ImGuiContext *ctx = nullptr;
  launcher_theme theme;

  void SetUp() override {
    BindsDir::SetUp();
    ctx = lmtest::page_context(&theme);
  }
  void TearDown() override {
    g_th = nullptr;
    ImGui::DestroyContext(ctx);
    BindsDir::TearDown();
  }
  // Fresh files with the FPS hotkey `fps`, read as the launcher reads them at start.
  void start(const char *fps, int second_player_source = 1) {
    write_text("keybinds.ini", kKeybinds);
    write_text("config.ini", std::string("[Settings]\nVolume = 70\n\n[KeyMap]\nDisplayPerf = ") +
                                 fps + "   ; the FPS readout\nFullscreen = Alt+Return\n");
    panekit_keybinds_reset_player(1);
    panekit_keybinds_reset_player(2);
    ::testing::internal::CaptureStdout();
    launcher_binds_load(m.get(), cfg.c_str(), kb.c_str());
    ::testing::internal::GetCapturedStdout();
    m->settings.player_source[0] = 1;
    m->settings.player_source[1] = second_player_source;
    m->message[0] = 0;
  }
  // Starts the capture of page input `input` of `player` (kFps: the FPS hotkey) and presses
  // the key; 1 when the event was used.
  int press(int player, int input, int32_t scancode, int32_t keycode, uint16_t mods) {
    if (input == kFps) {
      launcher_model_begin_hk_capture(m.get(), 9);
    } else {
      launcher_model_open_config(m.get(), player - 1);
      launcher_model_begin_capture(m.get(), input);
    }
    launcher_capture_event e = {};
    e.kind = LAUNCHER_EV_KEY_DOWN;
    e.scancode = scancode, e.keycode = keycode, e.modifiers = mods;
    ::testing::internal::CaptureStdout();  // the store's "[Keybinds] Wrote" line
    const int used = launcher_capture_handle(m.get(), &e);
    ::testing::internal::GetCapturedStdout();
    return used;
  }
  // Every text the page draws in one frame, one line each.
  std::string page_text(void (*draw)(launcher_model *, const launcher_theme *)) {
    return lmtest::page_text(draw, m.get(), &theme, 1100);
  }
  // Every text of one whole launcher frame on `view` (1100 x 880), one line each.
  std::string frame_text(int view) {
    launcher_model_set_view(m.get(), view);
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1100, 880);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::LogToBuffer();
    launcher_draw_frame(m.get(), &theme, 1100);
    const std::string text = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::Render();
    return text;
  }
};

struct Refused {
  const char *what;
  const char *fps;  // the FPS hotkey in config.ini
  int player, input;
  int32_t scancode, keycode;
  uint16_t mods;
  const char *message;
};

TEST_F(HostKeys, KeysTheHostKeepsAreRefusedAndNothingIsWritten) {
  const Refused cases[] = {
      {"player 1's A on F12", "F", 1, kA, kF12, kKeyF12, 0,
       "F12 cannot be the key for Player 1's A button: it is the key for screenshots."},
      {"player 1's B on F1", "F", 1, kB, kF1, kKeyF1, 0,
       "F1 cannot be the key for Player 1's B button: it is the key for the in-game menu."},
      {"player 1's Select on the Escape key (a layout with another key code)", "F", 1, kSelect,
       kEscape, 0, 0,
       "Escape cannot be the key for Player 1's Select button: it is the key for quitting the "
       "game."},
      {"player 2's A on F12", "F", 2, kA, kF12, kKeyF12, 0,
       "F12 cannot be the key for Player 2's A button: it is the key for screenshots."},
      {"player 2's Up on the FPS hotkey", "F", 2, kUp, kF, 'f', 0,
       "F cannot be the key for Player 2's Up button: it is the key for the FPS readout."},
      {"player 1's Start on the key of a Ctrl chord", "Ctrl+F", 1, kStart, kF, 'f', 0,
       "F cannot be the key for Player 1's Start button: Ctrl+F is the key for the FPS "
       "readout."},
      {"the FPS hotkey on F1", "F", 0, kFps, kF1, kKeyF1, 0,
       "F1 cannot be the key for the FPS readout: it is the key for the in-game menu."},
      {"the FPS hotkey on Shift+F12", "F", 0, kFps, kF12, kKeyF12, kShift,
       "Shift+F12 cannot be the key for the FPS readout: F12 is the key for screenshots."},
      {"the FPS hotkey on the Escape key", "F", 0, kFps, kEscape, 0, 0,
       "Escape cannot be the key for the FPS readout: it is the key for quitting the game."},
      {"the FPS hotkey on player 1's A", "F", 0, kFps, kX, 'x', 0,
       "X cannot be the key for the FPS readout: it is the key for Player 1's A button."},
      {"the FPS hotkey on player 2's A, with Ctrl", "F", 0, kFps, kI, 'i', kCtrl,
       "Ctrl+I cannot be the key for the FPS readout: I is the key for Player 2's A button."},
  };
  for (const Refused &c : cases) {
    SCOPED_TRACE(c.what);
    start(c.fps);
    const std::vector<uint8_t> keybinds = read(kb), config = read(cfg);
    const int player = c.player ? c.player : 1;
    const std::string label = c.input == kFps ? m->hotkey_labels[9] : m->bind_labels[0][player - 1][c.input];
    EXPECT_EQ(press(c.player, c.input, c.scancode, c.keycode, c.mods), 1);
    EXPECT_FALSE(launcher_capture_active(m.get()));
    EXPECT_STREQ(m->message, c.message);
    EXPECT_EQ(read(kb), keybinds);
    EXPECT_EQ(read(cfg), config);
    EXPECT_EQ(c.input == kFps ? m->hotkey_labels[9] : m->bind_labels[0][player - 1][c.input], label);
    // The page where the key was pressed says it.
    const std::string shown =
        page_text(c.input == kFps ? launcher_panel_hotkeys_draw : launcher_controller_page);
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
  }
}

struct Taken {
  const char *what;
  const char *fps;
  int second_player_source;
  int player, input;
  int32_t scancode, keycode;
  uint16_t mods;
  const char *file, *written;  // the file that changes and a line it then holds
};

TEST_F(HostKeys, KeysFreeOfTheHostsUsesAreWritten) {
  const Taken cases[] = {
      {"two buttons of one player on one key", "F", 1, 1, kA, kZ, 'z', 0, "keybinds.ini", "a       = Z\n"},
      {"a key player 2 uses, for player 1", "F", 1, 1, kA, kI, 'i', 0, "keybinds.ini", "a       = I\n"},
      {"F beside a Ctrl+G hotkey is free: the hotkey's own key is G", "Ctrl+G", 1, 1, kA, kF, 'f', 0,
       "keybinds.ini", "a       = F\n"},
      {"the FPS hotkey on a free key", "F", 1, 0, kFps, kG, 'g', kCtrl, "config.ini", "DisplayPerf = Ctrl+G"},
      {"the FPS hotkey on player 2's key while player 2 plays on a gamepad", "F", 2, 0, kFps, kI,
       'i', 0, "config.ini", "DisplayPerf = I"},
  };
  for (const Taken &c : cases) {
    SCOPED_TRACE(c.what);
    start(c.fps, c.second_player_source);
    const std::vector<uint8_t> keybinds = read(kb), config = read(cfg);
    EXPECT_EQ(press(c.player, c.input, c.scancode, c.keycode, c.mods), 1);
    EXPECT_STREQ(m->message, "");
    const std::vector<uint8_t> changed = read(path(c.file));
    EXPECT_NE(changed, std::string(c.file) == "config.ini" ? config : keybinds);
    EXPECT_EQ(read(std::string(c.file) == "config.ini" ? kb : cfg),
              std::string(c.file) == "config.ini" ? keybinds : config);
    EXPECT_NE(std::string(changed.begin(), changed.end()).find(c.written), std::string::npos);
  }
}

TEST_F(HostKeys, TheNextKeyTakenClearsARefusal) {
  start("F");
  press(1, kA, kF12, kKeyF12, 0);
  ASSERT_NE(m->message[0], 0);
  press(1, kA, kG, 'g', 0);
  EXPECT_STREQ(m->message, "");
  EXPECT_STREQ(m->bind_labels[0][0][kA], "G");
  // A message of another kind stays.
  launcher_copy_text(m->message, sizeof m->message, "Could not save keybinds.ini: disk full");
  press(1, kB, kI, 'i', 0);
  EXPECT_STREQ(m->message, "Could not save keybinds.ini: disk full");
  // Escape itself still cancels: nothing written, nothing said.
  m->message[0] = 0;
  const std::vector<uint8_t> keybinds = read(kb);
  press(1, kSelect, kEscape, 27, 0);
  EXPECT_FALSE(launcher_capture_active(m.get()));
  EXPECT_STREQ(m->message, "");
  EXPECT_EQ(read(kb), keybinds);
}

// A refusal made on the settings view's hotkeys card is shown there only: not on the dashboard
// (under the game card's "Browse For ROM", where it would read as a ROM error) nor on the
// controller page, and it is gone once the player has left the settings view. Escape during the
// next capture clears it too, as the next key taken does.
TEST_F(HostKeys, ARefusalStaysOnThePageWhereTheKeyWasPressed) {
  const char *refusal = "F1 cannot be the key for the FPS readout: it is the key for the in-game menu.";
  start("F");
  frame_text(1);
  ASSERT_EQ(press(0, kFps, kF1, kKeyF1, 0), 1);
  ASSERT_STREQ(m->message, refusal);
  EXPECT_NE(frame_text(1).find(refusal), std::string::npos) << "the settings view says it";
  EXPECT_NE(frame_text(1).find(refusal), std::string::npos) << "and keeps saying it";
  for (int view : {0, 2}) {
    SCOPED_TRACE(view);
    start("F");
    frame_text(1);
    ASSERT_EQ(press(0, kFps, kF1, kKeyF1, 0), 1);
    frame_text(1);
    EXPECT_EQ(frame_text(view).find(refusal), std::string::npos) << frame_text(view);
    EXPECT_EQ(frame_text(1).find(refusal), std::string::npos) << "left behind on the way back";
  }
  // Escape pressed in the next capture, before another frame is drawn, ends the refusal.
  start("F");
  frame_text(1);
  ASSERT_EQ(press(0, kFps, kF1, kKeyF1, 0), 1);
  frame_text(1);
  ASSERT_EQ(press(0, kFps, kEscape, 27, 0), 1);
  EXPECT_FALSE(launcher_capture_active(m.get()));
  EXPECT_STREQ(m->message, "");
  EXPECT_EQ(frame_text(1).find(refusal), std::string::npos);
  // A capture started on the page is its next action: the old refusal goes as it starts.
  start("F");
  frame_text(1);
  ASSERT_EQ(press(0, kFps, kF1, kKeyF1, 0), 1);
  frame_text(1);
  launcher_model_begin_hk_capture(m.get(), 9);
  EXPECT_EQ(frame_text(1).find(refusal), std::string::npos);
}

TEST_F(HostKeys, OnlyTheSnesConsoleKeepsTheseKeys) {
  start("F");
  char why[160];
  EXPECT_EQ(launcher_host_keys_refuse_button(m.get(), 1, kA, kF12, why, sizeof why), 1);
  EXPECT_EQ(launcher_host_keys_fps_scancode(m.get()), kF);
  // Another hotkey than the FPS readout is the launcher's own: the host reads none of them.
  EXPECT_EQ(launcher_host_keys_refuse_hotkey(m.get(), 0, kF12, kKeyF12, 0, why, sizeof why), 0);
  m->console = launcher_console_by_id("nes");
  EXPECT_EQ(launcher_host_keys_refuse_button(m.get(), 1, kA, kF12, why, sizeof why), 0);
  EXPECT_EQ(launcher_host_keys_refuse_hotkey(m.get(), 9, kF1, kKeyF1, 0, why, sizeof why), 0);
}

}  // namespace
