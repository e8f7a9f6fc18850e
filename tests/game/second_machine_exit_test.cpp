// The second-machine entry step ($03:85FC), grid step ($03:8712) and front-end exit step
// ($03:8857): where the cursor starts, the grid's moves and button order, the stored choice,
// the exit's cells, and the entry step's direct BG1SC/BG2SC write, which a picture drawn line
// by line shows from the next line on.
#include <string>
#include <vector>

#include "hw/ppu.h"
#include "tests/game/long_call.h"
#include "tests/game/menu_step_fakes.h"
#include "tests/game/routine_calls.h"

namespace {

using namespace menu_step_fakes;

// Recorded name of the cursor routine at $03:8A49, stubbed as RTS in SetUp.
const std::string kCursor = "bank_03_8A49_M1X1";

// ROM: grid entry of second_vehicle_choice + 1, and the choice of each grid entry.
const uint8_t kEntryOfChoice[5] = {4, 2, 0, 3, 1};
// Entry 1 stores $FF. kEntryOfChoice is indexed by choice + 1, so that a choice of $FF reads index
// 0.
const uint8_t kChoiceOfEntry[5] = {0x02, 0xFF, 0x00, 0x03, 0x01};

// Puts both tables into bank $03 and replaces the confirm test, the blink, the cursor routine and
// $03:805B with fakes or plain returns, so that a step's calls can be read from the recording.
struct SecondMachineTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    s_blink_x.clear();
    for (int i = 0; i < 5; i++) {
      gh_put_byte(0x03, (uint16_t)(0x8637 + i), kEntryOfChoice[i]);
      gh_put_byte(0x03, (uint16_t)(0x8788 + i), kChoiceOfEntry[i]);
    }
    gh_stub_fn(0x038085, fake_confirm);
    gh_stub_fn(0x038919, fake_blink);
    gh_stub(0x038A49, kGhRts);
    gh_stub(0x03805B, kGhRtl);
  }
  // Puts the two button bytes at $67/$68 and runs one step. It checks that the step stayed out of
  // the interpreter, balanced the stack and kept 8-bit registers, then returns the stub calls it
  // made.
  static Calls frame(GhAlias *step, uint8_t p67 = 0, uint8_t p68 = 0) {
    gh_poke(0x7E0067, {p67, p68});
    handler_state();
    s_blink_x.clear();
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    call_long(step, 0x03);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    Calls c = stub_calls();
    gh_record(false);
    return c;
  }
  // 256 x 224 output of the drawing test, one 32-bit pixel each.
  std::vector<uint32_t> picture;
};

// With race type 0 in $58, the step writes BG1SC $13 and BG2SC $03 straight to the registers and
// blinks at X 0. It places sprite 0 as $70, $58, $2F, $73, zeroes the entry in $5A, moves the
// sub-mode in $55 from 8 to 10 and sets $F1 to 1.
TEST_F(SecondMachineTest, EntryStepWithoutRaceTypeSkipsTheGrid) {
  gh_poke(0x7E0058, {0});
  gh_poke(0x7E0CF2, {0x02});
  gh_poke(0x7E005A, {3});
  gh_poke(0x7E0055, {8});
  gh_poke(0x7E00F0, {0x77, 0x00});
  Calls calls = frame(bank_03_85FC);
  EXPECT_EQ(recorded_writes(), (GhWrites{{0x2107, 0x13}, {0x2108, 0x03}}));
  EXPECT_EQ(calls, Calls{kBlink});
  EXPECT_EQ(s_blink_x, std::vector<int>{0});
  for (int i = 0; i < 4; i++) EXPECT_EQ(gh_peek(0x7E0200 + i), (std::vector<int>{0x70, 0x58, 0x2F, 0x73}[i])) << i;
  EXPECT_EQ(gh_peek(0x7E005A), 0);
  EXPECT_EQ(gh_peek(0x7E0055), 10) << "sub-mode + 2";
  EXPECT_EQ(gh_peek(0x7E00F1), 1);
  EXPECT_EQ(gh_peek(0x7E00F0), 0x77);
}

// With a race type set, the step calls the cursor routine instead and starts on the grid entry of
// the stored choice. It moves the sub-mode from 8 to 9 and leaves the sprite bytes alone.
TEST_F(SecondMachineTest, EntryStepPutsTheCursorOnTheCurrentChoice) {
  for (int choice : {0xFF, 0, 1, 2, 3}) {
    SCOPED_TRACE(choice);
    gh_poke(0x7E0058, {2});
    gh_poke(0x7E0CF2, {(uint8_t)choice});
    gh_poke(0x7E0200, {0xA1, 0xA2, 0xA3, 0xA4});
    gh_poke(0x7E0055, {8});
    gh_poke(0x7E00F1, {0});
    EXPECT_EQ(frame(bank_03_85FC), Calls{kCursor});
    EXPECT_EQ(recorded_writes(), (GhWrites{{0x2107, 0x13}, {0x2108, 0x03}}));
    // $FF + 1 wraps to index 0, which is entry 4; choice 2 reads index 3, which is entry 3.
    EXPECT_EQ(gh_peek(0x7E005A), kEntryOfChoice[(choice + 1) & 0xFF]);
    EXPECT_EQ(gh_peek(0x7E0055), 9);
    EXPECT_EQ(gh_peek(0x7E00F1), 1);
    EXPECT_EQ(gh_peek(0x7E0200), 0xA1) << "the cursor sprite is the cursor routine's";
  }
}

// A move that changes the entry calls confirm, then the sound, then the cursor routine; a blocked
// move, which keeps the same entry, calls only confirm. Select steps 0, 1, 2, 3, 4 and back to 0.
TEST_F(SecondMachineTest, GridMoves) {
  // Rows: entries 0-4; columns: Right, Left, Down, Up, Select.
  const uint8_t kTo[5][5] = {{1, 0, 2, 0, 1}, {1, 0, 3, 1, 2}, {3, 2, 4, 0, 3}, {3, 2, 4, 1, 4}, {4, 4, 4, 2, 0}};
  const uint8_t kButton[5] = {kRight, kLeft, kDown, kUp, kSelect};
  for (int from = 0; from < 5; from++) {
    for (int b = 0; b < 5; b++) {
      SCOPED_TRACE(testing::Message() << "entry " << from << " button " << b);
      gh_poke(0x7E005A, {(uint8_t)from});
      gh_poke(0x7E0055, {9});
      gh_poke(0x7E0400, {0});
      Calls calls = frame(bank_03_8712, 0, kButton[b]);
      uint8_t to = kTo[from][b];
      EXPECT_EQ(gh_peek(0x7E005A), to);
      EXPECT_EQ(calls, to == from ? Calls{kConfirm} : (Calls{kConfirm, kSound, kCursor}));
      // $0400 becomes $E8 on every frame, moved or not.
      EXPECT_EQ(gh_peek(0x7E0400), 0xE8);
      EXPECT_EQ(gh_peek(0x7E0055), 9);
    }
  }
  // Nothing pressed (or only buttons the grid ignores): nothing but the confirm test.
  gh_poke(0x7E005A, {2});
  // $7F in $67 and $40 in $68 hold no grid button.
  EXPECT_EQ(frame(bank_03_8712, 0x7F, 0x40), Calls{kConfirm});
  EXPECT_EQ(gh_peek(0x7E005A), 2);
}

// Buttons are tried in the order Select, Right, Left, Down, Up, and only the first pressed one
// counts, even when it cannot move: from 1, Right is blocked and Down is not taken.
TEST_F(SecondMachineTest, GridButtonOrder) {
  struct {
    const char *name;
    uint8_t from, p68, to;
  } const kCases[] = {
      {"select before right", 0, kSelect | kRight | kDown, 1}, {"right before left", 2, kRight | kLeft, 3},
      {"left before down", 1, kLeft | kDown | kUp, 0},          {"down before up", 3, kDown | kUp, 4},
      {"a blocked right is taken, not the next one", 1, kRight | kDown, 1},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_poke(0x7E005A, {c.from});
    frame(bank_03_8712, 0, c.p68);
    EXPECT_EQ(gh_peek(0x7E005A), c.to);
  }
}

TEST_F(SecondMachineTest, GridConfirmStoresTheMachineOfTheEntry) {
  // Each entry is confirmed with a different button pair, including pairs that also hold Select or
  // Right; confirm wins and no move is made.
  struct {
    uint8_t p67, p68;
  } const kButtons[] = {{0x80, 0x00}, {0x00, 0x80}, {0x00, kStart | kSelect}, {0x80, kRight}, {0x00, 0x90}};
  for (int entry = 0; entry < 5; entry++) {
    SCOPED_TRACE(entry);
    gh_poke(0x7E005A, {(uint8_t)entry});
    gh_poke(0x7E0CF2, {0xEE});
    gh_poke(0x7E0055, {9});
    gh_poke(0x7E0060, {0});
    gh_poke(0x7E0046, {0x21});
    EXPECT_EQ(frame(bank_03_8712, kButtons[entry].p67, kButtons[entry].p68), Calls{kConfirm});
    // Confirm stores the entry's machine from the table at $03:8788, so entry 1 stores $FF. It
    // sets $60 to 2 and $55 to 7, sets bit 7 of $46 ($21 becomes $A1) and keeps the entry.
    EXPECT_EQ(gh_peek(0x7E0CF2), kChoiceOfEntry[entry]);
    EXPECT_EQ(gh_peek(0x7E005A), entry);
    EXPECT_EQ(gh_peek(0x7E0060), 2);
    EXPECT_EQ(gh_peek(0x7E0055), 7);
    EXPECT_EQ(gh_peek(0x7E0046), 0xA1);
  }
}

// For every race type tried, the exit clears $50, $56 and $5E, sets $54 to 4, copies the race type
// from $58 into $55, and zeroes every third cell from $6B: $6B, $6E and $71. It calls no stub.
TEST_F(SecondMachineTest, ExitStepLeavesTheFrontEnd) {
  for (uint8_t race_type : {0x00, 0x01, 0x02, 0xC3}) {
    SCOPED_TRACE(int(race_type));
    gh_poke(0x7E0050, {0x01});
    gh_poke(0x7E0054, {0x03, 0x0B, 0x04});
    gh_poke(0x7E0058, {race_type});
    gh_poke(0x7E005E, {0x3C});
    gh_poke(0x7E006B, {0x01, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
    EXPECT_EQ(frame(bank_03_8857), Calls{});
    EXPECT_EQ(gh_peek(0x7E0050), 0);
    EXPECT_EQ(gh_peek(0x7E0054), 0x04);
    EXPECT_EQ(gh_peek(0x7E0055), race_type);
    EXPECT_EQ(gh_peek(0x7E0056), 0);
    EXPECT_EQ(gh_peek(0x7E005E), 0);
    EXPECT_EQ(gh_peek(0x7E006B), 0);
    EXPECT_EQ(gh_peek(0x7E006E), 0);
    EXPECT_EQ(gh_peek(0x7E0071), 0);
    // The window cells between them are not touched.
    EXPECT_EQ(gh_peek(0x7E006C), 0x22);
    EXPECT_EQ(gh_peek(0x7E006D), 0x33);
    EXPECT_EQ(gh_peek(0x7E006F), 0x55);
    EXPECT_EQ(gh_peek(0x7E0070), 0x66);
  }
}

// The menu screen's maps: BG1 at $0000 and BG2 at $1000 (64 x 64 each), characters at $3000.
// Map $0000 shows colour 1 everywhere, map $1000 colour 2. The entry step, run after line 100
// is drawn, swaps the two maps: line 101 is the first to show it.
TEST_F(SecondMachineTest, MapSwitchShowsFromTheNextDrawnLine) {
  Ppu *ppu = gh_snes()->ppu;
  // The picture is drawn with a row pitch of 256 x 4 bytes.
  PpuSetExtraSpace(ppu, 0);
  picture.assign(256 * 224, 0);
  PpuBeginDrawing(ppu, picture.data(), 256 * 4, 1);
  // Fills one 16-word 4bpp character: colour bit 0 sets plane 0 on every row, bit 1 sets plane 1,
  // and planes 2-3 stay clear.
  auto solid_tile = [&](int word, int colour) {
    for (int row = 0; row < 8; row++) {
      ppu->vram[word + row] = (uint16_t)((colour & 1 ? 0x00FF : 0) | (colour & 2 ? 0xFF00 : 0));
      ppu->vram[word + 8 + row] = 0;
    }
  };
  // Characters 1 and 2 sit at the $3000 base. Every entry of the $0000 map names character 1 and
  // every entry of the $1000 map names character 2, with palette 0.
  solid_tile(0x3000 + 16, 1);
  solid_tile(0x3000 + 32, 2);
  for (int i = 0; i < 0x1000; i++) {
    ppu->vram[0x0000 + i] = 1;
    ppu->vram[0x1000 + i] = 2;
  }
  ppu->cgram[0] = 0;
  ppu->cgram[1] = 0x001F;  // red
  ppu->cgram[2] = 0x03E0;  // green
  const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;
  for (uint8_t tm : {0x01, 0x02}) {
    SCOPED_TRACE(int(tm));
    // Sets $2100 to full brightness and $2105 to mode 1, BG1SC to $03 and BG2SC to $13 (maps at
    // $0000 and $1000, 64 x 64), $210B to characters at $3000 for both layers, and $212C to show
    // only the layer in tm.
    ppu_write(ppu, 0x00, 0x0F);
    ppu_write(ppu, 0x05, 0x01);
    ppu_write(ppu, 0x07, 0x03);
    ppu_write(ppu, 0x08, 0x13);
    ppu_write(ppu, 0x0B, 0x33);
    ppu_write(ppu, 0x2C, tm);
    std::fill(picture.begin(), picture.end(), 0u);
    gh_poke(0x7E0058, {0});
    for (int line = 0; line <= 100; line++) ppu_runLine(ppu, line);
    frame(bank_03_85FC);
    for (int line = 101; line <= 224; line++) ppu_runLine(ppu, line);
    // With only BG1 shown, the swap turns that layer from the $0000 map (red) to the $1000 map
    // (green); with only BG2 shown it goes the other way.
    uint32_t before = tm == 0x01 ? kRed : kGreen, after = tm == 0x01 ? kGreen : kRed;
    for (int row : {0, 50, 99}) EXPECT_EQ(picture[(size_t)row * 256 + 128] & 0xFFFFFF, before) << row;
    for (int row : {100, 150, 223}) EXPECT_EQ(picture[(size_t)row * 256 + 128] & 0xFFFFFF, after) << row;
  }
}

}  // namespace
