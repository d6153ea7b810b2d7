// The replay driver: pen samples and keys from a text file (docs/replay.md),
// for headless runs and tests. Positions given in picture coordinates or
// text-screen cells become raw samples through the exact inverse of the
// program's calibration and window at the moment the line is played, so a
// replay does not depend on them. When the file is used up the program ends
// as Ctrl-X ends it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hardware.hpp"

namespace pictra {

class Context;

enum class ReplayKind { kRaw, kPic, kCell, kPressPic, kPressCell, kPressLabel, kKey, kIdle };

struct ReplayLine {
  ReplayKind kind = ReplayKind::kRaw;
  int line = 0;  // in the file, from 1
  int a = 0;  // raw: status, x, y, pressure; pic: x, y, status, pressure;
  int b = 0;  // cell: column, row, status; press-pic: x, y, pressure;
  int c = 0;  // press-cell: column, row; idle: count
  int d = 0;
  std::uint16_t key = 0;  // key: the key word
  std::string text;       // press-label
};

struct ReplayParse {
  std::vector<ReplayLine> lines;
  int error_line = 0;  // 0: no error
  std::string error;
};

// Reads the lines of a replay file; the first line it cannot read stops it
// with the line's number and what is wrong.
ReplayParse parse_replay(std::string_view text);

// The driver over parsed lines. It reads the program's pen mode, window and
// text screen to turn positions into raw samples.
class ReplayDriver final : public platform::TabletDriver {
 public:
  ReplayDriver(Context& ctx, std::string name, std::vector<ReplayLine> lines);
  int call(std::int16_t block[7]) override;

  // Reads and parses a file (a DOS name or a host path). When it cannot, it
  // prints the module loader's line ("~ovrld01" for a file that cannot be
  // read, "~ovrld03" and the line at fault for one that cannot be parsed)
  // and gives null.
  static std::unique_ptr<ReplayDriver> open(Context& ctx, const std::string& path);

  // After the release of a press line the pen rests where it was until the
  // program waits for its next press (at most this many reads), so that a
  // tool's own waits for the release do not eat the next line's samples.
  static constexpr int kMaxRest = 1000;

 private:
  enum class Step {
    kSample,      // a raw sample as it stands
    kPicture,     // picture coordinates, mapped when it is played
    kCell,        // a text-screen cell, mapped when it is played
    kCrossToPicture,
    kCrossToMenu,
    kKey,
    kRest,        // repeat the last sample while the program is busy
    kLabel,       // find the text on the screen, then press its first cell
  };
  struct Pending {
    Step step = Step::kSample;
    int line = 0;
    int x = 0;
    int y = 0;
    int status = 1;
    int pressure = 31;
    std::uint16_t key = 0;
    std::string text;
  };
  static Pending make(Step step, int line, int x = 0, int y = 0, int status = 1, int pressure = 31) {
    Pending p;
    p.step = step;
    p.line = line;
    p.x = x;
    p.y = y;
    p.status = status;
    p.pressure = pressure;
    return p;
  }
  struct Sample {
    int status = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    int pressure = 0;
  };

  static Pending key_step(int line, std::uint16_t key);
  static Pending label_step(int line, const std::string& text);
  void expand(const ReplayLine& line);
  void expand_press_cell(int line, int col, int row);
  // Gives the next sample, or false when everything is played.
  bool next(Sample& out);
  [[noreturn]] void fail(int line, const std::string& what);

  Context& ctx_;
  std::string name_;
  std::vector<ReplayLine> lines_;
  std::size_t next_line_ = 0;
  std::deque<Pending> pending_;
  Sample last_;
  int crossing_phase_ = 0;
  int crossing_tries_ = 0;
  int rests_ = 0;
};

}  // namespace pictra
