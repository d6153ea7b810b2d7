/*
 * Pins the exact results of the integer trigonometry: a sine table scaled to 32000, square roots,
 * sines, arc sines and vector directions. Several expected values differ slightly from true
 * mathematics, so more exact arithmetic would fail here. Angles are in hundredths of a degree or
 * in whole degrees, and 32767 marks an argument out of range. The direction tests need the
 * fixture's context, while the sine and root tests do not.
 */
#include "outline/trig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/context.hpp"
#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

TEST(Trig, TheTableHoldsTheRoundedDownSines) {
  EXPECT_EQ(kSineTable[30], 15999);
  EXPECT_EQ(kSineTable[90], 32000);
  EXPECT_EQ(kSineTable[91], 31995);
  for (int i = 0; i < 92; ++i) {
    // The formula gives 16000 for 30 degrees, but the table holds 15999, so this entry is checked
    // by itself above.
    if (i == 30) continue;
    EXPECT_EQ(kSineTable[static_cast<std::size_t>(i)],
              static_cast<int>(std::floor(32000 * std::sin(i * M_PI / 180) + 1e-9)))
        << i;
  }
}

TEST(Trig, SquareRootFollowsItsOwnIteration) {
  const struct {
    std::int64_t n;
    int root;
  } cases[] = {{0, 0},        {-5, 0},         {2, 2},       {6, 3},
               {8192, 91},    {20000, 141},    {2000000, 1414}, {1024000000, 32000},
               {2147483648LL, 46341}};
  // Neither rounding down nor rounding to nearest gives these roots: 6 has the root 2.45 and must
  // give 3, while 20000 has 141.42 and must give 141.
  for (const auto& c : cases) EXPECT_EQ(isqrt(c.n), c.root) << c.n;
  // Never further than 0.59 from the true root.
  for (std::int64_t n = 1; n < 200000; n += 7) {
    EXPECT_LE(std::abs(isqrt(n) - std::sqrt(static_cast<double>(n))), 0.59) << n;
  }
}

TEST(Trig, HypotenuseSumsInSixtyFourBits) {
  // The two squares sum to 2147483648, one more than a signed 32-bit integer holds.
  EXPECT_EQ(hypotenuse(-32768, -32768), 46341);
  EXPECT_EQ(hypotenuse(3, 4), 5);
  EXPECT_EQ(leg(5, 4), 3);
  // Here 16 - 25 is negative, and the result is 0.
  EXPECT_EQ(leg(4, 5), 0);
}

TEST(Trig, SinesAndArcSines) {
  const struct {
    int a;
    int sine;
  } hundredths[] = {{18001, 32767}, {-18001, 32767}, {3000, 15999}, {9000, 32000},
                    {-9000, -32000}, {0, 0}, {4550, 22823}, {18000, 0}};
  // 4550 lies halfway between the entries 22627 and 23018; the result follows that straight line,
  // not the true 22824.
  for (const auto& c : hundredths) EXPECT_EQ(isin100(c.a), c.sine) << c.a;
  EXPECT_EQ(icos100(0), 32000);
  EXPECT_EQ(icos100(18001), 32767);

  const struct {
    int a;
    int sine;
  } degrees[] = {{181, -558}, {-270, 32000}, {90, 32000}, {-90, -32000}, {270, -32000}, {30, 15999}, {360, 0}};
  for (const auto& c : degrees) EXPECT_EQ(isin_degrees(c.a), c.sine) << c.a;

  TrigState t;
  const struct {
    int v;
    int angle;
  } arcs[] = {{16000, 3000}, {31999, 8980}, {32000, 9000}, {-32000, -9000}, {0, 0}, {-16000, -3000},
              {32001, 32767}};
  for (const auto& c : arcs) EXPECT_EQ(iasin(t, c.v), c.angle) << c.v;
  EXPECT_EQ(iacos(t, 32000), 0);
  EXPECT_EQ(iacos(t, -32000), 18000);
  EXPECT_EQ(iacos(t, 32001), 32767);
}

class Arctangent : public testing::PartsTest {};

TEST_F(Arctangent, VectorsGiveTheirDirections) {
  const struct {
    int dx, dy, angle;
  } cases[] = {{0, 0, 0},       {1, 0, 0},        {0, 1, 9000},    {-1, 0, 18000},  {0, -1, -9000},
               {1, 1, 4517},    {100, 100, 4517}, {10, 10, 4501},  {3, 4, 5313},    {1000, 1, 6},
               {-1, -1, -13483}, {5, 12, 6738}};
  for (const auto& c : cases) EXPECT_EQ(iatan100(*ctx, c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
  const struct {
    int dx, dy, angle;
  } whole[] = {{1, 0, 0}, {0, 1, 90}, {1, 1, 45}, {3, 4, 54}, {-1, 0, 180}, {-1, -1, -135}, {5, 12, 68}};
  // Whole degrees are not the hundredths rounded: (3, 4) gives 5313 above but 54 here.
  for (const auto& c : whole) {
    EXPECT_EQ(iatan_degrees(*ctx, c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
    EXPECT_EQ(iatan_degrees_from_last(*ctx, c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
  }
  EXPECT_EQ(console(), "");
}

}  // namespace
}  // namespace pictra
