// The brushes and paint media as tools: the `_brshs` group (kBrushesTools)
// and the media that join the pressure group (kPressureTools). Every one
// chooses a drawing tool whose stroke routine paints one dab per pen
// sample; docs/brushes.md has the rules the design left open.
#pragma once

namespace pictra {

class Context;

// The media of the pressure group.
void sizcol_tool(Context& ctx);
void pknife_tool(Context& ctx);
void colbutr_tool(Context& ctx);
void pcustom_tool(Context& ctx);
void oldpcst_tool(Context& ctx);
void oldchlk_tool(Context& ctx);
void chalk_tool(Context& ctx);
void prssair_tool(Context& ctx);

}  // namespace pictra
