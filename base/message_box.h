// The message boxes of the program and its launcher: SDL's simple message box, which grows as
// wide as its longest line, with the text wrapped to kHovraMessageColumns a line (base/text_wrap.h)
// into room sized to the text, so that a box shows every word it is given, whatever its length.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct SDL_Window;

// The kinds of box, as SDL_MessageBoxFlags.
enum { kHovraBoxError = 0x10, kHovraBoxWarning = 0x20, kHovraBoxInformation = 0x40 };

// Shows `text` (NULL: "") under `title` in a box of `flags` over `window` (NULL: no parent) and
// blocks until it is dismissed. Where the wrapped text has no room (memory is short) the text is
// shown as it stands. Without SDL in the build, "title: text" goes to stderr. Main thread only.
void HovraMessageBox(uint32_t flags, const char *title, const char *text, struct SDL_Window *window);

// What HovraMessageBox hands the wrapped text to: SDL_ShowSimpleMessageBox, unless a test
// looks at the text here.
typedef void (*HovraMessageBoxShowFn)(uint32_t flags, const char *title, const char *wrapped,
                                      struct SDL_Window *window);
extern HovraMessageBoxShowFn g_hovra_message_box_show;

#ifdef __cplusplus
}
#endif
