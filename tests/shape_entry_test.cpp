// The shape entries through the whole program: a replay presses a test
// tool on the menu, places the figure on the picture, and the tool plots
// what the entry gave.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/context.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "display/pixels.hpp"
#include "paint/lines_pipeline.hpp"
#include "shapes/entry.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

constexpr std::uint32_t kFirst = 0x00FF0000;
constexpr std::uint32_t kSecond = 0x0000FF00;
constexpr std::uint32_t kMark = 0x000000FF;

void plot(Context& ctx, int x, int y, std::uint32_t colour) {
  Pixels& px = ctx.get<Pixels>();
  SavedPipeline saved(px.pipeline());
  px.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
  px.pipeline().set_write_colour(colour);
  px.put_pixel(x, y);
}

// The box's corners in red and green, the centre in blue.
void tbox(Context& ctx) {
  const BoxFigure b = enter_box(ctx);
  plot(ctx, b.x1, b.y1, kFirst);
  plot(ctx, b.x2, b.y2, kSecond);
  plot(ctx, b.cx, b.cy, kMark);
}

// The circle's centre, and a blue pixel r rows above it.
void tcirc(Context& ctx) {
  const CircleFigure c = enter_circle(ctx);
  plot(ctx, c.cx, c.cy, kFirst);
  plot(ctx, c.cx, c.cy + c.r, kMark);
}

void quiet(Context&) {}

const ToolEntry kTools[] = {{tbox, "tbox"}, {tcirc, "tcirc"}, {quiet, "pen"}, {nullptr, ""}};

class ShapeEntryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tool column 1 (text columns 50-58) shows TBox on row 13 and TCirc on
    // row 12.
    h.write_sys_file("menu.tab", "perm 4\ntool Pen pen\ngroup G\nset S\ntool TBox tbox\ntool TCirc tcirc\n");
    h.before_start = [](Context& ctx) { register_tools(ctx, kTools); };
    h.at_end = [this](Context& ctx) { escapes = ctx.get<RecoveryState>().escapes; };
  }
  testing::RunResult replay(const std::string& contents) {
    return h.run({"--headless", "--replay", h.write_replay(contents)});
  }

  testing::Harness h;
  int escapes = -1;
};

TEST_F(ShapeEntryRun, ABoxDraggedUpAndLeftComesBackOrderedAndLeavesNoBand) {
  const testing::RunResult r =
      replay("press-cell 53 13\npress-pic 100 100\npic 95 97\npic 90 95\npress-pic 90 95\npress-pic 300 300\n");
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(r.pixel(90, 95), kFirst);
  EXPECT_EQ(r.pixel(100, 100), kSecond);
  EXPECT_EQ(r.pixel(95, 97), kMark);
  // The band's outline is gone.
  for (int x = 91; x < 100; ++x) {
    EXPECT_EQ(r.pixel(x, 100), 0u) << x;
    EXPECT_EQ(r.pixel(x, 95), 0u) << x;
  }
  EXPECT_EQ(escapes, 0);
}

TEST_F(ShapeEntryRun, LineFiveOfTheBoxEntryTakesTheWholePicture) {
  // Line 5 of the prompt box is screen row 22 - 5.
  const testing::RunResult r = replay("press-cell 53 13\npress-cell 10 17\npress-pic 300 300\n");
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(r.pixel(0, 0), kFirst);
  EXPECT_EQ(r.pixel(511, 399), kSecond);
  EXPECT_EQ(r.pixel(255, 199), kMark);
}

TEST_F(ShapeEntryRun, ACircleOnItsCentresRowCountsItsRadiusInRows) {
  const testing::RunResult r =
      replay("press-cell 53 12\npress-pic 200 200\npic 210 200\npress-pic 217 200\npress-pic 400 50\n");
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(r.pixel(200, 200), kFirst);
  EXPECT_EQ(r.pixel(200, 220), kMark);
}

TEST_F(ShapeEntryRun, EscWhileTheBandFollowsLeavesThePictureAsItWas) {
  const testing::RunResult r = replay("press-cell 53 13\npress-pic 100 100\npic 140 130\nkey esc\nidle 3\n");
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(escapes, 1);
  for (int x = 100; x <= 140; ++x) EXPECT_EQ(r.pixel(x, 100), 0u) << x;
}

}  // namespace
}  // namespace pictra
