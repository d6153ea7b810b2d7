/*
 * Works out what the status items say, leaving the drawing to the caller: mode tables and steps
 * through them, item texts, and the list entry under the pen. The functions depend on their
 * arguments and constants alone and keep no state between calls. Texts carry caret colour escapes,
 * so plain names and paths pass through literal_text before joining a label. visible_length and
 * clip_to_columns count screen columns through the shared walk, whereas cut_label and pad_to count
 * raw characters, escapes included.
 */
#include "display/status_line_items.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/arith.hpp"

namespace pictra {

// Each entry is a name, its mode code and its label code. The table order is also the order of the
// list and of step_mode, and it is not numeric: TINT 16 is followed by SATURAT 20, then VALUATE
// 18. Mask leaves the switch and takes the final return, as in the other functions that switch on
// the kind.
ModeTable default_mode_table(ModeKind kind) {
  switch (kind) {
    case ModeKind::kDraw:
      return {{"^lNORMAL ", 2, "~qstatd"},  {"^bCOMPLMT", 4, "~qstate"},  {"^bXPARENT", 14, "~qstatf"},
              {"^bTINT   ", 16, "~qstatg"}, {"^bSATURAT", 20, "~qstath"}, {"^bVALUATE", 18, "~qstati"},
              {"^bCOLRIZE", 22, "~qstatj"}};
    case ModeKind::kMove:
      return {{"^bBLOCK  ", 2, "~qstatk"},  {"^bCOMPLMT", 4, "~qstate"},  {"^lOVER   ", 6, "~qstatl"},
              {"^bSHADOW ", 8, "~qstatm"},  {"^bXPARENT", 14, "~qstatf"}, {"^bTINT   ", 16, "~qstatg"},
              {"^bSATURAT", 20, "~qstath"}, {"^bVALUATE", 18, "~qstati"}, {"^bCOLRIZE", 22, "~qstatj"},
              {"^bDENSITY", 24, "~qstatn"}};
    case ModeKind::kMask: break;
  }
  return {{"^lNONE   ", 2, "~qstato"},
          {"^bSTENCIL", 10, "~qstatp"},
          {"^bWRITE  ", 12, "~qstatq"},
          {"^bPROTECT", 14, "~qstatr"}};
}

// The pointer leads into the table passed in, so it is good only while that table exists
// unchanged. Null means no entry has the value.
const ModeEntry* find_mode(const ModeTable& table, int value) {
  for (const ModeEntry& e : table) {
    if (e.value == value) return &e;
  }
  return nullptr;
}

// Steps by position, not by code: in the built-in draw table, forward from 22 wraps to 2. A value
// not in the table counts as the first entry, and a direction of 0 steps forward. wrap_mod has to
// turn -1 into n - 1; a plain % would leave it negative.
int step_mode(const ModeTable& table, int value, int direction) {
  const int n = static_cast<int>(table.size());
  if (n == 0) return value;
  int at = 0;
  for (int i = 0; i < n; ++i) {
    if (table[i].value == value) at = i;
  }
  return table[wrap_mod(at + (direction < 0 ? -1 : 1), n)].value;
}

const char* mode_item_code(ModeKind kind) {
  switch (kind) {
    case ModeKind::kDraw: return "~qstatx";
    case ModeKind::kMove: return "~qstaty";
    case ModeKind::kMask: break;
  }
  return "~qstatw";
}

const char* mode_list_code(ModeKind kind) {
  switch (kind) {
    case ModeKind::kDraw: return "~qstatt";
    case ModeKind::kMove: return "~qstatu";
    case ModeKind::kMask: break;
  }
  return "~qstatv";
}

int mode_item_row(ModeKind kind) {
  switch (kind) {
    case ModeKind::kDraw: return status_row::kDrawMode;
    case ModeKind::kMove: return status_row::kMoveMode;
    case ModeKind::kMask: break;
  }
  return status_row::kMaskMode;
}

// Padding to 11 raw characters covers a two-character escape, seven of name and two blanks, so the
// second entry starts nine columns in. An odd count leaves the last line with one entry: seven
// entries make four lines. Entries beyond two per line for kModeListLines lines are dropped.
std::vector<std::string> mode_list_lines(const ModeTable& table) {
  std::vector<std::string> lines;
  const std::size_t listed = std::min<std::size_t>(table.size(), 2 * kModeListLines);
  for (std::size_t i = 0; i < listed; i += 2) {
    std::string line = pad_to(table[i].name, 11);
    if (i + 1 < listed) line += table[i + 1].name;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<int> mode_list_choice(int line, int pen_x, int screen_width, int entries) {
  if (line < 1 || line > kModeListLines) return std::nullopt;
  // The mode area's middle column, 21 + (38 - 21) / 2.
  constexpr int kMiddle = kModeArea.left + (kModeArea.right - kModeArea.left) / 2;
  const bool left = scale(pen_x, 90, screen_width) <= 3 + kMiddle;
  const int entry = 2 * (line - 1) + (left ? 0 : 1);
  if (entry >= std::min(entries, 2 * kModeListLines)) return std::nullopt;
  return entry;
}

namespace {

bool is_colour_escape(char c) { return c == 'b' || c == 'h' || c == 'l' || c == 'm'; }

// Walks a text as the text writer does: calls visit(begin, length, columns)
// for each piece (an escape of 0 columns, a doubled caret or a character of
// 1), stopping when visit returns false.
template <class Visit>
void walk(std::string_view text, Visit visit) {
  std::size_t i = 0;
  while (i < text.size()) {
    // A caret at the end of the text, or before any other character, counts as an ordinary
    // character of one column.
    if (text[i] == '^' && i + 1 < text.size() && (is_colour_escape(text[i + 1]) || text[i + 1] == '^')) {
      if (!visit(i, 2, text[i + 1] == '^' ? 1 : 0)) return;
      i += 2;
    } else {
      if (!visit(i, 1, 1)) return;
      ++i;
    }
  }
}

}  // namespace

int visible_length(std::string_view text) {
  int columns = 0;
  walk(text, [&](std::size_t, std::size_t, int c) {
    columns += c;
    return true;
  });
  return columns;
}

// Stops at the first piece that does not fit, so an escape or a doubled caret is never split.
// Escapes right at the limit are still kept: "^bAB^lC" cut to 2 columns gives "^bAB^l".
std::string clip_to_columns(std::string_view text, int columns) {
  std::string out;
  int used = 0;
  walk(text, [&](std::size_t at, std::size_t length, int c) {
    if (used + c > columns) return false;
    used += c;
    out.append(text.substr(at, length));
    return true;
  });
  return out;
}

std::string literal_text(std::string_view plain) {
  std::string out;
  for (char c : plain) {
    out += c;
    if (c == '^') out += '^';
  }
  return out;
}

std::string cut_label(std::string_view label, std::size_t max) {
  return std::string(label.substr(0, std::min(label.size(), max)));
}

std::string pad_to(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// A character is set between two blanks to fill the same three columns as "%3d". Sizes outside the
// character limits are shown as numbers.
std::string size_item(std::string_view label, int size, bool character_range) {
  std::string out(label);
  if (character_range && size >= kCharacterRangeMin && size <= kCharacterRangeMax) {
    out += ' ';
    out += literal_text(std::string(1, static_cast<char>(size)));
    out += ' ';
  } else {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%3d", size);
    out += digits;
  }
  return out;
}

// "c" becomes "C:", "pics" becomes "PICS\", and "c:" only changes case. An empty path stays empty.
std::string decorate_path(std::string_view path) {
  std::string out;
  for (char c : path) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (out.empty()) return out;
  if (out.size() == 1 && out[0] >= 'A' && out[0] <= 'E') {
    out += ':';
  } else if (out.back() != ':' && out.back() != '\\') {
    out += '\\';
  }
  return out;
}

// Up to 13 characters fit beside the label; from 14 on the path stands alone, and one wider than
// the area loses its front and keeps its end. Lengths are taken before carets are doubled, since a
// doubled caret fills one column.
std::string path_item(std::string_view label, std::string_view path) {
  const std::string shown = decorate_path(path);
  if (shown.size() < 14) return std::string(label) + literal_text(shown);
  const std::size_t room = static_cast<std::size_t>(kToolArea.columns());
  return literal_text(shown.size() > room ? shown.substr(shown.size() - room) : shown);
}

// The base ends at the first dot, or is the whole name if there is none. From nine characters on
// it takes the label's place.
std::string file_name_item(std::string_view label, std::string_view file_name) {
  const std::string_view base = file_name.substr(0, file_name.find('.'));
  if (base.size() >= 9) return literal_text(base);
  return std::string(label) + literal_text(base);
}

std::string buffer_item(std::string_view label, int number, std::string_view none) {
  std::string out(label);
  if (number > 0) {
    out += std::to_string(number);
    out += "   ";
  } else {
    out += none;
  }
  return out;
}

// Drops the label instead of letting put_text cut the text at the edge, which could leave a figure
// with digits missing.
std::string fit_figure(std::string_view formatted, std::int64_t value, int columns) {
  if (visible_length(formatted) <= columns) return std::string(formatted);
  return std::to_string(value);
}

int normal_script_state(int state) { return state >= 0 && state <= 2 ? state : 0; }

// Adds up blocks without allocating anything, halving the size from 64000 whenever a block no
// longer fits. The result can fall short: 100 gives 62 + 31 = 93, as the next half, 15, ends the
// loop. The limit of 32 blocks caps it at 2048000; zero or less gives 0.
std::int64_t measure_free_memory(std::int64_t available) {
  std::int64_t block = 64000;
  std::int64_t total = 0;
  int held = 0;
  while (block > 15 && held < 32) {
    if (block <= available - total) {
      total += block;
      ++held;
    } else {
      block /= 2;
    }
  }
  return total;
}

}  // namespace pictra
