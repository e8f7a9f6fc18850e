// The launcher window, drawn once per pass: background, main window, header with the top bar,
// the accent rule, the current view's body, the footer and the popups. It keeps no state of
// its own between frames.
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_cards.h"
#include "launcher/app/launcher_netplay.h"
#include "launcher/app/launcher_periphery.h"
#include "launcher/app/launcher_services.h"

// Set only while the dashboard draws the game card in the filling layout, and reset to 0 right
// after; card code reads it to choose a full-height card.
int g_launcher_game_card_fill;
// Set to 1 only around the save card in the layout for three or more players.
int g_launcher_memcard_tall_layout;

// Fills at most four label/view pairs and returns the count. The dashboard always gets Settings,
// then Mods, Assist Tools and Credits when the model offers them, so four is the most. Every other
// view gets a single "< Back" to view 0, and a null model gives 0.
int launcher_top_bar_buttons(const launcher_model *m, const char *labels[4], int views[4]) {
  int n = 0;
  if (!m) return 0;
  if (m->view == 0) {
    labels[n] = "Settings", views[n++] = 1;
    if (m->mods_service) labels[n] = "Mods", views[n++] = 4;
    if (m->assist_tools_offered) labels[n] = "Assist Tools", views[n++] = 5;
    if (m->credits_text && m->credits_text[0]) labels[n] = "Credits", views[n++] = 6;
  } else {
    labels[n] = "< Back", views[n++] = 0;
  }
  return n;
}

#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#include "launcher/app/launcher_imgui_text.h"
#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL.h>
#endif

namespace {

ImU32 col(const launcher_color &c, float alpha_scale = 1.0f) {
  return ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a * alpha_scale));
}
using launcher_ui::v4;

// Paints on the background draw list, behind all windows: window_bg at the top, window_bg_alt at
// 42% of the height, and window_bg again at the bottom. A 90-point highlight wash fades out from
// the top.
void draw_background(const launcher_theme *th) {
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  const ImVec2 p = vp->Pos, s = vp->Size;
  ImDrawList *bg = ImGui::GetBackgroundDrawList();
  const float mid = p.y + 0.42f * s.y;
  const ImU32 a = col(th->window_bg), b = col(th->window_bg_alt);
  bg->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, mid), a, a, b, b);
  bg->AddRectFilledMultiColor(ImVec2(p.x, mid), ImVec2(p.x + s.x, p.y + s.y), b, b, a, a);
  bg->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, p.y + 90.0f), col(th->highlight, 0.1f),
                              col(th->highlight, 0.1f), col(th->highlight, 0.0f),
                              col(th->highlight, 0.0f));
  // The scanlines go on the foreground list, so they lie over every window: a 1-point line every 3
  // points.
  if (th->scanlines) {
    ImDrawList *fg = ImGui::GetForegroundDrawList();
    const ImU32 line = col(th->shadow);
    for (float y = p.y; y < p.y + s.y; y += 3.0f)
      fg->AddRectFilled(ImVec2(p.x, y), ImVec2(p.x + s.x, y + 1.0f), line);
  }
}

void draw_top_bar(launcher_model *m, float y0) {
  const float right = ImGui::GetWindowContentRegionMax().x;
  const char *labels[4];
  int views[4];
  // The netplay view has its own bar: "< Back" at the right edge and, with netplay enabled, a
  // player-name button 6 points to its left.
  if (m->view == 3) {
    float x = right - 110.0f;
    if (m->netplay_enabled) {
      ImGui::SetCursorPos(ImVec2(right - 110.0f - 170.0f - 6.0f, y0 + 6.0f));
      const char *name = m->settings.player_name[0] ? m->settings.player_name : "Set player name";
      char label[96];
      // The ## suffix keeps the button's ID fixed while its visible text changes with the name.
      snprintf(label, sizeof label, "%s##player_name", launcher_i18n_text(name));
      if (ImGui::Button(label, ImVec2(170, 34))) {
        // Copies the current name into the edit buffer before raising the popup flag, so the popup
        // edits a copy.
        launcher_copy_text(m->player_name_edit, sizeof m->player_name_edit, m->settings.player_name);
        m->player_name_popup = 1;
      }
    }
    ImGui::SetCursorPos(ImVec2(x, y0 + 6.0f));
    if (ImGui::Button(launcher_i18n_text("< Back"), ImVec2(110, 34))) launcher_model_set_view(m, 0);
    return;
  }
  const int n = launcher_top_bar_buttons(m, labels, views);
  // Buttons 110 wide with 6 between are aligned to the right. With n = 4 they need 4*110 + 3*6 =
  // 458 points, so x starts 458 left of the edge and steps by 116.
  float x = right - ((float)n * 110.0f + (float)(n - 1) * 6.0f);
  for (int i = 0; i < n; i++) {
    ImGui::SetCursorPos(ImVec2(x, y0 + 6.0f));
    if (ImGui::Button(launcher_i18n_text(labels[i]), ImVec2(110, 34)))
      launcher_model_set_view(m, views[i]);
    x += 116.0f;
  }
}

// The cursor is saved after the title group and restored after draw_top_bar, because the bar moves
// the cursor to place its buttons.
void draw_header(launcher_model *m, const launcher_theme *th) {
  const float y0 = ImGui::GetCursorPosY();
  const float line = ImGui::GetTextLineHeight();
  const launcher_texture &brand = g_launcher_textures[LAUNCHER_TEX_BRAND_MARK];
  if (brand.id != 0 && brand.width >= 1) {
    // An unnamed mark is fitted into a 44x33 box. A named brand picture is 32 high, with its width
    // taken from the aspect ratio and capped at 130.
    float bw = 44.0f, bh = 33.0f;
    const char *named = m->console ? m->console->brand_picture : NULL;
    if (named && named[0] && brand.height >= 1) {
      bh = 32.0f;
      bw = (float)brand.width * 32.0f / (float)brand.height;
      if (bw > 130.0f) bw = 130.0f;
    }
    float s = 1.0f;
    if (brand.height >= 1) {
      // Scales by the tighter axis so the picture fits its box. A named 200x100 picture gives bw
      // 64, bh 32 and s 0.32, and is drawn at 64x32.
      const float sx = bw / (float)brand.width, sy = bh / (float)brand.height;
      s = sx < sy ? sx : sy;
    }
    const float drawn_h = brand.height >= 1 ? s * (float)brand.height : bh;
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    // Centres the mark against the title block, whose height is the 1.55x title line plus one
    // normal line and the item spacing.
    ImGui::SetCursorPosY(y0 + (line + 1.55f * line + spacing - drawn_h) / 2.0f);
    ImGui::Image((ImTextureID)(intptr_t)brand.id,
                 ImVec2(s * (float)brand.width, brand.height >= 1 ? drawn_h : bh));
    ImGui::SameLine(0.0f, 12.0f);
    // After SameLine, Y is put back to y0 so the title group starts at the top of the header.
    ImGui::SetCursorPosY(y0);
  }
  ImGui::BeginGroup();
  ImGui::PushFont(NULL, ImGui::GetStyle().FontSizeBase * 1.55f);
  ImGui::TextUnformatted(m->title ? m->title : "(null)");
  ImGui::PopFont();
  const launcher_texture &word = g_launcher_textures[LAUNCHER_TEX_WORDMARK];
  if (word.id != 0 && word.width >= 1) {
    ImGui::Dummy(ImVec2(0, 2));
    // A wordmark with a known height is scaled into 240x20, keeping its aspect. With no height,
    // the same box is reserved empty.
    if (word.height >= 1) {
      const float sx = 240.0f / (float)word.width, sy = 20.0f / (float)word.height;
      const float s = sx < sy ? sx : sy;
      ImGui::Image((ImTextureID)(intptr_t)word.id,
                   ImVec2(s * (float)word.width, s * (float)word.height));
    } else {
      ImGui::Dummy(ImVec2(240, 20));
    }
  } else if (m->console_name && m->console_name[0]) {
    ImGui::TextColored(v4(th->text_dim), "%s", m->console_name);
  }
  ImGui::EndGroup();
  const ImVec2 after = ImGui::GetCursorPos();
  draw_top_bar(m, y0);
  ImGui::SetCursorPos(after);

  // Accent rule.
  ImGui::Dummy(ImVec2(0, 8));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  // A 2-point rule running from strong accent at the left to faint at the right. Three halos over
  // its left half grow 6, 4 and 2 points with rising alpha.
  dl->AddRectFilledMultiColor(p, ImVec2(p.x + w, p.y + 2.0f), col(th->accent, 0.9f),
                              col(th->accent, 0.15f), col(th->accent, 0.15f),
                              col(th->accent, 0.9f));
  const float grow[3] = {6.0f, 4.0f, 2.0f};
  const float alpha[3] = {1.0f / 60.0f, 1.0f / 30.0f, 0.05f};
  for (int i = 0; i < 3; i++)
    dl->AddRectFilled(ImVec2(p.x - grow[i], p.y - grow[i]),
                      ImVec2(p.x + w * 0.5f + grow[i], p.y + 2.0f + grow[i]),
                      col(th->accent, alpha[i]), grow[i]);
  // The rule is drawn straight onto the draw list, so this Dummy reserves its 2 points in the
  // layout.
  ImGui::Dummy(ImVec2(w, 2.0f));
  ImGui::Dummy(ImVec2(0, 12));
}

// A panel is used only if the console's list names it, it can be found, and it is available for
// this model. Otherwise the result is NULL, which callers skip.
const launcher_panel *listed_panel(const launcher_model *m, const char *const *list, const char *id) {
  if (!launcher_panel_listed(list, id)) return NULL;
  const launcher_panel *p = launcher_panel_find(id);
  return launcher_panel_available(p, m) ? p : NULL;
}

// Wraps a panel in a transparent child. NavFlattened lets keyboard and gamepad navigation cross
// the child's edge as if it were part of the parent.
void draw_in_child(const char *id, const launcher_panel *p, launcher_model *m,
                   const launcher_theme *th, ImVec2 size, ImGuiChildFlags flags) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  ImGui::BeginChild(id, size, flags | ImGuiChildFlags_NavFlattened);
  p->draw(m, th);
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

// Under 820 pixels the cards are stacked. When wider, the game card takes a 400-point left column,
// the others go in a right column, and tpak goes under both.
void draw_dashboard(launcher_model *m, const launcher_theme *th, int window_width) {
  const char *const *list = m->console ? m->console->dashboard_panels : NULL;
  const launcher_panel *game = listed_panel(m, list, "game");
  const launcher_panel *ctrl = listed_panel(m, list, "controller");
  const launcher_panel *ident = listed_panel(m, list, "identity");
  const launcher_panel *save = listed_panel(m, list, "save");
  const launcher_panel *tpak = listed_panel(m, list, "tpak");
  const float gap = th->label_gap;
  g_launcher_game_card_fill = 0;
  if (window_width < 820) {
    if (game) game->draw(m, th);
    if (ctrl) {
      // The controller card gets spacing only when a game card precedes it; identity, save and
      // tpak always get it.
      if (game) ImGui::Spacing();
      ctrl->draw(m, th);
    }
    for (const launcher_panel *p : {ident, save, tpak})
      if (p) {
        ImGui::Spacing();
        p->draw(m, th);
      }
    return;
  }
  auto right_column = [&](bool fill_height) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    if (fill_height) ImGui::BeginChild("dash_r", ImVec2(0, 0), ImGuiChildFlags_NavFlattened);
    else ImGui::BeginChild("dash_r", ImVec2(0, 0), ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
    if (ctrl) ctrl->draw(m, th);
    if (ident) {
      ImGui::Dummy(ImVec2(0, gap));
      ident->draw(m, th);
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
  };
  if (!save) {
    // With neither save nor tpak, both columns fill the body. With tpak they size to their content
    // so tpak fits below.
    const bool fill = !tpak;
    if (game) {
      // The fill flag is raised only for the game card's own draw and cleared before anything else
      // draws.
      g_launcher_game_card_fill = fill;
      if (fill) draw_in_child("dash_l", game, m, th, ImVec2(400, 0), ImGuiChildFlags_None);
      else draw_in_child("dash_l", game, m, th, ImVec2(400, 0), ImGuiChildFlags_AutoResizeY);
      g_launcher_game_card_fill = 0;
      ImGui::SameLine(0.0f, gap);
    }
    right_column(fill);
    if (tpak) {
      ImGui::Dummy(ImVec2(0, gap));
      tpak->draw(m, th);
    }
    return;
  }
  if (game) {
    draw_in_child("dash_l", game, m, th, ImVec2(400, 0), ImGuiChildFlags_AutoResizeY);
    ImGui::SameLine(0.0f, gap);
  }
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  // With one or two players, the save card shares a column sized to its content.
  if (launcher_model_visible_player_count(m) < 3) {
    ImGui::BeginChild("dash_r", ImVec2(0, 0), ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
    if (ctrl) ctrl->draw(m, th);
    if (ident) {
      ImGui::Dummy(ImVec2(0, gap));
      ident->draw(m, th);
    }
    ImGui::Dummy(ImVec2(0, gap));
    save->draw(m, th);
    ImGui::EndChild();
  } else {
    // With three or more players, the column takes the remaining height (at least 80) with no
    // scrollbar. The controller card gets a scrolling child of that height less 300 and a gap, at
    // least 100, so 700 available and a gap of 10 give 390.
    float h = ImGui::GetContentRegionAvail().y;
    ImGui::BeginChild("dash_r", ImVec2(0, h > 80 ? h : 80), ImGuiChildFlags_NavFlattened,
                      ImGuiWindowFlags_NoScrollbar);
    float hc = ImGui::GetContentRegionAvail().y - 300.0f - gap;
    ImGui::BeginChild("dash_ctrl", ImVec2(0, hc > 100 ? hc : 100), ImGuiChildFlags_NavFlattened);
    if (ctrl) ctrl->draw(m, th);
    ImGui::EndChild();
    if (ident) {
      ImGui::Dummy(ImVec2(0, gap));
      ident->draw(m, th);
    }
    ImGui::Dummy(ImVec2(0, gap));
    g_launcher_memcard_tall_layout = 1;
    save->draw(m, th);
    g_launcher_memcard_tall_layout = 0;
    ImGui::EndChild();
  }
  ImGui::PopStyleColor();
  if (tpak) {
    ImGui::Dummy(ImVec2(0, gap));
    tpak->draw(m, th);
  }
}

void draw_settings(launcher_model *m, const launcher_theme *th, int window_width) {
  const char *const *list = m->console ? m->console->settings_panels : NULL;
  if (!list) return;
  const bool psx = m->console->id && strcmp(m->console->id, "psx") == 0;
  const float gap = th->label_gap;
  // A narrow window has no room for two columns: the cards one under another, in list order.
  if (window_width < 820) {
    bool first = true;
    for (int i = 0; list[i]; i++) {
      const launcher_panel *p = listed_panel(m, list, list[i]);
      if (!p) continue;
      if (!first) ImGui::Dummy(ImVec2(0, gap));
      first = false;
      char child[64];
      snprintf(child, sizeof child, "set_n_%s", list[i]);
      draw_in_child(child, p, m, th, ImVec2(0, 0), ImGuiChildFlags_AutoResizeY);
    }
    return;
  }
  // Two equal columns with a gap between: 810 available and a gap of 10 give columns of 400.
  const float c = (ImGui::GetContentRegionAvail().x - gap) / 2.0f;
  const launcher_panel *video = listed_panel(m, list, "video");
  const launcher_panel *audio = listed_panel(m, list, "audio");
  const float top = ImGui::GetCursorPosY();
  float left_bottom = top, right_bottom = top;
  float right_x = ImGui::GetCursorPosX() + c + gap;
  if (video) {
    draw_in_child("set_l", video, m, th, ImVec2(c, 0), ImGuiChildFlags_AutoResizeY);
    left_bottom = ImGui::GetCursorPosY();
  }
  if (audio) {
    if (video) ImGui::SameLine(0.0f, gap);
    right_x = ImGui::GetCursorPosX();
    // Audio sizes to its content when it has extra rows (SPU option, languages or devices);
    // otherwise it is fixed at 240 high.
    const bool extra = m->spu_hq_offered || m->language_count > 0 || m->audio_device_count > 0;
    if (extra) draw_in_child("set_r", audio, m, th, ImVec2(c, 0), ImGuiChildFlags_AutoResizeY);
    else draw_in_child("set_r", audio, m, th, ImVec2(c, 240), ImGuiChildFlags_None);
    // The bottom of the child in window coordinates, scroll included, so the SetCursorPos below
    // can place the next card right under it.
    right_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
  }
  bool extra_drawn = false, hotkeys_drawn = false;
  for (int i = 0; list[i]; i++) {
    const char *id = list[i];
    if (!strcmp(id, "video") || !strcmp(id, "audio")) continue;
    const bool hotkeys = !strcmp(id, "hotkeys");
    // Hotkeys take part in this loop only for the psx console; otherwise they are drawn at the
    // end.
    if (hotkeys && !psx) continue;
    const launcher_panel *p = listed_panel(m, list, id);
    // Apart from psx hotkeys, only panels with slot 1 are placed here.
    if (!p || (p->slot != 1 && !(psx && hotkeys))) continue;
    // With audio present, each of these cards is stacked under it in its own child. Without audio,
    // the card is drawn in the normal flow.
    if (audio) {
      ImGui::SetCursorPos(ImVec2(right_x, right_bottom + gap));
      char child[64];
      snprintf(child, sizeof child, "set_r_%s", id);
      draw_in_child(child, p, m, th, ImVec2(c, 0), ImGuiChildFlags_AutoResizeY);
      right_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
    } else {
      p->draw(m, th);
    }
    extra_drawn = true;
    if (hotkeys) hotkeys_drawn = true;
  }
  // Moves the cursor below whichever column ended lower, so later content does not overlap either
  // column.
  if (audio && extra_drawn) {
    const float bottom = left_bottom > right_bottom ? left_bottom : right_bottom;
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorStartPos().x, bottom + gap));
  }
  // Hotkeys not drawn in the loop come last, in the normal flow.
  const launcher_panel *hk = listed_panel(m, list, "hotkeys");
  if (hk && !hotkeys_drawn) hk->draw(m, th);
}

void draw_assist_tools(launcher_model *m, const launcher_theme *th) {
  ImGui::BeginChild("assist_tools_page", ImVec2(0, 0),
                    ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
  launcher_card_header("ASSIST TOOLS / CHEATS");
  // The checkbox edits a bool copy and writes 1 or 0 back to the int setting.
  bool on = m->settings.assist_tools_enabled != 0;
  if (ImGui::Checkbox(launcher_i18n_text("Enable Assist Tools / Cheats"), &on))
    m->settings.assist_tools_enabled = on ? 1 : 0;
  ImGui::Dummy(ImVec2(0, 6));
  const char *desc = m->assist_tools_note && m->assist_tools_note[0]
                         ? m->assist_tools_note
                         : "This optional host mode enables game-specific convenience features. "
                           "The game window should disclose when it is active.";
  ImGui::PushStyleColor(ImGuiCol_Text, v4(th->text_dim));
  ImGui::TextWrapped("%s", desc);
  ImGui::PopStyleColor();
  // The speed slider appears only when the model gives a real range.
  if (m->fast_forward_max > m->fast_forward_min) {
    ImGui::Dummy(ImVec2(0, 8));
    ImGui::TextColored(v4(th->accent), "%s", launcher_i18n_text("FAST-FORWARD SPEED"));
    ImGui::TextColored(v4(th->text_dim), "%s",
                       "Target emulation speed while Fast-forward is held or latched.");
    ImGui::SetNextItemWidth(360);
    ImGui::SliderInt("##assist_fast_forward_speed", &m->settings.fast_forward_speed,
                     m->fast_forward_min, m->fast_forward_max, "%dx");
  }
  if (m->assist_binds_offered) {
    ImGui::Dummy(ImVec2(0, 8));
    if (m->assist_bind_count > 0 && m->assist_bind_names) {
      const bool tools = m->assist_tools_offered;
      ImGui::TextColored(v4(th->accent), "%s", tools ? "ASSIST CONTROLS" : "HOST SHORTCUTS");
      ImGui::TextColored(v4(th->text_dim), "%s",
                         tools ? "Global controls; they only operate while Assist Tools is enabled."
                               : "Press a controller button or chord.");
      if (ImGui::BeginTable("assist_binds", 3,
                            ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("Action");
        ImGui::TableSetupColumn("Keyboard");
        ImGui::TableSetupColumn("Controller");
        ImGui::TableHeadersRow();
        // At most 8 rows are drawn, whatever assist_bind_count says.
        for (int i = 0; i < m->assist_bind_count && i < 8; i++) {
          ImGui::TableNextRow();
          ImGui::TableNextColumn();
          ImGui::TextUnformatted(m->assist_bind_names[i] ? m->assist_bind_names[i] : "");
          ImGui::TableNextColumn();
          // cap marks the row being captured, and capture_pad decides whether the keyboard cell or
          // the controller cell shows the prompt.
          const bool cap = m->capturing && m->assist_capture && m->capture_index == i;
          char label[96];
          const char *key = "(unbound)";
#if defined(HOVRA_HAVE_SDL3)
          const char *name = SDL_GetScancodeName((SDL_Scancode)m->settings.assist_keys[i]);
          // A scancode name is used only for codes of 1 and up with a non-empty name; otherwise
          // the cell reads "(unbound)", as every key does without SDL.
          if (m->settings.assist_keys[i] >= 1 && name && name[0]) key = name;
#endif
          // The ## part keeps each button's ID fixed while its text switches between the binding
          // and the prompt.
          snprintf(label, sizeof label, "%s##assist_key_%d",
                   cap && !m->capture_pad ? "Press a key" : key, i);
          // The last argument 0 starts a keyboard capture for row i; the controller button below
          // passes 1.
          if (ImGui::Button(label, ImVec2(170, 0))) launcher_model_begin_assist_capture(m, i, 0);
          ImGui::TableNextColumn();
          char pad[48];
          launcher_binding_label(m->settings.assist_pad_codes[i], pad);
          snprintf(label, sizeof label, "%s##assist_pad_%d",
                   cap && m->capture_pad ? "Press a button" : pad, i);
          if (ImGui::Button(label, ImVec2(170, 0))) launcher_model_begin_assist_capture(m, i, 1);
        }
        ImGui::EndTable();
      }
      if (ImGui::Button(tools ? "Reset Assist Controls" : "Reset Host Shortcuts"))
        launcher_model_reset_assist_bindings(m);
      if (m->capturing && m->assist_capture)
        ImGui::TextColored(v4(th->warn), "%s", "Listening... (Esc cancels)");
    }
  }
  ImGui::EndChild();
}

void draw_credits(launcher_model *m, const launcher_theme *th) {
  ImGui::BeginChild("credits_page", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  launcher_card_header("CREDITS");
  const char *text = m->credits_text && m->credits_text[0]
                         ? m->credits_text
                         : "Credits have not been supplied for this title.";
  ImGui::PushStyleColor(ImGuiCol_Text, v4(th->text));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
  ImGui::EndChild();
}

}  // namespace

// Does nothing if the model or theme is null. Message upkeep runs before anything is drawn.
void launcher_draw_frame(launcher_model *m, const launcher_theme *th, int window_width) {
  if (!m || !th) return;
  launcher_message_upkeep(m);
  draw_background(th);
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
  // One window without a title bar covers the main viewport. NoBringToFrontOnFocus keeps it from
  // being raised above other windows when clicked.
  ImGui::Begin("##launcher", NULL,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleColor();
  draw_header(m, th);
  // Reserves 92 points below the body for the footer; the body never gets less than 80.
  float body_h = ImGui::GetContentRegionAvail().y - 92.0f;
  if (body_h < 80.0f) body_h = 80.0f;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  ImGui::BeginChild("body", ImVec2(0, body_h), ImGuiChildFlags_NavFlattened);
  // View numbers: 0 dashboard, 1 settings, 2 controller configuration, 3 netplay browser, 4 mods,
  // 5 assist tools, 6 credits. Any other value leaves the body empty.
  switch (m->view) {
    case 0: draw_dashboard(m, th, window_width); break;
    case 1: draw_settings(m, th, window_width); break;
    case 2: {
      const char *const *list = m->console ? m->console->controller_panels : NULL;
      if (const launcher_panel *p = listed_panel(m, list, "controller_config")) p->draw(m, th);
      break;
    }
    case 3: launcher_netplay_draw_browser(m, th); break;
    case 4: launcher_mods_view(m, th); break;
    case 5: draw_assist_tools(m, th); break;
    case 6: draw_credits(m, th); break;
    default: break;
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
  launcher_draw_footer(m, th);
  launcher_tpak_popup(m, th);
  launcher_setup_wizard(m, th);
  launcher_bios_prompts(m, th);
  launcher_draw_skip_confirm(m);
  launcher_netplay_draw_overlays(m, th);
  launcher_draw_restore_confirm(m);
  ImGui::End();
}

#else

// Without ImGui the frame draws nothing.
void launcher_draw_frame(launcher_model *, const launcher_theme *, int) {}

#endif
