// The game's two frame entries that kHovraGameInfo registers (HovraRunOneFrameOfGame inside
// RtlRunFrame, HovraDrawPpuFrame after each game step), the host's line-by-line HDMA walker and
// the records-screen hooks they call (host/records_view.cpp). Main thread only.
#pragma once
#include <stdint.h>

#include "host/hud_layers.h"
#include "host/records_book.h"
#include "runtime/rtl_game.h"

// One game step and the drawing of the finished picture.
void HovraRunOneFrameOfGame(void);
void HovraDrawPpuFrame(void);

// The game's description for the runtime, registered by the host at start-up: title "hovra",
// the two frame entries, save prefix "save"; every other slot empty.
extern const RtlGameInfo kHovraGameInfo;

// The objects the entries use; null = absent (legacy presentation, shutdown).
void HovraSetRecords(HovraRecords *book);
void HovraSetLayers(HovraLayers *layers);
HovraLayers *HovraGetLayers(void);

// Pushes the 65816 interrupt frame (PB in native mode, $0000, P) onto g_cpu's stack.
void HovraPushInterruptFrame(void);

// The frame's HUD-layer flags from game work RAM.
HovraLayerFlags HovraComputeLayerFlags(const uint8_t *wram);

typedef struct SimpleHdma {
  const uint8_t *table;
  const uint8_t *indirect;
  uint8_t counter;    // bit 7 repeat, bits 0-6 lines left
  uint8_t mode;       // bit 6 indirect, bits 0-2 transfer mode
  uint8_t b_reg;
  uint8_t ind_bank;
} SimpleHdma;

void SimpleHdma_Init(SimpleHdma *w, int channel);
void SimpleHdma_DoLine(SimpleHdma *w);
// Host pointer of a 24-bit address (work RAM for banks $7E/$7F and the low-RAM mirrors, else
// the ROM), or null.
const uint8_t *SimpleHdma_SourcePtr(uint32_t addr24);

// Forgets the boot-done and started flags. For tests.
void HovraFrameEntriesResetForTests(void);

// The records screen's line hook and its backdrop for the wide margins (the records-screen
// code, host/records_view.cpp, defines them).
extern Ppu *g_hovra_records_scratch_ppu;
void HovraRecordsViewLine(Ppu *scratch, HovraRecords *book, Ppu *ppu, int line);
bool HovraRecordsBackdropLineAtMargin(Ppu *scratch, HovraRecords *book, Ppu *ppu, int line, uint32_t *target,
                                      int pitch_bytes, int margin);
