#include "ui/dialogue.hpp"

#include <algorithm>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "input/tablet.hpp"
#include "display/pixels.hpp"
#include "ui/dialogue_keys.hpp"
#include "ui/format.hpp"
#include "ui/messages.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr int kBarCells = 38;
constexpr int kLineMost = 38;   // a typed line of number entry
constexpr int kMostAtOnce = 7;  // more typed key values than this are confirmed
constexpr std::uint8_t kFullBlock = 219;
constexpr long long kTypedSaturation = 1LL << 40;

// Prompt-box rows of number entry: the bar above the bottom row, the value
// on it; typed entry uses the rows above them.
constexpr int kBarRow = 7;
constexpr int kValueRow = 8;
constexpr int kUpperRows = 7;

struct Range {
  int minimum;
  int maximum;
  int clamp(long long v) const {
    if (v < minimum) return minimum;
    if (v > maximum) return maximum;
    return static_cast<int>(v);
  }
  // Character codes get their own texts.
  bool characters() const { return minimum == 64 && maximum == 126; }
};

struct Question {
  std::string_view prompt;
  Range range;
  int span;
};

// The value a number entry shows, for the previews that read it.
struct NumberEntryState {
  std::optional<int> value;
};

// Ends the entry's value with the entry, also when an escape unwinds.
class NumberEntryShown {
 public:
  explicit NumberEntryShown(Context& ctx) : ctx_(ctx) {}
  ~NumberEntryShown() { ctx_.get<NumberEntryState>().value.reset(); }
  NumberEntryShown(const NumberEntryShown&) = delete;
  NumberEntryShown& operator=(const NumberEntryShown&) = delete;

 private:
  Context& ctx_;
};

void tell_value(Context& ctx, int value) {
  ctx.get<NumberEntryState>().value = value;
  AbortHooks& hooks = abort_hooks(ctx);
  if (hooks.cursor_move) {
    auto move = hooks.cursor_move;
    move(ctx, value);
  }
}

// Blanks from `from` to the box's right column on a prompt-box row.
void clear_row_from(Context& ctx, int row, int from) {
  set_text_cursor(ctx, from, prompt_screen_row(row));
  write_text(ctx, std::string(static_cast<std::size_t>(kPromptRight - from + 1), ' '));
}

void write_row(Context& ctx, int row, std::string_view text) {
  clear_row_from(ctx, row, kPromptLeft);
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(row));
  write_text(ctx, text);
}

// A code's lines written from a prompt-box row on, leaving the others.
int write_rows(Context& ctx, int row, std::string_view code) {
  std::vector<std::string> lines;
  if (prompt_text(ctx, code, &lines) != PromptLookup::kFound) lines = {prompt_label(ctx, code)};
  for (const std::string& line : lines) {
    if (row >= kPromptRows) break;
    write_row(ctx, row++, line);
  }
  return row;
}

void clear_upper_rows(Context& ctx) {
  for (int r = 0; r < kUpperRows; ++r) clear_row_from(ctx, r, kPromptLeft);
}

void show_number_prompt(Context& ctx, const Question& q, std::string_view caption) {
  std::vector<std::string> items{std::string(q.prompt)};
  if (!caption.empty()) items.emplace_back(caption);
  if (q.range.characters()) {
    items.emplace_back("~numa");
  } else {
    items.emplace_back("~number1");
    items.push_back(prompt_format(ctx, "~qnumb", "value from %d to %d, then press.",
                                  {q.range.minimum, q.range.maximum}));
    items.emplace_back("~number2");
  }
  show(ctx, items);
}

void show_value(Context& ctx, const Question& q, int value) {
  const bool chars = q.range.characters();
  const int clear_from = chars ? 19 : 15;
  clear_row_from(ctx, kValueRow, clear_from);
  std::string text = chars ? prompt_format(ctx, "~qnumc", "Character %d", {value})
                           : prompt_format(ctx, "~qnumd", "Value: %d", {value});
  if (text.size() > 25) text.resize(25);
  // Padded up to the cleared part, so a shorter value leaves no digits of
  // the longer one before it.
  const std::size_t kept = static_cast<std::size_t>(clear_from - 1);
  if (text.size() < kept) text.resize(kept, ' ');
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(kValueRow));
  write_text(ctx, text);
  const int cells = number_bar_cells(value, q.range.minimum, q.range.maximum);
  std::string bar(static_cast<std::size_t>(cells), static_cast<char>(kFullBlock));
  bar.resize(kBarCells, ' ');
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(kBarRow));
  write_text(ctx, bar);
}

// How a drag ended.
struct DragOutcome {
  enum Kind { kValue, kTyped, kAnimate, kEndList } kind = kValue;
  int value = 0;
  char first = 0;  // the key that switched to typed entry
};

// A message of number entry to acknowledge. The script holds the number
// alone, and a played number shows none of the entry's messages, so the
// press is not recorded.
void acknowledge(Context& ctx, std::string_view code) {
  MutedRecording muted(ctx.get<ScriptState>());
  show_and_wait(ctx, {code});
}

bool recording_in_loop(Context& ctx) { return script_mode(ctx) == kRecording && loops_open(ctx) > 0; }

DragOutcome drag_value(Context& ctx, const Question& q, int start, bool animated) {
  wait_release(ctx);
  const Image& screen = ctx.get<Pixels>().screen;
  NumberDrag drag(start, q.range.minimum, q.range.maximum, q.span, screen.width);
  int shown = drag.value();
  show_value(ctx, q, shown);
  tell_value(ctx, shown);
  for (;;) {
    const int status = read_pen(ctx);
    if (status == kPenPressed) break;
    if (auto key = take_key(ctx)) {
      const int c = key_char(*key);
      if (c == kKeyEsc) escape(ctx);
      if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
        return DragOutcome{DragOutcome::kTyped, 0, static_cast<char>(c)};
      }
      if (c == kKeyCtrlA && !animated && recording_in_loop(ctx)) {
        ctx.get<ScriptState>().break_flag = true;
        return DragOutcome{DragOutcome::kAnimate};
      }
      if (c == kKeyEnter && animated) return DragOutcome{DragOutcome::kEndList};
    }
    const PenPosition pen = pen_position(ctx);
    if (status == 0) {
      drag.lift();
    } else {
      drag.move(pen.x);
    }
    if (pen.y > screen.height - 1 + 16) escape(ctx);
    if (drag.value() != shown) {
      shown = drag.value();
      show_value(ctx, q, shown);
      tell_value(ctx, shown);
    }
  }
  return DragOutcome{DragOutcome::kValue, drag.value()};
}

// Typed entry: the values of one line, clamped; a single value out of
// range is told. `most` values at most are kept.
std::vector<int> typed_entry(Context& ctx, const Question& q, char first, bool key_values, std::size_t most) {
  std::string typed(1, first);
  for (;;) {
    clear_upper_rows(ctx);
    int line_row = 1;
    if (key_values) {
      write_row(ctx, 0, prompt_format(ctx, "~qnuma", "Type key values from %d to %d,",
                                      {q.range.minimum, q.range.maximum}));
      write_rows(ctx, 1, "~qnumo");
      line_row = 2;
    } else {
      write_row(ctx, 0, prompt_format(ctx, "~qnump", "Type %d to %d and press Enter:",
                                      {q.range.minimum, q.range.maximum}));
    }
    set_text_cursor(ctx, kPromptLeft, prompt_screen_row(line_row));
    const std::string line = type_line(ctx, kLineMost, typed);
    typed.clear();
    TypedNumbers numbers = parse_typed_numbers(line, q.range.minimum, q.range.maximum, most);
    if (numbers.error == TypedNumbers::kNotANumber) {
      const int row = write_rows(ctx, line_row + 1, "~qnume");
      write_rows(ctx, row, "~qnumf");
      feedback(ctx);
      wait_key(ctx);
      continue;
    }
    if (numbers.values.empty()) escape(ctx);  // nothing typed
    if (numbers.raw.size() == 1) {
      // The raw value, not the clamped one, tells whether it was out of range.
      if (numbers.raw[0] > q.range.maximum) acknowledge(ctx, "~number5");
      if (numbers.raw[0] < q.range.minimum) acknowledge(ctx, "~number6");
    }
    return numbers.values;
  }
}

// "~number3": the list is full; true to stop there, false to start again.
bool stop_key_values(Context& ctx) {
  show(ctx, {"~number3"});
  feedback_and_release(ctx);
  for (;;) {
    const int region = wait_hit_for_answer(ctx);
    const int item = pen_event(ctx).item;
    if (region == 7 && (item == 2 || item == 4)) {
      feedback_and_release(ctx);
      return item == 2;
    }
  }
}

// Key values of an animated number, asked one after another while a loop
// is recorded; written as "*nrng" with the count and the values.
int animated_entry(Context& ctx, const Question& q, int start) {
  ctx.get<ScriptState>().break_flag = false;
  const std::size_t passes = static_cast<std::size_t>(loop_total(ctx) > 1 ? loop_total(ctx) : 1);
  // The interpolation keeps (passes - 1) x values within 32000.
  const std::size_t by_product = passes > 1 ? 32000 / (passes - 1) : kMaxKeyValues;
  std::size_t cap = std::min<std::size_t>(by_product, kMaxKeyValues);
  const bool passes_bind = passes <= cap;
  cap = std::min(cap, passes);
  std::vector<int> keys;
  for (;;) {
    show_number_prompt(ctx, q, "~qnumn");
    const DragOutcome out = drag_value(ctx, q, keys.empty() ? start : keys.back(), true);
    if (out.kind == DragOutcome::kEndList) {
      if (keys.size() >= 2) break;
      acknowledge(ctx, "~number4");
      continue;
    }
    const bool typed = out.kind == DragOutcome::kTyped;
    std::vector<int> got = typed ? typed_entry(ctx, q, out.first, true, kMaxKeyValues)
                                 : std::vector<int>{out.value};
    const std::size_t typed_count = got.size();
    const std::size_t room = cap - keys.size();
    if (got.size() > room) {
      show(ctx, {"~qnumg", passes_bind ? "~qnumi" : "~qnumj"});
      feedback(ctx);
      wait_key(ctx);
      got.resize(room);
    }
    keys.insert(keys.end(), got.begin(), got.end());
    if (keys.size() >= cap) {
      if (stop_key_values(ctx)) break;
      keys.clear();
      continue;
    }
    if (typed) {
      if (typed_count > kMostAtOnce) {
        show(ctx, {"~qnumk", "~qnuml"});
      } else {
        show(ctx, {"~qnumm"});
      }
      if (key_char(wait_key(ctx)) == kKeyEnter) {
        if (keys.size() >= 2) break;
        acknowledge(ctx, "~number4");
      }
    }
  }
  record_printf(ctx, "\n*nrng %d ", static_cast<int>(keys.size()));
  for (int k : keys) record_printf(ctx, " %d ", k);
  return q.range.clamp(animated_value(keys, loop_pass(ctx), loop_total(ctx)));
}

int played_number(Context& ctx, const Question& q) {
  if (esc_pressed(ctx)) escape(ctx);
  const std::string tag = next_tag(ctx);
  int value = 0;
  if (tag == "*nr") {
    value = q.range.clamp(read_tag_int(ctx));
  } else if (tag == "*nrng") {
    const std::vector<int> keys = read_key_values(ctx);
    value = q.range.clamp(animated_value(keys, loop_pass(ctx), loop_total(ctx)));
  } else {
    script_error(ctx);
  }
  tell_value(ctx, value);
  return value;
}

// Shows the text cursor for the length of a typed line.
class TextCursorShown {
 public:
  explicit TextCursorShown(platform::TextScreen& screen) : screen_(screen) { screen_.set_cursor_shape(6, 7); }
  ~TextCursorShown() { screen_.hide_cursor(); }
  TextCursorShown(const TextCursorShown&) = delete;
  TextCursorShown& operator=(const TextCursorShown&) = delete;

 private:
  platform::TextScreen& screen_;
};

// A line of typed key codes, from `next` (a key, or a recorded one): Enter
// ends it, Esc performs the escape action, backspace (8 or 127) takes the
// last character back, codes 32 to 126 are appended up to `count`, and any
// other code (a pen press recorded as 255 among them) is passed over.
template <typename NextKey>
std::string typed_line(Context& ctx, int count, std::string_view typed, NextKey next) {
  TextCursorShown cursor(ctx.platform.screen);
  std::string line;
  auto append = [&](char c) {
    if (static_cast<int>(line.size()) >= count) return;
    line += c;
    write_text(ctx, std::string_view(&c, 1));
  };
  for (char c : typed) append(c);
  for (;;) {
    const int c = next();
    if (c == kKeyEnter) break;
    if (c == kKeyEsc) escape(ctx);
    if (c == kKeyBackspace || c == kKeyDelete) {
      if (line.empty()) continue;
      line.pop_back();
      platform::TextScreen& screen = ctx.platform.screen;
      const int col = screen.cursor_col() - 1;
      const int row = screen.cursor_row();
      set_text_cursor(ctx, col, row);
      write_text(ctx, " ");
      set_text_cursor(ctx, col, row);
      continue;
    }
    if (c >= 32 && c < 127) append(static_cast<char>(c));
  }
  return line;
}

}  // namespace

int number_bar_cells(int value, int minimum, int maximum) {
  const std::int64_t cells = scale_wide(static_cast<std::int64_t>(value) - minimum, kBarCells,
                                        static_cast<std::int64_t>(maximum) - minimum);
  if (cells < 0) return 0;
  if (cells > kBarCells) return kBarCells;
  return static_cast<int>(cells);
}

TypedNumbers parse_typed_numbers(std::string_view line, int minimum, int maximum, std::size_t most) {
  TypedNumbers out;
  const Range range{minimum, maximum};
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == ',')) ++i;
    if (i >= line.size()) break;
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != ',') ++end;
    const std::string_view word = line.substr(i, end - i);
    i = end;
    std::size_t p = 0;
    bool negative = false;
    if (word[0] == '-' || word[0] == '+') {
      negative = word[0] == '-';
      p = 1;
    }
    if (p >= word.size()) {
      out.error = TypedNumbers::kNotANumber;
      return out;
    }
    long long v = 0;
    for (; p < word.size(); ++p) {
      if (word[p] < '0' || word[p] > '9') {
        out.error = TypedNumbers::kNotANumber;
        return out;
      }
      // Saturates far outside any range, so that the value still counts
      // as too large or too small.
      v = std::min(v * 10 + (word[p] - '0'), kTypedSaturation);
    }
    if (negative) v = -v;
    if (out.raw.size() >= most) {
      out.error = TypedNumbers::kTooMany;
      continue;
    }
    out.raw.push_back(v);
    out.values.push_back(range.clamp(v));
  }
  return out;
}

NumberDrag::NumberDrag(int start, int minimum, int maximum, int span, int picture_width)
    : minimum_(minimum), maximum_(maximum), span_(span), width_(picture_width) {
  value_ = Range{minimum, maximum}.clamp(start);
  base_ = value_;
}

int NumberDrag::move(int x) {
  if (!have_reference_) {
    reference_ = x;
    have_reference_ = true;
  }
  const std::int64_t v = base_ + scale_wide(span_, static_cast<std::int64_t>(x) - reference_, width_);
  if (v < minimum_ || v > maximum_) {
    // Rebase at the end of the range, so that moving back changes the
    // value at once.
    value_ = v < minimum_ ? minimum_ : maximum_;
    base_ = value_;
    reference_ = x;
  } else {
    value_ = static_cast<int>(v);
  }
  return value_;
}

void NumberDrag::lift() {
  base_ = value_;
  have_reference_ = false;
}

bool ask(Context& ctx, std::string_view question) {
  // The answer is a press like any other, so it is recorded as one: a
  // played script then takes the answer its recording was given. A script
  // without it (an older recording) waits for a real press.
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    if (take_tag_if(ctx, "*phit")) {
      const int region = read_press_numbers(ctx);
      clear_prompt(ctx);
      return region == 7;
    }
  }
  show_unless_playback(ctx, {question, "~okpromp"});
  wait_release(ctx);
  const int region = wait_hit_for_answer(ctx);
  record_press(ctx, region);
  feedback(ctx);
  clear_prompt(ctx);
  return region == 7;
}

bool ask_unless_unanswered(Context& ctx, std::string_view question) {
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    return !take_tag_if(ctx, "*phit") || read_press_numbers(ctx) == 7;
  }
  return ask(ctx, question);
}

bool ask_overwrite(Context& ctx, std::string_view question) {
  // A played script without the answer was recorded where the file did not
  // exist yet (the playing run may find the file its recording wrote): the
  // recording wrote it, so the played tool does too.
  return ask_unless_unanswered(ctx, question);
}

int read_answer(Context& ctx) {
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    if (next_tag(ctx) != "*phit") script_error(ctx);
    return read_press_numbers(ctx);
  }
  // The animated press ("*anmb", a curve the press follows over a loop's
  // passes) needs the curve entry; until then a break flag waits for the
  // next input that can take it.
  const int region = wait_hit_for_answer(ctx);
  record_press(ctx, region);
  return region;
}

void record_press(Context& ctx, int region) {
  const PenEvent& pen = pen_event(ctx);
  record_printf(ctx, "\n*phit %d %d %d %d %d %d %d ", region, pen.item, pen.hovered ? 1 : 0,
                pen.lifted ? 1 : 0, pen.x, pen.y, pen.pressure);
}

int read_press_numbers(Context& ctx) {
  PenEvent& pen = pen_event(ctx);
  pen.region = read_tag_short(ctx);
  pen.item = read_tag_short(ctx);
  pen.hovered = read_tag_int(ctx) != 0;
  pen.lifted = read_tag_int(ctx) != 0;
  pen.x = read_tag_short(ctx);
  pen.y = read_tag_short(ctx);
  pen.pressure = read_tag_pressure(ctx);
  AbortHooks& hooks = abort_hooks(ctx);
  if (pen.lifted && hooks.pen_lift) hooks.pen_lift(ctx);
  if (hooks.cursor_move) hooks.cursor_move(ctx, 0);
  return pen.region;
}

int ask_number(Context& ctx, std::string_view prompt, int start, int minimum, int maximum,
               std::optional<int> span) {
  const Question q{prompt, Range{minimum, maximum}, span ? *span : maximum - minimum};
  const NumberEntryShown shown(ctx);
  if (script_mode(ctx) == kPlayback) return played_number(ctx, q);
  start = q.range.clamp(start);
  int value = start;
  bool animate = recording_in_loop(ctx) && ctx.get<ScriptState>().break_flag;
  if (!animate) {
    show_number_prompt(ctx, q, {});
    const DragOutcome out = drag_value(ctx, q, start, false);
    if (out.kind == DragOutcome::kAnimate) {
      animate = true;
    } else if (out.kind == DragOutcome::kTyped) {
      value = typed_entry(ctx, q, out.first, false, kMaxKeyValues).front();
      tell_value(ctx, value);
    } else {
      value = out.value;
    }
  }
  if (animate) {
    value = animated_entry(ctx, q, start);
    tell_value(ctx, value);
  } else {
    record_printf(ctx, "\n*nr %d ", value);
  }
  clear_prompt(ctx);
  return value;
}

std::optional<int> number_entry_value(Context& ctx) { return ctx.get<NumberEntryState>().value; }

std::string type_line(Context& ctx, int count, std::string_view typed) {
  return typed_line(ctx, count, typed, [&] { return key_char(wait_key(ctx)); });
}

std::string read_line(Context& ctx, int count) {
  if (script_mode(ctx) == kPlayback) {
    return typed_line(ctx, count, {}, [&] {
      if (esc_pressed(ctx)) escape(ctx);
      if (next_tag(ctx) != "*c") script_error(ctx);
      return read_tag_int(ctx);
    });
  }
  return typed_line(ctx, count, {}, [&] {
    const int c = key_char(wait_key(ctx));
    // Esc is not written: the escape rewinds the recorded turn.
    if (c != kKeyEsc) record_printf(ctx, " *c %d ", c);
    return c;
  });
}

}  // namespace pictra
