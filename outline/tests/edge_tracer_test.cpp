/*
 * Draws small regions as text, traces their borders with EdgeTracer and compares the chain of
 * pixels, or the corners that simplify_chain leaves of it, with lists worked out by hand. A trace
 * starts from a given pixel, seeks sideways to the border and then follows it round until it
 * closes, finds no start or uses up its step budget. After a stop for the budget, run continues
 * the same trace. The helper trace covers the usual case, in which the border must close.
 */
#include "outline/edge_tracer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pictra {
namespace {

// A region drawn as text, the top row first ('#' inside); row 0 of the
// image is the last string.
struct Sketch {
  std::vector<std::string> rows;
  // Taken from the first string, so a sketch needs at least one row and all rows of equal length.
  int width() const { return static_cast<int>(rows.front().size()); }
  int height() const { return static_cast<int>(rows.size()); }
  RegionTest test() const {
    // Turns y over: in a sketch of eight rows, y = 3 reads string 8 - 1 - 3 = 4. The indices are
    // not checked, so callers must stay within width and height. The function holds a pointer to
    // the sketch, which must outlive it.
    return [this](int x, int y) { return rows[rows.size() - 1 - y][x] == '#'; };
  }
};

std::vector<ChainPoint> trace(const Sketch& s, int x, int y, Seek seek = Seek::kLeft,
                              TraceDirection dir = TraceDirection::kDown) {
  EdgeTracer t(s.test(), s.width(), s.height());
  // The budget is far above the length of these small borders, so a status other than kClosed
  // means a real failure. The test goes on after it and returns the chain as it stands.
  EXPECT_EQ(t.trace(x, y, seek, dir, 100000), EdgeTracer::Status::kClosed);
  return t.chain();
}

// Every step of a closed chain is one of the eight neighbours.
void expect_closed_8_connected(const std::vector<ChainPoint>& c) {
  for (std::size_t i = 0; i < c.size(); ++i) {
    const ChainPoint a = c[i];
    // The modulo compares the last pixel with the first as well. A chain of one pixel would be
    // compared with itself and fail, so this helper is not for isolated pixels.
    const ChainPoint b = c[(i + 1) % c.size()];
    EXPECT_LE(std::abs(a.x - b.x), 1) << i;
    EXPECT_LE(std::abs(a.y - b.y), 1) << i;
    EXPECT_FALSE(a == b) << i;
  }
}

const Sketch kRectangle{{
    "..............",
    "..##########..",
    "..##########..",
    "..##########..",
    "..##########..",
    "..##########..",
    "..##########..",
    "..............",
}};

TEST(EdgeTracer, RectangleIsItsBorderAndFourCorners) {
  const auto chain = trace(kRectangle, 7, 3);
  EXPECT_EQ(chain.size(), 28u);  // 2 x (10 + 6) - 4 border pixels
  // Seeking left along row 3 from column 7 ends at column 2, the last one inside.
  EXPECT_EQ(chain.front(), (ChainPoint{2, 3}));
  expect_closed_8_connected(chain);
  const auto corners = simplify_chain(chain);
  // The trace began in the middle of the left side, at (2, 3), and that start must not remain as a
  // corner.
  EXPECT_EQ(corners, (std::vector<ChainPoint>{{2, 1}, {11, 1}, {11, 6}, {2, 6}}));
}

TEST(EdgeTracer, SeekAndTraceDirections) {
  struct Case {
    Seek seek;
    TraceDirection dir;
    ChainPoint first;
    ChainPoint second;
  };
  const Case cases[] = {
      {Seek::kLeft, TraceDirection::kDown, {2, 3}, {2, 2}},
      {Seek::kLeft, TraceDirection::kUp, {2, 3}, {2, 4}},
      {Seek::kRight, TraceDirection::kDown, {11, 3}, {11, 2}},
      {Seek::kRight, TraceDirection::kUp, {11, 3}, {11, 4}},
  };
  for (const Case& c : cases) {
    // The seek picks the side, column 2 or 11, and the direction picks whether the second pixel
    // lies one row below or above the first.
    const auto chain = trace(kRectangle, 6, 3, c.seek, c.dir);
    ASSERT_EQ(chain.size(), 28u);
    EXPECT_EQ(chain[0], c.first);
    EXPECT_EQ(chain[1], c.second);
  }
}

TEST(EdgeTracer, OneFromTheRegionIsNotStarted) {
  EdgeTracer t(kRectangle.test(), kRectangle.width(), kRectangle.height());
  EXPECT_EQ(t.trace(0, 0, Seek::kLeft, TraceDirection::kDown, 1000), EdgeTracer::Status::kNoStart);
  // This start lies outside the picture itself. It has to be turned away before the region is
  // asked, since the sketch does not check its indices.
  EXPECT_EQ(t.trace(-1, 3, Seek::kLeft, TraceDirection::kDown, 1000), EdgeTracer::Status::kNoStart);
}

TEST(EdgeTracer, IsolatedPixelAndThinLine) {
  const Sketch dot{{"...", ".#.", "..."}};
  EXPECT_EQ(trace(dot, 1, 1), (std::vector<ChainPoint>{{1, 1}}));
  const Sketch line{{".......", ".#####.", "......."}};
  const auto chain = trace(line, 3, 1);
  // The two ends occur once and the three pixels between them twice: 2 + 2 x 3 = 8.
  EXPECT_EQ(chain.size(), 8u);  // out along the line and back
  EXPECT_EQ(simplify_chain(chain), (std::vector<ChainPoint>{{1, 1}, {5, 1}}));
}

TEST(EdgeTracer, ARegionFillingThePictureEndsAtItsEdges) {
  const Sketch all{{"#####", "#####", "#####", "#####"}};
  const auto chain = trace(all, 2, 2);
  // 2 x (5 + 4) - 4 border pixels, found without any outside pixel to stop at.
  EXPECT_EQ(chain.size(), 14u);
  EXPECT_EQ(simplify_chain(chain), (std::vector<ChainPoint>{{0, 0}, {4, 0}, {4, 3}, {0, 3}}));
}

TEST(EdgeTracer, BudgetStopsAndGoesOn) {
  EdgeTracer whole(kRectangle.test(), kRectangle.width(), kRectangle.height());
  ASSERT_EQ(whole.trace(7, 3, Seek::kLeft, TraceDirection::kDown, 100000), EdgeTracer::Status::kClosed);
  EdgeTracer t(kRectangle.test(), kRectangle.width(), kRectangle.height());
  EXPECT_EQ(t.trace(7, 3, Seek::kLeft, TraceDirection::kDown, 10), EdgeTracer::Status::kBudget);
  EXPECT_EQ(t.steps(), 10);
  // The five steps come on top of the first ten, and 15 is still short of the 28 pixels of this
  // border.
  EXPECT_EQ(t.run(5), EdgeTracer::Status::kBudget);
  EXPECT_EQ(t.run(1000), EdgeTracer::Status::kClosed);
  // Being interrupted twice must not change the path, so the chain has to equal the one traced in
  // a single call.
  EXPECT_EQ(t.chain(), whole.chain());
}

TEST(EdgeTracer, SpikeTipSurvivesSimplification) {
  const Sketch spiked{{
      "..........",
      ".....#....",
      ".....#....",
      ".########.",
      ".########.",
      ".########.",
      "..........",
  }};
  const auto chain = trace(spiked, 4, 2);
  expect_closed_8_connected(chain);
  const auto corners = simplify_chain(chain);
  // The four corners, then up the spike from its foot to the tip and back.
  EXPECT_EQ(corners, (std::vector<ChainPoint>{{1, 1}, {8, 1}, {8, 3}, {6, 3}, {5, 4}, {5, 5}, {5, 4}, {4, 3}, {1, 3}}));
}

TEST(EdgeTracer, StaircasesBecomeDiagonals) {
  // A triangle whose slanting side climbs one row every two columns.
  const Sketch wedge{{
      "...........#",
      ".........###",
      ".......#####",
      ".....#######",
      "...#########",
      ".###########",
  }};
  // The slanting side from (11, 5) back to (1, 0) falls 5 rows over 10 columns, and none of its
  // steps may remain as a corner.
  const auto corners = simplify_chain(trace(wedge, 6, 0));
  EXPECT_EQ(corners, (std::vector<ChainPoint>{{1, 0}, {11, 0}, {11, 5}})) << corners.size();
  // A single step on a flat edge is kept as a step.
  const Sketch step{{
      "..........",
      "......###.",
      ".########.",
      ".########.",
  }};
  // The chain changes direction at (1, 0), (8, 0), (8, 2), (6, 2), (5, 1) and (1, 1), and all six
  // remain.
  EXPECT_EQ(simplify_chain(trace(step, 3, 0)).size(), 6u);
}

TEST(EdgeTracer, StraightCornerRemovalKeepsReversals) {
  EXPECT_EQ(remove_straight_corners({{0, 0}, {5, 0}, {9, 0}, {9, 4}}),
            (std::vector<ChainPoint>{{0, 0}, {9, 0}, {9, 4}}));
  // The point (3, 0) lies on one line with its neighbours, but the path turns back there. Dropping
  // it would lose the whole excursion, whereas (5, 0) above is passed straight through.
  EXPECT_EQ(remove_straight_corners({{0, 0}, {3, 0}, {0, 0}, {0, 3}}),
            (std::vector<ChainPoint>{{0, 0}, {3, 0}, {0, 0}, {0, 3}}));
}

}  // namespace
}  // namespace pictra
