// Machine selection and confirmation: the (cursor, buttons) table of the selection step with
// its machine, colours, scroll and sprite, the confirmation's two-way choice and its exits, the
// turn of the machine sprite every six frames and the window-table count.
#include <vector>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/stub_calls.h"

namespace {

// What the machine-sprite drawing saw: A (16-bit), X, Y and M x 2 + X.
struct MachineDraw {
  uint16_t a, x, y;
  int mx;
};
std::vector<MachineDraw> s_machine_draws;
uint16_t s_rev_a;
int s_revs;

ZevazeResult fake_draw(CpuContext *ctx) {
  ZV_ENTER(0x03801C);
  ZV_CHARGE(6);
  s_machine_draws.push_back({ctx->a, ctx->x, ctx->y, zv_mx(ctx)});
  gh_record_stub("bank_03_801C", ctx);
  ZV_RTL(0x03801C);
}
ZevazeResult fake_rev(CpuContext *ctx) {
  ZV_ENTER(0x03800E);
  ZV_CHARGE(6);
  s_rev_a = ctx->a;
  s_revs++;
  ctx->a = 0x1234;  // the engine step leaves A as it likes
  ZV_RTL(0x03800E);
}

struct MachineSelectTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    s_machine_draws.clear();
    s_revs = 0;
    gh_put(0x03, 0x867B, {0x02, 0x00, 0x03, 0x01});
    for (int m = 0; m < 4; m++)
      for (int i = 0; i < 6; i++) gh_put_byte(0x03, (uint16_t)(0x8901 + 6 * m + i), (uint8_t)(0x10 * m + i + 1));
    gh_put(0x03, 0x8AD1, {0x01, 0x02, 0x03, 0x04});
    gh_put(0x03, 0x8AD5, {0x11, 0x12, 0x13, 0x14});
    gh_put(0x03, 0x8B0A, {0x30, 0x40, 0x50, 0x60, 0xEE});
    // Row highlight tables: VRAM words and row sources, distinct.
    for (int i = 0; i < 4; i++) {
      gh_put(0x03, (uint16_t)(0x88A2 + 2 * i), {(uint8_t)(0x10 + i), 0x60});
      gh_put(0x03, (uint16_t)(0x88AA + 2 * i), {(uint8_t)(0x80 + i), 0x90});
    }
    gh_stub(0x03805B, kGhRtl);
    gh_stub_fn(0x03801C, fake_draw);
    gh_stub_fn(0x03800E, fake_rev);
    gh_stub(0x038023, kGhRtl);
    set_mx(1, 1);
  }
  static uint8_t colour_byte(int machine, int i) { return (uint8_t)(0x10 * machine + i + 1); }
};

TEST_F(MachineSelectTest, SelectionStepTable) {
  struct Row {
    const char *what;
    uint8_t cursor, pad67, pad68;
    uint8_t w_cursor;
    bool moved, confirmed;
    int sounds;
  };
  const Row rows[] = {
      {"Down at 0", 0, 0x00, 0x04, 1, true, false, 1},
      {"Up at 0", 0, 0x00, 0x08, 0, false, false, 0},
      {"Down at 3", 3, 0x00, 0x04, 3, false, false, 0},
      {"Select at 3 wraps", 3, 0x00, 0x20, 0, true, false, 1},
      {"Up at 2", 2, 0x00, 0x08, 1, true, false, 1},
      {"Select over Up", 1, 0x00, 0x28, 2, true, false, 1},
      {"Up over Down", 2, 0x00, 0x0C, 1, true, false, 1},
      {"Left and Right do nothing", 2, 0x40, 0x43, 2, false, false, 0},
      {"A over Down, no sound", 1, 0x80, 0x04, 1, false, true, 0},
      {"B confirms with a sound", 2, 0x00, 0x80, 2, false, true, 1},
      {"Start over Select", 0, 0x00, 0x30, 0, false, true, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    TearDown();
    SetUp();
    gh_poke(0x7E0052, {0x09});
    gh_poke(0x7E0055, {0x04});
    gh_poke(0x7E005A, {r.cursor});
    gh_poke(0x7E0067, {r.pad67, r.pad68});
    gh_poke(0x7E0079, {0x55, 0x55, 0x55, 0x55});
    gh_poke(0x7E009F, {0x00});
    gh_poke(0x7E00CD, {0x02, 0x03});
    gh_poke(0x7E00F0, {0x02, 0x00});
    gh_poke(0x7E0506, {0, 0, 0, 0, 0, 0, 0x77});
    gh_poke(0x7E0B20, {0x44, 0x05});
    gh_record(true);
    cycles_of(bank_03_863C_M1X1, true);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.db, 0);
    EXPECT_EQ(gh_peek(0x7E005A), r.w_cursor);
    EXPECT_EQ(sound_requests(), r.sounds);
    if (r.moved) {
      const uint8_t machine[] = {2, 0, 3, 1};
      uint8_t m = machine[r.w_cursor];
      EXPECT_EQ(gh_peek(0x7E0052), m);
      for (int i = 0; i < 6; i++) EXPECT_EQ(gh_peek(0x7E0506 + i), colour_byte(m, i)) << i;
      EXPECT_EQ(gh_peek(0x7E050C), 0x77);
      EXPECT_EQ(gh_peek16(0x7E0079), (0x01 + r.w_cursor) << 8);
      EXPECT_EQ(gh_peek16(0x7E007B), (0x11 + r.w_cursor) << 8);
      EXPECT_EQ(gh_peek(0x7E00CE), 8);
      ASSERT_EQ(s_machine_draws.size(), 1u);
      EXPECT_EQ(s_machine_draws[0].a, 0x0008);
      EXPECT_EQ(s_machine_draws[0].x, 0x34);
      EXPECT_EQ(s_machine_draws[0].y, 0x30 + 0x10 * r.w_cursor);
      EXPECT_EQ(s_machine_draws[0].mx, 1);
      // Sound first, then the sprite and the OAM block order.
      std::vector<std::string> want = {"bank_03_805B_M1X1", "bank_03_801C", "bank_03_8023_M0X1"};
      EXPECT_EQ(stub_calls(), want);
    } else {
      EXPECT_EQ(gh_peek(0x7E0052), 0x09);
      EXPECT_TRUE(s_machine_draws.empty());
      EXPECT_EQ(gh_peek(0x7E0506), 0);
    }
    if (r.confirmed) {
      EXPECT_EQ(gh_peek(0x7E00F0), 0);
      EXPECT_EQ(gh_peek(0x7E00F1), 1);
      EXPECT_EQ(gh_peek16(0x7E0B20), 0);
      EXPECT_EQ(gh_peek(0x7E00CD), 6);
      EXPECT_EQ(gh_peek(0x7E0055), 5);
      EXPECT_EQ(gh_peek(0x7E009F), 1) << "row highlight queued";
      EXPECT_EQ(gh_peek16(0x7E0420), 0x6010 + r.cursor);
    } else {
      EXPECT_EQ(gh_peek(0x7E00F0), 2);
      EXPECT_EQ(gh_peek(0x7E0055), 4);
      EXPECT_EQ(gh_peek(0x7E00CD), 2);
      EXPECT_EQ(gh_peek16(0x7E0B20), 0x0544);
      EXPECT_EQ(gh_peek(0x7E009F), 0);
    }
  }
}

TEST_F(MachineSelectTest, ConfirmationStepTable) {
  struct Row {
    const char *what;
    uint8_t f0, pad67, pad68, race_type;
    uint8_t w_f0;
    int sounds;
    int exit;  // 0 stays, 1 back, 2 go on
  };
  const Row rows[] = {
      {"Right to back", 0, 0x00, 0x01, 0, 2, 1, 0},
      {"Right at back", 2, 0x00, 0x01, 0, 2, 0, 0},
      {"Left to go on", 2, 0x00, 0x02, 0, 0, 1, 0},
      {"Left at go on", 0, 0x00, 0x02, 0, 0, 0, 0},
      {"Select from 0", 0, 0x00, 0x20, 0, 2, 1, 0},
      {"Select from 2", 2, 0x00, 0x20, 0, 0, 1, 0},
      {"Select over Left", 0, 0x00, 0x22, 0, 2, 1, 0},
      {"Right over Left", 0, 0x00, 0x03, 0, 2, 1, 0},
      {"Up and Down do nothing", 0, 0x00, 0x0C, 0, 0, 0, 0},
      {"A goes back", 2, 0x80, 0x02, 0, 2, 0, 1},
      {"Start goes on, race type 0", 0, 0x00, 0x10, 0, 0, 1, 2},
      {"A goes on, race type 1", 0, 0x80, 0x00, 1, 0, 0, 2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    TearDown();
    SetUp();
    gh_poke(0x7E0047, {0x01});
    gh_poke(0x7E0051, {0x04});
    gh_poke(0x7E0055, {0x05});
    gh_poke(0x7E0058, {r.race_type});
    gh_poke(0x7E005A, {2});
    gh_poke(0x7E005E, {0x0C});
    gh_poke(0x7E0067, {r.pad67, r.pad68});
    gh_poke(0x7E006B, {0x11, 0x00, 0x00, 0x22, 0x00, 0x00, 0x33});  // $6B, $6E, $71
    gh_poke(0x7E0075, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
    gh_poke(0x7E00CD, {0x03, 0x05});
    gh_poke(0x7E00F0, {r.f0, 0x01});
    gh_poke(0x7E0DE7, {0x10});
    gh_record(true);
    cycles_of(bank_03_8695_M1X1, true);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.db, 0);
    // The machine display frame ran first: count, turn timer, engine rev with A = $80, bit 7.
    EXPECT_EQ(gh_peek(0x7E0DE7), 0x11);
    EXPECT_EQ(s_revs, 1);
    EXPECT_EQ(s_rev_a & 0xFF, 0x80);
    EXPECT_EQ(gh_peek(0x7E0047), 0x81);
    EXPECT_EQ(gh_peek(0x7E00F0), r.w_f0);
    EXPECT_EQ(sound_requests(), r.sounds);
    EXPECT_EQ(gh_peek(0x7E009F), 1);
    switch (r.exit) {
      case 0:
        // Blinking highlight of the row of DP $F0 (frame bit 2 set: index DP $F0 + 4).
        EXPECT_EQ(gh_peek16(0x7E0422), 0x9080 + (r.w_f0 + 4) / 2);
        EXPECT_EQ(gh_peek(0x7E0055), 5);
        EXPECT_EQ(gh_peek(0x7E00CD), 2);
        EXPECT_TRUE(s_machine_draws.empty());
        break;
      case 1:
        EXPECT_EQ(gh_peek16(0x7E0422), 0x9080 + r.w_f0 / 2) << "steady highlight";
        EXPECT_EQ(gh_peek(0x7E0055), 4);
        EXPECT_EQ(gh_peek(0x7E00F1), 2);
        EXPECT_EQ(gh_peek(0x7E00CE), 8);
        ASSERT_EQ(s_machine_draws.size(), 1u);
        EXPECT_EQ(gh_peek(0x7E006B), 0x11) << "windows stay";
        break;
      case 2:
        EXPECT_EQ(gh_peek16(0x7E0422), 0x9080);
        EXPECT_EQ(gh_peek(0x7E0055), 6);
        EXPECT_EQ(gh_peek(0x7E00F1), 1);
        for (uint32_t a : {0x7E005Eu, 0x7E006Bu, 0x7E006Eu, 0x7E0071u}) EXPECT_EQ(gh_peek(a), 0) << std::hex << a;
        // $8AB6 set BG2's scroll for entry 2 before the hand-over.
        EXPECT_EQ(gh_peek16(0x7E0075), 0x0300);
        EXPECT_EQ(gh_peek16(0x7E0077), 0x1300);
        EXPECT_EQ(gh_peek16(0x7E0079), r.race_type == 0 ? 0x0100 : 0x0000);
        EXPECT_EQ(gh_peek16(0x7E007B), 0x0000);
        ASSERT_EQ(s_machine_draws.size(), 1u);
        break;
    }
  }
}

TEST_F(MachineSelectTest, TurnStepsEverySixthFrame) {
  struct Row {
    uint8_t timer, step;
    uint8_t w_timer, w_step;
    int draw;  // turn step passed to the drawing (16-bit A), -1: no drawing
    uint64_t cycles;
  };
  // PHP SEP DEC BNE 13: taken (1) into PLP RTS 10; else LDA STA DEC LDA CMP BNE 17, taken (1)
  // or LDA STA 5 past the last step; the tail 36 + the drawing's 6, JSL 8 + 6, PLP RTS 10.
  const uint64_t wait = 13 + 1 + 10, turn = 13 + 17 + 1 + 36 + 6 + 8 + 6 + 10;
  const Row rows[] = {
      {2, 0x05, 1, 0x05, -1, wait}, {1, 0x09, 6, 0x08, 0x0008, turn}, {1, 0xF4, 6, 0x0B, 0x000B, turn - 1 + 5},
      {1, 0x00, 6, 0xFF, 0x00FF, turn}, {0, 0x03, 0xFF, 0x03, -1, wait},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << int(r.timer) << "/" << int(r.step));
    s_machine_draws.clear();
    gh_poke(0x7E005A, {3});
    gh_poke(0x7E00CD, {r.timer, r.step});
    g_cpu.a = 0xAB00;
    EXPECT_EQ(cycles_of(bank_03_8AD9_M1X1), r.cycles);
    EXPECT_EQ(gh_peek(0x7E00CD), r.w_timer);
    EXPECT_EQ(gh_peek(0x7E00CE), r.w_step);
    EXPECT_EQ(g_cpu.flag_m, 1);
    if (r.draw < 0) {
      EXPECT_TRUE(s_machine_draws.empty());
    } else {
      ASSERT_EQ(s_machine_draws.size(), 1u);
      EXPECT_EQ(s_machine_draws[0].a, r.draw);
      EXPECT_EQ(s_machine_draws[0].y, 0x60);
      EXPECT_EQ(s_machine_draws[0].x, 0x34);
    }
  }
}

TEST_F(MachineSelectTest, WindowCountStopsOnlyAtE1) {
  for (auto [from, to] : {std::pair<int, int>{0xE0, 0xE1}, {0xE1, 0xE1}, {0xE2, 0xE3}, {0xFF, 0x00}}) {
    SCOPED_TRACE(from);
    gh_poke(0x7E0DE7, {(uint8_t)from});
    gh_poke(0x7E00CD, {0x05});
    // LDA CMP BEQ 8, INC 6 or the BEQ taken (1); JSR 6 + the turn's wait 24; LDA JSL 10 + 6;
    // LDA TSB RTS 14.
    EXPECT_EQ(cycles_of(bank_03_86F9_M1X1), (from == 0xE1 ? 8u + 1 : 8u + 6) + 6 + 24 + 10 + 6 + 14);
    EXPECT_EQ(gh_peek(0x7E0DE7), to);
  }
}

// The machine colours: the three colours of machine $52 from $03:8901 into colours 3-5, and
// nothing else. LDA ASL ADC ASL TAX LDY# 14; six passes of 18 with five taken BNEs; RTS 6.
TEST_F(MachineSelectTest, MachineColoursCopySixBytes) {
  for (int i = 0; i < 24; i++) gh_put_byte(0x03, (uint16_t)(0x8901 + i), (uint8_t)(0x40 + 3 * i));
  for (uint8_t m : {0, 3}) {
    SCOPED_TRACE(int(m));
    gh_poke(0x7E0052, {m});
    set_mx(1, 1);
    GhStateGuard g;
    EXPECT_EQ(cycles_of(bank_03_88EA_M1X1), 14u + 6 * 18 + 5 + 6);
    g.expect_only({gh_wram(0x0506, 0x050B)});
    for (int i = 0; i < 6; i++) EXPECT_EQ(gh_peek(0x7E0506 + i), 0x40 + 3 * (6 * m + i)) << i;
  }
}

}  // namespace
