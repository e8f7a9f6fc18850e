// The race-state handlers: the race-finish fade ($B3B6), the wreck ($B2F4), the finish run
// ($B3EF), the turn toward the followed vehicle ($B4DC) and the final race end ($B529).
#include <string>
#include <vector>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"
#include "tests/game/ram_cells.h"

namespace {

typedef std::vector<std::string> StateCalls;


// $C90A's stand-in: entered after PHP with the caller's return context; sets the menu cursor
// and sub-mode, pulls P and returns to the frame driver (the return pulled by hand, since the
// entry expects its return address right above S, where the pushed P lies).
uint8_t s_c90a_pulled;
uint16_t s_c90a_return;
ZevazeResult fake_c90a(CpuContext *ctx) {
  ZV_ENTER(0x00C90A);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_C90A_M1X1", ctx);
  g_ram[0x5A] = 5;
  g_ram[0x55] = 4;
  g_ram[0x56] = 0;
  s_c90a_pulled = g_ram[ctx->s + 1];
  op_plp(ctx);
  s_c90a_return = zv_pull16(ctx);
  ZevazeStackPop();
  return 0;
}

// C116 records X (the slot) in its call.
int s_c116_x;
ZevazeResult fake_c116(CpuContext *ctx) {
  ZV_ENTER(0x00C116);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_C116_M1X1", ctx);
  s_c116_x = ctx->x;
  ZV_RTS(0x00C116);
}
// B0DD records the tile index.
std::vector<int> s_tiles;
ZevazeResult fake_b0dd(CpuContext *ctx) {
  ZV_ENTER(0x00B0DD);
  ZV_CHARGE(6);
  gh_record_stub(zv_mx(ctx) == 1 ? "bank_00_B0DD_M0X1" : "bank_00_B0DD_other", ctx);
  s_tiles.push_back(ctx->a & 0xFF);
  ZV_RTS(0x00B0DD);
}
ZevazeResult fake_b0a6(CpuContext *ctx) {
  ZV_ENTER(0x00B0A6);
  ZV_CHARGE(6);
  gh_record_stub(zv_mx(ctx) == 1 ? "bank_00_B0A6_M0X1" : "bank_00_B0A6_M1X1", ctx);
  ZV_RTS(0x00B0A6);
}
ZevazeResult fake_d1f0(CpuContext *ctx) {
  ZV_ENTER(0x00D1F0);
  ZV_CHARGE(6);
  gh_record_stub(zv_mx(ctx) == 1 ? "bank_00_D1F0_M0X1" : "bank_00_D1F0_other", ctx);
  ZV_RTS(0x00D1F0);
}

struct RaceStateTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    g_cpu.d = 0;
    g_cpu.db = 0;
    gh_stub(0x00D0AA, kGhRts);
    gh_stub_fn(0x00C116, fake_c116);
    gh_stub(0x039159, kGhRtl);
    gh_stub(0x009EAB, kGhRts);
    gh_stub_fn(0x00B0A6, fake_b0a6);
    gh_stub_fn(0x00C90A, fake_c90a);
    gh_stub_fn(0x00B0DD, fake_b0dd);
    gh_stub_fn(0x00D1F0, fake_d1f0);
    gh_stub(0x02C33C, kGhRtl);
    gh_stub(0x02C3CD, kGhRtl);
    s_tiles.clear();
    s_c116_x = -1;
  }
  static inline uint64_t s_cycles = 0;  // what the last run cost
  static StateCalls run(ZevazeFn *fn) {
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    gh_record(true);
    s_cycles = cycles_of(fn);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    return stub_calls();
  }
};

TEST_F(RaceStateTest, FinishFade) {
  struct Case {
    uint8_t countdown;
    uint8_t port0, inidisp;
  } cases[] = {{0xB4, 0x00, 0x0F}, {0x80, 0x00, 0x0F}, {0x7F, 0x03, 0x0F}, {0x40, 0x03, 0x08},
               {0x08, 0x03, 0x01}, {0x07, 0x03, 0x00}, {0x01, 0x03, 0x00}};
  for (const Case &c : cases) {
    w8(0x00CD, c.countdown);
    w8(0x0046, 0x55);
    w8(0x005D, 0x0F);
    w8(0x0B10, 0x81);
    EXPECT_TRUE(run(bank_00_B3B6_M1X1).empty());
    EXPECT_EQ(r8(0x0045), 0x80);
    EXPECT_EQ(r8(0x0B10), 0x20);
    EXPECT_EQ(r8(0x0046), c.port0) << (int)c.countdown;
    EXPECT_EQ(r8(0x005D), c.inidisp) << (int)c.countdown;
  }
  w8(0x00CD, 0x00);
  w8(0x0055, 0x02);
  w8(0x0056, 0x03);
  EXPECT_EQ(run(bank_00_B3B6_M1X1),
            StateCalls({"bank_00_D0AA_M1X1", "bank_00_C116_M1X1", "bank_03_9159_M1X1"}));
  EXPECT_EQ(s_c116_x, 0);
  EXPECT_EQ(r8(0x005D), 0x80);
  EXPECT_EQ(r8(0x0055), 0x07);
  EXPECT_EQ(r8(0x0056), 0x00);
}

TEST_F(RaceStateTest, WreckSchedule) {
  w8(0x00CF, 0x06);
  w16(0x0BD0, 0x3456);
  w8(0x0B00, 0x83);
  w8(0x0098, 0x00);
  for (int cf = 7; cf <= 0x30; cf++) {
    SCOPED_TRACE(cf);
    w16(0x0B20, 0x0123);
    w16(0x0BE0, 0x0000);
    w8(0x0050, 0x01);
    uint8_t req = r8(0x0098);
    StateCalls calls = run(bank_00_B2F4_M1X1);
    EXPECT_EQ(r8(0x00CF), cf);
    EXPECT_EQ(r8(0x0B10), 0x20);
    EXPECT_EQ(r8(0x040B), 0xC0);
    bool flash = cf == 0x13 || cf == 0x15 || cf == 0x17;
    if (flash) {
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(r8(0x0098), req + 2);
      EXPECT_EQ(r8(0x0E26), cf == 0x15 ? 0x1F : 0xFF);
      EXPECT_EQ(r16(0x0B20), 0x0123) << "no coasting";
      if (cf != 0x15) {
        EXPECT_EQ(r8(0x0050), 0x00);
      }
      if (cf != 0x15) {
        EXPECT_EQ(r8(0x0E2F), 0xE0);
      }
      continue;
    }
    EXPECT_EQ(r16(0x0B20), 0x0200);
    EXPECT_EQ(r16(0x0BE0), 0x3456);
    EXPECT_EQ(r8(0x0B00), 0x03);
    if (cf == 0x09) {
      EXPECT_EQ(r8(0x0046), 0x00);
      EXPECT_EQ(r8(0x0048), 0x80);
      EXPECT_EQ(r8(0x0045), 0x80);
    }
    if (cf == 0x2F) {
      EXPECT_EQ(calls, StateCalls({"bank_00_C116_M1X1", "bank_00_9EAB_M1X1"}));
      EXPECT_EQ(r8(0x00CD), 0xFF);
      EXPECT_EQ(r8(0x005D), 0x00);
      EXPECT_EQ(r8(0x006E), 0x10);
      EXPECT_EQ(r8(0x00B8) & 0x04, 0x04);
    } else {
      EXPECT_EQ(calls, StateCalls({"bank_00_9EAB_M1X1"}));
    }
  }
  // Settled at $30: the count stops; DP $CD drives the fade in, the spin and the end.
  struct Case {
    uint8_t countdown, heading;
    StateCalls calls;
    uint8_t inidisp, heading_after;
  } cases[] = {
      {0xFF, 0x10, {"bank_00_9EAB_M1X1"}, 0x00, 0x10},
      {0x80, 0x10, {"bank_00_9EAB_M1X1"}, 0x0F, 0x10},
      {0x7F, 0x10, {}, 0x77, 0x12},
      {0x50, 0xBF, {}, 0x77, 0x01},
      {0x50, 0xBE, {}, 0x77, 0x00},
      {0x4F, 0x10, {}, 0x77, 0x10},
  };
  for (const Case &c : cases) {
    w8(0x00CD, c.countdown);
    w8(0x0BD1, c.heading);
    w8(0x005D, 0x77);
    EXPECT_EQ(run(bank_00_B2F4_M1X1), c.calls) << (int)c.countdown;
    EXPECT_EQ(r8(0x00CF), 0x30);
    EXPECT_EQ(r8(0x005D), c.inidisp) << (int)c.countdown;
    EXPECT_EQ(r8(0x0BD1), c.heading_after) << (int)c.countdown;
  }
  // The spin's heading add: a wrap runs the SBC (2) after the BCC falls through (2); without
  // one the taken BCC (3) skips it, one cycle less.
  uint64_t spin_cycles[2];
  for (int wrap = 0; wrap < 2; wrap++) {
    w8(0x00CD, 0x50);
    w8(0x0BD1, wrap ? 0xBE : 0x10);
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    spin_cycles[wrap] = cycles_of(bank_00_B2F4_M1X1);
  }
  EXPECT_EQ(spin_cycles[1] - spin_cycles[0], 1u);
  w8(0x00CD, 0x00);
  EXPECT_EQ(run(bank_00_B2F4_M1X1), StateCalls({"bank_03_9159_M1X1"}));
  EXPECT_EQ(r8(0x0F39), 0xFF);
  EXPECT_EQ(r8(0x0F3A), 0x02);
  EXPECT_EQ(r8(0x0055), 0x06);
  EXPECT_EQ(r8(0x0056), 0x00);
}

TEST_F(RaceStateTest, FinishRunWithAResult) {
  struct Case {
    const char *name;
    uint8_t attract, countdown, result, race_type;
    uint8_t port0_after, status_after, flags_after;
    StateCalls calls;
  } cases[] = {
      {"countdown $B1: silent", 0, 0xB1, 0, 0, 0x00, 0x23, 0x10 | 0x06, {}},
      {"countdown $B0: sound 8", 0, 0xB0, 0, 0, 0x08, 0x23, 0x10 | 0x06, {}},
      {"countdown $AA clears bit 1", 0, 0xAA, 0, 0, 0x08, 0x21, 0x10 | 0x06, {}},
      {"a result: flash only", 0, 0x90, 2, 0, 0x08, 0x23, 0x10, {"bank_00_B0A6_M1X1"}},
      {"race type 1 with result 1", 0, 0x90, 1, 1, 0x08, 0x23, 0x10, {"bank_00_B0A6_M1X1"}},
      {"attract mode: nothing", 1, 0x90, 0, 0, 0x55, 0x23, 0x10, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w8(0x005B, c.attract);
    w8(0x00CD, c.countdown);
    w8(0x0EE7, c.result);
    w8(0x0058, c.race_type);
    w8(0x00C3, 0x23);
    w8(0x00B8, 0x10);
    w8(0x0DCC, 0x03);
    w8(0x0046, 0x55);
    w8(0x0047, 0x66);
    EXPECT_EQ(run(bank_00_B3EF_M1X1), c.calls);
    EXPECT_EQ(r8(0x0046), c.port0_after);
    EXPECT_EQ(r8(0x0047), 0x00);
    EXPECT_EQ(r8(0x040B), 0xC0);
    EXPECT_EQ(r8(0x00C3), c.status_after);
    EXPECT_EQ(r8(0x00B8), c.flags_after);
  }
}

TEST_F(RaceStateTest, FinishRunCountdownOut) {
  // A result: status 8 with DP $CD := $5A.
  w8(0x00CD, 0);
  w8(0x0EE7, 2);
  w8(0x00C3, 0x21);
  EXPECT_TRUE(run(bank_00_B3EF_M1X1).empty());
  EXPECT_EQ(r8(0x00CD), 0x5A);
  EXPECT_EQ(r8(0x00C3), 0x08);
  // No result: menu_cursor 4.
  w8(0x00CD, 0);
  w8(0x0EE7, 0);
  w8(0x005A, 0);
  EXPECT_TRUE(run(bank_00_B3EF_M1X1).empty());
  EXPECT_EQ(r8(0x005A), 0x04);
  // Attract mode: P pushed and a tail jump to $C90A, which returns to the caller.
  w8(0x005B, 1);
  EXPECT_EQ(run(bank_00_B3EF_M1X1), StateCalls({"bank_00_C90A_M1X1"}));
  EXPECT_EQ(s_c90a_pulled & 0x30, 0x30) << "the pushed P, 8-bit registers";
  EXPECT_EQ(s_c90a_return, 0x8FFF) << "the caller's return address";
  EXPECT_EQ(r8(0x005A), 0x05);
  EXPECT_EQ(r8(0x0055), 0x04);
}

TEST_F(RaceStateTest, WinnersRun) {
  w8(0x0058, 0);
  w8(0x0EE7, 1);
  w8(0x0DCD, 0x0A);
  w16(0x0B7A, 0x0101);
  w16(0x13FE, 0x0300);
  w16(0x0B90, 0x025F);
  w8(0x00C3, 0x20);
  w8(0x0053, 0x04);
  w8(0x00CD, 0x80);
  struct Step {
    uint8_t heading, heading_after;
  } steps[] = {{0x5F, 0x5E}, {0x60, 0x61}, {0xBF, 0x00}, {0x00, 0x00}};
  for (int i = 0; i < 4; i++) {
    w8(0x0BD1, steps[i].heading);
    EXPECT_EQ(run(bank_00_B3EF_M1X1), StateCalls({"bank_00_B0A6_M1X1"}));
    EXPECT_EQ(r8(0x0BD1), steps[i].heading_after) << i;
    EXPECT_EQ(r16(0x0B70), 0x0101);
    EXPECT_EQ(r8(0x00C3), 0x21) << "bit 0 set on the first frame";
    EXPECT_EQ(r16(0x0B90), 0x025F + 5 * (i + 1)) << "5 a frame while $13FE + $60 >= Y";
  }
  // $0101 + $0080 = $0181 (the first frame's view base).
  EXPECT_EQ(r16(0x00B6), 0x0181);
  // Beyond $13FE + $60, course 4, heading 0: the race end.
  w16(0x0B90, 0x0361);
  w8(0x0BD1, 0x00);
  run(bank_00_B3EF_M1X1);
  EXPECT_EQ(r8(0x00C3), 0x11);
  EXPECT_EQ(r16(0x00BE), 0x1000);
  EXPECT_EQ(r8(0x040B), 0xFF);
  EXPECT_EQ(r16(0x0B90), 0x0361);
  // Another course: the status stays; DP $CD running out gives status 9 and the view offset.
  w8(0x00C3, 0x21);
  w8(0x0053, 0x02);
  run(bank_00_B3EF_M1X1);
  EXPECT_EQ(r8(0x00C3), 0x21);
  w16(0x0B7A, 0x0301);  // $0301 + $0180 = $0481
  w8(0x00CD, 0x00);
  run(bank_00_B3EF_M1X1);
  EXPECT_EQ(r8(0x00CD), 0xB4);
  EXPECT_EQ(r8(0x00C3), 0x09);
  EXPECT_EQ(r16(0x00B4), 0x0481 - 0x0181);
}

TEST_F(RaceStateTest, TurnTowardTheFollowedVehicle) {
  w8(0x0DCD, 0x0A);
  w8(0x0EE7, 1);
  w8(0x00CD, 0x20);
  w8(0x0B0A, 0x88);
  struct Case {
    uint16_t screen_x;
    uint8_t heading, heading_after;
  } cases[] = {{0xFF80, 0x10, 0x0F}, {0x0100, 0x10, 0x11}, {0x0067, 0x00, 0xBF}, {0x0068, 0x10, 0x10},
               {0x0097, 0x10, 0x10}, {0x0098, 0xBF, 0x00}};
  for (const Case &c : cases) {
    w16(0x0C5A, c.screen_x);
    w8(0x0BD1, c.heading);
    EXPECT_EQ(run(bank_00_B4DC_M1X1), StateCalls({"bank_00_B0A6_M1X1"}));
    EXPECT_EQ(r8(0x0BD1), c.heading_after) << c.screen_x;
  }
  // Not followed: out of view, or result not 1.
  w16(0x0C5A, 0x0010);
  w8(0x0BD1, 0x10);
  w8(0x0B0A, 0x80);
  run(bank_00_B4DC_M1X1);
  w8(0x0B0A, 0x88);
  w8(0x0EE7, 2);
  run(bank_00_B4DC_M1X1);
  EXPECT_EQ(r8(0x0BD1), 0x10);
  w8(0x00CD, 0x00);
  run(bank_00_B4DC_M1X1);
  EXPECT_EQ(r8(0x005A), 0x02);
}

TEST_F(RaceStateTest, RaceEndCounterSchedule) {
  w8(0x0DCD, 0x0A);
  w8(0x00CD, 0x00);
  w16(0x0C6A, 0x0080);
  w16(0x00BE, 0x0E2E);
  w16(0x0973, 0xFFFF);
  w16(0x0975, 0xFFFF);
  // $0E2E, $0E2D: nothing; $0E2C-$0E00: tiles $2C-0.
  for (int i = 0; i < 2; i++) EXPECT_TRUE(run(bank_00_B529_M1X1).empty());
  for (int n = 0x2C; n >= 0; n--) {
    StateCalls calls = run(bank_00_B529_M1X1);
    EXPECT_EQ(calls, StateCalls({"bank_00_B0DD_M0X1"}));
  }
  ASSERT_EQ(s_tiles.size(), 0x2Du);
  for (int i = 0; i <= 0x2C; i++) EXPECT_EQ(s_tiles[i], 0x2C - i);
  EXPECT_EQ(r16(0x0973), 0x0000);
  EXPECT_EQ(r16(0x0975), 0x0000);
  EXPECT_EQ(r16(0x00BE), 0x0DFF);
  EXPECT_EQ(run(bank_00_B529_M1X1), StateCalls({"bank_00_D1F0_M0X1"}));
  // The sound word at $0EE0.
  w16(0x00BE, 0x0EE0);
  w16(0x0046, 0x5555);
  run(bank_00_B529_M1X1);
  EXPECT_EQ(r16(0x0046), 0x0007);
  // $1000-$0F00: only the countdown.
  w16(0x00BE, 0x0F00);
  EXPECT_TRUE(run(bank_00_B529_M1X1).empty());
  // The fade: brightness counter / 4, and bit 7 of DP $46 below $20.
  struct Fade {
    uint16_t before;
    uint8_t inidisp, port0;
  } fades[] = {{0x003D, 0x55, 0x00}, {0x003C, 0x0E, 0x00}, {0x0021, 0x08, 0x00}, {0x0020, 0x07, 0x80},
               {0x0002, 0x00, 0x80}};
  for (const Fade &f : fades) {
    w16(0x00BE, f.before);
    w8(0x005D, 0x55);
    w8(0x0046, 0x00);
    run(bank_00_B529_M1X1);
    EXPECT_EQ(r16(0x00BE), f.before - 1);
    EXPECT_EQ(r8(0x005D), f.inidisp) << f.before;
    EXPECT_EQ(r8(0x0046), f.port0) << f.before;
  }
  // The end: the result recorded, then the mode.
  w16(0x00BE, 0x0001);
  w8(0x0054, 0x03);
  for (uint16_t a : {0x47, 0x48, 0x49, 0x5F, 0x50, 0x5C, 0x81, 0x6B, 0x98}) w8(a, 0x33);
  w8(0x0E23, 0x33);
  EXPECT_EQ(run(bank_00_B529_M1X1),
            StateCalls({"bank_00_D1F0_M0X1", "bank_02_C33C_M1X1", "bank_02_C3CD_M1X1"}));
  EXPECT_EQ(r8(0x005D), 0x80);
  EXPECT_EQ(r8(0x0046), 0x80);
  for (uint16_t a : {0x47, 0x48, 0x49, 0x5F, 0x50, 0x5C, 0x81, 0x6B, 0x98}) EXPECT_EQ(r8(a), 0) << a;
  EXPECT_EQ(r8(0x0E23), 0x00);
  EXPECT_EQ(r8(0x0054), 0x04);
  EXPECT_EQ(r8(0x0055), 0x06);
  EXPECT_EQ(r8(0x0056), 0x00);
}

TEST_F(RaceStateTest, RaceEndFollowAndCountdown) {
  w8(0x0DCD, 0x0A);
  w16(0x0B7A, 0x0555);
  // way: the cycles of the velocity tests and the add, taken branches included (a row
  // between $60 and $9F: the taken BCC, CMP #$0060 (3) BCS (2) and the taken BCS, 7).
  struct Case {
    uint16_t row, vel;
    bool follows;
    uint64_t way;
  } cases[] = {{0x005F, 0x0001, false, 14}, {0x00A0, 0x0001, true, 45}, {0x00A0, 0xFFFF, false, 8},
               {0x005F, 0xFFFE, true, 48},  {0x0060, 0xFFFE, false, 7}, {0x009F, 0x0001, false, 7}};
  uint64_t rest = 0;  // the cycles of all but the way, the same in every case
  for (const Case &c : cases) {
    w16(0x0C6A, c.row);
    w16(0x0B5A, c.vel);
    w16(0x0B6A, 0x8000);
    w16(0x0BA0, 0x9000);
    w16(0x0B90, 0x0FFF);
    w16(0x00BE, 0x0F80);
    w8(0x00CD, 0);
    run(bank_00_B529_M1X1);
    if (!rest) rest = s_cycles - c.way;
    EXPECT_EQ(s_cycles - rest, c.way) << c.row;
    EXPECT_EQ(r16(0x0B70), 0x0555);
    if (c.follows) {
      EXPECT_EQ(r16(0x0BA0), 0x1000);
      EXPECT_EQ(r16(0x0B90), (uint16_t)((0x0FFF + c.vel + 1) & 0x0FFF)) << c.row;
    } else {
      EXPECT_EQ(r16(0x0BA0), 0x9000) << c.row;
      EXPECT_EQ(r16(0x0B90), 0x0FFF) << c.row;
    }
  }
  // DP $CD: 1 sets the fixed colour, others flash through the 16-bit variant. 1 costs
  // CMP #$0001 (3) BEQ (2, taken +1) LDY #$E0 (2) STY $0E2F (4) over the taken BEQ of 0.
  uint64_t zero = s_cycles;
  w16(0x00BE, 0x0F80);
  w8(0x00CD, 0x01);
  w8(0x0E30, 0x44);
  EXPECT_TRUE(run(bank_00_B529_M1X1).empty());
  EXPECT_EQ(s_cycles - zero, 11u);
  EXPECT_EQ(r8(0x0E2F), 0xE0);
  EXPECT_EQ(r8(0x0E30), 0x44);
  w8(0x00CD, 0x05);
  EXPECT_EQ(run(bank_00_B529_M1X1), StateCalls({"bank_00_B0A6_M0X1"}));
  EXPECT_EQ(r8(0x00CD), 0x05) << "the countdown is not changed here";
}

}  // namespace
