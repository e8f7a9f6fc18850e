// The start line: its set-up ($00:8BB4) with the sprite palette copy ($00:8C05), the 68-call
// countdown during which the player revs the engine ($00:8CBD) with its slot drawing pass
// ($00:8D08), and the start speeds set when it ends ($00:8D12). Mode handlers: 8-bit
// registers, D = 0, DB = $00. Cycle sums are those of the instructions in the block comments.
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

enum { kCountdownDp = 0xCD };

// ---- $8BB4: start-line set-up ----
// Race-screen sprites, palettes and status line; race_flags bit 0; start cells of slots 0-3
// from $0C60 (bit 7 clear counts as $80, plus 1); countdown 68; block-ordered OAM upload;
// DP $F2 := 5 x course_group_choice; DP $59 - 1 and its tile; menu_cursor := 0; next step.
ZevazeResult bank_00_8BB4_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008BB4);
  ZV_CHARGE(6);  // [$8BB4] JSR (6)
  ZV_JSR(0x008BB4, 0x0086A9, bank_00_86A9);
  // [$8BB7] JSR $A7C7 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008BB7, 0x00A7C7, bank_00_A7C7);
  // [$8BBA] JSR $BE45 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008BBA, 0x00BE45, bank_00_BE45);
  // [$8BBD] JSR $8C05 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008BBD, 0x008C05, bank_00_8C05);
  ZV_CHARGE(11);  // est. [$8BC0] LDA #$04 (2) STA $5F (3) JSR (6) = 11
  op_lda(ctx, 0x04);
  dp8w(ctx, 0x5F, 0x04);
  ZV_JSR_WATCH(0x008BC4, 0x00EB52, bank_00_EB52);
  // est. [$8BC7] LDA $B8 (3) ORA #$01 (2) STA $B8 (3) LDX #$06 (2) = 10
  ZV_CHARGE(10);
  op_lda(ctx, dp8(ctx, kRaceFlagsDp));
  op_ora(ctx, 0x01);
  dp8w(ctx, kRaceFlagsDp, (uint8_t)ctx->a);
  op_ldx(ctx, 0x06);
  do {
    // est. [$8BCF] LDA $0C60,X (4) BMI (2) = 6
    ZV_BLOCK_WATCH(6);
    zv_index_cycle(ctx, 0x0C60, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, 0x0C60)));
    if (!ctx->flag_n) {
      ZV_CHARGE(2);  // est. [$8BD4] LDA #$80 (2)
      op_lda(ctx, 0x80);
    } else {
      zv_cycle(ctx);
    }
    // est. [$8BD6] INC A (2) STA $0BC1,X (5) STZ $0BC0,X (5) DEX (2) DEX (2) BPL (2) = 18
    ZV_BLOCK_WATCH(18);
    op_inc_a(ctx);
    wr8(ctx, ea_absx(ctx, 0x0BC1), (uint8_t)ctx->a);
    wr8(ctx, ea_absx(ctx, 0x0BC0), 0x00);
    op_dex(ctx);
    op_dex(ctx);
  } while (!ctx->flag_n && (zv_cycle(ctx), true));
  ZV_CHARGE(6);  // est. [$8BE1] JSR (6)
  ZV_JSR_WATCH(0x008BE1, 0x00EB52, bank_00_EB52);
  // [$8BE4] JSR $8F43 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008BE4, 0x008F43, bank_00_8F43);
  // est. [$8BE7] LDA #$44 (2) STA $CD (3) LDA #$54 (2) STA $CE (3) LDA #$01 (2) STA $50 (3)
  //         LDA $90 (3) ASL (2) ASL (2) ADC $90 (3) STA $F2 (3) DEC $59 (5) JSR (6) = 39
  ZV_CHARGE(39);
  op_lda(ctx, 0x44);
  dp8w(ctx, kCountdownDp, 0x44);
  op_lda(ctx, 0x54);
  dp8w(ctx, 0xCE, 0x54);
  op_lda(ctx, 0x01);
  dp8w(ctx, kOamUploadModeDp, 0x01);
  op_lda(ctx, dp8(ctx, kCourseGroupChoiceDp));
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_adc(ctx, dp8(ctx, kCourseGroupChoiceDp));
  dp8w(ctx, 0xF2, (uint8_t)ctx->a);
  op_dec_dp(ctx, 0x59);
  ZV_JSR_WATCH(0x008BFD, 0x00B0C8, bank_00_B0C8);
  ZV_CHARGE(14);  // est. [$8C00] STZ $5A (3) INC $56 (5) RTS (6) = 14
  dp8w(ctx, kMenuCursorDp, 0x00);
  op_inc_dp(ctx, kGameStepDp);
  ZV_RTS(0x008C04);
}

// ---- $8C05: sprite palette copy ----
// cgram_buffer colours 128-191 ($0600-$067F) := the 128 bytes at ROM $0F:CD00. Returns with
// 8-bit registers and DB = $00.
ZevazeResult bank_00_8C05_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008C05);
  // est. [$8C05] REP #$30 (3) LDA #$007F (3) LDX #$CD00 (3) LDY #$0600 (3) MVN $00,$0F (7) = 19
  ZV_CHARGE(19);
  op_rep(ctx, 0x30);
  op_lda(ctx, 0x007F);
  op_ldx(ctx, 0xCD00);
  op_ldy(ctx, 0x0600);
  ZV_MVN_WATCH(0x008C11, 0x00, 0x0F);
  ZV_CHARGE(9);  // est. [$8C14] SEP #$30 (3) RTS (6) = 9
  op_sep(ctx, 0x30);
  ZV_RTS(0x008C15);
}

// ---- $8CBD: start-line countdown ----
// Start-line sound; every 16 calls the start cells of slots 0-3 one higher (up to 4); the
// engine revved twice from the held buttons; the scene drawn. When the countdown runs out:
// start speeds, start signal, next sub-mode.
ZevazeResult bank_00_8CBD_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008CBD);
  ZV_CHARGE(6);  // [$8CBD] JSR (6)
  ZV_JSR(0x008CBD, 0x00FA66, bank_00_FA66);
  // est. [$8CC0] LDA $0BC1 (4) CMP #$04 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  op_lda(ctx, abs8(ctx, 0x0BC1));
  op_cmp(ctx, 0x04);
  OP_BRANCH(ctx->flag_z, rev);
  // est. [$8CC7] LDA $CD (3) AND #$0F (2) BNE (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, dp8(ctx, kCountdownDp));
  op_and(ctx, 0x0F);
  OP_BRANCH(!ctx->flag_z, rev);
  // est. [$8CCD] LDA $0BC1 (4) INC A (2) STA $0BC1 $0BC3 $0BC5 $0BC7 (16) = 22
  ZV_CHARGE(22);
  op_lda(ctx, abs8(ctx, 0x0BC1));
  op_inc_a(ctx);
  for (uint16_t a = 0x0BC1; a <= 0x0BC7; a += 2) abs8w(ctx, a, (uint8_t)ctx->a);
rev:
  // est. [$8CDD] LDA $66 (3) = 3
  ZV_BLOCK_WATCH(3);
  op_lda(ctx, dp8(ctx, 0x66));
  // [$8CDF] JSR $FA1C (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008CDF, 0x00FA1C, bank_00_FA1C);
  // LDA $66 (3) JSR $FA1C (6) = 9
  ZV_CHARGE(9);
  op_lda(ctx, dp8(ctx, 0x66));
  ZV_JSR(0x008CE4, 0x00FA1C, bank_00_FA1C);
  ZV_CHARGE(6);  // est. [$8CE7] JSR (6)
  ZV_JSR_WATCH(0x008CE7, 0x008D08, bank_00_8D08);
  // [$8CEA] JSR $EB52 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008CEA, 0x00EB52, bank_00_EB52);
  // [$8CED] JSR $8F43 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008CED, 0x008F43, bank_00_8F43);
  // [$8CF0] JSR $C339 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008CF0, 0x00C339, bank_00_C339);
  // [$8CF3] JSR $C152 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008CF3, 0x00C152, bank_00_C152);
  // [$8CF6] JSR $ADE4 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008CF6, 0x00ADE4, bank_00_ADE4);
  // est. [$8CF9] DEC $CD (5) BNE (2) = 7
  ZV_CHARGE(7);
  op_dec_dp(ctx, kCountdownDp);
  OP_BRANCH(!ctx->flag_z, done);
  ZV_CHARGE(6);  // est. [$8CFD] JSR (6)
  ZV_JSR_WATCH(0x008CFD, 0x008D12, bank_00_8D12);
  // [$8D00] JSR $AD35 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008D00, 0x00AD35, bank_00_AD35);
  ZV_CHARGE(8);  // est. [$8D03] STZ $56 (3) INC $55 (5) = 8
  dp8w(ctx, kGameStepDp, 0x00);
  op_inc_dp(ctx, kGameSubmodeDp);
done:
  ZV_BLOCK_WATCH(6);  // est. [$8D07] RTS (6)
  ZV_RTS(0x008D07);
}

// ---- $8D08: slot drawing pass ----
// The vehicle drawing parameters for X = $0E, $0C, ..., 0 (slot 7 first).
ZevazeResult bank_00_8D08_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008D08);
  ZV_CHARGE(2);  // [$8D08] LDX #$0E (2)
  op_ldx(ctx, 0x0E);
  do {
    ZV_BLOCK_WATCH(6);  // est. [$8D0A] JSR (6)
    ZV_JSR_WATCH(0x008D0A, 0x009D42, bank_00_9D42);
    ZV_CHARGE(6);  // est. [$8D0D] DEX (2) DEX (2) BPL (2) = 6
    op_dex(ctx);
    op_dex(ctx);
  } while (!ctx->flag_n && (zv_cycle(ctx), true));
  ZV_CHARGE(6);  // est. [$8D11] RTS (6)
  ZV_RTS(0x008D11);
}

// ---- $8D12: start speeds ----
// The player's speed from how far the engine was revved: high byte below 2 gives $0000, 7
// with the speed at $07FF and B held $0700 (and bit 1 of $0D51), anything else $0200; the
// high bytes of slots 1-3 := 2. P restored.
ZevazeResult bank_00_8D12_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008D12);
  // [$8D12] PHP (3) SEP #$30 (3) LDA $0B21 (4) CMP #$02 (2) BCC (2) = 14
  ZV_CHARGE(14);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_lda(ctx, abs8(ctx, 0x0B21));
  op_cmp(ctx, 0x02);
  OP_BRANCH(!ctx->flag_c, zero);
  // est. [$8D1C] CMP #$07 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x07);
  OP_BRANCH(!ctx->flag_z, two);
  // est. [$8D20] INC $0B20 (6) BNE (2) = 8
  ZV_CHARGE(8);
  op_inc_abs(ctx, 0x0B20);
  OP_BRANCH(!ctx->flag_z, two);
  // est. [$8D25] LDA $66 (3) BPL (2) = 5
  ZV_CHARGE(5);
  op_lda(ctx, dp8(ctx, 0x66));
  OP_BRANCH(!ctx->flag_n, two);
  // est. [$8D29] LDA #$02 (2) TSB $0D51 (6) LDA #$07 (2) BRA (3) = 13
  ZV_CHARGE(13);
  op_lda(ctx, 0x02);
  abs8w(ctx, 0x0D51, (uint8_t)op_tsb(ctx, abs8(ctx, 0x0D51)));
  op_lda(ctx, 0x07);
  goto store;
zero:
  ZV_BLOCK_WATCH(5);  // est. [$8D32] LDA #$00 (2) BRA (3) = 5
  op_lda(ctx, 0x00);
  goto store;
two:
  ZV_BLOCK_WATCH(2);  // est. [$8D36] LDA #$02 (2)
  op_lda(ctx, 0x02);
store:
  // est. [$8D38] STA $0B21 (4) STZ $0B20 (4) LDA #$02 (2) STA $0B23 $0B25 $0B27 (12) PLP (4)
  //         RTS (6) = 32
  ZV_BLOCK_WATCH(32);
  abs8w(ctx, 0x0B21, (uint8_t)ctx->a);
  abs8w(ctx, 0x0B20, 0x00);
  op_lda(ctx, 0x02);
  abs8w(ctx, 0x0B23, 0x02);
  abs8w(ctx, 0x0B25, 0x02);
  abs8w(ctx, 0x0B27, 0x02);
  op_plp(ctx);
  ZV_RTS(0x008D4A);
}
