// The image record: the header of every image, on the board or in memory
// (the screen, buffers, cells, the row scratch image, pool free blocks).
//
// Pixels of an image in memory are 4 bytes each, row after row, row 0
// first, with no padding: pixel (x, y) lies (y * width + x) * 4 bytes from
// the first pixel. Picture row 0 is the bottom row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pictra {

enum class Storage : std::int16_t {
  kBoard = 0,          // the board's frame buffer (the screen)
  kPool = 4,           // the expanded-memory pool
  kConventional = 42,  // conventional memory
};

enum class Access : std::int16_t {
  kLocated = 0,  // in memory through the locator; rows move as plain memory
  kRows = 2,     // through the row reader and row writer
  kNone = 4,     // no pixels: reads and writes do nothing
};

struct Image;

// Maps (x, y) to the address of that pixel. The pointer reaches the pixels
// from x to the end of row y, and stays valid until the next locate of any
// pool image or the next allocation (compaction may move pool images): no
// located pointer is held across either.
using Locator = std::uint32_t* (*)(Image& image, int x, int y);
// Moves n pixels of row y, starting at x, between the image and a row area.
using RowReader = void (*)(Image& image, int x, int y, int n, std::uint32_t* row);
using RowWriter = void (*)(Image& image, int x, int y, int n, const std::uint32_t* row);

struct Image {
  Image* next = nullptr;  // the next record of the list the image is on
  Storage storage = Storage::kConventional;
  Access access = Access::kLocated;
  std::int16_t number = 0;  // buffer or cell number; the top bit is the compaction walk's
  std::int16_t width = 0;
  std::int16_t height = 0;
  std::int16_t x = 0;  // a screen position kept with the image (cells)
  std::int16_t y = 0;
  Locator locator = nullptr;
  RowReader row_reader = nullptr;
  RowWriter row_writer = nullptr;
  std::int32_t pool_offset = 0;  // byte offset of the first pixel in the pool
  std::int32_t pool_size = 0;    // bytes reserved in the pool
  std::int16_t reference_count = 1;

  // Where the pixels are, for the locator: the first pixel of a
  // conventional-memory image or the frame memory, or the pool's state.
  void* store = nullptr;

  std::uint32_t* locate(int px, int py) { return locator(*this, px, py); }
};

// The locator of a conventional-memory image: `store` is its first pixel,
// rows follow one another with no padding.
inline std::uint32_t* locate_conventional(Image& image, int x, int y) {
  return static_cast<std::uint32_t*>(image.store) + (static_cast<std::ptrdiff_t>(y) * image.width + x);
}

}  // namespace pictra
