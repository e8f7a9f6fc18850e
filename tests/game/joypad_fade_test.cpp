// The joypad reader ($8140, and $8139 from a stored held word) and the brightness fade step
// ($8058).
#include "tests/game/service_call.h"

namespace {

// JOY1 as the automatic read delivers it (B in bit 15, the signature nibble 0).
void set_joy1(uint16_t word) { gh_snes()->pad1 = SwapInputBits(word); }

// The four pad words sit two bytes apart from $63: previous, held, pressed, released.
struct PadWords {
  uint16_t previous, held, pressed, released;
};
PadWords pad_words(void) {
  return {gh_peek16(0x7E0063), gh_peek16(0x7E0065), gh_peek16(0x7E0067), gh_peek16(0x7E0069)};
}

// Each reading must set pressed = held & ~previous and released = previous & ~held. For example,
// the third reading is $9000 after $8080: pressed = $1000 (Start) and released = $0080 (A).
TEST_F(GameTest, JoypadEdgesLastExactlyOneReading) {
  // B ($8000) and A ($0080) go down, B is held, A goes up with Start ($1000) down, all up.
  struct Reading {
    uint16_t joy1;
    PadWords after;
  } readings[] = {
      {0x8080, {0x8080, 0x8080, 0x8080, 0x0000}},
      {0x8080, {0x8080, 0x8080, 0x0000, 0x0000}},
      {0x9000, {0x9000, 0x9000, 0x1000, 0x0080}},
      {0x0000, {0x0000, 0x0000, 0x0000, 0x9000}},
      {0x0000, {0x0000, 0x0000, 0x0000, 0x0000}},
  };
  // The five readings run as one sequence, because each reading's previous word comes from the one
  // before. SetUp and TearDown bracket each width pass, so the 8-bit pass's words do not carry
  // into the 16-bit pass.
  for (uint8_t wide : {0, 1}) {
    SCOPED_TRACE(wide ? "16-bit registers" : "8-bit registers");
    SetUp();
    int n = 0;
    for (const Reading &r : readings) {
      SCOPED_TRACE(n++);
      // A width argument of 1 selects 8 bits and 0 selects 16, matching the trace text.
      set_widths(wide ? 0 : 1, wide ? 0 : 1);
      g_cpu.y = 0x0042;
      // P is packed before the call and again after it, so the comparison covers the widths and
      // every flag the caller had.
      cpu_pack_flags(&g_cpu);
      uint8_t p = g_cpu.p;
      set_joy1(r.joy1);
      call_jsl(bank_00_8140);
      PadWords w = pad_words();
      EXPECT_EQ(w.previous, r.after.previous);
      EXPECT_EQ(w.held, r.after.held);
      EXPECT_EQ(w.pressed, r.after.pressed);
      EXPECT_EQ(w.released, r.after.released);
      cpu_pack_flags(&g_cpu);
      EXPECT_EQ(g_cpu.p, p) << "the caller's widths and flags come back";
      EXPECT_EQ(g_cpu.s, 0x01FF);
      EXPECT_EQ(g_cpu.y, 0x0042);
      EXPECT_EQ(g_cpu.a, r.after.held) << "A ends holding the held word";
    }
    TearDown();
  }
}

// This entry does not touch the port. Previous and held are stored words. For example, previous
// $0C30 and held $0A50 give pressed $0A50 & ~$0C30 = $0240 and released $0C30 & ~$0A50 = $0420.
TEST_F(GameTest, StoredHeldWordGivesTheSameEdgesWithoutThePort) {
  struct Case {
    const char *name;
    uint16_t previous, held;
    PadWords after;
  } cases[] = {
      {"changes both ways", 0x0C30, 0x0A50, {0x0A50, 0x0A50, 0x0240, 0x0420}},
      {"held equals previous", 0x4321, 0x4321, {0x4321, 0x4321, 0x0000, 0x0000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (uint8_t m : {0, 1}) {
      SetUp();
      // The words are written low byte first, with $EE in pressed and released, so the entry must
      // overwrite both of them.
      gh_poke(0x7E0063, {(uint8_t)c.previous, (uint8_t)(c.previous >> 8), (uint8_t)c.held,
                         (uint8_t)(c.held >> 8), 0xEE, 0xEE, 0xEE, 0xEE});
      // If the port were read, held would come out as $FFF0 instead of the stored word.
      set_joy1(0xFFF0);  // the port holds something else
      set_widths(m, m);
      call_jsl(bank_00_8139);
      PadWords w = pad_words();
      EXPECT_EQ(w.previous, c.after.previous);
      EXPECT_EQ(w.held, c.after.held) << "the port is not read";
      EXPECT_EQ(w.pressed, c.after.pressed);
      EXPECT_EQ(w.released, c.after.released);
      EXPECT_EQ(g_cpu.flag_m, m);
      EXPECT_EQ(g_cpu.flag_x, m);
      EXPECT_EQ(g_cpu.s, 0x01FF);
      TearDown();
    }
  }
}

// One fade step with direction a from the cells {request $60, delay $61, countdown $62},
// brightness $5D and sound byte $46.
struct FadeCells {
  uint8_t request, delay, countdown, inidisp, sound;
};
// The request, delay and countdown are written in one go because they are consecutive cells. After
// the JSR, the step must return with a balanced stack and 8-bit widths.
FadeCells fade_step(uint8_t a, FadeCells in) {
  gh_poke(0x7E0060, {in.request, in.delay, in.countdown});
  gh_poke(0x7E005D, {in.inidisp});
  gh_poke(0x7E0046, {in.sound});
  g_cpu.a = a;
  call_jsr(bank_00_8058);
  EXPECT_EQ(g_cpu.s, 0x01FF);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
  return {gh_peek(0x7E0060), gh_peek(0x7E0061), gh_peek(0x7E0062), gh_peek(0x7E005D), gh_peek(0x7E0046)};
}

// A direction of 1 raises the brightness and any other value lowers it. A step happens only when
// the countdown is 0 or reaches 0, and it reloads the countdown from the delay. At the end of a
// fade the request is cleared, the delay is set to 2 and the countdown is left at 0.
TEST_F(GameTest, FadeStepTable) {
  struct Case {
    const char *name;
    uint8_t a;
    FadeCells in, out;
  } cases[] = {
      {"counting down, no step", 1, {1, 3, 3, 0x80, 0x95}, {1, 3, 2, 0x80, 0x95}},
      {"count reaches 0: step and reload", 1, {1, 3, 1, 0x80, 0x95}, {1, 3, 3, 0x01, 0x95}},
      {"in: forced blank becomes level 1", 1, {1, 4, 0, 0x80, 0x00}, {1, 4, 4, 0x01, 0x00}},
      {"in: $0E to full ends the fade", 1, {1, 5, 0, 0x0E, 0x00}, {0, 2, 0, 0x0F, 0x00}},
      {"in: $0F wraps to $10 and goes on", 1, {1, 5, 0, 0x0F, 0x00}, {1, 5, 5, 0x10, 0x00}},
      {"out: one level down", 2, {2, 4, 0, 0x0F, 0x95}, {2, 4, 4, 0x0E, 0x95}},
      {"out: black is forced blank, sound bits cleared", 2, {2, 4, 0, 0x01, 0x95}, {0, 2, 0, 0x80, 0x90}},
      {"out: sound byte without bit 7 kept", 2, {2, 4, 0, 0x01, 0x15}, {0, 2, 0, 0x80, 0x15}},
      {"out: from forced blank to $7F and on", 2, {2, 4, 0, 0x80, 0x95}, {2, 4, 4, 0x7F, 0x95}},
      {"A = 0 fades out", 0, {1, 4, 0, 0x08, 0x00}, {1, 4, 4, 0x07, 0x00}},
      {"A = $FF fades out", 0xFF, {1, 0, 0, 0x08, 0x00}, {1, 0, 0, 0x07, 0x00}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    FadeCells got = fade_step(c.a, c.in);
    EXPECT_EQ(got.request, c.out.request);
    EXPECT_EQ(got.delay, c.out.delay);
    EXPECT_EQ(got.countdown, c.out.countdown);
    EXPECT_EQ(got.inidisp, c.out.inidisp);
    EXPECT_EQ(got.sound, c.out.sound);
    TearDown();
  }
}

// A fade in goes from forced blank ($80) through levels $01 to $0F. A fade out goes from $0F down
// to $80. Each makes 15 steps.
TEST_F(GameTest, WholeFadesTakeFifteenSteps) {
  struct Case {
    uint8_t a, from, to;
  } cases[] = {{1, 0x80, 0x0F}, {2, 0x0F, 0x80}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.a);
    SetUp();
    // The request cell carries the direction, and a countdown of 0 makes the first call step at
    // once.
    FadeCells cells = {c.a, 2, 0, c.from, 0};
    int calls = 0;
    // The call limit ends the loop if the request is never cleared.
    while (cells.request && calls < 100) {
      cells = fade_step(c.a, cells);
      calls++;
    }
    EXPECT_EQ(cells.inidisp, c.to);
    // With delay 2, one call after a step only counts down to 1 and the next call steps. The 14
    // steps after the first therefore cost two calls each, 29 calls in all.
    EXPECT_EQ(calls, 1 + 14 * 2) << "the first step at once, then one every second call";
    EXPECT_EQ(cells.delay, 2);
    EXPECT_EQ(cells.countdown, 0) << "the next fade steps at once";
    TearDown();
  }
}

}  // namespace
