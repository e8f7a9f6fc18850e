// The front end's view of the chosen course: its two panorama maps, the preview screen's
// tile map, the course tile set and the caption (course group text, then the course number)
// written into VRAM; the course's background colours copied into cgram_buffer; and the two
// window layouts of the screen (two HDMA tables on channels 6 and 7, the window shadows),
// chosen by the sub-mode. Each runs once while a screen is built.
//
// The instruction bytes are worked out from the steps: the sequences fill the routines' ROM
// spans and end on their RTS, but the listings are estimates, so the calls and the block move
// inside them do not yield (the watch-only forms) and the cycle charges are documented
// estimates; branch targets check the watchdog only.
// In ROM address order: $8D2A, $8DD2, $8DF2.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kCpVmain = 0x2115, kCpVmadd = 0x2116,
  kCpScratchDp = 0x00,            // the caption record's length
  kCpPanoramaStreams = 0xB19D,    // two stream offsets per course kind
  kCpDmaBlock = 0x8763,           // channel-0 DMA parameter block (bank $00)
  kCpTileSetStreamsLong = 0x0FC25C,
  kCpCaptionsLong = 0x038DBC,     // 8-byte caption record per course group
  kCpStaging = 0x0480,            // vram_transfer_queue staging buffer: the caption record
  kCpCaptionVram = 0x21A2,
  kCpVariantColourSets = 0xA462,  // colour-set index per course variant (kind 7)
  kCpColourSetSources = 0xA465,   // bank-$0F source of each colour set's 224 bytes
  kCpCgramBg = 0x0520,            // cgram_buffer colour 16
  kCpWindowTable1 = 0x0DD0, kCpWindowTable2 = 0x0DE0,  // window_hdma_tables
  kCpWindowTable1Long = 0x038E46, kCpWindowTable2Long = 0x038E53,
  kCpChannel7Long = 0x038E3C, kCpChannel6Long = 0x038E41,
  kCpChannel7 = 0x4370, kCpChannel6 = 0x4360,
};

inline void cp_lda_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, off));
}
inline void cp_sta_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  dp8w(ctx, off, (uint8_t)ctx->a);
}

}  // namespace

// ---- $8D2A: course preview graphics ----
// The course kind's two panorama maps to VRAM $0000 and $1000, the preview map at $2000, the
// course set's tile set at $5000 and the caption "<group text> <course number>" at $21A2.
ZevazeResult bank_03_8D2A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038D2A);
  // est. [$8D2A] LDA #$80 (2) STA $2115 (4) LDA $0CF5 (4) ASL A (2) ASL A (2) TAX (2) REP #$30 (3)
  // PHX (4) LDY $B19D,X (6) PHK (3) JSR $9806 (6) = 38
  ZV_CHARGE(38);
  op_lda(ctx, 0x80);
  abs8w(ctx, kCpVmain, 0x80);
  op_lda(ctx, abs8(ctx, kCourseKind));
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x30);
  op_phx(ctx);
  op_ldy(ctx, rd16(ctx, ea_absx(ctx, kCpPanoramaStreams)));
  op_phk(ctx);
  ZV_JSR_WATCH(0x038D3C, 0x039806, bank_03_9806);
  // est. [$8D3F] STZ $2116 (5) LDA #$8763 (3) JSL $038031 (8) = 16
  ZV_CHARGE(16);
  abs16w(ctx, kCpVmadd, 0x0000);
  op_lda(ctx, kCpDmaBlock);
  ZV_JSL_WATCH(0x038D45, 0x038031, bank_03_8031);
  // est. [$8D49] PLX (5) LDY $B19F,X (6) PHK (3) JSR $9806 (6) = 20
  ZV_CHARGE(20);
  op_plx(ctx);
  op_ldy(ctx, rd16(ctx, ea_absx(ctx, kCpPanoramaStreams + 2)));
  op_phk(ctx);
  ZV_JSR_WATCH(0x038D4E, 0x039806, bank_03_9806);
  // est. [$8D51] LDA #$1000 (3) STA $2116 (5) LDA #$8763 (3) JSL $038031 (8) = 19
  ZV_CHARGE(19);
  op_lda(ctx, 0x1000);
  abs16w(ctx, kCpVmadd, ctx->a);
  op_lda(ctx, kCpDmaBlock);
  ZV_JSL_WATCH(0x038D5A, 0x038031, bank_03_8031);
  // est. [$8D5E] LDA #$000F (3) LDX #$40B0 (3) LDY #$2000 (3) PHK (3) JSR $9892 (6) = 18
  ZV_CHARGE(18);
  op_lda(ctx, 0x000F);
  op_ldx(ctx, 0x40B0);
  op_ldy(ctx, 0x2000);
  op_phk(ctx);
  ZV_JSR_WATCH(0x038D68, 0x039892, bank_03_9892);
  // est. [$8D6B] LDA $0AD8 (5) AND #$00FF (3) ASL A (2) TAX (2) LDA $0FC25C,X (6) TAY (2)
  // LDX #$5000 (3) PHK (3) JSR $9717 (6) = 32
  ZV_CHARGE(32);
  op_lda(ctx, abs16(ctx, kCourseSet));
  op_and(ctx, 0x00FF);
  op_asl_a(ctx);
  op_tax(ctx);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kCpTileSetStreamsLong)));
  op_tay(ctx);
  op_ldx(ctx, 0x5000);
  op_phk(ctx);
  ZV_JSR_WATCH(0x038D7C, 0x039717, bank_03_9717);
  // est. [$8D7F] SEP #$30 (3) LDA $90 (3) ASL A (2) ASL A (2) ASL A (2) TAX (2) LDA $038DBC,X (5)
  // STA $00 (3) LDY #$00 (2) = 24
  ZV_CHARGE(24);
  op_sep(ctx, 0x30);
  cp_lda_dp(ctx, kCourseGroupChoiceDp);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kCpCaptionsLong)));
  cp_sta_dp(ctx, kCpScratchDp);
  op_ldy(ctx, 0x00);
caption:
  // The test follows the copy: a length of 0 copies 256 bytes (Y wraps at 8 bits).
  // est. [$8D8F] LDA $038DBD,X (5) STA $0482,Y (5) INX (2) INY (2) CPY $00 (3) BNE $8D8F (2) = 19
  ZV_BLOCK_WATCH(19);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kCpCaptionsLong + 1)));
  wr8(ctx, ea_absy(ctx, kCpStaging + 2), (uint8_t)ctx->a);
  op_inx(ctx);
  op_iny(ctx);
  zv_dp_cycle(ctx);
  op_cpy(ctx, dp8(ctx, kCpScratchDp));
  OP_BRANCH(!ctx->flag_z, caption);
  // est. [$8D9C] LDA #$FE (2) STA $0482,Y (5) INC A (2) STA $0484,Y (5) LDA $53 (3) INC A (2)
  // STA $0483,Y (5) REP #$20 (3) LDA #$21A2 (3) STA $0480 (5) LDA #$0480 (3)
  // JSR $9052 (6) = 44
  ZV_CHARGE(44);
  op_lda(ctx, 0xFE);
  wr8(ctx, ea_absy(ctx, kCpStaging + 2), 0xFE);
  op_inc_a(ctx);
  wr8(ctx, ea_absy(ctx, kCpStaging + 4), (uint8_t)ctx->a);
  cp_lda_dp(ctx, kCourseChoiceDp);
  op_inc_a(ctx);
  wr8(ctx, ea_absy(ctx, kCpStaging + 3), (uint8_t)ctx->a);
  op_rep(ctx, 0x20);
  op_lda(ctx, kCpCaptionVram);
  abs16w(ctx, kCpStaging, ctx->a);
  op_lda(ctx, kCpStaging);
  ZV_JSR_WATCH(0x038DB6, 0x039052, bank_03_9052);
  // est. [$8DB9] SEP #$30 (3) RTS (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x30);
  ZV_RTS(0x038DBB);
}

// ---- $8DD2: course palette ----
// The course's 224 background colour bytes (colours 16-127) from bank $0F; kind 7 takes its
// colour set from the course variant. The caller requests the upload.
ZevazeResult bank_03_8DD2_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038DD2);
  // est. [$8DD2] LDA $0CF5 (4) CMP #$07 (2) BNE $8DDF (2) = 8
  ZV_CHARGE(8);
  op_lda(ctx, abs8(ctx, kCourseKind));
  op_cmp(ctx, 0x07);
  OP_BRANCH(!ctx->flag_z, colour_set);
  // est. [$8DD9] LDX $0CFF (4) LDA $A462,X (4) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, abs8(ctx, kCourseVariant));
  zv_index_cycle(ctx, kCpVariantColourSets, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kCpVariantColourSets)));
colour_set:
  // est. [$8DDF] ASL A (2) TAY (2) REP #$30 (3) LDX $A465,Y (6) LDY #$0520 (3) LDA #$00DF (3)
  // MVN (7) SEP #$30 (3) RTS (6) = 35
  ZV_BLOCK_WATCH(35);
  op_asl_a(ctx);
  op_tay(ctx);
  op_rep(ctx, 0x30);
  op_ldx(ctx, rd16(ctx, ea_absy(ctx, kCpColourSetSources)));
  op_ldy(ctx, kCpCgramBg);
  op_lda(ctx, 224 - 1);
  ZV_MVN_WATCH(0x038DEC, 0x00, 0x0F);
  op_sep(ctx, 0x30);
  ZV_RTS(0x038DF1);
}

// ---- $8DF2: screen windows ----
// Window mode 2, the two window HDMA tables and channels 6 and 7 from ROM; sub-mode 2 masks
// BG1 and BG2 through both channels, every other sub-mode BG1 through channel 7 only.
ZevazeResult bank_03_8DF2_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038DF2);
  // [$8DF2] LDA #$02 (2) STA $6B (3) LDX #$0C (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, 0x02);
  cp_sta_dp(ctx, kWindowModeDp);
  op_ldx(ctx, 0x0C);
tables:
  // [$8DF8] LDA $038E46,X (5) STA $0DD0,X (5) LDA $038E53,X (5) STA $0DE0,X (5) DEX (2)
  // BPL $8DF8 (2) = 24
  ZV_BLOCK_WATCH(24);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kCpWindowTable1Long)));
  wr8(ctx, ea_absx(ctx, kCpWindowTable1), (uint8_t)ctx->a);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kCpWindowTable2Long)));
  wr8(ctx, ea_absx(ctx, kCpWindowTable2), (uint8_t)ctx->a);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, tables);
  // [$8E09] LDX #$04 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x04);
channels:
  // [$8E0B] LDA $038E3C,X (5) STA $4370,X (5) LDA $038E41,X (5) STA $4360,X (5) DEX (2)
  // BPL $8E0B (2) = 24
  ZV_BLOCK_WATCH(24);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kCpChannel7Long)));
  wr8(ctx, ea_absx(ctx, kCpChannel7), (uint8_t)ctx->a);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kCpChannel6Long)));
  wr8(ctx, ea_absx(ctx, kCpChannel6), (uint8_t)ctx->a);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, channels);
  // [$8E1C] LDA $55 (3) CMP #$02 (2) BNE $8E2F (2) = 7
  ZV_CHARGE(7);
  cp_lda_dp(ctx, kGameSubmodeDp);
  op_cmp(ctx, 0x02);
  OP_BRANCH(!ctx->flag_z, one_window);
  // [$8E22] LDA #$82 (2) STA $71 (3) LDA #$03 (2) STA $6E (3) LDA #$C0 (2) STA $5E (3)
  // RTS (6) = 21
  ZV_CHARGE(21);
  op_lda(ctx, 0x82);
  cp_sta_dp(ctx, kWindowW12selDp);
  op_lda(ctx, 0x03);
  cp_sta_dp(ctx, kWindowTmwDp);
  op_lda(ctx, 0xC0);
  cp_sta_dp(ctx, kHdmaEnableShadowDp);
  ZV_RTS(0x038E2E);
one_window:
  // [$8E2F] LDA #$02 (2) STA $71 (3) LDA #$01 (2) STA $6E (3) LDA #$80 (2) STA $5E (3)
  // RTS (6) = 21
  ZV_BLOCK_WATCH(21);
  op_lda(ctx, 0x02);
  cp_sta_dp(ctx, kWindowW12selDp);
  op_lda(ctx, 0x01);
  cp_sta_dp(ctx, kWindowTmwDp);
  op_lda(ctx, 0x80);
  cp_sta_dp(ctx, kHdmaEnableShadowDp);
  ZV_RTS(0x038E3B);
}
