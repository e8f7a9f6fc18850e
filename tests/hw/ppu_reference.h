// The straightforward line renderer the picture unit shipped before its fast paths: kept here,
// in the tests only, as the reference the differential test compares the fast renderer with.
// The three ppu_reference_*.cpp files are that renderer with its entry points prefixed ref_;
// they share the overlay helpers and the shadow world map hooks of the real unit.
#pragma once
#include "hw/ppu_internal.h"

void ref_ppu_runLine(Ppu *ppu, int line);
void ref_ppu_computeWindowSpans(PpuLineSpans *spans, const Ppu *ppu, int layer, int line, int left_extent,
                                int right_extent);
void ref_ppu_computeLayerSpan(PpuLineSpans *spans, const Ppu *ppu, int layer, int line);
uint64_t ref_ppu_decodePlanes(const uint16_t *planes, int words, int hflip);
void ref_ppu_layerExtent(const Ppu *ppu, int layer, int line, int offered_left, int offered_right, int *left,
                         int *right);
void ref_ppu_evaluateSprites(Ppu *ppu, int line);
void ref_ppu_updateOamHistory(Ppu *ppu);
int ref_ppu_spriteEffectiveX(const Ppu *ppu, int s);
void ref_ppu_renderLine(Ppu *ppu, int line, int screen);
void ref_ppu_mergeSpriteLine(Ppu *ppu, int line, int screen, int first);
void ref_ppu_captureLayerLine(Ppu *ppu, int line);
