// The fast line renderer against the reference renderer of ppu_reference.h: two copies of one
// random picture-unit state (every mode, windows, colour math, sprites of every size, mosaic,
// interlace and pseudo hi-res bits, widescreen widths and margin policies) get the same register
// stream line by line, and after every line the records, the line buffers, the rows and the
// overlay surfaces must be identical.
#include <gtest/gtest.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "ppu_reference.h"

namespace {

struct PpuDiffRng {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  int range(int lo, int hi) { return lo + (int)(next() % (uint32_t)(hi - lo + 1)); }
  bool one_in(int n) { return next() % (uint32_t)n == 0; }
};

// Rewrites a few entries of the screen's line buffer, so that what it reads and what it leaves
// behind both show in the picture.
void marking_enhancer(Ppu *ppu, int line, int screen, void *) {
  uint16_t *buf = screen ? ppu->sub_line : ppu->main_line;
  uint16_t v = buf[kPpuLineOrigin + (line * 7) % 256];
  buf[kPpuLineOrigin + (line * 13) % 256] = (uint16_t)(v ^ 0x0011);
  buf[kPpuLineOrigin - 1 - line % 40] = 0x2503;
}

void random_widescreen(Ppu *p, PpuDiffRng &r) {
  PpuSetExtraSideSpace(p, r.one_in(3) ? p->extra_space : r.range(0, 300), r.range(0, 300), 0);
  if (r.one_in(2)) PpuSetWidescreenHudSplit(p, r.range(0, 120), r.range(0, 120), r.range(100, 260));
  PpuSetWidescreenHudAlwaysVisible(p, r.range(0, 1));
  if (r.one_in(2)) PpuSetWsHudOamBand(p, r.range(0, 120), r.range(0, 120), r.range(100, 260));
  if (r.one_in(2)) PpuSetWsHudOamShiftRange(p, r.range(0, 127), r.range(1, 60));
  if (r.one_in(3)) PpuSetWsHudOamShiftRange2(p, r.range(0, 127), r.range(1, 60));
  PpuSetWidescreenBg3Widen(p, r.one_in(2) ? 0 : r.range(1, 224));
  uint8_t hints[16];
  for (uint8_t &h : hints) h = (uint8_t)r.next();
  PpuWsSetOamLeftHints(p, r.one_in(2) ? hints : nullptr);
  for (uint8_t &h : hints) h = (uint8_t)r.next();
  PpuWsSetOamRightHints(p, r.one_in(2) ? hints : nullptr);
  if (r.one_in(4)) PpuSetWidescreenLayerMask(p, (int)r.next());
  if (r.one_in(4)) PpuSetWidescreenLayerClamp(p, (int)r.next());
  if (r.one_in(4)) PpuSetWidescreenLayerMirror(p, (int)r.next());
  if (r.one_in(4)) PpuSetWidescreenLayerRepeat(p, (int)r.next());
  for (int l = 0; l < 4; l++) {
    if (r.one_in(4)) PpuSetWidescreenLayerClampBand(p, l, r.range(0, 224), r.range(0, 225));
    if (r.one_in(4)) PpuSetWidescreenLayerRepeatBand(p, l, r.range(0, 224), r.range(0, 225));
    if (r.one_in(4)) PpuSetWidescreenLayerStretchBand(p, l, r.range(0, 224), r.range(0, 225));
    if (r.one_in(3))
      PpuSetWidescreenLayerAnchorBandSlot(p, r.range(0, 1), l, r.range(0, 224), r.range(0, 225), r.range(1, 128),
                                          r.range(128, 255));
    if (r.one_in(3)) PpuSetWidescreenLayerMarginGap(p, l, r.range(0, 40), r.range(0, 40));
    if (r.one_in(3)) PpuSetWidescreenLayerViewportInset(p, l, r.range(0, 40), r.range(0, 40));
    if (r.one_in(4))
      PpuSetWidescreenLayerWorldMirrorBandSlot(p, r.range(0, 1), l, r.range(0, 224), r.range(0, 225),
                                               r.range(-300, 200), r.range(0, 500));
    if (r.one_in(4))
      PpuSetWidescreenLayerElasticSplitBandSlot(p, r.range(0, 5), l, r.range(0, 224), r.range(0, 225), 30, 80, 170,
                                                230);
  }
  if (r.one_in(2)) PpuSetWidescreenWindowExpansion(p, (int)r.next(), (int)r.next());
  if (r.one_in(3)) PpuSetWidescreenLineEnhancer(p, marking_enhancer, nullptr);
}

void random_overlays(Ppu *p, PpuDiffRng &r) {
  PpuSetMode2LayerCapture(p, r.range(-1, 2));
  for (int slot = 0; slot < 5; slot++) {
    if (r.one_in(2))
      PpuSetOverlayCapture(p, slot, r.range(-300, 400), r.range(0, 200), r.range(1, 500), r.range(1, 224),
                           r.range(0, 1));
  }
  if (r.one_in(2)) PpuSetOverlayOamRange(p, r.range(0, 127), r.range(1, 128));
}

void random_registers(Ppu *p, PpuDiffRng &r) {
  PpuRegs *g = &p->regs;
  uint8_t *raw = (uint8_t *)g;
  for (size_t i = 0; i < sizeof(*g); i++) raw[i] = (uint8_t)r.next();
  g->inidisp = (uint8_t)(r.range(1, 15) | (r.one_in(16) ? 0x80 : 0));
  g->bgmode = (uint8_t)((r.next() & 0xF8) | r.range(0, 7));
  if (r.one_in(2)) g->mosaic &= 0x0F;
  if (r.one_in(2)) g->setini &= 0xFD;
  for (int l = 0; l < 4; l++) {
    g->hofs[l] &= 0x3FF;
    g->vofs[l] &= 0x3FF;
  }
  if (r.one_in(3)) g->w12sel = g->w34sel = g->wobjsel = 0;
  if (r.one_in(3)) g->tmw = g->tsw = 0;
  if (r.one_in(3)) g->cgwsel &= 0x0F;
  // Colour math mostly on, with the sub screen or the fixed colour.
  if (!r.one_in(4)) g->cgwsel = (uint8_t)((g->cgwsel & 0xCD) | (r.one_in(3) ? 0 : 2));
}

// Mostly random memories with transparent stretches, so layers and sprites overlap.
void diff_random_memories(Ppu *p, PpuDiffRng &r) {
  for (int i = 0; i < 0x8000; i += 64) {
    int kind = r.range(0, 3);
    for (int k = 0; k < 64; k++) {
      uint16_t v = (uint16_t)r.next();
      p->vram[i + k] = kind == 0 ? 0 : kind == 1 ? (uint16_t)(v & r.next()) : v;
    }
  }
  for (uint16_t &v : p->cgram) v = (uint16_t)(r.next() & (r.one_in(8) ? 0xFFFF : 0x7FFF));
  for (uint16_t &v : p->oam) v = (uint16_t)r.next();
  for (uint8_t &v : p->oam_high) v = (uint8_t)r.next();
}

// What may differ between the copies: the render target and surface pointers, and the fast
// renderer's own caches.
// `full` adds the layer capture and the memories, which a line changes little.
bool same_state(const Ppu *a, const Ppu *b, int line, bool full, const char **what) {
  struct Range {
    size_t from, to;
    const char *name;
    bool always;
  };
  const Range ranges[] = {
      {0, offsetof(Ppu, layer_capture), "registers, latches and settings", true},
      {offsetof(Ppu, layer_capture), offsetof(Ppu, clamp_mask), "layer capture", false},
      {offsetof(Ppu, clamp_mask), offsetof(Ppu, cache), "margin policies and OAM history", true},
      {offsetof(Ppu, cache) + sizeof(PpuRenderCache), offsetof(Ppu, pitch), "line buffers and overlay slots", true},
      {offsetof(Ppu, bright_a), offsetof(Ppu, line_enhancer), "brightness and mosaic tables", true},
      {offsetof(Ppu, cgram), sizeof(Ppu), "memories", false},
  };
  for (const Range &g : ranges) {
    if (!full && !g.always) continue;
    if (memcmp((const uint8_t *)a + g.from, (const uint8_t *)b + g.from, g.to - g.from) != 0) {
      for (size_t i = g.from; i < g.to; i++) {
        if (((const uint8_t *)a)[i] != ((const uint8_t *)b)[i]) {
          static char buf[160];
          snprintf(buf, sizeof(buf), "%s differ at byte %zu after line %d", g.name, i, line);
          *what = buf;
          return false;
        }
      }
    }
  }
  return true;
}

struct Side {
  Side() = default;
  Side(const Side &) = delete;
  ~Side() { ppu_free(p); }
  Ppu *p = nullptr;
  std::vector<uint32_t> frame;
  std::vector<uint32_t> surf[kPpuOverlaySlots];
};

const int kPitches[kPpuOverlaySlots] = {1024, 1592, 1024, 2048, 1024};

void bind(Side &s, const Ppu *from, int width, uint32_t flags) {
  if (!s.p) s.p = ppu_init();
  memcpy(s.p, from, sizeof(Ppu));
  s.frame.assign((size_t)width * 224, 0x5A5A5A5Au);
  PpuBeginDrawing(s.p, s.frame.data(), width * 4, flags);
  for (int i = 0; i < kPpuOverlaySlots; i++) {
    if (from->overlay_pixels[i]) s.surf[i].assign((size_t)kPitches[i] / 4 * 224, 0x77777777u);
    PpuBindOverlaySurface(s.p, i, from->overlay_pixels[i] ? s.surf[i].data() : nullptr, kPitches[i]);
  }
}

// One random scene, rendered by both and compared after every line.
void run_scene(uint32_t seed, Side &fast, Side &ref) {
  PpuDiffRng r{seed};
  const unsigned kExtras[] = {0, 0, 71, 71, 100, 272};
  const unsigned extra = kExtras[r.range(0, 5)];
  Ppu *base = ppu_init();
  ASSERT_NE(base, nullptr);
  base->hist_last_line = (int16_t)r.range(-1, 0);
  if (r.one_in(4)) PpuSetExtraSpaceCentered(base, extra);
  else PpuSetExtraSpace(base, extra);
  diff_random_memories(base, r);
  random_registers(base, r);
  if (extra && r.one_in(2)) random_widescreen(base, r);
  const bool overlays = r.one_in(3);
  if (overlays) random_overlays(base, r);
  const int width = 256 + 2 * base->extra_space;
  const uint32_t flags = r.one_in(3) ? 9 : 1;
  static uint32_t dummy[1];
  for (int i = 0; i < kPpuOverlaySlots; i++) base->overlay_pixels[i] = overlays && r.one_in(2) ? dummy : nullptr;

  bind(fast, base, width, flags);
  bind(ref, base, width, flags);
  ppu_free(base);

  for (int line = 0; line <= 224; line++) {
    // The same stream of changes into both copies: register writes, HDMA-like matrix and scroll
    // changes, and direct pokes into OAM and CGRAM.
    PpuDiffRng w{r.next()};
    int writes = w.one_in(4) ? w.range(1, 12) : 0;
    for (int k = 0; k < writes; k++) {
      uint8_t reg = (uint8_t)w.range(0, 0x33);
      if (reg == 0x00 && !w.one_in(8)) continue;
      uint8_t v = (uint8_t)w.next();
      ppu_write(fast.p, reg, v);
      ppu_write(ref.p, reg, v);
    }
    if (w.one_in(6)) {
      int i = w.range(0, 255);
      uint16_t v = (uint16_t)w.next();
      fast.p->oam[i] = ref.p->oam[i] = v;
    }
    if (w.one_in(10)) {
      int i = w.range(0, 31);
      uint8_t v = (uint8_t)w.next();
      fast.p->oam_high[i] = ref.p->oam_high[i] = v;
    }
    if (w.one_in(5)) {
      int i = w.range(0, 255);
      uint16_t v = (uint16_t)w.next();
      fast.p->cgram[i] = ref.p->cgram[i] = v;
    }
    if (w.one_in(12)) {
      uint8_t v = (uint8_t)w.next();
      fast.p->regs.obsel = ref.p->regs.obsel = v;
    }
    ppu_runLine(fast.p, line);
    ref_ppu_runLine(ref.p, line);
    const char *what = "";
    ASSERT_TRUE(same_state(fast.p, ref.p, line, line % 32 == 0 || line == 224, &what)) << what << " (seed " << seed << ")";
    if (line >= 1) {
      const size_t row = (size_t)(line - 1) * width;
      for (int x = 0; x < width; x++)
        ASSERT_EQ(fast.frame[row + x], ref.frame[row + x]) << "line " << line << " x " << x << " seed " << seed;
    }
  }
  EXPECT_EQ(fast.frame, ref.frame) << "seed " << seed;
  for (int i = 0; i < kPpuOverlaySlots; i++) EXPECT_EQ(fast.surf[i], ref.surf[i]) << "slot " << i << " seed " << seed;
}

TEST(PpuDifferential, RandomStatesRenderAsTheReference) {
  Side fast, ref;  // reused: fresh large blocks make the sanitizer build slow
  for (uint32_t seed = 1; seed <= 200; seed++) {
    run_scene(seed * 0x9E3779B1u, fast, ref);
    if (HasFatalFailure()) return;
  }
}

// Every mode in turn with windows, colour math and 128 sprites, at 256 and 398 pixels.
TEST(PpuDifferential, EachModeRendersAsTheReference) {
  Side fast, ref;
  for (int mode = 0; mode < 8; mode++) {
    for (int round = 0; round < 3; round++) {
      uint32_t seed = 0x51ED270Bu ^ (uint32_t)(mode * 977 + round * 131);
      PpuDiffRng r{seed};
      for (int extra : {0, 71}) {
        Ppu *base = ppu_init();
        PpuSetExtraSpace(base, (unsigned)extra);
        diff_random_memories(base, r);
        random_registers(base, r);
        base->regs.bgmode = (uint8_t)((base->regs.bgmode & 0xF8) | mode);
        base->regs.inidisp = 0x0F;
        const int width = 256 + 2 * base->extra_space;
        bind(fast, base, width, 1);
        bind(ref, base, width, 1);
        ppu_free(base);
        for (int line = 0; line <= 224; line++) {
          uint8_t a = (uint8_t)r.next(), b = (uint8_t)r.next();
          for (Ppu *p : {fast.p, ref.p}) {
            ppu_write(p, 0x1B, a);
            ppu_write(p, 0x1B, b);
            ppu_write(p, 0x0D, a);
            ppu_write(p, 0x0D, b & 3);
          }
          ppu_runLine(fast.p, line);
          ref_ppu_runLine(ref.p, line);
          const char *what = "";
          ASSERT_TRUE(same_state(fast.p, ref.p, line, line == 224, &what)) << what << " mode " << mode << " round " << round;
        }
        ASSERT_EQ(fast.frame, ref.frame) << "mode " << mode << " round " << round << " extra " << extra;
      }
    }
  }
}

// Colour math at full brightness (the output colour computed from the sum rather than looked up)
// in every form: adding or subtracting, halved or not, the sub screen or the fixed colour, and
// each clip-to-black and math-window setting, on a Mode 1 scene with a changing fixed colour.
TEST(PpuDifferential, FullBrightnessColourMathAsTheReference) {
  Side fast, ref;
  for (int form = 0; form < 32; form++) {
    PpuDiffRng r{0x2F6B1C95u ^ (uint32_t)(form * 7919)};
    Ppu *base = ppu_init();
    PpuSetExtraSpace(base, form & 1 ? 71u : 0u);
    diff_random_memories(base, r);
    random_registers(base, r);
    PpuRegs *g = &base->regs;
    g->inidisp = 0x0F;
    g->bgmode = (uint8_t)((g->bgmode & 0xF8) | 1);
    g->cgadsub = (uint8_t)((form & 2 ? 0x80 : 0) | (form & 4 ? 0x40 : 0) | (r.next() & 0x3F) | 0x01);
    g->cgwsel = (uint8_t)((r.next() & 0xF1) | (form & 8 ? 2 : 0));
    if (form & 16) g->cgwsel &= 0x0F;
    g->ts = (uint8_t)(r.next() | 0x01);
    const int width = 256 + 2 * base->extra_space;
    bind(fast, base, width, 1);
    bind(ref, base, width, 1);
    ppu_free(base);
    for (int line = 0; line <= 224; line++) {
      const uint8_t f = (uint8_t)r.next();
      for (Ppu *p : {fast.p, ref.p}) ppu_write(p, 0x32, f);
      ppu_runLine(fast.p, line);
      ref_ppu_runLine(ref.p, line);
    }
    ASSERT_EQ(fast.frame, ref.frame) << "form " << form;
  }
}

// The OAM history kept from frame to frame: every sprite known or new, with the signature and
// X it had or others, slides of any value, the right-margin width and hints.
TEST(PpuDifferential, OamHistoryAsTheReference) {
  PpuDiffRng r{0x4157u};
  Ppu *fast = ppu_init(), *ref = ppu_init();
  for (int round = 0; round < 300; round++) {
    PpuSetExtraSpace(fast, (unsigned)r.range(0, 272));
    PpuSetExtraSideSpace(fast, r.range(0, 272), r.range(0, 272), 0);
    for (uint16_t &v : fast->oam) v = (uint16_t)r.next();
    for (uint8_t &v : fast->oam_high) v = (uint8_t)r.next();
    uint8_t hints[16];
    for (uint8_t &h : hints) h = (uint8_t)r.next();
    PpuWsSetOamRightHints(fast, r.one_in(2) ? hints : nullptr);
    // The history as the last frame left it, then partly changed.
    ref_ppu_updateOamHistory(fast);
    for (int s = 0; s < 128; s++) {
      if (r.one_in(4)) fast->hist_sig[s] = r.one_in(2) ? r.next() : fast->hist_sig[s] ^ (1u << r.range(0, 24));
      if (r.one_in(4)) fast->hist_x[s] = (int16_t)(fast->hist_x[s] + r.range(-2, 2));
      fast->hist_slide[s] = (uint8_t)(r.one_in(8) ? r.next() : r.range(0, 4));
    }
    for (uint8_t &k : fast->hist_known) k = (uint8_t)(r.next() | r.next());
    if (r.one_in(4)) {  // sprites moved since
      for (int k = 0; k < 8; k++) fast->oam[2 * r.range(0, 127)] ^= (uint16_t)r.range(1, 255);
    }
    memcpy(ref, fast, sizeof *ref);
    ppu_updateOamHistory(fast);
    ref_ppu_updateOamHistory(ref);
    for (int s = 0; s < 128; s++) {
      ASSERT_EQ(fast->hist_x[s], ref->hist_x[s]) << "round " << round << " sprite " << s;
      ASSERT_EQ(fast->hist_sig[s], ref->hist_sig[s]) << "round " << round << " sprite " << s;
      ASSERT_EQ(fast->hist_slide[s], ref->hist_slide[s]) << "round " << round << " sprite " << s;
    }
    ASSERT_EQ(memcmp(fast->hist_known, ref->hist_known, 16), 0) << "round " << round;
  }
  ppu_free(fast);
  ppu_free(ref);
}

}  // namespace
