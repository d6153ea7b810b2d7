// Straight lines: Bresenham's walk with an action at every point, the same
// walk grouped into horizontal runs, and the lines the pens draw with them.
//
// The walk visits every point of the line once, from the start to the end,
// both ends included; the end points are exact whatever the direction. A
// line drawn from A to B and again from A to B covers the same pixels, which
// the exclusive-or rubber bands rely on (B to A may differ by a pixel at the
// ties).
#pragma once

#include <cstdlib>

namespace pictra {

class Pixels;

// point(x, y) for every point of the line.
template <class Point>
void for_each_line_point(int x1, int y1, int x2, int y2, Point&& point) {
  const int dx = std::abs(x2 - x1);
  const int dy = std::abs(y2 - y1);
  const int sx = x2 < x1 ? -1 : 1;
  const int sy = y2 < y1 ? -1 : 1;
  int x = x1;
  int y = y1;
  if (dx >= dy) {
    int e = 2 * dy - dx;
    for (int i = 0; i <= dx; ++i) {
      point(x, y);
      if (e > 0) {
        y += sy;
        e -= 2 * dx;
      }
      e += 2 * dy;
      x += sx;
    }
  } else {
    int e = 2 * dx - dy;
    for (int i = 0; i <= dy; ++i) {
      point(x, y);
      if (e > 0) {
        x += sx;
        e -= 2 * dy;
      }
      e += 2 * dx;
      y += sy;
    }
  }
}

// The same points as runs: run(xa, xb, y) covers columns xa .. xb of row y
// (xa the end nearer the line's start, so xa > xb on a line drawn leftward).
// A line that runs mostly along x gives one run per row it crosses; a
// steeper one gives single points.
template <class Run>
void for_each_line_run(int x1, int y1, int x2, int y2, Run&& run) {
  bool open = false;
  int run_x = 0;
  int last_x = 0;
  int run_y = 0;
  for_each_line_point(x1, y1, x2, y2, [&](int x, int y) {
    if (open && y == run_y) {
      last_x = x;
      return;
    }
    if (open) run(run_x, last_x, run_y);
    open = true;
    run_x = last_x = x;
    run_y = y;
  });
  if (open) run(run_x, last_x, run_y);
}

// A line with the disc pen of the given radius, through the pipeline: at
// radius 0 the line's own pixels (runs as spans), above it the disc of that
// radius at every point of the line. The discs are merged into one span per
// row before anything is painted, so every pixel of the line is painted
// once, whatever the draw mode (an exclusive-or or transparent line looks
// as it does in NORMAL, not darker where the discs overlap).
void draw_line(Pixels& px, int x1, int y1, int x2, int y2, int radius);

}  // namespace pictra
