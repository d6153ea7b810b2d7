// The kernels of the outline remap: which pixels an outline covers, row by
// row, and the bending of the picture inside one outline (A) into the
// shape of another (B). No dialogue here; image/remap_tool.cpp is the glue.
//
// How the picture is bent:
//   1. the columns of A's box are resampled from A's height to B's, and A's
//      points are stretched the same way (y relative to the box's bottom
//      row, times (HB - 1) / (HA - 1));
//   2. on each row the pixels of stretched A are packed, left to right;
//   3. each packed row is resampled to the count of B's pixels on that row
//      (remap_line of image/transform.hpp: exactly that many, and a row of
//      equal length unchanged);
//   4. B's pixels on the row take them, left to right.
// A row of B whose row of stretched A holds no pixel (a thin or slanted A)
// takes the nearest packed row that has some, the lower one on a tie, so
// that B is filled throughout.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "outline/records.hpp"

namespace pictra {

// A box of picture pixels, corners inclusive, row 0 the bottom row.
struct PixelBox {
  int x0 = 0;
  int y0 = 0;
  int x1 = -1;
  int y1 = -1;
  bool empty() const { return x1 < x0 || y1 < y0; }
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};

// The box of the pixels the polygon's placed points lie in (every pixel
// the polygon filler can give lies within it); empty without points.
PixelBox outline_box(const PolygonHeader& header);

// The number of contours of the polygon.
int contour_count(const PolygonHeader& header);

// Which pixels of a box the polygon filler gives an outline: its spans and
// the edge pixels it puts (those with some part inside), as the plain
// polygon fill paints them. Pixel (x, y) of the box is inside[y * width + x].
struct OutlineCover {
  PixelBox box;
  std::vector<std::uint8_t> inside;
  bool at(int x, int y) const { return inside[static_cast<std::size_t>(y) * box.width() + x] != 0; }
  int row_count(int y) const;
  long count() const;
};
OutlineCover cover_of(const PolygonHeader& header, const PixelBox& box);

// The cover of the outline with its points' heights stretched from the
// box's height to `height` rows (the box's bottom row stays): the cover's
// box has the same columns and `height` rows. The box must be at least 2
// rows high when `height` differs from it.
OutlineCover stretched_cover(const PolygonHeader& header, const PixelBox& box, int height);

// The remap: `area` is the picture of A's box, row by row from its bottom
// row; `a` the cover of A over that box, `b` the cover of B over its own
// box. Gives B's box, row by row, with the bent picture inside B and the
// background elsewhere; empty when A covers no pixel.
std::vector<std::uint32_t> remap_area(std::span<const std::uint32_t> area, const PolygonHeader& a,
                                      const PixelBox& a_box, const OutlineCover& b, std::uint32_t background);

}  // namespace pictra
