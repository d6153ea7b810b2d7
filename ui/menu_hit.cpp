/*
 * Turns pen positions into text cells, draws the highlights that follow the pen, and classifies
 * presses. Cursor moves and menu-mode presses both go through cell() and share its remembered row,
 * so a press is steadied against the row used last. The highlights are layered, the row bar first
 * and the pen cell on top, and come off in reverse order. Each flip records what it left, so a
 * cell rewritten meanwhile is recognised and kept.
 */
#include "ui/menu_hit.hpp"

#include "core/context.hpp"
#include "core/recovery.hpp"
#include "core/main_loop.hpp"
#include "display/pixels.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "paint/palette.hpp"

namespace pictra {

namespace {

constexpr int kNoRow = kScreenRegions;  // the cursor is over no region

// The cell highlight shows on the screen rows below the banner line.
bool on_screen(TextCell c) { return c.col >= 0 && c.col <= 79 && c.row >= 0 && c.row <= 23; }

}  // namespace

MenuCursor::MenuCursor(Context& ctx) { set_escape_step(ctx, EscapeStep::kMenuCursor, remove_menu_cursor); }

TextCell MenuCursor::cell(int x, int y, int picture_width, int picture_height, bool exact) {
  TextCell c = pen_cell(x, y, picture_width, picture_height);
  // The first position takes its raw row; remove and suspend leave row_ alone, so later ones are
  // still steadied against it.
  if (row_ && !exact) c.row = steady_row(c.row, *row_);
  row_ = c.row;
  return c;
}

platform::Cell MenuCursor::flip_cell(platform::TextScreen& screen, TextCell at) {
  screen.put_attr(at.col, at.row, static_cast<std::uint8_t>(screen.get(at.col, at.row).attr ^ kFlip));
  return screen.get(at.col, at.row);
}

void MenuCursor::unflip_cell(platform::TextScreen& screen, TextCell at, platform::Cell left) {
  if (screen.get(at.col, at.row) == left) flip_cell(screen, at);
}

void MenuCursor::show_bar(platform::TextScreen& screen) {
  const ScreenRegion& r = region_rect(bar_region_);
  for (int col = r.left; col <= r.right; ++col) {
    bar_left_[static_cast<std::size_t>(col - r.left)] = flip_cell(screen, TextCell{col, bar_row_});
  }
  bar_on_ = true;
}

void MenuCursor::hide_bar(platform::TextScreen& screen) {
  const ScreenRegion& r = region_rect(bar_region_);
  for (int col = r.left; col <= r.right; ++col) {
    unflip_cell(screen, TextCell{col, bar_row_}, bar_left_[static_cast<std::size_t>(col - r.left)]);
  }
  bar_on_ = false;
}

void MenuCursor::move(platform::TextScreen& screen, int x, int y, int picture_width, int picture_height,
                      bool exact) {
  if (shown_ && x == x_ && y == y_) return;
  // The pen cell comes off before the bar. In the other order hide_bar would find this cell
  // changed and skip it, and undoing the pen cell afterwards would leave it in the bar's colours.
  if (cell_on_) unflip_cell(screen, cell_, cell_left_);
  cell_on_ = false;
  const TextCell c = cell(x, y, picture_width, picture_height, exact);
  int region = region_at(c.col, c.row);
  if (region == kNoRegion) region = kNoRow;
  if (bar_on_ && (region != bar_region_ || c.row != bar_row_)) hide_bar(screen);
  if (!bar_on_ && region != kNoRow) {
    bar_region_ = region;
    bar_row_ = c.row;
    show_bar(screen);
  }
  if (on_screen(c)) {
    cell_ = c;
    // Inside the bar this second flip brings back the original colours: 0x07 becomes 0x70 under
    // the bar and 0x07 again under the pen.
    cell_left_ = flip_cell(screen, cell_);
    cell_on_ = true;
  }
  shown_ = true;
  x_ = x;
  y_ = y;
}

void MenuCursor::remove(platform::TextScreen& screen) {
  if (cell_on_) unflip_cell(screen, cell_, cell_left_);
  cell_on_ = false;
  // Makes the next move draw even at an unchanged position; the bar stays until that move keeps or
  // replaces it.
  shown_ = false;
}

void MenuCursor::suspend(platform::TextScreen& screen) {
  remove(screen);
  if (bar_on_) hide_bar(screen);
}

namespace {

const Image& picture(Context& ctx) { return ctx.get<Pixels>().screen; }

}  // namespace

void move_menu_cursor(Context& ctx, int x, int y) {
  const Image& p = picture(ctx);
  ctx.get<MenuCursor>().move(ctx.platform.screen, x, y, p.width, p.height, pen_is_window_mouse(ctx));
}

void remove_menu_cursor(Context& ctx) { ctx.get<MenuCursor>().remove(ctx.platform.screen); }

void suspend_menu_cursor(Context& ctx) { ctx.get<MenuCursor>().suspend(ctx.platform.screen); }

int hit_test(Context& ctx) {
  PenEvent& pen = pen_event(ctx);
  if (ctx.get<PenState>().picture_mode) {
    if (palette_window_shown(ctx)) return palette_hit(ctx, pen.x, pen.y, pen.item);
    // The icons on the picture take their presses here once they exist;
    // until then it is all pad.
    pen.item = kNoRegion;
    return kPadArea;
  }
  const Image& p = picture(ctx);
  const TextCell c = ctx.get<MenuCursor>().cell(pen.x, pen.y, p.width, p.height, pen_is_window_mouse(ctx));
  const int region = region_at(c.col, c.row);
  if (region == kNoRegion) {
    pen.item = kNoRegion;
    return kNoRegion;
  }
  // Rows number upwards, so the top row is the largest: with top 20, a press on row 17 gives item
  // 3.
  pen.item = region_rect(region).top - c.row;
  return region;
}

}  // namespace pictra
