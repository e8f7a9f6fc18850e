// Work-RAM cells that more than one of the game's subsystems reads or writes, by name. A cell
// used by one subsystem only is named in that subsystem's own files. Direct-page cells are
// offsets from D = 0 (`k...Dp`); other cells are bank-$00/$7E addresses (`k...`) or 24-bit
// addresses (`k...Long`). One section per subsystem folder, in the order the folders were added.
#pragma once

// ---- boot: frame protocol ----
// frame_handshake: 0 = the main loop's pass is complete; the NMI's full path leaves $FF.
enum { kFrameHandshakeDp = 0x40 };
enum { kInidispShadowDp = 0x5D, kHdmaEnableShadowDp = 0x5E, kFrameCounterDp = 0x51 };

// ---- boot: screen layout, raster splits, view registers, ground map, joypad, fade ----
// irq_handler_ptr: bank-$00 address of the next raster split ($8612 = nothing left to do);
// irq_line: the line of the single split of layouts 2 and up.
enum { kIrqHandlerPtrDp = 0x41, kIrqLineDp = 0x43 };
// sound_command_bytes: the port-0 byte.
enum { kSoundCommandPort0Dp = 0x46 };
// screen_layout: 0 = one picture mode, 1 = four raster splits, 2 and up = one split.
enum { kScreenLayoutDp = 0x5C, kStatusLayerModeDp = 0x5F };
// fade_control: request (1 in, 2 out), step delay, countdown.
enum { kFadeRequestDp = 0x60, kFadeDelayDp = 0x61, kFadeCountdownDp = 0x62 };
// controller_words: previous, held, pressed and released buttons (16 bits each).
enum { kPadPreviousDp = 0x63, kPadHeldDp = 0x65, kPadPressedDp = 0x67, kPadReleasedDp = 0x69 };
// window_shadows: mode (0 off, 1 HDMA table, 2 and up registers only), HDMA table address,
// TMW/TSW, CGWSEL, W12SEL/W34SEL, WOBJSEL.
enum {
  kWindowModeDp = 0x6B, kWindowTableDp = 0x6C, kWindowTmwDp = 0x6E, kWindowCgwselDp = 0x70,
  kWindowW12selDp = 0x71, kWindowWobjselDp = 0x73,
};
// mode7_view_params: view offset into view_hdma_tables, BG1 and BG2 scroll, Mode 7 centre,
// view flag (0 none, 1 perspective HDMA, 2 and up direct matrix), HDMA table set, the
// indirect banks of channels 4-7 and the direct matrix (M7A/M7D, M7B, M7C).
enum {
  kViewOffsetDp = 0x74, kBg1ScrollDp = 0x75, kBg2ScrollDp = 0x79, kMode7CentreDp = 0x7D,
  kMode7ViewFlagDp = 0x81, kHdmaTableSetDp = 0x82, kMode7IndirectBanksDp = 0x84,
  kMode7MatrixDp = 0x88,
};
// ground_map_upload_request: count (0 none, 1 row, 2 and up row and columns), row and column
// VRAM word addresses; ground_row_buffers in bank $7F.
enum { kGroundMapRequestDp = 0x93, kGroundRowVramDp = 0x94, kGroundColumnVramDp = 0x96 };
enum { kGroundRowBuffer = 0x4A00, kGroundColumnBuffer = 0x4B00, kGroundColumnBuffer2 = 0x4B80 };
// colour_math_shadows.
enum {
  kCgadsubShadowDp = 0x9B, kCgadsubMidDp = 0x9C, kCgadsubLowDp = 0x9D,
  kCgadsubLayout1 = 0x0E25, kFixedColourRgb = 0x0E27, kColdataTopRgb = 0x0E2A, kColdataLow = 0x0E2F,
};
// view_hdma_tables (channel 1), the window table word and window_hdma_tables' table address.
enum { kViewHdmaTables = 0x0EA0, kWindowTableWord = 0x0E20, kWindowHdmaTableAddr = 0x0DE3 };

// ---- modes: control bytes, race frame, race events, demo input ----
enum { kGameModeDp = 0x54, kGameSubmodeDp = 0x55, kGameStepDp = 0x56, kMenuCursorDp = 0x5A };
enum { kVehicleChoiceDp = 0x52, kAttractModeDp = 0x5B, kOamUploadModeDp = 0x50 };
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

// ---- boot: power-on set-up, tile-map and expansion routines ----
// tilemap_run_word: the word a run writes (low byte DP $0A, high byte DP $0B).
enum { kTilemapRunWordDp = 0x0A };

// ---- modes: race preparation ----
enum { kCourseChoiceDp = 0x53, kRaceTypeDp = 0x58, kCourseGroupChoiceDp = 0x90, kPaletteUploadRequestDp = 0x98 };

// ---- frontend: choice cells and step cells ----
// (game_mode / game_submode / game_step, vehicle_choice, menu_cursor, course_choice, race_type,
// course_group_choice and the palette upload request are named in the modes sections above.)
// The player's choices that the race reads: level 0-2, reserve count; demo_mode (the attract
// counter, kAttractModeDp: non-zero while a race plays recorded input).
enum { kLevelChoiceDp = 0x57, kReserveCountDp = 0x59, kDemoModeDp = 0x5B };
// second machine 0-3 or $FF; demo_selector: number of the recorded demo input stream (the demo
// race number, kDemoRaceNumber).
enum { kSecondVehicleChoice = 0x0CF2, kDemoSelector = 0x0F50 };
// Step cells of the result and records steps: frame countdown and next list row.
enum { kStepTimerDp = 0xCD, kListRowDp = 0xCE };

// ---- race_setup: course set-up values, block-map base, course point tables, widgets ----
enum { kCourseId = 0x0ADE, kCourseKind = 0x0CF5, kCourseVariant = 0x0CFF, kCourseSet = 0x0AD8 };
// Word: bank-$7F address of the block map the race reads ($4C00 patched, $4E00 as loaded).
enum { kBlockMapBaseDp = 0xB0 };
// course_point_tables: X/Y words (entry -1 at $11FE/$13FE), direction, flag and three
// attribute bytes per point.
enum {
  kCoursePointX = 0x1200, kCoursePointY = 0x1400, kCourseStartX = 0x11FE, kCourseStartY = 0x13FE,
  kCoursePointDir = 0x1600, kCoursePointFlags = 0x1700, kCoursePointAttr4 = 0x1800,
  kCoursePointAttr5 = 0x1900, kCoursePointAttr6 = 0x1A00,
};
enum {
  kCourseLastPointDp = 0xAD, kCourseForkPoint = 0x10D6, kCourseBranchFirstPoint = 0x10D8,
  kCourseForkFlag = 0x10DA, kCourseProgressHandler = 0x1075, kCourseProgressCounter = 0x106C,
};
// widget_sprite_lists ($1C00-$1CDF, 4-byte sprite entries) and widget_layout_cells.
enum { kWidgetSpriteLists = 0x1C00, kWidgetLayoutCells = 0x11E0 };
// course_colour_set (0-10); lap_line_block (high bytes of the start point's X and Y); the
// player's start place (1-4; 1 outside race type 0); start_order_list (slot and course
// progress per place); vram_patch_request (four VRAM word addresses with their tile bytes).
enum {
  kCourseColourSet = 0x0ADD, kLapLineBlockDp = 0xAE, kPlayerStartPlace = 0x0DC8,
  kStartOrderList = 0x1150, kStartOrderProgress = 0x1160, kVramPatchRequest = 0x0EC0,
};

// ---- sound: battery RAM and the records store ----
// battery_ram_image (the game's 512 bytes of cartridge RAM) and sram_working_copy, its copy in
// work RAM; image offset n lies at base + n in both.
enum { kBatteryRamLong = 0x700000, kSramCopyLong = 0x7F4800 };
// records_slot: course group 0-2, course 0-4, and the u16 offset of the course's 33 bytes.
enum { kRecSlotGroup = 0x0EEB, kRecSlotCourse = 0x0EEC, kRecSlotOffset = 0x0EED };
// race_result_slots (16 bytes per course choice: five running totals, minutes, seconds,
// hundredths in BCD) and result_entry (laps 1-5, then the total at kRecResultTotal).
enum { kRecResultSlots = 0x0E30, kRecResultEntry = 0x0960, kRecResultTotal = 0x096F };
// records_insert_result: the place the new total took (0-9, 10 for none), the number of the
// lap that set a new best lap (1-5, 0 for none), and per records index the new-record marks
// (place, or $FF; 0 for a new best lap, or $FF).
enum { kRecInsertPlace = 0x0AD6, kRecInsertLap = 0x0AD7, kRecPlaceMarks = 0x0F60, kRecLapMarks = 0x0F70 };

// ---- sprites: vehicle OAM blocks, their high-table words and the object order list ----
// vehicle_oam_high_words: one word per slot (index 2 x slot), the high-table bits of the slot's
// eight OAM entries (low byte entries 0-3, high byte 4-7; per entry X bit 8, then size).
// object order list: {2 x slot, screen-Y key} pairs, keys descending; DP $4A its length in
// bytes.
enum { kVehicleOamHighWords = 0x0D80, kObjectOrderList = 0x0DA0, kObjectOrderLengthDp = 0x4A };
// vehicle_oam_blocks: ROM word per slot (index 2 x slot), the block's byte offset in
// oam_buffer; slot 0's block is entries 64-71 ($0300-$031F).
enum { kVehicleOamBlockOffsets = 0xF7D4, kOamBuffer = 0x0200, kPlayerOamBlock = 0x0300 };

// ---- display: OAM write cursor and sprite text cursor ----
// oam_write_cursor: byte offset of the next low-table entry from $0200 (word), its high-table
// byte index and its two-bit mask (3, $0C, $30, $C0); 0, 0, 3 after the OAM reset.
enum { kOamCursorOffsetDp = 0x4B, kOamCursorByteDp = 0x4D, kOamCursorMaskDp = 0x4E };
// oam_buffer (kOamBuffer): low table of 128 four-byte entries, then the 32-byte high table.
enum { kOamHighTable = 0x0400 };  // the low table is kOamBuffer
// sprite_text_cursor: string list address, string address (words), screen X and Y of the next
// character (bytes).
enum { kTextListDp = 0x38, kTextStringDp = 0x3A, kTextXDp = 0x3C, kTextYDp = 0x3D };
// The time the time writer draws: minutes (low four bits), BCD seconds, BCD hundredths.
enum { kDrawnTimeDp = 0x10 };

// ---- vehicles: ground-view origin and angle, move tables ----
// ground_view_state as the slot update leaves it: origin X fraction and whole part ($A0/$A2,
// whole 0..$1FFF), origin Y fraction and whole part ($A4/$A6, whole 0..$0FFF), and the view
// angle byte (0..$BF) at $AC.
enum { kGroundViewOriginDp = 0xA0, kGroundViewAngleDp = 0xAC };
// Move tables of bank $08, indexed by an angle step: unsigned magnitudes (the other axis 48
// entries on) and sign bytes (likewise).
enum { kMoveMagnitudeTable = 0x08EC00, kMoveSignTable = 0x08ECF0 };

// ---- progress: course progress, race order, placement around the player, view values ----
// The slot being placed (offset, 0 = none); the number of active, in-view slots not being
// placed (counted by the sprite composition); the player's rank in the window (1 = first) and
// offset in the race order list; the number of vehicles parked ahead of the window.
enum {
  kPlacedSlot = 0x1062, kInViewSlotCount = 0x1054, kPlayerWindowRank = 0x10E0,
  kPlayerListOffset = 0x105E, kParkedCount = 0x10D4,
};
// race_order_list: five words, the low byte of each the slot offset of a place, leader first
// (the start order list, kept up to date during the race).
enum { kRaceOrderList = 0x1150 };
// Per slot (index 2 x slot): course point index, the two lap counters, lap-line state,
// view-space lateral offset and depth (signed words), squared view distance (word, $FFFF for
// a drawn or inactive slot), the target point of the slot's course point (X and Y words) with
// its direction and flags bytes.
enum {
  kSlotCoursePointIndex = 0x0D00, kSlotLap = 0x0D40, kSlotLapLineState = 0x0D41,
  kSlotRankLap = 0x0F80, kSlotLateral = 0x1170, kSlotDepth = 0x1180, kSlotViewDistance = 0x11A0,
  kSlotTargetX = 0x1080, kSlotTargetY = 0x108E, kSlotTargetDirection = 0x109D,
  kSlotTargetFlags = 0x10AA,
};
// The four squared-distance thresholds (words) set at race setup.
enum { kDistanceThresholds = 0x1076 };

// ---- sprites: race status (start signal, race messages, status digits and meter) ----
// vram_transfer_queue: 8-byte entries from $0420, DP $9F the number queued (the V-blank drain
// takes up to kTransferQueueCapacity).
enum { kTransferQueue = 0x0420, kTransferQueueCountDp = 0x9F, kTransferQueueCapacity = 8 };
// race_message_state beside kRaceMessageStateDp ($B9, message 8 wanted): the mask of the flag
// served, the record offset shown ($FF none) and the OAM bytes the shown message occupies.
enum { kRaceMessageMaskDp = 0xBA, kRaceMessageShownDp = 0xBC, kRaceMessageExtentDp = 0xBD };
// status_text_buffer: four rows of 32 BG3 tile cells; counting_display_value and its target
// (BCD words). Race sound requests go to kPort0Requests (display section).
enum { kStatusLayerCells = 0x0A00, kCountingDisplayWord = 0x097A, kCountingDisplayGoal = 0x097D };

// ---- sprites: effect figure, warning blink, player-attached sprites, lap-line display, pause ----
// effect state (0 idle, $80-$83 start steps, 1-$7F loop phase length; started by the player
// controls, cleared by them, the lap-line check and the race set-up) and the address of the
// effect's shape routine (set at race set-up); the warning's blink phase counter (also read by
// the player's vehicle code); entry 47's loop step (started by the player controls); the
// animation counter of entries 112-114 (started by the vehicle update).
enum {
  kEffectStateDp = 0xE1, kEffectShapeRoutine = 0x00E6, kBlinkPhaseDp = 0xD0, kEntry47LoopDp = 0xDF,
  kAnimationCounterDp = 0xE9,
};
// The forced-warning timer (cleared at race set-up, set by the player controls) and the lap-line
// display countdown (set by the lap-line check, cleared at race set-up). The lap the race was
// left in is kRaceEndLaps (vehicles section), beside kRaceEndCount and kRaceEndReason.
enum { kWarningTimer = 0x0F3C, kLapDisplayCountdown = 0x0CFE };

// ---- vehicles: lap records and finish ----
// lap_split_times (five {minutes 0-9, BCD seconds, BCD hundredths}, $FF = not recorded),
// laps_completed (the player's latest recorded lap, 0-5), the race-end laps figure, the
// player's final place, the finish code, the place-display flag, and the slot index whose
// position the player takes over after the finish.
enum {
  kLapSplitTimes = 0x0E90, kLapsCompleted = 0x0F53, kRaceEndLaps = 0x0F38, kFinalPlace = 0x0DCC,
  kFinishCode = 0x0EE7, kPlaceDisplayFlag = 0x0EEF, kTakeoverSlot = 0x0DCD,
};

// ---- player: the player's controls, course following and race order ----
// Per slot (index 2 x slot): status high byte (bit 0: the player's wrong-way flag, for slots
// 1-4 ranked behind the player), control byte, lane select (bit 7 alternate branch, bits 0-1
// lane byte), the direction the slot steers for and its target speed (word).
enum {
  kSlotStatusHigh = 0x0B01, kSlotControlByte = 0x0B10, kSlotLaneChoice = 0x1130,
  kSlotAimDirection = 0x1190, kSlotAimSpeed = 0x1E00,
};
// Course-point changes of the frame (decremented per change); direction byte of the player's
// last fetched course point; steering value (signed word, whole part in the high byte);
// decremented whenever the player's place changes.
enum {
  kCourseChangesDp = 0x0A, kPlayerCourseDirectionDp = 0xC5, kPlayerSteeringDp = 0xD5,
  kPlaceChangeCount = 0x0DC9,
};

// ---- display (and the race sound update in sound): effect counters, flash counters, race sound triggers ----
// colour_fade_counter (0 none, 1-8 frames of the white flash left), colour_dim_counter (0 idle,
// the step that leaves 8 dims, the one that leaves 0 restores), colour_cycle_counter and
// player_glow_phase (0-3). The race effect byte (also a race sound trigger) is kEffectStateDp.
enum {
  kColourFadeCounterDp = 0xE8, kColourDimCounterDp = 0xF5, kColourCycleCounterDp = 0x9A,
  kPlayerGlowPhaseDp = 0xED, kMachineWordDp = 0xE6,
};
// Per slot (index 2 x slot): sprite_palette_row_type (bits 1-3 the row) and
// palette_flash_counter (1-127 short flash, 128-255 long flash).
enum { kSlotPaletteRowType = 0x0C41, kSlotPaletteFlashCounter = 0x0D90 };
// The copy of the player's finishing place (kFinalPlace: 1-3 for the finish effects, 0 after
// power-on); the player's height above the track (slot 0's byte); the computer-vehicle
// placement byte.
enum { kFinishPlaceCopy = 0x0F35, kPlayerHeight = 0x0BC1, kPlacementByte = 0x0DCA };
// race_sound_triggers besides kRaceSoundTriggers ($0AD2): port-0 sequence counter and
// requests, the first port-2 request group, the port-2 and port-1 countdowns. The slot index
// that the speed display follows (0 = the player) is kTakeoverSlot. The transfer queue's
// count in DP $9F (kTransferQueueCountDp) keeps its fill mode in bit 7.
enum {
  kPort0SequenceCounter = 0x0AD0, kPort0Requests = 0x0AD1, kPort2FirstRequests = 0x0AD3,
  kPort2Countdown = 0x0EE9, kPort1Countdown = 0x0F3B,
};

// ---- player: view-space projection, contacts, service sequence, landing check ----
// Per slot (index 2 x slot): screen X (signed word) and screen row (word, 0-255) of a drawn
// slot, kept by the projection; the slot's contact state with the player (0 apart, 1 side
// contact begun, 2 close contact begun).
enum { kDrawnScreenX = 0x0C50, kDrawnScreenRow = 0x0C60, kSlotContactState = 0x0D30 };
// Offset (2 x slot) of the first slot that entered the view this frame, 0 when none did.
enum { kFirstEnteredSlot = 0x1053 };
// The return point (X, Y words) and return heading byte that the landing check sets for the
// return carry (the return flag is kPlayerStateCell).
enum { kReturnPointX = 0x0EE2, kReturnPointY = 0x0EE0, kReturnHeading = 0x0EE5 };
