// The launcher's entry for a game host: window, model, bindings, palette, front end, and the
// hand-back of the player's decision. Also the boot-timing trace and the translation hooks.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_services.h"

namespace {

// Cleared at the start of each run and filled only when the front end returns 3, so
// zevaze_launcher_relaunch_exe reports only the latest run's relaunch.
char g_relaunch_path[512];

// Boot timing: 0 undecided, 1 on, 2 off.
int g_timing_state;
// Monotonic milliseconds: start stays fixed after the first mark, prev moves with each mark, so
// every line shows the step since the last mark and the running total.
double g_timing_start_ms, g_timing_prev_ms;

bool monotonic_ms(double *out) {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  *out = (double)ts.tv_sec * 1000.0 + (double)ts.tv_nsec / 1000000.0;
  return true;
}

// Keeps at most size-1 bytes and always terminates; a null text gives an empty string.
void copy_cut(char *out, size_t size, const char *text) {
  if (!out || !size) return;
  size_t n = text ? strlen(text) : 0;
  if (n > size - 1) n = size - 1;
  if (n) memmove(out, text, n);
  out[n] = 0;
}

}  // namespace

void launcher_boot_timing_mark(const char *label) {
  // The environment is read only on the first mark. The ZPT variable is consulted only when the
  // PSX one is unset or empty, and a value starting with '0' or a failing clock fixes the state at
  // 2 (off).
  if (g_timing_state == 0) {
    const char *v = getenv("PSX_LAUNCHER_BOOT_TIMING");
    if (!v || !v[0]) v = getenv("ZPT_BOOT_TIMING");
    g_timing_state = 2;
    double now;
    if (v && v[0] && v[0] != '0' && monotonic_ms(&now)) {
      g_timing_state = 1;
      g_timing_start_ms = g_timing_prev_ms = now;
    }
  }
  if (g_timing_state != 1) return;
  double now;
  if (!monotonic_ms(&now)) return;
  const double step = now - g_timing_prev_ms, total = now - g_timing_start_ms;
  g_timing_prev_ms = now;
  fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", step, total,
          label && label[0] ? label : "?");
  fflush(stderr);
}

// Back to undecided, so the next mark reads the environment again.
void launcher_boot_timing_reset_for_tests(void) { g_timing_state = 0; }

const char *launcher_i18n_language(void) { return "en"; }
const char *launcher_i18n_text(const char *text) { return text ? text : ""; }

void zevaze_launcher_set_preserve_sdl(int preserve) {
  launcher_platform_set_quit_sdl(preserve ? 0 : 1);
}

// Returns 0 while no relaunch path is recorded, else copies it, cut to fit, and returns 1.
int zevaze_launcher_relaunch_exe(char *buffer, size_t size) {
  if (!buffer || !size || !g_relaunch_path[0]) return 0;
  copy_cut(buffer, size, g_relaunch_path);
  return 1;
}

void launcher_theme_for_host(const launcher_host_config *host, launcher_theme *out) {
  launcher_theme_for_console(host ? host->console_id : NULL, out);
}

int zevaze_launcher_run_window(const char *title, launcher_settings *settings,
                               const launcher_host_config *host, const struct LauncherSaveOps *save_ops,
                               const char *base_dir, const char *rom_path, char *out_path, size_t out_size) {
  (void)base_dir;
  g_relaunch_path[0] = 0;
  launcher_boot_timing_mark("pnk:run_window:enter");
  launcher_window window;
  memset(&window, 0, sizeof window);
  if (!launcher_platform_open(&window, title ? title : "Launcher", 1100, 880))
    return LAUNCHER_ACTION_NO_WINDOW;

  // The model is large (its labels alone are 18 KiB): it lives on the heap for the run.
  launcher_model *model = (launcher_model *)calloc(1, sizeof(launcher_model));
  if (!model) {
    fprintf(stderr, "[launcher] out of memory for the launcher model\n");
    // The window is already open here, so it must be closed before the early return.
    launcher_platform_close(&window);
    return LAUNCHER_ACTION_NO_WINDOW;
  }
  if (host) {
    launcher_platform_set_icon(&window, host->icon_path);
    launcher_model_init(model, settings, host, rom_path);
    launcher_binds_load(model, host->config_path, host->keybinds_path);
  } else {
    launcher_model_init(model, settings, NULL, rom_path);
    launcher_binds_load(model, NULL, NULL);
  }
  // Replaces the model's save operations only when the host supplies some.
  if (save_ops) model->save_ops = save_ops;
  launcher_boot_timing_mark("pnk:model+binds_ready");

  launcher_theme theme;
  launcher_theme_for_host(host, &theme);
  const int result = launcher_backend_run(&window, model, &theme);
  launcher_platform_close(&window);

  int action = LAUNCHER_ACTION_QUIT;
  // Results 1 and 3 both mean play; the out path is the model's effective path, else rom_path,
  // else empty: an empty effective path with rom_path "a.bin" gives "a.bin".
  if (result == 1 || result == 3) {
    if (settings) launcher_model_commit(model, settings);
    if (out_path && out_size) {
      const char *chosen = launcher_model_effective_rom_path(model);
      copy_cut(out_path, out_size, chosen[0] ? chosen : rom_path ? rom_path : "");
    }
    action = LAUNCHER_ACTION_PLAY;
    if (result == 3) {
      // Taken from the model before it is freed below.
      copy_cut(g_relaunch_path, sizeof g_relaunch_path, model->relaunch_path);
      action = LAUNCHER_ACTION_RELAUNCH;
    }
  }
  free(model);
  return action;
}
