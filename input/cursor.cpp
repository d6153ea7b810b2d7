#include "input/cursor.hpp"

#include <algorithm>
#include <cstring>

#include "config/custom_cursor.hpp"
#include "config/settings.hpp"
#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/recovery.hpp"
#include "display/pixels.hpp"

namespace pictra {

namespace {

constexpr int kCrossArm = 5;

void flip(Image& screen, int x, int y) {
  if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return;
  *screen.locate(x, y) ^= kCursorXor;
}

void flip_row(Image& screen, int y, int x1, int x2) {
  if (y < 0 || y >= screen.height) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, screen.width - 1);
  if (x1 > x2) return;
  std::uint32_t* p = screen.locate(x1, y);
  for (int x = x1; x <= x2; ++x) *p++ ^= kCursorXor;
}

// The column without its crossing point, which the row has flipped.
void flip_column(Image& screen, int x, int y1, int y2, int skip) {
  for (int y = y1; y <= y2; ++y) {
    if (y != skip) flip(screen, x, y);
  }
}

// The rows and columns of the screen that the custom cursor covers with its
// hot spot at (x, y), and each row's first cursor column.
struct Cover {
  int left = 0;    // the screen column of the cursor's column 0
  int bottom = 0;  // the screen row of the cursor's row 0
  int x1 = 0;      // the covered screen columns x1 .. x2 - 1
  int x2 = 0;
};

Cover cover(const Image& screen, const CustomCursor& cc, int x, int y) {
  Cover c;
  c.left = x - cc.hot_x;
  c.bottom = y - cc.hot_y;
  c.x1 = std::max(c.left, 0);
  c.x2 = std::min(c.left + cc.image->width, static_cast<int>(screen.width));
  return c;
}

// Saves the picture under the custom cursor, then copies the cursor's image
// there with its hot spot on (x, y), clipped to the screen. Each run is
// used right after its own locate: two pool images need not be reachable
// at once.
void custom_draw(Context& ctx, CustomCursor& cc, int x, int y) {
  Image& screen = ctx.get<Pixels>().screen;
  const Cover c = cover(screen, cc, x, y);
  if (c.x1 >= c.x2) return;
  const auto bytes = static_cast<std::size_t>(c.x2 - c.x1) * sizeof(std::uint32_t);
  for (int row = 0; row < cc.image->height; ++row) {
    const int sy = c.bottom + row;
    if (sy < 0 || sy >= screen.height) continue;
    std::uint32_t* picture = screen.locate(c.x1, sy);
    std::memcpy(cc.under->locate(c.x1 - c.left, row), picture, bytes);
    std::memcpy(picture, cc.image->locate(c.x1 - c.left, row), bytes);
  }
}

// Puts back what custom_draw saved at (x, y).
void custom_erase(Context& ctx, CustomCursor& cc, int x, int y) {
  Image& screen = ctx.get<Pixels>().screen;
  const Cover c = cover(screen, cc, x, y);
  if (c.x1 >= c.x2) return;
  const auto bytes = static_cast<std::size_t>(c.x2 - c.x1) * sizeof(std::uint32_t);
  for (int row = 0; row < cc.under->height; ++row) {
    const int sy = c.bottom + row;
    if (sy < 0 || sy >= screen.height) continue;
    std::uint32_t* picture = screen.locate(c.x1, sy);
    std::memcpy(picture, cc.under->locate(c.x1 - c.left, row), bytes);
  }
}

CustomCursor* custom_cursor(Context& ctx) {
  if (!ctx.has<CustomCursor>()) return nullptr;
  CustomCursor& cc = ctx.get<CustomCursor>();
  return cc.in_use() && cc.under ? &cc : nullptr;
}

// The standard pair: the custom cursor when one is loaded, else the cross
// or the cross-hair.
void standard_draw(Context& ctx, int x, int y) {
  PictureCursor& pc = ctx.get<PictureCursor>();
  pc.custom_drawn = false;
  if (CustomCursor* cc = custom_cursor(ctx)) {
    custom_draw(ctx, *cc, x, y);
    pc.custom_drawn = true;
  } else if (pc.cross_hair) {
    xor_cross_hair(ctx, x, y);
  } else {
    xor_small_cross(ctx, x, y);
  }
}

void standard_erase(Context& ctx, int x, int y) {
  PictureCursor& pc = ctx.get<PictureCursor>();
  if (!pc.custom_drawn) {
    // Drawing by exclusive-or again takes the cross away.
    if (pc.cross_hair) {
      xor_cross_hair(ctx, x, y);
    } else {
      xor_small_cross(ctx, x, y);
    }
    return;
  }
  pc.custom_drawn = false;
  if (CustomCursor* cc = custom_cursor(ctx)) custom_erase(ctx, *cc, x, y);
}

CursorPair standard_pair() { return CursorPair{standard_draw, standard_erase}; }

CursorPair& top_pair(PictureCursor& c) {
  if (!c.top.draw) c.top = standard_pair();
  return c.top;
}

}  // namespace

void xor_small_cross(Context& ctx, int x, int y) {
  Image& screen = ctx.get<Pixels>().screen;
  const Settings& s = ctx.get<Settings>();
  const int r = aspect_x(kCrossArm, s.aspx, s.aspy);
  flip_row(screen, y, x - r, x + r);
  flip_column(screen, x, y - kCrossArm, y + kCrossArm, y);
}

void xor_cross_hair(Context& ctx, int x, int y) {
  Image& screen = ctx.get<Pixels>().screen;
  flip_row(screen, y, 0, screen.width - 1);
  flip_column(screen, x, 0, screen.height - 1, y);
}

PictureCursor::PictureCursor(Context& ctx) { set_escape_step(ctx, EscapeStep::kPenCursor, remove_pen_cursor); }

void draw_pen_cursor(Context& ctx, int x, int y) {
  PictureCursor& c = ctx.get<PictureCursor>();
  if (c.shown && c.x == x && c.y == y) return;
  remove_pen_cursor(ctx);
  CursorPair& pair = top_pair(c);
  pair.draw(ctx, x, y);
  c.shown = true;
  c.x = x;
  c.y = y;
}

void remove_pen_cursor(Context& ctx) {
  PictureCursor& c = ctx.get<PictureCursor>();
  if (!c.shown) return;
  c.shown = false;
  top_pair(c).erase(ctx, c.x, c.y);
}

void toggle_cursor_shape(Context& ctx) {
  remove_pen_cursor(ctx);
  PictureCursor& c = ctx.get<PictureCursor>();
  c.cross_hair = !c.cross_hair;
}

void push_pen_cursor(Context& ctx, CursorPair pair) {
  remove_pen_cursor(ctx);
  PictureCursor& c = ctx.get<PictureCursor>();
  if (static_cast<int>(c.saved.size()) < kMaxSavedCursors) c.saved.push_back(top_pair(c));
  c.top = std::move(pair);
}

void pop_pen_cursor(Context& ctx) {
  remove_pen_cursor(ctx);
  PictureCursor& c = ctx.get<PictureCursor>();
  if (c.saved.empty()) {
    c.top = standard_pair();
    return;
  }
  c.top = std::move(c.saved.back());
  c.saved.pop_back();
}

CursorPush::CursorPush(Context& ctx, CursorPair pair) : ctx_(ctx) { push_pen_cursor(ctx, std::move(pair)); }

CursorPush::~CursorPush() { pop_pen_cursor(ctx_); }

}  // namespace pictra
