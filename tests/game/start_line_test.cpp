// The start-line set-up, the 68-call countdown with the engine revving, and the start speeds.
#include <string>
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

// The engine revving outside races, reduced to its rule: B held and Y not raises the player's
// speed ($40 per call here) up to $07FF, anything else lowers it by $28 down to 0.
ZevazeResult fake_fa1c(CpuContext *ctx) {
  ZV_ENTER(0x00FA1C);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_FA1C_M1X1", ctx);
  // Bits 6-7 of A choose the branch: only $80 adds $40, capped so $07F0 becomes $07FF; $00, $40
  // and $C0 subtract $28, clamped so $0010 becomes 0.
  int speed = gh_peek16(0x000B20);
  speed = (ctx->a & 0xC0) == 0x80 ? (speed + 0x40 > 0x07FF ? 0x07FF : speed + 0x40) : (speed < 0x28 ? 0 : speed - 0x28);
  gh_poke(0x000B20, {(uint8_t)speed, (uint8_t)(speed >> 8)});
  ZV_RTS(0x00FA1C);
}
std::vector<int> s_draw_slots;
ZevazeResult fake_9d42(CpuContext *ctx) {
  ZV_ENTER(0x009D42);
  ZV_CHARGE(6);
  s_draw_slots.push_back(ctx->x);
  ZV_RTS(0x009D42);
}

struct StartLineTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    stub_all({0x0086A9, 0x00A7C7, 0x00BE45, 0x00EB52, 0x008F43, 0x00B0C8, 0x00FA66, 0x00C339, 0x00C152,
              0x00ADE4, 0x00AD35});
    gh_stub_fn(0x00FA1C, fake_fa1c);
    gh_stub_fn(0x009D42, fake_9d42);
    s_draw_slots.clear();
  }
  // Runs one routine and requires the stack back at $01FF with 8-bit A and index, so a routine
  // that unbalances either fails here before its effects are checked.
  static void call(ZevazeFn *fn) {
    handler_state();
    ASSERT_EQ(jsr_call(fn), 0);
    ASSERT_EQ(g_cpu.s, 0x01FF);
    ASSERT_EQ(g_cpu.flag_m, 1);
    ASSERT_EQ(g_cpu.flag_x, 1);
  }
};

TEST_F(StartLineTest, SetUp) {
  // Source byte i is $80 + i, distinct across the 128, so a shifted or short copy to $0600 shows
  // at once; $0680 keeping $77 proves the copy stops at 128 bytes.
  for (int i = 0; i < 128; i++) gh_put_byte(0x0F, (uint16_t)(0xCD00 + i), (uint8_t)(0x80 + i));
  gh_poke(0x000680, {0x77});
  gh_poke(0x000C60, {0xFF, 0, 0x05, 0, 0x80, 0, 0x90, 0});
  gh_poke(0x000BC0, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  gh_poke(0x0000B8, {0x40});
  gh_poke(0x000090, {2});
  gh_poke(0x000059, {0, 0x33});
  gh_poke(0x000055, {1, 0});
  gh_record(true);
  uint64_t fallbacks = interp_tier_hit_count();
  call(bank_00_8BB4_M1X1);
  EXPECT_EQ(interp_tier_hit_count(), fallbacks);
  // $EB52 appears twice in a row; the list is compared whole, so an extra or missing call also
  // fails.
  std::vector<std::string> want = {"bank_00_86A9_M1X1", "bank_00_A7C7_M1X1", "bank_00_BE45_M1X1",
                                    "bank_00_EB52_M1X1", "bank_00_EB52_M1X1", "bank_00_8F43_M1X1",
                                    "bank_00_B0C8_M1X1"};
  EXPECT_EQ(stub_calls(), want);
  for (int i = 0; i < 128; i++) EXPECT_EQ(gh_peek(0x000600 + i), 0x80 + i);
  EXPECT_EQ(gh_peek(0x000680), 0x77);
  // Start cells of slots 0-3 sit in the odd bytes from $0BC1; the even byte beside each is
  // cleared.
  uint8_t starts[] = {0x00, 0x81, 0x81, 0x91};
  for (int s = 0; s < 4; s++) {
    EXPECT_EQ(gh_peek(0x000BC1 + 2 * s), starts[s]) << s;
    EXPECT_EQ(gh_peek(0x000BC0 + 2 * s), 0) << s;
  }
  EXPECT_EQ(gh_peek(0x000BC8), 9) << "slots 4 and up untouched";
  EXPECT_EQ(gh_peek(0x00005F), 4);
  EXPECT_EQ(gh_peek(0x0000B8), 0x41);
  EXPECT_EQ(gh_peek(0x0000CD), 0x44);
  EXPECT_EQ(gh_peek(0x0000CE), 0x54);
  EXPECT_EQ(gh_peek(0x000050), 1);
  EXPECT_EQ(gh_peek(0x0000F2), 10);
  // $59/$5A go from {$00, $33} to {$FF, $00}, and $55 stays 1 while $56 becomes 1.
  EXPECT_EQ(gh_peek(0x000059), 0xFF);
  EXPECT_EQ(gh_peek(0x00005A), 0x00);
  EXPECT_EQ(gh_peek(0x000056), 1);
  EXPECT_EQ(gh_peek(0x000055), 1);
}

TEST_F(StartLineTest, CountdownEndsAtCallSixtyEightWithTheStartSpeeds) {
  gh_poke(0x0000CD, {0x44});
  gh_poke(0x000BC1, {0x00});
  gh_poke(0x000B20, {0x00, 0x00, 0x34, 0x12, 0x56, 0x34, 0x78, 0x56});
  gh_poke(0x000066, {0x80});  // B held throughout
  gh_poke(0x000055, {2, 1});
  gh_record(true);
  std::vector<int> raised_at;
  int ended_at = 0;
  // Stops at the first call after which $55 is no longer 2; the bound of 80 keeps a countdown that
  // never ends from looping forever.
  for (int n = 1; n <= 80 && !ended_at; n++) {
    uint8_t before = gh_peek(0x000BC1);
    call(bank_00_8CBD_M1X1);
    // Slot 0's cell rises every 16 calls from the fifth: 5, 21, 37, 53, ending at 4.
    if (gh_peek(0x000BC1) != before) raised_at.push_back(n);
    // Slots 1-3 must match slot 0 after every call before the last.
    for (int s = 1; s < 4 && n < 68; s++) EXPECT_EQ(gh_peek(0x000BC1 + 2 * s), gh_peek(0x000BC1)) << n;
    if (gh_peek(0x000055) != 2) ended_at = n;
  }
  EXPECT_EQ(ended_at, 68);
  EXPECT_EQ(raised_at, (std::vector<int>{5, 21, 37, 53}));
  EXPECT_EQ(gh_peek(0x000BC1), 4);
  EXPECT_EQ(gh_peek(0x000056), 0);
  EXPECT_EQ(gh_peek(0x000055), 3);
  // B is held through all 136 revving calls, so the speed climbs $40 a call to the $07FF cap; the
  // start rule then gives $0700 and sets bit 1 of $0D51.
  EXPECT_EQ(gh_peek16(0x000B20), 0x0700) << "revved to $07FF with B held";
  EXPECT_NE(gh_peek(0x000D51) & 0x02, 0);
  // Other slots keep their low byte and get $02 as high byte: $1234 becomes $0234.
  EXPECT_EQ(gh_peek16(0x000B22), 0x0234);
  EXPECT_EQ(gh_peek16(0x000B24), 0x0256);
  EXPECT_EQ(gh_peek16(0x000B26), 0x0278);
  // Per call: one $FA66, two $FA1C, eight draws; $AD35 runs only on the final call.
  EXPECT_EQ(stub_count("bank_00_FA66"), 68);
  EXPECT_EQ(stub_count("bank_00_FA1C"), 136);
  EXPECT_EQ(stub_count("bank_00_AD35"), 1);
  EXPECT_EQ(s_draw_slots.size(), 68u * 8);
  // The first call's eight draws walk X from $0E down to $00 in steps of 2.
  EXPECT_EQ(std::vector<int>(s_draw_slots.begin(), s_draw_slots.begin() + 8),
            (std::vector<int>{0x0E, 0x0C, 0x0A, 0x08, 0x06, 0x04, 0x02, 0x00}));
  // The order of one call's work.
  std::vector<std::string> calls = stub_calls();
  std::vector<std::string> last(calls.end() - 9, calls.end());
  EXPECT_EQ(last, (std::vector<std::string>{"bank_00_FA66_M1X1", "bank_00_FA1C_M1X1", "bank_00_FA1C_M1X1",
                                            "bank_00_EB52_M1X1", "bank_00_8F43_M1X1", "bank_00_C339_M1X1",
                                            "bank_00_C152_M1X1", "bank_00_ADE4_M1X1", "bank_00_AD35_M1X1"}));
}

// Slot 0 at 3 rises to 4 and slots 1-3, preset to 9, are set to the same 4; a second call from $CD
// = $30 leaves slot 0 at 4 rather than 5.
TEST_F(StartLineTest, StartCellsStopAtFour) {
  gh_poke(0x0000CD, {0x40});
  gh_poke(0x000BC1, {0x03, 0, 0x09, 0, 0x09, 0, 0x09});
  call(bank_00_8CBD_M1X1);
  for (int s = 0; s < 4; s++) EXPECT_EQ(gh_peek(0x000BC1 + 2 * s), 4) << s;
  gh_poke(0x0000CD, {0x30});
  call(bank_00_8CBD_M1X1);
  EXPECT_EQ(gh_peek(0x000BC1), 4);
}

// Start rule: exactly $07FF with bit 7 of $66 held ($80 or $C0) gives $0700 and bit 1 of $0D51;
// any other speed from $0200 up, $0A00 included, gives $0200; below $0200 gives 0.
TEST_F(StartLineTest, StartSpeeds) {
  struct Row {
    uint16_t speed;
    uint8_t held;
    uint16_t start;
    bool flag;
  } rows[] = {{0x07FF, 0x80, 0x0700, true}, {0x07FF, 0x00, 0x0200, false}, {0x07FF, 0xC0, 0x0700, true},
              {0x0700, 0x80, 0x0200, false}, {0x07FE, 0x80, 0x0200, false}, {0x06FF, 0x80, 0x0200, false},
              {0x0200, 0x00, 0x0200, false}, {0x01FF, 0x80, 0x0000, false}, {0x0000, 0x80, 0x0000, false},
              {0x0A00, 0x80, 0x0200, false}};
  for (const Row &r : rows) {
    gh_poke(0x000B20, {(uint8_t)r.speed, (uint8_t)(r.speed >> 8), 0x11, 0x05, 0x22, 0x06, 0x33, 0x07});
    gh_poke(0x000D51, {0x41});
    gh_poke(0x000066, {r.held});
    handler_state();
    // Carry is set before the call so the later check shows the routine restores P.
    g_cpu.flag_c = 1;
    ASSERT_EQ(jsr_call(bank_00_8D12_M1X1), 0);
    EXPECT_EQ(gh_peek16(0x000B20), r.start) << std::hex << r.speed << " " << (int)r.held;
    // $41 becomes $43: only bit 1 is added, the other bits kept.
    EXPECT_EQ(gh_peek(0x000D51), r.flag ? 0x43 : 0x41) << std::hex << r.speed;
    EXPECT_EQ(gh_peek16(0x000B22), 0x0211);
    EXPECT_EQ(gh_peek16(0x000B24), 0x0222);
    EXPECT_EQ(gh_peek16(0x000B26), 0x0233);
    EXPECT_EQ(g_cpu.flag_c, 1) << "P restored";
  }
}

}  // namespace
