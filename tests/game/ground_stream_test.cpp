// The Mode 7 ground: the full build ($920B) and the frame update ($9243) with the real row and
// column fills and the ground-map upload through the NMI, against a course map built by the
// test; the window target, the movement limit and the row and column selections case by case.
#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/ram_cells.h"

namespace {

// ---- the test's course map (bank $7F) ----
// Block map at $7F:4400, row arrays at $7F:7000 (128 of 16 words), metatiles at $7F:8000
// (1024 of 4 bytes); patterns chosen so that a wrong block, row, column or byte shows.
constexpr uint16_t kBlockMap = 0x4400;
uint8_t ground_block_at(int index) { return (uint8_t)(index * 37 + (index >> 8) * 101 + 11); }
int row_array(int block, int row) { return (block * 7 + row * 13) & 127; }
int metatile(int array, int column) { return (array * 19 + column * 5) & 1023; }
uint8_t tile_byte(int m, int k) { return (uint8_t)(m * 13 + k * 64 + (m >> 5)); }

// The tile of course pixel (x, y), walked through the map as laid out above.
uint8_t course_tile(int x, int y) {
  x &= 0x1FFF;
  y &= 0x0FFF;
  int block = ground_block_at(((y >> 8) & 15) * 32 + ((x >> 8) & 31));
  int m = metatile(row_array(block, (y >> 4) & 15), (x >> 4) & 15);
  return tile_byte(m, ((x >> 3) & 1) * 2 + ((y >> 3) & 1));
}

void install_course_map() {
  for (int i = 0; i < 512; i++) gh_poke(0x7F0000 | (uint16_t)(kBlockMap + i), {ground_block_at(i)});
  for (int b = 0; b < 256; b++)
    for (int r = 0; r < 16; r++)
      poke16(0x7F0000 | (uint16_t)(0x5000 + 32 * b + 2 * r), (uint16_t)(0x7000 + 32 * row_array(b, r)));
  for (int a = 0; a < 128; a++)
    for (int c = 0; c < 16; c++)
      poke16(0x7F0000 | (uint16_t)(0x7000 + 32 * a + 2 * c), (uint16_t)(0x8000 + 4 * metatile(a, c)));
  for (int m = 0; m < 1024; m++)
    for (int k = 0; k < 4; k++) gh_poke(0x7F0000 | (uint16_t)(0x8000 + 4 * m + k), {tile_byte(m, k)});
  poke16(0x7E00B0, kBlockMap);
}

// The window offsets of the heading steps ($0A:ED00), two's complement, and the heading step.
int16_t window_offset(int h) { return (int16_t)(h * 29 - 2800); }
void install_offsets() {
  for (int h = 0; h < 256; h++) {
    uint16_t v = (uint16_t)window_offset(h);
    gh_put(0x0A, (uint16_t)(0xED00 + 2 * h), {(uint8_t)v, (uint8_t)(v >> 8)});
  }
}

// The window as the frame update moves it, worked out from the rules: target = origin +
// offset, each axis at most 16 pixels the shorter way (half the course counts as backward).
struct Window {
  uint16_t x, y, dx, dy;
};
uint16_t limit(uint16_t target, uint16_t last, uint16_t mask, uint16_t *change) {
  uint16_t d = (uint16_t)((target - last) & mask);
  uint16_t back = (uint16_t)(mask - 15), half = (uint16_t)((mask + 1) / 2);
  *change = d;
  if (d < 17 || d >= back) return target;
  if (d < half) {
    *change = 16;
    return (uint16_t)((last + 16) & mask);
  }
  *change = back;
  return (uint16_t)((last - 16) & mask);
}
Window target(uint16_t ox, uint16_t oy, int h) {
  int hy = h >= 48 ? h - 48 : h + 144;
  return {(uint16_t)((ox + window_offset(h)) & 0x1FFF), (uint16_t)((oy + window_offset(hy)) & 0x0FFF), 0, 0};
}

struct GroundTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    install_course_map();
    install_offsets();
  }
  static void set_view(uint16_t ox, uint16_t oy, int h) {
    poke16(0x7E00A2, ox);
    poke16(0x7E00A6, oy);
    gh_poke(0x7E0BD1, {(uint8_t)h});
  }
  // A long call from bank $00 with 8-bit registers and DB = $00; nothing interpreted.
  static void long_call(GhAlias *alias, uint8_t db = 0x00) {
    g_cpu.s = 0x01FF;
    g_cpu.db = db;
    set_mx(1, 1);
    uint64_t hits = interp_tier_hit_count();
    call_long(alias, 0x03);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.d, 0x0000);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
  // Every tile of the 64 x 64 metatiles from the window corner's metatile in VRAM.
  static int window_faults(uint16_t wx, uint16_t wy) {
    int bad = 0;
    for (int i = 0; i < 128; i++)
      for (int j = 0; j < 128; j++) {
        int x = ((wx & ~15) + 8 * j) & 0x1FFF, y = ((wy & ~15) + 8 * i) & 0x0FFF;
        uint16_t word = (uint16_t)(((y >> 3) & 127) * 128 + ((x >> 3) & 127));
        if ((gh_vram(word) & 0xFF) != course_tile(x, y) && bad++ < 4)
          ADD_FAILURE() << "course pixel (" << x << ", " << y << ") VRAM word " << word;
      }
    return bad;
  }
  // The other V-blank services of the NMI, so that only the ground-map upload runs for real.
  static void stub_other_services() {
    for (uint32_t a : {0x008566u, 0x0081ACu, 0x00824Fu, 0x008302u, 0x00815Au, 0x0083B5u, 0x0084E0u,
                       0x008364u, 0x00840Au, 0x008470u, 0x0085BFu, 0x00F883u})
      gh_stub(a, kGhRts);
    gh_stub(0x008140, kGhRtl);
  }
};

// The full build at any corner, then 100 frames along a path that wraps at X 8191 and Y 4095,
// jumps by more than 16 pixels and turns: after each frame DP $93 = 2 with the row and column
// addresses of the edges, and after its NMI every tile of the window is the course's.
TEST_F(GroundTest, TheWindowInVramFollowsTheViewAlongAScriptedPath) {
  stub_other_services();
  uint16_t ox = 0x0568, oy = 0x0558;  // window corner $1F00, $0F40
  int h = 40;
  set_view(ox, oy, h);
  gh_vram_fill(0x0000, 0x4000, 0xAB00);
  long_call(bank_03_920B);
  Window w = target(ox, oy, h);
  EXPECT_EQ(gh_peek16(0x7E00A8), w.x);
  EXPECT_EQ(gh_peek16(0x7E00AA), w.y);
  EXPECT_EQ(gh_peek(0x7E0093), 0);
  EXPECT_EQ(gh_peek16(0x7E0022), w.y + 1024) << "window Y stepped 64 times without a mask";
  ASSERT_EQ(window_faults(w.x, w.y), 0) << "after the full build";
  EXPECT_EQ(gh_vram(0x0000) >> 8, 0xAB) << "only the low bytes are written";

  for (int f = 0; f < 100; f++) {
    SCOPED_TRACE(f);
    // Forward in both axes through the wraps, a 300-pixel jump, then backward, then turning.
    if (f < 30) ox += 11, oy += 9;
    else if (f == 30) ox += 300;
    else if (f < 50) oy += 13;
    else if (f == 50) oy -= 400;
    else if (f < 80) ox -= 15, oy -= 7;
    else h = (h + 37) % 192;
    ox &= 0x1FFF;
    oy &= 0x0FFF;
    set_view(ox, oy, h);
    long_call(bank_03_9243);
    Window t = target(ox, oy, h);
    w.x = limit(t.x, w.x, 0x1FFF, &w.dx);
    w.y = limit(t.y, w.y, 0x0FFF, &w.dy);
    ASSERT_EQ(gh_peek16(0x7E00A8), w.x);
    ASSERT_EQ(gh_peek16(0x7E00AA), w.y);
    EXPECT_EQ(gh_peek(0x7E0093), 2);
    uint16_t row_y = (w.dy & 0x0F00) ? w.y : (uint16_t)((w.y + 0x3F0) & 0x0FFF);
    uint16_t col_x = (w.dx & 0x1F00) ? w.x : (uint16_t)((w.x + 0x3F0) & 0x1FFF);
    EXPECT_EQ(gh_peek16(0x7E0094), 256 * ((row_y >> 4) & 63));
    EXPECT_EQ(gh_peek16(0x7E0096), 2 * ((col_x >> 4) & 63));
    gh_poke(0x7E0040, {0});
    g_cpu.s = 0x01FF;
    nmi();
    EXPECT_EQ(gh_peek(0x7E0093), 0);
    ASSERT_EQ(window_faults(w.x, w.y), 0);
  }
}

// The buffers of one row and one column fill, byte by byte, at corners where the row starts
// mid-block near the right end of the course and the column runs off the bottom.
TEST_F(GroundTest, RowAndColumnBuffersHoldTheEdgeTilesInTileMapOrder) {
  const struct {
    uint16_t x, y;
  } corners[] = {{0x1F00, 0x0F00}, {0x1F35, 0x0FC8}, {0x0300, 0x0000}, {0x0004, 0x07F9}};
  for (const auto &c : corners) {
    SCOPED_TRACE(c.x);
    // Window at the corner: offset 0 for heading step 100 is not available, so place the
    // origin so that origin + offset is the corner.
    int h = 100;
    int hy = 52;
    set_view((uint16_t)((c.x - window_offset(h)) & 0x1FFF), (uint16_t)((c.y - window_offset(hy)) & 0x0FFF), h);
    poke16(0x7E00A8, c.x);
    poke16(0x7E00AA, c.y);
    long_call(bank_03_9243, 0x12);
    // No move: the last row (Y + 1008) from X and the last column (X + 1008) from Y.
    int ry = (c.y + 1008) & 0x0FFF, cx = (c.x + 1008) & 0x1FFF;
    int bad = 0;
    for (int j = 0; j < 64; j++) {
      int x = (c.x + 16 * j) & 0x1FFF, col = (x >> 3) & 126;
      int y = (c.y + 16 * j) & 0x0FFF, row = (y >> 3) & 126;
      const struct {
        uint16_t at;
        uint8_t want;
      } cells[] = {
          {(uint16_t)(0x4A00 + col), course_tile(x & ~8, ry & ~8)},
          {(uint16_t)(0x4A80 + col), course_tile(x & ~8, ry | 8)},
          {(uint16_t)(0x4A01 + col), course_tile(x | 8, ry & ~8)},
          {(uint16_t)(0x4A81 + col), course_tile(x | 8, ry | 8)},
          {(uint16_t)(0x4B00 + row), course_tile(cx & ~8, y & ~8)},
          {(uint16_t)(0x4B01 + row), course_tile(cx & ~8, y | 8)},
          {(uint16_t)(0x4B80 + row), course_tile(cx | 8, y & ~8)},
          {(uint16_t)(0x4B81 + row), course_tile(cx | 8, y | 8)},
      };
      for (const auto &cell : cells)
        if (gh_peek(0x7F0000 | cell.at) != cell.want && bad++ < 4)
          ADD_FAILURE() << std::hex << "buffer byte $" << cell.at << " metatile " << std::dec << j;
    }
    EXPECT_EQ(gh_peek(0x7E0004), 0);
  }
}

// Window target, movement limit and selections, case by case (heading step, origin, last
// stream, then the window, changes, fill positions and upload addresses).
struct LimitCase {
  const char *name;
  uint16_t last_x, last_y;  // DP $A8/$AA
  uint16_t tx, ty;          // target corner
  uint16_t wx, wy, dx, dy;  // window and changes after the limit
};
const LimitCase kLimits[] = {
    {"X +16 stays", 0x0100, 0x0100, 0x0110, 0x0100, 0x0110, 0x0100, 0x0010, 0x0000},
    {"X +17 becomes +16", 0x0100, 0x0100, 0x0111, 0x0100, 0x0110, 0x0100, 0x0010, 0x0000},
    {"X -16 stays", 0x0100, 0x0100, 0x00F0, 0x0100, 0x00F0, 0x0100, 0x1FF0, 0x0000},
    {"X -17 becomes -16", 0x0100, 0x0100, 0x00EF, 0x0100, 0x00F0, 0x0100, 0x1FF0, 0x0000},
    {"X half the course is backward", 0x0100, 0x0100, 0x1100, 0x0100, 0x00F0, 0x0100, 0x1FF0, 0x0000},
    {"X just under half is forward", 0x0100, 0x0100, 0x10FF, 0x0100, 0x0110, 0x0100, 0x0010, 0x0000},
    {"Y half the course is backward", 0x0100, 0x0100, 0x0100, 0x0900, 0x0100, 0x00F0, 0x0000, 0x0FF0},
    {"Y just under half is forward", 0x0100, 0x0100, 0x0100, 0x08FF, 0x0100, 0x0110, 0x0000, 0x0010},
    {"forward across the X wrap", 0x1FF8, 0x0FFA, 0x0040, 0x0050, 0x0008, 0x000A, 0x0010, 0x0010},
    {"backward across the wraps", 0x0008, 0x0004, 0x1F00, 0x0F00, 0x1FF8, 0x0FF4, 0x1FF0, 0x0FF0},
};

TEST_F(GroundTest, MovementLimitAndEdgeSelection) {
  for (const LimitCase &c : kLimits) {
    SCOPED_TRACE(c.name);
    int h = 7, hy = 151;
    set_view((uint16_t)((c.tx - window_offset(h)) & 0x1FFF), (uint16_t)((c.ty - window_offset(hy)) & 0x0FFF), h);
    poke16(0x7E00A8, c.last_x);
    poke16(0x7E00AA, c.last_y);
    long_call(bank_03_9243);
    EXPECT_EQ(gh_peek16(0x7E0020), c.wx);
    EXPECT_EQ(gh_peek16(0x7E0022), c.wy);
    EXPECT_EQ(gh_peek16(0x7E0024), c.dx);
    EXPECT_EQ(gh_peek16(0x7E0026), c.dy);
    EXPECT_EQ(gh_peek16(0x7E00A8), c.wx);
    EXPECT_EQ(gh_peek16(0x7E00AA), c.wy);
    // The column fill ran last: DP $12/$14 hold the column's X and the window Y.
    uint16_t cx = (c.dx & 0x1F00) ? c.wx : (uint16_t)((c.wx + 0x3F0) & 0x1FFF);
    uint16_t ry = (c.dy & 0x0F00) ? c.wy : (uint16_t)((c.wy + 0x3F0) & 0x0FFF);
    EXPECT_EQ(gh_peek16(0x7E0012), cx);
    EXPECT_EQ(gh_peek16(0x7E0014), c.wy);
    EXPECT_EQ(gh_peek16(0x7E0094), (ry & 0x03F0) << 4);
    EXPECT_EQ(gh_peek16(0x7E0096), (cx & 0x03F0) >> 3);
  }
}

// Heading steps pick X entry h and Y entry (h - 48) mod 192; steps of 192 and more read past
// the table through the bus (here: ROM bytes after it) and still give a masked window.
TEST_F(GroundTest, HeadingStepsPickTheirOffsets) {
  const struct {
    int h, hy;
  } steps[] = {{0, 144}, {47, 191}, {48, 0}, {191, 143}, {192, 144}, {255, 207}};
  for (const auto &s : steps) {
    SCOPED_TRACE(s.h);
    set_view(0x1234, 0x0567, s.h);
    poke16(0x7E00A8, 0x0ABC);
    poke16(0x7E00AA, 0x0DEF);
    g_cpu.s = 0x01FF;
    set_mx(0, 1);
    uint64_t hits = interp_tier_hit_count();
    call_jsr(bank_03_9268);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    uint16_t wx = (uint16_t)((0x1234 + window_offset(s.h)) & 0x1FFF);
    uint16_t wy = (uint16_t)((0x0567 + window_offset(s.hy)) & 0x0FFF);
    EXPECT_EQ(gh_peek16(0x7E0020), wx);
    EXPECT_EQ(gh_peek16(0x7E0022), wy);
    EXPECT_EQ(gh_peek16(0x7E0024), (wx - 0x0ABC) & 0x1FFF);
    EXPECT_EQ(gh_peek16(0x7E0026), (wy - 0x0DEF) & 0x0FFF);
    EXPECT_EQ(g_cpu.flag_m, 0);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// Any origin and heading (seeded pseudo-random, including heading bytes past 191): the window
// and changes stay masked, the fills stay inside their buffers and DB comes back $00.
TEST_F(GroundTest, AnyOriginAndHeadingGiveAMaskedWindow) {
  uint32_t seed = 0x1234567;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (uint16_t)(seed >> 12); };
  for (int i = 0; i < 40; i++) {
    poke16(0x7E00A2, next());
    poke16(0x7E00A6, next());
    poke16(0x7E00A8, next());
    poke16(0x7E00AA, next());
    gh_poke(0x7E0BD1, {(uint8_t)next()});
    for (int k = 0; k < 16; k++) gh_poke(0x7F4C00 + k, {0x5A});
    long_call(bank_03_9243, 0x7E);
    EXPECT_LE(gh_peek16(0x7E00A8), 0x1FFF);
    EXPECT_LE(gh_peek16(0x7E00AA), 0x0FFF);
    EXPECT_LE(gh_peek16(0x7E0094), 0x3F00);
    EXPECT_LE(gh_peek16(0x7E0096), 0x007E);
    for (int k = 0; k < 16; k++) EXPECT_EQ(gh_peek(0x7F4C00 + k), 0x5A) << "past the buffers";
  }
}

// The frame update's cycles with no move at a block-aligned corner: the drivers' instruction
// sums and the callees' charges on that path.
TEST_F(GroundTest, FrameUpdateDriverCycles) {
  for (uint32_t a : {0x039268u, 0x0392AAu, 0x039327u, 0x03939Eu, 0x039362u, 0x039417u}) gh_stub(a, kGhRts);
  g_cpu.pb = 0x03;
  set_mx(1, 1);
  // PHP REP SEP JSR (15) + 4 x JSR (24) + LDA STA JSR (14) + LDA STA LDX STX PLP RTL (23),
  // and six stand-ins of 6 each.
  EXPECT_EQ(cycles_of(bank_03_9243_M1X1, true), 15u + 6 + 6 + 6 + 14 + 6 + 23 + 6 * 6);
  EXPECT_EQ(gh_peek(0x7E0093), 2);
  EXPECT_EQ(g_cpu.flag_m, 1);
}

}  // namespace
