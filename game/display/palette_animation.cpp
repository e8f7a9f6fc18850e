// The palette animation driver and its four steps, and the level-to-colour ramp. Once per
// frame the driver cycles the course's background colours (two pairs swap in turn, up to four
// runs of eight rotate by one place, colour 47 blinks green while its race conditions hold),
// lights colour 7 of one computer-driven slot's sprite row by its speed and blacks out the one
// lit two frames earlier, sets the player's glow colour from its speed times a factor that
// changes every call, and every fourth frame switches sprite row 3's first eight colours
// between their normal and alternate forms. The ramp turns a level (0-93) into a colour from
// black through red and yellow to white; above 93 the blue channel starts again from 0.
//
// Cycle charges: each routine's instructions are worked out from its steps; the lists fill the
// ROM extents $C152-$C162, $C163-$C184, $C185-$C248, $C249-$C28D, $C28E-$C2A7 and
// $C2A8-$C2E8 exactly with the block heads at the addresses the steps name. In the ramp
// ($C61C-$C64E) the lists of the red and the blue part are readings of the steps that do not
// fit their spans byte for byte, so their charges are estimates (est.); its other blocks fit.
// Each block is charged the sum of its list. D = 0 and the indexed addresses stay inside their
// pages, so the run-time extras are taken branches and the block move's bytes. Named block
// heads yield there; other branch targets and loop heads only check the watchdog. In ROM address order: $C152, $C163, $C185, $C249, $C28E, $C2A8,
// $C61C.
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cpu_ops.h"
#include "game/display/display_ops.h"
#include "game/routines.h"

enum {
  kColour42 = 0x0554, kColour43 = 0x0556, kColour44 = 0x0558, kColour45 = 0x055A, kColour47 = 0x055E,
  kRun48 = 0x0560, kRun64 = 0x0580, kRun72 = 0x0590, kRun80 = 0x05A0, kSpriteGlowColour = 0x060E,
  kPlayerGlowColour = 0x068E, kRow3Colours = 0x0660, kRow3Normal = 0x0760, kRow3Alternate = 0x0860,
  kGlowFactors = 0xC2E9, kGlowStatusMask = 0x88,
};

namespace {

// Entry widths M*X* (the accumulator and the index registers as each caller has them).
ZevazeResult animation_driver(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00C152, 0));
  // [$C152] PHP (3) SEP #$30 (3) JSR $C185 (6) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  ZV_JSR(0x00C155, 0x00C185, bank_00_C185);
  ZV_CHARGE(6);  // [$C158] JSR $C249 (6)
  ZV_JSR(0x00C158, 0x00C249, bank_00_C249);
  ZV_CHARGE(6);  // [$C15B] JSR $C2A8 (6)
  ZV_JSR(0x00C15B, 0x00C2A8, bank_00_C2A8);
  ZV_CHARGE(6);  // [$C15E] JSR $C163 (6)
  ZV_JSR(0x00C15E, 0x00C163, bank_00_C163);
  ZV_CHARGE(10);  // [$C161] PLP (4) RTS (6) = 10
  op_plp(ctx);
  ZV_RTS(0x00C162);
}

// Rotating a run by one place with a 16-bit accumulator and 8-bit X: every colour moves one
// place up (X = 12 down to 0: base + X + 2 := base + X).
void rotate_step(CpuContext *ctx, uint16_t base) {
  zv_index_cycle(ctx, base, ctx->x);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, base)));
  wr16(ctx, ea_absx(ctx, (uint16_t)(base + 2)), ctx->a);
}

}  // namespace

// ---- $C152: palette animation driver ----
// Colour cycling, computer-vehicle glow, player glow and blinking row, in that order. P as at
// entry.
ZevazeResult bank_00_C152_M0X1(CpuContext *ctx) { return animation_driver(ctx, __func__); }
ZevazeResult bank_00_C152_M1X0(CpuContext *ctx) { return animation_driver(ctx, __func__); }
ZevazeResult bank_00_C152_M1X1(CpuContext *ctx) { return animation_driver(ctx, __func__); }

// ---- $C163: blinking row ----
// On frames whose frame_counter is a multiple of 4: row 3's colours 0-7 := their alternate
// form when bit 2 is set, else their normal form. Returns with 8-bit registers and DB = $00.
ZevazeResult bank_00_C163_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C163);
  // [$C163] LDA $51 (3) BIT #$03 (2) BNE (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, dp8(ctx, kFrameCounterDp));
  op_bit_imm(ctx, 0x03);
  OP_BRANCH(!ctx->flag_z, done);
  // [$C169] BIT #$04 (2) BEQ (2) = 4
  ZV_BLOCK(0x00C169, 4);
  op_bit_imm(ctx, 0x04);
  OP_BRANCH(ctx->flag_z, normal_form);
  // [$C16D] REP #$30 (3) LDX #$0860 (3) BRA (3) = 9
  ZV_BLOCK(0x00C16D, 9);
  op_rep(ctx, 0x30);
  op_ldx(ctx, kRow3Alternate);
  goto move;
normal_form:
  // [$C174] REP #$30 (3) LDX #$0760 (3) = 6
  ZV_BLOCK(0x00C174, 6);
  op_rep(ctx, 0x30);
  op_ldx(ctx, kRow3Normal);
move:
  // [$C179] LDY #$0660 (3) LDA #$000F (3) MVN $00,$00 (7, first byte) = 13
  ZV_BLOCK_WATCH(13);
  op_ldy(ctx, kRow3Colours);
  op_lda(ctx, 0x000F);
  ZV_MVN_WATCH(0x00C17F, 0x00, 0x00);
  // [$C182] SEP #$30 (3) RTS (6) = 9
  ZV_BLOCK(0x00C182, 9);
  op_sep(ctx, 0x30);
  ZV_RTS(0x00C184);
done:
  ZV_BLOCK_WATCH(6);  // [$C184] RTS (6)
  ZV_RTS(0x00C184);
}

// ---- $C185: colour cycling ----
// DP $9A += 1; by its two low bits swaps colours 42/43 or 44/45 or (unless a demo race runs)
// writes colour 47; then rotates the course's runs by $0CF5. Returns with 8-bit registers.
ZevazeResult bank_00_C185_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C185);
  // [$C185] REP #$10 (3) INC $9A (5) LDA $9A (3) AND #$03 (2) BEQ (2) = 15
  ZV_CHARGE(15);
  op_rep(ctx, 0x10);
  op_inc_dp(ctx, kColourCycleCounterDp);
  op_lda(ctx, dp8(ctx, kColourCycleCounterDp));
  op_and(ctx, 0x03);
  OP_BRANCH(ctx->flag_z, swap_42_43);
  ZV_CHARGE(4);  // DEC A (2) BEQ (2) = 4
  op_dec_a(ctx);
  OP_BRANCH(ctx->flag_z, swap_44_45);
  // [$C192] LDA $5B (3) BNE (2) = 5
  ZV_BLOCK(0x00C192, 5);
  op_lda(ctx, dp8(ctx, kAttractModeDp));
  OP_BRANCH(!ctx->flag_z, rotate);
  // [$C196] LDX #$0000 (3) LDA $0D40 (4) BMI (2) = 9
  ZV_BLOCK(0x00C196, 9);
  op_ldx(ctx, 0x0000);
  op_lda(ctx, abs8(ctx, kSlotLap));
  OP_BRANCH(ctx->flag_n, store_47);
  // [$C19E] CMP #$04 (2) BCC (2) = 4
  ZV_BLOCK(0x00C19E, 4);
  op_cmp(ctx, 0x04);
  OP_BRANCH(!ctx->flag_c, store_47);
  // [$C1A2] LDA $0DCA (4) BEQ (2) = 6
  ZV_BLOCK(0x00C1A2, 6);
  op_lda(ctx, abs8(ctx, kPlacementByte));
  OP_BRANCH(ctx->flag_z, store_47);
  // [$C1A7] LDA $9A (3) AND #$04 (2) BEQ (2) = 7
  ZV_BLOCK(0x00C1A7, 7);
  op_lda(ctx, dp8(ctx, kColourCycleCounterDp));
  op_and(ctx, 0x04);
  OP_BRANCH(ctx->flag_z, store_47);
  // [$C1AD] LDX #$03E0 (3)
  ZV_BLOCK(0x00C1AD, 3);
  op_ldx(ctx, 0x03E0);
  ZV_CHARGE(8);  // [$C1B0] STX $055E (5) BRA (3) = 8, reached from $C1AD
  goto store_47_body;
store_47:
  ZV_BLOCK(0x00C1B0, 8);  // [$C1B0] STX $055E (5) BRA (3) = 8
store_47_body:
  abs16w(ctx, kColour47, ctx->x);
  goto rotate;

swap_42_43:
  // [$C1B5] LDX $0554 (5) LDY $0556 (5) STY $0554 (5) STX $0556 (5) BRA (3) = 23
  ZV_BLOCK(0x00C1B5, 23);
  op_ldx(ctx, abs16(ctx, kColour42));
  op_ldy(ctx, abs16(ctx, kColour43));
  abs16w(ctx, kColour42, ctx->y);
  abs16w(ctx, kColour43, ctx->x);
  goto rotate;

swap_44_45:
  // [$C1C3] LDX $0558 (5) LDY $055A (5) STY $0558 (5) STX $055A (5) = 20
  ZV_BLOCK(0x00C1C3, 20);
  op_ldx(ctx, abs16(ctx, kColour44));
  op_ldy(ctx, abs16(ctx, kColour45));
  abs16w(ctx, kColour44, ctx->y);
  abs16w(ctx, kColour45, ctx->x);

rotate:
  // [$C1CF] REP #$20 (3) SEP #$10 (3) LDX $0CF5 (4) CPX #$01 (2) BEQ (2) = 14
  ZV_BLOCK(0x00C1CF, 14);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  op_ldx(ctx, abs8(ctx, kCourseKind));
  op_cpx(ctx, 0x01);
  OP_BRANCH(ctx->flag_z, done);
  // [$C1DA] CPX #$05 (2) BEQ (2) = 4
  ZV_BLOCK(0x00C1DA, 4);
  op_cpx(ctx, 0x05);
  OP_BRANCH(ctx->flag_z, done);
  // [$C1DE] CPX #$08 (2) BEQ (2) = 4
  ZV_BLOCK(0x00C1DE, 4);
  op_cpx(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, rotate_first_run);
  // [$C1E2] LDA $056E (5) PHA (4) LDA $058E (5) PHA (4) LDA $05AE (5) PHA (4) LDX #$0C (2) = 29
  ZV_BLOCK(0x00C1E2, 29);
  op_lda(ctx, abs16(ctx, kRun48 + 14));
  op_pha(ctx);
  op_lda(ctx, abs16(ctx, kRun64 + 14));
  op_pha(ctx);
  op_lda(ctx, abs16(ctx, kRun80 + 14));
  op_pha(ctx);
  op_ldx(ctx, 0x0C);
three_runs:
  // LDA $0560,X (5) STA $0562,X (6) LDA $0580,X (5) STA $0582,X (6) LDA $05A0,X (5)
  // STA $05A2,X (6) DEX (2) DEX (2) BPL (2) = 39
  ZV_BLOCK_WATCH(39);
  rotate_step(ctx, kRun48);
  rotate_step(ctx, kRun64);
  rotate_step(ctx, kRun80);
  op_dex(ctx);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, three_runs);
  // [$C206] PLA (5) STA $05A0 (5) PLA (5) STA $0580 (5) PLA (5) STA $0560 (5) LDX $0CF5 (4)
  //         BEQ (2) = 36
  ZV_BLOCK(0x00C206, 36);
  op_pla(ctx);
  abs16w(ctx, kRun80, ctx->a);
  op_pla(ctx);
  abs16w(ctx, kRun64, ctx->a);
  op_pla(ctx);
  abs16w(ctx, kRun48, ctx->a);
  op_ldx(ctx, abs8(ctx, kCourseKind));
  OP_BRANCH(ctx->flag_z, rotate_run_72);
  // [$C217] CPX #$04 (2) BNE (2) = 4
  ZV_BLOCK(0x00C217, 4);
  op_cpx(ctx, 0x04);
  OP_BRANCH(!ctx->flag_z, done);
rotate_run_72:
  // [$C21B] LDA $059E (5) PHA (4) LDX #$0C (2) = 11
  ZV_BLOCK(0x00C21B, 11);
  op_lda(ctx, abs16(ctx, kRun72 + 14));
  op_pha(ctx);
  op_ldx(ctx, 0x0C);
run_72_loop:
  ZV_BLOCK_WATCH(17);  // LDA $0590,X (5) STA $0592,X (6) DEX (2) DEX (2) BPL (2) = 17
  rotate_step(ctx, kRun72);
  op_dex(ctx);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, run_72_loop);
  ZV_CHARGE(10);  // PLA (5) STA $0590 (5) = 10
  op_pla(ctx);
  abs16w(ctx, kRun72, ctx->a);
  ZV_CHARGE(9);  // [$C22F] SEP #$20 (3) RTS (6) = 9
  goto finish;
done:
  ZV_BLOCK(0x00C22F, 9);  // [$C22F] SEP #$20 (3) RTS (6) = 9
finish:
  op_sep(ctx, 0x20);
  ZV_RTS(0x00C231);

rotate_first_run:
  // [$C232] LDA $056E (5) PHA (4) LDX #$0C (2) = 11
  ZV_BLOCK(0x00C232, 11);
  op_lda(ctx, abs16(ctx, kRun48 + 14));
  op_pha(ctx);
  op_ldx(ctx, 0x0C);
first_run_loop:
  ZV_BLOCK_WATCH(17);  // LDA $0560,X (5) STA $0562,X (6) DEX (2) DEX (2) BPL (2) = 17
  rotate_step(ctx, kRun48);
  op_dex(ctx);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, first_run_loop);
  ZV_CHARGE(19);  // PLA (5) STA $0560 (5) SEP #$20 (3) RTS (6) = 19
  op_pla(ctx);
  abs16w(ctx, kRun48, ctx->a);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00C248);
}

// ---- $C249: computer-vehicle glow ----
// Lights colour 7 of slot (DP $51 AND 3) + 1's row with the ramp colour of its speed (level 30
// below $0500, 93 from $08FF, else speed / 16 - 50), and blacks out colour 7 of the slot two
// places on; a slot that does not glow keeps its colour.
ZevazeResult bank_00_C249_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C249);
  // est. [$C249] LDA $51 (3) AND #$03 (2) PHA (3) JSR $C28E (6) = 14
  ZV_CHARGE(14);
  op_lda(ctx, dp8(ctx, kFrameCounterDp));
  op_and(ctx, 0x03);
  op_pha(ctx);
  ZV_JSR_WATCH(0x00C24E, 0x00C28E, bank_00_C28E);
  ZV_CHARGE(2);  // [$C251] BCS (2)
  OP_BRANCH(ctx->flag_c, black_out);
  // [$C253] REP #$20 (3) LDA $0B20,X (5) CMP #$08FF (3) BCS (2) = 13
  ZV_BLOCK(0x00C253, 13);
  op_rep(ctx, 0x20);
  zv_index_cycle(ctx, kSlotSpeed, ctx->x);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, kSlotSpeed)));
  op_cmp(ctx, 0x08FF);
  OP_BRANCH(ctx->flag_c, top_level);
  // [$C25D] CMP #$0500 (3) BCC (2) = 5
  ZV_BLOCK(0x00C25D, 5);
  op_cmp(ctx, 0x0500);
  OP_BRANCH(!ctx->flag_c, low_level);
  // [$C262] ASL A (2) x 4, XBA (3) SEC (2) SBC #$0032 (3) BRA (3) = 19
  ZV_BLOCK_WATCH(19);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_xba(ctx);
  op_sec(ctx);
  op_sbc(ctx, 0x0032);
  goto light;
top_level:
  ZV_BLOCK_WATCH(6);  // LDA #$005D (3) BRA (3) = 6
  op_lda(ctx, 93);
  goto light;
low_level:
  ZV_BLOCK_WATCH(3);  // LDA #$001E (3)
  op_lda(ctx, 30);
light:
  // [$C275] JSR $C61C (6)
  ZV_BLOCK(0x00C275, 6);
  ZV_JSR(0x00C275, 0x00C61C, bank_00_C61C);
  ZV_CHARGE(6);  // [$C278] STA $060E,Y (6)
  wr16(ctx, ea_absy(ctx, kSpriteGlowColour), ctx->a);
  ZV_CHARGE(3);  // [$C27B] SEP #$20 (3)
  goto pull_slot;
black_out:
  ZV_BLOCK(0x00C27B, 3);  // [$C27B] SEP #$20 (3)
pull_slot:
  op_sep(ctx, 0x20);
  // est. [$C27D] PLA (4) EOR #$02 (2) JSR $C28E (6) = 12
  ZV_BLOCK(0x00C27D, 12);
  op_pla(ctx);
  op_eor(ctx, 0x02);
  ZV_JSR_WATCH(0x00C280, 0x00C28E, bank_00_C28E);
  ZV_CHARGE(2);  // [$C283] BCS (2)
  OP_BRANCH(ctx->flag_c, done);
  // [$C285] LDA #$00 (2) STA $060E,Y (5) STA $060F,Y (5) = 12
  ZV_BLOCK(0x00C285, 12);
  op_lda(ctx, 0x00);
  wr8(ctx, ea_absy(ctx, kSpriteGlowColour), 0);
  wr8(ctx, ea_absy(ctx, kSpriteGlowColour + 1), 0);
  ZV_CHARGE(6);  // [$C28D] RTS (6)
  ZV_RTS(0x00C28D);
done:
  ZV_BLOCK(0x00C28D, 6);  // [$C28D] RTS (6)
  ZV_RTS(0x00C28D);
}

// ---- $C28E: glow slot test ----
// For slot A + 1: X = 2 x slot; carry clear with Y = 32 x its row when its status has bits 7
// and 3 set, else carry set.
ZevazeResult bank_00_C28E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C28E);
  // [$C28E] INC A (2) ASL A (2) TAX (2) LDA $0B00,X (4) AND #$88 (2) CMP #$88 (2) BEQ (2) = 16
  ZV_CHARGE(16);
  op_inc_a(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  zv_index_cycle(ctx, kSlotStatus, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kSlotStatus)));
  op_and(ctx, kGlowStatusMask);
  op_cmp(ctx, kGlowStatusMask);
  OP_BRANCH(ctx->flag_z, glows);
  ZV_CHARGE(8);  // [$C29A] SEC (2) RTS (6) = 8
  op_sec(ctx);
  ZV_RTS(0x00C29B);
glows:
  // [$C29C] LDA $0C41,X (4) AND #$0E (2) ASL A (2) x 4, TAY (2) CLC (2) RTS (6) = 24
  ZV_BLOCK_WATCH(24);
  zv_index_cycle(ctx, kSlotPaletteRowType, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kSlotPaletteRowType)));
  op_and(ctx, 0x0E);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_tay(ctx);
  op_clc(ctx);
  ZV_RTS(0x00C2A7);
}

// ---- $C2A8: player glow ----
// Colour 7 of row 4 + (bits 1-2 of $0C41) := the ramp colour of the high byte of
// (speed / 8, at most 255) x the glow factor $00:C2E9[DP $ED]; DP $ED := DP $ED + 1 mod 4.
ZevazeResult bank_00_C2A8_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C2A8);
  // [$C2A8] LDA $0C41 (4) AND #$06 (2) ASL A (2) x 4, TAX (2) REP #$20 (3) LDA $0B20 (5)
  //         CMP #$07FF (3) BCC (2) = 29
  ZV_CHARGE(29);
  op_lda(ctx, abs8(ctx, kSlotPaletteRowType));
  op_and(ctx, 0x06);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x20);
  op_lda(ctx, abs16(ctx, kSlotSpeed));
  op_cmp(ctx, 0x07FF);
  OP_BRANCH(!ctx->flag_c, scaled);
  // [$C2BC] LDA #$00FF (3) BRA (3) = 6
  ZV_BLOCK(0x00C2BC, 6);
  op_lda(ctx, 0x00FF);
  goto multiply;
scaled:
  // [$C2C1] LSR A (2) x 3 = 6
  ZV_BLOCK_WATCH(6);
  for (int i = 0; i < 3; i++) op_lsr_a(ctx);
multiply:
  // [$C2C4] SEP #$20 (3) STA $4202 (4) LDY $ED (3) LDA $C2E9,Y (4) STA $4203 (4) NOP (2) x 4,
  //         LDA $4217 (4) = 30
  ZV_BLOCK_WATCH(30);
  op_sep(ctx, 0x20);
  abs8w(ctx, 0x4202, (uint8_t)ctx->a);
  op_ldy(ctx, dp8(ctx, kPlayerGlowPhaseDp));
  zv_index_cycle(ctx, kGlowFactors, ctx->y);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, kGlowFactors)));
  abs8w(ctx, 0x4203, (uint8_t)ctx->a);
  op_lda(ctx, abs8(ctx, 0x4217));
  // [$C2D8] JSR $C61C (6)
  ZV_BLOCK(0x00C2D8, 6);
  ZV_JSR(0x00C2D8, 0x00C61C, bank_00_C61C);
  // [$C2DB] STA $068E,X (5) XBA (3) STA $068F,X (5) INY (2) TYA (2) AND #$03 (2) STA $ED (3)
  //         RTS (6) = 28
  ZV_CHARGE(28);
  wr8(ctx, ea_absx(ctx, kPlayerGlowColour), (uint8_t)ctx->a);
  op_xba(ctx);
  wr8(ctx, ea_absx(ctx, kPlayerGlowColour + 1), (uint8_t)ctx->a);
  op_iny(ctx);
  op_tya(ctx);
  op_and(ctx, 0x03);
  dp8w(ctx, kPlayerGlowPhaseDp, (uint8_t)ctx->a);
  ZV_RTS(0x00C2E8);
}

// ---- $C61C: level-to-colour ramp ----
// A (all 16 bits) := the colour of level A's low byte: red 0-31, then green, then blue rising
// to white at 93. P as at entry; X and Y kept.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult level_ramp(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00C61C, 0));
  // [$C61C] PHP (3) SEP #$30 (3) XBA (3) LDA #$00 (2) XBA (3) = 14
  ZV_CHARGE(14);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_xba(ctx);
  op_lda(ctx, 0x00);
  op_xba(ctx);
  // [$C623] CMP #$3F (2) BCS (2) = 4
  ZV_BLOCK(0x00C623, 4);
  op_cmp(ctx, 0x3F);
  OP_BRANCH(ctx->flag_c, blue_part);
  // [$C627] CMP #$20 (2) BCS (2) = 4
  ZV_BLOCK(0x00C627, 4);
  op_cmp(ctx, 0x20);
  OP_BRANCH(ctx->flag_c, green_part);
  ZV_CHARGE(9);  // est. REP #$20 (3) AND #$001F (3) BRA (3) = 9
  op_rep(ctx, 0x20);
  op_and(ctx, 0x001F);
  goto done;
green_part:
  // [$C62E] SBC #$1F (2) REP #$20 (3) AND #$001F (3) ASL A (2) x 5, ORA #$001F (3) BRA (3) = 24
  ZV_BLOCK_WATCH(24);
  op_sbc(ctx, 0x1F);
  op_rep(ctx, 0x20);
  op_and(ctx, 0x001F);
  for (int i = 0; i < 5; i++) op_asl_a(ctx);
  op_ora(ctx, 0x001F);
  goto done;
blue_part:
  // est. [$C63F] SBC #$3E (2) AND #$1F (2) ASL A (2) ASL A (2) XBA (3) REP #$20 (3)
  //         AND #$7C00 (3) ORA #$03FF (3) = 20
  ZV_BLOCK(0x00C63F, 20);
  op_sbc(ctx, 0x3E);
  op_and(ctx, 0x1F);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_xba(ctx);
  op_rep(ctx, 0x20);
  op_and(ctx, 0x7C00);
  op_ora(ctx, 0x03FF);
  ZV_CHARGE(10);  // [$C64D] PLP (4) RTS (6) = 10
  goto finish;
done:
  ZV_BLOCK(0x00C64D, 10);  // [$C64D] PLP (4) RTS (6) = 10
finish:
  op_plp(ctx);
  ZV_RTS(0x00C64E);
}
ZevazeResult bank_00_C61C_M0X1(CpuContext *ctx) { return level_ramp(ctx, __func__); }
ZevazeResult bank_00_C61C_M1X1(CpuContext *ctx) { return level_ramp(ctx, __func__); }
