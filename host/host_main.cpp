// Host start-up and shutdown. See host/host_app.h.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL3/SDL.h>

#include "base/fileio.h"
#include "base/ini.h"
#include "base/keynames.h"
#include "base/rom_file.h"
#include "base/rom_hash.h"
#include "host/audio_out.h"
#include "host/crash_report.h"
#include "host/frame_entries.h"
#include "host/host_app.h"
#include "host/keybinds.h"
#include "host/records_book.h"
#include "host/records_legacy.h"
#include "host/rom_resolve.h"
#include "host/runtime_services.h"
#include "host/save_file.h"
#include "host/settings.h"
#include "hw/ppu.h"
#include "hw/rom_load.h"
#include "hw/snes.h"
#include "runtime/rtl_game.h"
#include "runtime/tier2.h"

// kPathMax bounds every path buffer in this file, the rom.cfg line included; kRomMaxBytes is the
// size cap HovraLoadRomFile enforces.
enum { kPathMax = 1024, kRomMaxBytes = HOVRA_ROM_MAX_BYTES };

// A file of this name in the start-up directory becomes the candidate ROM when no argument is
// given; it is looked for before the chdir into the support folder.
static const char kReferenceRom[] = "hovra_usa_reference.sfc";

// The supported cartridge revision.
static const char kExpectedSha256Hex[] = "bf16c3c867c58e2ab061c70de9295b6930d63f29f81cc986f5ecae03e0ad18d2";
// The real digest is parsed from the hex text into this buffer on first use; s_test_sha256 and
// s_test_digest hold a test's replacement.
static uint8_t s_expected_sha256[32];
static uint8_t s_test_sha256[32];
static bool s_test_digest;

// While a test digest is set it is returned in place of the real one.
const uint8_t *HovraExpectedRomSha256(void) {
  if (s_test_digest) return s_test_sha256;
  if (!s_expected_sha256[0]) lumacart_sha256_parse(kExpectedSha256Hex, s_expected_sha256);
  return s_expected_sha256;
}
// Null clears the override, so later calls return the real digest again. The 32 bytes are copied,
// so the caller's array need not outlive the call.
void HovraSetExpectedRomSha256ForTests(const uint8_t digest[32]) {
  s_test_digest = digest != NULL;
  if (digest) memcpy(s_test_sha256, digest, 32);
}

bool HovraExpectedRomOverridden(void) { return s_test_digest; }

// True only for a variable that exists and is non-empty; env_is below needs an exact match
// instead.
static bool env_set(const char *name) {
  const char *v = getenv(name);
  return v && v[0];
}
static bool env_is(const char *name, const char *value) {
  const char *v = getenv(name);
  return v && strcmp(v, value) == 0;
}

// Digest-match mode: any LUMACART_MAX_FRAMES, or the dummy video driver.
static bool digest_match_mode(void) { return getenv("LUMACART_MAX_FRAMES") != NULL || env_is("SDL_VIDEODRIVER", "dummy"); }

// The last path that failed the check: start-up checks the remembered ROM more than once, and
// its reasons are told the first time only. Forgotten when the launcher runs.
static char s_failed_rom[kPathMax];

// A path equal to the remembered failure returns false at once, with no new check. In digest-match
// mode the digest is compared as a list of one entry, where 0 means a match; otherwise
// lumacart_rom_verify_sha256 does the check.
bool HovraVerifyRom(const char *path) {
  if (s_failed_rom[0] && strcmp(path, s_failed_rom) == 0) return false;
  bool ok;
  if (digest_match_mode()) {
    // Views the 32-byte digest as an array of one 32-byte entry, matching the count of 1 passed
    // next.
    const uint8_t(*list)[32] = (const uint8_t(*)[32])HovraExpectedRomSha256();
    ok = lumacart_rom_match_sha256(path, list, 1) == 0;
  } else {
    ok = lumacart_rom_verify_sha256(path, HovraExpectedRomSha256());
  }
  // Only the latest failing path is kept; a different failing path replaces it, so two bad paths
  // tried in turn are each checked again.
  if (!ok) snprintf(s_failed_rom, sizeof s_failed_rom, "%s", path);
  return ok;
}

// A path or text of the user's as a message shows it (unprintable bytes escaped).
typedef struct HovraShown {
  // Room for a full path plus escaped bytes; HovraIniPrintable is given sizeof s.text as its
  // limit.
  char text[kPathMax + 128];
} HovraShown;

// Returned by value, so a call can sit inside a printf argument list as shown(path).text without a
// buffer declared.
static HovraShown shown(const char *text) {
  HovraShown s;
  HovraIniPrintable(text, strlen(text), s.text, sizeof s.text);
  return s;
}

// Names a file of the support folder (the current directory after HovraMain's chdir) by its full
// path, for messages.
static HovraShown support_path(const char *name) {
  char full[kPathMax];
  HovraIniFullPath(name, full, sizeof full);
  return shown(full);
}

// A missing rom.cfg (ENOENT) is silent. Any other open error, or a read error, is printed once per
// run: the static reported flag covers both cases.
bool HovraReadRomCfg(char out[1024]) {
  static bool reported;
  out[0] = 0;
  FILE *f = fopen("rom.cfg", "r");
  const int open_err = f ? 0 : errno;
  // An empty file makes fgets return null with no stream error, so out stays empty and nothing is
  // printed; a longer line is cut at kPathMax - 1 bytes.
  if (f && !fgets(out, kPathMax, f)) {
    const int err = ferror(f) ? errno : 0;
    out[0] = 0;
    if (err && !reported)
      fprintf(stderr, "[Config] Could not read %s: %s\n", support_path("rom.cfg").text, strerror(err));
    reported |= err != 0;
  }
  if (f) fclose(f);
  if (open_err && open_err != ENOENT && !reported) {
    fprintf(stderr, "[Config] Could not read %s: %s\n", support_path("rom.cfg").text, strerror(open_err));
    reported = true;
  }
  size_t n = strlen(out);
  while (n > 0 && (out[n - 1] == '\r' || out[n - 1] == '\n')) out[--n] = 0;
  return out[0] != 0;
}

// Replaced whole through a temporary: a failed write keeps the ROM remembered before.
static void write_rom_cfg(const char *path) {
  // kPathMax + 2 leaves room for the newline and the terminator; a result that fills the buffer
  // counts as too long.
  char line[kPathMax + 2];
  const int n = snprintf(line, sizeof line, "%s\n", path);
  // Sets the text that the message on the next line prints through HovraFileError, because
  // HovraFileReplace is not called in that case.
  if (n < 0 || (size_t)n >= sizeof line) HovraFileSetError("the ROM path is too long");
  if (n < 0 || (size_t)n >= sizeof line || !HovraFileReplace("rom.cfg", NULL, line, (size_t)n, NULL))
    fprintf(stderr, "[Config] Could not save %s: %s\n", support_path("rom.cfg").text, HovraFileError());
}

// The length is measured by seeking to the end. A size below 1 or above kRomMaxBytes, a failed
// seek, or a failed allocation or read returns null with *out_length still 0.
uint8_t *HovraLoadRomFile(const char *path, long *out_length) {
  *out_length = 0;
  FILE *f = fopen(path, "rb");
  if (!f) return NULL;
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  if (size < 1 || size > kRomMaxBytes || fseek(f, 0, SEEK_SET) != 0) {
    if (size > kRomMaxBytes)
      fprintf(stderr, "[Launcher] '%s' holds %ld bytes; a ROM holds at most %d\n", shown(path).text, size,
              kRomMaxBytes);
    fclose(f);
    return NULL;
  }
  uint8_t *data = (uint8_t *)malloc((size_t)size);
  if (!data || fread(data, 1, (size_t)size, f) != (size_t)size) {
    free(data);
    fclose(f);
    return NULL;
  }
  fclose(f);
  // A copier header is recognized by size alone. A file of 1,049,088 bytes is 512 past a multiple
  // of 1024, so its first 512 bytes are dropped and 1,048,576 is reported.
  if (size % 1024 == 512) {
    memmove(data, data + 512, (size_t)size - 512);
    size -= 512;
  }
  *out_length = size;
  return data;
}

// Scales below 2 count as 1. Widescreen 0 gives 256, 2 gives 796 and any other value 398, so scale
// 3 with Widescreen 1 yields 1194 by 672.
void HovraWindowSize(const HovraSettings *s, int *width, int *height) {
  const int scale = s->WindowScale < 2 ? 1 : s->WindowScale;
  const int frame = s->Widescreen == 0 ? 256 : s->Widescreen == 2 ? 796 : 398;
  *width = scale * frame;
  *height = scale * 224;
}

// The signature the save page judges a save's battery RAM by while the launcher runs, before the
// console holds a ROM: read from the ROM file the game card shows (HovraSavePageRom, one chosen
// with Browse For ROM included) once its digest shows it is the supported cartridge, and kept for
// as long as that path stays the same.

const uint8_t *HovraRomFileSignature(const char *path, uint8_t out[kHovraSignatureSize]) {
  // An empty path loads nothing. Only a file whose SHA-256 equals the expected digest is booted,
  // on a throwaway console built on a zeroed 128 KiB buffer, so that HovraRecordsCartSignature can
  // read the signature from its cartridge. The console, buffer and file bytes are all released
  // before returning.
  long length = 0;
  uint8_t *rom = path[0] ? HovraLoadRomFile(path, &length) : NULL;
  if (!rom) return NULL;
  uint8_t digest[32];
  panekit_sha256_compute(rom, (size_t)length, digest);
  bool ok = memcmp(digest, HovraExpectedRomSha256(), sizeof digest) == 0;
  uint8_t *ram = ok ? (uint8_t *)calloc(1, 0x20000) : NULL;
  Snes *snes = ram ? snes_init(ram) : NULL;
  ok = snes && snes_loadRom(snes, rom, (size_t)length) && HovraRecordsCartSignature(snes->cart, out);
  snes_free(snes);
  free(ram);
  free(rom);
  return ok ? out : NULL;
}

// The running console's signature comes first. Before a ROM is loaded, the file HovraSavePageRom
// names is read once per distinct path, and its outcome, success or failure, is cached in the
// statics below.
static const uint8_t *save_page_reference(uint8_t *out) {
  if (HovraRecordsRomSignature(out)) return out;
  static char s_read_from[kPathMax];
  static bool s_known;
  static uint8_t s_signature[kHovraSignatureSize];
  // Only a change of path rereads the file; repeated calls with the same path cost a strcmp.
  if (strcmp(s_read_from, HovraSavePageRom()) != 0) {
    snprintf(s_read_from, sizeof s_read_from, "%s", HovraSavePageRom());
    s_known = HovraRomFileSignature(s_read_from, s_signature) != NULL;
  }
  if (!s_known) return NULL;
  memcpy(out, s_signature, sizeof s_signature);
  return out;
}

// Returns 1 so callers can write return fail(...) and exit HovraMain with the failure status.
static int fail(const char *format, const char *arg) {
  fprintf(stderr, format, arg);
  fputc('\n', stderr);
  return 1;
}

// Defaults first, then the file, so keys the file leaves out fall back to their defaults rather
// than to the previous table.
static void reload_key_binds(void) {
  HovraKeyBindsDefaults(g_hovra_key_bind_table, kHovraKeyBindTableSize);
  HovraKeyBindsLoad("keybinds.ini", g_hovra_key_bind_table, kHovraKeyBindTableSize);
}

// Launcher and ROM settling: the chosen ROM in rom, or an exit status >= 0 to stop with.
static int settle_rom(HovraSettings *settings, bool bounded, bool headless, bool has_arg, char *candidate,
                      char rom[kPathMax]) {
  // Returns -1 when rom holds the path to go on with, or 0 or 1 as HovraMain's exit status. The
  // launcher is considered only for an interactive run with no ROM argument and
  // LUMACART_NO_LAUNCHER unset.
  bool settled = false;
  char line[kPathMax];
  rom[0] = 0;
  if (!bounded && !headless && !has_arg && !env_set("LUMACART_NO_LAUNCHER")) {
    // With SkipLauncher set, a remembered ROM that still verifies is used without showing the
    // launcher; any other case opens it.
    if (settings->SkipLauncher && HovraReadRomCfg(line) && HovraVerifyRom(line)) {
      snprintf(rom, kPathMax, "%s", line);
      settled = true;
    } else {
      // The launcher is preset with rom.cfg's ROM if there is one, else with the reference-ROM
      // candidate, else with none.
      const char *preset = HovraReadRomCfg(line) ? line : (candidate[0] ? candidate : NULL);
      char chosen[kPathMax] = "";
      const int action = HovraRunLauncher(settings, preset, chosen, sizeof chosen);
      s_failed_rom[0] = 0;  // the player may have mended the file meanwhile
      fprintf(stderr, "launcher: action=%d rom=%s\n", action, chosen[0] ? shown(chosen).text : "(none)");
      // On play, the launcher may have changed key binds and settings, so the binds are reread and
      // config.ini saved. An empty choice leaves settled false and falls through, as does action
      // 2.
      if (action == 0) {
        reload_key_binds();
        HovraSettingsSave("config.ini", settings);
        if (chosen[0]) {
          write_rom_cfg(chosen);
          snprintf(rom, kPathMax, "%s", chosen);
          settled = true;
        }
      } else if (action == 1) {
        return 0;
      } else if (action == 3) {
        fprintf(stderr, "launcher requested a rebuild/relaunch; not supported by this host, exiting\n");
        return 0;
      }
    }
  }
  // Past this point the launcher was skipped or settled nothing.
  if (settled) return -1;
  // A remembered ROM that verifies becomes the candidate. In an interactive run, a missing one is
  // only announced, because the resolver below opens a chooser.
  if (!candidate[0] && HovraReadRomCfg(line)) {
    struct stat st;
    if (HovraVerifyRom(line)) snprintf(candidate, kPathMax, "%s", line);
    else if (!bounded && !headless && stat(line, &st) != 0 && errno == ENOENT)  // a chooser opens next
      fprintf(stderr, "[Launcher] The remembered ROM is missing: %s (named in %s)\n", shown(line).text,
              support_path("rom.cfg").text);
  }
  // Bounded and headless runs take rom.cfg's path unchecked here; HovraMain verifies it right
  // after settle_rom returns.
  if ((bounded || headless) && !candidate[0]) {
    if (!HovraReadRomCfg(rom)) {
      fprintf(stderr, "No ROM supplied or cached for the bounded run\n");
      return 1;
    }
    return -1;
  }
  // Without a video system nothing else can help: no window, no file chooser, no game.
  if (!bounded && !headless && !SDL_WasInit(SDL_INIT_VIDEO)) {
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
      fprintf(stderr, "Cannot start the video (%s); the game needs a display to run.\n", SDL_GetError());
      return 1;
    }
    // Video is opened only to probe for a display and is closed again; SDL_Init opens it for real
    // later.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  const char *args[2] = {"hovra", candidate};
  // The argument count is 2 when there is a candidate to hand over and 1 otherwise; a failed
  // resolve ends the run with status 1.
  if (!lumacart_launcher_resolve_rom_sha256(candidate[0] ? 2 : 1, args, rom, kPathMax, HovraExpectedRomSha256()))
    return 1;
  return -1;
}

// Fits HovraFlushSave to the shape host_report_set_exit_flush takes.
static void save_flush_at_exit(void) { HovraFlushSave(); }

int HovraMain(int argc, char **argv) {
  HovraHost &h = g_hovra_host;
  // Zeroing the global host state starts every pointer null and every flag false, even when
  // HovraMain runs more than once in a process.
  memset(&h, 0, sizeof h);
  // The runtime reaches the host's sound lock, audio trace, mixer and crash report through
  // its services table; they are in place before the audio device or the console exist.
  HovraInstallRuntimeServices();
  HovraSaveSetReferenceSource(save_page_reference);
  // atexit handlers run in reverse order of registration, so SDL_Quit runs after the exit-flush
  // hook registered further down.
  if (atexit(SDL_Quit) != 0) return fail("%s", "Cannot register SDL cleanup");
  HovraSettings settings;
  HovraSettingsDefaults(&settings);
  // settings lives on HovraMain's stack, so g_hovra_host.settings is valid only until HovraMain
  // returns.
  h.settings = &settings;
  // One positional argument at most, and one starting with '-' is refused as an option; both cases
  // give status 2.
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    fprintf(stderr, "usage: %s [ROM]\n", argv[0]);
    return 2;
  }
  const char *max_frames = getenv("LUMACART_MAX_FRAMES");
  h.max_frames = -1;
  if (max_frames && max_frames[0]) {
    char *end;
    errno = 0;
    // "120" is accepted. "12x", "0", "-5" or an overflowing value exits with 1. An empty value
    // keeps -1 (no limit), though digest_match_mode still counts the variable as set.
    h.max_frames = strtol(max_frames, &end, 10);
    if (*end || errno == ERANGE || h.max_frames < 1) {
      fprintf(stderr,
              "LUMACART_MAX_FRAMES must be a whole number of game frames, 1 or more, not \"%s\"\n",
              shown(max_frames).text);
      return 1;
    }
  }
  const bool bounded = h.max_frames >= 1;
  const bool headless = env_is("SDL_VIDEODRIVER", "dummy");
  HovraKeyBindsDefaults(g_hovra_key_bind_table, kHovraKeyBindTableSize);

  char candidate[kPathMax] = "";
  const bool has_arg = argc == 2;
  if (has_arg) {
    // Made absolute before the chdir below so it keeps naming the same file; if that fails the
    // text is used as given.
    if (!lumacart_abspath(argv[1], candidate, sizeof candidate)) snprintf(candidate, sizeof candidate, "%s", argv[1]);
    if (!HovraVerifyRom(candidate)) return fail("ROM verification failed: %s", shown(candidate).text);
  } else if (FILE *ref = fopen(kReferenceRom, "rb")) {
    fclose(ref);
    if (!lumacart_abspath(kReferenceRom, candidate, sizeof candidate)) snprintf(candidate, sizeof candidate, "%s", kReferenceRom);
  }

  // The folder every later file lives in: where it is and why it cannot be used, in a message
  // box where a display can show one.
  char *pref = SDL_GetPrefPath("", "HovraZevaze");
  // The problem is built as one text so the same words reach standard error and the message box.
  char support_problem[kPathMax + 512] = "";
  if (!pref)
    snprintf(support_problem, sizeof support_problem, "Cannot make the HovraZevaze application support directory: %s",
             SDL_GetError());
  else if (chdir(pref) != 0)
    snprintf(support_problem, sizeof support_problem, "Cannot open the HovraZevaze application support directory %s: %s",
             shown(pref).text, strerror(errno));
  SDL_free(pref);
  if (support_problem[0]) {
    fprintf(stderr, "%s\n", support_problem);
    if (!headless) HovraShowMessageBox(SDL_MESSAGEBOX_ERROR, "Cannot start", support_problem, NULL);
    return 1;
  }

  char msg[1024] = "";
  // Failing to settle the save location ends the run with 1; no later save could be written.
  if (!HovraSaveLocationLoad(msg, sizeof msg)) {
    fprintf(stderr, "[Save] %s\n", msg);
    HovraShowMessageBox(SDL_MESSAGEBOX_ERROR, "Save folder error", msg, NULL);
    return 1;
  }
  // Read after the chdir, so relative names resolve in the support folder.
  HovraSettingsLoad("config.ini", &settings);
  // Defaults are written only where there is no file: one that cannot be read stays as it is.
  HovraKeyBindsPrepare("keybinds.ini");
  HovraKeyBindsLoad("keybinds.ini", g_hovra_key_bind_table, kHovraKeyBindTableSize);

  char rom_path[kPathMax];
  const int settled = settle_rom(&settings, bounded, headless, has_arg, candidate, rom_path);
  if (settled >= 0) return settled;
  if (!HovraVerifyRom(rom_path)) return fail("ROM verification failed: %s", shown(rom_path).text);
  // Written again after verification, so rom.cfg names the ROM this run actually plays.
  write_rom_cfg(rom_path);
  long rom_length = 0;
  uint8_t *rom = HovraLoadRomFile(rom_path, &rom_length);
  if (!rom) return fail("Unable to load ROM: %s", shown(rom_path).text);
  fprintf(stderr, "rom loaded: %s (%ld bytes)\n", shown(rom_path).text, rom_length);

  // Video and gamepads are required; a missing sound system only costs the sound.
  if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) return fail("SDL_Init failed: %s", SDL_GetError());
  // From here on key names are SDL's own (every key it knows, not only the built-in ones), so
  // keybinds.ini is read once more with them, and this last reading tells what it skipped.
  HovraKeyNamesUseSdl();
  // The table is reset before this last reading, so the binds come only from defaults and the
  // SDL-named file.
  HovraKeyBindsDefaults(g_hovra_key_bind_table, kHovraKeyBindTableSize);
  HovraKeyBindsLoadReporting("keybinds.ini", g_hovra_key_bind_table, kHovraKeyBindTableSize);
  HovraKeyConflictsReport("config.ini", settings.Player1Source == 1);
  // A gamepad is opened only for Player1Source 2.
  if (settings.Player1Source == 2) HovraOpenGamepad();

  int win_w, win_h;
  HovraWindowSize(&settings, &win_w, &win_h);
  h.window = SDL_CreateWindow("Hovra (SNES recomp)", win_w, win_h, SDL_WINDOW_RESIZABLE);
  if (!h.window) return fail("SDL_CreateWindow failed: %s", SDL_GetError());
  if (settings.Fullscreen) SDL_SetWindowFullscreen(h.window, true);

  h.legacy = env_is("LUMACART_PRESENTATION", "legacy");
  // Validation is off in legacy presentation, whatever the variable says.
  h.validate = !h.legacy && env_is("LUMACART_VALIDATE_PRESENTATION", "1");
  h.hud_diagnostic = env_is("LUMACART_HUD_DIAGNOSTIC", "1");
  // VSync is requested unless LUMACART_VSYNC is exactly "0"; a refused request is only reported.
  h.vsync_requested = !env_is("LUMACART_VSYNC", "0");

  h.presentation = HovraPresentationCreate(h.window, h.legacy);
  SDL_Renderer *renderer = HovraPresentationRenderer(h.presentation);
  if (!h.presentation || !renderer) return fail("SDL_CreateRenderer failed: %s", SDL_GetError());
  if (h.vsync_requested && !SDL_SetRenderVSync(renderer, 1))
    fprintf(stderr, "[Timing] VSync request failed: %s\n", SDL_GetError());
  // The same width mapping as HovraWindowSize, so the logical size is the window size divided by
  // the scale.
  const int frame_w = settings.Widescreen == 0 ? 256 : settings.Widescreen == 2 ? 796 : 398;
  SDL_SetRenderLogicalPresentation(renderer, frame_w, 224,
                                   settings.IgnoreAspect ? SDL_LOGICAL_PRESENTATION_STRETCH
                                                         : SDL_LOGICAL_PRESENTATION_INTEGER_SCALE);
  SDL_Texture *scene = HovraPresentationTexture(h.presentation);
  if (!scene) return fail("SDL_CreateTexture failed: %s", SDL_GetError());
  SDL_SetTextureBlendMode(scene, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(scene, settings.LinearFilter ? SDL_SCALEMODE_LINEAR : SDL_SCALEMODE_NEAREST);

  // HUD layers exist only outside legacy presentation. In legacy, l stays null, the first upload
  // gets no HUD and the wide and ultra uploads are skipped.
  if (!h.legacy) {
    h.layers = (HovraLayers *)calloc(1, sizeof(HovraLayers));
    if (!h.layers) Die("Could not allocate HUD layers");
    HovraSetLayers(h.layers);
  }
  HovraLayers *l = h.layers;
  // Any failed upload is fatal through Die with SDL's error text.
  if (!HovraPresentationUpload(h.presentation, g_hovra_frame_buffer, l ? l->hud_256 : NULL) ||
      (l && !HovraPresentationUploadWide(h.presentation, l->scene_398, l->hud_398)) ||
      (l && !HovraPresentationUploadUltra(h.presentation, l->scene_796, l->hud_796)))
    Die(SDL_GetError());

  if (settings.EnableAudio) {
    bool audio = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (!audio) fprintf(stderr, "Failed to open audio device: %s\n", SDL_GetError());
    else audio = HovraAudioInit(settings.AudioFreq);
    // Volume is a percentage turned into a gain, so 75 gives 0.75.
    if (audio) SDL_SetAudioStreamGain(HovraAudioStream(), (float)settings.Volume / 100.0f);
    else fprintf(stderr, "audio init failed; continuing without audio\n");
  }

  // The sound player is created and reset, and the game registered, before SnesInit builds the
  // console that uses them.
  g_spc_player = HovraSpcPlayer_Create();
  if (!g_spc_player) return fail("%s", "SPC setup failed");
  g_spc_player->reset(g_spc_player);
  RtlRegisterGame(&kHovraGameInfo);
  if (!SnesInit(rom, (size_t)rom_length)) return fail("%s", "SnesInit failed");
  fprintf(stderr, "init: SnesInit ok\n");
  // The audio device stays paused until the console exists.
  if (HovraAudioStream()) SDL_ResumeAudioStreamDevice(HovraAudioStream());
  // Each row of the 256-pixel frame buffer is 1,024 bytes, four per pixel.
  PpuBeginDrawing(g_ppu, g_hovra_frame_buffer, 1024, 1);
  fprintf(stderr, "init: PpuBeginDrawing ok\n");

  char save_msg[1024] = "";
  // A negative g_sram_size is treated as 0.
  const size_t sram_size = (size_t)(g_sram_size > 0 ? g_sram_size : 0);
  uint8_t signature_bytes[kHovraSignatureSize];
  const uint8_t *signature = HovraRecordsRomSignature(signature_bytes);
  // Saving is enabled only when HovraSaveLoad returns nonzero, and HovraRecordsStart gets the same
  // flag.
  h.saving_enabled = HovraSaveLoad(g_sram, sram_size, signature, save_msg, sizeof save_msg) != 0;
  HovraRecordsStart(&g_hovra_records, g_sram, sram_size, h.saving_enabled, signature);
  HovraSetRecords(&g_hovra_records);
  host_report_set_exit_flush(save_flush_at_exit);
  // A run that ends through exit() from deeper down (a diagnostic trap) keeps the save too.
  static bool s_exit_hook;
  // Static, so the atexit hook is registered at most once per process even when HovraMain runs
  // again.
  if (!s_exit_hook) s_exit_hook = atexit(host_report_run_exit_flush) == 0;
  if (save_msg[0]) {
    fprintf(stderr, "[Save] %s\n", save_msg);
    HovraShowMessageBox(SDL_MESSAGEBOX_WARNING, "Save records", save_msg, h.window);
  }
  // A positive merge_result means a long lap stayed in the original records, and the player is
  // told so.
  if (g_hovra_records.merge_result > 0)
    HovraShowMessageBox(SDL_MESSAGEBOX_WARNING, "Save records",
                        "An inherited long lap could not fit in the extension. It remains in the original records.",
                             h.window);

  // The overlay needs both the ImGui context and the menu. If the menu fails, ImGui is torn down
  // too, so both stay null.
  h.imgui = hovra_imgui_create(h.window, renderer);
  if (h.imgui) {
    h.menu = HovraRuntimeUiCreate(&settings, h.window, renderer, scene, HovraAudioStream());
    if (h.menu) {
      HovraRuntimeUiSetEnhancedAvailable(h.menu, HovraPresentationHasShader(h.presentation));
      fprintf(stderr, "init: runtime settings overlay ready (F1)\n");
      if (env_set("LUMACART_OPEN_OVERLAY")) HovraRuntimeUiOpen(h.menu);
    } else {
      hovra_imgui_destroy(h.imgui);
      h.imgui = NULL;
    }
  }

  const int status = HovraMainLoop();

  // Shutdown.
  HovraFlushSave();
  host_report_set_exit_flush(NULL);
  HovraSetRecords(NULL);
  Tier2CoverageWriteDefaultManifest("hovra");
  HovraCloseGamepad();
  HovraRuntimeUiDestroy(h.menu);
  hovra_imgui_destroy(h.imgui);
  h.menu = NULL;
  h.imgui = NULL;
  HovraAudioShutdown();
  // Read before HovraSetLayers(NULL) and free below, while the layer counters still exist.
  if (l) {
    fprintf(stderr, "[Video] HUD extraction: %lu lines, %lu pixels, %lu fully protected lines\n",
            (unsigned long)l->hud_lines, (unsigned long)l->hud_pixels, (unsigned long)l->protected_lines);
  }
  HovraSetLayers(NULL);
  if (h.validate)
    fprintf(stderr, "[Video] RGB validation: %lu full frames, %lu HUD-only frames matched\n",
            (unsigned long)h.validated_plain, (unsigned long)h.validated_filtered);
  if (l) {
    fprintf(stderr, "[Video] Widescreen backgrounds: %lu captured lines\n", (unsigned long)l->captured_lines);
    fprintf(stderr, "[Video] Widescreen ground: %lu course lines, %lu corrected tile samples, %lu split passes\n",
            (unsigned long)l->ground.course_lines, (unsigned long)l->ground.corrected_samples,
            (unsigned long)l->ground.split_passes);
    fprintf(stderr, "[Video] Widescreen vehicles: %lu/%lu projections matched, %lu left and %lu right reconstructions\n",
            (unsigned long)l->vehicles.projections_matched, (unsigned long)l->vehicles.projections,
            (unsigned long)l->vehicles.left_reconstructions, (unsigned long)l->vehicles.right_reconstructions);
    fprintf(stderr, "[Video] Widescreen jumps: %lu side departures reprojected\n",
            (unsigned long)l->vehicles.side_departures);
    // Freed only after the frame entries were detached from it.
    free(l);
    h.layers = NULL;
  }
  HovraPresentationDestroy(h.presentation);
  h.presentation = NULL;
  SDL_DestroyWindow(h.window);
  h.window = NULL;
  // The ROM bytes loaded at start-up are released last, after all the code that ran the game has
  // shut down.
  free(rom);
  return status;
}
