// The event loop's capture path as a table: each case starts one kind of capture, feeds one raw
// event and checks what reached the binding stores and whether the capture goes on.
#include <gtest/gtest.h>

#include <string>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_services.h"
#include "tests/launcher/launcher_model_fixture.h"

namespace {

// Every recorder store appends "name arg arg ..." here, with "; " between calls, so one string
// comparison checks both which stores ran and their order; each case clears it first.
std::string g_calls;
// Bitmask that held() reports for any pad; each case copies its Case::held into it, and the chord
// case sets bit 9.
uint32_t g_held_mask;
// Returned by at_rest(); pad captures run with 1 and release waits with 0, and both tests put it
// back to 1 when they finish.
int g_at_rest = 1;
// Zero-initialised and never assigned, so wants_pad() answers 0 in every case.
int g_wants_pad;

// Builds the text the expected `calls` strings are written in; for example button(…, 1, 3, 4) adds
// "button 1 3 4".
void add(const char *what, std::initializer_list<long> args) {
  if (!g_calls.empty()) g_calls += "; ";
  g_calls += what;
  for (long a : args) g_calls += " " + std::to_string(a);
}
void set_button(launcher_model *, int p, int i, int32_t c) { add("button", {p, i, c}); }
void set_pad_button(launcher_model *, int p, int i, int k, int x, int d) { add("pad", {p, i, k, x, d}); }
void set_hotkey(launcher_model *, int i, int32_t k, uint16_t m) { add("hotkey", {i, k, m}); }
void set_camera(launcher_model *, int a, int32_t s) { add("camera", {a, s}); }
void set_slot(launcher_model *, int p, int i, int s, int32_t c) { add("slot", {p, i, s, c}); }
void set_field(launcher_model *, int p, int i, int s, int k, int c) { add("field", {p, i, s, k, c}); }
int wants_pad(const launcher_model *, int) { return g_wants_pad; }
uint32_t held(int32_t) { return g_held_mask; }
int at_rest(int32_t) { return g_at_rest; }
// Aggregate initialisation is positional, so this order has to match the field order of
// launcher_capture_ops.
const launcher_capture_ops kRecorder = {set_button, set_pad_button, set_hotkey, set_camera,
                                        set_slot,   set_field,      wants_pad,  held,
                                        at_rest};

// Chooses how the switch in EventsByCaptureKind opens the capture before the event is fed.
enum Start { kKey, kPad, kAssistKey, kAssistPad, kHotkey, kCamera, kWaitRelease };

// Each builder zeroes the whole event, so any field a case does not set reads as 0.
launcher_capture_event key(int32_t scancode, int32_t keycode, uint16_t mods = 0) {
  launcher_capture_event e = {};
  e.kind = LAUNCHER_EV_KEY_DOWN, e.scancode = scancode, e.keycode = keycode, e.modifiers = mods;
  return e;
}
launcher_capture_event axis(int a, int v) {
  launcher_capture_event e = {};
  // Pad events carry pad_id 7, the same id each case puts in pad_instance_ids[0].
  e.kind = LAUNCHER_EV_PAD_AXIS, e.axis = a, e.value = v, e.pad_id = 7;
  return e;
}
launcher_capture_event pad(int b, int kind = LAUNCHER_EV_PAD_DOWN) {
  launcher_capture_event e = {};
  e.kind = kind, e.button = b, e.pad_id = 7;
  return e;
}
launcher_capture_event mouse(int b) {
  launcher_capture_event e = {};
  e.kind = LAUNCHER_EV_MOUSE_DOWN, e.mouse_button = b;
  return e;
}

// One row: the console id, how the capture starts, the event, the held mask, the expected recorder
// text, whether a capture is still active afterwards, and the expected return of
// launcher_capture_handle.
struct Case {
  const char *what;
  const char *console;
  Start start;
  launcher_capture_event event;
  uint32_t held;
  const char *calls;
  bool still_capturing;
  int used;
};

TEST(LauncherCapture, EventsByCaptureKind) {
  const Case cases[] = {
      {"Escape cancels a key capture", "snes", kKey, key(41, 27), 0, "", false, 1},
      {"Escape cancels a hotkey capture", "snes", kHotkey, key(41, 27), 0, "", false, 1},
      {"Escape cancels a camera capture", "snes", kCamera, key(41, 27), 0, "", false, 1},
      {"a key binds the player's button", "snes", kKey, key(4, 'a'), 0, "button 1 3 4", false, 1},
      {"a mouse click during a one-slot key capture is dropped", "snes", kKey, mouse(1), 0, "", true, 0},
      {"a pad button during a key capture is dropped", "snes", kKey, pad(0), 0, "", true, 0},
      {"an snes key the host keeps reaches no store", "snes", kKey, key(69, 0x40000045), 0, "", false, 1},
      {"psx keys go to the slot store", "psx", kKey, key(4, 'a'), 0, "slot 1 3 0 4", false, 1},
      {"psx keeps no host keys", "psx", kKey, key(69, 0x40000045), 0, "slot 1 3 0 69", false, 1},
      {"psx mouse buttons bind as 512 + n", "psx", kKey, mouse(2), 0, "slot 1 3 0 514", false, 1},
      {"n64 keys go to the input fields", "n64", kKey, key(4, 'a'), 0, "field 1 3 0 1 4", false, 1},
      {"camera key", "nes", kCamera, key(5, 'b'), 0, "camera 2 5", false, 1},
      {"camera ignores pads", "nes", kCamera, pad(1), 0, "", true, 0},
      {"Ctrl alone binds no hotkey", "snes", kHotkey, key(224, 0x400000e0, 0x40), 0, "", true, 0},
      {"Ctrl+F binds F with Ctrl", "snes", kHotkey, key(9, 'f', 0x40), 0, "hotkey 9 102 64", false, 1},
      {"the FPS hotkey may not be F1", "snes", kHotkey, key(58, 0x4000003a), 0, "", false, 1},
      {"a stick nudge of 19999 binds nothing", "snes", kPad, axis(1, 19999), 0, "", true, 0},
      {"20000 binds the axis positive", "snes", kPad, axis(1, 20000), 0, "pad 1 3 2 1 1", false, 1},
      {"-20000 binds the axis negative", "snes", kPad, axis(1, -20000), 0, "pad 1 3 2 1 -1", false, 1},
      {"a pad button binds", "snes", kPad, pad(2), 0, "pad 1 3 1 2 0", false, 1},
      {"a pad release is dropped", "snes", kPad, pad(2, LAUNCHER_EV_PAD_UP), 0, "", true, 0},
      {"keys during a pad capture are dropped", "snes", kPad, key(4, 'a'), 0, "", true, 0},
      {"psx direction inputs take only their D-pad button", "psx", kPad, pad(0), 0, "", true, 0},
      {"psx direction input 3 takes D-pad right", "psx", kPad, pad(14), 0, "pad 1 3 1 14 0", false, 1},
      {"psx sticks count only for stick inputs", "psx", kPad, axis(0, 30000), 0, "", true, 0},
      {"psx triggers count for every input", "psx", kPad, axis(4, 30000), 0, "pad 1 3 2 4 1", false, 1},
      {"a release wait binds nothing", "snes", kWaitRelease, pad(2), 0, "", true, 1},
      {"an assist key stores the scancode", "snes", kAssistKey, key(6, 'c'), 0, "", false, 1},
      {"an assist axis", "snes", kAssistPad, axis(2, -25000), 0, "", false, 1},
      {"an assist chord", "snes", kAssistPad, pad(1), 1u << 9, "", false, 1},
      {"a lone Back keeps listening", "snes", kAssistPad, pad(4), 0, "", true, 1},
  };
  // Binding stores now only log to g_calls; the real ops are put back once the loop ends.
  g_launcher_capture_ops = &kRecorder;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh model for each case, so no capture state carries from one row to the next.
    lmtest::ModelPtr m = lmtest::new_model();
    launcher_model_init(m.get(), nullptr, nullptr, nullptr);
    m->console = launcher_console_by_id(c.console);
    m->pad_instance_ids[0] = 7;
    // Offering assist binds with a count of 4 lets both assist starts use index 2.
    m->assist_binds_offered = 1;
    m->assist_bind_count = 4;
    g_calls.clear();
    g_held_mask = c.held;
    switch (c.start) {
      // capture_mouse_ok is set for key captures, so in the psx mouse case a click binds, as 512 +
      // 2 = 514.
      case kKey: m->capturing = 1, m->capture_index = 3, m->capture_mouse_ok = 1; break;
      case kPad:
      case kWaitRelease:
        m->capturing = 1, m->capture_index = 3, m->capture_pad = 1;
        // The release-wait start sets the flag and marks the pad as not at rest, so the flag must
        // still be 1 after the event.
        m->map_all_release_wait = c.start == kWaitRelease;
        g_at_rest = c.start == kWaitRelease ? 0 : 1;
        break;
      case kAssistKey: launcher_model_begin_assist_capture(m.get(), 2, 0); break;
      case kAssistPad: launcher_model_begin_assist_capture(m.get(), 2, 1); break;
      case kHotkey: m->hotkey_capture = 1, m->hotkey_index = 9; break;
      case kCamera: m->camera_capture = 1, m->camera_index = 2; break;
    }
    // Guards the row: if the start did not open a capture, the checks below would test nothing.
    ASSERT_TRUE(launcher_capture_active(m.get()));
    EXPECT_EQ(launcher_capture_handle(m.get(), &c.event), c.used);
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_EQ(launcher_capture_active(m.get()) != 0, c.still_capturing);
    // Assist results go into settings, not through the recorder, so they are checked on the model
    // directly.
    if (c.start == kAssistKey) { EXPECT_EQ(m->settings.assist_keys[2], 6); }
    if (!strcmp(c.what, "an assist axis")) { EXPECT_EQ(m->settings.assist_pad_codes[2], 104); }
    // The chord's expected code is 1000 + (held bit 9 = 0x200 | pressed button 1 = 0x2) = 1000 +
    // 0x202.
    if (!strcmp(c.what, "an assist chord")) { EXPECT_EQ(m->settings.assist_pad_codes[2], 1000 + 0x202); }
    if (c.start == kWaitRelease) { EXPECT_EQ(m->map_all_release_wait, 1); }
  }
  g_at_rest = 1;
  g_launcher_capture_ops = &kLauncherCaptureOps;
}

// Release waits are settled by launcher_capture_upkeep polling at_rest, not by events.
TEST(LauncherCapture, ReleaseWaitEndsOnceThePadRests) {
  g_launcher_capture_ops = &kRecorder;
  lmtest::ModelPtr m = lmtest::new_model();
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  m->pad_instance_ids[0] = 7;
  m->capturing = m->capture_pad = m->map_all_release_wait = 1;
  g_at_rest = 0;
  // The pad is still away from rest, so the wait stays on.
  launcher_capture_upkeep(m.get());
  EXPECT_EQ(m->map_all_release_wait, 1);
  g_at_rest = 1;
  launcher_capture_upkeep(m.get());
  EXPECT_EQ(m->map_all_release_wait, 0);
  // psx: a held D-pad direction binds the direction input it belongs to.
  m->console = launcher_console_by_id("psx");
  m->capture_index = 1;
  g_calls.clear();
  g_held_mask = 1u << 12;
  // The held button is reported through upkeep alone; it binds and the capture ends, with no event
  // fed.
  launcher_capture_upkeep(m.get());
  EXPECT_EQ(g_calls, "pad 1 1 1 12 0");
  EXPECT_EQ(m->capturing, 0);
  g_held_mask = 0;
  g_launcher_capture_ops = &kLauncherCaptureOps;
}

// Runs on the real ops: with no capture open, and with a null model, handle consumes nothing and
// returns 0.
TEST(LauncherCapture, NothingRunsOutsideACapture) {
  lmtest::ModelPtr m = lmtest::new_model();
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  const launcher_capture_event e = key(41, 27);
  EXPECT_FALSE(launcher_capture_active(m.get()));
  EXPECT_EQ(launcher_capture_handle(m.get(), &e), 0);
  EXPECT_EQ(launcher_capture_handle(nullptr, &e), 0);
}

}  // namespace
