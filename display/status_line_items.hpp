// The status line's items as texts: where each goes on the text screen,
// the three mode tables, and the rules that turn a value into the text its
// item shows. Pure functions; display/status_line.hpp draws them.
//
// Texts carry the text writer's colour escapes ("^l" normal, "^b" error
// colour, "^h" highlighted, "^m" bright, "^^" a caret), which take no
// column on the screen.
//
// The two areas, on the rows counted from the bottom of the text screen:
//
//   columns 1-19, rows 1-8 (tool area)     columns 21-38, rows 1-8 (mode area)
//   8  colour readout                      8  mask mode      (name at 31)
//   7  free image memory                   7  draw mode      (name at 31)
//   6  free memory                         6  move mode      (name at 31)
//   5  -                                   5  image buffer
//   4  path                                4  depth
//   3  free disk space / file name         3  transparency
//   2  tool (name at 11)                   2  script state
//   1  size                                1  mask overlay
//
// Column 20 is the frame between the areas; nothing is written there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictra {

struct StatusArea {
  int left;
  int right;
  int columns() const { return right - left + 1; }
};
inline constexpr StatusArea kToolArea{1, 19};
inline constexpr StatusArea kModeArea{21, 38};
inline constexpr int kStatusBaseRow = 1;
inline constexpr int kStatusRows = 8;
inline constexpr int kToolNameColumn = 11;
inline constexpr int kModeNameColumn = 31;

// Offsets of the items above the base row.
namespace status_row {
inline constexpr int kSize = 0;
inline constexpr int kTool = 1;
inline constexpr int kDisk = 2;  // the file name shares it
inline constexpr int kPath = 3;
inline constexpr int kMemory = 5;
inline constexpr int kImageMemory = 6;
inline constexpr int kColour = 7;
inline constexpr int kMaskOverlay = 0;
inline constexpr int kScript = 1;
inline constexpr int kTransparency = 2;
inline constexpr int kDepth = 3;
inline constexpr int kBuffer = 4;
inline constexpr int kMoveMode = 5;
inline constexpr int kDrawMode = 6;
inline constexpr int kMaskMode = 7;
}  // namespace status_row

// ---- Mode tables ----

enum class ModeKind { kDraw, kMove, kMask };

// One mode a selector offers: its name (with its colour escape, at most 9
// characters), the draw-operation or mask-test code it stands for, and the
// message code whose text may replace the name.
struct ModeEntry {
  std::string name;
  int value;
  const char* code;
};
using ModeTable = std::vector<ModeEntry>;

// The tables with their built-in names. The everyday modes are "^l"
// (normal text); the others "^b" (error colour), as a warning.
ModeTable default_mode_table(ModeKind kind);
// The entry of a code, or null when the table has none.
const ModeEntry* find_mode(const ModeTable& table, int value);
// The mode after (direction 1) or before (-1) the one with this code,
// wrapping at the ends; a code not in the table steps from the first.
int step_mode(const ModeTable& table, int value, int direction);

// The message codes of a kind's item label and list title.
const char* mode_item_code(ModeKind kind);   // "~qstatx", "~qstaty", "~qstatw"
const char* mode_list_code(ModeKind kind);   // "~qstatt", "~qstatu", "~qstatv"
// The item row of a kind in the mode area (offset above the base row).
int mode_item_row(ModeKind kind);

// The mode list: entries two to a line, the even one padded to 11
// characters; line 1 (the row under the title) holds entries 0 and 1. At
// most 14 entries are listed.
inline constexpr int kModeListLines = 7;
std::vector<std::string> mode_list_lines(const ModeTable& table);
// The entry a press on line `line` (0 the title line) of the mode area
// chooses: the left one when the pen's x, scaled to 0-90 across the screen
// width, is at most 3 past the area's middle column, else the right one.
// Nothing when the press is on the title or on an empty place.
std::optional<int> mode_list_choice(int line, int pen_x, int screen_width, int entries);

// ---- Texts with colour escapes ----

// The columns a text takes on the screen.
int visible_length(std::string_view text);
// The text cut after `columns` screen columns (escapes kept as far as they go).
std::string clip_to_columns(std::string_view text, int columns);
// A plain text (a name, a path) made safe to write: its carets doubled.
std::string literal_text(std::string_view plain);
// The first `max` characters of a label (what fits the label's buffer).
std::string cut_label(std::string_view label, std::size_t max);
// The text padded with blanks to `width` characters.
std::string pad_to(std::string_view text, std::size_t width);

// ---- Items ----

// The size: "%3d", or the character itself between blanks when the tool's
// sizes are the character codes 64-126.
inline constexpr int kCharacterRangeMin = 64;
inline constexpr int kCharacterRangeMax = 126;
std::string size_item(std::string_view label, int size, bool character_range);

// The path as shown: upper-cased; a single drive letter A-E gets ":", any
// other path not ending in ':' or '\' gets "\" (an empty path stays empty).
std::string decorate_path(std::string_view path);
// The path item: the label followed by the decorated path; a decorated
// path of 14 or more characters is shown alone, and when it is longer than
// the tool area, by its tail.
std::string path_item(std::string_view label, std::string_view path);
// The file-name item: the name up to its first '.', after the label; a name
// of 9 or more characters alone.
std::string file_name_item(std::string_view label, std::string_view file_name);
// The image-buffer item: the label and the number and three blanks, or the
// label and `none` when the number is 0 or less.
std::string buffer_item(std::string_view label, int number, std::string_view none);
// An item of a label used as a format for one figure: the formatted text,
// or the figure alone when that does not fit the area's columns (a figure
// cut short would read as a smaller one).
std::string fit_figure(std::string_view formatted, std::int64_t value, int columns);
// Script states other than 0 (interactive), 1 (recording) and 2 (playing)
// count as 0.
int normal_script_state(int state);

// The free conventional memory as the status line measures it: blocks of
// 64,000 bytes are taken while they fit, the block size halves after each
// one that does not, until it is 15 bytes or less or 32 blocks are held;
// the sum of the blocks taken.
std::int64_t measure_free_memory(std::int64_t available);

}  // namespace pictra
