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
  // One line for the info band: pen mode, pressure, zoom, a hint.
  virtual std::string info() = 0;
};

struct Platform {
  std::unique_ptr<Console> console = std::make_unique<StdoutConsole>();
  std::unique_ptr<Clock> clock = std::make_unique<RealClock>();
  std::unique_ptr<Speaker> speaker = std::make_unique<Speaker>();
  TextScreen screen;
  Keyboard keyboard;
  Environment env;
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
