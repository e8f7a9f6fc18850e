#include "tests/support/host_fixture_rom.h"

#include <string.h>

static void put(std::vector<uint8_t> &rom, uint8_t bank, uint16_t addr, std::initializer_list<uint8_t> bytes) {
  size_t off = (size_t)bank * 0x8000 + (size_t)(addr - 0x8000);
  for (uint8_t b : bytes) rom[off++] = b;
}

std::vector<uint8_t> host_fixture_rom(void) {
  std::vector<uint8_t> rom(0x80000, 0x00);
  // Reset: native mode, stack, both signature copies of the battery RAM written from the ROM
  // table at $00:8869 (as the game does), the picture set up in bank $01, then the main loop.
  put(rom, 0x00, 0x8000, {
                             0x78, 0xD8, 0x18, 0xFB,              // SEI; CLD; CLC; XCE
                             0xC2, 0x30, 0xA2, 0xFF, 0x01, 0x9A,  // REP #$30; LDX #$01FF; TXS
                             0xE2, 0x30,                          // SEP #$30
                             0xA2, 0x04,                          // LDX #$04
                             0xBF, 0x69, 0x88, 0x00,              // loop: LDA $008869,X
                             0x9F, 0x00, 0x00, 0x70,              // STA $700000,X
                             0x9F, 0xFB, 0x01, 0x70,              // STA $7001FB,X
                             0xCA, 0x10, 0xF1,                    // DEX; BPL loop
                             0x22, 0x00, 0x80, 0x01,              // JSL $018000
                             0x4C, 0x3A, 0x80,                    // JMP $803A
                         });
  put(rom, 0x00, 0x8869, {kHostFixtureSignature[0], kHostFixtureSignature[1], kHostFixtureSignature[2],
                          kHostFixtureSignature[3], kHostFixtureSignature[4]});
  // The set-up: the backdrop only, INIDISP and HDMAEN shadows, HDMA channel 7 to INIDISP from
  // the table at $00:9000, the raster split's address ($9010) in the game's IRQ pointer (DP
  // $41) and its line in VTIME, with the V-count interrupt on.
  put(rom, 0x01, 0x8000, {
                             0x9C, 0x2C, 0x21,                    // STZ $212C
                             0xA9, 0x0F, 0x85, 0x5D,              // LDA #$0F; STA $5D
                             0x8D, 0x00, 0x21,                    // STA $2100
                             0xA9, 0x80, 0x85, 0x5E,              // LDA #$80; STA $5E
                             0x9C, 0x70, 0x43, 0x9C, 0x71, 0x43,  // STZ $4370; STZ $4371
                             0x9C, 0x72, 0x43,                    // STZ $4372
                             0xA9, 0x90, 0x8D, 0x73, 0x43,        // LDA #$90; STA $4373
                             0x9C, 0x74, 0x43,                    // STZ $4374
                             0xA9, 0x10, 0x85, 0x41,              // LDA #$10; STA $41
                             0xA9, 0x90, 0x85, 0x42,              // LDA #$90; STA $42
                             0xA9, kFixtureIrqLine, 0x8D, 0x09, 0x42,  // LDA #line; STA $4209
                             0x9C, 0x0A, 0x42,                    // STZ $420A
                             0xA9, 0xA1, 0x8D, 0x00, 0x42,        // LDA #$A1; STA $4200
                             0x6B,                                // RTL
                         });
  // Main loop: count the pass (also into the battery RAM's first records entry, $70:0005, the
  // NMI's frame counter into $0006, the MSU-1's first identification letter into $0007), the
  // byte sum of the first course group's block ($0005-$00A9) into its sum field at $00AA (with
  // $0102-$0103 as scratch), so that the battery RAM stays one the game keeps; green backdrop,
  // HDMA channel 7 and the V-count interrupt on again (the game's V-blank services turn
  // channels 4-7 off without a Mode 7 view, and its interrupt set-up for layout 0 leaves only
  // the NMI and the joypad read on), handshake cleared.
  put(rom, 0x00, 0x803A, {
                             0xEE, 0x00, 0x01,                    // INC $0100
                             0xAD, 0x00, 0x01, 0x8F, 0x05, 0x00, 0x70,  // LDA $0100; STA $700005
                             0xA5, 0x51, 0x8F, 0x06, 0x00, 0x70,  // LDA $51; STA $700006
                             0xAD, 0x02, 0x20, 0x8F, 0x07, 0x00, 0x70,  // LDA $2002; STA $700007
                             0x9C, 0x02, 0x01, 0x9C, 0x03, 0x01,  // STZ $0102; STZ $0103
                             0xA2, 0x00,                          // LDX #$00
                             0xBF, 0x05, 0x00, 0x70,              // sum: LDA $700005,X
                             0x18, 0x6D, 0x02, 0x01,              // CLC; ADC $0102
                             0x8D, 0x02, 0x01, 0x90, 0x03,        // STA $0102; BCC +3
                             0xEE, 0x03, 0x01,                    // INC $0103
                             0xE8, 0xE0, 0xA5, 0xD0, 0xEB,        // INX; CPX #165; BNE sum
                             0xAD, 0x02, 0x01, 0x8F, 0xAA, 0x00, 0x70,  // LDA $0102; STA $7000AA
                             0xAD, 0x03, 0x01, 0x8F, 0xAB, 0x00, 0x70,  // LDA $0103; STA $7000AB
                             0x9C, 0x21, 0x21,                    // STZ $2121
                             0xA9, 0xE0, 0x8D, 0x22, 0x21,        // LDA #$E0; STA $2122
                             0xA9, 0x03, 0x8D, 0x22, 0x21,        // LDA #$03; STA $2122
                             0xA9, 0x80, 0x8D, 0x0C, 0x42,        // LDA #$80; STA $420C
                             0xA9, 0xA1, 0x8D, 0x00, 0x42,        // LDA #$A1; STA $4200
                             0x64, 0x40,                          // STZ $40
                             0x4C, 0x3A, 0x80,                    // JMP $803A
                         });
  // The raster split the game's IRQ handler ($8601, 8-bit A, 16-bit index) jumps to: red
  // backdrop, then the handler's pushes pulled back (DB, X, A) and RTI.
  put(rom, 0x00, 0x9010, {
                             0x9C, 0x21, 0x21,                    // STZ $2121
                             0xA9, 0x1F, 0x8D, 0x22, 0x21,        // LDA #$1F; STA $2122
                             0x9C, 0x22, 0x21,                    // STZ $2122
                             0xAB, 0xFA, 0x68, 0x40,              // PLB; PLX; PLA; RTI
                         });
  // HDMA table: 64 lines at 15, 64 at 7, then 15.
  put(rom, 0x00, 0x9000, {0x40, 0x0F, 0x40, 0x07, 0x01, 0x0F, 0x00});
  // Header: LoROM, 2 KiB battery RAM, reset vector $8000.
  uint8_t *h = rom.data() + 0x7FC0;
  memset(h, ' ', 21);
  memcpy(h, "HOST FIXTURE", 12);
  h[21] = 0x20;
  h[22] = 0x02;
  h[23] = 0x09;
  h[24] = 0x01;
  h[25] = 0x01;
  h[26] = 0x01;
  h[28] = 0xCB;
  h[29] = 0xED;
  h[30] = 0x34;
  h[31] = 0x12;
  h[0x3C] = 0x00;
  h[0x3D] = 0x80;
  return rom;
}
