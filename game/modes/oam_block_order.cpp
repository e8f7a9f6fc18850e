// The OAM block order: fills the six block pointers $0AC0-$0ACA (the blocks that the V-blank
// OAM upload puts into sprites 68-115) and their high-table words $0411-$041C from the drawing
// order list that the sprite composition built; positions past the end of the list get the
// filler block. D = 0 and DB = $00 by the callers' contract; 8-bit index registers.
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

enum {
  kDrawOrderList = 0x0DA0,      // {slot index x 2, sort key} per entry
  kDrawOrderLengthDp = 0x4A,    // 2 x number of entries
  kBlockPointers = 0x0AC0,
  kBlockHighWords = 0x0411,
  kSlotBlockTable = 0x8F78,     // ROM: block address per slot index x 2
  kFillerBlock = 0x8F88,        // ROM address stored for positions without an entry
  kSlotHighWords = 0x0D80,
};

// ---- $8F43: OAM block order ----
// Returns with an 8-bit accumulator whatever the entry width.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult oam_block_order(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x008F43, 0));
  // [$8F43] REP #$20 (3) LDY $50 (3) BEQ (2) = 8
  ZV_CHARGE(8);
  op_rep(ctx, 0x20);
  op_ldy(ctx, dp8(ctx, kOamUploadModeDp));
  OP_BRANCH(ctx->flag_z, L8F74);
  // est. [$8F49] LDY #$0A (2) = 2
  ZV_CHARGE(2);
  op_ldy(ctx, 0x0A);
L8F4B:
  // est. [$8F4B] CPY $4A (3) BCC (2) = 5
  ZV_BLOCK_WATCH(5);
  op_cpy(ctx, dp8(ctx, kDrawOrderLengthDp));
  OP_BRANCH(!ctx->flag_c, L8F61);
  // est. [$8F4F] LDA #$8F88 (2+1) STA $0AC0,Y (5+1) LDA #$FFFF (2+1) STA $0411,Y (5+1) DEY (2)
  //         DEY (2) BPL (2) = 24
  ZV_CHARGE(24);
  op_lda(ctx, kFillerBlock);
  wr16(ctx, ea_absy(ctx, kBlockPointers), ctx->a);
  op_lda(ctx, 0xFFFF);
  wr16(ctx, ea_absy(ctx, kBlockHighWords), ctx->a);
  op_dey(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_n, L8F4B);
  // est. [$8F5F] BRA (3) = 3: every position filler
  ZV_CHARGE(3);
  goto L8F74;
L8F61:
  // est. [$8F61] LDX $0DA0,Y (4) LDA $8F78,X (4+1) STA $0AC0,Y (5+1) LDA $0D80,X (4+1)
  //         STA $0411,Y (5+1) DEY (2) DEY (2) BPL (2) = 32
  ZV_BLOCK_WATCH(32);
  op_ldx(ctx, rd8(ctx, ea_absy(ctx, kDrawOrderList)));
  zv_index_cycle(ctx, kDrawOrderList, ctx->y);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, kSlotBlockTable)));
  zv_index_cycle(ctx, kSlotBlockTable, ctx->x);
  wr16(ctx, ea_absy(ctx, kBlockPointers), ctx->a);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, kSlotHighWords)));
  zv_index_cycle(ctx, kSlotHighWords, ctx->x);
  wr16(ctx, ea_absy(ctx, kBlockHighWords), ctx->a);
  op_dey(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_n, L8F61);
L8F74:
  // est. [$8F74] SEP #$20 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  op_sep(ctx, 0x20);
  ZV_RTS(0x008F76);
}
ZevazeResult bank_00_8F43_M0X1(CpuContext *ctx) { return oam_block_order(ctx, __func__); }
ZevazeResult bank_00_8F43_M1X1(CpuContext *ctx) { return oam_block_order(ctx, __func__); }
