/*
 * Turns entered figures into pixels on the picture. A typical tool runs its entry, then the
 * painting preparation, then either gathers an outline in a StrokeUnion and paints it in one go,
 * or fills row by row. The polygon and curve fills go through fill_points, which also leaves their
 * points in ShapeToolState. plyvec_tool later stores those points, but only while the recorded
 * generation still matches the entered polygon. Outline tools hold a LineSizeReadout for their
 * whole run, so every way out restores the pen readout.
 */
#include "shapes/shape_tools.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/tool.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "outline/records.hpp"
#include "outline/scanline_fill.hpp"
#include "outline/vex.hpp"
#include "paint/colour.hpp"
#include "paint/disc.hpp"
#include "paint/lines.hpp"
#include "paint/pipeline.hpp"
#include "platform/dos.hpp"
#include "shapes/curves.hpp"
#include "shapes/entry.hpp"
#include "ui/dialogue.hpp"
#include "ui/file_selector.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

StrokeUnion::StrokeUnion(int radius, int aspx, int aspy) : widths_(disc_half_widths(radius, aspx, aspy)) {}

// Adds one interval for each row of the disc and paints nothing yet. A half width w covers the 2w
// + 1 columns from x - w to x + w.
void StrokeUnion::dab(int x, int y) {
  for_each_disc_row(widths_, [&](int dy, int w) { span(x - w, y + dy, x + w); });
}

void StrokeUnion::line(int x1, int y1, int x2, int y2) {
  for_each_line_point(x1, y1, x2, y2, [this](int x, int y) { dab(x, y); });
}

void StrokeUnion::span(int x1, int y, int x2) {
  // spans() relies on first <= second in every interval, so the ends are ordered here. Indexing
  // rows_ creates the row on first use and the interval follows at once, so a stored row is never
  // empty.
  if (x1 > x2) std::swap(x1, x2);
  rows_[y].emplace_back(x1, x2);
}

// Sorts a copy of each row's intervals by left end and sweeps them once, growing the run a .. b.
// For a row holding {5,9}, {1,3}, {4,4} and {11,12}, the sorted sweep joins the first three into 1
// .. 9. Since 11 is greater than 9 + 1, 11 .. 12 starts a run of its own.
std::vector<std::pair<int, std::pair<int, int>>> StrokeUnion::spans() const {
  std::vector<std::pair<int, std::pair<int, int>>> out;
  for (const auto& [y, row] : rows_) {
    std::vector<std::pair<int, int>> sorted = row;
    std::sort(sorted.begin(), sorted.end());
    // front() needs a row with at least one interval, which holds because span is the one place
    // that adds rows.
    int a = sorted.front().first;
    int b = sorted.front().second;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      // Touching intervals are one span as well as overlapping ones.
      if (sorted[i].first <= b + 1) {
        // The max matters when an interval lies inside the run: after {1,9}, the interval {2,4}
        // must not pull the end back to 4.
        b = std::max(b, sorted[i].second);
        continue;
      }
      out.push_back({y, {a, b}});
      a = sorted[i].first;
      b = sorted[i].second;
    }
    // The last run is still open when the loop ends, and a row with a single interval reaches the
    // output only here.
    out.push_back({y, {a, b}});
  }
  return out;
}

// The runs of a row neither overlap nor touch, so no pixel is written twice. That is what keeps an
// exclusive-or stroke from cancelling itself.
void StrokeUnion::paint(Pixels& px) const {
  for (const auto& [y, run] : spans()) {
    if (run.first == run.second) {
      px.put_pixel(run.first, y);
    } else {
      px.fill_span(run.first, y, run.second);
    }
  }
}

void stroke_polyline(StrokeUnion& stroke, const std::vector<Point>& points, bool closed) {
  if (points.empty()) return;
  // A list of one point has no segment, so this dab is its whole stroke.
  stroke.dab(points.front().x, points.front().y);
  for (std::size_t i = 1; i < points.size(); ++i) {
    stroke.line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  }
  // A single point needs no closing segment. Corners shared by two segments are gathered more than
  // once, which the merge in spans absorbs.
  if (closed && points.size() > 1) stroke.line(points.back().x, points.back().y, points.front().x, points.front().y);
}

namespace {

void rectangle_outline(StrokeUnion& stroke, int x1, int y1, int x2, int y2) {
  stroke.span(x1, y1, x2);
  stroke.span(x1, y2, x2);
  // The top and bottom rows already hold the corners, so the sides run from y1 + 1 to y2 - 1, each
  // as a one-column interval.
  for (int y = y1 + 1; y < y2; ++y) {
    stroke.span(x1, y, x1);
    stroke.span(x2, y, x2);
  }
}

}  // namespace

// Builds the frame from nested rectangles instead of discs, so its corners stay square. For (10,
// 10)-(14, 14) with line size 4, the grown outlines reach (7, 7)-(17, 17). The shrunk ones are
// (11, 11)-(13, 13) and the single pixel (12, 12); at i = 3 the left side 13 would pass the right
// side 11, so that one is skipped.
void stroke_box_frame(StrokeUnion& stroke, int x1, int y1, int x2, int y2, int line_size) {
  rectangle_outline(stroke, x1, y1, x2, y2);
  for (int i = 1; i < line_size; ++i) {
    rectangle_outline(stroke, x1 - i, y1 - i, x2 + i, y2 + i);
    if (x1 + i <= x2 - i && y1 + i <= y2 - i) rectangle_outline(stroke, x1 + i, y1 + i, x2 - i, y2 - i);
  }
}

namespace {

ShapeToolState& tool_state(Context& ctx) { return ctx.get<ShapeToolState>(); }

// Line size 1 gives radius 0 and line size 8 gives radius 7. The clamp comes first, so a stored
// size outside 1-8 can't yield a negative radius.
int pen_radius(Context& ctx) { return std::clamp(tool_state(ctx).line_size, 1, 8) - 1; }

// The pen readout shows the line size while an outline tool runs and is
// put back when it ends, however it ends.
class LineSizeReadout {
 public:
  explicit LineSizeReadout(Context& ctx) : ctx_(ctx) { show(); }
  ~LineSizeReadout() { show_size(ctx_, ctx_.get<StatusLine>().links().size()); }
  LineSizeReadout(const LineSizeReadout&) = delete;
  LineSizeReadout& operator=(const LineSizeReadout&) = delete;
  // Reads the line size afresh at each call, so a tool that changes it can call this again.
  void show() { show_size_as(ctx_, "~qshapea", 12, "^lLine Size", tool_state(ctx_).line_size); }

 private:
  Context& ctx_;
};

// The painting set-up: the current colour through the artist's modes, the
// picture as target.
Pixels& prepare(Context& ctx) {
  painting_preparation(ctx, current_mode_settings(ctx));
  return ctx.get<Pixels>();
}

// Takes the pixel aspect from Pixels, so that the pen looks round on pixels that are not square.
StrokeUnion new_stroke(Context& ctx) {
  const Pixels& px = ctx.get<Pixels>();
  return StrokeUnion(pen_radius(ctx), px.aspx, px.aspy);
}

// The entered points as the tool polygon's one contour. The polygon only
// borrows them: the points are the tool's own copy, freed with it, and
// the entered polygon is left as it was.
class ToolPolygon {
 public:
  ToolPolygon(const std::vector<Point>& points, std::uint32_t colour) {
    nodes_.reserve(points.size());
    for (const Point& p : points) {
      OutlinePoint node;
      // The nodes hold 16-bit coordinates. A plain cast would wrap 40000 round to -25536 on the
      // far side; the clamp keeps it at 32767.
      node.x = static_cast<std::int16_t>(std::clamp(p.x, -32768, 32767));
      node.y = static_cast<std::int16_t>(std::clamp(p.y, -32768, 32767));
      nodes_.push_back(node);
    }
    // The links are set only once nodes_ has stopped growing, because they point into its storage.
    // Writing i + 1 < size() instead of i < size() - 1 keeps the unsigned count from wrapping when
    // there are no points.
    for (std::size_t i = 0; i + 1 < nodes_.size(); ++i) nodes_[i].next = &nodes_[i + 1];
    header_.pcolor = colour;
    if (!nodes_.empty()) {
      contour_.first = &nodes_.front();
      contour_.last = &nodes_.back();
      header_.first = header_.last = &contour_;
    }
  }
  // The header points at contour_ and the contour at nodes_, so a member-by-member copy would
  // point into the object it was copied from.
  ToolPolygon(const ToolPolygon&) = delete;
  ToolPolygon& operator=(const ToolPolygon&) = delete;
  const PolygonHeader& header() const { return header_; }

 private:
  std::vector<OutlinePoint> nodes_;
  Contour contour_;
  PolygonHeader header_;
};

enum class FillKind { kPlain, kSmooth, kEdgesOnly };

// Replaces the tool polygon even when nothing is painted: an empty list clears the old points.
// holds_entered goes false for every caller, and only fill_entered_polygon sets it again
// afterwards.
void fill_points(Context& ctx, const std::vector<Point>& points, FillKind kind) {
  ShapeToolState& state = tool_state(ctx);
  state.tool_points = points;
  state.holds_entered = false;
  if (points.empty()) return;
  prepare(ctx);
  ScanlineFunctions f = kind == FillKind::kPlain ? plain_fill_functions(ctx) : smooth_fill_functions(ctx);
  // With an empty span function the inner runs paint nothing, and the other functions of the
  // smooth set still do their work.
  if (kind == FillKind::kEdgesOnly) f.span = [](int, int, int) {};
  const ToolPolygon polygon(points, ctx.get<ColourState>().current);
  scanline_fill(polygon.header(), f);
}

void fill_entered_polygon(Context& ctx, FillKind kind) {
  enter_polygon(ctx);
  // The scanline fill closes every contour, so an open polygon is filled
  // as if closed.
  const ShapeState& shapes = ctx.get<ShapeState>();
  fill_points(ctx, shapes.polygon.points, kind);
  // This must follow fill_points, which clears the flag. The generation ties the copy to this very
  // polygon, so entering another one makes the copy stale for plyvec_tool.
  tool_state(ctx).holds_entered = true;
  tool_state(ctx).generation = shapes.polygon_generation;
}

// The curve of the curve entry, consecutive duplicates skipped, filled.
void fill_entered_curve(Context& ctx, FillKind kind) {
  const bool closed = enter_curve(ctx, "~shapec");
  const CurveFigure& curve = ctx.get<ShapeState>().curve;
  const Pixels& px = ctx.get<Pixels>();
  const std::vector<Point> traced = hermite_curve(curve.list.points, closed, curve.tension, px.aspx, px.aspy);
  std::vector<Point> contour;
  for (const Point& p : traced) {
    if (contour.empty() || !(contour.back() == p)) contour.push_back(p);
  }
  fill_points(ctx, contour, kind);
}

}  // namespace

void box_tool(Context& ctx) {
  LineSizeReadout readout(ctx);
  const BoxFigure b = enter_box(ctx);
  Pixels& px = prepare(ctx);
  StrokeUnion stroke = new_stroke(ctx);
  stroke_box_frame(stroke, b.x1, b.y1, b.x2, b.y2, tool_state(ctx).line_size);
  stroke.paint(px);
}

void square_tool(Context& ctx) {
  const BoxFigure b = enter_box(ctx);
  Pixels& px = prepare(ctx);
  // Both ends are included, so a box with y1 equal to y2 still paints one row.
  for (int y = b.y1; y <= b.y2; ++y) px.fill_span(b.x1, y, b.x2);
}

void filcir_tool(Context& ctx) {
  const CircleFigure c = enter_circle(ctx);
  Pixels& px = prepare(ctx);
  // The disc's rows are cy - r .. cy + r: the trace's last climb (which
  // the brushes follow as it is) can reach a row beyond the radius, which
  // is outside the disc the artist placed.
  std::vector<int> widths = disc_half_widths(c.r, px.aspx, px.aspy);
  if (widths.size() > static_cast<std::size_t>(std::max(c.r, 0)) + 1) {
    // The table holds one half width for each distance from the centre row, starting at 0. Radius
    // 5 therefore keeps 6 entries, and the max keeps the centre row for a radius below 0.
    widths.resize(static_cast<std::size_t>(std::max(c.r, 0)) + 1);
  }
  for_each_disc_row(widths, [&px, &c](int dy, int w) { px.fill_span(c.cx - w, c.cy + dy, c.cx + w); });
}

void circle_tool(Context& ctx) {
  LineSizeReadout readout(ctx);
  const CircleFigure c = enter_circle(ctx);
  Pixels& px = prepare(ctx);
  StrokeUnion stroke = new_stroke(ctx);
  // The outline is given relative to the centre and each of its pixels gets a dab, so no joining
  // lines are needed.
  for (const Point& p : circle_outline(c.r, px.aspx, px.aspy)) stroke.dab(c.cx + p.x, c.cy + p.y);
  stroke.paint(px);
}

namespace {

// The ellipse of the entry traced, or nothing when it cannot be drawn;
// the extents found are kept with the last ellipse.
std::vector<Point> entered_ellipse(Context& ctx) {
  EllipseFigure e = enter_ellipse(ctx);
  if (ellipse_rejected(e.k, e.r)) return {};
  const ConicTrace t = trace_conic(e.cx, e.cy, e.ax, e.ay, e.k, e.r);
  if (!t.closed) return {};
  ShapeState& shapes = ctx.get<ShapeState>();
  // The extents go both to the current ellipse and to the last one. A rejected or unclosed ellipse
  // returns earlier and leaves the old extents in place.
  shapes.ellipse.half_width = shapes.last_ellipse.half_width = t.half_width;
  shapes.ellipse.half_height = shapes.last_ellipse.half_height = t.half_height;
  return t.points;
}

}  // namespace

void ellips_tool(Context& ctx) {
  LineSizeReadout readout(ctx);
  const std::vector<Point> outline = entered_ellipse(ctx);
  // An ellipse that can't be drawn ends here, before any painting is prepared; the readout is
  // still restored.
  if (outline.empty()) return;
  Pixels& px = prepare(ctx);
  StrokeUnion stroke = new_stroke(ctx);
  for (const Point& p : outline) stroke.dab(p.x, p.y);
  stroke.paint(px);
}

void felips_tool(Context& ctx) {
  const std::vector<Point> outline = entered_ellipse(ctx);
  if (outline.empty()) return;
  Pixels& px = prepare(ctx);
  // The traced outline is closed and 8-connected, and an ellipse is
  // convex: each row is one span from its leftmost outline pixel to its
  // rightmost.
  std::map<int, std::pair<int, int>> rows;
  for (const Point& p : outline) {
    // The first pixel met on a row starts its span at both ends, and later ones widen it. Columns
    // 7, 3, 9 give 7 .. 7, then 3 .. 7, then 3 .. 9.
    auto [it, fresh] = rows.try_emplace(p.y, p.x, p.x);
    if (!fresh) {
      it->second.first = std::min(it->second.first, p.x);
      it->second.second = std::max(it->second.second, p.x);
    }
  }
  for (const auto& [y, run] : rows) px.fill_span(run.first, y, run.second);
}

void plylne_tool(Context& ctx) {
  LineSizeReadout readout(ctx);
  const bool closed = enter_polygon(ctx);
  Pixels& px = prepare(ctx);
  StrokeUnion stroke = new_stroke(ctx);
  stroke_polyline(stroke, ctx.get<ShapeState>().polygon.points, closed);
  stroke.paint(px);
}

void plygon_tool(Context& ctx) { fill_entered_polygon(ctx, FillKind::kPlain); }
void antiply_tool(Context& ctx) { fill_entered_polygon(ctx, FillKind::kSmooth); }
void hantply_tool(Context& ctx) { fill_entered_polygon(ctx, FillKind::kEdgesOnly); }

void shpsiz_tool(Context& ctx) {
  LineSizeReadout readout(ctx);
  ShapeToolState& state = tool_state(ctx);
  // The current size is clamped before it is offered, so the starting number lies within the range
  // asked for.
  state.line_size = ask_number(ctx, "~shapeb", std::clamp(state.line_size, 1, 8), 1, 8);
  // The readout still shows the size from before the question, so it is written again.
  readout.show();
}

void arc_tool(Context& ctx) {
  LineSizeReadout readout(ctx);
  const ArcFigure a = enter_arc(ctx);
  Pixels& px = prepare(ctx);
  StrokeUnion stroke = new_stroke(ctx);
  // A radius above 1000 is drawn as its chord: 1000 is still traced, 1001 becomes a straight line.
  // A radius of 0 or less that is not marked straight paints nothing.
  if (a.straight || a.radius > 1000) {
    stroke.dab(a.start.x, a.start.y);
    stroke.line(a.start.x, a.start.y, a.end.x, a.end.y);
  } else if (a.radius > 0) {
    stroke_polyline(stroke, trace_arc(a.start, a.end, a.centre, a.radius, a.direction, px.aspx, px.aspy), false);
  } else {
    return;
  }
  stroke.paint(px);
}

void curve_tool(Context& ctx) {
  LineSizeReadout readout(ctx);
  const bool closed = enter_curve(ctx, "~shapea");
  Pixels& px = prepare(ctx);
  const CurveFigure& curve = ctx.get<ShapeState>().curve;
  StrokeUnion stroke = new_stroke(ctx);
  // The polyline is never closed here, even for a closed curve: hermite_curve then ends on the
  // first control point, so the trace already joins up.
  stroke_polyline(stroke, hermite_curve(curve.list.points, closed, curve.tension, px.aspx, px.aspy), false);
  stroke.paint(px);
}

void plyshp_tool(Context& ctx) { fill_entered_curve(ctx, FillKind::kPlain); }
void antshp_tool(Context& ctx) { fill_entered_curve(ctx, FillKind::kSmooth); }

void plyvec_tool(Context& ctx) {
  const ShapeToolState& state = tool_state(ctx);
  // All three must hold: the points came from an entered polygon and not a curve, no other polygon
  // has been entered since, and there is at least one point.
  if (!state.holds_entered || state.generation != ctx.get<ShapeState>().polygon_generation ||
      state.tool_points.empty()) {
    show_and_wait(ctx, {"~polsava"});
    return;
  }
  // The data directory, as the status line's path item has it.
  const std::string path =
      choose_file(ctx, ctx.get<StatusLine>().links().path(), "VEX", "Select a vector file to store polygon");
  platform::Dos& dos = ctx.platform.dos;
  std::vector<std::uint8_t> bytes;
  // Overwriting leaves bytes empty, so the file will hold just the new record. Refusing leads to
  // the second question, whose yes loads the old content first and whose no leaves the file alone.
  if (dos.exists(path) && !ask_overwrite(ctx)) {
    if (!ask(ctx, "~polsavc")) return;
    // The handle lives only inside this block, so it is gone before the save below begins.
    platform::File old = dos.open(path, platform::OpenMode::kRead);
    if (!old) {
      show_and_wait(ctx, {"~polsavb"});
      return;
    }
    std::uint8_t chunk[4096];
    for (std::size_t n; (n = old.read(chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  }
  const Pixels& px = ctx.get<Pixels>();
  // The record carries the colour current at the time of storing, which may differ from the one
  // the polygon was filled with.
  const ToolPolygon polygon(state.tool_points, ctx.get<ColourState>().current);
  write_vex_record(polygon.header(), VexFrame{VexMapping::kAsIs, px.screen.width, px.screen.height, 0, 0}, bytes);
  platform::SaveFile out(dos, path);
  // The tests run in order and stop at the first failure, so commit is reached only after every
  // byte has been written.
  if (!out || !out.file().write(bytes.data(), bytes.size()) || !out.commit()) {
    show_and_wait(ctx, {"~polsavb"});
    return;
  }
  show_free_disk(ctx);
}

// The null entry ends the table, so a new tool goes in before it.
const ToolEntry kShapesTools[] = {
    {arc_tool, "arc"},         {filcir_tool, "filcir"},   {circle_tool, "circle"},   {square_tool, "square"},
    {box_tool, "box"},         {plylne_tool, "plylne"},   {curve_tool, "curve"},     {shpsiz_tool, "shpsiz"},
    {plygon_tool, "plygon"},   {antiply_tool, "antiply"}, {hantply_tool, "hantply"}, {plyvec_tool, "plyvec"},
    {ellips_tool, "ellips"},
    {felips_tool, "felips"},   {plyshp_tool, "plyshp"},   {antshp_tool, "antshp"},   {nullptr, ""}};

}  // namespace pictra
