// The on-screen display for hosts: a frame-rate line ("%d FPS", "TURBO" while fast-forward is
// on), short toasts that disappear after a time, and a volume bar shown for a moment after the
// volume changes. The FPS line and the toast are composed into one small ARGB picture for the
// top-left corner (or drawn through an SDL renderer); the volume bar is a picture of its own.
// Text is the 8 x 8 font at two pixels per font pixel, white on dark grey. One process-wide
// module; every call comes from the host's presentation thread.
#pragma once
#include <stdint.h>

struct SDL_Renderer;

void snes_osd_toggle_fps(void);
void snes_osd_set_fps_visible(int visible);
int snes_osd_fps_visible(void);
// Once per presented frame: samples the frame rate from the performance counter.
void snes_osd_note_frame(void);
// The mean of the last 64 frame rates (of those taken so far before the ring fills); 0 without one.
float snes_osd_fps(void);
void snes_osd_set_turbo(int on);
int snes_osd_turbo(void);
// Shows text (cut to 63 characters) for duration_ms (below 1: 2000 ms); null or empty is ignored.
void snes_osd_push(const char *text, int duration_ms);
void snes_osd_push_slot_saved(int slot);
void snes_osd_push_slot_loaded(int slot);
void snes_osd_push_slot_empty(int slot);
// Shows the volume bar (0..100) for 1,500 ms.
void snes_osd_note_volume(int volume);
// 1 with the 60 x 160 volume picture while the bar is shown, else 0 with null and zeros.
int snes_osd_volume_image(const uint32_t **out_pixels, int *out_width, int *out_height);
// 1 while anything is shown or one more present is due to clear what disappeared.
int snes_osd_needs_present(void);
// 1 with the text picture while the FPS line or a toast is shown, else 0 with null and zeros.
int snes_osd_image(const uint32_t **out_pixels, int *out_width, int *out_height);
void snes_osd_present_done(void);
// Draws the text picture at (8, 8) through the renderer; 1 when it drew.
int snes_osd_draw_sdl(struct SDL_Renderer *renderer);

// The clocks the module reads (SDL's tick count in milliseconds, the performance counter and
// its frequency); null functions restore SDL's. For tests.
typedef uint64_t SnesOsdClockFn(void);
void snes_osd_set_clocks_for_tests(SnesOsdClockFn *ticks_ms, SnesOsdClockFn *counter, SnesOsdClockFn *frequency);
// Back to the state at start (the texture is dropped without destroying it). For tests.
void snes_osd_reset_for_tests(void);
