// The long-call veneers at the start of bank $03. Bank-$03 code reaches the bank-$00 services
// that end in RTS by a JSL to one of these 7-byte veneers: PEA $86FB pushes the word that the
// service's RTS pulls, so that RTS lands on $00:86FC, whose RTL takes the caller's three JSL
// bytes and returns to bank $03. Each veneer's JML is a tail jump into the service's variant of
// the same M/X state (the interpreter runs the service when it has none); the service's result
// passes on unchanged.
//
// No veneer reads or writes work RAM. Every veneer's block is PEA $86FB (5) JML (4) = 9 cycles
// in any register width. The seven bytes at $804D hold no routine.
// In ROM address order: $8000, $8007, $800E, $8015, $801C, $8023, $802A, $8031, $8038, $803F,
// $8046, $8054, $805B, $8062, $8069.
#include "game/cpu_ops.h"
#include "game/routines.h"

// One veneer variant: `addr` is the veneer's bank-$03 offset, `target` the service's bank-$00
// offset. The JML sits 3 bytes in.
#define HOVRA_VENEER(addr, target, mx)                                  \
  ZevazeResult bank_03_##addr##_##mx(CpuContext *ctx) {                 \
    ZV_ENTER(0x03##addr);                                               \
    /* PEA $86FB (5) JML $00xxxx (4) = 9 */                             \
    ZV_CHARGE(9);                                                       \
    op_pea(ctx, 0x86FB);                                                \
    ZV_JMP(0x03##addr + 3, 0x00##target, bank_00_##target);             \
  }

// ---- $8000: drain the VRAM transfer queue ($00:84E0) ----
HOVRA_VENEER(8000, 84E0, M1X1)
// ---- $8007: sprite-graphics upload ($00:8364) ----
HOVRA_VENEER(8007, 8364, M1X0)
HOVRA_VENEER(8007, 8364, M1X1)
// ---- $800E: engine-rev sound step outside races ($00:FA1C) ----
HOVRA_VENEER(800E, FA1C, M1X1)
// ---- $8015: OAM buffer reset ($00:86A9) ----
HOVRA_VENEER(8015, 86A9, M0X0)
HOVRA_VENEER(8015, 86A9, M1X1)
// ---- $801C: one vehicle sprite at X, Y ($00:ECC5) ----
HOVRA_VENEER(801C, ECC5, M0X1)
HOVRA_VENEER(801C, ECC5, M1X1)
// ---- $8023: OAM block order ($00:8F43) ----
HOVRA_VENEER(8023, 8F43, M0X1)
HOVRA_VENEER(8023, 8F43, M1X1)
// ---- $802A: stage the icon of machine A - 1 ($00:CF43) ----
HOVRA_VENEER(802A, CF43, M1X1)
// ---- $8031: one channel-0 DMA from a parameter block ($00:86DF) ----
HOVRA_VENEER(8031, 86DF, M0X0)
HOVRA_VENEER(8031, 86DF, M0X1)
HOVRA_VENEER(8031, 86DF, M1X1)
// ---- $8038: advance the OAM write cursor ($00:D1D5) ----
HOVRA_VENEER(8038, D1D5, M1X1)
// ---- $803F: caption with the course group text ($00:AB9C) ----
HOVRA_VENEER(803F, AB9C, M1X1)
// ---- $8046: course set-up values and course map ($00:9F08) ----
HOVRA_VENEER(8046, 9F08, M1X1)
// ---- $8054: race preparation, state 0 ($00:8ACD) ----
HOVRA_VENEER(8054, 8ACD, M1X1)
// ---- $805B: sound-effect request ($00:F9D9) ----
HOVRA_VENEER(805B, F9D9, M0X0)
HOVRA_VENEER(805B, F9D9, M1X0)
HOVRA_VENEER(805B, F9D9, M1X1)
// ---- $8062: draw a sprite string ($00:D107) ----
HOVRA_VENEER(8062, D107, M0X1)
HOVRA_VENEER(8062, D107, M1X1)
// ---- $8069: OAM write at the OAM write cursor ($00:D193) ----
HOVRA_VENEER(8069, D193, M1X1)
