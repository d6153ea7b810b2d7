/*
 * Turns pen samples into drawing: pen, brush, eraser, pressure and line strokes, and the cursor
 * that shows the tool's size. Choosing a tool fills the shared drawing tool; the strokes read its
 * size and keep what they need between samples in the shared pen state. The line strokes work by
 * presses: the first sets a start, each later one draws a segment and starts the next at its end,
 * while an exclusive-or band follows the pen. Band and cursor are erased by drawing the same shape
 * again, so what was drawn is remembered.
 */
#include "paint/pens.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "input/cursor.hpp"
#include "paint/disc.hpp"
#include "paint/lines.hpp"
#include "paint/lines_pipeline.hpp"
#include "paint/pipeline.hpp"

namespace pictra {

namespace {

constexpr std::uint32_t kMaskBit = PixelLayout::mask_bit;

bool near(std::uint32_t a, std::uint32_t b, int tolerance) { return a == b || colour_distance(a, b) <= tolerance; }

bool erase_test_fn(const PipelineParams& p, std::uint32_t d) {
  return erase_passes(*static_cast<const EraseTest*>(p.custom_data), d);
}

int radius_of(const DrawingTool& tool) { return std::max(tool.size - 1, 0); }

}  // namespace

// ---- Kernels ----

bool DashCounter::next() {
  // With dash 3 and gap 2 the counter runs 0, 1, 2, then drops to -2 and climbs through -1 back to
  // 0: three points drawn, two skipped. Dash 1 and gap 0 keep it at 0, so every point is drawn.
  const int value = counter++;
  if (counter >= dash) counter = -gap;
  return value >= 0;
}

void set_pressure_range(PenToolState& pen, int low_percent, int high_percent) {
  // High is settled first and low is held to it, so low never passes high; the limits are these
  // percentages of 31.
  pen.pressure_high = std::clamp(high_percent, 0, 100);
  pen.pressure_low = std::clamp(low_percent, 0, pen.pressure_high);
  pen.limit_low = scale(31, pen.pressure_low, 100);
  pen.limit_high = scale(31, pen.pressure_high, 100);
}

int limit_pressure(const PenToolState& pen, int pressure) {
  // std::clamp needs its bounds in order, so an upper limit below the lower one is raised to it.
  return std::clamp(pressure, pen.limit_low, std::max(pen.limit_low, pen.limit_high));
}

int pressure_pen_width(int size, int tip_size, int pressure) {
  // Size 11 with tip size 50 starts from 549 / 100 = 5 and adds a share for pressure: 0 gives 5,
  // 16 gives 5 + (80 >> 5) = 7, and 31 gives 5 + (155 >> 5) = 9. As the shift divides by 32,
  // pressure 31 stops just short of size - 1 here.
  const int w = div16(size * tip_size - 1, 100);
  return w + ((pressure * (size - w - 1)) >> 5);
}

int pressure_brush_radius(int size, int tip_size, int pressure) {
  const int a = div16((size - 1) * tip_size, 100);
  return ((pressure * (size - a - 1)) >> 5) + a;
}

std::vector<TaperStep> taper_steps(int last_x, int last_y, int pen_x, int pen_y, int previous_width, int width) {
  const int change = std::abs(width - previous_width);
  // One step more than the change in width, so there is a step even when the width stays the same.
  // From width 2 to 4 over 10 pixels, n is 3, the ends fall at 3, 6 and 10, and the radii are 2, 3
  // and 4.
  const int n = change + 1;
  const int sign = width < previous_width ? -1 : 1;
  std::vector<TaperStep> steps;
  steps.reserve(static_cast<std::size_t>(n));
  int x = last_x;
  int y = last_y;
  for (int i = 1; i <= n; ++i) {
    // Each end from the whole distance, so the truncation never adds up
    // and the last step ends on the pen.
    const int nx = last_x + div16((pen_x - last_x) * i, n);
    const int ny = last_y + div16((pen_y - last_y) * i, n);
    steps.push_back({x, y, nx, ny, previous_width + sign * (i - 1)});
    x = nx;
    y = ny;
  }
  return steps;
}

LinePoint constrain_end(int start_x, int start_y, int end_x, int end_y) {
  // A tie goes to the vertical: from (0, 0) the end (5, 5) becomes (0, 5).
  if (std::abs(end_y - start_y) < std::abs(end_x - start_x)) return {end_x, start_y};
  return {start_x, end_y};
}

bool erase_passes(const EraseTest& test, std::uint32_t d) {
  // A masked pixel is kept in stencil mode; in the others the bit is dropped so that it cannot
  // upset the colour comparisons.
  if (d & kMaskBit) {
    if (test.mask_mode == mode::kStencil) return false;
    d &= ~kMaskBit;
  }
  if (test.mask_mode == mode::kProtect && near(d, test.reference, test.tolerance)) return false;
  if (test.mask_mode == mode::kWrite && !near(d, test.reference, test.tolerance)) return false;
  return near(d, test.sample, test.tolerance);
}

// ---- State ----

namespace {

struct PenPartState {
  PenToolState pen;
  DrawingTool tool;
  PenPartState() { set_pressure_range(pen, kStartPressureLow, kStartPressureHigh); }
};

}  // namespace

PenToolState& pen_tool_state(Context& ctx) { return ctx.get<PenPartState>().pen; }
DrawingTool& drawing_tool(Context& ctx) { return ctx.get<PenPartState>().tool; }

void select_drawing_tool(Context& ctx, const DrawingToolKind& kind) {
  // A line in progress ends here, so its band is erased and the new tool does not go on from the
  // old start point.
  end_line_sequence(ctx);
  DrawingTool& tool = drawing_tool(ctx);
  tool.name = kind.name;
  tool.stroke = kind.stroke;
  tool.cursor = kind.cursor;
  tool.stampable = kind.stampable;
  if (kind.min_size > 0) {
    tool.min_size = kind.min_size;
    tool.max_size = std::max(kind.max_size, kind.min_size);
  }
  tool.size = std::clamp(tool.size, tool.min_size, tool.max_size);
  install_tool_cursor(ctx);
  // The last stampable tool chosen is what stamped lines repeat; choosing a tool that is not
  // stampable leaves it in place.
  if (kind.stampable) {
    PenToolState& pen = pen_tool_state(ctx);
    pen.stamp = kind.stroke;
    pen.stamp_name = kind.name;
    pen.stamp_kind = kind;
  }
}

void apply_dash_options(PenToolState& pen) {
  // The dash is at least 1, so the pattern never consists of gaps alone; undashed, the 1 and 0
  // pair lets every point through. Either way the count begins anew.
  pen.dash = pen.dashed ? DashCounter{std::clamp(pen.dash_length, 1, 50), std::clamp(pen.gap_length, 0, 50), 0}
                        : DashCounter{1, 0, 0};
}

// ---- Stroke routines ----

void pen_stroke(Context& ctx, const PenSample& s) {
  PenToolState& pen = pen_tool_state(ctx);
  Pixels& px = ctx.get<Pixels>();
  pen.line_width = radius_of(drawing_tool(ctx));
  if (s.starts_stroke()) {
    fill_disc(px, s.x, s.y, pen.line_width);
  } else {
    draw_line(px, pen.last_x, pen.last_y, s.x, s.y, pen.line_width);
  }
  pen.last_x = s.x;
  pen.last_y = s.y;
}

void antipen_stroke(Context& ctx, const PenSample& s) {
  PenToolState& pen = pen_tool_state(ctx);
  Pixels& px = ctx.get<Pixels>();
  pen.line_width = radius_of(drawing_tool(ctx));
  if (s.starts_stroke()) {
    pen.coverage.reset();
    draw_aa_point(px, s.x, s.y, pen.line_width, &pen.coverage);
  } else {
    draw_aa_line(px, pen.last_x, pen.last_y, s.x, s.y, pen.line_width, &pen.coverage);
  }
  pen.last_x = s.x;
  pen.last_y = s.y;
}

void brush_stroke(Context& ctx, const PenSample& s) {
  fill_disc(ctx.get<Pixels>(), s.x, s.y, radius_of(drawing_tool(ctx)));
}

void erase_stroke(Context& ctx, const PenSample& s) {
  PenToolState& pen = pen_tool_state(ctx);
  Pixels& px = ctx.get<Pixels>();
  if (s.starts_stroke()) {
    // The colour first touched, without its mask bit; a stroke started on
    // the background colour has nothing to erase.
    pen.erase_sample = px.get_pixel(s.x, s.y) & ~kMaskBit;
    pen.erase_nothing = pen.erase_sample == (px.background_colour & ~kMaskBit);
  }
  if (pen.erase_nothing) return;
  Pipeline& pipeline = px.pipeline();
  SavedPipeline saved(pipeline);
  // Mask mode, reference and tolerance are read before the pipeline is switched to the custom
  // test, so erasing still honours the mask. The pipeline is given the address of this local,
  // which must outlive the fill.
  const EraseTest test{saved.test(), pipeline.params().reference_colour, pipeline.params().tolerance,
                       pen.erase_sample};
  pipeline.set_custom_data(&test);
  pipeline.set_pipeline(test_code::kCustom, op_code::kStore, {}, &erase_test_fn);
  pipeline.set_write_colour(px.background_colour);
  fill_disc(px, s.x, s.y, radius_of(drawing_tool(ctx)));
}

void sizpen_stroke(Context& ctx, const PenSample& s) {
  PenToolState& pen = pen_tool_state(ctx);
  Pixels& px = ctx.get<Pixels>();
  const int w = pressure_pen_width(drawing_tool(ctx).size, pen.tip_size, limit_pressure(pen, s.pressure));
  if (s.starts_stroke()) {
    fill_disc(px, s.x, s.y, w);
  } else {
    // The width changes one unit at a time on the way from the last sample, so a jump in pressure
    // shows as a taper instead of a step.
    for (const TaperStep& step : taper_steps(pen.last_x, pen.last_y, s.x, s.y, pen.previous_width, w)) {
      draw_line(px, step.x1, step.y1, step.x2, step.y2, step.radius);
    }
  }
  pen.last_x = s.x;
  pen.last_y = s.y;
  pen.previous_width = w;
}

void sizbsh_stroke(Context& ctx, const PenSample& s) {
  const PenToolState& pen = pen_tool_state(ctx);
  const int r = pressure_brush_radius(drawing_tool(ctx).size, pen.tip_size, limit_pressure(pen, s.pressure));
  fill_disc(ctx.get<Pixels>(), s.x, s.y, r);
}

namespace {

// The band is a line from the start point to the pen's (constrained)
// position, at radius 0.
void xor_band(Context& ctx, int x, int y) {
  PenToolState& pen = pen_tool_state(ctx);
  Pixels& px = ctx.get<Pixels>();
  Image* const target = px.target;
  // The band goes to the screen image, whatever the current target, and drawing it again with
  // exclusive-or brings the pixels back.
  px.target = px.screen_image;
  {
    SavedPipeline saved(px.pipeline());
    px.pipeline().set_pipeline(test_code::kAlways, op_code::kXor);
    px.pipeline().set_write_colour(pen.rubber_band_colour);
    draw_line(px, pen.start_x, pen.start_y, x, y, 0);
  }
  px.target = target;
}

LinePoint line_end(const PenToolState& pen, int x, int y) {
  return pen.constrain ? constrain_end(pen.start_x, pen.start_y, x, y) : LinePoint{x, y};
}

// The press that fixes the start point of a sequence; true when this press
// ends a segment instead (the rubber band is then gone).
bool line_press(Context& ctx, const PenSample& s) {
  PenToolState& pen = pen_tool_state(ctx);
  // Coverage and dash pattern start afresh with the sequence, not with each segment, so a dash
  // pattern runs on through the corners.
  if (!pen.line_started) {
    pen.line_started = true;
    pen.start_x = s.x;
    pen.start_y = s.y;
    pen.coverage.reset();
    pen.dash.restart();
    move_rubber_band(ctx, s.x, s.y);
    return false;
  }
  // Taken away before the segment is drawn, because erasing it over changed pixels would leave
  // marks.
  remove_rubber_band_line(ctx);
  return true;
}

}  // namespace

void move_rubber_band(Context& ctx, int x, int y) {
  PenToolState& pen = pen_tool_state(ctx);
  // A script plays its presses without showing the band.
  if (!pen.line_started || script_mode(ctx) == kPlayback) return;
  const LinePoint end = line_end(pen, x, y);
  if (pen.band_shown && pen.band_x == end.x && pen.band_y == end.y) return;
  remove_rubber_band_line(ctx);
  xor_band(ctx, end.x, end.y);
  pen.band_shown = true;
  pen.band_x = end.x;
  pen.band_y = end.y;
}

void remove_rubber_band_line(Context& ctx) {
  PenToolState& pen = pen_tool_state(ctx);
  if (!pen.band_shown) return;
  // This erases only if the start point and band colour are still those it was drawn with, so the
  // line strokes remove the band before they move the start.
  xor_band(ctx, pen.band_x, pen.band_y);
  pen.band_shown = false;
}

void end_line_sequence(Context& ctx) {
  remove_rubber_band_line(ctx);
  pen_tool_state(ctx).line_started = false;
}

void line_stroke(Context& ctx, const PenSample& s) {
  PenToolState& pen = pen_tool_state(ctx);
  if (!s.starts_stroke()) {
    move_rubber_band(ctx, s.x, s.y);
    return;
  }
  if (!line_press(ctx, s)) return;
  Pixels& px = ctx.get<Pixels>();
  pen.line_width = radius_of(drawing_tool(ctx));
  const LinePoint end = line_end(pen, s.x, s.y);
  // The line's first disc is the one at the start point.
  if (pen.anti_alias) {
    draw_aa_line(px, pen.start_x, pen.start_y, end.x, end.y, pen.line_width, &pen.coverage);
  } else {
    draw_line(px, pen.start_x, pen.start_y, end.x, end.y, pen.line_width);
  }
  pen.start_x = end.x;
  pen.start_y = end.y;
  move_rubber_band(ctx, s.x, s.y);
}

void stamped_line_stroke(Context& ctx, const PenSample& s) {
  PenToolState& pen = pen_tool_state(ctx);
  if (!s.starts_stroke()) {
    move_rubber_band(ctx, s.x, s.y);
    return;
  }
  if (!line_press(ctx, s)) return;
  const LinePoint end = line_end(pen, s.x, s.y);
  if (pen.stamp != nullptr) {
    const StrokeFn stamp = pen.stamp;
    bool joined = false;  // the previous point was drawn
    for_each_line_point(pen.start_x, pen.start_y, end.x, end.y, [&](int x, int y) {
      // With dash 2 and gap 1 the points go drawn, drawn, skipped, drawn, and the first and last
      // of these count as stroke starts. Without that, a stamp such as pen_stroke would draw a
      // line across the gap.
      if (!pen.dash.next()) {
        joined = false;
        return;
      }
      PenSample point{x, y, s.pressure, !joined, false};
      stamp(ctx, point);
      joined = true;
    });
  }
  pen.start_x = end.x;
  pen.start_y = end.y;
  move_rubber_band(ctx, s.x, s.y);
}

// ---- The cursor ----

namespace {

// Every pixel of the outline once: for each row of the disc its end pixels
// and the part of it that the next row out does not cover, on both sides
// (the outermost rows whole).
void disc_rim(Pixels& px, int x, int y, const std::vector<int>& widths) {
  const int rows = static_cast<int>(widths.size());
  for (int k = 0; k < rows; ++k) {
    // For half-widths 3, 3, 2, 0 the inner edge is 3, 3, 1, 0: the first two rows get only their
    // end pixels, the third two pixels at each side, and the last is filled whole. A pixel drawn
    // twice would vanish under exclusive-or.
    const int w = widths[static_cast<std::size_t>(k)];
    // The row's end pixels are always on the rim.
    const int inner = std::min(k + 1 < rows ? widths[static_cast<std::size_t>(k + 1)] + 1 : 0, w);
    const auto row = [&](int yy) {
      if (inner <= 0) {
        px.fill_span(x - w, yy, x + w);
      } else {
        px.fill_span(x - w, yy, x - inner);
        px.fill_span(x + inner, yy, x + w);
      }
    };
    row(y + k);
    if (k > 0) row(y - k);
  }
}

void box_outline(Pixels& px, int x1, int y1, int x2, int y2) {
  px.fill_span(x1, y1, x2);
  if (y2 != y1) px.fill_span(x1, y2, x2);
  for (int y = y1 + 1; y < y2; ++y) {
    px.put_pixel(x1, y);
    if (x2 != x1) px.put_pixel(x2, y);
  }
}

void cross(Pixels& px, int x, int y, int half_x, int half_y) {
  px.fill_span(x - half_x, y, x + half_x);
  for (int yy = y - half_y; yy <= y + half_y; ++yy) {
    if (yy != y) px.put_pixel(x, yy);
  }
}

}  // namespace

namespace {

// The rim or the extent box, through the pipeline by exclusive-or on the
// screen; the crosses are the pen layer's.
void xor_tool_shape(Context& ctx, const CursorLook& look, int x, int y) {
  const int r = std::max(look.size - 1, 0);
  if (r == 0 || look.kind == PenCursor::kCross) {
    if (ctx.get<PictureCursor>().cross_hair) {
      xor_cross_hair(ctx, x, y);
    } else {
      xor_small_cross(ctx, x, y);
    }
    return;
  }
  Pixels& px = ctx.get<Pixels>();
  Image* const target = px.target;
  px.target = px.screen_image;
  {
    SavedPipeline saved(px.pipeline());
    px.pipeline().set_pipeline(test_code::kAlways, op_code::kXor);
    px.pipeline().set_write_colour(kCursorColour);
    const std::vector<int> widths = disc_half_widths(r, px.aspx, px.aspy);
    if (look.kind == PenCursor::kCircle) {
      disc_rim(px, x, y, widths);
      if (look.size >= 5) cross(px, x, y, 1, 1);
    } else {
      box_outline(px, x - widths.front(), y - r, x + widths.front(), y + r);
    }
  }
  px.target = target;
}

}  // namespace

void draw_tool_cursor(Context& ctx, int x, int y) {
  const DrawingTool& tool = drawing_tool(ctx);
  CursorLook& drawn = pen_tool_state(ctx).cursor_drawn;
  // Remembered so that erasing repeats the shape that was drawn, even if the tool or its size has
  // changed since.
  drawn = CursorLook{tool.cursor, tool.size};
  xor_tool_shape(ctx, drawn, x, y);
}

void erase_tool_cursor(Context& ctx, int x, int y) { xor_tool_shape(ctx, pen_tool_state(ctx).cursor_drawn, x, y); }

void install_tool_cursor(Context& ctx) {
  // The cursor on the screen goes first, while the pair that drew it is still in place.
  remove_pen_cursor(ctx);
  ctx.get<PictureCursor>().top = CursorPair{&draw_tool_cursor, &erase_tool_cursor};
}

}  // namespace pictra
