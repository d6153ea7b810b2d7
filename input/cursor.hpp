// The picture cursor: a stack of (draw, erase) routine pairs, the top pair
// showing the cursor at the pen on the screen image. The standard pair is a
// small cross or, after F6, a cross-hair over the whole picture, both drawn
// by exclusive-or with middle grey so that erasing is drawing again. While a
// custom cursor is loaded (config/custom_cursor.hpp) the standard pair draws
// that instead: it saves the picture under the cursor's image, copies the
// image with its hot spot on the pen, and erasing puts the picture back.
//
// A tool that shows its own cursor pushes its pair with CursorPush, which
// pops it however the tool ends. Four pairs are saved at most; a push
// beyond that replaces the top pair without saving it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pictra {

class Context;

struct CursorPair {
  std::function<void(Context&, int x, int y)> draw;
  std::function<void(Context&, int x, int y)> erase;  // at the position drawn
};

constexpr int kMaxSavedCursors = 4;
// The colour bits the standard cursor flips; the mask and guide bits stay.
constexpr std::uint32_t kCursorXor = 0x00808080;

// Built in a run, it gives the escape action its cursor step.
struct PictureCursor {
  PictureCursor() = default;
  explicit PictureCursor(Context& ctx);

  CursorPair top;  // empty: the standard pair
  std::vector<CursorPair> saved;
  bool cross_hair = false;
  bool shown = false;
  bool custom_drawn = false;  // the standard pair drew the custom cursor
  int x = 0;
  int y = 0;
};

// Shows the cursor at (x, y), taking it away from where it was.
void draw_pen_cursor(Context& ctx, int x, int y);
// Takes the cursor off the picture; nothing when it is not shown.
void remove_pen_cursor(Context& ctx);
// F6: the small cross or the cross-hair for the standard pair.
void toggle_cursor_shape(Context& ctx);

void push_pen_cursor(Context& ctx, CursorPair pair);
void pop_pen_cursor(Context& ctx);

class CursorPush {
 public:
  CursorPush(Context& ctx, CursorPair pair);
  ~CursorPush();
  CursorPush(const CursorPush&) = delete;
  CursorPush& operator=(const CursorPush&) = delete;

 private:
  Context& ctx_;
};

// The standard shapes, drawn by exclusive-or on the screen image and
// clipped to it: the cross spans x - r .. x + r (r = 5 columns corrected for
// the pixel aspect ratio) and y - 5 .. y + 5; the centre is flipped once.
void xor_small_cross(Context& ctx, int x, int y);
void xor_cross_hair(Context& ctx, int x, int y);

}  // namespace pictra
