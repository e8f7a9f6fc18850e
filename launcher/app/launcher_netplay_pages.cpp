// The netplay pages drawn with Dear ImGui: the lobby browser of view 3, the footer's netplay
// row, the five dialogs, the lobby room with its member tables, the seat-swap prompt and the
// Lobby Settings dialog. Decisions go through launcher_netplay.cpp.
#include <stdio.h>
#include <string.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_netplay.h"
#include "launcher/app/launcher_services.h"

#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#include "launcher/app/launcher_imgui_text.h"

namespace {

// The frame number in which the browser last ran the pump. It starts at -1, which matches no
// frame, so the overlays pump on their own until the browser has drawn at least once.
int g_pumped_frame = -1;  // the frame the browser already ran the pump in

using launcher_ui::v4;
// Multiplies each colour channel by k and caps it at 1.0, leaving alpha untouched. With k 1.15, a
// red of 0.9 becomes 1.035 and is capped to 1.0. The room's Play button uses 1.15 for its hovered
// shade and 0.85 for its pressed shade.
ImVec4 scaled(const launcher_color &c, float k) {
  auto cap = [](float v) { return v > 1.0f ? 1.0f : v; };
  return ImVec4(cap(c.r * k), cap(c.g * k), cap(c.b * k), c.a);
}

// The placeholder shown in cells that have no value: an empty game name or an unknown latency.
const char kEmDash[] = "-";

// Passes the text as a "%s" argument, so a '%' in a player or lobby name is printed as written.
void text_colored(const launcher_color &c, const char *text) {
  ImGui::TextColored(v4(c), "%s", text);
}

// When wrap is positive, text wraps that many pixels to the right of the current cursor. When wrap
// is zero, the wrap position 0 makes text wrap at the window's right edge. The push and pop pairs
// must stay balanced within the call.
void wrapped_colored(const launcher_color &c, const char *text, float wrap = 0.0f) {
  ImGui::PushStyleColor(ImGuiCol_Text, v4(c));
  if (wrap > 0.0f) ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  else ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// The tooltip wraps at 360 pixels so long help texts form a narrow block instead of one wide line.
void wrapped_tooltip(const char *text) {
  if (ImGui::BeginTooltip()) {
    ImGui::PushTextWrapPos(360.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
}

// Shows netplay_status only while it is non-empty, always in the theme's warning colour. The
// browser, both join dialogs and the room all use it.
void status_line(const launcher_model *m, const launcher_theme *th) {
  if (m->netplay_status[0]) wrapped_colored(th->warn, m->netplay_status);
}

// Opens the popup on the first frame its request flag is set, then begins it every frame. Closing
// is left to the caller, which calls CloseCurrentPopup once the flag drops to 0. The window is
// centred only when it appears, so the user can move it afterwards. A positive width fixes the
// width and disables resizing; 0 lets the window size itself to its content. The caller may call
// EndPopup only when this returns true.
bool open_modal(const char *title, uint8_t request, float width) {
  if (request && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  if (width > 0.0f) ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
  return ImGui::BeginPopupModal(title, NULL,
                                width > 0.0f ? ImGuiWindowFlags_NoResize
                                             : ImGuiWindowFlags_AlwaysAutoResize);
}

// ---- lobby browser ----

void lobby_cell_text(float row_h, const char *text, const launcher_color *colour) {
  // Centres one text line vertically in a row of height row_h. With row_h 36 and a 16-pixel line,
  // the text moves down 10 pixels. A row shorter than the line gives a negative offset, which is
  // clamped to 0.
  const float off = (row_h - ImGui::GetTextLineHeight()) * 0.5f;
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (off > 0 ? off : 0));
  if (colour) ImGui::TextColored(v4(*colour), "%s", text);
  else ImGui::TextUnformatted(text);
}

// Draws the lobby list from the service, one row per index the service returns. Selection and
// joining go through selected_lobby and launcher_netplay_join_row.
void draw_lobby_table(launcher_model *m, const launcher_theme *th) {
  const launcher_netplay_service *s = m->netplay_service;
  // The cell padding of 6 pixels at top and bottom is why the usable row height below is the
  // 48-pixel row minus 12.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14, 6));
  if (!ImGui::BeginTable("netplay_lobby_table", 5,
                         ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                             ImGuiTableFlags_SizingStretchProp)) {
    ImGui::PopStyleVar();
    return;
  }
  ImGui::TableSetupColumn("Lobby", ImGuiTableColumnFlags_WidthStretch, 1.0f);
  ImGui::TableSetupColumn("Game", ImGuiTableColumnFlags_WidthStretch, 0.7f);
  ImGui::TableSetupColumn("Players", ImGuiTableColumnFlags_WidthFixed, 72.0f);
  ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 72.0f);
  ImGui::TableSetupColumn("Join", ImGuiTableColumnFlags_WidthFixed, 88.0f);
  ImGui::TableHeadersRow();
  const float inner = 48.0f - 12.0f;
  // A service without lobby_count counts as having no lobbies.
  const int count = s->lobby_count ? s->lobby_count(s->context) : 0;
  // The placeholder row still steps through all five columns so the table's column state stays
  // consistent.
  if (count < 1) {
    ImGui::TableNextRow(ImGuiTableRowFlags_None, 48.0f);
    ImGui::TableNextColumn();
    lobby_cell_text(inner, "No lobbies yet - host one.", NULL);
    for (int c = 1; c < 5; c++) ImGui::TableNextColumn();
  }
  const bool disc_ok = launcher_model_netplay_disc_ok(m) != 0;
  // Lobby index i also serves as the ImGui ID and the selected_lobby value. A row the service
  // fails to return is skipped without shifting the indices of the rows after it.
  for (int i = 0; i < count; i++) {
    launcher_lobby_entry e;
    // The entry is zeroed before the service fills it, and each string field is then terminated at
    // its last byte. A name that fills its whole field is cut rather than read past its end.
    memset(&e, 0, sizeof e);
    if (!s->get_lobby || !s->get_lobby(s->context, i, &e)) continue;
    e.address[sizeof e.address - 1] = 0;
    e.name[sizeof e.name - 1] = 0;
    e.game[sizeof e.game - 1] = 0;
    ImGui::PushID(i);
    ImGui::TableNextRow(ImGuiTableRowFlags_None, 48.0f);
    ImGui::TableNextColumn();
    const float y0 = ImGui::GetCursorPosY();
    // The selectable covers the whole row. AllowOverlap lets the Join button drawn later in the
    // same row still take clicks. A double click joins at once; a single click only selects the
    // row and clears the status line.
    if (ImGui::Selectable("##lobby_row", m->selected_lobby == i,
                          ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap |
                              ImGuiSelectableFlags_AllowDoubleClick,
                          ImVec2(0, inner))) {
      if (ImGui::IsMouseDoubleClicked(0)) {
        launcher_netplay_join_row(m, i);
      } else {
        m->selected_lobby = i;
        m->netplay_status[0] = 0;
      }
    }
    // Moves the cursor back to the row's top so the name cell draws over the selectable instead of
    // below it.
    ImGui::SetCursorPosY(y0);
    // Kind 1 adds the "[DUZ-Evur]" tag and a locked lobby adds "[locked]"; a row that is both gets
    // both tags.
    const char *suffix = e.kind == 1 && e.locked ? "  [DUZ-Evur] [locked]"
                         : e.kind == 1           ? "  [DUZ-Evur]"
                         : e.locked              ? "  [locked]"
                                                 : "";
    char text[160];
    snprintf(text, sizeof text, "%s%s", e.name[0] ? e.name : "Unnamed lobby", suffix);
    lobby_cell_text(inner, text, NULL);
    ImGui::TableNextColumn();
    lobby_cell_text(inner, e.game[0] ? e.game : kEmDash, &th->text_dim);
    ImGui::TableNextColumn();
    snprintf(text, sizeof text, "%d / %d", e.players, e.max_players);
    lobby_cell_text(inner, text, NULL);
    ImGui::TableNextColumn();
    // A negative latency from the service means none is known, so a dimmed dash is shown instead.
    if (e.latency_ms >= 0) {
      snprintf(text, sizeof text, "%d ms", e.latency_ms);
      lobby_cell_text(inner, text, NULL);
    } else {
      lobby_cell_text(inner, kEmDash, &th->text_dim);
    }
    ImGui::TableNextColumn();
    // Centres the 72-by-30 button in the Join column. Horizontally it moves by half the spare
    // width. Vertically it moves by (36 - 30) / 2 = 3 pixels within the usable row height.
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + (avail > 72 ? (avail - 72) * 0.5f : 0),
                               ImGui::GetCursorPosY() + (inner - 30.0f) * 0.5f));
    // Join is disabled whenever the model says the mounted disc is not fit for netplay. A double
    // click on the row still reaches launcher_netplay_join_row, which gives the reason in that
    // case.
    ImGui::BeginDisabled(!disc_ok);
    if (ImGui::Button("Join", ImVec2(72, 30))) launcher_netplay_join_row(m, i);
    ImGui::EndDisabled();
    // AllowWhenDisabled makes the tooltip work on the disabled button. It shows the model's
    // disc_note, or a fixed hint when that note is empty.
    if (!disc_ok && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("%s", m->disc_note[0] ? m->disc_note
                                              : "Mount the supported .cue dump before joining.");
    ImGui::PopID();
  }
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

// ---- dialogs ----

void draw_player_name(launcher_model *m) {
  // The dialog is driven by player_name_popup. The handlers clear that flag, and the popup closes
  // at the end of the frame in which it is seen as 0.
  if (!open_modal("Player Name", m->player_name_popup, 0.0f)) return;
  // Focuses the name field only in the frame the window appears, so later frames leave focus where
  // the user puts it.
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(320);
  const bool enter = ImGui::InputText("##player_name", m->player_name_edit,
                                      sizeof m->player_name_edit,
                                      ImGuiInputTextFlags_EnterReturnsTrue);
  // The Escape key counts the same as Cancel.
  if (ImGui::Button("Cancel", ImVec2(120, 0)) || launcher_escape_pressed()) launcher_netplay_player_name_cancel(m);
  ImGui::SameLine();
  ImGui::BeginDisabled(!m->player_name_edit[0]);
  const bool save = ImGui::Button("Save", ImVec2(120, 0));
  ImGui::EndDisabled();
  // Enter in the field saves like the button does. Both are ignored while the edit is empty,
  // matching the disabled Save button.
  if ((save || enter) && m->player_name_edit[0]) launcher_netplay_player_name_save(m);
  // Closing follows the flag rather than the buttons, so the dialog also closes if anything else
  // clears player_name_popup.
  if (!m->player_name_popup) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void draw_network_settings(launcher_model *m, const launcher_theme *th) {
  if (!open_modal("Network Settings", m->network_popup, 520.0f)) return;
  text_colored(th->text_dim, "Lobby server URL");
  ImGui::SetNextItemWidth(440);
  // The field edits lobby_url in the model directly, frame by frame, while the dialog is open.
  const bool enter = ImGui::InputText("##lobby_server_url", m->lobby_url, sizeof m->lobby_url,
                                      ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::Button("Cancel", ImVec2(120, 0)) || launcher_escape_pressed()) launcher_netplay_network_cancel(m);
  ImGui::SameLine();
  ImGui::BeginDisabled(!m->lobby_url[0]);
  const bool save = ImGui::Button("Save", ImVec2(120, 0));
  ImGui::EndDisabled();
  // Save and Enter both require a non-empty URL, matching the disabled button.
  if ((save || enter) && m->lobby_url[0]) launcher_netplay_network_save(m);
  if (!m->network_popup) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// Builds the Host Lobby dialog from the model and the service. It covers lobby name, lobby type,
// max players, LAN options with the advertised address and port, and password. Creation goes
// through launcher_netplay_create_lobby.
void draw_host_lobby(launcher_model *m, const launcher_theme *th) {
  const launcher_netplay_service *s = m->netplay_service;
  // Runs before the popup check, so a message left over from an earlier attempt is cleared while
  // the dialog is closed and never shows when it is reopened.
  if (!m->host_popup) m->host_dialog_message[0] = 0;
  if (!open_modal("Host Lobby", m->host_popup, 520.0f)) return;
  ImGui::TextUnformatted("Lobby name");
  ImGui::SetNextItemWidth(430);
  ImGui::InputText("##host_lobby_name", m->host_lobby_name, sizeof m->host_lobby_name);

  const char *type_note = NULL;
  // The Lobby Type combo appears only when the service reports support for kind 1. Any kind other
  // than 1 is shown as Standard.
  if (s->supports_link_kind && s->supports_link_kind(s->context, 1)) {
    static const char *const kKinds[2] = {"Standard - 1 console, 2 players",
                                          "DUZ-Evur - 2 consoles, 4 players"};
    int kind = s->lobby_kind ? s->lobby_kind(s->context) : 0;
    kind = kind == 1 ? 1 : 0;
    ImGui::TextUnformatted("Lobby Type");
    ImGui::SetNextItemWidth(220);
    if (ImGui::BeginCombo("##host_lobby_kind", kKinds[kind])) {
      for (int k = 0; k < 2; k++)
        if (ImGui::Selectable(kKinds[k], k == kind) && s->set_lobby_kind) s->set_lobby_kind(s->context, k);
      ImGui::EndCombo();
    }
    // Reads the kind again after the combo, so a choice made in this frame already sets max
    // players in this same frame. Without lobby_kind, the earlier value stands.
    kind = s->lobby_kind ? (s->lobby_kind(s->context) == 1 ? 1 : 0) : kind;
    if (kind == 1) {
      ImGui::SameLine();
      text_colored(th->text_dim, "P1/P2 on console A, P3/P4 on console B");
      // The lobby type fixes max players at 4 or 2. Setting type_note also locks the Max Players
      // combo below.
      m->host_max_players = 4;
      type_note = "(set by lobby type)";
    } else {
      m->host_max_players = 2;
      type_note = "(one console seats 2)";
    }
  }
  // The clamp runs after the type has set its value, so the preview and the Create check see the
  // bounded count.
  m->host_max_players = launcher_netplay_clamp_host_players(m);
  ImGui::TextUnformatted("Max Players");
  // The combo offers 2 up to the game's max_players, capped at 8. For a game with max_players 2
  // only "2" is listed, and the combo is locked anyway.
  const int top = m->max_players < 8 ? m->max_players : 8;
  // The combo is locked when the game seats fewer than 3 players or when the lobby type chose the
  // count. For max_players 2 without a type note, the reason shown is "(this game is 2-player)".
  const bool locked = m->max_players < 3 || type_note != NULL;
  char preview[8];
  snprintf(preview, sizeof preview, "%d", m->host_max_players);
  ImGui::SetNextItemWidth(140);
  ImGui::BeginDisabled(locked);
  if (ImGui::BeginCombo("##host_max_players", preview)) {
    for (int n = 2; n <= top; n++) {
      char item[16];
      snprintf(item, sizeof item, "%d", n);
      if (ImGui::Selectable(item, n == m->host_max_players)) m->host_max_players = n;
    }
    ImGui::EndCombo();
  }
  ImGui::EndDisabled();
  if (locked) {
    ImGui::SameLine();
    text_colored(th->text_dim, type_note ? type_note : "(this game is 2-player)");
  }

  bool lan = m->host_lan_only != 0;
  // Turning the option on or off enumerates the local addresses if none have been listed yet, so
  // the address field below has content.
  if (ImGui::Checkbox("LAN/Direct IP Only", &lan)) {
    m->host_lan_only = lan ? 1 : 0;
    if (m->address_count == 0) launcher_netplay_refresh_addresses(m);
  }
  if (ImGui::BeginTable("##host_lan_conn", 2, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 300.0f);
    ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120.0f);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted("Advertised IP Address");
    ImGui::TableNextColumn();
    ImGui::TextUnformatted("Port");
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-1);
    // With fewer than two addresses there is nothing to choose, so advertised_ip is shown
    // read-only.
    if (m->address_count < 2) {
      ImGui::InputText("##host_ip", m->advertised_ip, sizeof m->advertised_ip,
                       ImGuiInputTextFlags_ReadOnly);
    } else {
      // If advertised_ip matches no listed address, the first entry is shown as current.
      int current = 0;
      for (int i = 0; i < m->address_count; i++)
        if (strcmp(m->addresses[i].address, m->advertised_ip) == 0) {
          current = i;
          break;
        }
      // An entry with a label reads "label (address)"; one without a label shows only the address.
      auto item_text = [&](int i, char *out, size_t size) {
        const launcher_net_address &a = m->addresses[i];
        if (a.label[0]) snprintf(out, size, "%s (%s)", a.label, a.address);
        else snprintf(out, size, "%s", a.address);
      };
      char text[140];
      item_text(current, text, sizeof text);
      if (ImGui::BeginCombo("##host_ip", text)) {
        for (int i = 0; i < m->address_count; i++) {
          item_text(i, text, sizeof text);
          ImGui::PushID(i);
          // Picking an address sets both the advertised and the preferred IP and writes the
          // settings file at once, so the choice persists across runs.
          if (ImGui::Selectable(text, i == current)) {
            launcher_copy_text(m->advertised_ip, sizeof m->advertised_ip, m->addresses[i].address);
            launcher_copy_text(m->preferred_ip, sizeof m->preferred_ip, m->addresses[i].address);
            launcher_netplay_settings_save(m);
          }
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
    }
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-1);
    // CharsDecimal limits which characters can be typed. The settings file is written only when
    // editing ends, not on every keystroke.
    ImGui::InputText("##host_port", m->preferred_port, sizeof m->preferred_port,
                     ImGuiInputTextFlags_CharsDecimal);
    if (ImGui::IsItemDeactivatedAfterEdit()) launcher_netplay_settings_save(m);
    ImGui::EndTable();
  }
  ImGui::TextUnformatted("Password (optional)");
  ImGui::SetNextItemWidth(430);
  ImGui::InputText("##host_password", m->host_password, sizeof m->host_password,
                   ImGuiInputTextFlags_Password);
  // Cancel and Escape clear the message and the flag. The popup then closes at the end of this
  // frame.
  if (ImGui::Button("Cancel", ImVec2(120, 0)) || launcher_escape_pressed()) {
    m->host_dialog_message[0] = 0;
    m->host_popup = 0;
  }
  ImGui::SameLine();
  const bool disc_ok = launcher_model_netplay_disc_ok(m) != 0;
  // Whether Create Lobby is enabled is left entirely to launcher_netplay_can_create. The tooltip
  // below covers only the disc case.
  ImGui::BeginDisabled(!launcher_netplay_can_create(m));
  if (ImGui::Button("Create Lobby", ImVec2(150, 0))) launcher_netplay_create_lobby(m);
  ImGui::EndDisabled();
  if (!disc_ok && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", m->disc_note[0] ? m->disc_note : "Mount the supported .cue dump for netplay.");
  // Shows the reason a Create Lobby attempt failed, as the create routine left it in
  // host_dialog_message.
  if (m->host_dialog_message[0]) wrapped_colored(th->warn, m->host_dialog_message);
  if (!m->host_popup) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// The password dialog opened for a locked lobby. Its Join closes the dialog only when
// launcher_netplay_join_password clears join_password_popup. Otherwise the dialog stays open with
// the status line explaining why.
void draw_join_password(launcher_model *m, const launcher_theme *th) {
  if (!open_modal("Join Lobby", m->join_password_popup, 0.0f)) return;
  ImGui::SetNextItemWidth(320);
  ImGui::InputText("Password", m->join_password, sizeof m->join_password,
                   ImGuiInputTextFlags_Password);
  // status_line shows netplay_status here, so a failed join is explained inside the dialog.
  status_line(m, th);
  if (ImGui::Button("Cancel", ImVec2(120, 0)) || launcher_escape_pressed()) m->join_password_popup = 0;
  ImGui::SameLine();
  if (ImGui::Button("Join", ImVec2(120, 0))) launcher_netplay_join_password(m);
  if (!m->join_password_popup) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void draw_join_direct(launcher_model *m, const launcher_theme *th) {
  if (!open_modal("Join Direct", m->join_direct_popup, 0.0f)) return;
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 34.0f);
  ImGui::TextWrapped("%s",
                     "Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after "
                     "Refresh - hosts announce via UDP broadcast). The host must create "
                     "with LAN/Direct IP Only checked and keep the waiting room open. Use their LAN "
                     "IP on the same network, or their Public IP with UDP port-forwarded to the host "
                     "PC. Online lobbies on the lobby server are joined from the server list "
                     "instead.");
  ImGui::PopTextWrapPos();
  ImGui::SetNextItemWidth(280);
  ImGui::InputText("Host IP", m->direct_ip, sizeof m->direct_ip);
  ImGui::SetNextItemWidth(160);
  ImGui::InputText("Port", m->direct_port, sizeof m->direct_port, ImGuiInputTextFlags_CharsDecimal);
  ImGui::SetNextItemWidth(280);
  // Uses the same join_password buffer as the Join Lobby dialog, so a password typed in one also
  // appears in the other.
  ImGui::InputText("Password (optional)", m->join_password, sizeof m->join_password,
                   ImGuiInputTextFlags_Password);
  status_line(m, th);
  if (ImGui::Button("Cancel", ImVec2(120, 0)) || launcher_escape_pressed()) m->join_direct_popup = 0;
  ImGui::SameLine();
  // Join Direct is enabled per launcher_netplay_can_join_direct on every frame, so it reacts as
  // the IP and port fields change.
  ImGui::BeginDisabled(!launcher_netplay_can_join_direct(m));
  if (ImGui::Button("Join Direct", ImVec2(140, 0))) launcher_netplay_join_direct(m);
  ImGui::EndDisabled();
  if (!m->join_direct_popup) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// ---- lobby room ----

void help_button(const char *id, const char *tip) {
  // The button is square at the frame height and does nothing when clicked; it exists only to
  // carry the hover tooltip.
  const float h = ImGui::GetFrameHeight();
  ImGui::Button(id, ImVec2(h, h));
  if (ImGui::IsItemHovered()) wrapped_tooltip(tip);
}

// Shows the seat-swap request the service reports and the result of a request the local player
// made. Answers go back through the service callbacks.
void draw_swap_prompts(launcher_model *m, const launcher_theme *th) {
  const launcher_netplay_service *s = m->netplay_service;
  // name starts zeroed and is terminated at its last byte after the call. seat stays -1 unless the
  // service fills it. A service without pending_swap never prompts.
  char name[64] = {0};
  int seat = -1;
  const int pending = s->pending_swap ? s->pending_swap(s->context, name, sizeof name, &seat) : 0;
  name[sizeof name - 1] = 0;
  // The modal follows the service's pending state. It opens while a request is pending, and it
  // closes only once the service stops reporting it, not when a button is pressed.
  if (pending && !ImGui::IsPopupOpen("Swap seats?")) ImGui::OpenPopup("Swap seats?");
  if (ImGui::BeginPopupModal("Swap seats?", NULL, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::Text("%s wants to swap seats with you.", name[0] ? name : "Another player");
    // Seats are 0-based in the service and shown to the player 1-based as P1 to P8.
    if (seat >= 0) ImGui::TextColored(v4(th->text_dim), "They are in P%d; you would move there.", seat + 1);
    if (ImGui::Button("Swap", ImVec2(120, 0)) && s->answer_swap) s->answer_swap(s->context, 1);
    ImGui::SameLine();
    if (ImGui::Button("Keep my seat", ImVec2(140, 0)) && s->answer_swap) s->answer_swap(s->context, 0);
    if (!pending) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  // Status -1 shows the refusal with an OK that clears it. Status 1 shows the waiting line. Status
  // 2 is cleared at once with no message. Any other value shows nothing.
  const int status = s->swap_status ? s->swap_status(s->context) : 0;
  if (status == -1) {
    text_colored(th->warn, "That player kept their seat.");
    ImGui::SameLine();
    if (ImGui::SmallButton("OK##swapres") && s->clear_swap_status) s->clear_swap_status(s->context);
  } else if (status == 1) {
    text_colored(th->text_dim, "Waiting for the other player to accept the seat swap...");
  } else if (status == 2 && s->clear_swap_status) {
    s->clear_swap_status(s->context);
  }
}

// The host's match settings dialog, drawn inside the room popup. Values are read from the service
// when it provides a getter, and every change is passed to the launcher_netplay setters or the
// service.
void draw_lobby_settings(launcher_model *m, const launcher_theme *th) {
  const launcher_netplay_service *s = m->netplay_service;
  // Passing &open gives the dialog a title-bar close button. When the user clicks it,
  // BeginPopupModal returns false with open cleared, and the request flag is dropped so the dialog
  // is not reopened.
  if (m->lobby_settings_popup && !ImGui::IsPopupOpen("Lobby Settings")) ImGui::OpenPopup("Lobby Settings");
  bool open = true;
  if (!ImGui::BeginPopupModal("Lobby Settings", &open, ImGuiWindowFlags_AlwaysAutoResize)) {
    if (!open) m->lobby_settings_popup = 0;
    return;
  }
  // The service's rollback setting wins over the model's copy when the service provides it.
  const int rollback = s->get_rollback_enabled ? s->get_rollback_enabled(s->context) != 0
                                               : m->rollback_enabled != 0;
  // The checkbox shows the inverse of rollback: checked means rollback is off.
  bool disable = !rollback;
  if (ImGui::Checkbox("Disable Rollback", &disable)) launcher_netplay_set_rollback(m, disable ? 0 : 1);
  if (ImGui::IsItemHovered())
    wrapped_tooltip("Off (default): invent missing remote inputs and correct with rollback episodes "
                    "(match_caps.rollback=1).\n\nOn: force delay-sync for the match. Manual Input "
                    "Prediction is locked out; only Input Delay applies.");

  ImGui::TextUnformatted("Manual Input Delay");
  ImGui::SameLine();
  text_colored(th->text_dim, "(frames)");
  bool manual = m->manual_input_delay != 0;
  // The manual toggle lives only in the model. It merely enables or disables the value field next
  // to it.
  if (ImGui::Checkbox("##manual_input_delay", &manual)) m->manual_input_delay = manual ? 1 : 0;
  if (ImGui::IsItemHovered())
    wrapped_tooltip("Off (default): at match start the host sets input delay from the highest peer "
                    "latency in the lobby.\n\nOn: use the frame value to the right for every player.");
  ImGui::SameLine();
  ImGui::BeginDisabled(!m->manual_input_delay);
  int delay = m->input_delay;
  ImGui::SetNextItemWidth(140);
  // Every change of the field, whether typed or made with the arrow buttons, goes through the
  // setter. When editing ends, the stored value is passed through the setter once more.
  if (ImGui::InputInt("##lobby_input_delay", &delay, 1)) launcher_netplay_set_input_delay(m, delay);
  if (ImGui::IsItemDeactivatedAfterEdit()) launcher_netplay_set_input_delay(m, m->input_delay);
  ImGui::EndDisabled();
  ImGui::SameLine();
  help_button("?##input_delay_help",
              "Committed input delay D (send lead / buffer).\n\nWith rollback (Disable Rollback "
              "off), auto D from max peer RTT (\xC2\xA7" "59/\xC2\xA7" "60 WAN-aware):\n  "
              "0-" "50 ms -> 3, 50-" "80 -> 4, "
              "80-" "120 -> 6,\n  120-" "160 -> 7, then "
              "steps up (floor 3).\nForced TURN floors at 6 (lobby RTT underestimates the relay "
              "path).\n\nWith delay-sync (Disable Rollback on), auto D covers one-way RTT at 60 Hz "
              "plus a 3-frame jitter pad:\n  D = ceil(RTT_ms / 33.3) + 3  (min 3, max 20)\n\nToo "
              "low stalls when packets arrive late. Too high adds input lag for everyone.");

  // The whole prediction block is disabled while rollback is off. The nested BeginDisabled also
  // disables the value while the manual toggle is off.
  ImGui::BeginDisabled(!rollback);
  ImGui::TextUnformatted("Manual Input Prediction");
  ImGui::SameLine();
  text_colored(th->text_dim, "(frames)");
  bool manual_p = m->manual_input_prediction != 0;
  if (ImGui::Checkbox("##manual_input_prediction", &manual_p)) m->manual_input_prediction = manual_p ? 1 : 0;
  // AllowWhenDisabled keeps the tooltip working while the block is disabled, so it can explain why
  // the block is locked.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    wrapped_tooltip("Rollback invent runway P. Off (default): host sets P from peer RTT at match "
                    "start. On: use the frame value to the right.\n\nLocked when Disable Rollback "
                    "is on (delay-sync).");
  ImGui::SameLine();
  ImGui::BeginDisabled(!m->manual_input_prediction);
  int pred = m->input_prediction;
  ImGui::SetNextItemWidth(140);
  if (ImGui::InputInt("##lobby_input_prediction", &pred, 1)) launcher_netplay_set_input_prediction(m, pred);
  if (ImGui::IsItemDeactivatedAfterEdit()) launcher_netplay_set_input_prediction(m, m->input_prediction);
  ImGui::EndDisabled();
  ImGui::SameLine();
  help_button("?##input_prediction_help",
              "How far ahead of the remote tip a peer may invent hold-last inputs before stalling "
              "(phase_lock).\n\nTip: prediction should be 4 + delay.\n\nAuto (checkbox off): P = 4 "
              "+ D (clamped 6..16).\nManual: keep the same relationship unless you are deliberately "
              "tuning.\n\nOutside this window the fast peer freezes until the buffer refills; "
              "sustained freezes raise delay.");
  // Ends the outer disabled block opened for rollback. The disabled pushes and pops must stay
  // paired.
  ImGui::EndDisabled();

  // The multitap option is shown only when the model reports it available. It reads the service
  // value first and stores changes both in the model's settings and in the service.
  if (launcher_model_multitap_analog_available(m)) {
    bool analog = s->get_multitap_analog ? s->get_multitap_analog(s->context) != 0
                                         : m->settings.multitap_analog != 0;
    if (ImGui::Checkbox("Multitap analog (hack)", &analog)) {
      m->settings.multitap_analog = analog ? 1 : 0;
      if (s->set_multitap_analog) s->set_multitap_analog(s->context, m->settings.multitap_analog);
    }
    if (ImGui::IsItemHovered())
      wrapped_tooltip("Host-enforced DualShock sticks on multitap tap seats for this match "
                      "(match_caps.multitap_analog). Off = faithful digital taps. Peers apply the "
                      "host setting at launch.");
  }
  // Close and Escape drop the request flag. The popup is then closed in this same frame.
  if (ImGui::Button("Close", ImVec2(120, 0)) || launcher_escape_pressed()) m->lobby_settings_popup = 0;
  if (!m->lobby_settings_popup || !open) {
    m->lobby_settings_popup = 0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// Draws three 12-pixel lines, 5 pixels apart, centred on the last item as a drag grip. The grip is
// dimmed text colour when the row can be dragged and border colour when it cannot.
void draw_handle(bool draggable, const launcher_theme *th) {
  const ImVec2 p = ImGui::GetItemRectMin(), q = ImGui::GetItemRectMax();
  const float cx = (p.x + q.x) * 0.5f, cy = (p.y + q.y) * 0.5f;
  const ImU32 c = ImGui::GetColorU32(v4(draggable ? th->text_dim : th->border));
  ImDrawList *dl = ImGui::GetWindowDrawList();
  for (int k = -1; k <= 1; k++)
    dl->AddLine(ImVec2(cx - 6, cy + 5.0f * k), ImVec2(cx + 6, cy + 5.0f * k), c, 2.0f);
}

// Draws the LOBBY modal on every frame while the model is in a room. It shows the connection
// details, the seat tables, the BIOS note, Leave, the host's Settings and Play, and the nested
// swap and settings dialogs.
void draw_room(launcher_model *m, const launcher_theme *th) {
  const launcher_netplay_service *s = m->netplay_service;
  const char *title = "LOBBY";
  // Outside a room this resets lan_lobby and the settings request. It closes a LOBBY popup that is
  // still open, since BeginPopupModal returns true only for an open popup.
  if (!launcher_netplay_in_room(m)) {
    m->lan_lobby = 0;
    m->lobby_settings_popup = 0;
    if (ImGui::BeginPopupModal(title, NULL, ImGuiWindowFlags_NoMove)) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    return;
  }
  // The room is reopened whenever it is not open and is pinned to the viewport centre every frame,
  // so it cannot be dismissed or moved. Only leaving the room ends it.
  if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(640, 0));
  if (!ImGui::BeginPopupModal(title, NULL, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize))
    return;
  if (!m->lan_lobby) {
    ImGui::TextUnformatted("Lobby Server");
    const char *url = s->server_url ? s->server_url(s->context) : NULL;
    // The URL falls back from the service, to the model's lobby_url, to the fixed words "lobby
    // server", so the field is never blank.
    if (!url || !url[0]) url = m->lobby_url[0] ? m->lobby_url : "lobby server";
    ImGui::SetNextItemWidth(480);
    launcher_readonly_field("##lobby_server", url, 256, th);
  } else {
    char address[64], port[16];
    // A LAN room shows its own endpoint split into address and port. The public IP is shown for
    // players who connect from outside.
    launcher_netplay_split_endpoint(m->lan_endpoint, address, sizeof address, port, sizeof port);
    launcher_netplay_query_public_ip(m);
    if (ImGui::BeginTable("##lobby_lan_conn", 2, ImGuiTableFlags_SizingFixedFit)) {
      ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 360.0f);
      ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120.0f);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted("LAN IP Address");
      ImGui::TableNextColumn();
      ImGui::TextUnformatted("Port");
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::SetNextItemWidth(-1);
      launcher_readonly_field("##lobby_ip", address, sizeof address, th);
      ImGui::TableNextColumn();
      ImGui::SetNextItemWidth(-1);
      launcher_readonly_field("##lobby_port", port, sizeof port, th);
      ImGui::EndTable();
    }
    ImGui::TextUnformatted("Public IP Address");
    if (ImGui::BeginTable("##lobby_public_ip", 2, ImGuiTableFlags_SizingFixedFit)) {
      ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 440.0f);
      ImGui::TableSetupColumn("help", ImGuiTableColumnFlags_WidthFixed, 36.0f);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::SetNextItemWidth(-1);
      launcher_readonly_field("##lobby_public_ip", m->public_ip, sizeof m->public_ip, th);
      ImGui::TableNextColumn();
      help_button("?",
                  "Direct IP over the internet needs UDP port forwarding on your router.\n\n1. On "
                  "your router, forward the Port shown above (UDP) from the Public IP Address to "
                  "this PC's LAN IP Address.\n2. Remote friends Join Direct with your Public IP and "
                  "that Port.\n3. Players on your local network can keep using the LAN IP "
                  "Address.\n\nRouter menus differ (Port Forwarding, Virtual Server, or NAT). Leave "
                  "the lobby open while they connect.");
      ImGui::EndTable();
    }
  }
  ImGui::Separator();
  status_line(m, th);

  // Takes the lobby size first. The seat tables use it as the end of their seat range.
  const int size = launcher_netplay_lobby_size(m);
  launcher_lobby_seats seats;
  launcher_netplay_read_seats(m, &seats);
  // The linked layout splits the seats into two tables. Console A holds seats 0 and 1; console B
  // holds seats 2 up to the lobby size, capped at 4.
  if (launcher_netplay_linked_layout(m, size)) {
    text_colored(th->highlight, "DUZ-Evur lobby");
    ImGui::SameLine(0.0f, 0.0f);
    text_colored(th->text_dim, " - two linked consoles, 2 players each");
    launcher_lobby_member_table(m, th, &seats, "lobby_players_a",
                                "Console A - Players 1 & 2", 0, 2);
    launcher_lobby_member_table(m, th, &seats, "lobby_players_b",
                                "Console B - Players 3 & 4", 2, size < 4 ? size : 4);
    // When both of console B's seats are open, the room warns that the match will start as a
    // 2-player race.
    if (!seats.occupied[2] && !seats.occupied[3])
      text_colored(th->text_dim, "Console B is empty - the match will start as a standard "
                                 "2-player race.");
  } else {
    launcher_lobby_member_table(m, th, &seats, "lobby_players", NULL, 0, size);
  }
  int good = 0;
  if (const char *note = launcher_netplay_bios_note(&seats, &good))
    wrapped_colored(good ? th->good : th->warn, note);

  // Four colours are pushed for the red Leave button, so the pop must remove exactly four.
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.20f, 0.24f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
  const bool leave = ImGui::Button("Leave Lobby", ImVec2(130, 36));
  ImGui::PopStyleColor(4);
  // After leaving, the popup is closed and ended at once and the function returns. The host
  // buttons, the swap prompts and the settings dialog are not drawn from the room just left.
  if (leave) {
    launcher_netplay_leave(m);
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  // Settings and Play appear only for the host. Play is aligned to the right edge of the content
  // region, minus its own 150-pixel width.
  if (s->is_host && s->is_host(s->context)) {
    ImGui::SameLine(0.0f, 10.0f);
    if (ImGui::Button("Settings", ImVec2(110, 36))) launcher_netplay_open_lobby_settings(m);
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 150.0f);
    // Play is enabled only when play_blocker returns NULL. Otherwise the hover tooltip shows that
    // blocker's text as the reason.
    const char *blocker = launcher_netplay_play_blocker(&seats);
    ImGui::PushStyleColor(ImGuiCol_Button, v4(th->good));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, scaled(th->good, 1.15f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, scaled(th->good, 0.85f));
    ImGui::BeginDisabled(blocker != NULL);
    if (ImGui::Button("Play", ImVec2(150, 36))) launcher_netplay_play_pressed(m, &seats);
    ImGui::EndDisabled();
    ImGui::PopStyleColor(3);
    if (blocker && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("%s", blocker);
  }
  // These dialogs are drawn inside the LOBBY popup, so their modals open on top of it.
  draw_swap_prompts(m, th);
  draw_lobby_settings(m, th);
  ImGui::EndPopup();
}

}  // namespace

// Shows text in a read-only input field with a dimmed frame. Any text shown here is copied into a
// local 256-byte buffer, because InputText needs a writable buffer even in read-only mode.
void launcher_readonly_field(const char *id, const char *text, size_t capacity,
                             const launcher_theme *th) {
  char buffer[256];
  // The size given to the copy is capacity, capped at 256 and raised to 1 when capacity is 0. A
  // 16-byte port field, for example, copies with size 16.
  launcher_copy_text(buffer, capacity < sizeof buffer ? (capacity ? capacity : 1) : sizeof buffer, text);
  const launcher_color &f = th->panel_fill;
  // The frame is the panel fill darkened to 65%. It is the same for normal, hovered and active
  // states, so the field never looks as if it could be edited.
  const ImVec4 frame(f.r * 0.65f, f.g * 0.65f, f.b * 0.65f, f.a);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, frame);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, frame);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, frame);
  ImGui::PushStyleColor(ImGuiCol_Text, v4(th->text_dim));
  ImGui::InputText(id, buffer, sizeof buffer, ImGuiInputTextFlags_ReadOnly);
  ImGui::PopStyleColor(4);
}

// Draws one table of seats from first up to end. Each row is a drop target for seat moves, has a
// drag grip when the seat may be moved, and shows the slot, player, status, latency and a kick
// cell. Moves and kicks go through launcher_netplay_drop_member and the service's kick.
void launcher_lobby_member_table(launcher_model *m, const launcher_theme *th,
                                 const launcher_lobby_seats *seats, const char *table_id,
                                 const char *caption, int first, int end) {
  const launcher_netplay_service *s = m->netplay_service;
  if (caption) text_colored(th->text_dim, caption);
  if (!ImGui::BeginTable(table_id, 6, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) return;
  ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32.0f);
  ImGui::TableSetupColumn("Slot", ImGuiTableColumnFlags_WidthFixed, 40.0f);
  ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("Status", ImGuiTableColumnFlags_WidthFixed, 100.0f);
  ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 72.0f);
  ImGui::TableSetupColumn("Kick", ImGuiTableColumnFlags_WidthFixed, 56.0f);
  ImGui::TableHeadersRow();
  // Only the host gets working kick buttons. A service without is_host counts as not host.
  const bool host = s->is_host && s->is_host(s->context);
  // The seat arrays hold 8 entries, so seats are capped at 8 whatever end the caller passes.
  for (int seat = first; seat < end && seat < 8; seat++) {
    const launcher_lobby_member &mem = seats->member[seat];
    const bool occupied = seats->occupied[seat] != 0;
    ImGui::PushID(seat);
    ImGui::TableNextRow(ImGuiTableRowFlags_None, 42.0f);
    ImGui::TableNextColumn();
    const ImVec2 start = ImGui::GetCursorPos();
    // The row-wide selectable is never selected. It exists to give the whole row a drop target for
    // a dragged seat.
    ImGui::Selectable("##member_row_drop", false,
                      ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap,
                      ImVec2(0, 34));
    if (ImGui::BeginDragDropTarget()) {
      if (const ImGuiPayload *p = ImGui::AcceptDragDropPayload("NETPLAY_MEMBER_SLOT")) {
        int32_t from = -1;
        // The dragged seat is read only from a payload of exactly one int32. Any other size leaves
        // from at -1, which is passed to the drop routine as it is.
        if (p->DataSize == (int)sizeof from) memcpy(&from, p->Data, sizeof from);
        launcher_netplay_drop_member(m, seats, from, seat);
      }
      ImGui::EndDragDropTarget();
    }
    // Moves the cursor back to the row's start so the grip is placed in the first column over the
    // selectable.
    ImGui::SetCursorPos(start);
    const bool draggable = launcher_netplay_can_drag(m, seats, seat) != 0;
    // The invisible button is the item that hovering and dragging attach to. draw_handle then
    // paints the grip over the rectangle it leaves.
    ImGui::InvisibleButton("##member_drag_handle", ImVec2(20, 34));
    if (draggable && ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    draw_handle(draggable, th);
    // Only draggable rows become drag sources. The payload is the seat's own index, and the
    // preview shows the slot and the player's name.
    if (draggable && ImGui::BeginDragDropSource(ImGuiDragDropFlags_None)) {
      const int32_t from = seat;
      ImGui::SetDragDropPayload("NETPLAY_MEMBER_SLOT", &from, sizeof from);
      ImGui::Text("P%d  %s", seat + 1, mem.name);
      text_colored(th->good, mem.is_host ? "Host" : "Connected");
      ImGui::EndDragDropSource();
    }
    ImGui::TableNextColumn();
    ImGui::Text("P%d", seat + 1);
    ImGui::TableNextColumn();
    if (occupied) ImGui::TextUnformatted(mem.name);
    else text_colored(th->text_dim, "Open slot");
    ImGui::TableNextColumn();
    if (occupied) {
      text_colored(th->good, mem.is_host ? "Host" : "Connected");
      if (mem.bios_known && ImGui::IsItemHovered())
        ImGui::SetTooltip("BIOS: %s%s", mem.uses_openbios ? "OpenBIOS" : "SCPH-1001",
                          mem.has_retail_bios ? "" : " (no SCPH dump)");
    } else {
      text_colored(th->text_dim, "Waiting");
    }
    ImGui::TableNextColumn();
    // Latency is shown only for occupied seats of other players whose latency is known, meaning
    // not negative. Every other case shows a dash.
    if (occupied && !mem.is_local && mem.latency_ms >= 0) ImGui::Text("%d ms", mem.latency_ms);
    else text_colored(th->text_dim, kEmDash);
    ImGui::TableNextColumn();
    const char *boot = "X";
    // The kick button needs a host viewer, an occupied seat whose member is not the host, and a
    // kick callback. The button's label is empty, and the "X" is painted centred on top of it.
    if (host && occupied && !mem.is_host && s->kick) {
      if (ImGui::Button("##kick", ImVec2(34, 34))) s->kick(s->context, seat);
      const ImVec2 p = ImGui::GetItemRectMin(), q = ImGui::GetItemRectMax();
      const ImVec2 t = ImGui::CalcTextSize(boot);
      ImGui::GetWindowDrawList()->AddText(ImVec2((p.x + q.x - t.x) * 0.5f, (p.y + q.y - t.y) * 0.5f),
                                          ImGui::GetColorU32(ImGuiCol_Text), boot);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("Kick player");
    } else {
      // In the other cases a box of the same size with a disabled "X" keeps the column aligned.
      ImGui::Dummy(ImVec2(34, 34));
      const ImVec2 p = ImGui::GetItemRectMin(), q = ImGui::GetItemRectMax();
      ImDrawList *dl = ImGui::GetWindowDrawList();
      dl->AddRect(p, q, ImGui::GetColorU32(v4(th->border)), 4.0f);
      const ImVec2 t = ImGui::CalcTextSize(boot);
      dl->AddText(ImVec2((p.x + q.x - t.x) * 0.5f, (p.y + q.y - t.y) * 0.5f),
                  ImGui::GetColorU32(ImGuiCol_TextDisabled), boot);
      if (ImGui::IsItemHovered()) {
        // Reasons are tested in order, so a non-host viewer always sees the host-only reason
        // first. An occupied non-host seat with no kick callback reads "Kick unavailable".
        const char *why = !host               ? "Only the host can kick"
                          : occupied && mem.is_host ? "Cannot kick the host"
                          : !occupied         ? "Open slot"
                                              : "Kick unavailable";
        ImGui::SetTooltip("%s", why);
      }
    }
    ImGui::PopID();
  }
  ImGui::EndTable();
}

// Does nothing unless netplay is enabled and a service is attached. After the upkeep it records
// the frame number so the overlays skip a second pump in the same frame.
void launcher_netplay_draw_browser(launcher_model *m, const launcher_theme *th) {
  if (!m || !th || !m->netplay_enabled || !m->netplay_service) return;
  launcher_netplay_browser_upkeep(m);
  g_pumped_frame = ImGui::GetFrameCount();
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  ImGui::BeginChild("netplay_lobbies", ImVec2(0, 0));
  text_colored(th->accent, "LOBBIES");
  status_line(m, th);
  draw_lobby_table(m, th);
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

// Lays out the footer's four netplay actions at row top r. From a width of 708 up, they are
// separate buttons: Host Lobby at x, Network Settings at x + 200, Refresh at x + 380 ending at x +
// 500, and Join Direct right-aligned. At 708, Join Direct starts at x + 518, leaving an 18-pixel
// gap. Narrower widths fold the same four actions into an Actions menu.
void launcher_netplay_draw_footer_row(launcher_model *m, float x, float r, float w) {
  if (!m || !m->netplay_enabled || !m->netplay_service) return;
  const char *refresh_tip = "Reload server lobbies and rescan LAN/Direct IP";
  if (w >= 708.0f) {
    ImGui::SetCursorScreenPos(ImVec2(x, r));
    if (ImGui::Button(launcher_i18n_text("Host Lobby"), ImVec2(190, 46))) launcher_netplay_host_start(m);
    ImGui::SetCursorScreenPos(ImVec2(x + 200, r));
    if (ImGui::Button(launcher_i18n_text("Network Settings"), ImVec2(170, 46)))
      launcher_netplay_network_open(m);
    ImGui::SetCursorScreenPos(ImVec2(x + 380, r));
    if (ImGui::Button(launcher_i18n_text("Refresh"), ImVec2(120, 46))) launcher_netplay_refresh(m);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", refresh_tip);
    ImGui::SetCursorScreenPos(ImVec2(x + w - 190, r));
    // Join Direct only raises the flag. draw_join_direct opens the dialog in the overlays.
    if (ImGui::Button(launcher_i18n_text("Join Direct"), ImVec2(190, 46))) m->join_direct_popup = 1;
    return;
  }
  ImGui::SetCursorScreenPos(ImVec2(x, r));
  if (ImGui::Button(launcher_i18n_text("Actions##np_footer"), ImVec2(160, 46)))
    ImGui::OpenPopup("##netplay_footer_menu");
  if (ImGui::BeginPopup("##netplay_footer_menu")) {
    // The menu body is a fixed 220-by-168 child with a vertical scrollbar, so the four entries
    // stay reachable in a short window.
    ImGui::BeginChild("##np_footer_scroll", ImVec2(220, 168), ImGuiChildFlags_None,
                      ImGuiWindowFlags_AlwaysVerticalScrollbar);
    if (ImGui::Selectable(launcher_i18n_text("Host Lobby"))) launcher_netplay_host_start(m);
    if (ImGui::Selectable(launcher_i18n_text("Network Settings"))) launcher_netplay_network_open(m);
    if (ImGui::Selectable(launcher_i18n_text("Refresh"))) launcher_netplay_refresh(m);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", refresh_tip);
    if (ImGui::Selectable(launcher_i18n_text("Join Direct"))) m->join_direct_popup = 1;
    ImGui::EndChild();
    ImGui::EndPopup();
  }
}

// Draws the five dialogs first, then pumps the service if the browser has not done so this frame,
// then draws the room. The room therefore reflects this frame's poll.
void launcher_netplay_draw_overlays(launcher_model *m, const launcher_theme *th) {
  if (!m || !th || !m->netplay_enabled || !m->netplay_service) return;
  draw_player_name(m);
  draw_network_settings(m, th);
  draw_host_lobby(m, th);
  draw_join_password(m, th);
  draw_join_direct(m, th);
  // Comparing with the recorded frame number keeps the pump to one run per frame whether or not
  // view 3's browser was drawn.
  if (g_pumped_frame != ImGui::GetFrameCount()) launcher_netplay_pump(m);
  draw_room(m, th);
}

#else

// Builds without Dear ImGui get empty versions of the drawing routines, so callers link and draw
// nothing.
void launcher_netplay_draw_browser(launcher_model *, const launcher_theme *) {}
void launcher_netplay_draw_footer_row(launcher_model *, float, float, float) {}
void launcher_netplay_draw_overlays(launcher_model *, const launcher_theme *) {}
void launcher_readonly_field(const char *, const char *, size_t, const launcher_theme *) {}
void launcher_lobby_member_table(launcher_model *, const launcher_theme *,
                                 const launcher_lobby_seats *, const char *, const char *, int,
                                 int) {}

#endif
