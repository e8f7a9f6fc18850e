// The binding-capture path of the launcher's event loop: while the controller, hotkey or
// camera pages wait for "press a key" or "press a button", raw events come here instead of
// going to the interface. The first matching row of the table below wins; an event that
// matches none is dropped. A key the game's host keeps for itself (launcher_host_keys.h) is
// refused before it reaches a store: the capture ends, nothing is written and the page's
// message line says which use holds the key.
#include <string.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_services.h"
#include "launcher/input/launcher_host_keys.h"
#include "launcher/input/launcher_pads.h"

// The default table routes each capture store and pad query to the launcher_binds and
// launcher_input functions; `ops()` reads through `g_launcher_capture_ops` on every call, so
// pointing that at another table changes all of them at once.
const launcher_capture_ops kLauncherCaptureOps = {
    launcher_binds_set_button,      launcher_binds_set_pad_button, launcher_binds_set_hotkey,
    launcher_binds_set_camera,      launcher_binds_set_button_slot, launcher_binds_set_field,
    launcher_binds_wants_pad_capture, launcher_input_gamepad_button_mask,
    launcher_input_gamepad_at_rest,
};
const launcher_capture_ops *g_launcher_capture_ops = &kLauncherCaptureOps;

namespace {

const launcher_capture_ops &ops() { return *g_launcher_capture_ops; }

enum {
  kEscapeKey = 27,
  // A pad axis counts only once its value reaches 20000 in either direction; smaller movements are
  // left unhandled and the capture keeps waiting.
  kAxisThreshold = 20000,
  kFirstModifierScancode = 224,  // left Ctrl .. right GUI
  kLastModifierScancode = 231,
  kPadBack = 4,                  // the "back" (select) button
  kPadDpadUp = 11,               // up, down, left, right follow
  kMouseCodeBase = 512,
};

bool is_psx(const launcher_model *m) {
  return m->console && m->console->id && strcmp(m->console->id, "psx") == 0;
}
int bind_slots(const launcher_model *m) { return m->console ? m->console->bind_slots : 0; }
int player_index(const launcher_model *m) {
  // Clamps the configured player to 0..7 (for example, -1 gives 0 and 9 gives 7) so it can index
  // `pad_instance_ids`; callers add 1 for the 1-based player the stores take.
  return m->config_player < 0 ? 0 : m->config_player > 7 ? 7 : m->config_player;
}
int32_t assigned_pad(const launcher_model *m) { return m->pad_instance_ids[player_index(m)]; }

// A Map All sequence moves on; any other capture ends.
void finish(launcher_model *m) {
  if (m->map_all_active) launcher_model_map_all_advance(m);
  else launcher_model_cancel_capture(m);
}

bool is_pad_event(int kind) {
  return kind == LAUNCHER_EV_PAD_AXIS || kind == LAUNCHER_EV_PAD_DOWN || kind == LAUNCHER_EV_PAD_UP;
}

// The text of the last refusal, so that the next key taken clears it from the message line
// (and leaves any other message there alone).
char g_refusal[sizeof launcher_model::message];

void show_refusal(launcher_model *m, const char *why) {
  launcher_copy_text(m->message, sizeof m->message, why);
  launcher_copy_text(g_refusal, sizeof g_refusal, m->message);
}

void clear_refusal(launcher_model *m) {
  // `g_refusal` is emptied either way, so a later key compares against nothing.
  if (g_refusal[0] && strcmp(m->message, g_refusal) == 0) m->message[0] = 0;
  g_refusal[0] = 0;
}

int popcount(uint32_t v) {
  int n = 0;
  // Each pass clears the lowest set bit, so the loop runs once per set bit: 0b1010 counts 2.
  for (; v; v &= v - 1) n++;
  return n;
}

int assist_pad_capture(launcher_model *m, const launcher_capture_event *e) {
  if (e->kind == LAUNCHER_EV_PAD_AXIS) {
    if (e->value < kAxisThreshold && e->value > -kAxisThreshold) return 0;
    // Encodes the axis and its direction as 100 + 2 × axis, plus 1 when pushed positive: axis 2
    // gives 104 when pushed negative and 105 when pushed positive.
    launcher_model_set_captured_pad(m, 100 + 2 * e->axis + (e->value > 0 ? 1 : 0));
    launcher_model_cancel_capture(m);
    return 1;
  }
  if (e->kind != LAUNCHER_EV_PAD_DOWN || e->button < 0 || e->button > 31) return 0;
  // Joins the buttons already held on that pad with the one just pressed. Two or more form a chord
  // coded 1000 + mask: buttons 0 and 4 give mask 17 and code 1017. A lone button is coded button +
  // 1, so button 0 gives 1.
  const uint32_t mask = ops().pad_button_mask(e->pad_id) | (1u << e->button);
  int32_t code;
  if (popcount(mask) >= 2) code = 1000 + (int32_t)mask;
  else if (e->button == kPadBack) return 1;  // a lone Back keeps listening
  else code = e->button + 1;
  launcher_model_set_captured_pad(m, code);
  launcher_model_cancel_capture(m);
  return 1;
}

int player_pad_capture(launcher_model *m, const launcher_capture_event *e) {
  const bool psx = is_psx(m);
  const int player = player_index(m) + 1;
  const int index = m->capture_index;
  // On PSX, pad events from any pad other than this player's assigned one are left unhandled.
  if (psx && is_pad_event(e->kind) && e->pad_id != assigned_pad(m)) return 0;
  // While a Map All step waits for release, every pad event is swallowed until the pad reads at
  // rest. Non-pad events fall through.
  if (m->map_all_release_wait) {
    if (!is_pad_event(e->kind)) return 0;
    if (ops().pad_at_rest(psx ? assigned_pad(m) : e->pad_id))
      m->map_all_release_wait = 0;
    return 1;
  }
  if (e->kind == LAUNCHER_EV_PAD_AXIS) {
    if (e->value < kAxisThreshold && e->value > -kAxisThreshold) return 0;
    // On PSX, axes 0..3 bind only to capture indices 16..23; for any other index those axes are
    // ignored.
    if (psx && e->axis >= 0 && e->axis <= 3 && (index < 16 || index > 23)) return 0;
    // Stored as kind 2 with the axis and the sign of the push; a button press below is stored as
    // kind 1 with no direction.
    ops().set_pad_button(m, player, index, 2, e->axis, e->value > 0 ? 1 : -1);
    finish(m);
    return 1;
  }
  if (e->kind == LAUNCHER_EV_PAD_DOWN) {
    const bool dpad = e->button >= kPadDpadUp && e->button <= kPadDpadUp + 3;
    if (psx) {
      // On PSX, indices 0..3 accept only their own d-pad button (index 2 takes button 13). Every
      // other index refuses all four d-pad buttons.
      if (index >= 0 && index <= 3 && e->button != kPadDpadUp + index) return 0;
      if ((index < 0 || index > 3) && dpad) return 0;
    }
    ops().set_pad_button(m, player, index, 1, e->button, 0);
    finish(m);
    return 1;
  }
  return 0;
}

int key_capture(launcher_model *m, const launcher_capture_event *e) {
  const int player = player_index(m) + 1;
  const int index = m->capture_index, slot = m->capture_slot;
  // A field that wants a pad takes a positive axis as kind 3, a negative axis as kind 4 and a
  // button as kind 2. Keys are ignored here, and the capture is cancelled rather than finished, so
  // Map All does not advance from this path.
  if (ops().wants_pad_capture(m, player)) {
    int kind = 0, code = 0;
    if (e->kind == LAUNCHER_EV_PAD_AXIS && e->value > kAxisThreshold) kind = 3, code = e->axis;
    else if (e->kind == LAUNCHER_EV_PAD_AXIS && e->value < -kAxisThreshold) kind = 4, code = e->axis;
    else if (e->kind == LAUNCHER_EV_PAD_DOWN) kind = 2, code = e->button;
    if (!kind) return 0;
    ops().set_field(m, player, index, slot, kind, code);
    launcher_model_cancel_capture(m);
    return 1;
  }
  // Mouse buttons 1..5 are taken only with more than one bind slot and `capture_mouse_ok`; each is
  // stored as 512 + button, so button 3 gives 515.
  if (e->kind == LAUNCHER_EV_MOUSE_DOWN && bind_slots(m) > 1 && m->capture_mouse_ok) {
    if (e->mouse_button < 1 || e->mouse_button > 5) return 0;
    ops().set_button_slot(m, player, index, slot, kMouseCodeBase + e->mouse_button);
    finish(m);
    return 1;
  }
  if (e->kind != LAUNCHER_EV_KEY_DOWN) return 0;
  // Repeats are dropped during Map All, so a key still held is not taken again by the next step.
  if (e->repeat && m->map_all_active) return 0;
  if (m->assist_binds_offered && m->assist_capture) {
    launcher_model_set_captured_key(m, e->scancode);
  } else if (bind_slots(m) > 1) {
    if (is_psx(m)) ops().set_button_slot(m, player, index, slot, e->scancode);
    else ops().set_field(m, player, index, slot, 1, e->scancode);
  } else {
    char why[sizeof m->message];
    // Only this single-slot path asks about host keys; the assist and multi-slot paths store the
    // scancode without that check.
    if (launcher_host_keys_refuse_button(m, player, index, e->scancode, why, sizeof why)) {
      show_refusal(m, why);
      launcher_model_cancel_capture(m);
      return 1;
    }
    clear_refusal(m);
    ops().set_button(m, player, index, e->scancode);
  }
  finish(m);
  return 1;
}

}  // namespace

int launcher_capture_active(const launcher_model *m) {
  return m && (m->capturing || m->hotkey_capture || m->camera_capture);
}

int launcher_capture_handle(launcher_model *m, const launcher_capture_event *e) {
  if (!launcher_capture_active(m) || !e) return 0;
  // Escape is tested before every other case, so it always ends all three kinds of capture and can
  // never itself be bound.
  if (e->kind == LAUNCHER_EV_KEY_DOWN && e->keycode == kEscapeKey) {
    clear_refusal(m);
    launcher_model_cancel_capture(m);
    launcher_model_cancel_hk_capture(m);
    launcher_model_cancel_camera_capture(m);
    return 1;
  }
  // Precedence is camera capture first, then hotkey capture (only when no binding capture is
  // running), then binding capture.
  if (m->camera_capture) {
    if (e->kind != LAUNCHER_EV_KEY_DOWN) return 0;
    ops().set_camera(m, m->camera_index, e->scancode);
    launcher_model_cancel_camera_capture(m);
    return 1;
  }
  if (m->hotkey_capture && !m->capturing) {
    if (e->kind != LAUNCHER_EV_KEY_DOWN) return 0;
    // A modifier alone is ignored, so the capture waits for the key it modifies; held modifiers
    // arrive in `e->modifiers`.
    if (e->scancode >= kFirstModifierScancode && e->scancode <= kLastModifierScancode) return 0;
    char why[sizeof m->message];
    if (launcher_host_keys_refuse_hotkey(m, m->hotkey_index, e->scancode, e->keycode, e->modifiers,
                                         why, sizeof why)) {
      show_refusal(m, why);
      launcher_model_cancel_hk_capture(m);
      return 1;
    }
    clear_refusal(m);
    ops().set_hotkey(m, m->hotkey_index, e->keycode, e->modifiers);
    launcher_model_cancel_hk_capture(m);
    return 1;
  }
  if (!m->capturing) return 0;
  if (m->capture_pad) {
    // Assist pad capture runs only when assist binds are offered; otherwise the event is dropped.
    if (m->assist_capture) return m->assist_binds_offered ? assist_pad_capture(m, e) : 0;
    return player_pad_capture(m, e);
  }
  return key_capture(m, e);
}

void launcher_capture_upkeep(launcher_model *m) {
  if (!m || !m->capturing || !m->capture_pad || m->assist_capture) return;
  const int32_t pad = assigned_pad(m);
  // Polls the assigned pad (skipped when it is 0), so the release wait can end even when no pad
  // event arrives.
  if (m->map_all_release_wait && pad != 0 && ops().pad_at_rest(pad))
    m->map_all_release_wait = 0;
  if (m->map_all_release_wait) return;
  const int index = m->capture_index;
  if (!is_psx(m) || index < 0 || index > 3) return;
  // Binds a PSX d-pad direction that is already held at the pad's mask, for indices 0..3, bit
  // `kPadDpadUp + index`: index 1 checks bit 12.
  if (ops().pad_button_mask(pad) & (1u << (kPadDpadUp + index))) {
    ops().set_pad_button(m, player_index(m) + 1, index, 1, kPadDpadUp + index, 0);
    finish(m);
  }
}
