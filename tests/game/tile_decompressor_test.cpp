// The tile-graphics decompressor: the VRAM words of each block kind, headers with a count of 0,
// the VRAM address wrap, stream offsets at or above $8000 and what it leaves in the registers.
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"

#include <vector>

namespace {

struct DecompressorTest : GameTest {
  // Runs the decompressor with 16-bit index registers: X = base, Y = offset (REP #$10; LDX; LDY;
  // JSL $039717; RTS).
  static void run(uint16_t base, uint16_t offset, uint8_t entry_db = 0) {
    // The entry DB is set only so the checks below can show that the decompressor leaves DB at $00
    // whatever it was at entry.
    g_cpu.db = entry_db;
    // Snapshots the interpreter fallback count; an unchanged count afterwards means the whole call
    // ran in generated code.
    uint64_t hits = interp_tier_hit_count();
    // After REP #$10 the LDX and LDY immediates are two bytes each, so base and offset go in low
    // byte first.
    run_from_top({0xC2, 0x10, 0xA2, (uint8_t)base, (uint8_t)(base >> 8), 0xA0, (uint8_t)offset,
              (uint8_t)(offset >> 8), 0x22, 0x17, 0x97, 0x03, 0x60});
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, kBalancedS);
    EXPECT_EQ(g_cpu.db, 0) << "DB is $00 whatever it was";
    EXPECT_EQ(g_cpu.flag_m, 1) << "P as at entry";
    EXPECT_EQ(g_cpu.flag_x, 0) << "P as at entry";
  }
  // Offsets are relative to $0F:8000, so offset $0010 puts byte i at $0F:8010 + i.
  static void put_stream(uint16_t offset, const std::vector<uint8_t> &bytes) {
    for (size_t i = 0; i < bytes.size(); i++) gh_put_byte(0x0F, (uint16_t)(0x8000 + offset + i), bytes[i]);
  }
  // Bytes step by 3, e.g. pattern(3, 0x10) gives $10 $13 $16, so each byte in a block differs and
  // a misplaced one shows.
  static std::vector<uint8_t> pattern(int n, uint8_t first) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; i++) v.push_back((uint8_t)(first + 3 * i));
    return v;
  }
};

TEST_F(DecompressorTest, EachKindWritesItsDocumentedWords) {
  // The block sizes are 32, 8, 16 and 24 bytes for kinds 0 to 3.
  std::vector<uint8_t> k0 = pattern(32, 0x10), k1 = pattern(8, 0x81), k2 = pattern(16, 0x22), k3 = pattern(24, 0x05);
  // Headers $01, $41, $81 and $C1 are kinds 0 to 3 with one block each. The second byte is the
  // tile, 16 words apart, so tile 2 lands at $4000 + 2 * 16 = $4020.
  std::vector<uint8_t> s = {0x01, 0x02};
  s.insert(s.end(), k0.begin(), k0.end());
  s.insert(s.end(), {0x41, 0x03});
  s.insert(s.end(), k1.begin(), k1.end());
  s.insert(s.end(), {0x81, 0x04});
  s.insert(s.end(), k2.begin(), k2.end());
  s.insert(s.end(), {0xC1, 0x05});
  s.insert(s.end(), k3.begin(), k3.end());
  s.push_back(0x00);
  put_stream(0x0010, s);
  // The $AAAA fill lets the checks on $401F and $4060 show that nothing was written just before
  // tile 2 or just after tile 5.
  gh_vram_fill(0x4000, 0x100, 0xAAAA);
  gh_record(true);
  GhStateGuard g;
  run(0x4000, 0x0010);
  // The blocks' VRAM words, the decompressor's direct-page cells, the kind-3 row masks at
  // $0480-$0487 and the VRAM port only.
  g.expect_only({gh_vram_words(0x4020, 0x405F), gh_wram(0x0000, 0x00FF), gh_wram(0x0480, 0x0487),
                 gh_regs(0x2115, 0x2119)});
  EXPECT_EQ(g_cpu.y, 0x0010 + s.size() - 1) << "Y on the $00 header";
  for (int r = 0; r < 8; r++) {
    EXPECT_EQ(gh_vram(0x4020 + r), k0[2 * r] | k0[2 * r + 1] << 8) << "kind 0, row " << r;
    EXPECT_EQ(gh_vram(0x4028 + r), k0[16 + 2 * r] | k0[17 + 2 * r] << 8) << "kind 0, row " << r;
    // Kind 1 leaves the first eight words zero and puts each of its 8 bytes in the high byte of
    // the next eight.
    EXPECT_EQ(gh_vram(0x4030 + r), 0x0000) << "kind 1, row " << r;
    EXPECT_EQ(gh_vram(0x4038 + r), k1[r] << 8) << "kind 1, row " << r;
    EXPECT_EQ(gh_vram(0x4040 + r), k2[2 * r] | k2[2 * r + 1] << 8) << "kind 2, row " << r;
    EXPECT_EQ(gh_vram(0x4048 + r), 0x0000) << "kind 2, row " << r;
    EXPECT_EQ(gh_vram(0x4050 + r), k3[2 * r] | k3[2 * r + 1] << 8) << "kind 3, row " << r;
    // With k3[0] = $05, k3[1] = $08 and k3[16] = $35, row 0 is $35 | ($35 | $05 | $08) << 8 =
    // $3D35.
    EXPECT_EQ(gh_vram(0x4058 + r), k3[16 + r] | (k3[16 + r] | k3[2 * r] | k3[2 * r + 1]) << 8) << "kind 3, row " << r;
  }
  EXPECT_EQ(gh_vram(0x401F), 0xAAAA);
  EXPECT_EQ(gh_vram(0x4060), 0xAAAA);
  EXPECT_EQ(gh_peek16(0x7E00F9), 0x4000);
  EXPECT_EQ(gh_peek(0x7E00F8), 0) << "the last header's count ran out";
  // Four headers each write both VMADD bytes, giving 8 writes.
  EXPECT_EQ(gh_count_writes(0x2116, 0x2117), 8) << "one VMADD per header";
  int vmain = gh_find_write(0x2115, 0);
  ASSERT_GE(vmain, 0);
  // VMAIN $80 steps the address after each high-byte write.
  EXPECT_EQ(gh_log()[vmain].value, 0x80);
}

// Block a is all $FF, so any leak of its planes into block b would show in b's OR row.
TEST_F(DecompressorTest, SecondKindThreeBlockUsesOnlyItsOwnPlanes) {
  std::vector<uint8_t> s = {0xC2, 0x00};
  std::vector<uint8_t> a(24, 0xFF), b(24, 0x00);
  b[16] = 0x01;  // plane 2 of row 0 only
  s.insert(s.end(), a.begin(), a.end());
  s.insert(s.end(), b.begin(), b.end());
  s.push_back(0x00);
  put_stream(0x0000, s);
  run(0x1000, 0x0000);
  EXPECT_EQ(gh_vram(0x1008), 0xFFFF);
  // In row 0 only b[16] is set, so the low byte is $01 and the OR gives a high byte of $01.
  EXPECT_EQ(gh_vram(0x1018), 0x0101) << "row 0: plane 3 from plane 2 alone";
  for (int r = 1; r < 8; r++) EXPECT_EQ(gh_vram(0x1018 + r), 0x0000) << r;
}

TEST_F(DecompressorTest, CountZeroMeansTwoHundredFiftySixBlocks) {
  std::vector<uint8_t> s = {0x80, 0x00};
  // 256 blocks of kind 2 at 16 bytes each make 4096 bytes.
  for (int i = 0; i < 4096; i++) s.push_back((uint8_t)(i * 5 + 1));
  s.push_back(0x00);
  put_stream(0x0100, s);
  gh_vram_fill(0x1000, 1, 0xAAAA);
  run(0x0000, 0x0100);
  // The offset plus 2 header bytes plus 4096 data bytes lands Y on the end byte.
  EXPECT_EQ(g_cpu.y, 0x0100 + 2 + 4096);
  EXPECT_EQ(gh_vram(0x0000), s[2] | s[3] << 8);
  EXPECT_EQ(gh_vram(0x0FF7), s[2 + 4094] | s[2 + 4095] << 8) << "tile 255, row 7";
  EXPECT_EQ(gh_vram(0x0FFF), 0x0000);
  EXPECT_EQ(gh_vram(0x1000), 0xAAAA) << "nothing past tile 255";
}

TEST_F(DecompressorTest, TileAddressWrapsAtSixteenBits) {
  put_stream(0x0000, {0x41, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0x00});
  gh_record(true);
  // $F100 + $FF * 16 = $100F0, which keeps 16 bits as $00F0. Kind 1 then writes zeros at
  // $00F0-$00F7 and the bytes 1 to 8 as high bytes from $00F8.
  run(0xF100, 0x0000);
  int lo = gh_find_write(0x2116, 0), hi = gh_find_write(0x2117, 0);
  ASSERT_GE(lo, 0);
  ASSERT_GE(hi, 0);
  EXPECT_EQ(gh_log()[lo].value, 0xF0);
  EXPECT_EQ(gh_log()[hi].value, 0x00);
  EXPECT_EQ(gh_vram(0x00F8), 0x0100);
  EXPECT_EQ(gh_vram(0x00FF), 0x0800);
}

TEST_F(DecompressorTest, OffsetsFromEightThousandReadTheNextBankThroughTheBus) {
  // $0F:8000 + $8200 = $10:0200, low work RAM in bank $10.
  gh_poke(0x7E0200, {0x41, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x00});
  run(0x2000, 0x8200, 0x03);
  // $8200 + 2 header bytes + 8 data bytes gives $820A.
  EXPECT_EQ(g_cpu.y, 0x820A);
  EXPECT_EQ(gh_vram(0x2028), 0x1100);
  EXPECT_EQ(gh_vram(0x202F), 0x8800);
}

TEST_F(DecompressorTest, EmptyStreamSetsOnlyTheModeAndTheBase) {
  put_stream(0x0040, {0x00});
  gh_record(true);
  run(0x6000, 0x0040, 0x0F);
  EXPECT_EQ(g_cpu.y, 0x0040);
  EXPECT_EQ(gh_peek16(0x7E00F9), 0x6000);
  EXPECT_EQ(gh_count_writes(0x2116, 0x2119), 0);
  // VMAIN is written even when the stream is empty, yet no VMADD or data writes happen.
  EXPECT_GE(gh_find_write(0x2115, 0), 0);
}

TEST_F(DecompressorTest, EightBitEntryKeepsItsWidths) {
  put_stream(0x0020, {0x41, 0x01, 9, 9, 9, 9, 9, 9, 9, 9, 0x00});
  // Without REP, X and Y stay 8-bit, so the immediates are one byte each. Tile 1 from base $40
  // starts at $50, and kind 1's high half starts at $58.
  run_from_top({0xA2, 0x40, 0xA0, 0x20, 0x22, 0x17, 0x97, 0x03, 0x60});  // LDX #$40; LDY #$20; JSL; RTS
  EXPECT_EQ(g_cpu.flag_x, 1);
  EXPECT_EQ(g_cpu.y, 0x2A);
  EXPECT_EQ(gh_vram(0x0058), 0x0900);
}

}  // namespace

namespace {

// The entry alias runs the generated routine for M0X0, M1X0 and M1X1 and the interpreter for
// M0X1, which has no variant.
TEST_F(DecompressorTest, AliasRunsTheInterpreterForSixteenBitAccumulatorWithEightBitIndex) {
  // Only the interpreter executes these ROM bytes, so the $42 it stores at $0102 marks an
  // interpreted run.
  gh_put(0x03, 0x9717, {0xA9, 0x42, 0x00, 0x8D, 0x02, 0x01, 0x6B});  // LDA #$0042; STA $0102; RTL
  put_stream(0x0000, {0x00});
  struct Case {
    uint8_t m, x;
    bool interpreted;
  };
  for (Case c : {Case{0, 1, true}, Case{0, 0, false}, Case{1, 0, false}, Case{1, 1, false}}) {
    gh_poke(0x7E0102, {0});
    gh_poke(0x7E00F9, {0, 0});
    g_cpu.s = 0x01FF;
    g_cpu.flag_m = c.m;
    g_cpu.flag_x = c.x;
    g_cpu.x = 0x34;
    g_cpu.y = 0;
    // A bank byte plus a 16-bit address form the 3-byte frame a JSL leaves, so the RTL returns S
    // to $01FF.
    zv_push8(&g_cpu, 0x00);
    zv_push16(&g_cpu, 0x8FFF);
    g_cpu.pushed_return_size = 3;
    bank_03_9717(&g_cpu);
    EXPECT_EQ(gh_peek(0x7E0102), c.interpreted ? 0x42 : 0x00) << (int)c.m << (int)c.x;
    // The generated variants store X ($34) as the base at $F9, while the marker code never touches
    // it.
    EXPECT_EQ(gh_peek(0x7E00F9), c.interpreted ? 0x00 : 0x34) << (int)c.m << (int)c.x;
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
  g_cpu.flag_m = g_cpu.flag_x = 1;
}

}  // namespace
