// The cell tools of the _cells group: cutting a cell from the picture,
// deleting one or all, saving and loading CEL files, and placing a cell
// so that it fades into the picture (the list is image/cells.hpp, the file
// format image/cel_file.hpp, the fading kernels image/fill.hpp).
#pragma once

namespace pictra {

class Context;

// A box dragged on the picture becomes a new cell at the head of the list:
// the background colour, then a plain copy of what the box covers.
void putcel(Context& ctx);
// A cell picked from the gallery is taken off the list and released.
void delcel(Context& ctx);
// Every cell released after a yes (not asked during playback); the next
// cell is number 0.
void delall(Context& ctx);
// The list written to a CEL file, head first, through a temporary file
// that replaces the old one only when it is complete.
void savcel(Context& ctx);
// The cells of a CEL file pushed at the head one by one (so they come
// back in reverse order); a cell the file cannot give whole ends the
// load with "~celle", the cells read before it kept.
void lodcel(Context& ctx);
// A picked cell placed with the box move and written into the picture
// with an opacity that falls from full at the start of a drawn direction
// to nothing at its far side (the fading copy's percentages).
void fadecel(Context& ctx);
// A picked cell placed with the box move and written inside the ellipse
// the box holds: in full out to the given percentage of the way to the
// edge, then fading out to nothing at the ellipse.
void elipfde(Context& ctx);
// A picked cell placed with the box move and feathered in: its shape (the
// pixels that are not the background colour) fades from nearly nothing on
// its edges to full at the chosen width inside them.
void edgfade(Context& ctx);
// Presses on colour regions: each region's edge is traced (the picture's
// edge is an edge too; every 5000 steps the artist is asked whether to go
// on) and a halo of two widths, solid then fading, is drawn round it.
void halo(Context& ctx);
// The last halo drawn again wherever the pen presses.
void oldhalo(Context& ctx);
// A cell cut along an outline of the region dialogue: the outline's box,
// the background colour, and the screen's pixels inside the outline.
void putcel2(Context& ctx);

}  // namespace pictra
