// Cycles charged by every path of the boot and sound routines, against the sums of their
// 65816 instructions worked out by hand (written out per case), and the watchdog at their
// loop heads.
#include <setjmp.h>

#include <string>

#include "runtime/watchdog.h"
#include "game/routines.h"
#include "tests/game/game_fixture.h"

namespace {

struct CyclesTest : ServiceTest {
  // Stand-ins for the game's own services too, so that the NMI handler's sums stand alone.
  static void stub_every_nmi_callee() {
    for (uint32_t a : {0x0081AC, 0x00824F, 0x0084E0, 0x008364, 0x00840A, 0x008470, 0x00F883})
      gh_stub(a, kGhRts);
  }
};

TEST_F(CyclesTest, NmiHandlerPaths) {
  struct Row {
    const char *name;
    uint8_t e, handshake;
    uint64_t cycles;
  } rows[] = {
      // entry: REP PHA PHX PHY PHD PHB LDA# TCD SEP PHA PLB LDA $4210 LDX $40 BNE = 46
      // full: DEC+JSR 11, PHK+JSR 9, nine JSRs 54, LDA STA LDA STA INC PHK JSR 28,
      //       JSR 6, JSR 6, BRA 3; exit REP PLB PLD PLY PLX PLA RTI 34;
      //       fourteen stand-ins of 6
      {"full path", 0, 0x00, 46 + 11 + 9 + 54 + 28 + 6 + 6 + 3 + 34 + 14 * 6},
      // short: taken BNE 1, JSR 6, JSR 6, exit 34, two stand-ins
      {"short path", 0, 0xFF, 46 + 1 + 6 + 6 + 34 + 2 * 6},
      // RTI costs 6 in emulation mode
      {"full path, emulation mode", 1, 0x00, 46 + 11 + 9 + 54 + 28 + 6 + 6 + 3 + 33 + 14 * 6},
      {"short path, emulation mode", 1, 0x01, 46 + 1 + 6 + 6 + 33 + 2 * 6},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    stub_every_nmi_callee();
    gh_poke(0x7E0040, {r.handshake});
    g_cpu.flag_e = r.e;
    uint64_t c0 = g_cpu.cycles;
    nmi();
    EXPECT_EQ(g_cpu.cycles - c0, r.cycles);
    TearDown();
  }
}

// One routine call per row: the cells to set, the variant, the expected sum.
struct Case {
  const char *name;
  ZevazeFn *fn;
  uint32_t cell;            // 0 = none
  uint8_t value;
  uint64_t cycles;
  bool rtl;
};

void run_cases(GameTest *t, const Case *cases, size_t n, void (*prepare)(const Case &) = nullptr) {
  for (size_t i = 0; i < n; i++) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.name);
    t->SetUp();
    if (c.cell) gh_poke(c.cell, {c.value});
    if (prepare) prepare(c);
    EXPECT_EQ(GameTest::cycles_of(c.fn, c.rtl), c.cycles);
    t->TearDown();
  }
}

TEST_F(CyclesTest, OamAndPaletteUploads) {
  const Case cases[] = {
      // REP STZ LDA# STA LDY# LDX# STX LDX $50 BNE = 29; LDA STA LDA STA STY BRA = 23;
      // LDX $4F STX SEP RTS = 16
      {"OAM in buffer order", bank_00_81AC_M1X1, 0x7E0050, 0, 29 + 23 + 16},
      // taken BNE 1; 20 + 18 + LDX# 2 + 6 x (LDA STA STX STY = 18) + 18 = 166; 16
      {"OAM in block order", bank_00_81AC_M1X1, 0x7E0050, 1, 29 + 1 + 166 + 16},
      // PHP SEP REP LDA $98 BEQ = 14; taken 1; PLP RTS = 10
      {"no palette request", bank_00_824F_M1X1, 0x7E0098, 0, 14 + 1 + 10},
      // DEC A BNE = 4; LDX STX LDX STX STZ LDX STX STZ LDA# STA BRA = 41
      {"whole palette", bank_00_824F_M1X1, 0x7E0098, 1, 14 + 4 + 41 + 10},
      // taken BNE 1; the same stores without BRA, then DEC $98 = 43
      {"palette fill", bank_00_824F_M1X1, 0x7E0098, 3, 14 + 4 + 1 + 43 + 10},
  };
  run_cases(this, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(CyclesTest, VramQueueAndSpriteGraphics) {
  const Case cases[] = {
      // PHP REP SEP LDX $9F BEQ = 14; taken 1; PLP RTS = 10
      {"empty queue", bank_00_84E0_M1X1, 0x7E009F, 0, 14 + 1 + 10},
      // BMI 2; LDY# STY LDA# STA = 14; per entry LDY LDA STA LDA STA LDA STA LDA STA LDY#
      // STY DEX BNE = 54, the first BNE taken; STX $9F 3
      {"two transfers", bank_00_84E0_M1X1, 0x7E009F, 2, 14 + 2 + 14 + 54 + 1 + 54 + 3 + 10},
      // taken BMI 1; TXA AND TAX BEQ = 9; LDY# STY LDA# STA STZ STZ = 24; LDY LDA STA LDA
      // AND STA LDA STA LDY# STY DEX BNE = 46; BRA 3; STX 3
      {"one fill", bank_00_84E0_M1X1, 0x7E009F, 0x81, 14 + 2 + 1 + 9 + 24 + 46 + 3 + 3 + 10},
      // taken BEQ 1 straight to STX
      {"fill without entries", bank_00_84E0_M1X1, 0x7E009F, 0x80, 14 + 2 + 1 + 9 + 1 + 3 + 10},
      // PHP REP SEP LDY $92 BEQ = 14; taken 1; STY PLP RTS = 13
      {"no sprite graphics", bank_00_8364_M1X1, 0x7E0092, 0, 14 + 1 + 13},
      // LDX# STX LDA# STA LDX# = 16; per entry PHY LDA STA LDY STY LDA STA LDA STA LDY# STY
      // LDA CLC ADC STA LDA STA STY INX INX PLY DEY BNE = 88
      {"one sprite entry", bank_00_8364_M1X1, 0x7E0092, 1, 14 + 16 + 88 + 13},
      {"two sprite entries", bank_00_8364_M1X1, 0x7E0092, 2, 14 + 16 + 88 + 1 + 88 + 13},
  };
  run_cases(this, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(CyclesTest, StatusLayerAndBytePatches) {
  const Case cases[] = {
      // REP LDA $5F BEQ = 8; taken 1; SEP RTS = 9
      {"no status layer", bank_00_840A_M1X1, 0x7E005F, 0, 8 + 1 + 9},
      // CMP BNE = 4; STZ LDX STX LDX STX LDX STX STZ LDX STX LDA# STA LDA# STA LDX STX
      // LDX $0AD4 STX BRA = 73
      {"race form", bank_00_840A_M1X1, 0x7E005F, 4, 8 + 4 + 73 + 9},
      // taken BNE 1; STZ LDX STX LDX STX LDX STX STZ LDX STX LDA# STA = 46
      {"whole form", bank_00_840A_M1X1, 0x7E005F, 3, 8 + 4 + 1 + 46 + 9},
      // REP LDX $9E BEQ = 8; taken 1; SEP RTS = 9
      {"no patches", bank_00_8470_M1X1, 0x7E009E, 0, 8 + 1 + 9},
      // LDX# STX STX = 9; groups (LDA STA = 10, LDX STX = 8 per byte) 26 + 42 + 42 + 26
      {"patches", bank_00_8470_M1X1, 0x7E009E, 1, 8 + 9 + 26 + 42 + 42 + 26 + 9},
  };
  run_cases(this, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(CyclesTest, SpriteBufferResetDmaBlockAndRtlStub) {
  // PHP REP LDA# STA STZ LDA# LDX# LDY# MVN 35, LDA# STA LDA# LDX# LDY# MVN 24, STZ SEP STZ
  // LDA# STA PLP RTS 25; then 7 for each moved byte after the first (508 and 30 bytes)
  EXPECT_EQ(cycles_of(bank_00_86A9_M1X1), 35u + 24 + 25 + 507 * 7 + 29 * 7);
  // The RTL stub: NOP RTL = 8
  g_cpu.flag_x = 0;
  EXPECT_EQ(cycles_of(bank_00_86FB_M1X0, true), 8u);
  g_cpu.flag_x = 1;
  // PHP REP PHY STA $FE SEP LDY# = 19; seven times LDA ($FE),Y STA $4300,Y DEY BPL = 14, six
  // of them taken; LDA# STA REP PLY PLP RTS = 24
  struct Row {
    const char *name;
    uint16_t d;
    uint64_t extra;  // 1 per direct-page access when D's low byte is not 0
  } rows[] = {{"D = 0", 0x0000, 0}, {"D = $0300", 0x0300, 0}, {"D = $0010", 0x0010, 1 + 7}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    gh_poke(0x7E0A20, {0x00, 0x18, 0x00, 0x00, 0x7E, 0x02, 0x00});
    g_cpu.d = r.d;
    g_cpu.a = 0x0A20;
    EXPECT_EQ(cycles_of(bank_00_86DF_M1X1), 19 + 7 * 14 + 6 + 24 + r.extra);
    TearDown();
  }
}

TEST_F(CyclesTest, SoundPortWriterAndRequests) {
  const Case cases[] = {
      // JSR 6; pulse step with counter 0: LDA BEQ 6, taken 1, RTS 6; LDA $45 BMI = 5;
      // LDA STA AND STA LDA STA STZ LDA STA STZ LDA STA STZ RTS = 48
      {"ports sent", bank_00_F883_M1X1, 0x7E0045, 0x00, 6 + 13 + 5 + 48},
      // taken BMI 1; LDA AND STA STA STZ STZ LDA AND STA STA STZ STZ RTS = 44
      {"ports muted", bank_00_F883_M1X1, 0x7E0045, 0x80, 6 + 13 + 5 + 1 + 44},
      // PHP SEP PHA LDA# TSB abs PLA PLP RTS = 31
      {"effect request", bank_00_F9D9_M1X1, 0, 0, 31},
      // PHP SEP PHA LDA abs BEQ = 15; taken 1; LDA# 2; STA PLA PLP RTS = 18
      {"pulse request while idle", bank_00_F9E5_M1X1, 0x7E0EEA, 0, 15 + 1 + 2 + 18},
      // LDA# BRA = 5
      {"pulse request while running", bank_00_F9E5_M1X1, 0x7E0EEA, 4, 15 + 5 + 18},
      // LDA abs BEQ = 6; taken 1; RTS 6
      {"pulse step idle", bank_00_F9FA_M1X1, 0x7E0EEA, 0, 6 + 1 + 6},
      // CMP BCC = 4, taken 1; DEC abs 6; RTS 6
      {"pulse step below 6", bank_00_F9FA_M1X1, 0x7E0EEA, 3, 6 + 4 + 1 + 6 + 6},
      // CMP BCS = 4; LDA# TSB dp = 7
      {"pulse step on", bank_00_F9FA_M1X1, 0x7E0EEA, 7, 6 + 4 + 4 + 7 + 6 + 6},
      // taken BCS 1
      {"pulse step waiting", bank_00_F9FA_M1X1, 0x7E0EEA, 11, 6 + 4 + 4 + 1 + 6 + 6},
      // LDA $58 BEQ = 5; taken 1; LDA# STA RTS = 11
      {"port 3 outside races", bank_00_FA66_M1X1, 0x7E0058, 0, 5 + 1 + 11},
      // LDA abs BMI = 6; LDA# STA = 5; RTS 6
      {"port 3 in a race", bank_00_FA66_M1X1, 0x7E0058, 1, 5 + 6 + 5 + 6},
  };
  run_cases(this, cases, sizeof cases / sizeof cases[0]);
  // $0CF2 bit 7 set: taken BMI 1, RTS 6
  gh_poke(0x7E0058, {1});
  gh_poke(0x7E0CF2, {0x80});
  EXPECT_EQ(cycles_of(bank_00_FA66_M1X1), 5u + 6 + 1 + 6);
}

TEST_F(CyclesTest, EngineRevPaths) {
  struct Row {
    const char *name;
    uint8_t a;
    uint16_t speed;
    uint8_t step;
    uint64_t cycles;
  } rows[] = {
      // PHP SEP AND CMP BNE = 12; LDA ASL LDA ROL LDX ADC TAX LDA long REP AND CLC ADC CMP
      // BCC = 44, taken 1; STA ASL ASL ASL XBA SEP BNE = 19, taken 1; STA PLP RTS = 14
      {"rev up", 0x80, 0x0100, 0x20, 12 + 44 + 1 + 19 + 1 + 14},
      // BCC not taken: LDA# BRA = 6
      {"rev up to the limit", 0x80, 0x07F0, 0x20, 12 + 44 + 6 + 19 + 1 + 14},
      // taken BNE 1; REP LDA CLC ADC BPL = 15, taken 1
      {"run down", 0xC0, 0x0100, 0, 12 + 1 + 15 + 1 + 19 + 1 + 14},
      // BPL not taken: LDA# 3; BNE not taken: INC A 2
      {"run down to zero", 0x00, 30, 0, 12 + 1 + 15 + 3 + 19 + 2 + 14},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    gh_put(0x00, 0xFA79, {0x00});
    gh_put(0x02, 0xCA37 + ((r.speed >> 7) & 0xFF), {r.step});
    gh_poke(0x7E0B20, {(uint8_t)r.speed, (uint8_t)(r.speed >> 8)});
    g_cpu.a = r.a;
    EXPECT_EQ(cycles_of(bank_00_FA1C_M1X1), r.cycles);
    TearDown();
  }
}

// ---- block charges out of range ----
// A charge no block can reach (a negative sum turned unsigned, or past the longest block)
// stops the program with a message instead of moving the clock; the largest block passes.
TEST(BlockChargeDeathTest, RefusesChargesNoBlockCanReach) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CpuContext ctx{};
  zv_charge(&ctx, kZvMaxBlockCycles);
  EXPECT_EQ(ctx.cycles, (uint64_t)kZvMaxBlockCycles);
  EXPECT_EQ(ctx.master_clock, 8ull * kZvMaxBlockCycles);
  EXPECT_DEATH(zv_charge(&ctx, (uint32_t)-3), "block charge of -3 cycles");
  EXPECT_DEATH(zv_charge(&ctx, kZvMaxBlockCycles + 1), "out of range");
  EXPECT_DEATH(zv_charge(&ctx, 0x80000000u), "refused");
}

// ---- the watchdog at a loop head, under the scheduler ----

uint64_t s_cycles_fake_us;
uint64_t cycles_clock(void) { return s_cycles_fake_us += 10000000; }  // 10 s per reading

// Keeps the sprite-graphics loop going: each second-row start puts the saved count back on
// the stack (the loop pulls it after the start), for at most `s_force_left` starts.
int s_force_left;
int s_second_start;
void keep_counting(uint16_t addr, uint8_t value) {
  int &second = s_second_start;
  if (addr != 0x420B || value != 0x01) return;
  second ^= 1;
  if (!second || s_force_left <= 0) return;
  s_force_left--;
  g_ram[(uint16_t)(g_cpu.s + 1)] = 2;
}

TEST_F(GameTest, NeverEndingSpriteUploadTripsTheWatchdogInTheScheduler) {
  // The index walks on through the memory after the tables: every word there is 1 (one-byte
  // rows from $01:0001 to VRAM word 1), so each pass stays short.
  for (int i = 0; i < 0x120; i += 2) gh_poke(0x7E0AE0 + i, {0x01, 0x00});
  gh_poke(0x7E0092, {2});
  // $9000: JSR $8364; STZ $40; $9005: BRA $9005 (the scheduler's poll point)
  gh_put(0x00, 0x9000, {0x20, 0x64, 0x83, 0x64, 0x40, 0x80, 0xFE});
  gh_poke(0x7E0040, {1});
  cpu_set_reg_write_observer(keep_counting);
  s_second_start = 0;
  s_force_left = 30000;  // well past the 10,000 checks the watchdog needs
  watchdog_set_clock(cycles_clock);
  snes_frame_counter = 1;
  WatchdogFrameStart();
  testing::internal::CaptureStderr();
  volatile int tripped = 0;
  if (setjmp(g_watchdog_jmp) == 0) {
    interp_bridge_run_scheduler(&g_cpu, 0x009000, 0x009005, 0x0040);
  } else {
    tripped = 1;
  }
  std::string err = testing::internal::GetCapturedStderr();
  watchdog_set_clock(NULL);
  snes_frame_counter = 0;
  cpu_set_reg_write_observer(nullptr);
  EXPECT_EQ(tripped, 1);
  EXPECT_NE(err.find("=== WATCHDOG"), std::string::npos);
  EXPECT_GT(s_force_left, 0) << "tripped while the loop was still forced";
  WatchdogFrameStart();
}


// ---- return sites ----
// A return address rewritten while the routine runs is resolved through the tier, which
// records the site of the routine's own RTS: the last byte of $824F's code and of $8364's.
uint8_t s_rewrite_at;  // offset of the return address above S at the DMA start
void rewrite_return(uint16_t addr, uint8_t value) {
  if (addr != 0x420B || value != 0x01 || !s_rewrite_at) return;
  g_ram[(uint16_t)(g_cpu.s + s_rewrite_at)] = 0xFF;  // return to $9200
  g_ram[(uint16_t)(g_cpu.s + s_rewrite_at + 1)] = 0x91;
  s_rewrite_at = 0;
}

TEST_F(GameTest, RewrittenReturnsReportTheRoutinesOwnReturnSite) {
  struct Row {
    const char *name;
    ZevazeFn *fn;
    uint32_t cell;
    uint8_t rewrite_at;  // P pushed (1), and for $8364 the saved count (1)
    int32_t site;
  } rows[] = {{"CGRAM upload", bank_00_824F_M1X1, 0x7E0098, 2, 0x00829A},
              {"sprite graphics", bank_00_8364_M1X1, 0x7E0092, 3, 0x0083B4}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    interp_tier2_reset_records();
    gh_poke(r.cell, {1});
    gh_poke(0x7E0AE0, {0x02, 0x00});
    gh_put(0x00, 0x9200, {0xA9, 0x77, 0x8D, 0x00, 0x01, 0x60});  // LDA #$77; STA $0100; RTS
    zv_push16(&g_cpu, 0x8FFF);  // the continuation's own return
    zv_push16(&g_cpu, 0x90FF);  // the routine's return, rewritten to $9200 on the way
    g_cpu.pushed_return_size = 2;
    s_rewrite_at = r.rewrite_at;
    cpu_set_reg_write_observer(rewrite_return);
    r.fn(&g_cpu);
    cpu_set_reg_write_observer(nullptr);
    EXPECT_EQ(gh_peek(0x7E0100), 0x77) << "the rewritten return ran";
    const Tier2Site *found = nullptr;
    for (int i = 0; interp_tier2_site_at(i); i++)
      if (interp_tier2_site_at(i)->target == 0x009200) found = interp_tier2_site_at(i);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->site, r.site);
    TearDown();
  }
}

}  // namespace
