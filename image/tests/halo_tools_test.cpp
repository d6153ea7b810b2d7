// The halo tools (halo, oldhalo), the feathered placement (edgfade) and
// the outline cut (putcel2), driven by played scripts and pen samples.
#include <gtest/gtest.h>

#include <string>

#include "config/settings.hpp"
#include "core/group_tables.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "image/cell_tools.hpp"
#include "image/edge_distance.hpp"
#include "image/fill.hpp"
#include "image/tests/cells_fixture.hpp"
#include "paint/colour.hpp"
#include "paint/pipeline.hpp"

namespace pictra {
namespace {

class HaloTools : public testing::CellsTest {
 protected:
  static constexpr std::uint32_t kPicture = 0x00101010;
  static constexpr std::uint32_t kShape = 0x00C8C8C8;
  static constexpr std::uint32_t kHalo = 0x00F0F0F0;
  void SetUp() override {
    CellsTest::SetUp();
    register_tools(*ctx, kCellsTools);
    register_tools(*ctx, kPolyTools);
    ctx->get<Settings>().move = mode::kBlock;
    ctx->get<FillState>().dither = false;
    ctx->get<ColourState>().current = kHalo;
    paint_box(0, 0, 511, 399, kPicture);
  }
  void paint_box(int x1, int y1, int x2, int y2, std::uint32_t c) {
    for (int y = y1; y <= y2; ++y) tga::fill_span(pixels().screen, x1, y, x2 - x1 + 1, c);
  }
  std::uint32_t px(int x, int y) { return pixels().get_pixel(x, y); }
  static std::string at(int x, int y) {
    return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 ";
  }
  static std::string line(int n) { return "\n*phit 7 " + std::to_string(n) + " 0 0 10 10 31 "; }
  int script_errors() { return ctx->get<RecoveryState>().escapes; }
};

TEST(EdgeDistance, WeightsOfTheHaloAndTheFeather) {
  EXPECT_EQ(halo_weight(0, 2, 2), 100);
  EXPECT_EQ(halo_weight(2 * kDistanceUnit, 2, 2), 100);
  EXPECT_EQ(halo_weight(3 * kDistanceUnit, 2, 2), 50);
  EXPECT_EQ(halo_weight(4 * kDistanceUnit, 2, 2), 0);
  EXPECT_EQ(halo_weight(3 * kDistanceUnit, 2, 0), 0) << "no fringe";
  EXPECT_EQ(halo_weight(kFarAway, 50, 50), 0);
  EXPECT_EQ(feather_weight(0, 4), 20);
  EXPECT_EQ(feather_weight(4 * kDistanceUnit, 4), 100);
  EXPECT_EQ(feather_weight(0, 0), 100);
  EXPECT_EQ(feather_weight(kFarAway, 4), 100);
}

TEST_F(HaloTools, HaloIsDrawnRoundTheRegionAndNotOverIt) {
  paint_box(100, 100, 139, 119, kShape);
  // Widths 2 solid and 2 fading; a column is 20 / 17 rows.
  play("\nhalo -1 -1 " + line(4) + "\n*nr 2 \n*nr 2 " + at(120, 110) + line(8));
  EXPECT_EQ(script_errors(), 0);
  EXPECT_EQ(px(120, 110), kShape) << "the region stays";
  EXPECT_EQ(px(100, 110), kShape);
  EXPECT_EQ(px(99, 110), kHalo) << "one column out: solid";
  EXPECT_EQ(px(120, 98), kHalo) << "two rows out: solid";
  EXPECT_NE(px(120, 97), kHalo) << "three rows out: fading";
  EXPECT_NE(px(120, 97), kPicture);
  EXPECT_EQ(px(120, 96), kPicture) << "four rows out: nothing";
  EXPECT_EQ(px(95, 110), kPicture);

  // oldhalo draws it again with the path's middle under the pen.
  paint_box(200, 200, 300, 300, kPicture);
  play("\noldhalo -1 -1 " + at(250, 250) + line(8));
  EXPECT_EQ(script_errors(), 0);
  // The path's middle (119, 109) goes to (250, 250): the box's left edge
  // to column 231.
  EXPECT_EQ(px(230, 250), kHalo) << "left of where the box's edge would be";
  EXPECT_EQ(px(231, 250), kPicture) << "the region's place is left alone";
  EXPECT_EQ(px(250, 250), kPicture);
}

TEST_F(HaloTools, HaloOnABackgroundRegionReachingTheEdgeEnds) {
  paint_box(0, 0, 511, 399, pixels().background_colour);
  paint_box(100, 100, 139, 119, kShape);
  play("\nhalo -1 -1 " + at(5, 5) + line(8));
  EXPECT_EQ(script_errors(), 0);
  EXPECT_EQ(px(120, 110), kShape);
  play("\noldhalo -1 -1 " + line(8));
  EXPECT_EQ(script_errors(), 0) << "a halo was kept";
}

TEST_F(HaloTools, ALongEdgeAsksEvery5000Steps) {
  // A comb of 40 teeth 100 rows high: some 8000 steps round.
  paint_box(50, 50, 130, 52, kShape);
  for (int i = 0; i < 40; ++i) paint_box(50 + 2 * i, 53, 50 + 2 * i, 152, kShape);
  int asked = 0;
  bool was_asking = false;
  watch = [&] {
    const bool asking = ShapesTest::box().find("very long") != std::string::npos;
    if (asking && !was_asking) ++asked;
    was_asking = asking;
  };
  hover(60, 51);  // the tool's own wait for the pen to be lifted reads one
  press(60, 51);
  prompt_press(2);  // go on
  prompt_press(8);
  run(halo);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(px(49, 51), kHalo);
  // Giving up draws nothing.
  paint_box(0, 0, 511, 399, kPicture);
  paint_box(50, 50, 130, 52, kShape);
  for (int i = 0; i < 40; ++i) paint_box(50 + 2 * i, 53, 50 + 2 * i, 152, kShape);
  hover(60, 51);
  press(60, 51);
  prompt_press(6);
  prompt_press(8);
  run(halo);
  EXPECT_EQ(px(49, 51), kPicture);
}

TEST_F(HaloTools, EdgfadeFeathersTheShapeFromItsEdge) {
  Image* cell = store().allocate(41, 21);
  for (int y = 0; y < 21; ++y) tga::fill_span(*cell, 0, y, 41, kShape);
  cells().push(cell);
  // The box move puts the cell on (80, 90) - (120, 110); 4 rows of feather.
  play("\nedgfade -1 -1 *cn 0 0 0 " + at(100, 100) + "\n*nr 4 ");
  EXPECT_EQ(script_errors(), 0);
  auto grey = [&](int x, int y) { return static_cast<int>(px(x, y) & 0xFF); };
  EXPECT_EQ(grey(100, 100), 0xC8) << "deep inside: full";
  EXPECT_EQ(grey(100, 90), 0x10 + scale(0xC8 - 0x10, 20, 100)) << "on the edge: a fifth";
  EXPECT_LT(grey(100, 90), grey(100, 91));
  EXPECT_LT(grey(100, 92), grey(100, 94));
  EXPECT_EQ(grey(100, 94), 0xC8) << "four rows in";
  EXPECT_EQ(grey(79, 100), 0x10);

  // A cell all of the background colour has no edge.
  Image* blank = store().allocate(10, 10);
  for (int y = 0; y < 10; ++y) tga::fill_span(*blank, 0, y, 10, pixels().background_colour);
  cells().push(blank);
  const auto before = picture();
  for (int i = 0; i < 4; ++i) hover(500, 390);  // read by the waits for a lifted pen
  press_anywhere();  // "~cellw" waits
  play("\nedgfade -1 -1 *cn 1 0 0 " + at(300, 300) + "\n*nr 4 ");
  EXPECT_EQ(picture(), before);
}

TEST_F(HaloTools, Putcel2CutsAlongTheOutline) {
  fill_random(5);
  const auto before = picture();
  // A triangle with its right angle at (100, 100).
  play("\nputcel2 -1 -1 " + at(100, 100) + "\n*plyhal 3 \n 100 100  120 100  100 110 " + line(8));
  EXPECT_EQ(script_errors(), 0);
  ASSERT_NE(cells().head(), nullptr);
  Image& cell = *cells().head();
  EXPECT_EQ(cell.width, 21);
  EXPECT_EQ(cell.height, 11);
  EXPECT_EQ(*cell.locate(0, 0), px(100, 100));
  EXPECT_EQ(*cell.locate(5, 3), px(105, 103));
  EXPECT_EQ(*cell.locate(20, 10), pixels().background_colour) << "outside the triangle";
  EXPECT_EQ(picture(), before) << "the picture is not changed";

  // No outline: "~sysmem2", no cell.
  for (int i = 0; i < 4; ++i) hover(500, 390);
  press_anywhere();
  play("\nputcel2 -1 -1 " + line(8));
  EXPECT_EQ(cells().head()->next, nullptr);
}

}  // namespace
}  // namespace pictra
