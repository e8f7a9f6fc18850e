// The records screen's line hooks over a fixture picture unit: the records view's BG3 words,
// sprites and grey palettes, and the records backdrop's margin pictures and its refusals.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "host/records_book.h"
#include "host/records_view.h"
#include "hw/ppu.h"

// Reads the BG3 map word at a row and column, from a 32-word-wide map at word $2000; for example,
// row 8, column 20 is word $2000 + 256 + 20 = $2114.
static uint16_t map_at(const Ppu *p, int row, int column) { return p->vram[0x2000 + 32 * row + column]; }

struct RecordsViewTest : ::testing::Test {
  Ppu *live = nullptr;
  // The scratch picture unit is a global that no fixture allocates or frees, so it carries over
  // from case to case; each case sets the state it checks by running the hooks again.
  Ppu *scratch = g_hovra_records_scratch_ppu;
  std::vector<uint32_t> frame = std::vector<uint32_t>(256 * 224);
  HovraRecords book = {};

  void SetUp() override {
    live = ppu_init();
    ASSERT_NE(live, nullptr);
    // The pitch is 1024 bytes, which is 256 pixels of four bytes; later cases read frame row L - 1
    // for line L.
    PpuBeginDrawing(live, frame.data(), 1024, 1);
    // The game's records screen: mode 1, BG3 map at $2000, characters at $3000/$4000.
    live->regs.inidisp = 0x0F;
    // Mode 1 with BG1 at map 0 (64 x 64), BG2 at $1000 and BG3 at $2000; BG1 and BG2 characters
    // are at $3000 and BG3's at $4000; BG1, BG2, BG3 and sprites are on the main screen.
    live->regs.bgmode = 0x01;
    live->regs.bgsc[0] = 0x03;
    live->regs.bgsc[1] = 0x13;
    live->regs.bgsc[2] = 0x23;
    live->regs.bg12nba = 0x33;
    live->regs.bg34nba = 0x44;
    live->regs.tm = 0x17;
    // Every BG3 map word is distinct (0x1000 + index), so any word that is copied, blanked or left
    // alone can be told apart.
    for (int i = 0; i < 1024; i++) live->vram[0x2000 + i] = (uint16_t)(0x1000 + i);
    // These two words at row 8, columns 9 and 12, mark the records text. Clearing $210C stops the
    // view and clearing $2109 stops the backdrop, as the refusal cases show.
    live->vram[0x2109] = 0x0C27;
    live->vram[0x210C] = 0x0C51;
    // Sets the first word (x | y << 8) of each of the 128 sprite entries to a distinct value.
    for (int i = 0; i < 128; i++) live->oam[2 * i] = (uint16_t)(0x1100 + i);
    live->oam[2 * 64 + 1] = 0x0200;  // the game's cursor sprite in its blink phase
    for (int c = 192; c < 256; c++) live->cgram[c] = 0x001F;  // pure red
    // With view_course 3, the hooks read book.times[3]. A last_result machine of -1 means there is
    // no mark to place.
    HovraRecordsInit(book.times);
    book.active = 1;
    book.view_active = 1;
    book.view_course = 3;
    for (auto &r : book.last_result) r = {-1, 0, 0};
  }
  void TearDown() override { ppu_free(live); }

  void run_57() {
    HovraRecordsViewLine(scratch, &book, live, 1);
    HovraRecordsViewLine(scratch, &book, live, 57);
  }
  static std::vector<uint16_t> words(const Ppu *p, int row, int first, int count) {
    std::vector<uint16_t> out;
    for (int c = first; c < first + count; c++) out.push_back(map_at(p, row, c));
    return out;
  }
};

// These are the seven dash words of an empty time: character 0x1FF in palette 2. Its 2bpp data
// starts at $4000 + 8 * 0x1FF = $4FF8, which the first case checks.
static const std::vector<uint16_t> kDashes(7, 0x09FF);

TEST_F(RecordsViewTest, SingleMachineViewWritesTheBookAndGreysTheOtherMachines) {
  book.shown_selection = 1;
  // 6530 hundredths is 65.30 s, or 1:05.30, written below as the digit words 1, sep, 0, 5, sep, 3,
  // 0; digit n is word 0x0800 | n.
  book.times[3][1][0] = 6530;  // 1:05.30
  book.times[3][1][10] = 1234;
  // The fields are machine, race entry and lap place. This puts one mark on race place 1 and one
  // on lap place 1.
  book.last_result[3] = {1, 1, 1};
  // The live unit is snapshotted byte for byte, to show that building the scratch only reads it.
  std::vector<uint8_t> before(sizeof(Ppu));
  memcpy(before.data(), live, sizeof(Ppu));
  run_57();
  EXPECT_EQ(memcmp(before.data(), live, sizeof(Ppu)), 0) << "the game's picture unit is never changed";

  // The dash character.
  for (int i = 0; i < 8; i++) EXPECT_EQ(scratch->vram[0x4FF8 + i], i == 3 ? 0x3C3C : 0) << i;
  // Race places: number, dot, time; the frame row below.
  EXPECT_EQ(map_at(scratch, 8, 20), 1);
  EXPECT_EQ(map_at(scratch, 8, 21), 0x0C5A);
  EXPECT_EQ(words(scratch, 8, 22, 7), (std::vector<uint16_t>{0x0801, 0x082A, 0x0800, 0x0805, 0x082B, 0x0803, 0x0800}));
  // Race place p sits on row 6 + 2p, so place 2 is on row 10. Machine 1 has only one race time, so
  // that row shows dashes; place 10 is on row 26.
  EXPECT_EQ(words(scratch, 10, 22, 7), kDashes);
  EXPECT_EQ(map_at(scratch, 26, 19), 1);  // place 10
  EXPECT_EQ(map_at(scratch, 26, 20), 0);
  EXPECT_EQ(words(scratch, 9, 19, 10),
            (std::vector<uint16_t>{0x0D, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0F}));
  // Laps.
  EXPECT_EQ(map_at(scratch, 18, 7), 1);
  EXPECT_EQ(map_at(scratch, 18, 8), 0x0C5A);
  EXPECT_EQ(words(scratch, 18, 9, 7), (std::vector<uint16_t>{0x0800, 0x082A, 0x0801, 0x0802, 0x082B, 0x0803, 0x0804}));
  EXPECT_EQ(words(scratch, 26, 9, 7), kDashes);
  EXPECT_EQ(map_at(scratch, 26, 7), 5);
  EXPECT_EQ(words(scratch, 27, 6, 10),
            (std::vector<uint16_t>{0x0D, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0F}));
  // Blanked areas, the copied words of row 15 and what stays the game's.
  for (auto [row, column] : std::vector<std::pair<int, int>>{
           {8, 0}, {8, 8}, {8, 18}, {8, 31}, {9, 0}, {11, 31}, {12, 1}, {13, 14}, {14, 0}, {15, 31}, {16, 8}, {17, 0}})
    EXPECT_EQ(map_at(scratch, row, column), 0x0100) << row << "," << column;
  for (int c = 0; c < 6; c++) EXPECT_EQ(map_at(scratch, 16, 9 + c), map_at(live, 15, 2 + c));
  // BG3 rows 0-7 (8 * 32 words) are copied unchanged from the live map.
  for (int i = 0; i < 8 * 32; i++) ASSERT_EQ(scratch->vram[0x2000 + i], live->vram[0x2000 + i]) << i;
  for (int c = 9; c <= 17; c++) EXPECT_EQ(map_at(scratch, 8, c), map_at(live, 8, c));
  for (int c = 2; c <= 13; c++) EXPECT_EQ(map_at(scratch, 12, c), map_at(live, 12, c));
  // Everything from $2400 up to the dash character mirrors the live VRAM.
  EXPECT_EQ(memcmp(scratch->vram + 0x2400, live->vram + 0x2400, 2 * (0x4FF8 - 0x2400)), 0);

  // Sprites: the four icons, entries 4-10 and 64-78 off screen, the rest the game's.
  const uint16_t icons[8] = {4 | 56 << 8, 0x3900, 21 | 56 << 8, 0x3B02, 38 | 56 << 8, 0x3D04, 55 | 56 << 8, 0x3F06};
  for (int i = 0; i < 8; i++) EXPECT_EQ(scratch->oam[i], icons[i]) << i;
  EXPECT_EQ(scratch->oam_high[0], 0xAA);
  // 0xF000 is x 0, y 240, which is below the 224 visible lines.
  for (int e = 4; e <= 10; e++) EXPECT_EQ(scratch->oam[2 * e], 0xF000) << e;
  for (int e = 64; e <= 78; e++) EXPECT_EQ(scratch->oam[2 * e], 0xF000) << e;
  for (int e = 11; e < 64; e++) EXPECT_EQ(scratch->oam[2 * e], live->oam[2 * e]) << e;
  // The marks on race place 1 and lap 1, small, blinking with the cursor's palette bit.
  EXPECT_EQ(scratch->oam[2 * 79], 152 | 63 << 8);
  EXPECT_EQ(scratch->oam[2 * 79 + 1], 0x3363);
  EXPECT_EQ(scratch->oam[2 * 80], 48 | 143 << 8);
  EXPECT_EQ(scratch->oam[2 * 80 + 1], 0x3363);
  // Entry 79's size and x-high bits are bits 6-7 of byte 19 (79 = 4 * 19 + 3), and entry 80's are
  // bits 0-1 of byte 20.
  EXPECT_EQ(scratch->oam_high[19] >> 6, 0);
  EXPECT_EQ(scratch->oam_high[20] & 3, 0);

  // Grey sprite palettes for machines 0, 2 and 3: red 31 gives L = 9, then 6.
  for (int m = 0; m < 4; m++) {
    EXPECT_EQ(scratch->cgram[192 + 16 * m], 0x001F) << "colour 0 stays";
    for (int c = 1; c < 16; c++) EXPECT_EQ(scratch->cgram[192 + 16 * m + c], m == 1 ? 0x001F : 0x18C6) << m << c;
  }

  // Lines 58-224 come from the scratch while its flag is set; line 1 of the next frame clears it.
  memset(frame.data() + 100 * 256, 0xAB, 256 * 4);
  HovraRecordsViewLine(scratch, &book, live, 101);
  EXPECT_NE(frame[100 * 256], 0xABABABABu);
  HovraRecordsViewLine(scratch, &book, live, 1);
  memset(frame.data() + 100 * 256, 0xAB, 256 * 4);
  HovraRecordsViewLine(scratch, &book, live, 101);
  EXPECT_EQ(frame[100 * 256], 0xABABABABu);
}

TEST_F(RecordsViewTest, MixedViewOnTheEraseScreenShowsIconsTextsAndTheMark) {
  book.shown_selection = 4;
  book.erase_screen = 1;
  // Merged, these give 1000 m0, 1010 m2, 1050 m1, 1100 m0, 1150 m2, 1250 m2, 1400 m3, 1500 m3 and
  // 1600 m3, with nothing for place 10. That is the machines table below, and machine 2's third
  // entry (1250) is place 6.
  const uint16_t m0[] = {1000, 1100}, m1[] = {1050}, m2[] = {1010, 1150, 1250}, m3[] = {1400, 1500, 1600};
  memcpy(book.times[3][0], m0, sizeof m0);
  memcpy(book.times[3][1], m1, sizeof m1);
  memcpy(book.times[3][2], m2, sizeof m2);
  memcpy(book.times[3][3], m3, sizeof m3);
  book.times[3][2][10] = 900;
  // Machine 2's third race entry (place 6 overall) and its best lap (place 1).
  book.last_result[3] = {2, 3, 1};
  run_57();
  const int machines[10] = {0, 2, 1, 0, 2, 2, 3, 3, 3, -1};
  for (int p = 1; p <= 10; p++) {
    // Place p uses entry 63 + p, at x 236, y 40 + 16p. On the erase screen, places 8-10 are
    // hidden, and place 10 has no time.
    const int e = 63 + p, m = machines[p - 1];
    SCOPED_TRACE(p);
    if (m < 0 || p >= 8) {
      EXPECT_EQ(scratch->oam[2 * e], 0xF000);
    } else {
      EXPECT_EQ(scratch->oam[2 * e], 236 | (40 + 16 * p) << 8);
      EXPECT_EQ(scratch->oam[2 * e + 1], 2 * m | (0x39 + 2 * m) << 8);
      EXPECT_EQ((scratch->oam_high[e >> 2] >> ((e & 3) * 2)) & 3, 2) << "large";
    }
  }
  // Entry 74 carries machine 2's icon words, as header icon 2 does, at x 128, y 136. Machine 2
  // holds the only lap time set here (900).
  EXPECT_EQ(scratch->oam[2 * 74], 128 | 136 << 8);
  EXPECT_EQ(scratch->oam[2 * 74 + 1], 0x3D04);
  EXPECT_EQ(scratch->oam[2 * 75], 0xF000);
  // Place 6 gives a mark at y 47 + 16 * 6 = 143.
  EXPECT_EQ(scratch->oam[2 * 79], 152 | (47 + 96) << 8);
  EXPECT_EQ(scratch->oam[2 * 80], 48 | 143 << 8);
  // The race times of the mixed list, and the erase texts over places 8-10.
  EXPECT_EQ(words(scratch, 8, 22, 7), (std::vector<uint16_t>{0x0800, 0x082A, 0x0801, 0x0800, 0x082B, 0x0800, 0x0800}));
  // Row 22 is place 8's row. Places 9 and 10 (rows 24 and 26) are blanked on the left, and their
  // right-hand seven words stay the live map's.
  EXPECT_EQ(words(scratch, 22, 18, 14), (std::vector<uint16_t>{0x100, 0x100, 0x100, 0x100, 0x0C44, 0x0C51, 0x0C40,
                                                               0x0C52, 0x0C44, 0x0C5B, 0x100, 0x100, 0x100, 0x100}));
  EXPECT_EQ(words(scratch, 23, 18, 14), (std::vector<uint16_t>{0x100, 0x100, 0x0C40, 0x0C4B, 0x0C4B, 0x100, 0x0C42,
                                                               0x0C40, 0x0C51, 0x0C52, 0x100, 0x100, 0x100, 0x100}));
  for (int row : {24, 26}) {
    EXPECT_EQ(words(scratch, row, 18, 7), std::vector<uint16_t>(7, 0x0100));
    EXPECT_EQ(words(scratch, row, 25, 7), words(live, row, 25, 7));
  }
  for (int row : {25, 27}) EXPECT_EQ(words(scratch, row, 18, 14), std::vector<uint16_t>(14, 0x0100));
  // No grey: every machine keeps its colours.
  for (int c = 192; c < 256; c++) EXPECT_EQ(scratch->cgram[c], 0x001F);

  // A mark that would fall on places 8-10 of the erase screen is left out.
  book.last_result[3] = {3, 2, 0};  // machine 3's second entry: place 8
  run_57();
  EXPECT_EQ(scratch->oam[2 * 79], 0xF000);
  book.erase_screen = 0;
  run_57();
  // Off the erase screen, the place 8 mark is drawn at y 47 + 16 * 8 = 175.
  EXPECT_EQ(scratch->oam[2 * 79], 152 | (47 + 128) << 8);
  EXPECT_EQ(scratch->oam[2 * 71], 236 | (40 + 128) << 8) << "place 8's icon outside the erase screen";
}

TEST_F(RecordsViewTest, ViewNeedsTheRecordsScreenAndAnActiveBook) {
  struct Case {
    const char *name;
    void (*change)(Ppu *, HovraRecords *);
  } cases[] = {
      {"book inactive", [](Ppu *, HovraRecords *b) { b->active = 0; }},
      {"view inactive", [](Ppu *, HovraRecords *b) { b->view_active = 0; }},
      {"mode 3", [](Ppu *p, HovraRecords *) { p->regs.bgmode = 3; }},
      {"BG3 map elsewhere", [](Ppu *p, HovraRecords *) { p->regs.bgsc[2] = 0x27; }},
      {"other characters", [](Ppu *p, HovraRecords *) { p->regs.bg34nba = 0x55; }},
      {"not the records text", [](Ppu *p, HovraRecords *) { p->vram[0x210C] = 0; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    book.shown_selection = 0;
    c.change(live, &book);
    HovraRecordsViewLine(scratch, &book, live, 1);
    HovraRecordsViewLine(scratch, &book, live, 57);
    memset(frame.data() + 100 * 256, 0xAB, 256 * 4);
    HovraRecordsViewLine(scratch, &book, live, 101);
    EXPECT_EQ(frame[100 * 256], 0xABABABABu);
  }
}

// ---- the backdrop ----

struct RecordsBackdropTest : RecordsViewTest {
  // The planes are 256 + 2 * 71 and 256 + 2 * 270 pixels wide, prefilled with a value that shows
  // any pixel written.
  std::vector<uint32_t> plane = std::vector<uint32_t>(398 * 224, 0x12345678u);
  std::vector<uint32_t> ultra = std::vector<uint32_t>(796 * 224, 0x12345678u);

  void SetUp() override {
    RecordsViewTest::SetUp();
    // Only BG1 and BG2 are on the main screen, so the reference picture is built from the two maps
    // set up below.
    live->regs.tm = 0x03;
    // BG1 and BG2 maps: row r, column c shows character 1 + c (solid colour c mod 15 + 1) in a
    // palette that depends on the row and the column, so every source cell has its own colour.
    for (int row = 0; row < 32; row++)
      for (int c = 0; c < 32; c++) {
        // Each entry is character 1 + c, with palette bits 10-12 set to (c / 15 + 3 * row) & 7.
        // BG1 (at 0) and BG2 (at $1000) get identical maps.
        const uint16_t entry = (uint16_t)((1 + c) | (((c / 15 + 3 * row) & 7) << 10));
        live->vram[32 * row + c] = entry;
        live->vram[0x1000 + 32 * row + c] = entry;
      }
    // 4bpp characters take 16 words at $3000 + 16t: planes 0/1 in the first eight words, planes
    // 2/3 in the next eight. For example, t = 17 gives v = 2, which is 0xFF00 in the first half
    // and 0 in the second.
    for (int t = 1; t <= 32; t++) {
      const int v = (t - 1) % 15 + 1;
      for (int y = 0; y < 8; y++) {
        live->vram[0x3000 + 16 * t + y] = (uint16_t)((v & 1 ? 0x00FF : 0) | (v & 2 ? 0xFF00 : 0));
        live->vram[0x3000 + 16 * t + 8 + y] = (uint16_t)((v & 4 ? 0x00FF : 0) | (v & 8 ? 0xFF00 : 0));
      }
    }
    // Colour k is red k & 31, blue k >> 5 and green 16, so the first 128 colours all differ.
    for (int k = 0; k < 128; k++) live->cgram[k] = (uint16_t)((k & 31) | (k >> 5) << 10 | 0x0200);
    book.view_course = 0;  // layout 0
    set_signature(0);
  }
  void set_signature(int layout) {
    static const uint16_t sig[8][6] = {
        {0x006A, 0x18D5, 0x006B, 0x18D6, 0x1040, 0x181C}, {0x006B, 0x18BC, 0x0083, 0x18A7, 0x104F, 0x18C7},
        {0x008D, 0x18CA, 0x008E, 0x18CB, 0x1046, 0x185D}, {0x0090, 0x185B, 0x0091, 0x183F, 0x1080, 0x1838},
        {0x0069, 0x18A5, 0x0085, 0x18B6, 0x1053, 0x1C85}, {0x006D, 0x1810, 0x006E, 0x1811, 0x1000, 0x1C01},
        {0x006B, 0x18BC, 0x0083, 0x18A7, 0x1080, 0x1838}, {0x0083, 0x1870, 0x0084, 0x1872, 0x1040, 0x182D}};
    // Writes the layout's three address/value pairs into the live VRAM. The backdrop hook matches
    // on these, and the mismatch case flips a bit at $1040, layout 0's third address.
    for (int i = 0; i < 3; i++) live->vram[sig[layout][2 * i]] = sig[layout][2 * i + 1];
  }
  // The colour the game's own 256-wide picture shows for source column c on `line`.
  std::vector<uint32_t> reference_row(int line) {
    // The memcpy also copies live's pixels pointer, so the pointer and pitch are reset before
    // rendering; otherwise the reference line would be drawn into the fixture's frame.
    Ppu *copy = ppu_init();
    memcpy(copy, live, sizeof(Ppu));
    std::vector<uint32_t> out(256 * 224);
    copy->pixels = out.data();
    copy->pitch = 1024;
    ppu_runLine(copy, line);
    std::vector<uint32_t> row(out.begin() + (line - 1) * 256, out.begin() + line * 256);
    ppu_free(copy);
    return row;
  }
};

TEST_F(RecordsBackdropTest, MarginsShowTheLayoutsSourceColumnsOnBothWidths) {
  // Line L shows background row L (the first visible line is 1): tile rows 0-6 take the
  // layout's columns (23-31 in layout 0), row 7 (line 56) the tile of column 0 everywhere.
  auto source = [](int line, int k) { return line / 8 == 7 ? 0 : 8 * (23 + k); };
  for (int margin : {71, 270}) {
    SCOPED_TRACE(margin);
    std::vector<uint32_t> &out = margin == 71 ? plane : ultra;
    // n is the number of margin tiles: 9 for a margin of 71 and 34 for 270.
    const int width = 256 + 2 * margin, n = (margin + 7) / 8;
    for (int line : {1, 20, 56}) {
      SCOPED_TRACE(line);
      ASSERT_TRUE(HovraRecordsBackdropLineAtMargin(scratch, &book, live, line, out.data(), width * 4, margin));
      const std::vector<uint32_t> ref = reference_row(line);
      const uint32_t *row = out.data() + (line - 1) * width;
      for (int x = -margin; x < 0; x++) {
        // This is floor division for negative x, so x = -1 to -8 is tile -1 and k = 8. The pixel
        // beside the left edge therefore comes from column 31, and the right margin starts again
        // at column 23.
        const int tile = x >= 0 ? x / 8 : -((-x + 7) / 8);
        const int k = ((tile % 9) + 9) % 9;
        ASSERT_EQ(row[x + margin], ref[source(line, k)]) << x;
      }
      for (int x = 256; x < 256 + margin; x++) {
        const int k = ((x - 256) / 8) % 9;
        ASSERT_EQ(row[x + margin], ref[source(line, k)]) << x;
      }
      // Index line * width is the first pixel of the next row, which must still hold the prefill.
      EXPECT_EQ(out[line * width], 0x12345678u) << "only the line's own row is drawn";
    }
    // The map of the last (right-margin) pass: BG2 likewise; row 7 from the words $00E0/$10E0.
    for (int x = 0; x < n; x++) {
      // Margin tiles fill map columns 32 onward of the 64-wide map, wrapping to 0. Columns 32-63
      // live in the second screen at $400, so for a margin of 270, tiles 32 and 33 land in columns
      // 0 and 1.
      const int col = (32 + x) % 64, k = x % 9;
      const int base = col >= 32 ? 0x400 + col - 32 : col;
      for (int row = 0; row < 7; row++) {
        EXPECT_EQ(scratch->vram[base + 32 * row], live->vram[32 * row + 23 + k]);
        EXPECT_EQ(scratch->vram[0x1000 + base + 32 * row], live->vram[0x1000 + 32 * row + 23 + k]);
      }
      EXPECT_EQ(scratch->vram[base + 32 * 7], live->vram[0x00E0]);
      EXPECT_EQ(scratch->vram[0x1000 + base + 32 * 7], live->vram[0x10E0]);
    }
    EXPECT_EQ(scratch->regs.tm, 0x03);
    // The scratch keeps the live tm and records the margin as its extra space.
    EXPECT_EQ(scratch->extra_space, margin);
  }
}

TEST_F(RecordsBackdropTest, SingleTileLayoutFillsTheTopOfBg2WithTheEdgeColumn) {
  book.view_course = 6;  // layout 5
  set_signature(5);
  ASSERT_TRUE(HovraRecordsBackdropLineAtMargin(scratch, &book, live, 10, plane.data(), 398 * 4, 71));
  for (int x = 0; x < 9; x++) {
    const int base = 0x400 + x;
    for (int row = 0; row < 7; row++) {
      // For layout 5, BG2's rows 0-3 repeat column 31 across all nine tiles, rows 4-6 take columns
      // 6-14, and BG1 takes columns 21-29.
      const int source = row < 4 ? 31 : 6 + x;
      EXPECT_EQ(scratch->vram[0x1000 + base + 32 * row], live->vram[0x1000 + 32 * row + source]) << x << "," << row;
      EXPECT_EQ(scratch->vram[base + 32 * row], live->vram[32 * row + 21 + x]);
    }
  }
}

TEST_F(RecordsBackdropTest, AnythingElseLeavesTheMarginsAlone) {
  struct Case {
    const char *name;
    int line, margin;
    void (*change)(Ppu *, HovraRecords *);
  } cases[] = {
      {"signature mismatch", 10, 71, [](Ppu *p, HovraRecords *) { p->vram[0x1040] ^= 1; }},
      {"other course's layout", 10, 71, [](Ppu *, HovraRecords *b) { b->view_course = 1; }},
      {"course 15", 10, 71, [](Ppu *, HovraRecords *b) { b->view_course = 15; }},
      {"line 57", 57, 71, nullptr},
      {"line 0", 0, 71, nullptr},
      {"margin 72", 10, 72, nullptr},
      {"book inactive", 10, 71, [](Ppu *, HovraRecords *b) { b->active = 0; }},
      {"view inactive", 10, 71, [](Ppu *, HovraRecords *b) { b->view_active = 0; }},
      {"16 x 16 tiles", 10, 71, [](Ppu *p, HovraRecords *) { p->regs.bgmode = 0x11; }},
      {"forced blank", 10, 71, [](Ppu *p, HovraRecords *) { p->regs.inidisp = 0x8F; }},
      {"widescreen set", 10, 71, [](Ppu *p, HovraRecords *) { PpuSetExtraSpace(p, 71); }},
      {"overscan", 10, 71, [](Ppu *p, HovraRecords *) { p->regs.setini = 2; }},
      {"whole-line renderer", 10, 71, [](Ppu *p, HovraRecords *) { p->render_flags = 0; }},
      {"BG1 map size", 10, 71, [](Ppu *p, HovraRecords *) { p->regs.bgsc[0] = 0x01; }},
      {"scrolled", 10, 71, [](Ppu *p, HovraRecords *) { p->regs.vofs[1] = 1; }},
      {"not the records text", 10, 71, [](Ppu *p, HovraRecords *) { p->vram[0x2109] = 0; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Cases with no change differ only in line or margin. Each must return false and leave every
    // plane pixel at the prefill.
    if (c.change) c.change(live, &book);
    EXPECT_FALSE(HovraRecordsBackdropLineAtMargin(scratch, &book, live, c.line, plane.data(), 398 * 4, c.margin));
    for (uint32_t px : plane) ASSERT_EQ(px, 0x12345678u);
  }
  TearDown();
  SetUp();
  EXPECT_TRUE(HovraRecordsBackdropLine(scratch, &book, live, 10, plane.data(), 398 * 4));
}
