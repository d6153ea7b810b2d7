/*
 * Writes coloured text on the character screen and runs the prompt box on top of that. Text with
 * "^" escapes goes through write_text, which also refreshes the box's own copy of any box row it
 * touches; save_prompt and restore_prompt rely on that copy to bring a prompt back. The show
 * functions clear the box and fill it row by row from literal lines or "~" codes. The waiting
 * forms then add an acknowledgement line and hold until a press, keeping in step with script
 * recording and playback.
 */
#include "ui/prompt_box.hpp"

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "core/timing.hpp"
#include "input/pen.hpp"
#include "ui/messages.hpp"
#include "ui/menu_hit.hpp"

namespace pictra {

namespace {

struct Colours {
  std::uint8_t normal, bad, bright, highlight;
};

// Read afresh on each use, so changed settings apply to the next write; the highlight comes from
// the box, where refresh_text_colours puts it.
Colours colours(Context& ctx) {
  const Settings& s = ctx.get<Settings>();
  return Colours{static_cast<std::uint8_t>(s.text), static_cast<std::uint8_t>(s.bad),
                 static_cast<std::uint8_t>(s.brite),
                 static_cast<std::uint8_t>(ctx.get<PromptBox>().highlight)};
}

// Screen rows count upwards here: the bottom row has the smaller number.
bool in_box(int col, int row) {
  return row >= kPromptBottom && row <= kPromptTop && col >= kPromptLeft && col <= kPromptRight;
}

// The row's copy made from what the row shows: its characters with the
// escapes of their colours, trailing blanks of the normal colour dropped.
std::string encode_row(Context& ctx, int row) {
  const Colours c = colours(ctx);
  const platform::TextScreen& screen = ctx.platform.screen;
  // Starts one column left of the box, so a row of plain blanks gives an empty string. A blank in
  // another colour still counts as content.
  int last = kPromptLeft - 1;
  for (int col = kPromptLeft; col <= kPromptRight; ++col) {
    const platform::Cell cell = screen.get(col, row);
    if (cell.ch != ' ' || cell.attr != c.normal) last = col;
  }
  std::string out;
  // write_text also starts in the normal colour, so a row that begins in it needs no escape.
  char escape = 'l';
  for (int col = kPromptLeft; col <= last; ++col) {
    const platform::Cell cell = screen.get(col, row);
    char want = 'l';
    // The last match wins: where two colours share one attribute, normal comes before highlight,
    // then bright, then bad.
    if (cell.attr == c.bad) want = 'b';
    if (cell.attr == c.bright) want = 'm';
    if (cell.attr == c.highlight) want = 'h';
    if (cell.attr == c.normal) want = 'l';
    if (want != escape) {
      out += '^';
      out += want;
      escape = want;
    }
    // Doubled so that write_text shows it as one character again; a "^b" seen on the screen is
    // stored as "^^b" and does not turn into a colour.
    if (cell.ch == '^') out += '^';
    out += static_cast<char>(cell.ch);
  }
  return out;
}

// These codes are themselves used to report a missing text, so replacing them in turn could go
// round without end.
bool is_fallback_code(std::string_view code) {
  return code == "~errb" || code == "~prompta" || code == "~qprompa";
}

template <class Items>
void show_items(Context& ctx, const Items& items) {
  clear_prompt(ctx);
  auto& box = ctx.get<PromptBox>();
  for (std::string_view item : items) {
    // Items that find the box full are dropped; one code may take several rows.
    if (box.used >= kPromptRows) break;
    if (!item.empty() && item[0] == '~') {
      write_prompt_code(ctx, item);
    } else {
      write_prompt_line(ctx, item);
    }
  }
}

template <class Items>
void show_and_wait_items(Context& ctx, const Items& items) {
  show_items(ctx, items);
  // The acknowledgement line is looked up quietly: a missing one must not
  // lead back here.
  if (auto line = prompt_first_line(ctx, "~qprompa")) {
    // Goes straight to the bottom row, over whatever stands there, and does not count in used.
    set_text_cursor(ctx, kPromptLeft, kPromptBottom);
    write_text(ctx, *line);
  }
  feedback(ctx);
  delay(ctx, 10);
  feedback(ctx);
  // The press that acknowledges the message is recorded as "*ack", and a
  // played script goes on at its tag; one without the tag (the message did
  // not come up while recording) waits for a real press.
  if (script_mode(ctx) == kPlayback && take_tag_if(ctx, "*ack")) {
    remove_menu_cursor(ctx);
    return;
  }
  // A pen still down from an earlier action must lift first, or it would count as the
  // acknowledgement.
  wait_release(ctx);
  wait_press(ctx);
  record(ctx, "\n*ack ");
  remove_menu_cursor(ctx);
  // In playback the message stays in the box, just as on the early return above.
  if (script_mode(ctx) != kPlayback) clear_prompt(ctx);
  feedback(ctx);
  // Waits out the acknowledging press so that the caller does not take it for a new one.
  wait_release(ctx);
}

}  // namespace

void set_text_cursor(Context& ctx, int col, int row) { ctx.platform.screen.set_cursor(col, row); }

void write_text(Context& ctx, std::string_view text) {
  // The menu cursor's highlights flip attributes: they come off before a
  // write and go back on with the next pen sample.
  suspend_menu_cursor(ctx);
  platform::TextScreen& screen = ctx.platform.screen;
  const Colours c = colours(ctx);
  int col = screen.cursor_col();
  const int row = screen.cursor_row();
  const bool boxed = in_box(col, row);
  // Text that starts in the box is clipped at the box's right edge, other text at the screen's.
  const int right = boxed ? kPromptRight : platform::TextScreen::kCols - 1;
  std::uint8_t attr = c.normal;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    // A "^" at the very end, or before a character that is no escape, is shown as it stands; "^^"
    // shows one.
    if (ch == '^' && i + 1 < text.size()) {
      const char e = text[i + 1];
      if (e == 'b' || e == 'h' || e == 'l' || e == 'm') {
        attr = e == 'b' ? c.bad : e == 'h' ? c.highlight : e == 'l' ? c.normal : c.bright;
        ++i;
        continue;
      }
      if (e == '^') ++i;
    }
    if (col <= right) screen.put(col, row, static_cast<std::uint8_t>(ch), attr);
    // Counts on past the edge without drawing, and the cursor is then held to one column beyond
    // it.
    ++col;
  }
  screen.set_cursor(col <= right + 1 ? col : right + 1, row);
  // The whole row is encoded again from the screen, so a write that covers only part of it merges
  // with what was there. Index 0 is the top row.
  if (boxed) ctx.get<PromptBox>().rows[static_cast<std::size_t>(kPromptTop - row)] = encode_row(ctx, row);
}

// Registers clear_prompt as the box's part of an escape.
PromptBox::PromptBox(Context& ctx) { set_escape_step(ctx, EscapeStep::kPromptBox, clear_prompt); }

void clear_prompt(Context& ctx) {
  suspend_menu_cursor(ctx);
  auto& box = ctx.get<PromptBox>();
  const std::uint8_t normal = static_cast<std::uint8_t>(ctx.get<Settings>().text);
  for (int row = kPromptBottom; row <= kPromptTop; ++row) {
    for (int col = kPromptLeft; col <= kPromptRight; ++col) ctx.platform.screen.put(col, row, ' ', normal);
  }
  // Blanks are put on the screen directly, not through write_text, so the row copies have to be
  // emptied here as well.
  box.rows = {};
  box.used = 0;
}

void write_prompt_line(Context& ctx, std::string_view line) {
  auto& box = ctx.get<PromptBox>();
  if (box.used >= kPromptRows) return;
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(box.used));
  write_text(ctx, line);
  ++box.used;
}

void write_prompt_code(Context& ctx, std::string_view code) {
  std::vector<std::string> lines;
  switch (prompt_text(ctx, code, &lines)) {
    case PromptLookup::kFound:
      for (const std::string& line : lines) write_prompt_line(ctx, line);
      break;
    case PromptLookup::kNoFile:
      write_prompt_line(ctx, "Unable to print error/prompt message:");
      write_prompt_line(ctx, "Cannot open PROMPT.ERR file.");
      break;
    case PromptLookup::kMissing:
      // The texts that stand in for missing ones are not replaced again.
      if (is_fallback_code(code)) break;
      // A missing "~abc" shows the text of "~errb" and then "abc". Should "~errb" be missing too,
      // the nested call writes nothing and only "abc" appears.
      write_prompt_code(ctx, "~errb");
      write_prompt_line(ctx, code.substr(1));
      break;
  }
}

void show(Context& ctx, Lines items) { show_items(ctx, items); }
void show(Context& ctx, const std::vector<std::string>& items) { show_items(ctx, items); }

void show_unless_playback(Context& ctx, Lines items) {
  // Returns before the clearing as well, so in playback the box keeps what it shows.
  if (script_mode(ctx) == kPlayback) return;
  show_items(ctx, items);
}

void show_and_wait(Context& ctx, Lines items) { show_and_wait_items(ctx, items); }
void show_and_wait(Context& ctx, const std::vector<std::string>& items) { show_and_wait_items(ctx, items); }

std::string prompt_label(Context& ctx, std::string_view code) {
  std::vector<std::string> lines;
  switch (prompt_text(ctx, code, &lines)) {
    case PromptLookup::kFound:
      return lines.empty() ? std::string() : lines.front();
    case PromptLookup::kNoFile:
      // Spelled out here because the file that would hold the wording is the one that cannot be
      // opened.
      show_and_wait(ctx, {"Cannot open PROMPT.ERR file", "to display a prompt message.", "",
                          "Press ANYWHERE to continue."});
      escape(ctx);
      return {};
    case PromptLookup::kMissing:
      if (is_fallback_code(code)) return {};
      show_and_wait(ctx, {"~prompta"});
      escape(ctx);
      return {};
  }
  return {};
}

void save_prompt(Context& ctx) {
  auto& box = ctx.get<PromptBox>();
  // There is one saved copy, so a second save replaces the first.
  box.saved = box.rows;
  box.saved_used = box.used;
}

void restore_prompt(Context& ctx) {
  auto& box = ctx.get<PromptBox>();
  const auto saved = box.saved;
  const int used = box.saved_used;
  clear_prompt(ctx);
  for (int r = 0; r < kPromptRows; ++r) {
    set_text_cursor(ctx, kPromptLeft, prompt_screen_row(r));
    // Rows are stored with escapes rather than attributes, so they come back in the colours now
    // set. Each write also rebuilds the box's row copy.
    write_text(ctx, saved[static_cast<std::size_t>(r)]);
  }
  // Set after the writes because clear_prompt put it to 0 and write_text does not count rows.
  box.used = used;
}

void refresh_text_colours(Context& ctx) {
  // Moves the low three bits of the bright colour into the background part of the attribute, with
  // foreground 0: 14 gives 6 * 16 = 96.
  ctx.get<PromptBox>().highlight = (ctx.get<Settings>().brite & 7) * 16;
}

}  // namespace pictra
