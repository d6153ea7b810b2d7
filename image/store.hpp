// The image store: where every off-screen image gets its record and its
// pixels.
//
// An image of n = width x height x 4 bytes comes, in this order of choice:
//   1. from the expanded-memory pool, the smallest free block that holds it
//      (of equal blocks the one first on the free list), always from the
//      block's low end;
//   2. when no block fits and n < 65000, from conventional memory: one
//      allocation holding the record and then the pixels;
//   3. otherwise, when the pool's free blocks add up to n or more, from the
//      pool after compaction has slid the pool images down over the gaps.
// Releases are counted: an image goes back when its count falls to 0, and a
// pool image's block is merged with the free blocks on both sides. Every
// image's pool_size holds the bytes of pixels it was given, in conventional
// memory as in the pool.
//
// Compaction moves pool pixels with a memory move on the pool's own store.
// It touches no pixel-pipeline, copy or current-image state, so a tool may
// allocate in the middle of its work; but a pointer obtained from a locator
// is stale after any allocation (pool images may have moved) and after the
// next locate of any pool image (the window may have been remapped). Locate
// again after either.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "image/image.hpp"
#include "image/pool.hpp"

namespace pictra {

class Context;
class ImageStore;

// Requests of this many bytes or more never use conventional memory.
constexpr std::int64_t kConventionalLimit = 65000;
// What one record costs in conventional memory.
constexpr long kRecordBytes = static_cast<long>(sizeof(Image));
// The row scratch image and each row of the scratch area hold one screen row.
constexpr int kScratchRowPixels = 512;

// Owns one reference to an image and releases it when dropped, so an escape
// that unwinds through a tool gives its temporary images back.
class ImageHandle {
 public:
  ImageHandle() = default;
  ImageHandle(ImageStore& store, Image* image) : store_(&store), image_(image) {}
  ImageHandle(ImageHandle&& other) noexcept : store_(other.store_), image_(other.take()) {}
  ImageHandle& operator=(ImageHandle&& other) noexcept;
  ImageHandle(const ImageHandle&) = delete;
  ImageHandle& operator=(const ImageHandle&) = delete;
  ~ImageHandle() { reset(); }

  Image* get() const { return image_; }
  Image& operator*() const { return *image_; }
  Image* operator->() const { return image_; }
  explicit operator bool() const { return image_ != nullptr; }

  // Hands the reference over (to a list that keeps the image).
  Image* take() {
    Image* image = image_;
    image_ = nullptr;
    return image;
  }
  // Releases the reference now.
  void reset();

 private:
  ImageStore* store_ = nullptr;
  Image* image_ = nullptr;
};

class ImageStore {
 public:
  explicit ImageStore(Context& ctx);
  // `ems` may be null: no expanded memory.
  ImageStore(platform::Ems* ems, long conventional_budget);
  ~ImageStore();
  ImageStore(const ImageStore&) = delete;
  ImageStore& operator=(const ImageStore&) = delete;

  // Brings the store up once, before any image is made: the row scratch
  // image and the scratch area in conventional memory, then the pool. False
  // when it cannot be set up (the program cannot run).
  bool set_up();
  // Gives the expanded memory back (at exit).
  void shut_down();

  // A new image with a reference count of 1, or null: width and height
  // must be 1 to 32767 and the memory must be there.
  Image* allocate(int width, int height);
  ImageHandle make(int width, int height) { return ImageHandle(*this, allocate(width, height)); }
  // One more user of the image (a cell used as a brush).
  void add_reference(Image* image);
  // Drops one reference; the image goes when the count reaches 0. Null,
  // and records this store does not hold, are ignored.
  void release(Image* image);

  // The sum of the sizes of the pool's free blocks.
  std::int32_t free_pool_bytes() const;
  // Conventional memory the store may still use.
  long conventional_free() const { return conventional_budget_ - conventional_used_; }
  // The free-block list, first block first.
  const Image* free_blocks() const { return free_; }
  // The size of the pool's only block at start; no block larger is used.
  std::int32_t largest_block_at_start() const { return largest_at_start_; }
  EmsPool& pool() { return pool_; }

  // One screen row in conventional memory, the intermediate row of a copy
  // whose both ends are pool images.
  Image* row_scratch() { return row_scratch_; }
  // Two rows of kScratchRowPixels for the row routines (the second starts
  // at scratch_area() + kScratchRowPixels).
  std::uint32_t* scratch_area() { return scratch_area_.empty() ? nullptr : scratch_area_.data(); }

  // The small scratch image reserved at start (50 x 50), kept until
  // memory is freed for optional material.
  Image* scratch_image() { return scratch_image_; }
  bool reserve_scratch_image();
  void release_scratch_images();

  // Set by the status line: called whenever free memory changes.
  std::function<void()> on_free_changed;
  // Set by the prompt box: called with true before compaction starts (to
  // save the prompt lines and say that memory is being tidied) and with
  // false when it ends.
  std::function<void(bool begins)> on_compaction;

 private:
  bool holds(const Image* image) const;
  Image* best_fit(std::int32_t n) const;
  Image* take_from_block(Image* block, std::int32_t n);
  Image* allocate_conventional(std::int32_t n);
  void free_conventional(Image* image);
  // Puts a stretch of the pool on the free list, joined with the free
  // blocks right before and right after it.
  void add_free(std::int32_t offset, std::int32_t size);
  void unlink_free(Image* block);
  // The pool image that starts where the free block ends, if any.
  Image* behind(const Image* block) const;
  Image* compact(std::int32_t n);
  void free_changed() {
    if (on_free_changed) on_free_changed();
  }

  EmsPool pool_;
  long conventional_budget_;
  long conventional_used_ = 0;
  bool set_up_ = false;
  Image* free_ = nullptr;
  std::int32_t largest_at_start_ = 0;
  // Every image handed out and not yet released, oldest first.
  std::vector<Image*> live_;
  Image* row_scratch_ = nullptr;
  std::vector<std::uint32_t> scratch_area_;
  Image* scratch_image_ = nullptr;
};


}  // namespace pictra
