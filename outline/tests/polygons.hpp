// Test polygons for the renderers: a polygon header built from lists of
// points (outline units are pixels, scale 1), the stars and rings the tests
// and the benchmark draw, and the even-odd area measured independently of
// the renderers (by integrating the inside length of many rows).
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "outline/records.hpp"

namespace pictra::testing_polygons {

using Points = std::vector<std::pair<int, int>>;

class Polygon {
 public:
  explicit Polygon(const std::vector<Points>& contours, int scalen = 1, int scaled = 1)
      : store_(std::make_unique<RecordStore>()), contours_(contours) {
    header_ = store_->new_polygon(0xFFFFFF);
    header_->scalen = static_cast<std::int16_t>(scalen);
    header_->scaled = static_cast<std::int16_t>(scaled);
    for (const Points& pts : contours) {
      Contour* c = store_->new_contour(*header_);
      for (const auto& [x, y] : pts) store_->append_point(*c, x, y);
    }
  }
  Polygon(Polygon&& other) noexcept = default;
  ~Polygon() {
    if (store_) store_->free_polygon(header_);
  }

  PolygonHeader& header() { return *header_; }
  const std::vector<Points>& contours() const { return contours_; }

  // The even-odd area in pixels (scale 1).
  double even_odd_area() const {
    double lo = 1e9, hi = -1e9;
    for (const Points& pts : contours_) {
      for (const auto& p : pts) {
        lo = std::min(lo, double(p.second));
        hi = std::max(hi, double(p.second));
      }
    }
    const int rows = 40000;
    double area = 0;
    const double step = (hi - lo) / rows;
    for (int i = 0; i < rows; ++i) {
      const double y = lo + (i + 0.5) * step;
      std::vector<double> xs;
      for (const Points& pts : contours_) {
        for (std::size_t k = 0; k < pts.size(); ++k) {
          const auto [ax, ay] = pts[k];
          const auto [bx, by] = pts[(k + 1) % pts.size()];
          if ((ay <= y) != (by <= y)) xs.push_back(ax + (y - ay) * (bx - ax) / double(by - ay));
        }
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t k = 0; k + 1 < xs.size(); k += 2) area += (xs[k + 1] - xs[k]) * step;
    }
    return area;
  }

 private:
  std::unique_ptr<RecordStore> store_;
  PolygonHeader* header_ = nullptr;
  std::vector<Points> contours_;
};

// n points on a circle of radius r, every `step`-th joined: a self-crossing
// star for step > 1.
inline Points star_points(double cx, double cy, double r, int n, int step, double phase = 0.3) {
  Points pts;
  for (int k = 0; k < n; ++k) {
    const double a = phase + 2 * M_PI * k * step / n;
    pts.emplace_back(int(std::lround(cx + r * std::cos(a))), int(std::lround(cy + r * std::sin(a))));
  }
  return pts;
}

inline Polygon star(int cx, int cy, int r, int n, int step) { return Polygon({star_points(cx, cy, r, n, step)}); }

// A star of 2n points alternating between radius r and r / 2.5.
inline Points spiky_points(double cx, double cy, double r, int n) {
  Points pts;
  for (int k = 0; k < 2 * n; ++k) {
    const double a = 0.1 + M_PI * k / n;
    const double rr = k % 2 == 0 ? r : r / 2.5;
    pts.emplace_back(int(std::lround(cx + rr * std::cos(a))), int(std::lround(cy + rr * std::sin(a))));
  }
  return pts;
}

inline Points circle_points(double cx, double cy, double r, int n, bool reversed, double phase = 0.05) {
  Points pts;
  for (int k = 0; k < n; ++k) {
    const double a = phase + 2 * M_PI * (reversed ? n - k : k) / n;
    pts.emplace_back(int(std::lround(cx + r * std::cos(a))), int(std::lround(cy + r * std::sin(a))));
  }
  return pts;
}

inline Polygon ring(int cx, int cy, int outer, int inner, int n, bool inner_reversed) {
  return Polygon({circle_points(cx, cy, outer, n, false), circle_points(cx, cy, inner, n, inner_reversed)});
}

}  // namespace pictra::testing_polygons
