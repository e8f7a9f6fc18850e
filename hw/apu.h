// The sound unit: 64 KB of audio RAM, the S-SMP processor (hw/spc.h) that runs the sound
// driver, the S-DSP (hw/dsp.h) that renders stereo frames from that RAM, the I/O page
// $F0-$FF with its three timers, the four ports in each direction and the 64-byte boot ROM.
//
// The emulated 65816 never steps the unit directly. A CPU write to a sound port is placed
// in a queue of time-stamped writes; each queued write reaches the S-SMP side at the APU
// cycle that corresponds to the guest time the CPU made it. The runtime's pacing decides
// how far the unit runs and with which guest stamps; this module maps those stamps onto
// its own cycle count.
//
// Threads: nothing here locks. Every call made while the emulation runs must be made
// between RtlApuLock and RtlApuUnlock, because the audio thread drains the S-DSP ring.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "base/snapshot_serializer.h"

typedef struct Spc Spc;
typedef struct Dsp Dsp;

enum {
  kApuRamSize = 0x10000,
  kApuPortQueueSize = 1024,          // pending CPU-to-sound writes at most
  kApuSnapshotBlockSize = 65576,     // audio RAM + the 40 bytes of I/O state
  kApuPortSchedBlockSize = 16440,    // the queue image of apu_port_sched_save
  kApuCyclesPerFrame = 17088,        // S-SMP cycles per emulated video frame
};

// The standard IPL boot ROM, mapped at $FFC0-$FFFF while Apu.rom_enabled is set.
extern const uint8_t kApuBootRom[64];

typedef struct ApuTimer {
  uint8_t countdown;  // cycles left until the next tick of the prescaler
  uint8_t divider;    // ticks counted towards the target
  uint8_t target;     // $FA/$FB/$FC; 0 means 256 ticks
  uint8_t counter;    // 4-bit output read (and cleared) at $FD/$FE/$FF
  uint8_t enabled;
} ApuTimer;

typedef struct ApuPortWrite {
  uint64_t stamp;     // APU cycle at which the write becomes visible to the S-SMP
  uint8_t port;       // 0-3
  uint8_t value;
  uint8_t zero[6];
} ApuPortWrite;

// Field order is fixed: `ram` up to `zero_tail` is the snapshot block, byte for byte, and
// `queue` up to `anchor_valid_slot` is the execution-state image of the queue.
typedef struct Apu {
  Spc *spc;
  Dsp *dsp;
  uint8_t ram[kApuRamSize];
  uint8_t rom_enabled;        // boot ROM visible at $FFC0-$FFFF; bit 7 of $F1
  uint8_t dsp_address;        // last value written to $F2
  uint8_t zero_a[2];
  uint32_t cycle_counter;     // S-SMP cycles since reset; low 5 bits pace the S-DSP
  uint8_t in_ports[4];        // CPU-to-sound: what the S-SMP reads at $F4-$F7
  uint8_t reg_f8, reg_f9;
  uint8_t out_ports[4];       // sound-to-CPU: what the CPU reads at $2140-$2143
  ApuTimer timers[3];
  uint8_t spc_countdown;      // cycles still owed by the instruction in progress
  uint8_t zero_tail[6];

  ApuPortWrite queue[kApuPortQueueSize];
  uint32_t queue_read, queue_write;  // count up without bound; slot = index & 1023
  uint64_t apu_cycles;               // apu_cycle calls since reset: the queue's clock
  uint64_t anchor_guest, anchor_apu; // APU stamp = guest + anchor_apu - anchor_guest
  uint64_t last_guest_stamp, last_apu_stamp;
  uint8_t anchor_valid;
  uint8_t anchor_valid_slot[7];
} Apu;

// Allocates a zeroed unit with its S-SMP and its S-DSP over the unit's audio RAM, queue
// empty and no anchor. Call apu_reset before running it. Returns NULL when out of memory.
Apu *apu_init(void);
// Frees the S-SMP, the S-DSP and the record. NULL is ignored.
void apu_free(Apu *apu);
// Power-on state: boot ROM enabled, S-SMP reset through the boot ROM's vector, S-DSP reset,
// audio RAM, ports, timers, queue and anchor cleared, the S-SMP owing 7 cycles.
void apu_reset(Apu *apu);

// Empties the port-write queue and forgets the anchor; the APU cycle count is kept.
void apu_clearPortQueue(Apu *apu);
// Sets CPU-to-sound port (port & 3) at once, bypassing the queue.
void apu_writePortNow(Apu *apu, uint8_t port, uint8_t value);
// Pending queued writes.
uint32_t apu_portQueueDepth(const Apu *apu);
// Queues a CPU write made at guest time `guest_stamp` (the runtime's APU-time view of the
// CPU clock). The write is stamped with the APU cycle that guest time maps to, never
// earlier than the present APU cycle nor than the previous write's stamp. Returns 0 and
// stores nothing when kApuPortQueueSize writes are pending; 1 otherwise.
int apu_schedulePortWrite(Apu *apu, uint8_t port, uint8_t value, uint64_t guest_stamp);

// One APU cycle: applies the queued writes that are due, lets the S-SMP start an
// instruction when it owes no cycles, runs one S-DSP frame every 32 cycles and steps the
// timers.
void apu_cycle(Apu *apu);
// Exactly n apu_cycle steps, with the cycles inside an instruction taken in one go.
void apu_run_cycles(Apu *apu, uint64_t n);
// Runs cycles until the queue is empty or `budget` cycles ran. Returns 1 when empty.
int apu_runUntilPortQueueEmpty(Apu *apu, uint64_t budget);
// Runs the unit up to the APU cycle that guest time `guest_target` maps to, and at least
// until every queued write is applied. With no anchor yet (no queued write since the last
// clear) nothing runs. Returns 0 when `budget` cycles ran out first, 1 otherwise.
int apu_runToGuestCycle(Apu *apu, uint64_t guest_target, uint64_t budget);
// Runs cycles, holding CPU-to-sound port (port & 3) at `value`, until the sound-to-CPU
// ports 0 and 1 read $AA and $BB (a loader is ready). Returns 0 after `budget` cycles
// without that pattern.
int apu_waitForTransferReady(Apu *apu, uint8_t port, uint8_t value, uint64_t budget);
// Sends a loader's terminator: ports 2/3 = start_address, port 1 = 0, port 0 = $CC, runs
// until sound-to-CPU port 0 echoes $CC, then clears the four CPU-to-sound ports. Returns 0
// (ports left as sent) when no echo came within `budget` cycles.
int apu_finishHleTransfer(Apu *apu, uint16_t start_address, uint64_t budget);

// Copies the queue and its clock into / out of a kApuPortSchedBlockSize-byte block of the
// execution state. Null pointers make either a no-op.
void apu_port_sched_save(const Apu *apu, void *block);
void apu_port_sched_restore(Apu *apu, const void *block);
// 1 when a kApuPortSchedBlockSize-byte queue image holds at most kApuPortQueueSize writes;
// else 0 with the fault described in why.
int apu_port_sched_valid(const void *block, char *why, size_t cap);
// Snapshot transfer in both directions: the 65,576-byte RAM and I/O block, then the
// S-DSP's block, then the S-SMP's 15 bytes. The queue is not part of it.
void apu_saveload(Apu *apu, SnapshotSerializer *ser);
// 1 when the loaded sound unit is one that can run (dsp_state_valid; the S-SMP's flags are
// normalised by its load); else 0 with the fault described in why.
int apu_state_valid(const Apu *apu, char *why, size_t cap);

// The S-SMP's bus. Reads of $F4-$F7 and $FD-$FF have side effects (port trace, timer
// output cleared); every write also lands in audio RAM at the same address.
uint8_t apu_cpuRead(Apu *apu, uint16_t address);
void apu_cpuWrite(Apu *apu, uint16_t address, uint8_t value);
