// The launcher's own file browser, for when no desktop file dialog can be shown: a folder field
// with Up and Home, the folder's entries (folders first, files filtered by the request's
// patterns), a file field, "Use selected file" and "Cancel".
#include <dirent.h>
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

launcher_picker_state g_launcher_picker = {0, 0, 0, 0, 0, "", "", "", "", {}, 0, "", -1};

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
  if (kind == 4) return "Select an existing battery save (.srm / .sav).";
  return "Select an existing file matching this game's file types.";
}

}  // namespace

void launcher_picker_reset(void) {
  memset(&g_launcher_picker, 0, sizeof g_launcher_picker);
  g_launcher_picker.pending_disc_slot = -1;
}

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

int launcher_picker_list(const char *folder, launcher_picker_entry *entries, int capacity) {
  DIR *d = folder && folder[0] ? opendir(folder) : NULL;
  if (!d) return -1;
  std::vector<launcher_picker_entry> found;
  std::string base = folder;
  if (base.back() != '/') base += '/';
  while (dirent *e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    launcher_picker_entry entry;
    const std::string full = base + e->d_name;
    if (full.size() >= sizeof entry.path) continue;
    struct stat st;
    if (stat(full.c_str(), &st) != 0) continue;
    entry.is_folder = S_ISDIR(st.st_mode) ? 1 : 0;
    copy(entry.path, sizeof entry.path, full.c_str());
    if (!entry.is_folder && (g_launcher_picker.picker_folder || !launcher_picker_filter_entry(entry.path)))
      continue;
    found.push_back(entry);
  }
  closedir(d);
  std::sort(found.begin(), found.end(), [](const launcher_picker_entry &a, const launcher_picker_entry &b) {
    return launcher_picker_entry_less(&a, &b) != 0;
  });
  int n = 0;
  for (const launcher_picker_entry &e : found) {
    if (n >= capacity) break;
    entries[n++] = e;
  }
  return n;
}

int launcher_picker_use_selected(launcher_model *m) {
  launcher_picker_state &s = g_launcher_picker;
  if (s.picker_folder) {
    if (!is_dir(s.picker_directory)) {
      copy(s.picker_message, sizeof s.picker_message, kNoFolder);
      return 0;
    }
    s.picker_open = 0;
    launcher_apply_pick(m, s.picker_kind, s.picker_directory);
    return 1;
  }
  if (!is_file(s.picker_selected) || !launcher_picker_filter_entry(s.picker_selected)) {
    copy(s.picker_message, sizeof s.picker_message, complaint_of(s.picker_kind));
    return 0;
  }
  s.picker_open = 0;
  launcher_apply_pick(m, s.picker_kind, s.picker_selected);
  return 1;
}

void launcher_picker_enter_folder(void) {
  launcher_picker_state &s = g_launcher_picker;
  if (is_dir(s.picker_directory)) s.picker_message[0] = 0;
  else copy(s.picker_message, sizeof s.picker_message, kNoFolder);
}

void launcher_picker_set_folder(const char *folder) {
  launcher_picker_state &s = g_launcher_picker;
  std::string d = folder ? folder : "";
  if (!d.empty() && d[0] != '/') {
    char cwd[1024];
    if (getcwd(cwd, sizeof cwd)) {
      std::string base = cwd;
      // "." and "./x" name the current folder and x in it.
      while (d.compare(0, 2, "./") == 0) d.erase(0, 2);
      if (d == ".") d.clear();
      d = d.empty() ? base : (base.back() == '/' ? base : base + "/") + d;
    }
  }
  copy(s.picker_directory, sizeof s.picker_directory, d.c_str());
}

void launcher_picker_up(void) {
  launcher_picker_state &s = g_launcher_picker;
  // A folder typed as a relative name has its parents too.
  if (s.picker_directory[0] && s.picker_directory[0] != '/') {
    char folder[sizeof s.picker_directory];
    copy(folder, sizeof folder, s.picker_directory);
    launcher_picker_set_folder(folder);
  }
  const std::string parent = parent_of(s.picker_directory);
  if (parent.empty()) return;
  copy(s.picker_directory, sizeof s.picker_directory, parent.c_str());
  s.picker_selected[0] = s.picker_message[0] = 0;
}

void launcher_picker_home(void) {
  launcher_picker_state &s = g_launcher_picker;
  const char *home = getenv("HOME");
  if (!home) return;
  copy(s.picker_directory, sizeof s.picker_directory, home);
  s.picker_selected[0] = s.picker_message[0] = 0;
}

int launcher_backend_str_ieq(const char *a, const char *b) {
  if (!b) return 0;
  if (!a) a = "";
  for (; *a && *b; a++, b++)
    if (lower((unsigned char)*a) != lower((unsigned char)*b)) return 0;
  return *a == *b;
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

  static launcher_picker_entry entries[512];
  const int n = launcher_picker_list(s.picker_directory, entries, 512);
  if (n < 0 && !s.picker_message[0]) copy(s.picker_message, sizeof s.picker_message, "Unable to open this folder.");
  ImGui::BeginChild("##builtin_picker_entries", ImVec2(0, 300), ImGuiChildFlags_Borders);
  for (int i = 0; i < n; i++) {
    const launcher_picker_entry &e = entries[i];
    char label[1200];
    snprintf(label, sizeof label, "%s%s##%s", e.is_folder ? "[Folder] " : "", base_name(e.path), e.path);
    const bool selected = !e.is_folder && strcmp(e.path, s.picker_selected) == 0;
    if (ImGui::Selectable(label, selected)) {
      if (e.is_folder) {
        copy(s.picker_directory, sizeof s.picker_directory, e.path);
        s.picker_selected[0] = 0;
      } else {
        copy(s.picker_selected, sizeof s.picker_selected, e.path);
      }
      s.picker_message[0] = 0;
    }
  }
  ImGui::EndChild();

  if (!s.picker_folder) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(launcher_i18n_text("File"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    if (s.picker_focus_file) {
      ImGui::SetKeyboardFocusHere();
      s.picker_focus_file = 0;
    }
    ImGui::InputText("##builtin_picker_selected", s.picker_selected, sizeof s.picker_selected);
  }
  if (s.picker_message[0])
    ImGui::TextColored(ImVec4(th->warn.r, th->warn.g, th->warn.b, th->warn.a), "%s", s.picker_message);
  ImGui::Dummy(ImVec2(0, 6));
  const char *use = launcher_i18n_text(s.picker_folder ? "Use this folder" : "Use selected file");
  if (ImGui::Button(use, ImVec2(launcher_button_width(use, 180), 34))) {
    if (launcher_picker_use_selected(m) && close_dialog) ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  const char *cancel = launcher_i18n_text("Cancel");
  if (ImGui::Button(cancel, ImVec2(launcher_button_width(cancel, 110), 34))) {
    s.picker_open = 0;
    if (close_dialog) ImGui::CloseCurrentPopup();
  }
}

#else

void launcher_link_with_tooltip(const char *, const char *) {}
void launcher_builtin_picker(launcher_model *, const launcher_theme *, int) {}

#endif
