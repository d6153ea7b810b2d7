// Everything the program needs from the machine, in one bundle. The window
// front end and the headless runner build a real one; tests build one on
// in-memory devices (see tests/harness).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices.hpp"
#include "platform/dos.hpp"
#include "platform/hardware.hpp"
#include "platform/text_screen.hpp"

namespace pictra::platform {

// What a front end asks of the running program, to show it. The program
// sets it for the length of a run.
class ProgramView {
 public:
  virtual ~ProgramView() = default;
  // The picture the board's monitor shows (display mode, zoom and pan
  // applied), top row first, pixels as 0x00RRGGBB.
  virtual void monitor(std::vector<std::uint32_t>& rgb, int& width, int& height) = 0;
  // A count that moves whenever what monitor() would give may have changed
  // (the frame memory, the display registers or the picture height); the
  // front end takes the picture again only then. A view that cannot tell
  // moves it on every call.
  virtual std::uint64_t picture_generation() { return ++always_changed_; }
  // One line for the info band: pen mode, pressure, zoom, a hint.
  virtual std::string info() = 0;
  // The line colour (a text-screen colour, 0-15), for the picture's frame.
  virtual int line_colour() { return 10; }

  // How the pen maps now, for a pointer that stands in for the tablet.
  struct PenMapping {
    bool picture_mode = false;
    // The picture window the calibrated tablet covers: left, bottom, right
    // and top (the whole picture in menu mode, the zoom window in picture
    // mode).
    int x0 = 0, y0 = 0, x1 = 511, y1 = 399;
    int picture_width = 512;
    int picture_height = 400;
  };
  virtual PenMapping pen_mapping() { return {}; }
  // The raw tablet position that the program maps to picture point (x, y),
  // by the exact inverse of the current calibration and window.
  virtual void raw_for_picture(int x, int y, int& raw_x, int& raw_y) {
    raw_x = x;
    raw_y = y;
  }

 private:
  std::uint64_t always_changed_ = 0;
};

struct Platform {
  std::unique_ptr<Console> console = std::make_unique<StdoutConsole>();
  std::unique_ptr<Clock> clock = std::make_unique<RealClock>();
  std::unique_ptr<Speaker> speaker = std::make_unique<Speaker>();
  TextScreen screen;
  Keyboard keyboard;
  Environment env;
  std::unique_ptr<BreakKeys> break_keys = std::make_unique<BreakKeys>();
  Dos dos;
  PortSpace ports;
  std::unique_ptr<Ems> ems = std::make_unique<Ems>();
  std::shared_ptr<Board> board = std::make_shared<Board>();

  // Bytes of conventional memory the image store may use below the pool.
  long conventional_budget = 400 * 1024;

  // A tablet driver that takes the place of the one tablet.ovr names
  // (the harness's queue, --replay). Null: tablet.ovr decides.
  std::unique_ptr<TabletDriver> tablet_override;
  // The window front end's mouse, when there is a window.
  TabletDriver* mouse = nullptr;

  ProgramView* view = nullptr;

  // Set by the program: called when a driver's queued input is used up, to
  // end the run as Ctrl-X does.
  std::function<void()> on_input_exhausted;
};

}  // namespace pictra::platform
