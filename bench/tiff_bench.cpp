// TIFF LZW with horizontal differencing of a 512 x 400 colour picture,
// noisy and flat, beside libtiff writing the same layout (one row a strip,
// predictor 2, 8 bits a sample) into memory. Both sides start from the
// same board pixels and end with a whole file in memory; ours is checked
// by decoding it with libtiff. The last lines give our time over
// libtiff's for each picture.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "image/tga_io.hpp"
#include "image/tiff.hpp"

namespace {

using namespace pictra;

constexpr int kWidth = 512;
constexpr int kHeight = 400;

// The fixed seed gives the same noise on each call, so Ours and Libtiff compress identical pixels
// although each builds its own copy.
std::vector<std::uint32_t> picture(bool noisy) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  std::mt19937 rng(42);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const int x = static_cast<int>(i % kWidth);
    const int y = static_cast<int>(i / kWidth);
    // The flat picture is blocks 64 pixels wide and 100 rows tall: x = 130, y = 250 gives 0x404040
    // + 0x200000 = 0x604040. Near the right edge red can carry into the top byte (x = 448, y = 300
    // gives 0x0110E0E0), so readers of these pixels must cut each channel to 8 bits.
    pixels[i] = noisy ? rng() & 0x00FFFFFF : static_cast<std::uint32_t>((x / 64) * 0x202020 + (y / 100) * 0x100000);
  }
  return pixels;
}

// Hands out pointers straight into the vector and leaves the row buffer argument unused. The
// vector is captured by reference, so it must outlive the returned source.
tga::RowSource rows_of(const std::vector<std::uint32_t>& pixels) {
  return [&pixels](int y, std::uint32_t*) { return pixels.data() + static_cast<std::size_t>(y) * kWidth; };
}

// libtiff's output in memory.
struct Memory {
  std::vector<std::uint8_t> bytes;
  // The offset of the next read or write; a seek may leave it beyond the end of bytes.
  toff_t at = 0;
};
tmsize_t mem_read(thandle_t h, void* p, tmsize_t n) {
  auto* m = static_cast<Memory*>(h);
  // Signed arithmetic lets this go negative when the offset is past the end, and the clamp then
  // gives a read of 0. With 100 bytes held and the offset at 90, a request for 20 returns 10.
  const tmsize_t left = static_cast<tmsize_t>(m->bytes.size()) - static_cast<tmsize_t>(m->at);
  const tmsize_t k = std::max<tmsize_t>(0, std::min(n, left));
  std::memcpy(p, m->bytes.data() + m->at, static_cast<std::size_t>(k));
  m->at += static_cast<toff_t>(k);
  return k;
}
tmsize_t mem_write(thandle_t h, void* p, tmsize_t n) {
  auto* m = static_cast<Memory*>(h);
  // Grows only when the write passes the end, so going back to patch an earlier offset keeps the
  // bytes after it.
  if (m->at + static_cast<toff_t>(n) > m->bytes.size()) m->bytes.resize(m->at + static_cast<toff_t>(n));
  std::memcpy(m->bytes.data() + m->at, p, static_cast<std::size_t>(n));
  m->at += static_cast<toff_t>(n);
  return n;
}
toff_t mem_seek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<Memory*>(h);
  if (whence == SEEK_SET) m->at = off;
  if (whence == SEEK_CUR) m->at += off;
  // toff_t is unsigned, so a negative offset arrives wrapped and the addition wraps back to the
  // intended position.
  if (whence == SEEK_END) m->at = m->bytes.size() + off;
  return m->at;
}
// Nothing to release: the caller owns the Memory, and its bytes stay readable after TIFFClose.
int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<Memory*>(h)->bytes.size(); }
// Returning 0 says mapping is unavailable, which makes libtiff use mem_read instead.
int mem_map(thandle_t, void**, toff_t*) { return 0; }
void mem_unmap(thandle_t, void*, toff_t) {}

// The caller supplies row, at least 3 * kWidth bytes, so that no row buffer is allocated inside
// the timed loop.
void libtiff_write(const std::vector<std::uint32_t>& pixels, Memory& m, std::vector<std::uint8_t>& row) {
  m.bytes.clear();
  m.at = 0;
  TIFF* t = TIFFClientOpen("bench", "w", &m, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map, mem_unmap);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // The predictor tag belongs to the LZW codec, so it can be set only after the compression is
  // chosen.
  TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  for (int s = 0; s < kHeight; ++s) {
    // TIFF rows run top first while the pixels start at the bottom row: scanline 0 takes row 399.
    const std::uint32_t* p = pixels.data() + static_cast<std::size_t>(kHeight - 1 - s) * kWidth;
    for (int x = 0; x < kWidth; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(p[x] >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(p[x] >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(p[x]);
    }
    TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(s), 0);
  }
  // Closing flushes the directory, so the file is complete only from here on.
  TIFFClose(t);
}

// Our file read back by libtiff, row by row, against the picture.
bool decodes_to(const std::vector<std::uint8_t>& file, const std::vector<std::uint32_t>& pixels) {
  Memory m{file, 0};
  TIFF* t = TIFFClientOpen("check", "r", &m, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map, mem_unmap);
  if (t == nullptr) return false;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(t)));
  // A scanline of any size other than 1536 bytes fails here, before the loops index into row.
  bool same = row.size() == 3u * kWidth;
  for (int s = 0; s < kHeight && same; ++s) {
    same = TIFFReadScanline(t, row.data(), static_cast<std::uint32_t>(s), 0) == 1;
    const std::uint32_t* p = pixels.data() + static_cast<std::size_t>(kHeight - 1 - s) * kWidth;
    for (int x = 0; x < kWidth && same; ++x) {
      same = row[3 * x] == (p[x] >> 16 & 0xFF) && row[3 * x + 1] == (p[x] >> 8 & 0xFF) && row[3 * x + 2] == (p[x] & 0xFF);
    }
  }
  TIFFClose(t);
  return same;
}

std::map<std::string, double> seconds_per_file;

void Ours(benchmark::State& state, bool noisy) {
  const auto pixels = picture(noisy);
  tiff::Options o;
  o.lzw = true;
  tiff::MemoryOutput out;
  for (auto _ : state) {
    out.bytes.clear();
    tiff::write_tiff(out, kWidth, kHeight, rows_of(pixels), o);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  // Runs after the timed loop, so it costs the measurement nothing; it checks the file of the last
  // iteration.
  if (!decodes_to(out.bytes, pixels)) state.SkipWithError("libtiff does not read our file back");
  state.counters["bytes"] = static_cast<double>(out.bytes.size());
}

void Libtiff(benchmark::State& state, bool noisy) {
  TIFFSetWarningHandler(nullptr);
  const auto pixels = picture(noisy);
  Memory m;
  std::vector<std::uint8_t> row(3 * kWidth);
  for (auto _ : state) {
    libtiff_write(pixels, m, row);
    benchmark::DoNotOptimize(m.bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(m.bytes.size());
}

BENCHMARK_CAPTURE(Ours, Noisy, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libtiff, Noisy, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Flat, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libtiff, Flat, false)->Unit(benchmark::kMillisecond);

// Keeps each run's time per file, for the ratios printed at the end.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // The accumulated time covers all iterations, hence the division. A later run of the same
      // name replaces the earlier figure.
      if (r.iterations > 0) seconds_per_file[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* picture : {"Noisy", "Flat"}) {
    const auto ours = seconds_per_file.find(std::string("Ours/") + picture);
    const auto theirs = seconds_per_file.find(std::string("Libtiff/") + picture);
    // A benchmark filter may leave out either side, and then no ratio is printed. Times of 3 ms
    // and 4 ms print 0.75.
    if (ours != seconds_per_file.end() && theirs != seconds_per_file.end() && theirs->second > 0) {
      std::printf("%s: ours / libtiff = %.2f\n", picture, ours->second / theirs->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
