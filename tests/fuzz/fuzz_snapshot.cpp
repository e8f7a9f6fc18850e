// Snapshot images as any bytes, loaded from memory, from a file and as the snapshot part of a
// rollback image, into a console built from a small synthetic cartridge (the one the seed
// corpus was saved from). Invariants: a refused load leaves the console exactly as it was (the
// whole saved image and the CPU register file, E flag included); the three forms agree; an
// accepted image leaves a console whose own image loads back to itself, and that console runs:
// a line of the beam, a line of HDMA and a few sound-unit cycles, so a value the load let
// through that indexes a table or bounds a loop shows at once.
#include <string.h>

#include <vector>

#include "fuzz_common.h"
#include "hw/rom_fixture.h"
#include "hw/apu.h"
#include "hw/dma.h"
#include "hw/snes.h"
#include "runtime/cpu_context.h"
#include "runtime/rtl_game.h"
#include "runtime/snapshot.h"

static RtlGameInfo g_game;
static std::vector<uint8_t> g_reset_image;

static std::vector<uint8_t> image(void) {
  std::vector<uint8_t> buf(RtlSaveSnapshotToMemory(nullptr, 0));
  FUZZ_CHECK(RtlSaveSnapshotToMemory(buf.data(), buf.size()) == buf.size(), "the console saves");
  return buf;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv, "snapshot");
  // The game's title and save prefix; no frame runs here.
  g_game = RtlGameInfo{};
  g_game.title = "hovra";
  g_game.save_prefix = "save";
  RtlRegisterGame(&g_game);
  RomHeaderSpec spec;
  spec.ram_size = 1;
  spec.chipset = 0x02;
  std::vector<uint8_t> rom = rom_image(0x8000, 0x7FC0, spec);
  FUZZ_CHECK(SnesInit(rom.data(), rom.size()) != nullptr, "the console starts");
  for (size_t i = 0; i < sizeof g_ram; i++) g_ram[i] = (uint8_t)(i * 13 + 1);
  g_reset_image = image();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> before = image();
  const Cpu cpu_before = *g_snes->cpu;
  const int from_memory = RtlLoadSnapshotFromMemory(data, size);
  if (!from_memory) {
    FUZZ_CHECK(memcmp(g_snes->cpu, &cpu_before, sizeof cpu_before) == 0, "a refused load keeps the CPU");
    FUZZ_CHECK(image() == before, "a refused load keeps the console");
  }
  FuzzWriteFile("slot.sav", data, size);
  RtlLoadSnapshotFromMemory(before.data(), before.size());
  const int from_file = RtlLoadSnapshot("slot.sav");
  FUZZ_CHECK(from_file == from_memory, "file and memory loads agree");
  if (!from_file) FUZZ_CHECK(image() == before, "a refused file load keeps the console");

  // The same bytes as the snapshot part of a rollback image whose execution state is the
  // console's own.
  if (size <= (1u << 20)) {
    std::vector<uint8_t> rollback(RtlRollbackSnapshotBound());
    const size_t n = RtlRollbackSaveToMemory(rollback.data(), rollback.size());
    FUZZ_CHECK(n > kRollbackTailSize, "the console saves a rollback image");
    std::vector<uint8_t> mixed(data, data + size);
    mixed.insert(mixed.end(), rollback.begin() + (long)(n - kRollbackTailSize), rollback.begin() + (long)n);
    RtlLoadSnapshotFromMemory(before.data(), before.size());
    const std::vector<uint8_t> start = image();
    const int rolled = RtlRollbackLoadFromMemory(mixed.data(), mixed.size());
    FUZZ_CHECK(rolled == from_memory, "rollback and memory loads agree");
    if (!rolled) FUZZ_CHECK(image() == start, "a refused rollback keeps the console");
  }

  if (from_memory) {
    RtlLoadSnapshotFromMemory(data, size);
    const std::vector<uint8_t> loaded = image();
    FUZZ_CHECK(RtlLoadSnapshotFromMemory(loaded.data(), loaded.size()) == 1, "the console's own image loads");
    FUZZ_CHECK(image() == loaded, "and round trips");
    snes_advance_master_cycles(g_snes, kSnesDotsPerLine);
    dma_doHdma(g_snes->dma);
    apu_run_cycles(g_snes->apu, 64);
  }
  FUZZ_CHECK(RtlLoadSnapshotFromMemory(g_reset_image.data(), g_reset_image.size()) == 1, "back to the start");
  return 0;
}
