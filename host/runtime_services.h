// The host's side of the runtime's services table (runtime/rtl_links.h): the APU mutex and the
// SPC player (host/audio_out.h), the audio trace, the mod-audio mixer, run-ahead and the crash
// report. HovraMain installs them before SnesInit; a test or bench that runs the console the
// way the host does installs them the same way.
#pragma once
#include "runtime/rtl_links.h"

// The host's functions, one per entry of the table.
extern const RtlHostServices kHovraRuntimeServices;

// RtlSetHostServices(&kHovraRuntimeServices).
void HovraInstallRuntimeServices(void);
