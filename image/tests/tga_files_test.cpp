// The TGA reader and writer against other programs: public test files
// with reference decodes, and files read and written by ImageMagick,
// netpbm and Python's imaging library. Each test skips, saying why, when
// its files or its tool are missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/pix.hpp"
#include "image/tests/tga_helpers.hpp"
#include "image/tga.hpp"
#include "image/tga_place.hpp"
#include "platform/dos.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;
using testing::Picture;
using testing::TempDir;

// The public test files kept with the tests (tests/fixtures/tga, with
// their licence).
fs::path test_data() { return fs::path(PICTRA_SOURCE_DIR) / "tests" / "fixtures" / "tga"; }
const fs::path kTestData = test_data();

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

bool have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The standard output of a command, or nothing when it fails.
std::optional<std::vector<std::uint8_t>> capture(const std::string& command) {
  std::FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  if (::pclose(p) != 0) return std::nullopt;
  return out;
}

bool run(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

// A Python with the imaging library: Debian's, when the one first on the
// path has none.
std::optional<std::string> python_with_pil() {
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    if (run(std::string(candidate) + " -c 'import PIL'")) return std::string(candidate);
  }
  return std::nullopt;
}

// ImageMagick's decode as RGBA bytes, top row first.
std::optional<std::vector<std::uint8_t>> magick_rgba(const fs::path& file) {
  return capture("convert " + quote(file) + " -auto-orient -depth 8 rgba:-");
}

// The pixel bytes of a binary PPM.
std::optional<std::vector<std::uint8_t>> ppm_pixels(const std::vector<std::uint8_t>& ppm, int w, int h) {
  // "P6", width, height, maxval, each after white space, then one byte.
  std::size_t i = 0;
  int fields = 0;
  while (i < ppm.size() && fields < 4) {
    while (i < ppm.size() && std::isspace(ppm[i])) ++i;
    while (i < ppm.size() && !std::isspace(ppm[i])) ++i;
    ++fields;
  }
  ++i;
  const std::size_t n = static_cast<std::size_t>(w) * h * 3;
  if (fields != 4 || ppm.size() < i + n) return std::nullopt;
  return std::vector<std::uint8_t>(ppm.begin() + static_cast<std::ptrdiff_t>(i), ppm.end());
}

// A picture as another reader gives it: top row first, red, green, blue
// and, when `alpha`, the attribute byte.
std::vector<std::uint8_t> top_first_bytes(const Picture& p, bool alpha) {
  std::vector<std::uint8_t> out;
  for (int t = 0; t < p.height(); ++t) {
    for (int x = 0; x < p.width(); ++x) {
      const std::uint32_t px = p.at(x, p.height() - 1 - t);
      out.push_back(static_cast<std::uint8_t>(px >> 16));
      out.push_back(static_cast<std::uint8_t>(px >> 8));
      out.push_back(static_cast<std::uint8_t>(px));
      if (alpha) out.push_back(static_cast<std::uint8_t>(px >> 24));
    }
  }
  return out;
}

struct Loaded {
  explicit Loaded(const fs::path& file) : bytes(testing::read_file(file)), input(bytes) { info = tga::analyse(input); }
  std::vector<std::uint8_t> bytes;
  tga::MemoryInput input;
  tga::FileInfo info;
};

// ---- Public test files ----

TEST(TgaFiles, PublicImagesDecodeToTheirReferences) {
  if (!fs::exists(kTestData)) GTEST_SKIP() << "no test files at " << kTestData;
  if (!have("convert")) GTEST_SKIP() << "ImageMagick's convert is needed to decode the reference PNGs";
  int decoded = 0;
  for (const auto& entry : fs::directory_iterator(kTestData / "images")) {
    const fs::path file = entry.path();
    const std::string name = file.filename().string();
    const fs::path reference = kTestData / "reference" / (name + ".png");
    Loaded l(file);
    if (!fs::exists(reference)) continue;  // black_white.tga: see below
    const int w = l.info.width();
    const int h = l.info.height();
    Picture target(w, h);
    const tga::ReadResult r = tga::read_pixels(l.input, l.info, {}, target.image);
    EXPECT_EQ(r.status, tga::ReadStatus::kComplete) << name;
    const auto ref = capture("convert " + quote(reference) + " -depth 8 rgba:-");
    ASSERT_TRUE(ref.has_value()) << name;
    ASSERT_EQ(ref->size(), static_cast<std::size_t>(w) * h * 4) << name;
    // 5-bit channels are kept in the top bits (0x1F gives 0xF8); the
    // reference widens them, so only their top 5 bits are compared. The
    // references of 16-bit files are opaque (their reader drops the
    // attribute bit); those of 32-bit files keep the attribute byte, which
    // a 32-bit pixel carries over whole.
    const int entry_bits = l.info.form == tga::PixelForm::kMapped ? l.info.header.colour_map_entry_size : 0;
    const std::uint8_t keep = l.info.bytes_per_pixel == 2 || entry_bits == 15 || entry_bits == 16 ? 0xF8 : 0xFF;
    const bool compare_attribute = l.info.bytes_per_pixel == 4 || entry_bits == 32;
    int wrong = 0;
    for (int t = 0; t < h; ++t) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t px = target.at(x, h - 1 - t);
        const std::uint8_t* want = &(*ref)[4 * (static_cast<std::size_t>(t) * w + x)];
        bool same = ((px >> 16 & 0xFF) & keep) == (want[0] & keep) && ((px >> 8 & 0xFF) & keep) == (want[1] & keep) &&
                    ((px & 0xFF) & keep) == (want[2] & keep);
        if (compare_attribute) same = same && (px >> 24) == want[3];
        if (!same && ++wrong <= 3) ADD_FAILURE() << name << ": pixel " << x << "," << t << " from the top";
      }
    }
    ++decoded;
  }
  EXPECT_GE(decoded, 9);
}

TEST(TgaFiles, PublicMalformedFilesAreRefusedWithThePictureUnchanged) {
  if (!fs::exists(kTestData)) GTEST_SKIP() << "no test files at " << kTestData;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kTestData / "malformed")) {
    const std::string name = entry.path().filename().string();
    Loaded l(entry.path());
    Picture target(64, 48, 0x0BADCAFE);
    const tga::ReadResult r = tga::read_pixels(l.input, l.info, tga::Placement{}, target.image);
    EXPECT_NE(r.status, tga::ReadStatus::kComplete) << name;
    EXPECT_EQ(target.pixels, std::vector<std::uint32_t>(64 * 48, 0x0BADCAFE)) << name;
    ++files;
  }
  EXPECT_GE(files, 8);
}

// A 1280 x 720 file into a 512 x 480 target: shown at 512 / 1280 and read
// from the place of the view.
TEST(TgaFiles, ALargerFileIsReadFromTheViewsPlace) {
  const fs::path file = kTestData / "images" / "black_white.tga";
  if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
  if (!have("convert")) GTEST_SKIP() << "ImageMagick's convert is needed for the comparison";
  Loaded l(file);
  ASSERT_EQ(l.info.width(), 1280);
  ASSERT_EQ(l.info.height(), 720);
  ASSERT_EQ(tga::fit_of(1280, 720, 512, 480), tga::Fit::kLarger);
  const tga::Overview o = tga::overview(1280, 720, 512, 480);
  EXPECT_EQ(o.scale, (tga::Ratio{512, 1280}));
  const auto whole = magick_rgba(file);
  ASSERT_TRUE(whole.has_value());
  ASSERT_EQ(whole->size(), 1280u * 720 * 4);
  for (auto [pen_x, pen_y] : std::vector<std::pair<int, int>>{{256, 240}, {0, 0}, {511, 479}}) {
    const tga::Placement place = tga::view_placement(o, tga::view_at(o, pen_x, pen_y), 1280, 720, 512, 480);
    Picture target(512, 480);
    EXPECT_EQ(tga::read_pixels(l.input, l.info, place, target.image).status, tga::ReadStatus::kComplete);
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
      const int t = 719 - (y + place.skip_y);  // the file's row, from the top
      for (int x = 0; x < 512; ++x) {
        const std::uint8_t* want = &(*whole)[4 * (static_cast<std::size_t>(t) * 1280 + x + place.skip_x)];
        const std::uint32_t expect = static_cast<std::uint32_t>(want[0]) << 16 | want[1] << 8 | want[2];
        if (target.at(x, y) != expect && ++wrong <= 3) ADD_FAILURE() << "pen " << pen_x << "," << pen_y << " at " << x << "," << y;
      }
    }
  }
}

// ---- Our files in other readers ----

struct OwnFile {
  std::string name;
  fs::path path;
  Picture* picture;
  bool run_length;
  bool pix;
};

// Types 2 and 10 with and without a stamp, and PIX files, of pictures with
// short runs and every attribute byte.
class OwnFiles {
 public:
  OwnFiles() {
    testing::fill_runs(with_stamp_, 1);
    testing::fill_runs(without_stamp_, 2);
    for (Picture* p : {&with_stamp_, &without_stamp_}) {
      const std::string size = std::to_string(p->width()) + "x" + std::to_string(p->height());
      for (int type : {tga::kUncompressed, tga::kRunLength}) {
        const fs::path path = dir_.path / ("T" + std::to_string(type) + "_" + size + ".TGA");
        tga::WriteSettings s;
        s.image_type = type;
        EXPECT_EQ(tga::save_tga(dos_, path.string(), p->width(), p->height(), tga::rows_of(p->image), s),
                  tga::WriteStatus::kWritten);
        files_.push_back({"type " + std::to_string(type) + " " + size, path, p, type == tga::kRunLength, false});
      }
      const fs::path pix = dir_.path / ("P_" + size + ".PIX");
      EXPECT_EQ(pix::save_pix(dos_, pix.string(), p->width(), p->height(), tga::rows_of(p->image), {}),
                tga::WriteStatus::kWritten);
      files_.push_back({"PIX " + size, pix, p, false, true});
    }
  }
  const std::vector<OwnFile>& files() const { return files_; }

 private:
  TempDir dir_;
  platform::Dos dos_;
  Picture with_stamp_{100, 70};    // a 64 x 70 stamp
  Picture without_stamp_{50, 30};  // too narrow for one
  std::vector<OwnFile> files_;
};

TEST(TgaInterop, OurFilesAreAsWeWroteThem) {
  OwnFiles own;
  for (const OwnFile& f : own.files()) {
    Loaded l(f.path);
    EXPECT_NE(l.info.kind, tga::FileKind::kNotLoadable) << f.name;
    // A PIX file's stamp is its thumbnail, there from 8 pixels on.
    EXPECT_EQ(l.info.has_stamp(), f.picture->width() >= (f.pix ? 8 : 64)) << f.name;
    Picture target(f.picture->width(), f.picture->height());
    EXPECT_EQ(tga::read_pixels(l.input, l.info, {}, target.image).status, tga::ReadStatus::kComplete) << f.name;
    EXPECT_EQ(target.pixels, f.picture->pixels) << f.name;
    // Readers that refuse packets across rows take every file.
    if (f.run_length) {
      EXPECT_EQ(testing::packets_across_rows(l.bytes), 0) << f.name;
    }
  }
}

// A PIX file is a true-colour file that carries a colour map (its
// thumbnail). netpbm reads it as such (NetpbmReadsOurFiles); the
// ImageMagick 6.9 and Python imaging 9.4 readers do not handle a colour
// map on a true-colour file: ImageMagick takes the pixels for colour
// indices after the first row, Python refuses the file. The public test
// file b5-unused-cmap.tga holds the same case. So PIX files are left out
// of their tests.
TEST(TgaInterop, ImageMagickReadsOurFiles) {
  if (!have("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  OwnFiles own;
  for (const OwnFile& f : own.files()) {
    if (f.pix) continue;
    const auto rgba = capture("convert " + quote(f.path) + " -auto-orient -depth 8 rgba:-");
    ASSERT_TRUE(rgba.has_value()) << f.name;
    EXPECT_TRUE(*rgba == top_first_bytes(*f.picture, true)) << f.name;
  }
}

TEST(TgaInterop, NetpbmReadsOurFiles) {
  if (!have("tgatoppm")) GTEST_SKIP() << "netpbm's tgatoppm is not installed";
  OwnFiles own;
  for (const OwnFile& f : own.files()) {
    const auto ppm = capture("tgatoppm " + quote(f.path));
    ASSERT_TRUE(ppm.has_value()) << f.name;
    const auto pixels = ppm_pixels(*ppm, f.picture->width(), f.picture->height());
    ASSERT_TRUE(pixels.has_value()) << f.name;
    EXPECT_TRUE(*pixels == top_first_bytes(*f.picture, false)) << f.name;
  }
}

TEST(TgaInterop, PythonImagingReadsOurFiles) {
  const auto python = python_with_pil();
  if (!python) GTEST_SKIP() << "no Python with the imaging library (python3-pil)";
  OwnFiles own;
  for (const OwnFile& f : own.files()) {
    if (f.pix) continue;
    const auto rgba = capture(*python +
                              " -c 'import sys; from PIL import Image; "
                              "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert(\"RGBA\").tobytes())' " +
                              quote(f.path));
    ASSERT_TRUE(rgba.has_value()) << f.name;
    EXPECT_TRUE(*rgba == top_first_bytes(*f.picture, true)) << f.name;
  }
}

// ---- Files of other writers ----

// The source of the other writers' files: top row first, red, green,
// blue, alpha, with short runs so that their encoders make both packets.
struct Source {
  Source() : picture(61, 37) {
    testing::fill_runs(picture, 9);
    write_file("in.rgba", top_first_bytes(picture, true));
    const std::vector<std::uint8_t> rgb = top_first_bytes(picture, false);
    write_file("in.rgb", rgb);
    std::string head = "P6\n61 37\n255\n";
    std::vector<std::uint8_t> ppm(head.begin(), head.end());
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    write_file("in.ppm", ppm);
  }
  void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    testing::write_file(dir.path / name, bytes);
  }
  // Loads a file and compares it with the picture it holds, given as RGBA
  // (32 bits: the alpha byte is the attribute byte) or RGB bytes, top row
  // first.
  void check_loads(const std::string& name, int depth, const std::vector<std::uint8_t>& expect) {
    const fs::path file = dir.path / name;
    ASSERT_TRUE(fs::exists(file)) << name;
    Loaded l(file);
    ASSERT_NE(l.info.kind, tga::FileKind::kNotLoadable) << name << ": refused (" << static_cast<int>(l.info.refusal) << ")";
    EXPECT_EQ(l.info.header.pixel_depth, depth) << name;
    ASSERT_EQ(l.info.width(), 61);
    ASSERT_EQ(l.info.height(), 37);
    Picture target(61, 37);
    EXPECT_EQ(tga::read_pixels(l.input, l.info, {}, target.image).status, tga::ReadStatus::kComplete) << name;
    EXPECT_TRUE(top_first_bytes(target, depth == 32) == expect) << name;
  }
  TempDir dir;
  Picture picture;
};

// ImageMagick (version 6) stores the rows of a picture it did not read
// from a file with an origin that says the opposite of the order it
// writes them in, so what such a file holds is the source upside down, as
// its own reader (with -auto-orient), netpbm's and Python's all show.
// The file is compared with ImageMagick's own decode of it.
TEST(TgaInterop, ImageMagickFilesLoadExactly) {
  if (!have("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  Source s;
  const std::string in = "-size 61x37 -depth 8 ";
  const struct {
    const char* name;
    std::string command;
    int depth;
  } cases[] = {
      {"IM32.TGA", in + "rgba:in.rgba IM32.TGA", 32},
      {"IM32R.TGA", in + "rgba:in.rgba -compress RLE IM32R.TGA", 32},
      {"IM24.TGA", in + "rgb:in.rgb IM24.TGA", 24},
      {"IM24R.TGA", in + "rgb:in.rgb -compress RLE IM24R.TGA", 24},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(run("cd " + quote(s.dir.path) + " && convert " + c.command)) << c.name;
    const char* format = c.depth == 32 ? " rgba:-" : " rgb:-";
    const auto decoded = capture("convert " + quote(s.dir.path / c.name) + " -auto-orient -depth 8" + format);
    ASSERT_TRUE(decoded.has_value()) << c.name;
    s.check_loads(c.name, c.depth, *decoded);
  }
}

TEST(TgaInterop, NetpbmFilesLoadExactly) {
  if (!have("pamtotga")) GTEST_SKIP() << "netpbm's pamtotga is not installed";
  Source s;
  for (const char* options : {"-rgb", "-rgb -norle"}) {
    const std::string name = std::string(options) == "-rgb" ? "NBR.TGA" : "NB.TGA";
    ASSERT_TRUE(run("cd " + quote(s.dir.path) + " && pamtotga " + options + " in.ppm > " + name)) << name;
    s.check_loads(name, 24, top_first_bytes(s.picture, false));
  }
}

TEST(TgaInterop, PythonImagingFilesLoadExactly) {
  const auto python = python_with_pil();
  if (!python) GTEST_SKIP() << "no Python with the imaging library (python3-pil)";
  Source s;
  const std::string script =
      "from PIL import Image\n"
      "im = Image.frombytes('RGBA', (61, 37), open('in.rgba', 'rb').read())\n"
      "im.save('PB.TGA')\n"
      "im.save('PR.TGA', compression='tga_rle')\n"
      "im.save('PT.TGA', orientation=1)\n"
      "im.save('PTR.TGA', orientation=1, compression='tga_rle')\n"
      "im.convert('RGB').save('P24.TGA')\n";
  s.write_file("w.py", std::vector<std::uint8_t>(script.begin(), script.end()));
  ASSERT_TRUE(run("cd " + quote(s.dir.path) + " && " + *python + " w.py"));
  for (const char* name : {"PB.TGA", "PR.TGA", "PT.TGA", "PTR.TGA"}) {
    s.check_loads(name, 32, top_first_bytes(s.picture, true));
  }
  s.check_loads("P24.TGA", 24, top_first_bytes(s.picture, false));
}

}  // namespace
}  // namespace pictra

namespace pictra {
namespace {

// A picture of 200 colours (so that every writer can keep it in a colour
// map) and its grey levels, as PPM and PGM files for the other writers.
struct FewColours {
  FewColours() : picture(61, 37), grey(61, 37) {
    std::mt19937 rng(5);
    std::vector<std::uint32_t> palette(200);
    for (auto& c : palette) c = rng() & 0xFFFFFF;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      picture.pixels[i] = palette[rng() % 3 == 0 ? 0 : rng() % palette.size()];
      const std::uint32_t level = picture.pixels[i] >> 8 & 0xFF;
      grey.pixels[i] = level * 0x010101u;
    }
    write_netpbm("in.ppm", "P6", picture, 3);
    write_netpbm("in.pgm", "P5", grey, 1);
  }
  void write_netpbm(const std::string& name, const std::string& magic, const Picture& p, int channels) {
    const std::string head = magic + "\n61 37\n255\n";
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    const std::vector<std::uint8_t> rgb = top_first_bytes(p, false);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      for (int c = 0; c < channels; ++c) bytes.push_back(rgb[i + static_cast<std::size_t>(c)]);
    }
    testing::write_file(dir.path / name, bytes);
  }
  TempDir dir;
  Picture picture;
  Picture grey;
};

// Colour-mapped and grey files, in both encodings and both row orders, as
// ImageMagick, netpbm and Python's imaging library write them.
TEST(TgaInterop, ColourMappedAndGreyFilesOfOtherWritersLoadExactly) {
  FewColours s;
  const auto python = python_with_pil();
  const std::string pil = python ? *python + " -c \"from PIL import Image; import sys; " : "";
  const std::string pil_end = "\"";
  struct Case {
    const char* tool;  // the program the command needs
    std::string command;
    const char* file;
    int type;
    bool grey;
    bool top_first;
    // ImageMagick 6 without -orient stores the rows top first but marks
    // them bottom first; every reader (its own too) shows the picture upside
    // down, and so does this one.
    bool upside_down = false;
  };
  const Case cases[] = {
      {"convert", "convert in.ppm -type Palette IM1.TGA", "IM1.TGA", 1, false, false, true},
      {"convert", "convert in.ppm -type Palette -compress RLE -orient TopLeft IM9.TGA", "IM9.TGA", 9, false, true},
      {"convert", "convert in.pgm -orient TopLeft IM3.TGA", "IM3.TGA", 3, true, true},
      {"convert", "convert in.pgm -compress RLE IM11.TGA", "IM11.TGA", 11, true, false, true},
      {"pamtotga", "pamtotga -norle in.ppm > NB1.TGA", "NB1.TGA", 1, false, false},
      {"pamtotga", "pamtotga in.ppm > NB9.TGA", "NB9.TGA", 9, false, false},
      {"pamtotga", "pamtotga -norle in.pgm > NB3.TGA", "NB3.TGA", 3, true, false},
      {"pamtotga", "pamtotga in.pgm > NB11.TGA", "NB11.TGA", 11, true, false},
      {"python", pil + "p = Image.open('in.ppm').convert('P', palette=Image.ADAPTIVE, colors=256); "
                       "p.save('PB1.TGA'); p.save('PT9.TGA', orientation=1, compression='tga_rle')" + pil_end,
       "PB1.TGA", 1, false, false},
      {"python", "", "PT9.TGA", 9, false, true},
      {"python", pil + "g = Image.open('in.pgm'); g.save('PT3.TGA', orientation=1); "
                       "g.save('PB11.TGA', compression='tga_rle'); g.convert('LA').save('PLA.TGA')" + pil_end,
       "PT3.TGA", 3, true, true},
      {"python", "", "PB11.TGA", 11, true, false},
      {"python", "", "PLA.TGA", 3, true, false},
  };
  int loaded = 0;
  for (const Case& c : cases) {
    const bool available = std::string(c.tool) == "python" ? python.has_value() : have(c.tool);
    if (!available) {
      std::printf("note: %s is not installed; %s is left out\n", c.tool, c.file);
      continue;
    }
    if (!c.command.empty()) {
      ASSERT_TRUE(run("cd " + quote(s.dir.path) + " && " + c.command)) << c.command;
    }
    Loaded l(s.dir.path / c.file);
    ASSERT_NE(l.info.kind, tga::FileKind::kNotLoadable) << c.file;
    EXPECT_EQ(l.info.header.image_type, c.type) << c.file;
    EXPECT_EQ(l.info.top_first, c.top_first) << c.file;
    Picture target(61, 37);
    EXPECT_EQ(tga::read_pixels(l.input, l.info, {}, target.image).status, tga::ReadStatus::kComplete) << c.file;
    const Picture& want = c.grey ? s.grey : s.picture;
    std::vector<std::uint8_t> expect = top_first_bytes(want, false);
    if (c.upside_down) {
      std::vector<std::uint8_t> flipped;
      for (int t = 36; t >= 0; --t) flipped.insert(flipped.end(), expect.begin() + t * 61 * 3, expect.begin() + (t + 1) * 61 * 3);
      expect = flipped;
    }
    EXPECT_TRUE(top_first_bytes(target, false) == expect) << c.file;
    ++loaded;
  }
  if (loaded == 0) GTEST_SKIP() << "none of ImageMagick, netpbm and Python's imaging library is installed";
}

}  // namespace
}  // namespace pictra
