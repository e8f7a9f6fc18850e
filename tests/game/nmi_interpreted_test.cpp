// The NMI handler with V-blank services that have no generated code: each service is 65816
// code at its own ROM address, run by the interpreter from the handler's calls, and every
// return must land back in the handler with the stack, flags, direct page and data bank the
// handler's own code relies on.
//
// The handler's source is compiled here a second time, its four variants renamed and its
// callees bound to names that nothing defines, so that its calls take the road of a callee
// without a variant (the interpreter) exactly as in a build without those services.
#include "tests/game/game_fixture.h"

#include <vector>

#define UNBOUND(a) ZV_DECLARE(unbound_00_##a)
UNBOUND(8566);
UNBOUND(829B);
UNBOUND(81AC);
UNBOUND(824F);
UNBOUND(8302);
UNBOUND(815A);
UNBOUND(83B5);
UNBOUND(84E0);
UNBOUND(8364);
UNBOUND(840A);
UNBOUND(8470);
UNBOUND(8140);
UNBOUND(F883);
UNBOUND(85BF);
#undef UNBOUND

#define bank_00_8566 unbound_00_8566
#define bank_00_829B unbound_00_829B
#define bank_00_81AC unbound_00_81AC
#define bank_00_824F unbound_00_824F
#define bank_00_8302 unbound_00_8302
#define bank_00_815A unbound_00_815A
#define bank_00_83B5 unbound_00_83B5
#define bank_00_84E0 unbound_00_84E0
#define bank_00_8364 unbound_00_8364
#define bank_00_840A unbound_00_840A
#define bank_00_8470 unbound_00_8470
#define bank_00_8140 unbound_00_8140
#define bank_00_F883 unbound_00_F883
#define bank_00_85BF unbound_00_85BF
#define bank_00_80D9_M0X0 unbound_nmi_M0X0
#define bank_00_80D9_M0X1 unbound_nmi_M0X1
#define bank_00_80D9_M1X0 unbound_nmi_M1X0
#define bank_00_80D9_M1X1 unbound_nmi_M1X1
#include "game/boot/nmi.cpp"
#undef bank_00_8566
#undef bank_00_829B
#undef bank_00_81AC
#undef bank_00_824F
#undef bank_00_8302
#undef bank_00_815A
#undef bank_00_83B5
#undef bank_00_84E0
#undef bank_00_8364
#undef bank_00_840A
#undef bank_00_8470
#undef bank_00_8140
#undef bank_00_F883
#undef bank_00_85BF
#undef bank_00_80D9_M0X0
#undef bank_00_80D9_M0X1
#undef bank_00_80D9_M1X0
#undef bank_00_80D9_M1X1

ZevazeResult zevaze_interrupt_alias_run(CpuContext *ctx, ZevazeFn *const variants[4], uint32_t addr);

namespace {

// Each service appends its number to a log at $7E:0300 (count) / $0301... and leaves its own
// mark of the register state it was called with: the caller must see the services as the
// game's handler expects them (8-bit A and index, D = 0, DB = 0).
enum : uint16_t { kLog = 0x0300 };

// The log append: LDX $0300 (DB = 0, so $00:0300); LDA #id; STA $0301,X; INC $0300.
static std::vector<uint8_t> append(uint8_t id) {
  return {0xAE, 0x00, 0x03, 0xA9, id, 0x9D, 0x01, 0x03, 0xEE, 0x00, 0x03};
}

struct Service {
  uint16_t addr;
  uint8_t id;
  bool rtl;  // entered after PHK; JSR and left with RTL
};
const Service kServices[] = {
    {0x8566, 1, false}, {0x829B, 2, true},   {0x81AC, 3, false}, {0x824F, 4, false}, {0x8302, 5, false},
    {0x815A, 6, false}, {0x83B5, 7, false},  {0x84E0, 8, false}, {0x8364, 9, false}, {0x840A, 10, false},
    {0x8470, 11, false}, {0x8140, 12, true}, {0xF883, 13, false}, {0x85BF, 14, false},
};

struct NmiInterpretedTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    for (const Service &s : kServices) place(s);
    // A service that changes every register it can inside: 16-bit registers, its own direct
    // page and data bank, a pushed and pulled P; all put back before its RTS.
    std::vector<uint8_t> busy = {0x08, 0x8B, 0x0B,        // PHP; PHB; PHD
                                 0xC2, 0x30,              // REP #$30
                                 0xA9, 0x00, 0x12, 0x5B,  // LDA #$1200; TCD
                                 0xA2, 0x34, 0x12,        // LDX #$1234
                                 0xA0, 0x78, 0x56,        // LDY #$5678
                                 0xE2, 0x20, 0xA9, 0x7F, 0x48, 0xAB,  // SEP #$20; LDA #$7F; PHA; PLB
                                 0x2B, 0xAB, 0x28};       // PLD; PLB; PLP
    std::vector<uint8_t> code = append(3);
    code.insert(code.end(), busy.begin(), busy.end());
    code.push_back(0x60);
    put(0x81AC, code);
  }
  static void put(uint16_t addr, const std::vector<uint8_t> &bytes) {
    for (size_t i = 0; i < bytes.size(); i++) gh_put_byte(0x00, (uint16_t)(addr + i), bytes[i]);
  }
  static void place(const Service &s) {
    std::vector<uint8_t> code = append(s.id);
    code.push_back(s.rtl ? 0x6B : 0x60);
    put(s.addr, code);
  }
  static std::vector<uint8_t> log() {
    std::vector<uint8_t> out;
    for (int i = 0; i < gh_peek(0x7E0000 + kLog); i++) out.push_back(gh_peek(0x7E0000 + kLog + 1 + i));
    return out;
  }
  // One host NMI through the interrupt alias's road with the renamed handler.
  static ZevazeResult nmi_unbound() {
    static ZevazeFn *const variants[4] = {unbound_nmi_M0X0, unbound_nmi_M0X1, unbound_nmi_M1X0, unbound_nmi_M1X1};
    gh_push_interrupt_frame();
    return zevaze_interrupt_alias_run(&g_cpu, variants, 0x0080D9);
  }
};

TEST_F(NmiInterpretedTest, InterpretedServicesReturnIntoTheHandlerOnBothPaths) {
  struct Row {
    const char *name;
    uint8_t handshake;
    std::vector<uint8_t> order;
  } rows[] = {
      {"full path", 0x00, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"short path", 0x01, {1, 14}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    gh_poke(0x7E0040, {r.handshake});
    gh_poke(0x7E0051, {0x41});
    // The interrupted code: 16-bit registers, its own D, DB and flags.
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 0;
    g_cpu.flag_n = 1;
    g_cpu.flag_c = 1;
    g_cpu.flag_z = 0;
    g_cpu.flag_v = 0;
    g_cpu.a = 0xBEEF;
    g_cpu.x = 0x0123;
    g_cpu.y = 0x0456;
    g_cpu.d = 0x0D00;
    g_cpu.db = 0x7E;
    const uint16_t s0 = g_cpu.s;
    const uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(nmi_unbound(), 0);
    EXPECT_EQ(log(), r.order);
    EXPECT_EQ(interp_tier_hit_count() - hits, r.order.size()) << "each service ran in the interpreter once";
    EXPECT_EQ(g_cpu.s, s0) << "interrupt frame and the handler's pushes popped";
    EXPECT_EQ(g_cpu.flag_m, 0);
    EXPECT_EQ(g_cpu.flag_x, 0);
    EXPECT_EQ(g_cpu.flag_n, 1);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_EQ(g_cpu.a, 0xBEEF);
    EXPECT_EQ(g_cpu.x, 0x0123);
    EXPECT_EQ(g_cpu.y, 0x0456);
    EXPECT_EQ(g_cpu.d, 0x0D00);
    EXPECT_EQ(g_cpu.db, 0x7E);
    EXPECT_EQ(gh_peek(0x7E0040), r.handshake ? r.handshake : 0xFF);
    EXPECT_EQ(gh_peek(0x7E0051), r.handshake ? 0x41 : 0x42) << "frame counted on the full path only";
    TearDown();
  }
}

}  // namespace
