// This build carries no SuperFX: create answers NULL, so a board that calls for one keeps an
// empty slot and the cartridge answers the chip's windows as unmapped. The other operations are
// only ever handed that NULL and do nothing. The chip's own implementation replaces this file.
#include "coproc/coproc.h"

SuperFx *superfx_create(uint8_t *, uint32_t, uint8_t *, uint32_t) { return nullptr; }
void superfx_destroy(SuperFx *) {}
void superfx_reset(SuperFx *) {}
void superfx_sync(SuperFx *, uint64_t) {}
void superfx_saveload(SuperFx *, SnapshotSerializer *) {}
uint8_t superfx_cpu_read_io(SuperFx *, uint16_t) { return 0; }
void superfx_cpu_write_io(SuperFx *, uint16_t, uint8_t) {}
uint8_t superfx_cpu_read_ram(SuperFx *, uint32_t, uint8_t open_bus) { return open_bus; }
void superfx_cpu_write_ram(SuperFx *, uint32_t, uint8_t) {}
uint8_t superfx_cpu_read_rom(SuperFx *, uint32_t, uint8_t open_bus) { return open_bus; }
