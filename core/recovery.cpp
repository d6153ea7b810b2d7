#include "core/recovery.hpp"

#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/script.hpp"

namespace pictra {

RecoveryPoint::RecoveryPoint(Context& ctx) : ctx_(ctx) {
  auto& state = ctx.get<RecoveryState>();
  if (state.depth < kMaxRecoveryPoints) {
    level_ = state.depth;
    ++state.depth;
    saved_ = true;
  }
}

RecoveryPoint::~RecoveryPoint() {
  if (!saved_) return;
  auto& state = ctx_.get<RecoveryState>();
  if (state.depth > level_) state.depth = level_;
}

int recovery_depth(Context& ctx) { return ctx.get<RecoveryState>().depth; }

AbortHooks& abort_hooks(Context& ctx) { return ctx.get<RecoveryState>().hooks; }

void set_escape_step(Context& ctx, EscapeStep step, std::function<void(Context&)> routine) {
  ctx.get<RecoveryState>().escape_steps[static_cast<std::size_t>(step)] = std::move(routine);
}

void set_prompt_handler(Context& ctx, PromptHandler handler) {
  ctx.get<RecoveryState>().prompt_handler = std::move(handler);
}

bool prompt_handler_installed(Context& ctx) {
  return static_cast<bool>(ctx.get<RecoveryState>().prompt_handler);
}

void call_prompt_handler(Context& ctx, int row, int x) {
  // A copy, so that a handler may replace itself while it runs.
  PromptHandler handler = ctx.get<RecoveryState>().prompt_handler;
  if (handler) handler(ctx, row, x);
}

namespace {

// Clears the escaping flag on every way out of the escape action's steps.
class EscapingGuard {
 public:
  explicit EscapingGuard(RecoveryState& s) : state_(s) { state_.escaping = true; }
  ~EscapingGuard() { state_.escaping = false; }
  EscapingGuard(const EscapingGuard&) = delete;
  EscapingGuard& operator=(const EscapingGuard&) = delete;

 private:
  RecoveryState& state_;
};

void run(Context& ctx, const std::function<void(Context&)>& hook) {
  if (hook) hook(ctx);
}

void run(Context& ctx, EscapeStep step) {
  // A copy, so that a step may fill slots while it runs.
  const auto routine = ctx.get<RecoveryState>().escape_steps[static_cast<std::size_t>(step)];
  run(ctx, routine);
}

}  // namespace

void escape(Context& ctx) {
  auto& state = ctx.get<RecoveryState>();
  // Escape reads the pen while it releases; a request that stays set (the
  // driver's abort word, an Esc, a disk error) must not start it again.
  if (state.depth == 0 || state.escaping) return;
  int level = 0;
  {
    EscapingGuard guard(state);
    ++state.escapes;
    for (int step = 0; step < static_cast<int>(EscapeStep::kCount); ++step) {
      run(ctx, static_cast<EscapeStep>(step));
    }

    if (script_mode(ctx) == kRecording) rewind_recording_turn(ctx);

    feedback_and_release(ctx);

    AbortHooks hooks = state.hooks;
    state.hooks = AbortHooks{};
    run(ctx, hooks.restore_tool);
    run(ctx, hooks.restore_general);
    run(ctx, hooks.restore_device);

    call_prompt_handler(ctx, -1, -1);

    if (script_mode(ctx) == kPlayback) {
      close_script(ctx);
      run(ctx, EscapeStep::kPromptBox);
      feedback(ctx);
    }
    ctx.platform.keyboard.drop_escapes();
    level = state.depth - 1;
  }
  throw EscapeUnwind{level};
}

}  // namespace pictra
