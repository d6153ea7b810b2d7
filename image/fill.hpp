// The fill kernels: the scan-line flood fill with its explicit seed stack,
// the colour ramp that the gradients take their colours from, the gradient
// painters, the fading copy, and the fading kernels the cell tools share
// (the dither, the projection on a drawn direction, the fade percentage,
// the rings of the concentric shapes, the one-pixel fading write). The
// fill tools (image/fill_tools) and the cell tools call these; none of
// them asks the artist anything.
//
//   // A flood fill of the region of the seed's colour, through the pipeline
//   // as the caller set it (the write colour and the operation):
//   FloodFill fill;
//   fill.kind = FillKind::kSeedColour;
//   fill.seed = pixels.get_pixel(x, y);
//   fill.mask_mode = ...; fill.mask_reference = ...; fill.tolerance = ...;
//   fill.per_seed = [&] { if (esc_pressed(ctx)) escape(ctx); };
//   if (flood_fill(pixels, fill, x, y) == FillEnd::kNoMemory) show_and_wait(ctx, {"~mem"});
//
//   // The gradient colour at p of 0 ... L, from the current colour run:
//   Ramp ramp = context_ramp(ctx);      // or Ramp(colours, dither, state)
//   std::uint32_t c = ramp_colour(ramp, p, L);
//
//   // The fading copy of a saved area onto the target (a cell tool gives
//   // its own image as `saved`):
//   FadeCopy fade;  // destination, direction, aspect, modes, background
//   fade_copy_rows(pixels, saved, fade, dither, random_state, column_check);
//
// An escape thrown from a callback (per_seed, the column and row checks)
// passes out of every kernel, freeing what it holds; the pixels already
// written stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

namespace pictra {

class Context;
class Pixels;
struct Image;

// ---- Flood fill ----

enum class FillKind {
  kToColour = 0,    // everything up to pixels of the fill colour (all 32 bits)
  kSeedColour = 1,  // pixels of the seed's colour (the mask bit not compared)
  kUnmasked = 2,    // pixels whose mask bit is clear
};

struct FloodFill {
  FillKind kind = FillKind::kSeedColour;
  std::uint32_t seed = 0;         // kind 1: the colour the region has
  std::uint32_t fill_colour = 0;  // kind 0: the colour that bounds the region
  // The mask test every fillable pixel passes (the mask-mode codes of
  // paint/pipeline.hpp: NONE, STENCIL, WRITE, PROTECT), with its reference
  // colour and tolerance.
  int mask_mode = 2;
  std::uint32_t mask_reference = 0;
  int tolerance = 0;
  // Called once for every seed taken off the stack (the Escape check).
  std::function<void()> per_seed;
  // The most seeds the stack may hold at once; a push past it fails as a
  // push without memory does (tests use it to reach that path).
  std::size_t max_seeds = std::numeric_limits<std::size_t>::max();
};

enum class FillEnd { kDone, kNoMemory };

struct FillCounts {
  long seeds_popped = 0;
  long pixels_plotted = 0;
};

// Fills from (x, y) on the pixel state's target, plotting each pixel of
// the region once through the pipeline (put pixel). A pixel once plotted
// counts as not fillable, so the fill ends whatever the write colour does
// to the pixels. kNoMemory: a seed could not be pushed (or the map of
// plotted pixels could not be made); the stack is freed and the fill ends
// where it is.
FillEnd flood_fill(Pixels& pixels, const FloodFill& fill, int x, int y, FillCounts* counts = nullptr);

// The fillable test on one pixel value, without the plotted map (for the
// tools' seed checks).
bool fill_mask_passes(const FloodFill& fill, std::uint32_t v);

// ---- The colour ramp ----

// The colour at position p of a range 0 ... L, graded along a run of N
// colours C[0 ... N-1]. p is taken within 0 ... L; L <= 0 and N = 1 give
// C[0]; p = L gives exactly C[N-1]. Channel values are the exact
// interpolation rounded toward C[k] ... rounded up when the run rises, and
// the dither (when on) takes one off with the chance of the fraction, from
// the random byte generator. The two colours of a segment are read from
// the run only when the segment changes; no slot past C[N-1] is ever read.
class Ramp {
 public:
  // An empty `colours` gives black; callers make the default run first
  // (context_ramp does).
  Ramp(std::span<const std::uint32_t> colours, bool dither, std::uint16_t& random_state);

  std::uint32_t at(int p, int length);

  // How many run slots were read, and the highest slot read (-1: none).
  long fetches() const { return fetches_; }
  int highest_fetched() const { return highest_; }
  bool dither() const { return dither_; }

 private:
  std::uint32_t fetch(int k);

  std::span<const std::uint32_t> colours_;
  bool dither_;
  std::uint16_t& state_;
  int last_k_ = -1;
  std::uint32_t c0_ = 0;
  std::uint32_t c1_ = 0;
  long fetches_ = 0;
  int highest_ = -1;
};

// The ramp over the run of this run of the program (made the default run
// when empty), with the fill tools' dither flag and the run's random
// generator. The run must not change while the ramp is used.
Ramp context_ramp(Context& ctx);
// ramp.at(p, length), for the tools that think of it as an operation.
inline std::uint32_t ramp_colour(Ramp& ramp, int p, int length) { return ramp.at(p, length); }

// The fill tools' flags, from start to exit: `finset`'s repeat flag and
// the dither switch of the gradients and fades (on at start). The dithers
// draw from the run's random bytes (RandomState, paint/random.hpp).
struct FillState {
  int repeat = 0;
  bool dither = true;
};

// ---- Gradients ----

// Where a gradient puts its colours: plot(x, y, colour) writes one pixel,
// check() runs once per column (the Escape check). Pixels outside the
// picture are passed on too; the caller's plot clips.
struct GradientSink {
  std::function<void(int x, int y, std::uint32_t colour)> plot;
  std::function<void()> check;
};

// The directional gradient over the box (x0, y0)-(x1, y1), corners
// inclusive, along the line (ax, ay) -> (bx, by); aspx : aspy is the pixel
// aspect ratio (horizontal distances are counted in rows).
struct DirectionalGradient {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int ax = 0, ay = 0, bx = 0, by = 0;
  int aspx = 1, aspy = 1;
};
void paint_directional(const DirectionalGradient& g, Ramp& ramp, const GradientSink& sink);

// Where a pixel (i, j) of the box lies along the direction, 0 ... range:
// the directional gradient's and the fading copy's position.
struct Projection {
  int position = 0;
  int range = 0;
};
Projection project(const DirectionalGradient& g, int i, int j);

// The concentric gradient: every pixel of the ellipse about (cx, cy) with
// horizontal semi-axis a (columns) and vertical semi-axis b (rows) is
// painted once with ramp(t, R), R = max(a, b), t the larger semi-axis of
// the concentric ellipse it lies on (the centre 0, the outline R).
void paint_concentric(int cx, int cy, int a, int b, Ramp& ramp, const GradientSink& sink);

// The radial gradient in a box: each pixel of (x0, y0)-(x1, y1) gets
// ramp(t - dnear, dfar - dnear), t its distance from (cx, cy) in rows,
// dnear and dfar the distances to the box's nearest point and farthest
// corner.
struct RadialGradient {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int cx = 0, cy = 0;
  int aspx = 1, aspy = 1;
};
void paint_radial(const RadialGradient& g, Ramp& ramp, const GradientSink& sink);

// ---- The fading copy ----

// A saved area written back with an opacity that falls along a direction:
// the destination box is (x0, y0) and the saved image's size; the
// direction and aspect as for the directional gradient (the box corners
// are filled in from the destination). Move mode and transparency as the
// settings hold them; `background` is the colour a saved pixel is skipped
// for unless the move mode is BLOCK.
struct FadeCopy {
  int x0 = 0, y0 = 0;
  int mask_mode = 2;  // the mask test the pixels pass
  int ax = 0, ay = 0, bx = 0, by = 0;
  int aspx = 1, aspy = 1;
  int move_mode = 2;
  int transparency = 0;
  std::uint32_t background = 0;
};

// Writes every pixel of `saved` at (x0 + i, y0 + j), with the weight
// fade_percentage gives its position (FadeProjection), through the pixel
// state's pipeline, set here to (mask_mode, the transparent blend) with
// each pixel's percentage as its weight; the reference colour and the
// tolerance are the caller's (the copy preparation's). The pipeline is left
// so. column_check runs once per destination column.
void fade_copy_rows(Pixels& pixels, Image& saved, const FadeCopy& f, bool dither, std::uint16_t& random_state,
                    const std::function<void()>& column_check);

// ---- The fading kernels the cell tools share ----

// A quotient q with remainder r of a division by `range` (0 <= r < range),
// dithered: q + 1 when r exceeds (random byte x range) / 255, so that the
// fraction r / range is made up for about as often as it stands for. The
// random bytes are the program's generator's (paint/random.hpp).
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
