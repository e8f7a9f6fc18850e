// A synthetic 512 KiB LoROM image for host runs: its reset code writes both signature copies
// of the battery RAM from its signature table at $00:8869 (kHostFixtureSignature) and sets up
// channel 7 of HDMA (brightness 15, 7, 15 down the picture) and the game's raster interrupt
// (line 150), its main loop at $00:803A counts its passes at $0100 (and in the battery RAM's
// first records entry, $70:0005, with the NMI's frame counter at $0006 and what it reads of the
// MSU-1 at $0007, keeping that block's sum right), sets a green backdrop and clears the frame
// handshake, and its raster split at $00:9010 (reached by the game's own IRQ handler through
// its pointer at DP $41) turns the backdrop red. The battery RAM it leaves is one the game
// keeps. The game's own NMI handler and V-blank services run on it unchanged. Shared by the
// host tests and the host frame benchmark.
#pragma once
#include <stdint.h>

#include <vector>

std::vector<uint8_t> host_fixture_rom(void);
// The fixture's battery RAM signature, at $00:8869 in its ROM (a zero among its bytes).
inline const uint8_t kHostFixtureSignature[5] = {'f', 0x00, 'X', 0xA7, '3'};
// The raster-interrupt line of the fixture.
enum { kFixtureIrqLine = 150 };
