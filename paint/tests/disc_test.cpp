/*
 * Checks how a radius and a pixel aspect become a disc. Half widths per row are tested as numbers
 * first, then expanded into point sets, and those sets are the reference for what fill_disc paints
 * on a Machine. The expected sets assume the 17:20 aspect the Machine starts with, so a different
 * start aspect would break the comparison.
 */
#include "paint/disc.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/tests/pens_fixture.hpp"

namespace pictra {
namespace {

using testing::Machine;
using testing::PointSet;

PointSet disc_points(int r, int aspx, int aspy) {
  PointSet set;
  for_each_disc_row(disc_half_widths(r, aspx, aspy), [&](int dy, int w) {
    for (int x = -w; x <= w; ++x) set.insert({x, dy});
  });
  return set;
}

TEST(Disc, SmallDiscsWithTheStartAspect) {
  // Radius 1: the centre row of three and the points above and below.
  EXPECT_EQ(disc_points(0, 17, 20), (PointSet{{0, 0}}));
  EXPECT_EQ(disc_points(1, 17, 20), (PointSet{{-1, 0}, {0, 0}, {1, 0}, {0, 1}, {0, -1}}));
  // The index is the distance from the centre row, so {2, 1, 0} is five rows of 5, 3, 3, 1 and 1
  // pixels.
  EXPECT_EQ(disc_half_widths(2, 17, 20), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(disc_half_widths(7, 17, 20), (std::vector<int>{6, 6, 6, 5, 4, 3, 2, 1}));
  // The trace rounds some radii onto the next smaller disc.
  for (int r : {3, 10, 16}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(disc_points(r, 17, 20), disc_points(r + 1, 17, 20));
  }
}

TEST(Disc, RowsShrinkOutwardAndStayNearTheEllipse) {
  const int aspects[][2] = {{17, 20}, {1, 1}, {20, 17}, {1024, 1204}, {2048, 1024}, {1, 2}, {2, 1}, {3, 4}};
  for (const auto& a : aspects) {
    for (int r = 0; r <= 60; ++r) {
      SCOPED_TRACE(std::to_string(a[0]) + ":" + std::to_string(a[1]) + " radius " + std::to_string(r));
      const std::vector<int> w = disc_half_widths(r, a[0], a[1]);
      ASSERT_FALSE(w.empty());
      const int rows = static_cast<int>(w.size()) - 1;
      EXPECT_LE(std::abs(rows - r), 1);
      for (std::size_t k = 1; k < w.size(); ++k) EXPECT_LE(w[k], w[k - 1]);
      EXPECT_GE(w.back(), 0);
      // The centre row reaches the aspect-corrected radius.
      EXPECT_LE(std::abs(w.front() - r * a[0] / a[1]), 1);
    }
  }
}

TEST(Disc, UnusableAspectNumbersCountAsSquarePixels) {
  for (int r : {0, 1, 5, 12}) {
    EXPECT_EQ(disc_half_widths(r, 0, 20), disc_half_widths(r, 1, 1));
    // One bad number discards the whole pair: 17 is not kept when the other is -3.
    EXPECT_EQ(disc_half_widths(r, 17, -3), disc_half_widths(r, 1, 1));
  }
}

TEST(Disc, FillPaintsEveryRowOnceThroughThePipeline) {
  Machine m;
  for (int r : {0, 1, 2, 5, 9, 34}) {
    SCOPED_TRACE(r);
    m.clear();
    m.count_visits();
    fill_disc(m.px, 100, 100, r);
    // A point set hides repeats, so only the visit count shows a pixel painted twice.
    EXPECT_EQ(m.most_visits(), 1u);
    PointSet expected;
    for (const auto& p : disc_points(r, 17, 20)) expected.insert({p.first + 100, p.second + 100});
    EXPECT_EQ(m.changed(), expected);
  }
}

TEST(Disc, FollowsThePixelStatesAspect) {
  Machine m;
  m.px.aspx = 1;
  m.px.aspy = 1;
  m.clear();
  m.paint_normal(0x00FFFFFF);
  // At 17:20 a radius of 10 would reach only about 8 pixels sideways; square pixels give 10 both
  // ways.
  fill_disc(m.px, 50, 50, 10);
  EXPECT_EQ(m.at(40, 50), 0x00FFFFFFu);
  EXPECT_EQ(m.at(60, 50), 0x00FFFFFFu);
  EXPECT_EQ(m.at(61, 50), 0u);
  EXPECT_EQ(m.at(50, 60), 0x00FFFFFFu);
  EXPECT_EQ(m.at(50, 61), 0u);
}

TEST(Disc, ClippedAtThePictureEdges) {
  Machine m;
  m.clear();
  m.count_visits();
  // Both centres are corner pixels, so most of each disc falls outside.
  fill_disc(m.px, 0, 0, 6);
  fill_disc(m.px, 511, 399, 6);
  EXPECT_EQ(m.most_visits(), 1u);
  EXPECT_EQ(m.at(0, 0), 1u);
  EXPECT_EQ(m.at(511, 399), 1u);
}

}  // namespace
}  // namespace pictra
