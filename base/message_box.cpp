/*
 * Wraps a message to kHovraMessageColumns and passes it to a replaceable show function. That
 * function is SDL's simple message box in an SDL3 build, and a stderr line otherwise.
 */
#include "base/message_box.h"

#include <stdio.h>
#include <stdlib.h>

#include "base/text_wrap.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL_messagebox.h>

static_assert(kHovraBoxError == SDL_MESSAGEBOX_ERROR && kHovraBoxWarning == SDL_MESSAGEBOX_WARNING &&
                  kHovraBoxInformation == SDL_MESSAGEBOX_INFORMATION,
              "the box kinds are SDL's flags");

static void sdl_show(uint32_t flags, const char *title, const char *wrapped, SDL_Window *window) {
  SDL_ShowSimpleMessageBox((SDL_MessageBoxFlags)flags, title, wrapped, window);
}
#else
static void sdl_show(uint32_t, const char *title, const char *wrapped, SDL_Window *) {
  fprintf(stderr, "%s: %s\n", title, wrapped);
}
#endif

HovraMessageBoxShowFn g_hovra_message_box_show = sdl_show;

void HovraMessageBox(uint32_t flags, const char *title, const char *text, SDL_Window *window) {
  if (!text) text = "";
  if (!title) title = "";
  // The size covers the whole wrapped text and its terminator, so HovraWrapText never cuts it.
  const size_t size = HovraWrapTextSize(text, kHovraMessageColumns);
  char *wrapped = (char *)malloc(size);
  if (wrapped) HovraWrapText(text, kHovraMessageColumns, wrapped, size);
  // When malloc fails, the unwrapped text is shown instead, and free then receives NULL.
  g_hovra_message_box_show(flags, title, wrapped ? wrapped : text, window);
  free(wrapped);
}
