/*
 * Takes keys, presses and pen positions for the dialogues straight from the context's keyboard,
 * pen and script state; waiting for a key keeps reading the pen between tries.
 */
#include "ui/dialogue_keys.hpp"

#include <utility>

#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "input/pen.hpp"

namespace pictra {

std::optional<std::uint16_t> take_key(Context& ctx) { return ctx.platform.keyboard.take(); }

std::uint16_t wait_key(Context& ctx) {
  for (;;) {
    if (auto key = take_key(ctx)) return *key;
    read_pen(ctx);
  }
}

int wait_hit_for_answer(Context& ctx) {
  auto& script = ctx.get<ScriptState>();
  // A flag already set is kept in pending, so the wait starts with it clear and puts it back at
  // the end.
  bool pending = std::exchange(script.break_flag, false);
  for (;;) {
    const int region = wait_hit(ctx);
    if (script.break_flag) {
      pending = true;
      script.break_flag = false;
      continue;
    }
    script.break_flag = pending;
    return region;
  }
}

PenPosition pen_position(Context& ctx) {
  const PenState& pen = ctx.get<PenState>();
  return PenPosition{pen.x, pen.y};
}

}  // namespace pictra
