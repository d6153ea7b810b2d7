/*
 * Checks colour conversion, stepping and display figures for the RGB, HSV and CMY spaces against
 * exact integers. A colour is 0x00RRGGBB with a mask bit on top; edits have to carry that bit
 * through, while conversions to figures ignore it. Several hues can give the same colour, so the
 * tests pass a HueLock in and out that remembers the hue last set. The bar tests go both ways,
 * from a pen offset to a figure and from a figure to a filled length.
 */
#include "paint/colour.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pictra {
namespace {

// The parts are not clamped: each has to be 0 to 255, or it runs into its neighbour.
constexpr std::uint32_t rgb(int r, int g, int b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
         static_cast<std::uint32_t>(b);
}
constexpr std::uint32_t kMask = 0x80000000;

struct RgbToHsvCase {
  const char* what;
  std::uint32_t colour;
  HsvTriple hsv;
};

TEST(ColourConversion, RgbToHsvFollowsTheIntegerArithmetic) {
  // With red highest, hue is 60 * (g - b) / (max - min): orange gives 60 * 128 / 255 = 30, and
  // (255, 0, 4) gives about -1, which comes round to 359. Saturation is 255 * (max - min) / max,
  // so (200, 100, 100) gives 127.5 and rounds up to 128.
  const RgbToHsvCase cases[] = {
      {"orange", rgb(255, 128, 0), {30, 255, 255}},
      {"black", rgb(0, 0, 0), {0, 0, 0}},
      {"a grey has no hue or saturation", rgb(128, 128, 128), {0, 0, 128}},
      {"red and green tie: red wins", rgb(255, 255, 0), {60, 255, 255}},
      {"green and blue tie: green wins", rgb(0, 255, 255), {180, 255, 255}},
      {"red and blue tie: red wins", rgb(255, 0, 255), {300, 255, 255}},
      {"a negative hue comes round to 359", rgb(255, 0, 4), {359, 255, 255}},
      {"blue sector", rgb(64, 0, 255), {255, 255, 255}},
      {"half saturation", rgb(200, 100, 100), {0, 128, 200}},
      {"the attribute byte is ignored", 0xC0FF8000, {30, 255, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(colour_to_hsv(c.colour), c.hsv) << c.what;
}

struct HsvToRgbCase {
  const char* what;
  HsvTriple hsv;
  std::uint32_t colour;
};

TEST(ColourConversion, HsvToRgbFollowsTheIntegerArithmetic) {
  // Within each 60-degree sector one component rises or falls while the other two stand at the
  // ends. Hue 359 lies one degree before red, so blue is 255 / 60, or 4. With value 0 the hue and
  // saturation are lost: black converts back to 0, 0, 0.
  const HsvToRgbCase cases[] = {
      {"sector 0", {30, 255, 255}, rgb(255, 128, 0)},
      {"sector 1", {90, 255, 255}, rgb(128, 255, 0)},
      {"sector 2", {150, 255, 255}, rgb(0, 255, 128)},
      {"sector 3", {210, 255, 255}, rgb(0, 128, 255)},
      {"sector 4", {270, 255, 255}, rgb(128, 0, 255)},
      {"sector 5", {330, 255, 255}, rgb(255, 0, 128)},
      {"the last hue", {359, 255, 255}, rgb(255, 0, 4)},
      {"no saturation is grey", {0, 0, 200}, rgb(200, 200, 200)},
      {"half saturation", {0, 128, 200}, rgb(200, 100, 100)},
      {"no value is black", {123, 200, 0}, rgb(0, 0, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(hsv_to_colour(c.hsv), c.colour) << c.what;
}

TEST(ColourConversion, TheHueLockKeepsTheHueLastSet) {
  // (100, 99, 96) computes to hue 45; a hue stepped to 38 gives the same
  // colour, and the lock keeps showing 38.
  EXPECT_EQ(colour_to_hsv(rgb(100, 99, 96)), (HsvTriple{45, 10, 100}));
  EXPECT_EQ(colour_to_hsv(rgb(100, 99, 96), HueLock{true, 38}), (HsvTriple{38, 10, 100}));
  // A colour without saturation has no hue, locked or not.
  EXPECT_EQ(colour_to_hsv(rgb(128, 128, 128), HueLock{true, 38}), (HsvTriple{0, 0, 128}));
  EXPECT_EQ(colour_figures(rgb(100, 99, 96), ColourSpace::kHsv, HueLock{true, 38}),
            (Figures{38, 10, 100}));
}

TEST(ColourFigures, EachSpaceHasItsThreeFigures) {
  // CMY figures are 255 minus the RGB components, so 255, 128, 0 reads 0, 127, 255.
  const std::uint32_t orange = rgb(255, 128, 0);
  EXPECT_EQ(colour_figures(orange, ColourSpace::kRgb), (Figures{255, 128, 0}));
  EXPECT_EQ(colour_figures(orange, ColourSpace::kHsv), (Figures{30, 255, 255}));
  EXPECT_EQ(colour_figures(orange, ColourSpace::kCmy), (Figures{0, 127, 255}));
  EXPECT_EQ(colour_of_figures(ColourSpace::kCmy, {0, 127, 255}), orange);
  EXPECT_EQ(colour_of_figures(ColourSpace::kRgb, {300, -4, 7}), rgb(255, 0, 7));
  // Settings outside 0-2 count as RGB.
  EXPECT_EQ(colour_space_of(1), ColourSpace::kHsv);
  EXPECT_EQ(colour_space_of(2), ColourSpace::kCmy);
  EXPECT_EQ(colour_space_of(3), ColourSpace::kRgb);
  EXPECT_EQ(colour_space_of(-1), ColourSpace::kRgb);
  EXPECT_EQ(next_colour_space(ColourSpace::kCmy), ColourSpace::kRgb);
}

struct StepCase {
  const char* what;
  std::uint32_t colour;
  ColourSpace space;
  int component;
  int step;
  HueLock lock;
  std::uint32_t expected;
  HueLock expected_lock;
};

TEST(ComponentStepping, StepsStopAtTheirLimits) {
  const HueLock off{};
  // A hue step goes on until the colour itself changes. (100, 98, 96) has hue 30, and hues 31 to
  // 37 convert back to the same colour; 38 is the first to give green 99, and the lock records it.
  // Without the lock the new colour would compute to 45, so the next step down has to start from
  // the locked 38.
  const StepCase cases[] = {
      {"red at 255 stepped up stays", rgb(255, 0, 0), ColourSpace::kRgb, 0, 1, off, rgb(255, 0, 0), off},
      {"green stepped up", rgb(255, 0, 0), ColourSpace::kRgb, 1, 1, off, rgb(255, 1, 0), off},
      {"blue at 0 stepped down stays", rgb(9, 9, 0), ColourSpace::kRgb, 2, -1, off, rgb(9, 9, 0), off},
      {"C up lowers red", rgb(255, 0, 0), ColourSpace::kCmy, 0, 1, off, rgb(254, 0, 0), off},
      {"Y down at blue 255 stays", rgb(0, 0, 255), ColourSpace::kCmy, 2, -1, off, rgb(0, 0, 255), off},
      {"the mask bit is kept", kMask | rgb(255, 0, 0), ColourSpace::kRgb, 1, 1, off,
       kMask | rgb(255, 1, 0), off},
      {"saturation at 255 stepped up stays", rgb(255, 128, 0), ColourSpace::kHsv, 1, 1, off,
       rgb(255, 128, 0), off},
      {"saturation of black stepped up stays", rgb(0, 0, 0), ColourSpace::kHsv, 1, 1, off, rgb(0, 0, 0),
       off},
      {"value at 255 stepped up stays", rgb(255, 128, 0), ColourSpace::kHsv, 2, 1, off, rgb(255, 128, 0),
       off},
      {"value of black stepped down stays", rgb(0, 0, 0), ColourSpace::kHsv, 2, -1, off, rgb(0, 0, 0),
       off},
      {"value stepped down", rgb(255, 128, 0), ColourSpace::kHsv, 2, -1, off, rgb(254, 127, 0), off},
      {"the hue of a grey is refused", rgb(128, 128, 128), ColourSpace::kHsv, 0, 1, off,
       rgb(128, 128, 128), off},
      {"the hue steps until the colour changes, and locks", rgb(100, 98, 96), ColourSpace::kHsv, 0, 1, off,
       rgb(100, 99, 96), HueLock{true, 38}},
      {"a locked hue steps on from the lock", rgb(100, 99, 96), ColourSpace::kHsv, 0, -1, HueLock{true, 38},
       rgb(100, 98, 96), HueLock{true, 37}},
      {"the hue wraps up from 359", rgb(255, 0, 4), ColourSpace::kHsv, 0, 1, off, rgb(255, 0, 0),
       HueLock{true, 0}},
      {"the hue wraps down from 0", rgb(255, 0, 0), ColourSpace::kHsv, 0, -1, off, rgb(255, 0, 4),
       HueLock{true, 359}},
      {"an HSV step keeps the mask bit", kMask | rgb(255, 128, 0), ColourSpace::kHsv, 2, -1, off,
       kMask | rgb(254, 127, 0), off},
  };
  for (const auto& c : cases) {
    HueLock lock = c.lock;
    EXPECT_EQ(step_component(c.colour, c.space, c.component, c.step, lock), c.expected) << c.what;
    EXPECT_EQ(lock.on, c.expected_lock.on) << c.what;
    EXPECT_EQ(lock.hue, c.expected_lock.hue) << c.what;
  }
}

// Every step of every component ends, and either leaves the colour as it
// was or changes only its colour bits.
TEST(ComponentStepping, EveryStepEndsAndKeepsTheMaskBit) {
  // The strides 17, 51 and 85 divide 255, so both ends of each component are covered: 16 * 6 * 4 =
  // 384 colours. A hue search that found no new colour and had no stop would hang here instead of
  // failing an expectation.
  for (int space = 0; space < 3; ++space) {
    for (int r = 0; r < 256; r += 17) {
      for (int g = 0; g < 256; g += 51) {
        for (int b = 0; b < 256; b += 85) {
          const std::uint32_t colour = kMask | rgb(r, g, b);
          for (int component = 0; component < 3; ++component) {
            for (int step : {-1, 1}) {
              HueLock lock{};
              const std::uint32_t out =
                  step_component(colour, colour_space_of(space), component, step, lock);
              ASSERT_EQ(out & 0xFF000000, kMask) << space << " " << r << " " << g << " " << b;
            }
          }
        }
      }
    }
  }
}

TEST(SetFigure, HsvEditsWithoutMeaningAreRefused) {
  // One lock runs through the whole test, so its state carries from call to call. A refused edit
  // returns an empty result and leaves it off; the accepted hue 90 turns it on.
  HueLock lock{};
  EXPECT_FALSE(set_figure(rgb(128, 128, 128), ColourSpace::kHsv, 0, 100, lock)) << "hue of a grey";
  EXPECT_FALSE(set_figure(rgb(0, 0, 0), ColourSpace::kHsv, 1, 100, lock)) << "saturation of black";
  EXPECT_FALSE(lock.on);
  // Black has saturation 0, so raising its value alone gives a grey.
  EXPECT_EQ(set_figure(rgb(0, 0, 0), ColourSpace::kHsv, 2, 200, lock), rgb(200, 200, 200));
  EXPECT_EQ(set_figure(rgb(255, 128, 0), ColourSpace::kHsv, 0, 90, lock), rgb(128, 255, 0));
  EXPECT_TRUE(lock.on);
  EXPECT_EQ(lock.hue, 90);
  EXPECT_EQ(set_figure(kMask | rgb(255, 0, 0), ColourSpace::kCmy, 0, 55, lock), kMask | rgb(200, 0, 0));
  EXPECT_EQ(set_figure(rgb(255, 0, 0), ColourSpace::kRgb, 2, 999, lock), rgb(255, 0, 255));
}

struct BarCase {
  ColourSpace space;
  int component;
  int offset;
  int figure;
};

TEST(ComponentBar, PenPositionsPastEitherEndGiveTheEndFigure) {
  // The figure is offset * limit / length, with limit 359 for hue and 255 for the others: 50 of
  // 100 gives 127.5, rounded to 128, or 179.5, rounded to 180. Offsets outside the bar count as
  // its ends.
  const BarCase cases[] = {
      {ColourSpace::kRgb, 0, -40, 0},   {ColourSpace::kRgb, 0, 0, 0},     {ColourSpace::kRgb, 0, 50, 128},
      {ColourSpace::kRgb, 0, 100, 255}, {ColourSpace::kRgb, 0, 900, 255}, {ColourSpace::kCmy, 1, 50, 128},
      {ColourSpace::kHsv, 0, 50, 180},  {ColourSpace::kHsv, 0, 130, 359}, {ColourSpace::kHsv, 2, 130, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bar_figure(c.space, c.component, c.offset, 100), c.figure)
        << static_cast<int>(c.space) << " " << c.component << " " << c.offset;
  }
  EXPECT_EQ(bar_figure(ColourSpace::kRgb, 0, 5, 0), 0) << "a bar of no length";
  // What a drag past the end makes stays a colour: nothing reaches the
  // attribute byte.
  HueLock lock{};
  for (int offset : {-1000, 1000, 32767}) {
    for (int component = 0; component < 3; ++component) {
      const int figure = bar_figure(ColourSpace::kRgb, component, offset, 100);
      const auto colour = set_figure(rgb(1, 2, 3), ColourSpace::kRgb, component, figure, lock);
      ASSERT_TRUE(colour);
      EXPECT_EQ(*colour & 0xFF000000, 0u);
    }
  }
}

TEST(ComponentBar, TheLookOfEachBar) {
  const std::uint32_t bar_colour = rgb(200, 10, 10);
  // A BarLook holds the filled length, the fill colour and the marker position, -1 for none. RGB
  // bars use the colour passed in and CMY bars its complement. The HSV bars ignore it: the hue bar
  // shows its hue at full saturation and value, the saturation bar is white and the value bar a
  // grey.
  EXPECT_EQ(bar_look(ColourSpace::kRgb, 0, 128, 100, bar_colour), (BarLook{50, bar_colour, -1}));
  EXPECT_EQ(bar_look(ColourSpace::kCmy, 0, 255, 100, bar_colour), (BarLook{100, rgb(55, 245, 245), -1}));
  EXPECT_EQ(bar_look(ColourSpace::kHsv, 0, 359, 100, bar_colour), (BarLook{100, rgb(255, 0, 4), -1}));
  EXPECT_EQ(bar_look(ColourSpace::kHsv, 0, 90, 100, bar_colour), (BarLook{25, rgb(128, 255, 0), -1}));
  EXPECT_EQ(bar_look(ColourSpace::kHsv, 1, 0, 100, bar_colour), (BarLook{0, rgb(255, 255, 255), -1}));
  // 51 * 100 / 255 = 20 pixels are filled and the marker sits on the last, 19; an empty value bar
  // keeps its marker at 0, since -1 would mean none.
  EXPECT_EQ(bar_look(ColourSpace::kHsv, 2, 51, 100, bar_colour), (BarLook{20, rgb(51, 51, 51), 19}));
  EXPECT_EQ(bar_look(ColourSpace::kHsv, 2, 0, 100, bar_colour), (BarLook{0, rgb(0, 0, 0), 0}));
}

TEST(ColourReadout, FiguresInEachSpaceAndInPercent) {
  const HueLock off{};
  const std::uint32_t orange = 0x00FF8000;
  EXPECT_EQ(readout_figures(orange, ColourSpace::kHsv, false, off, -1), (Figures{30, 255, 255}));
  // Percent scales by 100 / 255 but leaves hue in degrees; green 128 reads 50 in RGB.
  EXPECT_EQ(readout_figures(orange, ColourSpace::kHsv, true, off, -1), (Figures{30, 100, 100}));
  EXPECT_EQ(readout_figures(orange, ColourSpace::kRgb, true, off, -1), (Figures{100, 50, 0}));
  EXPECT_EQ(readout_figures(orange, ColourSpace::kCmy, false, off, -1), (Figures{0, 127, 255}));
  // Red after a hue above 299 reads 359; after any other, 0.
  EXPECT_EQ(readout_figures(rgb(255, 0, 0), ColourSpace::kHsv, false, off, 359)[0], 359);
  EXPECT_EQ(readout_figures(rgb(255, 0, 0), ColourSpace::kHsv, false, off, 299)[0], 0);
  EXPECT_EQ(readout_figures(rgb(255, 0, 0), ColourSpace::kHsv, false, off, -1)[0], 0);
}

TEST(ColourReadout, OnlyChangedBarsAreRedrawn) {
  // Figures are compared bar by bar, but a change of space or percent alters what the bars mean,
  // so all three are redrawn even when the figures are equal. A default-made memory as the earlier
  // state redraws all three as well.
  ReadoutMemory before{true, {10, 20, 30}, ColourSpace::kRgb, false};
  ReadoutMemory now = before;
  now.figures = {10, 21, 30};
  EXPECT_EQ(bars_to_redraw(before, now), (std::array<bool, 3>{false, true, false}));
  now.figures = before.figures;
  EXPECT_EQ(bars_to_redraw(before, now), (std::array<bool, 3>{false, false, false}));
  now.percent = true;
  EXPECT_EQ(bars_to_redraw(before, now), (std::array<bool, 3>{true, true, true}));
  now = before;
  now.space = ColourSpace::kHsv;
  EXPECT_EQ(bars_to_redraw(before, now), (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(bars_to_redraw(ReadoutMemory{}, before), (std::array<bool, 3>{true, true, true}));
}

TEST(SwatchLabel, BlackOnLightSwatchesWhiteOnDarkOnes) {
  // The mean of the three components decides, and 128 already counts as light: (127 + 127 + 128) /
  // 3 is 127 once the division drops the rest. The mask bit stays out of the sum.
  EXPECT_EQ(swatch_label_colour(rgb(128, 128, 128)), rgb(0, 0, 0));
  EXPECT_EQ(swatch_label_colour(rgb(127, 127, 128)), rgb(255, 255, 255)) << "mean 127";
  EXPECT_EQ(swatch_label_colour(kMask | rgb(255, 255, 0)), rgb(0, 0, 0));
  EXPECT_EQ(swatch_label_colour(rgb(0, 0, 255)), rgb(255, 255, 255));
}

TEST(ColourState, SlotsAndTheirSwatches) {
  ColourState state;
  state.slot(ColourSlot::kShadow) = 77;
  EXPECT_EQ(state.shadow, 77u);
  EXPECT_EQ(colour_slot_info(ColourSlot::kCurrent).swatch, 6);
  EXPECT_EQ(colour_slot_info(ColourSlot::kShadow).swatch, 21);
  EXPECT_STREQ(colour_slot_info(ColourSlot::kBackground).label_code, "~qstatao");
  // The setting may hold a number that names no space; space() maps it on reading, as
  // colour_space_of does.
  state.space_setting = 9;
  EXPECT_EQ(state.space(), ColourSpace::kRgb);
}

}  // namespace
}  // namespace pictra
