// Tier-2 discovery journal and coverage manifest; see runtime/tier2.h.
#include "runtime/tier2.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "base/fileio.h"
#include "runtime/interp_tier.h"

enum { kTier2PathMax = 512, kTier2IdMax = 128 };

// Set by the host; consulted only when neither capture variable is present.
static int s_default_enabled;
// The ID and paths are fixed once per process and cleared only by tier2_capture_reset_for_tests.
static int s_paths_ready;
static char s_capture_id[kTier2IdMax];
static char s_manifest_path[kTier2PathMax];
static char s_journal_path[kTier2PathMax];
static int s_journal = -1;  // the open journal, appended to through the shared writer
// Kept across resets, so tier2_capture_close is registered with atexit at most once.
static int s_close_registered;
static int s_journal_switch = -1;  // -1 not yet read, 0 no journal, 1 journal
// -1 until LUMACART_TIER2_VERBOSE is first read, then cached.
static int s_verbose = -1;

void tier2_capture_set_default_enabled(int flag) { s_default_enabled = flag ? 1 : 0; }

// An empty value counts as unset.
static const char *env_value(const char *name) {
  const char *v = getenv(name);
  return v && *v ? v : NULL;
}

// A first character among 0, F, N, O, f, n, o turns it off ("0", "false", "no"); anything else
// turns it on ("1", "yes", "true").
static int switch_on(const char *v) { return !strchr("0FNOfno", v[0]); }

// Only a leading '0' counts as off here, so "false" counts as set.
static int set_and_not_zero(const char *name) {
  const char *v = env_value(name);
  return v && v[0] != '0';
}

// LUMACART_TIER2_CAPTURE wins over LUMACART_TIER2, so CAPTURE=0 turns capture off even with
// LUMACART_TIER2=1; without either, the host default, then a set LUMACART_TIER2_JOURNAL, turns it
// on.
int tier2_capture_enabled(void) {
  const char *v = env_value("LUMACART_TIER2_CAPTURE");
  if (!v) v = env_value("LUMACART_TIER2");
  if (v) return switch_on(v);
  if (s_default_enabled) return 1;
  return set_and_not_zero("LUMACART_TIER2_JOURNAL");
}

static int verbose(void) {
  if (s_verbose < 0) s_verbose = set_and_not_zero("LUMACART_TIER2_VERBOSE");
  return s_verbose;
}

// Lower case, everything but a-z and 0-9 as "_", at most 63 characters; "unknown" when empty.
static void id_title(const char *title, char *out) {
  // out must hold 64 bytes; "Super Game!" becomes "super_game_".
  if (!title || !*title) title = "unknown";
  size_t n = 0;
  for (; title[n] && n < 63; n++) {
    char c = title[n];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    out[n] = ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) ? c : '_';
  }
  out[n] = 0;
}

// Backslashes, double quotes and control characters as "_", at most `max` characters.
static void json_title(const char *title, char *out, size_t max) {
  // out must hold max + 1 bytes; a null title gives an empty string.
  size_t n = 0;
  for (; title && title[n] && n < max; n++) {
    unsigned char c = (unsigned char)title[n];
    out[n] = (c == '\\' || c == '"' || c < 0x20 || c == 0x7F) ? '_' : (char)c;
  }
  out[n] = 0;
}

// The ID is "<title>_<UTC time>_p<pid>", the time falling back to seconds since the epoch when it
// cannot be formatted; the first caller's title fixes it for the rest of the run.
void tier2_capture_init_paths(const char *title) {
  if (s_paths_ready) return;
  s_paths_ready = 1;
  char name[64];
  id_title(title, name);
  char when[32];
  time_t now = time(NULL);
  struct tm tm;
  if (!gmtime_r(&now, &tm) || strftime(when, sizeof when, "%Y%m%dT%H%M%SZ", &tm) == 0)
    snprintf(when, sizeof when, "%lld", (long long)now);
  snprintf(s_capture_id, sizeof s_capture_id, "%s_%s_p%ld", name, when, (long)getpid());

  const char *manifest = env_value("LUMACART_TIER2_MANIFEST");
  if (manifest)
    snprintf(s_manifest_path, sizeof s_manifest_path, "%s", manifest);
  else
    snprintf(s_manifest_path, sizeof s_manifest_path, "tier2_%s.json", s_capture_id);

  // An explicit journal path is used exactly as given.
  const char *journal = env_value("LUMACART_TIER2_JOURNAL");
  if (journal) {
    snprintf(s_journal_path, sizeof s_journal_path, "%s", journal);
    return;
  }
  size_t stem = strlen(s_manifest_path);
  // "run.json" gives "run.jsonl" and "run.txt" gives "run.txt.jsonl"; stem > 4 keeps the
  // five-character comparison inside the string.
  if (stem > 4 && strcmp(s_manifest_path + stem - 5, ".json") == 0) stem -= 5;
  // ".jsonl" plus the terminator must fit in 512 bytes: a stem of 505 fits, 506 is refused, and
  // the empty path makes every later journal open fail.
  if (stem >= kTier2PathMax - 6) {
    fputs("[tier2] manifest path is too long for journal suffix\n", stderr);
    s_journal_path[0] = 0;
    return;
  }
  snprintf(s_journal_path, sizeof s_journal_path, "%.*s.jsonl", (int)stem, s_manifest_path);
}

const char *tier2_capture_manifest_path(const char *title) {
  tier2_capture_init_paths(title);
  return s_manifest_path;
}

const char *tier2_capture_journal_path(const char *title) {
  tier2_capture_init_paths(title);
  return s_journal_path;
}

const char *tier2_capture_id(const char *title) {
  tier2_capture_init_paths(title);
  return s_capture_id;
}

// Banks $80-$BF fold onto $00-$3F ($80:8000 becomes $00:8000); $C0 and above stay as they are.
static uint32_t fold_pc(uint32_t pc) {
  uint32_t bank = (pc >> 16) & 0xFF;
  if (bank >= 0x80 && bank <= 0xBF) bank -= 0x80;
  return bank << 16 | (pc & 0xFFFF);
}

void tier2_capture_close(void) {
  // Returns at once when no journal is open, so the atexit call does nothing after an earlier
  // close or reset.
  if (s_journal < 0) return;
  if (g_hovra_file_ops->close(s_journal) != 0)
    fprintf(stderr, "[tier2] failed to close dispatch-miss journal: %s\n", s_journal_path);
  s_journal = -1;
}

// Returns 1 when capture or the journal is off, 0 only when the journal cannot be opened or the
// line cannot be appended.
int tier2_capture_append_discovery(const char *title, uint32_t site, uint32_t target,
                                   const char *entry_mx, const char *kind, int outcome, int frame) {
  if (!tier2_capture_enabled()) return 1;
  // The journal needs LUMACART_TIER2_JOURNAL even when capture was turned on another way; the
  // switch is read once.
  if (s_journal_switch < 0) s_journal_switch = set_and_not_zero("LUMACART_TIER2_JOURNAL");
  if (!s_journal_switch) return 1;
  tier2_capture_init_paths(title);
  // Opened on the first discovery and kept open; after a failed open each later call tries again
  // and reports again.
  if (s_journal < 0) {
    s_journal = s_journal_path[0]
                    ? g_hovra_file_ops->open(s_journal_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)
                    : -1;
    if (s_journal < 0) {
      fprintf(stderr, "[tier2] cannot append dispatch-miss journal: %s\n", s_journal_path);
      return 0;
    }
    if (!s_close_registered) {
      s_close_registered = 1;
      atexit(tier2_capture_close);
    }
    if (verbose()) fprintf(stderr, "[tier2] append-only dispatch-miss journal: %s\n", s_journal_path);
  }
  char rom_title[128];
  json_title(title && *title ? title : "unknown", rom_title, 127);
  char line[1024];
  // Each line records one hit: outcome 1 gives clean_hits 1, 0 gives bail_hits 1, a negative value
  // gives neither with outcome_pending true; first_frame and last_frame are the same frame.
  int n = snprintf(line, sizeof line,
                   "{\"schema\":\"lumacart tier2 discovery v1\",\"capture_id\":\"%s\",\"rom_title\":\"%s\","
                   "\"site_pc24\":\"0x%06X\",\"target_pc24\":\"0x%06X\",\"entry_mx\":\"%s\","
                   "\"site_kind\":\"%s\",\"clean_hits\":%d,\"bail_hits\":%d,\"outcome_pending\":%s,"
                   "\"first_frame\":%d,\"last_frame\":%d}\n",
                   s_capture_id, rom_title, fold_pc(site) & 0xFFFFFF, fold_pc(target) & 0xFFFFFF,
                   entry_mx ? entry_mx : "M1X1", kind ? kind : "indirect_dispatch", outcome == 1 ? 1 : 0,
                   outcome == 0 ? 1 : 0, outcome < 0 ? "true" : "false", frame, frame);
  // The whole line or nothing: a failed append leaves the journal as it was.
  if (n < 0 || (size_t)n >= sizeof line || !HovraFileAppend(s_journal, line, (size_t)n)) {
    // A line that does not fit in 1024 bytes is refused here rather than written cut off.
    fprintf(stderr, "[tier2] failed appending dispatch-miss journal: %s\n", s_journal_path);
    return 0;
  }
  return 1;
}

// Walks sites until interp_tier2_site_at returns null; the first entry is preceded by a newline
// and later ones by a comma and newline, and the caller closes the array.
static void write_sites(FILE *f, const char *indent) {
  for (int i = 0;; i++) {
    const Tier2Site *s = interp_tier2_site_at(i);
    if (!s) break;
    fprintf(f,
            "%s%s{\"site_pc24\": \"0x%06X\", \"target_pc24\": \"0x%06X\", \"entry_mx\": \"%s\", "
            "\"site_kind\": \"%s\", \"clean_hits\": %llu, \"bail_hits\": %llu, \"first_frame\": %d, "
            "\"last_frame\": %d}",
            i == 0 ? "\n" : ",\n", indent, fold_pc((uint32_t)s->site) & 0xFFFFFF,
            fold_pc((uint32_t)s->target) & 0xFFFFFF, tier2_entry_mx_name(s->entry_mx),
            tier2_site_kind_name(s->kind), (unsigned long long)s->clean_hits,
            (unsigned long long)s->bail_hits, s->first_frame, s->last_frame);
  }
}

// The manifest's text (steps 1-5) into f.
static void write_manifest(FILE *f, const char *title) {
  const Tier2Counters *c = interp_tier2_counters();
  char rom_title[64];
  json_title(title, rom_title, 63);
  fprintf(f,
          "{\n  \"schema\": \"lumacart tier2 coverage v1\",\n  \"rom_title\": \"%s\",\n"
          "  \"total_tier_hits\": %ld,\n  \"distinct_sites\": %d,\n  \"overflowed_tuples\": %llu,\n"
          "  \"journal_write_failures\": %llu,\n  \"discoveries\": [",
          rom_title, (long)c->total_tier_hits, c->distinct_sites, (unsigned long long)c->overflowed_tuples,
          (unsigned long long)c->journal_write_failures);
  write_sites(f, "    ");
  fprintf(f, "\n  ],\n  \"ram_routines_overflow\": %llu,\n  \"ram_routines\": [",
          (unsigned long long)c->ram_routine_overflow);
  const int count = interp_tier2_ram_routine_count();
  for (int i = 0; i < count; i++) {
    const Tier2RamRoutine *r = interp_tier2_ram_routine_at(i);
    if (!r) break;
    // A zero likely_length marks a routine with no end found: 512 bytes are dumped and terminated
    // is false, never more than the bytes array holds.
    const unsigned len = r->likely_length ? r->likely_length : 512;
    fprintf(f,
            "%s    {\"entry_pc24\":\"0x%06X\",\"likely_len\":%u,\"terminated\":%s,\"hash\":\"0x%08X\","
            "\"hits\":%llu,\"first_frame\":%d,\"first_caller\":\"0x%06X\",\"entry_mx\":\"%s\","
            "\"nondeterministic\":%s,\"bytes\":\"",
            i == 0 ? "\n" : ",\n", r->entry_pc & 0xFFFFFF, len, r->likely_length ? "true" : "false",
            r->hash, (unsigned long long)r->hits, r->first_frame, r->first_caller & 0xFFFFFF,
            tier2_entry_mx_name(r->entry_mx), r->nondeterministic ? "true" : "false");
    for (unsigned b = 0; b < len && b < sizeof r->bytes; b++) fprintf(f, "%02X", r->bytes[b]);
    fputs("\"}", f);
  }
  fputs("\n  ]\n}\n", f);
}

void Tier2CoverageWriteManifest(const char *path, const char *title) {
  if (!path || !*path) {
    fputs("[tier2] cannot write coverage manifest: \n", stderr);
    return;
  }
  // Built whole in memory, then put in place of the old manifest through the shared writer.
  char *text = NULL;
  size_t size = 0;
  // Built counts only when the stream opened and neither the writes nor fclose failed; text is
  // freed on every path.
  FILE *f = open_memstream(&text, &size);
  int built = f != NULL;
  if (f) {
    write_manifest(f, title);
    built = !ferror(f);
    built = fclose(f) == 0 && built;
  }
  // Starts at the memory step, so a failed build reports "cannot write"; when HovraFileReplace
  // fails, a create or memory step reports "cannot write" and any other step "failed closing".
  int step = kHovraWriteMemory;
  if (!built || !HovraFileReplace(path, NULL, text, size, &step)) {
    if (step == kHovraWriteCreate || step == kHovraWriteMemory)
      fprintf(stderr, "[tier2] cannot write coverage manifest: %s\n", path);
    else
      fprintf(stderr, "[tier2] failed closing coverage manifest: %s\n", path);
  }
  free(text);
}

// Does nothing unless capture is enabled; the path is the run's own manifest path.
void Tier2CoverageWriteDefaultManifest(const char *title) {
  if (!tier2_capture_enabled()) return;
  const char *path = tier2_capture_manifest_path(title);
  Tier2CoverageWriteManifest(path, title);
  if (verbose()) fprintf(stderr, "[tier2] per-run coverage manifest: %s\n", path);
}

// Writes a fragment meant to sit inside a larger JSON object: it ends with a comma and leaves out
// the RAM routines.
void Tier2CoverageDumpJson(FILE *stream) {
  if (!stream) return;
  const Tier2Counters *c = interp_tier2_counters();
  fprintf(stream,
          "  \"tier2_coverage\": {\n    \"total_tier_hits\": %ld,\n    \"distinct_sites\": %d,\n"
          "    \"overflowed_tuples\": %llu,\n    \"journal_write_failures\": %llu,\n    \"discoveries\": [",
          (long)c->total_tier_hits, c->distinct_sites, (unsigned long long)c->overflowed_tuples,
          (unsigned long long)c->journal_write_failures);
  write_sites(stream, "      ");
  fputs("\n    ]\n  },\n", stream);
}

// Clears the cached paths and switches so the next call reads the environment again; the atexit
// registration flag is kept.
void tier2_capture_reset_for_tests(void) {
  tier2_capture_close();
  s_paths_ready = 0;
  s_capture_id[0] = s_manifest_path[0] = s_journal_path[0] = 0;
  s_journal_switch = -1;
  s_verbose = -1;
  s_default_enabled = 0;
}
