#include "image/pool.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/store.hpp"

namespace pictra {
namespace {

constexpr int kPage = platform::Ems::kPageSize;

std::uint32_t stored_pixel(ImageStore& store, const Image& image, int x, int y) {
  std::uint32_t v = 0;
  const std::int64_t at = image.pool_offset + (static_cast<std::int64_t>(y) * image.width + x) * 4;
  std::memcpy(&v, store.pool().store() + at, 4);
  return v;
}

TEST(PoolLocator, ReachesTheWholeRunFromAnyColumnToTheEndOfTheRow) {
  struct Case {
    const char* name;
    int pad_bytes;  // pool bytes taken before the image
    int width;
    int height;
  };
  const Case cases[] = {
      {"screen rows on page boundaries", 0, 512, 40},
      {"screen rows crossing pages", 10000, 512, 40},
      {"rows starting at the last pixel of a page", kPage - 4, 512, 9},
      {"the longest rows, every one crossing a page", 100, 4096, 6},
      {"a one-pixel column over many pages", 0, 1, 9000},
      {"odd widths", 12, 333, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Ems ems(16);
    ImageStore store(&ems, 400 * 1024);
    ASSERT_TRUE(store.set_up());
    if (c.pad_bytes > 0) {
      ASSERT_NE(store.allocate(1, c.pad_bytes / 4), nullptr);
    }
    Image* image = store.allocate(c.width, c.height);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->pool_offset, c.pad_bytes);
    for (int start : {0, c.width / 2, c.width - 1}) {
      for (int y = 0; y < c.height; ++y) {
        std::uint32_t* run = image->locate(start, y);
        for (int x = start; x < c.width; ++x) run[x - start] = static_cast<std::uint32_t>(start * 7 + y * 65536 + x);
      }
      for (int y = 0; y < c.height; ++y) {
        for (int x = start; x < c.width; ++x) {
          ASSERT_EQ(stored_pixel(store, *image, x, y), static_cast<std::uint32_t>(start * 7 + y * 65536 + x))
              << "from column " << start << ", pixel (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST(PoolLocator, AWholeScreenCopyMapsOncePerPageNotOncePerRow) {
  // 512 x 400 pixels are 800 KB: 50 pages for 400 rows. A row that crosses
  // a page needs both pages at once in one window (physical pages 0-1 or
  // 2-3); the page it enters in the window's second half must then start a
  // window for the row that leaves it, so rows that cross pages cost two
  // maps per page and image. Either way it is about a quarter of a map per
  // row or less, not one.
  struct Case {
    const char* name;
    bool behind_scratch;  // the buffers lie behind the 50 x 50 scratch image
    bool buffer_to_buffer;
    long most_calls;
  };
  const Case cases[] = {
      {"screen into a buffer on page boundaries", false, false, 52},
      {"screen into a buffer whose rows cross pages", true, false, 102},
      {"buffer to buffer through the row scratch image", false, true, 102},
      {"buffer to buffer, rows crossing pages", true, true, 205},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Ems ems(512);
    platform::Board board;
    ImageStore store(&ems, 400 * 1024);
    ASSERT_TRUE(store.set_up());
    if (c.behind_scratch) {
      ASSERT_TRUE(store.reserve_scratch_image());
    }
    Image* first = store.allocate(512, 400);
    Image* second = c.buffer_to_buffer ? store.allocate(512, 400) : nullptr;
    ASSERT_NE(first, nullptr);
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 512; ++x) board.row(y)[x] = static_cast<std::uint32_t>(y << 16 | x);
    }
    if (second == nullptr) ems.reset_map_calls();
    for (int y = 0; y < 400; ++y) std::memcpy(first->locate(0, y), board.row(y), 2048);
    Image* target = first;
    if (second != nullptr) {
      ems.reset_map_calls();
      std::uint32_t* row = store.row_scratch()->locate(0, 0);
      for (int y = 0; y < 400; ++y) {
        std::memcpy(row, first->locate(0, y), 2048);
        std::memcpy(second->locate(0, y), row, 2048);
      }
      target = second;
    }

    EXPECT_LE(ems.map_calls(), c.most_calls);
    const long locates = second != nullptr ? 2 * 400 : 400;
    EXPECT_LE(ems.map_calls(), locates / 4);
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 512; x += 73) ASSERT_EQ(stored_pixel(store, *target, x, y), board.row(y)[x]);
    }
  }
}

TEST(EmsPool, SetUpNeedsNothingWithoutExpandedMemoryAndGivesPagesBack) {
  EmsPool none(nullptr);
  EXPECT_TRUE(none.set_up());
  EXPECT_FALSE(none.present());
  EXPECT_EQ(none.size_bytes(), 0);

  platform::Ems ems(6);
  ASSERT_GE(ems.allocate(2), 0);  // someone else holds two pages
  {
    EmsPool pool(&ems);
    ASSERT_TRUE(pool.set_up());
    EXPECT_TRUE(pool.present());
    EXPECT_EQ(pool.size_bytes(), 4 * kPage);
    EXPECT_EQ(ems.free_pages(), 0);
  }
  EXPECT_EQ(ems.free_pages(), 4);
}

}  // namespace
}  // namespace pictra
