/*
 * Checks the waits and the beep against a clock that the test sets itself.
 */
#include "core/timing.hpp"

#include <gtest/gtest.h>

#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

class TimingTest : public testing::PartsTest {};

TEST_F(TimingTest, ADelayTakesItsTimeAcrossTheMinuteAndBeyondIt) {
  struct Case {
    std::int32_t start;
    int n;
  };
  // Start times and waits in hundredths. 5950 + 300 crosses the minute's end at 6000, and 12345
  // lasts over two minutes, which one comparison within the minute could not measure.
  const Case cases[] = {{12 * 360000, 300}, {5950, 300}, {5999, 1}, {100, 0}, {3000, 6000}, {5990, 12345}};
  for (const Case& c : cases) {
    h.clock().set(c.start);
    delay(*ctx, c.n);
    const std::int32_t took = (h.clock().hundredths() - c.start + platform::kHundredthsPerDay) %
                              platform::kHundredthsPerDay;
    EXPECT_EQ(took, c.n) << c.start << " + " << c.n;
  }
}

TEST_F(TimingTest, ABeepSoundsForOneHundredth) {
  const std::int32_t start = h.clock().hundredths();
  beep(*ctx, 1000);
  EXPECT_EQ(h.platform().speaker->log(), (std::vector<platform::Tone>{{1000, 1}}));
  EXPECT_EQ(h.clock().hundredths() - start, 1);
}

}  // namespace
}  // namespace pictra
