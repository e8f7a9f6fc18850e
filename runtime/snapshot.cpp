// Snapshots, execution state and rollback; see runtime/snapshot.h.
//
// [SECTION] Serializers
// [SECTION] Snapshots
// [SECTION] Execution state
// [SECTION] Rollback
// [SECTION] Save slots and helpers
#include "runtime/snapshot.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "base/fileio.h"
#include "coproc/coproc.h"
#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/dma.h"
#include "hw/dsp.h"
#include "hw/joypad.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/bridge_bus.h"
#include "runtime/bus.h"
#include "runtime/cpu_context.h"
#include "runtime/host_regs.h"
#include "runtime/rtl_game.h"
#include "runtime/rtl_links.h"
#include "runtime/sram_file.h"
#include "runtime/watchdog.h"

static_assert(sizeof(PpuRollbackResidue) == 920, "the picture unit's residue is 920 bytes");
static_assert(kInterpBridgeRbStateSize <= 1024, "the bridge block fits its 1,024 bytes");

// ---------------------------------------------------------------------------------------
// [SECTION] Serializers
// ---------------------------------------------------------------------------------------

void rtl_snapshot_file_io(SnapshotSerializer *base, void *data, size_t size) {
  RtlFileSerializer *s = (RtlFileSerializer *)base;
  if (s->error || size == 0) return;
  FILE *f = (FILE *)s->file;
  size_t done = s->saving ? fwrite(data, 1, size, f) : fread(data, 1, size, f);
  if (done < size) s->error = 1;
}

void rtl_snapshot_mem_io(SnapshotSerializer *base, void *data, size_t size) {
  RtlMemSerializer *s = (RtlMemSerializer *)base;
  if (s->overflow) return;
  if (s->pos + size < s->pos) {
    s->overflow = 1;
    return;
  }
  if (s->buffer && s->pos + size <= s->capacity) {
    if (s->saving)
      memcpy(s->buffer + s->pos, data, size);
    else
      memcpy(data, s->buffer + s->pos, size);
    s->pos += size;
  } else if (!s->buffer && s->saving) {
    s->pos += size;
  } else {
    s->overflow = 1;
  }
}

RtlMemSerializer rtl_mem_serializer(uint8_t *buffer, size_t capacity, int saving) {
  RtlMemSerializer s = {rtl_snapshot_mem_io, buffer, capacity, 0, saving, 0};
  return s;
}

static void put32(uint8_t *p, uint32_t v) { memcpy(p, &v, 4); }
static uint32_t get32(const uint8_t *p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Snapshots
// ---------------------------------------------------------------------------------------

static int version_accepted(uint32_t magic, uint32_t version) {
  if (magic != kSnapshotMagic || version < kSnapshotOldestVersion || version > kSnapshotFileVersion) return 0;
  return !(g_rtl_game_info && version < g_rtl_game_info->min_snapshot_version);
}

// Streams older than version 8 carry no joypad block: a load starts it from zero.
static void clear_joypad_block_before_v8(uint32_t version) {
  if (version >= 8) return;
  size_t size = 0;
  JoypadState *pads = joypad_state_blob(&size);
  if (pads) memset(pads, 0, size);
}

static void after_load(uint32_t version, int advance_generation) {
  if (g_snes) g_snes->master_clock = g_cpu.master_clock;
  g_rtl_host.snes_mod_audio_stop_all();
  if (g_snes) PpuResetWidescreenOamHistory(g_snes->ppu);
  if (g_rtl_game_info && g_rtl_game_info->after_load) g_rtl_game_info->after_load((int)version);
  if (advance_generation) rtl_apu_advance_state_generation();
}

// The console stream at version 9 and the game's save_extra bytes into ser. Under the APU lock.
static void save_stream(SnapshotSerializer *ser) {
  snes_saveload_set_version(kSnapshotVersion);
  snes_saveload(g_snes, ser);
  if (g_rtl_game_info && g_rtl_game_info->save_extra) g_rtl_game_info->save_extra(ser);
}

// A snapshot image taken apart: where its console stream is and at which version it is read.
typedef enum ImageCheck {
  kImageGood,
  kImageBadHeader,    // too short for a header, wrong magic, unknown or refused version
  kImageBadLength,    // a file container whose length does not match its header (cut or grown)
  kImageBadChecksum,  // a file container whose body does not match its checksum
} ImageCheck;

typedef struct SnapshotImageView {
  const uint8_t *stream;
  size_t length;
  uint32_t version;  // the stream's layout version (a file container carries version 9)
} SnapshotImageView;

static ImageCheck check_image(const uint8_t *buffer, size_t length, SnapshotImageView *view) {
  if (!buffer || length < kSnapshotHeaderSize) return kImageBadHeader;
  const uint32_t version = get32(buffer + 4);
  if (!version_accepted(get32(buffer), version)) return kImageBadHeader;
  if (version < kSnapshotFileVersion) {
    *view = {buffer + kSnapshotHeaderSize, length - kSnapshotHeaderSize, version};
    return kImageGood;
  }
  if (length < kSnapshotFileHeaderSize) return kImageBadLength;
  const uint32_t body = get32(buffer + 8);
  if ((uint64_t)length - kSnapshotFileHeaderSize != body) return kImageBadLength;
  if (HovraFileCrc32(buffer + kSnapshotFileHeaderSize, body) != get32(buffer + 12)) return kImageBadChecksum;
  *view = {buffer + kSnapshotFileHeaderSize, body, kSnapshotVersion};
  return kImageGood;
}

// The console as it was before a load, so that a load that fails part-way can be undone and
// leaves the running game exactly as it was. Only the load paths use it, under the APU lock.
static uint8_t *s_backup;
static size_t s_backup_capacity;
static size_t s_backup_length;
static uint8_t s_backup_e;
static uint32_t s_backup_version;
static uint64_t s_backup_master_clock;

// Saves the console (stream version 9, which holds everything any version loads) aside. 0 when
// no memory is left for it: the load is then refused untouched.
static int backup_console(void) {
  s_backup_e = g_snes->cpu->e;  // the stream clears E after a save too
  s_backup_version = snes_saveload_get_version();
  s_backup_master_clock = g_snes->master_clock;
  snes_saveload_set_version(kSnapshotVersion);
  RtlMemSerializer count = rtl_mem_serializer(NULL, 0, 1);
  snes_saveload(g_snes, (SnapshotSerializer *)&count);
  if (count.pos > s_backup_capacity) {
    uint8_t *grown = (uint8_t *)realloc(s_backup, count.pos);
    if (!grown) {
      g_snes->cpu->e = s_backup_e;
      snes_saveload_set_version(s_backup_version);
      return 0;
    }
    s_backup = grown;
    s_backup_capacity = count.pos;
  }
  RtlMemSerializer save = rtl_mem_serializer(s_backup, s_backup_capacity, 1);
  snes_saveload(g_snes, (SnapshotSerializer *)&save);
  s_backup_length = save.pos;
  g_snes->cpu->e = s_backup_e;
  snes_saveload_set_version(s_backup_version);
  return !save.overflow;
}

static void restore_console(void) {
  snes_saveload_set_version(kSnapshotVersion);
  RtlMemSerializer load = rtl_mem_serializer(s_backup, s_backup_length, 0);
  snes_saveload(g_snes, (SnapshotSerializer *)&load);
  g_snes->cpu->e = s_backup_e;
  g_snes->master_clock = s_backup_master_clock;
  snes_saveload_set_version(s_backup_version);
}

// What load_stream found: read whole and sound, cut short, or read whole with a value no
// running console can hold (the reason in s_refusal).
enum { kStreamShort = 0, kStreamLoaded = 1, kStreamRefused = -1 };
static char s_refusal[192];

// Reads a checked stream into the console. kStreamLoaded when it was read whole (the console
// stream, then the game's load_extra while bytes are left; without load_extra the image must
// end with the stream, as bytes nobody reads mean the image is not what it claims to be) and
// every unit holds what it can run with (snes_state_valid: a field that indexes a table or
// bounds a loop is never taken out of range). Otherwise kStreamShort or kStreamRefused, with the
// console partly loaded: the caller restores it before anything runs. Under the APU lock.
static int load_stream(const SnapshotImageView *view) {
  RtlMemSerializer ser = rtl_mem_serializer((uint8_t *)view->stream, view->length, 0);
  snes_saveload_set_version(view->version);
  snes_saveload(g_snes, (SnapshotSerializer *)&ser);
  if (ser.overflow) return kStreamShort;
  if (g_rtl_game_info && g_rtl_game_info->load_extra) {
    if (ser.pos < view->length) g_rtl_game_info->load_extra((SnapshotSerializer *)&ser, (int)view->version);
  } else if (ser.pos != view->length) {
    return kStreamShort;
  }
  if (ser.overflow) return kStreamShort;
  if (!snes_state_valid(g_snes, s_refusal, sizeof s_refusal)) return kStreamRefused;
  clear_joypad_block_before_v8(view->version);
  return kStreamLoaded;
}

// load_stream with the console saved aside first and put back unless the stream loaded
// (kStreamShort, unchanged, when no memory is left for the copy). Under the APU lock.
static int load_or_restore(const SnapshotImageView *view) {
  if (!backup_console()) return kStreamShort;
  const int result = load_stream(view);
  if (result != kStreamLoaded) restore_console();
  return result;
}

// Loads a checked image (load_or_restore). Returns kStreamLoaded after the after-load steps,
// else kStreamShort or kStreamRefused with the console unchanged.
static int commit_image(const SnapshotImageView *view, int advance_generation) {
  g_rtl_host.RtlApuLock();
  const int result = load_or_restore(view);
  g_rtl_host.RtlApuUnlock();
  if (result == kStreamLoaded) after_load(view->version, advance_generation);
  return result;
}

// The line a refused image gets on standard output: what was refused (with the file's path for
// a file), what was found in it, and that nothing changed.
static void report_refusal(const char *what, const char *path) {
  printf("%s%s%s: %s; nothing was loaded\n", what, path ? " " : "", path ? path : "", s_refusal);
}

int RtlSaveSnapshot(const char *path) {
  if (!path) {
    printf("Failed fopen for save: %s\n", "(null)");
    return 0;
  }
  // The file container: the memory image's stream behind a header that carries its length and
  // checksum, built whole first and then written through the shared writer, so a failed write
  // leaves the slot's previous file as it was.
  uint8_t *image = NULL;
  size_t length = 0;
  if (g_snes) {
    g_rtl_host.RtlApuLock();
    RtlMemSerializer count = rtl_mem_serializer(NULL, 0, 1);
    save_stream((SnapshotSerializer *)&count);
    length = kSnapshotFileHeaderSize + count.pos;
    image = count.overflow ? NULL : (uint8_t *)malloc(length);
    if (image) {
      RtlMemSerializer save = rtl_mem_serializer(image + kSnapshotFileHeaderSize, count.pos, 1);
      save_stream((SnapshotSerializer *)&save);
      if (save.overflow || save.pos != count.pos) {
        free(image);
        image = NULL;
      }
    }
    g_rtl_host.RtlApuUnlock();
  }
  if (!image) {
    printf("Save write error: %s\n", path);
    return 0;
  }
  const size_t body = length - kSnapshotFileHeaderSize;
  put32(image, kSnapshotMagic);
  put32(image + 4, kSnapshotFileVersion);
  put32(image + 8, (uint32_t)body);
  put32(image + 12, HovraFileCrc32(image + kSnapshotFileHeaderSize, body));
  int step = kHovraWriteCreate;
  const int ok = body <= UINT32_MAX && HovraFileReplace(path, NULL, image, length, &step);
  free(image);
  if (!ok) {
    if (step == kHovraWriteCreate)
      printf("Failed fopen for save: %s\n", path);
    else
      printf("Save write error: %s\n", path);
  }
  return ok;
}

// Snapshot files are a few hundred KiB; anything this large is not one.
static const size_t kMaxSnapshotFile = 64u << 20;

int RtlLoadSnapshot(const char *path) {
  if (!path) return 0;
  // The whole file is read and checked before anything of the console is touched.
  uint8_t *data;
  size_t size;
  if (!HovraFileReadAll(path, kMaxSnapshotFile, &data, &size)) {
    const int err = errno;
    if (err != ENOENT && err != EACCES && err != ENOTDIR && err != EPERM && err != ENAMETOOLONG &&
        err != ELOOP && err != EISDIR)
      printf("Save read error: %s\n", path);
    return 0;
  }
  SnapshotImageView view;
  const ImageCheck check = g_snes ? check_image(data, size, &view) : kImageBadHeader;
  int ok = 0;
  switch (check) {
    case kImageBadHeader:
      printf("Save file %s: bad magic/version (legacy StateRecorder format no longer supported)\n", path);
      break;
    case kImageBadLength:
      printf("Save read error: %s\n", path);
      break;
    case kImageBadChecksum:
      printf("Save file %s: checksum mismatch (the file is damaged); nothing was loaded\n", path);
      break;
    case kImageGood: {
      const int result = commit_image(&view, 1);
      ok = result == kStreamLoaded;
      if (result == kStreamRefused) {
        report_refusal("Save file", path);
      } else if (!ok) {
        printf("Save read error: %s\n", path);
      }
      break;
    }
  }
  free(data);
  return ok;
}

size_t RtlSaveSnapshotToMemory(uint8_t *buffer, size_t capacity) {
  if (!g_snes) return 0;
  RtlMemSerializer ser = rtl_mem_serializer(buffer, capacity, 1);
  if (!buffer) {
    ser.pos = kSnapshotHeaderSize;
  } else if (capacity >= kSnapshotHeaderSize) {
    put32(buffer, kSnapshotMagic);
    put32(buffer + 4, kSnapshotVersion);
    ser.pos = kSnapshotHeaderSize;
  } else {
    return 0;
  }
  g_rtl_host.RtlApuLock();
  save_stream((SnapshotSerializer *)&ser);
  g_rtl_host.RtlApuUnlock();
  return ser.overflow ? 0 : ser.pos;
}

int RtlLoadSnapshotFromMemory(const uint8_t *buffer, size_t length) {
  SnapshotImageView view;
  if (!g_snes || check_image(buffer, length, &view) != kImageGood) return 0;
  const int result = commit_image(&view, 1);
  if (result == kStreamRefused) report_refusal("Snapshot", NULL);
  return result == kStreamLoaded;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Execution state
// ---------------------------------------------------------------------------------------

enum {
  kEsCpu = 8,
  kEsPortQueue = 64,
  kEsMasterClock = 16504,
  kEsPaceEstimate = 16512,
  kEsLastSyncCycles = 16520,
  kEsLastSyncMaster = 16528,
  kEsFrameMark = 16536,
  kEsMainEstimate = 16544,
  kEsFrameCounter = 16552,
  kEsTimeline = 16556,
  kEsBridge = 16560,
  kEsMemsel = 17584,
  kEsHdmaen = 17585,
  kEsApuDriving = 17586,
  kEsRefreshAcc = 17592,
  kEsRefreshUpto = 17600,
  kEsHdmaInit = 17608,
  kEsPpuResidue = 17616,
};
static_assert(kEsCpu + sizeof(CpuContext) == kEsPortQueue, "CpuContext block");
static_assert((int)kEsPortQueue + (int)kApuPortSchedBlockSize == (int)kEsMasterClock, "port queue block");
static_assert(kEsPpuResidue + sizeof(PpuRollbackResidue) == kExecStateSize, "record size");

static uint8_t s_pending[kExecStateSize];
static uint8_t s_pending_valid;

static void put64(uint8_t *p, uint64_t v) { memcpy(p, &v, 8); }
static uint64_t get64(const uint8_t *p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

void rtl_build_execution_state(uint8_t *out) {
  memset(out, 0, kExecStateSize);
  put32(out, kExecStateMagic);
  put32(out + 4, kExecStateVersion);
  memcpy(out + kEsCpu, &g_cpu, sizeof g_cpu);
  if (g_snes && g_snes->apu) apu_port_sched_save(g_snes->apu, out + kEsPortQueue);
  put64(out + kEsMasterClock, g_snes ? g_snes->master_clock : 0);
  put64(out + kEsPaceEstimate, g_apu_pace_cycles_estimate);
  put64(out + kEsLastSyncCycles, g_apu_last_sync_cycles);
  put64(out + kEsLastSyncMaster, g_apu_last_sync_master);
  uint64_t mark;
  uint8_t timeline;
  rtl_apu_snapshot_pacing(&mark, &timeline);
  put64(out + kEsFrameMark, mark);
  put64(out + kEsMainEstimate, g_main_cpu_cycles_estimate);
  put32(out + kEsFrameCounter, (uint32_t)snes_frame_counter);
  out[kEsTimeline] = timeline;
  interp_bridge_rb_state_save(out + kEsBridge);
  out[kEsMemsel] = g_memsel;
  out[kEsHdmaen] = g_lumacart_last_hdmaen;
  out[kEsApuDriving] = g_interp_apu_driving ? 1 : 0;
  uint64_t acc, upto;
  snes_refresh_state_get(&acc, &upto);
  put64(out + kEsRefreshAcc, acc);
  put64(out + kEsRefreshUpto, upto);
  out[kEsHdmaInit] = g_snes ? dma_hdma_pending_init_get(g_snes->dma) : 0;
  PpuRollbackResidue residue;
  memset(&residue, 0, sizeof residue);
  if (g_snes) ppu_rb_residue_get(g_snes->ppu, &residue);
  memcpy(out + kEsPpuResidue, &residue, sizeof residue);
}

static int record_valid(const uint8_t *rec) {
  return get32(rec) == kExecStateMagic && get32(rec + 4) == kExecStateVersion;
}

// 1 when a record of the right magic and version holds only what the runtime can run with (the
// sound-port queue within its slots); else 0 with the reason in s_refusal.
static int record_sound(const uint8_t *rec) {
  return apu_port_sched_valid(rec + kEsPortQueue, s_refusal, sizeof s_refusal);
}

static void apply_record(const uint8_t *rec) {
  uint8_t *wram = g_cpu.wram;
  memcpy(&g_cpu, rec + kEsCpu, sizeof g_cpu);
  g_cpu.wram = wram;
  if (g_snes && g_snes->apu) apu_port_sched_restore(g_snes->apu, rec + kEsPortQueue);
  if (g_snes) g_snes->master_clock = get64(rec + kEsMasterClock);
  snes_frame_counter = (int32_t)get32(rec + kEsFrameCounter);
  g_apu_pace_cycles_estimate = get64(rec + kEsPaceEstimate);
  g_main_cpu_cycles_estimate = get64(rec + kEsMainEstimate);
  g_apu_last_sync_cycles = get64(rec + kEsLastSyncCycles);
  g_apu_last_sync_master = get64(rec + kEsLastSyncMaster);
  rtl_apu_restore_pacing(get64(rec + kEsFrameMark), rec[kEsTimeline] ? 1 : 0);
  g_memsel = rec[kEsMemsel];
  g_lumacart_last_hdmaen = rec[kEsHdmaen];
  g_interp_apu_driving = rec[kEsApuDriving] ? 1 : 0;
  snes_refresh_state_set(get64(rec + kEsRefreshAcc), get64(rec + kEsRefreshUpto));
  interp_bridge_rb_state_load(rec + kEsBridge);
  if (g_snes) dma_hdma_pending_init_set(g_snes->dma, rec[kEsHdmaInit]);
  PpuRollbackResidue residue;
  memcpy(&residue, rec + kEsPpuResidue, sizeof residue);
  if (g_snes) ppu_rb_residue_set(g_snes->ppu, &residue);
}

static Cx4 *board_cx4(void) { return g_snes && g_snes->cart ? g_snes->cart->cx4 : NULL; }

void RtlSaveExecutionState(SnapshotSerializer *ser) {
  static uint8_t record[kExecStateSize];
  uint32_t length = kExecStateSize;
  rtl_build_execution_state(record);
  snapshot_transfer(ser, &length, 4);
  snapshot_transfer(ser, record, sizeof record);
  if (board_cx4()) cx4_saveload_clock(board_cx4(), ser);
}

int RtlLoadExecutionState(SnapshotSerializer *ser) {
  s_pending_valid = 0;
  uint32_t length = 0;
  snapshot_transfer(ser, &length, 4);
  if (length != kExecStateSize) return 0;
  memset(s_pending, 0, sizeof s_pending);
  snapshot_transfer(ser, s_pending, sizeof s_pending);
  if (board_cx4()) cx4_saveload_clock(board_cx4(), ser);
  s_pending_valid = record_valid(s_pending) && record_sound(s_pending) ? 1 : 0;
  return s_pending_valid;
}

void RtlApplyExecutionState(void) {
  if (s_pending_valid) apply_record(s_pending);
  s_pending_valid = 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Rollback
// ---------------------------------------------------------------------------------------

size_t RtlRollbackSnapshotBound(void) {
  size_t bound = kRollbackSnapshotBound;
  if (g_rtl_game_info && g_rtl_game_info->rollback_extra_bound) bound += g_rtl_game_info->rollback_extra_bound();
  return bound;
}

size_t RtlRollbackSaveToMemory(uint8_t *buffer, size_t capacity) {
  if (!buffer || !g_snes) return 0;
  const size_t n = RtlSaveSnapshotToMemory(buffer, capacity);
  if (n == 0 || capacity < n + kRollbackTailSize) return 0;
  size_t e = 0;
  if (g_rtl_game_info && g_rtl_game_info->rollback_save_extra) {
    e = g_rtl_game_info->rollback_save_extra(buffer + n, capacity - n - kRollbackTailSize);
    if (e == 0 || e > capacity - n - kRollbackTailSize) return 0;
  }
  put32(buffer + n + e, (uint32_t)e);
  static uint8_t record[kExecStateSize];
  g_rtl_host.RtlApuLock();
  rtl_build_execution_state(record);
  g_rtl_host.RtlApuUnlock();
  memcpy(buffer + n + e + 4, record, sizeof record);
  return n + e + kRollbackTailSize;
}

int RtlRollbackLoadFromMemory(const uint8_t *buffer, size_t length) {
  if (length <= kRollbackTailSize || !buffer || !g_snes) return 0;
  const uint8_t *rec = buffer + length - kExecStateSize;
  if (!record_valid(rec)) return 0;
  if (!record_sound(rec)) {
    report_refusal("Rollback image", NULL);
    return 0;
  }
  const uint32_t e = get32(rec - 4);
  if (e > length - kRollbackTailSize) return 0;
  SnapshotImageView view;
  if (check_image(buffer, length - kRollbackTailSize - e, &view) != kImageGood) return 0;
  static uint8_t ring[kDspRingBlockSize];
  static uint8_t record[kExecStateSize];
  memcpy(record, rec, sizeof record);  // the buffer may be reused by the game's hook
  g_rtl_host.RtlApuLock();
  dsp_output_ring_save(g_snes->apu->dsp, ring);
  const int result = load_or_restore(&view);
  g_rtl_host.RtlApuUnlock();
  if (result == kStreamRefused) report_refusal("Rollback image", NULL);
  int ok = result == kStreamLoaded;
  if (ok && e > 0) {
    ok = g_rtl_game_info && g_rtl_game_info->rollback_load_extra &&
         g_rtl_game_info->rollback_load_extra(buffer + length - kRollbackTailSize - e, e);
    // A game extra that cannot be read fails the whole rollback: the console goes back too.
    if (!ok) {
      g_rtl_host.RtlApuLock();
      restore_console();
      g_rtl_host.RtlApuUnlock();
    }
  }
  // The after-load steps run once everything was taken, so a refused extra leaves nothing of
  // the load behind.
  if (ok) after_load(view.version, 0);
  g_rtl_host.RtlApuLock();
  dsp_output_ring_restore(g_snes->apu->dsp, ring);
  if (ok) apply_record(record);
  g_rtl_host.RtlApuUnlock();
  return ok;
}

uint32_t RtlAudioProducerCursor(void) {
  g_rtl_host.RtlApuLock();
  uint32_t cursor = g_snes && g_snes->apu ? dsp_output_ring_write(g_snes->apu->dsp) : 0;
  g_rtl_host.RtlApuUnlock();
  return cursor;
}

void RtlAudioRewindProducer(uint32_t cursor) {
  g_rtl_host.RtlApuLock();
  if (g_snes && g_snes->apu && g_snes->apu->dsp) dsp_output_ring_set_write(g_snes->apu->dsp, cursor);
  g_rtl_host.RtlApuUnlock();
}

// ---------------------------------------------------------------------------------------
// [SECTION] Save slots and helpers
// ---------------------------------------------------------------------------------------

int RtlSaveSlotPath(int slot, char *buffer, size_t size) {
  const RtlGameInfo *g = g_rtl_game_info;
  if (g && g->save_prefix) return snprintf(buffer, size, "%s/%s%d.sav", RtlSaveRoot(), g->save_prefix, slot);
  if (g && g->title) return snprintf(buffer, size, "%s/%s_save%d.sav", RtlSaveRoot(), g->title, slot);
  return snprintf(buffer, size, "%s/save%d.sav", RtlSaveRoot(), slot);
}

void RtlEnsureSaveDir(void) {
  const char *root = RtlSaveRoot();
  if (strncmp(root, "saves/", 6) == 0) HovraFileMakeDir("saves", 0755);
  HovraFileMakeDir(root, 0755);
}

int RtlSaveLoad(int command, int slot) {
  RtlEnsureSaveDir();
  char path[128];
  RtlSaveSlotPath(slot, path, sizeof path);
  const int saving = command == 1;
  printf("*** %s slot %d: %s\n", saving ? "Saving" : "Loading", slot, path);
  g_rtl_host.host_report_breadcrumb("savestate %s: %s", saving ? "save" : "load", path);
  return saving ? RtlSaveSnapshot(path) : RtlLoadSnapshot(path);
}

void MemCpy(void *dst, const void *src, int32_t count) {
  if (count > 0) memcpy(dst, src, (size_t)count);
}

int Unreachable(void) {
  printf("Unreachable!\n");
  g_ram[0x1FFFF] = 1;
  return 0;
}
