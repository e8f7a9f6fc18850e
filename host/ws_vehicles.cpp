// Widescreen vehicles: once per race frame, a sprite description of every active vehicle slot,
// taken from the game's own composition where it made one and rebuilt from the vehicle's
// view-space position and the cartridge's pose tables where it did not (the vehicle lies
// outside the console's 256-pixel view). The wide renders write these into their OAM copies.
#include <string.h>

#include "host/hud_layers.h"

namespace {

enum : uint32_t {
  kRomSize = 0x80000,
  kDepthY = 0x09ED00,        // screen Y by depth + 639 (658 bytes)
  kScaleByY = 0x09EC00,      // X scale by 255 - Y
  kSizeThresholds = 0x00F283,
  kAngleClass = 0x00F26A,
  kPose = 0x02FD56,          // 13 per size class
  kMirrorFree = 0x00F330,    // one bit per pose pair
  kMetaPointers = 0x00FAF1,  // 9 words per variant
  kGfxCounts = 0x02FEB3,     // 57 per form
  kGfxSources = 0x02FDCB,    // 116 per form
  kGfxVram = 0x02FD4A,       // one word per slot
  kAltitudeScale = 0x08EEDF, // indexed by -Y
  kExtraYOffset = 0x0BECC2,
  kExtraPieces = 0x0BECD0,   // 16 bytes per size class
};

// ROM offset of a LoROM bank:address.
inline uint32_t rom_off(uint32_t a) { return ((a >> 16) & 0x7F) * 0x8000u + (a & 0x7FFF); }
inline uint8_t rom8(const uint8_t *rom, uint32_t a) { return rom[rom_off(a) % kRomSize]; }
inline uint16_t rom16(const uint8_t *rom, uint32_t a) {
  return (uint16_t)(rom8(rom, a) | rom8(rom, a + 1) << 8);
}

inline uint8_t w8(const uint8_t *wram, uint32_t a) { return wram[a & 0x1FFFF]; }
inline uint16_t w16(const uint8_t *wram, uint32_t a) { return (uint16_t)(wram[a & 0x1FFFF] | wram[(a + 1) & 0x1FFFF] << 8); }

int size_class_of(const uint8_t *rom, int y) {
  for (int c = 0; c < 8; c++)
    if (y >= rom8(rom, kSizeThresholds + (uint32_t)c)) return c;
  return 8;
}

// The vehicle's height above the ground as the game scales it for screen Y `y`.
int altitude(const uint8_t *wram, const uint8_t *rom, int slot, int y) {
  const int a = (int8_t)w8(wram, 0x0BC1u + 2u * (uint32_t)slot);
  if (a < 0) return a;
  const int yi = y < 0 ? 0 : y > 255 ? 255 : y;
  return a * rom8(rom, kAltitudeScale - (uint32_t)yi) / 128;
}

// The value congruent to a 9-bit X modulo 512 that lies in anchor - 256 .. anchor + 255.
int resolve_x(int x9, int anchor) {
  int v = (x9 & 0x1FF) - ((anchor - 256) & 0x1FF);
  if (v < 0) v += 512;
  return anchor - 256 + v;
}

inline int piece_x9(const HovraVehicleRecord *r, int k) {
  return (r->pieces[2 * k] & 0xFF) | ((r->piece_high >> (2 * k)) & 1) << 8;
}
inline int piece_size(const HovraVehicleRecord *r, int k) { return (r->piece_high >> (2 * k + 1)) & 1; }

bool any_piece_visible(const HovraVehicleRecord *r, int anchor) {
  for (int k = 0; k < r->piece_count && k < 8; k++) {
    const int x = resolve_x(piece_x9(r, k), anchor);
    if (x <= 255 && x + (piece_size(r, k) ? 16 : 8) > 0) return true;
  }
  return false;
}

// A slot whose status has bit 0 counts only with bit 6 set and its $0D30 byte clear.
bool bit0_rule(const uint8_t *wram, int slot, uint8_t b) {
  if (!(b & 0x01)) return true;
  return (b & 0x40) && w8(wram, 0x0D30u + 2u * (uint32_t)slot) == 0;
}

bool active_frame(const uint8_t *wram) {
  const int sub = wram[0x55], r = wram[0xC3];
  if (wram[0x54] != 2 || sub < 2 || sub > 6 || wram[0x5C] != 1 || !(wram[0x5F] & 4) || wram[0x50] == 0) return false;
  return r == 0 || r == 9 || r == 17 || r == 32 || r == 33;
}

}  // namespace

bool HovraVehicleProject(int lateral, int depth, const uint8_t *y_table, const uint8_t *scale_table, int *out_x,
                         int *out_y) {
  const int i = depth + 639;
  if (i < 0 || i > 657 || !y_table || !scale_table) return false;
  const int y = y_table[i];
  *out_y = y;
  *out_x = scale_table[255 - y] * lateral / 64 + 128;
  return true;
}

bool HovraVehicleReconstruct(HovraVehicleRecord *rec, int s, const uint8_t *wram, const uint8_t *rom) {
  if (!rec || !wram || !rom || s < 0 || s > 5) return false;
  const uint32_t o = 2u * (uint32_t)s;
  const uint8_t status = w8(wram, 0x0B00 + o);
  const int form = (status >> 6) & 1;
  // 1. Heading relative to the player, its angle class and the size class.
  int h = (int)w8(wram, 0x0BD1) - (int)w8(wram, 0x0BD1 + o);
  if (h < -96) h += 192;
  else if (h > 95) h -= 192;
  const int ah = h < 0 ? -h : h;
  const int angle = rom8(rom, kAngleClass + (uint32_t)(ah / 4));
  const int y = rec->y;
  const int sc = size_class_of(rom, y);
  rec->size_class = sc;
  // 2. The pose.
  if (angle > 12) return false;
  const int p = rom8(rom, kPose + 13u * (uint32_t)sc + (uint32_t)angle);
  if ((p & 1) || p >= 113) return false;
  // 3. The metasprite of the variant.
  const int mirror_free = (rom8(rom, kMirrorFree + (uint32_t)(p / 16)) >> ((p / 2) % 8)) & 1;
  const int v = (form ? 3 : 0) + (mirror_free ? 2 : (h < 0 ? 1 : 0));
  const uint16_t a = rom16(rom, kMetaPointers + 2u * (uint32_t)(9 * v + sc));
  if ((int16_t)a > -43) return false;  // a bank-$00 ROM address $8000-$FFD5 holds 43 bytes
  // 4. Base Y and attribute base.
  const int diff = y - altitude(wram, rom, s, y);
  const int e = (wram[0x55] == 2 && wram[0x56] == 1 && diff > 254) ? 255 : (diff & 0xFF);
  const uint16_t attr = w16(wram, 0x0C40 + o);
  // 5. The pieces.
  memset(rec->pieces, 0, sizeof rec->pieces);
  rec->piece_high = 0x5555;
  const uint8_t m[2] = {rom8(rom, a), rom8(rom, a + 1u)};
  uint16_t high = 0x5555;
  int n = 0;
  for (int k = 0; k < 8; k++) {
    const uint32_t at = a + 2u + 5u * (uint32_t)k;
    const int16_t dx = (int16_t)rom16(rom, at);
    if (dx == 128) break;
    const int dy = rom8(rom, at + 2);
    const uint16_t tile = rom16(rom, at + 3);
    const int X = rec->x + dx;
    const int size = (m[k >> 2] >> (2 * (k & 3) + 1)) & 1;
    rec->pieces[2 * k] = (uint16_t)((X & 0xFF) | ((e + dy) & 0xFF) << 8);
    rec->pieces[2 * k + 1] = (uint16_t)(attr | tile);
    high = (uint16_t)((high & ~(3u << (2 * k))) | (((X >> 8) & 1) | size << 1) << (2 * k));
    n++;
  }
  rec->piece_high = high;
  rec->piece_count = n;
  // 6. The graphics.
  const int c = rom8(rom, kGfxCounts + 57u * (uint32_t)form + (uint32_t)(p / 2));
  const uint32_t r = rom16(rom, kGfxSources + 116u * (uint32_t)form + (uint32_t)p);
  const uint8_t bank = w8(wram, 0x1131 + o);
  rec->graphics_vram = rom16(rom, kGfxVram + o);
  if (c <= 0 || !(form || bank < 4) || rec->graphics_vram < 0x4000 || rec->graphics_vram > 0x4800 ||
      r + 4u * (uint32_t)c > 0x10000)
    return false;
  const uint8_t *src;
  if (!form) {
    if (!(r & 0x8000)) return false;
    src = rom + rom_off(((uint32_t)((bank + 8) & 0x7F) << 16) | r);  // banks 8-11: inside the 512 KiB
  } else {
    src = wram + r;  // bank $7E
  }
  memset(rec->graphics, 0, sizeof rec->graphics);
  memcpy(rec->graphics, src, 2u * (uint32_t)c);
  memcpy(rec->graphics + 512, src + 2u * (uint32_t)c, 2u * (uint32_t)c);
  return true;
}

void HovraVehiclesPrepare(HovraVehicles *vs, const uint8_t *wram, const uint8_t *rom, uint32_t rom_size) {
  if (!vs) return;
  // 1. Nothing drawn until the frame proves usable.
  vs->active = 0;
  memset(vs->records, 0, sizeof vs->records);
  memset(vs->extra_words, 0, sizeof vs->extra_words);
  memset(vs->extra_x, 0, sizeof vs->extra_x);
  memset(vs->extra_high, 0, sizeof vs->extra_high);
  vs->extra_count = 0;
  // 2. Only the supported cartridge on the race screen.
  if (!wram || !rom || rom_size != kRomSize || !active_frame(wram)) {
    memset(vs->departure_armed, 0, sizeof vs->departure_armed);
    return;
  }
  const bool start_step = wram[0x55] == 2 && wram[0x56] == 1;
  // 3. Every slot.
  for (int s = 0; s < 6; s++) {
    const uint32_t o = 2u * (uint32_t)s;
    const uint8_t b = w8(wram, 0x0B00 + o);
    HovraVehicleRecord *rec = &vs->records[s];
    if (!(b & 0x80) || (b & 0x04)) {
      vs->departure_armed[s] = 0;
      continue;
    }
    int px = 0, py = 0;
    bool projected = false;
    if (s >= 1)
      projected = HovraVehicleProject((int16_t)w16(wram, 0x1170 + o), (int16_t)w16(wram, 0x1180 + o),
                                      rom + rom_off(kDepthY), rom + rom_off(kScaleByY), &px, &py);
    if (projected) rec->x = px, rec->y = py;
    if (!(b & 0x10)) {
      vs->departure_armed[s] = (b & 0x08) && projected && (int8_t)w8(wram, 0x0D51 + o) < 0;
      vs->last_projected_y[s] = rec->y;
    }
    const bool airborne = (b & 0x12) != 0;
    const bool rule0 = bit0_rule(wram, s, b);
    if (!(b & 0x08)) {
      // e. Not composed by the game: rebuilt when it runs beside the view.
      if (projected && !airborne && rule0 && ((px >= -333 && px <= -33) || (px >= 288 && px <= 589))) {
        if (HovraVehicleReconstruct(rec, s, wram, rom)) {
          rec->valid = rec->reconstructed = 1;
          if (px < 0) vs->left_reconstructions++;
          else vs->right_reconstructions++;
        } else {
          memset(rec, 0, sizeof *rec);
        }
      }
      continue;
    }
    // f. The game's composition.
    if (projected && !airborne) {
      vs->projections++;
      if (px == (int16_t)w16(wram, 0x0C50 + o) && py == w8(wram, 0x0C60 + o)) vs->projections_matched++;
    }
    rec->x = (int16_t)w16(wram, 0x0C50 + o);
    rec->y = w8(wram, 0x0C60 + o);
    rec->size_class = w8(wram, 0x0C31 + o);
    if (s == 0) rec->piece_count = 8;
    else rec->piece_count = w8(wram, 0x11D0 + o) <= 8 ? w8(wram, 0x11D0 + o) : 0;
    for (int i = 0; i < 16; i++) rec->pieces[i] = w16(wram, 0x0300 + 32u * (uint32_t)s + 2u * (uint32_t)i);
    rec->piece_high = w16(wram, 0x0D80 + o);
    rec->valid = 1;
    if (!projected) continue;
    // g. A vehicle leaving sideways in a jump: the game's pieces moved to the projected place.
    if (vs->departure_armed[s] == 1 && (b & 0x10) && !(b & 0x02)) {
      if (rule0 && (int8_t)w8(wram, 0x0D51 + o) < 0 && (px < -32 || px > 287) && px >= -333 && px <= 589 &&
          !any_piece_visible(rec, rec->x)) {
        HovraVehicleRecord moved = *rec;
        const int dx = px - rec->x, dy = py - vs->last_projected_y[s];
        for (int k = 0; k < moved.piece_count && k < 8; k++) {
          const int x9 = (piece_x9(rec, k) + dx) & 0x1FF;
          const int y8 = ((rec->pieces[2 * k] >> 8) + dy) & 0xFF;
          moved.pieces[2 * k] = (uint16_t)((x9 & 0xFF) | y8 << 8);
          moved.piece_high = (uint16_t)((moved.piece_high & ~(1u << (2 * k))) | (uint32_t)(x9 >> 8) << (2 * k));
        }
        moved.x = px;
        moved.y = py;
        moved.size_class = size_class_of(rom, py);
        if (moved.piece_count == 0 || !any_piece_visible(&moved, px)) {
          *rec = moved;
          vs->side_departures++;
        }
      }
    }
    // h. Composed, but the anchor lies outside the view: rebuilt from the pose tables.
    if (!airborne && w8(wram, 0x1140 + o) == 255 && rule0 && (rec->x < 0 || rec->x > 255)) {
      HovraVehicleRecord copy = *rec;
      if (HovraVehicleReconstruct(&copy, s, wram, rom)) {
        copy.reconstructed = 1;
        *rec = copy;
        if (rec->x < 0) vs->left_reconstructions++;
        else vs->right_reconstructions++;
      }
    }
  }
  // 4. The alternating extra sprites.
  const int odd = wram[0x51] & 1;
  for (int s = 1; s <= 5; s++) {
    if ((s & 1) == odd || vs->extra_count >= 12) continue;  // odd slots on even frames
    const HovraVehicleRecord *rec = &vs->records[s];
    if (!rec->valid || rec->size_class > 7 || rec->size_class < 0) continue;
    int Y = rec->y;
    if (start_step && s <= 3) {
      if (rec->reconstructed) {
        Y = rec->y - altitude(wram, rom, s, rec->y);
        if (Y > 255) Y = 255;
      } else {
        Y = w16(wram, 0x0C80 + 2u * (uint32_t)s);
      }
    }
    if (Y > 252) Y = 252;
    const uint32_t entry = kExtraPieces + 16u * (uint32_t)rec->size_class;
    const int yoff = rom8(rom, kExtraYOffset + (uint32_t)rec->size_class);
    for (int k = 0; k < 4 && vs->extra_count < 12; k++) {
      const uint16_t raw = rom16(rom, entry + 4u * (uint32_t)k);
      if (raw == 0) break;
      const int dx = (raw & 0x100) ? (raw & 0x1FF) - 512 : (raw & 0xFF);
      const uint8_t tile = rom8(rom, entry + 4u * (uint32_t)k + 2), at = rom8(rom, entry + 4u * (uint32_t)k + 3);
      const int X = rec->x + dx;
      const uint32_t j = vs->extra_count++;
      vs->extra_words[2 * j] = (uint16_t)((X & 0xFF) | ((Y - yoff) & 0xFF) << 8);
      vs->extra_words[2 * j + 1] = (uint16_t)(tile | (at >> 1) << 8);
      vs->extra_x[j] = X;
      vs->extra_high[j] = (uint8_t)(((X >> 8) & 1) | (at & 1) << 1);
    }
  }
  // 5. Ready.
  vs->active = 1;
}

namespace {

// The records' sprites moved left by `shift`, as they take OAM entries n = 0, 1, ... (at most
// 128) on a copy with margins of es pixels: put(n, X, first word, second word, size bit) for
// each. The records by descending y (on equal y the later slot first), record(rec) before the
// pieces of each, then the extra sprites.
template <class Record, class Put>
void each_sprite(const HovraVehicles *vs, int shift, int es, Record &&record, Put &&put) {
  int order[6], count = 0;
  for (int s = 0; s < 6; s++) {
    if (!vs->records[s].valid) continue;
    int at = count;
    for (int i = 0; i < count; i++) {
      if (vs->records[order[i]].y <= vs->records[s].y) {
        at = i;
        break;
      }
    }
    for (int i = count; i > at; i--) order[i] = order[i - 1];
    order[at] = s;
    count++;
  }
  int n = 0;
  auto place = [&](int X, uint16_t first, uint16_t second, int size) {
    if (n >= 128 || !(-es - 64 < X && X < es + 256)) return;
    put(n++, X, first, second, size);
  };
  for (int i = 0; i < count; i++) {
    const int s = order[i];
    const HovraVehicleRecord *rec = &vs->records[s];
    record(rec);
    for (int k = 0; k < rec->piece_count && k < 8; k++) {
      const uint16_t first = rec->pieces[2 * k];
      const int xhi = (rec->piece_high >> (2 * k)) & 1;
      if (s == 0 && (xhi || first < 0x100)) continue;
      if (s != 0 && !rec->reconstructed && first == 0x8080 && xhi) continue;
      const int X = resolve_x(piece_x9(rec, k), rec->x) - shift;
      place(X, first, rec->pieces[2 * k + 1], piece_size(rec, k));
    }
  }
  for (uint32_t j = 0; j < vs->extra_count && j < 12; j++)
    place(vs->extra_x[j] - shift, vs->extra_words[2 * j], vs->extra_words[2 * j + 1], (vs->extra_high[j] >> 1) & 1);
}

}  // namespace

void HovraVehiclesApplyOffset(const HovraVehicles *vs, Ppu *copy, int shift) {
  if (!vs || !copy) return;
  if (copy->vram_override) {  // the rebuilt graphics need VRAM of the copy's own
    memcpy(copy->vram, copy->vram_override, sizeof copy->vram);
    copy->vram_override = NULL;
  }
  // 1. Every sprite off the line.
  memset(copy->oam, 0, sizeof copy->oam);
  memset(copy->oam_high, 0x55, sizeof copy->oam_high);
  // 2. The records' graphics and sprites, then the extra sprites.
  uint8_t left[16] = {0}, right[16] = {0};
  each_sprite(
      vs, shift, copy->extra_space,
      [&](const HovraVehicleRecord *rec) {
        if (!rec->reconstructed) return;
        const uint16_t *g = (const uint16_t *)rec->graphics;
        for (int w = 0; w < 512; w++) copy->vram[(rec->graphics_vram + w) & 0x7FFF] = g[w];
      },
      [&](int n, int X, uint16_t first, uint16_t second, int size) {
        copy->oam[2 * n] = (uint16_t)((X & 0xFF) | (first & 0xFF00));
        copy->oam[2 * n + 1] = second;
        uint8_t *hb = &copy->oam_high[n >> 2];
        const int sh = (n & 3) * 2;
        *hb = (uint8_t)((*hb & ~(3 << sh)) | (((X >> 8) & 1) | (size & 1) << 1) << sh);
        left[n >> 3] |= (uint8_t)(1 << (n & 7));
        if (X > 255) right[n >> 3] |= (uint8_t)(1 << (n & 7));
      });
  // 3. Sprites from OAM index 0, allowed into the margins, no sprite limits.
  copy->oam_addr = 0;
  copy->regs.oamaddl = copy->regs.oamaddh = 0;
  PpuWsSetOamLeftHints(copy, left);
  PpuWsSetOamRightHints(copy, right);
  copy->render_flags |= 8;
}

bool HovraVehiclesReachLine(const HovraVehicles *vs, int shift, int extra_space, const PpuRegs *regs, int line) {
  if (!vs) return false;
  const int interlace = (regs->setini >> 1) & 1;
  bool reach = false;
  each_sprite(
      vs, shift, extra_space, [](const HovraVehicleRecord *) {},
      [&](int, int, uint16_t first, uint16_t, int size) {
        if (((line - 1 - (first >> 8)) & 255) < (PpuSpriteSize(regs->obsel, size & 1) >> interlace)) reach = true;
      });
  return reach;
}

void HovraVehiclesApply(const HovraVehicles *vs, Ppu *copy) { HovraVehiclesApplyOffset(vs, copy, 0); }
