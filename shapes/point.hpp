// A picture position, for the figures and the kernels that trace them.
#pragma once

namespace pictra {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace pictra
