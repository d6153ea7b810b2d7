// Kernels of the fills and gradients that the cell tools share: the random
// byte generator and the ramp's dither, the projection of a box's pixels on
// a drawn direction and the percentage of the fading copy, the ring rule of
// the concentric shapes, and the one-pixel fading write.
#pragma once

#include <cstdint>

namespace pictra {

class Context;
class Pixels;
struct Image;

// The dither switch (on at start) and the random byte generator's state
// (42 at start); both live from start to exit.
struct FillState {
  bool dither = true;
  std::uint16_t random_state = 42;
};

// state = state x 8325 + 1 (16-bit); the byte is the low byte exclusive-or
// the high byte, and a 0 advances the state once more and takes that
// second byte, whatever it is.
int random_byte(std::uint16_t& state);

// A quotient q with remainder r of a division by `range` (0 <= r < range),
// dithered: q + 1 when r exceeds (random byte x range) / 255, so that the
// fraction r / range is made up for about as often as it stands for.
// Without dithering, q. A range of 0 or less gives q.
// The colour ramp, which subtracts its quotient from the run's first
// colour, takes its dithered value as X0 - dithered(q, ...) the same way.
int dithered(int q, int r, int range, bool dither, std::uint16_t& state);

// Where each pixel of a box lies along a drawn direction, from 0 on the
// line's start side to the box's extent on the far side: the columns are
// converted to rows by the pixel aspect ratio, the rows nearest the start
// taken as the reference (the top row when the line runs one way across
// the rows and the columns, the bottom row otherwise), and the positions
// reversed when the line points left. A horizontal line measures columns
// only, a vertical one rows only.
class FadeProjection {
 public:
  FadeProjection(int x0, int y0, int x1, int y1, int ax, int ay, int bx, int by, int aspx, int aspy);
  int position(int i, int j) const;
  int extent() const { return extent_; }

 private:
  int x0_, y0_, x1_, y1_;
  int aspx_, aspy_;
  int dx_ = 0;
  int dy_ = 0;
  int d_ = 1;
  int reference_row_ = 0;
  int extent_ = 0;
};

// The write percentage of the fading copy at position m of extent g: the
// opacity falls from M at m = 0 to 0 at m = g, M being 255, or 255 x (100 -
// transparency) / 100 when the move mode is XPARENT; o = dithered(M x m /
// g); 100 - o x 100 / 255 (rounded), minus the transparency when XPARENT,
// within 0 to 100.
int fade_percentage(int m, int g, bool transparent_mode, int transparency, bool dither, std::uint16_t& state);

// The ring of the concentric shapes a pixel at (dx, dy) from the centre of
// an ellipse of semi-axes a and b lies on: its semi-axis t along the larger
// axis, R = max(a, b) on the ellipse itself, so the pixel is inside when
// t <= R. Semi-axes below 1 count as 1.
int ellipse_ring(int dx, int dy, int a, int b);

// The write percentage of the elliptical fade at ring t of R: `full` inside
// R x p / 100, then down in a straight line to 0 at R, dithered; within 0
// to 100.
int elliptical_percentage(int t, int r_max, int p, int full, bool dither, std::uint16_t& state);

// One pixel of `from` at (fx, fy) written to the destination image at (x,
// y) through the pipeline with the given write percentage: the pipeline
// must have been set for the fading copy (fade_preparation).
void fading_write(Pixels& pixels, Image& from, int fx, int fy, int x, int y, int percent);

// The pipeline of the fading writes: the current mask mode and the
// transparent blend over 100, the current colour as the write colour, the
// test colour as the reference and the background as the transparent
// colour. A source pixel of the background colour is passed over unless
// the move mode is BLOCK, when it is blended like any other.
void fade_preparation(Context& ctx);

}  // namespace pictra
