// The sound port writer in the NMI, the sound requests, and the scheduler's one pass per NMI.
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/long_call.h"

// Port p's value in each of `frames` serviced NMIs.
static std::vector<int> port_over_frames(int p, int frames) {
  std::vector<int> out;
  for (int f = 0; f < frames; f++) {
    gh_poke(0x7E0040, {0});
    gh_record(true);
    GameTest::nmi();
    out.push_back(GameTest::last_port(p));
  }
  return out;
}

TEST_F(ServiceTest, PulseRequestPutsThePulseOnPortZeroForFourNmis) {
  gh_poke(0x7E0046, {0x05});
  run_code({0x20, 0xE5, 0xF9, 0x60});  // JSR $F9E5; RTS
  EXPECT_EQ(gh_peek(0x7E0EEA), 9);
  std::vector<int> expect = {0x35, 0x35, 0x35, 0x35, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05};
  EXPECT_EQ(port_over_frames(0, 10), expect);
  EXPECT_EQ(gh_peek(0x7E0046), 0x05);
  EXPECT_EQ(gh_peek(0x7E0EEA), 0);
}

TEST_F(ServiceTest, PulseRequestWhileRunningDropsTheBitsFirst) {
  gh_poke(0x7E0EEA, {3});
  run_code({0x20, 0xE5, 0xF9, 0x60});
  EXPECT_EQ(gh_peek(0x7E0EEA), 11);
  std::vector<int> expect = {0x00, 0x00, 0x30, 0x30, 0x30, 0x30, 0x00};
  EXPECT_EQ(port_over_frames(0, 7), expect);
}

TEST_F(ServiceTest, EventBitsReachThePortsInExactlyOneNmi) {
  run_code({0x20, 0xD9, 0xF9, 0x20, 0xD9, 0xF9, 0x60});  // two effect requests: one bit
  gh_poke(0x7E0047, {(uint8_t)(gh_peek(0x7E0047) | 0x05)});
  gh_poke(0x7E0048, {0x88});
  gh_poke(0x7E0049, {0xF6});
  gh_poke(0x7E0046, {0x72});
  struct Row {
    int port;
    std::vector<int> values;
  } rows[] = {{0, {0x72, 0x02, 0x02}}, {1, {0x45, 0, 0}}, {2, {0x88, 0, 0}}, {3, {0xF6, 0, 0}}};
  std::vector<std::vector<int>> seen(4);
  for (int f = 0; f < 3; f++) {
    gh_poke(0x7E0040, {0});
    gh_record(true);
    nmi();
    for (int p = 0; p < 4; p++) seen[p].push_back(last_port(p));
  }
  for (const Row &r : rows) EXPECT_EQ(seen[r.port], r.values) << "port " << r.port;
}

TEST_F(ServiceTest, MuteDropsEventsAndKeepsPortTwoBitSeven) {
  gh_poke(0x7E0045, {0x80, 0x35, 0x12, 0xC3, 0x96});
  gh_record(true);
  nmi();
  EXPECT_EQ(last_port(0), 0x05);
  EXPECT_EQ(last_port(1), 0);
  EXPECT_EQ(last_port(2), 0x80);
  EXPECT_EQ(last_port(3), 0);
  EXPECT_EQ(gh_peek(0x7E0048), 0x80);
  EXPECT_EQ(gh_peek(0x7E0047), 0);
  EXPECT_EQ(gh_peek(0x7E0049), 0);
}

TEST_F(ServiceTest, EngineRevOutsideRaces) {
  gh_put(0x00, 0xFA79, {0x00});
  gh_put(0x02, 0xCA37 + 0x0F, {0x20});
  struct Row {
    const char *name;
    uint8_t buttons;
    uint16_t speed_before, speed_after;
    uint8_t pitch;
  } rows[] = {
      {"both held runs down", 0xC0, 0x0100, 0x00D8, 0x06},
      {"run down stops at 0", 0x00, 30, 0, 1},
      {"rev up stops at $07FF", 0x80, 0x07F0, 0x07FF, 63},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    gh_poke(0x7E0B20, {(uint8_t)r.speed_before, (uint8_t)(r.speed_before >> 8)});
    gh_poke(0x7E0047, {0x7F});
    run_code({0xA9, r.buttons, 0x20, 0x1C, 0xFA, 0x60});  // LDA #buttons; JSR $FA1C; RTS
    EXPECT_EQ(gh_peek16(0x7E0B20), r.speed_after);
    EXPECT_EQ(gh_peek(0x7E0047), r.pitch);
  }
}

// The vehicle's step comes from $00:FA79 by vehicle_choice and then $02:CA37 by the 8-bit
// index (speed >> 7) + that byte + bit 15 of the speed; the 16-bit sum may wrap. Only the speed
// word and the pitch byte change; S, D, DB and P come back as they were.
TEST_F(ServiceTest, EngineRevUpReadsTheVehicleTables) {
  gh_put(0x00, 0xFA79, {0x11, 0x22, 0x33, 0x44, 0x55});
  for (int i = 0; i < 256; i++) gh_put_byte(0x02, (uint16_t)(0xCA37 + i), (uint8_t)((i & 0x3F) + 1));
  struct Row {
    const char *name;
    uint8_t vehicle;
    uint16_t speed_before, speed_after;
    uint8_t pitch;
  } rows[] = {
      // i = 3 + $44 = $47: step 8
      {"vehicle 3", 3, 0x0180, 0x0188, 0x0C},
      // Bit 7 of the speed clear: $0240 >> 7 = 4, i = 4 + $33 = $37: step $38; $0278 / 32 = $13
      {"speed bit 7 clear", 2, 0x0240, 0x0278, 0x13},
      // i = $FF + $22 + 1 (bit 15) = $22: step $23; $FFF0 + $23 wraps to $0013, pitch 0 -> 1
      {"bit 15 enters the index", 1, 0xFFF0, 0x0013, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    gh_poke(0x7E0052, {r.vehicle});
    gh_poke(0x7E0B1F, {0xA5, (uint8_t)r.speed_before, (uint8_t)(r.speed_before >> 8), 0x5A});
    gh_poke(0x7E0046, {0xC3, 0x7F, 0x3C});
    g_cpu.a = 0x6D80;  // B held, Y not
    g_cpu.d = 0x0000;
    g_cpu.db = 0x00;
    g_cpu.flag_c = 1;
    g_cpu.flag_v = 1;
    set_mx(1, 1);
    uint16_t s = g_cpu.s;
    {
      GhStateGuard g;
      cycles_of(bank_00_FA1C_M1X1);
      g.expect_only({gh_wram(0x7E0B20, 0x7E0B21), gh_wram(0x7E0047)});
    }
    EXPECT_EQ(gh_peek16(0x7E0B20), r.speed_after);
    EXPECT_EQ(gh_peek(0x7E0047), r.pitch);
    EXPECT_EQ(gh_peek(0x7E0B1F), 0xA5);
    EXPECT_EQ(gh_peek(0x7E0B22), 0x5A);
    EXPECT_EQ(gh_peek(0x7E0046), 0xC3);
    EXPECT_EQ(gh_peek(0x7E0048), 0x3C);
    EXPECT_EQ(g_cpu.s, s);
    EXPECT_EQ(g_cpu.d, 0x0000);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.flag_m, 1) << "P restored";
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_EQ(g_cpu.flag_v, 1);
  }
}

// Every call writes the four ports once each, in the order 0, 1, 2, 3, muted or not.
TEST_F(ServiceTest, PortsAreWrittenInOrderOnce) {
  for (uint8_t mute : {0x00, 0x80}) {
    SCOPED_TRACE(mute);
    SetUp();
    gh_poke(0x7E0045, {mute, 0x01, 0x02, 0x83, 0x04});
    gh_record(true);
    nmi();
    std::vector<int> ports;
    for (int i = 0; i < gh_log_count(); i++)
      if (!gh_log()[i].is_stub && gh_log()[i].addr >= 0x2140 && gh_log()[i].addr <= 0x2143)
        ports.push_back(gh_log()[i].addr - 0x2140);
    EXPECT_EQ(ports, (std::vector<int>{0, 1, 2, 3}));
    TearDown();
  }
}

TEST_F(ServiceTest, PortThreeValue) {
  struct Row {
    uint8_t race_type, flags, before, after;
  } rows[] = {{0, 0x80, 0x00, 0xF6}, {1, 0x00, 0x00, 0x96}, {1, 0x80, 0x11, 0x11}};
  for (const Row &r : rows) {
    gh_poke(0x7E0058, {r.race_type});
    gh_poke(0x7E0CF2, {r.flags});
    gh_poke(0x7E0049, {r.before});
    run_code({0x20, 0x66, 0xFA, 0x60});
    EXPECT_EQ(gh_peek(0x7E0049), r.after) << (int)r.race_type << " " << (int)r.flags;
  }
}

TEST_F(ServiceTest, EffectRequestInAnUngeneratedStateRunsInterpreted) {
  // REP #$20 (M0X1); JSR $F9D9; SEP #$20; RTS; the interpreted routine body at $F9D9.
  gh_put(0x00, 0xF9D9, {0x08, 0xE2, 0x20, 0x48, 0xA9, 0x40, 0x0C, 0x47, 0x00, 0x68, 0x28, 0x60});
  run_code({0xC2, 0x20, 0x20, 0xD9, 0xF9, 0xE2, 0x20, 0x60});
  EXPECT_EQ(gh_peek(0x7E0047), 0x40);
}

TEST_F(ServiceTest, SchedulerRunsOneMainLoopPassPerNmi) {
  // $803A: INC $0100; STZ $40; JMP $803A
  gh_put(0x00, 0x803A, {0xEE, 0x00, 0x01, 0x64, 0x40, 0x4C, 0x3A, 0x80});
  for (int frame = 1; frame <= 5; frame++) {
    SCOPED_TRACE(frame);
    nmi();
    EXPECT_EQ(gh_peek(0x7E0040), 0xFF);
    interp_bridge_run_scheduler(&g_cpu, 0x00803A, 0x00803A, 0x0040);
    EXPECT_EQ(gh_peek(0x7E0100), frame);
    EXPECT_EQ(gh_peek(0x7E0040), 0);
    EXPECT_EQ(gh_peek(0x7E0051), frame) << "one serviced NMI per pass";
  }
}
