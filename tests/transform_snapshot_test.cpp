// The mirror, block enlargement and mosaic tools through the whole program
// against an outside image tool: a headless run loads a picture whole (at
// aspect 1 : 1), plays the tool on a box and writes a snapshot, which must
// equal what the outside tool makes of the same picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "display/pixels_layout.hpp"
#include "tests/fixtures/pictures.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 512;
constexpr int kHeight = 400;

// Smooth ramps with a little noise: no two neighbours alike, so a pixel out
// of place shows.
std::vector<std::uint32_t> test_picture() {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(kWidth) * kHeight);
  std::uint32_t seed = 4242;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>((seed >> 16) & 0x1F);
      p[static_cast<std::size_t>(y) * kWidth + x] =
          make_colour((x / 2 + noise) & 0xFF, (y * 255 / (kHeight - 1)) & 0xFF, static_cast<int>((seed >> 8) & 0xFF));
    }
  }
  return p;
}

std::string press(int x, int y) {
  return "\n*phit -1 100 1 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 ";
}
// A box entry: two corners, then the prompt box's line that takes the box;
// or the prompt box's whole-picture line.
std::string corners(int x1, int y1, int x2, int y2) {
  return press(x1, y1) + press(x2, y2) + "\n*phit 7 8 1 0 10 300 31 ";
}
const std::string kWholePicture = "\n*phit 7 5 1 0 10 300 31 \n*phit 7 8 1 0 10 300 31 ";

class TransformSnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
    testing::write_ppm(h.root() / "in.ppm", picture, kWidth, kHeight);
  }

  // The snapshot after loading the picture and playing `script`.
  std::vector<std::uint32_t> ours(const std::string& script) {
    testing::Harness run_h;
    std::ifstream set(run_h.sys_dir() / "DEFAULT.SET");
    const std::string settings((std::istreambuf_iterator<char>(set)), {});
    run_h.write_sys_file("DEFAULT.SET", settings + "aspx=1\naspy=1\n");
    run_h.write_data_file("PIC.TGA", testing::tga_bytes(picture, kWidth, kHeight));
    run_h.write_data_file("T.ANM", "\nload -1 -1 *f PIC.TGA " + script);
    run_h.before_start = [](Context& ctx) {
      register_tools(ctx, kDiskTools);
      register_tools(ctx, kMovesTools);
      register_tools(ctx, kScalesTools);
    };
    // The waits for the pen's release read a hovering pen; when the samples
    // are used up, after the script, the run ends.
    for (int i = 0; i < 300; ++i) run_h.pen(1, 1000, 1000);
    const fs::path snap = run_h.root() / "snap.ppm";
    const testing::RunResult r = run_h.run({"--headless", "--snapshot", snap.string(), "T.ANM"});
    EXPECT_EQ(r.exit_code, 0) << r.console;
    return testing::read_ppm(snap, kWidth, kHeight);
  }

  // The outside tool's picture: `ops` on the input, written at `w` x `h`.
  std::vector<std::uint32_t> theirs(const std::string& ops, int w = kWidth, int hgt = kHeight) {
    const fs::path out = h.root() / "out.ppm";
    const std::string cmd = "convert '" + (h.root() / "in.ppm").string() + "' " + ops + " -depth 8 '" + out.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return testing::read_ppm(out, w, hgt);
  }

  testing::Harness h;
  const std::vector<std::uint32_t> picture = test_picture();
};

std::uint32_t at(const std::vector<std::uint32_t>& p, int width, int x, int y) {
  return p[static_cast<std::size_t>(y) * width + x] & 0x00FFFFFF;
}

TEST_F(TransformSnapshot, ReflectEqualsFlopFlipAndTheHalfTurn) {
  struct Case {
    int code;
    const char* ops;
  };
  for (const Case c : {Case{1, "-flop"}, Case{4, "-flop"}, Case{2, "-flip"}, Case{8, "-flip"}, Case{3, "-rotate 180"},
                       Case{6, "-rotate 180"}, Case{9, "-rotate 180"}, Case{12, "-rotate 180"}}) {
    const std::vector<std::uint32_t> mine = ours("\nreflect -1 -1 " + kWholePicture + " *rf " + std::to_string(c.code) + " ");
    ASSERT_EQ(mine.size(), picture.size());
    EXPECT_NE(mine, picture) << c.code << " changed nothing";
    EXPECT_TRUE(mine == theirs(c.ops)) << "code " << c.code << " against " << c.ops;
  }
}

TEST_F(TransformSnapshot, IscaleOfABoxEqualsTheCroppedBoxScaledUp) {
  // A 100 x 80 box at (20, 30) enlarged 3 x 2 into (150, 200) - (449, 359).
  const int x1 = 20, y1 = 30, w = 100, hgt = 80;
  const int dx = 150, dy = 200;
  const std::vector<std::uint32_t> mine =
      ours("\niscale -1 -1 " + corners(x1, y1, x1 + w - 1, y1 + hgt - 1) + corners(dx, dy, dx + 3 * w - 1, dy + 2 * hgt - 1));
  ASSERT_EQ(mine.size(), picture.size());
  // The outside tool counts rows from the top.
  const std::string crop = std::to_string(w) + "x" + std::to_string(hgt) + "+" + std::to_string(x1) + "+" +
                           std::to_string(kHeight - (y1 + hgt));
  const std::vector<std::uint32_t> big = theirs("-crop " + crop + " +repage -scale 300%x200%", 3 * w, 2 * hgt);
  ASSERT_EQ(big.size(), static_cast<std::size_t>(6 * w * hgt));
  long differ = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x >= dx && x < dx + 3 * w && y >= dy && y < dy + 2 * hgt;
      const std::uint32_t want = inside ? at(big, 3 * w, x - dx, y - dy) : at(picture, kWidth, x, y);
      differ += at(mine, kWidth, x, y) != want;
    }
  }
  EXPECT_EQ(differ, 0);
}

TEST_F(TransformSnapshot, PixlateWithDividingCellsEqualsScalingDownWithinOne) {
  struct Case {
    int cw, ch;
  };
  for (const Case c : {Case{4, 4}, Case{8, 5}, Case{2, 8}}) {
    const std::vector<std::uint32_t> mine =
        ours("\npixlate -1 -1 " + kWholePicture + corners(0, 0, c.cw - 1, c.ch - 1));
    ASSERT_EQ(mine.size(), picture.size());
    const int sw = kWidth / c.cw, sh = kHeight / c.ch;
    const std::vector<std::uint32_t> small =
        theirs("-scale " + std::to_string(sw) + "x" + std::to_string(sh) + "!", sw, sh);
    ASSERT_EQ(small.size(), static_cast<std::size_t>(sw * sh));
    int most = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t a = at(mine, kWidth, x, y), b = at(small, sw, x / c.cw, y / c.ch);
        most = std::max({most, std::abs(red(a) - red(b)), std::abs(green(a) - green(b)), std::abs(blue(a) - blue(b))});
      }
    }
    EXPECT_LE(most, 1) << c.cw << " x " << c.ch;
    EXPECT_NE(mine, picture);
  }
}

}  // namespace
}  // namespace pictra
