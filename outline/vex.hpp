// The vector file's polygon record: no file header, a sequence of records,
// all words little-endian 16-bit:
//
//   'P'                          start of a record
//   scalen scaled xlatex xlatey  the polygon header (mapped, below)
//   width height                 the picture size when written
//   red green blue               pcolor, one byte a channel
//   then any number of  'o' (a contour starts)  or  '.' x y (a point)
//   'e'                          end of the record
//
// The coordinate mappings, the same on writing and reading, the other way
// round:
//   - as is: the header unchanged;
//   - offset: the reference offset is subtracted from the translation on
//     writing and added on reading;
//   - scale: on reading, the scale is multiplied by current width / stored
//     width (a record from a wider picture comes out smaller, so it keeps
//     its share of the picture's width) and the translation is scaled the
//     same way around the reference position; on writing the inverse,
//     which with the stored width being the current one leaves the scale
//     as it is and maps the translation relative to the reference.
// The reference is the caller's: the text tools pass the text block's
// origin, and (0, 0) is the picture's corner.
//
// The reader takes outside bytes: any byte sequence gives a polygon, the
// end of the records, or an error with its message, and a partial polygon
// is always freed. A repeated point is kept as the file has it (the points
// are appended raw, not through the store's duplicate-skipping append).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "outline/records.hpp"

namespace pictra {

enum class VexMapping { kAsIs, kOffset, kScale };

struct VexFrame {
  VexMapping mapping = VexMapping::kAsIs;
  int width = 512;  // the current picture's size
  int height = 400;
  int reference_x = 0;
  int reference_y = 0;
};

// The record of one polygon, appended to `out`.
void write_vex_record(const PolygonHeader& polygon, const VexFrame& frame, std::vector<std::uint8_t>& out);

// The pieces the vector files share: a little-endian 16-bit word (clamped
// into its range), and a polygon's contours, each 'o' then '.' x y per
// point, as VEX and PGN records hold them.
void put_vector_word(std::vector<std::uint8_t>& out, int value);
void put_vector_contours(std::vector<std::uint8_t>& out, const PolygonHeader& polygon);

struct VexRead {
  enum class Status { kPolygon, kEnd, kError };
  Status status = Status::kEnd;
  PolygonHeader* polygon = nullptr;  // the caller's, when kPolygon
  std::string_view message;          // the message code, when kError
};

// Reads the record at `pos` (moved past it). kEnd at the end of the bytes
// before a 'P'; "~vecd" for a wrong byte, the end inside a record or a
// scale of 0 or less; "~sysmem" when the header, "~vecj" when a contour or
// point cannot be made.
VexRead read_vex_record(RecordStore& store, std::span<const std::uint8_t> bytes, std::size_t& pos,
                        const VexFrame& frame);

}  // namespace pictra
