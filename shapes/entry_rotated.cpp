// The rotated box entry: a box turned, sized and moved by its handles.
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
using i64 = std::int64_t;

// Half the width of a corner's square, and the arm of the centre cross.
constexpr int kHandleArm = 2;
constexpr int kStub = 2;  // a side pushed to nothing keeps this length


// The corners from P0, the sides and the angle: widths run along (cos,
// sin) in corrected units, heights along (-sin, cos).
void place(Context& ctx, RotatedBox& b, Point p0) {
  const Aspect a = aspect(ctx);
  // Sine and cosine are kept in the box for project(), so any change of angle must be followed by
  // place().
  b.sine = isin_degrees(b.angle);
  b.cosine = isin_degrees(90 - b.angle);
  // At 90 degrees a width of 100 gives the offset (0,100) and a height of 50 gives (-50,0) in
  // corrected units; x is then turned back into pixels.
  const auto at = [&](int w, int h) {
    const int u = scale(w, b.cosine, 32000) - scale(h, b.sine, 32000);
    const int v = scale(w, b.sine, 32000) + scale(h, b.cosine, 32000);
    return Point{p0.x + aspect_x(u, a.x, a.y), p0.y + v};
  };
  b.p[0] = p0;
  b.p[1] = at(b.width, 0);
  b.p[2] = at(b.width, b.height);
  b.p[3] = at(0, b.height);
}

// A pen position against P0 or another corner, on the box's axes.
struct Axes {
  int along_width;
  int along_height;
};
// The reverse of the turn in place(): at 90 degrees the offset (0,100) gives 100 along the width
// and 0 along the height. Results are signed, negative on the far side of `from`.
Axes project(Context& ctx, const RotatedBox& b, Point from, Point p) {
  const Aspect a = aspect(ctx);
  const i64 u = scale(p.x - from.x, a.y, a.x);
  const i64 v = p.y - from.y;
  return Axes{static_cast<int>(scale_wide(u * b.cosine + v * b.sine, 1, 32000)),
              static_cast<int>(scale_wide(v * b.cosine - u * b.sine, 1, 32000))};
}

// Opposite corners share their midpoint with the box at any angle, so two corners are enough.
Point centre_of(const RotatedBox& b) { return Point{(b.p[0].x + b.p[2].x) / 2, (b.p[0].y + b.p[2].y) / 2}; }

void band(Context& ctx, const RotatedBox& b) {
  std::vector<Point> points;
  for (int i = 0; i < 4; ++i) {
    const Point a = b.p[static_cast<std::size_t>(i)];
    const Point c = b.p[static_cast<std::size_t>((i + 1) % 4)];
    add_line(points, a.x, a.y, c.x, c.y);
    add_rectangle(points, a.x - kHandleArm, a.y - kHandleArm, a.x + kHandleArm, a.y + kHandleArm);
  }
  const Point c = centre_of(b);
  add_cross(points, c.x, c.y, kHandleArm);
  ctx.get<ShapeState>().band.show(ctx, std::move(points), kGuideGrey);
}

// kRotate is corner P1. Side i runs from corner i to corner i + 1, with side 3 returning to P0.
enum Grip { kNothing, kMove, kCorner0, kRotate, kCorner2, kCorner3, kSide0, kSide1, kSide2, kSide3 };

// The centre is tried first, then corners, then sides, which decides the grip on a box so small
// that they overlap. The reach grows with the screen: 16 pixels at a width of 1024.
Grip classify(Context& ctx, const RotatedBox& b, Point p) {
  const int t = ctx.get<Pixels>().screen.width / 64;
  const Point c = centre_of(b);
  if (entry::near(p.x, p.y, c.x, c.y, t)) return kMove;
  static constexpr Grip kCorners[] = {kCorner0, kRotate, kCorner2, kCorner3};
  for (int i = 0; i < 4; ++i) {
    const Point q = b.p[static_cast<std::size_t>(i)];
    if (entry::near(p.x, p.y, q.x, q.y, t)) return kCorners[i];
  }
  static constexpr Grip kSides[] = {kSide0, kSide1, kSide2, kSide3};
  for (int i = 0; i < 4; ++i) {
    const Point a = b.p[static_cast<std::size_t>(i)];
    const Point e = b.p[static_cast<std::size_t>((i + 1) % 4)];
    // The middle part of the side: between its quarter points.
    for (int k = 1; k <= 3; ++k) {
      // For a side from 0 to 100 these are 25, 50 and 75, which leaves the ends to the corner
      // grips.
      const Point m{a.x + (e.x - a.x) * k / 4, a.y + (e.y - a.y) * k / 4};
      if (entry::near(p.x, p.y, m.x, m.y, t)) return kSides[i];
    }
  }
  return kNothing;
}

int side(int v) { return std::max(v, kStub); }

// Places the resized box so that its corner k stays at `fixed`.
void place_keeping(Context& ctx, RotatedBox& b, std::size_t k, Point fixed) {
  // A trial copy placed at the origin shows how far corner k lies from P0, and P0 is then set back
  // by that much. At angle 0 with width 80, corner 1 lies at (80,0), so holding it at (200,100)
  // puts P0 at (120,100).
  RotatedBox at = b;
  place(ctx, at, Point{0, 0});
  place(ctx, b, Point{fixed.x - at.p[k].x, fixed.y - at.p[k].y});
}

// Works on its own copy, so the same call serves the preview during motion and the final press. An
// unknown grip returns the box unchanged.
RotatedBox dragged(Context& ctx, RotatedBox b, Grip g, Point p) {
  switch (g) {
    case kMove: {
      const Point c = centre_of(b);
      place(ctx, b, Point{b.p[0].x + p.x - c.x, b.p[0].y + p.y - c.y});
      break;
    }
    case kCorner0:
      // The whole box moves with P0; its sides and angle stay.
      place(ctx, b, p);
      break;
    case kRotate: {
      const Aspect a = aspect(ctx);
      // P0 is the pivot and the width is kept, so P1 turns towards the pen without having to reach
      // it. The x distance is corrected as in project(), so the angle suits place().
      b.angle = iatan_degrees_from_last(ctx, scale(p.x - b.p[0].x, a.y, a.x), p.y - b.p[0].y);
      place(ctx, b, b.p[0]);
      break;
    }
    case kCorner2: {
      const Axes ax = project(ctx, b, b.p[0], p);
      // A pen dragged back past P0 projects to a negative length, which side() raises to the stub
      // instead of turning the box inside out.
      b.width = side(ax.along_width);
      b.height = side(ax.along_height);
      place(ctx, b, b.p[0]);
      break;
    }
    case kCorner3: {
      // P1 stays: the width grows leftward from it, the height upward.
      const Point p1 = b.p[1];
      const Axes ax = project(ctx, b, p1, p);
      // Seen from P1 the box extends against the width axis, so the sign is turned: a projection
      // of -80 is a width of 80.
      b.width = side(-ax.along_width);
      b.height = side(ax.along_height);
      place_keeping(ctx, b, 1, p1);
      break;
    }
    case kSide0: {
      const Point p3 = b.p[3];
      const Axes ax = project(ctx, b, p3, p);
      // Side 0 lies at minus the height from P3. Holding P3 keeps the opposite side in place while
      // this one moves.
      b.height = side(-ax.along_height);
      place_keeping(ctx, b, 3, p3);
      break;
    }
    case kSide1:
      // Sides 1 and 2 lie opposite P0, so P0 can stay and no other corner has to be held.
      b.width = side(project(ctx, b, b.p[0], p).along_width);
      place(ctx, b, b.p[0]);
      break;
    case kSide2:
      b.height = side(project(ctx, b, b.p[0], p).along_height);
      place(ctx, b, b.p[0]);
      break;
    case kSide3: {
      const Point p1 = b.p[1];
      const Axes ax = project(ctx, b, p1, p);
      b.width = side(-ax.along_width);
      // Side 3 contains P0, so P0 must move; holding P1 keeps side 1 where it is.
      place_keeping(ctx, b, 1, p1);
      break;
    }
    default:
      break;
  }
  return b;
}

void show_readout(Context& ctx, const RotatedBox& b, Grip g) {
  if (g == kRotate) {
    entry::readout(ctx, "~qboxc", "Angle %d", {b.angle});
  } else {
    entry::readout(ctx, "~qboxb", "Height %d  width %d  angle %d", {b.height, b.width, b.angle});
  }
}

}  // namespace

RotatedBox enter_rotated_box(Context& ctx) {
  ShapeState& s = ctx.get<ShapeState>();
  // Without a current box, an upright one is entered first and becomes the start. Later calls go
  // on with the stored box.
  if (!s.rotated_current) {
    const BoxFigure box = enter_box(ctx);
    const Aspect a = aspect(ctx);
    RotatedBox b;
    // Widths are held in corrected units, as place() expects, while heights are plain pixels.
    b.width = scale(box.x2 - box.x1, a.y, a.x);
    b.height = box.y2 - box.y1;
    b.angle = 0;
    place(ctx, b, Point{box.x1, box.y1});
    s.rotated = b;
    s.rotated_current = true;
  }
  // Copied after any first box is stored, so a cancel returns to the state in which handle editing
  // began.
  const RotatedBox before = s.rotated;
  Grip grip = kNothing;
  entry::Actions actions(ctx, [&s, before](Context& c) {
    s.band.erase(c);
    s.rotated = before;
  });
  actions.motion([&](Context& c) {
    if (grip == kNothing) return;
    // Each preview starts from the stored box rather than from the previous preview, so rounding
    // does not build up as the pen moves.
    const RotatedBox b = dragged(c, s.rotated, grip, entry::pen_point(c));
    band(c, b);
    show_readout(c, b, grip);
  });
  actions.back([&](Context& c) {
    // The stored box has not changed since the grip was taken, so redrawing it undoes the drag.
    grip = kNothing;
    band(c, s.rotated);
  });
  band(ctx, s.rotated);
  for (;;) {
    entry::message(ctx, {"~boxi"});
    show_readout(ctx, s.rotated, kNothing);
    const int region = entry::press(ctx);
    if (region != kPad && region != kPrompt) continue;
    feedback(ctx);
    const Point p = entry::press_point(ctx);
    // The second press of a pair: on the pad it stores the dragged box, on the prompt it leaves
    // the box as it was. Either way the grip is let go.
    if (grip != kNothing) {
      if (region == kPad) {
        s.rotated = dragged(ctx, s.rotated, grip, p);
        band(ctx, s.rotated);
      }
      grip = kNothing;
      continue;
    }
    if (region == kPrompt) {
      if (entry::press_line(ctx) == 7) break;
      continue;
    }
    // A press that misses every handle leaves kNothing, so the next press chooses again.
    grip = classify(ctx, s.rotated, p);
  }
  s.band.erase(ctx);
  entry::done(ctx);
  return s.rotated;
}

}  // namespace pictra
