// Fakes the front-end menu steps' tests share: the confirm test ($03:8085), which answers from
// the joypad cells as the real one does, and the blinking-set loader ($03:8919), which keeps
// the X of each call; the names of the calls the steps make and the joypad's button bits.
#pragma once
#include <string>
#include <vector>

#include "tests/game/routine_calls.h"

namespace menu_step_fakes {

// The X each call of the blinking-set loader got.
inline std::vector<int> s_blink_x;

inline ZevazeResult fake_confirm(CpuContext *ctx) {
  ZV_ENTER(0x038085);
  ZV_CHARGE(6);
  gh_record_stub("bank_03_8085_M1X1", ctx);
  ctx->flag_c = (gh_peek(0x7E0067) & 0x80) || (gh_peek(0x7E0068) & 0x90);
  ZV_RTS(0x038085);
}
inline ZevazeResult fake_blink(CpuContext *ctx) {
  ZV_ENTER(0x038919);
  ZV_CHARGE(6);
  gh_record_stub("bank_03_8919_M1X1", ctx);
  s_blink_x.push_back(ctx->x);
  ZV_RTS(0x038919);
}

inline const std::string kConfirm = "bank_03_8085_M1X1", kBlink = "bank_03_8919_M1X1",
                         kSound = "bank_03_805B_M1X1";
typedef std::vector<std::string> Calls;

// The joypad's buttons: A in the pad's low byte, the others in its high byte.
enum : uint8_t {
  kA = 0x80,
  kB = 0x80,
  kSelect = 0x20,
  kStart = 0x10,
  kUp = 0x08,
  kDown = 0x04,
  kLeft = 0x02,
  kRight = 0x01
};

}  // namespace menu_step_fakes
