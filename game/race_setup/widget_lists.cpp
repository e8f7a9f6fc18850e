// Widget sprite lists: at each race start, the sprite entries {X, Y, tile, attribute} of the
// race-screen widget ($1C00-$1CDF) and its layout cells ($11E0-$11F7), all from bank-$02
// tables by the player's machine, with the sprite palette chosen by the race type. The three
// list writers (X/Y, packed tiles, whole entries) do the per-entry work.
//
// Cycle charges are per-block estimates. Loop heads at addresses of no known instruction
// boundary check the watchdog only; deadline yields happen at entries and known block heads. In ROM address order: $D71D, $D851, $D86E, $D8A3.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

inline void loop_head(CpuContext *ctx, uint32_t n) {
  WatchdogCheck();
  zv_charge(ctx, n);
}

// Bank-$02 tables (data bank $02).
enum {
  kLayoutBytes = 0xFC10, kUpperCounts = 0xFC1A, kLayoutE6 = 0xFC1E, kLayoutE8 = 0xFC20,
  kYBias = 0xFC24, kPackedCounts = 0xFC34, kPackedAddrs = 0xFC3C, kPackedOffsets = 0xFC44,
  kMiddleAddrs = 0xFC4C, kLowEntries = 0xFC50, kUpperEnds = 0xFD0A, kUpperEndsMachine2 = 0xFD2A,
};
enum { kMaskDp = 0x20, kOddDp = 0x22, kCountDp = 0x24, kYBiasDp = 0x26 };

}  // namespace

// ---- $D71D: widget sprite lists and layout cells ----
// Returns with 8-bit registers and the data bank $00.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult widget_lists(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00D71D, 0));
  // est. SEP #$30 (3) PEA $0002 (5) PLB (4) STZ $20 (3) LDA #$00 (2) LDX $58 (3) BNE (2) = 22
  ZV_CHARGE(22);
  for (int i = 0; i < 2; i++) zv_dp_cycle(ctx);
  op_sep(ctx, 0x30);
  op_pea(ctx, 0x0002);
  op_plb(ctx);
  dp8w(ctx, kMaskDp, 0x00);
  op_lda(ctx, 0x00);
  op_ldx(ctx, dp8(ctx, kRaceTypeDp));
  if (ctx->flag_z) {
    // est. LDA $52 (3) ASL A (2) = 5
    zv_charge(ctx, 5);
    zv_dp_cycle(ctx);
    op_lda(ctx, dp8(ctx, kVehicleChoiceDp));
    op_asl_a(ctx);
  } else {
    zv_cycle(ctx);
  }
  // est. ORA #$08 (2) STA $21 (3) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_ora(ctx, 0x08);
  dp8w(ctx, kMaskDp + 1, (uint8_t)ctx->a);

  // LDA $52 (3) AND #$01 (2) STA $22 (3) STZ $23 (3) TAY (2) LDA $FC1E,Y (4) STA $11E6 (4)
  // STZ $11E7 (4) LDA $FC20,Y (4) STA $11E8 (4) STZ $11E9 (4) LDA #$00 (2) LDX #$00 (2) = 41
  loop_head(ctx, 41);
  for (int i = 0; i < 3; i++) zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kVehicleChoiceDp));
  op_and(ctx, 0x01);
  dp8w(ctx, kOddDp, (uint8_t)ctx->a);
  dp8w(ctx, kOddDp + 1, 0x00);
  op_tay(ctx);
  zv_index_cycle(ctx, kLayoutE6, ctx->y);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, kLayoutE6)));
  abs8w(ctx, 0x11E6, (uint8_t)ctx->a);
  abs8w(ctx, 0x11E7, 0x00);
  zv_index_cycle(ctx, kLayoutE8, ctx->y);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, kLayoutE8)));
  abs8w(ctx, 0x11E8, (uint8_t)ctx->a);
  abs8w(ctx, 0x11E9, 0x00);
  op_lda(ctx, 0x00);
  op_ldx(ctx, 0x00);
  do {
    // est. STA $11F1,X (5) PHA (3) ASL A (2) LDY $22 (3) BNE (2) = 15
    loop_head(ctx, 15);
    zv_dp_cycle(ctx);
    abs8w(ctx, (uint16_t)(0x11F1 + ctx->x), (uint8_t)ctx->a);
    op_pha(ctx);
    op_asl_a(ctx);
    op_ldy(ctx, dp8(ctx, kOddDp));
    if (ctx->flag_z) {
      // est. ASL A (2) = 2
      ZV_CHARGE(2);
      op_asl_a(ctx);
    } else {
      zv_cycle(ctx);
    }
    // est. STA $11EA,X (5) PLA (4) CLC (2) ADC #$04 (2) INX (2) CPX #$07 (2) BNE (2) = 19
    ZV_CHARGE(19);
    abs8w(ctx, (uint16_t)(0x11EA + ctx->x), (uint8_t)ctx->a);

    op_pla(ctx);
    op_clc(ctx);
    op_adc(ctx, 0x04);
    op_inx(ctx);
    op_cpx(ctx, 0x07);
  } while (!ctx->flag_z && (zv_cycle(ctx), true));  // the taken BNE
  // LDX #$00 (2) LDY $22 (3) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_ldx(ctx, 0x00);
  op_ldy(ctx, dp8(ctx, kOddDp));
  do {
    // LDA $FC10,Y (4) STA $11E0,X (5) INY (2) INY (2) INX (2) CPX #$03 (2) BNE (2) = 19
    loop_head(ctx, 19);
    zv_index_cycle(ctx, kLayoutBytes, ctx->y);
    op_lda(ctx, rd8(ctx, ea_absy(ctx, kLayoutBytes)));
    abs8w(ctx, (uint16_t)(0x11E0 + ctx->x), (uint8_t)ctx->a);
    op_iny(ctx);
    op_iny(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x03);
  } while (!ctx->flag_z && (zv_cycle(ctx), true));  // the taken BNE
  // LDA #$08 (2) STA $11E5 (4) LDA #$06 (2) STA $11E4 (4) LDX $52 (3) LDA $FC1A,X (4)
  // STA $11E3 (4) LDA $FC24,X (4) STA $26 (3) REP #$30 (3) LDY #$0000 (3) = 36
  ZV_CHARGE(36);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_lda(ctx, 0x08);
  abs8w(ctx, 0x11E5, 0x08);
  op_lda(ctx, 0x06);
  abs8w(ctx, 0x11E4, 0x06);
  op_ldx(ctx, dp8(ctx, kVehicleChoiceDp));
  zv_index_cycle(ctx, kUpperCounts, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kUpperCounts)));
  abs8w(ctx, 0x11E3, (uint8_t)ctx->a);
  zv_index_cycle(ctx, kYBias, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kYBias)));
  dp8w(ctx, kYBiasDp, (uint8_t)ctx->a);
  op_rep(ctx, 0x30);
  op_ldy(ctx, 0x0000);

  // X and Y of the four upper rows.
  do {
    // LDA $11E3 (5) STA $24 (4) LDX #$0000 (3) PHY (4) JSR $D8A3 (6) = 22
    loop_head(ctx, 22);
    zv_dp_cycle(ctx);
    op_lda(ctx, abs16(ctx, 0x11E3));
    dp16w(ctx, kCountDp, ctx->a);
    op_ldx(ctx, 0x0000);
    op_phy(ctx);
    ZV_JSR_WATCH(0x00D78A, 0x00D8A3, bank_00_D8A3);
    // PLY (5) TYA (2) CLC (2) ADC #$0020 (3) TAY (2) CPY #$0080 (3) BNE (2) = 19
    ZV_CHARGE(19);
    op_ply(ctx);
    op_tya(ctx);
    op_clc(ctx);
    op_adc(ctx, 0x0020);
    op_tay(ctx);
    op_cpy(ctx, 0x0080);
  } while (!ctx->flag_z && (zv_cycle(ctx), true));  // the taken BNE
  // X and Y of the middle rows and the rows at $1CB0 and $1CC8.
  do {
    // LDX #$0000 (3) LDA #$0006 (3) STA $24 (4) PHY (4) JSR $D8A3 (6) = 20
    loop_head(ctx, 20);
    zv_dp_cycle(ctx);
    op_ldx(ctx, 0x0000);
    op_lda(ctx, 0x0006);
    dp16w(ctx, kCountDp, 0x0006);
    op_phy(ctx);
    ZV_JSR_WATCH(0x00D7A2, 0x00D8A3, bank_00_D8A3);
    // PLY (5) TYA (2) CLC (2) ADC #$0018 (3) TAY (2) CPY #$00E0 (3) BNE (2) = 19
    ZV_CHARGE(19);
    op_ply(ctx);
    op_tya(ctx);
    op_clc(ctx);
    op_adc(ctx, 0x0018);
    op_tay(ctx);
    op_cpy(ctx, 0x00E0);
  } while (!ctx->flag_z && (zv_cycle(ctx), true));  // the taken BNE

  // Tiles and attributes of the upper rows.
  // est. LDX #$0000 (3) = 3
  ZV_CHARGE(3);
  op_ldx(ctx, 0x0000);
  do {
    // est. LDA $FC44,X (6) TAY (2) PHX (4) LDA $22 (4) BEQ (2) = 18
    loop_head(ctx, 18);
    zv_dp_cycle(ctx);
    zv_index_cycle(ctx, kPackedOffsets, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, kPackedOffsets)));
    op_tay(ctx);
    op_phx(ctx);
    op_lda(ctx, dp16(ctx, kOddDp));
    if (!ctx->flag_z) {
      // est. INX (2) = 2
      ZV_CHARGE(2);
      op_inx(ctx);
    } else {
      zv_cycle(ctx);
    }
    // est. LDA $FC34,X (6) STA $24 (4) LDA $FC3C,X (6) SEC (2) SBC #$0390 (3) TAX (2) JSR $D86E (6)
    // = 29
    ZV_CHARGE(29);
    zv_dp_cycle(ctx);
    zv_index_cycle(ctx, kPackedCounts, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, kPackedCounts)));
    dp16w(ctx, kCountDp, ctx->a);
    zv_index_cycle(ctx, kPackedAddrs, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, kPackedAddrs)));
    op_sec(ctx);
    op_sbc(ctx, 0x0390);
    op_tax(ctx);
    ZV_JSR_WATCH(0x00D7C9, 0x00D86E, bank_00_D86E);
    // PLX (5) INX (2) INX (2) CPX #$0008 (3) BNE (2) = 14
    ZV_CHARGE(14);
    op_plx(ctx);
    op_inx(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x0008);
  } while (!ctx->flag_z && (zv_cycle(ctx), true));  // the taken BNE

  // The twelve middle-row tiles.
  // LDA $52 (4) AND #$00FF (3) TAX (2) LDA $FC4C,X (6) SEC (2) SBC #$0390 (3) TAX (2)
  // LDY #$0080 (3) LDA #$000C (3) STA $24 (4) JSR $D86E (6) = 38
  loop_head(ctx, 38);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp16(ctx, kVehicleChoiceDp));
  op_and(ctx, 0x00FF);
  op_tax(ctx);
  zv_index_cycle(ctx, kMiddleAddrs, ctx->x);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, kMiddleAddrs)));
  op_sec(ctx);
  op_sbc(ctx, 0x0390);
  op_tax(ctx);
  op_ldy(ctx, 0x0080);
  op_lda(ctx, 0x000C);
  dp16w(ctx, kCountDp, 0x000C);
  ZV_JSR_WATCH(0x00D7EA, 0x00D86E, bank_00_D86E);

  // The eight low entries, whole.
  // LDA #$0008 (3) STA $24 (4) LDX #$FC50 (3) LDY #$00C0 (3) JSR $D851 (6) = 19
  ZV_CHARGE(19);
  zv_dp_cycle(ctx);
  op_lda(ctx, 0x0008);
  dp16w(ctx, kCountDp, 0x0008);
  op_ldx(ctx, kLowEntries);
  op_ldy(ctx, 0x00C0);
  ZV_JSR_WATCH(0x00D7FA, 0x00D851, bank_00_D851);

  // Entries 6 and 7 of each upper row, from consecutive source entries.
  // est. LDX #$FD0A (3) LDA $52 (4) LSR A (2) BCS (2) = 11
  ZV_CHARGE(11);
  zv_dp_cycle(ctx);
  op_ldx(ctx, kUpperEnds);
  op_lda(ctx, dp16(ctx, kVehicleChoiceDp));
  op_lsr_a(ctx);
  if (!ctx->flag_c) {
    // est. LSR A (2) BCC (2) = 4
    ZV_CHARGE(4);
    op_lsr_a(ctx);
    if (ctx->flag_c) {
      // est. LDX #$FD2A (3) = 3
      ZV_CHARGE(3);
      op_ldx(ctx, kUpperEndsMachine2);
    } else {
      zv_cycle(ctx);
    }
  } else {
    zv_cycle(ctx);
  }
  // est. LDY #$0018 (3) = 3
  ZV_CHARGE(3);
  op_ldy(ctx, 0x0018);

  do {
    // PHY (4) LDA #$0002 (3) STA $24 (4) JSR $D851 (6) = 17
    loop_head(ctx, 17);
    zv_dp_cycle(ctx);
    op_phy(ctx);
    op_lda(ctx, 0x0002);
    dp16w(ctx, kCountDp, 0x0002);
    ZV_JSR_WATCH(0x00D83B, 0x00D851, bank_00_D851);
    // PLY (5) TYA (2) CLC (2) ADC #$0020 (3) TAY (2) CPY #$0098 (3) BNE (2) = 19
    ZV_CHARGE(19);
    op_ply(ctx);
    op_tya(ctx);
    op_clc(ctx);
    op_adc(ctx, 0x0020);
    op_tay(ctx);
    op_cpy(ctx, 0x0098);
  } while (!ctx->flag_z && (zv_cycle(ctx), true));  // the taken BNE
  // SEP #$30 (3) PLB (4) RTS (6) = 13
  loop_head(ctx, 13);
  op_sep(ctx, 0x30);
  op_plb(ctx);
  ZV_RTS(0x00D850);
}
ZevazeResult bank_00_D71D_M0X1(CpuContext *ctx) { return widget_lists(ctx, __func__); }
ZevazeResult bank_00_D71D_M1X1(CpuContext *ctx) { return widget_lists(ctx, __func__); }

// ---- $D851: whole-entry copier ----
// 16-bit registers. X = source address in bank $02, Y = byte offset in the lists (data bank),
// DP $24 = entry count, DP $20 = the mask OR-ed into each entry's tile and attribute word.
// X ends past the last entry copied.
ZevazeResult bank_00_D851_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x00D851);
  // est. [$D851] LDA $020000,X (6) STA $1C00,Y (6) LDA $020002,X (6) ORA $20 (4) STA $1C02,Y (6)
  //         INX x4 (8) INY x4 (8) DEC $24 (7) BNE (2) = 53
  ZV_CHARGE(53);
  for (;;) {
    zv_dp_cycle(ctx);
    zv_dp_cycle(ctx);
    op_lda(ctx, rd16(ctx, ea_longx(ctx, 0x020000)));
    wr16(ctx, ea_absy(ctx, kWidgetSpriteLists), ctx->a);
    op_lda(ctx, rd16(ctx, ea_longx(ctx, 0x020002)));
    op_ora(ctx, dp16(ctx, kMaskDp));
    wr16(ctx, ea_absy(ctx, kWidgetSpriteLists + 2), ctx->a);
    for (int i = 0; i < 4; i++) op_inx(ctx);
    for (int i = 0; i < 4; i++) op_iny(ctx);
    {
      uint16_t v = (uint16_t)(dp16(ctx, kCountDp) - 1);
      dp16w(ctx, kCountDp, v);
      op_nz16(ctx, v);
    }
    if (ctx->flag_z) break;
    zv_cycle(ctx);
    // charged 53: [$D851], for the next pass
    ZV_BLOCK(0x00D851, 53);
  }
  // [$D86D] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00D86D);
}

// ---- $D86E: tile and attribute writer ----
// 16-bit index registers; A becomes 8-bit. X = address in bank $02 of packed tile bytes,
// Y = byte offset in the lists, DP $24 = count (8 bits, 0 = 256), DP $21 = attribute bits.
// Per byte t: tile := t AND $EE; attribute := ($70 for bit 0, else $30) OR (1 for bit 4) OR
// DP $21. Leaves through $D8A0 with 16-bit A.
// Entry widths M*X0 (the accumulator as each caller has them).
static ZevazeResult tile_writer(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00D86E, 0));
  // est. SEP #$20 (3) = 3
  ZV_CHARGE(3);
  op_sep(ctx, 0x20);
  for (;;) {
    // est. LDA $020000,X (5) STZ $10 (3) BIT #$10 (2) BEQ (2) = 12
    loop_head(ctx, 12);
    zv_dp_cycle(ctx);
    op_lda(ctx, rd8(ctx, ea_longx(ctx, 0x020000)));
    dp8w(ctx, 0x10, 0x00);
    op_bit_imm(ctx, 0x10);
    if (!ctx->flag_z) {
      // est. INC $10 (5) = 5
      zv_charge(ctx, 5);
      dp8w(ctx, 0x10, 0x01);
    } else {
      zv_cycle(ctx);
    }
    // est. AND #$EE (2) STA $1C02,Y (5) LDA $020000,X (5) LSR A (2) LDA #$30 (2) BCC (2) = 18
    ZV_CHARGE(18);
    op_and(ctx, 0xEE);
    wr8(ctx, ea_absy(ctx, kWidgetSpriteLists + 2), (uint8_t)ctx->a);
    op_lda(ctx, rd8(ctx, ea_longx(ctx, 0x020000)));
    op_lsr_a(ctx);
    op_lda(ctx, 0x30);
    if (ctx->flag_c) {
      // est. LDA #$70 (2) = 2
      ZV_CHARGE(2);
      op_lda(ctx, 0x70);
    } else {
      zv_cycle(ctx);
    }
    // est. ORA $10 (3) ORA $21 (3) STA $1C03,Y (5) INX (2) INY x4 (8) DEC $24 (5) BNE (2) = 28
    ZV_CHARGE(28);
    for (int i = 0; i < 3; i++) zv_dp_cycle(ctx);
    op_ora(ctx, dp8(ctx, 0x10));

    op_ora(ctx, dp8(ctx, kMaskDp + 1));
    wr8(ctx, ea_absy(ctx, kWidgetSpriteLists + 3), (uint8_t)ctx->a);
    op_inx(ctx);
    for (int i = 0; i < 4; i++) op_iny(ctx);
    {
      uint8_t v = (uint8_t)(dp8(ctx, kCountDp) - 1);
      dp8w(ctx, kCountDp, v);
      op_nz8(ctx, v);
    }
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // [$D8A0] REP #$20 (3) RTS (6) = 9
  ZV_BLOCK(0x00D8A0, 9);
  op_rep(ctx, 0x20);
  ZV_RTS(0x00D8A2);
}
ZevazeResult bank_00_D86E_M0X0(CpuContext *ctx) { return tile_writer(ctx, __func__); }
ZevazeResult bank_00_D86E_M1X0(CpuContext *ctx) { return tile_writer(ctx, __func__); }

// ---- $D8A3: X and Y writer ----
// 16-bit index registers; A becomes 8-bit. X = source index, Y = byte offset in the lists,
// DP $24 = count (8 bits, 0 = 256), DP $26 = Y bias; per entry X := byte $FC28 + X and
// Y := (byte $FC2E + X) + DP $26, both in the data bank. Leaves through $D8A0.
// Entry widths M*X0 (the accumulator as each caller has them).
static ZevazeResult xy_writer(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00D8A3, 0));
  // est. [$D8A3] SEP #$20 (3) = 3
  ZV_CHARGE(3);
  op_sep(ctx, 0x20);
  for (;;) {
    // est. [$D8A5] LDA $FC28,X (5) STA $1C00,Y (5) LDA $FC2E,X (5) CLC (2) ADC $26 (3)
    //         STA $1C01,Y (5) DEC $24 (5) BEQ (2) = 32
    ZV_BLOCK_WATCH(32);
    zv_dp_cycle(ctx);
    zv_dp_cycle(ctx);
    zv_index_cycle(ctx, 0xFC28, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, 0xFC28)));
    wr8(ctx, ea_absy(ctx, kWidgetSpriteLists), (uint8_t)ctx->a);
    zv_index_cycle(ctx, 0xFC2E, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, 0xFC2E)));
    op_clc(ctx);
    op_adc(ctx, dp8(ctx, kYBiasDp));
    wr8(ctx, ea_absy(ctx, kWidgetSpriteLists + 1), (uint8_t)ctx->a);
    {
      uint8_t v = (uint8_t)(dp8(ctx, kCountDp) - 1);
      dp8w(ctx, kCountDp, v);
      op_nz8(ctx, v);
    }
    if (ctx->flag_z) {
      zv_cycle(ctx);
      break;
    }
    // est. [$D8B8] INX (2) INY x4 (8) BRA (3) = 13
    ZV_CHARGE(13);
    op_inx(ctx);
    for (int i = 0; i < 4; i++) op_iny(ctx);
  }
  // [$D8A0] REP #$20 (3) RTS (6) = 9
  ZV_BLOCK(0x00D8A0, 9);
  op_rep(ctx, 0x20);
  ZV_RTS(0x00D8A2);
}
ZevazeResult bank_00_D8A3_M0X0(CpuContext *ctx) { return xy_writer(ctx, __func__); }
ZevazeResult bank_00_D8A3_M1X0(CpuContext *ctx) { return xy_writer(ctx, __func__); }
