// Sprite graphics of the race screen: the tile upload requests (staging buffer, the queue entry
// that replaces the queue, what reaches VRAM through the V-blank drain), the vehicle graphics
// DMA through the console's DMA channel into VRAM, and the fixed race sprites.
#include <vector>

#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/routine_calls.h"

namespace {

// Fixture for the tile-upload, vehicle DMA and fixed-sprite tests. Its SetUp seeds ROM and the
// staging buffer so each check can tell which bytes the routine under test wrote.
struct TileUploadTest : ServiceTest {
  void SetUp() override {
    ServiceTest::SetUp();
    // Tile set: byte i of tile n is (16n + i) XOR $A5, so a wrong tile or offset shows.
    for (int n = 0; n < 48; n++)
      for (int i = 0; i < 16; i++) gh_put_byte(0x0E, (uint16_t)(0xDE00 + 16 * n + i), (uint8_t)((16 * n + i) ^ 0xA5));
    // The 32-byte staging buffer at $0480 starts as $77, so any byte the routine skips stays $77
    // and fails the staged_tile comparison.
    for (int i = 0; i < 32; i++) gh_poke(0x7E0480 + i, {0x77});
    // Sets 8-bit accumulator and index widths as the default; each test sets its own widths before
    // the call.
    set_mx(1, 1);
  }
  static std::vector<int> staging() {
    std::vector<int> v;
    for (int i = 0; i < 32; i++) v.push_back(gh_peek(0x7E0480 + i));
    return v;
  }
  // Expected staging contents for tile n: its 16 ROM bytes followed by 16 zeros. For tile 3, byte
  // 0 is 48 XOR $A5 = $95.
  static std::vector<int> staged_tile(int n) {
    std::vector<int> v;
    for (int i = 0; i < 16; i++) v.push_back(((16 * n + i) ^ 0xA5) & 0xFF);
    for (int i = 0; i < 16; i++) v.push_back(0);
    return v;
  }
  // Reads the queue entry as four 16-bit words, from $0420 to $0426 in that order.
  static std::vector<int> queue_entry() {
    return {gh_peek16(0x7E0420), gh_peek16(0x7E0422), gh_peek16(0x7E0424), gh_peek16(0x7E0426)};
  }
  // Packs the separate flag fields into P, so one comparison of the whole status also covers the
  // width, carry and decimal flags.
  static uint8_t packed_p() {
    cpu_pack_flags(&g_cpu);
    return g_cpu.p;
  }
};

TEST_F(TileUploadTest, CountTileRequestStagesTheTileAndReplacesTheQueue) {
  const struct {
    ZevazeFn *fn;
    uint8_t m, x;
    uint16_t x_after;
  } rows[] = {{bank_00_B0C8_M0X0, 0, 0, 0x0040}, {bank_00_B0C8_M0X1, 0, 1, 0x0040}, {bank_00_B0C8_M1X1, 1, 1, 0x0040}};
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << "M" << (int)r.m << "X" << (int)r.x);
    gh_poke(0x7E0059, {3, 0xEE});  // DP $5A is not part of the count
    // The count is 1 after the call, not 3, so the request replaces the queue instead of appending
    // to it.
    gh_poke(0x7E009F, {2});        // two entries queued earlier in the frame
    set_mx(r.m, r.x);
    g_cpu.flag_d = 1;
    g_cpu.flag_c = 1;
    uint8_t p = packed_p();
    GhStateGuard g;
    cycles_of(r.fn);
    // Fails if the routine stored anything outside the staging buffer, the queue entry and the
    // count byte.
    g.expect_only({gh_wram(0x0480, 0x049F), gh_wram(0x0420, 0x0427), gh_wram(0x009F)});
    EXPECT_EQ(staging(), staged_tile(3));
    // The entry holds VRAM $5BC0, source $0480, a zero word and a length of $20 bytes.
    EXPECT_EQ(queue_entry(), (std::vector<int>{0x5BC0, 0x0480, 0x0000, 0x0020}));
    EXPECT_EQ(gh_peek(0x7E009F), 1);
    EXPECT_EQ(g_cpu.a, 0x0001);
    EXPECT_EQ(g_cpu.x, r.x_after);
    EXPECT_EQ(g_cpu.y, 0x0020);
    EXPECT_EQ(packed_p(), p) << "widths, carry and the decimal flag back";
  }
}

TEST_F(TileUploadTest, IndexedRequestUsesTheLowByteOfA) {
  const struct {
    uint8_t m;
    uint16_t a;
    int tile;
    uint16_t vram;
  } rows[] = {{0, 0x0105, 5, 0x5450}, {1, 0xFF2C, 44, 0x56C0}, {0, 0x0000, 0, 0x5400}};
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "A " << r.a);
    set_mx(r.m, r.m ? 1 : 0);
    g_cpu.a = r.a;
    GhStateGuard g;
    cycles_of(r.m ? bank_00_B0DD_M1X1 : bank_00_B0DD_M0X0);
    g.expect_only({gh_wram(0x0480, 0x049F), gh_wram(0x0420, 0x0427), gh_wram(0x009F)});
    EXPECT_EQ(staging(), staged_tile(r.tile));
    EXPECT_EQ(queue_entry(), (std::vector<int>{r.vram, 0x0480, 0x0000, 0x0020}));
    EXPECT_EQ(gh_peek(0x7E009F), 1);
    // For tile 44 this is 720 = $2D0, of which an 8-bit X keeps $D0.
    EXPECT_EQ(g_cpu.x, (16 * r.tile + 16) & (r.m ? 0xFF : 0xFFFF)) << "its low byte for 8-bit index registers";
  }
}

TEST_F(TileUploadTest, OnlyTheLaterRequestOfAFrameReachesVram) {
  gh_vram_fill(0x5BC0, 16, 0x1111);
  gh_vram_fill(0x5470, 16, 0x2222);
  // Requests tile 2 through the count request, which always targets $5BC0 as in the first test.
  gh_poke(0x7E0059, {2});
  cycles_of(bank_00_B0C8_M1X1);
  set_mx(1, 1);
  g_cpu.a = 7;
  cycles_of(bank_00_B0DD_M1X1);
  // The V-blank drain copies the one remaining queued entry into VRAM and leaves the count at
  // zero.
  nmi();
  for (int w = 0; w < 16; w++) ASSERT_EQ(gh_vram((uint16_t)(0x5BC0 + w)), 0x1111) << "dropped request, word " << w;
  for (int w = 0; w < 8; w++) {
    // Tile 7's bytes start at 112. Each VRAM word is a little-endian pair, low byte first.
    uint16_t want = (uint16_t)(((112 + 2 * w) ^ 0xA5) | ((112 + 2 * w + 1) ^ 0xA5) << 8);
    ASSERT_EQ(gh_vram((uint16_t)(0x5470 + w)), want) << w;
  }
  // The upper 16 bytes of the staging block are zero, so words 8 to 15 become zero.
  for (int w = 8; w < 16; w++) ASSERT_EQ(gh_vram((uint16_t)(0x5470 + w)), 0) << w;
  EXPECT_EQ(gh_peek(0x7E009F), 0);
}

// ---- vehicle graphics DMA ----

TEST_F(TileUploadTest, VehicleDmaLandsBothRowsInVramThroughChannelZero) {
  // Machine m's 128 bytes live in bank $08 | m, each offset by m * $40, so a wrong bank shows in
  // VRAM.
  for (uint8_t machine = 0; machine < 4; machine++) {
    for (int i = 0; i < 128; i++) gh_put_byte((uint8_t)(0x08 | machine), (uint16_t)(0xEAA0 + i), (uint8_t)(i * 3 + machine * 0x40));
  }
  for (ZevazeFn *fn : {bank_00_B125_M0X0, bank_00_B125_M1X1}) {
    for (uint8_t machine : {2, 0}) {
      SCOPED_TRACE(testing::Message() << "machine " << (int)machine);
      // $BEEF around both destination rows exposes any word written before or after the transfers.
      gh_vram_fill(0x5C70, 0x140, 0xBEEF);
      gh_poke(0x7E0052, {machine});
      set_mx(fn == bank_00_B125_M1X1, fn == bank_00_B125_M1X1);
      g_cpu.y = 0x0033;
      g_cpu.flag_c = 1;
      uint8_t p = packed_p();
      gh_record(true);
      cycles_of(fn);
      gh_record(false);
      auto byte = [machine](int i) { return (uint8_t)(i * 3 + machine * 0x40); };
      for (int w = 0; w < 32; w++) {
        // The first 64 bytes land at $5C80 and the next 64 at $5D80, each as 32 words.
        ASSERT_EQ(gh_vram((uint16_t)(0x5C80 + w)), (uint16_t)(byte(2 * w) | byte(2 * w + 1) << 8)) << w;
        ASSERT_EQ(gh_vram((uint16_t)(0x5D80 + w)), (uint16_t)(byte(64 + 2 * w) | byte(64 + 2 * w + 1) << 8)) << w;
      }
      EXPECT_EQ(gh_vram(0x5C7F), 0xBEEF);
      EXPECT_EQ(gh_vram(0x5CA0), 0xBEEF);
      EXPECT_EQ(gh_vram(0x5D7F), 0xBEEF);
      EXPECT_EQ(gh_vram(0x5DA0), 0xBEEF);
      // Two transfers started by MDMAEN, the second without reloading the source address.
      int first = gh_find_write(0x420B, 0);
      ASSERT_GE(first, 0);
      EXPECT_GE(gh_find_write(0x420B, first + 1), 0);
      // The source address registers $4302-$4303 see two writes in total.
      EXPECT_EQ(gh_count_writes(0x4302, 0x4303), 2);
      // After the call A holds $40, X holds 1 and Y is unchanged.
      EXPECT_EQ(g_cpu.a, 0x0040);
      EXPECT_EQ(g_cpu.x, 1);
      EXPECT_EQ(g_cpu.y, 0x0033);
      EXPECT_EQ(packed_p(), p);
    }
  }
}

// ---- fixed race sprites ----

TEST_F(TileUploadTest, FixedRaceSpritesInARaceOfTypeZero) {
  // Eight bytes of the fixed sprite in bank $0B, plus a per-machine table in bank $00. Its entry
  // replaces the sprite's fourth byte, so machine 2 picks $34.
  gh_put(0x0B, 0xEC3C, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  gh_put(0x00, 0xA852, {0x30, 0x32, 0x34, 0x36});
  const struct {
    uint8_t race_type, high_before, high_after;
    bool written;
  } rows[] = {{0, 0xFF, 0x2F, true}, {0, 0x5A, 0x0A, true}, {1, 0xFF, 0xFF, false}};
  for (ZevazeFn *fn : {bank_00_B164_M0X1, bank_00_B164_M1X1}) {
    for (const auto &r : rows) {
      SCOPED_TRACE(testing::Message() << "race type " << (int)r.race_type << " high " << (int)r.high_before);
      // Filling the eight OAM bytes with $EE shows whether the routine wrote them.
      for (int i = 0; i < 8; i++) gh_poke(0x7E03F8 + i, {0xEE});
      gh_poke(0x7E041F, {r.high_before});
      gh_poke(0x7E0058, {r.race_type});
      gh_poke(0x7E0052, {2});
      set_mx(fn == bank_00_B164_M1X1, 1);
      g_cpu.y = 0x09;
      g_cpu.x = 0x0A;
      uint8_t p = packed_p();
      cycles_of(fn);
      std::vector<int> oam;
      for (int i = 0; i < 8; i++) oam.push_back(gh_peek(0x7E03F8 + i));
      if (r.written) {
        EXPECT_EQ(oam, (std::vector<int>{0x11, 0x22, 0x33, 0x34, 0x55, 0x66, 0x77, 0x88}));
        EXPECT_EQ(g_cpu.y, 2);
      } else {
        EXPECT_EQ(oam, std::vector<int>(8, 0xEE));
        EXPECT_EQ(g_cpu.y, 0x09);
      }
      EXPECT_EQ(gh_peek(0x7E041F), r.high_after);
      EXPECT_EQ(g_cpu.x, 0x0A);
      EXPECT_EQ(packed_p(), p);
    }
  }
}

}  // namespace
