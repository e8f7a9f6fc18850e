// Default forms of the services the picture unit consults elsewhere in the console: they are
// weak, so the console's beam and the shadow world map replace them when they are linked.
#include "hw/ppu_internal.h"

__attribute__((weak)) void ppu_beamPosition(uint16_t *dot, uint16_t *line) {
  *dot = 0;
  *line = 0;
}

__attribute__((weak)) int ppu_draw_whole_line_legacy(Ppu *ppu, int line) { return 0; }

__attribute__((weak)) void WsShadowOnVramWrite(uint16_t word_address, uint16_t value) {}
__attribute__((weak)) bool WsShadowLayerActive(int slot) { return false; }
__attribute__((weak)) uint16_t WsShadowTile(int slot, int x, int y, int hofs, uint16_t map_address,
                                            uint16_t map_word) {
  return map_word;
}
__attribute__((weak)) uint32_t WsShadowWorldX(int slot) { return 0; }
__attribute__((weak)) int32_t WsShadowScrollY(int slot) { return 0; }
__attribute__((weak)) int32_t WsShadowPresentWorldY(int slot) { return 0; }
