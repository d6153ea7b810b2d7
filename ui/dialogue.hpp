// The questions tools ask in the prompt box: yes/no, the answer press,
// number entry (dragging the pen or typing) and typed text lines.
//
// Each input routine follows the script pattern: interactive it asks;
// recording it asks and then writes its tag; playing back it reads the
// tag instead of asking. The yes/no question records its answer press as
// "*phit" too; a played script without it waits for a real press.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pictra {

class Context;

// Shows the question (a text or a message code) and "~okpromp", waits for a
// press and clears the box. Yes when the press was in the prompt box.
bool ask(Context& ctx, std::string_view question);

// ask(), except that a played script holding no answer goes on as after a
// yes: for the questions older recordings left out and went on after (the
// tools that delete all their items).
bool ask_unless_unanswered(Context& ctx, std::string_view question);

// "~okdes" (or another question): the file exists already; yes to write
// over it. A played script that holds no answer writes over, since its
// recording found no file there.
bool ask_overwrite(Context& ctx, std::string_view question = "~okdes");

// The press a waiting tool reads: the region code, with the item, the pen
// position and flags left in the pen event. Recorded as "*phit" with the
// seven numbers.
int read_answer(Context& ctx);
// The halves of it: the "*phit" line of a press in the pen event, and
// playback's reading of the seven numbers after a "*phit" tag (the pen
// event filled, the pen-lift and cursor-move hooks told).
void record_press(Context& ctx, int region);
int read_press_numbers(Context& ctx);

// Number entry: the value changes by `span` (default maximum - minimum)
// for a pen movement across the whole picture width, or is typed. The
// cursor-move hook is told every new value, so the tool can preview it.
// Recorded as "*nr"; animated values (Ctrl-A inside a recorded loop) as
// "*nrng" with their key values.
int ask_number(Context& ctx, std::string_view prompt, int start, int minimum, int maximum,
               std::optional<int> span = std::nullopt);
// While a number entry waits, the value it shows (the last one the
// cursor-move hook was told; that hook is also called for the pen's own
// samples, so a preview reads the value here); nothing outside an entry.
std::optional<int> number_entry_value(Context& ctx);

// A typed line of at most `count` characters at the text cursor. Enter
// ends it, Esc performs the escape action, backspace (8 or 127) takes the
// last character back; codes 32 to 126 are appended, all others passed
// over. Each key is recorded as " *c %d " (Enter too), and playback reads
// the keys from those tags.
std::string read_line(Context& ctx, int count);
// The same line, typed at the keyboard whatever the script mode, starting
// with `typed` (already counted and echoed): for callers that record the
// answer as a tag of their own (number entry's "*nr", a note's "*m").
std::string type_line(Context& ctx, int count, std::string_view typed = {});

// ---- Kernels of number entry ----

// The number of full-block cells of the value bar (38 at most, also when
// the range is a single value).
int number_bar_cells(int value, int minimum, int maximum);

// A typed line split at blanks and commas: every word must be a number
// (an optional sign and digits); values are clamped into the range. The
// raw values are kept too, for telling the artist a value was out of
// range.
struct TypedNumbers {
  enum Error { kNone = 1, kNotANumber = 0, kTooMany = -1 };
  Error error = kNone;
  std::vector<long long> raw;
  std::vector<int> values;  // clamped
};
TypedNumbers parse_typed_numbers(std::string_view line, int minimum, int maximum, std::size_t most);

// The drag: the value follows the pen's x from a reference point and
// rebases at the ends of the range, so moving back changes it at once.
class NumberDrag {
 public:
  NumberDrag(int start, int minimum, int maximum, int span, int picture_width);
  // A sample in proximity at x; gives the new value.
  int move(int x);
  // The pen left proximity: the value stays and the next sample sets a new
  // reference.
  void lift();
  int value() const { return value_; }

 private:
  int minimum_, maximum_, span_, width_;
  int value_, base_;
  int reference_ = 0;
  bool have_reference_ = false;
};

}  // namespace pictra
