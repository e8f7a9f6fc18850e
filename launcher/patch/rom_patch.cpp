/*
 * Applies IPS, IPS32 and BPS patches to an in-memory ROM image, and rom_patch_apply picks the
 * applier from the magic found by ips_detect_format. Each applier builds its result in a new
 * malloc'd buffer and hands it over through out and out_len only on success. It frees the buffer
 * on every failure, leaving out untouched. Results may grow to the larger of the source length and
 * PANEKIT_PATCH_MAX_TARGET.
 */
#include "launcher/patch/rom_patch.h"

#include <stdlib.h>
#include <string.h>

#include "base/rom_hash.h"

namespace {

bool args_ok(const uint8_t *source, size_t source_len, const uint8_t *patch, uint8_t **out,
             size_t *out_len) {
  // A null source is accepted only with length 0.
  return out && out_len && patch && (source || source_len == 0);
}

size_t result_limit(size_t source_len) {
  return source_len > (size_t)PANEKIT_PATCH_MAX_TARGET ? source_len
                                                       : (size_t)PANEKIT_PATCH_MAX_TARGET;
}

uint32_t load_be(const uint8_t *p, int n) {
  uint32_t v = 0;
  // Reads up to four big-endian bytes; callers use 2, 3 or 4.
  for (int i = 0; i < n; i++) v = v << 8 | p[i];
  return v;
}

uint32_t load_le32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Reads one BPS number at *pos without passing `end`; false on a number that runs into `end`,
// is longer than ten bytes, or leaves the unsigned 64-bit range.
bool bps_number(const uint8_t *patch, size_t *pos, size_t end, uint64_t *value) {
  // Each continuing byte also adds mult, so 0x80 reads 0, 0xFF reads 127, and 0x00 0x80 reads 128.
  uint64_t v = 0, mult = 1;
  for (int i = 0; i < 10; i++) {
    if (*pos >= end) return false;
    uint8_t b = patch[(*pos)++];
    // A tenth byte is accepted only as 0x80, a terminator with no value bits.
    if (i == 9) {
      if (b != 0x80) return false;
      *value = v;
      return true;
    }
    uint64_t add;
    if (__builtin_mul_overflow((uint64_t)(b & 0x7F), mult, &add) ||
        __builtin_add_overflow(v, add, &v))
      return false;
    if (b & 0x80) {
      *value = v;
      return true;
    }
    mult <<= 7;  // at most 128^9 = 2^63 before the tenth byte
    if (__builtin_add_overflow(v, mult, &v)) return false;
  }
  return false;
}

// Moves a copy offset by the signed delta encoded in d; false when it would leave 0..INT64_MAX.
bool bps_move(int64_t *offset, uint64_t d) {
  // The low bit is the sign and the rest is the size, so 4 moves by +2 and 5 by -2.
  int64_t delta = (int64_t)(d >> 1);
  int64_t next;
  if (d & 1) {
    if (__builtin_sub_overflow(*offset, delta, &next)) return false;
  } else {
    if (__builtin_add_overflow(*offset, delta, &next)) return false;
  }
  if (next < 0) return false;
  *offset = next;
  return true;
}

}  // namespace

int ips_detect_format(const uint8_t *patch, size_t patch_len) {
  // Returns 1 for IPS, 2 for IPS32, 3 for BPS, and 0 for anything else or fewer than 4 bytes.
  if (!patch || patch_len < 4) return 0;
  if (patch_len >= 5 && memcmp(patch, "PATCH", 5) == 0) return 1;
  if (patch_len >= 5 && memcmp(patch, "IPS32", 5) == 0) return 2;
  if (memcmp(patch, "BPS1", 4) == 0) return 3;
  return 0;
}

int ips_apply(const uint8_t *source, size_t source_len, const uint8_t *patch, size_t patch_len,
              uint8_t **out, size_t *out_len) {
  if (!args_ok(source, source_len, patch, out, out_len) || patch_len <= 4) return 0;
  int olen;
  const char *marker;
  // These minimums are the header plus the end marker: 8 bytes for IPS, 9 for IPS32.
  if (memcmp(patch, "PATCH", 5) == 0 && patch_len >= 8) {
    olen = 3;
    marker = "EOF";
  } else if (memcmp(patch, "IPS32", 5) == 0 && patch_len >= 9) {
    olen = 4;
    marker = "EEOF";
  } else {
    return 0;
  }

  // An empty source starts at 4096 bytes so that doubling grows from a non-zero size.
  size_t cap = source_len ? source_len : 4096;
  uint8_t *buf = (uint8_t *)malloc(cap);
  if (!buf) return 0;
  if (source_len) memcpy(buf, source, source_len);
  size_t len = source_len;
  const size_t limit = result_limit(source_len);

  // The minimum lengths above guarantee room for the first offset or end marker; every
  // record then checks room for the next one.
  size_t pos = 5;
  for (;;) {
    // A record whose offset bytes equal the marker is read as the end.
    if (memcmp(patch + pos, marker, olen) == 0) {
      *out = buf;
      *out_len = len;
      return 1;
    }
    size_t offset = load_be(patch + pos, olen);
    pos += olen;
    if (patch_len - pos < 2) break;
    size_t size = load_be(patch + pos, 2);
    pos += 2;
    const uint8_t *data = NULL;
    int fill = -1;
    // Size 0 starts a run made of a 2-byte count and one fill byte; a count of 0 writes nothing.
    if (size) {
      if (patch_len - pos < size) break;
      data = patch + pos;
      pos += size;
    } else {
      if (patch_len - pos < 3) break;
      size = load_be(patch + pos, 2);
      fill = patch[pos + 2];
      pos += 3;
    }
    size_t end = offset + size;
    // Writing past the end zero-fills the gap. For example, length 100 with offset 120 and size 10
    // clears bytes 100..119 and gives length 130.
    if (end > len) {
      if (end > limit) break;
      if (end > cap) {
        size_t grown = cap;
        while (grown < end) grown *= 2;
        // The capped size never drops below end, which has already passed the limit test.
        if (grown > limit) grown = limit;
        uint8_t *bigger = (uint8_t *)realloc(buf, grown);
        if (!bigger) break;
        buf = bigger;
        cap = grown;
      }
      memset(buf + len, 0, end - len);
      len = end;
    }
    if (data) {
      memcpy(buf + offset, data, size);
    } else if (size) {
      memset(buf + offset, fill, size);
    }
    // Each record must leave room for the next offset or marker; running short fails.
    if (patch_len - pos < (size_t)olen) break;
  }
  free(buf);
  return 0;
}

int bps_apply(const uint8_t *source, size_t source_len, const uint8_t *patch, size_t patch_len,
              uint8_t **out, size_t *out_len) {
  // The 19 bytes are the magic, three one-byte numbers, and the 12-byte footer of source, target
  // and patch CRC32s.
  if (!args_ok(source, source_len, patch, out, out_len) || patch_len < 19 ||
      memcmp(patch, "BPS1", 4) != 0)
    return 0;
  const size_t footer = patch_len - 12;
  // The patch CRC covers everything before its own last 4 bytes, and the source must match before
  // any work.
  if (panekit_crc32_compute(patch, patch_len - 4) != load_le32(patch + patch_len - 4)) return 0;
  if (panekit_crc32_compute(source, source_len) != load_le32(patch + footer)) return 0;

  size_t pos = 4;
  uint64_t source_size, target_size, meta_size;
  if (!bps_number(patch, &pos, footer, &source_size) ||
      !bps_number(patch, &pos, footer, &target_size) ||
      !bps_number(patch, &pos, footer, &meta_size))
    return 0;
  if (source_size != source_len || target_size > result_limit(source_len)) return 0;
  if (meta_size > footer - pos) return 0;
  pos += (size_t)meta_size;

  const size_t tsize = (size_t)target_size;
  // A zero-byte target still allocates 1 byte, so NULL only means allocation failed.
  uint8_t *target = (uint8_t *)malloc(tsize ? tsize : 1);
  if (!target) return 0;
  size_t outpos = 0;
  int64_t source_offset = 0, target_offset = 0;
  bool ok = true;
  while (ok && outpos < tsize) {
    uint64_t n;
    // The low two bits pick the action, and the rest plus one is its length, which must not pass
    // the target's end. For example, n = 9 copies 3 bytes from the patch.
    if (!bps_number(patch, &pos, footer, &n) || (n >> 2) >= tsize - outpos) {
      ok = false;
      break;
    }
    const size_t length = (size_t)(n >> 2) + 1;
    uint64_t d;
    switch (n & 3) {
      case 0:  // SourceRead
        // Copies from the same position in the source.
        if (outpos > source_len || length > source_len - outpos) {
          ok = false;
          break;
        }
        memcpy(target + outpos, source + outpos, length);
        outpos += length;
        break;
      case 1:  // TargetRead
        if (length > footer - pos) {
          ok = false;
          break;
        }
        memcpy(target + outpos, patch + pos, length);
        pos += length;
        outpos += length;
        break;
      case 2:  // SourceCopy
        // The source offset is relative: it is moved by d, then advanced past the copied bytes.
        if (!bps_number(patch, &pos, footer, &d) || !bps_move(&source_offset, d) ||
            (uint64_t)source_offset > source_len || length > source_len - (size_t)source_offset) {
          ok = false;
          break;
        }
        memcpy(target + outpos, source + source_offset, length);
        source_offset += (int64_t)length;
        outpos += length;
        break;
      default:  // TargetCopy, byte by byte so that an overlap repeats what it just wrote
        if (!bps_number(patch, &pos, footer, &d) || !bps_move(&target_offset, d) ||
            (uint64_t)target_offset >= outpos) {
          ok = false;
          break;
        }
        for (size_t i = 0; i < length; i++) target[outpos++] = target[target_offset++];
        break;
    }
  }
  // The actions must consume the patch exactly up to the footer, and the result must match the
  // target CRC.
  if (!ok || pos != footer ||
      panekit_crc32_compute(target, tsize) != load_le32(patch + patch_len - 8)) {
    free(target);
    return 0;
  }
  *out = target;
  *out_len = tsize;
  return 1;
}

int rom_patch_apply(const uint8_t *source, size_t source_len, const uint8_t *patch,
                    size_t patch_len, uint8_t **out, size_t *out_len) {
  // Unknown formats give 0 with out untouched.
  switch (ips_detect_format(patch, patch_len)) {
    case 1:
    case 2:
      return ips_apply(source, source_len, patch, patch_len, out, out_len);
    case 3:
      return bps_apply(source, source_len, patch, patch_len, out, out_len);
    default:
      return 0;
  }
}
