/*
 * Keeps a script as text in a file: while recording, what the user does is written as words and
 * numbers, and in playback playback_step reads one word per call and carries it out. ScriptState
 * holds the shared parts: the file, the mode, the open loops and the place where the current
 * recording turn began. Tool heads found in the text run with a record of their own, and their
 * handlers can read further values through the read_tag functions and next_tag. A value that is
 * missing or out of range ends in script_error, which closes the script and never returns.
 */
#include "core/script.hpp"

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/standins.hpp"
#include "core/timing.hpp"
#include "core/undo.hpp"
#include "input/keyboard.hpp"
#include "paint/colour_run_tools.hpp"
#include "paint/random.hpp"
#include "ui/menu_display.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr std::size_t kMaxWord = 255;
constexpr int kFullPressure = 31;  // the pen event's pressures run 0 to 31

ScriptState& state(Context& ctx) { return ctx.get<ScriptState>(); }

// Puts the last byte read (c) back, as scanf leaves the character that
// ended a conversion unread: pushed back in the stream's buffer, without a
// seek of the file.
void unread(platform::File& f, int c) { f.unget(c); }

// The byte returned is already consumed, so the caller must use it or put it back; it is negative
// at the end of the file.
int skip_space(platform::File& f) {
  int c = f.getc();
  while (c >= 0 && std::isspace(c)) c = f.getc();
  return c;
}

// Reads an optionally signed decimal number; nothing when no digit comes.
std::optional<std::int64_t> read_decimal(platform::File& f) {
  int c = skip_space(f);
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    c = f.getc();
  }
  if (c < 0 || !std::isdigit(c)) {
    // Just the byte after the sign goes back: from "-x" the minus is gone and x is read next.
    if (c >= 0) unread(f, c);
    return std::nullopt;
  }
  std::int64_t v = 0;
  bool too_big = false;
  while (c >= 0 && std::isdigit(c)) {
    // Up to this limit v * 10 + 9 still fits in 64 bits. Beyond it the digits are still consumed,
    // so that the next read starts after the whole number.
    if (v > (INT64_MAX - 9) / 10) too_big = true;
    if (!too_big) v = v * 10 + (c - '0');
    c = f.getc();
  }
  if (c >= 0) unread(f, c);
  if (too_big) return std::nullopt;
  return negative ? -v : v;
}

// Drops the script-line records that nobody uses any more.
void drop_stale_tools(Context& ctx) {
  auto& tools = state(ctx).temp_tools;
  ToolRecord* current = current_tool(ctx);
  // The current tool may point into this list, which owns the records; its record has to stay
  // until another tool is current.
  tools.remove_if([&](const std::unique_ptr<ToolRecord>& r) { return r.get() != current; });
}

// Counts the heads run from tag reads for as long as one runs.
class NestedHead {
 public:
  // A guard, because a handler may leave by an exception, and the count must fall then too.
  explicit NestedHead(ScriptState& s) : s_(s) { ++s_.nested_heads; }
  ~NestedHead() { --s_.nested_heads; }
  NestedHead(const NestedHead&) = delete;
  NestedHead& operator=(const NestedHead&) = delete;

 private:
  ScriptState& s_;
};

// A tool head read from the script: the tool runs with the recorded size
// and colour in a record of its own, which becomes the current tool.
void run_head(Context& ctx, const ToolEntry& entry) {
  // Size, then colour: the order in which record_head writes them after the name.
  const int size = read_tag_short(ctx);
  const std::int32_t colour = read_tag_colour(ctx);
  auto record = std::make_unique<ToolRecord>();
  record->name = std::string(entry_name(entry));
  record->text = "^l" + record->name;
  record->size = static_cast<std::int16_t>(size);
  record->colour = colour;
  record->handler = entry.handler;
  // Taken before the move; the record itself stays at the same address when the list takes over
  // its ownership.
  ToolRecord* r = record.get();
  state(ctx).temp_tools.push_back(std::move(record));
  set_current_tool(ctx, r);
  r->handler(ctx);
}

}  // namespace

// A rewind leaves old bytes beyond the write position, so a recording still open is cut off there.
ScriptState::~ScriptState() {
  if (mode == kRecording && file) file.truncate_here();
}

int script_mode(Context& ctx) { return state(ctx).mode; }

void set_script_mode(Context& ctx, int mode) {
  // A mode outside 0 to 2 counts as interactive.
  state(ctx).mode = (mode >= 0 && mode <= 2) ? mode : kInteractive;
  show_script_mode(ctx);
}

void start_recording(Context& ctx, platform::File file) {
  auto& s = state(ctx);
  s.file = std::move(file);
  s.open_loops = 0;
  s.loops = {};
  s.break_flag = false;
  // Until the first turn is marked, a rewind goes back to where the recording began, which need
  // not be the start of the file.
  s.turn_start = s.file.tell();
  ++s.recordings;
  // The random media paint the same from the same generator state, so a
  // script starts it where its playback will.
  reset_random(ctx);
  set_script_mode(ctx, kRecording);
}

void start_playback(Context& ctx, platform::File file, std::string name) {
  auto& s = state(ctx);
  // The old recording is cut at its write position here, because the next line replaces its file.
  if (s.mode == kRecording && s.file) s.file.truncate_here();
  s.file = std::move(file);
  s.play_name = std::move(name);
  s.open_loops = 0;
  s.loops = {};
  s.break_flag = false;
  reset_random(ctx);
  set_script_mode(ctx, kPlayback);
}

void close_script(Context& ctx) {
  auto& s = state(ctx);
  if (s.file) {
    // The cut needs the file open and the mode still at recording, so it comes before the close
    // and the change of mode.
    if (s.mode == kRecording) s.file.truncate_here();
    s.file.close();
  }
  s.file = platform::File();
  s.open_loops = 0;
  s.break_flag = false;
  set_script_mode(ctx, kInteractive);
}

void mark_recording_turn(Context& ctx) {
  auto& s = state(ctx);
  if (s.mode == kRecording && s.file) s.turn_start = s.file.tell();
}

void rewind_recording_turn(Context& ctx) {
  auto& s = state(ctx);
  // This moves the write position alone. The abandoned text stays in the file until new text
  // overwrites it or a truncation cuts it off.
  if (s.mode == kRecording && s.file) s.file.seek(s.turn_start);
}

std::int64_t recording_position(Context& ctx) {
  auto& s = state(ctx);
  // The value -1 means that nothing is being recorded; cut_recorded and insert_recorded test for
  // it.
  return s.mode == kRecording && s.file ? s.file.tell() : -1;
}

int recording_number(Context& ctx) { return state(ctx).recordings; }

namespace {

// The recording from `from` to the write position.
std::optional<std::string> recorded_tail(ScriptState& s, std::int64_t from, std::int64_t end) {
  // Success leaves the file at `end`, the write position again. After a failure it may stand
  // elsewhere, so the callers seek back.
  if (from < 0 || from > end || !s.file.seek(from)) return std::nullopt;
  std::string tail(static_cast<std::size_t>(end - from), '\0');
  if (s.file.read(tail.data(), tail.size()) != tail.size()) return std::nullopt;
  return tail;
}

}  // namespace

// Removes the bytes from start up to end and returns them; an invalid range or a failed read gives
// an empty string. With 100 bytes written, cutting 40 to 60 reads the 60 bytes from 40, writes the
// last 40 of them at 40 and ends the file at 80.
std::string cut_recorded(Context& ctx, std::int64_t start, std::int64_t end) {
  auto& s = state(ctx);
  const std::int64_t written = recording_position(ctx);
  if (written < 0 || start < 0 || start >= end || end > written) return {};
  const std::optional<std::string> tail = recorded_tail(s, start, written);
  if (!tail) {
    s.file.seek(written);
    return {};
  }
  const std::size_t cut = static_cast<std::size_t>(end - start);
  s.file.seek(start);
  s.file.write(std::string_view(*tail).substr(cut));
  // What lies beyond is stale; the close cuts it off, and so does this.
  s.file.truncate_here();
  // The turn's start must follow its text: in a cut of 40 to 60, a start at 70 becomes 50, and one
  // at 50, inside the cut, becomes 40.
  if (s.turn_start >= end) {
    s.turn_start -= static_cast<std::int64_t>(cut);
  } else if (s.turn_start > start) {
    s.turn_start = start;
  }
  return tail->substr(0, cut);
}

// Reads what follows `at`, then writes the new text and that tail after it, which leaves the write
// position at the new end. Inserting at the write position itself works too, with an empty tail.
bool insert_recorded(Context& ctx, std::int64_t at, std::string_view text) {
  auto& s = state(ctx);
  const std::int64_t written = recording_position(ctx);
  if (written < 0 || at < 0 || at > written) return false;
  const std::optional<std::string> tail = recorded_tail(s, at, written);
  if (!tail) {
    s.file.seek(written);
    return false;
  }
  s.file.seek(at);
  const bool ok = s.file.write(text) && s.file.write(*tail);
  // A turn that starts exactly at `at` moves as well, so a later rewind keeps the inserted text.
  if (s.turn_start >= at) s.turn_start += static_cast<std::int64_t>(text.size());
  return ok;
}

void record(Context& ctx, std::string_view text) {
  auto& s = state(ctx);
  // Muting is a count, so recording resumes when it is back at zero.
  if (s.mode != kRecording || !s.file || s.muted > 0) return;
  s.file.write(text);
}

void record_printf(Context& ctx, const char* format, ...) {
  auto& s = state(ctx);
  if (s.mode != kRecording || !s.file || s.muted > 0) return;
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the second pass needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    // One byte more than the text, for the terminating zero that vsnprintf writes; the resize
    // drops it again.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(n));
    s.file.write(text);
  }
  va_end(again);
}

void record_head(Context& ctx, std::string_view name, int size, std::int32_t colour) {
  // The newline puts each head on a line of its own, and the last space separates it from the
  // values that follow. The length is passed because a string_view need not end in a zero.
  record_printf(ctx, "\n%.*s %d %ld ", static_cast<int>(name.size()), name.data(), size,
                static_cast<long>(colour));
}

void record_colour(Context& ctx, std::int32_t colour) {
  record_printf(ctx, "%ld ", static_cast<long>(colour));
}

std::optional<std::string> read_word(Context& ctx) {
  auto& s = state(ctx);
  if (!s.file) return std::nullopt;
  int c = skip_space(s.file);
  if (c < 0) return std::nullopt;
  std::string word;
  while (c >= 0 && !std::isspace(c)) {
    // A longer word is cut to 255 characters but read to its end, so its rest is not taken for the
    // next word.
    if (word.size() < kMaxWord) word += static_cast<char>(c);
    c = s.file.getc();
  }
  if (c >= 0) unread(s.file, c);
  return word;
}

std::optional<int> read_int(Context& ctx) {
  auto& s = state(ctx);
  if (!s.file) return std::nullopt;
  auto v = read_decimal(s.file);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<std::int32_t> read_colour(Context& ctx) {
  auto& s = state(ctx);
  if (!s.file) return std::nullopt;
  auto v = read_decimal(s.file);
  // Both signed and unsigned spellings of 32 bits are accepted: -1 and 4294967295 give the same
  // colour.
  if (!v || *v < INT32_MIN || *v > static_cast<std::int64_t>(UINT32_MAX)) return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(*v));
}

std::string read_bytes(Context& ctx, std::size_t n) {
  auto& s = state(ctx);
  std::string out(n, '\0');
  // At the end of the file, or without a file, the result is shorter than n.
  const std::size_t got = s.file ? s.file.read(out.data(), n) : 0;
  out.resize(got);
  return out;
}

int read_tag_int(Context& ctx) {
  auto v = read_int(ctx);
  if (!v) script_error(ctx);
  // There is a value here, because script_error leaves by an exception.
  return *v;
}

int read_tag_short(Context& ctx) {
  const int v = read_tag_int(ctx);
  if (v < INT16_MIN || v > INT16_MAX) script_error(ctx);
  return v;
}

int read_tag_pressure(Context& ctx) {
  const int v = read_tag_int(ctx);
  if (v < 0 || v > kFullPressure) script_error(ctx);
  return v;
}

std::int32_t read_tag_colour(Context& ctx) {
  auto v = read_colour(ctx);
  if (!v) script_error(ctx);
  return *v;
}

// Returns the next word that a running tool has to deal with: one that starts with an asterisk, or
// one that names no tool. Tool heads met on the way are run to their end first, and then the
// search goes on.
std::string next_tag(Context& ctx) {
  for (;;) {
    auto word = read_word(ctx);
    if (!word) script_error(ctx);
    // An acknowledgement the played tool did not wait for (its recording
    // took another way through its messages) is passed over.
    if (*word == "*ack") continue;
    if ((*word)[0] == '*') return *word;
    const ToolEntry* entry = lookup_tool(ctx, *word);
    if (entry == nullptr) return *word;
    // A head run here may call next_tag itself, so without a limit a script could nest calls until
    // the stack is full.
    if (state(ctx).nested_heads >= kMaxNestedHeads) script_error(ctx);
    NestedHead nested(state(ctx));
    run_head(ctx, *entry);
  }
}

bool take_tag_if(Context& ctx, std::string_view tag) {
  auto& s = state(ctx);
  if (!s.file) return false;
  const std::int64_t at = s.file.tell();
  if (auto word = read_word(ctx); word && *word == tag) return true;
  // Goes back to before the skipped white space, so the word can be read again as if nothing had
  // been tried.
  s.file.seek(at);
  return false;
}

void script_error(Context& ctx) {
  // Closed first, so that escape finds the playback already over and skips its own closing of the
  // script.
  close_script(ctx);
  show_and_wait(ctx, {"~anima"});
  escape(ctx);
  // Only at depth 0 (or inside the escape action) does escape come back;
  // the line that failed must still not go on.
  const int depth = recovery_depth(ctx);
  // At depth 3 this is level 2, the innermost point, just as escape would throw. At depth 0 there
  // is no point to match, and run_program turns the exception into exit code 1.
  throw EscapeUnwind{depth > 0 ? depth - 1 : 0};
}

bool esc_pressed(Context& ctx) { return ctx.platform.keyboard.esc_pending(); }

void playback_step(Context& ctx) {
  keep_time(ctx);
  drop_stale_tools(ctx);
  std::optional<std::string> word;
  const bool esc = esc_pressed(ctx);
  // With Esc pending no word is read; the playback ends the same way as at the end of the file.
  if (!esc) word = read_word(ctx);
  if (esc || !word) {
    if (esc) ctx.platform.keyboard.drop_escapes();
    close_script(ctx);
    clear_prompt(ctx);
    feedback(ctx);
    return;
  }
  // The B key's line belongs to the stroke around it, as the key did.
  if (*word != "*pad" && *word != "*rev") ctx.get<UndoJournal>().before_action(ctx);
  if (*word == "*pad") {
    PenEvent& pen = pen_event(ctx);
    pen.hovered = read_tag_int(ctx) != 0;
    pen.lifted = read_tag_int(ctx) != 0;
    pen.x = read_tag_short(ctx);
    pen.y = read_tag_short(ctx);
    pen.pressure = read_tag_pressure(ctx);
    pen.region = -1;
    pad_action(ctx);
    // Both flags belong to this one sample and are cleared once it has been handled.
    pen.hovered = false;
    pen.lifted = false;
  } else if (*word == "*penexe") {
    // Read into variables first, because C++ does not fix the order in which the arguments of a
    // call are evaluated.
    const int row = read_tag_short(ctx);
    const int x = read_tag_short(ctx);
    call_prompt_handler(ctx, row, x);
  } else if (*word == "*group") {
    group_picker(ctx, read_tag_short(ctx));
  } else if (*word == "*set") {
    const int column = read_tag_short(ctx);
    const int item = read_tag_short(ctx);
    select_set(ctx, column, item);
  } else if (*word == "*rev") {
    // The gouache stroke's B key, where the recording met it.
    ctx.get<KeyboardState>().reverse_request = true;
  } else if (*word == "*lcrun") {
    const int a = read_tag_short(ctx);
    const int b = read_tag_short(ctx);
    colour_run_load(ctx, a, b);
  } else if (const ToolEntry* entry = lookup_tool(ctx, *word)) {
    // Looked up after the tags above, so a tool of the same name cannot replace one. Heads started
    // here do not add to nested_heads.
    run_head(ctx, *entry);
  }
  // Any other word is skipped.
}

void loop_begin(Context& ctx, int count) {
  auto& s = state(ctx);
  if (s.open_loops >= kMaxLoops) script_error(ctx);
  // The body has been entered by the time its end is met, so a count of zero or less plays once.
  if (count < 1) count = 1;
  s.loops[static_cast<std::size_t>(s.open_loops)] = LoopLevel{count, count, 1, s.file.tell()};
  ++s.open_loops;
}

// True means that the file is back at the start of the loop's body. With a count of 3, the first
// end leaves 2 remaining and starts pass 2, the second starts pass 3, and the third closes the
// loop and returns false.
bool loop_end(Context& ctx) {
  auto& s = state(ctx);
  if (s.open_loops <= 0) return false;
  LoopLevel& level = s.loops[static_cast<std::size_t>(s.open_loops - 1)];
  --level.remaining;
  if (level.remaining > 0) {
    s.file.seek(level.start);
    level.pass = level.total - level.remaining + 1;
    return true;
  }
  --s.open_loops;
  return false;
}

// Uses the same stack as playback, but a full one is reported to the caller instead of ending the
// script. The body is recorded once, so the pass stays at 1.
bool recording_loop_open(Context& ctx, int count) {
  auto& s = state(ctx);
  if (s.open_loops >= kMaxLoops) return false;
  s.loops[static_cast<std::size_t>(s.open_loops)] = LoopLevel{count, count, 1, s.file.tell()};
  ++s.open_loops;
  return true;
}

bool recording_loop_close(Context& ctx) {
  auto& s = state(ctx);
  if (s.open_loops <= 0) return false;
  --s.open_loops;
  return true;
}

int loops_open(Context& ctx) { return state(ctx).open_loops; }

int loop_pass(Context& ctx) {
  auto& s = state(ctx);
  // The innermost loop counts. Outside loops both pass and total are 1, for which animated_value
  // gives the first key.
  return s.open_loops > 0 ? s.loops[static_cast<std::size_t>(s.open_loops - 1)].pass : 1;
}

int loop_total(Context& ctx) {
  auto& s = state(ctx);
  return s.open_loops > 0 ? s.loops[static_cast<std::size_t>(s.open_loops - 1)].total : 1;
}

// Spreads the keys evenly over the passes and interpolates between neighbours. For keys 0, 10, 40
// and pass 4 of 5, num is 6 and den 4, so l is 1, base 10 and d 30; the result is 10 + 45 - 30 =
// 25, halfway from 10 to 40.
int animated_value(std::span<const int> keys, int pass, int total) {
  const std::int64_t k = static_cast<std::int64_t>(keys.size());
  if (k == 0) return 0;
  if (total <= 1 || k == 1) return keys[0];
  if (pass < 1) pass = 1;
  if (pass > total) pass = total;
  // t = (p - 1)(k - 1) / (n - 1); l is its whole part.
  const std::int64_t num = static_cast<std::int64_t>(pass - 1) * (k - 1);
  const std::int64_t den = total - 1;
  const std::int64_t l = div32(num, den);
  // The last pass lands here and gets the last key exactly; going on would read beyond the keys.
  if (l >= k - 1) return keys[static_cast<std::size_t>(k - 1)];
  const std::int64_t base = keys[static_cast<std::size_t>(l)];
  const std::int64_t d = static_cast<std::int64_t>(keys[static_cast<std::size_t>(l + 1)]) - base;
  const std::int64_t v = base + scale_wide(d, num, den) - l * d;
  if (v < INT32_MIN) return INT32_MIN;
  if (v > INT32_MAX) return INT32_MAX;
  return static_cast<int>(v);
}

std::vector<int> read_key_values(Context& ctx) {
  const int count = read_tag_int(ctx);
  // Checked before the reserve, which would otherwise take a negative or huge size from the
  // script.
  if (count < 1 || count > kMaxKeyValues) script_error(ctx);
  std::vector<int> keys;
  keys.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) keys.push_back(read_tag_int(ctx));
  return keys;
}

}  // namespace pictra
