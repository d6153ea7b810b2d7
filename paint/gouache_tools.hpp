// The gouache brush and pen and the media presets as tools: `gouache`,
// `gouapen`, `delgch`, `savegch` and `loadgch`, which join the pressure
// group (kPressureTools). While the brush or the pen is the drawing tool, a
// press in the prompt box runs the gouache settings (each press recorded as
// "*penexe"). docs/gouache.md has the rules the tools follow.
#pragma once

namespace pictra {

class Context;

void gouache_tool(Context& ctx);
void gouapen_tool(Context& ctx);
void delgch_tool(Context& ctx);
void savegch_tool(Context& ctx);
void loadgch_tool(Context& ctx);

}  // namespace pictra
