// The game's side of the sound ports: the per-NMI port writer, its pulse step and the sound
// request routines that game code calls. sound_command_bytes live at DP $45-$49 (DP $45 bit 7
// mutes) and sound_pulse_counter at $0EEA. Cycle charges are per-block estimates.
// In ROM address order: $F883, $F9D9, $F9E5, $F9FA, $FA1C, $FA66.
#include "game/cpu_ops.h"
#include "game/routines.h"

enum { kSoundMuteDp = 0x45, kSoundPulseCounter = 0x0EEA, kPlayerSpeed = 0x0B20 };

// ---- $F883: per-NMI sound port writer ----
// After the pulse step, sends DP $46-$49 to ports $2140-$2143 and clears the event bits
// (DP $46 AND $8F, DP $47-$49 := 0). While muted, ports 1 and 3 get 0, port 0 the masked
// DP $46 and port 2 only bit 7 of DP $48, which stays set.
ZevazeResult bank_00_F883_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F883);
  ZV_CHARGE(0);
  ZV_JSR(0x00F883, 0x00F9FA, bank_00_F9FA);
  ZV_CHARGE(5);
  op_lda(ctx, dp8(ctx, kSoundMuteDp));
  if (!ctx->flag_n) {
    ZV_CHARGE(40);
    uint8_t p0 = dp8(ctx, 0x46);
    abs8w(ctx, 0x2140, p0);
    dp8w(ctx, 0x46, (uint8_t)(p0 & 0x8F));
    abs8w(ctx, 0x2141, dp8(ctx, 0x47));
    dp8w(ctx, 0x47, 0);
    abs8w(ctx, 0x2142, dp8(ctx, 0x48));
    dp8w(ctx, 0x48, 0);
    op_lda(ctx, dp8(ctx, 0x49));
    abs8w(ctx, 0x2143, (uint8_t)ctx->a);
    dp8w(ctx, 0x49, 0);
  } else {
    ZV_CHARGE(44);
    uint8_t p0 = (uint8_t)(dp8(ctx, 0x46) & 0x8F);
    dp8w(ctx, 0x46, p0);
    abs8w(ctx, 0x2140, p0);
    dp8w(ctx, 0x47, 0);
    abs8w(ctx, 0x2141, 0);
    uint8_t p2 = (uint8_t)(dp8(ctx, 0x48) & 0x80);
    abs8w(ctx, 0x2142, p2);
    dp8w(ctx, 0x48, p2);
    dp8w(ctx, 0x49, 0);
    op_lda(ctx, 0);
    abs8w(ctx, 0x2143, 0);
  }
  ZV_RTS(0x00F8C5);
}

// ---- $F9D9: effect request ----
// Sets bit 6 of the port-1 byte ($0047 of the data bank); A, X, Y and P kept.
static ZevazeResult effect_request(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F9D9, 0));
  ZV_CHARGE(24);
  op_php(ctx);
  op_sep(ctx, 0x20);
  zv_push8(ctx, (uint8_t)ctx->a);
  abs8w(ctx, 0x0047, (uint8_t)(abs8(ctx, 0x0047) | 0x40));
  op_pla(ctx);
  op_plp(ctx);
  ZV_RTS(0x00F9E4);
}
ZevazeResult bank_00_F9D9_M0X0(CpuContext *ctx) { return effect_request(ctx, __func__); }
ZevazeResult bank_00_F9D9_M1X0(CpuContext *ctx) { return effect_request(ctx, __func__); }
ZevazeResult bank_00_F9D9_M1X1(CpuContext *ctx) { return effect_request(ctx, __func__); }

// ---- $F9E5: pulse request ----
// Starts a port-0 pulse: sound_pulse_counter := 9 when idle, 11 while one runs (so the bits
// drop before they rise again). A, X, Y and P kept.
static ZevazeResult pulse_request(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F9E5, 0));
  ZV_CHARGE(26);
  op_php(ctx);
  op_sep(ctx, 0x20);
  zv_push8(ctx, (uint8_t)ctx->a);
  abs8w(ctx, kSoundPulseCounter, abs8(ctx, kSoundPulseCounter) == 0 ? 9 : 11);
  op_pla(ctx);
  op_plp(ctx);
  ZV_RTS(0x00F9F9);
}
ZevazeResult bank_00_F9E5_M0X0(CpuContext *ctx) { return pulse_request(ctx, __func__); }
ZevazeResult bank_00_F9E5_M1X1(CpuContext *ctx) { return pulse_request(ctx, __func__); }

// ---- $F9FA: pulse step ----
// While sound_pulse_counter runs: ORs $30 into DP $46 at counts 9 to 6, then counts down.
ZevazeResult bank_00_F9FA_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F9FA);
  ZV_CHARGE(5);
  op_lda(ctx, abs8(ctx, kSoundPulseCounter));
  if (!ctx->flag_z) {
    uint8_t n = (uint8_t)ctx->a;
    ZV_CHARGE(14);
    ctx->flag_c = n >= 6;
    if (n >= 6 && n < 10) {
      op_lda(ctx, 0x30);
      dp8w(ctx, 0x46, (uint8_t)(dp8(ctx, 0x46) | 0x30));
    }
    n = (uint8_t)(n - 1);
    abs8w(ctx, kSoundPulseCounter, n);
    op_nz8(ctx, n);
  }
  ZV_RTS(0x00FA0E);
}

// ---- $FA1C: engine rev outside races ----
// A bits 7-6 = 10 (B held, Y not): raises the player's speed $0B20 by a per-vehicle step
// from the ROM tables $00:FA79 and $02:CA37, up to $07FF; otherwise lowers it by 40 down to 0.
// The engine pitch (speed / 32, at least 1) replaces DP $47. A and X changed, P kept.
ZevazeResult bank_00_FA1C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00FA1C);
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  uint16_t speed = abs16(ctx, kPlayerSpeed);
  if ((ctx->a & 0xC0) == 0x80) {
    ZV_CHARGE(40);
    ctx->x = dp8(ctx, 0x52);
    uint8_t i = (uint8_t)((speed >> 7) + cpu_read8(ctx, 0x00, (uint16_t)(0xFA79 + ctx->x)) + (speed >> 15));
    speed = (uint16_t)(speed + cpu_read8(ctx, 0x02, (uint16_t)(0xCA37 + i)));
    if (speed >= 0x07FF) speed = 0x07FF;
  } else {
    ZV_CHARGE(16);
    speed = (uint16_t)(speed + 0xFFD8);
    if (speed & 0x8000) speed = 0;
  }
  ZV_CHARGE(30);
  abs16w(ctx, kPlayerSpeed, speed);
  uint8_t pitch = (uint8_t)((uint16_t)(speed << 3) >> 8);
  if (pitch == 0) pitch = 1;
  op_lda(ctx, pitch);
  abs8w(ctx, 0x0047, pitch);
  op_plp(ctx);
  ZV_RTS(0x00FA65);
}

// ---- $FA66: port-3 value ----
// DP $49 := $F6 when race_type (DP $58) is 0; otherwise $96 unless bit 7 of $0CF2 is set.
ZevazeResult bank_00_FA66_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00FA66);
  ZV_CHARGE(5);
  op_lda(ctx, dp8(ctx, 0x58));
  if (ctx->flag_z) {
    ZV_CHARGE(5);
    op_lda(ctx, 0xF6);
    dp8w(ctx, 0x49, 0xF6);
  } else {
    ZV_CHARGE(6);
    op_lda(ctx, abs8(ctx, 0x0CF2));
    if (!ctx->flag_n) {
      ZV_CHARGE(5);
      op_lda(ctx, 0x96);
      dp8w(ctx, 0x49, 0x96);
    }
  }
  ZV_RTS(0x00FA78);
}
