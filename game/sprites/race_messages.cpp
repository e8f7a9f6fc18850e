// Race messages: sprite displays from OAM entry 0 upwards, one at a time. Every frame of the
// start line and the race the dispatcher serves the pending message of highest priority (the
// lowest set bit of race_flags, then message 8 while DP $B9 asks for it; message 1 becomes
// message 9 in a race against a chosen second machine with $0CF2 bit 7 set) by jumping to the
// handler its record names; with nothing pending it hides the message shown. The offset-0
// handler only reserves entries 0-19; the text writer and the number writer are used by the
// handlers in ROM.
//
// Message table (bank $00): $AFEE the record offset of each message 0-9; the record at
// $AFF8 + offset: handler address (word), start X, attribute byte, character codes ended by 0
// ($FF an 8-pixel gap). A character is two 8x8 sprites at Y $48 and $50, the lower one's tile
// word the upper one's plus $10.
//
// D = 0 and DB = $00 by the callers' contract. The instruction sequences are worked out from
// the routines' steps: the charges are estimates in line with them, and block heads and calls
// past the entries check the watchdog only. A handler is entered with the dispatcher's pushed
// P on the stack and ends with PLP, RTS.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/status_ops.h"

namespace {

enum { kMessageOffsets = 0xAFEE, kMessageRecords = 0xAFF8, kJumpVectorDp = 0xFE, kTextXDp20 = 0x20 };
enum { kNoMessage = 0xFF, kReservedExtent = 0x50, kHiddenY = 0xF0 };
enum { kNumberShown = 0x0CF0, kNumberAttribute = 0x35 };

}  // namespace

// ---- $ADE4: race message dispatcher ----
// While $0F50 runs the second script interpreter instead (DP $BC := $FF). Otherwise clears
// flags 3-7 while race_status is non-zero, picks the message, sets DP $BA to its mask and jumps
// to its handler with X = its record offset (offset 0: the reserving handler; any other: the
// handler's ROM address through the runtime's tail dispatch); with nothing pending hides the
// shown message and sets DP $BC := $FF. P is pulled by whichever path ends.
ZevazeResult bank_00_ADE4_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00ADE4);
  // est. [$ADE4] PHP (3) SEP #$30 (3) LDA $0F50 (4) BEQ (2) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  so_lda(ctx, kDemoRaceNumber);
  OP_BRANCH(ctx->flag_z, Lmessages);
  // est. JSR $D1FD (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00ADEE, 0x00D1FD, bank_00_D1FD);
  // LDA #$FF (2) STA $BC (3) PLP (4) RTS (6) = 15
  ZV_CHARGE(15);
  op_lda(ctx, kNoMessage);
  so_sta_dp(ctx, kRaceMessageShownDp);
  op_plp(ctx);
  ZV_RTS(0x00ADF6);
Lmessages:
  // LDA $C3 (3) BEQ (2) = 5
  ZV_BLOCK_WATCH(5);
  so_lda_dp(ctx, kRaceStatusDp);
  OP_BRANCH(ctx->flag_z, Lsearch);
  // LDA #$F8 (2) TRB $B8 (5) = 7
  ZV_CHARGE(7);
  op_lda(ctx, 0xF8);
  zv_dp_cycle(ctx);
  dp8w(ctx, kRaceFlagsDp, (uint8_t)op_trb(ctx, dp8(ctx, kRaceFlagsDp)));
Lsearch:
  // LDX #$00 (2) LDA #$01 (2) = 4
  ZV_BLOCK_WATCH(4);
  op_ldx(ctx, 0x00);
  op_lda(ctx, 0x01);
  for (;;) {
    // BIT $B8 (3) BNE (2) = 5
    ZV_BLOCK_WATCH(5);
    zv_dp_cycle(ctx);
    op_bit(ctx, dp8(ctx, kRaceFlagsDp));
    OP_BRANCH(!ctx->flag_z, Lfound);
    // INX (2) ASL A (2) BNE (2) = 6
    ZV_CHARGE(6);
    op_inx(ctx);
    op_asl_a(ctx);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // est. LDY $B9 (3) BNE (2) = 5; X is 8 and A 0 here
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kRaceMessageStateDp));
  OP_BRANCH(!ctx->flag_z, Lfound);
  // LDA $BD (3) BEQ (2) = 5
  ZV_CHARGE(5);
  so_lda_dp(ctx, kRaceMessageExtentDp);
  OP_BRANCH(ctx->flag_z, Lnone);
  // JSR $AFD8 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00AE0D, 0x00AFD8, bank_00_AFD8);
Lnone:
  // LDA #$FF (2) STA $BC (3) PLP (4) RTS (6) = 15
  ZV_BLOCK_WATCH(15);
  op_lda(ctx, kNoMessage);
  so_sta_dp(ctx, kRaceMessageShownDp);
  op_plp(ctx);
  ZV_RTS(0x00AE15);
Lfound:
  // STA $BA (3) CPX #$01 (2) BNE (2) = 7
  ZV_BLOCK_WATCH(7);
  so_sta_dp(ctx, kRaceMessageMaskDp);
  op_cpx(ctx, 0x01);
  OP_BRANCH(!ctx->flag_z, Lrecord);
  // LDA $58 (3) BEQ (2) = 5
  ZV_CHARGE(5);
  so_lda_dp(ctx, kRaceTypeDp);
  OP_BRANCH(ctx->flag_z, Lrecord);
  // BIT $0CF2 (4) BPL (2) = 6
  ZV_CHARGE(6);
  op_bit(ctx, abs8(ctx, kSecondVehicleChoice));
  OP_BRANCH(!ctx->flag_n, Lrecord);
  // LDX #$09 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x09);
Lrecord:
  // LDA $AFEE,X (4) TAX (2) LDA $AFF8,X (4) STA $FE (3) LDA $AFF9,X (4) STA $FF (3)
  // JMP ($00FE) (5) = 25
  ZV_BLOCK_WATCH(25);
  so_lda_x(ctx, kMessageOffsets);
  op_tax(ctx);
  so_lda_x(ctx, kMessageRecords);
  so_sta_dp(ctx, kJumpVectorDp);
  so_lda_x(ctx, kMessageRecords + 1);
  so_sta_dp(ctx, kJumpVectorDp + 1);
  if (ctx->x == 0) ZV_JMP(0x00AE36, 0x00AE3B, bank_00_AE3B);
  ZV_JMP_COMPUTED(0x00AE36, rd16_b0(ctx, kJumpVectorDp));
}

// ---- $AE3B: handler of record offset 0 ----
// A new message (X differs from DP $BC): DP $BC := X, the old extent hidden, DP $BD := $50
// (entries 0-19 reserved, not written). Pulls the dispatcher's P and returns to its caller.
ZevazeResult bank_00_AE3B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AE3B);
  so_expect_from_entry_s(ctx, &zv_frame);
  // est. [$AE3B] CPX $BC (3) BEQ (2) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_cpx(ctx, dp8(ctx, kRaceMessageShownDp));
  OP_BRANCH(ctx->flag_z, Ldone);
  // STX $BC (3) LDA $BD (3) BEQ (2) = 8
  ZV_CHARGE(8);
  zv_dp_cycle(ctx);
  dp8w(ctx, kRaceMessageShownDp, (uint8_t)ctx->x);
  so_lda_dp(ctx, kRaceMessageExtentDp);
  OP_BRANCH(ctx->flag_z, Lreserve);
  // est. JSR $AFD8 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00AE44, 0x00AFD8, bank_00_AFD8);
Lreserve:
  // LDA #$50 (2) STA $BD (3) = 5
  ZV_BLOCK_WATCH(5);
  op_lda(ctx, kReservedExtent);
  so_sta_dp(ctx, kRaceMessageExtentDp);
Ldone:
  // PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00AE4C);
}

// ---- $AF58: number writer ----
// $0CF0 = $10: attributes only; $0B: tiles $80/$90 into entries 12/13; any other v: tile
// (v - 1) | $80 into entry 10 and that | $10 into entry 11, entries 12 and 13 hidden. The
// attributes of entries 10-13 become $35.
ZevazeResult bank_00_AF58_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AF58);
  // est. [$AF58] LDA $0CF0 (4) CMP #$10 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  so_lda(ctx, kNumberShown);
  op_cmp(ctx, 0x10);
  OP_BRANCH(ctx->flag_z, Lattributes);
  // CMP #$0B (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x0B);
  OP_BRANCH(!ctx->flag_z, Lother);
  // LDA #$80 (2) STA $0232 (4) LDA #$90 (2) STA $0236 (4) BRA (3) = 15
  ZV_CHARGE(15);
  op_lda(ctx, 0x80);
  so_sta(ctx, 0x0232);
  op_lda(ctx, 0x90);
  so_sta(ctx, 0x0236);
  goto Lattributes;
Lother:
  // DEC A (2) ORA #$80 (2) STA $022A (4) ORA #$10 (2) STA $022E (4) LDA #$F0 (2) STA $0231 (4)
  // STA $0235 (4) = 24
  ZV_BLOCK_WATCH(24);
  op_dec_a(ctx);
  op_ora(ctx, 0x80);
  so_sta(ctx, 0x022A);
  op_ora(ctx, 0x10);
  so_sta(ctx, 0x022E);
  op_lda(ctx, kHiddenY);
  so_sta(ctx, 0x0231);
  so_sta(ctx, 0x0235);
Lattributes:
  // LDA #$35 (2) STA $022B (4) STA $022F (4) STA $0233 (4) STA $0237 (4) RTS (6) = 24
  ZV_BLOCK_WATCH(24);
  op_lda(ctx, kNumberAttribute);
  so_sta(ctx, 0x022B);
  so_sta(ctx, 0x022F);
  so_sta(ctx, 0x0233);
  so_sta(ctx, 0x0237);
  ZV_RTS(0x00AF90);
}

// ---- $AF91: text writer ----
// Draws the text of the record at DP $BC from entry 0 on (two entries per drawn character, X
// from the record's start X in steps of 8, wrapping), hides what is left of the previous
// message's extent and makes DP $BD the new text's.
ZevazeResult bank_00_AF91_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AF91);
  // est. [$AF91] LDY $BC (3) LDA $AFFA,Y (4) STA $20 (3) LDA $AFFB,Y (4) XBA (3) LDX #$00 (2) = 19
  ZV_CHARGE(19);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kRaceMessageShownDp));
  so_lda_y(ctx, kMessageRecords + 2);
  so_sta_dp(ctx, kTextXDp20);
  so_lda_y(ctx, kMessageRecords + 3);
  op_xba(ctx);
  op_ldx(ctx, 0x00);
  for (;;) {
    // LDA $AFFC,Y (4) BEQ (2) = 6
    ZV_BLOCK_WATCH(6);
    so_lda_y(ctx, kMessageRecords + 4);
    OP_BRANCH(ctx->flag_z, Lend);
    // CMP #$FF (2) BEQ (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, 0xFF);
    OP_BRANCH(ctx->flag_z, Lnext);
    // REP #$20 (3) STA $0202,X (6) CLC (2) ADC #$0010 (3) STA $0206,X (6) SEP #$20 (3)
    // LDA $20 (3) STA $0200,X (5) STA $0204,X (5) LDA #$48 (2) STA $0201,X (5) LDA #$50 (2)
    // STA $0205,X (5) TXA (2) CLC (2) ADC #$08 (2) TAX (2) = 58
    ZV_CHARGE(58);
    op_rep(ctx, 0x20);
    so_sta_x(ctx, kOamBuffer + 2);
    op_clc(ctx);
    op_adc(ctx, 0x0010);
    so_sta_x(ctx, kOamBuffer + 6);
    op_sep(ctx, 0x20);
    so_lda_dp(ctx, kTextXDp20);
    so_sta_x(ctx, kOamBuffer + 0);
    so_sta_x(ctx, kOamBuffer + 4);
    op_lda(ctx, 0x48);
    so_sta_x(ctx, kOamBuffer + 1);
    op_lda(ctx, 0x50);
    so_sta_x(ctx, kOamBuffer + 5);
    op_txa(ctx);
    op_clc(ctx);
    op_adc(ctx, 0x08);
    op_tax(ctx);
  Lnext:
    // LDA $20 (3) CLC (2) ADC #$08 (2) STA $20 (3) INY (2) BRA (3) = 15
    ZV_BLOCK_WATCH(15);
    so_lda_dp(ctx, kTextXDp20);
    op_clc(ctx);
    op_adc(ctx, 0x08);
    so_sta_dp(ctx, kTextXDp20);
    op_iny(ctx);
  }
Lend:
  // TXY (2) = 2: the new extent
  ZV_BLOCK_WATCH(2);
  op_txy(ctx);
  for (;;) {
    // CPX $BD (3) BCS (2) = 5
    ZV_BLOCK_WATCH(5);
    zv_dp_cycle(ctx);
    op_cpx(ctx, dp8(ctx, kRaceMessageExtentDp));
    OP_BRANCH(ctx->flag_c, Lset);
    // LDA #$F0 (2) STA $0201,X (5) INX (2) INX (2) INX (2) INX (2) BRA (3) = 18
    ZV_CHARGE(18);
    op_lda(ctx, kHiddenY);
    so_sta_x(ctx, kOamBuffer + 1);
    for (int i = 0; i < 4; i++) op_inx(ctx);
  }
Lset:
  // STY $BD (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  zv_dp_cycle(ctx);
  dp8w(ctx, kRaceMessageExtentDp, (uint8_t)ctx->y);
  ZV_RTS(0x00AFD7);
}

// ---- $AFD8: hide the shown message ----
// Y := $F0 for every entry of the extent DP $BD, then DP $BD := 0.
ZevazeResult bank_00_AFD8_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AFD8);
  // est. [$AFD8] LDX #$00 (2) LDY #$00 (2) = 4
  ZV_CHARGE(4);
  op_ldx(ctx, 0x00);
  op_ldy(ctx, 0x00);
  for (;;) {
    // CPX $BD (3) BCS (2) = 5
    ZV_BLOCK_WATCH(5);
    zv_dp_cycle(ctx);
    op_cpx(ctx, dp8(ctx, kRaceMessageExtentDp));
    OP_BRANCH(ctx->flag_c, Lset);
    // LDA #$F0 (2) STA $0201,X (5) INX (2) INX (2) INX (2) INX (2) BRA (3) = 18
    ZV_CHARGE(18);
    op_lda(ctx, kHiddenY);
    so_sta_x(ctx, kOamBuffer + 1);
    for (int i = 0; i < 4; i++) op_inx(ctx);
  }
Lset:
  // STY $BD (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  zv_dp_cycle(ctx);
  dp8w(ctx, kRaceMessageExtentDp, (uint8_t)ctx->y);
  ZV_RTS(0x00AFED);
}
