// Services of neighbouring modules that the console calls: the runtime's sound pacing and
// port observers, the interpreter's driving flag, the audio trace and the crash report's DMA
// record. hw/console_links.cpp gives weak stand-ins so the console builds, links and is tested
// on its own; the real modules override them at link time with these exact signatures.
#pragma once
#include <stdint.h>

// Non-zero while the 65816 interpreter runs and paces the sound unit itself.
extern int g_interp_apu_driving;

// The host's APU lock (one recursive mutex).
void RtlApuLock(void);
void RtlApuUnlock(void);
// The CPU's write of a sound port $2140-$217F.
void RtlApuWrite(uint32_t addr, uint8_t value);
// With the APU lock held: brings the sound unit up to the CPU's present.
void rtl_sync_apu_to_cpu_locked(void);
// Offers a byte the CPU read from a sound port to the read observers; returns it as it stands.
uint8_t rtl_apu_port_observers_read(uint32_t addr, uint8_t value);

// Audio trace (host/audio_trace.cpp): producer id stamping later events, and a CPU read of a
// sound port.
void audio_trace_set_producer(uint8_t id);
void audio_trace_on_cpu_port_read(uint8_t port, uint8_t value);

// Crash report: one general DMA transfer as started.
void ppudma_record_dma(int channel, int from_b, uint8_t a_bank, uint16_t a_addr, uint8_t b_addr,
                       uint16_t count);
