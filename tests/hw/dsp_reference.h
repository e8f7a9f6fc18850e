// The reference copy of the S-DSP's frame (tests/hw/dsp_reference.cpp).
#pragma once
#include "hw/dsp.h"

// One stereo frame as dsp_cycle first computed it.
void dsp_reference_cycle(Dsp *dsp);
