// The choke: a contour's edges moved parallel to themselves by a distance,
// inward (a choke, positive distances) or outward (a spread, negative).
//
// All geometry is worked in 64-bit integers in aspect-corrected units: x is
// taken as x * aspy / aspx, so that a distance d moves a horizontal edge d
// rows and a vertical one aspect(d) columns, each looking as far. Inward is
// the side the interior lies on by the even-odd rule: the contour's own
// side by its orientation, turned round when the contour lies inside an odd
// number of the polygon's other contours (a hole).
//
// Steps, for a contour of at least 2 distinct points (consecutive repeats
// and a closing repeat of the first point are taken out first; a closed
// contour comes back closed the same way):
//   1. Each edge is moved by d along its inward normal. Consecutive moved
//      edges meet where their lines cross; where they are parallel, or
//      where the crossing lies more than 4 |d| from the old vertex (a
//      sharp corner or an edge turning back), the vertex is bevelled: the
//      two moved ends are both kept. Open contours take their end points
//      moved along the end edges' normals.
//   2. Loops: where two moved edges that are not neighbours cross (the
//      segment intersection, with a tolerance of 2 pixels), the contour is
//      cut at the crossing into two parts; the part whose area turns the
//      other way from the whole (a loop the offset turned inside out) is
//      cut out, or, when both turn the same way, the smaller. Repeated
//      until no such crossing is left.
//   3. Spikes: a point where the contour turns back (the steps in and out
//      point opposite ways) and that lies within the tolerance of the line
//      through its neighbours is removed, until none is left.
//   4. Smoothing: of consecutive points closer than 1 pixel in x and y the
//      second is dropped.
// A distance of 0 gives the contour back as it was.
#pragma once

#include <cstdint>
#include <vector>

namespace pictra {

struct ChokePoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const ChokePoint&, const ChokePoint&) = default;
};

struct ChokeParams {
  int distance = 0;      // outline units; > 0 inward
  int aspx = 17;
  int aspy = 20;
  int pixel_units = 1;   // outline units per pixel (scaled / scalen), at least 1
};

// The intersection of the segments a-b and c-d, each allowed to reach
// `tolerance` beyond its ends: false for parallel segments. Everything in
// 64 bits; the point is rounded to the nearest unit.
bool segment_intersection(ChokePoint a, ChokePoint b, ChokePoint c, ChokePoint d, std::int64_t tolerance,
                          ChokePoint& at);

// One contour of a polygon choked. `others` are the polygon's other
// contours (for the hole test); `closed` says whether the contour is.
std::vector<ChokePoint> choke_contour(const std::vector<ChokePoint>& contour, bool closed,
                                      const std::vector<std::vector<ChokePoint>>& others, const ChokeParams& params);

}  // namespace pictra
