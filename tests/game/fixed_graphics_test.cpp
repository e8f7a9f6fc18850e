// The fixed graphics upload ($03:992A): sixteen DMA blocks from bank $0C, last list entry
// first.
#include "tests/game/long_call.h"

namespace {

struct FixedGraphicsTest : GameTest {};

TEST_F(FixedGraphicsTest, SendsTheSixteenBlocksLastEntryFirst) {
  for (uint8_t m : {0, 1}) {
    SCOPED_TRACE(m ? "M1X1" : "M0X1");
    // Each mode pass resets the console, so the M1 pass sees no log or VRAM left by the M0 pass.
    SetUp();
    // Entry i: VRAM word $1000 + $10 i, source $0C:$8000 + 4 i, 4 bytes; entry 15 overlaps
    // entry 0's words, which entry 0 (sent last) overwrites.
    for (int i = 0; i < 16; i++) {
      // Entry 15 aims at $1000 instead of $10F0, so the last-entry-first order decides what stays
      // there.
      uint16_t vram = (uint16_t)(i == 15 ? 0x1000 : 0x1000 + 0x10 * i);
      uint16_t src = (uint16_t)(0x8000 + 4 * i);
      // Each list entry is six bytes: the VRAM word address, the source address, then a byte count
      // of 4.
      gh_put(0x03, (uint16_t)(0x9965 + 6 * i),
             {(uint8_t)vram, (uint8_t)(vram >> 8), (uint8_t)src, (uint8_t)(src >> 8), 0x04, 0x00});
      gh_put(0x0C, src, {(uint8_t)(0x10 + i), (uint8_t)(0x20 + i), (uint8_t)(0x30 + i), (uint8_t)(0x40 + i)});
    }
    // Words that no block writes keep $EEEE, so stray or missing writes show.
    gh_vram_fill(0x1000, 0x100, 0xEEEE);
    set_mx(m, 1);
    g_cpu.flag_c = 1;
    cpu_pack_flags(&g_cpu);
    uint8_t p = g_cpu.p;
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    call_long(bank_03_992A, 0x03);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(gh_count_writes(0x420B, 0x420B), 16);
    // VMADD in the order 15, 14, ..., 0.
    int at = 0;
    for (int i = 15; i >= 0; i--) {
      at = gh_find_write(0x2116, at);
      ASSERT_GE(at, 0) << i;
      // VMADD low byte: for i = 3 that is $30; entry 15 gives $00.
      EXPECT_EQ(gh_log()[at].value, i == 15 ? 0x00 : (uint8_t)(0x10 * i)) << i;
      at++;
    }
    for (int i = 1; i < 15; i++) {
      // Four source bytes form two little-endian words: for i = 2, word $1020 is $2212.
      EXPECT_EQ(gh_vram((uint16_t)(0x1000 + 0x10 * i)), (0x20 + i) << 8 | (0x10 + i)) << i;
      EXPECT_EQ(gh_vram((uint16_t)(0x1001 + 0x10 * i)), (0x40 + i) << 8 | (0x30 + i)) << i;
    }
    EXPECT_EQ(gh_vram(0x1000), 0x2010) << "entry 0 is sent after entry 15";
    EXPECT_EQ(gh_vram(0x1001), 0x4030);
    int vmain = gh_find_write(0x2115, 0);
    ASSERT_GE(vmain, 0);
    EXPECT_EQ(gh_log()[vmain].value, 0x80);
    int bbad = gh_find_write(0x4301, 0), a1b = gh_find_write(0x4304, 0), dmap = gh_find_write(0x4300, 0);
    ASSERT_GE(bbad, 0);
    ASSERT_GE(a1b, 0);
    ASSERT_GE(dmap, 0);
    // DMAP $01 writes to B-bus $18 and $19 in turn, reading from source bank $0C.
    EXPECT_EQ(gh_log()[dmap].value, 0x01);
    EXPECT_EQ(gh_log()[bbad].value, 0x18);
    EXPECT_EQ(gh_log()[a1b].value, 0x0C);
    cpu_pack_flags(&g_cpu);
    EXPECT_EQ(g_cpu.p, p);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    TearDown();
  }
}

}  // namespace
