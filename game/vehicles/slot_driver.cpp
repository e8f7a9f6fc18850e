// Slot update driver: once per race frame, for slots 5 down to 0, the chain of seventeen
// steps of every active slot (or only the sinking step of a slot in the sinking state), the
// countdown of each slot's direction hold, then the race-finish step, the ground-view origin
// and angle, and the contact tile update when a wall contact of the frame asked for one.
//
// Cycle charges: base-cycle sums of the instruction sequence that fills $9144-$91BB exactly.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

// ---- $9144: the slot update driver ----
ZevazeResult bank_00_9144_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009144);
  // [$9144] PHP (3) SEP #$30 (3) LDA #$FF (2) STA $2D (3) LDA #$04 (2) STA $19 (3) STZ $1A (3)
  // LDA #$18 (2) STA $1B (3) STZ $1C (3) STA $14 (3) STZ $15 (3) LDX #$0A (2) = 35
  ZV_CHARGE(35);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_lda(ctx, 0xFF);
  sta_dp(ctx, kContactUpdateSlotDp);
  op_lda(ctx, 0x04);
  sta_dp(ctx, kCoastDecelDp);
  stz_dp(ctx, kCoastDecelDp + 1);
  op_lda(ctx, 0x18);
  sta_dp(ctx, kOverspeedDecelDp);
  stz_dp(ctx, kOverspeedDecelDp + 1);
  sta_dp(ctx, kFrameByteDp);
  stz_dp(ctx, kFrameByteDp + 1);
  op_ldx(ctx, 0x0A);
L915D:
  // [$915D] LDA $0B00,X (4) BPL (2) = 6
  ZV_BLOCK(0x00915D, 6);
  lda_x(ctx, kSlotStatus);
  OP_BRANCH(!ctx->flag_n, L91A6);
  // [$9162] BIT #$10 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x10);
  OP_BRANCH(ctx->flag_z, L916B);
  // [$9166] JSR $9D88 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x009166, 0x009D88, bank_00_9D88);
  // [$9169] BRA (3) = 3
  ZV_CHARGE(3);
  goto L91A6;
L916B:
  // [$916B] JSR $9377 (6) = 6; every later call: JSR (6)
  ZV_BLOCK(0x00916B, 6);
  ZV_JSR(0x00916B, 0x009377, bank_00_9377);
  // [$916E] JSR $98A4 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00916E, 0x0098A4, bank_00_98A4);
  // [$9171] JSR $981C (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x009171, 0x00981C, bank_00_981C);
  // [$9174] JSR $91BC (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x009174, 0x0091BC, bank_00_91BC);
  // [$9177] JSR $9264 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x009177, 0x009264, bank_00_9264);
  // [$917A] JSR $930D (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00917A, 0x00930D, bank_00_930D);
  // [$917D] JSR $9D9E (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00917D, 0x009D9E, bank_00_9D9E);
  // [$9180] JSR $9B4F (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x009180, 0x009B4F, bank_00_9B4F);
  // [$9183] JSR $938D (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x009183, 0x00938D, bank_00_938D);
  // [$9186] JSR $953A (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x009186, 0x00953A, bank_00_953A);
  // [$9189] JSR $9503 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x009189, 0x009503, bank_00_9503);
  // [$918C] JSR $9589 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00918C, 0x009589, bank_00_9589);
  // [$918F] JSR $95E7 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00918F, 0x0095E7, bank_00_95E7);
  // [$9192] JSR $9672 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x009192, 0x009672, bank_00_9672);
  // [$9195] JSR $96F2 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x009195, 0x0096F2, bank_00_96F2);
  // [$9198] JSR $9753 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x009198, 0x009753, bank_00_9753);
  // [$919B] JSR $9968 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00919B, 0x009968, bank_00_9968);
  // [$919E] LDA $0D20,X (4) BEQ (2) = 6
  ZV_CHARGE(6);
  lda_x(ctx, kDirectionHold);
  OP_BRANCH(ctx->flag_z, L91A6);
  // [$91A3] DEC $0D20,X (7) = 7
  ZV_CHARGE(7);
  wr8(ctx, ea_absx(ctx, kDirectionHold), (uint8_t)op_dec(ctx, rd8(ctx, ea_absx(ctx, kDirectionHold))));
L91A6:
  // est. [$91A6] DEX (2) DEX (2) BPL (2) = 6
  ZV_BLOCK_WATCH(6);
  op_dex(ctx);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, L915D);
  // [$91AA] JSR $9EC6 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x0091AA, 0x009EC6, bank_00_9EC6);
  // [$91AD] JSR $97BC (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x0091AD, 0x0097BC, bank_00_97BC);
  // [$91B0] JSR $980E (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x0091B0, 0x00980E, bank_00_980E);
  // [$91B3] LDX $2D (3) BMI (2) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kContactUpdateSlotDp));
  OP_BRANCH(ctx->flag_n, L91BA);
  // [$91B7] JSR $A38B (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x0091B7, 0x00A38B, bank_00_A38B);
L91BA:
  // [$91BA] PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x0091BB);
}
