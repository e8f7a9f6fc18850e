// This build carries no S-DD1: create answers NULL, so a board that calls for one keeps an
// empty slot and the cartridge answers the chip's windows as unmapped. The other operations are
// only ever handed that NULL and do nothing. The chip's own implementation replaces this file.
#include "coproc/coproc.h"

Sdd1 *sdd1_create(uint8_t *, uint32_t, uint8_t *, uint32_t) { return nullptr; }
void sdd1_destroy(Sdd1 *) {}
void sdd1_reset(Sdd1 *) {}
void sdd1_sync(Sdd1 *, uint64_t) {}
void sdd1_saveload(Sdd1 *, SnapshotSerializer *) {}
uint8_t sdd1_read(Sdd1 *, uint16_t) { return 0; }
void sdd1_write(Sdd1 *, uint16_t, uint8_t) {}
bool sdd1_cpu_read(Sdd1 *, uint32_t, uint8_t *) { return false; }
uint8_t sdd1_mmc_read(Sdd1 *, uint32_t) { return 0; }
int64_t sdd1_mmc_offset(Sdd1 *, uint32_t) { return -1; }
int64_t sdd1_lorom_window_offset(Sdd1 *, uint8_t, uint16_t) { return -1; }
void sdd1_dma_init(Sdd1 *, int, uint32_t, uint16_t) {}
bool sdd1_dma_active(Sdd1 *, int) { return false; }
uint8_t sdd1_dma_get_byte(Sdd1 *, int) { return 0; }
void sdd1_dma_channel_write(Sdd1 *, uint16_t, uint8_t) {}
