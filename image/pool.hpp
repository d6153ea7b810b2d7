// The expanded-memory pool: every free page of expanded memory, taken under
// one handle at start and seen through the four 16 KB physical pages of the
// page frame.
//
// Pool images reach their pixels through a window of two consecutive
// physical pages (32 KB: pages 0-1 or 2-3), so a run that starts anywhere in one logical page
// may carry on into the next. A pool image's rows are at most 16 KB long
// (see kMaxPoolRowBytes), so the whole run from any x to the end of its row
// fits one window.
//
// Mapping is what costs on the real hardware, so the window remembers which
// logical page each physical page shows and maps only what a run needs and
// is not already there. A row-by-row walk through an image then costs about
// one map call per 16 KB (one per page it enters), not one per row; when its
// rows cross the pages it costs two, since the page that a row enters at
// the second half of a window must start a window for the row that leaves
// it. Two images whose pages sit in different windows are both reachable
// without remapping.
#pragma once

#include <array>
#include <cstdint>

#include "image/image.hpp"
#include "platform/hardware.hpp"

namespace pictra {

class EmsPool {
 public:
  static constexpr int kPageBytes = platform::Ems::kPageSize;
  // Rows longer than this cannot be reached through one 32 KB window.
  static constexpr int kMaxPoolRowBytes = kPageBytes;
  // Offsets and sizes in the pool are signed 32-bit.
  static constexpr int kMaxPages = 131071;

  // Takes no pages yet; `ems` may be null (a machine without expanded memory).
  explicit EmsPool(platform::Ems* ems) : ems_(ems) {}
  ~EmsPool() { shut_down(); }
  EmsPool(const EmsPool&) = delete;
  EmsPool& operator=(const EmsPool&) = delete;

  // Takes every free page under one handle. False when expanded memory is
  // there but will not give its pages; without expanded memory, or with no
  // free pages, the pool is simply empty.
  bool set_up();
  // Gives the pages back (at exit). Pool images are unreachable afterwards.
  void shut_down();

  bool present() const { return handle_ >= 0; }
  std::int32_t size_bytes() const { return pages_ * kPageBytes; }

  // The address of pool byte `address`, through the window, valid for
  // `run_bytes` bytes (at most kMaxPoolRowBytes) until the next locate.
  std::uint8_t* locate(std::int64_t address, std::int32_t run_bytes);

  // The whole pool as one stretch of memory, for moves that must not
  // disturb the window (compaction). What the window showed is written
  // back first and the window shows nothing afterwards, so the next locate
  // maps again and sees what was moved.
  std::uint8_t* store();

 private:
  // Maps `page` into physical page `physical` unless it is already there.
  void map(int page, int physical);

  platform::Ems* ems_;
  int handle_ = -1;
  int pages_ = 0;
  // The logical page each physical page shows (-1: unknown), and when it
  // was last used, for choosing what to replace.
  std::array<int, platform::Ems::kPhysicalPages> shown_{-1, -1, -1, -1};
  std::array<long long, platform::Ems::kPhysicalPages> used_{};
  long long clock_ = 0;
};

// The locator of a pool image: its record's `store` is the EmsPool.
std::uint32_t* locate_pool_pixel(Image& image, int x, int y);

}  // namespace pictra
