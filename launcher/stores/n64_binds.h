// The binding store of the "n64" console: input.cfg, one keyboard device and one gamepad device
// (shared by all pads), 18 inputs each with a primary and a secondary binding. A binding is a
// typed source (below). The file is rewritten whole through the program's one atomic writer:
// a failed write leaves it as it was while memory keeps the change, and a file that exists but
// could not be read at load is never written (the refusal is the stores' last error,
// launcher/stores/store_text.h). A NULL or empty path means
// "input.cfg". Main thread only: the table is process-wide and unguarded.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum { PNK_N64_DEVICES = 2, PNK_N64_INPUTS = 18, PNK_N64_SLOTS = 2 };
enum { PNK_N64_KEYBOARD = 0, PNK_N64_GAMEPAD = 1 };

// Binding kinds and their file forms.
enum {
  PNK_N64_NONE = 0,      // no line (value -1)
  PNK_N64_KEY = 1,       // "key:%d", SDL scancode
  PNK_N64_BUTTON = 2,    // "button:%d", SDL gamepad button
  PNK_N64_AXIS_POS = 3,  // "axis+:%d"
  PNK_N64_AXIS_NEG = 4,  // "axis-:%d"
  PNK_N64_JOY_BUTTON = 5,    // "joybtn:%d", raw joystick button
  PNK_N64_JOY_AXIS_POS = 6,  // "joyaxis+:%d"
  PNK_N64_JOY_AXIS_NEG = 7,  // "joyaxis-:%d"
};

// The file name of input 0..17 ("A" ... "STICK_RIGHT"); NULL above.
const char *pnk_n64_input_name(unsigned input);

// Reads the file over the defaults (a missing file leaves the defaults and is not created)
// and marks the store loaded. Returns 1 when the file was read.
int pnk_n64_binds_init(const char *path);
// Kind 0 and value -1 first; in range (device and slot at most 1, input at most 17) the binding,
// the file read first when the store is not loaded. NULL outputs are skipped.
void pnk_n64_binds_get(const char *path, unsigned device, unsigned input, unsigned slot,
                       uint32_t *kind, int32_t *value);
// Stores a binding and rewrites the file; out of range does nothing.
void pnk_n64_binds_set(const char *path, unsigned device, unsigned input, unsigned slot,
                       uint32_t kind, int32_t value);
// The device's defaults and a rewrite; a device above 1 does nothing.
void pnk_n64_binds_reset_device(const char *path, unsigned device);
// Writes the whole file from the table; 1 when written.
int pnk_n64_binds_write(const char *path);
// The page text of a binding into out (size bytes); returns snprintf's count, 0 without output.
int pnk_n64_binds_label(uint32_t kind, int32_t value, char *out, size_t size);
