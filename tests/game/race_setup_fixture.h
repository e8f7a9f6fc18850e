// Fixtures of the race set-up tests: ROM tables with distinct bytes and stand-ins with the
// contracts of the callees outside these routines (the course-point build, the vector
// direction, the full ground build, one DMA, the decompressor into bank $7F), and a model of
// the vehicle slot start's steps.
#pragma once
#include <map>

#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/rom_bytes.h"
#include "tests/game/service_call.h"

namespace race_setup_fixture {

// ---- vehicle slot start and level tables ----

// The grid tables $02:FFC0-$02:FFFF: X offsets (17 entries from $FFC0), Y offsets by machine
// ($FFD0), sprite low bytes ($FFD2 + 2 x slot), second-machine bytes ($FFDA), machines
// ($FFDE, 17 entries), start places ($FFF6) and group bases ($FFFA). The tables overlap as
// they do in the game.
inline uint8_t grid(uint16_t a) {
  static const uint8_t kMachines[17] = {1, 3, 0, 2, 2, 0, 1, 3, 3, 2, 1, 0, 0, 1, 2, 3, 1};
  static const uint8_t kYOffsets[4] = {0x40, 0x51, 0x62, 0x73};
  static const uint8_t kSecond[4] = {0xC5, 0x41, 0x82, 0x0E};
  static const uint8_t kPlaces[4] = {3, 1, 4, 2};
  static const uint8_t kBases[3] = {0, 15, 30};
  if (a >= 0xFFC0 && a <= 0xFFCF) return (uint8_t)(0x18 + 0x0B * (a - 0xFFC0));
  if (a >= 0xFFD0 && a <= 0xFFD3) return kYOffsets[a - 0xFFD0];
  if (a >= 0xFFDA && a <= 0xFFDD) return kSecond[a - 0xFFDA];
  if (a >= 0xFFDE && a <= 0xFFEE) return kMachines[a - 0xFFDE];
  if (a >= 0xFFF6 && a <= 0xFFF9) return kPlaces[a - 0xFFF6];
  if (a >= 0xFFFA && a <= 0xFFFC) return kBases[a - 0xFFFA];
  return (uint8_t)(0xA0 + (a & 0x1F));  // sprite low bytes and filler
}
// Level tables $02:FB20-$02:FC2F.
inline uint8_t level_byte(uint16_t a) { return (uint8_t)(a * 7 + 3); }
const uint8_t kHandling[4] = {0x11, 0x22, 0x33, 0x44};

// The stand-ins for the point build (points are poked by the test; it leaves 16-bit
// registers as the build does) and the two halves of the vector direction.
inline ZevazeResult fake_d609(CpuContext *ctx) {
  ZV_ENTER(0x00D609);
  ZV_CHARGE(6);
  op_rep(ctx, 0x30);
  ZV_RTS(0x00D693);
}
inline uint8_t fake_direction(uint16_t x1, uint16_t y1, uint16_t x0, uint16_t y0) {
  return (uint8_t)(x1 - x0 + 5 * (y1 - y0));
}
inline ZevazeResult fake_e7a8(CpuContext *ctx) {
  ZV_ENTER(0x00E7A8);
  ZV_CHARGE(6);
  cpu_write8(ctx, 0, 0x0010, fake_direction(gh_peek16(0x7E0024), gh_peek16(0x7E0026),
                                            gh_peek16(0x7E0028), gh_peek16(0x7E002A)));
  ctx->y = 0x55;
  op_sep(ctx, 0x30);
  ZV_RTS(0x00E7A8);
}
inline ZevazeResult fake_e85e(CpuContext *ctx) {
  ZV_ENTER(0x00E85E);
  ZV_CHARGE(6);
  cpu_write8(ctx, 0, 0x001C, cpu_read8(ctx, 0, 0x0010));
  ZV_RTS(0x00E85E);
}

inline uint16_t point_x(int i) { return (uint16_t)(0x1000 + 0x0123 * i); }
inline uint16_t point_y(int i) { return (uint16_t)(0x0400 + 0x0031 * i); }

struct Inputs {
  uint8_t v, race_type, second, level, course, group;
  uint16_t sx, sy;
  uint8_t last;
};

// What the routine's steps write, cell by cell (bank $00 addresses).
inline std::map<uint16_t, uint8_t> model(const Inputs &in, uint8_t dp_d9) {
  std::map<uint16_t, uint8_t> m;
  auto w = [&](int a, int v) { m[(uint16_t)a] = (uint8_t)v; };
  uint8_t sxl = (uint8_t)in.sx, sxh = (uint8_t)(in.sx >> 8), syl = (uint8_t)in.sy,
          syh = (uint8_t)(in.sy >> 8);
  for (int s = 0; s < 5; s++) {
    int x = 4 * in.v + s, y = 2 * s;
    int sum = sxl + grid((uint16_t)(0xFFC0 + x));
    w(0x0B70 + y, sum);
    for (int a : {0x0BD0, 0x0BE0, 0x1130, 0x0B20, 0x0B21, 0x0C11, 0x0B00, 0x0B10}) w(a + y, 0);
    w(0x0C10 + y, 0xFF);
    w(0x1140 + y, 0xFF);
    w(0x0B71 + y, 0xFF + sxh + (sum >> 8));
    uint8_t k = grid((uint16_t)(0xFFDE + x));
    w(0x1131 + y, k);
    w(0x0C41 + y, (2 * k) | 8);
    w(0x0C40 + y, grid((uint16_t)(0xFFD2 + y)));
    int a = syl - 0x30 - (1 - (k >> 7));
    int carry = a >= 0;
    w(0x0B90 + y, (a & 0xFF) + grid((uint16_t)(0xFFD0 + k)) + carry);
    w(0x0B91 + y, syh);
    w(0x0D71 + y, kHandling[k]);
    w(0x0D00 + y, in.last);
    for (int b : {0x0BD1, 0x0BE1, 0x1E01}) w(b + y, 0x30);
    w(0x0CB0 + y, 0x83);
    w(0x0CB1 + y, 0xFC);
    if (in.race_type == 0) {
      w(0x0B00 + y, 0x80);
      w(0x0B01 + y, 0x04);
    }
  }
  w(0x0B08, 0);
  w(0x0B0A, 0);
  w(0x0B00, 0x88);
  if (in.race_type != 0) {
    w(0x0B81, 0);
    w(0x0BA1, 0);
    w(0x0C41, 8);
    int d = sxl - 0x10;
    int c1 = d >= 0;
    w(0x0B70, d);
    w(0x0B71, sxh);
    if (in.second & 0x80) {
      w(0x0B90, syl);
      w(0x0B91, syh);
    } else {
      w(0x1133, in.second);
      w(0x0C43, 0x0A);
      w(0x0B02, 0x80);
      w(0x0B03, 0x0C);
      w(0x0B72, m[0x0B70]);
      w(0x0B73, m[0x0B71]);
      int a = syl - 0x10 - (1 - c1);
      int c2 = a >= 0;
      w(0x0B92, a);
      w(0x0B90, (a & 0xFF) + 0x20 + c2);
      w(0x0B91, syh);
      w(0x0B93, syh);
    }
  } else {
    w(0x0B08, 0xC0);
    w(0x0B09, 0);
    w(0x1139, 0);
    w(0x0C48, 0x60);
    w(0x0C49, 0);
    w(0x1138, 1);
    w(0x0D79, 0x13);
    uint16_t x = (uint16_t)(in.sx - 0x160);
    w(0x0B78, x);
    w(0x0B79, x >> 8);
    w(0x0B98, syl);
    w(0x0B99, syh);
  }
  // Course bits from the front end's level.
  int i = (5 * in.level + in.course + grid((uint16_t)(0xFFFA + in.group))) & 0xFF;
  uint8_t bits = level_byte((uint16_t)(0xFB95 + i));
  w(0x1066, level_byte((uint16_t)(0xFBDA + i)));
  w(0x1065, level_byte((uint16_t)(0xFBDA + i)));
  for (int n = 0; n < 5; n++) w(0x104E + n, (bits >> n) & 1 ? 4 : 0);
  for (int a : {0x10D4, 0x10D5, 0x1062, 0x10BE, 0x1139}) w(a, 0);
  uint8_t k0 = m[0x1131];
  if (in.race_type == 0) {
    w(0x0DC8, grid((uint16_t)(0xFFF6 + k0)));
    w(0x1060, 3);
    w(0x10E1, 0);
    for (int x = 0; x < 8; x += 2) {
      int r = (grid((uint16_t)(0xFFF6 + m[(uint16_t)(0x1131 + x)])) - 1) & 0xFF;
      int e = (2 * r) & 0xFF;
      w(0x1150 + e, x);
      w(0x1160 + e, m[(uint16_t)(0x0D00 + x)]);
      w(0x1161 + e, 0xFF);
    }
    w(0x1158, 8);
    w(0x1168, m[0x0D08]);
    w(0x1169, 0xFF);
  } else {
    w(0x0DC8, 1);
    for (int x = 0; x < 12; x += 2) {
      w(0x1150 + x, x);
      w(0x1160 + x, x);
      w(0x1161 + x, x);
    }
  }
  for (int x = 0; x < 10; x += 2) {
    w(0x109C + x, 0);
    w(0x10AA + x, 0x10);
    w(0x10AB + x, 3);
    w(0x109D + x, 0x30);
    w(0x1080 + x, sxl);
    w(0x1081 + x, sxh);
    w(0x108E + x, m[(uint16_t)(0x0B90 + x)]);
    w(0x108F + x, m[(uint16_t)(0x0B91 + x)]);
  }
  w(0xAE, sxh);  // lap_line_block
  w(0xAF, syh);
  // Finish segment: point last - 1 (entry -1 for last = 0).
  int p = in.last - 1;
  uint16_t fx = p < 0 ? in.sx : point_x(p), fy = p < 0 ? in.sy : point_y(p);
  w(0x108C, fx);
  w(0x108D, fx >> 8);
  w(0x109A, fy);
  w(0x109B, fy >> 8);
  for (int a : {0x10B6, 0x107E, 0x10DE, 0x1057}) w(a, 0);
  w(0x10A9, 0x30);
  for (int a : {0x10DF, 0x1064, 0x10F0}) w(a, 4);
  int level = in.level;
  if (in.race_type != 0) {
    w(0x0D73, in.second == 0xFF ? 0x9B : kHandling[in.second]);
    uint8_t b = in.second == 0xFF ? dp_d9 : grid((uint16_t)(0xFFDA + in.second));
    w(0x105D, b & 0x0F);
    level = b >> 6;
    w(kLevelChoiceDp, level);
  }
  // Level tables: indices from the word level | race_type << 8, low byte only.
  int word = level | in.race_type << 8;
  auto x16 = [](uint16_t a) { return level_byte(a) * 16; };
  auto put16 = [&](int a, int v) {
    w(a, v);
    w(a + 1, v >> 8);
  };
  for (int j = 0; j < 3; j++) put16(0x1000 + 2 * j, x16((uint16_t)(0xFB38 + ((3 * word + j) & 0xFF))));
  for (int j = 0; j < 8; j++) put16(0x1026 + 2 * j, x16((uint16_t)(0xFB20 + ((8 * word + j) & 0xFF))));
  for (int j = 0; j < 16; j++)
    put16(0x1006 + 2 * j, x16((uint16_t)(0xFB41 + ((16 * (word & 0xFF) + j) & 0xFF))));
  for (int j = 0; j < 4; j++) {
    int x = (4 * word + j) & 0xFF;
    put16(0x1036 + 2 * j, x16((uint16_t)(0xFB71 + x)));
    put16(0x103E + 2 * j, x16((uint16_t)(0xFB7D + x)));
    put16(0x1046 + 2 * j, x16((uint16_t)(0xFB89 + x)));
    uint16_t a = (uint16_t)(0xFBC2 + ((2 * x) & 0xFF));
    put16(0x1076 + 2 * j, level_byte(a) | level_byte((uint16_t)(a + 1)) << 8);
  }
  return m;
}


// The slot start's ROM tables and stand-ins, the points of the course (the build's stand-in
// leaves them as poked) and marker bytes in the cells the routine must leave alone.
inline void install_slot_start() {
  for (uint32_t a = 0xFFC0; a <= 0xFFFF; a++) gh_put_byte(0x02, (uint16_t)a, grid((uint16_t)a));
  for (uint32_t a = 0xFB20; a <= 0xFC2F; a++) gh_put_byte(0x02, (uint16_t)a, level_byte((uint16_t)a));
  gh_put(0x00, 0xFA79, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  gh_put_byte(0x00, 0xFB78, 0x9B);
  gh_stub_fn(0x00D609, fake_d609);
  gh_stub_fn(0x00E7A8, fake_e7a8);
  gh_stub_fn(0x00E85E, fake_e85e);
  gh_stub(0x00D71D, kGhRts);
  for (int i = 0; i < 256; i++) {
    gh_poke(0x7E1200 + 2 * i, {(uint8_t)point_x(i), (uint8_t)(point_x(i) >> 8)});
    gh_poke(0x7E1400 + 2 * i, {(uint8_t)point_y(i), (uint8_t)(point_y(i) >> 8)});
  }
  for (int s = 0; s < 6; s++) {
    gh_poke(0x7E0B80 + 2 * s, {0xE1, 0xE2});
    gh_poke(0x7E0BA0 + 2 * s, {0xE3, 0xE4});
    gh_poke(0x7E1E00 + 2 * s, {0xE5});
    gh_poke(0x7E0B01 + 2 * s, {0xE6});
  }
  gh_poke(0x7E10A8, {0xE7});
  gh_poke(0x7E10B7, {0xE8});
  gh_poke(0x7E0B0B, {0xE9});
}
inline void choose(const Inputs &in) {
  gh_poke(0x7E0000 | kVehicleChoiceDp, {in.v});
  gh_poke(0x7E0000 | kRaceTypeDp, {in.race_type});
  gh_poke(0x7E0000 | kLevelChoiceDp, {in.level});
  gh_poke(0x7E0000 | kCourseChoiceDp, {in.course});
  gh_poke(0x7E0000 | kCourseGroupChoiceDp, {in.group});
  gh_poke(0x7E0000 | kSecondVehicleChoice, {in.second});
  gh_poke(0x7E11FE, {(uint8_t)in.sx, (uint8_t)(in.sx >> 8)});
  gh_poke(0x7E13FE, {(uint8_t)in.sy, (uint8_t)(in.sy >> 8)});
  gh_poke(0x7E0000 | kCourseLastPointDp, {in.last, 0x77});
}
inline void expect_cells(const std::map<uint16_t, uint8_t> &m) {
  int bad = 0;
  for (const auto &[a, v] : m)
    if (gh_peek(0x7E0000 | a) != v && bad++ < 12)
      ADD_FAILURE() << std::hex << "cell $" << a << " = $" << int(gh_peek(0x7E0000 | a)) << ", want $"
                    << int(v);
}

// ---- race screen mode set-up ----

// ROM bytes of the fixture, distinct per bank and address.
inline uint8_t rom(uint8_t bank, uint16_t a) { return (uint8_t)(a * 3 + (a >> 8) + bank * 17); }
// Mode 7 character n of the fixture: base byte and its 32 pixel-pair bytes.
inline uint8_t char_base(int n) { return (uint8_t)((n * 0x30) & 0xF0); }
inline uint8_t char_pixels(int n, int j) { return (uint8_t)(n * 5 + j * 3 + 1); }
inline uint16_t kind_chars(int kind) { return (uint16_t)(0xC000 + 0x700 * kind); }
const uint8_t kVariantSets[3] = {8, 9, 10};
const uint8_t kGroundMath[11] = {0x21, 0xA2, 0x23, 0xA4, 0x25, 0xA6, 0x27, 0xA8, 0x29, 0xAA, 0x2B};
inline uint16_t colour_run(int set) { return (uint16_t)(0x8000 + 0x100 * set); }
inline uint16_t row_list(int kind) { return (uint16_t)(0xE900 + 0x100 * kind); }
// Source row r of the fixture's row lists, in bank $7F.
inline uint16_t source_row(int r) { return (uint16_t)(0x7000 + 0x40 * r); }

// The full ground build: notes whether the modifiable rows, the metatiles and the patch
// template were already there when it ran, and its flags.
struct BuildNote {
  int calls, rows_written, metatiles_written, template_written, mx;
};
inline BuildNote g_build;
inline ZevazeResult fake_920b(CpuContext *ctx) {
  ZV_ENTER(0x03920B);
  ZV_CHARGE(8);
  g_build.calls++;
  g_build.rows_written = gh_peek(0x7F4000) != 0xEE;
  g_build.metatiles_written = gh_peek(0x7F3FF0) != 0xEE;
  g_build.template_written = gh_peek(0x7E0EC0) != 0xEE;
  g_build.mx = zv_mx(ctx);
  ZV_RTL(0x03920B);
}


// The race screen's ROM tables (characters of kinds 3 and 7, row lists of kinds 3 and 7),
// the source rows in bank $7F, marker bytes where the routine writes, the build's stand-in.
inline void install_race_screen() {
  g_build = {};
  for (int n = 0; n < 208; n++) {
    gh_put_byte(0x0C, (uint16_t)(0x8000 + 33 * n), char_base(n));
    for (int j = 0; j < 32; j++) gh_put_byte(0x0C, (uint16_t)(0x8001 + 33 * n + j), char_pixels(n, j));
  }
  for (int k = 0; k < 9; k++) put16(0x00, (uint16_t)(0xA450 + 2 * k), kind_chars(k));
  for (int k : {3, 7}) {
    for (int n = 0; n < 48; n++) {
      gh_put_byte(0x0C, (uint16_t)(kind_chars(k) + 33 * n), char_base(208 + n + k));
      for (int j = 0; j < 32; j++)
        gh_put_byte(0x0C, (uint16_t)(kind_chars(k) + 1 + 33 * n + j), char_pixels(208 + n + k, j));
    }
  }
  gh_put(0x00, 0xA462, {kVariantSets[0], kVariantSets[1], kVariantSets[2]});
  for (int s = 0; s < 11; s++) {
    put16(0x00, (uint16_t)(0xA465 + 2 * s), colour_run(s));
    gh_put_byte(0x00, (uint16_t)(0xA47B + s), kGroundMath[s]);
    for (int i = 0; i < 224; i++)
      gh_put_byte(0x0F, (uint16_t)(colour_run(s) + i), rom(0x0F, (uint16_t)(colour_run(s) + i)));
  }
  for (int i = 0; i < 32; i++) gh_put_byte(0x0E, (uint16_t)(0xDDE0 + i), rom(0x0E, (uint16_t)(0xDDE0 + i)));
  for (int i = 0; i < 256; i++) {
    gh_put_byte(0x0F, (uint16_t)(0xCD00 + i), rom(0x0F, (uint16_t)(0xCD00 + i)));
    gh_put_byte(0x0A, (uint16_t)(0xEE80 + i), rom(0x0A, (uint16_t)(0xEE80 + i)));
  }
  // Row lists: kind 3 lists rows 2, 0, 5; kind 7 is empty.
  for (int k = 0; k < 9; k++) put16(0x0C, (uint16_t)(0xE880 + 2 * k), row_list(k));
  put16(0x0C, row_list(3), source_row(2));
  put16(0x0C, (uint16_t)(row_list(3) + 2), source_row(0));
  put16(0x0C, (uint16_t)(row_list(3) + 4), source_row(5));
  put16(0x0C, (uint16_t)(row_list(3) + 6), 0x0000);
  put16(0x0C, row_list(7), 0x0000);
  for (int r = 0; r < 8; r++)
    for (int i = 0; i < 32; i++) gh_poke(0x7F0000 | (uint16_t)(source_row(r) + i), {(uint8_t)(r * 32 + i + 1)});
  for (int i = 0; i < 16; i++) gh_put_byte(0x00, (uint16_t)(0xA37B + i), (uint8_t)(0xC0 + i));
  for (int i = 0; i < 20; i++) gh_put_byte(0x00, (uint16_t)(0xA367 + i), (uint8_t)(0xD0 + i));
  for (int i = 0; i < 0x900; i++) gh_poke(0x7F4000 + i, {0xEE});
  for (int i = 0; i < 16; i++) gh_poke(0x7F3FF0 + i, {0xEE});
  for (int i = 0; i < 20; i++) gh_poke(0x7E0EC0 + i, {0xEE});
  for (int i = 0; i < 0x400; i++) gh_poke(0x7E0500 + i, {0xEE});
  gh_vram_fill(0x0000, 0x4000, 0x00AB);
  gh_stub_fn(0x03920B, fake_920b);
}

// The palette buffers: $0520 from the colour set's run, $0500 from $0E:DDE0, $0600 and $0700
// from $0F:CD00 with rows 4/5 from rows4/rows5 (or the block's own), $0800 from $0A:EE80.
inline void expect_palettes(int set, int row4, int row5) {
  int bad = 0;
  auto check = [&](uint16_t cell, uint8_t want) {
    if (gh_peek(0x7E0000 | cell) != want && bad++ < 8) ADD_FAILURE() << std::hex << "palette byte $" << cell;
  };
  for (int i = 0; i < 224; i++) check((uint16_t)(0x0520 + i), rom(0x0F, (uint16_t)(colour_run(set) + i)));
  for (int i = 0; i < 32; i++) check((uint16_t)(0x0500 + i), rom(0x0E, (uint16_t)(0xDDE0 + i)));
  for (int i = 0; i < 256; i++) {
    uint16_t sprite = (uint16_t)(0xCD00 + i), alt = (uint16_t)(0xEE80 + i);
    if (row4 >= 0 && i >= 0x80 && i < 0xA0) sprite = (uint16_t)(0xCD80 + 32 * row4 + i - 0x80);
    if (row5 >= 0 && i >= 0xA0 && i < 0xC0) sprite = (uint16_t)(0xCD80 + 32 * row5 + i - 0xA0);
    if (row4 >= 0 && i >= 0x80 && i < 0xA0) alt = (uint16_t)(0xEF00 + 32 * row4 + i - 0x80);
    if (row5 >= 0 && i >= 0xA0 && i < 0xC0) alt = (uint16_t)(0xEF00 + 32 * row5 + i - 0xA0);
    check((uint16_t)(0x0600 + i), rom(0x0F, sprite));
    check((uint16_t)(0x0700 + i), rom(0x0F, sprite));
    check((uint16_t)(0x0800 + i), rom(0x0A, alt));
  }
}
// Characters 0-207 shared, 208-255 of the kind, in the VRAM high bytes; the low bytes as the
// fixture left them ($AB).
inline void expect_mode7_characters(int kind) {
  int bad = 0;
  for (int n = 0; n < 256 && bad < 8; n++) {
    int src = n < 208 ? n : n + kind;
    for (int j = 0; j < 32; j++) {
      uint16_t a = gh_vram((uint16_t)(64 * n + 2 * j)), b = gh_vram((uint16_t)(64 * n + 2 * j + 1));
      uint8_t p = char_pixels(src, j), base = char_base(src);
      if (a != (((p >> 4) | base) << 8 | 0xAB) || b != (((p & 15) | base) << 8 | 0xAB)) {
        ADD_FAILURE() << "character " << n << " pixel pair " << j;
        bad++;
        break;
      }
    }
  }
}

// ---- race backgrounds ----


// Stand-ins with the contracts of the one-DMA service (the 7-byte block at A in the data bank
// to $4300-$4306, then MDMAEN := 1) and of the decompressor into bank $7F (here: $700 bytes
// at $7F:3000 that depend on the stream offset Y; X lost, data bank $00).
struct DecompressNote {
  int calls;
  uint16_t offsets[4];
  int mx[4];
};
inline DecompressNote g_decomp;
inline uint8_t unpacked(uint16_t offset, int i) { return (uint8_t)(i * 3 + (offset >> 8) + (i >> 8) * 5); }
inline ZevazeResult fake_86df(CpuContext *ctx) {
  ZV_ENTER(0x0086DF);
  ZV_CHARGE(6);
  for (int i = 0; i < 7; i++) cpu_write8(ctx, 0, (uint16_t)(0x4300 + i), cpu_read8(ctx, ctx->db, (uint16_t)(ctx->a + i)));
  cpu_write8(ctx, 0, 0x420B, 0x01);
  ZV_RTS(0x0086DF);
}
inline ZevazeResult fake_9806(CpuContext *ctx) {
  ZV_ENTER(0x039806);
  ZV_CHARGE(8);
  if (g_decomp.calls < 4) {
    g_decomp.offsets[g_decomp.calls] = ctx->y;
    g_decomp.mx[g_decomp.calls] = zv_mx(ctx);
  }
  g_decomp.calls++;
  for (int i = 0; i < 0x700; i++) cpu_write8(ctx, 0x7F, (uint16_t)(0x3000 + i), unpacked(ctx->y, i));
  ctx->x = 0x3700;
  ctx->db = 0x00;
  ZV_RTL(0x039806);
}


// The background set-up's ROM tables and the stand-ins of the DMA and the decompressor.
inline void install_backgrounds() {
  g_decomp = {};
  gh_put(0x00, 0xA599, {0x42, 0x0D, 0xA0, 0x0E, 0x00});
  gh_put(0x00, 0xA5E1, {0x41, 0x26, 0xD0, 0x0D, 0x00});
  gh_put(0x00, 0xA602, {0x02, 0x32, 0x10, 0xEE, 0x00});
  gh_put(0x00, 0xA607, {0x03, 0x31, 0x20, 0xEF, 0x08});
  gh_put_byte(0x00, 0xB1E5, 5);
  gh_put(0x00, 0xB1ED, {0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77});
  // Panorama characters: $0D:8000, $0400 bytes.
  gh_put(0x00, 0xA561, {0x01, 0x18, 0x00, 0x80, 0x0D, 0x00, 0x04});
  for (int i = 0; i < 0x400; i++) gh_put_byte(0x0D, (uint16_t)(0x8000 + i), (uint8_t)(i * 7 + 1));
  for (int c = 0; c < 9; c++) {
    put16(0x00, (uint16_t)(0xB19D + 4 * c), (uint16_t)(0x9000 + 0x100 * c));
    put16(0x00, (uint16_t)(0xB19F + 4 * c), (uint16_t)(0xA000 + 0x100 * c));
  }
  gh_stub_fn(0x0086DF, fake_86df);
  gh_stub_fn(0x039806, fake_9806);
}

// VRAM after the background set-up of the kind: the characters of the DMA block at $6000,
// $7800-$780F cleared, the six map parts from the two streams; the words between left as the
// test filled them ($EEEE).
inline void expect_panorama(int kind) {
  // Characters at $6000, the cleared words $7800-$780F.
  for (int i = 0; i < 0x200; i++)
    ASSERT_EQ(gh_vram((uint16_t)(0x6000 + i)), (uint8_t)(2 * i * 7 + 1) | (uint8_t)((2 * i + 1) * 7 + 1) << 8) << i;
  EXPECT_EQ(gh_vram(0x6200), 0xEEEE);
  for (int i = 0; i < 16; i++) EXPECT_EQ(gh_vram((uint16_t)(0x7800 + i)), 0x0000);
  // Map parts: (VRAM word, offset in $7F:3000, words, stream).
  struct Part {
    uint16_t vram, src, words, offset;
  } parts[] = {
      {0x7880, 0x000, 0x380, (uint16_t)(0x9000 + 0x100 * kind)},
      {0x7C80, 0x1C0, 0x2A0, (uint16_t)(0x9000 + 0x100 * kind)},
      {0x7F20, 0x020, 0x0E0, (uint16_t)(0x9000 + 0x100 * kind)},
      {0x7160, 0x000, 0x2A0, (uint16_t)(0xA000 + 0x100 * kind)},
      {0x7560, 0x1C0, 0x1C0, (uint16_t)(0xA000 + 0x100 * kind)},
      {0x7720, 0x000, 0x0E0, (uint16_t)(0xA000 + 0x100 * kind)},
  };
  for (const Part &p : parts) {
    for (int i = 0; i < p.words; i++) {
      uint16_t want = unpacked(p.offset, p.src + 2 * i) | unpacked(p.offset, p.src + 2 * i + 1) << 8;
      if (gh_vram((uint16_t)(p.vram + i)) != want) {
        ADD_FAILURE() << std::hex << "map word $" << p.vram + i;
        break;
      }
    }
  }
  // Words the set-up leaves alone.
  for (uint16_t a : {0x7810, 0x787F, 0x7C00, 0x7C7F, 0x7000, 0x715F, 0x7400, 0x755F})
    EXPECT_EQ(gh_vram(a), 0xEEEE) << std::hex << a;
}

}  // namespace race_setup_fixture
