// Course-map lookups for the vehicles: the tile byte under every active slot each race
// frame, the walk block map -> row array -> metatile -> tile byte, the same walk stopped at
// the metatile-pointer cell, and the contact tile update that links the four replacement
// metatiles into the map over a wall object and queues the matching tile-map patch.
//
// The map lives in work-RAM bank $7F and is reached through its pointers with the bus's
// bank carry, so a pointer near $FFFF runs on into bank $80 (the low work-RAM mirror).
//
// Cycle charges: base-cycle sums of the instruction sequences that fill $A1C0-$A27A exactly;
// the contact tile update is a per-block estimate (its inner call sites and its return site,
// the last byte before $A48C, are estimated).
// In ROM address order: $A1C0, $A1E5, $A23D, $A38B.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

namespace {

enum {
  kProbeXDp = 0x12, kProbeYDp = 0x14, kBlockColumnDp = 0x16, kRowOffsetDp = 0x0E,
  kRowPointerDp = 0x09, kMetatilePointerDp = 0x0C, kCellAddressDp = 0x2B,
  kLeftStepDp = 0x23, kUpStepDp = 0x25, kTileColumnDp = 0x27, kTileRowDp = 0x29,
  kPatchRequestDp = 0x9E, kSoundPort2Dp = 0x48,
  kRowPointerTable = 0x5000, kReplacementMetatiles = 0x3FF0,
};

inline void and_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_and(ctx, dpm(ctx, off));
}
inline void ora_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_ora(ctx, dpm(ctx, off));
}
// LDA (dp),Y.
inline void lda_ind_y(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  uint16_t base = dp16(ctx, off);
  zv_index_cycle(ctx, base, ctx->y);
  op_lda(ctx, rdm(ctx, ea_dp_ind_y(ctx, off)));
}
// STA (dp),Y.
inline void sta_ind_y(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  wrm(ctx, ea_dp_ind_y(ctx, off), ctx->a);
}

// Steps shared by both walks (16-bit registers): block column, block index, row offset,
// block number, row-table offset in Y, row pointer in DP $09 (read in the data bank).
void walk_to_row(CpuContext *ctx) {
  lda_dp(ctx, kProbeXDp + 1);
  op_and(ctx, 0x001F);
  sta_dp(ctx, kBlockColumnDp);
  lda_dp(ctx, kProbeYDp);
  op_and(ctx, 0x0F00);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  ora_dp(ctx, kBlockColumnDp);
  op_tay(ctx);
  lda_dp(ctx, kProbeYDp);
  op_and(ctx, 0x00F0);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  sta_dp(ctx, kRowOffsetDp);
  lda_ind_y(ctx, kBlockMapBaseDp);
  op_and(ctx, 0x00FF);
  op_xba(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  adc_dp(ctx, kRowOffsetDp);  // the carry is clear: the shifts dropped zero bits
  op_tay(ctx);
  op_lda(ctx, rdm(ctx, ea_absy(ctx, kRowPointerTable)));
  sta_dp(ctx, kRowPointerDp);
}
// (probe X AND $F0) >> 3: the metatile's offset in its row array.
void metatile_offset(CpuContext *ctx) {
  lda_dp(ctx, kProbeXDp);
  op_and(ctx, 0x00F0);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
}

}  // namespace

// ---- $A1C0: the map tile byte under every active slot ----
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult slot_tiles(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. [$A1C0] PHP (3) REP #$20 (3) SEP #$10 (3) LDX #$0A (2) = 11
  ZV_CHARGE(11);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  op_ldx(ctx, 0x0A);
LA1C7:
  // est. [$A1C7] LDY $0B00,X (4) BPL (2) = 6
  ZV_BLOCK_WATCH(6);
  zv_index_cycle(ctx, kSlotStatus, ctx->x);
  op_ldy(ctx, rd8(ctx, ea_absx(ctx, kSlotStatus)));
  OP_BRANCH(!ctx->flag_n, LA1DF);
  // est. [$A1CC] LDA $0B70,X (5) STA $12 (4) LDA $0B90,X (5) STA $14 (4) JSR $A1E5 (6) = 24
  ZV_CHARGE(24);
  lda_x(ctx, kPosX);
  sta_dp(ctx, kProbeXDp);
  lda_x(ctx, kPosY);
  sta_dp(ctx, kProbeYDp);
  ZV_JSR_WATCH(0x00A1D6, 0x00A1E5, bank_00_A1E5);
  // est. [$A1D9] AND #$00FF (3) STA $0CD0,X (6) = 9
  ZV_CHARGE(9);
  op_and(ctx, 0x00FF);
  sta_x(ctx, kSlotMapTile);
LA1DF:
  // est. [$A1DF] DEX (2) DEX (2) BPL (2) = 6
  ZV_BLOCK_WATCH(6);
  op_dex(ctx);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, LA1C7);
  // est. [$A1E3] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  return kZvGoOn;
}

ZevazeResult bank_00_A1C0_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00A1C0);
  ZV_TRY(slot_tiles(ctx, zv_frame));
  ZV_RTS(0x00A1E4);
}

ZevazeResult bank_00_A1C0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A1C0);
  ZV_TRY(slot_tiles(ctx, zv_frame));
  ZV_RTS(0x00A1E4);
}

// ---- $A1E5: the tile byte at probe (DP $12, DP $14); DB left at $00 ----
// Entry widths M0X* (the index registers as each caller has them).
static void tile_at_probe(CpuContext *ctx) {
  // [$A1E5] PHP (3) REP #$30 (3) PEA $007F (5) PLB (4) LDA $13 (4) AND #$001F (3) STA $16 (4)
  // LDA $14 (4) AND #$0F00 (3) LSR x3 (6) ORA $16 (4) TAY (2) LDA $14 (4) AND #$00F0 (3)
  // LSR x3 (6) STA $0E (4) LDA ($B0),Y (7) AND #$00FF (3) XBA (3) LSR x3 (6) ADC $0E (4)
  // TAY (2) LDA $5000,Y (6) STA $09 (4) LDA $12 (4) AND #$00F0 (3) LSR x3 (6) TAY (2)
  // LDA ($09),Y (7) STA $0C (4) SEP #$30 (3) LDA $14 (3) AND #$08 (2) LSR (2) STA $00 (3)
  // LDA $12 (3) AND #$08 (2) ORA $00 (3) LSR (2) LSR (2) TAY (2) LDA ($0C),Y (5) PLB (4)
  // PLP (4) RTS (6) = 169
  zv_charge(ctx, 169);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_pea(ctx, 0x007F);
  op_plb(ctx);
  walk_to_row(ctx);
  metatile_offset(ctx);
  op_tay(ctx);
  lda_ind_y(ctx, kRowPointerDp);
  sta_dp(ctx, kMetatilePointerDp);
  op_sep(ctx, 0x30);
  lda_dp(ctx, kProbeYDp);
  op_and(ctx, 0x08);
  op_lsr_a(ctx);
  sta_dp(ctx, kScratchDp);
  lda_dp(ctx, kProbeXDp);
  op_and(ctx, 0x08);
  ora_dp(ctx, kScratchDp);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_tay(ctx);
  lda_ind_y(ctx, kMetatilePointerDp);
  op_plb(ctx);
  op_plp(ctx);
}

ZevazeResult bank_00_A1E5_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x00A1E5);
  tile_at_probe(ctx);
  ZV_RTS(0x00A23C);
}

ZevazeResult bank_00_A1E5_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00A1E5);
  tile_at_probe(ctx);
  ZV_RTS(0x00A23C);
}

// ---- $A23D: the address of the metatile-pointer cell at the probe (DB must be $7F) ----
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static void cell_at_probe(CpuContext *ctx) {
  // est. [$A23D] PHP (3) REP #$30 (3) LDA $12 (4) AND #$00F0 (3) LSR A x3 (6) ADC $09 (4)
  // STA $2B (4) PLP (4) RTS (6) = 37 + 82 (the walk to the row pointer as at $A1E5, after the
  // REP)
  zv_charge(ctx, 119);
  op_php(ctx);
  op_rep(ctx, 0x30);
  walk_to_row(ctx);
  metatile_offset(ctx);
  adc_dp(ctx, kRowPointerDp);  // the carry is clear: the shifts dropped zero bits
  sta_dp(ctx, kCellAddressDp);
  op_plp(ctx);
}

ZevazeResult bank_00_A23D_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x00A23D);
  cell_at_probe(ctx);
  ZV_RTS(0x00A27A);
}

ZevazeResult bank_00_A23D_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00A23D);
  cell_at_probe(ctx);
  ZV_RTS(0x00A27A);
}

// ---- $A38B: contact tile update: the object under slot X replaced in map and tile map ----
// One metatile-pointer pair of the object: the cell at DP $2B := first, the next word := second.
static void link_pair(CpuContext *ctx, uint16_t first, uint16_t second) {
  op_ldy(ctx, 0);
  op_lda(ctx, first);
  sta_ind_y(ctx, kCellAddressDp);
  op_ldy(ctx, 2);
  op_lda(ctx, second);
  sta_ind_y(ctx, kCellAddressDp);
}

// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult contact_tile_update(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. PHP (3) REP #$20 (3) SEP #$10 (3) LDA $0CD0,X (5) AND #$0001 (3) ASL (2) STA $23 (4)
  // LDA $0CD0,X (5) AND #$0002 (3) LSR (2) XBA (3) STA $25 (4) LDA $0CFA (5) LSR x3 (6)
  // SEC (2) SBC $23 (4) AND #$007E (3) STA $27 (4) LDA $0CFC (5) ASL x4 (8) SEC (2) SBC $25 (4)
  // AND #$3F00 (3) STA $29 (4) = 90
  ZV_CHARGE(90);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  lda_x(ctx, kSlotMapTile);
  op_and(ctx, 0x0001);
  op_asl_a(ctx);
  sta_dp(ctx, kLeftStepDp);
  lda_x(ctx, kSlotMapTile);
  op_and(ctx, 0x0002);
  op_lsr_a(ctx);
  op_xba(ctx);
  sta_dp(ctx, kUpStepDp);
  lda_abs(ctx, kContactPointX);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_sec(ctx);
  sbc_dp(ctx, kLeftStepDp);
  op_and(ctx, 0x007E);
  sta_dp(ctx, kTileColumnDp);
  lda_abs(ctx, kContactPointY);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_sec(ctx);
  sbc_dp(ctx, kUpStepDp);
  op_and(ctx, 0x3F00);
  sta_dp(ctx, kTileRowDp);
  // est. LDA $27 (4) INC A (2) AND #$007F (3) ORA $29 (4) STA $0EC0 (5) LDA $27 (4) ORA $29 (4)
  // CLC (2) ADC #$0080 (3) AND #$3FFF (3) STA $0EC4 (5) CLC (2) ADC #$0080 (3) AND #$3FFF (3)
  // STA $0ECA (5) LDA $0EC0 (5) CLC (2) ADC #$0180 (3) AND #$3FFF (3) STA $0ED0 (5)
  // LDA $23 (4) BEQ (2) = 76
  ZV_CHARGE(76);
  lda_dp(ctx, kTileColumnDp);
  op_inc_a(ctx);
  op_and(ctx, 0x007F);
  ora_dp(ctx, kTileRowDp);
  sta_abs(ctx, kVramPatchRequest);
  lda_dp(ctx, kTileColumnDp);
  ora_dp(ctx, kTileRowDp);
  op_clc(ctx);
  op_adc(ctx, 0x0080);
  op_and(ctx, 0x3FFF);
  sta_abs(ctx, kVramPatchRequest + 4);
  op_clc(ctx);
  op_adc(ctx, 0x0080);
  op_and(ctx, 0x3FFF);
  sta_abs(ctx, kVramPatchRequest + 10);
  lda_abs(ctx, kVramPatchRequest);
  op_clc(ctx);
  op_adc(ctx, 0x0180);
  op_and(ctx, 0x3FFF);
  sta_abs(ctx, kVramPatchRequest + 16);
  lda_dp(ctx, kLeftStepDp);
  OP_BRANCH(ctx->flag_z, probe_x_here);
  // est. LDA $0CFA (5) SEC (2) SBC #$0010 (3) AND #$1FFF (3) BRA (3) = 16
  ZV_CHARGE(16);
  lda_abs(ctx, kContactPointX);
  op_sec(ctx);
  op_sbc(ctx, 0x0010);
  op_and(ctx, 0x1FFF);
  goto probe_x;
probe_x_here:
  // est. LDA $0CFA (5) = 5
  ZV_BLOCK_WATCH(5);
  lda_abs(ctx, kContactPointX);
probe_x:
  // est. STA $12 (4) LDY $26 (3) BEQ (2) = 9
  ZV_BLOCK_WATCH(9);
  sta_dp(ctx, kProbeXDp);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kUpStepDp + 1));
  OP_BRANCH(ctx->flag_z, probe_y_here);
  // est. LDA $0CFC (5) SEC (2) SBC #$0010 (3) AND #$1FFF (3) BRA (3) = 16
  ZV_CHARGE(16);
  lda_abs(ctx, kContactPointY);
  op_sec(ctx);
  op_sbc(ctx, 0x0010);
  op_and(ctx, 0x1FFF);
  goto probe_y;
probe_y_here:
  // est. LDA $0CFC (5) = 5
  ZV_BLOCK_WATCH(5);
  lda_abs(ctx, kContactPointY);
probe_y:
  // est. STA $14 (4) PEA $007F (5) PLB (4) JSR $A23D (6) = 19
  ZV_BLOCK_WATCH(19);
  sta_dp(ctx, kProbeYDp);
  op_pea(ctx, 0x007F);
  op_plb(ctx);
  ZV_JSR_WATCH(0x00A3F4, 0x00A23D, bank_00_A23D);
  // est. LDY #$00 (2) LDA #$3FF0 (3) STA ($2B),Y (7) LDY #$02 (2) LDA #$3FF4 (3)
  // STA ($2B),Y (7) LDA $14 (4) CLC (2) ADC #$0010 (3) STA $14 (4) JSR $A23D (6) = 43
  ZV_CHARGE(43);
  link_pair(ctx, kReplacementMetatiles, kReplacementMetatiles + 4);
  lda_dp(ctx, kProbeYDp);
  op_clc(ctx);
  op_adc(ctx, 0x0010);
  sta_dp(ctx, kProbeYDp);
  ZV_JSR_WATCH(0x00A40A, 0x00A23D, bank_00_A23D);
  // est. LDY #$00 (2) LDA #$3FF8 (3) STA ($2B),Y (7) LDY #$02 (2) LDA #$3FFC (3)
  // STA ($2B),Y (7) PLB (4) SEP #$20 (3) LDA #$01 (2) STA $9E (3) LDA #$08 (2) TSB $48 (5)
  // PLP (4) RTS (6) = 53
  ZV_CHARGE(53);
  link_pair(ctx, kReplacementMetatiles + 8, kReplacementMetatiles + 12);
  op_plb(ctx);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kPatchRequestDp);
  op_lda(ctx, 0x08);
  zv_dp_cycle(ctx);
  dp8w(ctx, kSoundPort2Dp, (uint8_t)op_tsb(ctx, dp8(ctx, kSoundPort2Dp)));
  op_plp(ctx);
  return kZvGoOn;
}

ZevazeResult bank_00_A38B_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00A38B);
  ZV_TRY(contact_tile_update(ctx, zv_frame));
  ZV_RTS(0x00A48B);
}

ZevazeResult bank_00_A38B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A38B);
  ZV_TRY(contact_tile_update(ctx, zv_frame));
  ZV_RTS(0x00A48B);
}
