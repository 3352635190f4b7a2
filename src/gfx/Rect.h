#pragma once
#include <cstdint>

// Every rectangle of the console, in logical units, in the order left, right,
// top, bottom (the horizontal pair first).
struct Rect {
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;
};
