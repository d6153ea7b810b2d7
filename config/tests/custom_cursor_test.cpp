/*
 * Checks the custom cursor's file format and its loading at start-up. The fixture tests write and
 * read cursors through the harness's DOS layer with an image store of limited size, covering the
 * byte layout, files that must be refused and writes that fail. The start-up test runs the whole
 * program with a settings file that asks for a cursor and looks at what was loaded and printed.
 */
#include "config/custom_cursor.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

// Builds file contents from byte values. Each value gives one char, so a 16-bit number is written
// as two entries, low byte first.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out += static_cast<char>(b);
  return out;
}

// The cursors in the tests are built on this store, so it must outlive them; being locals of the
// test bodies, they go before the fixture does.
class CursorFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store.set_up()); }

  // A cursor of w x h whose pixel (x, y) is 0xA0000000 + y * 256 + x.
  void fill(CustomCursor& c, int w, int h, int hot_x, int hot_y) {
    c.image = store.make(w, h);
    c.under = store.make(w, h);
    // A failed ASSERT here leaves only fill, not the test that called it.
    ASSERT_TRUE(c.image && c.under);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) c.image->locate(x, y)[0] = 0xA0000000u + static_cast<std::uint32_t>(y * 256 + x);
    }
    c.hot_x = hot_x;
    c.hot_y = hot_y;
  }
  CursorFault read(const std::string& name, CustomCursor& c) {
    // A function that returns a value cannot use ASSERT, so a file that fails to open is noted and
    // the read goes on.
    platform::File f = dos().open(name, platform::OpenMode::kRead);
    EXPECT_TRUE(f) << name;
    return read_cursor_file(f, c);
  }
  platform::Dos& dos() { return h.platform().dos; }

  testing::Harness h;
  ImageStore store{nullptr, 200000};  // conventional memory only: images under 65000 bytes
};

TEST_F(CursorFile, WrittenThenReadGivesTheSameCursorInTheDocumentedLayout) {
  CustomCursor written(store);
  fill(written, 3, 2, 1, -2);
  ASSERT_TRUE(write_cursor_file(dos(), "CUSTOM.CUR", written));

  const std::string file = h.read_data_file("CUSTOM.CUR");
  // An 8-byte header, then 3 x 2 pixels of 4 bytes: 32 in all.
  ASSERT_EQ(file.size(), 8u + 3 * 2 * 4);
  // The hot spot of -2 is stored as FE FF, so it may lie outside the image and is read back
  // signed.
  EXPECT_EQ(file.substr(0, 8), bytes({1, 0, 0xFE, 0xFF, 2, 0, 1, 0}));  // hot x, hot y, width - 1, height - 1
  EXPECT_EQ(file.substr(8, 4), bytes({0, 0, 0, 0xA0}));                 // pixel (0, 0), little-endian
  // Row 1 begins 3 x 4 = 12 bytes after row 0, and its first pixel is 0xA0000100.
  EXPECT_EQ(file.substr(8 + 12, 4), bytes({0, 1, 0, 0xA0}));            // row 1 follows row 0

  CustomCursor read_back(store);
  ASSERT_EQ(read("CUSTOM.CUR", read_back), CursorFault::kNone);
  EXPECT_EQ(read_back.hot_x, 1);
  EXPECT_EQ(read_back.hot_y, -2);
  ASSERT_TRUE(read_back.in_use());
  ASSERT_TRUE(read_back.under);
  EXPECT_EQ(read_back.image->width, 3);
  EXPECT_EQ(read_back.image->height, 2);
  EXPECT_EQ(read_back.under->width, 3);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(read_back.image->locate(x, y)[0], written.image->locate(x, y)[0]);
  }
}

TEST_F(CursorFile, AFileThatCannotBeReadWholeLeavesTheCursorAsItWas) {
  // Width - 1 and height - 1 are both 1, so a whole file needs 2 x 2 x 4 = 16 bytes after this
  // header.
  const std::string header_2x2 = bytes({0, 0, 0, 0, 1, 0, 1, 0});
  struct Case {
    const char* name;
    std::string file;
    CursorFault fault;
  };
  // The size fields are signed and hold one less than the size: FFFF is -1, a width of 0, and 8000
  // is -32768, a negative height. The largest size is 32767 each way. The last case is a complete
  // 200 x 100 image of 80000 bytes, more than the 65000 that an image may take in this store.
  const Case cases[] = {
      {"empty", "", CursorFault::kBadHeader},
      {"half a header", bytes({0, 0, 0, 0, 1, 0, 1}), CursorFault::kBadHeader},
      {"no width", bytes({0, 0, 0, 0, 0xFF, 0xFF, 1, 0}) + std::string(64, '\0'), CursorFault::kBadHeader},
      {"negative height", bytes({0, 0, 0, 0, 1, 0, 0x00, 0x80}) + std::string(64, '\0'), CursorFault::kBadHeader},
      {"a row short", header_2x2 + std::string(8, '\x11'), CursorFault::kShortRows},
      {"a byte short", header_2x2 + std::string(15, '\x11'), CursorFault::kShortRows},
      // Refused from its length before any memory is asked for.
      {"the largest size", bytes({0, 0, 0, 0, 0xFE, 0x7F, 0xFE, 0x7F}) + std::string(16, '\0'),
       CursorFault::kShortRows},
      // Whole, but more than memory holds.
      {"no memory", bytes({0, 0, 0, 0, 199, 0, 99, 0}) + std::string(200 * 100 * 4, '\0'), CursorFault::kNoMemory},
  };
  for (const Case& c : cases) {
    CustomCursor cursor(store);
    fill(cursor, 2, 1, 5, 6);
    // The same pointer afterwards shows that the old image was kept, not merely replaced by one of
    // the same size.
    Image* before = cursor.image.get();
    h.write_data_file("BAD.CUR", c.file);
    EXPECT_EQ(read("BAD.CUR", cursor), c.fault) << c.name;
    EXPECT_EQ(cursor.image.get(), before) << c.name;
    EXPECT_EQ(cursor.hot_x, 5) << c.name;
  }
  // Bytes after the last row are not the cursor's concern.
  CustomCursor cursor(store);
  h.write_data_file("LONG.CUR", header_2x2 + std::string(16, '\x11') + "tail");
  EXPECT_EQ(read("LONG.CUR", cursor), CursorFault::kNone);
}

TEST_F(CursorFile, NothingIsWrittenWithoutACursorAndAFailedWriteKeepsTheOldFile) {
  CustomCursor none(store);
  // The old contents must survive both refusals: the one for want of a cursor and the one for a
  // full disk.
  h.write_data_file("CUSTOM.CUR", "old");
  EXPECT_FALSE(write_cursor_file(dos(), "CUSTOM.CUR", none));
  CustomCursor cursor(store);
  fill(cursor, 2, 2, 0, 0);
  dos().inject_fault(ENOSPC);
  EXPECT_FALSE(write_cursor_file(dos(), "CUSTOM.CUR", cursor));
  EXPECT_EQ(h.read_data_file("CUSTOM.CUR"), "old");
}

// ---- Start-up ----

TEST(CursorStartUp, ACustomCursorIsLoadedWhenTheSettingsAskForIt) {
  struct Case {
    const char* name;
    std::string file;  // empty: none
    bool loaded;
  };
  // The header gives a hot spot of (2, 3) and an image of 4 x 2, which needs 32 bytes of pixels;
  // the short file has 5.
  const Case cases[] = {
      {"a whole file", bytes({2, 0, 3, 0, 3, 0, 1, 0}) + std::string(4 * 2 * 4, '\x22'), true},
      {"a short file", bytes({2, 0, 3, 0, 3, 0, 1, 0}) + std::string(5, '\x22'), false},
      {"no file", "", false},
  };
  for (const Case& c : cases) {
    testing::Harness h;
    h.write_sys_file("DEFAULT.SET", "curs=1\n");
    if (!c.file.empty()) h.write_sys_file("custom.cur", c.file);
    bool in_use = false;
    int hot_y = 0;
    // The values are copied out while the context is at hand, to be checked after the run.
    h.at_end = [&](Context& ctx) {
      in_use = ctx.get<CustomCursor>().in_use();
      hot_y = ctx.get<CustomCursor>().hot_y;
    };
    const testing::RunResult r = h.run({"--headless"});
    // A cursor that cannot be loaded does not stop the program; it costs only a line on the
    // console.
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(in_use, c.loaded) << c.name;
    const bool reported = r.console.find("The custom cursor (custom.cur) cannot be loaded") != std::string::npos;
    EXPECT_EQ(reported, !c.loaded) << c.name << r.console;
    if (c.loaded) {
      EXPECT_EQ(hot_y, 3) << c.name;
    }
  }
}

}  // namespace
}  // namespace pictra
