// The circle entry and the two ellipse entries.
#include <algorithm>
#include <cstdlib>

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
using entry::Aspect;
using entry::aspect;


// Columns are scaled to rows first, so the distance is a radius in rows whatever the pixel shape.
// With square pixels, 3 columns and 4 rows away gives 5.
int radius_to(Context& ctx, int cx, int cy, Point p) {
  const Aspect a = aspect(ctx);
  return hypotenuse(scale(p.x - cx, a.y, a.x), p.y - cy);
}

void circle_band(Context& ctx, const CircleFigure& c) {
  const Aspect a = aspect(ctx);
  std::vector<Point> points;
  for (const Point& o : circle_outline(c.r, a.x, a.y)) points.push_back({c.cx + o.x, c.cy + o.y});
  add_cross(points, c.cx, c.cy, 1);
  ctx.get<ShapeState>().band.show(ctx, std::move(points), kGuideGrey);
}

void ellipse_band(Context& ctx, const EllipseFigure& e) {
  ShapeState& s = ctx.get<ShapeState>();
  // A conic the tracker cannot use has no outline, so the old band is taken off rather than left
  // showing a figure that no longer fits the pen.
  if (ellipse_rejected(e.k, e.r)) {
    s.band.erase(ctx);
    return;
  }
  ConicTrace t = trace_conic(e.cx, e.cy, e.ax, e.ay, e.k, e.r);
  s.band.show(ctx, std::move(t.points), kBandWhite);
}

// The half-extents stay 0 until keep_extents() fills them, and the conic may be one that
// ellipse_rejected() refuses.
EllipseFigure make_ellipse(Context& ctx, int cx, int cy, int r, Point axis) {
  const Aspect a = aspect(ctx);
  EllipseFigure e;
  e.cx = cx;
  e.cy = cy;
  e.r = r;
  e.ax = axis.x;
  e.ay = axis.y;
  e.k = ellipse_coefficients(cx, cy, r, axis.x, axis.y, a.x, a.y);
  return e;
}

// The axis point shifts with the centre, so the coefficients still fit and are not worked out
// again. Centre (100, 100) with axis point (100, 130), moved to (150, 90), gets axis point (150,
// 120).
EllipseFigure moved(EllipseFigure e, Point centre) {
  e.ax += centre.x - e.cx;
  e.ay += centre.y - e.cy;
  e.cx = centre.x;
  e.cy = centre.y;
  return e;
}

// The half-extents the tracker reaches, kept with the ellipse for the
// tools that follow it.
void keep_extents(EllipseFigure& e) {
  // A rejected conic is not traced, and its half-extents keep the values they had.
  if (ellipse_rejected(e.k, e.r)) return;
  const ConicTrace t = trace_conic(e.cx, e.cy, e.ax, e.ay, e.k, e.r);
  e.half_width = t.half_width;
  e.half_height = t.half_height;
}

// A state machine whose state_ also indexes the message codes. 2 is the start and waits for a
// centre, 3 for the radius; 0 and 1 wait for the two ends of a diameter; 4 holds a defined circle
// and 5 moves it. The paths through 3, 1 and 5 all end in 4, the one state that can accept.
class CircleEntry {
 public:
  explicit CircleEntry(Context& ctx) : ctx_(ctx), s_(ctx.get<ShapeState>()) {}

  CircleFigure run() {
    s_.circle = s_.last_circle;
    entry::Actions actions(ctx_, [this](Context& c) {
      s_.band.erase(c);
      s_.circle = s_.last_circle;
    });
    actions.motion([this](Context& c) {
      // In the other states no figure hangs on the pen, so the band stays as the last press left
      // it.
      if (state_ == 1 || state_ == 3 || state_ == 5) changed(live(entry::pen_point(c)));
    });
    actions.back([this](Context& c) {
      s_.band.erase(c);
      state_ = 2;
      entry::message(c, {message()});
    });
    for (;;) {
      entry::message(ctx_, {message()});
      // Pen motion no longer updates the numbers once the circle is defined, so they are shown
      // here.
      if (state_ == 4) readout(s_.circle);
      const int region = entry::press(ctx_);
      if (region != kPad && region != kPrompt) continue;
      if (handle(region == kPad, entry::press_point(ctx_), entry::press_line(ctx_))) break;
      feedback(ctx_);
    }
    s_.band.erase(ctx_);
    entry::done(ctx_);
    const Aspect a = aspect(ctx_);
    // The radius is in rows, so the box needs it in columns for its half-width.
    // ShapeState::last_box is left alone.
    const int w = aspect_x(s_.circle.r, a.x, a.y);
    s_.box = BoxFigure{s_.circle.cx - w, s_.circle.cy - s_.circle.r, s_.circle.cx + w, s_.circle.cy + s_.circle.r,
                       s_.circle.cx, s_.circle.cy};
    s_.last_circle = s_.circle;
    return s_.circle;
  }

 private:
  const char* message() const {
    static constexpr const char* kCodes[] = {"~circlec", "~circled", "~circlea",
                                             "~circleb", "~circlee", "~circlef"};
    return kCodes[state_];
  }

  CircleFigure live(Point p) const {
    CircleFigure c = s_.circle;
    if (state_ == 1) {
      // The pen is the far end of the diameter: the centre is the midpoint and the radius runs
      // from there to the pen. With square pixels, ends (10, 20) and (30, 20) give centre (20, 20)
      // and radius 10.
      c.cx = (first_.x + p.x) / 2;
      c.cy = (first_.y + p.y) / 2;
      c.r = radius_to(ctx_, c.cx, c.cy, p);
    } else if (state_ == 3) {
      c.r = radius_to(ctx_, c.cx, c.cy, p);
    } else if (state_ == 5) {
      c.cx = p.x;
      c.cy = p.y;
    }
    return c;
  }

  void readout(const CircleFigure& c) {
    entry::readout(ctx_, "~qcirc", "Centre %d,%d  radius %d", {c.cx, c.cy, c.r});
    if (s_.circle_readout) s_.circle_readout(ctx_);
  }

  void changed(const CircleFigure& c) {
    circle_band(ctx_, c);
    // The circle_readout hook is handed nothing but the context, so the circle under the pen is
    // put into ShapeState::circle while it runs. The stored circle then goes back, because live()
    // builds the next preview from it.
    const CircleFigure keep = s_.circle;
    s_.circle = c;
    readout(c);
    s_.circle = keep;
  }

  // Callers pass live(p) as the argument, so it is worked out under the old state before state_
  // changes here.
  void set(const CircleFigure& c, int state) {
    s_.circle = c;
    state_ = state;
    circle_band(ctx_, c);
  }

  bool handle(bool pad, Point p, int line) {
    switch (state_) {
      case 2:
        if (pad) {
          set(CircleFigure{p.x, p.y, 1}, 3);
        } else if (line == 3) {
          set(CircleFigure{s_.last_circle.cx, s_.last_circle.cy, 1}, 3);
        } else if (line == 4) {
          state_ = 0;
        } else if (line == 6) {
          set(s_.last_circle, 4);
        }
        return false;
      case 3:
        if (pad) {
          set(live(p), 4);
        } else if (line == 2) {
          set(CircleFigure{s_.circle.cx, s_.circle.cy, s_.last_circle.r}, 4);
        }
        return false;
      case 0:
        if (pad) {
          // Kept apart from the circle, whose centre moves to the midpoint during the next step.
          first_ = p;
          set(CircleFigure{p.x, p.y, 1}, 1);
        } else if (line == 2) {
          state_ = 2;
        }
        return false;
      case 1:
      case 5:
        if (pad) set(live(p), 4);
        return false;
      default:  // 4
        // Pressing near the centre picks the circle up; any other handled press accepts it.
        if (pad && entry::near(p.x, p.y, s_.circle.cx, s_.circle.cy)) {
          state_ = 5;
          return false;
        }
        return true;
    }
  }

  Context& ctx_;
  ShapeState& s_;
  int state_ = 2;
  Point first_;
};

}  // namespace

CircleFigure enter_circle(Context& ctx) { return CircleEntry(ctx).run(); }

EllipseFigure enter_ellipse(Context& ctx) {
  ShapeState& s = ctx.get<ShapeState>();
  const CircleFigure c = enter_circle(ctx);
  // An axis point r rows from the centre makes the ellipse start out as the circle just entered.
  // That entry has already stored its own circle and box.
  s.ellipse = make_ellipse(ctx, c.cx, c.cy, c.r, Point{c.cx, c.cy + c.r});
  enum { kAxis, kDefined, kMoving } state = kAxis;
  entry::Actions actions(ctx, [&s](Context& cx) {
    s.band.erase(cx);
    s.ellipse = s.last_ellipse;
  });
  actions.motion([&](Context& cx) {
    const Point p = entry::pen_point(cx);
    if (state == kAxis) ellipse_band(cx, make_ellipse(cx, c.cx, c.cy, c.r, p));
    if (state == kMoving) ellipse_band(cx, moved(s.ellipse, p));
  });
  actions.back([&](Context& cx) {
    state = kAxis;
    entry::message(cx, {"~elipa"});
  });
  const char* code = "~elipa";
  for (;;) {
    entry::message(ctx, {code});
    const int region = entry::press(ctx);
    const Point p = entry::press_point(ctx);
    if (region != kPad && region != kPrompt) continue;
    feedback(ctx);
    if (state == kAxis) {
      if (region != kPad) continue;
      s.ellipse = make_ellipse(ctx, c.cx, c.cy, c.r, p);
      // The state stays at kAxis, so a rejected ellipse cannot be accepted; another message asks
      // for a new axis point.
      if (ellipse_rejected(s.ellipse.k, s.ellipse.r)) {
        s.band.erase(ctx);
        code = "~elipe";
        continue;
      }
      ellipse_band(ctx, s.ellipse);
      state = kDefined;
      code = "~elipf";
    } else if (state == kMoving) {
      if (region != kPad) continue;
      s.ellipse = moved(s.ellipse, p);
      ellipse_band(ctx, s.ellipse);
      state = kDefined;
      code = "~elipf";
    } else if (region != kPad) {
      // A press in the prompt box reopens the second axis, measured against the same circle.
      state = kAxis;
      code = "~elipd";
    } else if (entry::near(p.x, p.y, s.ellipse.cx, s.ellipse.cy, 2)) {
      state = kMoving;
      code = "~elipc";
    } else {
      break;
    }
  }
  s.band.erase(ctx);
  entry::done(ctx);
  // Done before the copy below, so that the last ellipse carries the extents too.
  keep_extents(s.ellipse);
  s.last_ellipse = s.ellipse;
  return s.ellipse;
}

EllipseFigure enter_ellipse_by_axes(Context& ctx) {
  ShapeState& s = ctx.get<ShapeState>();
  int state = 0;
  s.ellipse = s.last_ellipse;
  // The working figure. ShapeState::ellipse is not written again until the entry is accepted.
  EllipseFigure e = s.ellipse;
  const auto live = [&](Context& cx, Point p) {
    if (state == 1) {
      // Radius 1 is the least, even with the pen on the centre.
      CircleFigure c{e.cx, e.cy, std::max(radius_to(cx, e.cx, e.cy, p), 1)};
      return make_ellipse(cx, c.cx, c.cy, c.r, Point{c.cx, c.cy + c.r});
    }
    // Only the pen's vertical distance counts, on either side: with the centre at row 100, a pen
    // at row 70 puts the axis point at row 130.
    if (state == 2) return make_ellipse(cx, e.cx, e.cy, e.r, Point{e.cx, e.cy + std::abs(p.y - e.cy)});
    return moved(e, p);
  };
  entry::Actions actions(ctx, [&s](Context& cx) {
    s.band.erase(cx);
    s.ellipse = s.last_ellipse;
  });
  actions.motion([&](Context& cx) {
    if (state == 0) return;
    const EllipseFigure l = live(cx, entry::pen_point(cx));
    if (state == 1) {
      // While the width is being chosen the figure is still a circle.
      circle_band(cx, CircleFigure{l.cx, l.cy, l.r});
    } else {
      ellipse_band(cx, l);
    }
  });
  actions.back([&](Context& cx) {
    s.band.erase(cx);
    state = 0;
    entry::message(cx, {"~egrada"});
  });
  static constexpr const char* kCodes[] = {"~egrada", "~egradb", "~egradc", "~elipc"};
  for (;;) {
    entry::message(ctx, {kCodes[state]});
    const int region = entry::press(ctx);
    const Point p = entry::press_point(ctx);
    if (region != kPad && region != kPrompt) continue;
    feedback(ctx);
    if (state == 0) {
      if (region != kPad) continue;
      // A figure of radius 1 that holds the centre until the next press gives the width.
      e = make_ellipse(ctx, p.x, p.y, 1, Point{p.x, p.y + 1});
      state = 1;
    } else if (state == 1 || state == 3) {
      if (region != kPad) continue;
      e = live(ctx, p);
      // A finished move returns here as well, so the height follows the pen again afterwards.
      // live() has to run before this change of state.
      state = 2;
      ellipse_band(ctx, e);
    } else if (region == kPad && entry::near(p.x, p.y, e.cx, e.cy)) {
      state = 3;
    } else {
      // A press in the picture sets the height and finishes. One in the prompt box takes the
      // figure as it stands, with the height equal to the radius from the width step.
      if (region == kPad) e = live(ctx, p);
      break;
    }
  }
  s.band.erase(ctx);
  entry::done(ctx);
  keep_extents(e);
  s.ellipse = e;
  s.last_ellipse = e;
  return e;
}

}  // namespace pictra
