// Player vehicle parameters ($B236): the start values of every machine.
#include "game/cells.h"
#include "game/routines.h"
#include "tests/game/service_call.h"

namespace {

struct PlayerStartTest : GameTest {};

TEST_F(PlayerStartTest, StartValuesOfEveryMachine) {
  struct Cell {
    uint16_t addr;
    uint8_t value;
  } fixed[] = {
      {0x00DD, 5},    {0x00E0, 0},    {0x00DE, 3},    {0x0CF3, 0},    {0x0CF8, 0},    {0x00DF, 0},
      {0x00D9, 0},    {0x0DCD, 0},    {0x00F3, 0},    {0x00CC, 0},    {0x0EE6, 0},    {0x0CFE, 0},
      {0x0F3C, 0},    {0x00F0, 7},    {0x0CF0, 0x10}, {0x0EEF, 0},    {0x0C50, 0x80}, {0x0C51, 0},
      {0x0C60, 0xBC}, {0x0C61, 0},    {0x00D5, 0},    {0x00D6, 0},    {0x00D7, 0},    {0x00D8, 1},
      {0x00C9, 0},    {0x00CA, 0x08},
  };
  // Two four-byte tables indexed by the machine in kVehicleChoiceDp: $0D71 gets $91 + v, and $00EF
  // gets $A5 + v, which A's low byte also holds on return.
  gh_put(0x00, 0xFA79, {0x91, 0x92, 0x93, 0x94, 0xA5, 0xA6, 0xA7, 0xA8});
  for (uint8_t v = 0; v < 4; v++) {
    SCOPED_TRACE(int(v));
    // Every fixed cell is set to $EE first, so a cell expected to be 0 is seen being written.
    for (const Cell &c : fixed) gh_poke(0x7E0000 | c.addr, {0xEE});
    gh_poke(0x7E0000 | kVehicleChoiceDp, {v});
    set_widths(1, 1);
    // C and N are set on entry so the checks below show that P is restored.
    g_cpu.flag_c = 1;
    g_cpu.flag_n = 1;
    // The hit count must not move, since the call runs without the interpreter.
    uint64_t hits = interp_tier_hit_count();
    call_jsr(bank_00_B236);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    for (const Cell &c : fixed) EXPECT_EQ(gh_peek(0x7E0000 | c.addr), c.value) << std::hex << c.addr;
    EXPECT_EQ(gh_peek(0x7E00D1), 2 * v);
    EXPECT_EQ(gh_peek(0x7E0D71), 0x91 + v);
    EXPECT_EQ(gh_peek(0x7E00EF), 0xA5 + v);
    EXPECT_EQ(g_cpu.a & 0xFF, 0xA5 + v);
    // X ends as the machine and Y as twice the machine, the same value stored at $00D1.
    EXPECT_EQ(g_cpu.x, v);
    EXPECT_EQ(g_cpu.y, 2 * v);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "P restored";
    EXPECT_EQ(g_cpu.flag_n, 1);
  }
}

}  // namespace
