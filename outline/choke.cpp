/*
 * Moves a contour's edges sideways and cleans up the result, in a fixed sequence of passes over
 * point lists. choke_contour scales the points into corrected units with 8 fraction bits, offsets
 * each edge, and joins the moved edges at the old vertices. The joined outline then goes through
 * cut_loops or cut_open_loops, both built on segment_intersection, and through remove_spikes,
 * before it is scaled back. Nothing is kept between calls. Products are formed in 128 bits, so
 * that multiplying two coordinates does not overflow before the division.
 */
#include "outline/choke.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"
#include "outline/trig.hpp"

namespace pictra {

namespace {

using Wide = __int128;

constexpr std::int64_t kFix = 256;  // corrected units carry 8 fraction bits

ChokePoint sub(ChokePoint a, ChokePoint b) { return {a.x - b.x, a.y - b.y}; }
ChokePoint add(ChokePoint a, ChokePoint b) { return {a.x + b.x, a.y + b.y}; }
Wide cross(ChokePoint a, ChokePoint b) { return static_cast<Wide>(a.x) * b.y - static_cast<Wide>(a.y) * b.x; }
Wide dot(ChokePoint a, ChokePoint b) { return static_cast<Wide>(a.x) * b.x + static_cast<Wide>(a.y) * b.y; }

// a / b rounded to nearest, halves away from zero.
std::int64_t round_div(Wide a, Wide b) {
  // The divisor is made positive first, so only the sign of a picks the rounding branch: -7 / 2
  // becomes -((7 + 1) / 2) = -4. b must not be 0; the callers clamp or test their divisors
  // beforehand.
  if (b < 0) {
    a = -a;
    b = -b;
  }
  const Wide q = a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
  return static_cast<std::int64_t>(q);
}

// Shoelace sum, left doubled so that it stays an exact integer. It is positive for a
// counter-clockwise polygon, and the last point joins the first without being repeated.
Wide twice_area(const std::vector<ChokePoint>& p) {
  Wide s = 0;
  for (std::size_t i = 0; i < p.size(); ++i) s += cross(p[i], p[(i + 1) % p.size()]);
  return s;
}

int sign(Wide v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Even-odd: whether q lies inside the closed polygon p.
bool inside(const std::vector<ChokePoint>& p, ChokePoint q) {
  bool in = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const ChokePoint a = p[i];
    const ChokePoint b = p[j];
    // The half-open test on y counts a vertex shared by two edges once and skips horizontal edges,
    // which also keeps b.y - a.y from being 0 below.
    if ((a.y > q.y) != (b.y > q.y)) {
      const Wide lhs = static_cast<Wide>(q.x - a.x) * (b.y - a.y);
      const Wide rhs = static_cast<Wide>(b.x - a.x) * (q.y - a.y);
      // Asks whether the edge crosses q's row to the right of q. The division is multiplied out,
      // so the comparison turns round when b.y - a.y is negative.
      if ((b.y - a.y > 0) ? lhs < rhs : lhs > rhs) in = !in;
    }
  }
  return in;
}

// The squared length is narrowed to 64 bits, so v must stay shorter than about 3.0e9 corrected
// units, roughly 11.8 million outline units.
std::int64_t length(ChokePoint v) { return isqrt(static_cast<std::int64_t>(dot(v, v))); }

// Loops cut out of a closed polygon (the rule in the header).
void cut_loops(std::vector<ChokePoint>& q, std::int64_t tolerance) {
  // The orientation is taken once, before any cut, and later cuts are judged against it.
  const int whole = sign(twice_area(q));
  for (std::size_t guard = 0; guard < 4096 && q.size() > 3; ++guard) {
    bool cut = false;
    const std::size_t m = q.size();
    for (std::size_t i = 0; i < m && !cut; ++i) {
      for (std::size_t j = i + 2; j < m && !cut; ++j) {
        if (i == 0 && j == m - 1) continue;  // neighbours round the end
        ChokePoint x;
        if (!segment_intersection(q[i], q[i + 1], q[j], q[(j + 1) % m], tolerance, x)) continue;
        // With 6 points, i = 1 and j = 4, a becomes x, q2, q3, q4 and b becomes x, q5, q0, q1.
        // Each part has at least 3 points and fewer than q, so every cut shrinks the contour.
        std::vector<ChokePoint> a{x};
        a.insert(a.end(), q.begin() + static_cast<std::ptrdiff_t>(i + 1), q.begin() + static_cast<std::ptrdiff_t>(j + 1));
        std::vector<ChokePoint> b{x};
        for (std::size_t k = j + 1; k < m; ++k) b.push_back(q[k]);
        for (std::size_t k = 0; k <= i; ++k) b.push_back(q[k]);
        const Wide area_a = twice_area(a);
        const Wide area_b = twice_area(b);
        bool drop_a;
        if (sign(area_a) != whole && sign(area_b) == whole) {
          drop_a = true;
        } else if (sign(area_b) != whole && sign(area_a) == whole) {
          drop_a = false;
        } else {
          drop_a = (area_a < 0 ? -area_a : area_a) <= (area_b < 0 ? -area_b : area_b);
        }
        q = drop_a ? b : a;
        // q has been replaced and the indices no longer fit it, so both scans end and start
        // afresh.
        cut = true;
      }
    }
    if (!cut) break;
  }
}

// An open contour's loops: the part between two crossing edges goes.
void cut_open_loops(std::vector<ChokePoint>& q, std::int64_t tolerance) {
  for (std::size_t guard = 0; guard < 4096 && q.size() > 3; ++guard) {
    bool cut = false;
    for (std::size_t i = 0; i + 1 < q.size() && !cut; ++i) {
      for (std::size_t j = i + 2; j + 1 < q.size() && !cut; ++j) {
        ChokePoint x;
        if (!segment_intersection(q[i], q[i + 1], q[j], q[j + 1], tolerance, x)) continue;
        // Points i + 1 to j give way to the crossing: with i = 1 and j = 4, q2, q3 and q4 go and x
        // follows q1. The contour's two end points are never among them.
        q.erase(q.begin() + static_cast<std::ptrdiff_t>(i + 1), q.begin() + static_cast<std::ptrdiff_t>(j + 1));
        q.insert(q.begin() + static_cast<std::ptrdiff_t>(i + 1), x);
        cut = true;
      }
    }
    if (!cut) break;
  }
}

void remove_spikes(std::vector<ChokePoint>& q, bool closed, std::int64_t tolerance) {
  bool changed = true;
  while (changed && q.size() > (closed ? 3u : 2u)) {
    changed = false;
    const std::size_t m = q.size();
    for (std::size_t k = closed ? 0 : 1; k < (closed ? m : m - 1); ++k) {
      const ChokePoint p = q[(k + m - 1) % m];
      const ChokePoint c = q[k];
      const ChokePoint r = q[(k + 1) % m];
      // Only a turn of more than 90 degrees counts as turning back; a right angle gives 0 and
      // stays.
      if (dot(sub(c, p), sub(r, c)) >= 0) continue;
      const ChokePoint base = sub(r, p);
      const Wide off = cross(base, sub(c, p));
      // The cross product is the distance of c from the line p-r times the length of p-r, so the
      // tolerance is scaled by that length instead of dividing. If p and r coincide, off is 0 and
      // the spike's tip goes.
      const Wide reach = static_cast<Wide>(tolerance) * std::max<std::int64_t>(length(base), 1);
      if ((off < 0 ? -off : off) > reach) continue;
      q.erase(q.begin() + static_cast<std::ptrdiff_t>(k));
      changed = true;
      break;
    }
  }
}

}  // namespace

bool segment_intersection(ChokePoint a, ChokePoint b, ChokePoint c, ChokePoint d, std::int64_t tolerance,
                          ChokePoint& at) {
  const ChokePoint r = sub(b, a);
  const ChokePoint s = sub(d, c);
  const Wide den = cross(r, s);
  // Parallel and zero-length segments end here, and `at` is left untouched.
  if (den == 0) return false;
  const ChokePoint ca = sub(c, a);
  const Wide tn = cross(ca, s);  // t = tn / den along a-b
  const Wide un = cross(ca, r);  // u = un / den along c-d
  // Each parameter may reach `tolerance` units past its segment's ends.
  const auto within = [&](Wide num, ChokePoint dir) {
    // Multiplying by len and dd avoids rounding the parameter. For a length of 100 and a tolerance
    // of 10 it may run from -0.1 to 1.1.
    const Wide len = std::max<std::int64_t>(length(dir), 1);
    Wide n = num;
    Wide dd = den;
    if (dd < 0) {
      n = -n;
      dd = -dd;
    }
    // -tol/len <= n/dd <= 1 + tol/len
    return n * len >= -static_cast<Wide>(tolerance) * dd && n * len <= (len + tolerance) * dd;
  };
  if (!within(tn, r) || !within(un, s)) return false;
  at = {a.x + round_div(tn * r.x, den), a.y + round_div(tn * r.y, den)};
  return true;
}

std::vector<ChokePoint> choke_contour(const std::vector<ChokePoint>& contour, bool closed,
                                      const std::vector<std::vector<ChokePoint>>& others, const ChokeParams& params) {
  std::vector<ChokePoint> p;
  for (const ChokePoint& c : contour) {
    // Repeated points would give edges of zero length, which have no normal to move along.
    if (p.empty() || !(p.back() == c)) p.push_back(c);
  }
  const bool repeats_first = closed && p.size() > 1 && p.back() == p.front();
  if (repeats_first) p.pop_back();
  if (params.distance == 0 || p.size() < 2 || (closed && p.size() < 3)) return contour;
  const std::int64_t ax = std::max(params.aspx, 1);
  const std::int64_t ay = std::max(params.aspy, 1);
  const std::int64_t unit = std::max(params.pixel_units, 1);
  // Into corrected fixed-point units.
  std::vector<ChokePoint> q;
  q.reserve(p.size());
  // With aspects 17 and 20, x = 17 becomes 17 * 20 * 256 / 17 = 5120, the same as y = 20.
  for (const ChokePoint& c : p) q.push_back({round_div(static_cast<Wide>(c.x) * ay * kFix, ax), c.y * kFix});
  const std::size_t n = q.size();

  // Inward: the interior's side by the orientation, turned for a hole.
  int side = sign(twice_area(q)) >= 0 ? 1 : -1;
  int around = 0;
  for (const auto& o : others) {
    // Uses p, not q, because the other contours are still in outline units. Only the first point
    // is tested, so the contour is taken to lie wholly inside or outside each of the others.
    if (o.size() >= 3 && inside(o, p.front())) ++around;
  }
  if (around % 2 == 1) side = -side;
  const std::int64_t dist = static_cast<std::int64_t>(params.distance) * kFix;

  const std::size_t edges = closed ? n : n - 1;
  // offset[i] belongs to the edge from q[i] to q[i + 1]. An eastward edge (2560, 0) with dist 1280
  // and side 1 gets (0, 1280), straight up.
  std::vector<ChokePoint> offset(edges);
  for (std::size_t i = 0; i < edges; ++i) {
    const ChokePoint d = sub(q[(i + 1) % n], q[i]);
    const std::int64_t len = std::max<std::int64_t>(length(d), 1);
    // The left normal (-dy, dx) points into a counter-clockwise contour.
    offset[i] = {round_div(static_cast<Wide>(-d.y) * dist * side, len), round_div(static_cast<Wide>(d.x) * dist * side, len)};
  }

  const std::int64_t miter = 4 * (dist < 0 ? -dist : dist);
  std::vector<ChokePoint> out;
  const auto vertex = [&](std::size_t j, std::size_t in, std::size_t outgoing) {
    const ChokePoint d1 = sub(q[j], q[(j + n - 1) % n]);
    const ChokePoint d2 = sub(q[(j + 1) % n], q[j]);
    const ChokePoint a = add(q[j], offset[in]);
    const ChokePoint b = add(q[j], offset[outgoing]);
    const Wide den = cross(d1, d2);
    if (den == 0) {
      // Going straight on, both moved ends fall together and one is enough; turning back, they lie
      // on opposite sides and both are needed.
      if (dot(d1, d2) > 0) {
        out.push_back(b);
      } else {
        out.push_back(a);
        out.push_back(b);
      }
      return;
    }
    // Solves a + (t / den) * d1 for the point on the second moved edge. For q[j] = (100, 0), d1 =
    // (100, 0), d2 = (0, 100) and an inward move of 10, a = (100, 10), b = (90, 0), t = -1000, den
    // = 10000, and x = (90, 10).
    const Wide t = cross(sub(b, a), d2);
    const ChokePoint x = {a.x + round_div(t * d1.x, den), a.y + round_div(t * d1.y, den)};
    const ChokePoint from = sub(x, q[j]);
    if (static_cast<Wide>(miter) * miter < dot(from, from)) {
      out.push_back(a);  // bevelled
      out.push_back(b);
    } else {
      out.push_back(x);
    }
  };
  if (closed) {
    for (std::size_t j = 0; j < n; ++j) vertex(j, (j + n - 1) % n, j);
  } else {
    out.push_back(add(q[0], offset[0]));
    for (std::size_t j = 1; j + 1 < n; ++j) vertex(j, j - 1, j);
    out.push_back(add(q[n - 1], offset[n - 2]));
  }

  const std::int64_t tolerance = 2 * unit * kFix;
  if (closed) {
    cut_loops(out, tolerance);
  } else {
    cut_open_loops(out, tolerance);
  }
  remove_spikes(out, closed, tolerance);

  // Back into outline units, then near-coincident points merged.
  std::vector<ChokePoint> back;
  for (const ChokePoint& c : out) {
    const ChokePoint u{round_div(static_cast<Wide>(c.x) * ax, static_cast<Wide>(ay) * kFix), round_div(c.y, kFix)};
    // Compares with the last point kept, not the last one seen, so a run of tiny steps still
    // yields a point once it has gone a pixel.
    if (!back.empty() && std::llabs(u.x - back.back().x) < unit && std::llabs(u.y - back.back().y) < unit) continue;
    back.push_back(u);
  }
  if (closed && back.size() > 1 && std::llabs(back.back().x - back.front().x) < unit &&
      std::llabs(back.back().y - back.front().y) < unit) {
    back.pop_back();
  }
  // The closing repeat goes back only after the merge, which would otherwise have dropped it as a
  // near-coincident point.
  if (repeats_first && !back.empty()) back.push_back(back.front());
  return back;
}

}  // namespace pictra
