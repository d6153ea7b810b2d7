// The mask tools on a run's screen: the mask pixel rules under each mask
// mode, show and hide, inversion, the display colour, cut and copy, and the
// guide helpers.
#include "paint/mask.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base_tools.hpp"
#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "image/cells.hpp"
#include "display/status_line.hpp"
#include "input/cursor.hpp"
#include "input/tests/input_fixture.hpp"
#include "paint/colour.hpp"
#include "paint/colour_tools.hpp"
#include "paint/pens.hpp"
#include "paint/pipeline.hpp"
#include "platform/hardware.hpp"

namespace pictra {
namespace {

// The mask and guide bits lie above the 24 colour bits, so a pixel can carry either or both
// without losing its colour.
constexpr std::uint32_t kMask = 0x80000000;
constexpr std::uint32_t kGuide = 0x40000000;
// Red is also the tint that a shown mask has when no other colour was chosen.
constexpr std::uint32_t kRed = 0x00FF0000;
constexpr std::uint32_t kGreen = 0x0000FF00;

class MaskTool : public testing::InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    register_tools(*ctx, kStatusTools);
    open_masks(*ctx);
  }
  Pixels& px() { return ctx->get<Pixels>(); }
  // Goes straight to the display memory, past the pipeline, so a test can set or read a pixel
  // whatever mode is active.
  std::uint32_t& at(int x, int y) { return h.platform().board->memory()[y * kScreenWidth + x]; }
  std::vector<std::uint32_t> frame() {
    const int n = kScreenWidth * px().screen.height;
    const std::uint32_t* m = h.platform().board->memory();
    return {m, m + n};
  }
  // A picture of every kind of pixel: colours, masked ones, guide pixels
  // and masked guide pixels.
  void pattern() {
    // The fixed start value gives the same picture in every run. Unsigned arithmetic wraps round
    // by rule, so the sequence does not depend on the machine.
    std::uint32_t v = 12345;
    for (int y = 0; y < px().screen.height; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        v = v * 1103515245u + 12345u;
        at(x, y) = (v >> 8) & 0x00FFFFFF;
        // The mask comes in blocks of 7 by 5 and the guide bit on every eleventh diagonal, so the
        // two meet at some pixels, (0, 0) among them.
        if ((x / 7 + y / 5) % 3 == 0) at(x, y) |= kMask;
        if ((x + y) % 11 == 0) at(x, y) |= kGuide;
      }
    }
  }
  // One dab of the current drawing tool at (x, y).
  void dab(int x, int y) { drawing_tool(*ctx).stroke(*ctx, PenSample{x, y, 31, true, false}); }
  void use_size(int size) { ctx->get<StatusLine>().links().store_size(size); }
  // Gives 0 when the script ran without an abort and 1 when it broke off. The guard stops a script
  // that would never leave playback.
  int play(const std::string& script) {
    h.write_data_file("t.anm", script);
    start_playback(*ctx, h.platform().dos.open("t.anm", platform::OpenMode::kRead), "t.anm");
    int guard = 0;
    return aborted([&] {
      while (script_mode(*ctx) == kPlayback && ++guard < 100) playback_step(*ctx);
    }) ? 1 : 0;
  }
  bool shown() { return ctx->get<StatusLine>().links().mask_shown(); }
  std::uint32_t pixel_of(Image& image, int x, int y) { return *image.locator(image, x, y); }
};

TEST_F(MaskTool, TheBrushAndTheEraserSetAndClearTheBitAndTheTint) {
  // The brush must turn `before` into `brushed`, and the eraser must bring `before` back exactly,
  // whatever bits it had.
  struct Case {
    int mask_mode;
    bool shown;
    std::uint32_t before;
    std::uint32_t brushed;  // after mskbrs; mskera then gives `before` back
  };
  // The tint is an exclusive-or. On red it leaves 0 beside the mask bit, and on green it gives
  // 0x00FFFF00.
  const Case cases[] = {
      {mode::kMaskNone, false, kRed, kMask | kRed},
      {mode::kMaskNone, true, kRed, kMask},  // the red tint exclusive-ored away
      {mode::kMaskNone, true, kGreen, kMask | kGreen | kRed},
      {mode::kStencil, false, 0x00123456, kMask | 0x00123456},
      {mode::kMaskNone, false, kGuide | kRed, kGuide | kMask | kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.before << " mode " << c.mask_mode);
    show_mask_mode(*ctx, c.mask_mode);
    at(100, 100) = c.before;
    // The pixel is set first and has no mask bit, so showing the mask does not tint it. Its tint
    // can come only from the brush.
    if (c.shown) show_mask(*ctx);
    use_size(1);
    mskbrs(*ctx);
    dab(100, 100);
    EXPECT_EQ(at(100, 100), c.brushed);
    // A second dab must not flip the tint back, which a plain exclusive-or on every pixel would
    // do.
    dab(100, 100);
    EXPECT_EQ(at(100, 100), c.brushed) << "a masked pixel is left alone";
    mskera(*ctx);
    dab(100, 100);
    EXPECT_EQ(at(100, 100), c.before);
    dab(100, 100);
    EXPECT_EQ(at(100, 100), c.before) << "an unmasked pixel is left alone";
    // The next case states for itself whether the mask is shown, so it has to start hidden.
    hide_mask(*ctx);
  }
}

TEST_F(MaskTool, UnderWriteAndProtectTheBrushMasksByTheTestColour) {
  // A row of colours: the test colour, one a unit away, and others.
  const std::uint32_t colours[] = {0x00406080, 0x00406081, 0x00FFFFFF, 0x00406080, 0x00000000};
  for (const int mask_mode : {mode::kWrite, mode::kProtect}) {
    SCOPED_TRACE(mask_mode);
    // Writing the plain colours again also clears the mask bits left by the mode before.
    for (int i = 0; i < 5; ++i) at(200 + i, 50) = colours[i];
    set_test_colour(*ctx, 0x00406080);
    show_mask_mode(*ctx, mask_mode);
    show_depth(*ctx, 0);
    // The brush has to reach all five pixels from x = 200 to x = 204 with one dab at the middle.
    use_size(8);
    mskbrs(*ctx);
    dab(202, 50);
    for (int i = 0; i < 5; ++i) {
      const bool equal = colours[i] == 0x00406080;
      // Write masks the two equal pixels, 0 and 3, and protect masks the others, 1, 2 and 4. Entry
      // 1 differs by a single unit and still counts as different.
      EXPECT_EQ((at(200 + i, 50) & kMask) != 0, mask_mode == mode::kWrite ? equal : !equal) << i;
      // The mask is hidden here, so the colours may not take on a tint.
      EXPECT_EQ(at(200 + i, 50) & ~kMask, colours[i]) << i;
    }
  }
}

TEST_F(MaskTool, InvertingAndShowingTwiceLeaveEveryPixelAsItWas) {
  pattern();
  const std::vector<std::uint32_t> before = frame();
  // Both tools are their own opposites, so a second call must restore every bit, including guide
  // bits and pixels that carry both.
  for (void (*tool)(Context&) : {&mskrev, &mskvis}) {
    tool(*ctx);
    EXPECT_NE(frame(), before);
    tool(*ctx);
    EXPECT_TRUE(frame() == before);
  }
  // Inverting a shown mask twice too.
  mskvis(*ctx);
  const std::vector<std::uint32_t> shown_frame = frame();
  // With the mask shown, the tint has to move along with the mask bit. Otherwise the hide below
  // would tint pixels that never had the tint and leave it on others.
  mskrev(*ctx);
  mskrev(*ctx);
  EXPECT_TRUE(frame() == shown_frame);
  mskvis(*ctx);
  EXPECT_TRUE(frame() == before);
}

TEST_F(MaskTool, ShowingTintsTheMaskedPixelsAndSwitchesToStencil) {
  at(10, 10) = kMask | 0x00000010;
  at(11, 10) = 0x00000010;
  mskvis(*ctx);
  EXPECT_TRUE(shown());
  // Red was 0 in this pixel, so the exclusive-or simply adds it: 0x000010 becomes 0xFF0010.
  EXPECT_EQ(at(10, 10), kMask | kRed | 0x10);
  EXPECT_EQ(at(11, 10), 0x10u);
  EXPECT_EQ(ctx->get<StatusLine>().links().mask_mode(), mode::kStencil);
  EXPECT_EQ(ctx->get<StatusLine>().links().mask_reference(), kMask);
  // Clearing takes the tint off with the bit, and the mask is hidden.
  mskclr(*ctx);
  EXPECT_FALSE(shown());
  EXPECT_EQ(at(10, 10), 0x10u);
}

TEST_F(MaskTool, ReopeningTheGroupKeepsTheShownColourUntilTheMaskIsHidden) {
  pattern();
  change_mask_colour(*ctx, kGreen);
  const std::vector<std::uint32_t> before = frame();
  mskvis(*ctx);
  // Reopening sets the colour for the next show back to red, while the green already on the screen
  // stays in use until it is taken off.
  open_masks(*ctx);
  EXPECT_EQ(mask_tint(*ctx), kMask | kGreen) << "strokes still tint in the colour shown";
  // A stroke while shown, on an unmasked pixel.
  std::uint32_t& p = at(300, 300);
  // p refers to the display memory itself, so the mask bit is gone from the picture at once and
  // the brush finds an unmasked pixel.
  p &= ~kMask;
  const std::uint32_t unmasked = p;
  std::vector<std::uint32_t> expected = before;
  // After the hide, this pixel should differ from its unmasked value only by the mask bit, with no
  // green left.
  expected[300 * kScreenWidth + 300] = unmasked | kMask;
  use_size(1);
  mskbrs(*ctx);
  dab(300, 300);
  mskvis(*ctx);
  EXPECT_TRUE(frame() == expected) << "the hide took out exactly the tints put in";
  // The reset takes effect at the next show.
  mskvis(*ctx);
  // The picture is shown once more, now tinted red and no longer green.
  EXPECT_EQ(at(300, 300), (unmasked ^ kRed) | kMask);
}

TEST_F(MaskTool, TheMaskColourPickKeepsColourBitsOnlyAndRefusesBlack) {
  pattern();
  const std::vector<std::uint32_t> before = frame();
  mskvis(*ctx);
  // A pick with the guide and mask bits; then black (the mask bit alone)
  // is refused and the question asked again.
  const std::string guided_green = std::to_string(static_cast<std::int32_t>(kMask | kGuide | kGreen));
  EXPECT_EQ(play("\nmskcol -1 -1 \n*col " + guided_green + " "), 0) << box();
  // The guide and mask bits of the picked pixel are dropped. Kept in the tint, they would flip
  // those bits in the picture at every show and hide.
  EXPECT_EQ(ctx->get<MaskState>().display_colour, kGreen);
  const std::vector<std::uint32_t> after = frame();
  // The colour changes while the mask is shown, so the red has to come off before the green goes
  // on. The expected value is therefore built from the untinted picture.
  for (std::size_t i = 0; i < before.size(); ++i) {
    const std::uint32_t want = (before[i] & kMask) != 0 ? before[i] ^ kGreen : before[i];
    ASSERT_EQ(after[i], want) << i;
  }
  // The first pick has no colour bits left once the mask bit is dropped. It would give a tint that
  // cannot be seen, so the tool goes on to read the second.
  EXPECT_EQ(play("\nmskcol -1 -1 \n*col " + std::to_string(static_cast<std::int32_t>(kMask)) + " \n*col 255 "), 0);
  EXPECT_EQ(ctx->get<MaskState>().display_colour, 0x000000FFu);
  EXPECT_EQ(script_mode(*ctx), kInteractive) << "both picks were read";
  mskvis(*ctx);
  EXPECT_TRUE(frame() == before);
}

TEST_F(MaskTool, CuttingABoxWithoutMaskedPixelsTakesOnlyTheBackground) {
  pattern();
  for (int y = 0; y < px().screen.height; ++y) {
    // Only the mask bits go, and the guide bits stay to be compared as well.
    for (int x = 0; x < kScreenWidth; ++x) at(x, y) &= ~kMask;
  }
  set_background_colour(*ctx, 0x00102030);
  const std::vector<std::uint32_t> before = frame();
  // Both corners belong to the box, so it is 79 - 40 + 1 = 40 wide and 69 - 50 + 1 = 20 high.
  ASSERT_TRUE(take_masked(*ctx, BoxFigure{40, 50, 79, 69, 0, 0}, true));
  Image& paste = *ctx->get<MaskState>().paste;
  EXPECT_EQ(ctx->get<Cells>().head(), &paste) << "the newest cell";
  ASSERT_EQ(paste.width, 40);
  ASSERT_EQ(paste.height, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) ASSERT_EQ(pixel_of(paste, x, y), 0x00102030u) << x << " " << y;
  }
  EXPECT_TRUE(frame() == before) << "the cut changed nothing";
  // In this mode the background colour in a paste counts as a hole. A paste made of nothing else
  // therefore leaves the picture alone.
  show_move_mode(*ctx, mode::kOver);
  place_paste(*ctx, 200, 100);
  EXPECT_TRUE(frame() == before) << "nor did placing it OVER";
}

TEST_F(MaskTool, ACutTakesTheMaskedPixelsUntintedAndLeavesTheBackground) {
  set_background_colour(*ctx, 0x00000001);
  at(10, 20) = kMask | 0x00445566;
  at(11, 20) = 0x00778899;
  at(12, 21) = kMask | kGuide | 0x00010203;
  mskvis(*ctx);  // the masked pixels carry the tint now
  // The corners are given in reverse. The paste must still start at the smaller coordinates, so
  // its pixel (0, 0) is (10, 20) on the screen.
  ASSERT_TRUE(take_masked(*ctx, BoxFigure{12, 21, 10, 20, 0, 0}, true));
  Image& paste = *ctx->get<MaskState>().paste;
  EXPECT_EQ(pixel_of(paste, 0, 0), 0x00445566u);
  // Pixels in the box that are not masked go into the paste as background, not with their own
  // colour.
  EXPECT_EQ(pixel_of(paste, 1, 0), 0x00000001u);
  // The cut drops the mask bit and the tint, but the guide bit travels with the pixel.
  EXPECT_EQ(pixel_of(paste, 2, 1), kGuide | 0x00010203);
  EXPECT_EQ(at(10, 20), 0x00000001u);
  EXPECT_EQ(at(11, 20), 0x00778899u);
  EXPECT_EQ(at(12, 21), 0x00000001u);
  // A copy leaves the screen alone.
  at(10, 20) = kMask | (kRed ^ 0x00445566);
  // With false the pixels are only copied. The one set just above holds 0x445566 with the red tint
  // on it, 0xBB5566, and the paste must get the colour without it.
  ASSERT_TRUE(take_masked(*ctx, BoxFigure{10, 20, 12, 21, 0, 0}, false));
  EXPECT_EQ(at(10, 20), kMask | (kRed ^ 0x00445566));
  EXPECT_EQ(pixel_of(*ctx->get<MaskState>().paste, 0, 0), 0x00445566u);
}

TEST_F(MaskTool, ThePasteToolLaysThePasteCentredOnThePenUnderItsOutline) {
  at(10, 10) = kMask | 0x00123456;
  ASSERT_TRUE(take_masked(*ctx, BoxFigure{10, 10, 14, 12, 0, 0}, false));  // 5 x 3
  mskpst(*ctx);
  EXPECT_EQ(drawing_tool(*ctx).size, 110);
  const std::vector<std::uint32_t> before = frame();
  // Half of 5 and half of 3, rounded down, put the first corner at 100 - 2 = 98 and 100 - 1 = 99.
  draw_pen_cursor(*ctx, 100, 100);
  // The outline of the 5 x 3 box centred on the pen: (98, 99) - (102, 101).
  EXPECT_EQ(at(98, 99), 0x00808080u);
  EXPECT_EQ(at(102, 101), 0x00808080u);
  EXPECT_EQ(at(100, 101), 0x00808080u);
  EXPECT_EQ(at(100, 100), 0u) << "inside";
  EXPECT_EQ(at(103, 100), 0u) << "outside";
  remove_pen_cursor(*ctx);
  // The cursor must be gone before the dab, and the picture under its outline has to come back
  // exactly.
  EXPECT_TRUE(frame() == before);
  dab(100, 100);
  EXPECT_EQ(at(98, 99), 0x00123456u) << "the paste's first pixel, without its mask bit";
  // The state remembers where the paste was laid, followed by the pen position.
  EXPECT_EQ(ctx->get<MaskState>().paste_box, (BoxFigure{98, 99, 102, 101, 100, 100}));
}

TEST_F(MaskTool, APolygonAddsItsInsideToTheMaskOnce) {
  pattern();
  const std::vector<std::uint32_t> before = frame();
  mskvis(*ctx);
  const std::vector<std::uint32_t> shown_frame = frame();
  const Point square[] = {{100, 100}, {140, 100}, {140, 120}, {100, 120}};
  fill_mask_polygon(*ctx, square);
  const std::vector<std::uint32_t> after = frame();
  for (int y = 90; y < 130; ++y) {
    for (int x = 90; x < 150; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * kScreenWidth + x;
      // Pixels on the outline count as neither inside nor outside, so the test leaves open whether
      // the edge belongs to the mask.
      const bool inside = x > 100 && x < 140 && y > 100 && y < 120;
      const bool outside = x < 100 || x > 140 || y < 100 || y > 120;
      // Pixels that were already masked keep their bit and tint, since flipping them again would
      // unmask them.
      if (outside || (before[i] & kMask) != 0) {
        ASSERT_EQ(after[i], shown_frame[i]) << x << " " << y;
      } else if (inside) {
        ASSERT_EQ(after[i], before[i] ^ kMask ^ kRed) << "masked and tinted " << x << " " << y;
      }
    }
  }
}

TEST_F(MaskTool, GuidesDrawnAndRemovedLeaveThePictureAndThePipelineAsTheyWere) {
  pattern();
  for (int y = 0; y < px().screen.height; ++y) {
    // The pattern has guide bits of its own. They are taken out so that a set bit later can come
    // only from a drawn guide.
    for (int x = 0; x < kScreenWidth; ++x) at(x, y) &= ~kGuide;
  }
  const std::vector<std::uint32_t> before = frame();
  Pipeline& pipe = px().pipeline();
  // These settings are unlike those that drawing guides needs, so a value not given back would
  // show at the end.
  pipe.set_pipeline(test_code::kNear, op_code::kTint);
  pipe.set_write_colour(0x00ABCDEF);
  pipe.set_reference_colour(0x00111111);
  const GuideLine grid[] = {{0, 100, 511, 100}, {250, 0, 250, 399}};
  const GuideLine box[] = {{240, 90, 260, 90}};
  draw_guides(*ctx, grid);
  draw_guides(*ctx, box);
  EXPECT_NE(at(250, 100) & kGuide, 0u);
  EXPECT_NE(at(245, 90) & kGuide, 0u);
  // Each line alone would flip the crossing, and two flips would cancel out. Lines drawn in one
  // call must therefore visit a shared pixel once.
  EXPECT_EQ(at(250, 100) ^ before[100 * kScreenWidth + 250], ctx->get<MaskState>().guide_colour)
      << "the crossing is flipped once";
  EXPECT_TRUE(pipe.guides_installed());
  // The sets are removed one at a time, and the guide state of the pipeline may end only with the
  // last of them.
  remove_guides(*ctx, box);
  EXPECT_TRUE(pipe.guides_installed()) << "the grid is still shown";
  remove_guides(*ctx, grid);
  EXPECT_FALSE(pipe.guides_installed());
  EXPECT_TRUE(frame() == before);
  EXPECT_EQ(pipe.requested_test(), test_code::kNear);
  EXPECT_EQ(pipe.requested_operation(), op_code::kTint);
  EXPECT_EQ(pipe.params().write_colour, 0x00ABCDEFu);
  EXPECT_EQ(pipe.params().reference_colour, 0x00111111u);
}

TEST_F(MaskTool, SavesAndTheShutdownTakeTheTintOffAndZapForgetsIt) {
  at(5, 5) = kMask | 0x00000007;
  mskvis(*ctx);
  hide_mask_overlay(*ctx);
  EXPECT_FALSE(shown());
  EXPECT_EQ(at(5, 5), kMask | 0x00000007);
  // A second exclusive-or would put the tint back, so the call has to do nothing when the mask is
  // already hidden.
  hide_mask_overlay(*ctx);
  EXPECT_EQ(at(5, 5), kMask | 0x00000007) << "a hidden mask is not hidden twice";
  mskvis(*ctx);
  at(5, 5) = 0;  // the picture replaced
  // The new picture never had the tint, so only the shown state is dropped and the pixels stay
  // untouched. A normal hide would tint any masked pixels in it.
  reset_mask_display(*ctx);
  EXPECT_FALSE(shown());
  EXPECT_EQ(at(5, 5), 0u);
}

}  // namespace
}  // namespace pictra
