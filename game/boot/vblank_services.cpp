// The V-blank upload services that the NMI handler runs when the main loop has finished its
// frame: sprites, palette, sprite graphics, status-layer text, VRAM byte patches and the VRAM
// transfer queue. Each drives DMA channel 0 (or the VRAM port) through the console's
// registers, so the channel and the ports are left as the game expects. Cycle charges are
// per-block estimates. In ROM address order:
//   $81AC OAM upload            $8364 sprite-graphics upload   $8470 VRAM byte patches
//   $824F CGRAM upload          $840A status-layer text        $84E0 VRAM transfer queue
#include "game/cpu_ops.h"
#include "game/routines.h"

// Starts DMA channel 0 (MDMAEN := $01, an 8-bit store whatever the accumulator width).
static inline void start_channel0(CpuContext *ctx) { abs8w(ctx, 0x420B, 0x01); }

// ---- $81AC: OAM upload ----
// Sends oam_buffer ($0200-$041F) to OAM: in buffer order when oam_upload_mode (DP $50) is 0,
// else sprites 0-63, 112-115, the six blocks of $0AC0-$0ACA, then 116-127 and the high table.
// Then OBSEL := obsel_shadow (DP $4F). Leaves 8-bit registers.
static ZevazeResult oam_upload(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0081AC, 0));
  ZV_CHARGE(24);
  op_rep(ctx, 0x20);
  abs16w(ctx, 0x2102, 0x0000);
  abs16w(ctx, 0x4300, 0x0400);
  abs8w(ctx, 0x4304, 0x00);
  if (dp8(ctx, 0x50) == 0) {
    ZV_CHARGE(18);
    abs16w(ctx, 0x4302, 0x0200);
    abs16w(ctx, 0x4305, 0x0220);
    start_channel0(ctx);
  } else {
    ZV_CHARGE(130);
    abs16w(ctx, 0x4302, 0x0200);
    abs16w(ctx, 0x4305, 0x0100);
    start_channel0(ctx);
    abs16w(ctx, 0x4302, 0x03C0);
    abs8w(ctx, 0x4305, 0x10);
    start_channel0(ctx);
    for (uint16_t ptr = 0x0AC0; ptr <= 0x0ACA; ptr += 2) {
      abs16w(ctx, 0x4302, abs16(ctx, ptr));
      abs8w(ctx, 0x4305, 0x20);
      start_channel0(ctx);
    }
    abs16w(ctx, 0x4302, 0x03D0);
    abs8w(ctx, 0x4305, 0x50);
    start_channel0(ctx);
  }
  ZV_CHARGE(10);
  ctx->x = op_ldxy(ctx, dp8(ctx, 0x4F));
  abs8w(ctx, 0x2101, (uint8_t)ctx->x);
  op_sep(ctx, 0x30);
  ZV_RTS(0x00824E);
}
ZevazeResult bank_00_81AC_M0X1(CpuContext *ctx) { return oam_upload(ctx, __func__); }
ZevazeResult bank_00_81AC_M1X1(CpuContext *ctx) { return oam_upload(ctx, __func__); }

// ---- $824F: CGRAM upload ----
// palette_upload_request (DP $98): 0 = nothing; 1 = the whole cgram_buffer ($0500, 512 bytes)
// to CGRAM, request kept; 2 or more = the byte at $0E26 into CGRAM bytes 0-255, then the
// request counts down. The caller's P is restored.
static ZevazeResult cgram_upload(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00824F, 0));
  ZV_CHARGE(10);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  op_lda(ctx, dp8(ctx, 0x98));
  if (!ctx->flag_z) {
    int fill = (uint8_t)ctx->a != 1;
    ZV_CHARGE(36);
    ctx->x = 0x2200 | (fill ? 0x08 : 0x00);
    abs16w(ctx, 0x4300, ctx->x);
    ctx->x = fill ? 0x0E26 : 0x0500;
    abs16w(ctx, 0x4302, ctx->x);
    abs8w(ctx, 0x4304, 0x00);
    ctx->x = fill ? 0x0100 : 0x0200;
    abs16w(ctx, 0x4305, ctx->x);
    abs8w(ctx, 0x2121, 0x00);
    op_lda(ctx, 0x01);
    start_channel0(ctx);
    if (fill) {
      uint8_t n = (uint8_t)(dp8(ctx, 0x98) - 1);
      dp8w(ctx, 0x98, n);
      op_nz8(ctx, n);
    }
  }
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x0082A2);
}
ZevazeResult bank_00_824F_M1X0(CpuContext *ctx) { return cgram_upload(ctx, __func__); }
ZevazeResult bank_00_824F_M1X1(CpuContext *ctx) { return cgram_upload(ctx, __func__); }

// ---- $8364: sprite-graphics upload ----
// Sends the DP $92 entries of sprite_graphics_uploads, each as two VRAM rows 256 words apart
// (the second row's source follows the first), then clears DP $92. The caller's P is
// restored. The index is 8-bit, so a count above 4 walks the tables modulo 256 bytes.
static ZevazeResult sprite_graphics_upload(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x008364, 0));
  ZV_CHARGE(10);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  ctx->y = op_ldxy(ctx, dp8(ctx, 0x92));
  if (!ctx->flag_z) {
    ZV_CHARGE(14);
    abs8w(ctx, 0x2115, 0x80);
    abs16w(ctx, 0x4300, 0x1801);
    ctx->x = 0;
    do {
      ZV_CHARGE(80);
      zv_push8(ctx, (uint8_t)ctx->y);
      abs16w(ctx, 0x4302, abs16(ctx, (uint16_t)(0x0AF8 + ctx->x)));
      abs8w(ctx, 0x4304, abs8(ctx, (uint16_t)(0x0AF0 + ctx->x)));
      uint16_t vram = abs16(ctx, (uint16_t)(0x0AE8 + ctx->x));
      uint16_t count = abs16(ctx, (uint16_t)(0x0AE0 + ctx->x));
      abs16w(ctx, 0x2116, vram);
      abs16w(ctx, 0x4305, count);
      start_channel0(ctx);
      abs16w(ctx, 0x2116, (uint16_t)(vram + 0x0100));
      abs16w(ctx, 0x4305, count);
      start_channel0(ctx);
      op_lda(ctx, count);
      ctx->x = (uint8_t)(ctx->x + 2);
      ctx->y = zv_pull8(ctx);
      ctx->y = (uint8_t)(ctx->y - 1);
      op_nz8(ctx, (uint8_t)ctx->y);
    } while (ctx->y != 0);
  }
  ZV_CHARGE(12);
  dp8w(ctx, 0x92, (uint8_t)ctx->y);
  op_plp(ctx);
  ZV_RTS(0x008409);
}
ZevazeResult bank_00_8364_M0X1(CpuContext *ctx) { return sprite_graphics_upload(ctx, __func__); }
ZevazeResult bank_00_8364_M1X0(CpuContext *ctx) { return sprite_graphics_upload(ctx, __func__); }
ZevazeResult bank_00_8364_M1X1(CpuContext *ctx) { return sprite_graphics_upload(ctx, __func__); }

// ---- $840A: status-layer text upload ----
// While status_layer_mode (DP $5F) is non-zero, sends status_text_buffer to the low bytes of
// the BG3 map: mode 4 the race form ($0A16-$0A5A to $7456-$749A, then the marker word $0AD4
// to $74A7), any other mode all 128 bytes to $7440-$74BF. Leaves 8-bit registers.
static ZevazeResult status_text_upload(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00840A, 0));
  ZV_CHARGE(7);
  op_rep(ctx, 0x10);
  op_lda(ctx, dp8(ctx, 0x5F));
  if (!ctx->flag_z) {
    int race = (uint8_t)ctx->a == 4;
    ZV_CHARGE(40);
    abs8w(ctx, 0x2115, 0x00);
    abs16w(ctx, 0x2116, race ? 0x7456 : 0x7440);
    abs16w(ctx, 0x4300, 0x1800);
    abs16w(ctx, 0x4302, race ? 0x0A16 : 0x0A00);
    abs8w(ctx, 0x4304, 0x00);
    ctx->x = race ? 0x0045 : 0x0080;
    abs16w(ctx, 0x4305, ctx->x);
    op_lda(ctx, 0x01);
    start_channel0(ctx);
    if (race) {
      ZV_CHARGE(20);
      op_lda(ctx, 0x80);
      abs8w(ctx, 0x2115, 0x80);
      abs16w(ctx, 0x2116, 0x74A7);
      ctx->x = abs16(ctx, 0x0AD4);
      abs16w(ctx, 0x2118, ctx->x);
    }
  }
  ZV_CHARGE(5);
  op_sep(ctx, 0x30);
  ZV_RTS(0x00846F);
}
ZevazeResult bank_00_840A_M1X0(CpuContext *ctx) { return status_text_upload(ctx, __func__); }
ZevazeResult bank_00_840A_M1X1(CpuContext *ctx) { return status_text_upload(ctx, __func__); }

// ---- $8470: VRAM byte patches ----
// When vram_patch_request (DP $9E) is set: clears it and writes the four groups of
// $0EC0-$0ED3 (2, 4, 4 and 2 tile bytes) into the low bytes of VRAM words from each group's
// address. Leaves 8-bit registers.
static ZevazeResult vram_byte_patches(CpuContext *ctx, const char *name) {
  static const struct { uint16_t at; uint8_t count; } kGroups[4] = {
      {0x0EC0, 2}, {0x0EC4, 4}, {0x0ECA, 4}, {0x0ED0, 2}};
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x008470, 0));
  ZV_CHARGE(6);
  op_rep(ctx, 0x20);
  ctx->x = op_ldxy(ctx, dp8(ctx, 0x9E));
  if (!ctx->flag_z) {
    ZV_CHARGE(130);
    dp8w(ctx, 0x9E, 0x00);
    abs8w(ctx, 0x2115, 0x00);
    for (int g = 0; g < 4; g++) {
      op_lda(ctx, abs16(ctx, kGroups[g].at));
      abs16w(ctx, 0x2116, ctx->a);
      for (int i = 0; i < kGroups[g].count; i++) {
        ctx->x = op_ldxy(ctx, abs8(ctx, (uint16_t)(kGroups[g].at + 2 + i)));
        abs8w(ctx, 0x2118, (uint8_t)ctx->x);
      }
    }
  }
  ZV_CHARGE(5);
  op_sep(ctx, 0x30);
  ZV_RTS(0x0084DF);
}
ZevazeResult bank_00_8470_M0X1(CpuContext *ctx) { return vram_byte_patches(ctx, __func__); }
ZevazeResult bank_00_8470_M1X1(CpuContext *ctx) { return vram_byte_patches(ctx, __func__); }

// ---- $84E0: VRAM transfer-queue drain ----
// DP $9F = n (1-8): transfer entries k = n..1 at $0420 + the ROM offset $00:851C + k, each a
// DMA to VMDATAL/H; $80 + n: fill entries at $0420 + $00:855D + k, each writing its fill byte
// (staged in DP $00) into the high bytes of count VRAM words. Then DP $9F := 0 and the
// caller's P is restored. A count of $80 (fill mode without entries) sends nothing.
static ZevazeResult vram_queue_drain(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0084E0, 0));
  ZV_CHARGE(10);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  ctx->x = op_ldxy(ctx, dp8(ctx, 0x9F));
  if (!ctx->flag_z) {
    if (!(ctx->x & 0x80)) {
      ZV_CHARGE(14);
      abs8w(ctx, 0x2115, 0x80);
      abs16w(ctx, 0x4300, 0x1801);
      do {
        ZV_CHARGE(60);
        ctx->y = abs8(ctx, (uint16_t)(0x851C + ctx->x));
        abs16w(ctx, 0x2116, abs16(ctx, (uint16_t)(0x0420 + ctx->y)));
        abs16w(ctx, 0x4302, abs16(ctx, (uint16_t)(0x0422 + ctx->y)));
        abs16w(ctx, 0x4304, abs16(ctx, (uint16_t)(0x0424 + ctx->y)));
        op_lda(ctx, abs16(ctx, (uint16_t)(0x0426 + ctx->y)));
        abs16w(ctx, 0x4305, ctx->a);
        start_channel0(ctx);
        ctx->x = (uint8_t)(ctx->x - 1);
      } while (ctx->x != 0);
    } else {
      ZV_CHARGE(24);
      ctx->x &= 0x7F;
      abs8w(ctx, 0x2115, 0x80);
      abs16w(ctx, 0x4300, 0x1908);
      abs16w(ctx, 0x4302, 0x0000);
      abs16w(ctx, 0x4303, 0x0000);
      while (ctx->x != 0) {
        ZV_CHARGE(60);
        ctx->y = abs8(ctx, (uint16_t)(0x855D + ctx->x));
        abs16w(ctx, 0x2116, abs16(ctx, (uint16_t)(0x0420 + ctx->y)));
        abs16w(ctx, 0x4305, abs8(ctx, (uint16_t)(0x0422 + ctx->y)));
        op_lda(ctx, abs16(ctx, (uint16_t)(0x0423 + ctx->y)));
        dp16w(ctx, 0x00, ctx->a);
        start_channel0(ctx);
        ctx->x = (uint8_t)(ctx->x - 1);
      }
    }
    ZV_CHARGE(4);
    dp8w(ctx, 0x9F, (uint8_t)ctx->x);
    op_nz8(ctx, 0);
  }
  ZV_CHARGE(6);
  op_plp(ctx);
  ZV_RTS(0x00851B);
}
ZevazeResult bank_00_84E0_M0X1(CpuContext *ctx) { return vram_queue_drain(ctx, __func__); }
ZevazeResult bank_00_84E0_M1X1(CpuContext *ctx) { return vram_queue_drain(ctx, __func__); }
