// The image transforms of the _moves, _rots, _scales and _warps groups: moving,
// copying, mirroring, cropping and tiling a box of the picture, turning a
// box or a disc, and rescaling, enlarging and mosaicking a box. The pixel
// kernels are image/transform.hpp; the choices are docs/transforms.md.
#pragma once

namespace pictra {

class Context;

// Lift and place: a box is lifted and placed with the box move, then moved
// again with presses inside it; `move` clears the place it came from.
void move_box(Context& ctx);
void copy_box(Context& ctx);
// A box nudged a pixel at a time by presses near its edges; a press at its
// centre copies what lies under it back onto the first box.
void stpcopy(Context& ctx);
// Everything outside a box filled with the background colour after a yes.
void trim(Context& ctx);
// A box repeated over a grid of box-sized cells.
void dup(Context& ctx);
// A box mirrored in place by the direction of a drawn line (" *rf %d ").
void reflect(Context& ctx);

// A box turned about its centre by the rotation dial (kept for undor).
void blkrot(Context& ctx);
// A disc turned about its centre by the rotation dial.
void spin(Context& ctx);
// A disc moved round an orbit centre to a target, turned by the same
// angle; orbrep repeats the last orbit from where the disc went.
void orbit(Context& ctx);
void orbrep(Context& ctx);
// A box made a parallelogram by dragging one of its edges along itself.
void shear(Context& ctx);
// The last blkrot undone, and its keep released.
void undor(Context& ctx);
void relmem(Context& ctx);

// The box rescales: a free destination box, one held to the source's
// proportions, and one sized by a typed percentage.
void distort(Context& ctx);
void sscale(Context& ctx);
void pctscal(Context& ctx);
// Every pixel of a box enlarged to a kx x ky block.
void iscale(Context& ctx);
// A box divided into cells, each filled with its mean colour.
void pixlate(Context& ctx);

// A box of the picture kept as a new cell at the head of the list, for the
// warps.
void getcell(Context& ctx);
// A picked cell drawn into four pressed corners: its rows resampled along
// lines between the left and right sides; perspct spaces the rows as a
// plane receding toward the shorter side.
void warpcel(Context& ctx);
void perspct(Context& ctx);

}  // namespace pictra
