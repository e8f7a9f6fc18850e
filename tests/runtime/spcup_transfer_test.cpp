/*
 * Tests for the SPC upload helpers, run against a 32 KiB ROM that the fixture builds. Each test
 * writes a stream of length/address blocks into the ROM with block(), then boots a console with
 * boot(), which also stores the stream's 24-bit address in direct-page bytes 0-2. It then calls an
 * uploader and checks audio RAM, the sound CPU registers, the ports and the message on stderr.
 * boot() passes rom.data() to SnesInit, so every test writes its blocks before boot().
 */
#include <string.h>

#include <vector>

#include "hw/apu.h"
#include "hw/rom_fixture.h"
#include "hw/snes.h"
#include "hw/spc.h"
#include "runtime/cpu_context.h"
#include "runtime/rtl_game.h"
#include "runtime/spc_upload.h"
#include <gtest/gtest.h>

namespace {

// A 32 KiB LoROM whose upload stream starts at $00:9000 (file offset $1000), pointed at by
// direct-page bytes 0-2.
struct SpcUpload : ::testing::Test {
  Snes *snes = nullptr;
  std::vector<uint8_t> rom;
  // Next file offset that block() writes to; each call moves it forward by 4 header bytes plus the
  // block's length.
  size_t at = 0x1000;
  void SetUp() override { rom = rom_image(0x8000, 0x7FC0, RomHeaderSpec()); }
  void TearDown() override {
    g_snes = nullptr;
    snes_free(snes);
  }
  // Appends one block: a little-endian 16-bit length, a little-endian 16-bit SPC address, then
  // length bytes counting up from fill and wrapping at 256. For example, block(3, 0x0200, 0x90)
  // writes 03 00 00 02 90 91 92. A length of 0 ends the stream, and the tests expect its address
  // to become the SPC pc.
  void block(uint16_t length, uint16_t address, uint8_t fill = 0) {
    rom[at++] = (uint8_t)length;
    rom[at++] = (uint8_t)(length >> 8);
    rom[at++] = (uint8_t)address;
    rom[at++] = (uint8_t)(address >> 8);
    for (uint32_t i = 0; i < length; i++) rom[at++] = (uint8_t)(fill + i);
  }
  Apu *boot(uint32_t stream = 0x009000) {
    snes = SnesInit(rom.data(), rom.size());
    EXPECT_NE(snes, nullptr);
    // With D = $0100, direct-page byte 0 is g_ram[$100], so the three stores below are the
    // pointer's low, high and bank bytes.
    g_cpu.d = 0x0100;
    g_ram[0x100] = (uint8_t)stream;
    g_ram[0x101] = (uint8_t)(stream >> 8);
    g_ram[0x102] = (uint8_t)(stream >> 16);
    return snes->apu;
  }
};

TEST_F(SpcUpload, TerminatorOnlyStartsTheDriverFromTheBootRom) {
  block(0, 0x0400);
  Apu *apu = boot();
  ASSERT_TRUE(apu->rom_enabled);
  // SP is zeroed here, while the wrap test shows a non-zero SP is kept. This case therefore checks
  // that a zero SP becomes $EF, alongside the full reset done on the boot-ROM path.
  apu->spc->sp = 0;
  apu->spc->a = apu->spc->x = apu->spc->y = 9;
  apu->in_ports[2] = 0x12;
  apu->out_ports[0] = 0xAA;
  // Both the catch-up debt and the countdown are expected at 0 afterwards.
  snes->timing.apu_catchup_debt = 55;
  ASSERT_EQ(RtlUploadSpcImageFromDp(&g_cpu), 1);
  EXPECT_EQ(apu->spc->pc, 0x0400);
  EXPECT_EQ(apu->spc->a, 0);
  EXPECT_EQ(apu->spc->x, 0);
  EXPECT_EQ(apu->spc->y, 0);
  EXPECT_EQ(apu->spc->sp, 0xEF);
  EXPECT_EQ(apu->rom_enabled, 0);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(apu->in_ports[i], 0) << i;
    EXPECT_EQ(apu->out_ports[i], 0) << i;
  }
  EXPECT_EQ(snes->timing.apu_catchup_debt, 0);
  EXPECT_EQ(apu->spc_countdown, 0);
}

// Sixteen bytes at $FFF8: eight fill $FFF8-$FFFF, and the other eight wrap to $0000-$0007 with the
// count running on, so ram[0] is $48.
TEST_F(SpcUpload, BlocksLandInAudioRamAndWrapAtTheTop) {
  block(0x0010, 0xFFF8, 0x40);
  block(3, 0x0200, 0x90);
  block(0, 0x0200);
  Apu *apu = boot();
  apu->spc->sp = 0x80;
  ASSERT_EQ(RtlUploadSpcImageFromDp(&g_cpu), 1);
  for (int i = 0; i < 8; i++) EXPECT_EQ(apu->ram[0xFFF8 + i], 0x40 + i) << i;
  for (int i = 0; i < 8; i++) EXPECT_EQ(apu->ram[i], 0x48 + i) << i;
  EXPECT_EQ(apu->ram[0x200], 0x90);
  EXPECT_EQ(apu->ram[0x202], 0x92);
  EXPECT_EQ(apu->spc->sp, 0x80) << "a non-zero SP is kept";
  EXPECT_EQ(apu->spc->pc, 0x0200);
}

TEST_F(SpcUpload, AtMost512DataBlocks) {
  struct Case {
    int blocks;
    int want;
  } cases[] = {{512, 1}, {513, 0}};
  for (const Case &c : cases) {
    rom = rom_image(0x8000, 0x7FC0, RomHeaderSpec());
    at = 0x1000;
    // Block i stores the byte i, truncated, at $1000+i, so ram[$1000+511] is $FF in both cases. In
    // the failing case, the 512 blocks before the refused one are still copied.
    for (int i = 0; i < c.blocks; i++) block(1, (uint16_t)(0x1000 + i), (uint8_t)i);
    block(0, 0x1000);
    // The fixture frees the console only in TearDown, so each earlier iteration's console is freed
    // here before booting again.
    if (snes) snes_free(snes);
    boot();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RtlUploadSpcImageFromDp(&g_cpu), c.want) << c.blocks;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.want ? "" : "[apu] bad SPC upload stream at 00:9000\n") << c.blocks;
    EXPECT_EQ(snes->apu->ram[0x1000 + 511], (uint8_t)511) << "blocks already copied stay";
  }
}

TEST_F(SpcUpload, StreamRunningPastTheRomEndIsRefused) {
  const uint8_t header[4] = {0x00, 0x01, 0x00, 0x03};  // $100 bytes at $0300: past the image
  // With boot()'s LoROM mapping, file offset $7FB0 is $00:FFB0. The 4 header bytes plus $100 data
  // bytes would need file offsets up to $80B3, past the $8000-byte image.
  memcpy(&rom[0x7FB0], header, 4);
  Apu *apu = boot(0x00FFB0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RtlUploadSpcImageFromDp(&g_cpu), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[apu] bad SPC upload stream at 00:FFB0\n");
  // A refused stream leaves the boot ROM enabled.
  EXPECT_TRUE(apu->rom_enabled);
}

TEST_F(SpcUpload, ConsoleWithoutASoundUnitIsReportedAsSuch) {
  block(0, 0x0400);
  boot();
  Apu *apu = snes->apu;
  // The APU is detached so the uploader sees no sound unit, then put back before TearDown so
  // snes_free still gets it.
  snes->apu = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RtlUploadSpcImageFromDp(&g_cpu), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[apu] SPC upload without a sound unit\n");
  snes->apu = apu;
}

// With the boot ROM already off, a terminator at $0000 clears the ports but leaves pc and A as
// they were, unlike the reset done in the first test.
TEST_F(SpcUpload, TerminatorAtZeroAfterTheBootStageKeepsTheRegisters) {
  block(0, 0x0000);
  Apu *apu = boot();
  apu->rom_enabled = 0;
  apu->spc->pc = 0x1234;
  apu->spc->a = 7;
  apu->in_ports[1] = 5;
  apu->out_ports[3] = 6;
  ASSERT_EQ(RtlUploadSpcImageFromDp(&g_cpu), 1);
  EXPECT_EQ(apu->spc->pc, 0x1234);
  EXPECT_EQ(apu->spc->a, 7);
  EXPECT_EQ(apu->in_ports[1], 0);
  EXPECT_EQ(apu->out_ports[3], 0);
}

TEST_F(SpcUpload, HandleSetsTheCpuRegistersLikeTheUploader) {
  block(0, 0x0400);
  boot();
  g_cpu.a = 0xAB77;
  g_cpu.x = 5;
  g_cpu.y = 6;
  g_cpu.flag_z = 0;
  g_cpu.flag_n = 1;
  g_cpu.p = 0x80;
  ASSERT_EQ(RtlHandleSpcUpload(&g_cpu), 1);
  // Only A's low byte is cleared (0xAB77 becomes 0xAB00). X and Y become 0, Z is set, N is cleared
  // and P reads 0x02.
  EXPECT_EQ(g_cpu.a, 0xAB00);
  EXPECT_EQ(g_cpu.x, 0);
  EXPECT_EQ(g_cpu.y, 0);
  EXPECT_EQ(g_cpu.flag_z, 1);
  EXPECT_EQ(g_cpu.flag_n, 0);
  EXPECT_EQ(g_cpu.p, 0x02);
}

TEST_F(SpcUpload, LiveTransferTimesOutWithoutALoader) {
  block(0, 0x0400);
  Apu *apu = boot();
  apu->rom_enabled = 0;  // no boot ROM, and nothing in audio RAM answers $BBAA
  apu->spc->stopped = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RtlUploadSpcImageFromDpLive(&g_cpu), 0);
  std::string err = testing::internal::GetCapturedStderr();
  // Only the message prefix is compared, because the pc value that follows depends on where the
  // stopped SPC sits.
  EXPECT_EQ(err.rfind("[apu] SPC transfer-ready timeout pc=", 0), 0u) << err;
}

}  // namespace
