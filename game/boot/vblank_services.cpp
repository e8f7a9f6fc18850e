// The V-blank upload services that the NMI handler runs when the main loop has finished its
// frame: sprites, palette, sprite graphics, status-layer text, VRAM byte patches and the VRAM
// transfer queue. Each drives DMA channel 0 (or the VRAM port) through the console's
// registers, so the channel and the ports are left as the game expects.
//
// Cycle charges: each routine's instructions are worked out from its steps (the register
// widths, the stores and their order are given; the routines' ROM extents fix the lengths),
// and every block is charged the exact sum of that instruction list, written next to it. The
// lists of $824F, $8364, $840A and $8470 fill their ROM extents exactly; those of $81AC and of
// the fill mode of $84E0 are the closest reading of their steps. Only the steps are known, so
// the blocks written as a summary (marked "est.") are estimates. Block heads inside these
// routines check the watchdog without a deadline yield (ZV_BLOCK_WATCH): their ROM addresses
// follow from the worked-out lists, not from the ROM. D = 0 on entry for all of them (the NMI
// handler's and the veneers' convention), so no direct-page extra. In ROM address order:
//   $81AC OAM upload            $8364 sprite-graphics upload   $8470 VRAM byte patches
//   $824F CGRAM upload          $840A status-layer text        $84E0 VRAM transfer queue
#include "game/cpu_ops.h"
#include "game/routines.h"

// ---- $81AC: OAM upload ----
// Sends oam_buffer ($0200-$041F) to OAM: in buffer order when oam_upload_mode (DP $50) is 0,
// else sprites 0-63, 112-115, the six blocks of $0AC0-$0ACA, then 116-127 and the high table.
// Then OBSEL := obsel_shadow (DP $4F). Leaves 8-bit registers. Body: 16-bit A, 8-bit X/Y.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult oam_upload(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0081AC, 0));
  // [$81AC] REP #$20 (3) STZ $2102 (5) LDA #$0400 (3) STA $4300 (5) LDY #$01 (2) LDX #$00 (2)
  //         STX $4304 (4) LDX $50 (3) BNE (2) = 29
  ZV_CHARGE(29);
  op_rep(ctx, 0x20);
  abs16w(ctx, 0x2102, 0x0000);
  op_lda(ctx, 0x0400);
  abs16w(ctx, 0x4300, ctx->a);
  op_ldy(ctx, 0x01);  // MDMAEN's value for every start below
  op_ldx(ctx, 0x00);
  abs8w(ctx, 0x4304, (uint8_t)ctx->x);
  op_ldx(ctx, dp8(ctx, 0x50));
  OP_BRANCH(!ctx->flag_z, block_order);
  // LDA #$0200 (3) STA $4302 (5) LDA #$0220 (3) STA $4305 (5) STY $420B (4) BRA (3) = 23
  ZV_CHARGE(23);
  op_lda(ctx, 0x0200);
  abs16w(ctx, 0x4302, ctx->a);
  op_lda(ctx, 0x0220);
  abs16w(ctx, 0x4305, ctx->a);
  abs8w(ctx, 0x420B, (uint8_t)ctx->y);
  goto obsel;

block_order:
  // est. LDA #$0200 (3) STA $4302 (5) LDA #$0100 (3) STA $4305 (5) STY $420B (4)
  // LDA #$03C0 (3) STA $4302 (5) LDX #$10 (2) STX $4305 (4) STY $420B (4)
  // LDX #$20 (2) 6 x (LDA $0ACn (5) STA $4302 (5) STX $4305 (4) STY $420B (4))
  // LDA #$03D0 (3) STA $4302 (5) LDX #$50 (2) STX $4305 (4) STY $420B (4) = 166
  ZV_BLOCK_WATCH(166);
  op_lda(ctx, 0x0200);
  abs16w(ctx, 0x4302, ctx->a);
  op_lda(ctx, 0x0100);
  abs16w(ctx, 0x4305, ctx->a);
  abs8w(ctx, 0x420B, (uint8_t)ctx->y);
  op_lda(ctx, 0x03C0);
  abs16w(ctx, 0x4302, ctx->a);
  op_ldx(ctx, 0x10);
  abs8w(ctx, 0x4305, (uint8_t)ctx->x);
  abs8w(ctx, 0x420B, (uint8_t)ctx->y);
  op_ldx(ctx, 0x20);
  for (uint16_t ptr = 0x0AC0; ptr <= 0x0ACA; ptr += 2) {
    op_lda(ctx, abs16(ctx, ptr));
    abs16w(ctx, 0x4302, ctx->a);
    abs8w(ctx, 0x4305, (uint8_t)ctx->x);
    abs8w(ctx, 0x420B, (uint8_t)ctx->y);
  }
  op_lda(ctx, 0x03D0);
  abs16w(ctx, 0x4302, ctx->a);
  op_ldx(ctx, 0x50);
  abs8w(ctx, 0x4305, (uint8_t)ctx->x);
  abs8w(ctx, 0x420B, (uint8_t)ctx->y);

obsel:
  // [$8247] LDX $4F (3) STX $2101 (4) SEP #$30 (3) RTS (6) = 16
  ZV_BLOCK_WATCH(16);
  op_ldx(ctx, dp8(ctx, 0x4F));
  abs8w(ctx, 0x2101, (uint8_t)ctx->x);
  op_sep(ctx, 0x30);
  ZV_RTS(0x00824E);
}
ZevazeResult bank_00_81AC_M0X1(CpuContext *ctx) { return oam_upload(ctx, __func__); }
ZevazeResult bank_00_81AC_M1X1(CpuContext *ctx) { return oam_upload(ctx, __func__); }

// ---- $824F: CGRAM upload ----
// palette_upload_request (DP $98): 0 = nothing; 1 = the whole cgram_buffer ($0500, 512 bytes)
// to CGRAM, request kept; 2 or more = the byte at $0E26 into CGRAM bytes 0-255, then the
// request counts down. The caller's P is restored. Body: 8-bit A, 16-bit X/Y.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult cgram_upload(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00824F, 0));
  // [$824F] PHP (3) SEP #$20 (3) REP #$10 (3) LDA $98 (3) BEQ (2) = 14
  ZV_CHARGE(14);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  op_lda(ctx, dp8(ctx, 0x98));
  OP_BRANCH(ctx->flag_z, done);
  // [$8258] DEC A (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_dec_a(ctx);
  OP_BRANCH(!ctx->flag_z, fill);
  // [$825B] LDX #$2200 (3) STX $4300 (5) LDX #$0500 (3) STX $4302 (5) STZ $4304 (4)
  //         LDX #$0200 (3) STX $4305 (5) STZ $2121 (4) LDA #$01 (2) STA $420B (4) BRA (3) = 41
  ZV_CHARGE(41);
  op_ldx(ctx, 0x2200);
  abs16w(ctx, 0x4300, ctx->x);
  op_ldx(ctx, 0x0500);
  abs16w(ctx, 0x4302, ctx->x);
  abs8w(ctx, 0x4304, 0x00);
  op_ldx(ctx, 0x0200);
  abs16w(ctx, 0x4305, ctx->x);
  abs8w(ctx, 0x2121, 0x00);
  op_lda(ctx, 0x01);
  abs8w(ctx, 0x420B, (uint8_t)ctx->a);
  goto done;

fill:
  // [$827A] LDX #$2208 (3) STX $4300 (5) LDX #$0E26 (3) STX $4302 (5) STZ $4304 (4)
  //         LDX #$0100 (3) STX $4305 (5) STZ $2121 (4) LDA #$01 (2) STA $420B (4) DEC $98 (5) = 43
  ZV_BLOCK_WATCH(43);
  op_ldx(ctx, 0x2208);
  abs16w(ctx, 0x4300, ctx->x);
  op_ldx(ctx, 0x0E26);
  abs16w(ctx, 0x4302, ctx->x);
  abs8w(ctx, 0x4304, 0x00);
  op_ldx(ctx, 0x0100);
  abs16w(ctx, 0x4305, ctx->x);
  abs8w(ctx, 0x2121, 0x00);
  op_lda(ctx, 0x01);
  abs8w(ctx, 0x420B, (uint8_t)ctx->a);
  dp8w(ctx, 0x98, (uint8_t)op_dec(ctx, dp8(ctx, 0x98)));

done:
  // [$8299] PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00829A);
}
ZevazeResult bank_00_824F_M1X0(CpuContext *ctx) { return cgram_upload(ctx, __func__); }
ZevazeResult bank_00_824F_M1X1(CpuContext *ctx) { return cgram_upload(ctx, __func__); }

// ---- $8364: sprite-graphics upload ----
// Sends the DP $92 entries of sprite_graphics_uploads, each as two VRAM rows 256 words apart
// (the second row's source follows the first), then clears DP $92. The caller's P is
// restored. The index is 8-bit, so a count above 4 walks the tables on (X = 8, 10, ...), and
// a count of n runs n entries (the loop counts Y down to 0). Body: 16-bit A, 8-bit X/Y; Y is
// kept on the stack while it carries the source bank.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult sprite_graphics_upload(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x008364, 0));
  // [$8364] PHP (3) REP #$20 (3) SEP #$10 (3) LDY $92 (3) BEQ (2) = 14
  ZV_CHARGE(14);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  op_ldy(ctx, dp8(ctx, 0x92));
  OP_BRANCH(ctx->flag_z, done);
  // [$836D] LDX #$80 (2) STX $2115 (4) LDA #$1801 (3) STA $4300 (5) LDX #$00 (2) = 16
  ZV_CHARGE(16);
  op_ldx(ctx, 0x80);
  abs8w(ctx, 0x2115, (uint8_t)ctx->x);
  op_lda(ctx, 0x1801);
  abs16w(ctx, 0x4300, ctx->a);
  op_ldx(ctx, 0x00);
entry:
  // [$837A] PHY (3) LDA $0AF8,X (5) STA $4302 (5) LDY $0AF0,X (4) STY $4304 (4)
  //         LDA $0AE8,X (5) STA $2116 (5) LDA $0AE0,X (5) STA $4305 (5) LDY #$01 (2)
  //         STY $420B (4) LDA $0AE8,X (5) CLC (2) ADC #$0100 (3) STA $2116 (5)
  //         LDA $0AE0,X (5) STA $4305 (5) STY $420B (4) INX (2) INX (2) PLY (4) DEY (2)
  //         BNE (2) = 88, plus 1 per indexed read that crosses a page
  ZV_BLOCK_WATCH(88);
  op_phy(ctx);
  zv_index_cycle(ctx, 0x0AF8, ctx->x);
  op_lda(ctx, abs16(ctx, (uint16_t)(0x0AF8 + ctx->x)));
  abs16w(ctx, 0x4302, ctx->a);
  zv_index_cycle(ctx, 0x0AF0, ctx->x);
  op_ldy(ctx, abs8(ctx, (uint16_t)(0x0AF0 + ctx->x)));
  abs8w(ctx, 0x4304, (uint8_t)ctx->y);
  zv_index_cycle(ctx, 0x0AE8, ctx->x);
  op_lda(ctx, abs16(ctx, (uint16_t)(0x0AE8 + ctx->x)));
  abs16w(ctx, 0x2116, ctx->a);
  zv_index_cycle(ctx, 0x0AE0, ctx->x);
  op_lda(ctx, abs16(ctx, (uint16_t)(0x0AE0 + ctx->x)));
  abs16w(ctx, 0x4305, ctx->a);
  op_ldy(ctx, 0x01);
  abs8w(ctx, 0x420B, (uint8_t)ctx->y);
  zv_index_cycle(ctx, 0x0AE8, ctx->x);
  op_lda(ctx, abs16(ctx, (uint16_t)(0x0AE8 + ctx->x)));
  op_clc(ctx);
  op_adc(ctx, 0x0100);
  abs16w(ctx, 0x2116, ctx->a);
  zv_index_cycle(ctx, 0x0AE0, ctx->x);
  op_lda(ctx, abs16(ctx, (uint16_t)(0x0AE0 + ctx->x)));
  abs16w(ctx, 0x4305, ctx->a);
  abs8w(ctx, 0x420B, (uint8_t)ctx->y);
  op_inx(ctx);
  op_inx(ctx);
  op_ply(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_z, entry);

done:
  // [$83B1] STY $92 (3) PLP (4) RTS (6) = 13
  ZV_BLOCK_WATCH(13);
  dp8w(ctx, 0x92, (uint8_t)ctx->y);
  op_plp(ctx);
  ZV_RTS(0x0083B4);
}
ZevazeResult bank_00_8364_M0X1(CpuContext *ctx) { return sprite_graphics_upload(ctx, __func__); }
ZevazeResult bank_00_8364_M1X0(CpuContext *ctx) { return sprite_graphics_upload(ctx, __func__); }
ZevazeResult bank_00_8364_M1X1(CpuContext *ctx) { return sprite_graphics_upload(ctx, __func__); }

// ---- $840A: status-layer text upload ----
// While status_layer_mode (DP $5F) is non-zero, sends status_text_buffer to the low bytes of
// the BG3 map: mode 4 the race form ($0A16-$0A5A to $7456-$749A, then the marker word $0AD4
// to $74A7), any other mode all 128 bytes to $7440-$74BF. Leaves 8-bit registers. Body: 8-bit
// A, 16-bit X/Y.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult status_text_upload(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00840A, 0));
  // [$840A] REP #$10 (3) LDA $5F (3) BEQ (2) = 8
  ZV_CHARGE(8);
  op_rep(ctx, 0x10);
  op_lda(ctx, dp8(ctx, 0x5F));
  OP_BRANCH(ctx->flag_z, done);
  // [$8410] CMP #$04 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x04);
  OP_BRANCH(!ctx->flag_z, whole);
  // [$8414] STZ $2115 (4) LDX #$7456 (3) STX $2116 (5) LDX #$1800 (3) STX $4300 (5)
  //         LDX #$0A16 (3) STX $4302 (5) STZ $4304 (4) LDX #$0045 (3) STX $4305 (5)
  //         LDA #$01 (2) STA $420B (4) LDA #$80 (2) STA $2115 (4) LDX #$74A7 (3)
  //         STX $2116 (5) LDX $0AD4 (5) STX $2118 (5) BRA (3) = 73
  ZV_CHARGE(73);
  abs8w(ctx, 0x2115, 0x00);
  op_ldx(ctx, 0x7456);
  abs16w(ctx, 0x2116, ctx->x);
  op_ldx(ctx, 0x1800);
  abs16w(ctx, 0x4300, ctx->x);
  op_ldx(ctx, 0x0A16);
  abs16w(ctx, 0x4302, ctx->x);
  abs8w(ctx, 0x4304, 0x00);
  op_ldx(ctx, 0x0045);
  abs16w(ctx, 0x4305, ctx->x);
  op_lda(ctx, 0x01);
  abs8w(ctx, 0x420B, (uint8_t)ctx->a);
  op_lda(ctx, 0x80);
  abs8w(ctx, 0x2115, (uint8_t)ctx->a);
  op_ldx(ctx, 0x74A7);
  abs16w(ctx, 0x2116, ctx->x);
  op_ldx(ctx, abs16(ctx, 0x0AD4));
  abs16w(ctx, 0x2118, ctx->x);
  goto done;

whole:
  // [$844A] STZ $2115 (4) LDX #$7440 (3) STX $2116 (5) LDX #$1800 (3) STX $4300 (5)
  //         LDX #$0A00 (3) STX $4302 (5) STZ $4304 (4) LDX #$0080 (3) STX $4305 (5)
  //         LDA #$01 (2) STA $420B (4) = 46
  ZV_BLOCK_WATCH(46);
  abs8w(ctx, 0x2115, 0x00);
  op_ldx(ctx, 0x7440);
  abs16w(ctx, 0x2116, ctx->x);
  op_ldx(ctx, 0x1800);
  abs16w(ctx, 0x4300, ctx->x);
  op_ldx(ctx, 0x0A00);
  abs16w(ctx, 0x4302, ctx->x);
  abs8w(ctx, 0x4304, 0x00);
  op_ldx(ctx, 0x0080);
  abs16w(ctx, 0x4305, ctx->x);
  op_lda(ctx, 0x01);
  abs8w(ctx, 0x420B, (uint8_t)ctx->a);

done:
  // [$846D] SEP #$30 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  op_sep(ctx, 0x30);
  ZV_RTS(0x00846F);
}
ZevazeResult bank_00_840A_M1X0(CpuContext *ctx) { return status_text_upload(ctx, __func__); }
ZevazeResult bank_00_840A_M1X1(CpuContext *ctx) { return status_text_upload(ctx, __func__); }

// ---- $8470: VRAM byte patches ----
// When vram_patch_request (DP $9E) is set: clears it and writes the four groups of
// $0EC0-$0ED3 (2, 4, 4 and 2 tile bytes) into the low bytes of VRAM words from each group's
// address. Leaves 8-bit registers. Body: 16-bit A, 8-bit X/Y.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult vram_byte_patches(CpuContext *ctx, const char *name) {
  static const struct { uint16_t at; uint8_t count; } kGroups[4] = {
      {0x0EC0, 2}, {0x0EC4, 4}, {0x0ECA, 4}, {0x0ED0, 2}};
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x008470, 0));
  // [$8470] REP #$20 (3) LDX $9E (3) BEQ (2) = 8
  ZV_CHARGE(8);
  op_rep(ctx, 0x20);
  op_ldx(ctx, dp8(ctx, 0x9E));
  OP_BRANCH(ctx->flag_z, done);
  // The four groups' address words and their 2, 4, 4 and 2 bytes:
  // est. [$8476] LDX #$00 (2) STX $9E (3) STX $2115 (4) 4 x (LDA $0EC0 (5) STA $2116 (5))
  //         12 x (LDX $0EC2 (4) STX $2118 (4)) = 145
  ZV_CHARGE(145);
  op_ldx(ctx, 0x00);
  dp8w(ctx, 0x9E, (uint8_t)ctx->x);
  abs8w(ctx, 0x2115, (uint8_t)ctx->x);
  for (int g = 0; g < 4; g++) {
    op_lda(ctx, abs16(ctx, kGroups[g].at));
    abs16w(ctx, 0x2116, ctx->a);
    for (int i = 0; i < kGroups[g].count; i++) {
      op_ldx(ctx, abs8(ctx, (uint16_t)(kGroups[g].at + 2 + i)));
      abs8w(ctx, 0x2118, (uint8_t)ctx->x);
    }
  }

done:
  // [$84DD] SEP #$30 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  op_sep(ctx, 0x30);
  ZV_RTS(0x0084DF);
}
ZevazeResult bank_00_8470_M0X1(CpuContext *ctx) { return vram_byte_patches(ctx, __func__); }
ZevazeResult bank_00_8470_M1X1(CpuContext *ctx) { return vram_byte_patches(ctx, __func__); }

// ---- $84E0: VRAM transfer-queue drain ----
// DP $9F = n (1-8): transfer entries k = n..1 at $0420 + the ROM offset $00:851C + k, each a
// DMA to VMDATAL/H; $80 + n: fill entries at $0420 + $00:855D + k, each writing its fill byte
// (staged in DP $00) into the high bytes of count VRAM words. Then DP $9F := 0 and the
// caller's P is restored. The counter is the 8-bit X: a transfer count above 8 reads offsets
// past the table, and a fill request of $80 (no entries) writes no register. The fill
// code lies between the two offset tables. Body: 16-bit A, 8-bit X/Y.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult vram_queue_drain(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0084E0, 0));
  // [$84E0] PHP (3) REP #$20 (3) SEP #$10 (3) LDX $9F (3) BEQ (2) = 14
  ZV_CHARGE(14);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  op_ldx(ctx, dp8(ctx, 0x9F));
  OP_BRANCH(ctx->flag_z, done);
  // [$84E9] BMI (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_n, fill);
  // [$84EB] LDY #$80 (2) STY $2115 (4) LDA #$1801 (3) STA $4300 (5) = 14
  ZV_CHARGE(14);
  op_ldy(ctx, 0x80);
  abs8w(ctx, 0x2115, (uint8_t)ctx->y);
  op_lda(ctx, 0x1801);
  abs16w(ctx, 0x4300, ctx->a);
transfer:
  // [$84F6] LDY $851C,X (4) LDA $0420,Y (5) STA $2116 (5) LDA $0422,Y (5) STA $4302 (5)
  //         LDA $0424,Y (5) STA $4304 (5) LDA $0426,Y (5) STA $4305 (5) LDY #$01 (2)
  //         STY $420B (4) DEX (2) BNE (2) = 54, plus 1 per indexed read that crosses a page
  ZV_BLOCK_WATCH(54);
  zv_index_cycle(ctx, 0x851C, ctx->x);
  op_ldy(ctx, cpu_read8(ctx, 0x00, (uint16_t)(0x851C + ctx->x)));
  zv_index_cycle(ctx, 0x0420, ctx->y);
  op_lda(ctx, abs16(ctx, (uint16_t)(0x0420 + ctx->y)));
  abs16w(ctx, 0x2116, ctx->a);
  zv_index_cycle(ctx, 0x0422, ctx->y);
  op_lda(ctx, abs16(ctx, (uint16_t)(0x0422 + ctx->y)));
  abs16w(ctx, 0x4302, ctx->a);
  zv_index_cycle(ctx, 0x0424, ctx->y);
  op_lda(ctx, abs16(ctx, (uint16_t)(0x0424 + ctx->y)));
  abs16w(ctx, 0x4304, ctx->a);
  zv_index_cycle(ctx, 0x0426, ctx->y);
  op_lda(ctx, abs16(ctx, (uint16_t)(0x0426 + ctx->y)));
  abs16w(ctx, 0x4305, ctx->a);
  op_ldy(ctx, 0x01);
  abs8w(ctx, 0x420B, (uint8_t)ctx->y);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_z, transfer);
  goto clear;

fill:
  // [$8525] TXA (2) AND #$007F (3) TAX (2) BEQ (2) = 9
  ZV_BLOCK_WATCH(9);
  op_txa(ctx);
  op_and(ctx, 0x007F);
  op_tax(ctx);
  OP_BRANCH(ctx->flag_z, clear);
  // LDY #$80 (2) STY $2115 (4) LDA #$1908 (3) STA $4300 (5) STZ $4302 (5) STZ $4303 (5) = 24
  ZV_CHARGE(24);
  op_ldy(ctx, 0x80);
  abs8w(ctx, 0x2115, (uint8_t)ctx->y);
  op_lda(ctx, 0x1908);
  abs16w(ctx, 0x4300, ctx->a);
  abs16w(ctx, 0x4302, 0x0000);
  abs16w(ctx, 0x4303, 0x0000);
fill_entry:
  // LDY $855D,X (4) LDA $0420,Y (5) STA $2116 (5) LDA $0422,Y (5) AND #$00FF (3)
  // STA $4305 (5) LDA $0423,Y (5) STA $00 (4) LDY #$01 (2) STY $420B (4) DEX (2) BNE (2)
  // = 46, plus 1 per indexed read that crosses a page
  ZV_BLOCK_WATCH(46);
  zv_index_cycle(ctx, 0x855D, ctx->x);
  op_ldy(ctx, cpu_read8(ctx, 0x00, (uint16_t)(0x855D + ctx->x)));
  zv_index_cycle(ctx, 0x0420, ctx->y);
  op_lda(ctx, abs16(ctx, (uint16_t)(0x0420 + ctx->y)));
  abs16w(ctx, 0x2116, ctx->a);
  zv_index_cycle(ctx, 0x0422, ctx->y);
  op_lda(ctx, abs16(ctx, (uint16_t)(0x0422 + ctx->y)));
  op_and(ctx, 0x00FF);
  abs16w(ctx, 0x4305, ctx->a);
  zv_index_cycle(ctx, 0x0423, ctx->y);
  op_lda(ctx, abs16(ctx, (uint16_t)(0x0423 + ctx->y)));
  dp16w(ctx, 0x00, ctx->a);
  op_ldy(ctx, 0x01);
  abs8w(ctx, 0x420B, (uint8_t)ctx->y);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_z, fill_entry);
  ZV_CHARGE(3);  // BRA $8519 (3)
  goto clear;

clear:
  // [$8519] STX $9F (3) = 3, then the exit block
  ZV_BLOCK_WATCH(3);
  dp8w(ctx, 0x9F, (uint8_t)ctx->x);

done:
  // [$851B] PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00851C);
}
ZevazeResult bank_00_84E0_M0X1(CpuContext *ctx) { return vram_queue_drain(ctx, __func__); }
ZevazeResult bank_00_84E0_M1X1(CpuContext *ctx) { return vram_queue_drain(ctx, __func__); }
