// The sequence-script interpreters ($03:9A29 for the race-end results, $03:9D5B for the demo
// race texts), their commands, the glyph writer and the long-call veneers.
#include <vector>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/ram_cells.h"

namespace {

// Low 16 bits of the interpreter's work-RAM cells in bank $7E; script_poke adds $7E0000, and the
// tests read them back with peek by the same short address.
constexpr uint16_t kWait = 0x0973, kStep = 0x0974, kPos = 0x0975, kScriptAttr = 0x0976, kCurX = 0x0977,
                   kCurY = 0x0978;

// Writes one byte to bank $7E at the given short address.
void script_poke(uint16_t a, uint8_t v) { gh_poke(0x7E0000 + a, {v}); }

// Each test starts from fresh GameTest state with both command tables installed, the veneers'
// return stub in place and 8-bit A and index registers.
struct ScriptTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Command table 1 and command table 2, as the game's ROM holds them.
    gh_put(0x03, 0x9A46, {0x87, 0x9A, 0xC1, 0x9A, 0xDB, 0x9A, 0xED, 0x9A, 0x0E, 0x9B,
                          0x3F, 0x9B, 0x30, 0x9B, 0x94, 0x9A, 0xAF, 0x9A, 0xFD, 0x9A});
    // Table 1 above holds ten little-endian words and this one holds six, so command indexes from
    // $A (table 1) and from $6 (table 2) read past them, as the fallback test uses.
    gh_put(0x03, 0x9D8A, {0x87, 0x9A, 0xC4, 0x9D, 0xDC, 0x9D, 0x0E, 0x9B, 0xEC, 0x9D, 0xB4, 0x9D});
    // The RTL of the long-return stub that the veneers push.
    gh_put(0x00, 0x86FB, {0xEA, 0x6B});
    // Both routines are entered with 8-bit registers, and several tests check that flag_m and
    // flag_x are still 1 afterwards.
    set_mx(1, 1);
    // Baseline for expect_not_interpreted: any later rise means a step fell back to the
    // interpreter tier.
    hits_ = interp_tier_hit_count();
  }
  // Script 1 lives at $02:C6BE and script 2 at $03:9DF1. kPos is the offset of the next byte to
  // read, so a glyph after F3 03 sits at offset 2.
  void script1(std::initializer_list<uint8_t> bytes) { gh_put(0x02, 0xC6BE, bytes); }
  void script2(std::initializer_list<uint8_t> bytes) { gh_put(0x03, 0x9DF1, bytes); }
  void run1() {
    // One call is one interpreter turn; the stack must come back to $01FF, or the routine left
    // bytes pushed.
    call_long(bank_03_9A29, 0x03);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
  void run2() {
    call_long(bank_03_9D5B, 0x03);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
  void expect_not_interpreted() { EXPECT_EQ(interp_tier_hit_count(), hits_); }
  // OAM shadow at $0200, four bytes per sprite; as the tests use them, byte 0 is X, 1 is Y, 2 is
  // the tile and 3 is the attribute.
  static uint8_t sprite(int n, int byte) { return peek((uint16_t)(0x0200 + 4 * n + byte)); }
  uint64_t hits_ = 0;
};

// F3 n stores n as the wait and moves past both bytes. Each later call with a nonzero wait only
// decrements it, so F3 3 delays the glyph until the fourth call after it.
TEST_F(ScriptTest, WaitCountsDownBeforeTheNextItem) {
  script1({0xF3, 0x03, 0x41});
  script_poke(kScriptAttr, 0x31);
  run1();  // F3 3
  EXPECT_EQ(peek(kWait), 3);
  EXPECT_EQ(peek(kPos), 2);
  for (int i = 2; i >= 0; i--) {
    run1();
    EXPECT_EQ(peek(kWait), i);
    // DP $4B is the OAM offset of the next free sprite; it stays 0 while waiting, and each drawn
    // glyph adds 4.
    EXPECT_EQ(peek(0x004B), 0) << "nothing drawn";
  }
  run1();  // the fourth call after F3 3
  EXPECT_EQ(sprite(0, 2), 0x41);
  EXPECT_EQ(peek(kPos), 3);
  expect_not_interpreted();
}

// F2 sets the attribute and F1 the cursor, and neither ends the turn. All six bytes are read in
// one call, the glyph lands at the cursor with attribute $35, and the cursor then moves 8 right,
// from $20 to $28.
TEST_F(ScriptTest, CursorAndAttributeCommandsChainIntoTheNextItem) {
  script1({0xF2, 0x35, 0xF1, 0x20, 0x30, 0x41});
  run1();
  EXPECT_EQ(sprite(0, 0), 0x20);
  EXPECT_EQ(sprite(0, 1), 0x30);
  EXPECT_EQ(sprite(0, 2), 0x41);
  EXPECT_EQ(sprite(0, 3), 0x35);
  EXPECT_EQ(peek(kCurX), 0x28);
  EXPECT_EQ(peek(kCurY), 0x30);
  EXPECT_EQ(peek(kPos), 6);
  EXPECT_EQ(peek(0x004B), 4);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
  expect_not_interpreted();
}

// Items $80-$9F read a BCD cell at $0960 + ((byte >> 1) & $0F), odd bytes drawing the low nibble
// and even bytes the high, as tile $40 + digit: $9F on $37 gives $47, $9E gives $43. Items $C0-$FF
// read a binary cell at $0F30 + ((byte >> 1) & $1F), odd bytes drawing the units and even bytes
// the tens: $C5 reads $0F32 and draws the 8 of 58, $EE reads $0F47 and draws the 9 of 90.
TEST_F(ScriptTest, DigitItemsDrawBcdAndDecimalDigits) {
  const struct {
    uint8_t byte;
    uint16_t cell;
    uint8_t value;
    int tile;  // -1: nothing drawn
  } cases[] = {
      {0x81, 0x0960, 0x05, 0x45}, {0x80, 0x0960, 0x05, 0x40}, {0x9F, 0x096F, 0x37, 0x47},
      {0x9E, 0x096F, 0x37, 0x43}, {0xC0, 0x0F30, 7, -1},      {0xC1, 0x0F30, 7, 0x47},
      {0xC0, 0x0F30, 42, 0x44},   {0xC1, 0x0F30, 42, 0x42},   {0xC0, 0x0F30, 123, 0x4C},
      {0xC5, 0x0F32, 58, 0x48},   {0xEE, 0x0F47, 90, 0x49},   {0x41, 0x0000, 0, 0x41},
  };
  // An even $C0 item on 7 draws nothing, since a zero tens digit is left blank. On 123 the tens
  // digit is 12, giving tile $4C. $41 is a plain glyph with no cell.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.byte);
    // SetUp and TearDown are run by hand so that each case starts from fresh RAM inside one
    // TEST_F.
    SetUp();
    script1({c.byte});
    if (c.cell) script_poke(c.cell, c.value);
    script_poke(kCurX, 0x50);
    // Sprite 0's tile is preset to $EE so that a blank digit shows up as an unchanged byte.
    gh_poke(0x7E0202, {0xEE});
    run1();
    EXPECT_EQ(sprite(0, 2), c.tile < 0 ? 0xEE : c.tile);
    EXPECT_EQ(peek(0x004B), c.tile < 0 ? 0 : 4);
    // From $50 the cursor reaches $58 whether or not a tile was drawn.
    EXPECT_EQ(peek(kCurX), 0x58);
    EXPECT_EQ(peek(kPos), 1);
    expect_not_interpreted();
    TearDown();
  }
}

// Fake for $02:C33C that keeps the DP $53 seen by each of the first eight calls and counts every
// call.
uint8_t s_c33c_slots[8];
int s_c33c_calls;
ZevazeResult fake_result_entry(CpuContext *ctx) {
  ZV_ENTER(0x02C33C);
  ZV_CHARGE(6);
  if (s_c33c_calls < 8) s_c33c_slots[s_c33c_calls] = dp8(ctx, 0x53);
  s_c33c_calls++;
  ZV_RTL(0x02C33C);
}

// F5 with step 2 calls $02:C33C once with DP $53 = 2, copies six bytes from $0F10-$0F15 into
// $0F30-$0F35, raises the step to 3 and stores $83 in $0972.
TEST_F(ScriptTest, LoadNextCourseResult) {
  gh_stub_fn(0x02C33C, fake_result_entry);
  s_c33c_calls = 0;
  // Distinct bytes $90 + i across $0F00-$0F27 show which source offset the copy used.
  for (int i = 0; i < 0x28; i++) script_poke((uint16_t)(0x0F00 + i), (uint8_t)(0x90 + i));
  script1({0xF5});
  script_poke(kStep, 2);
  run1();
  EXPECT_EQ(s_c33c_calls, 1);
  EXPECT_EQ(s_c33c_slots[0], 2);
  EXPECT_EQ(peek(0x0053), 4);
  for (int i = 0; i < 6; i++) EXPECT_EQ(peek((uint16_t)(0x0F30 + i)), 0x90 + 0x10 + i);
  EXPECT_EQ(peek(0x0F36), 0) << "only six bytes";
  EXPECT_EQ(peek(kStep), 3);
  EXPECT_EQ(peek(0x0972), 0x83);
  EXPECT_EQ(peek(kPos), 1);
  expect_not_interpreted();
}

// The whole slot loop: F5 F6 F9 walks slots 0-4, then F6 lets the script go on to F9, which
// holds.
TEST_F(ScriptTest, LoopCommandWalksTheFiveSlots) {
  gh_stub_fn(0x02C33C, fake_result_entry);
  s_c33c_calls = 0;
  script1({0xF5, 0xF6, 0xF9});
  // $00BE starts at $0DF0 so that the final F9 has a value to lower.
  gh_poke(0x7E00BE, {0xF0, 0x0D});
  std::vector<uint8_t> positions;
  for (int i = 0; i < 12; i++) {
    run1();
    positions.push_back(peek(kPos));
  }
  EXPECT_EQ(s_c33c_calls, 5);
  // Each F5 passes the step it sees in DP $53, so the five calls see 0 to 4.
  for (int s = 0; s < 5; s++) EXPECT_EQ(s_c33c_slots[s], s);
  // Five F5 calls (position 1) alternate with four F6 jumps back (position 0). The fifth F6 finds
  // step 5 and moves on to 2, where F9 holds for the last two calls.
  EXPECT_EQ(positions, (std::vector<uint8_t>{1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2}));
  EXPECT_EQ(peek(kStep), 5);
  EXPECT_EQ(gh_peek16(0x7E00BE), 0x003C);
  expect_not_interpreted();
}

// F6 returns to offset 0 while the step is below 5, here at 3, and advances once the step is 5.
TEST_F(ScriptTest, LoopCommandAndEndCommand) {
  script1({0xF6});
  script_poke(kStep, 3);
  script_poke(kPos, 0);
  run1();
  EXPECT_EQ(peek(kPos), 0);
  script_poke(kStep, 5);
  run1();
  EXPECT_EQ(peek(kPos), 1);
  // In these cases F9 brings $00BE down to $003C from above and leaves $003C and $0025 as they
  // are. It never moves the position, so the script stays on F9.
  const struct {
    uint16_t before, after;
  } ends[] = {{0x0DF0, 0x003C}, {0x003C, 0x003C}, {0x0025, 0x0025}};
  script1({0xF9});
  for (const auto &e : ends) {
    script_poke(kPos, 0);
    gh_poke(0x7E00BE, {(uint8_t)e.before, (uint8_t)(e.before >> 8)});
    run1();
    EXPECT_EQ(gh_peek16(0x7E00BE), e.after);
    EXPECT_EQ(peek(kPos), 0);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
  expect_not_interpreted();
}

// F7 draws the tile in $0972 at the cursor, and tile + $10 eight lines below it in the next
// sprite. It then leaves the cursor Y 8 lower and X unchanged.
TEST_F(ScriptTest, TallGlyphAndClear) {
  script1({0xF7, 0xF4});
  script_poke(0x0972, 0x83);
  script_poke(kCurX, 0x40);
  script_poke(kCurY, 0x20);
  script_poke(kScriptAttr, 0x31);
  run1();
  EXPECT_EQ(sprite(0, 0), 0x40);
  EXPECT_EQ(sprite(0, 1), 0x20);
  EXPECT_EQ(sprite(0, 2), 0x83);
  EXPECT_EQ(sprite(1, 0), 0x40);
  EXPECT_EQ(sprite(1, 1), 0x28);
  EXPECT_EQ(sprite(1, 2), 0x93);
  EXPECT_EQ(peek(kCurY), 0x28);
  EXPECT_EQ(peek(kCurX), 0x40);
  EXPECT_EQ(peek(kPos), 1);
  // $0400-$041F are preset so that the clear's extent is visible.
  for (int i = 0; i < 0x20; i++) script_poke((uint16_t)(0x0400 + i), 0xAA);
  script_poke(0x0301, 0x55);  // sprite 64's Y is not script 1's
  run1();              // F4
  // F4 hides each of the 64 sprites by setting Y to $F0, zeroes the first sixteen bytes at $0400,
  // stores $E0 in $0E2F and resets the sprite offset in $4B to 0.
  for (int n = 0; n < 64; n++) EXPECT_EQ(sprite(n, 1), 0xF0) << n;
  EXPECT_EQ(peek(0x0301), 0x55);
  for (int i = 0; i < 0x10; i++) EXPECT_EQ(peek((uint16_t)(0x0400 + i)), 0);
  EXPECT_EQ(peek(0x0410), 0xAA);
  EXPECT_EQ(peek(0x0E2F), 0xE0);
  EXPECT_EQ(peek(0x004B), 0);
  EXPECT_EQ(peek(kPos), 2);
  expect_not_interpreted();
}

// F4 runs first, then the 65 glyphs $01-$41 follow, one per call, with glyph n+1 going to sprite
// n. After 64 sprites the offset in $4B (64 x 4 = 256) has wrapped to 0, so the 65th glyph
// overwrites sprite 0 and leaves $4B at 4.
TEST_F(ScriptTest, The65thGlyphReusesSpriteZero) {
  for (int i = 0; i < 65; i++) gh_put_byte(0x02, (uint16_t)(0xC6BF + i), (uint8_t)(0x01 + i));
  script1({0xF4});
  for (int i = 0; i < 66; i++) run1();
  EXPECT_EQ(sprite(1, 2), 0x02);
  EXPECT_EQ(sprite(63, 2), 0x40);
  EXPECT_EQ(sprite(0, 2), 0x41) << "the 65th glyph";
  EXPECT_EQ(sprite(64, 2), 0x00) << "sprite 64 never written";
  EXPECT_EQ(peek(0x004B), 4);
}

// F8 copies $0F35 into $0DCC and then calls the veneers at $03:9A14 and $03:9A1B, both stubbed to
// return at once; the recorded order shows 9A14 first.
TEST_F(ScriptTest, ColourCommandRunsBothVeneersInOrder) {
  gh_stub(0x039A14, kGhRtl);
  gh_stub(0x039A1B, kGhRtl);
  script1({0xF8});
  script_poke(0x0F35, 0x03);
  gh_record(true);
  run1();
  EXPECT_EQ(peek(0x0DCC), 0x03);
  EXPECT_EQ(gh_find_stub("bank_03_9A14_M1X1", 0), 0);
  EXPECT_EQ(gh_find_stub("bank_03_9A1B_M1X1", 0), 1);
  EXPECT_EQ(peek(kPos), 1);
  expect_not_interpreted();
}

// Bytes outside the format jump through the word that follows the command table: fixture
// code there (LDA #$5A; STA $0F60; RTL) runs in the interpreter and returns to the caller.
TEST_F(ScriptTest, BytesOutsideTheFormatTakeTheIndirectJumpFallback) {
  gh_put(0x03, 0xA000, {0xA9, 0x5A, 0x8D, 0x60, 0x0F, 0x6B});
  for (uint8_t b : {0xFA, 0xFF}) {
    SCOPED_TRACE(b);
    // The word at $9A46 + 2 x (b & $0F): after the table, inside the ROM's following code.
    uint16_t at = (uint16_t)(0x9A46 + 2 * (b & 0x0F));
    // Points the table word for this byte at the fixture code at $03:A000.
    gh_put(0x03, at, {0x00, 0xA0});
    script_poke(0x0F60, 0);
    script_poke(kPos, 0);
    script1({b});
    uint64_t hits = interp_tier_hit_count();
    run1();
    EXPECT_EQ(peek(0x0F60), 0x5A);
    // Unlike the other tests, this path is expected to run in the interpreter tier.
    EXPECT_GT(interp_tier_hit_count(), hits);
  }
  for (uint8_t b : {0x86, 0x9F}) {
    SCOPED_TRACE(b);
    // Table 2 has six words, so $86 (index 6) is the first byte past it and $9F reads index 15.
    uint16_t at = (uint16_t)(0x9D8A + 2 * (b & 0x0F));
    gh_put(0x03, at, {0x00, 0xA0});
    script_poke(0x0F60, 0);
    // Step $79 and frame counter $10 put script 2 past its timeline and on a turn frame, so it
    // reads the script byte.
    script_poke(kStep, 0x79);
    script_poke(kPos, 0);
    gh_poke(0x7E0051, {0x10});
    script2({b});
    run2();
    EXPECT_EQ(peek(0x0F60), 0x5A);
  }
}

// ---- script 2 ----

std::vector<uint8_t> s_uploads;
// Records A on each call of the tile-upload routine at $03:9A22.
ZevazeResult fake_tile_upload(CpuContext *ctx) {
  ZV_ENTER(0x039A22);
  ZV_CHARGE(6);
  s_uploads.push_back((uint8_t)ctx->a);
  ZV_RTL(0x039A22);
}

// The script-2 step counts calls 1 to $79 (121) before any script byte is read. Call 1 clears the
// sprites, calls 1-46 each upload with A = call number - 1, and from call 2 DP $5D follows (call -
// 1) >> 3, e.g. 5 at call 46, reaching 15 by call 121.
TEST_F(ScriptTest, DemoTextTimeline) {
  gh_stub_fn(0x039A22, fake_tile_upload);
  s_uploads.clear();
  script2({0xEE, 0x41});
  gh_poke(0x7E005D, {0x80});
  gh_poke(0x7E0046, {0x44});
  script_poke(kScriptAttr, 0x31);
  // Every Y byte is preset to $77 so that call 1's clear is visible.
  for (int n = 0; n < 64; n++) gh_poke(0x7E0201 + 4 * n, {0x77});
  run2();  // call 1
  // DP $46 is cleared on every call of the timeline.
  EXPECT_EQ(peek(0x0046), 0);
  EXPECT_EQ(s_uploads, std::vector<uint8_t>{0});
  for (int n = 0; n < 64; n++) EXPECT_EQ(sprite(n, 1), 0xF0);
  EXPECT_EQ(peek(0x0E2F), 0xE0);
  EXPECT_EQ(peek(0x004B), 0);
  EXPECT_EQ(peek(kStep), 1);
  EXPECT_EQ(peek(kPos), 1);
  EXPECT_EQ(peek(0x005D), 0x80) << "the brightness is not touched on call 1";
  for (int k = 2; k <= 46; k++) {
    gh_poke(0x7E0046, {0x44});
    run2();
    EXPECT_EQ(peek(0x0046), 0);
    EXPECT_EQ(peek(0x005D), (k - 1) >> 3) << k;
  }
  ASSERT_EQ(s_uploads.size(), 46u);
  for (int i = 0; i < 46; i++) EXPECT_EQ(s_uploads[i], i);
  EXPECT_EQ(peek(0x005D), 5);
  EXPECT_EQ(peek(kStep), 46);
  run2();  // call 47: no upload
  EXPECT_EQ(s_uploads.size(), 46u);
  EXPECT_EQ(peek(0x005D), 5);
  for (int k = 48; k <= 121; k++) run2();
  EXPECT_EQ(peek(0x005D), 15);
  EXPECT_EQ(peek(kStep), 0x79);
  EXPECT_EQ(peek(kPos), 1);
  // The first script turn: frame counter bits 0-2 clear, no wait.
  gh_poke(0x7E0051, {0x10});
  run2();
  EXPECT_EQ(sprite(0, 2), 0x41);
  EXPECT_EQ(sprite(0, 3), 0x31);
  // The drawing turn sets bit 1 of DP $48; the glyph takes attribute $31 from kScriptAttr and
  // moves the cursor X to 8.
  EXPECT_EQ(peek(0x0048) & 0x02, 0x02);
  EXPECT_EQ(peek(kPos), 2);
  EXPECT_EQ(peek(kCurX), 8);
  expect_not_interpreted();
}

// A turn comes only when the frame counter in DP $51 has bits 0-2 clear. $09 gives none, so the
// wait stays 2. $18 does, and with it left at $18 the next three calls count the wait to 1, then
// 0, then draw.
TEST_F(ScriptTest, DemoTextTurnsOnlyOnEveryEighthFrame) {
  script2({0x41});
  script_poke(kStep, 0x79);
  script_poke(kWait, 2);
  gh_poke(0x7E0051, {0x09});
  run2();
  EXPECT_EQ(peek(kWait), 2);
  EXPECT_EQ(peek(kPos), 0);
  gh_poke(0x7E0051, {0x18});
  run2();
  EXPECT_EQ(peek(kWait), 1);
  run2();
  run2();
  EXPECT_EQ(sprite(0, 2), 0x41);
  expect_not_interpreted();
}

// Script 2 commands seen here: $81 and $F1 take the next two bytes as cursor X and Y and end the
// turn, $82 n sets the wait, $85 steps the fade, $84 ends the script and $80 blanks one glyph.
TEST_F(ScriptTest, DemoTextCommands) {
  script_poke(kStep, 0x79);
  gh_poke(0x7E0051, {0x00});
  for (uint8_t b : {0x81, 0xF1}) {
    SCOPED_TRACE(b);
    script2({b, 0x24, 0x38, 0x41});
    script_poke(kPos, 0);
    run2();
    EXPECT_EQ(peek(kCurX), 0x24);
    EXPECT_EQ(peek(kCurY), 0x38);
    EXPECT_EQ(peek(kPos), 3);
    EXPECT_EQ(peek(0x004B), 0) << "the next item waits for the next turn";
  }
  script2({0x82, 0x05});
  script_poke(kPos, 0);
  run2();
  EXPECT_EQ(peek(kWait), 5);
  EXPECT_EQ(peek(kPos), 2);
  script_poke(kWait, 0);
  // Fade-out step.
  script2({0x85});
  // $85 lowers DP $5D by one and stays on the command. When $5D is 1 it stores $80 instead and
  // moves on. Each step sets bit 7 of DP $46 ($04 becomes $84).
  const struct {
    uint8_t before, after, pos;
  } fades[] = {{15, 14, 0}, {1, 0x80, 1}};
  for (const auto &f : fades) {
    script_poke(kPos, 0);
    gh_poke(0x7E005D, {f.before});
    gh_poke(0x7E0046, {0x04});
    run2();
    EXPECT_EQ(peek(0x005D), f.after);
    EXPECT_EQ(peek(kPos), f.pos);
    EXPECT_EQ(peek(0x0046), 0x84);
  }
  // End: DP $CA := 7 on every turn, the position stays.
  script2({0x84});
  script_poke(kPos, 0);
  for (int i = 0; i < 3; i++) {
    gh_poke(0x7E00CA, {0x08});
    run2();
    EXPECT_EQ(peek(0x00CA), 7);
    EXPECT_EQ(peek(kPos), 0);
  }
  // Blank.
  script2({0x80});
  script_poke(kPos, 0);
  script_poke(kCurX, 0xFC);
  run2();
  // The blank adds 8 to the 8-bit cursor X, so $FC wraps to $04.
  EXPECT_EQ(peek(kCurX), 0x04);
  EXPECT_EQ(peek(kPos), 1);
  expect_not_interpreted();
}

// ---- the veneers ----

uint8_t s_stack_seen[5];
uint8_t s_pb_seen;
// Fake for $00:B074 that records the five bytes above S and the program bank on entry, then
// returns with RTS.
ZevazeResult fake_colour_split(CpuContext *ctx) {
  ZV_ENTER(0x00B074);
  ZV_CHARGE(6);
  for (int i = 0; i < 5; i++) s_stack_seen[i] = cpu_read8(ctx, 0, (uint16_t)(ctx->s + 1 + i));
  s_pb_seen = ctx->pb;
  ZV_RTS(0x00B074);
}
uint16_t s_s_after;
uint8_t s_pb_after;
// Sets A, X and Y, makes a JSL from $03:A100 to the veneer at $03:9A14, and records S and PB right
// after it returns.
ZevazeResult veneer_caller(CpuContext *ctx) {
  ZV_ENTER(0x03A100);
  ZV_CHARGE(0);
  ctx->a = 0x1234;
  ctx->x = 0x56;
  ctx->y = 0x78;
  ZV_JSL(0x03A100, 0x039A14, bank_03_9A14);
  ZV_CHARGE(0);
  s_s_after = ctx->s;
  s_pb_after = ctx->pb;
  ZV_RTL(0x03A104);
}

TEST_F(ScriptTest, VeneerRoundTripLeavesStackAndProgramBankExact) {
  gh_stub_fn(0x00B074, fake_colour_split);
  // A caller's three-byte return on the stack lets veneer_caller's own RTL unwind, bringing S back
  // to $01FF.
  zv_push8(&g_cpu, 0x00);
  zv_push16(&g_cpu, 0x8FFF);
  g_cpu.pushed_return_size = 3;
  g_cpu.pb = 0x03;
  g_cpu.db = 0x00;
  EXPECT_EQ(veneer_caller(&g_cpu), 0);
  // On the target's entry: $FB, $86, then the JSL's return $03:A103 (low, high, bank).
  EXPECT_EQ(s_stack_seen[0], 0xFB);
  EXPECT_EQ(s_stack_seen[1], 0x86);
  EXPECT_EQ(s_stack_seen[2], 0x03);
  EXPECT_EQ(s_stack_seen[3], 0xA1);
  EXPECT_EQ(s_stack_seen[4], 0x03);
  // The target runs in bank $00 and ends with RTS, which pulls $86FB and resumes at $86FC, the RTL
  // of the stub. That RTL then pulls the JSL's return.
  EXPECT_EQ(s_pb_seen, 0x00);
  EXPECT_EQ(s_s_after, 0x01FC) << "the five bytes are gone again";
  EXPECT_EQ(s_pb_after, 0x03);
  EXPECT_EQ(g_cpu.s, 0x01FF);
  // The round trip leaves A, X and Y as the caller set them.
  EXPECT_EQ(g_cpu.a, 0x1234);
  EXPECT_EQ(g_cpu.x, 0x56);
  EXPECT_EQ(g_cpu.y, 0x78);
}

}  // namespace
