/*
 * Implements the MSU-1 as one static record plus a resampler state kept beside it. msu1_init reads
 * the environment to enable the device and either sets the base path or leaves it to
 * msu1_set_rom_path; a folder base is narrowed by the prefix scan. Register writes choose tracks
 * (low byte first, the high byte opens the file), seek the data file that is opened on first use,
 * and set volume and play/repeat flags. Reads report status, data bytes and an identification
 * string. msu1_mix pulls frames from the open track, interpolates them from 44,100 Hz to the host
 * rate, adds them to the caller's buffer, and carries leftover frames and the fractional position
 * into the next call.
 */
#include "hw/msu1.h"

#include <dirent.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "runtime/apu_pacing.h"
#include "runtime/audio_render.h"

typedef struct Msu1 {
  uint8_t enabled, awaiting_rom_path, base_known;
  char base[1024];
  FILE *track;
  uint32_t loop_point;
  uint32_t data_start;
  uint8_t playing, repeat, missing;
  uint8_t volume;
  uint8_t track_low;
  FILE *data;
  // Set on the first open attempt so an absent data file is not looked for on every access; only
  // msu1_init clears it.
  uint8_t data_tried;
  uint8_t seek[4];
} Msu1;

static Msu1 s_msu;

// The resampler, kept outside the record: a work buffer of stereo frames, up to 8 carried
// frames, and the fractional position.
static int16_t *s_work;
static int s_work_capacity;
static int16_t s_carry[8][2];
// Frames at the start of s_carry that the next mix call uses before reading more from the file.
static int s_carried;
// Position, in source frames, of the next output frame relative to the first carried frame.
static double s_position;

static void close_files(void) {
  if (s_msu.track) fclose(s_msu.track);
  if (s_msu.data) fclose(s_msu.data);
  s_msu.track = NULL;
  s_msu.data = NULL;
}

const char *msu1_base_path(void) { return s_msu.base_known ? s_msu.base : ""; }

void msu1_init(void) {
  // The files are closed before the memset so handles from an earlier init are not lost.
  close_files();
  memset(&s_msu, 0, sizeof s_msu);
  s_msu.volume = 255;
  const char *v = getenv("LUMACART_MSU1");
  if (!v || !*v) return;
  s_msu.enabled = 1;
  if (!strcasecmp(v, "1") || !strcasecmp(v, "on") || !strcasecmp(v, "auto") || !strcasecmp(v, "true")) {
    s_msu.awaiting_rom_path = 1;
    printf("[MSU-1] enabled: base='%s'\n", "(awaiting ROM path)");
  } else {
    snprintf(s_msu.base, sizeof s_msu.base, "%s", v);
    s_msu.base_known = 1;
    struct stat st;
    // A folder as base starts the prefix scan, which replaces the base with folder/prefix when it
    // finds any track.
    if (stat(s_msu.base, &st) == 0 && S_ISDIR(st.st_mode)) msu1_autodetect_base();
    printf("[MSU-1] enabled: base='%s'\n", s_msu.base);
  }
  fflush(stdout);
}

void msu1_set_rom_path(const char *rom_path) {
  // Only the first usable ROM path counts; once a base is known later calls do nothing.
  if (!s_msu.enabled || !s_msu.awaiting_rom_path || s_msu.base_known || !rom_path || !*rom_path) return;
  snprintf(s_msu.base, sizeof s_msu.base, "%s", rom_path);
  char *dot = strrchr(s_msu.base, '.');
  char *slash = strrchr(s_msu.base, '/');
  char *back = strrchr(s_msu.base, '\\');
  // The extension is cut only when the dot follows the last slash and backslash; "roms/game.sfc"
  // becomes "roms/game", while "dir.v2/game" is kept whole.
  if (dot && (!slash || dot > slash) && (!back || dot > back)) *dot = 0;
  s_msu.base_known = 1;
}

int msu1_enabled(void) { return s_msu.enabled && s_msu.base_known; }

// An entry "<prefix>-<digits>.pcm": the prefix length, or -1.
static int track_prefix_length(const char *name) {
  size_t n = strlen(name);
  // Names of six characters or fewer are rejected; "a-1.pcm" is the shortest accepted.
  if (n <= 6 || strcasecmp(name + n - 4, ".pcm") != 0) return -1;
  size_t i = n - 4;
  if (i == 0 || name[i - 1] < '0' || name[i - 1] > '9') return -1;
  while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') i--;
  // At least one prefix character must precede the dash; "game-12.pcm" returns 4.
  if (i < 2 || name[i - 1] != '-') return -1;
  return (int)(i - 1);
}

void msu1_autodetect_base(void) {
  char dir[1024];
  snprintf(dir, sizeof dir, "%s", s_msu.base);
  size_t n = strlen(dir);
  while (n > 0 && (dir[n - 1] == '/' || dir[n - 1] == '\\')) dir[--n] = 0;
  // Trailing separators are stripped first, so a base of "/" becomes empty and the root is opened.
  DIR *d = opendir(dir[0] ? dir : "/");
  if (!d) return;
  char prefixes[16][256];
  int counts[16] = {0};
  int found = 0;
  struct dirent *e;
  while ((e = readdir(d)) != NULL) {
    int len = track_prefix_length(e->d_name);
    // Prefixes of 256 characters or more are skipped because each slot holds at most 255.
    if (len <= 0 || len >= 256) continue;
    // A slot matches only when its prefix has the same characters and the same length.
    int k = 0;
    while (k < found && (strncmp(prefixes[k], e->d_name, (size_t)len) != 0 || prefixes[k][len] != 0)) k++;
    if (k == found) {
      // At most 16 distinct prefixes are tracked; further new ones are ignored, while matches to
      // existing slots still count.
      if (found == 16) continue;
      memcpy(prefixes[k], e->d_name, (size_t)len);
      prefixes[k][len] = 0;
      found++;
    }
    counts[k]++;
  }
  closedir(d);
  if (!found) return;
  // The strict comparison gives ties to the prefix seen first in directory order.
  int best = 0;
  for (int k = 1; k < found; k++)
    if (counts[k] > counts[best]) best = k;
  char base[sizeof dir + 256 + 2];
  snprintf(base, sizeof base, "%.1023s/%.255s", dir, prefixes[best]);
  if (strlen(base) >= sizeof s_msu.base) return;  // too long to open: keep the folder
  memcpy(s_msu.base, base, strlen(base) + 1);
  printf("[MSU-1] pack base auto-detected: %s (%d tracks)\n", s_msu.base, counts[best]);
  fflush(stdout);
}

static void open_data(void) {
  if (s_msu.data_tried) return;
  s_msu.data_tried = 1;
  char path[1100];
  snprintf(path, sizeof path, "%s.msu", s_msu.base);
  s_msu.data = fopen(path, "rb");
}

static void select_track(uint8_t high) {
  // Register 4 must already hold the low byte, because writing register 5 builds high*256 + low
  // and opens the track.
  unsigned track = (unsigned)high * 256 + s_msu.track_low;
  if (s_msu.track) fclose(s_msu.track);
  s_msu.track = NULL;
  s_msu.playing = 0;
  s_msu.missing = 0;
  s_carried = 0;
  s_position = 0;
  char path[1100];
  snprintf(path, sizeof path, "%s-%u.pcm", s_msu.base, track);
  s_msu.track = fopen(path, "rb");
  if (!s_msu.track) {
    s_msu.missing = 1;
    return;
  }
  uint8_t header[8];
  // With the "MSU1" header the loop point is a little-endian frame count in bytes 4-7 and samples
  // start at byte 8; otherwise the whole file is samples, with loop point 0.
  if (fread(header, 1, 8, s_msu.track) == 8 && memcmp(header, "MSU1", 4) == 0) {
    s_msu.loop_point = (uint32_t)header[4] | header[5] << 8 | header[6] << 16 | (uint32_t)header[7] << 24;
    s_msu.data_start = 8;
  } else {
    s_msu.loop_point = 0;
    s_msu.data_start = 0;
    rewind(s_msu.track);
  }
}

uint8_t msu1_read(uint16_t addr) {
  if (!msu1_enabled()) return 0;
  g_rtl_host.RtlApuLock();
  uint8_t v;
  switch (addr & 7) {
    // Bit 5 repeat, bit 4 playing, bit 3 missing track, bit 0 always set.
    case 0: v = (uint8_t)(s_msu.repeat << 5 | s_msu.playing << 4 | s_msu.missing << 3 | 1); break;
    case 1: {
      open_data();
      int c = s_msu.data ? fgetc(s_msu.data) : EOF;
      v = c == EOF ? 0 : (uint8_t)c;
      break;
    }
    // Registers 2-7 return the six characters of "S-MSU1" in order.
    default: v = (uint8_t)"S-MSU1"[(addr & 7) - 2]; break;
  }
  g_rtl_host.RtlApuUnlock();
  return v;
}

void msu1_write(uint16_t addr, uint8_t value) {
  if (!msu1_enabled()) return;
  g_rtl_host.RtlApuLock();
  switch (addr & 7) {
    // Bytes 0-2 are only stored; writing byte 3 assembles the little-endian offset and seeks.
    case 0: case 1: case 2: s_msu.seek[addr & 7] = value; break;
    case 3:
      s_msu.seek[3] = value;
      open_data();
      if (s_msu.data) {
        uint32_t off = (uint32_t)s_msu.seek[0] | s_msu.seek[1] << 8 | s_msu.seek[2] << 16 | (uint32_t)s_msu.seek[3] << 24;
        fseek(s_msu.data, (long)off, SEEK_SET);
      }
      break;
    case 4: s_msu.track_low = value; break;
    case 5: select_track(value); break;
    case 6: s_msu.volume = value; break;
    default:
      s_msu.repeat = (value >> 1) & 1;
      // Play is refused when no track is open or the last selection was missing.
      s_msu.playing = (value & 1) && s_msu.track && !s_msu.missing;
      break;
  }
  g_rtl_host.RtlApuUnlock();
}

// Reads up to n stereo frames from the track into dst; returns the frames read.
static int read_frames(int16_t *dst, int n) {
  int got = 0;
  while (got < n) {
    uint8_t raw[4];
    if (fread(raw, 1, 4, s_msu.track) != 4) break;
    // Each frame is four bytes: left then right, 16-bit little-endian.
    dst[2 * got] = (int16_t)(raw[0] | raw[1] << 8);
    dst[2 * got + 1] = (int16_t)(raw[2] | raw[3] << 8);
    got++;
  }
  return got;
}

void msu1_mix(int16_t *out, int frames) {
  if (frames <= 0 || !out || !msu1_enabled() || !s_msu.playing || !s_msu.track) return;
  // Step is source frames per output frame: at 48,000 Hz it is 0.91875; a rate below 1 gives step
  // 1.
  double rate = RtlAudioOutputRate();
  double step = rate < 1.0 ? 1.0 : 44100.0 / rate;
  double p = s_position;
  // Needed covers every frame the loop reads plus one beyond: p 0.5, 4 frames, step 1 gives last
  // 3, c 3, needed 5.
  double last = floor(p + (frames - 1) * step);
  int c = last > 0 ? (int)last : 0;
  int needed = c + 2;
  if (needed > s_work_capacity) {
    int16_t *grown = (int16_t *)realloc(s_work, (size_t)needed * 2 * sizeof *grown);
    if (!grown) return;
    s_work = grown;
    s_work_capacity = needed;
  }
  // Carried frames fill the front of the work buffer and the file supplies the rest.
  int have = s_carried < needed ? s_carried : needed;
  memcpy(s_work, s_carry, (size_t)have * 2 * sizeof(int16_t));
  int got = have + read_frames(s_work + 2 * have, needed - have);
  // On a short read, repeat seeks to data_start + loop_point*4 bytes and refills; if still short,
  // or without repeat, playback stops and the rest is silence.
  if (got < needed) {
    if (s_msu.repeat) {
      if (fseek(s_msu.track, (long)s_msu.data_start + (long)s_msu.loop_point * 4, SEEK_SET) == 0)
        got += read_frames(s_work + 2 * got, needed - got);
      if (got < needed) s_msu.playing = 0;
    } else {
      s_msu.playing = 0;
    }
    memset(s_work + 2 * got, 0, (size_t)(needed - got) * 2 * sizeof(int16_t));
  }
  if (s_msu.volume) {
    for (int i = 0; i < frames; i++) {
      double x = p + i * step;
      int t = (int)floor(x);
      double f = x - t;
      // Both indexes are clamped to frame c+1 so interpolation never reads past the filled frames.
      const int16_t *a = s_work + 2 * (t < c + 1 ? t : c + 1);
      const int16_t *b = s_work + 2 * (t <= c ? t + 1 : c + 1);
      for (int side = 0; side < 2; side++) {
        // Linear interpolation between neighbouring frames, scaled by volume/255 and clamped to 16
        // bits after adding; volume 0 skips the loop but the position still advances.
        int v = (int)(a[side] + f * (b[side] - a[side]));
        int mixed = out[2 * i + side] + v * s_msu.volume / 255;
        out[2 * i + side] = (int16_t)(mixed < -32768 ? -32768 : (mixed > 32767 ? 32767 : mixed));
      }
    }
  }
  // The next call starts at p + frames*step; with the earlier example x is 4.5, m 4, one frame is
  // carried and the position becomes 0.5.
  double x = p + frames * step;
  int m = (int)floor(x);
  if (m > needed) m = needed;
  s_carried = needed - m < 8 ? needed - m : 8;
  memcpy(s_carry, s_work + 2 * m, (size_t)s_carried * 2 * sizeof(int16_t));
  s_position = x - m;
}
