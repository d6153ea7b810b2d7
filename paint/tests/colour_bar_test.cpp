/*
 * Checks draw_bar by painting into a small in-memory image and comparing its rows as strings of
 * letters. A bar is filled from its left end and black for the rest, with a white marker where the
 * look gives one; -1 gives none. The image starts in another colour, so pixels the bar must leave
 * alone show up as dashes.
 */
#include "paint/colour_bar.hpp"

#include <gtest/gtest.h>

#include <string>

#include "display/pixels.hpp"

namespace pictra {
namespace {

// A row of the image as letters: F fill, . black, W white marker, - untouched.
std::string row_of(const MemoryImage& image, int y, std::uint32_t fill) {
  std::string s;
  for (int x = 0; x < 12; ++x) {
    const std::uint32_t p = image.at(x, y);
    s += p == fill ? 'F' : p == 0 ? '.' : p == 0x00FFFFFF ? 'W' : '-';
  }
  return s;
}

TEST(ColourBar, FilledPartThenBlackWithTheValueMarker) {
  MemoryImage image(12, 4, 0x00123456);
  const std::uint32_t fill = 0x00333333;
  draw_bar(image.image(), 1, 1, 10, 2, BarLook{4, fill, -1});
  EXPECT_EQ(row_of(image, 0, fill), "------------");
  EXPECT_EQ(row_of(image, 1, fill), "-FFFF......-");
  EXPECT_EQ(row_of(image, 2, fill), "-FFFF......-");
  EXPECT_EQ(row_of(image, 3, fill), "------------");
  draw_bar(image.image(), 1, 1, 10, 1, bar_look(ColourSpace::kHsv, 2, 0x33, 10, 0));
  EXPECT_EQ(row_of(image, 1, fill), "-FW........-") << "value 51 of 255 fills 2 of 10, marker on the last";
}

TEST(ColourBar, WhatFallsOutsideTheImageIsLeftOut) {
  MemoryImage image(12, 4, 0x00123456);
  const std::uint32_t fill = 0x00333333;
  // The bar spans columns -3 to 6 with -3 to 1 filled, so only 0 and 1 show the fill; of rows 3 to
  // 7 only row 3 exists.
  draw_bar(image.image(), -3, 3, 10, 5, BarLook{5, fill, -1});
  EXPECT_EQ(row_of(image, 3, fill), "FF.....-----");
  EXPECT_EQ(row_of(image, 2, fill), "------------");
  draw_bar(image.image(), 8, 0, 10, 1, BarLook{10, fill, -1});
  EXPECT_EQ(row_of(image, 0, fill), "--------FFFF");
  draw_bar(image.image(), 20, 0, 10, 1, BarLook{10, fill, -1});
  draw_bar(image.image(), 0, -5, 10, 2, BarLook{10, fill, -1});
  EXPECT_EQ(row_of(image, 1, fill), "------------");
}

}  // namespace
}  // namespace pictra
