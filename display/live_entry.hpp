// Number entry with a live preview: the value is shown (and stored) by a
// routine of the caller's as it changes.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "core/recovery.hpp"
#include "ui/dialogue.hpp"

namespace pictra {

class Context;

using ShowFn = void (*)(Context& ctx, int value);

// The cursor-move hook is the entry's for as long as it asks. An escape
// shows the cancel value (the value the entry started with, unless the
// caller names another); the escape action has cleared the hooks by then.
class LiveEntry {
 public:
  LiveEntry(Context& ctx, ShowFn show, int start) : LiveEntry(ctx, show, start, start) {}
  LiveEntry(Context& ctx, ShowFn show, int start, int cancel)
      : ctx_(ctx),
        show_(show),
        start_(start),
        cancel_(cancel),
        saved_(std::exchange(abort_hooks(ctx).cursor_move, {})) {
    abort_hooks(ctx).cursor_move = [show](Context& c, int value) { show(c, value); };
  }
  ~LiveEntry() {
    if (armed_) show_(ctx_, cancel_);
  }
  LiveEntry(const LiveEntry&) = delete;
  LiveEntry& operator=(const LiveEntry&) = delete;

  int ask(std::string_view prompt, int minimum, int maximum) {
    const int value = ask_number(ctx_, prompt, start_, minimum, maximum);
    abort_hooks(ctx_).cursor_move = std::move(saved_);
    armed_ = false;
    show_(ctx_, value);
    return value;
  }

 private:
  Context& ctx_;
  ShowFn show_;
  int start_;
  int cancel_;
  std::function<void(Context&, int)> saved_;
  bool armed_ = true;
};

}  // namespace pictra
