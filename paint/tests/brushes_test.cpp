#include "paint/brushes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/arith.hpp"
#include "paint/random.hpp"
#include "paint/tests/pens_fixture.hpp"

namespace pictra {
namespace {

using testing::Machine;
using testing::Point;
using testing::PointSet;
using Visit = std::vector<Point>;

// The brushes' disc as its midpoint trace walks it, step by step in 32-bit
// integers with A = 20 and B = 14: the reference the shared trace must
// equal, order included.
Visit traced_visit(int x, int y, int r) {
  Visit out;
  const auto row = [&out, x](std::int32_t X, std::int32_t yy) {
    for (std::int32_t c = x - X; c <= x + X; ++c) out.push_back({c, yy});
  };
  if (r == 0) return {{x, y}};
  std::int32_t X = scale(r, 17, 20);
  std::int32_t Y = 0;
  const std::int32_t B = scale(17, 17, 20);
  const std::int32_t A = 20;
  std::int32_t dy = B >> 1;
  std::int32_t dx = X * A;
  std::int32_t e = dx >> 1;
  while (dy < dx) {
    row(X, y + Y);
    if (Y > 0) row(X, y - Y);
    ++Y;
    dy += B;
    e -= dy;
    if (e < 0) {
      --X;
      dx -= A;
      e += dx;
    }
  }
  e = dy - e;
  row(X, y + Y);
  row(X, y - Y);
  while (dx >= 0) {
    --X;
    e -= dx;
    if (e < 0) {
      e += dy;
      ++Y;
      row(X, y + Y);
      row(X, y - Y);
      dy += B;
    }
    dx -= A;
  }
  return out;
}

Visit visit(int x, int y, int r) {
  Visit out;
  disc_visit(x, y, r, 17, 20, [&out](int px, int py) { out.push_back({px, py}); });
  return out;
}

TEST(DiscVisit, FollowsTheMidpointTraceExactly) {
  EXPECT_EQ(scale(17, 17, 20), 14);
  for (int r = 0; r <= 60; ++r) {
    SCOPED_TRACE(r);
    ASSERT_EQ(visit(100, 200, r), traced_visit(100, 200, r));
  }
}

TEST(DiscVisit, CountsByRadiusEachPointOnce) {
  const std::map<int, std::size_t> counts = {{0, 1},    {1, 5},    {2, 13},   {3, 37},   {4, 37}, {5, 57},
                                             {10, 303}, {11, 303}, {16, 737}, {17, 737}};
  for (const auto& [r, n] : counts) {
    SCOPED_TRACE(r);
    const Visit v = visit(0, 0, r);
    EXPECT_EQ(v.size(), n);
    EXPECT_EQ(PointSet(v.begin(), v.end()).size(), v.size()) << "a point visited twice";
  }
  // Radius 1: the centre row left to right, then below before above.
  EXPECT_EQ(visit(5, 5, 1), (Visit{{4, 5}, {5, 5}, {6, 5}, {5, 6}, {5, 4}}));
}

TEST(DiscCopy, ThroughComplementChangesExactlyTheVisitedPointsOnce) {
  Machine m;
  MemoryImage source(80, 80, 0x00FFFFFF);
  m.px.source = &source.image();
  m.px.destination = m.px.screen_image;
  m.pipe.set_pipeline(test_code::kAlways, op_code::kXor);
  for (int r : {0, 1, 2, 5, 11, 17}) {
    SCOPED_TRACE(r);
    m.clear();
    disc_copy(m.px, DiscSource{40, 40, r}, 100, 150);
    const Visit v = visit(100, 150, r);
    // A point copied twice would have gone back to black.
    EXPECT_EQ(m.changed(), PointSet(v.begin(), v.end()));
  }
  // Clipped at the picture's corner, the copy still lays only the disc.
  m.clear();
  disc_copy(m.px, DiscSource{40, 40, 5}, 1, 1);
  PointSet inside;
  for (const Point& p : visit(1, 1, 5)) {
    if (p.first >= 0 && p.second >= 0) inside.insert(p);
  }
  EXPECT_EQ(m.changed(), inside);
}

TEST(Chalk, AtNoPressureOnlyFullRedGrainPaints) {
  std::uint16_t state = RandomState::kStart;
  const std::vector<std::uint32_t> grain = make_chalk_grain([&state] { return next_random_byte(state); });
  ASSERT_EQ(grain.size(), static_cast<std::size_t>(kGrainPixels));
  EXPECT_EQ(chalk_threshold(0), 1);
  EXPECT_EQ(chalk_threshold(31), 246);
  int full_red = 0;
  for (std::uint32_t g : grain) {
    const bool red = g == 0x00FF0000;
    full_red += red;
    EXPECT_EQ(chalk_paints(g, 1), red) << std::hex << g;
    // The random part never reaches full red: c x 255 >> 8 stops at 254.
    EXPECT_TRUE(red || g == 0 || ((g >> 16) & 0xFF) <= 254);
  }
  EXPECT_GE(full_red, 1);
  EXPECT_LE(full_red, kGrainSize);
}

TEST(Chalk, GrainLookupWrapsPointsLeftOfAndBelowThePicture) {
  // A dab at (2, 2) reaches below and left of the picture.
  for (int r : {2, 5, 17}) {
    disc_visit(2, 2, r, 17, 20, [](int x, int y) {
      const int i = grain_index(x, y, kGrainSize, kGrainSize);
      ASSERT_GE(i, 0);
      ASSERT_LT(i, kGrainPixels);
    });
  }
  EXPECT_EQ(grain_index(-1, -1, 20, 20), 19 * 20 + 19);
  EXPECT_EQ(grain_index(-21, 40, 20, 20), 19);
  // A cell grain tiles by its own width and height.
  EXPECT_EQ(grain_index(-1, -1, 7, 3), 2 * 7 + 6);
}

using Density = std::array<std::uint32_t, kAirbrushPixels>;

Density density(int r, int aspx, int aspy, int index) {
  Density d{};
  build_airbrush_density(d, r, aspx, aspy, index);
  return d;
}

std::uint32_t at(const Density& d, int x, int y) { return d[static_cast<std::size_t>(y * kAirbrushWidth + x)]; }

TEST(Airbrush, StepZeroIsEmptyAndTheTopStepPeaksAtTheCentre) {
  for (int r : {3, 10, 19}) {
    SCOPED_TRACE(r);
    const Density zero = density(r, 17, 20, 0);
    for (std::uint32_t p : zero) ASSERT_EQ(p, 0u);
    const AirbrushGeometry g = airbrush_geometry(r, 17, 20);
    EXPECT_EQ(at(density(r, 17, 20, 15), g.centre_x, g.centre_y), 255u);
  }
  EXPECT_EQ(airbrush_index(31), 15);
  EXPECT_EQ(airbrush_index(1), 0);
  EXPECT_EQ(airbrush_peak(15), 255);
  EXPECT_EQ(airbrush_peak(0), 0);
}

TEST(Airbrush, FallOffOfRadiusThree) {
  // Radius 3, 17 : 20: three columns each side, the fall-off (e = 255)
  // smoothed outward from the centre, left half mirrored.
  const Density d = density(3, 17, 20, 15);
  const AirbrushGeometry g = airbrush_geometry(3, 17, 20);
  ASSERT_EQ(g.centre_x, 3);
  ASSERT_EQ(g.centre_y, 3);
  const std::vector<std::vector<std::uint32_t>> rows = {
      {0, 117, 208, 255, 208, 117, 0},  // row offset 0
      {0, 96, 179, 227, 179, 96, 0},    // 1
      {0, 40, 93, 143, 93, 40, 0},      // 2
      {0, 0, 0, 0, 0, 0, 0},            // 3: outside
  };
  for (int j = 0; j < 4; ++j) {
    for (const int y : {3 + j, 3 - j}) {
      std::vector<std::uint32_t> row;
      for (int x = 0; x < 7; ++x) row.push_back(at(d, x, y));
      EXPECT_EQ(row, rows[static_cast<std::size_t>(j)]) << "row " << y;
    }
  }
}

TEST(Airbrush, WideAspectStaysInsideTheImage) {
  // aspx = 2 aspy: 38 columns at size 20 would leave the 62 columns; the
  // image holds the radius at 30 and centres on it.
  const AirbrushGeometry g = airbrush_geometry(19, 40, 20);
  EXPECT_EQ(g.columns, 30);
  EXPECT_EQ(g.centre_x, 30);
  EXPECT_LT(g.centre_x + g.columns, kAirbrushWidth);
  EXPECT_LT(g.centre_y + g.r, kAirbrushHeight);
  const Density d = density(19, 40, 20, 15);
  EXPECT_EQ(at(d, 30, 19), 255u);
  EXPECT_EQ(at(d, 0, 19), 0u);
}

TEST(CycleBrush, EqualNeighboursStillStepAndTheWalkEnds) {
  const std::vector<std::uint32_t> same = {0x00808080, 0x00808080};
  CycleWalk walk;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(next_cycle_colour(same, walk), 0x00808080u);
  EXPECT_EQ(walk.key, 0);
  // Black to white in 255 steps, then again from black.
  const std::vector<std::uint32_t> bw = {0x00000000, 0x00FFFFFF};
  walk = CycleWalk{};
  EXPECT_EQ(next_cycle_colour(bw, walk), 0x00000000u);
  EXPECT_EQ(next_cycle_colour(bw, walk), 0x00010101u);
  for (int i = 2; i < 255; ++i) next_cycle_colour(bw, walk);
  EXPECT_EQ(next_cycle_colour(bw, walk), 0x00000000u);
  // Three keys: the second segment starts on the middle key.
  const std::vector<std::uint32_t> three = {0x00000000, 0x00000002, 0x00000002};
  walk = CycleWalk{};
  std::vector<std::uint32_t> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(next_cycle_colour(three, walk));
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1, 2, 0}));
  EXPECT_EQ(next_cycle_colour({}, walk), 0u);
}

TEST(ColourMix, LevelAndTableRunFromTheSecondColourToTheCurrent) {
  EXPECT_EQ(mix_level(50), 255);
  EXPECT_EQ(mix_level(1), 5);
  const std::vector<std::uint32_t> t = mix_table(0x00000000, 0x00FF0000, 16);
  ASSERT_EQ(t.size(), 16u);
  EXPECT_EQ(t.front(), 0x00000000u);
  EXPECT_EQ(t.back(), 0x00FF0000u);
  EXPECT_EQ(t[5], 0x00550000u);
}

TEST(Symmetry, ImagesOfOneDabByType) {
  // Box centre (100, 50), dab at (110, 53): u = 10, v = 3.
  using P = pictra::Point;
  const std::vector<std::vector<P>> images = {
      {{110, 53}},
      {{110, 53}, {90, 53}},
      {{110, 53}, {110, 47}},
      {{110, 53}, {97, 40}},   // (cx + cy - y, cx + cy - x)
      {{110, 53}, {103, 60}},  // (y + cx - cy, x + cy - cx)
      {{110, 53}, {90, 53}, {110, 47}, {90, 47}},
      {{110, 53}, {97, 40}, {103, 60}, {90, 47}},
      {{110, 53}, {90, 53}, {110, 47}, {90, 47}, {97, 40}, {103, 60}, {97, 60}, {103, 40}},
  };
  for (int type = 0; type < 8; ++type) {
    SCOPED_TRACE(type);
    EXPECT_EQ(symmetry_images(type, 100, 50, 110, 53), images[static_cast<std::size_t>(type)]);
  }
  EXPECT_EQ(symmetry_images(9, 100, 50, 110, 53), images[0]);
  const std::vector<std::pair<Mirrors, int>> types = {
      {{}, 0},
      {{true, false, false, false}, 1},
      {{false, true, false, false}, 2},
      {{false, false, false, true}, 3},
      {{false, false, true, false}, 4},
      {{true, true, false, false}, 5},
      {{false, false, true, true}, 6},
      {{true, false, false, true}, 7},
      {{true, true, true, true}, 7},
  };
  for (const auto& [m, type] : types) EXPECT_EQ(symmetry_type(m), type);
}

}  // namespace
}  // namespace pictra
