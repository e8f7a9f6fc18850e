// The per-slot surface pass of the race frame: turns the surface code under every active
// vehicle (the map cell in $0CD0,X) into the surface class and sequence counter ($0CC0/$0CC1),
// the surface effect flags ($0D50 low byte), the course-target request ($0D70 low byte) and the
// player's push code (DP $C7), with the speed floors of the surface sequence. X = 2 x slot;
// slot 0 is the player, slot 5 the player's copy kept by the sprite composition. D = 0 and
// DB = $00 by the callers' contract. In ROM address order: $00:8DDE, $00:8E36, $03:9187.
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// X-indexed slot cells (8-bit X) through the data bank.
static inline uint32_t slot(CpuContext *ctx, uint16_t cell) { return ea_absx(ctx, cell); }

// The post-step test of the driver: a slot in the air (state bit 7) that is not bit 0 has its
// class and counter cleared. [LDA $0D51,X (4) AND #$81 (2) CMP #$80 (2) BNE (2)]
static inline void air_test(CpuContext *ctx) {
  zv_index_cycle(ctx, kSlotStateFlags, ctx->x);
  op_lda(ctx, rd8(ctx, slot(ctx, kSlotStateFlags)));
  op_and(ctx, 0x81);
  op_cmp(ctx, 0x80);
}

// ---- $8DDE: surface pass driver ----
// Slots 5 (or 4 while race_status has bit 6 or 7) down to 1 when active, then the player
// unless $0EE6 resets it.
ZevazeResult bank_00_8DDE_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008DDE);
  // [$8DDE] STZ $C7 (3) LDX #$0A (2) LDA $C3 (3) AND #$C0 (2) BEQ (2) = 12
  ZV_CHARGE(12);
  dp8w(ctx, kPlayerPushCodeDp, 0);
  op_ldx(ctx, 0x0A);
  op_lda(ctx, dp8(ctx, kRaceStatusDp));
  op_and(ctx, 0xC0);
  OP_BRANCH(ctx->flag_z, L8DF6);
  // est. [$8DE8] STZ $0CCA (4) STZ $0CCB (4) STZ $0D5A (4) STZ $0D7A (4) LDX #$08 (2) = 18
  ZV_CHARGE(18);
  abs8w(ctx, kSlotEffectFlags + 10, 0);
  abs8w(ctx, kSlotEffectCounter + 10, 0);
  abs8w(ctx, kSlotGroundFlags + 10, 0);
  abs8w(ctx, kSlotCourseTargetRequest + 10, 0);
  op_ldx(ctx, 0x08);
L8DF6:
  // est. [$8DF6] LDA $0B00,X (4) BPL (2) = 6
  ZV_BLOCK_WATCH(6);
  zv_index_cycle(ctx, kSlotStatus, ctx->x);
  op_lda(ctx, rd8(ctx, slot(ctx, kSlotStatus)));
  OP_BRANCH(!ctx->flag_n, L8E0D);
  // est. [$8DFB] JSR $8E36 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008DFB, 0x008E36, bank_00_8E36);
  // est. [$8DFE] LDA $0D51,X (4) AND #$81 (2) CMP #$80 (2) BNE (2) = 10
  ZV_CHARGE(10);
  air_test(ctx);
  OP_BRANCH(!ctx->flag_z, L8E0D);
  // est. [$8E07] STZ $0CC0,X (5) STZ $0CC1,X (5) = 10
  ZV_CHARGE(10);
  wr8(ctx, slot(ctx, kSlotEffectFlags), 0);
  wr8(ctx, slot(ctx, kSlotEffectCounter), 0);
L8E0D:
  // est. [$8E0D] DEX (2) DEX (2) BNE (2) = 6
  ZV_BLOCK_WATCH(6);
  op_dex(ctx);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_z, L8DF6);
  // est. [$8E11] LDA $0EE6 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, kPlayerStateCell));
  OP_BRANCH(ctx->flag_z, L8E23);
  // est. [$8E16] STZ $0CC0 (4) STZ $0CC1 (4) STZ $0D50 (4) STZ $0D70 (4) RTS (6) = 22
  ZV_CHARGE(22);
  abs8w(ctx, kSlotEffectFlags, 0);
  abs8w(ctx, kSlotEffectCounter, 0);
  abs8w(ctx, kSlotGroundFlags, 0);
  abs8w(ctx, kSlotCourseTargetRequest, 0);
  ZV_RTS(0x008E22);
L8E23:
  // est. [$8E23] JSR $8E36 (6) = 6, with X 0
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x008E23, 0x008E36, bank_00_8E36);
  // est. [$8E26] LDA $0D51 (4) AND #$81 (2) CMP #$80 (2) BNE (2) = 10
  ZV_CHARGE(10);
  op_lda(ctx, abs8(ctx, kSlotStateFlags));
  op_and(ctx, 0x81);
  op_cmp(ctx, 0x80);
  OP_BRANCH(!ctx->flag_z, L8E35);
  // est. [$8E2F] STZ $0CC0 (4) STZ $0CC1 (4) = 8
  ZV_CHARGE(8);
  abs8w(ctx, kSlotEffectFlags, 0);
  abs8w(ctx, kSlotEffectCounter, 0);
L8E35:
  // est. [$8E35] RTS (6)
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x008E35);
}

// ---- $8E36: per-slot surface step ----
// Codes $00-$68 plain ground; $69-$81 and $A5 the four-stage surface sequence (with $0D70
// requests for $69 and $A5); $82-$CF the effect table; $D0-$FF class $80, counter $FF. The
// sequence's speed floors are $0080 and $0100 (unsigned, so a speed of $8000 or more is above
// both). Keeps X; returns with an 8-bit accumulator.
ZevazeResult bank_00_8E36_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008E36);
  // [$8E36] LDY $0CD0,X (4) STZ $0D50,X (5) STZ $0D70,X (5) CPY #$69 (2) BCS (2) = 18
  ZV_CHARGE(18);
  zv_index_cycle(ctx, kSlotMapTile, ctx->x);
  op_ldy(ctx, rd8(ctx, slot(ctx, kSlotMapTile)));
  wr8(ctx, slot(ctx, kSlotGroundFlags), 0);
  wr8(ctx, slot(ctx, kSlotCourseTargetRequest), 0);
  op_cpy(ctx, 0x69);
  OP_BRANCH(ctx->flag_c, L8E4C);
  // est. [$8E43] LDA #$10 (2) STA $0CC0,X (5) STZ $0CC1,X (5) RTS (6) = 18
  ZV_CHARGE(18);
  op_lda(ctx, 0x10);
  wr8(ctx, slot(ctx, kSlotEffectFlags), 0x10);
  wr8(ctx, slot(ctx, kSlotEffectCounter), 0);
  ZV_RTS(0x008E4B);
L8E4C:
  // est. [$8E4C] CPY #$D0 (2) BCS (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, 0xD0);
  OP_BRANCH(ctx->flag_c, L8EA7);
  // est. [$8E50] CPY #$82 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cpy(ctx, 0x82);
  OP_BRANCH(!ctx->flag_c, L8E6A);
  // est. [$8E54] CPY #$A5 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cpy(ctx, 0xA5);
  OP_BRANCH(ctx->flag_z, L8E63);
  // est. [$8E58] STZ $0CC0,X (5) STZ $0CC1,X (5) JSL $039187 (8) = 18
  ZV_CHARGE(18);
  wr8(ctx, slot(ctx, kSlotEffectFlags), 0);
  wr8(ctx, slot(ctx, kSlotEffectCounter), 0);
  ZV_JSL_WATCH(0x008E5E, 0x039187, bank_03_9187);
  // est. [$8E62] RTS (6)
  ZV_CHARGE(6);
  ZV_RTS(0x008E62);
L8E63:
  // est. [$8E63] LDA #$40 (2) STA $0D70,X (5) BRA (3) = 10
  ZV_BLOCK_WATCH(10);
  op_lda(ctx, 0x40);
  wr8(ctx, slot(ctx, kSlotCourseTargetRequest), 0x40);
  goto L8E73;
L8E6A:
  // est. [$8E6A] CPY #$69 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, 0x69);
  OP_BRANCH(!ctx->flag_z, L8E73);
  // est. [$8E6E] LDA #$80 (2) STA $0D70,X (5) = 7
  ZV_CHARGE(7);
  op_lda(ctx, 0x80);
  wr8(ctx, slot(ctx, kSlotCourseTargetRequest), 0x80);
L8E73:
  // est. [$8E73] LDA $0CC1,X (4) BMI (2) = 6
  ZV_BLOCK_WATCH(6);
  zv_index_cycle(ctx, kSlotEffectCounter, ctx->x);
  op_lda(ctx, rd8(ctx, slot(ctx, kSlotEffectCounter)));
  OP_BRANCH(ctx->flag_n, L8EB1);
  // est. [$8E78] BEQ (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_z, L8E86);
  // est. [$8E7A] CMP #$02 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, L8E96);
  // est. [$8E7E] CMP #$03 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x03);
  OP_BRANCH(ctx->flag_z, L8EA0);
  // est. [$8E82] INC $0CC1,X (7) RTS (6) = 13
  ZV_CHARGE(13);
  wr8(ctx, slot(ctx, kSlotEffectCounter), (uint8_t)op_inc(ctx, rd8(ctx, slot(ctx, kSlotEffectCounter))));
  ZV_RTS(0x008E85);
L8E86:
  // est. [$8E86] REP #$20 (3) LDA $0BE0,X (4+1) STA $0BF0,X (5+1) LDA #$0120 (2+1) STA $0CC0,X (5+1)
  //         BRA (3) = 26
  ZV_BLOCK_WATCH(26);
  op_rep(ctx, 0x20);
  zv_index_cycle(ctx, kSlotDirection, ctx->x);
  op_lda(ctx, rd16(ctx, slot(ctx, kSlotDirection)));
  wr16(ctx, slot(ctx, kSlotSavedDirection), ctx->a);
  op_lda(ctx, 0x0120);
  wr16(ctx, slot(ctx, kSlotEffectFlags), 0x0120);
  goto L8EA2;
L8E96:
  // est. [$8E96] REP #$20 (3) LDA #$0340 (2+1) STA $0CC0,X (5+1) BRA (3) = 15
  ZV_BLOCK_WATCH(15);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0x0340);
  wr16(ctx, slot(ctx, kSlotEffectFlags), 0x0340);
  goto L8EA2;
L8EA0:
  // est. [$8EA0] REP #$20 (3) = 3
  ZV_BLOCK_WATCH(3);
  op_rep(ctx, 0x20);
L8EA2:
  // est. [$8EA2] LDA #$0080 (2+1) BRA (3) = 6
  ZV_BLOCK_WATCH(6);
  op_lda(ctx, 0x0080);
  goto L8EB6;
L8EA7:
  // est. [$8EA7] REP #$20 (3) LDA #$FF80 (2+1) STA $0CC0,X (5+1) BRA (3) = 15
  ZV_BLOCK_WATCH(15);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0xFF80);
  wr16(ctx, slot(ctx, kSlotEffectFlags), 0xFF80);
  goto L8EB3;
L8EB1:
  // est. [$8EB1] REP #$20 (3) = 3
  ZV_BLOCK_WATCH(3);
  op_rep(ctx, 0x20);
L8EB3:
  // est. [$8EB3] LDA #$0100 (2+1) = 3
  ZV_BLOCK_WATCH(3);
  op_lda(ctx, 0x0100);
L8EB6:
  // est. [$8EB6] CMP $0B20,X (4+1) BCC (2) = 7: the floor in A, stored when the speed is below it
  ZV_BLOCK_WATCH(7);
  zv_index_cycle(ctx, kSlotSpeed, ctx->x);
  op_cmp(ctx, rd16(ctx, slot(ctx, kSlotSpeed)));
  OP_BRANCH(!ctx->flag_c, L8EBE);
  // est. [$8EBB] STA $0B20,X (5+1) = 6
  ZV_CHARGE(6);
  wr16(ctx, slot(ctx, kSlotSpeed), ctx->a);
L8EBE:
  // est. [$8EBE] SEP #$20 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  op_sep(ctx, 0x20);
  ZV_RTS(0x008EC0);
}

// ---- $03:9187: surface effect table ----
// Y = surface code $82-$CF, X = 2 x slot; one store by code or range ($0D70 requests, $0D50
// effect flags, the player's push code DP $C7 for slot 0 only), tested in table order. X and Y
// are kept; returns by RTL.
ZevazeResult bank_03_9187_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039187);
  // [$9187] CPY #$C0 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpy(ctx, 0xC0);
  OP_BRANCH(!ctx->flag_z, L9191);
  // est. [$918B] LDA #$80 (2) STA $0D70,X (5) RTL (6) = 13
  ZV_CHARGE(13);
  op_lda(ctx, 0x80);
  wr8(ctx, slot(ctx, kSlotCourseTargetRequest), 0x80);
  ZV_RTL(0x039190);
L9191:
  // est. [$9191] CPY #$C1 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, 0xC1);
  OP_BRANCH(!ctx->flag_z, L919B);
  // est. [$9195] LDA #$40 (2) STA $0D70,X (5) RTL (6) = 13
  ZV_CHARGE(13);
  op_lda(ctx, 0x40);
  wr8(ctx, slot(ctx, kSlotCourseTargetRequest), 0x40);
  ZV_RTL(0x03919A);
L919B:
  // est. [$919B] CPY #$C2 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, 0xC2);
  OP_BRANCH(!ctx->flag_z, L91A3);
  // est. [$919F] STZ $0D70,X (5) RTL (6) = 11
  ZV_CHARGE(11);
  wr8(ctx, slot(ctx, kSlotCourseTargetRequest), 0);
  ZV_RTL(0x0391A2);
L91A3:
  // est. [$91A3] CPY #$C3 (2) BCC (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, 0xC3);
  OP_BRANCH(!ctx->flag_c, L91B9);
  // est. [$91A7] LDA #$10 (2) CPY #$C8 (2) BCC (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x10);
  op_cpy(ctx, 0xC8);
  OP_BRANCH(!ctx->flag_c, L91B5);
  // est. [$91AD] LDA #$20 (2) CPY #$CC (2) BCC (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x20);
  op_cpy(ctx, 0xCC);
  OP_BRANCH(!ctx->flag_c, L91B5);
  // est. [$91B3] LDA #$80 (2) = 2
  ZV_CHARGE(2);
  op_lda(ctx, 0x80);
L91B5:
  // est. [$91B5] STA $0D50,X (5) RTL (6) = 11: the shared store of the effect flags
  ZV_BLOCK_WATCH(11);
  wr8(ctx, slot(ctx, kSlotGroundFlags), (uint8_t)ctx->a);
  ZV_RTL(0x0391B8);
L91B9:
  // est. [$91B9] CPY #$BA (2) BCC (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, 0xBA);
  OP_BRANCH(!ctx->flag_c, L91C1);
  // est. [$91BD] LDA #$40 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x40);
  goto L91B5;
L91C1:
  // est. [$91C1] CPY #$B0 (2) BCC (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, 0xB0);
  OP_BRANCH(!ctx->flag_c, L91D3);
  // est. [$91C5] TXA (2) BNE (2) = 4: the player only
  ZV_CHARGE(4);
  op_txa(ctx);
  OP_BRANCH(!ctx->flag_z, L91D2);
  // est. [$91C8] LDA #$10 (2) CPY #$B9 (2) BEQ (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x10);
  op_cpy(ctx, 0xB9);
  OP_BRANCH(ctx->flag_z, L91D0);
  // est. [$91CE] LDA #$80 (2) = 2
  ZV_CHARGE(2);
  op_lda(ctx, 0x80);
L91D0:
  // est. [$91D0] STA $C7 (3) = 3
  ZV_BLOCK_WATCH(3);
  dp8w(ctx, kPlayerPushCodeDp, (uint8_t)ctx->a);
L91D2:
  // est. [$91D2] RTL (6)
  ZV_BLOCK_WATCH(6);
  ZV_RTL(0x0391D2);
L91D3:
  // est. [$91D3] CPY #$A7 (2) BCC (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, 0xA7);
  OP_BRANCH(!ctx->flag_c, L91DB);
  // est. [$91D7] LDA #$80 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x80);
  goto L91B5;
L91DB:
  // est. [$91DB] CPY #$A6 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, 0xA6);
  OP_BRANCH(!ctx->flag_z, L91E3);
  // est. [$91DF] LDA #$08 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x08);
  goto L91B5;
L91E3:
  // est. [$91E3] CPY #$9E (2) BEQ (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, 0x9E);
  OP_BRANCH(ctx->flag_z, L91EF);
  // est. [$91E7] CPY #$A1 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cpy(ctx, 0xA1);
  OP_BRANCH(ctx->flag_z, L91EF);
  // est. [$91EB] CPY #$A2 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpy(ctx, 0xA2);
  OP_BRANCH(!ctx->flag_z, L91F3);
L91EF:
  // est. [$91EF] LDA #$04 (2) BRA (3) = 5
  ZV_BLOCK_WATCH(5);
  op_lda(ctx, 0x04);
  goto L91B5;
L91F3:
  // est. [$91F3] TXA (2) BNE (2) = 4: the player only
  ZV_BLOCK_WATCH(4);
  op_txa(ctx);
  OP_BRANCH(!ctx->flag_z, L9204);
  // est. [$91F6] LDA #$40 (2) CPY #$A0 (2) BEQ (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x40);
  op_cpy(ctx, 0xA0);
  OP_BRANCH(ctx->flag_z, L9202);
  // est. [$91FC] LDA #$20 (2) CPY #$9C (2) BNE (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x20);
  op_cpy(ctx, 0x9C);
  OP_BRANCH(!ctx->flag_z, L9204);
L9202:
  // est. [$9202] STA $C7 (3) = 3
  ZV_BLOCK_WATCH(3);
  dp8w(ctx, kPlayerPushCodeDp, (uint8_t)ctx->a);
L9204:
  // est. [$9204] RTL (6): any other code does nothing
  ZV_BLOCK_WATCH(6);
  ZV_RTL(0x039204);
}
