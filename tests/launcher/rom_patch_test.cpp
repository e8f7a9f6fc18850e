/*
 * Tests the IPS, IPS32 and BPS patch appliers and rom_patch_apply, which picks one of them from
 * the patch's magic. Patches are built byte by byte by the Ips and Bps builders, so each case
 * spells out its records or actions in code. apply() runs an applier with sentinel outputs,
 * returning the image on success and checking that a failure leaves both outputs untouched.
 * Damaged, truncated, mismatched and oversized patches must all return 0, and the size limit
 * PANEKIT_PATCH_MAX_TARGET is tested from both sides.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/rom_hash.h"
#include "launcher/patch/rom_patch.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes up to the terminating NUL, which is not included.
Bytes bytes(const char *s) { return Bytes(s, s + strlen(s)); }

// Byte i is seed + 3i modulo 256, so neighbouring bytes differ and a byte copied from the wrong
// place shows.
Bytes ramp(size_t n, uint8_t seed = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; i++) b[i] = (uint8_t)(seed + i * 3);
  return b;
}

// --- IPS fixture builder ---------------------------------------------------------------------

struct Ips {
  // The magic plus the records so far, with no end marker; tests use it directly to build patches
  // that are cut off.
  Bytes b;
  // Offset width in bytes: 3 for IPS ("PATCH") and 4 for IPS32 ("IPS32").
  int width;
  explicit Ips(bool wide = false) : width(wide ? 4 : 3) {
    b = bytes(wide ? "IPS32" : "PATCH");
  }
  // Appends the low n bytes of v, most significant first, so a three-byte IPS offset keeps only
  // the bits below 2^24.
  void be(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; i--) b.push_back((uint8_t)(v >> (8 * i)));
  }
  Ips &data(uint32_t offset, const Bytes &d) {
    be(offset, width);
    be((uint32_t)d.size(), 2);
    b.insert(b.end(), d.begin(), d.end());
    return *this;
  }
  // A run record: the offset, a length of 0 marking it as a run, a two-byte count and the single
  // fill byte.
  Ips &run(uint32_t offset, uint16_t count, uint8_t fill) {
    be(offset, width);
    be(0, 2);
    be(count, 2);
    b.push_back(fill);
    return *this;
  }
  // Returns a copy ending in "EOF", or "EEOF" for IPS32; each marker is as long as an offset, and
  // b itself stays without a marker.
  Bytes end() const {
    Bytes out = b;
    const char *m = width == 4 ? "EEOF" : "EOF";
    out.insert(out.end(), m, m + strlen(m));
    return out;
  }
};

// --- BPS fixture builder ---------------------------------------------------------------------

struct Bps {
  Bytes b = bytes("BPS1");
  // Seven bits go in each byte, and 0x80 marks the last one; subtracting 1 after every non-final
  // byte gives each value exactly one encoding. For example, 127 is 0xFF, 128 is 0x00 0x80 and 200
  // is 0x48 0x80.
  void num(uint64_t v) {
    for (;;) {
      uint8_t x = v & 0x7F;
      v >>= 7;
      if (v == 0) {
        b.push_back(0x80 | x);
        return;
      }
      b.push_back(x);
      v--;
    }
  }
  // After the magic come the source size, the target size and the metadata length, followed by the
  // metadata bytes.
  Bps(uint64_t source_size, uint64_t target_size, const Bytes &meta = {}) {
    num(source_size);
    num(target_size);
    num(meta.size());
    b.insert(b.end(), meta.begin(), meta.end());
  }
  Bps &source_read(uint64_t len) { return act(0, len); }
  Bps &target_read(const Bytes &d) {
    act(1, d.size());
    b.insert(b.end(), d.begin(), d.end());
    return *this;
  }
  // Offsets are relative, with the magnitude shifted left one bit and the sign in bit 0, so 20
  // encodes as 40 and -20 as 41.
  Bps &source_copy(uint64_t len, int64_t delta) {
    act(2, len);
    num(delta < 0 ? ((uint64_t)-delta << 1) | 1 : (uint64_t)delta << 1);
    return *this;
  }
  Bps &target_copy(uint64_t len, int64_t delta) {
    act(3, len);
    num(delta < 0 ? ((uint64_t)-delta << 1) | 1 : (uint64_t)delta << 1);
    return *this;
  }
  // Each action is one number: (len − 1) shifted left two bits, with the command 0 to 3 in the low
  // bits. For example, source_read(8) encodes 28, the single byte 0x9C.
  Bps &act(int cmd, uint64_t len) {
    num(((len - 1) << 2) | (uint64_t)cmd);
    return *this;
  }
  Bps &raw(const Bytes &d) {
    b.insert(b.end(), d.begin(), d.end());
    return *this;
  }
  // Four little-endian bytes, the byte order used by the footer.
  static void le(Bytes &out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(v >> (8 * i)));
  }
  // The footer from the real source and the expected target.
  Bytes finish(const Bytes &source, const Bytes &target) const {
    return finish_crc(panekit_crc32_compute(source.data(), source.size()),
                      panekit_crc32_compute(target.data(), target.size()));
  }
  // The footer is the source CRC-32, the target CRC-32 and then the CRC-32 of every byte before
  // it, those two included. Passing chosen CRCs builds patches that do not match.
  Bytes finish_crc(uint32_t source_crc, uint32_t target_crc) const {
    Bytes out = b;
    le(out, source_crc);
    le(out, target_crc);
    le(out, panekit_crc32_compute(out.data(), out.size()));
    return out;
  }
};

// Applies with sentinel outputs; checks that a failure leaves them untouched and a success
// hands back an owned buffer.
struct Applied {
  int ok;
  Bytes image;
};

using ApplyFn = int (*)(const uint8_t *, size_t, const uint8_t *, size_t, uint8_t **, size_t *);

// Empty inputs go in as null pointers with size 0. On success the image is copied out and the
// returned buffer is released with free.
Applied apply(ApplyFn fn, const Bytes &source, const Bytes &patch) {
  static uint8_t sentinel_byte;
  uint8_t *out = &sentinel_byte;
  size_t out_len = 0xDEADBEEF;
  int ok = fn(source.empty() ? nullptr : source.data(), source.size(),
              patch.empty() ? nullptr : patch.data(), patch.size(), &out, &out_len);
  Applied r{ok, {}};
  if (ok) {
    EXPECT_NE(out, &sentinel_byte);
    EXPECT_NE(out, nullptr);
    r.image.assign(out, out + out_len);
    free(out);
  } else {
    EXPECT_EQ(out, &sentinel_byte) << "output pointer changed on failure";
    EXPECT_EQ(out_len, 0xDEADBEEFu) << "output length changed on failure";
  }
  return r;
}

Bytes concat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --- format detection ------------------------------------------------------------------------

TEST(RomPatch, DetectFormatByMagic) {
  // Results are 1 for IPS, 2 for IPS32, 3 for BPS and 0 for unknown. Only the magic counts, so a
  // bare magic is detected even when it is too short to apply, while "PATC" is not.
  struct Case {
    const char *what;
    Bytes patch;
    int format;
  } cases[] = {
      {"IPS", bytes("PATCH"), 1},
      {"IPS32", bytes("IPS32"), 2},
      {"IPS32 too short to apply is still IPS32", bytes("IPS32EEO"), 2},
      {"BPS at four bytes", bytes("BPS1"), 3},
      {"three bytes", bytes("PAT"), 0},
      {"PATC only", bytes("PATC"), 0},
      {"unknown magic", bytes("UPS1xxxx"), 0},
      {"empty", {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ips_detect_format(c.patch.empty() ? nullptr : c.patch.data(), c.patch.size()),
              c.format);
  }
}

// --- IPS -------------------------------------------------------------------------------------

TEST(RomPatch, IpsAppliesRecords) {
  const Bytes src = ramp(16);
  Bytes grown = src;
  // A record at 20 on a 16-byte source leaves bytes 16 to 19 zero and puts the record in 20 to 23,
  // 24 bytes in all.
  grown.resize(24, 0);
  grown[20] = 0xAA;
  grown[21] = 0xBB;
  grown[22] = 0xCC;
  grown[23] = 0xDD;
  Bytes filled = src;
  // run(2, 5, 0x55) covers bytes 2 to 6.
  memset(filled.data() + 2, 0x55, 5);
  Bytes wide = src;
  wide[15] = 0x99;

  // The end marker is read where the next offset would be, so nothing after "EOF" or "EEOF" is
  // parsed, not even a complete, valid record.
  struct Case {
    const char *what;
    ApplyFn fn;
    Bytes source, patch, expect;
  } cases[] = {
      {"empty patch copies the source", ips_apply, src, Ips().end(), src},
      {"empty patch on an empty source gives an empty image", ips_apply, {}, Ips().end(), {}},
      {"data record overwrites in place", ips_apply, src, Ips().data(1, {9, 8, 7}).end(),
       [&] { Bytes e = src; e[1] = 9; e[2] = 8; e[3] = 7; return e; }()},
      {"record past the end grows and zero-fills the gap", ips_apply, src,
       Ips().data(20, {0xAA, 0xBB, 0xCC, 0xDD}).end(), grown},
      {"run record repeats its fill byte", ips_apply, src, Ips().run(2, 5, 0x55).end(), filled},
      {"run of length 0 changes nothing", ips_apply, src, Ips().run(3, 0, 0x77).end(), src},
      {"records apply in order, later ones win", ips_apply, src,
       Ips().data(0, {1, 2}).data(1, {3}).end(),
       [&] { Bytes e = src; e[0] = 1; e[1] = 3; return e; }()},
      {"bytes after the end marker are ignored", ips_apply, src,
       concat(Ips().end(), {0x00, 0x00, 0x20}), src},
      {"a record after the end marker is never applied", ips_apply, src,
       concat(Ips().end(), {0x00, 0x00, 0x01, 0x00, 0x01, 0x42}), src},
      {"IPS32 four-byte offsets", ips_apply, src, Ips(true).data(15, {0x99}).end(), wide},
      {"IPS32 record whose offset spells EEOF ends it", ips_apply, src,
       concat(Ips(true).end(), {0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x42}), src},
      {"rom_patch_apply routes IPS", rom_patch_apply, src, Ips().data(1, {9}).end(),
       [&] { Bytes e = src; e[1] = 9; return e; }()},
      {"rom_patch_apply routes IPS32", rom_patch_apply, src, Ips(true).data(15, {0x99}).end(),
       wide},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Applied r = apply(c.fn, c.source, c.patch);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.image, c.expect);
  }
}

TEST(RomPatch, IpsGrowsAnEmptySourceBeyondItsFirstBuffer) {
  // An empty source starts from a 4096-byte buffer; a record at 10000 must double it.
  Applied r = apply(ips_apply, {}, Ips().data(10000, {1, 2, 3}).end());
  ASSERT_EQ(r.ok, 1);
  // The size is the record's end, 10000 + 3, and byte 9999 lies in the zero-filled gap.
  ASSERT_EQ(r.image.size(), 10003u);
  EXPECT_EQ(r.image[9999], 0);
  EXPECT_EQ(r.image[10002], 3);
}

TEST(RomPatch, IpsRejectsDamagedPatches) {
  const Bytes src = ramp(16);
  // rec has no end marker. The other cases cut a patch off inside a size field, the data, a run's
  // fill byte or the marker itself.
  const Bytes rec = Ips().data(1, {1, 2, 3}).b;
  struct Case {
    const char *what;
    Bytes patch;
  } cases[] = {
      {"no end marker", rec},
      {"only the magic", bytes("PATCH")},
      {"four bytes", bytes("PATC")},
      {"IPS of 7 bytes", bytes("PATCHEO")},
      {"IPS32 of 8 bytes", bytes("IPS32EEO")},
      {"other magic", {'P', 'A', 'T', 'C', 'X', 0, 0, 1, 0, 1, 5, 'E', 'O', 'F'}},
      {"size field cut off", concat(Ips().b, {0, 0, 1, 0})},
      {"data cut off", concat(Ips().b, {0, 0, 1, 0, 4, 1, 2})},
      {"run record cut off", concat(Ips().b, {0, 0, 1, 0, 0, 0, 4})},
      {"record then no room for the marker", concat(rec, bytes("EO"))},
      {"IPS32 with a three-byte end marker", concat(Ips(true).data(1, {1}).b, bytes("EOF"))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both the IPS applier and the router must refuse each case.
    EXPECT_EQ(apply(ips_apply, src, c.patch).ok, 0);
    EXPECT_EQ(apply(rom_patch_apply, src, c.patch).ok, 0);
  }
}

TEST(RomPatch, IpsRefusesToGrowPastTheLargestRom) {
  const uint32_t max = PANEKIT_PATCH_MAX_TARGET;
  // Ends exactly at the limit: accepted.
  Applied at = apply(ips_apply, {}, Ips().data(max - 2, {7, 8}).end());
  ASSERT_EQ(at.ok, 1);
  // The record ends at (max − 2) + 2 = max, so the image is exactly max bytes long.
  EXPECT_EQ(at.image.size(), (size_t)max);
  EXPECT_EQ(at.image[max - 1], 8);
  // One byte past it, a run past it, and an IPS32 record near 4 GiB: refused.
  EXPECT_EQ(apply(ips_apply, {}, Ips().data(max - 1, {7, 8}).end()).ok, 0);
  EXPECT_EQ(apply(ips_apply, ramp(64), Ips().run(max - 1, 2, 0xFF).end()).ok, 0);
  EXPECT_EQ(apply(ips_apply, {}, Ips(true).data(0xFFFFFFF0u, {1}).end()).ok, 0);
  // Inside a source that is already larger than the limit, records still apply.
  Bytes big(max + 100, 0);
  Applied inside = apply(ips_apply, big, Ips(true).data(max + 50, {1}).end());
  ASSERT_EQ(inside.ok, 1);
  // The size stays at max + 100, because the record falls inside the source.
  EXPECT_EQ(inside.image.size(), big.size());
  EXPECT_EQ(inside.image[max + 50], 1);
}

TEST(RomPatch, BadArgumentsFail) {
  const Bytes patch = Ips().end();
  uint8_t src[4] = {1, 2, 3, 4};
  uint8_t *out = nullptr;
  size_t len = 0;
  for (ApplyFn fn : {ips_apply, bps_apply, rom_patch_apply}) {
    // A null output pointer, a null length pointer, a null patch with a nonzero size and a null
    // source with size 4 each return 0, and out is left unset.
    EXPECT_EQ(fn(src, 4, patch.data(), patch.size(), nullptr, &len), 0);
    EXPECT_EQ(fn(src, 4, patch.data(), patch.size(), &out, nullptr), 0);
    EXPECT_EQ(fn(src, 4, nullptr, patch.size(), &out, &len), 0);
    EXPECT_EQ(fn(nullptr, 4, patch.data(), patch.size(), &out, &len), 0);
    EXPECT_EQ(out, nullptr);
  }
}

// --- BPS -------------------------------------------------------------------------------------

TEST(RomPatch, BpsAppliesEveryAction) {
  const Bytes src = ramp(32, 1);
  // Target: source[0..8), "xyz", source[20..24), source[4..6), then "xyz" copied back twice.
  Bytes expect(src.begin(), src.begin() + 8);
  expect.insert(expect.end(), {'x', 'y', 'z'});
  expect.insert(expect.end(), src.begin() + 20, src.begin() + 24);
  expect.insert(expect.end(), src.begin() + 4, src.begin() + 6);
  expect.insert(expect.end(), {'x', 'y', 'z', 'x', 'y', 'z'});
  Bps p(src.size(), expect.size(), bytes("<meta>"));
  // Trace: source_read(8) fills positions 0 to 7, and target_read adds 8 to 10. source_copy moves
  // the source cursor from 0 by +20, reads 20 to 23 and leaves it at 24, then -20 brings it to 4
  // for two bytes. target_copy moves the target cursor from 0 to 8 and copies "xyz", leaving it at
  // 11, then -3 returns it to 8, for 23 bytes in all.
  p.source_read(8).target_read(bytes("xyz")).source_copy(4, 20).source_copy(2, -20)
      .target_copy(3, 8).target_copy(3, -3);
  Bytes patch = p.finish(src, expect);

  Applied r = apply(bps_apply, src, patch);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.image, expect);
  Applied routed = apply(rom_patch_apply, src, patch);
  ASSERT_EQ(routed.ok, 1);
  EXPECT_EQ(routed.image, expect);
}

TEST(RomPatch, BpsTargetCopyOneBehindRepeatsTheByte) {
  const Bytes src = ramp(4);
  Bytes expect = {'q', 'q', 'q', 'q', 'q', 'q'};
  Bps p(src.size(), expect.size());
  // The copy reads from position 0 while writing from position 1, so each copied byte is the one
  // just written, and one 'q' becomes six.
  p.target_read(bytes("q")).target_copy(5, 0);
  Applied r = apply(bps_apply, src, p.finish(src, expect));
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.image, expect);
}

TEST(RomPatch, BpsEmptyTarget) {
  const Bytes src = ramp(8);
  Applied r = apply(bps_apply, src, Bps(src.size(), 0).finish(src, {}));
  ASSERT_EQ(r.ok, 1);
  EXPECT_TRUE(r.image.empty());
  // Stray bytes between the header and the footer are refused.
  EXPECT_EQ(apply(bps_apply, src, Bps(src.size(), 0).raw({0x80}).finish(src, {})).ok, 0);
  // An empty source is allowed.
  Applied empty = apply(bps_apply, {}, Bps(0, 0).finish({}, {}));
  EXPECT_EQ(empty.ok, 1);
}

TEST(RomPatch, BpsRejectsDamagedOrMismatchedPatches) {
  const Bytes src = ramp(32, 5);
  const Bytes tgt = {src[0], src[1], src[2], src[3]};
  // A four-byte target read straight from the start of the source; most damaged cases are
  // variations of this patch.
  auto good = [&] {
    Bps p(src.size(), tgt.size());
    p.source_read(4);
    return p;
  };
  const Bytes ok_patch = good().finish(src, tgt);
  ASSERT_EQ(apply(bps_apply, src, ok_patch).ok, 1);

  Bytes last_byte = ok_patch;
  last_byte.back() ^= 1;
  Bytes body_byte = ok_patch;
  // Byte 5 is the one-byte target size, where 0x84 means 4; flipping bit 0x40 turns it into 0xC4,
  // a size of 68.
  body_byte[5] ^= 0x40;
  Bytes other_source = src;
  other_source[31] ^= 1;
  // Each 0x00 that is not the last byte carries into the next seven bits, so nine of them still
  // need a tenth byte to end the number.
  Bytes ten_byte_number = bytes("BPS1");
  for (int i = 0; i < 9; i++) ten_byte_number.push_back(0x00);
  ten_byte_number.push_back(0x81);  // the tenth byte may only be 0x80

  // The smallest valid patch is 19 bytes: four of magic, three one-byte header numbers and the
  // 12-byte footer. "metadata runs into the footer" replaces the metadata length 0x80 (zero) with
  // 0x80 | 100, claiming 100 bytes that are not there.
  struct Case {
    const char *what;
    Bytes source;
    Bytes patch;
  } cases[] = {
      {"last byte altered (patch checksum)", src, last_byte},
      {"body byte altered (patch checksum)", src, body_byte},
      {"another source (source checksum)", other_source, ok_patch},
      {"shorter than 19 bytes", src, Bytes(ok_patch.begin(), ok_patch.begin() + 18)},
      {"truncated", src, Bytes(ok_patch.begin(), ok_patch.end() - 1)},
      {"source size differs from the source",
       src, [&] { Bps p(src.size() + 1, 4); p.source_read(4); return p.finish(src, tgt); }()},
      {"wrong target checksum",
       src, [&] { Bps p(src.size(), 4); p.source_read(4); return p.finish_crc(
                      panekit_crc32_compute(src.data(), src.size()), 0x12345678); }()},
      {"metadata runs into the footer",
       src, [&] { Bps p(src.size(), 4); p.b.back() = 0x80 | 100; return p.finish(src, tgt); }()},
      {"action longer than the target",
       src, [&] { Bps p(src.size(), 4); p.source_read(5); return p.finish(src, tgt); }()},
      {"source read past the source end",
       src, [&] { Bytes t(40, 0); Bps p(src.size(), 40); p.source_read(40);
                  // A 40-byte target is read from positions 0 to 39 of a 32-byte source.
                  return p.finish(src, t); }()},
      {"target read past the footer",
       src, [&] { Bps p(src.size(), 4); p.act(1, 4).raw({1, 2}); return p.finish(src, tgt); }()},
      {"source copy to a negative offset",
       src, [&] { Bps p(src.size(), 4); p.source_copy(4, -1); return p.finish(src, tgt); }()},
      {"source copy past the source end",
       src, [&] { Bps p(src.size(), 4); p.source_copy(4, 30); return p.finish(src, tgt); }()},
      {"target copy at the output position",
       src, [&] { Bps p(src.size(), 4); p.source_read(1).target_copy(3, 1);
                  // After one byte is written, the target cursor moves from 0 to 1, the same as
                  // the output position, so the copy would read a byte not yet written.
                  return p.finish(src, tgt); }()},
      {"target copy with nothing written",
       src, [&] { Bps p(src.size(), 4); p.target_copy(4, 0); return p.finish(src, tgt); }()},
      {"actions stop short of the target",
       src, [&] { Bps p(src.size(), 4); p.source_read(2); return p.finish(src, tgt); }()},
      {"extra bytes before the footer",
       src, [&] { Bps p(src.size(), 4); p.source_read(4).raw({0x81}); return p.finish(src, tgt); }()},
      {"number longer than ten bytes", src,
       [&] { Bps p(0, 0); p.b = ten_byte_number; for (int i = 0; i < 9; i++) p.b.push_back(0);
             return p.finish(src, tgt); }()},
      {"number overflowing 64 bits", src,
       [&] { Bps p(0, 0); p.b = bytes("BPS1"); for (int i = 0; i < 9; i++) p.b.push_back(0x7F);
             // The nine 0x7F bytes reach 2^63 − 1, and the carries add each power of 128 up to
             // 128^9 = 2^63, so the value passes 2^64 − 1 before the tenth byte ends it.
             p.b.push_back(0x80); for (int i = 0; i < 9; i++) p.b.push_back(0);
             return p.finish(src, tgt); }()},
      {"wrong magic", src, [&] { Bytes b = ok_patch; b[3] = '2'; return b; }()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(apply(bps_apply, c.source, c.patch).ok, 0);
  }
}

TEST(RomPatch, BpsRefusesTargetsPastTheLargestRom) {
  const uint64_t max = PANEKIT_PATCH_MAX_TARGET;
  const Bytes src = ramp(16);
  // A real patch whose result is one byte past the limit: 'z' repeated by a self-copy.
  auto repeat_patch = [&](uint64_t size) {
    Bytes target(size, 'z');
    Bps p(src.size(), size);
    // One literal 'z' and a self-copy of size − 1 bytes give size bytes of 'z', while the patch
    // itself stays small.
    p.target_read(bytes("z")).target_copy(size - 1, 0);
    return std::make_pair(p.finish(src, target), target);
  };
  // A target of exactly max bytes is accepted, and one of max + 1 is refused.
  auto at = repeat_patch(max);
  Applied r = apply(bps_apply, src, at.first);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.image.size(), (size_t)max);
  EXPECT_EQ(apply(bps_apply, src, repeat_patch(max + 1).first).ok, 0);

  // A header declaring an absurd target is refused before any allocation (an attempted
  // allocation of this size would abort under the sanitizers).
  Bps huge(src.size(), (uint64_t)1 << 60);
  huge.target_read(bytes("z"));
  EXPECT_EQ(apply(bps_apply, src, huge.finish(src, {})).ok, 0);
}

TEST(RomPatch, RomPatchApplyRejectsUnknownPatches) {
  const Bytes src = ramp(8);
  // A three-byte prefix, a magic that starts "PAT" but is not "PATCH", and a UPS1 header are all
  // refused.
  EXPECT_EQ(apply(rom_patch_apply, src, bytes("PAT")).ok, 0);
  EXPECT_EQ(apply(rom_patch_apply, src, bytes("PATxxxxxEOF")).ok, 0);
  EXPECT_EQ(apply(rom_patch_apply, src, bytes("UPS1")).ok, 0);
}

}  // namespace
