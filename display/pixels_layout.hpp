// The pixel layout of the board and of every off-screen image.
//
// A pixel is one 32-bit value, stored little-endian (blue, green, red,
// attribute byte in memory):
//
//   bits  0-7   blue
//   bits  8-15  green
//   bits 16-23  red
//   bits 24-29  carried along unchanged by everything that does not set them
//   bit  30     guide bit: the pixel shows a guide line, drawn by
//               exclusive-or with the guide colour
//   bit  31     mask bit
#pragma once

#include <cstdint>

namespace pictra {

// The layout as the colour code reads it, instead of literal numbers.
struct PixelLayout {
  static constexpr std::uint32_t red_field = 0x00FF0000;
  static constexpr std::uint32_t green_field = 0x0000FF00;
  static constexpr std::uint32_t blue_field = 0x000000FF;
  static constexpr std::uint32_t red_unit = 0x00010000;
  static constexpr std::uint32_t green_unit = 0x00000100;
  static constexpr std::uint32_t blue_unit = 0x00000001;
  static constexpr int red_shift = 16;
  static constexpr int green_shift = 8;
  static constexpr int blue_shift = 0;
  static constexpr int component_bits = 8;
  static constexpr int component_max = 255;
  static constexpr std::uint32_t mask_bit = 0x80000000;
  static constexpr std::uint32_t guide_bit = 0x40000000;
  static constexpr int bytes_per_pixel = 4;
  static constexpr int bytes_per_row = 2048;  // one frame-memory row
  static constexpr std::uint32_t black = 0x00000000;
  static constexpr std::uint32_t colour_bits = 0x00FFFFFF;
  static constexpr std::uint32_t middle_grey = 0x00808080;
};

constexpr int red(std::uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
constexpr int green(std::uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
constexpr int blue(std::uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }

// r is taken as a whole 16-bit word: anything above 255 lands in the
// attribute byte, so callers keep the components within 0-255.
constexpr std::uint32_t make_colour(int r, int g, int b) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r)) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint16_t>(g)) << 8) |
         static_cast<std::uint32_t>(static_cast<std::uint16_t>(b));
}

}  // namespace pictra
