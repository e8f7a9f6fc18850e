// The footer strip under the launcher's view body: the skip-launcher checkbox (dashboard),
// "Restore Defaults" (settings), NETPLAY and PLAY; and the two confirmations it raises.
#include <stdio.h>
#include <string.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_netplay.h"
#include "launcher/app/launcher_periphery.h"
#include "launcher/app/launcher_services.h"

// Runs PLAY's checks in order, and each can stop the launch. A BIOS that blocks play opens the
// BIOS prompt. A ROM patch that cannot be prepared switches to view 4, but only when the patch is
// offered and enabled. A failed mod apply reports the error. launcher_result is set to 1 only when
// all of these pass.
void launcher_play_pressed(launcher_model *m) {
  if (!m) return;
  if (launcher_model_bios_blocks_play(m)) {
    launcher_model_bios_play_prompt(m);
    return;
  }
  if (!launcher_model_prepare_rom_patch(m)) {
    if (m->rom_patch_offered && m->settings.rom_patch_enabled) launcher_model_set_view(m, 4);
    return;
  }
  // The enabled mods go onto the ROM about to be played; a failure keeps the launcher open.
  const launcher_mods_service *mods = m->mods_service;
  // A missing service or a missing apply_to_rom skips this step and lets the launch go on.
  if (mods && mods->apply_to_rom &&
      !mods->apply_to_rom(mods->context, launcher_model_effective_rom_path(m))) {
    launcher_mod_report_error(m);
    return;
  }
  m->launcher_result = 1;
}

// Always fills buffer and returns it. The checks are ranked: a missing BIOS comes first. Next, for
// selected media with a size label other than "--", come an unverified disc and then a running
// setup job. Anything else gives the generic line, and a null m gives "Select a valid ROM first".
const char *launcher_play_disabled_reason(const launcher_model *m, char *buffer, size_t size) {
  const char *noun = m && m->media_noun && m->media_noun[0] ? m->media_noun : "ROM";
  const char *format = "Select a valid %s first";
  if (m && m->bios_required && !m->bios_ready) {
    // This format has no %s, so the noun passed to snprintf goes unused.
    format = "Select a valid BIOS first (or Use OpenBIOS when this build allows it).";
  } else if (m && m->media_selected && strcmp(m->media_size_label, "--") != 0) {
    // For disc consoles, disc_state 0 or 3 asks for verification: with noun "Disc" and disc_state
    // 3 the text is "Select a verified Disc first".
    if (m->console && m->console->is_disc && (m->disc_state == 0 || m->disc_state == 3))
      format = "Select a verified %s first";
    else if (m->job_running)
      format = "Wait for the current setup job to finish";
  }
  snprintf(buffer, size, format, noun);
  return buffer;
}

#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"

namespace {

// Converts a theme colour to a packed ImGui colour with its alpha multiplied by alpha_scale, so
// alpha 1 at scale 0.2 becomes 0.2.
ImU32 col(const launcher_color &c, float alpha_scale = 1.0f) {
  return ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a * alpha_scale));
}

// Why PLAY cannot start the game, as text: between the footer's left item (ending at `left`)
// and the next button (starting at `right`), right-aligned against it, wrapped where it is
// long and centred on the 46-point row; where two lines there are not enough, on one line under
// PLAY (at `play`), in the strip's bottom margin. A keyboard player reads it without pointing
// at the button.
void draw_play_reason(launcher_model *m, const launcher_theme *th, float left, float right, ImVec2 play) {
  char reason[160];
  launcher_play_disabled_reason(m, reason, sizeof reason);
  const float gap = 16.0f;
  // The room between the two items, less 16 on each side: left 300 and right 700 give 368. The
  // wrap width passed to CalcTextSize is kept at 1 or more.
  const float width = right - gap - (left + gap);
  const ImVec2 size = ImGui::CalcTextSize(reason, NULL, false, width > 1.0f ? width : 1.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(th->warn.r, th->warn.g, th->warn.b, th->warn.a));
  // Up to 2.5 line heights admits two wrapped lines but not three. A gap under 40 points counts as
  // no room.
  if (width >= 40.0f && size.y <= 2.5f * ImGui::GetTextLineHeight()) {
    const float x = right - gap - size.x;
    // The right edge sits 16 left of `right`, and the block is centred vertically in the 46-point
    // PLAY row.
    ImGui::SetCursorScreenPos(ImVec2(x, play.y + (46.0f - size.y) / 2.0f));
    // The wrap position is in window coordinates, one point past the measured width, so ImGui
    // wraps where CalcTextSize did.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + size.x + 1.0f);
    ImGui::TextWrapped("%s", reason);
    ImGui::PopTextWrapPos();
  } else {
    // The fallback room runs from the left item to PLAY's right edge (play.x + 210). The text is
    // cut to fit, right-aligned to that edge and placed 3 points below the row.
    const float room = play.x + 210.0f - (left + gap);
    char shown[160];
    launcher_shorten_end(reason, shown, sizeof shown, room);
    const float w = ImGui::CalcTextSize(shown).x;
    ImGui::SetCursorScreenPos(ImVec2(play.x + 210.0f - w, play.y + 46.0f + 3.0f));
    ImGui::TextUnformatted(shown);
  }
  ImGui::PopStyleColor();
}

void draw_play(launcher_model *m, const launcher_theme *th, float left, float right, ImVec2 at) {
  // PLAY stays live while the BIOS blocks play, so that pressing it can open the BIOS prompt
  // through launcher_play_pressed.
  const bool enabled = launcher_model_can_launch(m) || launcher_model_bios_blocks_play(m);
  ImGui::SetCursorScreenPos(at);
  if (!enabled) ImGui::BeginDisabled();
  // EnableNav makes the invisible button reachable by keyboard and gamepad navigation.
  // SetItemDefaultFocus then makes it the window's default nav target.
  const bool pressed = ImGui::InvisibleButton("##play", ImVec2(210, 46), ImGuiButtonFlags_EnableNav);
  ImGui::SetItemDefaultFocus();
  const bool hovered = enabled && ImGui::IsItemHovered();
  // The focus ring shows only while ImGui marks navigation as visible.
  const bool focused = ImGui::IsItemFocused() && ImGui::GetIO().NavVisible;
  const ImVec2 p0 = ImGui::GetItemRectMin(), p1 = ImGui::GetItemRectMax();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const float rho = th->rounding, g = hovered ? 0.16f : 0.1f;
  if (enabled) {
    // Draws six stacked halos. k = 1 grows 12 points at alpha g/6 and k = 6 grows 2 points at
    // alpha g, so the overlapping layers brighten toward the button's edge; g is 0.16 on hover,
    // else 0.1.
    const float grow[6] = {12, 10, 8, 6, 4, 2};
    for (int k = 1; k <= 6; k++) {
      const float gr = grow[k - 1];
      dl->AddRectFilled(ImVec2(p0.x - gr, p0.y - gr), ImVec2(p1.x + gr, p1.y + gr),
                        col(th->highlight, g * (float)k / 6.0f), rho + gr);
    }
    dl->AddRectFilled(p0, p1, col(th->highlight_strong), rho);
    dl->PushClipRect(p0, p1, true);
    // A vertical gradient from highlight at the top to highlight_strong at the bottom, clipped to
    // the button rectangle.
    dl->AddRectFilledMultiColor(p0, p1, col(th->highlight), col(th->highlight),
                                col(th->highlight_strong), col(th->highlight_strong));
    dl->PopClipRect();
    dl->AddRect(p0, p1, col(th->highlight, hovered ? 0.9f : 0.5f), rho, 0, 1.0f);
  } else {
    // Disabled: a flat, unlit body with a plain outline and a dim label, nothing like the
    // lit button.
    dl->AddRectFilled(p0, p1, col(th->frame_bg), rho);
    dl->AddRect(p0, p1, col(th->border), rho, 0, 1.0f);
  }
  if (focused)
    dl->AddRect(ImVec2(p0.x - 2, p0.y - 2), ImVec2(p1.x + 2, p1.y + 2), col(th->focus), rho + 2,
                0, th->focus_outline);
  const char *label = launcher_i18n_text("PLAY");
  const float t = ImGui::CalcTextSize(label).x;
  // The triangle (11 wide), a 10-point gap and the label form one group of width t + 21, centred
  // in the 210-point button. mid is the row's centre, 23 of 46. With t = 50 the group starts 69.5
  // points in.
  const float x = p0.x + (210.0f - (t + 21.0f)) / 2.0f, mid = p0.y + 23.0f;
  const ImU32 ink = enabled ? col(th->on_highlight) : col(th->text_dim);
  dl->AddTriangleFilled(ImVec2(x, mid - 6.05f), ImVec2(x, mid + 6.05f), ImVec2(x + 11, mid), ink);
  dl->AddText(ImVec2(x + 21, mid - ImGui::GetTextLineHeight() / 2.0f), ink, label);
  if (!enabled) {
    // AllowWhenDisabled is needed for a disabled item to report hover. A click there opens setup
    // only when the model declares one.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      char reason[160];
      ImGui::SetTooltip("%s", launcher_play_disabled_reason(m, reason, sizeof reason));
      if (ImGui::IsMouseClicked(0) && m->setup_declared) m->setup_open = 1;
    }
    // Closes the disabled block before the reason is drawn, so ImGui's disabled dimming does not
    // apply to it.
    ImGui::EndDisabled();
    draw_play_reason(m, th, left, right, at);
  } else if (pressed) {
    launcher_play_pressed(m);
  }
}

}  // namespace

// Draws the footer under the body: a rule, a left item that depends on the view, and then either
// the netplay row (view 3) or NETPLAY and PLAY aligned to the right.
void launcher_draw_footer(launcher_model *m, const launcher_theme *th) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  // A 1.5-point rule that runs from a faint border colour at the left to accent at the right.
  dl->AddRectFilledMultiColor(p, ImVec2(p.x + w, p.y + 1.5f), col(th->border, 0.2f),
                              col(th->accent, 0.7f), col(th->accent, 0.7f), col(th->border, 0.2f));
  // r is the top of the 46-point button row, 22.25 points below the rule.
  const float r = p.y + 1.5f + 22.25f;
  float left = p.x;  // where the left item ends
  if (m->view == 0) {
    // The checkbox is centred in the row and edits a local copy. The setting changes only through
    // launcher_model_request_skip_toggle.
    ImGui::SetCursorScreenPos(ImVec2(p.x, r + (46.0f - ImGui::GetFrameHeight()) / 2.0f));
    bool skip = m->settings.skip_launcher != 0;
    if (ImGui::Checkbox(launcher_i18n_text("Skip launcher on boot"), &skip))
      launcher_model_request_skip_toggle(m);
    left = ImGui::GetItemRectMax().x;
  } else if (m->view == 1 && launcher_model_can_restore_defaults(m)) {
    // Placed 6 down, the 34-point button sits centred in the 46-point row.
    ImGui::SetCursorScreenPos(ImVec2(p.x, r + 6.0f));
    if (ImGui::Button(launcher_i18n_text("Restore Defaults"), ImVec2(150, 34)))
      launcher_model_request_restore_defaults(m);
    left = ImGui::GetItemRectMax().x;
  }
  if (m->view == 3) {
    launcher_netplay_draw_footer_row(m, p.x, r, w);
  } else {
    const ImGuiIO &io = ImGui::GetIO();
    // Start, the right face button or Backspace moves keyboard focus to NETPLAY if it is shown,
    // else to PLAY. The shortcut is ignored while a text field wants input, so Backspace still
    // edits text.
    const bool jump = !io.WantTextInput && (ImGui::IsKeyPressed(ImGuiKey_GamepadStart, false) ||
                                            ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false) ||
                                            ImGui::IsKeyPressed(ImGuiKey_Backspace, false));
    // NETPLAY appears only in views 0 to 2, and only when the model enables it.
    const bool netplay = m->netplay_enabled && m->view >= 0 && m->view <= 2;
    if (netplay) {
      // NETPLAY is 170 wide and sits 12 points left of PLAY's 210.
      ImGui::SetCursorScreenPos(ImVec2(p.x + w - 210.0f - 170.0f - 12.0f, r));
      if (jump) ImGui::SetKeyboardFocusHere();
      if (ImGui::Button(launcher_i18n_text("NETPLAY"), ImVec2(170, 46))) {
        m->lobby_list_requested = 0;
        launcher_copy_text(m->netplay_status, sizeof m->netplay_status,
                           "Connecting to lobby server...");
        launcher_model_set_view(m, 3);
      }
    } else if (jump) {
      // SetCursorScreenPos submits no item, so the focus request lands on PLAY's invisible button,
      // which is drawn next.
      ImGui::SetCursorScreenPos(ImVec2(p.x + w - 210.0f, r));
      ImGui::SetKeyboardFocusHere();
    }
    // The reason PLAY is off goes before NETPLAY when that is shown, else before PLAY.
    const float right = netplay ? p.x + w - 210.0f - 170.0f - 12.0f : p.x + w - 210.0f;
    draw_play(m, th, left, right, ImVec2(p.x + w - 210.0f, r));
  }
}

void launcher_draw_skip_confirm(launcher_model *m) {
  const char *title = "Skip the launcher on boot?";
  // The popup follows skip_confirm_open: it opens on a frame where the flag is set and the popup
  // is not yet open.
  if (m->skip_confirm_open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  // BeginPopupModal returns false while the popup is closed, and EndPopup must not be called then,
  // hence the early return.
  if (!ImGui::BeginPopupModal(title, NULL, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
  ImGui::TextWrapped("%s",
                     "Once PLAY has started the game (which saves this choice), the launcher "
                     "no longer appears: later starts boot the remembered ROM straight away. "
                     "Turn off Skip Launcher in the F1 menu, or set \"SkipLauncher = 0\" in "
                     "config.ini, to bring it back.");
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  // Escape counts as Cancel.
  if (ImGui::Button("Cancel", ImVec2(120, 0)) || launcher_escape_pressed()) {
    launcher_model_skip_cancel(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button("Skip on Boot", ImVec2(140, 0))) {
    launcher_model_skip_confirm(m);
    ImGui::CloseCurrentPopup();
  }
  // If the flag was cleared elsewhere, the popup closes as well, keeping ImGui's popup in step
  // with the model.
  if (!m->skip_confirm_open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void launcher_draw_restore_confirm(launcher_model *m) {
  const char *title = "Restore default settings?";
  // Follows the same pattern as the skip confirmation, driven by restore_confirm_open.
  if (m->restore_confirm_open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(title, NULL, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
  ImGui::TextWrapped("%s",
                     "This resets display, audio, controller, and launcher choices. Your selected "
                     "ROM, SRAM, and save states are not changed.");
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  if (ImGui::Button("Cancel", ImVec2(120, 0)) || launcher_escape_pressed()) {
    launcher_model_cancel_restore_defaults(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button("Restore Defaults", ImVec2(150, 0))) {
    launcher_model_restore_defaults(m);
    ImGui::CloseCurrentPopup();
  }
  if (!m->restore_confirm_open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

#else

// Without ImGui the footer and both confirmations draw nothing.
void launcher_draw_footer(launcher_model *, const launcher_theme *) {}
void launcher_draw_skip_confirm(launcher_model *) {}
void launcher_draw_restore_confirm(launcher_model *) {}

#endif
