// The pen: raw tablet samples mapped into picture coordinates, coasting, the
// edge gestures, the pen mode, and the wait for a press.
//
// The calibrated tablet area covers the picture window: in menu mode the
// whole picture, in picture mode the zoom window, so a zoomed picture is
// drawn at full tablet resolution. Leaving the area over the left or right
// edge switches the mode, over the bottom edge shows or hides the palette
// window, far over the top edge aborts the running tool. Each gesture counts
// once per crossing: track() keeps a previous position of its own whose
// sentinels (-30000, +-32000) stand until the pen comes back.
#pragma once

#include <cstdint>

#include "platform/platform.hpp"

namespace pictra {

class Context;

// The rectangle of picture coordinates the calibrated tablet area covers,
// corners inclusive, and the gesture unit (x1 - x0) / 32.
struct PictureWindow {
  int x0;
  int y0;
  int x1;  // W
  int y1;  // H
  int unit;
  friend bool operator==(const PictureWindow&, const PictureWindow&) = default;
};

// What the last press was: filled by the pen layer with every press and by
// script playback from the recorded numbers.
struct PenEvent {
  int region = 100;  // -1 pad area, 0-14 text-screen regions, 99 palette window, 100 nothing
  int item = 100;    // row, swatch or icon number within the region
  bool lifted = false;   // the pen left proximity while the program waited
  bool hovered = false;  // the pen was seen in proximity without pressing
  int x = 0;             // picture coordinates
  int y = 0;
  int pressure = 0;      // 0-31
};

// Built in a run, the pen state gives the escape action its pen step: the
// clamp below, and the pen event lifted and hovering.
struct PenState {
  PenState() = default;
  explicit PenState(Context& ctx);

  PenEvent event;
  bool picture_mode = false;  // menu mode at start
  int x = 0;  // picture coordinates; may lie outside the picture
  int y = 0;
  // read_pen's previous position, for the velocity.
  int prev_x = 0;
  int prev_y = 0;
  int dx = 0;
  int dy = 0;
  // track's previous position, holding the gesture sentinels.
  int track_x = 0;
  int track_y = 0;
  int status = 0;  // of the last read
  int pressure = 0;
  bool lifted = false;   // a sample without a pen came while waiting
  bool hovered = false;  // a hovering sample came while waiting
  bool waiting_for_press = false;  // wait_press is reading samples
};

PenEvent& pen_event(Context& ctx);

// The window for the present mode, zoom and screen size.
PictureWindow pen_window(Context& ctx);
// The menu-mode window: the whole picture.
PictureWindow whole_picture_window(Context& ctx);

// The mapping of one raw axis onto [lo, hi]: (raw - p1) x (hi - lo) /
// (p2 - p1) + lo, the product in 32 bits, the quotient truncated and kept
// to 16 bits by the division rule, the sum saturated to 16 bits (so a zero
// span gives 32767 however the window lies).
int map_raw(int raw, int p1, int p2, int lo, int hi);

// The raw value whose mapping is v: exact when one exists, else the one
// mapping nearest to v. Raw values are 16-bit.
struct RawAxis {
  std::int16_t raw;
  bool exact;
};
RawAxis raw_for(int v, int p1, int p2, int lo, int hi);

// The exact inverse of the present calibration and window: the raw sample
// that read_pen maps to the picture position (x, y), and the one over the
// middle of text-screen cell (col, row) in menu mode (the menu layer's
// column = x * 90 / width - 3, row = y * 30 / height - 3). `exact` is false
// when the calibration cannot reach the position.
struct RawPoint {
  std::int16_t x;
  std::int16_t y;
  bool exact;
};
RawPoint raw_for_picture(Context& ctx, int x, int y);
RawPoint raw_for_cell(Context& ctx, int col, int row);
// How the pen maps now, for a pointer that stands in for the tablet (the
// window's mouse): the mode, the window and the picture's size.
platform::ProgramView::PenMapping pen_mapping(Context& ctx);
// The picture position over the middle of a cell (menu mode).
void cell_centre(Context& ctx, int col, int row, int& x, int& y);

// One driver read: updates the position, velocity and pressure and returns
// the status (a pen that left proximity while moving fast coasts on, as
// status 1, until it is 16000 units away). A driver's abort request runs
// the escape action.
int read_pen(Context& ctx);
// read_pen; a grid with gravity would snap the position here (no grids in
// this build, so nothing snaps).
int read_pen_snapped(Context& ctx);

// One sample that is not a press: the coordinate box, the flags, the edge
// gestures, the pen callbacks and the cursor.
void track(Context& ctx, int status);

// Switches between menu mode and picture mode, with the beeps.
void switch_pen_mode(Context& ctx);

// Waits for a press: -1 in picture mode, 100 in menu mode (the menu layer
// then classifies it), -1 when the keyboard break flag is set, 7 when a
// shortcut key has answered a file question.
int wait_press(Context& ctx);

// The escape action's clamp: a position beyond the picture comes back 10
// pixels inside it, and a coasting pen stops.
void clamp_pen_into_picture(Context& ctx);

// Writes the position into the coordinate box ("X:%7d" over "Y:%7d").
void show_pen_coordinates(Context& ctx, int x, int y);

}  // namespace pictra
