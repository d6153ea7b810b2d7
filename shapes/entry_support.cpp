/*
 * Gives the figure entries their common steps: hooks for motion, back and cancel, presses from pen
 * or script, and prompt output. An entry builds an Actions for its duration, then alternates
 * message() and press(), reading the press through press_point() or press_line(). Nested entries
 * stack, as each Actions keeps the hooks it found. Prompt output is left out during playback.
 */
#include "shapes/entry_support.hpp"

#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "input/pen.hpp"
#include "ui/dialogue.hpp"
#include "ui/format.hpp"
#include "ui/prompt_box.hpp"

namespace pictra::entry {

// Falls back to square pixels, so callers can divide by either part.
Aspect aspect(Context& ctx) {
  const Pixels& px = ctx.get<Pixels>();
  if (px.aspx <= 0 || px.aspy <= 0) return Aspect{1, 1};
  return Aspect{px.aspx, px.aspy};
}

Actions::Actions(Context& ctx, std::function<void(Context&)> cancel)
    : ctx_(ctx), cancelled_(std::make_shared<bool>(false)) {
  AbortHooks& hooks = abort_hooks(ctx);
  saved_move_ = hooks.cursor_move;
  saved_restore_ = hooks.restore_tool;
  saved_back_ = hooks.back;
  hooks.cursor_move = {};
  hooks.back = {};
  // The inner cancel runs before the outer one, so nested entries are undone from the inside out.
  // The flag is shared so that it outlives either holder.
  hooks.restore_tool = [cancel = std::move(cancel), outer = saved_restore_, flag = cancelled_](Context& c) {
    *flag = true;
    cancel(c);
    if (outer) outer(c);
  };
}

Actions::~Actions() {
  // After a cancel the hooks are no longer this object's to restore.
  if (*cancelled_) return;
  AbortHooks& hooks = abort_hooks(ctx_);
  hooks.cursor_move = std::move(saved_move_);
  hooks.restore_tool = std::move(saved_restore_);
  hooks.back = std::move(saved_back_);
}

void Actions::motion(std::function<void(Context&)> f) {
  if (*cancelled_) return;
  if (f) {
    abort_hooks(ctx_).cursor_move = [f = std::move(f)](Context& c, int) { f(c); };
  } else {
    abort_hooks(ctx_).cursor_move = {};
  }
}

void Actions::back(std::function<void(Context&)> f) {
  if (*cancelled_) return;
  abort_hooks(ctx_).back = std::move(f);
}

int press(Context& ctx) {
  wait_release(ctx);
  if (script_mode(ctx) != kPlayback) return read_answer(ctx);
  for (;;) {
    if (esc_pressed(ctx)) escape(ctx);
    const std::string tag = next_tag(ctx);
    if (tag == "*back") {
      // The hook is copied first, so it may replace itself while it runs.
      if (const auto back = abort_hooks(ctx).back) back(ctx);
      continue;
    }
    if (tag != "*phit") script_error(ctx);
    return read_press_numbers(ctx);
  }
}

Point press_point(Context& ctx) {
  const PenEvent& e = pen_event(ctx);
  return Point{e.x, e.y};
}

int press_line(Context& ctx) { return pen_event(ctx).item; }

Point pen_point(Context& ctx) {
  const PenState& p = ctx.get<PenState>();
  return Point{p.x, p.y};
}

void message(Context& ctx, std::initializer_list<std::string_view> items) { show_unless_playback(ctx, items); }

void readout(Context& ctx, std::string_view code, std::string_view builtin,
             std::initializer_list<long long> numbers) {
  if (script_mode(ctx) == kPlayback) return;
  std::string line = prompt_format(ctx, code, builtin, numbers);
  const std::size_t width = kPromptRight - kPromptLeft + 1;
  // Padding to the full width wipes what a longer readout left behind; a longer line is cut.
  line.resize(width, ' ');
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(kPromptRows - 1));
  write_text(ctx, line);
}

void done(Context& ctx) {
  if (script_mode(ctx) != kPlayback) clear_prompt(ctx);
}

}  // namespace pictra::entry
