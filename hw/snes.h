// The emulated console record: the units it owns, the work-RAM port, the joypad latches, the
// CPU I/O register file of $4200-$421F and the console's timing (master clock and beam).
//
// The generated code keeps its own master clock in g_cpu; the console trails it and is brought
// forward lazily by snes_sync_master_clock, which walks the beam line by line and fires the
// events on the way: HDMA at dot 1,024 of lines 0-224, the H/V timer IRQ, the auto-joypad read
// at the start of line 225 and the frame wrap with HDMA initialisation.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "base/snapshot_serializer.h"

struct Apu;
struct Ppu;
struct Dma;
struct Cart;

enum {
  kSnesDotsPerLine = 1364,
  kSnesLinesPerFrame = 262,
  kSnesMasterPerFrame = kSnesDotsPerLine * kSnesLinesPerFrame,  // 357,368
  kSnesLastVisibleLine = 224,
  kSnesHdmaDot = 1024,
  kSnesAutoJoypadLine = 225,
  kSnesAutoJoypadBusy = 4224,
};

// The console's own 65816 register file. Field order and sizes are the 24-byte snapshot image.
typedef struct Cpu {
  uint16_t a, x, y, sp, pc, dp;
  uint8_t k, db;
  uint8_t c, z, v, n, i, d, xf, mf, e;
  uint8_t reserved;
} Cpu;
static_assert(sizeof(Cpu) == 24, "Cpu must stay a 24-byte image");

// The timing block, saved as one 96-byte piece in snapshots. Offsets are part of the format.
typedef struct SnesTiming {
  uint16_t h_pos;                 // beam dot: master cycles into the line, 0-1363
  uint16_t v_pos;                 // beam line, 0-261
  uint32_t reserved0;
  double apu_catchup_debt;        // S-SMP cycles owed to the sound unit
  uint8_t h_irq_enabled;          // NMITIMEN bit 4
  uint8_t v_irq_enabled;          // NMITIMEN bit 5
  uint8_t nmi_enabled;            // NMITIMEN bit 7
  uint8_t reserved1;
  uint16_t htime;                 // 9 bits
  uint16_t vtime;                 // 9 bits
  uint8_t nmi_flag;               // RDNMI bit 7
  uint8_t irq_flag;               // TIMEUP bit 7
  uint16_t reserved2;
  // Statistics: counted only, nothing depends on them.
  uint32_t irqs_raised;
  uint32_t irq_missed_frames;
  uint16_t irq_missed_vtime;
  uint8_t irq_fired_this_frame;
  uint8_t reserved3;
  uint32_t irq_points_passed;
  uint32_t irq_passed_key;        // dot target + line * 65,536
  uint16_t irq_passed_line;
  uint16_t irq_passed_by;
  uint32_t vtime_late_writes;
  uint16_t vtime_late_value;
  uint16_t vtime_late_line;
  uint8_t reserved4[20];
  uint8_t in_vblank;
  uint8_t hdma_beam_off;
  uint8_t auto_joypad_enabled;    // NMITIMEN bit 0
  uint8_t reserved5;
  uint16_t auto_joypad_busy;      // master cycles left of the auto-joypad read
  uint8_t wrio_latch_bit;         // WRIO bit 7 as last written
  uint8_t multiplicand;           // WRMPYA
  uint16_t mult_result;           // RDMPY: product or remainder
  uint16_t dividend;              // WRDIV
  uint16_t div_result;            // RDDIV: quotient
  uint16_t reserved6;
} SnesTiming;
static_assert(sizeof(SnesTiming) == 96, "the timing block is a 96-byte image");
static_assert(offsetof(SnesTiming, apu_catchup_debt) == 8 && offsetof(SnesTiming, htime) == 20 &&
                  offsetof(SnesTiming, nmi_flag) == 24 && offsetof(SnesTiming, irqs_raised) == 28 &&
                  offsetof(SnesTiming, irq_fired_this_frame) == 38 &&
                  offsetof(SnesTiming, irq_points_passed) == 40 &&
                  offsetof(SnesTiming, vtime_late_writes) == 52 && offsetof(SnesTiming, in_vblank) == 80 &&
                  offsetof(SnesTiming, auto_joypad_busy) == 84 &&
                  offsetof(SnesTiming, wrio_latch_bit) == 86 && offsetof(SnesTiming, mult_result) == 88 &&
                  offsetof(SnesTiming, div_result) == 92,
              "timing block offsets are part of the snapshot format");

typedef struct Snes {
  Cpu *cpu;
  struct Apu *apu;
  struct Ppu *ppu;
  struct Dma *dma;
  struct Cart *cart;
  uint16_t pad1, pad2;            // SnesPadBits of ports 1 and 2, written by the frame driver
  uint8_t joypad_strobe;          // bit 0 of the last $4016 write
  uint8_t joypad_read_count1, joypad_read_count2;  // serial reads since the latch, 0-16
  uint16_t joypad_latched1, joypad_latched2;
  uint8_t intermediate_frame;     // set by run-ahead during frames it will discard
  uint32_t wram_port_addr;        // 17 bits, $2181-$2183
  uint8_t *ram;                   // the 128 KB work RAM
  uint64_t master_clock;
  SnesTiming timing;
} Snes;

extern Snes *g_snes;
extern Cpu *g_snes_cpu;
// Frames completed since the last reset; advanced by the frame driver.
extern int32_t snes_frame_counter;
// While non-zero, snes_sync_master_clock and the $420B path leave the beam alone.
extern uint32_t g_snes_beam_hold;

// Builds the console over `ram` (131,072 bytes): Cpu, Apu, Dma, Ppu and Cart in that order.
// Returns NULL when memory runs out.
Snes *snes_init(uint8_t *ram);
// Frees every unit and the record. NULL is accepted.
void snes_free(Snes *snes);
// Power-on state of every unit; `hard` also clears work RAM. The master clock, statistics,
// pad words, the beam-HDMA switch and the intermediate-frame flag are kept.
void snes_reset(Snes *snes, bool hard);
// The console stream of a snapshot, both directions; afterwards the Cpu's E flag is 0.
void snes_saveload(Snes *snes, SnapshotSerializer *ser);
// After snes_saveload has loaded a stream: 1 when every unit holds only values it can run with
// (the beam inside its frame, then dma_state_valid, apu_state_valid, ppu_state_valid and
// cart_state_valid), else 0 with the first fault described in why. A snapshot that fails is
// refused whole.
int snes_state_valid(const Snes *snes, char *why, size_t cap);
// Sets the snapshot version every *_saveload reads; 0 means 7 (the initial value).
void snes_saveload_set_version(uint32_t version);
uint32_t snes_saveload_get_version(void);

// A zeroed register file, or NULL when memory runs out.
Cpu *cpu_init(void);
void cpu_free(Cpu *cpu);
void cpu_reset(Cpu *cpu);
void cpu_saveload(Cpu *cpu, SnapshotSerializer *ser);
// P from the flag bytes: C bit 0, Z 1, I 2, D 3, X 4, M 5, V 6, N 7.
uint8_t cpu_getFlags(const Cpu *cpu);
// Sets the flag bytes from P; emulation mode forces X = M = 1 and S into page 1; with E set or
// P bit 4 set the high bytes of X and Y are cleared.
void cpu_setFlags(Cpu *cpu, uint8_t p);

// Walks the beam `cycles` master cycles forward and returns the cycles consumed, which fall
// short only when a timer IRQ fired (the beam then stands one dot past the IRQ point).
// `events` enables HDMA, the timer IRQ and HDMA initialisation; the auto-joypad read and the
// line and frame wrap happen either way. The master clock is not touched.
uint32_t snes_stepBeam(Snes *snes, uint32_t cycles, bool events);
// Brings the console's master clock and beam to `target`. A target behind the clock moves the
// clock back without stepping; a timer IRQ on the way stops the clock at the IRQ point.
void snes_sync_master_clock(Snes *snes, uint64_t target);
// The timer IRQ point of line `v`: true with the target dot in *t when one applies there.
static inline bool snes_irq_point(const SnesTiming *tm, uint32_t v, uint32_t *t) {
  if (tm->h_irq_enabled) {
    *t = tm->htime * 4u;
    if (*t >= kSnesDotsPerLine) return false;
    return !tm->v_irq_enabled || v == tm->vtime;
  }
  if (tm->v_irq_enabled) {
    *t = 0;
    return v == tm->vtime;
  }
  return false;
}

// A span that stays inside the line, starts past dot 0 (the auto-joypad point), ends before
// the HDMA dot of a visible line and meets no timer-IRQ point: the stepper would only move the
// dot and count down the auto-joypad busy time.
static inline bool snes_quiet_span(const SnesTiming *tm, uint64_t n) {
  uint32_t h = tm->h_pos, v = tm->v_pos;
  if (h == 0 || n >= kSnesDotsPerLine - h) return false;
  if (v <= kSnesLastVisibleLine && h < kSnesHdmaDot && h + n >= kSnesHdmaDot) return false;
  uint32_t t;
  if ((tm->h_irq_enabled || tm->v_irq_enabled) && snes_irq_point(tm, v, &t)) return false;
  return true;
}

// What snes_sync_master_clock does over a quiet span up to target (past the clock).
static inline void snes_quiet_advance(Snes *snes, uint64_t target) {
  SnesTiming *tm = &snes->timing;
  uint64_t remaining = target - snes->master_clock;
  if (tm->auto_joypad_busy)
    tm->auto_joypad_busy = (uint16_t)(tm->auto_joypad_busy > remaining ? tm->auto_joypad_busy - remaining : 0);
  tm->h_pos = (uint16_t)(tm->h_pos + remaining);
  tm->in_vblank = tm->v_pos > kSnesLastVisibleLine;
  snes->master_clock = target;
}

// snes_sync_master_clock with its quiet span (the common case of one instruction) inline.
static inline void snes_sync_master_clock_inline(Snes *snes, uint64_t target) {
  if (!g_snes_beam_hold && target > snes->master_clock && snes_quiet_span(&snes->timing, target - snes->master_clock)) {
    snes_quiet_advance(snes, target);
    return;
  }
  snes_sync_master_clock(snes, target);
}

// One stepper call with events on; the master clock advances by what was consumed, returned.
// Called from inside a beam walk (a coprocessor catch-up during HDMA) it steps nothing: 0.
uint32_t snes_advance_master_cycles(Snes *snes, uint32_t cycles);
void snes_beam_hold(uint32_t flag);
void snes_set_hdma_beam_enabled(Snes *snes, bool on);
// Master cycles until dot 0 of `line`; 0 without a console, for lines above 261, or when the beam
// is at dot 0 of that line.
uint64_t snes_master_clocks_until_line(const Snes *snes, int line);
// Master cycles until the next timer IRQ point; 0 when none applies or the IRQ flag is set.
uint64_t snes_master_clocks_until_irq(const Snes *snes);
// 1 with the absolute time of the next timer IRQ point in *out (a point at the current dot
// counts as now); 0 when there is none.
int snes_next_irq_master(const Snes *snes, uint64_t now, uint64_t *out);
// Runs the sound unit by its catch-up debt (at most 10,000 S-SMP cycles per call).
void snes_catchupApu(Snes *snes);
// Totals of snes_catchupApu: calls and cycles; NULL outputs are skipped.
void snes_catchup_stats(uint64_t *calls, uint64_t *cycles);
// The 16 bits of `word` in reverse order: a SnesPadBits word in auto-joypad register layout.
uint16_t SwapInputBits(uint16_t word);
