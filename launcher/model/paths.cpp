// BIOS status, the one-line media path files (rom.cfg, disc.cfg, bios.cfg) and the memory-card
// information.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/fileio.h"
#include "launcher/model/launcher_model.h"

namespace {

// Gives 1 only when the file opens for reading, and closes it at once. A null or empty path gives
// 0 without any file-system call.
int file_opens(const char *path) {
  if (!path || !path[0]) return 0;
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  fclose(f);
  return 1;
}

// The user's path for disc i wins, then the set's default, then "" when that default is null. The
// caller keeps i below disc_count.
const char *disc_path_of(const launcher_model *m, int i) {
  if (m->disc_paths[i][0]) return m->disc_paths[i];
  const char *p = m->disc_set[i].default_path;
  return p ? p : "";
}

// With the applied marker cleared, launcher_restore_bios_after_job returns at once until a new
// switch is applied.
void clear_switch_state(launcher_model *m) {
  m->bios_switch_confirm_open = 0;
  m->bios_switch_applied = 0;
  m->pending_bios_path[0] = 0;
}

// Write results are ignored, so one failed file does not stop the others. An empty value removes
// its file.
void write_three(const char *dir, const char *media, const char *disc, const char *bios) {
  launcher_write_line_file(dir, "rom.cfg", media);
  launcher_write_line_file(dir, "disc.cfg", disc);
  launcher_write_line_file(dir, "bios.cfg", bios);
}

}  // namespace

// Every flag and the status text start cleared, so each early return leaves the BIOS not ready
// unless its branch says otherwise. Without a probe, a set path is judged only by whether it
// opens.
void launcher_model_refresh_bios_status(launcher_model *m) {
  if (!m) return;
  m->bios_ready = m->bios_flag = m->bios_not_in_build = 0;
  m->bios_status[0] = 0;
  if (!m->bios_required) {
    m->bios_ready = 1;
    return;
  }
  const char *path = m->settings.bios_path;
  launcher_bios_answer answer;
  memset(&answer, 0, sizeof answer);
  if (path[0]) {
    if (!m->bios_probe) {
      if (file_opens(path))
        m->bios_ready = 1;
      else
        launcher_copy_text(m->bios_status, sizeof m->bios_status, "BIOS file not found.");
      return;
    }
    if (!m->bios_probe(path, &answer)) {
      launcher_copy_text(m->bios_status, sizeof m->bios_status, "BIOS verification failed.");
      return;
    }
    // Terminates the probe's message in case it filled the buffer, so the copy stops inside it.
    answer.message[sizeof answer.message - 1] = 0;
    m->bios_ready = answer.usable ? 1 : 0;
    m->bios_flag = answer.flag ? 1 : 0;
    m->bios_not_in_build = answer.not_in_build ? 1 : 0;
    launcher_copy_text(m->bios_status, sizeof m->bios_status, answer.message);
    return;
  }
  // No path: the built-in OpenBIOS.
  if (!m->bios_probe) {
    m->bios_ready = 1;
    launcher_copy_text(m->bios_status, sizeof m->bios_status, "Using OpenBIOS.");
    return;
  }
  // The built-in BIOS is probed with an empty path. bios_not_in_build stays 0 on this branch.
  if (!m->bios_probe("", &answer)) {
    launcher_copy_text(m->bios_status, sizeof m->bios_status, "BIOS verification failed.");
    return;
  }
  answer.message[sizeof answer.message - 1] = 0;
  m->bios_ready = answer.usable ? 1 : 0;
  m->bios_flag = answer.flag ? 1 : 0;
  // An empty message leaves the status empty when the BIOS is unusable, and shows the OpenBIOS
  // text when it is usable.
  if (answer.message[0])
    launcher_copy_text(m->bios_status, sizeof m->bios_status, answer.message);
  else if (m->bios_ready)
    launcher_copy_text(m->bios_status, sizeof m->bios_status, "Using OpenBIOS.");
}

// realpath makes the path absolute when it resolves; otherwise the text is kept as given. The
// intermediate copy keeps source and destination apart when path points into settings.bios_path. A
// manual choice cancels any BIOS switch.
void launcher_model_set_bios_path(launcher_model *m, const char *path) {
  if (!m) return;
  char resolved[PATH_MAX];
  const char *chosen = path ? path : "";
  if (chosen[0] && realpath(chosen, resolved)) chosen = resolved;
  char copy[LAUNCHER_PATH_SIZE];
  launcher_copy_text(copy, sizeof copy, chosen);
  launcher_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, copy);
  clear_switch_state(m);
  launcher_model_refresh_bios_status(m);
  launcher_persist_media_paths(m);
}

// Acts only after an applied switch. Clearing the switch state afterwards makes a second call do
// nothing.
void launcher_restore_bios_after_job(launcher_model *m) {
  if (!m || !m->bios_switch_applied) return;
  launcher_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, m->previous_bios_path);
  clear_switch_state(m);
  launcher_model_refresh_bios_status(m);
  launcher_persist_media_paths(m);
}

// "/opt/emu" and "rom.cfg" give "/opt/emu/rom.cfg", written through "/opt/emu/rom.cfg.tmp". A
// directory already ending in '/' or '\\' gets no extra slash, and an empty one leaves the name
// relative. Paths of 1100 bytes or more give 0.
int launcher_write_line_file(const char *directory, const char *name, const char *value) {
  if (!name || !name[0]) return 0;
  std::string path;
  if (directory && directory[0]) {
    path = directory;
    char last = path.back();
    if (last != '/' && last != '\\') path += '/';
  }
  path += name;
  if (path.size() >= 1100) return 0;
  // An empty value removes the file, and a file that is already absent counts as success.
  if (!value || !value[0]) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return 1;
    return 0;
  }
  std::string line = std::string(value) + "\n";
  std::string temp = path + ".tmp";
  return HovraFileReplace(path.c_str(), temp.c_str(), line.data(), line.size(), nullptr) ? 1 : 0;
}

// When set, launcher_executable_dir returns it instead of reading /proc. An empty override makes
// that call fail.
const char *g_launcher_executable_dir_override = nullptr;

// Keeps what stands before the last '/' of /proc/self/exe: "/usr/bin/emu" gives "/usr/bin", and
// "/emu" gives "/". The buffer holds "" after any failure.
int launcher_executable_dir(char *buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (g_launcher_executable_dir_override) {
    size_t len = strlen(g_launcher_executable_dir_override);
    if (len == 0 || len >= size) return 0;
    memcpy(buffer, g_launcher_executable_dir_override, len + 1);
    return 1;
  }
  char exe[4096];
  // readlink writes no terminator, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 0;
  exe[n] = 0;
  char *slash = strrchr(exe, '/');
  if (!slash) return 0;
  size_t len = (size_t)(slash - exe);
  if (len == 0) len = 1;  // the executable sits in "/"
  if (len >= size) return 0;
  memcpy(buffer, exe, len);
  buffer[len] = 0;
  return 1;
}

// bios.cfg is written only when a BIOS is required and set; otherwise it is removed. The three
// files go to the current directory, the executable's directory and the relaunch directory, and
// then at most one callback reports the change.
void launcher_persist_media_paths(launcher_model *m) {
  if (!m) return;
  const char *media = m->media_path[0] ? m->media_path : nullptr;
  const char *bios = (m->bios_required && m->settings.bios_path[0]) ? m->settings.bios_path
                                                                    : nullptr;
  const int multi = m->disc_set && m->disc_count > 1;

  std::string disc_list;
  const char *disc = media;
  // disc.cfg lists one disc per line only when at least one disc opens and the list is under 4160
  // bytes. Otherwise it gets the media path.
  if (multi) {
    int present = 0;
    for (int i = 0; i < m->disc_count; i++) {
      const char *p = disc_path_of(m, i);
      if (i) disc_list += '\n';
      disc_list += p;
      if (file_opens(p)) present = 1;
    }
    if (present && disc_list.size() < 4160) disc = disc_list.c_str();
  }

  write_three("", media, disc, bios);
  char exe_dir[1024];
  if (launcher_executable_dir(exe_dir, sizeof exe_dir)) write_three(exe_dir, media, disc, bios);
  if (m->relaunch_path[0]) {
    const char *cut = nullptr;
    for (const char *p = m->relaunch_path; *p; p++)
      if (*p == '/' || *p == '\\') cut = p;
    // A separator at the very start, as in "/emu", gives length 0, and that write is skipped.
    if (cut) {
      size_t len = (size_t)(cut - m->relaunch_path);
      if (len >= 1 && len <= 1023) {
        std::string dir(m->relaunch_path, len);
        write_three(dir.c_str(), media, disc, bios);
      }
    }
  }

  if (multi && m->disc_set_changed) {
    const char *paths[LAUNCHER_MAX_DISCS];
    int count = m->disc_count < LAUNCHER_MAX_DISCS ? m->disc_count : LAUNCHER_MAX_DISCS;
    for (int i = 0; i < count; i++) paths[i] = disc_path_of(m, i);
    m->disc_set_changed(m->media_callback_user, paths, count, bios ? bios : "");
  } else if (m->media_paths_changed) {
    m->media_paths_changed(m->media_callback_user, media ? media : "", bios ? bios : "");
  }
}

// Valid and formatted are cleared first, so any early return leaves the slot invalid. The old
// block mask is left as it was.
void launcher_model_refresh_memcard_info(launcher_model *m, int slot) {
  if (!m || slot < 0 || slot > 1) return;
  m->memcard_info_valid[slot] = 0;
  m->memcard_formatted[slot] = 0;
  const char *path = m->settings.memcard_path[slot];
  if (!m->memcard_info_probe || !path[0]) return;
  launcher_memcard_answer answer;
  memset(&answer, 0, sizeof answer);
  if (!m->memcard_info_probe(path, &answer)) return;
  uint16_t mask = 0;
  // Bit b marks block b as used, so blocks 0 and 2 in use give 0x0005.
  for (int b = 0; b < 15; b++)
    if (answer.block_used[b]) mask |= (uint16_t)(1u << b);
  m->memcard_block_mask[slot] = mask;
  m->memcard_formatted[slot] = answer.formatted ? 1 : 0;
  m->memcard_info_valid[slot] = 1;
}
