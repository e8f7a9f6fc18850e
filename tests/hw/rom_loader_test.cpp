// The ROM loader: header scoring, candidate choice, board kind, RAM size, padding and refusals.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "hw/cart.h"
#include "hw/rom_load.h"
#include "hw/snes.h"
#include "rom_fixture.h"

namespace {

// Each test builds its own fixture, so every load starts from a freshly initialised cartridge, and
// the destructor frees it even when an ASSERT returns early.
struct LoaderFixture {
  Snes snes{};
  LoaderFixture() { snes.cart = cart_init(&snes); }
  ~LoaderFixture() { cart_free(snes.cart); }
  // Passes the whole image, copier header included. The tests expect 1 for a successful load and 0
  // for a refusal.
  int load(const std::vector<uint8_t> &rom) { return snes_loadRom(&snes, rom.data(), rom.size()); }
  Cart *cart() { return snes.cart; }
};

// Captures what the loader prints on standard output.
std::string load_output(LoaderFixture &f, const std::vector<uint8_t> &rom, int *result) {
  // Capture has to begin before the load so that every loader line lands in the returned string,
  // and GetCapturedStdout ends the capture.
  testing::internal::CaptureStdout();
  *result = f.load(rom);
  return testing::internal::GetCapturedStdout();
}

// Each case puts one header in a 128 KiB image. The two copier cases shift it by 512 bytes: $7FC0
// + $200 = $81C0 and $FFC0 + $200 = $101C0.
TEST(RomLoader, PicksTheHeaderAtEachOfTheFourPlaces) {
  const struct {
    const char *what;
    uint32_t base;
    uint8_t map_mode;
    CartType kind;
    uint32_t skipped;
  } cases[] = {
      {"LoROM", 0x7FC0, 0x20, kCartLoRom, 0},
      {"LoROM behind a copier header", 0x81C0, 0x20, kCartLoRom, 512},
      {"HiROM", 0xFFC0, 0x21, kCartHiRom, 0},
      {"HiROM behind a copier header", 0x101C0, 0x21, kCartHiRom, 512},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    RomHeaderSpec h;
    h.map_mode = c.map_mode;
    // The image is 0x20000 bytes plus the copier header, so a correct loader keeps exactly 0x20000
    // bytes, which is what the rom_size check expects.
    std::vector<uint8_t> rom = rom_image(0x20000 + c.skipped, c.base, h);
    // Marks the byte right after the skipped copier header. Reading it back at rom[0] shows the
    // loader dropped exactly `skipped` bytes, no more and no fewer.
    rom[c.skipped] = 0x42;  // first byte of the image proper
    LoaderFixture f;
    int ok = 0;
    std::string out = load_output(f, rom, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(f.cart()->type, c.kind);
    EXPECT_EQ(f.cart()->rom_size, 0x20000u);
    EXPECT_EQ(f.cart()->rom[0], 0x42);
    // The printed name is 21 characters: the 18-character title plus the three spaces that
    // rom_write_header pads with.
    EXPECT_NE(out.find("[snes_load] name=SYNTHETIC TEST ROM    coproc=0 chips=0 maker=01 -> cartType="), std::string::npos)
        << out;
  }
}

// The baseline is the default spec at $7FC0, summed from eight terms. Each case below changes one
// field and gives the expected change from that baseline.
TEST(RomLoader, ScoreTermsAddUp) {
  RomHeaderSpec good;
  std::vector<uint8_t> rom = rom_image(0x8000, 0x7FC0, good);
  SnesRomCandidate c;
  snes_scoreHeader(rom.data(), rom.size(), 0x7FC0, &c);
  EXPECT_EQ(c.score, 5 + 5 + 5 + 5 + 5 + 8 + 8 + 6);

  const struct {
    const char *what;
    void (*change)(RomHeaderSpec &);
    int delta;
  } cases[] = {
      {"LDA instead of SEI", [](RomHeaderSpec &h) { h.first_opcode = 0xA9; }, -6},
      {"CLC scores like SEI", [](RomHeaderSpec &h) { h.first_opcode = 0x18; }, 0},
      {"JML first", [](RomHeaderSpec &h) { h.first_opcode = 0x5C; }, -6 + 3},
      {"STP first", [](RomHeaderSpec &h) { h.first_opcode = 0xDB; }, -6 - 6},
      {"bad checksum", [](RomHeaderSpec &h) { h.valid_checksum = false; }, -14},
      {"map mode $40", [](RomHeaderSpec &h) { h.map_mode = 0x40; }, -9},
      {"map mode $30 keeps the $20 bits", [](RomHeaderSpec &h) { h.map_mode = 0x30; }, 0},
      {"map mode $25 (low nibble 5)", [](RomHeaderSpec &h) { h.map_mode = 0x25; }, 0},
      {"map mode $24", [](RomHeaderSpec &h) { h.map_mode = 0x24; }, -7},
      {"chipset $60", [](RomHeaderSpec &h) { h.chipset = 0x60; }, -7},
      {"chipset $E9", [](RomHeaderSpec &h) { h.chipset = 0xE9; }, 0},
      {"chipset $07", [](RomHeaderSpec &h) { h.chipset = 0x07; }, -7},
      {"region 21", [](RomHeaderSpec &h) { h.region = 21; }, -7},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    RomHeaderSpec h;
    k.change(h);
    std::vector<uint8_t> r = rom_image(0x8000, 0x7FC0, h);
    SnesRomCandidate cc;
    snes_scoreHeader(r.data(), r.size(), 0x7FC0, &cc);
    // Compared against c.score, the default header's score, so each delta measures one change on
    // its own.
    EXPECT_EQ(cc.score, c.score + k.delta);
  }

  // A reset vector below $8000.
  RomHeaderSpec low;
  // A reset vector of $7000 turns one +8 term of the baseline into -20, so the score drops by 28.
  low.reset = 0x7000;
  std::vector<uint8_t> r = rom_image(0x8000, 0x7FC0, low);
  snes_scoreHeader(r.data(), r.size(), 0x7FC0, &c);
  EXPECT_EQ(c.score, 5 + 5 + 5 + 5 + 5 + 8 - 20 + 6);
}

// A title byte below space or at $7F prints as '.'. The byte at base - 1 counts as the subtype
// only with an extended header.
TEST(RomLoader, TitleIsSanitisedAndSubtypeNeedsAnExtendedHeader) {
  RomHeaderSpec h;
  h.title = "AB\x01\x7F";
  h.subtype = 0x10;
  std::vector<uint8_t> rom = rom_image(0x8000, 0x7FC0, h);
  SnesRomCandidate c;
  snes_scoreHeader(rom.data(), rom.size(), 0x7FC0, &c);
  // The result is 21 characters: "AB", two dots for $01 and $7F, and the 17 spaces the fixture
  // padded with.
  EXPECT_STREQ(c.title, "AB..                 ");
  EXPECT_EQ(c.subtype, 0) << "maker is not $33 and the 21st title byte is not 0";
  // Rewrites the whole header with maker $33, so the subtype byte at $7FBF is now read.
  h.maker = 0x33;
  rom_write_header(rom, 0x7FC0, h);
  snes_scoreHeader(rom.data(), rom.size(), 0x7FC0, &c);
  EXPECT_EQ(c.subtype, 0x10);
}

TEST(RomLoader, CandidateChoice) {
  // All candidates negative: candidate 1 wins and nothing is skipped.
  {
    // An all-zero image scores negative at every place, so the fallback picks the first candidate
    // (LoROM) and skips no copier header.
    std::vector<uint8_t> rom(0x20000, 0x00);
    LoaderFixture f;
    int ok = 0;
    load_output(f, rom, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(f.cart()->type, kCartLoRom);
    EXPECT_EQ(f.cart()->rom_size, 0x20000u);
  }
  // Equal positive scores at $7FC0 and $FFC0: the earlier candidate wins.
  {
    RomHeaderSpec h;
    // The same spec, map mode $20, is written at both places, so only position can break the tie.
    std::vector<uint8_t> rom = rom_image(0x20000, 0x7FC0, h);
    rom_write_header(rom, 0xFFC0, h);
    SnesRomCandidate lo, hi;
    snes_scoreHeader(rom.data(), rom.size(), 0x7FC0, &lo);
    snes_scoreHeader(rom.data(), rom.size(), 0xFFC0, &hi);
    // Precondition. Without equal scores this block would test the higher score rather than the
    // tie-break.
    ASSERT_EQ(lo.score, hi.score);
    LoaderFixture f;
    int ok = 0;
    load_output(f, rom, &ok);
    EXPECT_EQ(f.cart()->type, kCartLoRom);
  }
  // A 32 KiB image is scored at $7FC0 only and loads as LoROM.
  {
    RomHeaderSpec h;
    h.map_mode = 0x21;
    // Map mode $21 asks for HiROM, but a 32 KiB image has no $FFC0 header, so only the $7FC0 place
    // is scored and the board is LoROM.
    std::vector<uint8_t> rom = rom_image(0x8000, 0x7FC0, h);
    LoaderFixture f;
    int ok = 0;
    load_output(f, rom, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(f.cart()->type, kCartLoRom);
  }
}

// In these cases RAM is 1024 << byte when the board takes the size from the header, e.g. byte 3
// gives 8192 and byte 8 gives 262144. SuperFX with byte 0 gets 65536, and SA-1 with byte 0 gets
// none.
TEST(RomLoader, BoardKindAndRamSizeFromTheHeader) {
  const struct {
    const char *what;
    uint8_t chipset;
    uint8_t ram_size;
    uint8_t maker;
    uint8_t subtype;
    CartType kind;
    uint32_t ram_bytes;
  } cases[] = {
      {"LoROM with battery RAM", 0x02, 1, 0x01, 0, kCartLoRom, 2048},
      {"LoROM ROM only ignores the RAM byte", 0x00, 1, 0x01, 0, kCartLoRom, 0},
      {"LoROM RAM byte 0 with RAM chip is 1 KiB", 0x01, 0, 0x01, 0, kCartLoRom, 1024},
      {"SuperFX default RAM", 0x13, 0, 0x01, 0, kCartSuperFx, 65536},
      {"SuperFX header RAM", 0x15, 5, 0x01, 0, kCartSuperFx, 32768},
      {"SA-1", 0x35, 3, 0x01, 0, kCartSa1, 8192},
      {"SA-1 with 1 KiB gets none", 0x35, 0, 0x01, 0, kCartSa1, 0},
      {"CX4 has no RAM", 0xF5, 3, 0x33, 0x10, kCartCx4, 0},
      {"custom chip other than CX4 stays plain", 0xF5, 3, 0x33, 0x02, kCartLoRom, 8192},
      {"DSP-1 on LoROM", 0x03, 3, 0x01, 0, kCartDsp1LoRom, 8192},
      {"S-DD1 by chipset and maker", 0x43, 3, 0x33, 0, kCartSdd1, 8192},
      {"family 4 without extended header keeps LoROM", 0x43, 3, 0x01, 0, kCartLoRom, 8192},
      {"256 KiB, the most a board carries", 0x02, 8, 0x01, 0, kCartLoRom, 262144},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    RomHeaderSpec h;
    h.chipset = c.chipset;
    h.ram_size = c.ram_size;
    h.maker = c.maker;
    h.subtype = c.subtype;
    // A 2 MiB image so that every board kind has room. The header is always at the LoROM place.
    std::vector<uint8_t> rom = rom_image(0x200000, 0x7FC0, h);
    LoaderFixture f;
    int ok = 0;
    std::string out = load_output(f, rom, &ok);
    ASSERT_EQ(ok, 1) << out;
    EXPECT_EQ(f.cart()->type, c.kind);
    EXPECT_EQ(f.cart()->ram_size, c.ram_bytes);
    // Only the chipset $F5 case with subtype $02 reaches this check, matching the "sub-type 02" in
    // the expected warning.
    if (c.chipset == 0xF5 && c.subtype != 0x10) {
      EXPECT_NE(out.find("Warning! Unmodelled custom coprocessor ($FFBF sub-type 02)"), std::string::npos) << out;
    }
  }
}

// Sizes that are not a power of two grow to the next one, e.g. 0x9000 becomes 0x10000 and 0x140000
// becomes 0x200000. A size that already is one stays as it is.
TEST(RomLoader, PadsToAPowerOfTwoByMirroring) {
  const struct {
    uint32_t size;
    uint32_t padded;
  } cases[] = {{0x8000, 0x8000}, {0x9000, 0x10000}, {0x180000, 0x200000}, {0x140000, 0x200000}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> rom(c.size);
    // The i >> 12 term shifts the repeating i * 7 pattern for each 4 KiB block, so copying from
    // the wrong block shows up as a mismatch.
    for (uint32_t i = 0; i < c.size; i++) rom[i] = (uint8_t)(i * 7 + (i >> 12));
    rom_write_header(rom, 0x7FC0, RomHeaderSpec());
    LoaderFixture f;
    int ok = 0;
    load_output(f, rom, &ok);
    ASSERT_EQ(ok, 1);
    ASSERT_EQ(f.cart()->rom_size, c.padded);
    // Only the original bytes are compared here. The padded tail is checked against the mirroring
    // rules below.
    EXPECT_EQ(memcmp(f.cart()->rom, rom.data(), c.size), 0);
  }
  // 1.5 MiB: the last 512 KiB repeat once; LoROM bank $3F reads what bank $2F reads.
  std::vector<uint8_t> rom(0x180000);
  for (uint32_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i ^ (i >> 9) ^ (i >> 17));
  rom_write_header(rom, 0x7FC0, RomHeaderSpec());
  LoaderFixture f;
  int ok = 0;
  load_output(f, rom, &ok);
  Cart *cart = f.cart();
  // Padding 0x180000 to 0x200000 copies image bytes 0x100000..0x17FFFF into 0x180000..0x1FFFFF.
  EXPECT_EQ(memcmp(cart->rom + 0x180000, rom.data() + 0x100000, 0x80000), 0);
  // LoROM bank $3F starts at offset 0x1F8000 and bank $2F at 0x178000, 0x80000 apart, so the
  // mirror makes them read alike. The step 0x111 is odd, so the 16-bit counter eventually wraps to
  // exactly 0 and the loop ends.
  for (uint16_t a = 0x8000; a != 0; a = (uint16_t)(a + 0x111)) EXPECT_EQ(cart_read(cart, 0x3F, a), cart_read(cart, 0x2F, a));
  // 1.25 MiB: the upper megabyte holds the last 256 KiB four times.
  std::vector<uint8_t> r2(0x140000);
  for (uint32_t i = 0; i < r2.size(); i++) r2[i] = (uint8_t)(i ^ (i >> 9) ^ (i >> 17));
  rom_write_header(r2, 0x7FC0, RomHeaderSpec());
  LoaderFixture g;
  load_output(g, r2, &ok);
  // 0x140000 pads to 0x200000. Its last 0x40000 bytes, starting at 0x100000, fill the upper
  // megabyte four times.
  for (int k = 0; k < 4; k++) EXPECT_EQ(memcmp(g.cart()->rom + 0x100000 + k * 0x40000, r2.data() + 0x100000, 0x40000), 0);
}

TEST(RomLoader, RefusalsLeaveTheCartridgeUntouched) {
  const struct {
    const char *what;
    std::vector<uint8_t> rom;
    const char *message;
  } cases[] = {
      {"too small", std::vector<uint8_t>(32767, 0), "Failed to load rom: rom to small (32767 bytes)\n"},
      {"empty", std::vector<uint8_t>(), "Failed to load rom: rom to small (0 bytes)\n"},
      {"DSP-1 of an unsupported form", rom_image(0x40000, 0x7FC0, [] {
         RomHeaderSpec h;
         h.chipset = 0x05;
         return h;
       }()),
       "Failed to load rom: unsupported NEC DSP board (map=20, cartridge type=05)\n"},
      {"RAM size byte of 512 KiB", rom_image(0x40000, 0x7FC0, [] {
         RomHeaderSpec h;
         h.chipset = 0x02;
         h.ram_size = 9;
         return h;
       }()),
       "Failed to load rom: cartridge RAM size byte $09 is out of range\n"},
      {"RAM size byte of 1 GiB", rom_image(0x40000, 0x7FC0, [] {
         RomHeaderSpec h;
         h.chipset = 0x02;
         h.ram_size = 0x14;
         return h;
       }()),
       "Failed to load rom: cartridge RAM size byte $14 is out of range\n"},
      {"SuperFX asking for 2 GiB", rom_image(0x40000, 0x7FC0, [] {
         RomHeaderSpec h;
         h.chipset = 0x13;
         h.ram_size = 0x15;
         return h;
       }()),
       "Failed to load rom: cartridge RAM size byte $15 is out of range\n"},
      {"RAM size byte that overflows", rom_image(0x40000, 0x7FC0, [] {
         RomHeaderSpec h;
         h.chipset = 0x02;
         h.ram_size = 22;
         return h;
       }()),
       "Failed to load rom: cartridge RAM size byte $16 is out of range\n"},
      {"RAM size byte far out of range", rom_image(0x40000, 0x7FC0, [] {
         RomHeaderSpec h;
         h.chipset = 0x35;
         h.ram_size = 0xFF;
         return h;
       }()),
       "Failed to load rom: cartridge RAM size byte $FF is out of range\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    LoaderFixture f;
    // A 32 KiB HiROM cartridge of $3C bytes with 0x800 bytes of RAM is loaded first, so any change
    // a refused load makes to type, buffer, ROM size or RAM size shows.
    uint8_t before[0x8000];
    memset(before, 0x3C, sizeof(before));
    ASSERT_EQ(cart_load(f.cart(), kCartHiRom, before, sizeof(before), 0x800), 1);
    uint8_t *rom_before = f.cart()->rom;
    // Starts at 1 so that a 0 afterwards proves the loader reported the refusal.
    int ok = 1;
    std::string out = load_output(f, c.rom, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(f.cart()->type, kCartHiRom);
    // The same pointer means the refused load neither freed nor replaced the earlier ROM buffer.
    EXPECT_EQ(f.cart()->rom, rom_before);
    EXPECT_EQ(f.cart()->rom_size, sizeof(before));
    EXPECT_EQ(f.cart()->ram_size, 0x800u);
  }
}

TEST(RomLoader, UnusedRamSizeByteIsNotRefused) {
  // A huge RAM byte on a board that takes no RAM from the header (CX4, or ROM-only LoROM) loads.
  RomHeaderSpec h;
  // The default chipset $00 is ROM-only LoROM, which takes no RAM from the header, so even $FF
  // must load and give 0 bytes of RAM.
  h.ram_size = 0xFF;
  std::vector<uint8_t> rom = rom_image(0x40000, 0x7FC0, h);
  LoaderFixture f;
  int ok = 0;
  load_output(f, rom, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(f.cart()->ram_size, 0u);
}

}  // namespace
