// The outline file (PGN): whole groups with their looks. Little-endian.
//
//   offset  size  header
//   0       2     "II"
//   2       2     16, the header's length
//   4       2     1 (not read)
//   6       2     54, the length of a look block
//   8       2,2   aspx, aspy
//   12      2,2   picture width, height
//
// then the groups, each
//
//   'G' kind(9) 0 0,0                 a group (kind byte, a byte, a word)
//   'I' kind 0 0,0                    an entry: kind 6 or 7 (an outline) or 8
//                                     (a reference, which carries nothing more)
//   'P' look block                    an outline's look, 54 bytes, below
//   'o'                               a contour starts
//   '.' x y                           a point, two 16-bit words
//   'e'                               the group ends
//
// and 'E' ends the file. The look block:
//
//   0-2    red, green, blue of the polygon's colour
//   3-5    of the outline colour
//   6-8    of the shadow colour
//   9      0
//   10-17  scalen, scaled, xlatex, xlatey
//   18-45  the look record's bytes 12-39 (flags to the reserved tail)
//   46-53  the words 0, 0, 1, 1
//
// The reader takes outside bytes and trusts none of the structure: it
// refuses an 'I' outside a group, a 'P' before an 'I', a second 'P' for an
// entry or one after a reference entry, an 'o' before a 'P', a '.' before an
// 'o', a 'G' or an 'E' inside an open group, a group kind other than 9, an
// entry kind other than 6, 7 or 8, a scale of 0 or less, any other byte and
// an end anywhere but after the 'E' ("~plyfilm"); a header shorter than 16
// bytes is "~plyfilk", one without "II", 16 and 54 "~plyfilm"; a record
// that cannot be made is "~sysmem". The failing group is freed; the groups
// read whole before it are kept, so that a damaged file gives back what it
// still holds (the caller shows the message). A bounding box in the file is
// not trusted: the reader recomputes every outline's box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "outline/records.hpp"

namespace pictra {

constexpr std::size_t kPgnHeaderBytes = 16;
constexpr std::size_t kPgnLookBytes = 54;

struct PgnFrame {
  int aspx = 17;
  int aspy = 20;
  int width = 512;
  int height = 400;
};

// The file of the groups (a list of kind 9 nodes).
std::vector<std::uint8_t> write_pgn(const ListNode* groups, const PgnFrame& frame);

struct PgnRead {
  ListNode* groups = nullptr;  // the caller's: the groups read whole
  std::string_view message;    // empty when the whole file was read
  PgnFrame frame;              // as the header has it
};
PgnRead read_pgn(RecordStore& store, std::span<const std::uint8_t> bytes);

}  // namespace pictra
