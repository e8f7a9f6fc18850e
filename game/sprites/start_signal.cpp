// The start signal: eight large sprites in OAM entries 0-7 that open a race. The set-up queues
// their graphics, copies the entries from ROM and starts a five-frame delay; then the race
// frame's step moves the four sprite pairs for 27 frames from the step table (one record per
// frame: base X for pairs 0-2 at +0, +$10, +$20, X of pair 3, and the two high-table bytes),
// and the call after the last record ends the signal: the start message flag goes, the
// high-table bytes are cleared, the start sound is requested (not in a demo race) and a sprite
// graphics request is raised. A second set-up places the five-sprite group before it.
//
// Step state: DP $CD the delay in frames, DP $CE the step offset (4 x record; $6C = all
// applied, $6D = finished).
//
// D = 0 and DB = $00 by the callers' contract. The instruction sequences are worked out from
// the routines' steps: the five-sprite set-up and the set-up fill $AD18-$AD34 and $AD35-$AD6F
// exactly, up to the queue entries at $AD70 (their charges are exact); the step's charges are
// estimates in line with its sequence, and block heads past the entries check the watchdog only.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/status_ops.h"

namespace {

enum { kSignalDelayDp = kStepTimerDp, kSignalOffsetDp = kListRowDp };
// ROM: the two queue entries of the signal's graphics, its eight OAM entries, the five-sprite
// group and the step table (27 records of 4 bytes).
enum { kSignalQueueEntries = 0xAD70, kSignalOam = 0xEC14, kGroupOam = 0xEC00, kRomBank0B = 0x0B };
const uint32_t kStepTable = 0x0AEF80;
enum { kStepsDone = 0x6C, kSignalFinished = 0x6D, kSignalQueueBytes = 16 };
// Sprite-graphics request, served by the graphics request of the composition root.
enum { kSpriteGraphicsRequest = 0x0CF7 };
enum { kStartSound = 0x06 };

// The set-up, after the entry block: PHP, 16-bit registers, then the queue append after the
// counted entries, the OAM copy, the high-table word $AAAA, delay 5 and offset 0, and the
// count raised by 2. The append lands wherever the count points: the queue lives in work RAM
// and $0420 + 8 x 255 + 15 still lies inside it.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
ZevazeResult signal_setup(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$AD35] PHP (3) REP #$30 (3) LDA $9F (4) AND #$00FF (3) ASL A (2) ASL A (2) ASL A (2)
  // ADC #$0420 (3) TAY (2) LDX #$AD70 (3) LDA #$000F (3) MVN $00,$00 (7) = 37
  // (the three shifts of a value below $100 leave the carry clear for the ADC)
  ZV_CHARGE(37);
  op_php(ctx);
  op_rep(ctx, 0x30);
  so_lda_dp(ctx, kTransferQueueCountDp);
  op_and(ctx, 0x00FF);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_adc(ctx, kTransferQueue);
  op_tay(ctx);
  op_ldx(ctx, kSignalQueueEntries);
  op_lda(ctx, kSignalQueueBytes - 1);
  so_mvn(ctx, 0x00, 0x00);
  // LDX #$EC14 (3) LDY #$0200 (3) LDA #$001F (3) MVN $00,$0B (7) LDA #$AAAA (3) STA $0400 (5)
  // SEP #$20 (3) LDA #$05 (2) STA $CD (3) STZ $CE (3) LDA $9F (3) CLC (2) ADC #$02 (2)
  // STA $9F (3) = 45
  ZV_CHARGE(45);
  op_ldx(ctx, kSignalOam);
  op_ldy(ctx, kOamBuffer);
  op_lda(ctx, 0x001F);
  so_mvn(ctx, 0x00, kRomBank0B);
  op_lda(ctx, 0xAAAA);
  so_sta(ctx, kOamHighTable);
  op_sep(ctx, 0x20);
  op_lda(ctx, 5);
  so_sta_dp(ctx, kSignalDelayDp);
  zv_dp_cycle(ctx);
  dp8w(ctx, kSignalOffsetDp, 0);
  so_lda_dp(ctx, kTransferQueueCountDp);
  op_clc(ctx);
  op_adc(ctx, 2);
  so_sta_dp(ctx, kTransferQueueCountDp);
  // PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00AD6F);
}

}  // namespace

// ---- $AD18: five-sprite set-up ----
// OAM entries 0-4 from ROM $0B:EC00, $0400/$0401 := $AA/$FE (entries 5-7 pushed left off the
// line), a delay of 180 frames; the step offset is kept. P is restored.
ZevazeResult bank_00_AD18_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x00AD18);
  // [$AD18] PHP (3) REP #$30 (3) LDX #$EC00 (3) LDY #$0200 (3) LDA #$0013 (3)
  //         MVN $00,$0B (7) LDA #$FEAA (3) STA $0400 (5) SEP #$20 (3) LDA #$B4 (2) STA $CD (3)
  //         PLP (4) RTS (6) = 48, and 7 for each byte moved after the first
  ZV_CHARGE(48);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_ldx(ctx, kGroupOam);
  op_ldy(ctx, kOamBuffer);
  op_lda(ctx, 0x0013);
  so_mvn(ctx, 0x00, kRomBank0B);
  op_lda(ctx, 0xFEAA);
  so_sta(ctx, kOamHighTable);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0xB4);
  so_sta_dp(ctx, kSignalDelayDp);
  op_plp(ctx);
  ZV_RTS(0x00AD34);
}

// ---- $AD35: start signal set-up ----
// Appends the signal's two graphics entries to the VRAM transfer queue at $0420 + 8 x DP $9F
// and raises the count by 2 (8-bit), copies OAM entries 0-7 from ROM $0B:EC14, makes them large with X bit 8
// clear, and starts the delay: DP $CD := 5, DP $CE := 0. P is restored.
ZevazeResult bank_00_AD35_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x00AD35);
  return signal_setup(ctx, zv_frame);
}
ZevazeResult bank_00_AD35_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AD35);
  return signal_setup(ctx, zv_frame);
}

// ---- $AD80: start signal step, once per race frame ----
// Counts the delay down; then applies the step record at the offset and advances it by 4; at
// offset $6C ends the signal (offset $6D, race_flags bit 0 cleared, $0400/$0401 := 0, port-0
// command 6 unless a demo race runs, $0CF7 decremented); past it does nothing.
ZevazeResult bank_00_AD80_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AD80);
  // [$AD80] LDA $CD (3) BEQ (2) = 5
  ZV_CHARGE(5);
  so_lda_dp(ctx, kSignalDelayDp);
  OP_BRANCH(ctx->flag_z, Lstep);
  // DEC $CD (5) RTS (6) = 11
  ZV_CHARGE(11);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kSignalDelayDp);
  ZV_RTS(0x00AD86);
Lstep:
  // LDX $CE (3) CPX #$6C (2) BCS (2) = 7
  ZV_BLOCK_WATCH(7);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kSignalOffsetDp));
  op_cpx(ctx, kStepsDone);
  OP_BRANCH(ctx->flag_c, Lend);
  // LDA $0AEF80,X (5) STA $0200 (4) STA $0204 (4) CLC (2) ADC #$10 (2) STA $0208 (4)
  // STA $020C (4) CLC (2) ADC #$10 (2) STA $0210 (4) STA $0214 (4) LDA $0AEF81,X (5)
  // STA $0218 (4) STA $021C (4) LDA $0AEF82,X (5) STA $0400 (4) LDA $0AEF83,X (5)
  // STA $0401 (4) TXA (2) CLC (2) ADC #$04 (2) STA $CE (3) RTS (6) = 83
  ZV_CHARGE(83);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kStepTable)));
  so_sta(ctx, kOamBuffer + 0x00);
  so_sta(ctx, kOamBuffer + 0x04);
  op_clc(ctx);
  op_adc(ctx, 0x10);
  so_sta(ctx, kOamBuffer + 0x08);
  so_sta(ctx, kOamBuffer + 0x0C);
  op_clc(ctx);
  op_adc(ctx, 0x10);
  so_sta(ctx, kOamBuffer + 0x10);
  so_sta(ctx, kOamBuffer + 0x14);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kStepTable + 1)));
  so_sta(ctx, kOamBuffer + 0x18);
  so_sta(ctx, kOamBuffer + 0x1C);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kStepTable + 2)));
  so_sta(ctx, kOamHighTable);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kStepTable + 3)));
  so_sta(ctx, kOamHighTable + 1);
  op_txa(ctx);
  op_clc(ctx);
  op_adc(ctx, 4);
  so_sta_dp(ctx, kSignalOffsetDp);
  ZV_RTS(0x00ADC2);
Lend:
  // BNE (2) = 2
  ZV_BLOCK_WATCH(2);
  OP_BRANCH(!ctx->flag_z, Lfinished);
  // INC $CE (5) LDA #$01 (2) TRB $B8 (5) STZ $0400 (4) STZ $0401 (4) LDA $5B (3) BNE (2) = 25
  ZV_CHARGE(25);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kSignalOffsetDp);
  op_lda(ctx, 0x01);
  zv_dp_cycle(ctx);
  dp8w(ctx, kRaceFlagsDp, (uint8_t)op_trb(ctx, dp8(ctx, kRaceFlagsDp)));
  so_stz(ctx, kOamHighTable);
  so_stz(ctx, kOamHighTable + 1);
  so_lda_dp(ctx, kAttractModeDp);
  OP_BRANCH(!ctx->flag_z, Lgraphics);
  // LDA #$06 (2) STA $46 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, kStartSound);
  so_sta_dp(ctx, kSoundCommandPort0Dp);
Lgraphics:
  // DEC $0CF7 (6) RTS (6) = 12
  ZV_BLOCK_WATCH(12);
  op_dec_abs(ctx, kSpriteGraphicsRequest);
  ZV_RTS(0x00ADE3);
Lfinished:
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00ADDF);
}
