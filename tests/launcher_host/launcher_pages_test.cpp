// The launcher's pages without a window: a Dear ImGui context without backends draws the frame
// of this host's model, and mouse input drives the top bar, the footer and PLAY. Also the panel
// table, the top bar's button table, PLAY's tooltip texts and the text shortening widget.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_services.h"
#include "host/launcher_host_config.h"
#include "tests/launcher/launcher_model_fixture.h"
#include "tests/launcher/launcher_page_context.h"

namespace {

using lmtest::Digests;
using lmtest::ModelPtr;

const ImVec2 kPagesDisplay(1100, 880);

// Each test gets a temporary folder, a page context styled by `theme`, this host's configuration,
// a fresh model and a ROM path from verified_rom. Tests call init before drawing, so the model is
// never drawn uninitialised.
struct Pages : lmtest::TempDir {
  ImGuiContext *ctx = nullptr;
  launcher_theme theme;
  Digests digests;
  launcher_host_config host;
  ModelPtr model = lmtest::new_model();
  std::string rom;

  void SetUp() override {
    TempDir::SetUp();
    ctx = lmtest::page_context(&theme);
    HovraLauncherHostConfig(&host, NULL);  // this host's configuration
    rom = verified_rom(&host, &digests);
  }
  void TearDown() override {
    // g_th is reset before the context goes away, so the next test does not start with this test's
    // value.
    g_th = nullptr;
    ImGui::DestroyContext(ctx);
    TempDir::TearDown();
  }
  // launcher_model_init runs again on each call with an empty settings block, which lets a loop
  // reuse one model; a null media starts with no ROM selected.
  void init(const char *media) {
    launcher_settings block = {};
    launcher_model_init(model.get(), &block, &host, media);
  }
  // Runs one full Dear ImGui frame at a fixed 60 Hz step. The draw call gets the same width as
  // DisplaySize, so layout and clipping agree.
  void frame(ImVec2 display = kPagesDisplay) {
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    launcher_draw_frame(model.get(), &theme, (int)display.x);
    ImGui::Render();
  }
  // Four frames make one click. The first move starts 2 points to the left so the second is a real
  // movement onto the target and hover is set before the press; press and release land in separate
  // frames because an ImGui button reports a click on release after a press on the same item.
  void click(ImVec2 at, ImVec2 display = kPagesDisplay) {
    ImGuiIO &io = ImGui::GetIO();
    io.AddMousePosEvent(at.x - 2, at.y);
    frame(display);
    io.AddMousePosEvent(at.x, at.y);
    frame(display);
    io.AddMouseButtonEvent(0, true);
    frame(display);
    io.AddMouseButtonEvent(0, false);
    frame(display);
  }
  ImGuiWindow *window_named(const char *part) { return lmtest::window_named(ctx, part); }
};

// The footer row of the 1100 x 880 window: the strip starts 92 points above the content's
// bottom edge (plus one item gap), its 46-point row 23.75 points below that.
const float kRowTop = 880 - 24 - 92 + 8 + 1.5f + 22.25f;
// With the 1100 x 880 display, kRowTop works out to 880 - 24 - 92 + 8 + 1.5 + 22.25 = 775.75, so
// PLAY is aimed at (971, 798.75). The later colour test boxes PLAY as 210 points wide ending 24
// from the right edge, so subtracting 105 hits its horizontal middle, and adding 23 hits the
// middle of the 46-point row.
const ImVec2 kPlay(1100 - 24 - 105, kRowTop + 23);
// The skip checkbox sits at the left end of the same footer row: 24 points of margin plus 17 puts
// the pointer at x = 41, y = 798.75.
const ImVec2 kSkipBox(24 + 17, kRowTop + 23);
// The rightmost top bar button, aimed at (1021, 47); the same spot holds "Settings" on the
// dashboard and "< Back" elsewhere.
const ImVec2 kSettingsButton(1100 - 24 - 55, 24 + 6 + 17);

// The first frame lays out the windows so the click finds PLAY in place; a verified ROM makes the
// click set launcher_result to 1 and leaves that ROM as the effective path.
TEST_F(Pages, PlayWithAVerifiedRomEndsTheRunInThatClick) {
  init(rom.c_str());
  ASSERT_EQ(launcher_model_rom_verified(model.get()), 1);
  frame();
  click(kPlay);
  EXPECT_EQ(model->launcher_result, 1);
  EXPECT_STREQ(launcher_model_effective_rom_path(model.get()), rom.c_str());
}

TEST_F(Pages, PlayStaysShutWithoutAVerifiedRom) {
  const std::string other = write("other.sfc", lmtest::synthetic_rom(512 * 1024, 9));
  // Covers both no media and a 512 KiB synthetic ROM that is not the verified one; init resets the
  // model between the two runs.
  for (const char *media : {(const char *)nullptr, other.c_str()}) {
    SCOPED_TRACE(media ? media : "(none)");
    init(media);
    frame();
    click(kPlay);
    EXPECT_EQ(model->launcher_result, 0);
  }
}

// The checks go through the reasons in turn, clearing each condition before the next, so each
// message is seen on its own. The last one shows that the disc wording comes from media_noun.
TEST_F(Pages, DisabledPlayExplainsItself) {
  init(nullptr);
  char text[160];
  EXPECT_STREQ(launcher_play_disabled_reason(model.get(), text, sizeof text), "Select a valid ROM first");
  model->bios_required = 1;
  model->bios_ready = 0;
  EXPECT_STREQ(launcher_play_disabled_reason(model.get(), text, sizeof text),
               "Select a valid BIOS first (or Use OpenBIOS when this build allows it).");
  model->bios_required = 0;
  init(rom.c_str());
  model->job_running = 1;
  EXPECT_STREQ(launcher_play_disabled_reason(model.get(), text, sizeof text),
               "Wait for the current setup job to finish");
  model->job_running = 0;
  model->console = launcher_console_by_id("psx");
  model->disc_state = 3;
  model->media_noun = "Disc";
  EXPECT_STREQ(launcher_play_disabled_reason(model.get(), text, sizeof text), "Select a verified Disc first");
}

// Vertices drawn inside the box whose colour (alpha aside) is `c`.
int vertices_of_colour(const ImDrawData *data, ImVec2 p0, ImVec2 p1, const launcher_color &c) {
  // ColorConvertFloat4ToU32 packs alpha in the top byte, and the mask drops it. That way faded or
  // hover-tinted vertices still match on red, green and blue alone.
  const ImU32 want = ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, 1.0f)) & 0x00FFFFFF;
  int n = 0;
  // Every command list's vertices are checked against an inclusive box; the count is of vertices,
  // not shapes, so the test only compares it with zero.
  for (int l = 0; l < data->CmdListsCount; l++)
    for (const ImDrawVert &v : data->CmdLists[l]->VtxBuffer)
      if (v.pos.x >= p0.x && v.pos.x <= p1.x && v.pos.y >= p0.y && v.pos.y <= p1.y && (v.col & 0x00FFFFFF) == want) n++;
  return n;
}

// Without a verified ROM PLAY is drawn unlit (none of the lit button's colours) and the reason
// stands as text in the footer, with the pointer nowhere near it (no tooltip), at the default
// and the smallest window size; with one the button is lit and no reason is drawn.
TEST_F(Pages, DisabledPlayLooksOffAndSaysWhyBesideIt) {
  const char *reason = "Select a valid ROM first";
  // Both 1100 x 880 and the smallest 640 x 540 window are checked, because the footer layout
  // follows the display size.
  for (ImVec2 display : {kPagesDisplay, ImVec2(640, 540)}) {
    SCOPED_TRACE(display.x);
    for (const char *media : {(const char *)nullptr, rom.c_str()}) {
      SCOPED_TRACE(media ? "verified ROM" : "no ROM");
      init(media);
      // The pointer is parked off-screen so nothing is hovered and no tooltip can open. The
      // settling frame that follows applies that position before the logged frame.
      ImGui::GetIO().AddMousePosEvent(-100, -100);
      frame(display);
      ImGuiIO &io = ImGui::GetIO();
      io.DisplaySize = display;
      ImGui::NewFrame();
      // LogToBuffer gathers the text the frame emits, and the buffer is copied before LogFinish
      // ends the capture.
      ImGui::LogToBuffer();
      launcher_draw_frame(model.get(), &theme, (int)display.x);
      const std::string text = GImGui->LogBuffer.c_str();
      ImGui::LogFinish();
      ImGui::Render();
      EXPECT_EQ(window_named("##Tooltip_"), nullptr);
      // This is the same formula as kRowTop but with this display's height: at 540 the row starts
      // at 455.75 and the PLAY box runs from x 406 to 616.
      const float row = display.y - 24 - 92 + 8 + 1.5f + 22.25f;
      const ImVec2 p0(display.x - 24 - 210, row), p1(display.x - 24, row + 46);
      // A lit PLAY uses either highlight colour, so vertices of both are summed.
      const int lit = vertices_of_colour(ImGui::GetDrawData(), p0, p1, theme.highlight_strong) +
                      vertices_of_colour(ImGui::GetDrawData(), p0, p1, theme.highlight);
      if (media) {
        EXPECT_EQ(text.find(reason), std::string::npos) << text;
        EXPECT_GT(lit, 0);
      } else {
        EXPECT_NE(text.find(reason), std::string::npos) << text;
        EXPECT_EQ(lit, 0);
      }
    }
  }
}

// Clicking the box while it is off only opens a confirmation and leaves the setting off. Once
// launcher_model_skip_confirm runs, the setting turns on and, after two frames, no popup is left
// open.
TEST_F(Pages, SkipCheckboxAsksBeforeTurningOnAndNotBeforeTurningOff) {
  init(rom.c_str());
  frame();
  click(kSkipBox);
  EXPECT_EQ(model->settings.skip_launcher, 0);
  EXPECT_EQ(model->skip_confirm_open, 1);
  frame();
  EXPECT_TRUE(ImGui::IsPopupOpen("Skip the launcher on boot?", ImGuiPopupFlags_AnyPopupId));
  launcher_model_skip_confirm(model.get());
  frame();
  frame();
  EXPECT_EQ(model->settings.skip_launcher, 1);
  EXPECT_EQ(ctx->OpenPopupStack.Size, 0);
  // Turning the setting off needs no confirmation: a single click clears it and opens nothing.
  click(kSkipBox);
  EXPECT_EQ(model->settings.skip_launcher, 0);
  EXPECT_EQ(model->skip_confirm_open, 0);
}

TEST_F(Pages, TopBarSwitchesViewsAndBack) {
  init(rom.c_str());
  frame();
  click(kSettingsButton);
  EXPECT_EQ(model->view, 1);
  click(ImVec2(1100 - 24 - 55, 24 + 6 + 17));  // "< Back" takes the same place
  EXPECT_EQ(model->view, 0);
  // Views the frame does not know draw an empty body; the setter ignores them.
  launcher_model_set_view(model.get(), 9);
  EXPECT_EQ(model->view, 0);
  model->view = 9;
  frame();
  EXPECT_EQ(window_named("dash_l"), nullptr);
}

TEST_F(Pages, TopBarButtonsFollowTheHostsOffers) {
  init(nullptr);
  const char *labels[4];
  int views[4];
  // The arrays hold 4 entries as room for the most buttons the function reports here. On the
  // dashboard with nothing offered, only Settings (view 1) is returned.
  ASSERT_EQ(launcher_top_bar_buttons(model.get(), labels, views), 1);
  EXPECT_STREQ(labels[0], "Settings");
  EXPECT_EQ(views[0], 1);
  model->assist_tools_offered = 1;
  model->credits_text = "Thanks";
  // Offering assist tools and credits adds two buttons, with credits last pointing at view 6; view
  // 2 then shrinks the bar to a single "< Back" to view 0.
  ASSERT_EQ(launcher_top_bar_buttons(model.get(), labels, views), 3);
  EXPECT_STREQ(labels[1], "Assist Tools");
  EXPECT_EQ(views[2], 6);
  model->view = 2;
  ASSERT_EQ(launcher_top_bar_buttons(model.get(), labels, views), 1);
  EXPECT_STREQ(labels[0], "< Back");
  EXPECT_EQ(views[0], 0);
}

TEST_F(Pages, DashboardColumnsByWindowWidth) {
  init(rom.c_str());
  frame();
  ImGuiWindow *left = window_named("/dash_l");
  ImGuiWindow *body = window_named("/body");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(body, nullptr);
  // The left column is a fixed 400 points wide and as tall as the body.
  EXPECT_EQ(left->Size.x, 400.0f);
  EXPECT_EQ(left->Size.y, body->Size.y);  // the game card fills its column
  EXPECT_NE(window_named("/dash_r"), nullptr);
  // 820 points wide is the threshold: at 819 the dashboard loses its left column and at 820 it has
  // it again.
  frame(ImVec2(819, 700));
  EXPECT_EQ(window_named("/dash_l"), nullptr);
  frame(ImVec2(820, 700));
  EXPECT_NE(window_named("/dash_l"), nullptr);
  // A body shorter than 172 points still gets 80.
  frame(ImVec2(1100, 200));
  ASSERT_NE(body = window_named("/body"), nullptr);
  EXPECT_EQ(body->Size.y, 80.0f);
}

TEST_F(Pages, EveryViewDraws) {
  init(rom.c_str());
  model->assist_tools_offered = model->assist_binds_offered = 1;
  const char *names[] = {"Speed", "Rewind"};
  model->assist_bind_names = names;
  model->assist_bind_count = 2;
  model->fast_forward_min = 2;
  model->fast_forward_max = 8;
  // Each view is drawn twice so that the second frame runs with window sizes the first one
  // settled.
  for (int view : {0, 1, 2, 5, 6}) {
    SCOPED_TRACE(view);
    model->view = view;
    frame();
    frame();
  }
  model->view = 5;
  frame();
  EXPECT_NE(window_named("assist_tools_page"), nullptr);
  model->view = 6;
  frame();
  EXPECT_NE(window_named("credits_page"), nullptr);
}

TEST(LauncherPanels, TableLookupAndAvailability) {
  int count = 0;
  // The panel table ends at an entry whose id is null; there are 12 real entries before it.
  for (const launcher_panel *p = launcher_panels_all(); p->id; p++) count++;
  EXPECT_EQ(count, 12);
  // Lookup is by exact id, so "Game" misses, and both an empty string and null give null rather
  // than failing.
  EXPECT_EQ(launcher_panel_find("Game"), nullptr);
  EXPECT_EQ(launcher_panel_find(""), nullptr);
  EXPECT_EQ(launcher_panel_find(nullptr), nullptr);
  ASSERT_NE(launcher_panel_find("hotkeys"), nullptr);
  EXPECT_EQ(launcher_panel_find("hotkeys"), launcher_panels_all() + 10);
  EXPECT_EQ(launcher_panel_find("hotkeys")->slot, 2);
  ModelPtr m = lmtest::new_model();
  // A model initialised with no settings, host or media still answers availability checks: video
  // is available, solar only once it is offered, and save not without a console.
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(launcher_panel_available(nullptr, m.get()), 0);
  EXPECT_EQ(launcher_panel_available(launcher_panel_find("video"), m.get()), 1);
  EXPECT_EQ(launcher_panel_available(launcher_panel_find("solar"), m.get()), 0);
  m->solar_offered = 1;
  EXPECT_EQ(launcher_panel_available(launcher_panel_find("solar"), m.get()), 1);
  EXPECT_EQ(launcher_panel_available(launcher_panel_find("tpak"), m.get()), 0);
  m->console = nullptr;
  EXPECT_EQ(launcher_panel_available(launcher_panel_find("save"), m.get()), 0);
  const launcher_console_desc *snes = launcher_console_by_id("snes");
  EXPECT_TRUE(launcher_panel_listed(snes->dashboard_panels, "game"));
  EXPECT_TRUE(launcher_panel_listed(snes->dashboard_panels, "controller"));
  EXPECT_FALSE(launcher_panel_listed(snes->dashboard_panels, "save"));
  EXPECT_TRUE(launcher_panel_listed(snes->settings_panels, "hotkeys"));
}

TEST(LauncherWidgets, EllipsizeKeepsWhatFitsAndCutsFromTheFront) {
  ImGuiContext *ctx = ImGui::CreateContext();
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini in the folder the program runs from
  // The flag lets NewFrame accept the default font atlas without a renderer backend, so
  // CalcTextSize works in this test.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  io.Fonts->AddFontDefault();
  io.DisplaySize = ImVec2(400, 300);
  ImGui::NewFrame();
  char out[64];
  EXPECT_STREQ(launcher_ellipsize("game.sfc", out, sizeof out, 1000), "game.sfc");
  // A width of 1 is too narrow even for "W", so only "..." remains.
  EXPECT_STREQ(launcher_ellipsize("W", out, sizeof out, 1), "...");
  EXPECT_STREQ(launcher_ellipsize(nullptr, out, sizeof out, 10), "");
  const char *longer = "/very/long/folder/name/game.sfc";
  // The 12-x budget forces a cut. The result starts with "...", fits the budget, and what follows
  // the dots appears in the original path, so the cut is taken from the front.
  launcher_ellipsize(longer, out, sizeof out, ImGui::CalcTextSize("xxxxxxxxxxxx").x);
  EXPECT_EQ(strncmp(out, "...", 3), 0);
  EXPECT_LE(ImGui::CalcTextSize(out).x, ImGui::CalcTextSize("xxxxxxxxxxxx").x);
  EXPECT_NE(strstr(longer, out + 3), nullptr);
  // A 5-byte buffer keeps 4 characters and the terminator even when the width would fit the whole
  // name.
  EXPECT_STREQ(launcher_ellipsize("game.sfc", out, 5, 1000), "game");
  ImGui::EndFrame();
  ImGui::DestroyContext(ctx);
}

TEST(LauncherAssets, PathsResolveAgainstTheProgramFolder) {
  // An empty relative path gives the base folder itself, which must end in '/'. Absolute paths,
  // including ones with a drive letter, come back with backslashes turned into slashes, and
  // relative ones are joined onto the base.
  const std::string base = launcher_asset_path("");
  EXPECT_STREQ(launcher_asset_path("/abs/x.tga"), "/abs/x.tga");
  EXPECT_STREQ(launcher_asset_path("\\abs\\x.tga"), "/abs/x.tga");
  EXPECT_STREQ(launcher_asset_path("C:\\img\\x.tga"), "C:/img/x.tga");
  const std::string rel = launcher_asset_path("assets\\img\\pad.tga");
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(base.back(), '/');
  EXPECT_EQ(rel, base + "assets/img/pad.tga");
  EXPECT_STREQ(launcher_backend_name(), "Dear ImGui");
}

}  // namespace
