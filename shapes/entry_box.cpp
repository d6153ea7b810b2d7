// The box entry and the box move.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "display/pixels.hpp"
#include "shapes/entry.hpp"
#include "shapes/entry_support.hpp"

namespace pictra {

namespace {

using entry::kPad;
using entry::kPrompt;

// The message codes by state (rows) and message set (columns); an empty
// code falls back to the default set's.
constexpr std::array<std::array<const char*, 4>, 8> kBoxMessages = {{
    {"~boxa", "~boxp", "~boxq", "~boxab"},
    {"~boxb", "~boxf", "~boxr", "~boxb"},
    {"~boxc", "~boxo", "~boxs", "~boxac"},
    {"~boxd", "", "~boxt", "~boxd"},
    {"~boxe", "~boxe", "~boxe", "~boxe"},
    {"~boxf", "~boxf", "~boxf", "~boxf"},
    {"~boxn", "", "", "~boxg"},
    {"~boxm", "", "", "~boxh"},
}};

// An empty cell takes the first column instead: kGrowing with BoxMessages::kTape gives "~boxd".
const char* box_message(int state, BoxMessages set) {
  const auto& row = kBoxMessages[static_cast<std::size_t>(state)];
  const char* code = row[static_cast<std::size_t>(set)];
  return code[0] != '\0' ? code : row[0];
}

// The values are row numbers of kBoxMessages, so a new or moved state needs its row there changed
// to match.
enum State {
  kCorner = 0,
  kSecondCorner = 1,
  kCentre = 2,
  kGrowing = 3,
  kDefined = 4,
  kMoving = 5,
  kSquare = 6,
  kProportional = 7,
};

// Held apart from the state, because kSquare and kProportional both pass into kSecondCorner at the
// first press and live() must still know which shape to keep.
enum Constraint { kFree, kSquareBox, kPictureProportions };

// Zero counts as positive, so a drag with no sideways part still gets its width, to the right,
// when constrain() widens it.
int sign_of(int v) { return v < 0 ? -1 : 1; }

// A box limited to `limit` (0: no limit) keeps each delta within `bound`.
int limited(int d, int limit, int bound) { return limit > 0 ? std::clamp(d, -bound, bound) : d; }

// The centre of the box's corners, which keep the order of the drag.
BoxFigure with_centre(BoxFigure b) {
  const BoxFigure o = ordered_box(b);
  b.cx = o.cx;
  b.cy = o.cy;
  return b;
}

// One run of the entry as a state machine: state_ decides which message stands, what a press means
// and how live() builds a box from the pen. Presses change s_.box; pen motion just draws what
// live() returns, so the box a step began with stays intact until a press ends the step.
class BoxEntry {
 public:
  BoxEntry(Context& ctx, BoxMessages set, int limit)
      : ctx_(ctx), s_(ctx.get<ShapeState>()), set_(set), limit_(limit) {}

  BoxFigure run() {
    s_.box = s_.last_box;
    entry::Actions actions(ctx_, [this](Context& c) {
      s_.band.erase(c);
      s_.box = s_.last_box;
    });
    actions.motion([this](Context& c) { follow(c); });
    actions.back([this](Context& c) {
      s_.band.erase(c);
      state_ = kCorner;
      constraint_ = kFree;
      entry::message(c, {box_message(state_, set_)});
    });
    for (;;) {
      entry::message(ctx_, {box_message(state_, set_)});
      // The press that defined the box drew its band without numbers, so the size is shown here.
      if (state_ == kDefined) show_box_readout(s_.box);
      const int region = entry::press(ctx_);
      if (region != kPad && region != kPrompt) continue;
      if (handle(region, entry::press_point(ctx_), entry::press_line(ctx_))) break;
      feedback(ctx_);
    }
    s_.band.erase(ctx_);
    entry::done(ctx_);
    // Until here the corners may still be in the order of the drag. The last box is replaced on
    // acceptance alone, which is why the cancel action can restore from it after an escape.
    s_.box = ordered_box(s_.box);
    s_.last_box = s_.box;
    return s_.box;
  }

 private:
  // The box the pen would give in the present state.
  BoxFigure live(Point p) const {
    // Works on a copy. follow() and handle() both come through here, so the band on show and the
    // box a press takes obey the same rules.
    BoxFigure b = s_.box;
    switch (state_) {
      case kSecondCorner: {
        int dx = p.x - b.x1;
        int dy = p.y - b.y1;
        constrain(dx, dy);
        // With a limit of 20, a pen 35 columns left of the first corner gives x2 = x1 - 20.
        b.x2 = b.x1 + limited(dx, limit_, limit_);
        b.y2 = b.y1 + limited(dy, limit_, limit_);
        break;
      }
      case kGrowing: {
        // Half the limit on either side keeps x2 - x1 within the whole of it: a limit of 16 allows
        // 8 columns each way from the centre.
        const int hx = limited(std::abs(p.x - b.cx), limit_, limit_ / 2);
        const int hy = limited(std::abs(p.y - b.cy), limit_, limit_ / 2);
        b.x1 = b.cx - hx;
        b.x2 = b.cx + hx;
        b.y1 = b.cy - hy;
        b.y2 = b.cy + hy;
        break;
      }
      case kMoving: {
        const int dx = p.x - b.cx;
        const int dy = p.y - b.cy;
        b.x1 += dx;
        b.x2 += dx;
        b.y1 += dy;
        b.y2 += dy;
        break;
      }
      default:
        break;
    }
    return with_centre(b);
  }

  // Square: the smaller of |dx| and the aspect-scaled |dy| follows the
  // larger. Picture proportions: width : height = picture width : height.
  void constrain(int& dx, int& dy) const {
    const Pixels& px = ctx_.get<Pixels>();
    if (constraint_ == kSquareBox) {
      // The row distance is turned into columns before the two are compared, then the larger is
      // turned back into rows for dy. With square pixels a drag of (-30, 10) becomes (-30, 30);
      // the signs are kept, so the box stays on the pen's side.
      const int cols = std::max(std::abs(dx), std::abs(aspect_x(dy, px.aspx, px.aspy)));
      dx = sign_of(dx) * cols;
      dy = sign_of(dy) * std::abs(aspect_y(cols, px.aspx, px.aspy));
    } else if (constraint_ == kPictureProportions) {
      const int w = px.screen.width - 1;
      const int h = px.screen.height - 1;
      // Compares |dx| / w with |dy| / h by cross-multiplying in 64 bits, which avoids rounding and
      // overflow. For w = 640 and h = 480, a drag of (64, 10) compares 30720 with 6400, so dx
      // leads and dy becomes 48.
      if (static_cast<long long>(std::abs(dx)) * h >= static_cast<long long>(std::abs(dy)) * w) {
        dy = sign_of(dy) * div32(static_cast<std::int64_t>(std::abs(dx)) * h, w);
      } else {
        dx = sign_of(dx) * div32(static_cast<std::int64_t>(std::abs(dy)) * w, h);
      }
    }
  }

  void show_band(const BoxFigure& b) {
    const BoxFigure o = ordered_box(b);
    std::vector<Point> points;
    add_rectangle(points, o.x1, o.y1, o.x2, o.y2);
    // The cross marks the spot to press when a defined box is to be moved.
    add_cross(points, o.cx, o.cy, 2);
    s_.band.show(ctx_, std::move(points), kGuideGrey);
  }

  void show_box_readout(const BoxFigure& b) {
    entry::readout(ctx_, "~qboxb", "Height %d  width %d  angle %d",
                   {drag_extent(b.y1, b.y2), drag_extent(b.x1, b.x2), 0});
  }

  void follow(Context& c) {
    const Point p = entry::pen_point(c);
    switch (state_) {
      case kCorner:
      case kSquare:
      case kProportional:
        // The first call just notes where the pen is. The position readout starts once the pen has
        // left that spot, and a repeated position is not shown again.
        if (moved_ && p == last_pen_) return;
        if (last_pen_seen_ && p != last_pen_) moved_ = true;
        last_pen_ = p;
        last_pen_seen_ = true;
        if (moved_) entry::readout(c, "~qboxa", "X %d  Y %d", {p.x, p.y});
        return;
      case kSecondCorner:
      case kGrowing:
      case kMoving: {
        const BoxFigure b = live(p);
        show_band(b);
        show_box_readout(b);
        return;
      }
      default:
        return;
    }
  }

  void set_box(int x1, int y1, int x2, int y2) {
    // The last box or the whole picture may exceed the limit, so the far corner is pulled in and
    // the first one stays: with a limit of 16, columns 10 to 99 become 10 to 26.
    if (limit_ > 0) {
      x2 = x1 + limited(x2 - x1, limit_, limit_);
      y2 = y1 + limited(y2 - y1, limit_, limit_);
    }
    s_.box = ordered_box(BoxFigure{x1, y1, x2, y2, 0, 0});
  }

  // One handled press; true when it takes the box.
  bool handle(int region, Point p, int line) {
    const bool pad = region == kPad;
    const Pixels& px = ctx_.get<Pixels>();
    switch (state_) {
      case kCorner:
        if (pad) return start_corner(p);
        if (line == 3) state_ = kCentre;
        if (line == 4) defined(s_.last_box);
        if (line == 5) defined(BoxFigure{0, 0, px.screen.width - 1, px.screen.height - 1, 0, 0});
        if (line == 6) state_ = kSquare;
        if (line == 7) state_ = kProportional;
        return false;
      case kSquare:
      case kProportional:
        if (!pad) {
          state_ = kCentre;
          constraint_ = kFree;
          return false;
        }
        // Must come before start_corner(), which overwrites the state this is read from.
        constraint_ = state_ == kSquare ? kSquareBox : kPictureProportions;
        return start_corner(p);
      case kSecondCorner:
      case kGrowing:
      case kMoving:
        if (!pad) return false;
        // live() depends on the state, so the box is taken before the state moves on.
        s_.box = live(p);
        state_ = kDefined;
        show_band(s_.box);
        return false;
      case kCentre:
        if (pad) {
          s_.box.cx = p.x;
          s_.box.cy = p.y;
          grow();
          return false;
        }
        if (line == 3) state_ = kCorner;
        if (line == 4) defined(s_.last_box);
        if (line == 5) {
          s_.box.cx = s_.last_box.cx;
          s_.box.cy = s_.last_box.cy;
          grow();
        }
        return false;
      case kDefined:
        // A press near the centre picks the box up; a press anywhere else, the prompt box
        // included, accepts it.
        if (pad && entry::near(p.x, p.y, s_.box.cx, s_.box.cy)) {
          state_ = kMoving;
          return false;
        }
        return true;
      default:
        return true;
    }
  }

  bool start_corner(Point p) {
    s_.box = BoxFigure{p.x, p.y, p.x, p.y, p.x, p.y};
    state_ = kSecondCorner;
    show_band(s_.box);
    return false;
  }

  void grow() {
    state_ = kGrowing;
    // Collapses the box onto its centre, which the caller must have set. Otherwise the band would
    // show the previous corners until the pen moved.
    s_.box.x1 = s_.box.x2 = s_.box.cx;
    s_.box.y1 = s_.box.y2 = s_.box.cy;
    show_band(s_.box);
  }

  void defined(const BoxFigure& b) {
    set_box(b.x1, b.y1, b.x2, b.y2);
    state_ = kDefined;
    show_band(s_.box);
  }

  Context& ctx_;
  ShapeState& s_;
  BoxMessages set_;
  int limit_;
  int state_ = kCorner;
  Constraint constraint_ = kFree;
  // Holds a real position only once last_pen_seen_ is set.
  Point last_pen_;
  bool last_pen_seen_ = false;
  bool moved_ = false;
};

}  // namespace

// Corners (9, 4) and (2, 7) become (2, 4) and (9, 7) with centre (5, 5), as halves are cut off.
BoxFigure ordered_box(BoxFigure b) {
  if (b.x1 > b.x2) std::swap(b.x1, b.x2);
  if (b.y1 > b.y2) std::swap(b.y1, b.y2);
  b.cx = (b.x1 + b.x2) / 2;
  b.cy = (b.y1 + b.y2) / 2;
  return b;
}

// From 10 to 14 gives 5, from 14 to 10 gives -5. A drag that has not moved gives 1, so the result
// is never 0.
int drag_extent(int from, int to) {
  const int d = to - from;
  return d < 0 ? d - 1 : d + 1;
}

BoxFigure enter_box(Context& ctx, BoxMessages messages) { return BoxEntry(ctx, messages, 0).run(); }

BoxFigure enter_box_limited(Context& ctx, int limit) {
  // A negative limit becomes 0, which means no limit.
  return BoxEntry(ctx, BoxMessages::kDefault, std::max(limit, 0)).run();
}

BoxFigure enter_box_move(Context& ctx, int w, int h, std::string_view message) {
  ShapeState& s = ctx.get<ShapeState>();
  w = std::max(w, 1);
  h = std::max(h, 1);
  auto at = [w, h](Point p) {
    // With an even size the pen sits just below the true middle: w = 4 at column 10 covers 9 to
    // 12, and ordered_box() would find the same centre, 10.
    const int x1 = p.x - (w - 1) / 2;
    const int y1 = p.y - (h - 1) / 2;
    return BoxFigure{x1, y1, x1 + w - 1, y1 + h - 1, p.x, p.y};
  };
  auto band = [&s](Context& c, const BoxFigure& b) {
    std::vector<Point> points;
    add_rectangle(points, b.x1, b.y1, b.x2, b.y2);
    s.band.show(c, std::move(points), kGuideGrey);
  };
  // The last box is not touched by a move, so the cancel action needs its own copy of what stood
  // before.
  const BoxFigure before = s.box;
  entry::Actions actions(ctx, [&s, before](Context& c) {
    s.band.erase(c);
    s.box = before;
  });
  actions.motion([&](Context& c) { band(c, at(entry::pen_point(c))); });
  if (!message.empty()) entry::message(ctx, {message});
  // Draws the box at once; the motion action draws it again only when the pen moves.
  band(ctx, at(entry::pen_point(ctx)));
  while (entry::press(ctx) != kPad) {
  }
  s.band.erase(ctx);
  s.box = at(entry::press_point(ctx));
  feedback(ctx);
  // Without a message the prompt box was not used here, so there is nothing to finish.
  if (!message.empty()) entry::done(ctx);
  return s.box;
}

}  // namespace pictra
