// The least stand-ins for the subsystems that are not built yet: what the
// start-up sequence, the main loop and the escape action call on them.
// Each group lives in a file of its own (core/standin_*.cpp); the subsystem
// that takes a group over moves its declarations to its own header and
// deletes the stand-in file. A start-up step served by a stand-in names
// itself so in the start-up trace (note_standin).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "core/tool.hpp"
#include "input/pen.hpp"

namespace pictra {

struct Image;

// ---- Colours, status line and the rest (core/standin_devices.cpp) ----

void set_startup_colours(Context& ctx);
// The colour state's defaults that depend on the board.
void set_board_colour_defaults(Context& ctx);
void mark_pen_position(Context& ctx, bool shown);
void show_script_mode(Context& ctx);
void set_current_size(Context& ctx, int size);
void update_status_line(Context& ctx);
void load_drawing_state(Context& ctx);
void remove_overlays(Context& ctx);

}  // namespace pictra
