// The edge tracer: the boundary of a region of an image as a closed chain
// of 8-connected pixels, and the simplification of such a chain into the
// corners of a contour.
//
// The region is what a test says is inside; everything beyond the image
// is outside, so a region that reaches the picture's edge ends there. The
// tracer seeks, along the row of a start pixel in the region, the last
// region pixel before the edge (left or right of the start), and follows
// the boundary pixel by pixel (Moore neighbours, the outside kept on one
// side) until it comes back to its first step. The chain holds each
// boundary pixel as often as the boundary passes it (a one-pixel-wide
// spike is walked out and back) and does not repeat its first pixel at
// the end.
//
// The trace direction says which way the chain leaves its first pixel:
// DOWN goes towards row 0 from the seek edge (row 0 is the bottom row), UP
// towards the top. A trace is run in steps with a budget, so that a caller
// can stop or ask the artist after so many steps, and go on.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pictra {

struct ChainPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const ChainPoint&, const ChainPoint&) = default;
};

enum class Seek { kLeft, kRight };
enum class TraceDirection { kDown, kUp };

// Whether the pixel (x, y), inside the image, belongs to the region.
using RegionTest = std::function<bool(int x, int y)>;

class EdgeTracer {
 public:
  enum class Status {
    kClosed,   // the chain is complete
    kBudget,   // the step budget ran out; run() goes on from there
    kNoStart,  // the start pixel is not in the region
  };

  EdgeTracer(RegionTest inside, int width, int height);

  // Seeks the edge from (x, y) along its row and takes the first step.
  // kNoStart when (x, y) is outside the image or the region.
  Status start(int x, int y, Seek seek, TraceDirection direction);
  // Follows the boundary for at most `budget` more steps.
  Status run(long budget);
  // start() and run() until closed, with at most `budget` steps in all.
  Status trace(int x, int y, Seek seek, TraceDirection direction, long budget);

  const std::vector<ChainPoint>& chain() const { return chain_; }
  std::vector<ChainPoint> take_chain() { return std::move(chain_); }
  long steps() const { return steps_; }

 private:
  bool in(int x, int y) const;
  // The neighbour in direction d (0 east, counting counter-clockwise with
  // y up, 2 north) of p.
  static ChainPoint neighbour(ChainPoint p, int d);
  // The next boundary pixel after `at` whose outside neighbour lies in
  // direction `back`; updates both. False when `at` has no neighbour in
  // the region (an isolated pixel).
  bool advance(ChainPoint& at, int& back) const;

  RegionTest inside_;
  int width_;
  int height_;
  int turn_ = 1;  // +1 counter-clockwise scan, -1 clockwise
  std::vector<ChainPoint> chain_;
  ChainPoint at_;
  int back_ = 0;
  ChainPoint first_step_;
  int first_back_ = 0;
  bool closed_ = false;
  long steps_ = 0;
};

// The chain as the corners of a contour (closed: the last corner joins
// the first).
//
// Staircases: the chain is cut greedily into the longest runs of steps
// that are one straight digital line. A run is straight when it uses one
// step direction, or two directions 45 degrees apart of which one (the
// minor step) never comes twice in a row, occurs at least twice, and
// splits the other into runs whose lengths differ by at most one (the
// runs before the first and after the last minor step may be shorter,
// never longer than the longest run between). Each straight run becomes a
// segment from its first to its last pixel, so the stairs of a sloping
// edge become one diagonal while a single step on a flat edge (one minor
// step) stays a step.
//
// Then, around the closed contour, a corner is removed when it lies on
// the line of its neighbours and both steps point the same way (cross
// product 0, dot product above 0): a straight edge loses the corners
// inside it, while the tip of a one-pixel spike, whose neighbours
// coincide, stays.
std::vector<ChainPoint> simplify_chain(const std::vector<ChainPoint>& chain);

// The corner removal alone, around a closed list of points.
std::vector<ChainPoint> remove_straight_corners(std::vector<ChainPoint> points);

}  // namespace pictra
