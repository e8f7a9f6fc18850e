// Times and digits as sprites, from the OAM reset through the list writer to the time writer;
// the three bank-$03 veneers; and the entry aliases of every display and sound-upload routine:
// the states each has a variant for, the interpreter for the others, the abort on a leak.
#include <ostream>
#include <vector>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "runtime/dispatch.h"
#include "tests/game/dispatch_entry.h"
#include "tests/game/long_call.h"
#include "tests/game/oam_entries.h"

namespace {

// Entries at Y and Y + 8 for the digit tiles t and t + $10, or a single one at Y.
void two(std::vector<Oam> &v, int x, int y, int t, int attr) {
  v.push_back({x, y, t, attr, 0});
  v.push_back({x, (y + 8) & 0xFF, t + 0x10, attr, 0});
}

struct NumberTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    set_mx(1, 1);
    cycles_of(bank_00_86A9_M1X1);  // the OAM reset
  }
  static void at(uint8_t x, uint8_t y) { gh_poke(0x7E003C, {x, y}); }
  static void load(uint8_t attr, uint8_t low) {
    set_mx(1, 1);
    g_cpu.a = (uint16_t)(attr << 8 | low);
  }
};

TEST_F(NumberTest, ResetThenListThenTime) {
  gh_put(0x00, 0xC000, {0x20, 0x40, 0x30, 0x41, 0xFF, 0x42, 0x00});
  gh_put(0x00, 0xC010, {0x10, 0x20, 0x32, 0x85, 0x00});
  gh_put(0x00, 0xC020, {0x00, 0xC0, 0x10, 0xC0, 0x00, 0x00});
  set_mx(0, 1);
  g_cpu.a = 0xC020;
  cycles_of(bank_00_D0F5_M0X1);

  gh_poke(0x7E0010, {0x89, 0x05, 0x40});  // minutes 9 (bits 4-7 not drawn), 05 s, 40 hundredths
  at(0x20, 0x50);
  load(0x34, 0x00);
  g_cpu.x = 0x77;
  g_cpu.y = 0x66;
  {
    GhStateGuard g;
    cycles_of(bank_00_D0B3_M1X1);
    // Entries 4-15 after the list's four, their high bits, the text position and the OAM
    // cursor.
    g.expect_only({gh_wram(0x0210, 0x023F), gh_wram(0x0401, 0x0403), gh_wram(0x003C, 0x003D), gh_wram(0x004B, 0x004E)});
  }

  std::vector<Oam> want = {{0x20, 0x40, 0xC1, 0x30, 0}, {0x30, 0x40, 0xC2, 0x30, 0}};
  two(want, 0x10, 0x20, 0x85, 0x32);
  two(want, 0x20, 0x50, 0x89, 0x34);
  want.push_back({0x28, 0x50, 0xA8, 0x34, 0});
  two(want, 0x30, 0x50, 0x80, 0x34);
  two(want, 0x38, 0x50, 0x85, 0x34);
  want.push_back({0x40, 0x50, 0xB8, 0x34, 0});
  two(want, 0x48, 0x50, 0x84, 0x34);
  two(want, 0x50, 0x50, 0x80, 0x34);
  ASSERT_EQ(want.size(), 16u);
  EXPECT_EQ(entries(0, 16), want);
  EXPECT_EQ(entry(16), kOffScreen);
  for (int i = 0; i < 4; i++) EXPECT_EQ(gh_peek(0x7E0400 + i), 0x00) << i;
  EXPECT_EQ(gh_peek(0x7E0404), 0xFF);
  EXPECT_EQ(gh_peek16(0x7E004B), 0x0040);
  EXPECT_EQ(gh_peek(0x7E004D), 4);
  EXPECT_EQ(gh_peek(0x7E004E), 3);
  EXPECT_EQ(gh_peek(0x7E003C), 0x58);
  EXPECT_EQ(g_cpu.a, 0x3458) << "B kept, A's low byte = the new DP $3C";
  EXPECT_EQ(g_cpu.x, 0x77);
  EXPECT_EQ(g_cpu.y, 0x66);
}

TEST_F(NumberTest, TimeWrapsAtTheRightEdge) {
  gh_poke(0x7E0010, {0x01, 0x23, 0x45});
  at(0xE0, 0x50);
  load(0x30, 0x00);
  cycles_of(bank_00_D0B3_M1X1);
  EXPECT_EQ(entry(10), (Oam{0x10, 0x50, 0x85, 0x30, 0})) << "the last digit at X $10";
  EXPECT_EQ(entry(5), (Oam{0xF8, 0x50, 0x83, 0x30, 0})) << "the seconds units at X $F8";
  EXPECT_EQ(entry(7), (Oam{0x00, 0x50, 0xB8, 0x30, 0})) << "the second separator at X $00";
  EXPECT_EQ(gh_peek(0x7E003C), 0x18);
}

TEST_F(NumberTest, DigitAndTileWriters) {
  const struct {
    const char *name;
    ZevazeFn *fn;
    uint8_t a;
    std::vector<int> tiles;  // two-row digits as their upper tile, or a single tile (tile writer)
    uint8_t x_after;
  } rows[] = {
      {"two digits $00", bank_00_D0CF_M1X1, 0x00, {0x80, 0x80}, 0x50},
      {"two digits $59", bank_00_D0CF_M1X1, 0x59, {0x85, 0x89}, 0x50},
      {"one digit: low nibble of $F7", bank_00_D0DE_M1X1, 0xF7, {0x87}, 0x48},
      {"one digit: nibble $C drawn like a digit", bank_00_D0DE_M1X1, 0x0C, {0x8C}, 0x48},
      {"tile writer: the tile as it is", bank_00_D0EA_M1X1, 0x41, {0x41}, 0x48},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    at(0x40, 0x30);
    load(0x2C, r.a);
    g_cpu.y = 0x12;
    GhStateGuard g;
    cycles_of(r.fn);
    // The entries written, their high bits, the text position and the OAM cursor.
    uint32_t n = (uint32_t)r.tiles.size() * (r.fn == bank_00_D0EA_M1X1 ? 1 : 2);
    g.expect_only({gh_wram(0x0200, 0x01FF + 4 * n), gh_wram(0x0400, 0x0400 + (n - 1) / 4), gh_wram(0x003C, 0x003D),
                   gh_wram(0x004B, 0x004E)});
    std::vector<Oam> want;
    int x = 0x40;
    for (int t : r.tiles) {
      if (r.fn == bank_00_D0EA_M1X1)
        want.push_back({x, 0x30, t, 0x2C, 0});
      else
        two(want, x, 0x30, t, 0x2C);
      x += 8;
    }
    EXPECT_EQ(entries(0, (int)want.size()), want);
    EXPECT_EQ(entry((int)want.size()), kOffScreen);
    EXPECT_EQ(gh_peek(0x7E003C), r.x_after);
    EXPECT_EQ(g_cpu.a, 0x2C00 | r.x_after);
    EXPECT_EQ(g_cpu.y, 0x12);
  }
}

TEST_F(NumberTest, TextStepWrapsAndKeepsTheOtherRegisters) {
  at(0xFC, 0x30);
  load(0x2C, 0x99);
  g_cpu.x = 0x21;
  g_cpu.y = 0x43;
  // LDA $3C (3) CLC (2) ADC #$08 (2) STA $3C (3) RTS (6) = 16
  EXPECT_EQ(cycles_of(bank_00_D0ED_M1X1), 16u);
  EXPECT_EQ(gh_peek(0x7E003C), 0x04);
  EXPECT_EQ(g_cpu.a, 0x2C04);
  EXPECT_EQ(g_cpu.x, 0x21);
  EXPECT_EQ(g_cpu.y, 0x43);
  EXPECT_EQ(g_cpu.flag_c, 1) << "the carry of the wrap stays: no P is saved";
}

TEST_F(NumberTest, DigitCycles) {
  const uint64_t write = 68 + 28 + 1 + 13;  // a sprite write from mask 3 or $0C
  // The character writer for $80-$8F: PHP SEP CMP # BCS = 10, taken (1); [$D17B] PHA JSR = 9;
  // the write; [$D17F] PLX = 4; [$D180] LDA PHA CLC ADC # STA TXA ADC # JSR = 23; the write;
  // [$D18E] PLA STA = 7; [$D191] PLP RTS = 10
  const uint64_t digit = 10 + 1 + 9 + write + 4 + 23 + write + 7 + 10;
  at(0x40, 0x30);
  load(0x2C, 0x07);
  // AND # CLC ADC # JSR = 12; the digit; [$D0E6] JSR = 6; the step 16; [$D0E9] RTS = 6
  EXPECT_EQ(cycles_of(bank_00_D0DE_M1X1), 12 + digit + 6 + 16 + 6);
  load(0x2C, 0x41);
  // JSR $D193 (6); the write; [$D0ED] LDA CLC ADC # STA RTS = 16
  EXPECT_EQ(cycles_of(bank_00_D0EA_M1X1), 6 + write + 16);
}

// ---- veneers ----

struct NumberSeen {
  int calls, mx;
  uint8_t pb, stack[3];
};
NumberSeen s_number_seen;
void see(CpuContext *ctx) {
  s_number_seen.calls++;
  s_number_seen.mx = zv_mx(ctx);
  s_number_seen.pb = ctx->pb;
  for (int i = 0; i < 3; i++) s_number_seen.stack[i] = cpu_read8(ctx, 0, (uint16_t)(ctx->s + 1 + i));
}
// A bank-$03 target that changes every width and the carry before its RTL.
ZevazeResult fake_number_target(CpuContext *ctx) {
  ZV_ENTER(0x039A29);
  ZV_CHARGE(6);
  see(ctx);
  op_rep(ctx, 0x31);
  g_cpu.a = 0x1234;
  ZV_RTL(0x039A29);
}

TEST_F(GameTest, VeneersCallLongWithTheirOwnReturnBytes) {
  const struct {
    const char *name;
    ZevazeFn *fn;
    uint32_t target;
    uint8_t m, x;
    uint8_t ret_lo, ret_hi;
    bool keeps_p;
    uint64_t cycles;
  } rows[] = {
      // PHK (3) PEA (5) JML (4) = 12; the target's 6; RTS (6)
      {"results screen", bank_00_D0AA_M1X1, 0x0399C5, 1, 1, 0xB1, 0xD0, false, 12 + 6 + 6},
      // PHP (3) SEP (3) PHK (3) PEA (5) JML (4) = 18; the target's 6; PLP (4) RTS (6) = 10
      {"script 1, 16-bit accumulator", bank_00_D1F0_M0X1, 0x039A29, 0, 1, 0xFA, 0xD1, true, 18 + 6 + 10},
      {"script 1", bank_00_D1F0_M1X1, 0x039A29, 1, 1, 0xFA, 0xD1, true, 18 + 6 + 10},
      {"script 2", bank_00_D1FD_M1X1, 0x039D5B, 1, 1, 0x07, 0xD2, true, 18 + 6 + 10},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    gh_stubs_clear();
    gh_stub_fn(r.target, fake_number_target);
    s_number_seen = NumberSeen{};
    set_mx(r.m, r.x);
    g_cpu.flag_c = 1;
    EXPECT_EQ(cycles_of(r.fn), r.cycles);
    EXPECT_EQ(s_number_seen.calls, 1);
    EXPECT_EQ(s_number_seen.mx, r.keeps_p ? 3 : r.m * 2 + r.x) << "8-bit registers for the scripts";
    EXPECT_EQ(s_number_seen.pb, 0x03);
    EXPECT_EQ(s_number_seen.stack[0], r.ret_lo);
    EXPECT_EQ(s_number_seen.stack[1], r.ret_hi);
    EXPECT_EQ(s_number_seen.stack[2], 0x00);
    EXPECT_EQ(g_cpu.pb, 0x00);
    if (r.keeps_p) {
      EXPECT_EQ(g_cpu.flag_m, r.m);
      EXPECT_EQ(g_cpu.flag_x, r.x);
      EXPECT_EQ(g_cpu.flag_c, 1);
    } else {
      EXPECT_EQ(g_cpu.flag_m, 0) << "what the target leaves";
      EXPECT_EQ(g_cpu.flag_x, 0);
      EXPECT_EQ(g_cpu.flag_c, 0);
    }
    EXPECT_EQ(g_cpu.a, 0x1234);
  }
}

// ---- entry aliases ----

struct NumberAlias {
  const char *name;
  GhAlias *alias;
  uint32_t addr;
  uint8_t set;
  ZevazeFn *variants[4];
};
#define R(aaaa, set, v0, v1, v2, v3) {"bank_00_" #aaaa, bank_00_##aaaa, 0x00##aaaa, set, {v0, v1, v2, v3}}
const NumberAlias kNumberAliases[] = {
    R(D0AA, kM1X1, nullptr, nullptr, nullptr, bank_00_D0AA_M1X1),
    R(D0B3, kM1X1, nullptr, nullptr, nullptr, bank_00_D0B3_M1X1),
    R(D0CF, kM1X1, nullptr, nullptr, nullptr, bank_00_D0CF_M1X1),
    R(D0DE, kM1X1, nullptr, nullptr, nullptr, bank_00_D0DE_M1X1),
    R(D0EA, kM1X1, nullptr, nullptr, nullptr, bank_00_D0EA_M1X1),
    R(D0ED, kM1X1, nullptr, nullptr, nullptr, bank_00_D0ED_M1X1),
    R(D0F5, kM0X1, nullptr, bank_00_D0F5_M0X1, nullptr, nullptr),
    R(D107, kM0X1 | kM1X1, nullptr, bank_00_D107_M0X1, nullptr, bank_00_D107_M1X1),
    R(D146, kM1X1, nullptr, nullptr, nullptr, bank_00_D146_M1X1),
    R(D193, kM0X1 | kM1X0 | kM1X1, nullptr, bank_00_D193_M0X1, bank_00_D193_M1X0, bank_00_D193_M1X1),
    R(D1BD, kM1X1, nullptr, nullptr, nullptr, bank_00_D1BD_M1X1),
    R(D1D5, kM1X0 | kM1X1, nullptr, nullptr, bank_00_D1D5_M1X0, bank_00_D1D5_M1X1),
    R(D1F0, kM0X1 | kM1X1, nullptr, bank_00_D1F0_M0X1, nullptr, bank_00_D1F0_M1X1),
    R(D1FD, kM1X1, nullptr, nullptr, nullptr, bank_00_D1FD_M1X1),
    R(F7E0, kM1X1, nullptr, nullptr, nullptr, bank_00_F7E0_M1X1),
    R(F806, kM1X1, nullptr, nullptr, nullptr, bank_00_F806_M1X1),
    R(F878, kM1X0, nullptr, nullptr, bank_00_F878_M1X0, nullptr),
};
#undef R

TEST_F(GameTest, EveryRoutineIsInTheDispatchTableForExactlyItsStates) {
  for (const NumberAlias &row : kNumberAliases) {
    SCOPED_TRACE(row.name);
    const DispatchEntry *e = dispatch_entry_at(row.addr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->variant_set, row.set);
    for (int mx = 0; mx < 4; mx++) {
      EXPECT_EQ(row.variants[mx] != nullptr, (row.set >> mx & 1) != 0) << "state " << mx;
      EXPECT_EQ(e->variant[mx], row.variants[mx]) << "state " << mx;
    }
  }
}

// Each listed state runs its variant through the alias (no interpreter); every other state
// runs the interpreter at the alias's own address, where fixture code (INC $1F20 ; RTS)
// shows it ran once.
TEST_F(GameTest, AliasesRouteUnlistedStatesToTheInterpreter) {
  for (const NumberAlias &row : kNumberAliases) {
    SCOPED_TRACE(row.name);
    gh_put(0x00, (uint16_t)row.addr, {0xEE, 0x20, 0x1F, 0x60});
    for (int mx = 0; mx < 4; mx++) {
      if (row.set >> mx & 1) continue;
      SCOPED_TRACE(mx);
      gh_poke(0x7E1F20, {0, 0});
      g_cpu.s = 0x01FF;
      set_mx((uint8_t)(mx >> 1), (uint8_t)(mx & 1));
      uint64_t hits = interp_tier_hit_count();
      call_jsr(row.alias);
      EXPECT_EQ(interp_tier_hit_count(), hits + 1);
      EXPECT_EQ(gh_peek(0x7E1F20), 1);
      EXPECT_EQ(g_cpu.s, 0x01FF);
    }
  }
  // A listed state through the alias: the text step, generated.
  set_mx(1, 1);
  gh_poke(0x7E003C, {0x10});
  uint64_t hits = interp_tier_hit_count();
  call_jsr(bank_00_D0ED);
  EXPECT_EQ(interp_tier_hit_count(), hits);
  EXPECT_EQ(gh_peek(0x7E003C), 0x18);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

// A results-screen step that leaves by a non-local return of 2 past the veneer.
ZevazeResult leaving_target(CpuContext *ctx) {
  ZV_ENTER(0x0399C5);
  ZV_CHARGE(6);
  (void)zv_frame;
  ZevazeStackPop();
  return 2;
}

TEST_F(GameTest, ALeakedSkipCountAtTheVeneersAliasEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gh_stub_fn(0x0399C5, leaving_target);
  set_mx(1, 1);
  EXPECT_DEATH(call_jsr(bank_00_D0AA), "\\[recomp\\] non-local-return SKIP_1 leaked past void alias bank_00_D0AA");
}

}  // namespace
