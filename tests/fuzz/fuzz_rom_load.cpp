// The ROM loader over any image: a refused image leaves the cartridge exactly as it was; a
// loaded one starts with the image (past a copier header), is padded to a power of two by
// mirroring, and never gets more than 256 KiB of cartridge RAM.
#include <string.h>

#include <vector>

#include "fuzz_common.h"
#include "hw/cart.h"
#include "hw/rom_load.h"
#include "hw/snes.h"
#include "runtime/cpu_context.h"

static Snes *g_console;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv, "rom");
  g_console = snes_init(g_ram);
  FUZZ_CHECK(g_console != nullptr, "a console");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Cart *cart = g_console->cart;
  const Cart before = *cart;
  std::vector<uint8_t> rom_before(cart->rom, cart->rom + cart->rom_size);
  if (!snes_loadRom(g_console, data, size)) {
    FUZZ_CHECK(memcmp(cart, &before, sizeof before) == 0, "a refused image leaves the cartridge");
    FUZZ_CHECK(cart->rom_size == rom_before.size() &&
                   (rom_before.empty() || memcmp(cart->rom, rom_before.data(), rom_before.size()) == 0),
               "a refused image leaves the ROM bytes");
    return 0;
  }
  FUZZ_CHECK(size >= 0x8000, "images under 32 KiB are refused");
  FUZZ_CHECK(cart->ram_size <= 256 * 1024, "cartridge RAM is capped at 256 KiB");
  FUZZ_CHECK((cart->ram_size & (cart->ram_size - 1)) == 0, "cartridge RAM is a power of two");
  FUZZ_CHECK((cart->ram_size == 0) == (cart->ram == nullptr), "RAM pointer and size agree");
  const uint32_t n = cart->rom_size;
  FUZZ_CHECK(n >= 0x8000 && (n & (n - 1)) == 0, "the ROM is padded to a power of two");
  // The image, or the image without a 512-byte copier header, fills the smallest power of two
  // (at least 32 KiB) that holds it, from the start.
  bool fits = false;
  for (size_t skip : {(size_t)0, (size_t)512}) {
    const size_t len = size - skip;
    if (len <= n && (n == 0x8000 || len * 2 > n) && memcmp(cart->rom, data + skip, len) == 0) fits = true;
  }
  FUZZ_CHECK(fits, "the loaded ROM starts with the image and is no larger than needed");
  return 0;
}
