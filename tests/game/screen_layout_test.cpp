// The top-of-frame picture mode ($8566) and the interrupt setup ($85BF), by screen_layout.
#include "tests/game/service_call.h"

namespace {

// One call of $8566 per case: the layout in $5C, DP $5E before the call, and the register writes
// and $5E expected after it.
struct LayoutCase {
  const char *name;
  uint8_t layout;
  GhWrites writes;     // every register write, in order
  uint8_t hdma_after;  // DP $5E, from $A5 (bits 1 and 3 clear) or $AF (both set)
  // Bits 1 and 3 here are always the opposite of hdma_after's, for example $AF before and $A5
  // after, so each case shows the routine changing both bits.
  uint8_t hdma_before;
};

// Shadows with distinct values: CGADSUB $9B = $61, layout-1 CGADSUB $0E25 = $52, fixed colour
// $0E27-$0E29 = $E5 (bits 5-7 already set), $03, $1F; status_layer_mode = 4.
void seed_colour_shadows(void) {
  gh_poke(0x7E009B, {0x61});
  gh_poke(0x7E0E25, {0x52});
  gh_poke(0x7E0E27, {0xE5, 0x03, 0x1F});
  gh_poke(0x7E005F, {0x04});
}

TEST_F(GameTest, TopOfFramePictureModeFollowsTheLayout) {
  // The fixed-colour bytes from the seed come out with a channel bit added: $E5 unchanged, $03 |
  // $40 = $43, $1F | $80 = $9F.
  const GhWrites layout0 = {{0x2131, 0x61}, {0x2132, 0xE5}, {0x2132, 0x43}, {0x2132, 0x9F}};
  const GhWrites layout2 = {{0x2105, 0x09}, {0x212C, 0x13}, {0x2131, 0x61},
                            {0x2132, 0xE5}, {0x2132, 0x43}, {0x2132, 0x9F}};
  // Layout 1's $212C value $17 is layout 2's $13 XOR status_layer_mode 4, as seeded.
  const LayoutCase cases[] = {
      {"layout 0 keeps mode and layers, drops channels 1 and 3", 0, layout0, 0xA5, 0xAF},
      {"layout 1: its own colour math, layers XOR the status mode", 1,
       {{0x2105, 0x09}, {0x212C, 0x17}, {0x2131, 0x52}, {0x2132, 0xE0}}, 0xAF, 0xA5},
      {"layout 2: channel 1 on, 3 off", 2, layout2, 0xA7, 0xAD},
      {"layout 3 as 2", 3, layout2, 0xA7, 0xAD},
      {"layout $FF as 2", 0xFF, layout2, 0xA7, 0xAD},
  };
  for (const LayoutCase &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    seed_colour_shadows();
    gh_poke(0x7E005C, {c.layout});
    gh_poke(0x7E005E, {c.hdma_before});
    // Distinct X and Y values let the test see that the routine hands them back unchanged.
    g_cpu.x = 0x34;
    g_cpu.y = 0x56;
    // Recording starts after the seeding pokes, so only the routine's own register writes are
    // compared.
    gh_record(true);
    call_jsr(bank_00_8566);
    EXPECT_EQ(recorded_writes(), c.writes);
    EXPECT_EQ(gh_peek(0x7E005E), c.hdma_after);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.x, 0x34);
    EXPECT_EQ(g_cpu.y, 0x56);
    TearDown();
  }
}

struct SetupCase {
  const char *name;
  uint8_t layout;
  uint16_t irq_line;
  GhWrites writes;
  uint16_t handler_after;  // from $1234
};

TEST_F(GameTest, InterruptSetupArmsTheFirstSplit) {
  // $4200 = $B1 adds bits 4 and 5, the H and V IRQ enables, to layout 0's $81.
  const GhWrites one_split = {{0x4207, 0xC0}, {0x4208, 0x00}, {0x4209, 0x60},
                              {0x420A, 0x00}, {0x4200, 0xB1}};
  const SetupCase cases[] = {
      {"layout 0: IRQs off, pointer kept", 0, 0x0060, {{0x4200, 0x81}}, 0x1234},
      {"layout 1: line $12, first split $8616", 1, 0x0060,
       {{0x4207, 0xB0}, {0x4208, 0x00}, {0x4209, 0x12}, {0x420A, 0x00}, {0x4200, 0xB1}}, 0x8616},
      {"layout 2: irq_line, split $8691", 2, 0x0060, one_split, 0x8691},
      {"layout $FF as 2", 0xFF, 0x0060, one_split, 0x8691},
      {"a line past the picture is still armed", 2, 0x00E8,
       {{0x4207, 0xC0}, {0x4208, 0x00}, {0x4209, 0xE8}, {0x420A, 0x00}, {0x4200, 0xB1}}, 0x8691},
  };
  for (const SetupCase &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    gh_poke(0x7E005C, {c.layout});
    // Two little-endian words: the handler pointer at $41 starts as $1234, and irq_line sits at
    // $43.
    gh_poke(0x7E0041, {0x34, 0x12, (uint8_t)c.irq_line, (uint8_t)(c.irq_line >> 8)});
    g_cpu.y = 0x56;
    gh_record(true);
    call_jsr(bank_00_85BF);
    EXPECT_EQ(recorded_writes(), c.writes);
    EXPECT_EQ(gh_peek16(0x7E0041), c.handler_after);
    EXPECT_EQ(gh_peek16(0x7E0043), c.irq_line) << "irq_line is only read";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1) << "8-bit A again";
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.y, 0x56);
    TearDown();
  }
}

}  // namespace
