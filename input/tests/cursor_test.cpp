#include "input/cursor.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "config/custom_cursor.hpp"
#include "config/settings.hpp"
#include "display/pixels.hpp"
#include "image/store.hpp"
#include "input/tests/input_fixture.hpp"

namespace pictra {
namespace {

class CursorTest : public testing::InputTest {
 protected:
  // A picture that is not blank, so erasing is seen to give it back.
  void paint_pattern() {
    Image& s = ctx->get<Pixels>().screen;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) *s.locate(x, y) = static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFF) | 0x40000000u;
    }
    before = snapshot();
  }
  std::vector<std::uint32_t> snapshot() {
    Image& s = ctx->get<Pixels>().screen;
    std::vector<std::uint32_t> v;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) v.push_back(*s.locate(x, y));
    }
    return v;
  }
  // The positions whose pixel differs from the pattern, as (x, y).
  std::vector<std::pair<int, int>> changed() {
    const std::vector<std::uint32_t> now = snapshot();
    std::vector<std::pair<int, int>> out;
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (now[i] != before[i]) {
        EXPECT_EQ(now[i] ^ before[i], kCursorXor);
        out.emplace_back(static_cast<int>(i % 512), static_cast<int>(i / 512));
      }
    }
    return out;
  }
  std::vector<std::uint32_t> before;
};

TEST_F(CursorTest, TheSmallCrossIsFlippedOnceAndErasedExactly) {
  paint_pattern();
  ctx->get<Settings>().aspx = 17;
  ctx->get<Settings>().aspy = 20;
  draw_pen_cursor(*ctx, 100, 50);
  const auto cells = changed();
  // Arms of 4 columns (5 rows at 17:20) and 5 rows; the centre once.
  EXPECT_EQ(cells.size(), 9u + 10u);
  for (auto [x, y] : cells) {
    EXPECT_TRUE((y == 50 && x >= 96 && x <= 104) || (x == 100 && y >= 45 && y <= 55)) << x << "," << y;
  }
  remove_pen_cursor(*ctx);
  EXPECT_TRUE(changed().empty());
  remove_pen_cursor(*ctx);  // not shown: nothing
  EXPECT_TRUE(changed().empty());
}

TEST_F(CursorTest, MovingTheCursorLeavesOnlyTheNewOne) {
  paint_pattern();
  draw_pen_cursor(*ctx, 100, 50);
  draw_pen_cursor(*ctx, 300, 200);
  for (auto [x, y] : changed()) EXPECT_TRUE(y == 200 || x == 300);
  draw_pen_cursor(*ctx, 300, 200);  // the same place: drawn once
  EXPECT_EQ(changed().size(), 19u);
}

TEST_F(CursorTest, TheCursorIsClippedAtThePictureEdges) {
  paint_pattern();
  struct Case {
    int x, y;
    std::size_t cells;
  };
  const Case cases[] = {{0, 0, 5u + 5u}, {511, 399, 5u + 5u}, {-3, 200, 2u + 0u}, {600, 200, 0u}, {2, 399, 7u + 5u}};
  for (const Case& c : cases) {
    draw_pen_cursor(*ctx, c.x, c.y);
    EXPECT_EQ(changed().size(), c.cells) << c.x << "," << c.y;
    remove_pen_cursor(*ctx);
    EXPECT_TRUE(changed().empty());
  }
}

TEST_F(CursorTest, ACustomCursorIsDrawnWithItsHotSpotOnThePenAndLeavesThePictureAsItWas) {
  paint_pattern();
  // A 6 x 4 cursor in the pool whose pixel (x, y) is 0x00A00000 + y * 16 + x,
  // with its hot spot at (2, 1).
  ImageStore& store = ctx->get<ImageStore>();
  ASSERT_TRUE(store.set_up());
  CustomCursor& cc = ctx->get<CustomCursor>();
  cc.image = store.make(6, 4);
  cc.under = store.make(6, 4);
  ASSERT_TRUE(cc.image && cc.under);
  ASSERT_EQ(cc.image->storage, Storage::kPool);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) *cc.image->locate(x, y) = 0x00A00000u + static_cast<std::uint32_t>(y * 16 + x);
  }
  cc.hot_x = 2;
  cc.hot_y = 1;
  Image& screen = ctx->get<Pixels>().screen;
  struct Case {
    int x, y;
    std::size_t covered;
  };
  const Case cases[] = {
      {100, 50, 24},  // wholly on the picture
      {1, 0, 15},     // clipped at the left and the bottom
      {510, 398, 12},  // clipped at the right and the top
      {-20, 50, 0},   // wholly off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    draw_pen_cursor(*ctx, c.x, c.y);
    std::size_t covered = 0;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        const int sx = c.x - 2 + x;
        const int sy = c.y - 1 + y;
        if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
        ++covered;
        EXPECT_EQ(*screen.locate(sx, sy), 0x00A00000u + static_cast<std::uint32_t>(y * 16 + x)) << x << "," << y;
      }
    }
    EXPECT_EQ(covered, c.covered);
    remove_pen_cursor(*ctx);
    EXPECT_TRUE(snapshot() == before) << "the picture is not as it was";
  }
  // Moved about, it leaves only itself; taken away, nothing.
  draw_pen_cursor(*ctx, 100, 50);
  draw_pen_cursor(*ctx, 103, 51);
  draw_pen_cursor(*ctx, 0, 399);
  remove_pen_cursor(*ctx);
  EXPECT_TRUE(snapshot() == before);
  // Given up, the standard cross is back.
  cc.release();
  draw_pen_cursor(*ctx, 100, 50);
  EXPECT_EQ(changed().size(), 19u);
}

TEST_F(CursorTest, F6SwitchesToTheCrossHairOverTheWholePicture) {
  paint_pattern();
  draw_pen_cursor(*ctx, 100, 50);
  toggle_cursor_shape(*ctx);  // takes the cross away first
  EXPECT_TRUE(changed().empty());
  draw_pen_cursor(*ctx, 100, 50);
  EXPECT_EQ(changed().size(), 512u + 399u);
  toggle_cursor_shape(*ctx);
  draw_pen_cursor(*ctx, 100, 50);
  EXPECT_EQ(changed().size(), 19u);
}

TEST_F(CursorTest, TheStackSavesFourPairsAndAFifthPushReplacesTheTop) {
  std::vector<std::string> log;
  auto pair = [&](std::string name) {
    return CursorPair{[&log, name](Context&, int, int) { log.push_back("draw " + name); },
                      [&log, name](Context&, int, int) { log.push_back("erase " + name); }};
  };
  for (const char* n : {"1", "2", "3", "4", "5"}) push_pen_cursor(*ctx, pair(n));
  std::vector<std::string> tops;
  auto top = [&] {
    log.clear();
    draw_pen_cursor(*ctx, 10, 10);
    tops.push_back(log.empty() ? "?" : log.front());
    remove_pen_cursor(*ctx);
  };
  top();
  for (int i = 0; i < 5; ++i) {
    pop_pen_cursor(*ctx);
    top();
  }
  // The fifth push replaced the fourth pair without saving it; the
  // standard pair draws nothing into the log.
  EXPECT_EQ(tops, (std::vector<std::string>{"draw 5", "draw 3", "draw 2", "draw 1", "?", "?"}));
}

TEST_F(CursorTest, APushedPairIsPoppedAndErasedHoweverTheToolEnds) {
  paint_pattern();
  std::vector<std::string> log;
  try {
    CursorPush push(*ctx, CursorPair{[&](Context&, int, int) { log.push_back("draw"); },
                                     [&](Context&, int, int) { log.push_back("erase"); }});
    draw_pen_cursor(*ctx, 20, 20);
    throw std::runtime_error("abort");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(log, (std::vector<std::string>{"draw", "erase"}));
  draw_pen_cursor(*ctx, 100, 50);
  EXPECT_EQ(changed().size(), 19u);  // the standard cross again
}

}  // namespace
}  // namespace pictra
