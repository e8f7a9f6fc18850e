// The IRQ handler and the raster splits, driven the way the host's frame drawer drives them:
// after each drawn line 0-224 that equals VTIME with the vertical IRQ enabled, the IRQ flag,
// an interrupt frame and the handler's alias; VTIME and the enable are re-read every line.
#include <string>

#include "hw/ppu.h"
#include "runtime/frame_driver.h"
#include "runtime/rtl_game.h"
#include "runtime/watchdog.h"
#include "tests/game/service_call.h"

namespace {

struct SplitHit {
  int line;
  uint16_t handler_after;  // irq_handler_ptr when the split is done
  GhWrites writes;         // its register writes
  bool flag_left;          // the IRQ flag still set afterwards
};

// Draws lines 0-224; each line's beam starts at dot 0. `between_lines` runs after every line.
std::vector<SplitHit> draw_frame(void (*between_lines)(void) = nullptr) {
  std::vector<SplitHit> hits;
  SnesTiming *tm = &gh_snes()->timing;
  for (int line = 0; line <= 224; line++) {
    tm->v_pos = (uint16_t)line;
    tm->h_pos = 0;
    if (between_lines) between_lines();
    if (!tm->v_irq_enabled || tm->vtime != line) continue;
    tm->irq_flag = 1;
    gh_record(true);
    gh_push_interrupt_frame();
    bank_00_8601(&g_cpu);
    hits.push_back({line, gh_peek16(0x7E0041), recorded_writes(), tm->irq_flag != 0});
    gh_record(false);
  }
  return hits;
}

// The interrupted code's state, set before the frame and checked after every split.
struct Interrupted {
  uint16_t a = 0xABCD, x = 0x1234, y = 0x5678, s = 0x01F0;
  uint8_t db = 0x7E, pb = 0x05, p = 0;
  void set() {
    g_cpu.flag_e = 0;
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 0;
    g_cpu.flag_c = 1;
    g_cpu.flag_v = 1;
    g_cpu.flag_n = 1;
    g_cpu.a = a;
    g_cpu.x = x;
    g_cpu.y = y;
    g_cpu.s = s;
    g_cpu.db = db;
    g_cpu.pb = pb;
    cpu_pack_flags(&g_cpu);
    p = g_cpu.p;
  }
  void expect_back() const {
    cpu_pack_flags(&g_cpu);
    EXPECT_EQ(g_cpu.p, p) << "P with the M and X flags";
    EXPECT_EQ(g_cpu.a, a) << "the high byte of A untouched";
    EXPECT_EQ(g_cpu.x, x);
    EXPECT_EQ(g_cpu.y, y);
    EXPECT_EQ(g_cpu.s, s);
    EXPECT_EQ(g_cpu.db, db);
    EXPECT_EQ(g_cpu.d, 0);
  }
};

// One NMI with everything real, which arms the first split of `layout`.
void arm(uint8_t layout, uint16_t irq_line_table_byte = 0) {
  gh_poke(0x7E005C, {layout});
  gh_poke(0x7E0074, {0x05});
  gh_poke(0x7E0EA5, {(uint8_t)irq_line_table_byte});
  // Split colours: top band $0E2A-$0E2C, CGADSUB $9C/$9D, lower fixed colour $0E2F.
  gh_poke(0x7E0E2A, {0x3A, 0x4B, 0x9C});
  gh_poke(0x7E009C, {0x21});
  gh_poke(0x7E009D, {0x62});
  gh_poke(0x7E0E2F, {0x87});
  GameTest::nmi();
}

TEST_F(GameTest, LayoutOneRunsFourSplitsAndEndsAtTheExit) {
  arm(1);
  ASSERT_EQ(gh_peek16(0x7E0041), 0x8616);
  Interrupted state;
  state.set();
  uint64_t tier_before = interp_tier_hit_count();
  std::vector<SplitHit> hits = draw_frame();
  ASSERT_EQ(hits.size(), 4u);
  const SplitHit expected[4] = {
      {0x12, 0x863C, {{0x2132, 0x3A}, {0x2132, 0x4B}, {0x2132, 0x9C}, {0x4209, 0x1C}, {0x420A, 0x00}}, false},
      {0x1C, 0x865A, {{0x2131, 0x21}, {0x2132, 0xE0}, {0x4209, 0x2F}, {0x420A, 0x00}}, false},
      {0x2F, 0x8673, {{0x2105, 0x07}, {0x4209, 0x56}, {0x420A, 0x00}}, false},
      {0x56, 0x8612, {{0x2131, 0x62}, {0x2132, 0xE0}, {0x2132, 0x87}}, false},
  };
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hits[i].line, expected[i].line);
    EXPECT_EQ(hits[i].handler_after, expected[i].handler_after);
    EXPECT_EQ(hits[i].writes, expected[i].writes);
    EXPECT_FALSE(hits[i].flag_left) << "TIMEUP read acknowledges the IRQ";
  }
  state.expect_back();
  EXPECT_EQ(interp_tier_hit_count(), tier_before) << "no split ran interpreted";
  EXPECT_EQ(gh_snes()->ppu->regs.bgmode & 7, 7) << "Mode 7 below line $2F";
}

TEST_F(GameTest, LaterLayoutsSplitOnceAtTheirLine) {
  struct Case {
    const char *name;
    uint8_t layout, line;
  } cases[] = {{"layout 2", 2, 0x60}, {"layout 3", 3, 0x01}, {"layout $FF", 0xFF, 0xE0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    arm(c.layout, c.line);
    EXPECT_EQ(gh_peek16(0x7E0043), c.line) << "irq_line from the channel-1 table";
    Interrupted state;
    state.set();
    std::vector<SplitHit> hits = draw_frame();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].line, c.line);
    EXPECT_EQ(hits[0].writes, (GhWrites{{0x2105, 0x07}, {0x212C, 0x11}}));
    EXPECT_EQ(hits[0].handler_after, 0x8612);
    state.expect_back();
    TearDown();
  }
}

TEST_F(GameTest, ALinePastThePictureGivesNoSplit) {
  for (uint8_t line : {0xE1, 0xFF}) {
    SCOPED_TRACE(line);
    SetUp();
    arm(2, line);
    EXPECT_EQ(gh_snes()->timing.vtime, line) << "armed all the same";
    EXPECT_TRUE(draw_frame().empty());
    EXPECT_EQ(gh_peek16(0x7E0041), 0x8691) << "the split is still waiting";
    TearDown();
  }
}

TEST_F(GameTest, ExitAloneRestoresTheInterruptedState) {
  gh_poke(0x7E0041, {0x12, 0x86});
  Interrupted state;
  state.set();
  gh_snes()->timing.irq_flag = 1;
  gh_push_interrupt_frame();
  uint64_t cycles = g_cpu.cycles;
  gh_record(true);
  bank_00_8601(&g_cpu);
  // SEP (3) REP (3) PHA (3) PHX (4) PHB (3) LDA # (2) PHA (3) PLB (4) LDA $4211 (4)
  // JMP () (5); PLB (4) PLX (5) PLA (4) RTI (7)
  EXPECT_EQ(g_cpu.cycles - cycles, 54u);
  EXPECT_EQ(gh_log_count(), 0);
  EXPECT_EQ(gh_snes()->timing.irq_flag, 0);
  state.expect_back();
}

TEST_F(GameTest, SplitWaitsForHorizontalBlankOnePassPerRead) {
  gh_poke(0x7E005C, {2});
  gh_poke(0x7E0041, {0x91, 0x86});
  Interrupted state;
  state.set();
  gh_snes()->timing.h_pos = 0;  // each HVBJOY read moves the beam 64 dots: bit 6 on the 16th
  gh_push_interrupt_frame();
  uint64_t cycles = g_cpu.cycles;
  bank_00_8601(&g_cpu);
  // handler 34 (as above); LDA #$07 (2); 16 x (BIT $4212 (4) BVC (2)) and 15 taken BVC (1);
  // STA $2105 (4) LDA #$11 (2) STA $212C (4) LDX # (3) STX $41 (4) PLB (4) PLX (5) PLA (4)
  // RTI (7)
  EXPECT_EQ(g_cpu.cycles - cycles, 34u + 2 + 16 * 6 + 15 + 37);
  EXPECT_GT(gh_snes()->timing.h_pos, 1023);
  state.expect_back();
}

TEST_F(GameTest, UnknownHandlerRunsInTheInterpreterUntilItsRti) {
  // LDA #$5A; STA $0300; PLB; PLX; PLA; RTI: a handler of the handler's own frame layout.
  gh_put(0x00, 0x9100, {0xA9, 0x5A, 0x8D, 0x00, 0x03, 0xAB, 0xFA, 0x68, 0x40});
  gh_poke(0x7E0041, {0x00, 0x91});
  Interrupted state;
  state.set();
  gh_push_interrupt_frame();
  uint64_t tier_before = interp_tier_hit_count();
  bank_00_8601(&g_cpu);
  EXPECT_EQ(gh_peek(0x7E0300), 0x5A);
  EXPECT_GT(interp_tier_hit_count(), tier_before);
  state.expect_back();
}

uint64_t g_fake_us;
uint64_t raster_clock(void) { return g_fake_us; }
void nmi_frame(void) { GameTest::nmi(); }
// A draw that looks stuck to the watchdog: past five seconds and well past its test interval.
void stall(void) {
  if (gh_snes()->timing.v_pos != 0x20) return;
  g_fake_us += 6000000;
  for (int i = 0; i < 2 * kWatchdogTestEvery; i++) WatchdogCheck();
}

TEST_F(GameTest, WatchdogDoesNotJumpIntoAFinishedFrameDuringTheDraw) {
  RtlGameInfo game = {};
  game.run_one_frame = nmi_frame;
  RtlRegisterGame(&game);
  watchdog_set_clock(raster_clock);
  int32_t saved_counter = snes_frame_counter;
  snes_frame_counter = 1;  // the watchdog sleeps on frame 0
  gh_poke(0x7E005C, {1});
  RtlRunFrame(0);
  ASSERT_EQ(gh_peek16(0x7E0041), 0x8616);
  testing::internal::CaptureStderr();
  std::vector<SplitHit> hits = draw_frame(stall);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(hits.size(), 4u) << "the draw runs to its end";
  EXPECT_EQ(err.find("WATCHDOG"), std::string::npos) << err;
  EXPECT_EQ(g_watchdog_tripped, 0);
  EXPECT_EQ(gh_peek16(0x7E0041), 0x8612);
  snes_frame_counter = saved_counter;
  watchdog_set_clock(nullptr);
  RtlRegisterGame(nullptr);
}

}  // namespace
