// The pen and line tools of the `_pens` group and the pressure tools of the
// `_presr` group that go with them. Choosing one makes it the current
// drawing tool (its stroke routine, sizes and cursor) and puts the pens'
// stroke glue in the pad action's slot.
//
// A tool record with its own size (not -1) makes that the current size; one
// with its own colour (not -1) paints with that colour instead of the
// current one for as long as it is the drawing tool.
#pragma once

namespace pictra {

class Context;

void pen_tool(Context& ctx);
void antipen_tool(Context& ctx);
void brush_tool(Context& ctx);
void erase_tool(Context& ctx);
void char_tool(Context& ctx);
void rline_tool(Context& ctx);
void arline_tool(Context& ctx);
void qline_tool(Context& ctx);
void crosiz_tool(Context& ctx);
void lintool_tool(Context& ctx);
void sizpen_tool(Context& ctx);
void sizbsh_tool(Context& ctx);
void tipsize_tool(Context& ctx);
void slow_tool(Context& ctx);
void prange_tool(Context& ctx);

// The pad action's stroke: the present press as a pen sample, given to the
// current drawing tool's stroke routine.
void pen_pad_stroke(Context& ctx);

// Makes a drawing tool of another group the current one, as the pens'
// tools choose theirs (with the size and colour of the running tool's
// record).
struct DrawingToolKind;
void choose_drawing_tool(Context& ctx, const DrawingToolKind& kind);

}  // namespace pictra
