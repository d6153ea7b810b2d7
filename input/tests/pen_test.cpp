/*
 * Checks the way from raw tablet samples to picture positions and what the program does with them.
 * Two pure functions, the mapping and its inverse, are tested with tables of numbers; the rest
 * queues samples in the fake tablet and reads them through the context. A read updates the pen's
 * position, speed and pressure, and tracking then turns edge crossings into gestures and runs the
 * picture-mode callbacks. Tests that expect a gesture therefore need both steps, in that order,
 * while tests of position alone only read. Several cases depend on the speed left by earlier
 * samples, so the order of the queued samples matters.
 */
#include "input/pen.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "display/board.hpp"
#include "input/keyboard.hpp"
#include "input/tests/input_fixture.hpp"

namespace pictra {
namespace {

using testing::InputTest;

// The expected values follow (raw - p1) * (hi - lo) / (p2 - p1) + lo, with the quotient cut toward
// zero before lo is added. Raw 1050 gives 950 * 511 / 1900 = 255.5, so 255; raw 0 gives -26.9, so
// -26. A zero span or an oversized quotient yields 32767 itself, with lo not added on top.
TEST(PenMapping, RawValuesMapOntoTheWindowWithTruncation) {
  struct Case {
    const char* what;
    // p1 and p2 are the raw values calibrated to the window's ends lo and hi; p1 may be the larger
    // one on a reversed tablet.
    int raw, p1, p2, lo, hi;
    int expected;
  };
  const Case cases[] = {
      {"padx1 gives the left edge", 100, 100, 2000, 0, 511, 0},
      {"padx2 gives W exactly", 2000, 100, 2000, 0, 511, 511},
      {"a half is cut off", 1050, 100, 2000, 0, 511, 255},
      {"just left of padx1 truncates toward zero", 99, 100, 2000, 0, 511, 0},
      {"left of the area gives negative positions", 0, 100, 2000, 0, 511, -26},
      {"right of the area goes past W", 2200, 100, 2000, 0, 511, 564},
      {"a zoom window: padx1 gives x0", 100, 100, 2000, 128, 383, 128},
      {"a zoom window: padx2 gives W", 2000, 100, 2000, 128, 383, 383},
      {"a zoom window: the middle", 1050, 100, 2000, 128, 383, 255},
      {"a zero span gives 32767", 500, 100, 100, 0, 511, 32767},
      {"a zero span gives 32767 also with x0 added", 500, 100, 100, 200, 263, 32767},
      {"a quotient too big for 16 bits gives 32767", 32767, 0, 1, 0, 511, 32767},
      {"a reversed tablet runs the other way", 100, 2000, 100, 0, 511, 511},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map_raw(c.raw, c.p1, c.p2, c.lo, c.hi), c.expected) << c.what;
  }
}

// For a picture position the inverse returns a raw value and tells whether mapping it gives
// exactly that position. Where the tablet has at least as many steps as the window, each tested
// position must be exact; a coarser one may miss some, but only by a bounded amount.
TEST(PenMapping, TheInverseGivesEveryPositionTheMappingCanReach) {
  struct Case {
    const char* what;
    int p1, p2, lo, hi;
    bool every_position;  // the tablet is at least as fine as the window
  };
  const Case cases[] = {
      {"default calibration, whole width", 100, 2000, 0, 511, true},
      {"default calibration, whole height", 100, 2000, 0, 399, true},
      {"zoom 2", 100, 2000, 128, 383, true},
      {"zoom 8", 100, 2000, 224, 287, true},
      {"reversed tablet", 2000, 100, 0, 511, true},
      {"tablet from 0", 0, 2200, 0, 511, true},
      {"coarse tablet", 0, 100, 0, 511, false},
  };
  for (const Case& c : cases) {
    // Beyond the edges too: the gestures are made out there.
    for (int v = c.lo - 60; v <= c.hi + 60; ++v) {
      const RawAxis r = raw_for(v, c.p1, c.p2, c.lo, c.hi);
      const int mapped = map_raw(r.raw, c.p1, c.p2, c.lo, c.hi);
      if (c.every_position) {
        ASSERT_TRUE(r.exact) << c.what << " v=" << v;
      }
      if (r.exact) {
        ASSERT_EQ(mapped, v) << c.what;
      } else {
        // The nearest the calibration reaches: within one raw step.
        ASSERT_LE(std::abs(mapped - v), (c.hi - c.lo) / std::abs(c.p2 - c.p1) + 1) << c.what << " v=" << v;
      }
    }
  }
}

class PenTest : public InputTest {
 protected:
  // A press is left untracked, as it belongs to whoever waits for it. The other statuses go to
  // track, where edge gestures, mode switches and callbacks happen.
  int read_and_track() {
    const int status = read_pen(*ctx);
    if (status != kPenPressed) track(*ctx, status);
    return status;
  }
  // Picture mode is set even with 0 times, so callers can use it for the unzoomed case too.
  void zoom_in_picture_mode(int times) {
    pen().picture_mode = true;
    for (int i = 0; i < times; ++i) board_zoom(*ctx, 1, 256, 200);
  }
};

TEST_F(PenTest, TheTabletCoversTheWholePictureInMenuModeAndOnlyTheZoomWindowInPictureMode) {
  struct Case {
    const char* what;
    bool picture_mode;
    int zooms;
  };
  const Case cases[] = {{"menu mode", false, 0},
                        {"menu mode while zoomed", false, 1},
                        {"picture mode unzoomed", true, 0},
                        {"picture mode with a 2x zoom", true, 1},
                        {"picture mode with an 8x zoom", true, 3}};
  for (const Case& c : cases) {
    make_context();
    for (int i = 0; i < c.zooms; ++i) board_zoom(*ctx, 1, 300, 150);
    pen().picture_mode = c.picture_mode;
    const ZoomWindow z = board_zoom_window(*ctx);
    const bool zoomed = c.picture_mode && c.zooms > 0;
    // The unit is the window's width over 32 and scales with the zoom: 511 / 32 = 15 for the whole
    // picture, and 255 / 32 = 7 for a window 255 wide. Menu mode keeps the whole picture even
    // while the board is zoomed.
    const PictureWindow expect = zoomed ? PictureWindow{z.x1, z.y1, z.x2, z.y2, (z.x2 - z.x1) / 32}
                                        : PictureWindow{0, 0, 511, 399, 15};
    EXPECT_EQ(pen_window(*ctx), expect) << c.what;
    // 100 and 2000 are the calibrated ends on both axes, so these two samples must land exactly on
    // opposite corners of the window.
    tablet->add(kPenHover, 100, 100);
    tablet->add(kPenHover, 2000, 2000);
    read_pen(*ctx);
    EXPECT_EQ(pen().x, expect.x0) << c.what;
    EXPECT_EQ(pen().y, expect.y0) << c.what;
    read_pen(*ctx);
    EXPECT_EQ(pen().x, expect.x1) << c.what;
    EXPECT_EQ(pen().y, expect.y1) << c.what;
  }
}

TEST_F(PenTest, ReadPenGivesBackEveryPointTheInverseNames) {
  for (int zooms : {0, 1, 3}) {
    make_context();
    zoom_in_picture_mode(zooms);
    const PictureWindow w = pen_window(*ctx);
    const platform::ProgramView::PenMapping m = pen_mapping(*ctx);
    // The view's mapping has no unit of its own, so the window's is filled in to let the four
    // edges be compared in one go.
    EXPECT_EQ((PictureWindow{m.x0, m.y0, m.x1, m.y1, w.unit}), w);
    EXPECT_TRUE(m.picture_mode);
    for (int x = w.x0 - 20; x <= w.x1 + 20; x += 3) {
      // Spreads y over the window's height while x moves on. In the unzoomed round x starts at
      // -20, where the remainder is negative: -140 % 400 = -140, so points beyond the y edge are
      // covered as well.
      const int y = w.y0 + (x * 7) % (w.y1 - w.y0 + 1);
      const RawPoint raw = raw_for_picture(*ctx, x, y);
      ASSERT_TRUE(raw.exact);
      tablet->add(kPenPressed, raw.x, raw.y);
      ASSERT_EQ(read_pen(*ctx), kPenPressed);
      ASSERT_EQ(std::make_pair(pen().x, pen().y), std::make_pair(x, y)) << "zooms " << zooms;
    }
  }
}

// With both x calibration values equal, each sample maps to 32767, far past the right edge. That
// is one crossing, so the mode switches once, from picture to menu, and the following samples must
// not switch it back.
TEST_F(PenTest, AZeroSpanGivesThe32767RuleAndSwitchesTheModeNoMoreThanOnce) {
  Settings& s = ctx->get<Settings>();
  s.padx1 = 500;
  s.padx2 = 500;
  zoom_in_picture_mode(2);
  // Makes sure the window starts right of column 0, so that a left edge wrongly added to 32767
  // would show up.
  ASSERT_GT(pen_window(*ctx).x0, 0);
  for (int i = 0; i < 20; ++i) tablet->add(kPenHover, 700 + i, 1000);
  for (int i = 0; i < 20; ++i) {
    read_and_track();
    ASSERT_EQ(pen().x, 32767) << "sample " << i;
  }
  // The first sample lies beyond the right edge; the rest stay there.
  EXPECT_EQ(mode_beeps(), 2);
  EXPECT_FALSE(pen().picture_mode);
}

// 3 raw steps are less than one picture position (3 * 511 / 1900 = 0.8), so the pen's speed stays
// well under the unit of 15. Once the samples run out, the reads report the pen away and the
// position holds.
TEST_F(PenTest, APenLiftedSlowlyStopsAtOnce) {
  for (int i = 0; i < 5; ++i) tablet->add(kPenHover, 1000 + 3 * i, 1000);
  for (int i = 0; i < 5; ++i) read_and_track();
  const int x = pen().x;
  const int y = pen().y;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read_and_track(), kPenAway);
    EXPECT_EQ(pen().x, x);
    EXPECT_EQ(pen().y, y);
  }
  EXPECT_EQ(mode_beeps(), 0);
}

// 200 raw steps per sample are about 54 positions, well over the unit of 15, so after the last
// sample the pen flies on and reads keep reporting a hover. From about 268 down to -16000 that
// takes some 300 samples, which is why 600 reads suffice and more than 250 must be coasting.
TEST_F(PenTest, APenFlickedLeftSwitchesTheModeOnceWhileItCoastsAndStopsFarAway) {
  tablet->add(kPenHover, 1500, 1000);
  tablet->add(kPenHover, 1300, 1000);
  tablet->add(kPenHover, 1100, 1000);
  for (int i = 0; i < 3; ++i) read_and_track();
  const int dx = pen().dx;
  ASSERT_LT(dx, -pen_window(*ctx).unit);
  int coasting = 0;
  for (int i = 0; i < 600; ++i) coasting += read_and_track() == kPenHover;
  EXPECT_EQ(mode_beeps(), 2);  // one switch, two beeps
  EXPECT_TRUE(pen().picture_mode);
  // It flew on sample by sample and stopped just past -16000.
  EXPECT_GT(coasting, 250);
  EXPECT_LT(pen().x, -16000);
  // The pen stops at the first position below -16000, so it can overshoot by no more than one step
  // of dx.
  EXPECT_GE(pen().x, -16000 + dx);
  const int stopped = pen().x;
  EXPECT_EQ(read_and_track(), kPenAway);
  EXPECT_EQ(pen().x, stopped);
}

TEST_F(PenTest, EachGestureFiresOncePerCrossing) {
  // Raw positions: inside the tablet area, and beyond each edge of it.
  constexpr int kIn = 1000;
  // Outside the calibrated 100 to 2000 these lie clearly beyond the picture: -400 maps to x = -134
  // and 2600 to 672, against a range of 0 to 511.
  constexpr int kLeft = -400, kRight = 2600, kBelow = -400, kAbove = 4200;
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> samples;
    int switches, palette_toggles, escapes;
  };
  // Staying outside must not repeat a gesture; only a return to the inside arms it again. Each row
  // goes out twice, hence 2. Left and right switch the mode, the bottom toggles the palette
  // window, and the top escapes.
  const Case cases[] = {
      {"left edge",
       {{kIn, kIn}, {kLeft, kIn}, {kLeft, kIn}, {kLeft, kIn}, {kIn, kIn}, {kLeft, kIn}, {kLeft, kIn}},
       2, 0, 0},
      {"right edge", {{kIn, kIn}, {kRight, kIn}, {kRight, kIn}, {kIn, kIn}, {kRight, kIn}}, 2, 0, 0},
      {"bottom edge", {{kIn, kIn}, {kIn, kBelow}, {kIn, kBelow}, {kIn, kIn}, {kIn, kBelow}}, 0, 2, 0},
      {"top edge", {{kIn, kIn}, {kIn, kAbove}, {kIn, kAbove}, {kIn, kAbove}, {kIn, kIn}, {kIn, kAbove}}, 0, 0, 2},
  };
  for (const Case& c : cases) {
    make_context();
    // A new speaker for each row, so that the beeps counted belong to this row alone.
    h.platform().speaker = std::make_unique<platform::Speaker>();
    int toggles = 0;
    for (auto [x, y] : c.samples) {
      const bool shown = palette_window_shown(*ctx);
      tablet->add(kPenHover, x, y);
      // The top-edge gesture leaves by an abort, which has to be caught here for the remaining
      // samples to be played.
      aborted([&] { read_and_track(); });
      if (palette_window_shown(*ctx) != shown) ++toggles;
    }
    EXPECT_EQ(mode_beeps(), 2 * c.switches) << c.what;
    EXPECT_EQ(toggles, c.palette_toggles) << c.what;
    EXPECT_EQ(ctx->get<RecoveryState>().escapes, c.escapes) << c.what;
  }
}

TEST_F(PenTest, TheBottomEdgeHidesAPaletteWindowThatIsShown) {
  show_palette_window(*ctx);
  // Starts inside the picture, since the gesture needs a crossing from inside to outside.
  tablet->add(kPenHover, 1000, 1000);
  tablet->add(kPenHover, 1000, -400);
  read_and_track();
  read_and_track();
  EXPECT_FALSE(palette_window_shown(*ctx));
}

TEST_F(PenTest, TheModeSwitchBeepsOnlyWithTheBell) {
  for (int bell : {1, 0}) {
    make_context();
    h.platform().speaker = std::make_unique<platform::Speaker>();
    ctx->get<Settings>().bell = bell;
    switch_pen_mode(*ctx);
    EXPECT_TRUE(pen().picture_mode);
    EXPECT_EQ(mode_beeps(), bell ? 2 : 0);
  }
}

// A move is reported for a hover and also when the pen is away; the lift callback comes in
// addition when it is away. Menu mode or a shown palette window silences both.
TEST_F(PenTest, TheCallbacksRunOnlyInPictureModeWithThePaletteHidden) {
  struct Case {
    const char* what;
    bool picture_mode;
    bool palette_shown;
    int status;
    int moves, lifts;
  };
  const Case cases[] = {
      {"menu mode", false, false, kPenHover, 0, 0},
      {"menu mode, no pen", false, false, kPenAway, 0, 0},
      {"picture mode, hover", true, false, kPenHover, 1, 0},
      {"picture mode, no pen", true, false, kPenAway, 1, 1},
      {"palette shown, hover", true, true, kPenHover, 0, 0},
      {"palette shown, no pen", true, true, kPenAway, 0, 0},
  };
  for (const Case& c : cases) {
    make_context();
    int moves = 0;
    int lifts = 0;
    AbortHooks& hooks = abort_hooks(*ctx);
    hooks.cursor_move = [&](Context&, int) { ++moves; };
    hooks.pen_lift = [&](Context&) { ++lifts; };
    pen().picture_mode = c.picture_mode;
    if (c.palette_shown) show_palette_window(*ctx);
    tablet->add(c.status, 1000, 1000);
    EXPECT_EQ(read_and_track(), c.status) << c.what;
    EXPECT_EQ(moves, c.moves) << c.what;
    EXPECT_EQ(lifts, c.lifts) << c.what;
  }
}

// X stands in row 2 and Y in row 1 of the box. Raw 1050 maps to 255 and raw 2000 to the upper
// limit 399. The same sample is read in both modes, so only the mode explains the difference.
TEST_F(PenTest, PictureModeShowsThePositionInTheCoordinateBox) {
  auto box_row = [&](int row) {
    std::string s;
    for (int col = 40; col <= 48; ++col) s += static_cast<char>(h.platform().screen.get(col, row).ch);
    return s;
  };
  tablet->add(kPenHover, 1050, 2000);
  read_and_track();
  EXPECT_EQ(box_row(2), "         ");  // menu mode leaves it
  pen().picture_mode = true;
  tablet->add(kPenHover, 1050, 2000);
  read_and_track();
  EXPECT_EQ(box_row(2), "X:    255");
  EXPECT_EQ(box_row(1), "Y:    399");
}

// The request is the fifth field of a sample. Only the first read may abort, and the recorded
// blocks must hold a cleared request word, or the same request could be taken twice.
TEST_F(PenTest, AnAbortRequestAbortsOnceAndIsClearedOnEveryRead) {
  tablet->samples.push_back({kPenHover, 1000, 1000, 31, kAbortRequest});
  for (int i = 0; i < 4; ++i) tablet->add(kPenHover, 1000, 1000);
  int aborts = 0;
  for (int i = 0; i < 4; ++i) aborts += aborted([&] { read_pen(*ctx); });
  EXPECT_EQ(aborts, 1);
  EXPECT_EQ(ctx->get<RecoveryState>().escapes, 1);
  for (const auto& block : tablet->calls) EXPECT_EQ(block[tablet_word::kRequest], 0);
}

// In picture mode the wait itself settles the region as -1, the pad; in menu mode it returns 100
// and leaves the choice to the menus. The lifted and hovered flags tell which statuses were seen
// before the press, and the pressure is that of the press (20), not of the hover before it (12).
TEST_F(PenTest, WaitPressGivesThePadInPictureModeAndLeavesMenuPressesToTheMenus) {
  struct Case {
    const char* what;
    bool picture_mode;
    std::vector<int> statuses;  // before the press
    int region;
    bool lifted, hovered;
  };
  const Case cases[] = {
      {"picture mode", true, {kPenHover}, -1, false, true},
      {"picture mode after the pen was away", true, {kPenAway, kPenHover}, -1, true, true},
      {"menu mode", false, {kPenHover}, 100, false, true},
      {"a press at once", false, {}, 100, false, false},
  };
  for (const Case& c : cases) {
    make_context();
    pen().picture_mode = c.picture_mode;
    for (int s : c.statuses) tablet->add(s, 1050, 1000, 12);
    tablet->add(kPenPressed, 1050, 1000, 20);
    EXPECT_EQ(wait_press(*ctx), c.region) << c.what;
    const PenEvent& e = pen_event(*ctx);
    EXPECT_EQ(e.region, c.region) << c.what;
    EXPECT_EQ(e.item, c.region) << c.what;
    EXPECT_EQ(e.x, 255) << c.what;
    EXPECT_EQ(e.pressure, 20) << c.what;
    EXPECT_EQ(e.lifted, c.lifted) << c.what;
    EXPECT_EQ(e.hovered, c.hovered) << c.what;
    EXPECT_FALSE(pen().waiting_for_press);
  }
}

// The wait can end without a press: -1 for the break flag and 7 for an answered file question. An
// open question with no answer must let it run on to the press, which gives 100.
TEST_F(PenTest, WaitPressStopsForTheBreakFlagAndForAShortcutAnswer) {
  struct Case {
    const char* what;
    std::function<void(Context&)> on_second_read;
    int region;
  };
  const Case cases[] = {
      {"break flag", [](Context& c) { c.get<ScriptState>().break_flag = true; }, -1},
      {"N while a file question is open",
       [](Context& c) {
         c.get<KeyboardState>().shortcut_bits = shortcut_bit::kQuestionOpen;
         c.platform.keyboard.push(0x316E);  // n: asknam, answered with Enter
         c.platform.keyboard.push(0x1C0D);
       },
       7},
      {"a file question alone is no answer",
       [](Context& c) { c.get<KeyboardState>().shortcut_bits = shortcut_bit::kQuestionOpen; }, 100},
  };
  for (const Case& c : cases) {
    make_context();
    int reads = 0;
    // Acts during the second read, when the wait is already under way and hover samples are still
    // queued ahead of the press.
    tablet->on_read = [&] {
      if (++reads == 2) c.on_second_read(*ctx);
    };
    for (int i = 0; i < 4; ++i) tablet->add(kPenHover, 1000, 1000);
    tablet->add(kPenPressed, 1000, 1000);
    EXPECT_EQ(wait_press(*ctx), c.region) << c.what;
  }
}

// Pulling the pen back must also take its speed away. The jump of 2000 raw steps leaves about 420
// positions per sample, so a position change alone would let the next read fly on; instead it
// reports the pen away at 390.
TEST_F(PenTest, TheEscapeClampStopsACoastingPen) {
  tablet->add(kPenHover, 1000, 1000);
  tablet->add(kPenHover, 1000, 3000);
  read_pen(*ctx);
  read_pen(*ctx);
  ASSERT_GT(pen().dy, pen_window(*ctx).unit);
  pen().y = 900;  // flown over the top
  clamp_pen_into_picture(*ctx);
  EXPECT_EQ(pen().y, 390);
  EXPECT_EQ(read_pen(*ctx), kPenAway);
  EXPECT_EQ(pen().y, 390);
}

}  // namespace
}  // namespace pictra
