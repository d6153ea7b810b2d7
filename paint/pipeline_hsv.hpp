// The integer RGB <-> HSV conversions the hue, value, saturation and
// colourise operations are built on: hue 0-359, saturation and value 0-255,
// every division through the scaled product. The parts (hue, saturation,
// value) can be taken alone; each gives what the whole conversion gives.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/arith.hpp"
#include "display/pixels_layout.hpp"

namespace pictra {

struct Hsv {
  int h = 0;
  int s = 0;
  int v = 0;
  friend bool operator==(const Hsv&, const Hsv&) = default;
};

constexpr int hsv_value(int r, int g, int b) { return std::max(r, std::max(g, b)); }

constexpr int hsv_saturation(int r, int g, int b) {
  const int v = hsv_value(r, g, b);
  if (v <= 0) return 0;
  return scale(255, v - std::min(r, std::min(g, b)), v);
}

// Red wins ties, then green. A grey has hue 0: its saturation is 0, and
// a colour's saturation is 0 exactly when all three components are equal.
constexpr int hsv_hue(int r, int g, int b) {
  const int v = hsv_value(r, g, b);
  const int d = v - std::min(r, std::min(g, b));
  if (d == 0) return 0;
  int h;
  if (v == r) {
    h = scale(60, g - b, d);
  } else if (v == g) {
    h = scale(60, b - r, d) + 120;
  } else {
    h = scale(60, r - g, d) + 240;
  }
  if (h < 0) h += 360;
  if (h >= 360) h -= 360;
  return h;
}

constexpr Hsv rgb_to_hsv(int r, int g, int b) {
  const int v = hsv_value(r, g, b);
  const int s = hsv_saturation(r, g, b);
  if (s <= 0) return Hsv{0, 0, v};
  return Hsv{hsv_hue(r, g, b), s, v};
}

constexpr Hsv rgb_to_hsv(std::uint32_t pixel) {
  return rgb_to_hsv(red(pixel), green(pixel), blue(pixel));
}

// The pixel of an HSV triple, attribute byte 0. A hue outside 0-359 is
// brought into the circle first.
constexpr std::uint32_t hsv_to_rgb(int h, int s, int v) {
  if (h < 0 || h >= 360) h = wrap_mod(h, 360);
  const int c = scale(255 - s, v, 255);  // the smallest component
  const int f = h % 60;
  const int e = 60 - f;
  const int w = v - c;
  int r, g, b;
  switch (h / 60) {
    case 0: r = v, g = c + scale(f, w, 60), b = c; break;
    case 1: r = c + scale(e, w, 60), g = v, b = c; break;
    case 2: r = c, g = v, b = c + scale(f, w, 60); break;
    case 3: r = c, g = c + scale(e, w, 60), b = v; break;
    case 4: r = c + scale(f, w, 60), g = c, b = v; break;
    default: r = v, g = c, b = c + scale(e, w, 60); break;
  }
  return make_colour(r, g, b);
}

}  // namespace pictra
