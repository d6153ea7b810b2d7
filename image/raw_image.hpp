// Raw picture files of any layout the artist describes: a header of some
// bytes to pass over, then width x height pixels, the bottom row first,
// each a little-endian value of 1 to 4 bytes whose red, green and blue
// bits stand where the layout's bit rows say.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "image/tga.hpp"

namespace pictra::raw {

// The four bit rows: Mask, Red, Green, Blue.
enum Row { kMask = 0, kRed = 1, kGreen = 2, kBlue = 3 };
constexpr int kRows = 4;

struct Layout {
  std::int64_t header_bytes = 18;
  int width = 512;
  int height = 512;
  int bits_per_pixel = 32;
  // Bit i of bits[row] set: pixel bit i belongs to that row.
  std::array<std::uint32_t, kRows> bits{};

  int bytes_per_pixel() const { return bits_per_pixel / 8; }
};

// The default bit rows of a pixel size (1 to 4 bytes).
std::array<std::uint32_t, kRows> default_bits(int bytes_per_pixel);
// The layout the first load starts from.
Layout default_layout(int screen_width, int screen_height);

// What is wrong with the values, for asking again.
enum class Problem {
  kNone,
  kWidth,          // not 1 to 32767
  kHeight,         // not 1 to 32767
  kBitsPerPixel,   // not 8, 16, 24 or 32
  kHeaderPastEnd,  // the header is longer than the file (or negative)
  kColourWithoutBits,  // a red, green or blue row is empty
};
// The sizes, against a file of this length.
Problem check_sizes(const Layout& layout, std::int64_t file_length);
Problem check_bits(const Layout& layout);

// The bit diagram of a pixel size: the six lines shown (rules and the four
// labelled rows), and where bit columns start on them.
constexpr int kLabelColumns = 6;  // "Mask |"
std::array<std::string, 6> diagram_lines(int bytes_per_pixel, const std::array<std::uint32_t, kRows>& bits);
// The bit a column of the diagram stands for (the leftmost shown column
// is the pixel's highest bit), or -1 outside the bits.
int bit_at_column(int bytes_per_pixel, int column);

// The analysis a TGA reader would make of such a file: type-2 reading
// from the header on, the masks and shifts of the colour rows; loaded
// pixels never get the mask bit. Only for layouts that pass both checks.
tga::FileInfo file_info(const Layout& layout, std::int64_t file_length);

// Parses typed digits ("%ld"); nothing for anything but 1 to 6 digits.
bool parse_value(const std::string& typed, std::int64_t& value);

// The persistent layout of the raw loader.
struct RawState {
  bool set = false;
  Layout layout;
};

}  // namespace pictra::raw
