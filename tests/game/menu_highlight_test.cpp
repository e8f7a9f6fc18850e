// The selection screens' highlight routines: the row highlight's queue entry by cursor,
// DP $F0 and blink phase, the prepared fill sets and row entries copied from bank $03, and the
// cursor sprite with its label (including the carry of the label's position word).
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/rom_bytes.h"

namespace {

// Fixture that builds the bank-$03 tables these routines read. $88A2 holds four VRAM words and
// $88AA four row sources. $893D, $899A and $89E1 hold pointers into a block at $9100, where byte
// $9100+i is i*3+1. WRAM $0420-$042F is filled with $EE so any byte a routine leaves alone keeps
// that value.
struct MenuHighlightTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    const uint16_t vram[] = {0x1100, 0x1220, 0x1340, 0x1460};
    const uint16_t rows[] = {0xA000, 0xA10E, 0xA21C, 0xA32A};
    for (int i = 0; i < 4; i++) {
      put16(0x03, (uint16_t)(0x88A2 + 2 * i), vram[i]);
      put16(0x03, (uint16_t)(0x88AA + 2 * i), rows[i]);
    }
    // Prepared sets: 12-byte fill sets for $893D (4) and $899A (3), 8-byte entries for $89E1.
    for (int i = 0; i < 4; i++) put16(0x03, (uint16_t)(0x893D + 2 * i), (uint16_t)(0x9100 + 0x10 * i));
    for (int i = 0; i < 3; i++) put16(0x03, (uint16_t)(0x899A + 2 * i), (uint16_t)(0x9140 + 0x10 * i));
    for (int i = 0; i < 4; i++) put16(0x03, (uint16_t)(0x89E1 + 2 * i), (uint16_t)(0x9180 + 0x08 * i));
    for (int i = 0; i < 0xA0; i++) gh_put_byte(0x03, (uint16_t)(0x9100 + i), (uint8_t)(i * 3 + 1));
    for (int a = 0x0420; a < 0x0430; a++) gh_poke(0x7E0000 + a, {0xEE});
    set_mx(1, 1);
  }
  // Runs fn as a JSR from 8-bit code with the carry set and checks that P comes back.
  static void run(ZevazeFn *fn) {
    g_cpu.flag_c = 1;
    cpu_pack_flags(&g_cpu);
    // The carry is set before P is packed and saved, so the later check covers the carry as well
    // as the M/X widths.
    uint8_t p = g_cpu.p;
    cycles_of(fn);
    EXPECT_EQ(g_cpu.p, p);
    EXPECT_EQ(g_cpu.db, 0);
  }
  // Mirrors the fill of $9100; for example, $9110 gives $10*3+1 = $31.
  static uint8_t rom_set_byte(uint16_t addr) { return (uint8_t)((addr - 0x9100) * 3 + 1); }
};

// The VRAM word follows the cursor. The source index is DP $F0/2, plus 2 when blinking and frame
// bit 2 is set. For example, cursor 1, DP $F0 2, frame $04 gives index 3, $A32A, but frame $0B
// (bit 2 clear) gives index DP $F0/2. The non-blinking routine ignores the frame.
TEST_F(MenuHighlightTest, RowHighlightQueuesTheEntrysRowByBlinkPhaseAndDpF0) {
  struct Row {
    bool blinking;
    uint8_t cursor, f0, frame;
    uint16_t vram, source;
  };
  const Row rows[] = {
      {true, 1, 2, 0x00, 0x1220, 0xA10E},  {true, 1, 2, 0x04, 0x1220, 0xA32A},
      {true, 3, 0, 0x00, 0x1460, 0xA000},  {true, 3, 0, 0xFC, 0x1460, 0xA21C},
      {true, 0, 0, 0x0B, 0x1100, 0xA000},  {false, 2, 2, 0x04, 0x1340, 0xA10E},
      {false, 0, 0, 0xFF, 0x1100, 0xA000},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.blinking << " " << int(r.cursor) << " " << int(r.f0) << " "
                                    << int(r.frame));
    gh_poke(0x7E0051, {r.frame});
    gh_poke(0x7E005A, {r.cursor});
    gh_poke(0x7E00F0, {r.f0});
    // $83 is stale, so the check that it ends as $01 shows the routine overwrote it.
    gh_poke(0x7E009F, {0x83});
    GhStateGuard g;
    run(r.blinking ? bank_03_886A_M1X1 : bank_03_8873_M1X1);
    g.expect_only({gh_wram(0x0420, 0x0427), gh_wram(0x009F)});
    EXPECT_EQ(gh_peek16(0x7E0420), r.vram);
    EXPECT_EQ(gh_peek16(0x7E0422), r.source);
    EXPECT_EQ(gh_peek16(0x7E0424), 0x0003);
    EXPECT_EQ(gh_peek16(0x7E0426), 0x000E);
    EXPECT_EQ(gh_peek(0x7E0428), 0xEE);
    EXPECT_EQ(gh_peek(0x7E009F), 0x01);
  }
}

// $8919 picks set X/2, plus 1 when frame bit 3 is set, and stores X in DP $00; cursor 3 with X 0
// and frame $08 gives $9110. $8975 picks by cursor and writes Y = $58 + $10*cursor to $0201. $89C4
// copies 8-byte entries at $9180 + 8*cursor and leaves a count of $01 rather than $83.
TEST_F(MenuHighlightTest, PreparedSetsAreCopiedWhole) {
  struct Row {
    ZevazeFn *fn;
    uint8_t x, cursor, frame;
    uint16_t source;
    int bytes;
    uint8_t count;
    int cursor_y;  // $0201 after $8975, else -1
  };
  const Row rows[] = {
      {bank_03_8919_M1X1, 0, 3, 0x00, 0x9100, 12, 0x83, -1},
      {bank_03_8919_M1X1, 0, 3, 0x08, 0x9110, 12, 0x83, -1},
      {bank_03_8919_M1X1, 4, 0, 0x07, 0x9120, 12, 0x83, -1},
      {bank_03_8919_M1X1, 4, 0, 0xF8, 0x9130, 12, 0x83, -1},
      {bank_03_8975_M1X1, 9, 0, 0x08, 0x9140, 12, 0x83, 0x58},
      {bank_03_8975_M1X1, 9, 1, 0x08, 0x9150, 12, 0x83, 0x68},
      {bank_03_8975_M1X1, 9, 2, 0x00, 0x9160, 12, 0x83, 0x78},
      {bank_03_89C4_M1X1, 9, 0, 0x08, 0x9180, 8, 0x01, -1},
      {bank_03_89C4_M1X1, 9, 3, 0x08, 0x9198, 8, 0x01, -1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.source);
    // Refilling each row makes the byte just past the copied set prove that the copy stops there.
    for (int a = 0x0420; a < 0x0430; a++) gh_poke(0x7E0000 + a, {0xEE});
    gh_poke(0x7E0000, {0x55});
    gh_poke(0x7E0201, {0x33});
    gh_poke(0x7E0051, {r.frame});
    gh_poke(0x7E005A, {r.cursor});
    g_cpu.x = r.x;
    GhStateGuard g;
    run(r.fn);
    // Each routine is allowed a different extra byte to change: $0201 for $8975, DP $00 for $8919,
    // none for $89C4.
    if (r.cursor_y >= 0)
      g.expect_only({gh_wram(0x0420, 0x0420u + r.bytes - 1), gh_wram(0x009F), gh_wram(0x0201)});
    else if (r.fn == bank_03_8919_M1X1)
      g.expect_only({gh_wram(0x0420, 0x0420u + r.bytes - 1), gh_wram(0x009F), gh_wram(0x0000)});
    else
      g.expect_only({gh_wram(0x0420, 0x0420u + r.bytes - 1), gh_wram(0x009F)});
    for (int i = 0; i < r.bytes; i++) EXPECT_EQ(gh_peek(0x7E0420 + i), rom_set_byte((uint16_t)(r.source + i))) << i;
    EXPECT_EQ(gh_peek(0x7E0420 + r.bytes), 0xEE);
    EXPECT_EQ(gh_peek(0x7E009F), r.count);
    EXPECT_EQ(gh_peek(0x7E0201), r.cursor_y < 0 ? 0x33 : r.cursor_y);
    EXPECT_EQ(gh_peek(0x7E0000), r.fn == bank_03_8919_M1X1 ? r.x : 0x55) << "DP $00";
  }
}

// The cursor indexes the position table at $8A9E into $0200, and $0202 is always $732F. With a
// nonzero label word, entries 1 and 2 get X/Y = pos + $FB10 and that value + 8, with tile words
// label and label + 1, and the fill byte is $2C. A zero label gives fill byte $08.
TEST_F(MenuHighlightTest, CursorAndLabel) {
  struct Row {
    uint8_t cursor;
    uint16_t pos, label;
    uint16_t e1, e2;  // entries 1 and 2's X/Y words
    uint8_t fill;
  };
  // Label fill entry: VRAM $5A40, 6 bytes, fill byte $2C.
  const Row rows[] = {
      {0, 0x4030, 0x2C41, 0x3B40, 0x3B48, 0x2C},
      {1, 0x6050, 0x0000, 0, 0, 0x08},
      {4, 0x80F4, 0x3050, 0x7C04, 0x7C0C, 0x2C},  // X past $F0: the low byte carries, Y - 4
      {2, 0x2010, 0x0000, 0, 0, 0x08},
  };
  put16(0x03, 0x8AB2, 0x5A40);
  gh_put(0x03, 0x8AB4, {0x06, 0x2C});
  const uint16_t pos[] = {0x4030, 0x6050, 0x2010, 0x1111, 0x80F4};
  const uint16_t labels[] = {0x2C41, 0x0000, 0x0000, 0x2222, 0x3050};
  for (int i = 0; i < 5; i++) {
    put16(0x03, (uint16_t)(0x8A9E + 2 * i), pos[i]);
    put16(0x03, (uint16_t)(0x8AA8 + 2 * i), labels[i]);
  }
  for (const Row &r : rows) {
    SCOPED_TRACE(int(r.cursor));
    for (int a = 0x0200; a < 0x020C; a++) gh_poke(0x7E0000 + a, {0xEE});
    gh_poke(0x7E005A, {r.cursor});
    run(bank_03_8A49_M1X1);
    EXPECT_EQ(gh_peek(0x7E009F), 0x81);
    EXPECT_EQ(gh_peek16(0x7E0420), 0x5A40);
    EXPECT_EQ(gh_peek(0x7E0422), 0x06);
    EXPECT_EQ(gh_peek(0x7E0423), r.fill);
    EXPECT_EQ(gh_peek16(0x7E0200), r.pos);
    EXPECT_EQ(gh_peek16(0x7E0202), 0x732F);
    if (r.label) {
      EXPECT_EQ(gh_peek16(0x7E0204), r.e1);
      EXPECT_EQ(gh_peek16(0x7E0208), r.e2);
      // For pos $80F4: $F4 + $10 carries, so the word is $7C04; Y drops by 4 to $7C and X wraps to
      // $04.
      EXPECT_EQ(gh_peek16(0x7E0206), r.label);
      EXPECT_EQ(gh_peek16(0x7E020A), r.label + 1);
    } else {
      // X still follows the cursor; Y below the screen; tile words kept.
      uint16_t e1 = (uint16_t)(r.pos + 0xFB10);
      EXPECT_EQ(gh_peek(0x7E0204), (uint8_t)e1);
      EXPECT_EQ(gh_peek(0x7E0205), 0xF0);
      EXPECT_EQ(gh_peek(0x7E0208), (uint8_t)(e1 + 8));
      EXPECT_EQ(gh_peek(0x7E0209), 0xF0);
      EXPECT_EQ(gh_peek16(0x7E0206), 0xEEEE);
      EXPECT_EQ(gh_peek16(0x7E020A), 0xEEEE);
    }
  }
}

}  // namespace
