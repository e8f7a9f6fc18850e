// The boxes HovraMessageBox (base/message_box.h) would have shown, recorded in place of SDL's:
// kind, title and the wrapped text each box was handed.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "base/message_box.h"

namespace boxtest {

struct Shown {
  uint32_t flags;
  std::string title, text;
};

inline std::vector<Shown> &shown() {
  static std::vector<Shown> boxes;
  return boxes;
}

inline void record(uint32_t flags, const char *title, const char *wrapped, SDL_Window *) {
  shown().push_back({flags, title, wrapped});
}

// Records the boxes from its making (none recorded yet) to its end, when SDL's box is back.
struct Recording {
  HovraMessageBoxShowFn before = g_hovra_message_box_show;
  Recording() {
    shown().clear();
    g_hovra_message_box_show = record;
  }
  ~Recording() { g_hovra_message_box_show = before; }
};

}  // namespace boxtest
