// The vehicle sprite pass: the player's drawing position and vehicle sprite, then the OAM
// blocks of slots 1-5 in index order, each either drawn in full from its piece list or moved
// by the distance it travelled on screen since the previous pass; and a slot's flash
// sequence, ten passes of five ROM pictures at the projected position with a white flash of
// the background colours on the third.
//
// D = 0 and DB = $00 by the caller's contract. The instruction sequence is worked out from the
// routine's steps: block heads past the entry check the watchdog only and the charges are
// estimates in line with that sequence; call and return sites lie in code order within
// $F338-$F414.
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/sprite_pass_ops.h"

using namespace sprite_ops;

namespace {

enum {
  kSlotScreenX = 0x0C50, kSlotScreenY = 0x0C60, kSlotDrawX = 0x0C70, kSlotDrawY = 0x0C80,
  kSlotFlashCounter = 0x0D01, kSlotFlashTrigger = 0x0D30, kSlotFlashClear = 0x0D40,
  kSlotPrevDrawX = 0x11B0, kSlotPrevDrawY = 0x11C0, kPlayerDrawnY = 0x10F1,
  kCgramFillByte = 0x0E26,
};
enum {
  kPieceListDp = 0x18, kDrawXDp = 0x1A, kDrawYDp = 0x1C, kTileOrDp = 0x1E,
  kRequestedSlotDp = 0x28, kMoveXDp = 0x30, kMoveYDp = 0x32,
};
enum { kFlashPictures = 0xFB5D, kFlashPasses = 0x0A, kFlashFillPass = 0x07 };
// Drawing X (low byte) range in which a block may be moved rather than redrawn.
enum { kMoveLow = 0x18, kMoveHigh = 0xE8, kSlotEnd = 0x0C };

}  // namespace

// ---- $F338: vehicle sprite pass ----
// Exit: 8-bit registers, X = $0C.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult vehicle_sprite_pass(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F338, 0));
  // est. SEP #$30 (3) LDX #$00 (2) JSR $9D42 (6) = 11
  ZV_CHARGE(11);
  op_sep(ctx, 0x30);
  op_ldx(ctx, 0x00);
  ZV_JSR_WATCH(0x00F33C, 0x009D42, bank_00_9D42);
  // est. LDA $0C70 (4) STA $1A (3) LDA $0C80 (4) STA $1C (3) JSR $F4E9 (6) = 20
  ZV_CHARGE(20);
  lda(ctx, kSlotDrawX);
  sta_dp(ctx, kDrawXDp);
  lda(ctx, kSlotDrawY);
  sta_dp(ctx, kDrawYDp);
  ZV_JSR_WATCH(0x00F349, 0x00F4E9, bank_00_F4E9);
  // SEP #$30 (3) LDA $1C (3) STA $10F1 (4) LDX #$02 (2) = 12
  ZV_CHARGE(12);
  op_sep(ctx, 0x30);
  lda_dp(ctx, kDrawYDp);
  sta(ctx, kPlayerDrawnY);
  op_ldx(ctx, 0x02);
  for (;;) {
    // LDA $0B00,X (4) BPL (2) = 6
    ZV_BLOCK_WATCH(6);
    lda_x(ctx, kSlotStatus);
    OP_BRANCH(!ctx->flag_n, Lslot_end);
    // BIT #$08 (2) BEQ (2) = 4
    ZV_CHARGE(4);
    op_bit_imm(ctx, 0x08);
    OP_BRANCH(ctx->flag_z, Lslot_end);
    // BIT #$02 (2) BNE (2) = 4
    ZV_CHARGE(4);
    op_bit_imm(ctx, 0x02);
    OP_BRANCH(!ctx->flag_z, Lflash_pass);
    // BIT #$01 (2) BEQ (2) = 4
    ZV_CHARGE(4);
    op_bit_imm(ctx, 0x01);
    OP_BRANCH(ctx->flag_z, Lposition);
    // LDA $0D30,X (4) BNE (2) = 6
    ZV_CHARGE(6);
    lda_x(ctx, kSlotFlashTrigger);
    OP_BRANCH(!ctx->flag_z, Lflash_start);
  Lposition:
    // JSR $9D42 (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_JSR_WATCH(0x00F36C, 0x009D42, bank_00_9D42);
    // CPX $28 (3) BEQ (2) = 5
    ZV_CHARGE(5);
    zv_dp_cycle(ctx);
    op_cpx(ctx, dp8(ctx, kRequestedSlotDp));
    OP_BRANCH(ctx->flag_z, Lfull);
    // LDA $11B0,X (4) BEQ (2) = 6
    ZV_CHARGE(6);
    lda_x(ctx, kSlotPrevDrawX);
    OP_BRANCH(ctx->flag_z, Lfull);
    // CMP #$18 (2) BCC (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, kMoveLow);
    OP_BRANCH(!ctx->flag_c, Lfull);
    // CMP #$E8 (2) BCS (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, kMoveHigh);
    OP_BRANCH(ctx->flag_c, Lfull);
    // LDA $0C70,X (4) CMP #$18 (2) BCC (2) = 8
    ZV_CHARGE(8);
    lda_x(ctx, kSlotDrawX);
    op_cmp(ctx, kMoveLow);
    OP_BRANCH(!ctx->flag_c, Lfull);
    // CMP #$E8 (2) BCS (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, kMoveHigh);
    OP_BRANCH(ctx->flag_c, Lfull);
    // est. SEC (2) SBC $11B0,X (4) STA $30 (3) LDA $0C80,X (4) SEC (2) SBC $11C0,X (4) STA $32 (3)
    // JSR $F415 (6) = 28
    ZV_CHARGE(28);
    op_sec(ctx);
    op_sbc(ctx, m_x(ctx, kSlotPrevDrawX));
    sta_dp(ctx, kMoveXDp);
    lda_x(ctx, kSlotDrawY);
    op_sec(ctx);
    op_sbc(ctx, m_x(ctx, kSlotPrevDrawY));
    sta_dp(ctx, kMoveYDp);
    ZV_JSR_WATCH(0x00F39B, 0x00F415, bank_00_F415);
    // BRA (3) = 3
    ZV_CHARGE(3);
    goto Lslot_end;
  Lfull:
    // JSR $F43F (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_JSR_WATCH(0x00F3A0, 0x00F43F, bank_00_F43F);
    // BRA (3) = 3
    ZV_CHARGE(3);
    goto Lslot_end;
  Lflash_start:
    // LDA $0B00,X (4) ORA #$22 (2) STA $0B00,X (5) LDA #$0A (2) STA $0D01,X (5)
    // STZ $0D40,X (5) = 23
    ZV_BLOCK_WATCH(23);
    lda_x(ctx, kSlotStatus);
    op_ora(ctx, 0x22);
    sta_x(ctx, kSlotStatus);
    op_lda(ctx, kFlashPasses);
    sta_x(ctx, kSlotFlashCounter);
    stz_x(ctx, kSlotFlashClear);
  Lflash_pass:
    // LDA $0D01,X (4) DEC (2) BNE (2) = 8
    ZV_BLOCK_WATCH(8);
    lda_x(ctx, kSlotFlashCounter);
    op_dec_a(ctx);
    OP_BRANCH(!ctx->flag_z, Lflash_draw);
    // LDA $0B00,X (4) AND #$D8 (2) ORA #$04 (2) STA $0B00,X (5) BRA (3) = 16
    ZV_CHARGE(16);
    lda_x(ctx, kSlotStatus);
    op_and(ctx, 0xD8);
    op_ora(ctx, 0x04);
    sta_x(ctx, kSlotStatus);
    goto Lslot_end;
  Lflash_draw:
    // CMP #$07 (2) BNE (2) = 4
    ZV_BLOCK_WATCH(4);
    op_cmp(ctx, kFlashFillPass);
    if (ctx->flag_z) {
      // PHA (3) LDA #$FF (2) STA $0E26 (4) LDA #$03 (2) STA $98 (3) PLA (4) = 18
      ZV_CHARGE(18);
      op_pha(ctx);
      op_lda(ctx, 0xFF);
      sta(ctx, kCgramFillByte);
      op_lda(ctx, 0x03);
      sta_dp(ctx, kPaletteUploadRequestDp);
      op_pla(ctx);
    } else {
      zv_cycle(ctx);
    }
    // STA $0D01,X (5) AND #$FE (2) TAY (2) LDA $FB5D,Y (4) STA $18 (3) LDA $FB5E,Y (4)
    // STA $19 (3) LDA $0C60,X (4) STA $1C (3) LDA $0C50,X (4) STA $1A (3) LDA $0C51,X (4)
    // STA $1B (3) STZ $1E (3) STZ $1F (3) JSR $F468 (6) = 56
    ZV_BLOCK_WATCH(56);
    sta_x(ctx, kSlotFlashCounter);
    op_and(ctx, 0xFE);
    op_tay(ctx);
    lda_y(ctx, kFlashPictures);
    sta_dp(ctx, kPieceListDp);
    lda_y(ctx, kFlashPictures + 1);
    sta_dp(ctx, kPieceListDp + 1);
    lda_x(ctx, kSlotScreenY);
    sta_dp(ctx, kDrawYDp);
    lda_x(ctx, kSlotScreenX);
    sta_dp(ctx, kDrawXDp);
    lda_x(ctx, kSlotScreenX + 1);
    sta_dp(ctx, kDrawXDp + 1);
    stz_dp(ctx, kTileOrDp);
    stz_dp(ctx, kTileOrDp + 1);
    ZV_JSR_WATCH(0x00F3F2, 0x00F468, bank_00_F468);
  Lslot_end:
    // LDA $0C70,X (4) STA $11B0,X (5) LDA $0C80,X (4) STA $11C0,X (5) INX (2) INX (2)
    // CPX #$0C (2) BNE (2) = 26
    ZV_BLOCK_WATCH(26);
    lda_x(ctx, kSlotDrawX);
    sta_x(ctx, kSlotPrevDrawX);
    lda_x(ctx, kSlotDrawY);
    sta_x(ctx, kSlotPrevDrawY);
    op_inx(ctx);
    op_inx(ctx);
    op_cpx(ctx, kSlotEnd);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00F414);
}
ZevazeResult bank_00_F338_M0X1(CpuContext *ctx) { return vehicle_sprite_pass(ctx, __func__); }
ZevazeResult bank_00_F338_M1X1(CpuContext *ctx) { return vehicle_sprite_pass(ctx, __func__); }
