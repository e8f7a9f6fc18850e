// The sound unit's processor, an SPC700 core. It runs the sound driver out of the unit's
// audio RAM and reaches the S-DSP, the timers and the ports only through the unit's bus
// (apu_cpuRead / apu_cpuWrite). Execution is per instruction: the whole instruction takes
// effect at once and the caller lets its cycle count pass before the next one.
//
// LUMACART_SPC_TRACE (read once, any value) records the PC and opcode of every executed
// instruction in a ring of 65,536; the ring is printed when the processor halts.
#pragma once
#include <stdint.h>
#include "base/snapshot_serializer.h"

typedef struct Apu Apu;

// `a` up to `stopped` is the 15-byte snapshot image, in this order.
typedef struct Spc {
  Apu *apu;
  uint8_t a, x, y, sp;
  uint16_t pc;
  uint8_t c, z, v, n, i, h, p, b;  // flags, each 0 or 1
  uint8_t stopped;                 // set by SLEEP or STOP; only spc_reset clears it
  uint8_t cycles;                  // cycles of the instruction just run
} Spc;

// Allocates a zeroed processor owned by `apu`. Returns NULL when out of memory.
Spc *spc_init(Apu *apu);
void spc_free(Spc *spc);
// A = X = Y = SP = 0, flags 0, running, PC = the word at $FFFE read through the bus (so the
// boot ROM must already be mapped).
void spc_reset(Spc *spc);
// Runs one instruction through the unit's bus and returns the cycles it takes (the
// published count, +2 for a taken conditional branch). A stopped processor does nothing
// and returns 1.
int spc_runOpcode(Spc *spc);
// Executes `opcode` (already fetched, PC past it) through the unit's bus and leaves its
// cycle count in spc->cycles.
void spc_doOpcode(Spc *spc, uint8_t opcode);
// Runs one instruction exactly like spc_runOpcode, but against a plain 64 KB array with no
// I/O page and no boot ROM: the core alone, for checking it against reference vectors.
int spc_runOpcodeOnMemory(Spc *spc, uint8_t *memory);

// Processor status byte: N7 V6 P5 B4 H3 I2 Z1 C0.
uint8_t spc_getPsw(const Spc *spc);
void spc_setPsw(Spc *spc, uint8_t psw);

// Snapshot transfer of the 15 bytes A, X, Y, SP, PC (little-endian), C, Z, V, N, I, H, P,
// B, stopped. Flags load as 0 or 1.
void spc_saveload(Spc *spc, SnapshotSerializer *ser);
