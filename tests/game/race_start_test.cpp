// The race-start initialisation: the cleared block, the thirteen calls in order and the race
// variables reset's values.
#include <string>
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

// Runs $89D5 with every call it makes stubbed except the race variables reset ($8931), which stays
// real so its values can be checked. SetUp fills RAM $0000-$1FFF, skipping the stack page, with a
// pattern so that any cell left at zero or at a reset value shows it was written.
struct RaceStartTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    stub_all({0x009F08, 0x00D2CF, 0x0097BC, 0x00A073, 0x00A568, 0x00A48C, 0x00A60C, 0x00A6A3, 0x00BE45,
              0x0086A9, 0x00D20A, 0x008892});
    gh_stub_fn(0x00B236, fake_b236);
    // Whatever the previous race left.
    for (uint32_t a = 0x0000; a < 0x2000; a++)
      if (a < 0x100 || a >= 0x200) g_ram[a] = (uint8_t)(a * 11 + 3);
  }
  // The player's machine parameters: player_energy := $0800.
  static ZevazeResult fake_b236(CpuContext *ctx) {
    ZV_ENTER(0x00B236);
    ZV_CHARGE(6);
    gh_record_stub("bank_00_B236_M1X1", ctx);
    // Puts player_energy $0800 in DP $C9/$CA, low byte first. The clear test finds this word
    // intact after the $C0-$F7 clear, which holds only if $B236 runs after the clear.
    gh_poke(0x0000C9, {0x00, 0x08});
    ZV_RTS(0x00B236);
  }
  // A stack pointer back at $01FF after the call shows that the pushes and pulls of $89D5 balance.
  static void start() {
    handler_state();
    EXPECT_EQ(jsr_call(bank_00_89D5_M1X1), 0);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
};

// Every recorded call must be entered with 8-bit A and index registers (mx 3), with D 0 and with
// DB 0. In this log the addr and value fields carry D and DB.
TEST_F(RaceStartTest, MakesItsThirteenCallsInOrderWithEightBitRegisters) {
  gh_record(true);
  uint64_t fallbacks = interp_tier_hit_count();
  start();
  EXPECT_EQ(interp_tier_hit_count(), fallbacks);
  std::vector<std::string> want = {
      "bank_00_9F08_M1X1", "bank_00_D2CF_M1X1", "bank_00_B236_M1X1", "bank_00_97BC_M1X1",
      "bank_00_A073_M1X1", "bank_00_A568_M1X1", "bank_00_A48C_M1X1", "bank_00_A60C_M1X1",
      "bank_00_A6A3_M1X1", "bank_00_BE45_M1X1", "bank_00_86A9_M1X1", "bank_00_D20A_M1X1",
      "bank_00_8892_M1X1"};
  EXPECT_EQ(stub_calls(), want) << "$97BC is the race variables reset's own call";
  for (int i = 0; i < gh_log_count(); i++) {
    EXPECT_EQ(gh_log()[i].mx, 3) << gh_log()[i].routine;
    EXPECT_EQ(gh_log()[i].addr, 0) << "D";
    EXPECT_EQ(gh_log()[i].value, 0) << "DB";
  }
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

TEST_F(RaceStartTest, ClearsTheRaceBlockAndLeavesTheResetValues) {
  // $BF and $F8 sit just outside the clear, so they must keep the fill pattern. Heading $30 at
  // $0BD1 gives view angle $C0 - $30 = $90.
  uint8_t before_bf = gh_peek(0x0000BF), before_f8 = gh_peek(0x0000F8);
  gh_poke(0x000BD1, {0x30});
  start();
  EXPECT_EQ(gh_peek(0x0000BF), before_bf);
  EXPECT_EQ(gh_peek(0x0000F8), before_f8) << "DP $F8 is not part of the clear";
  for (uint8_t a = 0xC0; a < 0xF8; a++) {
    if (a == 0xC9 || a == 0xCA) continue;
    EXPECT_EQ(gh_peek(a), 0) << std::hex << (int)a;
  }
  EXPECT_EQ(gh_peek16(0x0000C9), 0x0800) << "player_energy from the machine parameters survives";

  struct Cell {
    uint32_t addr;
    uint8_t value;
  } cells[] = {{0xFD, 0},     {0x4A, 0},      {0x0F55, 0},    {0x0AD0, 0},    {0x0F3B, 0},
               {0x0AD6, 0x0A}, {0x0AD7, 0},    {0x8E, 0x80},   {0x8F, 0},      {0x0E2F, 0xE0},
               {0x70, 0},      {0x0E22, 1},    {0x0E23, 0},    {0x0DCE, 0},    {0x0CF7, 0},
               {0xB8, 0},      {0xB9, 0},      {0xBA, 0},      {0xC3, 0},      {0x82, 0},
               {0x74, 0},      {0xE8, 0},      {0x0F53, 0},    {0xAC, 0x90}};
  for (const Cell &c : cells) EXPECT_EQ(gh_peek(c.addr), c.value) << std::hex << c.addr;

  struct Table {
    uint16_t base, value;
  } tables[] = {{0x0C20, 0}, {0x0CC0, 0}, {0x0D20, 0}, {0x0D30, 0}, {0x0BC0, 0}, {0x0D60, 0},
                {0x0D50, 0}, {0x0D40, 0x80FF}, {0x0F80, 0x80FF}, {0x0E90, 0xFFFF}, {0x0C70, 0},
                {0x0C80, 0x00F0}};
  for (const Table &t : tables)
    for (int slot = 0; slot < 8; slot++)
      EXPECT_EQ(gh_peek16(t.base + 2 * slot), t.value) << std::hex << t.base << " slot " << slot;
  // Slot 8 still holds the fill pattern, which shows that each table is eight words.
  EXPECT_NE(gh_peek16(0x0C20 + 16), 0) << "only 16 bytes per table";
}

// Angle = $C0 - heading: $30 gives $90, $BF gives $01 and $01 gives $BF. Heading 0 takes the BEQ
// and stores 0, which overwrites the $55 poked first.
TEST_F(RaceStartTest, ViewAngleFromTheHeading) {
  struct Row {
    uint8_t heading, angle;
  } rows[] = {{0x00, 0x00}, {0x30, 0x90}, {0xBF, 0x01}, {0x01, 0xBF}};
  for (const Row &r : rows) {
    gh_poke(0x000BD1, {r.heading});
    gh_poke(0x0000AC, {0x55});
    handler_state();
    EXPECT_EQ(jsr_call(bank_00_8931_M1X1), 0);
    EXPECT_EQ(gh_peek(0x0000AC), r.angle) << (int)r.heading;
  }
}

// PHP/PLP bracket the routine, so the caller's carry, zero flag and widths come back unchanged.
// The expected cost adds up to 853 cycles.
TEST_F(RaceStartTest, VariablesResetKeepsTheCallersWidthsAndFlags) {
  handler_state();
  g_cpu.flag_c = 1;
  g_cpu.flag_z = 1;
  uint64_t before = g_cpu.cycles;
  EXPECT_EQ(jsr_call(bank_00_8931_M1X1), 0);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
  EXPECT_EQ(g_cpu.flag_c, 1);
  EXPECT_EQ(g_cpu.flag_z, 1);
  // PHP, SEP, 15 STZ dp (3), 8 STZ abs (4), 4 LDA # (2), 3 STA abs (4), STA dp (3), LDA abs (4),
  // BEQ (2) = 112; LDA # SEC SBC abs = 8; STA dp + JSR = 9; the stand-in 6; REP LDX = 5;
  // 8 x 87 per slot (8 STZ abs,X and 4 STA abs,X at 6, 3 LDA # at 3, DEX DEX BPL) + 7 taken
  // BPL; PLP RTS = 10.
  EXPECT_EQ(g_cpu.cycles - before, 112u + 8 + 9 + 6 + 5 + 8 * 87 + 7 + 10);
}

}  // namespace
