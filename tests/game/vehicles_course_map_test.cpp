// Course-map lookups of the vehicles ($A1C0 with $A1E5), the contact tile update ($A38B with
// $A23D), and the ground-view origin and angle ($97BC, $980E).
#include "tests/game/game_fixture.h"
#include "tests/game/ram_cells.h"
#include "tests/game/routine_calls.h"

#include "game/routines.h"

namespace {

struct CourseMapTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
    poke16(0x0000B0, 0x4200);  // block map at $7F:4200
  }
  // The walk for one position: block number at the block index, row pointer, metatile pointer.
  static void path(uint16_t x, uint16_t y, uint8_t block, uint16_t row_array, uint16_t metatile) {
    uint16_t index = (uint16_t)(((y >> 8) & 0x0F) * 32 + ((x >> 8) & 0x1F));
    gh_poke(0x7F4200 + index, {block});
    poke16(0x7F5000 + block * 32 + ((y >> 4) & 0x0F) * 2, row_array);
    poke16(0x7F0000 + row_array + ((x >> 4) & 0x0F) * 2, metatile);
  }
  // A block number for the block index of a position (one per index, so two probes in one
  // block agree).
  static uint8_t block_of(uint16_t x, uint16_t y) {
    return (uint8_t)((((y >> 8) & 0x0F) * 32 + ((x >> 8) & 0x1F)) * 5 + 3);
  }
  static void metatile(uint16_t at, std::initializer_list<uint8_t> tiles) { gh_poke(0x7F0000 + at, tiles); }
};

TEST_F(CourseMapTest, TileUnderEveryActiveSlot) {
  // Slot 5: X 255 (block column 0, metatile 15, right half), Y 0: sub-tile 2.
  path(0x00FF, 0x0000, 0x21, 0x6000, 0x7000);
  metatile(0x7000, {0x10, 0x11, 0x12, 0x13});
  // Slot 4: X 256 (block column 1), Y 0: sub-tile 0.
  path(0x0100, 0x0000, 0x22, 0x6100, 0x7010);
  metatile(0x7010, {0x20, 0x21, 0x22, 0x23});
  // Slot 3: X $E108 (bits above 12 ignored: $0108), Y $0FF8 (block row 15, row 15): sub-tile 3.
  path(0x0108, 0x0FF8, 0x23, 0x6200, 0x7020);
  metatile(0x7020, {0x30, 0x31, 0x32, 0x33});
  // Slot 2: X $1FFF (block column 31), Y $F000 (bits above 11 ignored: row 0): sub-tile 2.
  path(0x1FFF, 0x0000, 0x24, 0x6300, 0x7030);
  metatile(0x7030, {0x40, 0x41, 0x42, 0x43});
  // Slot 0: metatile pointer $FFFE, sub-tile 3: the byte at $80:0001, the low mirror's $01.
  path(0x0808, 0x0208, 0x40, 0x8000, 0xFFFE);
  gh_poke(0x000001, {0x5A});
  const uint16_t xs[6] = {0x0808, 0x0000, 0x1FFF, 0xE108, 0x0100, 0x00FF};
  const uint16_t ys[6] = {0x0208, 0x0000, 0xF000, 0x0FF8, 0x0000, 0x0000};
  const uint8_t status[6] = {0x80, 0x7F, 0xC0, 0x88, 0x90, 0xFF};
  for (int s = 0; s < 6; s++) {
    poke16(0x7E0B70 + 2 * s, xs[s]);
    poke16(0x7E0B90 + 2 * s, ys[s]);
    gh_poke(0x7E0B00 + 2 * s, {status[s]});
    poke16(0x7E0CD0 + 2 * s, 0x1234);
  }
  const uint16_t want[6] = {0x005A, 0x1234, 0x0042, 0x0033, 0x0020, 0x0012};
  for (uint8_t m : {0, 1}) {
    SCOPED_TRACE(int(m));
    for (int s = 0; s < 6; s++) poke16(0x7E0CD0 + 2 * s, 0x1234);
    handler_state();
    g_cpu.flag_m = m;
    g_cpu.flag_c = 1;
    g_cpu.db = 0x80;
    uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(jsr_call(m ? bank_00_A1C0_M1X1 : bank_00_A1C0_M0X1), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    for (int s = 0; s < 6; s++) EXPECT_EQ(gh_peek16(0x7E0CD0 + 2 * s), want[s]) << "slot " << s;
    EXPECT_EQ(g_cpu.x, 0xFE);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.flag_m, m);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "P restored";
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

TEST_F(CourseMapTest, NoActiveSlotCallsNoLookup) {
  for (int s = 0; s < 6; s++) poke16(0x7E0CD0 + 2 * s, (uint16_t)(0x1111 * s));
  gh_stub(0x00A1E5, kGhRts);
  gh_record(true);
  g_cpu.db = 0x80;
  g_cpu.flag_z = 1;
  EXPECT_EQ(jsr_call(bank_00_A1C0_M1X1), 0);
  EXPECT_EQ(stub_count("bank_00_A1E5"), 0);
  for (int s = 0; s < 6; s++) EXPECT_EQ(gh_peek16(0x7E0CD0 + 2 * s), 0x1111 * s);
  EXPECT_EQ(g_cpu.db, 0x80);
  EXPECT_EQ(g_cpu.flag_z, 1);
}

TEST_F(CourseMapTest, LookupLeavesTheContractsRegisters) {
  path(0x0108, 0x0FF8, 0x23, 0x6200, 0x7123);
  metatile(0x7123, {0x30, 0x31, 0x32, 0x33});
  poke16(0x000012, 0x0108);
  poke16(0x000014, 0x0FF8);
  for (uint8_t x : {0, 1}) {
    SCOPED_TRACE(int(x));
    handler_state();
    g_cpu.flag_m = 0;
    g_cpu.flag_x = x;
    g_cpu.x = x ? 0x0044 : 0x0144;
    g_cpu.db = 0x12;
    EXPECT_EQ(jsr_call(x ? bank_00_A1E5_M0X1 : bank_00_A1E5_M0X0), 0);
    EXPECT_EQ(g_cpu.a, 0x7133) << "tile byte, metatile pointer's high byte above";
    EXPECT_EQ(g_cpu.y, 3);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.flag_m, 0);
    EXPECT_EQ(g_cpu.flag_x, x);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    if (x) {
      EXPECT_EQ(g_cpu.x, 0x44);
    }
  }
  // $A23D: the cell address, Y the row-table offset ($23 x 32 + 15 x 2).
  handler_state();
  g_cpu.flag_m = 0;
  g_cpu.flag_x = 0;
  g_cpu.db = 0x7F;
  EXPECT_EQ(jsr_call(bank_00_A23D_M0X0), 0);
  EXPECT_EQ(g_cpu.a, 0x6200);
  EXPECT_EQ(gh_peek16(0x00002B), 0x6200);
  EXPECT_EQ(g_cpu.y, 0x23 * 32 + 30);
  EXPECT_EQ(g_cpu.db, 0x7F);
}

struct ContactCase {
  const char *name;
  uint8_t tile;
  uint16_t cx, cy;
  uint16_t a0, a4, aa, ad;
  uint16_t px, py;  // the probes of the upper and lower metatile pair
};

TEST_F(CourseMapTest, ContactTileUpdateLinksTheReplacementsAndQueuesThePatch) {
  const ContactCase kCases[] = {
      // c $24, R $3400 (row $68).
      {"top-left quarter", 0xC8, 0x0120, 0x0340, 0x3425, 0x34A4, 0x3524, 0x35A5, 0x0120, 0x0340},
      // c = (1 - 2) AND $7E = 126, R = (0 - $100) AND $3F00 = row 126; probes X $1FF8, Y $1FF0.
      {"c 126 and r 126", 0xCB, 0x0008, 0x0000, 0x3F7F, 0x3FFE, 0x007E, 0x00FF, 0x1FF8, 0x1FF0},
      // Right half only: c = ($0210 >> 3) - 2 = $40.
      {"right half", 0xC9, 0x0210, 0x0345, 0x3441, 0x34C0, 0x3540, 0x35C1, 0x0200, 0x0345},
  };
  for (uint8_t m : {0, 1}) {
    for (const ContactCase &c : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << " m " << int(m));
      // The two row arrays the probes reach: the upper pair at $6400, the lower at $6500.
      path(c.px, c.py, block_of(c.px, c.py), 0x6400, 0xAAAA);
      path(c.px, (uint16_t)(c.py + 16), block_of(c.px, (uint16_t)(c.py + 16)), 0x6500, 0xBBBB);
      uint16_t upper = (uint16_t)(0x6400 + ((c.px >> 4) & 0x0F) * 2);
      uint16_t lower = (uint16_t)(0x6500 + ((c.px >> 4) & 0x0F) * 2);
      poke16(0x7F0000 + upper + 2, 0xCCCC);
      poke16(0x7F0000 + lower + 2, 0xDDDD);
      poke16(0x7E0CD4, c.tile);
      poke16(0x7E0CFA, c.cx);
      poke16(0x7E0CFC, c.cy);
      for (int i = 0; i < 20; i++) gh_poke(0x7E0EC0 + i, {(uint8_t)(0x90 + i)});
      gh_poke(0x00009E, {0});
      gh_poke(0x000048, {0x41});
      handler_state();
      g_cpu.flag_m = m;
      g_cpu.flag_c = 1;
      g_cpu.x = 4;
      uint64_t hits = interp_tier_hit_count();
      EXPECT_EQ(jsr_call(m ? bank_00_A38B_M1X1 : bank_00_A38B_M0X1), 0);
      EXPECT_EQ(interp_tier_hit_count(), hits);
      EXPECT_EQ(gh_peek16(0x7E0EC0), c.a0);
      EXPECT_EQ(gh_peek16(0x7E0EC4), c.a4);
      EXPECT_EQ(gh_peek16(0x7E0ECA), c.aa);
      EXPECT_EQ(gh_peek16(0x7E0ED0), c.ad);
      for (int i : {2, 3, 6, 7, 8, 9, 12, 13, 14, 15, 18, 19}) EXPECT_EQ(gh_peek(0x7E0EC0 + i), 0x90 + i) << i;
      EXPECT_EQ(gh_peek16(0x7F0000 + upper), 0x3FF0);
      EXPECT_EQ(gh_peek16(0x7F0000 + upper + 2), 0x3FF4);
      EXPECT_EQ(gh_peek16(0x7F0000 + lower), 0x3FF8);
      EXPECT_EQ(gh_peek16(0x7F0000 + lower + 2), 0x3FFC);
      EXPECT_EQ(gh_peek(0x00009E), 1);
      EXPECT_EQ(gh_peek(0x000048), 0x49);
      EXPECT_EQ(g_cpu.db, 0x00);
      EXPECT_EQ(g_cpu.s, 0x01FF);
      EXPECT_EQ(g_cpu.flag_m, m);
      EXPECT_EQ(g_cpu.flag_c, 1);
    }
  }
}

TEST_F(CourseMapTest, ObjectAtABlocksRightEdgeWritesPastTheRowArray) {
  // The left column is the row's sixteenth metatile: the second word of each pair lands on
  // the word after the row array.
  path(0x00F0, 0x0100, 0x33, 0x6600, 0x1111);
  path(0x00F0, 0x0110, 0x33, 0x6640, 0x2222);
  poke16(0x7F6620, 0xEEEE);
  poke16(0x7F6660, 0xEEEE);
  poke16(0x7E0CD0, 0x00C8);
  poke16(0x7E0CFA, 0x00F0);
  poke16(0x7E0CFC, 0x0100);
  g_cpu.x = 0;
  EXPECT_EQ(jsr_call(bank_00_A38B_M1X1), 0);
  EXPECT_EQ(gh_peek16(0x7F661E), 0x3FF0);
  EXPECT_EQ(gh_peek16(0x7F6620), 0x3FF4);
  EXPECT_EQ(gh_peek16(0x7F665E), 0x3FF8);
  EXPECT_EQ(gh_peek16(0x7F6660), 0x3FFC);
}

TEST_F(CourseMapTest, GroundViewOrigin) {
  struct {
    uint16_t x, xf, y, yf, ox, oy;
  } const kCases[] = {{0x0200, 0x1234, 0x0200, 0x5678, 0x0000, 0x0000},
                      {0x0100, 0xFFFF, 0x0000, 0x0001, 0x1F00, 0x0E00},
                      {0x1FFF, 0x0000, 0x0FFF, 0x8000, 0x1DFF, 0x0DFF}};
  for (uint8_t m : {0, 1}) {
    for (const auto &c : kCases) {
      SCOPED_TRACE(testing::Message() << std::hex << c.x << " " << c.y << " m " << int(m));
      poke16(0x7E0B70, c.x);
      poke16(0x7E0B80, c.xf);
      poke16(0x7E0B90, c.y);
      poke16(0x7E0BA0, c.yf);
      handler_state();
      g_cpu.flag_m = m;
      g_cpu.x = 0x0A;
      g_cpu.y = 0x33;
      EXPECT_EQ(jsr_call(m ? bank_00_97BC_M1X1 : bank_00_97BC_M0X1), 0);
      EXPECT_EQ(gh_peek16(0x0000A0), c.xf);
      EXPECT_EQ(gh_peek16(0x0000A2), c.ox);
      EXPECT_EQ(gh_peek16(0x0000A4), c.yf);
      EXPECT_EQ(gh_peek16(0x0000A6), c.oy);
      EXPECT_EQ(g_cpu.flag_m, 1);
      EXPECT_EQ(g_cpu.x, 0x0A);
      EXPECT_EQ(g_cpu.y, 0x33);
      EXPECT_EQ(g_cpu.s, 0x01FF);
    }
  }
  // REP (3) LDA abs (5) STA dp (4) LDA (5) SEC (2) SBC # (3) AND # (3) STA (4) LDA (5) STA (4)
  // LDA (5) SEC (2) SBC (3) AND (3) STA (4) SEP (3) RTS (6) = 64
  handler_state();
  EXPECT_EQ(cycles_of(bank_00_97BC_M1X1), 64u);
}

TEST_F(CourseMapTest, ViewAngle) {
  struct {
    uint8_t heading, angle;
  } const kCases[] = {{0x00, 0x00}, {0x01, 0xBF}, {0x60, 0x60}, {0xBF, 0x01}, {0xC1, 0xFF}};
  for (const auto &c : kCases) {
    gh_poke(0x7E0BD0, {0x77, c.heading});
    gh_poke(0x0000AC, {0xEE});
    handler_state();
    g_cpu.x = 4;
    EXPECT_EQ(jsr_call(bank_00_980E_M1X1), 0);
    EXPECT_EQ(gh_peek(0x0000AC), c.angle) << int(c.heading);
    EXPECT_EQ(g_cpu.x, 4);
  }
  // Heading 0: LDA abs (4) BEQ taken (3) STA dp (3) RTS (6) = 16; else LDA (4) BEQ (2)
  // LDA # (2) SEC (2) SBC abs (4) STA (3) RTS (6) = 23.
  gh_poke(0x7E0BD1, {0x00});
  handler_state();
  EXPECT_EQ(cycles_of(bank_00_980E_M1X1), 16u);
  gh_poke(0x7E0BD1, {0x10});
  EXPECT_EQ(cycles_of(bank_00_980E_M1X1), 23u);
}

TEST_F(CourseMapTest, OtherFlagStatesGoThroughTheAliasToTheInterpreter) {
  // Stand-in ROM code at each address: INC $1F00; RTS.
  struct {
    uint32_t addr;
    void (*alias)(CpuContext *);
    int mx;
  } const kCases[] = {{0x00A1C0, bank_00_A1C0, 0}, {0x00A1C0, bank_00_A1C0, 2}, {0x00A38B, bank_00_A38B, 0},
                      {0x0097BC, bank_00_97BC, 2}, {0x00980E, bank_00_980E, 1}, {0x00A1E5, bank_00_A1E5, 3}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.addr << " mx " << c.mx);
    gh_put(0x00, (uint16_t)c.addr, {0xEE, 0x00, 0x1F, 0x60});
    gh_poke(0x7E1F00, {0, 0});
    handler_state();
    g_cpu.flag_m = (uint8_t)(c.mx >> 1);
    g_cpu.flag_x = (uint8_t)(c.mx & 1);
    uint64_t hits = interp_tier_hit_count();
    zv_push16(&g_cpu, 0x8FFF);
    g_cpu.pushed_return_size = 2;
    c.alias(&g_cpu);
    EXPECT_GT(interp_tier_hit_count(), hits);
    EXPECT_EQ(gh_peek(0x7E1F00), 1);
  }
}

}  // namespace
