/*
 * Checks the list of image buffers without any tools: its order, its numbering, which buffer is
 * current, and the pool memory it takes and returns. Most of this runs through short step scripts
 * whose result is compared as text and as the number shown after each step. New buffers go to the
 * front, and selecting or deleting moves down the list and round to its start.
 */
#include "image/buffers.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "image/store.hpp"

namespace pictra {
namespace {

// The numbers on the list, first to last, and the current one in brackets.
std::string describe(const Buffers& buffers) {
  std::ostringstream out;
  for (const Image* b = buffers.first(); b != nullptr; b = b->next) {
    // Nothing written yet means no separator, so an empty list gives an empty string.
    if (out.tellp() > 0) out << ' ';
    if (b == buffers.current()) {
      out << '[' << b->number << ']';
    } else {
      out << b->number;
    }
  }
  return out.str();
}

// Runs the steps of a script: m make, d delete the current one, n select
// the next, s<k> select number k, a delete all. Returns the shown number
// after each step.
std::vector<int> run(Buffers& buffers, const std::string& script) {
  std::vector<int> shown;
  std::istringstream in(script);
  std::string step;
  while (in >> step) {
    switch (step[0]) {
      case 'm': EXPECT_NE(buffers.make(64, 50), nullptr); break;
      case 'd': buffers.delete_current(); break;
      case 'n': buffers.select_next(); break;
      // Reads the digits after the letter; std::stoi throws if there are none.
      case 's': buffers.select_number(std::stoi(step.substr(1))); break;
      case 'a': buffers.delete_all(); break;
      default: ADD_FAILURE() << "unknown step " << step;
    }
    // Recorded after each step, with 0 standing for no current buffer.
    shown.push_back(buffers.shown_number());
  }
  return shown;
}

TEST(Buffers, NumbersAndTheCurrentBuffer) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<int> shown;
    std::string list;
    int count;
  };
  // In "m m m s2 d m" the list is 3 2 1; deleting 2 makes 1 current, and the next buffer goes in
  // front as 4, giving "[4] 3 1".
  const Case cases[] = {
      {"newest first, the new one current", "m m m", {1, 2, 3}, "[3] 2 1", 3},
      {"select goes down the list and round", "m m m n n n", {1, 2, 3, 2, 1, 3}, "[3] 2 1", 3},
      {"a deleted number is not given again", "m m m s2 d m", {1, 2, 3, 2, 1, 4}, "[4] 3 1", 3},
      {"deleting the last on the list makes the first current", "m m m s1 d", {1, 2, 3, 1, 3}, "[3] 2", 2},
      {"deleting the first makes the next current", "m m m d", {1, 2, 3, 2}, "[2] 1", 2},
      {"numbering starts again after delete all", "m m m a m", {1, 2, 3, 0, 1}, "[1]", 1},
      {"deleting the only buffer leaves none", "m d n d", {1, 0, 0, 0}, "", 0},
      {"deleting one by one does not restart the numbers", "m m d d m", {1, 2, 1, 0, 3}, "[3]", 1},
      {"a number no buffer has changes nothing", "m m s7 s1", {1, 2, 2, 1}, "2 [1]", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pool and list for each case, because numbers run on for as long as a list lives. 8
    // pages are 131072 bytes, and a 64 x 50 buffer takes 12800.
    platform::Ems ems(8);
    ImageStore store(&ems, 400 * 1024);
    ASSERT_TRUE(store.set_up());
    Buffers buffers(store);
    EXPECT_EQ(run(buffers, c.script), c.shown);
    EXPECT_EQ(describe(buffers), c.list);
    EXPECT_EQ(buffers.count(), c.count);
  }
}

TEST(Buffers, DeletingGivesTheMemoryBack) {
  platform::Ems ems(8);
  ImageStore store(&ems, 400 * 1024);
  ASSERT_TRUE(store.set_up());
  Buffers buffers(store);
  run(buffers, "m m m");
  // 131072 - 38400 = 92672, so a buffer costs exactly its pixels, with no overhead taken from the
  // pool.
  EXPECT_EQ(store.free_pool_bytes(), 8 * 16384 - 3 * 64 * 50 * 4);
  buffers.delete_current();
  EXPECT_EQ(store.free_pool_bytes(), 8 * 16384 - 2 * 64 * 50 * 4);
  buffers.delete_all();
  EXPECT_EQ(store.free_pool_bytes(), 8 * 16384);
  // One free block is left, so the freed neighbours were joined again.
  EXPECT_EQ(store.free_blocks()->next, nullptr);
}

TEST(Buffers, AFailedMakeChangesNothing) {
  platform::Ems ems(64);  // 1 MiB: one screen-sized buffer, not two
  ImageStore store(&ems, 400 * 1024);
  ASSERT_TRUE(store.set_up());
  Buffers buffers(store);
  ASSERT_NE(buffers.make(512, 400), nullptr);
  // The first buffer leaves 1048576 - 819200 = 229376 bytes, too few for a second.
  EXPECT_EQ(buffers.make(512, 400), nullptr);
  EXPECT_EQ(describe(buffers), "[1]");
  EXPECT_EQ(buffers.last_number(), 1);
  EXPECT_EQ(buffers.count(), 1);
  ASSERT_NE(buffers.make(16, 16), nullptr);
  // The small buffer is number 2, not 3: the failed attempt used up no number.
  EXPECT_EQ(describe(buffers), "[2] 1");

  // Without expanded memory a screen-sized buffer cannot be made at all.
  ImageStore bare(nullptr, 400 * 1024);
  ASSERT_TRUE(bare.set_up());
  Buffers none(bare);
  // The buffer needs 819200 bytes, twice the 400 * 1024 given to this store.
  EXPECT_EQ(none.make(512, 400), nullptr);
  EXPECT_EQ(none.current(), nullptr);
  EXPECT_EQ(none.last_number(), 0);
}

TEST(Buffers, LiveInTheRunContext) {
  platform::Platform platform;
  platform.ems = std::make_unique<platform::Ems>(64);
  Context ctx(platform, {});
  ASSERT_TRUE(ctx.get<ImageStore>().set_up());
  Buffers& buffers = ctx.get<Buffers>();
  ASSERT_NE(buffers.make(512, 400), nullptr);
  EXPECT_EQ(buffers.current()->storage, Storage::kPool);
  // The buffer itself needs only 50 of the 64 pages, so a count of 0 means the store has claimed
  // them all for its pool.
  EXPECT_EQ(platform.ems->free_pages(), 0);
}

}  // namespace
}  // namespace pictra
