// The disc gate of the netplay pages.
#include "launcher/model/launcher_model.h"

// A non-disc console passes once netplay is on; a disc needs state 1 or 2, good tracks and a
// netplay id.
int launcher_model_netplay_disc_ok(const launcher_model *m) {
  if (!m || !m->netplay_enabled) return 0;
  if (!m->console || !m->console->is_disc) return 1;
  if (!m->media_selected) return 0;
  if (m->disc_state != 1 && m->disc_state != 2) return 0;
  if (!m->disc_tracks_ok) return 0;
  return m->disc_netplay_id[0] != 0;
}
