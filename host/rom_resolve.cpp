// ROM resolution and verification. See host/rom_resolve.h.
#include "host/rom_resolve.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL3/SDL.h>

#include "base/ini.h"
#include "base/rom_file.h"
#include "base/rom_hash.h"

// These forward to the panekit hash routines.
uint32_t crc32_compute(const void *data, size_t length) { return panekit_crc32_compute(data, length); }
uint32_t crc32_update(uint32_t crc, const void *data, size_t length) {
  return panekit_crc32_update(crc, data, length);
}
void sha256_compute(const void *data, size_t length, uint8_t out[32]) { panekit_sha256_compute(data, length, out); }

void lumacart_sha256_hex(const uint8_t digest[32], char out[65]) {
  // Output is lowercase: 64 digits and a terminating zero.
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; i++) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  out[64] = 0;
}

bool lumacart_sha256_parse(const char *hex, uint8_t out[32]) {
  if (!hex || strlen(hex) != 64) return false;
  for (int i = 0; i < 64; i++) {
    char c = hex[i];
    // Either case is accepted. An even index sets a byte's high nibble, and an odd index ORs in
    // the low one, so "a0" gives 0xA0.
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) return false;
    if (i & 1) out[i / 2] = (uint8_t)(out[i / 2] | v);
    else out[i / 2] = (uint8_t)(v << 4);
  }
  return true;
}

// An absolute path is copied unchanged, and a relative one is joined to the working directory. If
// the result does not fit, out is left empty and false is returned.
bool lumacart_abspath(const char *path, char *out, size_t size) {
  if (!path || !path[0] || !out || size == 0) return false;
  if (path[0] == '/') {
    if (strlen(path) >= size) return false;
    memcpy(out, path, strlen(path) + 1);
    return true;
  }
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return false;
  int n = snprintf(out, size, "%s/%s", cwd, path);
  if (n < 0 || (size_t)n >= size) {
    out[0] = 0;
    return false;
  }
  return true;
}

static bool exe_path(char *out, size_t size) {
  // readlink does not add a terminating zero. The n < size - 1 test also catches a link that
  // filled the buffer and may have been cut.
  ssize_t n = readlink("/proc/self/exe", out, size - 1);
  if (n > 0 && (size_t)n < size - 1) {
    out[n] = 0;
    return true;
  }
  const char *base = SDL_GetBasePath();  // the directory only, with its trailing "/"
  if (!base || strlen(base) + 1 >= size) return false;
  snprintf(out, size, "%s", base);
  return true;
}

bool lumacart_exe_dir_path(const char *name, char *out, size_t size) {
  if (!out || size == 0) return false;
  char exe[4096];
  if (!exe_path(exe, sizeof exe)) return false;
  char *slash = strrchr(exe, '/');
  char *bslash = strrchr(exe, '\\');
  // The later of '/' and '\\' ends the directory. A trailing separator from the SDL fallback keeps
  // the whole directory.
  if (bslash && (!slash || bslash > slash)) slash = bslash;
  if (!slash) return false;
  slash[1] = 0;
  // A directory given relative to the working directory is refused.
  if (exe[0] == '.' && (exe[1] == 0 || exe[1] == '/' || exe[1] == '\\')) return false;
  int n = snprintf(out, size, "%s%s", exe, name ? name : "");
  if (n < 0 || (size_t)n >= size) {
    out[0] = 0;
    return false;
  }
  return true;
}

bool lumacart_exe_basename(char *out, size_t size) {
  if (!out || size == 0) return false;
  char exe[4096];
  if (!exe_path(exe, sizeof exe)) return false;
  const char *base = exe;
  for (const char *p = exe; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  size_t len = strlen(base);
  // Only a final ".exe", in any case, is removed. A path from the SDL fallback ends in a
  // separator, which gives an empty name.
  if (len >= 4 && strcasecmp(base + len - 4, ".exe") == 0) len -= 4;
  if (len >= size) return false;
  memcpy(out, base, len);
  out[len] = 0;
  return true;
}

bool lumacart_anchor_to_exe_dir(void) {
  char dir[1024];
  if (!lumacart_exe_dir_path("", dir, sizeof dir)) return false;
  char probe[1100];
  // A file is written and removed to test whether the directory is writable before moving into it.
  // The probe buffer leaves room for the name after a directory of up to 1,023 characters.
  snprintf(probe, sizeof probe, "%s.lumacart_write_probe", dir);
  FILE *f = fopen(probe, "wb");
  if (!f) {
    fprintf(stderr, "[Launcher] Executable directory '%s' is not writable; config and saves stay in the current directory.\n", dir);
    return false;
  }
  fclose(f);
  remove(probe);
  if (chdir(dir) != 0) {
    fprintf(stderr, "[Launcher] Could not change directory to '%s'.\n", dir);
    return false;
  }
  fprintf(stderr, "[Launcher] Config/saves anchored to '%s'.\n", dir);
  return true;
}

// An empty value means the default path is used.
static char s_cache_override[512];
void lumacart_set_rom_cache_path_for_tests(const char *path) {
  snprintf(s_cache_override, sizeof s_cache_override, "%s", path ? path : "");
}

static void cache_path(char *out, size_t size) {
  // The default is rom.cfg beside the executable, or rom.cfg in the working directory when that
  // directory cannot be found.
  if (s_cache_override[0]) snprintf(out, size, "%s", s_cache_override);
  else if (!lumacart_exe_dir_path("rom.cfg", out, size)) snprintf(out, size, "rom.cfg");
}

static void strip_line_end(char *s) {
  size_t n = strlen(s);
  while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r')) s[--n] = 0;
}

void lumacart_rom_cache_read(char *out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  char path[512];
  cache_path(path, sizeof path);
  FILE *f = fopen(path, "r");
  if (!f) return;
  // Only the first line is read, and its line ends are stripped. A missing or empty file gives an
  // empty result.
  if (!fgets(out, (int)size, f)) out[0] = 0;
  fclose(f);
  strip_line_end(out);
}

void lumacart_rom_cache_write(const char *rom_path) {
  if (!rom_path || !rom_path[0]) return;
  char path[512];
  cache_path(path, sizeof path);
  FILE *f = fopen(path, "w");
  if (!f) return;
  // The file is rewritten to hold just this one path.
  fprintf(f, "%s\n", rom_path);
  fclose(f);
}

// One shell chooser: its first line when it exits with 0 and the line is not empty and fits.
static bool run_chooser(const char *cmd, char *out, size_t size) {
  // Each command starts with `command -v`, so a tool that is not installed exits nonzero, as does
  // a cancelled chooser.
  FILE *p = popen(cmd, "r");
  if (!p) return false;
  char line[1024];
  bool got = fgets(line, sizeof line, p) != NULL;
  // Read the rest so the chooser is not killed by a broken pipe before it exits.
  char sink[256];
  while (got && fgets(sink, sizeof sink, p)) {}
  int status = pclose(p);
  if (!got || status != 0) return false;
  strip_line_end(line);
  // A path longer than the 1,023 characters fgets could return, or one too long for out, is
  // rejected.
  if (!line[0] || strlen(line) >= size) return false;
  memcpy(out, line, strlen(line) + 1);
  return true;
}

// SDL's own open-file dialog, where the desktop offers one.
typedef struct DialogResult {
  // done is set by the callback. ok and path are set only when a non-empty path that fits was
  // chosen.
  bool done;
  bool ok;
  char path[1024];
} DialogResult;

static void SDLCALL dialog_done(void *user, const char *const *files, int) {
  DialogResult *r = (DialogResult *)user;
  // SDL passes null on an error and an empty list on a cancel; neither sets ok.
  if (files && files[0] && files[0][0] && strlen(files[0]) < sizeof r->path) {
    snprintf(r->path, sizeof r->path, "%s", files[0]);
    r->ok = true;
  }
  r->done = true;
}

static bool sdl_dialog_chooser(char *out, size_t size) {
  const char *driver = SDL_GetHint(SDL_HINT_VIDEO_DRIVER);
  const char *env = getenv("SDL_VIDEODRIVER");
  // The dummy video driver can show no dialog, so waiting for one would never end.
  if ((driver && strcmp(driver, "dummy") == 0) || (env && strcmp(env, "dummy") == 0)) return false;
  bool started = false;
  // Video is started here only when nobody else started it, and in that case it is stopped again
  // afterwards.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) return false;
    started = true;
  }
  static const SDL_DialogFileFilter kFilters[] = {{"SNES ROMs", "sfc;smc;SFC;SMC"}, {"All files", "*"}};
  DialogResult r = {};
  SDL_ShowOpenFileDialog(dialog_done, &r, NULL, kFilters, 2, NULL, false);
  // The loop waits in 50 ms steps while SDL's events keep being handled, until the callback has
  // run.
  while (!r.done) {
    SDL_Event ev;
    SDL_WaitEventTimeout(&ev, 50);
  }
  if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (!r.ok || strlen(r.path) >= size) return false;
  memcpy(out, r.path, strlen(r.path) + 1);
  return true;
}

// The shell choosers are tried in order, and SDL's dialog only after all of them fail.
static bool real_chooser(char *out, size_t size) {
  static const char *const kCommands[] = {
      "command -v zenity >/dev/null 2>&1 && zenity --file-selection --title='Select SNES ROM' "
      "--file-filter='SNES ROMs (.sfc .smc) | *.sfc *.smc *.SFC *.SMC' --file-filter='All files | *' 2>/dev/null",
      "command -v kdialog >/dev/null 2>&1 && kdialog --getopenfilename \"${HOME:-/}\" '*.sfc *.smc *.SFC *.SMC|SNES ROMs' "
      "2>/dev/null",
      "command -v qarma >/dev/null 2>&1 && qarma --file-selection --title='Select SNES ROM' 2>/dev/null",
  };
  for (const char *cmd : kCommands)
    if (run_chooser(cmd, out, size)) return true;
  if (sdl_dialog_chooser(out, size)) return true;
  fprintf(stderr,
          "[Launcher] No ROM to start and no graphical file chooser found to pick one (install zenity, kdialog "
          "or qarma).\nPass the ROM path as the first argument.\n");
  return false;
}

static LumacartRomChooserFn *s_chooser;
// A null fn restores the real choosers.
void lumacart_set_rom_chooser_for_tests(LumacartRomChooserFn *fn) { s_chooser = fn; }

bool lumacart_pick_rom_file(char *out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  return s_chooser ? s_chooser(out, size) : real_chooser(out, size);
}

bool lumacart_rom_is_readable(const char *path) {
  FILE *f = path ? fopen(path, "rb") : NULL;
  if (!f) return false;
  fclose(f);
  return true;
}

// A file of 512 plus a multiple of 1024 bytes has a 512-byte copier header. For example, 1,049,088
// bytes skips 512.
size_t lumacart_rom_header_skip(size_t file_size) { return file_size % 1024 == 512 ? 512 : 0; }

namespace {

// The path as a message shows it: bytes that are no printable text escaped.
struct ShownPath {
  char text[1100];
};

}  // namespace

// Returned by value, so each message gets its own buffer that lasts for the full expression.
static ShownPath shown(const char *path) {
  ShownPath s;
  HovraIniPrintable(path ? path : "", path ? strlen(path) : 0, s.text, sizeof s.text);
  return s;
}

// One line saying why the ROM at path cannot be had; always false.
static bool rom_problem(const char *verb, const char *path, const char *reason) {
  fprintf(stderr, "[Launcher] Cannot %s '%s': %s\n", verb, shown(path).text, reason);
  return false;
}

bool lumacart_rom_read_file(const char *path, uint8_t **out_data, size_t *out_size) {
  *out_data = NULL;
  *out_size = 0;
  if (!path || !path[0]) return rom_problem("open", "", "no path was given");
  // The launcher's game card judges the file by the same rule.
  const HovraRomFile judged = HovraRomFileJudge(path);
  if (judged.kind != HOVRA_ROM_FILE_OK) {
    char why[160];
    return rom_problem("open", path, HovraRomFileReason(&judged, why, sizeof why));
  }
  FILE *f = fopen(path, "rb");
  if (!f) return rom_problem("open", path, strerror(errno));
  struct stat st;
  long len = -1;
  const char *reason = NULL;
  // Opening a folder may succeed, so it is caught here. An empty file is refused before the
  // allocation.
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) reason = "it is a folder, not a ROM file";
  else if (fseek(f, 0, SEEK_END) != 0 || (len = ftell(f)) < 0 || fseek(f, 0, SEEK_SET) != 0) reason = strerror(errno);
  else if (len == 0) reason = "the file is empty";
  if (reason) {
    fclose(f);
    return rom_problem("open", path, reason);
  }
  uint8_t *data = (uint8_t *)malloc((size_t)len);
  if (!data) {
    fclose(f);
    return rom_problem("read", path, strerror(ENOMEM));
  }
  size_t got = fread(data, 1, (size_t)len, f);
  // errno is taken before fclose, which may change it.
  const int err = ferror(f) ? errno : 0;
  fclose(f);
  if (got != (size_t)len) {
    free(data);
    return rom_problem("read", path, err ? strerror(err) : "the file ended early");
  }
  size_t skip = lumacart_rom_header_skip((size_t)len);
  // The header is dropped by moving the data down, and the allocation keeps its full size. The
  // caller frees data.
  if (skip) memmove(data, data + skip, (size_t)len - skip);
  *out_data = data;
  *out_size = (size_t)len - skip;
  return true;
}

bool lumacart_rom_verify_crc32(const char *path, uint32_t expected_crc) {
  // An expected CRC of 0 turns the check off.
  if (expected_crc == 0) return true;
  uint8_t *data;
  size_t size;
  if (!lumacart_rom_read_file(path, &data, &size)) return false;
  uint32_t got = crc32_compute(data, size);
  free(data);
  if (got == expected_crc) return true;
  fprintf(stderr,
          "[Launcher] ROM CRC32 mismatch.\n\nExpected: %08X\nGot:      %08X\n\nPlease select the correct ROM file.\n",
          expected_crc, got);
  return false;
}

static bool rom_sha256(const char *path, uint8_t out[32]) {
  uint8_t *data;
  size_t size;
  if (!lumacart_rom_read_file(path, &data, &size)) return false;
  sha256_compute(data, size, out);
  free(data);
  return true;
}

bool lumacart_rom_verify_sha256(const char *path, const uint8_t *expected) {
  // A null digest turns the check off.
  if (!expected) return true;
  uint8_t got[32];
  if (!rom_sha256(path, got)) return false;
  if (memcmp(got, expected, 32) == 0) return true;
  char e[65], g[65];
  lumacart_sha256_hex(expected, e);
  lumacart_sha256_hex(got, g);
  fprintf(stderr, "[Launcher] ROM SHA-256 mismatch.\n\nExpected:\n%s\n\nGot:\n%s\n\nPlease select the correct ROM file.\n",
          e, g);
  return false;
}

int lumacart_rom_match_sha256(const char *path, const uint8_t (*digests)[32], int count) {
  uint8_t got[32];
  // -1 means either that the file could not be read or that no digest matched.
  if (!rom_sha256(path, got)) return -1;
  for (int i = 0; i < count; i++)
    if (memcmp(got, digests[i], 32) == 0) return i;
  char g[65];
  lumacart_sha256_hex(got, g);
  fprintf(stderr, "[Launcher] ROM SHA-256 %s matches no known hash.\n", g);
  return -1;
}

bool lumacart_launcher_resolve_rom_with(int argc, const char *const *argv, char *out, size_t size,
                                        LumacartRomVerifyFn *verify, void *user) {
  if (!out || size == 0) return false;
  out[0] = 0;
  // The first argument that is not empty and does not start with '-' is the ROM. It is checked
  // leniently, made absolute where possible so the cache works from any directory, and remembered.
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (!a || !a[0] || a[0] == '-') continue;
    if (!lumacart_abspath(a, out, size)) snprintf(out, size, "%s", a);
    if (!verify(out, true, user)) return false;
    lumacart_rom_cache_write(out);
    printf("[Launcher] ROM: %s\n", shown(out).text);
    return true;
  }
  lumacart_rom_cache_read(out, size);
  if (out[0] || lumacart_pick_rom_file(out, size)) {
    // A cached or picked path is checked strictly. A failing one is replaced by a new pick until
    // one passes or the chooser gives nothing.
    while (!verify(out, false, user)) {
      out[0] = 0;
      if (!lumacart_pick_rom_file(out, size)) {
        fprintf(stderr, "[Launcher] No ROM selected - exiting.\n");
        return false;
      }
    }
    lumacart_rom_cache_write(out);
    printf("[Launcher] ROM: %s\n", shown(out).text);
    return true;
  }
  fprintf(stderr, "[Launcher] No ROM selected - exiting.\n");
  return false;
}

bool lumacart_resolve_rom_check_crc32(const char *path, bool lenient, void *user) {
  // user points at the expected CRC.
  uint32_t crc = *(const uint32_t *)user;
  if (lumacart_rom_verify_crc32(path, crc)) return true;
  // Only a file that was read may go on despite its digest.
  if (!lenient || HovraRomFileJudge(path).kind != HOVRA_ROM_FILE_OK) return false;
  fprintf(stderr, "[Launcher] Warning: CRC mismatch for '%s' - continuing anyway\n", shown(path).text);
  return true;
}

bool lumacart_resolve_rom_check_sha256(const char *path, bool lenient, void *user) {
  if (lumacart_rom_verify_sha256(path, (const uint8_t *)user)) return true;
  if (!lenient || HovraRomFileJudge(path).kind != HOVRA_ROM_FILE_OK) return false;
  fprintf(stderr, "[Launcher] Warning: SHA-256 mismatch for '%s' - continuing anyway\n", shown(path).text);
  return true;
}

typedef struct DigestList {
  const uint8_t (*digests)[32];
  int count;
} DigestList;

bool lumacart_resolve_rom_check_sha256_multi(const char *path, bool lenient, void *user) {
  const DigestList *list = (const DigestList *)user;
  // Only a strict check refuses an unreadable file. An unknown digest only warns, so every other
  // case returns true.
  if (!lenient && !lumacart_rom_is_readable(path)) {
    fprintf(stderr, "[Launcher] '%s' is not readable - pick again.\n", shown(path).text);
    return false;
  }
  // A null or empty list skips the digest test.
  if (list && list->count > 0 && lumacart_rom_match_sha256(path, list->digests, list->count) < 0)
    fprintf(stderr, "[Launcher] Warning: '%s' is not a recognized ROM for this build - loading anyway; the game may misbehave.\n",
            shown(path).text);
  return true;
}

bool lumacart_launcher_resolve_rom(int argc, const char *const *argv, char *out, size_t size, uint32_t expected_crc) {
  // &expected_crc stays valid, because the call finishes before this function returns; the same
  // holds for the list below.
  return lumacart_launcher_resolve_rom_with(argc, argv, out, size, lumacart_resolve_rom_check_crc32, &expected_crc);
}

bool lumacart_launcher_resolve_rom_sha256(int argc, const char *const *argv, char *out, size_t size,
                                          const uint8_t *expected) {
  return lumacart_launcher_resolve_rom_with(argc, argv, out, size, lumacart_resolve_rom_check_sha256, (void *)expected);
}

bool lumacart_launcher_resolve_rom_sha256_multi(int argc, const char *const *argv, char *out, size_t size,
                                                const uint8_t (*digests)[32], int count) {
  DigestList list = {digests, count};
  return lumacart_launcher_resolve_rom_with(argc, argv, out, size, lumacart_resolve_rom_check_sha256_multi, &list);
}
