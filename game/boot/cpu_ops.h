// Register-level 65816 operations for the hand-written game routines: status-register width
// changes, stack pushes of the current widths, direct-page and data-bank accesses through the
// bus, and the N/Z results of loads. Every access goes through the emulated bus.
#pragma once
#include <stdint.h>

#include "runtime/bus.h"
#include "runtime/cpu_context.h"
#include "runtime/routine.h"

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

static inline void op_nz8(CpuContext *c, uint8_t v) {
  c->flag_n = v >> 7;
  c->flag_z = v == 0;
}
static inline void op_nz16(CpuContext *c, uint16_t v) {
  c->flag_n = v >> 15;
  c->flag_z = v == 0;
}
// The accumulator after a load of the current width (the hidden high byte kept when 8-bit).
static inline void op_lda(CpuContext *c, uint16_t v) {
  if (c->flag_m) {
    c->a = (uint16_t)((c->a & 0xFF00) | (v & 0xFF));
    op_nz8(c, (uint8_t)v);
  } else {
    c->a = v;
    op_nz16(c, v);
  }
}
// An index register after a load of the current index width.
static inline uint16_t op_ldxy(CpuContext *c, uint16_t v) {
  if (c->flag_x) {
    v &= 0xFF;
    op_nz8(c, (uint8_t)v);
  } else {
    op_nz16(c, v);
  }
  return v;
}

// Push/pull of A, X or Y at the current width.
static inline void op_push_m(CpuContext *c, uint16_t v) {
  if (c->flag_m) zv_push8(c, (uint8_t)v); else zv_push16(c, v);
}
static inline void op_push_x(CpuContext *c, uint16_t v) {
  if (c->flag_x) zv_push8(c, (uint8_t)v); else zv_push16(c, v);
}
static inline void op_pla(CpuContext *c) { op_lda(c, c->flag_m ? zv_pull8(c) : zv_pull16(c)); }
static inline uint16_t op_pull_x(CpuContext *c) { return op_ldxy(c, c->flag_x ? zv_pull8(c) : zv_pull16(c)); }

// Direct-page cells (bank $00, D + offset) and absolute cells of the data bank.
static inline uint8_t dp8(CpuContext *c, uint8_t off) { return cpu_read8(c, 0, (uint16_t)(c->d + off)); }
static inline uint16_t dp16(CpuContext *c, uint8_t off) { return cpu_read16(c, 0, (uint16_t)(c->d + off)); }
static inline void dp8w(CpuContext *c, uint8_t off, uint8_t v) { cpu_write8(c, 0, (uint16_t)(c->d + off), v); }
static inline void dp16w(CpuContext *c, uint8_t off, uint16_t v) { cpu_write16(c, 0, (uint16_t)(c->d + off), v); }
static inline uint8_t abs8(CpuContext *c, uint16_t a) { return cpu_read8(c, c->db, a); }
static inline uint16_t abs16(CpuContext *c, uint16_t a) { return cpu_read16(c, c->db, a); }
static inline void abs8w(CpuContext *c, uint16_t a, uint8_t v) { cpu_write8(c, c->db, a, v); }
static inline void abs16w(CpuContext *c, uint16_t a, uint16_t v) { cpu_write16(c, c->db, a, v); }
