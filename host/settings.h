// The host's sixteen user settings and their file, the [Settings] section of config.ini.
// Other sections of config.ini belong to other code ([Save], KeyMap, GamepadMap); the writer
// here keeps every line it does not own byte for byte. Main thread only.
#pragma once
#include <stdint.h>

// Field order is the record's, not the file's.
typedef struct HovraSettings {
  int32_t OutputMethod;   // always 0
  int32_t WindowScale;    // 1..8
  int32_t Fullscreen;     // 0..1
  int32_t IgnoreAspect;   // 0..1: stretch to fill instead of integer scaling
  int32_t LinearFilter;   // 0..1
  int32_t Widescreen;     // 0 = 256, 1 = 398 (16:9), 2 = 796 (32:9)
  int32_t VisualStyle;    // 0 Original, 1 Enhanced, 2 Vivid, 3 Black & White
  int32_t ShowFPS;        // 0..1
  int32_t EnableAudio;    // 0..1
  int32_t AudioFreq;      // 32000, 32040, 44100, 48000 or 96000
  int32_t Volume;         // 0..100 percent
  int32_t Player1Source;  // 0 none, 1 keyboard, 2 gamepad
  int32_t Player2Source;  // always 0
  int32_t Deadzone1;      // 0..100 percent
  int32_t Deadzone2;      // 0..100 percent
  int32_t SkipLauncher;   // 0..1
} HovraSettings;

enum { kHovraSettingsKeyCount = 16 };

extern const HovraSettings kHovraSettingsDefaults;

// The key names in the order the writer emits missing keys (index = key-table index).
extern const char *const kHovraSettingsKeyNames[kHovraSettingsKeyCount];

// Fills the record with the built-in defaults.
void HovraSettingsDefaults(HovraSettings *settings);

// The key-table index (0-15) of the key of a config.ini line, or -1 when the line has no "=",
// is a comment ("#" or ";" after leading blanks) or names no known key. The line is not changed.
int HovraSettingsKeyIndex(const char *line);

// Reads the [Settings] section of the file into the record, which already holds the values to
// keep (normally the defaults): valid lines override, the last valid occurrence of a key wins.
// A missing file leaves the record unchanged without the range check; otherwise the record is
// brought into range afterwards. An existing file that cannot be read prints "[Config] Could
// not read %s: <error>" and leaves the record unchanged. Every line nobody reads (over 4,095
// characters, holding a NUL byte, outside a section, in an unknown section, an unknown key of
// [Settings] or [Save], a value that is no whole number or one beyond 32 bits, "out of range")
// and every value the range check changes gets one "[Config] <full path> line <n>: ..." line on standard error saying what was
// done; KeyMap and GamepadMap belong to the launcher and are not judged here.
void HovraSettingsLoad(const char *path, HovraSettings *settings);

// Brings every field into its range; returns the record.
HovraSettings *HovraSettingsSanitize(HovraSettings *settings);

// Rewrites the file with the record's values through "<path>.tmp": keys of [Settings] are
// replaced in place (a repeated key is dropped), missing keys are written at the end of the
// section, and every other line is kept; a file without [Settings] gets it at its end, after a
// blank line when lines come before it (a new file begins with the header). Returns 1 on success; on any failure (temporary not
// creatable, unreadable old file, a line over 4,095 characters, write, flush, close or rename
// failing) prints "[Config] Could not save %s" with the full path, removes the temporary,
// leaves the file as it was and returns 0.
int HovraSettingsSave(const char *path, const HovraSettings *settings);
