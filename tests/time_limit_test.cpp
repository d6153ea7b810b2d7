// --max-seconds: a headless run of a script that would play for hours ends
// after the seconds given, as Ctrl-X ends it, with exit status 124.
#include <gtest/gtest.h>

#include <string>

#include "core/context.hpp"
#include "core/timing.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

// Three nested loops of 240 around a pause of 59 seconds: years of playback.
const char kEndless[] =
    "\nanmlup -1 -1 \n*nr 240 \nanmlup -1 -1 \n*nr 240 \nanmlup -1 -1 \n*nr 240 "
    "\nanmpse -1 -1 \n*nr 59 \nanmelp -1 -1 \nanmelp -1 -1 \nanmelp -1 -1 \nendanm -1 -1 ";

TEST(TimeLimit, AHeadlessRunEndsAfterItsSecondsOfPlayback) {
  testing::Harness h;
  h.write_data_file("LONG.ANM", kEndless);
  const std::int32_t start = h.clock().hundredths();
  std::int32_t end = start;
  h.at_end = [&end](Context& ctx) { end = ctx.platform.clock->hundredths(); };
  testing::RunResult r = h.run({"--headless", "--max-seconds", "300", "LONG.ANM"});
  EXPECT_EQ(r.exit_code, kTimeLimitExit);
  EXPECT_NE(r.console.find("Stopped after 300 seconds of playback"), std::string::npos) << r.console;
  // Ended within a pause's length of the limit (the harness's clock moves
  // only while the program waits).
  EXPECT_GE(end - start, 300 * 100);
  EXPECT_LE(end - start, (300 + 59) * 100 + 100);
}

TEST(TimeLimit, AScriptThatEndsInTimeEndsAsUsualAndBadValuesAreRefused) {
  testing::Harness h;
  h.write_data_file("SHORT.ANM", "\nanmpse -1 -1 \n*nr 2 \nendanm -1 -1 ");
  testing::RunResult r = h.run({"--headless", "--max-seconds", "60", "SHORT.ANM"});
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(r.console.find("Stopped after"), std::string::npos) << r.console;

  for (const char* bad : {"0", "-5", "ten", "86401", ""}) {
    testing::RunResult refused = h.run({"--headless", "--max-seconds", bad, "SHORT.ANM"});
    EXPECT_EQ(refused.exit_code, 1) << bad;
    EXPECT_NE(refused.console.find("--max-seconds takes a whole number"), std::string::npos) << bad;
  }
}

}  // namespace
}  // namespace pictra
