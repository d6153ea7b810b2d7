/*
 * Checks the curve, ellipse, circle and arc tracers against geometry worked out separately. Curves
 * are measured against a finely sampled reference in doubles, ellipses against their own conic
 * equation, circles against the rim of the filled disc, and arcs against the radius. Most cases
 * use pixels of aspect 17 : 20, so a mistake in the aspect correction shows as a wrong distance.
 */
#include "shapes/curves.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "paint/disc.hpp"

namespace pictra {
namespace {

struct D {
  double x, y;
};

// The curve in doubles: corrected x, the tangents, the cubic of each
// segment sampled finely, back to picture x.
std::vector<D> reference_curve(const std::vector<Point>& p, bool closed, int tension, int aspx, int aspy) {
  const std::size_t n = p.size();
  std::vector<D> q(n), r(n);
  // Works in units where x and y have equal length: 17 columns count as 20. The last step of the
  // sampling turns x back into picture columns.
  for (std::size_t i = 0; i < n; ++i) q[i] = D{p[i].x * double(aspy) / aspx, double(p[i].y)};
  for (std::size_t i = 0; i < n; ++i) {
    if (!closed && (i == 0 || i == n - 1)) continue;
    // Each tangent is half the step between the two neighbours. The indices wrap for a closed
    // curve, and adding n before taking 1 away keeps the unsigned index from going below zero.
    const D a = q[(i + 1) % n], b = q[(i + n - 1) % n];
    r[i] = D{(a.x - b.x) / 2, (a.y - b.y) / 2};
  }
  if (!closed) {
    if (n == 2) {
      // With two points neither has an inner tangent to build on, so both take the chord and the
      // segment is straight.
      r[0] = r[1] = D{q[1].x - q[0].x, q[1].y - q[0].y};
    } else {
      // The end tangent is chosen so that the curve has no bend at its very end: setting 3d - 2t0
      // - t1 to zero gives t0 = (3d - t1) / 2. This holds exactly at tension 50, where the
      // tangents are not scaled.
      r[0] = D{(3 * (q[1].x - q[0].x) - r[1].x) / 2, (3 * (q[1].y - q[0].y) - r[1].y) / 2};
      r[n - 1] = D{(3 * (q[n - 1].x - q[n - 2].x) - r[n - 2].x) / 2, (3 * (q[n - 1].y - q[n - 2].y) - r[n - 2].y) / 2};
    }
  }
  std::vector<D> out;
  const std::size_t segments = closed ? n : n - 1;
  for (std::size_t s = 0; s < segments; ++s) {
    const std::size_t j = (s + 1) % n;
    // Tension 50 leaves the tangents as they are, 100 doubles them and 0 removes them.
    const double k = tension / 50.0;
    const D t0{r[s].x * k, r[s].y * k}, t1{r[j].x * k, r[j].y * k};
    const D d{q[j].x - q[s].x, q[j].y - q[s].y};
    // At t = 1 the sum a + b + t0 comes to d, so every segment ends exactly on its next control
    // point.
    const D a{-2 * d.x + t0.x + t1.x, -2 * d.y + t0.y + t1.y};
    const D b{3 * d.x - 2 * t0.x - t1.x, 3 * d.y - 2 * t0.y - t1.y};
    for (int i = 0; i <= 2000; ++i) {
      const double t = i / 2000.0;
      const double x = q[s].x + ((a.x * t + b.x) * t + t0.x) * t;
      const double y = q[s].y + ((a.y * t + b.y) * t + t0.y) * t;
      out.push_back(D{x * aspx / aspy, y});
    }
  }
  return out;
}

// Measures to the nearest sample and not to the line between samples, so the result can only be
// too large, never too small.
double distance_to(const std::vector<D>& curve, Point p) {
  double best = 1e9;
  for (const D& c : curve) best = std::min(best, std::hypot(c.x - p.x, c.y - p.y));
  return best;
}

TEST(HermiteCurve, RandomCurvesLieWithinAPixelOfTheExactCurve) {
  // The fixed seed makes every run test the same 20 curves.
  std::mt19937 rng(2024);
  for (int k = 0; k < 20; ++k) {
    // Gives 2 to 7 points. Only curves of 3 or more may be closed, and the tension covers 0 to
    // 100.
    const int count = 2 + static_cast<int>(rng() % 6);
    std::vector<Point> control;
    for (int i = 0; i < count; ++i) control.push_back({static_cast<int>(rng() % 500), static_cast<int>(rng() % 390)});
    const bool closed = count >= 3 && (rng() & 1);
    const int tension = static_cast<int>(rng() % 101);
    const std::vector<Point> got = hermite_curve(control, closed, tension, 17, 20);
    const std::vector<D> exact = reference_curve(control, closed, tension, 17, 20);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), control.front());
    // A closed curve must return to its first point, and curve_tool and the curve fills depend on
    // that.
    EXPECT_EQ(got.back(), closed ? control.front() : control.back());
    for (const Point& p : got) EXPECT_LE(distance_to(exact, p), 1.0) << "curve " << k << " at " << p.x << "," << p.y;
  }
}

TEST(HermiteCurve, TensionZeroGivesStraightSegmentsAndEverySegmentEndsOnItsPoint) {
  const std::vector<Point> control{{10, 10}, {110, 10}, {110, 60}};
  const std::vector<Point> got = hermite_curve(control, false, 0, 17, 20);
  // With straight segments the path runs along row 10 and then up column 110, so every point lies
  // on one of the two.
  for (const Point& p : got) EXPECT_TRUE(p.y == 10 || p.x == 110) << p.x << "," << p.y;
  for (const Point& c : control) EXPECT_NE(std::find(got.begin(), got.end(), c), got.end());
  // Between 5 and 20 steps a segment.
  EXPECT_GE(got.size(), 1u + 2 * 4);
  EXPECT_LE(got.size(), 1u + 2 * 20);
}

TEST(Ellipse, ThinEllipsesAreRejected) {
  // Centre (200, 200), axis point (200, 250): d = 50, limit 50 / 32 + 10 = 11.
  const struct {
    // The limit itself is rejected, so 12 is the first radius accepted, and 2000 shows that there
    // is an upper limit too.
    int r;
    bool rejected;
  } cases[] = {{10, true}, {11, true}, {12, false}, {50, false}, {600, false}, {2000, true}};
  for (const auto& c : cases) {
    const EllipseCoefficients k = ellipse_coefficients(200, 200, c.r, 200, 250, 17, 20);
    EXPECT_EQ(k.d, 50);
    EXPECT_EQ(ellipse_rejected(k, c.r), c.rejected) << c.r;
  }
  // The axis point at the centre: never drawable.
  EXPECT_TRUE(ellipse_rejected(ellipse_coefficients(200, 200, 30, 200, 200, 17, 20), 30));
}

TEST(Ellipse, TheTrackerWalksTheEllipseAndComesBack) {
  const struct {
    int r, ax, ay;
  } cases[] = {{30, 200, 260}, {60, 230, 200}, {40, 240, 250}, {25, 150, 180}};
  for (const auto& c : cases) {
    const EllipseCoefficients k = ellipse_coefficients(200, 200, c.r, c.ax, c.ay, 17, 20);
    ASSERT_FALSE(ellipse_rejected(k, c.r));
    const ConicTrace t = trace_conic(200, 200, c.ax, c.ay, k, c.r);
    EXPECT_TRUE(t.closed) << c.r;
    ASSERT_GT(t.points.size(), 20u);
    // On the conic through the axis point, within a pixel's change of it,
    // and 8-connected.
    const auto f = [&](Point p) {
      const double x = p.x - 200, y = p.y - 200;
      // This form has the same value everywhere on the ellipse, so its value at the axis point is
      // the target for all the others.
      return k.ky * x * x + 2.0 * k.kxy * x * y + k.kx * y * y;
    };
    const double target = f(Point{c.ax, c.ay});
    for (std::size_t i = 0; i < t.points.size(); ++i) {
      const Point p = t.points[i];
      const double gx = 2 * (k.ky * (p.x - 200.0) + k.kxy * (p.y - 200.0));
      const double gy = 2 * (k.kxy * (p.x - 200.0) + k.kx * (p.y - 200.0));
      // The gradient's length is about how much the form changes over one pixel, so staying below
      // it means lying roughly within a pixel of the ellipse, whatever its size.
      EXPECT_LE(std::abs(f(p) - target), std::hypot(gx, gy)) << i;
      if (i > 0) {
        EXPECT_LE(std::abs(p.x - t.points[i - 1].x), 1);
        EXPECT_LE(std::abs(p.y - t.points[i - 1].y), 1);
      }
    }
  }
}

TEST(Ellipse, TheTrackerStopsOnAConicThatNeverCloses) {
  // A hyperbola's coefficients: the walk runs off and is cut.
  const EllipseCoefficients k{5, -5, 0, 20};
  const ConicTrace t = trace_conic(200, 200, 230, 200, k, 20);
  EXPECT_FALSE(t.closed);
  // The walk may take at most 8 * (20 + 20) + 1 = 321 points, so a conic that never comes back
  // still ends the loop.
  EXPECT_LE(t.points.size(), static_cast<std::size_t>(8 * (20 + 20) + 1));
  // Too near the centre: nothing.
  EXPECT_TRUE(trace_conic(200, 200, 205, 203, ellipse_coefficients(200, 200, 30, 205, 203, 17, 20), 30).points.empty());
}

TEST(CircleOutline, IsTheRimOfTheDisc) {
  for (int r : {0, 1, 2, 5, 13, 40}) {
    const std::vector<int> w = disc_half_widths(r, 17, 20);
    std::set<std::pair<int, int>> disc;
    for_each_disc_row(w, [&](int dy, int hw) {
      for (int x = -hw; x <= hw; ++x) disc.insert({x, dy});
    });
    std::set<std::pair<int, int>> rim;
    for (const auto& [x, y] : disc) {
      // A pixel belongs to the rim when at least one of its four direct neighbours is outside the
      // disc. At radius 0 the single pixel is its own rim.
      if (!disc.count({x + 1, y}) || !disc.count({x - 1, y}) || !disc.count({x, y + 1}) || !disc.count({x, y - 1})) {
        rim.insert({x, y});
      }
    }
    std::set<std::pair<int, int>> got;
    // Collecting into a set ignores order and repeats, so only the pixels covered are compared.
    for (const Point& p : circle_outline(r, 17, 20)) got.insert({p.x, p.y});
    EXPECT_EQ(got, rim) << r;
  }
}

TEST(ArcTrace, WalksTheCircleFromStartToEndInItsDirection) {
  // A quarter of a circle of radius 50 about (200, 200), counter-clockwise
  // from the right to the top, and the same ends the long way round.
  const Point s{200 + 43, 200};  // aspect(50) columns to the right
  const Point e{200, 250};
  for (int dir : {1, -1}) {
    const std::vector<Point> got = trace_arc(s, e, Point{200, 200}, 50, dir, 17, 20);
    ASSERT_GT(got.size(), 10u);
    EXPECT_EQ(got.front(), s);
    EXPECT_EQ(got.back(), e);
    std::size_t below = 0;
    for (const Point& p : got) {
      // Columns are stretched back by 20 / 17 before measuring. The start, 43 columns out, then
      // measures about 50.6, well inside the tolerance of 2.
      const double u = (p.x - 200) * 20.0 / 17;
      const double v = p.y - 200;
      EXPECT_NEAR(std::hypot(u, v), 50, 2.0) << p.x << "," << p.y;
      // Row 199 is not counted, which leaves one row of slack for rounding near the start.
      below += p.y < 199;
    }
    // Counter-clockwise stays above the centre; clockwise goes below it.
    if (dir == 1) {
      EXPECT_EQ(below, 0u);
    } else {
      EXPECT_GT(below, 40u);
    }
    // For radius 50 the limit is 818 points, so a walk that misses its end point and circles on
    // would fail here.
    EXPECT_LE(got.size(), static_cast<std::size_t>(16 * 50 + 16 + 2));
  }
  EXPECT_TRUE(trace_arc(s, e, Point{200, 200}, 0, 1, 17, 20).empty());
}

}  // namespace
}  // namespace pictra
