/*
 * Checks the plain line walker, its form that yields runs along a row, and the disc pen built on
 * the same path. The walker is tested first for its ends, its steps and its distance from the
 * ideal line. The runs must then give the same points in the same order, and the disc pen must
 * paint what a slow reference collects by placing a disc at every point. The three tests share one
 * table of segments, and the later ones rely on the walker being right.
 */
#include "paint/lines.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "paint/disc.hpp"
#include "paint/tests/pens_fixture.hpp"

namespace pictra {
namespace {

using testing::Machine;
using testing::Point;
using testing::PointSet;

// Keeps the points in the order of the visits, repeats included, so that callers can check the
// ends, the count and the steps.
std::vector<Point> line_points(int x1, int y1, int x2, int y2) {
  std::vector<Point> points;
  for_each_line_point(x1, y1, x2, y2, [&](int x, int y) { points.push_back({x, y}); });
  return points;
}

struct Segment {
  std::string what;
  int x1, y1, x2, y2;
};

// The table has a line of no length, both directions along each axis, and slopes on either side of
// the diagonal, since the walker chooses its major axis and its signs from these.
const Segment kSegments[] = {
    {"a point", 5, 5, 5, 5},
    {"horizontal, rightward", 2, 3, 12, 3},
    {"horizontal, leftward", 12, 3, 2, 3},
    {"vertical, upward", 4, 1, 4, 9},
    {"vertical, downward", 4, 9, 4, 1},
    {"diagonal", 0, 0, 7, 7},
    {"shallow, all four quadrants", 10, 10, 30, 15},
    {"shallow, leftward and down", 30, 15, 10, 10},
    {"shallow, leftward and up", 30, 10, 10, 15},
    {"shallow, rightward and down", 10, 15, 30, 10},
    {"steep", 3, 2, 8, 40},
    {"steep, leftward and down", 8, 40, 3, 2},
    {"one step of each", 0, 0, 1, 1},
    {"long and nearly flat", 0, 0, 300, 1},
};

TEST(BresenhamLine, VisitsEveryPointOnceFromTheStartToTheExactEnd) {
  for (const Segment& s : kSegments) {
    SCOPED_TRACE(s.what);
    const std::vector<Point> points = line_points(s.x1, s.y1, s.x2, s.y2);
    const int dx = std::abs(s.x2 - s.x1);
    const int dy = std::abs(s.y2 - s.y1);
    // The longer side sets the count: from (3, 2) to (8, 40) there are 39 points. The check must
    // stop the test, as front() and back() need at least one point.
    ASSERT_EQ(points.size(), static_cast<std::size_t>(std::max(dx, dy) + 1));
    EXPECT_EQ(points.front(), Point(s.x1, s.y1));
    EXPECT_EQ(points.back(), Point(s.x2, s.y2));
    // A set drops repeats, so equal sizes mean that no point came twice.
    EXPECT_EQ(PointSet(points.begin(), points.end()).size(), points.size());
    for (std::size_t i = 1; i < points.size(); ++i) {
      const int sx = std::abs(points[i].first - points[i - 1].first);
      const int sy = std::abs(points[i].second - points[i - 1].second);
      EXPECT_EQ(std::max(sx, sy), 1) << "step " << i;  // 8-connected, one step along the major axis
      // On a tie x counts as the major axis, and for a diagonal both steps are 1 anyway.
      EXPECT_EQ(dx >= dy ? sx : sy, 1) << "step " << i;
    }
    // Each point lies within half a pixel of the ideal line (measured
    // across the major axis).
    for (const Point& p : points) {
      // The cross product is the distance across the major axis times the length along it, so
      // doubling it tests for half a pixel without fractions. On the line from (0, 0) to (300, 1),
      // the point (150, 0) gives 150, and 2 * 150 = 300 is just allowed.
      const long cross = static_cast<long>(p.first - s.x1) * (s.y2 - s.y1) -
                         static_cast<long>(p.second - s.y1) * (s.x2 - s.x1);
      EXPECT_LE(2 * std::labs(cross), std::max(dx, dy)) << p.first << "," << p.second;
    }
  }
}

TEST(BresenhamLine, RunsHoldThePointsOneRunPerRowAlongX) {
  for (const Segment& s : kSegments) {
    SCOPED_TRACE(s.what);
    std::vector<Point> from_runs;
    std::set<int> rows;
    int runs = 0;
    for_each_line_run(s.x1, s.y1, s.x2, s.y2, [&](int xa, int xb, int y) {
      ++runs;
      rows.insert(y);
      const int step = xb < xa ? -1 : 1;
      // The end is tested inside the loop because xb belongs to the run and may equal xa. A run
      // keeps the direction of the line, so xb can also be the smaller one.
      for (int x = xa;; x += step) {
        from_runs.push_back({x, y});
        if (x == xb) break;
      }
    });
    EXPECT_EQ(from_runs, line_points(s.x1, s.y1, s.x2, s.y2));
    const int dx = std::abs(s.x2 - s.x1);
    const int dy = std::abs(s.y2 - s.y1);
    if (dx >= dy) {
      // A new run starts with each change of row, so the line from (10, 10) to (30, 15) has 6.
      EXPECT_EQ(runs, dy + 1);
    } else {
      EXPECT_EQ(runs, dy + 1);  // single points
      EXPECT_EQ(static_cast<int>(rows.size()), dy + 1);
    }
  }
}

// The disc pen's line, pixel by pixel: the union of the discs at every
// point of the line.
PointSet discs_along(Machine& m, const Segment& s, int radius) {
  const std::vector<int> widths = disc_half_widths(radius, m.px.aspx, m.px.aspy);
  PointSet set;
  for_each_line_point(s.x1, s.y1, s.x2, s.y2, [&](int x, int y) {
    for_each_disc_row(widths, [&](int dy, int w) {
      for (int xx = x - w; xx <= x + w; ++xx) {
        // The whole line is walked and only the pixels are clipped, so a disc centred outside the
        // picture still adds the part that reaches in.
        if (xx >= 0 && xx < m.px.screen.width && y + dy >= 0 && y + dy < m.px.screen.height) {
          set.insert({xx, y + dy});
        }
      }
    });
  });
  return set;
}

TEST(DiscPenLine, PaintsTheDiscsAtEveryPointEachPixelOnce) {
  Machine m;
  for (int radius : {0, 1, 2, 4, 7}) {
    for (const Segment& s : kSegments) {
      SCOPED_TRACE(s.what + ", radius " + std::to_string(radius));
      m.clear();
      m.count_visits();
      // The shift by 50 keeps even the widest pen, radius 7, away from the edges, so clipping
      // plays no part here.
      draw_line(m.px, s.x1 + 50, s.y1 + 50, s.x2 + 50, s.y2 + 50, radius);
      // The value is exactly 1: something was painted, and overlapping discs did not paint a pixel
      // again.
      EXPECT_EQ(m.most_visits(), 1u);
      const Segment moved{s.what, s.x1 + 50, s.y1 + 50, s.x2 + 50, s.y2 + 50};
      EXPECT_EQ(m.changed(), discs_along(m, moved, radius));
    }
  }
}

TEST(DiscPenLine, ComplementTwiceLeavesThePicture) {
  Machine m;
  m.clear(0x00123456);
  m.pipe.set_pipeline(test_code::kAlways, op_code::kXor);
  m.pipe.set_write_colour(0x00FFFFFF);
  // Exclusive-or makes repeats visible, since a pixel painted twice in one line would drop out of
  // the changed set.
  draw_line(m.px, 20, 20, 200, 90, 3);
  EXPECT_FALSE(m.changed(0x00123456).empty());
  draw_line(m.px, 20, 20, 200, 90, 3);
  EXPECT_TRUE(m.changed(0x00123456).empty());
}

TEST(DiscPenLine, LinesOffThePictureAreClipped) {
  Machine m;
  // One line starts far outside and takes 16011 points to arrive, and another has its centre above
  // the picture so that only the lower part of the pen shows.
  const Segment cases[] = {
      {"from below the bottom edge", 100, -40, 140, 10},
      {"across the left edge", -30, 200, 20, 210},
      {"along the top, half off", 0, 401, 511, 401},
      {"from far away", -16000, -16000, 10, 10},
  };
  for (const Segment& s : cases) {
    SCOPED_TRACE(s.what);
    m.clear();
    m.count_visits();
    draw_line(m.px, s.x1, s.y1, s.x2, s.y2, 3);
    EXPECT_LE(m.most_visits(), 1u);
    EXPECT_EQ(m.changed(), discs_along(m, s, 3));
  }
}

}  // namespace
}  // namespace pictra
