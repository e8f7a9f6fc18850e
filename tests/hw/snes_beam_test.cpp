// The beam stepper over whole frames: HDMA, timer IRQs, auto-joypad, frame wrap, and the
// master-clock sync and IRQ-timing queries.
#include "snes_fixture.h"

namespace {

// One indirect HDMA channel writing one byte per line to the WRAM port ($2180), so the port
// address counts the lines that transferred.
void hdma_counting_channel(ConsoleFixture &f) {
  // Each entry is a line-count byte of $FF (repeat bit set, 127 lines) and an indirect address of
  // $3000, so the table still has lines left after the 224 visible lines of a frame.
  f.poke(0x7E1000, {0xFF, 0x00, 0x30, 0xFF, 0x00, 0x30, 0xFF, 0x00, 0x30});  // 3 x 127 lines
  // DMAP $40 sets the indirect bit with transfer mode 0 (one byte per line), and B address $80
  // selects the WRAM data port $2180.
  f.channel(0, 0x40, 0x80, 0x7E1000, 0);
  // $4307 is channel 0's indirect bank, so the data bytes come from $7E:3000.
  snes_write(f.snes, 0x4307, 0x7E);
  snes_write(f.snes, 0x4283, 0);
  // The port address starts at $10000 so that, after the run, its distance from $10000 is the
  // number of bytes transferred.
  f.snes->wram_port_addr = 0x10000;
  snes_writeReg(f.snes, 0x420C, 0x01);
}

TEST(SnesBeam, OneFrameRunsHdmaOnEveryVisibleLineAndWrapsOnce) {
  ConsoleFixture f;
  hdma_counting_channel(f);
  uint64_t start = f.snes->master_clock;
  snes_sync_master_clock(f.snes, start + kSnesMasterPerFrame);
  EXPECT_EQ(f.snes->master_clock, start + 357368);
  EXPECT_EQ(f.tm().v_pos, 0);
  EXPECT_EQ(f.tm().h_pos, 0);
  // The first HDMA line only initialises the newly enabled channel; 224 lines transfer.
  EXPECT_EQ(f.snes->wram_port_addr, 0x10000u + 224);
  // The frame wrap initialised the table again: one entry (3 bytes) fetched.
  const DmaChannel &c = f.dma()->channel[0];
  // After the wrap's fetch, the entry at $1000 has been read: its count byte is in rep_count, its
  // indirect address $3000 is in size, and the table pointer has moved 3 bytes on.
  EXPECT_EQ(c.table_addr, 0x1003);
  EXPECT_EQ(c.rep_count, 0xFF);
  EXPECT_EQ(c.size, 0x3000);
  EXPECT_FALSE(f.tm().in_vblank);
  EXPECT_EQ(f.tm().nmi_flag, 0) << "the stepper never raises NMI";
}

TEST(SnesBeam, LinesAreThirteenSixtyFourMasterCycles) {
  ConsoleFixture f;
  for (int line = 1; line <= 262; line++) {
    snes_sync_master_clock(f.snes, (uint64_t)line * 1364);
    ASSERT_EQ(f.tm().v_pos, line % 262);
    ASSERT_EQ(f.tm().h_pos, 0);
    ASSERT_EQ(f.tm().in_vblank, line % 262 > 224);
  }
  // h_pos counts master cycles within the line, not dots, so it can go past 340 (here 1023).
  snes_sync_master_clock(f.snes, 262 * 1364 + 1023);
  EXPECT_EQ(f.tm().h_pos, 1023);
  EXPECT_EQ(snes_advance_master_cycles(f.snes, 2), 2u);
  EXPECT_EQ(f.tm().h_pos, 1025);
}

TEST(SnesBeam, HdmaOffByTheHostLeavesTablesAlone) {
  ConsoleFixture f;
  hdma_counting_channel(f);
  // With the beam's HDMA switched off, two whole frames move the WRAM port not at all.
  snes_set_hdma_beam_enabled(f.snes, false);
  snes_sync_master_clock(f.snes, 2 * kSnesMasterPerFrame);
  EXPECT_EQ(f.snes->wram_port_addr, 0x10000u);
  snes_set_hdma_beam_enabled(f.snes, true);
  EXPECT_EQ(f.tm().hdma_beam_off, 0);
}

TEST(SnesBeam, TimerIrqStopsTheSyncAtItsPoint) {
  const struct {
    const char *what;
    uint8_t nmitimen;
    uint16_t htime, vtime;
    uint32_t budget;
    uint32_t consumed;  // from line 0 dot 0
    uint16_t line, dot;
  } cases[] = {
      {"H only, HTIME 100", 0x10, 100, 0x1FF, 1000, 401, 0, 401},
      {"V only, VTIME 100", 0x20, 0x1FF, 100, kSnesMasterPerFrame, 100 * 1364 + 1, 100, 1},
      {"H and V", 0x30, 50, 10, kSnesMasterPerFrame, 10 * 1364 + 201, 10, 201},
      {"V in V-blank", 0x20, 0x1FF, 240, kSnesMasterPerFrame, 240 * 1364 + 1, 240, 1},
      {"HTIME 341 never fires", 0x10, 341, 0x1FF, 5000, 5000, 3, 5000 - 3 * 1364},
      {"no enable never fires", 0x00, 100, 100, kSnesMasterPerFrame, kSnesMasterPerFrame, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleFixture f;
    // HTIME and VTIME are each written as a low and high byte. NMITIMEN is written last, and its
    // bits 4 and 5 enable the H and V timer IRQs.
    snes_writeReg(f.snes, 0x4207, (uint8_t)c.htime);
    snes_writeReg(f.snes, 0x4208, (uint8_t)(c.htime >> 8));
    snes_writeReg(f.snes, 0x4209, (uint8_t)c.vtime);
    snes_writeReg(f.snes, 0x420A, (uint8_t)(c.vtime >> 8));
    snes_writeReg(f.snes, 0x4200, c.nmitimen);
    snes_sync_master_clock(f.snes, c.budget);
    EXPECT_EQ(f.snes->master_clock, c.consumed);
    EXPECT_EQ(f.tm().v_pos, c.line);
    EXPECT_EQ(f.tm().h_pos, c.dot);
    bool fires = c.consumed < c.budget;
    EXPECT_EQ(f.tm().irq_flag, fires ? 1 : 0);
    // TIMEUP is bit 7 of $4211.
    EXPECT_EQ(snes_readReg(f.snes, 0x4211), fires ? 0x80 : 0x00);
    EXPECT_EQ(snes_readReg(f.snes, 0x4211), 0x00) << "TIMEUP clears on read";
  }
}

TEST(SnesBeam, HIrqFiresOncePerLineAcrossSyncs) {
  ConsoleFixture f;
  snes_writeReg(f.snes, 0x4207, 100);
  snes_writeReg(f.snes, 0x4208, 0);
  snes_writeReg(f.snes, 0x4200, 0x10);
  int fired = 0;
  uint64_t target = 10 * 1364;
  while (f.snes->master_clock < target) {
    snes_sync_master_clock(f.snes, target);
    if (f.tm().irq_flag) {
      fired++;
      EXPECT_EQ(f.tm().h_pos, 401);
      f.tm().irq_flag = 0;
    }
  }
  EXPECT_EQ(fired, 10);
  EXPECT_EQ(f.tm().irqs_raised, 10u);
}

// A CPU that has not taken the last timer IRQ (I set, TIMEUP unread) sees nothing new at the
// next IRQ points, so a sync meeting them goes on to its target: the beam stands where the clock
// says and every point is still counted.
TEST(SnesBeam, PointsMetWhileTheIrqIsPendingDoNotHoldTheBeamBack) {
  ConsoleFixture f;
  snes_writeReg(f.snes, 0x4207, 100);
  snes_writeReg(f.snes, 0x4208, 0);
  snes_writeReg(f.snes, 0x4200, 0x10);
  // The target is 10 frames, 5 lines and 7 cycles from start.
  const uint64_t target = 10ull * kSnesMasterPerFrame + 5 * 1364 + 7;
  snes_sync_master_clock(f.snes, target);
  EXPECT_EQ(f.snes->master_clock, 401u) << "raising the flag ends the sync at the point";
  snes_sync_master_clock(f.snes, target);
  EXPECT_EQ(f.snes->master_clock, target);
  EXPECT_EQ(f.tm().v_pos, 5);
  EXPECT_EQ(f.tm().h_pos, 7);
  EXPECT_EQ(f.tm().irqs_raised, 10u * 262 + 5);
  EXPECT_EQ(f.tm().irq_flag, 1);
  // Taken (TIMEUP read): the next point stops the sync again.
  EXPECT_EQ(snes_readReg(f.snes, 0x4211), 0x80);
  snes_sync_master_clock(f.snes, target + 1364);
  EXPECT_EQ(f.snes->master_clock, target + (401 - 7));
}

// The coprocessor catch-up brings the beam to its time first, never back.
TEST(SnesBeam, CoprocessorCatchUpMovesTheBeamForwardOnly) {
  ConsoleFixture f;
  std::vector<uint8_t> rom(0x20000, 0x01);
  ASSERT_EQ(cart_load(f.snes->cart, kCartSuperFx, rom.data(), (uint32_t)rom.size(), 0x10000), 1);
  cart_sync_coprocessors(f.snes->cart, 3 * 1364 + 20);
  EXPECT_EQ(f.snes->master_clock, 3u * 1364 + 20);
  EXPECT_EQ(f.tm().v_pos, 3);
  EXPECT_EQ(f.tm().h_pos, 20);
  cart_sync_coprocessors(f.snes->cart, 100);
  EXPECT_EQ(f.snes->master_clock, 3u * 1364 + 20) << "a time behind the beam leaves it alone";
}

TEST(SnesBeam, AutoJoypadReadsAtLine225) {
  ConsoleFixture f;
  f.snes->pad1 = 0x001;
  // Bit 0 of NMITIMEN enables the auto-joypad read.
  snes_writeReg(f.snes, 0x4200, 0x01);
  joypad_set_multitap(0, true);  // the registers then show the auto-read results, not the live pads
  joypad_reset_state();
  joypad_set_pad(0, 0x080);
  snes_writeReg(f.snes, 0x4201, 0xC0);  // select high: JOY1 is seat 0
  snes_sync_master_clock(f.snes, 225 * 1364 - 1);
  EXPECT_EQ(snes_readReg(f.snes, 0x4219), 0x00) << "no read yet";
  snes_sync_master_clock(f.snes, 225 * 1364 + 10);
  EXPECT_EQ(snes_readReg(f.snes, 0x4219), 0x01) << "Right in bit 8 of JOY1";
  EXPECT_EQ(f.tm().auto_joypad_busy, 4224 - 10);
  g_interp_apu_driving = 1;
  // In $4212, bit 7 is V-blank and bit 0 is auto-joypad busy. g_interp_apu_driving is set only
  // around this read and is cleared straight after.
  EXPECT_EQ(snes_readReg(f.snes, 0x4212) & 0x81, 0x81) << "V-blank and busy";
  g_interp_apu_driving = 0;
  snes_sync_master_clock(f.snes, 225 * 1364 + 4224);
  EXPECT_EQ(f.tm().auto_joypad_busy, 0);
  // The multitap setting and the pad state are set through free functions, so they are put back
  // here for the tests that follow.
  joypad_set_multitap(0, false);
  joypad_reset_state();
}

TEST(SnesBeam, SyncBackwardsMovesOnlyTheClock) {
  ConsoleFixture f;
  snes_sync_master_clock(f.snes, 5000);
  uint16_t h = f.tm().h_pos, v = f.tm().v_pos;
  // A target behind the clock resets the clock, but the beam keeps its line and dot.
  snes_sync_master_clock(f.snes, 100);
  EXPECT_EQ(f.snes->master_clock, 100u);
  EXPECT_EQ(f.tm().h_pos, h);
  EXPECT_EQ(f.tm().v_pos, v);
  // While the beam is held, a sync does not move even the clock. The fixture clears the hold too,
  // so a failing test cannot leak it.
  snes_beam_hold(1);
  snes_sync_master_clock(f.snes, 900000);
  EXPECT_EQ(f.snes->master_clock, 100u);
  snes_beam_hold(0);
}

TEST(SnesBeam, IrqTimingQueries) {
  const struct {
    const char *what;
    uint8_t h_en, v_en;
    uint16_t htime, vtime;
    uint16_t line, dot;
    uint64_t until_irq;
    int next_found;
    uint64_t next_delta;
  } cases[] = {
      {"H ahead on the line", 1, 0, 100, 0, 5, 100, 300, 1, 300},
      {"H behind: next line", 1, 0, 100, 0, 5, 500, 1264, 1, 1264},
      {"H at the dot: now, or a line later", 1, 0, 100, 0, 5, 400, 1364, 1, 0},
      {"HTIME 341", 1, 0, 341, 0, 5, 0, 0, 0, 0},
      {"V ahead", 0, 1, 0, 10, 5, 0, 5 * 1364, 1, 5 * 1364},
      {"V behind wraps the frame", 0, 1, 0, 3, 5, 0, 260 * 1364, 1, 260 * 1364},
      {"HV same line ahead", 1, 1, 100, 5, 5, 0, 400, 1, 400},
      {"HV same line passed", 1, 1, 100, 5, 5, 500, 262 * 1364 - 500 + 400, 1, 262 * 1364 - 500 + 400},
      {"VTIME 300", 0, 1, 0, 300, 5, 0, 0, 0, 0},
      {"nothing enabled", 0, 0, 100, 5, 5, 0, 0, 0, 0},
  };
  // snes_master_clocks_until_irq counts to the next point strictly after the beam, so at the exact
  // point it gives a full line (1364). snes_next_irq_master counts the beam's own position, so it
  // reports the point now (delta 0). In these queries the point is HTIME × 4 cycles into the line
  // (100 → 400). VTIME 300 and HTIME 341 lie outside the frame and report nothing.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleFixture f;
    f.tm().h_irq_enabled = c.h_en;
    f.tm().v_irq_enabled = c.v_en;
    f.tm().htime = c.htime;
    f.tm().vtime = c.vtime;
    f.tm().v_pos = c.line;
    f.tm().h_pos = c.dot;
    EXPECT_EQ(snes_master_clocks_until_irq(f.snes), c.until_irq);
    uint64_t out = 0;
    // The found time is the given base clock (1000) plus the delta.
    EXPECT_EQ(snes_next_irq_master(f.snes, 1000, &out), c.next_found);
    if (c.next_found) {
      EXPECT_EQ(out, 1000 + c.next_delta);
    }
  }
  ConsoleFixture f;
  f.tm().v_pos = 10;
  f.tm().h_pos = 0;
  EXPECT_EQ(snes_master_clocks_until_line(f.snes, 10), 0u);
  EXPECT_EQ(snes_master_clocks_until_line(f.snes, 12), 2u * 1364);
  EXPECT_EQ(snes_master_clocks_until_line(f.snes, 5), 257u * 1364);
  EXPECT_EQ(snes_master_clocks_until_line(f.snes, 262), 0u);
  f.tm().h_pos = 100;
  EXPECT_EQ(snes_master_clocks_until_line(f.snes, 10), 262u * 1364 - 100);
  f.tm().irq_flag = 1;
  f.tm().h_irq_enabled = 1;
  f.tm().htime = 100;
  // If irq_flag is already raised, the time to the IRQ is zero whatever the timer setting.
  EXPECT_EQ(snes_master_clocks_until_irq(f.snes), 0u);
  EXPECT_EQ(snes_master_clocks_until_line(nullptr, 3), 0u);
  EXPECT_EQ(snes_next_irq_master(nullptr, 0, nullptr), 0);
}

TEST(SnesRecord, ResetValuesAndVersionGate) {
  ConsoleFixture f;
  g_ram[5] = 7;
  f.snes->master_clock = 1234;
  f.snes->pad1 = 0x55;
  // A soft reset leaves work RAM, and a hard reset clears it. Neither touches the master clock or
  // pad1.
  snes_reset(f.snes, false);
  EXPECT_EQ(g_ram[5], 7) << "soft reset keeps work RAM";
  snes_reset(f.snes, true);
  EXPECT_EQ(g_ram[5], 0);
  EXPECT_EQ(f.snes->master_clock, 1234u);
  EXPECT_EQ(f.snes->pad1, 0x55);
  EXPECT_EQ(f.tm().htime, 0x1FF);
  EXPECT_EQ(f.tm().vtime, 0x1FF);
  const uint8_t expect[4] = {0x01, 0x01, 0x01, 0xFE};  // RDDIV $0101, RDMPY $FE01
  EXPECT_EQ(snes_readReg(f.snes, 0x4214), expect[0]);
  EXPECT_EQ(snes_readReg(f.snes, 0x4215), expect[1]);
  EXPECT_EQ(snes_readReg(f.snes, 0x4216), expect[2]);
  EXPECT_EQ(snes_readReg(f.snes, 0x4217), expect[3]);
  EXPECT_EQ(f.snes->cpu->sp, 0x0100);
  EXPECT_EQ(f.snes->cpu->e, 1);
  // Version 0 reads back as 7. The version is global, so each test that changes it sets 7 again at
  // the end.
  snes_saveload_set_version(0);
  EXPECT_EQ(snes_saveload_get_version(), 7u);
  snes_saveload_set_version(9);
  EXPECT_EQ(snes_saveload_get_version(), 9u);
  snes_saveload_set_version(7);
}

TEST(SnesRecord, CpuFlagsPackAndEmulationModeRules) {
  Cpu cpu;
  cpu_reset(&cpu);
  cpu.e = 0;
  cpu.x = 0x1234;
  cpu.y = 0x5678;
  cpu.sp = 0x1FF0;
  cpu_setFlags(&cpu, 0xC3);
  EXPECT_EQ(cpu_getFlags(&cpu), 0xC3);
  EXPECT_EQ(cpu.x, 0x1234) << "X flag clear keeps 16-bit index registers";
  // Setting the X flag (0x10) cuts X and Y to their low bytes: 0x1234 → 0x34 and 0x5678 → 0x78.
  cpu_setFlags(&cpu, 0x10);
  EXPECT_EQ(cpu.x, 0x34);
  EXPECT_EQ(cpu.y, 0x78);
  cpu.e = 1;
  cpu.sp = 0x1FF0;
  cpu_setFlags(&cpu, 0x00);
  EXPECT_EQ(cpu_getFlags(&cpu), 0x30) << "emulation mode forces M and X";
  // In emulation mode the stack high byte is forced to $01, so 0x1FF0 becomes 0x01F0.
  EXPECT_EQ(cpu.sp, 0x01F0);
}

TEST(SnesSnapshot, BlocksHaveTheirFixedSizes) {
  ConsoleFixture f;
  EXPECT_EQ(saveload_size([&](SnapshotSerializer *s) { cpu_saveload(f.snes->cpu, s); }), 24u);
  EXPECT_EQ(saveload_size([&](SnapshotSerializer *s) { dma_saveload(f.dma(), s); }), 222u);
  EXPECT_EQ(saveload_size([&](SnapshotSerializer *s) { joypad_saveload(s); }), 58u);
  size_t apu = saveload_size([&](SnapshotSerializer *s) { apu_saveload(f.snes->apu, s); });
  size_t ppu = saveload_size([&](SnapshotSerializer *s) { ppu_saveload(f.ppu(), s); });
  EXPECT_EQ(ppu, 8u + 4 + 64 + 66592);
  const struct {
    uint32_t version;
    size_t extra;
  } cases[] = {{5, 0}, {6, 96}, {7, 96 + 7}, {8, 96 + 7 + 58}, {9, 96 + 7 + 58}};
  for (const auto &c : cases) {
    snes_saveload_set_version(c.version);
    size_t total = saveload_size([&](SnapshotSerializer *s) { snes_saveload(f.snes, s); });
    // 131072 is the 128 KiB of g_ram saved by the console stream.
    EXPECT_EQ(total, 24 + apu + 222 + ppu + 0x800 + 131072 + 4 + c.extra) << "version " << c.version;
  }
  snes_saveload_set_version(7);
}

TEST(SnesSnapshot, RoundTripRestoresTimingAndWorkRam) {
  ConsoleFixture f;
  snes_saveload_set_version(9);
  snes_sync_master_clock(f.snes, 123456);
  snes_writeReg(f.snes, 0x4202, 12);
  snes_writeReg(f.snes, 0x4203, 11);
  g_ram[0x1FFFF] = 0x99;
  f.snes->cart->ram[3] = 0x44;
  std::vector<uint8_t> bytes;
  VectorSerializer save = {{vector_io}, &bytes, 0, true};
  snes_saveload(f.snes, &save.base);
  // The timing block is copied before the hard reset, so the load can be compared against it byte
  // for byte.
  SnesTiming before = f.tm();
  snes_reset(f.snes, true);
  f.snes->cart->ram[3] = 0;
  // E is set before the load to show that the load clears it.
  f.snes->cpu->e = 1;
  VectorSerializer load = {{vector_io}, &bytes, 0, false};
  snes_saveload(f.snes, &load.base);
  // The load reads back exactly the bytes the save wrote.
  EXPECT_EQ(load.pos, bytes.size());
  EXPECT_EQ(memcmp(&before, &f.tm(), sizeof(before)), 0);
  EXPECT_EQ(g_ram[0x1FFFF], 0x99);
  EXPECT_EQ(f.snes->cart->ram[3], 0x44);
  EXPECT_EQ(f.snes->cpu->e, 0) << "E is cleared after a load";
  snes_saveload_set_version(7);
}

}  // namespace

namespace {

TEST(SnesRecord, SoundCatchUpRunsTheWholeDebtUpToItsCap) {
  const struct {
    double debt;
    uint64_t cycles;
    double left;
  } cases[] = {{12.75, 12, 0.75}, {0.5, 0, 0.5}, {25000, 10000, 0}, {-3, 0, 0}};
  uint64_t calls0, cycles0;
  // The statistics add up across the whole process, so only the change from this starting point is
  // checked.
  snes_catchup_stats(&calls0, &cycles0);
  uint64_t expect_cycles = 0;
  for (const auto &c : cases) {
    ConsoleFixture f;
    uint64_t before = f.snes->apu->apu_cycles;
    f.tm().apu_catchup_debt = c.debt;
    snes_catchupApu(f.snes);
    EXPECT_EQ(f.snes->apu->apu_cycles - before, c.cycles) << c.debt;
    EXPECT_DOUBLE_EQ(f.tm().apu_catchup_debt, c.left) << c.debt;
    expect_cycles += c.cycles;
  }
  uint64_t calls, cycles;
  // Either output pointer may be null, and the call fills only the other.
  snes_catchup_stats(&calls, nullptr);
  snes_catchup_stats(nullptr, &cycles);
  // Every catch-up counts as a call, even one that ran zero cycles.
  EXPECT_EQ(calls - calls0, 4u);
  EXPECT_EQ(cycles - cycles0, expect_cycles);
}

}  // namespace
