// The model's message line belongs to the page whose action made it: the dashboard's game
// card, the hotkeys card of the settings view, the controller page of one player and the
// first-run setup each show the line, but only while the page that made it is the one shown.
// Run once per pass before the frame is drawn: a message not seen before is taken as the
// current page's; it goes when the player leaves that page or starts a capture there (the
// page's next action).
#include <string.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_services.h"

namespace {

// The message as last seen, the page it belongs to and whether a capture was under way.
struct MessageOwner {
  char text[sizeof launcher_model::message];
  int page;
  bool capturing;
};
MessageOwner g_owner = {"", 0, false};

// The setup wizard is a page of its own over the dashboard; the controller page is one per
// player.
int page_of(const launcher_model *m) {
  if (m->setup_open) return -1;
  if (m->view == 2) return 200 + m->config_player;
  return m->view;
}

}  // namespace

void launcher_message_upkeep(launcher_model *m) {
  if (!m) return;
  const int page = page_of(m);
  const bool capturing = launcher_capture_active(m) != 0;
  const bool capture_started = capturing && !g_owner.capturing;
  g_owner.capturing = capturing;
  if (!m->message[0]) {
    g_owner.text[0] = 0;
    g_owner.page = page;
    return;
  }
  if (strcmp(g_owner.text, m->message) != 0) {
    launcher_copy_text(g_owner.text, sizeof g_owner.text, m->message);
    g_owner.page = page;
    return;
  }
  if (g_owner.page != page || capture_started) m->message[0] = g_owner.text[0] = 0;
}
