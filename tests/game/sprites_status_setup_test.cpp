// The race screen's status sprites: the set-up's calls and cells in order, the fixed block
// load for both race types and both entry widths, and the per-frame driver's gating by
// status_layer_mode, $0F50 and race_status.
#include <string>
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

// A recorded stand-in call: the routine's address, A, M/X and the cells it checks.
struct StatusCall {
  uint32_t addr;
  uint8_t a;
  int mx;
  uint8_t bd, number_redraw, number_blink;
};
std::vector<StatusCall> s_status_calls;

template <uint32_t kAddr>
ZevazeResult status_recording(CpuContext *ctx) {
  ZV_ENTER(kAddr);
  ZV_CHARGE(6);
  s_status_calls.push_back({kAddr, (uint8_t)ctx->a, zv_mx(ctx), gh_peek(0x7E00BD), gh_peek(0x7E0DC9), gh_peek(0x7E0CF9)});
  if (kAddr == 0x00AFD8) gh_poke(0x7E00BD, {0x00});  // the message routine clears it
  ZV_RTS(kAddr);
}

std::string calls_text() {
  std::string s;
  for (const StatusCall &c : s_status_calls) {
    char buf[16];
    snprintf(buf, sizeof buf, "%s%04X", s.empty() ? "" : " ", (unsigned)(c.addr & 0xFFFF));
    s += buf;
  }
  return s;
}

struct StatusTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    s_status_calls.clear();
    gh_stub_fn(0x00AFD8, status_recording<0x00AFD8>);
    gh_stub_fn(0x00AA35, status_recording<0x00AA35>);
    gh_stub_fn(0x00A8B1, status_recording<0x00A8B1>);
    gh_stub_fn(0x00AA6C, status_recording<0x00AA6C>);
    gh_stub_fn(0x00A98A, status_recording<0x00A98A>);
    gh_stub_fn(0x00AB03, status_recording<0x00AB03>);
    gh_stub_fn(0x00AA06, status_recording<0x00AA06>);
    gh_stub_fn(0x00AA6A, status_recording<0x00AA6A>);
    gh_stub_fn(0x00A880, status_recording<0x00A880>);
    for (int i = 0; i < 128; i++) gh_put_byte(0x0B, (uint16_t)(0xEC34 + i), (uint8_t)(0x80 + i));
    for (int i = 0; i < 13; i++) gh_put_byte(0x0B, (uint16_t)(0xECB4 + i), (uint8_t)(0x30 + i));
    gh_put(0x00, 0xA803, {0x21, 0x23, 0x25, 0x27, 0xE0, 0xE1, 0xE2, 0xE3});
    gh_put(0x00, 0xA852, {0x31, 0x33, 0x35, 0x37});
    for (int i = 0; i < 12; i++) gh_poke(0x7E03C0 + i, {0x55});
    gh_poke(0x7E0405, {0x99});
    gh_poke(0x7E040D, {0x77});
    interp_tier2_reset_records();
  }
  static void run(ZevazeFn *fn, uint8_t m = 1) {
    handler_state();
    g_cpu.flag_m = m;
    g_cpu.flag_c = 1;
    uint64_t hits = interp_tier_hit_count();
    ASSERT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "only the stand-ins were called";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
  }
  // Offsets 3, 7 (the markers' colours, when the set-up ran) and $0B (entry 22's colour)
  // aside.
  static void expect_fixed_block(bool markers = false) {
    for (int i = 0; i < 128; i++) {
      if (i == 0x0B || (markers && (i == 3 || i == 7))) continue;
      EXPECT_EQ(gh_peek(0x7E0250 + i), 0x80 + i) << i;
    }
    for (int i = 0; i < 13; i++) {
      if (i == 5 || i == 12) continue;
      EXPECT_EQ(gh_peek(0x7E0400 + i), 0x30 + i) << i;
    }
    EXPECT_EQ(gh_peek(0x7E0410), 0xEA);
    EXPECT_EQ(gh_peek(0x7E040D), 0x77) << "past entry 51 untouched";
    for (int e = 0; e < 3; e++) EXPECT_EQ(gh_peek(0x7E03C1 + 4 * e), 0xF0) << "entries 112-114 hidden";
    EXPECT_EQ(gh_peek(0x7E03C0), 0x55);
    EXPECT_EQ(gh_peek(0x7E00E9), 0);
  }
};

TEST_F(StatusTest, SetUpRunsItsStepsInOrder) {
  gh_poke(0x7E0052, {0x02});
  gh_poke(0x7E0CF2, {0x01});
  gh_poke(0x7E0CF9, {0x09});
  run(bank_00_A7C7_M1X1);
  EXPECT_EQ(calls_text(), "AFD8 AA35 A8B1 AA6C AA6C");
  ASSERT_EQ(s_status_calls.size(), 5u);
  for (const StatusCall &c : s_status_calls) EXPECT_EQ(c.mx, 3);
  EXPECT_EQ(s_status_calls[0].bd, 0x50) << "the message sprites are hidden";
  EXPECT_EQ(s_status_calls[2].number_redraw, 0xFF);
  EXPECT_EQ(s_status_calls[2].number_blink, 0x00);
  EXPECT_EQ(s_status_calls[3].a, 0x00);
  EXPECT_EQ(s_status_calls[4].a, 0x02);
  EXPECT_EQ(gh_peek(0x7E00BC), 0xFF);
  EXPECT_EQ(gh_peek(0x7E0253), 0x25) << "entry 20: the player's machine";
  EXPECT_EQ(gh_peek(0x7E0257), 0x23) << "entry 21: $0CF2's machine";
  EXPECT_EQ(gh_peek(0x7E025B), 0x35) << "entry 22, race type 0";
  EXPECT_EQ(gh_peek(0x7E0405), 0x35);
  EXPECT_EQ(gh_peek(0x7E040C), 0x3C);
  expect_fixed_block(true);
  EXPECT_EQ(g_cpu.flag_c, 1) << "caller's P back";
  EXPECT_EQ(g_cpu.flag_m, 1);
}

// Other race types: $0405 $FC with no second machine ($0CF2 bit 7), $F0 with one; $040C $FF;
// entry 22 keeps the block's byte. Both entry widths behave alike. A $0CF2 of 4 or more reads
// the ROM after the four colours.
TEST_F(StatusTest, FixedBlockLoadByRaceType) {
  const struct {
    const char *name;
    uint8_t race_type, second, m;
    uint8_t high20, high48, entry22;
  } rows[] = {
      {"type 0", 0, 0x80, 1, 0x35, 0x3C, 0x37},
      {"type 0, 16-bit entry", 0, 0x80, 0, 0x35, 0x3C, 0x37},
      {"type 1, no second machine", 1, 0x80, 1, 0xFC, 0xFF, 0x8B},
      {"type 1, second machine 2", 1, 0x02, 1, 0xF0, 0xFF, 0x8B},
      {"type 2, second machine 6, 16-bit entry", 2, 0x06, 0, 0xF0, 0xFF, 0x8B},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    TearDown();
    SetUp();
    gh_poke(0x7E0052, {0x03});
    gh_poke(0x7E0058, {r.race_type});
    gh_poke(0x7E0CF2, {r.second});
    run(r.m ? bank_00_A807_M1X1 : bank_00_A807_M0X1, r.m);
    EXPECT_EQ(g_cpu.flag_m, 1) << "returns with an 8-bit accumulator";
    EXPECT_EQ(gh_peek(0x7E0405), r.high20);
    EXPECT_EQ(gh_peek(0x7E040C), r.high48);
    EXPECT_EQ(gh_peek(0x7E025B), r.entry22);
    expect_fixed_block();
    EXPECT_TRUE(s_status_calls.empty());
  }
  TearDown();
  SetUp();
  gh_poke(0x7E0CF2, {0x06});
  run(bank_00_A7C7_M1X1);
  EXPECT_EQ(gh_peek(0x7E0257), 0xE2);
}

// Steps 1-3 while status_layer_mode bit 7 is clear; markers and number also need $0F50 0,
// race_status bit 4 clear and race_status & $EC 0; the clock $0F50 0 and bit 4 clear.
TEST_F(StatusTest, DriverGating) {
  const struct {
    uint8_t mode, demo, status;
    const char *calls;
  } rows[] = {
      {0x80, 0, 0x00, ""},
      {0xFF, 0, 0x00, ""},
      {0x7F, 0, 0x00, "A98A AB03 AA06 AA6A A8B1 A880"},
      {0x00, 1, 0x00, "A98A AB03 AA06"},
      {0x00, 0, 0x10, "A98A AB03 AA06"},
      {0x00, 0, 0x1F, "A98A AB03 AA06"},
      {0x00, 0, 0x01, "A98A AB03 AA06 AA6A A8B1 A880"},
      {0x00, 0, 0x03, "A98A AB03 AA06 AA6A A8B1 A880"},
      {0x00, 0, 0x04, "A98A AB03 AA06 A880"},
      {0x00, 0, 0x08, "A98A AB03 AA06 A880"},
      {0x00, 0, 0x20, "A98A AB03 AA06 A880"},
      {0x00, 0, 0x40, "A98A AB03 AA06 A880"},
      {0x00, 0, 0x80, "A98A AB03 AA06 A880"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << (int)r.mode << " " << (int)r.demo << " " << (int)r.status);
    s_status_calls.clear();
    gh_poke(0x7E005F, {r.mode});
    gh_poke(0x7E0F50, {r.demo});
    gh_poke(0x7E00C3, {r.status});
    run(bank_00_A856_M1X1);
    EXPECT_EQ(calls_text(), r.calls);
    for (const StatusCall &c : s_status_calls) EXPECT_EQ(c.mx, 3);
    EXPECT_EQ(g_cpu.flag_c, 1) << "caller's P back";
  }
}


// With the real status routines: the set-up and a driver frame run natively; the message
// routine hides entries 0-19 and clears DP $BD (the markers and the number rewrite their
// entries of the block).
TEST_F(StatusTest, SetUpAndDriverWithTheRealStatusRoutines) {
  gh_stubs_clear();
  for (int i = 0; i < 20; i++) gh_poke(0x7E0201 + 4 * i, {0x40});
  run(bank_00_A7C7_M1X1);
  for (int i = 0; i < 20; i++) EXPECT_EQ(gh_peek(0x7E0201 + 4 * i), 0xF0) << i;
  EXPECT_EQ(gh_peek(0x7E00BD), 0x00);
  EXPECT_EQ(gh_peek(0x7E00BC), 0xFF);
  EXPECT_EQ(gh_peek(0x7E0410), 0xEA);
  EXPECT_EQ(gh_peek(0x7E0262), 0x80 + 0x12) << "entry 24's tile from the block";
  run(bank_00_A856_M1X1);
}

}  // namespace

namespace {

// Cycles of each path, summed by hand from the lists, every stand-in 6 (its RTS):
// the set-up 22 + 6 + 6 + 16 + 19 + 20 + 10 = 99 plus six stand-ins (its five and the fixed
// block load's $BF83, the load itself being real); the load REP LDX# 5, 64 word passes of 18
// with 63 taken BPLs, SEP LDX# 5, 13 byte passes of 14 with 12 taken, 11 + $BF83, 11, then
// race type 0: 17; other types: the BNE taken, 18, and with a second machine 8 + RTS 6, without
// one the BMI taken + RTS 6. The driver: 11, the BMI taken + PLP RTS 10; or 3 x (JSR + 6), 6,
// then the $0F50 BNE taken, or 7 and the bit-4 BNE taken, or 4 and the $EC BNE taken, or
// 2 x (JSR + 6); JSR $A880 + 6; PLP RTS 10.
TEST_F(StatusTest, CyclesOfEachPath) {
  gh_stub(0x00BF83, kGhRts);
  const uint64_t load = 5 + 64 * 18 + 63 + 5 + 13 * 14 + 12 + 11 + 6 + 11;
  const uint64_t driver = 11 + 3 * 12 + 6;
  const struct {
    const char *name;
    ZevazeFn *fn;
    uint8_t m, race_type, second, mode, demo, status;
    uint64_t cycles;
  } rows[] = {
      {"set-up", bank_00_A7C7_M1X1, 1, 0, 0x01, 0, 0, 0, 99 + 5 * 6 + load + 17},
      {"load, race type 0", bank_00_A807_M1X1, 1, 0, 0x01, 0, 0, 0, load + 17},
      {"load, race type 0, 16-bit entry", bank_00_A807_M0X1, 0, 0, 0x01, 0, 0, 0, load + 17},
      {"load, second machine", bank_00_A807_M1X1, 1, 1, 0x01, 0, 0, 0, load + 1 + 18 + 8 + 6},
      {"load, no second machine", bank_00_A807_M1X1, 1, 2, 0x80, 0, 0, 0, load + 1 + 18 + 1 + 6},
      {"driver, layer mode bit 7", bank_00_A856_M1X1, 1, 0, 0, 0x80, 0, 0, 11 + 1 + 10},
      {"driver, demo race", bank_00_A856_M1X1, 1, 0, 0, 0, 1, 0, driver + 1 + 10},
      {"driver, race_status bit 4", bank_00_A856_M1X1, 1, 0, 0, 0, 0, 0x10, driver + 7 + 1 + 10},
      {"driver, race_status & $EC", bank_00_A856_M1X1, 1, 0, 0, 0, 0, 0x04, driver + 7 + 4 + 1 + 12 + 10},
      {"driver, everything", bank_00_A856_M1X1, 1, 0, 0, 0, 0, 0x03, driver + 7 + 4 + 24 + 12 + 10},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    gh_poke(0x7E0052, {0x01});
    gh_poke(0x7E0058, {r.race_type});
    gh_poke(0x7E0CF2, {r.second});
    gh_poke(0x7E005F, {r.mode});
    gh_poke(0x7E0F50, {r.demo});
    gh_poke(0x7E00C3, {r.status});
    handler_state();
    g_cpu.flag_m = r.m;
    EXPECT_EQ(cycles_of(r.fn), r.cycles);
  }
}

// The load and the set-up change the block, its high-table bytes, $0410 and DP $E9 and the
// set-up's own cells, nothing else ($BF83 a stand-in here).
TEST_F(StatusTest, SetUpAndLoadWriteOnlyTheirCells) {
  gh_stub(0x00BF83, kGhRts);
  for (uint8_t race_type : {0, 1}) {
    SCOPED_TRACE(race_type);
    gh_poke(0x7E0058, {race_type});
    gh_poke(0x7E0CF2, {0x01});
    {
      GhStateGuard g;
      run(bank_00_A807_M1X1);
      g.expect_only({gh_wram(0x0250, 0x02CF), gh_wram(0x0400, 0x040C), gh_wram(0x0410), gh_wram(0x00E9)});
      g.expect_store_order({0x7E02CF, 0x7E0250, 0x7E040C, 0x7E0400, 0x7E00E9, 0x7E0410});
    }
    GhStateGuard g;
    run(bank_00_A7C7_M1X1);
    g.expect_only({gh_wram(0x0250, 0x02CF), gh_wram(0x0400, 0x040C), gh_wram(0x0410), gh_wram(0x00E9),
                   gh_wram(0x00BC, 0x00BD), gh_wram(0x0DC9), gh_wram(0x0CF9)});
    g.expect_store_order({0x7E00BC, 0x7E00BD, 0x7E0250, 0x7E0410, 0x7E0DC9, 0x7E0CF9});
  }
}

}  // namespace
