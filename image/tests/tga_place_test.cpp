#include "image/tga_place.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pictra {
namespace {

using tga::Box;
using tga::Placement;

std::string show(const Placement& p) {
  return "dest " + std::to_string(p.dest_x) + "," + std::to_string(p.dest_y) + " skip " + std::to_string(p.skip_x) +
         "," + std::to_string(p.skip_y) + " read " + std::to_string(p.columns) + "x" + std::to_string(p.rows);
}

std::string show(const Box& b) {
  return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
         std::to_string(b.height);
}

TEST(Placement, FitOfTheFile) {
  EXPECT_EQ(tga::fit_of(512, 480, 512, 480), tga::Fit::kSame);
  EXPECT_EQ(tga::fit_of(100, 50, 512, 480), tga::Fit::kSmaller);
  EXPECT_EQ(tga::fit_of(512, 50, 512, 480), tga::Fit::kSmaller);
  EXPECT_EQ(tga::fit_of(513, 10, 512, 480), tga::Fit::kLarger);
  EXPECT_EQ(tga::fit_of(10, 481, 512, 480), tga::Fit::kLarger);
  EXPECT_EQ(show(tga::corner_placement(512, 480, 512, 480)), "dest 0,0 skip 0,0 read 512x480");
}

// A 100 x 50 file on a 512 x 480 target: the box is centred on the pen and
// kept inside the target.
TEST(Placement, TheBoxOfASmallerFileFollowsThePenInsideTheTarget) {
  EXPECT_EQ(show(tga::centred_box(100, 50, 512, 480)), "206,215 100x50");
  struct Case {
    int pen_x, pen_y;
    const char* box;
  };
  const Case cases[] = {
      {256, 240, "206,215 100x50"},
      {0, 0, "0,0 100x50"},
      {511, 479, "412,430 100x50"},
      {60, 400, "10,375 100x50"},
      {-40, 900, "0,430 100x50"},
  };
  for (const Case& c : cases) {
    const Box b = tga::box_at(c.pen_x, c.pen_y, 100, 50, 512, 480);
    EXPECT_EQ(show(b), c.box) << c.pen_x << "," << c.pen_y;
    const Placement p = tga::box_placement(b, 100, 50, 512, 480);
    EXPECT_EQ(show(p), "dest " + std::to_string(b.x) + "," + std::to_string(b.y) + " skip 0,0 read 100x50");
  }
  // As wide as the target: it can only move up and down.
  EXPECT_EQ(show(tga::box_at(400, 100, 512, 50, 512, 480)), "0,75 512x50");
}

//   +--------------- target 512 x 480 ---------------+
//   |                                                |
//   +------- outline of 1280 x 720 at 2/5 ------------+ y 96 .. 383
//   |          +-- view 205 x 192 --+                |
//   |          |                    |                |
//   |          +--------------------+                |
//   +------------------------------------------------+
//   |                                                |
//   +------------------------------------------------+
TEST(Placement, ALargerFileIsShownScaledByARatio) {
  const tga::Overview o = tga::overview(1280, 720, 512, 480);
  // As a whole number 512 / 1280 would be 0, and scaling back by it would
  // divide by 0.
  EXPECT_EQ(o.scale, (tga::Ratio{512, 1280}));
  EXPECT_EQ(show(o.outline), "0,96 512x288");
  EXPECT_EQ(show(o.view), "153,144 205x192");
  struct Case {
    int pen_x, pen_y;
    const char* view;
    const char* placement;
  };
  const Case cases[] = {
      {256, 240, "154,144 205x192", "dest 0,0 skip 385,120 read 512x480"},
      {0, 0, "0,96 205x192", "dest 0,0 skip 0,0 read 512x480"},
      {511, 479, "307,192 205x192", "dest 0,0 skip 768,240 read 512x480"},
  };
  for (const Case& c : cases) {
    const Box v = tga::view_at(o, c.pen_x, c.pen_y);
    EXPECT_EQ(show(v), c.view) << c.pen_x << "," << c.pen_y;
    EXPECT_EQ(show(tga::view_placement(o, v, 1280, 720, 512, 480)), c.placement) << c.pen_x << "," << c.pen_y;
  }
}

// Larger in one direction only: where the view is larger than the outline
// the outline stays inside the view, and the file goes into the target at
// the outline's place instead of being skipped into.
TEST(Placement, AViewReachingPastTheOutlineGivesADestinationOffset) {
  struct Case {
    const char* name;
    int w, h;
    int pen_x, pen_y;
    const char* placement;
  };
  const Case cases[] = {
      // Outline 512 x 26 at y 227; view 131 x 123.
      {"wide and low, centred", 2000, 100, 256, 240, "dest 0,188 skip 746,0 read 512x100"},
      {"wide and low, pen low", 2000, 100, 0, 0, "dest 0,380 skip 0,0 read 512x100"},
      {"wide and low, pen high", 2000, 100, 511, 479, "dest 0,0 skip 1488,0 read 512x100"},
      // Outline 144 x 480 at x 184; view 246 x 230.
      {"narrow and tall, centred", 300, 1000, 256, 240, "dest 106,0 skip 0,260 read 300x480"},
      {"narrow and tall, pen right", 300, 1000, 511, 0, "dest 0,0 skip 0,0 read 300x480"},
  };
  for (const Case& c : cases) {
    const tga::Overview o = tga::overview(c.w, c.h, 512, 480);
    const Box v = tga::view_at(o, c.pen_x, c.pen_y);
    const Placement p = tga::view_placement(o, v, c.w, c.h, 512, 480);
    EXPECT_EQ(show(p), c.placement) << c.name << ": outline " << show(o.outline) << ", view " << show(v);
    EXPECT_LE(p.dest_x + p.columns, 512) << c.name;
    EXPECT_LE(p.dest_y + p.rows, 480) << c.name;
    EXPECT_LE(p.skip_x + p.columns, c.w) << c.name;
    EXPECT_LE(p.skip_y + p.rows, c.h) << c.name;
  }
}

TEST(Placement, TheLargestFilesStayInRange) {
  const tga::Overview o = tga::overview(65535, 65535, 512, 480);
  EXPECT_EQ(o.scale, (tga::Ratio{480, 65535}));
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {511, 479}, {256, 240}}) {
    const Placement p = tga::view_placement(o, tga::view_at(o, x, y), 65535, 65535, 512, 480);
    EXPECT_GE(p.skip_x, 0);
    EXPECT_LE(p.skip_x + p.columns, 65535);
    EXPECT_LE(p.skip_y + p.rows, 65535);
    EXPECT_EQ(p.columns, 512);
    EXPECT_EQ(p.rows, 480);
  }
}

}  // namespace
}  // namespace pictra
