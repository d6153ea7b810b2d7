#include "image/transform.hpp"

#include <cstdlib>
#include <vector>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "shapes/entry.hpp"
#include "shapes/rubber_band.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

bool is_code(int code) {
  switch (code) {
    case 1: case 2: case 3: case 4: case 6: case 8: case 9: case 12:
      return true;
    default:
      return false;
  }
}

}  // namespace

int direction_code(int dx, int dy) {
  const int ax = std::abs(dx), ay = std::abs(dy);
  if (ax + ay <= 9) return 0;
  if (3 * ay < ax) return dx > 0 ? 1 : 4;
  if (3 * ax < ay) return dy > 0 ? 2 : 8;
  // dx and dy are both non-zero here.
  if ((dx < 0) != (dy < 0)) return dx < 0 ? 6 : 9;
  return dx < 0 ? 12 : 3;
}

int pick_direction(Context& ctx, std::string_view prompt) {
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    if (next_tag(ctx) != "*rf") script_error(ctx);
    const int code = read_tag_int(ctx);
    if (!is_code(code)) script_error(ctx);
    return code;
  }
  show(ctx, {prompt});
  wait_release(ctx);
  // The shape entries' band: the escape action takes it off.
  RubberBand& band = ctx.get<ShapeState>().band;
  const PenState& pen = ctx.get<PenState>();
  int code = 0;
  while (code == 0) {
    for (;;) {
      wait_press(ctx);
      if (hit_test(ctx) == -1) break;
      wait_release(ctx);
    }
    const int x0 = pen.x, y0 = pen.y;
    while (read_pen(ctx) == kPenPressed) {
      std::vector<Point> line;
      add_line(line, x0, y0, pen.x, pen.y);
      band.show(ctx, std::move(line), kBandWhite);
    }
    band.erase(ctx);
    const Pixels& px = ctx.get<Pixels>();
    const int aspx = px.aspx > 0 ? px.aspx : 1;
    const int aspy = px.aspy > 0 ? px.aspy : 1;
    code = direction_code(aspect_y(pen.x - x0, aspx, aspy), pen.y - y0);
  }
  record_printf(ctx, " *rf %d ", code);
  feedback(ctx);
  clear_prompt(ctx);
  return code;
}

}  // namespace pictra
