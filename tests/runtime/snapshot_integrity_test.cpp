// A snapshot load that fails changes nothing: files cut at every 4 KiB boundary, single bit
// flips, short memory images and refused rollback extras leave work RAM, sound RAM, the picture
// unit and the CPU exactly as they were. Slot files are written through the shared writer, so a
// failed save leaves the previous file.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hw/apu.h"
#include "hw/dma.h"
#include "hw/dsp.h"
#include "hw/ppu.h"
#include "hw/rom_fixture.h"
#include "hw/snes_fixture.h"
#include "hw/snes.h"
#include "hw/spc.h"
#include "runtime/cpu_context.h"
#include "runtime/rtl_game.h"
#include "runtime/snapshot.h"
#include "support/file_faults.h"
#include "tests/runtime/rtl_fixture.h"
#include <gtest/gtest.h>

namespace {

// Everything a load can reach, byte for byte.
struct ConsoleState {
  std::vector<uint8_t> wram, cart_ram, cpu, apu, spc, dsp, ppu, dma, timing;
  bool operator==(const ConsoleState &o) const { return differs(o) == nullptr; }
  // The first part that differs, for the failure message.
  const char *differs(const ConsoleState &o) const {
    if (wram != o.wram) return "work RAM";
    if (cart_ram != o.cart_ram) return "cartridge RAM";
    if (cpu != o.cpu) return "CPU";
    if (apu != o.apu) return "sound unit and sound RAM";
    if (spc != o.spc) return "S-SMP";
    if (dsp != o.dsp) return "S-DSP";
    if (ppu != o.ppu) return "picture unit";
    if (dma != o.dma) return "DMA";
    if (timing != o.timing) return "timing";
    return nullptr;
  }
};

template <class T>
std::vector<uint8_t> bytes_of(const T *p) {
  return std::vector<uint8_t>((const uint8_t *)p, (const uint8_t *)p + sizeof *p);
}

struct SnapshotIntegrity : ::testing::Test {
  Snes *snes = nullptr;
  RtlGameInfo game = rtl_titled_game();
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/hovra_snapint_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    RtlRegisterGame(&game);
    RomHeaderSpec spec;
    spec.ram_size = 1;
    spec.chipset = 0x02;
    auto rom = rom_image(0x8000, 0x7FC0, spec);
    snes = SnesInit(rom.data(), rom.size());
    ASSERT_NE(snes, nullptr);
  }
  void TearDown() override {
    FaultUninstall();
    RtlRegisterGame(nullptr);
    g_snes = nullptr;
    snes_free(snes);
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  void scramble(int seed) {
    for (size_t i = 0; i < sizeof g_ram; i++) g_ram[i] = (uint8_t)(i * 13 + seed);
    for (int i = 0; i < g_sram_size; i++) g_sram[i] = (uint8_t)(i * 5 + seed);
    for (int i = 0; i < 0x10000; i++) snes->apu->ram[i] = (uint8_t)(i * 3 + seed);
    for (int i = 0; i < 0x100; i++) snes->ppu->cgram[i] = (uint16_t)(i * 7 + seed);
    snes->cpu->a = (uint16_t)(0x1234 + seed);
    snes->cpu->e = 1;  // a save clears it, so a failed load must put it back
    snes->apu->spc->pc = (uint16_t)(0x4000 + seed);
  }
  ConsoleState state() {
    ConsoleState s;
    s.wram.assign(g_ram, g_ram + sizeof g_ram);
    s.cart_ram.assign(g_sram, g_sram + g_sram_size);
    s.cpu = bytes_of(snes->cpu);
    s.apu = bytes_of(snes->apu);
    s.spc = bytes_of(snes->apu->spc);
    s.dsp = bytes_of(snes->apu->dsp);
    s.ppu = bytes_of(snes->ppu);
    s.dma = bytes_of(snes->dma);
    s.timing = bytes_of(&snes->timing);
    return s;
  }
  std::vector<uint8_t> memory_image() {
    std::vector<uint8_t> buf(RtlSaveSnapshotToMemory(nullptr, 0));
    EXPECT_EQ(RtlSaveSnapshotToMemory(buf.data(), buf.size()), buf.size());
    return buf;
  }
  std::vector<uint8_t> file_image() {
    EXPECT_EQ(RtlSaveSnapshot(path("good.sav").c_str()), 1);
    std::ifstream in(path("good.sav"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  std::string path(const char *name) { return dir + "/" + name; }
  void spit(const std::string &p, const uint8_t *data, size_t n) {
    std::ofstream(p, std::ios::binary).write((const char *)data, (std::streamsize)n);
  }
};

TEST_F(SnapshotIntegrity, CutFilesAreRefusedAndChangeNothing) {
  scramble(1);
  const std::vector<uint8_t> file = file_image();
  const std::vector<uint8_t> mem = memory_image();
  scramble(2);
  const ConsoleState before = state();
  const std::string p = path("cut.sav");
  int cuts = 0;
  for (size_t cut = 0; cut < file.size(); cut += 4096, cuts++) {
    spit(p, file.data(), cut);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RtlLoadSnapshot(p.c_str()), 0) << cut;
    const std::string out = testing::internal::GetCapturedStdout();
    if (cut < 8)
      EXPECT_EQ(out, "Save file " + p + ": bad magic/version (legacy StateRecorder format no longer supported)\n") << cut;
    else
      EXPECT_EQ(out, "Save read error: " + p + "\n") << cut;
    EXPECT_EQ(RtlLoadSnapshotFromMemory(file.data(), cut), 0) << cut;
    // The memory image has no checksum: the load starts, runs out of bytes and is undone.
    EXPECT_EQ(RtlLoadSnapshotFromMemory(mem.data(), cut < mem.size() ? cut : mem.size() - 1), 0) << cut;
    ASSERT_TRUE(state() == before) << state().differs(before) << " changed by a load cut at " << cut;
  }
  EXPECT_GT(cuts, 60) << "a snapshot of this console is over 240 KiB";
  // Bytes beyond the stream nobody reads are refused too.
  std::vector<uint8_t> longer = mem;
  longer.push_back(0);
  EXPECT_EQ(RtlLoadSnapshotFromMemory(longer.data(), longer.size()), 0);
  EXPECT_TRUE(state() == before);
  // The whole file loads.
  ASSERT_EQ(RtlLoadSnapshotFromMemory(file.data(), file.size()), 1);
  EXPECT_EQ(memory_image(), mem);
}

TEST_F(SnapshotIntegrity, SingleBitFlipsAreRefusedAndChangeNothing) {
  scramble(3);
  const std::vector<uint8_t> file = file_image();
  scramble(4);
  const ConsoleState before = state();
  std::vector<uint8_t> bad = file;
  std::vector<size_t> bits;
  for (size_t bit = 0; bit < 16 * 8; bit++) bits.push_back(bit);            // the whole header
  for (size_t at = 16; at < file.size(); at += 1021) bits.push_back(at * 8 + at % 8);  // the body
  bits.push_back(file.size() * 8 - 1);
  for (size_t bit : bits) {
    bad[bit / 8] ^= (uint8_t)(1u << (bit % 8));
    EXPECT_EQ(RtlLoadSnapshotFromMemory(bad.data(), bad.size()), 0) << "bit " << bit;
    bad[bit / 8] ^= (uint8_t)(1u << (bit % 8));
    ASSERT_TRUE(state() == before) << state().differs(before) << " changed by a flip of bit " << bit;
  }
  // From a file, a flipped body bit names the damage.
  bad[70000] ^= 4;
  const std::string p = path("flipped.sav");
  spit(p, bad.data(), bad.size());
  testing::internal::CaptureStdout();
  EXPECT_EQ(RtlLoadSnapshot(p.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Save file " + p + ": checksum mismatch (the file is damaged); nothing was loaded\n");
  EXPECT_TRUE(state() == before);
}

TEST_F(SnapshotIntegrity, OlderVersionsStillLoad) {
  scramble(5);
  std::vector<uint8_t> v9 = memory_image();
  // A version-9 file as older builds wrote it: the memory image itself.
  spit(path("v9.sav"), v9.data(), v9.size());
  scramble(6);
  ASSERT_EQ(RtlLoadSnapshot(path("v9.sav").c_str()), 1);
  EXPECT_EQ(memory_image(), v9);
}

TEST_F(SnapshotIntegrity, RefusedRollbackChangesNothing) {
  struct Extra {
    static size_t bound(void) { return 8; }
    static size_t save(uint8_t *buf, size_t cap) {
      if (cap < 2) return 0;
      buf[0] = 1;
      buf[1] = 2;
      return 2;
    }
    static int refuse(const uint8_t *, size_t) { return 0; }
  };
  scramble(7);
  game.rollback_extra_bound = Extra::bound;
  game.rollback_save_extra = Extra::save;
  game.rollback_load_extra = Extra::refuse;
  std::vector<uint8_t> buf(RtlRollbackSnapshotBound());
  const size_t n = RtlRollbackSaveToMemory(buf.data(), buf.size());
  ASSERT_GT(n, 0u);
  scramble(8);
  const uint64_t clock = snes->master_clock = 123456;
  const ConsoleState before = state();
  EXPECT_EQ(RtlRollbackLoadFromMemory(buf.data(), n), 0) << "the game refuses its extra";
  EXPECT_TRUE(state() == before) << state().differs(before);
  EXPECT_EQ(snes->master_clock, clock);
  // A snapshot part cut short: the execution state and extra length are intact.
  game.rollback_load_extra = nullptr;
  game.rollback_save_extra = nullptr;
  const size_t m = RtlRollbackSaveToMemory(buf.data(), buf.size());
  std::vector<uint8_t> cut(buf.begin() + 50000, buf.begin() + (long)m);
  cut.insert(cut.begin(), buf.begin(), buf.begin() + 8);
  const ConsoleState saved = state();  // a save clears the E flag
  EXPECT_EQ(RtlRollbackLoadFromMemory(cut.data(), cut.size()), 0);
  EXPECT_TRUE(state() == saved) << state().differs(saved);
}

// A rollback image of a running console whose channel 0 HDMA transfer mode was changed to $7D:
// refused whole, with a message, and the console runs its next HDMA line as it was.
TEST_F(SnapshotIntegrity, RollbackWithAnHdmaModeOutOfRangeIsRefused) {
  scramble(9);
  const uint8_t table[] = {0x02, 0x3F, 0x00};  // two lines, the first one transfers
  memcpy(g_ram + 0x1000, table, sizeof table);
  DmaChannel *c = start_hdma_channel0(snes);
  std::vector<uint8_t> buf(RtlRollbackSnapshotBound());
  const size_t n = RtlRollbackSaveToMemory(buf.data(), buf.size());
  ASSERT_GT(n, 0u);
  const size_t mode_at = snapshot_block_offset(snes, kSnapshotBlockDma) + offsetof(DmaChannel, mode);
  ASSERT_EQ(buf[mode_at], 0);
  buf[mode_at] = 0x7D;

  scramble(10);
  const ConsoleState before = state();
  testing::internal::CaptureStdout();
  EXPECT_EQ(RtlRollbackLoadFromMemory(buf.data(), n), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Rollback image: DMA channel 0 has transfer mode 125 (0-7); nothing was loaded\n");
  ASSERT_TRUE(state() == before) << state().differs(before);
  // The line's HDMA runs with what the console had: one mode-0 unit from the table.
  dma_doHdma(snes->dma);
  EXPECT_EQ(c->mode, 0);
  EXPECT_EQ(c->table_addr, 0x1002);
  EXPECT_EQ(c->rep_count, 0x01);
}

// Every unit's load takes only values it can run with: an image with one field out of its range
// is refused whole, with what was found, and changes nothing; the largest value in range loads.
TEST_F(SnapshotIntegrity, ImagesWithAFieldOutOfRangeAreRefusedWhole) {
  const size_t dma = snapshot_block_offset(snes, kSnapshotBlockDma);
  const size_t ppu_regs = snapshot_block_offset(snes, kSnapshotBlockPpu) + 12;  // after the tag and length
  const size_t timing = snapshot_block_offset(snes, kSnapshotBlockTiming);
  const size_t ring = snapshot_block_offset(snes, kSnapshotBlockApu) + kApuSnapshotBlockSize +
                      offsetof(Dsp, ring_write) - offsetof(Dsp, regs);
  const struct {
    const char *name;
    size_t at;
    int width;       // bytes, little-endian
    uint32_t value;  // for the ring: frames past the read cursor
    const char *refusal;  // null: loads
  } cases[] = {
      {"DMA mode 7", dma + 3 * sizeof(DmaChannel) + offsetof(DmaChannel, mode), 1, 7, nullptr},
      {"DMA mode 8", dma + 3 * sizeof(DmaChannel) + offsetof(DmaChannel, mode), 1, 8,
       "DMA channel 3 has transfer mode 8 (0-7)"},
      {"DMA unit index 3", dma + 5 * sizeof(DmaChannel) + offsetof(DmaChannel, offset_index), 1, 3, nullptr},
      {"DMA unit index 4", dma + 5 * sizeof(DmaChannel) + offsetof(DmaChannel, offset_index), 1, 4,
       "DMA channel 5 has unit index 4 (0-3)"},
      {"last line", timing + offsetof(SnesTiming, v_pos), 2, 261, nullptr},
      {"line 262", timing + offsetof(SnesTiming, v_pos), 2, 262,
       "the beam is at dot 0 of line 262 (a frame has 262 lines of 1364 dots)"},
      {"last dot", timing + offsetof(SnesTiming, h_pos), 2, 1363, nullptr},
      {"dot 1364", timing + offsetof(SnesTiming, h_pos), 2, 1364,
       "the beam is at dot 1364 of line 0 (a frame has 262 lines of 1364 dots)"},
      {"full output ring", ring, 4, 8192, nullptr},
      {"output ring over full", ring, 4, 8193, "the sound output ring holds 8193 frames (at most 8192)"},
      {"BG3 scroll $3FF", ppu_regs + offsetof(PpuRegs, hofs) + 4, 2, 0x3FF, nullptr},
      {"BG3 scroll $400", ppu_regs + offsetof(PpuRegs, hofs) + 4, 2, 0x400,
       "the picture unit's BG3 horizontal scroll is $0400 (at most $03FF)"},
      {"Mode 7 centre Y $2000", ppu_regs + offsetof(PpuRegs, m7y), 2, 0x2000,
       "the picture unit's Mode 7 centre Y is $2000 (at most $1FFF)"},
      {"fixed colour $8000", ppu_regs + offsetof(PpuRegs, fixed_color), 2, 0x8000,
       "the picture unit's fixed colour is $8000 (at most $7FFF)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    scramble(11);
    snes->timing.h_pos = snes->timing.v_pos = 0;
    std::vector<uint8_t> img = memory_image();
    uint32_t value = c.value;
    if (c.at == ring) {
      uint32_t read;
      memcpy(&read, &img[ring + 4], 4);
      value += read;
    }
    memcpy(&img[c.at], &value, (size_t)c.width);
    scramble(12);
    const ConsoleState before = state();
    testing::internal::CaptureStdout();
    const int loaded = RtlLoadSnapshotFromMemory(img.data(), img.size());
    const std::string out = testing::internal::GetCapturedStdout();
    if (!c.refusal) {
      EXPECT_EQ(loaded, 1);
      EXPECT_EQ(out, "");
      EXPECT_EQ(memory_image(), img);
      continue;
    }
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(out, std::string("Snapshot: ") + c.refusal + "; nothing was loaded\n");
    EXPECT_TRUE(state() == before) << state().differs(before);
    // The same image from a slot file says so for the file.
    const std::string p = path("range.sav");
    spit(p, img.data(), img.size());
    testing::internal::CaptureStdout();
    EXPECT_EQ(RtlLoadSnapshot(p.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Save file " + p + ": " + c.refusal + "; nothing was loaded\n");
    EXPECT_TRUE(state() == before) << state().differs(before);
  }
}

// The execution state of a rollback image is checked too: a sound-port queue that claims more
// writes than it has slots is refused before anything is loaded.
TEST_F(SnapshotIntegrity, RollbackWithAnOverfullPortQueueIsRefused) {
  scramble(13);
  std::vector<uint8_t> buf(RtlRollbackSnapshotBound());
  const size_t n = RtlRollbackSaveToMemory(buf.data(), buf.size());
  ASSERT_GT(n, 0u);
  const size_t cursors = n - kExecStateSize + 64 + offsetof(Apu, queue_read) - offsetof(Apu, queue);
  for (uint32_t depth : {1024u, 1025u}) {
    SCOPED_TRACE(depth);
    uint32_t read;
    memcpy(&read, &buf[cursors], 4);
    const uint32_t write = read + depth;
    memcpy(&buf[cursors + 4], &write, 4);
    scramble(14);
    const ConsoleState before = state();
    testing::internal::CaptureStdout();
    const int loaded = RtlRollbackLoadFromMemory(buf.data(), n);
    const std::string out = testing::internal::GetCapturedStdout();
    if (depth == 1024) {
      EXPECT_EQ(loaded, 1);
      EXPECT_EQ(apu_portQueueDepth(snes->apu), 1024u);
      continue;
    }
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(out, "Rollback image: the sound-port queue holds 1025 writes (at most 1024); nothing was loaded\n");
    EXPECT_TRUE(state() == before) << state().differs(before);
  }
}

TEST_F(SnapshotIntegrity, FailedSaveAtEveryStepLeavesTheOldSlotFile) {
  scramble(9);
  const std::string p = path("slot1.sav");
  ASSERT_EQ(RtlSaveSnapshot(p.c_str()), 1);
  std::ifstream in(p, std::ios::binary);
  const std::string old((std::istreambuf_iterator<char>(in)), {});
  scramble(10);
  for (const WriterFault &f : kWriterFaults) {
    FaultInstall(f.op, f.nth, f.err, f.filter);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RtlSaveSnapshot(p.c_str()), 0) << f.name;
    const std::string out = testing::internal::GetCapturedStdout();
    FaultUninstall();
    EXPECT_EQ(FaultTriggered(), 1) << f.name;
    EXPECT_EQ(out, std::string(f.op == kFaultOpen ? "Failed fopen for save: " : "Save write error: ") + p + "\n")
        << f.name;
    std::ifstream now(p, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(now)), {}), old) << f.name;
    EXPECT_EQ(access((p + ".tmp").c_str(), F_OK), -1) << f.name;
  }
  // The old file still loads.
  ASSERT_EQ(RtlLoadSnapshot(p.c_str()), 1);
  EXPECT_EQ(g_ram[100], (uint8_t)(100 * 13 + 9));
}

}  // namespace
