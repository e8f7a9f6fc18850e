// The NMI handler: its two paths, their order, and the interrupted code's state.
#include "tests/game/game_fixture.h"

// Requests that make every upload service write at least one register.
static void request_every_upload(void) {
  gh_poke(0x7E0098, {1});                                      // palette: whole buffer
  gh_poke(0x7E0420, {0x00, 0x10, 0x80, 0x04, 0x00, 0, 2, 0});  // one queue entry
  gh_poke(0x7E009F, {1});
  gh_poke(0x7E0AE0, {2, 0});                                   // one sprite-graphics entry
  gh_poke(0x7E0092, {1});
  gh_poke(0x7E005F, {3});                                      // status layer, whole form
  gh_poke(0x7E009E, {1});                                      // byte patches
}

// Stand-ins for the picture-mode, ground-map, view-register, joypad and interrupt services,
// so that every one of them shows in the order and reports the state it was called in.
static void stub_frame_services(void) {
  gh_stub(0x008566, kGhRts);
  gh_stub(0x00829B, kGhRtl);
  gh_stub(0x008302, kGhRts);
  gh_stub(0x00815A, kGhRts);
  gh_stub(0x0083B5, kGhRts);
  gh_stub(0x008140, kGhRtl);
  gh_stub(0x0085BF, kGhRts);
}

TEST_F(ServiceTest, FullPathRunsTheServicesThenTheFrameWorkInOrder) {
  struct Row {
    const char *name;
    uint8_t frame_before, frame_after;
  } rows[] = {{"counter counts", 0x10, 0x11}, {"counter wraps", 0xFF, 0x00}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    stub_frame_services();
    request_every_upload();
    gh_poke(0x7E0051, {r.frame_before});
    gh_poke(0x7E005E, {0x0C});
    gh_poke(0x7E005D, {0x0F});
    gh_snes()->timing.nmi_flag = 1;
    gh_record(true);
    nmi();
    EXPECT_EQ(sequence(),
              "8566 829B 81AC 824F 8302 815A 83B5 84E0 8364 840A 8470 80D9 8140 F883 85BF");
    int hdmaen = gh_find_write(0x420C, 0), inidisp = gh_find_write(0x2100, 0);
    ASSERT_GE(hdmaen, 0);
    EXPECT_EQ(gh_log()[hdmaen].value, 0x0C);
    EXPECT_LT(hdmaen, inidisp);
    EXPECT_EQ(gh_log()[inidisp].value, 0x0F);
    EXPECT_EQ(g_lumacart_last_hdmaen, 0x0C);
    EXPECT_EQ(gh_peek(0x7E0040), 0xFF);
    EXPECT_EQ(gh_peek(0x7E0051), r.frame_after);
    EXPECT_EQ(gh_snes()->timing.nmi_flag, 0) << "RDNMI acknowledged";
    TearDown();
  }
}

TEST_F(ServiceTest, ShortPathOnlyKeepsThePictureModeAndTheInterrupt) {
  for (uint8_t handshake : {0x01, 0x7F, 0xFF}) {
    SCOPED_TRACE(handshake);
    SetUp();
    request_every_upload();
    gh_poke(0x7E0040, {handshake});
    gh_poke(0x7E0051, {0x22});
    gh_poke(0x7E0047, {0x40});
    gh_record(true);
    nmi();
    EXPECT_EQ(sequence(), "8566 85BF");
    EXPECT_EQ(gh_peek(0x7E0040), handshake);
    EXPECT_EQ(gh_peek(0x7E0051), 0x22);
    EXPECT_EQ(gh_peek(0x7E0047), 0x40) << "no sound send";
    EXPECT_EQ(gh_peek(0x7E009F), 1) << "requests stay pending";
    EXPECT_EQ(gh_peek(0x7E0098), 1);
    TearDown();
  }
}

TEST_F(ServiceTest, ServicesSeeAFixedStateAndTheInterruptedStateComesBack) {
  struct Row {
    const char *name;
    uint8_t e, m, x;
    uint16_t d;
    uint8_t db;
  } rows[] = {
      {"native M0X0", 0, 0, 0, 0x1234, 0x7F}, {"native M0X1", 0, 0, 1, 0x0100, 0x7E},
      {"native M1X0", 0, 1, 0, 0x00FF, 0x80}, {"native M1X1", 0, 1, 1, 0x0000, 0x00},
      {"emulation", 1, 1, 1, 0x0345, 0x12},
  };
  for (const Row &r : rows) {
    for (uint8_t handshake : {0x00, 0xFF}) {
      SCOPED_TRACE(r.name);
      SCOPED_TRACE(handshake);
      SetUp();
      stub_frame_services();
      gh_poke(0x7E0040, {handshake});
      g_cpu.flag_e = r.e;
      g_cpu.flag_m = r.m;
      g_cpu.flag_x = r.x;
      g_cpu.flag_c = 1;
      g_cpu.flag_v = 1;
      g_cpu.flag_d = 1;
      g_cpu.a = 0xABCD;
      g_cpu.x = r.x ? 0x0034 : 0x1234;
      g_cpu.y = r.x ? 0x0078 : 0x5678;
      g_cpu.d = r.d;
      g_cpu.db = r.db;
      g_cpu.pb = 0x05;
      g_cpu.s = 0x01F0;
      cpu_pack_flags(&g_cpu);
      uint8_t p = g_cpu.p;
      gh_record(true);
      nmi();
      for (int i = 0; i < gh_log_count(); i++) {
        const GhEvent &ev = gh_log()[i];
        if (!ev.is_stub) continue;
        EXPECT_EQ(ev.addr, 0) << ev.routine << " saw D";
        EXPECT_EQ(ev.value, 0) << ev.routine << " saw DB";
        EXPECT_EQ(ev.mx, 3) << ev.routine << " saw wide registers";
      }
      cpu_pack_flags(&g_cpu);
      EXPECT_EQ(g_cpu.a, 0xABCD);
      EXPECT_EQ(g_cpu.x, r.x ? 0x0034 : 0x1234);
      EXPECT_EQ(g_cpu.y, r.x ? 0x0078 : 0x5678);
      EXPECT_EQ(g_cpu.d, r.d);
      EXPECT_EQ(g_cpu.db, r.db);
      EXPECT_EQ(g_cpu.p, p);
      EXPECT_EQ(g_cpu.pb, 0x05);
      EXPECT_EQ(g_cpu.s, 0x01F0);
      TearDown();
    }
  }
}

// RDNMI is read once on each path: with every callee replaced by a stand-in, the handler's
// only register accesses are that read and, on the full path, the HDMAEN and INIDISP writes.
TEST_F(ServiceTest, RdnmiIsReadExactlyOnce) {
  for (uint8_t handshake : {0x00, 0xFF}) {
    SCOPED_TRACE(handshake);
    SetUp();
    for (uint32_t a : {0x0081AC, 0x00824F, 0x0084E0, 0x008364, 0x00840A, 0x008470, 0x00F883})
      gh_stub(a, kGhRts);
    gh_poke(0x7E0040, {handshake});
    gh_snes()->timing.nmi_flag = 1;
    gh_record(true);
    uint64_t io0 = g_main_cpu_cycles_estimate;
    nmi();
    int accesses = (int)((g_main_cpu_cycles_estimate - io0) / 256);
    int writes = gh_count_writes(0x2000, 0x5FFF);
    EXPECT_EQ(writes, handshake ? 0 : 2);
    EXPECT_EQ(accesses - writes, 1) << "register reads";
    EXPECT_EQ(gh_snes()->timing.nmi_flag, 0);
    TearDown();
  }
}
