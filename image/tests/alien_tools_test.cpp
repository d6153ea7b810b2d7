// ldalien and svalien played from scripts: the box saved as TIFF and EPS,
// a raw file described value by value, and what is left after a failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "display/pixels.hpp"
#include "image/alien_tools.hpp"
#include "image/eps.hpp"
#include "image/raw_image.hpp"
#include "image/store.hpp"
#include "image/tga_io.hpp"
#include "image/tga_place.hpp"
#include "image/tiff.hpp"
#include "image/tests/image_checks.hpp"
#include "ui/tests/dialogue_fixture.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

std::uint32_t pattern(int x, int y) { return static_cast<std::uint32_t>(x * 0x010307 + y * 0x070301) & 0x00FFFFFF; }

// Typed keys as a script holds them.
std::string keys(const std::string& text) {
  std::string out;
  for (char c : text) out += " *c " + std::to_string(static_cast<unsigned char>(c)) + " ";
  return out + " *c 13 ";
}
std::string on_row(int r) { return "\n*phit 7 " + std::to_string(r) + " 0 0 0 0 31 "; }
std::string at(int x, int y) { return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 "; }
// The box entry: two corners, then a press away from the box takes it.
std::string box_entry(int x1, int y1, int x2, int y2) { return at(x1, y1) + at(x2, y2) + at(500, 390); }

class AlienTools : public testing::DialogueTest {
 protected:
  void SetUp() override {
    DialogueTest::SetUp();
    ASSERT_TRUE(ctx->get<ImageStore>().set_up());
    Image& s = screen();
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) s.locate(x, y)[0] = pattern(x, y);
    }
  }
  Image& screen() { return ctx->get<Pixels>().screen; }
  std::vector<std::uint8_t> data(const std::string& name) {
    std::ifstream in(h.data_dir() / name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  tga::RowSource box_rows(int x, int y, int w) {
    return [this, x, y, w](int r, std::uint32_t* scratch) {
      tga::get_span(screen(), x, y + r, w, scratch);
      return static_cast<const std::uint32_t*>(scratch);
    };
  }
  std::vector<std::string> data_files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(h.data_dir())) names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(AlienTools, TheBoxGoesToATiffFileAsTheKernelWritesIt) {
  // Grey TIFF (row 6), luminance (row 3), LZW (row 4), a 40 x 21 box.
  play("p.anm", on_row(6) + "\n*f OUT.TIF " + on_row(3) + on_row(4) + box_entry(100, 50, 139, 70));
  run(svalien);
  tiff::Options o;
  o.grey = true;
  o.lzw = true;
  tiff::MemoryOutput want;
  ASSERT_EQ(tiff::write_tiff(want, 40, 21, box_rows(100, 50, 40), o), tiff::Status::kWritten);
  EXPECT_TRUE(data("OUT.TIF") == want.bytes);
  EXPECT_EQ(escapes, 0);
}

TEST_F(AlienTools, OwnGreyWeightsAreKeptForTheNextSave) {
  // Grey TIFF, own weights: red 100 (row 5), blue 0 (row 7), use them
  // (row 8); no compression (row 2).
  const std::string weights = on_row(6) + on_row(5) + "\n*nr 100 " + on_row(7) + "\n*nr 0 " + on_row(8);
  play("p.anm", on_row(6) + "\n*f G.TIF " + weights + on_row(2) + box_entry(20, 30, 52, 41));
  run(svalien);
  tiff::Options o;
  o.grey = true;
  o.conversion = GreyConversion{GreyRule::kCustom, GreyWeights{100, 33, 0}};
  tiff::MemoryOutput want;
  ASSERT_EQ(tiff::write_tiff(want, 33, 12, box_rows(20, 30, 33), o), tiff::Status::kWritten);
  EXPECT_TRUE(data("G.TIF") == want.bytes);
  EXPECT_EQ(data("G.TIF").size(), static_cast<std::size_t>(tiff::uncompressed_size(33, 12, true)));
  const GreyWeights kept = ctx->get<GreyState>().conversion.weights;
  EXPECT_EQ(kept.red, 100);
  EXPECT_EQ(kept.green, 33);
  EXPECT_EQ(kept.blue, 0);
}

TEST_F(AlienTools, AFailedEpsWriteLeavesNoFile) {
  h.write_data_file("OLD.EPS", "old");
  // The disk fills once the rows are being written.
  h.platform().keyboard.set_pump([this, done = false]() mutable {
    if (!done) h.platform().dos.inject_fault(ENOSPC, 1000, 0);
    done = true;
  });
  for (int i = 0; i < 3; ++i) press();  // the message waits for one; the box entry's waits take the others
  play("p.anm", on_row(3) + "\n*f OLD.EPS " + box_entry(10, 10, 59, 39));
  run(svalien);
  h.platform().dos.inject_fault(0, 0);
  EXPECT_EQ(escapes, 0);
  int told = 0;
  for (const std::string& b : at_presses) told += shows(b, "could not be written");
  EXPECT_GE(told, 1);
  EXPECT_EQ(h.read_data_file("OLD.EPS"), "old");
  EXPECT_EQ(data_files().size(), 2u);  // OLD.EPS and the script

  // Esc while the rows are written: the old file stays, nothing else.
  h.platform().keyboard.set_pump([this, done = false]() mutable {
    if (!done) h.platform().keyboard.push(0x011B);
    done = true;
  });
  play("p.anm", on_row(3) + "\n*f OLD.EPS " + box_entry(10, 10, 59, 39));
  run(svalien);
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(h.read_data_file("OLD.EPS"), "old");
  EXPECT_EQ(data_files().size(), 2u);
  h.platform().keyboard.set_pump({});

  // Written whole, it is what the kernel writes (the date aside).
  play("p.anm", on_row(3) + "\n*f NEW.EPS " + box_entry(10, 10, 59, 39));
  run(svalien);
  const std::vector<std::uint8_t> file = data("NEW.EPS");
  const std::string text(file.begin(), file.end());
  EXPECT_NE(text.find("%%BoundingBox: 99 99 149 125 "), std::string::npos);  // 30 rows at 17 : 20
  EXPECT_NE(text.find("%%Title: "), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 11), "showpage \r\n");
}

TEST_F(AlienTools, ARawFileIsDescribedAskedAgainAndLoaded) {
  // 20 x 10 pixels of 16 bits after a 7-byte header, the default layout.
  std::string file(7, 'h');
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const int v = (x & 31) << 10 | (y & 31) << 5 | ((x + y) & 31) | (x % 3 == 0 ? 0x8000 : 0);
      file += static_cast<char>(v & 0xFF);
      file += static_cast<char>(v >> 8);
    }
  }
  h.write_data_file("PIC.RAW", file);
  const std::string describe = on_row(3) + keys("7") + on_row(4) + keys("0") + on_row(8) +  // width 0: asked again
                               on_row(4) + keys("20") + on_row(5) + keys("10") + on_row(6) + keys("12") + on_row(8) +
                               on_row(6) + keys("16") + on_row(8) + on_row(8);  // the default bits
  press();
  press();
  play("p.anm", on_row(5) + keys("raw") + "\n*f PIC.RAW " + describe + at(200, 100));
  run(ldalien);
  const raw::Layout& l = ctx->get<raw::RawState>().layout;
  EXPECT_EQ(l.header_bytes, 7);
  EXPECT_EQ(l.width, 20);
  EXPECT_EQ(l.bits_per_pixel, 16);
  int asked_again = 0;
  for (const std::string& b : at_presses) asked_again += shows(b, "must be");
  EXPECT_EQ(asked_again, 2) << "width 0 and 12 bits";
  // The file's box is placed where the press was; find its corner.
  const tga::Box placed = tga::box_at(200, 100, 20, 10, 512, 400);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const std::uint32_t want = static_cast<std::uint32_t>((x & 31) << 19 | (y & 31) << 11 | ((x + y) & 31) << 3);
      ASSERT_EQ(screen().locate(placed.x + x, placed.y + y)[0], want) << x << "," << y;
    }
  }

  // Cut short, the file loads what is there and says so.
  h.write_data_file("PIC.RAW", file.substr(0, 7 + 2 * 20 * 5 + 3));
  press();
  play("p.anm", on_row(5) + keys("raw") + "\n*f PIC.RAW " + on_row(8) + on_row(8) + at(200, 100));
  run(ldalien);
  EXPECT_TRUE(shows(at_presses.back(), "ended early")) << at_presses.back();
}

}  // namespace
}  // namespace pictra
