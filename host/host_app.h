// The host program: start-up (HovraMain), the main loop, pacing and input, the save flush and
// the shutdown. host/main.cpp only calls HovraMain. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "host/hud_layers.h"
#include "host/overlay.h"
#include "host/presentation.h"
#include "host/settings.h"

struct SDL_Window;
struct SDL_Gamepad;
union SDL_Event;

// 60.098812 Hz.
enum : uint64_t { kHovraGamePeriodNs = 16639264 };
enum { kHovraMaxStepsPerIteration = 3 };

// The picture unit's render target: 256 x 224 pixels, 1,024 bytes per row.
extern uint32_t g_hovra_frame_buffer[256 * 224];

// Process-wide host state.
typedef struct HovraHost {
  HovraSettings *settings;
  struct SDL_Window *window;
  HovraPresentation *presentation;
  HovraLayers *layers;
  HovraImguiContext *imgui;
  HovraRuntimeUiContext *menu;
  struct SDL_Gamepad *gamepad;
  bool saving_enabled;
  bool legacy;
  bool validate;
  bool hud_diagnostic;
  bool vsync_requested;
  long max_frames;          // below 1: no limit
  uint64_t validated_plain;
  uint64_t validated_filtered;
} HovraHost;
extern HovraHost g_hovra_host;

// The program: returns the exit status (0 normal end, 1 failure, 2 command-line error).
int HovraMain(int argc, char **argv);

// The supported cartridge's SHA-256. A test running synthetic ROMs through HovraMain replaces
// it here (null restores the real one); there is no switch for players.
const uint8_t *HovraExpectedRomSha256(void);
void HovraSetExpectedRomSha256ForTests(const uint8_t digest[32]);
// True while a test's digest stands in for the real one.
bool HovraExpectedRomOverridden(void);
// True when the ROM's digest is the expected one; otherwise the checks print why (a file that
// cannot be opened or read, an empty file, a folder, another digest). A path that failed once
// fails again at once, without its reasons printed twice, until the launcher has run.
bool HovraVerifyRom(const char *path);
// The first line of rom.cfg in the current directory (CR/LF stripped); false when nothing. An
// existing rom.cfg that cannot be read is told once per run ("[Config] Could not read ...").
bool HovraReadRomCfg(char out[1024]);
// The whole file (1 byte to 16 MiB) minus a copier header; null on any failure (a file over
// 16 MiB is told on standard error).
uint8_t *HovraLoadRomFile(const char *path, long *out_length);
// The battery-RAM signature the ROM file holds (HovraRecordsCartSignature of a cartridge loaded
// from it for the purpose), when its digest is the expected one; else null.
const uint8_t *HovraRomFileSignature(const char *path, uint8_t out[5]);
// The window size for the settings: scale x (256, 398 or 796) by scale x 224.
void HovraWindowSize(const HovraSettings *settings, int *width, int *height);

// The launcher hand-off: 0 play, 1 quit, 2 no launcher window, 3 rebuild and relaunch. Writes
// the chosen ROM (or "") into out after 0 or 3; after 0 the settings hold the player's choices.
int HovraRunLauncher(HovraSettings *settings, const char *preset_rom, char *out, size_t out_size);

// ---- the main loop and its parts ----

typedef struct HovraPacer {
  uint64_t last_ns;
  uint64_t accumulator;
  uint32_t carried;
  bool paused;
} HovraPacer;
void HovraPacerStart(HovraPacer *p, uint64_t now_ns);
// One pacing step: the number of game steps to run now (0-3) and, in *word, the input of the
// first of them (carried taps included).
int HovraPacerStep(HovraPacer *p, uint64_t now_ns, bool overlay_open, bool focus, uint32_t input, uint32_t *word);
// Nanoseconds to sleep until the next game period, `now_ns` being the time after the frame.
uint64_t HovraPacerSleepNs(const HovraPacer *p, uint64_t now_ns);

// Buttons held across an overlay toggle or a source change stay hidden until released.
typedef struct HovraInputGate {
  bool prev_open;
  uint32_t suppressed;
} HovraInputGate;
uint32_t HovraInputGateStep(HovraInputGate *g, uint32_t held, bool overlay_open, bool focus);

// Player 1's word from a keyboard state array of n entries and a bind table of 512.
uint32_t HovraKeyboardWord(const bool *keys, int n, const int32_t *table);
uint32_t HovraGamepadWord(struct SDL_Gamepad *pad, int deadzone_percent);
uint32_t HovraReadPlayerInput(const HovraSettings *settings);
void HovraOpenGamepad(void);
void HovraCloseGamepad(void);

// Encodes the records and writes save.srm while saving is enabled.
void HovraFlushSave(void);
// The program's message boxes, shown whole by HovraMessageBox (base/message_box.h); `flags` are
// SDL_MessageBoxFlags.
void HovraShowMessageBox(uint32_t flags, const char *title, const char *text, struct SDL_Window *window);
// What HovraShowMessageBox shows its box with: SDL's box unless a test records the boxes here.
typedef void (*HovraMessageBoxFn)(uint32_t flags, const char *title, const char *text, struct SDL_Window *window);
extern HovraMessageBoxFn g_hovra_message_box;

typedef struct HovraLoop {
  bool running;
  uint32_t suppressed_add;  // held buttons to suppress after an overlay toggle by an event
} HovraLoop;
// One SDL event of the main loop's drain.
void HovraLoopHandleEvent(HovraLoop *loop, const union SDL_Event *event);

// Runs until quit, Escape, a limit or a validation failure; 0, or 1 after a validation failure.
int HovraMainLoop(void);
