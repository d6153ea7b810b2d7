#include "paint/lines.hpp"

#include <algorithm>
#include <climits>
#include <vector>

#include "display/pixels.hpp"
#include "paint/disc.hpp"

namespace pictra {

void draw_line(Pixels& px, int x1, int y1, int x2, int y2, int radius) {
  if (radius <= 0) {
    for_each_line_run(x1, y1, x2, y2, [&px](int xa, int xb, int y) {
      if (xa == xb) {
        px.put_pixel(xa, y);
      } else {
        px.fill_span(xa, y, xb);
      }
    });
    return;
  }
  if (!has_pixels(*px.target)) return;

  const std::vector<int> widths = disc_half_widths(radius, px.aspx, px.aspy);
  const int reach = static_cast<int>(widths.size()) - 1;
  // Only the rows of the target can change; the points off it still count
  // for the rows their discs reach.
  const int first = std::max(std::min(y1, y2) - reach, 0);
  const int last = std::min(std::max(y1, y2) + reach, px.target->height - 1);
  if (first > last) return;

  const std::size_t rows = static_cast<std::size_t>(last - first + 1);
  std::vector<int> left(rows, INT_MAX);
  std::vector<int> right(rows, INT_MIN);
  // The centres along the line move by at most one pixel a step, so the
  // discs that reach a row overlap or touch there: their union in the row
  // is one span, from the leftmost disc edge to the rightmost.
  for_each_line_point(x1, y1, x2, y2, [&](int x, int y) {
    const int low = std::max(y - reach, first);
    const int high = std::min(y + reach, last);
    for (int row = low; row <= high; ++row) {
      const int w = widths[static_cast<std::size_t>(std::abs(row - y))];
      const std::size_t i = static_cast<std::size_t>(row - first);
      left[i] = std::min(left[i], x - w);
      right[i] = std::max(right[i], x + w);
    }
  });
  for (std::size_t i = 0; i < rows; ++i) {
    if (left[i] <= right[i]) px.fill_span(left[i], first + static_cast<int>(i), right[i]);
  }
}

}  // namespace pictra
