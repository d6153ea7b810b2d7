// A run with the board's screen as the picture, for the tests of the pens,
// lines and discs: pixels are read straight from the frame memory.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "core/context.hpp"
#include "display/pixels.hpp"
#include "paint/pipeline.hpp"
#include "platform/platform.hpp"

namespace pictra::testing {

using Point = std::pair<int, int>;  // (x, y)
using PointSet = std::set<Point>;

// Counts the visits of every pixel: the operation adds 1 to it.
inline std::uint32_t add_one(const PipelineParams&, std::uint32_t o) { return o + 1; }

struct Machine {
  platform::Platform platform;
  Context ctx{platform, {}};
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = ctx.get<Pipeline>();

  std::uint32_t& at(int x, int y) { return platform.board->memory()[y * kScreenWidth + x]; }

  void clear(std::uint32_t colour = 0) {
    for (int y = 0; y < px.screen.height; ++y) {
      for (int x = 0; x < px.screen.width; ++x) at(x, y) = colour;
    }
  }

  void count_visits() { pipe.set_pipeline(test_code::kAlways, op_code::kCustom, CustomOperation{&add_one, nullptr}); }

  void paint_normal(std::uint32_t colour) {
    pipe.set_pipeline(test_code::kAlways, op_code::kStore);
    pipe.set_write_colour(colour);
  }

  // Every pixel that is not `background`.
  PointSet changed(std::uint32_t background = 0) {
    PointSet set;
    for (int y = 0; y < px.screen.height; ++y) {
      for (int x = 0; x < px.screen.width; ++x) {
        if (at(x, y) != background) set.insert({x, y});
      }
    }
    return set;
  }

  // The largest visit count on the picture (after count_visits on a clear one).
  std::uint32_t most_visits() {
    std::uint32_t most = 0;
    for (int y = 0; y < px.screen.height; ++y) {
      for (int x = 0; x < px.screen.width; ++x) most = std::max(most, at(x, y));
    }
    return most;
  }
};

}  // namespace pictra::testing
