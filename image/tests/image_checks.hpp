// Pixel checks shared by the image tests.
#pragma once

#include <cstdint>
#include <string>

#include "image/image.hpp"

namespace pictra::testing {

// The first pixel of the image that is not what `want(x, y)` gives, as
// text; empty when all are.
template <class Want>
std::string first_difference(Image& image, Want want) {
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* row = image.locate(0, y);
    for (int x = 0; x < image.width; ++x) {
      if (row[x] != want(x, y)) return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  return {};
}

}  // namespace pictra::testing
