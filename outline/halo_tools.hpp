// The tracing, choke and tween tools of the _polyh group (the kernels are
// outline/choke.hpp and outline/tween.hpp, the region dialogue
// outline/halo.hpp; docs/halo.md has the rules).
#pragma once

namespace pictra {

class Context;

// A new group filled by the shape dialogue (outline/halo.hpp) and, when an
// outline has a contour, edited with the outline editor's main panel;
// otherwise the group goes again.
void newshap(Context& ctx);
// Pairs two groups (or the one group with the last traced list) into the
// current tween and draws its frames.
void twnhalo(Context& ctx);
// Draws the current tween's frames again.
void oldtwnh(Context& ctx);
// Forgets the current tween.
void deltwn(Context& ctx);
// Reads a TWN file into the current tween; a file that fails keeps the
// tween there was.
void loadtwn(Context& ctx);
// Writes the current tween to a TWN file, through a temporary beside it.
void savetwn(Context& ctx);
// Shows the outlines of a picked group one after another, round and round,
// until a press.
void showseq(Context& ctx);
// Chokes or spreads picked outlines or contours of a group.
void choke(Context& ctx);

}  // namespace pictra
