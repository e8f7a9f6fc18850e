// The battery RAM and records tests' cartridge: the signature and offset tables in ROM, the
// course values of $02:E129, 512-byte images built by hand from the layout, and calls of the
// bank-$02 records routines the way their callers make them.
#pragma once
#include <string.h>

#include <array>

#include "host/records_legacy.h"
#include "hw/cart.h"
#include "tests/game/long_call.h"

typedef std::array<uint8_t, 512> SramImage;

enum { kSramCopyOffset = 0x14800 };  // $7F:4800 in g_ram

// Start of course i (5 x group + course) in the image, and of group g's block.
inline int course_start(int i) { return 5 + 167 * (i / 5) + 33 * (i % 5); }
inline int group_start(int g) { return 5 + 167 * g; }

// The stored sums made right (the byte sum of each 165-byte block, little-endian after it).
inline void seal(SramImage &im) {
  for (int g = 0; g < 3; g++) {
    unsigned sum = 0;
    for (int i = 0; i < 165; i++) sum += im[group_start(g) + i];
    im[group_start(g) + 165] = (uint8_t)sum;
    im[group_start(g) + 166] = (uint8_t)(sum >> 8);
  }
}
inline void put_entry(SramImage &im, int course, int entry, uint8_t b0, uint8_t b1, uint8_t b2) {
  uint8_t *e = &im[course_start(course) + 3 * entry];
  e[0] = b0;
  e[1] = b1;
  e[2] = b2;
}
// Group g's block as 55 fillers with the sum $35ED.
inline void empty_group(SramImage &im, int g) {
  for (int k = 0; k < 55; k++) {
    im[group_start(g) + 3 * k] = 0x09;
    im[group_start(g) + 3 * k + 1] = 0x59;
    im[group_start(g) + 3 * k + 2] = 0x99;
  }
  im[group_start(g) + 165] = 0xED;
  im[group_start(g) + 166] = 0x35;
}
// "HOVRA"; three empty blocks with $ED $35; setting byte $00; "HOVRA".
inline SramImage reset_image(void) {
  SramImage im{};
  memcpy(&im[0], "HOVRA", 5);
  for (int g = 0; g < 3; g++) empty_group(im, g);
  im[0x1FA] = 0x00;
  memcpy(&im[0x1FB], "HOVRA", 5);
  return im;
}
inline uint8_t bcd(int v) { return (uint8_t)((v / 10) << 4 | v % 10); }
// A valid image whose every course holds distinct used times (course i, entry j), with the
// given setting byte.
inline SramImage records_image(uint8_t setting) {
  SramImage im = reset_image();
  for (int i = 0; i < 15; i++)
    for (int j = 0; j < 11; j++)
      put_entry(im, i, j, (uint8_t)(0x80 | (i & 3) << 4 | (j % 10)), bcd((i * 3 + j) % 60),
                bcd((i * 7 + j * 11) % 100));
  im[0x1FA] = setting;
  seal(im);
  return im;
}

struct BatteryRamTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    gh_put(0x00, 0x8869, {'H', 'O', 'V', 'R', 'A'});
    gh_put(0x00, 0x886E, {0x05, 0x00, 0xAC, 0x00, 0x53, 0x01});
    for (int i = 0; i < 15; i++) {
      int off = course_start(i);
      gh_put(0x00, (uint16_t)(0x8874 + 2 * i), {(uint8_t)off, (uint8_t)(off >> 8)});
    }
    for (int i = 0; i < 15; i++) gh_put_byte(0x02, (uint16_t)(0xE129 + i), course_value(i));
    // Cartridge RAM past the image and work RAM around the copy: patterns that must stay.
    for (int i = 512; i < kGhSramSize; i++) battery()[i] = (uint8_t)(0x5A ^ i);
    for (int i = -16; i < 512 + 16; i++) g_ram[kSramCopyOffset + i] = 0xC3;
    g_cpu.d = 0;
    g_cpu.db = 0;
    g_cpu.flag_d = 0;
  }
  // Distinct course values: $11, $18, ..., one per records index.
  static uint8_t course_value(int i) { return (uint8_t)(0x11 + 7 * i); }
  static uint8_t *battery(void) { return gh_snes()->cart->ram; }
  // The host's reference signature, read from this cartridge's ROM as the host reads it.
  static const uint8_t *host_signature(void) {
    static uint8_t signature[kHovraSignatureSize];
    return HovraRecordsRomSignature(signature);
  }
  static SramImage image(void) {
    SramImage im;
    memcpy(im.data(), battery(), 512);
    return im;
  }
  static SramImage working_copy(void) {
    SramImage im;
    memcpy(im.data(), g_ram + kSramCopyOffset, 512);
    return im;
  }
  static void load(const SramImage &im) {
    memcpy(battery(), im.data(), 512);
    memcpy(g_ram + kSramCopyOffset, im.data(), 512);
  }
  static uint8_t peek(uint16_t a) { return gh_peek(0x7E0000 + a); }
  static void poke(uint16_t a, uint8_t v) { gh_poke(0x7E0000 + a, {v}); }
  // The cartridge RAM past the image and the work RAM around the copy are as SetUp left them.
  static void expect_outside_untouched(void) {
    int changed = 0;
    for (int i = 512; i < kGhSramSize; i++) changed += battery()[i] != (uint8_t)(0x5A ^ i);
    for (int i = -16; i < 0; i++) changed += g_ram[kSramCopyOffset + i] != 0xC3;
    for (int i = 512; i < 512 + 16; i++) changed += g_ram[kSramCopyOffset + i] != 0xC3;
    EXPECT_EQ(changed, 0);
  }
  // A JSL from $00:8FFC with the given widths (S = $01FF); checks the return left S and P as
  // they were and that nothing fell back to the interpreter.
  static void call_long_checked(GhAlias *alias, uint8_t m, uint8_t x) {
    g_cpu.s = 0x01FF;
    set_mx(m, x);
    cpu_pack_flags(&g_cpu);
    uint8_t p = g_cpu.p;
    uint64_t hits = interp_tier_hit_count();
    call_long(alias, 0x02);
    cpu_pack_flags(&g_cpu);
    EXPECT_EQ(g_cpu.p, p) << "P as at entry";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
  }
  // A JSR from bank $02 ($02:8FFD) to the alias with the given widths.
  static void call_near_checked(GhAlias *alias, uint8_t m, uint8_t x) {
    g_cpu.s = 0x01FF;
    set_mx(m, x);
    cpu_pack_flags(&g_cpu);
    uint64_t hits = interp_tier_hit_count();
    g_cpu.pb = 0x02;
    zv_push16(&g_cpu, 0x8FFF);
    g_cpu.pushed_return_size = 2;
    alias(&g_cpu);
    g_cpu.pb = 0x00;
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
  }
  // The CPU cycles that variant fn charges when called by a JSR (or a JSL) from bank $02.
  static uint64_t cycles_in_bank2(ZevazeFn *fn, bool rtl = false) {
    g_cpu.pb = 0x02;
    uint64_t c = cycles_of(fn, rtl);
    g_cpu.pb = 0x00;
    return c;
  }
};
