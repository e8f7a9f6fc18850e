// The ROM patch flows: a user's IPS/BPS patch applied to the verified source ROM at PLAY and
// cached under both digests, and the host's MSU-1 IPS patch written next to the selected ROM.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/fileio.h"
#include "base/rom_hash.h"
#include "launcher/extras/launcher_extras.h"
#include "launcher/patch/rom_patch.h"

namespace {

// The largest ROM or patch file read whole: the largest image the patch appliers accept.
const size_t kMaxReadBytes = PANEKIT_PATCH_MAX_TARGET;

// Zeroes both outputs before anything else so callers may free *data on every path. A NULL or
// empty path fails without reading, and files above kMaxReadBytes are refused.
int read_whole(const char *path, uint8_t **data, size_t *size) {
  *data = NULL;
  *size = 0;
  return path && path[0] && HovraFileReadAll(path, kMaxReadBytes, data, size);
}

void say(launcher_model *m, const char *text) {
  launcher_copy_text(m->rom_patch_message, sizeof m->rom_patch_message, text);
}

// Hashes into a 20-byte SHA-1 digest and writes it as 40 hex characters plus the terminator, which
// is why out holds 41.
void sha1_hex_of(const uint8_t *data, size_t size, char out[41]) {
  uint8_t digest[20];
  panekit_sha1_compute(data, size, digest);
  panekit_sha1_hex(digest, out);
}

// Verified only when media is selected, at least one check was declared and every declared check
// matched. A CRC-32 match with no SHA digest declared passes, but a CRC-32 match beside a
// declared, unmatched SHA-256 fails.
int source_verified(const launcher_model *m) {
  if (!m->media_selected) return 0;
  const int crc = m->crc32_declared != 0, sha256 = m->sha256_count > 0, sha1 = m->sha1_count > 0;
  if (!crc && !sha256 && !sha1) return 0;
  if ((crc && !m->crc32_matched) || (sha256 && !m->sha256_matched) || (sha1 && !m->sha1_matched))
    return 0;
  return 1;
}

// The source's SHA-1 text for the cache name: the one verification computed, else (a ROM
// verified by CRC-32 or SHA-256 alone) the digest of the same bytes it hashed, after a 512-byte
// copier header or a 16-byte iNES header.
void source_sha1(const launcher_model *m, const uint8_t *data, size_t size, char out[41]) {
  if (m->media_sha1_hex[0]) {
    launcher_copy_text(out, 41, m->media_sha1_hex);
    return;
  }
  size_t skip = 0;
  // For example, a 1049088-byte image leaves 512 after division by 1024, so its first 512 bytes
  // are skipped. The iNES test below runs after this one and takes precedence.
  if (size % 1024 == 512) skip = 512;
  if (size > 16 && memcmp(data, "NES\x1a", 4) == 0) skip = 16;
  sha1_hex_of(data + skip, size - skip, out);
}

// Returns the text after the last '/' or '\\', so "roms/Game.sfc" gives "Game.sfc" and a path
// ending in a separator gives an empty name.
const char *last_component(const char *path) {
  const char *name = path;
  for (const char *p = path; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

}  // namespace

void launcher_model_set_rom_patch(launcher_model *m, const char *path) {
  if (!m || m->rom_patch_offered != 1) return;
  launcher_copy_text(m->settings.rom_patch_path, sizeof m->settings.rom_patch_path, path);
  // Enabled follows whether a path was given. The cached result and the message are cleared so the
  // next PLAY prepares the new patch instead of reusing the old cache.
  m->settings.rom_patch_enabled = m->settings.rom_patch_path[0] ? 1 : 0;
  m->rom_patch_cache_path[0] = 0;
  m->rom_patch_cache_sha1[0] = 0;
  m->rom_patch_message[0] = 0;
}

void launcher_model_clear_rom_patch(launcher_model *m) {
  // Unlike setting or toggling, clearing works even when the host does not offer ROM patches.
  if (!m) return;
  m->settings.rom_patch_enabled = 0;
  m->settings.rom_patch_path[0] = 0;
  m->settings.rom_patch_source_path[0] = 0;
  m->settings.rom_patch_sha1[0] = 0;
  m->settings.rom_patch_crc32[0] = 0;
  m->rom_patch_cache_path[0] = 0;
  m->rom_patch_cache_sha1[0] = 0;
  m->rom_patch_message[0] = 0;
}

void launcher_model_toggle_rom_patch(launcher_model *m) {
  if (!m || m->rom_patch_offered != 1) return;
  if (m->settings.rom_patch_path[0]) {
    m->settings.rom_patch_enabled = m->settings.rom_patch_enabled ? 0 : 1;
    // Every toggle drops the cached result, so re-enabling prepares the patch again.
    m->rom_patch_cache_path[0] = 0;
    m->rom_patch_cache_sha1[0] = 0;
  } else {
    m->settings.rom_patch_enabled = 0;
    say(m, "Select a patch file first.");
  }
}

// Builds "<dir>/<rom sha1>-<patch sha1><ext>". Dir "cache", source "/roms/Game.sfc" and two
// 40-character digests give "cache/<40>-<40>.sfc", 91 characters. A dir already ending in '/' or
// '\\' gets no extra separator, and an empty dir yields a leading "/".
int launcher_rom_patch_cache_path(const char *dir, const char *source, const char *rom_sha1,
                                  const char *patch_sha1, char *out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  std::string path = dir ? dir : "";
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
  path += rom_sha1 ? rom_sha1 : "";
  path += '-';
  path += patch_sha1 ? patch_sha1 : "";
  const char *name = last_component(source ? source : "");
  const char *dot = strrchr(name, '.');
  // The extension is taken from the last component only and is kept when it is under 13 characters
  // including the dot. A name with no dot, or a longer extension, gets ".rom".
  path += dot && strlen(dot) < 13 ? dot : ".rom";
  // Fails with out left empty when the path reaches 512 characters, when the path plus ".tmp"
  // would reach 520, or when the path and its terminator do not fit in out.
  if (path.size() >= 512 || path.size() + 4 >= 520 || path.size() >= size) return 0;
  memcpy(out, path.c_str(), path.size() + 1);
  return 1;
}

int launcher_model_prepare_rom_patch(launcher_model *m) {
  if (!m) return 1;
  launcher_settings *s = &m->settings;
  // With patching off or not offered, PLAY runs the selected ROM itself. The cache is forgotten,
  // the source path is recorded and the patch digests are emptied.
  if (m->rom_patch_offered != 1 || !s->rom_patch_enabled) {
    m->rom_patch_cache_path[0] = 0;
    m->rom_patch_cache_sha1[0] = 0;
    launcher_copy_text(s->rom_patch_source_path, sizeof s->rom_patch_source_path, m->media_path);
    s->rom_patch_sha1[0] = 0;
    s->rom_patch_crc32[0] = 0;
    return 1;
  }
  if (!source_verified(m)) {
    say(m, "The source ROM must verify before applying a patch.");
    return 0;
  }
  if (!s->rom_patch_path[0] || !m->rom_patch_cache_dir || !m->rom_patch_cache_dir[0]) {
    say(m, "Patch file or cache directory is unavailable.");
    return 0;
  }
  // All three buffers start NULL, so the frees after done are correct whichever step jumps there.
  // temp is declared here and step sits inside its own block because a goto may not jump past an
  // initialized declaration in C++.
  uint8_t *rom = NULL, *patch = NULL, *patched = NULL;
  size_t rom_size = 0, patch_size = 0, patched_size = 0;
  int result = 0;
  char rom_sha1[41], patch_sha1[41], patched_sha1[41], cache[LAUNCHER_PATH_SIZE];
  std::string temp;
  if (!read_whole(m->media_path, &rom, &rom_size) ||
      !read_whole(s->rom_patch_path, &patch, &patch_size)) {
    say(m, "Could not read the source ROM or patch file.");
    goto done;
  }
  if (!rom_patch_apply(rom, rom_size, patch, patch_size, &patched, &patched_size)) {
    say(m, "Patch rejected: wrong source, invalid data, or checksum failure.");
    goto done;
  }
  // The ROM's digest comes from the source bytes, the patch's from the patch file and the third
  // from the patched image. The first two name the cache file, and the third is checked and
  // stored.
  source_sha1(m, rom, rom_size, rom_sha1);
  sha1_hex_of(patch, patch_size, patch_sha1);
  sha1_hex_of(patched, patched_size, patched_sha1);
  // When the host supplies an expected digest, a patched image with any other SHA-1 is refused
  // before anything is written.
  if (m->rom_patch_expected_sha1 && m->rom_patch_expected_sha1[0] &&
      strcmp(m->rom_patch_expected_sha1, patched_sha1) != 0) {
    say(m, "This executable was built for a different patch release.");
    goto done;
  }
  // Stored as eight lowercase hex digits with leading zeros kept.
  snprintf(s->rom_patch_crc32, sizeof s->rom_patch_crc32, "%08x",
           (unsigned)panekit_crc32_compute(patched, patched_size));
  if (!launcher_rom_patch_cache_path(m->rom_patch_cache_dir, m->media_path, rom_sha1,
                                     patch_sha1, cache, sizeof cache)) {
    say(m, "The patched-ROM cache path is too long.");
    goto done;
  }
  // The temporary is written, flushed and renamed over the cache file in one step: a reader
  // sees the old cache file or the new one, never a missing or partial one.
  temp = std::string(cache) + ".tmp";
  {
    int step = -1;
    if (!HovraFileReplace(cache, temp.c_str(), patched, patched_size, &step)) {
      say(m, step == kHovraWriteRename ? "Could not publish the patched-ROM cache."
                                       : "Could not write the patched-ROM cache.");
      goto done;
    }
  }
  // The model and settings are pointed at the cache file only after it is in place.
  launcher_copy_text(m->rom_patch_cache_path, sizeof m->rom_patch_cache_path, cache);
  launcher_copy_text(m->rom_patch_cache_sha1, sizeof m->rom_patch_cache_sha1, patched_sha1);
  launcher_copy_text(s->rom_patch_sha1, sizeof s->rom_patch_sha1, patched_sha1);
  launcher_copy_text(s->rom_patch_source_path, sizeof s->rom_patch_source_path, m->media_path);
  say(m, "Patch prepared and checksum-verified.");
  result = 1;
done:
  free(rom);
  free(patch);
  free(patched);
  return result;
}

// Inserts ".msu1" before the extension of the last component: "/roms/Game.sfc" gives
// "/roms/Game.msu1.sfc" and "/roms/Game" gives "/roms/Game.msu1". The directory part is copied as
// is, so dots in it are ignored. A result over 599 characters, or one that does not fit size,
// fails with out left empty.
int launcher_msu1_rom_path(const char *rom_path, char *out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  const char *path = rom_path ? rom_path : "";
  const char *name = last_component(path);
  const char *dot = strrchr(name, '.');
  std::string result(path, (size_t)(name - path));
  if (dot) {
    result.append(name, (size_t)(dot - name));
    result += ".msu1";
    result += dot;
  } else {
    result += name;
    result += ".msu1";
  }
  if (result.size() > 599 || result.size() >= size) return 0;
  memcpy(out, result.c_str(), result.size() + 1);
  return 1;
}

void launcher_model_apply_msu1_patch(launcher_model *m) {
  // Does nothing unless an offer is open, a ROM is selected and the host has a patch path. A
  // failed read then returns without printing anything.
  if (!m || m->msu1_patch_offer != 1 || !m->media_selected || !m->msu1_patch_path ||
      !m->msu1_patch_path[0])
    return;
  uint8_t *rom = NULL, *patch = NULL, *patched = NULL;
  size_t rom_size = 0, patch_size = 0, patched_size = 0;
  char out[600];
  std::string temp;
  if (!read_whole(m->media_path, &rom, &rom_size) ||
      !read_whole(m->msu1_patch_path, &patch, &patch_size))
    goto done;
  if (!ips_apply(rom, rom_size, patch, patch_size, &patched, &patched_size)) {
    fprintf(stderr, "launcher: IPS patch failed (%s)\n", m->msu1_patch_path);
    goto done;
  }
  if (!launcher_msu1_rom_path(m->media_path, out, sizeof out)) {
    fprintf(stderr, "launcher: cannot write %s\n", m->media_path);
    goto done;
  }
  // Written through a temporary and renamed into place, so a failed write never leaves a
  // partial ROM behind.
  temp = std::string(out) + ".tmp";
  {
    int step = -1;
    if (!HovraFileReplace(out, temp.c_str(), patched, patched_size, &step)) {
      fprintf(stderr,
              step == kHovraWriteData ? "launcher: short write to %s\n" : "launcher: cannot write %s\n",
              out);
      goto done;
    }
  }
  fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", out);
  // On success the offer is marked dismissed and the written file becomes the selected ROM.
  m->msu1_patch_dismissed = 1;
  launcher_model_set_rom(m, out);
done:
  free(rom);
  free(patch);
  free(patched);
}

void launcher_model_skip_msu1_patch(launcher_model *m) {
  if (!m || m->msu1_patch_offer != 1) return;
  // Only an open offer (exactly 1) can be skipped. It is closed and marked dismissed so it is not
  // offered again.
  m->msu1_patch_offer = 0;
  m->msu1_patch_dismissed = 1;
}
