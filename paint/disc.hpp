// The filled disc of the pens, brushes and shape tools: vertical radius r,
// horizontal radius r scaled by the pixel aspect ratio, traced by the
// midpoint method in integers and painted one span per row, each row once
// (so even an exclusive-or disc leaves no pixel painted twice).
#pragma once

#include <vector>

namespace pictra {

class Pixels;

// The half-widths of the disc's rows, indexed by the distance from the
// centre row: row y +- k covers columns x - w[k] .. x + w[k]. Radius 0 (or
// less) is the centre pixel alone: {0}.
//
// The trace works with the aspect numbers halved together until both are
// below 128 (and doubled together while both are below 16); X = aspect(r) columns, and the two axes are weighted A = aspy
// (for x) and B = scale(aspx, aspx, aspy) (for y), so that A x^2 + B y^2
// stays within A X^2. With 17 : 20 this is the disc the brushes visit:
// radius 1 is the centre row of three and one pixel above and below it.
// An aspect number of 0 or less counts as 1 : 1.
std::vector<int> disc_half_widths(int r, int aspx, int aspy);

// The rows in the order the trace reaches them: the centre row, then for
// each distance k = 1, 2, ... the row y + k before the row y - k.
// row(dy, half_width) with dy the signed offset from the centre row.
template <class Row>
void for_each_disc_row(const std::vector<int>& half_widths, Row&& row) {
  const int rows = static_cast<int>(half_widths.size());
  for (int k = 0; k < rows; ++k) {
    row(k, half_widths[static_cast<std::size_t>(k)]);
    if (k > 0) row(-k, half_widths[static_cast<std::size_t>(k)]);
  }
}

// The disc of radius r at (x, y) on the target, through the pipeline, with
// the pixel state's aspect ratio.
void fill_disc(Pixels& px, int x, int y, int r);

}  // namespace pictra
