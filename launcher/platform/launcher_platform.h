// The launcher's platform shell: its SDL window with an OpenGL 3.3 core context, the fitting of
// the requested size to the screen, metrics, presenting and the window icon; and the desktop's
// file dialogs. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SDL_Window SDL_Window;
typedef struct SDL_GLContextState *SDL_GLContext;

typedef struct launcher_window {
  SDL_Window *sdl_window;
  SDL_GLContext gl_context;
  int32_t width, height;              // window coordinates
  int32_t pixel_width, pixel_height;  // drawable pixels
  float scale;                        // display scale, 1 when unknown
  uint8_t quit_requested;             // set by the window's event loop
} launcher_window;

// One "[boot-timing]" line on stderr while the boot-timing switch is on (see launcher/app).
void launcher_boot_timing_mark(const char *label);

// Whether closing the launcher (or failing to open it after SDL started) shuts SDL down; 1 at
// start.
void launcher_platform_set_quit_sdl(int flag);

// The usable area forced by a ZPT_FORCE_USABLE_BOUNDS text "WxH" (both above 0): 1 with the
// size, 0 for NULL, empty or malformed texts (which are then ignored).
int launcher_platform_parse_bounds(const char *text, int *width, int *height);

// Fits a requested size into the usable area: 64 pixels of margin, aspect kept, not below
// 820 x 600 where the area allows. Sizes of 0 or less, or an area of 64 or less, are left.
void launcher_platform_fit_size(int usable_width, int usable_height, int *width, int *height);

// The smallest the window can be made, at which every card of every page stays usable.
enum { LAUNCHER_MIN_WIDTH = 640, LAUNCHER_MIN_HEIGHT = 540 };

// Opens the window (title NULL: "Launcher") at the fitted size with an OpenGL 3.3 core context
// and vertical sync, never smaller than the minimum above; 1 with the record filled, 0 on failure with a "[launcher] ..." line on
// stderr.
int launcher_platform_open(launcher_window *window, const char *title, int width, int height);
void launcher_platform_refresh_metrics(launcher_window *window);
void launcher_platform_present(launcher_window *window);
void launcher_platform_close(launcher_window *window);

// Sets the window icon from an RGBA picture (width x height pixels, rows top to bottom);
// nothing without a window or pixels.
void launcher_platform_set_icon_rgba(launcher_window *window, const uint8_t *rgba, int width,
                                     int height);

// Sets the window icon from a picture file; nothing without a window, for a NULL or empty path
// or a picture that does not load.
void launcher_platform_set_icon(launcher_window *window, const char *path);

// ---------------------------------------------------------------------------------------------
// Pictures and textures. Pictures are read from Truevision TGA files (true-colour or grey, raw
// or run-length encoded, 8 to 32 bits) and BMP files, as 8-bit RGBA rows top to bottom.

typedef struct launcher_texture {
  uint32_t id;  // OpenGL texture name, 0 = none
  int32_t width, height;
} launcher_texture;

// Heap RGBA pixels (free with launcher_image_free) and their size, or NULL for a NULL or empty
// path, a file that cannot be read, a format not listed above, or a broken or oversized file.
uint8_t *launcher_image_load_rgba(const char *path, int *width, int *height);
void launcher_image_free(uint8_t *pixels);
// Makes every pixel whose red, green and blue each lie within tolerance (negative: 0) of the
// top-left pixel's transparent; the top-left pixel always.
void launcher_image_apply_colorkey(uint8_t *rgba, int width, int height, int tolerance);

// Uploads a picture as a linear-filtered, edge-clamped RGBA texture of the current OpenGL
// context; all zero when the picture does not load or there is no context.
launcher_texture launcher_texture_load(const char *path);
launcher_texture launcher_texture_load_colorkey(const char *path, int tolerance);
// Deletes a texture with a non-zero name and zeroes the name.
void launcher_texture_free(launcher_texture *texture);

// ---------------------------------------------------------------------------------------------
// File dialogs. Every picker empties the buffer first and copies the chosen path into it; a
// path that does not fit counts as a cancel. LAUNCHER_PICK_UNAVAILABLE means no desktop dialog can be shown here (no
// display, or neither the portal nor the fallback dialog program is there): the caller offers
// the launcher's own file browser instead. A dialog that fails after it was shown reads as a
// cancel.

enum { LAUNCHER_PICK_CANCELLED = 0, LAUNCHER_PICK_CHOSEN = 1, LAUNCHER_PICK_NO_BUFFER = -1,
       LAUNCHER_PICK_UNAVAILABLE = -2 };

enum { LAUNCHER_DIALOG_OPEN = 0, LAUNCHER_DIALOG_SAVE = 1, LAUNCHER_DIALOG_FOLDER = 2 };

// The dialog back end: starts a dialog and later (or at once) calls done(user, path or NULL
// for a cancel, failed flag). The default runs SDL's file dialogs; tests replace it.
typedef void (*launcher_dialog_done_fn)(void *user, const char *path, int failed);
typedef struct launcher_dialog_ops {
  void (*show)(int kind, const char *title, const char *const *patterns, int pattern_count,
               const char *filter_name, launcher_dialog_done_fn done, void *user);
  // Waits a little for events (the dialog's answer arrives through them).
  void (*pump)(void);
  // A warning box over the launcher.
  void (*warn)(const char *title, const char *text);
} launcher_dialog_ops;
extern const launcher_dialog_ops kLauncherSdlDialogs;
extern const launcher_dialog_ops *g_launcher_dialog_ops;

// 1 when a desktop dialog may be tried (SDL video runs on a real display driver).
int launcher_native_file_picker_available(void);

// 1 when the chosen path's extension matches one of the patterns ("*", "*.*", or "*.ext"
// compared without regard to ASCII case); no patterns accept everything.
int launcher_pick_pattern_accepts(const char *path, const char *const *patterns, int count);

int launcher_pick_rom(char *buffer, size_t size);
int launcher_pick_folder(const char *title, char *buffer, size_t size);
// Open dialog with the patterns; a file of another type is refused with a warning box
// ("That file type is not allowed for this picker. ...") and LAUNCHER_PICK_CANCELLED.
int launcher_try_pick_file(const char *title, const char *const *patterns, int count,
                           const char *filter_name, char *buffer, size_t size);
// As launcher_try_pick_file, a missing buffer reading as a cancel.
int launcher_pick_file(const char *title, const char *const *patterns, int count,
                       const char *filter_name, char *buffer, size_t size);
int launcher_pick_save_file(const char *title, const char *const *patterns, int count,
                            const char *filter_name, char *buffer, size_t size);

#ifdef __cplusplus
}
#endif
