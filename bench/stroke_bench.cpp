// Samples per second of a long stroke through the pens: a wandering path of
// pressed pen samples a few pixels apart, as the tablet gives them, drawn
// by the freehand pen, the brush and the pressure pen at a middle size, in
// the plain and the transparent draw modes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/context.hpp"
#include "display/pixels.hpp"
#include "paint/pens.hpp"
#include "paint/pipeline.hpp"

namespace pictra {
namespace {

constexpr int kSamples = 4000;

// A path over the 512 x 400 picture, 3 pixels a step, turning slowly.
std::vector<PenSample> path() {
  std::vector<PenSample> samples;
  double x = 256, y = 200, heading = 0;
  for (int i = 0; i < kSamples; ++i) {
    heading += 0.05 * std::sin(i * 0.013) + 0.02;
    x += 3 * std::cos(heading);
    y += 3 * std::sin(heading);
    if (x < 20 || x > 490) heading += 3.14159;
    if (y < 20 || y > 380) heading += 3.14159;
    x = x < 10 ? 10 : (x > 500 ? 500 : x);
    y = y < 10 ? 10 : (y > 390 ? 390 : y);
    samples.push_back(PenSample{static_cast<int>(x), static_cast<int>(y), 16 + (i % 16), i == 0, false});
  }
  return samples;
}

void run_stroke(benchmark::State& state, const DrawingToolKind& kind, int size, int draw_mode) {
  platform::Platform platform;
  Context ctx{platform, {}};
  Pixels& px = ctx.get<Pixels>();
  px.set_screen_height(400);
  std::memset(platform.board->memory(), 0x40, 512 * 400 * sizeof(std::uint32_t));
  ModeSettings settings;
  settings.draw_mode = draw_mode;
  settings.transparency = 50;
  settings.current_colour = 0x00C04020;
  painting_preparation(ctx, settings);
  drawing_tool(ctx).size = size;
  select_drawing_tool(ctx, kind);
  const std::vector<PenSample> samples = path();
  for (auto _ : state) {
    for (const PenSample& s : samples) kind.stroke(ctx, s);
    benchmark::ClobberMemory();
  }
  state.counters["samples"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kSamples), benchmark::Counter::kIsRate);
}

const DrawingToolKind kPen{"pen", &pen_stroke, 1, 8, PenCursor::kExtent, true};
const DrawingToolKind kBrush{"brush", &brush_stroke, 1, 34, PenCursor::kCircle, true};
const DrawingToolKind kSizpen{"sizpen", &sizpen_stroke, 2, 16, PenCursor::kCircle, true};

void Pen(benchmark::State& state) { run_stroke(state, kPen, 5, static_cast<int>(state.range(0))); }
void Brush(benchmark::State& state) { run_stroke(state, kBrush, 9, static_cast<int>(state.range(0))); }
void PressurePen(benchmark::State& state) { run_stroke(state, kSizpen, 9, static_cast<int>(state.range(0))); }

// Argument: the draw mode (2 plain, 14 transparent).
BENCHMARK(Pen)->ArgName("mode")->Arg(mode::kNormal)->Arg(mode::kTransparent)->Unit(benchmark::kMillisecond);
BENCHMARK(Brush)->ArgName("mode")->Arg(mode::kNormal)->Arg(mode::kTransparent)->Unit(benchmark::kMillisecond);
BENCHMARK(PressurePen)->ArgName("mode")->Arg(mode::kNormal)->Arg(mode::kTransparent)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pictra

BENCHMARK_MAIN();
