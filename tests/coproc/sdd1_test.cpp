// The S-DD1: bank mapping, the decoder's output shapes, and the DMA and CPU-read streams.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "coproc/sdd1.h"
#include "hw/cart.h"
#include "tests/coproc/coproc_fixture.h"

namespace {

struct Sdd1Fixture {
  std::vector<uint8_t> rom;
  Sdd1 *chip;
  explicit Sdd1Fixture(uint32_t size = 0x400000, uint32_t seed = 7) : rom(size) {
    uint32_t x = seed * 2654435761u + 1;
    for (auto &b : rom) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = (uint8_t)x;
    }
    chip = sdd1_create(rom.data(), size, nullptr, 0);
    sdd1_reset(chip);
  }
  ~Sdd1Fixture() { sdd1_destroy(chip); }
  void enable(uint8_t channels) {
    sdd1_write(chip, 0x4800, channels);
    sdd1_write(chip, 0x4801, channels);
  }
};

TEST(Sdd1Mapping, BankRegistersMapTheFourWindows) {
  Sdd1Fixture f(0x800000);
  const struct {
    uint32_t addr;
    int64_t offset;
  } cases[] = {{0xC00000, 0}, {0xD00000, 0x100000}, {0xE00000, 0x200000}, {0xF00000, 0x300000},
               {0xCFFFFF, 0x0FFFFF}, {0xF12345, 0x312345}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.addr);
    EXPECT_EQ(sdd1_mmc_offset(f.chip, c.addr), c.offset);
    EXPECT_EQ(sdd1_mmc_read(f.chip, c.addr), f.rom[c.offset]);
  }
  sdd1_write(f.chip, 0x4806, 0x85);
  EXPECT_EQ(sdd1_mmc_offset(f.chip, 0xE00000), 0x500000);
  EXPECT_EQ(sdd1_read(f.chip, 0x4806), 0x85);
  sdd1_write(f.chip, 0x4804, 0xFF);
  EXPECT_EQ(sdd1_read(f.chip, 0x4804), 0x8F) << "bits 4-6 are not kept";
  // Past the ROM: reads 0, offsets all ones.
  sdd1_write(f.chip, 0x4807, 0x0F);
  EXPECT_EQ(sdd1_mmc_offset(f.chip, 0xF00000), -1);
  EXPECT_EQ(sdd1_mmc_read(f.chip, 0xF00000), 0);
  // $4802/$4803 read 0 and ignore writes.
  sdd1_write(f.chip, 0x4802, 0x12);
  sdd1_write(f.chip, 0x4803, 0x34);
  EXPECT_EQ(sdd1_read(f.chip, 0x4802), 0);
  EXPECT_EQ(sdd1_read(f.chip, 0x4803), 0);
}

TEST(Sdd1Mapping, LoRomWindowFoldsOnBitSevenOfItsRegister) {
  Sdd1Fixture f(0x200000);
  EXPECT_EQ(sdd1_lorom_window_offset(f.chip, 0x20, 0x8000), 0x100000);
  sdd1_write(f.chip, 0x4805, 0x81);
  EXPECT_EQ(sdd1_lorom_window_offset(f.chip, 0x20, 0x8000), 0);
  EXPECT_EQ(sdd1_lorom_window_offset(f.chip, 0xA0, 0x8000), 0x100000) << "$A0 follows $4807";
  sdd1_write(f.chip, 0x4807, 0x83);
  EXPECT_EQ(sdd1_lorom_window_offset(f.chip, 0xA0, 0x8000), 0);
  EXPECT_EQ(sdd1_lorom_window_offset(f.chip, 0x01, 0x8123), 0x8123);
  EXPECT_EQ(sdd1_lorom_window_offset(f.chip, 0x40, 0x8000), -1);
  EXPECT_EQ(sdd1_lorom_window_offset(f.chip, 0x00, 0x7FFF), -1);
  Sdd1 *none = sdd1_create(nullptr, 0, nullptr, 0);
  EXPECT_EQ(sdd1_lorom_window_offset(none, 0x00, 0x8000), -1);
  EXPECT_EQ(sdd1_mmc_offset(none, 0xC00000), -1);
  sdd1_dma_init(none, 0, 0xC00000, 4);
  EXPECT_FALSE(sdd1_dma_active(none, 0)) << "no ROM refuses arming";
  sdd1_destroy(none);
}

TEST(Sdd1Decoder, OutputLengthAndBitOrder) {
  // An all-zero code stream decodes to zeros; length 0 is 65,536.
  std::vector<uint8_t> in(16, 0);
  std::vector<uint8_t> out(65536, 0xAA);
  sdd1_decompress(out.data(), in.data(), (uint32_t)in.size(), 0);
  for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], 0) << i;
  // Interleaved pairs draw 16 bits even for one byte; the single-plane order 8.
  const struct {
    uint8_t header;
    uint16_t bits;
  } draws[] = {{0x00, 16}, {0x40, 16}, {0x80, 16}, {0xC0, 8}};
  for (const auto &d : draws) {
    in[0] = d.header;
    Sdd1Decoder dec;
    sdd1_decoder_prepare(&dec, sdd1_buffer_source, in.data(), (uint32_t)in.size(), 0, 1);
    uint8_t one[2] = {0xEE, 0xEE};
    sdd1_decompress_run(&dec, one);
    EXPECT_EQ(dec.bit_number, d.bits) << (int)d.header;
    EXPECT_EQ(one[1], 0xEE) << "exactly one byte written";
  }
  // A first codeword of "1" in order 0 gives a 1 bit first: bit 0 of the byte in the
  // single-plane order, bit 7 in the interleaved ones.
  uint8_t single[4] = {0xC8, 0, 0, 0}, pairs[4] = {0x08, 0, 0, 0};
  uint8_t a = 0, b = 0;
  sdd1_decompress(&a, single, 4, 1);
  sdd1_decompress(&b, pairs, 4, 1);
  EXPECT_EQ(a & 0x01, 0x01);
  EXPECT_EQ(b & 0x80, 0x80);
  // A buffer shorter than the stream reads zeros past its end (no overrun).
  uint8_t header_only = 0xC0;
  std::vector<uint8_t> tail(300, 0xAA);
  sdd1_decompress(tail.data(), &header_only, 1, 300);
  for (uint8_t v : tail) ASSERT_EQ(v, 0);
}

// A stream decoded by hand. Header $C0: single-plane order (draw n gives bit n % 8), context
// bits 00; the codewords start at bit 3 of the header. While a plane's bits stay 0, even planes
// use context 0 and odd planes context 16; plane 5 uses context 17 after its 1.
//   draw  context  row  order  codeword  generator bit (run)        after the draw
//   0-3   0/16     0,25 0      0 each    0 (run of 1)               both contexts at row 26
//   4     0        26   1      10        0 (1 zero, then a 1)
//   5     16       26   1      -         1: the run's end           output bit 5; row 2
//   6     0        26   1      0         0 (2 zeros)
//   7     16       2    0      0         0                          row 3
//   8     0        26   1      -         0: the run's end           row 27
//   9     16       3    0      1         1 (index 1: no zeros)      output bit 9; row 2
//   10    0        27   2      111       1 (index 7: no zeros)      output bit 10; row 4
//   11-13 16/0/17  ..   0      0 each    0                          context 0 at row 5
//   14    0        5    1      11        1 (index 3: no zeros)      output bit 14; row 4
//   15    16       3    0      0         0
// Bits 0000 | 1000 1111 | 0001 10 (padding 00): $C0 $8F $18. Output $20 $46.
TEST(Sdd1Decoder, RunLengthsAfterLessProbableCodewords) {
  const uint8_t in[4] = {0xC0, 0x8F, 0x18, 0x00};
  uint8_t out[3] = {0, 0, 0xEE};
  sdd1_decompress(out, in, sizeof in, 2);
  EXPECT_EQ(out[0], 0x20);
  EXPECT_EQ(out[1], 0x46);
  EXPECT_EQ(out[2], 0xEE);
}

TEST(Sdd1Decoder, BitPlaneScheduleOfTypesFortyAndEighty) {
  std::vector<uint8_t> in(64, 0);
  const struct {
    uint8_t header;
    int draws;
    uint8_t plane;
  } cases[] = {
      {0x40, 1, 0}, {0x40, 2, 1}, {0x40, 128, 1}, {0x40, 129, 2}, {0x40, 130, 3}, {0x40, 257, 4},
      {0x80, 1, 0}, {0x80, 2, 1}, {0x80, 129, 2}, {0x80, 130, 3}, {0x80, 257, 0}, {0x00, 3, 0},
      {0xC0, 11, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << (int)c.header << " draws " << std::dec << c.draws);
    in[0] = c.header;
    Sdd1Decoder dec;
    sdd1_decoder_prepare(&dec, sdd1_buffer_source, in.data(), (uint32_t)in.size(), 0, 1);
    for (int i = 0; i < c.draws; i++) sdd1_get_bit(&dec);
    EXPECT_EQ(dec.currBitplane, c.plane);
  }
}

TEST(Sdd1Decoder, StreamCrossingAWindowFollowsTheNextBankRegister) {
  Sdd1Fixture f(0x200000);
  // The stream starts on the last byte of $C0-$CF; its next byte comes through $4805.
  f.rom[0x0FFFFF] = 0xC0;
  f.rom[0x000000] = 0xFF;
  f.rom[0x100000] = 0x00;
  uint8_t via_first[8], via_second[8];
  sdd1_write(f.chip, 0x4805, 0x00);
  ASSERT_EQ(sdd1_decompress_to_buf(f.chip, 0xCFFFFF, 8, via_first, 8), 8u);
  sdd1_write(f.chip, 0x4805, 0x01);
  ASSERT_EQ(sdd1_decompress_to_buf(f.chip, 0xCFFFFF, 8, via_second, 8), 8u);
  EXPECT_NE(memcmp(via_first, via_second, 8), 0);
  EXPECT_EQ(via_second[0], 0) << "zeros after the header decode to zeros";
}

// The buffer-source decoder agrees with the ROM-source one wherever the window maps, ROM
// offset 0 and the last bytes of the ROM (where the copy runs past the end) included, and
// answers 0 only where the window maps nothing.
TEST(Sdd1Streams, BufferDecoderServesEveryMappedOffset) {
  Sdd1Fixture f(0x400000, 11);
  const struct {
    uint32_t addr;
    uint32_t count;  // bytes answered
  } cases[] = {{0xC00000, 0x40}, {0xC00001, 0x40}, {0xD00000, 0x40}, {0xFFFF00, 0x40}, {0xC80000, 0x40}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << c.addr);
    std::vector<uint8_t> from_rom(c.count), from_copy(c.count, 0xEE);
    ASSERT_EQ(sdd1_decompress_to_buf(f.chip, c.addr, c.count, from_rom.data(), c.count), c.count);
    ASSERT_EQ(sdd1_test_decompress(f.chip, c.addr, c.count, from_copy.data(), c.count), c.count);
    EXPECT_EQ(from_copy, from_rom);
  }
  sdd1_write(f.chip, 0x4807, 0x0F);  // the last window past the ROM
  uint8_t buf[4];
  EXPECT_EQ(sdd1_test_decompress(f.chip, 0xF00000, 4, buf, 4), 0u);
}

TEST(Sdd1Streams, DmaAndCpuReadsDeliverTheDecodedStream) {
  Sdd1Fixture f;
  const uint32_t src = 0xC18340;
  const uint16_t count = 0x300;
  std::vector<uint8_t> expect(count + 1), plain(count);
  ASSERT_EQ(sdd1_decompress_to_buf(f.chip, src, count, expect.data(), count), count);
  ASSERT_EQ(sdd1_test_decompress(f.chip, src, count, plain.data(), count), count);
  EXPECT_EQ(memcmp(expect.data(), plain.data(), count), 0) << "ROM source and buffer source agree";

  // DMA on channel 2.
  f.enable(0x04);
  sdd1_dma_init(f.chip, 2, src, count);
  ASSERT_TRUE(sdd1_dma_active(f.chip, 2));
  EXPECT_EQ(sdd1_dma_src_addr(f.chip, 2), src);
  for (uint32_t i = 0; i < count; i++) ASSERT_EQ(sdd1_dma_get_byte(f.chip, 2), expect[i]) << i;
  EXPECT_FALSE(sdd1_dma_active(f.chip, 2));
  EXPECT_EQ(sdd1_read(f.chip, 0x4801), 0) << "the stream's $4801 bit clears when it completes";
  EXPECT_EQ(sdd1_dma_get_byte(f.chip, 2), 0);

  // CPU reads of the mirrored source address on channel 5, through the cartridge.
  Cart *cart = cart_init(nullptr);
  ASSERT_TRUE(cart_load(cart, kCartSdd1, f.rom.data(), (uint32_t)f.rom.size(), 0x2000));
  cart_reset(cart);
  const uint16_t base = 0x4350;
  sdd1_dma_channel_write(cart->sdd1, base + 2, (uint8_t)src);
  sdd1_dma_channel_write(cart->sdd1, base + 3, (uint8_t)(src >> 8));
  sdd1_dma_channel_write(cart->sdd1, base + 4, (uint8_t)(src >> 16));
  sdd1_dma_channel_write(cart->sdd1, base + 5, (uint8_t)count);
  sdd1_dma_channel_write(cart->sdd1, base + 6, (uint8_t)(count >> 8));
  cart_write(cart, 0x00, 0x4800, 0x20);
  cart_write(cart, 0x00, 0x4801, 0x20);
  uint8_t bank = (uint8_t)(src >> 16);
  uint16_t addr = (uint16_t)src;
  for (int i = 0; i < 10; i++) ASSERT_EQ(cart_read(cart, bank, addr), expect[i]) << i;
  cart_write(cart, 0x00, 0x4801, 0x20);  // the same enable again keeps the stream's place
  ASSERT_EQ(cart_read(cart, bank, addr), expect[10]);
  cart_write(cart, 0x00, 0x4801, 0x00);  // a clear bit discards it
  EXPECT_EQ(cart_read(cart, bank, addr), f.rom[sdd1_mmc_offset(cart->sdd1, src)]);
  cart_write(cart, 0x00, 0x4801, 0x20);
  for (uint32_t i = 0; i < count; i++) ASSERT_EQ(cart_read(cart, bank, addr), expect[i]) << i;
  EXPECT_EQ(cart_read(cart, 0x00, 0x4801), 0) << "drained: bit cleared";
  EXPECT_EQ(cart_read(cart, bank, addr), f.rom[sdd1_mmc_offset(cart->sdd1, src)]);
  // Not an enabled channel's source: the bank-mapped ROM byte.
  EXPECT_EQ(cart_read(cart, 0xD0, 0x0010), f.rom[0x100010]);
  cart_free(cart);
}

TEST(Sdd1Streams, ArmingNeedsBothEnablesAndCountZeroIsFullBank) {
  Sdd1Fixture f;
  sdd1_write(f.chip, 0x4800, 0x01);
  sdd1_dma_init(f.chip, 0, 0xC00000, 4);
  EXPECT_FALSE(sdd1_dma_active(f.chip, 0)) << "only $4800";
  sdd1_write(f.chip, 0x4800, 0x00);
  sdd1_write(f.chip, 0x4801, 0x01);
  sdd1_dma_init(f.chip, 0, 0xC00000, 4);
  EXPECT_FALSE(sdd1_dma_active(f.chip, 0)) << "only $4801";
  sdd1_dma_init(f.chip, 9, 0xC00000, 4);
  EXPECT_EQ(sdd1_dma_src_addr(f.chip, 9), 0u);

  f.enable(0x01);
  sdd1_dma_init(f.chip, 0, 0xC00000, 0);
  int delivered = 0;
  while (sdd1_dma_active(f.chip, 0)) {
    sdd1_dma_get_byte(f.chip, 0);
    delivered++;
  }
  EXPECT_EQ(delivered, 65536);
  EXPECT_EQ(sdd1_read(f.chip, 0x4801), 0);
  EXPECT_EQ(sdd1_dma_get_byte(f.chip, 0), 0);
}

TEST(Sdd1Streams, AllocationFailureLeavesStreamsIdle) {
  Sdd1Fixture f;
  f.enable(0x03);
  sdd1_dma_channel_write(f.chip, 0x4312, 0x00);
  sdd1_dma_channel_write(f.chip, 0x4313, 0x00);
  sdd1_dma_channel_write(f.chip, 0x4314, 0xC0);
  sdd1_dma_channel_write(f.chip, 0x4315, 0x10);
  sdd1_dma_init(f.chip, 0, 0xC00000, 16);
  g_sdd1_alloc = failing_alloc;
  EXPECT_EQ(sdd1_dma_get_byte(f.chip, 0), 0);
  EXPECT_FALSE(sdd1_dma_active(f.chip, 0));
  EXPECT_EQ(sdd1_read(f.chip, 0x4801), 0x02) << "channel 0's bit cleared, channel 1's kept";
  uint8_t out = 0;
  EXPECT_FALSE(sdd1_cpu_read(f.chip, 0xC00000, &out)) << "the CPU read is not served";
  uint8_t buf[4];
  EXPECT_EQ(sdd1_test_decompress(f.chip, 0xC00000, 4, buf, 4), 0u);
  g_sdd1_alloc = calloc;
  EXPECT_TRUE(sdd1_cpu_read(f.chip, 0xC00000, &out));
}

TEST(Sdd1Snapshot, SectionIs118BytesAndRoundTrips) {
  Sdd1Fixture f;
  f.enable(0x81);
  sdd1_write(f.chip, 0x4806, 0x05);
  sdd1_dma_init(f.chip, 7, 0xC01000, 100);
  for (int i = 0; i < 10; i++) sdd1_dma_get_byte(f.chip, 7);
  std::vector<uint8_t> image = save_chip(f.chip, sdd1_saveload);
  EXPECT_EQ(image.size(), 118u);
  Sdd1Fixture g;
  load_chip(g.chip, sdd1_saveload, image);
  EXPECT_EQ(sdd1_read(g.chip, 0x4800), 0x81);
  EXPECT_EQ(sdd1_read(g.chip, 0x4806), 0x05);
  EXPECT_TRUE(sdd1_dma_active(g.chip, 7));
  EXPECT_EQ(sdd1_dma_src_addr(g.chip, 7), 0xC01000u);
  EXPECT_EQ(save_chip(g.chip, sdd1_saveload), image);
  // NULL records are tolerated everywhere.
  EXPECT_EQ(sdd1_read(nullptr, 0x4800), 0);
  EXPECT_EQ(sdd1_mmc_offset(nullptr, 0xC00000), -1);
  EXPECT_FALSE(sdd1_dma_active(nullptr, 0));
  sdd1_reset(nullptr);
  sdd1_destroy(nullptr);
}

// The section's layout: $4800, $4801, $4804-$4807, then per channel the state, the source start,
// the current source address and the bytes left (4 each, little-endian) and the decoded flag.
TEST(Sdd1Snapshot, SectionLayout) {
  Sdd1Fixture f;
  f.enable(0x81);
  sdd1_write(f.chip, 0x4801, 0x80);
  sdd1_write(f.chip, 0x4804, 0x03);
  sdd1_write(f.chip, 0x4806, 0x05);
  sdd1_write(f.chip, 0x4807, 0x06);
  sdd1_dma_init(f.chip, 7, 0xC01000, 100);
  for (int i = 0; i < 10; i++) sdd1_dma_get_byte(f.chip, 7);
  const std::vector<uint8_t> image = save_chip(f.chip, sdd1_saveload);
  ASSERT_EQ(image.size(), 118u);
  auto u32 = [&](size_t at) { return (uint32_t)stream_le(image, at, 4); };
  EXPECT_EQ(image[0], 0x81);
  EXPECT_EQ(image[1], sdd1_read(f.chip, 0x4801));
  EXPECT_EQ(image[2], 0x03);
  EXPECT_EQ(image[4], 0x05);
  EXPECT_EQ(image[5], 0x06);
  const size_t ch7 = 6 + 7 * 14;
  EXPECT_EQ(image[ch7], 1) << "armed";
  EXPECT_EQ(u32(ch7 + 1), 0xC01000u) << "source start";
  EXPECT_GT(u32(ch7 + 5), 0xC01000u) << "current source: past the compressed bytes read";
  EXPECT_LT(u32(ch7 + 5), 0xC01000u + 100);
  EXPECT_EQ(u32(ch7 + 9), 90u) << "bytes left";
  EXPECT_EQ(image[ch7 + 13], 1) << "decoded";
  for (size_t at = 6; at < ch7; at++) EXPECT_EQ(image[at], 0) << "idle channels at " << at;
}

}  // namespace
