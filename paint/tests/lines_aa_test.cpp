/*
 * Draws smoothed lines and points on a test machine and compares the pixels with values worked out
 * from aa_coverage. The coverage function is checked first, on its scale from 0 for untouched to
 * 256 for fully covered, because the later tests take it as their measure. These then go through
 * the ways a coverage reaches the screen: blending, opacity, a mask test, and plain drawing in
 * other modes. The last ones cover a stroke of joined segments that share a CoverageMemory, and
 * shapes that hang over the edge of the picture.
 */
#include "paint/lines_aa.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/arith.hpp"
#include "paint/lines.hpp"
#include "paint/tests/pens_fixture.hpp"

namespace pictra {
namespace {

using testing::Machine;
using testing::PointSet;

constexpr std::uint32_t kGrey = 0x00404040;
// The ink is brighter than kGrey in each component, so a blend raises every component and a second
// blend raises it further.
constexpr std::uint32_t kInk = 0x00FFC080;
constexpr std::uint32_t kMask = PixelLayout::mask_bit;

TEST(AntiAliasedCoverage, FullOnThePenFallingToNothingOneRowOut) {
  // Most rows allow a single value. Only the diagonal has a range, since its pixel is partly
  // covered.
  struct Case {
    std::string what;
    int x1, y1, x2, y2, r, px, py;
    int low, high;  // the coverage lies within low .. high
  };
  const Case cases[] = {
      {"on the segment", 0, 0, 40, 0, 0, 17, 0, 256, 256},
      {"one row above a flat line", 0, 0, 40, 0, 0, 17, 1, 0, 0},
      {"inside a thick pen", 0, 0, 40, 0, 3, 17, 3, 256, 256},
      {"just past a thick pen's rim", 0, 0, 40, 0, 3, 17, 4, 0, 0},
      {"half a row outside a diagonal", 0, 0, 40, 40, 0, 10, 11, 60, 130},
      {"beyond the end cap", 0, 0, 40, 0, 0, 42, 0, 0, 0},
      {"the end point itself", 0, 0, 40, 0, 0, 40, 0, 256, 256},
      {"a point: its centre", 5, 5, 5, 5, 0, 5, 5, 256, 256},
      {"a point: a row above", 5, 5, 5, 5, 0, 5, 6, 0, 0},
      {"a point of radius 2: on the rim row", 5, 5, 5, 5, 2, 5, 7, 256, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The 17 and 20 give the shape of a pixel and must match what the machine draws with, because
    // the tests below set these coverages against painted pixels.
    const int coverage = aa_coverage(c.x1, c.y1, c.x2, c.y2, c.r, 17, 20, c.px, c.py);
    EXPECT_GE(coverage, c.low);
    EXPECT_LE(coverage, c.high);
  }
}

TEST(AntiAliasedCoverage, AcrossALineTheCoveragesAddUpToItsWidth) {
  // A line of slope 1/4 crosses each column once: the column's coverages
  // add up to about one pixel's worth (the line's height over a column).
  for (int x = 4; x <= 36; ++x) {
    // A line one pixel wide with slope 1/4 is about 1.03 pixels high in a column, which makes
    // roughly 264 of 256. The columns keep clear of both ends, where the caps would change the
    // sum, and the rows leave three spare on either side.
    int sum = 0;
    for (int y = -3; y <= 13; ++y) sum += aa_coverage(0, 0, 40, 10, 0, 1, 1, x, y);
    EXPECT_GE(sum, 230) << x;
    EXPECT_LE(sum, 300) << x;
  }
}

TEST(AntiAliasedLine, BlendsEdgesTowardTheColourAndFillsTheCore) {
  Machine m;
  m.clear(kGrey);
  m.paint_normal(kInk);
  draw_aa_line(m.px, 20, 20, 120, 60, 2, nullptr);
  int full = 0;
  int partial = 0;
  for (int y = 10; y <= 70; ++y) {
    for (int x = 10; x <= 130; ++x) {
      const int c = aa_coverage(20, 20, 120, 60, 2, 17, 20, x, y);
      const std::uint32_t p = m.at(x, y);
      if (c == 0) {
        EXPECT_EQ(p, kGrey) << x << "," << y;
      } else if (c == 256) {
        ++full;
        EXPECT_EQ(p, kInk) << x << "," << y;
      } else {
        // The blend is taken from the grey that was there before, so it holds only if the line
        // touches each pixel once.
        ++partial;
        // Each component moved toward the ink by the coverage.
        EXPECT_EQ(red(p), red(kGrey) + scale(red(kInk) - red(kGrey), c, 256)) << x << "," << y;
        // Blue goes from 64 to 128, so a coverage of 128 gives 64 + 64 * 128 / 256 = 96.
        EXPECT_EQ(blue(p), blue(kGrey) + scale(blue(kInk) - blue(kGrey), c, 256)) << x << "," << y;
      }
    }
  }
  // These counts make sure that both the core and the edge were really tested.
  EXPECT_GT(full, 100);
  EXPECT_GT(partial, 100);
}

TEST(AntiAliasedLine, TransparentModeScalesEveryPixelByTheOpacity) {
  Machine m;
  m.clear(0);
  m.pipe.set_pipeline(test_code::kAlways, op_code::kTransparent);
  m.pipe.set_write_colour(0x00C8C8C8);  // 200
  // Opacity and coverage multiply. A full pixel gets 200 * (256 * 50) / (256 * 100) = 100, and one
  // covered by 128 gets 50.
  m.pipe.set_transparency_numerator(50);
  m.pipe.set_transparency_denominator(100);
  draw_aa_point(m.px, 60, 60, 3, nullptr);
  EXPECT_EQ(m.at(60, 60), 0x00646464u);  // the core: half of 200
  // The box is larger than the disc, so it also takes in pixels of no coverage, which must stay
  // black.
  for (int y = 54; y <= 66; ++y) {
    for (int x = 52; x <= 68; ++x) {
      const int c = aa_coverage(60, 60, 60, 60, 3, 17, 20, x, y);
      EXPECT_EQ(red(m.at(x, y)), scale(200, c * 50, 256 * 100)) << x << "," << y;
    }
  }
}

TEST(AntiAliasedLine, KeepsTheMaskTestAndGivesThePipelineBack) {
  Machine m;
  m.clear(kGrey);
  // A masked band across the line's path.
  for (int y = 0; y < 100; ++y) {
    for (int x = 40; x < 50; ++x) m.at(x, y) = kGrey | kMask;
  }
  m.pipe.set_pipeline(mode::kStencil, mode::kNormal);
  m.pipe.set_reference_colour(kMask);
  m.pipe.set_write_colour(kInk);
  draw_aa_line(m.px, 10, 30, 90, 50, 3, nullptr);
  for (int y = 0; y < 100; ++y) {
    for (int x = 40; x < 50; ++x) EXPECT_EQ(m.at(x, y), kGrey | kMask) << x << "," << y;
  }
  // At x = 20 the middle of the line is at 32.5, so this pixel is well inside the radius of 3. It
  // shows that the line was drawn and not just held off by the mask.
  EXPECT_EQ(m.at(20, 32), kInk);
  EXPECT_EQ(m.pipe.requested_test(), mode::kStencil);
  EXPECT_EQ(m.pipe.requested_operation(), mode::kNormal);
  EXPECT_EQ(m.pipe.params().write_colour, kInk);
  EXPECT_EQ(m.pipe.params().custom_data, nullptr);
  // A plain pixel drawn afterwards proves that the old settings are in force again and not merely
  // reported.
  m.px.put_pixel(300, 300);
  EXPECT_EQ(m.at(300, 300), kInk);
}

TEST(AntiAliasedLine, OtherModesDrawTheHalfCoveredPixelsPlain) {
  Machine m;
  m.clear(0x00123456);
  m.pipe.set_pipeline(test_code::kAlways, mode::kComplement);
  m.pipe.set_write_colour(0x00FFFFFF);
  draw_aa_line(m.px, 10, 10, 200, 77, 1, nullptr);
  m.count_visits();
  // Every changed pixel is covered at least half, and the exclusive-or
  // comes off again when drawn twice.
  m.pipe.set_pipeline(test_code::kAlways, mode::kComplement);
  // Without blending a pixel is either drawn or not, and half coverage, 128 of 256, is the limit.
  // One flip gives 0x00123456 ^ 0x00FFFFFF = 0x00EDCBA9, so a pixel hit twice in one line would be
  // missing here.
  for (const auto& p : m.changed(0x00123456)) {
    EXPECT_GE(aa_coverage(10, 10, 200, 77, 1, 17, 20, p.first, p.second), 128);
    EXPECT_EQ(m.at(p.first, p.second), 0x00123456u ^ 0x00FFFFFFu);
  }
  draw_aa_line(m.px, 10, 10, 200, 77, 1, nullptr);
  EXPECT_TRUE(m.changed(0x00123456).empty());
}

TEST(AntiAliasedLine, TheStrokeMemoryBlendsOverlapsOnlyUpToTheLargestCoverage) {
  // Three joined segments with the memory against the same ink laid once
  // with the largest of their coverages at every pixel.
  const int path[][2] = {{30, 30}, {36, 33}, {41, 30}, {60, 52}};
  Machine m;
  m.clear(kGrey);
  m.paint_normal(kInk);
  // One memory serves the whole stroke, the first point included. A fresh one for each segment
  // would blend the joints again.
  CoverageMemory memory;
  draw_aa_point(m.px, path[0][0], path[0][1], 2, &memory);
  for (int i = 1; i < 4; ++i) draw_aa_line(m.px, path[i - 1][0], path[i - 1][1], path[i][0], path[i][1], 2, &memory);

  int overlaps = 0;
  for (int y = 20; y <= 62; ++y) {
    for (int x = 20; x <= 70; ++x) {
      int most = 0;
      int hits = 0;
      // The first point needs no coverage of its own here, because it is the start of segment 1
      // and lies within it.
      for (int i = 1; i < 4; ++i) {
        const int c = aa_coverage(path[i - 1][0], path[i - 1][1], path[i][0], path[i][1], 2, 17, 20, x, y);
        most = std::max(most, c);
        hits += c > 0 && c < 256;
      }
      overlaps += hits > 1;
      const int expected = red(kGrey) + scale(red(kInk) - red(kGrey), most, 256);
      // A pixel may reach its final coverage in several blends that each round, so a difference of
      // 1 is allowed.
      EXPECT_LE(std::abs(red(m.at(x, y)) - expected), 1) << x << "," << y;
    }
  }
  EXPECT_GT(overlaps, 4);

  // Without the memory the joints come out darker.
  Machine plain;
  plain.clear(kGrey);
  plain.paint_normal(kInk);
  draw_aa_point(plain.px, path[0][0], path[0][1], 2, nullptr);
  for (int i = 1; i < 4; ++i) {
    draw_aa_line(plain.px, path[i - 1][0], path[i - 1][1], path[i][0], path[i][1], 2, nullptr);
  }
  int darker = 0;
  for (int y = 20; y <= 62; ++y) {
    // Counts the pixels that came nearer to the ink than with the memory. Two blends at half
    // coverage reach three quarters of the way to the ink, where the memory stops at one half.
    for (int x = 20; x <= 70; ++x) darker += red(plain.at(x, y)) > red(m.at(x, y)) + 1;
  }
  EXPECT_GT(darker, 4);

  // The same segments again add nothing.
  const std::vector<std::uint32_t> before(m.platform.board->memory(), m.platform.board->memory() + 512 * 100);
  // The memory already holds these coverages, so there is nothing left to add at any pixel.
  for (int i = 1; i < 4; ++i) draw_aa_line(m.px, path[i - 1][0], path[i - 1][1], path[i][0], path[i][1], 2, &memory);
  EXPECT_EQ(std::vector<std::uint32_t>(m.platform.board->memory(), m.platform.board->memory() + 512 * 100), before);
}

TEST(AntiAliasedLine, PixelsOffThePictureAreLeftAlone) {
  Machine m;
  m.clear(0);
  m.count_visits();
  // The line passes exactly through (0, 0), which therefore must be painted although the start is
  // outside. The two shapes lie far apart, so the limit of one visit holds for both together.
  draw_aa_line(m.px, -20, -10, 30, 15, 4, nullptr);
  draw_aa_point(m.px, 511, 399, 4, nullptr);
  EXPECT_LE(m.most_visits(), 1u);
  EXPECT_NE(m.at(0, 0), 0u);
  EXPECT_NE(m.at(511, 399), 0u);
}

}  // namespace
}  // namespace pictra
