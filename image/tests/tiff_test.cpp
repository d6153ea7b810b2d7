// The TIFF writer against libtiff's tools and ImageMagick: the files read
// without errors and hold the pixels of an ImageMagick reference file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "image/grey.hpp"
#include "image/tests/tga_helpers.hpp"
#include "image/tiff.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;
using testing::Picture;
using testing::TempDir;

// Single quotes keep spaces and shell signs in a path literal. The path itself must hold no single
// quote, since that would end the quoting early.
std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }
bool have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The exit status and the standard error of a command.
struct Ran {
  // The wait status as pclose gives it, not the bare exit code: exit 1 reads as 256 on Linux, so
  // compare it with 0 only.
  int status;
  std::string errors;
};
Ran run(const std::string& command) {
  // The order of the redirections matters: standard error joins the pipe first, then standard
  // output alone is dropped. Swapped, both would go to /dev/null. The parentheses apply this to a
  // whole "cd ... && convert ..." list.
  const std::string full = "(" + command + ") 2>&1 >/dev/null";
  std::FILE* p = ::popen(full.c_str(), "r");
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  return Ran{::pclose(p), text};
}

std::vector<std::uint8_t> tiff_bytes(Picture& p, const tiff::Options& o) {
  tiff::MemoryOutput out;
  // A failed write is reported but does not stop the helper, so callers still get whatever bytes
  // were written.
  EXPECT_EQ(tiff::write_tiff(out, p.width(), p.height(), tga::rows_of(p.image), o), tiff::Status::kWritten);
  return out.bytes;
}

// The box as ImageMagick's input: P6 colour or P5 grey, the top row first.
std::vector<std::uint8_t> netpbm(const Picture& p, const tiff::Options& o) {
  const std::string head =
      std::string(o.grey ? "P5\n" : "P6\n") + std::to_string(p.width()) + " " + std::to_string(p.height()) + "\n255\n";
  std::vector<std::uint8_t> out(head.begin(), head.end());
  // Row 0 of the picture is the bottom one, so the loop counts down.
  for (int y = p.height() - 1; y >= 0; --y) {
    for (int x = 0; x < p.width(); ++x) {
      const std::uint32_t px = p.at(x, y);
      if (o.grey) {
        // Grey comes from grey_of with the same options, so ImageMagick's own grey weights never
        // enter the comparison.
        out.push_back(grey_of(o.conversion, px));
      } else {
        // The casts keep the low eight bits, which drops the pixel's top byte: 0x80FF4020 gives
        // FF, 40, 20.
        out.push_back(static_cast<std::uint8_t>(px >> 16));
        out.push_back(static_cast<std::uint8_t>(px >> 8));
        out.push_back(static_cast<std::uint8_t>(px));
      }
    }
  }
  return out;
}

// tiffinfo -D finds nothing wrong (its note that a Predictor tag stands in
// an uncompressed file is allowed), and tiffcmp -t finds the reference's
// pixels.
void expect_readable_and_equal(Picture& p, const tiff::Options& o, const std::string& what) {
  TempDir dir;
  testing::write_file(dir.path / "ours.tif", tiff_bytes(p, o));
  testing::write_file(dir.path / "box.pnm", netpbm(p, o));
  const Ran info = run("tiffinfo -D " + quote(dir.path / "ours.tif"));
  EXPECT_EQ(info.status, 0) << what << "\n" << info.errors;
  std::string rest = info.errors;
  // libtiff's warnings leave the exit status at 0, so the text is checked too, one line per pass.
  // The loop's last step erases the line just checked together with its newline.
  for (std::size_t at; (at = rest.find('\n')) != std::string::npos; rest.erase(0, at + 1)) {
    const std::string line = rest.substr(0, at);
    // 317 is the number of the Predictor tag. With LZW on, no message at all is accepted.
    EXPECT_TRUE(!o.lzw && line.find("317") != std::string::npos) << what << ": " << line;
  }
  const Ran convert = run("cd " + quote(dir.path) +
                          " && convert box.pnm -compress lzw -define tiff:predictor=2"
                          " -define tiff:rows-per-strip=1 ref.tif");
  // Without a reference there is nothing to compare, so this leaves the helper; the calling test
  // still goes on.
  ASSERT_EQ(convert.status, 0) << convert.errors;
  // -t ignores differing tags, so an uncompressed file can be compared with the LZW reference.
  const Ran cmp = run("tiffcmp -t " + quote(dir.path / "ours.tif") + " " + quote(dir.path / "ref.tif"));
  EXPECT_EQ(cmp.status, 0) << what << "\n" << cmp.errors;
}

TEST(Tiff, FilesReadWithoutErrorsAndHoldTheBoxsPixels) {
  if (!have("tiffinfo") || !have("tiffcmp") || !have("convert")) GTEST_SKIP() << "libtiff-tools and ImageMagick";
  struct Size {
    int w, h;
  };
  // One and two rows put strip values into their entries.
  for (const Size s : {Size{5, 1}, Size{5, 2}, Size{7, 3}, Size{512, 400}}) {
    Picture p(s.w, s.h);
    testing::fill_runs(p, static_cast<std::uint32_t>(s.w * 31 + s.h));
    for (bool grey : {false, true}) {
      for (bool lzw : {false, true}) {
        tiff::Options o;
        o.grey = grey;
        o.lzw = lzw;
        expect_readable_and_equal(p, o,
                                  std::to_string(s.w) + "x" + std::to_string(s.h) + (grey ? " grey" : " colour") +
                                      (lzw ? " lzw" : ""));
      }
    }
  }
}

TEST(Tiff, LongRowsUseEveryCodeWidthAndTheClear) {
  if (!have("tiffinfo") || !have("tiffcmp") || !have("convert")) GTEST_SKIP() << "libtiff-tools and ImageMagick";
  // 8000 grey bytes a row: random rows fill the code table more than once,
  // a flat one makes long strings.
  Picture p(8000, 3);
  // The fixed seed gives the same rows on every run.
  std::mt19937 rng(7);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 8000; ++x) {
      const std::uint32_t v = y == 1 ? 0x80 : rng() & 0xFF;
      p.at(x, y) = v << 16 | v << 8 | v;
    }
  }
  tiff::Options o;
  o.grey = true;
  o.lzw = true;
  // All three channels are equal, so their maximum is the value itself and the random bytes stay
  // as drawn.
  o.conversion.rule = GreyRule::kMaximum;
  expect_readable_and_equal(p, o, "8000 x 3");
}

TEST(Tiff, FileSizesKeepSixBytesARow) {
  Picture p(3, 2);
  tiff::Options grey;
  grey.grey = true;
  // The three-byte rows are not padded: rows filled up to four bytes would give 230.
  EXPECT_EQ(tiff_bytes(p, grey).size(), 228u);  // 210 + 2 x 6 + 2 x 3
  EXPECT_EQ(tiff::uncompressed_size(3, 2, true), 228);
  Picture q(4, 5);
  EXPECT_EQ(static_cast<std::int64_t>(tiff_bytes(q, tiff::Options{}).size()), tiff::uncompressed_size(4, 5, false));
  EXPECT_EQ(tiff::uncompressed_size(4, 5, false), 216 + 5 * 6 + 4 * 5 * 3);
}

TEST(Tiff, StopsWhenTheRowCheckSaysSo) {
  Picture p(4, 6);
  tiff::MemoryOutput out;
  int rows = 0;
  // The check returns true on its second call only. A writer that asked again after that would
  // raise the count to 3.
  EXPECT_EQ(tiff::write_tiff(out, 4, 6, tga::rows_of(p.image), tiff::Options{}, [&](int) { return ++rows == 2; }),
            tiff::Status::kStopped);
  EXPECT_EQ(rows, 2);
}

TEST(Grey, TheFourConversions) {
  struct Case {
    GreyRule rule;
    std::uint32_t pixel;
    int grey;
  };
  // The expected values include rounding: the luminance of the three primaries adds up to 254, yet
  // white must give 255. Full red has a root mean of 255 / sqrt(3) = 147.2, so 147. 0x80000001
  // shows that the top byte takes no part in the maximum.
  const Case cases[] = {
      {GreyRule::kLuminance, 0xFFFFFF, 255}, {GreyRule::kLuminance, 0xFF0000, 76},
      {GreyRule::kLuminance, 0x00FF00, 150}, {GreyRule::kLuminance, 0x0000FF, 28},
      {GreyRule::kRootMean, 0xFFFFFF, 255},  {GreyRule::kRootMean, 0xFF0000, 147},
      {GreyRule::kRootMean, 0x000000, 0},    {GreyRule::kMaximum, 0x10C020, 0xC0},
      {GreyRule::kMaximum, 0x80000001, 1},   {GreyRule::kCustom, 0x646464, 100 * 42 / 100 + 100 * 33 / 100 + 25},
  };
  for (const Case& c : cases) {
    GreyConversion conversion;
    conversion.rule = c.rule;
    EXPECT_EQ(grey_of(conversion, c.pixel), c.grey) << static_cast<int>(c.rule) << " " << std::hex << c.pixel;
  }
  // Weights are percentages and may total more than 100. White sums to 3 x 255 and is capped at
  // 255, while 0x20 gives 3 x 32 = 96, so the weights are not scaled back to 100.
  GreyConversion heavy{GreyRule::kCustom, GreyWeights{100, 100, 100}};
  EXPECT_EQ(grey_of(heavy, 0xFFFFFF), 255);  // not 765
  EXPECT_EQ(grey_of(heavy, 0x202020), 96);
}

}  // namespace
}  // namespace pictra
