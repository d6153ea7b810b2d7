// The mask tools through the whole program: a recorded session paints
// white strokes, paints a mask with the mask brush and a circle, shows it
// from its status field, cuts the masked part of a box and places it, and
// pastes it again; a fresh run plays the script headless to the same
// frame memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/context.hpp"
#include "core/script.hpp"
#include "platform/dos.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;

std::string white_strokes() {
  std::string s;
  for (int y = 100; y <= 140; y += 3) {
    s += "pic 100 " + std::to_string(y) + " 1\n";
    for (int x = 100; x <= 250; x += 5) s += "pic " + std::to_string(x) + " " + std::to_string(y) + " 3\n";
    s += "pic 250 " + std::to_string(y) + " 1\n";
  }
  return s;
}

TEST(MaskRun, ARecordedMaskSessionPlaysBackToTheSameFrameMemory) {
  testing::Harness h;
  h.before_start = [](Context& ctx) {
    start_recording(ctx, ctx.platform.dos.open("REC.ANM", platform::OpenMode::kCreateRW));
  };
  std::string replay = white_strokes();
  replay +=
      "press-label COLOUR\n"
      "press-cell 62 17\n"  // the column that is to show the group
      "press-label Masks\n"
      "press-label MaskBrush\n"
      "pic 110 106 1\n"
      "pic 110 106 3\npic 114 107 3\npic 118 108 3\npic 122 109 3\n"
      "pic 122 109 1\n"
      "press-label CircMask\n"
      "press-pic 200 120\n"
      "pic 210 120\n"
      "press-pic 212 120\n"
      "press-pic 400 50\n"  // takes the circle
      "press-label Mask: hidden\n"
      "press-label CutMasked\n"
      "press-pic 90 95\n"
      "press-pic 260 145\n"
      "press-pic 400 50\n"  // takes the box
      "press-pic 300 300\n"  // where the cut goes
      "press-label Paste\n"
      "press-pic 150 260\n"
      "idle 2\n";
  const testing::RunResult recorded = h.run({"--headless", "--replay", h.write_replay(replay)});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console << recorded.screen;
  const std::string script = h.read_data_file("REC.ANM");
  for (const char* tool : {"\nmskbrs ", "\nmskcir ", "\nmskvis ", "\nmskcut ", "\nmskpst "}) {
    EXPECT_NE(script.find(tool), std::string::npos) << tool << script;
  }
  // The circle's masked white pixels were cut out of the box (90, 95) -
  // (260, 145), leaving the background; the cut was placed with its
  // corner at (215, 275) and pasted again with it at (65, 235), both
  // untinted and without the mask bit.
  EXPECT_EQ(recorded.pixel(200, 121), 0u) << "cut out";
  EXPECT_EQ(recorded.pixel(65 + 110, 235 + 26), kWhite) << "pasted";
  EXPECT_EQ(recorded.pixel(215 + 110, 275 + 26), kWhite) << "placed";
  EXPECT_EQ(recorded.pixel(215 + 20, 275 + 11), kWhite) << "the mask brush's dab placed";
  EXPECT_EQ(recorded.pixel(99, 100), 0u) << "unmasked, outside the strokes";

  h.before_start = {};
  // The entries wait for the pen's release before they read a press from
  // the script: a pen at rest for them.
  const testing::RunResult played = h.run({"--headless", "--replay", h.write_replay("idle 100\n"), "REC.ANM"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_TRUE(played.frame == recorded.frame) << "the same frame memory";
}

}  // namespace
}  // namespace pictra
