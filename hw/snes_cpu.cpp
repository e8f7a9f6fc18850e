// The console record's globals, the snapshot version gate and the console's own 65816 register
// file.
#include <stdlib.h>

#include "base/keybind_buttons.h"
#include "hw/snes.h"

Snes *g_snes;
Cpu *g_snes_cpu;
int32_t snes_frame_counter;
uint32_t g_snes_beam_hold;

// The version starts at 7, and snes_saveload_set_version maps 0 back to 7. The gates in
// snes_saveload at 6, 7 and 8 therefore never see version 0.
static uint32_t g_snapshot_version = 7;

void snes_saveload_set_version(uint32_t version) { g_snapshot_version = version ? version : 7; }

uint32_t snes_saveload_get_version(void) { return g_snapshot_version; }

Cpu *cpu_init(void) { return (Cpu *)calloc(1, sizeof(Cpu)); }

void cpu_free(Cpu *cpu) { free(cpu); }

void cpu_reset(Cpu *cpu) {
  *cpu = Cpu{};
  cpu->sp = 0x0100;
  cpu->i = 1;
  cpu->xf = 1;
  cpu->mf = 1;
  cpu->e = 1;
}

void cpu_saveload(Cpu *cpu, SnapshotSerializer *ser) { snapshot_transfer(ser, cpu, sizeof(Cpu)); }

uint8_t cpu_getFlags(const Cpu *cpu) {
  return (uint8_t)(cpu->c | cpu->z << 1 | cpu->i << 2 | cpu->d << 3 | cpu->xf << 4 | cpu->mf << 5 |
                   cpu->v << 6 | cpu->n << 7);
}

void cpu_setFlags(Cpu *cpu, uint8_t p) {
  cpu->c = p & 1;
  cpu->z = (p >> 1) & 1;
  cpu->i = (p >> 2) & 1;
  cpu->d = (p >> 3) & 1;
  cpu->xf = (p >> 4) & 1;
  cpu->mf = (p >> 5) & 1;
  cpu->v = (p >> 6) & 1;
  cpu->n = (p >> 7) & 1;
  if (cpu->e) {
    cpu->xf = 1;
    cpu->mf = 1;
    // Keeps the low byte of S and forces the high byte to 1. For example, S = 0x1234 becomes
    // 0x0134.
    cpu->sp = (uint16_t)((cpu->sp & 0xFF) | 0x100);
  }
  if (cpu->e || (p & 0x10)) {
    cpu->x &= 0xFF;
    cpu->y &= 0xFF;
  }
}

uint16_t SwapInputBits(uint16_t word) { return HovraPadWordReversed(word); }
