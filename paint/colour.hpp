// The colour model: the five current colours, the three colour spaces the
// readouts and the palette's bars show (RGB, HSV, CMY), and the integer
// conversions between them (the arithmetic of RGB <-> HSV is the one the
// draw modes use, paint/pipeline_hsv.hpp; here it gains the hue lock).
//
// The conversions are lossy by construction: hue, saturation and value are
// whole numbers computed with the scaled product, so RGB -> HSV -> RGB need
// not give the colour back. The hue lock exists because of that: while the
// hue is edited the conversion keeps the hue last set, so a step of the hue
// is not undone by the rounding of the next conversion.
//
// Colours are 32-bit pixels (blue bits 0-7, green 8-15, red 16-23, mask
// bit 31). Every editing kernel here keeps the mask bit of the colour it
// edits and builds the components with attribute byte 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace pictra {

// The colour-space setting: 0 RGB, 1 HSV, 2 CMY.
enum class ColourSpace { kRgb = 0, kHsv = 1, kCmy = 2 };
// Any setting other than 0-2 counts as RGB.
ColourSpace colour_space_of(int setting);
// The next space of the palette's switch: RGB -> HSV -> CMY -> RGB.
ColourSpace next_colour_space(ColourSpace space);

struct HsvTriple {
  int h = 0;  // 0-359
  int s = 0;  // 0-255
  int v = 0;  // 0-255
  friend bool operator==(const HsvTriple&, const HsvTriple&) = default;
};

struct HueLock {
  bool on = false;
  int hue = 0;
};

// RGB to HSV. Red wins ties of the largest component, then green. A colour
// whose saturation comes out 0 is (0, 0, v), locked hue or not.
HsvTriple colour_to_hsv(std::uint32_t colour, HueLock lock = {});
// HSV to RGB, attribute byte 0. Callers pass h in 0-359 (anything else is
// brought into the circle); s and v are kept within 0-255.
std::uint32_t hsv_to_colour(int h, int s, int v);
inline std::uint32_t hsv_to_colour(HsvTriple t) { return hsv_to_colour(t.h, t.s, t.v); }

// The three figures of a colour in a space: red, green, blue; hue,
// saturation, value; cyan, magenta, yellow (255 minus red, green, blue).
using Figures = std::array<int, 3>;
Figures colour_figures(std::uint32_t colour, ColourSpace space, HueLock lock = {});
// The colour (attribute byte 0) with these figures; each is kept within
// its range first.
std::uint32_t colour_of_figures(ColourSpace space, Figures figures);

// The largest figure of a component: 359 for the hue, 255 otherwise.
int figure_max(ColourSpace space, int component);

// A component (0-255) as a percentage, rounded as the scaled product rounds.
int percent_figure(int component);

// Component stepping of the palette's + and - buttons: `step` is +1 or -1,
// `component` 0-2 in the order of the space. RGB and CMY move the component
// by one within 0-255 (in CMY the RGB component moves the other way). HSV
// repeats the step until the colour changes: the hue wraps (and becomes the
// locked hue), saturation and value stop at their limits. The colour comes
// back unchanged when the edit is refused (the hue of a colour with s or v
// 0), when the component is at its limit, and when no step up to the limit
// or round the whole hue circle changes the colour.
std::uint32_t step_component(std::uint32_t colour, ColourSpace space, int component, int step,
                             HueLock& lock);

// Sets one figure of the colour (a component bar or its number entry).
// Nothing (the edit refused) for the hue while s or v is 0 and for the
// saturation while v is 0. Setting the hue locks it.
std::optional<std::uint32_t> set_figure(std::uint32_t colour, ColourSpace space, int component,
                                        int figure, HueLock& lock);

// A component bar: the figure that a pen position along the bar means.
// `offset` is the pen's x less the bar's left edge less 1; it is held
// within the bar, so dragging past either end gives the end's figure.
int bar_figure(ColourSpace space, int component, int offset, int bar_length);

// How a bar shows its figure: filled from the left to `fill_length` in
// `fill_colour`, black up to the end; `marker`, when not -1, is the column
// of a one-pixel white line (the value bar of HSV).
struct BarLook {
  int fill_length = 0;
  std::uint32_t fill_colour = 0;
  int marker = -1;
  friend bool operator==(const BarLook&, const BarLook&) = default;
};
// `rgb_bar_colour` is the colour kept for the component's bar in RGB.
BarLook bar_look(ColourSpace space, int component, int figure, int bar_length,
                 std::uint32_t rgb_bar_colour);

// The colour a label is drawn in on a swatch: black on a light swatch
// (mean of the components above 127), white on a dark one.
std::uint32_t swatch_label_colour(std::uint32_t swatch);

// The colour readout's figures: percentages (when `percent`) for all but
// the hue; in HSV a hue of 0 reads 359 when the hue shown before was above
// 299 (`previous_hue` -1: no hue shown before).
Figures readout_figures(std::uint32_t colour, ColourSpace space, bool percent, HueLock lock,
                        int previous_hue);

// What a readout showed, to redraw only the bars whose figure changed.
struct ReadoutMemory {
  bool shown = false;
  Figures figures{};
  ColourSpace space = ColourSpace::kRgb;
  bool percent = false;
};
// The bars to redraw after a readout: those whose figure changed, all
// three at the first readout and when the space or the percent setting
// changed.
std::array<bool, 3> bars_to_redraw(const ReadoutMemory& before, const ReadoutMemory& now);

// The five current colours.
enum class ColourSlot { kCurrent, kTest, kBackground, kOutline, kShadow };

// Where each current colour shows on the palette window, and the message
// code of the label drawn on its swatch (the current colour's only while
// it carries the mask bit).
struct ColourSlotInfo {
  ColourSlot slot;
  int swatch;
  const char* label_code;
};
const ColourSlotInfo& colour_slot_info(ColourSlot slot);

struct ColourState {
  std::uint32_t current = 15;
  std::uint32_t test = 15;
  std::uint32_t background = 0;
  std::uint32_t outline = 15;
  std::uint32_t shadow = 0;
  // The colour-space setting as last set (any value; see colour_space_of).
  int space_setting = 0;
  HueLock hue_lock;

  ColourSpace space() const { return colour_space_of(space_setting); }
  std::uint32_t& slot(ColourSlot which);
};

}  // namespace pictra
