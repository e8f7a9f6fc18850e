// This build carries no DSP-1: create answers NULL, so a board that calls for one keeps an
// empty slot and the cartridge answers the chip's windows as unmapped. The other operations are
// only ever handed that NULL and do nothing. The chip's own implementation replaces this file.
#include "coproc/coproc.h"

Dsp1 *dsp1_create(void) { return nullptr; }
void dsp1_destroy(Dsp1 *) {}
void dsp1_reset(Dsp1 *) {}
void dsp1_sync(Dsp1 *, uint64_t) {}
void dsp1_saveload(Dsp1 *, SnapshotSerializer *) {}
int dsp1_load_firmware(Dsp1 *, const char *) { return 0; }
uint8_t dsp1_read(Dsp1 *, int) { return 0; }
void dsp1_write(Dsp1 *, int, uint8_t) {}
