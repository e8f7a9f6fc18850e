// Fixture of the post-race screen tests: ROM tables with distinct bytes, and stand-ins for the
// sprite writers, the OAM reset, the palette row copy, the marker sprites and the records
// store. The stand-ins record their call (registers and the DP cells they read) and draw the
// way the real writers do: one OAM entry per character at the OAM write cursor DP $4B, the
// attribute byte from the high byte of A, DP $3C stepped by 8.
#pragma once
#include <string>
#include <vector>

#include "game/cpu_ops.h"
#include "tests/game/routine_calls.h"
#include "tests/game/service_call.h"

namespace post_race_fixture {

struct Call {
  uint32_t addr;
  uint16_t a, x, y;
  uint8_t m, xf, db;
  uint8_t text_x, text_y, t0, t1, t2;
  uint16_t cursor;  // DP $4B/$4C at the call
};
inline std::vector<Call> g_calls;
// What the records insert stand-in leaves in $0AD6/$0AD7.
inline uint8_t g_insert_place = 10, g_insert_lap = 0;

inline void record(CpuContext *ctx, uint32_t addr) {
  g_calls.push_back({addr, ctx->a, ctx->x, ctx->y, ctx->flag_m, ctx->flag_x, ctx->db, dp8(ctx, 0x3C),
                     dp8(ctx, 0x3D), dp8(ctx, 0x10), dp8(ctx, 0x11), dp8(ctx, 0x12), dp16(ctx, 0x4B)});
}
// n OAM entries at the cursor: X, Y from DP $3C/$3D, tile `tile + i`, attribute = high byte
// of A; DP $3C += 8 each; the cursor advances by one entry each.
inline void draw(CpuContext *ctx, int n, uint8_t tile, bool write = true) {
  for (int i = 0; i < n; i++) {
    uint16_t off = dp16(ctx, 0x4B);
    if (write) {
      cpu_write8(ctx, 0, (uint16_t)(0x0200 + off), dp8(ctx, 0x3C));
      cpu_write8(ctx, 0, (uint16_t)(0x0201 + off), dp8(ctx, 0x3D));
      cpu_write8(ctx, 0, (uint16_t)(0x0202 + off), (uint8_t)(tile + i));
      cpu_write8(ctx, 0, (uint16_t)(0x0203 + off), (uint8_t)(ctx->a >> 8));
      dp8w(ctx, 0x3C, (uint8_t)(dp8(ctx, 0x3C) + 8));
    }
    dp16w(ctx, 0x4B, (uint16_t)(off + 4));
  }
}

// The OAM buffer reset: cursor to entry 0.
inline ZevazeResult fake_86a9(CpuContext *ctx) {
  ZV_ENTER(0x0086A9);
  ZV_CHARGE(6);
  record(ctx, 0x0086A9);
  dp16w(ctx, 0x4B, 0);
  ZV_RTS(0x0086A9);
}
// The sprite-string writer: three characters.
inline ZevazeResult fake_d107(CpuContext *ctx) {
  ZV_ENTER(0x00D107);
  ZV_CHARGE(6);
  record(ctx, 0x00D107);
  draw(ctx, 3, 0x40);
  ZV_RTS(0x00D107);
}
// The time writer: seven characters (minutes, separator, two digits, separator, two digits);
// X is preserved.
inline ZevazeResult fake_d0b3(CpuContext *ctx) {
  ZV_ENTER(0x00D0B3);
  ZV_CHARGE(6);
  record(ctx, 0x00D0B3);
  draw(ctx, 7, 0x80);
  ZV_RTS(0x00D0B3);
}
inline ZevazeResult fake_d0cf(CpuContext *ctx) {
  ZV_ENTER(0x00D0CF);
  ZV_CHARGE(6);
  record(ctx, 0x00D0CF);
  draw(ctx, 2, 0x90);
  ZV_RTS(0x00D0CF);
}
inline ZevazeResult fake_d0de(CpuContext *ctx) {
  ZV_ENTER(0x00D0DE);
  ZV_CHARGE(6);
  record(ctx, 0x00D0DE);
  draw(ctx, 1, 0x90);
  ZV_RTS(0x00D0DE);
}
inline ZevazeResult fake_d1bd(CpuContext *ctx) {
  ZV_ENTER(0x00D1BD);
  ZV_CHARGE(6);
  record(ctx, 0x00D1BD);
  draw(ctx, 1, (uint8_t)ctx->a);
  ZV_RTS(0x00D1BD);
}
inline ZevazeResult fake_d1d5(CpuContext *ctx) {
  ZV_ENTER(0x00D1D5);
  ZV_CHARGE(6);
  record(ctx, 0x00D1D5);
  draw(ctx, 1, 0, false);
  ZV_RTS(0x00D1D5);
}
inline ZevazeResult fake_d193(CpuContext *ctx) {
  ZV_ENTER(0x00D193);
  ZV_CHARGE(6);
  record(ctx, 0x00D193);
  draw(ctx, 1, (uint8_t)ctx->a);
  ZV_RTS(0x00D193);
}
// Callees that only record: palette row copy, marker sprites, string list, sound request.
template <uint32_t Addr>
inline ZevazeResult fake_rts(CpuContext *ctx) {
  ZV_ENTER(Addr);
  ZV_CHARGE(6);
  record(ctx, Addr);
  ZV_RTS(Addr);
}
// The first step of the sub-modes: the next step.
inline ZevazeResult fake_d0aa(CpuContext *ctx) {
  ZV_ENTER(0x00D0AA);
  ZV_CHARGE(6);
  record(ctx, 0x00D0AA);
  dp8w(ctx, 0x56, (uint8_t)(dp8(ctx, 0x56) + 1));
  ZV_RTS(0x00D0AA);
}
// The result entry: lap k's time {k, $1k + course, $2k}, the total {9, $59, $99}.
inline ZevazeResult fake_c33c(CpuContext *ctx) {
  ZV_ENTER(0x02C33C);
  ZV_CHARGE(6);
  record(ctx, 0x02C33C);
  for (int k = 0; k < 5; k++) {
    cpu_write8(ctx, 0, (uint16_t)(0x0960 + 3 * k), (uint8_t)k);
    cpu_write8(ctx, 0, (uint16_t)(0x0961 + 3 * k), (uint8_t)(0x10 * (k + 1) + (ctx->a & 0x0F)));
    cpu_write8(ctx, 0, (uint16_t)(0x0962 + 3 * k), (uint8_t)(0x21 + 0x11 * k));
  }
  cpu_write8(ctx, 0, 0x096F, 0x09);
  cpu_write8(ctx, 0, 0x0970, 0x59);
  cpu_write8(ctx, 0, 0x0971, 0x99);
  ZV_RTL(0x02C33C);
}
inline ZevazeResult fake_c3cd(CpuContext *ctx) {
  ZV_ENTER(0x02C3CD);
  ZV_CHARGE(6);
  record(ctx, 0x02C3CD);
  cpu_write8(ctx, 0, 0x0AD6, g_insert_place);
  cpu_write8(ctx, 0, 0x0AD7, g_insert_lap);
  ZV_RTL(0x02C3CD);
}

// The row attributes of the result list and the records page (the ROM bytes at $00:CE07).
inline const uint8_t kAttr[6] = {0x21, 0x23, 0x25, 0x27, 0x29, 0x2B};

// ROM tables of the result list and the records page, each with its own byte pattern.
inline void put_tables() {
  gh_put(0x00, 0xCC20, {0x00, 0xA1, 0x00, 0xA2});                  // titles $A100, $A200
  gh_put(0x00, 0xCCBE, {0x30, 0x3B, 0x46, 0x51, 0x5C, 0x6A});      // layout A row Y
  gh_put(0x00, 0xCCC4, {0x28, 0x35, 0x42, 0x4F, 0x5C, 0x69});      // layout B row Y
  for (int r = 0; r < 6; r++) gh_put(0x00, (uint16_t)(0xCCCA + 2 * r), {(uint8_t)(0x10 + r), 0xB3});
  for (int i = 0; i < 4; i++) gh_put(0x00, (uint16_t)(0xCCD6 + 2 * i), {(uint8_t)(0x20 + i), 0xB4});
  for (int i = 0; i < 5; i++) gh_put(0x00, (uint16_t)(0xCCDE + 2 * i), {(uint8_t)(0x30 + i), 0xB5});
  gh_put(0x00, 0xCDDC, {0xDC, 0xCD});                               // before $CCDE + 0
  gh_put(0x00, 0xCE07, {0x21, 0x23, 0x25, 0x27, 0x29, 0x2B});      // row attributes
  for (int r = 0; r < 6; r++) gh_put(0x00, (uint16_t)(0xCE8D + 2 * r), {(uint8_t)(0x50 + r), 0xB6});
  gh_put(0x00, 0xCFE2, {0x38, 0x48, 0x58, 0x68, 0x78, 0x98});      // records row Y
  gh_put(0x00, 0xCFE8, {0x31, 0x35, 0x39, 0x3D});                  // icon attributes
  gh_put(0x00, 0xCFEC, {0xC0, 0xC4, 0xC8, 0xCC});                  // icon tiles
  gh_put(0x00, 0xCF39, {0x24, 0x00, 0x64, 0x00, 0xA4, 0x00, 0xE4, 0x00, 0x24, 0x01});
  for (int i = 0; i < 128; i++) gh_put_byte(0x0F, (uint16_t)(0xCD80 + i), (uint8_t)(i * 5 + 1));
}

// Installs every stand-in (after gh_console_start).
inline void install() {
  g_calls.clear();
  g_insert_place = 10;
  g_insert_lap = 0;
  gh_stub_fn(0x0086A9, fake_86a9);
  gh_stub_fn(0x00D107, fake_d107);
  gh_stub_fn(0x00D0B3, fake_d0b3);
  gh_stub_fn(0x00D0CF, fake_d0cf);
  gh_stub_fn(0x00D0DE, fake_d0de);
  gh_stub_fn(0x00D1BD, fake_d1bd);
  gh_stub_fn(0x00D1D5, fake_d1d5);
  gh_stub_fn(0x00D193, fake_d193);
  gh_stub_fn(0x00C116, fake_rts<0x00C116>);
  gh_stub_fn(0x00B164, fake_rts<0x00B164>);
  gh_stub_fn(0x00D0F5, fake_rts<0x00D0F5>);
  gh_stub_fn(0x00F9D9, fake_rts<0x00F9D9>);
  gh_stub_fn(0x00D0AA, fake_d0aa);
  gh_stub_fn(0x02C33C, fake_c33c);
  gh_stub_fn(0x02C3CD, fake_c3cd);
}

// The calls to addr recorded since the last clear.
inline std::vector<Call> calls_to(uint32_t addr) {
  std::vector<Call> out;
  for (const Call &c : g_calls)
    if (c.addr == addr) out.push_back(c);
  return out;
}
inline std::vector<uint32_t> call_order() {
  std::vector<uint32_t> out;
  for (const Call &c : g_calls) out.push_back(c.addr);
  return out;
}

// Every recorded call was made in the widths of the callee's variant that the screens use
// (16-bit A for the string writers, 8-bit otherwise; the OAM reset and the marker sprites are
// called both ways).
inline void expect_call_widths() {
  for (const Call &c : g_calls) {
    if (c.addr == 0x0086A9 || c.addr == 0x00B164) continue;
    bool wide = c.addr == 0x00D107 || c.addr == 0x00D193 || c.addr == 0x00D0F5;
    EXPECT_EQ(c.m, wide ? 0 : 1) << std::hex << c.addr;
    EXPECT_EQ(c.xf, 1) << std::hex << c.addr;
    EXPECT_EQ(c.db, 0) << std::hex << c.addr;
  }
}

// One call of a step routine as the handler makes it (JSR, 8-bit registers, D = 0, DB = 0);
// checks the stack, widths and that nothing fell back to the interpreter.
inline void step(GhAlias *alias) {
  handler_state();
  uint64_t hits = interp_tier_hit_count();
  call_jsr(alias);
  EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
  EXPECT_EQ(g_cpu.s, 0x01FF);
  EXPECT_EQ(g_cpu.db, 0x00);
  EXPECT_EQ(g_cpu.d, 0x0000);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

}  // namespace post_race_fixture
