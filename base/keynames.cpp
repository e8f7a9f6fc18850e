// Built-in key names: USB HID usage numbers as scancodes, SDL's key names and key codes.
#include "base/keynames.h"

#include <stdio.h>
#include <string.h>

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL_keyboard.h>
#endif

// One built-in key: its USB HID usage number as scancode, its name, and its key code, which is
// either the character it types or the masked scancode.
typedef struct BuiltinKey {
  int scancode;
  const char *name;
  int32_t key;
} BuiltinKey;

// ORed with a scancode: Up, scancode 82, gets the key code (1 << 30) | 82.
enum { kScancodeMask = 1 << 30 };  // key codes of keys without a character

// Room for 128 keys; builtin_fill stores 99 of them (26 letters, 10 digits, 41 named keys, 12
// F-keys and 10 keypad digits).
static BuiltinKey g_builtin[128];
static int g_builtin_count;

// Fills g_builtin on the first lookup; a nonzero g_builtin_count marks the table as filled, so
// later calls return at once.
static void builtin_fill(void) {
  if (g_builtin_count) return;
  // Static, so the name pointers stored in g_builtin stay valid after this call; each generated
  // name gets its own NUL-terminated buffer.
  static char letters[26][2], digits[10][2], fkeys[12][16], keypad[10][12];
  int n = 0;
  for (int i = 0; i < 26; i++) {
    letters[i][0] = (char)('A' + i);
    // Names are upper case and key codes lower case: i = 0 gives scancode 4, name "A" and key 'a'.
    g_builtin[n++] = BuiltinKey{4 + i, letters[i], 'a' + i};
  }
  for (int i = 0; i < 10; i++) {  // scancodes 30-38 are 1-9, 39 is 0
    // i = 0 gives digit 1 at scancode 30; i = 9 gives digit 0 at scancode 39.
    int digit = (i + 1) % 10;
    digits[i][0] = (char)('0' + digit);
    g_builtin[n++] = BuiltinKey{30 + i, digits[i], '0' + digit};
  }
  // A key that types a character uses that character as its key code, and Delete uses 127; every
  // other key uses its masked scancode.
  const BuiltinKey named[] = {
      {40, "Return", '\r'}, {41, "Escape", 27}, {42, "Backspace", 8}, {43, "Tab", '\t'},
      {44, "Space", ' '},   {79, "Right", kScancodeMask | 79},         {80, "Left", kScancodeMask | 80},
      {81, "Down", kScancodeMask | 81}, {82, "Up", kScancodeMask | 82},
      {45, "-", '-'},   {46, "=", '='},   {47, "[", '['},   {48, "]", ']'},   {49, "\\", '\\'},
      {51, ";", ';'},   {52, "'", '\''}, {53, "`", '`'},   {54, ",", ','},   {55, ".", '.'},
      {56, "/", '/'},   {57, "CapsLock", kScancodeMask | 57},
      {73, "Insert", kScancodeMask | 73}, {74, "Home", kScancodeMask | 74},
      {75, "PageUp", kScancodeMask | 75}, {76, "Delete", 127},
      {77, "End", kScancodeMask | 77},    {78, "PageDown", kScancodeMask | 78},
      {84, "Keypad /", kScancodeMask | 84}, {85, "Keypad *", kScancodeMask | 85},
      {86, "Keypad -", kScancodeMask | 86}, {87, "Keypad +", kScancodeMask | 87},
      {88, "Keypad Enter", kScancodeMask | 88}, {99, "Keypad .", kScancodeMask | 99},
      {224, "Left Ctrl", kScancodeMask | 224},  {225, "Left Shift", kScancodeMask | 225},
      {226, "Left Alt", kScancodeMask | 226},   {227, "Left GUI", kScancodeMask | 227},
      {228, "Right Ctrl", kScancodeMask | 228}, {229, "Right Shift", kScancodeMask | 229},
      {230, "Right Alt", kScancodeMask | 230},  {231, "Right GUI", kScancodeMask | 231},
  };
  for (const BuiltinKey &k : named) g_builtin[n++] = k;
  for (int i = 0; i < 12; i++) {
    snprintf(fkeys[i], sizeof fkeys[i], "F%d", i + 1);
    g_builtin[n++] = BuiltinKey{58 + i, fkeys[i], kScancodeMask | (58 + i)};
  }
  for (int i = 0; i < 10; i++) {  // scancodes 89-97 are Keypad 1-9, 98 is Keypad 0
    // i = 9 gives "Keypad 0" at scancode 98, after Keypad 1 to 9 at 89 to 97.
    snprintf(keypad[i], sizeof keypad[i], "Keypad %d", (i + 1) % 10);
    g_builtin[n++] = BuiltinKey{89 + i, keypad[i], kScancodeMask | (89 + i)};
  }
  // Set only after every entry is stored, because this count is what later calls test.
  g_builtin_count = n;
}

// Folds only ASCII A-Z, and returns 1 only when both strings end together: "left ctrl" matches
// "Left Ctrl", but "Left" does not.
static int same_name(const char *a, const char *b) {
  for (;; a++, b++) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
    if (x != y) return 0;
    if (!x) return 1;
  }
}

// Linear scan in fill order; the first matching name wins, and NULL is returned when none matches.
static const BuiltinKey *builtin_find(const char *name) {
  builtin_fill();
  for (int i = 0; i < g_builtin_count; i++)
    if (same_name(g_builtin[i].name, name)) return &g_builtin[i];
  return NULL;
}

static int builtin_scancode_from_name(const char *name) {
  const BuiltinKey *k = builtin_find(name);
  return k ? k->scancode : 0;
}

// Returns the name of the first entry with this scancode, or "" so that callers never receive
// null.
static const char *builtin_scancode_name(int scancode) {
  builtin_fill();
  for (int i = 0; i < g_builtin_count; i++)
    if (g_builtin[i].scancode == scancode) return g_builtin[i].name;
  return "";
}

static int32_t builtin_key_from_name(const char *name) {
  const BuiltinKey *k = builtin_find(name);
  return k ? k->key : 0;
}

const HovraKeyNameOps kHovraBuiltinKeyNames = {
    builtin_scancode_from_name, builtin_scancode_name, builtin_key_from_name};
// Every lookup goes through this pointer; HovraKeyNamesUseSdl replaces it.
const HovraKeyNameOps *g_hovra_key_names = &kHovraBuiltinKeyNames;

#if defined(HOVRA_HAVE_SDL3)
static int sdl_scancode_from_name(const char *name) { return (int)SDL_GetScancodeFromName(name); }
static const char *sdl_scancode_name(int scancode) {
  const char *name = SDL_GetScancodeName((SDL_Scancode)scancode);
  // A null from SDL becomes "" to keep the table's never-null rule.
  return name ? name : "";
}
static int32_t sdl_key_from_name(const char *name) { return (int32_t)SDL_GetKeyFromName(name); }
static const HovraKeyNameOps kSdlKeyNames = {sdl_scancode_from_name, sdl_scancode_name,
                                             sdl_key_from_name};
int HovraKeyNamesUseSdl(void) {
  g_hovra_key_names = &kSdlKeyNames;
  return 1;
}
#else
int HovraKeyNamesUseSdl(void) { return 0; }
#endif
