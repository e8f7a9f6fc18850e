// The HUD-layer block: the scene and HUD planes of the three picture widths (256, 398 for 16:9,
// 796 for 32:9, 224 rows each), the wide render targets, private picture-unit copies, the
// widescreen vehicle and ground state, the frame's flags and the statistics. main allocates it
// zeroed once (unless the presentation is the legacy one) and publishes it with HovraSetLayers.
//
// Pixels are the picture unit's 0x00RRGGBB words. A HUD pixel is 0 (nothing) or a rendered
// pixel with bits 24-31 set; a scene pixel is the rendered one, or 0 where it went to the HUD.
// Row r of a plane is the picture unit's line r + 1.
#pragma once
#include <stdint.h>

#include "hw/ppu.h"

enum {
  kHovraPlaneRows = 224,
  kHovraWidth256 = 256,
  kHovraWidth398 = 398,
  kHovraWidth796 = 796,
  kHovraMargin398 = 71,
  kHovraMargin796 = 270,
};

// Widescreen vehicle state and its statistics.
typedef struct HovraVehicles {
  uint64_t projections;
  uint64_t projections_matched;
  uint64_t left_reconstructions;
  uint64_t right_reconstructions;
  uint64_t side_departures;
} HovraVehicles;

// Widescreen ground state and its statistics.
typedef struct HovraGround {
  uint64_t course_lines;
  uint64_t corrected_samples;
  uint64_t split_passes;
} HovraGround;

// The frame's eight flags, each 0 or 1, derived from game work RAM before the NMI.
typedef struct HovraLayerFlags {
  uint8_t hud_active;
  uint8_t hud_by_oam_ranges;
  uint8_t oam_whole_upload;
  uint8_t race_hud_tags;
  uint8_t screen_hud_tags;
  uint8_t hide_wrapped_sprites;
  uint8_t keep_sprites_47_51;
  uint8_t anchor_hud;
} HovraLayerFlags;

typedef struct HovraLayers {
  uint32_t scene_256[kHovraPlaneRows * kHovraWidth256];
  uint32_t hud_256[kHovraPlaneRows * kHovraWidth256];
  uint32_t scratch_256[kHovraPlaneRows * kHovraWidth256];
  uint32_t scene_398[kHovraPlaneRows * kHovraWidth398];
  uint32_t hud_398[kHovraPlaneRows * kHovraWidth398];
  uint32_t wide_398[kHovraPlaneRows * kHovraWidth398];
  uint32_t scene_796[kHovraPlaneRows * kHovraWidth796];
  uint32_t hud_796[kHovraPlaneRows * kHovraWidth796];
  uint32_t wide_796[kHovraPlaneRows * kHovraWidth796];
  Ppu ppu_copy_a;
  Ppu ppu_copy_b;
  Ppu ppu_copy_c;
  uint16_t margin_sprite_tags[kHovraWidth796];
  HovraVehicles vehicles;
  HovraGround ground;
  HovraLayerFlags flags;
  uint64_t captured_lines;
  uint64_t hud_lines;
  uint64_t protected_lines;
  uint64_t hud_pixels;
} HovraLayers;

// Splits line `line` (1-224) of the picture unit's finished render into the six planes. The
// stand-in in host/layer_hooks.cpp copies the rendered row into the three scene planes (centred
// in the wide ones) and leaves the HUD planes empty.
void HovraLayersProcessLine(HovraLayers *layers, Ppu *ppu, int line, int hud_active, int hud_by_oam_ranges);
// Widescreen vehicle and ground preparation from game work RAM, once per game step.
void HovraVehiclesPrepare(HovraVehicles *vehicles, const uint8_t *wram, const uint8_t *rom, uint32_t rom_size);
void HovraGroundPrepare(HovraGround *ground, const uint8_t *wram);
