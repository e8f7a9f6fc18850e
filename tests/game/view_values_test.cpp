// View values of the race ($97E3 Mode 7 centre, $A60C panorama scroll) and the perspective
// channel set-up and refill ($A27B, $A2E6).
#include "tests/game/service_call.h"

namespace {

struct ViewValuesTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Panorama row tables: $A69F (BG1 rows 0-3) overlaps $A6A0 (BG2 rows 0-2); $A6A3 is the
    // first byte after them.
    gh_put(0x00, 0xA69F, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  }
  static void expect_exit(uint8_t m) {
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.d, 0x0000);
    EXPECT_EQ(g_cpu.flag_m, m);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
  static void run(GhAlias *alias) {
    uint64_t hits = interp_tier_hit_count();
    call_jsr(alias);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
  }
};

struct PanoramaCase {
  const char *name;
  uint8_t status;
  uint16_t heading, x, b4, b6;
  uint16_t angle;
  uint8_t bg1h, bg1v, bg2h, bg2v;
};

// Worked out by hand: q = a / 3, p = (q - q / 8) / 16; BG1 = p & $FF with row (p >> 8) & 3 at
// $A69F; BG2 = (a >> 6) & $FF with row a >> 14 at $A6A0.
const PanoramaCase kPanorama[] = {
    {"heading 0", 0x00, 0x0000, 0x1234, 0x1111, 0x2222, 0x0000, 0x00, 0x11, 0x00, 0x22},
    // q $3FAA, q/8 $7F5, p $37B.
    {"heading $BF00", 0x08, 0xBF00, 0, 0, 0, 0xBF00, 0x7B, 0x44, 0xFC, 0x44},
    {"offset wraps to 0", 0x09, 0x8000, 0, 0x4000, 0, 0x0000, 0x00, 0x11, 0x00, 0x22},
    // $3000: q $1000, p $E0.
    {"offset below a turn", 0x0B, 0x2000, 0, 0x1000, 0, 0x3000, 0xE0, 0x11, 0xC0, 0x22},
    // $C000 + $BF00 carries out of 16 bits: $7F00, q $2A55, p $250.
    {"offset sum past 16 bits", 0x09, 0xBF00, 0, 0xC000, 0, 0x7F00, 0x50, 0x33, 0xFC, 0x33},
    {"1.5 x X equals the offset", 0x01, 0x5555, 0x2000, 0, 0x3000, 0x0000, 0x00, 0x11, 0x00, 0x22},
    // 0 - 1 borrows: $FFFF + $C000 = $BFFF; q $3FFF, p $380.
    {"one past the offset", 0x01, 0x5555, 0x2000, 0, 0x3001, 0xBFFF, 0x80, 0x44, 0xFF, 0x44},
    // Heading $C000 (outside a turn): p $380, BG2 row 3 reads the byte after the table.
    {"heading $C000", 0x00, 0xC000, 0, 0, 0, 0xC000, 0x80, 0x44, 0x00, 0x55},
    // X $8000: 1.5 x X = $C000, offset $C000 + 1.5 x X + 1 would be past the limit; offset
    // $FFFF borrows: $C000 - $FFFF = $C001, + $C000 = $8001 (carry lost): q $2AAB, p $255.
    {"offset far above 1.5 x X", 0x01, 0, 0x8000, 0, 0xFFFF, 0x8001, 0x55, 0x33, 0x00, 0x44},
};

TEST_F(ViewValuesTest, PanoramaScrollFromTheViewAngle) {
  for (const PanoramaCase &c : kPanorama) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 32; i++) gh_poke(0x7E0EA0 + i, {0xEE});
    gh_poke(0x7E00C3, {c.status});
    gh_poke(0x7E0BD0, {(uint8_t)c.heading, (uint8_t)(c.heading >> 8)});
    gh_poke(0x7E0B70, {(uint8_t)c.x, (uint8_t)(c.x >> 8)});
    gh_poke(0x7E00B4, {(uint8_t)c.b4, (uint8_t)(c.b4 >> 8), (uint8_t)c.b6, (uint8_t)(c.b6 >> 8)});
    gh_poke(0x7E0074, {0x00});
    gh_poke(0x7E007C, {0x99});
    set_widths(1, 1);
    g_cpu.flag_c = 1;
    run(bank_00_A60C);
    expect_exit(1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "P restored";
    EXPECT_EQ(gh_peek16(0x7E0010), c.angle);
    EXPECT_EQ(gh_peek(0x7E0074), 0x10);
    EXPECT_EQ(gh_peek16(0x7E0075), c.bg1h);
    EXPECT_EQ(gh_peek16(0x7E0077), c.bg1v);
    EXPECT_EQ(gh_peek16(0x7E0079), c.bg2h);
    EXPECT_EQ(gh_peek(0x7E007B), c.bg2v);
    EXPECT_EQ(gh_peek(0x7E007C), 0x00);
    // The BG1 values go into the copy now selected ($0EB0); the other copy is untouched.
    EXPECT_EQ(gh_peek16(0x7E0EB1), c.bg1h);
    EXPECT_EQ(gh_peek16(0x7E0EB3), c.bg1v);
    EXPECT_EQ(gh_peek(0x7E0EB0), 0xEE);
    EXPECT_EQ(gh_peek(0x7E0EB5), 0xEE);
    for (int i = 0; i < 16; i++) EXPECT_EQ(gh_peek(0x7E0EA0 + i), 0xEE) << i;
  }
}

TEST_F(ViewValuesTest, TwoCallsWriteBothCopiesAndKeepTheSelector) {
  gh_poke(0x7E0BD0, {0x00, 0x30});  // $3000: BG1 $E0 in row 0
  for (int i = 0; i < 32; i++) gh_poke(0x7E0EA0 + i, {0xEE});
  set_widths(1, 1);
  run(bank_00_A60C);
  EXPECT_EQ(gh_peek(0x7E0074), 0x10);
  gh_poke(0x7E0BD0, {0x00, 0x00});
  run(bank_00_A60C);
  EXPECT_EQ(gh_peek(0x7E0074), 0x00);
  EXPECT_EQ(gh_peek16(0x7E0EB1), 0x00E0);
  EXPECT_EQ(gh_peek16(0x7E0EB3), 0x0011);
  EXPECT_EQ(gh_peek16(0x7E0EA1), 0x0000);
  EXPECT_EQ(gh_peek16(0x7E0EA3), 0x0011);
  expect_exit(1);
}

TEST_F(ViewValuesTest, ModeSevenCentreEdges) {
  struct {
    uint16_t ox, oy;
    uint16_t h, v;
  } const kCases[] = {{0x1FFF, 0x0FFF, 0x017F, 0x014F}, {0x0000, 0x0000, 0x0180, 0x0150},
                      {0x0280, 0x02B0, 0x0000, 0x0000}, {0x027F, 0x02AF, 0x03FF, 0x03FF}};
  for (uint8_t m : {0, 1}) {
    for (uint8_t sel : {0x00, 0x10}) {
      for (const auto &c : kCases) {
        SCOPED_TRACE(testing::Message() << "m " << int(m) << " sel " << int(sel) << " ox " << c.ox);
        for (int i = 0; i < 32; i++) gh_poke(0x7E0EA0 + i, {0xEE});
        gh_poke(0x7E0074, {sel});
        gh_poke(0x7E00A2, {(uint8_t)c.ox, (uint8_t)(c.ox >> 8)});
        gh_poke(0x7E00A6, {(uint8_t)c.oy, (uint8_t)(c.oy >> 8)});
        set_widths(m, 1);
        run(bank_00_97E3);
        expect_exit(m);
        EXPECT_EQ(gh_peek16(0x7E0EA6 + sel), c.h);
        EXPECT_EQ(gh_peek16(0x7E0EA8 + sel), c.v);
        EXPECT_EQ(gh_peek16(0x7E007D), c.h + 0x80);
        EXPECT_EQ(gh_peek16(0x7E007F), c.v + 0xB0);
        EXPECT_EQ(gh_peek(0x7E0EA5 + sel), 0xEE);
        EXPECT_EQ(gh_peek(0x7E0EAA + sel), 0xEE);
        EXPECT_EQ(gh_peek(0x7E0EB6 - sel), 0xEE) << "other copy untouched";
      }
    }
  }
}

// For every player position, the origin step's (X - $200) AND $1FFF and (Y - $200) AND $0FFF
// give h = (X - $80) mod 1024, v = (Y - $B0) mod 1024 and a centre inside $80-$47F / $B0-$4AF.
TEST_F(ViewValuesTest, ModeSevenCentreIsThePlayerPositionModulo1024) {
  for (uint32_t p = 0; p < 0x10000; p += 3) {
    uint16_t ox = (uint16_t)((p - 0x200) & 0x1FFF), oy = (uint16_t)((p - 0x200) & 0x0FFF);
    gh_poke(0x7E00A2, {(uint8_t)ox, (uint8_t)(ox >> 8)});
    gh_poke(0x7E00A6, {(uint8_t)oy, (uint8_t)(oy >> 8)});
    set_widths(0, 1);
    call_jsr(bank_00_97E3);
    uint16_t h = gh_peek16(0x7E0EA6), v = gh_peek16(0x7E0EA8);
    ASSERT_EQ(h, (p - 0x80) & 0x3FF) << p;
    ASSERT_EQ(v, (p - 0xB0) & 0x3FF) << p;
    ASSERT_EQ(gh_peek16(0x7E007D), h + 0x80) << p;
    ASSERT_EQ(gh_peek16(0x7E007F), v + 0xB0) << p;
  }
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

inline uint8_t tmpl(uint16_t a) { return (uint8_t)(a * 5 + 0x13); }

TEST_F(ViewValuesTest, PerspectiveChannelSetUp) {
  for (uint16_t a = 0xA2C2; a < 0xA2E6; a++) gh_put_byte(0x00, a, tmpl(a));
  for (int i = 0; i < 64; i++) gh_poke(0x7E0A80 + i, {0xEE});
  gh_poke(0x7E0083, {0x99, 0x99, 0x99, 0x99, 0x99});
  set_widths(1, 1);
  g_cpu.flag_c = 1;
  gh_record(true);
  run(bank_00_A27B);
  expect_exit(1);
  EXPECT_EQ(g_cpu.flag_c, 1) << "P restored";
  for (int copy = 0; copy < 2; copy++) {
    for (int i = 0; i < 16; i++) {
      SCOPED_TRACE(testing::Message() << "copy " << copy << " byte " << i);
      EXPECT_EQ(gh_peek(0x7E0A80 + 16 * copy + i), i < 10 ? tmpl(0xA2C2 + i) : 0xEE);
      EXPECT_EQ(gh_peek(0x7E0AA0 + 16 * copy + i), i < 10 ? tmpl(0xA2C9 + i) : 0xEE);
    }
  }
  GhWrites want;
  for (int x = 4; x >= 0; x--)
    for (int ch = 0; ch < 4; ch++)
      want.push_back({(uint16_t)(0x4340 + 0x10 * ch + x), tmpl((uint16_t)(0xA2D2 + 5 * ch + x))});
  EXPECT_EQ(recorded_writes(), want);
  EXPECT_EQ(gh_peek(0x7E0083), 0x00);
  EXPECT_EQ(gh_peek(0x7E0084), 0x00);
  EXPECT_EQ(gh_peek(0x7E0085), 0x7E);
  EXPECT_EQ(gh_peek(0x7E0086), 0x0E);
  EXPECT_EQ(gh_peek(0x7E0087), 0x00);
}

TEST_F(ViewValuesTest, RefillWritesTheCopyNotInUse) {
  for (uint16_t a = 0xA301; a < 0xA30B; a++) gh_put_byte(0x00, a, tmpl(a));
  for (uint8_t sel : {0x00, 0x10}) {
    SCOPED_TRACE(int(sel));
    for (int i = 0; i < 64; i++) gh_poke(0x7E0A80 + i, {0xEE});
    gh_poke(0x7E0082, {sel});
    set_widths(1, 1);
    run(bank_00_A2E6);
    expect_exit(1);
    uint16_t spare = sel ? 0x0A80 : 0x0A90, used = sel ? 0x0A90 : 0x0A80;
    for (int i = 0; i < 16; i++) {
      EXPECT_EQ(gh_peek(0x7E0000 + spare + i), i < 10 ? tmpl(0xA301 + i) : 0xEE) << i;
      EXPECT_EQ(gh_peek(0x7E0020 + spare + i), i < 10 ? tmpl(0xA301 + i) : 0xEE) << i;
      EXPECT_EQ(gh_peek(0x7E0000 + used + i), 0xEE) << i;
      EXPECT_EQ(gh_peek(0x7E0020 + used + i), 0xEE) << i;
    }
  }
}

TEST_F(ViewValuesTest, AliasesRouteByFlags) {
  // Every other flag state hands the address to the interpreter: an RTS placed there runs.
  for (uint32_t addr : {0x00A27Bu, 0x00A2E6u, 0x00A60Cu}) gh_put_byte(0x00, (uint16_t)addr, 0x60);
  gh_put_byte(0x00, 0x97E3, 0x60);
  struct {
    GhAlias *alias;
    uint8_t m, x;
  } const kInterpreted[] = {{bank_00_A27B, 0, 1}, {bank_00_A2E6, 1, 0}, {bank_00_A60C, 0, 0},
                            {bank_00_97E3, 0, 0}, {bank_00_97E3, 1, 0}};
  for (const auto &c : kInterpreted) {
    set_widths(c.m, c.x);
    uint64_t hits = interp_tier_hit_count();
    call_jsr(c.alias);
    EXPECT_GT(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

}  // namespace
