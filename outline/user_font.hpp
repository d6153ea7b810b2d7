// The user-font writer: one outline polygon stored as the letter of a
// character code (0-127) in the user font library USERFONT.FLB (format in
// outline/flb.hpp).
//
// Font units. The letters of a library are drawn with the height of the em
// as the vertical size and, across, the pixel aspect applied to x. So that a
// stored letter drawn at a vertical size equal to the outline's height in
// pixels (and the same horizontal size) covers the outline's own shape, the
// polygon's points are taken relative to its bounding box (in outline
// units; the scale is the same on both axes) and
//
//   y' = (y - bottom) x 4096 / height
//   x' = (x - left) x 4096 / height x aspy / aspx
//
// (4096 the user font's units per em). The advance width is the box's
// width in those units, so letters follow each other box to box (the text
// tools' letter spacing adds to it). The directory entry's four last words
// are 0, 0, advance x 4096 / 4096 and 4096, as the template has them.
//
// Glyph records (type 2, record unit 4): every point of every contour as an
// x word and a y word, bit 15 of x set on the first point of each contour.
// x holds 15 bits and 0x3FFF marks a curved segment, so x' must stay within
// 0 ... 16382: a wider outline is refused ("~flbwide"), as is one without
// height ("~flbflat").
//
// The new library. The letter is appended at the end of the data: the file
// is first padded with zeros to a multiple of 4 bytes, since positions count
// in 4-byte units; the directory entry (128 + 16 x code) gets the count of
// points, the advance and the position, its kerning word kept; the header
// word at 58 the new end of data. Positions and the end of data are 16-bit
// words, so a letter whose end would lie past 65 535 units is refused
// ("~flbfull"): the library has reached 262 140 bytes. A library the FLB
// reader does not take, or of another record type than 2 or record unit
// than 4, is "~plyfilk". The old letter's data stay in the file; only the
// directory entry moves to the new data.
//
// The kernel builds the new library's bytes; the tool writes them through
// SaveFile, so a failed or stopped write leaves the old library as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "outline/records.hpp"

namespace pictra {

constexpr int kUserFontUnits = 4096;
constexpr int kUserFontLargestX = 16382;
constexpr std::size_t kUserFontLargest = 65535u * 4u;

struct UserGlyph {
  std::vector<std::uint8_t> records;
  int points = 0;
  int advance = 0;
};

struct UserGlyphMade {
  UserGlyph glyph;
  std::string_view message;  // empty when made
};
// The letter of the polygon, in font units.
UserGlyphMade make_user_glyph(const PolygonHeader& polygon, int aspx, int aspy);

// Whether the library's entry for code has records already (the letter
// exists).
bool user_font_has_letter(std::span<const std::uint8_t> library, int code);

struct UserFontStored {
  std::vector<std::uint8_t> library;  // the new library
  std::string_view message;           // empty when stored
};
UserFontStored store_user_letter(std::span<const std::uint8_t> library, int code, const UserGlyph& glyph);

}  // namespace pictra
