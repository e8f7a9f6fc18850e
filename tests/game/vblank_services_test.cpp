// The V-blank upload services, driven through the NMI's full path.
#include <string.h>

#include "tests/game/game_fixture.h"

// Fills the 544-byte OAM buffer at $7E0200 with i x 7 + 1, kept to 8 bits, so neighbouring bytes
// differ and a byte sent from the wrong offset shows up. Byte $25, for example, holds 37 x 7 + 1 =
// 260, stored as $04.
static void fill_oam_buffer(void) {
  for (uint16_t i = 0; i < 0x220; i++) gh_poke(0x7E0200 + i, {(uint8_t)(i * 7 + 1)});
}

// With no block request set, OAM must receive the buffer unchanged, byte for byte from offset 0.
TEST_F(ServiceTest, OamUploadInBufferOrder) {
  fill_oam_buffer();
  nmi();
  for (uint16_t i = 0; i < 0x220; i++) ASSERT_EQ(gh_oam_byte(i), (uint8_t)(i * 7 + 1)) << i;
}

// With $0050 set, OAM is built from 256 buffer bytes, then 16 from buffer offset $1C0, then six
// 32-byte blocks read from the addresses listed at $0AC0, then 80 from buffer offset $1D0: 256 +
// 16 + 192 + 80 = 544 bytes. The byte at $004F must reach $2101.
TEST_F(ServiceTest, OamUploadInBlockOrderWithARepeatedBlock) {
  fill_oam_buffer();
  // $0360 is listed twice, so that block is sent twice and no entry names $0380. Each address is
  // stored as a little-endian word.
  uint16_t blocks[6] = {0x0300, 0x0320, 0x0340, 0x0360, 0x0360, 0x03A0};
  for (int b = 0; b < 6; b++) gh_poke(0x7E0AC0 + 2 * b, {(uint8_t)blocks[b], (uint8_t)(blocks[b] >> 8)});
  gh_poke(0x7E0050, {1});
  gh_poke(0x7E004F, {0x62});
  gh_record(true);
  nmi();
  auto buf = [](uint16_t off) { return gh_peek(0x7E0200 + off); };
  for (int i = 0; i < 256; i++) ASSERT_EQ(gh_oam_byte(i), buf(i));
  for (int i = 0; i < 16; i++) ASSERT_EQ(gh_oam_byte(256 + i), buf(0x1C0 + i));
  for (int b = 0; b < 6; b++)
    for (int i = 0; i < 32; i++) ASSERT_EQ(gh_oam_byte(272 + 32 * b + i), gh_peek(0x7E0000 + blocks[b] + i));
  for (int i = 0; i < 80; i++) ASSERT_EQ(gh_oam_byte(464 + i), buf(0x1D0 + i));
  int obsel = gh_find_write(0x2101, 0);
  ASSERT_GE(obsel, 0);
  EXPECT_EQ(gh_log()[obsel].value, 0x62);
}

// The count at $0098 starts at 3. At counts 3 and 2 the frame fills colours 0-127 with the byte at
// $0E26 used as both halves ($2121), leaves colours 128 up alone and lowers the count. At 1 the
// count stays, and the whole 512-byte buffer at $0500 goes to all 256 colours every frame.
TEST_F(ServiceTest, PaletteFillCountsDownThenTheBufferIsSentEveryFrame) {
  for (int i = 0; i < 0x200; i++) gh_poke(0x7E0500 + i, {(uint8_t)(i + 3)});
  gh_poke(0x7E0E26, {0x21});
  gh_poke(0x7E0098, {3});
  const uint8_t after[] = {2, 1, 1, 1};
  for (int frame = 0; frame < 4; frame++) {
    SCOPED_TRACE(frame);
    gh_poke(0x7E0040, {0});
    nmi();
    EXPECT_EQ(gh_peek(0x7E0098), after[frame]);
    if (frame < 2) {
      EXPECT_EQ(gh_cgram(0), 0x2121);
      EXPECT_EQ(gh_cgram(127), 0x2121);
      EXPECT_EQ(gh_cgram(128), 0) << "second half untouched";
    } else {
      // Colours are compared on their low 15 bits only, since the top bit of a colour word is not
      // part of the colour.
      for (int c = 0; c < 256; c++)
        ASSERT_EQ(gh_cgram(c) & 0x7FFF, (uint16_t)(gh_peek16(0x7E0500 + 2 * c) & 0x7FFF)) << c;
    }
  }
}

// Two 8-byte entries both aim at VRAM word $3000, each sending 4 bytes: one from $7F:2000, one
// from $7F:2004. Run last to first, the second entry writes bytes $14-$17, and the first then
// overwrites them with $10-$13.
TEST_F(ServiceTest, TransferQueueRunsTheLastEntryFirstAndClears) {
  for (int i = 0; i < 8; i++) gh_poke(0x7F2000 + i, {(uint8_t)(0x10 + i)});
  gh_poke(0x7E0420, {0x00, 0x30, 0x00, 0x20, 0x7F, 0xEE, 4, 0});
  gh_poke(0x7E0428, {0x00, 0x30, 0x04, 0x20, 0x7F, 0x99, 4, 0});
  gh_poke(0x7E009F, {2});
  // Stubbing $83B5 puts a marker in the log, so searches that start at its index see only the
  // queue's register writes.
  gh_stub(0x0083B5, kGhRts);  // marks the service just before the queue
  gh_record(true);
  // The guard snapshots state, and expect_only names what may change. All WRAM, registers, OAM and
  // colours are listed, so only VRAM is held, to the two words.
  GhStateGuard g;
  nmi();
  // Whatever else the frame does, VRAM changes in the two entries' words only.
  g.expect_only({gh_wram(0x000000, 0x7FFFFF), gh_regs(0x0000, 0xFFFF), gh_oam_bytes(0, 543), gh_cgram_colours(0, 255),
                 gh_vram_words(0x3000, 0x3001)});
  EXPECT_EQ(gh_vram(0x3000), 0x1110) << "the first entry, sent last, wins";
  EXPECT_EQ(gh_vram(0x3001), 0x1312);
  // The first source-low write after the marker is $04, the low byte of the second entry's source
  // $2004, which shows the last entry runs first.
  int first = gh_find_write(0x4302, gh_find_stub("bank_00_83B5", 0));
  ASSERT_GE(first, 0);
  EXPECT_EQ(gh_log()[first].value, 0x04);
  EXPECT_EQ(gh_peek(0x7E009F), 0);
}

// Bit 7 of $009F asks for fills, and the low bits give one entry: VRAM word $1000, 32 words, fill
// byte $20. Only each word's high byte changes, so $0055 becomes $2055, and the words on either
// side keep $0055. The fill byte is left in WRAM $0000, and the request is cleared.
TEST_F(ServiceTest, FillQueueWritesHighBytesOnly) {
  gh_vram_fill(0x0FFF, 0x22, 0x0055);
  gh_poke(0x7E0420, {0x00, 0x10, 32, 0x20});
  gh_poke(0x7E009F, {0x81});
  GhStateGuard g;
  nmi();
  g.expect_only({gh_wram(0x000000, 0x7FFFFF), gh_regs(0x0000, 0xFFFF), gh_oam_bytes(0, 543), gh_cgram_colours(0, 255),
                 gh_vram_words(0x1000, 0x101F)});
  EXPECT_EQ(gh_vram(0x0FFF), 0x0055);
  for (int w = 0; w < 32; w++) ASSERT_EQ(gh_vram(0x1000 + w), 0x2055) << w;
  EXPECT_EQ(gh_vram(0x1020), 0x0055);
  EXPECT_EQ(gh_peek(0x7E0000), 0x20);
  EXPECT_EQ(gh_peek(0x7E009F), 0);
}

// Three fill entries at $0420, $0424 and $0428 (offsets 0, 4, 8), run last to first: each
// entry's count, fill byte and address come from its own four bytes. The bytes just below
// the queue ($041A, $041E) hold counts no entry asks for.
TEST_F(ServiceTest, FillQueueReadsEachEntryAtItsOffset) {
  // $0230 words from $0FF0 reach $121F, covering all three runs and the word on each side of every
  // run.
  gh_vram_fill(0x0FF0, 0x230, 0x0055);
  // These counts, 9 and 10, sit just below the queue; the expected VRAM shows neither is used.
  gh_poke(0x7E041A, {9, 0, 0, 0, 10, 0});
  gh_poke(0x7E0420, {0x00, 0x10, 4, 0xA1});
  gh_poke(0x7E0424, {0x40, 0x11, 6, 0xB2});
  gh_poke(0x7E0428, {0x00, 0x12, 3, 0xC3});
  gh_poke(0x7E009F, {0x83});
  gh_record(true);
  GhStateGuard g;
  nmi();
  g.expect_only({gh_wram(0x000000, 0x7FFFFF), gh_regs(0x0000, 0xFFFF), gh_oam_bytes(0, 543), gh_cgram_colours(0, 255),
                 gh_vram_words(0x1000, 0x1003), gh_vram_words(0x1140, 0x1145), gh_vram_words(0x1200, 0x1202)});
  const struct {
    uint16_t word;
    int count;
    uint8_t fill;
  } runs[] = {{0x1000, 4, 0xA1}, {0x1140, 6, 0xB2}, {0x1200, 3, 0xC3}};
  for (const auto &run : runs) {
    SCOPED_TRACE(run.word);
    EXPECT_EQ(gh_vram(run.word - 1), 0x0055);
    for (int w = 0; w < run.count; w++) ASSERT_EQ(gh_vram(run.word + w), (uint16_t)(run.fill << 8 | 0x55)) << w;
    EXPECT_EQ(gh_vram(run.word + run.count), 0x0055);
  }
  // The DMA byte counts, in the order the entries run.
  const uint8_t counts[] = {3, 6, 4};
  // The DMA byte counts equal the word counts because a fill writes one byte per word. Each search
  // resumes one past the last match, so each entry's $4305 write is found in turn, and its $4306
  // stays 0.
  int at = gh_find_stub("bank_00_83B5", 0);
  ASSERT_GE(at, 0);
  for (uint8_t want : counts) {
    at = gh_find_write(0x4305, at);
    ASSERT_GE(at, 0);
    EXPECT_EQ(gh_log()[at].value, want);
    int hi = gh_find_write(0x4306, at);
    ASSERT_GE(hi, 0);
    EXPECT_EQ(gh_log()[hi].value, 0);
    at++;
  }
  EXPECT_EQ(gh_peek(0x7E0000), 0xA1) << "the first entry's fill byte";
  EXPECT_EQ(gh_peek(0x7E0001), 0x40) << "the byte after it: the next entry's address";
  EXPECT_EQ(gh_peek(0x7E009F), 0);
}

// Counts past the limits: the counter is the 8-bit X, so n & $7F entries run (offsets past a
// table come from the ROM bytes after it, here 0: the entry at $0420), and a fill request of
// $80 writes no register at all.
TEST_F(ServiceTest, QueueCountsOutOfRangeRunTheirLowSevenBits) {
  // Each row gives a value for $009F and the number of DMA starts (writes to $420B) expected from
  // the queue routine. $09 and $88 give 9 and 8, $7F and $FF give 127, and $80, a fill of zero
  // entries, gives none.
  struct Row {
    uint8_t count;
    int starts;
  } rows[] = {{0x09, 9}, {0x7F, 0x7F}, {0x80, 0}, {0x88, 8}, {0xFF, 0x7F}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.count);
    SetUp();
    // Eight entries fill $0420-$045F, each sending 2 bytes from $7F:2000 to VRAM $4000; entries
    // past these read whatever memory follows.
    for (int i = 0; i < 0x40; i += 8) gh_poke(0x7E0420 + i, {0x00, 0x40, 0x00, 0x20, 0x7F, 0, 2, 0});
    gh_poke(0x7E009F, {r.count});
    gh_record(true);
    nmi();
    int starts = 0, registers = 0;
    for (int i = 0; i < gh_log_count(); i++) {
      const GhEvent &ev = gh_log()[i];
      // Comparing 12 characters matches the routine name without any M/X suffix, so writes from
      // every variant are counted.
      if (ev.is_stub || strncmp(ev.routine, "bank_00_84E0", 12) != 0) continue;
      registers++;
      if (ev.addr == 0x420B) starts++;
    }
    EXPECT_EQ(starts, r.starts);
    if (r.count == 0x80) {
      EXPECT_EQ(registers, 0);
    }
    EXPECT_EQ(gh_peek(0x7E009F), 0);
    TearDown();
  }
}

// One entry: $0040 at $0AE0, VRAM $6000 at $0AE8, and the source $7F:2000 from $0AF0 and $0AF8.
// VRAM $6000 receives source bytes $00-$3F and $6100 receives bytes $40-$7F, and the count at
// $0092 is cleared.
TEST_F(ServiceTest, SpriteGraphicsSendsTwoRowsPerEntry) {
  for (int i = 0; i < 0x80; i++) gh_poke(0x7F2000 + i, {(uint8_t)i});
  gh_poke(0x7E0AE0, {0x40, 0x00});
  gh_poke(0x7E0AE8, {0x00, 0x60});
  gh_poke(0x7E0AF0, {0x7F});
  gh_poke(0x7E0AF8, {0x00, 0x20});
  gh_poke(0x7E0092, {1});
  nmi();
  for (int w = 0; w < 0x20; w++) {
    ASSERT_EQ(gh_vram(0x6000 + w), (uint16_t)((2 * w) | (2 * w + 1) << 8)) << w;
    ASSERT_EQ(gh_vram(0x6100 + w), (uint16_t)((0x40 + 2 * w) | (0x41 + 2 * w) << 8)) << w;
  }
  EXPECT_EQ(gh_peek(0x7E0092), 0);
}

// With no request set, neither the VRAM port registers $2115-$2119 nor the colour registers
// $2121-$2122 are written.
TEST_F(ServiceTest, IdleRequestsWriteNoVramRegister) {
  gh_record(true);
  nmi();
  EXPECT_EQ(gh_count_writes(0x2115, 0x2119), 0);
  EXPECT_EQ(gh_count_writes(0x2121, 0x2122), 0);
}

// A count past 4 runs that many entries, X walking on through the memory after the tables
// (8-bit, so modulo 256): two starts per entry, and the count ends at 0.
TEST_F(ServiceTest, SpriteCountPastTheTablesRunsThatManyEntries) {
  // 200 entries at two starts each give 400 DMA starts; the 8-bit X wraps past 255 on the way.
  gh_poke(0x7E0092, {200});
  gh_record(true);
  nmi();
  int starts = 0;
  for (int i = 0; i < gh_log_count(); i++)
    if (!gh_log()[i].is_stub && gh_log()[i].addr == 0x420B &&
        strncmp(gh_log()[i].routine, "bank_00_8364", 12) == 0)
      starts++;
  EXPECT_EQ(starts, 400);
  EXPECT_EQ(gh_peek(0x7E0092), 0);
}

// Sets 128 source bytes $80-$FF at $0A00, the word $2C5A at $0AD4, and VRAM $7440-$74BF to $3300,
// so a changed low byte shows which word was written. The mode byte goes to $005F.
static void status_fixture(uint8_t mode) {
  for (int i = 0; i < 128; i++) gh_poke(0x7E0A00 + i, {(uint8_t)(0x80 + i)});
  gh_poke(0x7E0AD4, {0x5A, 0x2C});
  gh_vram_fill(0x7440, 0x80, 0x3300);
  gh_poke(0x7E005F, {mode});
}

// Mode 4 writes only the low bytes of words $7456-$749A, word $7440 + k taking buffer byte k
// ($7456 gets $80 + $16 = $96), and keeps the $33 high byte. It also puts the whole word $2C5A at
// $74A7 and leaves the mode byte as it was.
TEST_F(ServiceTest, StatusLayerRaceForm) {
  status_fixture(4);
  nmi();
  EXPECT_EQ(gh_vram(0x7455), 0x3300);
  EXPECT_EQ(gh_vram(0x7456), 0x3300 | 0x96);
  EXPECT_EQ(gh_vram(0x749A), 0x3300 | 0xDA);
  EXPECT_EQ(gh_vram(0x749B), 0x3300);
  EXPECT_EQ(gh_vram(0x74A7), 0x2C5A);
  EXPECT_EQ(gh_peek(0x7E005F), 4);
}

// Mode 3 writes all 128 low bytes, word $7440 + k taking $80 + k, with every high byte kept.
TEST_F(ServiceTest, StatusLayerWholeForm) {
  status_fixture(3);
  nmi();
  for (int w = 0; w < 0x80; w++) ASSERT_EQ(gh_vram(0x7440 + w), 0x3300 | (0x80 + w)) << w;
}

// Four groups at $0EC0, each led by a VRAM address: $2000 with 2 bytes, $2002 with 4, $2010 with
// 4, then $2000 again with 2. Twelve writes from this routine to $2118, the low data port, are
// counted. The repeat at $2000 overwrites 1 and 2 with 11 and 12, and $009E is cleared.
TEST_F(ServiceTest, BytePatchesWriteTwelveLowBytesOnce) {
  gh_poke(0x7E0EC0, {0x00, 0x20, 1, 2, 0x02, 0x20, 3, 4, 5, 6, 0x10, 0x20, 7, 8, 9, 10, 0x00, 0x20, 11, 12});
  gh_vram_fill(0x2000, 0x20, 0x4400);
  gh_poke(0x7E009E, {1});
  gh_record(true);
  nmi();
  EXPECT_EQ(gh_vram(0x2000), 0x4400 | 11) << "the later group at the same address remains";
  EXPECT_EQ(gh_vram(0x2001), 0x4400 | 12);
  EXPECT_EQ(gh_vram(0x2002), 0x4400 | 3);
  EXPECT_EQ(gh_vram(0x2005), 0x4400 | 6);
  EXPECT_EQ(gh_vram(0x2010), 0x4400 | 7);
  EXPECT_EQ(gh_vram(0x2013), 0x4400 | 10);
  int bytes = 0;
  for (int i = 0; i < gh_log_count(); i++)
    if (!gh_log()[i].is_stub && gh_log()[i].addr == 0x2118 && strncmp(gh_log()[i].routine, "bank_00_8470", 12) == 0)
      bytes++;
  EXPECT_EQ(bytes, 12);
  EXPECT_EQ(gh_peek(0x7E009E), 0);
}
