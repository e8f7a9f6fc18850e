// The long-call veneers at the start of bank $03 and the entry aliases of the bank-$03
// front-end routines: each veneer variant hands its JSL caller to the bank-$00 service of the
// same M/X state with $86FB pushed above the caller's return address, the service's RTS
// continues at $00:86FC (a NOP and an RTL here, run by the interpreter) and S comes back
// balanced; each alias runs its variant or the interpreter by M/X.
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "runtime/dispatch.h"
#include "tests/game/dispatch_entry.h"
#include "tests/game/long_call.h"

namespace {

// What the fake service saw at its entry.
struct VeneerSeen {
  int calls;
  int mx;
  uint16_t s;
  uint8_t stack[5];
  uint8_t pb;
};
VeneerSeen s_veneer_seen;

ZevazeResult fake_service(CpuContext *ctx) {
  ZV_ENTER(0x008000);
  ZV_CHARGE(6);
  s_veneer_seen.calls++;
  s_veneer_seen.mx = zv_mx(ctx);
  s_veneer_seen.s = ctx->s;
  s_veneer_seen.pb = ctx->pb;
  for (int i = 0; i < 5; i++) s_veneer_seen.stack[i] = cpu_read8(ctx, 0, (uint16_t)(ctx->s + 1 + i));
  ZV_RTS(0x008000);
}

// A service that leaves by a non-local return of 2 without touching the stack.
ZevazeResult leaving_service(CpuContext *ctx) {
  ZV_ENTER(0x0084E0);
  ZV_CHARGE(6);
  (void)zv_frame;
  ZevazeStackPop();
  return 2;
}

struct VeneerRow {
  GhAlias *alias;
  uint32_t veneer;
  uint32_t target;
  int mx;
};
// Every veneer variant: veneer, target, M x 2 + X.
const VeneerRow kVeneers[] = {
    {bank_03_8000, 0x038000, 0x0084E0, 3}, {bank_03_8007, 0x038007, 0x008364, 2},
    {bank_03_8007, 0x038007, 0x008364, 3}, {bank_03_800E, 0x03800E, 0x00FA1C, 3},
    {bank_03_8015, 0x038015, 0x0086A9, 0}, {bank_03_8015, 0x038015, 0x0086A9, 3},
    {bank_03_801C, 0x03801C, 0x00ECC5, 1}, {bank_03_801C, 0x03801C, 0x00ECC5, 3},
    {bank_03_8023, 0x038023, 0x008F43, 1}, {bank_03_8023, 0x038023, 0x008F43, 3},
    {bank_03_802A, 0x03802A, 0x00CF43, 3}, {bank_03_8031, 0x038031, 0x0086DF, 0},
    {bank_03_8031, 0x038031, 0x0086DF, 1}, {bank_03_8031, 0x038031, 0x0086DF, 3},
    {bank_03_8038, 0x038038, 0x00D1D5, 3}, {bank_03_803F, 0x03803F, 0x00AB9C, 3},
    {bank_03_8046, 0x038046, 0x009F08, 3}, {bank_03_8054, 0x038054, 0x008ACD, 3},
    {bank_03_805B, 0x03805B, 0x00F9D9, 0}, {bank_03_805B, 0x03805B, 0x00F9D9, 2},
    {bank_03_805B, 0x03805B, 0x00F9D9, 3}, {bank_03_8062, 0x038062, 0x00D107, 1},
    {bank_03_8062, 0x038062, 0x00D107, 3}, {bank_03_8069, 0x038069, 0x00D193, 3},
};

struct VeneerTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // The long-return stub that the veneers' pushed word leads to: $86FC is its RTL.
    gh_put(0x00, 0x86FB, {0xEA, 0x6B});
    s_veneer_seen = VeneerSeen{};
  }
};

TEST_F(VeneerTest, EachVariantReachesItsServiceAndReturnsToTheJslCaller) {
  for (const VeneerRow &row : kVeneers) {
    SCOPED_TRACE(testing::Message() << std::hex << row.veneer << " mx " << row.mx);
    gh_stubs_clear();
    gh_stub_fn(row.target, fake_service);
    s_veneer_seen = VeneerSeen{};
    g_cpu.s = 0x01FF;
    set_mx((uint8_t)(row.mx >> 1), (uint8_t)(row.mx & 1));
    uint64_t hits = interp_tier_hit_count();
    uint64_t cycles = g_cpu.cycles;
    call_long(row.alias, 0x03);
    EXPECT_EQ(s_veneer_seen.calls, 1);
    EXPECT_EQ(s_veneer_seen.mx, row.mx) << "the service's variant of the same state";
    EXPECT_EQ(s_veneer_seen.pb, 0x00);
    EXPECT_EQ(s_veneer_seen.s, 0x01FF - 3 - 2);
    // $86FB low byte first, then the caller's JSL bytes ($8FFF, bank $00 as call_long pushes).
    const uint8_t want[5] = {0xFB, 0x86, 0xFF, 0x8F, 0x00};
    for (int i = 0; i < 5; i++) EXPECT_EQ(s_veneer_seen.stack[i], want[i]) << "S+" << i + 1;
    EXPECT_EQ(g_cpu.s, 0x01FF) << "balanced after the RTL at $86FC";
    EXPECT_EQ(interp_tier_hit_count(), hits + 1) << "only the continuation at $00:86FC interpreted";
    // PEA $86FB (5) JML (4) = 9, the service's 6, then NOP (2) RTL (6) in the interpreter.
    EXPECT_GE(g_cpu.cycles - cycles, 9u + 6u);
    EXPECT_EQ(g_cpu.flag_m, row.mx >> 1);
    EXPECT_EQ(g_cpu.flag_x, row.mx & 1);
  }
}

TEST_F(VeneerTest, VeneerChargesPeaAndJml) {
  gh_stub_fn(0x0084E0, leaving_service);
  set_mx(1, 1);
  zv_push8(&g_cpu, 0x03);
  zv_push16(&g_cpu, 0x8BFF);
  g_cpu.pushed_return_size = 3;
  g_cpu.pb = 0x03;
  uint64_t cycles = g_cpu.cycles;
  // A non-local return from the service leaves the veneer at once with the same value; the
  // pushed word stays for the runtime to resolve.
  EXPECT_EQ(bank_03_8000_M1X1(&g_cpu), 2);
  EXPECT_EQ(g_cpu.cycles - cycles, 9u + 6u) << "PEA $86FB (5) JML (4), the service's 6";
  EXPECT_EQ(g_cpu.s, 0x01FF - 3 - 2);
  EXPECT_EQ(gh_peek(0x7E01FB), 0xFB);
  EXPECT_EQ(gh_peek(0x7E01FC), 0x86);
  EXPECT_EQ(g_cpu.pb, 0x00);
  g_cpu.pb = 0x00;
}

// A JSL to $03:8000 with a 16-bit accumulator finds no variant: the veneer's own ROM bytes
// and its service run in the interpreter, with the same effect and a balanced stack.
TEST_F(VeneerTest, StateWithoutVariantRunsTheVeneerInTheInterpreter) {
  gh_put(0x03, 0x8000, {0xF4, 0xFB, 0x86, 0x5C, 0xE0, 0x84, 0x00});  // PEA $86FB ; JML $0084E0
  gh_put(0x00, 0x84E0, {0xEE, 0x60, 0x0F, 0x60});                    // INC $0F60 ; RTS
  gh_stub_fn(0x0084E0, [](CpuContext *ctx) -> ZevazeResult {
    ZV_ENTER(0x0084E0);
    ZV_CHARGE(6);
    wr8(ctx, 0x000F60, (uint8_t)(rd8(ctx, 0x000F60) + 1));
    ZV_RTS(0x0084E3);
  });
  gh_poke(0x7E0F60, {0x00, 0x00});
  set_mx(0, 1);
  uint64_t hits = interp_tier_hit_count();
  call_long(bank_03_8000, 0x03);
  EXPECT_GT(interp_tier_hit_count(), hits);
  EXPECT_EQ(gh_peek(0x7E0F60) | gh_peek(0x7E0F61) << 8, 1) << "the service ran once";
  EXPECT_EQ(g_cpu.s, 0x01FF);
  EXPECT_EQ(g_cpu.flag_m, 0);
}

TEST_F(VeneerTest, DispatchEntriesAroundTheVeneers) {
  const DispatchEntry *e = dispatch_entry_at(0x0086FB);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->variant_set, 0x4) << "one variant, M1X0";
  EXPECT_EQ(dispatch_entry_at(0x0086FC), nullptr);
  ASSERT_NE(dispatch_entry_at(0x0086FD), nullptr);
  EXPECT_EQ(dispatch_entry_at(0x0086FD)->variant_set, 0);
  EXPECT_EQ(dispatch_entry_at(0x03804D), nullptr);
  ASSERT_NE(dispatch_entry_at(0x038070), nullptr);
  EXPECT_EQ(dispatch_entry_at(0x038070)->variant_set, 0);
}

// ---- entry aliases ----

struct VeneerAlias {
  const char *name;
  GhAlias *alias;
  uint32_t addr;
  uint8_t set;  // bit M x 2 + X: the states that have a variant
};
#define A(aaaa, set) {"bank_03_" #aaaa, bank_03_##aaaa, 0x03##aaaa, set}
const VeneerAlias kVeneerAliases[] = {
    // M1X1 only
    A(8000, kM1X1), A(800E, kM1X1), A(802A, kM1X1), A(8038, kM1X1), A(803F, kM1X1),
    A(8046, kM1X1), A(8054, kM1X1), A(8069, kM1X1), A(8097, kM1X1), A(8127, kM1X1),
    A(81F4, kM1X1), A(8227, kM1X1), A(8272, kM1X1), A(82FD, kM1X1), A(831C, kM1X1),
    A(8340, kM1X1), A(8360, kM1X1), A(8362, kM1X1), A(8420, kM1X1), A(8431, kM1X1),
    A(8496, kM1X1), A(85FC, kM1X1), A(863C, kM1X1), A(8695, kM1X1), A(86F9, kM1X1),
    A(8712, kM1X1), A(878D, kM1X1), A(87E7, kM1X1), A(8857, kM1X1), A(886A, kM1X1),
    A(8873, kM1X1), A(88EA, kM1X1), A(8919, kM1X1), A(8975, kM1X1), A(89C4, kM1X1),
    A(8A49, kM1X1), A(8AB6, kM1X1), A(8AD9, kM1X1), A(8B17, kM1X1), A(8C61, kM1X1),
    A(8D2A, kM1X1), A(8DD2, kM1X1), A(8DF2, kM1X1), A(8F11, kM1X1),
    // M1X0 and M1X1
    A(8007, kM1X0 | kM1X1), A(8085, kM1X0 | kM1X1), A(820B, kM1X0 | kM1X1), A(8EDD, kM1X0 | kM1X1),
    // M0X0 and M1X1
    A(8015, kM0X0 | kM1X1), A(83F9, kM0X0 | kM1X1), A(8B4A, kM0X0 | kM1X1), A(8BD5, kM0X0 | kM1X1),
    A(8FC5, kM0X0 | kM1X1),
    // M0X1 and M1X1
    A(801C, kM0X1 | kM1X1), A(8023, kM0X1 | kM1X1), A(8062, kM0X1 | kM1X1), A(8374, kM0X1 | kM1X1),
    A(8BF9, kM0X1 | kM1X1),
    // the rest
    A(8031, kM0X0 | kM0X1 | kM1X1), A(805B, kM0X0 | kM1X0 | kM1X1),
    A(8504, kM1X0), A(8E60, kM1X0), A(8ECE, kM1X0), A(8F6B, kM1X0),
    A(8C4D, kM0X0), A(8C96, kM0X0), A(8CA3, kM0X0),
};
#undef A

TEST_F(VeneerTest, AliasVariantSetsMatchTheDispatchTable) {
  EXPECT_EQ(sizeof kVeneerAliases / sizeof kVeneerAliases[0], 67u);
  for (const VeneerAlias &row : kVeneerAliases) {
    SCOPED_TRACE(row.name);
    const DispatchEntry *e = dispatch_entry_at(row.addr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->variant_set, row.set);
    for (int mx = 0; mx < 4; mx++)
      if (!(row.set >> mx & 1)) {
        EXPECT_EQ(e->variant[mx], nullptr) << "state " << mx;
      }
  }
  // The variants built here are linked into their entries.
  for (ZevazeFn *fn : {bank_03_8000_M1X1, bank_03_8007_M1X0, bank_03_8015_M0X0, bank_03_801C_M0X1,
                       bank_03_8031_M0X0, bank_03_8031_M0X1, bank_03_805B_M0X0, bank_03_805B_M1X0,
                       bank_03_8069_M1X1, bank_03_8B17_M1X1, bank_03_8BF9_M0X1, bank_03_8BF9_M1X1})
    EXPECT_NE(fn, nullptr);
}

// States without a variant (and variants not linked in) run the interpreter at the alias's
// own address: a fixture there (INC $0F60 ; RTL) shows it ran once; S comes back balanced.
TEST_F(VeneerTest, AliasWithoutVariantRunsTheInterpreterAtItsAddress) {
  for (const VeneerAlias &row : kVeneerAliases) {
    SCOPED_TRACE(row.name);
    const DispatchEntry *e = dispatch_entry_at(row.addr);
    ASSERT_NE(e, nullptr);
    gh_put(0x03, (uint16_t)row.addr, {0xEE, 0x60, 0x0F, 0x6B});
    for (int mx = 0; mx < 4; mx++) {
      if (e->variant[mx]) continue;
      SCOPED_TRACE(mx);
      gh_poke(0x7E0F60, {0, 0});
      g_cpu.s = 0x01FF;
      set_mx((uint8_t)(mx >> 1), (uint8_t)(mx & 1));
      uint64_t hits = interp_tier_hit_count();
      call_long(row.alias, 0x03);
      EXPECT_EQ(interp_tier_hit_count(), hits + 1);
      EXPECT_EQ(gh_peek(0x7E0F60), 1);
      EXPECT_EQ(g_cpu.s, 0x01FF);
    }
  }
}

}  // namespace
