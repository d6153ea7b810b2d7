// TGA encode and decode of a 512 x 400 picture, noisy and flat, beside
// stb_image_write and stb_image on the same pictures and the same bytes.
// Both sides work in memory: ours into a byte sink and out of a memory
// input into an image record, stb into its write callback and out of
// stbi_load_from_memory into RGBA.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "display/pixels.hpp"
#include "image/tga.hpp"

namespace {

using namespace pictra;

constexpr int kWidth = 512;
constexpr int kHeight = 400;

enum Kind { kNoisy, kFlat };

// The picture as board pixels and as the RGBA bytes stb takes.
struct Pictures {
  Pictures() : noisy(kWidth, kHeight), flat(kWidth, kHeight, 0x80336699) {
    std::mt19937 rng(1);
    for (auto& px : noisy.pixels()) px = rng();
    for (MemoryImage* m : {&noisy, &flat}) {
      std::vector<std::uint8_t> rgba;
      rgba.reserve(static_cast<std::size_t>(kWidth) * kHeight * 4);
      for (int y = kHeight - 1; y >= 0; --y) {  // stb's rows go top first
        for (int x = 0; x < kWidth; ++x) {
          const std::uint32_t px = m->at(x, y);
          rgba.push_back(static_cast<std::uint8_t>(px >> 16));
          rgba.push_back(static_cast<std::uint8_t>(px >> 8));
          rgba.push_back(static_cast<std::uint8_t>(px));
          rgba.push_back(static_cast<std::uint8_t>(px >> 24));
        }
      }
      (m == &noisy ? noisy_rgba : flat_rgba) = std::move(rgba);
    }
  }
  MemoryImage& image(int kind) { return kind == kNoisy ? noisy : flat; }
  const std::vector<std::uint8_t>& rgba(int kind) { return kind == kNoisy ? noisy_rgba : flat_rgba; }

  MemoryImage noisy;
  MemoryImage flat;
  std::vector<std::uint8_t> noisy_rgba;
  std::vector<std::uint8_t> flat_rgba;
};

Pictures& pictures() {
  static Pictures p;
  return p;
}

std::vector<std::uint8_t> encode_ours(int kind, int type) {
  std::vector<std::uint8_t> out;
  const tga::ByteSink sink = [&out](const void* data, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), b, b + n);
    return true;
  };
  tga::WriteSettings settings;
  settings.image_type = type;
  tga::write_tga(sink, kWidth, kHeight, tga::rows_of(pictures().image(kind).image()), settings);
  return out;
}

void append_bytes(void* context, void* data, int n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* b = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), b, b + n);
}

void Encode_Ours(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int type = state.range(1) ? tga::kRunLength : tga::kUncompressed;
  MemoryImage& image = pictures().image(kind);
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(kWidth) * kHeight * 5);
  const tga::ByteSink sink = [&out](const void* data, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), b, b + n);
    return true;
  };
  tga::WriteSettings settings;
  settings.image_type = type;
  const tga::RowSource rows = tga::rows_of(image.image());
  for (auto _ : state) {
    out.clear();
    tga::write_tga(sink, kWidth, kHeight, rows, settings);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Encode_Stb(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  stbi_write_tga_with_rle = state.range(1) ? 1 : 0;
  const std::vector<std::uint8_t>& rgba = pictures().rgba(kind);
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(kWidth) * kHeight * 5);
  for (auto _ : state) {
    out.clear();
    stbi_write_tga_to_func(append_bytes, &out, kWidth, kHeight, 4, rgba.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Decode_Ours(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::vector<std::uint8_t> file = encode_ours(kind, state.range(1) ? tga::kRunLength : tga::kUncompressed);
  MemoryImage target(kWidth, kHeight);
  for (auto _ : state) {
    tga::MemoryInput input(file);
    const tga::FileInfo info = tga::analyse(input);
    const tga::ReadResult r = tga::read_pixels(input, info, tga::Placement{}, target.image());
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(target.pixels().data());
  }
  if (target.pixels() != pictures().image(kind).pixels()) state.SkipWithError("decoded pixels differ");
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Decode_Stb(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  // The same file bytes as ours.
  const std::vector<std::uint8_t> file = encode_ours(kind, state.range(1) ? tga::kRunLength : tga::kUncompressed);
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Arguments: picture (0 noisy, 1 flat), run-length (0 type 2, 1 type 10).
void Arguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"flat", "rle"});
  for (int kind : {kNoisy, kFlat}) {
    for (int rle : {0, 1}) b->Args({kind, rle});
  }
}

BENCHMARK(Encode_Ours)->Apply(Arguments);
BENCHMARK(Encode_Stb)->Apply(Arguments);
BENCHMARK(Decode_Ours)->Apply(Arguments);
BENCHMARK(Decode_Stb)->Apply(Arguments);

}  // namespace

BENCHMARK_MAIN();
