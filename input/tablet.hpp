// The tablet driver: the seven-word block shared with it on every call, the
// serial port it is given, and the module loader that finds it.
//
//   word  name      direction    meaning
//   0     command   to driver    2 open, 0 read a sample, 4 close
//   1     x         both         on open: the port's base address (or the
//                                negative com setting); after a read: raw x
//   2     y         from driver  after a read: raw y
//   3     pressure  from driver  0 .. 31
//   4     ramp      both         pressure ramp request: -1 lower, 0 hold,
//                                1 raise; the driver puts 0 back when the
//                                ramp has ended
//   5     -         -            not used
//   6     request   from driver  23 asks the program to abort the running tool
//
// A read returns 0 when no pen is in proximity, 1 for a pen hovering with
// the tip up, 3 for the tip pressed; any other positive value is a pen that
// is present but neither hovers nor presses.
//
// Drivers are built into the program: tablet.ovr in the system directory is
// a one-line text naming one of them ("mouse", "none" or "replay FILE");
// no module is ever loaded as code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/hardware.hpp"

namespace pictra {

class Context;

namespace tablet_word {
constexpr int kCommand = 0;
constexpr int kX = 1;
constexpr int kY = 2;
constexpr int kPressure = 3;
constexpr int kRamp = 4;
constexpr int kRequest = 6;
}  // namespace tablet_word

namespace tablet_command {
constexpr std::int16_t kRead = 0;
constexpr std::int16_t kOpen = 2;
constexpr std::int16_t kClose = 4;
}  // namespace tablet_command

constexpr int kPenAway = 0;
constexpr int kPenHover = 1;
constexpr int kPenPressed = 3;
constexpr std::int16_t kAbortRequest = 23;
constexpr int kMaxPressure = 31;

struct TabletState {
  std::int16_t block[7] = {};
  // The driver tablet.ovr or --replay brought in (the platform's own
  // drivers are not ours to keep).
  std::unique_ptr<platform::TabletDriver> module;
  platform::TabletDriver* driver = nullptr;
  bool loaded = false;
  bool open = false;
  std::int16_t port = 0;  // what word 1 carries on open
};

// The base address of COM1 .. COM4.
constexpr std::uint16_t com_port_base(int n) {
  constexpr std::uint16_t kBases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  return (n >= 1 && n <= 4) ? kBases[n - 1] : 0;
}

// A UART answers at the base when its line-control register (base + 3)
// reads back 0x80 after 0x80 is written; the register's value is put back.
bool uart_present(platform::PortSpace& ports, std::uint16_t base);

// 9600 baud, 8 data bits, no parity, 1 stop bit, DTR and RTS on.
void programme_uart(platform::PortSpace& ports, std::uint16_t base);

// The port set-up for the com setting: nothing for a negative one (word 1
// then carries the setting itself); else the port it names, or the first
// present from COM4 down to COM1 when it names none or one that is not
// there, with the console lines saying which was found. No port at all is
// a fatal start-up failure ("~bitpd01").
std::int16_t set_up_tablet_port(Context& ctx, int com);

// The module loader: the driver a module file in the system directory
// names, or null after the console line saying why ("~ovrld01" when a file
// cannot be opened, "~ovrld03" when it names no driver of ours or its
// replay file cannot be read as one).
std::unique_ptr<platform::TabletDriver> load_tablet_module(Context& ctx, const std::string& module_name);

// The driver for a line as tablet.ovr writes it ("mouse", "none",
// "replay FILE"; the word in any case); null for a name that is no driver
// of ours, or with `unusable` set for a replay file that could not be used
// (it has printed why).
std::unique_ptr<platform::TabletDriver> built_in_driver(Context& ctx, const std::string& line, bool* unusable);

// A loader failure on the console: the text of the code without its line
// break, then " %s\n" with the path.
void module_loader_error(Context& ctx, const char* code, const std::string& path);

// Start-up: port set-up, driver loading, open. Once the driver is loaded it
// only repeats the open call (the T key). Every failure during start-up is
// fatal; a later failed open gives false and the program carries on.
bool tablet_start(Context& ctx);
void tablet_close(Context& ctx);

// The driver the pen is read through: the one tablet_start took, else the
// platform's override (parts of the program run without a start-up in
// tests), else none.
platform::TabletDriver* active_tablet_driver(Context& ctx);
// True when the pen is the window's mouse, whose positions fall exactly
// into the cells of the text screen (no tablet jitter to steady).
bool pen_is_window_mouse(Context& ctx);

}  // namespace pictra
