// The filter kernels on small pictures, with tables of cases.
#include "image/filters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/arith.hpp"
#include "display/pixels_layout.hpp"
#include "image/transform.hpp"
#include "paint/colour.hpp"
#include "paint/disc.hpp"

namespace pictra {
namespace {

constexpr std::uint32_t grey_of(int v) { return make_colour(v, v, v); }

// The new centre of a 3 x 3 window given top row first.
std::uint32_t centre_of(const WindowParams& p, const std::array<std::uint32_t, 9>& w) {
  const std::uint32_t above[3] = {w[0], w[1], w[2]};
  const std::uint32_t row[3] = {w[3], w[4], w[5]};
  const std::uint32_t below[3] = {w[6], w[7], w[8]};
  std::uint32_t out = 0;
  window_filter_row(p, above, row, below, 1, &out);
  return out;
}

WindowParams soften(int level) {
  WindowParams p;
  p.kind = WindowKind::kSoften;
  p.strength = filter_strength(level);
  return p;
}

TEST(FilterStrength, FollowsTheLevelWithAFloorOfOne) {
  struct Case {
    int level, strength;
  };
  for (const Case c : {Case{25, 4}, Case{1, 1}, Case{3, 1}, Case{4, 1}, Case{50, 8}, Case{97, 16}, Case{100, 16}}) {
    EXPECT_EQ(filter_strength(c.level), c.strength) << c.level;
  }
}

TEST(Soften, LevelHundredIsTheRoundedMeanOfTheNeighboursAndLevelOneASixteenth) {
  // Neighbours summing to 8 x 100 + 4 = 804 (mean 100.5, rounded to 101)
  // around a centre of 0; then a centre of 200 among neighbours of 40.
  const std::array<std::uint32_t, 9> w = {grey_of(100), grey_of(100), grey_of(100), grey_of(100), grey_of(0),
                                          grey_of(100), grey_of(100), grey_of(100), grey_of(104)};
  EXPECT_EQ(centre_of(soften(100), w), grey_of(101));
  // One sixteenth of the way from 0 to 101, rounded: 6.3 -> 6.
  EXPECT_EQ(centre_of(soften(1), w), grey_of(6));
  std::array<std::uint32_t, 9> bright{};
  bright.fill(grey_of(40));
  bright[4] = grey_of(200) | PixelLayout::mask_bit;
  // (40 - 200) / 16 = -10; at level 25 (strength 4), -40. The mask bit stays.
  EXPECT_EQ(centre_of(soften(1), bright), grey_of(190) | PixelLayout::mask_bit);
  EXPECT_EQ(centre_of(soften(25), bright), grey_of(160) | PixelLayout::mask_bit);
}

TEST(Sharpen, AFlatAreaChangesNothingAndSpikesAreClamped) {
  WindowParams p;
  p.kind = WindowKind::kSharpen;
  for (int level : {1, 25, 100}) {
    p.strength = filter_strength(level);
    std::array<std::uint32_t, 9> flat{};
    flat.fill(make_colour(10, 128, 250));
    EXPECT_EQ(centre_of(p, flat), make_colour(10, 128, 250)) << level;
  }
  std::array<std::uint32_t, 9> spike{};
  spike.fill(grey_of(100));
  spike[4] = grey_of(120);
  p.strength = 16;  // 120 + 8 x 20 = 280, kept to 255
  EXPECT_EQ(centre_of(p, spike), grey_of(255));
  p.strength = 4;  // 120 + (4 x 160) >> 4 = 160
  EXPECT_EQ(centre_of(p, spike), grey_of(160));
  spike[4] = grey_of(90);  // 90 + (4 x -80) >> 4 = 70
  EXPECT_EQ(centre_of(p, spike), grey_of(70));
}

TEST(Soften, ItsStepRoundsAsTheScaledProduct) {
  // The soften step c + scale(a - c, s, 16) without its division.
  for (int s = 1; s <= 16; ++s) {
    for (int d = -255; d <= 255; ++d) {
      std::array<std::uint32_t, 9> w{};
      const int c = d < 0 ? 255 : 0;
      w.fill(grey_of(c + d));
      w[4] = grey_of(c);
      WindowParams p;
      p.strength = s;
      ASSERT_EQ(red(centre_of(p, w)), c + scale(d, s, 16)) << s << " " << d;
    }
  }
}

// A vertical step: dark columns on the left, bright on the right.
struct Step {
  std::vector<std::uint32_t> rows[3];
  explicit Step(int width, int split, int dark, int bright) {
    for (auto& r : rows) {
      for (int x = 0; x < width; ++x) r.push_back(grey_of(x < split ? dark : bright));
    }
  }
  std::vector<std::uint32_t> run(const WindowParams& p) const {
    const int n = static_cast<int>(rows[0].size()) - 2;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(n));
    window_filter_row(p, rows[0].data(), rows[1].data(), rows[2].data(), n, out.data());
    return out;
  }
};

TEST(Edges, BothRulesPaintTheStepAndKeepTheFlat) {
  // Columns -1 .. 6 (out 0 .. 5); the step lies between out 2 and out 3.
  const Step step(8, 4, 60, 120);
  constexpr std::uint32_t kInk = 0x00FF0000;
  for (int rule : {1, 2}) {
    WindowParams p;
    p.kind = WindowKind::kEdges;
    p.rule = rule;
    p.strength = 16;  // threshold 15: H = 3 x 60 x 3 channels = 540
    p.edge_colour = kInk;
    EXPECT_EQ(step.run(p), (std::vector<std::uint32_t>{grey_of(60), grey_of(60), kInk, kInk, grey_of(120),
                                                       grey_of(120)}))
        << rule;
    // A step below the threshold is no edge: 1 x 3 x 3 = 9 < 15.
    const Step faint(8, 4, 60, 61);
    EXPECT_EQ(faint.run(p)[2], grey_of(60)) << rule;
  }
}

TEST(Edges, TheSecondRuleAddsTheDirectionsTheFirstTakesTheStronger) {
  // A corner: a bright pixel above right of the centre only.
  // Per channel V = 90 (top row - bottom row), H = 90: rule 1 sees 270,
  // rule 2 540 over the three channels.
  const std::uint32_t b = grey_of(90), k = grey_of(0);
  const std::array<std::uint32_t, 9> corner = {k, k, b, k, k, k, k, k, k};
  WindowParams p;
  p.kind = WindowKind::kEdges;
  p.edge_colour = 0x0000FF00;
  p.strength = 1;  // threshold 255
  p.rule = 1;
  EXPECT_EQ(centre_of(p, corner), 0x0000FF00u);
  EXPECT_EQ(edge_threshold(1), 255);
  EXPECT_EQ(edge_threshold(16), 15);
  const std::uint32_t b2 = grey_of(50);
  const std::array<std::uint32_t, 9> soft = {k, k, b2, k, k, k, k, k, k};  // 150 and 300
  p.strength = 1;
  p.rule = 1;
  EXPECT_EQ(centre_of(p, soft), k);
  p.rule = 2;
  EXPECT_EQ(centre_of(p, soft), 0x0000FF00u);
}

TEST(Edges, EnhancingPushesEachSideOfAStepAwayFromTheOther) {
  // 100 | 160: across the step H = 180 per channel; with amount 100 each
  // side moves by scale(180, 100, 300) = 60, the dark one down, the light
  // one up; pixels away from the step stay.
  const Step step(8, 4, 100, 160);
  WindowParams p;
  p.kind = WindowKind::kEdges;
  p.rule = 3;
  p.strength = 16;
  p.amount = 100;
  EXPECT_EQ(step.run(p), (std::vector<std::uint32_t>{grey_of(100), grey_of(100), grey_of(40), grey_of(220),
                                                     grey_of(160), grey_of(160)}));
  p.amount = 0;
  EXPECT_EQ(step.run(p)[2], grey_of(100));
  // Kept to 0-255.
  const Step hard(8, 4, 20, 240);
  p.amount = 100;
  const auto out = hard.run(p);
  EXPECT_EQ(out[2], grey_of(0));
  EXPECT_EQ(out[3], grey_of(255));
}

TEST(DirectFilters, ChannelChanges) {
  struct Case {
    std::uint32_t in;
    std::uint32_t out;
    std::uint32_t expected;
  };
  const std::uint32_t m = PixelLayout::mask_bit;
  const Case cases[] = {
      {grey_of(200), brighten(grey_of(200), 50), grey_of(255)},
      {grey_of(200), brighten(grey_of(200), -50), grey_of(100)},
      {make_colour(3, 0, 255) | m, brighten(make_colour(3, 0, 255) | m, 50), make_colour(5, 0, 255) | m},
      {make_colour(100, 100, 100), colour_filter(make_colour(100, 100, 100), 10, -20, 0), make_colour(110, 80, 100)},
      // Depth 7 keeps the top bit only; the attribute byte goes.
      {make_colour(0xFF, 0x7F, 0x80) | m, posterise(make_colour(0xFF, 0x7F, 0x80) | m, 7), make_colour(0x80, 0, 0x80)},
      {make_colour(0xFF, 0x7F, 0x80), posterise(make_colour(0xFF, 0x7F, 0x80), 1), make_colour(0xFE, 0x7E, 0x80)},
      {make_colour(10, 20, 33) | m, grey(make_colour(10, 20, 33) | m), grey_of(21) | m},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, c.expected) << std::hex << c.in;
}

TEST(DirectFilters, ThresholdSplitsAtTheLargestChannelOfThePick) {
  const int split = largest_channel(PixelLayout::middle_grey);  // 128
  constexpr std::uint32_t kBack = 0x00000010, kInk = 0x00FF00FF;
  EXPECT_EQ(threshold(grey_of(127), split, kBack, kInk), kBack);
  EXPECT_EQ(threshold(make_colour(0, 0, 128), split, kBack, kInk), kInk);
  EXPECT_EQ(threshold(make_colour(127, 127, 127) | PixelLayout::mask_bit, split, kBack, kInk), kBack);
  EXPECT_EQ(threshold(grey_of(255), split, kBack, kInk), kInk);
}

TEST(ContrastStretch, MapsTheValueAndKeepsTheHue) {
  // From 50..150 onto 0..255, the picks given in either order.
  const StretchRanges r = stretch_ranges(grey_of(150), make_colour(50, 0, 0), 0x00FFFFFF, 0);
  EXPECT_EQ(r.from_low, 50);
  EXPECT_EQ(r.from_high, 150);
  EXPECT_EQ(r.to_low, 0);
  EXPECT_EQ(r.to_high, 255);
  EXPECT_EQ(stretch(grey_of(40), r), grey_of(0));      // held to the low end
  EXPECT_EQ(stretch(grey_of(200), r), grey_of(255));   // and to the high end
  EXPECT_EQ(stretch(grey_of(100), r), grey_of(128));   // 127.5 rounded
  // Red 100, green 50: the value becomes 128, the channels keep their ratio.
  EXPECT_EQ(stretch(make_colour(100, 50, 0), r), make_colour(128, 64, 0));
  const HsvTriple before = colour_to_hsv(make_colour(100, 50, 0));
  const HsvTriple after = colour_to_hsv(stretch(make_colour(100, 50, 0), r));
  EXPECT_EQ(after.h, before.h);
  EXPECT_EQ(after.s, before.s);
  // An empty source range counts 1: it splits the values at its low end.
  const StretchRanges empty{90, 90, 10, 20};
  EXPECT_EQ(stretch(grey_of(90), empty), grey_of(10));
  EXPECT_EQ(stretch(grey_of(91), empty), grey_of(20));
  EXPECT_EQ(stretch(0, empty), grey_of(10));
  // An identity leaves pixels untouched, attribute bits too.
  EXPECT_EQ(stretch(make_colour(7, 8, 9) | PixelLayout::mask_bit, StretchRanges{}),
            make_colour(7, 8, 9) | PixelLayout::mask_bit);
}

TEST(DirectionCode, DragsGiveTheirCodes) {
  struct Case {
    int dx, dy, code;
  };
  const Case cases[] = {
      {20, 0, 1},   {-20, 3, 4},  {0, 20, 2},   {2, -20, 8},   {20, 20, 3},  {-20, 20, 6},
      {20, -20, 9}, {-20, -20, 12}, {6, 3, 0},  {5, 4, 0},     {30, 10, 3},  {31, 10, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(direction_code(c.dx, c.dy), c.code) << c.dx << "," << c.dy;
  // 5 right and 3 down on the picture: 5 x 20 / 17 = 6 columns, |6| + |3| <= 9.
  EXPECT_EQ(direction_code(aspect_y(5, 17, 20), -3), 0);
}

TEST(Emboss, TheNeighbourLiesTowardsTheLight) {
  // A drag to the right means light from the left.
  EXPECT_EQ(light_neighbour(1), (Offset{-1, 0}));
  EXPECT_EQ(light_neighbour(4), (Offset{1, 0}));
  EXPECT_EQ(light_neighbour(2), (Offset{0, -1}));
  EXPECT_EQ(light_neighbour(8), (Offset{0, 1}));
  EXPECT_EQ(light_neighbour(9), (Offset{-1, 1}));
  EXPECT_EQ(light_neighbour(6), (Offset{1, -1}));
}

TEST(Emboss, IntensityFollowsTheStepAndGlareLowersTheSaturation) {
  const std::uint32_t colour = hsv_to_colour(200, 200, 100);
  const HsvTriple c = colour_to_hsv(colour);
  EmbossParams p;
  p.level = 25;  // factor 3
  p.colour = colour;
  // A step from 40 to 90 lit from the dark side: I = 50 x 3 + v.
  const std::uint32_t lit = emboss_pixel(grey_of(90), grey_of(40), p);
  EXPECT_EQ(lit, hsv_to_colour(c.h, c.s, 150 + c.v));
  // Lit from the bright side the step is a shadow: I = -150 + v, at least 0.
  EXPECT_EQ(emboss_pixel(grey_of(40), grey_of(90), p), hsv_to_colour(c.h, c.s, std::max(0, c.v - 150)));
  // Flat: the current colour's own value.
  EXPECT_EQ(emboss_pixel(grey_of(70), grey_of(70), p), hsv_to_colour(c.h, c.s, c.v));
  // Below level 8 the factor is 0.
  p.level = 7;
  EXPECT_EQ(emboss_pixel(grey_of(255), grey_of(0), p), hsv_to_colour(c.h, c.s, c.v));
  // I = 100 x 3 + v = 400 (v 100): the saturation falls by 400 - 383 = 17.
  p.level = 24;
  ASSERT_EQ(c.v, 100);
  EXPECT_EQ(emboss_pixel(grey_of(100), grey_of(0), p), hsv_to_colour(c.h, c.s - 17, 255));
  // Just under the glare: saturation kept.
  EXPECT_EQ(emboss_pixel(grey_of(94), grey_of(0), p), hsv_to_colour(c.h, c.s, 255));
}

TEST(Emboss, InOwnColoursKeepsThePixelsHue) {
  EmbossParams p;
  p.level = 16;  // factor 2
  p.own_colours = true;
  const std::uint32_t px = hsv_to_colour(120, 255, 100) | PixelLayout::mask_bit;
  const HsvTriple h = colour_to_hsv(px & PixelLayout::colour_bits);
  // w + (w - 60) x 2 = 180.
  EXPECT_EQ(emboss_pixel(px, grey_of(60), p), hsv_to_colour(h.h, h.s, 180) | PixelLayout::mask_bit);
}

// Defocus over a box held in memory.
std::vector<std::uint32_t> defocused(const std::vector<std::uint32_t>& box, int w, int h, int radius) {
  std::vector<std::uint32_t> out(box.size(), 0xDEADBEEF);
  std::vector<int> written;
  DefocusRows rows;
  rows.read = [&](int y, std::uint32_t* row) {
    std::copy(box.begin() + y * w, box.begin() + (y + 1) * w, row);
  };
  rows.write = [&](int y, const std::uint32_t* row) {
    written.push_back(y);
    std::copy(row, row + w, out.begin() + y * w);
  };
  defocus(w, h, radius, 17, 20, rows);
  std::vector<int> expected(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) expected[static_cast<std::size_t>(y)] = y;
  EXPECT_EQ(written, expected) << "every result row once, in order";
  return out;
}

TEST(Defocus, OneWhitePixelOnBlackBecomesADiscOfTheRadius) {
  constexpr int w = 21, h = 15;
  for (int radius = 1; radius <= 5; ++radius) {
    std::vector<std::uint32_t> box(w * h, 0);
    box[7 * w + 10] = 0x00FFFFFF;
    const std::vector<std::uint32_t> out = defocused(box, w, h, radius);
    const std::vector<int> half = disc_half_widths(radius, 17, 20);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int k = std::abs(y - 7);
        const bool inside = k < static_cast<int>(half.size()) && std::abs(x - 10) <= half[static_cast<std::size_t>(k)];
        ASSERT_EQ(out[static_cast<std::size_t>(y * w + x)], inside ? 0x00FFFFFFu : 0u)
            << "radius " << radius << " at " << x << "," << y;
      }
    }
  }
}

TEST(Defocus, ColoursAndWeightsComeFromTheBoxAsItWas) {
  // A white pixel beside a mid-grey one. Drawn from the result, the grey
  // pixel's disc would take the white it had just been given and spread
  // it; from the box it spreads its own grey at weight 1/2.
  constexpr int w = 9, h = 1;
  std::vector<std::uint32_t> box(w, 0);
  box[3] = 0x00FFFFFF;
  box[4] = grey_of(128) | PixelLayout::mask_bit;
  const std::vector<std::uint32_t> out = defocused(box, w, h, 1);
  // Radius 1 covers one column either side. Pixel 5 starts black: white
  // does not reach it, grey 128 at weight 384/765 gives 64.
  EXPECT_EQ(out[5], grey_of(scale(128, 384, 765)));
  // Pixel 4: white covers it fully, then the grey pulls it halfway back
  // (its own attribute byte kept).
  EXPECT_EQ(out[4], grey_of(255 + scale(128 - 255, 384, 765)) | PixelLayout::mask_bit);
  EXPECT_EQ(out[2], 0x00FFFFFFu);
  EXPECT_EQ(out[1], 0u);
  EXPECT_EQ(out[6], 0u);
}

}  // namespace
}  // namespace pictra
