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
#include "platform/platform.hpp"

namespace pictra {

// ---- Tablet, pen and keyboard (core/standin_input.cpp) ----
//
// The pen is read through the platform's tablet driver (the seven-word
// block) with the default calibration and no gestures; the keyboard poll
// knows Esc and Ctrl-X only. Without a driver a headless run has no input
// at all and ends as Ctrl-X does.

constexpr int kPenPressed = 3;

struct StandinPen {
  bool open = false;
  std::int16_t block[7] = {};
  int x = 0;  // picture coordinates
  int y = 0;
  int pressure = 0;
  bool picture_mode = false;
};

void tablet_start(Context& ctx);
void tablet_close(Context& ctx);
// One driver read: updates the position and pressure, returns the status.
int read_pen(Context& ctx);
// Waits for a press: -1 in picture mode, 100 in menu mode (the menu layer
// then classifies it), -1 when the keyboard break flag is set.
int wait_press(Context& ctx);
void poll_keyboard(Context& ctx);
void clamp_pen_into_picture(Context& ctx);
// For a pointer that stands in for the tablet (the window's mouse): how the
// pen maps now, and the raw position the program maps to a picture point.
platform::ProgramView::PenMapping pen_mapping(Context& ctx);
void raw_for_picture(Context& ctx, int x, int y, int& raw_x, int& raw_y);
void remove_pen_cursor(Context& ctx);

// ---- Colours, palette, status line and the rest (core/standin_devices.cpp) ----

void set_startup_colours(Context& ctx);
// The colour state's defaults that depend on the board.
void set_board_colour_defaults(Context& ctx);
void mark_pen_position(Context& ctx, bool shown);
void read_settings(Context& ctx);
bool load_custom_cursor(Context& ctx);
bool build_palette_window(Context& ctx);
void load_default_palette(Context& ctx);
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
