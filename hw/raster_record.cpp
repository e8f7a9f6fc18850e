/*
 * Keeps one file-scope record of raster-register writes and replays it into a Ppu. ppu_rasterBegin
 * arms it and snapshots the base values, and ppu_rasterRecord either queues a write made on a
 * visible line or folds it into those base values. ppu_rasterRenderBegin copies the base values
 * back into the PPU and rewinds the replay cursor, then ppu_rasterApplyLine replays the queued
 * writes up to each line. HDMAEN writes are not sent to the PPU but held for ppu_rasterTakeHdmaen.
 */
#include "hw/raster_record.h"

#include <stdio.h>
#include <string.h>

typedef struct RasterEntry {
  uint8_t line;
  uint8_t spare0;
  uint16_t reg;
  uint8_t value;
  uint8_t spare1;
} RasterEntry;

// scroll_latch mirrors the PPU's shared byte latch for the two-write scroll registers; bg1hofs and
// bg1vofs hold the 10-bit offsets built from it.
typedef struct RasterRecord {
  uint8_t armed;
  uint8_t inidisp, tm, tmw, cgadsub;
  uint8_t scroll_latch, hscroll_latch;
  uint8_t hdmaen_pending, hdmaen_value;
  uint16_t bg1hofs, bg1vofs;
  int32_t count;
  int32_t next;
  RasterEntry entries[kRasterRecordCapacity];
} RasterRecord;

static RasterRecord s_rec;

// 0x420C (HDMAEN) is recorded alongside the six PPU registers but is never passed to ppu_write on
// replay.
static int recorded(uint16_t addr) {
  switch (addr) {
    case 0x2100: case 0x210D: case 0x210E: case 0x212C: case 0x212E: case 0x2131: case 0x420C: return 1;
    default: return 0;
  }
}

void ppu_rasterReset(void) { memset(&s_rec, 0, sizeof s_rec); }

void ppu_rasterBegin(Ppu *ppu) {
  s_rec.count = 0;
  s_rec.next = 0;
  s_rec.armed = 1;
  if (!ppu) return;
  s_rec.inidisp = ppu->regs.inidisp;
  s_rec.tm = ppu->regs.tm;
  s_rec.tmw = ppu->regs.tmw;
  s_rec.cgadsub = ppu->regs.cgadsub;
  s_rec.bg1hofs = ppu->regs.hofs[0];
  s_rec.bg1vofs = ppu->regs.vofs[0];
  s_rec.scroll_latch = ppu->scroll_latch;
  s_rec.hscroll_latch = ppu->hscroll_latch;
}

void ppu_rasterRecord(uint16_t addr, int line, uint8_t value) {
  if (!s_rec.armed || !recorded(addr)) return;
  if (line >= 1 && line <= 224) {
    if (s_rec.count < kRasterRecordCapacity) {
      RasterEntry *e = &s_rec.entries[s_rec.count++];
      e->line = (uint8_t)line;
      e->reg = addr;
      e->value = value;
    }
    return;
  }
  switch (addr) {
    case 0x2100: s_rec.inidisp = value; break;
    case 0x210D:
      // The written byte supplies bits 8-9 and the previously written byte supplies bits 0-7: with
      // latch 0x34, writing 0x01 gives 0x134.
      s_rec.bg1hofs = (uint16_t)(((value << 8) & 0x3FF) | s_rec.scroll_latch);
      s_rec.scroll_latch = value;
      s_rec.hscroll_latch = value;
      break;
    case 0x210E:
      s_rec.bg1vofs = (uint16_t)(((value << 8) & 0x3FF) | s_rec.scroll_latch);
      s_rec.scroll_latch = value;
      break;
    case 0x212C: s_rec.tm = value; break;
    case 0x212E: s_rec.tmw = value; break;
    case 0x2131: s_rec.cgadsub = value; break;
    default: break;
  }
}

// Clearing the pending HDMAEN and rewinding next lets the same recording be replayed again for
// another render.
void ppu_rasterRenderBegin(Ppu *ppu) {
  if (!s_rec.armed || !ppu) return;
  s_rec.hdmaen_pending = 0;
  ppu->regs.inidisp = s_rec.inidisp;
  ppu->regs.hofs[0] = s_rec.bg1hofs;
  ppu->regs.vofs[0] = s_rec.bg1vofs;
  ppu->regs.tm = s_rec.tm;
  ppu->regs.tmw = s_rec.tmw;
  ppu->regs.cgadsub = s_rec.cgadsub;
  ppu->scroll_latch = s_rec.scroll_latch;
  ppu->hscroll_latch = s_rec.hscroll_latch;
  s_rec.next = 0;
}

void ppu_rasterApplyLine(Ppu *ppu, int line) {
  if (!s_rec.armed || !ppu) return;
  // Entries are consumed in write order, and the loop stops at the first entry whose line is later
  // than this one. Each replayed register is addressed by its low byte, so 0x2131 goes to
  // ppu_write as 0x31.
  while (s_rec.next < s_rec.count && s_rec.entries[s_rec.next].line <= line) {
    const RasterEntry *e = &s_rec.entries[s_rec.next++];
    if (e->reg == 0x420C) {
      s_rec.hdmaen_value = e->value;
      s_rec.hdmaen_pending = 1;
    } else {
      ppu_write(ppu, (uint8_t)(e->reg & 0xFF), e->value);
    }
  }
}

// Each pending value is handed out once, because reading it clears the flag.
int ppu_rasterTakeHdmaen(uint8_t *out) {
  if (!s_rec.hdmaen_pending) return 0;
  s_rec.hdmaen_pending = 0;
  if (out) *out = s_rec.hdmaen_value;
  return 1;
}

// A null or zero-size buffer makes the first and last snprintf calls measure only. at() switches
// to the one-byte scratch once len reaches size, and room() then returns 0. Entries are formatted
// only while more than 64 bytes of room remain.
int ppu_rasterDebugDump(char *buffer, size_t size) {
  char scratch[1];
  if (!buffer || size == 0) {
    buffer = scratch;
    size = 0;
  }
  size_t len = 0;
  auto append = [&](int n) {
    if (n > 0) len += (size_t)n;
  };
  auto room = [&]() -> size_t { return len < size ? size - len : 0; };
  auto at = [&]() -> char * { return len < size ? buffer + len : scratch; };
  append(snprintf(size ? at() : NULL, room(),
                  "{\"count\":%d,\"armed\":%d,\"base\":{\"inidisp\":\"0x%02X\",\"tm\":\"0x%02X\",\"tmw\":"
                  "\"0x%02X\",\"cgadsub\":\"0x%02X\",\"bg1h\":%u,\"bg1v\":%u},\"entries\":[",
                  s_rec.count, s_rec.armed, s_rec.inidisp, s_rec.tm, s_rec.tmw, s_rec.cgadsub,
                  (unsigned)s_rec.bg1hofs, (unsigned)s_rec.bg1vofs));
  for (int i = 0; i < s_rec.count && size >= 64 && len < size - 64; i++) {
    const RasterEntry *e = &s_rec.entries[i];
    append(snprintf(at(), room(), "%s{\"l\":%u,\"r\":\"0x%04X\",\"v\":\"0x%02X\"}", i ? "," : "",
                    (unsigned)e->line, (unsigned)e->reg, (unsigned)e->value));
  }
  append(snprintf(size ? at() : NULL, room(), "]}"));
  return (int)len;
}
