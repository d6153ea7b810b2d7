// The image transforms' kernels and shared dialogue: the direction code,
// chosen by dragging a line on the picture (the mirror direction of the
// reflection, the light of the emboss filters); line resampling, the
// two-pass box rescale, the integer enlarge, the mosaic and the bilinear
// turn of an area. The kernels work on pixel words in memory, row 0 first
// (the bottom row of the picture); the tools in transform_tools.cpp move
// pixels between the screen and them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pictra {

class Context;

// The code of a drag of dx columns and dy rows, dx already converted by the
// pixel aspect ratio: 1 rightwards, 4 leftwards, 2 upwards (dy > 0), 8
// downwards, 3 up and right, 6 up and left, 9 down and right, 12 down and
// left; 0 for a drag of |dx| + |dy| <= 9, which does not count. A drag is
// horizontal when 3 |dy| < |dx|, vertical when 3 |dx| < |dy|, else
// diagonal.
int direction_code(int dx, int dy);

// The direction picker: shows `prompt` (nothing in playback), waits for a
// press in the picture and shows a line from it to the pen in complement
// mode while the pen is held; on release the horizontal extent is
// converted by the aspect ratio (x aspy / aspx) and a drag too short for a
// code is dragged again. Recorded as " *rf %d " with the code; playback
// reads that tag, and any other tag or a number that is not a code is a
// script error.
int pick_direction(Context& ctx, std::string_view prompt);

// One of the codes direction_code gives (not 0).
bool is_direction_code(int code);
// What a code mirrors: each row left-right (1 and 4), the row order (2 and
// 8), or both (the diagonals).
struct MirrorFlags {
  bool rows = false;
  bool order = false;
};
MirrorFlags mirror_flags(int code);

// Line resampling of a line of s + 1 pixels into one of d + 1 (s, d >= 0
// being the extents): the shrink rule for s >= d, the stretch rule for
// s < d, channels apart, results with attribute byte 0. Always writes
// d + 1 pixels; a one-pixel source (s = 0) fills the line with its pixel.
std::vector<std::uint32_t> resample_line(std::span<const std::uint32_t> source, int d);

// The resampling of the warps (and of the outline remap): a line of m
// pixels into n (m, n >= 1), the shrink rule for n <= m with its sum
// started at n / 2, else the stretch rule started at -m. Writes exactly n
// pixels and copies a line of equal length unchanged: a shrink writes the
// mean of the pixels still pending at the end, a stretch the positions
// still pending as the last source pixel.
std::vector<std::uint32_t> remap_line(std::span<const std::uint32_t> source, int n);

// The box rescale: rows resampled from sw to dw pixels, then the columns
// of that from sh to dh. Pixels row by row, row 0 first.
std::vector<std::uint32_t> rescale(std::span<const std::uint32_t> source, int sw, int sh, int dw, int dh);

// The integer enlarge: every pixel of the w x h source as a kx x ky block.
std::vector<std::uint32_t> enlarge(std::span<const std::uint32_t> source, int w, int h, int kx, int ky);

// The mosaic: cells of cw x ch from pixel (0, 0) (cut at the far edges),
// each filled with the mean red, green and blue of its pixels (attribute
// byte 0). In place.
void mosaic(std::span<std::uint32_t> pixels, int w, int h, int cw, int ch);

// A turn of sine and cosine at scale 1000 (cosine 1000, sine 0: none);
// positive angles turn counter-clockwise.
struct Turn {
  int sine = 0;
  int cosine = 1000;
  bool none() const { return sine == 0 && cosine == 1000; }
};
// The sine and cosine of whole degrees at scale 1000.
Turn turn_of_degrees(int degrees);

// The area of a turn: w x h pixels with a one-pixel border of the
// background colour, (w + 2) x (h + 2) words row by row, and the centre in
// the area's own coordinates.
struct TurnSource {
  std::span<const std::uint32_t> pixels;
  int w = 0;
  int h = 0;
  int cx = 0;
  int cy = 0;
  std::uint32_t background = 0;
};
// The turned pixel at area position (x, y): the source point found by
// turning (x, y) back about the centre (horizontal distances converted by
// aspx : aspy before the turn and back after it), interpolated bilinearly
// from its four neighbours with scaled products, each channel clamped to
// 0-255. A point outside the bordered area gives the background colour.
std::uint32_t turned_pixel(const TurnSource& source, const Turn& turn, int x, int y, int aspx, int aspy);

}  // namespace pictra
