// This build carries no CX4: create answers NULL, so a board that calls for one keeps an
// empty slot and the cartridge answers the chip's windows as unmapped. The other operations are
// only ever handed that NULL and do nothing. The chip's own implementation replaces this file.
#include "coproc/coproc.h"

Cx4 *cx4_create(uint8_t *, uint32_t, uint8_t *, uint32_t) { return nullptr; }
void cx4_destroy(Cx4 *) {}
void cx4_reset(Cx4 *) {}
void cx4_sync(Cx4 *, uint64_t) {}
void cx4_saveload(Cx4 *, SnapshotSerializer *) {}
void cx4_saveload_clock(Cx4 *, SnapshotSerializer *) {}
int cx4_load_firmware(Cx4 *, const char *) { return 0; }
uint8_t cx4_read(Cx4 *, uint16_t) { return 0; }
void cx4_write(Cx4 *, uint16_t, uint8_t) {}
uint8_t *cx4_ram_ptr(Cx4 *, uint16_t) { return nullptr; }
bool cx4_owns_bus(Cx4 *) { return false; }
uint8_t cx4_read_vector_override(Cx4 *, uint16_t) { return 0; }
