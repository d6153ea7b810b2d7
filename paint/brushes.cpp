/*
 * Works out what a dab puts where: the rows of a copied disc, the grain and density that decide
 * how strongly a medium paints, the colours of a cycling or mixing brush, and the mirrored points
 * of a symmetry dab. Airbrush pressure becomes an index, then a peak, from which
 * build_density_disc fills the caller's buffer. Apart from disc_copy, which writes the pixel
 * state, the functions work on their arguments; the colour walk's position stays with the caller.
 */
#include "paint/brushes.hpp"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "core/arith.hpp"
#include "display/pixels.hpp"
#include "display/pixels_layout.hpp"

namespace pictra {

void disc_copy(Pixels& px, const DiscSource& source, int dx, int dy) {
  for_each_disc_row(disc_half_widths(source.r, px.aspx, px.aspy), [&](int k, int w) {
    // Source and destination both start w columns left of their centres in row k, so centre lands
    // on centre; w = 0 still copies one pixel.
    px.copy.source_x = source.x - w;
    px.copy.source_y = source.y + k;
    px.copy.count = 2 * w + 1;
    px.copy_span(dx - w, dy + k);
  });
}

int grain_index(int x, int y, int w, int h) {
  const int index = wrap_mod(y, h) * w + wrap_mod(x, w);
  assert(index >= 0 && index < std::max(1, w * h));
  return index;
}

// The + 1 lets full red grain (255 - 255 = 0) paint even at pressure 0; at pressure 31 the
// threshold is 246, so grain with red 9 or less still stays bare.
int chalk_threshold(int pressure) { return ((std::clamp(pressure, 0, 31) * 253) >> 5) + 1; }

bool chalk_paints(std::uint32_t grain_pixel, int threshold) {
  return 255 - static_cast<int>((grain_pixel >> 16) & 0xFF) < threshold;
}

AirbrushGeometry airbrush_geometry(int r, int aspx, int aspy) {
  if (aspx <= 0 || aspy <= 0) aspx = aspy = 1;
  AirbrushGeometry g;
  g.r = std::clamp(r, 0, (kAirbrushHeight - 2) / 2);
  g.columns = std::clamp(aspect_x(g.r, aspx, aspy), 0, (kAirbrushWidth - 2) / 2);
  // Smoothing mirrors out to the wider of the two radii, so the centre needs that many columns on
  // its left or the index would leave the row.
  g.centre_x = std::max(g.r, g.columns);
  g.centre_y = g.r;
  return g;
}

int airbrush_index(int pressure) { return std::clamp(pressure, 0, 31) / 2; }

// The square keeps light pressure faint: index 7 gives i = 15 and 225/961 of 255, under a quarter
// of full density.
int airbrush_peak(int index) {
  const int i = 2 * std::clamp(index, 0, kAirbrushSteps - 1) + 1;
  return scale(255, i * i, 961);
}

void build_airbrush_density(std::span<std::uint32_t, kAirbrushPixels> image, int r, int aspx, int aspy,
                            int index) {
  build_density_disc(image, r, aspx, aspy, airbrush_peak(index));
}

void build_density_disc(std::span<std::uint32_t, kAirbrushPixels> image, int r, int aspx, int aspy, int peak) {
  std::fill(image.begin(), image.end(), 0u);
  // airbrush_geometry corrects only its own copies; aspect_y below needs usable numbers too.
  if (aspx <= 0 || aspy <= 0) aspx = aspy = 1;
  const AirbrushGeometry g = airbrush_geometry(r, aspx, aspy);
  const auto at = [&image](int x, int y) -> std::uint32_t& {
    return image[static_cast<std::size_t>(y * kAirbrushWidth + x)];
  };
  const int e = std::clamp(peak, 0, 255);
  const int area = g.r * g.columns;
  for (int j = 0; j < g.r; ++j) {
    for (int k = 0; k < g.columns; ++k) {
      const int kr = aspect_y(k, aspx, aspy);  // the column offset in rows
      const int d2 = j * j + kr * kr;
      if (d2 > area) continue;
      const std::uint32_t density = static_cast<std::uint32_t>((e * (64 - scale(64, d2, area))) >> 6);
      at(g.centre_x + k, g.centre_y + j) = density;
      at(g.centre_x - k, g.centre_y + j) = density;
      at(g.centre_x + k, g.centre_y - j) = density;
      at(g.centre_x - k, g.centre_y - j) = density;
    }
  }
  // Smoothing along each row, left to right from the centre outward, the
  // left half mirrored from the right.
  const int reach = std::max(g.r, g.columns);
  // Runs in place, so x - 1 is already smoothed and x + 1 is not; another order gives other
  // densities. A row that starts 90, 30, 0, 0 at the centre comes out as 90, 40, 13.
  for (int j = 0; j < g.r; ++j) {
    for (const int y : {g.centre_y + j, g.centre_y - j}) {
      for (int k = 1; k < reach; ++k) {
        const int x = g.centre_x + k;
        at(x, y) = (at(x - 1, y) + at(x, y) + at(x + 1, y)) / 3;
        at(g.centre_x - k, y) = at(x, y);
      }
      // At j = 0 both rows are the centre row; a second pass would smooth it twice.
      if (j == 0) break;
    }
  }
}

int cycle_steps(std::uint32_t a, std::uint32_t b) {
  const int m = std::max({std::abs(red(a) - red(b)), std::abs(green(a) - green(b)), std::abs(blue(a) - blue(b))});
  return std::max(m, 1);
}

// A segment stops one step short of its second colour, which the next segment begins with: blues
// 0, 4, 2 give 0, 1, 2, 3, 4, 3 and then 0 again.
std::uint32_t next_cycle_colour(std::span<const std::uint32_t> run, CycleWalk& walk) {
  const int n = static_cast<int>(run.size());
  if (n == 0) return 0;
  if (n == 1) return run[0] & 0x00FFFFFF;
  // A walk kept from a longer run may point past this one; it restarts.
  if (walk.key < 0 || walk.key >= n - 1) walk = CycleWalk{};
  const std::uint32_t a = run[static_cast<std::size_t>(walk.key)];
  const std::uint32_t b = run[static_cast<std::size_t>(walk.key + 1)];
  const int m = cycle_steps(a, b);
  walk.step = std::clamp(walk.step, 0, m - 1);
  const auto towards = [&](int ca, int cb) { return ca + scale(cb - ca, walk.step, m); };
  const std::uint32_t colour = make_colour(towards(red(a), red(b)), towards(green(a), green(b)), towards(blue(a), blue(b)));
  if (++walk.step >= m) {
    walk.step = 0;
    if (++walk.key >= n - 1) walk.key = 0;
  }
  return colour;
}

int mix_level(int value) { return scale(std::clamp(value, 1, 50), 255, 50); }

std::vector<std::uint32_t> mix_table(std::uint32_t second, std::uint32_t current, int entries) {
  // Two entries at least keep the divisor `last` above 0.
  entries = std::max(entries, 2);
  std::vector<std::uint32_t> table(static_cast<std::size_t>(entries));
  const int last = entries - 1;
  for (int i = 0; i < entries; ++i) {
    const auto blend = [&](int a, int b) { return a + scale(b - a, i, last); };
    table[static_cast<std::size_t>(i)] =
        make_colour(blend(red(second), red(current)), blend(green(second), green(current)),
                    blend(blue(second), blue(current)));
  }
  return table;
}

int symmetry_type(const Mirrors& m) {
  const bool diagonal = m.rising || m.falling;
  const bool middle = m.vertical || m.horizontal;
  // One diagonal combined with one middle line already generates all eight images, so this test
  // comes before the pairs.
  if (diagonal && middle) return 7;
  if (m.rising && m.falling) return 6;
  if (m.vertical && m.horizontal) return 5;
  if (m.rising) return 4;
  if (m.falling) return 3;
  if (m.horizontal) return 2;
  if (m.vertical) return 1;
  return 0;
}

std::vector<Point> symmetry_images(int type, int cx, int cy, int x, int y) {
  const int u = x - cx;
  const int v = y - cy;
  const Point self{x, y};
  const Point across_vertical{cx - u, y};   // 2cx - x
  const Point across_horizontal{x, cy - v}; // 2cy - y
  const Point through_centre{cx - u, cy - v};
  const Point across_falling{cx - v, cy - u};  // (cx + cy - y, cx + cy - x)
  const Point across_rising{cx + v, cy + u};   // (y + cx - cy, x + cy - cx)
  switch (type) {
    case 1: return {self, across_vertical};
    case 2: return {self, across_horizontal};
    case 3: return {self, across_falling};
    case 4: return {self, across_rising};
    case 5: return {self, across_vertical, across_horizontal, through_centre};
    case 6: return {self, across_falling, across_rising, through_centre};
    case 7:
      // The last two are the quarter turns: an offset of (3, 1) from the centre also gives (-1, 3)
      // and (1, -3).
      return {self,          across_vertical, across_horizontal, through_centre,
              across_falling, across_rising,   Point{cx - v, cy + u}, Point{cx + v, cy - u}};
    default: return {self};
  }
}

}  // namespace pictra
