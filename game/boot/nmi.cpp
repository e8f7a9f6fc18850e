// The game's NMI handler ($00:80D9), the V-blank end of the frame protocol. When the main
// loop has finished its pass (frame_handshake = 0) it runs the eleven V-blank services, writes
// HDMAEN and INIDISP from their shadows, counts the frame, reads the joypad, sends the sound
// ports and sets up the raster interrupt; otherwise it only re-establishes the top-of-frame
// picture mode and the interrupt setup.
//
// Every instruction of the handler is known, so each block is charged its exact sum: the base
// cycles of its instructions with the 16-bit extras of the pushes and pulls, the JSR that ends
// it, and the taken branch through OP_BRANCH. D is 0 from $80E3 on, so no direct-page extra.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult nmi_handler(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0080D9, 0));
  // [$80D9] REP #$30 (3) PHA (4) PHX (4) PHY (4) PHD (4) PHB (3) LDA #$0000 (3) TCD (2)
  //         SEP #$30 (3) PHA (3) PLB (4) LDA $4210 (4) LDX $40 (3) BNE (2) = 46
  ZV_CHARGE(46);
  op_rep(ctx, 0x30);
  op_pha(ctx);
  op_phx(ctx);
  op_phy(ctx);
  op_phd(ctx);
  op_phb(ctx);
  op_lda(ctx, 0x0000);
  // TCD with C = $0000. Only in emulation mode (M stays set, so the load leaves B) could C
  // differ; D is 0 there too, as the services expect.
  ctx->d = 0;
  op_nz16(ctx, 0);
  op_sep(ctx, 0x30);
  op_pha(ctx);
  op_plb(ctx);
  op_lda(ctx, abs8(ctx, 0x4210));  // acknowledges the NMI; the value is not used
  op_ldx(ctx, dp8(ctx, kFrameHandshakeDp));
  OP_BRANCH(!ctx->flag_z, short_path);

  // [$80EF] DEC $40 (5) JSR $8566 (6) = 11
  ZV_CHARGE(11);
  dp8w(ctx, kFrameHandshakeDp, (uint8_t)op_dec(ctx, dp8(ctx, kFrameHandshakeDp)));
  ZV_JSR(0x0080F1, 0x008566, bank_00_8566);
  ZV_CHARGE(9);  // [$80F4] PHK (3) JSR $829B (6) = 9; the callee ends in RTL
  op_phk(ctx);
  ZV_JSR(0x0080F5, 0x00829B, bank_00_829B);
  ZV_CHARGE(6);  // [$80F8] JSR $81AC (6)
  ZV_JSR(0x0080F8, 0x0081AC, bank_00_81AC);
  ZV_CHARGE(6);  // [$80FB] JSR $824F (6)
  ZV_JSR(0x0080FB, 0x00824F, bank_00_824F);
  ZV_CHARGE(6);  // [$80FE] JSR $8302 (6)
  ZV_JSR(0x0080FE, 0x008302, bank_00_8302);
  ZV_CHARGE(6);  // [$8101] JSR $815A (6)
  ZV_JSR(0x008101, 0x00815A, bank_00_815A);
  ZV_CHARGE(6);  // [$8104] JSR $83B5 (6)
  ZV_JSR(0x008104, 0x0083B5, bank_00_83B5);
  ZV_CHARGE(6);  // [$8107] JSR $84E0 (6)
  ZV_JSR(0x008107, 0x0084E0, bank_00_84E0);
  ZV_CHARGE(6);  // [$810A] JSR $8364 (6)
  ZV_JSR(0x00810A, 0x008364, bank_00_8364);
  ZV_CHARGE(6);  // [$810D] JSR $840A (6)
  ZV_JSR(0x00810D, 0x00840A, bank_00_840A);
  ZV_CHARGE(6);  // [$8110] JSR $8470 (6)
  ZV_JSR(0x008110, 0x008470, bank_00_8470);
  // [$8113] LDA $5E (3) STA $420C (4) LDA $5D (3) STA $2100 (4) INC $51 (5) PHK (3)
  //         JSR $8140 (6) = 28; the callee ends in RTL
  ZV_CHARGE(28);
  op_lda(ctx, dp8(ctx, kHdmaEnableShadowDp));
  abs8w(ctx, 0x420C, (uint8_t)ctx->a);
  op_lda(ctx, dp8(ctx, kInidispShadowDp));
  abs8w(ctx, 0x2100, (uint8_t)ctx->a);
  dp8w(ctx, kFrameCounterDp, (uint8_t)op_inc(ctx, dp8(ctx, kFrameCounterDp)));
  op_phk(ctx);
  ZV_JSR(0x008120, 0x008140, bank_00_8140);
  ZV_CHARGE(6);  // [$8123] JSR $F883 (6)
  ZV_JSR(0x008123, 0x00F883, bank_00_F883);
  ZV_CHARGE(6);  // [$8126] JSR $85BF (6)
  ZV_JSR(0x008126, 0x0085BF, bank_00_85BF);
  ZV_CHARGE(3);  // [$8129] BRA $8131 (3)
  goto leave;

short_path:
  ZV_BLOCK(0x00812B, 6);  // [$812B] JSR $8566 (6)
  ZV_JSR(0x00812B, 0x008566, bank_00_8566);
  ZV_CHARGE(6);  // [$812E] JSR $85BF (6)
  ZV_JSR(0x00812E, 0x0085BF, bank_00_85BF);

leave:
  // [$8131] REP #$30 (3) PLB (4) PLD (5) PLY (5) PLX (5) PLA (5) RTI (7 native, 6 emulation)
  //         = 34 (33 in emulation mode)
  ZV_BLOCK_WATCH(ctx->flag_e ? 33 : 34);
  op_rep(ctx, 0x30);
  op_plb(ctx);
  op_pld(ctx);
  op_ply(ctx);
  op_plx(ctx);
  op_pla(ctx);
  ZV_RTI();
}

ZevazeResult bank_00_80D9_M0X0(CpuContext *ctx) { return nmi_handler(ctx, __func__); }
ZevazeResult bank_00_80D9_M0X1(CpuContext *ctx) { return nmi_handler(ctx, __func__); }
ZevazeResult bank_00_80D9_M1X0(CpuContext *ctx) { return nmi_handler(ctx, __func__); }
ZevazeResult bank_00_80D9_M1X1(CpuContext *ctx) { return nmi_handler(ctx, __func__); }
