// The CX4 beyond the cartridge contract of coproc.h: the IRQ line, the data ROM, the statistics
// and the run ring. Main thread only.
#pragma once
#include <stdint.h>

#include "coproc/coproc.h"

enum { kCx4Hz = 20000000, kCx4DataRomEntries = 1024, kCx4DataRomFileSize = 3072, kCx4RunRingSize = 4096 };

// One program start: the sequence number, the page and index started, the cache base.
typedef struct Cx4RunEntry {
  uint32_t sequence;
  uint16_t pb;
  uint8_t pc, pad;
  uint32_t cache_base;
} Cx4RunEntry;

int cx4_irq_pending(const Cx4 *cx4);
void cx4_irq_acknowledge(Cx4 *cx4);

// Data ROM.
void cx4_synthesize_data_rom(Cx4 *cx4);
int cx4_load_data_rom_file(Cx4 *cx4, const char *path);
int cx4_firmware_loaded(const Cx4 *cx4);
uint32_t cx4_data_rom_entry(const Cx4 *cx4, unsigned index);
// Statistics, 0 for a NULL chip.
uint32_t cx4_rdrom_hits(const Cx4 *cx4);
uint32_t cx4_rdrom_block_hits(const Cx4 *cx4, int block);
uint32_t cx4_rdrom_distinct(const Cx4 *cx4);
void cx4_rdrom_index_range(const Cx4 *cx4, uint32_t *lowest, uint32_t *highest);
uint64_t cx4_instructions_executed(const Cx4 *cx4);
int cx4_locked(const Cx4 *cx4);
uint32_t cx4_run_ring_count(const Cx4 *cx4);
uint32_t cx4_run_ring_copy(const Cx4 *cx4, Cx4RunEntry *out, uint32_t capacity);

// Test and diagnostic access to the processor state.
uint32_t cx4_reg_a(const Cx4 *cx4);
// General register `index` (0-15); 0 for any other index.
uint32_t cx4_gpr(const Cx4 *cx4, int index);
uint16_t cx4_pb(const Cx4 *cx4);
uint8_t cx4_pc(const Cx4 *cx4);
int cx4_halted(const Cx4 *cx4);
int64_t cx4_pending_cycles(const Cx4 *cx4);
