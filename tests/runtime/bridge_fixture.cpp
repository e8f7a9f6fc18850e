// Fixture routines for the bridge tests (see bridge_fixture.h).
#include "tests/runtime/bridge_fixture.h"

// Stays -1 until fx_0890 stores the nested run's bridge result, so a check can tell whether $0890
// ran at all; SetUp sets it back to -1 for every row.
int g_fixture_nested = -1;

// Charges 6 cycles before its only effect, so a bounced call advances the clocks just as the
// interpreted twin at $0800 would.
static ZevazeResult fx_0800(CpuContext *ctx) {
  ZV_ENTER(0x000800);
  ZV_CHARGE(6);
  cpu_write8(ctx, 0, 0x0110, 0x42);
  ZV_RTS(0x000805);
}

static ZevazeResult fx_0810(CpuContext *ctx) {
  ZV_ENTER(0x000810);
  ZV_CHARGE(2);
  return zv_yield(ctx, 0x000300);
}

// Neither answer goes through ZV_ENTER or ZV_RTS, so S keeps the caller's return address and only
// the bridge's handling of the number decides what happens next.
static ZevazeResult fx_0820(CpuContext *ctx) { return 1; }
static ZevazeResult fx_0830(CpuContext *ctx) { return 5; }

static ZevazeResult fx_0840(CpuContext *ctx) {
  ZV_ENTER(0x000840);
  ZV_CHARGE(4);
  cpu_write8(ctx, 0, 0x0111, 0x01);
  ZV_RTS(0x000844);
}

// One below kZevazeYield, with no yield pending: the bridge must treat this as a yield already
// recorded further out and pass it up.
static ZevazeResult fx_0850(CpuContext *ctx) { return kZevazeYield - 1; }

static ZevazeResult fx_0860(CpuContext *ctx) {
  // Records the yield first, so the inner run through $0700 starts with a yield pending that its
  // own call to $0850 then hands upward.
  interp_bridge_lle_yield_unwind(ctx, 0x000300);
  return interp_tier_dispatch(ctx, 0x000700);
}

static ZevazeResult fx_0870(CpuContext *ctx) {
  interp_bridge_lle_yield_unwind(ctx, 0x000300);
  return 0;
}

static ZevazeResult fx_0880(CpuContext *ctx) {
  for (;;) WatchdogCheck();
}

static ZevazeResult fx_0890(CpuContext *ctx) {
  g_fixture_nested = interp_bridge_run(ctx, 0x000600);
  // No ZV_RTS here, so the two return-address bytes pushed by the caller's JSR are dropped by
  // hand; without this the outer run's S would stay two bytes low.
  ctx->s = (uint16_t)(ctx->s + 2);  // as the routine's own RTS would
  return 0;
}

// Each row gives the address, the same routine in all four variant slots, the count of inline
// argument bytes after the call (2 only for $0840), and 0xF.
const DispatchEntry kBridgeFixtureTable[] = {
    {0x000800, {fx_0800, fx_0800, fx_0800, fx_0800}, 0, 0xF},
    {0x000810, {fx_0810, fx_0810, fx_0810, fx_0810}, 0, 0xF},
    {0x000820, {fx_0820, fx_0820, fx_0820, fx_0820}, 0, 0xF},
    {0x000830, {fx_0830, fx_0830, fx_0830, fx_0830}, 0, 0xF},
    {0x000840, {fx_0840, fx_0840, fx_0840, fx_0840}, 2, 0xF},
    {0x000850, {fx_0850, fx_0850, fx_0850, fx_0850}, 0, 0xF},
    {0x000860, {fx_0860, fx_0860, fx_0860, fx_0860}, 0, 0xF},
    {0x000870, {fx_0870, fx_0870, fx_0870, fx_0870}, 0, 0xF},
    {0x000880, {fx_0880, fx_0880, fx_0880, fx_0880}, 0, 0xF},
    {0x000890, {fx_0890, fx_0890, fx_0890, fx_0890}, 0, 0xF},
};
// Derived from the array's size, so a new row needs no other change.
const int32_t kBridgeFixtureTableCount = sizeof kBridgeFixtureTable / sizeof kBridgeFixtureTable[0];
