// The cartridge: ROM, battery-backed cartridge RAM and the coprocessor of the board. The board
// kind fixes how a CPU address (bank, 16-bit address) is decoded and which coprocessor is
// created, clocked, reset and saved with the cartridge. The console bus calls cart_read and
// cart_write for every address that is neither work RAM nor a console register.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "base/snapshot_serializer.h"
#include "coproc/coproc.h"

struct Snes;

// The board kind. Any other value maps nothing: reads give 0, writes are ignored, no ROM
// pointer is given.
typedef uint8_t CartType;
enum {
  kCartNone = 0,
  kCartLoRom = 1,
  kCartHiRom = 2,
  kCartSuperFx = 3,
  kCartCx4 = 4,
  kCartDsp1LoRom = 5,
  kCartDsp1HiRom = 6,
  kCartSa1 = 7,
  kCartSdd1 = 8,
};

typedef struct Cart {
  struct Snes *snes;
  CartType type;
  uint8_t *rom;                  // owned; a power of two of at least 32 KiB after the loader
  uint32_t rom_size;
  uint8_t *ram;                  // owned; NULL when ram_size is 0, else a power of two
  uint32_t ram_size;
  const uint64_t *clock_source;  // master time the coprocessors are caught up to on access
  uint32_t last_cpu_bus_addr;    // bank << 16 | address, as last noted by the bus
  SuperFx *superfx;
  Cx4 *cx4;
  Dsp1 *dsp1;
  Sa1 *sa1;
  Sdd1 *sdd1;
} Cart;

// Where a CPU access to the cartridge lands.
typedef enum CartRegion {
  kCartRegionOpen = 0,    // nothing answers: reads give 0, writes are dropped
  kCartRegionRom = 1,     // cart->rom[offset]
  kCartRegionRam = 2,     // cart->ram[offset]
  kCartRegionCoproc = 3,  // the coprocessor answers; only cart_read/cart_write can serve it
} CartRegion;

typedef struct CartDecode {
  CartRegion region;
  uint32_t offset;  // index into the ROM or RAM for those regions, else 0
} CartDecode;

// A new zeroed cartridge of console `snes` whose clock source is the console's master clock.
// NULL when memory runs out.
Cart *cart_init(struct Snes *snes);
// Counts cartridge creations, loads and frees: whoever caches a view of a cartridge's mapping
// rebuilds it when this changes.
extern uint32_t g_cart_epoch;
// Destroys the coprocessors, frees ROM, RAM and the record. NULL is accepted.
void cart_free(Cart *cart);
// Replaces board kind, ROM, RAM and coprocessor: copies `rom_size` bytes of `rom` (the caller
// keeps its bytes), allocates `ram_size` zeroed bytes (none for 0) and creates the board's chip.
// Returns 0 when memory runs out (the cartridge then holds no ROM, no RAM and kind 0), else 1.
int cart_load(Cart *cart, CartType type, const uint8_t *rom, uint32_t rom_size, uint32_t ram_size);
// Resets the present coprocessors (SuperFX, CX4, DSP-1, SA-1, S-DD1). RAM is kept.
void cart_reset(Cart *cart);
// Snapshot transfer, both directions: the RAM, then the present coprocessors.
void cart_saveload(Cart *cart, SnapshotSerializer *ser);
// After a snapshot load: 1 when the present coprocessors hold only values they can run with
// (their state_valid); else 0 with the fault described in why.
int cart_state_valid(const Cart *cart, char *why, size_t cap);
// Points the coprocessor catch-up at another master-clock counter. NULL cartridge ignored.
void cart_set_master_clock_source(Cart *cart, const uint64_t *counter);
// Records the CPU's current bus address for the SA-1. NULL cartridge ignored.
void cart_note_cpu_bus(Cart *cart, uint8_t bank, uint16_t addr);
// Catches the present coprocessors up to `master_time`. NULL cartridge ignored.
void cart_sync_coprocessors(Cart *cart, uint64_t master_time);
// Where a read (write = false) or write (write = true) of bank:addr lands. Pure decode: no
// catch-up and no side effect, safe for any caller. ROM is never a write target.
CartDecode cart_decode(const Cart *cart, uint8_t bank, uint16_t addr, bool write);
// The ROM byte a CPU read of bank:addr returns, or NULL where the address is not plain ROM
// (always NULL for banks $7E-$7F and without ROM; on the SA-1 board also for its I-RAM and
// BW-RAM, which the chip's own direct pointer covers).
uint8_t *cart_getRomPtr(Cart *cart, uint8_t bank, uint16_t addr);
// The byte the cartridge drives for a CPU read; 0 where nothing answers.
uint8_t cart_read(Cart *cart, uint8_t bank, uint16_t addr);
// 1 while the board's coprocessor holds its IRQ line to the CPU (SuperFX, CX4, SA-1).
int cart_coproc_irq_pending(const Cart *cart);
// A CPU write; writes to ROM or unmapped space are ignored.
void cart_write(Cart *cart, uint8_t bank, uint16_t addr, uint8_t value);
