// The main loop, the only scheduler: each turn plays one script line or
// waits for one press and acts on the region it falls in.
#pragma once

#include <functional>

#include "core/tool.hpp"
#include "input/pen.hpp"  // the pen event, which the loop acts on

namespace pictra {

struct LoopState {
  // The tool whose handler last ran from a menu, a strip or a script line;
  // other code reads its name, size and colour.
  ToolRecord* current_tool = nullptr;
  // The tool run by the present event step (its name decides whether the
  // prompt-box handler is told (-1, -1) afterwards).
  ToolRecord* step_tool = nullptr;
  // The highlighted menu tool, so that the menu is put right after an abort.
  ToolRecord* running_tool = nullptr;
  int running_column = 0;
  bool menu_tool_running = false;
  bool fresh_start = false;
  bool waiting_for_hit = false;  // the event step waits for a press
  // The current drawing tool's stroke routine: follows the pen from a press
  // in the picture until it is released.
  std::function<void(Context&)> stroke;
};

ToolRecord* current_tool(Context& ctx);
// Makes the tool current and shows its name on the status line at once.
void set_current_tool(Context& ctx, ToolRecord* tool);

// Never returns: the program ends through shutdown().
[[noreturn]] void main_loop(Context& ctx);

// One interactive turn: wait for a press, then act on it.
void event_step(Context& ctx);
// The acting half of the event step, for a press already classified (the
// region; the item is in the pen event).
void act_on_press(Context& ctx, int region);

// A press in the picture: prepares the drawing state and runs the current
// drawing tool's stroke routine.
void pad_action(Context& ctx);

}  // namespace pictra
