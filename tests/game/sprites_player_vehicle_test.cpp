// The player's vehicle sprite (entries 64-71, $0D80/$0D81): a scripted run of pose values
// through every form, the form latch's enter/continue decisions, the centre figure, and the
// block writers it calls (copiers, group loaders, positioner, vertical follow).
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"
#include "tests/game/service_call.h"

namespace {

enum : uint32_t { kOam = 0x7E0300 };

// The block as the steps of the routine leave it, worked out from the fixture's records.
struct VehicleBlock {
  uint8_t oam[32];
  uint8_t high[2];
  static uint8_t rec(uint16_t r, int b) { return gh_peek(0x7E0000 | (uint16_t)(r + b)); }
  void full(uint16_t r, int offset, int count, uint8_t sx, uint8_t sy, uint8_t lift) {
    for (int i = 0; i < count; i++, r += 4) {
      uint8_t *e = oam + offset + 4 * i;
      int s = rec(r, 1) + lift;
      e[0] = (uint8_t)(rec(r, 0) + sx);
      e[1] = (uint8_t)((s & 0xFF) + sy + (s > 0xFF));
      e[2] = rec(r, 2);
      e[3] = rec(r, 3);
    }
  }
  void tiles(uint16_t r, int offset, int count) {
    for (int i = 0; i < count; i++, r += 4) {
      oam[offset + 4 * i + 2] = rec(r, 2);
      oam[offset + 4 * i + 3] = rec(r, 3);
    }
  }
  void follow(uint8_t delta) {
    for (int i = 0; i < 8; i++) oam[4 * i + 1] = (uint8_t)(oam[4 * i + 1] + delta);
  }
  void expect_eq() const {
    for (int i = 0; i < 32; i++) EXPECT_EQ(gh_peek(kOam + i), oam[i]) << "entry " << 64 + i / 4 << " byte " << i % 4;
    EXPECT_EQ(gh_peek(0x7E0D80), high[0]);
    EXPECT_EQ(gh_peek(0x7E0D81), high[1]);
  }
};

struct PlayerSpriteTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
    gh_put(0x00, 0xF584, {0x60, 0x70, 0x80});   // centre rows' Y
    gh_put(0x00, 0xF610, {0x01, 0x02, 0xF0, 0x04});  // lift per machine
    // Record-set offsets: form $40 n = 0, 1; form $80 k = 0-3 (k = 3 is the word at $F7D4).
    gh_put(0x00, 0xF7CA, {0x00, 0x00, 0x20, 0x00, 0x40, 0x00, 0x60, 0x00, 0x70, 0x00, 0x00, 0x01});
    for (int i = 0; i < 14; i++) gh_put_byte(0x00, (uint16_t)(0xECB9 + i), (uint8_t)(0xF0 + i));
    // Records $1C00-$1DFF: distinct bytes.
    for (int a = 0x1C00; a < 0x1E00; a++) gh_poke(0x7E0000 | a, {(uint8_t)((a - 0x1C00) * 3 + (a >> 8))});
    // Composite layout: pose A 3 records to entries 69-71, pose B 2 to 64-65, fixed 3 to 66-68.
    gh_poke(0x7E11E0, {3, 2, 3, 6, 0x00, 0x00, 0x14, 0x00, 0x08, 0x00});
    gh_poke(0x7E11EA, {0x00, 0x0C, 0x18, 0x24, 0x30, 0x3C, 0x48});
    gh_poke(0x7E11F1, {0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18});
    gh_poke(0x7E0C41, {0x06});
    for (int i = 0; i < 32; i++) gh_poke(kOam + i, {(uint8_t)(0x40 + i)});
    gh_poke(0x7E0D80, {0x11, 0x22});
    gh_poke(0x7E001A, {0x60});
  }
  static void snapshot(VehicleBlock &b) {
    for (int i = 0; i < 32; i++) b.oam[i] = gh_peek(kOam + i);
    b.high[0] = gh_peek(0x7E0D80);
    b.high[1] = gh_peek(0x7E0D81);
  }
  // One pass of the sprite: pose values and screen Y in, $10F1 := screen Y after, as the
  // vehicle sprite pass does.
  static void frame(uint8_t dd, uint8_t de, uint8_t sy) {
    gh_poke(0x7E00DD, {dd, de});
    gh_poke(0x7E001C, {sy});
    handler_state();
    uint64_t hits = interp_tier_hit_count();
    GhStateGuard g;
    ASSERT_EQ(jsr_call(bank_00_F4E9_M1X1), 0);
    // The block, its high bits, the latch cells and the direct-page scratch; nothing else.
    g.expect_only({gh_wram(0x0300, 0x031F), gh_wram(0x0D80, 0x0D81), gh_wram(0x10F0), gh_wram(0x10F2, 0x10F4),
                   gh_wram(0x0000), gh_wram(0x0002), gh_wram(0x0004), gh_wram(0x0010), gh_wram(0x0012)});
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
  static void next_frame(uint8_t sy) { gh_poke(0x7E10F1, {sy}); }
};

TEST_F(PlayerSpriteTest, EightFramesThroughEveryForm) {
  gh_poke(0x7E0052, {2});
  gh_poke(0x7E10F1, {0x80});
  VehicleBlock b;
  snapshot(b);
  struct Latch {
    uint8_t form, pose_a, pose_b, x_flag;
  };
  auto expect_latch = [](Latch l) {
    EXPECT_EQ(gh_peek(0x7E10F0), l.form);
    EXPECT_EQ(gh_peek(0x7E10F2), l.pose_a);
    EXPECT_EQ(gh_peek(0x7E10F3), l.pose_b);
    EXPECT_EQ(g_cpu.flag_x, l.x_flag);
  };

  // 1: DE bit 7, form $20 entered: the eight records at $1CC0, high bits $AA/$AA, no follow.
  SCOPED_TRACE("frame 1");
  frame(0x05, 0x80, 0x80);
  b.full(0x1CC0, 0, 8, 0x60, 0x80, 0);
  b.high[0] = b.high[1] = 0xAA;
  b.expect_eq();
  expect_latch({0x20, 0x00, 0x00, 0});
  next_frame(0x80);

  // 2: still form $20 (DD ignored): the block follows the player 3 lines down.
  SCOPED_TRACE("frame 2");
  frame(0x07, 0x80, 0x83);
  b.follow(3);
  b.expect_eq();
  expect_latch({0x20, 0x00, 0x00, 1});
  next_frame(0x83);

  // 3: DD $81, form $40 entered: set n = 1 at $1CA0, $AA/$5A, follow 2, machine 2's extra
  // sprite facing left (DD bit 0 set).
  SCOPED_TRACE("frame 3");
  frame(0x81, 0x00, 0x85);
  b.full(0x1CA0, 0, 8, 0x60, 0x85, 0);
  b.high[0] = 0xAA;
  b.follow(2);
  b.high[1] = 0x4A;
  const uint8_t extra_left[4] = {0x70, 0x5F, 0x04, 0x77};
  for (int i = 0; i < 4; i++) b.oam[24 + i] = extra_left[i];
  b.expect_eq();
  expect_latch({0x40, 0x81, 0x00, 1});
  next_frame(0x85);

  // 4: DD unchanged: only the follow, 6 lines up (delta $FA), the extra sprite with it.
  SCOPED_TRACE("frame 4");
  frame(0x81, 0x00, 0x7F);
  b.follow(0xFA);
  b.expect_eq();
  expect_latch({0x40, 0x81, 0x00, 1});
  next_frame(0x7F);

  // 5: DD $80: tiles of set n = 0 ($1C80), follow 0, the extra sprite facing right.
  SCOPED_TRACE("frame 5");
  frame(0x80, 0x00, 0x7F);
  b.tiles(0x1C80, 0, 8);
  const uint8_t extra_right[4] = {0x88, 0x59, 0x04, 0x37};
  for (int i = 0; i < 4; i++) b.oam[24 + i] = extra_right[i];
  b.expect_eq();
  expect_latch({0x40, 0x80, 0x00, 1});
  next_frame(0x7F);

  // 6: DD $0A, form $80 entered with k = 3 ($1D00) and machine 2's lift $F0: six records
  // ($11E3), entries 70-71 kept; machine 2 is even: $AA/$0A.
  SCOPED_TRACE("frame 6");
  frame(0x0A, 0x00, 0x90);
  b.full(0x1D00, 0, 6, 0x60, 0x90, 0xF0);
  b.high[0] = 0xAA;
  b.high[1] = 0x0A;
  b.expect_eq();
  expect_latch({0x80, 0x0A, 0x00, 0});
  EXPECT_EQ(gh_peek(0x7E0010), 0xF0);
  next_frame(0x90);

  // 7: DD 3, DE 2, the composite form entered: fixed group tiles ($1D6C to entries 66-68),
  // pose A 3 ($1CEC to 69-71), pose B 2 ($1D58 to 64-65), all eight positions, $AA/$5A;
  // $10F2/$10F3 keep the earlier values.
  SCOPED_TRACE("frame 7");
  frame(0x03, 0x02, 0x88);
  b.tiles(0x1D6C, 8, 3);
  b.tiles(0x1CEC, 20, 3);
  b.tiles(0x1D58, 0, 2);
  for (int i = 0; i < 8; i++) {
    b.oam[4 * i] = (uint8_t)(0x60 + 0xF0 + i);
    b.oam[4 * i + 1] = (uint8_t)(0x88 + 0xF6 + i);
  }
  b.high[0] = 0xAA;
  b.high[1] = 0x5A;
  b.expect_eq();
  expect_latch({0x00, 0x0A, 0x00, 1});
  EXPECT_EQ(gh_peek(0x7E0010), 0x00);
  next_frame(0x88);

  // 8: the same pose values, which differ from the stored ones: both pose groups re-copied
  // (their records changed here to show it), then the follow.
  SCOPED_TRACE("frame 8");
  for (int i = 0; i < 12; i++) gh_poke(0x7E1CEC + i, {(uint8_t)(0xA0 + i)});
  for (int i = 0; i < 8; i++) gh_poke(0x7E1D58 + i, {(uint8_t)(0xB0 + i)});
  frame(0x03, 0x02, 0x8A);
  b.tiles(0x1CEC, 20, 3);
  b.tiles(0x1D58, 0, 2);
  b.follow(2);
  b.expect_eq();
  expect_latch({0x00, 0x03, 0x02, 1});
}

TEST_F(PlayerSpriteTest, FormAndRecordSetByPoseValues) {
  struct Case {
    const char *name;
    uint8_t dd, de, machine;
    uint16_t records;
    int count;
    uint8_t lift, high1, latch;
  } cases[] = {
      {"DE bit 7 wins over DD bit 7", 0x83, 0x81, 0, 0x1CC0, 8, 0, 0xAA, 0x20},
      {"DD $80: the first word", 0x80, 0x00, 0, 0x1C80, 8, 0, 0x5A, 0x40},
      {"DD 0: k 0 with lift", 0x00, 0x00, 1, 0x1C40, 6, 0x02, 0x5A, 0x80},
      {"DD 1: k 1 without lift", 0x01, 0x00, 0, 0x1C60, 6, 0, 0x0A, 0x80},
      {"DD 9: k 2 without lift", 0x09, 0x00, 3, 0x1C70, 6, 0, 0x5A, 0x80},
      {"DD $7F: k 3 with lift", 0x7F, 0x00, 3, 0x1D00, 6, 0x04, 0x5A, 0x80},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    gh_poke(0x7E0052, {c.machine});
    gh_poke(0x7E10F1, {0x50});
    gh_poke(0x7E10F0, {0x00});  // composite latched before: every form is entered
    VehicleBlock b;
    snapshot(b);
    frame(c.dd, c.de, 0x50);
    b.full(c.records, 0, c.count, 0x60, 0x50, c.lift);
    b.high[0] = 0xAA;
    b.high[1] = c.high1;
    b.expect_eq();
    EXPECT_EQ(gh_peek(0x7E10F0), c.latch);
    EXPECT_EQ(gh_peek(0x7E0012), 0) << "the copier counts DP $12 down";
  }
}

TEST_F(PlayerSpriteTest, FormEightyContinuesByThePoseValue) {
  gh_poke(0x7E0052, {1});
  gh_poke(0x7E10F0, {0x80, 0x70, 0x0A});
  // Same DD: the follow alone (10 lines down).
  VehicleBlock b;
  snapshot(b);
  frame(0x0A, 0x00, 0x7A);
  b.follow(0x0A);
  b.expect_eq();
  // DD changed within k = 3: the whole set again at the new position, no follow, high bits
  // kept.
  gh_poke(0x7E10F1, {0x7A});
  frame(0x0B, 0x00, 0x7C);
  b.full(0x1D00, 0, 6, 0x60, 0x7C, 0x02);  // machine 1's lift
  b.expect_eq();
  EXPECT_EQ(gh_peek(0x7E10F2), 0x0B);
  EXPECT_EQ(gh_peek(0x7E10F0), 0x80);
  EXPECT_EQ(g_cpu.flag_x, 0);
}

TEST_F(PlayerSpriteTest, CentreFigureFollowsTheCounterAndSteering) {
  struct Case {
    uint8_t counter, steer;
    uint8_t next, line;
    uint8_t tile66, tile69, attr66, attr69;
  } cases[] = {
      {0, 0, 1, 1, 0x08, 0x08, 0x3D, 0x7D},
      {1, 1, 2, 0, 0x10, 0x11, 0x3D, 0x3D},
      {2, 2, 0, 0, 0x11, 0x10, 0x7D, 0x7D},
      {7, 3, 0, 0, 0x10, 0x11, 0x3D, 0x3D},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.counter);
    TearDown();
    SetUp();
    gh_poke(0x7E0F50, {0x01, 0x02});
    gh_poke(0x7E10F0, {0x40, 0x33, 0x44, 0x55, c.counter});
    gh_poke(0x7E0B10, {c.steer});
    VehicleBlock b;
    snapshot(b);
    frame(0x81, 0x80, 0x50);
    for (int i = 0; i < 3; i++) {
      const uint8_t left[4] = {0x78, (uint8_t)(0x60 + 0x10 * i + c.line), (uint8_t)(6 + i), 0x3D};
      const uint8_t right[4] = {0x80, (uint8_t)(0x60 + 0x10 * i + c.line), (uint8_t)(6 + i), 0x7D};
      for (int k = 0; k < 4; k++) {
        b.oam[4 * i + k] = left[k];
        b.oam[12 + 4 * i + k] = right[k];
      }
    }
    b.oam[10] = c.tile66;
    b.oam[22] = c.tile69;
    b.oam[11] = c.attr66;
    b.oam[23] = c.attr69;
    b.high[0] = 0x00;
    b.high[1] = 0x50;
    b.expect_eq();
    EXPECT_EQ(gh_peek(0x7E10F4), c.next);
    EXPECT_EQ(gh_peek(0x7E0004), c.line);
    EXPECT_EQ(gh_peek(0x7E10F0), 0x40);
    EXPECT_EQ(gh_peek(0x7E10F2), 0x44);
    EXPECT_EQ(gh_peek(0x7E10F3), 0x55);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

TEST_F(PlayerSpriteTest, LatchIsKeptFromOneRaceToTheNext) {
  // A race that ended in form $40 leaves the latch; the next race's first frame in form $40
  // with the same pose value therefore only follows and does not draw the set.
  gh_poke(0x7E10F0, {0x40, 0x50, 0x81});
  VehicleBlock b;
  snapshot(b);
  frame(0x81, 0x00, 0x50);
  b.expect_eq();
  // After power-on (latch 0) the composite form is taken as already drawn: only the changed
  // pose groups are copied.
  TearDown();
  SetUp();
  gh_poke(0x7E10F1, {0x50});
  snapshot(b);
  frame(0x02, 0x00, 0x50);
  b.tiles(0x1CE0, 20, 3);  // pose A 2: offset byte $11EA = 0
  b.expect_eq();
  EXPECT_EQ(gh_peek(0x7E10F2), 0x02);
  EXPECT_EQ(gh_peek(0x7E10F3), 0x00);
}

TEST_F(PlayerSpriteTest, CallsTheBlockWritersInOrder) {
  typedef std::vector<std::string> Calls;
  struct Case {
    const char *name;
    uint8_t latch, last_a, last_b, dd, de, machine;
    Calls calls;
  } cases[] = {
      {"composite entered", 0x80, 0x03, 0x02, 0x03, 0x02, 0,
       {"bank_00_F6FB_M1X1", "bank_00_F6DC_M1X1", "bank_00_F6BA_M1X1", "bank_00_F753_M1X1",
        "bank_00_F67A_M1X1"}},
      {"composite, both poses changed", 0x00, 0x04, 0x01, 0x03, 0x02, 0,
       {"bank_00_F6DC_M1X1", "bank_00_F6BA_M1X1", "bank_00_F778_M1X1"}},
      {"composite, pose B changed", 0x00, 0x03, 0x01, 0x03, 0x02, 0,
       {"bank_00_F6BA_M1X1", "bank_00_F778_M1X1"}},
      {"form $40 entered", 0x00, 0x00, 0x00, 0x81, 0x00, 2,
       {"bank_00_F70D_M1X0", "bank_00_F67A_M1X0", "bank_00_F778_M1X0"}},
      {"form $40, pose changed", 0x40, 0x82, 0x00, 0x81, 0x00, 0,
       {"bank_00_F738_M1X0", "bank_00_F778_M1X0"}},
      {"form $80 entered, odd machine", 0x20, 0x00, 0x00, 0x00, 0x00, 3,
       {"bank_00_F70D_M1X0", "bank_00_F67A_M1X0"}},
      {"form $80 entered, even machine", 0x20, 0x00, 0x00, 0x00, 0x00, 2, {"bank_00_F70D_M1X0"}},
      {"form $80, pose changed", 0x80, 0x0A, 0x00, 0x0B, 0x00, 0, {"bank_00_F70D_M1X0"}},
      {"form $80, same pose", 0x80, 0x0B, 0x00, 0x0B, 0x00, 0, {"bank_00_F778_M1X0"}},
      {"form $20 entered", 0x80, 0x00, 0x00, 0x00, 0x80, 0, {"bank_00_F70D_M1X0"}},
      {"form $20 again", 0x20, 0x00, 0x00, 0x00, 0x80, 0, {"bank_00_F778_M1X0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    stub_all({0x00F6FB, 0x00F6DC, 0x00F6BA, 0x00F753, 0x00F67A, 0x00F778, 0x00F70D, 0x00F738});
    gh_poke(0x7E10F0, {c.latch, 0x50, c.last_a, c.last_b});
    gh_poke(0x7E0052, {c.machine});
    gh_record(true);
    frame(c.dd, c.de, 0x50);
    EXPECT_EQ(stub_calls(), c.calls);
  }
}

// ---- the block writers on their own ----

struct BlockWritersTest : PlayerSpriteTest {};

TEST_F(BlockWritersTest, FullCopyCarriesTheLiftIntoTheLine) {
  gh_poke(0x7E1C00, {0x10, 0x20, 0x30, 0x40, 0xF0, 0xF8, 0x31, 0x41});
  gh_poke(0x7E0010, {0x10, 0x00, 2});
  gh_poke(0x7E001A, {0x20, 0x00, 0x08});
  set_widths(1, 0);
  g_cpu.x = 0x1C00;
  g_cpu.y = 0x0008;
  uint64_t c0 = g_cpu.cycles;
  GhStateGuard g;
  ASSERT_EQ(jsr_call(bank_00_F70D_M1X0), 0);
  g.expect_only({gh_wram(0x0308, 0x030F), gh_wram(0x0012)});
  // 56 (first record) + 19 (next) + 56 + BEQ taken (1) + RTS (6) = 138
  EXPECT_EQ(g_cpu.cycles - c0, 138u);
  const uint8_t want[8] = {0x30, 0x38, 0x30, 0x40, 0x10, 0x11, 0x31, 0x41};
  for (int i = 0; i < 8; i++) EXPECT_EQ(gh_peek(kOam + 8 + i), want[i]) << i;
  EXPECT_EQ(gh_peek(kOam + 16), 0x50) << "the next entry untouched";
  EXPECT_EQ(gh_peek(0x7E0012), 0);
  EXPECT_EQ(g_cpu.x, 0x1C04);
  EXPECT_EQ(g_cpu.y, 0x000C);
  EXPECT_EQ(g_cpu.flag_x, 0);
}

TEST_F(BlockWritersTest, CopiesStayInsideTheBlock) {
  struct Case {
    ZevazeFn *fn;
    uint16_t offset;
    uint8_t count;
    int first, last;  // entries written
  } cases[] = {
      {bank_00_F70D_M1X0, 0x0018, 5, 6, 7},
      {bank_00_F738_M1X0, 0x0000, 0xFF, 0, 7},
      {bank_00_F70D_M1X0, 0x0000, 0, -1, -1},
      {bank_00_F738_M1X0, 0x0020, 3, -1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.offset * 256 + c.count);
    TearDown();
    SetUp();
    for (int i = 0; i < 8; i++) gh_poke(0x7E0320 + i, {0xCC});
    gh_poke(0x7E0012, {c.count});
    set_widths(1, 0);
    g_cpu.x = 0x1C00;
    g_cpu.y = c.offset;
    ASSERT_EQ(jsr_call(c.fn), 0);
    for (int e = 0; e < 8; e++) {
      bool written = c.first >= 0 && e >= c.first && e <= c.last;
      uint8_t tile = written ? VehicleBlock::rec((uint16_t)(0x1C00 + 4 * (e - c.first)), 2) : (uint8_t)(0x40 + 4 * e + 2);
      EXPECT_EQ(gh_peek(kOam + 4 * e + 2), tile) << e;
    }
    for (int i = 0; i < 8; i++) EXPECT_EQ(gh_peek(0x7E0320 + i), 0xCC) << "past entry 71";
    EXPECT_EQ(gh_peek(0x7E0012), 0);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

TEST_F(BlockWritersTest, PoseBWithoutAGroupLeavesEverything) {
  gh_poke(0x7E11E1, {0});
  gh_poke(0x7E0012, {0x77});
  set_widths(1, 0);
  g_cpu.x = 0x1234;
  GhStateGuard g;
  ASSERT_EQ(jsr_call(bank_00_F6BA_M1X0), 0);
  g.expect_only({});
  EXPECT_EQ(gh_peek(0x7E0012), 0x77);
  for (int i = 0; i < 32; i++) EXPECT_EQ(gh_peek(kOam + i), 0x40 + i);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

TEST_F(BlockWritersTest, GroupLoadersEndInTheTileCopyWithSixteenBitIndex) {
  struct Case {
    const char *name;
    ZevazeFn *fn;
    uint8_t mx;
    uint16_t records, offset;
    int count;
  } cases[] = {
      {"fixed", bank_00_F6FB_M1X1, 1, 0x1D6C, 0x08, 3},
      {"fixed from 16-bit", bank_00_F6FB_M1X0, 0, 0x1D6C, 0x08, 3},
      {"pose A 5", bank_00_F6DC_M1X1, 1, 0x1CE0 + 0x24, 0x14, 3},
      {"pose A 5 from 16-bit", bank_00_F6DC_M1X0, 0, 0x1CE0 + 0x24, 0x14, 3},
      {"pose B 6", bank_00_F6BA_M1X1, 1, 0x1D50 + 0x18, 0x00, 2},
      {"pose B 6 from 16-bit", bank_00_F6BA_M1X0, 0, 0x1D50 + 0x18, 0x00, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    gh_poke(0x7E00DD, {5, 6});
    VehicleBlock b;
    snapshot(b);
    set_widths(1, c.mx);
    GhStateGuard g;
    ASSERT_EQ(jsr_call(c.fn), 0);
    g.expect_only({gh_wram(0x0300u + c.offset, 0x0300u + c.offset + 4 * c.count - 1), gh_wram(0x0012)});
    b.tiles(c.records, c.offset, c.count);
    b.expect_eq();
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 0);
    EXPECT_EQ(g_cpu.x, c.records + 4 * (c.count - 1));
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

TEST_F(BlockWritersTest, PositionsFollowAndHighBits) {
  // Positioner: overlapping offset tables, the lift's carry.
  gh_poke(0x7E0010, {0x20});
  gh_poke(0x7E001A, {0x08, 0x00, 0xF0});
  set_widths(1, 0);
  {
    GhStateGuard g;
    ASSERT_EQ(jsr_call(bank_00_F753_M1X0), 0);
    g.expect_only({gh_wram(0x0300, 0x031F)});
    for (int i = 0; i < 8; i++) {
      EXPECT_EQ(g.find_store(kOam + 4 * i + 2), -1) << "tiles not stored";
      EXPECT_EQ(g.find_store(kOam + 4 * i + 3), -1) << "attributes not stored";
    }
  }
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(gh_peek(kOam + 4 * i), (uint8_t)(0x08 + 0xF0 + i)) << i;
    // $F0 + $20 = $110: $10 + Y offset + 1.
    EXPECT_EQ(gh_peek(kOam + 4 * i + 1), (uint8_t)(0x10 + 0xF6 + i + 1)) << i;
    EXPECT_EQ(gh_peek(kOam + 4 * i + 2), 0x40 + 4 * i + 2);
  }
  EXPECT_EQ(g_cpu.flag_x, 1);
  // Vertical follow: delta above $7F moves up; DP $00 keeps it; $10F1 untouched.
  gh_poke(0x7E10F1, {0x30});
  gh_poke(0x7E001C, {0x20});
  VehicleBlock b;
  snapshot(b);
  set_widths(1, 0);
  {
    GhStateGuard g;
    ASSERT_EQ(jsr_call(bank_00_F778_M1X0), 0);
    g.expect_only({gh_wram(0x0301, 0x031D), gh_wram(0x0000)});
    for (int i = 0; i < 8; i++) EXPECT_EQ(g.find_store(kOam + 4 * i), -1) << "X bytes not stored";
  }
  b.follow(0xF0);
  b.expect_eq();
  EXPECT_EQ(gh_peek(0x7E0000), 0xF0);
  EXPECT_EQ(gh_peek(0x7E10F1), 0x30);
  EXPECT_EQ(g_cpu.flag_x, 1);
  // High bits: widths unchanged.
  for (uint8_t x : {0, 1}) {
    set_widths(1, x);
    uint64_t c0 = g_cpu.cycles;
    GhStateGuard g;
    ASSERT_EQ(jsr_call(x ? bank_00_F67A_M1X1 : bank_00_F67A_M1X0), 0);
    g.expect_only({gh_wram(0x0D80, 0x0D81)});
    // LDA # (2) STA abs (4) LDA # (2) STA abs (4) RTS (6) = 18
    EXPECT_EQ(g_cpu.cycles - c0, 18u);
    EXPECT_EQ(gh_peek16(0x7E0D80), 0x5AAA);
    EXPECT_EQ(g_cpu.flag_x, x);
  }
}

// Cycles of the exact copiers and the fixed-group loader, from their lists: a full record 56,
// a tile record 25, 19 between records (four INX, four INY, BRA), the last DEC's BEQ taken (1)
// and RTS (6); the loader REP LDX# LDY SEP LDA STA JMP = 24 before the tile copy. Each changes
// the entries it copies and DP $12 only.
TEST_F(BlockWritersTest, ExactCopierCycles) {
  const struct {
    const char *name;
    ZevazeFn *fn;
    uint8_t x, count;
    uint16_t offset;
    uint64_t cycles;
  } rows[] = {
      {"full copy, one record", bank_00_F70D_M1X0, 0, 1, 0x0004, 56 + 1 + 6},
      {"full copy, three records", bank_00_F70D_M1X0, 0, 3, 0x0004, 3 * 56 + 2 * 19 + 1 + 6},
      {"tile copy, one record", bank_00_F738_M1X0, 0, 1, 0x0004, 25 + 1 + 6},
      {"tile copy, four records", bank_00_F738_M1X0, 0, 4, 0x0004, 4 * 25 + 3 * 19 + 1 + 6},
      {"fixed group, three records", bank_00_F6FB_M1X1, 1, 0, 0x0008, 24 + 3 * 25 + 2 * 19 + 1 + 6},
      {"fixed group from 16-bit", bank_00_F6FB_M1X0, 0, 0, 0x0008, 24 + 3 * 25 + 2 * 19 + 1 + 6},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    gh_poke(0x7E0012, {r.count});
    set_widths(1, r.x);
    g_cpu.x = 0x1C00;
    g_cpu.y = r.offset;
    int n = r.count ? r.count : 3;
    GhStateGuard g;
    EXPECT_EQ(cycles_of(r.fn), r.cycles);
    g.expect_only({gh_wram(0x0300u + r.offset, 0x0300u + r.offset + 4 * n - 1), gh_wram(0x0012)});
  }
}

}  // namespace
