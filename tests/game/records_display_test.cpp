// The course-records screens' cursor display ($03:8360/$8362/$8374 cell marks, $8FC5 queue
// sets, $8504 sprite blink, $83F9 sprite set-up): the queue entries they write, the tile-map
// word a cell ends with after the V-blank drain, the blink's pacing and the fixed sprites.
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/ram_cells.h"
#include "tests/game/routine_calls.h"

namespace {

// VRAM word address of cell c: distinct, so a wrong cell index shows.
uint16_t records_cell_vram(int c) { return (uint16_t)(0x2040 + 0x40 * c + c); }

// Fixture for the records display routines: SetUp writes a 16-word cell address table at $03:83A0
// and the two tile words at $03:839C, stubs $03:805B with an RTL, and records a baseline
// interpreter hit count.
struct RecordsDisplayTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Cells 0-15, the last being the exit cell; each word is stored low byte first, e.g. cell 7
    // gives $2040 + $1C0 + 7 = $2207.
    for (int c = 0; c < 16; c++)
      gh_put(0x03, (uint16_t)(0x83A0 + 2 * c), {(uint8_t)records_cell_vram(c), (uint8_t)(records_cell_vram(c) >> 8)});
    gh_put(0x03, 0x839C, {0x11, 0x22, 0x5A, 0x3C});  // cleared word $2211, marked word $3C5A
    gh_stub(0x03805B, kGhRtl);
    handler_state();
    // Baseline for the no-fallback check in expect_clean_exit; a test that expects one interpreted
    // instruction raises it first.
    hits_ = interp_tier_hit_count();
  }
  void expect_clean_exit(uint8_t m = 1, uint8_t x = 1) {
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, m);
    EXPECT_EQ(g_cpu.flag_x, x);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(interp_tier_hit_count(), hits_) << "no interpreter fallback";
  }
  // One 8-byte transfer queue entry at $0420 + 8n, read back as four little-endian words: VRAM
  // address, source address, source bank and byte count.
  struct Entry {
    uint16_t vram, source, bank, count;
  };
  static Entry entry(int n) {
    uint16_t at = (uint16_t)(0x0420 + 8 * n);
    return {peek16(at), peek16(at + 2), peek16(at + 4), peek16(at + 6)};
  }
  uint64_t hits_ = 0;
};

// Marks fill entry 0 from the marked word at $839E, and clears fill entry 1 from the cleared word
// at $839C; $03:8362 takes its cell from A rather than from the cursor at $F2. In the 16-bit case
// the cursor word is $8009, and doubling it drops bit 15, leaving $0012, the table offset of cell
// 9.
TEST_F(RecordsDisplayTest, CellMarksWriteOneQueueEntryEach) {
  struct {
    const char *name;
    GhAlias *alias;
    uint8_t m;
    uint8_t cursor, cursor_high, a;
    int entry;
    int cell;
    uint16_t source;
  } const kCases[] = {
      {"mark the cursor cell", bank_03_8374, 1, 6, 0x00, 0x0E, 0, 6, 0x839E},
      {"mark with 16-bit A keeps the low byte of the doubled word", bank_03_8374, 0, 9, 0x80, 0, 0, 9, 0x839E},
      {"mark the exit cell", bank_03_8374, 1, 15, 0x00, 0, 0, 15, 0x839E},
      {"clear the cursor cell", bank_03_8360, 1, 4, 0x00, 0x0B, 1, 4, 0x839C},
      {"clear the cell in A", bank_03_8362, 1, 4, 0x00, 0x0B, 1, 11, 0x839C},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    // All three entries ($0420-$0437) start as $EE, so the untouched entry and any stray write
    // show.
    for (uint16_t a = 0x0420; a < 0x0438; a++) poke(a, {0xEE});
    poke(0x00F2, {c.cursor, c.cursor_high});
    // The count byte $9F starts at 0 and the byte after it holds $77; the count must end as 2 with
    // $A0 unchanged.
    poke(0x009F, {0x00, 0x77});
    handler_state();
    set_mx(c.m, 1);
    g_cpu.a = c.a;
    // The guard snapshots memory so expect_only can check that only the written entry's 8 bytes
    // and $9F changed.
    GhStateGuard g;
    call_jsr(c.alias);
    expect_clean_exit();
    g.expect_only({gh_wram(0x0420u + 8 * c.entry, 0x0427u + 8 * c.entry), gh_wram(0x009F)});
    Entry e = entry(c.entry);
    EXPECT_EQ(e.vram, records_cell_vram(c.cell));
    EXPECT_EQ(e.source, c.source);
    EXPECT_EQ(e.bank, 0x0003);
    EXPECT_EQ(e.count, 0x0002);
    EXPECT_EQ(peek(0x009F), 2);
    EXPECT_EQ(peek(0x00A0), 0x77) << "the count is a byte";
    EXPECT_EQ(peek16((uint16_t)(0x0420 + 8 * (1 - c.entry))), 0xEEEE) << "the other entry is left";
  }
}

// A selection frame in which the cursor does not move: clear (entry 1) then mark (entry 0) of
// the same cell; the drain applies entry 1 first, so the cell ends marked.
TEST_F(RecordsDisplayTest, ClearThenMarkOfOneCellLeavesItMarked) {
  // Zero cell 7's VRAM word so the final $3C5A can only come from the drain.
  gh_vram_fill(records_cell_vram(7), 1, 0x0000);
  poke(0x00F2, {7});
  call_jsr(bank_03_8360);
  handler_state();
  call_jsr(bank_03_8374);
  expect_clean_exit();
  handler_state();
  // The drain at $00:84E0 is entered with 16-bit A and 8-bit index registers; it empties the
  // queue, leaving $9F at 0.
  set_mx(0, 1);
  call_jsr(bank_00_84E0);
  EXPECT_EQ(gh_vram(records_cell_vram(7)), 0x3C5A);
  EXPECT_EQ(peek(0x009F), 0);
}

// $03:8FC5 copies 24 bytes, three entries, from $03:8FDE + Y to $0420, stores A at $9F (a word
// when M is clear) and calls $03:805B once.
TEST_F(RecordsDisplayTest, QueueSetLoaderCopiesThreeEntriesAndRequestsTheSound) {
  struct {
    uint8_t m, x;
    uint16_t a, y;
  } const kCases[] = {{1, 1, 0x1702, 0x40}, {1, 1, 0x0003, 0x00}, {0, 0, 0x5502, 0x0018}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.y);
    // Each source byte is $90 plus its offset, so entry byte i must read $90 + Y + i, e.g. $D0 at
    // $0420 when Y is $40.
    for (int i = 0; i < 0x60; i++) gh_put_byte(0x03, (uint16_t)(0x8FDE + i), (uint8_t)(0x90 + i));
    poke(0x009F, {0xEE, 0xEE});
    handler_state();
    set_mx(c.m, c.x);
    g_cpu.a = c.a;
    g_cpu.y = c.y;
    gh_record(true);
    GhStateGuard g;
    call_jsr(bank_03_8FC5);
    expect_clean_exit();
    g.expect_only({gh_wram(0x0420, 0x0437), gh_wram(0x009F, c.m ? 0x009F : 0x00A0)});
    EXPECT_EQ(stub_count("bank_03_805B"), 1);
    gh_record(false);
    for (int i = 0; i < 24; i++) EXPECT_EQ(peek((uint16_t)(0x0420 + i)), (uint8_t)(0x90 + c.y + i)) << i;
    EXPECT_EQ(peek(0x009F), (uint8_t)c.a);
    EXPECT_EQ(peek(0x00A0), c.m ? 0xEE : (uint8_t)(c.a >> 8)) << "a word store with 16-bit A";
  }
}

// X = $0100 puts the first of the five attribute bytes at $0303, OAM entry 64 in the low-table
// copy at $0200. Frames whose low three bits are nonzero leave the bytes alone; frame $08 sets all
// five to $32 and frame $F0 sets them to $30, whatever they held before.
TEST_F(RecordsDisplayTest, BlinkTogglesThePaletteBitEveryEighthFrame) {
  const uint16_t x = 0x0100;  // entries 64-68
  const uint8_t before[5] = {0x30, 0x31, 0xC5, 0x00, 0xFF};
  for (int i = 0; i < 5; i++) poke((uint16_t)(0x0203 + x + 4 * i), {before[i]});
  poke(0x0202 + x, {0x44});
  auto blink = [&](uint8_t frame) {
    poke(0x0051, {frame});
    handler_state();
    set_mx(1, 0);
    g_cpu.x = x;
    call_jsr(bank_03_8504);
    expect_clean_exit(1, 0);
  };
  for (uint8_t frame : {1, 7, 0x0F, 0x89}) {
    blink(frame);
    for (int i = 0; i < 5; i++) EXPECT_EQ(peek((uint16_t)(0x0203 + x + 4 * i)), before[i]) << int(frame);
  }
  blink(0x08);
  for (int i = 0; i < 5; i++) EXPECT_EQ(peek((uint16_t)(0x0203 + x + 4 * i)), 0x32) << i;
  EXPECT_EQ(peek(0x0202 + x), 0x44) << "tile untouched";
  EXPECT_EQ(peek(0x0217 + x), 0x00) << "sixth entry untouched";
  blink(0xF0);
  for (int i = 0; i < 5; i++) EXPECT_EQ(peek((uint16_t)(0x0203 + x + 4 * i)), 0x30) << i;
}

// $03:83F9 copies 44 bytes (entries 0-10) from $0B:EE68 to $0200 and 32 bytes (entries 120-127)
// from $0B:EC44 to $03E0, calls the stubbed $03:8015 once and sets the high-table word $041E to
// $AAAA; it is run with 8-bit and with 16-bit registers.
TEST_F(RecordsDisplayTest, SpriteSetUpCopiesTheFixedEntries) {
  for (int i = 0; i < 44; i++) gh_put_byte(0x0B, (uint16_t)(0xEE68 + i), (uint8_t)(0x40 + i));
  for (int i = 0; i < 32; i++) gh_put_byte(0x0B, (uint16_t)(0xEC44 + i), (uint8_t)(0xA0 + i));
  for (uint8_t m : {1, 0}) {
    SCOPED_TRACE(int(m));
    // Sentinels on the byte after the first block and the byte before the second catch an overlong
    // copy.
    poke(0x0200 + 44, {0x5E});
    poke(0x03DF, {0x5E});
    handler_state();
    set_mx(m, m);
    gh_record(true);
    gh_stub(0x038015, kGhRtl);
    call_jsr(bank_03_83F9);
    expect_clean_exit();
    EXPECT_EQ(stub_count("bank_03_8015"), 1);
    gh_record(false);
    for (int i = 0; i < 44; i++) EXPECT_EQ(peek((uint16_t)(0x0200 + i)), (uint8_t)(0x40 + i)) << i;
    for (int i = 0; i < 32; i++) EXPECT_EQ(peek((uint16_t)(0x03E0 + i)), (uint8_t)(0xA0 + i)) << i;
    EXPECT_EQ(peek(0x0200 + 44), 0x5E);
    EXPECT_EQ(peek(0x03DF), 0x5E);
    // $041E-$041F cover entries 120-127 at two bits each; $AA sets the size bit and clears X bit 8
    // in every pair.
    EXPECT_EQ(peek16(0x041E), 0xAAAA);
  }
}

// With the real OAM reset: entries 0-10 keep the reset's high-table bits (X bit 8 set,
// large), entries 120-127 are large with X bit 8 clear.
TEST_F(RecordsDisplayTest, SpriteSetUpAfterTheRealReset) {
  // $6B is the RTL opcode: the real $03:8015 reaches this address, which runs in the interpreter,
  // so the expected hit count goes up by one.
  gh_put(0x00, 0x86FC, {0x6B});  // the veneers' RTL, run by the interpreter
  call_jsr(bank_03_83F9);
  hits_ += 1;
  expect_clean_exit();
  // $FF in $0400, $0402 and $041D sets both bits for entries 0-3, 8-11 and 116-119, as the reset
  // left them.
  EXPECT_EQ(peek(0x0400), 0xFF);
  EXPECT_EQ(peek(0x0402), 0xFF);
  EXPECT_EQ(peek(0x041D), 0xFF);
  EXPECT_EQ(peek(0x041E), 0xAA);
  EXPECT_EQ(peek(0x041F), 0xAA);
}

}  // namespace
