// The launcher's gamepads: the connected pads listed once per frame, kept open between frames
// (at most eight), their gyro sensors switched by the host's motion capability, and two
// questions about a pad by instance id. SDL's gamepad subsystem must be running (the launcher
// window starts it). Main thread only.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { LAUNCHER_PAD_CAPACITY = 8 };

typedef struct launcher_pad_snapshot {
  int32_t instance_id;
  char name[64];      // "Gamepad" when SDL has none
  char guid[40];      // SDL's GUID text
  int32_t gyro_present;
  float gyro;         // the third of SDL's three gyro values, radians per second
} launcher_pad_snapshot;

// Lists the connected gamepads into pads (at most min(capacity, 8)), opens new ones, switches
// their gyro on when `gyro_wanted` is set (off otherwise), closes the open pads no longer
// listed. Returns the number of snapshots filled; 0 for a NULL array or a capacity below 1.
int launcher_input_poll(launcher_pad_snapshot *pads, int capacity, int gyro_wanted);

// Bit n set while gamepad button n (0..25) is held; 0 when no open pad has this id.
uint32_t launcher_input_gamepad_button_mask(int32_t instance_id);

// 1 when no open pad has this id, or no button is held and each of the six axes lies within
// -7999..7999; else 0.
int launcher_input_gamepad_at_rest(int32_t instance_id);

// 1 when a pad with this id is open.
int launcher_input_gamepad_is_open(int32_t instance_id);

// Closes every open pad (gyro switched off first).
void launcher_input_shutdown(void);

#ifdef __cplusplus
}
#endif
