// Joypads and multitap: the serial ports $4016/$4017, the WRIO/RDIO select lines that pick a
// multitap's half, and the auto-joypad results $4218-$421F filled at the start of V-blank.
// Each port takes one pad or a four-seat multitap: 2, 5 or 8 seats. Port 1's pad is seat 0 (or
// seats 0-3 behind a multitap); port 2's pad is seat 1, or seat 4 when port 1 has a multitap,
// and a multitap on port 2 starts its seats there. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "base/snapshot_serializer.h"

struct Snes;

// The process-wide joypad block, saved whole (58 bytes) in snapshots.
typedef struct JoypadState {
  uint16_t pads[8];          // SnesPadBits per seat (12 bits)
  uint8_t connected[8];
  uint8_t multitap[2];       // per port
  uint8_t select[2];         // select line of port 1 (WRIO bit 6) and port 2 (WRIO bit 7)
  uint16_t latched[8];
  uint8_t bit_index[4];      // port 1 first path, port 1 second path, port 2 first, port 2 second
  uint16_t results[4];       // JOY1-JOY4 in register bit order
  uint8_t results_valid;
  uint8_t reserved;
} JoypadState;
static_assert(sizeof(JoypadState) == 58, "JoypadState is a 58-byte image");
static_assert(offsetof(JoypadState, latched) == 28 && offsetof(JoypadState, results) == 48,
              "JoypadState offsets are part of the snapshot format");

// Zeroes the block except the multitap flags, then marks the present seats connected.
void joypad_reset_state(void);
// 2, 5 or 8.
int joypad_player_count(void);
// Seats 0-7 store word & $FFF; other seats are ignored.
void joypad_set_pad(int seat, uint16_t word);
// 0 for seats above 7.
uint16_t joypad_get_pad(int seat);
void joypad_set_connected(int seat, bool connected);
bool joypad_get_connected(int seat);
// Plugs (on) or removes a multitap on port 0 or 1; on a change the seats of the new count are
// marked connected.
void joypad_set_multitap(int port, bool on);
bool joypad_get_multitap(int port);
// WRIO: select line of port 1 = bit 6, of port 2 = bit 7.
void joypad_write_iobit(struct Snes *snes, uint8_t value);
// RDIO: port 2's line * $80 + port 1's line * $40.
uint8_t joypad_read_iobit(void);
// $4016 write: a set bit 0, or a falling edge, latches every seat.
void joypad_write_strobe(struct Snes *snes, uint8_t value);
// $4016/$4017 read of port 0 or 1: data line 1 in bit 0, data line 2 in bit 1. 1 without a
// console or for other ports.
uint8_t joypad_read_port(struct Snes *snes, int port);
// Bit 0 of joypad_read_port.
uint8_t joypad_read_serial(struct Snes *snes, int port);
// The auto-joypad read at line 225.
void joypad_auto_read(struct Snes *snes);
// $4218-$421F; 0 for other addresses.
uint8_t joypad_auto_read_reg_addr(struct Snes *snes, uint16_t addr);
// The 16-bit reversal of `word` (register bit order, B in bit 15).
uint16_t joypad_auto_read_word(uint16_t word);
// The low (high = false) or high byte of joypad_auto_read_word(word).
uint8_t joypad_auto_read_reg(uint16_t word, bool high);
// The 58 bytes in either direction; nothing for a NULL serializer.
void joypad_saveload(SnapshotSerializer *ser);
// The block's address; its size (58) goes to *size when size is not NULL.
JoypadState *joypad_state_blob(size_t *size);
