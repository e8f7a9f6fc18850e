// The entry menu's screen mode ($03:8B17) and screen graphics ($03:8BF9): the register writes
// in order, the calls out with the values they get, the blank VRAM area and the caller's P.
#include <vector>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/long_call.h"

namespace {

// The calls out of $8BF9 in order: (address, A, X, Y, M x 2 + X).
struct MenuCall {
  uint32_t addr;
  uint16_t a, x, y;
  // The caller's width state as zv_mx reports it, M x 2 + X, so 3 means 8-bit A and 8-bit index.
  int mx;
};
// Shared by every fake and emptied in SetUp, so each run of the routine starts with an empty log.
std::vector<MenuCall> s_menu_calls;

// Each fake charges 6 cycles, logs its address and the registers it got, and returns by RTL, so
// the routine under test resumes after the call.
#define FAKE_RTL(name, addr24)                                            \
  ZevazeResult name(CpuContext *ctx) {                                    \
    ZV_ENTER(addr24);                                                     \
    ZV_CHARGE(6);                                                         \
    s_menu_calls.push_back({addr24, ctx->a, ctx->x, ctx->y, zv_mx(ctx)}); \
    ZV_RTL(addr24);                                                       \
  }
FAKE_RTL(fake_menu_dma, 0x038031)
FAKE_RTL(fake_icon, 0x03802A)
FAKE_RTL(fake_drain, 0x038000)
FAKE_RTL(fake_menu_decompress, 0x039717)  // reached by PHK, JSR: returns by RTL
#undef FAKE_RTL

struct MenuScreenTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // The graphics test calls SetUp again for each width, so stale calls from the previous width
    // must not stay in the log.
    s_menu_calls.clear();
  }
};

TEST_F(MenuScreenTest, ScreenModeWritesTheRegistersInOrder) {
  // Both flags set, the state the M1X1 variant expects.
  set_mx(1, 1);
  gh_record(true);
  cycles_of(bank_03_8B17_M1X1);
  const std::pair<uint16_t, uint8_t> want[] = {
      {0x2105, 0x01}, {0x2106, 0x00}, {0x2107, 0x03}, {0x2108, 0x13}, {0x2109, 0x23},
      {0x210B, 0x33}, {0x210C, 0x44}, {0x2130, 0x02}, {0x212C, 0x11}, {0x212D, 0x00},
  };
  ASSERT_EQ(gh_log_count(), 10);
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(gh_log()[i].addr, want[i].first) << i;
    EXPECT_EQ(gh_log()[i].value, want[i].second) << i;
  }
  // The OBSEL value written to $2130 is also kept in RAM.
  EXPECT_EQ(gh_peek(0x7E004F), 0x02) << "obsel_shadow";
  EXPECT_EQ(g_cpu.flag_m, 1);
}

TEST_F(MenuScreenTest, GraphicsRunTheTransfersAndRestoreTheCallersFlags) {
  // mx 1 runs the M0X1 variant and mx 3 the M1X1 one; mx >> 1 is the M flag the caller enters
  // with.
  for (int mx : {1, 3}) {
    SCOPED_TRACE(mx);
    SetUp();
    gh_stub_fn(0x038031, fake_menu_dma);
    gh_stub_fn(0x03802A, fake_icon);
    gh_stub_fn(0x038000, fake_drain);
    gh_stub_fn(0x039717, fake_menu_decompress);
    // Fills $47E0-$481F with markers, so the cleared span $47F0-$480F is checked against untouched
    // words on both sides.
    gh_vram_fill(0x47E0, 0x40, 0xA5A5);
    set_mx((uint8_t)(mx >> 1), 1);
    // C and V are set so that the saved P has flags the routine could lose, and it must come back
    // unchanged.
    g_cpu.flag_c = 1;
    g_cpu.flag_v = 1;
    cpu_pack_flags(&g_cpu);
    uint8_t p = g_cpu.p;
    gh_record(true);
    cycles_of(mx == 1 ? bank_03_8BF9_M0X1 : bank_03_8BF9_M1X1);
    EXPECT_EQ(g_cpu.p, p);
    EXPECT_EQ(g_cpu.flag_m, mx >> 1);
    // VMAIN, then VMADD $3000 once, before the first DMA.
    ASSERT_GE(gh_log_count(), 3);
    EXPECT_EQ(gh_log()[0].addr, 0x2115);
    EXPECT_EQ(gh_log()[0].value, 0x80);
    EXPECT_EQ(gh_log()[1].addr, 0x2116);
    EXPECT_EQ(gh_log()[1].value, 0x00);
    EXPECT_EQ(gh_log()[2].addr, 0x2117);
    EXPECT_EQ(gh_log()[2].value, 0x30);
    const MenuCall want[] = {
        {0x038031, 0x874E, 0x80, 0, 1},   {0x038031, 0x8755, 0x80, 0, 1},
        {0x038031, 0x875C, 0x80, 0, 1},   {0x039717, 0x875C, 0x5000, 0x0000, 0},
        {0x03802A, 0x0004, 0, 0, 3},      {0x038000, 0x0004, 0, 0, 3},
        {0x03802A, 0x0003, 0, 0, 3},      {0x038000, 0x0003, 0, 0, 3},
        {0x03802A, 0x0002, 0, 0, 3},      {0x038000, 0x0002, 0, 0, 3},
        {0x03802A, 0x0001, 0, 0, 3},      {0x038000, 0x0001, 0, 0, 3},
    };
    ASSERT_EQ(s_menu_calls.size(), 12u);
    for (size_t i = 0; i < 12; i++) {
      SCOPED_TRACE(i);
      EXPECT_EQ(s_menu_calls[i].addr, want[i].addr);
      EXPECT_EQ(s_menu_calls[i].mx, want[i].mx);
      // The icon and drain calls run with 8-bit A, so only the low byte is compared.
      if (want[i].addr == 0x038031 || want[i].addr == 0x039717) EXPECT_EQ(s_menu_calls[i].a, want[i].a);
      else EXPECT_EQ(s_menu_calls[i].a & 0xFF, want[i].a) << "machine number + 1";
      if (want[i].addr == 0x039717) {
        EXPECT_EQ(s_menu_calls[i].x, 0x5000);
        EXPECT_EQ(s_menu_calls[i].y, 0x0000);
      }
    }
    // 32 zero words at $47F0; the words around it untouched.
    EXPECT_EQ(gh_vram(0x47EF), 0xA5A5);
    for (int w = 0x47F0; w < 0x4810; w++) EXPECT_EQ(gh_vram((uint16_t)w), 0) << std::hex << w;
    EXPECT_EQ(gh_vram(0x4810), 0xA5A5);
    // The stack ends where it started, so each fake's return and the routine's own pushes balance.
    EXPECT_EQ(g_cpu.s, 0x01FF);
    TearDown();
  }
}

}  // namespace
