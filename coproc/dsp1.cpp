// The DSP-1: a signal processor running its program ROM (when the user supplies the firmware
// image) at 7.6 MHz, or, without an image, a firmware-free engine that computes the game's
// commands natively and models the chip's busy time on the host port.
//
// [SECTION] Record and lifecycle
// [SECTION] Firmware search and decoding
// [SECTION] Interpreter
// [SECTION] Firmware-mode host port
// [SECTION] Firmware-free engine: fixed-point rules and commands
// [SECTION] Firmware-free engine: host port
// [SECTION] Clock, statistics and snapshot
#include "coproc/dsp1.h"

#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "coproc/coproc_clock.h"

// The engine block is transferred to snapshots as raw bytes by dsp1_saveload, so its size and
// these field offsets are part of the snapshot format; moving a field breaks existing snapshots.
static_assert(sizeof(Dsp1HleState) == 104, "the engine block is a 104-byte snapshot record");
static_assert(offsetof(Dsp1HleState, projection_valid) == 36, "engine block layout");
static_assert(offsetof(Dsp1HleState, input) == 38, "engine block layout");
static_assert(offsetof(Dsp1HleState, output) == 52, "engine block layout");
static_assert(offsetof(Dsp1HleState, phase) == 60, "engine block layout");
static_assert(offsetof(Dsp1HleState, busy) == 68, "engine block layout");
static_assert(offsetof(Dsp1HleState, last_parameters) == 72, "engine block layout");
static_assert(offsetof(Dsp1HleState, access_time) == 88, "engine block layout");
static_assert(offsetof(Dsp1HleState, accessed) == 96, "engine block layout");

// ---------------------------------------------------------------------------------------
// [SECTION] Record and lifecycle
// ---------------------------------------------------------------------------------------

// The register block as snapshots carry it (76 bytes).
typedef struct Dsp1Regs {
  // Call stack of 16 return addresses; sp wraps with & 15, so a 17th call silently overwrites the
  // oldest entry.
  uint16_t stack[16];
  // pc is kept to 11 bits (0x7FF, 2048 program words), rp to 10 bits (1024 data ROM words), dp to
  // 8 bits (256 RAM words) by every writer in this file.
  uint16_t pc, rp, dp;
  uint8_t sp, pad0;
  uint16_t si, so, k, l, m, n, a, b, tr, trb, dr;
  // Status bits as single bytes; status_register packs them. drc set means 8-bit host transfers,
  // clear means 16-bit transfers, where drs marks that the low byte has gone. rqm set means the
  // host may move the next byte.
  uint8_t p0, p1, ei, sic, soc, drc, dma, drs, usf0, usf1, rqm, siack, soack, pad1;
} Dsp1Regs;
// Transferred as raw bytes by dsp1_saveload, so the 76-byte size is part of the snapshot format.
static_assert(sizeof(Dsp1Regs) == 76, "the register block is a 76-byte snapshot record");

typedef struct Dsp1Flags {
  // Flags for one accumulator (fa for A, fb for B). s1 is the sign that stays latched once ov1 is
  // set.
  uint8_t ov0, ov1, z, c, s0, s1;
} Dsp1Flags;

typedef struct Dsp1Access {
  // One host access as logged for the diagnostic dump in hle_stop; time is the clock mark at the
  // access, status is rqm, drs and drc in their status-byte positions.
  uint64_t time;
  uint8_t value, is_write, status, phase, command, input_index, output_index, pad;
} Dsp1Access;

struct Dsp1 {
  // Program words are 24 bits wide; the interpreter masks the fetch index with 0x7FF.
  uint32_t program[2048];
  uint16_t data_rom[1024];
  uint16_t ram[256];
  Dsp1Regs r;
  Dsp1Flags fa, fb;
  // firmware_loaded lets the interpreter run; hle_active routes the host port to the engine
  // instead. Neither is saved in snapshots.
  int32_t firmware_loaded;
  int32_t hle_active;
  int32_t missing_warnings;
  CoprocFracClock clock;
  uint64_t instructions;
  uint64_t host_reads, host_writes;
  // Indexed by the first byte of each command, counted in both modes.
  uint64_t command_counts[256];
  // Timing trace.
  uint64_t stage_start;
  uint8_t trace_command;
  uint16_t trace_stage;
  uint16_t trace_words[7];
  uint8_t trace_word_count;
  // Ring of the last 32 host accesses; ring_count only grows and ring_count % 32 is the next slot.
  Dsp1Access ring[32];
  uint64_t ring_count;
  Dsp1HleState hle;
};

// Zeroes registers, flags and the clock, but leaves program, data ROM, RAM, statistics and the
// clock's busy flag alone.
static void clear_core(Dsp1 *d) {
  memset(&d->r, 0, sizeof d->r);
  memset(&d->fa, 0, sizeof d->fa);
  memset(&d->fb, 0, sizeof d->fb);
  d->clock.mark = 0;
  d->clock.remainder = 0;
  d->clock.pending = 0;
}

// Engine idle state: 8-bit transfers and rqm raised, ready for a command byte.
static void hle_idle(Dsp1 *d) {
  d->r.drc = 1;
  d->r.drs = 0;
  d->r.rqm = 1;
}

// calloc leaves both firmware_loaded and hle_active at 0, so neither the interpreter nor the
// engine runs until dsp1_load_firmware or dsp1_set_program_word.
Dsp1 *dsp1_create(void) { return (Dsp1 *)calloc(1, sizeof(Dsp1)); }
void dsp1_destroy(Dsp1 *d) { free(d); }

// RAM survives a reset; the engine block is cleared only when the engine is the active path.
void dsp1_reset(Dsp1 *d) {
  if (!d) return;
  clear_core(d);
  if (d->hle_active) {
    memset(&d->hle, 0, sizeof d->hle);
    hle_idle(d);
  }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Firmware search and decoding
// ---------------------------------------------------------------------------------------

int dsp1_load_firmware_file(Dsp1 *d, const char *path) {
  // Returns 1 only for a readable file of exactly kDsp1FirmwareSize bytes; the chip is left
  // untouched on any failure.
  if (!d || !path || !*path) return 0;
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  // The buffer is static, so every call reuses and overwrites the same storage.
  static uint8_t image[kDsp1FirmwareSize];
  size_t n = fread(image, 1, sizeof image, f);
  uint8_t extra;
  // Reading one byte beyond the image turns a longer file into a size one larger than expected, so
  // it is rejected like a short file.
  if (n == sizeof image && fread(&extra, 1, 1, f) == 1) n++;
  fclose(f);
  if (n != kDsp1FirmwareSize) {
    fprintf(stderr, "[dsp1] %s is %u bytes, expected 8192 - ignoring\n", path, (unsigned)n);
    return 0;
  }
  // The byte order is judged from the first program word. If the little-endian read gives the
  // expected word the image is in ares order; if its bytes appear in big-endian order it is
  // reversed; otherwise a first byte of 0xC0 or more with a third byte below 0xC0 is taken as
  // reversed.
  uint32_t first = (uint32_t)image[2] << 16 | image[1] << 8 | image[0];
  int reversed;
  if (first == 0x97C000) reversed = 0;
  else if (image[0] == 0x97 && image[1] == 0xC0 && image[2] == 0x00) reversed = 1;
  else reversed = image[0] >= 0xC0 && image[2] < 0xC0;
  // 2048 program words of 3 bytes fill the first 6144 bytes; the 1024 data ROM words of 2 bytes
  // fill the remaining 2048.
  for (int i = 0; i < 2048; i++) {
    const uint8_t *p = image + 3 * i;
    d->program[i] = reversed ? (uint32_t)p[0] << 16 | p[1] << 8 | p[2] : (uint32_t)p[2] << 16 | p[1] << 8 | p[0];
  }
  for (int i = 0; i < 1024; i++) {
    const uint8_t *p = image + 6144 + 2 * i;
    d->data_rom[i] = reversed ? (uint16_t)(p[0] << 8 | p[1]) : (uint16_t)(p[1] << 8 | p[0]);
  }
  // A successful load restarts the core so execution begins at pc 0 with the new program.
  d->firmware_loaded = 1;
  clear_core(d);
  if (d->hle_active) {
    memset(&d->hle, 0, sizeof d->hle);
    hle_idle(d);
  }
  fprintf(stderr, "[dsp1] loaded %s (%s firmware byte order)\n", path, reversed ? "reversed" : "ares");
  return 1;
}

// Searches LUMACART_DSP1_ROM, then six names relative to the working directory, then the first
// three names beside the hint file. Clearing both mode flags first means a found image always runs
// in firmware mode.
int dsp1_load_firmware(Dsp1 *d, const char *hint) {
  if (!d) return 0;
  d->firmware_loaded = 0;
  d->hle_active = 0;
  const char *env = getenv("LUMACART_DSP1_ROM");
  if (env && *env && dsp1_load_firmware_file(d, env)) return 1;
  static const char *const kNames[] = {"dsp1b.rom", "dsp1.rom", "dsp1.bin",
                                       "firmware/dsp1b.rom", "firmware/dsp1.rom", "firmware/dsp1.bin"};
  for (const char *name : kNames)
    if (dsp1_load_firmware_file(d, name)) return 1;
  // The length limit keeps the directory part plus a name inside path. The later of '/' and '\\'
  // ends the directory, so a hint of roms\\game.sfc gives dir 5 and tries roms\\dsp1b.rom; a hint
  // with no separator retries the bare names.
  if (hint && *hint && strlen(hint) <= 1003) {
    const char *slash = strrchr(hint, '/');
    const char *back = strrchr(hint, '\\');
    if (!slash || (back && back > slash)) slash = back;
    size_t dir = slash ? (size_t)(slash - hint) + 1 : 0;
    for (int i = 0; i < 3; i++) {
      char path[1024 + 16];
      snprintf(path, sizeof path, "%.*s%s", (int)dir, hint, kNames[i]);
      if (dsp1_load_firmware_file(d, path)) return 1;
    }
  }
  // Without an image the engine takes over; dsp1_reset then clears its block and raises rqm. The 0
  // return still leaves a working chip in this mode.
  d->hle_active = 1;
  dsp1_reset(d);
  fprintf(stderr,
          "[dsp1] no firmware found; using firmware-free HLE. Unverified commands stop execution "
          "and request firmware.\n");
  return 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Interpreter
// ---------------------------------------------------------------------------------------

static int trace_enabled(void) {
  // The environment variable is read once and cached; later changes to it have no effect.
  static int enabled = -1;
  if (enabled < 0) {
    const char *e = getenv("LUMACART_DSP1_TIMING_TRACE");
    enabled = e && e[0] == '1';
  }
  return enabled;
}

// The high byte is what the host reads as status (rqm in bit 7, drs bit 4, drc bit 2). drs shows
// only in 16-bit mode, since it means nothing when drc is set.
static uint16_t status_register(const Dsp1 *d) {
  const Dsp1Regs *r = &d->r;
  return (uint16_t)(r->rqm << 15 | r->usf1 << 14 | r->usf0 << 13 | (r->drc ? 0 : r->drs) << 12 |
                    r->dma << 11 | r->drc << 10 | r->soc << 9 | r->sic << 8 | r->ei << 7 | r->p1 << 1 | r->p0);
}

// rqm and drs cannot be written; drs is cleared only when the chip was in 8-bit mode before the
// write, using the old drc.
static void write_status_register(Dsp1 *d, uint16_t v) {
  Dsp1Regs *r = &d->r;
  uint8_t old_drc = r->drc;
  r->p0 = v & 1;
  r->p1 = (v >> 1) & 1;
  r->ei = (v >> 7) & 1;
  r->sic = (v >> 8) & 1;
  r->soc = (v >> 9) & 1;
  r->drc = (v >> 10) & 1;
  r->dma = (v >> 11) & 1;
  r->usf0 = (v >> 13) & 1;
  r->usf1 = (v >> 14) & 1;
  if (old_drc) r->drs = 0;
}

// Destination 0 and unknown values discard the bus. Writing dr (6) raises rqm so the host may take
// the value.
static void write_destination(Dsp1 *d, int dst, uint16_t v) {
  Dsp1Regs *r = &d->r;
  switch (dst) {
    case 1: r->a = v; break;
    case 2: r->b = v; break;
    case 3: r->tr = v; break;
    case 4: r->dp = v & 0xFF; break;
    case 5: r->rp = v & 0x3FF; break;
    case 6: r->dr = v; r->rqm = 1; break;
    case 7: write_status_register(d, v); break;
    case 8: case 9: r->so = v; break;
    case 10: r->k = v; break;
    // Loads K from the bus and L from the data ROM word at rp in one move.
    case 11: r->k = v; r->l = d->data_rom[r->rp & 0x3FF]; break;
    // K comes from RAM at dp with bit 6 forced on, for example dp 0x05 and dp 0x45 both read word
    // 0x45.
    case 12: r->l = v; r->k = d->ram[((r->dp & 0xBF) + 0x40) & 0xFF]; break;
    case 13: r->l = v; break;
    case 14: r->trb = v; break;
    case 15: d->ram[r->dp & 0xFF] = v; break;
    default: break;
  }
}

// Source 8 reads dr and raises rqm so the host may supply the next byte; source 9 reads dr without
// touching rqm. Source 15 reads RAM at dp.
static uint16_t read_source(Dsp1 *d, int src) {
  Dsp1Regs *r = &d->r;
  switch (src) {
    case 0: return r->trb;
    case 1: return r->a;
    case 2: return r->b;
    case 3: return r->tr;
    case 4: return r->dp;
    case 5: return r->rp;
    case 6: return d->data_rom[r->rp & 0x3FF];
    // Saturation value chosen from A's latched sign s1: 0x7FFF when set, 0x8000 when clear.
    case 7: return d->fa.s1 ? 0x7FFF : 0x8000;
    case 8: r->rqm = 1; return r->dr;
    case 9: return r->dr;
    case 10: return status_register(d);
    case 11: case 12: return r->si;
    case 13: return r->k;
    case 14: return r->l;
    default: return d->ram[r->dp & 0xFF];
  }
}

// Works on accumulator B when use_b is set, else A, and updates only that accumulator's flags.
// Carry-in for ops 6, 7 and 12 comes from the other accumulator's carry. psel picks P: RAM at dp,
// the move's bus value, M or N.
static void alu(Dsp1 *d, int op, int psel, int use_b, uint16_t bus) {
  Dsp1Regs *r = &d->r;
  uint16_t *acc = use_b ? &r->b : &r->a;
  Dsp1Flags *f = use_b ? &d->fb : &d->fa;
  const Dsp1Flags *other = use_b ? &d->fa : &d->fb;
  uint16_t p;
  switch (psel) {
    case 0: p = d->ram[r->dp & 0xFF]; break;
    case 1: p = bus; break;
    case 2: p = r->m; break;
    default: p = r->n; break;
  }
  uint16_t q = *acc;
  uint32_t res = 0;
  int arith = 0, carry = 0, overflow = 0;
  // Values are computed in 32 bits so bit 16 is the carry (or borrow for sub); overflow is set
  // when the operands' sign relation and the result's sign disagree in bit 15.
  auto add = [&](uint32_t x, uint32_t y, uint32_t c) {
    res = x + y + c;
    carry = (res >> 16) & 1;
    overflow = ((~(x ^ y) & (x ^ res)) >> 15) & 1;
    arith = 1;
  };
  auto sub = [&](uint32_t x, uint32_t y, uint32_t c) {
    // For subtraction the wrapped 32-bit result exposes the borrow in bit 16, for example 0 - 1
    // gives 0xFFFFFFFF, carry 1 and an accumulator of 0xFFFF.
    res = x - y - c;
    carry = (res >> 16) & 1;
    overflow = (((x ^ y) & (x ^ res)) >> 15) & 1;
    arith = 1;
  };
  switch (op) {
    case 1: res = q | p; break;
    case 2: res = q & p; break;
    case 3: res = q ^ p; break;
    case 4: sub(q, p, 0); break;
    case 5: add(q, p, 0); break;
    case 6: sub(q, p, other->c); break;
    case 7: add(q, p, other->c); break;
    case 8: sub(q, 1, 0); break;
    case 9: add(q, 1, 0); break;
    case 10: res = (uint16_t)~q; break;
    // Op 11 is an arithmetic right shift keeping bit 15 and putting bit 0 in carry; op 12 rotates
    // left through the other accumulator's carry. Ops 13 and 14 shift left by 2 and 4 filling with
    // ones, and op 15 swaps bytes.
    case 11: res = (uint16_t)((q >> 1) | (q & 0x8000)); carry = q & 1; break;
    case 12: res = (uint16_t)(q << 1 | other->c); carry = q >> 15; break;
    case 13: res = (uint16_t)(q << 2 | 3); break;
    case 14: res = (uint16_t)(q << 4 | 15); break;
    default: res = (uint16_t)(q << 8 | q >> 8); break;
  }
  uint16_t v = (uint16_t)res;
  uint8_t old_ov1 = f->ov1, old_s1 = f->s1;
  f->z = v == 0;
  f->s0 = v >> 15;
  // While ov1 was already set the latched sign s1 keeps its old value; otherwise it follows the
  // new sign.
  f->s1 = old_ov1 ? old_s1 : f->s0;
  if (arith) {
    f->ov0 = (uint8_t)overflow;
    f->c = (uint8_t)carry;
    // A second overflow on top of a latched one clears ov1 only when the sign has come back to the
    // latched sign; otherwise ov1 is set by either overflow.
    f->ov1 = (old_ov1 && f->ov0) ? (f->s0 == f->s1) : (old_ov1 || f->ov0);
  } else {
    // Logical ops clear both overflow flags; carry is cleared too, except for the two shifts,
    // which keep the bit shifted out.
    f->ov0 = f->ov1 = 0;
    f->c = (op == 11 || op == 12) ? (uint8_t)carry : 0;
  }
  *acc = v;
}

// The source is read before the ALU runs, so the ALU sees the same bus value the move stores; the
// move is written after the ALU, so moving into the same accumulator overwrites the ALU result.
static void op_move(Dsp1 *d, uint32_t w) {
  Dsp1Regs *r = &d->r;
  int src = (w >> 4) & 15, dst = w & 15;
  uint16_t bus = read_source(d, src);
  int op = (w >> 16) & 15;
  if (op) alu(d, op, (w >> 20) & 3, (w >> 15) & 1, bus);
  write_destination(d, dst, bus);
  // The dp and rp modifiers are skipped when the move itself wrote that register, so the written
  // value stands.
  if (dst != 4) {
    int lo = r->dp & 15;
    switch ((w >> 13) & 3) {
      case 1: lo = (lo + 1) & 15; break;
      case 2: lo = (lo - 1) & 15; break;
      case 3: lo = 0; break;
      default: break;
    }
    // The low nibble of dp is incremented, decremented or cleared within 0-15, then bits 9-12 of
    // the word are XORed into bits 4-7; for example dp 0x12 with field 3 becomes 0x22.
    r->dp = (uint16_t)((r->dp & ~15) | lo);
    r->dp ^= (uint16_t)(((w >> 9) & 15) << 4);
  }
  if (dst != 5 && (w >> 8) & 1) r->rp = (r->rp - 1) & 0x3FF;
}

// Returns 1 when taken, 0 when not, and -1 for a code it does not know, which the caller treats as
// not taken. Odd codes in the flag range fall through to the switch and also give -1.
static int jump_condition(const Dsp1 *d, int cond) {
  const Dsp1Regs *r = &d->r;
  // Each flag has a pair of even codes, first jumping on clear and then on set; for example 0x080
  // jumps when A.C is 0 and 0x082 when A.C is 1, while 0x084 tests B.C for 0.
  if (cond >= 0x080 && cond <= 0x0AE && !(cond & 1)) {
    int k = (cond - 0x080) >> 1;  // pair index * 2 + set
    int set = k & 1;
    int which = k >> 1;  // 0 A.C, 1 B.C, 2 A.Z, 3 B.Z, 4 A.OV0, 5 B.OV0, 6 A.OV1, 7 B.OV1, 8 A.S0, ...
    const Dsp1Flags *f = (which & 1) ? &d->fb : &d->fa;
    uint8_t flag;
    switch (which >> 1) {
      case 0: flag = f->c; break;
      case 1: flag = f->z; break;
      case 2: flag = f->ov0; break;
      case 3: flag = f->ov1; break;
      case 4: flag = f->s0; break;
      default: flag = f->s1; break;
    }
    return flag == set;
  }
  switch (cond) {
    case 0x0B0: return (r->dp & 15) == 0;
    case 0x0B1: return (r->dp & 15) != 0;
    case 0x0B2: return (r->dp & 15) == 15;
    case 0x0B3: return (r->dp & 15) != 15;
    case 0x0B4: return !r->siack;
    case 0x0B6: return r->siack;
    case 0x0B8: return !r->soack;
    case 0x0BA: return r->soack;
    case 0x0BC: return !r->rqm;
    case 0x0BE: return r->rqm;
    default: return -1;
  }
}

// pc is advanced before the instruction runs, so a call pushes the address after it and a jump or
// return simply overwrites pc. The top two bits select move, move-and-return, jump or
// load-immediate.
static void dsp1_execute_one(Dsp1 *d) {
  Dsp1Regs *r = &d->r;
  uint32_t w = d->program[r->pc & 0x7FF] & 0xFFFFFF;
  uint8_t rqm_before = r->rqm;
  r->pc = (r->pc + 1) & 0x7FF;
  switch (w >> 22) {
    case 0: op_move(d, w); break;
    case 1:
      op_move(d, w);
      r->sp = (r->sp - 1) & 15;
      r->pc = r->stack[r->sp] & 0x7FF;
      break;
    case 2: {
      int cond = (w >> 13) & 0x1FF;
      uint16_t target = (w >> 2) & 0x7FF;
      // Condition 0 jumps to the address held in SO instead of the encoded target.
      if (cond == 0x000) {
        r->pc = r->so & 0x7FF;
      } else if (cond == 0x100 || cond == 0x101) {
        r->pc = target;
      } else if (cond == 0x140 || cond == 0x141) {
        r->stack[r->sp] = r->pc;
        r->sp = (r->sp + 1) & 15;
        r->pc = target;
      } else if (jump_condition(d, cond) == 1) {
        r->pc = target;
      }
      break;
    }
    // Load-immediate places the 16-bit field in bits 6-21 into destination bits 0-3.
    default: write_destination(d, w & 15, (uint16_t)((w >> 6) & 0xFFFF)); break;
  }
  // The multiplier runs after every instruction: M gets the Q15 product of K and L and N its low
  // bits shifted left once, for example K = L = 0x4000 gives M 0x2000 and N 0.
  int32_t product = (int32_t)(int16_t)r->k * (int16_t)r->l;
  r->m = (uint16_t)(product >> 15);
  r->n = (uint16_t)((uint32_t)product << 1);
  d->instructions++;
  // A rising rqm marks the chip becoming ready, so the trace prints the instructions run since the
  // current host stage started.
  if (!rqm_before && r->rqm && trace_enabled()) {
    fprintf(stderr, "[dsp1-timing] command=%02x stage=%u dsp_cycles=%llu\n", d->trace_command, d->trace_stage,
            (unsigned long long)(d->instructions - d->stage_start));
    int in = 0, out = 0;
    // The command byte plus one stage per input word makes trace_stage equal to inputs + 1 exactly
    // when the last input has arrived, so this ready edge measures the command's compute time.
    if (dsp1_hle_command_shape(d->trace_command, &in, &out) && d->trace_stage == in + 1) {
      fprintf(stderr, "[dsp1-compute] command=%02x input=", d->trace_command);
      for (int i = 0; i < d->trace_word_count; i++) fprintf(stderr, "%s%04x", i ? "," : "", d->trace_words[i]);
      fprintf(stderr, " dsp_cycles=%llu\n", (unsigned long long)(d->instructions - d->stage_start));
    }
  }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Firmware-mode host port
// ---------------------------------------------------------------------------------------

static void trace_stage_done(Dsp1 *d) {
  // Each finished host transfer starts a new stage and a new cycle count for the timing trace.
  d->trace_stage++;
  d->stage_start = d->instructions;
}

// In 8-bit mode one read returns the low byte and drops rqm. In 16-bit mode the low byte comes
// first and sets drs, then the high byte drops rqm and drs. The read does not check rqm.
static uint8_t firmware_read(Dsp1 *d) {
  Dsp1Regs *r = &d->r;
  if (r->drc) {
    r->rqm = 0;
    trace_stage_done(d);
    return (uint8_t)r->dr;
  }
  if (!r->drs) {
    r->drs = 1;
    return (uint8_t)r->dr;
  }
  r->rqm = 0;
  r->drs = 0;
  trace_stage_done(d);
  return (uint8_t)(r->dr >> 8);
}

// The byte is taken as a command only when written in 8-bit mode while rqm is set; that starts a
// new trace and is counted in command_counts.
static void firmware_write(Dsp1 *d, uint8_t v) {
  Dsp1Regs *r = &d->r;
  if (r->drc) {
    if (r->rqm) {
      d->command_counts[v]++;
      d->trace_command = v;
      d->trace_stage = 0;
      d->trace_word_count = 0;
    }
    r->rqm = 0;
    r->dr = (uint16_t)((r->dr & 0xFF00) | v);
    trace_stage_done(d);
    return;
  }
  // In 16-bit mode the first byte is the low byte; the word is complete on the second, which then
  // drops rqm and is kept for the trace, up to seven words.
  if (!r->drs) {
    r->drs = 1;
    r->dr = (uint16_t)((r->dr & 0xFF00) | v);
    return;
  }
  r->rqm = 0;
  r->drs = 0;
  r->dr = (uint16_t)(v << 8 | (r->dr & 0xFF));
  if (d->trace_word_count < 7) d->trace_words[d->trace_word_count++] = r->dr;
  trace_stage_done(d);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Firmware-free engine: fixed-point rules and commands
// ---------------------------------------------------------------------------------------

static inline int16_t mul15(int32_t a, int32_t b) { return (int16_t)((a * b) >> 15); }
// Negating -32768 wraps back to -32768 in the cast.
static inline int16_t neg16(int16_t v) { return (int16_t)(-(int32_t)v); }

// The angle scale is 32768 units per half turn; results saturate at 32767 and are truncated toward
// zero.
static int16_t table_sin(int h) {
  double v = sin((double)h * M_PI / 32768.0) * 32768.0;
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return (int16_t)v;
}

// Negative angles use sin(-a) = -sin(a), with 0x8000 returning 0. Otherwise the sine at the
// 256-unit node below a is stepped forward by the node's cosine times the scaled low byte.
int16_t dsp1_hle_sin(int16_t a) {
  if (a < 0) {
    if ((uint16_t)a == 0x8000) return 0;
    return neg16(dsp1_hle_sin(neg16(a)));
  }
  int h = a & 0x7F00;
  int32_t s = table_sin(h);
  int32_t c = table_sin((int16_t)(h + 0x4000));
  int32_t d = ((a & 0xFF) * 102944) >> 15;
  int32_t v = s + ((c * d) >> 15);
  return (int16_t)(v > 0x7FFF ? 0x7FFF : v);
}

// Cosine is even, so the magnitude of the angle is used; 0x8000 gives -0x8000 and the stepped
// value is clamped to -0x7FFF.
int16_t dsp1_hle_cos(int16_t a) {
  if ((uint16_t)a == 0x8000) return -0x8000;
  int b = a < 0 ? -a : a;
  int h = b & 0xFF00;
  int32_t s = table_sin(h);
  int32_t c = table_sin((int16_t)(h + 0x4000));
  int32_t d = ((b & 0xFF) * 102944) >> 15;
  int32_t v = c - ((s * d) >> 15);
  return (int16_t)(v < -0x8000 ? -0x7FFF : v);
}

// Shifts m left until bit 14 differs from the sign bit and subtracts the shift from *exp, so
// callers must initialise *exp. For example 0x0100 becomes 0x4000 with *exp lowered by 6. An
// already normal m keeps *exp; 0 shifts by 15 to 0, and -1 to 0x8000.
void dsp1_hle_normalize(int16_t m, int16_t *coef, int16_t *exp) {
  int sign = ((uint16_t)m >> 15) & 1;
  if ((((uint16_t)m >> 14) & 1) != sign) {
    *coef = m;
    return;
  }
  int shift = -1;
  for (int p = 13; p >= 1 && shift < 0; p--)
    if ((((uint16_t)m >> p) & 1) != sign) shift = 14 - p;
  if (shift < 0) shift = ((m & 1) != sign) ? 14 : 15;
  *coef = (int16_t)((uint16_t)m << shift);
  *exp = (int16_t)(*exp - shift);
}

// Like dsp1_hle_normalize for 32 bits, but *exp is set to the shift rather than adjusted. For
// example 0x00010000 shifts by 13, giving coefficient 0x4000 and exponent 13. A shift of 4 takes
// the coefficient from v shifted right 11 with its low four bits cleared.
void dsp1_hle_normalize_double(int32_t v, int16_t *coef, int16_t *exp) {
  uint32_t u = (uint32_t)v;
  int sign = u >> 31;
  int b = -1;
  for (int p = 29; p >= 1 && b < 0; p--)
    if (((u >> p) & 1) != (uint32_t)sign) b = 29 - p;
  if (b < 0) b = ((u & 1) != (uint32_t)sign) ? 29 : 30;
  if (b == 4) *coef = (int16_t)((v >> 11) & ~0xF);
  else *coef = (int16_t)((int32_t)(u << b) >> 15);
  *exp = (int16_t)b;
}

// Returns i and 1 - e so that i times 2 to the power of the exponent approximates the reciprocal
// of coef times 2 to the exp. A zero coefficient gives 0x7FFF with exponent 0x2F, and -32768 is
// treated as magnitude 32767.
void dsp1_hle_inverse(int16_t coef, int16_t exp, int16_t *inv_coef, int16_t *inv_exp) {
  if (coef == 0) {
    *inv_coef = 0x7FFF;
    *inv_exp = 0x002F;
    return;
  }
  int negative = coef < 0;
  int32_t u = coef == -32768 ? 32767 : (negative ? -coef : coef);
  int32_t e = exp;
  // Brings the magnitude into 0x4000-0x7FFF, lowering the exponent by one per shift.
  while (u < 0x4000) {
    u <<= 1;
    e--;
  }
  int32_t i;
  // Exactly 0x4000 is handled directly, because its reciprocal does not fit as a positive Q15
  // value.
  if (u == 0x4000) {
    if (!negative) {
      i = 0x7FFF;
    } else {
      i = -0x4000;
      e--;
    }
  } else {
    // The first guess rounds 2^29 divided by u with its low seven bits cleared, for example u
    // 0x6000 gives 0x5555. Each Newton step then computes i * (2 - u * i) in Q15.
    int32_t g = u & 0x7FFFFF80;
    i = ((g >> 1) + 0x20000000) / g;
    if (i > 0x7FFF) i = 0x7FFF;
    for (int step = 0; step < 2; step++) {
      int32_t t = (u * i) >> 15;
      i = (int16_t)((i + ((-(i * t)) >> 15)) << 1);
    }
    if (negative) i = -i;
  }
  *inv_coef = (int16_t)i;
  *inv_exp = (int16_t)(1 - e);
}

// Applies an exponent to a coefficient: any positive exponent saturates to plus or minus 0x7FFF (0
// stays 0), a negative one shifts right arithmetically, and shifts beyond 15 give 0.
static int16_t clip(int16_t c, int16_t e) {
  if (e > 0) return c > 0 ? 0x7FFF : (c < 0 ? -0x7FFF : 0);
  if (e < 0) return -e <= 15 ? (int16_t)(c >> -e) : 0;
  return c;
}

// Floor square root of index times 0x3FFF0005 shifted right 6; the two loops correct any rounding
// of the long double root, so the result is exact.
int16_t dsp1_hle_sqrt_node(int index) {
  uint64_t v = ((uint64_t)(int64_t)index * 0x3FFF0005ull) >> 6;
  uint64_t r = (uint64_t)sqrtl((long double)v);
  while (r * r > v) r--;
  while ((r + 1) * (r + 1) <= v) r++;
  return (int16_t)r;
}

// Input and output counts are in 16-bit words; busy is the host-port cycle count after the last
// input, with 0x02 and 0x06 computing theirs instead.
typedef struct Shape {
  uint8_t command, inputs, outputs;
  uint16_t busy;
} Shape;
static const Shape kShapes[] = {
    {0x00, 2, 1, 4}, {0x20, 2, 1, 4}, {0x02, 7, 4, 0},  {0x04, 2, 2, 4},  {0x06, 3, 3, 0},   {0x08, 3, 2, 6},
    {0x0A, 1, 4, 130}, {0x0C, 3, 2, 4}, {0x10, 2, 2, 40}, {0x18, 4, 1, 6}, {0x28, 3, 1, 65}, {0x80, 0, 0, 2},
};
static const Shape *shape_of(uint8_t command) {
  for (const Shape &s : kShapes)
    if (s.command == command) return &s;
  return NULL;
}

// Either output pointer may be NULL; returns 0 for a command not in the table.
int dsp1_hle_command_shape(uint8_t command, int *input_count, int *output_count) {
  const Shape *s = shape_of(command);
  if (!s) return 0;
  if (input_count) *input_count = s->inputs;
  if (output_count) *output_count = s->outputs;
  return 1;
}

// Clears only the fields before input, that is the stored projection and its valid flag, leaving
// buffers, phase and timing alone.
void dsp1_hle_state_reset(Dsp1HleState *state) { memset(state, 0, offsetof(Dsp1HleState, input)); }

// Returns 0, so the engine stops, when the normalized sum is below 0x2000, which includes sums
// that wrapped negative. Shifting by the exponent's low bit makes the remaining exponent even so
// it can be halved.
static int distance(const int16_t *in, int16_t *out) {
  int32_t v = (int32_t)((uint32_t)(in[0] * in[0]) + (uint32_t)(in[1] * in[1]) + (uint32_t)(in[2] * in[2]));
  if (v == 0) {
    out[0] = 0;
    return 1;
  }
  int16_t c, e;
  dsp1_hle_normalize_double(v, &c, &e);
  int32_t m = c >> (e & 1);
  if (m < 0x2000) return 0;
  // The top six bits choose a square-root node and the low nine bits interpolate toward the next
  // one; the result is shifted right by half the exponent.
  int p = m >> 9;
  int32_t lo = dsp1_hle_sqrt_node(p), hi = dsp1_hle_sqrt_node(p + 1);
  int32_t d = lo + (((hi - lo) * (m & 0x1FF)) >> 9);
  if (p & 1) d -= hi - lo;
  out[0] = (int16_t)(d >> (e >> 1));
  return 1;
}

// Stores sines, cosines, the normal, the eye point and normalized distance terms in the state for
// commands 0x0A and 0x06, and sets projection_valid only at the end. Zenith words from 0x3801 to
// 0xC7FF as unsigned are rejected, leaving the projection invalid.
static int projection_parameters(Dsp1HleState *s, const int16_t *in, int16_t *out) {
  s->projection_valid = 0;
  int16_t fx = in[0], fy = in[1], fz = in[2], lfe = in[3], les = in[4], aas = in[5], azs = in[6];
  if ((uint16_t)azs >= 0x3801 && (uint16_t)azs <= 0xC7FF) return 0;
  int16_t sa = dsp1_hle_sin(aas), ca = dsp1_hle_cos(aas), sz = dsp1_hle_sin(azs), cz = dsp1_hle_cos(azs);
  s->sin_azimuth = sa;
  s->cos_azimuth = ca;
  s->sin_zenith = sz;
  s->cos_zenith = cz;
  int16_t nx = mul15(sz, neg16(sa)), ny = mul15(sz, ca), nz = mul15(cz, 0x7FFF);
  s->normal[0] = nx;
  s->normal[1] = ny;
  s->normal[2] = nz;
  // The centre point lies lfe along the normal from the input point, and the eye lies les back
  // from it along the same normal.
  int16_t cx = (int16_t)(fx + mul15(lfe, nx)), cy = (int16_t)(fy + mul15(lfe, ny)), ch = (int16_t)(fz + mul15(lfe, nz));
  s->eye[0] = (int16_t)(cx - mul15(les, nx));
  s->eye[1] = (int16_t)(cy - mul15(les, ny));
  s->eye[2] = (int16_t)(ch - mul15(les, nz));
  s->distance = les;
  // The exponent starts at 0 because dsp1_hle_normalize subtracts its shift from it.
  s->distance_exp = 0;
  dsp1_hle_normalize(les, &s->distance_coef, &s->distance_exp);
  int16_t c, e = 0;
  dsp1_hle_normalize(ch, &c, &e);
  s->centre_coef = c;
  s->centre_exp = e;
  int16_t sc, se;
  dsp1_hle_inverse(cz, 0, &sc, &se);
  dsp1_hle_normalize(mul15(c, sc), &c, &e);
  e = (int16_t)(e + se);
  c = clip(c, e);
  int16_t k = mul15(c, sz);
  int16_t out_cx = (int16_t)(cx + mul15(k, sa));
  int16_t out_cy = (int16_t)(cy - mul15(k, ca));
  // e2 holds the inverse's exponent here, so the following normalize calls lower it by their
  // shifts.
  s->vertical_offset = mul15(les, cz);
  int16_t s2, e2;
  dsp1_hle_inverse(sz, 0, &s2, &e2);
  dsp1_hle_normalize(s->vertical_offset, &c, &e2);
  dsp1_hle_normalize(mul15(c, s2), &c, &e2);
  int16_t vva = clip(neg16(c), e2);
  dsp1_hle_inverse(cz, 0, &s->secant_coef, &s->secant_exp);
  s->projection_valid = 1;
  out[0] = 0;
  out[1] = vva;
  out[2] = out_cx;
  out[3] = out_cy;
  return 1;
}

// Fails, stopping the engine, unless a 0x02 command has left a valid projection; the input word is
// the raster line.
static int raster_line(Dsp1HleState *s, const int16_t *in, int16_t *out) {
  if (!s->projection_valid) return 0;
  int16_t c, e;
  dsp1_hle_inverse((int16_t)(s->vertical_offset + mul15(in[0], s->sin_zenith)), 7, &c, &e);
  e = (int16_t)(e + s->centre_exp);
  int16_t c1 = mul15(c, s->centre_coef);
  int16_t e1 = (int16_t)(e + s->secant_exp);
  dsp1_hle_normalize(c1, &c, &e);
  c = clip(c, e);
  out[0] = mul15(s->cos_azimuth, c);
  out[2] = mul15(c, s->sin_azimuth);
  dsp1_hle_normalize(mul15(s->secant_coef, c1), &c, &e1);
  c = clip(c, e1);
  out[1] = mul15(c, neg16(s->sin_azimuth));
  out[3] = mul15(c, s->cos_azimuth);
  return 1;
}

// Needs a valid projection. The object's offset from the eye is normalized per axis and then
// brought to the smallest exponent r so the three components share one scale.
static int object_projection(Dsp1HleState *s, const int16_t *in, int16_t *out) {
  if (!s->projection_valid) return 0;
  int16_t p[3], e[3];
  for (int i = 0; i < 3; i++) {
    dsp1_hle_normalize_double((int32_t)in[i] - s->eye[i], &p[i], &e[i]);
    e[i] = (int16_t)(e[i] - 1);
  }
  int16_t r = e[0];
  if (e[1] < r) r = e[1];
  if (e[2] < r) r = e[2];
  for (int i = 0; i < 3; i++) {
    int16_t q = (int16_t)(p[i] >> 1);
    int sh = e[i] - r;
    p[i] = sh == 0 ? mul15(q, 0x7FFF) : (sh <= 15 ? (int16_t)(q >> sh) : 0);
  }
  int16_t dot = (int16_t)(-mul15(s->normal[0], p[0]) - mul15(s->normal[1], p[1]) - mul15(s->normal[2], p[2]));
  int sh = 16 - r;
  // The shift is clamped to 63 in either direction so it stays defined for every exponent.
  int64_t val = sh >= 0 ? (int64_t)((uint64_t)(int64_t)dot << (sh > 63 ? 63 : sh)) : (int64_t)dot >> (-sh > 63 ? 63 : -sh);
  // A result of -1 is taken as 0 before halving, and the stored distance is then added as an
  // unsigned value.
  val = val == -1 ? 0 : val >> 1;
  val += (uint16_t)s->distance;
  int16_t c10, e2;
  dsp1_hle_normalize_double((int32_t)val, &c10, &e2);
  int16_t c4, e4;
  dsp1_hle_inverse(c10, 0, &c4, &e4);
  int16_t scale = mul15(c4, s->distance_coef);
  int16_t sa = s->sin_azimuth, ca = s->cos_azimuth, sz = s->sin_zenith, cz = s->cos_zenith;
  int16_t h = (int16_t)(mul15(p[0], mul15(ca, 0x7FFF)) + mul15(p[1], mul15(sa, 0x7FFF)));
  int16_t c, e7 = 0;
  dsp1_hle_normalize(mul15(h, scale), &c, &e7);
  out[0] = clip(c, (int16_t)(e2 + s->distance_exp + e7 - r + 1));
  int16_t v = (int16_t)(mul15(p[0], mul15(cz, neg16(sa))) + mul15(p[1], mul15(cz, ca)) + mul15(p[2], mul15(neg16(sz), 0x7FFF)));
  int16_t e6 = 0;
  dsp1_hle_normalize(mul15(v, scale), &c, &e6);
  out[1] = clip(c, (int16_t)(s->distance_exp + e6 + e2 - r + 1));
  dsp1_hle_normalize(scale, &c, &e4);
  out[2] = clip(c, (int16_t)(e2 + e4 + s->distance_exp - 22));
  return 1;
}

// Succeeds only for a known command with exactly its input count and room for its outputs; NULL
// buffers are allowed only for 0x80. Results are copied to out only on success, and output_count
// stays 0 on failure.
int dsp1_hle_execute_state(Dsp1HleState *state, uint8_t command, const int16_t *in, int input_count,
                           int16_t *out, int capacity, int *output_count) {
  if (output_count) *output_count = 0;
  const Shape *shape = shape_of(command);
  if (!shape || input_count != shape->inputs || capacity < shape->outputs) return 0;
  if (command != 0x80 && (!in || !out)) return 0;
  int16_t res[4] = {0, 0, 0, 0};
  int ok = 1;
  switch (command) {
    case 0x00: res[0] = mul15(in[0], in[1]); break;
    case 0x20: res[0] = (int16_t)(mul15(in[0], in[1]) | 1); break;
    case 0x04:
      res[0] = mul15(in[1], dsp1_hle_sin(in[0]));
      res[1] = mul15(in[1], dsp1_hle_cos(in[0]));
      break;
    case 0x08: {
      // Twice the sum of squares is returned as a 32-bit value split into low word, then high
      // word.
      uint32_t v = 2u * ((uint32_t)(in[0] * in[0]) + (uint32_t)(in[1] * in[1]) + (uint32_t)(in[2] * in[2]));
      res[0] = (int16_t)(v & 0xFFFF);
      res[1] = (int16_t)(v >> 16);
      break;
    }
    case 0x0C: {
      int16_t s = dsp1_hle_sin(in[0]), c = dsp1_hle_cos(in[0]);
      res[0] = (int16_t)(mul15(c, in[1]) + mul15(s, in[2]));
      res[1] = (int16_t)(mul15(c, in[2]) - mul15(s, in[1]));
      break;
    }
    case 0x10: dsp1_hle_inverse(in[0], in[1], &res[0], &res[1]); break;
    case 0x18: {
      uint32_t v = (uint32_t)(in[0] * in[0]) + (uint32_t)(in[1] * in[1]) + (uint32_t)(in[2] * in[2]) -
                   (uint32_t)(in[3] * in[3]);
      res[0] = (int16_t)((int32_t)v >> 15);
      break;
    }
    case 0x28: ok = distance(in, res); break;
    // The projection commands need a state block, so they always fail through dsp1_hle_execute,
    // which passes NULL.
    case 0x02: ok = state && projection_parameters(state, in, res); break;
    case 0x06: ok = state && object_projection(state, in, res); break;
    case 0x0A: ok = state && raster_line(state, in, res); break;
    default: break;  // 0x80
  }
  if (!ok) return 0;
  for (int i = 0; i < shape->outputs; i++) out[i] = res[i];
  if (output_count) *output_count = shape->outputs;
  return 1;
}

int dsp1_hle_execute(uint8_t command, const int16_t *inputs, int input_count, int16_t *outputs, int capacity,
                     int *output_count) {
  return dsp1_hle_execute_state(NULL, command, inputs, input_count, outputs, capacity, output_count);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Firmware-free engine: host port
// ---------------------------------------------------------------------------------------

static uint8_t status_byte(const Dsp1 *d) { return (uint8_t)(status_register(d) >> 8); }

// Overwrites the oldest of the 32 entries once the ring is full.
static void ring_record(Dsp1 *d, uint8_t value, int is_write) {
  Dsp1Access *a = &d->ring[d->ring_count % 32];
  a->time = d->clock.mark;
  a->value = value;
  a->is_write = (uint8_t)is_write;
  a->status = (uint8_t)(d->r.rqm << 7 | d->r.drs << 4 | d->r.drc << 2);
  a->phase = d->hle.phase;
  a->command = d->hle.command;
  a->input_index = d->hle.input_index;
  a->output_index = d->hle.output_index;
  d->ring_count++;
}

// Phase 3 is final until reset or reload: writes are ignored, reads return 0, and rqm stays low so
// the host never sees the chip ready. The dump lists up to 32 accesses, oldest first.
static void hle_stop(Dsp1 *d) {
  Dsp1HleState *h = &d->hle;
  h->phase = 3;
  h->stopped_command = h->command;
  d->r.drc = 1;
  d->r.drs = 0;
  d->r.rqm = 0;
  uint64_t n = d->ring_count < 32 ? d->ring_count : 32;
  for (uint64_t i = d->ring_count - n; i < d->ring_count; i++) {
    const Dsp1Access *a = &d->ring[i % 32];
    fprintf(stderr, "[dsp1-host] master=%llu %c=%02x sr=%02x phase=%u command=%02x input_byte=%u output_byte=%u\n",
            (unsigned long long)a->time, a->is_write ? 'W' : 'R', a->value, a->status, a->phase, a->command,
            a->input_index, a->output_index);
  }
  fprintf(stderr, "[dsp1] HLE stopped on unsupported or invalid command %02x; provide DSP-1 firmware to continue\n",
          h->stopped_command);
}

// Returns to 8-bit mode waiting for a command; rqm is left for the caller and is raised when the
// busy count runs out.
static void hle_to_idle(Dsp1 *d, uint32_t busy) {
  Dsp1HleState *h = &d->hle;
  h->phase = 0;
  h->command = 0;
  h->input_count = h->output_count = h->input_index = h->output_index = 0;
  h->written_during_output = 0;
  d->r.drc = 1;
  d->r.drs = 0;
  h->busy = busy;
}

// Runs the gathered command. Commands with output enter phase 2 in 16-bit mode; those without
// return to idle but keep the command code for the statistics. rqm is raised here and callers that
// add busy time lower it again.
void dsp1_hle_host_port(Dsp1 *d) {
  Dsp1HleState *h = &d->hle;
  // The 0x02 inputs are kept because the busy times for 0x02 and 0x06 depend on them.
  if (h->command == 0x02) memcpy(h->last_parameters, h->input, sizeof h->last_parameters);
  int count = 0;
  if (!dsp1_hle_execute_state(h, h->command, h->input, h->input_count, h->output, 4, &count)) {
    hle_stop(d);
    return;
  }
  h->output_count = (uint8_t)count;
  h->output_index = 0;
  h->written_during_output = 0;
  if (count) {
    h->phase = 2;
    d->r.drc = 0;
  } else {
    uint8_t cmd = h->command;
    hle_to_idle(d, h->busy);
    h->command = cmd;
  }
  d->r.drs = 0;
  d->r.rqm = 1;
}

// Cycle count chosen from the first and sixth parameter words; any other values take 503.
static uint32_t busy_after_parameters(const int16_t *in) {
  uint16_t fx = (uint16_t)in[0], aas = (uint16_t)in[5];
  if (fx == 0x0EE0) return aas == 0x8000 ? 505 : (aas == 0x00C0 ? 517 : 521);
  if (fx == 0x0880) return 529;
  if (fx == 0x0800) return 483;
  return 503;
}

// Cycle count chosen from the last 0x02 parameters and the object's first two words; unmatched
// values take 338.
static uint32_t busy_after_object(const Dsp1HleState *h) {
  uint16_t fx = (uint16_t)h->last_parameters[0], aas = (uint16_t)h->last_parameters[5];
  uint16_t x = (uint16_t)h->input[0], y = (uint16_t)h->input[1];
  if (fx == 0x0EE0) {
    if (x <= 0x0430) return aas == 0x00C0 ? 327 : (aas == 0x8000 ? 339 : 334);
    if (x == 0x0EE0) {
      if (aas == 0x8000) return 321;
      if (aas == 0x00C0) return y == 0x0A50 ? 342 : ((y == 0x0B10 || y == 0x0BD0) ? 346 : 344);
      return y == 0x0BD0 ? 298 : 338;
    }
    if (x == 0x0E60) {
      if (aas == 0x00C0) return (y & 0x80) ? 351 : 353;
      return aas == 0x8000 ? 353 : 356;
    }
    return 338;
  }
  if (fx == 0x0800) return y < 0x0B10 ? 336 : 334;
  return 338;
}

// Two accesses at the same clock mark, with no sync between them, charge 6 busy cycles; if 6 or
// fewer remain the command finishes and rqm rises. For example busy 8 drops to 2.
static void hle_account(Dsp1 *d) {
  Dsp1HleState *h = &d->hle;
  if (h->accessed && h->access_time == d->clock.mark && h->busy) {
    if (h->busy <= 6) {
      h->busy = 0;
      d->r.rqm = 1;
    } else {
      h->busy -= 6;
    }
  }
  h->access_time = d->clock.mark;
  h->accessed = 1;
}

// In phase 0 the byte is a command: unknown codes stop the engine, known ones clear the input
// words. A command without inputs runs at once; the others enter phase 1 in 16-bit mode. Both wait
// 2 cycles.
static void hle_write(Dsp1 *d, uint8_t v) {
  Dsp1HleState *h = &d->hle;
  hle_account(d);
  ring_record(d, v, 1);
  switch (h->phase) {
    case 0: {
      d->command_counts[v]++;
      const Shape *s = shape_of(v);
      h->command = v;
      if (!s) {
        hle_stop(d);
        return;
      }
      h->input_count = s->inputs;
      h->output_count = s->outputs;
      h->input_index = h->output_index = 0;
      h->written_during_output = 0;
      memset(h->input, 0, sizeof h->input);
      if (!s->inputs) {
        dsp1_hle_host_port(d);
        if (h->phase != 3) {
          h->busy = 2;
          d->r.rqm = 0;
        }
      } else {
        h->phase = 1;
        d->r.drc = 0;
        d->r.drs = 0;
        h->busy = 2;
        d->r.rqm = 0;
      }
      return;
    }
    case 1: {
      // Input bytes alternate low then high; drs is set after a low byte. Every completed word
      // costs 2 cycles except the last, which runs the command, for example the fourth byte of
      // command 0x00 starts its 4-cycle busy time.
      int i = h->input_index;
      uint16_t w = (uint16_t)h->input[i / 2];
      w = (i & 1) ? (uint16_t)((w & 0x00FF) | v << 8) : (uint16_t)((w & 0xFF00) | v);
      h->input[i / 2] = (int16_t)w;
      h->input_index++;
      d->r.drs = (i & 1) ? 0 : 1;
      if (i == 2 * h->input_count - 1) {
        dsp1_hle_host_port(d);
        if (h->phase != 3) {
          const Shape *s = shape_of(h->command);
          if (h->command == 0x02) h->busy = busy_after_parameters(h->last_parameters);
          else if (h->command == 0x06) h->busy = busy_after_object(h);
          else h->busy = s ? s->busy : 2;
          d->r.rqm = 0;
        }
      } else if (i & 1) {
        h->busy = 2;
        d->r.rqm = 0;
      }
      return;
    }
    // Writes during output carry no data but advance the byte position; they also cancel the
    // automatic next line of command 0x0A. After the last byte the engine idles with 3 busy
    // cycles.
    case 2: {
      int i = h->output_index;
      h->written_during_output = 1;
      h->output_index++;
      d->r.drs = (i & 1) ? 0 : 1;
      if (i & 1) {
        d->r.rqm = 0;
        if (i == 2 * h->output_count - 1) hle_to_idle(d, 3);
        else h->busy = 2;
      }
      return;
    }
    default: return;
  }
}

// Data comes only in phase 2 while rqm is set; any other read returns 0 and leaves the position
// unchanged, but is still logged.
static uint8_t hle_read(Dsp1 *d) {
  Dsp1HleState *h = &d->hle;
  hle_account(d);
  uint8_t value = 0;
  if (h->phase == 2 && d->r.rqm) {
    int i = h->output_index;
    uint16_t w = (uint16_t)h->output[i / 2];
    value = (i & 1) ? (uint8_t)(w >> 8) : (uint8_t)w;
    h->output_index++;
    d->r.drs = (i & 1) ? 0 : 1;
    if (i & 1) {
      if (i != 2 * h->output_count - 1) {
        h->busy = 2;
        d->r.rqm = 0;
      } else if (h->command == 0x0A && !h->written_during_output) {
        h->input[0] = (int16_t)(h->input[0] + 1);
        dsp1_hle_host_port(d);
        if (h->phase != 3) {
          h->busy = 121;
          d->r.rqm = 0;
        }
      } else {
        hle_to_idle(d, 3);
        d->r.rqm = 0;
      }
    }
  }
  ring_record(d, value, 0);
  return value;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Clock, statistics and snapshot
// ---------------------------------------------------------------------------------------

uint8_t dsp1_read(Dsp1 *d, int select) {
  if (!d) return 0;
  d->host_reads++;
  if (select) return status_byte(d);
  return d->hle_active ? hle_read(d) : firmware_read(d);
}

void dsp1_write(Dsp1 *d, int select, uint8_t value) {
  // Writes to the status select are dropped and not counted.
  if (!d || select) return;
  d->host_writes++;
  if (d->hle_active) hle_write(d, value);
  else firmware_write(d, value);
}

void dsp1_sync(Dsp1 *d, uint64_t master_time) {
  // clock.busy blocks re-entry while the interpreter is running, and the call returns early when
  // no new cycles have arrived.
  if (!d || d->clock.busy) return;
  int64_t before = d->clock.pending;
  coproc_frac_clock_advance(&d->clock, master_time, kDsp1Hz);
  int64_t fresh = d->clock.pending - before;
  if (fresh <= 0) return;
  if (d->hle_active) {
    // In engine mode pending is restored, so no cycles pile up; the fresh cycles only count down
    // busy and raise rqm when it reaches 0.
    d->clock.pending = before;
    Dsp1HleState *h = &d->hle;
    if (h->busy) {
      if ((uint64_t)fresh >= h->busy) {
        h->busy = 0;
        d->r.rqm = 1;
      } else {
        h->busy -= (uint32_t)fresh;
      }
    }
    return;
  }
  // Fresh cycles may only pay back a negative balance, leaving nothing to run.
  if (d->clock.pending <= 0) return;
  d->clock.busy = 1;
  if (!d->firmware_loaded) {
    // The warning prints once per chip; without a program the cycles are dropped so they do not
    // pile up.
    if (d->missing_warnings++ == 0)
      fprintf(stderr,
              "[dsp1] firmware missing; DSP-1 will not execute. Set LUMACART_DSP1_ROM or place "
              "dsp1b.rom/dsp1.rom nearby.\n");
    d->clock.pending = 0;
    d->clock.busy = 0;
    return;
  }
  static bool guard_reported;
  int64_t guard = d->clock.pending + 4096;
  while (d->clock.pending > 0) {
    if (guard-- <= 0) {
      if (!guard_reported) {
        guard_reported = true;
        fprintf(stderr, "[dsp1] sync guard tripped; DSP is not converging\n");
      }
      d->clock.pending = 0;
      break;
    }
    // One instruction per cycle.
    dsp1_execute_one(d);
    d->clock.pending--;
  }
  d->clock.busy = 0;
}

uint8_t dsp1_read_data_ram(Dsp1 *d, uint16_t address) {
  if (!d) return 0;
  // Bit 0 of the address picks the byte and the rest picks one of 256 words, wrapping; for example
  // 0x0203 reads the high byte of word 0x01.
  uint16_t w = d->ram[(address >> 1) & 0xFF];
  return (address & 1) ? (uint8_t)(w >> 8) : (uint8_t)w;
}
void dsp1_write_data_ram(Dsp1 *d, uint16_t address, uint8_t value) {
  if (!d) return;
  uint16_t *w = &d->ram[(address >> 1) & 0xFF];
  *w = (address & 1) ? (uint16_t)((*w & 0x00FF) | value << 8) : (uint16_t)((*w & 0xFF00) | value);
}

int dsp1_firmware_loaded(const Dsp1 *d) { return d ? d->firmware_loaded : 0; }
int dsp1_hle_active(const Dsp1 *d) { return d ? d->hle_active : 0; }
int dsp1_hle_failed(const Dsp1 *d) { return d && d->hle.phase == 3; }
int dsp1_hle_failed_command(const Dsp1 *d) { return d && d->hle.phase == 3 ? d->hle.stopped_command : 0; }
uint64_t dsp1_instructions_executed(const Dsp1 *d) { return d ? d->instructions : 0; }
uint64_t dsp1_host_reads(const Dsp1 *d) { return d ? d->host_reads : 0; }
uint64_t dsp1_host_writes(const Dsp1 *d) { return d ? d->host_writes : 0; }
uint64_t dsp1_command_count(const Dsp1 *d, uint8_t command) { return d ? d->command_counts[command] : 0; }
// Marks the firmware loaded so sync runs the program; hle_active is left as it is.
void dsp1_set_program_word(Dsp1 *d, unsigned index, uint32_t word) {
  if (!d || index >= 2048) return;
  d->program[index] = word & 0xFFFFFF;
  d->firmware_loaded = 1;
}
void dsp1_set_data_rom_word(Dsp1 *d, unsigned index, uint16_t word) {
  if (d && index < 1024) d->data_rom[index] = word;
}
uint16_t dsp1_accumulator(const Dsp1 *d, int which) { return d ? (which ? d->r.b : d->r.a) : 0; }
uint16_t dsp1_pc(const Dsp1 *d) { return d ? d->r.pc : 0; }

// A NULL chip counts as valid. On failure the reason goes to why within cap.
int dsp1_state_valid(const Dsp1 *d, char *why, size_t cap) {
  if (!d) return 1;
  const Dsp1HleState *h = &d->hle;
  const int in_words = (int)(sizeof h->input / sizeof h->input[0]);
  const int out_words = (int)(sizeof h->output / sizeof h->output[0]);
  if (d->r.sp > 15) {
    snprintf(why, cap, "the DSP-1 stack pointer is %u (0-15)", d->r.sp);
    return 0;
  }
  // The engine's byte positions index its word buffers: while it takes input or gives output
  // the position lies inside the command's words, and the counts fit the buffers.
  if (h->phase > 3 || h->input_count > in_words || h->output_count > out_words ||
      (h->phase == 1 && h->input_index >= 2 * h->input_count) ||
      (h->phase == 2 && h->output_index >= 2 * h->output_count)) {
    snprintf(why, cap, "the DSP-1 command engine is in phase %u with %u/%u input and %u/%u output bytes", h->phase,
             h->input_index, 2 * h->input_count, h->output_index, 2 * h->output_count);
    return 0;
  }
  return 1;
}

// The order of these transfers is the snapshot format. Program, data ROM, mode flags, statistics
// and the clock mark are not included.
void dsp1_saveload(Dsp1 *d, SnapshotSerializer *ser) {
  if (!d || !ser) return;
  snapshot_transfer(ser, d->ram, sizeof d->ram);
  snapshot_transfer(ser, &d->r, sizeof d->r);
  snapshot_transfer(ser, &d->fa, sizeof d->fa);
  snapshot_transfer(ser, &d->fb, sizeof d->fb);
  snapshot_transfer(ser, &d->clock.pending, sizeof d->clock.pending);
  uint32_t remainder = (uint32_t)d->clock.remainder;
  snapshot_transfer(ser, &remainder, sizeof remainder);
  // The remainder is carried as 32 bits and reduced below kCoprocMasterHz afterwards, so an
  // out-of-range value cannot reach the clock.
  d->clock.remainder = remainder % kCoprocMasterHz;
  snapshot_transfer(ser, &d->hle, sizeof d->hle);
}
