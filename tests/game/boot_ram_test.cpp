// The power-on work-RAM set-up: what it clears, copies, builds and seeds, and the state of
// the battery-RAM check's call.
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

struct BootRamTest : GameTest {
  // Distinct ROM patterns: the $2500-byte block, the word tables of bank $0E, one expansion
  // list entry of one tile.
  void SetUp() override {
    GameTest::SetUp();
    for (int i = 0; i < 0x2500; i++) gh_put_byte(0x0C, (uint16_t)(0xC380 + i), (uint8_t)(i * 7 + (i >> 8)));
    for (int k = 0; k < 0x2ED0; k++) {
      uint16_t w = (uint16_t)(k * 0x1357 + 0x2468);
      if (k == 0) w = 0x0001;
      if (k == 1) w = 0x8000;
      if (k == 2) w = 0x0000;
      gh_put(0x0E, (uint16_t)(0x8000 + 2 * k), {(uint8_t)w, (uint8_t)(w >> 8)});
    }
    gh_put(0x03, 0x96DC, {0x01, 0x00, 0x60, 0x7F, 0x00, 0x90, 0x0C, 0x00, 0x00});
    for (int i = 0; i < 24; i++) gh_put_byte(0x0C, (uint16_t)(0x9000 + i), (uint8_t)(0xA0 + i));
    // Garbage everywhere the routine clears, and around what it must leave alone.
    for (uint32_t a = 0; a < 0x2000; a++) g_ram[a] = (uint8_t)(a * 13 + 5);
    for (uint32_t a = 0; a < 0x10000; a++) g_ram[0x10000 + a] = 0x5C;
    g_ram[0x0DDA0] = 0x77;
  }
};

// What the battery-RAM check finds when it is called.
struct AtCheck {
  int calls;
  uint8_t db, mx;
  uint16_t d, negated0, expanded0;
};
AtCheck s_at_check;
ZevazeResult fake_c4b1(CpuContext *ctx) {
  ZV_ENTER(0x02C4B1);
  ZV_CHARGE(6);
  s_at_check = {s_at_check.calls + 1, ctx->db, (uint8_t)zv_mx(ctx), ctx->d, gh_peek16(0x7E8000),
                gh_peek16(0x7F6000)};
  ZV_RTL(0x02C4B1);
}

TEST_F(BootRamTest, ClearsCopiesBuildsAndSeedsUnderBothEntryStates) {
  struct Row {
    const char *name;
    std::initializer_list<uint8_t> code;
  } rows[] = {
      // JSR $808C; then PHP, the P byte to $1F00, PHB, DB to $1F01.
      {"8-bit entry", {0x20, 0x8C, 0x80, 0x08, 0x68, 0x8D, 0x00, 0x1F, 0x8B, 0x68, 0x8D, 0x01, 0x1F, 0x60}},
      {"16-bit entry",
       {0xC2, 0x30, 0x20, 0x8C, 0x80, 0x08, 0xE2, 0x30, 0x68, 0x8D, 0x00, 0x1F, 0x8B, 0x68, 0x8D, 0x01, 0x1F,
        0x60}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    s_at_check = {};
    gh_stub_fn(0x02C4B1, fake_c4b1);
    std::vector<uint8_t> stack_page(g_ram + 0x100, g_ram + 0x1E0);
    uint64_t fallbacks = interp_tier_hit_count();
    gh_put(0x00, 0x9000, r.code);
    interp_bridge_run(&g_cpu, 0x009000);
    EXPECT_EQ(interp_tier_hit_count(), fallbacks);

    // Cleared, except the stack page and the cells seeded after the clear.
    int dirty = 0;
    for (uint32_t a = 0; a < 0x2000; a++) {
      if ((a >= 0x100 && a < 0x200) || a == 0x41 || a == 0x42 || a == 0x61 || a == 0x5D || a == 0x70) continue;
      if (a == 0x1F00 || a == 0x1F01) continue;  // the fixture's own stores
      if (a >= 0x04 && a <= 0x09) continue;      // the expansion's pointer cells
      if (g_ram[a] != 0) dirty++;
    }
    EXPECT_EQ(dirty, 0);
    EXPECT_EQ(std::vector<uint8_t>(g_ram + 0x100, g_ram + 0x1E0), stack_page);
    EXPECT_EQ(gh_peek16(0x000041), 0x8612);
    EXPECT_EQ(gh_peek(0x000061), 4);
    EXPECT_EQ(gh_peek(0x00005D), 0x80);
    EXPECT_EQ(gh_peek(0x000070), 2);
    EXPECT_EQ(gh_peek(0x000040), 0) << "nmi_handshake";
    EXPECT_EQ(gh_peek(0x000051), 0) << "frame_counter";
    EXPECT_EQ(gh_peek(0x00005C), 0) << "screen_layout";

    // The $2500-byte copy, and nothing past it.
    int wrong = 0;
    for (int i = 0; i < 0x2500; i++)
      if (gh_peek(0x7F0000 + i) != (uint8_t)(i * 7 + (i >> 8))) wrong++;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(gh_peek(0x7F2500), 0x5C);

    // The negated word table, every word, and nothing past it.
    wrong = 0;
    for (int k = 0; k < 0x2ED0; k++) {
      uint16_t w = (uint16_t)(cpu_read8(&g_cpu, 0x0E, (uint16_t)(0x8000 + 2 * k)) |
                              cpu_read8(&g_cpu, 0x0E, (uint16_t)(0x8001 + 2 * k)) << 8);
      if (gh_peek16(0x7E8000 + 2 * k) != (uint16_t)(0 - w)) wrong++;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(gh_peek16(0x7E8000), 0xFFFF);
    EXPECT_EQ(gh_peek16(0x7E8002), 0x8000);
    EXPECT_EQ(gh_peek16(0x7E8004), 0x0000);
    EXPECT_EQ(gh_peek(0x7EDDA0), 0x77);

    // The expanded tile of the list.
    EXPECT_EQ(gh_peek16(0x7F6000), 0xA1A0);
    EXPECT_EQ(gh_peek16(0x7F6010), 0x00B0);

    // The battery-RAM check: once, after the table and the expansion, with 16-bit registers,
    // D = 0 and DB = $00.
    EXPECT_EQ(s_at_check.calls, 1);
    EXPECT_EQ(s_at_check.db, 0x00);
    EXPECT_EQ(s_at_check.mx, 0);
    EXPECT_EQ(s_at_check.d, 0);
    EXPECT_EQ(s_at_check.negated0, 0xFFFF);
    EXPECT_EQ(s_at_check.expanded0, 0xA1A0);

    // The caller's widths back; DB as the last long call left it.
    EXPECT_EQ(gh_peek(0x001F00) & 0x30, r.code.begin()[0] == 0xC2 ? 0x00 : 0x30);
    EXPECT_EQ(gh_peek(0x001F01), 0x00);
    EXPECT_EQ(g_cpu.s, 0x0201) << "balanced (after the fixture's own return)";
  }
}

// Under the scheduler the set-up runs as generated code from its entry: it is not one of the
// routines that yield to be interpreted. The ROM at $808C holds a marker (LDA #$5A; STA
// $7E:3F00; RTS) that only an interpreted run would execute.
TEST_F(BootRamTest, RunsGeneratedUnderTheScheduler) {
  s_at_check = {};
  gh_stub_fn(0x02C4B1, fake_c4b1);
  gh_put(0x00, 0x808C, {0xA9, 0x5A, 0x8F, 0x00, 0x3F, 0x7E, 0x60});
  g_ram[0x3F00] = 0x00;
  // $9000: JSR $808C; STZ $40; $9005: BRA $9005 (the scheduler's poll point).
  gh_put(0x00, 0x9000, {0x20, 0x8C, 0x80, 0x64, 0x40, 0x80, 0xFE});
  interp_bridge_run_scheduler(&g_cpu, 0x009000, 0x009005, 0x0040);
  EXPECT_EQ(gh_peek(0x7E3F00), 0x00) << "the ROM code at $808C never ran";
  EXPECT_EQ(s_at_check.calls, 1) << "the battery-RAM check was called";
  EXPECT_EQ(gh_peek16(0x000041), 0x8612);
  EXPECT_EQ(gh_peek(0x000061), 4);
  EXPECT_EQ(gh_peek16(0x7E8000), 0xFFFF) << "the negated table was built";
  EXPECT_EQ(gh_peek16(0x7F6000), 0xA1A0) << "the tile was expanded";
}

}  // namespace
