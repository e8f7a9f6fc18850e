// The DMA controller: eight channels, each usable for general DMA (a block transfer started by
// MDMAEN $420B) or HDMA (a few bytes per visible line, enabled by HDMAEN $420C). Registers
// $4300-$437F. General DMA moves all of its bytes when $420B is written (the console charges its
// time first); HDMA is initialised when a frame wraps and stepped at dot 1,024 of lines 0-224 by
// the beam, or line by line by a host that has taken HDMA over. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "base/snapshot_serializer.h"

struct Snes;

// One channel; field order and sizes are the channel's 26-byte snapshot image.
typedef struct DmaChannel {
  uint8_t b_addr;          // $43x1: low byte of the $21xx address
  uint8_t reserved0;
  uint16_t a_addr;         // $43x2-$43x3
  uint8_t a_bank;          // $43x4
  uint8_t reserved1;
  uint16_t size;           // $43x5-$43x6: byte count, or the HDMA indirect address
  uint8_t ind_bank;        // $43x7
  uint8_t reserved2;
  uint16_t table_addr;     // $43x8-$43x9
  uint8_t rep_count;       // $43xA: HDMA line counter
  uint8_t unused_byte;     // $43xB and $43xF
  uint8_t dma_active;      // armed for general DMA
  uint8_t hdma_active;     // HDMA enabled
  uint8_t mode;            // DMAP bits 0-2
  uint8_t fixed;           // DMAP bit 3
  uint8_t decrement;       // DMAP bit 4
  uint8_t indirect;        // DMAP bit 6
  uint8_t from_b;          // DMAP bit 7: B bus to A bus
  uint8_t unused_bit;      // DMAP bit 5 as written
  uint8_t do_transfer;     // HDMA: this line transfers
  uint8_t terminated;      // HDMA: table ended
  uint8_t offset_index;    // transfer unit index 0-3
  uint8_t reserved3;
} DmaChannel;
static_assert(sizeof(DmaChannel) == 26, "DmaChannel is a 26-byte image");

typedef struct Dma {
  struct Snes *snes;
  uint8_t hdma_pending_init;   // one bit per channel: enabled mid-frame, initialised on its next line
  DmaChannel channel[8];
  uint32_t countdown;          // paces dma_cycle: 8 master cycles per byte, 8 per channel, 16 at start
  uint8_t busy;
} Dma;

enum { kDmaSnapshotSize = 222 };

// Called for each general DMA armed towards $2118/$2119: A bank, A address, the picture unit's
// VRAM word address, byte count.
typedef void DmaVramNotifyFn(uint8_t a_bank, uint16_t a_addr, uint16_t vram_addr, uint16_t count);

extern Dma *g_dma;

// A zeroed controller of console `snes`; NULL when memory runs out.
Dma *dma_init(struct Snes *snes);
void dma_free(Dma *dma);
// Power-on register values ($FF/$FFFF everywhere, DMAP $FF), nothing armed or pending.
void dma_reset(Dma *dma);
// The 222-byte snapshot block, both directions. The pending-init bits are not part of it.
void dma_saveload(Dma *dma, SnapshotSerializer *ser);
// 1 when every channel holds what a running controller can: a transfer mode of 0-7 and a unit
// index of 0-3 (both index the transfer tables). Else 0, with the first fault described in why.
int dma_state_valid(const Dma *dma, char *why, size_t cap);
// $43x0-$43xF of channel (addr >> 4) & 7; $43xC-$43xE read 0.
uint8_t dma_read(Dma *dma, uint16_t addr);
void dma_write(Dma *dma, uint16_t addr, uint8_t value);
// A write of MDMAEN (hdma = false) or HDMAEN (hdma = true). MDMAEN only arms the channels;
// dma_cycle moves the bytes.
void dma_startDma(Dma *dma, uint8_t value, bool hdma);
// While busy, one step of dma_doDma. Returns the busy flag as it was on entry.
bool dma_cycle(Dma *dma);
void dma_doDma(Dma *dma);
// What calling dma_cycle until it returns false leaves, with the countdown's steps taken at once
// (for a transfer nothing else runs beside).
void dma_run(Dma *dma);
// Moves one byte between A bus address bank:a_addr and B bus address $21 b_addr.
void dma_transferByte(Dma *dma, uint16_t a_addr, uint8_t a_bank, uint8_t b_addr, bool from_b, int channel);
// HDMA at the start of a frame: every enabled channel reloads its table and fetches an entry.
void dma_initHdma(Dma *dma);
// Reads the next table entry of `channel`: line counter, and the indirect address if indirect.
void dma_hdmaFetchEntry(Dma *dma, int channel);
// One line of HDMA over the eight channels.
void dma_doHdma(Dma *dma);
// Sends the current line's bytes of every transferring channel without consuming the tables.
void dma_primeHdmaFirstLine(Dma *dma);
// The pending HDMA-init bits; a NULL controller gives 0 and ignores the set.
uint8_t dma_hdma_pending_init_get(const Dma *dma);
void dma_hdma_pending_init_set(Dma *dma, uint8_t bits);
// Master cycles HDMA takes over a frame: 0 with no channel enabled.
uint32_t dma_hdmaMasterEstimate(const Dma *dma);
// True when an A-bus source bank:addr is not ROM on a LoROM board (kind 1 or 5): a bank of $80
// or above below $8000. B-to-A transfers are never off-map.
bool dma_source_is_offmap(uint8_t board_type, bool from_b, uint8_t bank, uint16_t addr);
void dma_set_vram_notify_hook(DmaVramNotifyFn *fn);
