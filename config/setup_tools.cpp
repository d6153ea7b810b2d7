/*
 * Implements the setup tools that need no figure on the picture: switches, colours, numbers,
 * directories and the picture name, with the saving of them and the release of spare memory. Most
 * read or change the shared Settings directly, and where a running part keeps its own copy, as the
 * paint pipeline does with the step, the tool updates that too. Typed answers go through the
 * prompt box and end with it cleared, while presses come from read_answer and are located with
 * pen_event. The table at the end makes these tools and the pointer tools reachable by name.
 */
#include "config/setup_tools.hpp"

#include <algorithm>
#include <string>

#include "config/custom_cursor.hpp"
#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "config/setup_names.hpp"
#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"
#include "core/timing.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "display/status_line_items.hpp"
#include "display/status_line_tools.hpp"
#include "image/store.hpp"
#include "input/cursor.hpp"
#include "outline/halo.hpp"
#include "paint/colour_tools.hpp"
#include "paint/pipeline.hpp"
#include "shapes/entry.hpp"
#include "ui/dialogue.hpp"
#include "ui/menu_display.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// The region number read_answer gives for a press in the prompt box. setup_pointer_tools.cpp has
// its own constant of the same value, so the two must change together.
constexpr int kPromptRegion = 7;
constexpr int kMiddleColumn = (kPromptLeft + kPromptRight) / 2;
// The largest value of a colour component.
constexpr int kComponentMax = 255;
// The answer follows its label at a fixed column.
constexpr int kDirectoryLabelWidth = 7;
constexpr int kNameLabelWidth = 29;
constexpr int kDataDirectoryTyped = 31;
constexpr int kFontsDirectoryTyped = 38;

// The row counts within the prompt box and is turned into a screen row here. Nothing blanks the
// rest of the row, so a shorter text would leave old characters behind it; ask_directory clears
// the box first for that reason.
void write_row(Context& ctx, int row, std::string_view text) {
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(row));
  write_text(ctx, text);
}

// The caption, the directory now and the answer's label on the bottom three
// rows of the prompt box; the answer is typed after the label.
std::string ask_directory(Context& ctx, const char* caption, const std::string& now, const char* label,
                          int count) {
  clear_prompt(ctx);
  write_row(ctx, kPromptRows - 3, prompt_label(ctx, caption));
  // The directory is the artist's own text and goes through literal_text, while the caption and
  // the label are looked up by their codes.
  write_row(ctx, kPromptRows - 2, literal_text(now));
  write_row(ctx, kPromptRows - 1, prompt_label(ctx, label));
  // The rows were written straight to the screen, so the box's count of used rows is set by hand.
  // It says full because the bottom row is taken.
  ctx.get<PromptBox>().used = kPromptRows;
  set_text_cursor(ctx, kPromptLeft + kDirectoryLabelWidth, prompt_screen_row(kPromptRows - 1));
  return read_line(ctx, count);
}

// Row r of the prompt box shows the caption twice, on its left half in
// colour 2(r - 1) and on its right half in colour 2(r - 1) + 1.
void draw_colour_rows(Context& ctx, const std::string& caption) {
  platform::TextScreen& screen = ctx.platform.screen;
  // Row 0 of the box is left as it is. The eight rows below it, two colours each, cover the
  // colours 0 to 15.
  for (int r = 1; r <= 8; ++r) {
    const int row = prompt_screen_row(r);
    for (int col = kPromptLeft; col <= kPromptRight; ++col) {
      const bool left = col <= kMiddleColumn;
      // The position within the caption starts again at 0 on the right half, so both halves show
      // it from its first character. Past the caption's end the cell is a blank, and a caption
      // wider than a half is cut.
      const int at = col - (left ? kPromptLeft : kMiddleColumn + 1);
      const char ch = at < static_cast<int>(caption.size()) ? caption[static_cast<std::size_t>(at)] : ' ';
      // Row 3, for example, gives 2 x (3 - 1) = 4 on the left and 5 on the right; setext_colour
      // must keep to the same numbering.
      const int colour = 2 * (r - 1) + (left ? 0 : 1);
      screen.put(col, row, static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(colour));
    }
  }
  ctx.get<PromptBox>().used = kPromptRows;
}

}  // namespace

// The product is formed in 64 bits, so a large x cannot overflow it. On a screen 900 wide, x = 450
// gives 450 x 90 / 900 - 3 = 42; positions near the left edge give negative columns.
int pen_column(Context& ctx, int x) {
  return div32(static_cast<std::int64_t>(x) * 90, ctx.get<Pixels>().screen.width) - 3;
}

// Undoes the numbering of draw_colour_rows: item 3 gives 4 on the left half and 5 on the right.
// The -1 for a press elsewhere is what keeps setext asking.
int setext_colour(int region, int item, int column) {
  if (region != kPromptRegion || item < 1 || item > 8) return -1;
  return column < kMiddleColumn ? 2 * item - 2 : 2 * item - 1;
}

void curfst(Context& ctx) {
  Settings& s = ctx.get<Settings>();
  // Any value other than 0 counts as on and goes to 0, so a stray number from the settings file is
  // brought back to 0 or 1 here.
  s.curd = s.curd != 0 ? 0 : 1;
  show_and_wait(ctx, {s.curd == 0 ? "~curmoda" : "~curmodb"});
}

void defcur(Context& ctx) {
  CustomCursor& cursor = ctx.get<CustomCursor>();
  if (cursor.in_use()) {
    // Taken off the picture first: its save area goes with it.
    remove_pen_cursor(ctx);
    cursor.release();
    // Start-up loads the saved cursor file when curs is 1, so this must be cleared along with the
    // images.
    ctx.get<Settings>().curs = 0;
  }
  feedback_and_release(ctx);
}

void beloff(Context& ctx) {
  Settings& s = ctx.get<Settings>();
  if (s.bell != 0) {
    s.bell = 0;
    return;
  }
  beep(ctx, 500);
  delay(ctx, 20);
  beep(ctx, 1000);
  s.bell = 1;
}

void percent(Context& ctx) {
  // Read before set_percent changes it, as the message is chosen from the old state and tells the
  // new one.
  const bool was_on = ctx.get<Settings>().prcnt != 0;
  set_percent(ctx, !was_on);
  show(ctx, {was_on ? "~perb" : "~pera"});
}

void chgbkg(Context& ctx) {
  wait_release(ctx);
  const std::uint32_t colour = pick_colour(ctx, "Select a new background color.");
  set_background_colour(ctx, colour);
  // Settings holds colours as signed 32-bit numbers. The cast keeps the bits, so a colour with its
  // top bit set is stored as a negative number.
  ctx.get<Settings>().bcol = static_cast<std::int32_t>(colour);
}

void setext(Context& ctx) {
  static constexpr const char* kCaptions[] = {"~qsetupd", "~qsetupe", "~qsetupf", "~qsetupg"};
  // Matched with kCaptions by index: caption i asks for the field i, so both lists must keep the
  // same order and length.
  static constexpr int Settings::*kFields[] = {&Settings::line, &Settings::text, &Settings::brite,
                                               &Settings::bad};
  for (int i = 0; i < 4; ++i) {
    const std::string caption = prompt_label(ctx, kCaptions[i]);
    int colour = -1;
    // Asks again until the press falls on one of the sixteen samples; there is no answer that
    // skips a colour.
    while (colour < 0) {
      show(ctx, {"~setupb"});
      draw_colour_rows(ctx, caption);
      wait_release(ctx);
      const int region = read_answer(ctx);
      const PenEvent& pen = pen_event(ctx);
      colour = setext_colour(region, pen.item, pen_column(ctx, pen.x));
    }
    ctx.get<Settings>().*kFields[i] = colour;
    // Redrawn after each choice, so that the next question already appears in the colours chosen
    // so far.
    draw_screen(ctx);
  }
  clear_prompt(ctx);
}

void askstp(Context& ctx) {
  Settings& s = ctx.get<Settings>();
  // (255 + 1) / 8 = 32 is the largest step offered.
  const int most = (kComponentMax + 1) / 8;
  // The settings file may hold any 16-bit number, so the present value is brought into range
  // before it is offered: 500 is offered as 32 and -1 as 1.
  s.step = ask_number(ctx, "~setupd", std::clamp(s.step, 1, most), 1, most);
  // The pipeline has its own step, which would otherwise stay at the old value.
  ctx.get<Pipeline>().set_step(s.step);
}

void throtl(Context& ctx) {
  Settings& s = ctx.get<Settings>();
  s.throttle = ask_number(ctx, "~setupe", std::clamp(s.throttle, 0, 10), 0, 10);
}

void askpth(Context& ctx) {
  Settings& s = ctx.get<Settings>();
  const char* caption = "~qdokeya";
  // Left only with a directory that takes files. A refused one changes no setting: it gives three
  // beeps and the question again under another caption.
  for (;;) {
    const std::string typed = ask_directory(ctx, caption, s.files, "~qdokeye", kDataDirectoryTyped);
    const std::string dir = typed_directory(typed, kLastDataDrive);
    if (directory_takes_files(ctx.platform.dos, dir)) {
      // Must come before the new directory is stored, or the previous one would be lost.
      s.previous_files = s.files;
      s.files = dir;
      show_path(ctx, s.files);
      clear_prompt(ctx);
      feedback_and_release(ctx);
      return;
    }
    for (int i = 0; i < 3; ++i) {
      beep(ctx, 500);
      delay(ctx, 10);
    }
    caption = "~qdokeyb";
  }
}

void askfnt(Context& ctx) {
  Settings& s = ctx.get<Settings>();
  const std::string typed = ask_directory(ctx, "~qsetupb", s.fonts, "~qsetupc", kFontsDirectoryTyped);
  // Unlike the data directory, this one is stored without a test that it can be used.
  s.fonts = typed_directory(typed, kLastFontsDrive);
  clear_prompt(ctx);
  feedback_and_release(ctx);
}

void asknam(Context& ctx) {
  Settings& s = ctx.get<Settings>();
  show(ctx, {"~qdokeyc"});
  write_prompt_line(ctx, literal_text(s.name));
  write_prompt_code(ctx, "~qdokeyd");
  // The label was the last line written, so it stands on row used - 1; the answer goes on that
  // same row, after the label. The lower bound of 0 keeps the row within the box when nothing is
  // counted as used.
  const int label_row = std::max(ctx.get<PromptBox>().used - 1, 0);
  set_text_cursor(ctx, kPromptLeft + kNameLabelWidth, prompt_screen_row(label_row));
  s.name = answered_picture_name(s.name, read_line(ctx, static_cast<int>(kNameCapacity)));
  show_file_name(ctx, s.name);
  clear_prompt(ctx);
  feedback_and_release(ctx);
}

void wtstup(Context& ctx) {
  if (ctx.platform.dos.exists(system_file(ctx, kSettingsFile))) {
    // A press still held is let go first, so that it cannot count as the answer.
    wait_release(ctx);
    if (!ask(ctx, "~qsetupi")) return;
  }
  save_settings(ctx);
}

void release_optional_material(Context& ctx) {
  ctx.get<ImageStore>().release_scratch_images();
  release_shape_memory(ctx);
  release_halo_memory(ctx);
}

void freeit(Context& ctx) {
  show_unless_playback(ctx, {"~setupa"});
  wait_release(ctx);
  // A press in any other region releases nothing; both ways end with the prompt cleared and the
  // pen up.
  if (read_answer(ctx) == kPromptRegion) {
    release_optional_material(ctx);
    feedback_and_release(ctx);
  }
  clear_prompt(ctx);
  wait_release(ctx);
}

// The array is declared without a length in the header, so the entry with a null function marks
// its end and must stay last. wtstup is missing on purpose: it belongs to the base table.
const ToolEntry kSetupTools[] = {
    {pscale, "pscale"}, {cstcur, "cstcur"}, {oldcur, "oldcur"}, {curfst, "curfst"},
    {defcur, "defcur"}, {beloff, "beloff"}, {chgbkg, "chgbkg"}, {chgasp, "chgasp"},
    {askpth, "askpth"}, {askfnt, "askfnt"}, {asknam, "asknam"}, {askstp, "askstp"},
    {percent, "percent"}, {setext, "setext"}, {freeit, "freeit"}, {throtl, "throtl"},
    {nullptr, ""},
};

}  // namespace pictra
