// Everything the program needs from the machine, in one bundle. The window
// front end and the headless runner build a real one; tests build one on
// in-memory devices (see tests/harness).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/devices.hpp"
#include "platform/dos.hpp"
#include "platform/hardware.hpp"
#include "platform/text_screen.hpp"

namespace pictra::platform {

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

  // Set by the program: called when a driver's queued input is used up, to
  // end the run as Ctrl-X does.
  std::function<void()> on_input_exhausted;
};

}  // namespace pictra::platform
