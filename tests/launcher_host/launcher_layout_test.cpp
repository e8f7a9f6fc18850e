// The launcher's texts fit their rows: the dashboard (with its save rows), the settings and the
// controller page, and the built-in browser in its file and folder modes, each at the default
// window size and at the smallest the launcher opens, drawn by a Dear ImGui context without
// backends. No text is hidden under a control, runs past its region or touches the edges of
// the button it labels.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "host/launcher_handoff.h"
#include "host/save_file.h"
#include "imgui.h"
#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_cards.h"
#include "launcher/app/launcher_services.h"
#include "launcher/platform/launcher_platform.h"
#include "host/launcher_host_config.h"
#include "tests/launcher/launcher_model_fixture.h"
#include "tests/launcher/launcher_page_context.h"
#include "tests/support/file_faults.h"
#include "tests/support/imgui_layout.h"

namespace {

struct Layout : lmtest::TempDir {
  ImGuiContext *ctx = nullptr;
  launcher_theme theme;
  lmtest::Digests digests;
  launcher_host_config host;
  lmtest::ModelPtr model = lmtest::new_model();
  std::string rom;
  ImVec2 mouse = ImVec2(-100, -100);

  void SetUp() override {
    TempDir::SetUp();
    ASSERT_TRUE(env_.chdir(dir_));  // the save folder's setting (config.ini) is written here
    ctx = lmtest::page_context(&theme);
    HovraLauncherHostConfig(&host, NULL);  // this host's configuration
    rom = verified_rom(&host, &digests);
    host.box_art_path = NULL;
    host.save_path = HovraSaveFile();
    launcher_picker_reset();
    memset(g_launcher_textures, 0, sizeof g_launcher_textures);
  }
  void TearDown() override {
    char msg[256];
    HovraSaveLocationSelect("", msg, sizeof msg);  // a case's save folder goes with it
    launcher_picker_reset();
    memset(g_launcher_textures, 0, sizeof g_launcher_textures);
    g_th = nullptr;
    ImGui::DestroyContext(ctx);
    TempDir::TearDown();
  }
  void init(const char *media) {
    launcher_settings block = {};
    block.player_source[0] = 1;
    block.window_scale = 3;
    launcher_model_init(model.get(), &block, &host, media);
  }
  // n frames; the texts the last one drew, one line each.
  std::string frames(ImVec2 display, int n) {
    std::string text;
    for (int i = 0; i < n; i++) {
      ImGuiIO &io = ImGui::GetIO();
      io.DisplaySize = display;
      io.DeltaTime = 1.0f / 60.0f;
      io.AddMousePosEvent(mouse.x, mouse.y);
      ImGui::NewFrame();
      if (i == n - 1) ImGui::LogToBuffer();
      launcher_draw_frame(model.get(), &theme, (int)display.x);
      if (i == n - 1) {
        text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
      }
      ImGui::Render();
    }
    return text;
  }
  // A few frames (windows settle their sizes over two), then again with every scrolling
  // region at its end, so that what lies below the fold is looked at too; the faults of both.
  std::vector<std::string> draw(ImVec2 display) {
    frames(display, 3);
    std::vector<std::string> found = layouttest::faults(ImGui::GetDrawData());
    bool scrolled = false;
    for (ImGuiWindow *w : ctx->Windows)
      if (w->Active && w->ScrollMax.y > 0.0f) {
        ImGui::SetScrollY(w, w->ScrollMax.y);
        scrolled = true;
      }
    if (scrolled) {
      frames(display, 2);
      for (const std::string &f : layouttest::faults(ImGui::GetDrawData())) found.push_back("scrolled: " + f);
    }
    return found;
  }

  // ---- where the game card's parts were drawn the last frame ----

  // A stand-in box art, four times as tall as wide: drawn the picture's whole height, it shows
  // that height in the card's draw list.
  static constexpr uint32_t kBoxArt = 0xb0c5;
  static void use_box_art() { g_launcher_textures[LAUNCHER_TEX_BOXART] = {kBoxArt, 1, 4}; }
  // The height the picture was drawn at (0: none). Its fill's anti-aliased fringe reaches half
  // a point past each edge.
  static float picture_height(const ImGuiWindow *card) {
    const ImDrawList *dl = card->DrawList;
    float top = 1e9f, bottom = -1e9f;
    for (const ImDrawCmd &cmd : dl->CmdBuffer) {
      if (cmd.GetTexID() != (ImTextureID)kBoxArt) continue;
      for (unsigned i = 0; i < cmd.ElemCount; i++) {
        const float y = dl->VtxBuffer[cmd.VtxOffset + dl->IdxBuffer[cmd.IdxOffset + i]].pos.y;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    return bottom > top ? bottom - top - 1.0f : 0.0f;
  }
  // The height the card's column gives the card's content: what the picture's rule is given.
  static float card_room(const ImGuiWindow *card) {
    return card->ParentWindow->ContentRegionRect.Max.y - card->Pos.y - 2.0f * card->WindowPadding.y;
  }
  // What the card's content leaves free of its height (negative: it scrolls).
  static float card_slack(const ImGuiWindow *card) {
    return card->InnerRect.GetHeight() - 2.0f * card->WindowPadding.y - card->ContentSize.y;
  }
  // The rectangle of the game card's item `label`, in screen points, as a frame at `display`
  // draws it: the item is given the keyboard focus, and the frame records where it is.
  ImRect card_item(ImVec2 display, const char *label) {
    ImGuiWindow *card = lmtest::window_named(ctx, "/game_");
    if (!card) return ImRect();
    const ImGuiID id = card->GetID(label);
    ImGui::SetFocusID(id, card);
    frames(display, 1);
    ImRect r;
    if (ctx->NavId == id && ctx->NavWindow) {
      r = ctx->NavWindow->NavRectRel[0];
      r.Translate(ctx->NavWindow->DC.CursorStartPos);
    }
    ImGui::FocusWindow(nullptr);
    frames(display, 1);
    return r;
  }
};

// The default, the smallest the launcher opens on a large screen, and the smallest it can be made.
const ImVec2 kSizes[] = {ImVec2(1100, 880), ImVec2(820, 600), ImVec2(LAUNCHER_MIN_WIDTH, LAUNCHER_MIN_HEIGHT)};

TEST_F(Layout, PagesFitAtTheDefaultAndTheSmallestSize) {
  struct Page {
    const char *name;
    int view;
    bool rom;
  } pages[] = {{"dashboard, no save yet", 0, false}, {"dashboard with a ROM", 0, true},
               {"settings", 1, false},               {"controller", 2, false}};
  for (const ImVec2 &size : kSizes) {
    for (const Page &p : pages) {
      SCOPED_TRACE(std::string(p.name) + " at " + std::to_string((int)size.x) + "x" +
                   std::to_string((int)size.y));
      init(p.rom ? rom.c_str() : nullptr);
      ASSERT_EQ(model->has_save_path, 1);
      launcher_model_set_view(model.get(), p.view);
      const std::vector<std::string> found = draw(size);
      EXPECT_TRUE(found.empty()) << layouttest::joined(found);
    }
  }
}

// A save in a custom folder whose path is far wider than the card: the row shows the save's
// name and the folder's end, shortened.
TEST_F(Layout, LongSaveFolderIsShortened) {
  std::string folder = dir_;
  for (int i = 0; i < 6; i++) {
    folder += "/a_rather_long_folder_name_" + std::to_string(i);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  }
  char msg[1024];
  ASSERT_EQ(HovraSaveLocationSelect(folder.c_str(), msg, sizeof msg), 1) << msg;
  FILE *f = fopen(HovraSaveFile(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(std::string(2048, 'x').c_str(), f);
  fclose(f);
  host.save_path = HovraSaveFile();
  for (const ImVec2 &size : kSizes) {
    SCOPED_TRACE((int)size.x);
    init(rom.c_str());
    const std::vector<std::string> found = draw(size);
    EXPECT_TRUE(found.empty()) << layouttest::joined(found);
  }
}

TEST_F(Layout, BuiltInBrowserFitsInBothModes) {
  g_launcher_dialog_ops = &kLauncherSdlDialogs;  // no display here: the browser opens
  if (launcher_native_file_picker_available()) GTEST_SKIP() << "a desktop dialog would open";
  for (const ImVec2 &size : kSizes) {
    for (int folder = 0; folder < 2; folder++) {
      SCOPED_TRACE(std::to_string(folder) + " at " + std::to_string((int)size.x));
      init(nullptr);
      if (folder) launcher_request_folder(model.get(), 5, "Select Hovra save folder");
      else launcher_request_file(model.get(), 0, NULL, NULL, 0, NULL, 0);
      ASSERT_EQ(g_launcher_picker.picker_open, 1);
      // A short folder: a long one scrolls inside its field, as a text field does.
      launcher_copy_text(g_launcher_picker.picker_directory, sizeof g_launcher_picker.picker_directory, "/");
      frames(size, 3);
      // The whole dialog in the window: nothing of it cut off at its foot.
      ImGuiWindow *dialog = lmtest::window_named(ctx, "##builtin");
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->ScrollMax.y, 0.0f) << "the dialog is cut short";
      EXPECT_LE(dialog->Pos.y + dialog->Size.y, size.y);
      const std::vector<std::string> found = draw(size);
      EXPECT_TRUE(found.empty()) << layouttest::joined(found);
      launcher_picker_reset();
    }
  }
}

// The characters of a UTF-8 text that are drawn as glyphs: all but spaces and line breaks.
size_t drawn_characters(const std::string &text) {
  size_t n = 0;
  for (unsigned char c : text) n += c != ' ' && c != '\n' && (c & 0xC0) != 0x80;
  return n;
}

// Import's complaint in the built-in browser wraps within the dialog and stays on screen, all
// of it, with the dialog around it, at every window size the launcher allows: a missing file of
// a long name, a folder of a long name, a name of 250 letters U+00E9. A complaint taller than the
// room the window leaves it scrolls, shown from its end: its last words are on screen.
TEST_F(Layout, BrowserComplaintIsWholeOnScreen) {
  g_launcher_dialog_ops = &kLauncherSdlDialogs;  // no display here: the browser opens
  if (launcher_native_file_picker_available()) GTEST_SKIP() << "a desktop dialog would open";
  const std::string folder_name =
      "Saves of every game I played on the old desktop in the back room, before it was cleared out "
      "and given away to our neighbour in 2019";
  ASSERT_EQ(folder_name.size(), 131u);
  ASSERT_EQ(mkdir(path(folder_name).c_str(), 0755), 0);
  std::string accents;
  for (int i = 0; i < 250; i++) accents += "\xC3\xA9";
  const struct {
    const char *what;
    std::string typed;
    bool scrolls;
  } cases[] = {
      {"a missing file of 46 characters", path("Hovra Zevaze - battery save from my old PC.srm"), false},
      {"a folder of 131 characters", path(folder_name), false},
      {"250 accented letters", path(accents), false},
      {"nothing picked", "", false},
      {"a typed name of 4,000 letters", path(std::string(4000 - dir_.size(), 'x')), true},
  };
  const ImVec2 sizes[] = {kSizes[0], kSizes[1], kSizes[2], ImVec2(1920, 1080), ImVec2(LAUNCHER_MIN_WIDTH, 880),
                          ImVec2(1100, LAUNCHER_MIN_HEIGHT)};
  const ImU32 warn = ImGui::ColorConvertFloat4ToU32(ImVec4(theme.warn.r, theme.warn.g, theme.warn.b, theme.warn.a));
  for (const ImVec2 &size : sizes) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string((int)size.x) + "x" + std::to_string((int)size.y));
      init(nullptr);
      launcher_request_file(model.get(), 4, "Import SRAM save", NULL, 0, NULL, 0);
      ASSERT_EQ(g_launcher_picker.picker_open, 1);
      launcher_copy_text(g_launcher_picker.picker_selected, sizeof g_launcher_picker.picker_selected, c.typed.c_str());
      ASSERT_EQ(launcher_picker_use_selected(model.get()), 0);
      const std::string complaint = g_launcher_picker.picker_message;
      ASSERT_FALSE(complaint.empty());
      // Short fields: a long path scrolls inside its field, as a text field does.
      launcher_copy_text(g_launcher_picker.picker_directory, sizeof g_launcher_picker.picker_directory, "/");
      g_launcher_picker.picker_selected[0] = 0;
      g_launcher_picker.picker_listed = 0;
      frames(size, 3);
      // The dialog on screen, and in it every glyph of the complaint, unclipped; of one that
      // scrolls, its last line.
      ImGuiWindow *dialog = lmtest::window_named(ctx, "Import SRAM save##builtin");
      ASSERT_NE(dialog, nullptr);
      EXPECT_GE(dialog->Pos.y, 0.0f);
      EXPECT_LE(dialog->Pos.y + dialog->Size.y, size.y);
      EXPECT_GE(dialog->Pos.x, 0.0f);
      EXPECT_LE(dialog->Pos.x + dialog->Size.x, size.x);
      EXPECT_EQ(dialog->ScrollMax.y, 0.0f) << "the dialog is cut short";
      const ImDrawData *data = ImGui::GetDrawData();
      const layouttest::Box screen = {0.0f, 0.0f, size.x, size.y};
      std::vector<layouttest::Piece> told;
      float last_line = -1.0f;
      for (const layouttest::Piece &p : layouttest::pieces(data)) {
        const char *owner = data->CmdLists[p.list]->_OwnerName;
        if (!p.glyph || p.col != warn || !owner || !strstr(owner, "##builtin")) continue;
        told.push_back(p);
        last_line = std::max(last_line, p.box.y0);
      }
      size_t whole = 0, on_last_line = 0;
      for (const layouttest::Piece &p : told) {
        const bool shown = p.box.cut(screen).area() == p.box.area() && p.box.cut(p.clip).area() == p.box.area();
        whole += shown;
        if (p.box.y0 == last_line) {
          on_last_line++;
          EXPECT_TRUE(shown) << layouttest::describe("cut", p.box, data, p.list);
        }
      }
      ImGuiWindow *scroller = lmtest::window_named(ctx, "##builtin_picker_complaint");
      EXPECT_EQ(scroller != nullptr, c.scrolls);
      if (!c.scrolls) {
        EXPECT_EQ(told.size(), drawn_characters(complaint)) << complaint;
        EXPECT_EQ(whole, told.size()) << complaint;
      } else if (scroller) {
        EXPECT_GT(scroller->ScrollMax.y, 0.0f);
        EXPECT_EQ(scroller->Scroll.y, scroller->ScrollMax.y);
        EXPECT_GE(whole, drawn_characters(" cannot be opened: File name too long."));
        EXPECT_GT(on_last_line, 0u);
      }
      const std::vector<std::string> found = draw(size);
      EXPECT_TRUE(found.empty()) << layouttest::joined(found);
      launcher_picker_reset();
    }
  }
}

// Where the dashboard's game card and what it holds sit, relative to the window.
std::string game_card_geometry(ImGuiContext *ctx) {
  std::string out;
  for (const char *part : {"/body_", "/dash_l_", "/game_", "/save_folder_label_"}) {
    ImGuiWindow *w = lmtest::window_named(ctx, part);
    char line[160];
    if (!w) snprintf(line, sizeof line, "%s missing\n", part);
    else
      snprintf(line, sizeof line, "%s at %.0f,%.0f size %.0fx%.0f content %.0fx%.0f scroll bar %d\n", part, w->Pos.x,
               w->Pos.y, w->Size.x, w->Size.y, w->ContentSize.x, w->ContentSize.y, w->ScrollbarY ? 1 : 0);
    out += line;
  }
  return out;
}

// A ROM whose name is far wider than the card: its row keeps the name's start, ends in "..."
// and shows the whole path when hovered, in a tooltip that wraps inside the window.
TEST_F(Layout, LongRomNameIsShortenedWithThePathInATooltip) {
  const std::string name = "A Rather Long File Name For The One Supported Cartridge (Revision 1.1) [verified dump].sfc";
  ASSERT_EQ(rename(rom.c_str(), path(name).c_str()), 0);
  for (const ImVec2 &size : kSizes) {
    SCOPED_TRACE((int)size.x);
    init(path(name).c_str());
    ASSERT_EQ(launcher_model_rom_verified(model.get()), 1);
    const std::vector<std::string> found = draw(size);
    EXPECT_TRUE(found.empty()) << layouttest::joined(found);
    // The row: a start of the name, then the ellipsis, and not the whole name.
    const std::string text = frames(size, 1);
    EXPECT_EQ(text.find(name), std::string::npos) << text;
    const size_t at = text.find("A Rather Long");
    ASSERT_NE(at, std::string::npos) << text;
    // (A table's cells are logged with " |" after each.)
    const std::string row = text.substr(at, std::min(text.find(" |", at), text.find('\n', at)) - at);
    ASSERT_GE(row.size(), 3u) << row;
    EXPECT_EQ(row.substr(row.size() - 3), "...") << row;
    EXPECT_EQ(name.compare(0, row.size() - 3, row, 0, row.size() - 3), 0) << row;
  }
  // Moving down the card, the value of the "File" row shows a tooltip before the pointer
  // reaches "Browse For ROM" under it; the tooltip holds the whole path, inside the window, at
  // the default and the smallest size.
  for (const ImVec2 &size : {kSizes[0], kSizes[2]}) {
    SCOPED_TRACE((int)size.x);
    // A path longer than the window is wide, of few spaces.
    std::string folder = dir_;
    for (int i = 0; i < 3; i++) {
      folder += "/a_folder_name_without_any_spaces_in_it_at_all_" + std::to_string(i);
      mkdir(folder.c_str(), 0755);
    }
    const std::string full = folder + "/" + name;
    if (access(full.c_str(), F_OK) != 0) {
      ASSERT_EQ(rename(path(name).c_str(), full.c_str()), 0);
    }
    init(full.c_str());
    frames(size, 2);
    ImGuiWindow *card = lmtest::window_named(ctx, "/game_");
    ASSERT_NE(card, nullptr);
    const ImGuiID browse = card->GetID("Browse For ROM");
    ImGuiWindow *tip = nullptr;
    std::string text;
    for (float y = card->Pos.y; y < card->Pos.y + card->Size.y && !tip && ctx->HoveredId != browse; y += 4.0f) {
      mouse = ImVec2(card->Pos.x + 150.0f, y);
      text = frames(size, 2);
      tip = lmtest::window_named(ctx, "##Tooltip_");
    }
    mouse = ImVec2(-100, -100);
    ASSERT_NE(tip, nullptr);
    EXPECT_NE(text.find(full), std::string::npos) << text;
    EXPECT_GE(tip->Pos.x, 0.0f);
    EXPECT_LE(tip->Pos.x + tip->Size.x, size.x) << "the tooltip runs past the window's edge";
    EXPECT_LE(tip->Pos.y + tip->Size.y, size.y);
    // A window is never made larger than the display: a text that does not wrap is cut at the
    // tooltip's edge instead, and its content is wider than the tooltip shows.
    EXPECT_LE(tip->ContentSize.x + 2.0f * ImGui::GetStyle().WindowPadding.x, tip->Size.x + 1.0f)
        << "the path is cut at the tooltip's edge";
    frames(size, 1);
  }
}

// Resizing the window down to its smallest, to a wide and low one and back leaves the game card
// as it was at the start: no scroll bar left over, the save row on one line, the folder inside.
TEST_F(Layout, GameCardComesBackAfterResizing) {
  char msg[1024];
  ASSERT_EQ(mkdir(path("saves").c_str(), 0755), 0);
  ASSERT_EQ(HovraSaveLocationSelect(path("saves").c_str(), msg, sizeof msg), 1) << msg;
  FILE *f = fopen(HovraSaveFile(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("x", f);
  fclose(f);
  host.save_path = HovraSaveFile();
  // A verified ROM, and one remembered but gone, whose card has a second status line and is
  // nearly full at the default size.
  for (const std::string &media : {rom, path("gone/Game.sfc")}) {
    SCOPED_TRACE(media);
    init(media.c_str());
    frames(ImVec2(1100, 880), 4);
    const std::string start = game_card_geometry(ctx);
    for (ImVec2 size : {ImVec2(820, 600), ImVec2(500, 380), ImVec2(1900, 500), ImVec2(1100, 880)}) {
      // As the window manager does: never below the launcher's minimum.
      if (size.x < (float)LAUNCHER_MIN_WIDTH) size.x = (float)LAUNCHER_MIN_WIDTH;
      if (size.y < (float)LAUNCHER_MIN_HEIGHT) size.y = (float)LAUNCHER_MIN_HEIGHT;
      SCOPED_TRACE(std::to_string((int)size.x) + "x" + std::to_string((int)size.y));
      frames(size, 4);
      const std::vector<std::string> found = draw(size);
      EXPECT_TRUE(found.empty()) << layouttest::joined(found);
    }
    frames(ImVec2(1100, 880), 4);
    EXPECT_EQ(game_card_geometry(ctx), start);
  }
}

// The save folder's line beside its Browse and Default keeps what tells the folder: its last
// components whole, or the whole word of its state; hovered, it shows the whole folder in a
// tooltip that wraps inside the window.
TEST_F(Layout, SaveFolderLineKeepsItsTellingPartWithTheFolderInATooltip) {
  // Longer than the window is wide, of few spaces, its last component with one.
  std::string deep = dir_;
  for (int i = 0; i < 3; i++) deep += "/a_folder_name_without_any_spaces_in_it_at_all_" + std::to_string(i);
  deep += "/Hovra/my saves";
  ASSERT_EQ(system(("mkdir -p '" + deep + "'").c_str()), 0);
  char msg[1024];
  ASSERT_EQ(HovraSaveLocationSelect(deep.c_str(), msg, sizeof msg), 1) << msg;
  host.save_path = HovraSaveFile();
  const struct {
    const char *state;
    bool gone;         // the folder removed after it was chosen
    std::string full;  // what the line shortens
    char brk;          // where a shortened line may start
    std::string end;   // what it must keep
  } cases[] = {
      {"a long folder", false, "Folder: " + deep, '/', "/my saves"},
      {"the folder gone", true, "Folder: " + deep, '/', "/my saves"},
  };
  // Without spaces and line breaks: a wrapped text compares whole.
  auto squeezed = [](const std::string &t) {
    std::string out;
    for (char ch : t)
      if (ch != ' ' && ch != '\n') out += ch;
    return out;
  };
  for (const auto &c : cases) {
    if (c.gone) {
      ASSERT_EQ(rmdir(deep.c_str()), 0);
    }
    for (const ImVec2 &size : {kSizes[0], kSizes[1]}) {
      SCOPED_TRACE(std::string(c.state) + " at " + std::to_string((int)size.x));
      init(rom.c_str());
      model->save_ops = &kHovraLauncherSaveOps;  // as the host's launcher run hands them in
      const std::vector<std::string> found = draw(size);
      EXPECT_TRUE(found.empty()) << layouttest::joined(found);
      mouse = ImVec2(-100, -100);
      std::string text = frames(size, 2);
      ImGuiWindow *label = lmtest::window_named(ctx, "/save_folder_label_");
      ASSERT_NE(label, nullptr);
      // The line drawn: the whole text, or "..." (after the label or alone) and an end of it
      // that starts at a break and keeps what tells.
      const size_t at = text.find(c.end);
      ASSERT_NE(at, std::string::npos) << "\"" << c.end << "\" is not drawn whole:\n" << text;
      const size_t from = text.rfind('\n', at) + 1;
      const std::string line = text.substr(from, text.find('\n', at) - from);
      if (line != c.full) {
        const size_t dots = line.find("...");
        ASSERT_NE(dots, std::string::npos) << line;
        EXPECT_EQ(line.substr(0, dots), "Folder: ") << "the label is kept: " << line;
        const std::string kept = line.substr(dots + 3);
        ASSERT_GT(c.full.size(), kept.size()) << line;
        EXPECT_EQ(c.full.substr(c.full.size() - kept.size()), kept) << line;
        const char before = c.full[c.full.size() - kept.size() - (c.brk == '/' ? 0 : 1)];
        EXPECT_EQ(before, c.brk) << "cut inside a part: " << line;
      }
      EXPECT_EQ(line.substr(line.size() - c.end.size()), c.end) << line;
      // A folder that is gone is told whole, with what to do, and in view: the card needs no
      // scroll bar at the default size (the picture gives way to it).
      const std::string told = "The save folder " + deep + " is unavailable";
      const std::string todo = "Press Browse to choose another folder or Default to use the default one.";
      EXPECT_EQ(squeezed(text).find(squeezed(told)) != std::string::npos, c.gone) << text;
      EXPECT_EQ(squeezed(text).find(squeezed(todo)) != std::string::npos, c.gone) << text;
      ImGuiWindow *card = lmtest::window_named(ctx, "/game_");
      ASSERT_NE(card, nullptr);
      if (size.x == kSizes[0].x) {
        EXPECT_EQ(card->ScrollMax.y, 0.0f) << "the game card scrolls";
      }
      // Hovered: the whole folder, inside the window, wrapped rather than cut at the edge.
      mouse = ImVec2(label->Pos.x + label->Size.x / 2.0f, label->Pos.y + label->Size.y / 2.0f);
      text = frames(size, 2);
      ImGuiWindow *tip = lmtest::window_named(ctx, "##Tooltip_");
      mouse = ImVec2(-100, -100);
      ASSERT_NE(tip, nullptr) << "no tooltip over the folder's line";
      std::string unwrapped;
      for (char ch : text)
        if (ch != '\n') unwrapped += ch;
      EXPECT_NE(unwrapped.find(deep), std::string::npos) << text;
      EXPECT_GE(tip->Pos.x, 0.0f);
      EXPECT_LE(tip->Pos.x + tip->Size.x, size.x) << "the tooltip runs past the window's edge";
      EXPECT_LE(tip->ContentSize.x + 2.0f * ImGui::GetStyle().WindowPadding.x, tip->Size.x + 1.0f)
          << "the folder is cut at the tooltip's edge";
      frames(size, 1);
    }
  }
}

// ---- the save rows under the picture ----

// A rectangle for a failure message.
std::string rect_text(const ImRect &r) {
  char text[96];
  snprintf(text, sizeof text, "(%.0f,%.0f)-(%.0f,%.0f)", r.Min.x, r.Min.y, r.Max.x, r.Max.y);
  return text;
}

// The picture gives way to the save rows under it only as far as they need: with nothing under
// it but the usual rows it is the height its rule gives for the card's room, in a small window
// too; with the save folder on a line of its own or its problem told under the buttons, the card
// keeps them in view without a scroll bar at the default size and in a taller window, the
// picture as tall as the rule gives or as the rows leave room for, whichever is less.
TEST_F(Layout, PictureGivesWayToTheSaveRowsAsFarAsTheyNeed) {
  use_box_art();
  ASSERT_EQ(mkdir(path("saves").c_str(), 0755), 0);  // the default save folder (run from dir_)
  const std::string own = dir_ + "/a folder whose name needs a line";
  ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
  const struct {
    const char *what;
    std::string folder;  // "" for the default one
    bool unwritable, gone;
  } cases[] = {
      {"the default folder", "", false, false},
      {"the default folder, unwritable", "", true, false},
      {"a folder on a line of its own", own, false, false},
      {"a folder on a line of its own, unwritable", own, true, false},
      {"a folder on a line of its own, gone", own, false, true},
  };
  const ImVec2 tall(1100, 1080);
  for (const auto &c : cases) {
    for (const ImVec2 &size : {kSizes[0], kSizes[1], kSizes[2], tall}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string((int)size.x) + "x" + std::to_string((int)size.y));
      init(rom.c_str());
      model->save_ops = &kHovraLauncherSaveOps;
      // The card checks whether a folder takes a save on the first frame that shows it.
      char msg[1024];
      ASSERT_EQ(HovraSaveLocationSelect(dir_.c_str(), msg, sizeof msg), 1) << msg;
      frames(size, 1);
      ASSERT_EQ(HovraSaveLocationSelect(c.folder.c_str(), msg, sizeof msg), 1) << msg;
      if (c.gone) {
        ASSERT_EQ(rmdir(c.folder.c_str()), 0);
      }
      host.save_path = HovraSaveFile();
      init(rom.c_str());
      model->save_ops = &kHovraLauncherSaveOps;
      if (c.unwritable) FaultInstall(kFaultWrite, 1, ENOSPC);
      const std::string first = frames(size, 1);
      FaultUninstall();
      EXPECT_EQ(first.find("Saves cannot be written") != std::string::npos, c.unwritable) << first;
      const std::vector<std::string> found = draw(size);
      EXPECT_TRUE(found.empty()) << layouttest::joined(found);
      frames(size, 2);
      if (c.gone) {
        ASSERT_EQ(mkdir(c.folder.c_str(), 0755), 0);  // chosen again for the next size
      }
      ImGuiWindow *card = lmtest::window_named(ctx, "/game_");
      ASSERT_NE(card, nullptr);
      const float picture = picture_height(card), room = card_room(card);
      const float usual = launcher_game_picture_height(model.get(), room);
      // What the card holds under the picture.
      const float rows = card->ContentSize.y - (picture > 0.0f ? picture + ImGui::GetStyle().ItemSpacing.y : 0.0f);
      const float slack = card_slack(card);
      const std::string where = "picture " + std::to_string(picture) + " (its rule's " + std::to_string(usual) +
                                ") and rows " + std::to_string(rows) + " in " + std::to_string(room) + ", " +
                                std::to_string(slack) + " left";
      if (c.folder.empty() && !c.unwritable) {
        EXPECT_NEAR(picture, usual, 0.5f) << "nothing under the picture to give way to: " << where;
        continue;
      }
      if (size.y >= kSizes[0].y) {
        ASSERT_LE(rows, room) << "the rows do not fit even without the picture: " << where;
      }
      if (rows > room) {
        // Nothing keeps them in view: the card scrolls, the picture at its least height.
        EXPECT_NEAR(picture, 96.0f, 0.5f) << where;
        continue;
      }
      EXPECT_EQ(card->ScrollMax.y, 0.0f) << "the card scrolls: " << where;
      EXPECT_LE(picture, usual + 0.5f) << where;
      // As tall as its rule gives or as the rows leave room for; left out only where that is
      // less than 48 points.
      if (picture == 0.0f) {
        EXPECT_LT(slack, 48.0f) << "the picture is left out with room for it: " << where;
      } else if (picture < usual - 0.5f) {
        EXPECT_GE(picture, 48.0f) << where;
        EXPECT_LT(slack, 1.0f) << "the picture gives way more than the rows need: " << where;
      }
    }
  }
}

// The save folder's row, beside Browse and Default or on a line of its own above them: the
// folder's line as tall as the button row (its text level with the buttons' labels, its tooltip
// over the whole row), Browse and Default under Import and Clear, inside the card. A folder's
// last part wider than its line keeps the label and as much of the part's end as fits.
TEST_F(Layout, SaveFolderRowLinesUpUnderTheSaveRow) {
  const std::string own = dir_ + "/a folder whose name needs a line";
  const std::string wide = dir_ + "/" + std::string(40, 'w') + "_a_last_part_wider_than_any_line_" + std::string(60, 'z');
  const struct {
    const char *what;
    std::string folder;  // "" for the default one
    bool beside;         // at the default size
  } cases[] = {
      {"the default folder", "", true},
      {"a folder on a line of its own", own, false},
      {"a last part wider than the line", wide, false},
  };
  for (const auto &c : cases) {
    if (!c.folder.empty()) {
      ASSERT_EQ(mkdir(c.folder.c_str(), 0755), 0);
    }
    char msg[1024];
    ASSERT_EQ(HovraSaveLocationSelect(c.folder.c_str(), msg, sizeof msg), 1) << msg;
    host.save_path = HovraSaveFile();
    for (const ImVec2 &size : kSizes) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string((int)size.x) + "x" + std::to_string((int)size.y));
      init(rom.c_str());
      model->save_ops = &kHovraLauncherSaveOps;
      const std::vector<std::string> found = draw(size);
      EXPECT_TRUE(found.empty()) << layouttest::joined(found);
      const std::string text = frames(size, 2);
      ImGuiWindow *card = lmtest::window_named(ctx, "/game_");
      ImGuiWindow *label = lmtest::window_named(ctx, "/save_folder_label_");
      ASSERT_NE(card, nullptr);
      ASSERT_NE(label, nullptr);
      const ImRect line(label->Pos, ImVec2(label->Pos.x + label->Size.x, label->Pos.y + label->Size.y));
      const ImRect import = card_item(size, "Import"), clear = card_item(size, "Clear");
      const ImRect browse = card_item(size, "Browse##savefolder"), reset = card_item(size, "Default##savefolder");
      const std::string where = "line " + rect_text(line) + ", Import " + rect_text(import) + ", Clear " +
                                rect_text(clear) + ", Browse " + rect_text(browse) + ", Default " + rect_text(reset);
      ASSERT_GT(browse.GetHeight(), 0.0f) << where;
      EXPECT_EQ(line.GetHeight(), browse.GetHeight()) << where;
      const bool beside = line.Min.y == browse.Min.y;
      if (size.x == kSizes[0].x) {
        EXPECT_EQ(beside, c.beside) << where;
      }
      if (beside) {
        EXPECT_LE(line.Max.x, browse.Min.x) << where;
      } else {
        EXPECT_LE(line.Max.y, browse.Min.y) << "the line of its own is not above the buttons: " << where;
      }
      EXPECT_EQ(browse.Min.x, import.Min.x) << where;
      EXPECT_EQ(reset.Min.x, clear.Min.x) << where;
      EXPECT_EQ(reset.Max.x, clear.Max.x) << where;
      EXPECT_LE(reset.Max.x, card->WorkRect.Max.x) << "Default runs past the card: " << where;
      // The line drawn: "Folder: " and the folder or an end of it.
      const size_t at = text.find("Folder: ");
      ASSERT_NE(at, std::string::npos) << text;
      const std::string shown = text.substr(at, text.find('\n', at) - at);
      EXPECT_LE(ImGui::CalcTextSize(shown.c_str()).x, line.GetWidth()) << shown;
      if (c.folder == wide) {
        const std::string last = wide.substr(wide.rfind('/') + 1);
        ASSERT_EQ(shown.compare(0, 11, "Folder: ..."), 0) << shown;
        const std::string kept = shown.substr(11);
        ASSERT_LT(kept.size(), last.size()) << shown;
        EXPECT_EQ(last.substr(last.size() - kept.size()), kept) << shown;
        // The longest end that fits: one more character does not.
        const std::string longer = "Folder: ..." + last.substr(last.size() - kept.size() - 1);
        EXPECT_GT(ImGui::CalcTextSize(longer.c_str()).x, line.GetWidth()) << shown;
      }
    }
  }
}

}  // namespace
