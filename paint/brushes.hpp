// The kernels of the brushes and paint media: the disc visit and the disc
// copy the brushes share, the chalk's grain, the airbrush's density
// images, the colour-cycling walk along the colour run, the colour mix's
// blend table and the images of a symmetry dab. docs/brushes.md has the
// choices behind them.
//
// The aspect numbers. The disc visit and the disc copy both read the pixel
// state's aspect ratio aspx : aspy (17 : 20 at start), halved together
// while either is 128 or more, as the pens' discs do (paint/disc.hpp): with
// 17 : 20 the trace is the one of the brushes, A = 20, B = 14 and
// X = scale(r, 17, 20) columns on the centre row.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "paint/disc.hpp"
#include "shapes/point.hpp"

namespace pictra {

struct Image;
class Pixels;

// ---- The disc visit ----

// Calls action(px, py) once for every point of the filled disc of vertical
// radius r at (x, y), aspect-corrected: the rows from the centre outward,
// the row y + k before the row y - k, each from left to right. Radius 0 is
// (x, y) alone; radius 1 the centre row x - 1 .. x + 1 and the points above
// and below the centre (with 17 : 20).
template <class Action>
void disc_visit(int x, int y, int r, int aspx, int aspy, Action&& action) {
  for_each_disc_row(disc_half_widths(r, aspx, aspy), [&](int dy, int w) {
    for (int c = x - w; c <= x + w; ++c) action(c, y + dy);
  });
}

// ---- The disc copy ----

// The disc in the source image that the disc copy lays.
struct DiscSource {
  int x = 0;
  int y = 0;
  int r = 0;
};

// Copies the source disc (from the pixel state's source image) into the
// destination image centred at (dx, dy): one copy span per row, over
// exactly the rows and columns of the disc visit of the same radius, each
// row once, in the visit's order; so clipping, the mirror flag and the
// copy form of the pipeline apply. The copy parameters are left as the
// last row set them.
void disc_copy(Pixels& px, const DiscSource& source, int dx, int dy);

// ---- Chalk ----

constexpr int kGrainSize = 20;
constexpr int kGrainPixels = kGrainSize * kGrainSize;

// Where the grain pixel of picture point (x, y) is in a grain of w x h
// tiled over the picture (row-major from the grain's row 0): wrapped by a
// true modulo, so points left of or below the picture find a pixel too.
// Asserts the index lies in the grain.
int grain_index(int x, int y, int w, int h);

// The 20 x 20 grain from a source of random bytes: every pixel (r, 255 - r,
// 0) with r = c x 255 >> 8 for a random c; then in every row one random
// pixel full red and another black.
template <class Random>
std::vector<std::uint32_t> make_chalk_grain(Random&& random_byte);

// The threshold of pressure p (0-31): ((p x 253) >> 5) + 1, 1-246.
int chalk_threshold(int pressure);
// Whether a grain pixel lets the chalk paint at the threshold: 255 - red
// is below it.
bool chalk_paints(std::uint32_t grain_pixel, int threshold);

// ---- The airbrush ----

constexpr int kAirbrushSteps = 16;
constexpr int kAirbrushWidth = 62;
constexpr int kAirbrushHeight = 42;
constexpr int kAirbrushPixels = kAirbrushWidth * kAirbrushHeight;

// Where a density image of radius r puts its centre: row r, column the
// wider of r and the aspect-corrected radius, so that the mirrored columns
// stay in the image. The aspect-corrected radius is held at 30 columns.
struct AirbrushGeometry {
  int r = 0;        // rows
  int columns = 0;  // the aspect-corrected radius r'
  int centre_x = 0;
  int centre_y = 0;
};
AirbrushGeometry airbrush_geometry(int r, int aspx, int aspy);

// The image index of a pressure (0-31): pressure / 2. Its pressure step is
// i = 2 x index + 1, so step 0 is all zero and the top step peaks at 255.
int airbrush_index(int pressure);
int airbrush_peak(int index);  // scale(255, i^2, 961)

// Builds the density image of one index (62 x 42, row-major from row 0,
// density in the blue byte) for radius r (size - 1): cleared to black, the
// quadratic fall-off at the four mirrored positions around the centre, then
// each row smoothed left to right over the offsets 1 .. (the wider radius)
// - 1 by the mean of the previous, the current and the next pixel.
void build_airbrush_density(std::span<std::uint32_t, kAirbrushPixels> image, int r, int aspx, int aspy,
                            int index);
// The same density disc with a peak density of its own (0-255), for the
// effect airbrush, whose strength is the peak.
void build_density_disc(std::span<std::uint32_t, kAirbrushPixels> image, int r, int aspx, int aspy, int peak);

// ---- The colour-cycling brush ----

// Where the walk along the run stands: between key colours `key` and
// key + 1, `step` of the segment's steps taken.
struct CycleWalk {
  int key = 0;
  int step = 0;
};
// The number of steps between two key colours: the largest component
// difference, at least one (equal neighbours still give their colour once).
int cycle_steps(std::uint32_t a, std::uint32_t b);
// The colour at the walk's position, and the walk moved on one step; after
// the last key colour the walk starts again at the first. An empty run
// gives black; a run of one colour always that colour.
std::uint32_t next_cycle_colour(std::span<const std::uint32_t> run, CycleWalk& walk);

// ---- The colour mix ----

// The mix value kept: scale(value, 255, 50) for a value of 1-50.
int mix_level(int value);
// The blends from the second colour (first entry) to the current colour
// (last entry), `entries` of them (at least 2).
std::vector<std::uint32_t> mix_table(std::uint32_t second, std::uint32_t current, int entries);

// ---- Symmetry ----

// The symmetry type the mirrors give.
struct Mirrors {
  bool vertical = false;    // the box's vertical middle line
  bool horizontal = false;  // its horizontal middle line
  bool rising = false;      // the diagonal (x1, y1)-(x2, y2)
  bool falling = false;     // the diagonal (x1, y2)-(x2, y1)
};
int symmetry_type(const Mirrors& m);
// The points a dab at (x, y) is painted at for a type, the pen's own first;
// types outside 0-7 count as 0.
std::vector<Point> symmetry_images(int type, int cx, int cy, int x, int y);

// ---- Template definitions ----

template <class Random>
std::vector<std::uint32_t> make_chalk_grain(Random&& random_byte) {
  std::vector<std::uint32_t> grain(kGrainPixels);
  for (std::uint32_t& pixel : grain) {
    const std::uint32_t red = (static_cast<std::uint32_t>(random_byte()) * 255) >> 8;
    pixel = (red << 16) | ((255 - red) << 8);
  }
  for (int y = 0; y < kGrainSize; ++y) {
    grain[static_cast<std::size_t>(y * kGrainSize + random_byte() % kGrainSize)] = 0x00FF0000;
    grain[static_cast<std::size_t>(y * kGrainSize + random_byte() % kGrainSize)] = 0x00000000;
  }
  return grain;
}

}  // namespace pictra
