// Snapshots, execution state and rollback; see runtime/snapshot.h.
//
// [SECTION] Serializers
// [SECTION] Snapshots
// [SECTION] Execution state
// [SECTION] Rollback
// [SECTION] Save slots and helpers
#include "runtime/snapshot.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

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
  if (magic != kSnapshotMagic || version < kSnapshotOldestVersion || version > kSnapshotVersion) return 0;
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
  snes_mod_audio_stop_all();
  if (g_snes) PpuResetWidescreenOamHistory(g_snes->ppu);
  if (g_rtl_game_info && g_rtl_game_info->after_load) g_rtl_game_info->after_load((int)version);
  if (advance_generation) rtl_apu_advance_state_generation();
}

int RtlSaveSnapshot(const char *path) {
  FILE *f = path ? fopen(path, "wb") : NULL;
  if (!f) {
    printf("Failed fopen for save: %s\n", path ? path : "(null)");
    return 0;
  }
  RtlFileSerializer ser = {rtl_snapshot_file_io, f, 1, 0};
  uint8_t header[8];
  put32(header, kSnapshotMagic);
  put32(header + 4, kSnapshotVersion);
  rtl_snapshot_file_io((SnapshotSerializer *)&ser, header, sizeof header);
  RtlApuLock();
  if (!ser.error && g_snes) {
    snes_saveload_set_version(kSnapshotVersion);
    snes_saveload(g_snes, (SnapshotSerializer *)&ser);
    if (g_rtl_game_info && g_rtl_game_info->save_extra) g_rtl_game_info->save_extra((SnapshotSerializer *)&ser);
  }
  RtlApuUnlock();
  if (!g_snes) ser.error = 1;
  if (ser.error) printf("Save write error: %s\n", path);
  const int closed = fclose(f) == 0;
  return closed && !ser.error;
}

int RtlLoadSnapshot(const char *path) {
  FILE *f = path ? fopen(path, "rb") : NULL;
  if (!f) return 0;
  uint8_t header[8];
  const size_t got = fread(header, 1, sizeof header, f);
  const uint32_t version = got == 8 ? get32(header + 4) : 0;
  if (got != 8 || !version_accepted(get32(header), version) || !g_snes) {
    printf("Save file %s: bad magic/version (legacy StateRecorder format no longer supported)\n", path);
    fclose(f);
    return 0;
  }
  RtlFileSerializer ser = {rtl_snapshot_file_io, f, 0, 0};
  RtlApuLock();
  snes_saveload_set_version(version);
  snes_saveload(g_snes, (SnapshotSerializer *)&ser);
  clear_joypad_block_before_v8(version);
  if (g_rtl_game_info && g_rtl_game_info->load_extra && !ser.error) {
    long here = ftell(f);
    fseek(f, 0, SEEK_END);
    long end = ftell(f);
    fseek(f, here, SEEK_SET);
    if (here >= 0 && here < end) g_rtl_game_info->load_extra((SnapshotSerializer *)&ser, (int)version);
  }
  RtlApuUnlock();
  fclose(f);
  if (ser.error) {
    printf("Save read error: %s\n", path);
    return 0;
  }
  after_load(version, 1);
  return 1;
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
  RtlApuLock();
  snes_saveload_set_version(kSnapshotVersion);
  snes_saveload(g_snes, (SnapshotSerializer *)&ser);
  if (g_rtl_game_info && g_rtl_game_info->save_extra) g_rtl_game_info->save_extra((SnapshotSerializer *)&ser);
  RtlApuUnlock();
  return ser.overflow ? 0 : ser.pos;
}

static int load_from_memory(const uint8_t *buffer, size_t length, int advance_generation) {
  if (!buffer || length < kSnapshotHeaderSize || !g_snes) return 0;
  const uint32_t version = get32(buffer + 4);
  if (!version_accepted(get32(buffer), version)) return 0;
  RtlMemSerializer ser = rtl_mem_serializer((uint8_t *)buffer, length, 0);
  ser.pos = kSnapshotHeaderSize;
  RtlApuLock();
  snes_saveload_set_version(version);
  snes_saveload(g_snes, (SnapshotSerializer *)&ser);
  clear_joypad_block_before_v8(version);
  if (g_rtl_game_info && g_rtl_game_info->load_extra && ser.pos < length && !ser.overflow)
    g_rtl_game_info->load_extra((SnapshotSerializer *)&ser, (int)version);
  RtlApuUnlock();
  if (ser.overflow) return 0;
  after_load(version, advance_generation);
  return 1;
}

int RtlLoadSnapshotFromMemory(const uint8_t *buffer, size_t length) { return load_from_memory(buffer, length, 1); }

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
  s_pending_valid = record_valid(s_pending) ? 1 : 0;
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
  RtlApuLock();
  rtl_build_execution_state(record);
  RtlApuUnlock();
  memcpy(buffer + n + e + 4, record, sizeof record);
  return n + e + kRollbackTailSize;
}

int RtlRollbackLoadFromMemory(const uint8_t *buffer, size_t length) {
  if (length <= kRollbackTailSize || !buffer || !g_snes) return 0;
  const uint8_t *rec = buffer + length - kExecStateSize;
  if (!record_valid(rec)) return 0;
  const uint32_t e = get32(rec - 4);
  if (e > length - kRollbackTailSize) return 0;
  static uint8_t ring[kDspRingBlockSize];
  static uint8_t record[kExecStateSize];
  memcpy(record, rec, sizeof record);  // the buffer may be reused by the game's hook
  RtlApuLock();
  dsp_output_ring_save(g_snes->apu->dsp, ring);
  RtlApuUnlock();
  int ok = load_from_memory(buffer, length - kRollbackTailSize - e, 0);
  if (ok && e > 0)
    ok = g_rtl_game_info && g_rtl_game_info->rollback_load_extra &&
         g_rtl_game_info->rollback_load_extra(buffer + length - kRollbackTailSize - e, e);
  RtlApuLock();
  dsp_output_ring_restore(g_snes->apu->dsp, ring);
  if (ok) apply_record(record);
  RtlApuUnlock();
  return ok;
}

uint32_t RtlAudioProducerCursor(void) {
  RtlApuLock();
  uint32_t cursor = g_snes && g_snes->apu ? dsp_output_ring_write(g_snes->apu->dsp) : 0;
  RtlApuUnlock();
  return cursor;
}

void RtlAudioRewindProducer(uint32_t cursor) {
  RtlApuLock();
  if (g_snes && g_snes->apu && g_snes->apu->dsp) dsp_output_ring_set_write(g_snes->apu->dsp, cursor);
  RtlApuUnlock();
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
  if (strncmp(root, "saves/", 6) == 0) mkdir("saves", 0755);
  mkdir(root, 0755);
}

int RtlSaveLoad(int command, int slot) {
  RtlEnsureSaveDir();
  char path[128];
  RtlSaveSlotPath(slot, path, sizeof path);
  const int saving = command == 1;
  printf("*** %s slot %d: %s\n", saving ? "Saving" : "Loading", slot, path);
  host_report_breadcrumb("savestate %s: %s", saving ? "save" : "load", path);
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
