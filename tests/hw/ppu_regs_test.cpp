/*
 * Drives a fresh Ppu through ppu_write and ppu_read and checks the fields behind each port: CGRAM
 * and VRAM latches and address steps, VRAM remapping, scroll and Mode 7 latches, the multiplier,
 * OAM walking, status and counter reads, and COLDATA. MemSerializer records a snapshot and replays
 * it into a second unit, to show that registers and memories round-trip while port latches do not.
 * The last tests cover reset, the rollback residue and vblank OAM address reload.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "hw/ppu.h"

namespace {

// Owns one Ppu for the test's scope; w and r take the register's low byte, such as 0x22 for CGRAM
// data.
struct PpuHolder {
  Ppu *p = ppu_init();
  ~PpuHolder() { ppu_free(p); }
  void w(uint8_t reg, uint8_t v) { ppu_write(p, reg, v); }
  uint8_t r(uint8_t reg) { return ppu_read(p, reg); }
};

// base must stay the first member so the SnapshotSerializer pointer can be cast back. When saving,
// bytes are appended; when loading, they are read in order from pos.
struct MemSerializer {
  SnapshotSerializer base;
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  bool saving = true;
};

void mem_transfer(SnapshotSerializer *s, void *data, size_t size) {
  MemSerializer *m = (MemSerializer *)s;
  if (m->saving) {
    m->bytes.insert(m->bytes.end(), (uint8_t *)data, (uint8_t *)data + size);
  } else {
    // On overrun the assertion returns from mem_transfer, leaving data untouched.
    ASSERT_LE(m->pos + size, m->bytes.size());
    memcpy(data, m->bytes.data() + m->pos, size);
    m->pos += size;
  }
}

TEST(PpuRegs, CgramPortLatchesPairsAndMasksReadBack) {
  PpuHolder h;
  h.w(0x21, 0x10);
  h.w(0x22, 0x34);
  // The first byte waits in the latch and the second commits the word.
  h.w(0x22, 0xF2);  // bit 15 set in the stored colour
  h.w(0x22, 0x99);  // third byte waits in the latch
  EXPECT_EQ(h.p->cgram[0x10], 0xF234);
  EXPECT_EQ(h.p->cgram[0x11], 0);
  EXPECT_EQ(h.p->cgram_latch, 0x99);
  h.w(0x21, 0x10);
  EXPECT_EQ(h.r(0x3B), 0x34);
  // The high read returns 0xF2 with bit 7 masked, 0x72, and the address advances once per pair.
  EXPECT_EQ(h.r(0x3B), 0x72);
  EXPECT_EQ(h.p->cgram_addr, 0x11);
  // The address wraps at 256.
  h.w(0x21, 0xFF);
  h.w(0x22, 1);
  h.w(0x22, 2);
  EXPECT_EQ(h.p->cgram[0xFF], 0x0201);
  EXPECT_EQ(h.p->cgram_addr, 0);
}

// VMAIN bit 7 makes the address step after the high byte ($19).
TEST(PpuRegs, VramIncrementOnHighAndPrefetch) {
  PpuHolder h;
  h.w(0x15, 0x80);
  h.w(0x16, 0x00);
  h.w(0x17, 0x12);
  h.w(0x18, 0xAA);
  h.w(0x18, 0xBB);  // low writes leave the address
  EXPECT_EQ(h.p->vram_addr, 0x1200);
  h.w(0x19, 0xCC);
  EXPECT_EQ(h.p->vram_addr, 0x1201);
  EXPECT_EQ(h.p->vram[0x1200], 0xCCBB);
  h.w(0x18, 0x01);
  h.w(0x19, 0x02);
  // Read back: setting the address prefetches; each high read returns the prefetched byte.
  h.w(0x16, 0x00);
  h.w(0x17, 0x12);
  EXPECT_EQ(h.r(0x39), 0xBB);
  EXPECT_EQ(h.p->vram_addr, 0x1200);
  EXPECT_EQ(h.r(0x3A), 0xCC);  // old prefetch, then address 0x1200 fetched again and incremented
  EXPECT_EQ(h.p->vram_addr, 0x1201);
  // This is the byte fetched from 0x1200 by the previous read; that read then fetched 0x1201,
  // which holds 0x0201.
  EXPECT_EQ(h.r(0x3A), 0xCC);
  EXPECT_EQ(h.r(0x3A), 0x02);
}

TEST(PpuRegs, VramIncrementSteps) {
  struct Case { uint8_t vmain; uint16_t step; };
  // With bit 7 clear the step happens after the low write. Steps 0 to 3 give 1, 32, 128 and 128.
  const Case cases[] = {{0x00, 1}, {0x01, 32}, {0x02, 128}, {0x03, 128}};
  for (const Case &c : cases) {
    PpuHolder h;
    h.w(0x15, c.vmain);
    h.w(0x16, 0);
    h.w(0x17, 0);
    h.w(0x18, 0x11);
    EXPECT_EQ(h.p->vram_addr, c.step) << (int)c.vmain;
  }
}

// Modes 2 and 3 rotate the low 9 and 10 bits the same way: 0xFC80 has low bits 001 above 0000000,
// giving 0xFC01.
TEST(PpuRegs, RemapModes) {
  struct Case { int mode; uint16_t in, out; };
  const Case cases[] = {
      {0, 0x1234, 0x1234},
      {1, 0x0021, 0x0009},  // aaaaaaaaBBBccccc -> aaaaaaaacccccBBB
      {1, 0xFF1F, 0xFFF8},
      {2, 0x0041, 0x0009},
      {3, 0x0081, 0x0009},
      {3, 0xFC80, 0xFC01},
  };
  for (const Case &c : cases) EXPECT_EQ(ppu_remapVramAddress(c.in, c.mode), c.out) << c.mode << " " << c.in;
}

TEST(PpuRegs, VramWritesStayInsideWithRemapAndHighAddresses) {
  PpuHolder h;
  // The low write at 0xFFFF steps the address to 0, so the high byte lands at address 0 instead of
  // beside it.
  h.w(0x15, 0x0C);  // remap mode 3
  h.w(0x16, 0xFF);
  h.w(0x17, 0xFF);
  h.w(0x18, 0x5A);
  h.w(0x19, 0xA5);
  EXPECT_EQ(h.p->vram[ppu_remapVramAddress(0xFFFF, 3) & 0x7FFF], 0x005A);
  EXPECT_EQ(h.p->vram[ppu_remapVramAddress(0x0000, 3) & 0x7FFF] >> 8, 0xA5);  // address wrapped to 0
}

// Each scroll register is built from two writes and kept to ten bits, so 0xFFFF becomes 0x3FF.
TEST(PpuRegs, ScrollLatches) {
  PpuHolder h;
  h.w(0x0F, 0x12);
  h.w(0x0F, 0x03);
  EXPECT_EQ(h.p->regs.hofs[1], 0x312);
  h.w(0x12, 0x45);
  h.w(0x12, 0x01);
  EXPECT_EQ(h.p->regs.vofs[2], 0x145);
  h.w(0x14, 0xFF);
  h.w(0x14, 0xFF);
  EXPECT_EQ(h.p->regs.vofs[3], 0x3FF);
  // BG1 writes also build the 13-bit Mode 7 scroll through the Mode 7 latch.
  h.w(0x0D, 0x34);
  h.w(0x0D, 0xFF);
  EXPECT_EQ(h.p->regs.m7hofs, 0x1F34);
  h.w(0x0E, 0x00);
  h.w(0x0E, 0x01);
  EXPECT_EQ(h.p->regs.m7vofs, 0x0100);
  EXPECT_EQ(h.p->regs.vofs[0], 0x100);
  // A VOFS write between the two HOFS bytes replaces the scroll offset latch (bits 3-7) but
  // not the horizontal scroll latch (bits 0-2): ($03 << 8 | $AB) & $3F8 | ($12 & 7).
  h.w(0x0F, 0x12);
  h.w(0x10, 0xAB);
  h.w(0x0F, 0x03);
  EXPECT_EQ(h.p->regs.hofs[1], 0x3AA);
}

// The product of the 16-bit signed M7A and M7B's signed high byte is read as a 24-bit value
// through $34-$36.
TEST(PpuRegs, Mode7MatrixAndMultiplier) {
  PpuHolder h;
  h.w(0x1B, 0x00);
  h.w(0x1B, 0xFF);  // M7A = -256
  h.w(0x1C, 0x00);
  h.w(0x1C, 0x03);  // M7B high byte 3
  EXPECT_EQ(h.p->regs.m7a, -256);
  int32_t prod = -256 * 3;
  EXPECT_EQ(h.r(0x34), (uint8_t)prod);
  EXPECT_EQ(h.r(0x35), (uint8_t)(prod >> 8));
  EXPECT_EQ(h.r(0x36), (uint8_t)(prod >> 16));
  h.w(0x1C, 0x00);
  h.w(0x1C, 0x80);  // -128
  h.w(0x1B, 0xFF);
  h.w(0x1B, 0x7F);  // 32767
  prod = 32767 * -128;
  EXPECT_EQ(h.r(0x34), (uint8_t)prod);
  EXPECT_EQ(h.r(0x36), (uint8_t)(prod >> 16));
  h.w(0x1F, 0xCD);
  h.w(0x1F, 0xFF);
  EXPECT_EQ(h.p->regs.m7x, 0x1FCD);
}

TEST(PpuRegs, OamRunsIntoHighTableAndWraps) {
  PpuHolder h;
  h.w(0x02, 0xFF);
  h.w(0x03, 0x00);
  h.w(0x04, 0x11);
  h.w(0x04, 0x22);  // word 255, then the high table
  EXPECT_EQ(h.p->oam[255], 0x2211);
  EXPECT_EQ(h.p->oam_high_flag, 1);
  EXPECT_EQ(h.p->oam_addr, 0);
  // With the flag set and the address at 0, the next 32 bytes fill the high table.
  for (int i = 0; i < 32; i++) h.w(0x04, (uint8_t)(0x80 + i));
  for (int i = 0; i < 32; i++) EXPECT_EQ(h.p->oam_high[i], 0x80 + i) << i;
  // The high table repeats every 16 words until the address passes 255.
  for (int i = 32; i < 512; i++) h.w(0x04, 0x40);
  EXPECT_EQ(h.p->oam_high_flag, 0);
  h.w(0x04, 0x33);
  h.w(0x04, 0x44);
  EXPECT_EQ(h.p->oam[0], 0x4433);
  // Reading walks the same way.
  h.w(0x02, 0x00);
  h.w(0x03, 0x01);
  EXPECT_EQ(h.r(0x38), 0x40);
  h.w(0x02, 0x00);
  h.w(0x03, 0x00);
  EXPECT_EQ(h.r(0x38), 0x33);
  EXPECT_EQ(h.r(0x38), 0x44);
  EXPECT_EQ(h.p->oam_addr, 1);
}

TEST(PpuRegs, StatusAndCounterReads) {
  PpuHolder h;
  // Status bits 7 and 6 report time-over and range-over above the low bits.
  EXPECT_EQ(h.r(0x3E), 0x01);
  h.p->time_over = 1;
  h.p->range_over = 1;
  EXPECT_EQ(h.r(0x3E), 0xC1);
  h.p->h_latch = 0x1AB;
  h.p->v_latch = 0x0F0;
  h.p->counters_latched = 1;
  h.p->field = 1;
  // Counter reads return the low byte, then bit 8.
  EXPECT_EQ(h.r(0x3C), 0xAB);
  EXPECT_EQ(h.r(0x3C), 0x01);
  EXPECT_EQ(h.r(0x3D), 0xF0);
  EXPECT_EQ(h.r(0x3F), 0xC3);
  EXPECT_EQ(h.r(0x3F), 0x83);  // counters-latched cleared by the read
  EXPECT_EQ(h.r(0x3D), 0xF0);  // and the flip-flops reset
  EXPECT_EQ(h.r(0x37), 0);
  // Reading $37 latches the counters again.
  EXPECT_EQ(h.r(0x3F) & 0x40, 0x40);
}

TEST(PpuRegs, WriteOnlyAndUnknownRegistersReadZero) {
  PpuHolder h;
  h.w(0x2C, 0x1F);
  const uint8_t regs[] = {0x00, 0x04, 0x18, 0x22, 0x2C, 0x33, 0x40, 0x80, 0xFF};
  for (uint8_t r : regs) EXPECT_EQ(h.r(r), 0) << (int)r;
  PpuRegs before = h.p->regs;
  // No write from $34 upward may change the register record.
  for (int r = 0x34; r < 0x100; r++) h.w((uint8_t)r, 0xFF);
  EXPECT_EQ(memcmp(&before, &h.p->regs, sizeof(before)), 0);
}

TEST(PpuRegs, ColdataSetsComponentsBySelectBits) {
  PpuHolder h;
  // Bits 5, 6 and 7 select red, green and blue; each selected component takes the low five bits.
  // 0x43 sets only green to 3, giving 0x7C7F.
  h.w(0x32, 0xE0 | 0x1F);
  EXPECT_EQ(h.p->regs.fixed_color, 0x7FFF);
  h.w(0x32, 0x40 | 0x03);
  EXPECT_EQ(h.p->regs.fixed_color, 0x7C7F);
  h.w(0x32, 0x20);
  EXPECT_EQ(h.p->regs.fixed_color, 0x7C60);
}

TEST(PpuRegs, RandomRegisterStreamsStayInsideTheRecord) {
  // Every register, any value, any order: the memories only ever change inside their bounds.
  // (The sanitizer build turns any stray index into a failure.)
  PpuHolder h;
  // The fixed seed makes the stream repeat on every run.
  srand(1234);
  for (int i = 0; i < 200000; i++) {
    uint8_t reg = (uint8_t)(rand() & 0x3F);
    uint8_t v = (uint8_t)rand();
    if (rand() & 1) h.w(reg, v); else (void)h.r(reg);
  }
  EXPECT_TRUE(h.p->vram_inc == 1 || h.p->vram_inc == 32 || h.p->vram_inc == 128) << (int)h.p->vram_inc;
}

TEST(PpuRegs, SnapshotBlockRoundTripsRegistersAndMemoriesNotLatches) {
  PpuHolder a;
  a.w(0x05, 0x09);
  a.w(0x21, 3);
  a.w(0x22, 0x12);
  a.w(0x22, 0x34);
  a.w(0x16, 0x20);
  a.w(0x17, 0x00);
  a.w(0x18, 0x77);
  a.p->oam_high[31] = 0x5A;
  a.w(0x22, 0x99);  // CGRAM latch pending
  MemSerializer ms;
  ms.base.func = mem_transfer;
  ppu_saveload(a.p, &ms.base);
  // The tag "PPU0" padded to eight bytes, then a little-endian length of 64 + 66592, counting the
  // bytes after that length word.
  ASSERT_EQ(ms.bytes.size(), 8u + 4u + 64u + 66592u);
  EXPECT_EQ(memcmp(ms.bytes.data(), "PPU0\0\0\0\0", 8), 0);
  EXPECT_EQ(ms.bytes[8] | ms.bytes[9] << 8 | ms.bytes[10] << 16 | ms.bytes[11] << 24, 66656);

  PpuHolder b;
  b.p->hist_last_line = 100;
  // The loading target starts from a different history line so the later reset check means
  // something.
  ms.saving = false;
  ppu_saveload(b.p, &ms.base);
  EXPECT_EQ(ms.pos, ms.bytes.size());
  EXPECT_EQ(memcmp(&a.p->regs, &b.p->regs, sizeof(PpuRegs)), 0);
  EXPECT_EQ(b.p->cgram[3], 0x3412);
  EXPECT_EQ(b.p->vram[0x20], 0x0077);
  EXPECT_EQ(b.p->oam_high[31], 0x5A);
  // The VRAM address and the pending CGRAM latch come back cleared instead of copied.
  EXPECT_EQ(b.p->vram_addr, 0);
  EXPECT_EQ(b.p->cgram_second, 0);
  PpuResetWidescreenOamHistory(b.p);
  EXPECT_EQ(b.p->hist_last_line, -1);
  // A null unit is accepted.
  PpuResetWidescreenOamHistory(nullptr);
}

TEST(PpuRegs, ResetKeepsTheRenderTarget) {
  PpuHolder h;
  uint32_t frame[4], surf[4];
  h.p->pixels = frame;
  h.p->pitch = 1024;
  h.p->render_flags = 9;
  h.p->overlay_pixels[2] = surf;
  h.p->overlay_pitch[2] = 1592;
  h.p->overlay[2].right = 10;
  h.p->extra_space = 71;
  h.w(0x00, 0x0F);
  h.p->vram[5] = 1;
  // The render target, flags and overlay surfaces survive; the overlay rectangle, extra space,
  // registers and memories are cleared, and the VRAM step returns to 1.
  ppu_reset(h.p);
  EXPECT_EQ(h.p->pixels, frame);
  EXPECT_EQ(h.p->pitch, 1024);
  EXPECT_EQ(h.p->render_flags, 9u);
  EXPECT_EQ(h.p->overlay_pixels[2], surf);
  EXPECT_EQ(h.p->overlay_pitch[2], 1592u);
  EXPECT_EQ(h.p->overlay[2].right, 0);
  EXPECT_EQ(h.p->extra_space, 0);
  EXPECT_EQ(h.p->regs.inidisp, 0);
  EXPECT_EQ(h.p->vram[5], 0);
  EXPECT_EQ(h.p->vram_inc, 1);
  EXPECT_EQ(h.p->hist_last_line, -1);
}

TEST(PpuRegs, RollbackResidueRoundTripNormalisesFlags) {
  PpuHolder h;
  PpuRollbackResidue r;
  memset(&r, 0, sizeof(r));
  r.oam_addr = 77;
  r.oam_high_flag = 5;
  r.oam_second = 200;
  r.oam_latch = 9;
  r.hist_last_line = 12;
  r.hist_x[127] = -40;
  r.hist_sig[3] = 0xDEADBEEF;
  r.hist_slide[1] = 4;
  // Setting normalises the flag fields to 0 or 1; every other field comes back through get as
  // stored, and null arguments are accepted.
  ppu_rb_residue_set(h.p, &r);
  EXPECT_EQ(h.p->oam_high_flag, 1);
  EXPECT_EQ(h.p->oam_second, 1);
  PpuRollbackResidue back;
  ppu_rb_residue_get(h.p, &back);
  EXPECT_EQ(back.oam_addr, 77);
  EXPECT_EQ(back.hist_x[127], -40);
  EXPECT_EQ(back.hist_sig[3], 0xDEADBEEFu);
  EXPECT_EQ(back.hist_slide[1], 4);
  ppu_rb_residue_get(nullptr, &back);
  ppu_rb_residue_set(h.p, nullptr);
}

TEST(PpuRegs, OamAddressReloadAndOverscan) {
  PpuHolder h;
  h.w(0x02, 0x40);
  h.w(0x03, 0x01);
  h.w(0x04, 0x00);
  h.w(0x33, 0x05);
  // Vblank reloads the OAM address from the last $02/$03 write (0x40 with the high-table bit) even
  // after the data write advanced it. $33 = 0x05 turns on interlace and overscan.
  ppu_handleVblank(h.p);
  EXPECT_EQ(h.p->oam_addr, 0x40);
  EXPECT_EQ(h.p->oam_high_flag, 1);
  EXPECT_EQ(h.p->oam_second, 0);
  EXPECT_EQ(h.p->frame_interlace, 1);
  EXPECT_EQ(ppu_checkOverscan(h.p), 1);
  h.w(0x00, 0x80);
  h.w(0x04, 0x00);
  ppu_handleVblank(h.p);
  // Under forced blank the reload is skipped, so the second-byte state from the write stays.
  EXPECT_EQ(h.p->oam_second, 1);  // forced blank keeps the address
}

}  // namespace
