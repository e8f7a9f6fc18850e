// The dashboard's cards: the game card (cover picture or a drawn cartridge, the verification
// line or the disc checklist, the facts table, the browse button, the MSU-1 offer and the save
// section), the controller card with one small card per visible player, and the input card.
// Also the file request the cards share and the save section's message boxes.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>

#include "base/rom_file.h"
#include "base/message_box.h"
#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_cards.h"
#include "launcher/app/launcher_services.h"
#include "launcher/extras/launcher_extras.h"
#include "launcher/input/launcher_pads.h"
#include "launcher/launcher_host.h"
#include "launcher/platform/launcher_platform.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL.h>
#endif
#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#include "launcher/app/launcher_imgui_text.h"
#endif

// ---- message boxes ----

namespace {
void sdl_message_box(int kind, const char *title, const char *text) {
  HovraMessageBox(kind == LAUNCHER_BOX_INFO ? kHovraBoxInformation : kHovraBoxError, title, text, NULL);
}

char g_picked_path[512];
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

bool regular_file(const char *path) {
  struct stat st;
  return path && path[0] && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}
bool directory(const char *path) {
  struct stat st;
  return path && path[0] && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

launcher_message_box_fn g_launcher_message_box = sdl_message_box;

void launcher_show_message_box(int kind, const char *title, const char *text) {
  if (g_launcher_message_box) g_launcher_message_box(kind, title, text ? text : "");
}

int launcher_save_file_exists(const char *path) {
  if (!path || !path[0]) return 0;
#if defined(HOVRA_HAVE_SDL3)
  SDL_PathInfo info;
  if (!SDL_GetPathInfo(path, &info)) return 0;
  return info.type == SDL_PATHTYPE_FILE && (int64_t)info.size >= 0;
#else
  return regular_file(path) ? 1 : 0;
#endif
}

const char *launcher_path_file_name(const char *path) {
  if (!path) return "";
  const char *name = path;
  for (const char *c = path; *c; c++)
    if (*c == '/' || *c == '\\') name = c + 1;
  return name;
}

// ---- file request ----

namespace {
bool g_folder_check_done;  // the save folder's write check is made again when false

// Tells the host which game the save page's files are judged against: the card's ROM when it
// verifies, else none.
void judge_by_card_rom(launcher_model *m) {
  if (m->save_ops->use_rom) m->save_ops->use_rom(launcher_model_rom_verified(m) ? m->media_path : "");
}

// Room for the host's save messages: a save folder may be 3,999 characters, and a message names
// the files in it whole.
enum { kSaveMessageMax = 8192 };

void import_save(launcher_model *m, const char *path) {
  judge_by_card_rom(m);
  char msg[kSaveMessageMax];
  const int r = m->save_ops->import_save(path, msg, sizeof msg);
  if (!r) return launcher_show_message_box(LAUNCHER_BOX_ERROR, "Save import failed", msg);
  if (r == 2) return launcher_show_message_box(LAUNCHER_BOX_INFO, "Save unchanged", msg);
  // What the host said, then what the player can do next: PLAY loads the save only once the
  // game's ROM is verified.
  char text[kSaveMessageMax + 200];
  snprintf(text, sizeof text, "%s %s", msg[0] ? msg : "Save imported successfully.",
           launcher_model_rom_verified(m) ? "Press Play to load it."
                                          : "Choose the game's ROM with Browse For ROM; Play loads the save once "
                                            "the ROM is verified.");
  launcher_show_message_box(LAUNCHER_BOX_INFO, "Save imported", text);
}

void select_save_folder(launcher_model *m, const char *folder) {
  char msg[1024];
  g_folder_check_done = false;
  if (!m->save_ops->select_folder(folder, msg, sizeof msg))
    launcher_show_message_box(LAUNCHER_BOX_ERROR, "Cannot select save folder", msg);
}

// Cuts a path to its folder ("/" stays "/", a bare name becomes "").
void folder_of(char *path) {
  char *slash = strrchr(path, '/');
  if (slash) *(slash == path ? slash + 1 : slash) = 0;
  else path[0] = 0;
}

// Opens the built-in browser for a request the desktop could not show.
void open_browser(launcher_model *m, int kind, const char *title, const char *const *patterns,
                  int count, const char *description, int from_setup, int folder) {
  const int32_t pending = g_launcher_picker.pending_disc_slot;
  launcher_picker_reset();
  launcher_picker_state &s = g_launcher_picker;
  if (kind == 3) s.pending_disc_slot = pending;
  s.picker_open = 1;
  s.picker_embedded = from_setup ? 1 : 0;
  s.picker_folder = folder ? 1 : 0;
  s.picker_kind = kind;
  launcher_copy_text(s.picker_title, sizeof s.picker_title,
                     title && title[0] ? title
                     : kind == 1       ? "Select BIOS file"
                     : kind == 2       ? "Select toolchain zip"
                                       : "Select game file");
  for (int i = 0; patterns && i < count && s.picker_pattern_count < LAUNCHER_PICKER_PATTERNS; i++)
    if (patterns[i])
      launcher_copy_text(s.picker_patterns[s.picker_pattern_count++], sizeof s.picker_patterns[0],
                         patterns[i]);
  if (description) launcher_copy_text(s.picker_description, sizeof s.picker_description, description);
  // The start: the kind's current file (or, for the save folder, the folder itself), else the
  // AppImage's folder, HOME or the current folder.
  char candidate[sizeof s.picker_directory] = "";
  const char *file = NULL;
  if (kind == 1 && m && regular_file(m->settings.bios_path)) file = m->settings.bios_path;
  else if (kind == 2 && m && regular_file(m->toolchain_zip_path)) file = m->toolchain_zip_path;
  else if (kind == 0) {
    if (m && regular_file(m->media_path)) file = m->media_path;
    else if (regular_file(getenv("ZEVAZE_DISC_HINT"))) file = getenv("ZEVAZE_DISC_HINT");
  }
  if (file) {
    launcher_copy_text(candidate, sizeof candidate, file);
    folder_of(candidate);
  } else if ((kind == 4 || kind == 5) && m->save_ops->folder_available() && directory(m->save_ops->folder())) {
    launcher_copy_text(candidate, sizeof candidate, m->save_ops->folder());
  } else {
    const char *appimage = getenv("ZEVAZE_APPIMAGE_PATH");
    if (appimage && appimage[0]) {
      launcher_copy_text(candidate, sizeof candidate, appimage);
      folder_of(candidate);
    }
    if (!directory(candidate)) launcher_copy_text(candidate, sizeof candidate, getenv("HOME"));
  }
  if (!directory(candidate) && !getcwd(candidate, sizeof candidate)) candidate[0] = 0;
  launcher_picker_set_folder(candidate);
  // The file field holds the current file's name where the browser shows its folder: a name
  // that means something there, never a path to somewhere else.
  if (file) {
    char own[sizeof candidate];
    launcher_copy_text(own, sizeof own, file);
    folder_of(own);
    if (strcmp(own, s.picker_directory) == 0)
      launcher_copy_text(s.picker_selected, sizeof s.picker_selected, launcher_path_file_name(file));
  }
  s.picker_focus_file = folder ? 0 : 1;
}
}  // namespace

void launcher_apply_pick(launcher_model *m, int kind, const char *path) {
  g_launcher_picker.picker_kind = kind;
  if (kind == 4) return import_save(m, path);
  if (kind == 5) return select_save_folder(m, path);
  if (!m) return;
  switch (kind) {
    case 0: launcher_model_set_rom(m, path); break;
    case 1: launcher_model_request_bios_path(m, path); break;
    case 2:
      launcher_copy_text(m->toolchain_zip_path, sizeof m->toolchain_zip_path, path);
      m->message[0] = 0;
      break;
    case 3:
      if (g_launcher_picker.pending_disc_slot >= 0)
        launcher_model_set_disc_path(m, g_launcher_picker.pending_disc_slot, path);
      g_launcher_picker.pending_disc_slot = -1;
      break;
    default: break;
  }
}

void launcher_request_file(launcher_model *m, int kind, const char *title,
                           const char *const *patterns, int count, const char *description,
                           int from_setup) {
  // The desktop dialog first; it answers LAUNCHER_PICK_UNAVAILABLE where none can be shown.
  const int r = launcher_try_pick_file(title && title[0] ? title : NULL, patterns, count,
                                       description, g_picked_path, sizeof g_picked_path);
  if (r == LAUNCHER_PICK_CANCELLED) return;
  if (r == LAUNCHER_PICK_CHOSEN) return launcher_apply_pick(m, kind, g_picked_path);
  open_browser(m, kind, title, patterns, count, description, from_setup, 0);
}

void launcher_request_folder(launcher_model *m, int kind, const char *title) {
  char folder[4160];
  const int r = launcher_pick_folder(title, folder, sizeof folder);
  if (r == LAUNCHER_PICK_CANCELLED) return;
  if (r == LAUNCHER_PICK_CHOSEN) return launcher_apply_pick(m, kind, folder);
  open_browser(m, kind, title, NULL, 0, NULL, 0, 1);
}

// ---- sizes shared with the tests ----

namespace {
float save_section_extra(launcher_model *m, const launcher_theme *th, float width);

// As launcher_game_picture_height, with `extra` more rows under the picture (the save
// folder's problem): those stay in view before the picture keeps its usual least height.
float picture_height(const launcher_model *m, float avail, float extra) {
  const bool disc = m->console && m->console->is_disc;
  float fixed = (disc ? 318.0f : 198.0f) + extra;
  if (launcher_model_disc_count(m) >= 2) fixed += 62.0f;
  if (m->has_save_path) fixed += 140.0f;
  if (m->password_text_path && m->password_text_path[0]) fixed += 96.0f;
  if (m->msu1_patch_offer) fixed += 198.0f;
  // A ROM with a problem has a second status line (of about two lines of text).
  char status[64], detail[8];
  launcher_media_status(m, status, sizeof status, detail, sizeof detail);
  const float problem = !disc && detail[0] ? 40.0f : 0.0f;
  fixed += problem;
  float h = avail - fixed;
  const float least = extra > 0.0f ? 96.0f : 248.0f;
  h = h < least ? least : h > 368.0f ? 368.0f : h;
  // The browse button, a new player's first action, stays in view under the picture: the
  // status line, the facts and the button.
  const float below = 160.0f + problem;
  if (!disc && h > avail - below) h = avail - below;
  return h < 96.0f ? 96.0f : h;
}
}  // namespace

float launcher_game_picture_height(const launcher_model *m, float avail) { return picture_height(m, avail, 0.0f); }

void launcher_browse_label(launcher_model *m, char *out, size_t size) {
  const char *noun = m->media_noun && m->media_noun[0] ? m->media_noun : "ROM";
  const int number = launcher_model_disc_number(m, launcher_model_disc_selected(m));
  if (launcher_model_disc_count(m) >= 2 && number >= 1)
    snprintf(out, size, "%s %s %d", launcher_i18n_text("Browse For"), launcher_i18n_text(noun), number);
  else
    snprintf(out, size, "%s %s", launcher_i18n_text("Browse For"), launcher_i18n_text(noun));
  if (m->sbi_wanted) {
    const size_t n = strlen(out);
    if (n < size) snprintf(out + n, size - n, "%s", " / SBI");
  }
}

int launcher_controller_columns(int players, float width, float gap, float *card_width) {
  const int p = clampi(players, 1, 8);
  int c = (int)((gap + width) / (gap + 300.0f));
  c = clampi(c, 1, p);
  float w = (width - gap * (float)(c - 1)) / (float)c;
  if (w < 1.0f) w = width;
  if (card_width) *card_width = w;
  return c;
}

// Player 1's seat in netplay: the running match's, else the lobby member's whose name is ours
// (its place in the list when it reports no seat), else the first.
int launcher_controller_local_seat(const launcher_model *m) {
  const launcher_netplay_service *s = m ? m->netplay_service : NULL;
  if (!s) return 0;
  if (s->get_match) {
    launcher_netplay_match match;
    memset(&match, 0, sizeof match);
    if (s->get_match(s->context, &match) && match.session[0] && match.local_seat >= 0)
      return match.local_seat;
  }
  char name[sizeof m->settings.player_name];
  snprintf(name, sizeof name, "%.*s", (int)sizeof name - 1, m->settings.player_name);
  if (!name[0] && s->get_player_name) {
    const char *own = s->get_player_name(s->context);
    snprintf(name, sizeof name, "%s", own ? own : "");
  }
  if (!name[0] || !s->member_count || !s->get_member) return 0;
  const int n = s->member_count(s->context);
  for (int i = 0; i < n; i++) {
    launcher_lobby_member mem;
    memset(&mem, 0, sizeof mem);
    if (!s->get_member(s->context, i, &mem)) continue;
    mem.name[sizeof mem.name - 1] = 0;
    if (strcmp(mem.name, name) == 0) return mem.seat >= 0 ? mem.seat : i;
  }
  return 0;
}

void launcher_media_status(const launcher_model *m, char *status, size_t status_size, char *detail,
                           size_t detail_size) {
  if (detail && detail_size) detail[0] = 0;
  if (!status || !status_size) return;
  const char *noun = m && m->media_noun && m->media_noun[0] ? m->media_noun : "ROM";
  if (!m || !m->media_selected) {
    snprintf(status, status_size, "No %s loaded", noun);
    return;
  }
  if (launcher_model_rom_verified(m)) {
    snprintf(status, status_size, "%s verified", noun);
    return;
  }
  // The command line judges a ROM file by the same rule (base/rom_file.h).
  const HovraRomFile file = HovraRomFileJudge(m->media_path);
  const bool want = detail && detail_size;
  switch (file.kind) {
    case HOVRA_ROM_FILE_MISSING:
      snprintf(status, status_size, "%s file missing", noun);
      if (want) snprintf(detail, detail_size, "No file at %s", m->media_path);
      break;
    case HOVRA_ROM_FILE_UNREADABLE:
    case HOVRA_ROM_FILE_FOLDER:
    case HOVRA_ROM_FILE_NOT_REGULAR:
      snprintf(status, status_size, "%s file cannot be read", noun);
      if (want)
        snprintf(detail, detail_size, "%s: %s", m->media_path,
                 file.kind == HOVRA_ROM_FILE_FOLDER        ? "a folder, not a file"
                 : file.kind == HOVRA_ROM_FILE_NOT_REGULAR ? "not a regular file"
                                                           : strerror(file.error));
      break;
    case HOVRA_ROM_FILE_EMPTY: snprintf(status, status_size, "%s file is empty", noun); break;
    case HOVRA_ROM_FILE_TOO_LARGE:
      snprintf(status, status_size, "%s file too large", noun);
      if (want)
        snprintf(detail, detail_size, "%.2f MB (%lld Mbit); at most %.2f MB (%d Mbit)",
                 (double)file.size / 1048576.0, (long long)(file.size / 131072),
                 (double)LAUNCHER_CARD_MAX_ROM_BYTES / 1048576.0, LAUNCHER_CARD_MAX_ROM_BYTES / 131072);
      break;
    case HOVRA_ROM_FILE_OK: snprintf(status, status_size, "Not the supported %s", noun); break;
  }
}

const char *launcher_player_device_status(const launcher_model *m, int player, int *present) {
  int there = 0;
  const char *text = "not assigned";
  if (m && player >= 0 && player < LAUNCHER_MAX_PLAYERS) {
    const int32_t src = m->settings.player_source[player];
    if (src == 1) {
      text = "keyboard";
      there = 1;
    } else if (src == 2) {
      const int32_t id = m->pad_instance_ids[player];
      const char *guid = m->settings.pad_guid[player];
      for (int i = 0; i < g_launcher_pad_count && i < 8 && !there; i++) {
        const launcher_pad_snapshot &pad = g_launcher_pads[i];
        if (id) there = pad.instance_id == id;
        else there = !guid[0] || strcmp(pad.guid, guid) == 0;
      }
      text = there ? "connected" : "not attached";
    }
  }
  if (present) *present = there;
  return text;
}

#if defined(HOVRA_HAVE_IMGUI)

namespace {
using launcher_ui::v4;
ImU32 u32(const launcher_color &c) { return ImGui::GetColorU32(v4(c)); }

void draw_cartridge(const launcher_theme *th, float W, float H) {
  float bw = 0.72f * H;
  if (bw > W) bw = W;
  const float x0 = ImGui::GetCursorScreenPos().x + (W - bw) / 2.0f;
  const float y0 = ImGui::GetCursorScreenPos().y;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x0 + bw, y0 + H), u32(th->frame_bg), 6.0f);
  dl->AddRect(ImVec2(x0, y0), ImVec2(x0 + bw, y0 + H), u32(th->border), 6.0f, 0, 1.0f);
  const float A = 0.52f * bw, B = 1.04f * A;
  const float l = x0 + (bw - A) / 2.0f, t = y0 + (H - B) / 2.0f;
  dl->AddRectFilled(ImVec2(l, t), ImVec2(l + A, t + B), u32(th->highlight_strong), 0.1f * A);
  for (float f : {0.2f, 0.44f, 0.68f})
    dl->AddRectFilled(ImVec2(l + f * A, t - 0.05f * B), ImVec2(l + f * A + 0.12f * A, t + 0.1f * B),
                      u32(th->highlight), 0.03f * A);
  dl->AddRectFilled(ImVec2(l + 0.16f * A, t + 0.3f * B), ImVec2(l + A - 0.16f * A, t + B - 0.16f * B),
                    u32(th->card_bg), 0.04f * A);
  ImGui::Dummy(ImVec2(W, H));
}

void draw_picture(launcher_model *m, const launcher_theme *th, float W, float H) {
  const launcher_texture &t = g_launcher_textures[LAUNCHER_TEX_BOXART];
  if (t.id == 0 || t.width < 1 || t.height < 1) {
    draw_cartridge(th, W, H);
    return;
  }
  (void)m;
  const float by_height = H / (float)t.height * (float)t.width;
  const bool width_smaller = W < by_height;
  const float dw = width_smaller ? W : by_height;
  const float dh = width_smaller ? W / (float)t.width * (float)t.height : H;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (W - dw) / 2.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  dl->AddImageRounded((ImTextureID)(intptr_t)t.id, at, ImVec2(at.x + dw, at.y + dh), ImVec2(0, 0),
                      ImVec2(1, 1), IM_COL32_WHITE, 4.0f);
  dl->AddRect(at, ImVec2(at.x + dw, at.y + dh), u32(th->border), 4.0f, 0, 1.0f);
  ImGui::Dummy(ImVec2(dw, dh));
}

void status_line(launcher_model *m, const launcher_theme *th, float W) {
  const int verified = launcher_model_rom_verified(m);
  char status[64], detail[LAUNCHER_PATH_SIZE + 64];
  launcher_media_status(m, status, sizeof status, detail, sizeof detail);
  const float L = ImGui::GetTextLineHeight();
  const float indent = (W - (L + 6.0f + ImGui::CalcTextSize(status).x)) / 2.0f;
  if (indent > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
  launcher_verdict_mark(verified, th);
  ImGui::SameLine(0.0f, 6.0f);
  ImGui::TextColored(v4(verified ? th->good : th->warn), "%s", status);
  // The detail on one line whatever the card's width (a wrapped one grows and shrinks with a
  // scroll bar and can keep the card too tall): a long one keeps its most telling part, the
  // end of a path (the file's name) or the start of the size line (the file's own size), and
  // shows the whole text when hovered.
  if (detail[0]) {
    char shown[LAUNCHER_PATH_SIZE + 64];
    const bool size_line = strstr(status, "too large") != NULL;
    if (size_line) launcher_shorten_end(detail, shown, sizeof shown, ImGui::GetContentRegionAvail().x);
    else launcher_ellipsize(detail, shown, sizeof shown, ImGui::GetContentRegionAvail().x);
    ImGui::TextColored(v4(th->text_dim), "%s", shown);
    if (strcmp(shown, detail) != 0 && ImGui::IsItemHovered()) launcher_wrapped_tooltip(detail);
  }
}

void msu1_offer(launcher_model *m, const launcher_theme *th, float W) {
  ImGui::Dummy(ImVec2(0, 10));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, v4(th->frame_bg));
  ImGui::PushStyleColor(ImGuiCol_Border, v4(th->warn));
  ImGui::BeginChild("msu1_patch_block", ImVec2(W, 0),
                    ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::TextColored(v4(th->warn), "%s", launcher_i18n_text("MSU-1 patch available"));
  ImGui::PushStyleColor(ImGuiCol_Text, v4(th->text_dim));
  ImGui::TextWrapped("%s", m->msu1_patch_note && m->msu1_patch_note[0]
                               ? m->msu1_patch_note
                               : "An MSU-1 patch exists for this game. Patch a copy beside your "
                                 "ROM (the original is never modified)?");
  ImGui::PopStyleColor();
  ImGui::Dummy(ImVec2(0, 8));
  const float iw = ImGui::GetContentRegionAvail().x;
  if (ImGui::Button(launcher_i18n_text("Patch ROM"), ImVec2(iw, 32))) launcher_model_apply_msu1_patch(m);
  ImGui::Dummy(ImVec2(0, th->pad_small));
  if (ImGui::Button(launcher_i18n_text("Skip (Play Unpatched)"), ImVec2(iw, 32)))
    launcher_model_skip_msu1_patch(m);
  ImGui::EndChild();
  ImGui::PopStyleColor(2);
}
}  // namespace

void launcher_panel_game_draw(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  // The picture is sized by the room the card's column has, not by the card's own height of
  // the last frame (which a card fitting its content would feed back from any earlier size).
  const float room = ImGui::GetContentRegionAvail().y - 2.0f * ImGui::GetStyle().WindowPadding.y;
  if (g_launcher_game_card_fill) ImGui::BeginChild("game", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened);
  else ImGui::BeginChild("game", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
  const float W = ImGui::GetContentRegionAvail().x;
  const bool disc = m->console && m->console->is_disc;
  // With the save folder's problem (or its line on a row of its own) under it, the picture
  // also gives way to what the card drew under it the last frame, which does not depend on the
  // picture's height: the problem stays in view without a scroll bar. The picture shrinks down
  // to 48 points and is left out where even that is too tall; where leaving it out does not
  // make room either, it keeps 96 points and the card scrolls.
  static float below_picture = 0.0f;
  const float extra = save_section_extra(m, th, W);
  float picture = picture_height(m, room, extra);
  const float free = room - below_picture;
  if (extra > 0.0f && below_picture > 0.0f && picture > free) picture = free >= 48.0f ? free : free >= 0.0f ? 0.0f : 96.0f;
  if (picture > 0.0f) draw_picture(m, th, W, picture);
  const float picture_end = ImGui::GetCursorPosY();
  ImGui::Dummy(ImVec2(0, 10));
  const char *noun = m->media_noun && m->media_noun[0] ? m->media_noun : "ROM";
  if (disc) launcher_disc_selection(m, th, W);
  else status_line(m, th, W);
  ImGui::Dummy(ImVec2(0, 10));
  if (ImGui::BeginTable("meta", 2, ImGuiTableFlags_SizingStretchProp)) {
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76.0f);
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
    // A value wider than its column keeps its start and ends in "..."; the file's row shows the
    // whole path when hovered.
    auto row = [&](const char *k, const char *v, const char *tip) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextColored(v4(th->text_dim), "%s", launcher_i18n_text(k));
      ImGui::TableNextColumn();
      char shown[160];
      launcher_shorten_end(v, shown, sizeof shown, ImGui::GetContentRegionAvail().x);
      ImGui::TextUnformatted(shown);
      if (tip && tip[0] && ImGui::IsItemHovered()) launcher_wrapped_tooltip(tip);
    };
    if (!disc && launcher_model_rom_verified(m) && m->region && m->region[0]) row("Region", m->region, NULL);
    row("File", m->media_file_name, m->media_selected ? m->media_path : NULL);
    ImGui::EndTable();
  }
  ImGui::Dummy(ImVec2(0, 12));
  char label[48];
  launcher_browse_label(m, label, sizeof label);
  if (ImGui::Button(label, ImVec2(W, 34))) {
    char title[64];
    const int number = launcher_model_disc_number(m, launcher_model_disc_selected(m));
    if (launcher_model_disc_count(m) >= 1 && number >= 1)
      snprintf(title, sizeof title, "Select %s %d", noun, number);
    else
      snprintf(title, sizeof title, "Select %s%s", noun, m->sbi_wanted ? " / SBI" : "");
    const launcher_console_desc *c = m->console;
    if (c && c->file_patterns && c->file_pattern_count > 0)
      launcher_request_file(m, 0, title, c->file_patterns, c->file_pattern_count, c->file_type_label, 0);
    else
      launcher_request_file(m, 0, title, NULL, 0, NULL, 0);
  }
  // The setup wizard over the card shows its own messages.
  if (m->message[0] && !m->setup_open) {
    ImGui::PushStyleColor(ImGuiCol_Text, v4(th->warn));
    ImGui::TextWrapped("%s", m->message);
    ImGui::PopStyleColor();
  }
  if (m->msu1_patch_offer == 1) msu1_offer(m, th, W);
  if (m->has_save_path || (m->password_text_path && m->password_text_path[0]) ||
      (m->password_record_path && m->password_record_path[0])) {
    ImGui::Dummy(ImVec2(0, 8));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddLine(at, ImVec2(at.x + W, at.y), u32(th->border), 1.0f);
    ImGui::Dummy(ImVec2(W, 1));
    ImGui::Dummy(ImVec2(0, 6));
    launcher_save_section(m, th);
  }
  below_picture = ImGui::GetCursorPosY() - picture_end;
  ImGui::EndChild();
}

void launcher_disc_selection(launcher_model *m, const launcher_theme *th, float width) {
  if (!m || !th) return;
  const char *text;
  launcher_color colour;
  int icon;
  if (!m->media_selected) text = "No disc selected", colour = th->text_dim, icon = LAUNCHER_TEX_VERDICT_NONE;
  else if (m->disc_state == 1) text = "Disc verified", colour = th->good, icon = LAUNCHER_TEX_VERDICT_OK;
  else if (m->disc_state == 2)
    text = "Disc verified (warnings)", colour = th->warn, icon = LAUNCHER_TEX_VERDICT_WARN;
  else if (m->disc_state == 3)
    text = "Disc verification failed", colour = {0.945f, 0.322f, 0.322f, 1.0f}, icon = LAUNCHER_TEX_VERDICT_BAD;
  else text = "Disc not recognized", colour = th->warn, icon = LAUNCHER_TEX_VERDICT_NONE;
  text = launcher_i18n_text(text);
  const launcher_texture &t = g_launcher_textures[icon];
  const float ih = 1.35f * ImGui::GetTextLineHeight();
  const bool has_icon = t.id != 0 && t.height >= 1;
  const float iw = has_icon ? ih * (float)t.width / (float)t.height : ih;
  const float indent = (width - (iw + 6.0f + ImGui::CalcTextSize(text).x)) / 2.0f;
  if (indent > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
  if (has_icon) ImGui::Image((ImTextureID)(intptr_t)t.id, ImVec2(iw, ih), ImVec2(0, 0), ImVec2(1, 1));
  else if (m->media_selected) launcher_verdict_mark(m->disc_state == 1, th);
  else ImGui::Dummy(ImVec2(ih, ih));
  ImGui::SameLine(0.0f, 6.0f);
  ImGui::TextColored(v4(colour), "%s", text);
  ImGui::Dummy(ImVec2(0, 8));
  const int count = launcher_model_disc_count(m);
  if (count > 1) {
    ImGui::TextColored(v4(th->text_dim), "%s", launcher_i18n_text("Disc Selection"));
    ImGui::Dummy(ImVec2(0, 4));
    const int sel = launcher_model_disc_selected(m);
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##disc_selection", sel >= 0 ? launcher_model_disc_label(m, sel) : "")) {
      for (int i = 0; i < count; i++) {
        ImGui::PushID(i);
        if (ImGui::Selectable(launcher_model_disc_label(m, i), i == sel)) launcher_model_select_disc(m, i);
        if (i == sel) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    ImGui::Dummy(ImVec2(0, 10));
  }
  if (ImGui::BeginTable("verdict_checklist", 3)) {
    float kw = ImGui::CalcTextSize(launcher_i18n_text("ISO header")).x + 18.0f;
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, kw > 96 ? kw : 96);
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, 28);
    const char *dash = "-";
    const bool sel = m->media_selected != 0;
    if (sel) {
      launcher_checklist_row("Serial", m->disc_serial[0] ? m->disc_serial : dash, th, 1, m->disc_serial[0] != 0);
      launcher_checklist_row("Region", m->disc_region[0] ? m->disc_region : dash, th, 1, m->disc_region[0] != 0);
      launcher_checklist_row("ISO header", m->disc_header_ok ? "OK" : "Mismatch", th, 1, m->disc_header_ok);
    } else {
      launcher_checklist_row("Serial", dash, th, 0, 0);
      launcher_checklist_row("Region", dash, th, 0, 0);
      launcher_checklist_row("ISO header", dash, th, 0, 0);
    }
    const char *sbi = !sel ? dash : m->disc_sbi_state == 2 ? "OK" : m->disc_sbi_state == 1 ? "Missing" : "N/A";
    launcher_checklist_row("SBI File", sbi, th, sel && m->disc_sbi_state != 0, m->disc_sbi_state == 2);
    if (sel && m->netplay_enabled) {
      char n[16];
      if (m->disc_track_count > 0) {
        snprintf(n, sizeof n, "%d", m->disc_track_count);
        launcher_checklist_row("Tracks", n, th, 1, m->disc_tracks_ok);
      } else if (m->disc_note[0]) {
        launcher_checklist_row("Tracks", dash, th, 1, m->disc_tracks_ok);
      }
    }
    ImGui::EndTable();
  }
  if (m->media_selected && m->netplay_enabled && m->disc_note[0] && !m->disc_tracks_ok) {
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextColored(v4(th->warn), "%s", m->disc_note);
    ImGui::PopTextWrapPos();
  }
}

// ---- save section ----

namespace {
bool g_password_editing;
char g_password_edit[128];
bool g_clear_asked;  // "Clear" was pressed; the question is open until answered
// What keeps the save folder from taking a save, checked once per folder (the check writes a
// probe): the folder it was checked for and the host's message ("" when it can).
char g_folder_checked[4200];
char g_folder_problem[1024];

const char *save_folder_problem(launcher_model *m) {
  if (!m->save_ops->folder_problem) return "";
  const char *folder = m->save_ops->folder();
  if (!g_folder_check_done || strcmp(folder, g_folder_checked) != 0) {
    launcher_copy_text(g_folder_checked, sizeof g_folder_checked, folder);
    g_folder_check_done = true;
    if (!m->save_ops->folder_problem(g_folder_problem, sizeof g_folder_problem)) g_folder_problem[0] = 0;
  }
  return g_folder_problem;
}

// "Folder: " and the folder within width: whole where it fits, else the label, "..." and the
// longest end of the folder that starts at a '/' ("Folder: .../Hovra/my saves"); true when at
// least its last component is whole. Else the label and the end of the last component.
bool shorten_folder(const char *lead, const char *folder, char *out, size_t size, float width) {
  snprintf(out, size, "%s%s", lead, folder);
  if (ImGui::CalcTextSize(out).x <= width) return true;
  for (const char *p = strchr(folder, '/'); p && p[1]; p = strchr(p + 1, '/')) {
    snprintf(out, size, "%s...%s", lead, p);
    if (ImGui::CalcTextSize(out).x <= width) return true;
  }
  const char *last = strrchr(folder, '/');
  char end[4200];
  const float room = width - ImGui::CalcTextSize(lead).x;
  launcher_ellipsize(last && last[1] ? last + 1 : folder, end, sizeof end, room > 1.0f ? room : 1.0f);
  snprintf(out, size, "%s%s", lead, end);
  return false;
}

// The save folder's line: its text, and whether it goes beside Browse and Default (lw wide)
// or, where even the label and the folder's last component do not fit there, on a line of its
// own above them (avail wide).
const char *folder_text(launcher_model *m) {
  return m->save_ops->folder_is_default() ? "Default" : m->save_ops->folder();
}

bool folder_line(launcher_model *m, float lw, float avail, char *out, size_t size) {
  if (shorten_folder("Folder: ", folder_text(m), out, size, lw)) return true;
  shorten_folder("Folder: ", folder_text(m), out, size, avail);
  return false;
}

// What keeps the save folder from taking a save, as the card tells it: the host's reason (or,
// for a folder that is gone, that it is unavailable), then what the player can do about it
// with the buttons beside the folder. "" when nothing is wrong.
const char *folder_problem_told(launcher_model *m) {
  static char told[1400];
  const char *problem = save_folder_problem(m);
  char gone[1100];
  if (!problem[0] && !m->save_ops->folder_available()) {
    snprintf(gone, sizeof gone, "The save folder %.1000s is unavailable.", m->save_ops->folder());
    problem = gone;
  }
  if (!problem[0]) return "";
  snprintf(told, sizeof told, "%s %s", problem,
           m->save_ops->folder_is_default() ? "Press Browse to choose another folder."
                                            : "Press Browse to choose another folder or Default to use the default one.");
  return told;
}

// The save section's height beyond its usual rows in a card `width` wide: the folder's line on
// a line of its own and the folder's problem, so that the card can keep them in view.
float save_section_extra(launcher_model *m, const launcher_theme *th, float width) {
  if (!m->has_save_path) return 0.0f;
  const ImGuiStyle &style = ImGui::GetStyle();
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(th->gap, style.FramePadding.y));
  float bw = 84.0f;
  for (const char *b : {"Import", "Clear", "Browse", "Default"}) bw = launcher_button_width(b, bw);
  ImGui::PopStyleVar();
  char shown[4200];
  float extra = folder_line(m, width - 2.0f * bw - 2.0f * th->gap, width, shown, sizeof shown)
                    ? 0.0f
                    : 30.0f + style.ItemSpacing.y;
  const char *problem = folder_problem_told(m);
  if (problem[0]) extra += ImGui::CalcTextSize(problem, NULL, false, width).y + style.ItemSpacing.y;
  return extra;
}

// What the question before Clear says: the host's account of what Clear will remove and where
// the copy stays, taken when Clear is pressed.
char g_clear_told[kSaveMessageMax];

void ask_clear(launcher_model *m) {
  g_clear_asked = true;
  judge_by_card_rom(m);
  if (m->save_ops->describe_clear) {
    m->save_ops->describe_clear(g_clear_told, sizeof g_clear_told);
  } else {
    launcher_copy_text(g_clear_told, sizeof g_clear_told,
                       "The save is removed at once. A copy stays in the save folder: save.srm.bak, or a recovery copy "
                       "when the save does not load cleanly or no verified ROM of the game can check it. Import brings "
                       "a copy back.");
  }
}

// The question Clear asks before the save goes: Delete (or Enter) clears, Cancel (or Escape)
// keeps it. A key that was already down when the question appeared answers nothing.
void clear_question(launcher_model *m) {
  const char *title = "Delete the current save?";
  if (g_clear_asked && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(title, NULL, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
  ImGui::TextWrapped("%s", g_clear_told);
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  const bool keys = !ImGui::IsWindowAppearing();
  bool yes = ImGui::Button("Delete", ImVec2(120, 0));
  ImGui::SameLine();
  const bool no = ImGui::Button("Cancel", ImVec2(120, 0)) || (keys && ImGui::IsKeyPressed(ImGuiKey_Escape, false));
  yes = yes || (keys && (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)));
  if (no || yes || !g_clear_asked) {
    g_clear_asked = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
  if (!yes || no) return;
  judge_by_card_rom(m);
  char msg[kSaveMessageMax];
  if (!m->save_ops->clear_save(msg, sizeof msg)) launcher_show_message_box(LAUNCHER_BOX_ERROR, "Cannot clear save", msg);
  else if (msg[0]) launcher_show_message_box(LAUNCHER_BOX_INFO, "Save cleared", msg);
}
}  // namespace

void launcher_save_section(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  const float gap = th->gap;
  const bool password = (m->password_text_path && m->password_text_path[0]) ||
                        (m->password_record_path && m->password_record_path[0]);
  if (password) {
    const char *label = m->password_record_path && m->password_record_path[0] &&
                                m->password_record_label && m->password_record_label[0]
                            ? m->password_record_label
                        : m->password_text_label && m->password_text_label[0] ? m->password_text_label
                                                                               : "Password";
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(v4(th->text_dim), "%s", label);
    ImGui::SameLine(0.0f, th->gap_large);
    if (g_password_editing) {
      float w = ImGui::GetContentRegionAvail().x - 168.0f - 2.0f * gap;
      ImGui::SetNextItemWidth(w > 80 ? w : 80);
      ImGui::InputText("##pwedit", g_password_edit, sizeof g_password_edit);
      ImGui::SameLine(0.0f, gap);
      if (ImGui::Button("Save", ImVec2(84, 30))) {
        launcher_model_password_commit(m, g_password_edit);
        g_password_editing = false;
      }
      ImGui::SameLine(0.0f, gap);
      if (ImGui::Button("Cancel", ImVec2(84, 30))) g_password_editing = false;
    } else {
      const float x = ImGui::GetCursorPosX(), avail = ImGui::GetContentRegionAvail().x;
      if (m->password_text[0]) ImGui::TextUnformatted(m->password_text);
      else ImGui::TextColored(v4(th->text_dim), "%s", "(Not set)");
      ImGui::SameLine(x + avail - 84.0f);
      if (ImGui::Button("Edit", ImVec2(84, 30))) {
        launcher_copy_text(g_password_edit, sizeof g_password_edit, m->password_text);
        g_password_editing = true;
      }
    }
    if (!m->has_save_path) return;
    ImGui::Dummy(ImVec2(0, 4));
  }
  if (!m->has_save_path) return;
  char msg[1024];
  const bool exists = launcher_save_file_exists(m->save_path) != 0;
  // Compact buttons, one width for both rows, wide enough for the longest label.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(gap, ImGui::GetStyle().FramePadding.y));
  float bw = 84.0f;
  for (const char *b : {"Import", "Clear", "Browse", "Default"}) bw = launcher_button_width(b, bw);
  const float buttons = 2.0f * bw + gap;
  const float x = ImGui::GetCursorPosX(), avail = ImGui::GetContentRegionAvail().x;
  const char *title = launcher_i18n_text("Save");
  const float value_x = ImGui::CalcTextSize(title).x + th->label_gap;
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(v4(th->text_dim), "%s", title);
  // The save's name, or "no save yet", between the title and the buttons; on a line of its own
  // under them where it does not fit there.
  const char *status = exists ? launcher_path_file_name(m->save_path) : launcher_i18n_text("no save yet");
  const float room = avail - value_x - buttons - gap;
  // Decided by the card's width without its scroll bar: a scroll bar left from another window
  // size must not keep the name on a row of its own, which keeps the card too tall.
  const float bar = ImGui::GetScrollMaxY() > 0.0f ? ImGui::GetStyle().ScrollbarSize : 0.0f;
  const bool beside = ImGui::CalcTextSize(status).x <= room + bar;
  auto draw_status = [&](float width) {
    char shown[160];
    launcher_shorten_end(status, shown, sizeof shown, width);
    ImGui::AlignTextToFramePadding();
    if (exists) ImGui::TextUnformatted(shown);
    else ImGui::TextColored(v4(th->text_dim), "%s", shown);
  };
  if (beside) {
    ImGui::SameLine(x + value_x);
    draw_status(room);
  }
  ImGui::SameLine(x + avail - buttons);
  if (ImGui::Button("Import", ImVec2(bw, 30))) {
    // Every file is offered: the backup (save.srm.bak) and the recovery copies
    // (save.srm.recovery-N) too. The host judges what a file holds, whatever its name.
    launcher_request_file(m, 4, "Import SRAM save", NULL, 0, NULL, 0);
  }
  ImGui::SameLine(0.0f, gap);
  ImGui::BeginDisabled(!exists);
  if (ImGui::Button("Clear", ImVec2(bw, 30))) ask_clear(m);
  ImGui::EndDisabled();
  clear_question(m);
  if (!beside) {
    ImGui::SetCursorPosX(x + value_x);
    draw_status(avail - value_x);
  }
  ImGui::Dummy(ImVec2(0, 5));
  const float lw = avail - buttons - gap;
  char shown[4200];
  // Decided by the card's width without its scroll bar, as the save's name is.
  const bool folder_beside = folder_line(m, lw + bar, avail + bar, shown, sizeof shown);
  shorten_folder("Folder: ", folder_text(m), shown, sizeof shown, folder_beside ? lw : avail);
  ImGui::BeginChild("save_folder_label", ImVec2(folder_beside ? (lw > 1 ? lw : 1) : avail, 30), ImGuiChildFlags_NavFlattened,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::AlignTextToFramePadding();
  // A long folder keeps its label and last components, the part that names it; a folder that
  // is gone is drawn in the warning colour, its reason told under the buttons.
  if (m->save_ops->folder_available()) ImGui::TextDisabled("%s", shown);
  else ImGui::TextColored(v4(th->warn), "%s", shown);
  ImGui::EndChild();
  if (ImGui::IsItemHovered()) launcher_wrapped_tooltip(m->save_ops->folder());
  if (folder_beside) ImGui::SameLine(0.0f, gap);
  else ImGui::SetCursorPosX(x + avail - buttons);
  if (ImGui::Button("Browse##savefolder", ImVec2(bw, 30)))
    launcher_request_folder(m, 5, "Select Hovra save folder");
  ImGui::SameLine(0.0f, gap);
  ImGui::BeginDisabled(m->save_ops->folder_is_default() != 0);
  if (ImGui::Button("Default##savefolder", ImVec2(bw, 30))) {
    g_folder_check_done = false;
    if (!m->save_ops->select_folder("", msg, sizeof msg))
      launcher_show_message_box(LAUNCHER_BOX_ERROR, "Cannot reset save folder", msg);
  }
  ImGui::EndDisabled();
  ImGui::PopStyleVar();
  // A folder that cannot take a save is told here, before the game's first save would fail.
  const char *problem = folder_problem_told(m);
  if (problem[0]) {
    ImGui::PushStyleColor(ImGuiCol_Text, v4(th->warn));
    ImGui::TextWrapped("%s", problem);
    ImGui::PopStyleColor();
  }
}

// ---- controller card ----

void launcher_panel_controller_draw(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  if (m->controller_card_hidden & 1) return;
  const int P = clampi(launcher_model_visible_player_count(m), 1, 8);
  const float g = th->label_gap;
  float w = 0;
  const int C = launcher_controller_columns(P, ImGui::GetContentRegionAvail().x, g, &w);
  const launcher_console_desc *c = m->console;
  for (int i = 0; i < P; i++) {
    if (i > 0) {
      if (i % C == 0) ImGui::Dummy(ImVec2(0, g));
      else ImGui::SameLine(0.0f, g);
    }
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    char id[24];
    snprintf(id, sizeof id, "pc%d", i);
    ImGui::BeginChild(id, ImVec2(w, 0), ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
    snprintf(id, sizeof id, "player%d", i);
    ImGui::BeginChild(id, ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
    ImGui::PushID(i);
    char title[40];
    if (i == 0 && m->netplay_enabled)
      snprintf(title, sizeof title, "%s %d / %s", launcher_i18n_text("PLAYER"),
               launcher_controller_local_seat(m) + 1, launcher_i18n_text("NETPLAY"));
    else
      snprintf(title, sizeof title, "%s %d", launcher_i18n_text("PLAYER"), i + 1);
    launcher_card_header(title);
    const int32_t src = m->settings.player_source[i];
    const int32_t mode = m->settings.pad_mode[i];
    const bool has_list = c && c->pad_mode_count > 0 && c->pad_modes;
    int tex = LAUNCHER_TEX_PAD;
    if (c && c->pad_analog_picture && c->pad_analog_picture[0]) {
      if (src == 1 && !has_list) tex = LAUNCHER_TEX_PAD_DIGITAL;
      else tex = mode == 2 ? LAUNCHER_TEX_PAD_DIGITAL : LAUNCHER_TEX_PAD_ANALOG;
    }
    launcher_centered_image(&g_launcher_textures[tex], 120, 78, ImGui::GetContentRegionAvail().x);
    ImGui::Dummy(ImVec2(0, 6));
    if (m->pad_modes_enabled && m->pad_mode_per_player) {
      int ids[8];
      const char *labels[8];
      int n = 0;
      if (has_list) {
        for (int k = 0; k < c->pad_mode_count && n < 8; k++, n++)
          ids[n] = c->pad_modes[k].id, labels[n] = c->pad_modes[k].label ? c->pad_modes[k].label : "";
      } else {
        ids[0] = 1, labels[0] = "Analog", ids[1] = 2, labels[1] = "D-Pad", n = 2;
      }
      const float bw = (ImGui::GetContentRegionAvail().x - 4.0f * (float)(n - 1)) / (float)n;
      for (int k = 0; k < n; k++) {
        if (k) ImGui::SameLine(0.0f, 4.0f);
        ImGui::PushID(k + 100);
        ImGui::PushStyleColor(ImGuiCol_Button, v4(ids[k] == mode ? th->highlight : th->panel_fill));
        const bool disabled = src == 1 && !has_list && ids[k] == 1;
        ImGui::BeginDisabled(disabled);
        if (ImGui::Button(launcher_i18n_text(labels[k]), ImVec2(bw, 28)))
          launcher_model_set_pad_mode(m, i, ids[k]);
        ImGui::EndDisabled();
        ImGui::PopStyleColor();
        ImGui::PopID();
      }
      ImGui::Dummy(ImVec2(0, 6));
    }
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    if (ImGui::BeginCombo("##src", launcher_i18n_text(launcher_model_player_src_label(m, i)))) {
      launcher_source_items(m, i);
      ImGui::EndCombo();
    }
    ImGui::Dummy(ImVec2(0, 4));
    const float half = (ImGui::GetContentRegionAvail().x - th->gap) / 2.0f;
    const float row_y = ImGui::GetCursorPosY();
    if (ImGui::Button(launcher_i18n_text("Configure"), ImVec2(half, 32))) launcher_model_open_config(m, i);
    ImGui::SameLine(0.0f, th->gap);
    int there = 0;
    const char *status = launcher_i18n_text(launcher_player_device_status(m, i, &there));
    const bool connected = there != 0;
    const float L = ImGui::GetTextLineHeight();
    const float indent = (half - (ImGui::CalcTextSize(status).x + 18.0f)) / 2.0f;
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + (indent > 0 ? indent : 0), row_y + (32.0f - L) / 2.0f));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList *dl = ImGui::GetWindowDrawList();
    if (connected) dl->AddCircleFilled(ImVec2(at.x + 5, at.y + L / 2), 5.0f, u32(th->good));
    else dl->AddCircle(ImVec2(at.x + 5, at.y + L / 2), 5.0f, u32(th->text_dim), 0, 1.5f);
    ImGui::Dummy(ImVec2(10, L));
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::TextColored(v4(connected ? th->good : th->text_dim), "%s", status);
    ImGui::PopID();
    ImGui::EndChild();
    ImGui::EndChild();
    ImGui::PopStyleColor();
  }
}

void launcher_panel_input_draw(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  ImGui::BeginChild("input", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
  launcher_card_header("INPUT");
  bool any = false;
  auto tip = [](const char *text) {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) {
      ImGui::BeginTooltip();
      ImGui::PushTextWrapPos(320.0f);
      ImGui::TextUnformatted(text);
      ImGui::PopTextWrapPos();
      ImGui::EndTooltip();
    }
  };
  if (launcher_model_multitap_available(m)) {
    bool on = m->settings.multitap != 0;
    if (ImGui::Checkbox("Multitap", &on) && on != (m->settings.multitap != 0)) m->settings.multitap = on;
    tip("Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native "
        "controller ports. Netplay lobbies with 3 or more players always use multitap.");
    any = true;
  }
  if (launcher_model_multitap_analog_available(m)) {
    if (any) ImGui::Dummy(ImVec2(0, th->gap));
    bool on = m->settings.multitap_analog != 0;
    if (ImGui::Checkbox("Multitap analog (hack)", &on)) m->settings.multitap_analog = on;
    tip("Allow DualShock sticks on multitap tap seats (not faithful - many titles expect "
        "digital taps). Saved to game.toml / settings. Netplay hosts can enforce this for the lobby.");
    any = true;
  }
  if (launcher_model_virtual_stylus_available(m)) {
    if (any) ImGui::Dummy(ImVec2(0, th->gap));
    bool on = m->settings.virtual_stylus >= 0;
    if (ImGui::Checkbox("Virtual Stylus", &on)) m->settings.virtual_stylus = on ? 1 : -1;
  }
  ImGui::EndChild();
}

#else

void launcher_panel_game_draw(launcher_model *, const launcher_theme *) {}
void launcher_disc_selection(launcher_model *, const launcher_theme *, float) {}
void launcher_save_section(launcher_model *, const launcher_theme *) {}
void launcher_panel_controller_draw(launcher_model *, const launcher_theme *) {}
void launcher_panel_input_draw(launcher_model *, const launcher_theme *) {}

#endif
