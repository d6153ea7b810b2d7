// The flood fills through the whole program against an outside image
// tool: a headless run plays a script that loads a picture (an empty
// area, 42 % random walls, a maze), picks the fill colour and fills from a
// point; the snapshot it writes must equal the outside tool's flood fill
// of the same picture pixel for pixel. Both fills are 4-connected; the
// outside tool counts rows from the top.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "display/pixels_layout.hpp"
#include "display/status_line_tools.hpp"
#include "paint/random.hpp"
#include "tests/fixtures/pictures.hpp"
#include "tests/harness/harness.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 512;
constexpr int kHeight = 400;
constexpr std::uint32_t kWall = 0x00FFFFFF;
constexpr std::uint32_t kPaint = 0x0000C000;

std::vector<std::uint32_t> picture(int kind) {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(kWidth) * kHeight, 0);
  std::uint16_t state = 777;
  const auto at = [&](int x, int y) -> std::uint32_t& { return p[static_cast<std::size_t>(y) * kWidth + x]; };
  if (kind == 1) {
    for (auto& v : p) v = next_random_byte(state) < 107 ? kWall : 0;  // 42 %
  } else if (kind == 2) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (x % 2 == 0 || y % 2 == 0) at(x, y) = kWall;
    for (int y = 1; y < kHeight - 1; y += 2)
      for (int x = 1; x < kWidth - 1; x += 2) {
        const bool right = (next_random_byte(state) & 1) != 0;
        if (right && x + 1 < kWidth - 1) at(x + 1, y) = 0;
        if (!right && y + 1 < kHeight - 1) at(x, y + 1) = 0;
      }
  }
  return p;
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void quiet_tool(Context&) {}
const ToolEntry kStartTool[] = {{quiet_tool, "pen"}, {nullptr, ""}};

TEST(FillSnapshot, TheProgramsFloodFillsEqualTheOutsideTools) {
  if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no convert";
  const int sx = 201;
  const int sy = 151;  // odd, odd: an open cell of the maze
  for (int kind = 0; kind < 3; ++kind) {
    for (const bool to_border : {false, true}) {
      testing::Harness h;
      std::vector<std::uint32_t> p = picture(kind);
      p[static_cast<std::size_t>(sy) * kWidth + sx] = 0;
      h.write_data_file("PIC.TGA", testing::tga_bytes(p, kWidth, kHeight));
      const std::uint32_t colour = to_border ? kWall : kPaint;
      h.write_data_file("FILL.ANM", "\nload -1 -1 *f PIC.TGA \nusrcol -1 -1 \n*col " + std::to_string(colour) +
                                        " \n" + (to_border ? "ftoset" : "finset") + " -1 -1 *ftg 0 \n*phit -1 100 0 0 " +
                                        std::to_string(sx) + " " + std::to_string(sy) + " 31 ");
      h.before_start = [](Context& ctx) {
        register_tools(ctx, kStartTool);
        register_tools(ctx, kDiskTools);
        register_tools(ctx, kStatusLineTools);
        register_tools(ctx, kFillsTools);
      };
      testing::PenSession pen{h};
      pen.hovers(6, 100, 100);
      pen.press_menu(100, 100);  // the end of the script waits for a press
      const fs::path snap = h.root() / "snap.ppm";
      const testing::RunResult r = h.run({"--headless", "--snapshot", snap.string(), "FILL.ANM"});
      ASSERT_EQ(r.exit_code, 0) << r.console;

      const fs::path in = h.root() / "p.ppm";
      const fs::path out = h.root() / "q.ppm";
      std::ofstream(in, std::ios::binary) << testing::ppm_bytes(p, kWidth, kHeight);
      const std::string hex = to_border ? "#FFFFFF" : "#00C000";
      const std::string point = std::to_string(sx) + "," + std::to_string(kHeight - 1 - sy);
      const std::string how = to_border ? "-bordercolor '" + hex + "' -draw 'color " + point + " filltoborder'"
                                        : "-fuzz 0 -draw 'color " + point + " floodfill'";
      const std::string cmd = "convert " + in.string() + " -fill '" + hex + "' " + how + " " + out.string();
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      const std::string theirs = read_all(out);
      const std::string ours = read_all(snap);
      ASSERT_EQ(theirs.size(), ours.size()) << kind << " " << to_border;
      long differ = 0;
      std::size_t first = 0;
      for (std::size_t i = 0; i < ours.size(); ++i) {
        if (theirs[i] != ours[i] && differ++ == 0) first = i;
      }
      EXPECT_EQ(differ, 0) << "picture " << kind << (to_border ? " to border" : " seed colour") << ", first at byte "
                           << first << ": " << int(static_cast<unsigned char>(theirs[first])) << " against "
                           << int(static_cast<unsigned char>(ours[first]));
      // The fill did something.
      EXPECT_NE(ours, read_all(in)) << kind << " " << to_border;
    }
  }
}

}  // namespace
}  // namespace pictra
