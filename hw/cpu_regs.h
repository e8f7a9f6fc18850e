// The console's side of the memory map: the CPU I/O registers $4016-$4017 and $4200-$421F, the
// B bus $2100-$21FF (picture unit, sound ports, work-RAM port) and the console's own 24-bit bus,
// which the DMA controller uses for its A-bus side. Main thread only; the sound-port reads take
// the APU lock themselves.
#pragma once
#include <stdint.h>

struct Snes;

// The last value written to HDMAEN ($420C).
extern uint8_t g_lumacart_last_hdmaen;

// CPU registers $4016-$4017 and $4210-$421F; other addresses read 0.
uint8_t snes_readReg(struct Snes *snes, uint16_t addr);
// CPU registers $4016 and $4200-$420C; other addresses are ignored. $420B runs the whole
// general DMA after charging its master cycles to g_cpu and bringing the beam up to that time.
void snes_writeReg(struct Snes *snes, uint16_t addr, uint8_t value);
// B-bus access by the low byte of $21xx: $00-$3F picture unit, $40-$7F sound ports, $80-$83
// work-RAM port; other addresses read 0 and ignore writes.
uint8_t snes_readBBus(struct Snes *snes, uint8_t addr);
void snes_writeBBus(struct Snes *snes, uint8_t addr, uint8_t value);
// The console bus by 24-bit address: work RAM, B bus, CPU and DMA registers, then the
// cartridge for everything else. A write is always offered to the cartridge last.
uint8_t snes_read(struct Snes *snes, uint32_t addr);
void snes_write(struct Snes *snes, uint32_t addr, uint8_t value);
