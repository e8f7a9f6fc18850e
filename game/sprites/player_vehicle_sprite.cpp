// The player's vehicle sprite: OAM entries 64-71 ($0300-$031F) and their high-table bits
// $0D80/$0D81, built once per vehicle sprite pass at the player's screen position (DP $1A,
// DP $1C). While $0F50 is set (the attract or results sequence) it is the centre figure;
// otherwise pose values A (DP $DD) and B (DP $DE) choose form $20, form $40, form $80 or the
// composite form. A form is written in full on the frame it is entered (the latch $10F0 holds
// the form being drawn); afterwards only a pose change is re-copied and otherwise the block
// follows the player vertically.
//
// State kept from frame to frame and from race to race (never reset here; 0 after power-on):
// $10F0 the form latch ($20/$40/$80, 0 = composite), $10F2 and $10F3 the pose values of the
// last re-copy, $10F4 the centre figure's three-frame counter.
//
// D = 0 and DB = $00 by the caller's contract. The instruction sequence is worked out from
// the routine's steps: block heads past the entry check the watchdog only, the charges are
// estimates in line with that sequence, and the call, jump and return sites are placed in code
// order within $F4E9-$F679, clear of the tables at $F584 and $F610 (the exact layout inside
// that span is not known).
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kFormLatch = 0x10F0, kLastPoseA = 0x10F2, kLastPoseB = 0x10F3, kCentreCounter = 0x10F4,
  kCentreMachine = 0x0F51, kPlayerControls = 0x0B10, kPlayerSpriteHigh = 0x0C41,
  kForm80Count = 0x11E3,
};
enum {
  kLiftDp = 0x10, kRecordCountDp = 0x12, kScreenYDp = 0x1C, kPoseADp = 0xDD, kPoseBDp = 0xDE,
  kCentreTileDp = 0x00, kCentreAttrDp = 0x02, kCentreLineDp = 0x04,
};
// ROM tables.
enum { kCentreRowY = 0xF584, kForm80Lift = 0xF610, kRecordSetOffsets = 0xF7CA };
// Record sets (work RAM).
enum { kForm20Records = 0x1CC0, kForm40Records = 0x1C80, kForm80Records = 0x1C00 };
enum { kHighLow = 0x0D80, kHighHigh = 0x0D81 };

inline uint8_t lda_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, off));
  return (uint8_t)ctx->a;
}
inline void sta_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  dp8w(ctx, off, (uint8_t)ctx->a);
}
inline void lda(CpuContext *ctx, uint16_t a) { op_lda(ctx, abs8(ctx, a)); }
inline void sta(CpuContext *ctx, uint16_t a) { wr8(ctx, ea_abs(ctx, a), (uint8_t)ctx->a); }
inline void sta_y(CpuContext *ctx, uint16_t a) { wr8(ctx, ea_absy(ctx, a), (uint8_t)ctx->a); }
// X := record set base + the ROM word at table + Y (or + X), 16-bit; Y := 0; 8-bit A.
void record_set(CpuContext *ctx, uint16_t base, uint16_t table, uint16_t index) {
  op_rep(ctx, 0x30);
  op_lda(ctx, rd16(ctx, a24_add(ea_abs(ctx, table), index)));
  op_clc(ctx);
  op_adc(ctx, base);
  op_tax(ctx);
  op_ldy(ctx, 0x0000);
  op_sep(ctx, 0x20);
}

}  // namespace

// ---- $F4E9: the player's vehicle sprite ----
ZevazeResult bank_00_F4E9_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F4E9);
  // est. LDA $0F50 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kDemoRaceNumber);
  OP_BRANCH(ctx->flag_z, Lforms);

  // Centre figure: six small sprites in two mirrored columns, one line lower on one frame in
  // three; the bottom row follows the player's steering bits.
  // LDA $10F4 (4) INC A (2) CMP #$03 (2) BCC (2) = 10
  ZV_CHARGE(10);
  lda(ctx, kCentreCounter);
  op_inc_a(ctx);
  op_cmp(ctx, 0x03);
  OP_BRANCH(!ctx->flag_c, Lcounter);
  // LDA #$00 (2) = 2
  ZV_CHARGE(2);
  op_lda(ctx, 0x00);
Lcounter:
  // STA $10F4 (4) AND #$01 (2) STA $04 (3) LDA $0F51 (4) ASL A (2) STA $02 (3) CLC (2)
  // ADC $0F51 (4) STA $00 (3) LDX #$00 (2) LDY #$00 (2) = 31
  ZV_BLOCK_WATCH(31);
  sta(ctx, kCentreCounter);
  op_and(ctx, 0x01);
  sta_dp(ctx, kCentreLineDp);
  lda(ctx, kCentreMachine);
  op_asl_a(ctx);
  sta_dp(ctx, kCentreAttrDp);
  op_clc(ctx);
  op_adc(ctx, abs8(ctx, kCentreMachine));
  sta_dp(ctx, kCentreTileDp);
  op_ldx(ctx, 0x00);
  op_ldy(ctx, 0x00);
  for (;;) {
    // LDA #$78 (2) STA $0300,Y (5) LDA #$80 (2) STA $030C,Y (5) LDA $F584,X (4) CLC (2)
    // ADC $04 (3) STA $0301,Y (5) STA $030D,Y (5) TXA (2) CLC (2) ADC $00 (3) STA $0302,Y (5)
    // STA $030E,Y (5) LDA $02 (3) ORA #$39 (2) STA $0303,Y (5) LDA $02 (3) ORA #$79 (2)
    // STA $030F,Y (5) INY (2) INY (2) INY (2) INY (2) INX (2) CPX #$03 (2) BNE (2) = 84
    ZV_BLOCK_WATCH(84);
    op_lda(ctx, 0x78);
    sta_y(ctx, kPlayerOamBlock);
    op_lda(ctx, 0x80);
    sta_y(ctx, kPlayerOamBlock + 12);
    zv_index_cycle(ctx, kCentreRowY, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kCentreRowY)));
    op_clc(ctx);
    zv_dp_cycle(ctx);
    op_adc(ctx, dp8(ctx, kCentreLineDp));
    sta_y(ctx, kPlayerOamBlock + 1);
    sta_y(ctx, kPlayerOamBlock + 13);
    op_txa(ctx);
    op_clc(ctx);
    zv_dp_cycle(ctx);
    op_adc(ctx, dp8(ctx, kCentreTileDp));
    sta_y(ctx, kPlayerOamBlock + 2);
    sta_y(ctx, kPlayerOamBlock + 14);
    lda_dp(ctx, kCentreAttrDp);
    op_ora(ctx, 0x39);
    sta_y(ctx, kPlayerOamBlock + 3);
    lda_dp(ctx, kCentreAttrDp);
    op_ora(ctx, 0x79);
    sta_y(ctx, kPlayerOamBlock + 15);
    for (int i = 0; i < 4; i++) op_iny(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x03);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // STZ $0D80 (4) LDA #$50 (2) STA $0D81 (4) LDA $0B10 (4) LSR A (2) BCS (2) = 18
  ZV_CHARGE(18);
  wr8(ctx, ea_abs(ctx, kHighLow), 0x00);
  op_lda(ctx, 0x50);
  sta(ctx, kHighHigh);
  lda(ctx, kPlayerControls);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, Lsteer0);
  // LSR A (2) BCS (2) = 4
  ZV_CHARGE(4);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, Lsteer1);
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00F557);
Lsteer0:
  // LDA $02 (3) CLC (2) ADC #$0C (2) STA $030A (4) INC A (2) STA $0316 (4) LDA $02 (3)
  // ORA #$39 (2) BRA (3) = 25
  ZV_BLOCK_WATCH(25);
  lda_dp(ctx, kCentreAttrDp);
  op_clc(ctx);
  op_adc(ctx, 0x0C);
  sta(ctx, kPlayerOamBlock + 10);
  op_inc_a(ctx);
  sta(ctx, kPlayerOamBlock + 22);
  lda_dp(ctx, kCentreAttrDp);
  op_ora(ctx, 0x39);
  goto Lsteer_attr;
Lsteer1:
  // LDA $02 (3) CLC (2) ADC #$0C (2) STA $0316 (4) INC A (2) STA $030A (4) LDA $02 (3)
  // ORA #$79 (2) = 22
  ZV_BLOCK_WATCH(22);
  lda_dp(ctx, kCentreAttrDp);
  op_clc(ctx);
  op_adc(ctx, 0x0C);
  sta(ctx, kPlayerOamBlock + 22);
  op_inc_a(ctx);
  sta(ctx, kPlayerOamBlock + 10);
  lda_dp(ctx, kCentreAttrDp);
  op_ora(ctx, 0x79);
Lsteer_attr:
  // STA $030B (4) STA $0317 (4) RTS (6) = 14
  ZV_BLOCK_WATCH(14);
  sta(ctx, kPlayerOamBlock + 11);
  sta(ctx, kPlayerOamBlock + 23);
  ZV_RTS(0x00F580);

Lforms:
  // STZ $10 (3) LDA $DE (3) BPL (2) = 8
  ZV_BLOCK_WATCH(8);
  zv_dp_cycle(ctx);
  dp8w(ctx, kLiftDp, 0);
  lda_dp(ctx, kPoseBDp);
  OP_BRANCH(!ctx->flag_n, Lnot20);
  // Form $20: the eight records at $1CC0.
  // REP #$10 (3) LDX #$1CC0 (3) LDY #$0000 (3) LDA #$08 (2) STA $12 (3) LDA $10F0 (4)
  // AND #$20 (2) BEQ (2) = 22
  ZV_CHARGE(22);
  op_rep(ctx, 0x10);
  op_ldx(ctx, kForm20Records);
  op_ldy(ctx, 0x0000);
  op_lda(ctx, 0x08);
  sta_dp(ctx, kRecordCountDp);
  lda(ctx, kFormLatch);
  op_and(ctx, 0x20);
  OP_BRANCH(ctx->flag_z, Lenter20);
  // JMP $F778 (3) = 3
  ZV_CHARGE(3);
  ZV_JMP(0x00F59C, 0x00F778, bank_00_F778);
Lenter20:
  // LDA #$20 (2) STA $10F0 (4) JSR $F70D (6) = 12
  ZV_BLOCK_WATCH(12);
  op_lda(ctx, 0x20);
  sta(ctx, kFormLatch);
  ZV_JSR_WATCH(0x00F5A4, 0x00F70D, bank_00_F70D);
  // est. LDA #$AA (2) STA $0D80 (4) STA $0D81 (4) RTS (6) = 16
  ZV_CHARGE(16);
  op_lda(ctx, 0xAA);
  sta(ctx, kHighLow);
  sta(ctx, kHighHigh);
  ZV_RTS(0x00F5AE);

Lnot20:
  // LDA $DD (3) BPL (2) = 5
  ZV_BLOCK_WATCH(5);
  lda_dp(ctx, kPoseADp);
  OP_BRANCH(!ctx->flag_n, Lstep12);
  // Form $40: eight records at $1C80 + the word for DP $DD bits 0-6.
  // AND #$7F (2) ASL A (2) TAX (2) REP #$30 (3) LDA $F7CA,X (6) CLC (2) ADC #$1C80 (3)
  // TAX (2) LDY #$0000 (3) SEP #$20 (3) LDA #$08 (2) STA $12 (3) LDA $10F0 (4) AND #$40 (2)
  // BEQ (2) = 41
  ZV_CHARGE(41);
  op_and(ctx, 0x7F);
  op_asl_a(ctx);
  op_tax(ctx);
  record_set(ctx, kForm40Records, kRecordSetOffsets, ctx->x);
  op_lda(ctx, 0x08);
  sta_dp(ctx, kRecordCountDp);
  lda(ctx, kFormLatch);
  op_and(ctx, 0x40);
  OP_BRANCH(ctx->flag_z, Lenter40);
  // LDA $DD (3) CMP $10F2 (4) BNE (2) = 9
  ZV_CHARGE(9);
  lda_dp(ctx, kPoseADp);
  op_cmp(ctx, abs8(ctx, kLastPoseA));
  OP_BRANCH(!ctx->flag_z, Lchanged40);
  // JMP $F778 (3) = 3
  ZV_CHARGE(3);
  ZV_JMP(0x00F5CE, 0x00F778, bank_00_F778);
Lchanged40:
  // STA $10F2 (4) JSR $F738 (6) = 10
  ZV_BLOCK_WATCH(10);
  sta(ctx, kLastPoseA);
  ZV_JSR_WATCH(0x00F5D4, 0x00F738, bank_00_F738);
  // BRA (3) = 3
  ZV_CHARGE(3);
  goto Lfollow40;
Lenter40:
  // LDA $DD (3) STA $10F2 (4) LDA #$40 (2) STA $10F0 (4) JSR $F70D (6) = 19
  ZV_BLOCK_WATCH(19);
  lda_dp(ctx, kPoseADp);
  sta(ctx, kLastPoseA);
  op_lda(ctx, 0x40);
  sta(ctx, kFormLatch);
  ZV_JSR_WATCH(0x00F5E1, 0x00F70D, bank_00_F70D);
  // JSR $F67A (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00F5E4, 0x00F67A, bank_00_F67A);
Lfollow40:
  // JSR $F778 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x00F5E7, 0x00F778, bank_00_F778);
  // Widths M1X1: $F778 returns with 8-bit registers.
  // LDA $52 (3) CMP #$02 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kVehicleChoiceDp);
  op_cmp(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, Lextra);
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00F5F0);
Lextra:
  // Machine 2's extra sprite in entry 70, facing by DP $DD bit 0.
  // LDA #$4A (2) STA $0D81 (4) LDA #$04 (2) STA $031A (4) LDA $1C (3) SEC (2) SBC #$26 (2)
  // STA $0319 (4) LDA $DD (3) LSR A (2) BCC (2) = 30
  ZV_BLOCK_WATCH(30);
  op_lda(ctx, 0x4A);
  sta(ctx, kHighHigh);
  op_lda(ctx, 0x04);
  sta(ctx, kPlayerOamBlock + 26);
  lda_dp(ctx, kScreenYDp);
  op_sec(ctx);
  op_sbc(ctx, 0x26);
  sta(ctx, kPlayerOamBlock + 25);
  lda_dp(ctx, kPoseADp);
  op_lsr_a(ctx);
  OP_BRANCH(!ctx->flag_c, Lextra_right);
  // LDA #$70 (2) STA $0318 (4) LDA $0C41 (4) ORA #$71 (2) STA $031B (4) RTS (6) = 22
  ZV_CHARGE(22);
  op_lda(ctx, 0x70);
  sta(ctx, kPlayerOamBlock + 24);
  lda(ctx, kPlayerSpriteHigh);
  op_ora(ctx, 0x71);
  sta(ctx, kPlayerOamBlock + 27);
  ZV_RTS(0x00F60A);
Lextra_right:
  // LDA #$88 (2) STA $0318 (4) LDA $0C41 (4) ORA #$31 (2) STA $031B (4) RTS (6) = 22
  ZV_BLOCK_WATCH(22);
  op_lda(ctx, 0x88);
  sta(ctx, kPlayerOamBlock + 24);
  lda(ctx, kPlayerSpriteHigh);
  op_ora(ctx, 0x31);
  sta(ctx, kPlayerOamBlock + 27);
  ZV_RTS(0x00F60F);

Lstep12: {
  // Both bits 7 clear: DP $DD 2-8 is the composite form, the rest form $80 with set k
  // (0: 0, 1: 1, 9: 2, 10-127: 3) and the machine's lift for k = 0 and 3.
  // LDA $DD (3) BEQ (2) = 5
  ZV_BLOCK_WATCH(5);
  lda_dp(ctx, kPoseADp);
  OP_BRANCH(ctx->flag_z, Lk0);
  // CMP #$01 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x01);
  OP_BRANCH(ctx->flag_z, Lk1);
  // CMP #$09 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x09);
  OP_BRANCH(!ctx->flag_c, Lcomposite);
  // BEQ (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_z, Lk2);
  // LDY #$06 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_ldy(ctx, 0x06);
  goto Llift;
}
Lk0:
  // LDY #$00 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_ldy(ctx, 0x00);
Llift:
  // LDX $52 (3) LDA $F610,X (4) STA $10 (3) BRA (3) = 13
  ZV_BLOCK_WATCH(13);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kVehicleChoiceDp));
  zv_index_cycle(ctx, kForm80Lift, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kForm80Lift)));
  sta_dp(ctx, kLiftDp);
  goto Lform80;
Lk1:
  // LDY #$02 (2) BRA (3) = 5
  ZV_BLOCK_WATCH(5);
  op_ldy(ctx, 0x02);
  goto Lform80;
Lk2:
  // LDY #$04 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_ldy(ctx, 0x04);
Lform80:
  // Form $80: $11E3 records at $1C00 + the word for k.
  // REP #$30 (3) LDA $F7CE,Y (6) CLC (2) ADC #$1C00 (3) TAX (2) LDY #$0000 (3) SEP #$20 (3)
  // LDA $11E3 (4) STA $12 (3) LDA $10F0 (4) BMI (2) = 35
  ZV_BLOCK_WATCH(35);
  record_set(ctx, kForm80Records, kRecordSetOffsets + 4, ctx->y);
  lda(ctx, kForm80Count);
  sta_dp(ctx, kRecordCountDp);
  lda(ctx, kFormLatch);
  OP_BRANCH(ctx->flag_n, Lcont80);
  // est. LDA #$80 (2) STA $10F0 (4) LDA $DD (3) STA $10F2 (4) JSR $F70D (6) = 19
  ZV_CHARGE(19);
  op_lda(ctx, 0x80);
  sta(ctx, kFormLatch);
  lda_dp(ctx, kPoseADp);
  sta(ctx, kLastPoseA);
  ZV_JSR_WATCH(0x00F620, 0x00F70D, bank_00_F70D);
  // LDA $52 (3) LSR A (2) BCC (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kVehicleChoiceDp);
  op_lsr_a(ctx);
  OP_BRANCH(!ctx->flag_c, Lhigh0A);
  // JMP $F67A (3) = 3
  ZV_CHARGE(3);
  ZV_JMP(0x00F628, 0x00F67A, bank_00_F67A);
Lhigh0A:
  // LDA #$AA (2) STA $0D80 (4) LDA #$0A (2) STA $0D81 (4) RTS (6) = 18
  ZV_BLOCK_WATCH(18);
  op_lda(ctx, 0xAA);
  sta(ctx, kHighLow);
  op_lda(ctx, 0x0A);
  sta(ctx, kHighHigh);
  ZV_RTS(0x00F635);
Lcont80:
  // LDA $DD (3) CMP $10F2 (4) BEQ (2) = 9
  ZV_BLOCK_WATCH(9);
  lda_dp(ctx, kPoseADp);
  op_cmp(ctx, abs8(ctx, kLastPoseA));
  OP_BRANCH(ctx->flag_z, Lfollow80);
  // STA $10F2 (4) JMP $F70D (3) = 7
  ZV_CHARGE(7);
  sta(ctx, kLastPoseA);
  ZV_JMP(0x00F640, 0x00F70D, bank_00_F70D);
Lfollow80:
  // JMP $F778 (3) = 3
  ZV_BLOCK_WATCH(3);
  ZV_JMP(0x00F643, 0x00F778, bank_00_F778);

Lcomposite:
  // LDA $10F0 (4) BEQ (2) = 6
  ZV_BLOCK_WATCH(6);
  lda(ctx, kFormLatch);
  OP_BRANCH(ctx->flag_z, Lcontinue);
  // Entering: the three groups' tiles, the positions and the high bits $AA/$5A.
  // est. STZ $10F0 (4) JSR $F6FB (6) = 10
  ZV_CHARGE(10);
  wr8(ctx, ea_abs(ctx, kFormLatch), 0x00);
  ZV_JSR_WATCH(0x00F64E, 0x00F6FB, bank_00_F6FB);
  // est. JSR $F6DC (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00F651, 0x00F6DC, bank_00_F6DC);
  // est. JSR $F6BA (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00F654, 0x00F6BA, bank_00_F6BA);
  // est. JSR $F753 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00F657, 0x00F753, bank_00_F753);
  // JMP $F67A (3) = 3
  ZV_CHARGE(3);
  ZV_JMP(0x00F65A, 0x00F67A, bank_00_F67A);
Lcontinue:
  // LDA $DD (3) CMP $10F2 (4) BEQ (2) = 9
  ZV_BLOCK_WATCH(9);
  lda_dp(ctx, kPoseADp);
  op_cmp(ctx, abs8(ctx, kLastPoseA));
  OP_BRANCH(ctx->flag_z, Lpose_b);
  // est. STA $10F2 (4) JSR $F6DC (6) = 10
  ZV_CHARGE(10);
  sta(ctx, kLastPoseA);
  ZV_JSR_WATCH(0x00F667, 0x00F6DC, bank_00_F6DC);
Lpose_b:
  // LDA $DE (3) CMP $10F3 (4) BEQ (2) = 9
  ZV_BLOCK_WATCH(9);
  lda_dp(ctx, kPoseBDp);
  op_cmp(ctx, abs8(ctx, kLastPoseB));
  OP_BRANCH(ctx->flag_z, Lfollow);
  // est. STA $10F3 (4) JSR $F6BA (6) = 10
  ZV_CHARGE(10);
  sta(ctx, kLastPoseB);
  ZV_JSR_WATCH(0x00F674, 0x00F6BA, bank_00_F6BA);
Lfollow:
  // JMP $F778 (3) = 3
  ZV_BLOCK_WATCH(3);
  ZV_JMP(0x00F677, 0x00F778, bank_00_F778);
}
