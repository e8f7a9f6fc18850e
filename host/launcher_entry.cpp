// The launcher hand-off. The launcher window is not wired into this host yet, so the hand-off
// answers as a launcher whose window could not open: start-up goes on without it (rom.cfg, the
// resolver). The launcher module replaces this one function.
#include "host/host_app.h"

int HovraRunLauncher(HovraSettings *, const char *, char *out, size_t out_size) {
  if (out && out_size) out[0] = 0;
  return 2;
}
