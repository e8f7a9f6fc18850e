// A second definition of a game routine variant that game/boot/fade.cpp defines. This program
// must not link (tests/link_checks.cmake): a variant has one definition in the whole program.
#include "game/routines.h"

ZevazeResult bank_00_8058_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008058);
  ZV_CHARGE(2);
  ZV_RTS(0x00805A);
}

int main(void) { return 0; }
