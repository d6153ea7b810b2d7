// The line entry and the arc entry.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "display/pixels.hpp"
#include "outline/trig.hpp"
#include "shapes/entry.hpp"
#include "shapes/entry_support.hpp"

namespace pictra {

namespace {

using entry::kPad;
using entry::kPrompt;
using i64 = std::int64_t;

void line_band(Context& ctx, const LineFigure& l) {
  std::vector<Point> points;
  add_line(points, l.x1, l.y1, l.x2, l.y2);
  ctx.get<ShapeState>().band.show(ctx, std::move(points), kBandWhite);
}

// The arc's construction in corrected units (x scaled by aspy / aspx).
struct Corrected {
  i64 x;
  i64 y;
};

// Circles are round only in corrected units, so the geometry is done there and the centre
// converted back. With x = 2 and y = 1, column 100 becomes 50 and back() returns 100; rows are
// unchanged.
struct ArcAspect {
  int x;
  int y;
  Corrected to(Point p) const { return Corrected{scale_wide(p.x, y, x), p.y}; }
  Point back(i64 u, i64 v) const { return Point{static_cast<int>(scale_wide(u, x, y)), static_cast<int>(v)}; }
};

ArcAspect arc_aspect(Context& ctx) {
  const entry::Aspect a = entry::aspect(ctx);
  return ArcAspect{a.x, a.y};
}

// Positive when b points to the left of a, with y counted upwards.
i64 cross(Corrected a, Corrected b) { return a.x * b.y - a.y * b.x; }

// Sets the arc's centre, radius and direction from its start, end and
// third point by the construction mode.
void construct(Context& ctx, ArcFigure& arc, int mode, int offset) {
  // Mode 1 uses the given centre offset, 2 the bulge, 4 the direction of the previous figure, and
  // anything else three points. Mode 2 also stores its offset in the ShapeState, even for a
  // preview, and mode 1 then works from it.
  ShapeState& s = ctx.get<ShapeState>();
  const ArcAspect asp = arc_aspect(ctx);
  const Corrected S = asp.to(arc.start);
  const Corrected E = asp.to(arc.end);
  const Corrected T = asp.to(arc.third);
  const Corrected chord{E.x - S.x, E.y - S.y};
  const i64 chord2 = chord.x * chord.x + chord.y * chord.y;
  const i64 len = hypotenuse(static_cast<int>(std::clamp<i64>(chord.x, -40000, 40000)),
                             static_cast<int>(std::clamp<i64>(chord.y, -40000, 40000)));
  const Corrected mid{(S.x + E.x) / 2, (S.y + E.y) / 2};
  // The unit normal to the chord's left, times len.
  const Corrected normal{-chord.y, chord.x};
  // The chord's length times the third point's distance from it, positive when that point lies to
  // the left.
  const i64 side = cross(chord, Corrected{T.x - S.x, T.y - S.y});
  arc.straight = false;
  Corrected C{};
  bool have_centre = false;
  // Start and end coincide, so there is no chord to build on and no length to divide by.
  if (len == 0) {
    arc.straight = true;
  } else if (mode == 2 || mode == 1) {
    i64 h = 0;  // the centre's signed distance from the chord's middle, leftward
    if (mode == 2) {
      // The bulge: the pen's distance from the chord; radius = (chord^2 / 4
      // + bulge^2) / (2 bulge), in 64 bits.
      const i64 bulge = std::abs(side) / len;
      // The third point lies on the chord, or within one unit of it; the radius formula would
      // divide by zero.
      if (bulge == 0) {
        arc.straight = true;
      } else {
        // A chord of 80 and a bulge of 20 give (1600 + 400) / 40 = 50, so the centre lies 30 from
        // the chord. A bulge of 80 also gives r = 50, but r - bulge is -30, which puts the centre
        // on the bulge's own side, as an arc larger than a half circle needs.
        const i64 r = (chord2 / 4 + bulge * bulge) / (2 * bulge);
        // The centre lies away from the bulge's side by r - bulge.
        h = side > 0 ? -(r - bulge) : (r - bulge);
        s.arc_offset = static_cast<int>(std::clamp<i64>(h, -32000, 32000));
      }
    } else {
      h = offset;
    }
    if (!arc.straight) {
      // The normal is as long as the chord, so scaling by h / len gives a step of h units. For the
      // chord (80, 0) and h = -30 the step is (0, -30).
      C = Corrected{mid.x + scale_wide(normal.x, h, len), mid.y + scale_wide(normal.y, h, len)};
      have_centre = true;
    }
  } else if (mode == 4) {
    // Going on from the last arc or line: the centre lies on the normal to
    // the last direction at the start.
    Corrected dir{1, 0};
    // The direction of travel at the end of the last arc is its radius there turned a quarter,
    // reversed for a clockwise arc. With no last arc, or a straight one, the last line's direction
    // serves.
    if (s.last_arc && !s.last_arc->straight) {
      const Corrected c0 = asp.to(s.last_arc->centre);
      const Corrected e0 = asp.to(s.last_arc->end);
      dir = Corrected{-(e0.y - c0.y) * s.last_arc->direction, (e0.x - c0.x) * s.last_arc->direction};
    } else {
      const Corrected a = asp.to(Point{s.last_line.x1, s.last_line.y1});
      const Corrected b = asp.to(Point{s.last_line.x2, s.last_line.y2});
      dir = Corrected{b.x - a.x, b.y - a.y};
    }
    const Corrected n{-dir.y, dir.x};
    // The centre is S + t * n, equally far from S and E, which gives t = chord2 / den. Starting
    // along (1, 0) towards an end 30 right and 30 up: 1800 / 60 = 30, so the centre is 30 above
    // the start. A zero den means the end lies on the line of travel, or there is no direction at
    // all.
    const i64 den = 2 * (chord.x * n.x + chord.y * n.y);
    if (den == 0 || (n.x == 0 && n.y == 0)) {
      arc.straight = true;
    } else {
      C = Corrected{S.x + scale_wide(n.x, chord2, den), S.y + scale_wide(n.y, chord2, den)};
      have_centre = true;
      const Corrected toS{S.x - C.x, S.y - C.y};
      const Corrected ccw{-toS.y, toS.x};
      // Picks the way round that leaves the start along dir instead of against it. The third point
      // plays no part in this mode.
      arc.direction = ccw.x * dir.x + ccw.y * dir.y >= 0 ? 1 : -1;
    }
  } else {
    // Through three points: where the perpendicular bisectors meet.
    const Corrected a{T.x - S.x, T.y - S.y};
    // Zero when the three points are in line and no circle passes through them.
    const i64 d = 2 * cross(chord, a);
    if (d == 0) {
      arc.straight = true;
    } else {
      const i64 b2 = chord2;
      const i64 a2 = a.x * a.x + a.y * a.y;
      // For S (0, 0), E (8, 0) and T (0, 6), d is 96 and the centre comes to (384 / 96, 288 / 96)
      // = (4, 3), which is 5 from each point.
      C = Corrected{S.x + scale_wide(a.y * b2 - chord.y * a2, 1, d), S.y + scale_wide(chord.x * a2 - a.x * b2, 1, d)};
      have_centre = true;
    }
  }
  if (!have_centre) {
    // A straight arc still gets a defined centre, the chord's middle, while its direction stays as
    // it was.
    arc.radius = 0;
    arc.centre = Point{(arc.start.x + arc.end.x) / 2, (arc.start.y + arc.end.y) / 2};
    return;
  }
  // Measured from the rounded centre back to the start, so that radius and centre agree at that
  // end.
  const i64 dx = S.x - C.x;
  const i64 dy = S.y - C.y;
  const i64 r2 = dx * dx + dy * dy;
  arc.radius = static_cast<int>(std::min<i64>(isqrt(r2), 32767));
  arc.centre = asp.back(C.x, C.y);
  // The arc counter-clockwise from S to E is the part of the circle right
  // of the chord S -> E, so the third point's side gives the direction.
  if (mode != 4) arc.direction = side > 0 ? -1 : 1;
}

std::vector<Point> arc_points(Context& ctx, const ArcFigure& arc) {
  std::vector<Point> points;
  // A very flat arc is drawn as its chord, though the figure keeps its radius and is not marked
  // straight.
  if (arc.straight || arc.radius > 1000) {
    add_line(points, arc.start.x, arc.start.y, arc.end.x, arc.end.y);
    return points;
  }
  const ArcAspect asp = arc_aspect(ctx);
  return trace_arc(arc.start, arc.end, arc.centre, arc.radius, arc.direction, asp.x, asp.y);
}

}  // namespace

LineFigure enter_line(Context& ctx, std::string_view code) {
  ShapeState& s = ctx.get<ShapeState>();
  // An empty code falls back to the default, as message() overwrites the last character and needs
  // one to be there. With "~linea", state 2 gives "~linec".
  std::string base(code.empty() ? std::string_view("~linea") : code);
  const auto message = [base](int state) {
    std::string m = base;
    m.back() = static_cast<char>('a' + state);
    return m;
  };
  // 0 waits for the first end, 1 for the second, 2 holds a defined line and 3 moves its first end.
  // Only state 2 can accept.
  int state = 0;
  s.line = s.last_line;
  entry::Actions actions(ctx, [&s](Context& c) {
    s.band.erase(c);
    s.line = s.last_line;
  });
  actions.motion([&](Context& c) {
    const Point p = entry::pen_point(c);
    // Previews are built from the stored end and the pen without being stored, so s.line changes
    // on presses alone.
    if (state == 1) line_band(c, LineFigure{s.line.x1, s.line.y1, p.x, p.y});
    if (state == 3) line_band(c, LineFigure{p.x, p.y, s.line.x2, s.line.y2});
  });
  actions.back([&](Context& c) {
    s.band.erase(c);
    state = 0;
    entry::message(c, {message(state)});
  });
  for (;;) {
    entry::message(ctx, {message(state)});
    const int region = entry::press(ctx);
    if (region != kPad && region != kPrompt) continue;
    const Point p = entry::press_point(ctx);
    const int line = entry::press_line(ctx);
    const bool pad = region == kPad;
    feedback(ctx);
    if (state == 0) {
      if (pad) {
        s.line = LineFigure{p.x, p.y, p.x, p.y};
        state = 1;
        line_band(ctx, s.line);
      } else if (line == 3 || line == 4) {
        s.line = s.last_line;
        state = 2;
        line_band(ctx, s.line);
      }
    } else if (state == 1) {
      if (!pad) continue;
      s.line.x2 = p.x;
      s.line.y2 = p.y;
      state = 2;
      line_band(ctx, s.line);
    } else if (state == 3) {
      if (!pad) continue;
      s.line.x1 = p.x;
      s.line.y1 = p.y;
      state = 2;
      line_band(ctx, s.line);
    } else if (pad && entry::near(p.x, p.y, s.line.x1, s.line.y1)) {
      // Only the first end can be picked up. Any other handled press, in the picture or the prompt
      // box, takes the line.
      state = 3;
    } else {
      break;
    }
  }
  s.band.erase(ctx);
  entry::done(ctx);
  s.last_line = s.line;
  return s.line;
}

ArcFigure enter_arc(Context& ctx) {
  ShapeState& s = ctx.get<ShapeState>();
  enum { kStart, kEnd, kShape, kDefined, kMoveStart, kMoveEnd } state = kStart;
  // The working figure; ShapeState::arc is left alone until the arc is accepted.
  ArcFigure arc;
  const auto band = [&](Context& c, const ArcFigure& a) {
    s.band.show(c, arc_points(c, a), kBandWhite);
  };
  // Rebuilds the whole arc with one point replaced by the pen. Motion uses it for the band and a
  // press for the result, so the two agree.
  const auto live = [&](Context& c, Point p) {
    ArcFigure a = arc;
    if (state == kShape) a.third = p;
    if (state == kMoveStart) a.start = p;
    if (state == kMoveEnd) a.end = p;
    construct(c, a, s.arc_mode, s.arc_offset);
    return a;
  };
  entry::Actions actions(ctx, [&s](Context& c) {
    s.band.erase(c);
    if (s.last_arc) s.arc = *s.last_arc;
  });
  actions.motion([&](Context& c) {
    const Point p = entry::pen_point(c);
    if (state == kEnd) {
      // With no third point yet there is no curve to show, so the chord stands in for it.
      std::vector<Point> points;
      add_line(points, arc.start.x, arc.start.y, p.x, p.y);
      s.band.show(c, std::move(points), kBandWhite);
    } else if (state == kShape || state == kMoveStart || state == kMoveEnd) {
      band(c, live(c, p));
    }
  });
  actions.back([&](Context& c) {
    s.band.erase(c);
    state = kStart;
    entry::message(c, {"~getarc"});
  });
  for (;;) {
    const char* code = state == kShape ? "~getarca" : state == kMoveStart ? "~getarcb"
                       : state == kMoveEnd ? "~getarcd" : "~getarc";
    entry::message(ctx, {code});
    const int region = entry::press(ctx);
    if (region != kPad && region != kPrompt) continue;
    const Point p = entry::press_point(ctx);
    const int line = entry::press_line(ctx);
    feedback(ctx);
    if (region == kPrompt) {
      // The one way to accept an arc, and only once it is defined; presses in the picture go on
      // editing.
      if (line == 7 && state == kDefined) break;
      const int mode = line == 4 ? 1 : line == 3 ? 2 : line == 5 ? 3 : line == 6 ? 4 : 0;
      if (mode != 0) {
        // Kept in the ShapeState, so the mode also holds for the next arc. A defined arc is
        // rebuilt at once from the same three points; in the other states the new mode applies
        // from the next construct().
        s.arc_mode = mode;
        if (state == kDefined) {
          construct(ctx, arc, s.arc_mode, s.arc_offset);
          band(ctx, arc);
        }
      }
      continue;
    }
    switch (state) {
      case kStart:
        arc.start = arc.end = arc.third = p;
        state = kEnd;
        break;
      case kEnd:
        arc.end = p;
        arc.third = p;
        state = kShape;
        break;
      case kShape:
      case kMoveStart:
      case kMoveEnd:
        // Taken while the state still says which point the pen is moving.
        arc = live(ctx, p);
        state = kDefined;
        band(ctx, arc);
        break;
      case kDefined: {
        // The ends are tried first because they are also points of the arc. A press elsewhere on
        // the arc reshapes it through the third point, and a press off it changes nothing.
        if (entry::near(p.x, p.y, arc.start.x, arc.start.y)) {
          state = kMoveStart;
        } else if (entry::near(p.x, p.y, arc.end.x, arc.end.y)) {
          state = kMoveEnd;
        } else {
          for (const Point& q : arc_points(ctx, arc)) {
            if (entry::near(p.x, p.y, q.x, q.y)) {
              state = kShape;
              break;
            }
          }
        }
        break;
      }
    }
  }
  s.band.erase(ctx);
  entry::done(ctx);
  s.arc = arc;
  s.last_arc = arc;
  return arc;
}

}  // namespace pictra
