// The course group and level menu steps: two sub-mode handlers of the front end, reached
// through the dispatch table once per frame and ending with RTL. The group step offers three
// groups; the level step three levels, or a fourth entry when every bit of the group's mask
// ($03:9C0D + group) is set in the battery RAM's setting byte. The fourth entry races at
// level 2 and uses up one of extra_level_count. Cursor rows show through the V-blank transfer
// queue (the blinking fill sets while nothing is pressed, the entry's set on a move).
//
// The instruction bytes are worked out from the steps, so the listings are estimates: the
// three returns of each step fall on its RTLs, but the call sites are not known to the byte
// and the calls do not yield (the watch-only forms). The cycle charges are documented
// estimates and the branch targets check the watchdog only.
// In ROM address order: $878D, $87E7.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kGlScratchDp = 0x00,           // the level list's last entry
  kGlPadHighDp = 0x68,           // newly pressed buttons, high byte
  kGlRecordsCursorDp = 0xF2,     // records_course_cursor
  kGlCursorSpriteY = 0x0201,     // oam_buffer: sprite 0's Y
  kGlOamHighTable = 0x0400,      // oam_buffer: high-table byte of sprites 0-3
  kGlExtraLevelCount = 0x0F3D,   // extra_level_count
  kGlSettingByteLong = 0x7F49FA, // sram_working_copy: the setting byte
  kGlGroupMasksLong = 0x039C0D,  // one mask byte per course group
};

enum : uint8_t { kGlSelect = 0x20, kGlStart = 0x10, kGlUp = 0x08, kGlDown = 0x04 };

inline void gl_lda_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, off));
}
inline void gl_sta_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  dp8w(ctx, off, (uint8_t)ctx->a);
}

}  // namespace

// ---- $878D: course group step ----
// Select steps round the three groups, Up and Down stop at the ends. A confirm stores the
// group, points the records cursor at the group's first course, puts the cursor on the level
// last chosen and moves on to the level step.
ZevazeResult bank_03_878D_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x03878D);
  // est. [$878D] LDA #$FC (2) STA $0400 (4) JSR $8085 (6) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0xFC);
  abs8w(ctx, kGlOamHighTable, 0xFC);
  ZV_JSR_WATCH(0x038792, 0x038085, bank_03_8085);
  // est. [$8795] BCS $87CC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, confirm);
  // est. [$8797] LDA $68 (3) BIT #$20 (2) BNE $87B9 (2) = 7
  ZV_CHARGE(7);
  gl_lda_dp(ctx, kGlPadHighDp);
  op_bit_imm(ctx, kGlSelect);
  OP_BRANCH(!ctx->flag_z, select);
  // est. [$879D] BIT #$08 (2) BNE $87AA (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, kGlUp);
  OP_BRANCH(!ctx->flag_z, up);
  // est. [$87A1] AND #$04 (2) BNE $87B1 (2) = 4
  ZV_CHARGE(4);
  op_and(ctx, kGlDown);
  OP_BRANCH(!ctx->flag_z, down);
  // Nothing pressed: the blinking fill set pair 0 (A is 0 here).
  // est. [$87A5] TAX (2) JSR $8919 (6) = 8
  ZV_CHARGE(8);
  op_tax(ctx);
  ZV_JSR_WATCH(0x0387A6, 0x038919, bank_03_8919);
  // [$87A9] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x0387A9);
up:
  // est. [$87AA] LDA $5A (3) BEQ $87A9 (2) = 5
  ZV_BLOCK_WATCH(5);
  gl_lda_dp(ctx, kMenuCursorDp);
  OP_BRANCH(ctx->flag_z, stay);
  // est. [$87AE] DEC A (2) BRA $87C2 (3) = 5
  ZV_CHARGE(5);
  op_dec_a(ctx);
  goto store;
down:
  // est. [$87B1] LDA $5A (3) CMP #$02 (2) BEQ $87A9 (2) = 7
  ZV_BLOCK_WATCH(7);
  gl_lda_dp(ctx, kMenuCursorDp);
  op_cmp(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, stay);
  // est. [$87B7] BRA $87C1 (3) = 3
  ZV_CHARGE(3);
  goto next;
select:
  // est. [$87B9] LDA $5A (3) CMP #$02 (2) BNE $87C1 (2) = 7
  ZV_BLOCK_WATCH(7);
  gl_lda_dp(ctx, kMenuCursorDp);
  op_cmp(ctx, 0x02);
  OP_BRANCH(!ctx->flag_z, next);
  // est. [$87BF] LDA #$FF (2) = 2
  ZV_CHARGE(2);
  op_lda(ctx, 0xFF);
next:
  // est. [$87C1] INC A (2) = 2
  ZV_BLOCK_WATCH(2);
  op_inc_a(ctx);
store:
  // est. [$87C2] STA $5A (3) JSL $03805B (8) = 11
  ZV_BLOCK_WATCH(11);
  gl_sta_dp(ctx, kMenuCursorDp);
  ZV_JSL_WATCH(0x0387C4, 0x03805B, bank_03_805B);
  // est. [$87C8] JSR $8975 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0387C8, 0x038975, bank_03_8975);
  // [$87CB] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x0387CB);
stay:
  // [$87A9] RTL (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTL(0x0387A9);
confirm:
  // records_course_cursor := 4 x group + group + the carry of the second shift.
  // est. [$87CC] LDA $5A (3) STA $90 (3) ASL A (2) ASL A (2) ADC $5A (3) STA $F2 (3) LDA $57 (3)
  // STA $5A (3) LDA #$A8 (2) STA $0201 (4) LDX #$04 (2) JSR $8919 (6) = 36
  ZV_BLOCK_WATCH(36);
  gl_lda_dp(ctx, kMenuCursorDp);
  gl_sta_dp(ctx, kCourseGroupChoiceDp);
  op_asl_a(ctx);
  op_asl_a(ctx);
  zv_dp_cycle(ctx);
  op_adc(ctx, dp8(ctx, kMenuCursorDp));
  gl_sta_dp(ctx, kGlRecordsCursorDp);
  gl_lda_dp(ctx, kLevelChoiceDp);
  gl_sta_dp(ctx, kMenuCursorDp);
  op_lda(ctx, 0xA8);
  abs8w(ctx, kGlCursorSpriteY, 0xA8);
  op_ldx(ctx, 0x04);
  ZV_JSR_WATCH(0x0387E1, 0x038919, bank_03_8919);
  // est. [$87E4] INC $55 (5) RTL (6) = 11
  ZV_CHARGE(11);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kGameSubmodeDp);
  ZV_RTL(0x0387E6);
}

// ---- $87E7: level step ----
// Select steps round the list, Up and Down stop at its ends. A, B or Start confirm with the
// sound: the level is stored (the fourth entry as level 2, using up one extra level), the fade
// requested, port-0 bit 7 set and sub-mode 7 set.
ZevazeResult bank_03_87E7_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0387E7);
  // The last entry: 3 when all of the group's mask bits are set in the setting byte, else 2.
  // est. [$87E7] LDY #$02 (2) LDX $90 (3) LDA $7F49FA (5) AND $039C0D,X (5) CMP $039C0D,X (5)
  // BNE (2) = 22
  ZV_CHARGE(22);
  op_ldy(ctx, 0x02);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kCourseGroupChoiceDp));
  op_lda(ctx, rd8(ctx, kGlSettingByteLong));
  op_and(ctx, rd8(ctx, ea_longx(ctx, kGlGroupMasksLong)));
  op_cmp(ctx, rd8(ctx, ea_longx(ctx, kGlGroupMasksLong)));
  OP_BRANCH(!ctx->flag_z, last_set);
  // est. INY (2) = 2
  ZV_CHARGE(2);
  op_iny(ctx);
last_set:
  // est. STY $00 (3) LDA $67 (3) ORA $68 (3) BMI $8839 (2) = 11
  ZV_BLOCK_WATCH(11);
  zv_dp_cycle(ctx);
  dp8w(ctx, kGlScratchDp, (uint8_t)ctx->y);
  gl_lda_dp(ctx, kPadPressedDp);
  zv_dp_cycle(ctx);
  op_ora(ctx, dp8(ctx, kGlPadHighDp));
  OP_BRANCH(ctx->flag_n, confirm);
  // est. LDA $68 (3) BIT #$20 (2) BNE $8826 (2) = 7
  ZV_CHARGE(7);
  gl_lda_dp(ctx, kGlPadHighDp);
  op_bit_imm(ctx, kGlSelect);
  OP_BRANCH(!ctx->flag_z, select);
  // est. BIT #$10 (2) BNE $8839 (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, kGlStart);
  OP_BRANCH(!ctx->flag_z, confirm);
  // est. BIT #$08 (2) BNE $8817 (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, kGlUp);
  OP_BRANCH(!ctx->flag_z, up);
  // est. BIT #$04 (2) BNE $881E (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, kGlDown);
  OP_BRANCH(!ctx->flag_z, down);
  // Nothing pressed: the blinking fill set pair 4.
  // est. LDX #$04 (2) JSR $8919 (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x04);
  ZV_JSR_WATCH(0x038813, 0x038919, bank_03_8919);
  // [$8816] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x038816);
up:
  // est. [$8817] LDA $5A (3) BEQ $8816 (2) = 5
  ZV_BLOCK_WATCH(5);
  gl_lda_dp(ctx, kMenuCursorDp);
  OP_BRANCH(ctx->flag_z, stay);
  // est. [$881B] DEC A (2) BRA $882F (3) = 5
  ZV_CHARGE(5);
  op_dec_a(ctx);
  goto store;
down:
  // est. [$881E] LDA $5A (3) CMP $00 (3) BEQ $8816 (2) = 8
  ZV_BLOCK_WATCH(8);
  gl_lda_dp(ctx, kMenuCursorDp);
  zv_dp_cycle(ctx);
  op_cmp(ctx, dp8(ctx, kGlScratchDp));
  OP_BRANCH(ctx->flag_z, stay);
  // est. [$8824] BRA $882E (3) = 3
  ZV_CHARGE(3);
  goto next;
select:
  // est. [$8826] LDA $5A (3) CMP $00 (3) BNE $882E (2) = 8
  ZV_BLOCK_WATCH(8);
  gl_lda_dp(ctx, kMenuCursorDp);
  zv_dp_cycle(ctx);
  op_cmp(ctx, dp8(ctx, kGlScratchDp));
  OP_BRANCH(!ctx->flag_z, next);
  // est. [$882C] LDA #$FF (2) = 2
  ZV_CHARGE(2);
  op_lda(ctx, 0xFF);
next:
  // est. [$882E] INC A (2) = 2
  ZV_BLOCK_WATCH(2);
  op_inc_a(ctx);
store:
  // est. [$882F] STA $5A (3) JSL $03805B (8) = 11
  ZV_BLOCK_WATCH(11);
  gl_sta_dp(ctx, kMenuCursorDp);
  ZV_JSL_WATCH(0x038831, 0x03805B, bank_03_805B);
  // est. [$8835] JSR $89C4 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x038835, 0x0389C4, bank_03_89C4);
  // [$8838] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x038838);
stay:
  // [$8816] RTL (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTL(0x038816);
confirm:
  // est. [$8839] JSL $03805B (8) = 8
  ZV_BLOCK_WATCH(8);
  ZV_JSL_WATCH(0x038839, 0x03805B, bank_03_805B);
  // est. [$883D] LDA $5A (3) STA $57 (3) CMP #$03 (2) BNE $884A (2) = 10
  ZV_CHARGE(10);
  gl_lda_dp(ctx, kMenuCursorDp);
  gl_sta_dp(ctx, kLevelChoiceDp);
  op_cmp(ctx, 0x03);
  OP_BRANCH(!ctx->flag_z, leave);
  // The fourth entry: level 2, one extra level used (no lower bound).
  // est. [$8845] DEC $57 (5) DEC $0F3D (6) = 11
  ZV_CHARGE(11);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kLevelChoiceDp);
  abs8w(ctx, kGlExtraLevelCount, (uint8_t)op_dec(ctx, abs8(ctx, kGlExtraLevelCount)));
leave:
  // est. [$884A] LDA #$02 (2) STA $60 (3) LDA #$07 (2) STA $55 (3) LDA #$80 (2) TSB $46 (5)
  // RTL (6) = 23
  ZV_BLOCK_WATCH(23);
  op_lda(ctx, 0x02);
  gl_sta_dp(ctx, kFadeRequestDp);
  op_lda(ctx, 0x07);
  gl_sta_dp(ctx, kGameSubmodeDp);
  op_lda(ctx, 0x80);
  zv_dp_cycle(ctx);
  dp8w(ctx, kSoundCommandPort0Dp, (uint8_t)op_tsb(ctx, dp8(ctx, kSoundCommandPort0Dp)));
  ZV_RTL(0x038856);
}
