// The fixture's routines for the NMI's services that other code builds, in generated form
// (weak, so a real routine linked into the game library takes their place): single returns,
// the raster-interrupt setup (VTIME = 150, V-count IRQ on) and the IRQ handler at $00:8601
// (red backdrop, acknowledged). The fixture ROM carries the same code for the interpreter.
#include "hw/cpu_regs.h"
#include "runtime/bus.h"
#include "runtime/routine.h"
#include "tests/host_app/app_fixture.h"
#include "tests/support/game_harness.h"

GH_STUB_RTS(bank_00_8566_M1X1, 0x008566)
GH_STUB_RTL(bank_00_829B_M1X1, 0x00829B)
GH_STUB_RTS(bank_00_8302_M1X1, 0x008302)
GH_STUB_RTS(bank_00_815A_M1X1, 0x00815A)
GH_STUB_RTS(bank_00_83B5_M1X1, 0x0083B5)
GH_STUB_RTL(bank_00_8140_M1X1, 0x008140)

__attribute__((weak)) ZevazeResult bank_00_85BF_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0085BF);
  ZV_CHARGE(20);
  cpu_write8(ctx, 0x00, 0x4209, kFixtureIrqLine);
  cpu_write8(ctx, 0x00, 0x420A, 0x00);
  cpu_write8(ctx, 0x00, 0x4200, 0x20);
  ZV_RTS(0x0085CC);
}

static ZevazeResult fixture_irq(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x008601, 0));
  ZV_CHARGE(30);
  cpu_write8(ctx, 0x00, 0x2121, 0x00);
  cpu_write8(ctx, 0x00, 0x2122, 0x1F);
  cpu_write8(ctx, 0x00, 0x2122, 0x00);
  cpu_read8(ctx, 0x00, 0x4211);
  ZV_RTI();
}
__attribute__((weak)) ZevazeResult bank_00_8601_M0X0(CpuContext *ctx) { return fixture_irq(ctx, __func__); }
__attribute__((weak)) ZevazeResult bank_00_8601_M0X1(CpuContext *ctx) { return fixture_irq(ctx, __func__); }
__attribute__((weak)) ZevazeResult bank_00_8601_M1X0(CpuContext *ctx) { return fixture_irq(ctx, __func__); }
__attribute__((weak)) ZevazeResult bank_00_8601_M1X1(CpuContext *ctx) { return fixture_irq(ctx, __func__); }
