// The brushes and paint media as tools: the `_brshs` group (kBrushesTools)
// and the media that join the pressure group (kPressureTools). Every one
// chooses a drawing tool whose stroke routine paints one dab per pen
// sample; docs/brushes.md has the rules the design left open.
#pragma once

#include "image/store.hpp"

namespace pictra {

class Context;

// Shared with the texture brushes.
// Lays the disc of radius r around (sx, sy) of the image at (x, y) on the
// screen through the copy preparation (the move mode, the background
// colour transparent).
void lay_disc(Context& ctx, Image& image, int sx, int sy, int r, int x, int y);
// The radius of a disc that fits an image of w x h: the smaller of half
// its height and half its width in rows.
int fitting_radius(Context& ctx, int w, int h);
// A cell a brush keeps: one more reference, dropped with the handle.
ImageHandle held_cell(Context& ctx, Image* cell);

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
