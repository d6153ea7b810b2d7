/*
 * Checks the writer of PIX pictures, which are TGA files carrying a one-eighth-scale thumbnail
 * where a colour map would lie. The layout and read-back tests write a picture into memory through
 * pix_bytes, then compare the bytes at fixed offsets or pass them to the TGA reader. There the
 * analysis runs first, because both the pixel and the stamp reads take its result. The save test
 * uses real files in a temporary directory, and the last test analyses the fuzz seeds kept in the
 * source tree.
 */
#include "image/pix.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "image/tests/tga_helpers.hpp"
#include "image/tga_io.hpp"
#include "platform/dos.hpp"

namespace pictra {
namespace {

using testing::Bytes;
using testing::Picture;

// A failed write is only recorded, so the caller still gets whatever bytes reached the sink.
std::vector<std::uint8_t> pix_bytes(Picture& p, const pix::PixSettings& s = {}) {
  Bytes out;
  EXPECT_EQ(pix::write_pix(out.sink(), p.width(), p.height(), tga::rows_of(p.image), s), tga::WriteStatus::kWritten);
  return out.data;
}

TEST(Pix, LayoutOfTheScreen) {
  Picture p(512, 480);
  testing::fill_noise(p, 4);
  FileLabel label;
  pix::PixSettings s;
  s.text = label.pix_text();
  s.background = 0x00102030;
  s.aspect_x = 5;
  s.aspect_y = 6;
  const std::vector<std::uint8_t> f = pix_bytes(p, s);
  // Header, id block, thumbnail and picture: 18 + 62 + 15360 + 983040 = 998480 bytes. This is an
  // ASSERT because the checks below index into f at fixed offsets.
  ASSERT_EQ(f.size(), 18u + 62 + 64 * 60 * 4 + 512 * 480 * 4);
  EXPECT_EQ(static_cast<std::int64_t>(f.size()), pix::file_size(512, 480));

  const std::uint8_t header[18] = {62, 1, 2, 64, 0, 0x00, 0x0F, 32, 0, 0, 0, 0, 0, 2, 0xE0, 1, 32, 8};
  EXPECT_EQ(std::memcmp(f.data(), header, 18), 0);  // 3840 = 0x0F00 thumbnail pixels
  const std::uint8_t* id = &f[18];
  EXPECT_EQ(tga::get16(id), 142);
  EXPECT_EQ(tga::get32(id + 2), 0x00FF0000u);
  EXPECT_EQ(tga::get32(id + 6), 0x0000FF00u);
  EXPECT_EQ(tga::get32(id + 10), 0x000000FFu);
  EXPECT_EQ(tga::get16(id + 14), 5);
  EXPECT_EQ(tga::get16(id + 16), 6);
  EXPECT_EQ(tga::get32(id + 18), 0x00102030u);
  // The label over the initial text, whose last blanks follow its NUL.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(id + 22), 26), std::string("Velo Minx Pictra file.\0  ", 26));
  // Thumbnail pixel (i, j) is picture pixel (8i, 8j); then the picture.
  const std::uint8_t* thumb = &f[80];
  // The last thumbnail pixel (63, 59) comes from (504, 472). The uneven pair (5, 7) lies at index
  // 64 x 7 + 5 = 453 and comes from (40, 56), so swapped axes would show.
  for (auto [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {63, 59}, {5, 7}}) {
    EXPECT_EQ(tga::get32(thumb + 4 * (64 * j + i)), p.at(8 * i, 8 * j));
  }
  EXPECT_EQ(tga::get32(&f[80 + 64 * 60 * 4]), p.at(0, 0));
  EXPECT_EQ(tga::get32(&f[f.size() - 4]), p.at(511, 479));
}

TEST(Pix, ReadsBackWithItsThumbnailAsTheStamp) {
  struct Case {
    int w, h;
    int stamp_w, stamp_h;
  };
  // Sizes divide by 8 rounding down, so 100 x 70 gives 12 x 8. In the last case 512 x 130 = 66560
  // entries would overflow the header's 16-bit map length.
  const Case cases[] = {
      {512, 480, 64, 60},
      {100, 70, 12, 8},
      {7, 30, 0, 0},      // narrower than 8: an empty thumbnail
      {2040, 30, 255, 3},
      {2048, 30, 0, 0},   // a thumbnail 256 wide is more than a stamp may be
      {4096, 1040, 0, 0}, // too many thumbnail pixels for the colour map: none
  };
  for (const Case& c : cases) {
    Picture p(c.w, c.h);
    testing::fill_runs(p, static_cast<std::uint32_t>(c.w));
    const std::vector<std::uint8_t> f = pix_bytes(p);
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_EQ(static_cast<std::int64_t>(f.size()), pix::file_size(c.w, c.h)) << name;
    tga::MemoryInput in(f);
    const tga::FileInfo info = tga::analyse(in);
    EXPECT_EQ(info.kind, tga::FileKind::kOwnPix) << name;
    EXPECT_EQ(info.stamp_width, c.stamp_w) << name;
    EXPECT_EQ(info.stamp_height, c.stamp_h) << name;
    Picture back(c.w, c.h);
    EXPECT_EQ(tga::read_pixels(in, info, {}, back.image).status, tga::ReadStatus::kComplete) << name;
    EXPECT_TRUE(back.pixels == p.pixels) << name;
    // Without a stamp there is no last pixel to compare: its index would be -1.
    if (c.stamp_w > 0) {
      Picture stamp(c.stamp_w, c.stamp_h);
      ASSERT_TRUE(tga::read_stamp(in, info, stamp.image, 0, 0)) << name;
      EXPECT_EQ(stamp.at(c.stamp_w - 1, c.stamp_h - 1), p.at(8 * (c.stamp_w - 1), 8 * (c.stamp_h - 1))) << name;
    }
  }
}

TEST(Pix, AStoppedSaveLeavesTheOldFile) {
  testing::TempDir dir;
  const std::string target = (dir.path / "OLD.PIX").string();
  testing::write_file(target, {'o', 'l', 'd'});
  platform::Dos dos;
  Picture p(64, 40);
  // The callback stops the save at row 20 of 40, after it has begun. The old bytes must survive,
  // and the directory listing shows that no partial file stays behind.
  EXPECT_EQ(pix::save_pix(dos, target, 64, 40, tga::rows_of(p.image), {}, [](int y) { return y == 20; }),
            tga::WriteStatus::kStopped);
  EXPECT_EQ(testing::read_file(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"OLD.PIX"});
  // Without a callback the same save runs through and replaces the old file.
  EXPECT_EQ(pix::save_pix(dos, target, 64, 40, tga::rows_of(p.image), {}), tga::WriteStatus::kWritten);
  EXPECT_EQ(testing::read_file(target), pix_bytes(p));
}

}  // namespace
}  // namespace pictra

namespace pictra {
namespace {

// The TGA fuzz target's seeds must reach every kind of file the analysis
// knows, PIX files with their block among them; a seed that stops doing so
// leaves a branch of the reader unfuzzed.
TEST(TgaFuzzSeeds, CoverEveryLoadableKind) {
  namespace fs = std::filesystem;
  std::set<tga::FileKind> kinds;
  for (const auto& e : fs::directory_iterator(fs::path(PICTRA_SOURCE_DIR) / "fuzz/corpus/tga_fuzz")) {
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The span only borrows from bytes, which therefore has to outlive input.
    tga::MemoryInput input(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    const tga::FileInfo info = tga::analyse(input);
    kinds.insert(info.kind);
    // The comparison is case-sensitive: a seed ending in ".PIX" would skip this check but still
    // count towards kinds.
    if (e.path().extension() == ".pix") {
      EXPECT_EQ(info.kind, tga::FileKind::kOwnPix) << e.path();
    }
  }
  // Each required kind is named by hand, so a new one needs its own line here.
  EXPECT_TRUE(kinds.count(tga::FileKind::kOwnPix));
  EXPECT_TRUE(kinds.count(tga::FileKind::kWithFooter));
  EXPECT_TRUE(kinds.count(tga::FileKind::kPlain));
}

}  // namespace
}  // namespace pictra
