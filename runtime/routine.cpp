/*
 * Reports the running routine and the refused charge, then aborts; it is compiled only when
 * HOVRA_CHECK_CHARGES is nonzero.
 */
#include "runtime/routine.h"

#include <stdio.h>
#include <stdlib.h>

#if HOVRA_CHECK_CHARGES
void zv_charge_refused(uint32_t n) {
  const char *name = g_zevaze_stack_top > 0 ? g_zevaze_stack[g_zevaze_stack_top - 1] : "(no routine)";
  fprintf(stderr, "routine %s: a block charge of %d cycles (%u) is out of range (0 to %d): refused\n",
          name, (int)(int32_t)n, n, (int)kZvMaxBlockCycles);
  abort();
}
#endif
