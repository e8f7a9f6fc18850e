// The SPC upload stream as any bytes, placed in a 32 KiB LoROM at $00:9000 (file offset $1000)
// and handed to the high-level transfer. Invariants: the transfer never reads outside the ROM
// image; it succeeds exactly when a terminator follows at most 512 data blocks inside the
// image; audio RAM then holds every block (wrapping at $FFFF), and after a refusal the blocks
// copied before the fault (a block cut by the image's end reads as zeros).
#include <string.h>

#include <vector>

#include "fuzz_common.h"
#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/rom_fixture.h"
#include "hw/snes.h"
#include "runtime/cpu_context.h"
#include "runtime/rtl_game.h"
#include "runtime/snapshot.h"
#include "runtime/spc_upload.h"

static std::vector<uint8_t> g_reset_image;
static const size_t kStreamAt = 0x1000;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv, "upload");
  RtlRegisterGame(nullptr);
  std::vector<uint8_t> rom = rom_image(0x8000, 0x7FC0, RomHeaderSpec());
  FUZZ_CHECK(SnesInit(rom.data(), rom.size()) != nullptr, "the console starts");
  g_reset_image.resize(RtlSaveSnapshotToMemory(nullptr, 0));
  RtlSaveSnapshotToMemory(g_reset_image.data(), g_reset_image.size());
  return 0;
}

// The stream's meaning, read straight from the image: 1 when it ends with a terminator.
static int reference(const uint8_t *rom, size_t rom_size, uint8_t *ram) {
  size_t pos = kStreamAt;
  auto byte = [&](bool *past) -> uint8_t {
    if (pos >= rom_size) {
      *past = true;
      return 0;
    }
    return rom[pos++];
  };
  for (int header = 0; header < kSpcUploadMaxHeaders; header++) {
    bool past = false;
    uint16_t length = byte(&past);
    length |= (uint16_t)(byte(&past) << 8);
    uint16_t address = byte(&past);
    address |= (uint16_t)(byte(&past) << 8);
    if (past) return 0;
    if (length == 0) return 1;
    for (uint32_t i = 0; i < length; i++) ram[(uint16_t)(address + i)] = byte(&past);
    if (past) return 0;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FUZZ_CHECK(RtlLoadSnapshotFromMemory(g_reset_image.data(), g_reset_image.size()) == 1, "reset");
  Cart *cart = g_snes->cart;
  const size_t room = cart->rom_size - kStreamAt;
  const size_t n = size < room ? size : room;
  memcpy(cart->rom + kStreamAt, data, n);
  memset(cart->rom + kStreamAt + n, 0xFF, room - n);
  g_cpu.d = 0x0100;
  g_ram[0x100] = 0x00;
  g_ram[0x101] = 0x90;
  g_ram[0x102] = 0x00;
  static uint8_t want[0x10000];
  memcpy(want, g_snes->apu->ram, sizeof want);
  const int expected = reference(cart->rom, cart->rom_size, want);
  const int got = RtlUploadSpcImageFromDp(&g_cpu);
  FUZZ_CHECK(got == expected, "the transfer accepts exactly the terminated streams");
  FUZZ_CHECK(memcmp(g_snes->apu->ram, want, sizeof want) == 0, "audio RAM holds the blocks");
  return 0;
}
