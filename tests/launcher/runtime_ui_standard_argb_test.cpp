// The runtime menu's standard item set and its software (ARGB) renderer.
#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "launcher/menu/runtime_ui.h"
#include "launcher/menu/runtime_ui_argb.h"
#include "launcher/menu/runtime_ui_standard.h"

namespace {

// Shared by every menu in this file; values persist across tests, so a test sets each value it
// depends on before rendering.
std::map<std::string, int> g_values;

// Returns 0 for an id not in g_values, so the menu treats that value as unreadable.
int argb_get_value(void *, const zevaze_runtime_ui_item *it, int *v) {
  if (!g_values.count(it->id)) return 0;
  *v = g_values[it->id];
  return 1;
}
int argb_set_value(void *, const zevaze_runtime_ui_item *it, int v) {
  g_values[it->id] = v;
  return 1;
}

// Only the value callbacks and the standard bits are set; every other field stays zero.
zevaze_runtime_ui_standard_desc standard(uint64_t flags) {
  zevaze_runtime_ui_standard_desc d = {};
  d.base.get_value = argb_get_value;
  d.base.set_value = argb_set_value;
  d.standard_flags = flags;
  return d;
}

// The ids in the menu's own item array, in order, for comparing item order.
std::vector<std::string> ids(const zevaze_runtime_ui *ui) {
  std::vector<std::string> out;
  for (size_t i = 0; i < ui->desc.item_count; i++) out.push_back(ui->desc.items[i].id);
  return out;
}

TEST(RuntimeUiStandard, ItemsFollowTheTableOrderNotTheBitOrder) {
  // Three standard bits; the items come out in the standard table's order whatever the positions
  // of the bits.
  zevaze_runtime_ui_standard_desc d = standard((1ull << 16) | (1ull << 6) | 1ull);
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create_standard(&d);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ids(ui), (std::vector<std::string>{"display.fullscreen", "graphics.texture_filter",
                                               "graphics.fmv_filter"}));
  // Sections are made from the items present, in the order first met: Display, then Graphics.
  ASSERT_EQ(ui->section_count, 2u);
  EXPECT_STREQ(ui->sections[0], "Display");
  EXPECT_STREQ(ui->sections[1], "Graphics");
  const zevaze_runtime_ui_item &fmv = ui->desc.items[2];
  EXPECT_STREQ(fmv.label, "FMV filtering");
  EXPECT_EQ(fmv.kind, ZEVAZE_RUNTIME_UI_CHOICE);
  EXPECT_EQ(fmv.max, 3);
  // FMV filtering is a choice with four labelled options and max 3.
  ASSERT_EQ(fmv.option_count, 4u);
  EXPECT_STREQ(fmv.options[3], "Bicubic");
  zevaze_runtime_ui_destroy(ui);

  // Every standard bit in one menu: sixteen items, four sections, the table's order.
  d = standard(0x1FFFFull);
  // A window scale limit of 0 falls back to 8, as the check below expects.
  d.window_scale_max = 0;
  // The resolution scale limit is taken as given: the item's max becomes 4.
  d.resolution_scale_max = 4;
  ui = zevaze_runtime_ui_create_standard(&d);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ids(ui), (std::vector<std::string>{
                         "display.fullscreen", "display.window_scale", "display.view_mode",
                         "display.widescreen_hud", "graphics.integer_scale",
                         "graphics.linear_filter", "graphics.texture_filter", "graphics.fmv_filter",
                         "graphics.resolution_scale", "graphics.color_correction",
                         "graphics.lcd_ghosting", "audio.enabled", "audio.volume", "system.resume",
                         "system.save_state", "system.load_state", "system.reset"}));
  EXPECT_EQ(ui->desc.items[1].max, 8) << "a window scale limit below 1 means 8";
  EXPECT_EQ(ui->desc.items[8].max, 4);
  // Volume steps by 5.
  EXPECT_EQ(ui->desc.items[12].step, 5);
  EXPECT_EQ(ui->desc.items[13].kind, ZEVAZE_RUNTIME_UI_ACTION);
  // Actions such as system.resume have a step of 0.
  EXPECT_EQ(ui->desc.items[13].step, 0);
  EXPECT_EQ(ui->section_count, 4u);
  zevaze_runtime_ui_destroy(ui);
}

TEST(RuntimeUiStandard, ViewModeWithoutTheFixedOptionStepsBetweenZeroAndTwo) {
  zevaze_runtime_ui_standard_desc d = standard(1ull << 2);
  // Without ZEVAZE_STD_VIEW_FIXED the choice has two options, Native and Adaptive, and Adaptive's
  // value is 2, so 1 is never used.
  d.view_mode_flags = ZEVAZE_STD_VIEW_ADAPTIVE;
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create_standard(&d);
  ASSERT_NE(ui, nullptr);
  const zevaze_runtime_ui_item &it = ui->desc.items[0];
  ASSERT_EQ(it.option_count, 2u);
  EXPECT_STREQ(it.options[0], "Native");
  EXPECT_STREQ(it.options[1], "Adaptive");
  EXPECT_EQ(it.option_values[1], 2);
  g_values["display.view_mode"] = 0;
  zevaze_runtime_ui_open(ui);
  zevaze_runtime_ui_enter_section(ui, 0);
  // Stepping forward goes from 0 to 2, then wraps back to 0, never passing 1.
  zevaze_runtime_ui_adjust_current(ui, 1, 0, 0);
  EXPECT_EQ(g_values["display.view_mode"], 2);
  zevaze_runtime_ui_adjust_current(ui, 1, 0, 0);
  EXPECT_EQ(g_values["display.view_mode"], 0);
  zevaze_runtime_ui_destroy(ui);

  // With both flags there are three options, the fixed one second and named by view_fixed_label.
  d.view_mode_flags = ZEVAZE_STD_VIEW_FIXED | ZEVAZE_STD_VIEW_ADAPTIVE;
  d.view_fixed_label = "Wide";
  ui = zevaze_runtime_ui_create_standard(&d);
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(ui->desc.items[0].option_count, 3u);
  EXPECT_STREQ(ui->desc.items[0].options[1], "Wide");
  zevaze_runtime_ui_destroy(ui);
}

TEST(RuntimeUiStandard, ExtraItemsAreCopiedAndAnEmptySetIsRefused) {
  zevaze_runtime_ui_item extra[2] = {};
  extra[0].id = "host.one";
  extra[0].section = "Host";
  extra[0].label = "One";
  // A copy of the first item, so the second differs only in its id.
  extra[1] = extra[0];
  extra[1].id = "host.two";
  zevaze_runtime_ui_standard_desc d = standard(0);
  d.extra_items = extra;
  d.extra_item_count = 2;
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create_standard(&d);
  ASSERT_NE(ui, nullptr);
  extra[0].id = "changed";  // the menu holds its own copy
  EXPECT_EQ(ids(ui), (std::vector<std::string>{"host.one", "host.two"}));
  zevaze_runtime_ui_destroy(ui);

  d = standard(1ull << 12);
  d.extra_items = extra;
  d.extra_item_count = 1;
  ui = zevaze_runtime_ui_create_standard(&d);
  ASSERT_NE(ui, nullptr);
  // Standard items come first, then extra items; extra[0] had already been changed, so this menu
  // copies "changed".
  EXPECT_EQ(ids(ui), (std::vector<std::string>{"system.resume", "changed"}));
  zevaze_runtime_ui_destroy(ui);

  d = standard(0);
  // No standard bits and no extras: create refuses and returns null.
  EXPECT_EQ(zevaze_runtime_ui_create_standard(&d), nullptr);
  d = standard(1ull << 40);  // a bit without an item and nothing else
  EXPECT_EQ(zevaze_runtime_ui_create_standard(&d), nullptr);
  // A null description is refused too.
  EXPECT_EQ(zevaze_runtime_ui_create_standard(nullptr), nullptr);
}

// ---- The software renderer ----

TEST(RuntimeUiArgb, GlyphTableAndTextDrawing) {
  // Patterns are compared as whole values; letters fold to upper case, so 'a' has the same pattern
  // as 'A'.
  EXPECT_EQ(zevaze_runtime_ui_glyph('A'), 0x4631FC62Eull);
  EXPECT_EQ(zevaze_runtime_ui_glyph('a'), 0x4631FC62Eull);
  EXPECT_EQ(zevaze_runtime_ui_glyph('_'), 0x7C0000000ull);
  EXPECT_EQ(zevaze_runtime_ui_glyph('0'), 0x3A39ACE2Eull);
  // Characters with no pattern of their own, control bytes and bytes of 128 and up among them,
  // share one fallback pattern.
  for (int c : {(int)'~', (int)'"', (int)'$', (int)'@', (int)'\\', (int)'^', 10, 200})
    EXPECT_EQ(zevaze_runtime_ui_glyph((unsigned char)c), 0x100420A2Eull) << c;

  // "-" at scale 2: row 3 of the pattern (0x0000F8000: columns 0-4) as 2x2 squares.
  std::vector<uint32_t> px(32 * 16, 0x11223344);
  zevaze_runtime_ui_draw_text(px.data(), 32, 16, 32 * 4, 1, 1, 2, 0x00ABCDEF, "-", 100);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++) {
      // With the text at (1, 1) and scale 2, pattern row 3 covers y 7 and 8, and five columns
      // cover x 1 to 10.
      bool on = y >= 1 + 6 && y < 1 + 8 && x >= 1 && x < 1 + 10;
      // Drawn pixels take the colour with alpha forced to 0xFF; all others keep the marker.
      ASSERT_EQ(px[y * 32 + x], on ? 0xFFABCDEFu : 0x11223344u) << x << "," << y;
    }

  // Bytes of 0x80 and up are skipped without advancing; the right limit stops drawing.
  std::vector<uint32_t> a(64 * 8, 0), b(64 * 8, 0);
  // The two bytes of é are skipped without advancing, so the picture equals plain "II".
  zevaze_runtime_ui_draw_text(a.data(), 64, 8, 256, 0, 0, 1, 0xFFFFFF, "\xC3\xA9II", 64);
  zevaze_runtime_ui_draw_text(b.data(), 64, 8, 256, 0, 0, 1, 0xFFFFFF, "II", 64);
  EXPECT_EQ(a, b);
  std::vector<uint32_t> c(64 * 8, 0), one(64 * 8, 0);
  zevaze_runtime_ui_draw_text(c.data(), 64, 8, 256, 0, 0, 1, 0xFFFFFF, "IIII", 10);
  zevaze_runtime_ui_draw_text(one.data(), 64, 8, 256, 0, 0, 1, 0xFFFFFF, "I", 64);
  EXPECT_EQ(c, one) << "the second I would end at 11, past the limit";
  std::vector<uint32_t> two(64 * 8, 0);
  zevaze_runtime_ui_draw_text(two.data(), 64, 8, 256, 0, 0, 1, 0xFFFFFF, "IIII", 11);
  EXPECT_EQ(two, b) << "ending exactly at the limit is drawn";
  // Clipped at the buffer's edges.
  zevaze_runtime_ui_draw_text(c.data(), 64, 8, 256, -3, -3, 3, 0xFFFFFF, "W", 64);
  zevaze_runtime_ui_draw_text(c.data(), 64, 8, 256, 60, 4, 3, 0xFFFFFF, nullptr, 64);
}

// A pixel buffer with its size; at() reads it row-major with w pixels per row.
struct Rendered {
  std::vector<uint32_t> px;
  int w, h;
  uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
};

// Two sections: Audio with a toggle and a volume range, Video with one range.
const zevaze_runtime_ui_item kMenuItems[] = {
    {"a.toggle", "Audio", "Sound", "Turn the sound on or off.", ZEVAZE_RUNTIME_UI_TOGGLE, 0, 1, 1,
     nullptr, 0, nullptr},
    {"a.volume", "Audio", "Volume", "", ZEVAZE_RUNTIME_UI_RANGE, 0, 100, 5, nullptr, 0, nullptr},
    {"v.scale", "Video", "Scale", "", ZEVAZE_RUNTIME_UI_RANGE, 1, 8, 1, nullptr, 0, nullptr},
};

// The buffer is filled first because the renderer dims what is already there outside its panel;
// the pitch passed is w * 4 bytes.
Rendered render(zevaze_runtime_ui *ui, int w, int h, uint32_t fill = 0xFF808080) {
  Rendered r{std::vector<uint32_t>((size_t)w * h, fill), w, h};
  zevaze_runtime_ui_render_argb8888(ui, r.px.data(), w, h, w * 4);
  return r;
}

// The menu is opened here because a closed menu draws nothing.
zevaze_runtime_ui *menu(const char *title, const char *subtitle) {
  zevaze_runtime_ui_desc d = {};
  d.title = title;
  d.subtitle = subtitle;
  d.items = kMenuItems;
  d.item_count = 3;
  d.get_value = argb_get_value;
  d.set_value = argb_set_value;
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  zevaze_runtime_ui_open(ui);
  return ui;
}

// Colours the checks expect: highlight for the frame, title and selected values, border for the
// separators, hover for the cursor bar.
const uint32_t kHighlight = 0xFF9A5CFF, kBorder = 0xFF2B3550, kHover = 0xFF242F46;

TEST(RuntimeUiArgb, Geometry256x224) {
  zevaze_runtime_ui *ui = menu("Settings", "");
  Rendered r = render(ui, 256, 224);
  // Dimmed picture outside the panel: 0x80 * 125 / 255 = 62.
  EXPECT_EQ(r.at(2, 2), 0xFF3E3E3Eu);
  EXPECT_EQ(r.at(5, 100), 0xFF3E3E3Eu);
  // Frame: panel from x 6, 244 wide, rows 6 to 217.
  EXPECT_EQ(r.at(6, 100), kHighlight);
  EXPECT_EQ(r.at(249, 100), kHighlight);
  EXPECT_EQ(r.at(250, 100), 0xFF3E3E3Eu);
  EXPECT_EQ(r.at(100, 6), kHighlight);
  EXPECT_EQ(r.at(100, 217), kHighlight);
  EXPECT_EQ(r.at(100, 218), 0xFF3E3E3Eu);
  // Panel fill: (card_bg x 238 + 62 x 17) / 255 per channel.
  const uint32_t panel = 0xFF000000u | ((0x13 * 238 + 62 * 17) / 255) << 16 |
                         ((0x1A * 238 + 62 * 17) / 255) << 8 | ((0x28 * 238 + 62 * 17) / 255);
  // Worked out, the panel is 0xFF151C29: red is (19 x 238 + 1054) / 255 = 21 with integer
  // division, green 28, blue 41.
  EXPECT_EQ(r.at(7, 100), panel);
  // Separator at y 30 from x 14, 228 long; footer line at 224 - 38.
  EXPECT_EQ(r.at(14, 30), kBorder);
  // The separator's last pixel is x 241 (14 + 228 - 1).
  EXPECT_EQ(r.at(241, 30), kBorder);
  EXPECT_EQ(r.at(242, 30), panel);
  EXPECT_EQ(r.at(14, 186), kBorder);
  // The cursor bar of the first row (y 38): from x 10 to 246, rows 35 to 49.
  EXPECT_EQ(r.at(10, 35), kHover);
  EXPECT_EQ(r.at(245, 49), kHover);
  // The cursor bar stops before x 246 and before row 50.
  EXPECT_EQ(r.at(246, 49), panel);
  EXPECT_EQ(r.at(10, 50), panel);
  // The second section's row at y 53 is not selected.
  EXPECT_EQ(r.at(10, 52), panel);
  // Title pixel: "S" row 0 is 0x1F -> columns 1-4 at x 14..18 (bit 4 leftmost is column 0).
  EXPECT_EQ(r.at(15, 14), kHighlight);
  EXPECT_EQ(r.at(14, 14), panel);
  // Each pixel written is opaque.
  for (uint32_t p : r.px) ASSERT_EQ(p >> 24, 0xFFu);
  zevaze_runtime_ui_destroy(ui);
}

TEST(RuntimeUiArgb, Geometry512x448DoublesEverything) {
  zevaze_runtime_ui *ui = menu("Settings", "");
  // The 512x448 render is checked at two corners of each 2x2 block against the 256x224 render.
  Rendered small = render(ui, 256, 224), big = render(ui, 512, 448);
  for (int y = 0; y < 224; y++)
    for (int x = 0; x < 256; x++) {
      ASSERT_EQ(big.at(2 * x, 2 * y), small.at(x, y)) << x << "," << y;
      ASSERT_EQ(big.at(2 * x + 1, 2 * y + 1), small.at(x, y)) << x << "," << y;
    }
  zevaze_runtime_ui_destroy(ui);
}

// The rows on which text in a colour is drawn, between two x positions.
std::vector<int> rows_with(const Rendered &r, uint32_t colour, int x0, int x1, int y0 = 20,
                           int y1 = 200) {
  // Collects each row of y0..y1 that holds the colour anywhere in x0..x1; break stops at the first
  // hit so a row is listed once.
  std::vector<int> rows;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      if (r.at(x, y) == colour) {
        rows.push_back(y);
        break;
      }
  return rows;
}

TEST(RuntimeUiArgb, LongSubtitleWrapsAndTheListFollows) {
  // This subtitle is too long for one line and wraps, moving the separator and the rows 10 pixels
  // down.
  zevaze_runtime_ui *ui = menu("Settings", "A very long subtitle for the panel");
  Rendered r = render(ui, 256, 224);
  EXPECT_EQ(r.at(14, 40), kBorder) << "separator moved 10 down";
  EXPECT_NE(r.at(14, 30), kBorder);
  EXPECT_EQ(r.at(10, 45), kHover) << "first row moved to 48";
  EXPECT_NE(r.at(10, 44), kHover);
  zevaze_runtime_ui_destroy(ui);

  // A short subtitle stays on one line, so the separator stays at 30.
  ui = menu("Settings", "Short");
  r = render(ui, 256, 224);
  EXPECT_EQ(r.at(14, 30), kBorder);
  zevaze_runtime_ui_destroy(ui);
}

TEST(RuntimeUiArgb, ScrollShowsTheRowsUpToTheCursor) {
  // Thirteen copies of the toggle item, each given its own section, so the section list has
  // thirteen rows.
  std::vector<zevaze_runtime_ui_item> items(13, kMenuItems[0]);
  std::vector<std::string> names;
  for (int i = 0; i < 13; i++) names.push_back("Section " + std::to_string(i));
  // names is filled completely before any c_str pointer is taken, so a later push_back cannot move
  // strings already in use.
  for (int i = 0; i < 13; i++) items[i].section = names[i].c_str();
  zevaze_runtime_ui_desc d = {};
  d.items = items.data();
  d.item_count = items.size();
  zevaze_runtime_ui *ui = zevaze_runtime_ui_create(&d);
  zevaze_runtime_ui_open(ui);
  // The cursor is put on the last section before the first render.
  ui->section_index = 12;
  Rendered r = render(ui, 256, 224);
  // Cursor 12 with ten visible rows: entries 3..12, the cursor on the last row (y 38 + 135).
  EXPECT_EQ(r.at(10, 170), kHover);
  EXPECT_NE(r.at(10, 35), kHover);
  // Ten rows of names in text_dim or text between x 14 and the arrow.
  EXPECT_EQ(rows_with(r, 0xFFEBEDF6, 14, 200).size(), 7u) << "one selected name";
  zevaze_runtime_ui_destroy(ui);
}

TEST(RuntimeUiArgb, StatusFlashCountsDownAndBadArgumentsDrawNothing) {
  zevaze_runtime_ui *ui = menu("Settings", "");
  // Set by hand to 2; one render of the open menu counts it down to 1.
  ui->status_frames = 2;
  strcpy(ui->status_text, "Saved");
  render(ui, 256, 224);
  EXPECT_EQ(ui->status_frames, 1);
  std::vector<uint32_t> px(256 * 224, 0x12345678);
  // A pitch one byte short of the width in bytes is refused.
  zevaze_runtime_ui_render_argb8888(ui, px.data(), 256, 224, 256 * 4 - 1);
  zevaze_runtime_ui_render_argb8888(ui, px.data(), 0, 224, 0);
  zevaze_runtime_ui_render_argb8888(ui, nullptr, 256, 224, 1024);
  zevaze_runtime_ui_render_argb8888(nullptr, px.data(), 256, 224, 1024);
  zevaze_runtime_ui_close(ui);
  zevaze_runtime_ui_render_argb8888(ui, px.data(), 256, 224, 1024);
  // None of the refused calls nor the closed menu touched the buffer.
  for (uint32_t p : px) ASSERT_EQ(p, 0x12345678u);
  // None of those calls counted the flash down either.
  EXPECT_EQ(ui->status_frames, 1);
  zevaze_runtime_ui_destroy(ui);
}

TEST(RuntimeUiArgb, ItemRowsShowValuesAndTheItemHelp) {
  // Sound is on, so its row shows ON.
  g_values["a.toggle"] = 1;
  zevaze_runtime_ui *ui = menu("Settings", "");
  // Inside Audio the cursor sits on the Sound row at y 38.
  zevaze_runtime_ui_enter_section(ui, 0);
  Rendered inside = render(ui, 256, 224);
  // "ON" right-aligned at L = 242 (x 230 to 241), in highlight on the cursor row (y 38); the
  // label in the text colour.
  EXPECT_TRUE(rows_with(inside, kHighlight, 14, 229, 30, 180).empty());
  EXPECT_FALSE(rows_with(inside, 0xFFEBEDF6, 14, 229).empty());
  std::vector<int> lit = rows_with(inside, kHighlight, 230, 242);
  ASSERT_FALSE(lit.empty());
  EXPECT_GE(lit.front(), 38);
  EXPECT_LE(lit.back(), 44);
  // The hint line (y 193) shows the selected item's help instead of the key hint.
  zevaze_runtime_ui_leave_section(ui);
  Rendered outside = render(ui, 256, 224);
  bool differs = false;
  for (int x = 14; x < 242; x++)
    for (int y = 193; y < 200; y++) differs |= inside.at(x, y) != outside.at(x, y);
  EXPECT_TRUE(differs);
  zevaze_runtime_ui_destroy(ui);
}

}  // namespace
