// The texture brushes as tools: the `_textur` group (kTextureTools). Each
// but `texfill` (which fills a traced area) chooses a drawing tool of the stroke model whose routine
// paints one dab per pen sample with the current texture (paint/
// textures.hpp) or a cell; docs/effects.md ("Textures") has the rules.
#pragma once

namespace pictra {

class Context;

void fndtex_tool(Context& ctx);
void dupbsh_tool(Context& ctx);
void randtex_tool(Context& ctx);
void oldtex_tool(Context& ctx);
void dotile_tool(Context& ctx);
void stir_tool(Context& ctx);
void texfill_tool(Context& ctx);
void celbrsh_tool(Context& ctx);

}  // namespace pictra
