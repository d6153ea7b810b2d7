// Megapixels per second of the pixel primitives on a 512 x 400 picture:
// fill span for every draw mode under every mask mode, copy span for every
// move mode under every mask mode, the block fast paths, stepping and the
// airbrush, beside memset and memcpy of the same bytes (what the memory
// allows) and a compositing library's OVER (a peer for XPARENT).
//
// Every iteration starts from the same pictures: the destination is put
// back (outside the timed part) before each one, so no mode converges to a
// picture it no longer changes and the mask tests keep passing the same
// pixels. Beside each fill and copy form without a mask runs the per-pixel
// reference: the test and the operation called pixel by pixel, as the
// single-pixel primitives do.
//
// After Google Benchmark's own lines the program prints the figures again
// as tables of Mpx/s.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/context.hpp"
#include "display/pixels.hpp"
#include "paint/pipeline.hpp"

namespace pictra {
namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 400;
constexpr std::int64_t kPixels = static_cast<std::int64_t>(kWidth) * kHeight;

struct NamedCode {
  const char* name;
  int code;
};

const NamedCode kDrawModes[] = {
    {"NORMAL", mode::kNormal},     {"COMPLMT", mode::kComplement}, {"XPARENT", mode::kTransparent},
    {"TINT", mode::kTint},         {"VALUATE", mode::kValuate},    {"SATURAT", mode::kSaturate},
    {"COLRIZE", mode::kColourise},
};
const NamedCode kMoveModes[] = {
    {"BLOCK", mode::kBlock},     {"COMPLMT", mode::kComplement}, {"OVER", mode::kOver},
    {"SHADOW", mode::kShadow},   {"XPARENT", mode::kTransparent}, {"TINT", mode::kTint},
    {"VALUATE", mode::kValuate}, {"SATURAT", mode::kSaturate},   {"COLRIZE", mode::kColourise},
    {"DENSITY", mode::kDensity},
};
const NamedCode kMaskModes[] = {
    {"NONE", mode::kMaskNone}, {"STENCIL", mode::kStencil}, {"WRITE", mode::kWrite}, {"PROTECT", mode::kProtect},
};

// A picture of random colours, half of them masked.
void scatter(std::uint32_t* pixels, std::int64_t n, unsigned seed) {
  std::mt19937 random(seed);
  for (std::int64_t i = 0; i < n; ++i) pixels[i] = random() & 0x80FFFFFF;
}

// One run of the program's pixel state on the simulated board, the screen
// 400 rows high, and a source picture beside it.
struct Bench {
  platform::Platform platform;
  Context ctx{platform, {}};
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = ctx.get<Pipeline>();
  MemoryImage source{kWidth, kHeight};
  std::vector<std::uint32_t> original = std::vector<std::uint32_t>(kPixels);

  Bench() {
    px.set_screen_height(kHeight);
    scatter(platform.board->memory(), kPixels, 1);
    scatter(source.pixels().data(), kPixels, 2);
    std::memcpy(original.data(), platform.board->memory(), kPixels * sizeof(std::uint32_t));
    px.background_colour = 0x00000000;
  }

  // The destination as it was, outside the timed part.
  void restore(benchmark::State& state) {
    state.PauseTiming();
    std::memcpy(platform.board->memory(), original.data(), kPixels * sizeof(std::uint32_t));
    state.ResumeTiming();
  }

  ModeSettings settings(int mask_mode) const {
    ModeSettings s;
    s.mask_mode = mask_mode;
    s.transparency = 50;
    s.depth = 190;  // about half of the random colours are this near the grey
    s.current_colour = 0x00C04020;
    s.mask_reference = (mask_mode == mode::kStencil) ? PixelLayout::mask_bit : 0x00808080;
    return s;
  }

  void fill() { px.fill_rectangle(0, 0, kWidth - 1, kHeight - 1); }
  void copy() {
    px.set_block(0, 0, kWidth - 1, kHeight - 1);
    px.block_copy(0, 0);
  }
  void aim_copy() {
    px.source = &source.image();
    px.destination = px.screen_image;
  }
};

void count_pixels(benchmark::State& state) {
  state.counters["px"] = benchmark::Counter(static_cast<double>(state.iterations() * kPixels),
                                            benchmark::Counter::kIsRate);
}

void run_fill(benchmark::State& state, int draw_mode, int mask_mode) {
  Bench b;
  ModeSettings s = b.settings(mask_mode);
  s.draw_mode = draw_mode;
  painting_preparation(b.ctx, s);
  for (auto _ : state) {
    b.restore(state);
    b.fill();
    benchmark::ClobberMemory();
  }
  count_pixels(state);
}

// The per-pixel reference of a fill or a copy over the same picture.
void run_reference(benchmark::State& state, int mode_code, bool copy) {
  Bench b;
  ModeSettings s = b.settings(mode::kMaskNone);
  if (copy) {
    s.move_mode = mode_code;
    copy_preparation(b.ctx, s);
  } else {
    s.draw_mode = mode_code;
    painting_preparation(b.ctx, s);
  }
  const Pipeline& pipe = b.pipe;
  std::uint32_t* d = b.platform.board->memory();
  const std::uint32_t* src = b.source.pixels().data();
  for (auto _ : state) {
    b.restore(state);
    for (std::int64_t i = 0; i < kPixels; ++i) {
      if (!pipe.test(d[i])) continue;
      d[i] = copy ? pipe.operate_copy(src[i], d[i]) : pipe.operate(d[i]);
    }
    benchmark::ClobberMemory();
  }
  count_pixels(state);
}

void run_copy(benchmark::State& state, int move_mode, int mask_mode) {
  Bench b;
  ModeSettings s = b.settings(mask_mode);
  s.move_mode = move_mode;
  copy_preparation(b.ctx, s);
  b.aim_copy();
  for (auto _ : state) {
    b.restore(state);
    b.copy();
    benchmark::ClobberMemory();
  }
  count_pixels(state);
}

// A pipeline set by hand: stepping and the airbrush have no mode of their own.
void run_custom(benchmark::State& state, bool copy, const std::function<void(Pipeline&)>& set) {
  Bench b;
  b.pipe.set_write_colour(0x00C04020);
  b.pipe.set_step(4);
  set(b.pipe);
  b.aim_copy();
  for (auto _ : state) {
    b.restore(state);
    if (copy) {
      b.copy();
    } else {
      b.fill();
    }
    benchmark::ClobberMemory();
  }
  count_pixels(state);
}

void run_memset(benchmark::State& state) {
  std::vector<std::uint32_t> dst(kPixels);
  for (auto _ : state) {
    std::memset(dst.data(), 0x5A, dst.size() * sizeof(std::uint32_t));
    benchmark::ClobberMemory();
  }
  count_pixels(state);
}

void run_memcpy(benchmark::State& state) {
  std::vector<std::uint32_t> src(kPixels), dst(kPixels);
  scatter(src.data(), kPixels, 3);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), dst.size() * sizeof(std::uint32_t));
    benchmark::ClobberMemory();
  }
  count_pixels(state);
}

// The same bytes a row at a time, as the primitives move them.
void run_memset_rows(benchmark::State& state) {
  std::vector<std::uint32_t> dst(kPixels);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) std::memset(dst.data() + y * kWidth, 0x5A, kWidth * sizeof(std::uint32_t));
    benchmark::ClobberMemory();
  }
  count_pixels(state);
}

void run_memcpy_rows(benchmark::State& state) {
  std::vector<std::uint32_t> src(kPixels), dst(kPixels);
  scatter(src.data(), kPixels, 3);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(dst.data() + y * kWidth, src.data() + y * kWidth, kWidth * sizeof(std::uint32_t));
    }
    benchmark::ClobberMemory();
  }
  count_pixels(state);
}

void run_pixman_over(benchmark::State& state) {
  std::vector<std::uint32_t> src(kPixels), dst(kPixels);
  scatter(src.data(), kPixels, 4);
  scatter(dst.data(), kPixels, 5);
  // Random alpha in the attribute byte, premultiplied as the library wants.
  std::mt19937 random(6);
  for (auto& p : src) {
    const std::uint32_t a = random() & 0xFF;
    const auto pre = [a](std::uint32_t c) { return c * a / 255; };
    p = (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
  }
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, src.data(), kWidth * 4);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  count_pixels(state);
}

// Collects px/s by benchmark name for the tables.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  TableReporter()
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto it = run.counters.find("px");
      if (it != run.counters.end()) mpx_[run.benchmark_name()] = it->second.value / 1e6;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nMpx/s on a %d x %d picture\n", kWidth, kHeight);
    grid("fill span", "fill", kDrawModes);
    grid("copy span", "copy", kMoveModes);
    std::printf("\n");
    for (const auto& [name, value] : mpx_) {
      if (name.rfind("fill/", 0) == 0 || name.rfind("copy/", 0) == 0 || name.rfind("reference/", 0) == 0) continue;
      std::printf("%-34s %10.1f\n", name.c_str(), value);
    }
  }

 private:
  template <std::size_t N>
  void grid(const char* title, const char* prefix, const NamedCode (&modes)[N]) {
    std::printf("\n%-10s", title);
    for (const auto& m : kMaskModes) std::printf(" %10s", m.name);
    std::printf(" %10s %8s\n", "per pixel", "NONE / it");
    for (const auto& d : modes) {
      std::printf("%-10s", d.name);
      for (const auto& m : kMaskModes) {
        const auto it = mpx_.find(std::string(prefix) + "/" + d.name + "/" + m.name);
        if (it == mpx_.end()) {
          std::printf(" %10s", "-");
        } else {
          std::printf(" %10.1f", it->second);
        }
      }
      const auto ref = mpx_.find(std::string("reference/") + prefix + "/" + d.name);
      const auto none = mpx_.find(std::string(prefix) + "/" + d.name + "/NONE");
      if (ref != mpx_.end() && none != mpx_.end()) {
        std::printf(" %10.1f %8.1f", ref->second, none->second / ref->second);
      }
      std::printf("\n");
    }
  }

  std::map<std::string, double> mpx_;
};

void register_all() {
  for (const auto& m : kMaskModes) {
    for (const auto& d : kDrawModes) {
      benchmark::RegisterBenchmark((std::string("fill/") + d.name + "/" + m.name).c_str(), run_fill, d.code,
                                   m.code);
    }
    for (const auto& d : kMoveModes) {
      benchmark::RegisterBenchmark((std::string("copy/") + d.name + "/" + m.name).c_str(), run_copy, d.code,
                                   m.code);
    }
  }
  for (const auto& d : kDrawModes) {
    benchmark::RegisterBenchmark((std::string("reference/fill/") + d.name).c_str(), run_reference, d.code, false);
  }
  for (const auto& d : kMoveModes) {
    benchmark::RegisterBenchmark((std::string("reference/copy/") + d.name).c_str(), run_reference, d.code, true);
  }
  benchmark::RegisterBenchmark("limit/memset, whole picture", run_memset);
  benchmark::RegisterBenchmark("limit/memset, row by row", run_memset_rows);
  benchmark::RegisterBenchmark("limit/memcpy, whole picture", run_memcpy);
  benchmark::RegisterBenchmark("limit/memcpy, row by row", run_memcpy_rows);
  // The block paths, then the ones without a mode of their own.
  benchmark::RegisterBenchmark("fast/store fill", run_custom, false,
                               std::function<void(Pipeline&)>([](Pipeline& p) { p.set_pipeline(2, 2); }));
  benchmark::RegisterBenchmark("fast/xor fill", run_custom, false,
                               std::function<void(Pipeline&)>([](Pipeline& p) { p.set_pipeline(2, 4); }));
  benchmark::RegisterBenchmark("fast/store copy", run_custom, true,
                               std::function<void(Pipeline&)>([](Pipeline& p) { p.set_pipeline(2, 2); }));
  benchmark::RegisterBenchmark("fast/xor copy", run_custom, true,
                               std::function<void(Pipeline&)>([](Pipeline& p) { p.set_pipeline(2, 4); }));
  benchmark::RegisterBenchmark("other/store copy, guides shown", run_custom, true,
                               std::function<void(Pipeline&)>([](Pipeline& p) {
                                 p.set_guide_colour(0x40FFFFFF);
                                 p.show_guides(true);
                                 p.set_pipeline(2, 2);
                               }));
  benchmark::RegisterBenchmark("other/step fill (10)", run_custom, false,
                               std::function<void(Pipeline&)>([](Pipeline& p) { p.set_pipeline(2, 10); }));
  benchmark::RegisterBenchmark("other/step copy (10)", run_custom, true,
                               std::function<void(Pipeline&)>([](Pipeline& p) { p.set_pipeline(2, 10); }));
  benchmark::RegisterBenchmark("other/step copy (12)", run_custom, true,
                               std::function<void(Pipeline&)>([](Pipeline& p) { p.set_pipeline(2, 12); }));
  benchmark::RegisterBenchmark("other/airbrush copy", run_custom, true,
                               std::function<void(Pipeline&)>([](Pipeline& p) {
                                 p.set_pipeline(2, 0);
                                 install_airbrush(p);
                               }));
  benchmark::RegisterBenchmark("peer/pixman OVER composite", run_pixman_over);
  benchmark::RegisterBenchmark("peer/XPARENT copy (50 %)", run_copy, mode::kTransparent, mode::kMaskNone);
}

}  // namespace
}  // namespace pictra

int main(int argc, char** argv) {
  pictra::register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pictra::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
