/*
 * Checks the conversions between RGB and HSV in both directions, first on fixed pairs and then
 * over a grid against plain reference versions. The fixed tables settle absolute results such as
 * rounding, ties and the ignored top byte. The two references walk the hue circle sector by
 * sector, and the grid test holds both the whole conversions and the functions for a single part
 * to them.
 */
#include "paint/pipeline_hsv.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace pictra {
namespace {

TEST(Hsv, ConvertsBothWays) {
  struct ToHsv {
    int r, g, b;
    Hsv want;
  };
  const ToHsv to_hsv[] = {
      {255, 128, 0, {30, 255, 255}},
      {0, 0, 0, {0, 0, 0}},
      {128, 128, 128, {0, 0, 128}},
      {64, 64, 128, {240, 128, 128}},
      {255, 0, 4, {359, 255, 255}},  // a hue just under 360 stays in the circle
      {255, 0, 255, {300, 255, 255}},
      {255, 255, 0, {60, 255, 255}},  // red wins the tie with green
  };
  for (const auto& c : to_hsv) {
    EXPECT_EQ(rgb_to_hsv(c.r, c.g, c.b), c.want) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(rgb_to_hsv(make_colour(c.r, c.g, c.b) | 0xC0000000u), c.want) << "attribute byte ignored";
  }
  struct ToRgb {
    int h, s, v;
    std::uint32_t want;
  };
  const ToRgb to_rgb[] = {
      {30, 255, 255, 0x00FF8000},
      {0, 0, 200, 0x00C8C8C8},
      {359, 255, 255, 0x00FF0004},
      {0, 128, 128, 0x00804040},
      {240, 255, 255, 0x000000FF},
      {-1, 255, 255, 0x00FF0004},  // brought back into the circle
  };
  for (const auto& c : to_rgb) {
    EXPECT_EQ(hsv_to_rgb(c.h, c.s, c.v), c.want) << c.h << "," << c.s << "," << c.v;
  }
}

// The conversions written out step by step, branch by branch, to hold the
// selecting forms and the separate parts to.
Hsv literal_rgb_to_hsv(int r, int g, int b) {
  const int v = std::max({r, g, b});
  const int m = std::min({r, g, b});
  const int d = v - m;
  int h = 0, s = 0;
  if (v > 0) s = scale(255, d, v);
  // Zero saturation means the three channels are equal, so d is 0 here; returning now keeps it
  // from becoming the divisor of the hue.
  if (s <= 0) return Hsv{0, 0, v};
  if (v == r) {
    h = scale(60, g - b, d);
  } else if (v == g) {
    h = scale(60, b - r, d) + 120;
  } else {
    h = scale(60, r - g, d) + 240;
  }
  // Red with more blue than green comes out below zero: 255, 0, 4 gives 60 x -4 / 255, rounded to
  // -1, and so hue 359.
  if (h < 0) h += 360;
  if (h >= 360) h -= 360;
  return Hsv{h, s, v};
}

std::uint32_t literal_hsv_to_rgb(int h, int s, int v) {
  // c is the lowest channel and w the spread above it. Hue 30 at full saturation and value gives c
  // = 0, w = 255 and a green of 30 x 255 / 60 = 127.5, rounded to 128.
  const int c = scale(255 - s, v, 255);
  const int f = h % 60;
  const int e = 60 - f;
  const int w = v - c;
  switch (h / 60) {
    case 0: return make_colour(v, c + scale(f, w, 60), c);
    case 1: return make_colour(c + scale(e, w, 60), v, c);
    case 2: return make_colour(c, v, c + scale(f, w, 60));
    case 3: return make_colour(c, c + scale(e, w, 60), v);
    case 4: return make_colour(c + scale(f, w, 60), c, v);
    default: return make_colour(v, c, c + scale(e, w, 60));
  }
}

TEST(Hsv, AgreesWithTheStepByStepConversion) {
  for (int r = 0; r < 256; r += 3) {
    for (int g = 0; g < 256; g += 3) {
      for (int b = 0; b < 256; b += 3) {
        const Hsv want = literal_rgb_to_hsv(r, g, b);
        ASSERT_EQ(rgb_to_hsv(r, g, b), want) << r << "," << g << "," << b;
        ASSERT_EQ(hsv_hue(r, g, b), want.h) << r << "," << g << "," << b;
        ASSERT_EQ(hsv_saturation(r, g, b), want.s) << r << "," << g << "," << b;
        ASSERT_EQ(hsv_value(r, g, b), want.v) << r << "," << g << "," << b;
      }
    }
  }
  for (int h = 0; h < 360; ++h) {
    for (int s = 0; s < 256; s += 5) {
      for (int v = 0; v < 256; v += 5) {
        ASSERT_EQ(hsv_to_rgb(h, s, v), literal_hsv_to_rgb(h, s, v)) << h << "," << s << "," << v;
      }
    }
  }
}

}  // namespace
}  // namespace pictra
