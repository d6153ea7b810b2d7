#include "paint/pens_tools.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/tool.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "input/cursor.hpp"
#include "outline/bitmap_text_tools.hpp"
#include "paint/brush_tools.hpp"
#include "paint/gouache_tools.hpp"
#include "paint/pens.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

const DrawingToolKind kPen{"pen", &pen_stroke, 1, 8, PenCursor::kExtent, true};
const DrawingToolKind kAntipen{"antipen", &antipen_stroke, 1, 8, PenCursor::kExtent, true};
const DrawingToolKind kBrush{"brush", &brush_stroke, 1, 34, PenCursor::kCircle, true};
const DrawingToolKind kErase{"erase", &erase_stroke, 1, 8, PenCursor::kCircle, true};
const DrawingToolKind kSizpen{"sizpen", &sizpen_stroke, 2, 16, PenCursor::kCircle, true};
const DrawingToolKind kSizbsh{"sizbsh", &sizbsh_stroke, 1, 32, PenCursor::kCircle, true};
const DrawingToolKind kRline{"rline", &line_stroke, 1, 8, PenCursor::kExtent, false};
const DrawingToolKind kArline{"arline", &line_stroke, 1, 8, PenCursor::kExtent, false};
const DrawingToolKind kQline{"qline", &line_stroke, 1, 8, PenCursor::kExtent, false};
const DrawingToolKind kLintool{"lintool", &stamped_line_stroke, 0, 0, PenCursor::kExtent, false};
// `char` stamps the bitmap-font glyph whose code is the current size, so
// its sizes are the printable characters.
void char_stroke(Context& ctx, const PenSample& s) { stamp_char(ctx, s.x, s.y); }
const DrawingToolKind kChar{"char", &char_stroke, 64, 126, PenCursor::kCross, true};

// The current size lives on the status line too (its size field and the
// start-up size set it there); the drawing tool follows it, within its range.
void follow_current_size(Context& ctx) {
  DrawingTool& tool = drawing_tool(ctx);
  tool.size = std::clamp(ctx.get<StatusLine>().links().size(), tool.min_size, tool.max_size);
}

void draw_cursor_at_current_size(Context& ctx, int x, int y) {
  follow_current_size(ctx);
  draw_tool_cursor(ctx, x, y);
}

// Makes the kind the drawing tool, with the size and colour of the tool
// record that chose it (none: the current size, and the colour kept). A
// tool's own colour becomes the current colour, so that the status line
// shows the colour the tool paints, and a colour chosen later is painted.
void choose_with(Context& ctx, const DrawingToolKind& kind, const ToolRecord* record) {
  drawing_tool(ctx).size = ctx.get<StatusLine>().links().size();
  if (record != nullptr && record->size >= 0) drawing_tool(ctx).size = record->size;
  select_drawing_tool(ctx, kind);
  if (record != nullptr && record->colour != -1) show_colour(ctx, static_cast<std::uint32_t>(record->colour));
  ctx.get<LoopState>().stroke = &pen_pad_stroke;
  // The status line shows the drawing tool's size and knows its range.
  const DrawingTool& tool = drawing_tool(ctx);
  ctx.get<StatusLine>().links().store_size_range(SizeRange{tool.min_size, tool.max_size});
  show_size(ctx, tool.size);
  ctx.get<PictureCursor>().top = CursorPair{&draw_cursor_at_current_size, &erase_tool_cursor};
}

void choose(Context& ctx, const DrawingToolKind& kind) { choose_with(ctx, kind, current_tool(ctx)); }

bool is_line_tool(Context& ctx) {
  const StrokeFn stroke = drawing_tool(ctx).stroke;
  return stroke == &line_stroke || stroke == &stamped_line_stroke;
}

// A press anywhere but in the picture ends the line sequence (the main loop
// tells the prompt-box handler after every other press, and so does the
// escape action); the handler leaves with the line tools. A press in the
// prompt box is recorded, so that playback ends the sequence there too.
void line_prompt_handler(Context& ctx, int row, int x) {
  if (row >= 0) record_printf(ctx, "\n*penexe %d %d", row, x);
  end_line_sequence(ctx);
  if (!is_line_tool(ctx)) set_prompt_handler(ctx, {});
}

void choose_line(Context& ctx, const DrawingToolKind& kind, bool anti_alias, bool constrain) {
  choose(ctx, kind);
  PenToolState& pen = pen_tool_state(ctx);
  pen.anti_alias = anti_alias;
  pen.constrain = constrain;
  set_prompt_handler(ctx, &line_prompt_handler);
}

// The stamped lines' options, on the prompt-box rows under "~pena":
//   3  any angle / axes only      5  the dash length
//   4  solid / dashed             6  the gap length
// and row 8 ends the tool.
constexpr int kSquareRow = 3;
constexpr int kDashedRow = 4;
constexpr int kDashRow = 5;
constexpr int kGapRow = 6;
constexpr int kEndRow = 8;

std::string option_label(Context& ctx, const char* code) { return prompt_label(ctx, code).substr(0, 9); }

void show_lintool_options(Context& ctx) {
  const PenToolState& pen = pen_tool_state(ctx);
  show(ctx, {"~pena"});
  const auto on_row = [&ctx](int row, const std::string& text) {
    set_text_cursor(ctx, kPromptLeft, prompt_screen_row(row));
    write_text(ctx, text);
  };
  on_row(kSquareRow, option_label(ctx, pen.square ? "~qpenb" : "~qpena"));
  on_row(kDashedRow, option_label(ctx, pen.dashed ? "~qpend" : "~qpenc"));
  on_row(kDashRow, "Dash " + std::to_string(pen.dash_length));
  on_row(kGapRow, "Gap  " + std::to_string(pen.gap_length));
}

void lintool_prompt_handler(Context& ctx, int row, int x) {
  if (row < 0) {
    end_line_sequence(ctx);
    if (drawing_tool(ctx).stroke != &stamped_line_stroke) set_prompt_handler(ctx, {});
    return;
  }
  record_printf(ctx, "\n*penexe %d %d", row, x);
  end_line_sequence(ctx);
  PenToolState& pen = pen_tool_state(ctx);
  if (row == kSquareRow) {
    pen.square = !pen.square;
    pen.constrain = pen.square;
  } else if (row == kDashedRow) {
    pen.dashed = !pen.dashed;
    apply_dash_options(pen);
  } else if (row == kDashRow) {
    pen.dash_length = ask_number(ctx, "~pene", pen.dash_length, 1, 50);
    apply_dash_options(pen);
  } else if (row == kGapRow) {
    pen.gap_length = ask_number(ctx, "~penf", pen.gap_length, 0, 50);
    apply_dash_options(pen);
  } else if (row == kEndRow) {
    // The stamp is the drawing tool again, in the colour it had.
    clear_prompt(ctx);
    set_prompt_handler(ctx, {});
    choose_with(ctx, pen.stamp_kind, nullptr);
    return;
  } else {
    return;
  }
  show_lintool_options(ctx);
}

// The pressure range dialogue: rows 4 and 6 of "~presso" take the low and
// the high percentage, row 8 or a press anywhere else closes it.
constexpr int kLowRow = 4;
constexpr int kHighRow = 6;
constexpr int kDoneRow = 8;
constexpr int kPercentColumn = 33;

void show_pressure_range(Context& ctx, const PenToolState& pen) {
  show(ctx, {"~presso"});
  for (const auto& [row, value] : {std::pair{kLowRow, pen.pressure_low}, std::pair{kHighRow, pen.pressure_high}}) {
    set_text_cursor(ctx, kPercentColumn, prompt_screen_row(row));
    const std::string text = std::to_string(value) + "%";
    write_text(ctx, std::string(4 - std::min<std::size_t>(text.size(), 4), ' ') + text);
  }
}

}  // namespace

void choose_drawing_tool(Context& ctx, const DrawingToolKind& kind) { choose(ctx, kind); }

void pen_pad_stroke(Context& ctx) {
  const DrawingTool& tool = drawing_tool(ctx);
  if (tool.stroke == nullptr) return;
  follow_current_size(ctx);
  const PenEvent& e = pen_event(ctx);
  tool.stroke(ctx, PenSample{e.x, e.y, e.pressure, e.lifted, e.hovered});
}

void pen_tool(Context& ctx) { choose(ctx, kPen); }
void antipen_tool(Context& ctx) { choose(ctx, kAntipen); }
void brush_tool(Context& ctx) { choose(ctx, kBrush); }
void erase_tool(Context& ctx) { choose(ctx, kErase); }
void char_tool(Context& ctx) { choose(ctx, kChar); }
void sizpen_tool(Context& ctx) { choose(ctx, kSizpen); }
void sizbsh_tool(Context& ctx) { choose(ctx, kSizbsh); }
void rline_tool(Context& ctx) { choose_line(ctx, kRline, false, false); }
void arline_tool(Context& ctx) { choose_line(ctx, kArline, true, false); }
void qline_tool(Context& ctx) { choose_line(ctx, kQline, false, true); }

void lintool_tool(Context& ctx) {
  PenToolState& pen = pen_tool_state(ctx);
  if (pen.stamp == nullptr) {
    show(ctx, {"~pend"});
    return;
  }
  // Without a colour of its own the stamped line paints the current
  // colour, which the stamp's own colour became when it was chosen.
  choose(ctx, kLintool);
  pen.constrain = pen.square;
  apply_dash_options(pen);
  show_lintool_options(ctx);
  set_prompt_handler(ctx, &lintool_prompt_handler);
}

void tipsize_tool(Context& ctx) {
  PenToolState& pen = pen_tool_state(ctx);
  pen.tip_size = ask_number(ctx, "~pressd", pen.tip_size, 0, 100);
}

// The value the pen's smoothing is to follow the pen by (10 - slow); the
// pen layer keeps no smoothing yet, so only the value is kept.
void slow_tool(Context& ctx) {
  PenToolState& pen = pen_tool_state(ctx);
  pen.slow = ask_number(ctx, "~pressf", pen.slow, 0, 10);
}

void prange_tool(Context& ctx) {
  PenToolState& pen = pen_tool_state(ctx);
  for (;;) {
    show_pressure_range(ctx, pen);
    if (read_answer(ctx) != 7) break;
    const int row = pen_event(ctx).item;
    if (row == kDoneRow) break;
    if (row == kLowRow) {
      set_pressure_range(pen, ask_number(ctx, "~pressg", pen.pressure_low, 0, pen.pressure_high), pen.pressure_high);
    } else if (row == kHighRow) {
      set_pressure_range(pen, pen.pressure_low, ask_number(ctx, "~pressp", pen.pressure_high, pen.pressure_low, 100));
    }
  }
  clear_prompt(ctx);
}

// With the small cross: a press in the prompt box takes the full cross,
// any other keeps the small one. With the full cross: back to the small.
void crosiz_tool(Context& ctx) {
  if (ctx.get<PictureCursor>().cross_hair) {
    show(ctx, {"~penb"});
    toggle_cursor_shape(ctx);
    return;
  }
  show(ctx, {"~penc"});
  if (read_answer(ctx) == 7) toggle_cursor_shape(ctx);
  clear_prompt(ctx);
}

const ToolEntry kPensTools[] = {
    {pen_tool, "pen"},       {antipen_tool, "antipen"}, {brush_tool, "brush"}, {erase_tool, "erase"},
    {char_tool, "char"},     {rline_tool, "rline"},   {arline_tool, "arline"},   {qline_tool, "qline"}, {crosiz_tool, "crosiz"},
    {lintool_tool, "lintool"}, {nullptr, ""},
};

// The pressure group; the brushes and media of the group join this table.
const ToolEntry kPressureTools[] = {
    {tipsize_tool, "tipsize"}, {slow_tool, "slow"},     {sizpen_tool, "sizpen"},
    {sizbsh_tool, "sizbsh"},   {prange_tool, "prange"}, {sizcol_tool, "sizcol"},
    {pknife_tool, "pknife"},   {colbutr_tool, "colbutr"}, {pcustom_tool, "pcustom"},
    {oldpcst_tool, "oldpcst"}, {chalk_tool, "chalk"},     {oldchlk_tool, "oldchlk"},
    {prssair_tool, "prssair"}, {gouache_tool, "gouache"}, {gouapen_tool, "gouapen"},
    {delgch_tool, "delgch"},   {savegch_tool, "savegch"}, {loadgch_tool, "loadgch"},
    {nullptr, ""},
};

}  // namespace pictra
