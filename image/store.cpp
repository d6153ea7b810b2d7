/*
 * Hands out image records with their pixels and takes them back by reference count. The pool is
 * divided between the pool images in live_ and the blocks on the free list: an allocation cuts
 * bytes off a block, and a release returns them through add_free. Conventional images are single
 * allocations charged to conventional_used_ and credited again when freed. set_up has to come
 * before any pool allocation, since it puts the first block on the free list.
 */
#include "image/store.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/context.hpp"

namespace pictra {

ImageHandle& ImageHandle::operator=(ImageHandle&& other) noexcept {
  // Without this test, assigning a handle to itself would release the image and leave the handle
  // empty.
  if (this != &other) {
    reset();
    store_ = other.store_;
    image_ = other.take();
  }
  return *this;
}

void ImageHandle::reset() {
  if (image_ != nullptr && store_ != nullptr) store_->release(image_);
  image_ = nullptr;
}

ImageStore::ImageStore(Context& ctx)
    : ImageStore(ctx.platform.ems.get(), ctx.platform.conventional_budget) {}

ImageStore::ImageStore(platform::Ems* ems, long conventional_budget)
    : pool_(ems), conventional_budget_(conventional_budget) {}

// Reference counts no longer matter here: every record still live goes. A conventional record
// shares its allocation with its pixels and must go through free_conventional, while a pool record
// was made with plain new. The row scratch is never in live_, so it is freed separately.
ImageStore::~ImageStore() {
  for (Image* image : live_) {
    if (image->storage == Storage::kConventional) {
      free_conventional(image);
    } else {
      delete image;
    }
  }
  if (row_scratch_ != nullptr) free_conventional(row_scratch_);
  while (free_ != nullptr) {
    Image* next = free_->next;
    delete free_;
    free_ = next;
  }
}

bool ImageStore::set_up() {
  if (set_up_) return true;
  const long scratch_bytes = 2L * kScratchRowPixels * 4;
  // Asks for everything at once, before anything is taken: 2048 bytes for the row, its record, and
  // 4096 for the two rows of the scratch area.
  if (conventional_free() < kScratchRowPixels * 4 + kRecordBytes + scratch_bytes) return false;
  row_scratch_ = allocate_conventional(kScratchRowPixels * 4);
  if (row_scratch_ == nullptr) return false;
  row_scratch_->width = kScratchRowPixels;
  row_scratch_->height = 1;
  scratch_area_.assign(2 * kScratchRowPixels, 0);
  // The vector does not come from allocate_conventional, so its bytes are charged to the budget by
  // hand.
  conventional_used_ += scratch_bytes;

  if (!pool_.set_up()) return false;
  if (pool_.present()) {
    add_free(0, pool_.size_bytes());
    largest_at_start_ = pool_.size_bytes();
  }
  set_up_ = true;
  return true;
}

void ImageStore::shut_down() { pool_.shut_down(); }

// Compares addresses and never reads the record, so it can be asked about a pointer whose record
// is already gone.
bool ImageStore::holds(const Image* image) const {
  return std::find(live_.begin(), live_.end(), image) != live_.end();
}

Image* ImageStore::allocate(int width, int height) {
  // 32767 is the largest value the 16-bit width and height of the record can hold.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  const std::int64_t wide = static_cast<std::int64_t>(width) * height * 4;
  // A pool image's rows must fit the window; its size must fit an offset.
  const bool pool_can = pool_.present() && width * 4 <= EmsPool::kMaxPoolRowBytes &&
                        wide <= pool_.size_bytes();
  if (!pool_can && wide >= kConventionalLimit) return nullptr;
  const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(wide, INT32_MAX));

  Image* image = nullptr;
  if (pool_can) {
    if (Image* block = best_fit(n)) image = take_from_block(block, n);
  }
  if (image == nullptr && wide < kConventionalLimit) image = allocate_conventional(n);
  // The sum is checked first, so that images are not moved, and pointers to their pixels made
  // stale, for a request compaction could not meet.
  if (image == nullptr && pool_can && free_pool_bytes() >= n) {
    if (Image* block = compact(n)) image = take_from_block(block, n);
  }
  if (image == nullptr) return nullptr;

  image->width = static_cast<std::int16_t>(width);
  image->height = static_cast<std::int16_t>(height);
  image->reference_count = 1;
  live_.push_back(image);
  free_changed();
  return image;
}

void ImageStore::add_reference(Image* image) {
  if (image != nullptr && holds(image)) ++image->reference_count;
}

void ImageStore::release(Image* image) {
  if (image == nullptr) return;
  auto it = std::find(live_.begin(), live_.end(), image);
  if (it == live_.end()) return;
  // Only the release that brings the count to 0 frees: the record is gone
  // afterwards, so a stray extra release finds nothing to free twice.
  if (--image->reference_count > 0) return;
  live_.erase(it);
  // The scratch image may also go through an ordinary release. Forgetting it here lets
  // reserve_scratch_image make a new one and keeps scratch_image from returning a dead record.
  if (image == scratch_image_) scratch_image_ = nullptr;
  if (image->storage == Storage::kPool) {
    add_free(image->pool_offset, image->pool_size);
    delete image;
  } else {
    free_conventional(image);
  }
  free_changed();
}

std::int32_t ImageStore::free_pool_bytes() const {
  std::int64_t sum = 0;
  for (const Image* b = free_; b != nullptr; b = b->next) sum += b->pool_size;
  return static_cast<std::int32_t>(sum);
}

Image* ImageStore::best_fit(std::int32_t n) const {
  Image* best = nullptr;
  for (Image* b = free_; b != nullptr; b = b->next) {
    if (b->pool_size < n || b->pool_size > largest_at_start_) continue;
    if (best == nullptr || b->pool_size < best->pool_size) best = b;
  }
  return best;
}

Image* ImageStore::take_from_block(Image* block, std::int32_t n) {
  // Copying the block's record brings the storage kind, locator and store along. A block at 0 of
  // 10000 bytes asked for 4000 gives an image at 0 and stays on the list at 4000 with 6000 bytes.
  auto* image = new Image(*block);
  image->next = nullptr;
  image->pool_size = n;
  block->pool_offset += n;
  block->pool_size -= n;
  // A used-up block leaves the list at once, so no empty block is left for the joining in add_free
  // or for behind to trip over.
  if (block->pool_size == 0) {
    unlink_free(block);
    delete block;
  }
  return image;
}

Image* ImageStore::allocate_conventional(std::int32_t n) {
  const long total = kRecordBytes + n;
  if (total > conventional_free()) return nullptr;
  void* memory = ::operator new(static_cast<std::size_t>(total), std::nothrow);
  if (memory == nullptr) return nullptr;
  auto* image = new (memory) Image{};
  image->storage = Storage::kConventional;
  image->access = Access::kLocated;
  image->locator = &locate_conventional;
  // The pixels start right after the record in the same allocation, so freeing the record frees
  // them too.
  image->store = static_cast<std::uint8_t*>(memory) + sizeof(Image);
  // The size is kept in the record, so that freeing does not depend on the
  // width and height staying as they were made.
  image->pool_size = n;
  conventional_used_ += total;
  return image;
}

void ImageStore::free_conventional(Image* image) {
  // Read before the destructor runs, and the same sum that allocate_conventional charged, so the
  // budget comes out even.
  conventional_used_ -= kRecordBytes + image->pool_size;
  image->~Image();
  ::operator delete(static_cast<void*>(image));
}

// Freeing 4000-5999 between free blocks 0-3999 and 6000-9999 leaves a single block 0-9999. The new
// block absorbs its neighbours, whose records are deleted, so a pointer to a free block may be
// dead after this call.
void ImageStore::add_free(std::int32_t offset, std::int32_t size) {
  auto* block = new Image{};
  block->storage = Storage::kPool;
  block->access = Access::kLocated;
  block->locator = &locate_pool_pixel;
  block->store = &pool_;
  block->pool_offset = offset;
  block->pool_size = size;
  block->next = free_;
  free_ = block;
  // Free blocks never touch one another, so there is at most one block on
  // each side to join.
  for (Image* b = block->next; b != nullptr;) {
    // Taken before the joins, which may delete b.
    Image* next = b->next;
    if (b->pool_offset + b->pool_size == block->pool_offset) {
      block->pool_offset = b->pool_offset;
      block->pool_size += b->pool_size;
      unlink_free(b);
      delete b;
    } else if (block->pool_offset + block->pool_size == b->pool_offset) {
      block->pool_size += b->pool_size;
      unlink_free(b);
      delete b;
    }
    b = next;
  }
}

void ImageStore::unlink_free(Image* block) {
  // Walking the links and not the blocks lets the first block be unlinked like the others, by
  // changing free_ itself.
  for (Image** link = &free_; *link != nullptr; link = &(*link)->next) {
    if (*link == block) {
      *link = block->next;
      block->next = nullptr;
      return;
    }
  }
}

Image* ImageStore::behind(const Image* block) const {
  const std::int32_t end = block->pool_offset + block->pool_size;
  for (Image* image : live_) {
    if (image->storage == Storage::kPool && image->pool_offset == end) return image;
  }
  return nullptr;
}

Image* ImageStore::compact(std::int32_t n) {
  if (on_compaction) on_compaction(true);
  std::uint8_t* memory = pool_.store();
  // Slide the image lying right behind a free block down over it, so the
  // gap moves up and joins the next one; start again until nothing moves.
  for (;;) {
    Image* block = free_;
    Image* image = nullptr;
    while (block != nullptr && (image = behind(block)) == nullptr) block = block->next;
    if (image == nullptr) break;
    // With free 0-999, an image at 1000-2999 and free 3000-3999, the image moves to 0 and the gap,
    // now 2000-2999, joins the last block as 2000-3999.
    const std::int32_t gap = block->pool_offset;
    const std::int32_t size = block->pool_size;
    // The two ranges overlap when the image is larger than the gap, so this has to be memmove and
    // not memcpy.
    std::memmove(memory + gap, memory + image->pool_offset, static_cast<std::size_t>(image->pool_size));
    image->pool_offset = gap;
    unlink_free(block);
    delete block;
    add_free(gap + image->pool_size, size);
  }
  Image* found = nullptr;
  // Once no image lies behind a free block, the free bytes have gathered in one block at the top
  // of the pool, and this is where it is found.
  for (Image* b = free_; b != nullptr && found == nullptr; b = b->next) {
    if (b->pool_size >= n && b->pool_size <= largest_at_start_) found = b;
  }
  if (on_compaction) on_compaction(false);
  return found;
}

bool ImageStore::reserve_scratch_image() {
  if (scratch_image_ == nullptr) scratch_image_ = allocate(50, 50);
  return scratch_image_ != nullptr;
}

void ImageStore::release_scratch_images() {
  Image* image = scratch_image_;
  scratch_image_ = nullptr;
  release(image);
}

}  // namespace pictra
