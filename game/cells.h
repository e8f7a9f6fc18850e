// Work-RAM cells that more than one of the game's subsystems reads or writes, by name. A cell
// used by one subsystem only is named in that subsystem's own files. Direct-page cells are
// offsets from D = 0 (`k...Dp`); other cells are bank-$00/$7E addresses (`k...`) or 24-bit
// addresses (`k...Long`). One section per subsystem folder, in the order the folders were added.
#pragma once

// ---- boot: frame protocol ----
// frame_handshake: 0 = the main loop's pass is complete; the NMI's full path leaves $FF.
enum { kFrameHandshakeDp = 0x40 };
enum { kInidispShadowDp = 0x5D, kHdmaEnableShadowDp = 0x5E, kFrameCounterDp = 0x51 };

// ---- modes: control bytes, race frame, race events, demo input ----
enum { kGameModeDp = 0x54, kGameSubmodeDp = 0x55, kGameStepDp = 0x56, kMenuCursorDp = 0x5A };
enum { kVehicleChoiceDp = 0x52, kAttractModeDp = 0x5B, kOamUploadModeDp = 0x50 };
// controller_words: previous, held, pressed and released buttons (16 bits each, JOY1 order).
enum { kPadPreviousDp = 0x63, kPadHeldDp = 0x65, kPadPressedDp = 0x67, kPadReleasedDp = 0x69 };
// mode7_view_params: view offset into view_hdma_tables, BG1 scroll words, view flag.
enum { kViewOffsetDp = 0x74, kBg1ScrollDp = 0x75, kMode7ViewFlagDp = 0x81 };
// race_flags (message requests), race_message_state, race_time (BCD minutes, seconds,
// hundredths), race_status (0 = racing), player push code, impact countdown, player_energy
// (16 bits, negative = exhausted), race sequence cell.
enum {
  kRaceFlagsDp = 0xB8, kRaceMessageStateDp = 0xB9, kRaceTimeDp = 0xC0, kRaceStatusDp = 0xC3,
  kPlayerPushCodeDp = 0xC7, kImpactCountdownDp = 0xC8, kPlayerEnergyDp = 0xC9, kRaceSequenceDp = 0xCF,
};
// vehicle_slot_tables, word per slot (index 2 x slot). $0CC0 is the surface class of the
// surface pass (low byte; its high byte $0CC1 the surface sequence counter); $0D50 the surface
// effect flags (low byte; the high byte $0D51 the slot state flags); $0D70 the course-target
// request (low byte).
enum {
  kSlotStatus = 0x0B00, kSlotSpeed = 0x0B20, kSlotDirection = 0x0BE0, kSlotSavedDirection = 0x0BF0,
  kSlotEffectFlags = 0x0CC0, kSlotEffectCounter = 0x0CC1, kSlotMapTile = 0x0CD0,
  kSlotGroundFlags = 0x0D50, kSlotStateFlags = 0x0D51, kSlotCourseTargetRequest = 0x0D70,
};
// race_sound_triggers; player state cell (non-zero: the player's slot is reset); demo race.
enum { kRaceSoundTriggers = 0x0AD2, kPlayerStateCell = 0x0EE6, kDemoRaceNumber = 0x0F50 };
// Time-over flag and the end-of-race values.
enum { kTimeOverFlag = 0x0F55, kRaceEndCount = 0x0F39, kRaceEndReason = 0x0F3A };
