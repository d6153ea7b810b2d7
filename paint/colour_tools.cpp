/*
 * Stores the five working colours, passes changes on to the display, and lets the artist or a
 * script choose them. A colour tool is one pick followed by one setter. The pick waits for a press
 * on the picture or on a colour cell of the palette and records the choice, or in playback reads
 * it from the script; the setter then runs the same way in both cases. Component edits work on the
 * current colour and bypass its setter.
 */
#include "paint/colour_tools.hpp"

#include <optional>
#include <string>

#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "paint/palette.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

void set_current_colour(Context& ctx, std::uint32_t colour) {
  // Cleared before the colour is shown; the component edits call show_colour directly and so do
  // not reset the lock here.
  ctx.get<ColourState>().hue_lock = HueLock{};
  show_colour(ctx, colour);
}

void set_test_colour(Context& ctx, std::uint32_t colour) {
  ctx.get<ColourState>().test = colour;
  StatusLinks& links = ctx.get<StatusLine>().links();
  // The reference depends on both the mask mode and the test colour, so it is worked out afresh
  // when the colour changes.
  links.store_mask_reference(mask_reference_for(links.mask_mode(), colour));
  links.palette_swatch(ColourSlot::kTest, colour);
}

void set_background_colour(Context& ctx, std::uint32_t colour) {
  ctx.get<ColourState>().background = colour;
  StatusLinks& links = ctx.get<StatusLine>().links();
  links.store_background_colour(colour);
  links.palette_swatch(ColourSlot::kBackground, colour);
}

void set_outline_colour(Context& ctx, std::uint32_t colour) {
  ctx.get<ColourState>().outline = colour;
  ctx.get<StatusLine>().links().palette_swatch(ColourSlot::kOutline, colour);
}

void set_shadow_colour(Context& ctx, std::uint32_t colour) {
  ctx.get<ColourState>().shadow = colour;
  ctx.get<StatusLine>().links().palette_swatch(ColourSlot::kShadow, colour);
}

// Without a default case, compilers can warn when a slot is added and not handled; a value outside
// the enum does nothing.
void set_colour(Context& ctx, ColourSlot slot, std::uint32_t colour) {
  switch (slot) {
    case ColourSlot::kCurrent: set_current_colour(ctx, colour); return;
    case ColourSlot::kTest: set_test_colour(ctx, colour); return;
    case ColourSlot::kBackground: set_background_colour(ctx, colour); return;
    case ColourSlot::kOutline: set_outline_colour(ctx, colour); return;
    case ColourSlot::kShadow: set_shadow_colour(ctx, colour); return;
  }
}

void set_colour_space(Context& ctx, int setting) {
  ColourState& colours = ctx.get<ColourState>();
  // show_colour is given only the colour, so the setting must be stored first.
  colours.space_setting = setting;
  show_colour(ctx, colours.current);
}

void step_current_component(Context& ctx, int component, int step) {
  ColourState& colours = ctx.get<ColourState>();
  show_colour(ctx, step_component(colours.current, colours.space(), component, step, colours.hue_lock));
}

bool set_current_figure(Context& ctx, int component, int figure) {
  ColourState& colours = ctx.get<ColourState>();
  const auto colour = set_figure(colours.current, colours.space(), component, figure, colours.hue_lock);
  // A refused edit returns before show_colour is called.
  if (!colour) return false;
  show_colour(ctx, *colour);
  return true;
}

namespace {

// The pixel under the pen on the board's screen, whatever image the
// primitives are aimed at.
std::uint32_t screen_pixel(Context& ctx, int x, int y) {
  Pixels& pixels = ctx.get<Pixels>();
  Image* const target = pixels.target;
  pixels.target = pixels.screen_image;
  const std::uint32_t colour = pixels.get_pixel(x, y);
  pixels.target = target;
  return colour;
}

}  // namespace

namespace {

// The palette cells a pick takes a colour from: the mixing area, the five
// colour swatches and the run strip.
bool is_colour_cell(int area) {
  using namespace palette_area;
  return area == kMixing || area == kOutline || area == kCurrent || area == kTest || area == kBackground ||
         area == kShadow || area == kRunStrip;
}

struct Picked {
  std::uint32_t colour = 0;
  // Set only for a pick from the palette; it decides which tag pick_colour records.
  std::optional<PalettePlace> cell;  // a palette cell, from the window's corner
};

Picked ask_picked(Context& ctx, std::string_view prompt) {
  show(ctx, {prompt, "~color"});
  show_palette_window(ctx);
  // The press that started the tool may still be held.
  wait_release(ctx);
  // Bound once but read after each press, so it must stay a reference: a copy would keep the old
  // place.
  PenEvent& pen = pen_event(ctx);
  Picked picked;
  for (;;) {
    wait_press(ctx);
    // Ctrl-A makes every wait give up at once. A pick has no colour to
    // give then; it gives up as a tool does, through the escape action,
    // which also takes its line out of a recording.
    if (ctx.get<ScriptState>().break_flag) escape(ctx);
    const int region = hit_test(ctx);
    if (region == kPadArea) {
      picked.colour = screen_pixel(ctx, pen.x, pen.y);
      break;
    }
    if (region == kPaletteRegion && is_colour_cell(pen.item)) {
      const PalettePlace at = palette_position(ctx, pen.x, pen.y);
      // Read by the same call that playback uses, with the place that gets recorded, and not from
      // the screen.
      picked.colour = palette_pixel(ctx, at.x, at.y);
      picked.cell = at;
      break;
    }
    // A press elsewhere is passed over; it must end first, or it could be taken again.
    wait_release(ctx);
  }
  feedback(ctx);
  clear_prompt(ctx);
  return picked;
}

}  // namespace

std::uint32_t ask_colour(Context& ctx, std::string_view prompt) { return ask_picked(ctx, prompt).colour; }

std::uint32_t pick_colour(Context& ctx, std::string_view prompt) {
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    const std::string tag = next_tag(ctx);
    if (tag == "*col") return static_cast<std::uint32_t>(read_tag_colour(ctx));
    if (tag != "*anmb") script_error(ctx);
    // A palette cell by its place in the window.
    const int x = read_tag_int(ctx);
    // Read in separate statements because C++ leaves the order of evaluating call arguments open,
    // and the script holds x first.
    const int y = read_tag_int(ctx);
    return palette_pixel(ctx, x, y);
  }
  const Picked picked = ask_picked(ctx, prompt);
  if (picked.cell) {
    record_printf(ctx, "\n*anmb %d %d ", picked.cell->x, picked.cell->y);
  } else {
    record(ctx, "\n*col ");
    // A pixel of 0x80FFFFFF is handed on as -2130706433, and the cast back in playback gives the
    // same 32 bits.
    record_colour(ctx, static_cast<std::int32_t>(picked.colour));
  }
  return picked.colour;
}

void usrcol(Context& ctx) { set_current_colour(ctx, pick_colour(ctx, "~stath")); }
void tstcol(Context& ctx) { set_test_colour(ctx, pick_colour(ctx, "")); }
void bkgcol(Context& ctx) { set_background_colour(ctx, pick_colour(ctx, "")); }
void olcol(Context& ctx) { set_outline_colour(ctx, pick_colour(ctx, "")); }
void shdcol(Context& ctx) { set_shadow_colour(ctx, pick_colour(ctx, "")); }

void ignore(Context& ctx) {
  if (script_mode(ctx) != kPlayback) return;
  // The word comes first; when it is missing, the short-circuit means no number is read.
  if (!read_word(ctx) || !read_int(ctx)) script_error(ctx);
}

}  // namespace pictra
