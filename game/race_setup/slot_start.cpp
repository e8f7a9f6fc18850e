// Vehicle slot start: once per race start it builds the course point tables and their segment
// directions, puts slots 0-4 on the start grid around the course start point (entry -1 of the
// point tables) with machine, sprite word, status, heading, speed and course progress, makes
// the grid fit the race type (four machines and the special vehicle in slot 4, or the player
// alone or beside one second machine), sets the start order list, the segment tables and the
// lap-line block, copies the level parameter tables from ROM bank $02 and sets up the widget
// sprite lists.
//
// From the grid on the data bank is $02 (its $0000-$1FFF reach the same work RAM); the grid
// tables at $02:FFC0-$02:FFFF and the level tables at $02:FB20-$02:FC06 are read there.
//
// Cycle charges: base-cycle sums of a sequence fitted to the direction pass's span
// $D2D3-$D2E8, per-block estimates elsewhere (the instruction sequence beyond $D2E8 is worked
// out from the steps); both are estimates, so only the course-point build call right after
// the P save yields. Loop heads and branch targets at addresses of no known instruction
// boundary check the watchdog only.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

// Grid tables (bank $02, the data bank of the grid).
enum {
  kGridXOffset = 0xFFC0, kGridMachine = 0xFFDE, kGridSpriteLow = 0xFFD2, kGridYOffset = 0xFFD0,
  kStartPlace = 0xFFF6, kSecondVehicleBits = 0xFFDA, kGroupBase = 0xFFFA,
};
// Per-machine handling byte, read in bank $00.
enum { kMachineHandling = 0x00FA79 };
// Level tables (bank $02).
enum {
  kLevelTable8 = 0xFB20, kLevelTable3 = 0xFB38, kLevelTable16 = 0xFB41, kLevelTable4a = 0xFB71,
  kLevelTable4b = 0xFB7D, kLevelTable4c = 0xFB89, kCourseBitBytes = 0xFB95, kLevelWords = 0xFBC2,
  kCoursePairBytes = 0xFBDA,
};
// Vehicle slot cells (index 2 x slot).
enum {
  kSlotX = 0x0B70, kSlotY = 0x0B90, kSlotXFraction = 0x0B80, kSlotYFraction = 0x0BA0,
  kSlotHeading = 0x0BD0, kSlotControl = 0x0B10, kSlotC10 = 0x0C10, kSlotSprite = 0x0C40,
  kSlotCoursePoint = 0x1130, kSlotMachine = 0x1131, kSlot1140 = 0x1140, kSlotHandling = 0x0D71,
  kSlotProgress = 0x0D00, kSlotTargetSpeedHigh = 0x1E01, kSlotCB0 = 0x0CB0,
};
enum { kLevelWordDp = 0x57, kCourseBitsDp = 0x00 };

inline void sta(CpuContext *ctx, uint16_t a) { wr8(ctx, ea_abs(ctx, a), (uint8_t)ctx->a); }
inline void sta_x(CpuContext *ctx, uint16_t a) { wr8(ctx, ea_absx(ctx, a), (uint8_t)ctx->a); }
inline void sta_y(CpuContext *ctx, uint16_t a) { wr8(ctx, ea_absy(ctx, a), (uint8_t)ctx->a); }
inline void stz(CpuContext *ctx, uint16_t a) { wr8(ctx, ea_abs(ctx, a), 0); }
inline void lda(CpuContext *ctx, uint16_t a) { op_lda(ctx, abs8(ctx, a)); }
inline void lda_x(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, a)));
}
inline void lda_y(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->y);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, a)));
}

// One level table of byte entries read as words: for Y = 0, 2, ... 2(n - 1), word dest + Y :=
// (word table + X) x 16 (the low byte only), X += 1. 16-bit A, 8-bit index.
// Entry widths M0X1.
ZevazeResult level_rows(CpuContext *ctx, ZvFrame &zv_frame, uint32_t site, uint16_t table,
                        uint16_t dest, int n) {
  // LDY #$00 (2)
  zv_charge(ctx, 2);
  op_ldy(ctx, 0x00);
  for (;;) {
    // est. LDA abs,X (5) JSR $D5E2 (6) = 11
    ZV_BLOCK_WATCH(11);
    zv_index_cycle(ctx, table, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, table)));
    ZV_JSR_WATCH(site, 0x00D5E2, bank_00_D5E2);
    // STA abs,Y (6) INX (2) INY (2) INY (2) CPY #$nn (2) BNE (2) = 16
    ZV_CHARGE(16);
    wr16(ctx, ea_absy(ctx, dest), ctx->a);
    op_inx(ctx);
    op_iny(ctx);
    op_iny(ctx);
    op_cpy(ctx, (uint16_t)(2 * n));
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  return kZvGoOn;
}

// The body both variants share; the entry flags are those of the caller.
// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult slot_start(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00D2CF, 0));
  // [$D2CF] PHP (3) JSR $D609 (6) = 9
  ZV_CHARGE(9);
  op_php(ctx);
  ZV_JSR(0x00D2D0, 0x00D609, bank_00_D609);
  // Widths M0X0: $D609 returns with 16-bit registers.

  // Direction pass: entries 0-254, the direction word of each at $1600 + X.
  // est. [$D2D3] REP #$30 (3) LDX #$0000 (3) TXY (2) = 8
  ZV_CHARGE(8);
  op_rep(ctx, 0x30);
  op_ldx(ctx, 0x0000);
  op_txy(ctx);
  for (;;) {
    // est. [$D2D9] JSR $D5EA (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_JSR_WATCH(0x00D2D9, 0x00D5EA, bank_00_D5EA);
    // est. [$D2DC] LDA $1C (4) STA $1600,X (6) INY (2) INY (2) INX (2) CPX #$00FF (3) BNE (2) = 21
    ZV_CHARGE(21);
    zv_dp_cycle(ctx);
    op_lda(ctx, dp16(ctx, 0x1C));
    wr16(ctx, ea_absx(ctx, kCoursePointDir), ctx->a);
    op_iny(ctx);
    op_iny(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x00FF);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }

  // Data bank $02 (the $00 of the pushed word stays on the stack); X := 4v, Y := 0.
  // est. [$D2E9] SEP #$30 (3) PEA $0002 (5) PLB (4) LDA $52 (3) ASL A (2) ASL A (2) TAX (2)
  //         LDY #$00 (2) = 23
  ZV_CHARGE(23);
  zv_dp_cycle(ctx);
  op_sep(ctx, 0x30);
  op_pea(ctx, 0x0002);
  op_plb(ctx);
  op_lda(ctx, dp8(ctx, kVehicleChoiceDp));
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  op_ldy(ctx, 0x00);

  // The start grid, slots 0-4 (Y = 2 x slot, X = 4v + slot).
  for (;;) {
    // PHX (3) CLC (2) LDA $FFC0,X (4) ADC $11FE (4) STA $0B70,Y (5) LDA #$00 (2)
    // STA abs,Y x8 (40) LDA #$FF (2) STA $0C10,Y (5) STA $1140,Y (5) ADC $11FF (4) STA $0B71,Y (5)
    // LDA $FFDE,X (4) STA $1131,Y (5) TAX (2) ASL A (2) ORA #$08 (2) STA $0C41,Y (5)
    // LDA $FFD2,Y (4) STA $0C40,Y (5) LDA $13FE (4) SBC #$30 (2) ADC $FFD0,X (4)
    // STA $0B90,Y (5) LDA $13FF (4) STA $0B91,Y (5) LDA $00FA79,X (5) STA $0D71,Y (5)
    // LDA $AD (3) STA $0D00,Y (5) LDA #$30 (2) STA abs,Y x3 (15) LDA #$83 (2) STA $0CB0,Y (5)
    // LDA #$FC (2) STA $0CB1,Y (5) LDA $58 (3) BNE (2) = 188 (estimate)
    ZV_BLOCK_WATCH(188);
    zv_dp_cycle(ctx);
    zv_dp_cycle(ctx);
    op_phx(ctx);
    op_clc(ctx);
    lda_x(ctx, kGridXOffset);
    op_adc(ctx, abs8(ctx, kCourseStartX));
    sta_y(ctx, kSlotX);
    op_lda(ctx, 0x00);
    sta_y(ctx, kSlotHeading);
    sta_y(ctx, kSlotDirection);
    sta_y(ctx, kSlotCoursePoint);
    sta_y(ctx, kSlotSpeed);
    sta_y(ctx, kSlotSpeed + 1);
    sta_y(ctx, kSlotC10 + 1);
    sta_y(ctx, kSlotStatus);
    sta_y(ctx, kSlotControl);
    op_lda(ctx, 0xFF);
    sta_y(ctx, kSlotC10);
    sta_y(ctx, kSlot1140);
    op_adc(ctx, abs8(ctx, kCourseStartX + 1));
    sta_y(ctx, kSlotX + 1);
    lda_x(ctx, kGridMachine);
    sta_y(ctx, kSlotMachine);
    op_tax(ctx);
    op_asl_a(ctx);
    op_ora(ctx, 0x08);
    sta_y(ctx, kSlotSprite + 1);
    lda_y(ctx, kGridSpriteLow);
    sta_y(ctx, kSlotSprite);
    lda(ctx, kCourseStartY);
    op_sbc(ctx, 0x30);
    zv_index_cycle(ctx, kGridYOffset, ctx->x);
    op_adc(ctx, rd8(ctx, ea_absx(ctx, kGridYOffset)));
    sta_y(ctx, kSlotY);
    lda(ctx, kCourseStartY + 1);
    sta_y(ctx, kSlotY + 1);
    op_lda(ctx, rd8(ctx, ea_longx(ctx, kMachineHandling)));
    sta_y(ctx, kSlotHandling);
    op_lda(ctx, dp8(ctx, kCourseLastPointDp));
    sta_y(ctx, kSlotProgress);
    op_lda(ctx, 0x30);
    sta_y(ctx, kSlotHeading + 1);
    sta_y(ctx, kSlotDirection + 1);
    sta_y(ctx, kSlotTargetSpeedHigh);
    op_lda(ctx, 0x83);
    sta_y(ctx, kSlotCB0);
    op_lda(ctx, 0xFC);
    sta_y(ctx, kSlotCB0 + 1);
    op_lda(ctx, dp8(ctx, kRaceTypeDp));
    if (ctx->flag_z) {
      // LDA #$80 (2) STA $0B00,Y (5) LDA #$04 (2) STA $0B01,Y (5) = 14
      zv_charge(ctx, 14);
      op_lda(ctx, 0x80);
      sta_y(ctx, kSlotStatus);
      op_lda(ctx, 0x04);
      sta_y(ctx, kSlotStatus + 1);
    } else {
      zv_cycle(ctx);
    }
    // PLX (4) INX (2) INY (2) INY (2) CPY #$0A (2) BNE (2) = 14
    ZV_BLOCK_WATCH(14);
    op_plx(ctx);
    op_inx(ctx);
    op_iny(ctx);
    op_iny(ctx);
    op_cpy(ctx, 0x0A);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }

  // Slots 4 and 5 off, the player's status.
  // STZ $0B08 (4) STZ $0B0A (4) LDA #$88 (2) STA $0B00 (4) LDA $58 (3) BEQ (2) = 19
  ZV_BLOCK_WATCH(19);
  zv_dp_cycle(ctx);
  stz(ctx, kSlotStatus + 8);
  stz(ctx, kSlotStatus + 10);
  op_lda(ctx, 0x88);
  sta(ctx, kSlotStatus);
  op_lda(ctx, dp8(ctx, kRaceTypeDp));
  if (!ctx->flag_z) {
    // The player alone or beside the second machine in slot 1.
    // STZ $0B81 (4) STZ $0BA1 (4) LDA #$08 (2) STA $0C41 (4) LDA $11FE (4) SEC (2)
    // SBC #$10 (2) STA $0B70 (4) LDA $11FF (4) STA $0B71 (4) LDA $0CF2 (4) BPL (2) = 40
    zv_charge(ctx, 40);
    stz(ctx, kSlotXFraction + 1);
    stz(ctx, kSlotYFraction + 1);
    op_lda(ctx, 0x08);
    sta(ctx, kSlotSprite + 1);
    lda(ctx, kCourseStartX);
    op_sec(ctx);
    op_sbc(ctx, 0x10);
    sta(ctx, kSlotX);
    lda(ctx, kCourseStartX + 1);
    sta(ctx, kSlotX + 1);
    lda(ctx, kSecondVehicleChoice);
    if (ctx->flag_n) {
      // LDA $13FE (4) STA $0B90 (4) LDA $13FF (4) STA $0B91 (4) BRA (3) = 19
      zv_charge(ctx, 19);
      lda(ctx, kCourseStartY);
      sta(ctx, kSlotY);
      lda(ctx, kCourseStartY + 1);
      sta(ctx, kSlotY + 1);
    } else {
      // STA $1133 (4) LDA #$0A (2) STA $0C43 (4) LDA #$80 (2) STA $0B02 (4) LDA #$0C (2)
      // STA $0B03 (4) LDA $0B70 (4) STA $0B72 (4) LDA $0B71 (4) STA $0B73 (4) LDA $13FE (4)
      // SBC #$10 (2) STA $0B92 (4) ADC #$20 (2) STA $0B90 (4) LDA $13FF (4) STA $0B91 (4)
      // STA $0B93 (4) = 66
      zv_cycle(ctx);  // the taken branch
      ZV_BLOCK_WATCH(66);
      sta(ctx, kSlotMachine + 2);
      op_lda(ctx, 0x0A);
      sta(ctx, kSlotSprite + 3);
      op_lda(ctx, 0x80);
      sta(ctx, kSlotStatus + 2);
      op_lda(ctx, 0x0C);
      sta(ctx, kSlotStatus + 3);
      lda(ctx, kSlotX);
      sta(ctx, kSlotX + 2);
      lda(ctx, kSlotX + 1);
      sta(ctx, kSlotX + 3);
      lda(ctx, kCourseStartY);
      op_sbc(ctx, 0x10);
      sta(ctx, kSlotY + 2);
      op_adc(ctx, 0x20);
      sta(ctx, kSlotY);
      lda(ctx, kCourseStartY + 1);
      sta(ctx, kSlotY + 1);
      sta(ctx, kSlotY + 3);
    }
  } else {
    // Slot 4: the special vehicle, on the start point's Y and $160 pixels below its X.
    // LDA #$C0 (2) STA $0B08 (4) STZ $0B09 (4) STZ $1139 (4) LDA #$60 (2) STA $0C48 (4)
    // STZ $0C49 (4) LDA #$01 (2) STA $1138 (4) LDA #$13 (2) STA $0D79 (4) LDA $11FE (4)
    // SEC (2) SBC #$60 (2) STA $0B78 (4) LDA $11FF (4) SBC #$01 (2) STA $0B79 (4)
    // LDA $13FE (4) STA $0B98 (4) LDA $13FF (4) STA $0B99 (4) = 74
    zv_cycle(ctx);  // the taken branch
    ZV_BLOCK_WATCH(74);
    op_lda(ctx, 0xC0);
    sta(ctx, kSlotStatus + 8);
    stz(ctx, kSlotStatus + 9);
    stz(ctx, kSlotMachine + 8);
    op_lda(ctx, 0x60);
    sta(ctx, kSlotSprite + 8);
    stz(ctx, kSlotSprite + 9);
    op_lda(ctx, 0x01);
    sta(ctx, kSlotCoursePoint + 8);
    op_lda(ctx, 0x13);
    sta(ctx, kSlotHandling + 8);
    lda(ctx, kCourseStartX);
    op_sec(ctx);
    op_sbc(ctx, 0x60);
    sta(ctx, kSlotX + 8);
    lda(ctx, kCourseStartX + 1);
    op_sbc(ctx, 0x01);
    sta(ctx, kSlotX + 9);
    lda(ctx, kCourseStartY);
    sta(ctx, kSlotY + 8);
    lda(ctx, kCourseStartY + 1);
    sta(ctx, kSlotY + 9);
  }

  // Course bits and the pair $1065/$1066, from the front end's level: index
  // I = 5L + course + base(group), in 8 bits.
  // LDA $57 (3) ASL A (2) ASL A (2) CLC (2) ADC $57 (3) ADC $53 (3) LDX $90 (3)
  // ADC $FFFA,X (4) TAX (2) LDA $FB95,X (4) STA $00 (3) LDA $FBDA,X (4) STA $1066 (4)
  // STA $1065 (4) LDA #$04 (2) LDX #$00 (2) = 47
  ZV_BLOCK_WATCH(47);
  for (int i = 0; i < 5; i++) zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kLevelChoiceDp));
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_clc(ctx);
  op_adc(ctx, dp8(ctx, kLevelChoiceDp));
  op_adc(ctx, dp8(ctx, kCourseChoiceDp));
  op_ldx(ctx, dp8(ctx, kCourseGroupChoiceDp));
  zv_index_cycle(ctx, kGroupBase, ctx->x);
  op_adc(ctx, rd8(ctx, ea_absx(ctx, kGroupBase)));
  op_tax(ctx);
  lda_x(ctx, kCourseBitBytes);
  dp8w(ctx, kCourseBitsDp, (uint8_t)ctx->a);
  lda_x(ctx, kCoursePairBytes);
  sta(ctx, 0x1066);
  sta(ctx, 0x1065);
  op_lda(ctx, 0x04);
  op_ldx(ctx, 0x00);
  for (;;) {
    // STZ $104E,X (5) LSR $00 (5) BCC (2) = 12
    ZV_BLOCK_WATCH(12);
    zv_dp_cycle(ctx);
    wr8(ctx, ea_absx(ctx, 0x104E), 0);
    dp8w(ctx, kCourseBitsDp, (uint8_t)op_lsr(ctx, dp8(ctx, kCourseBitsDp)));
    if (ctx->flag_c) {
      // STA $104E,X (5) = 5
      zv_charge(ctx, 5);
      sta_x(ctx, 0x104E);
    } else {
      zv_cycle(ctx);
    }
    // INX (2) CPX #$05 (2) BNE (2) = 6
    ZV_BLOCK_WATCH(6);
    op_inx(ctx);
    op_cpx(ctx, 0x05);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }

  // The start order list, from the player's machine.
  // LDX $1131 (4) STZ $10D4 (4) STZ $10D5 (4) STZ $1062 (4) STZ $10BE (4) STZ $1139 (4)
  // LDA $58 (3) BNE (2) = 29
  ZV_BLOCK_WATCH(29);
  zv_dp_cycle(ctx);
  op_ldx(ctx, abs8(ctx, kSlotMachine));
  stz(ctx, 0x10D4);
  stz(ctx, 0x10D5);
  stz(ctx, 0x1062);
  stz(ctx, 0x10BE);
  stz(ctx, kSlotMachine + 8);
  op_lda(ctx, dp8(ctx, kRaceTypeDp));
  if (ctx->flag_z) {
    // Places by the machines' start places; place 4 is slot 4's.
    // LDA $FFF6,X (4) STA $0DC8 (4) LDA #$03 (2) STA $1060 (4) STZ $10E1 (4) LDX #$00 (2) = 20
    zv_charge(ctx, 20);
    lda_x(ctx, kStartPlace);
    sta(ctx, kPlayerStartPlace);
    op_lda(ctx, 0x03);
    sta(ctx, 0x1060);
    stz(ctx, 0x10E1);
    op_ldx(ctx, 0x00);
    for (;;) {
      // LDA $1131,X (4) TAY (2) LDA $FFF6,Y (4) DEC A (2) ASL A (2) TAY (2) TXA (2)
      // STA $1150,Y (5) LDA $0D00,X (4) STA $1160,Y (5) LDA #$FF (2) STA $1161,Y (5)
      // INX (2) INX (2) CPX #$08 (2) BNE (2) = 47
      ZV_BLOCK_WATCH(47);
      lda_x(ctx, kSlotMachine);
      op_tay(ctx);
      lda_y(ctx, kStartPlace);
      op_dec_a(ctx);
      op_asl_a(ctx);
      op_tay(ctx);
      op_txa(ctx);
      sta_y(ctx, kStartOrderList);
      lda_x(ctx, kSlotProgress);
      sta_y(ctx, kStartOrderProgress);
      op_lda(ctx, 0xFF);
      sta_y(ctx, kStartOrderProgress + 1);
      op_inx(ctx);
      op_inx(ctx);
      op_cpx(ctx, 0x08);
      if (ctx->flag_z) break;
      zv_cycle(ctx);
    }
    // LDA #$08 (2) STA $1158 (4) LDA $0D08 (4) STA $1168 (4) LDA #$FF (2) STA $1169 (4)
    // BRA (3) = 23
    ZV_BLOCK_WATCH(23);
    op_lda(ctx, 0x08);
    sta(ctx, kStartOrderList + 8);
    lda(ctx, kSlotProgress + 8);
    sta(ctx, kStartOrderProgress + 8);
    op_lda(ctx, 0xFF);
    sta(ctx, kStartOrderProgress + 9);
  } else {
    // Six places in slot order.
    // LDA #$01 (2) STA $0DC8 (4) LDX #$00 (2) = 8
    zv_cycle(ctx);  // the taken branch
    ZV_BLOCK_WATCH(8);
    op_lda(ctx, 0x01);
    sta(ctx, kPlayerStartPlace);
    op_ldx(ctx, 0x00);
    for (;;) {
      // TXA (2) STA $1150,X (5) STA $1160,X (5) STA $1161,X (5) INX (2) INX (2)
      // CPX #$0C (2) BNE (2) = 25
      ZV_BLOCK_WATCH(25);
      op_txa(ctx);
      sta_x(ctx, kStartOrderList);
      sta_x(ctx, kStartOrderProgress);
      sta_x(ctx, kStartOrderProgress + 1);
      op_inx(ctx);
      op_inx(ctx);
      op_cpx(ctx, 0x0C);
      if (ctx->flag_z) break;
      zv_cycle(ctx);
    }
  }

  // Segment tables of slots 0-4 and the lap-line block.
  // LDX #$00 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_ldx(ctx, 0x00);
  for (;;) {
    // STZ $109C,X (5) LDA #$10 (2) STA $10AA,X (5) LDA #$03 (2) STA $10AB,X (5) LDA #$30 (2)
    // STA $109D,X (5) LDA $11FE (4) STA $1080,X (5) LDA $11FF (4) STA $1081,X (5) STA $AE (3)
    // LDA $0B90,X (4) STA $108E,X (5) LDA $0B91,X (4) STA $108F,X (5) LDA $13FF (4)
    // STA $AF (3) INX (2) INX (2) CPX #$0A (2) BNE (2) = 80
    ZV_BLOCK_WATCH(80);
    zv_dp_cycle(ctx);
    zv_dp_cycle(ctx);
    wr8(ctx, ea_absx(ctx, 0x109C), 0);
    op_lda(ctx, 0x10);
    sta_x(ctx, 0x10AA);
    op_lda(ctx, 0x03);
    sta_x(ctx, 0x10AB);
    op_lda(ctx, 0x30);
    sta_x(ctx, 0x109D);
    lda(ctx, kCourseStartX);
    sta_x(ctx, 0x1080);
    lda(ctx, kCourseStartX + 1);
    sta_x(ctx, 0x1081);
    dp8w(ctx, kLapLineBlockDp, (uint8_t)ctx->a);
    lda_x(ctx, kSlotY);
    sta_x(ctx, 0x108E);
    lda_x(ctx, kSlotY + 1);
    sta_x(ctx, 0x108F);
    lda(ctx, kCourseStartY + 1);
    dp8w(ctx, kLapLineBlockDp + 1, (uint8_t)ctx->a);
    op_inx(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x0A);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // The finish segment: point course_last_point - 1 as the seventh words.
  // REP #$30 (3) LDA $AD (4) AND #$00FF (3) DEC A (2) ASL A (2) TAY (2) LDA $1200,Y (6)
  // STA $108C (5) LDA $1400,Y (6) STA $109A (5) SEP #$30 (3) STZ $10B6 (4) LDA #$30 (2)
  // STA $10A9 (4) STZ $107E (4) STZ $10DE (4) LDA #$04 (2) STA $10DF (4) STA $1064 (4)
  // STA $10F0 (4) STZ $1057 (4) LDA $58 (3) BEQ (2) = 82
  ZV_BLOCK_WATCH(82);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_rep(ctx, 0x30);
  op_lda(ctx, dp16(ctx, kCourseLastPointDp));
  op_and(ctx, 0x00FF);
  op_dec_a(ctx);
  op_asl_a(ctx);
  op_tay(ctx);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kCoursePointX)));
  abs16w(ctx, 0x108C, ctx->a);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kCoursePointY)));
  abs16w(ctx, 0x109A, ctx->a);
  op_sep(ctx, 0x30);
  stz(ctx, 0x10B6);
  op_lda(ctx, 0x30);
  sta(ctx, 0x10A9);
  stz(ctx, 0x107E);
  stz(ctx, 0x10DE);
  op_lda(ctx, 0x04);
  sta(ctx, 0x10DF);
  sta(ctx, 0x1064);
  sta(ctx, 0x10F0);
  stz(ctx, 0x1057);
  op_lda(ctx, dp8(ctx, kRaceTypeDp));
  if (!ctx->flag_z) {
    // The second machine's bytes; $FF (alone) reads one past the tables like any index.
    // LDX $0CF2 (4) LDA $00FA79,X (5) STA $0D73 (4) LDA $FFDA,X (4) PHA (3) AND #$0F (2)
    // STA $105D (4) PLA (4) LSR A x6 (12) STA $57 (3) = 45
    zv_charge(ctx, 45);
    zv_dp_cycle(ctx);
    op_ldx(ctx, abs8(ctx, kSecondVehicleChoice));
    op_lda(ctx, rd8(ctx, ea_longx(ctx, kMachineHandling)));
    sta(ctx, kSlotHandling + 2);
    lda_x(ctx, kSecondVehicleBits);
    op_pha(ctx);
    op_and(ctx, 0x0F);
    sta(ctx, 0x105D);
    op_pla(ctx);
    for (int i = 0; i < 6; i++) op_lsr_a(ctx);
    dp8w(ctx, kLevelChoiceDp, (uint8_t)ctx->a);
  } else {
    zv_cycle(ctx);
  }

  // Level tables, 16-bit A and 8-bit index; every index from the word at DP $57 (level and
  // race type), of which only the low byte reaches X.
  // REP #$20 (3) LDA $57 (4) ASL A (2) CLC (2) ADC $57 (4) TAX (2) = 17
  ZV_BLOCK_WATCH(17);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_rep(ctx, 0x20);
  op_lda(ctx, dp16(ctx, kLevelWordDp));
  op_asl_a(ctx);
  op_clc(ctx);
  op_adc(ctx, dp16(ctx, kLevelWordDp));
  op_tax(ctx);
  ZV_TRY(level_rows(ctx, zv_frame, 0x00D4E8, kLevelTable3, 0x1000, 3));
  // LDA $57 (4) ASL A (2) ASL A (2) ASL A (2) TAX (2) = 12
  ZV_BLOCK_WATCH(12);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp16(ctx, kLevelWordDp));
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  ZV_TRY(level_rows(ctx, zv_frame, 0x00D502, kLevelTable8, 0x1026, 8));
  // LDA $57 (4) JSR $D5E2 (6) = 10
  ZV_BLOCK_WATCH(10);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp16(ctx, kLevelWordDp));
  ZV_JSR_WATCH(0x00D513, 0x00D5E2, bank_00_D5E2);
  // TAX (2) = 2
  ZV_CHARGE(2);
  op_tax(ctx);
  ZV_TRY(level_rows(ctx, zv_frame, 0x00D51C, kLevelTable16, 0x1006, 16));
  // LDA $57 (4) ASL A (2) ASL A (2) TAX (2) LDY #$00 (2) = 12
  ZV_BLOCK_WATCH(12);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp16(ctx, kLevelWordDp));
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  op_ldy(ctx, 0x00);
  for (;;) {
    // LDA $FB71,X (5) JSR $D5E2 (6) = 11
    ZV_BLOCK_WATCH(11);
    zv_index_cycle(ctx, kLevelTable4a, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, kLevelTable4a)));
    ZV_JSR_WATCH(0x00D535, 0x00D5E2, bank_00_D5E2);
    // STA $1036,Y (6) LDA $FB7D,X (5) JSR $D5E2 (6) = 17
    ZV_CHARGE(17);
    wr16(ctx, ea_absy(ctx, 0x1036), ctx->a);
    zv_index_cycle(ctx, kLevelTable4b, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, kLevelTable4b)));
    ZV_JSR_WATCH(0x00D53E, 0x00D5E2, bank_00_D5E2);
    // STA $103E,Y (6) LDA $FB89,X (5) JSR $D5E2 (6) = 17
    ZV_CHARGE(17);
    wr16(ctx, ea_absy(ctx, 0x103E), ctx->a);
    zv_index_cycle(ctx, kLevelTable4c, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, kLevelTable4c)));
    ZV_JSR_WATCH(0x00D547, 0x00D5E2, bank_00_D5E2);
    // STA $1046,Y (6) PHX (3) TXA (2) ASL A (2) TAX (2) LDA $FBC2,X (5) STA $1076,Y (6)
    // PLX (4) INX (2) INY (2) INY (2) CPY #$08 (2) BNE (2) = 40
    ZV_CHARGE(40);
    wr16(ctx, ea_absy(ctx, 0x1046), ctx->a);
    op_phx(ctx);
    op_txa(ctx);
    op_asl_a(ctx);
    op_tax(ctx);
    zv_index_cycle(ctx, kLevelWords, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, kLevelWords)));
    wr16(ctx, ea_absy(ctx, 0x1076), ctx->a);
    op_plx(ctx);
    op_inx(ctx);
    op_iny(ctx);
    op_iny(ctx);
    op_cpy(ctx, 0x08);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }

  // Data bank $00 again, the widget sprite lists, the entry flags.
  // est. [$D5DC] PLB (4) JSR $D71D (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plb(ctx);
  ZV_JSR_WATCH(0x00D5DD, 0x00D71D, bank_00_D71D);
  // Widths M1X1: $D71D returns with 8-bit registers.
  // [$D5E0] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00D5E1);
}

}  // namespace

// ---- $D2CF: vehicle slot start (identical bodies for both entry states) ----
ZevazeResult bank_00_D2CF_M0X1(CpuContext *ctx) { return slot_start(ctx, __func__); }
ZevazeResult bank_00_D2CF_M1X1(CpuContext *ctx) { return slot_start(ctx, __func__); }
