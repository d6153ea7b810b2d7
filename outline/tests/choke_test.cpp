/*
 * Runs choke_contour on small hand-made contours and checks where the points end up, then checks
 * segment_intersection by itself. A positive distance shrinks an outer contour and a negative one
 * spreads it. Since the exact points may shift by rounding, most results are reduced to their
 * bounding box by extent, and crosses_itself looks for loops left in the result.
 */
#include "outline/choke.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pictra {
namespace {

using Points = std::vector<ChokePoint>;

// Traced outlines are stored at 100/1000: ten units a pixel.
ChokeParams params(int d) { return ChokeParams{d, 17, 20, 10}; }

// With x1 < x2, y1 < y2 and y counted upward, the list runs anticlockwise from the lower left
// corner. Reversing it also moves the start, to (x1, y2).
Points rectangle(int x1, int y1, int x2, int y2, bool clockwise) {
  Points p{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  if (clockwise) std::reverse(p.begin(), p.end());
  return p;
}

// Whether any two edges that are not neighbours cross.
bool crosses_itself(const Points& p) {
  const std::size_t m = p.size();
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = i + 2; j < m; ++j) {
      // The first and the last edge share p[0], so they are neighbours although their indices are
      // far apart.
      if (i == 0 && j == m - 1) continue;
      ChokePoint x;
      if (segment_intersection(p[i], p[i + 1], p[j], p[(j + 1) % m], 0, x)) {
        // Touching at a shared point is not a crossing.
        if (!(x == p[i + 1] && x == p[j]) && !(x == p[i] && x == p[(j + 1) % m])) return true;
      }
    }
  }
  return false;
}

struct Extent {
  std::int64_t left, bottom, right, top;
};
// Needs at least one point, because p[0] seeds all four sides.
Extent extent(const Points& p) {
  Extent e{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const ChokePoint& c : p) {
    e.left = std::min(e.left, c.x);
    e.right = std::max(e.right, c.x);
    e.bottom = std::min(e.bottom, c.y);
    e.top = std::max(e.top, c.y);
  }
  return e;
}

TEST(Choke, DistanceZeroGivesTheContourBack) {
  const Points p{{0, 0}, {1000, 0}, {1000, 600}, {500, 900}, {0, 600}, {0, 0}};
  EXPECT_EQ(choke_contour(p, true, {}, params(0)), p);
}

TEST(Choke, RectangleLosesTenRowsAndNineColumnsEachSide) {
  // 100 x 60 pixels; 100 units are 10 rows, and aspect(10) = 9 columns
  // (8.5 exactly) at 17 : 20.
  struct Case {
    int distance;
    bool clockwise;
    Extent want;
  };
  const Case cases[] = {
      {100, false, {85, 100, 915, 500}},
      {100, true, {85, 100, 915, 500}},
      {-100, false, {-85, -100, 1085, 700}},
      {-100, true, {-85, -100, 1085, 700}},
  };
  for (const Case& c : cases) {
    const Points got = choke_contour(rectangle(0, 0, 1000, 600, c.clockwise), true, {}, params(c.distance));
    // Stops the test here on a wrong count, before extent reads the first point of a possibly
    // empty result.
    ASSERT_EQ(got.size(), 4u) << c.distance << " " << c.clockwise;
    const Extent e = extent(got);
    // The exact inset is 85 units, while nine whole columns would be 90; the tolerance of one
    // pixel accepts both.
    EXPECT_NEAR(e.left, c.want.left, 10) << c.distance;
    EXPECT_NEAR(e.right, c.want.right, 10);
    EXPECT_NEAR(e.bottom, c.want.bottom, 10);
    EXPECT_NEAR(e.top, c.want.top, 10);
  }
}

TEST(Choke, AHoleGrowsWhenTheOutlineChokes) {
  const Points outer = rectangle(0, 0, 1000, 600, false);
  const Points hole = rectangle(400, 200, 600, 400, false);  // same turn as the outer one
  const Extent e = extent(choke_contour(hole, true, {outer}, params(50)));
  // The hole's rows 200 and 400 move outward by 50, to 150 and 450, although an outer contour with
  // the same distance would shrink.
  EXPECT_NEAR(e.bottom, 150, 2);
  EXPECT_NEAR(e.top, 450, 2);
}

TEST(Choke, ANotchNarrowerThanTwiceTheDistanceClosesWithoutALoop) {
  // A notch 10 pixels wide and 40 deep from the top, spread by 10 pixels.
  const Points notched{{0, 0}, {1000, 0}, {1000, 600}, {550, 600}, {550, 200}, {450, 200}, {450, 600}, {0, 600}};
  const Points got = choke_contour(notched, true, {}, params(-100));
  EXPECT_FALSE(crosses_itself(got));
  const Extent e = extent(got);
  EXPECT_NEAR(e.top, 700, 10);
  for (const ChokePoint& c : got) {
    // The notch's walls each move 85 units into a gap of 100, so they pass each other. A floor
    // left behind would show up near y = 300, inside the forbidden band.
    EXPECT_TRUE(c.y <= 200 || c.y >= 690) << c.x << "," << c.y << ": nothing left of the notch";
  }
}

TEST(Choke, ASpikeIsRemoved) {
  // A spike two pixels wide and 30 high on the top edge, choked by 10.
  const Points spiked{{0, 0}, {1000, 0}, {1000, 600}, {510, 600}, {500, 900}, {490, 600}, {0, 600}};
  const Points got = choke_contour(spiked, true, {}, params(100));
  EXPECT_FALSE(crosses_itself(got));
  const Extent e = extent(got);
  // The tip at 900 must not survive: the top is the flat edge, 600 - 100 = 500.
  EXPECT_NEAR(e.top, 500, 10);
  EXPECT_NEAR(e.left, 85, 10);
}

TEST(Choke, OpenContourEndsMoveAlongTheirNormals) {
  const Points line{{0, 0}, {1000, 0}};
  const Points got = choke_contour(line, false, {}, params(100));
  ASSERT_EQ(got.size(), 2u);
  // The side is left open by taking the absolute value; the next check only demands that both ends
  // went to the same one.
  EXPECT_EQ(std::abs(got[0].y), 100);
  EXPECT_EQ(got[0].y, got[1].y);
  EXPECT_EQ(got[0].x, 0);
  EXPECT_EQ(got[1].x, 1000);
}

TEST(SegmentIntersection, ToleranceAndParallels) {
  ChokePoint x;
  EXPECT_TRUE(segment_intersection({0, 0}, {10, 10}, {0, 10}, {10, 0}, 0, x));
  EXPECT_EQ(x, (ChokePoint{5, 5}));
  // The gap of 5 is well within the tolerance of 100, yet parallel segments still have no
  // intersection.
  EXPECT_FALSE(segment_intersection({0, 0}, {10, 0}, {0, 5}, {10, 5}, 100, x)) << "parallel";
  EXPECT_FALSE(segment_intersection({0, 0}, {10, 0}, {12, -5}, {12, 5}, 1, x)) << "2 past the end";
  EXPECT_TRUE(segment_intersection({0, 0}, {10, 0}, {12, -5}, {12, 5}, 2, x)) << "within the tolerance";
  // Far coordinates stay exact in 64 bits.
  EXPECT_TRUE(segment_intersection({-3000000, 0}, {3000000, 1}, {0, -3000000}, {1, 3000000}, 0, x));
}

}  // namespace
}  // namespace pictra
