/*
 * Tests game registration and console creation. RtlRegisterGame keeps the given record, which
 * rtl_game_title reads with an "unknown" fallback. A record whose default turns tier-2 capture on
 * registers the coverage exit handler once. SnesInit builds the global console, points g_rom,
 * g_sram and the CPU context at it, calls on_rom_loaded and hard-resets. GameRegistration clears
 * these globals and the registration after every test.
 */
#include <string.h>

#include "game/game_info.h"
#include "hw/cart.h"
#include "hw/rom_fixture.h"
#include "hw/snes.h"
#include "runtime/cpu_context.h"
#include "runtime/rtl_game.h"
#include "runtime/tier2.h"
#include "tests/runtime/rtl_fixture.h"
#include "tests/support/env_guard.h"
#include <gtest/gtest.h>

namespace {

// Counts on_rom_loaded calls; SetUp zeroes it.
int g_rom_loaded_calls;
void count_rom_loaded(void) { g_rom_loaded_calls++; }

struct GameRegistration : ::testing::Test {
  Snes *saved = nullptr;
  void SetUp() override {
    saved = g_snes;
    g_rom_loaded_calls = 0;
  }
  void TearDown() override {
    // Frees only a console created during the test, never the one that was there before.
    if (g_snes && g_snes != saved) snes_free(g_snes);
    g_snes = saved;
    g_rom = nullptr;
    g_sram = nullptr;
    g_sram_size = 0;
    RtlRegisterGame(nullptr);
  }
};

// A null record and a record without a title both give "unknown". The pointer itself is kept, not
// a copy of the record.
TEST_F(GameRegistration, TitleFallsBackToUnknown) {
  RtlRegisterGame(nullptr);
  EXPECT_STREQ(rtl_game_title(), "unknown");
  RtlGameInfo untitled = {};
  RtlRegisterGame(&untitled);
  EXPECT_STREQ(rtl_game_title(), "unknown");
  const RtlGameInfo titled = rtl_titled_game();
  RtlRegisterGame(&titled);
  EXPECT_STREQ(rtl_game_title(), "hovra");
  EXPECT_EQ(g_rtl_game_info, &titled);
}

TEST(HovraRomDigest, OneLowerCaseSha1) {
  ASSERT_EQ(kHovraExpectedRomSha1Count, 1);
  EXPECT_STREQ(kHovraExpectedRomSha1[0], "d3efd32b68f1fe37a82db9d9929b7ca7cc1a3af4");
}

// With all three capture variables unset and a default of 0, no handler is registered. Registering
// the capture record twice still counts 1, and a null registration turns capture back off.
TEST_F(GameRegistration, ExitHandlerOnlyWithCaptureAndOnlyOnce) {
  EnvGuard env;
  env.unset("LUMACART_TIER2_CAPTURE");
  env.unset("LUMACART_TIER2");
  env.unset("LUMACART_TIER2_JOURNAL");
  const int before = rtl_coverage_exit_handler_registered();
  const RtlGameInfo titled = rtl_titled_game();
  RtlRegisterGame(&titled);
  EXPECT_EQ(rtl_coverage_exit_handler_registered(), before) << "capture off: no handler";
  EXPECT_FALSE(tier2_capture_enabled());
  RtlGameInfo capture = rtl_titled_game();
  capture.tier2_capture_default = 1;
  // The handler writes a manifest at exit: point it at a scratch file.
  env.set("LUMACART_TIER2_MANIFEST", "/tmp/hovra_rtl_exit_manifest.json");
  // Capture state is reset so the next registration decides it again from the record's default.
  tier2_capture_reset_for_tests();
  RtlRegisterGame(&capture);
  EXPECT_TRUE(tier2_capture_enabled());
  EXPECT_EQ(rtl_coverage_exit_handler_registered(), 1);
  RtlRegisterGame(&capture);
  EXPECT_EQ(rtl_coverage_exit_handler_registered(), 1);
  RtlRegisterGame(nullptr);
  EXPECT_FALSE(tier2_capture_enabled()) << "a new registration repeats the default";
}

TEST_F(GameRegistration, SnesInitWithRomBuildsAPoweredOnConsole) {
  RomHeaderSpec spec;
  spec.ram_size = 1;  // 2 KiB, battery-backed
  spec.chipset = 0x02;
  auto rom = rom_image(0x8000, 0x7FC0, spec);
  RtlGameInfo info = rtl_titled_game();
  info.on_rom_loaded = count_rom_loaded;
  RtlRegisterGame(&info);
  // RAM filled with $A5 and a nonzero CPU clock show that the hard reset zeroes work RAM and that
  // the console adopts g_cpu.master_clock.
  memset(g_ram, 0xA5, sizeof g_ram);
  g_cpu.master_clock = 123456;
  Snes *snes = SnesInit(rom.data(), rom.size());
  ASSERT_NE(snes, nullptr);
  EXPECT_EQ(g_snes, snes);
  EXPECT_EQ(g_snes_cpu, snes->cpu);
  EXPECT_EQ(g_cpu.wram, g_ram);
  EXPECT_EQ(snes->ram, g_ram);
  EXPECT_EQ(g_rom, snes->cart->rom);
  EXPECT_EQ(snes->cart->type, kCartLoRom);
  EXPECT_EQ(snes->cart->clock_source, &g_cpu.block_start_clock);
  EXPECT_EQ(g_sram, snes->cart->ram);
  EXPECT_EQ(g_sram_size, 2048);
  EXPECT_EQ(g_rom_loaded_calls, 1);
  EXPECT_EQ(snes->master_clock, g_cpu.master_clock);
  for (size_t i = 0; i < sizeof g_ram; i++) ASSERT_EQ(g_ram[i], 0) << "hard reset clears work RAM at " << i;
  EXPECT_EQ(snes->cpu->e, 0);
  EXPECT_EQ(snes->cpu->sp, 0x01FF);
  EXPECT_EQ(snes->cpu->dp, 0);
  EXPECT_EQ(snes->cpu->i, 1);
  EXPECT_EQ(snes->cpu->d, 0);
  EXPECT_EQ(snes->cpu->xf, 0);
  EXPECT_EQ(snes->cpu->mf, 0);
}

// Without a ROM, g_rom stays null but 2048 zeroed bytes of cartridge RAM are still made and the
// hook still runs once; the CPU is left as created.
TEST_F(GameRegistration, SnesInitWithoutRomGivesBlankCartridgeRam) {
  RtlGameInfo info = rtl_titled_game();
  info.on_rom_loaded = count_rom_loaded;
  RtlRegisterGame(&info);
  Snes *snes = SnesInit(nullptr, 0);
  ASSERT_NE(snes, nullptr);
  EXPECT_EQ(g_rom, nullptr);
  EXPECT_EQ(g_sram_size, 2048);
  ASSERT_NE(g_sram, nullptr);
  for (int i = 0; i < 2048; i++) ASSERT_EQ(g_sram[i], 0);
  EXPECT_EQ(g_rom_loaded_calls, 1);
  Cpu blank = {};
  EXPECT_EQ(memcmp(snes->cpu, &blank, sizeof blank), 0) << "the CPU file stays as created";
}

// A 16 KiB image of zeros is refused; stdout is captured to keep its message out of the test
// output.
TEST_F(GameRegistration, SnesInitRefusesARomThatDoesNotLoad) {
  std::vector<uint8_t> tiny(0x4000, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(SnesInit(tiny.data(), tiny.size()), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(g_snes, nullptr) << "the partial console stays reachable";
  EXPECT_EQ(g_rom, nullptr);
}

}  // namespace
