#include "outline/edge_tracer.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace pictra {

namespace {

// The eight steps, counter-clockwise from east with y up.
constexpr std::array<ChainPoint, 8> kSteps = {{{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};

int direction_of(int dx, int dy) {
  for (int d = 0; d < 8; ++d) {
    if (kSteps[d].x == dx && kSteps[d].y == dy) return d;
  }
  return 0;
}

int wrap(int d) { return ((d % 8) + 8) % 8; }

}  // namespace

EdgeTracer::EdgeTracer(RegionTest inside, int width, int height)
    : inside_(std::move(inside)), width_(width), height_(height) {}

bool EdgeTracer::in(int x, int y) const {
  return x >= 0 && y >= 0 && x < width_ && y < height_ && inside_(x, y);
}

ChainPoint EdgeTracer::neighbour(ChainPoint p, int d) { return {p.x + kSteps[d].x, p.y + kSteps[d].y}; }

bool EdgeTracer::advance(ChainPoint& at, int& back) const {
  for (int k = 1; k < 8; ++k) {
    const int d = wrap(back + turn_ * k);
    const ChainPoint q = neighbour(at, d);
    if (!in(q.x, q.y)) continue;
    // The neighbour scanned just before q is outside and touches q.
    const ChainPoint b = neighbour(at, wrap(d - turn_));
    back = direction_of(b.x - q.x, b.y - q.y);
    at = q;
    return true;
  }
  return false;
}

EdgeTracer::Status EdgeTracer::start(int x, int y, Seek seek, TraceDirection direction) {
  chain_.clear();
  closed_ = false;
  steps_ = 0;
  if (!in(x, y)) return Status::kNoStart;
  const int dx = seek == Seek::kLeft ? -1 : 1;
  // The row is walked to the edge; its length bounds the walk.
  while (in(x + dx, y)) x += dx;
  back_ = seek == Seek::kLeft ? 4 : 0;
  // Scanning from the outside neighbour towards the south (counter-
  // clockwise from the west, clockwise from the east) leaves downwards.
  const bool down = direction == TraceDirection::kDown;
  turn_ = (seek == Seek::kLeft) == down ? 1 : -1;
  at_ = {x, y};
  chain_.push_back(at_);
  if (!advance(at_, back_)) {
    closed_ = true;  // an isolated pixel
    return Status::kClosed;
  }
  ++steps_;
  first_step_ = at_;
  first_back_ = back_;
  chain_.push_back(at_);
  return Status::kBudget;
}

EdgeTracer::Status EdgeTracer::run(long budget) {
  if (chain_.empty()) return Status::kNoStart;
  for (long n = 0; !closed_ && n < budget; ++n) {
    ChainPoint next = at_;
    int back = back_;
    advance(next, back);  // a pixel reached by a step always has a neighbour
    ++steps_;
    if (next == first_step_ && back == first_back_) {
      // The first step again: the chain has come round. Its last pixel is
      // the first one, which the chain does not repeat.
      if (chain_.size() > 1 && chain_.back() == chain_.front()) chain_.pop_back();
      closed_ = true;
      break;
    }
    at_ = next;
    back_ = back;
    chain_.push_back(at_);
  }
  return closed_ ? Status::kClosed : Status::kBudget;
}

EdgeTracer::Status EdgeTracer::trace(int x, int y, Seek seek, TraceDirection direction, long budget) {
  const Status s = start(x, y, seek, direction);
  if (s != Status::kBudget) return s;
  return run(budget - steps_);
}

// ---- Simplification ----

namespace {

int step_direction(ChainPoint a, ChainPoint b) { return direction_of(b.x - a.x, b.y - a.y); }

bool adjacent(int a, int b) { return wrap(a - b) == 1 || wrap(b - a) == 1; }

// Whether the steps [from, to) form one straight digital line (the rule in
// the header).
bool straight(const std::vector<int>& steps, std::size_t from, std::size_t to) {
  const int a = steps[from];
  int b = -1;
  bool a_repeats = false;
  bool b_repeats = false;
  for (std::size_t i = from; i < to; ++i) {
    const int d = steps[i];
    if (d != a) {
      if (b < 0) b = d;
      if (d != b) return false;
    }
    if (i > from && steps[i - 1] == d) (d == a ? a_repeats : b_repeats) = true;
  }
  if (b < 0) return true;
  if (!adjacent(a, b) || (a_repeats && b_repeats)) return false;
  const int minor = a_repeats ? b : a;
  std::vector<int> runs;  // the major runs, first and last included
  int run = 0;
  int minors = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (steps[i] == minor) {
      runs.push_back(run);
      run = 0;
      ++minors;
    } else {
      ++run;
    }
  }
  runs.push_back(run);
  if (minors < 2) return false;
  int lo = runs[1];
  int hi = runs[1];
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    lo = std::min(lo, runs[i]);
    hi = std::max(hi, runs[i]);
  }
  if (hi - lo > 1) return false;
  return runs.front() <= hi && runs.back() <= hi;
}

}  // namespace

std::vector<ChainPoint> remove_straight_corners(std::vector<ChainPoint> points) {
  bool changed = true;
  while (changed && points.size() > 2) {
    changed = false;
    for (std::size_t i = 0; i < points.size() && points.size() > 2;) {
      const ChainPoint& p = points[(i + points.size() - 1) % points.size()];
      const ChainPoint& q = points[i];
      const ChainPoint& r = points[(i + 1) % points.size()];
      const long long ux = q.x - p.x, uy = q.y - p.y, vx = r.x - q.x, vy = r.y - q.y;
      if (ux * vy - uy * vx == 0 && ux * vx + uy * vy > 0) {
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      } else {
        ++i;
      }
    }
  }
  return points;
}

std::vector<ChainPoint> simplify_chain(const std::vector<ChainPoint>& chain) {
  if (chain.size() < 3) return chain;
  // The steps around the closed chain, the last one back to the first pixel.
  std::vector<int> steps;
  steps.reserve(chain.size());
  for (std::size_t i = 0; i < chain.size(); ++i) steps.push_back(step_direction(chain[i], chain[(i + 1) % chain.size()]));
  std::vector<ChainPoint> corners;
  std::size_t i = 0;
  while (i < steps.size()) {
    corners.push_back(chain[i]);
    std::size_t best = i + 1;
    const int a = steps[i];
    int b = -1;
    for (std::size_t j = i + 2; j <= steps.size(); ++j) {
      // A third direction, or a second that is not a neighbour of the
      // first, cannot become straight again by going on.
      const int d = steps[j - 1];
      if (d != a && d != b) {
        if (b >= 0 || !adjacent(a, d)) break;
        b = d;
      }
      if (straight(steps, i, j)) best = j;
    }
    i = best;
  }
  return remove_straight_corners(std::move(corners));
}

}  // namespace pictra
