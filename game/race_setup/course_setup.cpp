// Course set-up: the four course set-up values from the course byte of the chosen course, the
// records slot, and (outside the front-end cases) the course map in bank $7F: the block map
// and row-pointer table copied straight from ROM, the row stream unpacked from its 9-words-in-
// 16-bytes form, a patched copy of the block map and the block-map base DP $B0/$B1.
//
// Course data is addressed in 16-byte paragraphs: segment p >> 12 names the ROM bank through
// the byte table $00:A486, (p AND $0FFF) x 16 is the offset in it; a group is 16 bytes.
//
// Cycle charges are per-block estimates (base cycles of the instruction sequence each block is
// taken to hold, width extras included). Loop heads inside the routines check the watchdog
// only; deadline yields happen at the routines' entries.
// In ROM address order: $9F08, $9FDA, $A006, $A040, $A05F, $A069.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

// A loop head at an address of no known instruction boundary: the watchdog and the charge.
inline void loop_head(CpuContext *ctx, uint32_t n) {
  WatchdogCheck();
  zv_charge(ctx, n);
}

enum {
  kCourseBytes = 0x02E129,     // one course byte per course index
  kMapDescriptors = 0x039F00,  // 8 bytes per map kind: straight part, packed row stream
  kSegmentBanks = 0xA486,      // ROM bank of each paragraph segment (data bank $00)
  kPatchSetStarts = 0x0CE93E,  // offset of each patch set's first record
  kPatchRecords = 0xE948,      // 6-byte patch records (data bank $0C)
  kPatchedBlockMap = 0x4C00, kLoadedBlockMap = 0x4E00, kRowStream = 0x7000,
};
// Work cells of the map build.
enum { kSegmentDp = 0x20, kSourceDp = 0x22, kSourceBankDp = 0x24, kGroupsLeftDp = 0x26,
       kPatchStartDp = 0x28, kLowBitsDp = 0x2B };

// LSR A four times (flags as the last shift leaves them).
inline void lsr4(CpuContext *ctx) {
  for (int i = 0; i < 4; i++) op_lsr_a(ctx);
}

}  // namespace

// ---- $9F08: course set-up values and course map ----
// Entered with 8-bit registers; reads race_type, course_group_choice, course_choice and (for
// the build decision) game_mode, game_submode and DP $5B. A, X and Y are not preserved.
ZevazeResult bank_00_9F08_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009F08);
  // est. [$9F08] PHP (3) LDA $58 (3) BEQ (2) = 8
  ZV_CHARGE(8);
  zv_dp_cycle(ctx);
  op_php(ctx);
  op_lda(ctx, dp8(ctx, kRaceTypeDp));
  if (ctx->flag_z) {
    // LDA $90 (3) ASL A (2) ASL A (2) CLC (2) ADC $90 (3) CLC (2) ADC $53 (3) = 17
    zv_cycle(ctx);  // the taken branch
    loop_head(ctx, 17);
    op_lda(ctx, dp8(ctx, kCourseGroupChoiceDp));
    op_asl_a(ctx);
    op_asl_a(ctx);
    op_clc(ctx);
    op_adc(ctx, dp8(ctx, kCourseGroupChoiceDp));
    op_clc(ctx);
    op_adc(ctx, dp8(ctx, kCourseChoiceDp));
  } else {
    // LDA $53 (3) CLC (2) ADC #$0F (2) = 7
    ZV_CHARGE(7);
    op_lda(ctx, dp8(ctx, kCourseChoiceDp));
    op_clc(ctx);
    op_adc(ctx, 0x0F);
  }
  // TAX (2) LDA $02E129,X (5) STA $0ADE (4) AND #$0F (2) STA $0CF5 (4) LDA $0ADE (4)
  // LSR A x4 (8) SEC (2) SBC #$0C (2) STA $0CFF (4) PHX (3) PHY (3) JSL $02C300 (8) = 51
  loop_head(ctx, 51);
  op_tax(ctx);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kCourseBytes)));
  abs8w(ctx, kCourseId, (uint8_t)ctx->a);
  op_and(ctx, 0x0F);
  abs8w(ctx, kCourseKind, (uint8_t)ctx->a);
  op_lda(ctx, abs8(ctx, kCourseId));
  lsr4(ctx);
  op_sec(ctx);
  op_sbc(ctx, 0x0C);
  abs8w(ctx, kCourseVariant, (uint8_t)ctx->a);
  op_phx(ctx);
  op_phy(ctx);
  ZV_JSL_WATCH(0x009F2C, 0x02C300, bank_02_C300);
  // PLY (4) PLX (4) LDA $54 (3) BNE (2) = 13
  ZV_CHARGE(13);
  zv_dp_cycle(ctx);
  op_ply(ctx);
  op_plx(ctx);
  op_lda(ctx, dp8(ctx, kGameModeDp));
  if (ctx->flag_z) {
    // LDA $55 (3) BNE (2) = 5
    ZV_CHARGE(5);
    zv_dp_cycle(ctx);
    op_lda(ctx, dp8(ctx, kGameSubmodeDp));
    OP_BRANCH(!ctx->flag_z, course_set);
    // LDA $5B (3) CMP #$02 (2) BEQ (2) = 7
    ZV_CHARGE(7);
    zv_dp_cycle(ctx);
    op_lda(ctx, dp8(ctx, kDemoModeDp));
    op_cmp(ctx, 0x02);
    OP_BRANCH(ctx->flag_z, course_set);
  } else {
    zv_cycle(ctx);
  }

  // The build. Patch set and block-map base.
  // est. LDA $0ADE (4) AND #$10 (2) BEQ (2) = 8
  loop_head(ctx, 8);
  op_lda(ctx, abs8(ctx, kCourseId));
  op_and(ctx, 0x10);
  if (!ctx->flag_z) {
    // est. LDA #$09 (2) = 2
    ZV_CHARGE(2);
    op_lda(ctx, 0x09);
  } else {
    zv_cycle(ctx);
    // est. LDA $0CF5 (4) = 4
    ZV_CHARGE(4);
    op_lda(ctx, abs8(ctx, kCourseKind));
  }
  // est. TAX (2) LDA $0CE93E,X (5) STA $28 (3) STZ $B0 (3) LDA $0ADE (4) LSR A x4 (8) AND #$0E (2)
  // ORA #$40 (2) STA $B1 (3) = 32
  ZV_CHARGE(32);
  for (int i = 0; i < 3; i++) zv_dp_cycle(ctx);
  op_tax(ctx);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kPatchSetStarts)));
  dp8w(ctx, kPatchStartDp, (uint8_t)ctx->a);
  dp8w(ctx, kBlockMapBaseDp, 0x00);
  op_lda(ctx, abs8(ctx, kCourseId));
  lsr4(ctx);
  op_and(ctx, 0x0E);
  op_ora(ctx, 0x40);
  dp8w(ctx, kBlockMapBaseDp + 1, (uint8_t)ctx->a);

  // Map kind (kind 1 uses kind 2's map) and the two copies.
  // est. REP #$30 (3) LDA $0CF5 (5) AND #$00FF (3) CMP #$0001 (3) BNE (2) = 16
  loop_head(ctx, 16);
  op_rep(ctx, 0x30);
  op_lda(ctx, abs16(ctx, kCourseKind));
  op_and(ctx, 0x00FF);
  op_cmp(ctx, 0x0001);
  if (ctx->flag_z) {
    // est. LDA #$0002 (3) = 3
    ZV_CHARGE(3);
    op_lda(ctx, 0x0002);
  } else {
    zv_cycle(ctx);
  }
  // est. ASL A x3 (6) TAX (2) LDY #$4E00 (3) JSR $9FDA (6) = 17
  ZV_CHARGE(17);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  op_ldy(ctx, kLoadedBlockMap);
  ZV_JSR_WATCH(0x009F6A, 0x009FDA, bank_00_9FDA);
  // TXA (2) CLC (2) ADC #$0004 (3) TAX (2) LDY #$7000 (3) JSR $A006 (6) = 18
  ZV_CHARGE(18);
  op_txa(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x0004);
  op_tax(ctx);
  op_ldy(ctx, kRowStream);
  ZV_JSR_WATCH(0x009F75, 0x00A006, bank_00_A006);

  // Patched copy of the block map, lowest address first.
  // PHB (3) LDA #$01FF (3) LDX #$4E00 (3) LDY #$4C00 (3) MVN $7F,$7F (7) = 19
  ZV_CHARGE(19);
  op_phb(ctx);
  op_lda(ctx, 0x01FF);
  op_ldx(ctx, kLoadedBlockMap);
  op_ldy(ctx, kPatchedBlockMap);
  ZV_MVN_WATCH(0x009F82, 0x7F, 0x7F);

  // The patch set, in data bank $0C.
  // SEP #$20 (3) LDA #$0C (2) PHA (3) PLB (4) REP #$20 (3) LDA $28 (4) AND #$00FF (3) TAY (2) = 24
  ZV_CHARGE(24);
  zv_dp_cycle(ctx);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x0C);
  op_pha(ctx);
  op_plb(ctx);
  op_rep(ctx, 0x20);
  op_lda(ctx, dp16(ctx, kPatchStartDp));
  op_and(ctx, 0x00FF);
  op_tay(ctx);
  for (;;) {
    // LDA $E948,Y (6) BMI (2) = 8
    loop_head(ctx, 8);
    op_lda(ctx, rd16(ctx, ea_absy(ctx, kPatchRecords)));
    if (ctx->flag_n) {
      zv_cycle(ctx);
      break;
    }
    // TAX (2) LDA $E94A,Y (6) STA $7F4C00,X (6) LDA $E94C,Y (6) STA $7F4C20,X (6)
    // TYA (2) CLC (2) ADC #$0006 (3) TAY (2) BRA (3) = 38
    ZV_CHARGE(38);
    op_tax(ctx);
    op_lda(ctx, rd16(ctx, ea_absy(ctx, kPatchRecords + 2)));
    wr16(ctx, ea_longx(ctx, 0x7F0000 | kPatchedBlockMap), ctx->a);
    op_lda(ctx, rd16(ctx, ea_absy(ctx, kPatchRecords + 4)));
    wr16(ctx, ea_longx(ctx, 0x7F0000 | (kPatchedBlockMap + 0x20)), ctx->a);
    op_tya(ctx);
    op_clc(ctx);
    op_adc(ctx, 0x0006);
    op_tay(ctx);
  }
  // PLB (4) SEP #$30 (3) = 7
  ZV_CHARGE(7);
  op_plb(ctx);
  op_sep(ctx, 0x30);

course_set:
  // LDA $0CF5 (4) STA $0AD8 (4) CMP #$03 (2) BCC (2) = 12
  loop_head(ctx, 12);
  op_lda(ctx, abs8(ctx, kCourseKind));
  abs8w(ctx, kCourseSet, (uint8_t)ctx->a);
  op_cmp(ctx, 0x03);
  if (ctx->flag_c) {
    // CMP #$06 (2) BEQ (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, 0x06);
    if (!ctx->flag_z) {
      // LDA $0CFF (4) BEQ (2) = 6
      ZV_CHARGE(6);
      op_lda(ctx, abs8(ctx, kCourseVariant));
      if (!ctx->flag_z) {
        // CLC (2) ADC $0CF5 (4) ADC #$04 (2) STA $0AD8 (4) = 12
        ZV_CHARGE(12);
        op_clc(ctx);
        op_adc(ctx, abs8(ctx, kCourseKind));
        op_adc(ctx, 0x04);
        abs8w(ctx, kCourseSet, (uint8_t)ctx->a);
      } else {
        zv_cycle(ctx);
      }
    } else {
      zv_cycle(ctx);
    }
  } else {
    zv_cycle(ctx);
  }

  // PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x009FD9);
}

namespace {

// The part the two group copiers share: source set-up, then groups until the count runs out.
// unpack = 0: 8 words per group as they are; 1: 8 words shifted right by 2 and a 9th word of
// their dropped bit pairs.
// Entry widths M0X0.
ZevazeResult group_copy(CpuContext *ctx, uint32_t addr, const char *name, int unpack) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, addr, 0));
  // est. PHX (4) JSR $A040 (6) = 10
  ZV_CHARGE(10);
  op_phx(ctx);
  ZV_JSR_WATCH(zv_next(addr, 1), 0x00A040, bank_00_A040);
  for (;;) {
    // LDA $20 (4) JSR $A05F (6) = 10
    loop_head(ctx, 10);
    zv_dp_cycle(ctx);
    op_lda(ctx, dp16(ctx, kSegmentDp));
    ZV_JSR_WATCH(zv_next(addr, 6), 0x00A05F, bank_00_A05F);
    for (;;) {
      // est. LDY #$0000 (3) = 3
      ZV_CHARGE(3);
      op_ldy(ctx, 0x0000);
      // Eight words; with `unpack` each is shifted right by 2 into DP $2B on the way, and DP $2B
      // is stored as a ninth word at the end.
      for (int k = 0; k < 8; k++) {
        // est. LDA [$22],Y (7) = 7
        loop_head(ctx, 7);
        zv_dp_cycle(ctx);
        op_lda(ctx, rd16(ctx, ea_dp_long_y(ctx, kSourceDp)));
        if (unpack) {
          for (int b = 0; b < 2; b++) {
            // est. LSR A (2) ROR $2B (7) = 9
            ZV_CHARGE(9);
            op_lsr_a(ctx);
            zv_dp_cycle(ctx);
            dp16w(ctx, kLowBitsDp, op_ror(ctx, dp16(ctx, kLowBitsDp)));
          }
        }
        // est. STA $7F0000,X (6) INX (2) INX (2) INY (2) INY (2) CPY #$0010 (3) BNE (2) = 19
        ZV_CHARGE(19);
        wr16(ctx, ea_longx(ctx, 0x7F0000), ctx->a);
        op_inx(ctx);
        op_inx(ctx);
        op_iny(ctx);
        op_iny(ctx);
        op_cpy(ctx, 0x0010);
        if (k < 7) zv_cycle(ctx);  // the taken BNE
      }
      if (unpack) {
        // est. LDA $2B (4) STA $7F0000,X (6) INX (2) INX (2) = 14
        ZV_CHARGE(14);
        zv_dp_cycle(ctx);
        op_lda(ctx, dp16(ctx, kLowBitsDp));
        wr16(ctx, ea_longx(ctx, 0x7F0000), ctx->a);
        op_inx(ctx);
        op_inx(ctx);
      }
      // DEC $26 (7) BEQ (2) = 9
      ZV_CHARGE(9);
      zv_dp_cycle(ctx);
      {
        uint16_t v = (uint16_t)(dp16(ctx, kGroupsLeftDp) - 1);
        dp16w(ctx, kGroupsLeftDp, v);
        op_nz16(ctx, v);
      }
      if (ctx->flag_z) {
        // PLX (5) RTS (6) = 11
        zv_cycle(ctx);  // the taken branch
        loop_head(ctx, 11);
        op_plx(ctx);
        ZV_RTS(zv_next(addr, unpack ? 0x39 : 0x2B));
      }
      // LDA $22 (4) CLC (2) ADC #$0010 (3) STA $22 (4) BNE (2) = 15
      ZV_CHARGE(15);
      zv_dp_cycle(ctx);
      zv_dp_cycle(ctx);
      op_lda(ctx, dp16(ctx, kSourceDp));
      op_clc(ctx);
      op_adc(ctx, 0x0010);
      dp16w(ctx, kSourceDp, ctx->a);
      if (ctx->flag_z) break;
      zv_cycle(ctx);
    }
    // JSR $A069 (6) = 6
    ZV_CHARGE(6);
    ZV_JSR_WATCH(zv_next(addr, unpack ? 0x3A : 0x2C), 0x00A069, bank_00_A069);
  }
}

}  // namespace

// ---- $9FDA: straight group copier ----
// X = descriptor offset, Y = destination in bank $7F; X comes back unchanged.
ZevazeResult bank_00_9FDA_M0X0(CpuContext *ctx) { return group_copy(ctx, 0x009FDA, __func__, 0); }

// ---- $A006: unpacking group copier ----
ZevazeResult bank_00_A006_M0X0(CpuContext *ctx) { return group_copy(ctx, 0x00A006, __func__, 1); }

// ---- $A040: source of a descriptor ----
// X = descriptor offset, Y = destination: DP $22 := paragraph x 16, DP $20 := segment (also
// in A), DP $26 := group count, X := Y.
ZevazeResult bank_00_A040_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x00A040);
  // est. LDA $039F00,X (6) PHA (4) ASL A x4 (8) STA $22 (4) PLA (5) XBA (3) LSR A x4 (8)
  // AND #$000F (3) STA $20 (4) LDA $039F02,X (6) STA $26 (4) TYX (2) LDA $20 (4) RTS (6) = 67
  ZV_CHARGE(67);
  for (int i = 0; i < 4; i++) zv_dp_cycle(ctx);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kMapDescriptors)));
  op_pha(ctx);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  dp16w(ctx, kSourceDp, ctx->a);
  op_pla(ctx);
  op_xba(ctx);
  lsr4(ctx);
  op_and(ctx, 0x000F);
  dp16w(ctx, kSegmentDp, ctx->a);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kMapDescriptors + 2)));
  dp16w(ctx, kGroupsLeftDp, ctx->a);
  op_tyx(ctx);
  op_lda(ctx, dp16(ctx, kSegmentDp));
  ZV_RTS(0x00A05E);
}

// ---- $A05F: source bank of a segment ----
// A = segment: DP $24 := byte $00:A486 + A as a word (DP $25 := 0). Y is overwritten.
ZevazeResult bank_00_A05F_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x00A05F);
  // est. TAY (2) LDA $A486,Y (6) AND #$00FF (3) STA $24 (4) RTS (6) = 21
  ZV_CHARGE(21);
  zv_dp_cycle(ctx);
  op_tay(ctx);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kSegmentBanks)));
  op_and(ctx, 0x00FF);
  dp16w(ctx, kSourceBankDp, ctx->a);
  ZV_RTS(0x00A068);
}

// ---- $A069: next segment ----
// DP $22 := $8000, DP $20 := DP $20 + 1, A := the new segment.
ZevazeResult bank_00_A069_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x00A069);
  // est. LDA #$8000 (3) STA $22 (4) INC $20 (7) LDA $20 (4) RTS (6) = 24
  ZV_CHARGE(24);
  for (int i = 0; i < 3; i++) zv_dp_cycle(ctx);
  op_lda(ctx, 0x8000);
  dp16w(ctx, kSourceDp, 0x8000);
  dp16w(ctx, kSegmentDp, (uint16_t)(dp16(ctx, kSegmentDp) + 1));
  op_lda(ctx, dp16(ctx, kSegmentDp));
  ZV_RTS(0x00A072);
}
