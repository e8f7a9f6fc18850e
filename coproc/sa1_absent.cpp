// This build carries no SA-1: create answers NULL, so a board that calls for one keeps an
// empty slot and the cartridge answers the chip's windows as unmapped. The other operations are
// only ever handed that NULL and do nothing. The chip's own implementation replaces this file.
#include "coproc/coproc.h"

Sa1 *sa1_create(uint8_t *, uint32_t, uint8_t *, uint32_t) { return nullptr; }
void sa1_destroy(Sa1 *) {}
void sa1_reset(Sa1 *) {}
void sa1_sync(Sa1 *, uint64_t) {}
void sa1_saveload(Sa1 *, SnapshotSerializer *) {}
void sa1_set_cpu_bus_address(Sa1 *, uint32_t) {}
uint8_t sa1_cpu_read(Sa1 *, uint8_t, uint16_t, uint8_t open_bus) { return open_bus; }
void sa1_cpu_write(Sa1 *, uint8_t, uint16_t, uint8_t) {}
uint8_t *sa1_cpu_memory_ptr(Sa1 *, uint8_t, uint16_t) { return nullptr; }
