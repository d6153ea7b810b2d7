// The polygon entry, the regular polygon entry and the curve entry, which
// share their steps: adding points, editing them, moving the whole figure.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "outline/trig.hpp"
#include "shapes/entry.hpp"
#include "shapes/entry_support.hpp"
#include "ui/dialogue.hpp"

namespace pictra {

namespace {

using entry::kPad;
using entry::kPrompt;
using entry::Aspect;
using entry::aspect;
using i64 = std::int64_t;

// The prompt line that ends or confirms a step, in the numbering press_line() returns.
constexpr int kDone = 7;
// The longest curve a script may hold.
constexpr int kMostPoints = 4096;


// The corners of a regular n-gon about the centre, the first at `first`,
// the others turned by k x 360 / n whole degrees with x aspect-corrected.
std::vector<Point> regular_vertices(Context& ctx, Point centre, Point first, int n) {
  const Aspect a = aspect(ctx);
  // Distances across are brought to the scale of distances down before turning, as a rotation in
  // raw pixels would skew the figure when the pixels are not square.
  const int u = scale(first.x - centre.x, a.y, a.x);
  const int v = first.y - centre.y;
  std::vector<Point> out;
  for (int k = 0; k < n; ++k) {
    // Worked out afresh from k, so the rounding of one corner does not add to the next. With n = 7
    // the angles are 0, 51, 102 and so on up to 308, leaving 52 degrees for the last side.
    const int angle = k * 360 / n;
    const int sn = isin_degrees(angle);
    // The cosine is the sine of the complement, which goes negative past 90 degrees: an angle of
    // 345 asks for the sine of -255.
    const int cs = isin_degrees(90 - angle);
    const int ru = scale(u, cs, 32000) - scale(v, sn, 32000);
    const int rv = scale(u, sn, 32000) + scale(v, cs, 32000);
    out.push_back(Point{centre.x + aspect_x(ru, a.x, a.y), centre.y + rv});
  }
  return out;
}

// Appends one disc for each vertex to what `out` already holds. The first vertex has its own
// radius so that it can be told apart as the place to press to close the figure.
void polygon_band_points(std::vector<Point>& out, const PointList& list, Context& ctx, int first_radius,
                         int radius) {
  const Aspect a = aspect(ctx);
  const std::size_t n = list.points.size();
  for (std::size_t i = 0; i < n; ++i) add_disc(out, list.points[i].x, list.points[i].y, i == 0 ? first_radius : radius, a.x, a.y);
}

// Where a press falls on the figure.
struct Hit {
  // kFirst and kLast are kept apart from kVertex because a press on the first point closes a
  // figure being drawn. For kFree the index means nothing.
  enum Kind { kFree, kFirst, kLast, kVertex, kEdge } kind = kFree;
  std::size_t index = 0;  // the vertex, or the edge's first vertex
};

// Tests the distance to the line without a square root: c is the distance times the length, so
// both sides are compared squared. From (0,0) to (10,0) with tolerance 5, a point at (5,4) gives
// 1600 < 2500 and hits, while (5,5) gives 2500 and misses. The box test first keeps points beyond
// the ends from matching the endless line.
bool near_segment(Point p, Point a, Point b, int tolerance) {
  if (p.x < std::min(a.x, b.x) - tolerance || p.x > std::max(a.x, b.x) + tolerance ||
      p.y < std::min(a.y, b.y) - tolerance || p.y > std::max(a.y, b.y) + tolerance) {
    return false;
  }
  const i64 dx = b.x - a.x;
  const i64 dy = b.y - a.y;
  // Held in 64 bits because c is squared below: a product of one million already squares to 10^12.
  const i64 c = dx * (p.y - a.y) - dy * (p.x - a.x);
  const i64 len2 = dx * dx + dy * dy;
  // With both ends on one spot the comparison below would be 0 < 0 and could not hit, so a point
  // test decides.
  if (len2 == 0) return entry::near(p.x, p.y, a.x, a.y, tolerance - 1);
  return c * c < static_cast<i64>(tolerance) * tolerance * len2;
}

// A state machine driven by presses. run() shows the message for the state, waits for a press and
// lets handle() change list_ and state_; between presses the hooks call follow() for the rubber
// band and back() to undo. The shared figure in ShapeState is written only when run() finishes or
// a cancel puts the last one back.
class PointEntry {
 public:
  // The code is kept as a view, so its text must outlive the entry.
  PointEntry(Context& ctx, bool curve, std::string_view code)
      : ctx_(ctx), s_(ctx.get<ShapeState>()), curve_(curve), code_(code) {}

  bool run() {
    list_ = PointList{};
    // The hooks hold `this`, so they must not outlast the object. Actions puts the former hooks
    // back when run() returns normally.
    entry::Actions actions(ctx_, [this](Context& c) {
      s_.band.erase(c);
      restore_last();
    });
    actions.motion([this](Context& c) { follow(entry::pen_point(c)); });
    actions.back([this](Context& c) { back(c); });
    for (;;) {
      show_message();
      // Cleared once shown, so an error appears for a single prompt unless the next press raises
      // it again.
      error_ = nullptr;
      const int region = entry::press(ctx_);
      // Presses elsewhere change nothing; the loop shows the state's message again and waits.
      if (region != kPad && region != kPrompt) continue;
      feedback(ctx_);
      if (handle(region == kPad, entry::press_point(ctx_), entry::press_line(ctx_))) break;
      band();
    }
    s_.band.erase(ctx_);
    entry::done(ctx_);
    // The result is stored twice: as the current figure, and as the last one that state 0 can
    // recall and a cancel restores.
    if (curve_) {
      s_.curve = CurveFigure{list_, tension_};
      s_.last_curve = s_.curve;
    } else {
      s_.polygon = list_;
      s_.last_polygon = list_;
    }
    return list_.closed;
  }

  int tension() const { return tension_; }

 private:
  // Before any figure has been finished there is nothing to go back to, and the current one is
  // left alone.
  void restore_last() {
    if (curve_) {
      if (s_.last_curve) s_.curve = *s_.last_curve;
    } else if (s_.last_polygon) {
      s_.polygon = *s_.last_polygon;
    }
  }

  // state_ indexes the tables unchecked, so each needs an entry for every state from 0 to 6. A
  // polygon never reaches state 6.
  const char* state_message() const {
    static constexpr const char* kPolygon[] = {"~polya", "~polyb", "~polyc", "~polyd", "~polye", "~polyf", "~polyd"};
    static constexpr const char* kCurve[] = {"~polya", "~curvea", "~curveb", "~polyd", "~oops", "~curvec", "~curved"};
    return (curve_ ? kCurve : kPolygon)[state_];
  }

  void show_message() {
    if (curve_) {
      if (error_) {
        entry::message(ctx_, {code_, error_, state_message()});
      } else {
        entry::message(ctx_, {code_, state_message()});
      }
    } else if (error_) {
      entry::message(ctx_, {error_, state_message()});
    } else {
      entry::message(ctx_, {state_message()});
    }
  }

  // Applies to vertices only; edges are tested with 5 for both kinds of figure.
  int tolerance() const { return curve_ ? 5 : 2; }

  std::vector<Point> curve_points(const PointList& l) const {
    const Aspect a = aspect(ctx_);
    return hermite_curve(l.points, l.closed, tension_, a.x, a.y);
  }

  // The order of the tests settles overlaps: first point, last point, inner vertices, then edges.
  // A lone point therefore counts as kFirst, never kLast.
  Hit classify(Point p) const {
    const auto& pts = list_.points;
    const std::size_t n = pts.size();
    Hit h;
    if (n == 0) return h;
    const int t = tolerance();
    if (entry::near(p.x, p.y, pts[0].x, pts[0].y, t)) return Hit{Hit::kFirst, 0};
    if (entry::near(p.x, p.y, pts[n - 1].x, pts[n - 1].y, t)) return Hit{Hit::kLast, n - 1};
    for (std::size_t i = 1; i + 1 < n; ++i) {
      if (entry::near(p.x, p.y, pts[i].x, pts[i].y, t)) return Hit{Hit::kVertex, i};
    }
    // A closed figure has one more edge, from the last point back to the first, with index n - 1.
    const std::size_t edges = list_.closed ? n : n - 1;
    for (std::size_t i = 0; i < edges && n >= 2; ++i) {
      // Curves take this test too, so a press near the straight line between two control points
      // also counts as an edge.
      if (near_segment(p, pts[i], pts[(i + 1) % n], 5)) return Hit{Hit::kEdge, i};
    }
    if (curve_ && n >= 2) {
      // On the curve: the segment the nearest curve point belongs to (each
      // segment's points end with its control point).
      const std::vector<Point> all = curve_points(list_);
      std::size_t segment = 0;
      for (std::size_t k = 1; k < all.size(); ++k) {
        // The point is tested before `segment` moves on, so a control point belongs to the segment
        // it ends. Past the final control point `segment` equals `edges`, hence the limit: three
        // open points have two edges, and 2 becomes 1.
        if (entry::near(p.x, p.y, all[k].x, all[k].y, 2)) return Hit{Hit::kEdge, std::min(segment, edges - 1)};
        if (segment < edges && all[k] == pts[(segment + 1) % n]) ++segment;
      }
    }
    return h;
  }

  void band() {
    std::vector<Point> points;
    band_points(points, list_);
    s_.band.show(ctx_, std::move(points), kBandWhite);
  }

  // Callers pass an empty vector: the curve branch replaces its contents, while the polygon branch
  // adds to them.
  void band_points(std::vector<Point>& points, const PointList& l) const {
    const std::size_t n = l.points.size();
    if (curve_) {
      points = curve_points(l);
      polygon_band_points(points, l, ctx_, 3, 3);
      return;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) add_line(points, l.points[i].x, l.points[i].y, l.points[i + 1].x, l.points[i + 1].y);
    if (l.closed && n > 1) add_line(points, l.points[n - 1].x, l.points[n - 1].y, l.points[0].x, l.points[0].y);
    polygon_band_points(points, l, ctx_, 2, 1);
  }

  // The figure as it would be if the pen were pressed at p, leaving list_ untouched. follow()
  // draws this and handle() stores it, so what is kept matches what was shown.
  PointList live(Point p) const {
    PointList l = list_;
    if ((state_ == 3 || state_ == 6) && drag_ < l.points.size()) l.points[drag_] = p;
    if (state_ == 5) {
      // The whole figure shifts by the way from the grab point: grabbed at (100,50) with the pen
      // at (110,45), each point moves by (10,-5).
      for (Point& q : l.points) q = Point{q.x + p.x - grab_.x, q.y + p.y - grab_.y};
    }
    return l;
  }

  // While points are being added, a straight line runs from the last one to the pen, for curves
  // too. States 0, 2 and 4 have nothing that follows the pen.
  void follow(Point p) {
    if (state_ == 3 || state_ == 5 || state_ == 6) {
      std::vector<Point> points;
      band_points(points, live(p));
      s_.band.show(ctx_, std::move(points), kBandWhite);
    } else if (state_ == 1 && !list_.points.empty()) {
      std::vector<Point> points;
      band_points(points, list_);
      const Point last = list_.points.back();
      add_line(points, last.x, last.y, p.x, p.y);
      s_.band.show(ctx_, std::move(points), kBandWhite);
    }
  }

  // Undoes one step. During a drag it removes the vertex, which is how a vertex is deleted and how
  // an insertion on an edge is taken back. While adding it drops the newest point. A move of the
  // whole figure is simply abandoned, as list_ changes only at the second press.
  void back(Context& c) {
    if ((state_ == 3 || state_ == 6) && drag_ < list_.points.size()) {
      list_.points.erase(list_.points.begin() + static_cast<std::ptrdiff_t>(drag_));
      state_ = 2;
    } else if (state_ == 1 && !list_.points.empty()) {
      list_.points.pop_back();
      if (list_.points.empty()) state_ = 0;
    } else if (state_ != 0) {
      state_ = 2;
    }
    if (list_.points.empty()) {
      s_.band.erase(c);
    } else {
      band();
    }
    show_message();
  }

  // True ends the entry. A closed figure needs three points and an open one two; with fewer, the
  // list is reopened and the entry returns to adding points, so a closed pair gives an error and
  // waits for a third.
  bool finish() {
    const std::size_t n = list_.points.size();
    if (list_.closed && n < 3) {
      error_ = curve_ ? "~curvee" : "~polyg";
    } else if (n < 2) {
      error_ = curve_ ? "~curvef" : "~polyh";
    } else {
      return true;
    }
    list_.closed = false;
    state_ = 1;
    return false;
  }

  // Takes one press through the state machine and returns true once the figure is complete. `line`
  // has meaning only when `pad` is false.
  bool handle(bool pad, Point p, int line) {
    switch (state_) {
      case 0:
        if (pad) {
          list_.points.push_back(p);
          state_ = 1;
        } else if (line >= (curve_ ? 4 : 3)) {
          // The nested entry sets its own hooks and gives these back on return. Its list arrives
          // closed, so editing can start at once.
          list_ = enter_regular_polygon(ctx_);
          state_ = 2;
        } else {
          const PointList* last = curve_ ? (s_.last_curve ? &s_.last_curve->list : nullptr)
                                         : (s_.last_polygon ? &*s_.last_polygon : nullptr);
          // With no earlier figure the state stays 0 and the error is shown with the same choices.
          if (last == nullptr) {
            error_ = curve_ ? "~curveh" : "~polyr";
          } else {
            list_ = *last;
            if (curve_) tension_ = s_.last_curve->tension;
            state_ = 2;
          }
        }
        return false;
      case 1: {
        if (!pad) {
          // Leaves the figure open; only a press on the first point closes it.
          if (line == kDone) state_ = 2;
          return false;
        }
        const Hit h = classify(p);
        // This also closes a list of one or two points, which finish() later refuses and reopens.
        // A press on any other part of the figure just adds a point there.
        if (h.kind == Hit::kFirst) {
          list_.closed = true;
          state_ = 2;
        } else {
          list_.points.push_back(p);
        }
        return false;
      }
      case 2: {
        if (!pad) {
          if (curve_ && line >= 6) {
            tension_ = ask_number(ctx_, "~curveg", tension_, 0, 100);
            return false;
          }
          if ((curve_ && line >= 1 && line <= 5) || (!curve_ && line == kDone)) return finish();
          return false;
        }
        const Hit h = classify(p);
        if (h.kind == Hit::kFirst || h.kind == Hit::kLast || h.kind == Hit::kVertex) {
          drag_ = h.index;
          state_ = 3;
        } else if (h.kind == Hit::kEdge) {
          // The new point goes after the edge's first vertex. On the closing edge of a triangle,
          // index 2, that is position 3, the end of the list, which keeps the order round the
          // figure.
          drag_ = h.index + 1;
          list_.points.insert(list_.points.begin() + static_cast<std::ptrdiff_t>(drag_), p);
          // State 6 acts like state 3 and differs only in its message.
          state_ = curve_ ? 6 : 3;
        } else {
          state_ = 4;
        }
        return false;
      }
      case 3:
      case 6:
        if (!pad) return false;
        list_ = live(p);
        state_ = 2;
        return false;
      // Reached by a press off the figure. A second such press finishes, while a press on the
      // figure takes hold of all of it.
      case 4: {
        if (!pad) return line == kDone && finish();
        const Hit h = classify(p);
        if (h.kind == Hit::kFree) return finish();
        grab_ = p;
        state_ = 5;
        return false;
      }
      default:  // 5
        if (!pad) return false;
        list_ = live(p);
        state_ = 2;
        return false;
    }
  }

  Context& ctx_;
  ShapeState& s_;
  bool curve_;
  std::string_view code_;
  PointList list_;
  // 0 is empty, 1 adding points, 2 choosing what to edit, 3 dragging a vertex, 4 waiting after a
  // press off the figure, 5 moving the figure, 6 placing a point inserted in a curve.
  int state_ = 0;
  // The vertex being dragged, used only in states 3 and 6.
  std::size_t drag_ = 0;
  // Where the figure was taken hold of, used only in state 5.
  Point grab_;
  int tension_ = 50;
  const char* error_ = nullptr;
};

// The "~polyk" step: the shape follows the pen until it is lifted away; the
// place it was lifted at is the tool's input, recorded as a press.
Point lifted_position(Context& ctx, const std::function<void(Context&, Point)>& show) {
  // A script holds only the final position, so nothing is drawn on the way.
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    if (next_tag(ctx) != "*phit") script_error(ctx);
    read_press_numbers(ctx);
    return entry::press_point(ctx);
  }
  wait_release(ctx);
  for (;;) {
    const int status = read_pen(ctx);
    if (status == kPenAway) break;
    if (status == kPenPressed) continue;
    track(ctx, status);
    show(ctx, entry::pen_point(ctx));
  }
  // The event is filled in like a pad press with no prompt line, so that recording it gives the
  // tag the playback branch reads.
  PenEvent& e = pen_event(ctx);
  const Point p = entry::pen_point(ctx);
  e.x = p.x;
  e.y = p.y;
  e.item = -1;
  e.lifted = true;
  e.hovered = false;
  record_press(ctx, kPad);
  return p;
}

}  // namespace

PointList enter_regular_polygon(Context& ctx) {
  ShapeState& s = ctx.get<ShapeState>();
  // The remembered count is the suggested answer, so it is first brought into the range the
  // question allows.
  s.regular_sides = ask_number(ctx, "~polym", std::clamp(s.regular_sides, 3, 25), 3, 25);
  const int n = s.regular_sides;
  Point centre;
  for (;;) {
    entry::message(ctx, {"~polyj"});
    const int region = entry::press(ctx);
    if (region == kPad) {
      centre = entry::press_point(ctx);
      break;
    }
    // Done takes the previous centre or, the first time, the middle of the screen.
    if (region == kPrompt && entry::press_line(ctx) == kDone) {
      const Pixels& px = ctx.get<Pixels>();
      centre = s.regular_centre.value_or(Point{px.screen.width / 2, px.screen.height / 2});
      break;
    }
  }
  feedback(ctx);
  s.regular_centre = centre;
  PointList list;
  list.closed = true;
  const auto band = [&](Context& c, Point first) {
    PointList l{regular_vertices(c, centre, first, n), true};
    std::vector<Point> points;
    for (std::size_t i = 0; i < l.points.size(); ++i) {
      const Point a = l.points[i];
      const Point b = l.points[(i + 1) % l.points.size()];
      add_line(points, a.x, a.y, b.x, b.y);
    }
    s.band.show(c, std::move(points), kBandWhite);
  };
  // With no motion or back set here, the outer entry's hooks stay silent until this one returns.
  entry::Actions actions(ctx, [&s](Context& c) { s.band.erase(c); });
  for (;;) {
    entry::message(ctx, {"~polyk"});
    const Point first = lifted_position(ctx, band);
    list.points = regular_vertices(ctx, centre, first, n);
    // Needed in playback, where lifted_position() draws nothing.
    band(ctx, first);
    entry::message(ctx, {"~polyl"});
    int region = entry::press(ctx);
    while (region != kPad && region != kPrompt) region = entry::press(ctx);
    feedback(ctx);
    // The Done line goes round again to place the first corner anew; a pad press or another prompt
    // line accepts the figure.
    if (!(region == kPrompt && entry::press_line(ctx) == kDone)) break;
  }
  s.band.erase(ctx);
  return list;
}

bool enter_polygon(Context& ctx) {
  const bool closed = PointEntry(ctx, false, {}).run();
  ++ctx.get<ShapeState>().polygon_generation;
  return closed;
}

// A live curve is recorded as one *nspl tag with its finished points, not as the presses that made
// it; playback reads that tag and skips the interaction.
bool enter_curve(Context& ctx, std::string_view code) {
  ShapeState& s = ctx.get<ShapeState>();
  if (script_mode(ctx) == kPlayback) {
    // Scripts recorded with the presses and the tension ahead of the curve
    // still play: those tags are passed over.
    std::string tag;
    for (;;) {
      if (esc_pressed(ctx)) escape(ctx);
      tag = next_tag(ctx);
      if (tag == "*phit") {
        // The numbers after a skipped tag must be consumed too, seven for *phit and one for *nr,
        // or they would be read as the next tag.
        for (int i = 0; i < 7; ++i) read_tag_int(ctx);
      } else if (tag == "*nr") {
        read_tag_int(ctx);
      } else if (tag != "*back") {
        break;
      }
    }
    if (tag != "*nspl") script_error(ctx);
    const int n = read_tag_int(ctx);
    const bool closed = read_tag_int(ctx) != 0;
    const int tension = read_tag_int(ctx);
    // The same least counts as in finish(), checked before the count drives the loop below.
    if (n < (closed ? 3 : 2) || n > kMostPoints || tension < 0 || tension > 100) script_error(ctx);
    CurveFigure c;
    c.list.closed = closed;
    c.tension = tension;
    for (int i = 0; i < n; ++i) {
      const int x = read_tag_short(ctx);
      const int y = read_tag_short(ctx);
      c.list.points.push_back(Point{x, y});
    }
    s.curve = c;
    s.last_curve = c;
    return closed;
  }
  bool closed = false;
  {
    // The block ends the muting before the *nspl tag is written; without it the tag would be muted
    // as well.
    MutedRecording quiet(ctx.get<ScriptState>());
    closed = PointEntry(ctx, true, code).run();
  }
  const CurveFigure& c = s.curve;
  // Count, closed flag and tension, in the order playback reads them: a closed curve of four
  // points at tension 50 starts "*nspl 4 1 50".
  record_printf(ctx, "\n*nspl %d %d %d\n", static_cast<int>(c.list.points.size()), c.list.closed ? 1 : 0,
                c.tension);
  for (const Point& p : c.list.points) record_printf(ctx, "%d %d ", p.x, p.y);
  return closed;
}

// Afterwards state 0 has no last figure to recall and a cancel has none to restore. The remembered
// side count and centre stay.
void release_shape_memory(Context& ctx) {
  ShapeState& s = ctx.get<ShapeState>();
  s.last_polygon.reset();
  s.last_curve.reset();
  s.polygon = PointList{};
  s.curve = CurveFigure{};
}

}  // namespace pictra
