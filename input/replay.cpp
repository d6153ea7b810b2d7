/*
 * Feeds the program a written script of pen and key input in place of a tablet. The text is parsed
 * whole before anything runs, so a faulty line stops the replay before its first sample. After
 * that the program pulls: a driver read asks for one sample, and when the queue of pending steps
 * is empty the next line is expanded into it. Steps hold picture positions or text cells until
 * they are taken, because their raw values depend on the pen mode and zoom of that moment. Mode
 * crossings and rests watch the shared PenState, so they depend on the pen layer running between
 * reads.
 */
#include "input/replay.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/context.hpp"
#include "core/startup.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "platform/keys.hpp"

namespace pictra {

namespace {

// A replay is a test's or a demonstration's input; anything longer is not
// one.
constexpr std::int64_t kMaxReplayBytes = 16 * 1024 * 1024;
constexpr int kMaxIdle = 1000000;
constexpr int kCrossingTries = 8;
// Cells of the tablet area in menu mode (three cells of margin left of and
// below the screen).
constexpr int kLowestRow = -3;
// The tablet area is 30 cells high and screen row 0 lies three cells in, so rows run from -3 to 30
// - 3 - 1 = 26.
constexpr int kHighestRow = 26;
// The first hover of a cell press is this many rows off, so the menu's
// row hysteresis lets the second land exactly on the cell.
constexpr int kApproachRows = 6;

// A carriage return is dropped at the end only, which lets files with CRLF line ends parse like
// the others. The result is a view into the caller's text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The words are views into s, so the text behind it must outlive the list.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  while (true) {
    s = trim(s);
    if (s.empty()) break;
    std::size_t n = 0;
    while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
    out.push_back(s.substr(0, n));
    s.remove_prefix(n);
  }
  return out;
}

// Accepts a word only if all of it is one decimal number within lo to hi; "12x", an empty word and
// a value too big for int fail, and out then keeps its old value.
bool number(std::string_view w, int lo, int hi, int& out) {
  // from_chars takes a minus sign but no plus sign, so the plus is removed first.
  if (!w.empty() && w.front() == '+') w.remove_prefix(1);
  int v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || end != w.data() + w.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

struct Arity {
  const char* name;
  ReplayKind kind;
  int least;
  int most;
};

// The words that take only numbers. No entry may allow more than four, the size of parse_line's
// value array; press-label and key take text and are handled before this table is searched.
constexpr Arity kNumbered[] = {
    {"raw", ReplayKind::kRaw, 4, 4},           {"pic", ReplayKind::kPic, 2, 4},
    {"cell", ReplayKind::kCell, 2, 3},         {"press-pic", ReplayKind::kPressPic, 2, 3},
    {"press-cell", ReplayKind::kPressCell, 2, 2}, {"idle", ReplayKind::kIdle, 1, 1},
};

// Reads one line that is neither blank nor a comment; empty when it is
// fine, else what is wrong.
std::string parse_line(std::string_view text, int line_number, ReplayLine& out) {
  // Bytes from 0x7F up are refused too, so a label or key name is plain ASCII; a tab passes
  // because it separates words.
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u >= 0x7F) return "a character that is not printable text";
  }
  // Only the first word is cut off here. The rest stays in one piece, since a label may contain
  // spaces.
  std::size_t n = 0;
  while (n < text.size() && text[n] != ' ' && text[n] != '\t') ++n;
  const std::string_view word = text.substr(0, n);
  const std::string_view rest = trim(text.substr(n));
  out = ReplayLine{};
  out.line = line_number;

  if (word == "press-label") {
    if (rest.empty()) return "press-label needs the text to press";
    out.kind = ReplayKind::kPressLabel;
    out.text = std::string(rest);
    return {};
  }
  if (word == "key") {
    auto key = platform::key_word(rest);
    if (!key) return "no key is called \"" + std::string(rest) + "\"";
    out.kind = ReplayKind::kKey;
    out.key = *key;
    return {};
  }
  const Arity* arity = nullptr;
  for (const Arity& a : kNumbered) {
    if (word == a.name) arity = &a;
  }
  if (arity == nullptr) return "\"" + std::string(word) + "\" is no replay line";
  const std::vector<std::string_view> args = words(rest);
  // This check must come before the values are read: it keeps the index into v within its four
  // slots.
  if (static_cast<int>(args.size()) < arity->least || static_cast<int>(args.size()) > arity->most) {
    return std::string(arity->name) + " takes " + std::to_string(arity->least) +
           (arity->least == arity->most ? "" : " to " + std::to_string(arity->most)) + " numbers";
  }
  int v[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!number(args[i], -32768, 32767, v[i])) return "\"" + std::string(args[i]) + "\" is no 16-bit number";
  }
  out.kind = arity->kind;
  auto pressure_ok = [](int p) { return p >= 0 && p <= kMaxPressure; };
  switch (arity->kind) {
    case ReplayKind::kRaw:
      if (!pressure_ok(v[3])) return "a pressure is 0 to 31";
      // A raw line gives the status first, then x, y and pressure; expand puts them back in step
      // order.
      out.a = v[0], out.b = v[1], out.c = v[2], out.d = v[3];
      break;
    case ReplayKind::kPic:
      out.a = v[0], out.b = v[1];
      // Left-out numbers get defaults: "pic 100 50" hovers at full pressure, 31, and "pic 100 50"
      // followed by a status changes the status alone.
      out.c = args.size() > 2 ? v[2] : kPenHover;
      out.d = args.size() > 3 ? v[3] : kMaxPressure;
      if (!pressure_ok(out.d)) return "a pressure is 0 to 31";
      break;
    case ReplayKind::kCell:
      out.a = v[0], out.b = v[1];
      out.c = args.size() > 2 ? v[2] : kPenHover;
      break;
    case ReplayKind::kPressPic:
      out.a = v[0], out.b = v[1];
      out.c = args.size() > 2 ? v[2] : kMaxPressure;
      if (!pressure_ok(out.c)) return "a pressure is 0 to 31";
      break;
    case ReplayKind::kPressCell:
      out.a = v[0], out.b = v[1];
      break;
    case ReplayKind::kIdle:
      if (v[0] < 0 || v[0] > kMaxIdle) return "idle takes 0 to 1000000 samples";
      out.a = v[0];
      break;
    default:
      break;
  }
  return {};
}

}  // namespace

// All or nothing: the first bad line empties the result and sets error_line, which stays 0 on
// success. Blank and comment lines are counted, so the number matches what an editor shows.
ReplayParse parse_replay(std::string_view text) {
  ReplayParse result;
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    // Without the test for npos, nl + 1 would wrap to 0 on a last line without a newline, and the
    // loop would not end.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.empty() || line.front() == '#') continue;
    ReplayLine parsed;
    std::string error = parse_line(line, line_number, parsed);
    if (!error.empty()) {
      result.error_line = line_number;
      result.error = std::move(error);
      result.lines.clear();
      return result;
    }
    result.lines.push_back(std::move(parsed));
  }
  return result;
}

// Returns null after reporting the reason when the file cannot be opened, read in full or parsed.
std::unique_ptr<ReplayDriver> ReplayDriver::open(Context& ctx, const std::string& path) {
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    module_loader_error(ctx, "~ovrld01", path);
    return nullptr;
  }
  const std::int64_t length = file.length();
  auto damaged = [&](const std::string& why) {
    module_loader_error(ctx, "~ovrld03", path);
    ctx.platform.console->write(why + "\n");
    return nullptr;
  };
  // The length is checked before the buffer is allocated from it.
  if (length < 0 || length > kMaxReplayBytes) return damaged(path + ": longer than a replay may be");
  std::string text(static_cast<std::size_t>(length), '\0');
  if (file.read(text.data(), text.size()) != text.size()) return damaged(path + ": cannot be read to its end");
  ReplayParse parse = parse_replay(text);
  if (parse.error_line != 0) {
    return damaged(path + " line " + std::to_string(parse.error_line) + ": " + parse.error);
  }
  return std::make_unique<ReplayDriver>(ctx, path, std::move(parse.lines));
}

ReplayDriver::ReplayDriver(Context& ctx, std::string name, std::vector<ReplayLine> lines)
    : ctx_(ctx), name_(std::move(name)), lines_(std::move(lines)) {}

// Answers a read with raw values, which read_pen maps back through the calibration. The request
// word is left at the 0 read_pen put there, so a replay does not abort a tool by that way.
int ReplayDriver::call(std::int16_t block[7]) {
  if (block[tablet_word::kCommand] != tablet_command::kRead) return 1;  // open and close
  Sample s;
  if (!next(s)) shutdown(ctx_, 0);  // used up: the end, as Ctrl-X
  block[tablet_word::kX] = s.x;
  block[tablet_word::kY] = s.y;
  block[tablet_word::kPressure] = static_cast<std::int16_t>(s.pressure);
  // read_pen takes the 0 as the end of the ramp and clears its own request.
  block[tablet_word::kRamp] = 0;  // the file gives every pressure; no ramp
  return s.status;
}

// Ends the run with exit value 1, where a replay that is simply used up ends with 0.
void ReplayDriver::fail(int line, const std::string& what) {
  ctx_.platform.console->write(name_ + " line " + std::to_string(line) + ": " + what + "\n");
  shutdown(ctx_, 1);
}

ReplayDriver::Pending ReplayDriver::key_step(int line, std::uint16_t key) {
  Pending p = make(Step::kKey, line);
  p.key = key;
  return p;
}

ReplayDriver::Pending ReplayDriver::label_step(int line, const std::string& text) {
  Pending p = make(Step::kLabel, line);
  p.text = text;
  return p;
}

// Row 10 is approached from row 16; row 22 would need row 28, above the highest, so it is
// approached from row 16 as well.
void ReplayDriver::expand_press_cell(int line, int col, int row) {
  const int approach = row + kApproachRows <= kHighestRow ? row + kApproachRows : row - kApproachRows;
  const Pending steps[] = {
      make(Step::kCrossToMenu, line),
      make(Step::kCell, line, col, std::max(approach, kLowestRow), kPenHover, kMaxPressure),
      make(Step::kCell, line, col, row, kPenHover, kMaxPressure),
      make(Step::kCell, line, col, row, kPenPressed, kMaxPressure),
      make(Step::kCell, line, col, row, kPenHover, kMaxPressure),
      make(Step::kRest, line),
  };
  // In front: a label press takes the place of its own step.
  for (auto it = std::rbegin(steps); it != std::rend(steps); ++it) pending_.push_front(*it);
}

// Runs only when the queue is empty, so last_ is the sample that really came before this line.
void ReplayDriver::expand(const ReplayLine& l) {
  switch (l.kind) {
    case ReplayKind::kRaw:
      pending_.push_back(make(Step::kSample, l.line, l.b, l.c, l.a, l.d));
      break;
    case ReplayKind::kPic:
      pending_.push_back(make(Step::kCrossToPicture, l.line));
      pending_.push_back(make(Step::kPicture, l.line, l.a, l.b, l.c, l.d));
      break;
    case ReplayKind::kCell:
      pending_.push_back(make(Step::kCrossToMenu, l.line));
      pending_.push_back(make(Step::kCell, l.line, l.a, l.b, l.c, kMaxPressure));
      break;
    case ReplayKind::kPressPic:
      pending_.push_back(make(Step::kCrossToPicture, l.line));
      pending_.push_back(make(Step::kPicture, l.line, l.a, l.b, kPenHover, l.c));
      pending_.push_back(make(Step::kPicture, l.line, l.a, l.b, kPenHover, l.c));
      pending_.push_back(make(Step::kPicture, l.line, l.a, l.b, kPenPressed, l.c));
      pending_.push_back(make(Step::kPicture, l.line, l.a, l.b, kPenHover, l.c));
      pending_.push_back(make(Step::kRest, l.line));
      break;
    case ReplayKind::kPressCell:
      expand_press_cell(l.line, l.a, l.b);
      break;
    case ReplayKind::kPressLabel:
      pending_.push_back(make(Step::kCrossToMenu, l.line));
      pending_.push_back(label_step(l.line, l.text));
      break;
    case ReplayKind::kKey:
      pending_.push_back(key_step(l.line, l.key));
      break;
    case ReplayKind::kIdle:
      // The pen is lifted where it is: one sample at rest first, or the
      // jump to the last position would send it coasting off as a flick.
      if (l.a > 0 && last_.status != kPenAway) {
        // Repeating the position brings read_pen's velocity to 0, so the first sample without a
        // pen counts as slow and the pen stays put. "idle 5" after a hover thus gives six samples.
        pending_.push_back(make(Step::kSample, l.line, last_.x, last_.y, kPenHover, last_.pressure));
      }
      for (int i = 0; i < l.a; ++i) pending_.push_back(make(Step::kSample, l.line, last_.x, last_.y, kPenAway, 0));
      break;
  }
}

// Loops until a step yields a sample; steps that need none are taken off and the next is tried.
// False means that both the queue and the lines are used up.
bool ReplayDriver::next(Sample& out) {
  PenState& pen = ctx_.get<PenState>();
  for (;;) {
    if (pending_.empty()) {
      if (next_line_ >= lines_.size()) return false;
      expand(lines_[next_line_++]);
      continue;
    }
    // A copy, because the step is still used after it has been popped.
    Pending p = pending_.front();
    switch (p.step) {
      case Step::kSample:
        pending_.pop_front();
        out = Sample{p.status, static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y), p.pressure};
        last_ = out;
        return true;
      case Step::kPicture:
      case Step::kCell: {
        pending_.pop_front();
        // Converted only now: an earlier step may have switched the mode or changed the zoom, and
        // the same picture position would then need another raw value.
        const RawPoint r = p.step == Step::kPicture ? raw_for_picture(ctx_, p.x, p.y) : raw_for_cell(ctx_, p.x, p.y);
        out = Sample{p.status, r.x, r.y, p.pressure};
        last_ = out;
        return true;
      }
      case Step::kCrossToPicture:
      case Step::kCrossToMenu: {
        const bool wanted = p.step == Step::kCrossToPicture;
        // The step stays at the front of the queue until track() has acted on the edge sample and
        // the mode is the wanted one, so it is tested again on each read.
        if (pen.picture_mode == wanted) {
          pending_.pop_front();
          crossing_tries_ = 0;
          continue;
        }
        // Eight samples are sent at most; the ninth visit gives up. This ends a replay whose pen
        // is being read without track(), where the mode cannot change.
        if (crossing_tries_++ >= kCrossingTries) {
          fail(p.line, std::string("the pen does not cross into ") + (wanted ? "picture" : "menu") + " mode");
        }
        // Over the right edge of the tablet area, from inside it when the
        // last crossing left the pen beyond that edge.
        const PictureWindow w = pen_window(ctx_);
        const int y = std::clamp(pen.y, w.y0, w.y1);
        // track() switches only when its previous x was short of the edge, and it leaves 32000
        // there after a switch. One sample inside resets that, so a second crossing in a row takes
        // two samples.
        const bool inside_first = pen.track_x >= w.x1 + w.unit;
        // For a picture 640 wide, x1 is 639 and the unit 19: the mode switches from 658 on, and
        // the pen is sent to 679. y is kept within the window so that the top and bottom gestures
        // stay out of it.
        const RawPoint r = raw_for_picture(ctx_, inside_first ? w.x1 : w.x1 + 2 * w.unit + 2, y);
        out = Sample{kPenHover, r.x, r.y, kMaxPressure};
        last_ = out;
        return true;
      }
      case Step::kKey:
        pending_.pop_front();
        // Pushed before the sample is returned, so that wait_press finds the key when it polls the
        // keyboard after this very read.
        ctx_.platform.keyboard.push(p.key);
        // The pen stays as it was while the key is typed.
        out = last_;
        return true;
      case Step::kRest:
        // Repeats the last sample while no wait_press is reading, which lets the command started
        // by a press finish before the next line begins. kMaxRest bounds this for a command that
        // keeps reading the pen itself.
        if (!pen.waiting_for_press && rests_ < kMaxRest) {
          ++rests_;
          out = last_;
          return true;
        }
        rests_ = 0;
        pending_.pop_front();
        continue;
      case Step::kLabel: {
        pending_.pop_front();
        const platform::TextScreen& screen = ctx_.platform.screen;
        const int len = static_cast<int>(p.text.size());
        bool found = false;
        // The search runs from the top row down and from left to right, and the first match wins.
        // It compares exact characters, and a text wider than the screen is not found. It happens
        // only when the step is taken, so it sees what earlier presses have put on the screen.
        for (int row = platform::TextScreen::kRows - 1; row >= 0 && !found; --row) {
          for (int col = 0; col + len <= platform::TextScreen::kCols && !found; ++col) {
            int i = 0;
            while (i < len && screen.get(col + i, row).ch == static_cast<unsigned char>(p.text[static_cast<std::size_t>(i)])) ++i;
            if (i == len) {
              // The press lands on the label's first character: text found at column 12 of row 9
              // acts as "press-cell 12 9".
              expand_press_cell(p.line, col, row);
              found = true;
            }
          }
        }
        if (!found) fail(p.line, "the text screen does not show \"" + p.text + "\"");
        continue;
      }
    }
  }
}

}  // namespace pictra
