// The fill kernels the cell tools share: the random bytes and the dither,
// the fading copy's projection and percentages, and the ring rule.
#include "image/fill.hpp"
#include "paint/random.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pictra {
namespace {

TEST(RandomBytes, FollowTheGeneratorAndNeverGiveAFirstZero) {
  std::uint16_t state = 42;
  // 42 x 8325 + 1 = 0x555D3 -> 0x55D3: 0xD3 ^ 0x55.
  EXPECT_EQ(next_random_byte(state), 0xD3 ^ 0x55);
  EXPECT_EQ(state, 0x55D3);
  // A state whose next byte is 0 (0x0101 x 8325 + 1 wraps to 0x2626).
  std::uint16_t zero = 0;
  // Looks for a state whose successor has two equal bytes, since the random byte is their
  // exclusive or and would be 0. Trying all 65536 states finds the first such one without relying
  // on a worked-out number.
  for (std::uint32_t s = 0; s < 65536; ++s) {
    const std::uint16_t n = static_cast<std::uint16_t>(s * 8325u + 1u);
    if ((n & 0xFF) == (n >> 8)) {
      zero = static_cast<std::uint16_t>(s);
      break;
    }
  }
  std::uint16_t twice = zero;
  const std::uint16_t first = static_cast<std::uint16_t>(twice * 8325u + 1u);
  const std::uint16_t second = static_cast<std::uint16_t>(first * 8325u + 1u);
  // A first byte of 0 is thrown away and the generator steps once more, so the result comes from
  // the second successor.
  EXPECT_EQ(next_random_byte(twice), (second & 0xFF) ^ (second >> 8));
  EXPECT_EQ(twice, second) << "the state advanced twice";
}

TEST(Dither, MakesUpTheRemainderAboutAsOftenAsItStandsFor) {
  std::uint16_t state = 42;
  // Without the dither the remainder 3 of 4 is dropped and the value stays 7.
  EXPECT_EQ(dithered(7, 3, 4, false, state), 7);
  EXPECT_EQ(state, 42) << "without the dither no byte is drawn";
  int ups = 0;
  for (int k = 0; k < 1000; ++k) ups += dithered(7, 0, 4, true, state) - 7;
  EXPECT_EQ(ups, 0) << "no remainder, no step";
  // A remainder of 1 out of 4 should step up about 250 times in 1000; the limits of 150 and 350
  // leave room for chance. `ups` goes on from the loop before, which left it at 0.
  for (int k = 0; k < 1000; ++k) ups += dithered(7, 1, 4, true, state) - 7;
  EXPECT_GT(ups, 150);
  EXPECT_LT(ups, 350) << "a quarter of the time, about";
}

TEST(FadeProjection, RunsFromTheLinesStartSide) {
  // `extent` is the length of the box along the line. On the diagonal a box of 20 by 20 measures
  // 20 x 1.414 = 28.3, which gives 28.
  struct Case {
    const char* what;
    int ax, ay, bx, by;
    int at_low_left, at_high_right, extent;
  };
  // The box (10, 20) - (30, 40); the pixel aspect 1 : 1.
  const Case cases[] = {
      {"left to right", 0, 0, 5, 0, 0, 20, 20},
      {"right to left", 5, 0, 0, 0, 20, 0, 20},
      {"upwards", 0, 0, 0, 9, 0, 20, 20},
      {"downwards", 0, 9, 0, 0, 20, 0, 20},
      {"up and right", 0, 0, 10, 10, 0, 28, 28},
      {"down and left", 10, 10, 0, 0, 28, 0, 28},
  };
  for (const Case& c : cases) {
    const FadeProjection p(10, 20, 30, 40, c.ax, c.ay, c.bx, c.by, 1, 1);
    EXPECT_EQ(p.position(10, 20), c.at_low_left) << c.what;
    EXPECT_EQ(p.position(30, 40), c.at_high_right) << c.what;
    EXPECT_EQ(p.extent(), c.extent) << c.what;
  }
  // Columns count in rows by the aspect: 20 columns at 17 : 20 are 24 rows.
  EXPECT_EQ(FadeProjection(10, 20, 30, 40, 0, 0, 9, 0, 17, 20).extent(), 20) << "a horizontal line counts columns";
  // Counted in rows, the line is 20 by 1 and the box 24 by 20, so the extent is (24 x 20 + 20 x 1)
  // / sqrt(401) = 24.97, which gives 25.
  EXPECT_EQ(FadeProjection(10, 20, 30, 40, 0, 0, 17, 1, 17, 20).extent(), 25);
}

TEST(FadePercentage, FallsFromFullToNothing) {
  struct Case {
    int m, g;
    bool xparent;
    int transparency;
    int percent;
  };
  // The result is full x (g - m) / g, where full is 100 or, when transparent, 100 less the
  // transparency: 1 of 20 gives 95, and 0 of 20 at 30 gives 70. Positions outside 0 to g are held
  // at the ends, and g = 0 counts as full.
  const Case cases[] = {
      {0, 20, false, 0, 100}, {20, 20, false, 0, 0},  {10, 20, false, 0, 50}, {1, 20, false, 0, 95}, {0, 20, true, 30, 70},
      {20, 20, true, 30, 0},  {0, 0, false, 0, 100},  {25, 20, false, 0, 0},  {-3, 20, false, 0, 100},
  };
  for (const Case& c : cases) {
    std::uint16_t state = 42;
    EXPECT_EQ(fade_percentage(c.m, c.g, c.xparent, c.transparency, false, state), c.percent)
        << c.m << " of " << c.g << (c.xparent ? " transparent " : " ") << c.transparency;
  }
}

TEST(EllipseRing, TheLargerSemiAxisOnTheEllipse) {
  struct Case {
    int dx, dy, a, b, t;
  };
  // The offset along the shorter axis is scaled up to the longer one: (15, 8) on 20 by 10 gives
  // sqrt(15 x 15 + 16 x 16) = 21.9, so 22. An ellipse of no size gives 0 and no division by zero.
  const Case cases[] = {
      {0, 0, 20, 10, 0},  {20, 0, 20, 10, 20}, {0, 10, 20, 10, 20}, {0, 5, 20, 10, 10},
      {10, 0, 20, 10, 10}, {-20, 0, 20, 10, 20}, {15, 8, 20, 10, 22}, {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ellipse_ring(c.dx, c.dy, c.a, c.b), c.t) << c.dx << "," << c.dy;
}

TEST(EllipticalPercentage, FullInsideThenDownToTheEdge) {
  struct Case {
    int t, r, p, full, percent;
  };
  // With r = 20 and p = 50 the inner half, up to ring 10, is full; ring 15 is midway through the
  // rest and gives 50, and ring 20 or beyond gives 0. With p = 100 even ring 19 keeps the full
  // value.
  const Case cases[] = {
      {0, 20, 50, 100, 100}, {9, 20, 50, 100, 100}, {10, 20, 50, 100, 100}, {15, 20, 50, 100, 50},
      {20, 20, 50, 100, 0},  {21, 20, 50, 100, 0},  {0, 20, 100, 70, 70},  {19, 20, 100, 70, 70},
      {0, 20, 1, 100, 100},
  };
  for (const Case& c : cases) {
    std::uint16_t state = 42;
    EXPECT_EQ(elliptical_percentage(c.t, c.r, c.p, c.full, false, state), c.percent) << c.t << " " << c.p;
  }
}

}  // namespace
}  // namespace pictra
