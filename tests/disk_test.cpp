// The picture files through the whole program: a run records loading a
// picture and saving it under the picture name, and a fresh run plays the
// script back to the same screen and the same file.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "image/tga.hpp"
#include "tests/harness/harness.hpp"
#include "ui/tests/menu_fixture.hpp"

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

void quiet_tool(Context&) {}
// "pen" stands for the start-up tool, which the test menu does not open.
const ToolEntry kStartTool[] = {{quiet_tool, "pen"}, {nullptr, ""}};

class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_data_file("PIC.TGA", picture_file());
    h.write_sys_file("menu.tab",
                     "perm 4\ntool Pen pen\ngroup G1\nset S1\ntool Record stanim\ntool End endanm\n"
                     "group G2\nset S2\ntool Load load\ntool Save save\n");
    h.before_start = [](Context& ctx) {
      register_tools(ctx, kStartTool);
      register_tools(ctx, kAnimTools);
      register_tools(ctx, kDiskTools);
    };
  }
  // A press on a row of a region (or, at x, on a prompt-box line).
  void press(int region, int item, int x = -1) { pen.press_menu(region, item, x); }
  testing::RunResult run(std::vector<std::string> args) {
    testing::RunResult r = h.run(std::move(args));
    pen.new_run();
    return r;
  }
  // The pixel data of an uncompressed file of the screen's size.
  static std::string pixels_of(const std::string& file) {
    return file.substr(tga::kHeaderBytes, static_cast<std::size_t>(kWidth) * kHeight * 4);
  }

  testing::Harness h;
  testing::PenSession pen{h};
};

TEST_F(DiskTest, ARecordedLoadAndSavePlayBackToTheSameScreenAndFile) {
  press(4, 0);      // Record
  press(7, 1, 29);  // the picture name: DEFAULT.ANM (text column 2)
  press(5, 0);      // Load
  press(7, 2, 29);  // PIC, at the left end of its row
  press(5, 1);      // Save
  press(7, 1, 29);  // the picture name: DEFAULT.TGA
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
  pen.hovers(6);
  press(100, 100);  // the end of the script waits for a press
  testing::RunResult played = run({"--headless", "DEFAULT.ANM"});
  ASSERT_EQ(played.exit_code, 0);
  EXPECT_TRUE(played.frame == recorded.frame) << "the played screen differs";
  EXPECT_EQ(pixels_of(h.read_data_file("DEFAULT.TGA")), picture);
}

// The same in a data directory of more than 60 characters, named by the
// files setting: every name is looked up under the whole path.
TEST_F(DiskTest, ALongDataDirectoryWorksEndToEnd) {
  const std::filesystem::path dir = h.root() / "a-data-directory-whose-path-is-long" / "pictures-of-the-week";
  std::filesystem::create_directories(dir);
  ASSERT_GT(dir.string().size(), 60u);
  std::filesystem::rename(h.data_dir() / "PIC.TGA", dir / "PIC.TGA");
  std::ifstream set(h.sys_dir() / "DEFAULT.SET");
  const std::string settings((std::istreambuf_iterator<char>(set)), {});
  h.write_sys_file("DEFAULT.SET", settings + "files=" + dir.string() + "\n");
  press(4, 0);
  press(7, 1, 29);
  press(5, 0);
  press(7, 2, 29);
  press(5, 1);
  press(7, 1, 29);
  press(4, 1);
  testing::RunResult recorded = run({"--headless"});
  ASSERT_EQ(recorded.exit_code, 0);
  ASSERT_TRUE(std::filesystem::exists(dir / "DEFAULT.ANM")) << recorded.console << recorded.screen;
  ASSERT_TRUE(std::filesystem::exists(dir / "DEFAULT.TGA"));
  EXPECT_EQ(recorded.pixel(300, 199), pattern(300, 199));
  std::filesystem::remove(dir / "DEFAULT.TGA");
  pen.hovers(6);
  press(100, 100);
  testing::RunResult played = run({"--headless", "DEFAULT.ANM"});
  ASSERT_EQ(played.exit_code, 0);
  EXPECT_TRUE(played.frame == recorded.frame) << "the played screen differs";
  ASSERT_TRUE(std::filesystem::exists(dir / "DEFAULT.TGA"));
}

}  // namespace
}  // namespace pictra
