// Stand-ins for the records screen's line hooks, which the records-screen module defines. They
// are weak: the real definitions replace them at link time. Until then the records screen draws
// nothing.
#include "host/frame_entries.h"
#include "host/hud_layers.h"

#define HOVRA_WEAK __attribute__((weak))

HOVRA_WEAK Ppu *g_hovra_records_scratch_ppu;

HOVRA_WEAK void HovraRecordsViewLine(Ppu *, HovraRecords *, Ppu *, int) {}
HOVRA_WEAK bool HovraRecordsBackdropLineAtMargin(Ppu *, HovraRecords *, Ppu *, int, uint32_t *, int, int) {
  return false;
}
