#include "image/pool.hpp"

#include <algorithm>

namespace pictra {

bool EmsPool::set_up() {
  if (handle_ >= 0) return true;
  if (ems_ == nullptr || !ems_->present()) return true;
  const int pages = std::min(ems_->free_pages(), kMaxPages);
  if (pages <= 0) return true;
  const int handle = ems_->allocate(pages);
  if (handle < 0) return false;
  handle_ = handle;
  pages_ = pages;
  shown_.fill(-1);
  // The window needs physical pages 0 and 1 to lie one after the other;
  // a frame where they do not is no use for rows that cross a page.
  if (pages_ >= 2) {
    map(0, 0);
    map(1, 1);
    if (ems_->frame(1) != ems_->frame(0) + kPageBytes) {
      shut_down();
      return true;
    }
  }
  return true;
}

void EmsPool::shut_down() {
  if (handle_ < 0) return;
  ems_->release(handle_);
  handle_ = -1;
  pages_ = 0;
  shown_.fill(-1);
}

void EmsPool::map(int page, int physical) {
  if (shown_[physical] == page) return;
  ems_->map(handle_, page, physical);
  shown_[physical] = page;
  // A page is shown in one place only, so a later look-up finds the copy
  // that its neighbour follows.
  for (int k = 0; k < platform::Ems::kPhysicalPages; ++k) {
    if (k != physical && shown_[k] == page) shown_[k] = -1;
  }
}

std::uint8_t* EmsPool::locate(std::int64_t address, std::int32_t run_bytes) {
  constexpr int kFrame = platform::Ems::kPhysicalPages;
  const int page = static_cast<int>(address / kPageBytes);
  const int offset = static_cast<int>(address % kPageBytes);
  const bool two = offset + run_bytes > kPageBytes && page + 1 < pages_;

  // A run within one page may be seen in any physical page; a run that
  // crosses into the next page needs a window, pages 0-1 or 2-3.
  int where = -1;
  if (!two) {
    for (int k = 0; k < kFrame && where < 0; ++k) {
      if (shown_[k] == page) where = k;
    }
  } else {
    for (int k = 0; k < kFrame && where < 0; k += 2) {
      if (shown_[k] == page && shown_[k + 1] == page + 1) where = k;
    }
    // The page is at the start of a window: bring in only its neighbour,
    // unless that would push out a page used since (another image's).
    for (int k = 0; k < kFrame && where < 0; k += 2) {
      if (shown_[k] == page && used_[k + 1] <= used_[k]) {
        map(page + 1, k + 1);
        where = k;
      }
    }
  }
  if (where < 0) {
    // Replace what was used longest ago: a window for a run that crosses
    // a page, a single page otherwise.
    if (two) {
      const auto age = [&](int k) { return std::max(used_[k], used_[k + 1]); };
      where = age(0) <= age(2) ? 0 : 2;
      map(page, where);
      map(page + 1, where + 1);
    } else {
      where = static_cast<int>(std::min_element(used_.begin(), used_.end()) - used_.begin());
      map(page, where);
    }
  }
  ++clock_;
  used_[where] = clock_;
  if (two) used_[where + 1] = clock_;
  return ems_->frame(where) + offset;
}

std::uint8_t* EmsPool::store() {
  if (handle_ < 0) return nullptr;
  // Expanded memory copies the pages the frame shows back and unmaps them.
  shown_.fill(-1);
  return ems_->handle_memory(handle_);
}

std::uint32_t* locate_pool_pixel(Image& image, int x, int y) {
  auto& pool = *static_cast<EmsPool*>(image.store);
  const std::int64_t index = static_cast<std::int64_t>(y) * image.width + x;
  const std::int32_t run = (image.width - x) * 4;
  return reinterpret_cast<std::uint32_t*>(pool.locate(image.pool_offset + index * 4, run));
}

}  // namespace pictra
