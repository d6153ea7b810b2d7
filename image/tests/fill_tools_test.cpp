// The fill tools as the artist meets them: their seed rules, the colour
// replacement, the "*ftg" tag, and a recorded run of fills, gradients and
// the fading copy played back in a fresh run to the same picture.
#include "image/fill_tools.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/group_tables.hpp"
#include "display/board.hpp"
#include "display/status_line.hpp"
#include "image/fill.hpp"
#include "paint/colour_tools.hpp"
#include "paint/pipeline.hpp"
#include "shapes/tests/shapes_fixture.hpp"

namespace pictra {
namespace {

constexpr std::uint32_t kMask = PixelLayout::mask_bit;
constexpr std::uint32_t kRed = 0x00FF0000;
constexpr std::uint32_t kWall = 0x00FFFFFF;
constexpr std::uint32_t kPaint = 0x0000C000;

class FillTools : public testing::ShapesTest {
 protected:
  // The base class goes first, because registering the tools needs the context it sets up.
  void SetUp() override {
    ShapesTest::SetUp();
    tools();
  }
  // Kept apart from SetUp because the playback test has to register the tools again after its
  // fresh run.
  void tools() {
    register_tools(*ctx, kFillsTools);
    register_tools(*ctx, kMovesTools);
  }
  // Gives direct access to the screen picture, so tests can lay down pixels, mask bits included,
  // whatever the mask and draw modes are.
  std::uint32_t& pixel(int x, int y) { return *ctx->get<Pixels>().screen.locate(x, y); }
  // Both corners are included, so a box from 10 to 19 is 10 pixels wide; count() below treats its
  // box the same way.
  void rect(int x1, int y1, int x2, int y2, std::uint32_t c) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) pixel(x, y) = c;
  }
  long count(int x1, int y1, int x2, int y2, std::uint32_t c) {
    long n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += pixel(x, y) == c;
    return n;
  }
  // The script text for a press at a place in the picture, while line() makes one on prompt line
  // n. A script that plays them must hold them in the order in which the tool asks.
  static std::string phit(int x, int y) {
    return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 ";
  }
  static std::string line(int n) { return "\n*phit 7 " + std::to_string(n) + " 0 0 0 0 31 "; }
  // Colours are written as signed numbers, so one with the mask bit set comes out negative.
  static std::string col(std::uint32_t c) { return "\n*col " + std::to_string(static_cast<std::int32_t>(c)) + " "; }
};

TEST_F(FillTools, FinsetRepeatsUntilDoneAndLeavesADrawColourSeedAlone) {
  set_current_colour(*ctx, kPaint);
  // A wall at column 100 splits the 512 columns into 100 and 411, so two fills are needed to cover
  // both sides.
  rect(100, 0, 100, 399, kWall);
  rect(300, 300, 310, 310, kPaint);
  const std::vector<std::uint32_t> before = picture();
  // A press on the draw colour fills nothing.
  play("finset -1 -1 *ftg 0 " + phit(305, 305));
  EXPECT_EQ(picture(), before);
  // Repeat on: two fills, then "Done".
  play("finset -1 -1 *ftg 1 " + phit(50, 50) + phit(200, 50) + line(3));
  EXPECT_EQ(count(0, 0, 99, 399, kPaint), 100 * 400);
  EXPECT_EQ(count(101, 0, 511, 399, kPaint), 411 * 400);
  EXPECT_EQ(pixel(100, 7), kWall);
  // The setting read from the tag outlives the tool, and the recording test below depends on that.
  EXPECT_EQ(ctx->get<FillState>().repeat, 1);
  EXPECT_EQ(escapes, 0);
}

TEST_F(FillTools, FinsetOverMaskedSeedColourEndsWithExactlyTheDrawColour) {
  set_current_colour(*ctx, kRed);
  rect(0, 0, 511, 399, kRed | kMask);
  rect(200, 0, 200, 399, kWall);
  play("finset -1 -1 *ftg 0 " + phit(10, 10));
  // The 200 columns left of the wall lose their mask bit: the count compares whole values, so
  // masked red would not be found.
  EXPECT_EQ(count(0, 0, 199, 399, kRed), 200 * 400);
  EXPECT_EQ(pixel(201, 5), kRed | kMask);
}

TEST_F(FillTools, UnderStencilTheFillStopsAtMaskedPixels) {
  set_current_colour(*ctx, kPaint);
  show_mask_mode(*ctx, mode::kStencil);
  // Black pixels with the mask bit set, so only that bit tells them from the region being filled.
  rect(150, 0, 150, 399, kMask);
  play("finset -1 -1 *ftg 0 " + phit(10, 10));
  EXPECT_EQ(count(0, 0, 149, 399, kPaint), 150 * 400);
  EXPECT_EQ(pixel(150, 9), kMask);
  EXPECT_EQ(pixel(151, 9), 0u);
  // A masked seed fills nothing.
  play("finset -1 -1 *ftg 0 " + phit(150, 10));
  EXPECT_EQ(pixel(151, 9), 0u);
}

TEST_F(FillTools, FtosetFillsTheInsideOfAClosedOutlineOrElseToTheEdges) {
  set_current_colour(*ctx, kPaint);
  // Lays the whole picture afresh, since the fill before it has changed the inside of the outline.
  const auto outline = [&] {
    rect(0, 0, 511, 399, 0x00102030);
    rect(40, 40, 80, 40, kPaint);
    rect(40, 90, 80, 90, kPaint);
    rect(40, 40, 40, 90, kPaint);
    rect(80, 40, 80, 90, kPaint);
    rect(60, 60, 62, 62, 0x00405060);  // other colours inside fill too
  };
  outline();
  play("ftoset -1 -1 *ftg 0 " + phit(50, 50));
  // The outline runs from 40 to 80 and from 40 to 90 with both ends included, and it has the paint
  // colour already, so 41 x 51 pixels are counted.
  EXPECT_EQ(count(0, 0, 511, 399, kPaint), 41 * 51);
  EXPECT_EQ(pixel(39, 50), 0x00102030u);
  outline();
  pixel(80, 70) = 0x00102030u;  // a gap
  play("ftoset -1 -1 *ftg 0 " + phit(50, 50));
  EXPECT_EQ(count(0, 0, 511, 399, kPaint), 512 * 400);
}

TEST_F(FillTools, FtomskSetsTheMaskBitPlusRedWhileTheMaskIsShown) {
  rect(0, 0, 511, 399, 0x00000010);
  rect(0, 200, 511, 200, 0x00000010 | kMask);
  play("ftomsk -1 -1 *ftg 0 " + phit(10, 10));
  EXPECT_EQ(count(0, 0, 511, 199, 0x00000010 | kMask), 512 * 200);
  EXPECT_EQ(pixel(5, 201), 0x00000010u);
  // From here on a fill also turns the red channel full, so 0x10 becomes 0xFF0010 besides getting
  // the mask bit.
  ctx->get<StatusLine>().links().store_mask_shown(true);
  play("ftomsk -1 -1 *ftg 0 " + phit(10, 300));
  // The masked row 200 kept the first fill out of this part, which leaves rows 201 to 399.
  EXPECT_EQ(count(0, 201, 511, 399, 0x00FF0010 | kMask), 512 * 199);
  // A masked seed: nothing.
  const std::vector<std::uint32_t> before = picture();
  play("ftomsk -1 -1 *ftg 0 " + phit(10, 300));
  EXPECT_EQ(picture(), before);
}

TEST_F(FillTools, AMissingFillTagIsAScriptError) {
  set_current_colour(*ctx, kPaint);
  // Each error waits for its acknowledgement.
  press(300, 300);
  play("finset -1 -1 " + phit(10, 10));
  EXPECT_EQ(ctx->get<RecoveryState>().escapes, 1);
  EXPECT_EQ(script_mode(*ctx), kInteractive);
  EXPECT_EQ(pixel(10, 10), 0u);
  press(300, 300);
  // Here the tag is present but its value is missing, which counts as the same error.
  play("ftoset -1 -1 *ftg " + phit(10, 10));
  EXPECT_EQ(ctx->get<RecoveryState>().escapes, 2);
  EXPECT_EQ(pixel(10, 10), 0u);
}

TEST_F(FillTools, ChangeReplacesExactOrNearColoursAndRemoveLeavesOtherColours) {
  const std::uint32_t a = 0x00505050;
  // The channels differ from `a` by 2, 1 and 0, which is within the depth of 5 set below; `far` is
  // 80 away in each channel.
  const std::uint32_t near = 0x00525150;  // distance 3
  const std::uint32_t far = 0x00A0A0A0;
  const auto lay = [&] {
    rect(0, 0, 511, 399, 0);
    rect(10, 10, 19, 19, a);
    rect(20, 10, 29, 19, near);
    rect(30, 10, 39, 19, far);
    // One pixel of the first block is masked, to show how each mask mode treats it.
    pixel(15, 15) = a | kMask;
  };
  ctx->get<Settings>().depth = 5;
  lay();
  // Exact: a press outside the prompt lines after "~chgopt".
  play("change -1 -1 " + col(a) + col(kRed) + phit(5, 5) + phit(45, 25) + phit(300, 300) + phit(300, 300));
  // The full 100 includes the masked pixel: its colour matches without the mask bit, and the
  // replacement clears that bit.
  EXPECT_EQ(count(10, 10, 19, 19, kRed), 100);
  EXPECT_EQ(count(20, 10, 29, 19, near), 100);
  EXPECT_EQ(count(30, 10, 39, 19, far), 100);
  lay();
  play("change -1 -1 " + col(a) + col(kRed) + phit(5, 5) + phit(45, 25) + phit(300, 300) + line(1));
  EXPECT_EQ(count(10, 10, 29, 19, kRed), 200);
  EXPECT_EQ(count(30, 10, 39, 19, far), 100);
  // Under STENCIL the masked pixel stays.
  lay();
  show_mask_mode(*ctx, mode::kStencil);
  play("change -1 -1 " + col(a) + col(kRed) + phit(5, 5) + phit(45, 25) + phit(300, 300) + phit(300, 300));
  EXPECT_EQ(pixel(15, 15), a | kMask);
  // One short of 100, because STENCIL protects the masked pixel.
  EXPECT_EQ(count(10, 10, 19, 19, kRed), 99);
  // Put back so that the masked pixel is not protected by chance in the next part.
  show_mask_mode(*ctx, mode::kMaskNone);

  lay();
  set_background_colour(*ctx, 0x00010203);
  play("remove -1 -1 " + col(near) + phit(5, 5) + phit(45, 25) + phit(300, 300));
  EXPECT_EQ(count(20, 10, 29, 19, 0x00010203), 100);
  // The block is untouched; its masked pixel has a different whole value and so is not counted.
  EXPECT_EQ(count(10, 10, 19, 19, a), 99);
  EXPECT_EQ(count(30, 10, 39, 19, far), 100);
  EXPECT_EQ(pixel(5, 5), 0u);
}

TEST_F(FillTools, DithgdTogglesFromThePromptLines) {
  play("dithgd -1 -1 " + line(0) + phit(300, 300));
  EXPECT_FALSE(ctx->get<FillState>().dither);
  play("dithgd -1 -1 " + line(2) + line(0) + phit(300, 300));
  EXPECT_FALSE(ctx->get<FillState>().dither);
}

TEST_F(FillTools, ARecordedRunOfFillsGradientsAndAFadingCopyPlaysBackToTheSamePicture) {
  set_current_colour(*ctx, kPaint);
  rect(0, 0, 511, 399, 0);
  rect(256, 0, 256, 399, kWall);
  start_recording(*ctx, h.platform().dos.open("rec.anm", platform::OpenMode::kCreateRW));
  // Writes the tool's head line before the tool runs, so that the presses it records come after
  // its name. The presses themselves are queued before each call.
  const auto tool = [&](const char* name, ToolFn fn) {
    record_head(*ctx, name, -1, -1);
    run(fn);
  };
  // dgrads: a box, then the direction line (start, end, taken).
  press(20, 20);
  press(120, 90);
  press(300, 300);
  press(30, 30);
  press(110, 80);
  press(400, 350);
  tool("dgrads", dgrads);
  // rgrads: centre, radius, taken.
  press(380, 250);
  press(380, 300);
  press(10, 390);
  tool("rgrads", rgrads);
  // finset, repeat switched on: two fills, then Done.
  prompt_press(0);
  press(200, 300);
  press(500, 20);
  prompt_press(3);
  tool("finset", finset);
  // ftomsk.
  press(150, 200);
  tool("ftomsk", ftomsk);
  // fadecpy: the box, the direction, the place.
  press(20, 20);
  press(120, 90);
  press(300, 300);
  press(20, 50);
  press(120, 50);
  press(400, 350);
  press(200, 250);
  tool("fadecpy", fadecpy);
  // The script has to be closed before its file is read back.
  close_script(*ctx);
  EXPECT_EQ(escapes, 0);
  const std::string script = h.read_data_file("rec.anm");
  // The tag holds the setting as it was when the tool started: finset begins with repeat off and
  // switches it on, so it records 0, and ftomsk after it finds repeat on and records 1.
  EXPECT_NE(script.find("\nfinset -1 -1 *ftg 0 "), std::string::npos) << script;
  EXPECT_NE(script.find("\nftomsk -1 -1 *ftg 1 "), std::string::npos) << script;
  // Copied before the fresh run, which replaces the picture.
  const std::vector<std::uint32_t> recorded = picture();
  // The fills are under the mask ftomsk laid over the whole picture.
  EXPECT_GT(count(0, 0, 511, 399, kPaint | kMask), 1000);
  EXPECT_NE(pixel(200, 250), 0u);  // the copy landed

  // A fresh run on a cleared picture plays the script back.
  fresh_run();
  tools();
  // The colour and the wall were set before the recording began, so the script does not hold them;
  // playback must start from the same state to reach the same picture.
  set_current_colour(*ctx, kPaint);
  rect(0, 0, 511, 399, 0);
  rect(256, 0, 256, 399, kWall);
  play(script);
  EXPECT_EQ(escapes, 0);
  EXPECT_TRUE(picture() == recorded) << "the played picture differs";
}

}  // namespace
}  // namespace pictra
