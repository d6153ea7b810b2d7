// The scanline polygon filler: an edge table of the polygon's edges, walked
// row by row, that hands the pixels each edge crosses to an edge pixel
// function (with the part of the pixel on the inside) and the runs between
// a pair of edges to a span function. Points lie as for the coverage mask
// (outline/render.hpp): integer positions are pixel centres.
//
// A row y is filled where the even-odd rule puts its centre line inside;
// the edges active on a row are those whose extent holds the row's centre.
#pragma once

#include <cstdint>
#include <functional>

#include "outline/records.hpp"

namespace pictra {

class Context;

// One edge of the table, oriented upward (from its lower end), in 1/256
// pixel.
struct FillEdge {
  std::int32_t x = 0;      // the lower end
  std::int32_t y = 0;
  std::int32_t x_end = 0;  // the upper end
  std::int32_t y_end = 0;
  int direction = 1;       // +1 when x grows upward, -1 otherwise
  std::int32_t dx = 0;     // |x_end - x|
  std::int32_t dy = 0;     // y_end - y, positive
};

struct ScanlineFunctions {
  // (x, y, coverage numerator, coverage denominator): the part of pixel
  // (x, y) on the inside of the edge crossing it.
  std::function<void(int x, int y, int numerator, int denominator)> edge_pixel;
  // x1 .. x2 of row y, wholly inside.
  std::function<void(int x1, int y, int x2)> span;
  // An edge left without a partner on a row (only a polygon whose data is
  // wrong can have one); the rest of the row is skipped.
  std::function<void()> odd_edges;
};

// Fills the polygon (every contour closed by an edge from its last point
// to its first) with the edge table.
void scanline_fill(const PolygonHeader& header, const ScanlineFunctions& f);

// The anti-aliased edge pixel's weight out of 100 for a coverage
// numerator / denominator t: 100 t (2 - t), by the scaled product.
int smooth_edge_weight(int numerator, int denominator);

// The edge pixel functions of the polygon tools, through the pipeline the
// caller loaded (its mask mode kept): the plain pixel, and the smooth
// one, a transparent blend of the write colour with smooth_edge_weight,
// the spans then written with the plain store.
ScanlineFunctions plain_fill_functions(Context& ctx);
ScanlineFunctions smooth_fill_functions(Context& ctx);

}  // namespace pictra
