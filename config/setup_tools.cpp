#include "config/setup_tools.hpp"

#include <string>

#include "config/custom_cursor.hpp"
#include "config/settings.hpp"
#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/standins.hpp"
#include "core/timing.hpp"
#include "display/pixels.hpp"
#include "display/status_line_tools.hpp"
#include "image/store.hpp"
#include "paint/colour_tools.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr int kPromptRegion = 7;
constexpr int kMiddleColumn = (kPromptLeft + kPromptRight) / 2;

// Row r of the prompt box shows the caption twice, on its left half in
// colour 2(r - 1) and on its right half in colour 2(r - 1) + 1.
void draw_colour_rows(Context& ctx, const std::string& caption) {
  platform::TextScreen& screen = ctx.platform.screen;
  for (int r = 1; r <= 8; ++r) {
    const int row = prompt_screen_row(r);
    for (int col = kPromptLeft; col <= kPromptRight; ++col) {
      const bool left = col <= kMiddleColumn;
      const int at = col - (left ? kPromptLeft : kMiddleColumn + 1);
      const char ch = at < static_cast<int>(caption.size()) ? caption[static_cast<std::size_t>(at)] : ' ';
      const int colour = 2 * (r - 1) + (left ? 0 : 1);
      screen.put(col, row, static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(colour));
    }
  }
  ctx.get<PromptBox>().used = kPromptRows;
}

}  // namespace

int pen_column(Context& ctx, int x) {
  return div32(static_cast<std::int64_t>(x) * 90, ctx.get<Pixels>().screen.width) - 3;
}

int setext_colour(int region, int item, int column) {
  if (region != kPromptRegion || item < 1 || item > 8) return -1;
  return column < kMiddleColumn ? 2 * item - 2 : 2 * item - 1;
}

void curfst(Context& ctx) {
  Settings& s = ctx.get<Settings>();
  s.curd = s.curd != 0 ? 0 : 1;
  show_and_wait(ctx, {s.curd == 0 ? "~curmoda" : "~curmodb"});
}

void defcur(Context& ctx) {
  CustomCursor& cursor = ctx.get<CustomCursor>();
  if (cursor.in_use()) {
    // Taken off the picture first: its save area goes with it.
    remove_pen_cursor(ctx);
    cursor.release();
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
  const bool was_on = ctx.get<Settings>().prcnt != 0;
  set_percent(ctx, !was_on);
  show(ctx, {was_on ? "~perb" : "~pera"});
}

void chgbkg(Context& ctx) {
  wait_release(ctx);
  const std::uint32_t colour = pick_colour(ctx, "Select a new background color.");
  set_background_colour(ctx, colour);
  ctx.get<Settings>().bcol = static_cast<std::int32_t>(colour);
}

void setext(Context& ctx) {
  static constexpr const char* kCaptions[] = {"~qsetupd", "~qsetupe", "~qsetupf", "~qsetupg"};
  static constexpr int Settings::*kFields[] = {&Settings::line, &Settings::text, &Settings::brite,
                                               &Settings::bad};
  for (int i = 0; i < 4; ++i) {
    const std::string caption = prompt_label(ctx, kCaptions[i]);
    int colour = -1;
    while (colour < 0) {
      show(ctx, {"~setupb"});
      draw_colour_rows(ctx, caption);
      wait_release(ctx);
      const int region = read_answer(ctx);
      const PenEvent& pen = pen_event(ctx);
      colour = setext_colour(region, pen.item, pen_column(ctx, pen.x));
    }
    ctx.get<Settings>().*kFields[i] = colour;
    draw_screen(ctx);
  }
  clear_prompt(ctx);
}

void release_optional_material(Context& ctx) { ctx.get<ImageStore>().release_scratch_images(); }

void freeit(Context& ctx) {
  show_unless_playback(ctx, {"~setupa"});
  wait_release(ctx);
  if (read_answer(ctx) == kPromptRegion) {
    release_optional_material(ctx);
    feedback_and_release(ctx);
  }
  clear_prompt(ctx);
  wait_release(ctx);
}

// The tools whose dialogues exist; the others join as theirs land.
const ToolEntry kSetupTools[] = {
    {curfst, "curfst"}, {defcur, "defcur"},   {beloff, "beloff"}, {chgbkg, "chgbkg"},
    {percent, "percent"}, {setext, "setext"}, {freeit, "freeit"},
    {nullptr, ""},
};

}  // namespace pictra
