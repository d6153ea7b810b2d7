// --max-seconds: a headless run of a script that would play for hours ends
// after the seconds given, as Ctrl-X ends it, with exit status 124.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/context.hpp"
#include "core/program.hpp"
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
  const std::string ppm = (h.root() / "played.ppm").string();
  testing::RunResult r = h.run({"--headless", "--max-seconds", "300", "--snapshot", ppm, "LONG.ANM"});
  EXPECT_EQ(r.exit_code, kTimeLimitExit);
  // What played is kept, as Ctrl-X keeps it.
  EXPECT_TRUE(std::filesystem::exists(ppm));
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
    const Options o = parse_command_line({"--headless", "--max-seconds", bad, "SHORT.ANM"});
    EXPECT_EQ(o.command_line_error, "--max-seconds takes a whole number of seconds from 1 to 86400") << bad;
    EXPECT_EQ(o.max_seconds, 0) << bad;
  }
  EXPECT_EQ(parse_command_line({"--max-seconds", "86400"}).max_seconds, 86400);
}

}  // namespace
}  // namespace pictra
