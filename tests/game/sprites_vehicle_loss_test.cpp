// The vehicle-loss sequence frame by frame through the composition root (with and without the
// vehicle display), the particle set-up, the picture animation's formats, bounds and step
// timer, the particles, the other vehicles' sprites and the height offset by screen row.
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

// Stand-ins recording the accumulator at each call.
std::vector<uint8_t> s_picture_a, s_display_a;
uint8_t s_slot5_status;
ZevazeResult fake_picture(CpuContext *ctx) {
  ZV_ENTER(0x00ED61);
  ZV_CHARGE(6);
  gh_record_stub(zv_mx(ctx) == 3 ? "bank_00_ED61_M1X1" : "bank_00_ED61_other", ctx);
  s_picture_a.push_back((uint8_t)ctx->a);
  ZV_RTS(0x00ED61);
}
ZevazeResult fake_display(CpuContext *ctx) {
  ZV_ENTER(0x00ED36);
  ZV_CHARGE(6);
  gh_record_stub(zv_mx(ctx) == 3 ? "bank_00_ED36_M1X1" : "bank_00_ED36_other", ctx);
  s_display_a.push_back((uint8_t)ctx->a);
  ZV_RTS(0x00ED36);
}
ZevazeResult fake_loss_projection(CpuContext *ctx) {
  ZV_ENTER(0x00DADC);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_DADC", ctx);
  gh_poke(0x7E0B0A, {s_slot5_status});
  ZV_RTS(0x00DADC);
}

// Pattern bytes of the synthetic ROM tables read by the particle set-up.
uint8_t rom02(uint16_t a) { return (uint8_t)(a * 7 + 3); }
uint8_t rom00(uint16_t a) { return (uint8_t)(a * 13 + 0xE0); }
uint16_t w02(uint16_t a) { return (uint16_t)(rom02(a) | rom02((uint16_t)(a + 1)) << 8); }
uint16_t w00(uint16_t a) { return (uint16_t)(rom00(a) | rom00((uint16_t)(a + 1)) << 8); }

struct VehicleLossTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
    s_picture_a.clear();
    s_display_a.clear();
    s_slot5_status = 0xA0;
    for (uint16_t a = 0xFF24; a < 0xFF90; a++) gh_put_byte(0x02, a, rom02(a));
    for (uint16_t a = 0xEC98; a < 0xECBA; a++) gh_put_byte(0x00, a, rom00(a));
  }
  static void run(ZevazeFn *fn) {
    uint64_t hits = interp_tier_hit_count();
    ASSERT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
  }
  // One race frame as the sequence sees it: the race-state handler's increment, then the root.
  static std::vector<std::string> frame() {
    uint8_t cf = gh_peek(0x7E00CF);
    if (cf < 0x30) gh_poke(0x7E00CF, {(uint8_t)(cf + 1)});
    handler_state();
    gh_record(true);
    run(bank_00_EB52_M1X1);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    return stub_calls();
  }
  // The particle tables as the set-up builds them, worked out group by group.
  static void expect_particles(bool display) {
    int g0 = display ? 8 : 0;
    for (int pass = 0; pass < 2; pass++) {
      for (int gi = 0; gi < 8; gi++) {
        uint16_t g = (uint16_t)(g0 + gi);
        uint16_t rx = w02(0xFF24 + g), ry = w02(0xFF34 + g), bx = w02(0xFF44 + g), by = w02(0xFF54 + g);
        unsigned c = 0;
        if (pass == 1) {
          unsigned s = rx + w00(0xECA8 + g) + 1;
          rx = (uint16_t)s;
          c = s >> 16;
        }
        for (int i = 0; i < 4; i++) {
          SCOPED_TRACE(pass * 100 + gi * 10 + i);
          uint16_t y = (uint16_t)(pass * 0x40 + gi * 8 + i * 2);
          unsigned sx = w00(0xEC98 + i) + bx + c;
          unsigned sy = w00(0xECA0 + i) + by + (sx >> 16);
          EXPECT_EQ(gh_peek16(0x7E1500 + y), (uint16_t)sx);
          EXPECT_EQ(gh_peek16(0x7E1600 + y), (uint16_t)sy);
          EXPECT_EQ(gh_peek16(0x7E1700 + y), ry);
          EXPECT_EQ(gh_peek16(0x7E1800 + y), rx);
          EXPECT_EQ(gh_peek16(0x7E1900 + y), rom02(0xFF65 + g));
          EXPECT_EQ(gh_peek16(0x7E1A00 + y), rom02(0xFF75 + g));
          c = 0;
        }
      }
    }
  }
};

TEST_F(VehicleLossTest, SequenceFrameByFrame) {
  for (bool display : {false, true}) {
    SCOPED_TRACE(display ? "with the vehicle display" : "without the vehicle display");
    TearDown();
    SetUp();
    gh_stub_fn(0x00ED61, fake_picture);
    gh_stub_fn(0x00ED36, fake_display);
    gh_stub_fn(0x00DADC, fake_loss_projection);
    gh_stub(0x00EF28, kGhRts);
    gh_poke(0x7E00CF, {0x06});
    gh_poke(0x7E0CD0, {(uint8_t)(display ? 0xD0 : 0xCF)});
    gh_poke(0x7E1075, {0x03});
    gh_poke(0x7E10D0, {0x05});
    for (int a = 0x0300; a < 0x0420; a++) gh_poke(0x7E0000 | a, {0x11});
    gh_poke(0x7E0B00, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x00});
    gh_poke(0x7E0B0B, {0x99});
    // Sequence start.
    std::vector<std::string> calls = frame();
    EXPECT_EQ(gh_peek(0x7E10D0), 1);
    EXPECT_EQ(gh_peek(0x7E031E), 0x11);
    for (int a = 0x031F; a < 0x0400; a++) ASSERT_EQ(gh_peek(0x7E0000 | a), 0x80) << a;
    EXPECT_EQ(gh_peek(0x7E040E), 0x11);
    for (int a = 0x040F; a < 0x0420; a++) ASSERT_EQ(gh_peek(0x7E0000 | a), 0x55) << a;
    for (int a = 0x0B00; a < 0x0B0A; a++) EXPECT_EQ(gh_peek(0x7E0000 | a), 0) << a;
    EXPECT_EQ(gh_peek(0x7E0B0A), 0xA0);
    EXPECT_EQ(gh_peek(0x7E0B0B), 0x99);
    EXPECT_EQ(gh_peek(0x7E107F), display ? 0x28 : 0x00);
    int frames = 1;
    if (display) {
      EXPECT_EQ(calls, std::vector<std::string>{"bank_00_ED36_M1X1"});
      for (int f = 2; f <= 12; f++) {
        SCOPED_TRACE(f);
        calls = frame();
        EXPECT_EQ(gh_peek(0x7E00CF), 7) << "the counter held";
        EXPECT_EQ(gh_peek(0x7E0E2F), 0xE0);
        EXPECT_EQ(gh_peek(0x7E10DE), 12 - f);
        EXPECT_EQ(gh_peek(0x7E107E), f < 12 ? 0xFF : 0x01);
        if (f < 12) {
          EXPECT_EQ(calls, std::vector<std::string>{"bank_00_ED36_M1X1"});
        }
      }
      EXPECT_EQ(calls, (std::vector<std::string>{"bank_00_ED36_M1X1", "bank_00_ED61_M1X1"}));
      EXPECT_EQ(s_display_a, std::vector<uint8_t>(12, 0xE0));
      frames = 12;
    } else {
      EXPECT_EQ(calls, std::vector<std::string>{"bank_00_ED61_M1X1"});
      EXPECT_EQ(gh_peek(0x7E107E), 0x00);
    }
    // Picture animation up to $2E.
    while (gh_peek(0x7E00CF) < 0x2E) {
      calls = frame();
      frames++;
      EXPECT_EQ(calls, std::vector<std::string>{"bank_00_ED61_M1X1"});
    }
    std::vector<uint8_t> want;
    for (int a = 7; a <= 0x2E; a++) want.push_back((uint8_t)a);
    EXPECT_EQ(s_picture_a, want);
    // Particle set-up.
    calls = frame();
    EXPECT_TRUE(calls.empty()) << "no picture, no projection";
    expect_particles(display);
    for (int e = 60; e < 120; e++) {
      EXPECT_EQ(gh_peek(0x7E0202 + 4 * e), 0x0E) << e;
      EXPECT_EQ(gh_peek(0x7E0203 + 4 * e), 0x35) << e;
    }
    // Particles: only while slot 5 is drawn; the counter stays at $30.
    s_slot5_status = 0xA0;
    EXPECT_EQ(frame(), std::vector<std::string>{"bank_00_DADC"});
    s_slot5_status = 0xA8;
    EXPECT_EQ(frame(), (std::vector<std::string>{"bank_00_DADC", "bank_00_EF28_M1X1"}));
    EXPECT_EQ(frame(), (std::vector<std::string>{"bank_00_DADC", "bank_00_EF28_M1X1"}));
    EXPECT_EQ(gh_peek(0x7E00CF), 0x30);
  }
}

TEST_F(VehicleLossTest, CounterBeyondThirtyActsAsAboveTwoF) {
  gh_stub_fn(0x00DADC, fake_loss_projection);
  gh_stub(0x00EF28, kGhRts);
  gh_stub(0x00ED61, kGhRts);
  s_slot5_status = 0xA8;
  for (uint8_t cf : {0x31, 0x80, 0xFF}) {
    SCOPED_TRACE(cf);
    gh_poke(0x7E00CF, {cf});
    gh_poke(0x7E107E, {0x01});
    handler_state();
    gh_record(true);
    run(bank_00_EB52_M1X1);
    EXPECT_EQ(stub_calls(), (std::vector<std::string>{"bank_00_DADC", "bank_00_EF28_M1X1"}));
    EXPECT_EQ(gh_peek(0x7E00CF), cf);
  }
}

// ---- picture animation ----
struct LossPictureTest : VehicleLossTest {
  void SetUp() override {
    VehicleLossTest::SetUp();
    for (int k = 0; k < 12; k++) gh_put_byte(0x00, (uint16_t)(0xEE5F + k), (uint8_t)(0x10 * k));
    for (int k = 0; k < 13; k++) gh_put_byte(0x00, (uint16_t)(0xEE6B + k), (uint8_t)(0x08 * k));
    gh_put(0x00, 0xEEDE, {0xD0, 0xD1, 0xD2, 0xD3});
    for (int k = 0; k < 20; k++) gh_put_byte(0x00, (uint16_t)(0xEEF6 + k), (uint8_t)(0x30 + k));
    for (int a = 0x02BF; a < 0x0420; a++) gh_poke(0x7E0000 | a, {0x11});
    gh_poke(0x7E0420, {0x99});
    gh_poke(0x7E10DE, {0x00, 0x02});  // step 0, 2 frames left
    gh_poke(0x7E0C80, {0x20});
  }
  // Picture v at step 0 with data at $00:A000.
  static void picture(uint8_t v, uint8_t base_y, std::initializer_list<uint8_t> data) {
    gh_put_byte(0x00, 0xEEE2, v);
    gh_put_byte(0x00, (uint16_t)(0xEF0A + v), base_y);
    gh_put(0x00, (uint16_t)(0xEF14 + 2 * v), {0x00, 0xA0});
    gh_put(0x00, 0xA000, data);
  }
  static void animate(uint8_t counter) {
    handler_state();
    g_cpu.a = counter;
    GhStateGuard g;
    run(bank_00_ED61_M1X1);
    // Entries 48-127, the hidden high bytes of entries 20-31, the picture's high table, the step
    // timer and the direct-page cells of the picture writers.
    g.expect_only({gh_wram(0x02C0, 0x03FF), gh_wram(0x0405, 0x0407), gh_wram(0x040C, 0x041F), gh_wram(0x10DE, 0x10DF),
                   gh_wram(0x0000, 0x0003), gh_wram(0x0018, 0x001D), gh_wram(0x0028, 0x002E)});
    EXPECT_EQ(gh_peek(0x7E0420), 0x99) << "nothing past the high table";
    EXPECT_EQ(gh_peek(0x7E02BF), 0x11) << "nothing before entry 48";
  }
  static uint8_t high(int i) { return gh_peek(0x7E040C + i); }
};

TEST_F(LossPictureTest, FormatAPiecesWithClipAndCarry) {
  // Centre Y: $F0 + $20 = $10 carry, + $28 + 1 = $39.
  gh_poke(0x7E107F, {0x28});
  picture(3, 0xF0, {0x23, 0xC5, 0xB0, 0x3F, 0x04, 0x40, 0x5C, 0x01, 0x00, 0x02, 0xFF});
  animate(0x10);
  // Piece X = $EE5F[high nibble] + $80, Y = clip($EE6B[low nibble] + $39).
  const uint8_t want[5][4] = {
      {0xA0, 0xF0, 0x05, 0xF7},  // Y $18 + $39 = $51: below $60
      {0x30, 0xF0, 0x3F, 0x37},  // X $B0 + $80 wraps; Y $39
      {0x80, 0xF0, 0x00, 0x77},  // Y $59
      {0xD0, 0x99, 0x01, 0x37},  // Y $60 + $39
      {0x80, 0xF0, 0x02, 0x37},
  };
  for (int k = 0; k < 5; k++)
    for (int b = 0; b < 4; b++) EXPECT_EQ(gh_peek(0x7E02C0 + 4 * k + b), want[k][b]) << k << " " << b;
  EXPECT_EQ(gh_peek(0x7E02D4), 0x11) << "entry 53 untouched";
  EXPECT_EQ(high(0), 0xAA);
  EXPECT_EQ(high(1), 0xD1) << "n = 5";
  for (int i = 2; i < 20; i++) EXPECT_EQ(high(i), 0x55) << i;
  EXPECT_EQ(gh_peek16(0x7E10DE), 0x0100) << "two frames left became one";
}

// Centre Y = base + $0C80 + offset with the carry out of the first sum (base + $0C80) added
// in the second: when only one of the two partial sums carries, the order decides the pixel.
TEST_F(LossPictureTest, CentreYTakesTheCarryOfTheFirstSum) {
  struct Case {
    const char *name;
    uint8_t base, screen_y, offset, centre;
  } cases[] = {
      {"only the first sum carries", 0xF0, 0x20, 0x08, 0x19},
      {"only the second sum carries", 0xF0, 0x08, 0x20, 0x18},
      {"neither carries", 0x10, 0x20, 0x28, 0x58},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int a = 0x02C0; a < 0x0420; a++) gh_poke(0x7E0000 | a, {0x11});
    gh_poke(0x7E10DE, {0x00, 0x02});
    gh_poke(0x7E0C80, {c.screen_y});
    gh_poke(0x7E107F, {c.offset});
    // One piece: X offset $EE5F[0] = 0, Y offset $EE6B[10] = $50.
    picture(2, c.base, {0x0A, 0x41, 0xFF});
    animate(0x10);
    EXPECT_EQ(gh_peek(0x7E001C), c.centre);
    const uint8_t want[4] = {0x80, (uint8_t)(c.centre + 0x50), 0x01, 0x77};  // tile $41 & $3F; $40 | $37
    for (int b = 0; b < 4; b++) EXPECT_EQ(gh_peek(0x7E02C0 + b), want[b]) << b;
    EXPECT_EQ(gh_peek(0x7E02C4), 0x11) << "one entry";
  }
}

TEST_F(LossPictureTest, FormatBPairsAndPartListsCarryAndClip) {
  // Part lists at $FED9: list 0 = 2 parts {record 0, X $F8}, {record 4, X $00}.
  gh_put(0x00, 0xFED9, {0x02, 0x00, 0xF8, 0x04, 0x00});
  gh_put(0x00, 0xFEC1, {0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xB3, 0xB4});
  // One group: list 0, group X $10, group Y $E8 - centre Y.
  picture(1, 0x00, {0xFF, 0x01, 0x00, 0x10, 0xC8});
  animate(0x20);
  // Centre Y = 0 + $20 + 0 = $20: upper $C8 + $20 = $E8, lower clip($F8) = $F0.
  EXPECT_EQ(gh_peek(0x7E02C0), 0x89) << "$F8 + $10 carries into + $80";
  EXPECT_EQ(gh_peek(0x7E02C4), 0x89);
  EXPECT_EQ(gh_peek(0x7E02C1), 0xE8);
  EXPECT_EQ(gh_peek(0x7E02C5), 0xF0);
  EXPECT_EQ(gh_peek(0x7E02C2), 0xA1);
  EXPECT_EQ(gh_peek(0x7E02C3), 0xA2);
  EXPECT_EQ(gh_peek(0x7E02C6), 0xA3);
  EXPECT_EQ(gh_peek(0x7E02C7), 0xA4);
  EXPECT_EQ(gh_peek(0x7E02C8), 0x90);
  EXPECT_EQ(gh_peek(0x7E02CA), 0xB1);
  EXPECT_EQ(gh_peek(0x7E02CF), 0xB4);
  EXPECT_EQ(high(0), 0xAA) << "n = 4";
  EXPECT_EQ(high(1), 0xD0);
  EXPECT_EQ(high(2), 0x55);
}

TEST_F(LossPictureTest, HidingStepsAndTheStepTimer) {
  gh_poke(0x7E0405, {0xA0, 0x00, 0x00});
  gh_put_byte(0x00, 0xEEE2, 0x80);
  gh_poke(0x7E10DE, {0x00, 0x01});
  animate(0x10);
  EXPECT_EQ(gh_peek(0x7E0405), 0xAF);
  EXPECT_EQ(gh_peek(0x7E0406), 0xFF);
  EXPECT_EQ(gh_peek(0x7E0407), 0xFF);
  for (int i = 0; i < 20; i++) EXPECT_EQ(high(i), 0x55) << i;
  EXPECT_EQ(gh_peek(0x7E02C0), 0x11) << "the low table untouched";
  EXPECT_EQ(gh_peek(0x7E10DE), 1);
  EXPECT_EQ(gh_peek(0x7E10DF), 0x31) << "the new step's length";
  // Counter $2E: only hiding and the timer.
  gh_poke(0x7E0405, {0x00, 0x00, 0x00});
  animate(0x2E);
  EXPECT_EQ(gh_peek(0x7E0405), 0x00);
  for (int i = 0; i < 20; i++) EXPECT_EQ(high(i), 0x55) << i;
  EXPECT_EQ(gh_peek(0x7E10DF), 0x30);
}

TEST_F(LossPictureTest, PicturesOutsideTheLimitsStayInsideTheBuffer) {
  struct Case {
    const char *name;
    std::vector<uint8_t> data;
    int entries;
  } cases[] = {
      {"format A, 2 pieces", {0x00, 0x01, 0x00, 0x02, 0xFF}, 2},
      {"format A, 70 pieces", {}, 63},
      {"format B, 60 parts", {0xFF, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 80},
  };
  cases[1].data.clear();
  for (int k = 0; k < 70; k++) cases[1].data.insert(cases[1].data.end(), {0x00, 0x01});
  cases[1].data.push_back(0xFF);
  // Part list 0: 20 parts of record 0.
  gh_put_byte(0x00, 0xFED9, 20);
  for (int k = 0; k < 20; k++) gh_put(0x00, (uint16_t)(0xFEDA + 2 * k), {0x00, (uint8_t)k});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int a = 0x02BF; a < 0x0420; a++) gh_poke(0x7E0000 | a, {0x11});
    gh_put_byte(0x00, 0xEEE2, 0x00);
    gh_put(0x00, 0xEF14, {0x00, 0xA0});
    for (size_t k = 0; k < c.data.size(); k++) gh_put_byte(0x00, (uint16_t)(0xA000 + k), c.data[k]);
    gh_poke(0x7E10DE, {0x00, 0x05});
    animate(0x10);
    int n = c.entries;
    int complete = n / 4 > 20 ? 20 : n / 4;
    for (int i = 0; i < 20; i++) {
      uint8_t want = i < complete ? 0xAA : i == complete ? (uint8_t)(0xD0 + n % 4) : 0x55;
      EXPECT_EQ(high(i), want) << i;
    }
    if (n < 80) {
      EXPECT_EQ(gh_peek(0x7E02C0 + 4 * n), 0x11) << "the entry after the last";
    }
    for (int a = 0x0400; a < 0x040C; a++) EXPECT_EQ(gh_peek(0x7E0000 | a), 0x11) << a;
  }
}

TEST_F(LossPictureTest, ClipAndVehicleDisplay) {
  struct Case {
    uint8_t in, out;
  } cases[] = {{0x5F, 0xF0}, {0x60, 0x60}, {0xEF, 0xEF}, {0xF0, 0xF0}, {0xFF, 0xF0}, {0x00, 0xF0}};
  for (const Case &c : cases) {
    handler_state();
    g_cpu.a = c.in;
    run(bank_00_EED2_M1X1);
    EXPECT_EQ(g_cpu.a & 0xFF, c.out) << (int)c.in;
  }
  // The vehicle display: X $80, Y by step, kind by step / 2, step 0.
  gh_stub(0x00ECC5, kGhRts);
  for (int k = 0; k < 13; k++) gh_put_byte(0x00, (uint16_t)(0xED4C + k), (uint8_t)(0x40 + k));
  for (int k = 0; k < 8; k++) gh_put_byte(0x00, (uint16_t)(0xED59 + k), (uint8_t)(0x70 + k));
  handler_state();
  gh_poke(0x7E10DE, {0x0B});
  gh_record(true);
  run(bank_00_ED36_M1X1);
  EXPECT_EQ(stub_calls(), std::vector<std::string>{"bank_00_ECC5_M1X1"});
  EXPECT_EQ(g_cpu.x, 0x80);
  EXPECT_EQ(g_cpu.y, 0x4B);
  EXPECT_EQ(g_cpu.a, 0x7500);
}

// ---- particles ----
TEST_F(VehicleLossTest, ParticlesMoveRestartAndDraw) {
  gh_put(0x00, 0xF033, {0x10, 0x11, 0x12, 0x13, 0x20, 0x21, 0x22, 0x23, 0x30, 0x31, 0x32, 0x33, 0x40, 0x41, 0x42, 0x43});
  auto word = [](uint16_t a, uint16_t v) { gh_poke(0x7E0000 | a, {(uint8_t)v, (uint8_t)(v >> 8)}); };
  // Particle 0: sways +, rises to exactly $1900 below restart Y $6000 (kept).
  word(0x1500, 0x1000), word(0x1900, 0x0180), word(0x1600, 0x4800), word(0x1A00, 0x0100);
  word(0x1700, 0x6000), word(0x1800, 0x2222);
  // Particle 1: one below that: restarts.
  word(0x1502, 0x1000), word(0x1902, 0x0180), word(0x1602, 0x47FF), word(0x1A02, 0x0100);
  word(0x1702, 0x6000), word(0x1802, 0x2222);
  // Particle 2: screen Y lands on $F0: pixel bytes restart.
  word(0x1504, 0x0534), word(0x1904, 0x0000), word(0x1604, 0x8056), word(0x1A04, 0x0000);
  word(0x1704, 0x7012), word(0x1804, 0x0378);
  // Particle 60: never moves.
  word(0x1578, 0x0900), word(0x1978, 0x0100), word(0x1678, 0x0A00), word(0x1A78, 0x0100);
  word(0x1778, 0x0000);
  gh_poke(0x7E0C5A, {0x08});
  gh_poke(0x7E0C6A, {0x70});
  gh_poke(0x7E10DE, {0x1F, 0x07});  // counter 31 becomes 32: bit 5 set, $10DF cleared
  gh_poke(0x7E0051, {0x06});        // phase 3
  gh_poke(0x7E107E, {0x00});
  {
    GhStateGuard g;
    run(bank_00_EF28_M1X1);
    // The particle tables, entries 56-119 and their high bytes, the counter and the scratch.
    g.expect_only({gh_wram(0x1500, 0x1A7F), gh_wram(0x02E0, 0x03DF), gh_wram(0x040E, 0x041D), gh_wram(0x10DE, 0x10DF),
                   gh_wram(0x0000, 0x0003), gh_wram(0x001A, 0x001D)});
  }
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(gh_peek16(0x7E10DE), 0x0020);
  EXPECT_EQ(gh_peek16(0x7E1500), 0x1180);
  EXPECT_EQ(gh_peek16(0x7E1600), 0x4700);
  EXPECT_EQ(gh_peek16(0x7E1502), 0x2222);
  EXPECT_EQ(gh_peek16(0x7E1602), 0x6000);
  EXPECT_EQ(gh_peek(0x7E02E0), 0x19);  // $11 + $08
  EXPECT_EQ(gh_peek(0x7E02E1), 0xB7);  // $47 + $70
  EXPECT_EQ(gh_peek(0x7E02E9), 0xF0);  // $80 + $70
  EXPECT_EQ(gh_peek16(0x7E1604), 0x7056) << "pixel byte restarted, fraction kept";
  EXPECT_EQ(gh_peek16(0x7E1504), 0x0334);
  EXPECT_EQ(gh_peek16(0x7E1578), 0x0900) << "particle 60 does not move";
  for (int i = 0; i < 15; i++) EXPECT_EQ(gh_peek(0x7E040E + i), 0x00) << i;
  // Entries 116-119 from $EFD4 at x $08, y $70, phase 3: 118 X = 0 with carry, 116 = 8 + $13 + 1.
  EXPECT_EQ(gh_peek(0x7E03DC), 0x08);
  EXPECT_EQ(gh_peek(0x7E03D8), 0x00);
  EXPECT_EQ(gh_peek(0x7E03D0), 0x1C);
  EXPECT_EQ(gh_peek(0x7E03D4), 0x2B);
  EXPECT_EQ(gh_peek(0x7E03DD), 0x68);
  EXPECT_EQ(gh_peek(0x7E03D9), 0x68);
  EXPECT_EQ(gh_peek(0x7E03D1), 0xA4);  // $70 + $33 + 1
  EXPECT_EQ(gh_peek(0x7E03D5), 0xB3);
  EXPECT_EQ(gh_peek(0x7E03D2), 0x0D);
  EXPECT_EQ(gh_peek(0x7E03DF), 0x35);
  EXPECT_EQ(gh_peek(0x7E041D), 0x00);
  // With a vehicle display: entries 116-119 hidden.
  handler_state();
  gh_poke(0x7E107E, {0x01});
  gh_poke(0x7E03D0, {0x77});
  run(bank_00_EF28_M1X1);
  EXPECT_EQ(gh_peek(0x7E041D), 0x55);
  EXPECT_EQ(gh_peek(0x7E041C), 0x00);
}

// ---- other vehicles ----
struct OtherVehicleSpritesTest : VehicleLossTest {
  void SetUp() override {
    VehicleLossTest::SetUp();
    for (int k = 0; k < 8; k++) gh_put_byte(0x0B, (uint16_t)(0xECC2 + k), (uint8_t)(0x10 + k));
    // Kind k, piece p: X offset $0010 x p (piece 0: $FFF0), tile $C0 + 4k + p, byte $A1 + p.
    for (int k = 0; k < 8; k++)
      for (int p = 0; p < 4; p++) {
        uint16_t x = p == 0 ? 0xFFF0 : (uint16_t)(0x10 * p);
        gh_put(0x0B, (uint16_t)(0xECD0 + 16 * k + 4 * p),
               {(uint8_t)x, (uint8_t)(x >> 8), (uint8_t)(0xC0 + 4 * k + p), (uint8_t)(0xA0 + p)});
      }
    gh_put(0x0B, 0xECD0 + 16 * 5 + 8, {0x00, 0x00});  // kind 5: the third record ends the list
    for (int a = 0x03D0; a < 0x0420; a++) gh_poke(0x7E0000 | a, {0x11});
  }
  static void slot(int s, uint8_t status, uint8_t kind, uint16_t x, uint8_t y) {
    gh_poke(0x7E0B00 + 2 * s, {status});
    gh_poke(0x7E0C31 + 2 * s, {kind});
    gh_poke(0x7E0C50 + 2 * s, {(uint8_t)x, (uint8_t)(x >> 8)});
    gh_poke(0x7E0C60 + 2 * s, {y});
  }
  static uint8_t e(int entry, int b) { return gh_peek(0x7E0200 + 4 * entry + b); }
};

TEST_F(OtherVehicleSpritesTest, EvenAndOddFramesFillGroupsByParity) {
  slot(1, 0x98, 2, 0x0008, 0x05);  // drawn (bit 4 does not matter)
  slot(2, 0x88, 8, 0x0050, 0x50);  // kind 8: hidden
  slot(3, 0x8C, 1, 0x0050, 0x50);  // bit 2: hidden
  slot(4, 0x88, 5, 0x00F8, 0x80);  // two pieces
  slot(5, 0x08, 1, 0x0050, 0x50);  // inactive: hidden
  slot(6, 0x88, 0, 0x0100, 0x40);
  for (uint8_t fc : {0x02, 0x01}) {
    SCOPED_TRACE(fc);
    handler_state();
    g_cpu.db = 0x7E;
    gh_poke(0x7E0051, {fc});
    GhStateGuard g;
    run(bank_00_C339_M1X1);
    // Entries 116-127 and their high bytes, the slot scratch in the direct page; the hidden
    // entries keep their tiles.
    g.expect_only({gh_wram(0x03D0, 0x03FF), gh_wram(0x041D, 0x041F), gh_wram(0x0000, 0x0001), gh_wram(0x0010, 0x0016)});
    if (fc == 0x02) {
      for (int en = 120; en < 128; en++) {
        EXPECT_EQ(g.find_store(0x7E0202u + 4 * en), -1) << en;
      }
    }
    EXPECT_EQ(g_cpu.flag_m, 1);
    if (fc == 0x02) {
      // Slot 1, kind 2: Y $05 - $12 = $F3; X $0008 + $FFF0 = $FFF8 (bit 8 set).
      EXPECT_EQ(e(116, 0), 0xF8);
      EXPECT_EQ(e(116, 1), 0xF3);
      EXPECT_EQ(e(116, 2), 0xC8);
      EXPECT_EQ(e(116, 3), 0x50);
      EXPECT_EQ(e(117, 0), 0x18);
      EXPECT_EQ(e(119, 2), 0xCB);
      // High bits per entry: {X bit 8, size}: entry 0 {1, 0}, 1 {0, 1}, 2 {0, 0}, 3 {0, 1}.
      EXPECT_EQ(gh_peek(0x7E041D), 0x89);
      for (int en = 120; en < 128; en++) {
        EXPECT_EQ(e(en, 0), 0x80) << en;
        EXPECT_EQ(e(en, 1), 0x80) << en;
        EXPECT_EQ(e(en, 2), 0x11) << "tile kept";
      }
      EXPECT_EQ(gh_peek(0x7E041E), 0xFF);
      EXPECT_EQ(gh_peek(0x7E041F), 0xFF);
    } else {
      EXPECT_EQ(gh_peek(0x7E041D), 0xFF) << "slot 2, kind 8";
      // Slot 4, kind 5: pieces at $00E8 and $0108, then two hidden.
      EXPECT_EQ(e(120, 0), 0xE8);
      EXPECT_EQ(e(120, 1), 0x80 - 0x15);
      EXPECT_EQ(e(121, 0), 0x08);
      EXPECT_EQ(e(122, 0), 0x80);
      EXPECT_EQ(e(123, 1), 0x80);
      EXPECT_EQ(gh_peek(0x7E041E), 0xFC) << "entry 0 {0, 0}, entry 1 {1, 1}, hidden {1, 1}";
      // Slot 6, kind 0: X $0100 + $FFF0 = $00F0.
      EXPECT_EQ(e(124, 0), 0xF0);
      EXPECT_EQ(e(125, 0), 0x10);
    }
  }
}

TEST_F(OtherVehicleSpritesTest, AdjustedYPassAndHeightOffset) {
  slot(1, 0x88, 0, 0x0080, 0x50);
  slot(2, 0x88, 0, 0x0080, 0x60);
  slot(3, 0x88, 0, 0x0080, 0x70);
  gh_poke(0x7E0C80, {0, 0, 0x30, 0x00, 0x00, 0x01, 0xFB, 0x00});
  gh_poke(0x7E0C61, {0x00});
  handler_state();
  gh_poke(0x7E0051, {0x00});
  run(bank_00_C30D_M1X1);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(e(116, 1), 0x30 - 0x10);
  EXPECT_EQ(e(120, 1), 0xFB - 0x10);
  EXPECT_EQ(gh_peek(0x7E0C62), 0x50) << "restored";
  EXPECT_EQ(gh_peek(0x7E0C64), 0x60);
  EXPECT_EQ(gh_peek(0x7E0C66), 0x70);
  // Odd frame: slot 2 at $FC.
  handler_state();
  gh_poke(0x7E0051, {0x01});
  run(bank_00_C30D_M1X1);
  EXPECT_EQ(e(116, 1), 0xFC - 0x10);
  EXPECT_EQ(gh_peek(0x7E0C64), 0x60);

  // Height offset: floor(table[$FF - Y] x 2h / 256), or h for h >= $80.
  for (int i = 0; i < 256; i++) gh_put_byte(0x08, (uint16_t)(0xEDE0 + i), (uint8_t)(255 - i / 2));
  struct Case {
    uint8_t y, h, out;
  } cases[] = {
      {0xFF, 0x7F, (uint8_t)(255 * 0xFE / 256)},
      {0x00, 0x40, (uint8_t)((255 - 0xFF / 2) * 0x80 / 256)},
      {0x80, 0x00, 0x00},
      {0x80, 0xF0, 0xF0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.y * 256 + c.h);
    handler_state();
    gh_poke(0x7E0C64, {c.y});
    gh_poke(0x7E0BC5, {c.h});
    g_cpu.x = 4;
    g_cpu.y = 0x33;
    uint64_t hits = interp_tier_hit_count();
    g_cpu.pb = 0x03;
    ASSERT_EQ(jsl_call(bank_03_907E_M1X1), 0);
    g_cpu.pb = 0x00;
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.a & 0xFF, c.out);
    EXPECT_EQ(g_cpu.flag_n, c.out >> 7);
    EXPECT_EQ(g_cpu.x, 4);
    EXPECT_EQ(g_cpu.y, 4);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

}  // namespace
