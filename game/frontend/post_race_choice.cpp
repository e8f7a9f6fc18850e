// Choice steps of the post-race handler and the press test the result screens share: the
// two-entry choice (or the single text and wait when no reserve is left), the next-course
// step and the four-entry choice. The cursor is OAM entry 0, moved by rewriting its Y byte.
// Each choice leaves with the fade request, bit 7 of the port-0 command byte, the exit index
// in game_step and sub-mode 5.
//
// Cycle charges: $CE56 is the base-cycle sum of its instructions, which fill $CE56-$CE66
// exactly; the others are per-block estimates of sequences worked out from the steps (only
// their returns' addresses are fixed), so their branch targets check the watchdog only.
// In ROM address order: $CAB0, $CB16, $CB9F, $CE56, $CFF0, $D05B.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kCursorY = 0x0201, kSpriteTextCursorDp = 0x3C,
  kTwoEntryTexts = 0xCAEA, kSingleText = 0xCB09, kTwoEntryCursorY = 0xCB8C,
  kFourEntryTexts = 0xD00D, kFourEntryCursorY = 0xD0A6, kCursorTile = 0x3773,
};

inline void lda_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dpm(ctx, off));
}
inline void sta_dp(CpuContext *ctx, uint8_t off, uint8_t v) {
  zv_dp_cycle(ctx);
  dp8w(ctx, off, v);
}
// LDA #$80 ; TSB $46: bit 7 of the port-0 command byte.
inline void set_port0_bit7(CpuContext *ctx) {
  op_lda(ctx, 0x80);
  zv_dp_cycle(ctx);
  dp8w(ctx, kSoundCommandPort0Dp, (uint8_t)op_tsb(ctx, dp8(ctx, kSoundCommandPort0Dp)));
}
// LDA #$02 ; STA $60: the fade request.
inline void fade_request(CpuContext *ctx) {
  op_lda(ctx, 0x02);
  sta_dp(ctx, kFadeRequestDp, 0x02);
}
// INC $56.
inline void next_step(CpuContext *ctx) {
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kGameStepDp);
}
// Leaving to sub-mode 5 with the exit index: STA $56 ; LDA #$05 ; STA $55.
inline void leave(CpuContext *ctx, uint8_t exit_index) {
  op_lda(ctx, exit_index);
  sta_dp(ctx, kGameStepDp, exit_index);
  op_lda(ctx, 0x05);
  sta_dp(ctx, kGameSubmodeDp, 0x05);
}
}  // namespace

// ---- $CAB0: two-entry choice set-up ----
// With reserves left: marker sprites, the cursor (OAM entry 0) and the two texts; without:
// the single text, status layer mode 3 and the wait timer from 0.
ZevazeResult bank_00_CAB0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CAB0);
  // est. LDA $59 (3) BNE (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kReserveCountDp);
  OP_BRANCH(!ctx->flag_z, choice);
  // REP #$20 (3) JSR $86A9 (6) = 9
  ZV_CHARGE(9);
  op_rep(ctx, 0x20);
  ZV_JSR_WATCH(0x00CAB6, 0x0086A9, bank_00_86A9);
  // LDA #$CB09 (3) JSR $D107 (6) = 9
  ZV_CHARGE(9);
  op_lda(ctx, kSingleText);
  ZV_JSR_WATCH(0x00CABC, 0x00D107, bank_00_D107);
  // est. SEP #$20 (3) LDA #$03 (2) STA $5F (3) STZ $CD (3) INC $56 (5) RTS (6) = 22
  ZV_CHARGE(22);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x03);
  sta_dp(ctx, kStatusLayerModeDp, 0x03);
  sta_dp(ctx, kStepTimerDp, 0x00);
  next_step(ctx);
  ZV_RTS(0x00CAD3);
choice:
  // REP #$20 (3) JSR $86A9 (6) = 9
  ZV_BLOCK_WATCH(9);
  op_rep(ctx, 0x20);
  ZV_JSR_WATCH(0x00CACE, 0x0086A9, bank_00_86A9);
  // JSR $B164 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00CAD1, 0x00B164, bank_00_B164);
  // est. LDA #$5C50 (3) STA $3C (4) LDA #$3773 (3) JSR $D193 (6) = 16
  ZV_CHARGE(16);
  op_lda(ctx, 0x5C50);
  zv_dp_cycle(ctx);
  dp16w(ctx, kSpriteTextCursorDp, 0x5C50);
  op_lda(ctx, kCursorTile);
  ZV_JSR_WATCH(0x00CADA, 0x00D193, bank_00_D193);
  // LDA #$CAEA (3) JSR $D0F5 (6) = 9
  ZV_CHARGE(9);
  op_lda(ctx, kTwoEntryTexts);
  ZV_JSR_WATCH(0x00CAE0, 0x00D0F5, bank_00_D0F5);
  // SEP #$20 (3) STZ $5A (3) INC $56 (5) RTS (6) = 17
  ZV_CHARGE(17);
  op_sep(ctx, 0x20);
  sta_dp(ctx, kMenuCursorDp, 0x00);
  next_step(ctx);
  ZV_RTS(0x00CAE9);
}

// ---- $CB16: two-entry choice (or the single-text wait) ----
ZevazeResult bank_00_CB16_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CB16);
  // est. LDA $59 (3) BNE (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kReserveCountDp);
  OP_BRANCH(!ctx->flag_z, choice);
  // JSR $CE56 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00CB1A, 0x00CE56, bank_00_CE56);
  // BCS (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, wait_over);
  // DEC $CD (5) BEQ (2) = 7
  ZV_CHARGE(7);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kStepTimerDp);
  OP_BRANCH(ctx->flag_z, wait_over);
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00CB2A);
wait_over:
  // LDA #$80 (2) TSB $46 (5) LDA #$02 (2) STA $60 (3) LDA #$01 (2) STA $56 (3) LDA #$05 (2)
  // STA $55 (3) RTS (6) = 28
  ZV_BLOCK_WATCH(28);
  set_port0_bit7(ctx);
  fade_request(ctx);
  leave(ctx, 0x01);
  ZV_RTS(0x00CB57);
choice:
  // JSR $CE56 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x00CB2D, 0x00CE56, bank_00_CE56);
  // BCC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_c, no_confirm);
  // JSR $F9D9 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00CB32, 0x00F9D9, bank_00_F9D9);
  // est. LDA #$80 (2) TSB $46 (5) LDA #$02 (2) STA $60 (3) LDA $5A (3) STA $56 (3) LDA #$05 (2)
  // STA $55 (3) RTS (6) = 29
  ZV_CHARGE(29);
  set_port0_bit7(ctx);
  fade_request(ctx);
  lda_dp(ctx, kMenuCursorDp);
  leave(ctx, (uint8_t)ctx->a);
  ZV_RTS(0x00CB57);
no_confirm:
  // LDA $68 (3) AND #$2C (2) BEQ (2) = 7
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kPadPressedDp + 1);
  op_and(ctx, 0x2C);
  OP_BRANCH(ctx->flag_z, no_move);
  // LDX #$00 (2) BIT #$08 (2) BNE (2) = 6
  ZV_CHARGE(6);
  op_ldx(ctx, 0x00);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, have_index);
  // INX (2) BIT #$04 (2) BNE (2) = 6
  ZV_CHARGE(6);
  op_inx(ctx);
  op_bit_imm(ctx, 0x04);
  OP_BRANCH(!ctx->flag_z, have_index);
  // Select: the other entry.
  // LDA $5A (3) BEQ (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kMenuCursorDp);
  OP_BRANCH(ctx->flag_z, have_index);
  // DEX (2) = 2
  ZV_CHARGE(2);
  op_dex(ctx);
have_index:
  // CPX $5A (3) BEQ (2) = 5
  ZV_BLOCK_WATCH(5);
  zv_dp_cycle(ctx);
  op_cpx(ctx, dp8(ctx, kMenuCursorDp));
  OP_BRANCH(ctx->flag_z, no_move);
  // STX $5A (3) LDA $CB8C,X (4) STA $0201 (4) JSR $F9D9 (6) = 17
  ZV_CHARGE(17);
  zv_dp_cycle(ctx);
  dp8w(ctx, kMenuCursorDp, (uint8_t)ctx->x);
  zv_index_cycle(ctx, kTwoEntryCursorY, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kTwoEntryCursorY)));
  abs8w(ctx, kCursorY, (uint8_t)ctx->a);
  ZV_JSR_WATCH(0x00CB88, 0x00F9D9, bank_00_F9D9);
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00CB8B);
no_move:
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00CB6B);
}

// ---- $CB9F: next course ----
// One reserve more, the next course; exit 4 after the fifth course, else 0.
ZevazeResult bank_00_CB9F_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CB9F);
  // est. INC $59 (5) INC $53 (5) LDX #$00 (2) LDA $53 (3) CMP #$05 (2) BNE (2) = 19
  ZV_CHARGE(19);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kReserveCountDp);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kCourseChoiceDp);
  op_ldx(ctx, 0x00);
  lda_dp(ctx, kCourseChoiceDp);
  op_cmp(ctx, 0x05);
  OP_BRANCH(!ctx->flag_z, have_exit);
  // LDX #$04 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x04);
have_exit:
  // est. STX $56 (3) LDA #$02 (2) STA $60 (3) LDA #$80 (2) TSB $46 (5) LDA #$05 (2) STA $55 (3)
  // RTS (6) = 26
  ZV_BLOCK_WATCH(26);
  zv_dp_cycle(ctx);
  dp8w(ctx, kGameStepDp, (uint8_t)ctx->x);
  fade_request(ctx);
  set_port0_bit7(ctx);
  op_lda(ctx, 0x05);
  sta_dp(ctx, kGameSubmodeDp, 0x05);
  ZV_RTS(0x00CBBD);
}

// ---- $CE56: press test ----
// Carry set when A, B or Start was newly pressed; B and Start request the confirm sound.
ZevazeResult bank_00_CE56_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CE56);
  // [$CE56] LDA $67 (3) BMI (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kPadPressedDp);
  OP_BRANCH(ctx->flag_n, confirm);
  // [$CE5A] LDA $68 (3) AND #$90 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kPadPressedDp + 1);
  op_and(ctx, 0x90);
  OP_BRANCH(ctx->flag_z, no_confirm);
  // [$CE60] JSR $F9D9 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00CE60, 0x00F9D9, bank_00_F9D9);
  // [$CE63] SEC (2) RTS (6) = 8
  ZV_CHARGE(8);
  op_sec(ctx);
  ZV_RTS(0x00CE64);
confirm:
  // [$CE63] SEC (2) RTS (6) = 8
  ZV_BLOCK_WATCH(8);
  op_sec(ctx);
  ZV_RTS(0x00CE64);
no_confirm:
  // [$CE65] CLC (2) RTS (6) = 8
  ZV_BLOCK_WATCH(8);
  op_clc(ctx);
  ZV_RTS(0x00CE66);
}

// ---- $CFF0: four-entry choice set-up ----
ZevazeResult bank_00_CFF0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CFF0);
  // est. REP #$20 (3) JSR $86A9 (6) = 9
  ZV_CHARGE(9);
  op_rep(ctx, 0x20);
  ZV_JSR_WATCH(0x00CFF2, 0x0086A9, bank_00_86A9);
  // LDA #$5C40 (3) STA $3C (4) LDA #$3773 (3) JSR $D193 (6) = 16
  ZV_CHARGE(16);
  op_lda(ctx, 0x5C40);
  zv_dp_cycle(ctx);
  dp16w(ctx, kSpriteTextCursorDp, 0x5C40);
  op_lda(ctx, kCursorTile);
  ZV_JSR_WATCH(0x00CFFD, 0x00D193, bank_00_D193);
  // LDA #$D00D (3) JSR $D0F5 (6) = 9
  ZV_CHARGE(9);
  op_lda(ctx, kFourEntryTexts);
  ZV_JSR_WATCH(0x00D003, 0x00D0F5, bank_00_D0F5);
  // SEP #$20 (3) STZ $5A (3) INC $56 (5) RTS (6) = 17
  ZV_CHARGE(17);
  op_sep(ctx, 0x20);
  sta_dp(ctx, kMenuCursorDp, 0x00);
  next_step(ctx);
  ZV_RTS(0x00D00C);
}

// ---- $D05B: four-entry choice ----
// Up and Down stop at the ends; Select steps round.
ZevazeResult bank_00_D05B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D05B);
  // est. JSR $CE56 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00D05B, 0x00CE56, bank_00_CE56);
  // BCC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_c, no_confirm);
  // JSR $F9D9 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00D060, 0x00F9D9, bank_00_F9D9);
  // est. LDA #$02 (2) STA $60 (3) LDA #$80 (2) TSB $46 (5) LDA $5A (3) STA $56 (3) LDA #$05 (2)
  // STA $55 (3) RTS (6) = 29
  ZV_CHARGE(29);
  fade_request(ctx);
  set_port0_bit7(ctx);
  lda_dp(ctx, kMenuCursorDp);
  leave(ctx, (uint8_t)ctx->a);
  ZV_RTS(0x00D091);
no_confirm:
  // LDA $68 (3) AND #$2C (2) BEQ (2) = 7
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kPadPressedDp + 1);
  op_and(ctx, 0x2C);
  OP_BRANCH(ctx->flag_z, stay);
  // LDX $5A (3) BIT #$08 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kMenuCursorDp));
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, not_up);
  // Up.
  // CPX #$00 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0x00);
  OP_BRANCH(ctx->flag_z, stay);
  // DEX (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_dex(ctx);
  goto move;
not_up:
  // BIT #$04 (2) BEQ (2) = 4
  ZV_BLOCK_WATCH(4);
  op_bit_imm(ctx, 0x04);
  OP_BRANCH(ctx->flag_z, select);
  // Down.
  // CPX #$03 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0x03);
  OP_BRANCH(ctx->flag_z, stay);
  // INX (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_inx(ctx);
  goto move;
select:
  // INX (2) CPX #$04 (2) BNE (2) = 6
  ZV_BLOCK_WATCH(6);
  op_inx(ctx);
  op_cpx(ctx, 0x04);
  OP_BRANCH(!ctx->flag_z, move);
  // LDX #$00 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x00);
move:
  // STX $5A (3) LDA $D0A6,X (4) STA $0201 (4) JSR $F9D9 (6) = 17
  ZV_BLOCK_WATCH(17);
  zv_dp_cycle(ctx);
  dp8w(ctx, kMenuCursorDp, (uint8_t)ctx->x);
  zv_index_cycle(ctx, kFourEntryCursorY, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kFourEntryCursorY)));
  abs8w(ctx, kCursorY, (uint8_t)ctx->a);
  ZV_JSR_WATCH(0x00D0A2, 0x00F9D9, bank_00_F9D9);
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00D0A5);
stay:
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00D091);
}
