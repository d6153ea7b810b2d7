// Soften and sharpen of a 512 x 400 picture: the window-filter kernel with
// the rows read as the tool reads them (edges repeated), beside
// ImageMagick's 3 x 3 convolution of the same picture with the same
// weights, in the same run.
//
// ImageMagick runs as a process: `convert P.miff -bench 20 -virtual-pixel
// edge -morphology Convolve "..." null:` prints a Performance[k] line per
// thread count k; Performance[1] is the one-thread rate (its -limit thread
// 1 does not hold -bench to one). Its rate counts its whole pass over the
// picture in memory, ours the kernel over every row; neither counts
// reading the file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "display/pixels.hpp"
#include "image/filters.hpp"

namespace {

using pictra::WindowKind;
using pictra::WindowParams;

// Times the window filter on one generated picture in two ways. Google Benchmark's loops run
// filter_picture first; after they finish, main calls compare_with_imagemagick, which writes the
// same picture to a temporary file, has convert time the matching kernel on it, and sets that
// beside our_rate's hand-timed figure. In both timings of ours edge_row supplies the padded rows
// and window_filter_row computes each output row. The filter level, 25, must be the same in
// run_filter, our_rate and the comparison, or the rates describe different work.
constexpr int kWidth = 512;
constexpr int kHeight = 400;

std::vector<std::uint32_t> picture() {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(kWidth) * kHeight);
  // The fixed seed makes each call return the same pixels, so the benchmark loops, our_rate and
  // the file given to ImageMagick share one picture.
  std::mt19937 random(7);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int noise = static_cast<int>(random() & 0x3F);
      // The red ramp wraps: at x = 511 with noise 63 it is 255 + 63 = 318, masked to 62. Green
      // climbs from 0 at row 0 to 399 * 255 / 400 = 254 at the last row.
      p[static_cast<std::size_t>(y * kWidth + x)] =
          pictra::make_colour((x / 2 + noise) & 0xFF, (y * 255 / kHeight) & 0xFF, static_cast<int>(random() & 0xFF));
    }
  }
  return p;
}

// Row y with one more pixel at either end, rows and columns beyond the
// picture read from its edge.
void edge_row(const std::vector<std::uint32_t>& p, int y, std::uint32_t* out) {
  // filter_picture asks for rows -1 and 400 too; they become rows 0 and 399.
  y = std::clamp(y, 0, kHeight - 1);
  const std::uint32_t* row = p.data() + static_cast<std::size_t>(y) * kWidth;
  // The caller's buffer must hold kWidth + 2 pixels, with picture column x at out[x + 1].
  out[0] = row[0];
  std::copy(row, row + kWidth, out + 1);
  out[kWidth + 1] = row[kWidth - 1];
}

// Keeps three padded rows and reads one new row per step. Rows count upwards, so "above" is y + 1;
// out must already have the picture's full size.
void filter_picture(const WindowParams& params, const std::vector<std::uint32_t>& in,
                    std::vector<std::uint32_t>& out) {
  std::vector<std::uint32_t> below(kWidth + 2), row(kWidth + 2), above(kWidth + 2);
  edge_row(in, -1, below.data());
  edge_row(in, 0, row.data());
  for (int y = 0; y < kHeight; ++y) {
    edge_row(in, y + 1, above.data());
    pictra::window_filter_row(params, above.data(), row.data(), below.data(), kWidth,
                              out.data() + static_cast<std::size_t>(y) * kWidth);
    // After the two swaps below holds the row just filtered, row holds the one above it, and above
    // is left with the oldest buffer, which the next step overwrites.
    std::swap(below, row);
    std::swap(row, above);
  }
}

WindowParams params_of(WindowKind kind, int level) {
  WindowParams p;
  p.kind = kind;
  p.strength = pictra::filter_strength(level);
  return p;
}

void run_filter(benchmark::State& state, WindowKind kind) {
  const std::vector<std::uint32_t> in = picture();
  // Allocated once outside the loop, so that only filtering is timed.
  std::vector<std::uint32_t> out(in.size());
  const WindowParams p = params_of(kind, 25);
  for (auto _ : state) {
    filter_picture(p, in, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
  // A picture is 204 800 pixels, so 1000 pictures/s reads as 204.8 Mpx/s.
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                                               benchmark::Counter::kIsRate);
}

void BM_Soften(benchmark::State& state) { run_filter(state, WindowKind::kSoften); }
void BM_Sharpen(benchmark::State& state) { run_filter(state, WindowKind::kSharpen); }
BENCHMARK(BM_Soften)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sharpen)->Unit(benchmark::kMicrosecond);

// ---- ImageMagick, and ours timed the same way ----

std::string kernel(double centre, double neighbour) {
  std::ostringstream k;
  // The default six digits would round some weights: 13 / 128 = 0.1015625 needs seven.
  k.precision(10);
  k << "3x3: ";
  for (int i = 0; i < 9; ++i) k << (i ? "," : "") << (i == 4 ? centre : neighbour);
  return k.str();
}

// Performance[1]'s iterations per second, or -1.
double imagemagick_rate(const std::filesystem::path& miff, const std::string& k) {
  // Error output is merged into the pipe, so the Performance line is found on whichever stream it
  // is printed.
  const std::string command = "convert '" + miff.string() + "' -bench 20 -virtual-pixel edge -morphology Convolve '" +
                              k + "' null: 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  double rate = -1;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    int iterations = 0;
    double ips = 0;
    // Both numbers must be read for a match; a line for another thread count stops at the
    // bracketed digit and leaves rate alone.
    if (std::sscanf(line, " Performance[1]: %di %lfips", &iterations, &ips) == 2) rate = ips;
  }
  pclose(pipe);
  return rate;
}

double our_rate(WindowKind kind) {
  const std::vector<std::uint32_t> in = picture();
  std::vector<std::uint32_t> out(in.size());
  const WindowParams p = params_of(kind, 25);
  double best = 0;
  // The fastest of five rounds counts, as the one least disturbed by other work. A round is 20
  // pictures, like -bench 20.
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) filter_picture(p, in, out);
    benchmark::DoNotOptimize(out.data());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::max(best, 20 / seconds);
  }
  return best;
}

void compare_with_imagemagick() {
  if (std::system("convert -version >/dev/null 2>&1") != 0) {
    std::printf("ImageMagick's convert is not installed: no comparison.\n");
    return;
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "pictra_filters_bench";
  std::filesystem::create_directories(dir);
  const std::filesystem::path ppm = dir / "P.ppm", miff = dir / "P.miff";
  {
    // The enclosing block closes the file, and so flushes it, before convert reads it.
    const std::vector<std::uint32_t> p = picture();
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    // PPM stores the top row first, while row 0 here is the bottom one.
    for (int y = kHeight - 1; y >= 0; --y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t c = p[static_cast<std::size_t>(y * kWidth + x)];
        out.put(static_cast<char>(pictra::red(c)))
            .put(static_cast<char>(pictra::green(c)))
            .put(static_cast<char>(pictra::blue(c)));
      }
    }
  }
  const std::string make_miff = "convert '" + ppm.string() + "' '" + miff.string() + "'";
  if (std::system(make_miff.c_str()) != 0) return;
  // The same conversion as in params_of, so the kernels below are built from the strength our
  // filter uses.
  const int s = pictra::filter_strength(25);
  struct Row {
    const char* name;
    WindowKind kind;
    std::string k;
  };
  // Each kernel's weights sum to 1, so flat areas keep their colour. If s were 4, soften would
  // have 0.75 in the centre and eight times 0.03125; sharpen 3 and eight times -0.25.
  const Row rows[] = {{"soften", WindowKind::kSoften, kernel(1 - s / 16.0, s / 128.0)},
                      {"sharpen", WindowKind::kSharpen, kernel(1 + s / 2.0, -s / 16.0)}};
  std::printf("\n512 x 400, level 25, pictures per second (one thread)\n");
  std::printf("%-8s %12s %14s %8s\n", "filter", "ours", "ImageMagick", "ratio");
  for (const Row& r : rows) {
    const double theirs = imagemagick_rate(miff, r.k);
    const double ours = our_rate(r.kind);
    // Without a rate from ImageMagick its column shows -1.0 and the ratio 0.00.
    std::printf("%-8s %12.1f %14.1f %7.2fx\n", r.name, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  compare_with_imagemagick();
  return 0;
}
