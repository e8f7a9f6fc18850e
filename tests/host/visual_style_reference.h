// The reference visual styles (tests/host/visual_style_reference.cpp): the same pixels as
// HovraStyleApply, by the way the styles were computed before.
#pragma once
#include <stdint.h>

#include "host/visual_style.h"

namespace style_reference {

void apply(int style, const uint32_t *src, uint32_t *dst, int width, int rows, int margin);

}  // namespace style_reference
