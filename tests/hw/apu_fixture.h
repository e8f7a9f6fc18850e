// Shared set-up for the sound unit's tests: a reset unit, a CPU-side driver for the boot
// ROM's upload protocol, and a memory serializer that records every transfer.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "base/snapshot_serializer.h"
#include "hw/apu.h"
#include "hw/dsp.h"
#include "hw/spc.h"

struct ApuTest : ::testing::Test {
  Apu *apu = nullptr;
  void SetUp() override {
    apu = apu_init();
    ASSERT_NE(apu, nullptr);
    apu_reset(apu);
  }
  void TearDown() override { apu_free(apu); }

  void run(uint64_t cycles) {
    for (uint64_t i = 0; i < cycles; i++) apu_cycle(apu);
  }
  // Runs until sound-to-CPU port `port` reads `value`; false after `budget` cycles.
  bool run_until_out(int port, uint8_t value, uint64_t budget = 100000) {
    for (uint64_t i = 0; i < budget; i++) {
      if (apu->out_ports[port] == value) return true;
      apu_cycle(apu);
    }
    return apu->out_ports[port] == value;
  }
  // The CPU side of the boot ROM's protocol: one block of `data` at `address`, then a jump
  // to `start`. Returns false when the loader stops answering.
  bool ipl_upload(uint16_t address, const std::vector<uint8_t> &data, uint16_t start) {
    if (!run_until_out(1, 0xBB) || apu->out_ports[0] != 0xAA) return false;
    apu_writePortNow(apu, 2, (uint8_t)address);
    apu_writePortNow(apu, 3, (uint8_t)(address >> 8));
    apu_writePortNow(apu, 1, 1);
    apu_writePortNow(apu, 0, 0xCC);
    if (!run_until_out(0, 0xCC)) return false;
    uint8_t index = 0;
    for (uint8_t byte : data) {
      apu_writePortNow(apu, 1, byte);
      apu_writePortNow(apu, 0, index);
      if (!run_until_out(0, index)) return false;
      index++;
    }
    uint8_t kick = (uint8_t)(index + 2);
    if (kick == 0) kick = 1;
    apu_writePortNow(apu, 2, (uint8_t)start);
    apu_writePortNow(apu, 3, (uint8_t)(start >> 8));
    apu_writePortNow(apu, 1, 0);
    apu_writePortNow(apu, 0, kick);
    return run_until_out(0, kick);
  }
};

// Records (save) or replays (load) the bytes of every transfer, and the size of each call.
struct MemorySerializer {
  SnapshotSerializer base;
  std::vector<uint8_t> bytes;
  std::vector<size_t> sizes;
  size_t pos = 0;
  bool loading = false;

  MemorySerializer() { base.func = &MemorySerializer::transfer; }
  static void transfer(SnapshotSerializer *ser, void *data, size_t size) {
    MemorySerializer *m = (MemorySerializer *)ser;
    m->sizes.push_back(size);
    if (m->loading) {
      memcpy(data, m->bytes.data() + m->pos, size);
      m->pos += size;
    } else {
      m->bytes.insert(m->bytes.end(), (uint8_t *)data, (uint8_t *)data + size);
    }
  }
  void rewind_for_load() {
    loading = true;
    pos = 0;
    sizes.clear();
  }
};
