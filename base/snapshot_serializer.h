// One transfer function for both directions of a snapshot: every component's *_saveload
// walks its fields once and hands each to the serializer, which either saves or loads.
#pragma once
#include <stddef.h>

typedef struct SnapshotSerializer SnapshotSerializer;
typedef void SnapshotTransferFn(SnapshotSerializer *ser, void *data, size_t size);

// The first member is the transfer function; each concrete form (file, memory buffer)
// puts its own fields after it.
struct SnapshotSerializer {
  SnapshotTransferFn *func;
};

// Transfers `size` bytes at `data` in the serializer's direction.
static inline void snapshot_transfer(SnapshotSerializer *ser, void *data, size_t size) {
  ser->func(ser, data, size);
}
