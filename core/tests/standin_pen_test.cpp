// The stand-in pen's mapping and its inverse, which the window's mouse uses
// to place the pen exactly.
#include <gtest/gtest.h>

#include "core/standins.hpp"
#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

class StandinPenTest : public testing::PartsTest {};

TEST_F(StandinPenTest, TheInverseMapsBackToEveryPointOfThePicture) {
  std::vector<std::pair<int, int>> points;
  for (int x = 0; x < 512; x += 7) points.push_back({x, (x * 3) % 400});
  points.push_back({511, 399});
  points.push_back({0, 0});
  for (auto [x, y] : points) {
    int rx = 0, ry = 0;
    raw_for_picture(*ctx, x, y, rx, ry);
    tablet->samples.push_back({1, rx, ry});
    ASSERT_EQ(read_pen(*ctx), 1);
    EXPECT_EQ(ctx->get<StandinPen>().x, x) << x << "," << y;
    EXPECT_EQ(ctx->get<StandinPen>().y, y) << x << "," << y;
  }
}

}  // namespace
}  // namespace pictra
