/*
 * Checks an image store that hands out pixel memory from a pool of expanded-memory pages and, for
 * small images, from a conventional memory budget. The tests drive it through set-up, allocation,
 * reference counting and release, then compare its free list, byte counts and image offsets with
 * hand-computed values. Many start from a fresh one-page or few-page pool, where images lie end to
 * end and offsets can be predicted. Painted patterns show whether pixels survive when compaction
 * moves images. A seeded random run at the end mixes these paths and checks after its changes that
 * free blocks and live images still tile the pool.
 */
#include "image/store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/unwind.hpp"

namespace pictra {
namespace {

// The layouts below count on 16384 bytes: eight images of 16384 bytes fill eight pages, and a row
// of 4096 four-byte pixels fills one.
constexpr int kPage = platform::Ems::kPageSize;
// What set-up itself takes from conventional memory.
constexpr long kSetUpBytes = kScratchRowPixels * 4 + kRecordBytes + 2 * kScratchRowPixels * 4;

// Bundles a pool and a store that is already set up. The store is given a pointer to ems, so ems
// must stay declared first: members are built in that order and destroyed in reverse. A failed
// set-up is recorded with EXPECT because ASSERT returns from the function, which a constructor
// does not allow.
struct Rig {
  explicit Rig(int pages, long budget = 400 * 1024) : ems(pages), store(&ems, budget) {
    EXPECT_TRUE(store.set_up());
  }
  platform::Ems ems;
  ImageStore store;
};

// A stretch of the pool in bytes. The defaulted comparison lets whole lists be compared in one
// EXPECT_EQ. The size is signed, and tiling_fault uses a negative one to mark a free block.
struct Block {
  std::int32_t offset;
  std::int32_t size;
  friend bool operator==(const Block&, const Block&) = default;
};

// Copies the free list in list order, which depends on the order of releases and is not address
// order. As a copy it can be kept and compared with the list after a later call.
std::vector<Block> free_list(const ImageStore& store) {
  std::vector<Block> out;
  for (const Image* b = store.free_blocks(); b != nullptr; b = b->next) {
    out.push_back({b->pool_offset, b->pool_size});
  }
  return out;
}

// Turns a list into text for a failure message, so {0, 1024} reads "[0+1024]".
std::string show(const std::vector<Block>& blocks) {
  std::string s;
  for (const Block& b : blocks) s += "[" + std::to_string(b.offset) + "+" + std::to_string(b.size) + "]";
  return s;
}

// Lays images of the given byte sizes (multiples of 4) end to end from the
// bottom of the pool, as columns one pixel wide.
std::vector<Image*> lay_out(ImageStore& store, const std::vector<int>& sizes) {
  std::vector<Image*> images;
  for (int bytes : sizes) {
    Image* image = store.allocate(1, bytes / 4);
    // A null image is still pushed, so index i in the result stays the i-th requested size.
    EXPECT_NE(image, nullptr);
    images.push_back(image);
  }
  return images;
}

// Gives each pixel a value made of tag, row and column: pattern(1, 2, 3) is 0x01002003 with the
// arguments read as tag, x and y swapped into place, that is 0x01003002. Only the low 8 bits of
// the tag survive the shift, so tags 256 apart paint alike.
std::uint32_t pattern(int image, int x, int y) {
  return static_cast<std::uint32_t>(image) << 24 ^ static_cast<std::uint32_t>(y) << 12 ^ static_cast<std::uint32_t>(x);
}

void paint(Image& image, int tag) {
  for (int y = 0; y < image.height; ++y) {
    // The row is located afresh for every y; only the pixels within one row are taken to be
    // contiguous from the returned pointer.
    std::uint32_t* row = image.locate(0, y);
    for (int x = 0; x < image.width; ++x) row[x] = pattern(tag, x, y);
  }
}

// The first pixel that differs from what paint() wrote, as text; empty when
// all are there.
std::string check(Image& image, int tag) {
  for (int y = 0; y < image.height; ++y) {
    // Locating again here, not reusing an address from paint(), is what lets the check work after
    // compaction has moved the image.
    const std::uint32_t* row = image.locate(0, y);
    for (int x = 0; x < image.width; ++x) {
      if (row[x] != pattern(tag, x, y)) {
        return "image " + std::to_string(tag) + " pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return "";
}

TEST(ImageStore, SetUpTakesEveryFreePageAsOneBlock) {
  struct Case {
    const char* name;
    int pages;
    long budget;
    bool ok;
    std::vector<Block> blocks;
  };
  const Case cases[] = {
      {"no expanded memory: an empty pool is no failure", 0, 400 * 1024, true, {}},
      {"eight pages", 8, 400 * 1024, true, {{0, 8 * kPage}}},
      {"one page", 1, 400 * 1024, true, {{0, kPage}}},
      {"scratch rows do not fit conventional memory", 8, kSetUpBytes - 1, false, {}},
      {"scratch rows just fit", 8, kSetUpBytes, true, {{0, 8 * kPage}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Ems ems(c.pages);
    ImageStore store(&ems, c.budget);
    EXPECT_EQ(store.set_up(), c.ok);
    EXPECT_EQ(free_list(store), c.blocks);
    // After a failed set-up only the empty free list is checked; the figures below hold for a
    // store that is ready.
    if (!c.ok) continue;
    EXPECT_EQ(store.free_pool_bytes(), c.pages * kPage);
    EXPECT_EQ(store.largest_block_at_start(), c.pages * kPage);
    // Set-up leaves no page for anyone else, and shut_down must hand every one back, as the last
    // check of the loop confirms.
    EXPECT_EQ(ems.free_pages(), 0);
    ASSERT_NE(store.row_scratch(), nullptr);
    EXPECT_EQ(store.row_scratch()->storage, Storage::kConventional);
    EXPECT_EQ(store.row_scratch()->width, 512);
    EXPECT_NE(store.scratch_area(), nullptr);
    store.shut_down();
    EXPECT_EQ(ems.free_pages(), c.pages);
  }
}

TEST(ImageStore, RejectsSizesThatAreNotThere) {
  struct Case {
    const char* name;
    int width;
    int height;
  };
  const Case cases[] = {
      {"zero width", 0, 10},
      {"zero height", 10, 0},
      {"negative width", -4, 10},
      {"negative height", 10, -1},
      {"width past 16 bits", 32768, 1},
      {"height past 16 bits", 1, 32768},
      // 32767 x 32767 x 4 wraps a 32-bit size to a small number.
      {"size past 32 bits", 32767, 32767},
      {"more than the pool and not small", 1024, 1024},
  };
  // One rig serves all the cases because a refused request must leave the single free block as it
  // was. A case that changed the pool would make the following ones fail too.
  Rig rig(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rig.store.allocate(c.width, c.height), nullptr);
    EXPECT_EQ(free_list(rig.store), (std::vector<Block>{{0, 8 * kPage}}));
  }
}

// Covers the order of choice and its limits. A column of 16249 pixels is 64996 bytes and may go to
// conventional memory; 16250 pixels make 65000 and may not. A pool row may take one page at most:
// 4096 pixels are 16384 bytes, while 4097 are 16388 and can only go to conventional memory, if the
// image is small enough.
TEST(ImageStore, ChoosesThePoolThenSmallConventionalImages) {
  struct Case {
    const char* name;
    int pages;
    long budget;
    int width;
    int height;
    bool made;
    Storage storage;
  };
  const Case cases[] = {
      {"fits the pool: pool, however small", 8, 400 * 1024, 2, 2, true, Storage::kPool},
      {"64 996 bytes fit the pool: pool", 8, 400 * 1024, 1, 16249, true, Storage::kPool},
      {"no pool, 64 996 bytes: conventional", 0, 400 * 1024, 1, 16249, true, Storage::kConventional},
      {"no pool, 65 000 bytes: none", 0, 400 * 1024, 1, 16250, false, Storage::kPool},
      {"no pool, 65 000 bytes as 125 x 130: none", 0, 400 * 1024, 125, 130, false, Storage::kPool},
      {"pool too small, 64 996 bytes: conventional", 1, 400 * 1024, 1, 16249, true, Storage::kConventional},
      {"pool too small, 65 000 bytes: none", 1, 400 * 1024, 1, 16250, false, Storage::kPool},
      {"no pool, conventional memory used up", 0, kSetUpBytes + 100, 10, 10, false, Storage::kPool},
      {"no pool, conventional memory just enough", 0, kSetUpBytes + kRecordBytes + 400, 10, 10, true,
       Storage::kConventional},
      {"rows too long for the window: conventional", 8, 400 * 1024, 4097, 1, true, Storage::kConventional},
      {"the longest rows the window takes: pool", 8, 400 * 1024, 4096, 2, true, Storage::kPool},
      {"rows too long and not small: none", 8, 400 * 1024, 4097, 4, false, Storage::kPool},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Ems ems(c.pages);
    ImageStore store(&ems, c.budget);
    ASSERT_TRUE(store.set_up());
    // Read after set-up, so that later differences come from this one image and not from the
    // scratch rows.
    const long conventional = store.conventional_free();
    Image* image = store.allocate(c.width, c.height);
    ASSERT_EQ(image != nullptr, c.made);
    if (!c.made) {
      // A refused request must not leave its record or pixels charged to the budget.
      EXPECT_EQ(store.conventional_free(), conventional);
      continue;
    }
    EXPECT_EQ(image->storage, c.storage);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->reference_count, 1);
    EXPECT_EQ(image->access, Access::kLocated);
    // Widened before multiplying, so the product is computed in 64 bits.
    const std::int64_t bytes = static_cast<std::int64_t>(c.width) * c.height * 4;
    EXPECT_EQ(image->pool_size, bytes);
    if (c.storage == Storage::kPool) {
      EXPECT_EQ(store.free_pool_bytes(), c.pages * kPage - bytes);
    } else {
      // A conventional image is charged for its record as well as its pixels: 10 x 10 costs
      // kRecordBytes + 400.
      EXPECT_EQ(store.conventional_free(), conventional - kRecordBytes - bytes);
    }
    // Every pixel is reachable and holds what was written.
    paint(*image, 1);
    EXPECT_EQ(check(*image, 1), "");
    store.release(image);
    EXPECT_EQ(store.conventional_free(), conventional);
    EXPECT_EQ(store.free_pool_bytes(), c.pages * kPage);
  }
}

TEST(ImageStore, TakesTheSmallestBlockThatFitsFirstOfEqualsAndItsLowEnd) {
  // The 64-byte images are spacers that stay allocated, so released blocks cannot join. In the
  // first case the images start at 0, 1024, 1088 and 2112. Releasing 0 and then 2 puts the block
  // at 1088 first, and of two equal fits that one is taken. In the third, blocks of 2048 at 0 and
  // 1024 at 2112 are free, and the exact fit at 2112 wins although it comes later in the list.
  struct Case {
    const char* name;
    std::vector<int> layout;    // bytes of the images laid end to end
    std::vector<int> released;  // which of them are released, in order
    int request;                // bytes
    int expected_offset;
  };
  // Releases push blocks to the front of the free list, so the block
  // released last is the first one found.
  const Case cases[] = {
      {"equal blocks: the first on the list", {1024, 64, 1024, 64}, {0, 2}, 1024, 1088},
      {"equal blocks, other order", {1024, 64, 1024, 64}, {2, 0}, 1024, 0},
      {"the smaller block, though found later", {2048, 64, 1024, 64}, {2, 0}, 1024, 2112},
      {"the smaller block, found first", {2048, 64, 1024, 64}, {0, 2}, 1024, 2112},
      {"a part of a block from its low end", {2048, 64, 4096, 64}, {0, 2}, 1024, 0},
      {"none fits but the rest of the pool", {1024, 64, 1024, 64}, {0, 2}, 2048, 2176},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new pool, since the expected offsets assume that the layout starts at 0.
    Rig rig(1);
    std::vector<Image*> images = lay_out(rig.store, c.layout);
    for (int i : c.released) rig.store.release(images[i]);
    Image* image = rig.store.allocate(1, c.request / 4);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->storage, Storage::kPool);
    EXPECT_EQ(image->pool_offset, c.expected_offset);
  }
}

TEST(ImageStore, ReleaseJoinsTheFreeBlocksOnBothSides) {
  // In the "both sides" case, releasing 0 and 2 leaves separate blocks at 0 and 2048; releasing 1
  // closes the gap and gives one block of 3072. In the next case, releasing 3 first joins the tail
  // at 4096, and releasing 2 then links that with block 1, so a single block runs from 1024 to the
  // end.
  struct Case {
    const char* name;
    std::vector<int> released;
    std::vector<Block> blocks;
  };
  // Images of 1024 bytes at 0, 1024, 2048 and 3072; the rest of the page
  // free from 4096.
  const Case cases[] = {
      {"no neighbour", {1}, {{1024, 1024}, {4096, kPage - 4096}}},
      {"the one below", {1, 2}, {{1024, 2048}, {4096, kPage - 4096}}},
      {"the one above", {2, 1}, {{1024, 2048}, {4096, kPage - 4096}}},
      {"both sides", {0, 2, 1}, {{0, 3072}, {4096, kPage - 4096}}},
      {"both sides, with the rest of the pool", {1, 3, 2}, {{1024, kPage - 1024}}},
      {"everything back", {3, 1, 0, 2}, {{0, kPage}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(1);
    std::vector<Image*> images = lay_out(rig.store, {1024, 1024, 1024, 1024});
    for (int i : c.released) rig.store.release(images[i]);
    std::vector<Block> got = free_list(rig.store);
    // Joining is under test here, not list order, so the blocks are sorted by offset to match the
    // expected lists.
    std::sort(got.begin(), got.end(), [](const Block& a, const Block& b) { return a.offset < b.offset; });
    EXPECT_EQ(got, c.blocks) << show(got);
  }
}

TEST(ImageStore, OnlyTheReleaseThatReachesZeroFrees) {
  Rig rig(1);
  std::vector<Image*> images = lay_out(rig.store, {1024, 1024});
  rig.store.add_reference(images[0]);
  EXPECT_EQ(images[0]->reference_count, 2);
  rig.store.release(images[0]);
  EXPECT_EQ(rig.store.free_pool_bytes(), kPage - 2048);  // still in use
  rig.store.release(images[0]);
  EXPECT_EQ(free_list(rig.store), (std::vector<Block>{{0, 1024}, {2048, kPage - 2048}}));
  // A release too many, and releases of records the store never made or
  // keeps for itself, leave the free list alone.
  rig.store.release(images[0]);
  rig.store.release(nullptr);
  Image stranger;
  rig.store.release(&stranger);
  rig.store.release(rig.store.row_scratch());
  EXPECT_EQ(free_list(rig.store), (std::vector<Block>{{0, 1024}, {2048, kPage - 2048}}));
  // Only images[1] is still held, so 1024 bytes are missing. A second freeing of images[0] would
  // show up here as a larger total.
  EXPECT_EQ(rig.store.free_pool_bytes(), kPage - 1024);
}

// The request is 64 x 129 x 4 = 33024 bytes against 32768 free, 256 short, so moving images could
// not help. The budget of exactly kSetUpBytes leaves nothing in conventional memory, where a
// request of this size could otherwise go.
TEST(ImageStore, FailsAtOnceWhenTheFreeBlocksAddUpToLessThanTheRequest) {
  // Four pages hold eight images of 8 KB; every other one is released, so
  // 32 KB are free in four pieces.
  Rig rig(4, kSetUpBytes);
  std::vector<Image*> images = lay_out(rig.store, std::vector<int>(8, 8192));
  for (int i = 0; i < 8; i += 2) rig.store.release(images[i]);
  const std::vector<Block> before = free_list(rig.store);
  int compactions = 0;
  // Counts both the begin and the end notice, so zero means that compaction did not even start.
  rig.store.on_compaction = [&](bool) { ++compactions; };
  EXPECT_EQ(rig.store.allocate(64, 129), nullptr);  // 33 024 bytes
  EXPECT_EQ(compactions, 0);
  EXPECT_EQ(free_list(rig.store), before);
  // The surviving images must still lie where lay_out put them.
  for (int i = 1; i < 8; i += 2) EXPECT_EQ(images[i]->pool_offset, i * 8192);
}

// Eight images fill the pool and every other one is released, so half of it is free but in pieces
// too small for the request. In the first case 65000 bytes are wanted and 65536 are free in four
// pieces of 16384; in the second 16384 are wanted and the pieces are 8192.
TEST(ImageStore, CompactionMakesRoomAndKeepsThePixels) {
  struct Case {
    const char* name;
    int pages;
    long budget;
    int image_bytes;  // eight of them fill the pool
    int width;        // the request that needs compaction
    int height;
  };
  const Case cases[] = {
      {"65 000 bytes never go to conventional memory", 8, 400 * 1024, 16384, 125, 130},
      {"a small request when conventional memory is full", 4, kSetUpBytes, 8192, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.pages, c.budget);
    std::vector<Image*> images;
    for (int i = 0; i < 8; ++i) {
      // A row of 64 pixels is 256 bytes, so dividing by 256 gives the height: 16384 bytes make 64
      // rows.
      images.push_back(rig.store.allocate(64, c.image_bytes / 256));
      ASSERT_NE(images.back(), nullptr);
      ASSERT_EQ(images.back()->storage, Storage::kPool);
      paint(*images.back(), i);
    }
    for (int i = 0; i < 8; i += 2) rig.store.release(images[i]);
    EXPECT_EQ(rig.store.free_pool_bytes(), 4 * c.image_bytes);

    std::vector<std::string> notices;
    rig.store.on_compaction = [&](bool begins) { notices.push_back(begins ? "begin" : "end"); };
    // The count is cleared after the painting above and read before check() below, because both
    // locate rows and could map pages themselves. What remains is what allocate() did.
    rig.ems.reset_map_calls();

    Image* image = rig.store.allocate(c.width, c.height);

    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->storage, Storage::kPool);
    EXPECT_EQ(notices, (std::vector<std::string>{"begin", "end"}));
    // The pixels were moved on the pool's own memory: the window that the
    // pixel routines share was not touched. (The store is given nothing but
    // expanded memory and a budget, so no other state is in its reach.)
    EXPECT_EQ(rig.ems.map_calls(), 0);
    // The kept images now lie packed at the bottom in their old order, the
    // new one right after them, and each still holds its pixels.
    for (int k = 0; k < 4; ++k) {
      // The odd images were kept, so the k-th survivor is images[2 * k + 1]: image 3 moves from 3
      // to 1 image lengths above the bottom.
      Image* kept = images[2 * k + 1];
      EXPECT_EQ(kept->pool_offset, k * c.image_bytes);
      EXPECT_EQ(check(*kept, 2 * k + 1), "");
    }
    EXPECT_EQ(image->pool_offset, 4 * c.image_bytes);
    // In the first case the new image ends at 65536 + 65000 = 130536, which leaves one free block
    // of 536 bytes.
    const std::int32_t end = 4 * c.image_bytes + image->pool_size;
    EXPECT_EQ(free_list(rig.store), (std::vector<Block>{{end, c.pages * kPage - end}}));
  }
}

TEST(ImageStore, CompactionMovesEveryPoolImageNotOnlyListedOnes) {
  // A temporary image held by a tool (on no list) sits between two gaps;
  // it moves too, and a fresh locate finds its pixels.
  Rig rig(4, kSetUpBytes);
  std::vector<Image*> images = lay_out(rig.store, {16384, 16384, 16384, 16384});
  paint(*images[1], 1);
  paint(*images[3], 3);
  rig.store.release(images[0]);
  rig.store.release(images[2]);
  // The two gaps of 16384 bytes lie at 0 and 32768. Together they are exactly what is asked for,
  // so the request succeeds only if both images move down, and nothing is left free afterwards.
  Image* big = rig.store.allocate(64, 128);  // 32 KB
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(images[1]->pool_offset, 0);
  EXPECT_EQ(images[3]->pool_offset, 16384);
  EXPECT_EQ(big->pool_offset, 32768);
  EXPECT_EQ(check(*images[1], 1), "");
  EXPECT_EQ(check(*images[3], 3), "");
  EXPECT_EQ(rig.store.free_pool_bytes(), 0);
}

// The free blocks and the live pool images tile the pool exactly; no two
// free blocks touch (they would have been joined).
std::string tiling_fault(const ImageStore& store, const std::vector<Image*>& live, std::int32_t pool_bytes) {
  // Free blocks go in with their size negated, so one sorted list can hold both kinds and still
  // tell them apart.
  std::vector<Block> all;
  for (const Image* b = store.free_blocks(); b != nullptr; b = b->next) all.push_back({b->pool_offset, -b->pool_size});
  for (const Image* image : live) {
    // Images in conventional memory take no room in the pool and are left out.
    if (image->storage == Storage::kPool) all.push_back({image->pool_offset, image->pool_size});
  }
  std::sort(all.begin(), all.end(), [](const Block& a, const Block& b) { return a.offset < b.offset; });
  // The sweep keeps the offset where the next block must start. A block beyond it means a gap, one
  // before it an overlap. With a free block {0, 1024} and an image {1024, 2048} it goes from 0 to
  // 1024 to 3072, and the end must equal the pool size.
  std::int32_t at = 0;
  bool last_free = false;
  for (const Block& b : all) {
    const bool is_free = b.size < 0;
    if (b.offset != at) return "gap or overlap at " + std::to_string(at);
    if (is_free && last_free) return "free blocks touch at " + std::to_string(at);
    at += is_free ? -b.size : b.size;
    last_free = is_free;
  }
  if (at != pool_bytes) return "the pool ends at " + std::to_string(at);
  return "";
}

TEST(ImageStore, LongRunsOfAllocationsAndReleasesKeepThePoolWhole) {
  // A small pool and a small conventional budget, so that best fit, the
  // conventional fallback and compaction all take turns.
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Rig rig(4, kSetUpBytes + 20000);
    // The generator is used directly with %, not through a library distribution, so a seed gives
    // the same run on every platform and a failing step can be repeated.
    std::mt19937 random(seed);
    std::vector<Image*> live;
    std::vector<int> tags;
    int compactions = 0;
    // The notice passes true at the start and false at the end, so adding it counts each
    // compaction once.
    rig.store.on_compaction = [&](bool begins) { compactions += begins; };
    for (int step = 0; step < 1500; ++step) {
      // Three steps in five allocate, so the pool tends to fill up and the tight cases come up
      // often.
      if (live.empty() || random() % 5 < 3) {
        // The largest image is 200 x 60 x 4 = 48000 bytes. That fits an empty pool of 65536 but
        // not the 20000 bytes of conventional memory, so big requests depend on the pool.
        const int width = 1 + static_cast<int>(random() % 200);
        const int height = 1 + static_cast<int>(random() % 60);
        Image* image = rig.store.allocate(width, height);
        // A refusal is a normal outcome when memory is short; the step then records nothing.
        if (image == nullptr) continue;
        live.push_back(image);
        tags.push_back(step);
        paint(*image, step);
      } else {
        const std::size_t i = random() % live.size();
        rig.store.release(live[i]);
        // live and tags are parallel lists, so the same index must be erased from both, or later
        // checks would compare an image with another one's pattern.
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(i));
      }
      ASSERT_EQ(tiling_fault(rig.store, live, 4 * kPage), "") << "after step " << step;
    }
    // Pixels are compared once, at the end, after the surviving images have been through all the
    // moves since they were painted.
    for (std::size_t i = 0; i < live.size(); ++i) ASSERT_EQ(check(*live[i], tags[i]), "");
    // Guards the test itself: a run without compaction would pass the checks above without
    // exercising the moves.
    EXPECT_GT(compactions, 0);
    for (Image* image : live) rig.store.release(image);
    EXPECT_EQ(free_list(rig.store), (std::vector<Block>{{0, 4 * kPage}}));
    EXPECT_EQ(rig.store.conventional_free(), 20000);
  }
}

// A report is due when memory is really taken or given back: once for the allocation and once for
// the last release. A refused request, an added reference and a release that leaves the count
// above zero give none.
TEST(ImageStore, FreeMemoryChangesAreReported) {
  Rig rig(1);
  int reports = 0;
  rig.store.on_free_changed = [&] { ++reports; };
  Image* a = rig.store.allocate(4, 4);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(rig.store.allocate(0, 4), nullptr);
  EXPECT_EQ(reports, 1);
  rig.store.add_reference(a);
  rig.store.release(a);
  EXPECT_EQ(reports, 1);
  rig.store.release(a);
  EXPECT_EQ(reports, 2);
}

TEST(ImageHandle, AnEscapeGivesTheImageBack) {
  Rig rig(1);
  try {
    ImageHandle a = rig.store.make(16, 16);
    // Moving passes ownership on and leaves a empty, so the unwinding below gives the 1024 bytes
    // back once, through b.
    ImageHandle b = std::move(a);
    ASSERT_TRUE(b);
    EXPECT_FALSE(a);
    EXPECT_EQ(rig.store.free_pool_bytes(), kPage - 1024);
    throw EscapeUnwind{1};
  } catch (const EscapeUnwind&) {
  }
  EXPECT_EQ(free_list(rig.store), (std::vector<Block>{{0, kPage}}));

  // An image handed over to a list stays.
  Image* kept = nullptr;
  {
    ImageHandle c = rig.store.make(16, 16);
    // take() detaches the image from the handle, so the end of this block releases nothing and the
    // caller now owes the release.
    kept = c.take();
  }
  EXPECT_EQ(rig.store.free_pool_bytes(), kPage - 1024);
  rig.store.release(kept);
  EXPECT_EQ(rig.store.free_pool_bytes(), kPage);
}

TEST(ImageStore, ScratchImageIsReservedOnceAndFreedOnRequest) {
  Rig rig(1);
  ASSERT_TRUE(rig.store.reserve_scratch_image());
  Image* scratch = rig.store.scratch_image();
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(scratch->width, 50);
  EXPECT_EQ(scratch->height, 50);
  EXPECT_TRUE(rig.store.reserve_scratch_image());
  EXPECT_EQ(rig.store.scratch_image(), scratch);
  // 50 x 50 x 4 = 10000 bytes are gone once, although the reservation was made twice.
  EXPECT_EQ(rig.store.free_pool_bytes(), kPage - 10000);
  rig.store.release_scratch_images();
  EXPECT_EQ(rig.store.scratch_image(), nullptr);
  EXPECT_EQ(rig.store.free_pool_bytes(), kPage);
}

}  // namespace
}  // namespace pictra
