// The game's NMI handler ($00:80D9), the V-blank end of the frame protocol. When the main
// loop has finished its pass (frame_handshake = 0) it runs the eleven V-blank services, writes
// HDMAEN and INIDISP from their shadows, counts the frame, reads the joypad, sends the sound
// ports and sets up the raster interrupt; otherwise it only re-establishes the top-of-frame
// picture mode and the interrupt setup. Cycle charges are per-block estimates.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"


static ZevazeResult nmi_handler(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0080D9, 0));
  // [$80D9] REP #$30; PHA PHX PHY PHD PHB; LDA #0; TCD; SEP #$30; PHA; PLB; LDA RDNMI; LDX $40
  ZV_CHARGE(34);
  op_rep(ctx, 0x30);
  op_push_m(ctx, ctx->a);
  op_push_x(ctx, ctx->x);
  op_push_x(ctx, ctx->y);
  zv_push16(ctx, ctx->d);
  zv_push8(ctx, ctx->db);
  op_lda(ctx, 0);
  ctx->d = 0;
  op_sep(ctx, 0x30);
  zv_push8(ctx, (uint8_t)ctx->a);
  ctx->db = zv_pull8(ctx);
  op_lda(ctx, abs8(ctx, 0x4210));
  ctx->x = op_ldxy(ctx, dp8(ctx, kFrameHandshakeDp));
  if (!ctx->flag_z) goto short_path;

  // [$80EF] DEC $40, then the V-blank services.
  ZV_CHARGE(5);
  dp8w(ctx, kFrameHandshakeDp, (uint8_t)(dp8(ctx, kFrameHandshakeDp) - 1));
  ZV_JSR(0x0080F1, 0x008566, bank_00_8566);
  ZV_CHARGE(3);
  zv_push8(ctx, ctx->pb);
  ZV_JSR(0x0080F5, 0x00829B, bank_00_829B);
  ZV_JSR(0x0080F8, 0x0081AC, bank_00_81AC);
  ZV_JSR(0x0080FB, 0x00824F, bank_00_824F);
  ZV_JSR(0x0080FE, 0x008302, bank_00_8302);
  ZV_JSR(0x008101, 0x00815A, bank_00_815A);
  ZV_JSR(0x008104, 0x0083B5, bank_00_83B5);
  ZV_JSR(0x008107, 0x0084E0, bank_00_84E0);
  ZV_JSR(0x00810A, 0x008364, bank_00_8364);
  ZV_JSR(0x00810D, 0x00840A, bank_00_840A);
  ZV_JSR(0x008110, 0x008470, bank_00_8470);
  // [$8113] LDA $5E; STA HDMAEN; LDA $5D; STA INIDISP; INC $51; PHK
  ZV_CHARGE(23);
  op_lda(ctx, dp8(ctx, kHdmaEnableShadowDp));
  abs8w(ctx, 0x420C, (uint8_t)ctx->a);
  op_lda(ctx, dp8(ctx, kInidispShadowDp));
  abs8w(ctx, 0x2100, (uint8_t)ctx->a);
  {
    uint8_t fc = (uint8_t)(dp8(ctx, kFrameCounterDp) + 1);
    dp8w(ctx, kFrameCounterDp, fc);
    op_nz8(ctx, fc);
  }
  zv_push8(ctx, ctx->pb);
  ZV_JSR(0x008120, 0x008140, bank_00_8140);
  ZV_JSR(0x008123, 0x00F883, bank_00_F883);
  ZV_JSR(0x008126, 0x0085BF, bank_00_85BF);
  ZV_CHARGE(3);  // [$8129] BRA
  goto leave;

short_path:
  ZV_CHARGE(1);  // the taken branch
  ZV_JSR(0x00812B, 0x008566, bank_00_8566);
  ZV_JSR(0x00812E, 0x0085BF, bank_00_85BF);

leave:
  // [$8131] REP #$30; PLB PLD PLY PLX PLA; RTI
  ZV_CHARGE(30);
  op_rep(ctx, 0x30);
  ctx->db = zv_pull8(ctx);
  ctx->d = zv_pull16(ctx);
  ctx->y = op_pull_x(ctx);
  ctx->x = op_pull_x(ctx);
  op_pla(ctx);
  ZV_RTI();
}

ZevazeResult bank_00_80D9_M0X0(CpuContext *ctx) { return nmi_handler(ctx, __func__); }
ZevazeResult bank_00_80D9_M0X1(CpuContext *ctx) { return nmi_handler(ctx, __func__); }
ZevazeResult bank_00_80D9_M1X0(CpuContext *ctx) { return nmi_handler(ctx, __func__); }
ZevazeResult bank_00_80D9_M1X1(CpuContext *ctx) { return nmi_handler(ctx, __func__); }
