// Pacing against an injected clock, the input gate across overlay toggles and focus, the
// keyboard map, the first gamepad through a virtual joystick, and the main loop's events.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include "host/host_app.h"
#include "host/keybinds.h"

// An overlay the tests control: whether it is open and whether it takes events.
static bool s_overlay_open, s_overlay_takes, s_overlay_toggles;
// Tests the host's frame pacer, input gate, keyboard and gamepad mapping and main-loop event
// handling, with the runtime overlay replaced by hooks that three static flags drive. The pacer is
// fed explicit nanosecond timestamps instead of a real clock, so a test can trace steps and the
// leftover accumulator exactly. Gamepad tests attach an SDL virtual joystick and reset the global
// host state before and after. Event tests pass hand-built SDL events to the loop handler and
// inspect the loop's running flag and the opened pad.
static bool overlay_is_open(HovraRuntimeUiContext *) { return s_overlay_open; }
static bool overlay_handle_event(HovraRuntimeUiContext *, const SDL_Event *) {
  if (s_overlay_toggles) s_overlay_open = !s_overlay_open;
  return s_overlay_takes;
}
// Runs during static initialisation, so the hooks are in place before any test calls the loop
// handler.
[[maybe_unused]] static const bool s_overlay_installed = [] {
  g_hovra_overlay_ops.is_open = overlay_is_open;
  g_hovra_overlay_ops.handle_event = overlay_handle_event;
  return true;
}();

// From the first case below, P = (40,000,000 − 6,721,472) / 2 = 16,639,264 ns, so three periods
// are 49,917,792 ns and 60,000,000 ns lies beyond them.
static const uint64_t P = kHovraGamePeriodNs;

TEST(Pacing, StepsAccumulatorAndCatchUpReset) {
  struct Case {
    uint64_t accumulator, elapsed;
    int steps;
    uint64_t left;
  } cases[] = {
      {0, 40000000, 2, 6721472},      // two periods and a remainder
      {0, 60000000, 1, 0},            // more than three periods behind: one step, clock restarted
      {0, 3 * P, 3, 0},               // exactly three periods still catch up
      {P - 1, 3 * P, 3, P - 1},       // at most three steps run, the rest stays due
      {0, P - 1, 0, P - 1},
  };
  // Each case starts a pacer at 1,000 ns, sets its accumulator, then steps once at 1,000 +
  // elapsed; P − 1 already due plus 3P elapsed hits the three-step cap and keeps P − 1 due.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.elapsed);
    HovraPacer p;
    HovraPacerStart(&p, 1000);
    p.accumulator = c.accumulator;
    uint32_t word;
    // The arguments after the time are overlay open, window focused and the input word seen this
    // iteration; the word handed to the game is written through the last pointer.
    EXPECT_EQ(HovraPacerStep(&p, 1000 + c.elapsed, false, true, 0, &word), c.steps);
    EXPECT_EQ(p.accumulator, c.left);
  }
  HovraPacer p;
  HovraPacerStart(&p, 5000);
  uint32_t word;
  // A fresh pacer steps once immediately with no elapsed time, so the first frame is not held back
  // a period.
  EXPECT_EQ(HovraPacerStep(&p, 5000, false, true, 0, &word), 1) << "the first iteration runs one step at once";
  EXPECT_EQ(HovraPacerStep(&p, 4000, false, true, 0, &word), 0) << "a clock going backwards adds nothing";
}

TEST(Pacing, TapsCarryOverOverlayPausesAndFocusDropsThem) {
  HovraPacer p;
  HovraPacerStart(&p, 0);
  p.accumulator = 0;
  uint32_t word;
  // A tap seen during an iteration without a step reaches the next step.
  ASSERT_EQ(HovraPacerStep(&p, P / 2, false, true, 0x100, &word), 0);
  // At P the accumulator reaches one period, so a step runs and receives the 0x100 tap from the
  // iteration before.
  ASSERT_EQ(HovraPacerStep(&p, P, false, true, 0, &word), 1);
  EXPECT_EQ(word, 0x100u);
  // Overlay open: nothing runs, the carried input is dropped, and the clock restarts with one
  // step when it closes, however long it was open.
  ASSERT_EQ(HovraPacerStep(&p, P + P / 2, false, true, 0x200, &word), 0);
  EXPECT_EQ(HovraPacerStep(&p, 2 * P, true, true, 0, &word), 0);
  EXPECT_EQ(HovraPacerSleepNs(&p, 2 * P), P) << "a paused iteration sleeps one full period";
  // Only 1 ns after the paused iteration, yet one step runs because closing the overlay restarts
  // the clock; the 0x200 seen before the pause is gone and the accumulator starts again at 0.
  EXPECT_EQ(HovraPacerStep(&p, 2 * P + 1, false, true, 0, &word), 1);
  EXPECT_EQ(word, 0u);
  EXPECT_EQ(p.accumulator, 0u);
  // Without focus the carried input is dropped.
  ASSERT_EQ(HovraPacerStep(&p, 2 * P + 2, false, true, 0x800, &word), 0);
  // From 2P + 1 the accumulator gains 1 and then P − 1, reaching exactly P at 3P + 1, so one step
  // runs, but without focus the 0x800 tap is dropped.
  ASSERT_EQ(HovraPacerStep(&p, 3 * P + 1, false, false, 0, &word), 1);
  EXPECT_EQ(word, 0u);
  // The sleep aims at the next period boundary.
  HovraPacerStart(&p, 0);
  p.accumulator = 1000;
  // With 1,000 ns already due and 500 ns since the start, the next boundary is P − 1,500 ns away;
  // once time is past the boundary the sleep is 0.
  EXPECT_EQ(HovraPacerSleepNs(&p, 500), P - 1000 - 500);
  EXPECT_EQ(HovraPacerSleepNs(&p, 2 * P), 0u);
}

// Buttons held when the overlay opens stay masked until released: with 0x001 still held, pressing
// 0x002 gives only 0x002, and 0x001 passes again only after an iteration where it was up.
TEST(Input, HeldButtonsStayHiddenAcrossOverlayTogglesAndWithoutFocus) {
  HovraInputGate g = {};
  EXPECT_EQ(HovraInputGateStep(&g, 0x001, false, true), 0x001u);
  EXPECT_EQ(HovraInputGateStep(&g, 0x001, true, true), 0x000u) << "held while the overlay opens";
  EXPECT_EQ(HovraInputGateStep(&g, 0x001, false, true), 0x000u) << "still held while it closes";
  EXPECT_EQ(HovraInputGateStep(&g, 0x003, false, true), 0x002u) << "a new button passes";
  EXPECT_EQ(HovraInputGateStep(&g, 0x002, false, true), 0x002u);
  EXPECT_EQ(HovraInputGateStep(&g, 0x003, false, true), 0x003u) << "released and pressed again";
  EXPECT_EQ(HovraInputGateStep(&g, 0x003, false, false), 0x000u) << "no input without focus";
}

// The key state array is indexed by scancode and its length is the second argument; a key counts
// only when its scancode is below that length, so 511 needs a length of at least 512.
TEST(Input, KeyboardMapUsesTheBindTable) {
  int32_t table[kHovraKeyBindTableSize];
  HovraKeyBindsDefaults(table, kHovraKeyBindTableSize);
  bool keys[600] = {};
  EXPECT_EQ(HovraKeyboardWord(keys, 600, table), 0u);
  for (const HovraKeyBindButton &b : kHovraKeyBindButtons) {
    SCOPED_TRACE(b.name);
    keys[b.default_scancode] = true;
    EXPECT_EQ(HovraKeyboardWord(keys, 600, table), (uint32_t)b.bit);
    keys[b.default_scancode] = false;
  }
  keys[kHovraKeyBindButtons[0].default_scancode] = true;
  keys[kHovraKeyBindButtons[1].default_scancode] = true;
  EXPECT_EQ(HovraKeyboardWord(keys, 600, table), (uint32_t)(kHovraKeyBindButtons[0].bit | kHovraKeyBindButtons[1].bit));
  EXPECT_EQ(HovraKeyboardWord(keys, 0, table), 0u);
  keys[511] = true;
  // The bind table is indexed by scancode too, so setting entry 511 to 0x008 binds that key
  // directly.
  table[511] = 0x008;
  EXPECT_NE(HovraKeyboardWord(keys, 600, table) & 0x008u, 0u) << "scancodes up to 511 count";
  EXPECT_EQ(HovraKeyboardWord(keys, 511, table) & 0x008u, 0u) << "never past the state array";
}

// Each test gets a fresh SDL gamepad subsystem with one virtual pad carrying every standard axis
// and button, and starts and ends with an empty host state so no opened pad carries over.
struct GamepadTest : ::testing::Test {
  SDL_JoystickID id = 0;
  SDL_Joystick *joy = nullptr;
  void SetUp() override {
    ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "Test Pad";
    id = SDL_AttachVirtualJoystick(&desc);
    ASSERT_NE(id, 0u) << SDL_GetError();
    joy = SDL_OpenJoystick(id);
    ASSERT_NE(joy, nullptr);
    g_hovra_host = HovraHost{};
  }
  void TearDown() override {
    HovraCloseGamepad();
    if (joy) SDL_CloseJoystick(joy);
    if (id) SDL_DetachVirtualJoystick(id);
    SDL_Quit();
    g_hovra_host = HovraHost{};
  }
  // SDL_UpdateJoysticks makes the virtual state visible to the reads that follow.
  void set(SDL_GamepadButton b, bool down) {
    SDL_SetJoystickVirtualButton(joy, b, down);
    SDL_UpdateJoysticks();
  }
  void axis(SDL_GamepadAxis a, int16_t v) {
    SDL_SetJoystickVirtualAxis(joy, a, v);
    SDL_UpdateJoysticks();
  }
};

TEST_F(GamepadTest, FirstGamepadButtonsAndStick) {
  HovraOpenGamepad();
  ASSERT_NE(g_hovra_host.gamepad, nullptr);
  HovraSettings s;
  HovraSettingsDefaults(&s);
  // Source 2 reads the gamepad, 1 the keyboard and 0 nothing, as the checks at the end show.
  s.Player1Source = 2;
  s.Deadzone1 = 50;
  struct Case {
    SDL_GamepadButton button;
    uint32_t bit;
  } cases[] = {{SDL_GAMEPAD_BUTTON_SOUTH, 0x001},         {SDL_GAMEPAD_BUTTON_EAST, 0x100},
               {SDL_GAMEPAD_BUTTON_WEST, 0x002},          {SDL_GAMEPAD_BUTTON_NORTH, 0x200},
               {SDL_GAMEPAD_BUTTON_BACK, 0x004},          {SDL_GAMEPAD_BUTTON_START, 0x008},
               {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, 0x400}, {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, 0x800},
               {SDL_GAMEPAD_BUTTON_DPAD_UP, 0x010},       {SDL_GAMEPAD_BUTTON_DPAD_DOWN, 0x020},
               {SDL_GAMEPAD_BUTTON_DPAD_LEFT, 0x040},     {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, 0x080},
               {SDL_GAMEPAD_BUTTON_GUIDE, 0},             {SDL_GAMEPAD_BUTTON_LEFT_STICK, 0}};
  // Guide and left-stick press map to no bit; every other listed button maps to exactly one bit.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button);
    set(c.button, true);
    EXPECT_EQ(HovraReadPlayerInput(&s), c.bit);
    set(c.button, false);
  }
  // With a 50 % dead zone the threshold is 16,384: −16,385 is past it to the left (0x040), while
  // 16,384 itself does not register.
  axis(SDL_GAMEPAD_AXIS_LEFTX, -16385);
  EXPECT_EQ(HovraReadPlayerInput(&s), 0x040u);
  axis(SDL_GAMEPAD_AXIS_LEFTX, 16384);
  EXPECT_EQ(HovraReadPlayerInput(&s), 0u) << "the threshold itself is not beyond it";
  axis(SDL_GAMEPAD_AXIS_LEFTY, 32767);
  s.Deadzone1 = 100;
  EXPECT_EQ(HovraReadPlayerInput(&s), 0u) << "a 100 % dead zone takes no direction";
  s.Deadzone1 = 0;
  // With no dead zone the full-down Y axis (0x020) and the X axis still at 16,384 (0x080) both
  // register.
  EXPECT_EQ(HovraReadPlayerInput(&s), 0x020u | 0x080u);
  s.Player1Source = 1;
  EXPECT_EQ(HovraReadPlayerInput(&s) & 0x0A0u, 0u) << "the keyboard source ignores the pad";
  s.Player1Source = 0;
  EXPECT_EQ(HovraReadPlayerInput(&s), 0u);
}

// The handler acts only on events whose instance id is the open pad's; the toggling overlay stub
// shows whether a button event reached the overlay.
TEST_F(GamepadTest, EventsOfOtherPadsAreDroppedAndRemovalClosesTheOpenPad) {
  HovraSettings s;
  HovraSettingsDefaults(&s);
  s.Player1Source = 2;
  g_hovra_host.settings = &s;
  HovraLoop loop = {true, 0};
  SDL_Event e = {};
  e.type = SDL_EVENT_GAMEPAD_ADDED;
  e.gdevice.which = id;
  HovraLoopHandleEvent(&loop, &e);
  ASSERT_NE(g_hovra_host.gamepad, nullptr) << "a pad plugged in opens while the source is the gamepad";
  s_overlay_takes = true;
  s_overlay_toggles = true;
  e = {};
  e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
  e.gbutton.which = id + 1000;
  HovraLoopHandleEvent(&loop, &e);
  EXPECT_FALSE(s_overlay_open) << "a second pad's button never reaches the overlay";
  e.gbutton.which = id;
  HovraLoopHandleEvent(&loop, &e);
  EXPECT_TRUE(s_overlay_open);
  // Clears the overlay flags so later tests see a closed overlay that takes nothing.
  s_overlay_open = s_overlay_takes = s_overlay_toggles = false;
  e = {};
  e.type = SDL_EVENT_GAMEPAD_REMOVED;
  e.gdevice.which = id + 1000;
  HovraLoopHandleEvent(&loop, &e);
  EXPECT_NE(g_hovra_host.gamepad, nullptr);
  e.gdevice.which = id;
  HovraLoopHandleEvent(&loop, &e);
  EXPECT_EQ(g_hovra_host.gamepad, nullptr);
  s.Player1Source = 1;
  e.type = SDL_EVENT_GAMEPAD_ADDED;
  HovraLoopHandleEvent(&loop, &e);
  EXPECT_EQ(g_hovra_host.gamepad, nullptr) << "no pad opens for the keyboard source";
  EXPECT_TRUE(loop.running);
}

// Only a quit event or a fresh Escape press that the overlay does not take stops the loop;
// repeats, releases and other keys leave it running.
TEST(MainLoopEvents, QuitAndEscape) {
  g_hovra_host = HovraHost{};
  struct Case {
    SDL_EventType type;
    SDL_Scancode scancode;
    bool repeat, overlay_takes, stops;
  } cases[] = {
      {SDL_EVENT_QUIT, SDL_SCANCODE_UNKNOWN, false, false, true},
      {SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE, false, false, true},
      {SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE, true, false, false},
      {SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE, false, true, false},
      {SDL_EVENT_KEY_UP, SDL_SCANCODE_ESCAPE, false, false, false},
      {SDL_EVENT_KEY_DOWN, SDL_SCANCODE_A, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " repeat " << c.repeat << " taken " << c.overlay_takes);
    s_overlay_takes = c.overlay_takes;
    HovraLoop loop = {true, 0};
    SDL_Event e = {};
    e.type = c.type;
    e.key.scancode = c.scancode;
    e.key.repeat = c.repeat;
    HovraLoopHandleEvent(&loop, &e);
    EXPECT_EQ(loop.running, !c.stops);
  }
  s_overlay_takes = false;
}
