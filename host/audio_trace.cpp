// The audio trace; see host/audio_trace.h. The hooks rely on their callers' APU lock; the
// copy-out functions take it themselves.
#include "host/audio_trace.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "host/audio_out.h"
#include "hw/snes.h"

// The statistics, event and snapshot records are held to these exact sizes and field offsets;
// moving or resizing a field fails the build here.
static_assert(sizeof(AudioTraceStats) == 360, "the statistics record is 360 bytes");
static_assert(offsetof(AudioTraceStats, hiwater) == 104, "");
static_assert(offsetof(AudioTraceStats, consumer_fresh) == 144, "");
static_assert(offsetof(AudioTraceStats, port_overwritten) == 208, "");
static_assert(offsetof(AudioTraceStats, shadow) == 240, "");
static_assert(offsetof(AudioTraceStats, brr_first_recorded) == 312, "");
static_assert(offsetof(AudioTraceStats, brr_first_a) == 316, "");
static_assert(offsetof(AudioTraceStats, echo) == 336, "");
static_assert(sizeof(AudioTraceEvent) == 16, "");
static_assert(sizeof(AudioTraceSnapshot) == 40, "");

// Per-port bookkeeping that lets the port hooks count overwrites and record only reads that carry
// news; each array is indexed by port 0-3, as every hook masks the port with 3.
typedef struct PortBook {
  uint8_t cpu_unread[4];   // the CPU's value not yet read by the S-SMP (value was not 0)
  uint8_t cpu_new[4];      // a CPU value arrived since the S-SMP's last report
  uint8_t spc_last_read[4];
  uint8_t spc_wrote[4];    // the S-SMP wrote since the CPU's last report
  uint8_t spc_last_written[4];
  uint8_t cpu_last_read[4];
} PortBook;

static AudioTraceStats s_stats;
static uint32_t s_samples[kAudioTraceSamples];  // left in the low half, right in the high half
static AudioTraceEvent s_events[kAudioTraceEvents];
static AudioTraceSnapshot s_snaps[kAudioTraceSnapshots];
static PortBook s_ports;
static uint8_t s_producer;
// -1 when no drop run is open; otherwise the number of the drop-run event whose value counts the
// run's samples.
static int64_t s_open_drop_run = -1;  // event number of the open drop run
// Largest count seen by audio_trace_on_consume; audio_trace_consume_quantum reports it when above
// 534.
static uint32_t s_largest_consume;
static uint64_t s_last_snapshot_ms;
static int s_stats_mode = -1;  // -1 undecided, 0 off, 1 stderr, 2 file
static FILE *s_stats_file;
static bool s_header_written;

uint64_t audio_trace_wall_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

uint64_t audio_trace_wall_ms(void) { return audio_trace_wall_ns() / 1000000ull; }

static AudioTraceEvent *record_event(uint8_t kind, uint8_t a, uint8_t b, uint32_t value) {
  // Masking the running count with kAudioTraceEvents - 1 wraps the ring only if that size is a
  // power of two; once full, each new event overwrites the oldest, while s_stats.events keeps
  // counting every event ever recorded.
  AudioTraceEvent *e = &s_events[s_stats.events & (kAudioTraceEvents - 1)];
  e->produced = s_stats.produced;
  e->value = value;
  e->kind = kind;
  e->a = a;
  e->b = b;
  e->producer = s_producer;
  s_stats.events++;
  return e;
}

static void port_event(uint8_t kind, uint8_t port, uint8_t value) {
  record_event(kind, port, value, (uint32_t)snes_frame_counter);
}

static void decide_stats_output(void) {
  const char *v = getenv("LUMACART_AUDIO_STATS");
  // Unset, empty or "0" turns statistics off, "1" sends them to stderr, and anything else is a
  // path opened for appending; if it cannot be opened, statistics stay off.
  if (!v || !v[0] || strcmp(v, "0") == 0) {
    s_stats_mode = 0;
  } else if (strcmp(v, "1") == 0) {
    s_stats_mode = 1;
    s_stats_file = stderr;
  } else {
    s_stats_file = fopen(v, "a");
    s_stats_mode = s_stats_file ? 2 : 0;
  }
}

static void write_stats_line(uint64_t ms) {
  if (s_stats_mode < 0) decide_stats_output();
  if (s_stats_mode == 0 || !s_stats_file) return;
  if (!s_header_written) {
    fputs("# ms produced consumed dropped dropped_audible drop_runs underflows consume_calls occupancy hiwater "
          "prod_cpu prod_audio missing_frames\n",
          s_stats_file);
    s_header_written = true;
  }
  const AudioTraceStats &s = s_stats;
  // Columns follow the header's order; each line is flushed so the output is current while the
  // program runs.
  fprintf(s_stats_file, "%llu %llu %llu %llu %llu %llu %llu %llu %u %u %llu %llu %llu\n", (unsigned long long)ms,
          (unsigned long long)s.produced, (unsigned long long)s.consumed, (unsigned long long)s.dropped,
          (unsigned long long)s.dropped_audible, (unsigned long long)s.drop_runs, (unsigned long long)s.underflows,
          (unsigned long long)s.consume_calls, s.occupancy, s.hiwater, (unsigned long long)s.produced_cpu,
          (unsigned long long)s.produced_audio, (unsigned long long)s.missing_frames);
  fflush(s_stats_file);
}

static void maybe_snapshot(void) {
  const uint64_t ms = audio_trace_wall_ms();
  // The first snapshot is taken at once, later ones only 1000 ms or more after the last: with the
  // last at 5000 ms, a sample at 5999 ms takes none and one at 6000 ms takes one.
  if (s_stats.snapshots != 0 && ms - s_last_snapshot_ms <= 999) return;
  s_last_snapshot_ms = ms;
  AudioTraceSnapshot *p = &s_snaps[s_stats.snapshots & (kAudioTraceSnapshots - 1)];
  *p = {ms, s_stats.produced, s_stats.dropped, s_stats.consumed, s_stats.occupancy, 0};
  s_stats.snapshots++;
  write_stats_line(ms);
}

void audio_trace_set_producer(uint8_t id) { s_producer = id; }

void audio_trace_on_sample(int16_t left, int16_t right, int dropped, uint32_t occupancy) {
  // The sample is kept whether or not it was dropped, at the slot of its production number.
  s_samples[s_stats.produced & (kAudioTraceSamples - 1)] = (uint32_t)(uint16_t)left | (uint32_t)(uint16_t)right << 16;
  if (dropped) {
    // A new run starts when none is open or when more than kAudioTraceEvents events have been
    // recorded since the open one, whose ring slot may then hold another event; otherwise the open
    // run's value counts one more sample.
    if (s_open_drop_run < 0 || s_stats.events - (uint64_t)s_open_drop_run > kAudioTraceEvents) {
      s_open_drop_run = (int64_t)s_stats.events;
      record_event(kAudioTraceEventKindDropRun, 0, 0, 1);
      s_stats.drop_runs++;
    } else {
      s_events[s_open_drop_run & (kAudioTraceEvents - 1)].value++;
    }
    s_stats.dropped++;
    // Audible means either channel beyond ±256 (exclusive); quieter dropped samples count only in
    // dropped.
    if (left > 256 || left < -256 || right > 256 || right < -256) s_stats.dropped_audible++;
  } else {
    // Any kept sample, register write or consume closes the open run, so the next drop starts a
    // new one.
    s_open_drop_run = -1;
  }
  s_stats.produced++;
  if (s_producer == 1) s_stats.produced_cpu++;
  if (s_producer == 2) s_stats.produced_audio++;
  if (occupancy > s_stats.hiwater) s_stats.hiwater = occupancy;
  s_stats.occupancy = occupancy;
  maybe_snapshot();
}

void audio_trace_on_reg_write(uint8_t reg, uint8_t value) {
  record_event(kAudioTraceEventKindReg, reg, value, 0);
  s_stats.reg_writes++;
  // Only writes of a nonzero value to register 0x4C count as key-ons.
  if (reg == 0x4C && value != 0) s_stats.key_ons++;
  s_open_drop_run = -1;
}

void audio_trace_on_consume(uint32_t read_cursor, uint32_t count, uint32_t frames_left) {
  record_event(kAudioTraceEventKindConsume, 0, 0, frames_left);
  s_stats.consumed += count;
  s_stats.consume_calls++;
  s_stats.occupancy = frames_left;
  if (count > s_largest_consume) s_largest_consume = count;
  s_open_drop_run = -1;
}

void audio_trace_on_output_underflow(uint32_t occupancy, uint32_t missing_frames) {
  s_stats.underflows++;
  s_stats.missing_frames += missing_frames;
  s_stats.occupancy = occupancy;
}

void audio_trace_on_fast_forward_discard(uint32_t discarded, uint32_t frames_left) {
  s_stats.ff_discarded += discarded;
  s_stats.occupancy = frames_left;
}

void audio_trace_on_pace(int consumer_fresh, uint64_t grant) {
  s_stats.consumer_fresh = consumer_fresh ? 1 : 0;
  s_stats.catchup_granted += (uint32_t)grant;
  s_stats.pace_calls++;
}

void audio_trace_on_guest_sync(int frame_boundary, uint64_t cycles) {
  if (frame_boundary) s_stats.sync_frame_cycles += cycles;
  else s_stats.sync_port_cycles += cycles;
}

void audio_trace_on_cpu_port_write(uint8_t port, uint8_t value) {
  port &= 3;
  s_stats.cpu_port_writes++;
  port_event(kAudioTraceEventKindCpuPortWrite, port, value);
}

void audio_trace_on_cpu_port_apply(uint8_t port, uint8_t value) {
  port &= 3;
  // An overwrite is a new value landing while a nonzero earlier one is still unread by the S-SMP;
  // a zero value never counts as unread.
  if (s_ports.cpu_unread[port]) s_stats.port_overwritten[port]++;
  s_ports.cpu_unread[port] = value != 0;
  s_ports.cpu_new[port] = 1;
  port_event(kAudioTraceEventKindCpuPortApply, port, value);
}

void audio_trace_on_spc_port_read(uint8_t port, uint8_t value) {
  port &= 3;
  s_stats.spc_port_reads++;
  s_ports.cpu_unread[port] = 0;
  // An event is recorded only when the CPU applied a value since the last read or the value
  // differs, so an S-SMP polling an unchanged port leaves one event, not one per read.
  if (s_ports.cpu_new[port] || value != s_ports.spc_last_read[port]) {
    s_ports.cpu_new[port] = 0;
    s_ports.spc_last_read[port] = value;
    s_stats.spc_port_reads_new++;
    port_event(kAudioTraceEventKindSpcPortRead, port, value);
  }
}

void audio_trace_on_spc_port_write(uint8_t port, uint8_t value) {
  port &= 3;
  s_stats.spc_port_writes++;
  s_ports.spc_wrote[port] = 1;
  if (value != s_ports.spc_last_written[port]) {
    s_ports.spc_last_written[port] = value;
    port_event(kAudioTraceEventKindSpcPortWrite, port, value);
  }
}

void audio_trace_on_cpu_port_read(uint8_t port, uint8_t value) {
  port &= 3;
  // Mirrors the S-SMP read: the CPU's read is recorded only after an S-SMP write or a change of
  // value.
  if (s_ports.spc_wrote[port] || value != s_ports.cpu_last_read[port]) {
    s_ports.spc_wrote[port] = 0;
    s_ports.cpu_last_read[port] = value;
    s_stats.cpu_port_reads_changed++;
    port_event(kAudioTraceEventKindCpuPortRead, port, value);
  }
}

// Keeps the count, the sum of squares (for a mean square over count) and the largest magnitude.
static void divergence_add(AudioTraceDivergence *d, double square, double magnitude) {
  d->count++;
  d->sum_squares += square;
  if (magnitude > d->largest) d->largest = magnitude;
}

void audio_trace_on_shadow_div(double l, double r) {
  // The square is the mean over both channels and the magnitude is the larger channel.
  divergence_add(&s_stats.shadow, (l * l + r * r) / 2, fmax(fabs(l), fabs(r)));
}

void audio_trace_on_faithful_div(double x) { divergence_add(&s_stats.faithful, x * x, fabs(x)); }

void audio_trace_on_echo_div(double x) { divergence_add(&s_stats.echo, x * x, fabs(x)); }

// The two decoders' samples are `expected` and `got`; the other values say where the block was.
void audio_trace_on_brr_compare(uint16_t a, uint8_t b, uint8_t c, int32_t expected, int32_t got, int32_t d,
                                int32_t e) {
  // The difference is scaled by 32768, so a full-scale 16-bit gap gives about 1.0.
  const double x = (double)(expected - got) / 32768.0;
  divergence_add(&s_stats.brr, x * x, fabs(x));
  // Only the first mismatch is kept; later ones add to the statistics alone until
  // audio_trace_reset_for_tests clears the flag.
  if (expected != got && !s_stats.brr_first_recorded) {
    s_stats.brr_first_recorded = 1;
    s_stats.brr_first_a = a;
    s_stats.brr_first_b = b;
    s_stats.brr_first_c = c;
    s_stats.brr_first_values[0] = expected;
    s_stats.brr_first_values[1] = got;
    s_stats.brr_first_values[2] = d;
    s_stats.brr_first_values[3] = e;
  }
}

// Never below 534 frames, whatever the consumers have reported.
uint32_t audio_trace_consume_quantum(void) { return s_largest_consume > 534 ? s_largest_consume : 534; }

void audio_trace_sample_clocks(uint64_t *produced, uint64_t *consumed) {
  RtlApuLock();
  if (produced) *produced = s_stats.produced;
  if (consumed) *consumed = s_stats.consumed;
  RtlApuUnlock();
}

void audio_trace_get_stats(AudioTraceStats *out) {
  if (!out) return;
  RtlApuLock();
  *out = s_stats;
  RtlApuUnlock();
}

template <typename T>
static uint32_t copy_ring(const T *ring, uint64_t size, uint64_t recorded, uint64_t first, uint32_t count, T *out,
                          uint64_t *oldest_out) {
  // Only the last size entries survive; with size 1024, recorded 3000 and first 100, the oldest
  // kept is 1976, copying starts there and stops at count or after entry 2999.
  const uint64_t oldest = recorded > size ? recorded - size : 0;
  if (oldest_out) *oldest_out = oldest;
  uint32_t copied = 0;
  const uint64_t start = first > oldest ? first : oldest;
  // A null out copies nothing but still reports oldest; size must be a power of two for the mask
  // to wrap.
  for (uint64_t n = start; out && copied < count && n < recorded; n++) out[copied++] = ring[n & (size - 1)];
  return copied;
}

uint32_t audio_trace_copy_events(uint64_t first, uint32_t count, AudioTraceEvent *out, uint64_t *oldest) {
  RtlApuLock();
  const uint32_t n = copy_ring(s_events, kAudioTraceEvents, s_stats.events, first, count, out, oldest);
  RtlApuUnlock();
  return n;
}

uint32_t audio_trace_copy_snaps(uint64_t first, uint32_t count, AudioTraceSnapshot *out, uint64_t *oldest) {
  RtlApuLock();
  const uint32_t n = copy_ring(s_snaps, kAudioTraceSnapshots, s_stats.snapshots, first, count, out, oldest);
  RtlApuUnlock();
  return n;
}

static void put_u32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
static void put_u16(uint8_t *p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}

int audio_trace_dump_wav(const char *path, int64_t first, uint32_t max_samples, uint64_t *first_out,
                         uint32_t *count_out) {
  if (first_out) *first_out = 0;
  if (count_out) *count_out = 0;
  if (!path || !path[0]) return -1;
  // A max_samples of 0 or above 65535 falls back to the whole sample ring as the buffer size.
  const uint32_t capacity = max_samples >= 1 && max_samples <= 65535 ? max_samples : (uint32_t)kAudioTraceSamples;
  uint32_t *frames = (uint32_t *)malloc((size_t)capacity * sizeof(uint32_t));
  if (!frames) {
    fprintf(stderr, "audio_trace_dump_wav: out of memory for %llu samples\n", (unsigned long long)capacity);
    return -1;
  }
  RtlApuLock();
  const uint64_t produced = s_stats.produced;
  const uint64_t oldest = produced > kAudioTraceSamples ? produced - kAudioTraceSamples : 0;
  uint64_t start;
  // A negative first means the oldest kept sample; otherwise first is clamped into
  // oldest..produced, so a first at or beyond produced yields a file with only the header.
  if (first < 0) start = oldest;
  else start = (uint64_t)first > oldest ? ((uint64_t)first < produced ? (uint64_t)first : produced) : oldest;
  uint64_t n = produced - start;
  if (max_samples != 0 && n > max_samples) n = max_samples;
  if (n > capacity) n = capacity;
  for (uint64_t i = 0; i < n; i++) frames[i] = s_samples[(start + i) & (kAudioTraceSamples - 1)];
  // The lock is held only for the copy, so the file writing does not hold up the audio callback,
  // which takes the same lock.
  RtlApuUnlock();

  FILE *f = fopen(path, "wb");
  if (!f) {
    fprintf(stderr, "audio_trace_dump_wav: cannot open %s\n", path);
    free(frames);
    return -1;
  }
  uint8_t header[44];
  memcpy(header, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus 4 bytes per stereo
  // frame.
  put_u32(header + 4, (uint32_t)n * 4 + 36);
  memcpy(header + 8, "WAVEfmt ", 8);
  put_u32(header + 16, 16);
  put_u16(header + 20, 1);
  put_u16(header + 22, 2);
  put_u32(header + 24, kAudioTraceWavRate);
  put_u32(header + 28, kAudioTraceWavRate * 4);
  put_u16(header + 32, 4);
  put_u16(header + 34, 16);
  memcpy(header + 36, "data", 4);
  put_u32(header + 40, (uint32_t)n * 4);
  bool ok = fwrite(header, 1, sizeof header, f) == sizeof header;
  // The samples little-endian, left then right, whatever the host's byte order.
  uint8_t *bytes = (uint8_t *)frames;
  // The conversion is done in place: each frame is read into v before its own four bytes are
  // rewritten.
  for (uint64_t i = 0; i < n; i++) {
    const uint32_t v = frames[i];
    put_u16(bytes + i * 4, (uint16_t)v);
    put_u16(bytes + i * 4 + 2, (uint16_t)(v >> 16));
  }
  if (ok && n) ok = fwrite(bytes, 4, (size_t)n, f) == (size_t)n;
  if (fclose(f) != 0) ok = false;
  free(frames);
  if (!ok) {
    fprintf(stderr, "audio_trace_dump_wav: write failed for %s\n", path);
    // A failed write removes the partial file and leaves first_out and count_out at 0.
    remove(path);
    return -1;
  }
  if (first_out) *first_out = start;
  if (count_out) *count_out = (uint32_t)n;
  return 0;
}

void audio_trace_reset_for_tests(void) {
  RtlApuLock();
  memset(&s_stats, 0, sizeof s_stats);
  memset(s_samples, 0, sizeof s_samples);
  memset(s_events, 0, sizeof s_events);
  memset(s_snaps, 0, sizeof s_snaps);
  memset(&s_ports, 0, sizeof s_ports);
  s_producer = 0;
  s_open_drop_run = -1;
  s_largest_consume = 0;
  s_last_snapshot_ms = 0;
  // stderr is never closed; the mode goes back to undecided so the next stats line reads the
  // environment again and writes a fresh header.
  if (s_stats_file && s_stats_file != stderr) fclose(s_stats_file);
  s_stats_file = nullptr;
  s_stats_mode = -1;
  s_header_written = false;
  RtlApuUnlock();
}
