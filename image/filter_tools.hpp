// The image-processing tools of the _imgprc group: each lets the artist
// drag a box and changes the colours inside it (the kernels are
// image/filters.hpp), and `avebsh`, a drawing tool that softens where the
// artist paints.
//
// The window filters (`avebox`, `trsbox`, `edgtrce`, `edghnce`) and
// `defocus` build their result in a temporary image of the box's size and
// copy it onto the box only at the end, so an escape leaves the picture as
// it was; the direct filters write the box back row by row, and an escape
// keeps the rows done.
#pragma once

namespace pictra {

class Context;

// The numbers the tools ask for, each kept as the default of its next use.
struct FilterSettings {
  int level = 25;          // 1-100, setlevl
  int brightness = 0;      // -50..50
  int red = 0;             // -50..50 each
  int green = 0;
  int blue = 0;
  int posterise_bits = 4;  // 1-7
  int amount = 50;         // 0-100, edge enhancing
  int radius = 2;          // 1-5, defocus
};

void setlevl(Context& ctx);
// The soften brush: a drawing tool (sizes 1-34, the brush's disc of radius
// size - 1) that softens the picture under its disc at each pen sample.
void avebsh(Context& ctx);
void avebox(Context& ctx);
void trsbox(Context& ctx);
void edgtrce(Context& ctx);
void edghnce(Context& ctx);
void brtbox(Context& ctx);
void clrflt(Context& ctx);
void pstbox(Context& ctx);
void emboss(Context& ctx);
void embos2(Context& ctx);
void cstrch(Context& ctx);
void thresh(Context& ctx);
void monoch(Context& ctx);
void defocus_tool(Context& ctx);

}  // namespace pictra
