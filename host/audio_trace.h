// The audio trace: a permanent, cheap instrument on the sound path. The S-DSP, the sound ports,
// the pacing and the render path report through the audio_trace_on_* hooks (their callers hold
// the APU lock); the trace keeps counters, a ring of the last 65,536 produced stereo samples,
// a ring of the last 16,384 events and a ring of once-a-second snapshots, can append one
// statistics line per second to the file LUMACART_AUDIO_STATS names ("1": standard error;
// absent, empty or "0": off), and copies its records out for a diagnostic front end, including
// a WAV file of recent output. Nothing in the game depends on it.
#pragma once
#include <stddef.h>
#include <stdint.h>

typedef struct AudioTraceDivergence {
  uint64_t count;
  double sum_squares;
  double largest;
} AudioTraceDivergence;

typedef struct AudioTraceStats {
  uint64_t produced;
  uint64_t produced_cpu;    // while the producer id was 1
  uint64_t produced_audio;  // while the producer id was 2
  uint64_t dropped;
  uint64_t drop_runs;
  uint64_t dropped_audible;  // either side beyond +-256
  uint64_t consumed;
  uint64_t ff_discarded;
  uint64_t underflows;
  uint64_t missing_frames;
  uint64_t consume_calls;
  uint64_t reg_writes;
  uint64_t key_ons;
  uint32_t hiwater;
  uint32_t occupancy;
  uint64_t events;
  uint64_t snapshots;
  uint64_t catchup_granted;
  uint64_t pace_calls;
  uint8_t consumer_fresh;
  uint8_t pad[7];
  uint64_t sync_frame_cycles;
  uint64_t sync_port_cycles;
  uint64_t cpu_port_writes;
  uint64_t spc_port_reads;
  uint64_t spc_port_reads_new;
  uint64_t spc_port_writes;
  uint64_t cpu_port_reads_changed;
  uint64_t port_overwritten[4];
  AudioTraceDivergence shadow;
  AudioTraceDivergence faithful;
  AudioTraceDivergence brr;
  uint32_t brr_first_recorded;
  uint16_t brr_first_a;
  uint8_t brr_first_b, brr_first_c;
  int32_t brr_first_values[4];
  AudioTraceDivergence echo;
} AudioTraceStats;

enum {
  kAudioTraceEventKindReg = 1,
  kAudioTraceEventKindDropRun = 2,
  kAudioTraceEventKindConsume = 3,
  kAudioTraceEventKindCpuPortWrite = 4,
  kAudioTraceEventKindSpcPortRead = 5,
  kAudioTraceEventKindSpcPortWrite = 6,
  kAudioTraceEventKindCpuPortRead = 7,
  kAudioTraceEventKindCpuPortApply = 8,
  kAudioTraceSamples = 65536,
  kAudioTraceEvents = 16384,
  kAudioTraceSnapshots = 512,
  kAudioTraceWavRate = 32040,
};

typedef struct AudioTraceEvent {
  uint64_t produced;
  uint32_t value;
  uint8_t kind, a, b, producer;
} AudioTraceEvent;

typedef struct AudioTraceSnapshot {
  uint64_t wall_ms;
  uint64_t produced;
  uint64_t dropped;
  uint64_t consumed;
  uint32_t occupancy;
  uint32_t zero;
} AudioTraceSnapshot;

// Hooks.
void audio_trace_set_producer(uint8_t id);
void audio_trace_on_sample(int16_t left, int16_t right, int dropped, uint32_t occupancy);
void audio_trace_on_reg_write(uint8_t reg, uint8_t value);
void audio_trace_on_consume(uint32_t read_cursor, uint32_t count, uint32_t frames_left);
void audio_trace_on_output_underflow(uint32_t occupancy, uint32_t missing_frames);
void audio_trace_on_fast_forward_discard(uint32_t discarded, uint32_t frames_left);
void audio_trace_on_pace(int consumer_fresh, uint64_t grant);
void audio_trace_on_guest_sync(int frame_boundary, uint64_t cycles);
void audio_trace_on_cpu_port_write(uint8_t port, uint8_t value);
void audio_trace_on_cpu_port_apply(uint8_t port, uint8_t value);
void audio_trace_on_spc_port_read(uint8_t port, uint8_t value);
void audio_trace_on_spc_port_write(uint8_t port, uint8_t value);
void audio_trace_on_cpu_port_read(uint8_t port, uint8_t value);
void audio_trace_on_shadow_div(double l, double r);
void audio_trace_on_faithful_div(double x);
void audio_trace_on_echo_div(double x);
void audio_trace_on_brr_compare(uint16_t a, uint8_t b, uint8_t c, int32_t expected, int32_t got, int32_t d,
                                int32_t e);

// Queries.
uint64_t audio_trace_wall_ms(void);
uint64_t audio_trace_wall_ns(void);
uint32_t audio_trace_consume_quantum(void);
void audio_trace_sample_clocks(uint64_t *produced, uint64_t *consumed);
void audio_trace_get_stats(AudioTraceStats *out);
// Copies records number max(first, oldest) + i while below the recorded total; *oldest gets
// the oldest number still in the ring. Returns the number copied.
uint32_t audio_trace_copy_events(uint64_t first, uint32_t count, AudioTraceEvent *out, uint64_t *oldest);
uint32_t audio_trace_copy_snaps(uint64_t first, uint32_t count, AudioTraceSnapshot *out, uint64_t *oldest);
// Writes recent output as a 16-bit stereo PCM WAV at 32,040 Hz: from produced sample `first`
// (negative: the oldest kept), at most max_samples (0: all kept). 0 with the range written, or
// -1 (outputs 0) for an empty path, no memory, a file that cannot be opened or written.
int audio_trace_dump_wav(const char *path, int64_t first, uint32_t max_samples, uint64_t *first_out,
                         uint32_t *count_out);

// Zeroes every counter and ring and forgets the statistics-file decision. For tests.
void audio_trace_reset_for_tests(void);
