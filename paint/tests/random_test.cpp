/*
 * Pins down the byte generator: its exact first run, the reset, and the rule for a zero byte. The
 * first test draws through a Context, which carries the state, so a second context begins its own
 * run. The second steps next_random_byte by hand through all 65536 states.
 */
#include "paint/random.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/context.hpp"
#include "platform/platform.hpp"

namespace pictra {
namespace {

std::vector<int> first_bytes(Context& ctx, int n) {
  std::vector<int> bytes;
  for (int i = 0; i < n; ++i) bytes.push_back(random_byte(ctx));
  return bytes;
}

TEST(RandomBytes, TheRunStartsAtStateFortyTwoAndResets) {
  platform::Platform platform;
  Context ctx{platform, {}};
  // State 42 steps to 42 * 8325 + 1 = 21971 modulo 65536, 0x55D3, and 0xD3 ^ 0x55 gives 134.
  const std::vector<int> start = {134, 86, 112, 62, 116, 42, 56, 223};
  EXPECT_EQ(first_bytes(ctx, 8), start);
  EXPECT_NE(first_bytes(ctx, 8), start);
  reset_random(ctx);
  EXPECT_EQ(first_bytes(ctx, 8), start);

  platform::Platform other;
  Context fresh{other, {}};
  EXPECT_EQ(first_bytes(fresh, 8), start);
}

TEST(RandomBytes, AZeroByteIsDrawnOnceMore) {
  // Every state whose next byte is 0 gives the byte after it instead, and
  // the state moves on twice.
  int zeros = 0;
  for (int s = 0; s < 65536; ++s) {
    std::uint16_t once = static_cast<std::uint16_t>(s * 8325 + 1);
    // The byte is 0 exactly when both halves of the state are equal.
    if (((once & 0xFF) ^ (once >> 8)) != 0) continue;
    ++zeros;
    std::uint16_t state = static_cast<std::uint16_t>(s);
    const std::uint16_t twice = static_cast<std::uint16_t>(once * 8325 + 1);
    EXPECT_EQ(next_random_byte(state), (twice & 0xFF) ^ (twice >> 8));
    EXPECT_EQ(state, twice);
  }
  EXPECT_GT(zeros, 0);
}

}  // namespace
}  // namespace pictra
