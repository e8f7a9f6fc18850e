// Work-RAM cells that more than one of the game's subsystems reads or writes, by name. A cell
// used by one subsystem only is named in that subsystem's own files. Direct-page cells are
// offsets from D = 0 (`k...Dp`); other cells are bank-$00/$7E addresses (`k...`) or 24-bit
// addresses (`k...Long`). One section per subsystem folder, in the order the folders were added.
#pragma once

// ---- boot: frame protocol ----
// frame_handshake: 0 = the main loop's pass is complete; the NMI's full path leaves $FF.
enum { kFrameHandshakeDp = 0x40 };
enum { kInidispShadowDp = 0x5D, kHdmaEnableShadowDp = 0x5E, kFrameCounterDp = 0x51 };

// ---- boot: power-on set-up, tile-map and expansion routines ----
// irq_handler_ptr: bank-$00 address of the next raster split; fade_control: request, delay.
enum { kIrqHandlerPtrDp = 0x41, kFadeRequestDp = 0x60, kFadeStepDelayDp = 0x61 };
// window_shadows: CGWSEL value and window mode; screen_layout.
enum { kCgwselShadowDp = 0x70, kWindowModeDp = 0x6B, kScreenLayoutDp = 0x5C };
// tilemap_run_word: the word a run writes (low byte DP $0A, high byte DP $0B).
enum { kTilemapRunWordDp = 0x0A };

// ---- modes: mode, sub-mode and step protocol, race preparation ----
enum { kGameModeDp = 0x54, kGameSubmodeDp = 0x55, kGameStepDp = 0x56, kMenuCursorDp = 0x5A };
enum { kVehicleChoiceDp = 0x52, kCourseChoiceDp = 0x53, kRaceTypeDp = 0x58, kAttractModeDp = 0x5B };
enum { kCourseGroupChoiceDp = 0x90, kPaletteUploadRequestDp = 0x98, kMode7ViewFlagDp = 0x81 };
enum { kRaceFlagsDp = 0xB8, kRaceStatusDp = 0xC3, kOamUploadModeDp = 0x50 };
enum { kDemoRaceNumber = 0x0F50 };
