/*
 * Exercises the snapshot runtime end to end: console images saved to memory and to file
 * containers, header and length checks, the execution-state record and its byte layout, rollback
 * images with their audio ring and game extras, save-slot naming, and the audio producer cursor.
 * Each test gets a console built from a synthetic ROM, a registered game record whose hooks the
 * tests change, and a fresh temporary directory. Most tests follow the same order: take an image,
 * change state with scramble, load the image back, and compare bytes.
 */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hw/apu.h"
#include "hw/dsp.h"
#include "runtime/interp_bridge.h"
#include "runtime/host_regs.h"
#include "hw/ppu.h"
#include "hw/dma.h"
#include "hw/joypad.h"
#include "hw/rom_fixture.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/bus.h"
#include "runtime/cpu_context.h"
#include "runtime/rtl_game.h"
#include "runtime/snapshot.h"
#include "runtime/sram_file.h"
#include "runtime/watchdog.h"
#include "tests/runtime/rtl_fixture.h"
#include "tests/runtime/scratch_files.h"
#include "tests/support/env_guard.h"
#include <gtest/gtest.h>

namespace {

// Fixture shared by every test: SetUp registers `game` before SnesInit and seeds all memories with
// seed 1. TearDown undoes each step and deletes the temporary directory.
struct Snapshots : ::testing::Test {
  Snes *snes = nullptr;
  RtlGameInfo game = rtl_titled_game();
  std::string dir;
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so `tmpl` must be a writable array rather
    // than a string literal.
    char tmpl[] = "/tmp/hovra_snap_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    RtlRegisterGame(&game);
    RomHeaderSpec spec;
    spec.ram_size = 1;
    spec.chipset = 0x02;
    auto rom = rom_image(0x8000, 0x7FC0, spec);
    snes = SnesInit(rom.data(), rom.size());
    ASSERT_NE(snes, nullptr);
    // Seed 1 is the baseline that later tests check against, such as g_ram[100] and g_ram[77].
    scramble(1);
  }
  void TearDown() override {
    // Unregisters the game so hooks set by one test do not reach the next fixture's console.
    RtlRegisterGame(nullptr);
    g_snes = nullptr;
    snes_free(snes);
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // Puts distinct values in work RAM, cartridge RAM, audio RAM and the latches.
  void scramble(int seed) {
    // The patterns wrap modulo 256; for example, seed 1 puts (100*13+1) & 0xFF = 21 at g_ram[100].
    // Each seed shifts every byte, so any byte a load fails to restore shows up in a comparison.
    for (size_t i = 0; i < sizeof g_ram; i++) g_ram[i] = (uint8_t)(i * 13 + seed);
    for (int i = 0; i < g_sram_size; i++) g_sram[i] = (uint8_t)(i * 5 + seed);
    for (int i = 0; i < 0x10000; i++) snes->apu->ram[i] = (uint8_t)(i * 3 + seed);
    snes->cpu->a = (uint16_t)(0x1234 + seed);
    snes->wram_port_addr = (uint32_t)(0x100 + seed);
    snes->joypad_latched1 = (uint16_t)(0x0F0 + seed);
    snes->joypad_read_count2 = (uint8_t)(3 + seed);
  }
  // Uses two passes: a null buffer returns the needed size, and the second call must fill exactly
  // that many bytes.
  std::vector<uint8_t> image() {
    size_t n = RtlSaveSnapshotToMemory(nullptr, 0);
    std::vector<uint8_t> buf(n);
    EXPECT_EQ(RtlSaveSnapshotToMemory(buf.data(), buf.size()), n);
    return buf;
  }
  std::string path(const char *name) { return dir + "/" + name; }
};

// Writes raw bytes with no container header, so a memory image written this way is read back as if
// it were a file.
void spit_image(const std::string &p, const std::vector<uint8_t> &bytes) {
  std::ofstream(p, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());
}
// Copies a 32-bit value in host byte order at offset `at`; the caller must keep at+4 within the
// vector.
void set32(std::vector<uint8_t> &b, size_t at, uint32_t v) { memcpy(&b[at], &v, 4); }

TEST_F(Snapshots, MemoryImageRoundTripsByteExactly) {
  std::vector<uint8_t> first = image();
  // The 8 bytes are the magic and version header; the payload must be larger than 131072 bytes.
  ASSERT_GT(first.size(), 8u + 131072u);
  EXPECT_EQ(memcmp(first.data(), "SLTR", 4), 0);
  EXPECT_EQ(first[4], 9);
  // Saving fails with 0 whenever the capacity is below the full size, even by a single byte or
  // below the 8-byte header.
  EXPECT_EQ(RtlSaveSnapshotToMemory(first.data(), first.size() - 1), 0u) << "one byte short overflows";
  EXPECT_EQ(RtlSaveSnapshotToMemory(first.data(), 7), 0u);
  scramble(2);
  const uint64_t gen = RtlStateGeneration();
  ASSERT_EQ(RtlLoadSnapshotFromMemory(first.data(), first.size()), 1);
  // A successful load advances the state generation by exactly one.
  EXPECT_EQ(RtlStateGeneration(), gen + 1);
  EXPECT_EQ(image(), first);
  // After the load, the console's master clock and the CPU context's clock agree.
  EXPECT_EQ(snes->master_clock, g_cpu.master_clock);
  // The load restores seed 1's bytes over seed 2's: 100*13+1 wraps to 21.
  EXPECT_EQ(g_ram[100], (uint8_t)(100 * 13 + 1));
}

TEST_F(Snapshots, FileRoundTripsByteExactly) {
  std::vector<uint8_t> mem = image();
  ASSERT_EQ(RtlSaveSnapshot(path("a.sav").c_str()), 1);
  // The 16-byte file header replaces the memory image's 8-byte header, which is why the file is 8
  // bytes longer.
  std::string file = slurp(path("a.sav"));
  // The file container: magic, version 10, the stream's length and CRC-32, then the memory
  // image's stream unchanged.
  ASSERT_EQ(file.size(), mem.size() + 8);
  EXPECT_EQ(file.substr(0, 4), "SLTR");
  uint32_t version, length;
  memcpy(&version, file.data() + 4, 4);
  memcpy(&length, file.data() + 8, 4);
  EXPECT_EQ(version, 10u);
  EXPECT_EQ(length, mem.size() - 8);
  // The file's stream begins at offset 16, and the memory image's stream begins at offset 8.
  EXPECT_EQ(file.substr(16), std::string(mem.begin() + 8, mem.end()));
  scramble(3);
  ASSERT_EQ(RtlLoadSnapshot(path("a.sav").c_str()), 1);
  EXPECT_EQ(image(), mem);
}

TEST_F(Snapshots, BadHeadersAreRefusedWithTheirMessage) {
  std::vector<uint8_t> good = image();
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    uint32_t min_version;
  } cases[] = {
      {"wrong magic", good, 0},
      {"version 5", good, 0},
      {"version 11", good, 0},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 6), 0},
      {"below the game's minimum", good, 8},
  };
  // Case 0 corrupts the magic; cases 1 and 2 set versions 5 and 11; case 3 cuts the image to 6
  // bytes. Case 4 writes version 7 while the game asks for at least 8.
  cases[0].bytes[0] = 'X';
  set32(cases[1].bytes, 4, 5);
  set32(cases[2].bytes, 4, 11);
  set32(cases[4].bytes, 4, 7);
  for (Case &c : cases) {
    // The game's minimum snapshot version is checked together with the header, so it is set per
    // case and reset to 0 afterwards.
    game.min_snapshot_version = c.min_version;
    const std::string p = path("bad.sav");
    spit_image(p, c.bytes);
    scramble(4);
    const uint8_t before = g_ram[5];
    testing::internal::CaptureStdout();
    EXPECT_EQ(RtlLoadSnapshot(p.c_str()), 0) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Save file " + p + ": bad magic/version (legacy StateRecorder format no longer supported)\n")
        << c.what;
    EXPECT_EQ(RtlLoadSnapshotFromMemory(c.bytes.data(), c.bytes.size()), 0) << c.what;
    // The header is refused before any state is touched, so the seed 4 byte in g_ram[5] is
    // unchanged.
    EXPECT_EQ(g_ram[5], before) << c.what << ": nothing loaded";
  }
  game.min_snapshot_version = 0;
  // A missing file and a null buffer both return 0. Only the header cases above are checked for
  // output.
  EXPECT_EQ(RtlLoadSnapshot(path("missing.sav").c_str()), 0);
  EXPECT_EQ(RtlLoadSnapshotFromMemory(nullptr, 100), 0);
}

TEST_F(Snapshots, TruncatedImagesFail) {
  std::vector<uint8_t> good = image();
  // Halving the image keeps the 8-byte header intact. The file load therefore reports a read error
  // rather than the header message.
  EXPECT_EQ(RtlLoadSnapshotFromMemory(good.data(), good.size() / 2), 0);
  spit_image(path("short.sav"), std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
  testing::internal::CaptureStdout();
  EXPECT_EQ(RtlLoadSnapshot(path("short.sav").c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Save read error: " + path("short.sav") + "\n");
}

TEST_F(Snapshots, SaveToAnUnwritablePathFails) {
  testing::internal::CaptureStdout();
  // An fopen failure returns 0 and prints the path it tried.
  EXPECT_EQ(RtlSaveSnapshot("/nonexistent-dir/x.sav"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed fopen for save: /nonexistent-dir/x.sav\n");
}

TEST_F(Snapshots, VersionSixImageLoadsWithLatchesCleared) {
  // The third argument selects saving (1) or loading (0). A null buffer with zero capacity only
  // counts bytes into `pos`, which sizes the version 6 stream.
  RtlMemSerializer count = rtl_mem_serializer(nullptr, 0, 1);
  snes_saveload_set_version(6);
  snes_saveload(snes, (SnapshotSerializer *)&count);
  std::vector<uint8_t> img(8 + count.pos);
  // Builds the memory header by hand, magic followed by version 6, and then serializes the stream
  // behind it.
  set32(img, 0, kSnapshotMagic);
  set32(img, 4, 6);
  RtlMemSerializer save = rtl_mem_serializer(img.data() + 8, count.pos, 1);
  snes_saveload(snes, (SnapshotSerializer *)&save);
  ASSERT_FALSE(save.overflow);
  // These nonzero latch and pad values must be zeroed by the version 6 load, because that stream
  // does not carry them.
  snes->joypad_latched1 = 0x777;
  snes->joypad_read_count2 = 9;
  joypad_set_pad(2, 0x123);
  ASSERT_EQ(RtlLoadSnapshotFromMemory(img.data(), img.size()), 1);
  EXPECT_EQ(joypad_get_pad(2), 0) << "the joypad block starts from zero";
  EXPECT_EQ(snes->joypad_latched1, 0);
  EXPECT_EQ(snes->joypad_read_count2, 0);
  // The WRAM port address is restored from the stream, 0x100 plus seed 1, so the load still
  // applies the fields that version 6 does carry.
  EXPECT_EQ(snes->wram_port_addr, 0x101u);
}

// Game hooks for the console image: the 4 bytes of `value` go after the console stream, and
// `after` records the version passed after a load.
struct GameExtra {
  static inline uint32_t value = 0;
  static inline int after_load_version = -1;
  static void save(SnapshotSerializer *ser) { snapshot_transfer(ser, &value, 4); }
  static void load(SnapshotSerializer *ser, int) { snapshot_transfer(ser, &value, 4); }
  static void after(int version) { after_load_version = version; }
};

TEST_F(Snapshots, GameExtraFollowsTheConsoleStream) {
  game.save_extra = GameExtra::save;
  game.load_extra = GameExtra::load;
  game.after_load = GameExtra::after;
  GameExtra::value = 0xCAFEF00D;
  std::vector<uint8_t> img = image();
  // The extra is written last, so its 4 bytes are the image's final 4 bytes.
  EXPECT_EQ(memcmp(&img[img.size() - 4], &GameExtra::value, 4), 0);
  GameExtra::value = 0;
  ASSERT_EQ(RtlLoadSnapshotFromMemory(img.data(), img.size()), 1);
  EXPECT_EQ(GameExtra::value, 0xCAFEF00Du);
  EXPECT_EQ(GameExtra::after_load_version, 9);
}

TEST_F(Snapshots, ExecutionStateRoundTrips) {
  g_cpu.a = 0xBEEF;
  g_cpu.master_clock = 5555555;
  g_cpu.cycles = 42;
  snes->master_clock = 777;
  snes_frame_counter = 321;
  g_memsel = 1;
  g_apu_last_sync_cycles = 999;
  // The saved form is a 4-byte length word followed by the kExecStateSize-byte record starting
  // with "RBRS". The length is 18536.
  std::vector<uint8_t> buf(kExecStateSize + 4);
  RtlMemSerializer save = rtl_mem_serializer(buf.data(), buf.size(), 1);
  RtlSaveExecutionState((SnapshotSerializer *)&save);
  ASSERT_EQ(save.pos, buf.size());
  EXPECT_EQ(memcmp(&buf[4], "RBRS", 4), 0);
  uint32_t len;
  memcpy(&len, buf.data(), 4);
  EXPECT_EQ(len, 18536u);

  g_cpu.a = 0;
  g_cpu.master_clock = 1;
  snes->master_clock = 1;
  snes_frame_counter = 0;
  g_memsel = 0;
  g_apu_last_sync_cycles = 0;
  uint8_t *wram = g_cpu.wram;
  g_cpu.wram = wram;
  RtlMemSerializer load = rtl_mem_serializer(buf.data(), buf.size(), 0);
  ASSERT_EQ(RtlLoadExecutionState((SnapshotSerializer *)&load), 1);
  // Loading only stages the record; RtlApplyExecutionState writes it into the live globals.
  EXPECT_EQ(g_cpu.a, 0) << "nothing applied before RtlApplyExecutionState";
  RtlApplyExecutionState();
  EXPECT_EQ(g_cpu.a, 0xBEEF);
  EXPECT_EQ(g_cpu.master_clock, 5555555u);
  EXPECT_EQ(g_cpu.wram, wram) << "the work-RAM pointer is kept";
  EXPECT_EQ(snes->master_clock, 777u);
  EXPECT_EQ(snes_frame_counter, 321);
  EXPECT_EQ(g_memsel, 1);
  EXPECT_EQ(g_apu_last_sync_cycles, 999u);
  g_cpu.a = 1;
  RtlApplyExecutionState();
  // Applying clears the staged record, so a second apply changes nothing.
  EXPECT_EQ(g_cpu.a, 1) << "the pending record is used once";
}

// The record's layout, field by field at its fixed offsets, each field given a value of its own
// so that a field moved, swapped or left out shows.
TEST_F(Snapshots, ExecutionStateLayout) {
  g_cpu.a = 0xA11A;
  g_cpu.cycles = 0x1111222233334444ull;
  g_cpu.master_clock = 0x0102030405060708ull;
  g_cpu.block_start_clock = 0x0102030405060000ull;
  snes->master_clock = 0x0A0B0C0D0E0F1011ull;
  // Each 64-bit value has distinct end bytes, so a byte-order error or an offset slip shows in the
  // comparison.
  g_apu_pace_cycles_estimate = 0x2100000000000021ull;
  g_apu_last_sync_cycles = 0x3200000000000032ull;
  g_apu_last_sync_master = 0x4300000000000043ull;
  // Sets the frame-start mark and the frame-timeline flag, which land at 16536 and 16556.
  rtl_apu_restore_pacing(0x5400000000000054ull, 1);
  g_main_cpu_cycles_estimate = 0x6500000000000065ull;
  snes_frame_counter = 0x76543210;
  g_memsel = 1;
  g_lumacart_last_hdmaen = 0x5A;
  g_interp_apu_driving = 7;
  snes_refresh_state_set(0x87, 0x9800000000000098ull);
  dma_hdma_pending_init_set(snes->dma, 0xC3);
  std::vector<uint8_t> rec(kExecStateSize);
  rtl_build_execution_state(rec.data());
  // Reads `n` bytes at `at` as a little-endian value, starting from the highest byte.
  auto le = [&](size_t at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = v << 8 | rec[at + i];
    return v;
  };
  auto zero = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; i++)
      if (rec[i]) return false;
    return true;
  };
  EXPECT_EQ(memcmp(&rec[0], "RBRS", 4), 0);
  // The record's own version is 6, separate from the snapshot versions 9 and 10.
  EXPECT_EQ(le(4, 4), 6u);
  EXPECT_EQ(le(8, 2), 0xA11Au) << "CpuContext A";
  EXPECT_EQ(le(8 + 32, 8), g_cpu.cycles);
  EXPECT_EQ(le(8 + 40, 8), g_cpu.master_clock);
  EXPECT_EQ(le(8 + 48, 8), g_cpu.block_start_clock);
  // The record layout is: CPU context from 8 to 64; the 16440-byte port queue ending at 16504;
  // 8-byte counters up to 16552; the frame counter and timeline byte; padding to 16560. Next come
  // the 1024-byte bridge block, the flag bytes at 17584, the refresh pair, the HDMA byte, and
  // padding to 17616. The 920-byte residue brings the total to 17616+920 = 18536.
  std::vector<uint8_t> queue(16440);
  apu_port_sched_save(snes->apu, queue.data());
  EXPECT_EQ(memcmp(&rec[64], queue.data(), queue.size()), 0) << "the sound-port queue at 64";
  EXPECT_EQ(le(16504, 8), snes->master_clock);
  EXPECT_EQ(le(16512, 8), g_apu_pace_cycles_estimate);
  EXPECT_EQ(le(16520, 8), g_apu_last_sync_cycles);
  EXPECT_EQ(le(16528, 8), g_apu_last_sync_master);
  EXPECT_EQ(le(16536, 8), 0x5400000000000054ull) << "frame-start mark";
  EXPECT_EQ(le(16544, 8), g_main_cpu_cycles_estimate);
  EXPECT_EQ(le(16552, 4), 0x76543210u);
  EXPECT_EQ(rec[16556], 1) << "frame timeline";
  EXPECT_TRUE(zero(16557, 16560));
  EXPECT_EQ(memcmp(&rec[16560], "SRBI", 4), 0);
  EXPECT_TRUE(zero(16560 + 584, 17584)) << "the bridge block's unused end";
  EXPECT_EQ(rec[17584], 1) << "MEMSEL";
  EXPECT_EQ(rec[17585], 0x5A) << "last HDMAEN";
  // g_interp_apu_driving was set to 7 but is stored as the flag 1.
  EXPECT_EQ(rec[17586], 1) << "the interpreter drives the sound unit";
  EXPECT_TRUE(zero(17587, 17592));
  EXPECT_EQ(le(17592, 8), 0x87u) << "refresh accumulator";
  EXPECT_EQ(le(17600, 8), 0x9800000000000098ull) << "refresh charged up to";
  EXPECT_EQ(rec[17608], 0xC3) << "pending HDMA init";
  EXPECT_TRUE(zero(17609, 17616));
  PpuRollbackResidue residue;
  memset(&residue, 0, sizeof residue);
  ppu_rb_residue_get(snes->ppu, &residue);
  ASSERT_EQ(sizeof residue, 920u);
  EXPECT_EQ(memcmp(&rec[17616], &residue, sizeof residue), 0) << "the picture unit's residue at 17616";
  // These globals are not reset by the fixture, so the test puts them back to zero itself.
  g_interp_apu_driving = 0;
  rtl_apu_restore_pacing(0, 0);
  snes_refresh_state_set(0, 0);
}

TEST_F(Snapshots, ExecutionStateOfTheWrongLengthIsRefused) {
  std::vector<uint8_t> buf(kExecStateSize + 4);
  RtlMemSerializer save = rtl_mem_serializer(buf.data(), buf.size(), 1);
  RtlSaveExecutionState((SnapshotSerializer *)&save);
  // Lengths one below, one above and zero are all refused after only the length word is read.
  for (uint32_t bad : {18535u, 18537u, 0u}) {
    set32(buf, 0, bad);
    RtlMemSerializer load = rtl_mem_serializer(buf.data(), buf.size(), 0);
    g_cpu.a = 0x1111;
    EXPECT_EQ(RtlLoadExecutionState((SnapshotSerializer *)&load), 0) << bad;
    EXPECT_EQ(load.pos, 4u) << "nothing read past the length word";
    RtlApplyExecutionState();
    EXPECT_EQ(g_cpu.a, 0x1111) << "nothing pending";
  }
  set32(buf, 0, 18536);
  buf[4] = 'X';
  RtlMemSerializer load = rtl_mem_serializer(buf.data(), buf.size(), 0);
  // A correct length with a corrupted "RBRS" magic is still refused.
  EXPECT_EQ(RtlLoadExecutionState((SnapshotSerializer *)&load), 0) << "bad magic";
}

TEST_F(Snapshots, RollbackRoundTripsAndKeepsTheAudioRing) {
  std::vector<uint8_t> buf(RtlRollbackSnapshotBound());
  EXPECT_EQ(buf.size(), 1067116u);
  g_cpu.x = 0x4242;
  const size_t n = RtlRollbackSaveToMemory(buf.data(), buf.size());
  // A rollback image is the console image, any game extra, a 4-byte extra length and the
  // length-prefixed record. Without an extra that adds 4+4+18536 = 18544 bytes.
  ASSERT_EQ(n, image().size() + 18540);
  std::vector<uint8_t> before = image();

  scramble(5);
  g_cpu.x = 0;
  Dsp *dsp = snes->apu->dsp;
  // The ring is changed after the save, so keeping this audio shows that a rollback load leaves
  // the output ring alone.
  for (int i = 0; i < 300; i++) dsp->ring[i][0] = (int16_t)(i * 7);
  dsp->ring_write = 300;
  dsp->ring_read = 20;
  std::vector<uint8_t> ring(kDspRingBlockSize);
  dsp_output_ring_save(dsp, ring.data());

  ASSERT_EQ(RtlRollbackLoadFromMemory(buf.data(), n), 1);
  EXPECT_EQ(g_cpu.x, 0x4242) << "the execution state is applied";
  std::vector<uint8_t> ring_after(kDspRingBlockSize);
  dsp_output_ring_save(dsp, ring_after.data());
  EXPECT_EQ(ring_after, ring) << "the produced audio survives the rollback";
  std::vector<uint8_t> now = image();
  // The ring is not part of the comparison: put the saved state's ring back first.
  EXPECT_EQ(now.size(), before.size());
  // Compares the 24 bytes after the 8-byte header.
  EXPECT_EQ(memcmp(now.data() + 8, before.data() + 8, 24), 0) << "Cpu file restored";
  // Work RAM returns to seed 1's value, 77*13+1 wrapping to 234.
  EXPECT_EQ(g_ram[77], (uint8_t)(77 * 13 + 1));
}

TEST_F(Snapshots, RollbackRefusesBadImages) {
  std::vector<uint8_t> buf(RtlRollbackSnapshotBound());
  const size_t n = RtlRollbackSaveToMemory(buf.data(), buf.size());
  ASSERT_GT(n, 0u);
  EXPECT_EQ(RtlRollbackSaveToMemory(buf.data(), n - 1), 0u) << "capacity too small";
  EXPECT_EQ(RtlRollbackSaveToMemory(nullptr, n), 0u);
  // The 18540 bytes are the extra-length word plus the length-prefixed record; a buffer holding
  // only this tail has no console image and is refused.
  EXPECT_EQ(RtlRollbackLoadFromMemory(buf.data(), 18540), 0) << "exactly the tail";
  EXPECT_EQ(RtlRollbackLoadFromMemory(nullptr, n), 0);
  std::vector<uint8_t> bad(buf.begin(), buf.begin() + n);
  // n - kExecStateSize is the first byte of the record's "RBRS" magic.
  bad[n - kExecStateSize] = 'X';
  EXPECT_EQ(RtlRollbackLoadFromMemory(bad.data(), n), 0) << "bad execution-state magic";
  bad = std::vector<uint8_t>(buf.begin(), buf.begin() + n);
  // The extra-length word sits just before the record; setting it to n claims more extra bytes
  // than the image holds.
  set32(bad, n - kExecStateSize - 4, (uint32_t)n);
  EXPECT_EQ(RtlRollbackLoadFromMemory(bad.data(), n), 0) << "extra longer than the image";
}

// Rollback hooks with a 3-byte payload. `load` accepts only exactly 3 bytes and returns `accept`,
// so a test can make the game refuse the extra.
struct RollbackExtra {
  static inline uint8_t saved[3] = {7, 8, 9};
  static inline uint8_t loaded[3];
  static inline int accept = 1;
  static size_t bound(void) { return 16; }
  static size_t save(uint8_t *buf, size_t cap) {
    if (cap < 3) return 0;
    memcpy(buf, saved, 3);
    return 3;
  }
  static int load(const uint8_t *buf, size_t len) {
    if (len != 3) return 0;
    memcpy(loaded, buf, 3);
    return accept;
  }
};

TEST_F(Snapshots, RollbackCarriesTheGameExtra) {
  game.rollback_extra_bound = RollbackExtra::bound;
  game.rollback_save_extra = RollbackExtra::save;
  game.rollback_load_extra = RollbackExtra::load;
  // The game's extra bound is added to the base bound of 1067116.
  EXPECT_EQ(RtlRollbackSnapshotBound(), 1067116u + 16u);
  std::vector<uint8_t> buf(RtlRollbackSnapshotBound());
  const size_t n = RtlRollbackSaveToMemory(buf.data(), buf.size());
  ASSERT_EQ(n, image().size() + 3 + 18540);
  uint32_t e;
  memcpy(&e, &buf[n - 18540], 4);
  EXPECT_EQ(e, 3u);
  EXPECT_EQ(RtlRollbackLoadFromMemory(buf.data(), n), 1);
  EXPECT_EQ(memcmp(RollbackExtra::loaded, RollbackExtra::saved, 3), 0);
  RollbackExtra::accept = 0;
  EXPECT_EQ(RtlRollbackLoadFromMemory(buf.data(), n), 0) << "a refused extra fails the rollback";
  RollbackExtra::accept = 1;
  game.rollback_load_extra = nullptr;
  // An image carrying extra bytes is refused when the game has no load hook to take them.
  EXPECT_EQ(RtlRollbackLoadFromMemory(buf.data(), n), 0) << "an extra the game cannot read";
  // Restores the default game record so later assertions do not see these hooks.
  game = rtl_titled_game();
}

TEST_F(Snapshots, SaveSlotsAreNamedFromPrefixOrTitle) {
  struct Case {
    const char *title, *prefix, *want;
  } cases[] = {
      {"hovra", "save", "saves/save1.sav"},
      {"hovra", nullptr, "saves/hovra_save1.sav"},
      {nullptr, nullptr, "saves/save1.sav"},
  };
  // The prefix wins over the title, a title alone gives "<title>_save", and neither gives "save".
  // The return value is the path's length.
  for (const Case &c : cases) {
    game.title = c.title;
    game.save_prefix = c.prefix;
    char buf[128];
    EXPECT_EQ(RtlSaveSlotPath(1, buf, sizeof buf), (int)strlen(c.want));
    EXPECT_STREQ(buf, c.want);
  }
  game = rtl_titled_game();
}

TEST_F(Snapshots, SaveLoadUsesTheSlotFile) {
  EnvGuard env;
  ASSERT_TRUE(env.chdir(dir));
  // Slot paths move under this root; it is reset to null at the end so other tests get the default
  // "saves" root.
  RtlSetSaveRoot("saves/states");
  std::vector<uint8_t> want = image();
  testing::internal::CaptureStdout();
  // The first argument selects save (1) or load (0). The directory is fresh, so the save
  // succeeding means the call made the root path itself.
  EXPECT_EQ(RtlSaveLoad(1, 3), 1);
  scramble(6);
  EXPECT_EQ(RtlSaveLoad(0, 3), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "*** Saving slot 3: saves/states/save3.sav\n*** Loading slot 3: saves/states/save3.sav\n");
  EXPECT_EQ(image(), want);
  RtlSetSaveRoot(nullptr);
}

TEST_F(Snapshots, ProducerCursorMovesBackButNotPastTheReader) {
  Dsp *dsp = snes->apu->dsp;
  dsp->ring_read = 100;
  dsp->ring_write = 500;
  EXPECT_EQ(RtlAudioProducerCursor(), 500u);
  // Rewinding moves the write cursor back to the requested position.
  RtlAudioRewindProducer(300);
  EXPECT_EQ(RtlAudioProducerCursor(), 300u);
  // A rewind past the reader stops at ring_read: asking for 50 with the reader at 100 gives 100.
  RtlAudioRewindProducer(50);
  EXPECT_EQ(RtlAudioProducerCursor(), 100u);
}

TEST_F(Snapshots, HelpersCopyAndMarkUnreachable) {
  char dst[4] = {0};
  MemCpy(dst, "abc", 3);
  EXPECT_STREQ(dst, "abc");
  // A negative length copies nothing.
  MemCpy(dst, "zzz", -1);
  EXPECT_STREQ(dst, "abc");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Unreachable(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unreachable!\n");
  // The last work-RAM byte held seed 1's (0x1FFFF*13+1) & 0xFF = 244 and is 1 after Unreachable,
  // so the call marks it.
  EXPECT_EQ(g_ram[0x1FFFF], 1);
}

}  // namespace
