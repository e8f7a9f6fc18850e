// The long-jump trampolines of bank $00 ($876A-$8781 and $9EE0-$9EFF): each is one JML that
// gives a routine of bank $02 or $03 a fixed bank-$00 address. The JML is a tail call: the
// target inherits the trampoline's return context, so its RTL goes straight back to whoever
// called the trampoline (by JSL, or PHK and JSR). Registers, flags, D and DB pass through.
//
// Cycle charge: JML (4) per trampoline.
#include "game/cpu_ops.h"
#include "game/routines.h"

// ---- $876A: records slot of the current course ($02:C300) ----
ZevazeResult bank_00_876A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00876A);
  ZV_CHARGE(4);  // [$876A] JML $02C300 (4) = 4
  ZV_JMP(0x00876A, 0x02C300, bank_02_C300);
}
// ---- $876E: battery-RAM validation and working copy ($02:C4B1) ----
ZevazeResult bank_00_876E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00876E);
  ZV_CHARGE(4);  // [$876E] JML $02C4B1 (4) = 4
  ZV_JMP(0x00876E, 0x02C4B1, bank_02_C4B1);
}
// ---- $8772: records insert ($02:C3CD) ----
ZevazeResult bank_00_8772_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008772);
  ZV_CHARGE(4);  // [$8772] JML $02C3CD (4) = 4
  ZV_JMP(0x008772, 0x02C3CD, bank_02_C3CD);
}
// ---- $8776: build of the result being recorded ($02:C33C) ----
ZevazeResult bank_00_8776_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008776);
  ZV_CHARGE(4);  // [$8776] JML $02C33C (4) = 4
  ZV_JMP(0x008776, 0x02C33C, bank_02_C33C);
}
// ---- $877A: result-slot copy ($03:9159) ----
ZevazeResult bank_00_877A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00877A);
  ZV_CHARGE(4);  // [$877A] JML $039159 (4) = 4
  ZV_JMP(0x00877A, 0x039159, bank_03_9159);
}
// ---- $877E: decimal split ($03:9140) ----
ZevazeResult bank_00_877E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00877E);
  ZV_CHARGE(4);  // [$877E] JML $039140 (4) = 4
  ZV_JMP(0x00877E, 0x039140, bank_03_9140);
}
// ---- $9EE0: ground-view full build ($03:920B) ----
ZevazeResult bank_00_9EE0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009EE0);
  ZV_CHARGE(4);  // [$9EE0] JML $03920B (4) = 4
  ZV_JMP(0x009EE0, 0x03920B, bank_03_920B);
}
// ---- $9EE4: ground-view frame update ($03:9243) ----
ZevazeResult bank_00_9EE4_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009EE4);
  ZV_CHARGE(4);  // [$9EE4] JML $039243 (4) = 4
  ZV_JMP(0x009EE4, 0x039243, bank_03_9243);
}
// ---- $9EE8: perspective frame update ($03:94CF) ----
ZevazeResult bank_00_9EE8_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009EE8);
  ZV_CHARGE(4);  // [$9EE8] JML $0394CF (4) = 4
  ZV_JMP(0x009EE8, 0x0394CF, bank_03_94CF);
}
// ---- $9EEC: perspective setup ($03:9489) ----
ZevazeResult bank_00_9EEC_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009EEC);
  ZV_CHARGE(4);  // [$9EEC] JML $039489 (4) = 4
  ZV_JMP(0x009EEC, 0x039489, bank_03_9489);
}
// ---- $9EF0: negated word table build ($03:97EA) ----
ZevazeResult bank_00_9EF0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009EF0);
  ZV_CHARGE(4);  // [$9EF0] JML $0397EA (4) = 4
  ZV_JMP(0x009EF0, 0x0397EA, bank_03_97EA);
}
// ---- $9EF4: list-driven tile expansion ($03:9680) ----
ZevazeResult bank_00_9EF4_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009EF4);
  ZV_CHARGE(4);  // [$9EF4] JML $039680 (4) = 4
  ZV_JMP(0x009EF4, 0x039680, bank_03_9680);
}
// ---- $9EF8: tile-graphics decompressor to VRAM ($03:9717) ----
ZevazeResult bank_00_9EF8_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009EF8);
  ZV_CHARGE(4);  // [$9EF8] JML $039717 (4) = 4
  ZV_JMP(0x009EF8, 0x039717, bank_03_9717);
}
// ---- $9EFC: tile-map decompressor into WRAM ($03:9806) ----
ZevazeResult bank_00_9EFC_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009EFC);
  ZV_CHARGE(4);  // [$9EFC] JML $039806 (4) = 4
  ZV_JMP(0x009EFC, 0x039806, bank_03_9806);
}
