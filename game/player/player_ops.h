// Instruction-sized helpers of the player's control routines and the course-following loop,
// on top of the course-progress helpers: read-modify-writes, arithmetic and the 16-bit
// indexed forms. Each helper is one 65816 instruction at the current widths and charges the
// run-time extras of its addressing mode (direct page off a page boundary, an indexed read
// crossing a page with 8-bit index registers).
#pragma once
#include "game/cells.h"
#include "game/progress/progress_ops.h"
#include "game/routines.h"

namespace player {

using namespace progress;

// Indexed reads charge a page crossing only with 8-bit index registers (16-bit index reads
// have the extra cycle in their base count).
inline uint16_t rd_x(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->x);
  return rdm(c, ea_absx(c, a));
}
inline uint16_t rd_y(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->y);
  return rdm(c, ea_absy(c, a));
}
inline void ldax(CpuContext *c, uint16_t a) { op_lda(c, rd_x(c, a)); }
inline void lday(CpuContext *c, uint16_t a) { op_lda(c, rd_y(c, a)); }
// ADC / SBC / AND / ORA / EOR / CMP with an absolute, indexed or direct-page operand.
inline void adc(CpuContext *c, uint16_t a) { op_adc(c, rdm(c, ea_abs(c, a))); }
inline void sbc(CpuContext *c, uint16_t a) { op_sbc(c, rdm(c, ea_abs(c, a))); }
inline void adc_x(CpuContext *c, uint16_t a) { op_adc(c, rd_x(c, a)); }
inline void sbc_x(CpuContext *c, uint16_t a) { op_sbc(c, rd_x(c, a)); }
inline void and_y(CpuContext *c, uint16_t a) { op_and(c, rd_y(c, a)); }
using dp_ops::adc_dp;
using dp_ops::sbc_dp;
using dp_ops::ora_dp;
// TSB / TRB abs and dp, INC / DEC dp, ASL dp, STZ abs,X at the accumulator width.
inline void tsb(CpuContext *c, uint16_t a) { wrm(c, ea_abs(c, a), op_tsb(c, rdm(c, ea_abs(c, a)))); }
inline void trb(CpuContext *c, uint16_t a) { wrm(c, ea_abs(c, a), op_trb(c, rdm(c, ea_abs(c, a)))); }
using dp_ops::tsb_dp;
using dp_ops::trb_dp;
using dp_ops::inc_dp;
using dp_ops::dec_dp;
using dp_ops::asl_dp;
// LDY / LDX / STY / CPY with direct-page, absolute or indexed operands.
using dp_ops::ldy_dp;
inline void ldy_x(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->x);
  op_ldy(c, rdx(c, ea_absx(c, a)));
}
inline void sty(CpuContext *c, uint16_t a) { wrx(c, ea_abs(c, a), c->y); }

}  // namespace player
