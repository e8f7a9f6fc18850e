// The power-on check of the battery RAM and its working copy. battery_ram_image
// ($70:0000-$01FF) is framed by two copies of the signature (the five ROM bytes at $00:8869,
// read through the data bank) at $000 and $1FB; three course-group blocks of 165 bytes at
// $005, $0AC and $153 each carry their u16 byte sum right after them; $1FA is the setting byte,
// valid when its high nibble repeats its low nibble and bit 3 is clear. Repairs stay local: a
// damaged signature copy is rewritten, a block with a wrong sum becomes 55 fillers
// ($09 $59 $99) with the sum $35ED, an invalid setting byte becomes $00; only with neither
// signature copy intact is the whole image reset. Then the image is copied to
// sram_working_copy ($7F:4800). DP $F8 is scratch: the count of intact copies, the high byte
// of a running sum, the setting byte's low nibble. All routines run with an 8-bit accumulator
// and 16-bit index registers; X indexes the image, Y counts. Sums are plain additions: the
// decimal flag is clear whenever the check runs.
//
// Cycle charges: the instructions of each routine are worked out from its steps and fill its
// ROM extent exactly (the entry's test of the count, which has two bytes to itself, is read as
// a reload of DP $F8, so that block's charge is an estimate); each block is charged the sum of
// its list, written next to it. Blocks inside a routine check the watchdog without a deadline
// yield (ZV_BLOCK_WATCH), since only the routines' entries are known resume points. D = 0 and
// DB = $00 on entry. In ROM address order: $C4B1, $C4D8, $C4E9, $C508, $C51B, $C541, $C569,
// $C588.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/routines.h"
#include "game/sound/records_ops.h"

namespace {
enum : uint16_t {
  kSignatureTable = 0x8869,  // the five signature bytes, in ROM bank $00
  kBlockBytes = 165,
  kBlockFillers = 55,
};
enum : uint8_t { kScratchDp = 0xF8 };
constexpr uint32_t kSettingByteLong = (uint32_t)kBatteryRamLong + 0x01FA;
}  // namespace

// ---- $C4B1: battery RAM check and working copy ----
// Counts the intact signature copies (repairing the damaged ones); with at least one, checks
// the three blocks and the setting byte, with none resets the image; then copies the 512
// bytes to the working copy, highest offset first. P restored; returns with RTL.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult battery_ram_check(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x02C4B1, 0));
  ZV_CHARGE(15);  // [$C4B1] PHP (3) SEP #$20 (3) REP #$10 (3) JSR $C4D8 (6) = 15
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  ZV_JSR(0x02C4B6, 0x02C4D8, bank_02_C4D8);
  ZV_CHARGE(5);  // est. [$C4B9] LDA $F8 (3) BEQ (2) = 5
  rec_lda_dp(ctx, kScratchDp);
  OP_BRANCH(ctx->flag_z, reset);
  ZV_CHARGE(6);  // est. [$C4BD] JSR $C508 (6)
  ZV_JSR_WATCH(0x02C4BD, 0x02C508, bank_02_C508);
  ZV_CHARGE(6);  // est. [$C4C0] JSR $C569 (6)
  ZV_JSR_WATCH(0x02C4C0, 0x02C569, bank_02_C569);
  ZV_CHARGE(3);  // est. [$C4C3] BRA (3)
  goto copy;
reset:
  ZV_BLOCK_WATCH(6);  // est. [$C4C5] JSR $C588 (6)
  ZV_JSR_WATCH(0x02C4C5, 0x02C588, bank_02_C588);
copy:
  ZV_BLOCK_WATCH(3);  // est. [$C4C8] LDX #$01FF (3)
  op_ldx(ctx, 0x01FF);
copy_byte:
  // est. [$C4CB] LDA $700000,X (5) STA $7F4800,X (5) DEX (2) BPL (2) = 14
  ZV_BLOCK_WATCH(14);
  op_lda(ctx, rec_long_x(ctx, kBatteryRamLong));
  rec_long_x_w(ctx, kSramCopyLong, ctx->a);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, copy_byte);
  ZV_CHARGE(10);  // est. [$C4D6] PLP (4) RTL (6) = 10
  op_plp(ctx);
  ZV_RTL(0x02C4D7);
}
ZevazeResult bank_02_C4B1_M0X0(CpuContext *ctx) { return battery_ram_check(ctx, __func__); }
ZevazeResult bank_02_C4B1_M1X1(CpuContext *ctx) { return battery_ram_check(ctx, __func__); }

// ---- $C4D8: signature copies ----
// DP $F8 := 0, then the copy ending at $004 and the one ending at $1FF; A := the count.
ZevazeResult bank_02_C4D8_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x02C4D8);
  ZV_CHARGE(12);  // est. [$C4D8] STZ $F8 (3) LDX #$0004 (3) JSR $C4E9 (6) = 12
  rec_stz_dp(ctx, kScratchDp);
  op_ldx(ctx, 0x0004);
  ZV_JSR_WATCH(0x02C4DD, 0x02C4E9, bank_02_C4E9);
  ZV_CHARGE(9);  // est. [$C4E0] LDX #$01FF (3) JSR $C4E9 (6) = 9
  op_ldx(ctx, 0x01FF);
  ZV_JSR_WATCH(0x02C4E3, 0x02C4E9, bank_02_C4E9);
  ZV_CHARGE(9);  // est. [$C4E6] LDA $F8 (3) RTS (6) = 9
  rec_lda_dp(ctx, kScratchDp);
  ZV_RTS(0x02C4E8);
}

// ---- $C4E9: one signature copy ----
// X = offset of the copy's last byte. Compares from the last byte down; all five equal:
// DP $F8 + 1. At the first difference the reference is written from that byte down to the
// first, and the copy is not counted.
ZevazeResult bank_02_C4E9_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x02C4E9);
  ZV_CHARGE(3);  // [$C4E9] LDY #$0004 (3)
  op_ldy(ctx, 0x0004);
compare:
  ZV_BLOCK_WATCH(12);  // [$C4EC] LDA $8869,Y (5) CMP $700000,X (5) BNE (2) = 12
  op_lda(ctx, rec_abs_y(ctx, kSignatureTable));
  op_cmp(ctx, rec_long_x(ctx, kBatteryRamLong));
  OP_BRANCH(!ctx->flag_z, repair);
  ZV_CHARGE(6);  // [$C4F5] DEX (2) DEY (2) BPL (2) = 6
  op_dex(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_n, compare);
  ZV_CHARGE(11);  // [$C4F9] INC $F8 (5) RTS (6) = 11
  rec_inc_dp(ctx, kScratchDp);
  ZV_RTS(0x02C4FB);
repair:
  // [$C4FC] LDA $8869,Y (5) STA $700000,X (5) DEX (2) DEY (2) BPL (2) = 16
  ZV_BLOCK_WATCH(16);
  op_lda(ctx, rec_abs_y(ctx, kSignatureTable));
  rec_long_x_w(ctx, kBatteryRamLong, ctx->a);
  op_dex(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_n, repair);
  ZV_CHARGE(6);  // [$C507] RTS (6)
  ZV_RTS(0x02C507);
}

// ---- $C508: the three blocks ----
ZevazeResult bank_02_C508_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x02C508);
  ZV_CHARGE(9);  // est. [$C508] LDX #$0005 (3) JSR $C51B (6) = 9
  op_ldx(ctx, 0x0005);
  ZV_JSR_WATCH(0x02C50B, 0x02C51B, bank_02_C51B);
  ZV_CHARGE(9);  // est. [$C50E] LDX #$00AC (3) JSR $C51B (6) = 9
  op_ldx(ctx, 0x00AC);
  ZV_JSR_WATCH(0x02C511, 0x02C51B, bank_02_C51B);
  ZV_CHARGE(9);  // est. [$C514] LDX #$0153 (3) JSR $C51B (6) = 9
  op_ldx(ctx, 0x0153);
  ZV_JSR_WATCH(0x02C517, 0x02C51B, bank_02_C51B);
  ZV_CHARGE(6);  // est. [$C51A] RTS (6)
  ZV_RTS(0x02C51A);
}

// ---- $C51B: one block ----
// X = block start. The 165 bytes summed (low byte in A, high byte counted in DP $F8); a sum
// equal to the stored word leaves the block and X; any other goes on into the block reset.
ZevazeResult bank_02_C51B_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x02C51B);
  ZV_CHARGE(12);  // [$C51B] PHX (4) LDY #$00A5 (3) LDA #$00 (2) STZ $F8 (3) = 12
  op_phx(ctx);
  op_ldy(ctx, kBlockBytes);
  op_lda(ctx, 0x00);
  rec_stz_dp(ctx, kScratchDp);
sum:
  ZV_BLOCK_WATCH(9);  // [$C523] CLC (2) ADC $700000,X (5) BCC (2) = 9
  op_clc(ctx);
  op_adc(ctx, rec_long_x(ctx, kBatteryRamLong));
  OP_BRANCH(!ctx->flag_c, next);
  ZV_CHARGE(5);  // [$C52A] INC $F8 (5)
  rec_inc_dp(ctx, kScratchDp);
next:
  ZV_BLOCK_WATCH(6);  // [$C52C] INX (2) DEY (2) BNE (2) = 6
  op_inx(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_z, sum);
  ZV_CHARGE(7);  // [$C530] CMP $700000,X (5) BNE (2) = 7
  op_cmp(ctx, rec_long_x(ctx, kBatteryRamLong));
  OP_BRANCH(!ctx->flag_z, bad_sum);
  ZV_CHARGE(10);  // [$C536] LDA $F8 (3) CMP $700001,X (5) BNE (2) = 10
  rec_lda_dp(ctx, kScratchDp);
  op_cmp(ctx, rec_long_x(ctx, kBatteryRamLong + 1));
  OP_BRANCH(!ctx->flag_z, bad_sum);
  ZV_CHARGE(11);  // [$C53E] PLX (5) RTS (6) = 11
  op_plx(ctx);
  ZV_RTS(0x02C53F);
bad_sum:
  ZV_BLOCK_WATCH(5);  // [$C540] PLX (5) = 5, then on into $C541
  op_plx(ctx);
  ZV_JMP(0x02C540, 0x02C541, bank_02_C541);
}

// ---- $C541: block reset ----
// X = block start: 55 fillers $09 $59 $99, then their sum $35ED; X = start + 165.
ZevazeResult bank_02_C541_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x02C541);
  ZV_CHARGE(3);  // [$C541] LDY #$0037 (3)
  op_ldy(ctx, kBlockFillers);
fill:
  // [$C544] LDA #$09 (2) STA $700000,X (5) LDA #$59 (2) STA $700001,X (5) LDA #$99 (2)
  //         STA $700002,X (5) INX (2) INX (2) INX (2) DEY (2) BNE (2) = 31
  ZV_BLOCK_WATCH(31);
  op_lda(ctx, 0x09);
  rec_long_x_w(ctx, kBatteryRamLong, ctx->a);
  op_lda(ctx, 0x59);
  rec_long_x_w(ctx, kBatteryRamLong + 1, ctx->a);
  op_lda(ctx, 0x99);
  rec_long_x_w(ctx, kBatteryRamLong + 2, ctx->a);
  op_inx(ctx);
  op_inx(ctx);
  op_inx(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_z, fill);
  // [$C55C] LDA #$ED (2) STA $700000,X (5) LDA #$35 (2) STA $700001,X (5) RTS (6) = 20
  ZV_CHARGE(20);
  op_lda(ctx, 0xED);
  rec_long_x_w(ctx, kBatteryRamLong, ctx->a);
  op_lda(ctx, 0x35);
  rec_long_x_w(ctx, kBatteryRamLong + 1, ctx->a);
  ZV_RTS(0x02C568);
}

// ---- $C569: setting byte ----
// DP $F8 := the low nibble; the byte becomes $00 unless its high nibble equals the low one
// with bit 3 clear ($00, $11, ..., $77 stay).
ZevazeResult bank_02_C569_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x02C569);
  // [$C569] LDA $7001FA (5) AND #$0F (2) STA $F8 (3) LDA $7001FA (5) LSR A (2) LSR A (2)
  //         LSR A (2) LSR A (2) CMP $F8 (3) BNE (2) = 28
  ZV_CHARGE(28);
  op_lda(ctx, rd8(ctx, kSettingByteLong));
  op_and(ctx, 0x0F);
  rec_sta_dp(ctx, kScratchDp);
  op_lda(ctx, rd8(ctx, kSettingByteLong));
  for (int i = 0; i < 4; i++) op_lsr_a(ctx);
  rec_cmp_dp(ctx, kScratchDp);
  OP_BRANCH(!ctx->flag_z, clear);
  ZV_CHARGE(4);  // [$C57D] BIT #$08 (2) BEQ (2) = 4
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, done);
clear:
  ZV_BLOCK_WATCH(7);  // [$C581] LDA #$00 (2) STA $7001FA (5) = 7
  op_lda(ctx, 0x00);
  wr8(ctx, kSettingByteLong, (uint8_t)ctx->a);
done:
  ZV_BLOCK_WATCH(6);  // [$C587] RTS (6)
  ZV_RTS(0x02C587);
}

// ---- $C588: image reset ----
// The three blocks emptied in order, then the setting byte cleared unchecked: the routine
// ends by a branch into the setting-byte check's clearing tail ($C581-$C587), whose RTS
// returns for it.
ZevazeResult bank_02_C588_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x02C588);
  ZV_CHARGE(9);  // est. [$C588] LDX #$0005 (3) JSR $C541 (6) = 9
  op_ldx(ctx, 0x0005);
  ZV_JSR_WATCH(0x02C58B, 0x02C541, bank_02_C541);
  ZV_CHARGE(9);  // est. [$C58E] LDX #$00AC (3) JSR $C541 (6) = 9
  op_ldx(ctx, 0x00AC);
  ZV_JSR_WATCH(0x02C591, 0x02C541, bank_02_C541);
  ZV_CHARGE(9);  // est. [$C594] LDX #$0153 (3) JSR $C541 (6) = 9
  op_ldx(ctx, 0x0153);
  ZV_JSR_WATCH(0x02C597, 0x02C541, bank_02_C541);
  ZV_CHARGE(3);  // est. [$C59A] BRA $C581 (3)
  ZV_BLOCK_WATCH(13);  // est. [$C581] LDA #$00 (2) STA $7001FA (5) RTS (6) = 13
  op_lda(ctx, 0x00);
  wr8(ctx, kSettingByteLong, (uint8_t)ctx->a);
  ZV_RTS(0x02C587);
}
