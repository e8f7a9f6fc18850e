// The Mode 7 perspective: the per-frame update ($94CF) and the set-up step ($9489) on the
// double-buffered tables, the flat matrix of both, the block addresses ($95BA/$95C2), the
// banks read back through the negated copy that power-on builds, and the entry aliases of the
// ground view routines.
#include "runtime/dispatch.h"
#include "game/routines.h"
#include "tests/game/dispatch_entry.h"
#include "tests/game/long_call.h"
#include "tests/game/ram_cells.h"

namespace {

uint16_t block(int k) { return (uint16_t)(0x8000 + 352 * k); }

struct PerspectiveTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    markers();
  }
  // Markers in both buffers of both tables and in the flat matrix; the template's banks.
  static void markers() {
    for (int i = 0; i < 0x40; i++) gh_poke(0x7E0A80 + i, {(uint8_t)(0xC0 + i)});
    for (int i = 0; i < 6; i++) gh_poke(0x7E0088 + i, {0xEE});
    gh_poke(0x7E0084, {0x00, 0x7E, 0x0E, 0x00});
  }
  static void long_call(GhAlias *alias, uint8_t m = 1) {
    g_cpu.s = 0x01FF;
    set_mx(m, 1);
    uint64_t hits = interp_tier_hit_count();
    call_long(alias, 0x03);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, m);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.db, 0x00);
  }
  static void expect_marker(uint16_t cell) {
    EXPECT_EQ(gh_peek(0x7E0000 | cell), (uint8_t)(0xC0 + cell - 0x0A80)) << std::hex << "cell $" << cell;
  }
};

struct AngleCase {
  uint8_t ac;
  int ad_block, bc_block;
  uint8_t banks[4];
};
const AngleCase kAngles[] = {
    {0, 48, 0, {0x0E, 0x0E, 0x7E, 0x0E}},   {47, 1, 47, {0x0E, 0x0E, 0x7E, 0x0E}},
    {48, 0, 48, {0x7E, 0x0E, 0x7E, 0x7E}},  {95, 47, 1, {0x7E, 0x0E, 0x7E, 0x7E}},
    {100, 44, 4, {0x7E, 0x7E, 0x0E, 0x7E}}, {143, 1, 47, {0x7E, 0x7E, 0x0E, 0x7E}},
    {144, 0, 48, {0x0E, 0x7E, 0x0E, 0x0E}}, {191, 47, 1, {0x0E, 0x7E, 0x0E, 0x0E}},
};

// Each quadrant: entries 2 and 3 of both tables of the other buffer, the banks, the flip;
// entry 1 and the line counts of that buffer and the whole first buffer untouched. The view
// flag 0 flips and writes as 1 does.
TEST_F(PerspectiveTest, FrameUpdatePointsTheTablesAtTheQuadrantsBlocks) {
  for (uint8_t flag : {1, 0}) {
    for (const AngleCase &c : kAngles) {
      SCOPED_TRACE(c.ac);
      markers();
      gh_poke(0x7E0081, {flag, 0x00});
      gh_poke(0x7E00AC, {c.ac});
      long_call(bank_00_9EE8);
      EXPECT_EQ(gh_peek(0x7E0082), 0x10);
      EXPECT_EQ(gh_peek16(0x7E0A94), block(c.ad_block));
      EXPECT_EQ(gh_peek16(0x7E0A97), block(c.ad_block) + 0xE0);
      EXPECT_EQ(gh_peek16(0x7E0AB4), block(c.bc_block));
      EXPECT_EQ(gh_peek16(0x7E0AB7), block(c.bc_block) + 0xE0);
      for (int ch = 0; ch < 4; ch++) EXPECT_EQ(gh_peek(0x7E0084 + ch), c.banks[ch]) << "channel " << 4 + ch;
      for (uint16_t cell = 0x0A80; cell < 0x0A90; cell++) expect_marker(cell);
      for (uint16_t cell = 0x0AA0; cell < 0x0AB0; cell++) expect_marker(cell);
      for (uint16_t cell : {0x0A90, 0x0A91, 0x0A92, 0x0A93, 0x0A96, 0x0A99, 0x0AB0, 0x0AB1, 0x0AB2,
                            0x0AB3, 0x0AB6, 0x0AB9})
        expect_marker(cell);
      EXPECT_EQ(gh_peek(0x7E0088), 0xEE) << "the flat matrix is left alone";
      EXPECT_EQ(gh_peek16(0x7E0000), c.ac % 48 + 0) << "DP $00 = v";
    }
  }
}

// Two calls in a row write buffer 1 and then buffer 0 and leave the selector as it was.
TEST_F(PerspectiveTest, TwoCallsFillBothBuffers) {
  gh_poke(0x7E0081, {1, 0x00});
  gh_poke(0x7E00AC, {0});
  long_call(bank_00_9EE8);
  EXPECT_EQ(gh_peek(0x7E0082), 0x10);
  expect_marker(0x0A84);
  gh_poke(0x7E00AC, {48});
  long_call(bank_00_9EE8);
  EXPECT_EQ(gh_peek(0x7E0082), 0x00);
  EXPECT_EQ(gh_peek16(0x7E0A94), block(48)) << "buffer 1 from the first call";
  EXPECT_EQ(gh_peek16(0x7E0A84), block(0)) << "buffer 0 from the second";
  EXPECT_EQ(gh_peek16(0x7E0AA4), block(48));
}

// The set-up step: entry 1 and 2 of the B/C table from the preset word of step DP $83
// (step 14 reads the last word, $94CD-$94CE), with either accumulator width.
TEST_F(PerspectiveTest, SetupStepPointsTheBcTableAtThePreset) {
  for (int s = 0; s < 15; s++) {
    uint16_t w = (uint16_t)(0x8123 + 0x0111 * s);
    gh_put(0x03, (uint16_t)(0x94B1 + 2 * s), {(uint8_t)w, (uint8_t)(w >> 8)});
  }
  gh_put(0x03, 0x94CF, {0x08});  // the first byte after the table
  for (int s : {0, 7, 14}) {
    for (uint8_t m : {1, 0}) {
      SCOPED_TRACE(s * 2 + m);
      markers();
      gh_poke(0x7E0081, {1, 0x10, (uint8_t)s});
      // $00:8A06 calls the routine directly with its 16-bit accumulator.
      long_call(m ? bank_00_9EEC : bank_03_9489, m);
      uint16_t w = (uint16_t)(0x8123 + 0x0111 * s);
      EXPECT_EQ(gh_peek(0x7E0082), 0x00);
      EXPECT_EQ(gh_peek16(0x7E0AA1), w);
      EXPECT_EQ(gh_peek16(0x7E0AA4), w + 0xE0);
      for (uint16_t cell = 0x0A80; cell < 0x0AA0; cell++) expect_marker(cell);
      for (uint16_t cell : {0x0AA0, 0x0AA3, 0x0AA6, 0x0AA7, 0x0AA8, 0x0AA9}) expect_marker(cell);
      for (uint16_t cell = 0x0AB0; cell < 0x0AC0; cell++) expect_marker(cell);
      EXPECT_EQ(gh_peek(0x7E0084), 0x00);
      EXPECT_EQ(gh_peek(0x7E0085), 0x7E);
    }
  }
}

// The flat view from either routine: A = D = c x S / 128, B = -s x S / 128, C = s x S / 128
// with unsigned products and the sign applied after; tables, selector and banks untouched.
struct FlatCase {
  const char *name;
  uint8_t heading;
  uint16_t scale;
  uint8_t cos_mag, cos_sign, sin_mag, sin_sign;
  uint16_t a, b, c;
};
const FlatCase kFlat[] = {
    // 128 x $0200 / 128 = $0200; the sine 0 with a negative sign is still 0.
    {"magnitude 128 at S $0200", 5, 0x0200, 128, 0, 0, 0xFF, 0x0200, 0x0000, 0x0000},
    // 181 x $0173 = 67151; / 128 = 524 ($020C). 97 x $0173 = 35987; / 128 = 281 ($0119).
    {"negative cosine, positive sine", 60, 0x0173, 181, 1, 97, 0, 0xFDF4, 0xFEE7, 0x0119},
    // 255 x $FFFF = $FEFF01; >> 7 = $1FDFE, kept to 16 bits: $FDFE. 3 x $FFFF >> 7 = $05FF.
    {"full scale wraps to 16 bits", 191, 0xFFFF, 255, 0, 3, 0x80, 0xFDFE, 0x05FF, 0xFA01},
    // 1 x $0073 = 115 < 128: t = 0 for both signs.
    {"small products truncate to 0", 100, 0x0073, 1, 0x40, 1, 0x40, 0x0000, 0x0000, 0x0000},
};

TEST_F(PerspectiveTest, FlatMatrixFromTheHeadingAndScale) {
  struct Routine {
    const char *name;
    GhAlias *alias;
  } routines[] = {{"$94CF", bank_00_9EE8}, {"$9489", bank_00_9EEC}};
  for (const FlatCase &c : kFlat) {
    for (const Routine &r : routines) {
      SCOPED_TRACE(std::string(c.name) + " " + r.name);
      markers();
      gh_put(0x08, (uint16_t)(0xEC30 + c.heading), {c.cos_mag});
      gh_put(0x08, (uint16_t)(0xEC00 + c.heading), {c.sin_mag});
      gh_put(0x08, (uint16_t)(0xED20 + c.heading), {c.cos_sign, 0x77});
      gh_put(0x08, (uint16_t)(0xECF0 + c.heading), {c.sin_sign, 0x77});
      gh_poke(0x7E0081, {2, 0x10, 3});
      poke16(0x7E008E, c.scale);
      gh_poke(0x7E0BD1, {c.heading});
      gh_poke(0x7E00AC, {100});
      long_call(r.alias);
      EXPECT_EQ(gh_peek16(0x7E0088), c.a);
      EXPECT_EQ(gh_peek16(0x7E008A), c.b);
      EXPECT_EQ(gh_peek16(0x7E008C), c.c);
      EXPECT_EQ(gh_peek(0x7E0082), 0x10);
      for (uint16_t cell = 0x0A80; cell < 0x0AC0; cell++) expect_marker(cell);
      EXPECT_EQ(gh_peek(0x7E0084), 0x00);
      EXPECT_EQ(gh_peek(0x7E0085), 0x7E);
      EXPECT_EQ(gh_peek(0x7E0086), 0x0E);
      EXPECT_EQ(gh_peek(0x7E0087), 0x00);
      gh_put(0x08, (uint16_t)(0xEC30 + c.heading), {0});
      gh_put(0x08, (uint16_t)(0xEC00 + c.heading), {0});
    }
  }
}

// Block addresses $8000 + 352 k for every k of both block routines, DP $02 = k, and their
// cycles: $95C2 LDA $00 (4), $95BA LDA # (3) SEC (2) SBC $00 (4) BRA (3); then STA $02 (4)
// ASL A x2 (4) ADC $02 (4) ASL A (2) ADC $02 (4) ASL A x5 (10) ORA # (3) RTS (6) = 37.
TEST_F(PerspectiveTest, BlockRoutinesGiveTheBlockAddresses) {
  g_cpu.pb = 0x03;
  for (int v = 0; v <= 48; v++) {
    SCOPED_TRACE(v);
    poke16(0x7E0000, (uint16_t)v);
    set_mx(0, 1);
    EXPECT_EQ(cycles_of(bank_03_95C2_M0X1), 4u + 37);
    EXPECT_EQ(g_cpu.a, block(v));
    EXPECT_EQ(gh_peek16(0x7E0002), v);
    EXPECT_EQ(cycles_of(bank_03_95BA_M0X1), 12u + 37);
    EXPECT_EQ(g_cpu.a, block(48 - v));
    EXPECT_EQ(gh_peek16(0x7E0002), 48 - v);
  }
}

// Read back through the banks the update chose: the negated copy of bank $0E that the power-on
// routine builds in bank $7E gives channels 5 and 6 opposite values of one B/C table (C = -B),
// and channels 4 and 7 the same A/D values, in every quadrant.
TEST_F(PerspectiveTest, BanksReadTheNegatedCopyBuiltAtPowerOn) {
  for (int k = 0; k < 49; k++)
    for (int i = 0; i < 0x160; i += 2) {
      uint16_t v = (uint16_t)(k * 0x0101 + i * 3 + 1);
      gh_put(0x0E, (uint16_t)(block(k) + i), {(uint8_t)v, (uint8_t)(v >> 8)});
    }
  set_mx(1, 1);
  g_cpu.s = 0x01FF;
  call_long(bank_00_9EF0, 0x00);  // the power-on build of the negated word table
  ASSERT_EQ(g_cpu.s, 0x01FF);
  auto word = [](uint8_t bank, uint16_t a) { return cpu_read16(&g_cpu, bank, a); };
  for (const AngleCase &c : kAngles) {
    SCOPED_TRACE(c.ac);
    gh_poke(0x7E0081, {1});
    gh_poke(0x7E00AC, {c.ac});
    long_call(bank_00_9EE8);
    uint16_t y = gh_peek(0x7E0082);
    uint8_t b4 = gh_peek(0x7E0084), b5 = gh_peek(0x7E0085), b6 = gh_peek(0x7E0086), b7 = gh_peek(0x7E0087);
    for (uint16_t entry : {4, 7}) {
      uint16_t ad = gh_peek16(0x7E0A80 + y + entry), bc = gh_peek16(0x7E0AA0 + y + entry);
      for (uint16_t i : {0, 2, 0x5E, 0xDE}) {
        uint16_t rom = word(0x0E, (uint16_t)(bc + i));
        EXPECT_EQ(word(b4, (uint16_t)(ad + i)), word(b7, (uint16_t)(ad + i)));
        EXPECT_EQ((uint16_t)(word(b5, (uint16_t)(bc + i)) + word(b6, (uint16_t)(bc + i))), 0);
        EXPECT_EQ(word(0x7E, (uint16_t)(bc + i)), (uint16_t)(0 - rom)) << "the copy negates the ROM word";
      }
    }
  }
}

// ---- entry aliases of the ground view ----
struct Mode7Alias {
  const char *name;
  GhAlias *alias;
  uint32_t addr;
  bool rtl;
  ZevazeFn *variant[4];  // M0X0, M0X1, M1X0, M1X1
};
const Mode7Alias kMode7Aliases[] = {
    {"920B", bank_03_920B, 0x03920B, true, {nullptr, bank_03_920B_M0X1, nullptr, bank_03_920B_M1X1}},
    {"923F", bank_03_923F, 0x03923F, true, {nullptr, bank_03_923F_M0X1, nullptr, nullptr}},
    {"9243", bank_03_9243, 0x039243, true, {nullptr, bank_03_9243_M0X1, nullptr, bank_03_9243_M1X1}},
    {"9268", bank_03_9268, 0x039268, false, {bank_03_9268_M0X0, bank_03_9268_M0X1, nullptr, nullptr}},
    {"92AA", bank_03_92AA, 0x0392AA, false, {bank_03_92AA_M0X0, bank_03_92AA_M0X1, nullptr, nullptr}},
    {"9327", bank_03_9327, 0x039327, false, {bank_03_9327_M0X0, bank_03_9327_M0X1, nullptr, nullptr}},
    {"9362", bank_03_9362, 0x039362, false, {bank_03_9362_M0X0, bank_03_9362_M0X1, nullptr, nullptr}},
    {"939E", bank_03_939E, 0x03939E, false, {bank_03_939E_M0X0, bank_03_939E_M0X1, nullptr, nullptr}},
    {"9417", bank_03_9417, 0x039417, false, {bank_03_9417_M0X0, bank_03_9417_M0X1, nullptr, nullptr}},
    {"9489", bank_03_9489, 0x039489, true, {nullptr, bank_03_9489_M0X1, nullptr, bank_03_9489_M1X1}},
    {"94CF", bank_03_94CF, 0x0394CF, true, {nullptr, nullptr, nullptr, bank_03_94CF_M1X1}},
    {"95BA", bank_03_95BA, 0x0395BA, false, {nullptr, bank_03_95BA_M0X1, nullptr, nullptr}},
    {"95C2", bank_03_95C2, 0x0395C2, false, {nullptr, bank_03_95C2_M0X1, nullptr, nullptr}},
};

// Every variant is linked and listed; a state with a variant runs it (nothing interpreted);
// any other state runs the interpreter at the routine's address (a fixture there: INC $0F60
// and the routine's return) with the stack balanced.
TEST_F(PerspectiveTest, AliasesDispatchAsTheirTables) {
  GameTest::stub_foreign_services();
  for (const Mode7Alias &row : kMode7Aliases) {
    SCOPED_TRACE(row.name);
    const DispatchEntry *e = dispatch_entry_at(row.addr);
    ASSERT_NE(e, nullptr);
    for (int mx = 0; mx < 4; mx++) EXPECT_EQ(e->variant[mx], row.variant[mx]) << "state " << mx;
    for (int mx = 0; mx < 4; mx++)
      if (row.variant[mx]) {
        SCOPED_TRACE(mx);
        EXPECT_NE(row.variant[mx], nullptr);
        g_cpu.s = 0x01FF;
        g_cpu.db = 0x00;
        poke16(0x7E0000, 5);
        set_mx((uint8_t)(mx >> 1), (uint8_t)(mx & 1));
        uint64_t hits = interp_tier_hit_count();
        g_cpu.pb = 0x03;
        if (row.rtl) call_long(row.alias, 0x03);
        else call_jsr(row.alias);
        g_cpu.pb = 0x00;
        EXPECT_EQ(interp_tier_hit_count(), hits);
        EXPECT_EQ(g_cpu.s, 0x01FF);
        EXPECT_EQ(zv_mx(&g_cpu), mx) << "the caller's widths come back";
      }
  }
  gh_stubs_clear();
  for (const Mode7Alias &row : kMode7Aliases) {
    SCOPED_TRACE(row.name);
    gh_put(0x03, (uint16_t)row.addr, {0xEE, 0x60, 0x0F, (uint8_t)(row.rtl ? 0x6B : 0x60)});
    for (int mx = 0; mx < 4; mx++) {
      if (row.variant[mx]) continue;
      SCOPED_TRACE(mx);
      gh_poke(0x7E0F60, {0, 0});
      g_cpu.s = 0x01FF;
      set_mx((uint8_t)(mx >> 1), (uint8_t)(mx & 1));
      uint64_t hits = interp_tier_hit_count();
      g_cpu.pb = 0x03;
      if (row.rtl) call_long(row.alias, 0x03);
      else call_jsr(row.alias);
      g_cpu.pb = 0x00;
      EXPECT_EQ(interp_tier_hit_count(), hits + 1);
      EXPECT_EQ(gh_peek(0x7E0F60), 1);
      EXPECT_EQ(g_cpu.s, 0x01FF);
    }
  }
}

}  // namespace
