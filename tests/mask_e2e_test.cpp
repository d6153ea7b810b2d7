// The mask tools and the effect brushes through the whole program: a
// recorded session paints white strokes, paints a mask with the mask brush
// and a circle, shows it from its status field, cuts the masked part of a
// box and places it, pastes it again, smears across the strokes and the
// mask and stipples; a fresh run plays the script headless to the same
// frame memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/context.hpp"
#include "core/script.hpp"
#include "display/pixels_layout.hpp"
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
      "press-label MaskBrush\n"  // a dab of mask for the smear to find
      "pic 116 125 1\npic 116 125 3\npic 116 125 1\nidle 1\n"
      "press-label EFFECTS\n"
      "press-cell 62 17\n"
      "press-label Smoothing\n"
      "press-label Smear\n";
  // Down across the strokes, twice: the first stroke through the new dab
  // of mask (shown, so the mask mode is STENCIL and keeps it).
  for (const int x : {116, 170}) {
    const std::string column = "pic " + std::to_string(x) + " ";
    replay += column + "140 1\n";
    for (int y = 140; y >= 100; y -= 2) replay += column + std::to_string(y) + " 3\n";
    replay += column + "100 1\nidle 1\n";
  }
  replay += "press-label Stipple\npic 330 200 1\n";
  for (int i = 0; i < 12; ++i) replay += "pic " + std::to_string(330 + i) + " 200 3\n";
  replay += "pic 341 200 1\nidle 2\n";
  const testing::RunResult recorded = h.run({"--headless", "--replay", h.write_replay(replay)});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console << recorded.screen;
  const std::string script = h.read_data_file("REC.ANM");
  for (const char* tool : {"\nmskbrs ", "\nmskcir ", "\nmskvis ", "\nmskcut ", "\nmskpst ", "\nsmrset ", "\nstpset "}) {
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
  // The smear carried white into the black rows between the strokes (its
  // drag point a pixel further each sample), but not into the dab of mask
  // (the shutdown took the tint off again), nor the mask's red tint out of
  // it into the strokes below.
  EXPECT_NE(recorded.pixel(170, 125) & 0x00FFFFFF, 0u) << "smeared down";
  EXPECT_NE(recorded.pixel(170, 138) & 0x00FFFFFF, 0u) << "smeared down";
  EXPECT_EQ(recorded.pixel(116, 125), 0x80000000u) << "kept by STENCIL";
  EXPECT_EQ(recorded.pixel(116, 138), 0x80000000u) << "kept by STENCIL";
  const std::uint32_t below = recorded.pixel(116, 101);
  EXPECT_TRUE(red(below) == green(below) && green(below) == blue(below)) << std::hex << below;
  int stippled = 0;
  for (int y = 180; y < 220; ++y) {
    for (int x = 310; x < 360; ++x) stippled += (recorded.pixel(x, y) & 0x00FFFFFF) != 0;
  }
  EXPECT_GT(stippled, 0) << "stipple dots stepped toward white";

  h.before_start = {};
  // The entries wait for the pen's release before they read a press from
  // the script: a pen at rest for them.
  const testing::RunResult played = h.run({"--headless", "--replay", h.write_replay("idle 100\n"), "REC.ANM"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_TRUE(played.frame == recorded.frame) << "the same frame memory";
}

}  // namespace
}  // namespace pictra
