// Media choice and verification, and the disc set.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/rom_hash.h"
#include "launcher/model/launcher_model.h"

namespace {

// Shown when an SBI file is chosen with no disc to pair it with or no resolver; the SBI file
// itself never becomes the media.
const char kSbiMessage[] = "Select a supported disc first, then select its matching SBI file.";
// The serial a disc console shows when nothing identifies the disc.
const char kFallbackSerial[] = "ZVZE-00001";

// ASCII-only lower-casing that does not depend on the C locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// The path must have at least four characters, so ".sbi" alone counts but "sbi" does not.
int is_sbi_path(const char *path) {
  if (!path) return 0;
  size_t n = strlen(path);
  return n > 3 && launcher_str_ieq(path + n - 4, ".sbi");
}

// Returns a pointer into path just after the last '/' or '\\', so "C:\\roms\\a.cue" gives "a.cue";
// a path ending in a separator gives "".
const char *file_name_part(const char *path) {
  const char *name = path;
  for (const char *p = path; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

// Lower-cased file-name part up to its last '.', the whole name when it has none or starts
// with it; at most 127 characters.
std::string stem_of(const char *path) {
  // Example: "/roms/Game.Disc1.BIN" gives "game.disc1"; ".cue" has its dot at the start of the
  // name, so it stays ".cue".
  const char *name = file_name_part(path ? path : "");
  const char *dot = strrchr(name, '.');
  size_t n = (dot && dot != name) ? (size_t)(dot - name) : strlen(name);
  if (n > 127) n = 127;
  std::string s(name, n);
  for (char &c : s) c = lower(c);
  return s;
}

// Opens for reading without waiting on a pipe or device that has no writer yet.
int open_for_reading(const char *path) {
  if (!path || !path[0]) return -1;
  // O_CLOEXEC keeps the descriptor from being inherited by child processes.
  return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

int file_opens(const char *path) {
  int fd = open_for_reading(path);
  if (fd < 0) return 0;
  close(fd);
  return 1;
}

// Every public disc function checks through this before it touches disc_set or disc_paths.
int disc_in_range(const launcher_model *m, int i) {
  return m && m->disc_set && i >= 0 && i < m->disc_count;
}

const char *disc_default_path(const launcher_model *m, int i) {
  // Precondition: the caller has already checked i with disc_in_range.
  const char *p = m->disc_set[i].default_path;
  return p ? p : "";
}

// Located path, else default path, else "".
const char *disc_path_of(const launcher_model *m, int i) {
  if (m->disc_paths[i][0]) return m->disc_paths[i];
  return disc_default_path(m, i);
}

int disc_number_of(const launcher_model *m, int i) {
  int n = m->disc_set[i].number;
  // An entry with number 0 or less takes its position plus one, so entry 0 becomes disc 1.
  return n < 1 ? i + 1 : n;
}

// True when the entry's first 40 characters equal the lower-case hex text (entry letters
// lower-cased) and the entry ends right after them.
int sha1_entry_matches(const char *entry, const char *hex) {
  // hex is media_sha1_hex, 40 lower-case characters. An entry "A1B2…" matches "a1b2…"; an entry
  // with anything after its 40th character does not.
  if (!entry) return 0;
  for (int i = 0; i < 40; i++) {
    if (!entry[i] || lower(entry[i]) != hex[i]) return 0;
  }
  return entry[40] == 0;
}

// Hashes the bytes of a non-disc media file after its copier or iNES header.
void check_digests(launcher_model *m, const uint8_t *data, size_t size) {
  size_t skip = 0;
  // A size that is 512 over a multiple of 1024 has a copier header: 262656 = 256 × 1024 + 512
  // skips 512 bytes. An iNES signature overrides this and skips only 16.
  if (size % 1024 == 512) skip = 512;
  if (size > 16 && memcmp(data, "NES\x1a", 4) == 0) skip = 16;
  const uint8_t *body = data + skip;
  size_t length = size - skip;

  uint32_t crc = panekit_crc32_compute(body, length);
  // A CRC counts only when one is declared; otherwise crc32_matched stays 0.
  m->crc32_matched = (m->crc32_declared && crc == m->expected_crc32) ? 1 : 0;

  uint8_t sha256[32];
  panekit_sha256_compute(body, length, sha256);
  // sha1_matched is not cleared here; launcher_model_set_rom clears all three flags before
  // read_media runs.
  m->sha256_matched = 0;
  if (m->sha256_list) {
    for (uint64_t i = 0; i < m->sha256_count; i++) {
      if (memcmp(m->sha256_list[i], sha256, 32) == 0) {
        m->sha256_matched = 1;
        break;
      }
    }
  }

  // The SHA-1 text is filled only when a list exists, so media_sha1_hex otherwise stays as set_rom
  // cleared it.
  if (m->sha1_count && m->sha1_hex_list) {
    uint8_t sha1[20];
    panekit_sha1_compute(body, length, sha1);
    panekit_sha1_hex(sha1, m->media_sha1_hex);
    for (uint64_t i = 0; i < m->sha1_count; i++) {
      if (sha1_entry_matches(m->sha1_hex_list[i], m->media_sha1_hex)) {
        m->sha1_matched = 1;
        break;
      }
    }
  }
}

// Size label and digests of the selected file. Only regular files count: a folder or a device
// opens on some systems but has no size to show.
void read_media(launcher_model *m) {
  int fd = open_for_reading(m->media_path);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    close(fd);
    return;
  }
  long long size = (long long)st.st_size;
  // Example: 1048576 bytes gives "1.00 MB (8 Mbit)", since 131072 bytes is one megabit.
  snprintf(m->media_size_label, sizeof m->media_size_label, "%.2f MB (%ld Mbit)",
           (double)size / 1048576.0, (long)(size / 131072));
  // Disc images are never read; a file too large for any cartridge is not read either: its
  // checks are skipped, as when the memory cannot be had.
  if ((m->console && m->console->is_disc) || size > LAUNCHER_MAX_HASHED_MEDIA) {
    close(fd);
    return;
  }
  // The whole file is read into memory; if the allocation fails, the checks are skipped and every
  // matched flag stays 0.
  uint8_t *data = (uint8_t *)malloc((size_t)size);
  if (data) {
    size_t got = 0;
    while (got < (size_t)size) {
      ssize_t n = read(fd, data + got, (size_t)size - got);
      // A read interrupted by a signal is retried; an error or early end of file stops the loop,
      // and the digests are taken only after a full read.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += (size_t)n;
    }
    if (got == (size_t)size) check_digests(m, data, (size_t)size);
    free(data);
  }
  close(fd);
}

void tie_to_disc_set(launcher_model *m) {
  // Without a disc set the selection is -1 and the saved disc number is 0.
  if (m->disc_count < 1 || !m->disc_set) {
    m->selected_disc = -1;
    m->settings.selected_disc_number = 0;
    return;
  }
  // The unsigned compare also catches a negative selection: -1 becomes 0xFFFFFFFF and resets to 0.
  if ((uint32_t)m->selected_disc >= (uint32_t)m->disc_count) m->selected_disc = 0;
  if (m->media_selected) {
    std::string media_stem = stem_of(m->media_path);
    int match = -1;
    // The first disc in order wins. For each disc an equal path is tested first, then an equal
    // stem; for example, "/dl/Game (Disc 2).bin" matches "/roms/game (disc 2).cue".
    for (int i = 0; i < m->disc_count && match < 0; i++) {
      const char *p = disc_path_of(m, i);
      if (!p[0]) continue;
      if (strcmp(p, m->media_path) == 0) match = i;
      else if (!media_stem.empty() && stem_of(p) == media_stem) match = i;
    }
    // With no match, the chosen file becomes the located path of the current disc, so a file
    // picked by hand is assigned to that disc.
    if (match >= 0)
      m->selected_disc = match;
    else
      launcher_copy_text(m->disc_paths[m->selected_disc], LAUNCHER_PATH_SIZE, m->media_path);
  }
  m->settings.selected_disc_number = disc_number_of(m, m->selected_disc);
}

void identify_disc(launcher_model *m) {
  // Everything is cleared first so nothing from the previous disc survives when identification
  // fails.
  memset(m->disc_serial, 0, sizeof m->disc_serial);
  memset(m->disc_region, 0, sizeof m->disc_region);
  m->disc_header_ok = 0;
  m->disc_state = 0;
  m->disc_track_count = 0;
  m->disc_tracks_ok = 0;
  memset(m->disc_netplay_id, 0, sizeof m->disc_netplay_id);
  memset(m->disc_note, 0, sizeof m->disc_note);
  m->disc_sbi_state = 0;

  launcher_disc_identity id;
  memset(&id, 0, sizeof id);
  int ok = 0;
  // The probe reads the media path; the console hook is tried only when the probe is missing or
  // fails. m->console is non-null here because the only caller checks is_disc first.
  if (m->disc_identity_probe && m->media_selected) ok = m->disc_identity_probe(m->media_path, &id);
  if (!ok && m->console->identity_hook) {
    memset(&id, 0, sizeof id);
    ok = m->console->identity_hook(m, &id);
  }
  if (ok) {
    // The identity texts come from outside, so each is cut at its last byte before copying.
    id.serial[sizeof id.serial - 1] = 0;
    id.region[sizeof id.region - 1] = 0;
    id.netplay_id[sizeof id.netplay_id - 1] = 0;
    id.note[sizeof id.note - 1] = 0;
    launcher_copy_text(m->disc_serial, sizeof m->disc_serial, id.serial);
    launcher_copy_text(m->disc_region, sizeof m->disc_region, id.region);
    m->disc_header_ok = id.header_ok ? 1 : 0;
    m->disc_state = id.state;
    m->disc_track_count = id.track_count;
    m->disc_tracks_ok = id.tracks_ok;
    m->disc_sbi_state = id.sbi_state;
    launcher_copy_text(m->disc_netplay_id, sizeof m->disc_netplay_id, id.netplay_id);
    launcher_copy_text(m->disc_note, sizeof m->disc_note, id.note);
    return;
  }
  // The fallback leaves disc_netplay_id empty, so launcher_model_netplay_disc_ok refuses such a
  // disc.
  if (m->media_selected) {
    launcher_copy_text(m->disc_serial, sizeof m->disc_serial, kFallbackSerial);
    launcher_copy_text(m->disc_region, sizeof m->disc_region,
                       (m->region && m->region[0]) ? m->region : "NTSC-U");
    m->disc_header_ok = 1;
    m->disc_state = 1;
  }
}

}  // namespace

void launcher_model_set_rom(launcher_model *m, const char *path) {
  if (!m) return;
  // An SBI file is never made the media; the resolver may turn it into a disc path, which is then
  // selected through a recursive call.
  if (is_sbi_path(path)) {
    m->message[0] = 0;
    if (m->media_selected && m->sbi_resolver) {
      char resolved[LAUNCHER_PATH_SIZE];
      memset(resolved, 0, sizeof resolved);
      if (m->sbi_resolver(m->media_path, path, resolved, sizeof resolved, m->message,
                          sizeof m->message)) {
        resolved[sizeof resolved - 1] = 0;
        m->message[sizeof m->message - 1] = 0;
        // A resolver answering with another SBI file would send us round forever.
        if (!is_sbi_path(resolved)) launcher_model_set_rom(m, resolved);
      }
      m->message[sizeof m->message - 1] = 0;
    } else {
      launcher_copy_text(m->message, sizeof m->message, kSbiMessage);
    }
    return;
  }

  m->message[0] = 0;
  // The path may be one of the model's own texts (a disc path, the media path itself).
  char chosen[LAUNCHER_PATH_SIZE];
  launcher_copy_text(chosen, sizeof chosen, path);
  m->media_selected = chosen[0] ? 1 : 0;
  launcher_copy_text(m->media_path, sizeof m->media_path, chosen);
  // Clearing the patch cache path makes launcher_model_effective_rom_path fall back to the new
  // media.
  m->media_sha1_hex[0] = 0;
  m->rom_patch_cache_path[0] = 0;
  m->rom_patch_cache_sha1[0] = 0;

  launcher_copy_text(m->media_file_name, sizeof m->media_file_name,
                     m->media_selected ? file_name_part(m->media_path) : "(none)");
  m->media_size_label[0] = 0;
  // The flags are reset before read_media, which sets only the matches it finds.
  m->crc32_matched = m->sha256_matched = m->sha1_matched = 0;

  if (m->media_selected) read_media(m);
  if (!m->media_size_label[0])
    launcher_copy_text(m->media_size_label, sizeof m->media_size_label, "--");

  // The disc set is updated before identify_disc, so the selected disc and its saved number follow
  // the new media.
  tie_to_disc_set(m);
  if (m->console && m->console->is_disc) identify_disc(m);

  // The offer needs a declared CRC that matched, so the patch is offered only for a verified ROM
  // and not after a dismissal.
  m->msu1_patch_offer = (m->msu1_offered && m->msu1_patch_path && m->msu1_patch_path[0] &&
                         m->media_selected && m->crc32_matched && !m->msu1_patch_dismissed)
                            ? 1
                            : 0;
}

const char *launcher_model_rom_path(const launcher_model *m) { return m ? m->media_path : ""; }

// The patched copy in the cache is used when there is one; otherwise the selected media is used.
const char *launcher_model_effective_rom_path(const launcher_model *m) {
  if (!m) return "";
  return m->rom_patch_cache_path[0] ? m->rom_patch_cache_path : m->media_path;
}

// At least one check must be declared and every declared one must match: a matching CRC with two
// unmatched SHA-256 entries gives 0.
int launcher_model_rom_verified(const launcher_model *m) {
  if (!m || !m->media_selected) return 0;
  if (!m->crc32_declared && !m->sha256_count && !m->sha1_count) return 0;
  if (m->crc32_declared && !m->crc32_matched) return 0;
  if (m->sha256_count && !m->sha256_matched) return 0;
  if (m->sha1_count && !m->sha1_matched) return 0;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Disc set

int launcher_model_disc_count(const launcher_model *m) { return m ? m->disc_count : 0; }

// A stored selection out of range is clamped to 0 or to the last disc instead of being reported as
// is.
int launcher_model_disc_selected(const launcher_model *m) {
  if (!m || m->disc_count <= 0) return -1;
  if (m->selected_disc < 0) return 0;
  if (m->selected_disc >= m->disc_count) return m->disc_count - 1;
  return m->selected_disc;
}

int launcher_model_disc_number(const launcher_model *m, int i) {
  return disc_in_range(m, i) ? disc_number_of(m, i) : 0;
}

// A generated label is written to that disc's own buffer, so it is rewritten on every call for the
// same disc.
const char *launcher_model_disc_label(launcher_model *m, int i) {
  if (!disc_in_range(m, i)) return "";
  const char *label = m->disc_set[i].label;
  if (label && label[0]) return label;
  snprintf(m->disc_label_buffers[i], sizeof m->disc_label_buffers[i], "Disc %d",
           disc_number_of(m, i));
  return m->disc_label_buffers[i];
}

const char *launcher_model_disc_path(const launcher_model *m, int i) {
  return disc_in_range(m, i) ? disc_path_of(m, i) : "";
}

void launcher_model_select_disc(launcher_model *m, int i) {
  // Choosing the disc already selected does nothing, so the media is not read again.
  if (!disc_in_range(m, i) || i == m->selected_disc) return;
  m->selected_disc = i;
  launcher_model_set_rom(m, disc_path_of(m, i));
}

void launcher_model_set_disc_path(launcher_model *m, int i, const char *path) {
  if (!disc_in_range(m, i)) return;
  char chosen[LAUNCHER_PATH_SIZE];
  launcher_copy_text(chosen, sizeof chosen, path);
  // An SBI file is sent to the resolver together with this disc's path, and the path the resolver
  // answers with is stored instead.
  if (is_sbi_path(chosen)) {
    m->message[0] = 0;
    const char *disc = disc_path_of(m, i);
    if (!disc[0] || !m->sbi_resolver) {
      launcher_copy_text(m->message, sizeof m->message, kSbiMessage);
      return;
    }
    char resolved[LAUNCHER_PATH_SIZE];
    memset(resolved, 0, sizeof resolved);
    int ok = m->sbi_resolver(disc, chosen, resolved, sizeof resolved, m->message,
                             sizeof m->message);
    m->message[sizeof m->message - 1] = 0;
    if (!ok) return;
    resolved[sizeof resolved - 1] = 0;
    launcher_copy_text(chosen, sizeof chosen, resolved);
  }
  launcher_copy_text(m->disc_paths[i], LAUNCHER_PATH_SIZE, chosen);
  // Changing the path of the selected disc also selects the new file as the media.
  if (i == m->selected_disc) launcher_model_set_rom(m, disc_path_of(m, i));
}

const char *launcher_model_disc_suggested_name(const launcher_model *m, int i) {
  if (!disc_in_range(m, i)) return "";
  return file_name_part(disc_default_path(m, i));
}

// Ready means the path opens for reading right now; nothing about the file's contents is checked.
int launcher_model_disc_ready(const launcher_model *m, int i) {
  return disc_in_range(m, i) && file_opens(disc_path_of(m, i)) ? 1 : 0;
}

int launcher_model_discs_ready_count(const launcher_model *m) {
  if (!m) return 0;
  int n = 0;
  for (int i = 0; i < m->disc_count; i++) n += launcher_model_disc_ready(m, i);
  return n;
}

namespace {

// Replaces every "<word><blank?><from>" (word in any case, digits not followed by a digit)
// with the same word and blank and `to`. Empty when the form does not occur.
std::string replace_disc_number(const char *src, const char *word, int blank, int from, int to) {
  // Example: src "Game (Disc 1).cue", word "disc", blank 1, from 1, to 2 gives "Game (Disc
  // 2).cue". word must be lower-case because it is compared with lower-cased text.
  char from_text[16], to_text[16];
  snprintf(from_text, sizeof from_text, "%d", from);
  snprintf(to_text, sizeof to_text, "%d", to);
  size_t wlen = strlen(word), flen = strlen(from_text);
  std::string out;
  int hits = 0;
  size_t n = strlen(src);
  for (size_t i = 0; i < n;) {
    size_t j = i;
    int ok = 1;
    for (size_t k = 0; k < wlen; k++, j++) {
      if (j >= n || lower(src[j]) != word[k]) {
        ok = 0;
        break;
      }
    }
    if (ok && blank) {
      ok = j < n && src[j] == ' ';
      j++;
    }
    if (ok) ok = j + flen <= n && memcmp(src + j, from_text, flen) == 0;
    // src[j + flen] may be the terminating NUL, which is not a digit; this stops "Disc 10" from
    // matching the number 1.
    if (ok) ok = !(src[j + flen] >= '0' && src[j + flen] <= '9');
    if (ok) {
      out.append(src + i, j - i);
      out += to_text;
      i = j + flen;
      hits++;
    } else {
      out += src[i++];
    }
  }
  return hits ? out : std::string();
}

}  // namespace

// The first ready disc is the source. Its path is rewritten with each other disc's number, and the
// first candidate that opens is stored. Returns how many discs were filled.
int launcher_model_autofill_sibling_discs(launcher_model *m) {
  if (!m || m->disc_count <= 1) return 0;
  int source = -1;
  for (int i = 0; i < m->disc_count && source < 0; i++)
    if (launcher_model_disc_ready(m, i)) source = i;
  if (source < 0) return 0;
  char source_path[LAUNCHER_PATH_SIZE];
  launcher_copy_text(source_path, sizeof source_path, disc_path_of(m, source));
  int source_number = disc_number_of(m, source);

  // Forms are tried in order, with a blank before the number first, then "cd" forms.
  static const struct {
    const char *word;
    int blank;
  } kForms[] = {{"disc", 1}, {"disc", 0}, {"cd", 1}, {"cd", 0}};
  int found = 0;
  for (int e = 0; e < m->disc_count; e++) {
    // A disc with the source's number would give the source path back, so it is skipped.
    if (e == source || disc_number_of(m, e) == source_number) continue;
    for (const auto &form : kForms) {
      // A disc that is already ready is never overwritten.
      if (launcher_model_disc_ready(m, e)) break;
      std::string candidate =
          replace_disc_number(source_path, form.word, form.blank, source_number,
                              disc_number_of(m, e));
      // A candidate too long for a disc path slot is skipped.
      if (candidate.empty() || candidate.size() > LAUNCHER_PATH_SIZE - 1) continue;
      if (file_opens(candidate.c_str())) {
        launcher_model_set_disc_path(m, e, candidate.c_str());
        found++;
        break;
      }
    }
  }
  return found;
}
