// The Mode 7 perspective of the race ground: in the perspective view (view flag DP $81 below 2)
// the double-buffered perspective_tables ($0A80-$0ABF) are pointed at ready-made per-line
// blocks for the view angle, bank $0E or its negated copy in bank $7E chosen per channel; in
// the flat view (DP $81 >= 2) one matrix is computed from the player's heading and the scale
// DP $8E/$8F with the 8 x 8 multiplier. The V-blank service hands either to the picture unit.
//
// Block k (0-48) of per-line values starts at $8000 + 352 k; a table entry points at a block
// and the next one at the block + $E0.
//
// Cycle charges: the heads and the block routines $95BA/$95C2 are base-cycle sums of
// instruction sequences that fill their ROM spans exactly; the set-up's table part after its
// jump at $9492, the per-frame quadrant paths and the flat path are per-block estimates, so
// the blocks after the two jumps do not yield. The flat path starts at $95D6, right after
// the block routines; both table routines jump there and end through its PLP and RTL.
// In ROM address order: $9489, $94CF, $95BA, $95C2 (and the flat path at $95D6).
#include "game/race_setup/ground_view_ops.h"

using namespace ground_view;

namespace {

#define GV_ENTER(addr)  \
  ZvFrame zv_frame;     \
  ZV_TRY(zv_enter(ctx, &zv_frame, name, (addr), 0))

enum {
  kGvViewStepDp = 0x83, kGvFlatScaleDp = 0x8E,
  kGvAngleDp = 0x00, kGvBlockDp = 0x02, kGvProductDp = 0x04,
  kGvTableAd = 0x0A80, kGvTableBc = 0x0AA0,
};
constexpr uint32_t kGvPresetAddresses = 0x0394B1;  // 15 words, one per preset step
constexpr uint32_t kGvSineMagnitudes = 0x08EC00, kGvCosineMagnitudes = 0x08EC30;
constexpr uint32_t kGvSineSigns = 0x08ECF0, kGvCosineSigns = 0x08ED20;

// STA abs,Y (data bank) at the accumulator's width.
inline void sta_absy(CpuContext *ctx, uint16_t base) { wrm(ctx, ea_absy(ctx, base), ctx->a); }

// The head of both table routines: PHP; SEP #$30; LDA $81; CMP #$02; BCC. True for the
// table path (view flag 0 or 1); the JMP to the flat path otherwise.
// [head] PHP (3) SEP #$30 (3) LDA $81 (3) CMP #$02 (2) BCC (2) = 13
inline bool head_takes_tables(CpuContext *ctx) {
  zv_charge(ctx, 13);
  op_php(ctx);
  op_sep(ctx, 0x30);
  lda_dp(ctx, kMode7ViewFlagDp);
  op_cmp(ctx, 0x02);
  if (!ctx->flag_c) {
    zv_cycle(ctx);
    return true;
  }
  return false;
}

// Toggles the buffer selector DP $82; Y = the buffer just selected.
// LDA $82 (3) EOR #$10 (2) STA $82 (3) TAY (2) = 10 (charged by the caller's block)
inline void flip_buffer(CpuContext *ctx) {
  lda_dp(ctx, kHdmaTableSetDp);
  op_eor(ctx, 0x10);
  sta_dp(ctx, kHdmaTableSetDp);
  op_tay(ctx);
}

// One term of the flat matrix (16-bit accumulator after): the magnitude m at mag,X times the
// scale S as two 8 x 8 products into the 32-bit DP $04-$07, shifted left once, so that t =
// word DP $05-$06 = (m x S) >> 7; then the sign byte at sign,X (read as a word, masked) with
// the Z flag set when it is 0.
// LDA $08xxxx,X (5) STA $4202 (4) LDA $8E (3) STA $4203 (4) REP #$20 (3) STZ $06 (4)
// LDA $4216 (5) STA $04 (4) SEP #$20 (3) LDA $08xxxx,X (5) STA $4202 (4) LDA $8F (3)
// STA $4203 (4) REP #$21 (3) LDA $4216 (5) ADC $05 (4) STA $05 (4) ASL $04 (7) ROL $06 (7)
// LDA $08xxxx,X (6) AND #$00FF (3) BNE (2) = 92 (charged by the caller's block)
inline void flat_term(CpuContext *ctx, uint32_t mag, uint32_t sign) {
  op_lda(ctx, rd8(ctx, ea_longx(ctx, mag)));
  abs8w(ctx, 0x4202, (uint8_t)ctx->a);
  lda_dp(ctx, kGvFlatScaleDp);
  abs8w(ctx, 0x4203, (uint8_t)ctx->a);
  op_rep(ctx, 0x20);
  stz_dp(ctx, kGvProductDp + 2);
  op_lda(ctx, abs16(ctx, 0x4216));
  sta_dp(ctx, kGvProductDp);
  op_sep(ctx, 0x20);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, mag)));
  abs8w(ctx, 0x4202, (uint8_t)ctx->a);
  lda_dp(ctx, kGvFlatScaleDp + 1);
  abs8w(ctx, 0x4203, (uint8_t)ctx->a);
  op_rep(ctx, 0x21);
  op_lda(ctx, abs16(ctx, 0x4216));
  adc_dp(ctx, kGvProductDp + 1);
  sta_dp(ctx, kGvProductDp + 1);
  zv_dp_cycle(ctx);
  dp16w(ctx, kGvProductDp, op_asl(ctx, dp16(ctx, kGvProductDp)));
  zv_dp_cycle(ctx);
  dp16w(ctx, kGvProductDp + 2, op_rol(ctx, dp16(ctx, kGvProductDp + 2)));
  op_lda(ctx, rd16(ctx, ea_longx(ctx, sign)));
  op_and(ctx, 0x00FF);
}
// SEC (2) LDA #$0000 (3) SBC $05 (4) = 9: A = 0 - t.
inline void negate_term(CpuContext *ctx) {
  op_sec(ctx);
  op_lda(ctx, 0x0000);
  sbc_dp(ctx, kGvProductDp + 1);
}

}  // namespace

// The flat path ($95D6), shared by both table routines: A = D = c x S / 128 into DP $88,
// B = -s x S / 128 into DP $8A and C = s x S / 128 into DP $8C for the player's heading
// step, each magnitude product unsigned and its sign applied afterwards. Ends with PLP; RTL.
#define FLAT_PATH()                                                          \
  do {                                                                       \
    /* [$95D6] LDX $0BD1 (4) + the cosine term (92) = 96 */                  \
    ZV_BLOCK(0x0395D6, 96);                                                  \
    op_ldx(ctx, abs8(ctx, kGvPlayerHeadingStep));                              \
    flat_term(ctx, kGvCosineMagnitudes, kGvCosineSigns);                         \
    if (!ctx->flag_z) {                                                      \
      /* SEC LDA #0 SBC $05 (9) STA $88 (4) = 13, plus the taken BNE */      \
      zv_cycle(ctx);                                                         \
      ZV_BLOCK_WATCH(13);                                                    \
      negate_term(ctx);                                                      \
    } else {                                                                 \
      /* LDA $05 (4) STA $88 (4) BRA (3) = 11 */                             \
      ZV_CHARGE(11);                                                         \
      lda_dp(ctx, kGvProductDp + 1);                                           \
    }                                                                        \
    sta_dp(ctx, kMode7MatrixDp);                                             \
    /* SEP #$20 (3) + the sine term (92) = 95 */                             \
    ZV_BLOCK_WATCH(95);                                                      \
    op_sep(ctx, 0x20);                                                       \
    flat_term(ctx, kGvSineMagnitudes, kGvSineSigns);                             \
    if (!ctx->flag_z) {                                                      \
      /* SEC LDA #0 SBC $05 (9) STA $8C (4) LDA $05 (4) STA $8A (4) = 21 */  \
      zv_cycle(ctx);                                                         \
      ZV_BLOCK_WATCH(21);                                                    \
      negate_term(ctx);                                                      \
      sta_dp(ctx, kMode7MatrixDp + 4);                                       \
      lda_dp(ctx, kGvProductDp + 1);                                           \
      sta_dp(ctx, kMode7MatrixDp + 2);                                       \
    } else {                                                                 \
      /* SEC LDA #0 SBC $05 (9) STA $8A (4) LDA $05 (4) STA $8C (4) BRA (3) = 24 */ \
      ZV_CHARGE(24);                                                         \
      negate_term(ctx);                                                      \
      sta_dp(ctx, kMode7MatrixDp + 2);                                       \
      lda_dp(ctx, kGvProductDp + 1);                                           \
      sta_dp(ctx, kMode7MatrixDp + 4);                                       \
    }                                                                        \
    /* PLP (4) RTL (6) = 10 */                                               \
    ZV_BLOCK_WATCH(10);                                                      \
    op_plp(ctx);                                                             \
    ZV_RTL(0x03966E);                                                        \
  } while (0)

// ---- $9489: set-up step ----
// Perspective view: flips the buffer and points entry 1 and 2 of its B/C table at the preset
// of step DP $83 (word $03:94B1 + 2 x step, and that + $E0). Flat view: the flat matrix.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult setup_step(CpuContext *ctx, const char *name) {
  GV_ENTER(0x039489);
  if (!head_takes_tables(ctx)) {
    ZV_CHARGE(3);  // [$9492] JMP $95D6 (3) = 3
    FLAT_PATH();
  }
  // est. [$9495] LDA $82 (3) EOR #$10 (2) STA $82 (3) TAY (2) LDA $83 (3) ASL A (2) TAX (2)
  //         REP #$21 (3) LDA $0394B1,X (6) STA $0AA1,Y (6) ADC #$00E0 (3) STA $0AA4,Y (6)
  //         PLP (4) RTL (6) = 51
  ZV_BLOCK_WATCH(51);
  flip_buffer(ctx);
  lda_dp(ctx, kGvViewStepDp);
  op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x21);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kGvPresetAddresses)));
  sta_absy(ctx, kGvTableBc + 1);
  op_adc(ctx, 0x00E0);
  sta_absy(ctx, kGvTableBc + 4);
  op_plp(ctx);
  ZV_RTL(0x0394B0);
}
ZevazeResult bank_03_9489_M0X1(CpuContext *ctx) { return setup_step(ctx, __func__); }
ZevazeResult bank_03_9489_M1X1(CpuContext *ctx) { return setup_step(ctx, __func__); }

// ---- $94CF: per-frame update ----
// Perspective view: flips the buffer, splits the view angle DP $AC into quadrant and angle v,
// points entries 2 and 3 of the A/D and B/C tables at blocks v and 48 - v as the quadrant
// asks and sets the channels' banks DP $84-$87 ($0E, or $7E for the negated copy).
// Flat view: the flat matrix.
namespace {
struct Quadrant {
  bool ad_first_is_48_minus_v;  // the A/D table gets block 48 - v (called first: $95BA)
  uint8_t banks[4];             // DP $84-$87
};
const Quadrant kGvQuadrants[4] = {
    {true, {0x0E, 0x0E, 0x7E, 0x0E}},
    {false, {0x7E, 0x0E, 0x7E, 0x7E}},
    {true, {0x7E, 0x7E, 0x0E, 0x7E}},
    {false, {0x0E, 0x7E, 0x0E, 0x0E}},
};
}  // namespace

// Entry widths M1X1.
static ZevazeResult frame_perspective(CpuContext *ctx, const char *name) {
  GV_ENTER(0x0394CF);
  if (!head_takes_tables(ctx)) {
    ZV_CHARGE(3);  // [$94D8] JMP $95D6 (3) = 3
    FLAT_PATH();
  }
  // est. [$94DB] LDA $82 (3) EOR #$10 (2) STA $82 (3) TAY (2) LDA $AC (3) CMP #$30 (2) BCC (2) = 17
  ZV_BLOCK_WATCH(17);
  flip_buffer(ctx);
  lda_dp(ctx, kGroundViewAngleDp);
  int q = 0;
  op_cmp(ctx, 0x30);
  while (q < 3 && ctx->flag_c) {
    // est. SBC #$30 (2) = 2
    ZV_CHARGE(2);
    op_sbc(ctx, 0x30);
    q++;
    if (q < 3) {
      // est. CMP #$30 (2) BCC (2) = 4
      ZV_CHARGE(4);
      op_cmp(ctx, 0x30);
    }
  }
  if (q < 3) zv_cycle(ctx);  // the taken BCC
  const Quadrant &quad = kGvQuadrants[q];
  // est. STA $00 (3) STZ $01 (3) REP #$20 (3) JSR (6) = 15
  ZV_BLOCK_WATCH(15);
  sta_dp(ctx, kGvAngleDp);
  stz_dp(ctx, kGvAngleDp + 1);
  op_rep(ctx, 0x20);
  // Sites of the quadrant paths as laid out from $94F6 (q3, the fall-through), 48 bytes each.
  uint16_t path = (uint16_t)(0x94F6 + 48 * (q == 3 ? 0 : q + 1));
  if (quad.ad_first_is_48_minus_v) {
    ZV_JSR_WATCH(0x030000 | (uint16_t)(path + 6), 0x0395BA, bank_03_95BA);
  } else {
    ZV_JSR_WATCH(0x030000 | (uint16_t)(path + 6), 0x0395C2, bank_03_95C2);
  }
  // est. STA $0A84,Y (6) CLC (2) ADC #$00E0 (3) STA $0A87,Y (6) JSR (6) = 23
  ZV_CHARGE(23);
  sta_absy(ctx, kGvTableAd + 4);
  op_clc(ctx);
  op_adc(ctx, 0x00E0);
  sta_absy(ctx, kGvTableAd + 7);
  if (quad.ad_first_is_48_minus_v) {
    ZV_JSR_WATCH(0x030000 | (uint16_t)(path + 20), 0x0395C2, bank_03_95C2);
  } else {
    ZV_JSR_WATCH(0x030000 | (uint16_t)(path + 20), 0x0395BA, bank_03_95BA);
  }
  // est. STA $0AA4,Y (6) CLC (2) ADC #$00E0 (3) STA $0AA7,Y (6) SEP #$20 (3) LDA #b (2)
  // STA dp x3 (9) LDA #b' (2) STA dp (3) PLP (4) RTL (6) = 46
  ZV_CHARGE(46);
  sta_absy(ctx, kGvTableBc + 4);
  op_clc(ctx);
  op_adc(ctx, 0x00E0);
  sta_absy(ctx, kGvTableBc + 7);
  op_sep(ctx, 0x20);
  // The three channels sharing channel 4's bank first, then the odd one out.
  op_lda(ctx, quad.banks[0]);
  for (int ch = 0; ch < 4; ch++)
    if (quad.banks[ch] == quad.banks[0]) sta_dp(ctx, (uint8_t)(kMode7IndirectBanksDp + ch));
  for (int ch = 1; ch < 4; ch++) {
    if (quad.banks[ch] == quad.banks[0]) continue;
    op_lda(ctx, quad.banks[ch]);
    sta_dp(ctx, (uint8_t)(kMode7IndirectBanksDp + ch));
  }
  op_plp(ctx);
  ZV_RTL(0x030000 | (uint16_t)(path + 47));
}
ZevazeResult bank_03_94CF_M1X1(CpuContext *ctx) { return frame_perspective(ctx, __func__); }

// ---- $95BA: block of 48 - v ----
// k = $30 - word DP $00, then the body of $95C2 after its load: A = $8000 + 352 k, DP $02 = k.
namespace {
// [$95C4] STA $02 (4) ASL A (2) ASL A (2) ADC $02 (4) ASL A (2) ADC $02 (4) ASL A x5 (10)
//         ORA #$8000 (3) RTS (6) = 37
inline void block_address(CpuContext *ctx) {
  sta_dp(ctx, kGvBlockDp);
  asl_n(ctx, 2);
  adc_dp(ctx, kGvBlockDp);
  op_asl_a(ctx);
  adc_dp(ctx, kGvBlockDp);
  asl_n(ctx, 5);
  op_ora(ctx, 0x8000);
}
}  // namespace

ZevazeResult bank_03_95BA_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x0395BA);
  // [$95BA] LDA #$0030 (3) SEC (2) SBC $00 (4) BRA (3) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0x0030);
  op_sec(ctx);
  sbc_dp(ctx, kGvAngleDp);
  // charged 37: block_address, STA $02 (4) ASL A (2) ASL A (2) ADC $02 (4) ASL A (2) ADC $02 (4)
  // + ASL A x5 (10) ORA #$8000 (3) RTS (6)
  ZV_BLOCK_WATCH(37);
  block_address(ctx);
  ZV_RTS(0x0395D5);
}

// ---- $95C2: block of v ----
// k = word DP $00: A = $8000 + 352 k, DP $02 = k.
ZevazeResult bank_03_95C2_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x0395C2);
  // [$95C2] LDA $00 (4) = 4
  ZV_CHARGE(4);
  lda_dp(ctx, kGvAngleDp);
  // charged 37: block_address, STA $02 (4) ASL A (2) ASL A (2) ADC $02 (4) ASL A (2) ADC $02 (4)
  // + ASL A x5 (10) ORA #$8000 (3) RTS (6)
  ZV_BLOCK_WATCH(37);
  block_address(ctx);
  ZV_RTS(0x0395D5);
}
