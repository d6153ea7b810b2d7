// The picture files through the whole program: a run records loading a
// picture and saving it under the picture name, and a fresh run plays the
// script back to the same screen and the same file.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "image/tga.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 400;

std::uint32_t pattern(int x, int y) { return static_cast<std::uint32_t>(x * 3 + y * 1024) ^ 0x00A05000u; }

std::string picture_file() {
  std::string bytes;
  const tga::ByteSink sink = [&](const void* data, std::size_t n) {
    bytes.append(static_cast<const char*>(data), n);
    return true;
  };
  std::vector<std::uint32_t> row(kWidth);
  const tga::RowSource rows = [&](int y, std::uint32_t*) {
    for (int x = 0; x < kWidth; ++x) row[static_cast<std::size_t>(x)] = pattern(x, y);
    return row.data();
  };
  EXPECT_EQ(tga::write_tga(sink, kWidth, kHeight, rows, tga::WriteSettings{}), tga::WriteStatus::kWritten);
  return bytes;
}

int raw_x(int x) { return 100 + (x * 1900 + 510) / 511; }
int raw_y(int y) { return 100 + (y * 1900 + kHeight - 2) / (kHeight - 1); }

class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_data_file("PIC.TGA", picture_file());
    h.before_start = [this](Context& ctx) {
      register_tools(ctx, kAnimTools);
      register_tools(ctx, kDiskTools);
      auto& menu = ctx.get<StandinMenu>();
      menu.add(ctx, 13, "Pen", "pen");
      menu.add(ctx, 4, "Record", "stanim");
      menu.add(ctx, 4, "End", "endanm");
      menu.add(ctx, 5, "Load", "load");
      menu.add(ctx, 5, "Save", "save");
      for (auto [region, item] : hits) ctx.get<StandinHits>().queued.push_back({region, item});
    };
  }
  void press(int region, int item, int x = 250, int y = 200) {
    hits.push_back({region, item});
    for (int i = 0; i < 3; ++i) h.pen(1, raw_x(x), raw_y(y));
    h.pen(3, raw_x(x), raw_y(y));
    for (int i = 0; i < 2; ++i) h.pen(1, raw_x(x), raw_y(y));
  }
  testing::RunResult run(std::vector<std::string> args) {
    testing::RunResult r = h.run(std::move(args));
    hits.clear();
    return r;
  }
  // The pixel data of an uncompressed file of the screen's size.
  static std::string pixels_of(const std::string& file) {
    return file.substr(tga::kHeaderBytes, static_cast<std::size_t>(kWidth) * kHeight * 4);
  }

  testing::Harness h;
  std::vector<std::pair<int, int>> hits;
};

TEST_F(DiskTest, ARecordedLoadAndSavePlayBackToTheSameScreenAndFile) {
  press(4, 0);      // Record
  press(7, 1, 20);  // the picture name: DEFAULT.ANM
  press(5, 0);      // Load
  press(7, 2, 20);  // PIC, at the left end of its row
  press(5, 1);      // Save
  press(7, 1, 20);  // the picture name: DEFAULT.TGA
  press(4, 1);      // End
  testing::RunResult recorded = run({"--headless"});
  ASSERT_EQ(recorded.exit_code, 0);
  EXPECT_EQ(h.read_data_file("DEFAULT.ANM"), "\nload -1 -1 *f PIC.TGA \nsave -1 -1 *f DEFAULT.TGA \nendanm -1 -1 ");
  for (int y : {0, 199, kHeight - 1}) {
    for (int x : {0, 300, kWidth - 1}) EXPECT_EQ(recorded.pixel(x, y), pattern(x, y)) << x << "," << y;
  }
  const std::string picture = pixels_of(h.read_data_file("PIC.TGA"));
  EXPECT_EQ(pixels_of(h.read_data_file("DEFAULT.TGA")), picture);

  std::filesystem::remove(h.data_dir() / "DEFAULT.TGA");
  for (int i = 0; i < 6; ++i) h.pen(1, raw_x(250), raw_y(200));
  press(100, 100);  // the end of the script waits for a press
  testing::RunResult played = run({"--headless", "DEFAULT.ANM"});
  ASSERT_EQ(played.exit_code, 0);
  EXPECT_TRUE(played.frame == recorded.frame) << "the played screen differs";
  EXPECT_EQ(pixels_of(h.read_data_file("DEFAULT.TGA")), picture);
}

}  // namespace
}  // namespace pictra
