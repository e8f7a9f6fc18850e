// The SA-1 board beyond the cartridge contract of coproc.h: the SNES CPU's IRQ line and the
// statistics. Main thread only.
#pragma once
#include <stdint.h>

#include "coproc/coproc.h"

// 1 while the board asserts the SNES CPU's IRQ line: the IRQ-to-SNES enable and flag both set,
// or the character-DMA enable and flag both set.
int sa1_cpu_irq_pending(const Sa1 *sa1);
uint64_t sa1_instructions_executed(const Sa1 *sa1);
// The SA-1's own clock, in master cycles.
uint64_t sa1_master_clock(const Sa1 *sa1);
