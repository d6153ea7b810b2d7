// The coverage-mask renderer of outline polygons: the edge walk, the mask
// with its anti-aliased edges, the composite onto the picture, the outline
// strokes, and the renderers of one outline and of an outline list.
//
// Where a point lies. A point of an outline, once scaled and translated,
// is a position in 1/256 pixel (a sub-pixel point). The integer position
// (X, Y) is the centre of pixel (X, Y): the pixel covers X - 1/2 .. X + 1/2
// and Y - 1/2 .. Y + 1/2, so a point lies in the pixel it rounds to. Rows
// count upward (row 0 at the bottom), so "right of the direction of travel"
// is the side (dy, -dx) of a direction (dx, dy).
//
// Coverage. Each pixel of the mask holds 0 (outside) to 128 (inside). The
// coverage the edge walk gives a pixel is the part of the pixel lying right
// of the edge's line, in 128ths; the mask renderer turns it round (128 - c)
// for a contour whose inside lies on its left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/store.hpp"
#include "outline/records.hpp"

namespace pictra {

class Context;
class Pixels;

// ---- The look settings ----

namespace outline_mode {
inline constexpr int kOff = 0;
inline constexpr int kThin = 1;
inline constexpr int kThick = 2;
inline constexpr int kLineTool = 3;
}  // namespace outline_mode
namespace interior_mode {
inline constexpr int kOff = 0;
inline constexpr int kColour = 1;
inline constexpr int kTexture = 2;
inline constexpr int kBuffer = 3;
}  // namespace interior_mode

struct PolyLook {
  int outline_mode = outline_mode::kOff;
  int interior_mode = interior_mode::kColour;
  int shadow = 0;
  int shadow_x = 0;  // pixels
  int shadow_y = 0;
  int aliasing = 1;
  int interior_modes = 4;  // how many interior modes the panel offers
  friend bool operator==(const PolyLook&, const PolyLook&) = default;
};

// One pass's polygon as vector capture hands it on: the contours placed on
// the picture (the shadow's moved by its offset) and the pass's colour.
struct CapturedPolygon {
  int pass = 0;  // 1 the shadow pass, 2 the main pass
  std::uint32_t colour = 0;
  std::vector<std::vector<std::pair<int, int>>> contours;
};
using CaptureSink = std::function<void(const CapturedPolygon&)>;

struct OutlineRenderState {
  PolyLook look;
  // While set, the passes draw nothing and hand their polygons here.
  CaptureSink capture;
  // The panel's value names, taken from the message texts at first use.
  bool labels_loaded = false;
  std::vector<std::string> on_off;     // off, on
  std::vector<std::string> interiors;  // off, colour, texture, buffer
  std::vector<std::string> outlines;   // off, thin, thick, line tool
};

// The look a new record takes: the settings and the current colours.
LookDefaults current_look_defaults(Context& ctx);

// ---- The edge walk ----

struct SubPoint {
  std::int32_t x = 0;  // 1/256 pixel
  std::int32_t y = 0;
  friend bool operator==(const SubPoint&, const SubPoint&) = default;
};
constexpr int kSubPixel = 256;
constexpr std::int32_t pixel_of(std::int32_t v) { return (v + kSubPixel / 2) >> 8; }

// A point of the polygon on the picture, moved by (dx, dy) pixels.
SubPoint place_point(const PolygonHeader& header, int x, int y, int dx = 0, int dy = 0);

// What the walk tells the plot function about each pixel.
struct WalkStep {
  int x = 0;
  int y = 0;
  int sx = 1;             // the step signs of the walk
  int sy = 1;
  bool x_major = true;
  bool double_step = false;  // the second pixel of a change of the minor coordinate
  bool vertex = false;       // the edge's first pixel, shared with the edge before
  int coverage = 0;          // 0-128, with anti-aliasing
};

struct WalkOptions {
  bool anti_alias = false;
  // The direction of the edge before, for the vertex pixel. An open
  // contour's first edge has none; an edge said to have one whose
  // direction is (0, 0) is an inconsistency (the diagnostic says so, and
  // the pixel is taken by its own edge).
  bool has_incoming = false;
  SubPoint incoming{};
  // The last pixel is the next edge's first; leave it to that edge.
  bool skip_last = false;
  // Called for an inconsistency the walk goes on from.
  std::function<void(const char*)> diagnostic;
};

// Walks one edge from a to b pixel by pixel (every pixel the edge passes,
// the minor coordinate changing by one at a time), calling plot(WalkStep).
// Nothing when both ends lie in one pixel. The vertex table: the edge's
// first pixel holds the corner of the edge before (direction `incoming`)
// and this one, and its coverage is the part of the pixel right of both:
//
//   turn of incoming -> this edge   the pixel's part right of travel
//   right turn (cross < 0)          right of both lines (intersection)
//   left turn (cross > 0)           right of either line (union)
//   straight on (cross 0, dot > 0)  right of the line
//   turning back (cross 0, dot < 0) nothing (0)
//   no edge before (open start)     right of this edge's line
//
// so a vertex between two edges of a straight-running contour gets what a
// single edge would give it, and coverages stay within 0-128.
void walk_edge(SubPoint a, SubPoint b, const WalkOptions& options, const std::function<void(const WalkStep&)>& plot);

// The part of pixel (px, py) right of the line through a in direction d, in
// 128ths.
int right_coverage(int px, int py, SubPoint a, SubPoint d);

// ---- The coverage mask ----

class CoverageMask {
 public:
  // Builds the mask of the polygon moved by (dx, dy) pixels, for a
  // picture of width x height. False, with no mask allocated, when the
  // outline lies off the picture or the memory is not there.
  bool build(ImageStore& store, const PolygonHeader& header, int width, int height, bool aliasing, int dx = 0,
             int dy = 0, const std::function<void(const char*)>& diagnostic = {});
  void release() { image_.reset(); }
  bool built() const { return static_cast<bool>(image_); }

  // The picture position of mask pixel (0, 0).
  int origin_x() const { return origin_x_; }
  int origin_y() const { return origin_y_; }
  int width() const { return image_ ? image_->width : 0; }
  int height() const { return image_ ? image_->height : 0; }
  // Mask pixel (x, y), mask coordinates.
  int at(int x, int y) const;
  // Mask row y into `out` (one locate).
  void copy_row(int y, std::vector<std::uint32_t>& out) const;
  // The sum of the coverages.
  std::int64_t sum() const;

 private:
  std::uint32_t* pixel(int x, int y) const { return image_->locate(x, y); }
  ImageHandle image_;
  int origin_x_ = 0;
  int origin_y_ = 0;
};

// The blend of a partly covered pixel, per channel:
// g x src / 128 + (128 - g) x dst / 128, each term rounded down.
std::uint32_t coverage_blend(int g, std::uint32_t src, std::uint32_t dst);

// The composite: how covered runs and partly covered pixels reach the
// picture. `span` draws a run of full pixels (x1 .. x2 on row y); `source`
// gives the interior's pixel at a position for the blend.
struct CompositeFunctions {
  std::function<void(int x1, int y, int x2)> span;
  std::function<std::uint32_t(int x, int y)> source;
};
// Puts the mask on the picture through `pixels` (its target and pipeline).
void composite_mask(const CoverageMask& mask, Pixels& pixels, const CompositeFunctions& f);

// ---- The outline strokes ----

// The THIN weights of a pixel of coverage c: the pixel's and its
// neighbour's, in 128ths.
struct ThinWeights {
  int pixel;
  int neighbour;
};
ThinWeights thin_weights(int c);

// ---- The renderers (they use the look settings and the current colours) ----

// passes: bit 0 the shadow pass, bit 1 the main pass.
void render_outline(Context& ctx, const PolygonHeader& header, int passes);
// The shadows of every entry, then every entry; the settings and colours
// are put back afterwards, also when an escape unwinds through it.
void render_outline_list(Context& ctx, const ListNode* list);
// The inside in the polygon's own colour, no stroke, no shadow.
void fill_in_own_colour(Context& ctx, const PolygonHeader& header);
// "~polys" or "~polyt" when the interior's source is missing, and the
// interior becomes COLOR.
void check_interior_source(Context& ctx);

}  // namespace pictra
