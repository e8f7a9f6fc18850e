// A synthetic 512 KiB LoROM image for host runs: its reset code sets up channel 7 of HDMA
// (brightness 15, 7, 15 down the picture) and the game's raster interrupt (line 150), its main
// loop at $00:803A counts its passes at $0100, sets a green backdrop and clears the frame
// handshake, and its raster split at $00:9010 (reached by the game's own IRQ handler through
// its pointer at DP $41) turns the backdrop red. The game's own NMI handler and V-blank
// services run on it unchanged. Shared by the host tests and the host frame benchmark.
#pragma once
#include <stdint.h>

#include <vector>

std::vector<uint8_t> host_fixture_rom(void);
// The raster-interrupt line of the fixture.
enum { kFixtureIrqLine = 150 };
