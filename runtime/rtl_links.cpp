// Weak stand-ins for the neighbours' services; see runtime/rtl_links.h.
#include "runtime/rtl_links.h"

#define RTL_WEAK __attribute__((weak))

RTL_WEAK void ppudma_frame_snapshot(int) {}
RTL_WEAK void host_report_breadcrumb(const char *, ...) {}
RTL_WEAK void rtl_spc_player_reset(void) {}
RTL_WEAK int cart_coproc_irq_pending(const struct Cart *) { return 0; }
