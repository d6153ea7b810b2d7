// Pictures in plain memory, byte sinks and small helpers for the picture
// file tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/store.hpp"
#include "image/tga.hpp"

namespace pictra::testing {

// A picture with an image record over its own pixels (row 0 first).
struct Picture {
  Picture(int w, int h, std::uint32_t fill = 0) : pixels(static_cast<std::size_t>(w) * h, fill) {
    image.width = static_cast<std::int16_t>(w);
    image.height = static_cast<std::int16_t>(h);
    image.locator = &locate_conventional;
    image.store = pixels.data();
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  int width() const { return image.width; }
  int height() const { return image.height; }
  std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width() + x]; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width() + x]; }

  std::vector<std::uint32_t> pixels;
  Image image;
};

inline void fill_noise(Picture& p, std::uint32_t seed) {
  std::mt19937 rng(seed);
  for (auto& px : p.pixels) px = rng();
}

// Random short runs, so that both packet kinds and rows ending inside
// packets all occur.
inline void fill_runs(Picture& p, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::size_t i = 0;
  while (i < p.pixels.size()) {
    const std::uint32_t colour = rng();
    std::size_t n = 1 + rng() % (rng() % 4 == 0 ? 300 : 3);
    for (; n > 0 && i < p.pixels.size(); --n) p.pixels[i++] = colour;
  }
}

struct Bytes {
  std::vector<std::uint8_t> data;
  std::vector<std::size_t> writes;  // the size of each write
  tga::ByteSink sink() {
    return [this](const void* p, std::size_t n) {
      const auto* b = static_cast<const std::uint8_t*>(p);
      data.insert(data.end(), b, b + n);
      writes.push_back(n);
      return true;
    };
  }
};

// The packets of a type-10 file (any writer's) that hold pixels of two
// rows; -1 when the packets do not fit the file.
inline int packets_across_rows(const std::vector<std::uint8_t>& file) {
  if (file.size() < tga::kHeaderBytes) return -1;
  const tga::Header h = tga::decode_header(file.data());
  const std::size_t b = static_cast<std::size_t>(h.pixel_depth + 7) / 8;
  std::size_t i = tga::kHeaderBytes + h.id_length +
                  static_cast<std::size_t>(h.colour_map_type == 1 ? h.colour_map_length * ((h.colour_map_entry_size + 7) / 8) : 0);
  const std::uint64_t total = static_cast<std::uint64_t>(h.width) * h.height;
  std::uint64_t done = 0;
  int across = 0;
  while (done < total) {
    if (i >= file.size()) return -1;
    const int head = file[i++];
    const std::uint64_t count = static_cast<std::uint64_t>(head & 0x7F) + 1;
    if (done / h.width != (done + count - 1) / h.width) ++across;
    done += count;
    i += (head & 0x80) ? b : b * count;
  }
  return i <= file.size() ? across : -1;
}

inline std::vector<std::uint8_t> tga_bytes(Picture& p, int image_type) {
  Bytes out;
  tga::WriteSettings settings;
  settings.image_type = image_type;
  EXPECT_EQ(tga::write_tga(out.sink(), p.width(), p.height(), tga::rows_of(p.image), settings),
            tga::WriteStatus::kWritten);
  return out.data;
}

inline std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh directory under the system's temporary directory, removed with
// the object.
struct TempDir {
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pictra-tga-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path)) out.push_back(e.path().filename().string());
    return out;
  }
  std::filesystem::path path;
};

}  // namespace pictra::testing
