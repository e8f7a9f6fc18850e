// The race screen's graphics load and its view offset step. The load picks the course's screen
// offsets and tile stream from ROM tables in bank $0F, decompresses the course stream and the
// two fixed streams into VRAM and has the player machine's graphics copied; the view offset
// step copies the view HDMA table's words at DP $74 into the BG1 scroll values. D = 0 and
// DB = $00 by the callers' contract. In ROM address order: $8892, $89C4.
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

enum {
  kCourseValue = 0x0AD8,       // course_setup_values: the course value (low byte only)
  kCourseScreenX = 0x0AD9,     // per-course screen X offset (word, high byte 0)
  kCourseScreenY = 0x0ADB,     // per-course screen Y offset (word, high byte 0)
  kViewHdmaWords = 0x0EA6,     // view_hdma_tables: the words copied at DP $74
};
static const uint32_t kCourseStreamTable = 0x0FC25C;  // word per course: stream offset in $0F
static const uint32_t kCourseScreenXTable = 0x0FC27A;  // byte per course
static const uint32_t kCourseScreenYTable = 0x0FC289;  // byte per course

// ---- $8892: race graphics load ----
// Three tile streams into VRAM (course stream and $0F:8000 at base $5000, $0F:AD94 at base
// $4000), then the player machine's graphics; caller's P restored, DB = $00.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult race_graphics_load(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x008892, 0));
  // [$8892] PHP (3) REP #$30 (3) LDA $0AD8 (4+1) AND #$00FF (2+1) TAX (2) LDA $0FC27A,X (5+1)
  //         AND #$00FF (2+1) STA $0AD9 (4+1) LDA $0FC289,X (5+1) AND #$00FF (2+1)
  //         STA $0ADB (4+1) TXA (2) ASL A (2) TAX (2) LDA $0FC25C,X (5+1) TAY (2)
  //         LDX #$5000 (2+1) JSL $039717 (8) = 69
  ZV_CHARGE(69);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_lda(ctx, abs16(ctx, kCourseValue));
  op_and(ctx, 0x00FF);
  op_tax(ctx);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kCourseScreenXTable)));
  op_and(ctx, 0x00FF);
  abs16w(ctx, kCourseScreenX, ctx->a);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kCourseScreenYTable)));
  op_and(ctx, 0x00FF);
  abs16w(ctx, kCourseScreenY, ctx->a);
  op_txa(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kCourseStreamTable)));
  op_tay(ctx);
  op_ldx(ctx, 0x5000);
  ZV_JSL_WATCH(0x0088BB, 0x039717, bank_03_9717);
  // est. [$88BF] LDX #$5000 (2+1) LDY #$0000 (2+1) JSL $039717 (8) = 14
  ZV_CHARGE(14);
  op_ldx(ctx, 0x5000);
  op_ldy(ctx, 0x0000);
  ZV_JSL_WATCH(0x0088C5, 0x039717, bank_03_9717);
  // est. [$88C9] LDX #$4000 (2+1) LDY #$2D94 (2+1) JSL $039717 (8) = 14
  ZV_CHARGE(14);
  op_ldx(ctx, 0x4000);
  op_ldy(ctx, 0x2D94);
  ZV_JSL_WATCH(0x0088CF, 0x039717, bank_03_9717);
  // est. [$88D3] JSR $B125 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0088D3, 0x00B125, bank_00_B125);
  // est. [$88D6] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x0088D7);
}
ZevazeResult bank_00_8892_M0X0(CpuContext *ctx) { return race_graphics_load(ctx, __func__); }
ZevazeResult bank_00_8892_M1X1(CpuContext *ctx) { return race_graphics_load(ctx, __func__); }

// ---- $89C4: view offset step ----
// DP $75/$76 := word $0EA6 + DP $74, DP $77/$78 := word $0EA8 + DP $74; X kept, P restored.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult view_offset_step(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0089C4, 0));
  // [$89C4] PHP (3) REP #$20 (3) LDY $74 (3) LDA $0EA6,Y (4+1) STA $75 (3+1) LDA $0EA8,Y (4+1)
  //         STA $77 (3+1) PLP (4) RTS (6) = 37
  ZV_CHARGE(37);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_ldy(ctx, dp8(ctx, kViewOffsetDp));
  zv_index_cycle(ctx, kViewHdmaWords, ctx->y);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kViewHdmaWords)));
  dp16w(ctx, kBg1ScrollDp, ctx->a);
  zv_index_cycle(ctx, kViewHdmaWords + 2, ctx->y);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kViewHdmaWords + 2)));
  dp16w(ctx, kBg1ScrollDp + 2, ctx->a);
  op_plp(ctx);
  ZV_RTS(0x0089D4);
}
ZevazeResult bank_00_89C4_M0X1(CpuContext *ctx) { return view_offset_step(ctx, __func__); }
ZevazeResult bank_00_89C4_M1X1(CpuContext *ctx) { return view_offset_step(ctx, __func__); }
