// Command scripts: recording every tool run and its input as plain text,
// and playing such a text back instead of the pen and keyboard.
//
// A script is a stream of words. Each action starts on a new line with a
// head ("\n%s %d %d " for a tool with its size and colour, "\n*pad ..." for
// a stroke); the tags its tool writes while it takes input follow. On
// playback every input routine reads its tag back with next_tag() instead of
// asking:
//
//   if (script_mode(ctx) == kPlayback) {
//     if (next_tag(ctx) != "*nr") script_error(ctx);
//     value = read_tag_int(ctx);
//   } else {
//     value = ...ask...;
//     if (script_mode(ctx) == kRecording) record_printf(ctx, "\n*nr %d ", value);
//   }
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/tool.hpp"
#include "platform/dos.hpp"

namespace pictra {

enum ScriptMode { kInteractive = 0, kRecording = 1, kPlayback = 2 };

constexpr int kMaxLoops = 4;
constexpr int kMaxKeyValues = 100;
// Tool heads met while a tag is read run inside the tool that waits for the
// tag; a script that nests them deeper than this is a script error, so that
// no script can exhaust the stack.
constexpr int kMaxNestedHeads = 16;

struct LoopLevel {
  int remaining = 0;
  int total = 0;
  int pass = 1;
  std::int64_t start = 0;  // file position just after the loop-start line
};

struct ScriptState {
  ~ScriptState();
  int mode = kInteractive;
  platform::File file;
  std::string play_name;       // the script being played
  std::int64_t turn_start = 0; // where the present loop turn's line began (recording)
  std::array<LoopLevel, kMaxLoops> loops{};
  int open_loops = 0;
  bool break_flag = false;     // Ctrl-A while recording inside a loop
  int nested_heads = 0;        // heads now running from inside next_tag()
  std::array<char, 40> note{};  // the text of a note
  // Tool records made for script lines. The one that is the current tool
  // is kept when the others are dropped, since code reads the current tool
  // after the playback step that made it.
  std::list<std::unique_ptr<ToolRecord>> temp_tools;
  // While above 0 the writers of the recording write nothing (an input
  // that records its outcome alone keeps its dialogue's tags out).
  int muted = 0;
  int recordings = 0;  // recordings started in this run, so that each has a number
};

// Keeps the recording's writers quiet while it lives.
class MutedRecording {
 public:
  explicit MutedRecording(ScriptState& s) : s_(s) { ++s_.muted; }
  ~MutedRecording() { --s_.muted; }
  MutedRecording(const MutedRecording&) = delete;
  MutedRecording& operator=(const MutedRecording&) = delete;

 private:
  ScriptState& s_;
};

int script_mode(Context& ctx);
// Values outside 0-2 become 0; the status line shows the mode.
void set_script_mode(Context& ctx, int mode);

// Recording starts on a file opened for reading and writing (positions are
// rewound after an abort); playback on a file opened for reading.
void start_recording(Context& ctx, platform::File file);
void start_playback(Context& ctx, platform::File file, std::string name);
// Closes the script (a recording loses the stale tail left behind by a
// rewound turn) and sets the mode to interactive.
void close_script(Context& ctx);

// Remembers the write position at the start of a loop turn, and goes back
// to it after an abort so the aborted action's line is overwritten.
void mark_recording_turn(Context& ctx);
void rewind_recording_turn(Context& ctx);

// For the undo journal. The write position of the recording, or -1 when
// none is being made; the number of the recording (1 for the run's first).
std::int64_t recording_position(Context& ctx);
int recording_number(Context& ctx);
// Takes the text from `start` to `end` out of the recording (what follows
// moves up) and gives it; the write position and the present turn's start
// move with what followed. Empty when the range is not within what has
// been written.
std::string cut_recorded(Context& ctx, std::int64_t start, std::int64_t end);
// Puts the text back in at `at`, moving what follows down.
bool insert_recorded(Context& ctx, std::int64_t at, std::string_view text);

// Writers of the recording (they do nothing unless recording).
void record(Context& ctx, std::string_view text);
void record_printf(Context& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The tool head "\n%s %d %d ".
void record_head(Context& ctx, std::string_view name, int size, std::int32_t colour);
// A colour as "%ld ": its 32-bit signed value.
void record_colour(Context& ctx, std::int32_t colour);

// Readers of the playing script. Words are read as "%s" reads them; numbers
// as "%d"; a colour as "%ld", in either signed or unsigned decimal.
std::optional<std::string> read_word(Context& ctx);
std::optional<int> read_int(Context& ctx);
std::optional<std::int32_t> read_colour(Context& ctx);
// Reads exactly n bytes (fewer at the end of the file).
std::string read_bytes(Context& ctx, std::size_t n);
// A number a tag must carry: anything else is a script error.
int read_tag_int(Context& ctx);
// A number that lands in a signed 16-bit field (a coordinate, a size): a
// value outside -32768 to 32767 is a script error too.
int read_tag_short(Context& ctx);
// A pen pressure, 0 to 31; any other value is a script error.
int read_tag_pressure(Context& ctx);
std::int32_t read_tag_colour(Context& ctx);

// Playback: the next tag. A word beginning with "*" is returned; a registry
// name is a head, whose tool runs before reading goes on; any other word is
// returned as it is, for the caller to find it is not its tag. A word that
// cannot be read is a script error, and so is a head past kMaxNestedHeads
// levels of heads run from tag reads. Callers check the Esc key first.
std::string next_tag(Context& ctx);
// Playback: takes the next word when it is `tag` and says so; any other
// word (or the end of the file) is left where it was. For the inputs that
// scripts of older recordings lack (the yes/no answer, the acknowledgement
// of a message), which then fall back to a real press.
bool take_tag_if(Context& ctx, std::string_view tag);

// Closes the script, shows "~anima" and performs the escape action.
[[noreturn]] void script_error(Context& ctx);

// One main-loop turn while a script plays.
void playback_step(Context& ctx);

// True when an Esc waits (the playback step and tag readers stop at it).
bool esc_pressed(Context& ctx);

// The loop stack. Playback: a loop start opens a level of `count` passes
// beginning after the present position (a fifth level is a script error);
// a loop end goes back for the next pass, or closes the level after the
// last, and says whether it went back. Recording: levels only count
// (recording_loop_open refuses a fifth and says so).
void loop_begin(Context& ctx, int count);
bool loop_end(Context& ctx);
bool recording_loop_open(Context& ctx, int count);
bool recording_loop_close(Context& ctx);
int loops_open(Context& ctx);
// The innermost loop's pass (1 for the first) and pass total; 1 and 1 when
// no loop is open.
int loop_pass(Context& ctx);
int loop_total(Context& ctx);

// The value of an animated number on pass p of n, from its key values:
// the keys spread evenly over the passes, with linear steps between them
// (rounded as the scaled product rounds).
int animated_value(std::span<const int> keys, int pass, int total);
// Playback of "*nrng" (the tag already read): the count (1 to 100, else a
// script error) and the key values.
std::vector<int> read_key_values(Context& ctx);

}  // namespace pictra
