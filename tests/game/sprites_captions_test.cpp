// Course captions: the built string with its course number, attribute and end-patch cases,
// the header form and its demo case, the fixed-position form, and captions that would run
// past the staging buffer.
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

struct CaptionDraw {
  uint16_t a;
  int mx;
};
std::vector<CaptionDraw> s_caption_draws;

ZevazeResult fake_caption_writer(CpuContext *ctx) {
  ZV_ENTER(0x00D107);
  ZV_CHARGE(6);
  s_caption_draws.push_back({ctx->a, zv_mx(ctx)});
  ZV_RTS(0x00D107);
}

struct CaptionTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    s_caption_draws.clear();
    gh_stub_fn(0x00D107, fake_caption_writer);
    // Caption n at $00:B000 + $100 n; attributes $00:AD15: three distinct bytes.
    for (int n = 0; n < 16; n++) {
      uint16_t a = (uint16_t)(0xB000 + 0x100 * n);
      gh_put(0x00, (uint16_t)(0xAC42 + 2 * n), {(uint8_t)a, (uint8_t)(a >> 8)});
    }
    gh_put(0x00, 0xAD15, {0x21, 0x23, 0x25});
    for (int i = 0; i < 32; i++) gh_put_byte(0x0B, (uint16_t)(0xEC44 + i), (uint8_t)(0x60 + i));
    for (int a = 0x047F; a < 0x0502; a++) gh_poke(0x7E0000 | a, {0xEE});
    interp_tier2_reset_records();
  }
  static void caption(int n, std::vector<uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); i++) gh_put_byte(0x00, (uint16_t)(0xB000 + 0x100 * n + i), bytes[i]);
  }
  static void run(ZevazeFn *fn) {
    handler_state();
    g_cpu.flag_c = 1;
    uint64_t hits = interp_tier_hit_count();
    ASSERT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "caller's P back";
  }
  static std::vector<uint8_t> staged(int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; i++) v.push_back(gh_peek(0x7E0480 + i));
    return v;
  }
};

// The end patch: none without $0CFF, none without a trailing $FF; one $FE for an odd $0CFF
// whatever $0CF5; two for $0CF5 = 7 with an even $0CFF (one byte longer).
TEST_F(CaptionTest, BuiltCaptionAndEndPatch) {
  const struct {
    const char *name;
    uint8_t kind, variant, course, race_type, level;
    std::vector<uint8_t> rom, built;
  } rows[] = {
      {"no patch with $0CFF 0", 2, 0, 0, 0, 1, {0x10, 0x20, 0x30, 0x44, 0x45, 0xFF, 0x00},
       {0x10, 0x20, 0x23, 0x81, 0x45, 0xFF, 0x00, 0xEE}},
      {"no trailing $FF", 3, 2, 4, 0, 2, {0x10, 0x20, 0x30, 0x44, 0x45, 0x46, 0x00},
       {0x10, 0x20, 0x25, 0x85, 0x45, 0x46, 0x00, 0xEE}},
      {"odd $0CFF: one $FE", 7, 1, 1, 0, 0, {0x10, 0x20, 0x30, 0x44, 0x45, 0xFF, 0x00},
       {0x10, 0x20, 0x21, 0x82, 0x45, 0xFE, 0x00, 0xEE}},
      {"course 7, even $0CFF: two $FE", 7, 2, 2, 0, 0, {0x10, 0x20, 0x30, 0x44, 0x45, 0xFF, 0x00},
       {0x10, 0x20, 0x21, 0x83, 0x45, 0xFE, 0xFE, 0x00, 0xEE}},
      {"course 6, even $0CFF: one $FE", 6, 2, 3, 0, 1, {0x10, 0x20, 0x30, 0x44, 0x45, 0xFF, 0x00},
       {0x10, 0x20, 0x23, 0x84, 0x45, 0xFE, 0x00, 0xEE}},
      {"race type 1: attribute 0 whatever DP $57", 1, 0, 0, 1, 2, {0x10, 0x20, 0x30, 0x44, 0x00},
       {0x10, 0x20, 0x21, 0x81, 0x00, 0xEE}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    for (int a = 0x047F; a < 0x0502; a++) gh_poke(0x7E0000 | a, {0xEE});
    s_caption_draws.clear();
    caption(r.kind, r.rom);
    gh_poke(0x7E0CF5, {r.kind});
    gh_poke(0x7E0CFF, {r.variant});
    gh_poke(0x7E0053, {r.course});
    gh_poke(0x7E0058, {r.race_type});
    gh_poke(0x7E0057, {r.level});
    GhStateGuard g;
    run(bank_00_AB7F_M1X1);
    g.expect_only({gh_wram(0x0000, 0x0001), gh_wram(0x0480, 0x047Fu + (uint32_t)r.built.size() - 1)});
    EXPECT_EQ(staged((int)r.built.size()), r.built);
    ASSERT_EQ(s_caption_draws.size(), 1u);
    EXPECT_EQ(s_caption_draws[0].a, 0x0480);
    EXPECT_EQ(s_caption_draws[0].mx, 1) << "16-bit A, 8-bit index";
    EXPECT_EQ(gh_peek16(0x7E0000), 0xB000 + 0x100 * r.kind) << "DP $00-$01: the ROM caption";
  }
}

// The header form: two ROM strings, entries 120-127 from $0B:EC44, both high bytes $AA, then
// the caption; in a demo nothing at all.
TEST_F(CaptionTest, HeaderFormAndDemo) {
  caption(0, {0x10, 0x20, 0x30, 0x44, 0x00});
  for (int i = 0; i < 32; i++) gh_poke(0x7E03E0 + i, {0x11});
  gh_poke(0x7E041E, {0x33, 0x44});
  gh_poke(0x7E005B, {0x01});
  run(bank_00_AB8A_M1X1);
  EXPECT_TRUE(s_caption_draws.empty());
  EXPECT_EQ(gh_peek(0x7E03E0), 0x11);
  EXPECT_EQ(gh_peek16(0x7E041E), 0x4433);
  EXPECT_EQ(gh_peek(0x7E0480), 0xEE) << "nothing built";

  gh_poke(0x7E005B, {0x00});
  {
    GhStateGuard g;
    run(bank_00_AB8A_M1X1);
    g.expect_only({gh_wram(0x03E0, 0x03FF), gh_wram(0x041E, 0x041F), gh_wram(0x0000, 0x0001), gh_wram(0x0480, 0x0484)});
  }
  ASSERT_EQ(s_caption_draws.size(), 3u);
  EXPECT_EQ(s_caption_draws[0].a, 0xACF5);
  EXPECT_EQ(s_caption_draws[1].a, 0xAD06);
  EXPECT_EQ(s_caption_draws[2].a, 0x0480);
  for (const CaptionDraw &d : s_caption_draws) EXPECT_EQ(d.mx, 1);
  for (int i = 0; i < 32; i++) EXPECT_EQ(gh_peek(0x7E03E0 + i), 0x60 + i);
  EXPECT_EQ(gh_peek16(0x7E041E), 0xAAAA);
  EXPECT_EQ(gh_peek(0x7E0483), 0x81);
}

// The fixed-position form: the string from $0483 with X $10, Y $50 and the course group's
// attribute; the caption's characters from $0486 stay.
TEST_F(CaptionTest, FixedPositionForm) {
  caption(4, {0x10, 0x20, 0x30, 0x44, 0x45, 0x46, 0x47, 0x00});
  gh_poke(0x7E0CF5, {0x04});
  gh_poke(0x7E0090, {0x02});
  gh_poke(0x7E0053, {0x03});
  {
    GhStateGuard g;
    run(bank_00_AB9C_M1X1);
    g.expect_only({gh_wram(0x0000, 0x0001), gh_wram(0x0480, 0x0487)});
  }
  ASSERT_EQ(s_caption_draws.size(), 1u);
  EXPECT_EQ(s_caption_draws[0].a, 0x0483);
  EXPECT_EQ(s_caption_draws[0].mx, 1);
  EXPECT_EQ(staged(9), (std::vector<uint8_t>{0x10, 0x20, 0x21, 0x10, 0x50, 0x25, 0x47, 0x00, 0xEE}));
  for (ZevazeFn *fn : {bank_00_AC2D_M0X1, bank_00_AC2D_M1X1}) {
    s_caption_draws.clear();
    gh_poke(0x7E0090, {0x01});
    handler_state();
    g_cpu.flag_m = fn == bank_00_AC2D_M0X1 ? 0 : 1;
    ASSERT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(gh_peek(0x7E0485), 0x23);
    EXPECT_EQ(gh_peek(0x7E0486), 0x47);
    EXPECT_EQ(g_cpu.flag_m, 1);
    ASSERT_EQ(s_caption_draws.size(), 1u);
    EXPECT_EQ(s_caption_draws[0].a, 0x0483);
  }
}

// A caption without a zero in 128 bytes ends at the buffer's last byte; a terminator there
// with the two-glyph patch gets one $FE only. Nothing outside $0480-$04FF is written.
TEST_F(CaptionTest, CaptionsStopAtTheBufferEnd) {
  std::vector<uint8_t> long_caption(200, 0x44);
  long_caption[0] = 0x10;
  caption(5, long_caption);
  gh_poke(0x7E0CF5, {0x05});
  gh_poke(0x7E0CFF, {0x01});
  run(bank_00_AB7F_M1X1);
  EXPECT_EQ(gh_peek(0x7E04FE), 0x44);
  EXPECT_EQ(gh_peek(0x7E04FF), 0x00) << "the caption ends in the buffer";
  EXPECT_EQ(gh_peek(0x7E0500), 0xEE);
  EXPECT_EQ(gh_peek(0x7E047F), 0xEE);

  std::vector<uint8_t> full(128, 0x44);
  full[126] = 0xFF;
  full[127] = 0x00;
  caption(7, full);
  gh_poke(0x7E0CF5, {0x07});
  gh_poke(0x7E0CFF, {0x02});
  run(bank_00_AB7F_M1X1);
  EXPECT_EQ(gh_peek(0x7E04FE), 0xFE);
  EXPECT_EQ(gh_peek(0x7E04FF), 0x00);
  EXPECT_EQ(gh_peek(0x7E0500), 0xEE) << "no second glyph past the buffer";
  EXPECT_EQ(gh_peek(0x7E0501), 0xEE);

  // One byte shorter: the second glyph fits.
  full[125] = 0xFF;
  full[126] = 0x00;
  caption(7, full);
  run(bank_00_AB7F_M1X1);
  EXPECT_EQ(gh_peek(0x7E04FD), 0xFE);
  EXPECT_EQ(gh_peek(0x7E04FE), 0xFE);
  EXPECT_EQ(gh_peek(0x7E04FF), 0x00);
  EXPECT_EQ(gh_peek(0x7E0500), 0xEE);
}

// Cycles of the exact forms, the writer and the build stand-ins 6 (the build a stand-in here):
// the caption PHP SEP JSR 12, JSR 6, PLP RTS 10; the header form 11, in a demo the BNE taken
// and PLP RTS, else three JSRs and PLP RTS; the fixed place 12, JSR 6, PLP RTS 10; the header
// sprites REP LDA# JSR 12, LDA# JSR 9, LDX# 2, 16 word passes of 18 with 15 taken BPLs,
// LDA# STA SEP RTS 17; the draw REP LDA# JSR 12, SEP RTS 9.
TEST_F(CaptionTest, ExactFormCycles) {
  gh_stub(0x00ABCB, kGhRts);
  gh_stub(0x00AC2D, kGhRts);
  const struct {
    const char *name;
    ZevazeFn *fn;
    uint8_t demo;
    uint64_t cycles;
  } rows[] = {
      {"caption", bank_00_AB7F_M1X1, 0, 12 + 6 + 6 + 12 + 6 + 9 + 10},
      {"header form in a demo", bank_00_AB8A_M1X1, 1, 11 + 1 + 10},
      {"header form", bank_00_AB8A_M1X1, 0, 11 + 6 + (12 + 6 + 9 + 6 + 2 + 16 * 18 + 15 + 17) + 12 + 6 + 12 + 6 + 9 + 10},
      {"fixed place", bank_00_AB9C_M1X1, 0, 12 + 6 + 6 + 6 + 10},
      {"header sprites", bank_00_ABA7_M1X1, 0, 12 + 6 + 9 + 6 + 2 + 16 * 18 + 15 + 17},
      {"draw", bank_00_AC22_M1X1, 0, 12 + 6 + 9},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    gh_poke(0x7E005B, {r.demo});
    handler_state();
    EXPECT_EQ(cycles_of(r.fn), r.cycles);
  }
}

}  // namespace
