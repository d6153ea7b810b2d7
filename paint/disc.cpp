#include "paint/disc.hpp"

#include <cstdint>

#include "core/arith.hpp"
#include "display/pixels.hpp"

namespace pictra {

std::vector<int> disc_half_widths(int r, int aspx, int aspy) {
  if (r <= 0) return {0};
  if (aspx <= 0 || aspy <= 0) aspx = aspy = 1;
  while (aspx >= 128 || aspy >= 128) {
    aspx >>= 1;
    aspy >>= 1;
  }
  if (aspx == 0) aspx = 1;
  if (aspy == 0) aspy = 1;
  // Very small numbers (1 : 1, 1 : 2) would lose the half steps of the
  // trace; doubled together they keep their ratio and their precision.
  while (aspx < 16 && aspy < 16) {
    aspx <<= 1;
    aspy <<= 1;
  }

  std::vector<int> widths;
  widths.reserve(static_cast<std::size_t>(r) + 2);
  // The row at distance Y is reached once, with the widest X it has.
  const auto reach = [&widths](std::int64_t y, std::int64_t x) {
    if (static_cast<std::size_t>(y) == widths.size()) widths.push_back(x < 0 ? -1 : static_cast<int>(x));
  };

  std::int64_t X = aspect_x(r, aspx, aspy);
  std::int64_t Y = 0;
  const std::int64_t B = scale(aspx, aspx, aspy) > 0 ? scale(aspx, aspx, aspy) : 1;
  const std::int64_t A = aspy;
  std::int64_t dy = B >> 1;
  std::int64_t dx = X * A;
  std::int64_t e = dx >> 1;

  // Where the rim is flatter than 45 degrees: one row per step.
  while (dy < dx) {
    reach(Y, X);
    ++Y;
    dy += B;
    e -= dy;
    if (e < 0) {
      --X;
      dx -= A;
      e += dx;
    }
  }
  // The turn, then the steep part: a row each time the trace climbs.
  e = dy - e;
  reach(Y, X);
  while (dx >= 0) {
    --X;
    e -= dx;
    if (e < 0) {
      e += dy;
      ++Y;
      reach(Y, X);
      dy += B;
    }
    dx -= A;
  }
  // A row the trace reached only past its last column holds nothing.
  while (!widths.empty() && widths.back() < 0) widths.pop_back();
  if (widths.empty()) widths.push_back(0);
  return widths;
}

void fill_disc(Pixels& px, int x, int y, int r) {
  const std::vector<int> widths = disc_half_widths(r, px.aspx, px.aspy);
  for_each_disc_row(widths, [&px, x, y](int dy, int w) { px.fill_span(x - w, y + dy, x + w); });
}

}  // namespace pictra
