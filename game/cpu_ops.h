// Register-level 65816 operations for the hand-written game routines, on the generated code's
// CpuContext: status-register width changes, loads, stores and read-modify-writes at the
// current M/X widths, arithmetic (binary and decimal), compares, transfers, stack pushes and
// pulls, and the 65816 addressing modes. Every memory access goes through the emulated bus,
// one byte at a time, so a word access behaves as the processor's two byte accesses do:
// direct page and stack wrap at 16 bits in bank $00; every other address carries into the
// next bank (24-bit sum).
//
// Naming: `op_*` change registers and flags as the instruction of that name; `ea_*` compute
// a 24-bit effective address; `rd*` / `wr*` are bus accesses at a 24-bit address (`m` at the
// accumulator width, `x` at the index width).
//
// Cycle counts are not charged here: each routine charges its blocks (see runtime/routine.h)
// with the sums of the instructions' base cycles from `interp816_cycles_per_opcode`, plus
// the width and run-time extras (zv_cycle, zv_dp_cycle, zv_index_cycle).
#pragma once
#include <stdint.h>

#include "runtime/bus.h"
#include "runtime/cpu_context.h"
#include "runtime/routine.h"

// ---- 24-bit bus accesses ----
static inline uint32_t a24(uint8_t bank, uint16_t addr) { return (uint32_t)bank << 16 | addr; }
static inline uint32_t a24_add(uint32_t a, uint32_t n) { return (a + n) & 0xFFFFFFu; }
static inline uint8_t rd8(CpuContext *c, uint32_t a) { return cpu_read8(c, (uint8_t)(a >> 16), (uint16_t)a); }
static inline void wr8(CpuContext *c, uint32_t a, uint8_t v) { cpu_write8(c, (uint8_t)(a >> 16), (uint16_t)a, v); }
// Word at a (high byte at a + 1 with bank carry).
static inline uint16_t rd16(CpuContext *c, uint32_t a) {
  uint8_t lo = rd8(c, a);
  return (uint16_t)(lo | rd8(c, a24_add(a, 1)) << 8);
}
static inline void wr16(CpuContext *c, uint32_t a, uint16_t v) {
  wr8(c, a, (uint8_t)v);
  wr8(c, a24_add(a, 1), (uint8_t)(v >> 8));
}
// Three-byte long pointer at a.
static inline uint32_t rd24(CpuContext *c, uint32_t a) {
  uint16_t lo = rd16(c, a);
  return (uint32_t)rd8(c, a24_add(a, 2)) << 16 | lo;
}
// Accesses of the accumulator's / the index registers' current width.
static inline uint16_t rdm(CpuContext *c, uint32_t a) { return c->flag_m ? rd8(c, a) : rd16(c, a); }
static inline void wrm(CpuContext *c, uint32_t a, uint16_t v) {
  if (c->flag_m) wr8(c, a, (uint8_t)v); else wr16(c, a, v);
}
static inline uint16_t rdx(CpuContext *c, uint32_t a) { return c->flag_x ? rd8(c, a) : rd16(c, a); }
static inline void wrx(CpuContext *c, uint32_t a, uint16_t v) {
  if (c->flag_x) wr8(c, a, (uint8_t)v); else wr16(c, a, v);
}

// ---- bank-$00 word accesses that wrap at 16 bits (direct page, stack) ----
static inline uint16_t rd16_b0(CpuContext *c, uint16_t a) {
  uint8_t lo = cpu_read8(c, 0, a);
  return (uint16_t)(lo | cpu_read8(c, 0, (uint16_t)(a + 1)) << 8);
}
static inline void wr16_b0(CpuContext *c, uint16_t a, uint16_t v) {
  cpu_write8(c, 0, a, (uint8_t)v);
  cpu_write8(c, 0, (uint16_t)(a + 1), (uint8_t)(v >> 8));
}

// ---- effective addresses ----
// dp / dp,X / dp,Y: bank $00, D + offset (+ index), 16-bit wrap.
static inline uint32_t ea_dp(const CpuContext *c, uint8_t off) { return (uint16_t)(c->d + off); }
static inline uint32_t ea_dpx(const CpuContext *c, uint8_t off) { return (uint16_t)(c->d + off + c->x); }
static inline uint32_t ea_dpy(const CpuContext *c, uint8_t off) { return (uint16_t)(c->d + off + c->y); }
// abs / abs,X / abs,Y: the data bank, with bank carry past $FFFF.
static inline uint32_t ea_abs(const CpuContext *c, uint16_t a) { return a24(c->db, a); }
static inline uint32_t ea_absx(const CpuContext *c, uint16_t a) { return a24_add(a24(c->db, a), c->x); }
static inline uint32_t ea_absy(const CpuContext *c, uint16_t a) { return a24_add(a24(c->db, a), c->y); }
// long / long,X.
static inline uint32_t ea_longx(const CpuContext *c, uint32_t a) { return a24_add(a, c->x); }
// (dp) / (dp),Y / (dp,X): a 16-bit pointer in the direct page, in the data bank.
static inline uint32_t ea_dp_ind(CpuContext *c, uint8_t off) {
  return a24(c->db, rd16_b0(c, (uint16_t)(c->d + off)));
}
static inline uint32_t ea_dp_ind_y(CpuContext *c, uint8_t off) { return a24_add(ea_dp_ind(c, off), c->y); }
static inline uint32_t ea_dp_x_ind(CpuContext *c, uint8_t off) {
  return a24(c->db, rd16_b0(c, (uint16_t)(c->d + off + c->x)));
}
// [dp] / [dp],Y: a 24-bit pointer in the direct page.
static inline uint32_t ea_dp_long(CpuContext *c, uint8_t off) {
  uint16_t p = (uint16_t)(c->d + off);
  uint16_t lo = rd16_b0(c, p);
  return (uint32_t)cpu_read8(c, 0, (uint16_t)(p + 2)) << 16 | lo;
}
static inline uint32_t ea_dp_long_y(CpuContext *c, uint8_t off) { return a24_add(ea_dp_long(c, off), c->y); }
// sr,S and (sr,S),Y.
static inline uint32_t ea_sr(const CpuContext *c, uint8_t off) { return (uint16_t)(c->s + off); }
static inline uint32_t ea_sr_ind_y(CpuContext *c, uint8_t off) {
  return a24_add(a24(c->db, rd16_b0(c, (uint16_t)(c->s + off))), c->y);
}

// ---- direct-page and data-bank cells (the common forms, by width) ----
static inline uint8_t dp8(CpuContext *c, uint8_t off) { return cpu_read8(c, 0, (uint16_t)(c->d + off)); }
static inline uint16_t dp16(CpuContext *c, uint8_t off) { return rd16_b0(c, (uint16_t)(c->d + off)); }
static inline void dp8w(CpuContext *c, uint8_t off, uint8_t v) { cpu_write8(c, 0, (uint16_t)(c->d + off), v); }
static inline void dp16w(CpuContext *c, uint8_t off, uint16_t v) { wr16_b0(c, (uint16_t)(c->d + off), v); }
static inline uint16_t dpm(CpuContext *c, uint8_t off) { return c->flag_m ? dp8(c, off) : dp16(c, off); }
static inline void dpmw(CpuContext *c, uint8_t off, uint16_t v) {
  if (c->flag_m) dp8w(c, off, (uint8_t)v); else dp16w(c, off, v);
}
static inline uint16_t dpx(CpuContext *c, uint8_t off) { return c->flag_x ? dp8(c, off) : dp16(c, off); }
static inline void dpxw(CpuContext *c, uint8_t off, uint16_t v) {
  if (c->flag_x) dp8w(c, off, (uint8_t)v); else dp16w(c, off, v);
}
static inline uint8_t abs8(CpuContext *c, uint16_t a) { return rd8(c, ea_abs(c, a)); }
static inline uint16_t abs16(CpuContext *c, uint16_t a) { return rd16(c, ea_abs(c, a)); }
static inline void abs8w(CpuContext *c, uint16_t a, uint8_t v) { wr8(c, ea_abs(c, a), v); }
static inline void abs16w(CpuContext *c, uint16_t a, uint16_t v) { wr16(c, ea_abs(c, a), v); }

// ---- status register ----
// REP #mask (M and X stay set in emulation mode).
static inline void op_rep(CpuContext *c, uint8_t mask) {
  if (c->flag_e) mask = (uint8_t)(mask & ~0x30);
  cpu_pack_flags(c);
  c->p = (uint8_t)(c->p & ~mask);
  cpu_unpack_flags(c);
}
// SEP #mask; setting X clears the index registers' high bytes.
static inline void op_sep(CpuContext *c, uint8_t mask) {
  cpu_pack_flags(c);
  c->p |= mask;
  cpu_unpack_flags(c);
  if (c->flag_x) {
    c->x &= 0xFF;
    c->y &= 0xFF;
  }
}
static inline void op_php(CpuContext *c) {
  cpu_pack_flags(c);
  zv_push8(c, c->p);
}
static inline void op_plp(CpuContext *c) {
  c->p = zv_pull8(c);
  if (c->flag_e) c->p |= 0x30;
  cpu_unpack_flags(c);
  if (c->flag_x) {
    c->x &= 0xFF;
    c->y &= 0xFF;
  }
}

// ---- N/Z ----
static inline void op_nz8(CpuContext *c, uint8_t v) {
  c->flag_n = v >> 7;
  c->flag_z = v == 0;
}
static inline void op_nz16(CpuContext *c, uint16_t v) {
  c->flag_n = v >> 15;
  c->flag_z = v == 0;
}
static inline void op_nzm(CpuContext *c, uint16_t v) {
  if (c->flag_m) op_nz8(c, (uint8_t)v); else op_nz16(c, v);
}
static inline void op_nzx(CpuContext *c, uint16_t v) {
  if (c->flag_x) op_nz8(c, (uint8_t)v); else op_nz16(c, v);
}

// ---- loads and transfers ----
// The accumulator of the current width (8-bit: the low byte; the hidden high byte is kept).
static inline uint16_t am(const CpuContext *c) { return c->flag_m ? (uint16_t)(c->a & 0xFF) : c->a; }
// Sets the accumulator at the current width without touching flags.
static inline void set_am(CpuContext *c, uint16_t v) {
  c->a = c->flag_m ? (uint16_t)((c->a & 0xFF00) | (v & 0xFF)) : v;
}
// LDA: the accumulator after a load of the current width (the hidden high byte kept).
static inline void op_lda(CpuContext *c, uint16_t v) {
  set_am(c, v);
  op_nzm(c, v);
}
// An index register after a load of the current index width (LDX/LDY return the new value).
static inline uint16_t op_ldxy(CpuContext *c, uint16_t v) {
  if (c->flag_x) v &= 0xFF;
  op_nzx(c, v);
  return v;
}
static inline void op_ldx(CpuContext *c, uint16_t v) { c->x = op_ldxy(c, v); }
static inline void op_ldy(CpuContext *c, uint16_t v) { c->y = op_ldxy(c, v); }
static inline void op_tax(CpuContext *c) { c->x = op_ldxy(c, c->a); }
static inline void op_tay(CpuContext *c) { c->y = op_ldxy(c, c->a); }
static inline void op_txy(CpuContext *c) { c->y = op_ldxy(c, c->x); }
static inline void op_tyx(CpuContext *c) { c->x = op_ldxy(c, c->y); }
static inline void op_tsx(CpuContext *c) { c->x = op_ldxy(c, c->s); }
static inline void op_txa(CpuContext *c) { op_lda(c, c->x); }
static inline void op_tya(CpuContext *c) { op_lda(c, c->y); }
static inline void op_txs(CpuContext *c) { c->s = c->flag_e ? (uint16_t)(0x100 | (c->x & 0xFF)) : c->x; }
static inline void op_tcd(CpuContext *c) { c->d = c->a; op_nz16(c, c->d); }
static inline void op_tdc(CpuContext *c) { c->a = c->d; op_nz16(c, c->a); }
static inline void op_tcs(CpuContext *c) { c->s = c->flag_e ? (uint16_t)(0x100 | (c->a & 0xFF)) : c->a; }
static inline void op_tsc(CpuContext *c) { c->a = c->s; op_nz16(c, c->a); }
static inline void op_xba(CpuContext *c) {
  c->a = (uint16_t)(c->a << 8 | c->a >> 8);
  op_nz8(c, (uint8_t)c->a);
}

// ---- logic, compares ----
static inline void op_and(CpuContext *c, uint16_t v) { op_lda(c, (uint16_t)(c->a & v)); }
static inline void op_ora(CpuContext *c, uint16_t v) { op_lda(c, (uint16_t)(c->a | v)); }
static inline void op_eor(CpuContext *c, uint16_t v) { op_lda(c, (uint16_t)(c->a ^ v)); }
// BIT with a memory operand (N and V from the operand); BIT # touches only Z.
static inline void op_bit(CpuContext *c, uint16_t v) {
  if (c->flag_m) {
    c->flag_z = (c->a & v & 0xFF) == 0;
    c->flag_n = (v >> 7) & 1;
    c->flag_v = (v >> 6) & 1;
  } else {
    c->flag_z = (c->a & v) == 0;
    c->flag_n = v >> 15;
    c->flag_v = (v >> 14) & 1;
  }
}
static inline void op_bit_imm(CpuContext *c, uint16_t v) {
  c->flag_z = c->flag_m ? (c->a & v & 0xFF) == 0 : (c->a & v) == 0;
}
static inline void op_compare(CpuContext *c, uint16_t reg, uint16_t v, uint8_t narrow) {
  if (narrow) {
    c->flag_c = (uint8_t)reg >= (uint8_t)v;
    op_nz8(c, (uint8_t)(reg - v));
  } else {
    c->flag_c = reg >= v;
    op_nz16(c, (uint16_t)(reg - v));
  }
}
static inline void op_cmp(CpuContext *c, uint16_t v) { op_compare(c, c->a, v, c->flag_m); }
static inline void op_cpx(CpuContext *c, uint16_t v) { op_compare(c, c->x, v, c->flag_x); }
static inline void op_cpy(CpuContext *c, uint16_t v) { op_compare(c, c->y, v, c->flag_x); }

// ---- ADC / SBC (binary and decimal, the current width) ----
// SBC passes the one's complement with sub = 1. In decimal mode each digit is corrected in
// turn; V is taken before the top digit's correction.
static inline void op_adc_core(CpuContext *c, uint16_t v, int sub) {
  int digits = c->flag_m ? 2 : 4;
  int top = digits * 4;
  int a = c->flag_m ? (c->a & 0xFF) : c->a;
  v = (uint16_t)(c->flag_m ? (v & 0xFF) : v);
  int r;
  if (!c->flag_d) {
    r = a + v + c->flag_c;
    c->flag_v = ((~(a ^ v) & (a ^ r)) >> (top - 1)) & 1;
    c->flag_c = r >> top & 1;
  } else {
    int cy = c->flag_c;
    r = 0;
    for (int digit = 0; digit < digits; digit++) {
      int shift = digit * 4;
      int dmask = 0xF << shift;
      r = (a & dmask) + (v & dmask) + (cy << shift) + (r & ((1 << shift) - 1));
      if (digit == digits - 1) c->flag_v = ((~(a ^ v) & (a ^ r)) >> (top - 1)) & 1;
      int limit = (0x10 << shift) - 1;
      int nine = (0x0A << shift) - 1;
      if (sub) {
        if (r <= limit) r -= 0x6 << shift;
      } else if (r > nine) {
        r += 0x6 << shift;
      }
      cy = r > limit;
    }
    c->flag_c = (uint8_t)cy;
  }
  op_lda(c, (uint16_t)r);
}
static inline void op_adc(CpuContext *c, uint16_t v) { op_adc_core(c, v, 0); }
static inline void op_sbc(CpuContext *c, uint16_t v) { op_adc_core(c, (uint16_t)~v, 1); }
static inline void op_clc(CpuContext *c) { c->flag_c = 0; }
static inline void op_sec(CpuContext *c) { c->flag_c = 1; }

// ---- read-modify-write (the accumulator's width): take the old value, set flags, return
// the new one. Use with rdm/wrm for memory or with am/set_am for the accumulator. ----
static inline uint16_t op_asl(CpuContext *c, uint16_t v) {
  uint16_t top = c->flag_m ? 0x80 : 0x8000;
  c->flag_c = (v & top) != 0;
  v = (uint16_t)(v << 1);
  if (c->flag_m) v &= 0xFF;
  op_nzm(c, v);
  return v;
}
static inline uint16_t op_lsr(CpuContext *c, uint16_t v) {
  if (c->flag_m) v &= 0xFF;
  c->flag_c = v & 1;
  v = (uint16_t)(v >> 1);
  op_nzm(c, v);
  return v;
}
static inline uint16_t op_rol(CpuContext *c, uint16_t v) {
  uint16_t top = c->flag_m ? 0x80 : 0x8000;
  uint16_t r = (uint16_t)(v << 1 | c->flag_c);
  if (c->flag_m) r &= 0xFF;
  c->flag_c = (v & top) != 0;
  op_nzm(c, r);
  return r;
}
static inline uint16_t op_ror(CpuContext *c, uint16_t v) {
  if (c->flag_m) v &= 0xFF;
  uint16_t r = (uint16_t)(v >> 1 | (c->flag_c ? (c->flag_m ? 0x80 : 0x8000) : 0));
  c->flag_c = v & 1;
  op_nzm(c, r);
  return r;
}
static inline uint16_t op_inc(CpuContext *c, uint16_t v) {
  v = (uint16_t)(v + 1);
  if (c->flag_m) v &= 0xFF;
  op_nzm(c, v);
  return v;
}
static inline uint16_t op_dec(CpuContext *c, uint16_t v) {
  v = (uint16_t)(v - 1);
  if (c->flag_m) v &= 0xFF;
  op_nzm(c, v);
  return v;
}
static inline uint16_t op_tsb(CpuContext *c, uint16_t v) {
  c->flag_z = (am(c) & v) == 0;
  return (uint16_t)(v | am(c));
}
static inline uint16_t op_trb(CpuContext *c, uint16_t v) {
  c->flag_z = (am(c) & v) == 0;
  return (uint16_t)(v & ~am(c) & (c->flag_m ? 0xFF : 0xFFFF));
}
// The accumulator forms (ASL A, INC A, ...).
static inline void op_asl_a(CpuContext *c) { set_am(c, op_asl(c, am(c))); }
static inline void op_lsr_a(CpuContext *c) { set_am(c, op_lsr(c, am(c))); }
static inline void op_rol_a(CpuContext *c) { set_am(c, op_rol(c, am(c))); }
static inline void op_ror_a(CpuContext *c) { set_am(c, op_ror(c, am(c))); }
static inline void op_inc_a(CpuContext *c) { set_am(c, op_inc(c, am(c))); }
static inline void op_dec_a(CpuContext *c) { set_am(c, op_dec(c, am(c))); }
// INX / INY / DEX / DEY at the index width.
static inline uint16_t op_incxy(CpuContext *c, uint16_t r, int step) {
  r = (uint16_t)(r + step);
  if (c->flag_x) r &= 0xFF;
  op_nzx(c, r);
  return r;
}
static inline void op_inx(CpuContext *c) { c->x = op_incxy(c, c->x, 1); }
static inline void op_iny(CpuContext *c) { c->y = op_incxy(c, c->y, 1); }
static inline void op_dex(CpuContext *c) { c->x = op_incxy(c, c->x, -1); }
static inline void op_dey(CpuContext *c) { c->y = op_incxy(c, c->y, -1); }

// ---- stack ----
// Push/pull of A, X or Y at the current width.
static inline void op_push_m(CpuContext *c, uint16_t v) {
  if (c->flag_m) zv_push8(c, (uint8_t)v); else zv_push16(c, v);
}
static inline void op_push_x(CpuContext *c, uint16_t v) {
  if (c->flag_x) zv_push8(c, (uint8_t)v); else zv_push16(c, v);
}
static inline void op_pha(CpuContext *c) { op_push_m(c, c->a); }
static inline void op_phx(CpuContext *c) { op_push_x(c, c->x); }
static inline void op_phy(CpuContext *c) { op_push_x(c, c->y); }
static inline void op_pla(CpuContext *c) { op_lda(c, c->flag_m ? zv_pull8(c) : zv_pull16(c)); }
static inline uint16_t op_pull_x(CpuContext *c) { return op_ldxy(c, c->flag_x ? zv_pull8(c) : zv_pull16(c)); }
static inline void op_plx(CpuContext *c) { c->x = op_pull_x(c); }
static inline void op_ply(CpuContext *c) { c->y = op_pull_x(c); }
static inline void op_phb(CpuContext *c) { zv_push8(c, c->db); }
static inline void op_plb(CpuContext *c) {
  c->db = zv_pull8(c);
  op_nz8(c, c->db);
}
static inline void op_phk(CpuContext *c) { zv_push8(c, c->pb); }
static inline void op_phd(CpuContext *c) { zv_push16(c, c->d); }
static inline void op_pld(CpuContext *c) {
  c->d = zv_pull16(c);
  op_nz16(c, c->d);
}
static inline void op_pea(CpuContext *c, uint16_t v) { zv_push16(c, v); }

// ---- block heads ----
// A block head whose ROM address is not known exactly (a routine whose instructions are worked
// out from its described steps rather than given one by one): the watchdog check and the
// charge, but no deadline yield, since the interpreter can only resume at an exact address.
#define ZV_BLOCK_WATCH(n)  \
  do {                     \
    (void)zv_frame;        \
    WatchdogCheck();       \
    zv_charge(ctx, (n));   \
  } while (0)

// ---- branches ----
// A conditional branch inside a routine: when taken, its extra cycle, then the jump to the
// label (whose block head checks the watchdog). The branch's base 2 cycles belong to the
// charge of the block it ends.
#define OP_BRANCH(cond, label) \
  do {                         \
    if (cond) {                \
      zv_cycle(ctx);           \
      goto label;              \
    }                          \
  } while (0)

// ---- 16-bit increments of direct-page words (INC dp with a 16-bit accumulator) ----
// The word at D + off plus n, wrapping at 16 bits: a 24-bit pointer's low word stepping
// within its bank. Flags as INC leaves them.
static inline void op_inc16_dp(CpuContext *c, uint8_t off, uint16_t n) {
  uint16_t v = (uint16_t)(dp16(c, off) + n);
  dp16w(c, off, v);
  op_nz16(c, v);
}
// INC / DEC of a direct-page or absolute (data bank) cell at the accumulator's width.
static inline void op_inc_dp(CpuContext *c, uint8_t off) { dpmw(c, off, op_inc(c, dpm(c, off))); }
static inline void op_dec_dp(CpuContext *c, uint8_t off) { dpmw(c, off, op_dec(c, dpm(c, off))); }
static inline void op_inc_abs(CpuContext *c, uint16_t a) { wrm(c, ea_abs(c, a), op_inc(c, rdm(c, ea_abs(c, a)))); }
static inline void op_dec_abs(CpuContext *c, uint16_t a) { wrm(c, ea_abs(c, a), op_dec(c, rdm(c, ea_abs(c, a)))); }

// ---- direct-page operand forms at the current widths, with the direct-page cycle extra ----
// (loads, stores, arithmetic, logic and read-modify-writes at the accumulator's width)
// Routine folders bring these into their own namespaces (`using dp_ops::lda_dp;`).
namespace dp_ops {
inline void lda_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); op_lda(c, dpm(c, off)); }
inline void sta_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); dpmw(c, off, c->a); }
inline void stz_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); dpmw(c, off, 0); }
inline void adc_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); op_adc(c, dpm(c, off)); }
inline void sbc_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); op_sbc(c, dpm(c, off)); }
inline void cmp_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); op_cmp(c, dpm(c, off)); }
inline void and_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); op_and(c, dpm(c, off)); }
inline void ora_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); op_ora(c, dpm(c, off)); }
inline void eor_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); op_eor(c, dpm(c, off)); }
inline void inc_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); op_inc_dp(c, off); }
inline void dec_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); op_dec_dp(c, off); }
inline void asl_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); dpmw(c, off, op_asl(c, dpm(c, off))); }
inline void tsb_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); dpmw(c, off, op_tsb(c, dpm(c, off))); }
inline void trb_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); dpmw(c, off, op_trb(c, dpm(c, off))); }
// LDX / LDY dp at the index width.
inline void ldx_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); op_ldx(c, dpx(c, off)); }
inline void ldy_dp(CpuContext *c, uint8_t off) { zv_dp_cycle(c); op_ldy(c, dpx(c, off)); }
}  // namespace dp_ops
