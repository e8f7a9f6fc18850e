// Host-side register access: the routing of every access to the console's I/O area
// ($2000-$5FFF of the low banks) to the unit that answers it, and direct pointers into ROM.
// The bus of generated code uses them, and they are the runtime's register interface for
// hosts. Without a console every register read gives the open bus and every write is dropped.
// Main thread only; the sound-port paths take the APU lock themselves.
#pragma once
#include <stdint.h>

// The last value written to HDMAEN ($420C); bit 0 of the last MEMSEL write is g_memsel.
extern uint8_t g_lumacart_last_hdmaen;
// Set the first time RomPtr is asked for an address with no ROM behind it.
extern uint8_t g_fail;

// One-byte register write. Before it the console's beam is brought to g_cpu's master clock.
void WriteReg(uint16_t addr, uint8_t value);
// Two-byte register write: $2118 stores a whole VRAM word; a sound port gets its high byte
// first; anything else is two WriteReg calls, low byte first.
void WriteRegWord(uint16_t addr, uint16_t value);
// One-byte register read; `open_bus` is returned where nothing answers.
uint8_t ReadRegOpenBus(uint16_t addr, uint8_t open_bus);
// ReadRegOpenBus with g_cpu's open-bus latch.
uint8_t ReadReg(uint16_t addr);
// Two-byte register read (a sound port syncs the sound unit once and reads both bytes).
uint16_t ReadRegWord(uint16_t addr);
// The console's CPU register file ($4016-$4017, $4200-$421F).
void zevaze_write_internal_reg(uint16_t addr, uint8_t value);
uint8_t zevaze_read_internal_reg(uint16_t addr);

// Pointer to the ROM byte at a 24-bit address. An address with no ROM behind it (or a
// work-RAM bank) is reported once (with LUMACART_OFFRAILS_STDERR set) and answers the first
// byte of the ROM image; without any ROM image the answer is null.
const uint8_t *RomPtr(uint32_t addr24);
const uint8_t *SnesRomPtr(uint32_t addr24);
// Pointer to the byte at base + offset: work RAM in banks $7E/$7F, ROM at $2000 and above,
// else work RAM (bit 16 of the sum kept). Null without a console or ROM.
const uint8_t *IndirPtr_Slow(uint32_t base24, uint32_t offset);
// The same for the 16-bit pointer at work RAM [index] in the console CPU's data bank.
const uint8_t *IndirPtrDB(uint32_t index, uint32_t offset);
// Puts the console's CPU register file into native mode (E = 0, S = $01FF, D = 0, I = 1,
// decimal, X and M flags clear).
void SnesEnterNativeMode(void);
