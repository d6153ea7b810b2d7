#include "input/pen.hpp"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>

#include "config/settings.hpp"
#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "core/timing.hpp"
#include "display/board.hpp"
#include "display/pixels.hpp"
#include "input/cursor.hpp"
#include "input/keyboard.hpp"
#include "input/tablet.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"
#include "paint/palette.hpp"

namespace pictra {

namespace {

constexpr int kCoastLimit = 16000;
constexpr int kBottomSentinel = -30000;
constexpr int kEdgeSentinel = 32000;
constexpr int kModeBeep = 500;
// The coordinate box (region 14): columns 40-48, rows 2 and 1.
constexpr int kCoordinateColumn = 40;
constexpr int kCoordinateTop = 2;

int sat16(long long v) { return static_cast<int>(std::clamp<long long>(v, -32768, 32767)); }

PictureWindow make_window(int x0, int y0, int x1, int y1) {
  return PictureWindow{x0, y0, x1, y1, div16(x1 - x0, 32)};
}

// The cell geometry of menu mode: 90 x 30 cells over the whole picture, the
// screen's column 0 and row 0 three cells in.
constexpr int kCellColumns = 90;
constexpr int kCellRows = 30;
constexpr int kCellMargin = 3;

// The first picture coordinate whose cell index (v * cells / size) is n.
int first_of_cell(int n, int cells, int size) {
  // ceil(n * size / cells) for n >= 0; the margin keeps n non-negative for
  // every cell on the screen.
  const long long p = static_cast<long long>(n) * size;
  return static_cast<int>(p >= 0 ? (p + cells - 1) / cells : -((-p) / cells));
}

int cell_middle(int index, int cells, int size) {
  const int n = index + kCellMargin;
  const int lo = first_of_cell(n, cells, size);
  const int hi = first_of_cell(n + 1, cells, size) - 1;
  return lo + (std::max(hi, lo) - lo) / 2;
}

// The cursor of the present mode: the picture cursor or the menu cursor.
void remove_mode_cursor(Context& ctx) {
  if (ctx.get<PenState>().picture_mode) {
    remove_pen_cursor(ctx);
  } else {
    remove_menu_cursor(ctx);
  }
}

class WaitingForPress {
 public:
  explicit WaitingForPress(PenState& pen) : pen_(pen), was_(pen.waiting_for_press) {
    pen_.waiting_for_press = true;
  }
  ~WaitingForPress() { pen_.waiting_for_press = was_; }
  WaitingForPress(const WaitingForPress&) = delete;
  WaitingForPress& operator=(const WaitingForPress&) = delete;

 private:
  PenState& pen_;
  bool was_;
};

}  // namespace

PictureWindow whole_picture_window(Context& ctx) {
  const Image& screen = ctx.get<Pixels>().screen;
  return make_window(0, 0, screen.width - 1, screen.height - 1);
}

PictureWindow pen_window(Context& ctx) {
  if (!ctx.get<PenState>().picture_mode || board_zoom_level(ctx) == 0) return whole_picture_window(ctx);
  const ZoomWindow z = board_zoom_window(ctx);
  return make_window(z.x1, z.y1, z.x2, z.y2);
}

int map_raw(int raw, int p1, int p2, int lo, int hi) {
  const std::int64_t product = static_cast<std::int64_t>(raw - p1) * (hi - lo);
  int q = div32(product, p2 - p1);
  if (q < -32768 || q > 32767) q = kDivideOverflow;
  return sat16(static_cast<long long>(q) + lo);
}

RawAxis raw_for(int v, int p1, int p2, int lo, int hi) {
  double guess = p1;
  if (hi != lo && p2 != p1) guess = p1 + static_cast<double>(v - lo) * (p2 - p1) / (hi - lo);
  const long long centre = std::llround(std::clamp(guess, -40000.0, 40000.0));
  // The mapping truncates, so an exact raw value lies within a step or two
  // of the guess: the nearest one that maps exactly, or else the one that
  // maps closest.
  RawAxis best{static_cast<std::int16_t>(std::clamp<long long>(centre, -32768, 32767)), false};
  int best_miss = -1;
  for (int step = 0; step <= 8; ++step) {
    for (int sign : {1, -1}) {
      if (step == 0 && sign < 0) continue;
      const long long r = centre + sign * step;
      if (r < -32768 || r > 32767) continue;
      const int miss = std::abs(map_raw(static_cast<int>(r), p1, p2, lo, hi) - v);
      if (best_miss < 0 || miss < best_miss) {
        best_miss = miss;
        best = RawAxis{static_cast<std::int16_t>(r), miss == 0};
      }
    }
  }
  return best;
}

RawPoint raw_for_picture(Context& ctx, int x, int y) {
  const Settings& s = ctx.get<Settings>();
  const PictureWindow w = pen_window(ctx);
  const RawAxis rx = raw_for(x, s.padx1, s.padx2, w.x0, w.x1);
  const RawAxis ry = raw_for(y, s.pady1, s.pady2, w.y0, w.y1);
  return RawPoint{rx.raw, ry.raw, rx.exact && ry.exact};
}

platform::ProgramView::PenMapping pen_mapping(Context& ctx) {
  const PictureWindow w = pen_window(ctx);
  const Image& screen = ctx.get<Pixels>().screen;
  platform::ProgramView::PenMapping m;
  m.picture_mode = ctx.get<PenState>().picture_mode;
  m.x0 = w.x0;
  m.y0 = w.y0;
  m.x1 = w.x1;
  m.y1 = w.y1;
  m.picture_width = screen.width;
  m.picture_height = screen.height;
  return m;
}

void cell_centre(Context& ctx, int col, int row, int& x, int& y) {
  const Image& screen = ctx.get<Pixels>().screen;
  x = cell_middle(col, kCellColumns, screen.width);
  y = cell_middle(row, kCellRows, screen.height);
}

RawPoint raw_for_cell(Context& ctx, int col, int row) {
  int x = 0;
  int y = 0;
  cell_centre(ctx, col, row, x, y);
  const Settings& s = ctx.get<Settings>();
  const PictureWindow w = whole_picture_window(ctx);
  const RawAxis rx = raw_for(x, s.padx1, s.padx2, w.x0, w.x1);
  const RawAxis ry = raw_for(y, s.pady1, s.pady2, w.y0, w.y1);
  return RawPoint{rx.raw, ry.raw, rx.exact && ry.exact};
}

namespace {

// The escape action's pen step.
void escape_pen(Context& ctx) {
  clamp_pen_into_picture(ctx);
  PenEvent& event = pen_event(ctx);
  event.lifted = true;
  event.hovered = true;
}

}  // namespace

PenState::PenState(Context& ctx) { set_escape_step(ctx, EscapeStep::kPen, escape_pen); }

PenEvent& pen_event(Context& ctx) { return ctx.get<PenState>().event; }

int read_pen(Context& ctx) {
  keep_time(ctx);
  PenState& pen = ctx.get<PenState>();
  TabletState& t = ctx.get<TabletState>();
  KeyboardState& keys = ctx.get<KeyboardState>();
  int status = kPenAway;
  if (platform::TabletDriver* driver = active_tablet_driver(ctx)) {
    t.block[tablet_word::kCommand] = tablet_command::kRead;
    t.block[tablet_word::kRamp] = static_cast<std::int16_t>(keys.ramp);
    // The request word is the driver's to set on this read alone, so one
    // request aborts once.
    t.block[tablet_word::kRequest] = 0;
    status = driver->call(t.block);
    if (t.block[tablet_word::kRamp] == 0) keys.ramp = 0;
    if (t.block[tablet_word::kRequest] == kAbortRequest) {
      t.block[tablet_word::kRequest] = 0;
      escape(ctx);
    }
  } else {
    // No driver at all: a headless run has no input and ends; a window
    // waits for its keys.
    if (ctx.options.headless && ctx.platform.on_input_exhausted) ctx.platform.on_input_exhausted();
    ctx.platform.clock->sleep(1);
  }

  if (status != kPenAway) {
    const Settings& s = ctx.get<Settings>();
    const PictureWindow w = pen_window(ctx);
    pen.x = map_raw(t.block[tablet_word::kX], s.padx1, s.padx2, w.x0, w.x1);
    pen.y = map_raw(t.block[tablet_word::kY], s.pady1, s.pady2, w.y0, w.y1);
    pen.pressure = std::clamp<int>(t.block[tablet_word::kPressure], 0, kMaxPressure);
  } else {
    // The pen left proximity: a slow pen stops where it was, a flicked one
    // flies on in its last direction until it is far away.
    const int u = pen_window(ctx).unit;
    const bool slow = std::abs(pen.dx) < u && std::abs(pen.dy) < u;
    const bool far = pen.prev_x < -kCoastLimit || pen.prev_x > kCoastLimit || pen.prev_y < -kCoastLimit ||
                     pen.prev_y > kCoastLimit;
    pen.x = pen.prev_x;
    pen.y = pen.prev_y;
    if (!slow && !far) {
      pen.x = sat16(static_cast<long long>(pen.prev_x) + pen.dx);
      pen.y = sat16(static_cast<long long>(pen.prev_y) + pen.dy);
      status = kPenHover;
    }
  }
  pen.dx = pen.x - pen.prev_x;
  pen.dy = pen.y - pen.prev_y;
  pen.prev_x = pen.x;
  pen.prev_y = pen.y;
  pen.status = status;
  return status;
}

int read_pen_snapped(Context& ctx) { return read_pen(ctx); }

void show_pen_coordinates(Context& ctx, int x, int y) {
  char line[24];
  std::snprintf(line, sizeof line, "X:%7d", x);
  set_text_cursor(ctx, kCoordinateColumn, kCoordinateTop);
  write_text(ctx, line);
  std::snprintf(line, sizeof line, "Y:%7d", y);
  set_text_cursor(ctx, kCoordinateColumn, kCoordinateTop - 1);
  write_text(ctx, line);
}

void switch_pen_mode(Context& ctx) {
  PenState& pen = ctx.get<PenState>();
  const bool bell = ctx.get<Settings>().bell != 0;
  remove_mode_cursor(ctx);
  if (bell) beep(ctx, kModeBeep);
  pen.picture_mode = !pen.picture_mode;
  if (pen.picture_mode) suspend_menu_cursor(ctx);
  if (bell) beep(ctx, kModeBeep);
}

void track(Context& ctx, int status) {
  PenState& pen = ctx.get<PenState>();
  const PictureWindow w = pen_window(ctx);
  const int u = w.unit;
  if (pen.picture_mode) show_pen_coordinates(ctx, pen.x, pen.y);

  pen_event(ctx).pressure = pen.pressure;
  if (status == kPenAway) pen.lifted = true;
  if (status == kPenHover) pen.hovered = true;
  if (status == kPenAway) remove_mode_cursor(ctx);

  // Bottom edge: the palette window.
  const int bottom = w.y0 - 2 * u;
  if (pen.y < bottom && !(pen.track_y < bottom)) {
    if (palette_window_shown(ctx)) {
      hide_palette_window(ctx);
    } else {
      show_palette_window(ctx);
    }
    pen.track_y = kBottomSentinel;
    return;
  }
  // Left and right edges: the pen mode.
  const int left = w.x0 - u;
  const int right = w.x1 + u;
  const bool off_left = pen.x <= left && pen.track_x > left;
  const bool off_right = pen.x >= right && pen.track_x < right;
  if (off_left || off_right) {
    pen.track_x = off_left ? -kEdgeSentinel : kEdgeSentinel;
    switch_pen_mode(ctx);
    return;
  }
  // Far over the top: abort the running tool.
  const int top = 2 * w.y1;
  if (pen.y > top && !(pen.track_y > top)) {
    pen.track_y = kEdgeSentinel;
    escape(ctx);
  }

  if (pen.picture_mode) {
    // The cursor comes off first, so a tool's rubber band is drawn on the
    // picture alone.
    remove_pen_cursor(ctx);
    if (!palette_window_shown(ctx)) {
      AbortHooks& hooks = abort_hooks(ctx);
      if (hooks.cursor_move) hooks.cursor_move(ctx, status);
      if (status == kPenAway && hooks.pen_lift) hooks.pen_lift(ctx);
    }
  }
  pen.track_x = pen.x;
  pen.track_y = pen.y;
  if (pen.picture_mode) {
    if (status == kPenHover) draw_pen_cursor(ctx, pen.x, pen.y);
  } else {
    move_menu_cursor(ctx, pen.x, pen.y);
  }
}

int wait_press(Context& ctx) {
  PenState& pen = ctx.get<PenState>();
  ScriptState& script = ctx.get<ScriptState>();
  pen.lifted = false;
  pen.hovered = false;
  {
    WaitingForPress waiting(pen);
    if (ctx.get<Settings>().curd != 0) {
      if (pen.picture_mode) {
        draw_pen_cursor(ctx, pen.x, pen.y);
      } else {
        move_menu_cursor(ctx, pen.x, pen.y);
      }
    }
    for (;;) {
      const int status = read_pen_snapped(ctx);
      if (status == kPenPressed) break;
      track(ctx, status);
      poll_keyboard(ctx);
      if (script.break_flag) return -1;
      if (shortcut_answered(ctx)) return 7;
    }
  }
  poll_keyboard(ctx);
  PenEvent& event = pen_event(ctx);
  event.pressure = pen.pressure;
  event.lifted = pen.lifted;
  event.hovered = pen.hovered;
  event.x = pen.x;
  event.y = pen.y;
  int region = 100;
  if (pen.picture_mode) {
    region = -1;
    event.item = -1;
    show_pen_coordinates(ctx, pen.x, pen.y);
    // The tool paints on the picture alone.
    remove_pen_cursor(ctx);
  } else {
    event.item = 100;
  }
  event.region = region;
  remove_menu_cursor(ctx);
  return region;
}

void clamp_pen_into_picture(Context& ctx) {
  PenState& pen = ctx.get<PenState>();
  const Image& screen = ctx.get<Pixels>().screen;
  if (pen.x > screen.width) pen.x = screen.width - 10;
  if (pen.x < 0) pen.x = 10;
  if (pen.y > screen.height) pen.y = screen.height - 10;
  if (pen.y < 0) pen.y = 10;
  // A coasting pen would fly on from the clamped place and could cross the
  // top edge again, aborting for ever; it stops here.
  pen.prev_x = pen.x;
  pen.prev_y = pen.y;
  pen.dx = 0;
  pen.dy = 0;
}

}  // namespace pictra
