// pscale, cstcur, oldcur, chgasp and what freeit gives up of the shapes.
#include <gtest/gtest.h>

#include <string>

#include "config/custom_cursor.hpp"
#include "config/settings.hpp"
#include "config/setup_tools.hpp"
#include "core/registry.hpp"
#include "display/board.hpp"
#include "display/pixels.hpp"
#include "image/tga_io.hpp"
#include "input/pen.hpp"
#include "shapes/entry.hpp"
#include "shapes/tests/shapes_fixture.hpp"

namespace pictra {
namespace {

class PointerTools : public testing::ShapesTest {
 protected:
  // A sample over a text-screen cell (menu mode).
  void cell(int status, int col, int row) {
    const RawPoint r = raw_for_cell(*ctx, col, row);
    tablet->samples.push_back({status, r.x, r.y, 0});
    ++queued;
  }
  // A press on a cell, after a hover six rows away to settle the menu
  // cursor on it.
  void press_cell(int col, int row) {
    cell(1, col, row > 12 ? row - 6 : row + 6);
    cell(1, col, row);
    cell(1, col, row);
    cell(3, col, row);
    cell(1, col, row);
  }
  void raw(int status, int x, int y) {
    tablet->samples.push_back({status, x, y, 0});
    ++queued;
  }
};

// The picture zoomed twice about its middle; the tablet's edges are found
// at raw (1800, 1500); the box is dragged from (200, 150) to (300, 230)
// in the zoomed window; the answer is yes.
TEST_F(PointerTools, ACalibrationInAZoomedWindowTakesTheBoxCornersRawValues) {
  board_zoom(*ctx, 1, 256, 200);
  const PictureWindow w = pen_window(*ctx);
  ASSERT_NE(w.x0, 0);
  raw(1, 1000, 1000);  // the wait for the release
  raw(0, 1000, 1000);  // no pen yet
  raw(1, 1000, 1500);  // the top edge
  raw(1, 1000, 1500);
  raw(0, 1000, 1500);  // lifted away there
  raw(0, 1000, 1500);  // the release after the feedback
  raw(1, 1800, 900);   // the right edge
  raw(1, 1800, 900);
  raw(0, 1800, 900);
  raw(0, 1800, 900);
  // The box, under the calibration just found: (0, 0) to (1800, 1500).
  const auto at = [&](int status, int x, int y) {
    raw(status, raw_for(x, 0, 1800, w.x0, w.x1).raw, raw_for(y, 0, 1500, w.y0, w.y1).raw);
  };
  const int corners[2][2] = {{200, 150}, {300, 230}};
  at(1, 250, 190);
  for (const auto& c : corners) {
    at(1, c[0], c[1]);
    at(3, c[0], c[1]);
    at(1, c[0], c[1]);
  }
  at(1, 290, 160);
  at(3, 290, 160);  // away from the centre: taken
  at(1, 290, 160);
  // Yes: over the left edge into menu mode and a press in the prompt box,
  // the pen read through the box's calibration by then.
  const auto expected = [](int p, int lo, int hi, int p2) { return (p - lo) * p2 / (hi - lo); };
  const int nx1 = expected(200, w.x0, w.x1, 1800);
  const int nx2 = expected(300, w.x0, w.x1, 1800);
  const int ny1 = expected(150, w.y0, w.y1, 1500);
  const int ny2 = expected(230, w.y0, w.y1, 1500);
  const auto boxed = [&](int status, int x, int y, const PictureWindow& on) {
    raw(status, raw_for(x, nx1, nx2, on.x0, on.x1).raw, raw_for(y, ny1, ny2, on.y0, on.y1).raw);
  };
  boxed(1, w.x0 + 5, 160, w);  // taken by the wait for the release
  boxed(1, w.x0 + 5, 160, w);
  boxed(1, w.x0 - 20, 160, w);
  const PictureWindow whole{0, 0, 511, 399, 15};
  const auto menu = [&](int status, int col, int row) {
    int x = 0;
    int y = 0;
    cell_centre(*ctx, col, row, x, y);
    boxed(status, x, y, whole);
  };
  menu(1, 10, 12);
  menu(1, 10, 12);
  menu(1, 10, 18);
  menu(1, 10, 18);
  menu(3, 10, 18);
  menu(1, 10, 18);
  run(pscale);
  EXPECT_EQ(escapes, 0);
  const Settings& s = ctx->get<Settings>();
  EXPECT_EQ(s.padx1, expected(200, w.x0, w.x1, 1800));
  EXPECT_EQ(s.padx2, expected(300, w.x0, w.x1, 1800));
  EXPECT_EQ(s.pady1, expected(150, w.y0, w.y1, 1500));
  EXPECT_EQ(s.pady2, expected(230, w.y0, w.y1, 1500));
  // Each comes back within a pixel of its corner through the pen's mapping.
  EXPECT_NEAR(map_raw(s.padx1, 0, 1800, w.x0, w.x1), 200, 1);
  EXPECT_NEAR(map_raw(s.padx2, 0, 1800, w.x0, w.x1), 300, 1);
  EXPECT_NEAR(map_raw(s.pady1, 0, 1500, w.y0, w.y1), 150, 1);
  EXPECT_NEAR(map_raw(s.pady2, 0, 1500, w.y0, w.y1), 230, 1);
  EXPECT_EQ(s.padxmax, 1800);
  EXPECT_EQ(s.padymax, 1500);
}

TEST_F(PointerTools, AnEscapedCalibrationPutsTheOldOneBack) {
  const Settings before = ctx->get<Settings>();
  raw(1, 1000, 1000);
  raw(1, 1000, 1500);
  raw(1, 1000, 1500);
  raw(0, 1000, 1500);
  raw(0, 1000, 1500);
  tablet->samples.push_back({1, 1000, 1000, 23});  // the driver's abort while the right edge is found
  run(pscale);
  EXPECT_EQ(escapes, 1);
  const Settings& s = ctx->get<Settings>();
  EXPECT_EQ(s.padx1, before.padx1);
  EXPECT_EQ(s.pady1, before.pady1);
  EXPECT_EQ(s.padx2, before.padx2);
  EXPECT_EQ(s.pady2, before.pady2);
  // A played calibration changes nothing.
  register_tools(*ctx, kSetupTools);
  play("pscale -1 -1 ");
  EXPECT_EQ(ctx->get<Settings>().pady2, before.pady2);
}

TEST_F(PointerTools, TheCustomCursorFromAPictureBoxIsAtMost41PixelsSquare) {
  fill_random(1);
  hover(90, 90);
  press(100, 100);
  hover(160, 160);
  press(160, 160);  // 60 pixels away: held at 40
  press(300, 300);
  press(120, 125);  // the hot spot
  run(cstcur);
  EXPECT_EQ(escapes, 0);
  const CustomCursor& c = ctx->get<CustomCursor>();
  ASSERT_TRUE(c.in_use());
  EXPECT_EQ(c.image->width, 41);
  EXPECT_EQ(c.image->height, 41);
  EXPECT_EQ(c.hot_x, 20);
  EXPECT_EQ(c.hot_y, 25);
  EXPECT_EQ(ctx->get<Settings>().curs, 1);
  // Row 0 of the cursor is the box's bottom row.
  std::uint32_t first = 0;
  tga::get_span(*c.image, 0, 0, 1, &first);
  EXPECT_EQ(first, ctx->get<Pixels>().get_pixel(100, 100));
}

TEST_F(PointerTools, ACursorFromACellSaysThereAreNoCellsYet) {
  std::string seen;
  watch = [&] { seen += box(); };
  hover(10, 10);
  press(10, 10);
  run(oldcur);
  EXPECT_NE(seen.find("There are no cells"), std::string::npos) << seen;
  EXPECT_FALSE(ctx->get<CustomCursor>().in_use());
}

TEST_F(PointerTools, TheAspectIsNormalisedBeforeItsRangeIsTested) {
  ctx->get<PenState>().picture_mode = false;
  start_recording(*ctx, h.platform().dos.open("rec.anm", platform::OpenMode::kCreateRW));
  press_cell(10, 20);  // the answer: in the prompt box
  press_cell(10, 13);  // no movement, a press outside the box
  run(chgasp);
  close_script(*ctx);
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(ctx->get<Settings>().aspx, 870);
  EXPECT_EQ(ctx->get<Settings>().aspy, 1024);
  EXPECT_EQ(ctx->get<Pixels>().aspx, 870);
  EXPECT_EQ(h.read_data_file("rec.anm"), "\n*asp 870 1024 ");
  // The picture is as it was: the test figure went.
  for (int x = 0; x < 512; x += 7) EXPECT_EQ(ctx->get<Pixels>().get_pixel(x, 199), 0u);

  fresh_run();
  register_tools(*ctx, kSetupTools);
  play("chgasp -1 -1 \n*asp 900 1000 ");
  EXPECT_EQ(ctx->get<Settings>().aspx, 900);
  EXPECT_EQ(ctx->get<Settings>().aspy, 1000);
  EXPECT_EQ(ctx->get<Pixels>().aspy, 1000);
}

TEST_F(PointerTools, AnEscapedAspectDialogueKeepsTheRatio) {
  ctx->get<PenState>().picture_mode = false;
  press_cell(10, 20);
  cell(1, 30, 13);  // the pen moves: the ratio follows
  cell(1, 30, 13);
  tablet->samples.push_back({1, 1000, 1000, 23});
  run(chgasp);
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(ctx->get<Settings>().aspx, 17);
  EXPECT_EQ(ctx->get<Settings>().aspy, 20);
  EXPECT_EQ(ctx->get<Pixels>().aspx, 17);
  for (int x = 0; x < 512; x += 7) EXPECT_EQ(ctx->get<Pixels>().get_pixel(x, 199), 0u);
}

TEST_F(PointerTools, FreeingMemoryDropsTheLastFiguresPointLists) {
  ShapeState& s = ctx->get<ShapeState>();
  s.last_polygon = PointList{{{1, 2}, {3, 4}}, false};
  s.last_curve = CurveFigure{{{{1, 2}, {3, 4}}, false}, 50};
  register_tools(*ctx, kSetupTools);
  play("freeit -1 -1 \n*phit 7 3 0 0 0 0 31 ");
  EXPECT_FALSE(s.last_polygon.has_value());
  EXPECT_FALSE(s.last_curve.has_value());
}

}  // namespace
}  // namespace pictra
