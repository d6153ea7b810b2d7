// The prompt box and the text output of the text screen.
//
// The box is the rectangle from column 1 to 38 and from row 22 down to row
// 14 (row 0 is the bottom of the screen): 9 rows of 38 columns, the first
// message line on the top row. A copy of each row's text, with its colour
// escapes, is kept so that the box can be saved and drawn again.
//
// Colour escapes in any text written to the screen:
//   ^b  error colour     ^h  highlighted (black on the bright colour)
//   ^l  normal colour    ^m  bright colour      ^^  one "^"
// Any other character after "^" is written as it stands; each write starts
// in the normal colour.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pictra {

class Context;

constexpr int kPromptTop = 22;
constexpr int kPromptBottom = 14;
constexpr int kPromptLeft = 1;
constexpr int kPromptRight = 38;
constexpr int kPromptRows = 9;

// Built in a run, it gives the escape action its prompt-box step.
struct PromptBox {
  PromptBox() = default;
  explicit PromptBox(Context& ctx);

  int used = 0;  // rows written since the box was cleared
  std::array<std::string, kPromptRows> rows;
  std::array<std::string, kPromptRows> saved;
  int saved_used = 0;
  int highlight = (10 & 7) * 16;  // recomputed when the whole screen is drawn
};

using Lines = std::initializer_list<std::string_view>;

// Clears the box and writes the items from the top row: an item beginning
// with "~" is a code whose prompt text is written line by line, any other
// is one literal line. Writing stops when the box is full.
void show(Context& ctx, Lines items);
void show(Context& ctx, const std::vector<std::string>& items);
// The same, but nothing while a script plays back. With no items it clears
// the box.
void show_unless_playback(Context& ctx, Lines items = {});
// show(), then the acknowledgement line at the bottom of the box; waits
// for a press anywhere and clears the box (unless a script plays back).
// The press is recorded as "*ack"; a played "*ack" stands for it.
void show_and_wait(Context& ctx, Lines items);
void show_and_wait(Context& ctx, const std::vector<std::string>& items);
void clear_prompt(Context& ctx);

// Writes one more line below the last used row (nothing when the box is
// full), or a code's prompt text line by line.
void write_prompt_line(Context& ctx, std::string_view line);
void write_prompt_code(Context& ctx, std::string_view code);

// The first line of a code's prompt text, for captions, questions and
// formats. When prompt.err cannot be opened or the code is not there, it
// says so, waits, performs the escape action and gives an empty text.
std::string prompt_label(Context& ctx, std::string_view code);

void save_prompt(Context& ctx);
void restore_prompt(Context& ctx);

// Writes at the text cursor with the colour escapes, one column per
// character, and leaves the cursor after it. A text that starts inside the
// prompt box stays inside it, and the row's copy follows.
void write_text(Context& ctx, std::string_view text);
void set_text_cursor(Context& ctx, int col, int row);

// The screen row of prompt-box row r (0 the top row).
constexpr int prompt_screen_row(int r) { return kPromptTop - r; }

// Takes the highlight colour from the bright setting (the full redraw of
// the text screen calls this).
void refresh_text_colours(Context& ctx);

}  // namespace pictra
