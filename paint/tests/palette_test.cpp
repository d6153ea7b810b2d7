/*
 * Tests the palette window, its mixing area and the colour run through the tools and scripts that
 * drive them. A test queues pen packets or writes a script, calls a tool or plays the script, then
 * compares the palette's pixels, the picture on the board, the colour state or the recorded text.
 * Input has to be queued before the call that consumes it. Tests that record also fix the script
 * text itself, and some play such a line back to show that it gives the same result without the
 * pen. Palette pixels are addressed from the window's own corner and pen presses from the
 * screen's, so several tests depend on the window standing at 0,0.
 */
#include "paint/palette.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/base_tools.hpp"
#include "core/group_tables.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "input/keyboard.hpp"
#include "input/pen.hpp"
#include "input/tests/input_fixture.hpp"
#include "paint/colour_run_tools.hpp"
#include "paint/colour_tools.hpp"
#include "paint/palette_tools.hpp"
#include "paint/pipeline.hpp"
#include "platform/keys.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

// Each area holds its own corners by the rule left < x <= right and
// bottom < y <= top, and not the positions just outside them.
TEST(PaletteLayout, EachAreaHoldsItsCornersByTheRule) {
  const auto& areas = palette_areas();
  for (int i = 0; i < kPaletteAreas; ++i) {
    const PaletteRect& r = areas[static_cast<std::size_t>(i)];
    struct Corner {
      int x, y;
      bool inside;
    };
    const Corner corners[] = {{r.left + 1, r.bottom + 1, true}, {r.right, r.top, true},   {r.left + 1, r.top, true},
                              {r.right, r.bottom + 1, true},    {r.left, r.bottom + 1, false},
                              {r.left + 1, r.bottom, false},    {r.right + 1, r.top, false},
                              {r.right, r.top + 1, false}};
    // Four of the points lie just inside, one at each corner, and four lie one step outside. Left
    // and bottom are outside the area themselves, so the first position held is left + 1, bottom +
    // 1, while right and top still belong to it.
    for (const Corner& c : corners) {
      EXPECT_EQ(r.contains(c.x, c.y), c.inside) << "area " << i << " at " << c.x << "," << c.y;
      // Only the inside points are looked up by number. A point just outside one area may belong
      // to its neighbour, so its lookup has no fixed answer here.
      if (c.inside) {
        EXPECT_EQ(palette_area_at(c.x, c.y), i) << "area " << i << " at " << c.x << "," << c.y;
      }
    }
    // Left may be 0 because that column is not part of the area. Right and top are part of it, so
    // they must stay at or below the window's last column and row.
    EXPECT_GT(r.left, -1);
    EXPECT_LT(r.right, kPaletteWidth);
    EXPECT_LT(r.top, kPaletteHeight);
  }
  EXPECT_EQ(palette_area_at(0, 0), 100) << "the frame is no area";
  // The mixing grid: 8 x 4 cells over the mixing area.
  EXPECT_EQ(mixing_cell_at(areas[0].left + 1, areas[0].bottom + 1), 0);
  // Cells count from 0 at the bottom left, so the last of the 32 is 31 at the top right. The left
  // edge lies outside the area and gives no cell at all, not cell 0.
  EXPECT_EQ(mixing_cell_at(areas[0].right, areas[0].top), 31);
  EXPECT_EQ(mixing_cell_at(areas[0].left, areas[0].top), std::nullopt);
}

TEST(PaletteLayout, TheWindowIsKeptOnTheScreen) {
  struct Case {
    PalettePlace want;
    int height;
    PalettePlace got;
  };
  // Each axis is clamped by itself: a wish of 100,390 on a height of 200 keeps its x and only y
  // moves. When the screen is lower than the window, the upper limit for y would be negative, and
  // the lower limit 0 wins.
  const Case cases[] = {
      {{0, 0}, 400, {0, 0}},
      {{-20, -3}, 400, {0, 0}},
      {{400, 390}, 400, {512 - kPaletteWidth, 400 - kPaletteHeight}},
      {{100, 390}, 200, {100, 200 - kPaletteHeight}},
      {{100, 50}, 60, {100, 0}},  // a screen lower than the window: its bottom row
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keep_palette_inside(c.want, 512, c.height), c.got) << c.want.x << "," << c.want.y << " on " << c.height;
  }
}

// Gives each test a screen, a pen queue and a data directory from the base fixture, with helpers
// that aim at areas of the window wherever it stands.
class PaletteTest : public testing::InputTest {
 protected:
  void SetUp() override {
    // The base must run first, since the lines below use the context and the pen. The tools are
    // registered because scripts call them by name, such as palgrd or savpal.
    InputTest::SetUp();
    register_tools(*ctx, kStatusTools);
    register_tools(*ctx, kPaletteTools);
    pen().picture_mode = true;
  }
  // Copies the whole 512 x 400 screen row by row, so the pixel at x,y is found at index y * 512 +
  // x. Being a copy, it keeps its values when the board changes later.
  std::vector<std::uint32_t> frame() {
    std::vector<std::uint32_t> all;
    for (int y = 0; y < 400; ++y) {
      const std::uint32_t* row = h.platform().board->row(y);
      all.insert(all.end(), row, row + 512);
    }
    return all;
  }
  void paint_pattern() {
    for (int y = 0; y < 400; ++y) {
      // Neighbours differ by 7 along a row and by 131 between rows, so a picture put back one
      // pixel off would not compare equal. The bit 0x40000000 makes every pixel nonzero and puts
      // something in the top byte, so losing that byte shows as well.
      for (int x = 0; x < 512; ++x) h.platform().board->row(y)[x] = static_cast<std::uint32_t>(x * 7 + y * 131) | 0x40000000u;
    }
  }
  // A press and release at a picture position.
  void press_at(int x, int y) {
    // The scaling takes the last valid index, 511 or 399, and not the size. The packets are only
    // queued here; nothing sees them until a tool or read_pen takes them.
    const int rx = testing::raw_for_point(x, 511);
    const int ry = testing::raw_for_point(y, 399);
    tablet->add(kPenPressed, rx, ry);
    tablet->add(kPenHover, rx, ry);
  }
  // Queued ahead of the presses so that the pen is seen up first and the press that follows is a
  // new one.
  void hover() { tablet->add(kPenHover, 1000, 1000); }
  // The middle of an area of the window shown at `at`.
  std::pair<int, int> middle(int area) {
    const PaletteRect& r = palette_areas()[static_cast<std::size_t>(area)];
    // The place is read at the time of the call, so the window must already stand where the test
    // wants it before a press is queued.
    const PalettePlace at = ctx->get<PaletteState>().at;
    return {at.x + r.left + 1 + r.width() / 2, at.y + r.bottom + 1 + r.height() / 2};
  }
  void press_area(int area) {
    const auto [x, y] = middle(area);
    press_at(x, y);
  }
  // Strip cell k (1-32) of the shown window.
  void press_run_cell_at(int k) {
    const PaletteRect& r = palette_areas()[palette_area::kRunStrip];
    const PalettePlace at = ctx->get<PaletteState>().at;
    // Cells are a 32nd of the strip wide. With k = 1 the press falls on the second column of the
    // strip, and each further cell adds one cell width, so it stays clear of the cell's left
    // border.
    press_at(at.x + r.left + 1 + (k - 1) * (r.width() / 32) + 1, at.y + r.bottom + 3);
  }
  // Returns 1 when the tool was left by an escape and 0 when it returned normally. The parameter
  // is a plain function pointer, so a lambda passed here cannot capture anything.
  int run(void (*tool)(Context&)) {
    int escapes = 0;
    if (aborted([&] { tool(*ctx); })) ++escapes;
    return escapes;
  }
  void record() { start_recording(*ctx, h.platform().dos.open("r.anm", platform::OpenMode::kCreateRW)); }
  std::string recorded() {
    // The script is closed before the file is read, so the text is complete. This also ends the
    // recording, and a test that wants to record again has to call record() anew.
    close_script(*ctx);
    return h.read_data_file("r.anm");
  }
  // Plays a script; `fault` makes the DOS layer's next file operation fail.
  int play(const std::string& script, int fault = 0) {
    h.write_data_file("t.anm", script);
    start_playback(*ctx, h.platform().dos.open("t.anm", platform::OpenMode::kRead), "t.anm");
    // Set only after the script file has been written and opened, so the failure falls on what the
    // played tool does and not on the start of playback.
    if (fault != 0) h.platform().dos.inject_fault(fault);
    // Bounds the loop: a script that stays in playback stops after 999 steps, and the test fails
    // on its checks instead of hanging. The result is 1 if a step escaped and 0 otherwise.
    int guard = 0;
    return aborted([&] {
      while (script_mode(*ctx) == kPlayback && ++guard < 1000) playback_step(*ctx);
    }) ? 1 : 0;
  }
  ColourRun& colour_run() { return ctx->get<ColourRun>(); }
  std::vector<std::uint32_t> run_colours() { return {colour_run().colours().begin(), colour_run().colours().end()}; }
};

TEST_F(PaletteTest, ShowingAndHidingGiveThePictureBackBitForBit) {
  paint_pattern();
  const std::vector<std::uint32_t> picture = frame();
  // Read before the window is shown, to have the palette's own value for comparison with the
  // screen. The same position serves for both only while the window's place is 0,0.
  const std::uint32_t swatch = palette_pixel(*ctx, middle(palette_area::kCurrent).first, middle(palette_area::kCurrent).second);

  h.platform().keyboard.push(*platform::key_word("f4"));
  poll_keyboard(*ctx);
  ASSERT_TRUE(palette_window_shown(*ctx));
  // Without this, a key that drew nothing would also pass the later check that the picture came
  // back.
  EXPECT_NE(frame(), picture);
  const auto [sx, sy] = middle(palette_area::kCurrent);
  EXPECT_EQ(h.platform().board->row(sy)[sx], swatch) << "the window's pixels are on the screen";
  h.platform().keyboard.push(*platform::key_word("f4"));
  poll_keyboard(*ctx);
  EXPECT_FALSE(palette_window_shown(*ctx));
  EXPECT_EQ(frame(), picture);

  // The bottom gesture twice, with the window placed partly off the screen:
  // it is moved in, and the picture still comes back.
  ctx->get<Settings>().palx = 450;
  ctx->get<Settings>().paly = -30;
  for (int crossing = 0; crossing < 2; ++crossing) {
    // One crossing is a packet inside the tablet followed by one below its bottom edge. Each
    // packet needs its own read_pen and track, since the gesture lies in the change from one to
    // the next. The first crossing shows the window and the second hides it.
    tablet->add(kPenHover, 1000, 1000);
    tablet->add(kPenHover, 1000, -400);
    read_pen(*ctx);
    track(*ctx, kPenHover);
    read_pen(*ctx);
    track(*ctx, kPenHover);
    EXPECT_EQ(palette_window_shown(*ctx), crossing == 0);
    if (crossing == 0) {
      EXPECT_EQ(ctx->get<PaletteState>().at, (PalettePlace{512 - kPaletteWidth, 0}));
    }
  }
  EXPECT_EQ(frame(), picture);
  EXPECT_EQ(ctx->get<Settings>().palx, 512 - kPaletteWidth) << "the place kept is the one shown";
}

TEST_F(PaletteTest, APressOnTheShownWindowHitsItsAreaUpToFivePixelsOutside) {
  ctx->get<Settings>().palx = 100;
  ctx->get<Settings>().paly = 100;
  show_palette_window(*ctx);
  struct Case {
    int x, y, region, item;
  };
  const PaletteRect& bar = palette_areas()[palette_area::kBar];
  // With the window at 100, the margin reaches down to 95, and 94 is picture. On the other side
  // the last column is 100 + kPaletteWidth - 1, so five further gives + 4 as the last hit and + 5
  // as the first miss. Region 99 means the window and -1 the picture; item 100 means no area in
  // both.
  const Case cases[] = {
      {100 + bar.left + 1, 100 + bar.bottom + 1, 99, palette_area::kBar},
      {100 + bar.right, 100 + bar.top, 99, palette_area::kBar},
      {100, 100, 99, 100},                       // the frame
      {95, 100, 99, 100},                        // within the margin
      {94, 100, -1, 100},                        // the picture beyond it
      {100 + kPaletteWidth + 4, 150, 99, 100},
      {100 + kPaletteWidth + 5, 150, -1, 100},
  };
  for (const Case& c : cases) {
    // A value that no case expects, so a call that leaves the item unset is noticed.
    int item = -7;
    EXPECT_EQ(palette_hit(*ctx, c.x, c.y, item), c.region) << c.x << "," << c.y;
    EXPECT_EQ(item, c.item) << c.x << "," << c.y;
  }
}

TEST_F(PaletteTest, TheRunStripEditsTheRunByPresses) {
  show_palette_window(*ctx);
  colour_run() = ColourRun{};
  for (std::uint32_t c : {0x00000011u, 0x00000022u, 0x00000033u}) insert_run_colour(colour_run(), c);
  // The mark starts away from cell 2, so the first press there only moves it. A press on the
  // marked cell removes its colour and the later ones close up, which is why 0x33 then lies in
  // cell 2 and goes with the next press.
  colour_run().insertion = 1;
  record();
  hover();
  press_run_cell_at(2);  // the mark moves to 2
  press_run_cell_at(2);  // takes 0x22 out
  press_run_cell_at(2);  // takes 0x33 out
  press_run_cell_at(2);  // the mark is past the last colour: nothing
  press_area(palette_area::kRunOk);
  EXPECT_EQ(run(palgrd), 0);
  EXPECT_EQ(run_colours(), (std::vector<std::uint32_t>{0x11}));
  // The edited run is recorded as its count and then its colours in decimal: one colour, 0x11 =
  // 17.
  EXPECT_EQ(recorded(), "\n*cs 1 17 ");
  EXPECT_FALSE(ctx->get<PaletteState>().run_marked) << "the mark goes with the edit";

  // A full run takes no 33rd colour; nothing changed is "*lstcrun".
  colour_run() = ColourRun{};
  for (int i = 0; i < 32; ++i) insert_run_colour(colour_run(), static_cast<std::uint32_t>(i));
  record();
  hover();
  press_at(400, 300);  // the picture
  press_area(palette_area::kRunOk);
  EXPECT_EQ(run(palgrd), 0);
  EXPECT_EQ(colour_run().count, 32);
  EXPECT_EQ(recorded(), "\n*lstcrun");

  // A press on the picture or the window puts the colour under the pen in.
  colour_run() = ColourRun{};
  h.platform().board->row(300)[400] = 0x00ABCDEF;
  hover();
  press_at(400, 300);
  press_area(palette_area::kCurrent);
  press_area(palette_area::kRunOk);
  EXPECT_EQ(run(palgrd), 0);
  // The colour taken from the window goes into the run without its top byte, so the current colour
  // is masked before comparing.
  EXPECT_EQ(run_colours(), (std::vector<std::uint32_t>{0x00ABCDEF, ctx->get<ColourState>().current & 0x00FFFFFF}));
}

// Covers the two ways a script gives a run: *lstcrun keeps the present one, or makes one if it is
// empty, and *cs brings a count with its colours. Colours are read as signed numbers, so -1
// becomes 0xFFFFFFFF. A count of 33 escapes from playback and leaves the run as it was.
TEST_F(PaletteTest, PlayedRunEditsCheckTheirCount) {
  ctx->get<ColourState>().current = 0x00123456;
  EXPECT_EQ(play("\npalgrd -1 -1 *lstcrun"), 0);
  EXPECT_EQ(run_colours(), (std::vector<std::uint32_t>{0x00123456, 0x00123456})) << "an empty run: two of the current";
  EXPECT_EQ(play("\npalgrd -1 -1 *phit -1 100 0 0 5 5 31 *cs 3 1 2 -1 "), 0);
  EXPECT_EQ(run_colours(), (std::vector<std::uint32_t>{1, 2, 0xFFFFFFFF}));
  EXPECT_EQ(play("\npalgrd -1 -1 *lstcrun"), 0);
  EXPECT_EQ(run_colours(), (std::vector<std::uint32_t>{1, 2, 0xFFFFFFFF})) << "kept";
  tablet->press();  // the script error's message waits for one
  EXPECT_EQ(play("\npalgrd -1 -1 *cs 33 " + std::string(33 * 2, ' ')), 1) << "more colours than slots";
  EXPECT_EQ(run_colours(), (std::vector<std::uint32_t>{1, 2, 0xFFFFFFFF}));
}

TEST_F(PaletteTest, APickTakesAPaletteCellAndPlaysItBackFromThePalette) {
  show_palette_window(*ctx);
  const PaletteRect cell = mixing_cell(3, 2);
  const int x = cell.left + 4;
  const int y = cell.bottom + 4;
  const std::uint32_t colour = palette_pixel(*ctx, x, y);
  // The test later sets the current colour to 0 and expects playback to bring this one back, which
  // would prove nothing if the cell were 0 too.
  ASSERT_NE(colour, 0u);
  record();
  hover();
  press_area(palette_area::kUp);  // no colour there: the pick waits on
  press_at(x, y);
  EXPECT_EQ(run(usrcol), 0);
  EXPECT_EQ(ctx->get<ColourState>().current, colour);
  EXPECT_EQ(recorded(), "\n*anmb " + std::to_string(x) + " " + std::to_string(y) + " ");

  // With the window hidden, the recorded position shows picture on the screen, so the right colour
  // can only come from the palette's own pixels.
  hide_palette_window(*ctx);
  set_current_colour(*ctx, 0);
  EXPECT_EQ(play("\nusrcol -1 -1 *anmb " + std::to_string(x) + " " + std::to_string(y) + " "), 0);
  EXPECT_EQ(ctx->get<ColourState>().current, colour) << "read from the palette, shown or not";
}

// The areas from kUp and kDown step one colour byte each: kUp raises 0x10 to 0x11 in the highest
// of the three, and kDown + 2 lowers 0x30 to 0x2F in the lowest. The mask area sets the top bit
// and leaves the rest alone.
TEST_F(PaletteTest, TheButtonsStepSetAndMaskTheCurrentColourAndRecordIt) {
  show_palette_window(*ctx);
  set_current_colour(*ctx, 0x00102030);
  record();
  hover();
  press_area(palette_area::kUp);
  EXPECT_EQ(run([](Context& c) { palette_press(c, palette_area::kUp); }), 0);
  EXPECT_EQ(ctx->get<ColourState>().current, 0x00112030u);
  hover();
  press_area(palette_area::kDown + 2);
  EXPECT_EQ(run([](Context& c) { palette_press(c, palette_area::kDown + 2); }), 0);
  EXPECT_EQ(ctx->get<ColourState>().current, 0x0011202Fu);
  EXPECT_EQ(run([](Context& c) { palette_press(c, palette_area::kMaskBit); }), 0);
  EXPECT_EQ(ctx->get<ColourState>().current, 0x8011202Fu);
  // Colours are written as signed 32-bit decimals. 0x00112030 is 1122352, but 0x8011202F has its
  // top bit set and becomes 2148605999 - 4294967296 = -2146361297.
  EXPECT_EQ(recorded(), "\nusrcol -1 -1 *col 1122352 \nusrcol -1 -1 *col 1122351 \nusrcol -1 -1 *col -2146361297 ");

  // The mask bit is refused while the mask shows on the picture.
  set_current_colour(*ctx, 0x00000001);
  ctx->get<StatusLine>().links().store_mask_shown(true);
  hover();
  tablet->press();
  EXPECT_EQ(run([](Context& c) { palette_press(c, palette_area::kMaskBit); }), 0);
  EXPECT_EQ(ctx->get<ColourState>().current, 0x00000001u);
}

TEST_F(PaletteTest, TheMixingAreaFillIsRecordedWithItsColourAndPlayedBack) {
  show_palette_window(*ctx);
  h.platform().board->row(300)[400] = 0x00445566;
  record();
  hover();
  press_at(400, 300);
  EXPECT_EQ(run([](Context& c) { palette_press(c, palette_area::kFill); }), 0);
  const PaletteRect& mix = palette_areas()[palette_area::kMixing];
  EXPECT_EQ(palette_pixel(*ctx, mix.left + 1, mix.bottom + 1), 0x00445566u);
  EXPECT_EQ(palette_pixel(*ctx, mix.right, mix.top), 0x00445566u);
  // The fill records the colour it used, 0x445566 = 4478310, and not the pen's position, so
  // playback does not depend on what the picture shows there.
  EXPECT_EQ(recorded(), "\npalclr -1 -1 4478310 ");
  // Both lines fill the same area, so the second colour, 65280 = 0x00FF00, is the one left to
  // check.
  EXPECT_EQ(play("\npalclr -1 -1 255 \nclrpal 1 -1 *col 65280 "), 0);
  EXPECT_EQ(palette_pixel(*ctx, mix.left + 5, mix.bottom + 5), 0x0000FF00u);
}

// The palette file is an uncompressed TGA picture of the window.
TEST_F(PaletteTest, SavpalWritesTheWindowAndLodpalReadsItBack) {
  show_palette_window(*ctx);
  fill_mixing_area(*ctx, 0x00204060);
  // The window's pixels are copied before the save, bottom row first, in the same order as the
  // bytes compared below.
  std::vector<std::uint32_t> window;
  for (int y = 0; y < kPaletteHeight; ++y) {
    for (int x = 0; x < kPaletteWidth; ++x) window.push_back(palette_pixel(*ctx, x, y));
  }
  EXPECT_EQ(play("\nsavpal -1 -1 *f P.PAL "), 0);
  EXPECT_TRUE(palette_window_shown(*ctx)) << "shown again after the save";

  const std::string path = (h.data_dir() / "P.PAL").string();
  // The file is read by ImageMagick's convert and not by the program's own loader, so a mistake
  // shared by saving and loading would still show. The command must be installed for this test to
  // pass.
  FILE* p = popen(("convert 'TGA:" + path + "' -depth 8 rgb:- 2>/dev/null").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string rgb;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) rgb.append(buf, n);
  pclose(p);
  // Three bytes per pixel. This has to be an ASSERT, because the loop below indexes the string by
  // position and would run past its end if the output were short.
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(kPaletteWidth * kPaletteHeight * 3));
  int wrong = 0;
  for (int y = 0; y < kPaletteHeight; ++y) {
    for (int x = 0; x < kPaletteWidth; ++x) {
      // Row by row as the file keeps them, the bottom row first.
      const std::size_t at = (static_cast<std::size_t>(y) * kPaletteWidth + x) * 3;
      // The cast to an unsigned byte comes before the shift: where char is signed, a byte such as
      // 0xFF would otherwise become -1 and fill the higher bits.
      const std::uint32_t c = static_cast<std::uint8_t>(rgb[at]) << 16 | static_cast<std::uint8_t>(rgb[at + 1]) << 8 |
                              static_cast<std::uint8_t>(rgb[at + 2]);
      wrong += c != (window[static_cast<std::size_t>(y) * kPaletteWidth + x] & 0x00FFFFFF);
    }
  }
  EXPECT_EQ(wrong, 0);

  // Overwrites the saved colour, so finding 0x00204060 again shows that the load put it there.
  fill_mixing_area(*ctx, 0x00FFFFFF);
  EXPECT_EQ(play("\nlodpal -1 -1 *f P.PAL "), 0);
  const PaletteRect& mix = palette_areas()[palette_area::kMixing];
  EXPECT_EQ(palette_pixel(*ctx, mix.left + 3, mix.bottom + 3), 0x00204060u);
  EXPECT_TRUE(palette_window_shown(*ctx));

  // A picture of another size is refused and the palette stays.
  h.write_data_file("W.PAL", "not a picture");
  tablet->press();
  EXPECT_EQ(play("\nlodpal -1 -1 *f W.PAL "), 0);
  EXPECT_EQ(palette_pixel(*ctx, mix.left + 3, mix.bottom + 3), 0x00204060u);
}

TEST_F(PaletteTest, ColourRunFilesKeepTheirOldFileWhenASaveFails) {
  colour_run() = ColourRun{};
  for (std::uint32_t c : {0x00000001u, 0x00000002u, 0x00000003u}) insert_run_colour(colour_run(), c);
  EXPECT_EQ(play("\nsvcrun -1 -1 *f R.CRF "), 0);
  const std::string bytes = h.read_data_file("R.CRF");
  // One byte for the count and 32 slots of four bytes: 1 + 32 * 4 = 129. The size is the same for
  // a run of three colours as for a full one.
  EXPECT_EQ(bytes.size(), 129u);
  colour_run() = ColourRun{};
  EXPECT_EQ(play("\nlcrun -1 -1 *f R.CRF "), 0);
  EXPECT_EQ(run_colours(), (std::vector<std::uint32_t>{1, 2, 3}));

  std::string bad = bytes;
  bad[0] = 40;
  h.write_data_file("B.CRF", bad);
  tablet->press();
  EXPECT_EQ(play("\nlcrun -1 -1 *f B.CRF "), 0);
  EXPECT_EQ(run_colours(), (std::vector<std::uint32_t>{1, 2, 3})) << "a count above 32 is refused";

  // A save that cannot be made says so and leaves the file that was there.
  colour_run().count = 1;
  tablet->press();
  EXPECT_EQ(play("\nsvcrun -1 -1 *f R.CRF ", ENOSPC), 0);
  EXPECT_EQ(h.read_data_file("R.CRF"), bytes);
  EXPECT_EQ(colour_run().count, 1);
}

TEST_F(PaletteTest, TheMixBrushPaintsOnlyWhollyInsideTheMixingAreaUntilItIsOff) {
  show_palette_window(*ctx);
  StatusLinks& links = ctx->get<StatusLine>().links();
  // Range and size are set to known values first, so the end of the test can tell that they came
  // back: the brush raises the maximum from 8 to 30, and switching it off must restore 8.
  links.store_size_range(SizeRange{1, 8});
  links.store_size(3);
  ToolRecord pen_record;
  pen_record.name = "pen";
  // The tool is handed over by address, so the record is a local of the whole test and still
  // exists when the name is checked at the end.
  set_current_tool(*ctx, &pen_record);
  EXPECT_EQ(run([](Context& c) { palette_press(c, palette_area::kMixBrush); }), 0);
  EXPECT_TRUE(ctx->get<PaletteState>().mix_brush);
  EXPECT_EQ(links.size_range().max, 30);
  EXPECT_NE(links.tool_name(), "pen");

  set_current_colour(*ctx, 0x00FFFFFF);
  const PaletteRect& mix = palette_areas()[palette_area::kMixing];
  const int x = mix.left + 20;
  const int y = mix.bottom + 20;
  const std::uint32_t before = palette_pixel(*ctx, x, y);
  const std::uint32_t edge = palette_pixel(*ctx, mix.left + 1, y);
  hover();
  press_at(x, y);
  read_pen(*ctx);  // the press, as the wait for it took it
  EXPECT_EQ(run([](Context& c) { palette_press(c, palette_area::kMixing); }), 0);
  EXPECT_NE(palette_pixel(*ctx, x, y), before) << "one step toward the current colour";
  EXPECT_EQ(palette_pixel(*ctx, x, y) & 0x00FFFFFF, step_toward(before, 0x00FFFFFF, 1) & 0x00FFFFFF);
  // The centre is on the area's first column, so part of the disc would fall outside. The brush
  // then leaves out the whole dab and does not clip it, and even the pixel under the centre keeps
  // its colour.
  tablet->add(kPenPressed, testing::raw_for_point(mix.left + 1, 511), testing::raw_for_point(y, 399));
  read_pen(*ctx);
  EXPECT_EQ(run([](Context& c) { palette_press(c, palette_area::kMixing); }), 0);
  EXPECT_EQ(palette_pixel(*ctx, mix.left + 1, y), edge) << "a disc over the edge paints nothing";

  // The escape action turns it off: the pen, its range and size are back.
  reset_palette_mode(*ctx);
  EXPECT_FALSE(ctx->get<PaletteState>().mix_brush);
  EXPECT_EQ(links.tool_name(), "pen");
  EXPECT_EQ(links.size_range().max, 8);
  EXPECT_EQ(links.size(), 3);
}

TEST_F(PaletteTest, MovpalPlacesTheWindowWhereTheBoxWasKeptOnTheScreen) {
  EXPECT_EQ(play("\nmovpal -1 -1 *phit -1 100 0 0 300 200 31 "), 0);
  EXPECT_TRUE(palette_window_shown(*ctx));
  // The given point becomes the middle of the window, so half of its size is taken off on each
  // axis. For the second script the result would leave the screen and is moved in, and the
  // settings take the corrected place.
  EXPECT_EQ(ctx->get<PaletteState>().at, (PalettePlace{300 - (kPaletteWidth - 1) / 2, 200 - (kPaletteHeight - 1) / 2}));
  EXPECT_EQ(play("\nmovpal -1 -1 *phit -1 100 0 0 500 390 31 "), 0);
  EXPECT_EQ(ctx->get<PaletteState>().at, (PalettePlace{512 - kPaletteWidth, 400 - kPaletteHeight}));
  EXPECT_EQ(ctx->get<Settings>().palx, 512 - kPaletteWidth);
  EXPECT_EQ(ctx->get<Settings>().paly, 400 - kPaletteHeight);
}

TEST_F(PaletteTest, SwatchLaysABoxOfThePictureIntoTheMixingArea) {
  paint_pattern();
  const std::vector<std::uint32_t> picture = frame();
  hover();
  // Both corners belong to the box: 300 to 309 and 300 to 305 make 10 x 6 pixels.
  press_at(300, 300);  // the box's corners
  press_at(309, 305);
  press_at(450, 100);  // taken
  const PaletteRect& mix = palette_areas()[palette_area::kMixing];
  const int cx = mix.left + 1 + mix.width() / 2;
  const int cy = mix.bottom + 1 + mix.height() / 2;
  press_at(cx, cy);  // where the swatch goes
  EXPECT_EQ(run(swatch), 0);
  // The swatch is centred on the press, with the odd pixel to the right and top: (10 - 1) / 2 = 4
  // columns lie left of it and (6 - 1) / 2 = 2 rows below.
  const int x1 = cx - 4;
  const int y1 = cy - 2;
  int wrong = 0;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 10; ++x) wrong += palette_pixel(*ctx, x1 + x, y1 + y) != picture[(300 + y) * 512 + 300 + x];
  }
  EXPECT_EQ(wrong, 0);
  hide_palette_window(*ctx);
  EXPECT_EQ(frame(), picture) << "no outline left behind";

  // Too large a box, and any script, are refused.
  const std::uint32_t kept = palette_pixel(*ctx, x1, y1);
  hover();
  press_at(100, 100);
  press_at(300, 300);
  press_at(450, 100);
  tablet->press();
  EXPECT_EQ(run(swatch), 0);
  tablet->press();
  EXPECT_EQ(play("\nswatch -1 -1 "), 0);
  EXPECT_EQ(palette_pixel(*ctx, x1, y1), kept);
}

TEST_F(PaletteTest, AMixingCellTakesTheColourUnderThePenUntilTheNextPress) {
  show_palette_window(*ctx);
  h.platform().board->row(300)[400] = 0x00ABCDEF;
  const PaletteRect cell = mixing_cell(3, 2);
  const PaletteRect other = mixing_cell(4, 2);
  const std::uint32_t other_before = palette_pixel(*ctx, other.left + 2, other.bottom + 2);
  hover();
  press_at(cell.left + 2, cell.bottom + 2);
  // The pen hovers over the picture before it presses, so the cell has a colour to follow before
  // the press ends the tool.
  tablet->add(kPenHover, testing::raw_for_point(400, 511), testing::raw_for_point(300, 399));
  tablet->add(kPenPressed, testing::raw_for_point(400, 511), testing::raw_for_point(300, 399));
  tablet->add(kPenHover, testing::raw_for_point(400, 511), testing::raw_for_point(300, 399));
  EXPECT_EQ(run([](Context& c) { palette_press(c, palette_area::kStoreCell); }), 0);
  EXPECT_EQ(palette_pixel(*ctx, cell.left + 1, cell.bottom + 1), 0x00ABCDEFu);
  // The two opposite corners show that the whole cell was filled, and the neighbouring cell below
  // shows that the fill stopped at its edge.
  EXPECT_EQ(palette_pixel(*ctx, cell.right, cell.top), 0x00ABCDEFu);
  EXPECT_EQ(palette_pixel(*ctx, other.left + 2, other.bottom + 2), other_before);
}

TEST_F(PaletteTest, TheDefaultRunIsMadeWhenAToolFindsNone) {
  ctx->get<ColourState>().current = 0x00FF0000;
  ctx->get<ColourState>().background = 0x00000000;
  EXPECT_EQ(colour_run_at(*ctx, 0, 3), 0x00FF0000u);
  // An empty run is filled with four colours on first use: the current one, middle grey, the
  // background and middle grey again. Position 0 of the run then gives the current colour.
  EXPECT_EQ(run_colours(), (std::vector<std::uint32_t>{0x00FF0000, kMiddleGrey, 0, kMiddleGrey}));
}

}  // namespace
}  // namespace pictra
