// The two race-preparation step machines' dispatchers: each jumps on game_step through a
// three-word table to the state routine of the current step, as a tail call, so the state
// returns straight to the dispatcher's caller. An index past the table's three entries takes
// its target from the ROM beyond them and runs it in the interpreter. In ROM address order:
// $88EF (machine 1, table $88F6), $8AC0 (machine 2, table $8AC7).
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// The pointer of JMP (abs,X): a word in the program bank, wrapping within it.
static inline uint16_t rd16_bank(CpuContext *ctx, uint8_t bank, uint16_t a) {
  uint8_t lo = cpu_read8(ctx, bank, a);
  return (uint16_t)(lo | cpu_read8(ctx, bank, (uint16_t)(a + 1)) << 8);
}

// [site - 4] LDA $56 (3) ASL A (2) TAX (2) JMP ($table,X) (6) = 13; D = 0, DB = $00.
#define STEP_DISPATCH(site, table, s0, s1, s2)                     \
  ZV_CHARGE(13);                                                   \
  op_lda(ctx, dp8(ctx, kGameStepDp));                              \
  op_asl_a(ctx);                                                   \
  op_tax(ctx);                                                     \
  switch (ctx->x) {                                                \
    case 0: ZV_JMP((site), 0x00##s0, bank_00_##s0);                \
    case 2: ZV_JMP((site), 0x00##s1, bank_00_##s1);                \
    case 4: ZV_JMP((site), 0x00##s2, bank_00_##s2);                \
    default: break;                                                \
  }                                                                \
  ZV_JMP_COMPUTED((site), a24(ctx->pb, rd16_bank(ctx, ctx->pb, (uint16_t)((table) + ctx->x))))

// ---- $88EF: race-preparation step machine 1 (steps $88FC, $8A06, $8A43) ----
ZevazeResult bank_00_88EF_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0088EF);
  STEP_DISPATCH(0x0088F3, 0x88F6, 88FC, 8A06, 8A43);
}

// ---- $8AC0: race-preparation step machine 2 (steps $8ACD, $8B14, $8B9C) ----
ZevazeResult bank_00_8AC0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008AC0);
  STEP_DISPATCH(0x008AC4, 0x8AC7, 8ACD, 8B14, 8B9C);
}
