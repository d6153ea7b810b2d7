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

// The menu stand-in reads the pen mode through the pen state's old name.
using StandinPen = PenState;

// ---- Menus and the text screen (core/standin_menu.cpp) ----
//
// A menu of three tool columns and four permanent strips that the start-up
// fills with the start-up tool alone (tests may fill it themselves), and a
// hit test that gives the whole screen one answer: -1 in picture mode, 100
// otherwise, unless a classified press has been queued.

struct StandinMenu {
  std::deque<ToolRecord> records;         // stable addresses
  std::array<bool, 3> column_shown{};     // tool columns 4-6 show a set
  std::array<ToolRecord*, 3> columns{};   // the tools of the set shown there
  std::array<ToolRecord*, 4> strips{};    // permanent strips 1-4
  // Appends a tool bound by name to a tool column (region 4-6, which then
  // shows a set) or a permanent strip (region 10-13).
  ToolRecord* add(Context& ctx, int region, const std::string& label, const std::string& name,
                  int size = -1, std::int32_t colour = -1);
};

struct StandinHits {
  std::deque<std::pair<int, int>> queued;  // (region, item) for the next presses
};

// Reads the menu and gives the tool that becomes current: the last entry
// whose name equals the start-up tool ("dum..." stands for "pen"), or null.
ToolRecord* load_menu(Context& ctx, const std::string& start_tool);
// The tools of the set shown in tool column 4-6; false when none is shown.
bool column_set(Context& ctx, int column, ToolRecord*& tools);
ToolRecord* strip_tools(Context& ctx, int strip);  // strip 1-4
void redraw_tool_column(Context& ctx, int column);
void group_picker(Context& ctx, int item);
void select_set(Context& ctx, int column, int item);
// Classifies the last press: sets the pen event's item, returns the region.
int hit_test(Context& ctx);
void remove_menu_cursor(Context& ctx);
void draw_screen(Context& ctx);
// The menu cursor moved with the pen in menu mode (core/standin_menu_cursor.cpp),
// and the row highlight taken off when the pen goes into picture mode.
void move_menu_cursor(Context& ctx, int x, int y);
void suspend_menu_cursor(Context& ctx);
// Help names of a group (group list row) and of a set (group column row);
// empty when the row holds none.
std::string group_help_name(Context& ctx, int item);
std::string set_help_name(Context& ctx, int column, int item);

// ---- Colours, palette, status line and the rest (core/standin_devices.cpp) ----

void set_startup_colours(Context& ctx);
// The colour state's defaults that depend on the board.
void set_board_colour_defaults(Context& ctx);
void mark_pen_position(Context& ctx, bool shown);
void read_settings(Context& ctx);
bool load_custom_cursor(Context& ctx);
bool build_palette_window(Context& ctx);
void load_default_palette(Context& ctx);
// The palette window (core/standin_devices.cpp): there is none to show, so
// it is never shown unless a test says so; the requests to show it are
// counted.
struct StandinPalette {
  bool shown = false;
  int show_requests = 0;
};
bool palette_window_shown(Context& ctx);
void show_palette_window(Context& ctx);
void hide_palette_window(Context& ctx);
void reset_palette_mode(Context& ctx);
void palette_press(Context& ctx, int swatch);
void colour_run_load(Context& ctx, int a, int b);
void show_script_mode(Context& ctx);
void set_current_size(Context& ctx, int size);
void update_status_line(Context& ctx);
void load_drawing_state(Context& ctx);
void hide_mask_overlay(Context& ctx);
void reset_mask_display(Context& ctx);
void remove_rubber_band(Context& ctx);
void remove_overlays(Context& ctx);

}  // namespace pictra
