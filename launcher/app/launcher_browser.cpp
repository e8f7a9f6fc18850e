// The launcher's own file browser, for when no desktop file dialog can be shown: a folder field
// with Up and Home, the folder's entries (folders first, files filtered by the request's
// patterns), a file field, "Use selected file" and "Cancel".
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_services.h"

launcher_picker_state g_launcher_picker = {0, 0, 0, 0, 0, 0, "", "", "", "", {}, 0, "", -1};

namespace {

int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

std::string lowered(const char *s) {
  std::string out = s ? s : "";
  for (char &c : out) c = (char)lower((unsigned char)c);
  return out;
}

const char *base_name(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

bool is_dir(const char *path) {
  struct stat st;
  return path && path[0] && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
bool is_file(const char *path) {
  struct stat st;
  return path && path[0] && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

void copy(char *out, size_t size, const char *text) { launcher_copy_text(out, size, text); }

// The parent of a folder text; "" for a bare name or the root itself.
std::string parent_of(const char *folder) {
  std::string d = folder ? folder : "";
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  const size_t at = d.rfind('/');
  if (at == std::string::npos || d == "/") return "";
  return at == 0 ? "/" : d.substr(0, at);
}

const char kNoFolder[] = "That folder does not exist or cannot be opened.";

const char *complaint_of(int kind) {
  if (kind == 1) return "Select an existing BIOS image (.bin / .rom).";
  if (kind == 2) return "Select an existing toolchain .zip archive.";
  return "Select an existing file matching this game's file types.";
}

// `name` and then `rest` in out, the name shortened to "..." at its end where the whole would
// not fit, so that what is said about it is never cut off.
void name_then(const char *name, const std::string &rest, char *out, size_t size) {
  std::string shown = name;
  if (size && shown.size() + rest.size() >= size) {
    size_t keep = size - 1 > rest.size() + 3 ? size - 1 - rest.size() - 3 : 0;
    while (keep > 0 && ((unsigned char)shown[keep] & 0xC0) == 0x80) keep--;  // whole characters
    shown = shown.substr(0, keep) + "...";
  }
  copy(out, size, (shown + rest).c_str());
}

// What is wrong with a save picked to import (every file is offered): nothing picked, nothing
// there, a folder, or no regular file (a pipe, a device, a socket).
void import_complaint(const char *file, char *out, size_t size) {
  if (!file || !file[0]) {
    copy(out, size, "Select the battery save to import.");
    return;
  }
  const char *name = base_name(file)[0] ? base_name(file) : file;
  struct stat st;
  if (stat(file, &st) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) name_then(name, " does not exist.", out, size);
    else name_then(name, std::string(" cannot be opened: ") + strerror(error) + ".", out, size);
  } else if (S_ISDIR(st.st_mode)) {
    name_then(name, " is a folder, not a file.", out, size);
  } else {
    name_then(name, " is not a regular file.", out, size);
  }
}

}  // namespace

int launcher_picker_filter_entry(const char *path) {
  const launcher_picker_state &s = g_launcher_picker;
  if (s.picker_pattern_count <= 0) return 1;
  const std::string name = lowered(base_name(path ? path : ""));
  for (int i = 0; i < s.picker_pattern_count && i < LAUNCHER_PICKER_PATTERNS; i++) {
    const std::string pat = lowered(s.picker_patterns[i]);
    if (pat.empty() || pat == "*" || pat == "*.*") return 1;
    if (pat[0] == '*' && pat.size() >= 2) {
      const std::string tail = pat.substr(1);
      if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
        return 1;
    } else if (name == pat) {
      return 1;
    }
  }
  return 0;
}

int launcher_picker_entry_less(const launcher_picker_entry *a, const launcher_picker_entry *b) {
  if (a->is_folder != b->is_folder) return a->is_folder ? 1 : 0;
  return lowered(base_name(a->path)) < lowered(base_name(b->path)) ? 1 : 0;
}

namespace {

// One listed entry: its full path, where its name starts, the name lower-cased (the sort key)
// and whether it is a folder.
struct Row {
  std::string path;
  std::string key;
  size_t name_at;
  bool folder;
};

// The folder the browser shows, listed once when it is entered and again when its modification
// time changes (looked at about once a second), never per frame.
struct Listing {
  std::string folder;
  bool opened = false;
  bool have_time = false;
  struct timespec mtime = {0, 0};
  double polled_at = 0.0;
  long generation = 0;  // counts the listings made
  int too_long = 0;     // entries left out: their paths are 4,160 bytes or longer
  std::vector<Row> rows;
};
Listing g_listing;
long g_fs_calls;

// What the drawn browser remembers between frames: the entry of the last click (the second
// click of a double click counts only on the same entry), the listing last shown (a new one
// scrolls to the selected file) and the complaint last shown (a new one too long for its room
// scrolls to its end, as it does when its room changes). Cleared by launcher_picker_reset.
struct View {
  std::string last_clicked;
  long shown_generation = -1;
  std::string complaint;
  float complaint_h = 0.0f;
  float around_list = 300.0f;  // the dialog's height but the list and the complaint, as last drawn
};
View g_view;

bool same_time(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool folder_time(const char *folder, struct timespec *out) {
  g_fs_calls++;
  struct stat st;
  if (!folder || !folder[0] || stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *out = st.st_mtim;
  return true;
}

// Reads a folder's entries as the browser lists them, sorted; false when it cannot be opened.
bool read_rows(const char *folder, std::vector<Row> *rows) {
  rows->clear();
  g_listing.too_long = 0;
  g_fs_calls++;
  DIR *d = folder && folder[0] ? opendir(folder) : NULL;
  if (!d) return false;
  std::string base = folder;
  if (base.back() != '/') base += '/';
  const int fd = dirfd(d);
  while (dirent *e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    Row row;
    row.path = base + e->d_name;
    if (row.path.size() >= sizeof g_launcher_picker.picker_directory) {
      g_listing.too_long++;
      continue;
    }
    // The entry's own type where the folder tells it; links and unknown types are followed.
    bool folder_entry;
    if (e->d_type == DT_DIR) folder_entry = true;
    else if (e->d_type == DT_REG) folder_entry = false;
    else {
      g_fs_calls++;
      struct stat st;
      if (fstatat(fd, e->d_name, &st, 0) != 0) continue;
      folder_entry = S_ISDIR(st.st_mode);
    }
    row.folder = folder_entry;
    row.name_at = base.size();
    if (!row.folder && (g_launcher_picker.picker_folder || !launcher_picker_filter_entry(row.path.c_str())))
      continue;
    row.key = lowered(e->d_name);
    rows->push_back(std::move(row));
  }
  closedir(d);
  std::sort(rows->begin(), rows->end(), [](const Row &a, const Row &b) {
    if (a.folder != b.folder) return a.folder;
    return a.key < b.key;
  });
  return true;
}

void list_shown_folder(double now) {
  launcher_picker_state &s = g_launcher_picker;
  g_listing.folder = s.picker_directory;
  g_listing.generation++;
  g_listing.opened = read_rows(s.picker_directory, &g_listing.rows);
  g_listing.have_time = g_listing.opened && folder_time(s.picker_directory, &g_listing.mtime);
  g_listing.polled_at = now;
  s.picker_listed = 1;
  if (!g_listing.opened && !s.picker_message[0])
    copy(s.picker_message, sizeof s.picker_message, "Unable to open this folder.");
}

// The folder typed names are taken in: the one shown, else (before it was listed) the folder
// about to be shown, else the current folder.
std::string typed_base(void) {
  const launcher_picker_state &s = g_launcher_picker;
  if (s.picker_listed && !g_listing.folder.empty()) return g_listing.folder;
  if (s.picker_directory[0] == '/' && is_dir(s.picker_directory)) return s.picker_directory;
  char cwd[sizeof s.picker_directory];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

// "a/./b/../c//" as "a/c"; a leading ".." of a relative path is kept.
std::string tidy(const std::string &path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    const std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); k++) out += (k ? "/" : "") + parts[k];
  return out.empty() ? "." : out;
}

// A typed path as it names a file: "~" and "~/x" in the home folder, an absolute path as it
// stands, anything else in `base`.
std::string resolve_text(const char *typed, const std::string &base) {
  std::string t = typed ? typed : "";
  if (t.empty()) return t;
  if (t == "~" || t.compare(0, 2, "~/") == 0) {
    const char *home = getenv("HOME");
    if (home && home[0]) return tidy(std::string(home) + "/" + t.substr(1));
    return t;
  }
  if (t[0] == '/') return tidy(t);
  if (base.empty()) return t;
  return tidy(base + "/" + t);
}

}  // namespace

void launcher_picker_reset(void) {
  memset(&g_launcher_picker, 0, sizeof g_launcher_picker);
  g_launcher_picker.pending_disc_slot = -1;
  g_view = View();
}

void launcher_picker_resolve(const char *typed, char *out, size_t size) {
  copy(out, size, resolve_text(typed, typed_base()).c_str());
}

int launcher_picker_refresh(double now) {
  launcher_picker_state &s = g_launcher_picker;
  if (!s.picker_listed) {
    list_shown_folder(now);
  } else if (now - g_listing.polled_at >= 1.0 || now < g_listing.polled_at) {
    g_listing.polled_at = now;
    struct timespec t;
    const bool have = folder_time(g_listing.folder.c_str(), &t);
    if (have != g_listing.have_time || (have && !same_time(t, g_listing.mtime))) {
      // Relist what was shown, whatever is typed in the field meanwhile.
      char typed[sizeof s.picker_directory];
      copy(typed, sizeof typed, s.picker_directory);
      copy(s.picker_directory, sizeof s.picker_directory, g_listing.folder.c_str());
      list_shown_folder(now);
      copy(s.picker_directory, sizeof s.picker_directory, typed);
    }
  }
  return g_listing.opened ? (int)g_listing.rows.size() : -1;
}

int launcher_picker_shown_count(void) { return g_listing.opened ? (int)g_listing.rows.size() : -1; }
const char *launcher_picker_shown_path(int i) {
  return i >= 0 && i < (int)g_listing.rows.size() ? g_listing.rows[(size_t)i].path.c_str() : NULL;
}
long launcher_picker_fs_calls(void) { return g_fs_calls; }

namespace {

// The folder typed in the folder field, resolved; "" when it is no folder or too long for the
// field to hold (never cut to name some other folder).
std::string typed_folder(void) {
  const launcher_picker_state &s = g_launcher_picker;
  const std::string folder = resolve_text(s.picker_directory, typed_base());
  return folder.size() < sizeof s.picker_directory && is_dir(folder.c_str()) ? folder : std::string();
}

}  // namespace

int launcher_picker_use_selected(launcher_model *m) {
  launcher_picker_state &s = g_launcher_picker;
  if (s.picker_folder) {
    const std::string folder = typed_folder();
    if (folder.empty()) {
      copy(s.picker_message, sizeof s.picker_message, kNoFolder);
      return 0;
    }
    s.picker_open = 0;
    launcher_apply_pick(m, s.picker_kind, folder.c_str());
    return 1;
  }
  // A bare name or a relative path is taken in the folder shown, the path made whole: one too
  // long for the system is told as such, never cut to name some other file.
  const std::string file = resolve_text(s.picker_selected, typed_base());
  if (!is_file(file.c_str()) || !launcher_picker_filter_entry(file.c_str())) {
    if (s.picker_kind == 4) import_complaint(file.c_str(), s.picker_message, sizeof s.picker_message);
    else copy(s.picker_message, sizeof s.picker_message, complaint_of(s.picker_kind));
    return 0;
  }
  s.picker_open = 0;
  launcher_apply_pick(m, s.picker_kind, file.c_str());
  return 1;
}

void launcher_picker_enter_folder(void) {
  launcher_picker_state &s = g_launcher_picker;
  const std::string folder = typed_folder();
  if (folder.empty()) {
    copy(s.picker_message, sizeof s.picker_message, kNoFolder);
    return;
  }
  copy(s.picker_directory, sizeof s.picker_directory, folder.c_str());
  s.picker_selected[0] = s.picker_message[0] = 0;
  s.picker_listed = 0;
}

void launcher_picker_set_folder(const char *folder) {
  launcher_picker_state &s = g_launcher_picker;
  std::string d = folder ? folder : "";
  if (!d.empty() && d[0] != '/') {
    char cwd[sizeof s.picker_directory];
    if (getcwd(cwd, sizeof cwd)) {
      std::string base = cwd;
      // "." and "./x" name the current folder and x in it.
      while (d.compare(0, 2, "./") == 0) d.erase(0, 2);
      if (d == ".") d.clear();
      d = d.empty() ? base : (base.back() == '/' ? base : base + "/") + d;
    }
  }
  copy(s.picker_directory, sizeof s.picker_directory, d.c_str());
  s.picker_selected[0] = 0;
  s.picker_listed = 0;
}

void launcher_picker_up(void) {
  launcher_picker_state &s = g_launcher_picker;
  // A folder typed as a relative name is taken in the folder shown, and has its parents too.
  const std::string parent = parent_of(resolve_text(s.picker_directory, typed_base()).c_str());
  if (parent.empty() || parent.size() >= sizeof s.picker_directory) return;
  copy(s.picker_directory, sizeof s.picker_directory, parent.c_str());
  s.picker_selected[0] = s.picker_message[0] = 0;
  s.picker_listed = 0;
}

void launcher_picker_home(void) {
  launcher_picker_state &s = g_launcher_picker;
  const char *home = getenv("HOME");
  if (!home) return;
  copy(s.picker_directory, sizeof s.picker_directory, home);
  s.picker_selected[0] = s.picker_message[0] = 0;
  s.picker_listed = 0;
}

int launcher_backend_str_ieq(const char *text, const char *other) {
  return other && launcher_str_ieq(text ? text : "", other);
}

#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL.h>
#endif

void launcher_link_with_tooltip(const char *label, const char *url) {
  if (ImGui::TextLink(label ? label : "")) {
#if defined(HOVRA_HAVE_SDL3)
    if (url && url[0]) SDL_OpenURL(url);
#endif
  }
  if (ImGui::IsItemHovered() && url) ImGui::SetTooltip("%s", url);
}

void launcher_builtin_picker(launcher_model *m, const launcher_theme *th, int close_dialog) {
  launcher_picker_state &s = g_launcher_picker;
  const ImVec4 dim(th->text_dim.r, th->text_dim.g, th->text_dim.b, th->text_dim.a);
  ImGui::TextColored(ImVec4(th->highlight.r, th->highlight.g, th->highlight.b, th->highlight.a),
                     "%s", s.picker_title);
  ImGui::TextColored(dim, "%s", "Built-in browser (no desktop file-picker service required)");
  if (s.picker_folder) ImGui::TextColored(dim, "%s", "Open the folder to use, then press Use this folder.");
  if (s.picker_description[0]) ImGui::TextColored(dim, "Showing: %s", s.picker_description);
  ImGui::Dummy(ImVec2(0, 6));

  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(launcher_i18n_text("Folder"));
  ImGui::SameLine();
  // 500 wide where the dialog has room; narrower so that Up and Home stay in view.
  const float room = ImGui::GetContentRegionAvail().x - 2.0f * (82.0f + ImGui::GetStyle().ItemSpacing.x);
  ImGui::SetNextItemWidth(room < 500.0f ? (room > 80.0f ? room : 80.0f) : 500.0f);
  if (ImGui::InputText("##builtin_picker_directory", s.picker_directory, sizeof s.picker_directory,
                       ImGuiInputTextFlags_EnterReturnsTrue))
    launcher_picker_enter_folder();
  ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Up"), ImVec2(82, 30))) launcher_picker_up();
  ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Home"), ImVec2(82, 30))) launcher_picker_home();

  const int n = launcher_picker_refresh(ImGui::GetTime());
  if (n < 0 && !s.picker_message[0]) copy(s.picker_message, sizeof s.picker_message, "Unable to open this folder.");
  // Only the rows in view are drawn. A click on a folder enters it, on a file selects it; a
  // double click on a file, or Enter on either, uses it. The second click of a double click
  // that entered a folder lands in the new folder and is not taken.
  int picked = -1;
  bool use = false;
  // The list is 300 high, less on a low window: the dialog (as tall as the window allows a
  // dialog to be) keeps the complaint and the buttons under the list in view. The complaint
  // wraps within the dialog; one taller than the room left over a list of its least height
  // scrolls in that room, shown from its end (what is said about the name).
  const float line_h = ImGui::GetTextLineHeight();
  const float told_h = s.picker_message[0]
                           ? ImGui::CalcTextSize(s.picker_message, NULL, false, ImGui::GetContentRegionAvail().x).y
                           : 0.0f;
  const float kListLeast = 120.0f;
  const float dialog_h = ImGui::GetMainViewport()->WorkSize.y - 2.0f * ImGui::GetStyle().DisplaySafeAreaPadding.y;
  float list_h = dialog_h - g_view.around_list - told_h;
  const float told_room = told_h + (list_h < kListLeast ? list_h - kListLeast : 0.0f);
  list_h = list_h > 300.0f ? 300.0f : list_h < kListLeast ? kListLeast : list_h;
  // A new listing shows the selected file, else its top.
  if (g_view.shown_generation != g_listing.generation) {
    g_view.shown_generation = g_listing.generation;
    float y = 0.0f;
    for (size_t i = 0; i < g_listing.rows.size(); i++)
      if (!g_listing.rows[i].folder && strcmp(g_listing.rows[i].path.c_str() + g_listing.rows[i].name_at, s.picker_selected) == 0) {
        y = (float)i * ImGui::GetTextLineHeightWithSpacing() - list_h / 2.0f;
        break;
      }
    ImGui::SetNextWindowScroll(ImVec2(0.0f, y > 0.0f ? y : 0.0f));
  }
  ImGui::BeginChild("##builtin_picker_entries", ImVec2(0, list_h), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened);
  ImGuiListClipper clipper;
  clipper.Begin(n > 0 ? n : 0);
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; i++) {
      const Row &e = g_listing.rows[(size_t)i];
      // The whole path is the row's identity, however long.
      const std::string label = (e.folder ? "[Folder] " : "") + e.path.substr(e.name_at) + "##" + e.path;
      // The file field holds a name in the folder shown: its row is the selected one.
      const bool selected = !e.folder && strcmp(e.path.c_str() + e.name_at, s.picker_selected) == 0;
      if (!ImGui::Selectable(label.c_str(), selected)) continue;
      const bool mouse = ImGui::IsMouseReleased(ImGuiMouseButton_Left) && ImGui::IsItemHovered();
      const bool second = mouse && ImGui::GetIO().MouseClickedLastCount[ImGuiMouseButton_Left] >= 2;
      if (second && g_view.last_clicked != e.path) continue;
      picked = i;
      use = !e.folder && (!mouse || second);
      g_view.last_clicked = e.path;
    }
  }
  ImGui::EndChild();
  if (picked >= 0) {
    const Row &e = g_listing.rows[(size_t)picked];
    if (e.folder) {
      copy(s.picker_directory, sizeof s.picker_directory, e.path.c_str());
      s.picker_selected[0] = 0;
      s.picker_listed = 0;
    } else {
      copy(s.picker_selected, sizeof s.picker_selected, e.path.c_str() + e.name_at);
    }
    s.picker_message[0] = 0;
  }
  // Entries the browser cannot hold are said to be there, not dropped without a word.
  static_assert(LAUNCHER_PICKER_PATH_MAX == 4160, "the line names the limit");
  if (g_listing.opened && g_listing.too_long > 0)
    ImGui::TextColored(dim, "%d %s not listed: %s 4,160 bytes or longer.", g_listing.too_long,
                       g_listing.too_long == 1 ? "entry is" : "entries are",
                       g_listing.too_long == 1 ? "its path is" : "their paths are");

  if (!s.picker_folder) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(launcher_i18n_text("File"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    if (s.picker_focus_file) {
      ImGui::SetKeyboardFocusHere();
      s.picker_focus_file = 0;
    }
    if (ImGui::InputText("##builtin_picker_selected", s.picker_selected, sizeof s.picker_selected,
                         ImGuiInputTextFlags_EnterReturnsTrue))
      use = true;
  }
  float told_shown = told_h;
  if (s.picker_message[0]) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(th->warn.r, th->warn.g, th->warn.b, th->warn.a));
    const bool scrolls = told_room < told_h;
    if (scrolls) {
      told_shown = told_room > 2.0f * line_h ? told_room : 2.0f * line_h;
      ImGui::BeginChild("##builtin_picker_complaint", ImVec2(0, told_shown));
    }
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(s.picker_message);
    ImGui::PopTextWrapPos();
    if (scrolls) {
      if (g_view.complaint != s.picker_message || g_view.complaint_h != told_shown) ImGui::SetScrollHereY(1.0f);
      ImGui::EndChild();
    }
    g_view.complaint = s.picker_message;
    g_view.complaint_h = told_shown;
    ImGui::PopStyleColor();
  }
  ImGui::Dummy(ImVec2(0, 6));
  const char *use_label = launcher_i18n_text(s.picker_folder ? "Use this folder" : "Use selected file");
  if (ImGui::Button(use_label, ImVec2(launcher_button_width(use_label, 180), 34))) use = true;
  if (use && launcher_picker_use_selected(m) && close_dialog) ImGui::CloseCurrentPopup();
  ImGui::SameLine();
  const char *cancel = launcher_i18n_text("Cancel");
  // Escape closes the browser as Cancel does (a first Escape in a text field only leaves it).
  if (ImGui::Button(cancel, ImVec2(launcher_button_width(cancel, 110), 34)) ||
      (s.picker_open && launcher_escape_pressed())) {
    s.picker_open = 0;
    if (close_dialog) ImGui::CloseCurrentPopup();
  }
  const ImGuiStyle &style = ImGui::GetStyle();
  g_view.around_list = ImGui::GetCursorPosY() - style.ItemSpacing.y + style.WindowPadding.y - list_h - told_shown;
}

#else

void launcher_link_with_tooltip(const char *, const char *) {}
void launcher_builtin_picker(launcher_model *, const launcher_theme *, int) {}

#endif
