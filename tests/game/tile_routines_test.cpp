// The tile-map decompressor, the tile expansions and the VRAM writers of bank $03.
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

struct TileTest : GameTest {};

std::vector<uint16_t> image_words(int n) {
  std::vector<uint16_t> out;
  for (int i = 0; i < n; i++) out.push_back(gh_peek16(0x7F3000 + 2 * i));
  return out;
}
std::vector<uint16_t> vram_words(uint16_t from, int n) {
  std::vector<uint16_t> out;
  for (int i = 0; i < n; i++) out.push_back(gh_vram((uint16_t)(from + i)));
  return out;
}
std::vector<uint16_t> repeat(uint16_t w, int n) { return std::vector<uint16_t>(n, w); }
std::vector<uint16_t> cat(std::vector<uint16_t> a, const std::vector<uint16_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs the decompressor on a stream placed at $0F:8000 + offset, entered with 8-bit A, 16-bit
// index registers and DB = $03. The fixture stores X, Y, P and DB after the call at
// $1F00-$1F05.
void decompress(uint16_t offset, const std::vector<uint8_t> &stream) {
  for (size_t i = 0; i < stream.size(); i++) gh_put_byte(0x0F, (uint16_t)(0x8000 + offset + i), stream[i]);
  // LDA #$03; PHA; PLB; REP #$10; LDY #offset; JSL $039806; PHP; STX $1F00; STY $1F02;
  // SEP #$30; PLA; STA $1F04; PHB; PLA; STA $1F05; RTS
  GameTest::run_code({0xA9, 0x03, 0x48, 0xAB, 0xC2, 0x10, 0xA0, (uint8_t)offset, (uint8_t)(offset >> 8), 0x22,
                      0x06, 0x98, 0x03, 0x08, 0x8E, 0x00, 0x1F, 0x8C, 0x02, 0x1F, 0xE2, 0x30, 0x68, 0x8D, 0x04,
                      0x1F, 0x8B, 0x68, 0x8D, 0x05, 0x1F, 0x60});
}

TEST_F(TileTest, DecompressorItems) {
  struct Row {
    const char *name;
    std::vector<uint8_t> stream;
    std::vector<uint16_t> words;
    uint16_t run_word;  // DP $0A-$0B afterwards ($ABCD before)
  } rows[] = {
      {"end only", {0xFC}, {}, 0xABCD},
      {"literal", {0x24, 0x56, 0xFC}, {0x3C56}, 0xABCD},
      {"short run of 8", {0x3D, 0x12, 0xFC}, repeat(0x1C12, 8), 0x1C12},
      {"long run of 1", {0x02, 0x40, 0x00, 0xFC}, {0x1840}, 0x1840},
      {"long run of 256", {0x02, 0x40, 0xFF, 0xFC}, repeat(0x1840, 256), 0x1840},
      {"blank run of 1", {0x03, 0xFC}, {0x1D80}, 0x1D80},
      {"blank run of 64", {0xFF, 0xFC}, repeat(0x1D80, 64), 0x1D80},
      {"literal after a run keeps the run word", {0x09, 0x77, 0xE4, 0x01, 0xFC}, {0x1877, 0x1877, 0xFC01}, 0x1877},
      {"the codes above the end", {0xFD, 0x05, 0xFE, 0x06, 0x01, 0xFC},
       cat(repeat(0xDC05, 8), repeat(0xDC06, 2)), 0xDC06},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    gh_poke(0x00000A, {0xCD, 0xAB});
    gh_poke(0x7F3000 + 2 * r.words.size(), {0x99, 0x99});
    uint64_t fallbacks = interp_tier_hit_count();
    decompress(0x20, r.stream);
    EXPECT_EQ(interp_tier_hit_count(), fallbacks);
    EXPECT_EQ(image_words((int)r.words.size()), r.words);
    EXPECT_EQ(gh_peek16(0x7F3000 + 2 * r.words.size()), 0x9999) << "nothing past the last word";
    EXPECT_EQ(gh_peek16(0x001F00), 0x3000 + 2 * r.words.size()) << "X";
    EXPECT_EQ(gh_peek16(0x001F02), 0x20 + r.stream.size() - 1) << "Y = offset of the end byte";
    EXPECT_EQ(gh_peek(0x001F04) & 0x30, 0x20) << "P as at entry";
    EXPECT_EQ(gh_peek(0x001F05), 0x00) << "DB";
    EXPECT_EQ(gh_peek16(0x00000A), r.run_word);
    EXPECT_EQ(g_cpu.s, 0x0201) << "balanced (after the fixture's own return)";
  }
}

TEST_F(TileTest, DecompressorOutputWrapsInBankAndStreamCarriesIntoTheNextBank) {
  // 104 long runs of 256 words fill $7F:3000-$7F:FFFF; X then wraps to 0, so the literal
  // after them lands at $7F:0000.
  std::vector<uint8_t> stream;
  for (int i = 0; i < 104; i++) stream.insert(stream.end(), {0x02, (uint8_t)i, 0xFF});
  stream.insert(stream.end(), {0x24, 0x56, 0xFC});
  gh_poke(0x000000, {0x11, 0x22});
  decompress(0x00, stream);
  EXPECT_EQ(gh_peek16(0x7F3000), 0x1800);
  EXPECT_EQ(gh_peek16(0x7FFFFE), 0x1867);
  EXPECT_EQ(gh_peek16(0x7F0000), 0x3C56);
  EXPECT_EQ(gh_peek16(0x001F00), 0x0002) << "X after the wrap";
  EXPECT_EQ(gh_peek16(0x000000), 0x2211) << "low work RAM untouched";

  // A stream at offset $8000 is read from $10:0000, the low work-RAM mirror of bank $10.
  SetUp();
  gh_poke(0x000000, {0x24, 0x56, 0xFC});
  // REP #$10; LDY #$8000; JSL $039806; SEP #$30; RTS (entry with M = 1, X = 0)
  GameTest::run_code({0xC2, 0x10, 0xA0, 0x00, 0x80, 0x22, 0x06, 0x98, 0x03, 0xE2, 0x30, 0x60});
  EXPECT_EQ(gh_peek16(0x7F3000), 0x3C56);
}

TEST_F(TileTest, DecompressorUnderEachEntryState) {
  for (uint8_t rep : {0x00, 0x30, 0x10}) {
    SCOPED_TRACE(rep);
    SetUp();
    gh_put(0x0F, 0x8020, {0x24, 0x56, 0x03, 0xFC});
    // REP #rep; LDY #$20 (one or two bytes); JSL $039806; PHP; SEP #$30; PLA; STA $1F00; RTS
    if (rep & 0x10)
      GameTest::run_code({0xC2, rep, 0xA0, 0x20, 0x00, 0x22, 0x06, 0x98, 0x03, 0x08, 0xE2, 0x30, 0x68, 0x8D,
                          0x00, 0x1F, 0x60});
    else
      GameTest::run_code({0xC2, rep, 0xA0, 0x20, 0x22, 0x06, 0x98, 0x03, 0x08, 0xE2, 0x30, 0x68, 0x8D, 0x00,
                          0x1F, 0x60});
    EXPECT_EQ(image_words(2), (std::vector<uint16_t>{0x3C56, 0x1D80}));
    EXPECT_EQ(gh_peek(0x001F00) & 0x30, 0x30 & ~rep);
  }
}

TEST_F(TileTest, RunWordLoader) {
  gh_put(0x0F, 0x8040, {0xFF, 0x9A});
  handler_state();
  g_cpu.flag_x = 0;
  g_cpu.y = 0x0040;
  g_cpu.db = 0x0F;
  uint64_t before = g_cpu.cycles;
  EXPECT_EQ(jsr_call(bank_03_9881_M1X0), 0);
  // LDA abs,Y with 16-bit X (5) AND # (2) ORA # (2) STA dp (3) LDA abs,Y (5) STA dp (3) INY INY (4)
  // RTS (6)
  EXPECT_EQ(g_cpu.cycles - before, 30u);
  EXPECT_EQ(gh_peek(0x00000B), 0xDC);
  EXPECT_EQ(gh_peek(0x00000A), 0x9A);
  EXPECT_EQ(g_cpu.y, 0x0042);
}

// Runs the expansion list with the given entry state.
void expand(uint8_t rep) {
  if (rep)
    GameTest::run_code({0xC2, rep, 0x22, 0x80, 0x96, 0x03, 0xE2, 0x30, 0x60});
  else
    GameTest::run_code({0x22, 0x80, 0x96, 0x03, 0x60});
}

TEST_F(TileTest, ExpansionListExampleUnderEachEntryState) {
  for (uint8_t rep : {0x00, 0x30, 0x20}) {
    SCOPED_TRACE(rep);
    SetUp();
    gh_put(0x03, 0x96DC, {0x02, 0x00, 0x40, 0x7F, 0x00, 0x80, 0x0C, 0x00, 0x00});
    for (int i = 0; i < 48; i++) gh_put_byte(0x0C, (uint16_t)(0x8000 + i), (uint8_t)(i + 1));
    gh_poke(0x7F4040, {0x99});
    uint64_t fallbacks = interp_tier_hit_count();
    expand(rep);
    EXPECT_EQ(interp_tier_hit_count(), fallbacks);
    for (int t = 0; t < 2; t++)
      for (int w = 0; w < 16; w++) {
        int src = t * 24 + (w < 8 ? 2 * w : 16 + (w - 8));
        uint16_t want = w < 8 ? (uint16_t)((src + 1) | (src + 2) << 8) : (uint16_t)(src + 1);
        EXPECT_EQ(gh_peek16(0x7F4000 + t * 32 + 2 * w), want) << "tile " << t << " word " << w;
      }
    EXPECT_EQ(gh_peek(0x7F4040), 0x99);
    EXPECT_EQ(gh_peek16(0x000004), 0x8030);
    EXPECT_EQ(gh_peek(0x000006), 0x0C);
    EXPECT_EQ(gh_peek16(0x000007), 0x4040);
    EXPECT_EQ(gh_peek(0x000009), 0x7F);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.s, 0x0201) << "balanced (after the fixture's own return)";
  }
}

TEST_F(TileTest, ExpansionListEdges) {
  // An empty list touches nothing.
  gh_poke(0x000004, {1, 2, 3, 4, 5, 6});
  expand(0);
  for (int i = 0; i < 6; i++) EXPECT_EQ(gh_peek(0x000004 + i), i + 1);

  // A source at $0C:FFF0 goes on at $0C:0000 (the low work-RAM mirror of bank $0C).
  SetUp();
  gh_put(0x03, 0x96DC, {0x01, 0x00, 0x50, 0x7F, 0xF0, 0xFF, 0x0C, 0x00, 0x00});
  for (int i = 0; i < 16; i++) gh_put_byte(0x0C, (uint16_t)(0xFFF0 + i), (uint8_t)(0x40 + i));
  gh_poke(0x000000, {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7});
  expand(0);
  EXPECT_EQ(gh_peek16(0x7F5000), 0x4140);
  EXPECT_EQ(gh_peek16(0x7F5010), 0x00E0) << "plane 2 from $0C:0000, not $0D:0000";
  EXPECT_EQ(gh_peek16(0x7F5016), 0x00E3);
  EXPECT_EQ(gh_peek16(0x000004), 0x0008);
  EXPECT_EQ(gh_peek(0x000006), 0x0C);

  // A destination at $7F:FFFF: the first word's high byte carries into $80:0000 (low work
  // RAM) as a 24-bit sum; the pointer itself then wraps to $7F:0001.
  SetUp();
  gh_put(0x03, 0x96DC, {0x01, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 0x0C, 0x00, 0x00});
  for (int i = 0; i < 24; i++) gh_put_byte(0x0C, (uint16_t)(0x8000 + i), (uint8_t)(0x10 + i));
  expand(0);
  EXPECT_EQ(gh_peek(0x7FFFFF), 0x10);
  EXPECT_EQ(gh_peek(0x000000), 0x11) << "bank $80:0000";
  EXPECT_EQ(gh_peek16(0x7F0001), 0x1312);
  EXPECT_EQ(gh_peek16(0x000007), 0x001F);
}

// Cycles of every path of the three tile routines, summed by hand from their instructions.
TEST_F(TileTest, ExpansionAndCopyCycles) {
  // $9680: PHP REP SEP LDX# = 11; per list entry LDA long,X BEQ = 8, TAY + four long,X loads
  // and dp stores + seven INX + PHX = 59; per tile PHY LDX# 5, eight times the word copy 46,
  // LDX# 2, eight times the byte widening 42, PLY DEY BNE 8 (each inner BNE taken 7 times, the
  // tile loop's for all tiles but the last); PLX BRA 7; the end LDA BEQ 8 + taken 1, PLP RTL 10.
  const uint64_t tile = 5 + 8 * 46 + 7 + 2 + 8 * 42 + 7 + 8;
  const struct {
    const char *name;
    std::vector<uint8_t> list;
    uint64_t cycles;
  } rows[] = {
      {"empty list", {0x00, 0x00}, 11 + 8 + 1 + 10},
      {"one tile", {0x01, 0x00, 0x40, 0x7F, 0x00, 0x80, 0x0C, 0x00, 0x00}, 11 + 8 + 59 + tile + 7 + 8 + 1 + 10},
      {"two tiles", {0x02, 0x00, 0x40, 0x7F, 0x00, 0x80, 0x0C, 0x00, 0x00},
       11 + 8 + 59 + 2 * tile + 1 + 7 + 8 + 1 + 10},
      {"two entries of one tile",
       {0x01, 0x00, 0x40, 0x7F, 0x00, 0x80, 0x0C, 0x01, 0x00, 0x50, 0x7F, 0x00, 0x90, 0x0C, 0x00, 0x00},
       11 + 2 * (8 + 59 + tile + 7) + 8 + 1 + 10},
  };
  for (ZevazeFn *fn : {bank_03_9680_M0X0, bank_03_9680_M0X1, bank_03_9680_M1X1})
    for (const auto &r : rows) {
      SCOPED_TRACE(r.name);
      SetUp();
      for (size_t i = 0; i < r.list.size(); i++) gh_put_byte(0x03, (uint16_t)(0x96DC + i), r.list[i]);
      g_cpu.flag_m = fn == bank_03_9680_M1X1;
      g_cpu.flag_x = fn != bank_03_9680_M0X0;
      EXPECT_EQ(cycles_of(fn, true), r.cycles);
    }
  // $97EA: PHP REP PEA PLB LDX# = 18; 11,984 words of LDA# SEC SBC abs,X STA long,X DEX DEX BPL
  // = 23, the BPL taken for all but the last; PLB PLP RTL = 14.
  for (ZevazeFn *fn : {bank_03_97EA_M0X0, bank_03_97EA_M1X1}) {
    SetUp();
    g_cpu.flag_m = g_cpu.flag_x = fn == bank_03_97EA_M1X1;
    EXPECT_EQ(cycles_of(fn, true), 18u + 11984 * 23 + 11983 + 14);
  }
  // $98EE: PHP SEP REP PEA PLB LDA# STA STX REP LDX# = 35; 256 tiles of LDY# 3, eight word
  // writes 19, LDY# 3, eight byte writes 20, CPX BNE 5 (inner BNEs taken 7 times each, the
  // outer one for all tiles but the last); PLB PLP RTL = 14.
  for (ZevazeFn *fn : {bank_03_98EE_M0X0, bank_03_98EE_M1X0}) {
    SetUp();
    g_cpu.flag_m = fn == bank_03_98EE_M1X0;
    g_cpu.flag_x = 0;
    g_cpu.x = 0x3000;
    EXPECT_EQ(cycles_of(fn, true), 35u + 256 * (3 + 8 * 19 + 7 + 3 + 8 * 20 + 7 + 5) + 255 + 14);
  }
}

// Cycles of the stream writer's items and of the decompressor's literal, summed by hand:
// the writer's PHP REP PHA PLB SEP LDA# STA STY = 28; per item LDA# BIT abs,X BNE = 9 (the
// index 16-bit, so BIT abs,X is 5); a literal LDA abs,X STA dp STA LDA abs,X STA dp STA INX
// INX BRA = 31; past the taken BNE (1), BPL = 2; tile bytes REP LDA abs,X AND# TAY SEP INX = 19,
// n + 1 times LDA abs,X STA LDA dp STA INX DEY BPL = 22 (n taken), BRA 3; past the taken BPL
// (1), BVS = 2; a repeat REP LDA abs,X AND# TAY INX LDA dp = 20, n + 1 times STA DEY BPL = 9
// (n taken), SEP BRA = 6; the end taking the BVS (1), PLB PLP RTL = 14. The decompressor:
// PHP SEP REP PEA PLB LDX# = 21; per item LDA abs,Y CMP# BEQ = 9; a literal AND# BEQ = 4,
// taken (1), LDA abs,Y ORA# STA long,X LDA abs,Y STA long,X INY INY INX INX BRA = 33; the
// end taking the BEQ (1), PLB PLP RTL = 14.
TEST_F(TileTest, StreamWriterAndDecompressorLiteralCycles) {
  // Literal $05 $12, three tile bytes ($A2), a repeat of four ($23), the end ($60).
  gh_put(0x05, 0x8100, {0x05, 0x12, 0xA2, 0x31, 0x32, 0x33, 0x23, 0x60});
  g_cpu.flag_m = g_cpu.flag_x = 0;
  g_cpu.a = 0x0005;
  g_cpu.x = 0x0100;
  g_cpu.y = 0x2000;
  const uint64_t literal = 9 + 31, tiles = 9 + 1 + 2 + 19 + 3 * 22 + 2 + 3;
  const uint64_t repeat = 9 + 1 + 2 + 1 + 2 + 20 + 4 * 9 + 3 + 6, end = 9 + 1 + 2 + 1 + 2 + 1 + 14;
  EXPECT_EQ(cycles_of(bank_03_9892_M0X0, true), 28 + literal + tiles + repeat + end);
  EXPECT_EQ(gh_vram(0x2004), 0x0512) << "the repeat wrote the literal's word";
  SetUp();
  gh_put(0x0F, 0x8020, {0x24, 0x56, 0xFC});
  g_cpu.flag_m = 1;
  g_cpu.flag_x = 0;
  g_cpu.y = 0x0020;
  EXPECT_EQ(cycles_of(bank_03_9806_M1X0, true), 21u + (9 + 4 + 1 + 33) + (9 + 1 + 14));
  EXPECT_EQ(gh_peek16(0x7F3000), 0x3C56);
}

// One item of each kind, then the end, each kind charged the tests it passes: LDA abs,Y CMP#
// BEQ = 9 an item; AND# BEQ = 4, taken (1) into the literal's 33; or CMP# BEQ = 4, taken (1)
// into the short run's JSR 6, the loader's 30 and LDA abs,Y LSR x3 AND# BRA = 16; or CMP# BEQ
// = 4 once more, taken (1) into the long run's JSR 6, 30 and LDA abs,Y INY = 7; or the blank
// run's 24 after all three. A run then writes its words: PHY REP AND# TAY LDA dp = 16, STA
// long,X INX INX DEY BPL = 14 a word with the BPL taken (1) but after the last, SEP PLY BRA
// = 11. Entry 21, the end 9 + 1 + 14.
TEST_F(TileTest, DecompressorChargesEachItemKindItsOwnWay) {
  struct {
    std::vector<uint8_t> item;
    uint64_t cycles;
    std::vector<uint16_t> words;
  } const kCases[] = {
      {{0x24, 0x56}, 9 + 4 + 1 + 33, {0x3C56}},
      {{0x11, 0x34}, 9 + 4 + 4 + 1 + 6 + 30 + 16 + (16 + 3 * 14 + 2 + 11), {0x1834, 0x1834, 0x1834}},
      {{0x02, 0x34, 0x01}, 9 + 4 + 4 + 4 + 1 + 6 + 30 + 7 + (16 + 2 * 14 + 1 + 11), {0x1834, 0x1834}},
      {{0x07}, 9 + 4 + 4 + 4 + 24 + (16 + 2 * 14 + 1 + 11), {0x1D80, 0x1D80}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(int(c.item[0]));
    SetUp();
    for (size_t i = 0; i < c.item.size(); i++) gh_put_byte(0x0F, (uint16_t)(0x8020 + i), c.item[i]);
    gh_put_byte(0x0F, (uint16_t)(0x8020 + c.item.size()), 0xFC);
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 0;
    g_cpu.y = 0x0020;
    EXPECT_EQ(cycles_of(bank_03_9806_M1X0, true), 21u + c.cycles + (9 + 1 + 14));
    EXPECT_EQ(image_words((int)c.words.size()), c.words);
  }
}

// The text-record writer's (dp),Y reads with 8-bit Y pay a crossed page: PHP LDX# LDY# STA dp
// LDA (dp) STA abs LDY# SEP LDA# STA abs LDA (dp),Y XBA INY = 43; per tile LDA (dp),Y CMP# BEQ
// = 9 and INY INX STA XBA STA XBA BRA = 21; the $FF with the BEQ taken (1), PLP RTS = 10. The
// record at $00FC reads its second tile and its end from the next page, one cycle each.
TEST_F(TileTest, TextRecordReadsPayACrossedPage) {
  struct {
    uint16_t record;
    uint64_t cycles;
  } const kCases[] = {{0x0480, 43 + 2 * (9 + 21) + 9 + 1 + 10}, {0x00FC, 43 + (9 + 21) + (9 + 1 + 21) + (9 + 1 + 1 + 10)}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.record);
    SetUp();
    gh_poke(c.record, {0x34, 0x12, 0x1C, 0x41, 0x42, 0xFF});
    handler_state();
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 1;
    g_cpu.a = c.record;
    uint64_t before = g_cpu.cycles;
    EXPECT_EQ(jsr_call(bank_03_9052_M0X1), 0);
    EXPECT_EQ(g_cpu.cycles - before, c.cycles);
    EXPECT_EQ(gh_vram(0x1234), 0x1C41);
    EXPECT_EQ(gh_vram(0x1235), 0x1C42);
    EXPECT_EQ(g_cpu.x, 2) << "tiles written";
  }
}

TEST_F(TileTest, NegatedWordTableReturnsWithDataBankZero) {
  gh_put(0x0E, 0x8000, {0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x34, 0x12});
  gh_put(0x0E, 0xDD9E, {0x02, 0x00});
  // LDA #$05; PHA; PLB; JSL $0397EA; PHB; PLA; STA $1F00; RTS
  GameTest::run_code({0xA9, 0x05, 0x48, 0xAB, 0x22, 0xEA, 0x97, 0x03, 0x8B, 0x68, 0x8D, 0x00, 0x1F, 0x60});
  EXPECT_EQ(gh_peek16(0x7E8000), 0xFFFF);
  EXPECT_EQ(gh_peek16(0x7E8002), 0x8000);
  EXPECT_EQ(gh_peek16(0x7E8004), 0x0000);
  EXPECT_EQ(gh_peek16(0x7E8006), 0xEDCC);
  EXPECT_EQ(gh_peek16(0x7EDD9E), 0xFFFE);
  EXPECT_EQ(gh_peek(0x001F00), 0x00);
  EXPECT_EQ(g_cpu.s, 0x0201) << "balanced (after the fixture's own return)";
}

TEST_F(TileTest, FixedTilesIntoVram) {
  for (int i = 0; i < 0x1800; i++) gh_put_byte(0x0E, (uint16_t)(0xE800 + i), (uint8_t)(i * 5 + (i >> 8)));
  gh_vram_fill(0x2FFF, 1, 0x4444);
  gh_vram_fill(0x4000, 1, 0x5555);
  // REP #$10; LDX #$3000; LDA #$05; PHA; PLB; JSL $0398EE; PHB; PLA; STA $1F00; SEP #$30; RTS
  GameTest::run_code({0xC2, 0x10, 0xA2, 0x00, 0x30, 0xA9, 0x05, 0x48, 0xAB, 0x22, 0xEE, 0x98, 0x03, 0x8B, 0x68, 0x8D,
            0x00, 0x1F, 0xE2, 0x30, 0x60});
  int wrong = 0;
  for (int t = 0; t < 256; t++)
    for (int w = 0; w < 16; w++) {
      int s = t * 24 + (w < 8 ? 2 * w : 16 + (w - 8));
      auto b = [](int i) { return (uint8_t)(i * 5 + (i >> 8)); };
      uint16_t want = w < 8 ? (uint16_t)(b(s) | b(s + 1) << 8) : b(s);
      if (gh_vram((uint16_t)(0x3000 + t * 16 + w)) != want) wrong++;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(gh_vram(0x2FFF), 0x4444);
  EXPECT_EQ(gh_vram(0x4000), 0x5555);
  EXPECT_EQ(gh_peek(0x001F00), 0x00) << "DB";
}

// Runs the stream writer: A = $0000 + bank, X = offset, Y = VRAM address.
void stream_write(uint16_t a, uint16_t x, uint16_t y) {
  // REP #$30; LDA #a; LDX #x; LDY #y; JSL $039892; PHB; SEP #$30; PLA; STA $1F00; RTS
  GameTest::run_code({0xC2, 0x30, 0xA9, (uint8_t)a, (uint8_t)(a >> 8), 0xA2, (uint8_t)x, (uint8_t)(x >> 8), 0xA0,
            (uint8_t)y, (uint8_t)(y >> 8), 0x22, 0x92, 0x98, 0x03, 0x8B, 0xE2, 0x30, 0x68, 0x8D, 0x00, 0x1F,
            0x60});
}

TEST_F(TileTest, TileMapStreamWriter) {
  struct Row {
    const char *name;
    std::vector<uint8_t> stream;
    std::vector<uint16_t> words;
    uint16_t run_word;
  } rows[] = {
      {"literal", {0x12, 0x34, 0x60}, {0x1234}, 0x1234},
      {"literal then repeat", {0x12, 0x34, 0x22, 0x60}, repeat(0x1234, 4), 0x1234},
      {"tile run", {0x0C, 0x01, 0xA2, 0x05, 0x06, 0x07, 0x60}, {0x0C01, 0x0C05, 0x0C06, 0x0C07}, 0x0C01},
      {"repeat before any literal", {0x20, 0x7F}, {0xBEEF}, 0xBEEF},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    for (size_t i = 0; i < r.stream.size(); i++) gh_put_byte(0x0F, (uint16_t)(0x8100 + i), r.stream[i]);
    gh_poke(0x00000A, {0xEF, 0xBE});
    gh_vram_fill((uint16_t)(0x2000 + r.words.size()), 1, 0x9999);
    stream_write(0x000F, 0x0100, 0x2000);
    EXPECT_EQ(vram_words(0x2000, (int)r.words.size()), r.words);
    EXPECT_EQ(gh_vram((uint16_t)(0x2000 + r.words.size())), 0x9999);
    EXPECT_EQ(gh_peek16(0x00000A), r.run_word);
    EXPECT_EQ(gh_peek(0x001F00), 0x00) << "DB = the high byte of A";
  }
  // DB := the high byte of the entry A.
  SetUp();
  gh_put(0x0C, 0x8000, {0x60});
  stream_write(0x050C, 0x0000, 0x2000);
  EXPECT_EQ(gh_peek(0x001F00), 0x05);
}

TEST_F(TileTest, TileRunOf32UsesTheLastLiteralsAttribute) {
  std::vector<uint8_t> stream = {0x15, 0x01, 0xBF};
  for (int i = 0; i < 32; i++) stream.push_back((uint8_t)(0x40 + i));
  stream.push_back(0x6A);
  for (size_t i = 0; i < stream.size(); i++) gh_put_byte(0x0F, (uint16_t)(0x8000 + i), stream[i]);
  stream_write(0x000F, 0x0000, 0x1000);
  EXPECT_EQ(gh_vram(0x1000), 0x1501);
  for (int i = 0; i < 32; i++) EXPECT_EQ(gh_vram((uint16_t)(0x1001 + i)), 0x1540 + i);
  EXPECT_EQ(gh_peek16(0x00000A), 0x1501) << "a tile run does not change the run word";
}

TEST_F(TileTest, TextRecordWriter) {
  struct Row {
    const char *name;
    std::vector<uint8_t> record;
    std::vector<uint16_t> words;
    uint8_t x, y;
  } rows[] = {
      {"two tiles", {0x00, 0x20, 0x1C, 0x41, 0x42, 0xFF}, {0x1C41, 0x1C42}, 2, 5},
      {"no tiles", {0x00, 0x20, 0x1C, 0xFF}, {}, 0, 3},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    for (size_t i = 0; i < r.record.size(); i++) gh_poke(0x000480 + i, {r.record[i]});
    gh_vram_fill((uint16_t)(0x2000 + r.words.size()), 1, 0x9999);
    gh_record(true);
    // In bank $03: REP #$20; LDA #$0480; JSR $9052; STX $1F00; STY $1F01; SEP #$20; RTL
    gh_put(0x00, 0x9000, {0x22, 0x00, 0xA0, 0x03, 0x60});
    gh_put(0x03, 0xA000, {0xC2, 0x20, 0xA9, 0x80, 0x04, 0x20, 0x52, 0x90, 0x8E, 0x00, 0x1F, 0x8C, 0x01, 0x1F,
                          0xE2, 0x20, 0x6B});
    interp_bridge_run(&g_cpu, 0x009000);
    EXPECT_EQ(vram_words(0x2000, (int)r.words.size()), r.words);
    EXPECT_EQ(gh_vram((uint16_t)(0x2000 + r.words.size())), 0x9999);
    EXPECT_EQ(gh_peek(0x001F00), r.x);
    EXPECT_EQ(gh_peek(0x001F01), r.y);
    EXPECT_EQ(gh_peek16(0x000012), 0x0480);
    int vmain = gh_find_write(0x2115, 0);
    ASSERT_GE(vmain, 0);
    EXPECT_EQ(gh_log()[vmain].value, 0x80);
    EXPECT_EQ(gh_count_writes(0x2118, 0x2119), 2 * (int)r.words.size());
  }
}

TEST_F(TileTest, FixedBlockWriter) {
  for (int i = 0; i < 640; i++) gh_put_byte(0x02, (uint16_t)(0xCB80 + i), (uint8_t)(i * 3 + (i >> 8)));
  gh_vram_fill(0x5140, 1, 0x9999);
  gh_put(0x00, 0x9000, {0x22, 0x00, 0xA0, 0x03, 0x60});
  gh_put(0x03, 0xA000, {0x20, 0xF3, 0x96, 0x6B});  // JSR $96F3; RTL
  interp_bridge_run(&g_cpu, 0x009000);
  int wrong = 0;
  for (int w = 0; w < 320; w++) {
    auto b = [](int i) { return (uint8_t)(i * 3 + (i >> 8)); };
    if (gh_vram((uint16_t)(0x5000 + w)) != (uint16_t)(b(2 * w) | b(2 * w + 1) << 8)) wrong++;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(gh_vram(0x5140), 0x9999);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

}  // namespace

namespace {

// Entry aliases pick the variant of the entry state or run the ROM code interpreted; the
// interpreted case shows by fixture code at the routine's address (INC $1F30; RTS or RTL).
TEST_F(TileTest, EntryAliasesRouteByWidths) {
  struct Row {
    const char *name;
    void (*alias)(CpuContext *);
    uint32_t addr;
    uint8_t m, x;
    bool interpreted;
  } rows[] = {
      {"$9052 M0X0", bank_03_9052, 0x039052, 0, 0, true}, {"$9052 M1X1", bank_03_9052, 0x039052, 1, 1, true},
      {"$9052 M0X1", bank_03_9052, 0x039052, 0, 1, false}, {"$9881 M1X1", bank_03_9881, 0x039881, 1, 1, true},
      {"$9892 M1X1", bank_03_9892, 0x039892, 1, 1, true},  {"$96F3 M0X0", bank_03_96F3, 0x0396F3, 0, 0, true},
      {"$97EA M0X1", bank_03_97EA, 0x0397EA, 0, 1, true},  {"$808C M0X1", bank_00_808C, 0x00808C, 0, 1, true},
      {"$98EE M1X1", bank_03_98EE, 0x0398EE, 1, 1, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    bool rts = r.addr == 0x00808C || r.addr == 0x039052 || r.addr == 0x039881 || r.addr == 0x0396F3;
    gh_put((uint8_t)(r.addr >> 16), (uint16_t)r.addr, {0xEE, 0x30, 0x1F, (uint8_t)(rts ? 0x60 : 0x6B)});
    gh_poke(0x000480, {0x00, 0x20, 0x1C, 0xFF});  // an empty text record for $9052's variant
    g_cpu.flag_m = r.m;
    g_cpu.flag_x = r.x;
    g_cpu.a = 0x0480;
    g_cpu.pb = (uint8_t)(r.addr >> 16);
    if (!rts) zv_push8(&g_cpu, 0x00);
    zv_push16(&g_cpu, 0x8FFF);
    g_cpu.pushed_return_size = rts ? 2 : 3;
    r.alias(&g_cpu);
    EXPECT_EQ(gh_peek(0x001F30), r.interpreted ? 1 : 0);
    if (!r.interpreted) {
      EXPECT_EQ(gh_peek16(0x000012), 0x0480) << "the generated variant ran";
    }
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

}  // namespace
