// The 65816 state that every generated routine runs on, and the result type of those routines.
#pragma once
#include <stdint.h>

// The generated code's CPU context. Field order and sizes are part of the contract: the
// execution-state image stores this record as one 56-byte block in exactly this layout.
typedef struct CpuContext {
  uint16_t a, x, y, s, d;
  uint8_t db, pb;
  uint8_t pushed_return_size;  // 2 (JSR-like), 3 (JSL-like), anything else means none
  uint8_t p;                   // valid only right after cpu_pack_flags
  uint8_t flag_m, flag_x, flag_e, flag_n, flag_v, flag_z, flag_c, flag_i, flag_d;
  uint8_t open_bus;
  uint8_t *wram;               // the 128 KB work RAM, banks $7E and $7F
  uint64_t cycles;
  uint64_t master_clock;
  uint64_t block_start_clock;
} CpuContext;

static_assert(sizeof(CpuContext) == 56, "CpuContext must stay a 56-byte image");

// 0 = returned normally; k >= 1 = non-local return, k - 1 more frames to unwind;
// kZevazeYield = yield to the interpreter scheduler.
typedef int32_t ZevazeResult;
enum { kZevazeYield = 0x40000000 };

extern CpuContext g_cpu;
extern uint8_t g_ram[0x20000];

void cpu_state_init(CpuContext *ctx, uint8_t *wram);
void cpu_pack_flags(CpuContext *ctx);
void cpu_unpack_flags(CpuContext *ctx);
