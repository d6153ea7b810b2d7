// A test polygon as a FreeType outline: its points on pixel centres in
// 26.6 units, all on the curve, filled even-odd. Only the FreeType test and
// the outline benchmark link FreeType; the program never does.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <vector>

#include "outline/tests/polygons.hpp"

namespace pictra::testing_polygons {

class FtOutline {
 public:
  explicit FtOutline(const Polygon& polygon) {
    for (const auto& contour : polygon.contours()) {
      for (const auto& [x, y] : contour) {
        points_.push_back({x * 64 + 32, y * 64 + 32});
        tags_.push_back(FT_CURVE_TAG_ON);
      }
      ends_.push_back(static_cast<short>(points_.size() - 1));
    }
    outline_.n_contours = static_cast<short>(ends_.size());
    outline_.n_points = static_cast<short>(points_.size());
    outline_.points = points_.data();
    outline_.tags = tags_.data();
    outline_.contours = ends_.data();
    outline_.flags = FT_OUTLINE_EVEN_ODD_FILL;
  }
  FtOutline(const FtOutline&) = delete;
  FtOutline& operator=(const FtOutline&) = delete;

  FT_Outline* get() { return &outline_; }

 private:
  std::vector<FT_Vector> points_;
  std::vector<char> tags_;
  std::vector<short> ends_;
  FT_Outline outline_{};
};

}  // namespace pictra::testing_polygons
