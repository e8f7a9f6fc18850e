// What a program of the console provides that the console's own libraries do not define: the
// game's dispatch table and its work-RAM routine guards (runtime/dispatch.h), which the game
// layer defines in the program. Here they are empty, for the console's layer probe.
#include "runtime/dispatch.h"

const DispatchEntry g_dispatch_table[1] = {};
const int32_t g_dispatch_table_count = 0;
const RamRoutineGuard g_ram_routine_guards[1] = {};
const int32_t g_ram_routine_guard_count = 0;
