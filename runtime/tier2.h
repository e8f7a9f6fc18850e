// Tier-2 capture: the record of where generated code had to fall back to the interpreter, so
// that a later build can generate the missing routines. While capture is enabled every new
// interpreter-tier site can be appended at once to a JSON-lines discovery journal, and a JSON
// coverage manifest lists all sites with their clean and bailed interpretations and the
// work-RAM routines that were interpreted, with their code bytes. The site records themselves
// live in runtime/interp_tier.*. Main thread only.
#pragma once
#include <stdint.h>
#include <stdio.h>

// The game's default (non-zero = capture on), from its description.
void tier2_capture_set_default_enabled(int flag);
// Evaluated at every call: LUMACART_TIER2_CAPTURE, else LUMACART_TIER2 (first character
// 0/F/N/O/f/n/o = off, anything else on), else the game's default, else on when
// LUMACART_TIER2_JOURNAL is set, non-empty and does not start with "0".
int tier2_capture_enabled(void);
// Fixes the capture id, the manifest path and the journal path, once per process (later calls
// change nothing). A stem too long for the journal suffix leaves the journal path empty.
void tier2_capture_init_paths(const char *title);
// The paths, initialised first when needed.
const char *tier2_capture_manifest_path(const char *title);
const char *tier2_capture_journal_path(const char *title);
// The capture id "<title>_<UTC time>_p<pid>", initialised first when needed.
const char *tier2_capture_id(const char *title);
// Appends one discovery line to the journal and flushes it. `outcome`: -1 pending, 1 clean,
// 0 bailed. Returns 1 on success or when nothing is to be written (capture off, no journal),
// 0 when the journal cannot be opened or written (a message goes to stderr).
int tier2_capture_append_discovery(const char *title, uint32_t site, uint32_t target,
                                   const char *entry_mx, const char *kind, int outcome, int frame);
// Closes the journal if open.
void tier2_capture_close(void);
// Rewrites the coverage manifest at `path`; failures are reported on stderr.
void Tier2CoverageWriteManifest(const char *path, const char *title);
// With capture enabled, writes the manifest to its default path.
void Tier2CoverageWriteDefaultManifest(const char *title);
// Writes the "tier2_coverage" fragment for embedding in another JSON object.
void Tier2CoverageDumpJson(FILE *stream);

// Forgets the paths, the capture id, the cached switches and the open journal (closing it),
// so a test can start a fresh capture. For tests.
void tier2_capture_reset_for_tests(void);
