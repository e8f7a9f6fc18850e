// Course point tables: the section-list decode ($D609 with $D694 and $D70D), the direction
// pass over $D5EA, and the x16 helper $D5E2.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/rom_bytes.h"
#include "tests/game/service_call.h"

namespace {

// One 9-byte section record at a.
void put_record(uint16_t a, uint8_t kind, uint16_t header, uint8_t first, uint8_t last, uint16_t x,
                uint16_t y) {
  gh_put_byte(0x02, a, kind);
  put16(0x02, (uint16_t)(a + 1), header);
  gh_put_byte(0x02, (uint16_t)(a + 3), first);
  gh_put_byte(0x02, (uint16_t)(a + 4), last);
  put16(0x02, (uint16_t)(a + 5), x);
  put16(0x02, (uint16_t)(a + 7), y);
}
// A header at h whose six streams start at s, s + $100, ... s + $500.
void put_header(uint16_t h, uint16_t s) {
  for (int n = 0; n < 6; n++) put16(0x02, (uint16_t)(h + 2 * n), (uint16_t)(s + 0x100 * n));
}
uint16_t px(int i) { return gh_peek16(0x7E1200 + 2 * i); }
uint16_t py(int i) { return gh_peek16(0x7E1400 + 2 * i); }

// Stand-ins for the two halves of the vector direction: the first computes a stand-in
// direction (dx + 3 dy) >> 3 from DP $24-$2B into DP $10 and returns with 8-bit registers; the
// second stores it in DP $1C and clobbers Y, never X; both note the data bank at $0100.
uint8_t points_direction(uint16_t x1, uint16_t y1, uint16_t x0, uint16_t y0) {
  return (uint8_t)((uint16_t)((uint16_t)(x1 - x0) + 3 * (uint16_t)(y1 - y0)) >> 3);
}
ZevazeResult fake_points_e7a8(CpuContext *ctx) {
  ZV_ENTER(0x00E7A8);
  ZV_CHARGE(6);
  uint8_t d = points_direction(gh_peek16(0x7E0024), gh_peek16(0x7E0026), gh_peek16(0x7E0028),
                               gh_peek16(0x7E002A));
  cpu_write8(ctx, 0, 0x0010, d);
  cpu_write8(ctx, 0, 0x0100, (uint8_t)(cpu_read8(ctx, 0, 0x0100) | ctx->db));
  ctx->y = 0x1234;
  op_sep(ctx, 0x30);
  ZV_RTS(0x00E7A8);
}
ZevazeResult fake_points_e85e(CpuContext *ctx) {
  ZV_ENTER(0x00E85E);
  ZV_CHARGE(6);
  cpu_write8(ctx, 0, 0x001C, cpu_read8(ctx, 0, 0x0010));
  ctx->y = 0x77;
  ZV_RTS(0x00E85E);
}

struct CoursePointsTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Course index 5 x 1 + 2 = 7.
    gh_put_byte(0x02, 0xFBDA + 7, 0x66);
    gh_put_byte(0x00, 0xDAC6 + 7, 0x75);
    gh_put_byte(0x00, 0xDAC6 + 15 + 2, 0x57);  // race-type entries
    put16(0x02, 0xE0F9 + 14, 0xA000);
    put16(0x02, 0xE117 + 4, 0xA800);
    // Main section 1: stream indices 2-4 from (X $1000, Y $0800).
    put_record(0xA000, 0x01, 0xA100, 2, 4, 0x1000, 0x0800);
    put_header(0xA100, 0xB000);
    gh_put(0x02, 0xB002, {0x01, 0x7F, 0x80});  // X deltas: +8, +1016, -1024
    gh_put(0x02, 0xB102, {0xFF, 0x02, 0x00});  // Y deltas: -8, +16, 0
    gh_put(0x02, 0xB202, {0x00, 0x20, 0x21});  // flags: fork at the second and third point
    gh_put(0x02, 0xB302, {0x32, 0x33, 0x34});
    gh_put(0x02, 0xB402, {0x42, 0x43, 0x44});
    gh_put(0x02, 0xB502, {0x52, 0x53, 0x54});
    // Main section 2: indices 0-1 from (X $2000, Y $0400).
    put_record(0xA009, 0x07, 0xA110, 0, 1, 0x2000, 0x0400);
    put_header(0xA110, 0xB600);
    gh_put(0x02, 0xB600, {0x02, 0x10});
    gh_put(0x02, 0xB700, {0x00, 0xF0});
    gh_put(0x02, 0xB800, {0x20, 0x00});
    gh_put(0x02, 0xB900, {0x90, 0x91});
    gh_put(0x02, 0xBA00, {0xA0, 0xA1});
    gh_put(0x02, 0xBB00, {0xB0, 0xB1});
    // Branch: indices 5-6 from (X $FFF0, Y $0200); nothing after it is read.
    put_record(0xA012, 0xFF, 0xA120, 5, 6, 0xFFF0, 0x0200);
    put_header(0xA120, 0xC000);
    gh_put(0x02, 0xC005, {0x04, 0xFC});
    gh_put(0x02, 0xC105, {0x04, 0x00});
    gh_put(0x02, 0xC305, {0xC5, 0xC6});
    put_record(0xA01B, 0x01, 0xA100, 0, 4, 0x5555, 0x5555);
    gh_stub_fn(0x00E7A8, fake_points_e7a8);
    gh_stub_fn(0x00E85E, fake_points_e85e);
    gh_poke(0x7E0000 | kRaceTypeDp, {0});
    gh_poke(0x7E0000 | kCourseGroupChoiceDp, {1});
    gh_poke(0x7E0000 | kCourseChoiceDp, {2});
    // Cells the build must leave or set.
    gh_poke(0x7E1066, {0xEE});
    gh_poke(0x7E106C, {0xEE});
    gh_poke(0x7E10D6, {0xEE});
    gh_poke(0x7E10DA, {0xEE, 0xEE});
    gh_poke(0x7E10D8, {0xEE, 0xEE});
    for (int i = 0; i < 8; i++) gh_poke(0x7E1700 + i, {0xEE});
    gh_poke(0x7E1800 + 5, {0xEE});
  }
  static void build() {
    set_widths(1, 1);
    g_cpu.db = 0x00;
    call_jsr(bank_00_D609);
  }
  static void expect_build_exit() {
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.flag_m, 0);
    EXPECT_EQ(g_cpu.flag_x, 0);
  }
};

TEST_F(CoursePointsTest, TwoSectionsAndABranchDecodeIntoTheTables) {
  for (uint8_t m : {0, 1}) {
    SCOPED_TRACE(m ? "entered M1X1" : "entered M0X1");
    TearDown();
    SetUp();
    set_widths(m, 1);
    g_cpu.db = 0x00;
    call_jsr(bank_00_D609);
    expect_build_exit();
    struct Point {
      uint16_t x, y;
      uint8_t flags, a4, a5, a6;
    } want[] = {
        {0x1008, 0x07F8, 0x00, 0x32, 0x42, 0x52},
        {0x1400, 0x0808, 0x20, 0x33, 0x43, 0x53},
        {0x2000, 0x0400, 0x21, 0x34, 0x44, 0x54},  // X/Y replaced by section 2's start
        {0x2010, 0x0400, 0x20, 0x90, 0xA0, 0xB0},
        {0x2090, 0x0380, 0x00, 0x91, 0xA1, 0xB1},
        {0xFFF0, 0x0200, 0xEE, 0xEE, 0x00, 0x00},  // gap entry: the branch start only
        {0x0010, 0x0220, 0x00, 0xC5, 0x00, 0x00},  // X wraps past $FFFF
        {0xFFF0, 0x0220, 0x00, 0xC6, 0x00, 0x00},
    };
    for (int i = 0; i < 8; i++) {
      SCOPED_TRACE(i);
      EXPECT_EQ(px(i), want[i].x);
      EXPECT_EQ(py(i), want[i].y);
      EXPECT_EQ(gh_peek(0x7E1700 + i), want[i].flags);
      EXPECT_EQ(gh_peek(0x7E1800 + i), want[i].a4);
      EXPECT_EQ(gh_peek(0x7E1900 + i), want[i].a5);
      EXPECT_EQ(gh_peek(0x7E1A00 + i), want[i].a6);
    }
    EXPECT_EQ(gh_peek16(0x7E11FE), 0x1000) << "entry -1";
    EXPECT_EQ(gh_peek16(0x7E13FE), 0x0800);
    EXPECT_EQ(px(8), 0x0000) << "nothing at entry 8";
    EXPECT_EQ(gh_peek16(0x7E0000 | kCourseLastPointDp), 0x0004);
    EXPECT_EQ(gh_peek16(0x7E0032), 0x0005) << "restored after the branch";
    EXPECT_EQ(gh_peek16(0x7E10D8), 0x0006);
    EXPECT_EQ(gh_peek(0x7E10D6), 1) << "the first fork point of the build";
    EXPECT_EQ(gh_peek(0x7E10DA), 0xFF);
    EXPECT_EQ(gh_peek(0x7E10DB), 0x00);
    EXPECT_EQ(gh_peek(0x7E106C), 0x00);
    EXPECT_EQ(gh_peek(0x7E1075), 0x75);
    EXPECT_EQ(gh_peek(0x7E1066), 0x66);
  }
}

TEST_F(CoursePointsTest, DirectionPassFillsTheDirectionTable) {
  build();
  gh_poke(0x7E001D, {0xD1});
  gh_poke(0x7E0100, {0});
  // The pass as the vehicle slot start runs it: REP #$30; LDX #0; LDY #0;
  // loop: JSR $D5EA; LDA $1C; STA $1600,X; INY; INY; INX; CPX #$00FF; BNE loop; SEP #$30; RTS.
  run_code({0xC2, 0x30, 0xA2, 0x00, 0x00, 0xA0, 0x00, 0x00, 0x20, 0xEA, 0xD5, 0xA5, 0x1C, 0x9D,
            0x00, 0x16, 0xC8, 0xC8, 0xE8, 0xE0, 0xFF, 0x00, 0xD0, 0xF0, 0xE2, 0x30, 0x60});
  uint16_t prev_x = 0x1000, prev_y = 0x0800;
  for (int i = 0; i < 255; i++) {
    SCOPED_TRACE(i);
    uint8_t want = points_direction(px(i), py(i), prev_x, prev_y);
    ASSERT_EQ(gh_peek(0x7E1600 + i), want);
    prev_x = px(i);
    prev_y = py(i);
  }
  EXPECT_EQ(gh_peek(0x7E16FF), 0xD1) << "the last word store leaves DP $1D";
  EXPECT_EQ(gh_peek(0x7E0100), 0x00) << "data bank $00 for the angle routines";
}

TEST_F(CoursePointsTest, SegmentDirectionRestoresYAndKeepsX) {
  build();
  set_widths(0, 0);
  g_cpu.x = 0x0042;
  g_cpu.y = 0x0004;
  call_jsr(bank_00_D5EA);
  EXPECT_EQ(gh_peek(0x7E001C), points_direction(0x2000, 0x0400, 0x1400, 0x0808));
  EXPECT_EQ(g_cpu.x, 0x0042);
  EXPECT_EQ(g_cpu.y, 0x0004);
  EXPECT_EQ(g_cpu.flag_m, 0);
  EXPECT_EQ(g_cpu.flag_x, 0);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

TEST_F(CoursePointsTest, ListEdges) {
  // A first record of kind 0: no point, entry -1 kept, last point $FFFF.
  put_record(0xA000, 0x00, 0xA100, 2, 4, 0x1000, 0x0800);
  gh_poke(0x7E11FE, {0x34, 0x12});
  build();
  expect_build_exit();
  EXPECT_EQ(gh_peek16(0x7E0000 | kCourseLastPointDp), 0xFFFF);
  EXPECT_EQ(gh_peek16(0x7E11FE), 0x1234);
  EXPECT_EQ(px(0), 0x0000);
  EXPECT_EQ(gh_peek(0x7E10DA), 0x00) << "no fork: flag 0";
  EXPECT_EQ(gh_peek(0x7E10D6), 0xEE) << "fork point kept";
  EXPECT_EQ(gh_peek16(0x7E10D8), 0xEEEE) << "no branch: first branch point kept";

  // first = last: exactly one point.
  TearDown();
  SetUp();
  put_record(0xA000, 0x01, 0xA100, 3, 3, 0x1000, 0x0800);
  put_record(0xA009, 0x00, 0, 0, 0, 0, 0);
  build();
  EXPECT_EQ(gh_peek16(0x7E0000 | kCourseLastPointDp), 0x0000);
  EXPECT_EQ(px(0), 0x1000 + 1016);
  EXPECT_EQ(px(1), 0x0000);
  EXPECT_EQ(gh_peek(0x7E10D6), 0) << "point 0 has the fork bit";
}

TEST_F(CoursePointsTest, RaceTypeEntriesIgnoreTheCourseGroup) {
  put_record(0xA800, 0x02, 0xA100, 2, 2, 0x0100, 0x0100);
  put_record(0xA809, 0x00, 0, 0, 0, 0, 0);
  gh_poke(0x7E0000 | kRaceTypeDp, {1});
  build();
  EXPECT_EQ(px(0), 0x0108);
  EXPECT_EQ(gh_peek(0x7E1075), 0x57);
  EXPECT_EQ(gh_peek(0x7E1066), 0xEE) << "unchanged";
  EXPECT_EQ(gh_peek16(0x7E0000 | kCourseLastPointDp), 0x0000);
}

TEST_F(CoursePointsTest, MoreThan255PointsWrapTheEightBitIndex) {
  // Section 1: 256 points with zero deltas from ($1000, $0800); section 2: one point (+8, +8)
  // from ($2000, $3000). Streams at $D000 (all zero).
  put_record(0xA000, 0x01, 0xA100, 0, 255, 0x1000, 0x0800);
  put_header(0xA100, 0xD000);
  put_record(0xA009, 0x01, 0xA110, 0, 0, 0x2000, 0x3000);
  put_header(0xA110, 0xD800);
  gh_put(0x02, 0xD800, {0x01});
  gh_put(0x02, 0xD900, {0x01});
  put_record(0xA012, 0x00, 0, 0, 0, 0, 0);
  build();
  expect_build_exit();
  EXPECT_EQ(px(254), 0x1000);
  EXPECT_EQ(py(254), 0x0800);
  // Section 2's start: X := word $11FE + 512 = $13FE (entry -1 Y), Y := $15FE (point 255 Y).
  EXPECT_EQ(gh_peek16(0x7E13FE), 0x2000);
  EXPECT_EQ(gh_peek16(0x7E15FE), 0x3000);
  // Its point lands at index 0: X from entry -1 X, Y from the overwritten $13FE.
  EXPECT_EQ(px(0), 0x1008);
  EXPECT_EQ(py(0), 0x2008);
  EXPECT_EQ(gh_peek16(0x7E0000 | kCourseLastPointDp), 0x0100);
  // Nothing written outside the tables.
  EXPECT_EQ(gh_peek16(0x7E1B00), 0x0000);
  EXPECT_EQ(gh_peek16(0x7E11FC), 0x0000);
}

TEST_F(CoursePointsTest, DeltaByteTimesEight) {
  struct Case {
    uint16_t in, out;
  } cases[] = {{0x0000, 0x0000}, {0x007F, 0x03F8}, {0x0080, 0xFC00}, {0x12FF, 0xFFF8}, {0xFF01, 0x0008}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    set_widths(0, 0);
    g_cpu.a = c.in;
    g_cpu.flag_c = 1;
    uint64_t before = g_cpu.cycles;
    call_jsr(bank_00_D70D);
    EXPECT_EQ(g_cpu.a, c.out);
    EXPECT_EQ(g_cpu.flag_c, 0);
    // AND #$00FF (3) CMP #$0080 (3) BCC (2) = 8; [ORA #$FF00 (3) | taken +1];
    // ASL A x3 (6) CLC (2) RTS (6) = 14.
    EXPECT_EQ(g_cpu.cycles - before, (c.in & 0x80) ? 8u + 3 + 14 : 8u + 1 + 14);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

TEST_F(CoursePointsTest, LowByteTimesSixteen) {
  set_widths(0, 1);
  g_cpu.a = 0x1234;
  uint64_t before = g_cpu.cycles;
  call_jsr(bank_00_D5E2);
  EXPECT_EQ(g_cpu.a, 0x0340);
  // AND #$00FF (3) ASL A x4 (8) RTS (6) = 17
  EXPECT_EQ(g_cpu.cycles - before, 17u);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

}  // namespace

namespace {

TEST_F(CoursePointsTest, LastIndexBelowTheFirstRunsTheEightBitIndexRoundOnce) {
  // A record outside the format (first 5, last 3): the stream index runs 5-255, then (cut to
  // 8 bits by the next SEP) 0-3: 255 points, indices 0-254, and every write inside the tables.
  put_record(0xA000, 0x01, 0xA100, 5, 3, 0x1000, 0x0800);
  put_record(0xA009, 0x00, 0, 0, 0, 0, 0);
  build();
  expect_build_exit();
  EXPECT_EQ(gh_peek16(0x7E0000 | kCourseLastPointDp), 0x00FE);
  EXPECT_EQ(gh_peek16(0x7E13FE), 0x0800) << "entry 255 not written";
  EXPECT_EQ(gh_peek16(0x7E1B00), 0x0000);
  EXPECT_EQ(gh_peek16(0x7E11FC), 0x0000);
}

}  // namespace
