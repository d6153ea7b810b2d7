#include "outline/scanline_fill.hpp"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "outline/tests/polygons.hpp"

namespace pictra {
namespace {

using testing_polygons::Polygon;

TEST(ScanlineFill, SmoothEdgeWeights) {
  const int cases[][3] = {{1, 2, 75}, {1, 4, 44}, {3, 4, 94}, {0, 1, 0}, {1, 1, 100}, {64, 128, 75}};
  for (const auto& c : cases) EXPECT_EQ(smooth_edge_weight(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

// What a fill hands its functions: the coverage of each edge pixel (in
// 128ths) and the span pixels, with the number of odd rows.
struct Filled {
  std::map<std::pair<int, int>, int> coverage;
  int odd_rows = 0;
  double area() const {
    double a = 0;
    for (const auto& [at, c] : coverage) a += c / 128.0;
    return a;
  }
};

Filled fill(Polygon& p) {
  Filled out;
  ScanlineFunctions f;
  f.edge_pixel = [&](int x, int y, int n, int d) { out.coverage[{x, y}] += n * 128 / d; };
  f.span = [&](int x1, int y, int x2) {
    for (int x = x1; x <= x2; ++x) out.coverage[{x, y}] += 128;
  };
  f.odd_edges = [&] { ++out.odd_rows; };
  scanline_fill(p.header(), f);
  return out;
}

TEST(ScanlineFill, AreasAreTheEvenOddAreas) {
  std::vector<Polygon> polygons;
  polygons.push_back(Polygon({{{40, 30}, {300, 80}, {120, 260}}}));
  polygons.push_back(Polygon({{{200, 50}, {300, 150}, {200, 250}, {100, 150}}}));
  polygons.push_back(testing_polygons::star(256, 200, 150, 5, 2));
  polygons.push_back(testing_polygons::ring(250, 200, 120, 60, 32, true));
  for (Polygon& p : polygons) {
    const Filled f = fill(p);
    const double expected = p.even_odd_area();
    EXPECT_NEAR(f.area(), expected, expected * 0.01 + 2 * p.contours()[0].size());
    EXPECT_EQ(f.odd_rows, 0);
  }
}

TEST(ScanlineFill, CrossingEdgesAreReorderedNotReported) {
  //  30 +---+      a bow tie: its two edges from the left corners cross
  //      \ /       at (20, 20)
  //       X
  //      / \       .
  //  10 +---+
  //    10   30
  Polygon bow({{{10, 10}, {30, 30}, {10, 30}, {30, 10}}});
  const Filled f = fill(bow);
  EXPECT_EQ(f.odd_rows, 0);
  EXPECT_EQ(f.coverage.count({20, 12}), 1u);  // the lower triangle
  EXPECT_EQ(f.coverage.count({20, 28}), 1u);  // the upper triangle
  EXPECT_EQ(f.coverage.count({12, 20}), 0u);  // not the sides
  EXPECT_NEAR(f.area(), 200, 20);
}

TEST(ScanlineFill, HorizontalEdgesAndAnEmptyPolygonFillNothingWrong) {
  Polygon flat({{{10, 10}, {90, 10}}});
  EXPECT_TRUE(fill(flat).coverage.empty());
  Polygon none({});
  EXPECT_TRUE(fill(none).coverage.empty());
}

}  // namespace
}  // namespace pictra
