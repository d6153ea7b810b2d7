// The image-buffer tools of the _images group: making, filling, fetching,
// exchanging, choosing and deleting the artist's off-screen copies of the
// picture (the list itself is image/buffers.hpp).
//
// Every buffer has the size the screen had when it was made. The copies
// between the screen and a buffer go through the pixel primitives row by
// row, so a buffer in the expanded-memory pool is reached one window at a
// time; no second whole-screen image is ever needed.
#pragma once

namespace pictra {

class Context;
class Pixels;
struct Image;

// The whole of `from` onto (0, 0) of `to` with the plain copy: mask test
// NONE and operation BLOCK, rows from 0 upwards, clipped to `to`. The
// pipeline is left so set; the source and destination are put back as
// they were.
void plain_copy_whole(Pixels& pixels, Image& from, Image& to);
// The whole of `a` exchanged with (0, 0) of `b` through the span exchange,
// clipped to both; the source and destination are put back.
void exchange_whole(Pixels& pixels, Image& a, Image& b);

// The tools. Without a current buffer each shows its error and does
// nothing else.
void makebuf(Context& ctx);  // a new buffer, then savebuf into it
void savebuf(Context& ctx);  // screen into the current buffer
void fetchb(Context& ctx);   // current buffer onto the screen
void swapbuf(Context& ctx);  // screen and current buffer exchanged
void getblk(Context& ctx);   // current buffer onto the screen with the move mode
// A box the artist drags: that rectangle of the current buffer onto the
// same place of the screen with the move mode, as getblk.
void bufget(Context& ctx);
// The buffer brushes: the pad action then copies, at each dab, the disc of
// the current buffer under the pen onto the screen: getset a disc of
// radius size - 1 through the move mode; airget discs of radius size - 2,
// size - 4, ... blended transparently through the mask mode.
void getset(Context& ctx);
void airget(Context& ctx);
// The next buffer becomes current. Recorded as " %d " with its number; on
// playback that number is read and its buffer made current.
void selbuf(Context& ctx);
void delbuf(Context& ctx);  // the current buffer deleted
// Every buffer deleted, after a yes (not asked during playback); the next
// makebuf numbers from 1 again.
void bufdal(Context& ctx);

}  // namespace pictra
