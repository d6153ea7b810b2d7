/*
 * Checks how colours are set, edited, picked with the pen and played back from scripts. The first
 * fixture calls the setters directly and swaps in status links that note the swatches they are
 * asked to show. The second runs the tools over a board of known pixels, feeding pen samples
 * through a queue and reading back the recording. Colours travel as 32 bits with the mask bit
 * included, from the board to the state and on to the script as decimal numbers.
 */
#include "paint/colour_tools.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/context.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "display/status_line_tools.hpp"
#include "platform/platform.hpp"
#include "tests/fixtures/parts.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

class SwatchLinks : public StatusLinks {
 public:
  using StatusLinks::StatusLinks;
  void palette_swatch(ColourSlot slot, std::uint32_t colour) override { swatches.push_back({slot, colour}); }
  struct Swatch {
    ColourSlot slot;
    std::uint32_t colour;
  };
  std::vector<Swatch> swatches;
};

class ColourSetters : public ::testing::Test {
 protected:
  void SetUp() override {
    // The status line takes ownership, so a plain pointer is kept first for the tests to read; it
    // is good only while those links stay in place.
    auto owned = std::make_unique<SwatchLinks>(ctx);
    links = owned.get();
    ctx.get<StatusLine>().set_links(std::move(owned));
  }
  platform::Platform p;
  Context ctx{p, Options{}};
  SwatchLinks* links = nullptr;
  ColourState& colours() { return ctx.get<ColourState>(); }
};

TEST_F(ColourSetters, TheTestColourIsTheMaskReferenceUnlessTheMaskBitIsTested) {
  links->store_mask_mode(12);
  set_test_colour(ctx, 0x00112233);
  EXPECT_EQ(colours().test, 0x00112233u);
  EXPECT_EQ(links->mask_reference(), 0x00112233u);
  // In modes 8 and 10 the mask reference is the mask bit alone, whatever the test colour. The
  // colour and its swatch are still updated, which makes three swatch calls in all.
  for (int mode : {8, 10}) {
    links->store_mask_mode(mode);
    set_test_colour(ctx, 0x00445566);
    EXPECT_EQ(colours().test, 0x00445566u);
    EXPECT_EQ(links->mask_reference(), 0x80000000u) << mode;
  }
  ASSERT_EQ(links->swatches.size(), 3u);
  EXPECT_EQ(links->swatches[0].slot, ColourSlot::kTest);
}

TEST_F(ColourSetters, EachColourGoesToItsSlotAndSwatch) {
  set_colour(ctx, ColourSlot::kBackground, 0x00010101);
  set_colour(ctx, ColourSlot::kOutline, 0x00020202);
  set_colour(ctx, ColourSlot::kShadow, 0x00030303);
  set_colour(ctx, ColourSlot::kCurrent, 0x80040404);
  EXPECT_EQ(colours().background, 0x00010101u);
  EXPECT_EQ(ctx.get<Pixels>().background_colour, 0x00010101u) << "the off-image colour follows";
  EXPECT_EQ(colours().outline, 0x00020202u);
  EXPECT_EQ(colours().shadow, 0x00030303u);
  EXPECT_EQ(colours().current, 0x80040404u);
  // Four colours were set but only three swatches arrive: setting the current colour makes no
  // palette_swatch call.
  ASSERT_EQ(links->swatches.size(), 3u);
  EXPECT_EQ(links->swatches[2].slot, ColourSlot::kShadow);
  EXPECT_EQ(links->swatches[2].colour, 0x00030303u);
}

TEST_F(ColourSetters, EditsOfTheCurrentColourAndTheHueLock) {
  set_colour_space(ctx, 1);
  set_current_colour(ctx, 0x00646260);  // (100, 98, 96): hue 30
  // Hue 30 steps on to 38, the first hue at which the colour changes. The same colour set again
  // from outside reads 45, its computed hue, because the lock is gone.
  step_current_component(ctx, 0, 1);
  EXPECT_EQ(colours().current, 0x00646360u);
  EXPECT_TRUE(colours().hue_lock.on);
  EXPECT_EQ(colours().hue_lock.hue, 38);
  EXPECT_EQ(ctx.get<StatusLine>().readout.figures[0], 38) << "the readout shows the locked hue";
  set_current_colour(ctx, 0x00646360);
  EXPECT_FALSE(colours().hue_lock.on) << "a colour set from outside ends the lock";
  EXPECT_EQ(ctx.get<StatusLine>().readout.figures[0], 45);

  set_current_colour(ctx, 0x80808080);  // a masked grey
  EXPECT_FALSE(set_current_figure(ctx, 0, 120)) << "a grey has no hue to set";
  EXPECT_EQ(colours().current, 0x80808080u);
  // The grey has hue 0 and value 128, so full saturation leaves red at 128 and drops green and
  // blue to 0.
  EXPECT_TRUE(set_current_figure(ctx, 1, 255));
  EXPECT_EQ(colours().current, 0x80800000u) << "full saturation of hue 0, mask bit kept";
}

}  // namespace
}  // namespace pictra

namespace pictra {
namespace {

class ColourToolsTest : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    testing::MessageList texts = testing::prompt_texts();
    texts.insert(texts.end(), {{"stath", "Pick the current colour:"}, {"color", "Press a colour."}});
    h.write_sys_file("prompt.err", testing::index_file(texts, "~PRM\n"));
    register_tools(*ctx, kStatusLineTools);
    // Every pixel a colour of its own; the odd columns carry the mask bit.
    platform::Board& board = *h.platform().board;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 512; ++x) {
        // The row needs fewer than 12 bits and the column lies above it in bits 12 to 20, so no
        // two pixels are equal and the mask bit stays clear of both.
        board.row(y)[x] = (x % 2 ? 0x80000000u : 0u) | static_cast<std::uint32_t>(x << 12 | y);
      }
    }
  }
  std::uint32_t board_at(int x, int y) { return h.platform().board->row(y)[x]; }
  ColourState& colours() { return ctx->get<ColourState>(); }
};

TEST_F(ColourToolsTest, PickingAMaskedPixelKeepsItsMaskBitAndRecordsIt) {
  ctx->get<PenState>().picture_mode = true;
  tablet->samples.push_back({3, 1000, 1000});  // the press that ran the tool, still held
  // A release separates the held press from the one that picks; the prompt is captured when only
  // that last press is left in the queue.
  tablet->samples.push_back({1, 1000, 1000});
  std::string prompt;
  tablet->on_read = [&] {
    if (tablet->samples.size() == 1) prompt = box();
  };
  tablet->samples.push_back({3, 1005, 1010});
  start_recording(*ctx, h.platform().dos.open("r.anm", platform::OpenMode::kCreateRW));
  run(usrcol);
  close_script(*ctx);
  const PenEvent& pen = pen_event(*ctx);
  ASSERT_EQ(pen.x % 2, 1) << "the test needs a masked column";
  const std::uint32_t picked = board_at(pen.x, pen.y);
  EXPECT_EQ(colours().current, picked);
  EXPECT_NE(picked & 0x80000000u, 0u);
  // The colour is recorded as a signed number, so with bit 31 set it comes out negative.
  EXPECT_EQ(h.read_data_file("r.anm"), "\n*col " + std::to_string(static_cast<std::int32_t>(picked)) + " ");
  EXPECT_EQ(prompt.substr(0, 24), "Pick the current colour:");
  EXPECT_EQ(box().find_first_not_of(" \n"), std::string::npos) << "the prompt goes when the colour is picked";
}

TEST_F(ColourToolsTest, CtrlAMakesThePickGiveUpAndLeavesTheColour) {
  // A press in the picture was the last one; then Ctrl-A sets the break
  // flag, so the wait for the pick's press gives up at once.
  ctx->get<PenState>().picture_mode = true;
  tablet->samples.push_back({1, 1000, 1000});
  start_recording(*ctx, h.platform().dos.open("r.anm", platform::OpenMode::kCreateRW));
  // The tool's opening line is written by hand here, so the empty file at the end shows that
  // giving up removes it.
  record_head(*ctx, "usrcol", -1, -1);
  ctx->get<ScriptState>().break_flag = true;
  run(usrcol);
  close_script(*ctx);
  EXPECT_EQ(colours().current, 15u) << "not the pixel under the old press";
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(h.read_data_file("r.anm"), "") << "the tool's line is taken out of the recording";
}

TEST_F(ColourToolsTest, PressesOutsideThePictureAreIgnored) {
  // A press on a status field in menu mode; then the pen goes over to the
  // picture for the second press.
  const testing::RawPoint field = testing::raw_for_row(8, 3);
  // Picture mode is turned on when one sample is left, so the press on the field arrives in menu
  // mode and only the last one can pick. The empty queue at the end shows that both presses were
  // read.
  tablet->samples.push_back({1});
  tablet->samples.push_back({3, field.x, field.y});
  tablet->samples.push_back({1});
  tablet->samples.push_back({3, 700, 600});
  tablet->on_read = [this] {
    if (tablet->samples.size() == 1) ctx->get<PenState>().picture_mode = true;
  };
  run(bkgcol);
  const PenEvent& pen = pen_event(*ctx);
  EXPECT_EQ(pen.x, (700 - 100) * 511 / 1900);
  EXPECT_EQ(colours().background, board_at(pen.x, pen.y));
  EXPECT_TRUE(tablet->samples.empty());
}

TEST_F(ColourToolsTest, PlaybackReadsTheColourSignedOrUnsigned) {
  // Both spellings land on 32 bits: 4294934528 is 2^32 - 32768, or 0xFFFF8000, and -2147450880 is
  // -2^31 + 32768, or 0x80008000. -1 sets every bit.
  play("\nusrcol -1 -1 *col 4294934528 \ntstcol -1 -1 *col -2147450880 \nolcol -1 -1 *col 255 "
       "\nshdcol -1 -1 *col 65280 \nbkgcol -1 -1 *col -1 ");
  EXPECT_EQ(colours().current, 0xFFFF8000u);
  EXPECT_EQ(colours().test, 0x80008000u);
  EXPECT_EQ(colours().outline, 0x000000FFu);
  EXPECT_EQ(colours().shadow, 0x0000FF00u);
  EXPECT_EQ(colours().background, 0xFFFFFFFFu);
  EXPECT_EQ(ctx->get<Pixels>().background_colour, 0xFFFFFFFFu);
}

TEST_F(ColourToolsTest, PlaybackOfAnotherTagIsAScriptError) {
  tablet->press();  // the script error's message waits for one
  // usrcol expects *col, so *nr stops the playback before olcol runs; both colours keep their
  // starting 15.
  play("\nusrcol -1 -1 *nr 5 \nolcol -1 -1 *col 255 ");
  EXPECT_EQ(colours().current, 15u);
  EXPECT_EQ(colours().outline, 15u) << "playback ended at the error";
  EXPECT_EQ(ctx->get<RecoveryState>().escapes, 1);
}

TEST_F(ColourToolsTest, IgnoreSkipsARecordedNumberEntry) {
  // ignore reads the tag and its number and drops them, so playback goes on cleanly with olcol.
  play("\nignore 0 -1 *nr 42 \nolcol -1 -1 *col 255 ");
  EXPECT_EQ(colours().outline, 255u);
  EXPECT_EQ(ctx->get<RecoveryState>().escapes, 0);
  tablet->press();
  play("\nignore 0 -1 *nr");
  EXPECT_EQ(ctx->get<RecoveryState>().escapes, 1) << "a word without its number";
  run(ignore);
  EXPECT_EQ(escapes, 0) << "outside playback it reads nothing";
}

}  // namespace
}  // namespace pictra
