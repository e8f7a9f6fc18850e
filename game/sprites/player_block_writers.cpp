// The player's sprite block writers: entries 64-71 of oam_buffer ($0300-$031F) and their
// high-table bits $0D80/$0D81, on behalf of the player's vehicle sprite. Two record copiers
// (whole records, or tiles and attributes only), the loaders of the composite form's three
// record groups, its positioner, the vertical follow and the high bits $AA/$5A.
//
// Sprite records (4 bytes: X offset, Y offset, tile, attributes) lie in work RAM $1C00-$1DFF,
// built at race start, and are read through the direct page (bank $00, 16-bit wrap).
//
// D = 0 and DB = $00 by the caller's contract. The copiers and the fixed-group loader fill
// their spans instruction by instruction ($F6FB-$F752), so their charges are exact base-cycle
// sums; the other loaders, the positioner and the vertical follow are worked out from their
// steps (estimates). Block heads past the entries check the watchdog only.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kRecordCountDp = 0x12, kScreenXDp = 0x1A, kScreenYDp = 0x1C, kLiftDp = 0x10,
  kFollowDeltaDp = 0x00, kPoseADp = 0xDD, kPoseBDp = 0xDE,
};
// The player's sprite layout, set at race start.
enum {
  kPoseACount = 0x11E0, kPoseBCount = 0x11E1, kFixedCount = 0x11E2, kPoseAOamOffset = 0x11E6,
  kFixedOamOffset = 0x11E8, kPoseBOffsets = 0x11F1, kFixedRecords = 0x1D6C,
  kPoseARecords = 0x1CE0, kPoseBRecords = 0x1D50, kPreviousScreenY = 0x10F1,
};
// ROM: X and Y offsets of entries 64-71 in the composite form (the two ranges overlap).
enum { kCompositeXOffsets = 0xECB9, kCompositeYOffsets = 0xECBF };
enum { kPlayerHighLow = 0x0D80, kPlayerHighHigh = 0x0D81, kBlockBytes = 0x20 };

inline uint8_t dp_read(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  return dp8(ctx, off);
}
// A record byte at X + n through the direct page (8-bit accumulator).
inline uint8_t record_byte(CpuContext *ctx, uint8_t n) {
  zv_dp_cycle(ctx);
  return cpu_read8(ctx, 0, (uint16_t)(ctx->d + n + ctx->x));
}
inline void sta_y(CpuContext *ctx, uint16_t a) { wr8(ctx, ea_absy(ctx, a), (uint8_t)ctx->a); }

// The copy's bound: a count of 0, or no room for a further entry, stops it with DP $12 = 0.
inline bool copy_stops(CpuContext *ctx) {
  if (dp8(ctx, kRecordCountDp) != 0 && ctx->y <= kBlockBytes - 4) return false;
  dp8w(ctx, kRecordCountDp, 0);
  return true;
}

// The copy loop of both copiers. A copy stops at the end of entry 71 whatever its count
// says, and a count of 0 copies nothing; both leave DP $12 = 0.
// Entry widths M1X0.
ZevazeResult record_copy(CpuContext *ctx, ZvFrame &zv_frame, bool whole, uint32_t head,
                         uint32_t rts) {
  bool first = true;
  for (;;) {
    if (whole) {
      // Full copy, from $F70D:
      //   LDA $00,X (4) CLC (2) ADC $1A (3) STA $0300,Y (5) LDA $01,X (4)
      //   CLC (2) ADC $10 (3) ADC $1C (3) STA $0301,Y (5) LDA $02,X (4) STA $0302,Y (5)
      //   LDA $03,X (4) STA $0303,Y (5) DEC $12 (5) BEQ (2) = 56
      if (first) ZV_CHARGE(56); else ZV_BLOCK_WATCH(56);
      first = false;
      if (copy_stops(ctx)) break;
      op_lda(ctx, record_byte(ctx, 0));
      op_clc(ctx);
      op_adc(ctx, dp_read(ctx, kScreenXDp));
      sta_y(ctx, kPlayerOamBlock);
      op_lda(ctx, record_byte(ctx, 1));
      op_clc(ctx);
      op_adc(ctx, dp_read(ctx, kLiftDp));
      op_adc(ctx, dp_read(ctx, kScreenYDp));  // the lift's carry goes in: one line lower
      sta_y(ctx, kPlayerOamBlock + 1);
      op_lda(ctx, record_byte(ctx, 2));
      sta_y(ctx, kPlayerOamBlock + 2);
      op_lda(ctx, record_byte(ctx, 3));
      sta_y(ctx, kPlayerOamBlock + 3);
      zv_dp_cycle(ctx);
      op_dec_dp(ctx, kRecordCountDp);
      OP_BRANCH(ctx->flag_z, Ldone);
    } else {
      // Tile copy, from $F738:
      //   LDA $02,X (4) STA $0302,Y (5) LDA $03,X (4) STA $0303,Y (5)
      //   DEC $12 (5) BEQ (2) = 25
      if (first) ZV_CHARGE(25); else ZV_BLOCK_WATCH(25);
      first = false;
      if (copy_stops(ctx)) break;
      op_lda(ctx, record_byte(ctx, 2));
      sta_y(ctx, kPlayerOamBlock + 2);
      op_lda(ctx, record_byte(ctx, 3));
      sta_y(ctx, kPlayerOamBlock + 3);
      zv_dp_cycle(ctx);
      op_dec_dp(ctx, kRecordCountDp);
      OP_BRANCH(ctx->flag_z, Ldone);
    }
    // INX (2) INX (2) INX (2) INX (2) INY (2) INY (2) INY (2) INY (2) BRA (3) = 19
    ZV_CHARGE(19);
    for (int i = 0; i < 4; i++) op_inx(ctx);
    for (int i = 0; i < 4; i++) op_iny(ctx);
  }
  // A bounded stop runs the closing RTS directly.
  // est. RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(rts);
Ldone:
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(rts);
}

// X := base + the offset byte at table + pose value (16-bit, offset high byte 0), the
// loaders' common middle: REP #$30 (3) AND #$00FF (3) CLC (2) ADC #base (3) TAX (2).
void group_records(CpuContext *ctx, uint16_t base) {
  op_rep(ctx, 0x30);
  op_and(ctx, 0x00FF);
  op_clc(ctx);
  op_adc(ctx, base);
  op_tax(ctx);
}

}  // namespace

// ---- $F67A: high bits of the player's block: entries 64-69 large, 70-71 small with X bit 8
// ----
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult high_bits(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F67A, 0));
  // [$F67A] LDA #$AA (2) STA $0D80 (4) LDA #$5A (2) STA $0D81 (4) RTS (6) = 18
  ZV_CHARGE(18);
  op_lda(ctx, 0xAA);
  wr8(ctx, ea_abs(ctx, kPlayerHighLow), (uint8_t)ctx->a);
  op_lda(ctx, 0x5A);
  wr8(ctx, ea_abs(ctx, kPlayerHighHigh), (uint8_t)ctx->a);
  ZV_RTS(0x00F684);
}
ZevazeResult bank_00_F67A_M1X0(CpuContext *ctx) { return high_bits(ctx, __func__); }
ZevazeResult bank_00_F67A_M1X1(CpuContext *ctx) { return high_bits(ctx, __func__); }

// ---- $F6BA: pose-B group's tiles ----
// With a pose-B group ($11E1 records): its records for pose value B (DP $DE) copied as tiles
// from entry 64 on (ends in the tile copy, 16-bit index). Without one: nothing, 8-bit index.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult pose_b_group(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F6BA, 0));
  // [$F6BA] SEP #$30 (3) LDA $11E1 (4) BEQ (2) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x30);
  op_lda(ctx, abs8(ctx, kPoseBCount));
  OP_BRANCH(ctx->flag_z, Lnone);
  // LDX $DE (3) LDA $11F1,X (4) REP #$30 (3) AND #$00FF (3) CLC (2) ADC #$1D50 (3) TAX (2)
  // LDY #$0000 (3) SEP #$20 (3) LDA $11E1 (4) STA $12 (3) JMP $F738 (3) = 36 (estimate)
  ZV_CHARGE(36);
  op_ldx(ctx, dp_read(ctx, kPoseBDp));
  zv_index_cycle(ctx, kPoseBOffsets, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kPoseBOffsets)));
  group_records(ctx, kPoseBRecords);
  op_ldy(ctx, 0x0000);
  op_sep(ctx, 0x20);
  op_lda(ctx, abs8(ctx, kPoseBCount));
  zv_dp_cycle(ctx);
  dp8w(ctx, kRecordCountDp, (uint8_t)ctx->a);
  ZV_JMP(0x00F6D8, 0x00F738, bank_00_F738);
Lnone:
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00F6DB);
}
ZevazeResult bank_00_F6BA_M1X0(CpuContext *ctx) { return pose_b_group(ctx, __func__); }
ZevazeResult bank_00_F6BA_M1X1(CpuContext *ctx) { return pose_b_group(ctx, __func__); }

// ---- $F6DC: pose-A group's tiles ----
// The pose-A group's $11E0 records for pose value A (DP $DD, 2-8) copied as tiles to the
// group's OAM offset ($11E6). Ends in the tile copy with a 16-bit index.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult pose_a_group(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F6DC, 0));
  // [$F6DC] SEP #$30 (3) LDX $DD (3) LDA $11E8,X (4) REP #$30 (3) AND #$00FF (3) CLC (2)
  //         ADC #$1CE0 (3) TAX (2) LDY $11E6 (5) SEP #$20 (3) LDA $11E0 (4) STA $12 (3)
  //         JMP $F738 (3) = 41 (estimate)
  ZV_CHARGE(41);
  op_sep(ctx, 0x30);
  op_ldx(ctx, dp_read(ctx, kPoseADp));
  zv_index_cycle(ctx, kFixedOamOffset, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kFixedOamOffset)));
  group_records(ctx, kPoseARecords);
  op_ldy(ctx, abs16(ctx, kPoseAOamOffset));
  op_sep(ctx, 0x20);
  op_lda(ctx, abs8(ctx, kPoseACount));
  zv_dp_cycle(ctx);
  dp8w(ctx, kRecordCountDp, (uint8_t)ctx->a);
  ZV_JMP(0x00F6F8, 0x00F738, bank_00_F738);
}
ZevazeResult bank_00_F6DC_M1X0(CpuContext *ctx) { return pose_a_group(ctx, __func__); }
ZevazeResult bank_00_F6DC_M1X1(CpuContext *ctx) { return pose_a_group(ctx, __func__); }

// ---- $F6FB: fixed group's tiles ----
// The composite form's fixed group: $11E2 records from $1D6C copied as tiles to its OAM
// offset ($11E8). Ends in the tile copy with a 16-bit index.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult fixed_group(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F6FB, 0));
  // [$F6FB] REP #$30 (3) LDX #$1D6C (3) LDY $11E8 (5) SEP #$20 (3) LDA $11E2 (4) STA $12 (3)
  //         JMP $F738 (3) = 24
  ZV_CHARGE(24);
  op_rep(ctx, 0x30);
  op_ldx(ctx, kFixedRecords);
  op_ldy(ctx, abs16(ctx, kFixedOamOffset));
  op_sep(ctx, 0x20);
  op_lda(ctx, abs8(ctx, kFixedCount));
  zv_dp_cycle(ctx);
  dp8w(ctx, kRecordCountDp, (uint8_t)ctx->a);
  ZV_JMP(0x00F70A, 0x00F738, bank_00_F738);
}
ZevazeResult bank_00_F6FB_M1X0(CpuContext *ctx) { return fixed_group(ctx, __func__); }
ZevazeResult bank_00_F6FB_M1X1(CpuContext *ctx) { return fixed_group(ctx, __func__); }

// ---- $F70D: full record copy ----
// DP $12 records from X to the player's block at byte offset Y: X byte = X offset + screen X,
// Y byte = Y offset + lift DP $10 + screen Y (one line lower when offset + lift passes $FF),
// tile, attributes. 8-bit accumulator, 16-bit index; X and Y end at the last record and entry.
ZevazeResult bank_00_F70D_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x00F70D);
  return record_copy(ctx, zv_frame, true, 0x00F70D, 0x00F737);
}

// ---- $F738: tile record copy ----
// The same copy of tiles and attributes only; the entries keep their positions.
ZevazeResult bank_00_F738_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x00F738);
  return record_copy(ctx, zv_frame, false, 0x00F738, 0x00F752);
}

// ---- $F753: composite form's positions ----
// Entries 64-71 at screen X + $00:ECB9[i] and screen Y + lift + $00:ECBF[i] (with the lift's
// carry); tiles untouched. Returns with 8-bit registers.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult composite_positions(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F753, 0));
  // [$F753] SEP #$30 (3) LDY #$00 (2) LDX #$00 (2) = 7
  ZV_CHARGE(7);
  op_sep(ctx, 0x30);
  op_ldy(ctx, 0x00);
  op_ldx(ctx, 0x00);
  for (;;) {
    // LDA $1A (3) CLC (2) ADC $ECB9,X (4) STA $0300,Y (5) LDA $1C (3) CLC (2) ADC $10 (3)
    // ADC $ECBF,X (4) STA $0301,Y (5) INY (2) INY (2) INY (2) INY (2) INX (2) CPX #$08 (2)
    // BNE (2) = 45 (estimate)
    ZV_BLOCK_WATCH(45);
    op_lda(ctx, dp_read(ctx, kScreenXDp));
    op_clc(ctx);
    zv_index_cycle(ctx, kCompositeXOffsets, ctx->x);
    op_adc(ctx, rd8(ctx, ea_absx(ctx, kCompositeXOffsets)));
    sta_y(ctx, kPlayerOamBlock);
    op_lda(ctx, dp_read(ctx, kScreenYDp));
    op_clc(ctx);
    op_adc(ctx, dp_read(ctx, kLiftDp));
    zv_index_cycle(ctx, kCompositeYOffsets, ctx->x);
    op_adc(ctx, rd8(ctx, ea_absx(ctx, kCompositeYOffsets)));
    sta_y(ctx, kPlayerOamBlock + 1);
    for (int i = 0; i < 4; i++) op_iny(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x08);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00F777);
}
ZevazeResult bank_00_F753_M1X0(CpuContext *ctx) { return composite_positions(ctx, __func__); }
ZevazeResult bank_00_F753_M1X1(CpuContext *ctx) { return composite_positions(ctx, __func__); }

// ---- $F778: vertical follow ----
// Moves entries 64-71 by the player's vertical movement since the last frame (DP $1C - $10F1,
// modulo 256, kept in DP $00). Returns with 8-bit registers.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult vertical_follow(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F778, 0));
  // [$F778] SEP #$30 (3) LDA $1C (3) SEC (2) SBC $10F1 (4) STA $00 (3) LDX #$00 (2) = 17
  ZV_CHARGE(17);
  op_sep(ctx, 0x30);
  op_lda(ctx, dp_read(ctx, kScreenYDp));
  op_sec(ctx);
  op_sbc(ctx, abs8(ctx, kPreviousScreenY));
  zv_dp_cycle(ctx);
  dp8w(ctx, kFollowDeltaDp, (uint8_t)ctx->a);
  op_ldx(ctx, 0x00);
  for (;;) {
    // LDA $0301,X (4) CLC (2) ADC $00 (3) STA $0301,X (5) INX (2) INX (2) INX (2) INX (2)
    // CPX #$20 (2) BNE (2) = 26 (estimate)
    ZV_BLOCK_WATCH(26);
    zv_index_cycle(ctx, kPlayerOamBlock + 1, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kPlayerOamBlock + 1)));
    op_clc(ctx);
    op_adc(ctx, dp_read(ctx, kFollowDeltaDp));
    wr8(ctx, ea_absx(ctx, kPlayerOamBlock + 1), (uint8_t)ctx->a);
    for (int i = 0; i < 4; i++) op_inx(ctx);
    op_cpx(ctx, kBlockBytes);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00F795);
}
ZevazeResult bank_00_F778_M1X0(CpuContext *ctx) { return vertical_follow(ctx, __func__); }
ZevazeResult bank_00_F778_M1X1(CpuContext *ctx) { return vertical_follow(ctx, __func__); }
