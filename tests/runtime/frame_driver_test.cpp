/*
 * Drives RtlRunFrame with a probe game whose run_one_frame records the pad words and port words it
 * sees, and on request writes a sound port, stores a byte in work RAM, or forces a watchdog trip.
 * The tests check how the input word is masked before it reaches the pads, that the frame counter
 * and dump hook advance each frame even after a trip, and the sound-unit pacing. They also cover
 * the multitap switch, the work-RAM, audio-RAM, DSP-register and DSP-output trace files, and
 * RtlReset. SetUp registers the probe game and builds a machine from a fixture ROM. TearDown
 * resets the driver, clock, speculative flag and multitap, unregisters the game, and clears g_snes
 * before snes_free.
 */
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "hw/apu.h"
#include "hw/joypad.h"
#include "hw/rom_fixture.h"
#include "runtime/apu_pacing.h"
#include "runtime/frame_driver.h"
#include "runtime/rtl_game.h"
#include "runtime/watchdog.h"
#include "rtl_fixture.h"
#include "scratch_files.h"
#include "support/env_guard.h"

namespace {

// What the fixture's run-one-frame entry saw, and what it is told to do.
struct FrameProbe {
  // Number of frames run so far. The pad fields come from joypad_get_pad, and the port fields from
  // the machine's pad1 and pad2 words.
  int calls;
  uint16_t pad0, pad1, port1, port2;
  bool trip;          // force a watchdog trip
  bool after_trip;    // set when the code after the trip ran
  bool write_port;    // write sound port 0 once
  uint8_t poke_wram;  // non-zero: store it at work RAM $0005
} g_frame_probe;

// A fake microsecond clock given to the watchdog. Adding 6,000,000 makes a frame appear to take
// six seconds without waiting.
uint64_t g_driver_us;
uint64_t driver_clock(void) { return g_driver_us; }

// Stands in for the game's frame code. With trip set, it moves the clock forward and calls
// WatchdogCheck 2 × kWatchdogTestEvery times; after_trip stays false if the trip unwinds the frame
// before the loop finishes.
void probe_frame(void) {
  g_frame_probe.calls++;
  g_frame_probe.pad0 = joypad_get_pad(0);
  g_frame_probe.pad1 = joypad_get_pad(1);
  g_frame_probe.port1 = g_snes->pad1;
  g_frame_probe.port2 = g_snes->pad2;
  if (g_frame_probe.write_port) {
    // Cleared first, so the port is written in a single frame only.
    g_frame_probe.write_port = false;
    RtlApuWrite(0x2140, 0x55);
  }
  if (g_frame_probe.poke_wram) g_ram[5] = g_frame_probe.poke_wram;
  if (g_frame_probe.trip) {
    g_driver_us += 6000000;
    for (int i = 0; i < 2 * kWatchdogTestEvery; i++) WatchdogCheck();
    g_frame_probe.after_trip = true;
  }
}

// Records each dump callback's frame number and work-RAM pointer, in call order.
std::vector<std::pair<uint32_t, const uint8_t *>> g_dumps;
void record_dump(uint32_t frame, const uint8_t *wram) { g_dumps.push_back({frame, wram}); }

RtlGameInfo probe_game() {
  RtlGameInfo g = rtl_titled_game();
  g.run_one_frame = probe_frame;
  return g;
}

struct FrameDriver : ::testing::Test {
  RtlGameInfo game = probe_game();
  Snes *snes = nullptr;
  EnvGuard env;
  void SetUp() override {
    g_frame_probe = {};
    g_dumps.clear();
    rtl_frame_driver_reset_for_tests();
    RtlRegisterGame(&game);
    RomHeaderSpec spec;
    spec.ram_size = 1;
    spec.chipset = 0x02;
    auto rom = rom_image(0x8000, 0x7FC0, spec);
    snes = SnesInit(rom.data(), rom.size());
    ASSERT_NE(snes, nullptr);
  }
  void TearDown() override {
    rtl_frame_driver_reset_for_tests();
    g_framedump_callback = nullptr;
    watchdog_set_clock(nullptr);
    RtlSetSpeculativeFrame(0);
    joypad_set_multitap(0, false);
    joypad_set_multitap(1, false);
    RtlRegisterGame(nullptr);
    // Cleared before snes_free so the global never points at a freed machine.
    g_snes = nullptr;
    snes_free(snes);
  }
};

TEST_F(FrameDriver, PadWordsReachThePadsWithOppositeDirectionsCleared) {
  struct Case {
    uint32_t input;
    uint16_t p1, p2;
    const char *what;
  } cases[] = {
      {0x000030, 0x000, 0x000, "up and down"},
      {0x0000F0, 0x000, 0x000, "all four directions"},
      {0x030000, 0x000, 0x000, "player 2 up and down"},
      {0x030031, 0x001, 0x000, "B kept while the directions clear"},
      {0x000050, 0x050, 0x000, "up and left stay"},
      {0x0C0000, 0x000, 0x000, "player 2 left and right"},
      {0x0C1000, 0x000, 0x001, "player 2 B kept"},
      {0xFF000801, 0x801, 0x000, "bits 24-31 ignored"},
      {0xFFFFFF, 0xF0F, 0xF0F, "everything pressed"},
  };
  // Each input word carries player 1 in bits 0–11 and player 2 in bits 12–23; bits 24–31 are
  // ignored. When both bits of an opposite pair (0x10/0x20 or 0x40/0x80) are set, both are
  // dropped, so 0xFFFFFF gives 0xF0F for each player. The joypad value and the port word must
  // agree.
  for (const Case &c : cases) {
    RtlRunFrame(c.input);
    EXPECT_EQ(g_frame_probe.pad0, c.p1) << c.what;
    EXPECT_EQ(g_frame_probe.pad1, c.p2) << c.what;
    EXPECT_EQ(g_frame_probe.port1, c.p1) << c.what;
    EXPECT_EQ(g_frame_probe.port2, c.p2) << c.what;
  }
}

TEST_F(FrameDriver, SetPadStateClearsOppositesAndFillsThePortWord) {
  // 0x0F3 loses all four directions and keeps 0x003. 0xF0A0 loses bits 12–15, and 0xA0 holds one
  // bit of each pair, so it stays. Pad 3 has no port word checked, only its stored state.
  RtlSetPadState(0, 0x0F3);
  EXPECT_EQ(RtlGetPadState(0), 0x003);
  EXPECT_EQ(snes->pad1, 0x003);
  RtlSetPadState(1, 0xF0A0);
  EXPECT_EQ(RtlGetPadState(1), 0x0A0);
  EXPECT_EQ(snes->pad2, 0x0A0);
  RtlSetPadState(3, 0x001);
  EXPECT_EQ(RtlGetPadState(3), 0x001);
}

TEST_F(FrameDriver, FrameCounterAndDumpHookAdvanceEveryFrame) {
  g_framedump_callback = record_dump;
  EXPECT_EQ(snes_frame_counter, 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(RtlRunFrame(0), 0);
  EXPECT_EQ(snes_frame_counter, 3);
  EXPECT_EQ(g_frame_probe.calls, 3);
  ASSERT_EQ(g_dumps.size(), 3u);
  for (uint32_t i = 0; i < 3; i++) {
    // The hook sees frames 0, 1 and 2, which shows it is called before the counter increments. It
    // always receives g_ram.
    EXPECT_EQ(g_dumps[i].first, i) << "called with the counter before it advances";
    EXPECT_EQ(g_dumps[i].second, g_ram);
  }
}

TEST_F(FrameDriver, WatchdogTripStillEndsTheFrameCleanly) {
  watchdog_set_clock(driver_clock);
  g_framedump_callback = record_dump;
  RtlRunFrame(0);  // the watchdog sleeps on frame 0
  g_frame_probe.trip = true;
  testing::internal::CaptureStderr();
  RtlRunFrame(0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("=== WATCHDOG: Frame 1 exceeded"), std::string::npos) << err;
  // The trip abandons the game's part, but the frame's end still runs: the counter advances and
  // the dump hook is called.
  EXPECT_FALSE(g_frame_probe.after_trip) << "the game's part of the frame is abandoned";
  EXPECT_EQ(g_watchdog_tripped, 1);
  EXPECT_EQ(snes_frame_counter, 2) << "the counter still advances";
  EXPECT_EQ(g_dumps.size(), 2u) << "the dump hook still runs";
  g_frame_probe.trip = false;
  RtlRunFrame(0);
  EXPECT_EQ(g_watchdog_tripped, 0) << "the next frame is armed anew";
  EXPECT_EQ(snes_frame_counter, 3);
}

TEST_F(FrameDriver, WatchdogSleepsOnceTheGamesPartIsOver) {
  watchdog_set_clock(driver_clock);
  RtlRunFrame(0);
  RtlRunFrame(0);  // frame 1: armed while the game's part runs, then its jump buffer is gone
  // Six seconds pass between frames, yet the checks below must not trip, because the watchdog is
  // only armed while the game's part runs.
  g_driver_us += 6000000;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2 * kWatchdogTestEvery; i++) WatchdogCheck();  // as the frame drawer would
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("WATCHDOG"), std::string::npos) << err;
  EXPECT_EQ(g_watchdog_tripped, 0);
  g_frame_probe.trip = true;
  testing::internal::CaptureStderr();
  RtlRunFrame(0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("=== WATCHDOG: Frame 2 exceeded"), std::string::npos) << "armed again for the next frame";
}

TEST_F(FrameDriver, SoundUnitRunsToTheFrameBoundary) {
  g_frame_probe.write_port = true;  // anchors the sound unit's queue in the first frame
  for (int i = 0; i < 60; i++) RtlRunFrame(0);
  Apu *apu = snes->apu;
  ASSERT_TRUE(apu->anchor_valid);
  // The sound unit's cycle count must equal 60 frames of 17088 cycles each, shifted by the gap
  // between the anchor's sound-unit and guest positions.
  EXPECT_EQ(apu->apu_cycles, 60ull * 17088 + apu->anchor_apu - apu->anchor_guest);
  EXPECT_EQ(apu->in_ports[0], 0x55);
  const uint64_t before = apu->apu_cycles;
  RtlSetSpeculativeFrame(1);
  RtlRunFrame(0);
  EXPECT_EQ(apu->apu_cycles, before) << "a speculative frame leaves the sound unit alone";
}

TEST_F(FrameDriver, MultitapSwitchIsReadOnceAndUnderstoodValuesApply) {
  struct Case {
    const char *value;
    int seats;
    const char *message;
  } cases[] = {
      {"8", 8, "lumacart: multitap port1=1 port2=1 (8 seats)\n"},
      {"both", 8, "lumacart: multitap port1=1 port2=1 (8 seats)\n"},
      {"port2", 5, "lumacart: multitap port1=0 port2=1 (5 seats)\n"},
      {"1", 5, "lumacart: multitap port1=1 port2=0 (5 seats)\n"},
      {"off", 2, "lumacart: multitap port1=0 port2=0 (2 seats)\n"},
      {"3", 2,
       "SNES_MULTITAP=3 not understood (expected port1, port2, both, or off) \xE2\x80\x94 ignoring\n"},
      {"", 2, ""},
  };
  // Each case resets the driver so the variable is read again, and runs two frames to show the
  // message appears only once. Seats go 2, 5 or 8 with zero, one or two taps. An unrecognized
  // value warns and leaves 2 seats, and an empty one prints nothing.
  for (const Case &c : cases) {
    rtl_frame_driver_reset_for_tests();
    joypad_set_multitap(0, false);
    joypad_set_multitap(1, false);
    env.set("SNES_MULTITAP", c.value);
    testing::internal::CaptureStderr();
    RtlRunFrame(0);
    RtlRunFrame(0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.message) << c.value << " (reported once)";
    EXPECT_EQ(RtlPlayerCount(), c.seats) << c.value;
  }
}

TEST_F(FrameDriver, WramTraceWritesABaselineThenOnlyChanges) {
  // Uses a fixed path, removed before and after the test so an old run cannot add lines.
  const char *path = "/tmp/hovra_frame_wram_trace.jsonl";
  remove(path);
  env.set("LUMACART_WRAM_TRACE_FILE", path);
  RtlRunFrame(0);
  RtlRunFrame(0);  // nothing changed
  g_frame_probe.poke_wram = 0x7C;
  RtlRunFrame(0);
  // Closing the trace here lets its full contents be read below.
  rtl_frame_driver_reset_for_tests();  // closes the file
  env.unset("LUMACART_WRAM_TRACE_FILE");
  std::string text = slurp(path);
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  std::string last;
  while (std::getline(lines, line)) {
    // The first frame writes a baseline of 8192 lines, one per address 0x00000–0x01FFF, each
    // tagged f:1 because the counter has already advanced. Frame 2 adds nothing, and frame 3 adds
    // the single change at address 5, for 8193 lines in total.
    if (count < 8192) {
      char want[96];
      snprintf(want, sizeof want, "{\"f\":1,\"adr\":\"0x%05x\",\"old\":\"0x00\",\"val\":\"0x00\"}", count);
      ASSERT_EQ(line, want);
    }
    last = line;
    count++;
  }
  EXPECT_EQ(count, 8193);
  EXPECT_EQ(last, "{\"f\":3,\"adr\":\"0x00005\",\"old\":\"0x00\",\"val\":\"0x7c\"}");
  remove(path);
}

TEST_F(FrameDriver, SoundTracesCoverAudioRamAndDspRegisters) {
  struct Case {
    const char *env;
    int lines;
  } cases[] = {{"LUMACART_APURAM_TRACE_FILE", 65536}, {"LUMACART_DSPREG_TRACE_FILE", 128}};
  for (const Case &c : cases) {
    const char *path = "/tmp/hovra_frame_sound_trace.jsonl";
    remove(path);
    rtl_frame_driver_reset_for_tests();
    env.set(c.env, path);
    RtlRunFrame(0);
    rtl_frame_driver_reset_for_tests();
    env.unset(c.env);
    std::string text = slurp(path);
    EXPECT_EQ((int)std::count(text.begin(), text.end(), '\n'), c.lines) << c.env;
    remove(path);
  }
}

TEST_F(FrameDriver, DspOutputDumpWritesTheFramesProducedSinceTheLastFrame) {
  const char *path = "/tmp/hovra_frame_dspout.raw";
  remove(path);
  env.set("LUMACART_DSPOUT", path);
  Dsp *dsp = snes->apu->dsp;
  // The first frame records the ring's write cursor. Three stereo pairs are then placed after it;
  // & 8191 wraps the index within the ring.
  RtlRunFrame(0);  // remembers the cursor
  const uint32_t start = dsp->ring_write;
  for (int i = 0; i < 3; i++) {
    dsp->ring[(start + i) & 8191][0] = (int16_t)(100 + i);
    dsp->ring[(start + i) & 8191][1] = (int16_t)(-100 - i);
  }
  dsp->ring_write = start + 3;
  g_snes->apu->dsp->ring_read = start;  // keep the frame-end run from producing more
  // A speculative frame keeps the sound unit from running, so the dump holds only the three
  // planted pairs: 3 × 2 channels × 2 bytes = 12 bytes.
  RtlSetSpeculativeFrame(1);
  RtlRunFrame(0);
  rtl_frame_driver_reset_for_tests();
  env.unset("LUMACART_DSPOUT");
  std::string raw = slurp(path);
  ASSERT_EQ(raw.size(), 12u);
  const int16_t *s = (const int16_t *)raw.data();
  EXPECT_EQ(s[0], 100);
  EXPECT_EQ(s[1], -100);
  EXPECT_EQ(s[4], 102);
  EXPECT_EQ(s[5], -102);
  remove(path);
}

TEST_F(FrameDriver, ResetClearsWorkRamAndOptionallyCartridgeRam) {
  // Mode 1 keeps cartridge RAM and mode 0 clears it. Both modes clear work RAM and the counter,
  // match the machine's clock to g_cpu, leave emulation mode off, set the stack to 0x01FF, and
  // stop the sound timeline.
  for (int mode : {1, 0}) {
    RtlRunFrame(0);
    g_ram[0x100] = 0x42;
    g_sram[7] = 0x99;
    RtlReset(mode);
    EXPECT_EQ(g_ram[0x100], 0) << mode;
    EXPECT_EQ(g_sram[7], mode ? 0x99 : 0) << mode;
    EXPECT_EQ(snes_frame_counter, 0) << mode;
    EXPECT_EQ(snes->master_clock, g_cpu.master_clock);
    EXPECT_EQ(snes->cpu->e, 0);
    EXPECT_EQ(snes->cpu->sp, 0x01FF);
    EXPECT_EQ(rtl_apu_frame_timeline_active(), 0);
  }
}

}  // namespace
