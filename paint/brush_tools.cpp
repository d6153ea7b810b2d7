#include "paint/brush_tools.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/script.hpp"
#include "core/tool.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/cells.hpp"
#include "input/cursor.hpp"
#include "image/store.hpp"
#include "paint/brushes.hpp"
#include "paint/colour.hpp"
#include "paint/colour_run_tools.hpp"
#include "paint/colour_tools.hpp"
#include "paint/lines.hpp"
#include "paint/lines_pipeline.hpp"
#include "paint/pens.hpp"
#include "paint/pens_tools.hpp"
#include "paint/random.hpp"
#include "shapes/entry.hpp"
#include "shapes/entry_support.hpp"
#include "shapes/rubber_band.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr int kDragSize = 51;   // the pull's picked-up area
constexpr int kCloneSize = 42;  // the clone's work image
constexpr int kMixEntries = 16;

struct BrushToolState {
  // cybr
  CycleWalk walk;
  // buter, colbutr
  bool anchored = false;
  Point anchor;
  // chalk
  std::vector<std::uint32_t> grain;
  // prssair: the density images and the radius and aspect they were built for
  std::vector<std::unique_ptr<MemoryImage>> densities;
  int density_radius = -1;
  int density_aspx = 0;
  int density_aspy = 0;
  // colmix
  std::uint32_t mix_second = 0;
  int mix_value = 25;
  std::vector<std::uint32_t> mix;
  std::uint32_t mix_current = 0;
  // sym
  BoxFigure sym_box;
  int sym_type = 0;
  // pull
  std::unique_ptr<MemoryImage> drag;
  // clone: the source the artist pressed, and the offset from the pen to
  // it once the first stroke fixed it
  std::unique_ptr<MemoryImage> clone_work;
  bool clone_source = false;
  Point clone_from;
  bool clone_aligned = false;
  Point clone_offset;
  // pknife
  LineFigure knife;
  Point knife_ref;
  // pcustom, oldpcst: the image the brush lays (owned, or a cell it holds
  // a reference to)
  std::unique_ptr<MemoryImage> custom_owned;
  ImageHandle custom_cell;
  Image* custom = nullptr;
  bool custom_invert = false;
  // cstdsk, olddsk: the disc image, a cell the brush holds a reference to,
  // and the disc's centre in it
  ImageHandle disc;
  Point disc_centre;
  // oldchlk: the cell used as the grain
  ImageHandle grain_cell;
  // The marks the cursor drew beside the drawing tool's own cursor.
  std::vector<Point> marks_drawn;
};

BrushToolState& brush_state(Context& ctx) { return ctx.get<BrushToolState>(); }

int tool_size(Context& ctx) { return drawing_tool(ctx).size; }

int pressure_of(Context& ctx, const PenSample& s) { return limit_pressure(pen_tool_state(ctx), s.pressure); }

int pressure_radius(Context& ctx, const PenSample& s) {
  return pressure_brush_radius(tool_size(ctx), pen_tool_state(ctx).tip_size, pressure_of(ctx, s));
}


// Picks up the picture from (left, bottom) into an image of its own size,
// off the picture reading as the background colour.
void pick_up(Context& ctx, MemoryImage& into, int left, int bottom) {
  Pixels& px = ctx.get<Pixels>();
  Image* const target = px.target;
  px.target = px.screen_image;
  for (int j = 0; j < into.image().height; ++j) {
    for (int i = 0; i < into.image().width; ++i) into.at(i, j) = px.get_pixel(left + i, bottom + j);
  }
  px.target = target;
}

// ---- Cursor marks ----

// The points, each once, by exclusive-or in the cursor colour on the
// screen.
void xor_points(Context& ctx, const std::vector<Point>& points) {
  if (points.empty()) return;
  Pixels& px = ctx.get<Pixels>();
  Image* const target = px.target;
  px.target = px.screen_image;
  {
    SavedPipeline saved(px.pipeline());
    px.pipeline().set_pipeline(test_code::kAlways, op_code::kXor);
    px.pipeline().set_write_colour(kCursorColour);
    for (const Point& p : points) px.put_pixel(p.x, p.y);
  }
  px.target = target;
}

using Marks = std::vector<Point> (*)(Context& ctx, int x, int y);

// The drawing tool's cursor with the tool's marks beside it (a cross at an
// anchor or a source, the knife's edge); the erase takes off the marks it
// drew, whatever the tool's state is by then.
void mark_cursor(Context& ctx, Marks marks) {
  PictureCursor& cursor = ctx.get<PictureCursor>();
  const CursorPair base = cursor.top;
  cursor.top = CursorPair{
      [base, marks](Context& c, int x, int y) {
        if (base.draw) base.draw(c, x, y);
        std::vector<Point>& drawn = brush_state(c).marks_drawn;
        drawn = marks(c, x, y);
        std::sort(drawn.begin(), drawn.end(), [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
        xor_points(c, drawn);
      },
      [base](Context& c, int x, int y) {
        std::vector<Point>& drawn = brush_state(c).marks_drawn;
        xor_points(c, drawn);
        drawn.clear();
        if (base.erase) base.erase(c, x, y);
      }};
}

std::vector<Point> anchor_mark(Context& ctx, int, int) {
  const BrushToolState& st = brush_state(ctx);
  std::vector<Point> points;
  if (st.anchored) add_cross(points, st.anchor.x, st.anchor.y, 2);
  return points;
}

std::vector<Point> clone_mark(Context& ctx, int x, int y) {
  const BrushToolState& st = brush_state(ctx);
  std::vector<Point> points;
  if (st.clone_aligned) {
    add_cross(points, x + st.clone_offset.x, y + st.clone_offset.y, 2);
  } else if (st.clone_source) {
    add_cross(points, st.clone_from.x, st.clone_from.y, 2);
  }
  return points;
}

Point knife_shift(const LineFigure& edge);

// The moved edge and its last copy.
std::vector<Point> knife_mark(Context& ctx, int x, int y) {
  const BrushToolState& st = brush_state(ctx);
  const int ox = x - st.knife_ref.x;
  const int oy = y - st.knife_ref.y;
  const Point step = knife_shift(st.knife);
  const int w = drawing_tool(ctx).size - 1;
  std::vector<Point> points;
  add_line(points, st.knife.x1 + ox, st.knife.y1 + oy, st.knife.x2 + ox, st.knife.y2 + oy);
  if (w > 0) {
    add_line(points, st.knife.x1 + ox + w * step.x, st.knife.y1 + oy + w * step.y, st.knife.x2 + ox + w * step.x,
             st.knife.y2 + oy + w * step.y);
  }
  return points;
}

// ---- Strokes ----

void sizcol_stroke(Context& ctx, const PenSample& s) {
  Pixels& px = ctx.get<Pixels>();
  px.pipeline().set_write_colour(colour_run_at_pressure(ctx, pressure_of(ctx, s)));
  fill_disc(px, s.x, s.y, pressure_radius(ctx, s));
}

void cybr_stroke(Context& ctx, const PenSample& s) {
  Pixels& px = ctx.get<Pixels>();
  const ColourRun& run = ensure_colour_run(ctx);
  px.pipeline().set_write_colour(next_cycle_colour(run.colours(), brush_state(ctx).walk));
  fill_disc(px, s.x, s.y, tool_size(ctx) - 1);
}

// The first call fixes the anchor; every later one a line of width 0 from
// the pen to it.
void fan_lines(Context& ctx, const PenSample& s) {
  BrushToolState& st = brush_state(ctx);
  if (!st.anchored) {
    st.anchored = true;
    st.anchor = Point{s.x, s.y};
    return;
  }
  draw_line(ctx.get<Pixels>(), s.x, s.y, st.anchor.x, st.anchor.y, 0);
}

void buter_stroke(Context& ctx, const PenSample& s) { fan_lines(ctx, s); }

void colbutr_stroke(Context& ctx, const PenSample& s) {
  ctx.get<Pixels>().pipeline().set_write_colour(colour_run_at_pressure(ctx, pressure_of(ctx, s)));
  fan_lines(ctx, s);
}

void chalk_stroke(Context& ctx, const PenSample& s) {
  BrushToolState& st = brush_state(ctx);
  if (st.grain.size() != static_cast<std::size_t>(kGrainPixels)) return;
  Pixels& px = ctx.get<Pixels>();
  const int t = chalk_threshold(pressure_of(ctx, s));
  disc_visit(s.x, s.y, pressure_radius(ctx, s), px.aspx, px.aspy, [&](int x, int y) {
    const std::uint32_t grain = st.grain[static_cast<std::size_t>(grain_index(x, y, kGrainSize, kGrainSize))];
    if (chalk_paints(grain, t)) px.put_pixel(x, y);
  });
}

// The density images for the present size and aspect, rebuilt when either
// changed since they were last built.
void refresh_densities(Context& ctx) {
  BrushToolState& st = brush_state(ctx);
  const Pixels& px = ctx.get<Pixels>();
  const int r = tool_size(ctx) - 1;
  if (st.density_radius == r && st.density_aspx == px.aspx && st.density_aspy == px.aspy) return;
  for (int i = 0; i < kAirbrushSteps; ++i) {
    MemoryImage& image = *st.densities[static_cast<std::size_t>(i)];
    build_airbrush_density(std::span<std::uint32_t, kAirbrushPixels>(image.pixels().data(), kAirbrushPixels), r,
                           px.aspx, px.aspy, i);
  }
  st.density_radius = r;
  st.density_aspx = px.aspx;
  st.density_aspy = px.aspy;
}

void prssair_stroke(Context& ctx, const PenSample& s) {
  BrushToolState& st = brush_state(ctx);
  if (st.densities.size() != static_cast<std::size_t>(kAirbrushSteps)) return;
  refresh_densities(ctx);
  Pixels& px = ctx.get<Pixels>();
  const AirbrushGeometry g = airbrush_geometry(tool_size(ctx) - 1, px.aspx, px.aspy);
  MemoryImage& image = *st.densities[static_cast<std::size_t>(airbrush_index(pressure_of(ctx, s)))];
  SavedPipeline saved(px.pipeline());
  CopyEnds ends(px);
  px.pipeline().set_pipeline(current_mode_settings(ctx).mask_mode, op_code::kCustom);
  install_airbrush(px.pipeline());
  px.source = &image.image();
  px.destination = px.screen_image;
  disc_copy(px, DiscSource{g.centre_x, g.centre_y, g.r}, s.x, s.y);
}

void colmix_stroke(Context& ctx, const PenSample& s) {
  BrushToolState& st = brush_state(ctx);
  const std::uint32_t current = ctx.get<ColourState>().current;
  if (st.mix.empty() || st.mix_current != current) {
    st.mix = mix_table(st.mix_second, current, kMixEntries);
    st.mix_current = current;
  }
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = px.pipeline();
  const int m = mix_level(st.mix_value);
  disc_visit(s.x, s.y, tool_size(ctx) - 1, px.aspx, px.aspy, [&](int x, int y) {
    std::uint32_t colour = st.mix_second;
    if (random_byte(ctx) <= m) colour = st.mix[random_byte(ctx) % st.mix.size()];
    pipe.set_write_colour(colour);
    px.put_pixel(x, y);
  });
}

// A round disc (no aspect correction) of radius size - 1 at the pen and at
// its images, while the disc lies inside the box.
void sym_stroke(Context& ctx, const PenSample& s) {
  const BrushToolState& st = brush_state(ctx);
  const BoxFigure& b = st.sym_box;
  const int r = tool_size(ctx) - 1;
  if (s.x - r < b.x1 || s.x + r > b.x2 || s.y - r < b.y1 || s.y + r > b.y2) return;
  Pixels& px = ctx.get<Pixels>();
  const std::vector<int> widths = disc_half_widths(r, 1, 1);
  for (const Point& p : symmetry_images(st.sym_type, b.cx, b.cy, s.x, s.y)) {
    for_each_disc_row(widths, [&](int dy, int w) { px.fill_span(p.x - w, p.y + dy, p.x + w); });
  }
}

void pull_stroke(Context& ctx, const PenSample& s) {
  BrushToolState& st = brush_state(ctx);
  if (!st.drag) return;
  if (s.starts_stroke()) {
    pick_up(ctx, *st.drag, s.x - kDragSize / 2, s.y - kDragSize / 2);
    return;
  }
  lay_disc(ctx, st.drag->image(), kDragSize / 2, kDragSize / 2, tool_size(ctx) - 1, s.x, s.y);
}

// The first press after choosing sets the source; the first stroke after
// that fixes the offset from the pen to the source, which every later
// stroke keeps. Each dab copies the disc at the source into the work image
// first, so a dab never reads what it writes.
void clone_stroke(Context& ctx, const PenSample& s) {
  BrushToolState& st = brush_state(ctx);
  if (!st.clone_work) return;
  if (!st.clone_source) {
    st.clone_source = true;
    st.clone_from = Point{s.x, s.y};
    st.clone_aligned = false;
    return;
  }
  if (!st.clone_aligned) {
    if (!s.starts_stroke()) return;  // the rest of the stroke that set the source
    st.clone_aligned = true;
    st.clone_offset = Point{st.clone_from.x - s.x, st.clone_from.y - s.y};
  }
  pick_up(ctx, *st.clone_work, s.x + st.clone_offset.x - kCloneSize / 2, s.y + st.clone_offset.y - kCloneSize / 2);
  lay_disc(ctx, st.clone_work->image(), kCloneSize / 2, kCloneSize / 2, tool_size(ctx) - 1, s.x, s.y);
}


// The palette knife: the edge moved by (pen - reference point), then
// copies shifted one pixel at a time to the right of the edge as it was
// dragged (sideways when the edge is mostly vertical, up or down
// otherwise), up to the line width size - 1.
Point knife_shift(const LineFigure& edge) {
  const int dx = edge.x2 - edge.x1;
  const int dy = edge.y2 - edge.y1;
  if (std::abs(dy) > std::abs(dx)) return Point{dy > 0 ? 1 : -1, 0};
  return Point{0, dx >= 0 ? -1 : 1};
}

void pknife_stroke(Context& ctx, const PenSample& s) {
  const BrushToolState& st = brush_state(ctx);
  Pixels& px = ctx.get<Pixels>();
  px.pipeline().set_write_colour(colour_run_at_pressure(ctx, pressure_of(ctx, s)));
  const int ox = s.x - st.knife_ref.x;
  const int oy = s.y - st.knife_ref.y;
  const Point step = knife_shift(st.knife);
  const int width = tool_size(ctx) - 1;
  for (int k = 0; k <= width; ++k) {
    draw_line(px, st.knife.x1 + ox + k * step.x, st.knife.y1 + oy + k * step.y, st.knife.x2 + ox + k * step.x,
              st.knife.y2 + oy + k * step.y, 0);
  }
}

// The custom brush: the disc of the pressure's radius from the middle of
// the custom image, more pressure giving a smaller disc when inverted.
void pcustom_stroke(Context& ctx, const PenSample& s) {
  const BrushToolState& st = brush_state(ctx);
  if (st.custom == nullptr) return;
  const int p = pressure_of(ctx, s);
  const int r = pressure_brush_radius(tool_size(ctx), pen_tool_state(ctx).tip_size, st.custom_invert ? 31 - p : p);
  lay_disc(ctx, *st.custom, (st.custom->width - 1) / 2, (st.custom->height - 1) / 2, r, s.x, s.y);
}

// The custom disc: the disc image laid at the pen, radius size - 1.
void disc_stroke(Context& ctx, const PenSample& s) {
  const BrushToolState& st = brush_state(ctx);
  if (!st.disc) return;
  lay_disc(ctx, *st.disc, st.disc_centre.x, st.disc_centre.y, tool_size(ctx) - 1, s.x, s.y);
}

// Chalk on a cell's grain, tiled by the cell's width and height.
void oldchlk_stroke(Context& ctx, const PenSample& s) {
  BrushToolState& st = brush_state(ctx);
  if (!st.grain_cell) return;
  Image& cell = *st.grain_cell;
  Pixels& px = ctx.get<Pixels>();
  const int t = chalk_threshold(pressure_of(ctx, s));
  disc_visit(s.x, s.y, pressure_radius(ctx, s), px.aspx, px.aspy, [&](int x, int y) {
    const int i = grain_index(x, y, cell.width, cell.height);
    if (chalk_paints(*cell.locate(i % cell.width, i / cell.width), t)) px.put_pixel(x, y);
  });
}

// ---- Choosing ----

const DrawingToolKind kSizcol{"sizcol", &sizcol_stroke, 1, 32, PenCursor::kCircle, true};
const DrawingToolKind kColbutr{"colbutr", &colbutr_stroke, 1, 1, PenCursor::kCross, false};
const DrawingToolKind kChalk{"chalk", &chalk_stroke, 1, 17, PenCursor::kCircle, true};
const DrawingToolKind kOldchlk{"oldchlk", &oldchlk_stroke, 1, 17, PenCursor::kCircle, true};
const DrawingToolKind kPrssair{"prssair", &prssair_stroke, 4, 20, PenCursor::kCircle, true};
const DrawingToolKind kCybr{"cybr", &cybr_stroke, 1, 17, PenCursor::kCircle, true};
const DrawingToolKind kButer{"buter", &buter_stroke, 1, 1, PenCursor::kCross, false};
const DrawingToolKind kColmix{"colmix", &colmix_stroke, 1, 34, PenCursor::kCircle, true};
const DrawingToolKind kPull{"pull", &pull_stroke, 1, 20, PenCursor::kCircle, false};
const DrawingToolKind kClone{"clone", &clone_stroke, 1, 20, PenCursor::kCircle, false};
const DrawingToolKind kSym{"sym", &sym_stroke, 0, 0, PenCursor::kCircle, false};
const DrawingToolKind kPknife{"pknife", &pknife_stroke, 1, 17, PenCursor::kCross, false};

void no_memory(Context& ctx) { show_and_wait(ctx, {"~mem"}); }

void choose_fan(Context& ctx, const DrawingToolKind& kind) {
  brush_state(ctx).anchored = false;
  choose_drawing_tool(ctx, kind);
  mark_cursor(ctx, &anchor_mark);
}

void cybr_tool(Context& ctx) {
  brush_state(ctx).walk = CycleWalk{};
  choose_drawing_tool(ctx, kCybr);
}

void buter_tool(Context& ctx) { choose_fan(ctx, kButer); }

// The symmetry set-up: the box, then presses on its middle lines and
// diagonals turn their mirrors on and off (each on shows as an exclusive-or
// line) until a press elsewhere.
enum class Mirror { kNone, kVertical, kHorizontal, kRising, kFalling };

bool near_line(Point p, int x1, int y1, int x2, int y2) {
  const std::int64_t dx = x2 - x1;
  const std::int64_t dy = y2 - y1;
  const std::int64_t cross = (p.x - x1) * dy - (p.y - y1) * dx;
  return cross * cross <= 4 * (dx * dx + dy * dy);
}

Mirror mirror_at(const BoxFigure& b, Point p) {
  if (p.x < b.x1 - 2 || p.x > b.x2 + 2 || p.y < b.y1 - 2 || p.y > b.y2 + 2) return Mirror::kNone;
  if (std::abs(p.x - b.cx) <= 2) return Mirror::kVertical;
  if (std::abs(p.y - b.cy) <= 2) return Mirror::kHorizontal;
  if (near_line(p, b.x1, b.y1, b.x2, b.y2)) return Mirror::kRising;
  if (near_line(p, b.x1, b.y2, b.x2, b.y1)) return Mirror::kFalling;
  return Mirror::kNone;
}

std::vector<Point> mirror_lines(const BoxFigure& b, const Mirrors& m) {
  std::vector<Point> points;
  if (m.vertical) add_line(points, b.cx, b.y1, b.cx, b.y2);
  if (m.horizontal) add_line(points, b.x1, b.cy, b.x2, b.cy);
  if (m.rising) add_line(points, b.x1, b.y1, b.x2, b.y2);
  if (m.falling) add_line(points, b.x1, b.y2, b.x2, b.y1);
  // A point two lines share is shown once.
  std::sort(points.begin(), points.end(), [](Point a, Point c) { return a.x != c.x ? a.x < c.x : a.y < c.y; });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

void sym_tool(Context& ctx) {
  BrushToolState& st = brush_state(ctx);
  const BoxFigure box = enter_box(ctx, BoxMessages::kSymmetry);
  ShapeState& shapes = ctx.get<ShapeState>();
  Mirrors m;
  {
    entry::Actions actions(ctx, [&shapes](Context& c) { shapes.band.erase(c); });
    for (;;) {
      entry::message(ctx, {"~symb"});
      if (entry::press(ctx) != entry::kPad) break;
      const Mirror hit = mirror_at(box, entry::press_point(ctx));
      if (hit == Mirror::kNone) break;
      if (hit == Mirror::kVertical) m.vertical = !m.vertical;
      if (hit == Mirror::kHorizontal) m.horizontal = !m.horizontal;
      if (hit == Mirror::kRising) m.rising = !m.rising;
      if (hit == Mirror::kFalling) m.falling = !m.falling;
      shapes.band.show(ctx, mirror_lines(box, m), kBandWhite);
    }
    shapes.band.erase(ctx);
  }
  entry::done(ctx);
  st.sym_box = box;
  st.sym_type = symmetry_type(m);
  choose_drawing_tool(ctx, kSym);
}

void colmix_tool(Context& ctx) {
  BrushToolState& st = brush_state(ctx);
  st.mix_second = pick_colour(ctx, "~brusha");
  st.mix_value = ask_number(ctx, "~brushb", st.mix_value, 1, 50);
  st.mix.clear();
  clear_prompt(ctx);
  choose_drawing_tool(ctx, kColmix);
}

void pull_tool(Context& ctx) {
  BrushToolState& st = brush_state(ctx);
  try {
    if (!st.drag) st.drag = std::make_unique<MemoryImage>(kDragSize, kDragSize);
  } catch (const std::bad_alloc&) {
    no_memory(ctx);
    return;
  }
  choose_drawing_tool(ctx, kPull);
}

void clone_tool(Context& ctx) {
  BrushToolState& st = brush_state(ctx);
  try {
    if (!st.clone_work) st.clone_work = std::make_unique<MemoryImage>(kCloneSize, kCloneSize);
  } catch (const std::bad_alloc&) {
    no_memory(ctx);
    return;
  }
  st.clone_source = false;
  st.clone_aligned = false;
  choose_drawing_tool(ctx, kClone);
  mark_cursor(ctx, &clone_mark);
}

}  // namespace

void lay_disc(Context& ctx, Image& image, int sx, int sy, int r, int x, int y) {
  Pixels& px = ctx.get<Pixels>();
  SavedPipeline saved(px.pipeline());
  CopyEnds ends(px);
  copy_preparation(ctx, current_mode_settings(ctx));
  px.source = &image;
  px.destination = px.screen_image;
  disc_copy(px, DiscSource{sx, sy, r}, x, y);
}

void sizcol_tool(Context& ctx) {
  ensure_colour_run(ctx);
  choose_drawing_tool(ctx, kSizcol);
}

void colbutr_tool(Context& ctx) {
  ensure_colour_run(ctx);
  choose_fan(ctx, kColbutr);
}

int fitting_radius(Context& ctx, int w, int h) {
  const Pixels& px = ctx.get<Pixels>();
  return std::max(0, std::min((h - 1) / 2, aspect_y((w - 1) / 2, px.aspx, px.aspy)));
}

ImageHandle held_cell(Context& ctx, Image* cell) {
  ImageStore& store = ctx.get<ImageStore>();
  store.add_reference(cell);
  return ImageHandle(store, cell);
}

// The custom brush's sizes follow its image; the press that follows the
// image says whether it is inverted: the prompt box inverts, the picture
// keeps it plain.
void choose_custom(Context& ctx, const char* name) {
  BrushToolState& st = brush_state(ctx);
  entry::message(ctx, {"~presse"});
  st.custom_invert = entry::press(ctx) == entry::kPrompt;
  entry::done(ctx);
  const int radius = fitting_radius(ctx, st.custom->width, st.custom->height);
  choose_drawing_tool(ctx, DrawingToolKind{name, &pcustom_stroke, 1, radius + 1, PenCursor::kCircle, false});
}

// A disc image on the cell list becomes the custom disc; the size goes to
// radius + 1.
void choose_disc(Context& ctx, const char* name, Image* cell, Point centre, int radius) {
  BrushToolState& st = brush_state(ctx);
  st.disc = held_cell(ctx, cell);
  st.disc_centre = centre;
  choose_drawing_tool(ctx, DrawingToolKind{name, &disc_stroke, 1, radius + 1, PenCursor::kCircle, false});
  drawing_tool(ctx).size = radius + 1;
  show_size(ctx, radius + 1);
}

// The knife's edge: a press at one end, the band following the pen, a
// press at the other; then the press of the reference point.
void pknife_tool(Context& ctx) {
  BrushToolState& st = brush_state(ctx);
  ShapeState& shapes = ctx.get<ShapeState>();
  LineFigure edge;
  {
    bool first = false;
    entry::Actions actions(ctx, [&shapes](Context& c) { shapes.band.erase(c); });
    actions.motion([&](Context& c) {
      if (!first) return;
      const Point p = entry::pen_point(c);
      std::vector<Point> points;
      add_line(points, edge.x1, edge.y1, p.x, p.y);
      shapes.band.show(c, std::move(points), kBandWhite);
    });
    entry::message(ctx, {"~pressa"});
    while (entry::press(ctx) != entry::kPad) {
    }
    const Point a = entry::press_point(ctx);
    edge = LineFigure{a.x, a.y, a.x, a.y};
    first = true;
    while (entry::press(ctx) != entry::kPad) {
    }
    const Point b = entry::press_point(ctx);
    edge.x2 = b.x;
    edge.y2 = b.y;
    first = false;
    shapes.band.erase(ctx);
    entry::message(ctx, {"~pressb"});
    while (entry::press(ctx) != entry::kPad) {
    }
    st.knife_ref = entry::press_point(ctx);
  }
  entry::done(ctx);
  st.knife = edge;
  ensure_colour_run(ctx);
  choose_drawing_tool(ctx, kPknife);
  mark_cursor(ctx, &knife_mark);
}

// The custom brush's image: the box the artist drags, copied off the
// picture; a press in the prompt box then makes it the inverted brush,
// a press in the picture the plain one.
void pcustom_tool(Context& ctx) {
  BrushToolState& st = brush_state(ctx);
  entry::message(ctx, {"~pressc"});
  const BoxFigure box = enter_box(ctx);
  std::unique_ptr<MemoryImage> image;
  try {
    image = std::make_unique<MemoryImage>(box.width(), box.height());
  } catch (const std::bad_alloc&) {
    no_memory(ctx);
    return;
  }
  pick_up(ctx, *image, box.x1, box.y1);
  st.custom_cell = ImageHandle();
  st.custom_owned = std::move(image);
  st.custom = &st.custom_owned->image();
  choose_custom(ctx, "pcustom");
}

void oldpcst_tool(Context& ctx) {
  BrushToolState& st = brush_state(ctx);
  Image* const cell = pick_cell(ctx);
  if (cell == nullptr) return;
  st.custom_cell = held_cell(ctx, cell);
  st.custom_owned.reset();
  st.custom = cell;
  choose_custom(ctx, "oldpcst");
}

void chalk_tool(Context& ctx) {
  BrushToolState& st = brush_state(ctx);
  try {
    st.grain = make_chalk_grain([&ctx] { return random_byte(ctx); });
  } catch (const std::bad_alloc&) {
    st.grain.clear();
    no_memory(ctx);
    return;
  }
  choose_drawing_tool(ctx, kChalk);
}

void oldchlk_tool(Context& ctx) {
  BrushToolState& st = brush_state(ctx);
  Image* const cell = pick_cell(ctx);
  if (cell == nullptr) return;
  st.grain_cell = held_cell(ctx, cell);
  choose_drawing_tool(ctx, kOldchlk);
}

void prssair_tool(Context& ctx) {
  BrushToolState& st = brush_state(ctx);
  try {
    while (st.densities.size() < static_cast<std::size_t>(kAirbrushSteps)) {
      st.densities.push_back(std::make_unique<MemoryImage>(kAirbrushWidth, kAirbrushHeight));
    }
  } catch (const std::bad_alloc&) {
    st.densities.clear();
    no_memory(ctx);
    return;
  }
  st.density_radius = -1;
  choose_drawing_tool(ctx, kPrssair);
}

// The custom disc: the circle the artist drags, its disc copied into a new
// image cleared to the background colour and put on the cell list.
void cstdsk_tool(Context& ctx) {
  const CircleFigure circle = enter_circle(ctx);
  Pixels& px = ctx.get<Pixels>();
  const int r = std::max(circle.r, 0);
  const int columns = std::max(aspect_x(r, px.aspx, px.aspy), 0);
  ImageHandle image = ctx.get<ImageStore>().make(2 * columns + 1, 2 * r + 1);
  if (!image) {
    no_memory(ctx);
    return;
  }
  {
    SavedPipeline saved(px.pipeline());
    CopyEnds ends(px);
    Image* const target = px.target;
    px.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
    px.pipeline().set_write_colour(px.background_colour);
    px.target = image.get();
    px.fill_rectangle(0, 0, image->width - 1, image->height - 1);
    px.target = target;
    px.source = px.screen_image;
    px.destination = image.get();
    px.copy.mirror = false;
    disc_copy(px, DiscSource{circle.cx, circle.cy, r}, columns, r);
  }
  Image* const cell = image.take();
  ctx.get<Cells>().push(cell);
  choose_disc(ctx, "cstdsk", cell, Point{columns, r}, r);
}

void olddsk_tool(Context& ctx) {
  Image* const cell = pick_cell(ctx);
  if (cell == nullptr) return;
  choose_disc(ctx, "olddsk", cell, Point{(cell->width - 1) / 2, (cell->height - 1) / 2},
              fitting_radius(ctx, cell->width, cell->height));
}

const ToolEntry kBrushesTools[] = {
    {cybr_tool, "cybr"},     {sym_tool, "sym"},   {pull_tool, "pull"},   {buter_tool, "buter"},
    {cstdsk_tool, "cstdsk"}, {olddsk_tool, "olddsk"}, {colmix_tool, "colmix"}, {clone_tool, "clone"},
    {nullptr, ""},
};

}  // namespace pictra
