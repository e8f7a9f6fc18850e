// The launcher hand-off: this game described to the launcher, the settings copied into its
// block, the launcher window run, and the player's choices read back after PLAY.
#include <string.h>

#include "host/host_app.h"
#include "host/launcher_handoff.h"
#include "host/save_file.h"
#include "launcher/app/launcher_app.h"
#include "host/launcher_host_config.h"


// The fields are filled by position, so this order must follow LauncherSaveOps' field order.
const LauncherSaveOps kHovraLauncherSaveOps = {
    HovraImportSave,    HovraClearSave,     HovraSaveLocationSelect,
    HovraSaveDirectory, HovraSaveIsDefault, HovraSaveDirectoryAvailable,
    HovraSaveSetPageRom, HovraSaveFolderProblem, HovraClearSavePlan,
};

void HovraLauncherSettingsBegin(const HovraSettings *s, launcher_settings *b) {
  // Zeroing first leaves every block field not copied here at 0.
  memset(b, 0, sizeof *b);
  b->output_method = s->OutputMethod;
  b->window_scale = s->WindowScale;
  b->fullscreen = s->Fullscreen;
  b->stretch = s->IgnoreAspect;
  b->linear_filter = s->LinearFilter;
  // The block holds only on/off; the extra record carries the host's own widescreen value.
  b->widescreen = s->Widescreen != 0 ? 1 : 0;
  HovraLauncherExtraSettings()->widescreen = s->Widescreen;
  b->audio_enabled = s->EnableAudio;
  b->audio_rate = s->AudioFreq;
  b->volume = s->Volume;
  b->player_source[0] = s->Player1Source;
  b->player_source[1] = s->Player2Source;
  b->deadzone_pct[0] = s->Deadzone1;
  b->deadzone_pct[1] = s->Deadzone2;
  b->skip_launcher = s->SkipLauncher;
  // The visual style and FPS readout exist only in the extra record.
  HovraLauncherExtraSettings()->visual_style = s->VisualStyle;
  HovraLauncherExtraSettings()->show_fps = s->ShowFPS;
}

void HovraLauncherSettingsAccept(HovraSettings *s, const launcher_settings *b) {
  s->OutputMethod = b->output_method;
  s->WindowScale = b->window_scale;
  s->Fullscreen = b->fullscreen != 0;
  s->IgnoreAspect = b->stretch != 0;
  s->LinearFilter = b->linear_filter != 0;
  s->EnableAudio = b->audio_enabled != 0;
  s->SkipLauncher = b->skip_launcher != 0;
  // The extra record's widescreen value is taken only when the block's toggle is on; otherwise the
  // setting becomes 0.
  s->Widescreen = b->widescreen != 0 ? HovraLauncherExtraSettings()->widescreen : 0;
  s->VisualStyle = HovraLauncherExtraSettings()->visual_style;
  s->ShowFPS = HovraLauncherExtraSettings()->show_fps != 0;
  s->AudioFreq = b->audio_rate;
  s->Volume = b->volume;
  s->Player1Source = b->player_source[0];
  s->Player2Source = b->player_source[1];
  s->Deadzone1 = b->deadzone_pct[0];
  s->Deadzone2 = b->deadzone_pct[1];
  // Runs after every field is copied, so its range checks see the launcher's full choice.
  HovraSettingsSanitize(s);
}

int HovraRunLauncher(HovraSettings *settings, const char *preset_rom, char *out, size_t out_size) {
  // The output text is empty unless the launcher writes one.
  if (out && out_size) out[0] = 0;
  launcher_settings *block = new launcher_settings;
  HovraLauncherSettingsBegin(settings, block);
  launcher_host_config host;
  HovraLauncherHostConfig(&host, HovraSaveFile());
  // The digest start-up verifies against (a test may have declared its own ROM's).
  host.sha256_list = (const uint8_t(*)[32])HovraExpectedRomSha256();
  host.sha256_count = 1;
  // With an overridden ROM, the SHA-1 list is dropped so only the declared SHA-256 digest is
  // offered.
  if (HovraExpectedRomOverridden()) {
    host.sha1_hex_list = NULL;
    host.sha1_count = 0;
  }
  zevaze_launcher_set_preserve_sdl(1);
  const int action =
      zevaze_launcher_run_window("Hovra Launcher", block, &host, &kHovraLauncherSaveOps, ".", preset_rom, out, out_size);
  // Only PLAY takes the launcher's choices back; any other action leaves `settings` unchanged.
  if (action == LAUNCHER_ACTION_PLAY) HovraLauncherSettingsAccept(settings, block);
  delete block;
  return action;
}
