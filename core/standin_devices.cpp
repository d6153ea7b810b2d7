// Stand-ins for the colour state, the status line, the
// fonts and the other subsystems not built yet (see core/standins.hpp).
// Start-up steps they serve say so in the trace.
#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/recovery.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"
#include "core/script.hpp"
#include "display/status_line.hpp"
#include "paint/colour.hpp"
#include "paint/pipeline.hpp"

namespace pictra {

void set_startup_colours(Context& ctx) {
  // The current, test and outline colours start as 15.
  Settings& s = ctx.get<Settings>();
  s.color = 15;
  s.tcol = 15;
  ColourState& c = ctx.get<ColourState>();
  c.current = 15;
  c.test = 15;
  c.outline = 15;
}

void set_board_colour_defaults(Context& ctx) {
  note_standin(ctx, "board set up; the colour state's board defaults are not set");
}

void mark_pen_position(Context&, bool) {}

void show_script_mode(Context& ctx) { show_script_state(ctx, script_mode(ctx)); }

void set_current_size(Context& ctx, int size) { show_size(ctx, size); }

void update_status_line(Context& ctx) { redraw_status_line(ctx); }

void load_drawing_state(Context& ctx) {
  // The current colour painted with the draw mode, through the mask mode,
  // with the transparency and depth of the settings.
  painting_preparation(ctx, current_mode_settings(ctx));
}
void remove_overlays(Context&) {}

}  // namespace pictra
