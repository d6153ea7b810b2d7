#include "paint/pens_tools.hpp"

#include <cstdint>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/standins.hpp"
#include "core/tool.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "paint/pens.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// The tool's own colour, -1 for the current colour.
struct OwnColour {
  std::int32_t colour = -1;
};

const DrawingToolKind kPen{"pen", &pen_stroke, 1, 8, PenCursor::kExtent, true};
const DrawingToolKind kAntipen{"antipen", &antipen_stroke, 1, 8, PenCursor::kExtent, true};
const DrawingToolKind kBrush{"brush", &brush_stroke, 1, 34, PenCursor::kCircle, true};
const DrawingToolKind kErase{"erase", &erase_stroke, 1, 8, PenCursor::kCircle, true};
const DrawingToolKind kSizpen{"sizpen", &sizpen_stroke, 2, 16, PenCursor::kCircle, true};
const DrawingToolKind kSizbsh{"sizbsh", &sizbsh_stroke, 1, 32, PenCursor::kCircle, true};
const DrawingToolKind kRline{"rline", &line_stroke, 1, 8, PenCursor::kExtent, false};
const DrawingToolKind kArline{"arline", &line_stroke, 1, 8, PenCursor::kExtent, false};
const DrawingToolKind kQline{"qline", &line_stroke, 1, 8, PenCursor::kExtent, false};

void choose(Context& ctx, const DrawingToolKind& kind) {
  const ToolRecord* record = current_tool(ctx);
  if (record != nullptr && record->size >= 0) drawing_tool(ctx).size = record->size;
  select_drawing_tool(ctx, kind);
  ctx.get<OwnColour>().colour = record != nullptr ? record->colour : -1;
  ctx.get<LoopState>().stroke = &pen_pad_stroke;
  // The status line shows the drawing tool's size and knows its range.
  const DrawingTool& tool = drawing_tool(ctx);
  ctx.get<StatusLine>().links().store_size_range(SizeRange{tool.min_size, tool.max_size});
  show_size(ctx, tool.size);
}

bool is_line_tool(Context& ctx) { return drawing_tool(ctx).stroke == &line_stroke; }

// A press anywhere but in the picture ends the line sequence (the main loop
// tells the prompt-box handler after every other press, and so does the
// escape action); the handler leaves with the line tools.
void line_prompt_handler(Context& ctx, int, int) {
  end_line_sequence(ctx);
  if (!is_line_tool(ctx)) set_prompt_handler(ctx, {});
}

void choose_line(Context& ctx, const DrawingToolKind& kind, bool anti_alias, bool constrain) {
  choose(ctx, kind);
  PenState& pen = pen_state(ctx);
  pen.anti_alias = anti_alias;
  pen.constrain = constrain;
  set_prompt_handler(ctx, &line_prompt_handler);
}

}  // namespace

void pen_pad_stroke(Context& ctx) {
  const DrawingTool& tool = drawing_tool(ctx);
  if (tool.stroke == nullptr) return;
  const std::int32_t own = ctx.get<OwnColour>().colour;
  if (own != -1) {
    Pipeline& pipeline = ctx.get<Pixels>().pipeline();
    pipeline.set_write_colour(static_cast<std::uint32_t>(own));
    pipeline.set_current_colour(static_cast<std::uint32_t>(own));
  }
  const PenEvent& e = pen_event(ctx);
  tool.stroke(ctx, PenSample{e.x, e.y, e.pressure, e.lifted, e.hovered});
}

void pen_tool(Context& ctx) { choose(ctx, kPen); }
void antipen_tool(Context& ctx) { choose(ctx, kAntipen); }
void brush_tool(Context& ctx) { choose(ctx, kBrush); }
void erase_tool(Context& ctx) { choose(ctx, kErase); }
void sizpen_tool(Context& ctx) { choose(ctx, kSizpen); }
void sizbsh_tool(Context& ctx) { choose(ctx, kSizbsh); }
void rline_tool(Context& ctx) { choose_line(ctx, kRline, false, false); }
void arline_tool(Context& ctx) { choose_line(ctx, kArline, true, false); }
void qline_tool(Context& ctx) { choose_line(ctx, kQline, false, true); }

// With the small cross: a press in the prompt box takes the full cross,
// any other keeps the small one. With the full cross: back to the small.
void crosiz_tool(Context& ctx) {
  PenState& pen = pen_state(ctx);
  if (pen.full_cross) {
    show(ctx, {"~penb"});
    pen.full_cross = false;
    return;
  }
  show(ctx, {"~penc"});
  pen.full_cross = read_answer(ctx) == 7;
  clear_prompt(ctx);
}

const ToolEntry kPensTools[] = {
    {pen_tool, "pen"},       {antipen_tool, "antipen"}, {brush_tool, "brush"}, {erase_tool, "erase"},
    {rline_tool, "rline"},   {arline_tool, "arline"},   {qline_tool, "qline"}, {crosiz_tool, "crosiz"},
    {nullptr, ""},
};

const ToolEntry kPressureTools[] = {
    {sizpen_tool, "sizpen"},
    {sizbsh_tool, "sizbsh"},
    {nullptr, ""},
};

}  // namespace pictra
