// The desktop's file dialogs behind blocking calls.
#include <string.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "launcher/platform/launcher_platform.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL.h>
#endif

namespace {

// Warning text that launcher_try_pick_file shows, under the dialog's title, when the chosen path
// fails launcher_pick_pattern_accepts.
const char kRejected[] =
    "That file type is not allowed for this picker.\n"
    "Please choose a file matching the filter (for PlayStation discs, select the .cue sheet).";

// One running dialog. The back end may answer from another thread.
struct Pending {
  // Guards failed, early and path, which on_done writes and run_dialog reads once done is seen.
  std::mutex lock;
  // Stored only after the lock is released, so once run_dialog reads 1 the other fields are final.
  std::atomic<int> done{0};
  int failed = 0;
  // Set to 1 by run_dialog only for the span of the ops->show call, then cleared under the lock.
  int inside_show = 0;  // the answer came before show returned
  // Snapshot of inside_show taken by on_done: 1 means the back end answered before show returned,
  // which run_dialog reads as the dialog never having appeared.
  int early = 0;
  std::string path;
};

// A NULL path is stored as an empty string, which run_dialog turns into a cancel unless the failed
// flag says otherwise.
void on_done(void *user, const char *path, int failed) {
  Pending *p = (Pending *)user;
  {
    std::lock_guard<std::mutex> g(p->lock);
    p->failed = failed;
    p->early = p->inside_show;
    p->path = path ? path : "";
  }
  p->done.store(1);
}

// ASCII only: bytes outside 'A'..'Z', non-ASCII ones included, come back unchanged.
int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Lengths are compared first, so the loop can stop on a's terminator without b running past its
// own.
int same_ignoring_case(const char *a, const char *b) {
  if (strlen(a) != strlen(b)) return 0;
  for (; *a; a++, b++)
    if (lower((unsigned char)*a) != lower((unsigned char)*b)) return 0;
  return 1;
}

// Runs one dialog to its end; LAUNCHER_PICK_* result, the path in *out.
int run_dialog(int kind, const char *title, const char *const *patterns, int count,
               const char *filter_name, std::string *out) {
  // Read once, so the same back end both shows the dialog and pumps for its answer.
  const launcher_dialog_ops *ops = g_launcher_dialog_ops;
  // Only the built-in SDL back end is checked for a display; a replaced back end is always tried.
  if (ops == &kLauncherSdlDialogs && !launcher_native_file_picker_available())
    return LAUNCHER_PICK_UNAVAILABLE;
  // Freed at the end of run_dialog, only after done has been observed.
  Pending *p = new Pending;
  p->inside_show = 1;
  // A negative count reaches the back end as 0.
  ops->show(kind, title, patterns, count < 0 ? 0 : count, filter_name, on_done, p);
  {
    std::lock_guard<std::mutex> g(p->lock);
    p->inside_show = 0;
  }
  while (!p->done.load()) ops->pump();
  int result;
  {
    std::lock_guard<std::mutex> g(p->lock);
    // Example: the non-SDL back end fails inside show, so early is 1 and the result is
    // UNAVAILABLE; a failure after show returned is a CANCELLED; success with an empty path is
    // also a cancel.
    if (p->failed) result = p->early ? LAUNCHER_PICK_UNAVAILABLE : LAUNCHER_PICK_CANCELLED;
    else if (p->path.empty()) result = LAUNCHER_PICK_CANCELLED;
    else result = LAUNCHER_PICK_CHOSEN;
    *out = p->path;
  }
  delete p;
  return result;
}

// A path cut to the buffer would name another file: one that does not fit counts as a cancel.
int copy_out(const std::string &path, char *buffer, size_t size) {
  // The size must leave room for the terminator: a 10-character path needs a size of 11, and a
  // size of 10 reads as a cancel.
  if (path.size() >= size) return LAUNCHER_PICK_CANCELLED;
  // Copies size()+1 bytes, so the string's terminating NUL comes along.
  memcpy(buffer, path.data(), path.size() + 1);
  return LAUNCHER_PICK_CHOSEN;
}

int pick(int kind, const char *title, const char *const *patterns, int count,
         const char *filter_name, char *buffer, size_t size) {
  // Checked before any dialog is shown; most public pickers then turn NO_BUFFER into a cancel.
  if (!buffer || !size) return LAUNCHER_PICK_NO_BUFFER;
  // Emptied up front, so every result but CHOSEN leaves an empty string behind.
  buffer[0] = '\0';
  std::string path;
  int r = run_dialog(kind, title, patterns, count, filter_name, &path);
  return r == LAUNCHER_PICK_CHOSEN ? copy_out(path, buffer, size) : r;
}

#if defined(HOVRA_HAVE_SDL3)

// Owns the strings that the SDL filter points into; it lives until sdl_answer deletes it.
struct SdlRequest {
  launcher_dialog_done_fn done;
  void *user;
  std::vector<std::string> patterns;
  std::string filter_name;
  std::vector<SDL_DialogFileFilter> filters;
};

// SDL passes NULL files on an error and a list whose first entry is NULL on a cancel, so a cancel
// arrives as a NULL path with failed 0; the filter index argument is ignored.
void SDLCALL sdl_answer(void *userdata, const char *const *files, int) {
  SdlRequest *r = (SdlRequest *)userdata;
  if (!files) r->done(r->user, NULL, 1);
  else r->done(r->user, files[0], 0);
  delete r;
}

void sdl_show(int kind, const char *title, const char *const *patterns, int count,
              const char *filter_name, launcher_dialog_done_fn done, void *user) {
  // The filter name is copied into the request, so the caller's string need not outlive the
  // dialog.
  SdlRequest *r = new SdlRequest{done, user, {}, filter_name ? filter_name : "Files", {}};
  // SDL's patterns are extension lists: "sfc;smc", "*" for every file.
  std::string list;
  for (int i = 0; i < count; i++) {
    const char *pat = patterns ? patterns[i] : NULL;
    if (!pat || !pat[0]) continue;
    // Example: {"*.sfc", "*.SMC", "cue"} gives "sfc;SMC"; "cue" lacks the "*." prefix and is
    // dropped, and "*" or "*.*" contributes "*".
    std::string ext = (strcmp(pat, "*") == 0 || strcmp(pat, "*.*") == 0) ? "*"
                      : strncmp(pat, "*.", 2) == 0 && pat[2]      ? std::string(pat + 2)
                                                                  : std::string();
    if (ext.empty()) continue;
    if (!list.empty()) list += ';';
    list += ext;
  }
  // Pushed even when empty so that patterns[0] exists; the filter is added only for a non-empty
  // list, and with none the filter properties are not set at all.
  r->patterns.push_back(list);
  // Points into r->filter_name and r->patterns[0], which stay put because neither changes after
  // this.
  if (!list.empty()) r->filters.push_back(SDL_DialogFileFilter{r->filter_name.c_str(),
                                                               r->patterns[0].c_str()});
  SDL_PropertiesID props = SDL_CreateProperties();
  if (!r->filters.empty()) {
    SDL_SetPointerProperty(props, SDL_PROP_FILE_DIALOG_FILTERS_POINTER, r->filters.data());
    SDL_SetNumberProperty(props, SDL_PROP_FILE_DIALOG_NFILTERS_NUMBER, (Sint64)r->filters.size());
  }
  if (title) SDL_SetStringProperty(props, SDL_PROP_FILE_DIALOG_TITLE_STRING, title);
  SDL_SetBooleanProperty(props, SDL_PROP_FILE_DIALOG_MANY_BOOLEAN, false);
  SDL_FileDialogType type = kind == LAUNCHER_DIALOG_SAVE     ? SDL_FILEDIALOG_SAVEFILE
                            : kind == LAUNCHER_DIALOG_FOLDER ? SDL_FILEDIALOG_OPENFOLDER
                                                             : SDL_FILEDIALOG_OPENFILE;
  SDL_ShowFileDialogWithProperties(type, sdl_answer, r, props);
  // The filters array itself stays owned by r until sdl_answer runs.
  SDL_DestroyProperties(props);
}

void sdl_pump(void) {
  SDL_PumpEvents();
  // The 10 ms sleep keeps run_dialog's wait loop from spinning.
  SDL_Delay(10);
}

void sdl_warn(const char *title, const char *text) { HovraMessageBox(kHovraBoxWarning, title, text, NULL); }

#else

void sdl_show(int, const char *, const char *const *, int, const char *,
              launcher_dialog_done_fn done, void *user) {
  // Without SDL3 the failure arrives inside show, so run_dialog reports LAUNCHER_PICK_UNAVAILABLE.
  done(user, NULL, 1);
}
void sdl_pump(void) {}
void sdl_warn(const char *, const char *) {}

#endif

}  // namespace

const launcher_dialog_ops kLauncherSdlDialogs = {sdl_show, sdl_pump, sdl_warn};
const launcher_dialog_ops *g_launcher_dialog_ops = &kLauncherSdlDialogs;

int launcher_native_file_picker_available(void) {
#if defined(HOVRA_HAVE_SDL3)
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
  const char *driver = SDL_GetCurrentVideoDriver();
  // The dummy and offscreen video drivers have no real display to put a dialog on.
  if (!driver || strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0) return 0;
  return 1;
#else
  return 0;
#endif
}

int launcher_pick_pattern_accepts(const char *path, const char *const *patterns, int count) {
  if (!patterns || count <= 0) return 1;
  // Only the text after the last '/' counts, so a dot in a folder name is not taken for an
  // extension.
  const char *base = path ? strrchr(path, '/') : NULL;
  base = base ? base + 1 : (path ? path : "");
  // ext is the last dot onward; a name with no dot only matches "*" or "*.*".
  const char *ext = strrchr(base, '.');
  for (int i = 0; i < count; i++) {
    const char *pat = patterns[i];
    if (!pat || !pat[0]) continue;
    if (strcmp(pat, "*") == 0 || strcmp(pat, "*.*") == 0) return 1;
    // pat+1 keeps the dot: "*.cue" against "Disc.CUE" compares ".cue" with ".CUE" and accepts it,
    // while "*.tar.gz" compares ".tar.gz" with ".gz" and fails.
    if (ext && pat[0] == '*' && pat[1] == '.' && pat[2] && same_ignoring_case(pat + 1, ext))
      return 1;
  }
  return 0;
}

int launcher_pick_rom(char *buffer, size_t size) {
  // No patterns, so the dialog has no filter.
  int r = pick(LAUNCHER_DIALOG_OPEN, "Select game file", NULL, 0, NULL, buffer, size);
  return r == LAUNCHER_PICK_NO_BUFFER ? LAUNCHER_PICK_CANCELLED : r;
}

int launcher_pick_folder(const char *title, char *buffer, size_t size) {
  int r = pick(LAUNCHER_DIALOG_FOLDER, title ? title : "Select folder", NULL, 0, NULL, buffer,
               size);
  return r == LAUNCHER_PICK_NO_BUFFER ? LAUNCHER_PICK_CANCELLED : r;
}

int launcher_try_pick_file(const char *title, const char *const *patterns, int count,
                           const char *filter_name, char *buffer, size_t size) {
  const char *shown = title && title[0] ? title : "Select file";
  int r = pick(LAUNCHER_DIALOG_OPEN, shown, patterns, count, filter_name, buffer, size);
  // buffer holds the chosen path only when r is CHOSEN, which is the only case that reaches the
  // pattern check.
  if (r != LAUNCHER_PICK_CHOSEN || launcher_pick_pattern_accepts(buffer, patterns, count))
    return r;
  g_launcher_dialog_ops->warn(shown, kRejected);
  // Cleared so that the refused path does not stay in the caller's buffer.
  buffer[0] = '\0';
  return LAUNCHER_PICK_CANCELLED;
}

int launcher_pick_file(const char *title, const char *const *patterns, int count,
                       const char *filter_name, char *buffer, size_t size) {
  int r = launcher_try_pick_file(title, patterns, count, filter_name, buffer, size);
  return r == LAUNCHER_PICK_NO_BUFFER ? LAUNCHER_PICK_CANCELLED : r;
}

int launcher_pick_save_file(const char *title, const char *const *patterns, int count,
                            const char *filter_name, char *buffer, size_t size) {
  int r = pick(LAUNCHER_DIALOG_SAVE, title ? title : "Save file", patterns, count, filter_name,
               buffer, size);
  return r == LAUNCHER_PICK_NO_BUFFER ? LAUNCHER_PICK_CANCELLED : r;
}
