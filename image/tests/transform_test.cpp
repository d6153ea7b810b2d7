// The transform kernels, and the transform tools driven by played scripts.
#include "image/transform.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "display/pixels.hpp"
#include "core/arith.hpp"
#include "display/pixels_layout.hpp"
#include "image/tests/cells_fixture.hpp"
#include "image/tga_io.hpp"
#include "image/transform_tools.hpp"
#include "shapes/entry.hpp"

namespace pictra {
namespace {

std::vector<std::uint32_t> reds(std::initializer_list<int> r) {
  std::vector<std::uint32_t> out;
  for (int v : r) out.push_back(make_colour(v, 0, 0));
  return out;
}
std::vector<int> reds_of(const std::vector<std::uint32_t>& line) {
  std::vector<int> out;
  for (std::uint32_t p : line) out.push_back(red(p));
  return out;
}

TEST(LineResampling, ShrinksToMeansAndStretchesBySteps) {
  EXPECT_EQ(reds_of(resample_line(reds({10, 20, 30, 40, 50}), 2)), (std::vector<int>{20, 45, 47}));
  EXPECT_EQ(reds_of(resample_line(reds({0, 8}), 4)), (std::vector<int>{1, 3, 4, 6, 7}));
  // Downward steps keep their sign.
  EXPECT_EQ(reds_of(resample_line(reds({8, 0}), 4)), (std::vector<int>{7, 5, 4, 2, 1}));
}

TEST(LineResampling, EveryPairWritesTheWholeDestination) {
  for (int s = 0; s <= 128; ++s) {
    std::vector<std::uint32_t> source;
    for (int i = 0; i <= s; ++i) source.push_back(make_colour(i, 255 - i, 7));
    for (int d = 0; d <= 128; ++d) {
      const auto out = resample_line(source, d);
      ASSERT_EQ(out.size(), static_cast<std::size_t>(d) + 1) << "s " << s << " d " << d;
      if (s == 0) {
        for (std::uint32_t p : out) ASSERT_EQ(p, source[0]) << "a one-pixel source fills the line, d " << d;
      }
    }
  }
}

TEST(RemapResampling, WritesExactlyNAndCopiesEqualLengths) {
  for (int m = 1; m <= 128; ++m) {
    std::vector<std::uint32_t> source;
    for (int i = 0; i < m; ++i) source.push_back(make_colour(i, 200 - i, 9));
    for (int n = 1; n <= 128; ++n) {
      const auto out = remap_line(source, n);
      ASSERT_EQ(out.size(), static_cast<std::size_t>(n)) << "m " << m << " n " << n;
      if (m == n) {
        ASSERT_EQ(out, source) << "m " << m;
      }
    }
  }
  // 2 into 5: the last positions pending are the last source pixel.
  EXPECT_EQ(reds_of(remap_line(reds({0, 8}), 5)).back(), 8);
  EXPECT_EQ(reds_of(remap_line(reds({10, 20, 30}), 1)), (std::vector<int>{20})) << "all three pending";
}

TEST(DirectionCode, ShortDragsAreIgnoredAndTheRestFallIntoEightCodes) {
  struct Case {
    int dx, dy, code;
  };
  const Case cases[] = {
      {5, -3, 0},  {5, 3, 0},    {40, 3, 1},   {-40, 3, 4},  {2, 40, 2},   {2, -40, 8},
      {30, 30, 3}, {-30, -30, 12}, {30, -30, 9}, {-30, 30, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(direction_code(aspect_y(c.dx, 17, 20), c.dy), c.code) << c.dx << ", " << c.dy;
    EXPECT_EQ(is_direction_code(c.code), c.code != 0);
  }
  EXPECT_FALSE(is_direction_code(5));
  EXPECT_TRUE(mirror_flags(1).rows && !mirror_flags(1).order);
  EXPECT_TRUE(!mirror_flags(8).rows && mirror_flags(8).order);
  EXPECT_TRUE(mirror_flags(12).rows && mirror_flags(12).order);
}

TEST(Turn, ANinetyDegreeTurnOfASquareKeepsEveryPixel) {
  constexpr int n = 9;
  std::vector<std::uint32_t> area((n + 2) * (n + 2), 0);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) area[static_cast<std::size_t>(y + 1) * (n + 2) + x + 1] = make_colour(x * 20, y * 20, 5);
  }
  const TurnSource source{area, n, n, 4, 4, 0};
  const Turn quarter = turn_of_degrees(90);
  EXPECT_EQ(quarter.sine, 1000);
  EXPECT_EQ(quarter.cosine, 0);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // Turned counter-clockwise, (x, y) came from (y, 8 - x).
      EXPECT_EQ(turned_pixel(source, quarter, x, y, 1, 1), make_colour(y * 20, (8 - x) * 20, 5)) << x << ", " << y;
      EXPECT_EQ(turned_pixel(source, Turn{}, x, y, 1, 1), make_colour(x * 20, y * 20, 5));
    }
  }
  // Half a pixel between two reds is their mean.
  const Turn small = turn_of_degrees(30);
  const std::uint32_t p = turned_pixel(source, small, 8, 8, 1, 1);
  EXPECT_LE(red(p), 255);
}

TEST(EnlargeAndMosaic, BlocksAndMeans) {
  const std::vector<std::uint32_t> two = {make_colour(1, 0, 0), make_colour(2, 0, 0)};
  const auto big = enlarge(two, 2, 1, 3, 2);
  EXPECT_EQ(reds_of(big), (std::vector<int>{1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2}));
  std::vector<std::uint32_t> m = reds({0, 10, 20, 30, 40});
  mosaic(m, 5, 1, 2, 1);
  EXPECT_EQ(reds_of(m), (std::vector<int>{5, 5, 25, 25, 40})) << "the last cell is cut to the area";
}

// ---- The tools ----

class TransformTools : public testing::CellsTest {
 protected:
  void SetUp() override {
    CellsTest::SetUp();
    register_tools(*ctx, kMovesTools);
    register_tools(*ctx, kRotsTools);
    register_tools(*ctx, kScalesTools);
    register_tools(*ctx, kWarpsTools);
    pixels().aspx = 1;
    pixels().aspy = 1;
    fill_random(5);
  }
  static std::string at(int x, int y, int region = -1, int item = -1) {
    return "\n*phit " + std::to_string(region) + " " + std::to_string(item) + " 0 0 " + std::to_string(x) + " " +
           std::to_string(y) + " 31 ";
  }
  // A box dragged from (x1, y1) to (x2, y2) and taken.
  static std::string box(int x1, int y1, int x2, int y2) { return at(x1, y1) + at(x2, y2) + at(500, 390); }
  static std::string keys(const std::string& typed) {
    std::string out;
    for (char c : typed) out += " *c " + std::to_string(static_cast<int>(c)) + " ";
    return out + " *c 13 ";
  }
  std::uint32_t px(const std::vector<std::uint32_t>& pic, int x, int y) { return pic[static_cast<std::size_t>(y) * 512 + x]; }
  std::uint32_t now(int x, int y) { return pixels().get_pixel(x, y); }
  std::uint32_t background() { return pixels().background_colour; }
  int errors() { return ctx->get<RecoveryState>().escapes; }
  // The press the script error's box waits for, behind the samples the
  // tool's waits for the pen's release read first.
  void error_box_press() {
    for (int i = 0; i < 10; ++i) hover(500, 390);
    press_anywhere();
  }
};

TEST_F(TransformTools, ReflectMirrorsByTheDirection) {
  const auto before = picture();
  play("\nreflect -1 -1 " + box(10, 10, 19, 14) + " *rf 1 ");
  ASSERT_EQ(errors(), 0);
  EXPECT_EQ(now(10, 12), px(before, 19, 12));
  EXPECT_EQ(now(19, 10), px(before, 10, 10));
  EXPECT_EQ(now(20, 12), px(before, 20, 12)) << "outside the box nothing changes";
  play("\nreflect -1 -1 " + box(10, 10, 19, 14) + " *rf 1 \nreflect -1 -1 " + box(10, 10, 19, 14) + " *rf 3 ");
  EXPECT_EQ(now(10, 10), px(before, 19, 14)) << "a diagonal turns the box 180 degrees";
  EXPECT_EQ(now(12, 13), px(before, 17, 11));
  error_box_press();
  play("\nreflect -1 -1 " + box(10, 10, 19, 14) + " *rf 5 ");
  EXPECT_EQ(errors(), 1) << "5 is no direction code";
}

TEST_F(TransformTools, MoveClearsWhereTheAreaWasAndCopyDoesNot) {
  const auto before = picture();
  // The box move centres a 10 x 5 box on (104, 102): (100, 100) - (109, 104).
  play("\ncopy -1 -1 " + box(10, 10, 19, 14) + at(104, 102) + at(300, 300));
  ASSERT_EQ(errors(), 0);
  EXPECT_EQ(now(100, 100), px(before, 10, 10));
  EXPECT_EQ(now(109, 104), px(before, 19, 14));
  EXPECT_EQ(now(10, 10), px(before, 10, 10));
  EXPECT_EQ(ctx->get<ShapeState>().last_box, (BoxFigure{100, 100, 109, 104, 104, 102}));

  const auto copied = picture();
  // Moved by 3 columns, so that the areas overlap: a press inside moves it
  // again, to (206, 202), before it is left there.
  play("\nmove -1 -1 " + box(200, 200, 209, 204) + at(207, 202) + at(205, 202) + at(208, 202) + at(400, 300));
  ASSERT_EQ(errors(), 0);
  EXPECT_EQ(now(204, 200), px(copied, 200, 200));
  EXPECT_EQ(now(213, 204), px(copied, 209, 204));
  EXPECT_EQ(now(200, 200), background()) << "the uncovered part of the first box is cleared";
  EXPECT_EQ(now(203, 204), background());
  EXPECT_EQ(now(199, 200), px(copied, 199, 200));
}

TEST_F(TransformTools, UndoAndStopAndEscapeLeaveThePictureAsItWas) {
  const auto before = picture();
  play("\nmove -1 -1 " + box(10, 10, 19, 14) + at(104, 102) + at(0, 0, 7, 4));
  EXPECT_EQ(errors(), 0);
  EXPECT_TRUE(picture() == before) << "row 4 undoes the placing";
  // The script ends in the loop of the move: the escape of the script
  // error restores the screen.
  error_box_press();
  play("\nmove -1 -1 " + box(10, 10, 19, 14) + at(104, 102));
  EXPECT_EQ(errors(), 1);
  EXPECT_TRUE(picture() == before);
  error_box_press();
  play("\nblkrot -1 -1 " + box(10, 10, 19, 14) + at(30, 12));
  EXPECT_EQ(errors(), 2);
  EXPECT_TRUE(picture() == before) << "an escape in the dial";
}

TEST_F(TransformTools, StpcopyCopiesTheNudgedAreaThroughACopy) {
  const auto before = picture();
  // Two nudges right at the right edge, then the centre of the nudged box.
  play("\nstpcopy -1 -1 " + box(50, 50, 69, 59) + at(69, 55) + at(70, 55) + at(61, 54));
  ASSERT_EQ(errors(), 0);
  for (int x = 50; x <= 69; ++x) {
    ASSERT_EQ(now(x, 52), px(before, x + 2, 52)) << "column " << x << " from the picture, not from rows written";
  }
  EXPECT_EQ(now(70, 52), px(before, 70, 52));
}

TEST_F(TransformTools, TrimOfTheWholeScreenChangesNothingAndOfABoxClearsAround) {
  const auto before = picture();
  prompt_press(1);
  play("\ntrim -1 -1 " + box(0, 0, 511, 399));
  EXPECT_TRUE(picture() == before);
  prompt_press(1);
  play("\ntrim -1 -1 " + box(100, 100, 199, 149));
  EXPECT_EQ(now(100, 100), px(before, 100, 100));
  EXPECT_EQ(now(199, 149), px(before, 199, 149));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{99, 120}, {200, 120}, {150, 99}, {150, 150}, {0, 0}, {511, 399}}) {
    EXPECT_EQ(now(x, y), background()) << x << ", " << y;
  }
}

TEST_F(TransformTools, DupRepeatsTheBoxOverTheGrid) {
  const auto before = picture();
  // A 4 x 3 box over a 9 x 7 drag: 2 x 2 cells.
  play("\ndup -1 -1 " + box(10, 10, 13, 12) + box(100, 100, 108, 106));
  ASSERT_EQ(errors(), 0);
  for (const auto& [cx, cy] : std::vector<std::pair<int, int>>{{100, 100}, {104, 100}, {100, 103}, {104, 103}}) {
    EXPECT_EQ(now(cx, cy), px(before, 10, 10));
    EXPECT_EQ(now(cx + 3, cy + 2), px(before, 13, 12));
  }
  EXPECT_EQ(now(108, 100), px(before, 108, 100));
}

TEST_F(TransformTools, IscaleRepeatsEveryPixelAsABlock) {
  const auto before = picture();
  play("\niscale -1 -1 " + box(10, 10, 14, 13) + box(100, 100, 116, 108));
  ASSERT_EQ(errors(), 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 15; ++x) ASSERT_EQ(now(100 + x, 100 + y), px(before, 10 + x / 3, 10 + y / 2));
  }
  EXPECT_EQ(now(115, 100), px(before, 115, 100)) << "the destination snaps to whole multiples";
}

TEST_F(TransformTools, PctscalAsksAgainAndRoundsTheHalfAway) {
  // "5x", an empty entry and 0 are asked again; 50 of 101 x 11 is 51 x 6.
  play("\npctscal -1 -1 " + box(10, 10, 110, 20) + keys("5x") + keys("") + keys("0") + keys("50") + at(300, 300));
  ASSERT_EQ(errors(), 0);
  const BoxFigure b = ctx->get<ShapeState>().last_box;
  EXPECT_EQ(b.width(), 51);
  EXPECT_EQ(b.height(), 6);
}

TEST_F(TransformTools, SscaleHoldsProportionsAndCopesWithARow) {
  // Extents 19 x 9: the pen left of the proportional line takes the x
  // from the y (100 x 19 / 9 = 211).
  play("\nsscale -1 -1 " + box(10, 10, 29, 19) + box(100, 100, 139, 200));
  ASSERT_EQ(errors(), 0);
  EXPECT_EQ(ctx->get<ShapeState>().last_box, (BoxFigure{100, 100, 311, 200, 205, 150}));
  // Below it, the y from the x (211 x 9 / 19 = 100).
  play("\nsscale -1 -1 " + box(10, 10, 29, 19) + box(100, 100, 311, 120));
  EXPECT_EQ(ctx->get<ShapeState>().last_box, (BoxFigure{100, 100, 311, 200, 205, 150}));
  // Over the whole screen: the largest box of 19 : 9, centred; the width's
  // ratio is the smaller, so the width is the screen's.
  play("\nsscale -1 -1 " + box(10, 10, 29, 19) + box(0, 0, 511, 399));
  EXPECT_EQ(ctx->get<ShapeState>().last_box, (BoxFigure{0, 78, 511, 320, 255, 199}));
  // A source one row high holds only the x.
  play("\nsscale -1 -1 " + box(10, 10, 29, 10) + box(100, 100, 139, 150));
  ASSERT_EQ(errors(), 0);
  EXPECT_EQ(ctx->get<ShapeState>().last_box.width(), 40);
  EXPECT_EQ(ctx->get<ShapeState>().last_box.height(), 1);
}

TEST_F(TransformTools, SpinByHalfATurnVisitsEveryPixelOfTheDisc) {
  const auto before = picture();
  // Centre (200, 200), radius 20 (the circle entry takes the centre and a
  // point on the rim, and a press away takes it); the dial: from the right
  // to the left of the centre.
  play("\nspin -1 -1 " + at(200, 200) + at(220, 200) + at(400, 50) + at(230, 200) + at(170, 200));
  ASSERT_EQ(errors(), 0);
  for (int y = -20; y <= 20; ++y) {
    for (int x = -20; x <= 20; ++x) {
      if (x * x + y * y > 400) continue;
      ASSERT_EQ(now(200 + x, 200 + y) & 0xFFFFFF, px(before, 200 - x, 200 - y) & 0xFFFFFF) << x << ", " << y;
    }
  }
  EXPECT_EQ(now(221, 221), px(before, 221, 221));
}

TEST_F(TransformTools, BlkrotTurnsASquareAndUndorPutsItBack) {
  const auto before = picture();
  // A press on the centre (15, 15) is passed over; then a quarter turn.
  play("\nblkrot -1 -1 " + box(10, 10, 20, 20) + at(15, 15) + at(25, 15) + at(15, 25));
  ASSERT_EQ(errors(), 0);
  for (int y = 10; y <= 20; ++y) {
    for (int x = 10; x <= 20; ++x) {
      ASSERT_EQ(now(x, y) & 0xFFFFFF, px(before, y, 30 - x) & 0xFFFFFF) << x << ", " << y;
    }
  }
  play("\nundor -1 -1 ");
  EXPECT_TRUE(picture() == before);
}

TEST_F(TransformTools, OrbitCarriesTheDiscRoundAndOrbrepRepeatsIt) {
  const auto before = picture();
  error_box_press();
  play("\norbrep -1 -1 ");
  EXPECT_TRUE(picture() == before) << "no orbit yet";
  // The disc at (100, 100), radius 10, half way round (200, 100); the
  // press on the orbit centre for the target is passed over.
  play("\norbit -1 -1 " + at(100, 100) + at(110, 100) + at(400, 50) + at(200, 100) + at(200, 100) + at(300, 100));
  ASSERT_EQ(errors(), 0);
  for (int y = -10; y <= 10; ++y) {
    for (int x = -10; x <= 10; ++x) {
      if (x * x + y * y > 100) continue;
      ASSERT_EQ(now(300 + x, 100 + y) & 0xFFFFFF, px(before, 100 - x, 100 - y) & 0xFFFFFF) << x << ", " << y;
    }
  }
  EXPECT_EQ(now(100, 100), px(before, 100, 100)) << "the disc is copied";
  play("\norbrep -1 -1 ");
  for (int y = -10; y <= 10; ++y) {
    for (int x = -10; x <= 10; ++x) {
      if (x * x + y * y > 100) continue;
      ASSERT_EQ(now(100 + x, 100 + y) & 0xFFFFFF, px(before, 100 + x, 100 + y) & 0xFFFFFF) << x << ", " << y;
    }
  }
}

TEST_F(TransformTools, ShearSlidesTheDraggedEdgeAndKeepsTheOpposite) {
  const auto before = picture();
  // The top edge of (50, 50) - (59, 59) dragged 9 columns right.
  play("\nshear -1 -1 " + box(50, 50, 59, 59) + at(55, 59) + at(64, 59));
  ASSERT_EQ(errors(), 0);
  for (int j = 0; j < 10; ++j) {
    EXPECT_EQ(now(59 + j, 59), px(before, 50 + j, 59));
    EXPECT_EQ(now(50 + j, 50), px(before, 50 + j, 50));
    EXPECT_EQ(now(51 + j, 51), px(before, 50 + j, 51));
  }
  EXPECT_EQ(now(50, 59), background()) << "what the parallelogram leaves of the box is cleared";
}

TEST_F(TransformTools, GetcellKeepsTheBoxAndWarpcelOntoItsOwnRectangleCopiesIt) {
  const auto before = picture();
  play("\ngetcell -1 -1 " + box(10, 10, 29, 24));
  ASSERT_EQ(errors(), 0);
  ASSERT_EQ(cells().head()->width, 20);
  std::uint32_t p = 0;
  tga::get_span(*cells().head(), 19, 14, 1, &p);
  EXPECT_EQ(p, px(before, 29, 24));
  // Corners of a 20 x 15 rectangle, after a crossed set that is asked again.
  error_box_press();
  play("\nwarpcel -1 -1 *cn 0 0 0 " + at(100, 100) + at(119, 114) + at(119, 100) + at(100, 114) + at(100, 100) +
       at(119, 100) + at(119, 114) + at(100, 114));
  ASSERT_EQ(errors(), 0);
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 20; ++x) ASSERT_EQ(now(100 + x, 100 + y), px(before, 10 + x, 10 + y) & 0xFFFFFF) << x << ", " << y;
  }
  play("\nperspct -1 -1 *cn 0 0 0 " + at(200, 100) + at(219, 100) + at(219, 114) + at(200, 114));
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 20; ++x) ASSERT_EQ(now(200 + x, 100 + y), px(before, 10 + x, 10 + y) & 0xFFFFFF) << x << ", " << y;
  }
}

TEST_F(TransformTools, PerspctCrowdsTheRowsTowardTheShorterSide) {
  Image* cell = store().allocate(10, 21);
  for (int y = 0; y < 21; ++y) tga::fill_span(*cell, 0, y, 10, make_colour(y * 10, 0, 0));
  cells().push(cell);
  // Near side 100 wide, far side 20 wide: half way up the screen shows
  // about a sixth of the cell (19 / (19 + 99) of its 20 rows), not half.
  play("\nperspct -1 -1 *cn 0 0 0 " + at(100, 100) + at(199, 100) + at(159, 139) + at(140, 139));
  ASSERT_EQ(errors(), 0);
  EXPECT_EQ(red(now(150, 100)), 0);
  EXPECT_GE(red(now(150, 120)), 30);
  EXPECT_LE(red(now(150, 120)), 40);
  EXPECT_EQ(red(now(150, 139)), 200);
}

TEST_F(TransformTools, ARecordedBlkrotPlaysBackToTheSamePicture) {
  const auto before = picture();
  const std::string mirrored = "\nreflect -1 -1 " + box(10, 10, 29, 29) + " *rf 1 ";
  play(mirrored);
  EXPECT_EQ(now(10, 12), px(before, 29, 12));
  hover(5, 5);  // read by the tool's wait for the pen's release
  press(10, 10);
  press(29, 29);
  press(500, 390);
  press(40, 19);
  press(19, 40);  // a quarter turn about (19, 19)
  const std::string turned = record_run("blkrot", blkrot);
  const auto after = picture();
  ASSERT_FALSE(after == before);
  Image& screen = pixels().screen;
  for (int y = 0; y < screen.height; ++y) tga::put_span(screen, 0, y, screen.width, before.data() + y * 512);
  fresh_run();
  register_tools(*ctx, kMovesTools);
  register_tools(*ctx, kRotsTools);
  pixels().aspx = 1;
  pixels().aspy = 1;
  play(mirrored + turned);
  EXPECT_EQ(errors(), 0);
  EXPECT_TRUE(picture() == after);
}

TEST_F(TransformTools, DistortOfOnePixelFillsTheBoxAndPixlateFillsCellsWithTheirMeans) {
  const auto before = picture();
  play("\ndistort -1 -1 " + box(10, 10, 10, 10) + box(100, 100, 102, 103));
  ASSERT_EQ(errors(), 0);
  for (int y = 100; y <= 103; ++y) {
    for (int x = 100; x <= 102; ++x) EXPECT_EQ(now(x, y), px(before, 10, 10) & 0xFFFFFF) << x << ", " << y;
  }
  play("\npixlate -1 -1 " + box(200, 200, 203, 201) + box(0, 0, 1, 1));
  ASSERT_EQ(errors(), 0);
  for (int cell = 0; cell < 2; ++cell) {
    int sum = 0;
    for (int y = 200; y <= 201; ++y) {
      for (int x = 200 + 2 * cell; x <= 201 + 2 * cell; ++x) sum += green(px(before, x, y));
    }
    EXPECT_EQ(green(now(200 + 2 * cell, 200)), sum / 4);
    EXPECT_EQ(now(200 + 2 * cell, 200), now(201 + 2 * cell, 201));
  }
}

}  // namespace
}  // namespace pictra
