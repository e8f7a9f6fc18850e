// The operations through which the cartridge drives its coprocessor: DSP-1, SA-1, SuperFX, CX4
// and S-DD1. The cartridge is the only caller; it creates the chip its board kind calls for,
// resets, clocks, routes CPU accesses to it, snapshots it and destroys it.
//
// Every chip follows one shape:
//   create   a zeroed record; chips that address ROM or cartridge RAM get the cartridge's own
//            buffers (pointer and size), the DSP-1 takes none; NULL when the chip cannot be had
//            (allocation failure).
//   reset    power-on state; memory pointers, sizes and loaded tables stay. NULL is ignored.
//   destroy  frees the record and what it owns. NULL is ignored.
//   sync     runs the chip until it has caught up with an absolute master-clock time (21,477,272
//            Hz); never runs backwards. Syncing twice to one time runs nothing the second time,
//            and two syncs over halves of a span run what one sync over the whole span runs.
//   saveload one routine for both snapshot directions, fields in a fixed order.
//   state_valid  after a snapshot load: 1 when every loaded field that indexes a table or
//            bounds a loop holds a value the running chip can hold, else 0 with the first fault
//            described in why (the load is then refused). The SA-1's load keeps its own fields in
//            range and has none.
// All chips run on the thread that runs the SNES CPU, inside the caller's sync or access.
//
// A board whose chip is absent (create answered NULL) keeps a NULL slot: the cartridge then
// answers the chip's windows as unmapped (reads 0, writes dropped) and clocks and saves nothing
// for it. Every operation below also accepts a NULL state and then does nothing, answering 0,
// false, NULL or -1 as its result type suggests.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "base/snapshot_serializer.h"

typedef struct SuperFx SuperFx;
typedef struct Cx4 Cx4;
typedef struct Dsp1 Dsp1;
typedef struct Sa1 Sa1;
typedef struct Sdd1 Sdd1;

// ---- SuperFX (GSU) ---------------------------------------------------------------------------
SuperFx *superfx_create(uint8_t *rom, uint32_t rom_size, uint8_t *ram, uint32_t ram_size);
void superfx_destroy(SuperFx *gsu);
void superfx_reset(SuperFx *gsu);
void superfx_sync(SuperFx *gsu, uint64_t master_time);
void superfx_saveload(SuperFx *gsu, SnapshotSerializer *ser);
int superfx_state_valid(const SuperFx *gsu, char *why, size_t cap);
// The GSU register window, $3000-$32FF.
uint8_t superfx_cpu_read_io(SuperFx *gsu, uint16_t addr);
void superfx_cpu_write_io(SuperFx *gsu, uint16_t addr, uint8_t value);
// Game Pak RAM by 17-bit address ((bank & 1) << 16 | addr); the open-bus value while the GSU
// owns the RAM.
uint8_t superfx_cpu_read_ram(SuperFx *gsu, uint32_t addr, uint8_t open_bus);
void superfx_cpu_write_ram(SuperFx *gsu, uint32_t addr, uint8_t value);
// The ROM byte at `offset` (masked to the ROM size), or a fixed pattern byte while the GSU owns
// the ROM bus.
uint8_t superfx_cpu_read_rom(SuperFx *gsu, uint32_t offset, uint8_t open_bus);

// ---- CX4 -------------------------------------------------------------------------------------
Cx4 *cx4_create(uint8_t *rom, uint32_t rom_size, uint8_t *ram, uint32_t ram_size);
void cx4_destroy(Cx4 *cx4);
void cx4_reset(Cx4 *cx4);
void cx4_sync(Cx4 *cx4, uint64_t master_time);
void cx4_saveload(Cx4 *cx4, SnapshotSerializer *ser);
int cx4_state_valid(const Cx4 *cx4, char *why, size_t cap);
// The CX4's 8-byte clock mark; nothing when either argument is NULL.
void cx4_saveload_clock(Cx4 *cx4, SnapshotSerializer *ser);
// Builds the data ROM, then replaces it from a data ROM file when one loads; 1 with a chip.
int cx4_load_firmware(Cx4 *cx4, const char *path);
// The CX4 RAM and register window, $6000-$7FFF.
uint8_t cx4_read(Cx4 *cx4, uint16_t addr);
void cx4_write(Cx4 *cx4, uint16_t addr, uint8_t value);
// Direct pointer into the CX4 RAM for $6000-$6BFF and its $7000-$7BFF mirror; NULL elsewhere.
uint8_t *cx4_ram_ptr(Cx4 *cx4, uint16_t addr);
// True while the CX4 holds the ROM bus; it then supplies the vectors at $FFC0-$FFFF.
bool cx4_owns_bus(Cx4 *cx4);
uint8_t cx4_read_vector_override(Cx4 *cx4, uint16_t addr);

// ---- DSP-1 -----------------------------------------------------------------------------------
Dsp1 *dsp1_create(void);
void dsp1_destroy(Dsp1 *dsp1);
void dsp1_reset(Dsp1 *dsp1);
void dsp1_sync(Dsp1 *dsp1, uint64_t master_time);
void dsp1_saveload(Dsp1 *dsp1, SnapshotSerializer *ser);
int dsp1_state_valid(const Dsp1 *dsp1, char *why, size_t cap);
// 1 when a program ROM was loaded; without one the chip runs its built-in model.
int dsp1_load_firmware(Dsp1 *dsp1, const char *path);
// Port 0 = data register, 1 = status register; writes to port 1 are ignored.
uint8_t dsp1_read(Dsp1 *dsp1, int port);
void dsp1_write(Dsp1 *dsp1, int port, uint8_t value);

// ---- SA-1 ------------------------------------------------------------------------------------
Sa1 *sa1_create(uint8_t *rom, uint32_t rom_size, uint8_t *ram, uint32_t ram_size);
void sa1_destroy(Sa1 *sa1);
void sa1_reset(Sa1 *sa1);
void sa1_sync(Sa1 *sa1, uint64_t master_time);
void sa1_saveload(Sa1 *sa1, SnapshotSerializer *ser);
// The SNES CPU's current 24-bit bus address, for the SA-1's bus arbitration.
void sa1_set_cpu_bus_address(Sa1 *sa1, uint32_t addr);
// What the SA-1 board answers to a SNES CPU access, registers $2200-$23FF and I-RAM
// $3000-$37FF included.
uint8_t sa1_cpu_read(Sa1 *sa1, uint8_t bank, uint16_t addr, uint8_t open_bus);
void sa1_cpu_write(Sa1 *sa1, uint8_t bank, uint16_t addr, uint8_t value);
// Direct pointer to the ROM, I-RAM or BW-RAM byte a CPU read there returns, or NULL.
uint8_t *sa1_cpu_memory_ptr(Sa1 *sa1, uint8_t bank, uint16_t addr);

// ---- S-DD1 -----------------------------------------------------------------------------------
Sdd1 *sdd1_create(uint8_t *rom, uint32_t rom_size, uint8_t *ram, uint32_t ram_size);
void sdd1_destroy(Sdd1 *sdd1);
void sdd1_reset(Sdd1 *sdd1);
void sdd1_sync(Sdd1 *sdd1, uint64_t master_time);
void sdd1_saveload(Sdd1 *sdd1, SnapshotSerializer *ser);
int sdd1_state_valid(const Sdd1 *sdd1, char *why, size_t cap);
// Registers $4800-$4807.
uint8_t sdd1_read(Sdd1 *sdd1, uint16_t addr);
void sdd1_write(Sdd1 *sdd1, uint16_t addr, uint8_t value);
// True when the decompression stream supplies this read (the byte goes to *out).
bool sdd1_cpu_read(Sdd1 *sdd1, uint32_t addr, uint8_t *out);
// Banks $C0-$FF through the MMC bank registers; 0 beyond the ROM.
uint8_t sdd1_mmc_read(Sdd1 *sdd1, uint32_t addr);
// The ROM offset sdd1_mmc_read uses, or -1 without ROM or beyond it.
int64_t sdd1_mmc_offset(Sdd1 *sdd1, uint32_t addr);
// The LoROM offset for A >= $8000 in a bank without bit 6, folded by $4805/$4807 bit 7; -1 for
// other addresses, without ROM and beyond it.
int64_t sdd1_lorom_window_offset(Sdd1 *sdd1, uint8_t bank, uint16_t addr);
// Arms on-the-fly decompression for `channel` when the chip's DMA enables select it; a count of
// 0 means 65,536.
void sdd1_dma_init(Sdd1 *sdd1, int channel, uint32_t source, uint16_t count);
bool sdd1_dma_active(Sdd1 *sdd1, int channel);
uint8_t sdd1_dma_get_byte(Sdd1 *sdd1, int channel);
// Mirrors a DMA channel register write ($43x2-$43x6) into the chip; other addresses ignored.
void sdd1_dma_channel_write(Sdd1 *sdd1, uint16_t addr, uint8_t value);
