// The controller page's model operations: the capture state machine, input sources, pad modes
// and the settings cycles.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "launcher_model_fixture.h"

namespace {

// The host config is all zero except the console name; with nullptr the model falls back to the
// snes console, which TransitionTable asserts.
lmtest::ModelPtr model_for(const char *console_name = nullptr) {
  auto m = lmtest::new_model();
  launcher_host_config h = {};
  h.console_name = console_name;
  launcher_model_init(m.get(), nullptr, &h, nullptr);
  return m;
}

// The capture fields as one text, for comparing states.
std::string state(const launcher_model *m) {
  // The full field dump fits in 256 bytes; snprintf would cut it short, never overflow.
  char s[256];
  snprintf(s, sizeof s,
           "cap=%d idx=%d slot=%d pad=%d mouse=%d assist=%d | hk=%d/%d | cam=%d/%d | "
           "map=%d step=%d wait=%d",
           m->capturing, m->capture_index, m->capture_slot, m->capture_pad, m->capture_mouse_ok,
           m->assist_capture, m->hotkey_capture, m->hotkey_index, m->camera_capture,
           m->camera_index, m->map_all_active, m->map_all_step, m->map_all_release_wait);
  return s;
}

// Each step acts on the state the previous step left, so the rows form one ordered run; reordering
// them changes every expected string after the moved step.
TEST(LauncherCapture, TransitionTable) {
  struct Step {
    const char *what;
    std::function<void(launcher_model *)> act;
    const char *after;
  };
  // One run on the snes console (12 buttons), each step from the state the previous left.
  const std::vector<Step> steps = {
      {"idle", [](launcher_model *) {},
       "cap=0 idx=0 slot=0 pad=0 mouse=0 assist=0 | hk=0/0 | cam=0/0 | map=0 step=0 wait=0"},
      {"key capture of button 3", [](launcher_model *m) { launcher_model_begin_capture(m, 3); },
       "cap=1 idx=3 slot=0 pad=0 mouse=1 assist=0 | hk=0/0 | cam=0/0 | map=0 step=0 wait=0"},
      {"button out of range ignored",
       [](launcher_model *m) { launcher_model_begin_capture(m, 12); },
       "cap=1 idx=3 slot=0 pad=0 mouse=1 assist=0 | hk=0/0 | cam=0/0 | map=0 step=0 wait=0"},
      {"pad capture of -1 turns the running capture into a pad capture",
       [](launcher_model *m) { launcher_model_begin_pad_capture(m, -1); },
       "cap=1 idx=3 slot=0 pad=1 mouse=1 assist=0 | hk=0/0 | cam=0/0 | map=0 step=0 wait=0"},
      {"hotkey capture ends the button capture",
       [](launcher_model *m) { launcher_model_begin_hk_capture(m, 15); },
       "cap=0 idx=3 slot=0 pad=1 mouse=1 assist=0 | hk=1/15 | cam=0/0 | map=0 step=0 wait=0"},
      {"hotkey 16 ignored", [](launcher_model *m) { launcher_model_begin_hk_capture(m, 16); },
       "cap=0 idx=3 slot=0 pad=1 mouse=1 assist=0 | hk=1/15 | cam=0/0 | map=0 step=0 wait=0"},
      {"camera capture ends hotkey and pad",
       [](launcher_model *m) { launcher_model_begin_camera_capture(m, 11); },
       "cap=0 idx=3 slot=0 pad=0 mouse=1 assist=0 | hk=0/15 | cam=1/11 | map=0 step=0 wait=0"},
      {"camera action 12 ignored",
       [](launcher_model *m) { launcher_model_begin_camera_capture(m, 12); },
       "cap=0 idx=3 slot=0 pad=0 mouse=1 assist=0 | hk=0/15 | cam=1/11 | map=0 step=0 wait=0"},
      {"alternate slot capture ends the camera capture",
       [](launcher_model *m) { launcher_model_begin_capture_slot(m, 0, 1); },
       "cap=1 idx=0 slot=1 pad=0 mouse=1 assist=0 | hk=0/15 | cam=0/11 | map=0 step=0 wait=0"},
      {"slot other than 1 is the primary",
       [](launcher_model *m) { launcher_model_begin_capture_slot(m, 2, 7); },
       "cap=1 idx=2 slot=0 pad=0 mouse=1 assist=0 | hk=0/15 | cam=0/11 | map=0 step=0 wait=0"},
      {"pad capture in range", [](launcher_model *m) { launcher_model_begin_pad_capture(m, 5); },
       "cap=1 idx=5 slot=0 pad=1 mouse=1 assist=0 | hk=0/15 | cam=0/11 | map=0 step=0 wait=0"},
      {"cancel keeps hotkey, camera and the mouse flag",
       [](launcher_model *m) { launcher_model_cancel_capture(m); },
       "cap=0 idx=5 slot=0 pad=0 mouse=1 assist=0 | hk=0/15 | cam=0/11 | map=0 step=0 wait=0"},
      {"pad capture out of range while idle does nothing",
       [](launcher_model *m) { launcher_model_begin_pad_capture(m, 99); },
       "cap=0 idx=5 slot=0 pad=0 mouse=1 assist=0 | hk=0/15 | cam=0/11 | map=0 step=0 wait=0"},
      {"assist capture without assist binds ignored",
       [](launcher_model *m) { launcher_model_begin_assist_capture(m, 0, 1); },
       "cap=0 idx=5 slot=0 pad=0 mouse=1 assist=0 | hk=0/15 | cam=0/11 | map=0 step=0 wait=0"},
      {"map all is psx only", [](launcher_model *m) { launcher_model_begin_map_all(m); },
       "cap=0 idx=5 slot=0 pad=0 mouse=1 assist=0 | hk=0/15 | cam=0/11 | map=0 step=0 wait=0"},
      {"camera cancel", [](launcher_model *m) {
         // Begin then cancel: the flag drops to 0 but camera_index keeps 4, which the next rows
         // keep showing.
         launcher_model_begin_camera_capture(m, 4);
         launcher_model_cancel_camera_capture(m);
       },
       "cap=0 idx=5 slot=0 pad=0 mouse=1 assist=0 | hk=0/15 | cam=0/4 | map=0 step=0 wait=0"},
      {"hotkey cancel", [](launcher_model *m) {
         // Same pattern for hotkeys: hk goes to 0/2, and the index survives the cancel.
         launcher_model_begin_hk_capture(m, 2);
         launcher_model_cancel_hk_capture(m);
       },
       "cap=0 idx=5 slot=0 pad=0 mouse=1 assist=0 | hk=0/2 | cam=0/4 | map=0 step=0 wait=0"},
  };
  // One model is shared by all steps.
  auto m = model_for();
  ASSERT_STREQ(m->console->id, "snes");
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.act(m.get());
    EXPECT_EQ(state(m.get()), s.after);
  }
}

// Captured codes are routed by the kind of capture that is open, into the row of config_player (1
// here).
TEST(LauncherCapture, CapturedCodesGoWhereTheCaptureSays) {
  auto m = model_for();
  m->config_player = 1;
  launcher_model_set_captured_key(m.get(), 44);  // idle: nothing
  EXPECT_NE(m->settings.key_codes[1][0], 44);
  // 11 is the last of the snes console's 12 buttons, so it is in range.
  launcher_model_begin_capture(m.get(), 11);
  launcher_model_set_captured_pad(m.get(), 7);  // key capture: pad codes refused
  EXPECT_NE(m->settings.pad_codes[1][11], 7);
  launcher_model_set_captured_key(m.get(), 44);
  EXPECT_EQ(m->settings.key_codes[1][11], 44);
  // Switching to a pad capture of input 2 makes key codes refused and pad codes accepted.
  launcher_model_begin_pad_capture(m.get(), 2);
  launcher_model_set_captured_key(m.get(), 45);
  EXPECT_NE(m->settings.key_codes[1][2], 45);
  // The pad code is stored as given, 1003.
  launcher_model_set_captured_pad(m.get(), 1003);
  EXPECT_EQ(m->settings.pad_codes[1][2], 1003);

  // Assist binds: only with the host's offer and within its count.
  m->assist_binds_offered = 1;
  // A count of 2 allows indices 0 and 1 only, so the begin at index 2 leaves assist_capture at 0.
  m->assist_bind_count = 2;
  launcher_model_begin_assist_capture(m.get(), 2, 0);
  EXPECT_EQ(m->assist_capture, 0);
  launcher_model_begin_assist_capture(m.get(), 1, 0);
  EXPECT_EQ(m->assist_capture, 1);
  launcher_model_set_captured_key(m.get(), 30);
  EXPECT_EQ(m->settings.assist_keys[1], 30);
  // The third argument picks a pad assist capture, so set_captured_pad lands in assist_pad_codes.
  launcher_model_begin_assist_capture(m.get(), 0, 1);
  launcher_model_set_captured_pad(m.get(), 105);
  EXPECT_EQ(m->settings.assist_pad_codes[0], 105);
  // Resetting assist bindings copies assist_default_keys back into settings.
  m->assist_default_keys[1] = 9;
  launcher_model_reset_assist_bindings(m.get());
  EXPECT_EQ(m->settings.assist_keys[1], 9);
}

// The "PLAYSTATION" host name resolves to psx, the only console where map-all runs.
TEST(LauncherCapture, MapAllWalksTwentyFourInputs) {
  auto m = lmtest::new_model();
  launcher_host_config h = {};
  h.console_name = "PLAYSTATION";
  h.max_players = 2;
  launcher_model_init(m.get(), nullptr, &h, nullptr);
  ASSERT_STREQ(m->console->id, "psx");
  // Begin opens a key capture at step 0 on input 0; the order table below is the walk it must
  // follow.
  launcher_model_begin_map_all(m.get());
  EXPECT_EQ(m->map_all_active, 1);
  EXPECT_EQ(m->capturing, 1);
  EXPECT_EQ(m->capture_index, 0);
  EXPECT_EQ(m->capture_pad, 0);
  const int order[24] = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4,
                         20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};
  // k starts at 1 because begin already placed step 0; each advance moves one step and sets
  // capture_index to order[k].
  for (int k = 1; k < 24; k++) {
    launcher_model_map_all_advance(m.get());
    EXPECT_EQ(m->capture_index, order[k]) << k;
    EXPECT_EQ(m->map_all_step, k);
  }
  // The 24th advance is past the last input: map-all and the capture both end, and the step
  // returns to 0.
  launcher_model_map_all_advance(m.get());
  EXPECT_EQ(m->map_all_active, 0);
  EXPECT_EQ(m->capturing, 0);
  EXPECT_EQ(m->map_all_step, 0);

  // A gamepad player walks the pad path and waits for release between inputs.
  launcher_model_set_source(m.get(), 0, 2, 5, "Pad", "03000000abcd");
  m->config_player = 0;
  launcher_model_begin_map_all(m.get());
  EXPECT_EQ(m->capture_pad, 1);
  // After an advance the pad capture continues, but it first waits for the pad to be released.
  launcher_model_map_all_advance(m.get());
  EXPECT_EQ(m->capture_pad, 1);
  EXPECT_EQ(m->map_all_release_wait, 1);
  // Cancelling a capture also ends map-all.
  launcher_model_cancel_capture(m.get());
  // The trailing space makes the prefix match only "cap=0", not a longer number.
  EXPECT_EQ(state(m.get()).substr(0, 6), "cap=0 ");
  EXPECT_EQ(m->map_all_active, 0);
}

// Player indices are clamped into 0..7, a null name becomes "Gamepad", and the source label shows
// the guid text.
TEST(LauncherControls, SourcesPadModesAndSettings) {
  auto m = model_for();
  launcher_model_set_source(m.get(), 9, 2, 42, nullptr, "guid-text");  // player clamped to 7
  EXPECT_EQ(m->settings.player_source[7], 2);
  EXPECT_EQ(m->pad_instance_ids[7], 42);
  EXPECT_STREQ(m->pad_names[7], "Gamepad");
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 7), "guid-text");
  launcher_model_cycle_player_src(m.get(), 7);  // Gamepad -> None keeps the texts
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 7), "None");
  EXPECT_STREQ(m->settings.pad_guid[7], "guid-text");
  launcher_model_cycle_player_src(m.get(), 7);
  // The cycle goes Gamepad, None, Keyboard.
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 7), "Keyboard");
  // Choosing keyboard clears the guid and the instance id, even though texts and id 42 are passed.
  launcher_model_set_source(m.get(), 7, 1, 42, "x", "y");
  EXPECT_STREQ(m->settings.pad_guid[7], "");
  EXPECT_EQ(m->pad_instance_ids[7], 0);
  // Player -3 clamps to 0; a 100-character name is cut to 63 characters.
  launcher_model_set_source(m.get(), -3, 2, 1, std::string(100, 'n').c_str(), nullptr);
  EXPECT_EQ(strlen(m->pad_names[0]), 63u);
  EXPECT_EQ(launcher_model_player_src_label(m.get(), 0), std::string(63, 'n'));

  // Pad modes on a host with both flags and no mode list.
  m->pad_modes_enabled = 1;
  m->pad_mode_per_player = 1;
  // With both pad-mode flags on, a keyboard source (type 1) sets the mode to 2.
  launcher_model_set_source(m.get(), 1, 1, 0, nullptr, nullptr);
  EXPECT_EQ(m->settings.pad_mode[1], 2);
  launcher_model_set_pad_mode(m.get(), 1, 1);  // keyboard player cannot be Analog
  EXPECT_EQ(m->settings.pad_mode[1], 2);
  // Switching the player to a gamepad moves the mode to 1.
  launcher_model_set_source(m.get(), 1, 2, 3, "P", "g");
  EXPECT_EQ(m->settings.pad_mode[1], 1);
  launcher_model_set_pad_mode(m.get(), 5, 2);  // players 2..8 share entry 1
  EXPECT_EQ(m->settings.pad_mode[1], 2);

  // The first call only moves the deadzone from its initial value; the calls after it check that
  // results clamp to 0 (5 − 10) and to 100 (90 + 30).
  launcher_model_deadzone_delta(m.get(), 0, -10);
  m->settings.deadzone_pct[0] = 5;
  launcher_model_deadzone_delta(m.get(), 0, -10);
  EXPECT_EQ(m->settings.deadzone_pct[0], 0);
  m->settings.deadzone_pct[0] = 90;
  launcher_model_deadzone_delta(m.get(), 0, 30);
  EXPECT_EQ(m->settings.deadzone_pct[0], 100);
  // Sensitivity is clamped into 0.01..0.5.
  launcher_model_set_mouse_sensitivity(m.get(), 0.0f);
  EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.01f);
  launcher_model_set_mouse_sensitivity(m.get(), 2.0f);
  EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.5f);
  // Any negative bind is stored as -1; index 3 is outside the accepted range and is ignored.
  launcher_model_set_mouse_bind(m.get(), 1, -7);
  EXPECT_EQ(m->settings.mouse_binds[1], -1);
  launcher_model_set_mouse_bind(m.get(), 3, 5);  // ignored
  // Turning skip off happens at once; turning it on only opens a confirmation, and skip_confirm
  // sets it and closes the dialog.
  m->settings.skip_launcher = 1;
  launcher_model_request_skip_toggle(m.get());
  EXPECT_EQ(m->settings.skip_launcher, 0);
  EXPECT_EQ(m->skip_confirm_open, 0);
  launcher_model_request_skip_toggle(m.get());
  EXPECT_EQ(m->skip_confirm_open, 1);
  launcher_model_skip_confirm(m.get());
  EXPECT_EQ(m->settings.skip_launcher, 1);
  EXPECT_EQ(m->skip_confirm_open, 0);

  // Snes player 0 has all 12 buttons.
  EXPECT_EQ(launcher_model_active_button_count(m.get(), 0), 12);
  // On genesis the pad mode picks the button count: mode 3 gives 8 and mode 6 gives 12.
  auto g = model_for("GENESIS");
  g->pad_modes_enabled = 1;
  g->pad_mode_per_player = 1;
  launcher_model_set_pad_mode(g.get(), 0, 3);
  EXPECT_EQ(launcher_model_active_button_count(g.get(), 0), 8);
  launcher_model_set_pad_mode(g.get(), 0, 6);
  EXPECT_EQ(launcher_model_active_button_count(g.get(), 0), 12);
  launcher_model_set_pad_mode(g.get(), 0, 2);  // not in the list
  EXPECT_EQ(g->settings.pad_mode[0], 6);

  // Button and view names outside their tables read as "?".
  EXPECT_STREQ(launcher_button_name(11), "Select");
  EXPECT_STREQ(launcher_button_name(12), "?");
  EXPECT_STREQ(launcher_view_name(5), "Assist Tools");
  EXPECT_STREQ(launcher_view_name(-1), "?");
}

// Each case seeds one field, calls its cycle once and checks the next value; values not in a
// cycle's list snap to a list entry, for example width 1000 becomes 1280 and antialiasing 3
// becomes 0.
TEST(LauncherSettingsCycles, CyclesAndLabels) {
  auto m = model_for();
  launcher_settings &s = m->settings;
  // The rewind and vsync cycles are tested with the host offering them.
  m->rewind_offered = 1;
  m->vsync_offered = 1;
  struct Case {
    const char *what;
    int32_t *field;
    int32_t from;
    void (*cycle)(launcher_model *);
    int32_t to;
  } cases[] = {
      {"window width 1000", &s.window_width, 1000, launcher_model_cycle_window_size, 1280},
      {"window width 1920", &s.window_width, 1920, launcher_model_cycle_window_size, 960},
      {"interp fps 60", &s.interp_fps, 60, launcher_model_cycle_interp_fps, 90},
      {"interp fps 240", &s.interp_fps, 240, launcher_model_cycle_interp_fps, 0},
      {"aa 8", &s.antialiasing, 8, launcher_model_cycle_aa, 0},
      {"aa 3", &s.antialiasing, 3, launcher_model_cycle_aa, 0},
      {"rate 32040", &s.audio_rate, 32040, launcher_model_cycle_freq, 32000},
      {"rate 22050", &s.audio_rate, 22050, launcher_model_cycle_freq, 32000},
      {"fullscreen -3", &s.fullscreen, -3, launcher_model_cycle_fullscreen, 1},
      {"fullscreen 7", &s.fullscreen, 7, launcher_model_cycle_fullscreen, 0},
      {"scale 6", &s.window_scale, 6, launcher_model_cycle_scale, 1},
      {"scale 0", &s.window_scale, 0, launcher_model_cycle_scale, 1},
      {"supersampling 4", &s.supersampling, 4, launcher_model_cycle_supersampling, 1},
      {"vsync 3", &s.vsync, 3, launcher_model_cycle_vsync, 1},
      {"deadzone 47", &s.deadzone_pct[0], 47, launcher_model_cycle_deadzone_pct, 50},
      {"deadzone 50", &s.deadzone_pct[0], 50, launcher_model_cycle_deadzone_pct, 0},
      {"rewind depth 200", &s.rewind_depth, 200, launcher_model_cycle_rewind_depth, 50},
      // 30 is never offered: start-up would turn it into 15.
      {"rewind interval 15 skips 30", &s.rewind_interval, 15,
       launcher_model_cycle_rewind_interval, 1},
      {"rewind interval 30", &s.rewind_interval, 30, launcher_model_cycle_rewind_interval, 15},
      {"rewind interval 12", &s.rewind_interval, 12, launcher_model_cycle_rewind_interval, 15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    *c.field = c.from;
    c.cycle(m.get());
    EXPECT_EQ(*c.field, c.to);
  }
  EXPECT_EQ(s.deadzone_pct[1], 0);  // written to both players

  // Volume is clamped into 0..100: 98 + 5 gives 100, 3 − 5 gives 0, and INT32_MIN also gives 0.
  s.volume = 98;
  launcher_model_volume_delta(m.get(), 5);
  EXPECT_EQ(s.volume, 100);
  s.volume = 3;
  launcher_model_volume_delta(m.get(), -5);
  EXPECT_EQ(s.volume, 0);
  launcher_model_volume_delta(m.get(), INT32_MIN);
  EXPECT_EQ(s.volume, 0);

  s.interp_fps = 0;
  EXPECT_STREQ(launcher_model_interp_fps_label(m.get()), "Display refresh");
  s.antialiasing = 3;
  EXPECT_STREQ(launcher_model_aa_label(m.get()), "On");
  // A width of 0 is shown as 960; with aspect 2, 1280 is paired with 548.
  s.window_width = 0;
  s.aspect_index = 0;
  EXPECT_STREQ(launcher_model_window_size_label(m.get()), "960 \xC3\x97 720");
  s.window_width = 1280;
  s.aspect_index = 2;
  EXPECT_STREQ(launcher_model_window_size_label(m.get()), "1280 \xC3\x97 548");
  // The label shows 30 as 15, the same value the cycle turns 30 into.
  s.rewind_interval = 30;
  EXPECT_STREQ(launcher_model_rewind_interval_label(m.get()), "15");
  s.rewind_interval = 8;
  EXPECT_STREQ(launcher_model_rewind_interval_label(m.get()), "8");
  s.window_scale = 0;
  EXPECT_STREQ(launcher_model_scale_label(m.get()), "1x");
  s.audio_rate = 44100;
  EXPECT_STREQ(launcher_model_freq_label(m.get()), "44100 Hz");

  // Every interval the cycle offers survives restoring defaults.
  m->has_host_defaults = 1;
  for (int i = 0; i < 6; i++) {
    launcher_model_cycle_rewind_interval(m.get());
    int32_t offered = s.rewind_interval;
    m->host_defaults = s;
    launcher_model_restore_defaults(m.get());
    EXPECT_EQ(s.rewind_interval, offered);
  }

  // Aspect: only 16:9 alternates 0 and 1, only 21:9 alternates 0 and 2.
  m->aspect_flags = 2;
  s.aspect_index = 0;
  launcher_model_cycle_aspect(m.get());
  EXPECT_EQ(s.aspect_index, 1);
  launcher_model_cycle_aspect(m.get());
  EXPECT_EQ(s.aspect_index, 0);
  m->aspect_flags = 4;
  launcher_model_cycle_aspect(m.get());
  EXPECT_EQ(s.aspect_index, 2);
  launcher_model_cycle_aspect(m.get());
  EXPECT_EQ(s.aspect_index, 0);

  // View mode without aspect modes: Native, 16:9 fixed, Adaptive, Native.
  m->aspect_flags = 0;
  m->widescreen_offered = 1;
  m->adaptive_view_offered = 1;
  s.widescreen = 0;
  s.adaptive_view = 0;
  const char *walk[4] = {"Native", "16:9 fixed", "Adaptive", "Native"};
  EXPECT_STREQ(launcher_model_view_mode_label(m.get()), walk[0]);
  for (int i = 1; i < 4; i++) {
    launcher_model_cycle_view_mode(m.get());
    EXPECT_STREQ(launcher_model_view_mode_label(m.get()), walk[i]);
  }
}

}  // namespace
