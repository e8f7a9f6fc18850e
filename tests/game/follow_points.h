// The course points the course-follow tests lay out: point i at X = $1000 + $100 i,
// Y = $2000 + $10 i.
#pragma once
#include <stdint.h>

inline uint16_t follow_point_x(int i) { return (uint16_t)(0x1000 + 0x100 * i); }
inline uint16_t follow_point_y(int i) { return (uint16_t)(0x2000 + 0x10 * i); }
