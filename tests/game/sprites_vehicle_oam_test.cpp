// The vehicle OAM block writers: piece lists drawn into a slot's eight entries (9-bit X sum,
// Y wrap, OR word, terminator fill, header bits), the slot drawer's parameters and the block
// mover's count.
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

enum : uint32_t { kList = 0xA000, kSlotX = 6, kBlock = 0x7E0360 };

struct Piece {
  uint16_t x;
  uint8_t y;
  uint16_t tile;
};

struct VehicleOamTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
    // Block offsets per slot: $0100, $0120, ... (slot 3's block at $0360).
    for (int s = 0; s < 6; s++) gh_put(0x00, (uint16_t)(0xF7D4 + 2 * s), {(uint8_t)(0x20 * s), 0x01});
    // Every entry of the block and the next one: X $C0+k, Y $D0+k, tile $E0+k, attr $F0+k.
    for (int k = 0; k < 9; k++)
      gh_poke(kBlock + 4 * k, {(uint8_t)(0xC0 + k), (uint8_t)(0xD0 + k), (uint8_t)(0xE0 + k), (uint8_t)(0xF0 + k)});
    gh_poke(0x7E0D86, {0xEE, 0xEE});
    gh_poke(0x7E11D6, {0xEE});
  }
  // Puts a piece list at $00:A000 (terminated when `terminate`).
  static void put_list(uint16_t header, const std::vector<Piece> &pieces, bool terminate = true) {
    gh_put(0x00, kList, {(uint8_t)header, (uint8_t)(header >> 8)});
    uint16_t a = kList + 2;
    for (const Piece &p : pieces) {
      gh_put(0x00, a, {(uint8_t)p.x, (uint8_t)(p.x >> 8), p.y, (uint8_t)p.tile, (uint8_t)(p.tile >> 8)});
      a += 5;
    }
    if (terminate) gh_put(0x00, a, {0x80, 0x00});
  }
  static void params(uint16_t draw_x, uint8_t draw_y, uint16_t or_word) {
    gh_poke(0x7E0018, {(uint8_t)kList, (uint8_t)(kList >> 8), (uint8_t)draw_x, (uint8_t)(draw_x >> 8),
                       draw_y, 0x00, (uint8_t)or_word, (uint8_t)(or_word >> 8)});
  }
  static void draw(ZevazeFn *fn = bank_00_F468_M1X1) {
    g_cpu.x = kSlotX;
    uint64_t hits = interp_tier_hit_count();
    GhStateGuard g;
    ASSERT_EQ(jsr_call(fn), 0);
    // The slot's eight entries, its high-table word and its count of filled entries, the
    // drawer's parameters DP $18-$1F and the writer's cells DP $20-$21, $2A-$2F, $34-$35 only.
    // The slot drawer also keeps the drawing position in $11B6 and $11C6.
    bool drawer = fn == bank_00_F43F_M1X1;
    GhCells kept_x = drawer ? gh_wram(0x11B6) : gh_wram(0x0034), kept_y = drawer ? gh_wram(0x11C6) : gh_wram(0x0034);
    g.expect_only({gh_wram(kBlock, kBlock + 31), gh_wram(0x0D86, 0x0D87), gh_wram(0x11D6), gh_wram(0x0018, 0x0021),
                   gh_wram(0x002A, 0x002F), gh_wram(0x0034, 0x0035), kept_x, kept_y});
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.x, kSlotX);
  }
  static uint8_t entry(int k, int byte) { return gh_peek(kBlock + 4 * k + byte); }
};

TEST_F(VehicleOamTest, XSumIsNineBitsWithBitEightInTheHighWord) {
  struct Case {
    uint16_t draw_x, offset;
    uint8_t x_byte;
    int bit8;
  } cases[] = {
      {0x0000, 0xFFF8, 0xF8, 1},
      {0x00F0, 0x0010, 0x00, 1},
      {0x00F0, 0x000F, 0xFF, 0},
      {0x0200, 0x0010, 0x10, 0},
      {0x01F8, 0x0010, 0x08, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.draw_x * 0x10000 + c.offset);
    put_list(0x0000, {{c.offset, 0x20, 0x3A21}});
    params(c.draw_x, 0xF0, 0x0C40);
    draw();
    EXPECT_EQ(entry(0, 0), c.x_byte);
    EXPECT_EQ(entry(0, 1), 0x10) << "Y $F0 + $20 wraps";
    EXPECT_EQ(entry(0, 2), 0x61) << "tile ORed";
    EXPECT_EQ(entry(0, 3), 0x3E) << "attributes ORed";
    EXPECT_EQ(gh_peek16(0x7E0D86), c.bit8) << "entry 0's pair; the fill's pairs are 00";
    EXPECT_EQ(gh_peek(0x7E11D6), 1);
    EXPECT_EQ(g_cpu.a & 0xFF, 1);
  }
}

TEST_F(VehicleOamTest, TerminatorFillsTheRestWithTheCountAndKeepsTiles) {
  struct Case {
    const char *name;
    int pieces;
    uint16_t header;
  } cases[] = {
      {"first record ends the list", 0, 0xA5C3},
      {"three pieces", 3, 0x0000},
      {"header bits on a short list", 3, 0x8002},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::vector<Piece> pieces;
    for (int n = 0; n < c.pieces; n++) pieces.push_back({(uint16_t)(0x10 * n), (uint8_t)n, (uint16_t)(0x0100 * n + 0x10 + n)});
    put_list(c.header, pieces);
    params(0x0020, 0x40, 0x0000);
    draw();
    for (int k = 0; k < 8; k++) {
      SCOPED_TRACE(k);
      if (k < c.pieces) {
        EXPECT_EQ(entry(k, 0), 0x20 + 0x10 * k);
        EXPECT_EQ(entry(k, 1), 0x40 + k);
        EXPECT_EQ(entry(k, 2), 0x10 + k);
        EXPECT_EQ(entry(k, 3), k);
      } else {
        EXPECT_EQ(entry(k, 0), c.pieces) << "X byte = pieces drawn";
        EXPECT_EQ(entry(k, 1), 0x00);
        EXPECT_EQ(entry(k, 2), 0xE0 + k) << "tile kept";
        EXPECT_EQ(entry(k, 3), 0xF0 + k) << "attributes kept";
      }
    }
    EXPECT_EQ(gh_peek16(0x7E0D86), c.header) << "pairs 00, the header alone";
    EXPECT_EQ(gh_peek(0x7E11D6), c.pieces);
    EXPECT_EQ(entry(8, 0), 0xC8) << "the next block untouched";
  }
}

TEST_F(VehicleOamTest, EightPiecesStopWithoutATerminator) {
  std::vector<Piece> pieces;
  for (int n = 0; n < 9; n++) pieces.push_back({(uint16_t)(0x21 * n), (uint8_t)n, (uint16_t)(0x3000 + 0x11 * n)});
  put_list(0x0001, pieces, false);  // a ninth record, no terminator
  params(0x0080, 0x10, 0x0000);
  draw(bank_00_F468_M0X1);
  for (int k = 0; k < 8; k++) {
    EXPECT_EQ(entry(k, 0), (uint8_t)(0x80 + 0x21 * k)) << k;
    EXPECT_EQ(entry(k, 1), 0x10 + k) << k;
    EXPECT_EQ(entry(k, 2), 0x11 * k) << k;
    EXPECT_EQ(entry(k, 3), 0x30) << k;
  }
  // Sums $104-$167 for entries 4-7: X bit 8 in bits 8, 10, 12, 14; the header's bit 0
  // (entry 0's X bit 8).
  EXPECT_EQ(gh_peek16(0x7E0D86), 0x5501);
  EXPECT_EQ(gh_peek(0x7E11D6), 8);
  EXPECT_EQ(entry(8, 0), 0xC8);
  EXPECT_EQ(entry(8, 2), 0xE8);
}

TEST_F(VehicleOamTest, SlotDrawerTakesTheSlotsCells) {
  put_list(0x0010, {{0x0004, 0x08, 0x0203}, {0xFFFC, 0xF8, 0x0405}});
  gh_poke(0x7E0CB6, {(uint8_t)kList, (uint8_t)(kList >> 8)});
  gh_poke(0x7E0C76, {0xFE, 0x00});
  gh_poke(0x7E0C86, {0x30});
  gh_poke(0x7E0C46, {0x80, 0x30});
  draw(bank_00_F43F_M1X1);
  EXPECT_EQ(gh_peek(0x7E11B6), 0xFE);
  EXPECT_EQ(gh_peek(0x7E11C6), 0x30);
  const uint8_t want[2][4] = {{0x02, 0x38, 0x83, 0x32}, {0xFA, 0x28, 0x85, 0x34}};
  for (int k = 0; k < 2; k++)
    for (int b = 0; b < 4; b++) EXPECT_EQ(entry(k, b), want[k][b]) << k << " " << b;
  // $FE + 4 = $102: entry 0's X bit 8; header bit 4 (entry 2's X bit 8 forced).
  EXPECT_EQ(gh_peek16(0x7E0D86), 0x0011);
  EXPECT_EQ(gh_peek(0x7E11D6), 2);
}

// The drawing X is a word: its high byte comes from $0C71,X and decides X bit 8 of the
// entries. Every other slot cell holds a byte of the other parity, so a high byte taken from
// any of them would turn the bit over.
TEST_F(VehicleOamTest, SlotDrawerTakesTheDrawingXHighByteFromTheSlot) {
  struct Case {
    uint8_t x_high, fill;  // fill: the low bit of every other slot cell
    uint16_t high_word;    // entry 0's X bit 8 in bit 0
  } cases[] = {{0x01, 0, 0x0000}, {0x00, 1, 0x0001}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x_high);
    for (int a = 0x0C40; a < 0x0CD0; a++) gh_poke(0x7E0000 | a, {(uint8_t)((a * 2 + 0x40) | c.fill)});
    put_list(0x0000, {{0x0004, 0x08, 0x0203}});
    gh_poke(0x7E0CB6, {(uint8_t)kList, (uint8_t)(kList >> 8)});
    gh_poke(0x7E0C76, {0xFE, c.x_high});
    gh_poke(0x7E0C86, {0x30});
    gh_poke(0x7E0C46, {0x80, 0x30});
    draw(bank_00_F43F_M1X1);
    EXPECT_EQ(gh_peek16(0x7E001A), 0x00FE | c.x_high << 8) << "the drawing X word";
    EXPECT_EQ(gh_peek(0x7E11B6), 0xFE) << "the low byte kept for the next pass";
    // $xFE + 4: X byte $02, bit 8 from the high byte's carry.
    EXPECT_EQ(entry(0, 0), 0x02);
    EXPECT_EQ(entry(0, 1), 0x38);
    EXPECT_EQ(gh_peek16(0x7E0D86), c.high_word);
  }
}

// The slot drawer's own list (six LDA abs,X at 4, seven STA dp at 3, two STA abs,X at 5: 59)
// comes on top of the block writer it falls into, whatever the pieces.
TEST_F(VehicleOamTest, SlotDrawerCostsItsListOnTopOfTheWriter) {
  for (int n : {0, 2, 8}) {
    SCOPED_TRACE(n);
    std::vector<Piece> pieces;
    for (int k = 0; k < n; k++) pieces.push_back({(uint16_t)(0x10 * k), (uint8_t)(0x08 * k), (uint16_t)(0x0100 + k)});
    put_list(0x0010, pieces);
    gh_poke(0x7E0CB6, {(uint8_t)kList, (uint8_t)(kList >> 8)});
    gh_poke(0x7E0C76, {0x40, 0x00});
    gh_poke(0x7E0C86, {0x30});
    gh_poke(0x7E0C46, {0x00, 0x00});
    handler_state();
    g_cpu.x = kSlotX;
    uint64_t drawer = cycles_of(bank_00_F43F_M1X1);
    params(0x0040, 0x30, 0x0000);
    handler_state();
    g_cpu.x = kSlotX;
    uint64_t writer = cycles_of(bank_00_F468_M1X1);
    EXPECT_EQ(drawer, writer + 59);
  }
}

TEST_F(VehicleOamTest, MoverShiftsTheFilledEntriesOnly) {
  struct Case {
    uint8_t count;
    int moved;
  } cases[] = {{5, 5}, {1, 1}, {8, 8}, {0, 0}, {12, 8}, {0xFF, 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    TearDown();
    SetUp();
    gh_poke(0x7E11D6, {c.count});
    gh_poke(0x7E0030, {0x50, 0x00, 0x38});
    g_cpu.x = kSlotX;
    ASSERT_EQ(jsr_call(bank_00_F415_M1X1), 0);
    for (int k = 0; k < 9; k++) {
      bool moved = k < c.moved;
      EXPECT_EQ(entry(k, 0), (uint8_t)(0xC0 + k + (moved ? 0x50 : 0))) << k;
      EXPECT_EQ(entry(k, 1), (uint8_t)(0xD0 + k + (moved ? 0x38 : 0))) << k;
      EXPECT_EQ(entry(k, 2), 0xE0 + k);
      EXPECT_EQ(entry(k, 3), 0xF0 + k);
    }
    EXPECT_EQ(gh_peek16(0x7E0D86), 0xEEEE);
    EXPECT_EQ(g_cpu.x, kSlotX);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

}  // namespace
