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
// The sector is picked by selection rather than by branches, which random
// colours would mispredict.
constexpr int hsv_hue(int r, int g, int b) {
  const int v = hsv_value(r, g, b);
  const int d = v - std::min(r, std::min(g, b));
  if (d == 0) return 0;
  const int rise = v == r ? g - b : (v == g ? b - r : r - g);
  const int base = v == r ? 0 : (v == g ? 120 : 240);
  int h = scale(60, rise, d) + base;
  h += h < 0 ? 360 : 0;
  h -= h >= 360 ? 360 : 0;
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
  const int w = v - c;
  // What each sector of 60 degrees makes of red, green and blue: the
  // largest component, the smallest, or the smallest plus a rising or a
  // falling share of the difference.
  enum : unsigned char { kV, kC, kRise, kFall };
  constexpr unsigned char sector[6][3] = {
      {kV, kRise, kC}, {kFall, kV, kC}, {kC, kV, kRise}, {kC, kFall, kV}, {kRise, kC, kV}, {kV, kC, kFall},
  };
  const int parts[4] = {v, c, c + scale(f, w, 60), c + scale(60 - f, w, 60)};
  const unsigned char* pick = sector[h / 60];
  return make_colour(parts[pick[0]], parts[pick[1]], parts[pick[2]]);
}

}  // namespace pictra
