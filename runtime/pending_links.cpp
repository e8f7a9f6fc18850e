// Stand-ins for runtime functions whose modules have not landed yet, so that generated code
// and the contract links and runs today. Each definition here is removed when its real one
// lands; each gives the simplest sound behaviour.
// The definitions marked weak stand in for functions of other modules that are declared but
// not built yet: a real definition linked in replaces them.
#include <stddef.h>
#include <stdint.h>

#include "runtime/apu_pacing.h"
#include "runtime/host_links.h"

// ---- interpreter diagnostics ----
__attribute__((weak)) uint32_t g_interp_wlog_pc24;
