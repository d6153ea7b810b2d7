// The fill tools (the `_fills` table, kFillsTools) and the fading copy of
// the `_moves` table (kMovesTools): see image/fill_tools.cpp; the kernels
// they run are in image/fill.hpp.
#pragma once

namespace pictra {

class Context;

void finset(Context& ctx);
void ftoset(Context& ctx);
void ftomsk(Context& ctx);
void fldscr(Context& ctx);
void change_colour(Context& ctx);  // `change`
void remove_colour(Context& ctx);  // `remove`
void dgrads(Context& ctx);
void rgrads(Context& ctx);
void egrads(Context& ctx);
void lrgrad(Context& ctx);
void dithgd(Context& ctx);
void fadecpy(Context& ctx);

}  // namespace pictra
