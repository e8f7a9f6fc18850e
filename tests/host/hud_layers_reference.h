// The reference HUD-layer separation (tests/host/hud_layers_reference.cpp): the same planes,
// statistics and render targets as HovraLayersProcessLine, by the plain way of re-rendering
// every variant of a line on a full copy of the picture unit.
#pragma once
#include "host/hud_layers.h"

namespace hud_reference {

void process_line(HovraLayers *layers, Ppu *ppu, int line, int hud_active, int hud_by_oam_ranges);
// HovraGroundRenderLine as the reference drew it (tests/host/ws_ground_reference.cpp).
bool ground_render_line(HovraGround *ground, Ppu *copy, int line, uint16_t *patched, uint32_t *patched_count);

}  // namespace hud_reference
