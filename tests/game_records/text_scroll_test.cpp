// Front-end sub-mode 6 ($03:9B92 and its steps): leaving, the text scroll set-up with the
// course-group byte of the battery RAM (and its way into save.srm through the host's records
// hooks and save writer), the demo race start, the scroll itself and the button waits.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "host/records_hooks.h"
#include "hw/cart.h"
#include "host/save_file.h"
#include "tests/game/long_call.h"
#include "tests/game_records/records_cells.h"
#include "tests/host/records_fixture.h"
#include "tests/support/env_guard.h"

namespace {

// Writes one byte into bank $7E at the given offset, so the tests below can name work-RAM cells by
// their 16-bit address alone.
void scroll_poke(uint16_t a, uint8_t v) { gh_poke(0x7E0000 + a, {v}); }

// State the fake menu input shares with the tests: how often it ran, the widths it was entered
// with as zv_mx packs them, and the carry it will hand back.
int s_menu_calls;
uint8_t s_menu_mx;
bool s_menu_carry;
// Replaces the routine at $03:8085 in every test. The button test shows that the sub-mode leaves
// its step when this returns carry set, and stays in it when carry is clear.
ZevazeResult fake_menu_input(CpuContext *ctx) {
  ZV_ENTER(0x038085);
  ZV_CHARGE(6);
  s_menu_calls++;
  s_menu_mx = (uint8_t)zv_mx(ctx);
  ctx->flag_c = s_menu_carry;
  ZV_RTS(0x038085);
}

// Lays out the step table at $03:9B99 (targets $9B9F, $9C10 and $9C6B), the group bits at $9C0D
// and the course bytes at $9D58, both indexed by the choice in $0090, and the five bytes the demo
// start copies to DMA channel 7. Every test starts in sub-mode 6 with 8-bit registers.
struct SubMode6Test : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    gh_put(0x03, 0x9B99, {0x9F, 0x9B, 0x10, 0x9C, 0x6B, 0x9C});
    gh_put(0x03, 0x9C0D, {0x02, 0x04, 0x08});
    gh_put(0x03, 0x9D58, {0x0A, 0x0B, 0x0C});
    gh_put(0x03, 0x9D46, {0x41, 0x26, 0x00, 0x5E, 0x7E});
    gh_stub_fn(0x038085, fake_menu_input);
    gh_stub(0x038054, kGhRtl);
    gh_stub(0x0396F3, kGhRts);
    s_menu_calls = 0;
    s_menu_carry = false;
    scroll_poke(0x0055, 6);
    set_mx(1, 1);
    hits_ = interp_tier_hit_count();
  }
  // One pass of the sub-mode through a long call. Whatever step ran, the pass must come back with
  // the stack pointer at $01FF, 8-bit A and index, and data bank 0.
  void frame() {
    call_long(bank_03_9B92, 0x03);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.db, 0x00);
  }
  // Fails when any code has run on the interpreter tier since SetUp, so each step must stay on its
  // compiled routines.
  void expect_not_interpreted() { EXPECT_EQ(interp_tier_hit_count(), hits_); }
  // OAM entry n is four bytes at $0200 + 4n, read here as X, Y, tile and attribute.
  static uint8_t sprite(int n, int byte) { return peek((uint16_t)(0x0200 + 4 * n + byte)); }
  uint64_t hits_ = 0;
};

// Choices 0, 1 and 3 in $0057 all leave within one frame: sub-mode 5, step 4 and bit 7 set in
// $0046 (0x04 becomes 0x84). The group byte and $5B and $60 are left alone.
TEST_F(SubMode6Test, AnyOtherChoiceLeavesAtOnce) {
  for (uint8_t choice : {0, 1, 3}) {
    SCOPED_TRACE(choice);
    scroll_poke(0x0055, 6);
    scroll_poke(0x0056, 0);
    scroll_poke(0x0057, choice);
    scroll_poke(0x0046, 0x04);
    scroll_poke(0x005B, 0x33);
    scroll_poke(0x0060, 0x01);
    battery()[0x1FA] = 0x01;
    gh_poke(0x7F49FA, {0x01});
    frame();
    EXPECT_EQ(peek(0x0055), 5);
    EXPECT_EQ(peek(0x0056), 4);
    EXPECT_EQ(peek(0x0046), 0x84);
    EXPECT_EQ(peek(0x005B), 0x33);
    EXPECT_EQ(peek(0x0060), 0x01);
    EXPECT_EQ(battery()[0x1FA], 0x01);
    EXPECT_EQ(gh_peek(0x7F49FA), 0x01);
  }
  expect_not_interpreted();
}

// The fill runs 0x221 bytes, one past the 0x200-byte entry table and the 0x20-byte high table, so
// $0420 shows that the clear stops at $041F. Choice 1 picks $9C0E = 0x04, which is ORed into the
// group byte: 0x01 | 0x04 = 0x05.
TEST_F(SubMode6Test, TextScrollSetUpParksEverySpriteAndSetsTheGroupBits) {
  scroll_poke(0x0057, 2);
  scroll_poke(0x0090, 1);
  gh_poke(0x7F49FA, {0x01});
  battery()[0x1FA] = 0x01;
  for (int i = 0; i < 0x221; i++) scroll_poke((uint16_t)(0x0200 + i), 0x5A);
  gh_poke(0x7E004B, {0x44, 0x01});
  gh_poke(0x7E0974, {0x12, 0x34});
  gh_record(true);
  frame();
  for (int n = 0; n < 128; n++) {
    EXPECT_EQ(sprite(n, 0), 0x00) << n;
    EXPECT_EQ(sprite(n, 1), 0xF7) << n;
    EXPECT_EQ(sprite(n, 2), 0x00) << n;
    EXPECT_EQ(sprite(n, 3), 0x31) << n;
  }
  for (int i = 0; i < 0x20; i++) EXPECT_EQ(peek((uint16_t)(0x0400 + i)), 0) << i;
  EXPECT_EQ(peek(0x0420), 0x5A) << "the high table ends at $041F";
  // The OAM cursor at $004B and the script offset at $0974 restart from 0, and $0973 is loaded
  // with a first wait of $20.
  EXPECT_EQ(gh_peek16(0x7E004B), 0);
  EXPECT_EQ(gh_peek16(0x7E0974), 0);
  EXPECT_EQ(peek(0x0973), 0x20);
  // $0F54 keeps the group byte as it was before the OR, 0x01 here. The button test shows that step
  // 1 reads the buttons only when this byte is nonzero.
  EXPECT_EQ(peek(0x0F54), 0x01);
  EXPECT_EQ(gh_peek(0x7F49FA), 0x05);
  EXPECT_EQ(battery()[0x1FA], 0x05);
  // The log holds the register writes in order; the first write to $212C must carry $10.
  int tm = gh_find_write(0x212C, 0);
  ASSERT_GE(tm, 0);
  EXPECT_EQ(gh_log()[tm].value, 0x10);
  EXPECT_EQ(peek(0x005D), 0x0F);
  // The set-up hands over to step 1, the scroll.
  EXPECT_EQ(peek(0x0056), 1);
  // A second set-up for the same group leaves the byte as it is; $0F54 gets its old value.
  scroll_poke(0x0056, 0);
  frame();
  EXPECT_EQ(battery()[0x1FA], 0x05);
  EXPECT_EQ(peek(0x0F54), 0x05);
  expect_not_interpreted();
}

// Choice 3 reads one byte past each three-byte table: $9C0D + 3 = $9C10 and $9D58 + 3 = $9D5B. The
// bytes put there show up as the group bits and as the demo's $0053.
TEST_F(SubMode6Test, GroupChoiceAboveTwoReadsTheRomPastTheTable) {
  gh_put(0x03, 0x9C10, {0x40});
  gh_put(0x03, 0x9D5B, {0x0D});
  scroll_poke(0x0057, 2);
  scroll_poke(0x0090, 3);
  frame();
  EXPECT_EQ(battery()[0x1FA], 0x40);
  scroll_poke(0x0056, 0);
  // Back at step 0 with $0F3D nonzero, the frame takes the demo race start. $0F50 is 4 for choice
  // 3, where the demo test gets 2 for choice 1.
  scroll_poke(0x0F3D, 1);
  frame();
  EXPECT_EQ(peek(0x0053), 0x0D);
  EXPECT_EQ(peek(0x0F50), 4);
}

// The battery byte written by the set-up is a save change: the host's after-frame hook marks
// the book dirty, and the flush and save writer put it into save.srm.
TEST_F(SubMode6Test, CourseGroupByteReachesTheSaveFile) {
  // EnvGuard puts the working directory back. The test first moves into a fresh temporary folder,
  // so save.srm is written there and removed at the end.
  EnvGuard env;
  char tmpl[] = "/tmp/hovra-submode6-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  ASSERT_TRUE(env.chdir(tmpl));
  char msg[256];
  HovraSaveApplyFolder("", msg, sizeof msg);

  BatteryImage img;
  // The starting image has only the group byte set. It is copied into the battery RAM and mirrored
  // at $7F:49FA.
  img.bytes[0x1FA] = 0x01;
  memcpy(battery(), img.bytes, sizeof img.bytes);
  gh_poke(0x7F49FA, {0x01});
  static HovraRecords book;
  memset(&book, 0, sizeof book);
  HovraRecordsStart(&book, battery(), kGhSramSize, 1, kTestSignature);
  const uint8_t *wram = g_ram;
  // A first frame activates the book; flush and write the save as the main loop does.
  HovraRecordsBeforeFrame(&book, wram, battery(), kGhSramSize);
  HovraRecordsAfterFrame(&book, wram, battery(), kGhSramSize);
  // Flush and write must each report 1, which puts a baseline save on disk before the change.
  ASSERT_EQ(HovraRecordsFlush(&book, battery(), kGhSramSize), 1);
  ASSERT_EQ(HovraSaveWrite(battery(), kGhSramSize, kTestSignature, msg, sizeof msg), 1) << msg;
  // A frame without a change leaves the book clean.
  HovraRecordsBeforeFrame(&book, wram, battery(), kGhSramSize);
  HovraRecordsAfterFrame(&book, wram, battery(), kGhSramSize);
  EXPECT_EQ(book.dirty, 0);
  // The set-up's frame.
  scroll_poke(0x0057, 2);
  scroll_poke(0x0090, 2);
  HovraRecordsBeforeFrame(&book, wram, battery(), kGhSramSize);
  // Choice 2 picks $9C0F = 0x08, so 0x01 | 0x08 = 0x09. The after-frame hook sees the battery byte
  // change and marks the book dirty.
  frame();
  HovraRecordsAfterFrame(&book, wram, battery(), kGhSramSize);
  EXPECT_EQ(book.dirty, 1);
  ASSERT_EQ(HovraRecordsFlush(&book, battery(), kGhSramSize), 1);
  ASSERT_EQ(HovraSaveWrite(battery(), kGhSramSize, kTestSignature, msg, sizeof msg), 1) << msg;
  FILE *f = fopen(HovraSaveFile(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t saved[kHovraSaveSize];
  ASSERT_EQ(fread(saved, 1, sizeof saved, f), sizeof saved);
  fclose(f);
  EXPECT_EQ(saved[0x1FA], 0x09);
  EXPECT_TRUE(HovraRecordsLegacyValid(saved, kTestSignature)) << "the byte lies outside the summed blocks";
  // Bytes $000-$1F9 are unchanged from the starting image, so nothing below the group byte was
  // written.
  EXPECT_EQ(memcmp(saved, img.bytes, 0x1FA), 0);

  // Restoring the working directory first leaves the process outside the folder that rm -rf then
  // deletes.
  env.restore();
  std::string cleanup = std::string("rm -rf ") + tmpl;
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

// With $0F3D at $FF, choice 2 in $0057 and choice 1 in $0090, the step-0 frame starts the demo
// race. The table lists the cells the start writes, with their values.
TEST_F(SubMode6Test, DemoRaceStartLeavesTheListedCells) {
  scroll_poke(0x0057, 2);
  scroll_poke(0x0F3D, 0xFF);
  scroll_poke(0x0090, 1);
  scroll_poke(0x0052, 3);
  scroll_poke(0x005B, 0);
  scroll_poke(0x0061, 0x07);
  scroll_poke(0x0060, 0x01);
  // These cells start at 0x66, so their 0 in the table shows that the start clears them.
  for (uint16_t a : {0x0DCF, 0x0DCB, 0x0EE8, 0x0D40, 0x0F52, 0x0973, 0x0974, 0x0975}) scroll_poke(a, 0x66);
  battery()[0x1FA] = 0x01;
  gh_record(true);
  frame();
  const struct {
    uint16_t cell;
    uint8_t value;
  } cells[] = {
      {0x0F51, 3},    {0x0052, 0},    {0x0CF2, 0xFF}, {0x0058, 1},    {0x0F50, 2},    {0x0053, 0x0B},
      {0x005B, 2},    {0x005C, 0},    {0x005F, 0},    {0x0081, 2},    {0x008E, 0x40}, {0x008F, 0x01},
      {0x0070, 0},    {0x009B, 0x90}, {0x0E27, 4},    {0x0E28, 4},    {0x0E29, 4},    {0x006B, 2},
      {0x0071, 3},    {0x006E, 1},    {0x005E, 0x80}, {0x0DCF, 0},    {0x0DCB, 0},    {0x0EE8, 0},
      {0x0D40, 0},    {0x0F52, 0},    {0x0976, 0x31}, {0x0975, 0},    {0x0974, 0},    {0x0973, 0},
      {0x0046, 0x80}, {0x0054, 2},    {0x0055, 1},    {0x0056, 1},    {0x0061, 0x08}, {0x0060, 0},
  };
  for (const auto &c : cells) EXPECT_EQ(peek(c.cell), c.value) << std::hex << c.cell;
  EXPECT_EQ(battery()[0x1FA], 0x01) << "the demo does not touch the battery RAM";
  // The race preparation, then the fixed block writer; DMA channel 7 from the last byte down.
  EXPECT_EQ(gh_find_stub("bank_03_8054_M1X1", 0), 0);
  EXPECT_EQ(gh_find_stub("bank_03_96F3_M1X1", 0), 1);
  const uint16_t order[] = {0x4374, 0x4373, 0x4372, 0x4371, 0x4370};
  const uint8_t values[] = {0x7E, 0x5E, 0x00, 0x26, 0x41};
  // Each search starts at the previous hit. The five DMA writes must therefore come after both
  // stub calls and run from $4374 down to $4370, reversing the block at $03:9D46.
  int at = 0;
  for (int i = 0; i < 5; i++) {
    at = gh_find_write(order[i], at);
    ASSERT_GE(at, 2) << std::hex << order[i];
    EXPECT_EQ(gh_log()[at].value, values[i]);
  }
  expect_not_interpreted();
}

TEST_F(SubMode6Test, ScrollPlacesALineAndWaitsForTheNext) {
  // The line script holds: start X $20; codes $41, $FF and $42; a 0 that ends the line; then $10
  // for the next wait. The frame reads six bytes, which leaves $0974 at 6.
  gh_put(0x02, 0xC74F, {0x20, 0x41, 0xFF, 0x42, 0x00, 0x10, 0x00});
  // Every entry is parked at Y $F7 except 100 at $80 and 101 at 0, which show how the scroll moves
  // drawn entries.
  for (int n = 0; n < 128; n++) gh_poke(0x7E0200 + 4 * n, {0x00, 0xF7, 0x00, 0x31});
  gh_poke(0x7E0200 + 4 * 100, {0x00, 0x80, 0x00, 0x31});
  gh_poke(0x7E0200 + 4 * 101, {0x00, 0x00, 0x00, 0x31});
  scroll_poke(0x0056, 1);
  // A wait of 1 runs out this frame, so the next line is drawn at once.
  scroll_poke(0x0973, 1);
  scroll_poke(0x0F54, 0);
  // $0051 = 4 falls on a fourth, so this frame scrolls.
  scroll_poke(0x0051, 0x04);
  frame();
  // Entry 0 takes X $20 and tile $41. Code $FF draws nothing but moves X by 8, so entry 1 gets X
  // $30 and tile $42.
  EXPECT_EQ(sprite(0, 0), 0x20);
  EXPECT_EQ(sprite(0, 1), 0xF0);
  EXPECT_EQ(sprite(0, 2), 0x41);
  EXPECT_EQ(sprite(0, 3), 0x31);
  EXPECT_EQ(sprite(1, 0), 0x30);
  EXPECT_EQ(sprite(1, 1), 0xF0);
  EXPECT_EQ(sprite(1, 2), 0x42);
  EXPECT_EQ(sprite(2, 1), 0xF7);
  // The scroll lifts each entry not at $F7 by one: 0x80 becomes 0x7F, and 0 wraps to 0xFF. The
  // line drawn this frame stays at $F0.
  EXPECT_EQ(sprite(100, 1), 0x7F);
  EXPECT_EQ(sprite(101, 1), 0xFF);
  EXPECT_EQ(gh_peek16(0x7E004B), 8);
  // X ends at $38: $20 plus 8 for each of the three codes.
  EXPECT_EQ(peek(0x0977), 0x38);
  EXPECT_EQ(peek(0x0973), 0x10);
  EXPECT_EQ(gh_peek16(0x7E0974), 6);
  EXPECT_EQ(peek(0x0046), 0x04);
  // Frames off the fourth neither scroll nor count.
  scroll_poke(0x0051, 0x05);
  frame();
  EXPECT_EQ(sprite(0, 1), 0xF0);
  EXPECT_EQ(peek(0x0973), 0x10);
  // 16 units later the script's end moves on to step 2; the buttons were never read.
  for (int i = 0; i < 16; i++) {
    scroll_poke(0x0051, (uint8_t)(4 * i));
    frame();
  }
  EXPECT_EQ(sprite(0, 1), 0xE0);
  EXPECT_EQ(peek(0x0056), 2);
  EXPECT_EQ(s_menu_calls, 0);
  expect_not_interpreted();
}

TEST_F(SubMode6Test, ButtonsLeaveWithFadeOnlyWhenTheByteWasSetBefore) {
  scroll_poke(0x0056, 1);
  scroll_poke(0x0973, 5);
  scroll_poke(0x0F54, 0x02);
  // $0051 = 1 is off the fourth, yet the buttons are still read because $0F54 is nonzero.
  scroll_poke(0x0051, 0x01);
  scroll_poke(0x0046, 0x00);
  scroll_poke(0x005B, 0x00);
  frame();
  EXPECT_EQ(s_menu_calls, 1);
  EXPECT_EQ(s_menu_mx, 2) << "the menu input is called with 16-bit index registers";
  EXPECT_EQ(peek(0x0056), 1);
  // With carry set, the frame leaves as choices 0, 1 and 3 do. It also sets $5B to 1 and $60 to 2.
  s_menu_carry = true;
  frame();
  EXPECT_EQ(peek(0x0055), 5);
  EXPECT_EQ(peek(0x0056), 4);
  EXPECT_EQ(peek(0x005B), 1);
  EXPECT_EQ(peek(0x0060), 2);
  EXPECT_EQ(peek(0x0046), 0x80);
  // Step 2 waits for a button.
  scroll_poke(0x0055, 6);
  scroll_poke(0x0056, 2);
  scroll_poke(0x0060, 0);
  s_menu_carry = false;
  frame();
  // Step 2 calls the menu input with mx 3, where step 1 used 2, and stays put on carry clear.
  EXPECT_EQ(s_menu_mx, 3);
  EXPECT_EQ(peek(0x0056), 2);
  EXPECT_EQ(peek(0x0060), 0);
  s_menu_carry = true;
  frame();
  EXPECT_EQ(peek(0x0055), 5);
  EXPECT_EQ(peek(0x0056), 4);
  EXPECT_EQ(peek(0x0060), 2);
  expect_not_interpreted();
}

// $9B9F holds the word just after the three-entry table, so step 3 jumps through it to the code
// placed at $03:A000.
TEST_F(SubMode6Test, StepPastTheTableTakesTheIndirectJumpFallback) {
  gh_put(0x03, 0x9B9F, {0x00, 0xA0});
  gh_put(0x03, 0xA000, {0xA9, 0x5A, 0x8D, 0x60, 0x0F, 0x6B});  // LDA #$5A; STA $0F60; RTL
  scroll_poke(0x0056, 3);
  frame();
  EXPECT_EQ(peek(0x0F60), 0x5A);
}

// Calls $03:9C87 with the code in 8-bit A and X at 16 bits, which must come back as $1234. The
// first case draws at entry 127 (cursor $1FC) and wraps the cursor to 0. The second, code $FF,
// draws nothing and only moves X: $FC + 8 wraps to $04.
TEST_F(SubMode6Test, CharacterWriterKeepsXAndWrapsAt128Sprites) {
  const struct {
    uint16_t cursor;
    uint8_t code, x_before, x_after;
    uint16_t cursor_after;
  } cases[] = {{0x01FC, 0x41, 0x10, 0x18, 0x0000}, {0x0010, 0xFF, 0xFC, 0x04, 0x0010}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    gh_poke(0x7E004B, {(uint8_t)c.cursor, (uint8_t)(c.cursor >> 8)});
    scroll_poke(0x0977, c.x_before);
    gh_poke(0x7E0200 + c.cursor, {0xEE, 0xEE, 0xEE, 0xEE});
    set_mx(1, 0);
    g_cpu.x = 0x1234;
    g_cpu.a = c.code;
    // The guard fails if any cell outside the listed ranges changed during the call.
    GhStateGuard g;
    call_jsr(bank_03_9C87);
    // The entry's X, Y and tile bytes when drawn, the text X and the OAM cursor.
    if (c.code != 0xFF)
      g.expect_only({gh_wram(0x0200u + c.cursor, 0x0202u + c.cursor), gh_wram(0x0977), gh_wram(0x004B, 0x004C)});
    else
      g.expect_only({gh_wram(0x0977)});
    EXPECT_EQ(g_cpu.x, 0x1234);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(peek(0x0977), c.x_after);
    EXPECT_EQ(gh_peek16(0x7E004B), c.cursor_after);
    bool drawn = c.code != 0xFF;
    EXPECT_EQ(gh_peek(0x7E0200 + c.cursor), drawn ? c.x_before : 0xEE);
    EXPECT_EQ(gh_peek(0x7E0201 + c.cursor), drawn ? 0xF0 : 0xEE);
    EXPECT_EQ(gh_peek(0x7E0202 + c.cursor), drawn ? c.code : 0xEE);
    EXPECT_EQ(gh_peek(0x7E0203 + c.cursor), 0xEE) << "the attribute byte is left";
  }
}

}  // namespace
