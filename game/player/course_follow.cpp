// Course-progress loop of the race frame ($00:DD20) and the computer driver's control bits
// ($00:DE57).
//
// Each frame: the player's branch switch, wrong-way flag and target update; for every active
// computer-driven slot (not the one being placed) its branch switch, steering along the course
// and control bits; then, while the race runs normally, the ranking when any course point
// changed, the rival markers, the placement around the player and the jump landing check; in
// every case the nearby-vehicle sound value.
//
// Cycle charges: the instruction sequences are worked out from the step addresses; blocks the
// addresses do not settle carry an estimate of the described instructions (marked "est.").
#include "game/player/player_ops.h"

using namespace player;

namespace {

enum {
  kStatusHigh = kSlotStatusHigh, kControls = kSlotControlByte, kSpeed = 0x0B20, kSpeedHigh = 0x0B21,
  kHeadingHigh = 0x0BD1, kDirectionHigh = 0x0BE1, kLaneSelect = kSlotLaneChoice,
  kTargetDirection = kSlotAimDirection, kTargetSpeed = kSlotAimSpeed,
  kTargetSpeedHigh = kSlotAimSpeed + 1,
};
enum { kScratchDp = 0x00, kChangesDp = kCourseChangesDp };

}  // namespace

// ---- $DD20: the course-progress loop ----
ZevazeResult bank_00_DD20_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00DD20);
  // [$DD20] PHP (3) SEP #$30 (3) STZ $0A (3) LDX #$00 (2) LDA $0B00 (4) BPL (2) = 17
  ZV_CHARGE(17);
  op_php(ctx);
  op_sep(ctx, 0x30);
  stz_dp(ctx, kChangesDp);
  op_ldx(ctx, 0x00);
  lda(ctx, kSlotStatus);
  OP_BRANCH(!ctx->flag_n, slots);
  // [$DD2C] LDA $0EE6 (4) BNE (2) = 6
  ZV_BLOCK(0x00DD2C, 6);
  lda(ctx, kPlayerStateCell);
  OP_BRANCH(!ctx->flag_z, slots);
  // [$DD31] BIT $0D70 (4) BMI (2) = 6 est.
  ZV_BLOCK_WATCH(6);
  op_bit(ctx, abs8(ctx, kSlotCourseTargetRequest));
  if (ctx->flag_n) {
    zv_cycle(ctx);
    // est. LDA $1130 (4) BPL (2) = 6
    ZV_BLOCK_WATCH(6);
    lda(ctx, kLaneSelect);
    OP_BRANCH(!ctx->flag_n, wrong_way);
  } else {
    // est. BVC (2) = 2
    ZV_CHARGE(2);
    OP_BRANCH(!ctx->flag_v, wrong_way);
    // est. LDA $1130 (4) BMI (2) = 6
    ZV_CHARGE(6);
    lda(ctx, kLaneSelect);
    OP_BRANCH(ctx->flag_n, wrong_way);
    // est. BRA (3) = 3
    ZV_CHARGE(3);
  }
  // est. [$DD48] LDA $1130 (4) EOR #$80 (2) STA $1130 (4) LDY $0D00 (4) = 14
  ZV_BLOCK(0x00DD48, 14);
  lda(ctx, kLaneSelect);
  op_eor(ctx, 0x80);
  sta(ctx, kLaneSelect);
  ldy(ctx, kSlotCoursePointIndex);
  // [$DD50] JSR $DE07 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00DD50, 0x00DE07, bank_00_DE07);
wrong_way:
  // [$DD53] LDA $0BE1 (4) SEC (2) SBC $109D (4) BCS (2) = 12
  ZV_BLOCK(0x00DD53, 12);
  lda(ctx, kDirectionHigh);
  op_sec(ctx);
  sbc(ctx, kSlotTargetDirection);
  if (!ctx->flag_c) {
    // EOR #$FF (2) INC A (2) = 4
    ZV_CHARGE(4);
    op_eor(ctx, 0xFF);
    op_inc_a(ctx);
  } else {
    zv_cycle(ctx);
  }
  // CMP #$60 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x60);
  if (ctx->flag_c) {
    // [$DD63] STA $00 (3) LDA #$C0 (2) SEC (2) SBC $00 (3) = 10
    ZV_BLOCK(0x00DD63, 10);
    sta_dp(ctx, kScratchDp);
    op_lda(ctx, 0xC0);
    op_sec(ctx);
    sbc_dp(ctx, kScratchDp);
  } else {
    zv_cycle(ctx);
  }
  // [$DD69] STA $00 (3) LDA $0B01 (4) LSR A (2) BCS (2) = 11 est.
  ZV_BLOCK_WATCH(11);
  sta_dp(ctx, kScratchDp);
  lda(ctx, kStatusHigh);
  op_lsr_a(ctx);
  if (!ctx->flag_c) {
    // est. LDA $00 (3) CMP #$48 (2) BCC (2) = 7
    ZV_CHARGE(7);
    lda_dp(ctx, kScratchDp);
    op_cmp(ctx, 0x48);
    OP_BRANCH(!ctx->flag_c, target_update);
    // [$DD76] LDA #$01 (2) TSB $0B01 (6) BRA (3) = 11
    ZV_BLOCK(0x00DD76, 11);
    op_lda(ctx, 0x01);
    tsb(ctx, kStatusHigh);
  } else {
    zv_cycle(ctx);
    // est. LDA $00 (3) CMP #$18 (2) BCS (2) = 7
    ZV_BLOCK_WATCH(7);
    lda_dp(ctx, kScratchDp);
    op_cmp(ctx, 0x18);
    OP_BRANCH(ctx->flag_c, target_update);
    // [$DD82] LDA #$01 (2) TRB $0B01 (6) = 8
    ZV_BLOCK(0x00DD82, 8);
    op_lda(ctx, 0x01);
    trb(ctx, kStatusHigh);
  }
target_update:
  // [$DD87] LDA $0D41 (4) BEQ (2) = 6 est.
  ZV_BLOCK_WATCH(6);
  lda(ctx, kSlotLapLineState);
  if (!ctx->flag_z) {
    // est. LDA $0B01 (4) LSR A (2) BCS (2) = 8
    ZV_CHARGE(8);
    lda(ctx, kStatusHigh);
    op_lsr_a(ctx);
    OP_BRANCH(ctx->flag_c, backward);
    // est. BRA (3) = 3
    ZV_CHARGE(3);
    goto forward;
  }
  zv_cycle(ctx);

  // LDA $51 (3) LSR A (2) BCC (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kFrameCounterDp);
  op_lsr_a(ctx);
  OP_BRANCH(!ctx->flag_c, backward);
forward:
  // [$DD9B] JSR $E5CF (6) = 6
  ZV_BLOCK(0x00DD9B, 6);
  ZV_JSR(0x00DD9B, 0x00E5CF, bank_00_E5CF);
  // [$DD9E] BRA (3) = 3
  ZV_CHARGE(3);
  goto slots;
backward:
  // [$DDA0] JSR $E67B (6) = 6
  ZV_BLOCK(0x00DDA0, 6);
  ZV_JSR(0x00DDA0, 0x00E67B, bank_00_E67B);
slots:
  // [$DDA3] SEP #$30 (3) LDX #$02 (2) = 5
  ZV_BLOCK(0x00DDA3, 5);
  op_sep(ctx, 0x30);
  op_ldx(ctx, 0x02);
slot:
  // [$DDA7] SEP #$30 (3) LDA $0B00,X (4) BPL (2) = 9
  ZV_BLOCK(0x00DDA7, 9);
  op_sep(ctx, 0x30);
  lda_x(ctx, kSlotStatus);
  OP_BRANCH(!ctx->flag_n, next_slot);
  // CPX $1062 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  cpx(ctx, kPlacedSlot);
  OP_BRANCH(ctx->flag_z, next_slot);
  // [$DDB3] LDA $0D70,X (4) BEQ (2) = 6
  ZV_BLOCK(0x00DDB3, 6);
  lda_x(ctx, kSlotCourseTargetRequest);
  OP_BRANCH(ctx->flag_z, steer);
  // BPL (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_n, marker_40);
  // LDA $1130,X (4) BPL (2) = 6
  ZV_CHARGE(6);
  lda_x(ctx, kLaneSelect);
  OP_BRANCH(!ctx->flag_n, steer);
  // [$DDBF] AND #$7F (2) STA $1130,X (5) BRA (3) = 10
  ZV_BLOCK(0x00DDBF, 10);
  op_and(ctx, 0x7F);
  sta_x(ctx, kLaneSelect);
  goto refetch;
marker_40:
  // LDA $1130,X (4) BMI (2) = 6
  ZV_BLOCK_WATCH(6);
  lda_x(ctx, kLaneSelect);
  OP_BRANCH(ctx->flag_n, steer);
  // [$DDCB] ORA #$80 (2) STA $1130,X (5) = 7
  ZV_BLOCK(0x00DDCB, 7);
  op_ora(ctx, 0x80);
  sta_x(ctx, kLaneSelect);
refetch:
  // est. [$DDD0] LDY $0D00,X (4) = 4
  ZV_BLOCK(0x00DDD0, 4);
  ldy_x(ctx, kSlotCoursePointIndex);
  // [$DDD4] JSR $E309 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00DDD4, 0x00E309, bank_00_E309);
steer:
  // [$DDD7] JSR $E5CF (6) = 6
  ZV_BLOCK(0x00DDD7, 6);
  ZV_JSR(0x00DDD7, 0x00E5CF, bank_00_E5CF);
  // [$DDDA] JSR $DE57 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00DDDA, 0x00DE57, bank_00_DE57);
next_slot:
  // [$DDDD] INX (2) INX (2) CPX #$0C (2) BCC (2) = 8
  ZV_BLOCK(0x00DDDD, 8);
  op_inx(ctx);
  op_inx(ctx);
  op_cpx(ctx, 0x0C);
  OP_BRANCH(!ctx->flag_c, slot);
  // [$DDE3] LDA $C3 (3) BIT #$40 (2) BNE (2) = 7
  ZV_BLOCK(0x00DDE3, 7);
  lda_dp(ctx, kRaceStatusDp);
  op_bit_imm(ctx, 0x40);
  OP_BRANCH(!ctx->flag_z, sound);
  // AND #$B8 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_and(ctx, 0xB8);
  OP_BRANCH(!ctx->flag_z, sound);
  // LDA $0EE6 (4) BNE (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kPlayerStateCell);
  OP_BRANCH(!ctx->flag_z, sound);
  // [$DDF2] LDA $0A (3) BEQ (2) = 5
  ZV_BLOCK(0x00DDF2, 5);
  lda_dp(ctx, kChangesDp);
  OP_BRANCH(ctx->flag_z, markers);
  // [$DDF6] JSR $E8E4 (6) = 6
  ZV_BLOCK(0x00DDF6, 6);
  ZV_JSR(0x00DDF6, 0x00E8E4, bank_00_E8E4);
markers:
  // [$DDF9] JSR $E9B0 (6) = 6
  ZV_BLOCK(0x00DDF9, 6);
  ZV_JSR(0x00DDF9, 0x00E9B0, bank_00_E9B0);
  // [$DDFC] JSR $DED0 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00DDFC, 0x00DED0, bank_00_DED0);
  // [$DDFF] JSR $D9C8 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00DDFF, 0x00D9C8, bank_00_D9C8);
sound:
  // [$DE02] JSR $D8BF (6) = 6
  ZV_BLOCK(0x00DE02, 6);
  ZV_JSR(0x00DE02, 0x00D8BF, bank_00_D8BF);
  // [$DE05] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00DE06);
}

// ---- $DE57: control bits of computer-driven slot X ----
// A special slot (status bit 5) gets $30. Otherwise a turn bit toward the target direction
// (none within the dead zone of one step below and two steps above the heading), and
// accelerate up to the target speed, slow down above it.
ZevazeResult bank_00_DE57_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00DE57);
  // [$DE57] SEP #$30 (3) LDA $0B00,X (4) AND #$20 (2) BEQ (2) = 11
  ZV_CHARGE(11);
  op_sep(ctx, 0x30);
  lda_x(ctx, kSlotStatus);
  op_and(ctx, 0x20);
  OP_BRANCH(ctx->flag_z, steering);
  // [$DE60] LDA #$30 (2) STA $0B10,X (5) RTS (6) = 13
  ZV_BLOCK(0x00DE60, 13);
  op_lda(ctx, 0x30);
  sta_x(ctx, kControls);
  ZV_RTS(0x00DE65);
steering:
  // [$DE66] LDA $0B10,X (4) AND #$FC (2) STA $0B10,X (5) LDA $1190,X (4) SEC (2) SBC $0BD1,X (4) BEQ (2) = 23
  ZV_BLOCK(0x00DE66, 23);
  lda_x(ctx, kControls);
  op_and(ctx, 0xFC);
  sta_x(ctx, kControls);
  lda_x(ctx, kTargetDirection);
  op_sec(ctx);
  sbc_x(ctx, kHeadingHigh);
  OP_BRANCH(ctx->flag_z, speed);
  // BCC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_c, borrowed);
  // CMP #$02 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x02);
  OP_BRANCH(!ctx->flag_c, speed);
  // CMP #$BE (2) BCS (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0xBE);
  OP_BRANCH(ctx->flag_c, speed);
  // CMP #$60 (2) BCS (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x60);
  OP_BRANCH(ctx->flag_c, turn_smaller);
turn_larger:
  // [$DE85] LDA $0B10,X (4) ORA #$01 (2) STA $0B10,X (5) BRA (3) = 14
  ZV_BLOCK(0x00DE85, 14);
  lda_x(ctx, kControls);
  op_ora(ctx, 0x01);
  sta_x(ctx, kControls);
  goto speed;
borrowed:
  // CMP #$FE (2) BCS (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cmp(ctx, 0xFE);
  OP_BRANCH(ctx->flag_c, speed);
  // CMP #$42 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x42);
  OP_BRANCH(!ctx->flag_c, speed);
  // CMP #$A0 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0xA0);
  OP_BRANCH(!ctx->flag_c, turn_larger);
turn_smaller:
  // [$DE9B] LDA $0B10,X (4) ORA #$02 (2) STA $0B10,X (5) = 11
  ZV_BLOCK(0x00DE9B, 11);
  lda_x(ctx, kControls);
  op_ora(ctx, 0x02);
  sta_x(ctx, kControls);
speed:
  // [$DEA3] LDA $1E01,X (4) CMP $0B21,X (4) BCC (2) = 10
  ZV_BLOCK(0x00DEA3, 10);
  lda_x(ctx, kTargetSpeedHigh);
  cmp_x(ctx, kSpeedHigh);
  OP_BRANCH(!ctx->flag_c, slow);
  // BEQ (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_z, low_bytes);
accelerate:
  // [$DEAD] LDA $0B10,X (4) AND #$CF (2) ORA #$80 (2) STA $0B10,X (5) RTS (6) = 19
  ZV_BLOCK(0x00DEAD, 19);
  lda_x(ctx, kControls);
  op_and(ctx, 0xCF);
  op_ora(ctx, 0x80);
  sta_x(ctx, kControls);
  ZV_RTS(0x00DEB7);
low_bytes:
  // [$DEB8] LDA $1E00,X (4) CMP $0B20,X (4) BCS (2) = 10
  ZV_BLOCK(0x00DEB8, 10);
  lda_x(ctx, kTargetSpeed);
  cmp_x(ctx, kSpeed);
  OP_BRANCH(ctx->flag_c, accelerate);
slow:
  // [$DEC0] LDA $0B10,X (4) AND #$7F (2) ORA #$20 (2) STA $0B10,X (5) RTS (6) = 19
  ZV_BLOCK(0x00DEC0, 19);
  lda_x(ctx, kControls);
  op_and(ctx, 0x7F);
  op_ora(ctx, 0x20);
  sta_x(ctx, kControls);
  ZV_RTS(0x00DECA);
}
