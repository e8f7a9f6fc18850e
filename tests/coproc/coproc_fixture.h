// A memory serializer for chip snapshots in tests: save into a byte vector, load back from it;
// and an allocator that always fails.
#pragma once
#include <string.h>

#include <vector>

#include "base/snapshot_serializer.h"

struct VecSerializer {
  SnapshotSerializer base;
  std::vector<uint8_t> *bytes;
  size_t pos;
  bool saving;
};

inline void vec_transfer(SnapshotSerializer *ser, void *data, size_t size) {
  VecSerializer *v = (VecSerializer *)ser;
  if (v->saving) {
    v->bytes->insert(v->bytes->end(), (uint8_t *)data, (uint8_t *)data + size);
  } else {
    if (v->pos + size <= v->bytes->size()) memcpy(data, v->bytes->data() + v->pos, size);
    v->pos += size;
  }
}

template <typename Chip, typename SaveLoad>
std::vector<uint8_t> save_chip(Chip *chip, SaveLoad saveload) {
  std::vector<uint8_t> out;
  VecSerializer v = {{vec_transfer}, &out, 0, true};
  saveload(chip, &v.base);
  return out;
}

template <typename Chip, typename SaveLoad>
void load_chip(Chip *chip, SaveLoad saveload, std::vector<uint8_t> bytes) {
  VecSerializer v = {{vec_transfer}, &bytes, 0, false};
  saveload(chip, &v.base);
}

// The little-endian value of n bytes of a saved stream at `at`, for layout checks.
inline uint64_t stream_le(const std::vector<uint8_t> &bytes, size_t at, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; i--) v = v << 8 | bytes[at + (size_t)i];
  return v;
}

// An allocator that never gives memory, in place of calloc, for the chips' allocation failures.
inline void *failing_alloc(size_t, size_t) { return nullptr; }
