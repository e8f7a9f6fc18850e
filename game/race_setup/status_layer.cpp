// Race VRAM set-up: the BG3 status text layer (registers, characters, tile map, the start
// contents of status_text_buffer, the fixed labels of the status rows by race type) and the
// player machine's graphics in the sprite area.
//
// Cycle charges: per-block estimates of instruction sequences worked out from the routines'
// steps (only the returns' addresses are fixed), so loop heads and branch targets check the
// watchdog only and the call sites follow from those sequences.
// In ROM address order: $A6A3, $D20A.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kStatusTextBuffer = 0x0A00, kStatusWord = 0x0AD4, kStatusTextSource = 0xEC00,
  kStatusColourA = 0x0E22, kStatusColourB = 0x0E23, kOamHighSprites20 = 0x0405,
  kObselShadowDp = 0x4F, kMachineGfxBase = 0x08, kSpriteScratchDp = 0x08,
  kMachineBlock = 0xFF85, kMachineTransfers = 0xFF8C, kMachineExtraOffsets = 0xFFB0,
};

// LDA #v ; STA reg (8-bit A).
inline void set_reg(CpuContext *ctx, uint16_t reg, uint8_t v) {
  op_lda(ctx, v);
  abs8w(ctx, reg, v);
}
// LDA #vram ; STA $2116 with a 16-bit accumulator.
inline void set_vmadd16(CpuContext *ctx, uint16_t vram) {
  op_lda(ctx, vram);
  abs16w(ctx, 0x2116, vram);
}
// LDX #v ; STX $2115 (8-bit index).
inline void set_vmain(CpuContext *ctx, uint8_t v) {
  op_ldx(ctx, v);
  abs8w(ctx, 0x2115, v);
}
// LDA #$01 ; STA $420B: the channel-0 transfer.
inline void start_dma(CpuContext *ctx) { set_reg(ctx, 0x420B, 0x01); }

}  // namespace

// ---- $A6A3: BG3 status text layer ----
ZevazeResult bank_00_A6A3_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A6A3);
  // est. PHP (3) SEP #$30 (3) LDA #$74 (2) STA $2109 (4) LDA #$07 (2) STA $210C (4) STZ $2111 (4)
  // STZ $2111 (4) STZ $2112 (4) STZ $2112 (4) REP #$20 (3) LDX #$80 (2) STX $2115 (4)
  // LDA #$7000 (3) STA $2116 (5) LDA #$A78F (3) JSR $86DF (6) = 60
  ZV_CHARGE(60);
  op_php(ctx);
  op_sep(ctx, 0x30);
  set_reg(ctx, 0x2109, 0x74);
  set_reg(ctx, 0x210C, 0x07);
  abs8w(ctx, 0x2111, 0x00);
  abs8w(ctx, 0x2111, 0x00);
  abs8w(ctx, 0x2112, 0x00);
  abs8w(ctx, 0x2112, 0x00);
  op_rep(ctx, 0x20);
  set_vmain(ctx, 0x80);
  set_vmadd16(ctx, 0x7000);
  op_lda(ctx, 0xA78F);
  ZV_JSR_WATCH(0x00A6CC, 0x0086DF, bank_00_86DF);
  // LDA #$7C00 (3) STA $2116 (5) LDA #$A796 (3) JSR $86DF (6) = 17
  ZV_CHARGE(17);
  set_vmadd16(ctx, 0x7C00);
  op_lda(ctx, 0xA796);
  ZV_JSR_WATCH(0x00A6D8, 0x0086DF, bank_00_86DF);
  // LDA #$2100 (3) STA $0AD4 (5) STA $00 (4) LDX #$80 (2) STX $2115 (4) LDA #$7400 (3)
  // STA $2116 (5) LDA #$A7A4 (3) JSR $86DF (6) = 35
  ZV_CHARGE(35);
  op_lda(ctx, 0x2100);
  abs16w(ctx, kStatusWord, 0x2100);
  zv_dp_cycle(ctx);
  dp16w(ctx, 0x00, 0x2100);
  set_vmain(ctx, 0x80);
  set_vmadd16(ctx, 0x7400);
  op_lda(ctx, 0xA7A4);
  ZV_JSR_WATCH(0x00A6F1, 0x0086DF, bank_00_86DF);
  // LDX #$00 (2) STX $2115 (4) LDA #$7400 (3) STA $2116 (5) LDA #$A7AB (3) JSR $86DF (6) = 23
  ZV_CHARGE(23);
  set_vmain(ctx, 0x00);
  set_vmadd16(ctx, 0x7400);
  op_lda(ctx, 0xA7AB);
  ZV_JSR_WATCH(0x00A702, 0x0086DF, bank_00_86DF);
  // LDX #$80 (2) STX $2115 (4) LDA #$7440 (3) STA $2116 (5) LDA #$A79D (3) JSR $86DF (6) = 23
  ZV_CHARGE(23);
  set_vmain(ctx, 0x80);
  set_vmadd16(ctx, 0x7440);
  op_lda(ctx, 0xA79D);
  ZV_JSR_WATCH(0x00A713, 0x0086DF, bank_00_86DF);
  // SEP #$20 (3) LDY #$7F (2) = 5
  ZV_CHARGE(5);
  op_sep(ctx, 0x20);
  op_ldy(ctx, 0x7F);
  for (;;) {
    // TYA (2) ASL A (2) TAX (2) LDA $0AEC00,X (5) STA $0A00,Y (5) DEY (2) BPL (2) = 20
    ZV_BLOCK_WATCH(20);
    op_tya(ctx);
    op_asl_a(ctx);
    op_tax(ctx);
    op_lda(ctx, rd8(ctx, ea_longx(ctx, a24(0x0A, kStatusTextSource))));
    wr8(ctx, ea_absy(ctx, kStatusTextBuffer), (uint8_t)ctx->a);
    op_dey(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // LDA $58 (3) BNE (2) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kRaceTypeDp));
  OP_BRANCH(!ctx->flag_z, race_labels);
  // JSR $AB00 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00A72B, 0x00AB00, bank_00_AB00);
  // LDA #$25 (2) STA $0AD5 (4) LDA #$8A (2) STA $0AD4 (4) JMP (3) = 15
  ZV_CHARGE(15);
  set_reg(ctx, kStatusWord + 1, 0x25);
  set_reg(ctx, kStatusWord, 0x8A);
  goto colours;
race_labels:
  // REP #$20 (3) LDA #$7462 (3) STA $2116 (5) LDA #$A7B2 (3) JSR $86DF (6) = 20
  ZV_BLOCK_WATCH(20);
  op_rep(ctx, 0x20);
  set_vmadd16(ctx, 0x7462);
  op_lda(ctx, 0xA7B2);
  ZV_JSR_WATCH(0x00A746, 0x0086DF, bank_00_86DF);
  // LDA #$7482 (3) STA $2116 (5) LDA #$A7B9 (3) JSR $86DF (6) = 17
  ZV_CHARGE(17);
  set_vmadd16(ctx, 0x7482);
  op_lda(ctx, 0xA7B9);
  ZV_JSR_WATCH(0x00A752, 0x0086DF, bank_00_86DF);
  // LDA #$74A2 (3) STA $2116 (5) LDA #$A7C0 (3) JSR $86DF (6) = 17
  ZV_CHARGE(17);
  set_vmadd16(ctx, 0x74A2);
  op_lda(ctx, 0xA7C0);
  ZV_JSR_WATCH(0x00A75E, 0x0086DF, bank_00_86DF);
  // SEP #$20 (3) LDA #$27 (2) STA $0A24 (4) INC A (2) STA $0A25 (4) INC A (2) STA $0A26 (4)
  // INC A (2) STA $0A43 (4) INC A (2) STA $0A46 (4) JSR $AB4A (6) = 39
  ZV_CHARGE(39);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x27);
  static const uint16_t kLabelCells[5] = {0x0A24, 0x0A25, 0x0A26, 0x0A43, 0x0A46};
  for (int i = 0; i < 5; i++) {
    if (i) op_inc_a(ctx);
    abs8w(ctx, kLabelCells[i], (uint8_t)ctx->a);
  }
  ZV_JSR_WATCH(0x00A778, 0x00AB4A, bank_00_AB4A);
  // LDA #$FC (2) STA $0405 (4) = 6
  ZV_CHARGE(6);
  set_reg(ctx, kOamHighSprites20, 0xFC);
colours:
  // LDA #$B0 (2) STA $0E22 (4) LDA #$EF (2) STA $0E23 (4) JSR $AA35 (6) = 18
  ZV_BLOCK_WATCH(18);
  set_reg(ctx, kStatusColourA, 0xB0);
  set_reg(ctx, kStatusColourB, 0xEF);
  ZV_JSR_WATCH(0x00A78A, 0x00AA35, bank_00_AA35);
  // PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00A78E);
}

// ---- $D20A: player machine graphics ----
// The sprite base at VRAM word $4000; the machine's graphics from bank $08 + vehicle_choice
// (a block, then twelve transfers continuing from $FC00), and for machines 0 and 2 ten 64-byte
// pieces from banks $09 and $0B.
ZevazeResult bank_00_D20A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D20A);
  // est. PHP (3) SEP #$30 (3) PEA $0002 (5) PLB (4) LDA #$02 (2) STA $4F (3) LDA #$80 (2)
  // STA $2115 (4) LDA #$00 (2) STA $2116 (4) LDA #$4A (2) STA $2117 (4) LDX #$06 (2) = 40
  ZV_CHARGE(40);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_pea(ctx, 0x0002);
  op_plb(ctx);
  op_lda(ctx, 0x02);
  zv_dp_cycle(ctx);
  dp8w(ctx, kObselShadowDp, 0x02);
  set_reg(ctx, 0x2115, 0x80);
  set_reg(ctx, 0x2116, 0x00);
  set_reg(ctx, 0x2117, 0x4A);
  op_ldx(ctx, 0x06);
  for (;;) {
    // LDA $FF85,X (4) STA $4300,X (5) DEX (2) BPL (2) = 13
    ZV_BLOCK_WATCH(13);
    zv_index_cycle(ctx, kMachineBlock, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kMachineBlock)));
    wr8(ctx, ea_absx(ctx, 0x4300), (uint8_t)ctx->a);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // LDA $52 (3) CLC (2) ADC #$08 (2) STA $4304 (4) LDA #$01 (2) STA $420B (4) STZ $4302 (4)
  // LDA #$FC (2) STA $4303 (4) LDX #$00 (2) = 29
  ZV_CHARGE(29);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kVehicleChoiceDp));
  op_clc(ctx);
  op_adc(ctx, kMachineGfxBase);
  abs8w(ctx, 0x4304, (uint8_t)ctx->a);
  start_dma(ctx);
  abs8w(ctx, 0x4302, 0x00);
  set_reg(ctx, 0x4303, 0xFC);
  op_ldx(ctx, 0x00);
  for (;;) {
    // LDA $FF8C,X (4) STA $2116 (4) LDA $FF8D,X (4) STA $2117 (4) LDA $FF8E,X (4)
    // STA $4305 (4) STZ $4306 (4) LDA #$01 (2) STA $420B (4) INX (2) INX (2) INX (2)
    // CPX #$24 (2) BNE (2) = 44
    ZV_BLOCK_WATCH(44);
    for (int k = 0; k < 3; k++) {
      zv_index_cycle(ctx, (uint16_t)(kMachineTransfers + k), ctx->x);
      op_lda(ctx, rd8(ctx, ea_absx(ctx, (uint16_t)(kMachineTransfers + k))));
      abs8w(ctx, k == 0 ? 0x2116 : k == 1 ? 0x2117 : 0x4305, (uint8_t)ctx->a);
    }
    abs8w(ctx, 0x4306, 0x00);
    start_dma(ctx);
    op_inx(ctx);
    op_inx(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x24);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // LDA $52 (3) LSR A (2) BCS (2) = 7
  ZV_CHARGE(7);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kVehicleChoiceDp));
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, done);
  // CLC (2) ADC #$FC (2) STA $09 (3) STZ $08 (3) LDA #$09 (2) STA $4304 (4) LDY #$40 (2)
  // LDX #$00 (2) = 20
  ZV_CHARGE(20);
  op_clc(ctx);
  op_adc(ctx, 0xFC);
  zv_dp_cycle(ctx);
  dp8w(ctx, kSpriteScratchDp + 1, (uint8_t)ctx->a);
  zv_dp_cycle(ctx);
  dp8w(ctx, kSpriteScratchDp, 0x00);
  set_reg(ctx, 0x4304, 0x09);
  op_ldy(ctx, 0x40);
  op_ldx(ctx, 0x00);
  for (;;) {
    // LDA #$C0 (2) STA $2116 (4) STY $2117 (4) REP #$20 (3) LDA $FFB0,X (5) CLC (2)
    // ADC $08 (4) STA $4302 (5) LDA #$0040 (3) STA $4305 (5) SEP #$20 (3) LDA #$01 (2)
    // STA $420B (4) INY (2) INX (2) INX (2) CPX #$10 (2) BNE (2) = 56
    ZV_BLOCK_WATCH(56);
    set_reg(ctx, 0x2116, 0xC0);
    abs8w(ctx, 0x2117, (uint8_t)ctx->y);
    op_rep(ctx, 0x20);
    zv_index_cycle(ctx, kMachineExtraOffsets, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, kMachineExtraOffsets)));
    op_clc(ctx);
    zv_dp_cycle(ctx);
    op_adc(ctx, dp16(ctx, kSpriteScratchDp));
    abs16w(ctx, 0x4302, ctx->a);
    op_lda(ctx, 0x0040);
    abs16w(ctx, 0x4305, 0x0040);
    op_sep(ctx, 0x20);
    start_dma(ctx);
    op_iny(ctx);
    op_inx(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x10);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // LDA #$0B (2) STA $4304 (4) LDA #$40 (2) STA $4305 (4) STZ $4306 (4) LDA #$C0 (2)
  // STA $2116 (4) LDA #$48 (2) STA $2117 (4) STZ $4302 (4) LDA #$FC (2) STA $4303 (4)
  // LDA #$01 (2) STA $420B (4) STZ $4302 (4) LDA #$FE (2) STA $4303 (4) LDA #$40 (2)
  // STA $4305 (4) LDA #$C0 (2) STA $2116 (4) LDA #$49 (2) STA $2117 (4) LDA #$01 (2)
  // STA $420B (4) = 78
  ZV_CHARGE(78);
  set_reg(ctx, 0x4304, 0x0B);
  set_reg(ctx, 0x4305, 0x40);
  abs8w(ctx, 0x4306, 0x00);
  set_reg(ctx, 0x2116, 0xC0);
  set_reg(ctx, 0x2117, 0x48);
  abs8w(ctx, 0x4302, 0x00);
  set_reg(ctx, 0x4303, 0xFC);
  start_dma(ctx);
  // The transfer leaves the byte count at 0 and the source past $FC3F: both are set again so
  // that the last piece is 64 bytes from $FE00.
  abs8w(ctx, 0x4302, 0x00);
  set_reg(ctx, 0x4303, 0xFE);
  set_reg(ctx, 0x4305, 0x40);
  set_reg(ctx, 0x2116, 0xC0);
  set_reg(ctx, 0x2117, 0x49);
  start_dma(ctx);
done:
  // PLB (4) PLP (4) RTS (6) = 14
  ZV_BLOCK_WATCH(14);
  op_plb(ctx);
  op_plp(ctx);
  ZV_RTS(0x00D2CE);
}
