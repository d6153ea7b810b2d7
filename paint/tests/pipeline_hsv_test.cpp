#include "paint/pipeline_hsv.hpp"

#include <gtest/gtest.h>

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

TEST(Hsv, PartsAgreeWithTheWholeConversion) {
  for (int r = 0; r < 256; r += 5) {
    for (int g = 0; g < 256; g += 5) {
      for (int b = 0; b < 256; b += 5) {
        const Hsv whole = rgb_to_hsv(r, g, b);
        ASSERT_EQ(hsv_hue(r, g, b), whole.h) << r << "," << g << "," << b;
        ASSERT_EQ(hsv_saturation(r, g, b), whole.s) << r << "," << g << "," << b;
        ASSERT_EQ(hsv_value(r, g, b), whole.v) << r << "," << g << "," << b;
      }
    }
  }
}

}  // namespace
}  // namespace pictra
