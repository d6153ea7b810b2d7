// The outline renderer beside FreeType's anti-aliasing rasteriser, on two
// outlines: a ring 48 pixels across of 32 + 32 points, and a star of 64
// points 400 x 400 pixels.
//
// Ours builds the coverage mask and composites it into a 512 x 400 memory
// image with the NORMAL store. FreeType renders the same outline (26.6
// points, even-odd) with its direct span callback, which blends each span
// into the same kind of image with the same formula, so both produce the
// same picture. After Google Benchmark's own lines the program prints
// FreeType's time divided by ours for each outline, from this one run.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "display/pixels.hpp"
#include "image/store.hpp"
#include "outline/render.hpp"
#include "outline/tests/freetype/ft_outline.hpp"
#include "outline/tests/polygons.hpp"
#include "paint/pipeline.hpp"
#include "platform/hardware.hpp"

namespace pictra {
namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 400;
constexpr std::uint32_t kColour = 0x20C040;

using testing_polygons::Polygon;

Polygon ring() {
  return Polygon({testing_polygons::circle_points(100, 100, 24, 32, false),
                  testing_polygons::circle_points(100, 100, 12, 32, true)});
}
Polygon star() { return Polygon({testing_polygons::spiky_points(256, 200, 199, 32)}); }

struct Picture {
  platform::Board board;
  Pipeline pipeline;
  Pixels pixels{board, pipeline};
  MemoryImage image{kWidth, kHeight};
  Picture() {
    pixels.target = &image.image();
    pipeline.set_pipeline(test_code::kAlways, op_code::kStore);
    pipeline.set_write_colour(kColour);
  }
};

void ours(benchmark::State& state, Polygon (*make)()) {
  Polygon polygon = make();
  platform::Ems ems(512);
  ImageStore store(&ems, 400 * 1024);
  if (!store.set_up()) {
    state.SkipWithError("no image store");
    return;
  }
  Picture picture;
  CompositeFunctions f;
  f.span = [&](int x1, int y, int x2) {
    picture.pipeline.set_write_colour(kColour);
    picture.pixels.fill_span(x1, y, x2);
  };
  f.source = [](int, int) { return kColour; };
  for (auto _ : state) {
    CoverageMask mask;
    if (!mask.build(store, polygon.header(), kWidth, kHeight, true)) {
      state.SkipWithError("no mask");
      return;
    }
    composite_mask(mask, picture.pixels, f);
    benchmark::DoNotOptimize(picture.image.pixels().data());
  }
}

struct SpanTarget {
  MemoryImage* image;
};

void blend_spans(int y, int count, const FT_Span* spans, void* user) {
  MemoryImage& image = *static_cast<SpanTarget*>(user)->image;
  if (y < 0 || y >= kHeight) return;
  for (int i = 0; i < count; ++i) {
    // FreeType's 0-255 coverage as our 0-128, then our blend.
    const int g = (spans[i].coverage * 128 + 127) / 255;
    for (int x = spans[i].x; x < spans[i].x + spans[i].len; ++x) {
      if (x < 0 || x >= kWidth) continue;
      std::uint32_t& p = image.at(x, y);
      p = g >= 128 ? kColour : coverage_blend(g, kColour, p);
    }
  }
}

void freetype(benchmark::State& state, Polygon (*make)()) {
  Polygon polygon = make();
  testing_polygons::FtOutline outline(polygon);
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) {
    state.SkipWithError("no FreeType");
    return;
  }
  MemoryImage image(kWidth, kHeight);
  SpanTarget target{&image};
  FT_Raster_Params params{};
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = blend_spans;
  params.user = &target;
  params.clip_box = {0, 0, kWidth, kHeight};
  for (auto _ : state) {
    FT_Outline_Render(library, outline.get(), &params);
    benchmark::DoNotOptimize(image.pixels().data());
  }
  FT_Done_FreeType(library);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nFreeType's time / ours (above 1: ours is faster)\n");
    for (const char* shape : {"ring", "star"}) {
      const auto o = times_.find(std::string("ours/") + shape);
      const auto f = times_.find(std::string("freetype/") + shape);
      if (o == times_.end() || f == times_.end() || o->second <= 0) continue;
      std::printf("%-6s %8.2f\n", shape, f->second / o->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace
}  // namespace pictra

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("ours/ring", pictra::ours, pictra::ring);
  benchmark::RegisterBenchmark("freetype/ring", pictra::freetype, pictra::ring);
  benchmark::RegisterBenchmark("ours/star", pictra::ours, pictra::star);
  benchmark::RegisterBenchmark("freetype/star", pictra::freetype, pictra::star);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pictra::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
