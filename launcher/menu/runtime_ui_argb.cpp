/*
 * Draws the open settings menu in software into a 32-bit pixel buffer, with alpha in the top byte
 * followed by red, green and blue. Each call darkens the game picture, blends a panel coloured
 * from the console's launcher theme over it, and draws text with a built-in 5-by-7 bitmap font.
 * That font is scaled by a whole factor taken from the buffer height. Menu data comes only through
 * the zevaze_runtime_ui read operations, and the one state it changes is the status flash counter.
 */
#include "launcher/menu/runtime_ui_argb.h"

#include <stdio.h>
#include <string.h>

#include "launcher/launcher_theme.h"

namespace {

// Drawn for characters that have no glyph of their own; F is its short name inside the table.
const uint64_t kFallback = 0x100420A2EULL;
const uint64_t F = kFallback;

// Characters 32 ('space') to 95 ('_').
const uint64_t kGlyphs[64] = {
    0x000000000, 0x100421084, F,           0x015F52BEA, F,           0x460821051, F,
    0x000000884, 0x088842082, 0x208210888, F,           0x0084F9080, 0x10C600000, 0x0000F8000,
    0x18C000000, 0x410820841, 0x3A39ACE2E, 0x388421184, 0x7D041062E, 0x78217043E, 0x085F928C2,
    0x7821F421F, 0x3A31F420E, 0x21082083F, 0x3A317462E, 0x38217C62E, 0x008401080, F,
    0x088882082, 0x001F07C00, 0x208208888, 0x10041062E, F,           0x4631FC62E, 0x7A31F463E,
    0x3A308422E, 0x7A318C63E, 0x7E10F421F, 0x4210F421F, 0x3E31BC22E, 0x4631FC631, 0x38842108E,
    0x325210847, 0x4654C5251, 0x7E1084210, 0x4631AD771, 0x46319D731, 0x3A318C62E, 0x4210F463E,
    0x36558C62E, 0x4654F463E, 0x78217420F, 0x10842109F, 0x3A318C631, 0x11518C631, 0x2AB5AC631,
    0x462A22A31, 0x108422A31, 0x7E082083F, 0x39084210E, F,           0x38421084E, F,
    0x7C0000000,
};

// floor(x / 255) for x below 65536, by multiplication.
inline uint32_t div255(uint32_t x) { return (x * 0x8081u) >> 23; }

struct Canvas {
  uint32_t *pixels;
  int width, height, stride;  // stride in pixels
  uint32_t *row(int y) const { return pixels + (size_t)y * (size_t)stride; }
};

// Clamps the rectangle to the canvas, so glyph squares and bars partly off screen draw only their
// visible part; an empty or inverted rectangle draws nothing.
void fill(const Canvas &c, int x0, int y0, int x1, int y1, uint32_t colour) {
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > c.width) x1 = c.width;
  if (y1 > c.height) y1 = c.height;
  colour |= 0xFF000000u;
  for (int y = y0; y < y1; y++) {
    uint32_t *p = c.row(y);
    for (int x = x0; x < x1; x++) p[x] = colour;
  }
}

uint32_t to_rgb(launcher_color col) {
  uint32_t r = (uint32_t)(col.r * 255.0f), g = (uint32_t)(col.g * 255.0f),
           b = (uint32_t)(col.b * 255.0f);
  return 0xFF000000u | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

int text_width(const char *s, int g) {
  int n = 0;
  // Only bytes below 0x80 count, since draw_text skips the rest without advancing; at 6 * g per
  // glyph, "Saved" at g 2 is 60 pixels wide.
  for (; s && *s; s++) n += (unsigned char)*s < 0x80;
  return 6 * g * n;
}

struct Palette {
  uint32_t panel, highlight, dim, border, text, hover;
};

// The value column of an item row.
void value_text(const zevaze_runtime_ui *ui, const zevaze_runtime_ui_item *item, char *out,
                size_t size) {
  if (item->kind == ZEVAZE_RUNTIME_UI_ACTION) {
    snprintf(out, size, ">");
    return;
  }
  int v = 0;
  if (!zevaze_runtime_ui_current_value(ui, item, &v)) {
    // Every kind except action needs get_value, and an unreadable value shows "?".
    snprintf(out, size, "?");
    return;
  }
  if (item->kind == ZEVAZE_RUNTIME_UI_TOGGLE) {
    snprintf(out, size, "%s", v ? "On" : "Off");
    return;
  }
  // Labels are matched by value, not by position, so a value found in no option shows "?"; choices
  // without labels fall through to the number.
  if (item->kind == ZEVAZE_RUNTIME_UI_CHOICE && item->options) {
    size_t count = item->option_count ? item->option_count : (size_t)(item->max - item->min + 1);
    for (size_t i = 0; i < count; i++) {
      int32_t ov = item->option_values ? item->option_values[i] : item->min + (int32_t)i;
      if (ov == v) {
        snprintf(out, size, "%s", item->options[i] ? item->options[i] : "");
        return;
      }
    }
    snprintf(out, size, "?");
    return;
  }
  snprintf(out, size, "%d", v);
}

}  // namespace

uint64_t zevaze_runtime_ui_glyph(unsigned char c) {
  // Folding lowercase lets the 64-entry table serve both cases; bytes outside 32..95 after folding
  // get kFallback.
  if (c >= 'a' && c <= 'z') c = (unsigned char)(c - 'a' + 'A');
  return c >= 32 && c < 96 ? kGlyphs[c - 32] : kFallback;
}

void zevaze_runtime_ui_draw_text(uint32_t *pixels, int width, int height, int pitch, int x, int y,
                                 int scale, uint32_t colour, const char *text, int right_limit) {
  if (!pixels || !text || width <= 0 || height <= 0 || pitch < 4 * width || scale < 1) return;
  Canvas c = {pixels, width, height, pitch / 4};
  for (const unsigned char *s = (const unsigned char *)text; *s; s++) {
    // Bytes from 0x80 up, such as UTF-8 sequence bytes, are skipped and take no space.
    if (*s >= 0x80) continue;
    // Drawing stops at the first glyph whose 5-column cell would pass right_limit, with nothing to
    // mark the cut.
    if (x + 5 * scale > right_limit) break;
    uint64_t glyph = zevaze_runtime_ui_glyph(*s);
    // Bit 5 * r + 4 - col holds row r, column col: row 0 sits in the lowest five bits, and column
    // 0 is the highest bit of its group. Each set bit paints a scale-by-scale square.
    for (int r = 0; r < 7; r++)
      for (int col = 0; col < 5; col++)
        if ((glyph >> (5 * r + 4 - col)) & 1)
          fill(c, x + col * scale, y + r * scale, x + (col + 1) * scale, y + (r + 1) * scale,
               colour);
    x += 6 * scale;
  }
}

void zevaze_runtime_ui_render_argb8888(zevaze_runtime_ui *ui, uint32_t *pixels, int width,
                                       int height, int pitch) {
  if (!ui || !pixels || width <= 0 || height <= 0 || !ui->open || pitch < 4 * width) return;
  const Canvas c = {pixels, width, height, pitch / 4};
  // Whole factor on a 224-line base: height 480 gives g 2, and anything under 448 gives 1.
  const int g = height < 224 ? 1 : height / 224;
  launcher_theme th;
  launcher_theme_for_console(ui->desc.console_id, &th);
  const Palette pal = {to_rgb(th.card_bg), to_rgb(th.highlight), to_rgb(th.text_dim),
                       to_rgb(th.border),  to_rgb(th.text),      to_rgb(th.panel_hover)};

  // Dim the game picture.
  for (int y = 0; y < height; y++) {
    uint32_t *p = c.row(y);
    for (int x = 0; x < width; x++) {
      uint32_t v = p[x];
      // Each channel drops to about 49% (125/255): 200 becomes floor(25000 / 255) = 98.
      p[x] = 0xFF000000u | div255(((v >> 16) & 0xFF) * 125) << 16 |
             div255(((v >> 8) & 0xFF) * 125) << 8 | div255((v & 0xFF) * 125);
    }
  }

  // The panel, blended over the dimmed picture.
  const int pw = 244 * g < width - 12 * g ? 244 * g : width - 12 * g;
  // pw is 244 * g, capped to leave 6 * g on each side: width 640 with g 2 gives pw 488 and x0 76.
  const int x0 = (width - pw) / 2;
  const int top = 6 * g, bottom = height - 6 * g;
  // The weights 238 and 17 sum to 255, so the panel covers about 93% and each sum stays below
  // 65536 for div255.
  const uint32_t pr = ((pal.panel >> 16) & 0xFF) * 238, pg = ((pal.panel >> 8) & 0xFF) * 238,
                 pb = (pal.panel & 0xFF) * 238;
  for (int y = top < 0 ? 0 : top; y < bottom && y < height; y++) {
    uint32_t *p = c.row(y);
    for (int x = x0 < 0 ? 0 : x0; x < x0 + pw && x < width; x++) {
      uint32_t v = p[x];
      p[x] = 0xFF000000u | div255(pr + ((v >> 16) & 0xFF) * 17) << 16 |
             div255(pg + ((v >> 8) & 0xFF) * 17) << 8 | div255(pb + (v & 0xFF) * 17);
    }
  }
  fill(c, x0, top, x0 + pw, top + g, pal.highlight);
  fill(c, x0, bottom - g, x0 + pw, bottom, pal.highlight);
  fill(c, x0, top, x0 + g, bottom, pal.highlight);
  fill(c, x0 + pw - g, top, x0 + pw, bottom, pal.highlight);

  const int L = x0 + pw - 8 * g, X = x0 + 8 * g;

  // Header.
  const char *title = ui->desc.title ? ui->desc.title : "Settings";
  const char *subtitle = ui->desc.subtitle ? ui->desc.subtitle : "";
  // When title and subtitle do not fit side by side, the subtitle drops to its own line and w
  // pushes everything below it down by 10 * g.
  const int wrap = text_width(title, g) + text_width(subtitle, g) + 4 * g > pw - 16 * g;
  const int w = wrap ? 10 * g : 0;
  zevaze_runtime_ui_draw_text(pixels, width, height, pitch, X, 14 * g, g, pal.highlight, title, L);
  if (subtitle[0]) {
    int sx = L - text_width(subtitle, g);
    zevaze_runtime_ui_draw_text(pixels, width, height, pitch, sx > X ? sx : X, 14 * g + w, g,
                                pal.dim, subtitle, L);
  }
  fill(c, X, 30 * g + w, X + pw - 16 * g, 31 * g + w, pal.border);

  // The list: the selected section's items, or the sections.
  const int inside = ui->in_section != 0;
  const size_t count =
      inside ? zevaze_runtime_ui_section_item_count(ui, ui->section_index) : ui->section_count;
  const size_t cursor = inside ? ui->item_index : ui->section_index;
  const int first_y = 38 * g + w;
  // Rows are 15 * g apart above the footer: height 480, g 2 and w 0 give first_y 76 and visible
  // (480 - 68 - 76) / 30 = 11.
  int visible = (height - 34 * g - first_y) / (15 * g);
  if (visible < 1) visible = 1;
  // Scrolls just enough to keep the cursor on the last visible row: cursor 14 with 11 rows shows
  // entries 4 to 14.
  const size_t first = cursor < (size_t)visible ? 0 : cursor - (size_t)visible + 1;
  for (size_t e = first; e < count && e < first + (size_t)visible; e++) {
    const int y = first_y + 15 * g * (int)(e - first);
    const int selected = e == cursor;
    if (selected) fill(c, x0 + 4 * g, y - 3 * g, x0 + pw - 4 * g, y + 12 * g, pal.hover);
    if (!inside) {
      const char *name = ui->sections[e];
      zevaze_runtime_ui_draw_text(pixels, width, height, pitch, X, y, g,
                                  selected ? pal.text : pal.dim, name, L - 12 * g);
      zevaze_runtime_ui_draw_text(pixels, width, height, pitch, L - 5 * g, y, g,
                                  selected ? pal.highlight : pal.dim, ">", L);
      continue;
    }
    const zevaze_runtime_ui_item *item = zevaze_runtime_ui_section_item(ui, ui->section_index, e);
    if (!item) continue;
    char value[96];
    value_text(ui, item, value, sizeof value);
    // A selected but disabled item keeps its hover bar but gets dim text.
    const int lit = selected && zevaze_runtime_ui_item_enabled(ui, item);
    // The value is right-aligned at L, and the label is cut 8 * g before it.
    const int vw = text_width(value, g);
    zevaze_runtime_ui_draw_text(pixels, width, height, pitch, L - vw, y, g,
                                lit ? pal.highlight : pal.dim, value, L);
    zevaze_runtime_ui_draw_text(pixels, width, height, pitch, X, y, g, lit ? pal.text : pal.dim,
                                item->label, L - vw - 8 * g);
  }

  // Footer: the hint line and the status flash.
  fill(c, X, height - 38 * g, X + pw - 16 * g, height - 37 * g, pal.border);
  const char *hint = "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";
  if (inside) {
    const zevaze_runtime_ui_item *item =
        zevaze_runtime_ui_section_item(ui, ui->section_index, ui->item_index);
    // Inside a section, the selected item's non-empty help replaces the default hint.
    if (item && item->help && item->help[0]) hint = item->help;
  }
  zevaze_runtime_ui_draw_text(pixels, width, height, pitch, X, height - 31 * g, g, pal.dim, hint, L);
  if (ui->status_frames != 0) {
    zevaze_runtime_ui_draw_text(pixels, width, height, pitch, L - text_width(ui->status_text, g),
                                height - 18 * g, g, pal.highlight, ui->status_text, L);
    // Each call uses up one frame of the flash, so it lasts ZEVAZE_RUNTIME_UI_STATUS_FRAMES calls
    // of this renderer.
    ui->status_frames--;
  }
}
