// Bank-$03 entries the dispatch table lists but nothing in the game reaches.
//
// $03:A52C has no caller and its bytes are data (runs of repeated operand pairs), so its code
// runs out without a return that can be followed. Its generated form ends the way every such
// routine does: it abandons its frame, S goes back to the entry S plus the return address the
// caller pushed, and the caller continues as if it had returned.
#include "game/routines.h"

ZevazeResult bank_03_A52C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x03A52C);
  ZV_ABANDON();
}
