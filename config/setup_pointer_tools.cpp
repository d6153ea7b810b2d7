// The setup tools that work on the picture with the shape entries: the
// tablet calibration, the custom cursor from the picture or a cell, and the
// pixel aspect ratio.
#include <algorithm>
#include <cctype>
#include <memory>
#include <cstdio>
#include <string>

#include "config/custom_cursor.hpp"
#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "config/setup_tools.hpp"
#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "display/pixels.hpp"
#include "image/cells.hpp"
#include "image/store.hpp"
#include "image/tga_io.hpp"
#include "input/cursor.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "shapes/entry.hpp"
#include "shapes/rubber_band.hpp"
#include "ui/dialogue.hpp"
#include "ui/format.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr int kPromptRegion = 7;
constexpr int kCursorReach = 40;
constexpr int kAspectLow = 512;
constexpr int kAspectHigh = 2048;
constexpr int kAspectUnit = 1024;
constexpr int kRatioColumn = 25;
constexpr int kCaptionColumn = 2;
constexpr int kRatioTyped = 38;

// Installs the general restore hook for the guard's life and puts back the
// one it found, unless an escape ran the hook (the escape has cleared the
// hooks then).
class RestoreHook {
 public:
  RestoreHook(Context& ctx, std::function<void(Context&)> hook)
      : ctx_(ctx), saved_(abort_hooks(ctx).restore_general), ran_(std::make_shared<bool>(false)) {
    abort_hooks(ctx).restore_general = [hook = std::move(hook), ran = ran_](Context& c) {
      *ran = true;
      hook(c);
    };
  }
  ~RestoreHook() { remove(); }
  void remove() {
    if (removed_) return;
    removed_ = true;
    if (!*ran_) abort_hooks(ctx_).restore_general = std::move(saved_);
  }
  RestoreHook(const RestoreHook&) = delete;
  RestoreHook& operator=(const RestoreHook&) = delete;

 private:
  Context& ctx_;
  std::function<void(Context&)> saved_;
  std::shared_ptr<bool> ran_;
  bool removed_ = false;
};

// ---- pscale ----

struct Calibration {
  int padx1, pady1, padx2, pady2;
};

Calibration calibration(const Settings& s) { return Calibration{s.padx1, s.pady1, s.padx2, s.pady2}; }
void set_calibration(Settings& s, const Calibration& c) {
  s.padx1 = c.padx1;
  s.pady1 = c.pady1;
  s.padx2 = c.padx2;
  s.pady2 = c.pady2;
}

// Steps 2 and 3: follows the pen while the driver reports it and gives the
// last of max(raw, extent) on one axis.
int raw_extent(Context& ctx, int word, int extent) {
  TabletState& t = ctx.get<TabletState>();
  while (read_pen(ctx) == kPenAway) {
  }
  int last = extent;
  do {
    last = std::max<int>(t.block[word], extent);
  } while (read_pen(ctx) != kPenAway);
  return last;
}

// ---- chgasp ----

struct AspectDialogue {
  int aspx;
  int aspy;
};

// The test figure: the cross through the centre with its ticks, and the
// square of side half the height with its horizontal lengths scaled by the
// ratio and ticks at its sides.
std::vector<Point> aspect_figure(int width, int height, int aspx, int aspy) {
  std::vector<Point> points;
  const int cx = width / 2;
  const int cy = height / 2;
  add_line(points, 0, cy, width - 1, cy);
  add_line(points, cx, 0, cx, height - 1);
  for (int dy : {-height / 4, height / 4}) add_line(points, cx - 5, cy + dy, cx + 5, cy + dy);
  const int half = height / 4;
  const int half_w = aspect_x(half, aspx, aspy);
  add_rectangle(points, cx - half_w, cy - half, cx + half_w, cy + half);
  add_line(points, cx - half_w - 5, cy, cx - half_w, cy);
  add_line(points, cx + half_w, cy, cx + half_w + 5, cy);
  return points;
}

void write_ratio_line(Context& ctx, int aspx, int aspy) {
  const int row = prompt_screen_row(kPromptRows - 1);
  set_text_cursor(ctx, kPromptLeft, row);
  write_text(ctx, std::string(kPromptRight - kPromptLeft + 1, ' '));
  set_text_cursor(ctx, kCaptionColumn, row);
  write_text(ctx, prompt_label(ctx, "~qsetupa"));
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, " %d / %d", aspy, aspx);
  set_text_cursor(ctx, kRatioColumn, row);
  write_text(ctx, ratio);
}

void set_aspect(Context& ctx, int aspx, int aspy) {
  Settings& s = ctx.get<Settings>();
  s.aspx = aspx;
  s.aspy = aspy;
  Pixels& px = ctx.get<Pixels>();
  px.aspx = aspx;
  px.aspy = aspy;
}

// A typed ratio: two words of digits, each 1 to 32000, "y x".
bool typed_ratio(const std::string& line, int& aspy, int& aspx) {
  std::vector<long> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    long v = 0;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') {
      if (!std::isdigit(static_cast<unsigned char>(line[i])) || i - start >= 6) return false;
      v = v * 10 + (line[i] - '0');
      ++i;
    }
    words.push_back(v);
  }
  if (words.size() != 2) return false;
  for (long w : words) {
    if (w < 1 || w > 32000) return false;
  }
  aspy = static_cast<int>(words[0]);
  aspx = static_cast<int>(words[1]);
  return true;
}

struct AspectState {
  bool adjusted = false;
};

}  // namespace

// The calibration maps raw = (p - x0) x (padx2 - padx1) / (W - x0) + padx1,
// the inverse of the pen's mapping, truncated.
int calibrated_raw(int p, int lo, int hi, int p1, int p2) {
  return div32(static_cast<std::int64_t>(p - lo) * (p2 - p1), hi - lo) + p1;
}

void pscale(Context& ctx) {
  // The tablet's raw extents are no part of a script: playing one leaves
  // the calibration alone, and recording keeps the dialogue out of it.
  if (script_mode(ctx) == kPlayback) return;
  MutedRecording quiet(ctx.get<ScriptState>());
  Settings& s = ctx.get<Settings>();
  remove_overlays(ctx);
  const Calibration old = calibration(s);
  RestoreHook hook(ctx, [old](Context& c) { set_calibration(c.get<Settings>(), old); });
  wait_release(ctx);
  const Image& screen = ctx.get<Pixels>().screen;
  show(ctx, {"~pada"});
  const int raw_y = raw_extent(ctx, tablet_word::kY, screen.height);
  s.pady2 = raw_y;
  s.pady1 = 0;
  feedback_and_release(ctx);
  show(ctx, {"~padb"});
  const int raw_x = raw_extent(ctx, tablet_word::kX, screen.width);
  s.padx2 = raw_x;
  s.padx1 = 0;
  feedback_and_release(ctx);
  show(ctx, {"~padc"});
  feedback(ctx);
  const BoxFigure box = enter_box(ctx);
  const PictureWindow w = pen_window(ctx);
  const Calibration found = calibration(s);
  s.padx1 = calibrated_raw(box.x1, w.x0, w.x1, found.padx1, found.padx2);
  s.padx2 = calibrated_raw(box.x2, w.x0, w.x1, found.padx1, found.padx2);
  s.pady1 = calibrated_raw(box.y1, w.y0, w.y1, found.pady1, found.pady2);
  s.pady2 = calibrated_raw(box.y2, w.y0, w.y1, found.pady1, found.pady2);
  if (!ask(ctx, "~qsetuph")) set_calibration(s, old);
  hook.remove();
  s.padxmax = raw_x;
  s.padymax = raw_y;
}

namespace {

// The picture under a box becomes the custom cursor; its hot spot is
// placed with one press (kept within the cursor).
void make_cursor(Context& ctx, const BoxFigure& box, Image* from) {
  CustomCursor& cursor = ctx.get<CustomCursor>();
  ImageStore& store = ctx.get<ImageStore>();
  const int w = from ? from->width : box.width();
  const int h = from ? from->height : box.height();
  ImageHandle image = store.make(w, h);
  ImageHandle under = store.make(w, h);
  if (!image || !under) {
    show_and_wait(ctx, {"~mem"});
    return;
  }
  Pixels& px = ctx.get<Pixels>();
  std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    if (from) {
      tga::get_span(*from, 0, y, w, row.data());
    } else {
      for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = px.get_pixel(box.x1 + x, box.y1 + y);
    }
    tga::put_span(*image, 0, y, w, row.data());
  }
  show_unless_playback(ctx, {"~cursor"});
  wait_release(ctx);
  int region = read_answer(ctx);
  while (region != -1) region = read_answer(ctx);
  const PenEvent& e = pen_event(ctx);
  // A cell's hot spot is placed against where the cell was stored.
  const int left = from ? from->x : box.x1;
  const int bottom = from ? from->y : box.y1;
  remove_pen_cursor(ctx);
  cursor.release();
  cursor.image = std::move(image);
  cursor.under = std::move(under);
  cursor.hot_x = std::clamp(e.x - left, 0, w - 1);
  cursor.hot_y = std::clamp(e.y - bottom, 0, h - 1);
  ctx.get<Settings>().curs = 1;
  clear_prompt(ctx);
  feedback_and_release(ctx);
}

}  // namespace

void cstcur(Context& ctx) {
  wait_release(ctx);
  const BoxFigure box = enter_box_limited(ctx, kCursorReach);
  make_cursor(ctx, box, nullptr);
}

void oldcur(Context& ctx) {
  wait_release(ctx);
  Image* cell = pick_cell(ctx);
  if (cell == nullptr) return;
  make_cursor(ctx, BoxFigure{}, cell);
}

void chgasp(Context& ctx) {
  AspectState& state = ctx.get<AspectState>();
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    if (next_tag(ctx) != "*asp") script_error(ctx);
    const int aspx = read_tag_int(ctx);
    const int aspy = read_tag_int(ctx);
    if (aspx < 1 || aspx > 32000 || aspy < 1 || aspy > 32000) script_error(ctx);
    set_aspect(ctx, aspx, aspy);
    state.adjusted = true;
    return;
  }
  Settings& s = ctx.get<Settings>();
  bool answered = false;
  {
    MutedRecording quiet(ctx.get<ScriptState>());
    show(ctx, {"~asp1"});
    write_ratio_line(ctx, s.aspx, s.aspy);
    RestoreHook hook(ctx, [](Context& c) { clear_prompt(c); });
    wait_release(ctx);
    if (read_answer(ctx) != kPromptRegion) {
      clear_prompt(ctx);
    } else {
      answered = true;
      const int old_x = s.aspx;
      const int old_y = s.aspy;
      if (!state.adjusted) {
        // Normalised first, so that any pair of the right ratio passes.
        int x = scale(s.aspx, kAspectUnit, s.aspy > 0 ? s.aspy : 1);
        if (x < kAspectLow || x > kAspectHigh) x = kAspectUnit;
        set_aspect(ctx, x, kAspectUnit);
      }
      remove_overlays(ctx);
      const Image& screen = ctx.get<Pixels>().screen;
      RubberBand figure;
      const auto draw = [&](Context& c) {
        figure.show(c, aspect_figure(screen.width, screen.height, s.aspx, s.aspy), kBandWhite);
      };
      draw(ctx);
      const int start_aspx = s.aspx;
      const int start_x = pen_event(ctx).x;
      show(ctx, {"~asp2"});
      write_ratio_line(ctx, s.aspx, s.aspy);
      const auto saved_move = abort_hooks(ctx).cursor_move;
      const auto saved_tool = abort_hooks(ctx).restore_tool;
      abort_hooks(ctx).cursor_move = [&](Context& c, int) {
        const int x = std::clamp(start_aspx + c.get<PenState>().x - start_x, kAspectLow, kAspectHigh);
        if (x == s.aspx) return;
        set_aspect(c, x, s.aspy);
        draw(c);
        write_ratio_line(c, s.aspx, s.aspy);
      };
      // An escape takes the figure off and leaves the ratio as it was.
      abort_hooks(ctx).restore_tool = [&figure, old_x, old_y](Context& c) {
        figure.erase(c);
        set_aspect(c, old_x, old_y);
      };
      wait_release(ctx);
      const int region = read_answer(ctx);
      abort_hooks(ctx).cursor_move = saved_move;
      abort_hooks(ctx).restore_tool = saved_tool;
      if (region == kPromptRegion) {
        for (;;) {
          show(ctx, {"~setupc"});
          write_ratio_line(ctx, s.aspx, s.aspy);
          set_text_cursor(ctx, kPromptLeft, prompt_screen_row(kPromptRows - 2));
          const std::string line = read_line(ctx, kRatioTyped);
          if (line.find_first_not_of(' ') == std::string::npos) break;
          int y = 0;
          int x = 0;
          if (typed_ratio(line, y, x)) {
            set_aspect(ctx, x, y);
            break;
          }
          show_and_wait(ctx, {"~setupf"});
        }
      }
      figure.erase(ctx);
      clear_prompt(ctx);
    }
    hook.remove();
  }
  // Playback reads the pair the dialogue ended with, whatever it was.
  record_printf(ctx, "\n*asp %d %d ", s.aspx, s.aspy);
  if (!answered) return;
  state.adjusted = true;
  feedback(ctx);
}

}  // namespace pictra
