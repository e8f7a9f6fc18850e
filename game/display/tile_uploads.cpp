// Sprite graphics for the race screen and some front-end screens. The two tile upload requests
// turn one 2-bit tile of the ROM set at $0E:DE00 into a 4-bit tile in the tile staging buffer
// ($0480: its 16 bytes, then 16 zeros) and make it the V-blank transfer queue's only entry
// ({VRAM address, $0480, bank 0, 32 bytes}, DP $9F := 1), dropping anything queued earlier in
// the frame: the count-tile request for tile DP $59 to VRAM $5BC0, the indexed request for
// tile A to $5400 + 16A. The vehicle graphics DMA copies the chosen machine's 16 x 16 sprite
// (128 bytes at $EAA0 of bank $08 + machine) to VRAM $5C80 and $5D80 at once through DMA
// channel 0. The fixed race sprites put OAM entries 126 and 127 from the ROM template at
// $0B:EC3C in a race of type 0, entry 126 coloured by the machine.
//
// Cycle charges: each routine's instructions are worked out from its steps; the lists fill the
// ROM extents $B0C8-$B0DC, $B0DD-$B124, $B125-$B163 and $B164-$B19C exactly with the block
// heads at the addresses the steps name, and each block is charged the sum of its list. D = 0
// and the indexed addresses stay inside their pages except the tile set's long reads, which
// have no page extra. In ROM address order: $B0C8, $B0DD, $B125, $B164.
#include "game/cpu_ops.h"
#include "game/display/display_ops.h"
#include "game/routines.h"

enum {
  kTileSetLong = 0x0EDE00, kCountTileVram = 0x5BC0, kIndexedTileVram = 0x5400, kTileBytes = 0x0020,
  kVehicleGraphics = 0xEAA0, kVehicleRowVram0 = 0x5C80, kVehicleRowVram1 = 0x5D80, kVehicleRowBytes = 0x0040,
  kFixedSpriteTemplateLong = 0x0BEC3C, kOamEntry126 = 0x03F8, kOamHighByte124 = 0x041F,
  kMachineAttributes = 0xA852,
};

namespace {

// The shared part from $B0EE on: the queue entry's source, bank and count, the tile's 16 bytes
// from $0E:DE00 + X, 16 zeros, DP $9F := 1; P back from the caller's PHP.
// Entry widths M0X0.
ZevazeResult tile_request_from_b0ee(CpuContext *ctx, ZvFrame &zv_frame) {
  op_lda(ctx, kTileStaging);
  abs16w(ctx, kTransferQueue + 2, ctx->a);
  abs16w(ctx, kTransferQueue + 4, 0x0000);
  op_lda(ctx, kTileBytes);
  abs16w(ctx, kTransferQueue + 6, ctx->a);
  op_ldy(ctx, 0x0000);
tile_bytes:
  // [$B100] LDA $0EDE00,X (6) STA $0480,Y (6) INX (2) INX (2) INY (2) INY (2) CPY #$0010 (3)
  //         BNE (2) = 25
  ZV_BLOCK(0x00B100, 25);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kTileSetLong)));
  wr16(ctx, ea_absy(ctx, kTileStaging), ctx->a);
  op_inx(ctx);
  op_inx(ctx);
  op_iny(ctx);
  op_iny(ctx);
  op_cpy(ctx, 0x0010);
  OP_BRANCH(!ctx->flag_z, tile_bytes);
  // [$B110] LDA #$0000 (3)
  ZV_BLOCK(0x00B110, 3);
  op_lda(ctx, 0x0000);
zero_bytes:
  // [$B113] STA $0480,Y (6) INY (2) INY (2) CPY #$0020 (3) BNE (2) = 15
  ZV_BLOCK(0x00B113, 15);
  wr16(ctx, ea_absy(ctx, kTileStaging), ctx->a);
  op_iny(ctx);
  op_iny(ctx);
  op_cpy(ctx, 0x0020);
  OP_BRANCH(!ctx->flag_z, zero_bytes);
  // [$B11D] SEP #$20 (3) LDA #$01 (2) STA $9F (3) PLP (4) RTS (6) = 18
  ZV_BLOCK(0x00B11D, 18);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x01);
  dp8w(ctx, kTransferQueueCountDp, (uint8_t)ctx->a);
  op_plp(ctx);
  ZV_RTS(0x00B124);
}

// Entry widths M*X* (the accumulator and the index registers as each caller has them).
ZevazeResult count_tile_request(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00B0C8, 0));
  // [$B0C8] PHP (3) REP #$38 (3) LDA $59 (4) AND #$00FF (3) ASL A (2) x 4, TAX (2)
  //         LDA #$5BC0 (3) STA $0420 (5) BRA (3) = 34
  ZV_CHARGE(34);
  op_php(ctx);
  op_rep(ctx, 0x38);
  op_lda(ctx, dp16(ctx, kReserveCountDp));
  op_and(ctx, 0x00FF);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_tax(ctx);
  op_lda(ctx, kCountTileVram);
  abs16w(ctx, kTransferQueue, ctx->a);
  // [$B0EE] LDA #$0480 (3) STA $0422 (5) STZ $0424 (5) LDA #$0020 (3) STA $0426 (5)
  //         LDY #$0000 (3) = 24
  ZV_BLOCK(0x00B0EE, 24);
  return tile_request_from_b0ee(ctx, zv_frame);
}

// Entry widths M*X* (the accumulator and the index registers as each caller has them).
ZevazeResult indexed_tile_request(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00B0DD, 0));
  // [$B0DD] PHP (3) REP #$30 (3) AND #$00FF (3) ASL A (2) x 4, TAX (2) ADC #$5400 (3)
  //         STA $0420 (5) = 27
  ZV_CHARGE(27);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_and(ctx, 0x00FF);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_tax(ctx);
  op_adc(ctx, kIndexedTileVram);
  abs16w(ctx, kTransferQueue, ctx->a);
  // falls through to the $B0EE list:
  // [$B0EE] LDA #$0480 (3) STA $0422 (5) STZ $0424 (5) LDA #$0020 (3) STA $0426 (5)
  //         LDY #$0000 (3) = 24
  ZV_CHARGE(24);
  return tile_request_from_b0ee(ctx, zv_frame);
}

// Entry widths M*X* (the accumulator and the index registers as each caller has them).
ZevazeResult vehicle_graphics_dma(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00B125, 0));
  // [$B125] PHP (3) SEP #$30 (3) LDA #$80 (2) STA $2115 (4) LDA $52 (3) ORA #$08 (2)
  //         STA $4304 (4) REP #$20 (3) LDA #$1801 (3) STA $4300 (5) LDA #$EAA0 (3)
  //         STA $4302 (5) LDX #$01 (2) LDA #$5C80 (3) STA $2116 (5) LDA #$0040 (3)
  //         STA $4305 (5) STX $420B (4) = 62
  ZV_CHARGE(62);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_lda(ctx, 0x80);
  abs8w(ctx, 0x2115, (uint8_t)ctx->a);
  op_lda(ctx, dp8(ctx, kVehicleChoiceDp));
  op_ora(ctx, 0x08);
  abs8w(ctx, 0x4304, (uint8_t)ctx->a);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0x1801);
  abs16w(ctx, 0x4300, ctx->a);
  op_lda(ctx, kVehicleGraphics);
  abs16w(ctx, 0x4302, ctx->a);
  op_ldx(ctx, 0x01);
  op_lda(ctx, kVehicleRowVram0);
  abs16w(ctx, 0x2116, ctx->a);
  op_lda(ctx, kVehicleRowBytes);
  abs16w(ctx, 0x4305, ctx->a);
  abs8w(ctx, 0x420B, (uint8_t)ctx->x);
  // The second row continues from where the first transfer left A1T0.
  // LDA #$5D80 (3) STA $2116 (5) LDA #$0040 (3) STA $4305 (5) STX $420B (4) = 20
  ZV_CHARGE(20);
  op_lda(ctx, kVehicleRowVram1);
  abs16w(ctx, 0x2116, ctx->a);
  op_lda(ctx, kVehicleRowBytes);
  abs16w(ctx, 0x4305, ctx->a);
  abs8w(ctx, 0x420B, (uint8_t)ctx->x);
  ZV_CHARGE(10);  // PLP (4) RTS (6) = 10
  op_plp(ctx);
  ZV_RTS(0x00B163);
}

// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult fixed_race_sprites(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00B164, 0));
  // [$B164] PHP (3) SEP #$30 (3) LDA $58 (3) BNE (2) = 11
  ZV_CHARGE(11);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_lda(ctx, dp8(ctx, kRaceTypeDp));
  OP_BRANCH(!ctx->flag_z, done);
  // [$B16B] REP #$20 (3) 4 x (LDA $0BEC3C+2i (6) STA $03F8+2i (5)) SEP #$20 (3) LDA $041F (4)
  //         AND #$2F (2) STA $041F (4) LDY $52 (3) LDA $A852,Y (4) STA $03FB (4) = 71
  ZV_BLOCK(0x00B16B, 71);
  op_rep(ctx, 0x20);
  for (int i = 0; i < 4; i++) {
    op_lda(ctx, rd16(ctx, (uint32_t)(kFixedSpriteTemplateLong + 2 * i)));
    abs16w(ctx, (uint16_t)(kOamEntry126 + 2 * i), ctx->a);
  }
  op_sep(ctx, 0x20);
  op_lda(ctx, abs8(ctx, kOamHighByte124));
  op_and(ctx, 0x2F);
  abs8w(ctx, kOamHighByte124, (uint8_t)ctx->a);
  op_ldy(ctx, dp8(ctx, kVehicleChoiceDp));
  zv_index_cycle(ctx, kMachineAttributes, ctx->y);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, kMachineAttributes)));
  abs8w(ctx, kOamEntry126 + 3, (uint8_t)ctx->a);
  ZV_CHARGE(10);  // [$B19B] PLP (4) RTS (6) = 10
  op_plp(ctx);
  ZV_RTS(0x00B19C);
done:
  ZV_BLOCK(0x00B19B, 10);  // [$B19B] PLP (4) RTS (6) = 10
  op_plp(ctx);
  ZV_RTS(0x00B19C);
}

}  // namespace

// ---- $B0C8: count-tile upload request ----
// Stages tile DP $59 of the ROM set and queues it alone for VRAM $5BC0. P as at entry (the
// decimal flag too); A = $0001, X = 16 x DP $59 + 16, Y = $0020.
ZevazeResult bank_00_B0C8_M0X0(CpuContext *ctx) { return count_tile_request(ctx, __func__); }
ZevazeResult bank_00_B0C8_M0X1(CpuContext *ctx) { return count_tile_request(ctx, __func__); }
ZevazeResult bank_00_B0C8_M1X1(CpuContext *ctx) { return count_tile_request(ctx, __func__); }

// ---- $B0DD: indexed tile upload request ----
// Stages tile n (A's low byte) and queues it alone for VRAM $5400 + 16n. As the count-tile
// request, with X = 16n + 16.
ZevazeResult bank_00_B0DD_M0X0(CpuContext *ctx) { return indexed_tile_request(ctx, __func__); }
ZevazeResult bank_00_B0DD_M0X1(CpuContext *ctx) { return indexed_tile_request(ctx, __func__); }
ZevazeResult bank_00_B0DD_M1X1(CpuContext *ctx) { return indexed_tile_request(ctx, __func__); }

// ---- $B125: vehicle graphics DMA ----
// Copies 64 + 64 bytes from $EAA0 of bank $08 + vehicle_choice to VRAM $5C80 and $5D80 at
// once. P as at entry; A = $0040, X = 1; DMA channel 0 changed, VMAIN = $80.
ZevazeResult bank_00_B125_M0X0(CpuContext *ctx) { return vehicle_graphics_dma(ctx, __func__); }
ZevazeResult bank_00_B125_M1X1(CpuContext *ctx) { return vehicle_graphics_dma(ctx, __func__); }

// ---- $B164: fixed race sprites ----
// With race_type 0: OAM entries 126-127 := the ROM template, entry 127 small and both at X bit
// 8 clear ($041F AND $2F), entry 126's attribute := $00:A852[vehicle_choice]. P as at entry.
ZevazeResult bank_00_B164_M0X1(CpuContext *ctx) { return fixed_race_sprites(ctx, __func__); }
ZevazeResult bank_00_B164_M1X1(CpuContext *ctx) { return fixed_race_sprites(ctx, __func__); }
