// The user-font writer: a stored letter drawn back from the library covers
// the outline's own shape; the library's limits; and savflb played from
// scripts, with its question and a write that fails.
#include "outline/user_font.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "image/store.hpp"
#include "outline/flb.hpp"
#include "outline/group_tools.hpp"
#include "outline/groups.hpp"
#include "outline/render.hpp"
#include "outline/vex.hpp"
#include "shapes/tests/shapes_fixture.hpp"
#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Points = std::vector<std::pair<int, int>>;

// Reads the file afresh at each call, so a test may alter its copy freely. A file that cannot be
// opened gives an empty vector, not an error.
Bytes template_library() {
  std::ifstream in(std::string(PICTRA_SYS_DIR) + "/USERFONT.FLB", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Builds a polygon in the given store; the caller must give it back with free_polygon. The points
// stay in outline units, and the scale scalen/scaled and the offset dx, dy go into the header
// unapplied. All four must fit in 16 bits.
PolygonHeader* polygon_of(RecordStore& store, const std::vector<Points>& contours, int scalen, int scaled, int dx,
                          int dy) {
  PolygonHeader* p = store.new_polygon(0xFFFFFF);
  p->scalen = static_cast<std::int16_t>(scalen);
  p->scaled = static_cast<std::int16_t>(scaled);
  p->xlatex = static_cast<std::int16_t>(dx);
  p->xlatey = static_cast<std::int16_t>(dy);
  for (const Points& pts : contours) {
    Contour* c = store.new_contour(*p);
    for (const auto& [x, y] : pts) store.append_point(*c, x, y);
  }
  return p;
}

// Reads two bytes, low byte first. There is no range check, so at + 1 must lie inside the library.
unsigned word_at(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

// A letter with a slanted side, a hole and a spur, in outline units.
const std::vector<Points> kLetter = {
    {{0, 0}, {180, 0}, {260, 300}, {120, 420}, {0, 300}},
    {{60, 80}, {150, 80}, {170, 260}, {60, 260}},
    {{200, 10}, {320, 40}, {230, 90}},
};

class UserFontDrawn : public testing::PartsTest {
 protected:
  // The base fixture goes first because the image store is fetched from its context. If the store
  // fails to set up, the fatal assertion keeps the test body from running.
  void SetUp() override {
    PartsTest::SetUp();
    ASSERT_TRUE(ctx->get<ImageStore>().set_up());
  }
  // The pixels (x, y) whose mask coverage is at least half.
  std::set<std::pair<int, int>> covered(const PolygonHeader& header) {
    CoverageMask mask;
    EXPECT_TRUE(mask.build(ctx->get<ImageStore>(), header, 512, 400, false));
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < mask.height(); ++y) {
      for (int x = 0; x < mask.width(); ++x) {
        // The mask counts from its own corner. Adding the origin turns that into picture
        // coordinates, so that masks with different boxes can be compared pixel by pixel.
        if (mask.at(x, y) >= 64) out.insert({x + mask.origin_x(), y + mask.origin_y()});
      }
    }
    return out;
  }
};

TEST_F(UserFontDrawn, AStoredLetterDrawnAtTheOutlinesSizeCoversItsShape) {
  RecordStore store;
  // Scale 1/2: the outline is 210 pixels high on the picture.
  PolygonHeader* outline = polygon_of(store, kLetter, 1, 2, 100, 60);
  // The whole path is followed from here: outline to glyph, glyph into a library, library parsed
  // again, contours fetched at a size, and both shapes rasterised and compared. The aspect 17 : 20
  // given here must match the one used when placing the letter below.
  const UserGlyphMade glyph = make_user_glyph(*outline, 17, 20);
  ASSERT_EQ(glyph.message, "");
  const UserFontStored stored = store_user_letter(template_library(), 'A', glyph.glyph);
  ASSERT_EQ(stored.message, "");
  std::optional<FlbLibrary> library;
  ASSERT_EQ(read_flb(stored.library, library).fault, FlbFault::kNone);
  // The end of data is counted in units of four bytes and must agree with the real file length.
  EXPECT_EQ(library->end_of_data * 4, static_cast<int>(stored.library.size()));

  // Drawn back: vertical size the outline's height, horizontal the same,
  // the pixel aspect 17 : 20 on x, placed at the outline's box.
  const int size = 210;
  const int left = 100;
  const int bottom = 60;
  std::vector<Points> placed;
  for (const auto& contour : flb_glyph_contours(*library, 'A', size)) {
    placed.emplace_back();
    for (const FlbPoint& p : contour) {
      // Eighths of a pixel.
      const long x = 8L * left + (8L * p.x * size * 17) / (kUserFontUnits * 20L);
      const long y = 8L * bottom + (8L * p.y * size) / kUserFontUnits;
      placed.back().emplace_back(static_cast<int>(x), static_cast<int>(y));
    }
  }
  // The scale 1/8 takes the eighths back to pixels, so the fractions of a pixel survive until the
  // mask is built.
  PolygonHeader* letter = polygon_of(store, placed, 1, 8, 0, 0);
  const auto a = covered(*outline);
  const auto b = covered(*letter);
  std::size_t both = 0;
  for (const auto& p : a) both += b.count(p);
  // Shared pixels over the union of both shapes, so missing and surplus pixels both count against
  // the match. Two shapes of 100 pixels sharing 98 give 98 / 102 = 0.96 and pass; sharing 95 gives
  // 0.90 and fails.
  const double iou = static_cast<double>(both) / static_cast<double>(a.size() + b.size() - both);
  EXPECT_GE(iou, 0.95) << iou;
  // Keeps a nearly empty drawing from counting as a match.
  EXPECT_GT(a.size(), 10000u);
  store.free_polygon(outline);
  store.free_polygon(letter);
}

TEST(UserFont, TheLibrarysLimitsAreKept) {
  RecordStore store;
  const Bytes base = template_library();
  // Stops the test when the template is missing or short, since the cases below write to fixed
  // offsets in copies of it.
  ASSERT_GE(base.size(), kFlbDataOffset);
  PolygonHeader* triangle = polygon_of(store, {{{0, 0}, {10, 0}, {5, 10}}}, 1, 1, 0, 0);
  const UserGlyph glyph = make_user_glyph(*triangle, 17, 20).glyph;
  // A point takes four bytes, x and then y. The triangle's apex is the third point, so its y is at
  // byte 10, and the height of 10 units becomes 4096 there.
  EXPECT_EQ(glyph.points, 3);
  EXPECT_EQ(word_at(glyph.records, 0), 0x8000u);  // the first point starts a contour
  EXPECT_EQ(word_at(glyph.records, 2), 0u);
  EXPECT_EQ(word_at(glyph.records, 10), 4096u);

  // Stored at a whole record unit after the file's end, padded with zeros.
  Bytes odd = base;
  odd.insert(odd.end(), {7, 7, 7});
  const UserFontStored padded = store_user_letter(odd, 'B', glyph);
  ASSERT_EQ(padded.message, "");
  // Rounds up to a multiple of four: 1027 gives 1028, and 1028 stays. The directory entry holds
  // this position divided by four.
  const std::size_t at = (odd.size() + 3) / 4 * 4;
  const std::size_t entry = kFlbDirectoryOffset + kFlbEntryBytes * 'B';
  EXPECT_EQ(word_at(padded.library, entry + 4) * 4, at);
  EXPECT_EQ(padded.library[odd.size()], 0);
  EXPECT_EQ(word_at(padded.library, entry), 3u);
  EXPECT_EQ(word_at(padded.library, entry + 14), 4096u);
  EXPECT_EQ(word_at(padded.library, kFlbEndOfDataOffset) * 4, padded.library.size());

  struct Case {
    const char* what;
    Bytes library;
    std::vector<Points> outline;
    std::string_view message;
  };
  Bytes full = base;
  // 262140 is 65535 * 4, the furthest position that a 16-bit count of four-byte units can express.
  full.resize(kUserFontLargest, 0);
  Bytes type1 = base;
  type1[kFlbTypeOffset] = 1;
  Bytes unit2 = base;
  unit2[kFlbRecordUnitOffset] = 2;
  const Case cases[] = {
      {"a library of 262 140 bytes", full, {{{0, 0}, {10, 0}, {5, 10}}}, "~flbfull"},
      {"a type-1 library", type1, {{{0, 0}, {10, 0}, {5, 10}}}, "~plyfilk"},
      {"a record unit of 2", unit2, {{{0, 0}, {10, 0}, {5, 10}}}, "~plyfilk"},
      {"no library", Bytes(40, 0), {{{0, 0}, {10, 0}, {5, 10}}}, "~plyfilk"},
      {"no height", base, {{{0, 5}, {100, 5}}}, "~flbflat"},
      {"five times as wide as high", base, {{{0, 0}, {1000, 0}, {1000, 200}}}, "~flbwide"},
  };
  // The glyph's own refusal is taken first, and the library is tried just for a glyph that was
  // made. The bad outlines therefore come with a good library, and the bad libraries with a good
  // triangle.
  for (const Case& k : cases) {
    PolygonHeader* p = polygon_of(store, k.outline, 1, 1, 0, 0);
    const UserGlyphMade made = make_user_glyph(*p, 17, 20);
    std::string_view message = made.message;
    if (message.empty()) message = store_user_letter(k.library, 'C', made.glyph).message;
    EXPECT_EQ(message, k.message) << k.what;
    store.free_polygon(p);
  }
  store.free_polygon(triangle);
}

class Savflb : public testing::ShapesTest {
 protected:
  // Leaves a loaded group for the scripts to pick. The tools must be registered and A.VEX written
  // before the script that loads it is played.
  void SetUp() override {
    ShapesTest::SetUp();
    register_tools(*ctx, kPolyTools);
    RecordStore store;
    PolygonHeader* p = polygon_of(store, {{{100, 100}, {200, 100}, {150, 180}}}, 1, 1, 0, 0);
    std::vector<std::uint8_t> vex;
    write_vex_record(*p, VexFrame{}, vex);
    store.free_polygon(p);
    h.write_data_file("A.VEX", std::string(vex.begin(), vex.end()));
    play("ldvxgrp -1 -1 \n*f A.VEX ");
  }
  // Reads the file from disk at each call, so what a test compares is what was really written.
  std::string library() {
    std::ifstream in(h.sys_dir() / "USERFONT.FLB", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string phit(int x, int y) {
    return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 ";
  }
  // A press in region 7, the prompt area, on line n. By contrast, phit presses in the picture.
  static std::string line(int n) { return "\n*phit 7 " + std::to_string(n) + " 0 0 0 0 31 "; }
  // Picks the group and stores its outline as letter 'A', then ends.
  static std::string store_a(const std::string& answer = "") {
    return "savflb -1 -1 " + phit(150, 101) + phit(150, 101) + " *c 65  *c 13 " + answer + line(8);
  }
};

TEST_F(Savflb, AnExistingLetterIsReplacedOnlyWithLineFiveAndItsDataStay) {
  const std::string before = library();
  play(store_a());
  const std::string once = library();
  ASSERT_GT(once.size(), before.size());
  const std::size_t entry = kFlbDirectoryOffset + kFlbEntryBytes * 'A';
  const auto word = [](const std::string& s, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
  };
  EXPECT_EQ(word(once, entry), 3u);
  // Asked again: a press beside line 5 keeps the letter.
  play(store_a(line(4)));
  EXPECT_EQ(library(), once);
  // Replacing appends the new record and moves the directory entry to it. The 12 old bytes, three
  // points of four bytes, must still stand where they were.
  play(store_a(line(5)));
  const std::string twice = library();
  EXPECT_GT(twice.size(), once.size());
  EXPECT_EQ(twice.substr(word(once, entry + 4) * 4, 12), once.substr(word(once, entry + 4) * 4, 12));
  EXPECT_GT(word(twice, entry + 4), word(once, entry + 4));
  EXPECT_EQ(escapes, 0);
}

TEST_F(Savflb, AWriteThatFailsOrAFullLibraryLeavesItAsItWas) {
  const std::string before = library();
  h.platform().dos.inject_write_fault(EIO);
  // Queued before the script runs, because the failure message waits for a press during play.
  press(10, 10);  // the message waits
  play(store_a());
  EXPECT_EQ(library(), before);

  std::string full = before;
  full.resize(kUserFontLargest, '\0');
  {
    // The inner block closes the stream, so the full file is on disk before the script reads it.
    std::ofstream out(h.sys_dir() / "USERFONT.FLB", std::ios::binary | std::ios::trunc);
    out << full;
  }
  bool refused = false;
  // The text is looked for while the script runs, and the flag stays set once the message has been
  // seen.
  watch = [&] { refused = refused || box().find("USERFONT.FLB is full") != std::string::npos; };
  press(10, 10);
  play(store_a());
  EXPECT_EQ(library(), full);
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace pictra
