// Work-RAM cells that more than one of the game's subsystems reads or writes, by name. A cell
// used by one subsystem only is named in that subsystem's own files. Direct-page cells are
// offsets from D = 0 (`k...Dp`); other cells are bank-$00/$7E addresses (`k...`) or 24-bit
// addresses (`k...Long`). One section per subsystem folder, in the order the folders were added.
#pragma once

// ---- boot: frame protocol ----
// frame_handshake: 0 = the main loop's pass is complete; the NMI's full path leaves $FF.
enum { kFrameHandshakeDp = 0x40 };
enum { kInidispShadowDp = 0x5D, kHdmaEnableShadowDp = 0x5E, kFrameCounterDp = 0x51 };
