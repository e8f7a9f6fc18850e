// The race screen's fixed status sprites (OAM entries 20-51 with the high-table bytes of
// entries 0-51): the set-up that clears the message sprites and loads the fixed block, colour
// math, number and map markers once per race screen; the fixed block load that adjusts the
// block for the race type; and the per-frame driver that runs the status routines under the
// race state (status_layer_mode bit 7 off; $0F50, race_status bit 4 and race_status & $EC
// freeze the markers, the number and the clock).
//
// D = 0 and DB = $00 by the callers' contract. The three routines are worked out from their steps
// into instruction lists that fill $A7C7-$A802, $A807-$A851 and $A856-$A87F exactly, so every block
// is charged the exact sum of its list; the block heads inside come from those lists and check the
// watchdog only. Calls and block moves check the watchdog but never yield
// (game/sprites/status_ops.h): yields happen only at the routines' entries. In ROM address order:
// $A7C7, $A807, $A856.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/effects_ops.h"

using namespace fx;

namespace {

enum {
  kNumberRedraw = 0x0DC9, kNumberBlinkCounter = 0x0CF9, kFixedBlockEntries = 0x0250,
  kMarker0Attributes = 0x0253, kMarker1Attributes = 0x0257, kEntry22Attributes = 0x025B,
  kHighEntries20 = 0x0405, kHighEntries48 = 0x040C, kHighEntries64 = 0x0410,
  kMarkerColours = 0xA803, kEntry22Colours = 0xA852,
};
enum : uint32_t { kFixedBlock = 0x0BEC34, kFixedHigh = 0x0BECB4 };

}  // namespace

// ---- $A7C7: status sprites set-up ----
// Hides the message sprites (DP $BC := $FF, DP $BD := $50, then the message routine), loads
// the fixed block, sets the colour-math shadows, redraws the number afresh ($0DC9 := $FF,
// $0CF9 := 0) and colours and places the two map markers (entry 20: the player's machine,
// entry 21: $0CF2's, the whole byte indexing $00:A803). Caller's P restored.
ZevazeResult bank_00_A7C7_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A7C7);
  // [$A7C7] PHP (3) SEP #$30 (3) LDA #$FF (2) STA $BC (3) LDA #$50 (2) STA $BD (3)
  //         JSR $AFD8 (6) = 22
  ZV_CHARGE(22);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_lda(ctx, 0xFF);
  so_sta_dp(ctx, kRaceMessageShownDp);
  op_lda(ctx, 0x50);
  so_sta_dp(ctx, kRaceMessageExtentDp);
  ZV_JSR_WATCH(0x00A7D2, 0x00AFD8, bank_00_AFD8);
  ZV_CHARGE(6);  // [$A7D5] JSR $A807 (6)
  ZV_JSR_WATCH(0x00A7D5, 0x00A807, bank_00_A807);
  ZV_CHARGE(6);  // [$A7D8] JSR $AA35 (6)
  ZV_JSR_WATCH(0x00A7D8, 0x00AA35, bank_00_AA35);
  // [$A7DB] LDA #$FF (2) STA $0DC9 (4) STZ $0CF9 (4) JSR $A8B1 (6) = 16
  ZV_CHARGE(16);
  op_lda(ctx, 0xFF);
  so_sta(ctx, kNumberRedraw);
  so_stz(ctx, kNumberBlinkCounter);
  ZV_JSR_WATCH(0x00A7E3, 0x00A8B1, bank_00_A8B1);
  // [$A7E6] LDX $52 (3) LDA $A803,X (4) STA $0253 (4) LDA #$00 (2) JSR $AA6C (6) = 19
  ZV_CHARGE(19);
  ldx_dp(ctx, kVehicleChoiceDp);
  so_lda_x(ctx, kMarkerColours);
  so_sta(ctx, kMarker0Attributes);
  op_lda(ctx, 0x00);
  ZV_JSR_WATCH(0x00A7F0, 0x00AA6C, bank_00_AA6C);
  // [$A7F3] LDX $0CF2 (4) LDA $A803,X (4) STA $0257 (4) LDA #$02 (2) JSR $AA6C (6) = 20
  ZV_CHARGE(20);
  ldx(ctx, kSecondVehicleChoice);
  so_lda_x(ctx, kMarkerColours);
  so_sta(ctx, kMarker1Attributes);
  op_lda(ctx, 0x02);
  ZV_JSR_WATCH(0x00A7FE, 0x00AA6C, bank_00_AA6C);
  // [$A801] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00A802);
}

// ---- $A807: fixed block load ----
// Entries 20-51 word by word from $0B:EC34 (last word first), high-table bytes $0400-$040C
// from $0B:ECB4, entries 112-114 hidden (DP $E9 := 1, then $BF83), $0410 := $EA; race type 0:
// entry 22 takes the player's machine colour ($00:A852); other race types: $0405 := $FC
// ($F0 while $0CF2 names a second machine) and $040C := $FF. Returns with an 8-bit
// accumulator; X and Y changed.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult fixed_block_load(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00A807, 0));
  // [$A807] REP #$20 (3) LDX #$7E (2) = 5
  ZV_CHARGE(5);
  op_rep(ctx, 0x20);
  op_ldx(ctx, 0x7E);
  for (;;) {
    // [$A80B] LDA $0BEC34,X (6) STA $0250,X (6) DEX (2) DEX (2) BPL (2) = 18
    ZV_BLOCK_WATCH(18);
    lda_long_x(ctx, kFixedBlock);
    so_sta_x(ctx, kFixedBlockEntries);
    op_dex(ctx);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // [$A816] SEP #$20 (3) LDX #$0C (2) = 5
  ZV_CHARGE(5);
  op_sep(ctx, 0x20);
  op_ldx(ctx, 0x0C);
  for (;;) {
    // [$A81A] LDA $0BECB4,X (5) STA $0400,X (5) DEX (2) BPL (2) = 14
    ZV_BLOCK_WATCH(14);
    lda_long_x(ctx, kFixedHigh);
    so_sta_x(ctx, kOamHighTable);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // [$A824] LDA #$01 (2) STA $E9 (3) JSR $BF83 (6) = 11
  ZV_CHARGE(11);
  op_lda(ctx, 0x01);
  so_sta_dp(ctx, kAnimationCounterDp);
  ZV_JSR_WATCH(0x00A828, 0x00BF83, bank_00_BF83);
  // [$A82B] LDA #$EA (2) STA $0410 (4) LDA $58 (3) BNE (2) = 11
  ZV_CHARGE(11);
  op_lda(ctx, 0xEA);
  so_sta(ctx, kHighEntries64);
  so_lda_dp(ctx, kRaceTypeDp);
  OP_BRANCH(!ctx->flag_z, other_race);
  // [$A834] LDX $52 (3) LDA $A852,X (4) STA $025B (4) RTS (6) = 17
  ZV_CHARGE(17);
  ldx_dp(ctx, kVehicleChoiceDp);
  so_lda_x(ctx, kEntry22Colours);
  so_sta(ctx, kEntry22Attributes);
  ZV_RTS(0x00A83C);
other_race:
  // [$A83D] LDA #$FC (2) STA $0405 (4) LDA #$FF (2) STA $040C (4) LDA $0CF2 (4) BMI (2) = 18
  ZV_BLOCK_WATCH(18);
  op_lda(ctx, 0xFC);
  so_sta(ctx, kHighEntries20);
  op_lda(ctx, 0xFF);
  so_sta(ctx, kHighEntries48);
  so_lda(ctx, kSecondVehicleChoice);
  OP_BRANCH(ctx->flag_n, done);
  // [$A84C] LDA #$0C (2) TRB $0405 (6) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0x0C);
  wrm(ctx, ea_abs(ctx, kHighEntries20), op_trb(ctx, rdm(ctx, ea_abs(ctx, kHighEntries20))));
done:
  // [$A851] RTS (6)
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00A851);
}
ZevazeResult bank_00_A807_M0X1(CpuContext *ctx) { return fixed_block_load(ctx, __func__); }
ZevazeResult bank_00_A807_M1X1(CpuContext *ctx) { return fixed_block_load(ctx, __func__); }

// ---- $A856: status driver ----
// Once per race frame: nothing while status_layer_mode bit 7 is set; otherwise the speed
// digits, the counter step and the colour-math blink; then, unless $0F50 or race_status bit 4
// is set, the map markers and the number (only while race_status & $EC is 0) and the race
// clock. Caller's P restored.
ZevazeResult bank_00_A856_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A856);
  // [$A856] PHP (3) SEP #$30 (3) LDA $5F (3) BMI (2) = 11
  ZV_CHARGE(11);
  op_php(ctx);
  op_sep(ctx, 0x30);
  so_lda_dp(ctx, kStatusLayerModeDp);
  OP_BRANCH(ctx->flag_n, done);
  ZV_CHARGE(6);  // [$A85D] JSR $A98A (6)
  ZV_JSR_WATCH(0x00A85D, 0x00A98A, bank_00_A98A);
  ZV_CHARGE(6);  // [$A860] JSR $AB03 (6)
  ZV_JSR_WATCH(0x00A860, 0x00AB03, bank_00_AB03);
  ZV_CHARGE(6);  // [$A863] JSR $AA06 (6)
  ZV_JSR_WATCH(0x00A863, 0x00AA06, bank_00_AA06);
  // [$A866] LDA $0F50 (4) BNE (2) = 6
  ZV_CHARGE(6);
  so_lda(ctx, kDemoRaceNumber);
  OP_BRANCH(!ctx->flag_z, done);
  // [$A86B] LDA $C3 (3) BIT #$10 (2) BNE (2) = 7
  ZV_CHARGE(7);
  so_lda_dp(ctx, kRaceStatusDp);
  op_bit_imm(ctx, 0x10);
  OP_BRANCH(!ctx->flag_z, done);
  // [$A871] BIT #$EC (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0xEC);
  OP_BRANCH(!ctx->flag_z, clock);
  ZV_CHARGE(6);  // [$A875] JSR $AA6A (6)
  ZV_JSR_WATCH(0x00A875, 0x00AA6A, bank_00_AA6A);
  ZV_CHARGE(6);  // [$A878] JSR $A8B1 (6)
  ZV_JSR_WATCH(0x00A878, 0x00A8B1, bank_00_A8B1);
clock:
  // [$A87B] JSR $A880 (6)
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x00A87B, 0x00A880, bank_00_A880);
done:
  // [$A87E] PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00A87F);
}
