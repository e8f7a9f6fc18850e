// The pause screen: START handling's three outcomes and their carry, a pause and a resume
// round-tripping the saved sprites byte for byte, the leave path's result cells, calls, fade
// and sound bit, the cursor moves and blink, and the pause texts drawn by the real sprite
// writer.
#include <string>
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

struct PauseCall {
  std::string name;
  int mx;
  uint16_t a;
  uint8_t cursor[4];  // DP $4B-$4E
};
std::vector<PauseCall> s_pause_calls;

template <uint32_t kAddr, int kReturn>
ZevazeResult pause_recording(CpuContext *ctx) {
  ZV_ENTER(kAddr);
  ZV_CHARGE(6);
  char name[16];
  snprintf(name, sizeof name, "%02X:%04X", (unsigned)(kAddr >> 16), (unsigned)(kAddr & 0xFFFF));
  s_pause_calls.push_back({name, zv_mx(ctx), ctx->a, {gh_peek(0x7E004B), gh_peek(0x7E004C), gh_peek(0x7E004D), gh_peek(0x7E004E)}});
  if (kReturn == kGhRtl) ZV_RTL(kAddr);
  ZV_RTS(kAddr);
}

std::string names() {
  std::string s;
  for (const PauseCall &c : s_pause_calls) s += (s.empty() ? "" : " ") + c.name;
  return s;
}

uint8_t pause_pattern(int a) { return (uint8_t)(a * 5 + 0x21 + (a >> 8)); }

struct PauseTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    s_pause_calls.clear();
    gh_stub_fn(0x00F9E5, pause_recording<0x00F9E5, kGhRts>);
    gh_stub_fn(0x00D0F5, pause_recording<0x00D0F5, kGhRts>);
    gh_stub_fn(0x039159, pause_recording<0x039159, kGhRtl>);
    gh_stub_fn(0x00B0C8, pause_recording<0x00B0C8, kGhRts>);
    // Cursor sprites: entries 56-59 at X $30 (neither option).
    gh_put(0x00, 0xC9B0, {0x30, 0x70, 0xE0, 0x31, 0x30, 0x78, 0xE1, 0x31,
                          0x4C, 0x70, 0xE2, 0x31, 0x4C, 0x78, 0xE3, 0x31});
    for (int a = 0x0200; a < 0x0500; a++) gh_poke(0x7E0000 | a, {pause_pattern(a)});
    interp_tier2_reset_records();
  }
  static void run(ZevazeFn *fn, uint8_t carry = 0) {
    handler_state();
    g_cpu.flag_c = carry;
    uint64_t hits = interp_tier_hit_count();
    ASSERT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.db, 0);
  }
  static void press(uint8_t high) { gh_poke(0x7E0068, {high}); }
  static void open_pause() {
    press(0x10);
    run(bank_00_C8F0_M1X1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "pause opened";
    EXPECT_EQ(gh_peek(0x7E0055), 5);
  }
};

// START handling: nothing to do (carry clear), pause (carry set), demo end (the caller's carry).
TEST_F(PauseTest, StartHandlingOutcomes) {
  const struct {
    const char *name;
    uint8_t demo, status, pressed, carry_in;
    int carry_out;  // -1: nothing changed but the carry
    uint8_t submode, step, cursor;
  } rows[] = {
      {"no START", 0, 0, 0xEF, 1, 0, 0x07, 0x09, 0x0B},
      {"race stopped", 0, 0x40, 0x10, 1, 0, 0x07, 0x09, 0x0B},
      {"demo, no START", 1, 0x40, 0x00, 1, 0, 0x07, 0x09, 0x0B},
      {"demo ends, carry clear", 1, 0x40, 0x10, 0, 0, 4, 0, 5},
      {"demo ends, carry set", 2, 0x00, 0x10, 1, 1, 4, 0, 5},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    gh_poke(0x7E0055, {0x07, 0x09});
    gh_poke(0x7E005A, {0x0B});
    gh_poke(0x7E005B, {r.demo});
    gh_poke(0x7E00C3, {r.status});
    press(r.pressed);
    GhStateGuard g;
    run(bank_00_C8F0_M1X1, r.carry_in);
    if (r.carry_out < 0 || r.submode == 0x07)
      g.expect_only({});
    else
      g.expect_only({gh_wram(0x0055, 0x0056), gh_wram(0x005A)});
    EXPECT_EQ(g_cpu.flag_c, r.carry_out);
    EXPECT_EQ(gh_peek(0x7E0055), r.submode);
    EXPECT_EQ(gh_peek(0x7E0056), r.step);
    EXPECT_EQ(gh_peek(0x7E005A), r.cursor);
    EXPECT_TRUE(s_pause_calls.empty());
    for (int a = 0x0200; a < 0x0500; a++) ASSERT_EQ(gh_peek(0x7E0000 | a), pause_pattern(a)) << std::hex << a;
  }
}

// The pause opening: save area, hidden entries, the two lists at their cursors, the cursor
// sprites visible; then frames of the handler and START on the right option: every saved byte
// back, the rest of the OAM buffer never touched.
TEST_F(PauseTest, PauseAndResumeRoundTripTheSavedSprites) {
  gh_poke(0x7E00FD, {0x11});
  gh_poke(0x7E00F6, {0x22});
  {
    press(0x10);  // as open_pause does, before the guard
    GhStateGuard g;
    open_pause();
    g.expect_only({gh_wram(0x0480, 0x04FF), gh_wram(0x0400, 0x0404), gh_wram(0x040D, 0x040E), gh_wram(0x02E0, 0x02EF),
                   gh_wram(0x004B, 0x004E), gh_wram(0x0055)});
  }
  EXPECT_EQ(names(), "00:F9E5 00:D0F5 00:D0F5");
  EXPECT_EQ(s_pause_calls[0].mx, 0) << "the pulse with 16-bit A and index";
  for (int i = 1; i < 3; i++) EXPECT_EQ(s_pause_calls[i].mx, 1) << "the lists with 16-bit A, 8-bit index";
  EXPECT_EQ(s_pause_calls[1].a, 0xC98C);
  EXPECT_EQ(std::vector<uint8_t>(s_pause_calls[1].cursor, s_pause_calls[1].cursor + 4), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x03}));
  EXPECT_EQ(s_pause_calls[2].a, 0xC992);
  EXPECT_EQ(std::vector<uint8_t>(s_pause_calls[2].cursor, s_pause_calls[2].cursor + 4), (std::vector<uint8_t>{0xD0, 0x00, 0x0D, 0x03}));
  for (int i = 0; i < 0x50; i++) ASSERT_EQ(gh_peek(0x7E0480 + i), pause_pattern(0x0200 + i));
  for (int i = 0; i < 0x20; i++) ASSERT_EQ(gh_peek(0x7E04D0 + i), pause_pattern(0x02D0 + i));
  for (int i = 0; i < 0x10; i++) ASSERT_EQ(gh_peek(0x7E04F0 + i), pause_pattern(0x0400 + i));
  for (int a : {0x0400, 0x0401, 0x0402, 0x0403, 0x0404, 0x040D}) EXPECT_EQ(gh_peek(0x7E0000 | a), 0xFF) << a;
  EXPECT_EQ(gh_peek(0x7E0405), pause_pattern(0x0405)) << "entries 20-23 untouched";
  EXPECT_EQ(gh_peek(0x7E040E), 0x00) << "the cursor visible";
  EXPECT_EQ(gh_peek(0x7E02E0), 0x30);
  EXPECT_EQ(gh_peek(0x7E02EF), 0x31);
  EXPECT_EQ(gh_peek(0x7E02EA), 0xE2);

  // Frames of the pause: Left, a blink frame, Right, START.
  s_pause_calls.clear();
  press(0x02);
  run(bank_00_C9C0_M1X1);
  EXPECT_EQ(gh_peek(0x7E02E0), 0x48);
  press(0x00);
  gh_poke(0x7E0051, {0x08});
  run(bank_00_C9C0_M1X1);
  press(0x01);
  run(bank_00_C9C0_M1X1);
  EXPECT_EQ(gh_peek(0x7E02E0), 0x8C);
  press(0x10);
  {
    GhStateGuard g;
    run(bank_00_C9C0_M1X1);
    g.expect_only({gh_wram(0x0200, 0x024F), gh_wram(0x02D0, 0x02EF), gh_wram(0x0400, 0x040F), gh_wram(0x0055),
                   gh_wram(0x00F6), gh_wram(0x00FD)});
  }
  EXPECT_EQ(names(), "00:F9E5 00:F9E5 00:F9E5") << "two moves and START";
  for (const PauseCall &c : s_pause_calls) EXPECT_EQ(c.mx, 3);
  EXPECT_EQ(gh_peek(0x7E0055), 3);
  EXPECT_EQ(gh_peek(0x7E00FD), 0);
  EXPECT_EQ(gh_peek(0x7E00F6), 0);
  for (int a = 0x0200; a < 0x0420; a++) ASSERT_EQ(gh_peek(0x7E0000 | a), pause_pattern(a)) << std::hex << a;
}

// START with the cursor on $48: the results copy, the result cells, the tile upload, the menu
// cursor from race_type, the sub-mode, sound bit 7 and the fade; the sprites stay as they are.
TEST_F(PauseTest, LeavingTheRace) {
  for (uint8_t race_type : {0, 1}) {
    SCOPED_TRACE(race_type);
    s_pause_calls.clear();
    gh_poke(0x7E0058, {race_type});
    gh_poke(0x7E0D40, {0x03});
    gh_poke(0x7E0F38, {0xAA, 0xBB, 0xCC});
    gh_poke(0x7E0046, {0x05});
    gh_poke(0x7E0060, {0x00});
    gh_poke(0x7E0055, {0x05, 0x07});
    gh_poke(0x7E02E0, {0x48});
    press(0x10);
    GhStateGuard g;
    run(bank_00_C9C0_M1X1);
    g.expect_only({gh_wram(0x0F38, 0x0F3A), gh_wram(0x005A), gh_wram(0x0055, 0x0056), gh_wram(0x0046), gh_wram(0x0060)});
    EXPECT_EQ(names(), "00:F9E5 03:9159 00:B0C8");
    for (const PauseCall &c : s_pause_calls) EXPECT_EQ(c.mx, 3);
    EXPECT_EQ(gh_peek(0x7E0F38), 0x03);
    EXPECT_EQ(gh_peek(0x7E0F39), 0x80);
    EXPECT_EQ(gh_peek(0x7E0F3A), 0x00);
    EXPECT_EQ(gh_peek(0x7E005A), race_type ? 3 : 1);
    EXPECT_EQ(gh_peek(0x7E0055), 4);
    EXPECT_EQ(gh_peek(0x7E0056), 0);
    EXPECT_EQ(gh_peek(0x7E0046), 0x85);
    EXPECT_EQ(gh_peek(0x7E0060), 0x02);
    EXPECT_EQ(gh_peek(0x7E0200), pause_pattern(0x0200)) << "nothing restored";
  }
}

// Cursor moves (Right wins over Left; no move and no pulse onto the same option), its entries'
// X, and the blink by frame_counter bit 3.
TEST_F(PauseTest, CursorMovesAndBlinks) {
  const struct {
    const char *name;
    uint8_t from, pressed, frame;
    uint8_t to;
    bool pulse;
    uint8_t high;
  } rows[] = {
      {"Right from the ROM's X", 0x30, 0x01, 0x08, 0x8C, true, 0x00},
      {"Left", 0x8C, 0x02, 0x00, 0x48, true, 0xFF},
      {"both: Right wins", 0x48, 0x03, 0x0F, 0x8C, true, 0x00},
      {"Left onto $48", 0x48, 0x02, 0x17, 0x48, false, 0xFF},
      {"Right onto $8C", 0x8C, 0x01, 0xF8, 0x8C, false, 0x00},
      {"nothing", 0x8C, 0xEC, 0x07, 0x8C, false, 0xFF},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    s_pause_calls.clear();
    gh_poke(0x7E02E0, {r.from});
    gh_poke(0x7E02E4, {r.from});
    gh_poke(0x7E02E8, {0x99});
    gh_poke(0x7E02EC, {0x99});
    gh_poke(0x7E0051, {r.frame});
    press(r.pressed);
    GhStateGuard g;
    run(bank_00_C9C0_M1X1);
    if (r.pulse)
      g.expect_only({gh_wram(0x02E0), gh_wram(0x02E4), gh_wram(0x02E8), gh_wram(0x02EC), gh_wram(0x040E)});
    else
      g.expect_only({gh_wram(0x040E)});
    EXPECT_EQ(gh_peek(0x7E02E0), r.to);
    EXPECT_EQ(gh_peek(0x7E02E4), r.to);
    EXPECT_EQ(gh_peek(0x7E02E8), r.pulse ? (uint8_t)(r.to + 0x1C) : 0x99);
    EXPECT_EQ(gh_peek(0x7E02EC), r.pulse ? (uint8_t)(r.to + 0x1C) : 0x99);
    EXPECT_EQ(s_pause_calls.size(), r.pulse ? 1u : 0u);
    EXPECT_EQ(gh_peek(0x7E040E), r.high);
  }
  // START with any X but $48 resumes.
  gh_poke(0x7E02E0, {0x30});
  press(0x10);
  run(bank_00_C9C0_M1X1);
  EXPECT_EQ(gh_peek(0x7E0055), 3);
}

// With the real list and sprite writers: the sprites drawn from the two lists get their
// high-table bits cleared, the other entries of 0-19 and 52-55 stay hidden.
TEST_F(PauseTest, PauseTextsBecomeVisible) {
  gh_stubs_clear();
  gh_stub_fn(0x00F9E5, pause_recording<0x00F9E5, kGhRts>);
  // Lists: one string each. "AB" at (16, 40) from entry 0; "C" at (100, 60) from entry 52.
  gh_put(0x00, 0xC98C, {0xA0, 0xC9, 0x00, 0x00});
  gh_put(0x00, 0xC992, {0xA8, 0xC9, 0x00, 0x00});
  gh_put(0x00, 0xC9A0, {0x10, 0x28, 0x31, 0x41, 0x42, 0x00});
  gh_put(0x00, 0xC9A8, {0x64, 0x3C, 0x33, 0x43, 0x00});
  open_pause();
  EXPECT_EQ(gh_peek(0x7E0200), 0x10);
  EXPECT_EQ(gh_peek(0x7E0201), 0x28);
  EXPECT_EQ(gh_peek(0x7E0202), 0xC1) << "codes below $60 draw tile code | $80";
  EXPECT_EQ(gh_peek(0x7E0204), 0x18);
  EXPECT_EQ(gh_peek(0x7E02D0), 0x64);
  EXPECT_EQ(gh_peek(0x7E02D2), 0xC3);
  EXPECT_EQ(gh_peek(0x7E0400), 0xF0) << "entries 0 and 1 visible, 2 and 3 hidden";
  EXPECT_EQ(gh_peek(0x7E0401), 0xFF);
  EXPECT_EQ(gh_peek(0x7E040D), 0xFC) << "entry 52 visible";
  EXPECT_EQ(gh_peek(0x7E040E), 0x00);
}

// START handling's exact paths, summed by hand: PHP SEP LDA BNE 11; outside a demo LDA BNE 5
// (taken when the race is stopped: 1); LDA AND BEQ 7 (taken without START: 1); PLP CLC RTS 12;
// in a demo the first BNE taken (1) and, with START, LDA BNE 5 taken (1) into the tail's 23.
TEST_F(PauseTest, StartHandlingCycles) {
  const struct {
    const char *name;
    uint8_t demo, status, pressed;
    uint64_t cycles;
  } rows[] = {
      {"race stopped", 0, 0x40, 0x10, 11 + 5 + 1 + 12},
      {"no START", 0, 0x00, 0x00, 11 + 5 + 7 + 1 + 12},
      {"demo, no START", 1, 0x40, 0x00, 11 + 1 + 7 + 1 + 12},
      {"demo ends", 1, 0x40, 0x10, 11 + 1 + 7 + 5 + 1 + 23},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    gh_poke(0x7E005B, {r.demo});
    gh_poke(0x7E00C3, {r.status});
    press(r.pressed);
    handler_state();
    EXPECT_EQ(cycles_of(bank_00_C8F0_M1X1), r.cycles);
  }
}

}  // namespace
