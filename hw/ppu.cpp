// The picture unit's record, its life cycle and snapshot block, and the register interface of
// $2100-$213F. Every memory index is masked (VRAM to 15 bits, CGRAM and OAM to 8 bits), so no
// register sequence reaches outside the memories.
#include "hw/ppu.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hw/ppu_internal.h"

// The register block is transferred verbatim, so these offsets and sizes fix the snapshot format.
static_assert(sizeof(PpuRegs) == 64, "the register block is saved verbatim");
static_assert(offsetof(PpuRegs, hofs) == 14 && offsetof(PpuRegs, vofs) == 22, "register layout");
static_assert(offsetof(PpuRegs, m7a) == 30 && offsetof(PpuRegs, m7x) == 38, "register layout");
static_assert(offsetof(PpuRegs, m7hofs) == 42 && offsetof(PpuRegs, fixed_color) == 46, "register layout");
static_assert(offsetof(PpuRegs, w12sel) == 48 && offsetof(PpuRegs, wh) == 52, "register layout");
static_assert(offsetof(PpuRegs, tm) == 58 && offsetof(PpuRegs, cgwsel) == 63, "register layout");
static_assert(sizeof(PpuRollbackResidue) == 920, "the rollback residue is a 920-byte image");
static_assert(offsetof(PpuRollbackResidue, hist_sig) == 264 && offsetof(PpuRollbackResidue, hist_known) == 776,
              "rollback residue layout");
// The 1056 bytes from cgram up to vram are what the block copied ahead of VRAM, which lets
// ppu_saveload transfer everything from cgram with one length.
static_assert(offsetof(Ppu, vram) - offsetof(Ppu, cgram) == 512 + 512 + 32, "memories are one block");

enum { kPpuMemoryBlockSize = 512 + 512 + 32 + 0x10000 };  // 66,592 bytes

Ppu *g_ppu;

// hist_last_line -1 marks that no history line is recorded yet, and vram_inc 1 is the step that
// $2115 value 0 selects.
Ppu *ppu_init(void) {
  Ppu *ppu = (Ppu *)calloc(1, sizeof(Ppu));
  if (!ppu) return NULL;
  ppu->hist_last_line = -1;
  ppu->vram_inc = 1;
  return ppu;
}

void ppu_free(Ppu *ppu) { free(ppu); }

// The host-owned output buffers, their pitches and the render flags survive the memset, so a reset
// keeps the frame buffers attached; the rest, memories included, becomes zero with the same two
// defaults as ppu_init.
void ppu_reset(Ppu *ppu) {
  int32_t pitch = ppu->pitch;
  uint32_t *pixels = ppu->pixels;
  uint32_t flags = ppu->render_flags;
  uint32_t ov_pitch[kPpuOverlaySlots];
  uint32_t *ov_pixels[kPpuOverlaySlots];
  memcpy(ov_pitch, ppu->overlay_pitch, sizeof(ov_pitch));
  memcpy(ov_pixels, ppu->overlay_pixels, sizeof(ov_pixels));
  memset(ppu, 0, sizeof(*ppu));
  ppu->pitch = pitch;
  ppu->pixels = pixels;
  ppu->render_flags = flags;
  memcpy(ppu->overlay_pitch, ov_pitch, sizeof(ov_pitch));
  memcpy(ppu->overlay_pixels, ov_pixels, sizeof(ov_pixels));
  ppu->vram_inc = 1;
  ppu->hist_last_line = -1;
}

// The block is an 8-byte tag, a 4-byte little-endian size of 66,656 (64 register bytes plus 66,592
// memory bytes), the registers, then the memories; the same sequence serves both directions, and
// on load only regs and memories reach the record.
void ppu_saveload(Ppu *ppu, SnapshotSerializer *ser) {
  char tag[8] = {'P', 'P', 'U', '0', 0, 0, 0, 0};
  uint8_t size[4] = {(uint8_t)(66656 & 0xFF), (uint8_t)((66656 >> 8) & 0xFF), (uint8_t)(66656 >> 16), 0};
  snapshot_transfer(ser, tag, sizeof(tag));
  snapshot_transfer(ser, size, sizeof(size));
  snapshot_transfer(ser, &ppu->regs, sizeof(ppu->regs));
  snapshot_transfer(ser, ppu->cgram, kPpuMemoryBlockSize);
}

// Checks loaded values against the widths the register writes produce; hofs $0400 gives "the
// picture unit's BG1 horizontal scroll is $0400 (at most $03FF)" and returns 0.
int ppu_state_valid(const Ppu *ppu, char *why, size_t cap) {
  const PpuRegs *r = &ppu->regs;
  const struct {
    const char *name;
    uint16_t value, max;
  } fields[] = {
      {"BG1 horizontal scroll", r->hofs[0], 0x3FF}, {"BG2 horizontal scroll", r->hofs[1], 0x3FF},
      {"BG3 horizontal scroll", r->hofs[2], 0x3FF}, {"BG4 horizontal scroll", r->hofs[3], 0x3FF},
      {"BG1 vertical scroll", r->vofs[0], 0x3FF},   {"BG2 vertical scroll", r->vofs[1], 0x3FF},
      {"BG3 vertical scroll", r->vofs[2], 0x3FF},   {"BG4 vertical scroll", r->vofs[3], 0x3FF},
      {"Mode 7 centre X", r->m7x, 0x1FFF},          {"Mode 7 centre Y", r->m7y, 0x1FFF},
      {"Mode 7 horizontal offset", r->m7hofs, 0x1FFF}, {"Mode 7 vertical offset", r->m7vofs, 0x1FFF},
      {"fixed colour", r->fixed_color, 0x7FFF},
  };
  // Reports only the first field out of range.
  for (const auto &f : fields) {
    if (f.value > f.max) {
      snprintf(why, cap, "the picture unit's %s is $%04X (at most $%04X)", f.name, f.value, f.max);
      return 0;
    }
  }
  return 1;
}

// Clears the widescreen OAM history and marks that no line is recorded.
void PpuResetWidescreenOamHistory(Ppu *ppu) {
  if (!ppu) return;
  ppu->hist_last_line = -1;
  memset(ppu->hist_x, 0, sizeof(ppu->hist_x));
  memset(ppu->hist_sig, 0, sizeof(ppu->hist_sig));
  memset(ppu->hist_known, 0, sizeof(ppu->hist_known));
  memset(ppu->hist_slide, 0, sizeof(ppu->hist_slide));
}

void ppu_rb_residue_get(const Ppu *ppu, PpuRollbackResidue *r) {
  if (!ppu || !r) return;
  // Zeroed first so padding inside the 920-byte image holds zeros rather than leftover bytes.
  memset(r, 0, sizeof(*r));
  r->oam_addr = ppu->oam_addr;
  r->oam_high_flag = ppu->oam_high_flag;
  r->oam_second = ppu->oam_second;
  r->oam_latch = ppu->oam_latch;
  r->hist_last_line = ppu->hist_last_line;
  memcpy(r->hist_x, ppu->hist_x, sizeof(r->hist_x));
  memcpy(r->hist_sig, ppu->hist_sig, sizeof(r->hist_sig));
  memcpy(r->hist_known, ppu->hist_known, sizeof(r->hist_known));
  memcpy(r->hist_slide, ppu->hist_slide, sizeof(r->hist_slide));
}

void ppu_rb_residue_set(Ppu *ppu, const PpuRollbackResidue *r) {
  if (!ppu || !r) return;
  ppu->oam_addr = r->oam_addr;
  // The flags are stored as 0 or 1 whatever byte the residue holds.
  ppu->oam_high_flag = r->oam_high_flag != 0;
  ppu->oam_second = r->oam_second != 0;
  ppu->oam_latch = r->oam_latch;
  ppu->hist_last_line = r->hist_last_line;
  memcpy(ppu->hist_x, r->hist_x, sizeof(r->hist_x));
  memcpy(ppu->hist_sig, r->hist_sig, sizeof(r->hist_sig));
  memcpy(ppu->hist_known, r->hist_known, sizeof(r->hist_known));
  memcpy(ppu->hist_slide, r->hist_slide, sizeof(r->hist_slide));
}

// Modes 1-3 rotate the low 8, 9 or 10 bits left by three within that field; in mode 1, $0021
// becomes $0009. Only the low two bits of mode count, and 0 leaves the address unchanged.
uint16_t ppu_remapVramAddress(uint16_t a, int mode) {
  switch (mode & 3) {
    case 1: return (uint16_t)((a & 0xFF00) | ((a << 3) & 0xFF) | ((a >> 5) & 7));
    case 2: return (uint16_t)((a & 0xFE00) | ((a << 3) & 0x1FF) | ((a >> 6) & 7));
    case 3: return (uint16_t)((a & 0xFC00) | ((a << 3) & 0x3FF) | ((a >> 7) & 7));
    default: return a;
  }
}

// Masking to 15 bits keeps every 16-bit address inside VRAM; addresses from $8000 wrap down.
static inline uint16_t vram_index(const Ppu *ppu) {
  return ppu_remapVramAddress(ppu->vram_addr, ppu->vram_remap) & 0x7FFF;
}

// Loads the word at the current remapped address; address writes and incrementing data reads
// refresh it.
static void vram_prefetch(Ppu *ppu) { ppu->vram_prefetch = ppu->vram[vram_index(ppu)]; }

static void vram_store(Ppu *ppu, int high, uint8_t value) {
  uint16_t i = vram_index(ppu);
  uint16_t w = ppu->vram[i];
  // Each byte write replaces one half of the word and keeps the other.
  w = high ? (uint16_t)((value << 8) | (w & 0xFF)) : (uint16_t)((w & 0xFF00) | value);
  ppu->vram[i] = w;
  // Called after each byte write, with the index and the whole new word.
  WsShadowOnVramWrite(i, w);
  // The address advances only after the byte chosen by $2115 bit 7 (low at 0, high at 1), by 1, 32
  // or 128 words.
  if (ppu->vram_inc_on_high == (high ? 1 : 0)) ppu->vram_addr = (uint16_t)(ppu->vram_addr + ppu->vram_inc);
}

// Moves the OAM word address on after the second byte of a word; past word 255 the low and high
// tables swap.
static void oam_advance(Ppu *ppu) {
  if (ppu->oam_addr == 255) ppu->oam_high_flag ^= 1;
  ppu->oam_addr = (uint8_t)(ppu->oam_addr + 1);
}

// The low table holds the first byte in the latch and writes both bytes as one word on the second;
// the high table takes each byte at once, index (addr & 15)*2 + second, so address 5's second byte
// lands at 11.
static void oam_write(Ppu *ppu, uint8_t value) {
  if (ppu->oam_high_flag) {
    ppu->oam_high[((ppu->oam_addr & 15) * 2 + ppu->oam_second) & 31] = value;
  } else if (!ppu->oam_second) {
    ppu->oam_latch = value;
  } else {
    ppu->oam[ppu->oam_addr] = (uint16_t)((value << 8) | ppu->oam_latch);
  }
  // The address moves on after the second byte of each pair.
  if (ppu->oam_second) oam_advance(ppu);
  ppu->oam_second ^= 1;
}

// The low table gives a word's low byte first, then its high byte.
static uint8_t oam_read(Ppu *ppu) {
  uint8_t v;
  if (ppu->oam_high_flag) {
    v = ppu->oam_high[(ppu->oam_addr * 2 + ppu->oam_second) & 31];
  } else {
    uint16_t w = ppu->oam[ppu->oam_addr];
    v = ppu->oam_second ? (uint8_t)(w >> 8) : (uint8_t)w;
  }
  if (ppu->oam_second) oam_advance(ppu);
  ppu->oam_second ^= 1;
  return v;
}

// Bits 3-9 come from the new byte over the previous scroll byte, bits 0-2 from the previous
// horizontal byte; $34 then $01 gives $134.
static void write_hofs(Ppu *ppu, int layer, uint8_t value) {
  ppu->regs.hofs[layer] =
      (uint16_t)((((value << 8) | ppu->scroll_latch) & 0x3F8) | (ppu->hscroll_latch & 7));
  ppu->scroll_latch = value;
  ppu->hscroll_latch = value;
}

// The new byte's low two bits become bits 8-9 over the previous byte; $12 then $03 gives $312.
static void write_vofs(Ppu *ppu, int layer, uint8_t value) {
  ppu->regs.vofs[layer] = (uint16_t)(((value << 8) & 0x3FF) | ppu->scroll_latch);
  ppu->scroll_latch = value;
}

// One latch serves all mode 7 registers, and 13-bit ones keep five bits of the high byte; latch
// $34 with $FF gives $1F34.
static uint16_t m7_word(Ppu *ppu, uint8_t value, int thirteen_bits) {
  uint16_t w = thirteen_bits ? (uint16_t)(((value & 0x1F) << 8) | ppu->m7_latch)
                             : (uint16_t)((value << 8) | ppu->m7_latch);
  ppu->m7_latch = value;
  return w;
}

void ppu_write(Ppu *ppu, uint8_t reg, uint8_t value) {
  PpuRegs *r = &ppu->regs;
  switch (reg) {
    case 0x00: r->inidisp = value; break;
    case 0x01: r->obsel = value; break;
    // Both address writes reload oam_addr from the low byte and the table choice from bit 0 of the
    // high byte, and restart at the first byte of a pair.
    case 0x02:
      r->oamaddl = value;
      ppu->oam_addr = value;
      ppu->oam_high_flag = r->oamaddh & 1;
      ppu->oam_second = 0;
      break;
    case 0x03:
      r->oamaddh = value;
      ppu->oam_high_flag = value & 1;
      ppu->oam_addr = r->oamaddl;
      ppu->oam_second = 0;
      break;
    case 0x04: oam_write(ppu, value); break;
    case 0x05: r->bgmode = value; break;
    case 0x06:
      r->mosaic = value;
      // Writing the mosaic register resets mosaic_start_line to 0.
      ppu->mosaic_start_line = 0;
      break;
    case 0x07: case 0x08: case 0x09: case 0x0A: r->bgsc[reg - 0x07] = value; break;
    case 0x0B: r->bg12nba = value; break;
    case 0x0C: r->bg34nba = value; break;
    // $210D and $210E feed both mode 7 and BG1 scroll, each through its own latch.
    case 0x0D:
      r->m7hofs = m7_word(ppu, value, 1);
      write_hofs(ppu, 0, value);
      break;
    case 0x0E:
      r->m7vofs = m7_word(ppu, value, 1);
      write_vofs(ppu, 0, value);
      break;
    // (reg - $0D) >> 1 maps $210F, $2111, $2113 to layers 1, 2, 3; the vertical case maps the same
    // way.
    case 0x0F: case 0x11: case 0x13: write_hofs(ppu, (reg - 0x0D) >> 1, value); break;
    case 0x10: case 0x12: case 0x14: write_vofs(ppu, (reg - 0x0E) >> 1, value); break;
    case 0x15: {
      // Bits 0-1 pick the increment in words, bits 2-3 the remap mode, bit 7 which data byte
      // increments.
      static const uint8_t kInc[4] = {1, 32, 128, 128};
      ppu->vram_inc = kInc[value & 3];
      ppu->vram_remap = (value >> 2) & 3;
      ppu->vram_inc_on_high = value >> 7;
      break;
    }
    // Each address write replaces one byte and refetches the prefetch word.
    case 0x16:
      ppu->vram_addr = (uint16_t)((ppu->vram_addr & 0xFF00) | value);
      vram_prefetch(ppu);
      break;
    case 0x17:
      ppu->vram_addr = (uint16_t)((value << 8) | (ppu->vram_addr & 0xFF));
      vram_prefetch(ppu);
      break;
    case 0x18: vram_store(ppu, 0, value); break;
    case 0x19: vram_store(ppu, 1, value); break;
    case 0x1A: r->m7sel = value; break;
    case 0x1B: r->m7a = (int16_t)m7_word(ppu, value, 0); break;
    case 0x1C: r->m7b = (int16_t)m7_word(ppu, value, 0); break;
    case 0x1D: r->m7c = (int16_t)m7_word(ppu, value, 0); break;
    case 0x1E: r->m7d = (int16_t)m7_word(ppu, value, 0); break;
    case 0x1F: r->m7x = m7_word(ppu, value, 1); break;
    case 0x20: r->m7y = m7_word(ppu, value, 1); break;
    case 0x21:
      ppu->cgram_addr = value;
      ppu->cgram_second = 0;
      break;
    // The first byte is latched and the second stores the 16-bit colour; the address then advances
    // and wraps at 256.
    case 0x22:
      if (!ppu->cgram_second) {
        ppu->cgram_latch = value;
      } else {
        ppu->cgram[ppu->cgram_addr] = (uint16_t)((value << 8) | ppu->cgram_latch);
        ppu->cgram_addr = (uint8_t)(ppu->cgram_addr + 1);
      }
      ppu->cgram_second ^= 1;
      break;
    case 0x23: r->w12sel = value; break;
    case 0x24: r->w34sel = value; break;
    case 0x25: r->wobjsel = value; break;
    case 0x26: case 0x27: case 0x28: case 0x29: r->wh[reg - 0x26] = value; break;
    case 0x2A: r->wbglog = value; break;
    case 0x2B: r->wobjlog = value; break;
    case 0x2C: r->tm = value; break;
    case 0x2D: r->ts = value; break;
    case 0x2E: r->tmw = value; break;
    case 0x2F: r->tsw = value; break;
    case 0x30: r->cgwsel = value; break;
    case 0x31: r->cgadsub = value; break;
    case 0x32:
      // Bits 7, 6 and 5 choose which five-bit field (bits 10-14, 5-9, 0-4) takes the value's low
      // five bits; $FF sets all three, giving $7FFF.
      if (value & 0x80) r->fixed_color = (uint16_t)((r->fixed_color & ~(0x1F << 10)) | ((value & 0x1F) << 10));
      if (value & 0x40) r->fixed_color = (uint16_t)((r->fixed_color & ~(0x1F << 5)) | ((value & 0x1F) << 5));
      if (value & 0x20) r->fixed_color = (uint16_t)((r->fixed_color & ~0x1F) | (value & 0x1F));
      break;
    case 0x33: r->setini = value; break;
    default: break;
  }
}

uint8_t ppu_read(Ppu *ppu, uint8_t reg) {
  PpuRegs *r = &ppu->regs;
  switch (reg) {
    case 0x34: case 0x35: case 0x36: {
      // m7a times the signed high byte of m7b, read low, middle and high byte through $2134-$2136;
      // m7a $0100 with high byte $FF gives -256, so $2134 reads $00 and $2135 and $2136 read $FF.
      int32_t product = (int32_t)r->m7a * (int8_t)((uint16_t)r->m7b >> 8);
      return (uint8_t)(product >> ((reg - 0x34) * 8));
    }
    // Latches the beam's dot divided by 4 and its line, resets both read flip-flops, sets the
    // latched flag, and returns 0.
    case 0x37: {
      uint16_t dot = 0, line = 0;
      ppu_beamPosition(&dot, &line);
      ppu->h_latch = (uint16_t)(dot / 4);
      ppu->v_latch = line;
      ppu->h_flipflop = 0;
      ppu->v_flipflop = 0;
      ppu->counters_latched = 1;
      return 0;
    }
    case 0x38: return oam_read(ppu);
    case 0x39: case 0x3A: {
      int high = reg == 0x3A;
      // The byte comes from the prefetch, which reloads from the current address before that
      // address advances; after setting address $10 with low-byte stepping, two $2139 reads both
      // return the low byte of word $10.
      uint8_t v = high ? (uint8_t)(ppu->vram_prefetch >> 8) : (uint8_t)ppu->vram_prefetch;
      if (ppu->vram_inc_on_high == high) {
        vram_prefetch(ppu);
        ppu->vram_addr = (uint16_t)(ppu->vram_addr + ppu->vram_inc);
      }
      return v;
    }
    case 0x3B: {
      uint16_t c = ppu->cgram[ppu->cgram_addr];
      uint8_t v;
      if (!ppu->cgram_second) {
        v = (uint8_t)c;
      } else {
        // The high byte keeps seven bits, and only the second read advances the address.
        v = (uint8_t)((c >> 8) & 0x7F);
        ppu->cgram_addr = (uint8_t)(ppu->cgram_addr + 1);
      }
      ppu->cgram_second ^= 1;
      return v;
    }
    case 0x3C: {
      // The first read gives the latched counter's low eight bits, the second only bit 8.
      uint8_t v = ppu->h_flipflop ? (uint8_t)((ppu->h_latch >> 8) & 1) : (uint8_t)ppu->h_latch;
      ppu->h_flipflop ^= 1;
      return v;
    }
    case 0x3D: {
      uint8_t v = ppu->v_flipflop ? (uint8_t)((ppu->v_latch >> 8) & 1) : (uint8_t)ppu->v_latch;
      ppu->v_flipflop ^= 1;
      return v;
    }
    // Bit 7 time over, bit 6 range over, bit 0 set.
    case 0x3E: return (uint8_t)((ppu->time_over << 7) | (ppu->range_over << 6) | 1);
    case 0x3F: {
      // Bit 7 field, bit 6 latched flag, low two bits set; reading clears the flag and both
      // flip-flops.
      uint8_t v = (uint8_t)(((ppu->field & 1) << 7) | (ppu->counters_latched << 6) | 3);
      ppu->counters_latched = 0;
      ppu->h_flipflop = 0;
      ppu->v_flipflop = 0;
      return v;
    }
    default: return 0;
  }
}

int ppu_checkOverscan(Ppu *ppu) {
  // Overscan is SETINI bit 2, recorded for the frame.
  ppu->frame_overscan = (ppu->regs.setini >> 2) & 1;
  return ppu->frame_overscan;
}

void ppu_handleVblank(Ppu *ppu) {
  // Outside forced blank (INIDISP bit 7 clear), V-blank reloads the OAM address from
  // OAMADDL/OAMADDH; interlace is taken from SETINI bit 0 each time.
  if (!(ppu->regs.inidisp & 0x80)) {
    ppu->oam_addr = ppu->regs.oamaddl;
    ppu->oam_high_flag = ppu->regs.oamaddh & 1;
    ppu->oam_second = 0;
  }
  ppu->frame_interlace = ppu->regs.setini & 1;
}
