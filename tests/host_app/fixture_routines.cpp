// The fixture's routines for the NMI's services and the raster interrupt, installed through the
// call-override seam so they stand in whether or not real routines are linked: single returns,
// the raster-interrupt setup (VTIME = 150, V-count IRQ on) and the IRQ handler at $00:8601 (red
// backdrop, acknowledged). The fixture ROM carries the same code for the interpreter.
#include "runtime/bus.h"
#include "runtime/routine.h"
#include "tests/host_app/app_fixture.h"
#include "tests/support/game_harness.h"

static ZevazeResult fixture_irq_setup(CpuContext *ctx) {
  ZV_ENTER(0x0085BF);
  ZV_CHARGE(20);
  cpu_write8(ctx, 0x00, 0x4209, kFixtureIrqLine);
  cpu_write8(ctx, 0x00, 0x420A, 0x00);
  cpu_write8(ctx, 0x00, 0x4200, 0x20);
  ZV_RTS(0x0085CC);
}

static ZevazeResult fixture_irq(CpuContext *ctx) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, "fixture_irq", 0x008601, 0));
  ZV_CHARGE(30);
  cpu_write8(ctx, 0x00, 0x2121, 0x00);
  cpu_write8(ctx, 0x00, 0x2122, 0x1F);
  cpu_write8(ctx, 0x00, 0x2122, 0x00);
  cpu_read8(ctx, 0x00, 0x4211);
  ZV_RTI();
}

void app_fixture_install_routines(void) {
  gh_stubs_clear();
  for (uint32_t a : {0x008566u, 0x008302u, 0x00815Au, 0x0083B5u}) gh_stub(a, kGhRts);
  for (uint32_t a : {0x00829Bu, 0x008140u}) gh_stub(a, kGhRtl);
  gh_stub_fn(0x0085BF, fixture_irq_setup);
  gh_stub_fn(0x008601, fixture_irq);
}
