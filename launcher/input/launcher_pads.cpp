// Gamepad listing and the open-pad slots.
#include "launcher/input/launcher_pads.h"

#include <stdio.h>
#include <string.h>

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_sensor.h>
#include <SDL3/SDL_stdinc.h>

namespace {

// One open SDL gamepad per entry; a NULL pad marks a free entry. gyro_on records whether this code
// switched the gyro on, so close_slot can switch it off first.
struct Slot {
  SDL_JoystickID id;
  SDL_Gamepad *pad;  // NULL: free
  int gyro_on;
};
// Kept across polls so pads stay open between frames; static storage starts zeroed, so every entry
// starts free.
Slot g_slots[LAUNCHER_PAD_CAPACITY];

// Only entries with an open pad match, so the id left in a free entry never does.
Slot *slot_of(SDL_JoystickID id) {
  for (Slot &s : g_slots)
    if (s.pad && s.id == id) return &s;
  return NULL;
}

// Switches off the gyro it enabled, closes the pad, then zeroes the entry so it is free again.
void close_slot(Slot *s) {
  if (s->gyro_on) SDL_SetGamepadSensorEnabled(s->pad, SDL_SENSOR_GYRO, false);
  SDL_CloseGamepad(s->pad);
  *s = Slot{};
}

// Enables the gyro once and only when the pad reports one; a failed enable leaves gyro_on 0, so
// the next poll tries again.
void gyro_on(Slot *s) {
  if (!s->gyro_on && SDL_GamepadHasSensor(s->pad, SDL_SENSOR_GYRO) &&
      SDL_SetGamepadSensorEnabled(s->pad, SDL_SENSOR_GYRO, true))
    s->gyro_on = 1;
}

}  // namespace

int launcher_input_poll(launcher_pad_snapshot *pads, int capacity, int gyro_wanted) {
  if (!pads || capacity < 1) return 0;
  int n = capacity < LAUNCHER_PAD_CAPACITY ? capacity : LAUNCHER_PAD_CAPACITY;
  // Snapshots are cleared so gyro_present stays 0 unless a reading is taken this poll.
  memset(pads, 0, sizeof *pads * (size_t)n);
  int count = 0;
  SDL_JoystickID *ids = SDL_GetGamepads(&count);
  int filled = 0;
  // Pads beyond n are neither listed nor opened; the sweep below closes any that were open.
  for (int i = 0; ids && i < count && filled < n; i++) {
    launcher_pad_snapshot *snap = &pads[filled++];
    snap->instance_id = (int32_t)ids[i];
    const char *name = SDL_GetGamepadNameForID(ids[i]);
    snprintf(snap->name, sizeof snap->name, "%s", name ? name : "Gamepad");
    SDL_GUIDToString(SDL_GetGamepadGUIDForID(ids[i]), snap->guid, (int)sizeof snap->guid);
    Slot *s = slot_of(ids[i]);
    if (!s) {
      // A new id takes the first free entry. If the open fails the entry is reset, and the pad is
      // still listed but gets no gyro data.
      for (Slot &free_slot : g_slots)
        if (!free_slot.pad) {
          free_slot.id = ids[i];
          free_slot.pad = SDL_OpenGamepad(ids[i]);
          free_slot.gyro_on = 0;
          if (free_slot.pad) s = &free_slot;
          else free_slot = Slot{};
          break;
        }
    }
    if (!s) continue;
    if (gyro_wanted) {
      gyro_on(s);
      float data[3];
      if (s->gyro_on && SDL_GetGamepadSensorData(s->pad, SDL_SENSOR_GYRO, data, 3)) {
        snap->gyro_present = 1;
        // Only the third of the three gyro values is kept.
        snap->gyro = data[2];
      }
    } else if (s->gyro_on) {
      SDL_SetGamepadSensorEnabled(s->pad, SDL_SENSOR_GYRO, false);
      s->gyro_on = 0;
    }
  }
  SDL_free(ids);
  // Open entries whose id was not listed this poll (disconnected, or past capacity) are closed.
  for (Slot &s : g_slots) {
    if (!s.pad) continue;
    int listed = 0;
    for (int i = 0; i < filled; i++) listed |= pads[i].instance_id == (int32_t)s.id;
    if (!listed) close_slot(&s);
  }
  return filled;
}

uint32_t launcher_input_gamepad_button_mask(int32_t instance_id) {
  Slot *s = slot_of((SDL_JoystickID)instance_id);
  if (!s) return 0;
  uint32_t mask = 0;
  // Stops at 26 buttons so every bit fits the 32-bit mask.
  for (int b = 0; b < SDL_GAMEPAD_BUTTON_COUNT && b < 26; b++)
    if (SDL_GetGamepadButton(s->pad, (SDL_GamepadButton)b)) mask |= 1u << b;
  return mask;
}

int launcher_input_gamepad_at_rest(int32_t instance_id) {
  Slot *s = slot_of((SDL_JoystickID)instance_id);
  if (!s) return 1;
  if (launcher_input_gamepad_button_mask(instance_id)) return 0;
  for (int a = 0; a < 6; a++) {
    int v = SDL_GetGamepadAxis(s->pad, (SDL_GamepadAxis)a);
    // Any axis outside -7999..7999 means the pad is in use.
    if (v < -7999 || v > 7999) return 0;
  }
  return 1;
}

int launcher_input_gamepad_is_open(int32_t instance_id) {
  return slot_of((SDL_JoystickID)instance_id) != NULL;
}

void launcher_input_shutdown(void) {
  for (Slot &s : g_slots)
    if (s.pad) close_slot(&s);
}

#else

// Without SDL there are no pads: up to eight snapshots are cleared and the count is 0.
int launcher_input_poll(launcher_pad_snapshot *pads, int capacity, int) {
  if (pads && capacity > 0)
    memset(pads, 0, sizeof *pads * (size_t)(capacity < 8 ? capacity : 8));
  return 0;
}
uint32_t launcher_input_gamepad_button_mask(int32_t) { return 0; }
int launcher_input_gamepad_at_rest(int32_t) { return 1; }
int launcher_input_gamepad_is_open(int32_t) { return 0; }
void launcher_input_shutdown(void) {}

#endif
