// Crash report state and Die. See host/crash_report.h.
#include "host/crash_report.h"

#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>
#include <time.h>

#include <SDL3/SDL.h>

#include "base/message_box.h"

// Keeps a fixed ring of timestamped breadcrumbs and the last fatal text under one mutex. It writes
// them, with build, OS and SDL details, as the JSON fields of a crash report, copies a finished
// report into the output directory, and stops the program through Die. add_breadcrumb is the only
// writer of the ring: host_report_fatal and host_report_init go through it, and
// host_report_dump_json reads the ring oldest first under the same mutex. Die reports the text as
// fatal, runs the exit flush once, shows a message box only when SDL video is up, and exits with
// status 1.
typedef struct Breadcrumb {
  uint32_t ms;
  char text[kHostReportTextMax + 1];
} Breadcrumb;

// Guards the ring, the write index, the time origin and the fatal text; the names, the drill state
// and the exit flush are used without it.
static pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
static char s_game[64] = "unknown";
static char s_version[64] = "dev";
static char s_out_dir[512] = ".";
static Breadcrumb s_ring[kHostReportRingSize];
// Counts every breadcrumb ever added, and the slot is this count modulo 160, so once 160 crumbs
// exist each new one overwrites the oldest (crumb 160 lands in slot 0).
static uint32_t s_write_idx;
// Time of the first breadcrumb; each breadcrumb stores milliseconds since it, truncated to 32
// bits.
static uint64_t s_origin_ms;
static char s_fatal[512];
static int s_has_fatal;
// Static, so the path host_report_preserve_crash_copy returns stays readable until its next call.
static char s_copy_path[768];
static int s_drill_state;  // 0 unread, 1 off, 2 on
static char s_drill_value[64];
static int s_drill_calls;

static uint64_t now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

static void add_breadcrumb(const char *text) {
  pthread_mutex_lock(&s_mutex);
  uint64_t t = now_ms();
  // The origin is set only on the very first crumb (again after a test reset), so that crumb reads
  // +0.000s.
  if (s_write_idx == 0 && s_origin_ms == 0) s_origin_ms = t;
  uint32_t rel = (uint32_t)(t - s_origin_ms);
  Breadcrumb *b = &s_ring[s_write_idx % kHostReportRingSize];
  b->ms = rel;
  snprintf(b->text, sizeof b->text, "%s", text);
  s_write_idx++;
  pthread_mutex_unlock(&s_mutex);
  // Printed as seconds and milliseconds: rel 65432 becomes "+65.432s".
  fprintf(stderr, "[host +%u.%03us] %s\n", rel / 1000u, rel % 1000u, b->text);
}

void host_report_breadcrumb(const char *format, ...) {
  char text[kHostReportTextMax + 1];
  va_list ap;
  va_start(ap, format);
  // Cut at 191 characters, the size of a ring slot's text.
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  add_breadcrumb(text);
}

void host_report_fatal(const char *text) {
  if (!text) text = "(null)";
  pthread_mutex_lock(&s_mutex);
  snprintf(s_fatal, sizeof s_fatal, "%s", text);
  s_has_fatal = 1;
  pthread_mutex_unlock(&s_mutex);
  // Called after unlocking, because add_breadcrumb locks the same mutex, and one thread must not
  // lock a default pthread mutex twice.
  host_report_breadcrumb("FATAL: %s", text);
}

int host_report_has_fatal(void) {
  pthread_mutex_lock(&s_mutex);
  int f = s_has_fatal;
  pthread_mutex_unlock(&s_mutex);
  return f;
}

void host_report_init(const char *game, const char *version) {
  if (game) snprintf(s_game, sizeof s_game, "%s", game);
  if (version) snprintf(s_version, sizeof s_version, "%s", version);
  // Prints the values now held, so a null argument shows the earlier name or the default.
  host_report_breadcrumb("host_report: %s %s", s_game, s_version);
}

void host_report_set_output_directory(const char *path) {
  if (path && path[0]) snprintf(s_out_dir, sizeof s_out_dir, "%s", path);
}

// JSON string escaping into a field buffer of `cap` bytes; stops before a character when fewer
// than six places would remain.
static const char *escape(const char *in, char *out, size_t cap) {
  size_t n = 0;
  for (const unsigned char *p = (const unsigned char *)(in ? in : ""); *p; p++) {
    // Checked before each character: once fewer than six bytes of the buffer remain, the rest of
    // the input is dropped.
    if (cap - n < 6) break;
    // Unsigned, so bytes 128 and above are copied unchanged and UTF-8 text passes through.
    unsigned char c = *p;
    if (c == '\t') { out[n++] = '\\'; out[n++] = 't'; }
    else if (c == '\n') { out[n++] = '\\'; out[n++] = 'n'; }
    else if (c == '\r') { out[n++] = '\\'; out[n++] = 'r'; }
    else if (c == '"' || c == '\\') { out[n++] = '\\'; out[n++] = (char)c; }
    else if (c < 32) n += (size_t)snprintf(out + n, cap - n, "\\u%04x", c);
    else out[n++] = (char)c;
  }
  out[n] = 0;
  return out;
}

void host_report_dump_json(FILE *out) {
  char a[128], b[128], c[128], d[128];
  fprintf(out, "  \"build\": {\"game\": \"%s\", \"version\": \"%s\", \"pe_timestamp\": %u},\n",
          escape(s_game, a, sizeof a), escape(s_version, b, sizeof b), 0u);
  struct utsname u;
  // If uname fails, only a generic platform name is written.
  if (uname(&u) == 0)
    fprintf(out, "  \"os\": {\"platform\": \"%s\", \"version\": \"%s\", \"arch\": \"%s\", \"cpu_brand\": \"%s\"},\n",
            escape(u.sysname, a, sizeof a), escape(u.release, b, sizeof b), escape(u.machine, c, sizeof c),
            escape("", d, sizeof d));
  else
    fprintf(out, "  \"os\": {\"platform\": \"posix\", \"cpu_brand\": \"%s\"},\n", "");
  // SDL packs the linked version as major*1000000 + minor*1000 + micro, so 3002010 prints as
  // 3.2.10.
  int v = SDL_GetVersion();
  const char *vd = SDL_GetCurrentVideoDriver();
  const char *ad = SDL_GetCurrentAudioDriver();
  char e[64], f[64];
  fprintf(out,
          "  \"sdl\": {\"compiled\": \"%u.%u.%u\", \"linked\": \"%u.%u.%u\", \"video_driver\": \"%s\", "
          "\"audio_driver\": \"%s\"},\n",
          (unsigned)(SDL_MAJOR_VERSION + 0), (unsigned)(SDL_MINOR_VERSION + 0), (unsigned)(SDL_MICRO_VERSION + 0),
          (unsigned)(v / 1000000), (unsigned)((v / 1000) % 1000), (unsigned)(v % 1000),
          escape(vd ? vd : "(none)", e, sizeof e), escape(ad ? ad : "(none)", f, sizeof f));
  fprintf(out, "  \"modules\": [],\n");
  // Held until the fatal field is written, so the breadcrumbs and the fatal text come out as one
  // consistent view.
  pthread_mutex_lock(&s_mutex);
  fprintf(out, "  \"breadcrumbs\": {\"write_idx\": %u, \"events\": [", s_write_idx);
  // Only the last min(write_idx, 160) crumbs still exist: write_idx 200 gives 160 crumbs, starting
  // with crumb 40 in slot 40.
  uint32_t count = s_write_idx < (uint32_t)kHostReportRingSize ? s_write_idx : (uint32_t)kHostReportRingSize;
  for (uint32_t i = 0; i < count; i++) {
    const Breadcrumb *bc = &s_ring[(s_write_idx - count + i) % kHostReportRingSize];
    char msg[384];
    // The comma goes before every entry after the first, so the list has no trailing comma.
    fprintf(out, "%s\n    {\"t_ms\": %u, \"msg\": \"%s\"}", i ? "," : "", bc->ms, escape(bc->text, msg, sizeof msg));
  }
  fprintf(out, "\n  ]},\n");
  // The fatal field appears only after host_report_fatal has run.
  if (s_has_fatal) {
    char fatal[1024];
    fprintf(out, "  \"fatal\": \"%s\",\n", escape(s_fatal, fatal, sizeof fatal));
  }
  pthread_mutex_unlock(&s_mutex);
}

int host_report_write_minidump(void) { return 0; }

const char *host_report_preserve_crash_copy(const char *path) {
  char stamp[32];
  time_t t = time(NULL);
  struct tm tmv;
  // The stamp is UTC to the second; two copies made in the same second get the same name, and the
  // second copy replaces the first.
  if (gmtime_r(&t, &tmv)) strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &tmv);
  else snprintf(stamp, sizeof stamp, "unknown");
  // A null or unreadable source returns null before any file is created.
  FILE *in = path ? fopen(path, "rb") : NULL;
  if (!in) return NULL;
  snprintf(s_copy_path, sizeof s_copy_path, "%s/crash_report_%s.json", s_out_dir, stamp);
  FILE *out = fopen(s_copy_path, "wb");
  if (!out) {
    fclose(in);
    return NULL;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, in)) > 0) fwrite(buf, 1, n, out);
  fclose(in);
  fclose(out);
  // Points into static storage that the next call overwrites.
  return s_copy_path;
}

void host_report_crash_test_tick(void) {
  // The variable is read once: a non-empty value arms the drill, and anything else turns it off
  // for the run (until a test reset).
  if (s_drill_state == 0) {
    const char *v = getenv("LUMACART_CRASH_TEST");
    s_drill_state = (v && v[0]) ? 2 : 1;
    if (s_drill_state == 2) snprintf(s_drill_value, sizeof s_drill_value, "%s", v);
  }
  if (s_drill_state != 2) return;
  // Fires on the 120th call, which is the 120th frame when the host calls it once per frame;
  // earlier calls only count.
  if (++s_drill_calls < 120) return;
  host_report_breadcrumb("LUMACART_CRASH_TEST firing (mode=%s)", s_drill_value);
  // The value "die" goes through Die (fatal text, flush, message box, exit 1); any other value
  // aborts.
  if (strcmp(s_drill_value, "die") == 0) Die("LUMACART_CRASH_TEST=die drill");
  abort();
}

void host_report_reset_for_tests(void) {
  pthread_mutex_lock(&s_mutex);
  s_write_idx = 0;
  s_origin_ms = 0;
  s_fatal[0] = 0;
  s_has_fatal = 0;
  pthread_mutex_unlock(&s_mutex);
  // The drill fields are reset outside the mutex, as they are used everywhere else.
  s_drill_state = 0;
  s_drill_calls = 0;
}

static void (*s_exit_flush)(void);
void host_report_set_exit_flush(void (*fn)(void)) { s_exit_flush = fn; }
void host_report_run_exit_flush(void) {
  void (*flush)(void) = s_exit_flush;
  // Cleared before the call, so a second call, or a flush that itself ends in Die, does not run it
  // again.
  s_exit_flush = NULL;
  if (flush) flush();
}

void Die(const char *text) {
  host_report_fatal(text);
  // Whatever the player has earned is written before the program stops.
  host_report_run_exit_flush();
  // The box needs a display; before SDL's video is up (or without one) the line below says it all.
  if (SDL_WasInit(SDL_INIT_VIDEO)) HovraMessageBox(kHovraBoxError, "Hovra recomp", text ? text : "(null)", NULL);
  // Printed whether or not a box was shown.
  fprintf(stderr, "Error: %s\n", text ? text : "(null)");
  fflush(stderr);
  exit(1);
}

// The recorder is disabled: both reports are accepted and nothing is kept.
void ppudma_record_dma(int, int, uint8_t, uint16_t, uint8_t, uint16_t) {}
void ppudma_frame_snapshot(int) {}

// Writes the three fields, each marked disabled, so the report still has them.
void ppudma_dump_json(FILE *out) {
  fprintf(out, "  \"ppu_frames\": {\"disabled\":true,\"snaps\":[]},\n");
  fprintf(out, "  \"wram_probes\": {\"disabled\":true},\n");
  fprintf(out, "  \"dma_events\": {\"disabled\":true,\"events\":[]},\n");
}
