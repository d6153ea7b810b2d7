#include "paint/colour_tools.hpp"

#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

void set_current_colour(Context& ctx, std::uint32_t colour) {
  ctx.get<ColourState>().hue_lock = HueLock{};
  show_colour(ctx, colour);
}

void set_test_colour(Context& ctx, std::uint32_t colour) {
  ctx.get<ColourState>().test = colour;
  StatusLinks& links = ctx.get<StatusLine>().links();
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

std::uint32_t pick_colour(Context& ctx, std::string_view prompt) {
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    // "*anmb" (a palette cell by its recorded position) needs the palette
    // window; until it is there, that tag is as wrong as any other.
    if (next_tag(ctx) != "*col") script_error(ctx);
    return static_cast<std::uint32_t>(read_tag_colour(ctx));
  }
  show(ctx, {prompt, "~color"});
  // The press that started the tool may still be held.
  wait_release(ctx);
  PenEvent& pen = pen_event(ctx);
  for (;;) {
    wait_press(ctx);
    if (hit_test(ctx) == -1) break;
    wait_release(ctx);
  }
  const std::uint32_t colour = screen_pixel(ctx, pen.x, pen.y);
  record(ctx, "\n*col ");
  record_colour(ctx, static_cast<std::int32_t>(colour));
  feedback(ctx);
  clear_prompt(ctx);
  return colour;
}

void usrcol(Context& ctx) { set_current_colour(ctx, pick_colour(ctx, "~stath")); }
void tstcol(Context& ctx) { set_test_colour(ctx, pick_colour(ctx, "")); }
void bkgcol(Context& ctx) { set_background_colour(ctx, pick_colour(ctx, "")); }
void olcol(Context& ctx) { set_outline_colour(ctx, pick_colour(ctx, "")); }
void shdcol(Context& ctx) { set_shadow_colour(ctx, pick_colour(ctx, "")); }

void ignore(Context& ctx) {
  if (script_mode(ctx) != kPlayback) return;
  if (!read_word(ctx) || !read_int(ctx)) script_error(ctx);
}

}  // namespace pictra
