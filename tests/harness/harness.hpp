// Runs the whole program in-process on in-memory devices. A test builds a
// system directory (a copy of the one the build made, which it may change),
// queues pen samples and keys, runs the program to its end, and gets back
// what a user would have seen.
//
//   Harness h;
//   h.pen(3, 500, 600);        // a raw tablet sample, tip pressed
//   h.key('x' - 'a' + 1);      // Ctrl-X
//   RunResult r = h.run({"--headless"});
//   EXPECT_EQ(r.exit_code, 0);
//
// When the queued pen samples are used up, the run ends as Ctrl-X does. A
// run that goes on waiting for input long after that fails the test with
// what the prompt box shows.
//
// A run given "--replay FILE" (see write_replay), or one with queue_tablet
// cleared, reads the pen through the driver the program chooses itself
// instead of the queue.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace pictra {
class Context;
}

namespace pictra::testing {

struct PenSample {
  int status;  // 0 no pen, 1 hover, 3 pressed
  int x;
  int y;
  int pressure;
};

struct RunResult {
  int exit_code = -1;
  std::string console;
  std::string screen;  // the text screen, 25 UTF-8 lines, top first
  std::vector<std::uint32_t> frame;  // the board's frame memory, row 0 first
  std::vector<platform::Tone> tones;
  std::vector<platform::PortWrite> port_writes;

  std::uint32_t pixel(int x, int y) const { return frame[static_cast<std::size_t>(y) * 512 + x]; }
  // Screen row r (0 the bottom row), as UTF-8.
  std::string row(int r) const;
};

// Thrown (and reported by the test) when a run keeps waiting for input
// after its queue ran dry.
struct HarnessStall {
  std::string prompt_box;
};

class Harness {
 public:
  Harness();
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // The run's private copy of the system directory and its data directory.
  const std::filesystem::path& sys_dir() const { return sys_dir_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  const std::filesystem::path& root() const { return root_; }
  void write_sys_file(const std::string& name, const std::string& contents);
  void remove_sys_file(const std::string& name);
  void write_data_file(const std::string& name, const std::string& contents);
  std::string read_data_file(const std::string& name) const;

  // Writes a replay file (docs/replay.md) beside the system directory and
  // gives its path, for "--replay".
  std::string write_replay(const std::string& contents, const std::string& name = "input.rpl");

  // Queued input.
  void pen(int status, int x, int y, int pressure = 31);
  void key(std::uint16_t key_word);
  void keys(const std::string& text);  // printable characters and "\r"
  void env(const std::string& name, const std::string& value) { env_[name] = value; }
  void unset_env(const std::string& name) { env_.erase(name); }

  // The platform of the next run, for tests that set up hardware (UARTs,
  // EMS size) or call program parts directly. Fresh after each run.
  platform::Platform& platform() { return *platform_; }
  platform::VirtualClock& clock() { return *clock_; }

  // Runs the program. Unless the arguments name one, "--sys" points at the
  // run's system directory; the data directory is the current directory.
  RunResult run(std::vector<std::string> args = {});

  // Dry reads allowed after the queue is used up before the run fails.
  int stall_limit = 20000;
  // False: the run reads the pen through tablet.ovr's driver.
  bool queue_tablet = true;

  // Called with the run's context before the program starts (to lay out
  // stand-in state, register test tools) and at its end (to look at it).
  std::function<void(Context&)> before_start;
  std::function<void(Context&)> at_end;

 private:
  void fresh_platform();

  std::filesystem::path root_;
  std::filesystem::path sys_dir_;
  std::filesystem::path data_dir_;
  std::deque<PenSample> pen_queue_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<platform::Platform> platform_;
  platform::VirtualClock* clock_ = nullptr;
};

// The text of the prompt box (the 9 rows from 22 down to 14, columns 1-38).
std::string prompt_box_text(const platform::TextScreen& screen);

}  // namespace pictra::testing
