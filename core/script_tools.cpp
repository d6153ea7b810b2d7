#include "core/script_tools.hpp"

#include <array>
#include <string>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "core/timing.hpp"
#include "image/sequence.hpp"
#include "ui/dialogue.hpp"
#include "ui/file_selector.hpp"
#include "ui/format.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"
#include "paint/palette.hpp"

namespace pictra {

namespace {

constexpr int kNoteLength = 38;
constexpr std::size_t kNoteBytes = 40;  // the note, its zero byte and zero padding

bool interactive(Context& ctx) { return script_mode(ctx) == kInteractive; }
bool recording(Context& ctx) { return script_mode(ctx) == kRecording; }

std::string data_directory(Context& ctx) { return ctx.get<Settings>().files; }

void write_top_row(Context& ctx, const std::string& text) {
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(0));
  write_text(ctx, std::string(kPromptRight - kPromptLeft + 1, ' '));
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(0));
  write_text(ctx, text);
}

// The end of a loop while playing: back to its start for the next pass,
// with the pass counter on the top row, or past it after the last.
bool played_loop_end(Context& ctx) {
  const bool back = loop_end(ctx);
  if (back) {
    write_top_row(ctx, prompt_format(ctx, "~qanima", "Loop pass %d of %d", {loop_pass(ctx), loop_total(ctx)}));
  }
  return back;
}

bool same_file(Context& ctx, const std::string& a, const std::string& b) {
  return ctx.platform.dos.host_path(a) == ctx.platform.dos.host_path(b);
}

// A note is shown as typed: carets are not colour escapes here.
std::string literal(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '^') out += '^';
  }
  return out;
}

void timed_pause(Context& ctx, bool messages) {
  if (interactive(ctx)) {
    show_and_wait(ctx, {"~animd"});
    return;
  }
  const int seconds = ask_number(ctx, "~animw", 5, 1, 59);
  if (recording(ctx)) {
    show(ctx, {"~animn"});
    return;
  }
  if (messages) show(ctx, {"~animm"});
  delay(ctx, seconds * 100);
  if (messages) show(ctx, {"~animh"});
}

}  // namespace

void stanim(Context& ctx) {
  if (script_mode(ctx) == kPlayback) return;
  if (recording(ctx)) {
    show_and_wait(ctx, {"~animb"});
    return;
  }
  const std::string path = choose_file(ctx, data_directory(ctx), "ANM", "~qanimc");
  platform::Dos& dos = ctx.platform.dos;
  if (dos.exists(path) && !ask_overwrite(ctx)) return;
  platform::File file = dos.open(path, platform::OpenMode::kCreateRW);
  if (!file) {
    show_and_wait(ctx, {"~animf"});
    return;
  }
  start_recording(ctx, std::move(file));
}

void endanm(Context& ctx) {
  if (interactive(ctx)) {
    show_and_wait(ctx, {"~animd"});
    return;
  }
  if (recording(ctx)) {
    if (loops_open(ctx) > 0) {
      show(ctx, {"~animg", "~animz"});
    } else {
      show(ctx, {"~animg"});
    }
    close_script(ctx);
    update_status_line(ctx);
    return;
  }
  // Playing: a recording ended inside loops closes them here.
  if (loops_open(ctx) > 0) {
    const int before = loops_open(ctx);
    const bool back = played_loop_end(ctx);
    if (!back && loops_open(ctx) > 0 && loops_open(ctx) != before) played_loop_end(ctx);
    if (loops_open(ctx) > 0) return;
  }
  close_script(ctx);
  show(ctx, {"~animg"});
  read_answer(ctx);
  if (prompt_handler_installed(ctx)) {
    call_prompt_handler(ctx, -1, -1);
  } else {
    clear_prompt(ctx);
  }
}

void anplay(Context& ctx) {
  if (interactive(ctx)) {
    const std::string path = choose_file(ctx, data_directory(ctx), "ANM", "~qanime");
    platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
    if (!file) {
      show_and_wait(ctx, {"~animf"});
      return;
    }
    hide_palette_window(ctx);
    show(ctx, {"~animh"});
    start_playback(ctx, std::move(file), path);
    return;
  }
  if (recording(ctx)) {
    // The name goes into the recording, which ends here: playing it back
    // goes on with the named script.
    choose_file(ctx, data_directory(ctx), "ANM", "~qanimd");
    close_script(ctx);
    show(ctx, {"~animg"});
    feedback_and_release(ctx);
    return;
  }
  const std::string path = choose_file(ctx, data_directory(ctx), "ANM", "~qanime");
  hide_palette_window(ctx);
  auto& script = ctx.get<ScriptState>();
  if (same_file(ctx, path, script.play_name)) {
    // The same script again from its start: the loops it left open are
    // forgotten, so a script that plays itself loops for ever.
    script.file.seek(0);
    script.open_loops = 0;
    script.loops = {};
    return;
  }
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    close_script(ctx);
    show_and_wait(ctx, {"~anime"});
    return;
  }
  start_playback(ctx, std::move(file), path);
}

void anmlup(Context& ctx) {
  if (interactive(ctx)) {
    show_and_wait(ctx, {"~animr"});
    return;
  }
  if (recording(ctx)) {
    if (loops_open(ctx) >= kMaxLoops) {
      // The refused loop start leaves nothing in the script: playing its
      // line back would read the next action as its count.
      rewind_recording_turn(ctx);
      MutedRecording muted(ctx.get<ScriptState>());  // nor does its message
      show_and_wait(ctx, {"~animq"});
      return;
    }
    const int count = ask_number(ctx, "~animv", 30, 2, 240);
    recording_loop_open(ctx, count);
    feedback_and_release(ctx);
    return;
  }
  const int count = ask_number(ctx, "~animv", 30, 2, 240);
  loop_begin(ctx, count);
}

void anmelp(Context& ctx) {
  if (interactive(ctx)) {
    show_and_wait(ctx, {"~animr"});
    return;
  }
  if (recording(ctx)) {
    if (loops_open(ctx) == 0) {
      show_and_wait(ctx, {"~anims"});
      return;
    }
    show(ctx, {"~animl"});
    recording_loop_close(ctx);
    return;
  }
  if (loops_open(ctx) > 0) played_loop_end(ctx);
}

void anmstp(Context& ctx) {
  if (interactive(ctx)) {
    show_and_wait(ctx, {"~animd"});
    return;
  }
  if (recording(ctx)) {
    show(ctx, {"~animp"});
    return;
  }
  feedback(ctx);
  show(ctx, {"~animo"});
  feedback_and_release(ctx);
  wait_press(ctx);
  remove_menu_cursor(ctx);
  clear_prompt(ctx);
  feedback_and_release(ctx);
}

void anmpse(Context& ctx) { timed_pause(ctx, true); }

void anmsgp(Context& ctx) { timed_pause(ctx, false); }

// The note's tag: "*m", one blank, then exactly 40 bytes (the text, its
// zero byte and zero padding). The fixed length lets a note hold blanks
// anywhere, leading ones too.
void anmmsg(Context& ctx) {
  if (interactive(ctx)) {
    show_and_wait(ctx, {"~animd"});
    return;
  }
  auto& script = ctx.get<ScriptState>();
  if (recording(ctx)) {
    clear_prompt(ctx);
    set_text_cursor(ctx, kPromptLeft, prompt_screen_row(kPromptRows - 6));
    write_text(ctx, prompt_label(ctx, "~qanimb"));
    set_text_cursor(ctx, kPromptLeft, prompt_screen_row(kPromptRows - 5));
    const std::string note = type_line(ctx, kNoteLength);
    script.note = {};
    note.copy(script.note.data(), kNoteLength);
    record(ctx, "*m ");
    record(ctx, std::string_view(script.note.data(), kNoteBytes));
    feedback_and_release(ctx);
    clear_prompt(ctx);
    return;
  }
  if (esc_pressed(ctx)) escape(ctx);
  const auto tag = read_word(ctx);
  if (!tag || *tag != "*m") script_error(ctx);
  if (read_bytes(ctx, 1) != " ") script_error(ctx);
  const std::string bytes = read_bytes(ctx, kNoteBytes);
  if (bytes.size() != kNoteBytes) script_error(ctx);
  script.note = {};
  bytes.copy(script.note.data(), kNoteBytes);
  const std::string note = bytes.substr(0, bytes.find('\0'));
  show(ctx, {"~animac", literal(note)});
  wait_release(ctx);
  wait_release(ctx);
}

// The `_anim` group, with the frame-sequence tools of image/sequence.
const ToolEntry kAnimTools[] = {
    {stanim, "stanim"}, {endanm, "endanm"}, {anplay, "anplay"}, {anmlup, "anmlup"}, {anmelp, "anmelp"},
    {anmstp, "anmstp"}, {anmpse, "anmpse"}, {anmmsg, "anmmsg"}, {anmsgp, "anmsgp"}, {namseq, "namseq"},
    {savseq, "savseq"}, {nullptr, ""},
};

}  // namespace pictra
