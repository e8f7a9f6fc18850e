// Sound unit: record, I/O page, timers, the port-write queue and its clock, snapshots.
//
// [SECTION] Boot ROM
// [SECTION] Lifecycle
// [SECTION] Port-write queue
// [SECTION] Cycle step and runs
// [SECTION] S-SMP bus
// [SECTION] Snapshots
#include "hw/apu.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hw/dsp.h"
#include "hw/dsp_hooks.h"
#include "hw/spc.h"
#include "runtime/rtl_links.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "snapshot images are little-endian");
static_assert(offsetof(Apu, zero_tail) + 6 - offsetof(Apu, ram) == kApuSnapshotBlockSize, "");
static_assert(offsetof(Apu, cycle_counter) - offsetof(Apu, ram) == 65540, "");
static_assert(offsetof(Apu, in_ports) - offsetof(Apu, ram) == 65544, "");
static_assert(offsetof(Apu, out_ports) - offsetof(Apu, ram) == 65550, "");
static_assert(offsetof(Apu, timers) - offsetof(Apu, ram) == 65554, "");
static_assert(offsetof(Apu, spc_countdown) - offsetof(Apu, ram) == 65569, "");
static_assert(sizeof(ApuPortWrite) == 16, "");
static_assert(offsetof(Apu, anchor_valid_slot) + 7 - offsetof(Apu, queue) ==
                  kApuPortSchedBlockSize, "");
static_assert(offsetof(Apu, queue_read) - offsetof(Apu, queue) == 16384, "");
static_assert(offsetof(Apu, apu_cycles) - offsetof(Apu, queue) == 16392, "");

// ---------------------------------------------------------------------------------------
// [SECTION] Boot ROM
// ---------------------------------------------------------------------------------------

// The console's IPL: clears the zero page, shows $AA/$BB on ports 0/1, waits for the $CC
// kick, then takes blocks (address in ports 2/3, data byte in port 1 with its index in
// port 0, each index echoed) until a kick with port 1 = 0 jumps to the address.
const uint8_t kApuBootRom[64] = {
    0xCD, 0xEF,        // FFC0 mov x,#$EF
    0xBD,              // FFC2 mov sp,x
    0xE8, 0x00,        // FFC3 mov a,#$00
    0xC6,              // FFC5 mov (x),a
    0x1D,              // FFC6 dec x
    0xD0, 0xFC,        // FFC7 bne $FFC5
    0x8F, 0xAA, 0xF4,  // FFC9 mov $F4,#$AA
    0x8F, 0xBB, 0xF5,  // FFCC mov $F5,#$BB
    0x78, 0xCC, 0xF4,  // FFCF cmp $F4,#$CC
    0xD0, 0xFB,        // FFD2 bne $FFCF
    0x2F, 0x19,        // FFD4 bra $FFEF
    0xEB, 0xF4,        // FFD6 mov y,$F4
    0xD0, 0xFC,        // FFD8 bne $FFD6
    0x7E, 0xF4,        // FFDA cmp y,$F4
    0xD0, 0x0B,        // FFDC bne $FFE9
    0xE4, 0xF5,        // FFDE mov a,$F5
    0xCB, 0xF4,        // FFE0 mov $F4,y
    0xD7, 0x00,        // FFE2 mov [$00]+y,a
    0xFC,              // FFE4 inc y
    0xD0, 0xF3,        // FFE5 bne $FFDA
    0xAB, 0x01,        // FFE7 inc $01
    0x10, 0xEF,        // FFE9 bpl $FFDA
    0x7E, 0xF4,        // FFEB cmp y,$F4
    0x10, 0xEB,        // FFED bpl $FFDA
    0xBA, 0xF6,        // FFEF movw ya,$F6
    0xDA, 0x00,        // FFF1 movw $00,ya
    0xBA, 0xF4,        // FFF3 movw ya,$F4
    0xC4, 0xF4,        // FFF5 mov $F4,a
    0xDD,              // FFF7 mov a,y
    0x5D,              // FFF8 mov x,a
    0xD0, 0xDB,        // FFF9 bne $FFD6
    0x1F, 0x00, 0x00,  // FFFB jmp [$0000+x]
    0xC0, 0xFF,        // FFFE reset vector
};

// ---------------------------------------------------------------------------------------
// [SECTION] Lifecycle
// ---------------------------------------------------------------------------------------

Apu *apu_init(void) {
  Apu *apu = (Apu *)calloc(1, sizeof(Apu));
  if (!apu) return nullptr;
  apu->spc = spc_init(apu);
  apu->dsp = dsp_init(apu->ram);
  if (!apu->spc || !apu->dsp) {
    apu_free(apu);
    return nullptr;
  }
  apu_clearPortQueue(apu);
  return apu;
}

void apu_free(Apu *apu) {
  if (!apu) return;
  spc_free(apu->spc);
  dsp_free(apu->dsp);
  free(apu);
}

void apu_reset(Apu *apu) {
  apu->rom_enabled = 1;  // the S-SMP fetches its reset vector through the boot ROM
  spc_reset(apu->spc);
  dsp_reset(apu->dsp);
  memset(apu->ram, 0, sizeof(apu->ram));
  apu->dsp_address = 0;
  apu->cycle_counter = 0;
  memset(apu->in_ports, 0, sizeof(apu->in_ports));
  memset(apu->out_ports, 0, sizeof(apu->out_ports));
  apu->reg_f8 = apu->reg_f9 = 0;
  memset(apu->timers, 0, sizeof(apu->timers));
  apu->spc_countdown = 7;
  apu->apu_cycles = 0;
  apu_clearPortQueue(apu);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Port-write queue
// ---------------------------------------------------------------------------------------

void apu_clearPortQueue(Apu *apu) {
  apu->queue_read = apu->queue_write = 0;
  apu->anchor_guest = apu->anchor_apu = 0;
  apu->last_guest_stamp = apu->last_apu_stamp = 0;
  apu->anchor_valid = 0;
}

void apu_writePortNow(Apu *apu, uint8_t port, uint8_t value) {
  apu->in_ports[port & 3] = value;
  g_rtl_host.audio_trace_on_cpu_port_apply(port & 3, value);
}

uint32_t apu_portQueueDepth(const Apu *apu) { return apu->queue_write - apu->queue_read; }

int apu_schedulePortWrite(Apu *apu, uint8_t port, uint8_t value, uint64_t guest_stamp) {
  if (apu_portQueueDepth(apu) >= kApuPortQueueSize) return 0;
  uint64_t mapped = guest_stamp + apu->anchor_apu - apu->anchor_guest;
  // No anchor yet, guest time went backwards, or the unit already ran past that moment:
  // the write lands now and the mapping restarts from it.
  if (!apu->anchor_valid || guest_stamp < apu->last_guest_stamp ||
      guest_stamp < apu->anchor_guest || mapped < apu->apu_cycles) {
    apu->anchor_guest = guest_stamp;
    apu->anchor_apu = apu->apu_cycles;
    apu->anchor_valid = 1;
    mapped = apu->apu_cycles;
  }
  uint64_t stamp = mapped > apu->last_apu_stamp ? mapped : apu->last_apu_stamp;
  ApuPortWrite *w = &apu->queue[apu->queue_write & (kApuPortQueueSize - 1)];
  w->stamp = stamp;
  w->port = port & 3;
  w->value = value;
  apu->queue_write++;
  apu->last_guest_stamp = guest_stamp;
  apu->last_apu_stamp = stamp;
  return 1;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Cycle step and runs
// ---------------------------------------------------------------------------------------

static inline void apu_timer_tick(ApuTimer *t) {
  if (!t->enabled) return;
  t->divider++;
  if (t->divider == t->target) {
    t->divider = 0;
    t->counter = (t->counter + 1) & 15;
  }
}

static inline void apu_timer_step(ApuTimer *t, uint8_t reload) {
  if (t->countdown == 0) {
    t->countdown = reload;
    apu_timer_tick(t);
  } else {
    t->countdown--;
  }
}

// The start of a cycle: the port writes due are applied, then the S-SMP steps (a new
// instruction, or one more cycle of the one in progress).
static inline void apu_cycle_start(Apu *apu) {
  while (apu->queue_read != apu->queue_write) {
    const ApuPortWrite *w = &apu->queue[apu->queue_read & (kApuPortQueueSize - 1)];
    if (w->stamp > apu->apu_cycles) break;
    apu->in_ports[w->port & 3] = w->value;
    g_rtl_host.audio_trace_on_cpu_port_apply(w->port & 3, w->value);
    apu->queue_read++;
  }
  if (apu->spc_countdown == 0) {
    apu->spc_countdown = (uint8_t)(spc_runOpcode(apu->spc) - 1);
  } else {
    apu->spc_countdown--;
  }
}

void apu_cycle(Apu *apu) {
  apu_cycle_start(apu);
  if ((apu->cycle_counter & 31) == 0) dsp_cycle(apu->dsp);
  apu_timer_step(&apu->timers[0], 127);
  apu_timer_step(&apu->timers[1], 127);
  apu_timer_step(&apu->timers[2], 15);
  apu->cycle_counter++;
  apu->apu_cycles++;
}

// `n` timer steps at once: the prescaler ticks whenever its countdown is 0 at a step.
static inline void apu_timer_steps(ApuTimer *t, uint8_t reload, uint32_t n) {
  if (n <= t->countdown) {
    t->countdown = (uint8_t)(t->countdown - n);
    return;
  }
  uint32_t after = n - t->countdown - 1;  // steps after the first tick
  uint32_t ticks = 1 + after / (reload + 1u);
  t->countdown = (uint8_t)(reload - after % (reload + 1u));
  if (!t->enabled) return;
  for (uint32_t i = 0; i < ticks; i++) apu_timer_tick(t);
}

void apu_run_cycles(Apu *apu, uint64_t n) {
  while (n) {
    // One cycle as apu_cycle starts it (the port writes due, the S-SMP's step), then the
    // cycles the instruction in progress still owes, up to the next due port write: the S-DSP
    // and the timers run through the cycle and those without a cycle-by-cycle walk (their
    // steps come after the S-SMP's in apu_cycle too).
    apu_cycle_start(apu);
    n--;
    uint64_t k = apu->spc_countdown < n ? apu->spc_countdown : n;
    if (apu->queue_read != apu->queue_write) {
      uint64_t stamp = apu->queue[apu->queue_read & (kApuPortQueueSize - 1)].stamp;
      uint64_t next = apu->apu_cycles + 1;
      uint64_t room = stamp > next ? stamp - next : 0;
      if (room < k) k = room;
    }
    uint32_t span = (uint32_t)k + 1;
    uint32_t first = apu->cycle_counter;
    // S-DSP steps fall on the cycles whose counter has its low five bits clear.
    uint32_t to_next = (32u - (first & 31u)) & 31u;
    for (uint32_t at = to_next; at < span; at += 32) dsp_cycle(apu->dsp);
    apu_timer_steps(&apu->timers[0], 127, span);
    apu_timer_steps(&apu->timers[1], 127, span);
    apu_timer_steps(&apu->timers[2], 15, span);
    apu->spc_countdown = (uint8_t)(apu->spc_countdown - k);
    apu->cycle_counter = first + span;
    apu->apu_cycles += span;
    n -= k;
  }
}

int apu_runUntilPortQueueEmpty(Apu *apu, uint64_t budget) {
  for (uint64_t n = 0; n < budget && apu_portQueueDepth(apu) != 0; n++) apu_cycle(apu);
  return apu_portQueueDepth(apu) == 0;
}

int apu_runToGuestCycle(Apu *apu, uint64_t guest_target, uint64_t budget) {
  if (!apu->anchor_valid || guest_target < apu->anchor_guest) return 1;
  uint64_t target = guest_target + apu->anchor_apu - apu->anchor_guest;
  if (target < apu->last_apu_stamp) target = apu->last_apu_stamp;
  if (apu->apu_cycles < target) {
    uint64_t n = target - apu->apu_cycles;
    if (n > budget) n = budget;
    apu_run_cycles(apu, n);
    budget -= n;
  }
  for (;;) {
    bool due = apu->queue_read != apu->queue_write &&
               apu->queue[apu->queue_read & (kApuPortQueueSize - 1)].stamp <= target;
    if (!due && apu->apu_cycles >= target) return 1;
    if (budget == 0) return 0;
    apu_cycle(apu);
    budget--;
  }
}

int apu_waitForTransferReady(Apu *apu, uint8_t port, uint8_t value, uint64_t budget) {
  for (;;) {
    if (apu->out_ports[0] == 0xAA && apu->out_ports[1] == 0xBB) return 1;
    if (budget == 0) return 0;
    if (apu->in_ports[port & 3] != value) apu_writePortNow(apu, port, value);
    apu_cycle(apu);
    budget--;
  }
}

int apu_finishHleTransfer(Apu *apu, uint16_t start_address, uint64_t budget) {
  apu_writePortNow(apu, 2, (uint8_t)start_address);
  apu_writePortNow(apu, 3, (uint8_t)(start_address >> 8));
  apu_writePortNow(apu, 1, 0);
  apu_writePortNow(apu, 0, 0xCC);
  while (apu->out_ports[0] != 0xCC) {
    if (budget == 0) return 0;
    apu_cycle(apu);
    budget--;
  }
  memset(apu->in_ports, 0, sizeof(apu->in_ports));
  return 1;
}

// ---------------------------------------------------------------------------------------
// [SECTION] S-SMP bus
// ---------------------------------------------------------------------------------------

uint8_t apu_cpuRead(Apu *apu, uint16_t address) {
  if ((address & 0xFFF0) == 0x00F0) {
    switch (address) {
      case 0xF2: return apu->dsp_address;
      case 0xF3: return dsp_read(apu->dsp, apu->dsp_address & 0x7F);
      case 0xF4: case 0xF5: case 0xF6: case 0xF7: {
        uint8_t v = apu->in_ports[address - 0xF4];
        g_rtl_host.audio_trace_on_spc_port_read(address - 0xF4, v);
        return v;
      }
      case 0xF8: return apu->reg_f8;
      case 0xF9: return apu->reg_f9;
      case 0xFD: case 0xFE: case 0xFF: {
        ApuTimer *t = &apu->timers[address - 0xFD];
        uint8_t v = t->counter;
        t->counter = 0;
        return v;
      }
      default: return 0;  // $F0, $F1, $FA-$FC read as 0
    }
  }
  if (address >= 0xFFC0 && apu->rom_enabled) return kApuBootRom[address - 0xFFC0];
  return apu->ram[address];
}

void apu_cpuWrite(Apu *apu, uint16_t address, uint8_t value) {
  if ((address & 0xFFF0) == 0x00F0) {
    switch (address) {
      case 0xF1:
        for (int t = 0; t < 3; t++) {
          uint8_t on = (value >> t) & 1;
          if (on && !apu->timers[t].enabled) {
            apu->timers[t].divider = 0;
            apu->timers[t].counter = 0;
          }
          apu->timers[t].enabled = on;
        }
        if (value & 0x10) apu->in_ports[0] = apu->in_ports[1] = 0;
        if (value & 0x20) apu->in_ports[2] = apu->in_ports[3] = 0;
        apu->rom_enabled = value >> 7;
        break;
      case 0xF2: apu->dsp_address = value; break;
      case 0xF3:
        if (apu->dsp_address < 0x80) dsp_write(apu->dsp, apu->dsp_address, value);
        break;
      case 0xF4: case 0xF5: case 0xF6: case 0xF7:
        apu->out_ports[address - 0xF4] = value;
        g_rtl_host.audio_trace_on_spc_port_write(address - 0xF4, value);
        break;
      case 0xF8: apu->reg_f8 = value; break;
      case 0xF9: apu->reg_f9 = value; break;
      case 0xFA: case 0xFB: case 0xFC: apu->timers[address - 0xFA].target = value; break;
      default: break;  // $F0, $FD-$FF
    }
  }
  apu->ram[address] = value;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Snapshots
// ---------------------------------------------------------------------------------------

void apu_port_sched_save(const Apu *apu, void *block) {
  if (!apu || !block) return;
  uint8_t *out = (uint8_t *)block;
  memcpy(out, apu->queue, kApuPortSchedBlockSize);
  for (int i = 0; i < kApuPortQueueSize; i++) memset(out + i * 16 + 10, 0, 6);
  memset(out + kApuPortSchedBlockSize - 7, 0, 7);
}

void apu_port_sched_restore(Apu *apu, const void *block) {
  if (!apu || !block) return;
  memcpy(apu->queue, block, kApuPortSchedBlockSize);
  for (int i = 0; i < kApuPortQueueSize; i++) {
    apu->queue[i].port &= 3;
    memset(apu->queue[i].zero, 0, sizeof(apu->queue[i].zero));
  }
  apu->anchor_valid = apu->anchor_valid != 0;
  memset(apu->anchor_valid_slot, 0, sizeof(apu->anchor_valid_slot));
}

int apu_state_valid(const Apu *apu, char *why, size_t cap) { return dsp_state_valid(apu->dsp, why, cap); }

int apu_port_sched_valid(const void *block, char *why, size_t cap) {
  uint32_t cursors[2];  // read, write
  memcpy(cursors, (const uint8_t *)block + offsetof(Apu, queue_read) - offsetof(Apu, queue), sizeof cursors);
  const uint32_t depth = cursors[1] - cursors[0];
  if (depth > kApuPortQueueSize) {
    snprintf(why, cap, "the sound-port queue holds %u writes (at most %d)", depth, (int)kApuPortQueueSize);
    return 0;
  }
  return 1;
}

void apu_saveload(Apu *apu, SnapshotSerializer *ser) {
  memset(apu->zero_a, 0, sizeof(apu->zero_a));
  memset(apu->zero_tail, 0, sizeof(apu->zero_tail));
  snapshot_transfer(ser, apu->ram, kApuSnapshotBlockSize);
  memset(apu->zero_a, 0, sizeof(apu->zero_a));
  memset(apu->zero_tail, 0, sizeof(apu->zero_tail));
  dsp_saveload(apu->dsp, ser);
  spc_saveload(apu->spc, ser);
}
