// The ground-map upload ($829B) and the Mode 7 matrix, scroll and window services ($8302,
// $815A, $83B5).
#include <initializer_list>

#include "tests/game/service_call.h"

namespace {

// ---- ground-map upload ----

// Row bytes $7F:4A00-$4AFF = i * 3 + 1, column bytes $7F:4B00-$4BFF = i * 5 + 2 (mod 256);
// every VRAM word of the map area starts as $C3EE: a high byte other than $C3 would be a
// touched character byte, a low byte $EE a map byte not written.
void seed_ground(void) {
  for (int i = 0; i < 256; i++) gh_poke(0x7F4A00 + i, {(uint8_t)(i * 3 + 1)});
  for (int i = 0; i < 256; i++) gh_poke(0x7F4B00 + i, {(uint8_t)(i * 5 + 2)});
  gh_vram_fill(0x0000, 0x4000, 0xC3EE);
}

TEST_F(GameTest, GroundMapRowAndColumnsLandAtTheirWords) {
  struct Case {
    const char *name;
    uint8_t count;
    bool columns;
  } cases[] = {{"row only", 1, false}, {"row and columns", 2, true}, {"5 behaves as 2", 5, true}};
  const uint8_t entry_mx[] = {1, 2, 3};  // M0X1, M1X0, M1X1
  for (const Case &c : cases) {
    for (uint8_t mx : entry_mx) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(mx);
      SetUp();
      seed_ground();
      gh_poke(0x7E0093, {c.count, 0x00, 0x01, 0x05, 0x00});  // row at $0100, columns at $0005
      set_widths(mx >> 1, mx & 1);
      cpu_pack_flags(&g_cpu);
      uint8_t p = g_cpu.p;
      call_jsl(bank_00_829B);
      EXPECT_EQ(gh_peek(0x7E0093), 0);
      cpu_pack_flags(&g_cpu);
      EXPECT_EQ(g_cpu.p, p);
      EXPECT_EQ(g_cpu.s, 0x01FF);
      for (uint32_t w = 0; w < 0x4000; w++) {
        uint16_t expect = 0xC3EE;
        if (w >= 0x0100 && w <= 0x01FF) expect = 0xC300 | (uint8_t)((w - 0x100) * 3 + 1);
        // The columns come after the row, so they win where they cross it.
        if (c.columns && (w & 0x7F) == 0x05) expect = 0xC300 | (uint8_t)((w >> 7) * 5 + 2);
        if (c.columns && (w & 0x7F) == 0x06) expect = 0xC300 | (uint8_t)((128 + (w >> 7)) * 5 + 2);
        ASSERT_EQ(gh_vram((uint16_t)w), expect) << std::hex << "word $" << w;
      }
      TearDown();
    }
  }
}

TEST_F(GameTest, GroundMapWithoutARequestWritesNothing) {
  gh_record(true);
  call_jsl(bank_00_829B);
  EXPECT_EQ(gh_log_count(), 0);
  EXPECT_EQ(gh_peek(0x7E0093), 0);
}

TEST_F(GameTest, GroundMapRegistersInOrder) {
  gh_poke(0x7E0093, {2, 0x80, 0x3F, 0x7F, 0x00});
  gh_record(true);
  call_jsl(bank_00_829B);
  const GhWrites expected = {
      {0x4300, 0x00}, {0x4301, 0x18}, {0x4304, 0x7F}, {0x2115, 0x00}, {0x2116, 0x80}, {0x2117, 0x3F},
      {0x4302, 0x00}, {0x4303, 0x4A}, {0x4305, 0x00}, {0x4306, 0x01}, {0x420B, 0x01},
      {0x2115, 0x03}, {0x2116, 0x7F}, {0x2117, 0x00}, {0x4302, 0x00}, {0x4303, 0x4B},
      {0x4305, 0x80}, {0x4306, 0x00}, {0x420B, 0x01},
      {0x2116, 0x80}, {0x2117, 0x00}, {0x4302, 0x80}, {0x4303, 0x4B}, {0x4305, 0x80},
      {0x4306, 0x00}, {0x420B, 0x01},
  };
  EXPECT_EQ(recorded_writes(), expected);
}

// ---- view register services ----

struct ServiceCase {
  const char *name;
  GhAlias *service;
  std::initializer_list<std::pair<uint32_t, uint8_t>> cells;  // work-RAM bytes before
  GhWrites writes;                                            // every register write, in order
  std::initializer_list<std::pair<uint32_t, uint8_t>> after;  // work-RAM bytes after
};

// Shadows with distinct values: Mode 7 params $74-$8D = $10 + offset, window shadows
// $6C-$73 = $A0 + offset, HDMA enable $5E = $5A, irq_line $AB $CD, the window table word
// $0E20 = $B4 $EE and its copy $0DE3 = $11 $22.
void seed_view_shadows(void) {
  for (int i = 0x74; i <= 0x8D; i++) gh_poke(0x7E0000 + i, {(uint8_t)(0x10 + i - 0x74)});
  for (int i = 0x6C; i <= 0x73; i++) gh_poke(0x7E0000 + i, {(uint8_t)(0xA0 + i - 0x6C)});
  gh_poke(0x7E005E, {0x5A});
  gh_poke(0x7E0043, {0xAB, 0xCD});
  gh_poke(0x7E0E20, {0xB4, 0xEE});
  gh_poke(0x7E0DE3, {0x11, 0x22});
  gh_poke(0x7E0EA0, {0x70, 0x71, 0x72, 0x73, 0x74, 0x30});
  gh_poke(0x7E0F10, {0xE8});
}

// The scroll and centre writes of $815A: DP $79-$80 hold $15-$1C.
const GhWrites kScrollCentre = {{0x210F, 0x15}, {0x210F, 0x16}, {0x2110, 0x17}, {0x2110, 0x18},
                                {0x211F, 0x19}, {0x211F, 0x1A}, {0x2120, 0x1B}, {0x2120, 0x1C}};
GhWrites plus(GhWrites a, const GhWrites &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(GameTest, ViewRegisterServicesCaseTable) {
  const GhWrites matrix = {{0x211B, 0x24}, {0x211B, 0x25}, {0x211E, 0x24}, {0x211E, 0x25},
                           {0x211C, 0x26}, {0x211C, 0x27}, {0x211D, 0x28}, {0x211D, 0x29}};
  const GhWrites window_regs = {{0x212E, 0xA2}, {0x212F, 0xA3}, {0x2130, 0xA4},
                                {0x2123, 0xA5}, {0x2124, 0xA6}, {0x2125, 0xA7}};
  const ServiceCase cases[] = {
      // $8302: indirect banks $84-$87 = $20-$23, matrix $88-$8D = $24-$29.
      {"8302 perspective, table set $10", bank_00_8302, {{0x81, 1}, {0x82, 0x10}},
       {{0x4342, 0x90}, {0x4372, 0x90}, {0x4352, 0xB0}, {0x4362, 0xB0},
        {0x4347, 0x20}, {0x4357, 0x21}, {0x4367, 0x22}, {0x4377, 0x23}},
       {{0x5E, 0xFA}}},
      {"8302 perspective, the first carry reaches channels 5 and 6", bank_00_8302,
       {{0x81, 1}, {0x82, 0x90}},
       {{0x4342, 0x10}, {0x4372, 0x10}, {0x4352, 0x31}, {0x4362, 0x31},
        {0x4347, 0x20}, {0x4357, 0x21}, {0x4367, 0x22}, {0x4377, 0x23}},
       {{0x5E, 0xFA}}},
      {"8302 off, windows registers-only: channels 4-7 kept", bank_00_8302, {{0x81, 0}, {0x6B, 2}},
       {}, {{0x5E, 0x5A}}},
      {"8302 off: channels 4-7 off", bank_00_8302, {{0x81, 0}, {0x6B, 0}}, {}, {{0x5E, 0x0A}}},
      {"8302 direct matrix (3)", bank_00_8302, {{0x81, 3}, {0x6B, 1}}, matrix, {{0x5E, 0x0A}}},
      {"8302 direct matrix (2), windows registers-only", bank_00_8302, {{0x81, 2}, {0x6B, 2}}, matrix,
       {{0x5E, 0x5A}}},
      // $815A: BG1 scroll $75-$78 = $11-$14, view offset $74 = 5 unless a case sets it.
      {"815A layout 0: BG1 scroll, split line untouched", bank_00_815A, {{0x5C, 0}},
       plus(kScrollCentre, {{0x210D, 0x11}, {0x210D, 0x12}, {0x210E, 0x13}, {0x210E, 0x14}}),
       {{0x43, 0xAB}, {0x44, 0xCD}}},
      {"815A layout 1: split line from $0EA5", bank_00_815A, {{0x5C, 1}, {0x74, 5}},
       plus(kScrollCentre, {{0x4312, 0xA5}}), {{0x43, 0x30}, {0x44, 0x00}}},
      {"815A layout $FF, offset $70: table past the page, start wraps", bank_00_815A,
       {{0x5C, 0xFF}, {0x74, 0x70}}, plus(kScrollCentre, {{0x4312, 0x10}}), {{0x43, 0xE8}, {0x44, 0x00}}},
      // $83B5: window shadows $6C-$73 = $A0-$A7.
      {"83B5 off: TMW/TSW cleared, channel 2 off", bank_00_83B5, {{0x6B, 0}, {0x5E, 0xFF}},
       {{0x212E, 0x00}, {0x212F, 0x00}, {0x2130, 0xA4}}, {{0x5E, 0xFB}, {0x0DE3, 0x11}}},
      {"83B5 HDMA table: channel 2 on", bank_00_83B5, {{0x6B, 1}, {0x5E, 0x00}},
       plus({{0x4322, 0xA0}, {0x4323, 0xA1}}, window_regs),
       {{0x5E, 0x04}, {0x0DE3, 0xB4}, {0x0DE4, 0xEE}}},
      {"83B5 registers only (3)", bank_00_83B5, {{0x6B, 3}}, window_regs,
       {{0x5E, 0x5A}, {0x0DE3, 0x11}, {0x0DE4, 0x22}}},
  };
  for (const ServiceCase &c : cases) {
    for (uint8_t m : {1, 0}) {
      if (!m && c.service != bank_00_83B5) continue;  // the only service with a 16-bit A entry
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(m ? "8-bit A" : "16-bit A");
      SetUp();
      seed_view_shadows();
      for (const auto &cell : c.cells) gh_poke(0x7E0000 + cell.first, {cell.second});
      set_widths(m, 1);
      g_cpu.x = 0x33;
      gh_record(true);
      call_jsr(c.service);
      EXPECT_EQ(recorded_writes(), c.writes);
      for (const auto &cell : c.after)
        EXPECT_EQ(gh_peek(0x7E0000 + cell.first), cell.second) << std::hex << "cell $" << cell.first;
      EXPECT_EQ(g_cpu.s, 0x01FF);
      EXPECT_EQ(g_cpu.flag_m, 1) << "8-bit A on return";
      EXPECT_EQ(g_cpu.flag_x, 1);
      if (c.service == bank_00_815A) {
        EXPECT_EQ(g_cpu.x, 0x33) << "X kept";
      }
      TearDown();
    }
  }
}

}  // namespace
