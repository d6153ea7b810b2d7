// The primitives through which every tool reads and
// writes pixels, on the board's frame memory and on off-screen images alike.
//
// The primitives reach pixels only through an image's locator, one locate
// per run of at most kRunPixels, so a run never outgrows what a locator
// promises (a pool image's window holds more than that from any pixel).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/pixels_layout.hpp"
#include "image/image.hpp"
#include "paint/pipeline.hpp"

namespace pictra {

class Context;
namespace platform {
class Board;
}

// The screen's frame memory is 512 pixels wide.
constexpr int kScreenWidth = 512;
constexpr int kDefaultScreenHeight = 400;
// The longest run the primitives move with one locate, and the length of
// each of the two scratch rows.
constexpr int kRunPixels = 512;

// The locator of the screen: `store` is the board's frame memory. The
// simulated memory needs no bank register, so a run reaches to the end of
// its row (and beyond, though no caller may rely on that).
std::uint32_t* locate_screen(Image& image, int x, int y);

// True when the image has pixels the primitives can reach.
inline bool has_pixels(const Image& image) {
  return image.access == Access::kLocated && image.locator != nullptr && image.width > 0 &&
         image.height > 0;
}

// An image in conventional memory that owns its pixels: for tests, the
// benchmarks and any code that needs a private picture outside the store.
class MemoryImage {
 public:
  MemoryImage(int width, int height, std::uint32_t fill = 0);
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

  Image& image() { return record_; }
  std::uint32_t& at(int x, int y) { return pixels_[index(x, y)]; }
  std::uint32_t at(int x, int y) const { return pixels_[index(x, y)]; }
  std::vector<std::uint32_t>& pixels() { return pixels_; }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  std::vector<std::uint32_t> row(int y) const;

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(record_.width) +
           static_cast<std::size_t>(x);
  }
  std::vector<std::uint32_t> pixels_;
  Image record_;
};

// The copy parameters: where copy span and span exchange read, and how many.
struct CopyParams {
  int source_x = 0;
  int source_y = 0;
  int count = 0;
  int row_count = 0;   // the block operations' number of rows
  bool mirror = false;     // copy span reverses the source run
  bool row_order = false;  // the block operations visit rows the other way
};

// The source rectangle of the block operations, corners inclusive.
struct Block {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  int width = 1;
  int height = 1;
};

// The pixel state of a run: the screen image, the three current images, the
// copy parameters and the block, and the primitives over them.
class Pixels {
 public:
  explicit Pixels(Context& ctx);
  Pixels(platform::Board& board, Pipeline& pipeline);
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;

  // The image record over the board's frame memory (storage kind 0).
  Image screen;
  // Always the screen; tools compare against it to know they are on the board.
  Image* const screen_image = &screen;
  Image* target = &screen;       // what get, put and fill address
  Image* source = &screen;       // the two ends of the copies
  Image* destination = &screen;

  CopyParams copy;
  Block block;
  // What get pixel returns outside the target image; it is also the
  // background colour of the colour tools and the colour that the copy form
  // of the transparent blend skips.
  std::uint32_t background_colour = 0;
  // The pixel aspect ratio aspx : aspy, kept in step with the settings.
  int aspx = 17;
  int aspy = 20;

  // Set by the board set-up: twice the lines per field, at most 512 rows.
  void set_screen_height(int height);

  std::uint32_t get_pixel(int x, int y) const;
  void put_pixel(int x, int y);
  void fill_span(int x1, int y, int x2);
  void fill_rectangle(int x1, int y1, int x2, int y2);
  void copy_span(int dx, int dy);
  void span_exchange(int dx, int dy);
  void set_block(int x1, int y1, int x2, int y2);
  void block_copy(int dx, int dy);
  void exchange_copy(int dx, int dy);

  Pipeline& pipeline() { return pipeline_; }

 private:
  Pipeline& pipeline_;
  std::array<std::uint32_t, 2 * kRunPixels> scratch_{};
};

// Points the copy ends at two images for as long as it lives, then puts the
// old ends and copy parameters back, on an escape too, so that no later
// tool finds them on an image that has been released since.
class CopyEnds {
 public:
  explicit CopyEnds(Pixels& px) : px_(px), source_(px.source), destination_(px.destination), copy_(px.copy) {}
  CopyEnds(Pixels& px, Image& from, Image& to) : CopyEnds(px) {
    px.source = &from;
    px.destination = &to;
  }
  ~CopyEnds() {
    px_.source = source_;
    px_.destination = destination_;
    px_.copy = copy_;
  }
  CopyEnds(const CopyEnds&) = delete;
  CopyEnds& operator=(const CopyEnds&) = delete;

 private:
  Pixels& px_;
  Image* source_;
  Image* destination_;
  CopyParams copy_;
};

}  // namespace pictra
