/*
 * Tests the runtime settings menu's input logic against an in-memory fake host, without drawing
 * anything. ModelHost stands in for the game: it holds values and texts by item id, logs set,
 * action, open and close calls, and has switches that make callbacks fail. model_desc ties the
 * callbacks to kModelItems. Menu builds a menu from that description and frees it on destruction.
 * Tests drive the menu through zevaze_runtime_ui_handle_input, then check the host's log, values
 * and save count, and the menu's public state fields.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "launcher/menu/runtime_ui.h"

namespace {

// A fake host: values by item id, a log of calls, and switches to make callbacks fail.
struct ModelHost {
  // Values keyed by item id. A missing key makes model_get_value fail, so a test can reach the "no
  // value" path by erasing an entry.
  std::map<std::string, int> values;
  std::map<std::string, std::string> texts;
  // Each set_value, action, open and close call appends one line. Tests count these lines to prove
  // whether a callback ran.
  std::vector<std::string> log;
  std::string disabled;  // id of an item the enabled callback refuses
  // Each switch makes the matching callback return 0 from then on. The fake still counts saves and
  // logs sets when these switches are on.
  bool get_fails = false, set_fails = false, action_fails = false, save_fails = false;
  // Counts every save call, whether it succeeded or failed.
  int saves = 0;
};

ModelHost *model_host(void *u) { return static_cast<ModelHost *>(u); }

int model_get_value(void *u, const zevaze_runtime_ui_item *it, int *v) {
  if (model_host(u)->get_fails || !model_host(u)->values.count(it->id)) return 0;
  *v = model_host(u)->values[it->id];
  return 1;
}
// Logs before checking set_fails, so a refused set still shows in the log with the value the menu
// asked for.
int model_set_value(void *u, const zevaze_runtime_ui_item *it, int v) {
  model_host(u)->log.push_back(std::string("set ") + it->id + "=" + std::to_string(v));
  if (model_host(u)->set_fails) return 0;
  model_host(u)->values[it->id] = v;
  return 1;
}
int action(void *u, const zevaze_runtime_ui_item *it) {
  model_host(u)->log.push_back(std::string("action ") + it->id);
  return model_host(u)->action_fails ? 0 : 1;
}
// Returns 1 for every item except the one whose id equals disabled. With disabled empty, no item
// id matches, so all items are enabled.
int enabled(void *u, const zevaze_runtime_ui_item *it) { return model_host(u)->disabled != it->id; }
int model_save(void *u) {
  model_host(u)->saves++;
  return model_host(u)->save_fails ? 0 : 1;
}
// Logs "open" or "close" for each transition the menu reports. Tests compare this sequence to
// prove the host is told once per change.
void open_changed(void *u, int open) { model_host(u)->log.push_back(open ? "open" : "close"); }
// Fails for ids with no stored text. snprintf cuts the text to cap - 1 characters and still
// terminates it, which TextItems relies on for "Ren".
int model_get_text(void *u, const zevaze_runtime_ui_item *it, char *buf, size_t cap) {
  if (!model_host(u)->texts.count(it->id)) return 0;
  snprintf(buf, cap, "%s", model_host(u)->texts[it->id].c_str());
  return 1;
}
int model_commit_text(void *u, const zevaze_runtime_ui_item *it, const char *text) {
  model_host(u)->texts[it->id] = text;
  return 1;
}

// Option labels for the choice items. Each item gives its option count next to its array.
const char *const kWindow[] = {"Windowed", "Fullscreen"};
const char *const kModelStyles[] = {"Original", "Enhanced", "Vivid", "Black & White"};
const char *const kModelWide[] = {"Original", "16:9", "32:9"};
// Sparse labels whose stored values come from kModelSparseValues (0 and 2), not from their
// indexes. Value 1 matches no option, which the sparse adjusting cases use.
const char *const kModelSparse[] = {"Zero", "Two"};
const int32_t kModelSparseValues[] = {0, 2};

// Thirteen items in the shape of the game host's own menu, plus one that tests use for
// text editing in a separate fixture.
const zevaze_runtime_ui_item kModelItems[] = {
    {"display.fullscreen", "Display", "Fullscreen", "Windowed or fullscreen.", 2, 0, 1, 1,
     kWindow, 2, nullptr},
    {"display.window_scale", "Display", "Window scale", "", 1, 1, 8, 1, nullptr, 0, nullptr},
    {"display.widescreen", "Display", "Widescreen", nullptr, 2, 0, 2, 1, kModelWide, 3, nullptr},
    {"display.linear", "Display", "Linear filter", nullptr, 0, 0, 1, 1, nullptr, 0, nullptr},
    {"display.aspect", "Display", "Ignore aspect", nullptr, 0, 0, 1, 1, nullptr, 0, nullptr},
    {"graphics.style", "Graphics", "Visual style", "Colour treatment.", 2, 0, 3, 1, kModelStyles, 4,
     nullptr},
    {"graphics.fps", "Graphics", "Show FPS", nullptr, 0, 0, 1, 1, nullptr, 0, nullptr},
    {"audio.enabled", "Audio", "Audio", nullptr, 0, 0, 1, 1, nullptr, 0, nullptr},
    {"audio.volume", "Audio", "Volume", "Mixer volume.", 1, 0, 100, 5, nullptr, 0, nullptr},
    {"input.deadzone", "", "Deadzone", nullptr, 1, 0, 100, 0, nullptr, 0, nullptr},
    {"input.sparse", nullptr, "Sparse", nullptr, 2, 0, 2, 1, kModelSparse, 2, kModelSparseValues},
    {"system.resume", "System", "Resume game", nullptr, 3, 0, 0, 0, nullptr, 0, nullptr},
    {"system.reset", "System", "Reset game", "Reset the console.", 3, 0, 0, 0, nullptr, 0,
     nullptr},
};
// Thirteen items, because the text item lives in separate tests.
const size_t kItemCount = sizeof kModelItems / sizeof kModelItems[0];

// Section indexes in first-seen order.
enum { kDisplay, kGraphics, kAudio, kSettings, kSystem };

// Wires every callback except get_text and commit_text to the fake host. Tests that need text add
// those two themselves.
zevaze_runtime_ui_desc model_desc(ModelHost *host) {
  zevaze_runtime_ui_desc d = {};
  d.title = "Hovra";
  d.subtitle = "Runtime Settings";
  d.items = kModelItems;
  d.item_count = kItemCount;
  d.user = host;
  d.get_value = model_get_value;
  d.set_value = model_set_value;
  d.action = action;
  d.enabled = enabled;
  d.save = model_save;
  d.open_changed = open_changed;
  d.console_id = "snes";
  d.accept_label = "Enter";
  d.back_label = "Backspace";
  return d;
}

struct Menu {
  ModelHost host;
  zevaze_runtime_ui *ui;
  // Gives every choice, range and toggle item a starting value. Action items have none, because
  // model_get_value is never needed for them.
  Menu() {
    host.values = {{"display.fullscreen", 0}, {"display.window_scale", 3},
                   {"display.widescreen", 0}, {"display.linear", 0},
                   {"display.aspect", 1},     {"graphics.style", 0},
                   {"graphics.fps", 0},       {"audio.enabled", 1},
                   {"audio.volume", 98},      {"input.deadzone", 10},
                   {"input.sparse", 1}};
    zevaze_runtime_ui_desc d = model_desc(&host);
    ui = zevaze_runtime_ui_create(&d);
  }
  ~Menu() { zevaze_runtime_ui_destroy(ui); }
  // Sends a press, which passes 1 as the pressed argument. A repeat of 1 stands for a held key.
  int press(int code, int repeat = 0) { return zevaze_runtime_ui_handle_input(ui, code, 1, repeat); }
  // Enters the section through the API, then sets item_index directly to jump to an item without
  // pressing DOWN repeatedly.
  void select(size_t section, size_t item) {
    zevaze_runtime_ui_enter_section(ui, section);
    ui->item_index = item;
  }
  // Returns "" when no item sits at the current position, so tests can index host.values without a
  // null pointer.
  const char *current_id() {
    const zevaze_runtime_ui_item *it =
        zevaze_runtime_ui_section_item(ui, ui->section_index, ui->item_index);
    return it ? it->id : "";
  }
};

// Input codes handed to handle_input, numbered from MENU = 0 up to ACCEPT = 6. Code 42 in the
// transition table falls outside this range.
enum { MENU, BACK, UP, DOWN, LEFT, RIGHT, ACCEPT };

TEST(RuntimeUi, CreateBuildsSectionsInFirstSeenOrder) {
  Menu m;
  ASSERT_TRUE(m.ui);
  ASSERT_EQ(m.ui->section_count, 5u);
  const char *names[] = {"Display", "Graphics", "Audio", "Settings", "System"};
  // Display holds fullscreen, window_scale, widescreen, linear and aspect. Settings is fourth
  // because input.deadzone is the first item seen without a section, and it comes after the audio
  // items.
  size_t counts[] = {5, 2, 2, 2, 2};
  for (size_t s = 0; s < 5; s++) {
    EXPECT_STREQ(m.ui->sections[s], names[s]);
    EXPECT_EQ(zevaze_runtime_ui_section_item_count(m.ui, s), counts[s]);
  }
  // Items with a NULL or empty section are found under "Settings".
  EXPECT_STREQ(zevaze_runtime_ui_section_item(m.ui, kSettings, 0)->id, "input.deadzone");
  EXPECT_STREQ(zevaze_runtime_ui_section_item(m.ui, kSettings, 1)->id, "input.sparse");
  // Indexes past a section's end, or past the last section, give nullptr and a count of 0 rather
  // than failing.
  EXPECT_EQ(zevaze_runtime_ui_section_item(m.ui, kSettings, 2), nullptr);
  EXPECT_EQ(zevaze_runtime_ui_section_item(m.ui, 5, 0), nullptr);
  EXPECT_EQ(zevaze_runtime_ui_section_item_count(m.ui, 5), 0u);
  EXPECT_FALSE(zevaze_runtime_ui_is_open(m.ui));
  EXPECT_EQ(m.ui->section_index, 0u);
  EXPECT_EQ(m.ui->item_index, 0u);
}

TEST(RuntimeUi, CreateRefusesEmptyDescriptions) {
  ModelHost h;
  zevaze_runtime_ui_desc d = model_desc(&h);
  // A null description, zero items, or a null item array each make create return nullptr.
  EXPECT_EQ(zevaze_runtime_ui_create(nullptr), nullptr);
  d.item_count = 0;
  EXPECT_EQ(zevaze_runtime_ui_create(&d), nullptr);
  d.item_count = 3;
  d.items = nullptr;
  EXPECT_EQ(zevaze_runtime_ui_create(&d), nullptr);
}

// One menu is driven through every step in order, so each row starts from the state the row before
// it left. While closed, only a fresh MENU press is taken. While open, every code is taken,
// including releases and unknown codes.
TEST(RuntimeUi, OpenCloseTransitions) {
  struct Step {
    const char *what;
    int code, pressed, repeat;
    int taken;
    bool open_after;
  } steps[] = {
      {"menu repeat while closed is not taken", MENU, 1, 1, 0, false},
      {"other codes while closed are not taken", ACCEPT, 1, 0, 0, false},
      {"menu release while closed is not taken", MENU, 0, 0, 0, false},
      {"menu press opens", MENU, 1, 0, 1, true},
      {"release while open is swallowed", DOWN, 0, 0, 1, true},
      {"menu repeat while open does nothing", MENU, 1, 1, 1, true},
      {"unknown code is swallowed", 42, 1, 0, 1, true},
      {"accept enters the section", ACCEPT, 1, 0, 1, true},
      {"back leaves the section", BACK, 1, 0, 1, true},
      {"back repeat at the list does nothing", BACK, 1, 1, 1, true},
      {"back at the list closes", BACK, 1, 0, 1, false},
      {"menu opens again", MENU, 1, 0, 1, true},
      {"menu closes", MENU, 1, 0, 1, false},
  };
  Menu m;
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(zevaze_runtime_ui_handle_input(m.ui, s.code, s.pressed, s.repeat), s.taken);
    EXPECT_EQ(zevaze_runtime_ui_is_open(m.ui), s.open_after ? 1 : 0);
  }
  // Only the MENU presses and the final BACK change the open state, which gives exactly two open
  // and close pairs.
  EXPECT_EQ(m.host.log, (std::vector<std::string>{"open", "close", "open", "close"}));
  EXPECT_EQ(zevaze_runtime_ui_handle_input(nullptr, MENU, 1, 0), 0);
}

// Two DOWN presses from Display reach Audio. The DOWN inside Audio moves to item 1, so the reopen
// check shows the section is kept while the item and in_section are reset.
TEST(RuntimeUi, OpenAlwaysStartsAtTheSectionListAndKeepsTheSection) {
  Menu m;
  m.press(MENU);
  m.press(DOWN);
  m.press(DOWN);  // Audio
  m.press(ACCEPT);
  m.press(DOWN);
  EXPECT_EQ(m.ui->item_index, 1u);
  zevaze_runtime_ui_close(m.ui);
  EXPECT_EQ(m.ui->in_section, 0);
  zevaze_runtime_ui_open(m.ui);
  EXPECT_EQ(m.ui->section_index, (size_t)kAudio);
  EXPECT_EQ(m.ui->item_index, 0u);
  EXPECT_EQ(m.ui->in_section, 0);
  zevaze_runtime_ui_open(m.ui);  // already open: the host is not told twice
  EXPECT_EQ(m.host.log, (std::vector<std::string>{"open", "close", "open"}));
}

TEST(RuntimeUi, UpAndDownWrapAndActOnRepeats) {
  Menu m;
  m.press(MENU);
  // Over the section list (5 sections).
  m.press(UP);
  // UP from section 0 wraps to the last section, 4. A DOWN repeat from 4 wraps back to 0, so
  // repeats move the cursor.
  EXPECT_EQ(m.ui->section_index, 4u);
  m.press(DOWN, 1);
  EXPECT_EQ(m.ui->section_index, 0u);
  // Accept repeats over the list do not enter.
  m.press(ACCEPT, 1);
  EXPECT_EQ(m.ui->in_section, 0);
  m.press(ACCEPT);
  ASSERT_EQ(m.ui->in_section, 1);
  // Inside Display (5 items).
  m.press(UP);
  EXPECT_EQ(m.ui->item_index, 4u);
  m.press(DOWN);
  EXPECT_EQ(m.ui->item_index, 0u);
  m.press(UP, 1);
  m.press(UP, 1);
  // Two held UP repeats from item 0 go 0 → 4 → 3, so repeats move within a section as well as over
  // the section list.
  EXPECT_EQ(m.ui->item_index, 3u);
  // Left and right at the section list change nothing.
  m.press(BACK);
  m.press(RIGHT);
  // The log still holds only "open" and no save was made, so RIGHT at the section list adjusted
  // nothing.
  EXPECT_TRUE(m.host.log.size() == 1 && m.host.saves == 0);
}

// Each case builds a new menu, puts its item at start, sends one input and expects the given
// value. Volume has step 5: 50 LEFT gives 45, and 98 RIGHT gives 103, clamped to 100. Deadzone has
// step 0, so 10 RIGHT gives 11. Widescreen has 3 options, so 2 RIGHT wraps to 0. Sparse value 1 is
// not among {0, 2}, so both directions land on 2, and 2 RIGHT wraps to 0.
TEST(RuntimeUi, AdjustingValues) {
  struct Case {
    const char *what;
    size_t section, item;
    int code, repeat;
    int start;
    int expect;  // value after; equal to start means no set_value call
  } cases[] = {
      {"toggle flips forward", kDisplay, 3, RIGHT, 0, 0, 1},
      {"toggle flips back", kDisplay, 4, LEFT, 0, 1, 0},
      {"toggle flips on accept", kDisplay, 3, ACCEPT, 0, 1, 0},
      {"toggle ignores held repeats", kDisplay, 3, RIGHT, 1, 0, 0},
      {"range steps", kAudio, 1, LEFT, 0, 50, 45},
      {"range clamps to max", kAudio, 1, RIGHT, 0, 98, 100},
      {"range at max stays", kAudio, 1, RIGHT, 0, 100, 100},
      {"range clamps to min", kAudio, 1, LEFT, 0, 3, 0},
      {"range repeats act", kAudio, 1, RIGHT, 1, 10, 15},
      {"range step 0 counts as 1", kSettings, 0, RIGHT, 0, 10, 11},
      {"choice with labels forward", kDisplay, 2, RIGHT, 0, 1, 2},
      {"choice wraps forward", kDisplay, 2, RIGHT, 0, 2, 0},
      {"choice wraps back", kDisplay, 2, LEFT, 0, 0, 2},
      {"choice accept goes forward", kGraphics, 0, ACCEPT, 0, 3, 0},
      {"option values: value outside forward", kSettings, 1, RIGHT, 0, 1, 2},
      {"option values: value outside back", kSettings, 1, LEFT, 0, 1, 2},
      {"option values: from 2 forward", kSettings, 1, RIGHT, 0, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Menu m;
    m.press(MENU);
    m.select(c.section, c.item);
    // Overwrites the value after opening and selecting, so the case's start is what the adjust
    // reads.
    m.host.values[m.current_id()] = c.start;
    m.press(c.code, c.repeat);
    EXPECT_EQ(m.host.values[m.current_id()], c.expect);
    bool changed = c.expect != c.start;
    // With no change, the log holds only "open". This proves set_value is not called with an
    // unchanged value.
    EXPECT_EQ(m.host.log.size(), changed ? 2u : 1u);  // "open" plus one set
    EXPECT_EQ(m.host.saves, changed ? 1 : 0);
    // A successful set and save starts the status flash at its full frame count. No change leaves
    // it at 0.
    EXPECT_EQ(m.ui->status_frames, changed ? ZEVAZE_RUNTIME_UI_STATUS_FRAMES : 0);
    if (changed) {
      EXPECT_STREQ(m.ui->status_text, "Saved");
    }
  }
}

// A choice with no labels cycles over min..max, here 0..2. 2 forward wraps to 0, and a delta of -7
// from 0 moves back one step, to 2.
TEST(RuntimeUi, ChoiceWithoutOptionsUsesMinToMax) {
  static const zevaze_runtime_ui_item item = {"c", "S", "C", nullptr, 2, 0, 2, 1,
                                              nullptr, 0, nullptr};
  ModelHost h;
  zevaze_runtime_ui_desc d = model_desc(&h);
  d.items = &item;
  d.item_count = 1;
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  ASSERT_TRUE(ui);
  zevaze_runtime_ui_enter_section(ui, 0);
  h.values["c"] = 2;
  zevaze_runtime_ui_adjust_current(ui, 1, 0, 0);
  EXPECT_EQ(h.values["c"], 0);
  zevaze_runtime_ui_adjust_current(ui, -7, 0, 0);  // only the sign counts
  EXPECT_EQ(h.values["c"], 2);
  zevaze_runtime_ui_destroy(ui);
}

// RIGHT on an action and a held ACCEPT must not run it. Only a fresh ACCEPT press does, with log
// size 1 meaning just "open".
TEST(RuntimeUi, ActionsRunOnAcceptOnly) {
  Menu m;
  m.press(MENU);
  m.select(kSystem, 1);
  m.press(RIGHT);
  m.press(ACCEPT, 1);
  EXPECT_EQ(m.host.log.size(), 1u);
  m.press(ACCEPT);
  EXPECT_EQ(m.host.log.back(), "action system.reset");
  EXPECT_STREQ(m.ui->status_text, "Done");
  EXPECT_EQ(m.ui->status_frames, ZEVAZE_RUNTIME_UI_STATUS_FRAMES);
  EXPECT_EQ(m.host.saves, 0);  // actions do not save

  // Clearing the flash first shows that a failed action does not start a new one.
  m.ui->status_frames = 0;
  m.host.action_fails = true;
  m.press(ACCEPT);
  EXPECT_EQ(m.ui->status_frames, 0);
}

// Each case makes RIGHT, LEFT and ACCEPT on audio.volume and expects no set call, the value still
// at 98 and no save.
TEST(RuntimeUi, FailingOrDisabledItemsChangeNothing) {
  struct Case {
    const char *what;
    void (*arrange)(ModelHost &);
  } cases[] = {
      {"disabled item", [](ModelHost &h) { h.disabled = "audio.volume"; }},
      {"get_value fails", [](ModelHost &h) { h.get_fails = true; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Menu m;
    c.arrange(m.host);
    m.press(MENU);
    m.select(kAudio, 1);
    m.press(RIGHT);
    m.press(LEFT);
    m.press(ACCEPT);
    EXPECT_EQ(m.host.log.size(), 1u);
    EXPECT_EQ(m.host.values["audio.volume"], 98);
    EXPECT_EQ(m.host.saves, 0);
  }
  // A disabled action does not run.
  Menu m;
  m.host.disabled = "system.reset";
  m.press(MENU);
  m.select(kSystem, 1);
  m.press(ACCEPT);
  EXPECT_EQ(m.host.log.size(), 1u);
  // set_value failing: no flash, no save.
  Menu f;
  f.host.set_fails = true;
  f.press(MENU);
  f.select(kAudio, 1);
  f.press(LEFT);
  // 98 - 5 = 93 was still asked for. Because the set failed, the value stays 98 in the host, and
  // no save or flash follows.
  EXPECT_EQ(f.host.log.back(), "set audio.volume=93");
  EXPECT_EQ(f.ui->status_frames, 0);
  EXPECT_EQ(f.host.saves, 0);
}

// A change the host applied but could not write: the value stays, the flash says so.
TEST(RuntimeUi, AFailedSaveIsNotReportedAsSaved) {
  // A save failure after a good set keeps the new value (98 → 93), counts one save attempt and
  // flashes "Not saved".
  Menu m;
  m.host.save_fails = true;
  m.press(MENU);
  m.select(kAudio, 1);
  m.press(LEFT);
  EXPECT_EQ(m.host.values["audio.volume"], 93);
  EXPECT_EQ(m.host.saves, 1);
  EXPECT_STREQ(m.ui->status_text, "Not saved");
  EXPECT_EQ(m.ui->status_frames, ZEVAZE_RUNTIME_UI_STATUS_FRAMES);
  // The next change that saves says so again.
  m.host.save_fails = false;
  // 93 → 88 with the save switch off, so the status returns to "Saved".
  m.press(LEFT);
  EXPECT_STREQ(m.ui->status_text, "Saved");

  // Commits text straight through the API with no open menu or section. commit_text still reports
  // 1 while the failed save shows as "Not saved".
  static const zevaze_runtime_ui_item text = {"net.name", "Net", "Name", nullptr, 4, 0, 0, 0,
                                              nullptr, 0, nullptr};
  ModelHost h;
  h.save_fails = true;
  zevaze_runtime_ui_desc d = model_desc(&h);
  d.items = &text;
  d.item_count = 1;
  d.commit_text = model_commit_text;
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  ASSERT_TRUE(ui);
  EXPECT_EQ(zevaze_runtime_ui_commit_text(ui, &text, "Renamed"), 1);
  EXPECT_STREQ(ui->status_text, "Not saved");
  zevaze_runtime_ui_destroy(ui);
}

// A description with items but no callbacks. Every press is still taken once the first MENU opens
// the menu, and value, text and enabled queries fall back to neutral results.
TEST(RuntimeUi, NullCallbacksAreNoOps) {
  zevaze_runtime_ui_desc d = {};
  d.items = kModelItems;
  d.item_count = kItemCount;
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  ASSERT_TRUE(ui);
  for (int code : {MENU, ACCEPT, RIGHT, LEFT, DOWN, ACCEPT, BACK, DOWN, DOWN, DOWN, DOWN, ACCEPT,
                   ACCEPT, RIGHT}) {
    EXPECT_EQ(zevaze_runtime_ui_handle_input(ui, code, 1, 0), 1);
  }
  int v = 7;
  // With no get_value, the query reports failure and leaves the caller's variable at 7.
  EXPECT_EQ(zevaze_runtime_ui_current_value(ui, &kModelItems[0], &v), 0);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(zevaze_runtime_ui_item_enabled(ui, &kModelItems[0]), 1);
  // With no commit_text, committing reports 0.
  EXPECT_EQ(zevaze_runtime_ui_commit_text(ui, &kModelItems[0], "x"), 0);
  char buf[8] = "junk";
  zevaze_runtime_ui_current_text(ui, &kModelItems[0], buf, sizeof buf);
  // With no get_text, the caller's buffer is cleared to "" rather than left holding "junk".
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(ui->status_frames, 0);
  // The menu is still open at destroy. No open_changed callback is set, so nothing is reported.
  zevaze_runtime_ui_destroy(ui);  // open: no open_changed to tell
  // NULL menus are ignored everywhere.
  zevaze_runtime_ui_open(nullptr);
  zevaze_runtime_ui_close(nullptr);
  zevaze_runtime_ui_adjust_current(nullptr, 1, 1, 0);
  zevaze_runtime_ui_enter_section(nullptr, 0);
  zevaze_runtime_ui_leave_section(nullptr);
  zevaze_runtime_ui_destroy(nullptr);
  EXPECT_EQ(zevaze_runtime_ui_is_open(nullptr), 0);
  EXPECT_EQ(zevaze_runtime_ui_section_item_count(nullptr, 0), 0u);
  EXPECT_EQ(zevaze_runtime_ui_section_item(nullptr, 0, 0), nullptr);
  EXPECT_EQ(zevaze_runtime_ui_wants_text_input(nullptr), 0);
}

// Destroying an open menu reports a close after the open, so the host's open and close calls stay
// paired.
TEST(RuntimeUi, DestroyWhileOpenTellsTheHost) {
  ModelHost h;
  zevaze_runtime_ui_desc d = model_desc(&h);
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  zevaze_runtime_ui_open(ui);
  zevaze_runtime_ui_destroy(ui);
  EXPECT_EQ(h.log, (std::vector<std::string>{"open", "close"}));
}

// Type 4 items edit text. Only a fresh ACCEPT on one starts editing, and it seeds text_buffer from
// get_text.
TEST(RuntimeUi, TextItems) {
  static const zevaze_runtime_ui_item items[] = {
      {"net.name", "Net", "Name", nullptr, 4, 0, 0, 0, nullptr, 0, nullptr},
      {"net.host", "Net", "Host", nullptr, 4, 0, 0, 0, nullptr, 0, nullptr},
  };
  ModelHost h;
  h.texts["net.name"] = "Player";
  zevaze_runtime_ui_desc d = model_desc(&h);
  d.items = items;
  d.item_count = 2;
  d.get_text = model_get_text;
  d.commit_text = model_commit_text;
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  ASSERT_TRUE(ui);
  zevaze_runtime_ui_handle_input(ui, MENU, 1, 0);
  zevaze_runtime_ui_handle_input(ui, ACCEPT, 1, 0);
  zevaze_runtime_ui_handle_input(ui, RIGHT, 1, 0);  // no editing from left/right
  EXPECT_EQ(ui->text_editing, 0);
  zevaze_runtime_ui_handle_input(ui, ACCEPT, 1, 1);  // nor from a repeat
  EXPECT_EQ(ui->text_editing, 0);
  zevaze_runtime_ui_handle_input(ui, ACCEPT, 1, 0);
  EXPECT_EQ(ui->text_editing, 1);
  EXPECT_STREQ(ui->text_buffer, "Player");
  EXPECT_EQ(zevaze_runtime_ui_wants_text_input(ui), 1);

  // A commit stores the text through commit_text, then saves and flashes "Saved" as value changes
  // do.
  EXPECT_EQ(zevaze_runtime_ui_commit_text(ui, &items[0], "Renamed"), 1);
  EXPECT_EQ(h.texts["net.name"], "Renamed");
  EXPECT_STREQ(ui->status_text, "Saved");
  EXPECT_EQ(h.saves, 1);

  // A text get_text cannot fill starts empty; closing ends editing.
  zevaze_runtime_ui_handle_input(ui, DOWN, 1, 0);
  strcpy(ui->text_buffer, "stale");
  zevaze_runtime_ui_handle_input(ui, ACCEPT, 1, 0);
  EXPECT_STREQ(ui->text_buffer, "");
  char buf[4];
  zevaze_runtime_ui_current_text(ui, &items[0], buf, sizeof buf);
  // A 4-byte buffer holds three characters plus the terminator.
  EXPECT_STREQ(buf, "Ren");  // cut and terminated
  zevaze_runtime_ui_handle_input(ui, BACK, 1, 0);
  zevaze_runtime_ui_handle_input(ui, BACK, 1, 0);
  // After the two BACK presses, editing is off and text input is no longer requested.
  EXPECT_EQ(ui->text_editing, 0);
  EXPECT_EQ(zevaze_runtime_ui_wants_text_input(ui), 0);
  zevaze_runtime_ui_destroy(ui);
}

}  // namespace
