// The audio card's model operations: the output device name and the MSU-1 music switch and
// folder of the settings block.
#include "launcher/model/launcher_model.h"

void launcher_model_set_audio_device(launcher_model *m, const char *name) {
  if (!m) return;
  launcher_copy_text(m->settings.audio_device, sizeof m->settings.audio_device, name);
}

const char *launcher_model_audio_device_label(const launcher_model *m) {
  if (!m || !m->settings.audio_device[0]) return "(system default)";
  return m->settings.audio_device;
}

void launcher_model_toggle_msu1(launcher_model *m) {
  if (!m || !m->msu1_offered) return;
  m->settings.msu1_on = m->settings.msu1_on == 0 ? 1 : 0;
}

void launcher_model_set_msu1_dir(launcher_model *m, const char *path) {
  if (!m) return;
  launcher_copy_text(m->settings.msu1_dir, sizeof m->settings.msu1_dir, path);
}
