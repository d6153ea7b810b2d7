#include "outline/scanline_fill.hpp"

#include <algorithm>
#include <vector>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "display/pixels.hpp"
#include "outline/render.hpp"
#include "paint/pipeline.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// x of the edge at height y (1/256 pixel), y within the edge's extent.
std::int64_t x_at(const FillEdge& e, std::int64_t y) {
  const std::int64_t dx = static_cast<std::int64_t>(e.direction) * e.dx;
  const std::int64_t num = (y - e.y) * dx;
  // dy is positive: every edge in the table rises.
  const std::int64_t q = num >= 0 ? (num + e.dy / 2) / e.dy : -((-num + e.dy / 2) / e.dy);
  return e.x + q;
}

std::vector<FillEdge> edge_table(const PolygonHeader& header) {
  std::vector<FillEdge> edges;
  for (const Contour* c = header.first; c != nullptr; c = c->next) {
    std::vector<SubPoint> pts;
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) pts.push_back(place_point(header, p->x, p->y));
    for (std::size_t k = 0; k < pts.size(); ++k) {
      SubPoint a = pts[k];
      SubPoint b = pts[(k + 1) % pts.size()];
      if (a.y == b.y) continue;  // horizontal edges bound no row
      if (a.y > b.y) std::swap(a, b);
      FillEdge e;
      e.x = a.x;
      e.y = a.y;
      e.x_end = b.x;
      e.y_end = b.y;
      e.direction = b.x < a.x ? -1 : 1;
      e.dx = b.x < a.x ? a.x - b.x : b.x - a.x;
      e.dy = b.y - a.y;
      edges.push_back(e);
    }
  }
  // The pending table: by start y, then start x, then end x.
  std::sort(edges.begin(), edges.end(), [](const FillEdge& p, const FillEdge& q) {
    if (p.y != q.y) return p.y < q.y;
    if (p.x != q.x) return p.x < q.x;
    return p.x_end < q.x_end;
  });
  return edges;
}

// The columns an edge crosses within row y's strip.
struct Crossing {
  int from;
  int to;
};
Crossing crossing(const FillEdge& e, int row) {
  const std::int64_t lo = std::max<std::int64_t>(static_cast<std::int64_t>(row) * kSubPixel - kSubPixel / 2, e.y);
  const std::int64_t hi = std::min<std::int64_t>(static_cast<std::int64_t>(row) * kSubPixel + kSubPixel / 2, e.y_end);
  const int a = pixel_of(static_cast<std::int32_t>(x_at(e, lo)));
  const int b = pixel_of(static_cast<std::int32_t>(x_at(e, hi)));
  return {std::min(a, b), std::max(a, b)};
}

}  // namespace

void scanline_fill(const PolygonHeader& header, const ScanlineFunctions& f) {
  const std::vector<FillEdge> pending = edge_table(header);
  if (pending.empty()) return;
  std::int32_t top = pending.front().y_end;
  for (const FillEdge& e : pending) top = std::max(top, e.y_end);
  std::size_t next = 0;
  std::vector<const FillEdge*> active;
  // Row y holds the centre line y x 256.
  const int first_row = (pending.front().y + kSubPixel - 1) >> 8;
  for (int row = first_row; static_cast<std::int64_t>(row) * kSubPixel < top; ++row) {
    const std::int64_t centre = static_cast<std::int64_t>(row) * kSubPixel;
    // 1. Edges that end at or below the centre line go.
    std::erase_if(active, [&](const FillEdge* e) { return e->y_end <= centre; });
    // 2. Pending edges that start at or below it come in.
    while (next < pending.size() && pending[next].y <= centre) {
      if (pending[next].y_end > centre) active.push_back(&pending[next]);
      ++next;
    }
    // Ordered by x on the centre line; at equal x, the one leftward first,
    // then the one still further left a row up. So crossing edges are
    // taken in their order on each row, not reported.
    std::sort(active.begin(), active.end(), [&](const FillEdge* p, const FillEdge* q) {
      const std::int64_t px = x_at(*p, centre), qx = x_at(*q, centre);
      if (px != qx) return px < qx;
      if (p->direction != q->direction) return p->direction < q->direction;
      return x_at(*p, centre + kSubPixel) < x_at(*q, centre + kSubPixel);
    });
    if (active.size() % 2 != 0) {
      if (f.odd_edges) f.odd_edges();
      continue;
    }
    for (std::size_t i = 0; i + 1 < active.size(); i += 2) {
      const FillEdge& left = *active[i];
      const FillEdge& right = *active[i + 1];
      const Crossing l = crossing(left, row);
      const Crossing r = crossing(right, row);
      // Inside lies right of the left edge when it is walked upward, and
      // right of the right edge walked downward.
      const SubPoint lo_left{left.x, left.y};
      const SubPoint up{left.direction * left.dx, left.dy};
      const SubPoint lo_right{right.x, right.y};
      const SubPoint down{-right.direction * right.dx, -right.dy};
      if (f.edge_pixel) {
        for (int x = l.from; x <= l.to; ++x) f.edge_pixel(x, row, right_coverage(x, row, lo_left, up), 128);
        for (int x = r.from; x <= r.to; ++x) {
          if (x >= l.from && x <= l.to) continue;  // one blend for a pixel both cross
          f.edge_pixel(x, row, right_coverage(x, row, lo_right, down), 128);
        }
      }
      if (l.to + 1 <= r.from - 1 && f.span) f.span(l.to + 1, row, r.from - 1);
    }
  }
}

int smooth_edge_weight(int numerator, int denominator) {
  const int e = scale(100, numerator, denominator) - 100;
  return 100 - e * e / 100;
}

ScanlineFunctions plain_fill_functions(Context& ctx) {
  Pixels& pixels = ctx.get<Pixels>();
  ScanlineFunctions f;
  f.edge_pixel = [&pixels](int x, int y, int numerator, int) {
    if (numerator > 0) pixels.put_pixel(x, y);
  };
  f.span = [&pixels](int x1, int y, int x2) { pixels.fill_span(x1, y, x2); };
  f.odd_edges = [&ctx] { show(ctx, {"^bError in polygon data"}); };
  return f;
}

ScanlineFunctions smooth_fill_functions(Context& ctx) {
  Pixels& pixels = ctx.get<Pixels>();
  Pipeline& pipeline = pixels.pipeline();
  ScanlineFunctions f;
  f.edge_pixel = [&pixels, &pipeline](int x, int y, int numerator, int denominator) {
    const int weight = smooth_edge_weight(numerator, denominator);
    if (weight <= 0) return;
    const int test = pipeline.requested_test();
    const int op = pipeline.requested_operation();
    pipeline.set_pipeline(test, op_code::kTransparent);
    pipeline.set_transparency_denominator(100);
    pipeline.set_transparency_numerator(weight);
    pixels.put_pixel(x, y);
    pipeline.set_pipeline(test, op);
  };
  f.span = [&pixels, &pipeline](int x1, int y, int x2) {
    const int test = pipeline.requested_test();
    const int op = pipeline.requested_operation();
    pipeline.set_pipeline(test, op_code::kStore);
    pixels.fill_span(x1, y, x2);
    pipeline.set_pipeline(test, op);
  };
  f.odd_edges = [&ctx] { show(ctx, {"^bError in polygon data"}); };
  return f;
}

}  // namespace pictra
