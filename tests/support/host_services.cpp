// Test programs of the host's areas install the host's services for the runtime before any
// test runs, as the program does at start-up (host/runtime_services.h).
#include "host/runtime_services.h"

[[maybe_unused]] static const bool s_installed = [] {
  HovraInstallRuntimeServices();
  return true;
}();
