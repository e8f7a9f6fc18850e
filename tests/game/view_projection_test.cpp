// The view-space projection of the computer-driven slots ($DADC), its transform ($DBC4), the
// signed scales ($DCD9/$DCE3) and the squared view distance ($D952, $D978, $D985).
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/ram_cells.h"

namespace {

// Row table entries: a distinct byte per depth index (never used as a scale row of its own).
uint8_t row_of(int index) { return (uint8_t)(index * 3 + 1); }

enum { kAngle = 0x05, kOther = 0x09 };

struct ViewProjectionTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Angle kAngle: T(θ) = 0, T(θ + a quarter) = +$80, so lateral = dx and depth = dy.
    put_angle(kAngle, 0x00, 0x00, 0x80, 0x00);
    // Angle kOther: T(θ) = +$40, T(θ + a quarter) = -$6E.
    put_angle(kOther, 0x40, 0x00, 0x6E, 0xFF);
    for (int i = 0; i < 0x292; i++) gh_put_byte(0x09, (uint16_t)(0xED00 + i), row_of(i));
    for (int i = 0; i < 0x100; i++) gh_put_byte(0x09, (uint16_t)(0xEC00 + i), 0x40);
    g_cpu.d = 0;
    g_cpu.db = 0;
    w8(0x00AC, kAngle);
    w16(0x0B70, 0x1000);
    w16(0x0B90, 0x0800);
  }
  static void put_angle(uint8_t a, uint8_t m, uint8_t s, uint8_t qm, uint8_t qs) {
    gh_put_byte(0x08, (uint16_t)(0xEC00 + a), m);
    gh_put_byte(0x08, (uint16_t)(0xECF0 + a), s);
    gh_put_byte(0x08, (uint16_t)(0xEC30 + a), qm);
    gh_put_byte(0x08, (uint16_t)(0xED20 + a), qs);
  }
  // The slot at offset x placed at (player + dx, player + dy), raw 16-bit sums.
  static void place(int x, uint16_t dx, uint16_t dy) {
    w16((uint16_t)(0x0B70 + x), (uint16_t)(r16(0x0B70) + dx));
    w16((uint16_t)(0x0B90 + x), (uint16_t)(r16(0x0B90) + dy));
  }
  static void load_angle() {
    uint8_t th = r8(0x00AC);
    // Read the synthetic ROM back through the bus.
    w8(0x0014, cpu_read8(&g_cpu, 0x08, (uint16_t)(0xEC00 + th)));
    w8(0x0015, cpu_read8(&g_cpu, 0x08, (uint16_t)(0xECF0 + th)));
    w8(0x0016, cpu_read8(&g_cpu, 0x08, (uint16_t)(0xEC30 + th)));
    w8(0x0017, cpu_read8(&g_cpu, 0x08, (uint16_t)(0xED20 + th)));
  }
  static uint64_t run_transform(int x) {
    load_angle();
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 1;
    g_cpu.x = (uint16_t)x;
    return cycles_of(bank_00_DBC4_M0X1);
  }
  static void run_driver() {
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    cycles_of(bank_00_DADC_M1X1);
  }
};

TEST_F(ViewProjectionTest, PositionDifferencesWrapToHalfPeriods) {
  struct Case {
    const char *name;
    uint16_t dx, dy;
    uint16_t lateral, depth;
  } cases[] = {
      {"dx +$1000 wraps to -$1000", 0x1000, 0x0000, 0xF000, 0x0000},
      {"dx -$1000 stays", 0xF000, 0x0000, 0xF000, 0x0000},
      {"dx +$0FFF stays", 0x0FFF, 0x0000, 0x0FFF, 0x0000},
      {"dx -$1001 wraps to +$0FFF", 0xEFFF, 0x0000, 0x0FFF, 0x0000},
      {"dx +$1800 wraps to -$0800", 0x1800, 0x0000, 0xF800, 0x0000},
      {"dy +$0800 wraps to -$0800", 0x0000, 0x0800, 0x0000, 0xF800},
      {"dy -$0800 stays", 0x0000, 0xF800, 0x0000, 0xF800},
      {"dy +$07FF stays", 0x0000, 0x07FF, 0x0000, 0x07FF},
      {"dy -$0801 wraps to +$07FF", 0x0000, 0xF7FF, 0x0000, 0x07FF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A slot below the player borrows: the player at $1800/$0C00 then.
    w16(0x0B70, c.dx >= 0xE000 ? 0x1800 : 0x1000);
    w16(0x0B90, c.dy >= 0xE000 ? 0x0C00 : 0x0800);
    place(2, c.dx, c.dy);
    run_transform(2);
    EXPECT_EQ(r16(0x1172), c.lateral);
    EXPECT_EQ(r16(0x1182), c.depth);
    EXPECT_EQ(g_cpu.flag_m, 0);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

TEST_F(ViewProjectionTest, RotationBySignedScales) {
  // T(θ) = +64/128, T(θ + quarter) = -110/128.
  w8(0x00AC, kOther);
  struct Case {
    uint16_t dx, dy;
    uint16_t lateral, depth;
  } cases[] = {
      // lateral = -(256 x 110 / 128) - (-(128 x 64 / 128)) = -220 + 64; depth = 128 + 110.
      {0x0100, 0xFF80, (uint16_t)-156, 238},
      // Products round toward zero: 3 x 110 / 128 = 2, 3 x 64 / 128 = 1.
      {0x0003, 0x0000, (uint16_t)-2, 1},
      {0xFFFD, 0x0000, 2, (uint16_t)-1},
  };
  for (const Case &c : cases) {
    place(4, c.dx, c.dy);
    run_transform(4);
    EXPECT_EQ(r16(0x1174), c.lateral) << c.dx;
    EXPECT_EQ(r16(0x1184), c.depth) << c.dx;
  }
}

TEST_F(ViewProjectionTest, DepthAndScreenWindow) {
  struct Case {
    const char *name;
    uint16_t lateral, depth;
    bool drawn;
    uint16_t screen_x;
  } cases[] = {
      {"depth +$12, last row", 0x0000, 0x0012, true, 0x0080},
      {"depth +$13", 0x0000, 0x0013, false, 0},
      {"depth -$27F, first row", 0x0000, 0xFD81, true, 0x0080},
      {"depth -$280", 0x0000, 0xFD80, false, 0},
      {"screen X -$20", 0xFF60, 0x0000, true, 0xFFE0},
      {"screen X -$21", 0xFF5F, 0x0000, false, 0},
      {"screen X +$11F", 0x009F, 0x0000, true, 0x011F},
      {"screen X +$120", 0x00A0, 0x0000, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    place(2, c.lateral, c.depth);
    w16(0x002A, 0x5555);
    run_transform(2);
    EXPECT_EQ(g_cpu.flag_c, c.drawn ? 0 : 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_m, 0);
    EXPECT_EQ(r16(0x1172), c.lateral) << "written before the window tests";
    EXPECT_EQ(r16(0x1182), c.depth);
    if (c.drawn) {
      EXPECT_EQ(r16(0x002A), c.screen_x);
      int index = (int16_t)c.depth + 0x27F;
      EXPECT_EQ(r16(0x002C), row_of(index));
    }
  }
}

TEST_F(ViewProjectionTest, LateralScaledByTheRowFactor) {
  // Depth 0 is row-table index $27F; its scale entry is $FF - row.
  uint8_t row = row_of(0x27F);
  gh_put_byte(0x09, (uint16_t)(0xEC00 + 0xFF - row), 0x30);
  struct Case {
    uint16_t lateral;
    bool drawn;
    uint16_t x;
  } cases[] = {
      {0x0055, true, 0x0080 + 63},   // 85 x 48 / 64 = 63.75
      {0xFFAB, true, 0x0080 - 63},   // toward zero
      {0x0100, false, 0},            // $C0 + $80 = $140
  };
  for (const Case &c : cases) {
    place(2, c.lateral, 0x0000);
    run_transform(2);
    EXPECT_EQ(g_cpu.flag_c, c.drawn ? 0 : 1) << c.lateral;
    if (c.drawn) {
      EXPECT_EQ(r16(0x002A), c.x) << c.lateral;
    }
  }
}

TEST_F(ViewProjectionTest, SquaredViewDistance) {
  struct Case {
    uint16_t lateral, depth, expect;
  } cases[] = {
      {0x07FF, 0x0000, 0xFE01},
      {0xF801, 0x0000, 0xFE01},  // -$07FF
      {0x0800, 0x0000, 0xFFFF},  // quotient $100
      {0xF800, 0x0000, 0xFFFF},
      {0x0000, 0x0800, 0xFFFF},
      {0x05A8, 0x05A8, 0xFFF2},
      {0xFA58, 0x05A8, 0xFFF2},
      {0x05B0, 0x05B0, 0xFFFF},  // carries out of 16 bits
      {0x0017, 0x0021, 0x0002 * 0x0002 + 0x0004 * 0x0004},
  };
  for (const Case &c : cases) {
    for (int m = 0; m < 2; m++) {
      w16(0x1176, c.lateral);
      w16(0x1186, c.depth);
      w16(0x11A6, 0x1234);
      g_cpu.flag_m = (uint8_t)m;
      g_cpu.flag_x = 1;
      g_cpu.x = 6;
      cycles_of(m ? bank_00_D952_M1X1 : bank_00_D952_M0X1);
      EXPECT_EQ(r16(0x11A6), c.expect) << std::hex << c.lateral << " " << c.depth;
      EXPECT_EQ(g_cpu.flag_m, 0);
    }
  }
}

TEST_F(ViewProjectionTest, DriverInViewTransitions) {
  // Slot offsets 2-10; the drawn slots sit in front of the player at depth -$40, the others
  // behind the window.
  struct Case {
    const char *name;
    uint8_t status, flags_d51, row;
    bool drawn;
    uint8_t status_after, flag_after;
    bool entered, left;
    uint8_t row_after;
  } cases[] = {
      {"out, drawn: enters", 0x80, 0x00, 0x50, true, 0x88, 0x08, true, false, 0},
      {"out, not drawn: stays out", 0x80, 0x00, 0x50, false, 0x80, 0x00, false, false, 0x50},
      {"in, drawn: stays", 0x88, 0x00, 0x50, true, 0x88, 0x08, false, false, 0},
      {"in, not drawn: leaves", 0x8A, 0x00, 0x50, false, 0xA4, 0x00, false, true, 0x50},
      {"in, not drawn, bit 1 clear", 0x89, 0x00, 0x50, false, 0x81, 0x00, false, true, 0x50},
      {"in, not drawn, turning, low row: leaves", 0x88, 0x80, 0xBF, false, 0x80, 0x00, false, true, 0xBF},
      {"in, not drawn, turning, row $C0: bottom", 0x88, 0x80, 0xC0, false, 0x98, 0x08, false, false, 0xFF},
      {"bottom, drawn: enters again", 0x98, 0x80, 0xFF, true, 0x88, 0x08, true, false, 0},
      {"bottom, not drawn, turning: kept", 0x98, 0x80, 0xFF, false, 0x98, 0x08, false, false, 0xFF},
      {"bottom, not drawn: bits 1, 3, 4 clear, leaves", 0x9A, 0x00, 0xFF, false, 0x80, 0x00, false, true, 0xFF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int x = 2; x <= 10; x += 2) w8((uint16_t)(0x0B00 + x), 0x00);
    w8(0x0B06, c.status);
    w8(0x0B07, (uint8_t)((c.status & 0x08) | 0x40));
    w8(0x0D57, c.flags_d51);
    w16(0x0C56, 0x7777);
    w16(0x0C66, c.row);
    w16(0x0CB6, 0x0000);
    w8(0x0C37, 0x00);
    w8(0x1146, 0x00);
    w8(0x11B6, 0x55);
    place(6, 0x0010, c.drawn ? 0xFFC0 : 0xFD00);
    run_driver();
    EXPECT_EQ(r8(0x0B06), c.status_after);
    EXPECT_EQ(r8(0x0B07), (uint8_t)(c.flag_after | 0x40));
    EXPECT_EQ(r8(0x1053), c.entered ? 0x06 : 0x00);
    EXPECT_EQ(r8(0x1146), c.entered ? 0xFF : 0x00);
    EXPECT_EQ(r8(0x11B6), c.entered ? 0x00 : 0x55);
    EXPECT_EQ(r16(0x0CB6), c.left ? 0xFC83 : 0x0000);
    if (c.drawn) {
      EXPECT_EQ(r16(0x0C56), 0x0090);
      EXPECT_EQ(r16(0x0C66), row_of(0x27F - 0x40));
      EXPECT_EQ(r16(0x11A6), 0xFFFF);
      EXPECT_EQ(r8(0x0C37), 0x00);
    } else {
      EXPECT_EQ(r16(0x0C56), 0x7777) << "old screen cells kept";
      EXPECT_EQ(r8(0x0C66), c.row_after);
      EXPECT_EQ(r8(0x0C37), 0x08);
      EXPECT_EQ(r16(0x11A6), 0x0002 * 0x0002 + 0x0060 * 0x0060);
    }
  }
}

TEST_F(ViewProjectionTest, DriverSlotsAndFirstEntered) {
  // Slot 1 inactive; slots 2 and 4 enter; slot 3 stays in; slot 5 stays out.
  w8(0x0B02, 0x00);
  w16(0x11A2, 0x1234);
  w8(0x0B04, 0x80);
  w8(0x0B06, 0x88);
  w8(0x0B08, 0x80);
  w8(0x0B0A, 0x80);
  place(4, 0x0000, 0xFF00);
  place(6, 0x0000, 0xFF00);
  place(8, 0x0000, 0xFF00);
  place(10, 0x0000, 0x0100);
  w8(0x1053, 0x33);
  g_cpu.flag_c = 1;
  cpu_pack_flags(&g_cpu);
  uint8_t p = g_cpu.p;
  run_driver();
  EXPECT_EQ(r16(0x11A2), 0xFFFF);
  EXPECT_EQ(r8(0x1053), 0x04);
  EXPECT_EQ(r8(0x0B04), 0x88);
  EXPECT_EQ(r8(0x0B08), 0x88);
  EXPECT_EQ(r8(0x0B0A), 0x80);
  EXPECT_EQ(r16(0x11AA), 0x0000 + 0x0020 * 0x0020);
  EXPECT_EQ(r16(0x0014), 0x0000);
  EXPECT_EQ(r16(0x0016), 0x0080);
  cpu_pack_flags(&g_cpu);
  EXPECT_EQ(g_cpu.p, p) << "P restored";
}

}  // namespace

namespace {

TEST_F(ViewProjectionTest, DistanceCycles) {
  // $D978: BPL (2) +1 taken, LSR x3 (6) CMP #$0100 (3) RTS (6); negative: EOR (3) INC (2).
  g_cpu.flag_m = 0;
  g_cpu.flag_x = 1;
  g_cpu.a = 0x0100;
  g_cpu.flag_n = 0;
  EXPECT_EQ(cycles_of(bank_00_D978_M0X1), 18u);
  EXPECT_EQ(g_cpu.a, 0x0020);
  g_cpu.a = 0xFF00;
  g_cpu.flag_n = 1;
  EXPECT_EQ(cycles_of(bank_00_D978_M0X1), 22u);
  EXPECT_EQ(g_cpu.a, 0x0020);
  // $D985: SEP (3) STA (4) STA (4) NOP x3 (6) REP (3) LDA $4216 (5) RTS (6).
  g_cpu.a = 0x1213;
  EXPECT_EQ(cycles_of(bank_00_D985_M0X1), 31u);
  EXPECT_EQ(g_cpu.a, 0x13 * 0x13);
  // $D952 with both quotients in range: [$D952] 14, $D978 18, BCS 2, JSR 6, $D985 31, STA $08 4,
  // [$D961] 11, $D978 18, BCS JSR 8, $D985 31, CLC ADC BCC 8 + 1 taken, STA RTS 12.
  w16(0x1172, 0x0100);
  w16(0x1182, 0x0200);
  g_cpu.x = 2;
  EXPECT_EQ(cycles_of(bank_00_D952_M0X1), 14u + 18 + 2 + 6 + 31 + 4 + 11 + 18 + 8 + 31 + 9 + 12);
  EXPECT_EQ(r16(0x11A2), 0x20 * 0x20 + 0x40 * 0x40);
}

}  // namespace
