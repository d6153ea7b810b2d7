// Stand-in for the hit reader of the dialogues (see core/standins.hpp).
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"

namespace pictra {

// Gets the hit that answers a dialogue, from wait_hit or, while a script plays, from the seven
// numbers of a *phit tag, which go back into the shared PenEvent; playback also runs the abort
// hooks for the pen lift and cursor.
int read_answer(Context& ctx) {
  PenEvent& pen = pen_event(ctx);
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    if (next_tag(ctx) != "*phit") script_error(ctx);
    pen.region = read_tag_int(ctx);
    pen.item = read_tag_int(ctx);
    pen.hovered = read_tag_int(ctx) != 0;
    pen.lifted = read_tag_int(ctx) != 0;
    pen.x = read_tag_int(ctx);
    pen.y = read_tag_int(ctx);
    pen.pressure = read_tag_int(ctx);
    AbortHooks& hooks = abort_hooks(ctx);
    if (pen.lifted && hooks.pen_lift) hooks.pen_lift(ctx);
    if (hooks.cursor_move) hooks.cursor_move(ctx, 0);
    return pen.region;
  }
  const int region = wait_hit(ctx);
  // The numbers must keep the order in which playback reads them above.
  record_printf(ctx, "\n*phit %d %d %d %d %d %d %d ", region, pen.item, pen.hovered ? 1 : 0,
                pen.lifted ? 1 : 0, pen.x, pen.y, pen.pressure);
  return region;
}

}  // namespace pictra
