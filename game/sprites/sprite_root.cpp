// The race sprite composition root, once per frame: the rotating slot counter, then either the
// normal vehicle composition (projection, slot-5 take-over, object order list, one graphics
// request, the vehicle sprite pass) or, from loss_sequence_counter 7 on, the vehicle-loss
// sequence: its start (slot 5 := the player's vehicle, the other slots and the upper OAM
// entries off), the optional 12-frame vehicle display, the picture animation, the one-frame
// particle set-up and the particle display.
//
// D = 0 and DB = $00 by the callers' contract. The instruction sequence is worked out from the
// routine's steps: block heads past the entry check the watchdog only and the charges are
// estimates in line with that sequence; call and return sites lie in code order within
// $EB52-$EC97, before the particle offset tables at $EC98.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/sprite_pass_ops.h"

using namespace sprite_ops;

namespace {

enum {
  kRotatingSlot = 0x10D0, kLossDisplayState = 0x107E, kLossPictureOffset = 0x107F,
  kLossStep = 0x10DE, kSlot5Status = 0x0B0A,
};
enum { kLossStart = 7, kParticleSetUp = 0x2F, kDisplayFrames = 0x0C, kDisplayPictureOffset = 0x28 };
// Particle tables (six tables of 64 words) and their ROM sources.
enum {
  kParticleX = 0x1500, kParticleY = 0x1600, kParticleRestartY = 0x1700, kParticleRestartX = 0x1800,
  kParticleSway = 0x1900, kParticleRise = 0x1A00,
};
enum : uint32_t {
  kGroupSway = 0x02FF65, kGroupRise = 0x02FF75, kGroupRestartX = 0x02FF24, kGroupRestartY = 0x02FF34,
  kGroupBaseX = 0x02FF44, kGroupBaseY = 0x02FF54, kSecondPassX = 0x00ECA8, kParticleOffsetX = 0x00EC98,
  kParticleOffsetY = 0x00ECA0,
};
enum { kRestartXDp = 0x30, kRestartYDp = 0x32, kBaseXDp = 0x36, kBaseYDp = 0x38, kSwayDp = 0x3A, kRiseDp = 0x3C };

}  // namespace

// ---- $EB52: race sprite composition root ----
// P is pushed at entry and pulled before each return, so the caller keeps its widths.
ZevazeResult bank_00_EB52_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00EB52);
  // est. PHP (3) SEP #$30 (3) INC $10D0 (6) LDA $10D0 (4) CMP #$06 (2) BCC (2) = 20
  ZV_CHARGE(20);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_inc_abs(ctx, kRotatingSlot);
  lda(ctx, kRotatingSlot);
  op_cmp(ctx, 0x06);
  if (ctx->flag_c) {
    // LDA #$01 (2) STA $10D0 (4) = 6
    ZV_CHARGE(6);
    op_lda(ctx, 0x01);
    sta(ctx, kRotatingSlot);
  } else {
    zv_cycle(ctx);
  }
  // LDA $CF (3) CMP #$07 (2) BCS (2) = 7
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kRaceSequenceDp);
  op_cmp(ctx, kLossStart);
  OP_BRANCH(ctx->flag_c, Lloss);
  // JSR $DADC (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00EB65, 0x00DADC, bank_00_DADC);
  // JSR $F043 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00EB68, 0x00F043, bank_00_F043);
  // JSR $F0C5 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00EB6B, 0x00F0C5, bank_00_F0C5);
  // JSR $F128 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00EB6E, 0x00F128, bank_00_F128);
  // JSR $F338 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00EB71, 0x00F338, bank_00_F338);
  // PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00EB75);

Lloss:
  // BNE (2) = 2: above 7, the common loss step
  ZV_BLOCK_WATCH(2);
  OP_BRANCH(!ctx->flag_z, Lcommon);
  // JSR $F051 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00EB79, 0x00F051, bank_00_F051);
  // Widths M0X1: the copy at $F051 returns with a 16-bit accumulator.
  // SEP #$30 (3) LDX #$E1 (2) = 5
  ZV_CHARGE(5);
  op_sep(ctx, 0x30);
  op_ldx(ctx, 0xE1);
  for (;;) {
    // LDA #$80 (2) STA $031E,X (5) DEX (2) BNE (2) = 11
    ZV_BLOCK_WATCH(11);
    op_lda(ctx, 0x80);
    sta_x(ctx, kPlayerOamBlock + 0x1E);
    op_dex(ctx);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // LDA #$A0 (2) STA $0B0A (4) LDX #$0A (2) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0xA0);
  sta(ctx, kSlot5Status);
  op_ldx(ctx, 0x0A);
  for (;;) {
    // STZ $0AFF,X (5) DEX (2) BNE (2) = 9
    ZV_BLOCK_WATCH(9);
    stz_x(ctx, kSlotStatus - 1);
    op_dex(ctx);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // LDX #$11 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x11);
  for (;;) {
    // LDA #$55 (2) STA $040E,X (5) DEX (2) BNE (2) = 11
    ZV_BLOCK_WATCH(11);
    op_lda(ctx, 0x55);
    sta_x(ctx, kOamHighTable + 0x0E);
    op_dex(ctx);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // LDA $0CD0 (4) CMP #$D0 (2) BCC (2) = 8
  ZV_CHARGE(8);
  lda(ctx, kSlotMapTile);
  op_cmp(ctx, 0xD0);
  OP_BRANCH(!ctx->flag_c, Lno_display);
  // LDA $1075 (4) CMP #$04 (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda(ctx, kCourseProgressHandler);
  op_cmp(ctx, 0x04);
  OP_BRANCH(ctx->flag_c, Lno_display);
  // DEC $107E (6) LDA #$0C (2) STA $10DE (4) LDA #$28 (2) STA $107F (4) BRA (3) = 21
  ZV_CHARGE(21);
  op_dec_abs(ctx, kLossDisplayState);
  op_lda(ctx, kDisplayFrames);
  sta(ctx, kLossStep);
  op_lda(ctx, kDisplayPictureOffset);
  sta(ctx, kLossPictureOffset);
  goto Ldisplay_frame;
Lno_display:
  // STZ $107F (4) = 4
  ZV_BLOCK_WATCH(4);
  stz(ctx, kLossPictureOffset);
Lcommon:
  // LDA $107E (4) BPL (2) = 6
  ZV_BLOCK_WATCH(6);
  lda(ctx, kLossDisplayState);
  OP_BRANCH(!ctx->flag_n, Lpicture);
  // DEC $CF (5) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kRaceSequenceDp);
Ldisplay_frame:
  // LDA #$E0 (2) STA $0E2F (4) JSR $ED36 (6) = 12
  ZV_BLOCK_WATCH(12);
  op_lda(ctx, 0xE0);
  sta(ctx, kColdataLow);
  ZV_JSR_WATCH(0x00EBC9, 0x00ED36, bank_00_ED36);
  // DEC $10DE (6) BNE (2) = 8
  ZV_CHARGE(8);
  op_dec_abs(ctx, kLossStep);
  OP_BRANCH(!ctx->flag_z, Lreturn);
  // LDA #$01 (2) STA $107E (4) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x01);
  sta(ctx, kLossDisplayState);
Lpicture:
  // LDA $CF (3) CMP #$2F (2) BCS (2) = 7
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kRaceSequenceDp);
  op_cmp(ctx, kParticleSetUp);
  OP_BRANCH(ctx->flag_c, Lparticles);
  // JSR $ED61 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00EBDC, 0x00ED61, bank_00_ED61);
  // PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00EBE0);
Lparticles:
  // BEQ (2) = 2
  ZV_BLOCK_WATCH(2);
  OP_BRANCH(ctx->flag_z, Lset_up);
  // JSR $DADC (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00EBE3, 0x00DADC, bank_00_DADC);
  // LDA $0B0A (4) AND #$08 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda(ctx, kSlot5Status);
  op_and(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, Lreturn);
  // est. JSR $EF28 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00EBEE, 0x00EF28, bank_00_EF28);
Lreturn:
  // PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00EBF2);

Lset_up:
  // REP #$20 (3) LDY #$00 (2) = 5
  ZV_BLOCK_WATCH(5);
  op_rep(ctx, 0x20);
  op_ldy(ctx, 0x00);
  for (;;) {
    // Pass head:
    // LDA $107E (5) AND #$00FF (3) BEQ (2) = 10
    ZV_BLOCK_WATCH(10);
    lda(ctx, kLossDisplayState);
    op_and(ctx, 0x00FF);
    if (!ctx->flag_z) {
      // LDA #$0008 (3) = 3
      ZV_CHARGE(3);
      op_lda(ctx, 0x0008);
    } else {
      zv_cycle(ctx);
    }
    // TAX (2) = 2
    ZV_CHARGE(2);

    op_tax(ctx);
    for (;;) {
      // Group head:
      // LDA $02FF65,X (6) AND #$00FF (3) STA $3A (4) LDA $02FF75,X (6)
      // AND #$00FF (3) STA $3C (4) LDA $02FF24,X (6) STA $30 (4) LDA $02FF34,X (6)
      // STA $32 (4) LDA $02FF44,X (6) STA $36 (4) CPY #$40 (2) BCC (2) = 60
      ZV_BLOCK_WATCH(60);
      lda_long_idx(ctx, kGroupSway, ctx->x);
      op_and(ctx, 0x00FF);
      sta_dp(ctx, kSwayDp);
      lda_long_idx(ctx, kGroupRise, ctx->x);
      op_and(ctx, 0x00FF);
      sta_dp(ctx, kRiseDp);
      lda_long_idx(ctx, kGroupRestartX, ctx->x);
      sta_dp(ctx, kRestartXDp);
      lda_long_idx(ctx, kGroupRestartY, ctx->x);
      sta_dp(ctx, kRestartYDp);
      lda_long_idx(ctx, kGroupBaseX, ctx->x);
      sta_dp(ctx, kBaseXDp);
      op_cpy(ctx, 0x40);
      if (ctx->flag_c) {
        // LDA $30 (4) ADC $00ECA8,X (6) STA $30 (4) = 14: the carry of the CPY adds 1
        ZV_CHARGE(14);
        lda_dp(ctx, kRestartXDp);
        op_adc(ctx, rd16(ctx, a24_add(kSecondPassX, ctx->x)));
        sta_dp(ctx, kRestartXDp);
      } else {
        zv_cycle(ctx);
      }
      // LDA $02FF54,X (6) STA $38 (4) PHX (3) LDX #$00 (2) = 15
      ZV_BLOCK_WATCH(15);
      lda_long_idx(ctx, kGroupBaseY, ctx->x);
      sta_dp(ctx, kBaseYDp);
      op_phx(ctx);
      op_ldx(ctx, 0x00);
      for (;;) {
        // LDA $00EC98,X (6) ADC $36 (4) STA $1500,Y (6) LDA $30 (4) STA $1800,Y (6)
        // LDA $00ECA0,X (6) ADC $38 (4) STA $1600,Y (6) LDA $32 (4) STA $1700,Y (6)
        // LDA $3A (4) STA $1900,Y (6) LDA $3C (4) STA $1A00,Y (6) INY (2) INY (2) INX (2)
        // CPX #$04 (2) BNE (2) = 82
        ZV_BLOCK_WATCH(82);
        lda_long_idx(ctx, kParticleOffsetX, ctx->x);
        op_adc(ctx, m_dp(ctx, kBaseXDp));
        sta_y(ctx, kParticleX);
        lda_dp(ctx, kRestartXDp);
        sta_y(ctx, kParticleRestartX);
        lda_long_idx(ctx, kParticleOffsetY, ctx->x);
        op_adc(ctx, m_dp(ctx, kBaseYDp));
        sta_y(ctx, kParticleY);
        lda_dp(ctx, kRestartYDp);
        sta_y(ctx, kParticleRestartY);
        lda_dp(ctx, kSwayDp);
        sta_y(ctx, kParticleSway);
        lda_dp(ctx, kRiseDp);
        sta_y(ctx, kParticleRise);
        op_iny(ctx);
        op_iny(ctx);
        op_inx(ctx);
        op_cpx(ctx, 0x04);  // below 4: the carry is clear for the next particle
        if (ctx->flag_z) break;
        zv_cycle(ctx);
      }
      // PLX (4) INX (2) TYA (2) AND #$003F (3) BNE (2) = 13: eight groups per pass
      ZV_CHARGE(13);
      op_plx(ctx);
      op_inx(ctx);
      op_tya(ctx);
      op_and(ctx, 0x003F);
      if (ctx->flag_z) break;
      zv_cycle(ctx);
    }
    // CPY #$80 (2) BNE (2) = 4: the second pass
    ZV_CHARGE(4);
    op_cpy(ctx, 0x80);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // LDX #$00 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x00);
  for (;;) {
    // LDA #$350E (3) STA $02F2,X (6) INX (2) INX (2) INX (2) INX (2) CPX #$F0 (2) BNE (2) = 21
    ZV_BLOCK_WATCH(21);
    op_lda(ctx, 0x350E);
    sta_x(ctx, kOamBuffer + 0xF2);
    for (int i = 0; i < 4; i++) op_inx(ctx);
    op_cpx(ctx, 0xF0);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00EC97);
}
