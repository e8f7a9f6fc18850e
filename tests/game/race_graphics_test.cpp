// The race graphics load (course tables, three decompressions in order, the machine graphics)
// and the view offset step.
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"

namespace {

// Holds the X and Y registers and the zv_mx value seen at one call of the fake decompressor, so
// the test can check each call's arguments without running a real decompression.
struct Decompression {
  uint16_t x, y;
  int mx;
};
std::vector<Decompression> s_decompressions;
// Replaces the routine at $03:9717. It charges 6 cycles, logs the call by name, appends the
// registers to s_decompressions in call order, and returns long.
ZevazeResult fake_decompressor(CpuContext *ctx) {
  ZV_ENTER(0x039717);
  ZV_CHARGE(6);
  gh_record_stub("bank_03_9717", ctx);
  s_decompressions.push_back({ctx->x, ctx->y, zv_mx(ctx)});
  ZV_RTL(0x039717);
}

struct RaceGraphicsTest : GameTest {};

TEST_F(RaceGraphicsTest, LoadsTheCourseStreamThenTheTwoFixedStreams) {
  gh_stub_fn(0x039717, fake_decompressor);
  gh_stub(0x00B125, kGhRts);
  s_decompressions.clear();
  // Each table entry carries its course index c, so an expected value shows which entry was read.
  // Course 3 gives the word $3313 and the bytes $83 and $C3.
  for (int c = 0; c < 15; c++) {
    gh_put(0x0F, 0xC25C + 2 * c, {(uint8_t)(0x10 + c), (uint8_t)(0x30 + c)});
    gh_put(0x0F, 0xC27A + c, {(uint8_t)(0x80 + c)});
    gh_put(0x0F, 0xC289 + c, {(uint8_t)(0xC0 + c)});
  }
  gh_poke(0x7E0AD8, {0x03, 0x77, 0x66, 0x55, 0x44});  // course 3; the bytes above it stale
  gh_record(true);
  // The hit count has to stay the same, which shows the whole load ran without falling back to the
  // interpreter.
  uint64_t hits = interp_tier_hit_count();
  run_from_top({0x20, 0x92, 0x88, 0x60});  // JSR $8892; RTS
  EXPECT_EQ(interp_tier_hit_count(), hits);
  // These are word stores with a zero high byte. The course-3 byte-table entries replace the stale
  // $77/$66 and $55/$44.
  EXPECT_EQ(gh_peek16(0x7E0AD9), 0x0083);
  EXPECT_EQ(gh_peek16(0x7E0ADB), 0x00C3);
  ASSERT_EQ(s_decompressions.size(), 3u);
  EXPECT_EQ(s_decompressions[0].x, 0x5000);
  // Only the first decompression takes its Y from the course word table. The other two use fixed X
  // and Y values.
  EXPECT_EQ(s_decompressions[0].y, 0x3313) << "the course stream first";
  EXPECT_EQ(s_decompressions[1].x, 0x5000);
  EXPECT_EQ(s_decompressions[1].y, 0x0000);
  EXPECT_EQ(s_decompressions[2].x, 0x4000);
  EXPECT_EQ(s_decompressions[2].y, 0x2D94);
  for (const Decompression &d : s_decompressions) EXPECT_EQ(d.mx, 0) << "16-bit registers";
  // The machine graphics call comes after all three decompressions. Its stub name records it as
  // called with 16-bit registers.
  const std::vector<std::string> order = {"bank_03_9717", "bank_03_9717", "bank_03_9717", "bank_00_B125_M0X0"};
  EXPECT_EQ(stub_calls(), order);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
  EXPECT_EQ(g_cpu.s, kBalancedS);
}

TEST_F(RaceGraphicsTest, ViewOffsetStepCopiesTheWordsAtDp74) {
  for (int i = 0; i < 16; i++) gh_poke(0x7E0EA0 + i, {(uint8_t)(0xA0 + i)});
  // DP $74 moves the source. Offset 0 copies $0EA6-$0EA9 and offset 4 copies $0EAA-$0EAD.
  for (uint8_t offset : {0, 4}) {
    gh_poke(0x7E0074, {offset});
    run_from_top({0xA2, 0x5A, 0x20, 0xC4, 0x89, 0x60});  // LDX #$5A; JSR $89C4; RTS
    EXPECT_EQ(gh_peek16(0x7E0075), (0xA7 + offset) << 8 | (0xA6 + offset));
    EXPECT_EQ(gh_peek16(0x7E0077), (0xA9 + offset) << 8 | (0xA8 + offset));
    EXPECT_EQ(g_cpu.x, 0x5A);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
  // Entering with a 16-bit accumulator shows that the step restores P instead of forcing M to 1.
  run_from_top({0xC2, 0x20, 0x20, 0xC4, 0x89, 0x60});  // REP #$20; JSR $89C4; RTS
  EXPECT_EQ(g_cpu.flag_m, 0) << "P restored";
  g_cpu.flag_m = 1;
}

}  // namespace
