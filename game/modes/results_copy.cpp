// Three small bank-$03 routines shared by the front end, the race and the race-end script: the
// decimal split ($9140), the result-slot copy ($9159) and the status-layer screen step ($99C5).
// They run with D = $0000 and DB = $00.
//
// Cycle charges: the 65816 base cycles of the instructions of each block as reconstructed from
// the routine's steps (estimates where the instruction choice is not known), D = 0.
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {
enum : uint16_t {
  kGameStepDp = 0x56, kCourseChoiceDp = 0x53, kRaceTypeDp = 0x58, kInidispDp = 0x5D,
  kStatusLayerModeDp = 0x5F, kWindowModeDp = 0x6B, kOamUploadModeDp = 0x50, kQueueCountDp = 0x9F,
  kOnesDigit = 0x00F8, kStatusText = 0x0A00, kVramQueue = 0x0420,
  kLapClocks = 0x0E90, kLapClockSlots = 0x0E30, kResultBytes = 0x0F30, kResultSlots = 0x0F00,
};
constexpr uint32_t kStatusFillEntries = 0x039A0C;
}  // namespace

// ---- $9140: decimal split ----
// A = a value below 100 -> A = packed BCD, X = tens, $00F8 = ones. P is saved and restored.
ZevazeResult bank_03_9140_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039140);
  // [$9140] PHP (3) SEP #$30 (3) LDX #$FF (2) SEC (2) = 10
  ZV_CHARGE(10);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_ldx(ctx, 0xFF);
  op_sec(ctx);
  for (;;) {
    // est. [$9146] INX (2) SBC #$0A (2) BCS (2) = 6
    ZV_BLOCK_WATCH(6);
    op_inx(ctx);
    op_sbc(ctx, 0x0A);
    if (!ctx->flag_c) break;
    zv_cycle(ctx);  // the taken BCS
  }
  // est. [$914B] ADC #$0A (2) STA $00F8 (4) TXA (2) ASL A (2) ASL A (2) ASL A (2) ASL A (2)
  //         ORA $F8 (3) PLP (4) RTL (6) = 29
  ZV_CHARGE(29);
  op_adc(ctx, 0x0A);
  abs8w(ctx, kOnesDigit, (uint8_t)ctx->a);
  op_txa(ctx);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_ora(ctx, dp8(ctx, 0xF8));
  op_plp(ctx);
  ZV_RTL(0x039158);
}

// ---- $9159: result-slot copy ----
// Saves the five lap clocks ($0E90-$0E9E) into the 16-byte slot and the six result bytes
// ($0F30-$0F35) into the 8-byte slot of course_choice. The slot index is not checked: with
// 8-bit index arithmetic course 5 lands on $0E80-$0E8E and $0F28-$0F2D, course 6 copies the
// live bytes onto themselves. P is saved and restored.
ZevazeResult bank_03_9159_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039159);
  // [$9159] PHP (3) SEP #$30 (3) LDA $53 (3) ASL A (2) ASL A (2) ASL A (2) ASL A (2) CLC (2)
  //         ADC #$0E (2) TAY (2) LDX #$0E (2) = 25
  ZV_CHARGE(25);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_lda(ctx, dp8(ctx, kCourseChoiceDp));
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x0E);
  op_tay(ctx);
  op_ldx(ctx, 0x0E);
  for (;;) {
    // est. [$9168] LDA $0E90,X (4) STA $0E30,Y (5) DEY (2) DEX (2) BPL (2) = 15
    ZV_BLOCK_WATCH(15);
    zv_index_cycle(ctx, kLapClocks, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kLapClocks)));
    wr8(ctx, ea_absy(ctx, kLapClockSlots), (uint8_t)ctx->a);
    op_dey(ctx);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);  // the taken BPL
  }
  // est. [$9172] LDA $53 (3) ASL A (2) ASL A (2) ASL A (2) CLC (2) ADC #$05 (2) TAY (2)
  //         LDX #$05 (2) = 17
  ZV_CHARGE(17);
  op_lda(ctx, dp8(ctx, kCourseChoiceDp));
  for (int i = 0; i < 3; i++) op_asl_a(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x05);
  op_tay(ctx);
  op_ldx(ctx, 0x05);
  for (;;) {
    // est. [$917D] LDA $0F30,X (4) STA $0F00,Y (5) DEY (2) DEX (2) BPL (2) = 15
    ZV_BLOCK_WATCH(15);
    zv_index_cycle(ctx, kResultBytes, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kResultBytes)));
    wr8(ctx, ea_absy(ctx, kResultSlots), (uint8_t)ctx->a);
    op_dey(ctx);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);  // the taken BPL
  }
  // est. [$9185] PLP (4) RTL (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTL(0x039186);
}

// ---- $99C5: status-layer screen step ----
// Prepares the status layer and the sprite buffer for a new screen (status text cleared and
// two VRAM fill entries queued when race_type is 0), full brightness, game_step + 1.
ZevazeResult bank_03_99C5_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0399C5);
  // [$99C5] LDA $5D (3) BMI (2) = 5
  ZV_CHARGE(5);
  op_lda(ctx, dp8(ctx, kInidispDp));
  OP_BRANCH(ctx->flag_n, forced_blank);
  // est. [$99C9] LDA #$80 (2) TSB $5F (5) BRA (3) = 10
  ZV_CHARGE(10);
  op_lda(ctx, 0x80);
  dp8w(ctx, kStatusLayerModeDp, (uint8_t)op_tsb(ctx, dp8(ctx, kStatusLayerModeDp)));
  zv_cycle(ctx);
  goto race_type;
forced_blank:
  // est. [$99D0] STZ $6B (3) LDA #$87 (2) STA $5F (3) = 8
  ZV_BLOCK_WATCH(8);
  dp8w(ctx, kWindowModeDp, 0);
  op_lda(ctx, 0x87);
  dp8w(ctx, kStatusLayerModeDp, 0x87);
race_type:
  // est. [$99D7] LDA $58 (3) BEQ (2) = 5
  ZV_BLOCK_WATCH(5);
  op_lda(ctx, dp8(ctx, kRaceTypeDp));
  OP_BRANCH(ctx->flag_z, clear_text);
  // est. [$99DB] LDA #$04 (2) TRB $5F (5) BRA (3) = 10
  ZV_CHARGE(10);
  op_lda(ctx, 0x04);
  dp8w(ctx, kStatusLayerModeDp, (uint8_t)op_trb(ctx, dp8(ctx, kStatusLayerModeDp)));
  zv_cycle(ctx);
  goto sprites;
clear_text:
  // est. [$99E2] LDX #$21 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_ldx(ctx, 0x21);
  for (;;) {
    // est. [$99E4] STZ $0A00,X (5) DEX (2) BPL (2) = 9
    ZV_BLOCK_WATCH(9);
    wr8(ctx, ea_absx(ctx, kStatusText), 0);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // est. [$99EA] LDX #$27 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x27);
  for (;;) {
    // est. [$99EC] STZ $0A00,X (5) INX (2) CPX #$80 (2) BNE (2) = 11
    ZV_BLOCK_WATCH(11);
    wr8(ctx, ea_absx(ctx, kStatusText), 0);
    op_inx(ctx);
    op_cpx(ctx, 0x80);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // est. [$99F4] LDX #$07 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x07);
  for (;;) {
    // est. [$99F6] LDA $039A0C,X (5) STA $0420,X (5) DEX (2) BPL (2) = 14
    ZV_BLOCK_WATCH(14);
    op_lda(ctx, rd8(ctx, ea_longx(ctx, kStatusFillEntries)));
    wr8(ctx, ea_absx(ctx, kVramQueue), (uint8_t)ctx->a);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // est. [$9A00] LDA #$82 (2) STA $9F (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x82);
  dp8w(ctx, kQueueCountDp, 0x82);
sprites:
  // est. [$9A04] STZ $50 (3) JSL $038015 (8) = 11
  ZV_BLOCK_WATCH(11);
  dp8w(ctx, kOamUploadModeDp, 0);
  ZV_JSL_WATCH(0x039A06, 0x038015, bank_03_8015);
  // est. [$9A0A] LDA #$0F (2) STA $5D (3) INC $56 (5) RTL (6) = 16
  ZV_CHARGE(16);
  op_lda(ctx, 0x0F);
  dp8w(ctx, kInidispDp, 0x0F);
  dp8w(ctx, kGameStepDp, (uint8_t)op_inc(ctx, dp8(ctx, kGameStepDp)));
  ZV_RTL(0x039A0B);
}
