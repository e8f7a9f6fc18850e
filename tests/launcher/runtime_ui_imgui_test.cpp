/*
 * Drives the runtime settings menu through a small host whose callbacks keep values and texts in
 * maps keyed by item id, so a test sets a value in a map and reads back what the menu wrote. The
 * value-text checks need no ImGui context. The rest, built only with HOVRA_HAVE_IMGUI, run real
 * frames in a headless Dear ImGui context, find the menu's windows and widgets by their ImGui
 * names and ids, and feed mouse and keyboard events through the context's input queue. Each test
 * creates its menu from make_desc and destroys it at the end.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <string>

#include "launcher/menu/runtime_ui.h"

namespace {

// A small host for the renderer tests: values and texts by item id.
struct Host {
  // Values by item id; an id missing here makes get_value fail, which the menu shows as
  // Unavailable.
  std::map<std::string, int> values;
  std::map<std::string, std::string> texts;
  // Counts commit_text calls, so the text-editing test can tell a commit from a cancel.
  int commits = 0;
};
// Recovers the Host from the user pointer make_desc stores in the description.
Host *H(void *u) { return static_cast<Host *>(u); }
// Returns 0 for an id the host does not know, so the menu treats the value as unreadable;
// otherwise fills *v and returns 1.
int get_value(void *u, const zevaze_runtime_ui_item *it, int *v) {
  if (!H(u)->values.count(it->id)) return 0;
  *v = H(u)->values[it->id];
  return 1;
}
int set_value(void *u, const zevaze_runtime_ui_item *it, int v) {
  H(u)->values[it->id] = v;
  return 1;
}
// snprintf cuts the text to cap - 1 characters and terminates it, so a short buffer receives a
// prefix.
int get_text(void *u, const zevaze_runtime_ui_item *it, char *buf, size_t cap) {
  if (!H(u)->texts.count(it->id)) return 0;
  snprintf(buf, cap, "%s", H(u)->texts[it->id].c_str());
  return 1;
}
// Stores the committed text and counts the call; the menu calls this only when an edit is
// accepted.
int commit_text(void *u, const zevaze_runtime_ui_item *it, const char *text) {
  H(u)->texts[it->id] = text;
  H(u)->commits++;
  return 1;
}
int save(void *) { return 1; }

// kSparse labels pair with kSparseValues, so a stored 2 shows "Two" and a stored 1 matches no
// option.
const char *const kWide[] = {"Original", "16:9", "32:9"};
const char *const kSparse[] = {"Zero", "Two"};
const int32_t kSparseValues[] = {0, 2};

// Fields are given in order: id, section, label, help, kind, min, max, step, option labels, their
// count and optional option values. Kinds are plain numbers; the value-text cases show 0 reading
// On or Off, 1 a number, 2 a choice, 3 an action and 4 a text. Items of one section are
// contiguous, giving sections 0 Display, 1 Audio, 2 Input, 3 Net and 4 System.
const zevaze_runtime_ui_item kItems[] = {
    {"display.widescreen", "Display", "Widescreen", "Picture width.", 2, 0, 2, 1, kWide, 3, nullptr},
    {"display.linear", "Display", "Linear filter", nullptr, 0, 0, 1, 1, nullptr, 0, nullptr},
    {"audio.volume", "Audio", "Volume", nullptr, 1, 0, 100, 5, nullptr, 0, nullptr},
    {"input.sparse", "Input", "Sparse", nullptr, 2, 0, 2, 1, kSparse, 2, kSparseValues},
    {"input.gyro_sensitivity", "Input", "Gyro", nullptr, 1, 10, 400, 5, nullptr, 0, nullptr},
    {"input.plain", "Input", "Plain choice", nullptr, 2, 1, 3, 1, nullptr, 0, nullptr},
    {"net.name", "Net", "Name", nullptr, 4, 0, 0, 0, nullptr, 0, nullptr},
    {"system.reset", "System", "Reset", nullptr, 3, 0, 0, 0, nullptr, 0, nullptr},
};

// flags selects the layout, for example ZEVAZE_RUNTIME_UI_FLAG_LARGE; the labels and console id
// are fixed for every test.
zevaze_runtime_ui_desc make_desc(Host *h, uint32_t flags = 0) {
  zevaze_runtime_ui_desc d = {};
  d.title = "Hovra";
  d.subtitle = "Runtime Settings";
  d.items = kItems;
  d.item_count = sizeof kItems / sizeof kItems[0];
  d.user = h;
  d.get_value = get_value;
  d.set_value = set_value;
  d.get_text = get_text;
  d.commit_text = commit_text;
  d.save = save;
  d.console_id = "snes";
  d.accept_label = "Enter";
  d.back_label = "Backspace";
  d.flags = flags;
  return d;
}

TEST(RuntimeUiValueText, AsTheRendererShowsIt) {
  Host h;
  h.values = {{"display.widescreen", 1}, {"display.linear", 1}, {"audio.volume", 35},
              {"input.sparse", 2},       {"input.gyro_sensitivity", 125}, {"input.plain", 2}};
  h.texts["net.name"] = "";
  zevaze_runtime_ui_desc d = make_desc(&h);
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  ASSERT_TRUE(ui);
  // Worked cases: the gyro item stores 125 and shows "1.25x", a choice without labels shows its
  // number, and a choice outside min..max or outside its option values shows "Unavailable".
  struct Case {
    const char *what;
    int item;
    int value;  // -1000: leave the host's value
    const char *text;
  } cases[] = {
      {"choice label", 0, -1000, "16:9"},
      {"choice outside its options", 0, 3, "Unavailable"},
      {"choice below its options", 0, -1, "Unavailable"},
      {"toggle on", 1, -1000, "On"},
      {"toggle off", 1, 0, "Off"},
      {"range", 2, -1000, "35"},
      {"choice through option values", 3, -1000, "Two"},
      {"choice value not among option values", 3, 1, "Unavailable"},
      {"gyro sensitivity", 4, -1000, "1.25x"},
      {"choice without labels", 5, -1000, "2"},
      {"empty text", 6, -1000, "(not set)"},
      {"action: no value column, the label says what it does", 7, -1000, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A value written here stays for later cases, so cases on one item are ordered to suit: toggle
    // on is read before toggle off writes 0.
    if (c.value != -1000) h.values[kItems[c.item].id] = c.value;
    char out[128];
    zevaze_runtime_ui_imgui_value_text(ui, &kItems[c.item], out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
  // With no stored volume get_value fails, so the value text is "Unavailable".
  h.values.erase("audio.volume");
  char out[128];
  zevaze_runtime_ui_imgui_value_text(ui, &kItems[2], out, sizeof out);
  EXPECT_STREQ(out, "Unavailable");
  h.texts["net.name"] = "Player";
  // A 4-byte buffer holds three characters and the terminator, so "Player" becomes "Pla".
  zevaze_runtime_ui_imgui_value_text(ui, &kItems[6], out, 4);
  EXPECT_STREQ(out, "Pla");
  zevaze_runtime_ui_destroy(ui);
}

}  // namespace

#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#include "imgui_internal.h"

namespace {

// A headless Dear ImGui context with a built default font: enough for layout and input.
struct Headless {
  // The context the frames run in; tests read its window list, hovered id and style stacks
  // directly.
  ImGuiContext *ctx;
  Headless() {
    ctx = ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    // No ini file, so window positions are neither loaded from nor saved to disk between tests.
    io.IniFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.Fonts->AddFontDefault();
  }
  ~Headless() { ImGui::DestroyContext(ctx); }
  // One whole frame: sets the display size and a 60 Hz time step, lets the menu submit its
  // windows, and ends with Render so input and window state move on.
  void frame(zevaze_runtime_ui *ui, ImVec2 display) {
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    zevaze_runtime_ui_render_imgui(ui);
    ImGui::Render();
  }
  // The window, or the child whose name ends in `child` ("##sections" ...), drawn this frame.
  ImGuiWindow *drawn(const char *child = nullptr) {
    for (ImGuiWindow *w : ctx->Windows) {
      // A window the menu stopped submitting stays in the list but is not Active, so it does not
      // count as drawn.
      if (!w->Active) continue;
      const char *name = w->Name;
      if (!child && strcmp(name, "##recomp-runtime-ui") == 0) return w;
      // Child windows are named after their parent followed by "/", so the prefix limits the match
      // to the menu's own children.
      if (child && strstr(name, "##recomp-runtime-ui/") == name && strstr(name, child)) return w;
    }
    return nullptr;
  }
  // Four frames: hover 3 pixels to the left, move onto the point, press, release. ImGui thus sees
  // the mouse arrive on the widget before the button goes down and reports the click on release.
  void click(ImVec2 at, zevaze_runtime_ui *ui, ImVec2 display) {
    ImGuiIO &io = ImGui::GetIO();
    io.AddMousePosEvent(at.x - 3, at.y);
    frame(ui, display);
    io.AddMousePosEvent(at.x, at.y);
    frame(ui, display);
    io.AddMouseButtonEvent(0, true);
    frame(ui, display);
    io.AddMouseButtonEvent(0, false);
    frame(ui, display);
  }
};

TEST(RuntimeUiImgui, WindowGeometryByLayout) {
  // Normal layout: the window is at most 780 by 680 and otherwise 48 smaller than the display, so
  // 720 high gives 672 and 600 wide gives 552. Large layout: the section pane is a fifth of the
  // window, 1866 x 0.2 = 373.2, capped at 520 where 2900 x 0.2 would be 580.
  struct Case {
    const char *what;
    uint32_t flags;
    ImVec2 display;
    ImVec2 window;
    bool two_panes;
    float section_pane;
  } cases[] = {
      {"normal 1280x720: two panes", 0, ImVec2(1280, 720), ImVec2(780, 672), true, 190},
      {"normal 600x800: one pane", 0, ImVec2(600, 800), ImVec2(552, 680), false, 0},
      {"normal 1920x1080 keeps its fixed size", 0, ImVec2(1920, 1080), ImVec2(780, 680), true, 190},
      {"large 1920x1080", ZEVAZE_RUNTIME_UI_FLAG_LARGE, ImVec2(1920, 1080), ImVec2(1866, 1026),
       true, 373.2f},
      {"large 800x1280: one pane below 900", ZEVAZE_RUNTIME_UI_FLAG_LARGE, ImVec2(800, 1280),
       ImVec2(760, 1240), false, 0},
      {"large 3000x2000: pane width capped", ZEVAZE_RUNTIME_UI_FLAG_LARGE, ImVec2(3000, 2000),
       ImVec2(2900, 1900), true, 520},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Headless im;
    Host h;
    zevaze_runtime_ui_desc d = make_desc(&h, c.flags);
    zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
    zevaze_runtime_ui_open(ui);
    im.frame(ui, c.display);
    // A second frame lets the window settle before its size is read.
    im.frame(ui, c.display);
    ImGuiWindow *w = im.drawn();
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->Size.x, c.window.x);
    EXPECT_FLOAT_EQ(w->Size.y, c.window.y);
    // Centred: the position is half the difference between display and window on each axis.
    EXPECT_FLOAT_EQ(w->Pos.x, (c.display.x - c.window.x) / 2);
    EXPECT_FLOAT_EQ(w->Pos.y, (c.display.y - c.window.y) / 2);
    if (c.two_panes) {
      ImGuiWindow *sections = im.drawn("##sections");
      ASSERT_TRUE(sections);
      EXPECT_NEAR(sections->Size.x, c.section_pane, 1.0);  // child sizes are whole pixels
      EXPECT_TRUE(im.drawn("##items"));
      // Two panes replace the single ##content child.
      EXPECT_FALSE(im.drawn("##content"));
    } else {
      EXPECT_TRUE(im.drawn("##content"));
      EXPECT_FALSE(im.drawn("##sections"));
    }
    if (c.flags & ZEVAZE_RUNTIME_UI_FLAG_LARGE) {
      // s = clamp(m x 0.085, 92, 124) / 44: padding 24 s.
      float m = c.display.x < c.display.y ? c.display.x : c.display.y;
      // Worked for 1920x1080: m = 1080, 1080 x 0.085 = 91.8 rises to 92, s = 92 / 44 ≈ 2.09,
      // padding ≈ 50.2.
      float s = std::min(std::max(m * 0.085f, 92.0f), 124.0f) / 44.0f;
      EXPECT_NEAR(w->WindowPadding.x, 24 * s, 0.01);
      EXPECT_GE(ImGui::GetStyle().FontSizeBase, 13.0f);  // pushed size is popped again
    } else {
      // The normal layout keeps a padding of 24 at every display size.
      EXPECT_FLOAT_EQ(w->WindowPadding.x, 24);
    }
    zevaze_runtime_ui_destroy(ui);
  }
}

TEST(RuntimeUiImgui, DrawsNothingWhenClosedOrWithoutDisplay) {
  Host h;
  zevaze_runtime_ui_desc d = make_desc(&h);
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  zevaze_runtime_ui_render_imgui(ui);  // no context: nothing happens
  {
    Headless im;
    im.frame(ui, ImVec2(1280, 720));
    // A menu that is not open draws no window.
    EXPECT_FALSE(im.drawn());
    zevaze_runtime_ui_open(ui);
    // Open, but a display width of 0 still draws nothing.
    im.frame(ui, ImVec2(0, 720));
    EXPECT_FALSE(im.drawn());
    // A null menu is ignored during a frame.
    im.frame(nullptr, ImVec2(1280, 720));
    EXPECT_FALSE(im.drawn());
    im.frame(ui, ImVec2(1280, 720));
    EXPECT_TRUE(im.drawn());
    // The style stacks are balanced: nothing pushed is left behind.
    EXPECT_EQ(im.ctx->StyleVarStack.Size, 0);
    EXPECT_EQ(im.ctx->ColorStack.Size, 0);
    EXPECT_EQ(im.ctx->FontStack.Size, 0);
  }
  zevaze_runtime_ui_destroy(ui);
}

// An adjustment starts a status flash of ZEVAZE_RUNTIME_UI_STATUS_FRAMES, and each drawn frame
// takes one away, stopping at 0.
TEST(RuntimeUiImgui, StatusFlashLastsNinetyDrawnFrames) {
  Headless im;
  Host h;
  h.values["display.linear"] = 0;
  zevaze_runtime_ui_desc d = make_desc(&h);
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  zevaze_runtime_ui_open(ui);
  zevaze_runtime_ui_enter_section(ui, 0);
  // Item 1 of the Display section is the linear filter toggle, stored as 0.
  ui->item_index = 1;
  // Toggling it saves a value and starts the flash count.
  zevaze_runtime_ui_adjust_current(ui, 1, 0, 0);
  ASSERT_EQ(ui->status_frames, ZEVAZE_RUNTIME_UI_STATUS_FRAMES);
  // One frame short of the full count leaves exactly 1.
  for (int i = 0; i < ZEVAZE_RUNTIME_UI_STATUS_FRAMES - 1; i++) im.frame(ui, ImVec2(1280, 720));
  EXPECT_EQ(ui->status_frames, 1);
  im.frame(ui, ImVec2(1280, 720));
  EXPECT_EQ(ui->status_frames, 0);
  // Further frames do not take the count below 0.
  im.frame(ui, ImVec2(1280, 720));
  EXPECT_EQ(ui->status_frames, 0);
  zevaze_runtime_ui_destroy(ui);
}

TEST(RuntimeUiImgui, MouseEntersSectionsAndActsOnRows) {
  Headless im;
  Host h;
  h.values["display.widescreen"] = 0;
  const ImVec2 display(600, 800);  // one pane
  zevaze_runtime_ui_desc d = make_desc(&h);
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  zevaze_runtime_ui_open(ui);
  im.frame(ui, display);
  ImGuiWindow *content = im.drawn("##content");
  ASSERT_TRUE(content);
  const float u = 44;
  // Aims half of u below the content's top padding, inside the first row of the section list.
  const ImVec2 first_row(content->Pos.x + 100, content->Pos.y + content->WindowPadding.y + u / 2);

  // Outside a section the rows are the sections, so clicking the first one enters Display.
  im.click(first_row, ui, display);
  EXPECT_EQ(ui->in_section, 1);
  EXPECT_EQ(ui->section_index, 0u);
  // The first row of the section now sits below the "< Back" line: click it to step the choice.
  im.frame(ui, display);
  // The "< Back" line takes one frame height with spacing plus 8 pixels, so the first item row
  // sits that far below where the first section row was.
  const float below_header = ImGui::GetFrameHeightWithSpacing() + 8;
  im.click(ImVec2(first_row.x, first_row.y + below_header), ui, display);
  // The widescreen choice steps from 0 to 1 and is saved, so the status reads "Saved".
  EXPECT_EQ(h.values["display.widescreen"], 1);
  EXPECT_STREQ(ui->status_text, "Saved");
  zevaze_runtime_ui_destroy(ui);
}

TEST(RuntimeUiImgui, TextEditingCommitsOnEnterAndDropsOnEscape) {
  struct Case {
    const char *what;
    ImGuiKey key;
    const char *stored;
    int commits;
  } cases[] = {
      {"Enter commits", ImGuiKey_Enter, "Bob", 1},
      {"Escape keeps the stored text", ImGuiKey_Escape, "Alice", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Headless im;
    Host h;
    h.texts["net.name"] = "Alice";
    zevaze_runtime_ui_desc d = make_desc(&h);
    zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
    zevaze_runtime_ui_open(ui);
    zevaze_runtime_ui_enter_section(ui, 3);  // Net
    // This input starts editing the text item of the Net section; the buffer takes the stored text
    // from get_text.
    zevaze_runtime_ui_handle_input(ui, 6, 1, 0);
    ASSERT_EQ(ui->text_editing, 1);
    ASSERT_STREQ(ui->text_buffer, "Alice");
    const ImVec2 display(1280, 720);
    im.frame(ui, display);  // focus requested
    im.frame(ui, display);  // field active, text selected
    ImGuiIO &io = ImGui::GetIO();
    // The field's text is selected, so typing replaces it with the three new characters.
    io.AddInputCharactersUTF8("Bob");
    im.frame(ui, display);
    // Typing alone does not end editing.
    EXPECT_EQ(ui->text_editing, 1);
    // The key is pressed on one frame and released on the next; editing has ended once both have
    // been handled.
    io.AddKeyEvent(c.key, true);
    im.frame(ui, display);
    io.AddKeyEvent(c.key, false);
    im.frame(ui, display);
    EXPECT_EQ(ui->text_editing, 0);
    // Enter stores the typed text through one commit_text call; Escape leaves the stored text and
    // makes no call.
    EXPECT_EQ(h.texts["net.name"], c.stored);
    EXPECT_EQ(h.commits, c.commits);
    zevaze_runtime_ui_destroy(ui);
  }
}

TEST(RuntimeUiImgui, RangeButtonsStepTheValue) {
  Headless im;
  Host h;
  h.values["audio.volume"] = 50;
  const ImVec2 display(1280, 720);  // two panes
  zevaze_runtime_ui_desc d = make_desc(&h);
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  zevaze_runtime_ui_open(ui);
  ui->section_index = 1;  // Audio: the volume range is its only item
  im.frame(ui, display);
  ImGuiWindow *items = im.drawn("##items");
  ASSERT_TRUE(items);
  int row = 0;
  // Recreates the id scope the test expects each row to push: the row index hashed with the items
  // child's id as seed. Each button's id is then its label hashed inside that scope.
  const ImGuiID row_seed = ImHashData(&row, sizeof row, items->ID);
  struct Case {
    const char *button;
    float from_right;  // button centre, left of the row's right edge: gap + f/2, gap + 1.5 f + h
    int expect;
  } cases[] = {{"+", 8 + 19, 55}, {"-", 8 + 57 + 6, 50}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button);
    const ImGuiID id = ImHashStr(c.button, 0, row_seed);
    // x is the button's centre, measured from the right edge of the items child's work area.
    const float x = items->WorkRect.Max.x - c.from_right;
    float found = -1;
    // Moves down two pixels per frame, up to 160 below the child's top, until ImGui reports the
    // button hovered.
    for (float y = items->Pos.y; y < items->Pos.y + 160 && found < 0; y += 2) {
      ImGui::GetIO().AddMousePosEvent(x, y);
      im.frame(ui, display);
      if (im.ctx->HoveredId == id) found = y;
    }
    ASSERT_GT(found, 0) << "button not found";
    im.click(ImVec2(x, found), ui, display);
    // "+" adds the step of 5 to 50, giving 55; "-" then takes it back to 50.
    EXPECT_EQ(h.values["audio.volume"], c.expect);
    EXPECT_EQ(ui->in_section, 1);  // the buttons select their row
  }
  zevaze_runtime_ui_destroy(ui);
}

TEST(RuntimeUiImgui, LargeLayoutSizesTheFontForTheDisplay) {
  // Worked: 1920x1080 gives 1080 x 0.036 = 38.88; 800x600 gives 21.6, raised to 34; 3840x2160
  // gives 77.76, capped at 48.
  struct Case {
    ImVec2 display;
    float font;  // clamp(m x 0.036, 34, 48), the default font being 13
  } cases[] = {{ImVec2(1920, 1080), 38.88f}, {ImVec2(800, 600), 34}, {ImVec2(3840, 2160), 48}};
  for (const Case &c : cases) {
    Headless im;
    Host h;
    zevaze_runtime_ui_desc d = make_desc(&h, ZEVAZE_RUNTIME_UI_FLAG_LARGE);
    zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
    zevaze_runtime_ui_open(ui);
    im.frame(ui, c.display);
    // The panes open while the window's font is pushed: they begin at the display's size.
    ImGuiWindow *pane = im.drawn(c.display.x >= 1000 ? "##sections" : "##content");
    ASSERT_TRUE(pane);
    EXPECT_NEAR(pane->FontRefSize, c.font, 1.0) << c.display.x;
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FontSizeBase, 13);  // popped again after the window
    zevaze_runtime_ui_destroy(ui);
  }
}

TEST(RuntimeUiImgui, ResumeButtonCloses) {
  Headless im;
  Host h;
  const ImVec2 display(1280, 720);
  zevaze_runtime_ui_desc d = make_desc(&h);
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  zevaze_runtime_ui_open(ui);
  im.frame(ui, display);
  ImGuiWindow *w = im.drawn();
  ASSERT_TRUE(w);
  // Resume is right-aligned on the footer line: find it by hovering up from the bottom.
  const ImGuiID resume = w->GetID("Resume");
  // The test takes the button as its text width plus 48, ending at the window's right padding of
  // 24; x aims at its centre.
  const float resume_w = ImGui::CalcTextSize("Resume").x + 48;
  const float x = w->Pos.x + w->Size.x - 24 - resume_w / 2;
  float found = -1;
  // Hovers upward from the window's bottom edge, 2 pixels per frame, for up to 120 pixels.
  for (float y = w->Pos.y + w->Size.y - 1; y > w->Pos.y + w->Size.y - 120 && found < 0; y -= 2) {
    ImGui::GetIO().AddMousePosEvent(x, y);
    im.frame(ui, display);
    if (im.ctx->HoveredId == resume) found = y;
  }
  ASSERT_GT(found, 0) << "no Resume button near the bottom right";
  // It sits inside the bottom padding of 24 and does not spill out of the window.
  EXPECT_LT(found, w->Pos.y + w->Size.y - 24);
  im.click(ImVec2(x, found), ui, display);
  // Clicking Resume closes the menu.
  EXPECT_EQ(zevaze_runtime_ui_is_open(ui), 0);
  zevaze_runtime_ui_destroy(ui);
}

}  // namespace
#endif  // HOVRA_HAVE_IMGUI
