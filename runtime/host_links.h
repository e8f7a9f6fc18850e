// Functions of other modules that the register routing and the bus call, declared here until
// their modules publish them: MSU-1 registers, the picture unit's raster record and VRAM
// shadow, and the interpreter's write-log PC.
#pragma once
#include <stdint.h>

// 1 when the MSU-1 is enabled and knows its pack; its registers $2000-$2007.
int msu1_enabled(void);
uint8_t msu1_read(uint16_t addr);
void msu1_write(uint16_t addr, uint8_t value);
// Records a raster-effect register write made at beam `line` (idle unless armed).
void ppu_rasterRecord(uint16_t addr, int line, uint8_t value);
// Told of every direct VRAM word store.
void WsShadowOnVramWrite(uint16_t word_address, uint16_t value);
// The 24-bit PC of the interpreted instruction, for write-log lines.
extern uint32_t g_interp_wlog_pc24;
