/*
 * Converts colours between pixel form and the three figures of a space, and builds the palette's
 * edits, bars and readouts on that. An edit takes the colour apart, moves one figure, rebuilds the
 * colour with attribute byte 0 and puts back the old mask bit. Hue edits also write the caller's
 * HueLock; a conversion given that lock uses its hue instead of the computed one, so the same lock
 * has to go from one edit to the next. The edits return the new colour and leave storing it to the
 * caller.
 */
#include "paint/colour.hpp"

#include <algorithm>

#include "core/arith.hpp"
#include "display/pixels_layout.hpp"
#include "paint/pipeline_hsv.hpp"

namespace pictra {

namespace {

constexpr std::uint32_t kColourBits = PixelLayout::colour_bits;
constexpr std::uint32_t kMaskBit = PixelLayout::mask_bit;
constexpr std::uint32_t kWhite = PixelLayout::colour_bits;
constexpr std::uint32_t kBlack = PixelLayout::black;
constexpr int kHueCircle = 360;

int clamp_component(int x) { return std::clamp(x, 0, PixelLayout::component_max); }

// make colour with each component held within 0-255, so nothing reaches
// the attribute byte.
std::uint32_t rgb(int r, int g, int b) {
  return make_colour(clamp_component(r), clamp_component(g), clamp_component(b));
}

std::uint32_t keep_mask(std::uint32_t colour, std::uint32_t from) { return colour | (from & kMaskBit); }

// The refusals of HSV edits: the hue means nothing while s or v is 0, the
// saturation nothing while v is 0.
bool hsv_edit_refused(const HsvTriple& t, int component) {
  if (component == 0) return t.s == 0 || t.v == 0;
  if (component == 1) return t.v == 0;
  // The value can be raised even from black, which then turns grey, as its s is 0.
  return false;
}

}  // namespace

ColourSpace colour_space_of(int setting) {
  if (setting == 1) return ColourSpace::kHsv;
  if (setting == 2) return ColourSpace::kCmy;
  return ColourSpace::kRgb;
}

ColourSpace next_colour_space(ColourSpace space) {
  switch (space) {
    case ColourSpace::kRgb: return ColourSpace::kHsv;
    case ColourSpace::kHsv: return ColourSpace::kCmy;
    case ColourSpace::kCmy: break;
  }
  return ColourSpace::kRgb;
}

HsvTriple colour_to_hsv(std::uint32_t colour, HueLock lock) {
  const Hsv t = rgb_to_hsv(colour);
  // Greys leave the lock unused, so raising the saturation of a grey starts from hue 0 even while
  // a hue is locked.
  if (t.s <= 0) return HsvTriple{0, 0, t.v};
  return HsvTriple{lock.on ? wrap_mod(lock.hue, kHueCircle) : t.h, t.s, t.v};
}

std::uint32_t hsv_to_colour(int h, int s, int v) {
  return hsv_to_rgb(h, clamp_component(s), clamp_component(v));
}

Figures colour_figures(std::uint32_t colour, ColourSpace space, HueLock lock) {
  switch (space) {
    case ColourSpace::kHsv: {
      const HsvTriple t = colour_to_hsv(colour, lock);
      return Figures{t.h, t.s, t.v};
    }
    case ColourSpace::kCmy:
      return Figures{255 - red(colour), 255 - green(colour), 255 - blue(colour)};
    case ColourSpace::kRgb: break;
  }
  return Figures{red(colour), green(colour), blue(colour)};
}

std::uint32_t colour_of_figures(ColourSpace space, Figures f) {
  // A hue of 360 is held at 359 here, not wrapped to 0.
  for (int i = 0; i < 3; ++i) f[i] = std::clamp(f[i], 0, figure_max(space, i));
  switch (space) {
    case ColourSpace::kHsv: return hsv_to_colour(f[0], f[1], f[2]);
    case ColourSpace::kCmy: return rgb(255 - f[0], 255 - f[1], 255 - f[2]);
    case ColourSpace::kRgb: break;
  }
  return rgb(f[0], f[1], f[2]);
}

int figure_max(ColourSpace space, int component) {
  return space == ColourSpace::kHsv && component == 0 ? kHueCircle - 1 : 255;
}

int percent_figure(int component) { return scale(component, 100, 255); }

std::uint32_t step_component(std::uint32_t colour, ColourSpace space, int component, int step,
                             HueLock& lock) {
  if (component < 0 || component > 2) return colour;
  // Only the sign counts; 0 steps up.
  const int a = step < 0 ? -1 : 1;
  if (space != ColourSpace::kHsv) {
    Figures c{red(colour), green(colour), blue(colour)};
    c[component] = clamp_component(c[component] + (space == ColourSpace::kCmy ? -a : a));
    return keep_mask(rgb(c[0], c[1], c[2]), colour);
  }

  HsvTriple t = colour_to_hsv(colour, lock);
  // Saturation at v = 0 is not refused here: stepping up, the loop raises s to 255 without a
  // change of colour and returns there.
  if (component == 0 && hsv_edit_refused(t, 0)) return colour;
  // The rebuilt colours lack the mask bit; comparing with it in place would take a masked colour
  // as changed on the first turn.
  const std::uint32_t old = colour & kColourBits;
  // Each turn moves the component by one; the loop ends at the first colour
  // that differs, at the saturation's or value's limit, or when the hue has
  // gone once round the circle, so a step that cannot change the colour
  // (s already 255, s at v = 0, the hue of a near-grey) ends.
  for (int turn = 0; turn < kHueCircle; ++turn) {
    if (component == 0) {
      t.h = wrap_mod(t.h + a, kHueCircle);
    } else {
      int& x = component == 1 ? t.s : t.v;
      const int moved = clamp_component(x + a);
      if (moved == x) return colour;
      x = moved;
    }
    const std::uint32_t now = hsv_to_colour(t);
    if (now != old) {
      // Locks the hue reached, not one recomputed from the new colour: if 41 gives the same colour
      // as 40, the step goes on to 42 and locks 42, and the next step starts there.
      if (component == 0) lock = HueLock{true, t.h};
      return keep_mask(now, colour);
    }
  }
  return colour;
}

std::optional<std::uint32_t> set_figure(std::uint32_t colour, ColourSpace space, int component,
                                        int figure, HueLock& lock) {
  if (component < 0 || component > 2) return std::nullopt;
  figure = std::clamp(figure, 0, figure_max(space, component));
  if (space != ColourSpace::kHsv) {
    Figures f = colour_figures(colour, space);
    f[component] = figure;
    return keep_mask(colour_of_figures(space, f), colour);
  }
  HsvTriple t = colour_to_hsv(colour, lock);
  // Refused before the lock is touched, so a refusal leaves the locked hue as it was.
  if (hsv_edit_refused(t, component)) return std::nullopt;
  if (component == 0) {
    t.h = figure;
    lock = HueLock{true, figure};
  } else if (component == 1) {
    t.s = figure;
  } else {
    t.v = figure;
  }
  return keep_mask(hsv_to_colour(t), colour);
}

int bar_figure(ColourSpace space, int component, int offset, int bar_length) {
  const int length = std::max(bar_length, 0);
  // Avoids dividing by 0. On a bar of 51, offset 10 means 255 x 10 / 51 = 50, while offset 60 is
  // held at 51 and gives 255.
  if (length == 0) return 0;
  const int p = std::clamp(offset, 0, length);
  const int top = figure_max(space, component);
  return std::clamp(scale(top, p, length), 0, top);
}

BarLook bar_look(ColourSpace space, int component, int figure, int bar_length,
                 std::uint32_t rgb_bar_colour) {
  const int length = std::max(bar_length, 0);
  const int top = figure_max(space, component);
  figure = std::clamp(figure, 0, top);
  BarLook look;
  // The inverse of bar_figure: 50 of 255 on a bar of 51 fills 10.
  look.fill_length = std::clamp(scale(length, figure, top), 0, length);
  switch (space) {
    case ColourSpace::kRgb: look.fill_colour = rgb_bar_colour & kColourBits; break;
    // Each component subtracts from 255 without a borrow, which gives the complement: 0xFF0000
    // becomes 0x00FFFF.
    case ColourSpace::kCmy: look.fill_colour = kColourBits - (rgb_bar_colour & kColourBits); break;
    case ColourSpace::kHsv:
      if (component == 0) {
        look.fill_colour = hsv_to_colour(figure, 255, 255);
      } else if (component == 1) {
        look.fill_colour = hsv_to_colour(0, figure, 255);
      } else {
        look.fill_colour = hsv_to_colour(0, 0, figure);
        // A dark grey fill is hard to tell from the black rest, so the marker shows its last
        // column; an empty fill puts it on column 0.
        look.marker = length == 0 ? -1 : std::max(look.fill_length - 1, 0);
      }
      break;
  }
  return look;
}

std::uint32_t swatch_label_colour(std::uint32_t swatch) {
  const int mean = (red(swatch) + green(swatch) + blue(swatch)) / 3;
  // The mean drops its fraction: a component sum of 383 gives 127 and white, 384 gives 128 and
  // black.
  return mean > 127 ? kBlack : kWhite;
}

Figures readout_figures(std::uint32_t colour, ColourSpace space, bool percent, HueLock lock,
                        int previous_hue) {
  Figures f = colour_figures(colour, space, lock);
  const bool hsv = space == ColourSpace::kHsv;
  // Stepping the hue up past 359 lands on 0; the readout keeps the circle
  // closed by showing it as 359 once.
  if (hsv && f[0] == 0 && previous_hue > 299) f[0] = kHueCircle - 1;
  if (percent) {
    for (int i = hsv ? 1 : 0; i < 3; ++i) f[i] = percent_figure(f[i]);
  }
  return f;
}

std::array<bool, 3> bars_to_redraw(const ReadoutMemory& before, const ReadoutMemory& now) {
  // Figures of another space or unit cannot be compared: 100 may be a green level before and a
  // percentage now.
  if (!before.shown || before.space != now.space || before.percent != now.percent) {
    return {true, true, true};
  }
  return {before.figures[0] != now.figures[0], before.figures[1] != now.figures[1],
          before.figures[2] != now.figures[2]};
}

const ColourSlotInfo& colour_slot_info(ColourSlot slot) {
  static constexpr ColourSlotInfo kSlots[] = {
      {ColourSlot::kCurrent, 6, "~qstatas"},    {ColourSlot::kTest, 8, "~qstatan"},
      {ColourSlot::kBackground, 9, "~qstatao"}, {ColourSlot::kOutline, 1, "~qstatap"},
      {ColourSlot::kShadow, 21, "~qstataq"},
  };
  // Indexed by the enum's value, so the rows must keep the order of ColourSlot's declaration.
  return kSlots[static_cast<int>(slot)];
}

// Gives a reference into this state, so assigning to it changes the colour; it lasts as long as
// the state.
std::uint32_t& ColourState::slot(ColourSlot which) {
  switch (which) {
    case ColourSlot::kCurrent: return current;
    case ColourSlot::kTest: return test;
    case ColourSlot::kBackground: return background;
    case ColourSlot::kOutline: return outline;
    case ColourSlot::kShadow: break;
  }
  return shadow;
}

}  // namespace pictra
