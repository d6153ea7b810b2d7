// The shape tools: each runs one shape entry and draws the figure on the
// picture in the current colour, through the artist's mask mode, draw mode
// and transparency (the painting preparation).
//
// Outlines are stroked with a round pen of radius line size - 1 (radius 0
// a single pixel). A whole figure's stroke is gathered first, as the union
// of its discs row by row, and each pixel of it is painted once: an
// exclusive-or or transparent outline is as even as a NORMAL one, also
// where the discs of neighbouring points, the segments of a polyline or
// the nested rectangles of `box` overlap.
//
// The shape line size is 1-8 and starts at 1 in every run (the settings
// have no value for it); `shpsiz` sets it. While the outline tools and
// `shpsiz` run, the pen readout of the status line shows it under the
// label "~qshapea"; the readout is put back when the tool ends, also when
// it is left by an escape.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "shapes/point.hpp"

namespace pictra {

class Context;
class Pixels;

struct ShapeToolState {
  int line_size = 1;  // 1-8
  // The tool polygon's points (a copy: the entered polygon is not owned)
  // and the generation of the entered polygon they came from; curve shapes
  // leave it holding no entered polygon.
  std::vector<Point> tool_points;
  bool holds_entered = false;
  std::uint64_t generation = 0;
};

// A stroke being gathered: the rows' intervals of every disc (or pixel)
// added, painted merged, each pixel once.
class StrokeUnion {
 public:
  StrokeUnion(int radius, int aspx, int aspy);
  // The pen's disc at (x, y).
  void dab(int x, int y);
  // Discs at every point of the Bresenham line from (x1, y1) to (x2, y2).
  void line(int x1, int y1, int x2, int y2);
  // Columns x1 .. x2 of row y (no disc).
  void span(int x1, int y, int x2);
  // The merged intervals of each row, bottom row first.
  std::vector<std::pair<int, std::pair<int, int>>> spans() const;
  // Paints every merged interval on the pixels' target.
  void paint(Pixels& px) const;

 private:
  std::vector<int> widths_;
  std::map<int, std::vector<std::pair<int, int>>> rows_;
};

// A polyline through the points into the stroke: a dab at the first, then
// a line to each next one, and the closing segment when closed (more than
// one point).
void stroke_polyline(StrokeUnion& stroke, const std::vector<Point>& points, bool closed);

// The box frame of `box` with line size n: the rectangle outline of
// (x1, y1)-(x2, y2) and those grown and shrunk by 1 .. n - 1 on every
// side (a shrunk one that has turned inside out is left out).
void stroke_box_frame(StrokeUnion& stroke, int x1, int y1, int x2, int y2, int line_size);

// The tools (the `_shapes` table, shapes/shape_tools.cpp).
void box_tool(Context& ctx);
void square_tool(Context& ctx);
void filcir_tool(Context& ctx);
void circle_tool(Context& ctx);
void ellips_tool(Context& ctx);
void felips_tool(Context& ctx);
void plylne_tool(Context& ctx);
void plygon_tool(Context& ctx);
void antiply_tool(Context& ctx);
void hantply_tool(Context& ctx);
void shpsiz_tool(Context& ctx);
void arc_tool(Context& ctx);
void curve_tool(Context& ctx);
void plyshp_tool(Context& ctx);
void antshp_tool(Context& ctx);
// Stores the tool polygon in a vector file when it holds the polygon
// entered last ("~polsava" otherwise): the file selector, then for an
// existing file "~okdes" (write over it) or else "~polsavc" (add to its
// end, the old records copied first); the file is written beside its
// target and put in place only when complete ("~polsavb" when it cannot
// be). Written as is, the picture's size with it.
void plyvec_tool(Context& ctx);

}  // namespace pictra
