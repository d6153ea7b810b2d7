// Recovery points, abort hooks and the escape action.
//
// A recovery point is an RAII guard. Its level is the depth before it was
// pushed; the escape action throws EscapeUnwind{depth - 1}, which passes
// every guard of a deeper level (each pops itself as it goes) and is caught
// where the guard of that level says it is:
//
//   with_recovery_point(ctx, [&] {
//     ... // runs again from the top after an abort to this point
//   });
//
// At most 8 points are kept. A ninth push saves nothing and its guard lets
// an abort pass to the eighth; only a push that saved is undone by its pop.
#pragma once

#include <array>
#include <cstddef>
#include <functional>

#include "core/unwind.hpp"

namespace pictra {

class Context;

constexpr int kMaxRecoveryPoints = 8;

// Six slots that a running tool fills with routines undoing what it
// changed. An empty slot does nothing.
struct AbortHooks {
  std::function<void(Context&)> restore_tool;     // the aborted tool's own state
  std::function<void(Context&)> restore_general;
  std::function<void(Context&)> restore_device;
  // The pen layer's callbacks: each sample in picture mode (number entry
  // passes its value instead of a sample), a sample without a pen, and the
  // pen's release.
  std::function<void(Context&, int)> cursor_move;
  std::function<void(Context&)> pen_lift;
  std::function<void(Context&)> pen_release;
  // The back action of a shape entry, taken by the Backspace key.
  std::function<void(Context&)> back;
};

// The escape action's tidying steps that belong to other subsystems, in the
// order they run. Each subsystem fills its slot when its state is built
// (the steps undo what that state shows or holds, so a state never built
// needs none); an empty slot does nothing. The escape action itself knows
// none of them.
enum class EscapeStep {
  kMenuCursor,     // ui: the menu cursor comes off the text screen
  kPromptBox,      // ui: the prompt box is cleared (again after a playback ends)
  kPaletteWindow,  // paint: the palette window is hidden
  kPenCursor,      // input: the picture cursor comes off
  kRubberBand,     // shapes: a rubber band comes off
  kPen,            // input: the pen comes back into the picture, lifted and hovering
  kPaletteMode,    // paint: the palette window's mode is reset
  kCount
};

// Receives presses in the prompt box (row, pen x) while a tool has put one
// there, and (-1, -1) after every other tool.
using PromptHandler = std::function<void(Context&, int row, int x)>;

struct RecoveryState {
  int depth = 0;
  bool escaping = false;  // the escape action's own steps are running
  int escapes = 0;        // escape actions taken in this run
  AbortHooks hooks;
  PromptHandler prompt_handler;
  std::array<std::function<void(Context&)>, static_cast<std::size_t>(EscapeStep::kCount)> escape_steps;
};

class RecoveryPoint {
 public:
  explicit RecoveryPoint(Context& ctx);
  ~RecoveryPoint();
  RecoveryPoint(const RecoveryPoint&) = delete;
  RecoveryPoint& operator=(const RecoveryPoint&) = delete;

  bool saved() const { return saved_; }
  int level() const { return level_; }
  // True when this point is where the unwinding stops.
  bool catches(const EscapeUnwind& e) const { return saved_ && e.level == level_; }

 private:
  Context& ctx_;
  int level_ = -1;
  bool saved_ = false;
};

// A tool that runs its own loop of pen events pushes a point and holds the
// guard while the loop runs; the guard's end is the pop:
//   RecoveryPoint point = push_recovery_point(ctx);
[[nodiscard]] inline RecoveryPoint push_recovery_point(Context& ctx) { return RecoveryPoint(ctx); }

// Runs `body` under a new recovery point; after an abort to this point the
// body runs again from its start. Returns when the body returns.
template <class Body>
void with_recovery_point(Context& ctx, Body&& body) {
  RecoveryPoint point(ctx);
  for (;;) {
    try {
      body();
      return;
    } catch (const EscapeUnwind& e) {
      if (!point.catches(e)) throw;
    }
  }
}

int recovery_depth(Context& ctx);
AbortHooks& abort_hooks(Context& ctx);

// Fills a slot of the escape action's steps (replacing what was there).
void set_escape_step(Context& ctx, EscapeStep step, std::function<void(Context&)> routine);

// The prompt-box handler slot. An empty handler is the no-op.
void set_prompt_handler(Context& ctx, PromptHandler handler);
bool prompt_handler_installed(Context& ctx);
void call_prompt_handler(Context& ctx, int row, int x);

// The escape action: tidies the screen and the pen (the escape steps),
// rewinds a recording to the start of the loop turn, runs the restore
// hooks, ends a playback and unwinds to the innermost recovery point. Does nothing at depth 0 (during
// start-up) and while its own steps run.
void escape(Context& ctx);

}  // namespace pictra
