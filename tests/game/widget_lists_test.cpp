// Widget sprite lists ($D71D): the layout cells and the 56 sprite entries at $1C00-$1CDF for
// each machine and race type, with stand-ins for the three list writers.
#include <vector>

#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/service_call.h"

namespace {

// The list writers as their contract states them, in the data bank of the call (X and Y are
// 16-bit; the counts are 8-bit for the first two, 0 meaning 256).
ZevazeResult fake_xy_writer(CpuContext *ctx) {
  ZV_ENTER(0x00D8A3);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_D8A3", ctx);
  // Each call writes n four-byte sprite entries, X from data-bank $FC28+X and Y from $FC2E+X plus
  // the bias byte at $26, so X steps once per entry and Y four times; a count of 0 at $24 runs 256
  // entries.
  int n = cpu_read8(ctx, 0, 0x24);
  if (n == 0) n = 256;
  for (int i = 0; i < n; i++) {
    cpu_write8(ctx, ctx->db, (uint16_t)(0x1C00 + ctx->y), cpu_read8(ctx, ctx->db, (uint16_t)(0xFC28 + ctx->x)));
    cpu_write8(ctx, ctx->db, (uint16_t)(0x1C01 + ctx->y),
               (uint8_t)(cpu_read8(ctx, ctx->db, (uint16_t)(0xFC2E + ctx->x)) + cpu_read8(ctx, 0, 0x26)));
    ctx->x++;
    ctx->y = (uint16_t)(ctx->y + 4);
  }
  ZV_RTS(0x00D8A3);
}
ZevazeResult fake_tile_writer(CpuContext *ctx) {
  ZV_ENTER(0x00D86E);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_D86E", ctx);
  // The count comes from direct page $24, 8-bit, and 0 means 256.
  int n = cpu_read8(ctx, 0, 0x24);
  if (n == 0) n = 256;
  for (int i = 0; i < n; i++) {
    // Packed bytes always come from bank $02, whatever the data bank. Example: $13 gives tile $13
    // & $EE = $02 and attribute $70 (bit 0) | 1 (bit 4) | $08 (from $21) = $79.
    uint8_t t = cpu_read8(ctx, 0x02, ctx->x);
    cpu_write8(ctx, ctx->db, (uint16_t)(0x1C02 + ctx->y), (uint8_t)(t & 0xEE));
    cpu_write8(ctx, ctx->db, (uint16_t)(0x1C03 + ctx->y),
               (uint8_t)(((t & 1) ? 0x70 : 0x30) | ((t & 0x10) ? 1 : 0) | cpu_read8(ctx, 0, 0x21)));
    ctx->x++;
    ctx->y = (uint16_t)(ctx->y + 4);
  }
  ZV_RTS(0x00D86E);
}
ZevazeResult fake_entry_copier(CpuContext *ctx) {
  ZV_ENTER(0x00D851);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_D851", ctx);
  // The count is a full 16-bit word, and the do-while runs once before testing, so 0 wraps through
  // $FFFF and copies 65536 entries.
  uint16_t n = (uint16_t)(cpu_read8(ctx, 0, 0x24) | cpu_read8(ctx, 0, 0x25) << 8);
  uint16_t mask = (uint16_t)(cpu_read8(ctx, 0, 0x20) | cpu_read8(ctx, 0, 0x21) << 8);
  do {
    for (int b = 0; b < 4; b++) {
      uint8_t v = cpu_read8(ctx, 0x02, (uint16_t)(ctx->x + b));
      // Bytes 2 and 3 take the low and high bytes of the $20-$21 mask. Bytes 0 and 1 are copied
      // unchanged.
      if (b >= 2) v |= (uint8_t)(mask >> (8 * (b - 2)));
      cpu_write8(ctx, ctx->db, (uint16_t)(0x1C00 + ctx->y + b), v);
    }
    ctx->x = (uint16_t)(ctx->x + 4);
    ctx->y = (uint16_t)(ctx->y + 4);
  } while (--n);
  ZV_RTS(0x00D851);
}

uint8_t rom2(uint16_t a) { return cpu_read8(&g_cpu, 0x02, a); }
// Little-endian word at a and a+1; the second address wraps to $0000 at $FFFF.
uint16_t rom2w(uint16_t a) { return (uint16_t)(rom2(a) | rom2((uint16_t)(a + 1)) << 8); }

struct WidgetListsTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Packed tile bytes and every other table byte: a pattern across bank $02.
    for (uint32_t a = 0x8000; a < 0x10000; a++) gh_put_byte(0x02, (uint16_t)a, (uint8_t)(a * 37 + (a >> 8)));
    // The cell pairs $FC10/$FC11, $FC12/$FC13 and $FC14/$FC15 are picked by machine & 1, giving
    // $11E0-$11E2.
    gh_put(0x02, 0xFC10, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15});
    gh_put(0x02, 0xFC1A, {5, 8, 6, 7});           // upper-row counts by machine
    gh_put(0x02, 0xFC1E, {0x1E, 0x1F, 0x20, 0x21});
    gh_put(0x02, 0xFC24, {0x04, 0x08, 0x0C, 0xF0});  // Y bias by machine
    // The Y column at $FC2E+j overlaps this X column and the next table, so the first Y values are
    // $10, $18, $20, $28 and so on.
    gh_put(0x02, 0xFC28, {0x80, 0x89, 0x92, 0x9B, 0xA4, 0xAD, 0x10, 0x18});
    gh_put(0x02, 0xFC30, {0x20, 0x28, 0x03, 0x02, 0x04, 0x01, 0x02, 0x03, 0x01, 0x04});  // ..FC34 counts
    gh_put(0x02, 0xFC3A, {0x02, 0x01});
    // Read as words at $FC3C + 2n + (machine & 1), so odd machines take words at odd addresses
    // that straddle the even machines' words.
    gh_put(0x02, 0xFC3C, {0x84, 0x90, 0x88, 0x91, 0x8C, 0x92, 0x86, 0x93});
    // The list offsets of tile rows 0-3 are $08, $24, $44 and $60.
    gh_put(0x02, 0xFC44, {0x08, 0x00, 0x24, 0x00, 0x44, 0x00, 0x60, 0x00});
    gh_put(0x02, 0xFC4C, {0x90, 0x94, 0x98, 0x9C, 0xA0});
    // Two packed bytes of the contract's examples at the start of machine 0's row 0.
    gh_put(0x02, 0x9084 - 0x0390, {0x13, 0x0C});
    gh_stub_fn(0x00D8A3, fake_xy_writer);
    gh_stub_fn(0x00D86E, fake_tile_writer);
    gh_stub_fn(0x00D851, fake_entry_copier);
    for (int i = 0; i < 0xE0; i++) gh_poke(0x7E1C00 + i, {0xEE});
  }
  // Machine and race type go into their direct-page cells, then the routine is entered by a JSR
  // with X 8-bit and DB $00.
  static void run(uint8_t v, uint8_t race_type, uint8_t m) {
    gh_poke(0x7E0000 | kVehicleChoiceDp, {v});
    gh_poke(0x7E0000 | kRaceTypeDp, {race_type});
    set_widths(m, 1);
    g_cpu.db = 0x00;
    call_jsr(bank_00_D71D);
  }
};

// The lists as the contract builds them, step by step, from the fixture ROM.
std::vector<uint8_t> expected_lists(uint8_t v, uint8_t race_type) {
  // $EE marks bytes no writer reaches, for example the tile bytes of entries $B0-$BF, which only
  // the X/Y writer fills.
  std::vector<uint8_t> l(0xE0, 0xEE);
  int b = v & 1;
  // In race type 0, palette bits 1-3 hold the machine number: machine 3 gives $08 | 6 = $0E. In
  // other race types the attribute is $08.
  uint8_t attr = (uint8_t)(0x08 | (race_type == 0 ? 2 * v : 0));
  auto xy = [&](int y, int n) {
    for (int j = 0; j < n; j++) {
      l[y + 4 * j] = rom2((uint16_t)(0xFC28 + j));
      l[y + 4 * j + 1] = (uint8_t)(rom2((uint16_t)(0xFC2E + j)) + rom2((uint16_t)(0xFC24 + v)));
    }
  };
  auto tiles = [&](int y, uint16_t src, int n) {
    for (int j = 0; j < n; j++) {
      uint8_t t = cpu_read8(&g_cpu, 0x02, (uint16_t)(src + j));
      l[y + 4 * j + 2] = (uint8_t)(t & 0xEE);
      l[y + 4 * j + 3] = (uint8_t)(((t & 1) ? 0x70 : 0x30) | ((t & 0x10) ? 1 : 0) | attr);
    }
  };
  auto whole = [&](int y, uint16_t src, int n) {
    for (int j = 0; j < 4 * n; j++) l[y + j] = (uint8_t)(rom2((uint16_t)(src + j)) | ((j & 3) == 3 ? attr : 0));
  };
  // Each upper row is $20 bytes. Machine 1's count of 8 fills $00-$1F, and the whole-entry copies
  // later overwrite its last two entries.
  for (int y : {0x00, 0x20, 0x40, 0x60}) xy(y, rom2((uint16_t)(0xFC1A + v)));
  for (int y : {0x80, 0x98, 0xB0, 0xC8}) xy(y, 6);
  for (int n = 0; n < 4; n++)
    tiles(rom2w((uint16_t)(0xFC44 + 2 * n)), (uint16_t)(rom2w((uint16_t)(0xFC3C + 2 * n + b)) - 0x390),
          rom2((uint16_t)(0xFC34 + 2 * n + b)));
  // Twelve tiles cover $80-$AF, the first two six-entry lower lists.
  tiles(0x80, (uint16_t)(rom2w((uint16_t)(0xFC4C + v)) - 0x390), 12);
  // This runs after the lower X/Y lists, so $C0-$DF end up as eight copied entries and replace the
  // X/Y values at $C8-$DF.
  whole(0xC0, 0xFC50, 8);
  // Machine 2 alone takes its two-entry copies from $FD2A. Each row's copy source advances 8
  // bytes.
  uint16_t src = v == 2 ? 0xFD2A : 0xFD0A;
  for (int y : {0x18, 0x38, 0x58, 0x78}) {
    whole(y, src, 2);
    src = (uint16_t)(src + 8);
  }
  return l;
}

TEST_F(WidgetListsTest, ListsAndLayoutCellsForEveryMachine) {
  for (uint8_t race_type : {0, 1}) {
    for (uint8_t v = 0; v < 4; v++) {
      SCOPED_TRACE(testing::Message() << "machine " << int(v) << " race type " << int(race_type));
      // A fresh fixture per case restores the $EE fill, the ROM tables and the stubs.
      TearDown();
      SetUp();
      gh_record(true);
      run(v, race_type, v & 1);
      std::vector<uint8_t> want = expected_lists(v, race_type);
      int bad = 0;
      // Only the first four differing bytes are reported, so one bad run does not flood the
      // output.
      for (int i = 0; i < 0xE0; i++)
        if (gh_peek(0x7E1C00 + i) != want[i] && bad++ < 4)
          ADD_FAILURE() << std::hex << "$" << 0x1C00 + i << " = " << int(gh_peek(0x7E1C00 + i)) << ", want "
                        << int(want[i]);
      // $1CE0 sits just past the $EE-filled span, so anything but its zero start value means a
      // write past the lists.
      EXPECT_EQ(gh_peek(0x7E1CE0), 0x00) << "nothing past the lists";
      int b = v & 1;
      EXPECT_EQ(gh_peek(0x7E11E0), 0x10 + b);
      EXPECT_EQ(gh_peek(0x7E11E1), 0x12 + b);
      EXPECT_EQ(gh_peek(0x7E11E2), 0x14 + b);
      const uint8_t counts[] = {5, 8, 6, 7};
      EXPECT_EQ(gh_peek(0x7E11E3), counts[v]);
      EXPECT_EQ(gh_peek(0x7E11E4), 6);
      EXPECT_EQ(gh_peek(0x7E11E5), 8);
      EXPECT_EQ(gh_peek(0x7E11E6), 0x1E + b);
      EXPECT_EQ(gh_peek(0x7E11E7), 0);
      EXPECT_EQ(gh_peek(0x7E11E8), 0x20 + b);
      EXPECT_EQ(gh_peek(0x7E11E9), 0);
      for (int n = 0; n < 7; n++) {
        // Seven column steps, 8 apart for odd machines and 16 apart for even ones.
        EXPECT_EQ(gh_peek(0x7E11EA + n), b ? 8 * n : 16 * n) << n;
        EXPECT_EQ(gh_peek(0x7E11F1 + n), 4 * n) << n;
      }
      EXPECT_EQ(gh_peek(0x7E0021), race_type == 0 ? 0x08 | 2 * v : 0x08);
      EXPECT_EQ(gh_peek16(0x7E0022), b);
      // Eight X/Y rows, five tile runs, five whole-entry copies, all in bank $02 with 16-bit
      // registers.
      int xy = 0, tile = 0, whole = 0;
      // Each stub logs the register widths and data bank at its entry. All calls must run with
      // 16-bit A and index in bank $02.
      for (int i = 0; i < gh_log_count(); i++) {
        const GhEvent &e = gh_log()[i];
        if (!e.is_stub) continue;
        EXPECT_EQ(e.mx, 0);
        EXPECT_EQ(e.value, 0x02) << "data bank";
        xy += strncmp(e.routine, "bank_00_D8A3", 12) == 0;
        tile += strncmp(e.routine, "bank_00_D86E", 12) == 0;
        whole += strncmp(e.routine, "bank_00_D851", 12) == 0;
      }
      EXPECT_EQ(xy, 8);
      EXPECT_EQ(tile, 5);
      EXPECT_EQ(whole, 5);
      EXPECT_EQ(g_cpu.s, 0x01FF);
      EXPECT_EQ(g_cpu.db, 0x00);
      EXPECT_EQ(g_cpu.flag_m, 1);
      EXPECT_EQ(g_cpu.flag_x, 1);
    }
  }
}

TEST_F(WidgetListsTest, PackedTileBytesAndPalettes) {
  run(0, 0, 1);
  // Row 0 of machine 0 goes to offset $08: byte $13 -> tile $02, attribute $70 | 1 | $08;
  // byte $0C -> tile $0C, attribute $30 | $08.
  EXPECT_EQ(gh_peek(0x7E1C0A), 0x02);
  EXPECT_EQ(gh_peek(0x7E1C0B), 0x79);
  EXPECT_EQ(gh_peek(0x7E1C0E), 0x0C);
  EXPECT_EQ(gh_peek(0x7E1C0F), 0x38);
  // Machine 3 in race type 0 carries palette 7 ($0E) in every written attribute.
  TearDown();
  SetUp();
  run(3, 0, 0);
  EXPECT_EQ(gh_peek(0x7E0021), 0x0E);
  // Byte 3 of each of the eight entries copied to $1CC0-$1CDF.
  for (int e = 0; e < 8; e++) EXPECT_EQ(gh_peek(0x7E1CC3 + 4 * e) & 0x0E, 0x0E) << e;
  // Byte 3 of the first two-entry copy at $18 in each of the four upper rows.
  for (int row = 0; row < 4; row++) EXPECT_EQ(gh_peek(0x7E1C1B + 0x20 * row) & 0x0E, 0x0E) << row;
}

}  // namespace

namespace {

TEST_F(WidgetListsTest, TheListWritersFillTheListsAsTheirContractsSay) {
  for (uint8_t v : {1, 2}) {
    SCOPED_TRACE(int(v));
    TearDown();
    SetUp();
    // With the stubs gone, the real writers run and must match the same model. Machine 2 covers
    // the $FD2A copy source.
    gh_stubs_clear();
    for (int i = 0; i < 0xE0; i++) gh_poke(0x7E1C00 + i, {0xEE});
    uint64_t hits = interp_tier_hit_count();
    run(v, 0, 1);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    std::vector<uint8_t> want = expected_lists(v, 0);
    for (int i = 0; i < 0xE0; i++) ASSERT_EQ(gh_peek(0x7E1C00 + i), want[i]) << std::hex << 0x1C00 + i;
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.db, 0x00);
  }
}

TEST_F(WidgetListsTest, CountZeroMeansTwoHundredFiftySixEntries) {
  gh_stubs_clear();
  // X/Y writer in data bank $7E: sources at $7E:FC28 / $7E:FC2E + j, bias 3.
  for (int j = 0; j < 262; j++) gh_poke(0x7EFC28 + j, {(uint8_t)(j * 3 + 1)});
  // The count byte is 0 and its neighbour is $55. Getting exactly 256 entries shows the high byte
  // is not part of the count.
  gh_poke(0x7E0024, {0x00, 0x55});
  gh_poke(0x7E0026, {0x03});
  // The X/Y writer only touches bytes 0 and 1 of each entry, so byte 2 of the last entry must keep
  // this zero.
  gh_poke(0x7E2000 - 2, {0x00, 0x00});
  set_widths(0, 0);
  g_cpu.db = 0x7E;
  g_cpu.x = 0;
  g_cpu.y = 0;
  call_jsr(bank_00_D8A3);
  EXPECT_EQ(gh_peek(0x7E1C00), 1);
  EXPECT_EQ(gh_peek(0x7E1C01), (uint8_t)(6 * 3 + 1 + 3));
  EXPECT_EQ(gh_peek(0x7E1FFC), (uint8_t)(255 * 3 + 1));
  EXPECT_EQ(gh_peek(0x7E1FFD), (uint8_t)((255 + 6) * 3 + 1 + 3));
  EXPECT_EQ(gh_peek(0x7E1FFE), 0x00) << "256 entries, no more";
  // After the X/Y writer, X and Y index the last entry ($FF, $3FC), not the one past it.
  EXPECT_EQ(g_cpu.x, 255);
  EXPECT_EQ(g_cpu.y, 255 * 4);
  EXPECT_EQ(g_cpu.flag_m, 0) << "A back to 16 bits";
  EXPECT_EQ(g_cpu.s, 0x01FF);

  // Tile writer: 256 packed bytes from $02:9000 into the data bank $7E.
  gh_poke(0x7E0024, {0x00});
  gh_poke(0x7E0021, {0x08});
  set_widths(0, 0);
  g_cpu.db = 0x7E;
  g_cpu.x = 0x9000;
  g_cpu.y = 0;
  call_jsr(bank_00_D86E);
  uint8_t last = rom2(0x90FF);
  EXPECT_EQ(gh_peek(0x7E1FFE), last & 0xEE);
  EXPECT_EQ(gh_peek(0x7E1FFF), ((last & 1) ? 0x70 : 0x30) | ((last & 0x10) ? 1 : 0) | 0x08);
  // Byte 2 of the entry that would follow entry 255 stays zero. Here X ends one past the last
  // source byte, at $9100.
  EXPECT_EQ(gh_peek(0x7E2002), 0x00);
  EXPECT_EQ(g_cpu.x, 0x9100);
  EXPECT_EQ(g_cpu.flag_m, 0);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

}  // namespace
