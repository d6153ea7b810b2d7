// TGA encode and decode of a 512 x 400 picture, noisy and flat, beside
// stb_image_write and stb_image on the same pictures and the same bytes.
// Both sides work in memory: ours into a byte sink and out of a memory
// input into an image record, stb into its write callback and out of
// stbi_load_from_memory into RGBA.
//
// What each side does differs on our own files (32 bits, bottom row
// first): their bytes are already the board's pixels in memory, so ours
// copies rows, while stb swaps blue and red, and turns the picture over
// into its top-first RGBA. The Convert rows give both the same work: a
// 24-bit file with its top row first, which ours widens to 32 bits and
// puts bottom row first, and stb widens to RGBA. stb's allocations come
// from a block made before the timed loop; both sides' output is checked.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

// stb's allocations, served from one block made outside the timed loops.
namespace arena {
inline std::vector<unsigned char> block(4u << 20);
inline std::size_t used = 0;
inline void reset() { used = 0; }
inline void* allocate(std::size_t n) {
  n = (n + 63) & ~std::size_t{63};
  if (used + n > block.size()) return std::malloc(n);
  void* p = block.data() + used;
  used += n;
  return p;
}
inline bool owns(void* p) {
  const auto* b = static_cast<unsigned char*>(p);
  return b >= block.data() && b < block.data() + block.size();
}
inline void release(void* p) {
  if (p != nullptr && !owns(p)) std::free(p);
}
inline void* reallocate(void* p, std::size_t old_size, std::size_t n) {
  void* q = allocate(n);
  if (p != nullptr) std::memcpy(q, p, old_size < n ? old_size : n);
  release(p);
  return q;
}
}  // namespace arena
#define STBI_MALLOC(n) arena::allocate(n)
#define STBI_FREE(p) arena::release(p)
#define STBI_REALLOC_SIZED(p, old, n) arena::reallocate(p, old, n)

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
  bool same = true;
  for (auto _ : state) {
    arena::reset();
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 4);
    benchmark::DoNotOptimize(pixels);
    state.PauseTiming();
    same = same && pixels != nullptr && std::memcmp(pixels, pictures().rgba(kind).data(), pictures().rgba(kind).size()) == 0;
    state.ResumeTiming();
    stbi_image_free(pixels);
  }
  if (!same) state.SkipWithError("decoded pixels differ");
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// A 24-bit uncompressed file with its top row first, of the noisy picture.
std::vector<std::uint8_t> file_24_top_first() {
  std::vector<std::uint8_t> file(18, 0);
  file[2] = tga::kUncompressed;
  file[12] = kWidth & 0xFF;
  file[13] = kWidth >> 8;
  file[14] = kHeight & 0xFF;
  file[15] = kHeight >> 8;
  file[16] = 24;
  file[17] = 0x20;  // top row first
  const MemoryImage& image = pictures().noisy;
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t px = image.at(x, y);
      file.push_back(static_cast<std::uint8_t>(px));
      file.push_back(static_cast<std::uint8_t>(px >> 8));
      file.push_back(static_cast<std::uint8_t>(px >> 16));
    }
  }
  return file;
}

void Convert_Ours(benchmark::State& state) {
  const std::vector<std::uint8_t> file = file_24_top_first();
  MemoryImage target(kWidth, kHeight);
  for (auto _ : state) {
    tga::MemoryInput input(file);
    const tga::FileInfo info = tga::analyse(input);
    const tga::ReadResult r = tga::read_pixels(input, info, tga::Placement{}, target.image());
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(target.pixels().data());
  }
  const MemoryImage& noisy = pictures().noisy;
  for (std::size_t i = 0; i < noisy.pixels().size(); ++i) {
    if ((target.pixels()[i] & 0x00FFFFFF) != (noisy.pixels()[i] & 0x00FFFFFF)) {
      state.SkipWithError("converted pixels differ");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Convert_Stb(benchmark::State& state) {
  const std::vector<std::uint8_t> file = file_24_top_first();
  const std::vector<std::uint8_t>& rgba = pictures().rgba(kNoisy);
  bool same = true;
  for (auto _ : state) {
    arena::reset();
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 4);
    benchmark::DoNotOptimize(pixels);
    state.PauseTiming();
    for (std::size_t i = 0; same && pixels != nullptr && i < rgba.size(); i += 4) {
      same = std::memcmp(pixels + i, rgba.data() + i, 3) == 0 && pixels[i + 3] == 255;
    }
    same = same && pixels != nullptr;
    state.ResumeTiming();
    stbi_image_free(pixels);
  }
  if (!same) state.SkipWithError("converted pixels differ");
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
BENCHMARK(Convert_Ours);
BENCHMARK(Convert_Stb);

}  // namespace

BENCHMARK_MAIN();
