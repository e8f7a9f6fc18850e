// The game's description for the runtime: kHovraGameInfo, registered by the host at start-up.
#pragma once
#include "runtime/rtl_game.h"

// One game step and the drawing of the finished picture (the host's game frame entries).
void HovraRunOneFrameOfGame(void);
void HovraDrawPpuFrame(void);

// Title "hovra", the two frame entries, save prefix "save"; every other slot empty.
extern const RtlGameInfo kHovraGameInfo;
