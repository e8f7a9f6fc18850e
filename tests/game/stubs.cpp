// Recording stubs for the NMI's services that other code builds.
#include "tests/support/game_harness.h"

GH_STUB_RTS(bank_00_8566_M1X1, 0x008566)
GH_STUB_RTL(bank_00_829B_M1X1, 0x00829B)
GH_STUB_RTS(bank_00_8302_M1X1, 0x008302)
GH_STUB_RTS(bank_00_815A_M1X1, 0x00815A)
GH_STUB_RTS(bank_00_83B5_M1X1, 0x0083B5)
GH_STUB_RTL(bank_00_8140_M1X1, 0x008140)
GH_STUB_RTS(bank_00_85BF_M1X1, 0x0085BF)
