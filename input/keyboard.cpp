#include "input/keyboard.hpp"

#include <cctype>
#include <string_view>
#include <utility>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"
#include "core/timing.hpp"
#include "core/undo.hpp"
#include "display/board.hpp"
#include "display/status_line.hpp"
#include "input/cursor.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "platform/keys.hpp"
#include "ui/menu_display.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"
#include "paint/palette.hpp"

namespace pictra {

namespace {

constexpr int kPenPressCode = 255;
constexpr int kExtendedBase = 256;
constexpr std::uint8_t kExtraKeyPrefix = 0xE0;
constexpr int kReopenPause = 200;  // hundredths

std::uint8_t char_of(std::uint16_t w) { return static_cast<std::uint8_t>(w & 0xFF); }
std::uint8_t scan_of(std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); }
bool has_character(std::uint16_t w) { return char_of(w) != 0 && char_of(w) != kExtraKeyPrefix; }

bool in_menu_mode(Context& ctx) { return !ctx.get<PenState>().picture_mode; }

// A tool of the setup group, once that group has one by the name.
void run_setup_tool(Context& ctx, std::string_view name) {
  if (const ToolEntry* e = find_in_table(kSetupTools, name)) e->handler(ctx);
}

void key_escape(Context& ctx) { escape(ctx); }

void key_end(Context& ctx) { shutdown(ctx, 0); }

void key_animate(Context& ctx) {
  ScriptState& script = ctx.get<ScriptState>();
  if (script_mode(ctx) == kRecording && loops_open(ctx) > 0) {
    script.break_flag = true;
    if (!ctx.get<LoopState>().waiting_for_hit) show(ctx, {"~animi"});
    return;
  }
  remove_menu_cursor(ctx);
  save_prompt(ctx);
  show_and_wait(ctx, {"~animj"});
  restore_prompt(ctx);
  feedback_and_release(ctx);
}

void key_mode(Context& ctx) { switch_pen_mode(ctx); }

// Backspace: the running entry's back action. A recording holds it as
// "*back" where it came among the presses, so playback takes it there too.
void key_back(Context& ctx) {
  const auto back = abort_hooks(ctx).back;
  if (!back) return;
  record(ctx, "\n*back ");
  back(ctx);
}

// B: the running gouache stroke turns round at its next sample. A
// recording keeps it as "*rev" where it came among the pen samples, so that
// playback turns the same stroke at the same sample; while a tool asks for
// input (where a tag of its own would break the tool's tags) a recording
// takes no B.
void key_reverse(Context& ctx) {
  if (script_mode(ctx) == kRecording && !ctx.get<LoopState>().waiting_for_hit) return;
  ctx.get<KeyboardState>().reverse_request = true;
  record(ctx, "\n*rev ");
}

void key_name(Context& ctx) {
  KeyboardState& keys = ctx.get<KeyboardState>();
  if (keys.shortcut_bits & shortcut_bit::kQuestionOpen) keys.shortcut_bits |= shortcut_bit::kName;
  run_setup_tool(ctx, "asknam");
}

void key_path(Context& ctx) { run_setup_tool(ctx, "askpth"); }

void key_redraw(Context& ctx) { draw_screen(ctx); }

void key_reopen(Context& ctx) {
  save_prompt(ctx);
  show(ctx, {"~dokey"});
  if (!tablet_start(ctx)) {
    // The tablet is not answering: the message stays up and the program
    // carries on with the picture.
    show(ctx, {"~dokeyx"});
    delay(ctx, kReopenPause);
    return;
  }
  feedback_and_release(ctx);
  delay(ctx, kReopenPause);
  clear_prompt(ctx);
  restore_prompt(ctx);
}

// Keyboard help: a press in the prompt box turns the page, any other press
// ends it.
void key_help(Context& ctx) {
  bool second = false;
  show(ctx, {"~keydoc"});
  for (;;) {
    wait_release(ctx);
    int region = wait_press(ctx);
    if (region != 7) region = hit_test(ctx);
    if (region != 7) break;
    second = !second;
    show(ctx, {second ? "~keydocb" : "~keydoc"});
  }
  clear_prompt(ctx);
  wait_release(ctx);
}

void key_palette(Context& ctx) {
  if (palette_window_shown(ctx)) {
    hide_palette_window(ctx);
  } else {
    show_palette_window(ctx);
  }
}

// F5 swaps the data directory with the previous one (askpth keeps it;
// before the first change there is none, and the directory stays) and
// shows it; an open file question hears of it at once and lists it.
void key_swap_directory(Context& ctx) {
  Settings& s = ctx.get<Settings>();
  if (!s.previous_files.empty()) std::swap(s.files, s.previous_files);
  show_path(ctx, s.files);
  KeyboardState& keys = ctx.get<KeyboardState>();
  if (keys.shortcut_bits & shortcut_bit::kQuestionOpen) keys.shortcut_bits |= shortcut_bit::kSwapDirectory;
}

void key_cursor_shape(Context& ctx) { toggle_cursor_shape(ctx); }

void key_unzoom(Context& ctx) {
  if (in_menu_mode(ctx)) return;
  board_unzoom(ctx);
}

void zoom_by(Context& ctx, int delta) {
  if (in_menu_mode(ctx)) return;
  const PenState& pen = ctx.get<PenState>();
  remove_pen_cursor(ctx);
  board_zoom(ctx, delta, pen.x, pen.y);
}

void key_recentre(Context& ctx) { zoom_by(ctx, 0); }
void key_zoom_in(Context& ctx) { zoom_by(ctx, 1); }
void key_zoom_out(Context& ctx) { zoom_by(ctx, -1); }

// Ctrl-Z undoes; with Shift it redoes, as Ctrl-Y does. The note they
// leave stays in the prompt box.
void key_undo(Context& ctx) {
  if (ctx.platform.keyboard.shift_state() & (platform::Keyboard::kLeftShift | platform::Keyboard::kRightShift)) {
    redo_key(ctx);
  } else {
    undo_key(ctx);
  }
}

struct KeyRow {
  const char* characters;  // matched by character; null: by scan code
  std::uint8_t scan;
  void (*action)(Context&);
  bool writes_screen;  // the menu cursor comes off first in menu mode
  bool uses_box;       // the prompt box is saved and put back around it
};

// Ctrl-A and T save and restore the box themselves: the animate message
// and a failed re-open's message must stay up.
constexpr KeyRow kKeyRows[] = {
    {"\x1b", 0, key_escape, false, false},
    {"\x18", 0, key_end, false, false},
    {"\x01", 0, key_animate, true, false},
    {" ", 0, key_mode, false, false},
    {"\x08", 0, key_back, false, false},
    {",<", 0, pressure_key_lower, false, false},
    {".>", 0, pressure_key_raise, false, false},
    {"Bb", 0, key_reverse, false, false},
    {"\x1a", 0, key_undo, true, false},
    {"\x19", 0, redo_key, true, false},
    {"Nn", 0, key_name, true, true},
    {"Pp", 0, key_path, true, true},
    {"Rr", 0, key_redraw, false, true},
    {"Tt", 0, key_reopen, true, false},
    {nullptr, platform::scan::kF1, key_help, true, true},
    {nullptr, platform::scan::kF1 + 3, key_palette, false, false},
    {nullptr, platform::scan::kF1 + 4, key_swap_directory, true, false},
    {nullptr, platform::scan::kF1 + 5, key_cursor_shape, false, false},
    // The zoom keys act in picture mode only, where the menu cursor is off.
    {nullptr, platform::scan::kF1 + 6, key_unzoom, false, false},
    {nullptr, platform::scan::kF1 + 7, key_recentre, false, false},
    {nullptr, platform::scan::kF1 + 8, key_zoom_in, false, false},
    {nullptr, platform::scan::kF1 + 9, key_zoom_out, false, false},
};

const KeyRow* find_row(std::uint16_t w) {
  const bool by_character = has_character(w);
  for (const KeyRow& row : kKeyRows) {
    if (by_character) {
      if (row.characters == nullptr) continue;
      for (const char* c = row.characters; *c != '\0'; ++c) {
        if (static_cast<std::uint8_t>(*c) == char_of(w)) return &row;
      }
    } else if (row.characters == nullptr && row.scan == scan_of(w)) {
      return &row;
    }
  }
  return nullptr;
}

// Alt held on a zoomed picture: the pen, read over the whole picture, moves
// the view until Alt is let go (or a key comes).
void pan_while_alt(Context& ctx) {
  platform::Keyboard& kb = ctx.platform.keyboard;
  PenState& pen = ctx.get<PenState>();
  if (!(kb.shift_state() & platform::Keyboard::kAlt) || !pen.picture_mode || board_zoom_level(ctx) == 0) return;
  remove_pen_cursor(ctx);
  TabletState& t = ctx.get<TabletState>();
  const Settings& s = ctx.get<Settings>();
  int last_x = -1;
  int last_y = -1;
  while (kb.shift_state() & platform::Keyboard::kAlt) {
    if (read_pen(ctx) != kPenAway) {
      const PictureWindow whole = whole_picture_window(ctx);
      const int x = map_raw(t.block[tablet_word::kX], s.padx1, s.padx2, whole.x0, whole.x1);
      const int y = map_raw(t.block[tablet_word::kY], s.pady1, s.pady2, whole.y0, whole.y1);
      if (x != last_x || y != last_y) board_zoom(ctx, 0, x, y);
      last_x = x;
      last_y = y;
    }
    // A key typed meanwhile is taken at once; looking for one lets a front
    // end bring the shift state up to date.
    if (kb.peek()) break;
  }
}

int take_key(Context& ctx) {
  platform::Keyboard& kb = ctx.platform.keyboard;
  for (;;) {
    if (auto w = kb.take()) return key_code(*w);
    const int status = read_pen(ctx);
    if (status != kPenPressed) track(ctx, status);
  }
}

}  // namespace

int key_code(std::uint16_t w) {
  if (has_character(w)) return char_of(w) & 0x7F;
  return kExtendedBase + scan_of(w);
}

bool shortcut_answered(Context& ctx) {
  const int bits = ctx.get<KeyboardState>().shortcut_bits;
  return (bits & shortcut_bit::kQuestionOpen) != 0 && bits != shortcut_bit::kQuestionOpen;
}

void pressure_key_lower(Context& ctx) {
  KeyboardState& keys = ctx.get<KeyboardState>();
  keys.ramp = keys.ramp == 1 ? 0 : -1;
  if (keys.ramp == -1 && ctx.get<PenState>().pressure <= 0) keys.ramp = 0;
}

void pressure_key_raise(Context& ctx) {
  KeyboardState& keys = ctx.get<KeyboardState>();
  keys.ramp = keys.ramp == -1 ? 0 : 1;
  if (keys.ramp == 1 && ctx.get<PenState>().pressure >= kMaxPressure) keys.ramp = 0;
}

void run_key_command(Context& ctx, std::uint16_t key_word) {
  const KeyRow* row = find_row(key_word);
  if (row == nullptr) return;  // F2, F3 and every other key do nothing
  if (row->writes_screen && in_menu_mode(ctx)) remove_menu_cursor(ctx);
  if (!row->uses_box) {
    row->action(ctx);
    return;
  }
  save_prompt(ctx);
  row->action(ctx);
  restore_prompt(ctx);
}

void poll_keyboard(Context& ctx) {
  pan_while_alt(ctx);
  platform::Keyboard& kb = ctx.platform.keyboard;
  if (!kb.peek()) return;
  ctx.get<ScriptState>().break_flag = false;
  const std::uint16_t w = *kb.take();
  run_key_command(ctx, w);
}

int read_key(Context& ctx) {
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    if (next_tag(ctx) != "*c") script_error(ctx);
    return read_tag_int(ctx);
  }
  const int code = take_key(ctx);
  record_printf(ctx, " *c %d ", code);
  return code;
}

int read_shift(Context& ctx) {
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    if (next_tag(ctx) != "*s") script_error(ctx);
    return read_tag_int(ctx);
  }
  const int flags = ctx.platform.keyboard.shift_state();
  record_printf(ctx, " *s %d ", flags);
  return flags;
}

int read_key_or_pen(Context& ctx) {
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    if (next_tag(ctx) != "*c") script_error(ctx);
    return read_tag_int(ctx);
  }
  platform::Keyboard& kb = ctx.platform.keyboard;
  int code = -1;
  while (code < 0) {
    if (auto w = kb.take()) {
      code = key_code(*w);
      if (code == '>') {
        key_palette(ctx);
        code = take_key(ctx);
      }
      break;
    }
    const int status = read_pen(ctx);
    if (status == kPenPressed) {
      code = kPenPressCode;
    } else {
      track(ctx, status);
    }
  }
  record_printf(ctx, " *c %d ", code);
  return code;
}

}  // namespace pictra
