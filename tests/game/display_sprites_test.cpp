// The sprite writer, the large-sprite writer and the cursor advance over the OAM buffer, and
// the character, string and list writers on top of them: the entries they write, the cursor
// they leave, the registers and P they give back and the cycles of their paths.
#include <ostream>
#include <vector>

#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/oam_entries.h"

namespace {

struct Cursor {
  int offset, byte, mask;
  bool operator==(const Cursor &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Cursor &c) {
  return os << std::hex << "{offset " << c.offset << " byte " << c.byte << " mask " << c.mask << "}";
}
Cursor cursor() { return {gh_peek16(0x7E004B), gh_peek(0x7E004D), gh_peek(0x7E004E)}; }
void put_cursor(Cursor c) { gh_poke(0x7E004B, {(uint8_t)c.offset, (uint8_t)(c.offset >> 8), (uint8_t)c.byte, (uint8_t)c.mask}); }

struct SpriteTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // The buffer as the OAM reset leaves it.
    for (int n = 0; n < 128; n++) gh_poke(0x7E0200 + 4 * n, {0x80, 0x80, 0x00, 0x00});
    for (int i = 0; i < 32; i++) gh_poke(0x7E0400 + i, {0xFF});
    put_cursor({0, 0, 3});
  }
  static void at(uint8_t x, uint8_t y) { gh_poke(0x7E003C, {x, y}); }
  // 8-bit registers, the attribute in B and the code or tile in A's low byte.
  static void load(uint8_t attr, uint8_t low) {
    set_mx(1, 1);
    g_cpu.a = (uint16_t)(attr << 8 | low);
  }
};

// ---- sprite writer, large-sprite writer, cursor advance ----

TEST_F(SpriteTest, FourWritesFillEntriesZeroToThreeAndClearTheirHighBits) {
  const struct {
    uint8_t x, y, tile, attr;
  } writes[] = {{0x10, 0x20, 0x31, 0x05}, {0x18, 0x21, 0x42, 0x37}, {0xF8, 0x22, 0x53, 0xC8}, {0x00, 0xE0, 0x64, 0x01}};
  for (bool large_second : {false, true}) {
    SCOPED_TRACE(large_second ? "second write large" : "all small");
    SetUp();
    for (int i = 0; i < 4; i++) {
      at(writes[i].x, writes[i].y);
      load(writes[i].attr, writes[i].tile);
      GhStateGuard g;
      cycles_of(large_second && i == 1 ? bank_00_D1BD_M1X1 : bank_00_D193_M1X1);
      // The entry at the cursor, its high-table byte and the cursor.
      g.expect_only({gh_wram(0x0200u + 4 * i, 0x0203u + 4 * i), gh_wram(0x0400), gh_wram(0x004B, 0x004E)});
    }
    for (int i = 0; i < 4; i++) {
      int high = large_second && i == 1 ? 2 : 0;
      EXPECT_EQ(entry(i), (Oam{writes[i].x, writes[i].y, writes[i].tile, writes[i].attr, high})) << i;
    }
    EXPECT_EQ(entry(4), kOffScreen);
    EXPECT_EQ(cursor(), (Cursor{0x10, 1, 3}));
    EXPECT_EQ(gh_peek(0x7E0400), large_second ? 0x08 : 0x00);
    EXPECT_EQ(gh_peek(0x7E0401), 0xFF);
  }
}

TEST_F(SpriteTest, CursorAdvanceKeepsItsEntryAndMovesTheNextWriteOn) {
  at(0x40, 0x50);
  load(0x30, 0x11);
  cycles_of(bank_00_D193_M1X1);
  cycles_of(bank_00_D1D5_M1X1);
  load(0x30, 0x12);
  cycles_of(bank_00_D193_M1X1);
  EXPECT_EQ(entries(0, 3), (std::vector<Oam>{{0x40, 0x50, 0x11, 0x30, 0}, kOffScreen, {0x40, 0x50, 0x12, 0x30, 0}}));
  EXPECT_EQ(cursor(), (Cursor{0x0C, 0, 0xC0}));
  EXPECT_EQ(gh_peek(0x7E0400), 0xCC) << "entries 0 and 2 small, entries 1 and 3 untouched";
}

TEST_F(SpriteTest, CursorSteps) {
  const struct {
    const char *name;
    Cursor before, after;
  } rows[] = {
      {"mask 3", {0x0000, 0x00, 0x03}, {0x0004, 0x00, 0x0C}},
      {"mask $0C", {0x0004, 0x00, 0x0C}, {0x0008, 0x00, 0x30}},
      {"mask $30", {0x0008, 0x00, 0x30}, {0x000C, 0x00, 0xC0}},
      {"mask $C0: next byte", {0x000C, 0x00, 0xC0}, {0x0010, 0x01, 0x03}},
      {"entry 52", {0x00D0, 0x0D, 0x03}, {0x00D4, 0x0D, 0x0C}},
      {"entry 127", {0x01FC, 0x1F, 0xC0}, {0x0200, 0x20, 0x03}},
  };
  for (ZevazeFn *fn : {bank_00_D193_M1X1, bank_00_D1D5_M1X1, bank_00_D1D5_M1X0}) {
    for (const auto &r : rows) {
      SCOPED_TRACE(r.name);
      put_cursor(r.before);
      set_mx(1, fn == bank_00_D1D5_M1X0 ? 0 : 1);
      cycles_of(fn);
      EXPECT_EQ(cursor(), r.after);
    }
  }
  // Entry 52 written in place: only its own pair of high-table bits is cleared.
  put_cursor({0x00D0, 0x0D, 0x03});
  at(0x21, 0x43);
  load(0x3E, 0x99);
  cycles_of(bank_00_D193_M1X1);
  EXPECT_EQ(entry(52), (Oam{0x21, 0x43, 0x99, 0x3E, 0}));
  EXPECT_EQ(gh_peek(0x7E040D), 0xFC);
  EXPECT_EQ(entry(51), kOffScreen);
  EXPECT_EQ(entry(53), kOffScreen);
}

// P, the widths and the carry come back; A's high byte stays, its low byte is the new mask;
// X is the new offset (its low byte for 8-bit index registers); S, D and DB are kept, and Y
// too, except its high byte for 16-bit index registers: the writer's SEP #$10 clears it.
TEST_F(SpriteTest, SpriteWriterGivesBackTheCallersState) {
  const struct {
    ZevazeFn *fn;
    uint8_t m, x;
    uint16_t a, x_after;
  } rows[] = {
      {bank_00_D193_M0X1, 0, 1, 0x3773, 0x0004},
      {bank_00_D193_M1X0, 1, 0, 0x3773, 0x0104},
      {bank_00_D193_M1X1, 1, 1, 0x3773, 0x0004},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << "M" << (int)r.m << "X" << (int)r.x);
    put_cursor({0x0100, 0x10, 0x03});
    at(0x50, 0x5C);
    set_mx(r.m, r.x);
    g_cpu.flag_c = 1;
    g_cpu.a = r.a;
    g_cpu.x = r.x ? 0x44 : 0x1244;
    g_cpu.y = r.x ? 0x66 : 0x5566;
    cycles_of(r.fn);
    EXPECT_EQ(entry(64), (Oam{0x50, 0x5C, 0x73, 0x37, 0}));
    EXPECT_EQ(g_cpu.flag_m, r.m);
    EXPECT_EQ(g_cpu.flag_x, r.x);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_EQ(g_cpu.a, 0x370C);
    EXPECT_EQ(g_cpu.x, r.x_after);
    EXPECT_EQ(g_cpu.y, 0x66);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
  }
}

TEST_F(SpriteTest, LargeWriterReturnsTheHighTableByteAndItsIndex) {
  put_cursor({0x0018, 0x01, 0x30});
  gh_poke(0x7E0401, {0x5A});
  at(0x08, 0x09);
  load(0x21, 0x40);
  g_cpu.y = 0x77;
  g_cpu.flag_c = 0;
  cycles_of(bank_00_D1BD_M1X1);
  EXPECT_EQ(entry(6), (Oam{0x08, 0x09, 0x40, 0x21, 2}));
  // $5A: entry 6's pair (bits 4-5) cleared to $4A, then its size bit $20 set.
  EXPECT_EQ(gh_peek(0x7E0401), 0x6A);
  EXPECT_EQ(g_cpu.a, 0x216A);
  EXPECT_EQ(g_cpu.x, 0x01);
  EXPECT_EQ(g_cpu.y, 0x77);
  EXPECT_EQ(g_cpu.flag_c, 0);
  EXPECT_EQ(cursor(), (Cursor{0x001C, 0x01, 0xC0}));
}

// Past the last entry nothing is stored (the transfer queue behind the buffer stays), while the
// cursor and the registers go on as usual.
TEST_F(SpriteTest, CursorPastTheLastEntryStoresNothing) {
  for (ZevazeFn *fn : {bank_00_D193_M1X1, bank_00_D1BD_M1X1}) {
    SetUp();
    for (int i = 0; i < 16; i++) gh_poke(0x7E0420 + i, {(uint8_t)(0xA0 + i)});
    put_cursor({0x0200, 0x20, 0x03});
    at(0x11, 0x22);
    load(0x33, 0x44);
    cycles_of(fn);
    for (int i = 0; i < 16; i++) EXPECT_EQ(gh_peek(0x7E0420 + i), 0xA0 + i) << i;
    for (int i = 0; i < 32; i++) EXPECT_EQ(gh_peek(0x7E0400 + i), 0xFF) << i;
    EXPECT_EQ(cursor(), (Cursor{0x0204, 0x20, 0x0C}));
  }
}

TEST_F(SpriteTest, WriterCycles) {
  const struct {
    const char *name;
    ZevazeFn *fn;
    uint8_t mask;
    uint64_t cycles;
  } rows[] = {
      // PHP SEP REP LDX(16) STA,X XBA STA,X XBA LDA STA,X LDA STA,X SEP LDX LDA EOR AND,X STA,X
      // JMP = 68; [$D1D8] REP LDX(16) 4 x INX STX(16) LDA ASL ASL BCC = 28; taken (1);
      // [$D1EC] STA PLP RTS = 13
      {"sprite writer, mask 3", bank_00_D193_M1X1, 0x03, 68 + 28 + 1 + 13},
      // ... BCC not taken; [$D1E8] LDA # INC dp = 7
      {"sprite writer, mask $C0", bank_00_D193_M1X1, 0xC0, 68 + 28 + 7 + 13},
      // PHP SEP = 6, then the advance
      {"cursor advance, mask 3", bank_00_D1D5_M1X1, 0x03, 6 + 28 + 1 + 13},
      // PHP SEP LDX PHX LDX PHX JSR = 24; the writer; PLA PLX AND # ORA,X STA,X PLP RTS = 29
      {"large-sprite writer, mask 3", bank_00_D1BD_M1X1, 0x03, 24 + (68 + 28 + 1 + 13) + 29},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    put_cursor({0x0010, 0x01, r.mask});
    load(0x30, 0x01);
    EXPECT_EQ(cycles_of(r.fn), r.cycles);
  }
}

// ---- character writer ----

TEST_F(SpriteTest, CharacterCodes) {
  const struct {
    const char *name;
    uint8_t code, y;
    std::vector<Oam> want;
  } rows[] = {
      {"$41: one upper tile", 0x41, 0x40, {{0x60, 0x40, 0xC1, 0x30, 0}}},
      {"$00", 0x00, 0x40, {{0x60, 0x40, 0x80, 0x30, 0}}},
      {"$1B: lower tile only", 0x1B, 0x40, {{0x60, 0x48, 0xAB, 0x30, 0}}},
      {"$2B: lower tile only", 0x2B, 0x40, {{0x60, 0x48, 0xBB, 0x30, 0}}},
      {"$2A: flipped lower half", 0x2A, 0x40, {{0x60, 0x40, 0xAA, 0x30, 0}, {0x60, 0x48, 0xAA, 0xB0, 0}}},
      {"$3A: flipped lower half", 0x3A, 0x40, {{0x60, 0x40, 0xBA, 0x30, 0}, {0x60, 0x48, 0xBA, 0xB0, 0}}},
      {"$85: two rows", 0x85, 0x40, {{0x60, 0x40, 0x85, 0x30, 0}, {0x60, 0x48, 0x95, 0x30, 0}}},
      {"$F5: lower tile wraps", 0xF5, 0x40, {{0x60, 0x40, 0xF5, 0x30, 0}, {0x60, 0x48, 0x05, 0x30, 0}}},
      {"$8E", 0x8E, 0x40, {{0x60, 0x40, 0x8E, 0x30, 0}, {0x60, 0x48, 0x9E, 0x30, 0}}},
      // Y + 8 passing 255 carries into the lower tile.
      {"$60 at Y $F8", 0x60, 0xF8, {{0x60, 0xF8, 0x60, 0x30, 0}, {0x60, 0x00, 0x71, 0x30, 0}}},
      {"$60 at Y $F7", 0x60, 0xF7, {{0x60, 0xF7, 0x60, 0x30, 0}, {0x60, 0xFF, 0x70, 0x30, 0}}},
      {"$1B at Y $F8", 0x1B, 0xF8, {{0x60, 0x00, 0xAC, 0x30, 0}}},
      {"$2A at Y $F8: no carry in", 0x2A, 0xF8, {{0x60, 0xF8, 0xAA, 0x30, 0}, {0x60, 0x00, 0xAA, 0xB0, 0}}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    at(0x60, r.y);
    load(0x30, r.code);
    g_cpu.y = 0x5A;
    g_cpu.flag_c = 1;
    cycles_of(bank_00_D146_M1X1);
    int n = (int)r.want.size();
    EXPECT_EQ(entries(0, n), r.want);
    EXPECT_EQ(entry(n), kOffScreen);
    EXPECT_EQ(cursor().offset, 4 * n);
    EXPECT_EQ(gh_peek(0x7E003C), 0x60);
    EXPECT_EQ(gh_peek(0x7E003D), r.y) << "Y back at its entry value";
    EXPECT_EQ(g_cpu.a >> 8, 0x30) << "B";
    EXPECT_EQ(g_cpu.y, 0x5A);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

TEST_F(SpriteTest, CharacterCycles) {
  // Each sprite write from mask 3 is 110, from mask $0C also 110 (BCC taken).
  const uint64_t w = 68 + 28 + 1 + 13;
  const struct {
    const char *name;
    uint8_t code;
    uint64_t cycles;
  } rows[] = {
      // PHP SEP CMP # BCS = 10; [$D14D] ORA # TAX CMP # BEQ = 8; [$D154] CMP # BEQ = 4;
      // [$D158] PHX JSR = 9; the write; [$D15C] PLX CPX # BEQ = 8; [$D161] CPX # BNE = 4,
      // taken (1); [$D191] PLP RTS = 10
      {"$41", 0x41, 10 + 8 + 4 + 9 + w + 8 + 4 + 1 + 10},
      // ... BEQ at $D15F taken (1); [$D165] XBA EOR # XBA LDA PHA CLC ADC # STA TXA JSR = 29;
      // the write; [$D175] XBA EOR # XBA BRA = 11; [$D18E] PLA STA = 7; [$D191] 10
      {"$2A", 0x2A, 10 + 8 + 4 + 9 + w + 8 + 1 + 29 + w + 11 + 7 + 10},
      // BCS taken (1); [$D17B] PHA JSR = 9; the write; [$D17F] PLX = 4; [$D180] LDA PHA CLC
      // ADC # STA TXA ADC # JSR = 23; the write; [$D18E] 7; [$D191] 10
      {"$85", 0x85, 10 + 1 + 9 + w + 4 + 23 + w + 7 + 10},
      // BEQ at $D152 taken (1); [$D180] 23; the write; 7; 10
      {"$1B", 0x1B, 10 + 8 + 1 + 23 + w + 7 + 10},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    put_cursor({0, 0, 3});
    at(0x60, 0x40);
    load(0x30, r.code);
    EXPECT_EQ(cycles_of(bank_00_D146_M1X1), r.cycles);
  }
}

// ---- string writer and list writer ----

struct StringTest : SpriteTest {
  // A string in ROM bank $00 (DB = 0).
  static void string_at(uint16_t addr, std::initializer_list<uint8_t> bytes) { gh_put(0x00, addr, bytes); }
};

TEST_F(StringTest, StringWithGap) {
  for (int m : {0, 1}) {
    SCOPED_TRACE(m ? "8-bit accumulator" : "16-bit accumulator");
    SetUp();
    string_at(0xC000, {0x20, 0x40, 0x30, 0x41, 0xFF, 0x42, 0x00});
    set_mx((uint8_t)m, 1);
    g_cpu.a = 0xC000;
    gh_poke(0x7E003B, {0xC0});
    g_cpu.flag_c = 1;
    cycles_of(m ? bank_00_D107_M1X1 : bank_00_D107_M0X1);
    EXPECT_EQ(entries(0, 3), (std::vector<Oam>{{0x20, 0x40, 0xC1, 0x30, 0}, {0x30, 0x40, 0xC2, 0x30, 0}, kOffScreen}));
    EXPECT_EQ(gh_peek(0x7E003C), 0x38);
    EXPECT_EQ(gh_peek(0x7E003D), 0x40);
    EXPECT_EQ(gh_peek16(0x7E003A), 0xC000);
    EXPECT_EQ(g_cpu.a, 0x3000) << "B = the attribute, A's low byte = the 0";
    EXPECT_EQ(g_cpu.y, 6);
    EXPECT_EQ(g_cpu.flag_m, m);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1);
  }
}

TEST_F(StringTest, EightBitVariantStoresOnlyTheLowAddressByte) {
  gh_poke(0x7E0480, {0x10, 0x18, 0x32, 0x85, 0x00});  // a string in work RAM
  gh_poke(0x7E003B, {0x04});
  set_mx(1, 1);
  g_cpu.a = 0x9980;
  cycles_of(bank_00_D107_M1X1);
  EXPECT_EQ(gh_peek16(0x7E003A), 0x0480);
  EXPECT_EQ(entries(0, 2), (std::vector<Oam>{{0x10, 0x18, 0x85, 0x32, 0}, {0x10, 0x20, 0x95, 0x32, 0}}));
}

TEST_F(StringTest, HeaderOnlyAndSpecialCodes) {
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
    std::vector<Oam> want;
    uint8_t x_after;
  } rows[] = {
      {"header only", {0x44, 0x55, 0x2E, 0x00}, {}, 0x44},
      {"$FE: character $8E, step 5", {0x50, 0x40, 0x30, 0xFE, 0x00}, {{0x50, 0x40, 0x8E, 0x30, 0}, {0x50, 0x48, 0x9E, 0x30, 0}}, 0x55},
      {"X wraps to the left edge", {0xFC, 0x40, 0x30, 0xFF, 0x41, 0x00}, {{0x04, 0x40, 0xC1, 0x30, 0}}, 0x0C},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    for (size_t i = 0; i < r.bytes.size(); i++) gh_put_byte(0x00, (uint16_t)(0xC100 + i), r.bytes[i]);
    set_mx(0, 1);
    g_cpu.a = 0xC100;
    cycles_of(bank_00_D107_M0X1);
    int n = (int)r.want.size();
    EXPECT_EQ(entries(0, n), r.want);
    EXPECT_EQ(entry(n), kOffScreen);
    EXPECT_EQ(gh_peek(0x7E003C), r.x_after);
    EXPECT_EQ(gh_peek(0x7E003D), r.bytes[1]);
    EXPECT_EQ(g_cpu.a >> 8, r.bytes[2]);
  }
}

TEST_F(StringTest, StringCycles) {
  string_at(0xC000, {0x20, 0x40, 0x30, 0xFF, 0x00});
  set_mx(0, 1);
  g_cpu.a = 0xC000;
  // PHP LDY # STA(16) SEP 3 x (LDA (dp),Y ...) XBA INY = 42; [$D11C] LDA (dp),Y BEQ = 7;
  // [$D120] CMP # BEQ = 4, taken (1); [$D12B] LDA CLC ADC # STA INY BRA = 15;
  // [$D11C] 7, taken (1); [$D144] PLP RTS = 10
  EXPECT_EQ(cycles_of(bank_00_D107_M0X1), 42u + 7 + 4 + 1 + 15 + 7 + 1 + 10);
}

TEST_F(StringTest, ListWriter) {
  const struct {
    const char *name;
    uint16_t list;
    std::vector<Oam> want;
    uint16_t y;
  } rows[] = {
      {"empty list", 0xC030, {}, 0},
      {"two strings in order", 0xC020, {{0x20, 0x40, 0xC1, 0x30, 0}, {0x08, 0x10, 0xC2, 0x34, 0}, {0x18, 0x10, 0xC3, 0x34, 0}}, 4},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    string_at(0xC000, {0x20, 0x40, 0x30, 0x41, 0x00});
    string_at(0xC010, {0x08, 0x10, 0x34, 0x42, 0xFF, 0x43, 0x00});
    string_at(0xC020, {0x00, 0xC0, 0x10, 0xC0, 0x00, 0x00});  // two strings, then the 0 word
    string_at(0xC030, {0x00, 0x00});                          // an empty list
    set_mx(0, 1);
    g_cpu.a = r.list;
    cycles_of(bank_00_D0F5_M0X1);
    int n = (int)r.want.size();
    EXPECT_EQ(entries(0, n), r.want);
    EXPECT_EQ(entry(n), kOffScreen);
    EXPECT_EQ(gh_peek16(0x7E0038), r.list);
    EXPECT_EQ(g_cpu.a, 0x0000);
    EXPECT_EQ(g_cpu.y, r.y);
    EXPECT_EQ(g_cpu.flag_z, 1);
    EXPECT_EQ(g_cpu.flag_n, 0);
    EXPECT_EQ(g_cpu.flag_m, 0);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

}  // namespace
