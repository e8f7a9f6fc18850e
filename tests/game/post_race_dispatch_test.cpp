// The post-race handler ($CA5C): one step per call through the sub-mode and step tables, the
// interpreter for indices past a table, the one-step exits of sub-modes 4 and 5 and the bank-$03
// dispatcher of sub-mode 6.
#include <string.h>

#include "game/cells.h"
#include "game/routines.h"
#include "tests/game/dispatch_entry.h"
#include "tests/game/service_call.h"

namespace {

struct PostRaceTest : GameTest {
  // Calls the handler as the main loop does (JSR, 8-bit registers) and checks the frame.
  static void run_handler(uint8_t submode, uint8_t step) {
    // Both cells are written at their bank-$7E addresses, where the tests also read the handler's
    // results back.
    gh_poke(0x7E0000 | kGameSubmodeDp, {submode});
    gh_poke(0x7E0000 | kGameStepDp, {step});
    // 8-bit accumulator and index, the only width pair the handler's table entry has a variant for
    // (mask $8 in the dispatch table test); other widths are covered by the alias test at the end.
    set_widths(1, 1);
    call_jsr(bank_00_CA5C);
  }
  // A clean return: the stack is back at $01FF, so every byte the call pushed was pulled again; D,
  // DB and PB are zero, and both widths are still 8-bit.
  static void expect_clean_return() {
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.d, 0x0000);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.pb, 0x00);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
  // Counts only log entries flagged as stub hits. The log fills only after gh_record(true), so a
  // test that skips that call always sees zero.
  static int stub_calls() {
    int n = 0;
    for (int i = 0; i < gh_log_count(); i++) n += gh_log()[i].is_stub;
    return n;
  }
};

// One expected dispatch: the two cell values and the log name of the step stub they must reach.
struct Route {
  uint8_t submode, step;
  const char *target;
};

TEST_F(PostRaceTest, OneCallRunsExactlyTheOneStepItsCellsSelect) {
  // Every step routine is replaced by a bare RTS, so a call stops at the first step it reaches and
  // the log shows which one it was.
  const uint32_t steps[] = {0x00D0AA, 0x00CBEA, 0x00CC41, 0x00CD81, 0x00CAB0, 0x00CB16,
                            0x00CB9F, 0x00CFF0, 0x00D05B, 0x00CE67, 0x00CECD, 0x00CEFF};
  // Index traced through the handler's ASL: sub-mode $83 doubles to $106, the 8-bit A keeps $06,
  // so X = 6 selects sub-mode 3's entry. Step $88 likewise becomes $10, which is entry 8 of that
  // step table.
  const Route routes[] = {
      {0, 0, "bank_00_D0AA"}, {0, 1, "bank_00_CBEA"}, {0, 2, "bank_00_CC41"},
      {0, 3, "bank_00_CD81"}, {0, 4, "bank_00_CAB0"}, {0, 5, "bank_00_CB16"},
      {1, 0, "bank_00_D0AA"}, {1, 3, "bank_00_CD81"}, {1, 4, "bank_00_CB9F"},
      {2, 1, "bank_00_CBEA"}, {2, 4, "bank_00_CFF0"}, {2, 5, "bank_00_D05B"},
      {3, 2, "bank_00_CC41"}, {3, 4, "bank_00_CE67"}, {3, 5, "bank_00_CECD"},
      {3, 6, "bank_00_CEFF"}, {3, 7, "bank_00_CFF0"}, {3, 8, "bank_00_D05B"},
      // Bit 7 of either cell is shifted out.
      {0x80, 0x84, "bank_00_CAB0"}, {0x83, 0x88, "bank_00_D05B"}, {0x81, 0x80, "bank_00_D0AA"},
  };
  for (const Route &r : routes) {
    SCOPED_TRACE(testing::Message() << "sub-mode " << int(r.submode) << " step " << int(r.step));
    // Reset per route so the stubs, log and cells of the previous route cannot satisfy this one.
    TearDown();
    SetUp();
    for (uint32_t a : steps) gh_stub(a, kGhRts);
    gh_record(true);
    run_handler(r.submode, r.step);
    // ASSERT, so a wrong count stops the route before log entry 0 is read.
    ASSERT_EQ(stub_calls(), 1);
    EXPECT_EQ(gh_find_stub(r.target, 0), 0);
    // mx packs M << 1 | X, so 3 means the step was entered with both flags set.
    EXPECT_EQ(gh_log()[0].mx, 3) << "the step runs with 8-bit registers";
    expect_clean_return();
  }
}

// Stubs the sub-mode entries instead of the steps, so the call stops one level earlier. The step
// cell is 0 and is never read.
TEST_F(PostRaceTest, SubModeEntriesAreTheSevenTableTargets) {
  const uint32_t entries[] = {0x00CA9D, 0x00CB8E, 0x00CBBE, 0x00CBD1, 0x00CB6C, 0x00CA7A, 0x00CA71};
  for (uint8_t sub : {0, 1, 2, 3, 4, 5, 6, 0x80, 0x85, 0x86}) {
    SCOPED_TRACE(int(sub));
    TearDown();
    SetUp();
    for (uint32_t a : entries) gh_stub(a, kGhRts);
    gh_record(true);
    run_handler(sub, 0);
    char want[16];
    // The expected name comes from the low 16 bits in upper-case hex. For example, $85 & $7F = 5
    // selects entries[5] = $00CA7A, giving "bank_00_CA7A": 12 characters plus the terminator.
    snprintf(want, sizeof want, "bank_00_%04X", entries[sub & 0x7F] & 0xFFFF);
    ASSERT_EQ(stub_calls(), 1);
    EXPECT_EQ(gh_find_stub(want, 0), 0);
    expect_clean_return();
  }
}

// Fixture code at $00:9100 + 16k: LDA #k ; STA $0100 ; RTS.
void place_marker(int k) {
  // Each case gets its own 16-byte slot and its own stored value $40 + k, so a marker left by an
  // earlier case cannot pass a later one.
  uint16_t at = (uint16_t)(0x9100 + 16 * k);
  gh_put(0x00, at, {0xA9, (uint8_t)(0x40 + k), 0x8D, 0x00, 0x01, 0x60});
}

TEST_F(PostRaceTest, IndexPastATableHandsTheRomWordToTheInterpreter) {
  // word_at worked: sub-mode 7 doubles to 14, one word past the seven-entry table at $CA63.
  // Sub-mode $7F and step $FF double to 254, the farthest word an 8-bit index can reach.
  struct Case {
    uint8_t submode, step;
    uint16_t word_at;  // table + 2 x index
  } cases[] = {
      {7, 0, 0xCA63 + 14},    {0x87, 0, 0xCA63 + 14}, {0x7F, 0, 0xCA63 + 254},
      {0, 6, 0xCAA4 + 12},    {1, 5, 0xCB95 + 10},    {2, 6, 0xCBC5 + 12},
      {3, 9, 0xCBD8 + 18},    {3, 0xFF, 0xCBD8 + 254},
  };
  int k = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(k);
    TearDown();
    SetUp();
    place_marker(k);
    uint16_t target = (uint16_t)(0x9100 + 16 * k);
    // The jump target is stored low byte first, as the indirect JMP reads it.
    gh_put(0x00, c.word_at, {(uint8_t)target, (uint8_t)(target >> 8)});
    // The interpreter's hit counter must grow, showing the ROM word was run by the interpreter
    // rather than by compiled code.
    uint64_t hits = interp_tier_hit_count();
    run_handler(c.submode, c.step);
    EXPECT_EQ(gh_peek(0x7E0100), 0x40 + k) << "the code at the ROM word ran";
    EXPECT_GT(interp_tier_hit_count(), hits);
    // The handler leaves by an indirect JMP, so the marker's RTS returns straight to the handler's
    // caller.
    EXPECT_EQ(g_cpu.s, 0x01FF) << "and returned to the handler's caller";
    k++;
  }
}

// Sub-mode 4 ignores the step it is given and writes the next step and sub-mode 5 itself. The
// exact cycle count pins down which branch ran.
TEST_F(PostRaceTest, SubModeFourLeavesByDemoSelectorAndBlanking) {
  struct Case {
    const char *name;
    uint8_t selector, inidisp, demo_before;
    uint8_t fade_after, demo_after, step_after;
    // The total the handler and the entry charge, summed instruction by instruction in the
    // comments below; for example, 13 + 6 + 10 + 14 = 43 with no demo stream.
    uint32_t cycles;
  } cases[] = {
      // CA5C: LDA $55 (3) ASL A (2) TAX (2) JMP ($CA63,X) (6) = 13; CB6C: LDA $0F50 (4) BNE (2)
      // = 6; LDA #$02 (2) STA $60 (3) LDA #$01 (2) BRA (3) = 10; STA $56 (3) LDA #$05 (2)
      // STA $55 (3) RTS (6) = 14.
      {"no demo stream", 0x00, 0x80, 0x03, 0x02, 0x03, 0x01, 13 + 6 + 10 + 14},
      // BNE taken (+1); DEC $5B (5) LDA $5D (3) BMI (2) = 10; LDA #$02 (2) STA $60 (3) = 5;
      // LDA #$04 (2) = 2; then the store block 14.
      {"demo, screen on", 0x02, 0x0F, 0x03, 0x02, 0x02, 0x04, 13 + 6 + 1 + 10 + 5 + 2 + 14},
      // BMI taken (+1), no fade block.
      {"demo, forced blank", 0x02, 0x80, 0x00, 0x77, 0xFF, 0x04, 13 + 6 + 1 + 10 + 1 + 2 + 14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    gh_poke(0x7E0000 | kDemoSelector, {c.selector});
    gh_poke(0x7E0000 | kInidispShadowDp, {c.inidisp});
    gh_poke(0x7E0000 | kDemoModeDp, {c.demo_before});
    // $77 is a value neither path stores, so a fade cell still at $77 shows the fade block was
    // skipped.
    gh_poke(0x7E0000 | kFadeRequestDp, {0x77});
    gh_poke(0x7E0000 | kSoundCommandPort0Dp, {0x05});
    uint64_t before = g_cpu.cycles;
    // Step 9 is overwritten on every path, so step_after proves the store happened.
    run_handler(4, 9);
    EXPECT_EQ(g_cpu.cycles - before, c.cycles);
    EXPECT_EQ(gh_peek(0x7E0000 | kFadeRequestDp), c.fade_after);
    EXPECT_EQ(gh_peek(0x7E0000 | kDemoModeDp), c.demo_after);
    EXPECT_EQ(gh_peek(0x7E0000 | kGameStepDp), c.step_after);
    EXPECT_EQ(gh_peek(0x7E0000 | kGameSubmodeDp), 5);
    EXPECT_EQ(gh_peek(0x7E0000 | kSoundCommandPort0Dp), 0x05) << "no sound bit";
    EXPECT_EQ(gh_peek(0x7E0000 | kDemoSelector), c.selector);
    expect_clean_return();
  }
}

// The five cells sub-mode 5 must zero. The fade request is not among them and must keep its value.
const uint8_t kDisplayCells[] = {kScreenLayoutDp, kMode7ViewFlagDp, kStatusLayerModeDp, kWindowModeDp,
                                 kPaletteUploadRequestDp};

// The exit index in game_step picks the new game mode from the five bytes at $CA93 and the new
// sub-mode from the five at $CA98; exit 2 gives mode $33 and sub-mode $88. Calling with sub-mode
// $85 also checks that bit 7 is dropped.
TEST_F(PostRaceTest, SubModeFiveClearsTheDisplayCellsAndLeavesByTheRomTables) {
  gh_put(0x00, 0xCA93, {0x11, 0x22, 0x33, 0x44, 0x55});
  gh_put(0x00, 0xCA98, {0x66, 0x77, 0x88, 0x99, 0xAA});
  // No reset between exits: every checked cell is written again before each call.
  for (uint8_t exit = 0; exit < 5; exit++) {
    SCOPED_TRACE(int(exit));
    for (uint8_t dp : kDisplayCells)
      gh_poke(0x7E0000 | dp, {0x5A});
    gh_poke(0x7E0000 | kGameModeDp, {3});
    gh_poke(0x7E0000 | kFadeRequestDp, {0x02});
    run_handler(0x85, exit);
    EXPECT_EQ(gh_peek(0x7E0000 | kGameModeDp), 0x11 * (exit + 1));
    EXPECT_EQ(gh_peek(0x7E0000 | kGameSubmodeDp), 0x66 + 0x11 * exit);
    EXPECT_EQ(gh_peek(0x7E0000 | kGameStepDp), 0);
    for (uint8_t dp : kDisplayCells)
      EXPECT_EQ(gh_peek(0x7E0000 | dp), 0) << int(dp);
    EXPECT_EQ(gh_peek(0x7E0000 | kFadeRequestDp), 0x02) << "the fade request stays";
    expect_clean_return();
  }
}

ZevazeResult fake_results_dispatcher(CpuContext *ctx) {
  ZV_ENTER(0x039B92);
  ZV_CHARGE(6);
  gh_record_stub("bank_03_9B92", ctx);
  // The return address on the stack: bank $00, the JSL's last byte.
  gh_poke(0x7E0100, {cpu_read8(ctx, 0, (uint16_t)(ctx->s + 3)), ctx->pb});
  ZV_RTL(0x039B92);
}

// No reset between the two calls, so the stub count grows from 1 to 2, and the step passed in must
// come back unchanged.
TEST_F(PostRaceTest, SubModeSixRunsTheBankThreeDispatcherOncePerCall) {
  gh_stub_fn(0x039B92, fake_results_dispatcher);
  gh_record(true);
  for (int call = 0; call < 2; call++) {
    run_handler(6, (uint8_t)call);
    EXPECT_EQ(stub_calls(), call + 1);
    EXPECT_EQ(gh_peek(0x7E0100), 0x00) << "called from bank $00";
    EXPECT_EQ(gh_peek(0x7E0101), 0x03) << "running in bank $03";
    EXPECT_EQ(gh_peek(0x7E0000 | kGameStepDp), call) << "the step belongs to the dispatcher";
    expect_clean_return();
  }
}

// variants is a 4-bit mask indexed by M << 1 | X: $8 means 8-bit A and index only, $1 16-bit both,
// $2 16-bit A with 8-bit index, $A 8-bit index with either A, and $9 both widths equal.
TEST_F(PostRaceTest, DispatchTableFindsEveryVariantOfTheFrontEndAndRaceSetUp) {
  struct Want {
    uint32_t pc;
    uint8_t variants;  // bit (M << 1 | X)
  } wants[] = {
      {0x00CA5C, 0x8}, {0x00CA71, 0x8}, {0x00CA7A, 0x8}, {0x00CA9D, 0x8}, {0x00CB6C, 0x8},
      {0x00CB8E, 0x8}, {0x00CBBE, 0x8}, {0x00CBD1, 0x8},
      {0x009F08, 0x8}, {0x009FDA, 0x1}, {0x00A006, 0x1}, {0x00A040, 0x1}, {0x00A05F, 0x1},
      {0x00A069, 0x1},
      {0x00D5E2, 0x2}, {0x00D5EA, 0x1}, {0x00D609, 0xA}, {0x00D694, 0x1}, {0x00D70D, 0x1},
      {0x00D71D, 0xA},
      {0x00D2CF, 0xA}, {0x00B236, 0x8}, {0x00A073, 0x8}, {0x00A0B0, 0x8}, {0x00A0DF, 0x8},
      {0x00A10D, 0x8}, {0x00A1AF, 0x1}, {0x00A30D, 0x9}, {0x00A48C, 0x8}, {0x00A568, 0x8},
      {0x00A576, 0x8}, {0x00A59E, 0x8}, {0x00A5E6, 0x8},
  };
  for (const Want &w : wants) {
    SCOPED_TRACE(testing::Message() << std::hex << w.pc);
    const DispatchEntry *e = dispatch_entry_at(w.pc);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->variant_set, w.variants);
    // Each variant slot holds a function exactly when its mask bit is set.
    for (int v = 0; v < 4; v++) EXPECT_EQ(e->variant[v] != nullptr, ((w.variants >> v) & 1) != 0) << v;
    set_widths(1, 1);
    // With both widths 8-bit, the dispatcher reports an entry only for addresses whose mask has
    // bit 3.
    EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, w.pc) != 0, (w.variants & 0x8) != 0);
  }
}

}  // namespace

namespace {

// Function type of the bank_00_ aliases, so the case table can hold them as pointers.
typedef void AliasFn(CpuContext *);

// Each case picks widths whose bit is absent from that address's mask in the test above; for
// example, $CA5C has mask $8 and is called with M = 1, X = 0 (bit 2). The alias must then run the
// bytes placed at its address.
TEST_F(PostRaceTest, AliasesWithoutAVariantForTheFlagsRunTheRomCode) {
  struct Case {
    AliasFn *alias;
    uint32_t addr;
    uint8_t m, x;
  } cases[] = {
      {bank_00_CA5C, 0x00CA5C, 1, 0}, {bank_00_9F08, 0x009F08, 0, 1},
      {bank_00_D609, 0x00D609, 0, 0}, {bank_00_D71D, 0x00D71D, 1, 0},
      {bank_00_D2CF, 0x00D2CF, 1, 0}, {bank_00_B236, 0x00B236, 0, 0},
      {bank_00_A30D, 0x00A30D, 0, 1}, {bank_00_A1AF, 0x00A1AF, 1, 1},
      {bank_00_A48C, 0x00A48C, 0, 1},
  };
  int k = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(k);
    TearDown();
    SetUp();
    // SEP #$30 ; LDA #k ; STA $0100 ; RTS
    gh_put(0x00, (uint16_t)c.addr, {0xE2, 0x30, 0xA9, (uint8_t)(0x60 + k), 0x8D, 0x00, 0x01, 0x60});
    set_widths(c.m, c.x);
    call_jsr(c.alias);
    EXPECT_EQ(gh_peek(0x7E0100), 0x60 + k);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    k++;
  }
}

}  // namespace
