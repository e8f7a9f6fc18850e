// dsp_cycle against the reference copy of its first form (tests/hw/dsp_reference.cpp): two
// S-DSPs over two copies of one random sound RAM take the same random register writes, and
// after every frame their whole state (registers, voices, echo, ring) and RAM must agree.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "hw/dsp.h"
#include "tests/hw/dsp_reference.h"

namespace {

// A linear congruential generator: its high bytes are random enough for register values.
struct DspDiffRng {
  uint32_t s;
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8 | s << 24;
  }
};

struct Pair {
  std::vector<uint8_t> ram_a = std::vector<uint8_t>(0x10000), ram_b = std::vector<uint8_t>(0x10000);
  Dsp *a = nullptr, *b = nullptr;
  Pair() {
    a = dsp_init(ram_a.data());
    b = dsp_init(ram_b.data());
    dsp_reset(a);
    dsp_reset(b);
  }
  ~Pair() {
    dsp_free(a);
    dsp_free(b);
  }
  void write(uint8_t reg, uint8_t value) {
    dsp_write(a, reg, value);
    dsp_write(b, reg, value);
  }
  bool same() const { return memcmp(a->regs, b->regs, kDspSnapshotBlockSize) == 0 && ram_a == ram_b; }
};

// The register writes a sound driver makes, at random: voices, keys, the mixer and echo.
void random_writes(Pair &p, DspDiffRng &rng, int n) {
  for (int i = 0; i < n; i++) {
    uint32_t r = rng.next();
    uint8_t reg = (uint8_t)(r & 0x7F), value = (uint8_t)(r >> 8);
    switch ((r >> 16) & 7) {
      case 0: reg = 0x4C; break;                                                  // key-on
      case 1: reg = 0x5C; value &= (uint8_t)(r >> 24); break;                     // key-off
      case 2: reg = (uint8_t)((reg & 0x70) | 0x07); break;                        // GAIN
      case 3: reg = (uint8_t)((reg & 0x70) | (value & 1 ? 0x05 : 0x06)); break;  // ADSR
      case 4: reg = 0x6C; value = (uint8_t)(value & 0x3F); break;                 // FLG, running
      default: break;
    }
    if (reg == 0x6D || reg == 0x5D) value |= 0x80;  // echo and directory off the zero page
    p.write(reg, value);
  }
}

TEST(DspDifferential, RandomDriversMatchTheReferenceFrameByFrame) {
  for (uint32_t seed = 1; seed <= 24; seed++) {
    Pair p;
    DspDiffRng rng{seed * 0x9E3779B9u};
    for (size_t i = 0; i < p.ram_a.size(); i++) p.ram_a[i] = p.ram_b[i] = (uint8_t)rng.next();
    p.write(0x6C, 0x00);
    p.write(0x0C, 0x7F);
    p.write(0x1C, 0x81);
    p.write(0x2C, 0x40);
    p.write(0x3C, 0xC0);
    p.write(0x0D, (uint8_t)(seed & 1 ? 0x60 : 0x90));
    p.write(0x7D, (uint8_t)(seed % 5));
    for (int v = 0; v < 8; v++) {
      for (uint8_t reg : {0x0, 0x1, 0x2, 0x3, 0x4, 0x0F}) p.write((uint8_t)(v << 4 | reg), (uint8_t)rng.next());
    }
    p.write(0x2D, (uint8_t)(seed & 2 ? 0xAA : 0));
    p.write(0x3D, (uint8_t)(seed & 4 ? 0x11 : 0));
    p.write(0x4D, (uint8_t)rng.next());
    p.write(0x4C, 0xFF);
    for (int frame = 0; frame < 3000; frame++) {
      if (frame % 64 == 0) random_writes(p, rng, (int)(rng.next() % 6));
      dsp_cycle(p.a);
      dsp_reference_cycle(p.b);
      ASSERT_TRUE(p.same()) << "seed " << seed << " frame " << frame;
      if (frame % 700 == 699) {  // a consumer drains the ring now and then
        dsp_trimSamples(p.a, 0);
        dsp_trimSamples(p.b, 0);
      }
    }
  }
}

}  // namespace
