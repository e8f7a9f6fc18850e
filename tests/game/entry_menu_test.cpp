// The bank-$03 confirm test, the first-used records cell, and the entry menu's set-up, frame
// and screen-mode steps: the table of (state, buttons) -> (cells, cursor sprites, attribute
// writes, sound requests, mode/sub-mode/step), the idle timeout, the records scan and the
// hand-over to the game's code at $03:8236.
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/stub_calls.h"

namespace {

// P with carry c and the given widths, packed.
void set_p(uint8_t m, uint8_t x, uint8_t c) {
  set_mx(m, x);
  g_cpu.flag_c = c;
  cpu_pack_flags(&g_cpu);
}

struct EntryMenuConfirmTest : GameTest {};

TEST_F(EntryMenuConfirmTest, ConfirmsOnABOrStartAndRequestsTheSoundOnlyForBAndStart) {
  struct Row {
    uint8_t pad67, pad68;
    uint8_t carry;
    int sounds;
  };
  const Row rows[] = {
      {0x80, 0x00, 1, 0},  // A
      {0x00, 0x80, 1, 1},  // B
      {0x00, 0x10, 1, 1},  // Start
      {0x80, 0x80, 1, 0},  // A and B: A first, no sound
      {0x40, 0x6F, 0, 0},  // X, Y, Select, pad, L/R bits: no confirm
      {0x00, 0x00, 0, 0},
  };
  for (ZevazeFn *fn : {bank_03_8085_M1X0, bank_03_8085_M1X1}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << (fn == bank_03_8085_M1X0 ? "M1X0 " : "M1X1 ") << int(r.pad67)
                                      << "/" << int(r.pad68));
      TearDown();
      SetUp();
      gh_stub(0x03805B, kGhRtl);
      gh_poke(0x7E0067, {r.pad67, r.pad68});
      set_p(1, fn == bank_03_8085_M1X1, (uint8_t)!r.carry);
      gh_record(true);
      // LDA BMI 5, taken (1) into SEC RTS 8; or LDA AND BEQ 7, taken (1) into CLC RTS 8, or
      // JSL 8 + the stand-in's 6 and SEC RTS 8.
      EXPECT_EQ(cycles_of(fn), r.pad67 & 0x80 ? 5u + 1 + 8 : r.sounds ? 5u + 7 + 8 + 6 + 8 : 5u + 7 + 1 + 8);
      EXPECT_EQ(g_cpu.flag_c, r.carry);
      EXPECT_EQ(sound_requests(), r.sounds);
      EXPECT_EQ(g_cpu.flag_m, 1);
      EXPECT_EQ(g_cpu.flag_x, fn == bank_03_8085_M1X1);
    }
  }
}

// The entry sprite attributes: the blink phase's byte into every sprite of the entry's group,
// nothing else. LDA LDY PHA LDA TAX PLA 21; per sprite STA INY x4 DEX BNE 17, the BNE taken
// (1) but after the last; RTL 6.
TEST_F(GameTest, EntryAttributesWriteTheGroupsAttributeBytesOnly) {
  gh_put(0x00, 0x8715, {0x31, 0x35, 0x39});
  gh_put(0x00, 0x870F, {0x00, 0x10, 0x40});
  gh_put(0x00, 0x8712, {0x02, 0x03, 0x01});
  const struct {
    uint8_t entry, phase, attr;
    uint16_t first;
    int count;
  } rows[] = {{1, 2, 0x39, 0x0010, 3}, {0, 0, 0x31, 0x0000, 2}, {2, 1, 0x35, 0x0040, 1}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.entry);
    for (int i = 0; i < 0x50; i++) gh_poke(0x7E0200 + i, {0xEE});
    set_mx(1, 1);
    g_cpu.x = r.entry;
    g_cpu.y = r.phase;
    GhStateGuard g;
    EXPECT_EQ(cycles_of(bank_03_81F4_M1X1, true), 21u + 17 * r.count + (r.count - 1) + 6);
    for (int k = 0; k < r.count; k++) EXPECT_EQ(gh_peek(0x7E0203u + r.first + 4 * k), r.attr) << k;
    g.expect_only({gh_wram(0x0203u + r.first, 0x0203u + r.first + 4 * (r.count - 1))});
    for (int k = 0; k < r.count - 1; k++)
      for (int b = 0; b < 3; b++) EXPECT_EQ(g.find_store(0x7E0204u + r.first + 4 * k + b), -1) << k << " " << b;
  }
}

// The records scan: the 15 cells' offsets at $00:8874 (distinct), the battery RAM image's
// record bytes at $7F:4800 + offset.
struct EntryMenuRecordsScanTest : GameTest {
  static uint16_t offset(int cell) { return (uint16_t)(0x0013 + cell * 0x21); }
  void SetUp() override {
    GameTest::SetUp();
    for (int c = 0; c < 16; c++) {  // entry 15 lies past the table: it must not count
      uint16_t o = offset(c);
      gh_put(0x00, (uint16_t)(0x8874 + 2 * c), {(uint8_t)o, (uint8_t)(o >> 8)});
    }
  }
};

TEST_F(EntryMenuRecordsScanTest, ReturnsTheFirstCellWithARecordTimeAndTheCallersFlags) {
  struct Row {
    int marked;   // cell whose first byte has bit 7 set (-1: none)
    int second;   // another marked cell, later (-1: none)
    uint8_t want;
  };
  const Row rows[] = {{-1, -1, 15}, {0, 7, 0}, {6, 9, 6}, {14, -1, 14}, {15, -1, 15}};
  for (ZevazeFn *fn : {bank_03_820B_M1X0, bank_03_820B_M1X1}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(r.marked);
      TearDown();
      SetUp();
      for (int c = 0; c < 16; c++) gh_poke(0x7F4800 + offset(c), {0x7F});
      if (r.marked >= 0) gh_poke(0x7F4800 + offset(r.marked), {0x80});
      if (r.second >= 0) gh_poke(0x7F4800 + offset(r.second), {0xC5});
      uint8_t x = fn == bank_03_820B_M1X1;
      for (uint8_t c : {0, 1}) {
        set_p(1, x, c);
        uint8_t p = g_cpu.p;
        // PHP SEP REP LDY# 12; per cell passed LDX LDA BMI 13 and INY INY CPY BNE 9, the BNE
        // taken (1) but after the last; at the cell found 13 and the BMI taken (1); TYA LSR
        // PLP RTS 14.
        int k = r.want;
        EXPECT_EQ(cycles_of(fn), k == 15 ? 12u + 15 * 22 + 14 + 14 : 12u + 23 * k + 13 + 1 + 14);
        EXPECT_EQ(g_cpu.a & 0xFF, r.want);
        EXPECT_EQ(g_cpu.p, p) << "the caller's flags, carry included";
        EXPECT_EQ(g_cpu.flag_x, x);
      }
    }
  }
}

// Entry menu: sprite groups of the three entries (offsets, counts) and the two blink
// attributes.
struct EntryMenuTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    gh_put(0x00, 0x870F, {0x10, 0x20, 0x40});
    gh_put(0x00, 0x8712, {0x02, 0x03, 0x01});
    gh_put(0x00, 0x8715, {0x31, 0x35});
    gh_stub(0x03805B, kGhRtl);
  }
  // Attribute byte of sprite k of entry e's group.
  static uint8_t attr(int e, int k) {
    static const int off[] = {0x10, 0x20, 0x40};
    return gh_peek(0x7E0203 + off[e] + 4 * k);
  }
  static int count(int e) { return e == 0 ? 2 : e == 1 ? 3 : 1; }
};

// One frame of the menu from a fixed state; fields the row does not change keep the start
// values below.
struct MenuRow {
  const char *what;
  uint8_t cursor, records, f0, f1, pad67, pad68;
  // outcome
  uint8_t w_cursor, w_f0, w_f1;
  int w_sprite_y;  // sprite 51's Y after the frame (-1: unchanged $11)
  int sounds;
  uint8_t w_mode, w_submode, w_step;
  int exit;        // 0 stays on the menu, 1 new game, 2 entry 2, 3 demo
};

TEST_F(EntryMenuTest, MenuStepTable) {
  const MenuRow rows[] = {
      // what                   cur rec  f0    f1  67    68     cur f0    f1  Y     snd md sub st ex
      {"A with Up confirms 0",   0, 0,   0x10, 2, 0x80, 0x08,   0, 0x00, 0, -1,   1, 2, 0, 4, 1},
      {"Start confirms 1",       1, 0,   0x10, 2, 0x00, 0x10,   1, 0x00, 0, -1,   1, 2, 0, 4, 1},
      {"B confirms 2",           2, 0,   0x10, 2, 0x00, 0x80,   2, 0x10, 2, -1,   1, 1, 4, 4, 2},
      {"Start over Select",      1, 15,  0x10, 2, 0x00, 0x30,   1, 0x00, 0, -1,   1, 2, 0, 4, 1},
      {"Up at 0",                0, 0,   0x10, 2, 0x00, 0x08,   0, 0x10, 2, -1,   0, 1, 3, 4, 0},
      {"Down at 2",              2, 0,   0x10, 2, 0x00, 0x04,   2, 0x10, 2, -1,   0, 1, 3, 4, 0},
      {"Down at 1, no records",  1, 15,  0x10, 2, 0x00, 0x04,   1, 0x10, 2, -1,   0, 1, 3, 4, 0},
      {"Down at 0",              0, 0,   0x10, 2, 0x00, 0x04,   1, 0x00, 0, 0x80, 1, 1, 3, 4, 0},
      {"Down at 1",              1, 0,   0x10, 2, 0x00, 0x04,   2, 0x00, 0, 0x98, 1, 1, 3, 4, 0},
      {"Up at 2",                2, 0,   0x10, 2, 0x00, 0x08,   1, 0x00, 0, 0x80, 1, 1, 3, 4, 0},
      {"Up over Down",           1, 0,   0x10, 2, 0x00, 0x0C,   0, 0x00, 0, 0x68, 1, 1, 3, 4, 0},
      {"Down over Select",       0, 0,   0x10, 2, 0x00, 0x24,   1, 0x00, 0, 0x80, 1, 1, 3, 4, 0},
      {"Up at 0 over Select",    0, 0,   0x10, 2, 0x00, 0x28,   0, 0x10, 2, -1,   0, 1, 3, 4, 0},
      {"Select at 2 wraps",      2, 0,   0x10, 2, 0x00, 0x20,   0, 0x00, 0, 0x68, 1, 1, 3, 4, 0},
      {"Select at 1, no records",1, 15,  0x10, 2, 0x00, 0x20,   0, 0x00, 0, 0x68, 1, 1, 3, 4, 0},
      {"Select at 1",            1, 3,   0x10, 2, 0x00, 0x20,   2, 0x00, 0, 0x98, 1, 1, 3, 4, 0},
      {"Left counts as idle",    1, 0,   0x10, 2, 0x40, 0x43,   1, 0x11, 2, -1,   0, 1, 3, 4, 0},
      {"idle wrap",              1, 0,   0xFF, 3, 0x00, 0x00,   1, 0x00, 4, -1,   0, 1, 3, 4, 0},
      {"idle timeout",           1, 0,   0xFF, 4, 0x00, 0x00,   1, 0x00, 5, -1,   0, 2, 1, 1, 3},
      {"a move restarts the count", 0, 0, 0xFF, 4, 0x00, 0x04,  1, 0x00, 0, 0x80, 1, 1, 3, 4, 0},
  };
  for (const MenuRow &r : rows) {
    SCOPED_TRACE(r.what);
    TearDown();
    SetUp();
    gh_poke(0x7E0046, {0x20});
    gh_poke(0x7E0051, {0x04});  // blink phase 1
    gh_poke(0x7E0052, {0x09, 0x09, 0x01, 0x03, 0x04, 0x09, 0x01, 0x00, r.cursor, 0x02});  // $52-$5B
    gh_poke(0x7E0060, {0x00});
    gh_poke(0x7E0067, {r.pad67, r.pad68});
    gh_poke(0x7E0090, {0x09});
    gh_poke(0x7E00F0, {r.f0, r.f1, r.records});
    gh_poke(0x7E0CF2, {0xFF});
    gh_poke(0x7E0D40, {0x77});
    gh_poke(0x7E0DCB, {0x77});
    gh_poke(0x7E0DCF, {0x77});
    gh_poke(0x7E0EE8, {0x77});
    gh_poke(0x7E02CD, {0x11});
    gh_poke(0x7E02D1, {0x22});
    for (int a = 0x0200; a < 0x0260; a++) gh_poke(0x7E0000 + a, {0xEE});
    gh_poke(0x7E02CD, {0x11});
    set_mx(1, 1);
    gh_record(true);
    cycles_of(bank_03_8127_M1X1, true);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.db, 0);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(gh_peek(0x7E005A), r.w_cursor);
    EXPECT_EQ(gh_peek(0x7E00F0), r.w_f0);
    EXPECT_EQ(gh_peek(0x7E00F1), r.w_f1);
    EXPECT_EQ(gh_peek(0x7E00F2), r.records);
    EXPECT_EQ(sound_requests(), r.sounds);
    EXPECT_EQ(gh_peek(0x7E0054), r.w_mode);
    EXPECT_EQ(gh_peek(0x7E0055), r.w_submode);
    EXPECT_EQ(gh_peek(0x7E0056), r.w_step);
    if (r.w_sprite_y < 0) {
      EXPECT_EQ(gh_peek(0x7E02CD), 0x11);
      EXPECT_EQ(gh_peek(0x7E02D1), 0x22);
    } else {
      EXPECT_EQ(gh_peek(0x7E02CD), r.w_sprite_y);
      EXPECT_EQ(gh_peek(0x7E02D1), r.w_sprite_y + 8);
    }
    switch (r.exit) {
      case 0: {  // still on the menu: port byte 4, the current entry blinks (phase 1)
        EXPECT_EQ(gh_peek(0x7E0046), 0x04);
        EXPECT_EQ(gh_peek(0x7E0060), 0x00);
        for (int e = 0; e < 3; e++)
          for (int k = 0; k < count(e); k++) {
            int want = e == r.w_cursor ? 0x35 : (r.w_sprite_y >= 0 && e == r.cursor) ? 0x31 : 0xEE;
            EXPECT_EQ(attr(e, k), want) << "entry " << e << " sprite " << k;
          }
        EXPECT_EQ(gh_peek(0x7E0203 + 0x10 + 8), 0xEE) << "past entry 0's group";
        break;
      }
      case 1:  // a new game of race type = entry
        EXPECT_EQ(gh_peek(0x7E0058), r.cursor);
        EXPECT_EQ(gh_peek(0x7E0059), 3);
        for (uint32_t a : {0x7E0052u, 0x7E0053u, 0x7E0057u, 0x7E005Bu, 0x7E0090u, 0x7E0CF2u})
          EXPECT_EQ(gh_peek(a), 0) << std::hex << a;
        EXPECT_EQ(gh_peek(0x7E0060), 2);
        EXPECT_EQ(gh_peek(0x7E0046), 0x04);
        EXPECT_EQ(attr(0, 0), 0xEE) << "no blink on the way out";
        break;
      case 2:  // entry 2: the next sub-mode
        EXPECT_EQ(gh_peek(0x7E0060), 2);
        EXPECT_EQ(gh_peek(0x7E0046), 0x84);
        EXPECT_EQ(gh_peek(0x7E005B), 1);
        EXPECT_EQ(gh_peek(0x7E0058), 0);
        EXPECT_EQ(gh_peek(0x7E0059), 0) << "reserve_count kept";
        EXPECT_EQ(gh_peek(0x7E0052), 9) << "vehicle_choice kept";
        break;
      case 3:  // the attract demo
        EXPECT_EQ(gh_peek(0x7E0D40), 3);
        EXPECT_EQ(gh_peek(0x7E0DCB), 0);
        EXPECT_EQ(gh_peek(0x7E0DCF), 0);
        EXPECT_EQ(gh_peek(0x7E0EE8), 0);
        EXPECT_EQ(gh_peek(0x7E005B), 2) << "demo_mode as the set-up left it";
        EXPECT_EQ(gh_peek(0x7E0058), 1) << "race_type kept";
        EXPECT_EQ(gh_peek(0x7E0060), 0);
        break;
    }
    if (r.exit != 3) {
      EXPECT_EQ(gh_peek(0x7E0D40), 0x77);
    }
  }
}

TEST_F(EntryMenuTest, BlinkPhaseFollowsBit2OfTheFrameCounter) {
  for (uint8_t fc : {0x00, 0x03, 0x04, 0x07, 0x08, 0xFC}) {
    SCOPED_TRACE(int(fc));
    gh_poke(0x7E0051, {fc});
    gh_poke(0x7E005A, {1});
    gh_poke(0x7E00F2, {0});
    set_mx(1, 1);
    cycles_of(bank_03_8127_M1X1, true);
    for (int k = 0; k < 3; k++) EXPECT_EQ(attr(1, k), (fc & 4) ? 0x35 : 0x31);
  }
}

TEST_F(EntryMenuTest, SetUpResetsTheChoicesAndLoadsTheMenuSprites) {
  for (int no_records : {0, 1}) {
    SCOPED_TRACE(no_records);
    TearDown();
    SetUp();
    gh_stub(0x038054, kGhRtl);  // race preparation through its veneer
    gh_stub(0x03992A, kGhRtl);  // fixed graphics upload (PHK, JSR)
    for (int c = 0; c < 15; c++) gh_put(0x00, (uint16_t)(0x8874 + 2 * c), {(uint8_t)(c * 4), 0x00});
    if (!no_records) gh_poke(0x7F4800 + 4 * 5, {0x81});  // course cell 5 holds a record
    // ROM blocks with distinct bytes.
    for (int i = 0; i < 128; i++) gh_put_byte(0x0F, (uint16_t)(0xC2E0 + i), (uint8_t)(i ^ 0x5A));
    // The sprite block $EE94-$EF73 and the high-table block $EF68-$EF75 overlap in bank $0B.
    for (int i = 0; i < 0xE2; i++) gh_put_byte(0x0B, (uint16_t)(0xEE94 + i), (uint8_t)(i + 7));
    gh_poke(0x7E0046, {0x85});
    gh_poke(0x7E0052, {5, 2, 0x33, 0x01, 0x04, 7, 0, 1, 2, 0});  // $52-$5B
    gh_poke(0x7E0061, {0x10});
    gh_poke(0x7E00F0, {0x44, 0x03});
    gh_poke(0x7E054E, {0x34, 0x12});
    gh_poke(0x7E0CF2, {3});
    gh_poke(0x7E0F50, {2});
    gh_poke(0x7E0F3D, {4});
    gh_poke(0x7E097A, {1, 2, 3, 4, 5, 6, 7});
    gh_poke(0x7E0F5F, {0x11});
    gh_poke(0x7E0F80, {0x22});
    gh_poke(0x7E040E, {0x99});
    set_mx(1, 1);
    gh_record(true);
    cycles_of(bank_03_8097_M1X1, true);
    EXPECT_EQ(stub_calls(), (std::vector<std::string>{"bank_03_8054_M1X1", "bank_03_992A_M1X1"}));
    EXPECT_EQ(gh_log()[gh_find_stub("bank_03_8054", 0)].mx, 3);
    // demo_mode raised to 1 before the race preparation, 2 at the end.
    EXPECT_EQ(gh_peek(0x7E005B), 2);
    EXPECT_EQ(gh_peek(0x7E0F50), 0);
    EXPECT_EQ(gh_peek(0x7E0052), 0);
    EXPECT_EQ(gh_peek(0x7E0CF2), 0xFF);
    EXPECT_EQ(gh_peek(0x7E0059), 0);
    EXPECT_EQ(gh_peek(0x7E0F3D), 0);
    EXPECT_EQ(gh_peek(0x7E005A), 0);
    EXPECT_EQ(gh_peek(0x7E0053), 6);
    EXPECT_EQ(gh_peek(0x7E0058), 1);
    for (int i = 0; i < 6; i++) EXPECT_EQ(gh_peek(0x7E097A + i), 0) << i;
    EXPECT_EQ(gh_peek(0x7E0980), 7);
    EXPECT_EQ(gh_peek16(0x7E055C), 0x1234);
    EXPECT_EQ(gh_peek16(0x7E055E), 0x1234);
    for (int i = 0; i < 128; i++) ASSERT_EQ(gh_peek(0x7E0600 + i), (uint8_t)(i ^ 0x5A)) << i;
    for (int i = 0; i < 224; i++) ASSERT_EQ(gh_peek(0x7E0200 + i), (uint8_t)(i + 7)) << i;
    for (int i = 0; i < 14; i++) {
      if (no_records && (i == 8 || i == 9)) continue;
      EXPECT_EQ(gh_peek(0x7E0400 + i), (uint8_t)(0xEF68 - 0xEE94 + i + 7)) << i;
    }
    EXPECT_EQ(gh_peek(0x7E040E), 0x99);
    EXPECT_EQ(gh_peek(0x7E00F2), no_records ? 15 : 5);
    if (no_records) {
      EXPECT_EQ(gh_peek(0x7E0408), 0xFE);
      EXPECT_EQ(gh_peek(0x7E0409), 0x0B);
    }
    for (int i = 0; i < 32; i++) EXPECT_EQ(gh_peek(0x7E0F60 + i), 0xFF) << i;
    EXPECT_EQ(gh_peek(0x7E0F5F), 0x11);
    EXPECT_EQ(gh_peek(0x7E0F80), 0x22);
    EXPECT_EQ(gh_peek(0x7E0046), 0x80) << "bits 0-6 cleared under bit 7";
    EXPECT_EQ(gh_peek(0x7E0061), 0x11);
    EXPECT_EQ(gh_peek(0x7E0055), 0x02);
    EXPECT_EQ(gh_peek(0x7E0056), 0);
    EXPECT_EQ(gh_peek16(0x7E00F0), 0x0344) << "idle_counter left as it was";
    EXPECT_EQ(g_cpu.db, 0);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// What the race preparation saw of demo_mode and the choices.
uint8_t s_demo_mode_at_prep, s_course_at_prep;
ZevazeResult fake_prep(CpuContext *ctx) {
  ZV_ENTER(0x038054);
  ZV_CHARGE(6);
  s_demo_mode_at_prep = cpu_read8(ctx, 0, 0x5B);
  s_course_at_prep = cpu_read8(ctx, 0, 0x53);
  cpu_write8(ctx, 0, 0x56, 1);  // it advances game_step
  ZV_RTL(0x038054);
}

TEST_F(EntryMenuTest, SetUpRaisesDemoModeOnlyFromZeroAndKeepsThePortBitsWithoutBit7) {
  struct Row {
    uint8_t demo, port, want_demo_at_prep, want_port;
  };
  for (const Row &r : {Row{0, 0x05, 1, 0x05}, Row{1, 0x7F, 1, 0x7F}, Row{3, 0xFF, 3, 0x80}}) {
    SCOPED_TRACE(int(r.demo));
    TearDown();
    SetUp();
    gh_stub_fn(0x038054, fake_prep);
    gh_stub(0x03992A, kGhRtl);
    gh_poke(0x7E005B, {r.demo});
    gh_poke(0x7E0046, {r.port});
    set_mx(1, 1);
    cycles_of(bank_03_8097_M1X1, true);
    EXPECT_EQ(s_demo_mode_at_prep, r.want_demo_at_prep);
    EXPECT_EQ(s_course_at_prep, 6);
    EXPECT_EQ(gh_peek(0x7E0046), r.want_port);
    EXPECT_EQ(gh_peek(0x7E0056), 0);
    EXPECT_EQ(gh_peek(0x7E00F2), 15) << "an empty records image";
  }
}

struct EntryMenuScreenModeTest : GameTest {};

TEST_F(EntryMenuScreenModeTest, SwitchesTheMode7ViewOffFirst) {
  gh_stub(0x038B17, kGhRts);
  gh_stub(0x038BF9, kGhRts);
  gh_poke(0x7E0055, {3, 4, 0, 2});  // sub-mode 3, step 4, level, race_type 2
  gh_poke(0x7E005C, {1});
  gh_poke(0x7E006B, {0x0F});
  gh_poke(0x7E0081, {0x01});
  gh_poke(0x7E0098, {0x01});
  set_mx(1, 1);
  gh_record(true);
  // LDA BEQ 5, JMP 3, STZ x4 RTL 18.
  EXPECT_EQ(cycles_of(bank_03_8227_M1X1, true), 5u + 3 + 18);
  EXPECT_TRUE(stub_calls().empty());
  for (uint32_t a : {0x7E005Cu, 0x7E006Bu, 0x7E0081u, 0x7E0098u}) EXPECT_EQ(gh_peek(a), 0) << std::hex << a;
  EXPECT_EQ(gh_peek(0x7E0055), 3);
  EXPECT_EQ(gh_peek(0x7E0056), 4);
  EXPECT_EQ(gh_peek(0x7E0058), 2);
}

TEST_F(EntryMenuScreenModeTest, SetsUpTheScreenAndHandsOverAt8236) {
  gh_stub(0x038B17, kGhRts);
  gh_stub(0x038BF9, kGhRts);
  // The game's code from $03:8236: LDA #$5A ; STA $0F00 ; RTL.
  gh_put(0x03, 0x8236, {0xA9, 0x5A, 0x8D, 0x00, 0x0F, 0x6B});
  gh_poke(0x7E0055, {3, 4, 0, 2});
  gh_poke(0x7E005C, {1});
  set_mx(1, 1);
  gh_record(true);
  uint16_t s = g_cpu.s;
  uint64_t hits = interp_tier_hit_count();
  call_long(bank_03_8227, 0x03);
  EXPECT_EQ(stub_calls(), (std::vector<std::string>{"bank_03_8B17_M1X1", "bank_03_8BF9_M1X1"}));
  EXPECT_EQ(gh_peek(0x7E0058), 0) << "race_type";
  EXPECT_EQ(gh_peek(0x7E005C), 1) << "screen_layout untouched on this path";
  EXPECT_EQ(gh_peek(0x7E0F00), 0x5A) << "the interpreter ran $03:8236";
  EXPECT_EQ(interp_tier_hit_count(), hits + 1);
  EXPECT_EQ(g_cpu.s, s);
  EXPECT_EQ(gh_peek(0x7E0055), 3);
}

}  // namespace
