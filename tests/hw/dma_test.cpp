// General DMA (every mode, both directions, fixed/increment/decrement, its cycle charge) and
// HDMA (direct and indirect, line counts and repeat, mid-frame enables).
#include "snes_fixture.h"

namespace {

// One row per DMAP transfer mode, with the B-bus offset used for bytes 1 to 4 of a unit. For
// example, mode 1 alternates between $2107 and $2108.
const uint8_t kOffsets[8][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
                                {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1}};

TEST(Dma, EveryModeWalksItsBBusPattern) {
  // BG1SC-BG4SC ($2107-$210A) store what they are given, so after k bytes the k-th byte shows
  // at $2107 + offset[k-1].
  for (int mode = 0; mode < 8; mode++) {
    for (int k = 1; k <= 4; k++) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " bytes " << k);
      ConsoleFixture f;
      f.poke(0x7E0100, {0x11, 0x22, 0x33, 0x44});
      f.channel(0, (uint8_t)mode, 0x07, 0x7E0100, (uint16_t)k);
      snes_writeReg(f.snes, 0x420B, 0x01);
      // Byte k is $11 × k, so each register holds the last byte sent to it. For example, mode 3
      // with k = 3 writes offset 1, which must read $33.
      EXPECT_EQ(f.ppu()->regs.bgsc[kOffsets[mode][k - 1]], 0x11 * k);
      EXPECT_EQ(f.dma()->channel[0].dma_active, 0);
      EXPECT_EQ(f.dma()->channel[0].offset_index, 0);
    }
  }
}

TEST(Dma, Mode1ToVramAlternatesLowAndHigh) {
  ConsoleFixture f;
  snes_write(f.snes, 0x2115, 0x80);  // increment after the high byte
  snes_write(f.snes, 0x2116, 0x00);
  snes_write(f.snes, 0x2117, 0x10);
  f.poke(0x7E0200, {0x01, 0x02, 0x03, 0x04});
  f.channel(0, 0x01, 0x18, 0x7E0200, 4);
  snes_writeReg(f.snes, 0x420B, 0x01);
  // VRAM is word-addressed, so $2118/$2119 pairs fill consecutive words, low byte first.
  EXPECT_EQ(f.ppu()->vram[0x1000], 0x0201);
  EXPECT_EQ(f.ppu()->vram[0x1001], 0x0403);
  // The size counts down to 0 as the bytes go out.
  EXPECT_EQ(f.dma()->channel[0].size, 0);
}

TEST(Dma, AddressStepsAndDirections) {
  const struct {
    const char *what;
    uint8_t dmap;
    uint16_t src_after;
    uint8_t expect[4];
  } cases[] = {
      {"increment", 0x00, 0x0104, {1, 2, 3, 4}},
      {"decrement", 0x10, 0x00FC, {1, 0, 0, 0}},
      {"fixed", 0x08, 0x0100, {1, 1, 1, 1}},
      {"fixed wins over decrement", 0x18, 0x0100, {1, 1, 1, 1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleFixture f;
    f.poke(0x7E0100, {1, 2, 3, 4});
    f.poke(0x7E00FD, {7, 8, 9});
    f.snes->wram_port_addr = 0x2000;
    f.channel(0, c.dmap, 0x80, 0x7E0100, 4);
    snes_writeReg(f.snes, 0x420B, 0x01);
    // Decrementing runs the source from $0100 through $00FF, $00FE and $00FD, ending at $00FC. It
    // therefore sends 1, 9, 8, 7 from the two pokes. Fixed ($08) keeps $0100 even when the
    // decrement bit is also set.
    EXPECT_EQ(f.dma()->channel[0].a_addr, c.src_after);
    uint8_t want[4];
    memcpy(want, c.expect, 4);
    if (c.dmap == 0x10) {
      want[1] = 9;
      want[2] = 8;
      want[3] = 7;
    }
    EXPECT_EQ(memcmp(g_ram + 0x2000, want, 4), 0);
    // B address $80 is the work-RAM port, which advances once per byte whatever the A-side step.
    EXPECT_EQ(f.snes->wram_port_addr, 0x2004u);
  }
}

TEST(Dma, BBusToABus) {
  ConsoleFixture f;
  for (int i = 0; i < 8; i++) g_ram[0x3000 + i] = (uint8_t)(0xA0 + i);
  f.snes->wram_port_addr = 0x3000;
  // DMAP bit 7 reverses the direction, reading the B-bus port into the A address.
  f.channel(2, 0x80, 0x80, 0x7E4000, 8);
  snes_writeReg(f.snes, 0x420B, 0x04);
  for (int i = 0; i < 8; i++) EXPECT_EQ(g_ram[0x4000 + i], 0xA0 + i);
  // Into cartridge RAM: the A side goes through the whole bus, cartridge included.
  g_ram[0x5000] = 0x5C;
  f.snes->wram_port_addr = 0x5000;
  // $70:0010 on the A side lands in cartridge RAM offset $10.
  f.channel(0, 0x80, 0x80, 0x700010, 1);
  snes_writeReg(f.snes, 0x420B, 0x01);
  EXPECT_EQ(f.snes->cart->ram[0x10], 0x5C);
}

// The cost is 12 master cycles, plus 8 for each armed channel, plus 8 per byte. Sixteen bytes cost
// 12 + 8 + 128 = 148, and with nothing armed only the 12 is charged.
TEST(Dma, ChargesItsCyclesAndLetsTheBeamCatchUp) {
  const struct {
    const char *what;
    uint8_t enable;
    uint16_t count0, count1;
    uint64_t cost;
  } cases[] = {
      {"16 bytes on channel 0", 0x01, 16, 0, 12 + 8 + 128},
      {"two channels", 0x03, 16, 2, 12 + 8 + 128 + 8 + 16},
      {"count 0 is 65,536 bytes", 0x01, 0, 0, 12 + 8 + 8 * 65536},
      {"nothing armed", 0x00, 16, 0, 12},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleFixture f;
    f.channel(0, 0x08, 0x80, 0x7E0000, c.count0);
    f.channel(1, 0x08, 0x80, 0x7E0000, c.count1);
    g_cpu.master_clock = 1000;
    f.snes->master_clock = 1000;
    snes_writeReg(f.snes, 0x420B, c.enable);
    EXPECT_EQ(g_cpu.master_clock, 1000 + c.cost);
    EXPECT_EQ(f.snes->master_clock, 1000 + c.cost);
    EXPECT_EQ((uint64_t)f.tm().v_pos * 1364 + f.tm().h_pos, c.cost % kSnesMasterPerFrame) << "the beam walked the transfer time";
    EXPECT_EQ(f.dma()->busy, 0);
  }
}

TEST(Dma, CountZeroMovesSixtyFiveThousandBytes) {
  ConsoleFixture f;
  for (uint32_t i = 0; i < 0x10000; i++) g_ram[0x10000 + i] = (uint8_t)(i ^ (i >> 8));
  f.snes->wram_port_addr = 0;
  f.channel(0, 0x00, 0x80, 0x7F0000, 0);
  snes_writeReg(f.snes, 0x420B, 0x01);
  EXPECT_EQ(memcmp(g_ram, g_ram + 0x10000, 0x10000), 0);
  // 65,536 increments wrap the 16-bit address back to $0000 without carrying into the bank.
  EXPECT_EQ(f.dma()->channel[0].a_addr, 0x0000) << "16-bit wrap, bank unchanged";
  EXPECT_EQ(f.dma()->channel[0].a_bank, 0x7F);
}

TEST(Dma, RegistersReadBackAndResetValues) {
  ConsoleFixture f;
  // DMAP reads $FF after reset.
  EXPECT_EQ(snes_read(f.snes, 0x4300), 0xFF) << "DMAP after reset";
  const struct {
    uint16_t reg;
    uint8_t value;
    uint8_t reads;
  } cases[] = {{0x4350, 0xFF, 0xFF}, {0x4350, 0x25, 0x25}, {0x4351, 0x18, 0x18}, {0x4352, 0x34, 0x34},
               {0x4353, 0x12, 0x12}, {0x4354, 0x7E, 0x7E}, {0x4355, 0x01, 0x01}, {0x4356, 0x02, 0x02},
               {0x4357, 0x7F, 0x7F}, {0x4358, 0x10, 0x10}, {0x4359, 0x20, 0x20}, {0x435A, 0x83, 0x83},
               {0x435B, 0x5A, 0x5A}, {0x435C, 0x5A, 0x00}, {0x435F, 0xA5, 0xA5}};
  for (const auto &c : cases) {
    snes_write(f.snes, c.reg, c.value);
    EXPECT_EQ(snes_read(f.snes, c.reg), c.reads) << std::hex << c.reg;
  }
  // $435C reads 0. $435B and $435F share one byte, so the last write of $A5 to $435F shows at
  // $435B.
  EXPECT_EQ(snes_read(f.snes, 0x435B), 0xA5) << "$43xB and $43xF are one byte";
}

// HDMA table in WRAM bank $7E at $1000 for channel 0 to BG1SC ($2107).
struct HdmaFixture : ConsoleFixture {
  // Arms channel 0 with count 0, enables HDMA and initialises it, ready for line().
  void table(uint8_t dmap, std::initializer_list<uint8_t> bytes) {
    poke(0x7E1000, bytes);
    channel(0, dmap, 0x07, 0x7E1000, 0);
    snes_writeReg(snes, 0x420C, 0x01);
    dma_initHdma(dma());
  }
  // Clears BG1SC and BG2SC before the line, so 0 afterwards means nothing was sent on that line.
  uint8_t line() {
    ppu()->regs.bgsc[0] = 0;
    ppu()->regs.bgsc[1] = 0;
    dma_doHdma(dma());
    return ppu()->regs.bgsc[0];
  }
};

// Header bit 7 means repeat, sending fresh data on every line counted. Without it, the entry's
// data is sent once and then held for the rest of the count. $00 ends the table.
TEST(Hdma, LineCountsAndRepeat) {
  const struct {
    const char *what;
    std::vector<uint8_t> table;
    std::vector<uint8_t> lines;  // BG1SC after each line, 0 = no transfer
  } cases[] = {
      {"$82 repeats on two lines", {0x82, 0x11, 0x22, 0x01, 0x33, 0x00}, {0x11, 0x22, 0x33, 0, 0}},
      {"$02 holds its entry two lines, sends once", {0x02, 0x11, 0x01, 0x33, 0x00}, {0x11, 0, 0x33, 0, 0}},
      {"$00 terminates at once", {0x00, 0x11}, {0, 0, 0}},
      {"$01 entries one per line", {0x01, 0x11, 0x01, 0x22, 0x01, 0x33, 0x00}, {0x11, 0x22, 0x33, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    HdmaFixture f;
    f.poke(0x7E1000, {});
    for (size_t i = 0; i < c.table.size(); i++) g_ram[0x1000 + i] = c.table[i];
    f.channel(0, 0x00, 0x07, 0x7E1000, 0);
    snes_writeReg(f.snes, 0x420C, 0x01);
    dma_initHdma(f.dma());
    for (size_t i = 0; i < c.lines.size(); i++) EXPECT_EQ(f.line(), c.lines[i]) << "line " << i;
  }
}

TEST(Hdma, HeaderEightyTransfersOnceThenWaits128Lines) {
  // $80 counts down from $80 like any other value: one transfer, then 127 silent lines.
  HdmaFixture f;
  f.table(0x00, {0x80, 0x11, 0x01, 0x22, 0x00});
  EXPECT_EQ(f.line(), 0x11);
  // ASSERT stops the test at the first wrong line instead of reporting up to 127 failures.
  for (int i = 1; i < 128; i++) ASSERT_EQ(f.line(), 0) << "line " << i;
  EXPECT_EQ(f.line(), 0x22);
}

TEST(Hdma, IndirectReadsItsDataThroughTheIndirectAddress) {
  HdmaFixture f;
  f.poke(0x7F2000, {0xA1, 0xB1, 0xA2, 0xB2, 0xA3, 0xB3, 0xC1, 0xD1});
  // Each header is followed by a 16-bit address in bank $7F, set through $4307. $83 sends pairs
  // from $2000 on three lines, and $01 sends one pair from $2006. The final $00 then terminates
  // the channel.
  f.poke(0x7E1000, {0x83, 0x00, 0x20, 0x01, 0x06, 0x20, 0x00});
  f.channel(0, 0x41, 0x07, 0x7E1000, 0);  // mode 1, indirect
  snes_write(f.snes, 0x4307, 0x7F);
  snes_writeReg(f.snes, 0x420C, 0x01);
  dma_initHdma(f.dma());
  const uint8_t expect[4][2] = {{0xA1, 0xB1}, {0xA2, 0xB2}, {0xA3, 0xB3}, {0xC1, 0xD1}};
  for (int i = 0; i < 4; i++) {
    f.line();
    EXPECT_EQ(f.ppu()->regs.bgsc[0], expect[i][0]) << "line " << i;
    EXPECT_EQ(f.ppu()->regs.bgsc[1], expect[i][1]) << "line " << i;
  }
  EXPECT_EQ(f.dma()->channel[0].terminated, 1);
}

TEST(Hdma, EnablingMidFrameOnlyInitialisesOnTheNextLine) {
  HdmaFixture f;
  f.poke(0x7E1000, {0x81, 0x11, 0x00});
  f.channel(0, 0x00, 0x07, 0x7E1000, 0);
  snes_writeReg(f.snes, 0x420C, 0x01);
  // Enabling mid-frame only marks the channel for initialisation on the next line.
  EXPECT_EQ(dma_hdma_pending_init_get(f.dma()), 0x01);
  EXPECT_EQ(f.line(), 0) << "first line: initialise only";
  EXPECT_EQ(dma_hdma_pending_init_get(f.dma()), 0x00);
  EXPECT_EQ(f.line(), 0x11);
  snes_writeReg(f.snes, 0x420C, 0x01);
  // Re-enabling a channel that is already on marks nothing.
  EXPECT_EQ(dma_hdma_pending_init_get(f.dma()), 0x00) << "already enabled";
  snes_writeReg(f.snes, 0x420C, 0x00);
  EXPECT_EQ(g_lumacart_last_hdmaen, 0x00);
  dma_hdma_pending_init_set(nullptr, 3);
  // A null handle reads 0 even after a set.
  EXPECT_EQ(dma_hdma_pending_init_get(nullptr), 0);
}

TEST(Hdma, PrimeSendsTheFirstLineWithoutConsumingTheTable) {
  HdmaFixture f;
  f.table(0x00, {0x01, 0x11, 0x01, 0x22, 0x00});
  DmaChannel before = f.dma()->channel[0];
  f.ppu()->regs.bgsc[0] = 0;
  dma_primeHdmaFirstLine(f.dma());
  EXPECT_EQ(f.ppu()->regs.bgsc[0], 0x11);
  // Priming sends the first line's data, but the channel state stays byte-identical. That is why
  // the next line sends $11 again.
  EXPECT_EQ(memcmp(&before, &f.dma()->channel[0], sizeof(before)), 0);
  EXPECT_EQ(f.line(), 0x11);
  EXPECT_EQ(f.line(), 0x22);
}

TEST(Hdma, MasterEstimate) {
  ConsoleFixture f;
  EXPECT_EQ(dma_hdmaMasterEstimate(f.dma()), 0u);
  f.channel(0, 0x41, 0x07, 0x7E1000, 0);  // mode 1 indirect: 8*2 + 16 + 8
  f.channel(3, 0x03, 0x07, 0x7E1000, 0);  // mode 3: 8*4 + 8
  snes_writeReg(f.snes, 0x420C, 0x09);
  // 4160 plus 224 lines × (40 + 40), from the per-channel costs above.
  EXPECT_EQ(dma_hdmaMasterEstimate(f.dma()), 4160u + 224u * (40 + 40));
}

TEST(Dma, OffMapSourceIsWarnedOnce) {
  EXPECT_TRUE(dma_source_is_offmap(kCartLoRom, false, 0x80, 0x7FFF));
  EXPECT_TRUE(dma_source_is_offmap(kCartDsp1LoRom, false, 0xC0, 0x0000));
  EXPECT_FALSE(dma_source_is_offmap(kCartLoRom, true, 0x80, 0x7FFF));
  EXPECT_FALSE(dma_source_is_offmap(kCartLoRom, false, 0x80, 0x8000));
  EXPECT_FALSE(dma_source_is_offmap(kCartLoRom, false, 0x00, 0x6000));
  EXPECT_FALSE(dma_source_is_offmap(kCartHiRom, false, 0x80, 0x6000));
  ConsoleFixture f;
  f.channel(1, 0x00, 0x80, 0x806000, 4);
  testing::internal::CaptureStderr();
  snes_writeReg(f.snes, 0x420B, 0x02);
  snes_writeReg(f.snes, 0x420B, 0x02);
  std::string err = testing::internal::GetCapturedStderr();
  const char *line = "[dma] channel 1 armed from $80:6000, which is not ROM on this cartridge (4 bytes to $2180)\n";
  // Both triggers use the same source, but only one warning line appears.
  EXPECT_EQ(err, line);
}

}  // namespace

namespace {

TEST(Dma, CyclePacingCountsEightMasterCyclesPerByte) {
  // Each dma_cycle call stands for 2 master cycles: 16 at the start, 8 per byte, 8 per channel.
  const struct {
    uint16_t count0, count1;
    uint8_t enable;
    int calls;
  } cases[] = {{1, 0, 0x01, 8 + 1 + 7 + 1}, {2, 0, 0x01, 8 + 1 + 3 + 1 + 7 + 1}, {1, 1, 0x03, 8 + 1 + 7 + 1 + 7 + 1}};
  for (const auto &c : cases) {
    ConsoleFixture f;
    f.channel(0, 0x08, 0x80, 0x7E0000, c.count0);
    f.channel(1, 0x08, 0x80, 0x7E0000, c.count1);
    dma_startDma(f.dma(), c.enable, false);
    int calls = 0;
    while (dma_cycle(f.dma())) calls++;
    EXPECT_EQ(calls, c.calls) << c.count0 << "+" << c.count1;
  }
}

TEST(Dma, RunToTheEndLeavesWhatTheCycleLoopLeaves) {
  // Three channels in both directions, increment, fixed and decrement, one of them with a
  // count of 0 (64 KiB): the registers, the work RAM and the video RAM after dma_run are those
  // the dma_cycle loop leaves.
  auto arm = [](ConsoleFixture &f) {
    for (int i = 0; i < 0x40; i++) f.poke(0x7E0300 + (uint32_t)i, {(uint8_t)(i * 7 + 1)});
    snes_write(f.snes, 0x2115, 0x80);
    snes_write(f.snes, 0x2116, 0x00);
    snes_write(f.snes, 0x2117, 0x20);
    f.channel(0, 0x01, 0x18, 0x7E0300, 0x21);  // mode 1 to video RAM, incrementing
    f.channel(2, 0x08, 0x80, 0x7E0320, 0x05);  // fixed source to the work-RAM port
    f.channel(5, 0x10, 0x80, 0x7E033F, 0x00);  // decrementing, 64 KiB
    snes_write(f.snes, 0x2181, 0x00);
    snes_write(f.snes, 0x2182, 0x40);
    snes_write(f.snes, 0x2183, 0x00);
    // $25 arms channels 0, 2 and 5.
    dma_startDma(f.dma(), 0x25, false);
  };
  std::vector<uint8_t> ram_loop, ram_run;
  std::vector<uint16_t> vram_loop;
  Dma after_loop;
  // g_ram is global, so it is cleared before each run to give both runs the same starting RAM.
  memset(g_ram, 0, 0x20000);
  {
    ConsoleFixture f;
    arm(f);
    while (dma_cycle(f.dma())) {
    }
    // The copies are taken inside the scope, before this fixture is destroyed.
    after_loop = *f.dma();
    ram_loop.assign(g_ram, g_ram + 0x20000);
    vram_loop.assign(f.ppu()->vram, f.ppu()->vram + 0x8000);
  }
  memset(g_ram, 0, 0x20000);
  ConsoleFixture f;
  arm(f);
  dma_run(f.dma());
  ram_run.assign(g_ram, g_ram + 0x20000);
  EXPECT_EQ(memcmp(&after_loop.channel, &f.dma()->channel, sizeof after_loop.channel), 0);
  EXPECT_EQ(after_loop.countdown, f.dma()->countdown);
  EXPECT_EQ(after_loop.busy, f.dma()->busy);
  EXPECT_TRUE(ram_loop == ram_run);
  // The VRAM copy holds 16-bit words, so the comparison covers twice its element count in bytes.
  EXPECT_EQ(memcmp(vram_loop.data(), f.ppu()->vram, vram_loop.size() * 2), 0);
}

}  // namespace
