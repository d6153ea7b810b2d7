// The EPS writer: the layout of its text, and the picture a PostScript
// interpreter renders from it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "image/eps.hpp"
#include "image/tests/tga_helpers.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;
using testing::Picture;

// Runs the writer into a string through a sink that accepts every block, so any status but
// kWritten is reported. EXPECT_EQ does not stop the test, and the caller still gets the text
// gathered so far.
std::string eps_text(Picture& p, const eps::Options& o) {
  std::string text;
  const tga::ByteSink sink = [&](const void* d, std::size_t n) {
    text.append(static_cast<const char*>(d), n);
    return true;
  };
  EXPECT_EQ(eps::write_eps(sink, p.width(), p.height(), tga::rows_of(p.image), o), eps::Status::kWritten);
  return text;
}

// Only pieces closed by CR LF are returned. After the loop `at` stands just past the last CR LF,
// so it equals the text's size only when nothing trails it; a bare last line fails the check and
// is left out of the result.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  EXPECT_EQ(at, text.size()) << "every line ends in CR LF";
  return lines;
}

TEST(Eps, HeaderAndRowLines) {
  Picture p(50, 3, 0x00ABCDEF);
  eps::Options o;
  o.label = "My label";
  o.title = "C:\\PICS\\A.EPS";
  o.time = platform::DateTime{2026, 12, 6, 9, 5, 3};
  const std::vector<std::string> lines = lines_of(eps_text(p, o));
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-2.0 EPSF-1.2 ");
  EXPECT_EQ(lines[1], "%%Creator: PICTRA from Velo Minx Inc. ");
  // The day is padded with a space and the time with zeros: day 6 gives two spaces, and 9, 5, 3
  // gives 09:05:03. The weekday is not among the six values set above, so it has to be worked out
  // from the date.
  EXPECT_EQ(lines[2], "%%CreationDate: Sun Dec  6 09:05:03 2026 ");
  EXPECT_EQ(lines[3], "%%For: My label ");
  EXPECT_EQ(lines[4], "%%Title: C:\\PICS\\A.EPS ");
  // At 17 : 20 three rows are round(3 x 17 / 20) = 3 points high.
  EXPECT_EQ(lines[5], "%%BoundingBox: 99 99 149 102 ");
  EXPECT_EQ(lines[9], "50 3 scale ");
  // The matrix has a positive height and no offset, so the first row of data lands at the bottom
  // of the box. The rendering test relies on this when it turns the rows over.
  EXPECT_EQ(lines[10], "50 3 8 [ 50 0 0 3 0 0 ] ");
  // For colorimage, false means one data source with the components interleaved, and 3 means red,
  // green and blue.
  EXPECT_EQ(lines[12], "false 3 colorimage ");
  // A colour row of 50 pixels: 300 digits in lines of 120, 120 and 60.
  ASSERT_EQ(lines.size(), 13u + 9 + 1);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(lines[13 + 3 * r].size(), 120u);
    EXPECT_EQ(lines[14 + 3 * r].size(), 120u);
    EXPECT_EQ(lines[15 + 3 * r].size(), 60u);
  }
  // Each pixel is six upper-case digits in the order red, green, blue, so a line of 120 digits
  // holds 20 pixels.
  EXPECT_EQ(lines[13].substr(0, 12), "ABCDEFABCDEF");
  EXPECT_EQ(lines.back(), "showpage ");

  struct Case {
    int h, aspx, aspy, high;
  };
  // The heights are h x aspx / aspy with halves going up: 400 x 17 / 20 = 340, 30 x 17 / 20 = 25.5
  // gives 26, and 7 x 3 / 2 = 10.5 gives 11.
  for (const Case c : {Case{400, 17, 20, 340}, Case{30, 17, 20, 26}, Case{10, 1, 1, 10}, Case{7, 3, 2, 11}}) {
    Picture q(4, c.h);
    eps::Options g;
    g.grey = true;
    g.aspect_x = c.aspx;
    g.aspect_y = c.aspy;
    const auto l = lines_of(eps_text(q, g));
    EXPECT_EQ(l[5], "%%BoundingBox: 36 36 40 " + std::to_string(36 + c.high) + " ") << c.h;
    // A grey row needs one byte a pixel, so the row string is as long as the picture is wide.
    EXPECT_EQ(l[8], "/hline 4 string def ");
    EXPECT_EQ(l[12], "image ");
  }
}

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Renders an EPS file at 72 dpi, one device pixel a point.
std::vector<std::uint8_t> render(const fs::path& eps, const fs::path& out, const char* device) {
  // -dEPSCrop makes the page the size of the bounding box; without it the picture would sit
  // somewhere on a full page and the size checks would fail.
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=" + std::string(device) +
                              " -r72 -sOutputFile=" + quote(out) + " " + quote(eps) + " >/dev/null 2>&1";
  // A failed run gives an empty file image, which netpbm_pixels turns into a width and height of
  // 0, so the caller's size assertions catch it.
  if (std::system(command.c_str()) != 0) return {};
  return testing::read_file(out);
}

// The pixel data of a binary PPM or PGM (after its header fields, which
// may have comments between them).
std::vector<std::uint8_t> netpbm_pixels(const std::vector<std::uint8_t>& file, int& w, int& h) {
  // Skips the two-character magic number. The tests against the size below keep an empty file from
  // being read at all.
  std::size_t at = 2;
  int fields[3] = {};
  for (int& field : fields) {
    // Goes round again after a comment, because more white space or another comment may follow it
    // before the number.
    for (;;) {
      while (at < file.size() && std::isspace(file[at])) ++at;
      if (at < file.size() && file[at] == '#') {
        while (at < file.size() && file[at] != '\n') ++at;
        continue;
      }
      break;
    }
    while (at < file.size() && std::isdigit(file[at])) field = field * 10 + (file[at++] - '0');
  }
  w = fields[0];
  h = fields[1];
  if (at >= file.size()) return {};
  // Exactly one white-space byte parts the last field from the data. Skipping more would lose
  // pixels whose value happens to be that of a space or a newline.
  return std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(at) + 1, file.end());
}

TEST(Eps, RendersToTheBoxPixelForPixel) {
  if (std::system("command -v gs >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is needed";
  testing::TempDir dir;
  Picture p(50, 30);
  testing::fill_runs(p, 5);
  for (bool grey : {false, true}) {
    eps::Options o;
    o.grey = grey;
    // Square pixels make 30 rows 30 points high and so 30 rendered rows; at 17 : 20 they would be
    // squeezed into 26 and could not be compared one to one.
    o.aspect_x = o.aspect_y = 1;
    if (grey) o.conversion.rule = GreyRule::kMaximum;
    const std::string text = eps_text(p, o);
    testing::write_file(dir.path / "F.EPS", std::vector<std::uint8_t>(text.begin(), text.end()));
    // Grey is compared on one channel of a colour rendering: the grey
    // device rounds about a quarter of the pixels one lower.
    int w = 0, h = 0;
    const auto pixels = netpbm_pixels(render(dir.path / "F.EPS", dir.path / "o.ppm", "ppmraw"), w, h);
    ASSERT_EQ(w, 50);
    ASSERT_EQ(h, 30);
    ASSERT_EQ(pixels.size(), 50u * 30 * 3);
    int differing = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 50; ++x) {
        const std::uint32_t px = p.at(x, 29 - y);  // the rendering's first row is the top
        // The PPM holds three bytes a pixel, so pixel (x, y) starts at (y x 50 + x) x 3.
        const std::uint8_t* got = &pixels[(static_cast<std::size_t>(y) * 50 + x) * 3];
        if (grey) {
          differing += got[0] != grey_of(o.conversion, px);
        } else {
          differing += got[0] != (px >> 16 & 0xFF) || got[1] != (px >> 8 & 0xFF) || got[2] != (px & 0xFF);
        }
      }
    }
    EXPECT_EQ(differing, 0) << (grey ? "grey" : "colour");
  }
}

TEST(Eps, ARowCheckStopsTheWrite) {
  Picture p(4, 5);
  int rows = 0;
  const tga::ByteSink sink = [](const void*, std::size_t) { return true; };
  // The row check stops the write by returning true, here on its third call, though the sink
  // accepts everything.
  EXPECT_EQ(eps::write_eps(sink, 4, 5, tga::rows_of(p.image), eps::Options{}, [&](int) { return ++rows == 3; }),
            eps::Status::kStopped);
  int writes = 0;
  // This sink takes two blocks and refuses the third, which must be reported as a failed write and
  // not as a stop.
  const tga::ByteSink failing = [&](const void*, std::size_t) { return ++writes < 3; };
  EXPECT_EQ(eps::write_eps(failing, 4, 5, tga::rows_of(p.image), eps::Options{}), eps::Status::kWriteFailed);
}

}  // namespace
}  // namespace pictra
