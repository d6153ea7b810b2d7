// DEFAULT.SET, the settings file of the system directory: plain text, one
// setting a line.
//
//   key=value
//
//   key     the text before the first "=", in any case
//   value   number settings: a 16-bit signed number, as "%d" reads it
//           colour settings: a 32-bit colour, as "%ld" reads it
//           label: the rest of the line, blanks and case kept (38 at most)
//           the other strings: the first word, lower-cased (scandev keeps
//           its case), cut to its capacity; files and fonts end in a
//           separator, and name follows the picture-name rules
//
// A line without "=" is ignored; a carriage return before the line break is
// not part of the value; only a line's first 79 characters count. A line
// whose key is unknown or whose value cannot be read changes nothing.
//
// The writer puts every setting in a fixed order: the numbers as "%s=%d\n"
// (com, aspx, aspy, size, padx1, pady1, padx2, pady2, bell, test, draw,
// move, xpar, depth, palx, paly, curs, curd, step, prcnt, line, text,
// brite, bad, buffers, stmptog, padxmax, padymax, btype, tapecom), the
// colours as "%s=%ld \n" (color, bcol, tcol, mcol), the strings as
// "%s=%s\n" (files, fonts, name, ctool, label, scandev).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.hpp"

namespace pictra {

class Context;

namespace platform {
class Dos;
}

inline constexpr char kSettingsFile[] = "DEFAULT.SET";
// Room for "fonts=" and a directory one character longer than the
// setting holds, so that a longer one is refused, not cut.
constexpr std::size_t kSettingsLineLength = 6 + kFontsCapacity + 2;

// A line that changed nothing: its key (lower-cased) and its value.
struct RejectedSetting {
  std::string key;
  std::string value;
  friend bool operator==(const RejectedSetting&, const RejectedSetting&) = default;
};

enum class LineResult { kIgnored, kApplied, kRejected };

// Applies one line (without its line break) to the record.
LineResult apply_settings_line(Settings& settings, std::string_view line, RejectedSetting* rejected = nullptr);

// Splits a byte stream into the lines the reader takes: up to each line
// break, without a carriage return at the end, cut at a NUL byte and to
// the first kSettingsLineLength characters.
class SettingsLines {
 public:
  // Takes the next byte; true when it ended a line (line() holds it).
  bool put(char c);
  // At the end of the stream: true when an unended last line is left.
  bool finish();
  const std::string& line() const { return line_; }

 private:
  void end_line();
  std::string kept_;  // the first 80 characters of the line being read
  std::size_t length_ = 0;
  char last_ = 0;
  bool cut_ = false;   // a NUL was seen: the rest of the line is dropped
  bool open_ = false;  // a line has begun and not ended
  std::string line_;
};

// Applies a whole file's bytes; gives the lines that changed nothing, in
// order.
std::vector<RejectedSetting> apply_settings_text(Settings& settings, std::string_view text);

// The file the writer makes of the record.
std::string format_settings(const Settings& settings);

// Writes the file through a temporary one that replaces the old file only
// once every byte is written and closed. False, and the old file as it
// was, on any failure.
bool write_settings_file(platform::Dos& dos, std::string_view name, const Settings& settings);

// Start-up: reads DEFAULT.SET of the system directory into the settings
// record (a missing file keeps the defaults); each line that changed
// nothing is printed on the console after the text of "~rdset01" as
// " key=value". Each colour read goes to its setter; the transparency,
// depth, step and aspect ratio go on to the drawing state and the pixel
// primitives, which keep copies.
void read_settings(Context& ctx);

// Saves the settings, with the colours the colour state holds now:
// DEFAULT.SET, and custom.cur when a custom cursor is in use. A settings
// file that cannot be written shows "~setup" and nothing else is done; a
// cursor that cannot be saved says so; success gives the feedback.
void save_settings(Context& ctx);

}  // namespace pictra
