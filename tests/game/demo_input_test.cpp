// The demo race input: recorded streams replayed as held buttons, with the edges computed by a
// stand-in for the joypad service's edge entry written from its documented rule.
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"

namespace {

// $00:8139: changed := held ^ previous; pressed := changed & held; released := changed &
// previous; previous := held (16 bits).
uint16_t s_previous_at_edges;
ZevazeResult fake_edges(CpuContext *ctx) {
  ZV_ENTER(0x008139);
  ZV_CHARGE(6);
  uint16_t held = gh_peek16(0x7E0065), prev = gh_peek16(0x7E0063);
  s_previous_at_edges = prev;
  uint16_t changed = held ^ prev;
  uint16_t pressed = changed & held, released = changed & prev;
  gh_poke(0x7E0067, {(uint8_t)pressed, (uint8_t)(pressed >> 8), (uint8_t)released, (uint8_t)(released >> 8)});
  gh_poke(0x7E0063, {(uint8_t)held, (uint8_t)(held >> 8)});
  ZV_RTL(0x008139);
}

struct DemoInputTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    gh_stub_fn(0x008139, fake_edges);
    // Stream table at $03:9134: race k's stream at $05:8000 + $100 k (race 3's in bank $06).
    gh_put(0x03, 0x9134, {0x00, 0x80, 0x05, 0x00, 0x81, 0x05, 0x00, 0x82, 0x05, 0x00, 0x83, 0x06});
    gh_poke(0x7E00CA, {0x08});
  }
  struct Pad {
    uint8_t held, pressed, released;  // high bytes
    bool operator==(const Pad &o) const { return held == o.held && pressed == o.pressed && released == o.released; }
  };
  // One race frame's demo step after the NMI left the real pad (low byte, high byte) in held.
  static Pad frame(uint8_t real_lo = 0, uint8_t real_hi = 0) {
    gh_poke(0x7E0065, {real_lo, real_hi});
    uint64_t hits = interp_tier_hit_count();
    run_from_top({0x22, 0x9F, 0x90, 0x03, 0x60});  // JSL $03909F; RTS
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, kBalancedS);
    EXPECT_EQ(g_cpu.db, 0);
    EXPECT_EQ(gh_peek(0x7E0065), 0) << "held low byte";
    EXPECT_EQ(gh_peek(0x7E0063), gh_peek(0x7E0065)) << "previous := held";
    return Pad{gh_peek(0x7E0066), gh_peek(0x7E0068), gh_peek(0x7E006A)};
  }
  static void demo(uint8_t race) { gh_poke(0x7E0F50, {race}); }
};

TEST_F(DemoInputTest, StreamGivesTheDocumentedWords) {
  gh_put(0x05, 0x8100, {0x83, 0x25, 0x00});
  demo(1);
  const Pad want[] = {
      {0x80, 0x80, 0x00}, {0x80, 0, 0}, {0x80, 0, 0},  // B for 3 frames
      {0x01, 0x01, 0x80}, {0x01, 0, 0}, {0x01, 0, 0}, {0x01, 0, 0}, {0x01, 0, 0},  // Right x5
      {0x10, 0x10, 0x01}, {0x10, 0x10, 0}, {0x10, 0x10, 0},  // then Start, newly pressed each frame
  };
  int n = 0;
  for (const Pad &w : want) {
    Pad got = frame();
    n++;
    EXPECT_TRUE(got == w) << "frame " << n << ": held " << std::hex << (int)got.held << " pressed "
                          << (int)got.pressed << " released " << (int)got.released;
  }
  EXPECT_EQ(gh_peek(0x7E0EE8), 2) << "stays on the 0 byte";
  EXPECT_EQ(gh_peek(0x7E0DCF), 0);
  EXPECT_EQ(gh_peek(0x7E0DCB), 0);
}

TEST_F(DemoInputTest, RaceTwoHoldsDownWithoutEverPressingIt) {
  gh_put(0x05, 0x8200, {0xC2, 0x00});
  demo(2);
  const Pad want[] = {{0x86, 0x82, 0x00}, {0x86, 0, 0}, {0x14, 0x10, 0x82}, {0x14, 0x10, 0}};
  for (const Pad &w : want) {
    Pad got = frame();
    EXPECT_EQ(got.held, w.held);
    EXPECT_EQ(got.pressed, w.pressed);
    EXPECT_EQ(got.released, w.released);
  }
}

TEST_F(DemoInputTest, CountZeroPlaysAsTheByteMinusOne) {
  gh_put(0x06, 0x8300, {0x80, 0x21, 0x00});
  demo(3);
  for (int f = 1; f <= 32; f++) EXPECT_EQ(frame().held, 0x03) << "Left and Right, frame " << f;
  EXPECT_EQ(gh_peek(0x7E0DCF), 0x60);
  EXPECT_EQ(frame().held, 0x01) << "frame 33 fetches the next byte";
}

TEST_F(DemoInputTest, ExhaustedEnergyHoldsStartAtOnce) {
  gh_put(0x05, 0x8100, {0x85, 0x00});
  demo(1);
  frame();
  gh_poke(0x7E00CA, {0x07});
  Pad p = frame();
  EXPECT_EQ(p.held, 0x10);
  EXPECT_EQ(p.pressed, 0x10);
  EXPECT_EQ(p.released, 0x80);
  EXPECT_EQ(gh_peek(0x7E0EE8), 1) << "the index stays";
  EXPECT_EQ(gh_peek(0x7E0DCF), 0);
}

TEST_F(DemoInputTest, RealButtonsThatAddStart) {
  gh_put(0x05, 0x8000, {0x9F, 0x00});
  gh_put(0x05, 0x8100, {0x9F, 0x00});
  struct Case {
    uint8_t race, real_lo, real_hi, want_held;
  };
  const Case cases[] = {
      {1, 0x80, 0x00, 0x90},  // real A held: Start
      {1, 0x00, 0x90, 0x80},  // demo races 1-3 drop the real B and Start
      {0, 0x00, 0x80, 0x90},  // demo race 0 keeps them: real B adds Start
      {0, 0x00, 0x10, 0x90},  // real Start too
      {0, 0x00, 0x40, 0x80},  // real Y does nothing
  };
  for (const Case &c : cases) {
    gh_poke(0x7E0DCF, {0});
    gh_poke(0x7E0DCB, {0});
    gh_poke(0x7E0EE8, {0});
    demo(c.race);
    EXPECT_EQ(frame(c.real_lo, c.real_hi).held, c.want_held) << (int)c.race << " " << std::hex << (int)c.real_hi;
    EXPECT_EQ(s_previous_at_edges & 0x10FF, 0) << "previous never holds Start, nor a low-byte button";
  }
}

}  // namespace
