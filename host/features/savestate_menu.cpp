/*
 * Runs the save-state menu: poll_open opens it on a fresh Select+R press, then poll_nav and
 * handle_key move the selected slot, load (A) or save (X) through slot_action, and close it (B,
 * the combo again, Escape or Backspace). While closed, note_frame keeps a small copy of the game
 * picture, which a save writes beside the snapshot as "<slot path>.thumb": a 12-byte header of
 * magic, width and height, then little-endian pixels. The canvas is redrawn only after a change
 * clears image_valid. On closing, the buttons then held go into suppressed, and filter_guest_input
 * hides each from the game until it is released.
 */
#include "host/features/savestate_menu.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "base/fileio.h"
#include "host/features/osd.h"
#include "host/features/overlay_canvas.h"
#include "runtime/snapshot.h"

namespace {

// kFirstRepeatMs is the delay before a held direction first repeats and kRepeatMs the period
// after; thumbnail names are built from a shorter path buffer than the one saves and loads use.
enum {
  kPadB = 0x001,
  kPadSelect = 0x004,
  kPadUp = 0x010,
  kPadDown = 0x020,
  kPadA = 0x100,
  kPadX = 0x200,
  kPadR = 0x800,
  kMenuCombo = kPadSelect | kPadR,
  kThumbPixels = kSaveMenuThumbWidth * kSaveMenuThumbHeight,
  kThumbSlotPathSize = 192,  // the slot path a thumbnail name is built from
  kSlotPathSize = 256,       // the slot path saves and loads use
  kMessageMax = 47,
  kFirstRepeatMs = 350,
  kRepeatMs = 90,
};

// previous_pad is the last pad seen by either poll function and yields the newly pressed buttons;
// next_repeat is a millisecond time; slot_thumbnails come from disk, current_thumbnail from the
// game.
struct MenuState {
  int open;
  int image_valid;
  int thumbs_loaded;
  int thumb_valid;
  int held_direction;
  int previous_pad;
  int suppressed;
  int next_repeat;
  int slot;
  char message[kMessageMax + 1];
  uint32_t current_thumbnail[kThumbPixels];
  uint32_t slot_thumbnails[kSaveMenuSlots][kThumbPixels];
  int slot_thumbnail_present[kSaveMenuSlots];
  uint32_t canvas[kSaveMenuWidth * kSaveMenuHeight];
};

MenuState s_menu;

// Every message change clears image_valid so the next overlay call redraws.
void set_message(const char *format, int number) {
  snprintf(s_menu.message, sizeof s_menu.message, format, number);
  s_menu.image_valid = 0;
}

// suppress is the pad at closing, so buttons used to close or load do not reach the game.
void close_with(int suppress) {
  s_menu.open = 0;
  s_menu.held_direction = 0;
  s_menu.suppressed = suppress;
  s_menu.message[0] = 0;
  s_menu.image_valid = 0;
}

// The slot's snapshot path in a buffer of `size` bytes; 0 when it would not fit whole.
int slot_path(int slot, char *buffer, size_t size) {
  // A negative result is refused, and one equal to size means the path was cut.
  const int n = RtlSaveSlotPath(slot, buffer, size);
  return n > 0 && (size_t)n < size;
}

// "<slot path>.thumb", from the slot path as a 192-byte buffer holds it; 0 when cut.
int thumb_path(int slot, char *buffer, size_t size) {
  // With a 192-byte base buffer, a slot path of 192 bytes or more fails here even though the
  // 256-byte buffer would hold it; a save then fails whole.
  char base[kThumbSlotPathSize];
  if (!slot_path(slot, base, sizeof base)) return 0;
  const int n = snprintf(buffer, size, "%s.thumb", base);
  return n > 0 && (size_t)n < size;
}

// 1 with the file's modification time when it exists and is not empty.
int snapshot_present(const char *path, time_t *mtime) {
  struct stat st;
  // Directories, other non-regular files and empty files count as absent.
  if (g_hovra_file_ops->stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return 0;
  if (mtime) *mtime = st.st_mtime;
  return 1;
}

uint32_t get_le32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void put_le32(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8), p[2] = (uint8_t)(v >> 16), p[3] = (uint8_t)(v >> 24);
}

int read_thumb_file(const char *path, uint32_t *out) {
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  static uint8_t bytes[kSaveMenuThumbFileSize];
  // The header is checked before the pixels are read; out is written only when everything matched,
  // so a bad file leaves the old pixels. The static buffer makes the function non-reentrant.
  int ok = fread(bytes, 1, 12, f) == 12 && get_le32(bytes) == kSaveMenuThumbMagic &&
           get_le32(bytes + 4) == kSaveMenuThumbWidth && get_le32(bytes + 8) == kSaveMenuThumbHeight &&
           fread(bytes + 12, 1, kThumbPixels * 4, f) == (size_t)kThumbPixels * 4;
  fclose(f);
  if (ok)
    for (int i = 0; i < kThumbPixels; i++) out[i] = get_le32(bytes + 12 + 4 * i);
  return ok;
}

// Written whole through the shared writer. 0 when it could not be written.
int write_thumb_file(const char *path) {
  static uint8_t bytes[kSaveMenuThumbFileSize];
  put_le32(bytes, kSaveMenuThumbMagic);
  put_le32(bytes + 4, kSaveMenuThumbWidth);
  put_le32(bytes + 8, kSaveMenuThumbHeight);
  for (int i = 0; i < kThumbPixels; i++) put_le32(bytes + 12 + 4 * i, s_menu.current_thumbnail[i]);
  return HovraFileReplace(path, nullptr, bytes, sizeof bytes, nullptr);
}

void draw_menu(void) {
  uint32_t *cv = s_menu.canvas;
  const int W = kSaveMenuWidth, H = kSaveMenuHeight;
  snes_ovl_fill_rect(cv, W, H, 0, 0, W, H, 0xFF0F1118u);
  snes_ovl_fill_rect(cv, W, H, 0, 0, 512, 40, 0xFF171B25u);
  snes_ovl_draw_text(cv, W, H, 20, 12, "SAVE STATES", 0xFFFFD24Du, 2);
  snes_ovl_draw_text(cv, W, H, 384, 16, "SELECT+R MENU", 0xFFB8BDC8u, 1);
  // Thumbnails are read from disk on the first draw after opening; saves re-read them themselves.
  if (!s_menu.thumbs_loaded) snes_savestate_menu_read_thumb();

  // Three consecutive slots are shown with the selected one in view; b is the first, one-based, so
  // slot 0 shows slots 0 to 2, slot 5 shows 4 to 6 and slot 11 shows 9 to 11.
  const int b = s_menu.slot < 1 ? 1 : s_menu.slot > 10 ? 10 : s_menu.slot;
  char text[64];
  snprintf(text, sizeof text, "%02d-%02d / %02d", b, b + 2, kSaveMenuSlots);
  snes_ovl_draw_text(cv, W, H, 20, 42, text, 0xFF7F8796u, 1);

  for (int k = 0; k < 3; k++) {
    const int i = b - 1 + k, y = 112 * k;
    const bool selected = i == s_menu.slot;
    snes_ovl_fill_rect(cv, W, H, 20, 52 + y, 472, 106, selected ? 0xFF2B2830u : 0xFF191D27u);
    snes_ovl_stroke_rect(cv, W, H, 20, 52 + y, 472, 106, selected ? 0xFFFFD24Du : 0xFF303746u);
    snprintf(text, sizeof text, "SLOT %02d", i + 1);
    snes_ovl_draw_text(cv, W, H, 32, 66 + y, text, selected ? 0xFFFFD24Du : 0xFFE2E5EBu, 1);

    char path[kSlotPathSize];
    time_t mtime = 0;
    const int present = slot_path(i, path, sizeof path) && snapshot_present(path, &mtime);
    if (s_menu.slot_thumbnail_present[i]) {
      const uint32_t *thumb = s_menu.slot_thumbnails[i];
      // Resamples the thumbnail to 116 x 100 by nearest neighbour with alpha forced opaque.
      for (int yy = 0; yy < 100; yy++) {
        uint32_t *out = cv + (size_t)(55 + y + yy) * W + 108;
        const uint32_t *in = thumb + (size_t)(yy * kSaveMenuThumbHeight / 100) * kSaveMenuThumbWidth;
        for (int x = 0; x < 116; x++) out[x] = in[x * kSaveMenuThumbWidth / 116] | 0xFF000000u;
      }
      snes_ovl_stroke_rect(cv, W, H, 108, 55 + y, 116, 100, 0xFF3A4352u);
    } else {
      snes_ovl_fill_rect(cv, W, H, 108, 55 + y, 116, 100, 0xFF242A35u);
      snes_ovl_stroke_rect(cv, W, H, 108, 55 + y, 116, 100, 0xFF3A4352u);
      if (present)
        snes_ovl_draw_text(cv, W, H, 142, 98 + y, "SAVED", 0xFF9AA3B2u, 1);
      else
        snes_ovl_draw_text(cv, W, H, 142, 98 + y, "NEW", 0xFF707887u, 1);
    }
    if (present) {
      struct tm local;
      // The date is the snapshot file's modification time in local time; if conversion or
      // formatting fails the date is left empty.
      if (!localtime_r(&mtime, &local) || strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0) text[0] = 0;
    } else {
      snprintf(text, sizeof text, "NEW SLOT");
    }
    snes_ovl_draw_text(cv, W, H, 242, 94 + y, text, selected ? 0xFFFFFFFFu : 0xFFB2B8C2u, 1);
    if (selected) snes_ovl_draw_text(cv, W, H, 420, 136 + y, "SELECT", 0xFFFFD24Du, 1);
  }

  snes_ovl_fill_rect(cv, W, H, 0, 388, 512, 60, 0xFF171B25u);
  snes_ovl_draw_button(cv, W, H, 20, 398, 'A', 0xFF6BE06Bu);
  snes_ovl_draw_text(cv, W, H, 44, 402, "LOAD", 0xFFE2E5EBu, 1);
  snes_ovl_draw_button(cv, W, H, 116, 398, 'X', 0xFF5FA8FFu);
  snes_ovl_draw_text(cv, W, H, 140, 402, "SAVE", 0xFFE2E5EBu, 1);
  snes_ovl_draw_button(cv, W, H, 212, 398, 'B', 0xFFFF6B6Bu);
  snes_ovl_draw_text(cv, W, H, 236, 402, "BACK", 0xFFE2E5EBu, 1);
  snes_ovl_draw_text(cv, W, H, 316, 402, "UP DOWN SLOT", 0xFF7F8796u, 1);
  snes_ovl_draw_text(cv, W, H, 20, 422, "KEYS: ARROWS SLOT  X LOAD  S SAVE  ESC BACK  1-9 JUMP", 0xFFB8BDC8u, 1);
  if (s_menu.message[0]) snes_ovl_draw_text(cv, W, H, 20, 436, s_menu.message, 0xFFFFD24Du, 1);
  s_menu.image_valid = 1;
}

}  // namespace

int snes_savestate_menu_is_open(void) { return s_menu.open; }

int snes_savestate_menu_poll_open(int pad) {
  // previous_pad is updated even when the menu stays shut, so a held combo must be released and
  // pressed again to reopen.
  const int previous = s_menu.previous_pad;
  s_menu.previous_pad = pad;
  // Opens only on the press that completes the combo: both bits now and not both before.
  if (s_menu.open || (pad & kMenuCombo) != kMenuCombo || (previous & kMenuCombo) == kMenuCombo) return 0;
  s_menu.open = 1;
  s_menu.message[0] = 0;
  // Clearing thumbs_loaded makes the first draw re-read every slot's thumbnail.
  s_menu.thumbs_loaded = 0;
  s_menu.held_direction = 0;
  s_menu.image_valid = 0;
  return 1;
}

void snes_savestate_menu_poll_nav(int pad, uint32_t now) {
  const int newly = pad & ~s_menu.previous_pad;
  s_menu.previous_pad = pad;
  if (!s_menu.open) return;
  // Closes when the combo is complete with one of its buttons just pressed, or when B is just
  // pressed.
  if (((pad & kMenuCombo) == kMenuCombo && (newly & kMenuCombo)) || (newly & kPadB)) {
    close_with(pad);
    return;
  }
  if (newly & kPadA) {
    snes_savestate_menu_slot_action(0);
    return;
  }
  if (newly & kPadX) {
    snes_savestate_menu_slot_action(1);
    return;
  }
  // Down wins when up and down are both held.
  const int direction = (pad & kPadDown) ? 1 : (pad & kPadUp) ? -1 : 0;
  if (direction == 0) {
    s_menu.held_direction = 0;
    return;
  }
  // A new direction moves at once, then repeats after 350 ms and every 90 ms after: down held from
  // 1000 moves at 1000, 1350, 1440 and so on.
  if (direction != s_menu.held_direction) {
    s_menu.held_direction = direction;
    s_menu.next_repeat = (int)(now + kFirstRepeatMs);
    snes_savestate_menu_move(direction);
    return;
  }
  // The signed difference keeps this right when now wraps past 2^32 ms.
  if ((int32_t)(now - (uint32_t)s_menu.next_repeat) >= 0) {
    s_menu.next_repeat = (int)(now + kRepeatMs);
    snes_savestate_menu_move(direction);
  }
}

void snes_savestate_menu_handle_key(int character, int flag) {
  // Only calls with flag 0 count; 27 and 8 are the ASCII codes of Escape and Backspace.
  if (flag != 0 || !s_menu.open) return;
  if (character == 27 || character == 8) {
    close_with(s_menu.previous_pad);
    return;
  }
  int slot;
  // Keys 1-9 pick slots 0-8, 0 picks 9, '-' 10 and '=' 11; other keys are ignored.
  if (character >= '1' && character <= '9')
    slot = character - '1';
  else if (character == '0')
    slot = 9;
  else if (character == '-')
    slot = 10;
  else if (character == '=')
    slot = 11;
  else
    return;
  s_menu.slot = slot;
  s_menu.message[0] = 0;
  s_menu.image_valid = 0;
}

void snes_savestate_menu_close(void) { close_with(s_menu.previous_pad); }

int snes_savestate_menu_filter_guest_input(int pad) {
  // Released bits leave the mask for good: closed with B and Down held, a later pad of Down alone
  // gives 0, and once Down is released the mask is empty.
  s_menu.suppressed &= pad;
  return pad & ~s_menu.suppressed;
}

void snes_savestate_menu_note_frame(const uint32_t *pixels, int width, int height) {
  // Skipped while open, so the menu's own picture never becomes a save's thumbnail.
  if (!pixels || width < 1 || height < 1 || s_menu.open) return;
  for (uint32_t r = 0; r < kSaveMenuThumbHeight; r++) {
    const uint32_t *row = pixels + (size_t)((uint32_t)height * r / kSaveMenuThumbHeight) * (uint32_t)width;
    for (uint32_t c = 0; c < kSaveMenuThumbWidth; c++)
      s_menu.current_thumbnail[r * kSaveMenuThumbWidth + c] =
          row[(uint32_t)width * c / kSaveMenuThumbWidth] | 0xFF000000u;
  }
  s_menu.thumb_valid = 1;
}

int snes_savestate_menu_overlay_image(const uint32_t **out_pixels, int *out_width, int *out_height) {
  const int shown = s_menu.open;
  // Drawn only when a change cleared image_valid; otherwise the last pixels are returned as they
  // are.
  if (shown && !s_menu.image_valid) draw_menu();
  if (out_pixels) *out_pixels = shown ? s_menu.canvas : nullptr;
  if (out_width) *out_width = shown ? kSaveMenuWidth : 0;
  if (out_height) *out_height = shown ? kSaveMenuHeight : 0;
  return shown;
}

void snes_savestate_menu_slot_action(int save) {
  const int n = s_menu.slot;
  // The save directory is ensured before any path is built, for loads as well.
  RtlEnsureSaveDir();
  char path[kSlotPathSize];
  const int path_ok = slot_path(n, path, sizeof path);
  if (save) {
    char thumb[kThumbSlotPathSize + 8];
    // A name that would be cut could overwrite some other file: refuse it whole.
    if (!path_ok || !thumb_path(n, thumb, sizeof thumb) || !RtlSaveSnapshot(path)) {
      set_message("SAVE FAILED: SLOT %02d", n + 1);
      return;
    }
    // A slot saved without a picture (or whose picture cannot be written) must not keep the
    // picture of the snapshot it replaced.
    if (!s_menu.thumb_valid || !write_thumb_file(thumb)) g_hovra_file_ops->unlink(thumb);
    // Re-reads every slot so the menu shows the new picture, or none after the unlink.
    snes_savestate_menu_read_thumb();
    set_message("SAVED SLOT %02d", n + 1);
    snes_osd_push_slot_saved(n);
    return;
  }
  if (!path_ok) {
    set_message("LOAD FAILED: SLOT %02d", n + 1);
    return;
  }
  // A missing or empty file is reported as an empty slot rather than a failure.
  if (!snapshot_present(path, nullptr)) {
    set_message("SLOT %02d IS EMPTY", n + 1);
    snes_osd_push_slot_empty(n);
    return;
  }
  if (RtlLoadSnapshot(path)) {
    snes_osd_push_slot_loaded(n);
    // Closing with the last pad seen suppressed keeps a held A from reaching the game.
    close_with(s_menu.previous_pad);
  } else {
    set_message("LOAD FAILED: SLOT %02d", n + 1);
  }
}

void snes_savestate_menu_move(int step) {
  // % keeps the sign in C++, so a step back from slot 0 gives -1, wrapped here to the last slot.
  int slot = (s_menu.slot + step) % kSaveMenuSlots;
  if (slot < 0) slot += kSaveMenuSlots;
  s_menu.slot = slot;
  s_menu.message[0] = 0;
  s_menu.image_valid = 0;
}

void snes_savestate_menu_read_thumb(void) {
  for (int i = 0; i < kSaveMenuSlots; i++) {
    char path[kThumbSlotPathSize + 8];
    // A missing, cut or unreadable file leaves the slot marked without a thumbnail.
    s_menu.slot_thumbnail_present[i] = thumb_path(i, path, sizeof path) && read_thumb_file(path, s_menu.slot_thumbnails[i]);
  }
  s_menu.thumbs_loaded = 1;
}

int snes_savestate_menu_slot(void) { return s_menu.slot; }
const char *snes_savestate_menu_message(void) { return s_menu.message; }
int snes_savestate_menu_slot_has_thumbnail(int slot) {
  return slot >= 0 && slot < kSaveMenuSlots && s_menu.slot_thumbnail_present[slot];
}

// Zeroing leaves the menu closed on slot 0 with nothing suppressed.
void snes_savestate_menu_reset_for_tests(void) { memset(&s_menu, 0, sizeof s_menu); }
