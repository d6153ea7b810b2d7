// The flood fill of `finset` (kind 1 through the pipeline, the plotted map,
// the Escape check per seed) against a plain span fill with an explicit
// stack straight on a uint32_t array, on an empty 512 x 400 screen and on a
// maze (walls on even rows and columns, each cell opened to one
// neighbour). Each iteration restores the picture first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "display/pixels.hpp"
#include "image/fill.hpp"
#include "paint/pipeline.hpp"
#include "paint/random.hpp"
#include "platform/hardware.hpp"

namespace pictra {
namespace {

constexpr int kW = 512;
constexpr int kH = 400;
constexpr std::uint32_t kWall = 0x00FFFFFF;
constexpr std::uint32_t kPaint = 0x0000C000;

std::vector<std::uint32_t> picture(bool maze) {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(kW) * kH, 0);
  if (!maze) return p;
  std::uint16_t state = 777;
  const auto at = [&](int x, int y) -> std::uint32_t& { return p[static_cast<std::size_t>(y) * kW + x]; };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (x % 2 == 0 || y % 2 == 0) at(x, y) = kWall;
  for (int y = 1; y < kH - 1; y += 2)
    for (int x = 1; x < kW - 1; x += 2) {
      const bool right = (next_random_byte(state) & 1) != 0;
      if (right && x + 1 < kW - 1) at(x + 1, y) = 0;
      if (!right && y + 1 < kH - 1) at(x, y + 1) = 0;
    }
  return p;
}

// The plain span fill: the region of the seed's colour, spans found left
// and right, seeds pushed once per run above and below.
void plain_fill(std::vector<std::uint32_t>& p, int sx, int sy, std::uint32_t colour) {
  const std::uint32_t seed = p[static_cast<std::size_t>(sy) * kW + sx];
  if (seed == colour) return;
  std::vector<std::pair<int, int>> stack{{sx, sy}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    std::uint32_t* row = p.data() + static_cast<std::size_t>(y) * kW;
    if (row[x] != seed) continue;
    int l = x;
    while (l > 0 && row[l - 1] == seed) --l;
    int r = x;
    while (r < kW - 1 && row[r + 1] == seed) ++r;
    for (int i = l; i <= r; ++i) row[i] = colour;
    for (const int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= kH) continue;
      const std::uint32_t* n = p.data() + static_cast<std::size_t>(ny) * kW;
      bool armed = true;
      for (int i = l; i <= r; ++i) {
        if (n[i] != seed) {
          armed = true;
        } else if (armed) {
          stack.emplace_back(i, ny);
          armed = false;
        }
      }
    }
  }
}

void BM_FinsetFill(benchmark::State& state) {
  const std::vector<std::uint32_t> start = picture(state.range(0) != 0);
  platform::Board board;
  Pipeline pipeline;
  Pixels px(board, pipeline);
  MemoryImage img(kW, kH);
  px.target = &img.image();
  pipeline.set_pipeline(mode::kMaskNone, mode::kNormal);
  pipeline.set_write_colour(kPaint);
  FloodFill f;
  f.kind = FillKind::kSeedColour;
  volatile int checks = 0;
  f.per_seed = [&checks] { checks = checks + 1; };
  for (auto _ : state) {
    img.pixels() = start;
    f.seed = img.at(201, 151);
    benchmark::DoNotOptimize(flood_fill(px, f, 201, 151));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PlainSpanFill(benchmark::State& state) {
  const std::vector<std::uint32_t> start = picture(state.range(0) != 0);
  std::vector<std::uint32_t> p;
  for (auto _ : state) {
    p = start;
    plain_fill(p, 201, 151, kPaint);
    benchmark::DoNotOptimize(p.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// Argument 0: the empty screen; 1: the maze.
BENCHMARK(BM_FinsetFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSpanFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pictra

BENCHMARK_MAIN();
