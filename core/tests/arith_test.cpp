/*
 * Pins the rounding, saturation and sign rules of the integer helpers with worked operands. A zero
 * divisor or a quotient too wide for the result gives a value of magnitude 32767 instead of a
 * trap.
 */
#include "core/arith.hpp"

#include <gtest/gtest.h>

namespace pictra {
namespace {

struct ScaleCase {
  int a, b, c, want;
};

TEST(Scale, RoundsHalvesAwayFromZeroWithTheSignOfAllThree) {
  const ScaleCase cases[] = {
      {255, 50, 100, 128},     // 127.5 rounds up
      {-255, 50, 100, -128},   // and down when negative
      {255, -50, 100, -128},
      {255, 50, -100, -128},
      {-255, -50, 100, 128},
      {-255, 50, -100, 128},
      {-255, -50, -100, -128},
      {60, 128, 255, 30},      // 30.12
      {5, 1, 2, 3},            // 2.5
      {3, 1, 2, 2},            // 1.5
      {1, 1, 3, 0},            // 0.33
      {2, 1, 3, 1},            // 0.67
      {0, 7, 3, 0},
      {10, 10, 0, 32767},      // c = 0: the sign of a x b
      {-10, 10, 0, -32767},
      {-10, -10, 0, 32767},
      {0, 10, 0, 32767},
      {30000, 30000, 1, 32767},  // quotient too big for 16 bits
      {32767, 1, 1, 32767},
      {-32767, 1, 1, -32767},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scale(c.a, c.b, c.c), c.want) << c.a << " x " << c.b << " / " << c.c;
  }
}

TEST(DivisionRule, ZeroOrOverflowGives32767AndNoRemainder) {
  struct Case {
    std::int32_t a, b;
    int q, r;
  };
  // The limit applies to the quotient, not the operands: 65534 / 2 = 32767 and -65536 / 2 = -32768
  // both just fit 16 bits.
  const Case cases16[] = {
      {7, 2, 3, 1},   {-7, 2, -3, -1}, {7, -2, -3, 1}, {7, 0, 32767, 0},
      {0, 0, 32767, 0}, {70000, 2, 32767, 0},  // 35000 does not fit 16 bits
      {65534, 2, 32767, 0}, {65534, -2, -32767, 0}, {-65536, 2, -32768, 0},
  };
  for (const auto& c : cases16) {
    EXPECT_EQ(div16(c.a, c.b), c.q) << c.a << " / " << c.b;
    EXPECT_EQ(mod16(c.a, c.b), c.r) << c.a << " % " << c.b;
  }
  EXPECT_EQ(div32(7, 0), 32767);
  EXPECT_EQ(mod32(7, 0), 0);
  // 2^40 / 2 = 2^39 does not fit 32 bits, and the fallback is still 32767, not the largest 32-bit
  // number.
  EXPECT_EQ(div32(INT64_C(1) << 40, 2), 32767);
  EXPECT_EQ(div32(-70000, 2), -35000);
  EXPECT_EQ(mod32(-70001, 2), -1);
  // The true quotient, 2^63, does not fit 64 bits either; a plain C++ division of this pair is
  // undefined.
  EXPECT_EQ(div32(INT64_MIN, -1), 32767);
}

TEST(DivisionRule, TruncatingScaleKeepsTheRemainder) {
  EXPECT_EQ(scale_trunc(7, 3, 4).quotient, 5);
  EXPECT_EQ(scale_trunc(7, 3, 4).remainder, 1);
  // The remainder follows the sign of the product, so that -5 x 4 + -1 gives back -21.
  EXPECT_EQ(scale_trunc(-7, 3, 4).quotient, -5);
  EXPECT_EQ(scale_trunc(-7, 3, 4).remainder, -1);
  EXPECT_EQ(scale_trunc(7, 3, 0).quotient, 32767);
  EXPECT_EQ(scale_trunc(30000, 30000, 1).quotient, 32767);
}

TEST(Aspect, ConvertsLengthsWithTheScaledRounding) {
  EXPECT_EQ(aspect_x(20, 17, 20), 17);
  EXPECT_EQ(aspect_x(10, 17, 20), 9);   // 8.5 rounds up
  EXPECT_EQ(aspect_x(-10, 17, 20), -9);
  // The inverse of aspect_x: 17 x 20 / 17 = 20.
  EXPECT_EQ(aspect_y(17, 17, 20), 20);
  EXPECT_EQ(aspect_y(5, 0, 20), 32767);  // a zero aspect takes the division rule
}

// Where % gives -1 for -6 and 5, the wrapped result is -1 + 5 = 4. A negative modulus counts by
// its size, and a modulus of 0 gives 0, not 32767.
TEST(WrapMod, IsATrueModulo) {
  EXPECT_EQ(wrap_mod(7, 5), 2);
  EXPECT_EQ(wrap_mod(-1, 5), 4);
  EXPECT_EQ(wrap_mod(-5, 5), 0);
  EXPECT_EQ(wrap_mod(-6, 5), 4);
  EXPECT_EQ(wrap_mod(100001, 2), 1);
  EXPECT_EQ(wrap_mod(3, 0), 0);
  EXPECT_EQ(wrap_mod(-1, -5), 4);
}

}  // namespace
}  // namespace pictra
