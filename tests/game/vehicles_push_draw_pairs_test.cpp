// The surface push on the player's displacement, the vehicle drawing parameters and the
// contacts between computer-driven vehicles, on fixture ROM tables of distinct values.
#include <string>
#include <utility>
#include <vector>

#include "tests/game/game_fixture.h"
#include "tests/game/ram_cells.h"
#include "tests/game/rom_bytes.h"
#include "tests/game/routine_calls.h"
#include "tests/game/service_call.h"

#include "game/routines.h"

namespace {

// Splits the 32-bit value into two 16-bit writes, the low word at a and the high word at a + 2,
// which is the layout peek32 reads back.
void push_poke32(uint32_t a, uint32_t v) {
  poke16(a, (uint16_t)v);
  poke16(a + 2, (uint16_t)(v >> 16));
}

// Each case runs after handler_state has prepared the fixture on top of the base GameTest setup.
struct StepTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
  }
  // Runs an M1X1 entry with X as the slot offset, then checks the contract all cases share: a zero
  // result, no interpreter fallback, the stack back at $01FF, X unchanged and both width flags
  // still set.
  static void call(ZevazeFn *fn, uint8_t x) {
    g_cpu.x = x;
    uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.x, x);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
};

TEST_F(StepTest, SurfacePush) {
  // Fills two 24-entry word tables in bank $09 with distinct values, X entries at $EF92 and Y
  // entries at $EFC2, so the entry a case picks can be told apart. The lines below give four
  // sectors edge values.
  for (int i = 0; i < 24; i++) {
    put16(0x09, (uint16_t)(0xEF92 + 2 * i), (uint16_t)(0x0200 + 0x11 * i));
    put16(0x09, (uint16_t)(0xEFC2 + 2 * i), (uint16_t)(0x0300 + 0x11 * i));
  }
  put16(0x09, 0xEF92, 0xFFFF);                 // sector 0
  put16(0x09, 0xEFC2, 0x0001);
  put16(0x09, 0xEF92 + 12, 0x7FFF);            // sector 6
  put16(0x09, 0xEFC2 + 12, 0xFFFE);
  put16(0x09, 0xEF92 + 0x24, 0x0123);          // sector 18
  put16(0x09, 0xEFC2 + 0x24, 0x8000);
  put16(0x09, 0xEF92 + 0x2E, 0x0010);          // sector 23
  put16(0x09, 0xEFC2 + 0x2E, 0x0000);
  // status goes to DP $C3, effect to $7E0CC0, state to $7E0D51, the surface bits to DP $C7 and the
  // angle to DP $C5. dx and dy are the expected displacements, and push_x and push_y the expected
  // push words.
  struct Case {
    const char *name;
    uint8_t x, status, effect, state, c7, c5;
    uint32_t dx, dy, push_x, push_y;
  };
  const uint32_t dx0 = 0x00010000, dy0 = 0x00020000;
  // In the expected values each push word is its signed table entry times 8 (sector 18: $0123 x 8
  // = $918, and $8000 x 8 = $FFFC0000). That push is added to the displacement, with X one higher
  // when the Y entry is negative ($10000 + $3FFF8 + 1 = $4FFF9). Rejected cases keep dx0 and dy0
  // and leave both push words at $EEEEEEEE.
  const Case kCases[] = {
      {"bit 6, angle 0: sector 6; a negative Y entry adds 1 to X", 0, 0, 0, 0, 0x40, 0x00, 0x0004FFF9, 0x0001FFF0, 0x0003FFF8, 0xFFFFFFF0},
      {"both bits: bit 6, angle $BF", 0, 0, 0, 0, 0x60, 0xBF, 0x0004FFF9, 0x0001FFF0, 0x0003FFF8, 0xFFFFFFF0},
      {"bit 6, angle $8C: sector 0, entry -1", 0, 0, 0, 0, 0x40, 0x8C, 0x0000FFF8, 0x00020008, 0xFFFFFFF8, 0x00000008},
      {"bit 5, angle 0: sector 18", 0, 0, 0, 0, 0x20, 0x00, 0x00010919, 0xFFFE0000, 0x00000918, 0xFFFC0000},
      {"bit 5, angle $2C: sector 0", 0, 0, 0, 0, 0x20, 0x2C, 0x0000FFF8, 0x00020008, 0xFFFFFFF8, 0x00000008},
      {"bit 5, angle $2B: sector 23", 0, 0, 0, 0, 0x20, 0x2B, 0x00010080, 0x00020000, 0x00000080, 0x00000000},
      {"computer slot", 2, 0, 0, 0, 0x40, 0x00, dx0, dy0, 0xEEEEEEEE, 0xEEEEEEEE},
      {"race over", 0, 1, 0, 0, 0x40, 0x00, dx0, dy0, 0xEEEEEEEE, 0xEEEEEEEE},
      {"effect byte set", 0, 0, 0x10, 0, 0x40, 0x00, dx0, dy0, 0xEEEEEEEE, 0xEEEEEEEE},
      {"state bit 5", 0, 0, 0, 0x20, 0x40, 0x00, dx0, dy0, 0xEEEEEEEE, 0xEEEEEEEE},
      {"surface bit 7", 0, 0, 0, 0, 0x80, 0x00, dx0, dy0, 0xEEEEEEEE, 0xEEEEEEEE},
      {"surface bit 4", 0, 0, 0, 0, 0x10, 0x00, dx0, dy0, 0xEEEEEEEE, 0xEEEEEEEE},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    // The displacement and both push words are reseeded on every case because a passing case
    // rewrites them; $EEEEEEEE marks a push word that was never written.
    push_poke32(0x000006, dx0);
    push_poke32(0x00000A, dy0);
    push_poke32(0x000020, 0xEEEEEEEE);
    push_poke32(0x000024, 0xEEEEEEEE);
    gh_poke(0x0000C3, {c.status});
    gh_poke(0x7E0CC0, {c.effect});
    gh_poke(0x7E0D51, {c.state});
    gh_poke(0x0000C7, {c.c7});
    gh_poke(0x0000C5, {c.c5});
    call(bank_00_9672_M1X1, c.x);
    EXPECT_EQ(peek32(0x000006), c.dx);
    EXPECT_EQ(peek32(0x00000A), c.dy);
    EXPECT_EQ(peek32(0x000020), c.push_x);
    EXPECT_EQ(peek32(0x000024), c.push_y);
  }
}

// The low byte the stub hands back in A for the current case.
uint8_t g_fake_lift;
// Stands in for the long routine at $03907E. It logs the call with its registers, replaces only
// the low byte of A with g_fake_lift, copies X into Y and returns with RTL.
ZevazeResult fake_row_lift(CpuContext *ctx) {
  ZV_ENTER(0x03907E);
  ZV_CHARGE(6);
  gh_record_stub("bank_03_907E", ctx);
  ctx->a = (uint16_t)((ctx->a & 0xFF00) | g_fake_lift);
  ctx->y = ctx->x;
  ZV_RTL(0x03907E);
}

TEST_F(StepTest, DrawingParameters) {
  gh_stub_fn(0x03907E, fake_row_lift);
  struct Case {
    const char *name;
    uint8_t x, m, status, row, height, f50, lift;
    uint8_t sprite_y, dp8e;
    bool called;
  };
  // For the player, the sprite row is the row byte less the height ($80 - $10 = $70, and $05 - $10
  // wraps to $F5). With $7E0F50 set, the row is kept and DP $8E becomes $40 plus the height ($40 +
  // $C0 wraps to 0). A computer slot that calls the stub takes its row less the stub's byte ($80 -
  // $23 = $5D).
  const Case kCases[] = {
      {"player lifted", 0, 1, 0x80, 0x80, 0x10, 0, 0, 0x70, 0x11, false},
      {"player lift wraps", 0, 1, 0x80, 0x05, 0x10, 0, 0, 0xF5, 0x11, false},
      {"player on the ground", 0, 0, 0x80, 0x90, 0x00, 0, 0, 0x90, 0x11, false},
      {"view scale case", 0, 1, 0x80, 0x90, 0x06, 1, 0, 0x90, 0x46, false},
      {"view scale wraps", 0, 0, 0x80, 0x90, 0xC0, 1, 0, 0x90, 0x00, false},
      {"sinking slot keeps its row", 4, 1, 0x90, 0x80, 0x10, 0, 0x23, 0x55, 0x11, false},
      {"computer lift", 4, 1, 0x88, 0x80, 0x10, 1, 0x23, 0x5D, 0x11, true},
      {"computer lift wraps", 4, 0, 0x88, 0x10, 0x10, 0, 0x20, 0xF0, 0x11, true},
      {"entry 7", 0x0E, 1, 0x00, 0x44, 0x00, 0, 0x04, 0x40, 0x11, true},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_record(true);
    gh_poke(0x7E0B00 + c.x, {c.status});
    // The column word is distinct for each slot and its copy at $7E0C70 starts as $EEEE, so every
    // case checks that the column is copied across.
    poke16(0x7E0C50 + c.x, (uint16_t)(0x0123 + c.x));
    poke16(0x7E0C70 + c.x, 0xEEEE);
    gh_poke(0x7E0C60 + c.x, {c.row});
    gh_poke(0x7E0BC1 + c.x, {c.height});
    // $55 stays where the sprite row is not written, as for the sinking slot with status $90.
    gh_poke(0x7E0C80 + c.x, {0x55});
    gh_poke(0x7E0F50, {c.f50});
    // DP $8F must still be $22 afterwards, which shows only the byte at $8E is written.
    gh_poke(0x00008E, {0x11, 0x22});
    g_fake_lift = c.lift;
    set_widths(c.m, 1);
    g_cpu.x = c.x;
    uint64_t hits = interp_tier_hit_count();
    call_jsr(bank_00_9D42);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.x, c.x);
    EXPECT_EQ(g_cpu.flag_m, 1) << "an 8-bit accumulator whatever the entry";
    EXPECT_EQ(gh_peek16(0x7E0C70 + c.x), 0x0123 + c.x);
    EXPECT_EQ(gh_peek(0x7E0C80 + c.x), c.sprite_y);
    EXPECT_EQ(gh_peek(0x00008E), c.dp8e);
    EXPECT_EQ(gh_peek(0x00008F), 0x22);
    EXPECT_EQ(stub_count("bank_03_907E"), c.called ? 1 : 0);
    if (c.called) {
      // An mx of 3 in the log entry means both M and X were set while the stub ran.
      EXPECT_EQ(gh_log()[gh_find_stub("bank_03_907E", 0)].mx, 3) << "8-bit registers";
      EXPECT_EQ(g_cpu.y, c.x);
    }
  }
}

// Slots 1-5 as contact candidates: status $88, height 0, row $80, columns 40 apart.
void candidates() {
  // Offsets 2 to 10, in steps of two, are slots 1 to 5. Each gets status $88, a zeroed byte pair
  // at $7E0BC0 + x whose high byte is the height, row $80, and a column word of 40 times the
  // offset (80 to 400).
  for (int x = 2; x <= 10; x += 2) {
    gh_poke(0x7E0B00 + x, {0x88});
    gh_poke(0x7E0BC0 + x, {0x00, 0x00});
    gh_poke(0x7E0C60 + x, {0x80});
    poke16(0x7E0C50 + x, (uint16_t)(40 * x));
  }
}

// The (X, Y) of each stubbed pair-test call, in call order.
std::vector<std::pair<int, int>> g_pairs;
// Replaces the pair test at $009073 with a stub that only records which slots were paired,
// returning with RTS.
ZevazeResult fake_pair_test(CpuContext *ctx) {
  ZV_ENTER(0x009073);
  ZV_CHARGE(6);
  g_pairs.push_back({ctx->x, ctx->y});
  ZV_RTS(0x009073);
}

TEST_F(StepTest, ContactsPassVisitsThePairs) {
  gh_stub_fn(0x009073, fake_pair_test);
  struct Case {
    const char *name;
    uint32_t addr;
    uint8_t value;
    std::vector<std::pair<int, int>> pairs;
  };
  // Each slot is paired once with every later slot in ascending order, giving ten pairs for five
  // slots; offset 0 never appears even with status $88.
  const std::vector<std::pair<int, int>> kAll = {{2, 4}, {2, 6}, {2, 8}, {2, 10}, {4, 6},
                                                 {4, 8}, {4, 10}, {6, 8}, {6, 10}, {8, 10}};
  // A status missing bit 3 or bit 7 drops the slot from both sides. A height of $10 or more drops
  // only the pairs where that slot comes first, and so does a row of $3F.
  const Case kCases[] = {
      {"all ten pairs", 0x7E0B00, 0x88, kAll},
      {"slot 1 bit 3 clear", 0x7E0B02, 0x80, {{4, 6}, {4, 8}, {4, 10}, {6, 8}, {6, 10}, {8, 10}}},
      {"slot 2 bit 7 clear", 0x7E0B04, 0x08, {{2, 6}, {2, 8}, {2, 10}, {6, 8}, {6, 10}, {8, 10}}},
      {"slot 1 height $0F", 0x7E0BC3, 0x0F, kAll},
      {"slot 1 height $10", 0x7E0BC3, 0x10, {{4, 6}, {4, 8}, {4, 10}, {6, 8}, {6, 10}, {8, 10}}},
      {"second slot's height is not tested", 0x7E0BC5, 0x40,
       {{2, 4}, {2, 6}, {2, 8}, {2, 10}, {6, 8}, {6, 10}, {8, 10}}},
      {"slot 4 row $3F: only as second slot", 0x7E0C68, 0x3F,
       {{2, 4}, {2, 6}, {2, 8}, {2, 10}, {4, 6}, {4, 8}, {4, 10}, {6, 8}, {6, 10}}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    // The candidates are rebuilt on every case so that the previous case's single poke is undone.
    candidates();
    gh_poke(c.addr, {c.value});
    g_pairs.clear();
    // Enters with a 16-bit accumulator and index packed into P, so the checks below show the
    // caller's widths are restored.
    set_widths(0, 0);
    cpu_pack_flags(&g_cpu);
    g_cpu.x = 0x1234;
    uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(jsr_call(bank_00_9031_M1X1), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_pairs, c.pairs);
    EXPECT_EQ(g_cpu.flag_m, 0) << "the caller's widths come back";
    EXPECT_EQ(g_cpu.flag_x, 0);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

// The pair is slot offset 4 in X and offset 10 in Y. The byte before each direction byte is seeded
// so the test can show it stays unchanged.
TEST_F(StepTest, PairTest) {
  struct Case {
    const char *name;
    uint8_t row_x, row_y;
    uint16_t col_x, col_y;
    uint8_t mirrored;
    uint16_t speed_x, speed_y;
    uint8_t dir_x, dir_y;
    uint16_t speed_x_out, speed_y_out;
    uint8_t dir_x_out, dir_y_out;
  };
  // A braked slot loses $40 of speed ($1234 to $11F4, $0041 to $0001), and a speed of $40 or below
  // stops at 0. Equal rows brake the second slot, a lower second row brakes the first, and the
  // mirrored flag swaps that choice. Rows 17 apart, a second row of $3F, and column gaps of 24 or
  // $8000 change nothing. Gaps of 8 and -23 turn the direction bytes instead of braking.
  const Case kCases[] = {
      {"equal rows, gap 7: second slot braked", 0x80, 0x80, 0x0100, 0x0107, 0, 0x1234, 0x1234, 0x10, 0x20, 0x1234, 0x11F4, 0x10, 0x20},
      {"mirrored: first slot braked", 0x80, 0x80, 0x0100, 0x0107, 1, 0x1234, 0x1234, 0x10, 0x20, 0x11F4, 0x1234, 0x10, 0x20},
      {"lower second row brakes the first", 0x60, 0x50, 0x0107, 0x0100, 0, 0x0041, 0x0500, 0x10, 0x20, 0x0001, 0x0500, 0x10, 0x20},
      {"mirrored, lower second row", 0x60, 0x50, 0x0107, 0x0100, 1, 0x0041, 0x003F, 0x10, 0x20, 0x0041, 0x0000, 0x10, 0x20},
      {"speed $0040 stops", 0x40, 0x50, 0x0100, 0x0100, 0, 0x0500, 0x0040, 0x10, 0x20, 0x0500, 0x0000, 0x10, 0x20},
      {"rows 16 apart still tested", 0x80, 0x90, 0x0100, 0x0100, 0, 0x0500, 0x0500, 0x10, 0x20, 0x0500, 0x04C0, 0x10, 0x20},
      {"rows 17 apart", 0x80, 0x91, 0x0100, 0x0100, 0, 0x0500, 0x0500, 0x10, 0x20, 0x0500, 0x0500, 0x10, 0x20},
      {"second row $3F", 0x80, 0x3F, 0x0100, 0x0100, 0, 0x0500, 0x0500, 0x10, 0x20, 0x0500, 0x0500, 0x10, 0x20},
      {"gap 8: turned apart", 0x80, 0x80, 0x0100, 0x0108, 0, 0x0500, 0x0500, 0x00, 0xBE, 0x0500, 0x0500, 0xBC, 0x02},
      {"gap -23: the other way", 0x80, 0x80, 0x0117, 0x0100, 0, 0x0500, 0x0500, 0xBB, 0x01, 0x0500, 0x0500, 0xBF, 0xBD},
      {"mirrored gap 8", 0x80, 0x80, 0x0100, 0x0108, 1, 0x0500, 0x0500, 0xBB, 0x01, 0x0500, 0x0500, 0xBF, 0xBD},
      {"gap 24", 0x80, 0x80, 0x0100, 0x0118, 0, 0x0500, 0x0500, 0x10, 0x20, 0x0500, 0x0500, 0x10, 0x20},
      {"gap $8000", 0x80, 0x80, 0x0000, 0x8000, 0, 0x0500, 0x0500, 0x10, 0x20, 0x0500, 0x0500, 0x10, 0x20},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_poke(0x7E0C64, {c.row_x});
    gh_poke(0x7E0C6A, {c.row_y});
    poke16(0x7E0C54, c.col_x);
    poke16(0x7E0C5A, c.col_y);
    gh_poke(0x7E0B01, {c.mirrored});
    poke16(0x7E0B24, c.speed_x);
    poke16(0x7E0B2A, c.speed_y);
    gh_poke(0x7E0BE4, {0x77, c.dir_x});
    gh_poke(0x7E0BEA, {0x66, c.dir_y});
    // The player's speed word is a sentinel, checked unchanged in every case.
    poke16(0x7E0B20, 0x0999);
    // DP $11 is seeded to $55 for the check after the loop.
    gh_poke(0x000011, {0x55});
    set_widths(1, 1);
    g_cpu.y = 10;
    call(bank_00_9073_M1X1, 4);
    EXPECT_EQ(g_cpu.y, 10);
    EXPECT_EQ(gh_peek16(0x7E0B24), c.speed_x_out);
    EXPECT_EQ(gh_peek16(0x7E0B2A), c.speed_y_out);
    EXPECT_EQ(gh_peek(0x7E0BE5), c.dir_x_out);
    EXPECT_EQ(gh_peek(0x7E0BEB), c.dir_y_out);
    EXPECT_EQ(gh_peek(0x7E0BE4), 0x77);
    EXPECT_EQ(gh_peek16(0x7E0B20), 0x0999) << "the player is never changed";
  }
  // DP $10 is written as a word on the column test.
  EXPECT_EQ(gh_peek(0x000011), 0x00);
}

}  // namespace
