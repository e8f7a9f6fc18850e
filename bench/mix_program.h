// A varied 65816 instruction mix shared by the interpreter benchmarks: code in ROM at
// $00:8000 (a subroutine at $00:9000), data in work RAM bank $7E (DB = $7E), 8- and 16-bit
// accumulator modes, direct-page arithmetic, long and absolute indexed loads and stores, a
// JSR per taken branch and branches that follow pseudo-random data (so they are not
// perfectly predictable); the data lies above the low work-RAM mirror. One call of the
// routine at $8000 runs about 40 instructions per
// loop pass for kMixPasses passes and returns with RTS.
#pragma once
#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <vector>

enum { kMixEntry = 0x8000, kMixSub = 0x9000, kMixPasses = 0x1000 };

struct MixAsm {
  std::vector<uint8_t> code;
  uint16_t origin;
  void b(std::initializer_list<uint8_t> bytes) { code.insert(code.end(), bytes); }
  uint16_t here() const { return (uint16_t)(origin + code.size()); }
  // A relative branch to `target` (already placed).
  void branch_back(uint8_t op, uint16_t target) {
    int off = (int)target - (int)(here() + 2);
    b({op, (uint8_t)(int8_t)off});
  }
  // A forward branch; returns the offset byte's index for patch().
  size_t branch_fwd(uint8_t op) {
    b({op, 0});
    return code.size() - 1;
  }
  void patch(size_t at) { code[at] = (uint8_t)(int8_t)((int)here() - (int)(origin + at + 1)); }
};

// The routine at `origin` (calling the subroutine at `sub`): X walks the data, Y counts the
// passes.
inline std::vector<uint8_t> mix_main_code(uint16_t origin = kMixEntry, uint16_t sub = kMixSub,
                                          int passes = kMixPasses) {
  MixAsm a{{}, origin};
  a.b({0xC2, 0x30});              // REP #$30
  a.b({0xA2, 0x00, 0x00});        // LDX #0
  a.b({0xA0, (uint8_t)passes, (uint8_t)(passes >> 8)});  // LDY #passes
  uint16_t loop = a.here();
  a.b({0xBF, 0x00, 0x20, 0x7E});  // LDA $7E2000,X
  a.b({0x18});                    // CLC
  a.b({0x65, 0x20});              // ADC $20
  a.b({0x85, 0x20});              // STA $20
  a.b({0x4A});                    // LSR A
  size_t skip1 = a.branch_fwd(0x90);  // BCC skip1 (data-dependent)
  a.b({0xE6, 0x22});              // INC $22
  a.b({0x20, (uint8_t)sub, (uint8_t)(sub >> 8)});  // JSR sub
  a.patch(skip1);
  a.b({0xE2, 0x20});              // SEP #$20
  a.b({0xBD, 0x00, 0x30});        // LDA $3000,X   ($7E:3000+X)
  a.b({0x29, 0x03});              // AND #$03
  size_t skip2 = a.branch_fwd(0xF0);  // BEQ skip2 (data-dependent)
  a.b({0x9D, 0x00, 0x40});        // STA $4000,X   ($7E:4000+X)
  a.b({0xC5, 0x28});              // CMP $28
  a.patch(skip2);
  a.b({0xC2, 0x20});              // REP #$20
  a.b({0xE8, 0xE8});              // INX INX
  a.b({0x8A});                    // TXA
  a.b({0x29, 0xFE, 0x0F});        // AND #$0FFE
  a.b({0xAA});                    // TAX
  a.b({0x88});                    // DEY
  a.branch_back(0xD0, loop);      // BNE loop
  a.b({0xE2, 0x30});              // SEP #$30
  a.b({0x60});                    // RTS
  return a.code;
}

// The subroutine at `origin`: an 8-step shift-and-add on the direct page (16-bit A, X).
inline std::vector<uint8_t> mix_sub_code(uint16_t origin = kMixSub) {
  MixAsm a{{}, origin};
  a.b({0xDA});                    // PHX
  a.b({0xA5, 0x20});              // LDA $20
  a.b({0xA2, 0x08, 0x00});        // LDX #8
  uint16_t mul = a.here();
  a.b({0x0A});                    // ASL A
  size_t skip = a.branch_fwd(0x90);  // BCC
  a.b({0x65, 0x24});              // ADC $24
  a.patch(skip);
  a.b({0xCA});                    // DEX
  a.branch_back(0xD0, mul);       // BNE mul
  a.b({0x85, 0x26});              // STA $26
  a.b({0xFA});                    // PLX
  a.b({0x60});                    // RTS
  return a.code;
}

// Pseudo-random data for $7E:2000-$7E:3FFF.
inline void mix_fill_data(uint8_t *bank7e) {
  uint32_t r = 0x12345678u;
  for (int i = 0x2000; i < 0x4000; i++) {
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    bank7e[i] = (uint8_t)(r >> 11);
  }
}
