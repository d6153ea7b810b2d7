// The palette window through the whole program: a recorded run shows the
// window with F4, picks the current colour from a mixing cell, edits the
// colour run, fills the mixing area, picks from the fill and paints; a
// fresh run plays the script back headless to the same picture and run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/script.hpp"
#include "paint/colour.hpp"
#include "paint/colour_run.hpp"
#include "platform/dos.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

struct Seen {
  std::vector<std::uint32_t> run;
  std::uint32_t current = 0;
};

TEST(PaletteWindowRun, ARecordedPaletteSessionPlaysBackToTheSamePictureAndRun) {
  testing::Harness h;
  Seen seen;
  const auto look = [&seen](Context& ctx) {
    const ColourRun& run = ctx.get<ColourRun>();
    seen.run.assign(run.colours().begin(), run.colours().end());
    seen.current = ctx.get<ColourState>().current;
  };
  h.before_start = [](Context& ctx) {
    start_recording(ctx, ctx.platform.dos.open("REC.ANM", platform::OpenMode::kCreateRW));
  };
  h.at_end = look;
  // The window stands at (0, 0): the mixing area's cell (3, 2) holds
  // (43, 44), cell (5, 1) (67, 32), cell (1, 0) (19, 20); the current
  // colour's swatch (21, 71), the run strip (50, 6) and its OK button
  // (180, 6), the fill button (126, 18).
  const std::string replay =
      "key f4\n"
      "press-pic 21 71\n"   // the current colour ...
      "press-pic 43 44\n"   // ... from a mixing cell
      "press-pic 300 200\n" // a dot with the pen; the window goes
      "key f4\n"
      "press-pic 50 6\n"    // the run strip: edit the run
      "press-pic 43 44\n"   // three colours in
      "press-pic 67 32\n"
      "press-pic 300 300\n"
      "press-pic 180 6\n"   // OK
      "press-pic 126 18\n"  // fill the mixing area ...
      "press-pic 19 20\n"   // ... with a grey of the grid
      "press-pic 21 71\n"   // the current colour from the filled area
      "press-pic 85 55\n"
      "press-pic 320 200\n" // a second dot
      "idle 2\n";
  const testing::RunResult recorded = h.run({"--headless", "--replay", h.write_replay(replay)});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  const Seen first = seen;
  const std::string script = h.read_data_file("REC.ANM");
  EXPECT_NE(script.find("\nusrcol -1 -1 \n*anmb 43 44 "), std::string::npos) << script;
  EXPECT_NE(script.find("\npalgrd -1 -1 \n*cs 3 "), std::string::npos) << script;
  EXPECT_NE(script.find("\npalclr -1 -1 "), std::string::npos) << script;
  ASSERT_EQ(first.run.size(), 3u);
  EXPECT_EQ(first.run[2], 0u) << "the black picture went in last";
  EXPECT_NE(first.run[0], 0x00FFFFFFu) << "the pick changed the start colour";
  EXPECT_EQ(recorded.pixel(300, 200), first.run[0]) << "the first dot in the picked cell's colour";
  EXPECT_EQ(recorded.pixel(320, 200), first.current) << "the second in the fill's";
  EXPECT_EQ(first.current & 0xFF, (first.current >> 8) & 0xFF) << "a grey";
  EXPECT_NE(first.current, first.run[0]);

  seen = Seen{};
  h.before_start = {};
  const testing::RunResult played = h.run({"--headless", "REC.ANM"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_TRUE(played.frame == recorded.frame) << "the same frame memory";
  EXPECT_EQ(seen.run, first.run);
  EXPECT_EQ(seen.current, first.current);
}

TEST(PaletteWindowRun, WithoutMemoryForTheWindowTheStartEnds) {
  testing::Harness h;
  h.platform().ems.reset();
  h.platform().conventional_budget = 20 * 1024;
  const testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.console.find("Not enough memory for the palette window"), std::string::npos) << r.console;
}

// A tool run from a menu finds the picture alone on the screen: were the
// window still shown, the clear would go into the window's pixels and
// hiding it at the end would bring the old picture back.
TEST(PaletteWindowRun, AMenuToolThatWritesThePictureLeavesTheWindowAlone) {
  testing::Harness h;
  const std::string replay =
      "press-pic 100 40\n"  // a dot where the window will be
      "key f4\n"
      "press-label Zap\n"
      "press-label Press in this box\n"
      "idle 2\n";
  const testing::RunResult r = h.run({"--headless", "--replay", h.write_replay(replay)});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(r.pixel(100, 40), 0u) << "the dot under the window was cleared with the rest";
}

TEST(PaletteWindowRun, TheFirstStrokeShowsOnTheBlackPicture) {
  testing::Harness h;
  const testing::RunResult r = h.run({"--headless", "--replay", h.write_replay("press-pic 300 200\nidle 2\n")});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(r.pixel(300, 200), 0x00FFFFFFu) << "the shipped start colour is white";
}

}  // namespace
}  // namespace pictra
