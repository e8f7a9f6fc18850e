// The cards only some consoles of the launcher library show: the online identity, the save card
// (memory-card slots, or the save section), the Transfer Pak ports with their popup, the system
// card (BIOS choice and the FMV optimisation request) and the solar sensor.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_cards.h"
#include "launcher/app/launcher_periphery.h"
#include "launcher/app/launcher_services.h"
#include "launcher/extras/launcher_extras.h"
#include "launcher/model/launcher_jobs.h"
#include "launcher/platform/launcher_platform.h"

#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#include "launcher/app/launcher_imgui_text.h"
#endif

// Pending request to open the Transfer Pak popup for a port; slot clicks set it, and
// launcher_tpak_popup consumes it and resets it to -1, which means no request.
int32_t g_launcher_tpak_popup_request = -1;
// Port the open popup shows. It keeps its value after the request is consumed, so the popup stays
// on the same port on later frames.
int32_t g_launcher_tpak_popup_port = -1;

namespace {
// False when the model, its console or the console id is null, so callers need not check these
// first.
bool console_is(const launcher_model *m, const char *id) {
  return m && m->console && m->console->id && strcmp(m->console->id, id) == 0;
}
// A port counts as inserted only when its ROM path is non-empty. Out-of-range ports give false, so
// callers can pass any int.
bool tpak_inserted(const launcher_model *m, int port) {
  return m && port >= 0 && port < LAUNCHER_TPAK_SLOTS && m->settings.tpak_rom_path[port][0];
}
}  // namespace

// Gives 1 to 4 only for an inserted cartridge with valid slot info. Anything else is 0, which
// cart_picture maps to the empty-cart texture. For example, a colour_index of 7 gives 0.
int launcher_tpak_colour(const launcher_model *m, int port) {
  if (!tpak_inserted(m, port) || !m->tpak_info_valid[port]) return 0;
  const int c = m->tpak_slot_info[port].colour_index;
  return c >= 1 && c <= 4 ? c : 0;
}

// Falls back in this order: "Empty" with no cartridge, then the game title when the info is valid
// and the title is non-empty, then the file name of the ROM path.
const char *launcher_tpak_name(const launcher_model *m, int port) {
  if (!tpak_inserted(m, port)) return "Empty";
  if (m->tpak_info_valid[port] && m->tpak_slot_info[port].game_title[0])
    return m->tpak_slot_info[port].game_title;
  return launcher_path_file_name(m->settings.tpak_rom_path[port]);
}

// Gives 1 only when a medium is selected, its path is non-empty, its size label is not "--" and
// job_running is not 1. The system card's tooltip tells the last two cases apart.
int launcher_system_fmv_enabled(const launcher_model *m) {
  return m && m->media_selected && m->media_path[0] && strcmp(m->media_size_label, "--") != 0 &&
                 m->job_running != 1
             ? 1
             : 0;
}

// The console's save_slots value is used only when it is 1 or 2. A null console, 0, or any larger
// count all give 2.
int launcher_memcard_slot_count(const launcher_model *m) {
  const int n = m && m->console ? m->console->save_slots : 0;
  return n == 1 || n == 2 ? n : 2;
}

// Only slots 0 and 1 exist. Order: valid card info gives the real mask; a set bit 0 in
// memcard_created gives an empty card; otherwise the console's memcard_usage callback decides.
// With no usage, a fixed mask is used: 37 has three bits set and 9 has two, so the card reads 3 /
// 15 or 2 / 15.
uint16_t launcher_memcard_shown_mask(const launcher_model *m, int i) {
  if (!m || i < 0 || i > 1) return 0;
  if (m->memcard_info_valid[i] == 1) return m->memcard_block_mask[i];
  if (m->memcard_created[i] & 1) return 0;
  if (m->console && m->console->memcard_usage && m->console->memcard_usage(m, i))
    return m->memcard_block_mask[i];
  return i == 0 ? 37 : 9;
}

// First counts how many 300-px cards fit with gaps, c = floor((g+w)/(g+300)). When only one card
// would show and w < 300, the card shrinks to w. The column count is then recomputed with that
// width and capped at n. Example: n=2, w=250, g=16 gives c=0, then c=1, t=250, u=floor(266/266)=1.
int launcher_memcard_layout(int n, float w, float g, float *card_width) {
  int c = (int)floorf((g + w) / (g + 300.0f));
  if (c < 1) c = 1;
  const float t = ((n < c ? n : c) == 1 && w < 300.0f) ? w : 300.0f;
  int u = (int)floorf((g + w) / (g + t));
  if (u < 1) u = 1;
  if (u > n) u = n;
  if (card_width) *card_width = t;
  return u;
}

#if defined(HOVRA_HAVE_IMGUI)

namespace {

using launcher_ui::v4;
// Theme colour to ImGui's packed colour, for draw-list calls.
ImU32 u32(const launcher_color &c) { return ImGui::GetColorU32(v4(c)); }

using launcher_ui::text_in;

// Shifts the cursor by half the spare width. Text wider than the region starts at the left edge
// instead of a negative offset.
void centred_text(const launcher_color &c, const char *text) {
  const float w = ImGui::CalcTextSize(text).x, avail = ImGui::GetContentRegionAvail().x;
  if (w < avail) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - w) / 2.0f);
  text_in(c, text);
}

// Out-of-range colours fall back to index 0, the empty-cart texture.
const launcher_texture *cart_picture(int colour) {
  static const int slots[5] = {LAUNCHER_TEX_CART_EMPTY, LAUNCHER_TEX_CART_RED,
                               LAUNCHER_TEX_CART_BLUE, LAUNCHER_TEX_CART_YELLOW,
                               LAUNCHER_TEX_CART_GREEN};
  return &g_launcher_textures[slots[colour < 0 || colour > 4 ? 0 : colour]];
}

// Shared by the Browse and New dialogs, so the count 3 passed to both must match this array.
const char *const kMemcardPatterns[] = {"*.mcd", "*.mcr", "*.mc"};

// Draws one memory card as two nested children. The outer one is transparent and t wide, and in
// tall mode it fills the remaining height. The inner one is the bordered panel. The mcc/mcp ids
// with the slot index keep both slots' children distinct.
void memcard_slot(launcher_model *m, const launcher_theme *th, int i, float t, bool tall) {
  char id[16];
  snprintf(id, sizeof id, "mcc%d", i);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  // Read before BeginChild, because inside the child the available region is the child's own.
  const float avail_h = ImGui::GetContentRegionAvail().y;
  if (tall) ImGui::BeginChild(id, ImVec2(t, avail_h));
  else ImGui::BeginChild(id, ImVec2(t, 0), ImGuiChildFlags_AutoResizeY);
  // Popped right after the outer child opens, so only that child is transparent and the inner
  // panel keeps the theme background.
  ImGui::PopStyleColor();
  snprintf(id, sizeof id, "mcp%d", i);
  if (tall)
    ImGui::BeginChild(id, ImVec2(t, 0), ImGuiChildFlags_Borders,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  else ImGui::BeginChild(id, ImVec2(t, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  // Scopes the Enabled, Browse and New widgets per slot; without it both cards would share the
  // same ImGui ids.
  ImGui::PushID(i);
  const uint16_t used = launcher_memcard_shown_mask(m, i);
  const bool enabled = m->settings.memcard_enabled[i] != 0;
  const float inner_w = ImGui::GetContentRegionAvail().x;
  // Picture height is 108 in normal mode. In tall mode it is the remaining height less 110 for
  // text and buttons, capped so the picture takes at most half the width at a 37:41 aspect, then
  // clamped to 92..200. Example: 400 px of height and 300 px of width give 290, then 300*0.5*41/37
  // ≈ 166.
  float b = 108.0f;
  if (tall) {
    b = ImGui::GetContentRegionAvail().y - 110.0f;
    const float by_width = inner_w * 0.5f * 41.0f / 37.0f;
    if (by_width < b) b = by_width;
    b = b < 92.0f ? 92.0f : b > 200.0f ? 200.0f : b;
  }
  const ImVec2 top = ImGui::GetCursorPos();
  const launcher_texture &pic = g_launcher_textures[LAUNCHER_TEX_MEMCARD];
  // The 37:41 width is used when the texture is missing. A Dummy of the same size keeps the layout
  // unchanged either way.
  float pic_w = b * 37.0f / 41.0f;
  if (pic.id != 0 && pic.width >= 1 && pic.height >= 1) {
    pic_w = b * (float)pic.width / (float)pic.height;
    ImGui::Image((ImTextureID)(intptr_t)pic.id, ImVec2(pic_w, b));
  } else {
    ImGui::Dummy(ImVec2(pic_w, b));
  }
  // Remembers the spot under the picture, because the text column beside it moves the cursor
  // elsewhere.
  const ImVec2 below = ImGui::GetCursorPos();
  const float x = top.x + pic_w + 14.0f;
  ImGui::SetCursorPos(ImVec2(x, top.y));
  bool on = enabled;
  // The checkbox edits a local copy only; the model toggle performs the change, so the state is
  // read from settings again next frame.
  if (ImGui::Checkbox(launcher_i18n_text("Enabled"), &on)) launcher_model_toggle_memcard(m, i);
  ImGui::SetCursorPos(ImVec2(x, top.y + ImGui::GetFrameHeight() + 10.0f));
  char name[160];
  // Uses the card file's name, or "Memory Card" with the 1-based slot number when no path is set.
  if (m->settings.memcard_path[i][0])
    launcher_copy_text(name, sizeof name, launcher_path_file_name(m->settings.memcard_path[i]));
  else snprintf(name, sizeof name, "%s %d", launcher_i18n_text("Memory Card"), i + 1);
  text_in(enabled ? th->highlight : th->text_dim, name);
  int count = 0;
  // Counts the low 15 bits only; bit 15 is never shown.
  for (int j = 0; j < 15; j++) count += (used >> j) & 1;
  ImGui::SetCursorPos(ImVec2(x, top.y + ImGui::GetFrameHeight() + 10.0f +
                                    ImGui::GetTextLineHeight() + 6.0f));
  char blocks[16];
  snprintf(blocks, sizeof blocks, "%d / 15", count);
  text_in(th->text_dim, blocks);

  ImGui::SetCursorPos(ImVec2(below.x, below.y + 14.0f));
  // A disabled card dims only the block strip to 40% alpha; the matching pop follows the strip.
  if (!enabled) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.4f);
  // Each block takes s plus a 4-px gap, and 14 gaps make the 56. Example: 300 px available gives
  // (300-56)/15 ≈ 16.3, within the 1..18 clamp.
  float s = (ImGui::GetContentRegionAvail().x - 56.0f) / 15.0f;
  if (s > 18.0f) s = 18.0f;
  if (s < 1.0f) s = 1.0f;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  for (int j = 0; j < 15; j++) {
    const ImVec2 a(p.x + (float)j * (s + 4.0f), p.y), z(a.x + s, a.y + s);
    ImVec4 fill = v4((used >> j) & 1 ? th->highlight : th->panel_fill);
    dl->AddRectFilled(a, z, ImGui::GetColorU32(fill), 3.0f);
    dl->AddRect(a, z, u32(th->border), 3.0f, 0, 1.0f);
  }
  // The draw list does not move the cursor, so this Dummy reserves the strip's area for the layout
  // that follows.
  ImGui::Dummy(ImVec2(15.0f * s + 56.0f, s));
  if (!enabled) ImGui::PopStyleVar();

  // In tall mode the gap takes all the height left above the 32-px buttons, pinning them to the
  // bottom, with at least 16 px.
  float gap = 16.0f;
  if (tall) {
    gap = ImGui::GetContentRegionAvail().y - 32.0f;
    if (gap < 16.0f) gap = 16.0f;
  }
  ImGui::Dummy(ImVec2(0, gap));
  const float bw = (ImGui::GetContentRegionAvail().x - th->gap) / 2.0f;
  char picked[512];
  if (ImGui::Button(launcher_i18n_text("Browse"), ImVec2(bw, 32))) {
    // The buffer starts empty for each dialog.
    picked[0] = 0;
    // Only a chosen file updates the model; a cancelled dialog leaves the path as it was.
    if (launcher_pick_file("Select memory card image", kMemcardPatterns, 3,
                           "PS1 memory card (.mcd .mcr .mc)", picked,
                           sizeof picked) == LAUNCHER_PICK_CHOSEN)
      launcher_model_set_memcard_path(m, i, picked);
  }
  ImGui::SameLine(0.0f, th->gap);
  if (ImGui::Button(launcher_i18n_text("New"), ImVec2(bw, 32))) {
    picked[0] = 0;
    // New uses a save dialog, and the model creates the card at the chosen path.
    if (launcher_pick_save_file("Create new memory card", kMemcardPatterns, 3,
                                "PS1 memory card (.mcd)", picked,
                                sizeof picked) == LAUNCHER_PICK_CHOSEN)
      launcher_model_new_memcard(m, i, picked);
  }
  // Pops in reverse order of the pushes: the id first, then the inner and the outer child.
  ImGui::PopID();
  ImGui::EndChild();
  ImGui::EndChild();
}

// Solar sensor edit state.
bool g_zip_editing, g_country_editing;
// Edit state that must survive across frames while a row is being edited, one buffer and flag each
// for the postal code and the country.
char g_zip_edit[16], g_country_edit[8];

// Shows the value with an Edit button, or, while editing, an input with Save and Cancel. Edit
// copies the current value into the buffer. Enter or Save hands the buffer to commit and leaves
// edit mode, while Cancel leaves without committing. The suffix keeps the two rows' button ids
// distinct while their labels read the same.
void solar_text_row(launcher_model *m, const launcher_theme *th, const char *label,
                    const char *field_id, char *buffer, size_t size, bool *editing,
                    const char *value, const char *empty_text, float min_width, const char *suffix,
                    void (*commit)(launcher_model *, const char *)) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(launcher_i18n_text(label));
  ImGui::SameLine(110.0f);
  char save[24], cancel[24], edit[24];
  snprintf(save, sizeof save, "Save%s", suffix);
  snprintf(cancel, sizeof cancel, "Cancel%s", suffix);
  snprintf(edit, sizeof edit, "Edit%s", suffix);
  if (*editing) {
    // Leaves room for the two 78-px buttons (156) and two gaps, but never narrower than min_width.
    float w = ImGui::GetContentRegionAvail().x - 156.0f - 2.0f * th->gap;
    if (w < min_width) w = min_width;
    ImGui::SetNextItemWidth(w);
    const bool enter = ImGui::InputText(field_id, buffer, size, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine(0.0f, th->gap);
    const bool saved = ImGui::Button(save, ImVec2(78, 28));
    ImGui::SameLine(0.0f, th->gap);
    // On a commit frame the Cancel button is not drawn at all.
    if (enter || saved) {
      commit(m, buffer);
      *editing = false;
    } else if (ImGui::Button(cancel, ImVec2(78, 28))) {
      *editing = false;
    }
  } else {
    if (value[0]) text_in(th->text, value);
    else text_in(th->text_dim, empty_text);
    // Puts the Edit button flush with the right edge of the content region.
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 78.0f);
    if (ImGui::Button(edit, ImVec2(78, 28))) {
      launcher_copy_text(buffer, size, value);
      *editing = true;
    }
  }
}

}  // namespace

// The name is edited in place in the settings buffer, and its size bounds the input. The dim hint
// appears only when the model supplies a non-empty one.
void launcher_panel_identity_draw(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  ImGui::BeginChild("identity", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  launcher_card_header("ONLINE");
  ImGui::TextUnformatted(launcher_i18n_text("Player name"));
  ImGui::SetNextItemWidth(-1.0f);
  ImGui::InputTextWithHint("##identity_name", launcher_i18n_text("console default"),
                           m->settings.identity_name, sizeof m->settings.identity_name);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", launcher_i18n_text("The name other players see online (the console "
                                               "nickname). Leave empty for the default."));
  if (m->identity_name_hint && m->identity_name_hint[0]) {
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushStyleColor(ImGuiCol_Text, v4(th->text_dim));
    ImGui::TextWrapped("%s", m->identity_name_hint);
    ImGui::PopStyleColor();
  }
  ImGui::EndChild();
}

void launcher_panel_save_draw(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  // Only save_kind 2 gets memory-card slots. Any other kind, or no console, gets the generic save
  // section in a SAVES card.
  if (!m->console || m->console->save_kind != 2) {
    ImGui::BeginChild("save", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
    launcher_card_header("SAVES");
    launcher_save_section(m, th);
    ImGui::EndChild();
    return;
  }
  const int n = launcher_memcard_slot_count(m);
  // Tall cards need the global flag and more than 180 px of remaining height.
  const bool tall = g_launcher_memcard_tall_layout && ImGui::GetContentRegionAvail().y > 180.0f;
  const float g = th->gap;
  float t = 300.0f;
  // Cards flow in rows of u: an index divisible by u starts a new row after a vertical gap, and
  // the others sit on the same line.
  const int u = launcher_memcard_layout(n, ImGui::GetContentRegionAvail().x, g, &t);
  for (int i = 0; i < n; i++) {
    if (i > 0) {
      if (i % u == 0) ImGui::Dummy(ImVec2(0, g));
      else ImGui::SameLine(0.0f, g);
    }
    memcard_slot(m, th, i, t, tall);
  }
}

// Invalid ports draw nothing. The cursor is rewound after the picture so that an invisible button
// covers it and a click on the cartridge opens the popup. Its width is at least 1 because ImGui
// rejects zero-sized invisible buttons.
void launcher_tpak_slot(launcher_model *m, const launcher_theme *th, int port) {
  if (!m || !th || port < 0 || port >= LAUNCHER_TPAK_SLOTS) return;
  char header[32];
  snprintf(header, sizeof header, "TRANSFER PAK %d", port + 1);
  launcher_card_header(header);
  const float w = ImGui::GetContentRegionAvail().x;
  const ImVec2 at = ImGui::GetCursorPos();
  launcher_centered_image(cart_picture(launcher_tpak_colour(m, port)), 60.0f, 66.0f, w);
  ImGui::SetCursorPos(at);
  if (ImGui::InvisibleButton("cart_hit", ImVec2(w > 1.0f ? w : 1.0f, 66.0f)))
    g_launcher_tpak_popup_request = port;
  const bool in = tpak_inserted(m, port);
  centred_text(in ? th->text : th->text_dim, in ? launcher_tpak_name(m, port) : launcher_i18n_text("Empty"));
  ImGui::Dummy(ImVec2(0, 4));
  if (ImGui::Button(launcher_i18n_text(in ? "Configure" : "Insert..."), ImVec2(-1.0f, 28)))
    g_launcher_tpak_popup_request = port;
}

// The slot count is clamped to LAUNCHER_TPAK_SLOTS, and nothing is drawn below 1. The slots split
// the width evenly after the gaps. Example: 620 px, a gap of 10, 2 slots gives 305 px each.
void launcher_panel_tpak_draw(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  int n = m->tpak_slot_count;
  if (n > LAUNCHER_TPAK_SLOTS) n = LAUNCHER_TPAK_SLOTS;
  if (n < 1) return;
  const float w = (ImGui::GetContentRegionAvail().x - th->gap * (float)(n - 1)) / (float)n;
  for (int i = 0; i < n; i++) {
    if (i > 0) ImGui::SameLine(0.0f, th->gap);
    char id[16];
    snprintf(id, sizeof id, "tpc%d", i);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild(id, ImVec2(w, 0), ImGuiChildFlags_AutoResizeY);
    ImGui::PopStyleColor();
    snprintf(id, sizeof id, "tpp%d", i);
    ImGui::BeginChild(id, ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
    launcher_tpak_slot(m, th, i);
    ImGui::EndChild();
    ImGui::EndChild();
  }
}

void launcher_tpak_popup(launcher_model *m, const launcher_theme *th) {
  if (!m || !th || m->tpak_slot_count < 1) return;
  const char *title = "Transfer Pak";
  // Turns a pending request into the shown port and opens the modal once. It must run every frame
  // so BeginPopupModal keeps the modal drawn.
  if (g_launcher_tpak_popup_request >= 0) {
    g_launcher_tpak_popup_port = g_launcher_tpak_popup_request;
    g_launcher_tpak_popup_request = -1;
    ImGui::OpenPopup(title);
  }
  ImGui::SetNextWindowSize(ImVec2(440, 0), ImGuiCond_Appearing);
  if (!ImGui::BeginPopupModal(title, NULL,
                              ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                  ImGuiWindowFlags_NoMove))
    return;
  const int port = g_launcher_tpak_popup_port;
  const int count = m->tpak_slot_count > LAUNCHER_TPAK_SLOTS ? LAUNCHER_TPAK_SLOTS : m->tpak_slot_count;
  // A port beyond the clamped slot count closes the modal instead of reading slot arrays out of
  // range.
  if (port < 0 || port >= count) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  char line[200];
  snprintf(line, sizeof line, "TRANSFER PAK  \xC2\xB7  PORT %d", port + 1);
  text_in(th->accent, line);
  ImGui::Separator();
  ImGui::Dummy(ImVec2(0, 6));
  launcher_centered_image(cart_picture(launcher_tpak_colour(m, port)), 132.0f, 138.0f,
                          ImGui::GetContentRegionAvail().x);
  ImGui::Dummy(ImVec2(0, 6));
  const bool in = tpak_inserted(m, port);
  // Read even when empty, but used only in the inserted branch.
  const launcher_tpak_info &info = m->tpak_slot_info[port];
  if (in) {
    centred_text(th->text, launcher_tpak_name(m, port));
    // Shows no save data when the info is invalid or has no trainer name. A positive ID is
    // zero-padded to five digits, so 123 prints as 00123.
    if (!m->tpak_info_valid[port] || !info.trainer_name[0])
      snprintf(line, sizeof line, "%s", launcher_i18n_text("No save data"));
    else if (info.trainer_id > 0)
      snprintf(line, sizeof line, "Trainer %s  \xC2\xB7  ID %05d", info.trainer_name, info.trainer_id);
    else snprintf(line, sizeof line, "Trainer %s", info.trainer_name);
    centred_text(th->text_dim, line);
  } else {
    centred_text(th->text_dim, launcher_i18n_text("No cartridge inserted"));
  }
  ImGui::Dummy(ImVec2(0, 10));
  char picked[512];
  if (ImGui::Button(launcher_i18n_text(in ? "Change cartridge..." : "Insert cartridge..."),
                    ImVec2(-1.0f, 32))) {
    static const char *const kCarts[] = {"*.gb", "*.gbc"};
    picked[0] = 0;
    if (launcher_pick_file("Select Game Boy cartridge", kCarts, 2, "Game Boy cartridge (.gb .gbc)",
                           picked, sizeof picked) == LAUNCHER_PICK_CHOSEN)
      launcher_model_set_tpak_rom(m, port, picked);
  }
  // Remove and the battery-save controls exist only while a cartridge is inserted.
  if (in) {
    if (ImGui::Button(launcher_i18n_text("Remove cartridge"), ImVec2(-1.0f, 28)))
      launcher_model_clear_tpak(m, port);
    ImGui::Dummy(ImVec2(0, 8));
    text_in(th->text_dim, launcher_i18n_text("Battery save"));
    char shown[320];
    const char *save = m->settings.tpak_save_path[port];
    // An empty save path means the default, and the name is cut to the popup's width.
    launcher_ellipsize(save[0] ? launcher_path_file_name(save) : "Default (runtime chooses)", shown,
                       sizeof shown, ImGui::GetContentRegionAvail().x);
    ImGui::TextUnformatted(shown);
    const float bw = (ImGui::GetContentRegionAvail().x - th->gap) / 2.0f;
    if (ImGui::Button(launcher_i18n_text("Browse save..."), ImVec2(bw, 26))) {
      static const char *const kSaves[] = {"*.sav", "*.srm"};
      picked[0] = 0;
      if (launcher_pick_file("Select battery save", kSaves, 2, "Battery save (.sav)", picked,
                             sizeof picked) == LAUNCHER_PICK_CHOSEN)
        launcher_model_set_tpak_save(m, port, picked);
    }
    ImGui::SameLine(0.0f, th->gap);
    // An empty path returns the port to the default save.
    if (ImGui::Button(launcher_i18n_text("Use default"), ImVec2(bw, 26)))
      launcher_model_set_tpak_save(m, port, "");
  }
  ImGui::Dummy(ImVec2(0, 10));
  ImGui::Separator();
  ImGui::Dummy(ImVec2(0, 4));
  if (ImGui::Button(launcher_i18n_text("Done"), ImVec2(-1.0f, 30))) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void launcher_panel_system_draw(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  // The BIOS label falls back to a GBA requirement notice for gba and to OpenBIOS for the other
  // consoles.
  const bool gba = console_is(m, "gba"), psx = console_is(m, "psx");
  ImGui::BeginChild("system", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  launcher_card_header("SYSTEM");
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14, 8));
  const bool has = m->settings.bios_path[0] != 0;
  ImGui::AlignTextToFramePadding();
  text_in(th->text_dim, "BIOS");
  ImGui::SameLine();
  // Leaves room for the 96-px Browse button and a gap, with at least 50 px for the name.
  float room = ImGui::GetContentRegionAvail().x - 96.0f - th->gap;
  if (room < 50.0f) room = 50.0f;
  char shown[192];
  launcher_ellipsize(has   ? m->settings.bios_path
                     : gba ? launcher_i18n_text("Retail GBA BIOS required")
                           : "OpenBIOS",
                     shown, sizeof shown, room);
  text_in(has ? th->text : th->text_dim, shown);
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 96.0f);
  if (ImGui::Button(launcher_i18n_text("Browse"), ImVec2(96, 34))) {
    static const char *const kBios[] = {"*.bin", "*.rom"};
    // The pick is handed to launcher_request_file rather than opened here, so the result reaches
    // the model outside this draw call.
    launcher_request_file(m, 1,
                          gba ? "Select Game Boy Advance BIOS (gba_bios.bin)" : "Select BIOS file",
                          kBios, 2, "BIOS image (.bin .rom)", 0);
  }
  // The second row exists only when a BIOS is set or the console is psx, indented to line up with
  // the text after the BIOS label.
  if (has || psx) {
    const float indent = ImGui::CalcTextSize("BIOS").x + th->label_gap;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
    if (psx) {
      // Use OpenBIOS is disabled when no BIOS is chosen. AllowWhenDisabled lets the tooltip say
      // why.
      ImGui::BeginDisabled(!has);
      if (ImGui::Button(launcher_i18n_text("Use OpenBIOS"), ImVec2(0, 34)))
        launcher_model_request_bios_path(m, "");
      ImGui::EndDisabled();
      if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", has ? "Switch to bundled OpenBIOS (no rebuild)."
                                    : "OpenBIOS is already selected.");
      // The FMV request shows only when optimize_fmv is set. Its tooltip names the blocking
      // reason: a running job first, otherwise no disc.
      if (m->optimize_fmv) {
        ImGui::Dummy(ImVec2(0, 14));
        ImGui::PushStyleColor(ImGuiCol_Text, v4(th->text_dim));
        ImGui::TextWrapped("%s", "Train this PC on the intro FMV, then rebuild with profile-guided "
                                 "optimization. Safe for rollback netplay - each peer "
                                 "may optimize independently.");
        ImGui::PopStyleColor();
        ImGui::Dummy(ImVec2(0, 8));
        const bool enabled = launcher_system_fmv_enabled(m) != 0;
        ImGui::BeginDisabled(!enabled);
        if (ImGui::Button(launcher_i18n_text("Optimize FMV Playback"), ImVec2(0, 34)))
          launcher_model_request_pgo_optimize(m);
        ImGui::EndDisabled();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
          ImGui::SetTooltip("%s", enabled ? "Instrument -> play intro (~3 min) -> "
                                            "rebuild with PGO. Uses existing generated C (no "
                                            "setup wizard)."
                                  : m->job_running == 1 ? "A build job is already running."
                                                        : "Select a disc image first.");
      }
    } else {
      // On the other consoles Clear sends the same empty path as Use OpenBIOS does on psx.
      if (ImGui::Button(launcher_i18n_text("Clear"), ImVec2(0, 34)))
        launcher_model_request_bios_path(m, "");
      if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", gba ? "Remove this selection. A retail GBA BIOS is required before "
                                      "the game can launch."
                                    : "Stop using this BIOS and go back to the one included with "
                                      "this build.");
    }
  }
  // Pops the frame padding pushed at the top of the card.
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

void launcher_panel_solar_draw(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  ImGui::BeginChild("solar", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  launcher_card_header("SOLAR SENSOR");
  // Source 1 holds a fixed level; any other value is live, which shows the postal code and country
  // rows.
  const bool fixed = m->settings.solar_source == 1;
  ImGui::AlignTextToFramePadding();
  text_in(th->text_dim, launcher_i18n_text("Light source"));
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 192.0f - th->gap);
  // Each button's label marks which source is active; pressing the active one sets the same source
  // again.
  if (ImGui::Button(fixed ? "Live" : "Live (on)", ImVec2(96, 28)))
    launcher_model_set_solar_source(m, 0);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Read the current sunlight where you are.");
  ImGui::SameLine(0.0f, th->gap);
  if (ImGui::Button(fixed ? "Fixed (on)" : "Fixed", ImVec2(96, 28)))
    launcher_model_set_solar_source(m, 1);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Hold a chosen level. Makes no network request.");
  ImGui::Dummy(ImVec2(0, 4));
  if (m->settings.solar_source == 1) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(launcher_i18n_text("Level"));
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 200.0f);
    ImGui::SetNextItemWidth(200.0f);
    // The slider works on a copy in the range 0..8; the model setter runs only on a change.
    int level = m->settings.solar_level;
    if (ImGui::SliderInt("##solarlevel", &level, 0, 8, "%d / 8"))
      launcher_model_set_solar_manual_step(m, level);
  } else {
    solar_text_row(m, th, "Postal code", "##solarzip", g_zip_edit, sizeof g_zip_edit,
                   &g_zip_editing, m->settings.solar_zip,
                   "(not set - sensor stays dark)", 80.0f, "",
                   launcher_model_set_solar_zip);
    ImGui::Dummy(ImVec2(0, 4));
    // The country row's ##cc suffix separates its buttons' ids from the postal code row's. An
    // unset country shows "us" in dim text.
    solar_text_row(m, th, "Country", "##solarcc", g_country_edit, sizeof g_country_edit,
                   &g_country_editing, m->settings.solar_country, "us", 60.0f, "##cc",
                   launcher_model_set_solar_country);
  }
  ImGui::Dummy(ImVec2(0, 4));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(launcher_i18n_text("Full sun"));
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 200.0f);
  ImGui::SetNextItemWidth(200.0f);
  // A stored value below 1 shows as 900. It is stored only once the slider is moved within
  // 300..1200.
  int full = m->settings.solar_full_sun < 1 ? 900 : m->settings.solar_full_sun;
  if (ImGui::SliderInt("##solarfullsun", &full, 300, 1200, "%d W/m\xC2\xB2"))
    launcher_model_set_solar_full_sun(m, full);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", "Irradiance that reads as a full gauge. Lower it in winter or at high "
                            "latitude.");
  ImGui::EndChild();
}

#else

// Builds without ImGui keep the same entry points, but each draws nothing.
void launcher_panel_identity_draw(launcher_model *, const launcher_theme *) {}
void launcher_panel_save_draw(launcher_model *, const launcher_theme *) {}
void launcher_tpak_slot(launcher_model *, const launcher_theme *, int) {}
void launcher_panel_tpak_draw(launcher_model *, const launcher_theme *) {}
void launcher_tpak_popup(launcher_model *, const launcher_theme *) {}
void launcher_panel_system_draw(launcher_model *, const launcher_theme *) {}
void launcher_panel_solar_draw(launcher_model *, const launcher_theme *) {}

#endif
