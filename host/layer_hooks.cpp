// Stand-ins for the HUD-layer separation and the widescreen vehicles and ground, which other
// host modules define. They are weak: the real definitions replace them at link time. Until
// then the picture reaches the planes as the picture unit drew it: each rendered row goes to
// the scene planes (centred in the wide ones), the HUD planes stay empty.
#include <string.h>

#include "host/frame_entries.h"
#include "host/hud_layers.h"

#define HOVRA_WEAK __attribute__((weak))

HOVRA_WEAK void HovraLayersProcessLine(HovraLayers *layers, Ppu *ppu, int line, int, int) {
  if (!layers || !ppu || !ppu->pixels || line < 1 || line > kHovraPlaneRows) return;
  const int row = line - 1;
  const int extra = ppu->extra_space;
  const uint32_t *src = (const uint32_t *)((const uint8_t *)ppu->pixels + (size_t)row * (size_t)ppu->pitch) + extra;
  memcpy(layers->scene_256 + row * kHovraWidth256, src, 256 * 4);
  memcpy(layers->scene_398 + row * kHovraWidth398 + kHovraMargin398, src, 256 * 4);
  memcpy(layers->scene_796 + row * kHovraWidth796 + kHovraMargin796, src, 256 * 4);
}

HOVRA_WEAK void HovraVehiclesPrepare(HovraVehicles *, const uint8_t *, const uint8_t *, uint32_t) {}
HOVRA_WEAK void HovraGroundPrepare(HovraGround *, const uint8_t *) {}
