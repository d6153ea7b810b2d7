/*
 * Keeps a guide figure as a sorted list of distinct points and flips those pixels on the screen
 * image, once to show it and once more to remove it. The add_ functions only append to the
 * caller's list, overlaps included, and touch no pixel. What the band stores must stay exactly
 * what was last flipped until it is erased.
 */
#include "shapes/rubber_band.hpp"

#include <algorithm>

#include "core/context.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "paint/disc.hpp"
#include "paint/lines.hpp"
#include "paint/lines_pipeline.hpp"

namespace pictra {

namespace {

void flip(Context& ctx, const std::vector<Point>& points, std::uint32_t colour) {
  Pixels& px = ctx.get<Pixels>();
  Image* const target = px.target;
  // Bands go to the screen image whatever the current target is, and the target found is put back
  // at the end.
  px.target = px.screen_image;
  {
    SavedPipeline saved(px.pipeline());
    px.pipeline().set_pipeline(test_code::kAlways, op_code::kXor);
    px.pipeline().set_write_colour(colour);
    const int w = px.screen.width;
    const int h = px.screen.height;
    for (const Point& p : points) {
      // The bounds test gives the same answer on both flips, so a figure hanging over the edge
      // still comes off whole.
      if (p.x >= 0 && p.y >= 0 && p.x < w && p.y < h) px.put_pixel(p.x, p.y);
    }
  }
  px.target = target;
}

}  // namespace

void RubberBand::show(Context& ctx, std::vector<Point> points, std::uint32_t colour) {
  erase(ctx);
  if (script_mode(ctx) == kPlayback) return;
  std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  // unique drops only adjacent equals, hence the sort. A point left in twice would cancel itself
  // out and leave a gap.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  points_ = std::move(points);
  colour_ = colour;
  flip(ctx, points_, colour_);
  drawn_ = true;
}

void RubberBand::erase(Context& ctx) {
  if (!drawn_) return;
  flip(ctx, points_, colour_);
  drawn_ = false;
  points_.clear();
}

void add_rectangle(std::vector<Point>& out, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int x = x1; x <= x2; ++x) {
    out.push_back({x, y1});
    out.push_back({x, y2});
  }
  // The corners belong to the row loop. When y1 equals y2 that loop lists the row twice, which
  // show thins out.
  for (int y = y1 + 1; y < y2; ++y) {
    out.push_back({x1, y});
    out.push_back({x2, y});
  }
}

void add_cross(std::vector<Point>& out, int x, int y, int arm) {
  for (int d = -arm; d <= arm; ++d) {
    out.push_back({x + d, y});
    out.push_back({x, y + d});
  }
}

void add_line(std::vector<Point>& out, int x1, int y1, int x2, int y2) {
  for_each_line_point(x1, y1, x2, y2, [&](int x, int y) { out.push_back({x, y}); });
}

void add_disc(std::vector<Point>& out, int x, int y, int r, int aspx, int aspy) {
  for_each_disc_row(disc_half_widths(r, aspx, aspy), [&](int dy, int w) {
    for (int dx = -w; dx <= w; ++dx) out.push_back({x + dx, y + dy});
  });
}

}  // namespace pictra
