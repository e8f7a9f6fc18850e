// A beam walk on a coprocessor board whose HDMA reads ROM: every ROM read catches the chip up
// to the CPU's time, and that catch-up brings the beam along. From inside the walk it must not
// step the beam again (the nested walk would start from the beam's last stored place and run
// HDMA, and so the catch-up, once more).
#include "snes_fixture.h"

namespace {

// A CX4 board whose ROM holds an indirect HDMA table at $00:8000 (3 x 127 lines, data at
// $00:9000), so both the table and the per-line data come from ROM.
void rom_hdma_board(ConsoleFixture &f, const uint64_t *cpu_clock) {
  std::vector<uint8_t> rom(0x20000, 0);
  const uint8_t table[] = {0xFF, 0x00, 0x90, 0xFF, 0x00, 0x90, 0xFF, 0x00, 0x90, 0x00};
  memcpy(rom.data(), table, sizeof table);
  for (int i = 0; i < 0x200; i++) rom[0x1000 + i] = (uint8_t)(i * 5 + 1);
  ASSERT_EQ(cart_load(f.snes->cart, kCartCx4, rom.data(), (uint32_t)rom.size(), 0x2000), 1);
  cart_set_master_clock_source(f.snes->cart, cpu_clock);
  f.channel(0, 0x40, 0x80, 0x008000, 0);
  snes_write(f.snes, 0x4307, 0x00);
  f.snes->wram_port_addr = 0x10000;
  snes_writeReg(f.snes, 0x420C, 0x01);
}

TEST(SnesBeamReentry, CatchUpFromHdmaInsideAWalkLeavesTheBeamAlone) {
  for (bool advance : {false, true}) {
    SCOPED_TRACE(advance ? "snes_advance_master_cycles" : "snes_sync_master_clock");
    uint64_t cpu_clock = 0;
    ConsoleFixture f;
    rom_hdma_board(f, &cpu_clock);
    const uint64_t start = f.snes->master_clock;
    // The CPU is a frame ahead of the beam, as when a sync follows a long instruction run.
    cpu_clock = start + kSnesMasterPerFrame;
    if (advance) {
      EXPECT_EQ(snes_advance_master_cycles(f.snes, kSnesMasterPerFrame), (uint32_t)kSnesMasterPerFrame);
    } else {
      snes_sync_master_clock(f.snes, cpu_clock);
    }
    EXPECT_EQ(f.snes->master_clock, start + kSnesMasterPerFrame) << "one frame walked, not two";
    EXPECT_EQ(f.tm().v_pos, 0);
    EXPECT_EQ(f.tm().h_pos, 0);
    // The first HDMA line only initialises the newly enabled channel; 224 lines transfer.
    EXPECT_EQ(f.snes->wram_port_addr, 0x10000u + 224);
    EXPECT_EQ(g_ram[0x10000], 1) << "the first byte from $00:9000";
    EXPECT_EQ(g_ram[0x10000 + 126], (uint8_t)(126 * 5 + 1));
    EXPECT_EQ(f.dma()->channel[0].table_addr, 0x8003) << "the frame wrap fetched one entry again";
  }
}

}  // namespace
