#include "outline/render.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "outline/tests/polygons.hpp"
#include "platform/hardware.hpp"

namespace pictra {
namespace {

using testing_polygons::Polygon;

// The part of pixel (px, py) right of the line a -> b (sub-pixel points),
// by counting 128 x 128 samples.
double sampled_right(int px, int py, SubPoint a, SubPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  int right = 0;
  for (int i = 0; i < 128; ++i) {
    for (int j = 0; j < 128; ++j) {
      const double x = (px - 0.5 + (i + 0.5) / 128) * 256 - a.x;
      const double y = (py - 0.5 + (j + 0.5) / 128) * 256 - a.y;
      if (dx * y - dy * x < 0) ++right;
    }
  }
  return right / (128.0 * 128.0);
}

TEST(EdgeWalk, CoveragesInEveryOctantAreThePartRightOfTheEdge) {
  // From the centre of pixel (50, 50) plus a quarter, in the eight octants.
  const SubPoint a{50 * 256 + 64, 50 * 256 + 32};
  const std::pair<int, int> ends[] = {{2300, 700}, {700, 2300}, {-700, 2300}, {-2300, 700},
                                      {-2300, -700}, {-700, -2300}, {700, -2300}, {2300, -700}};
  for (const auto& [ex, ey] : ends) {
    SCOPED_TRACE(std::to_string(ex) + "," + std::to_string(ey));
    const SubPoint b{a.x + ex, a.y + ey};
    WalkOptions options;
    options.anti_alias = true;
    options.has_incoming = true;
    options.incoming = {ex, ey};  // a straight run through the vertex
    std::vector<WalkStep> steps;
    walk_edge(a, b, options, [&](const WalkStep& s) { steps.push_back(s); });
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().x, pixel_of(a.x));
    EXPECT_EQ(steps.front().y, pixel_of(a.y));
    EXPECT_EQ(steps.back().x, pixel_of(b.x));
    EXPECT_EQ(steps.back().y, pixel_of(b.y));
    EXPECT_EQ(steps.front().x_major, std::abs(ex) > std::abs(ey));
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const WalkStep& s = steps[i];
      if (i > 0) {
        // One coordinate changes by one at a time.
        EXPECT_EQ(std::abs(s.x - steps[i - 1].x) + std::abs(s.y - steps[i - 1].y), 1);
      }
      // The segment's own line through every pixel but the two ends,
      // which hold only part of it.
      if (i == 0 || i + 1 == steps.size()) continue;
      EXPECT_NEAR(s.coverage, sampled_right(s.x, s.y, a, b) * 128, 1.5) << s.x << "," << s.y;
    }
  }
}

// The cut of the pixel square as it was first written: a general polygon
// clip by the half-plane (cut points rounded by integer division), then the
// shoelace area. The walk's coverages must be these, to the last 128th.
namespace first_cut {
struct P {
  std::int64_t x, y;
};
std::int64_t round_div(std::int64_t a, std::int64_t b) {
  if (b < 0) {
    a = -a;
    b = -b;
  }
  return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}
using Poly = std::vector<P>;
// The right of the line through o in direction d.
Poly clip(const Poly& in, P o, P d) {
  const auto f = [&](P p) { return d.x * (p.y - o.y) - d.y * (p.x - o.x); };
  Poly out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const P p = in[i];
    const P q = in[(i + 1) % in.size()];
    const std::int64_t fp = f(p), fq = f(q);
    if (fp <= 0) out.push_back(p);
    if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
      out.push_back({p.x + round_div((q.x - p.x) * fp, fp - fq), p.y + round_div((q.y - p.y) * fp, fp - fq)});
    }
  }
  return out;
}
std::int64_t twice_area(const Poly& poly) {
  std::int64_t a = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const P p = poly[i], q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::llabs(a);
}
int to_128ths(std::int64_t area2) {
  constexpr std::int64_t full2 = 2LL * 256 * 256;
  return static_cast<int>(std::clamp<std::int64_t>((area2 * 128 + full2 / 2) / full2, 0, 128));
}
const Poly kSquare{{-128, -128}, {128, -128}, {128, 128}, {-128, 128}};
P offset(int px, int py, SubPoint a) { return {a.x - std::int64_t{px} * 256, a.y - std::int64_t{py} * 256}; }
int right(int px, int py, SubPoint a, SubPoint d) {
  return to_128ths(twice_area(clip(kSquare, offset(px, py, a), {d.x, d.y})));
}
// The vertex table.
int vertex(int px, int py, SubPoint v, SubPoint in, SubPoint out) {
  const P o = offset(px, py, v);
  const std::int64_t cross = std::int64_t{in.x} * out.y - std::int64_t{in.y} * out.x;
  const std::int64_t dot = std::int64_t{in.x} * out.x + std::int64_t{in.y} * out.y;
  const Poly one = clip(kSquare, o, {in.x, in.y});
  const Poly two = clip(kSquare, o, {out.x, out.y});
  const std::int64_t both = twice_area(clip(one, o, {out.x, out.y}));
  if (cross < 0) return to_128ths(both);
  if (cross > 0) return to_128ths(twice_area(one) + twice_area(two) - both);
  if (dot > 0) return to_128ths(twice_area(two));
  return 0;
}
}  // namespace first_cut

TEST(EdgeWalk, CoveragesAreThoseOfTheGeneralPolygonClip) {
  // Random edges, short and long, near the origin and at the far ends of
  // the picture's coordinates, with axis-parallel and tiny directions and
  // corners of every turn (incoming straight on, turning back, none).
  std::mt19937 rng(7);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  long pixels = 0;
  for (int round = 0; round < 20000; ++round) {
    const int reach = std::array<int, 3>{1 << 12, 1 << 18, 32767 * 256}[static_cast<std::size_t>(pick(0, 2))];
    const int span = pick(0, 1) ? 900 : 40000;
    const SubPoint a{pick(-reach, reach), pick(-reach, reach)};
    SubPoint b{std::clamp(a.x + pick(-span, span), -reach, reach), std::clamp(a.y + pick(-span, span), -reach, reach)};
    if (pick(0, 5) == 0) b.x = a.x;
    if (pick(0, 5) == 0) b.y = a.y;
    const SubPoint d{b.x - a.x, b.y - a.y};
    WalkOptions options;
    options.anti_alias = true;
    options.has_incoming = pick(0, 4) != 0;
    switch (pick(0, 3)) {
      case 0:
        options.incoming = d;
        break;
      case 1:
        options.incoming = {-d.x, -d.y};
        break;
      default:
        options.incoming = {pick(-span, span), pick(-span, span)};
    }
    if (options.incoming.x == 0 && options.incoming.y == 0) options.has_incoming = false;
    walk_edge(a, b, options, [&](const WalkStep& s) {
      const int expected = s.vertex && options.has_incoming ? first_cut::vertex(s.x, s.y, a, options.incoming, d)
                                                            : first_cut::right(s.x, s.y, a, d);
      ASSERT_EQ(s.coverage, expected) << "round " << round << " at " << s.x << "," << s.y;
      EXPECT_EQ(right_coverage(s.x + 1, s.y, a, d), first_cut::right(s.x + 1, s.y, a, d));
      ++pixels;
    });
  }
  EXPECT_GT(pixels, 100000);
  // Directions as long as the picture's coordinates allow, pixels near the
  // line's point.
  constexpr int kFar = 32767 * 256;
  for (int round = 0; round < 200000; ++round) {
    const SubPoint a{pick(-kFar, kFar), pick(-kFar, kFar)};
    const SubPoint d{pick(-kFar, kFar) - a.x, pick(-kFar, kFar) - a.y};
    const int px = pixel_of(a.x) + pick(-2, 2), py = pixel_of(a.y) + pick(-2, 2);
    ASSERT_EQ(right_coverage(px, py, a, d), first_cut::right(px, py, a, d)) << "round " << round;
  }
}

TEST(EdgeWalk, BothEndsInOnePixelPlotNothing) {
  int plotted = 0;
  walk_edge({10, 10}, {100, -100}, {}, [&](const WalkStep&) { ++plotted; });
  EXPECT_EQ(plotted, 0);
}

TEST(EdgeWalk, AVertexWhoseEdgeBeforeHasNoDirectionSaysSoAndGoesOn) {
  std::string said;
  WalkOptions options;
  options.anti_alias = true;
  options.diagnostic = [&](const char* text) { said += text; };
  options.has_incoming = true;  // but with no direction
  std::vector<int> coverages;
  walk_edge({0, 0}, {0, 1024}, options, [&](const WalkStep& s) { coverages.push_back(s.coverage); });
  EXPECT_EQ(said, "This shouldn't happen\n");
  ASSERT_EQ(coverages.size(), 5u);
  EXPECT_EQ(coverages[0], 64);  // by its own edge
  // An open contour's first edge has no edge before it: nothing to say.
  said.clear();
  options.has_incoming = false;
  walk_edge({0, 0}, {0, 1024}, options, [&](const WalkStep&) {});
  EXPECT_EQ(said, "");
}

TEST(Composite, BlendsByCoverage) {
  struct Case {
    int g;
    std::uint32_t src, dst, out;
  };
  const Case cases[] = {
      {64, 255, 0, 127},
      {127, 200, 100, 198},
      {0, 255, 77, 77},
      {64, 0xFF8000, 0x0000FF, 0x7F407F},
  };
  for (const Case& c : cases) EXPECT_EQ(coverage_blend(c.g, c.src, c.dst), c.out) << c.g;
}

TEST(Strokes, ThinWeights) {
  const int cases[][3] = {{0, 91, 69}, {32, 111, 47}, {64, 128, 0}, {96, 111, 47}, {128, 91, 69}};
  for (const auto& c : cases) {
    const ThinWeights w = thin_weights(c[0]);
    EXPECT_EQ(w.pixel, c[1]) << c[0];
    EXPECT_EQ(w.neighbour, c[2]) << c[0];
  }
}

class MaskTest : public ::testing::Test {
 protected:
  MaskTest() : ems(256), store(&ems, 400 * 1024) { EXPECT_TRUE(store.set_up()); }
  // The mask of a polygon on a 512 x 400 picture.
  CoverageMask mask(Polygon& p, bool aliasing = true) {
    CoverageMask m;
    EXPECT_TRUE(m.build(store, p.header(), 512, 400, aliasing));
    return m;
  }
  // The mask's value at a picture position (0 outside it).
  static int at(const CoverageMask& m, int x, int y) { return m.at(x - m.origin_x(), y - m.origin_y()); }

  platform::Ems ems;
  ImageStore store;
};

TEST_F(MaskTest, AreasAreTheEvenOddAreas) {
  struct Case {
    const char* name;
    Polygon polygon;
    double area;
    int vertices;
  };
  std::vector<Case> cases;
  cases.push_back({"triangle", Polygon({{{40, 30}, {300, 80}, {120, 260}}}), 0, 3});
  cases.push_back({"45-degree square", Polygon({{{200, 50}, {300, 150}, {200, 250}, {100, 150}}}), 0, 4});
  cases.push_back({"star", testing_polygons::star(256, 200, 150, 5, 2), 0, 10});
  cases.push_back({"ring", testing_polygons::ring(250, 200, 120, 60, 32, false), 0, 64});
  cases.push_back({"ring, inner reversed", testing_polygons::ring(250, 200, 120, 60, 32, true), 0, 64});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double expected = c.polygon.even_odd_area();
    const CoverageMask m = mask(c.polygon);
    const double area = static_cast<double>(m.sum()) / 128;
    EXPECT_NEAR(area, expected, expected * 0.005 + c.vertices);
  }
}

TEST_F(MaskTest, AHorizontalSpikeLeavesNoStrayRun) {
  //   30 +-----+
  //      |     |
  //   20 |     +=========+   the spike goes out along row 20 and back
  //      |     |
  //   10 +-----+
  //      10    30        60
  Polygon p({{{10, 10}, {30, 10}, {30, 20}, {60, 20}, {30, 20}, {30, 30}, {10, 30}}});
  for (bool aliasing : {false, true}) {
    const CoverageMask m = mask(p, aliasing);
    for (int y = 12; y <= 28; ++y) {
      EXPECT_EQ(at(m, 20, y), 128) << y;
      for (int x = 32; x <= 70; ++x) {
        if (y != 20) {
          EXPECT_EQ(at(m, x, y), 0) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(MaskTest, ARingIsHollowWhateverItsDirections) {
  for (bool reversed : {false, true}) {
    Polygon p = testing_polygons::ring(200, 200, 80, 40, 24, reversed);
    const CoverageMask m = mask(p);
    EXPECT_EQ(at(m, 200, 200), 0) << reversed;
    EXPECT_EQ(at(m, 260, 200), 128) << reversed;
    EXPECT_EQ(at(m, 200, 140), 128) << reversed;
  }
}

TEST_F(MaskTest, APartOffThePictureEqualsTheSamePartMovedOn) {
  struct Case {
    const char* name;
    int cx, cy;  // the star's centre, off an edge
    int move_x, move_y;
  };
  const Case cases[] = {
      {"left", 20, 200, 200, 0},   {"right", 490, 200, -200, 0},
      {"bottom", 256, 15, 0, 180}, {"top", 256, 385, 0, -180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Polygon off = testing_polygons::star(c.cx, c.cy, 70, 7, 3);
    Polygon on = testing_polygons::star(c.cx + c.move_x, c.cy + c.move_y, 70, 7, 3);
    const CoverageMask a = mask(off);
    const CoverageMask b = mask(on);
    int compared = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 512; ++x) {
        const int bx = x + c.move_x, by = y + c.move_y;
        if (bx < 0 || by < 0 || bx >= 512 || by >= 400) continue;
        ASSERT_EQ(at(a, x, y), at(b, bx, by)) << x << "," << y;
        if (at(a, x, y) != 0) ++compared;
      }
    }
    EXPECT_GT(compared, 2000);
  }
}

TEST_F(MaskTest, ExtremeScalesStayOnTheirSideOfThePicture) {
  // Scaled by 32767 the far corners lie at the end of the coordinates; the
  // picture then lies inside the triangle's corner at (0, 0).
  Polygon huge({{{0, 0}, {100, 0}, {0, 100}}}, 32767, 1);
  const CoverageMask m = mask(huge);
  EXPECT_EQ(at(m, 256, 200), 128);
  EXPECT_EQ(at(m, 511, 399), 128);
  // A denominator of 0 puts every point past the end: nothing to draw.
  Polygon none({{{1, 1}, {100, 1}, {1, 100}}}, 1, 0);
  CoverageMask n;
  EXPECT_FALSE(n.build(store, none.header(), 512, 400, true));
}

TEST_F(MaskTest, AnOutlineOffThePictureAllocatesNothing) {
  int changes = 0;
  store.on_free_changed = [&] { ++changes; };
  for (const auto& [cx, cy] : std::vector<std::pair<int, int>>{{-100, 200}, {700, 200}, {256, -90}, {256, 500}}) {
    Polygon p = testing_polygons::star(cx, cy, 60, 5, 2);
    CoverageMask m;
    EXPECT_FALSE(m.build(store, p.header(), 512, 400, true));
    EXPECT_FALSE(m.built());
  }
  EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace pictra
