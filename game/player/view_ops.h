// Instruction-sized helpers and cell names shared by the player's contact, service and
// race-state routines, the view-space projection and the landing check. The course-progress
// helpers (LDA/STA/CMP abs, abs,X, abs,Y, dp; LDX/LDY/STX; INC/DEC abs,X) are reused; this
// header adds the forms those routines need beyond them. Each helper is one 65816 instruction
// at the current widths, charging its run-time extras (direct page off a page boundary, an
// indexed read crossing a page with 8-bit index registers).
#pragma once
#include "game/cells.h"
#include "game/progress/progress_ops.h"
#include "game/routines.h"

namespace pview {

using namespace progress;

// vehicle_slot_tables fields (word per slot, slot n at offset 2n) beyond the shared names.
enum {
  kControls = 0x0B10, kSpeedHigh = 0x0B21, kVelY = 0x0B50, kVelYFrac = 0x0B60, kPosX = 0x0B70,
  kPosY = 0x0B90, kPosYFrac = 0x0BA0, kHeight = 0x0BC1, kHeading = 0x0BD0, kHeadingHigh = 0x0BD1,
  kDirectionHigh = 0x0BE1, kTurnRate = 0x0C20, kTurnRateHigh = 0x0C21, kSizeClass = 0x0C31,
  kFlagByte = 0x0B01, kSlotTimer = 0x0D20, kFlashCounter = 0x0D90,
};
// Sound command bytes DP $45-$49 (port 0 is kSoundCommandPort0Dp).
enum { kSoundByte45Dp = 0x45, kSoundByte47Dp = 0x47, kSoundByte48Dp = 0x48, kSoundByte49Dp = 0x49 };

// CMP abs,Y with the page-cross extra of an indexed read.
inline void cmp_y(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->y);
  op_cmp(c, rdm(c, ea_absy(c, a)));
}
// LDA long,X.
inline void lda_long_x(CpuContext *c, uint32_t a) { op_lda(c, rdm(c, ea_longx(c, a))); }
// ADC / SBC abs, abs,Y, dp; ADC abs,X.
inline void adc(CpuContext *c, uint16_t a) { op_adc(c, rdm(c, ea_abs(c, a))); }
inline void sbc(CpuContext *c, uint16_t a) { op_sbc(c, rdm(c, ea_abs(c, a))); }
inline void adc_x(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->x);
  op_adc(c, rdm(c, ea_absx(c, a)));
}
inline void adc_y(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->y);
  op_adc(c, rdm(c, ea_absy(c, a)));
}
inline void sbc_y(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->y);
  op_sbc(c, rdm(c, ea_absy(c, a)));
}
using dp_ops::adc_dp;
using dp_ops::sbc_dp;
// ORA / EOR with a direct-page operand, ORA abs,Y.
using dp_ops::ora_dp;
using dp_ops::eor_dp;
inline void ora_y(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->y);
  op_ora(c, rdm(c, ea_absy(c, a)));
}
// LDY dp / STY dp / STY abs at the index width.
using dp_ops::ldy_dp;
inline void sty_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  dpxw(c, off, c->y);
}
inline void sty(CpuContext *c, uint16_t a) { wrx(c, ea_abs(c, a), c->y); }
// TSB / TRB dp and TRB abs (the accumulator's width).
using dp_ops::tsb_dp;
using dp_ops::trb_dp;
inline void trb(CpuContext *c, uint16_t a) { wrm(c, ea_abs(c, a), op_trb(c, rdm(c, ea_abs(c, a)))); }
// INC / DEC dp.
using dp_ops::inc_dp;
using dp_ops::dec_dp;
// BIT abs,X (N, V and Z from the operand).
inline void bit_x(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->x);
  op_bit(c, rdm(c, ea_absx(c, a)));
}

}  // namespace pview
