// A 65816 interpreter on a flat 16 MB memory, with an optional log of every bus access and
// optional word hooks, for the interpreter's tests.
#pragma once
#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "runtime/interp816.h"

struct InterpBusAccess {
  char kind;  // 'r' byte read, 'w' byte write, 'R' word read hook, 'W' word write hook
  uint32_t addr;
  uint32_t addr_hi;
  uint16_t value;
  int high_first;
  bool operator==(const InterpBusAccess &o) const {
    return kind == o.kind && addr == o.addr && addr_hi == o.addr_hi && value == o.value &&
           high_first == o.high_first;
  }
};

struct InterpFlatBus {
  uint8_t *mem;  // 16 MB
  bool logging;
  bool hooks_serve;  // the word hooks serve (1) or decline (0) what they are offered
  std::vector<InterpBusAccess> log;
};

inline uint8_t interp_flat_read8(void *host, uint32_t a) {
  InterpFlatBus *b = (InterpFlatBus *)host;
  uint8_t v = b->mem[a & 0xFFFFFF];
  if (b->logging) b->log.push_back({'r', a, 0, v, 0});
  return v;
}

inline void interp_flat_write8(void *host, uint32_t a, uint8_t v) {
  InterpFlatBus *b = (InterpFlatBus *)host;
  b->mem[a & 0xFFFFFF] = v;
  if (b->logging) b->log.push_back({'w', a, 0, v, 0});
}

inline int interp_flat_read16(void *host, uint32_t lo, uint32_t hi, uint16_t *out) {
  InterpFlatBus *b = (InterpFlatBus *)host;
  if (!b->hooks_serve) return 0;
  *out = (uint16_t)(b->mem[lo & 0xFFFFFF] | b->mem[hi & 0xFFFFFF] << 8);
  if (b->logging) b->log.push_back({'R', lo, hi, *out, 0});
  return 1;
}

inline int interp_flat_write16(void *host, uint32_t lo, uint32_t hi, uint16_t v, int high_first) {
  InterpFlatBus *b = (InterpFlatBus *)host;
  if (!b->hooks_serve) return 0;
  b->mem[lo & 0xFFFFFF] = (uint8_t)v;
  b->mem[hi & 0xFFFFFF] = (uint8_t)(v >> 8);
  if (b->logging) b->log.push_back({'W', lo, hi, v, high_first});
  return 1;
}

// One interpreter on a zeroed flat memory, PB:PC = $00:8000, native mode, 8-bit A and X.
struct InterpMachine {
  InterpFlatBus bus;
  Interp816 *cpu;

  InterpMachine() {
    bus.mem = new uint8_t[1 << 24]();
    bus.logging = false;
    bus.hooks_serve = false;
    cpu = interp816_init(&bus, interp_flat_read8, interp_flat_write8);
    Interp816Regs &r = cpu->regs;
    r.pc = 0x8000;
    r.s = 0x01FF;
    r.flag_m = r.flag_x = 1;
  }
  ~InterpMachine() {
    interp816_free(cpu);
    delete[] bus.mem;
  }
  InterpMachine(const InterpMachine &) = delete;
  InterpMachine &operator=(const InterpMachine &) = delete;

  Interp816Regs &r() { return cpu->regs; }
  void poke(uint32_t addr, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) bus.mem[addr++ & 0xFFFFFF] = v;
  }
  void poke16(uint32_t addr, uint16_t v) { poke(addr, {(uint8_t)v, (uint8_t)(v >> 8)}); }
  uint8_t peek(uint32_t addr) const { return bus.mem[addr & 0xFFFFFF]; }
  uint16_t peek16(uint32_t addr) const { return (uint16_t)(peek(addr) | peek(addr + 1) << 8); }
  // Places code at PB:PC.
  void code(std::initializer_list<uint8_t> bytes) { poke((uint32_t)r().pb << 16 | r().pc, bytes); }
  void use_word_hooks(bool serve) {
    cpu->read16 = interp_flat_read16;
    cpu->write16 = interp_flat_write16;
    bus.hooks_serve = serve;
  }
  int step() { return interp816_runOpcode(cpu); }
  // Steps until STP (or the limit); returns the steps taken.
  long run_to_stop(long limit = 10000000) {
    long n = 0;
    while (!r().stopped && n < limit) {
      step();
      n++;
    }
    return n;
  }
};
