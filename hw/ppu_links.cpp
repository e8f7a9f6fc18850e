// Default form of the beam position the picture unit consults for its counter latch: weak, so
// the console's beam replaces it when it is linked.
#include "hw/ppu_internal.h"

__attribute__((weak)) void ppu_beamPosition(uint16_t *dot, uint16_t *line) {
  *dot = 0;
  *line = 0;
}
