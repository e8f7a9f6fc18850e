// The front end's screen set-up routines: screen graphics ($03:8B4A), palettes ($8BD5,
// $8C4D), map and scroll reset ($8C61, $8C96), records overview ($8CA3), course preview
// ($8D2A), course palette ($8DD2), screen windows ($8DF2), records table ($8E60 with $8ECE,
// $8EDD, $8F6B) and new-record markers ($8F11). Callees of other subsystems are fakes that
// record what they were given; the results are read back from work RAM, VRAM and the log of
// register writes.
#include <setjmp.h>

#include <string>
#include <vector>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/ram_cells.h"
#include "tests/game/routine_calls.h"
#include "runtime/watchdog.h"

namespace {

// A call of a fake: its address, A, X, Y, M x 2 + X, and a few cells at the call.
struct SetupCall {
  uint32_t addr;
  uint16_t a, x, y;
  int mx;
  uint8_t dp3c, dp3d, dp92;
  std::vector<uint8_t> bytes;  // $0AE0-$0AFF for the uploads, the text record for the writer
};
std::vector<SetupCall> s_setup_calls;

void record_call(uint32_t addr, CpuContext *ctx) {
  SetupCall c{addr, ctx->a, ctx->x, ctx->y, zv_mx(ctx), gh_peek(0x7E003C), gh_peek(0x7E003D), gh_peek(0x7E0092), {}};
  if (addr == 0x038007)
    for (int i = 0; i < 32; i++) c.bytes.push_back(gh_peek(0x7E0AE0u + i));
  if (addr == 0x039052)
    for (int i = 0; i < 16; i++) c.bytes.push_back(gh_peek(0x7E0480u + i));
  s_setup_calls.push_back(c);
}

#define FAKE_RTL(name, addr24)                \
  ZevazeResult name(CpuContext *ctx) {        \
    ZV_ENTER(addr24);                         \
    ZV_CHARGE(6);                             \
    record_call(addr24, ctx);                 \
    ZV_RTL(addr24);                           \
  }
FAKE_RTL(fake_setup_decompress, 0x039717)
FAKE_RTL(fake_expand, 0x0398EE)
FAKE_RTL(fake_unpack, 0x039806)
FAKE_RTL(fake_setup_dma, 0x038031)
FAKE_RTL(fake_string, 0x038062)
FAKE_RTL(fake_oam_entry, 0x038069)
FAKE_RTL(fake_oam_reset, 0x038015)
#undef FAKE_RTL
// The tile-map stream writer leaves VMAIN at $80.
ZevazeResult fake_map_stream(CpuContext *ctx) {
  ZV_ENTER(0x039892);
  ZV_CHARGE(6);
  record_call(0x039892, ctx);
  cpu_write8(ctx, 0x00, 0x2115, 0x80);
  ZV_RTL(0x039892);
}
// The sprite-graphics upload clears its count.
ZevazeResult fake_upload(CpuContext *ctx) {
  ZV_ENTER(0x038007);
  ZV_CHARGE(6);
  record_call(0x038007, ctx);
  gh_poke(0x7E0092, {0});
  ZV_RTL(0x038007);
}
// The text writer (JSR, RTS).
ZevazeResult fake_text(CpuContext *ctx) {
  ZV_ENTER(0x039052);
  ZV_CHARGE(6);
  record_call(0x039052, ctx);
  ZV_RTS(0x039052);
}
// The OAM write cursor's advance: next entry's byte offset, high-table byte and bit.
ZevazeResult fake_advance(CpuContext *ctx) {
  ZV_ENTER(0x038038);
  ZV_CHARGE(6);
  record_call(0x038038, ctx);
  int n = gh_peek(0x7E004B) / 4 + 1;
  gh_poke(0x7E004B, {(uint8_t)(4 * n)});
  gh_poke(0x7E004D, {(uint8_t)(n / 4), (uint8_t)(1 << (2 * (n % 4)))});
  ZV_RTL(0x038038);
}

struct ScreenSetupTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    s_setup_calls.clear();
    gh_stub_fn(0x039717, fake_setup_decompress);
    gh_stub_fn(0x0398EE, fake_expand);
    gh_stub_fn(0x039892, fake_map_stream);
    gh_stub_fn(0x039806, fake_unpack);
    gh_stub_fn(0x038031, fake_setup_dma);
    gh_stub_fn(0x038062, fake_string);
    gh_stub_fn(0x038069, fake_oam_entry);
    gh_stub_fn(0x038015, fake_oam_reset);
    gh_stub_fn(0x038007, fake_upload);
    gh_stub_fn(0x039052, fake_text);
    gh_stub_fn(0x038038, fake_advance);
    handler_state();
  }
  // One JSR call with the widths given; the exit state checked: S, DB, M/X as expected.
  void run(GhAlias *alias, uint8_t m, uint8_t x, uint8_t m_out, uint8_t x_out) {
    handler_state();
    set_mx(m, x);
    uint64_t hits = interp_tier_hit_count();
    call_jsr(alias);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.flag_m, m_out);
    EXPECT_EQ(g_cpu.flag_x, x_out);
  }
  static void rom_pattern(uint8_t bank, uint16_t addr, int n, uint8_t seed) {
    for (int i = 0; i < n; i++) gh_put_byte(bank, (uint16_t)(addr + i), (uint8_t)(seed + 7 * i + (i >> 5)));
  }
  static uint8_t rom_byte(uint16_t addr, int i, uint8_t seed) { return (uint8_t)(seed + 7 * i + (i >> 5)); }
};

// ---- screen graphics and palettes ----

// PHP REP LDX# LDY# PHK JSR = 21; LDX# PHK JSR = 12, twice; LDX# LDY# LDA# MVN SEP LDA# STA dp
// JSL = 32 and REP + the same = 35, each move 7 for every byte after the first (31); PLP RTS
// = 10; five fakes of 6.
TEST_F(ScreenSetupTest, ScreenGraphicsCycles) {
  for (uint8_t m : {1, 0}) {
    SCOPED_TRACE(int(m));
    uint64_t c0 = g_cpu.cycles;
    run(bank_03_8B4A, m, m, m, m);
    EXPECT_EQ(g_cpu.cycles - c0, 21u + 12 + 12 + 32 + 31 * 7 + 35 + 31 * 7 + 10 + 5 * 6);
  }
}

TEST_F(ScreenSetupTest, ScreenGraphicsLoadsTilesAndTwoUploadBatches) {
  rom_pattern(0x03, 0x8B95, 64, 0x21);
  for (uint8_t m : {1, 0}) {
    SCOPED_TRACE(int(m));
    s_setup_calls.clear();
    run(bank_03_8B4A, m, m, m, m);
    ASSERT_EQ(s_setup_calls.size(), 5u);
    EXPECT_EQ(s_setup_calls[0].addr, 0x039717u);
    EXPECT_EQ(s_setup_calls[0].x, 0x4400);
    EXPECT_EQ(s_setup_calls[0].y, 0x0000);
    EXPECT_EQ(s_setup_calls[0].mx, 0);
    EXPECT_EQ(s_setup_calls[1].addr, 0x0398EEu);
    EXPECT_EQ(s_setup_calls[1].x, 0x3000);
    EXPECT_EQ(s_setup_calls[2].addr, 0x0398EEu);
    EXPECT_EQ(s_setup_calls[2].x, 0x5000);
    for (int b = 0; b < 2; b++) {
      const SetupCall &u = s_setup_calls[3 + b];
      EXPECT_EQ(u.addr, 0x038007u);
      EXPECT_EQ(u.dp92, 4);
      EXPECT_EQ(u.mx, 2) << "8-bit A, 16-bit index";
      for (int i = 0; i < 32; i++) EXPECT_EQ(u.bytes[i], rom_byte(0, 32 * b + i, 0x21)) << b << " " << i;
    }
  }
}

TEST_F(ScreenSetupTest, FullPaletteAndItsUploadRequest) {
  rom_pattern(0x0E, 0xE102, 254, 0x03);
  rom_pattern(0x0F, 0xCD00, 256, 0x81);
  rom_pattern(0x0E, 0xDDC2, 30, 0xC4);
  struct {
    const char *name;
    GhAlias *alias;
    uint8_t m;
    uint8_t request;
    bool first_palette;
  } const kCases[] = {
      {"8-bit entry requests the upload", bank_03_8BD5, 1, 1, false},
      {"16-bit entry does not", bank_03_8BD5, 0, 7, false},
      {"with the first palette", bank_03_8C4D, 0, 7, true},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    for (uint16_t a = 0x04FE; a < 0x0702; a++) poke(a, {0xEE});
    poke(0x0098, {7});
    run(c.alias, c.m, c.m, 1, 1);
    EXPECT_EQ(peek(0x0098), c.request);
    EXPECT_EQ(peek16(0x0500), 0x0000);
    for (int i = 0; i < 254; i++) {
      uint8_t want = c.first_palette && i < 30 ? rom_byte(0, i, 0xC4) : rom_byte(0, i, 0x03);
      EXPECT_EQ(peek((uint16_t)(0x0502 + i)), want) << i;
    }
    for (int i = 0; i < 256; i++) EXPECT_EQ(peek((uint16_t)(0x0600 + i)), rom_byte(0, i, 0x81)) << i;
    EXPECT_EQ(peek(0x04FF), 0xEE);
    EXPECT_EQ(peek(0x0700), 0xEE);
  }
}

// ---- map and scroll reset ----

TEST_F(ScreenSetupTest, MapResetFillsBothMapsAndZeroesTheScrolls) {
  gh_vram_fill(0x0000, 0x1800, 0x7777);
  for (uint16_t a = 0x0074; a < 0x007E; a++) poke(a, {0xEE});
  gh_record(true);
  run(bank_03_8C61, 1, 1, 1, 1);
  ASSERT_EQ(s_setup_calls.size(), 1u);
  EXPECT_EQ(s_setup_calls[0].addr, 0x038015u);
  EXPECT_EQ(s_setup_calls[0].mx, 3);
  for (uint16_t w = 0; w < 0x1800; w++) {
    bool filled = w < 0x0400 || (w >= 0x1000 && w < 0x1400);
    if (gh_vram(w) != (filled ? 0x0180 : 0x7777)) {
      ADD_FAILURE() << "VRAM word " << std::hex << w << " = " << gh_vram(w);
      break;
    }
  }
  for (uint16_t a = 0x0075; a < 0x007D; a++) EXPECT_EQ(peek(a), 0) << a;
  EXPECT_EQ(peek(0x0074), 0xEE);
  EXPECT_EQ(peek(0x007D), 0xEE);
  GhWrites w = recorded_writes();
  ASSERT_GE(w.size(), 5u);
  EXPECT_EQ(w[0], (std::pair<uint16_t, uint8_t>{0x2115, 0x80}));
  const std::pair<uint16_t, uint8_t> tail[] = {{0x2111, 0}, {0x2111, 0}, {0x2112, 0}, {0x2112, 0}};
  for (int i = 0; i < 4; i++) EXPECT_EQ(w[w.size() - 4 + i], tail[i]) << i;
}

TEST_F(ScreenSetupTest, MapFillLeavesAAndClearsY) {
  gh_vram_fill(0x0800, 0x0402, 0x7777);
  cpu_write8(&g_cpu, 0x00, 0x2115, 0x80);
  g_cpu.a = 0x1234;
  g_cpu.y = 0x0801;
  run(bank_03_8C96, 0, 0, 0, 0);
  EXPECT_EQ(g_cpu.a, 0x1234);
  EXPECT_EQ(g_cpu.y, 0x0000);
  EXPECT_EQ(gh_vram(0x0800), 0x7777);
  EXPECT_EQ(gh_vram(0x0801), 0x1234);
  EXPECT_EQ(gh_vram(0x0C00), 0x1234);
  EXPECT_EQ(gh_vram(0x0C01), 0x7777);
}

// ---- records overview ----

uint16_t record_offset(int i) { return (uint16_t)(33 * ((i * 7 + 3) % 15)); }
uint16_t setup_cell_vram(int i) { return (uint16_t)(0x2200 + 0x40 * i + i); }

struct OverviewTest : ScreenSetupTest {
  void SetUp() override {
    ScreenSetupTest::SetUp();
    for (int i = 0; i < 15; i++) {
      gh_put(0x00, (uint16_t)(0x8874 + 2 * i), {(uint8_t)record_offset(i), (uint8_t)(record_offset(i) >> 8)});
      gh_put(0x03, (uint16_t)(0x83A0 + 2 * i), {(uint8_t)setup_cell_vram(i), (uint8_t)(setup_cell_vram(i) >> 8)});
      gh_put(0x03, (uint16_t)(0x8D0C + i), {(uint8_t)(0x10 + i)});
      gh_put(0x03, (uint16_t)(0x8D1B + i), {(uint8_t)(0x60 + i)});
    }
    for (uint16_t a = 0x0F60; a < 0x0F80; a++) poke(a, {0xFF});
    gh_vram_fill(0x2000, 0x0800, 0x7777);
  }
  // Courses in `used` get bit 7 in their first record byte; every other course a first byte
  // with flag bits but bit 7 clear, and bit 7 in the byte before and the byte after it.
  static void records(const std::vector<int> &used) {
    for (int i = 0; i < 15; i++) gh_poke(0x7F47FFu + record_offset(i), {0xFF, 0x49, 0x80});
    for (int i : used) gh_poke(0x7F4800u + record_offset(i), {(uint8_t)(0x80 | (i & 0x3F))});
  }
  static bool blanked(int i) {
    for (int k = 0; k < 11; k++)
      if (gh_vram((uint16_t)(setup_cell_vram(i) + 3 + k)) != 0x0100) return false;
    return gh_vram((uint16_t)(setup_cell_vram(i) + 2)) == 0x7777 && gh_vram((uint16_t)(setup_cell_vram(i) + 14)) == 0x7777;
  }
  static bool untouched(int i) {
    for (int k = 0; k < 16; k++)
      if (gh_vram((uint16_t)(setup_cell_vram(i) + k)) != 0x7777) return false;
    return true;
  }
};

TEST_F(OverviewTest, BlanksTheRowsOfCoursesWithoutATimeAndMarksNewRecords) {
  records({0, 5, 14});
  poke(0x0F62, {3});        // course 2: a new race total in place 3
  poke(0x0F79, {0});        // course 9: a new best lap
  poke(0x0F6C, {0x80});     // course 12: the two marks AND to 0
  poke(0x0F7C, {0x7F});
  run(bank_03_8CA3, 0, 0, 0, 0);
  for (int i = 0; i < 15; i++) {
    bool used = i == 0 || i == 5 || i == 14;
    EXPECT_TRUE(used ? untouched(i) : blanked(i)) << i;
  }
  ASSERT_EQ(s_setup_calls.size(), 5u);
  EXPECT_EQ(s_setup_calls[0].addr, 0x039892u);
  EXPECT_EQ(s_setup_calls[0].a, 0x000C);
  EXPECT_EQ(s_setup_calls[0].x, 0x6A00);
  EXPECT_EQ(s_setup_calls[0].y, 0x2000);
  EXPECT_EQ(s_setup_calls[1].addr, 0x038062u);
  EXPECT_EQ(s_setup_calls[1].a, 0x873E);
  EXPECT_EQ(s_setup_calls[1].mx, 1);
  const int marks[] = {12, 9, 2};
  for (int k = 0; k < 3; k++) {
    const SetupCall &c = s_setup_calls[2 + k];
    SCOPED_TRACE(marks[k]);
    EXPECT_EQ(c.addr, 0x038069u);
    EXPECT_EQ(c.a, 0x3363);
    EXPECT_EQ(c.mx, 3);
    EXPECT_EQ(c.x, marks[k]);
    EXPECT_EQ(c.dp3c, 0x10 + marks[k]);
    EXPECT_EQ(c.dp3d, 0x60 + marks[k]);
  }
}

// Cycles of each path, summed by hand: the entry PHP REP LDA# LDX# LDY# PHK JSR = 24 and the
// fake's 6, LDY# 3; per course LDX abs,Y (16-bit, 6) LDA long,X BMI = 14, a course with a
// time taking the BMI (1), one without TYX LDA long,X INC x 3 STA LDX# LDA# = 25 and eleven
// STA DEX BNE = 9 (ten taken); DEY DEY BPL = 6 (taken for all but the last course); SEP LDA#
// JSL = 14, the fake 6, SEP LDX# = 5; per mark cell LDA abs,X AND abs,X INC BEQ = 12, no
// mark taking the BEQ (1), a mark LDA long,X STA dp LDA long,X STA dp PHX LDA# XBA LDA# JSL
// = 34, the fake 6, PLX 4; DEX BPL = 4 (taken for all but the last); PLP RTS = 10.
TEST_F(OverviewTest, CyclesOfEachPath) {
  const uint64_t unused = 14 + 25 + 11 * 9 + 10 + 6, used = 14 + 1 + 6;
  const uint64_t no_mark = 12 + 1 + 4, mark = 12 + 34 + 6 + 4 + 4;
  const uint64_t fixed = 24 + 6 + 3 + 14 + 14 + 6 + 5 + 14 + 10;  // with the 14 + 14 taken BPLs
  const struct {
    const char *name;
    std::vector<int> used;
    bool marks;
    uint64_t cycles;
  } rows[] = {
      {"no course with a time", {}, false, fixed + 15 * unused + 15 * no_mark},
      {"every course with a time", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, false,
       fixed + 15 * used + 15 * no_mark},
      {"three times, three marks", {0, 5, 14}, true, fixed + 12 * unused + 3 * used + 12 * no_mark + 3 * mark},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    records(r.used);
    if (r.marks) {
      poke(0x0F62, {3});
      poke(0x0F79, {0});
      poke(0x0F6C, {0x80});
      poke(0x0F7C, {0x7F});
    }
    uint64_t c0 = g_cpu.cycles;
    run(bank_03_8CA3, 0, 0, 0, 0);
    EXPECT_EQ(g_cpu.cycles - c0, r.cycles);
    TearDown();
  }
}

// A course loop that never ends (each course's VRAM address write puts Y back at the last
// course) trips the watchdog.
int s_runaway_left;
void keep_the_course_loop(uint16_t addr, uint8_t value) {
  if (addr != 0x2117 || s_runaway_left <= 0) return;
  s_runaway_left--;
  g_cpu.y = 0x001C;
}
uint64_t s_setup_fake_us;
uint64_t ten_seconds_a_reading(void) { return s_setup_fake_us += 10000000; }

TEST_F(OverviewTest, RunawayCourseLoopTripsTheWatchdog) {
  records({});
  handler_state();
  set_mx(0, 0);
  cpu_set_reg_write_observer(keep_the_course_loop);
  s_runaway_left = 30000;  // far more passes than the watchdog's 10,000 checks take
  watchdog_set_clock(ten_seconds_a_reading);
  snes_frame_counter = 1;
  WatchdogFrameStart();
  testing::internal::CaptureStderr();
  volatile int tripped = 0;
  if (setjmp(g_watchdog_jmp) == 0)
    jsr_call(bank_03_8CA3_M0X0);
  else
    tripped = 1;
  std::string err = testing::internal::GetCapturedStderr();
  watchdog_set_clock(NULL);
  snes_frame_counter = 0;
  cpu_set_reg_write_observer(nullptr);
  WatchdogFrameStart();
  EXPECT_EQ(tripped, 1);
  EXPECT_NE(err.find("=== WATCHDOG"), std::string::npos);
  // Three checks before the loop (the entry, the fake's entry, after the call), then 13 a pass:
  // the course head, eleven blank passes, the next-course head. The 10,000th check, the one
  // that reads the clock, is the next-course head of pass 769.
  EXPECT_EQ(s_runaway_left, 30000 - 769) << "a check at every loop head of the pass";
}

TEST_F(OverviewTest, NoCourseOrEveryCourseWithATime) {
  records({});
  run(bank_03_8CA3, 0, 0, 0, 0);
  for (int i = 0; i < 15; i++) EXPECT_TRUE(blanked(i)) << i;
  EXPECT_EQ(s_setup_calls.size(), 2u) << "no marks";
  gh_vram_fill(0x2000, 0x0800, 0x7777);
  records({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  run(bank_03_8CA3, 0, 0, 0, 0);
  for (int i = 0; i < 15; i++) EXPECT_TRUE(untouched(i)) << i;
}

// ---- course preview ----

struct PreviewTest : ScreenSetupTest {
  void SetUp() override {
    ScreenSetupTest::SetUp();
    poke(0x0CF5, {5});   // course kind: records at $00:B1B1
    poke(0x0AD8, {3});   // course set: stream offset at $0F:C262
    gh_put(0x00, 0xB1B1, {0x34, 0x12, 0x78, 0x56});
    gh_put(0x0F, 0xC262, {0xBC, 0x9A});
    rom_pattern(0x03, 0x8DBC, 0x110, 0x30);
    poke(0x0090, {1});
    poke(0x0053, {3});
  }
  void caption(uint8_t n) { gh_put(0x03, 0x8DC4, {n}); }
};

TEST_F(PreviewTest, LoadsTheCourseGraphicsInOrder) {
  caption(3);
  gh_record(true);
  run(bank_03_8D2A, 1, 1, 1, 1);
  ASSERT_EQ(s_setup_calls.size(), 7u);
  const uint32_t order[] = {0x039806, 0x038031, 0x039806, 0x038031, 0x039892, 0x039717, 0x039052};
  for (int i = 0; i < 7; i++) EXPECT_EQ(s_setup_calls[i].addr, order[i]) << i;
  EXPECT_EQ(s_setup_calls[0].y, 0x1234);
  EXPECT_EQ(s_setup_calls[2].y, 0x5678);
  EXPECT_EQ(s_setup_calls[1].a, 0x8763);
  EXPECT_EQ(s_setup_calls[3].a, 0x8763);
  EXPECT_EQ(s_setup_calls[1].mx, 0);
  EXPECT_EQ(s_setup_calls[4].a, 0x000F);
  EXPECT_EQ(s_setup_calls[4].x, 0x40B0);
  EXPECT_EQ(s_setup_calls[4].y, 0x2000);
  EXPECT_EQ(s_setup_calls[5].x, 0x5000);
  EXPECT_EQ(s_setup_calls[5].y, 0x9ABC);
  EXPECT_EQ(s_setup_calls[6].a, 0x0480);
  EXPECT_EQ(s_setup_calls[6].mx, 1);
  GhWrites w = recorded_writes();
  // (the last write is the map stream fake's)
  const GhWrites want = {{0x2115, 0x80}, {0x2116, 0x00}, {0x2117, 0x00}, {0x2116, 0x00}, {0x2117, 0x10}, {0x2115, 0x80}};
  EXPECT_EQ(w, want);
}

TEST_F(PreviewTest, CaptionOfEveryLength) {
  for (uint8_t n = 1; n <= 7; n++) {
    SCOPED_TRACE(int(n));
    s_setup_calls.clear();
    caption(n);
    run(bank_03_8D2A, 1, 1, 1, 1);
    ASSERT_EQ(s_setup_calls.size(), 7u);
    const std::vector<uint8_t> &r = s_setup_calls[6].bytes;
    EXPECT_EQ(r[0], 0xA2);
    EXPECT_EQ(r[1], 0x21);
    for (int k = 0; k < n; k++) EXPECT_EQ(r[2 + k], rom_byte(0, 9 + k, 0x30)) << k;
    EXPECT_EQ(r[2 + n], 0xFE);
    EXPECT_EQ(r[3 + n], 4) << "course 3 is shown as 4";
    EXPECT_EQ(r[4 + n], 0xFF);
    EXPECT_EQ(peek(0x0000), n);
  }
}

// A length of 0 (outside the caption format) copies 256 bytes over $0482-$0581; the index
// wraps at 8 bits in both registers.
TEST_F(PreviewTest, CaptionLengthZeroCopies256Bytes) {
  caption(0);
  poke(0x0582, {0xEE});
  run(bank_03_8D2A, 1, 1, 1, 1);
  EXPECT_EQ(peek(0x0482), 0xFE);
  EXPECT_EQ(peek(0x0483), 4);
  EXPECT_EQ(peek(0x0484), 0xFF);
  for (int k = 3; k < 255; k++) EXPECT_EQ(peek((uint16_t)(0x0482 + k)), rom_byte(0, 1 + ((8 + k) & 0xFF), 0x30)) << k;
  EXPECT_EQ(peek(0x0582), 0xEE);
}

TEST_F(ScreenSetupTest, CoursePaletteByKindAndVariant) {
  gh_put(0x00, 0xA462, {0x0A, 0x04, 0x09});
  for (int k = 0; k < 11; k++) gh_put(0x00, (uint16_t)(0xA465 + 2 * k), {(uint8_t)(0x10 * k), (uint8_t)(0x80 + k)});
  for (int k = 0; k < 11; k++) rom_pattern(0x0F, (uint16_t)(0x8000 + 0x100 * k + 0x10 * k), 224, (uint8_t)(0x11 * k));
  struct {
    uint8_t kind, variant;
    int set;
  } const kCases[] = {{0, 2, 0}, {3, 1, 3}, {8, 0, 8}, {7, 0, 10}, {7, 1, 4}, {7, 2, 9}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(int(c.kind) * 10 + c.variant);
    for (uint16_t a = 0x051E; a < 0x0602; a++) poke(a, {0xEE});
    poke(0x0CF5, {c.kind});
    poke(0x0CFF, {c.variant});
    poke(0x0098, {0});
    run(bank_03_8DD2, 1, 1, 1, 1);
    for (int i = 0; i < 224; i++) EXPECT_EQ(peek((uint16_t)(0x0520 + i)), rom_byte(0, i, (uint8_t)(0x11 * c.set))) << i;
    EXPECT_EQ(peek(0x051F), 0xEE);
    EXPECT_EQ(peek(0x0600), 0xEE);
    EXPECT_EQ(peek(0x0098), 0) << "the caller requests the upload";
  }
}

TEST_F(ScreenSetupTest, ScreenWindowsByTheSubMode) {
  rom_pattern(0x03, 0x8E3C, 0x24, 0x50);
  struct {
    uint8_t sub, w12sel, tmw, hdma;
  } const kCases[] = {{2, 0x82, 0x03, 0xC0}, {0, 0x02, 0x01, 0x80}, {1, 0x02, 0x01, 0x80},
                      {3, 0x02, 0x01, 0x80}, {6, 0x02, 0x01, 0x80}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(int(c.sub));
    for (uint16_t a = 0x0DD0; a < 0x0DEE; a++) poke(a, {0xEE});
    poke(0x0055, {c.sub});
    poke(0x005E, {0x3F});
    gh_record(true);
    run(bank_03_8DF2, 1, 1, 1, 1);
    EXPECT_EQ(peek(0x006B), 2);
    EXPECT_EQ(peek(0x0071), c.w12sel);
    EXPECT_EQ(peek(0x006E), c.tmw);
    EXPECT_EQ(peek(0x005E), c.hdma);
    for (int i = 0; i < 13; i++) {
      EXPECT_EQ(peek((uint16_t)(0x0DD0 + i)), rom_byte(0, 10 + i, 0x50)) << i;
      EXPECT_EQ(peek((uint16_t)(0x0DE0 + i)), rom_byte(0, 23 + i, 0x50)) << i;
    }
    EXPECT_EQ(peek(0x0DDD), 0xEE);
    EXPECT_EQ(peek(0x0DED), 0xEE);
    GhWrites w = recorded_writes();
    ASSERT_EQ(w.size(), 10u);
    for (int i = 0; i < 5; i++) {
      // X = 4 down to 0: channel 7 then channel 6 at each X.
      EXPECT_EQ(w[2 * i], (std::pair<uint16_t, uint8_t>{(uint16_t)(0x4374 - i), rom_byte(0, 4 - i, 0x50)}));
      EXPECT_EQ(w[2 * i + 1], (std::pair<uint16_t, uint8_t>{(uint16_t)(0x4364 - i), rom_byte(0, 9 - i, 0x50)}));
    }
  }
}

// ---- records table and markers ----

uint16_t row_vram(int r) { return (uint16_t)(0x2A10 + 0x40 * r + r); }
const uint16_t kIcons[4] = {0x3140, 0x3342, 0x3544, 0x3746};
const uint8_t kTemplate[9] = {0x2C, 0xE0, 0x3A, 0xE1, 0xE2, 0x3B, 0xE3, 0xE4, 0xFF};

struct TableTest : ScreenSetupTest {
  void SetUp() override {
    ScreenSetupTest::SetUp();
    for (int i = 0; i < 9; i++) gh_put(0x00, (uint16_t)(0x8717 + i), {kTemplate[i]});
    for (int r = 0; r < 11; r++) gh_put(0x00, (uint16_t)(0x8720 + 2 * r), {(uint8_t)row_vram(r), (uint8_t)(row_vram(r) >> 8)});
    for (int m = 0; m < 4; m++) gh_put(0x00, (uint16_t)(0x8736 + 2 * m), {(uint8_t)kIcons[m], (uint8_t)(kIcons[m] >> 8)});
    poke(0x0EED, {(uint8_t)kSlot, (uint8_t)(kSlot >> 8)});
    for (int r = 0; r < 11; r++) gh_poke(0x7F4800u + kSlot + 3 * r, {0x09, 0x59, 0x99});
    // After the records screens' OAM reset: cursor on entry 0, every X bit 8 set.
    poke(0x004B, {0x00});
    poke(0x004D, {0x00, 0x01});
    for (uint16_t a = 0x0200; a < 0x0230; a++) poke(a, {0xEE});
    for (uint16_t a = 0x0400; a < 0x0404; a++) poke(a, {0xFF});
    gh_vram_fill(0x2A00, 0x0400, 0x7777);
  }
  static void time(int r, uint8_t b0, uint8_t b1, uint8_t b2) { gh_poke(0x7F4800u + kSlot + 3 * r, {b0, b1, b2}); }
  static constexpr uint16_t kSlot = 0x0123;
};

TEST_F(TableTest, DrawsUsedTimesWithTheirIconsAndAttributes) {
  time(0, 0xA3, 0x45, 0x67);  // used, machine 2, 3:45.67
  time(1, 0xD1, 0x02, 0x34);  // used with the race-type bit, machine 1
  time(3, 0x49, 0x12, 0x34);  // flag bits, bit 7 clear: icon only
  time(9, 0xB2, 0x59, 0x01);  // machine 3, row 9
  time(10, 0x84, 0x11, 0x22); // the best lap, machine 0
  run(bank_03_8E60, 1, 0, 1, 0);
  int advances = 0;
  std::vector<const SetupCall *> texts;
  for (const SetupCall &c : s_setup_calls) {
    if (c.addr == 0x038038) {
      advances++;
      EXPECT_EQ(c.mx, 3);
    }
    if (c.addr == 0x039052) texts.push_back(&c);
  }
  EXPECT_EQ(advances, 11) << "the cursor advances for every row";
  // Icons: rows 0, 1, 3, 9 and 10.
  const int icon_machine[11] = {2, 1, -1, 0, -1, -1, -1, -1, -1, 3, 0};
  for (int r = 0; r < 11; r++) {
    uint16_t word = peek16((uint16_t)(0x0202 + 4 * r));
    EXPECT_EQ(word, icon_machine[r] < 0 ? 0xEEEE : kIcons[icon_machine[r]]) << r;
    EXPECT_EQ(peek16((uint16_t)(0x0200 + 4 * r)), 0xEEEE) << "X and Y are not written";
  }
  EXPECT_EQ(peek(0x0400), 0xFF & ~0x01 & ~0x04 & ~0x40);
  EXPECT_EQ(peek(0x0401), 0xFF);
  EXPECT_EQ(peek(0x0402), 0xFF & ~0x04 & ~0x10);
  // Texts: rows 0, 1, 9, 10.
  const int text_rows[4] = {0, 1, 9, 10};
  ASSERT_EQ(texts.size(), 4u);
  for (int k = 0; k < 4; k++) {
    int r = text_rows[k];
    SCOPED_TRACE(r);
    uint32_t at = 0x7F4800u + kSlot + 3 * r;
    uint8_t b0 = gh_peek(at), b1 = gh_peek(at + 1), b2 = gh_peek(at + 2);
    const std::vector<uint8_t> want = {(uint8_t)row_vram(r), (uint8_t)(row_vram(r) >> 8), kTemplate[0],
                                       (uint8_t)(b0 & 0x0F), kTemplate[2], (uint8_t)(b1 >> 4),
                                       (uint8_t)(b1 & 0x0F), kTemplate[5], (uint8_t)(b2 >> 4),
                                       (uint8_t)(b2 & 0x0F), kTemplate[8]};
    EXPECT_EQ(std::vector<uint8_t>(texts[k]->bytes.begin(), texts[k]->bytes.begin() + 11), want);
    EXPECT_EQ(texts[k]->a, 0x0480);
    EXPECT_EQ(texts[k]->mx, 1);
  }
  // Attributes: rows 0, 9 and 10 (race-type bit clear) have their high bytes cleared.
  auto cleared = [](uint16_t w) { return gh_vram(w) == 0x0077; };
  auto kept = [](uint16_t w) { return gh_vram(w) == 0x7777; };
  uint16_t w0 = row_vram(0), w1 = row_vram(1), w9 = row_vram(9), w10 = row_vram(10);
  EXPECT_TRUE(kept((uint16_t)(w0 - 3)));
  EXPECT_TRUE(cleared((uint16_t)(w0 - 2)));
  EXPECT_TRUE(kept((uint16_t)(w0 - 1)));
  for (int k = 0x1D; k <= 0x29; k++) EXPECT_TRUE(cleared((uint16_t)(w0 + k))) << k;
  EXPECT_TRUE(kept((uint16_t)(w0 + 0x2A)));
  EXPECT_TRUE(cleared((uint16_t)(w9 - 3)));
  EXPECT_TRUE(cleared((uint16_t)(w9 - 2)));
  for (int k = 0x1D; k <= 0x29; k++) EXPECT_TRUE(cleared((uint16_t)(w9 + k))) << k;
  EXPECT_TRUE(kept((uint16_t)(w10 - 2)));
  EXPECT_TRUE(kept((uint16_t)(w10 + 0x1E)));
  for (int k = 0x1F; k <= 0x29; k++) EXPECT_TRUE(cleared((uint16_t)(w10 + k))) << k;
  for (int k = -3; k <= 0x2A; k++) EXPECT_TRUE(kept((uint16_t)(w1 + k))) << k;
}

TEST_F(TableTest, AttributeClearingWritesItsAddressesInOrder) {
  // The VRAM port writes of one row, in order: VMAIN, then each address (low, high byte) and
  // the $00 bytes to VMDATAH after it. Row 9 sets w - 2 first, then w - 3, whose write steps on
  // to w - 2.
  typedef std::vector<std::pair<uint16_t, uint8_t>> Writes;
  auto addr = [](Writes &w, uint16_t a) {
    w.push_back({0x2116, (uint8_t)a});
    w.push_back({0x2117, (uint8_t)(a >> 8)});
  };
  auto zeros = [](Writes &w, int n) {
    for (int i = 0; i < n; i++) w.push_back({0x2119, 0x00});
  };
  for (int r : {0, 8, 9, 10}) {
    SCOPED_TRACE(r);
    uint16_t wr = row_vram(r);
    time(r, 0xA3, 0x45, 0x67);
    Writes want = {{0x2115, 0x80}};
    if (r < 10) {
      addr(want, (uint16_t)(wr - 2));
      if (r == 9) {
        addr(want, (uint16_t)(wr - 3));
        zeros(want, 1);
      }
      zeros(want, 1);
      addr(want, (uint16_t)(wr + 0x1D));
      zeros(want, 13);
    } else {
      addr(want, (uint16_t)(wr + 0x1F));
      zeros(want, 11);
    }
    GhStateGuard g;
    g_cpu.x = (uint16_t)(kSlot + 3 * r);
    g_cpu.y = (uint16_t)(2 * r);
    uint64_t c0 = g_cpu.cycles;
    run(bank_03_8F6B, 1, 0, 1, 0);
    // LDA AND BNE 9, PHX LDA STA REP LDA CPY BCS 24; rows 0-9: DEC DEC STA CPY BNE 14, taken (1)
    // but on row 9, whose DEC STA SEP STZ REP 17 goes on, then SEP STZ REP LDA CLC ADC STA SEP
    // LDX 32; row 10: BCS taken (1) into CLC ADC STA SEP LDX BRA 19. STZ DEX BNE 8 a write,
    // taken (1) but after the last; PLX RTS 11.
    EXPECT_EQ(g_cpu.cycles - c0, r < 10 ? 9u + 24 + 14 + (r == 9 ? 17 : 1) + 32 + 13 * 8 + 12 + 11
                                        : 9u + 24 + 1 + 19 + 11 * 8 + 10 + 11);
    Writes got;
    for (int i = 0; i < g.reg_count(); i++) got.push_back({g.reg_addr(i), g.reg_value(i)});
    EXPECT_EQ(got, want);
    EXPECT_EQ(g_cpu.x, kSlot + 3 * r) << "X kept";
    if (r < 10)
      g.expect_only({gh_vram_words((uint16_t)(wr - (r == 9 ? 3 : 2)), (uint16_t)(wr - 2)),
                     gh_vram_words((uint16_t)(wr + 0x1D), (uint16_t)(wr + 0x29)), gh_regs(0x2115, 0x2119)});
    else
      g.expect_only({gh_vram_words((uint16_t)(wr + 0x1F), (uint16_t)(wr + 0x29)), gh_regs(0x2115, 0x2119)});
    if (r == 9) {
      EXPECT_EQ(gh_vram((uint16_t)(wr - 3)), 0x0077);
      EXPECT_EQ(gh_vram((uint16_t)(wr - 2)), 0x0077);
      EXPECT_EQ(gh_vram((uint16_t)(wr - 1)), 0x7777);
    }
  }
}

TEST_F(TableTest, CourseWithoutTimesWritesNothing) {
  gh_record(true);
  GhStateGuard g;
  run(bank_03_8E60, 1, 0, 1, 0);
  // The template copy and the cursor (advanced by the fake) only.
  g.expect_only({gh_wram(0x0482, 0x048A), gh_wram(0x004B), gh_wram(0x004D, 0x004E)});
  EXPECT_EQ(s_setup_calls.size(), 11u);
  for (const SetupCall &c : s_setup_calls) EXPECT_EQ(c.addr, 0x038038u);
  EXPECT_EQ(gh_count_writes(0x2100, 0x21FF), 0) << "nothing to VRAM";
  for (uint16_t a = 0x0200; a < 0x0230; a++) EXPECT_EQ(peek(a), 0xEE);
  for (int i = 0; i < 9; i++) EXPECT_EQ(peek((uint16_t)(0x0482 + i)), kTemplate[i]) << "the template is copied";
}

TEST_F(TableTest, DigitsOfABcdByte) {
  g_cpu.y = 0x0005;
  g_cpu.a = 0x4759;
  run(bank_03_8ECE, 1, 0, 1, 0);
  EXPECT_EQ(peek(0x0485), 5);
  EXPECT_EQ(peek(0x0486), 9);
  EXPECT_EQ(g_cpu.a, 0x4709) << "A = the low digit, B kept";
}

TEST_F(ScreenSetupTest, NewRecordMarkers) {
  gh_put(0x03, 0x8F57, {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A});
  gh_put(0x03, 0x8F61, {0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A});
  struct {
    const char *name;
    uint8_t race, lap;
    uint8_t x64, y64, x65, y65, high;
  } const kCases[] = {
      {"place 0 and a best lap", 0, 0, 0x21, 0x71, 0x0F, 0x87, 0xF0},
      {"place 5 only", 5, 0xFF, 0x26, 0x76, 0x80, 0x80, 0xFC},
      {"only a best lap", 0xFF, 0x00, 0x80, 0x80, 0x0F, 0x87, 0xF3},
      {"neither", 0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80, 0xFF},
      {"bit 7 set in both", 0x85, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    for (uint16_t a = 0x0300; a < 0x0308; a++) poke(a, {0x80});
    poke(0x0302, {0});
    poke(0x0303, {0});
    poke(0x0306, {0});
    poke(0x0307, {0});
    poke(0x0410, {0xFF});
    for (uint16_t a = 0x0F60; a < 0x0F80; a++) poke(a, {0xFF});
    poke(0x0090, {1});
    poke(0x0053, {2});
    poke(0x0F67, {c.race});
    poke(0x0F77, {c.lap});
    run(bank_03_8F11, 1, 1, 1, 1);
    EXPECT_EQ(peek(0x0300), c.x64);
    EXPECT_EQ(peek(0x0301), c.y64);
    EXPECT_EQ(peek(0x0304), c.x65);
    EXPECT_EQ(peek(0x0305), c.y65);
    EXPECT_EQ(peek(0x0302), 0x63);
    EXPECT_EQ(peek(0x0306), 0x63);
    EXPECT_EQ(peek(0x0303), 0x33);
    EXPECT_EQ(peek(0x0307), 0x33);
    EXPECT_EQ(peek(0x0410), c.high);
  }
}

}  // namespace
