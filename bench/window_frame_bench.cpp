// The frame time of a full-window update: every cell of the text screen
// and every pixel of the picture changed, then presented. Needs a display
// (run it under Xvfb: xvfb-run build-bench/bench/window_frame_bench).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/window.hpp"
#include "platform/platform.hpp"

namespace {

void FullWindowUpdate(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display");
    return;
  }
  pictra::platform::Platform platform;
  auto window = pictra::app::Window::open(platform);
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  std::uint8_t n = 0;
  for (auto _ : state) {
    ++n;
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 80; ++col) platform.screen.put(col, row, static_cast<std::uint8_t>('A' + (n + col) % 26), 7);
    for (int y = 0; y < 400; ++y) {
      std::uint32_t* r = platform.board->row(y);
      for (int x = 0; x < 512; ++x) r[x] = static_cast<std::uint32_t>((x + n) * 0x010203);
    }
    window->present();
  }
}
BENCHMARK(FullWindowUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
