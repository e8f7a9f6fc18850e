// The sound-unit scene shared by the benchmarks: a busy driver loop on the S-SMP and all
// eight voices keyed on with echo (FIR filter and feedback), pitch modulation and noise.
#pragma once
#include <stdint.h>
#include <string.h>

#include "hw/apu.h"
#include "hw/dsp.h"
#include "hw/spc.h"

// A driver-like loop: poll a port, read a timer, touch the S-DSP through $F2/$F3 and do
// some arithmetic on the direct page.
inline const uint8_t kDriverLoop[] = {
    0xE4, 0xF4,        // loop: mov a,$F4
    0xC4, 0x20,        //       mov $20,a
    0xE4, 0xFD,        //       mov a,$FD
    0x8F, 0x08, 0xF2,  //       mov $F2,#$08      (ENVX of voice 0)
    0xE4, 0xF3,        //       mov a,$F3
    0x60,              //       clrc
    0x84, 0x21,        //       adc a,$21
    0xC4, 0x21,        //       mov $21,a
    0xBA, 0x20,        //       movw ya,$20
    0xCF,              //       mul ya
    0xDA, 0x22,        //       movw $22,ya
    0xAB, 0x24,        //       inc $24
    0x2F, 0xE7,        //       bra loop
};

inline void dsp_reg(Apu *apu, uint8_t reg, uint8_t value) {
  apu_cpuWrite(apu, 0xF2, reg);
  apu_cpuWrite(apu, 0xF3, value);
}

// Loads the driver loop and the voice setup into a reset unit.
inline void apu_scene_setup(Apu *apu) {
  memcpy(&apu->ram[0x0400], kDriverLoop, sizeof(kDriverLoop));
  apu->spc->pc = 0x0400;
  apu_cpuWrite(apu, 0xF1, 0x01);  // timer 0 on, boot ROM off
  apu_cpuWrite(apu, 0xFA, 0x10);

  // Directory at $0200; eight looping samples of four BRR blocks each, all filters used.
  for (int s = 0; s < 8; s++) {
    uint16_t start = (uint16_t)(0x1000 + s * 0x40);
    apu->ram[0x0200 + s * 4] = (uint8_t)start;
    apu->ram[0x0201 + s * 4] = (uint8_t)(start >> 8);
    apu->ram[0x0202 + s * 4] = (uint8_t)start;
    apu->ram[0x0203 + s * 4] = (uint8_t)(start >> 8);
    for (int b = 0; b < 4; b++) {
      uint16_t at = (uint16_t)(start + b * 9);
      apu->ram[at] = (uint8_t)(0xB0 | (b << 2) | (b == 3 ? 3 : 0));
      for (int i = 1; i < 9; i++) apu->ram[at + i] = (uint8_t)(0x17 * (i + s + b) ^ 0x5A);
    }
  }
  dsp_reg(apu, 0x6C, 0x00);  // run, unmuted, echo writes on
  dsp_reg(apu, 0x5D, 0x02);
  dsp_reg(apu, 0x0C, 0x60);
  dsp_reg(apu, 0x1C, 0x60);
  dsp_reg(apu, 0x2C, 0x30);
  dsp_reg(apu, 0x3C, 0x30);
  dsp_reg(apu, 0x0D, 0x40);
  dsp_reg(apu, 0x6D, 0x80);  // echo buffer at $8000
  dsp_reg(apu, 0x7D, 0x04);  // 2,048 frames
  static const int8_t kFir[8] = {0x7F, 0, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 8; k++) dsp_reg(apu, (uint8_t)(k << 4 | 0x0F), (uint8_t)kFir[k]);
  for (int v = 0; v < 8; v++) {
    uint8_t base = (uint8_t)(v << 4);
    dsp_reg(apu, base | 0x0, 0x40);
    dsp_reg(apu, base | 0x1, 0x40);
    dsp_reg(apu, base | 0x2, (uint8_t)(0x40 * v));
    dsp_reg(apu, base | 0x3, (uint8_t)(0x08 + v));
    dsp_reg(apu, base | 0x4, (uint8_t)v);
    dsp_reg(apu, base | 0x5, 0x8F);  // ADSR: fast attack, slow decay
    dsp_reg(apu, base | 0x6, 0xE0);
  }
  dsp_reg(apu, 0x2D, 0x04);  // pitch modulation on voice 2
  dsp_reg(apu, 0x3D, 0x80);  // voice 7 plays noise
  dsp_reg(apu, 0x6C, 0x1A);
  dsp_reg(apu, 0x4D, 0xFF);
  dsp_reg(apu, 0x4C, 0xFF);
}

