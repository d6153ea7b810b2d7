#include "paint/colour_tools.hpp"

#include "core/context.hpp"
#include "display/status_line.hpp"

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

}  // namespace pictra
