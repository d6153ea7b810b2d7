/*
 * Turns figures given by a few points into lists of pixels, using integer arithmetic with 64-bit
 * intermediates. The smooth curve is sampled at a few steps per segment, so its points can lie far
 * apart, while the conic and arc walks move one pixel at a time and choose between two neighbours
 * by their error. Ellipses need an order of calls: the coefficients are computed first, can then
 * be tested for rejection, and are handed to the tracer. No state is kept between calls.
 */
#include "shapes/curves.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"
#include "outline/trig.hpp"
#include "paint/disc.hpp"
#include "paint/lines.hpp"

namespace pictra {

namespace {

using i64 = std::int64_t;

struct V {
  i64 x = 0;
  i64 y = 0;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator*(i64 k, V a) { return {k * a.x, k * a.y}; }
i64 norm(V v) { return std::max(std::abs(v.x), std::abs(v.y)); }

int sign(i64 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// One bad value resets both, giving square pixels; the aspect values serve as divisors later, so
// neither may stay zero.
void fix_aspect(int& aspx, int& aspy) {
  if (aspx <= 0 || aspy <= 0) aspx = aspy = 1;
}

// Compares with the last point only: a repeat in a row is dropped, but a closed figure can still
// return to its first point.
void push_unique(std::vector<Point>& out, Point p) {
  if (out.empty() || !(out.back() == p)) out.push_back(p);
}

}  // namespace

std::vector<Point> hermite_curve(const std::vector<Point>& control, bool closed, int tension, int aspx,
                                 int aspy) {
  fix_aspect(aspx, aspy);
  std::vector<Point> out;
  const std::size_t n = control.size();
  if (n == 0) return out;
  out.push_back(control[0]);
  if (n == 1) return out;
  // Corrected units, four times over so the end tangents stay whole: x by
  // aspy, y by aspx (one corrected pixel is 4 aspx).
  std::vector<V> q(n);
  for (std::size_t i = 0; i < n; ++i) {
    q[i] = V{static_cast<i64>(control[i].x) * 4 * aspy, static_cast<i64>(control[i].y) * 4 * aspx};
  }
  // Tangents without the tension.
  std::vector<V> r(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The ends of an open curve have no neighbour on one side; their tangents stay zero here and
    // are filled in below from the inner ones.
    const bool end = !closed && (i == 0 || i == n - 1);
    if (end) continue;
    const V next = q[(i + 1) % n];
    const V prev = q[(i + n - 1) % n];
    // Coordinates in q are multiples of 4, so this half is exact and still even, which keeps the
    // halving of the end tangents exact too.
    r[i] = V{(next.x - prev.x) / 2, (next.y - prev.y) / 2};
  }
  if (!closed) {
    if (n == 2) {
      // With two points there is no inner tangent to lean on, so both ends take the chord and the
      // segment is straight.
      r[0] = r[1] = q[1] - q[0];
    } else {
      const V first = 3 * (q[1] - q[0]) - r[1];
      const V last = 3 * (q[n - 1] - q[n - 2]) - r[n - 2];
      r[0] = V{first.x / 2, first.y / 2};
      r[n - 1] = V{last.x / 2, last.y / 2};
    }
  }
  const i64 t = std::clamp(tension, 0, 100);
  const std::size_t segments = closed ? n : n - 1;
  for (std::size_t sgm = 0; sgm < segments; ++sgm) {
    const std::size_t j = (sgm + 1) % n;
    // Everything in fiftieths of the corrected units.
    const V t0 = t * r[sgm];
    const V t1 = t * r[j];
    const V d = 50 * (q[j] - q[sgm]);
    const V a = (-2) * d + t0 + t1;
    const V b = 3 * d - 2 * t0 - t1;
    const V c = t0;
    const i64 unit = 50 * 4 * static_cast<i64>(aspx);
    const i64 spread = norm(t1) + norm(t0) + norm((-1) * d + t0 + t1);
    // One step for each 30 corrected pixels of spread: at tension 0 a chord of 300 gives 300 / 30
    // = 10 steps, and a chord of 60 is raised from 2 to 5.
    const i64 steps = std::clamp<i64>(spread / (unit * 30), 5, 20);
    const i64 n3 = steps * steps * steps;
    for (i64 i = 1; i < steps; ++i) {
      // The cubic multiplied through by steps cubed, so the only rounding is in the division
      // below, which also removes the 50, the 4 and the aspect factor.
      const V num = (i * i * i) * a + (i * i * steps) * b + (i * steps * steps) * c;
      const int dx = static_cast<int>(scale_wide(num.x, 1, n3 * 50 * 4 * aspy));
      const int dy = static_cast<int>(scale_wide(num.y, 1, n3 * 50 * 4 * aspx));
      push_unique(out, Point{control[sgm].x + dx, control[sgm].y + dy});
    }
    push_unique(out, control[j]);
  }
  return out;
}

// With square pixels, centre (0, 0), axis point (100, 0) and r = 50, this gives kx = 200, ky = 50
// and kxy = 0. Both (100, 0) and (0, 50) then give the conic the value 500000.
EllipseCoefficients ellipse_coefficients(int centre_x, int centre_y, int r, int axis_x, int axis_y, int aspx,
                                         int aspy) {
  fix_aspect(aspx, aspy);
  const int c = scale(axis_x - centre_x, aspy, aspx);
  const int a = axis_y - centre_y;
  const int d = hypotenuse(c, a);
  const int rcd = scale(r, c, d);
  const int rad = scale(r, a, d);
  EllipseCoefficients k;
  k.d = d;
  k.kx = aspect_x(scale(c, c, r) + scale(rad, a, d), aspx, aspy);
  k.ky = aspect_y(scale(a, a, r) + scale(rcd, c, d), aspx, aspy);
  k.kxy = scale(rcd, a, d) - scale(c, a, r);
  return k;
}

bool ellipse_rejected(const EllipseCoefficients& k, int r) {
  if (k.kx > 15999 || k.ky > 15999) return true;
  const int shorter = std::min(r, k.d);
  const int longer = std::max(r, k.d);
  // With a longer axis of 320 the limit is 320 / 32 + 10 = 20, so a shorter axis of 20 is rejected
  // and 21 passes.
  return shorter <= longer / 32 + 10;
}

ConicTrace trace_conic(int centre_x, int centre_y, int axis_x, int axis_y, const EllipseCoefficients& k, int r) {
  ConicTrace out;
  i64 x = axis_x - centre_x;
  i64 y = axis_y - centre_y;
  if ((std::abs(x) <= 7 && std::abs(y) <= 7) || k.kx == 0 || k.ky == 0) return out;
  const auto f = [&k](i64 px, i64 py) { return k.ky * px * px + 2 * k.kxy * px * py + k.kx * py * py; };
  const i64 target = f(x, y);
  const int lead_in = 20;
  const i64 cap = lead_in + 8 * (static_cast<i64>(std::max(r, 0)) + std::max(k.d, 0));
  Point start{};
  i64 away = 0;  // the Chebyshev distance from the start at the last step
  bool left = false;
  for (i64 step = 0; step < cap; ++step) {
    // The tangent, counter-clockwise along the gradient's normal.
    const i64 gx = k.ky * x + k.kxy * y;
    const i64 gy = k.kxy * x + k.kx * y;
    const i64 tx = -gy;
    const i64 ty = gx;
    if (tx == 0 && ty == 0) break;
    const int sx = sign(tx);
    const int sy = sign(ty);
    const V straight = std::abs(tx) >= std::abs(ty) ? V{sx, 0} : V{0, sy};
    const V diagonal{sx, sy};
    const i64 es = std::abs(f(x + straight.x, y + straight.y) - target);
    const i64 ed = std::abs(f(x + diagonal.x, y + diagonal.y) - target);
    // A tie goes to the straight step. When one tangent component is zero the two candidates are
    // the same move.
    const V move = ed < es ? diagonal : straight;
    x += move.x;
    y += move.y;
    const Point p{centre_x + static_cast<int>(x), centre_y + static_cast<int>(y)};
    if (step + 1 < lead_in) continue;
    if (step + 1 == lead_in) {
      start = p;
      out.points.push_back(p);
      continue;
    }
    out.points.push_back(p);
    out.half_width = std::max(out.half_width, static_cast<int>(std::abs(x)));
    out.half_height = std::max(out.half_height, static_cast<int>(std::abs(y)));
    const i64 dist = std::max(std::abs(p.x - start.x), std::abs(p.y - start.y));
    if (dist > 4) left = true;
    // Closing counts only after the walk has been more than 4 pixels away, or the first steps
    // would end it. Then it ends on the start itself or, if it passes beside it, once the distance
    // grows again.
    if (left && (dist == 0 || (dist <= 4 && dist > away))) {
      out.closed = true;
      break;
    }
    away = dist;
  }
  return out;
}

std::vector<Point> circle_outline(int r, int aspx, int aspy) {
  const std::vector<int> w = disc_half_widths(r, aspx, aspy);
  std::vector<Point> out;
  const int rows = static_cast<int>(w.size());
  for (int k = 0; k < rows; ++k) {
    const int here = w[static_cast<std::size_t>(k)];
    const int above = k + 1 < rows ? w[static_cast<std::size_t>(k) + 1] : -1;
    // Pixels wider than the next row outward have an outside neighbour there: half widths 5 and
    // then 3 keep x = 4 and 5. Equal widths still keep the edge pixel, and the last row, with -1
    // beyond it, is kept whole.
    const int from = std::min(std::max(above + 1, 0), here);
    for (int x = from; x <= here; ++x) {
      for (int sy : {1, -1}) {
        if (k == 0 && sy < 0) continue;
        push_unique(out, Point{x, sy * k});
        if (x != 0) push_unique(out, Point{-x, sy * k});
      }
    }
  }
  return out;
}

std::vector<Point> trace_arc(Point s, Point e, Point centre, int radius, int direction, int aspx, int aspy) {
  fix_aspect(aspx, aspy);
  std::vector<Point> out;
  if (radius <= 0) return out;
  const int dir = direction < 0 ? -1 : 1;
  i64 u = scale(s.x - centre.x, aspy, aspx);
  i64 v = s.y - centre.y;
  const i64 eu = scale(e.x - centre.x, aspy, aspx);
  const i64 ev = e.y - centre.y;
  const i64 r2 = static_cast<i64>(radius) * radius;
  // Watches the coordinate that changes faster near E: the row when E lies mostly sideways from
  // the centre, otherwise the column.
  const bool watch_row = std::abs(eu) >= std::abs(ev);
  out.push_back(s);
  const i64 cap = 16 * static_cast<i64>(radius) + 16;
  for (i64 step = 0; step < cap; ++step) {
    const i64 tx = -v * dir;
    const i64 ty = u * dir;
    if (tx == 0 && ty == 0) break;
    const int sx = sign(tx);
    const int sy = sign(ty);
    const V straight = std::abs(tx) >= std::abs(ty) ? V{sx, 0} : V{0, sy};
    const V diagonal{sx, sy};
    const auto err = [&](V m) { return std::abs((u + m.x) * (u + m.x) + (v + m.y) * (v + m.y) - r2); };
    const V move = err(diagonal) < err(straight) ? diagonal : straight;
    const i64 pu = u;
    const i64 pv = v;
    u += move.x;
    v += move.y;
    push_unique(out, Point{centre.x + aspect_x(static_cast<int>(u), aspx, aspy), centre.y + static_cast<int>(v)});
    // The product is zero or negative when the last step landed on or crossed E's row or column;
    // the sign test rules out the crossing on the opposite side of the circle.
    const bool reached = watch_row ? (pv - ev) * (v - ev) <= 0 && (u >= 0) == (eu >= 0)
                                   : (pu - eu) * (u - eu) <= 0 && (v >= 0) == (ev >= 0);
    if (reached) break;
  }
  const Point from = out.back();
  // The walk may stop beside E, since S and E need not lie exactly on the circle; the line joins
  // the gap.
  for_each_line_point(from.x, from.y, e.x, e.y, [&](int x, int y) { push_unique(out, Point{x, y}); });
  return out;
}

}  // namespace pictra
