/*
 * Builds font libraries in memory with FlbBuilder, hands their bytes to read_flb and checks what
 * comes out: contours, advances, kerning, or the fault and its message. Outlines take a second
 * step, in which flb_glyph_contours turns a glyph's stored records into points at a given scale,
 * and that scale decides how finely curves are divided. The last tests send the library files of
 * the system directory through the same reader, so they depend on PICTRA_SYS_DIR.
 */
#include "outline/flb.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "outline/tests/flb_fixture.hpp"

namespace pictra {
namespace {

using test::curve;
using test::FlbBuilder;
using test::start;

// A fault is recorded with EXPECT and does not stop the test, so the result may be empty. Callers
// assert it before they dereference it.
std::optional<FlbLibrary> read_ok(FlbBuilder& b) {
  std::optional<FlbLibrary> lib;
  const FlbRead r = read_flb(b.bytes(), lib);
  EXPECT_EQ(r.fault, FlbFault::kNone);
  return lib;
}

TEST(FlbReader, ReadsPointsContoursAndNegativeX) {
  FlbBuilder b;
  // An x is a 15-bit two's complement number: 0x7FFF is 32767 - 32768 = -1. The start mark on the
  // fourth record opens the second contour, which is why the five records split into three points
  // and two.
  b.glyph('A', 1300, {{start(0), 0}, {100, 0}, {0x7FFF, -5}, {start(10), 10}, {20, 10}});
  const auto lib = read_ok(b);
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->advance('A'), 1300);
  const FlbContours c = flb_glyph_contours(*lib, 'A', 48);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], (std::vector<FlbPoint>{{0, 0}, {100, 0}, {-1, -5}}));
  EXPECT_EQ(c[1], (std::vector<FlbPoint>{{10, 10}, {20, 10}}));
}

TEST(FlbReader, BulgeZeroGivesOnlyItsEndPoint) {
  FlbBuilder b;
  // The second value of a curve record is the bulge, not a y. The chord runs from the point before
  // it to the point after it, and the curve record itself leaves no point of its own.
  b.glyph('a', 1000, {{start(0), 0}, {curve(), 0}, {600, 0}});
  const auto lib = read_ok(b);
  ASSERT_TRUE(lib);
  EXPECT_EQ(flb_glyph_contours(*lib, 'a', 48)[0], (std::vector<FlbPoint>{{0, 0}, {600, 0}}));
}

TEST(FlbReader, BulgeOfHundredAtScale48IsAParabolaInSixParts) {
  EXPECT_EQ(flb_curve_parts(100, 48), 6);
  FlbBuilder b;
  // A chord along +x: the bulge lies on the side (dy, -dx) = (0, -600).
  b.glyph('b', 1000, {{start(0), 0}, {curve(), 100}, {600, 0}});
  const auto lib = read_ok(b);
  ASSERT_TRUE(lib);
  // Copied, because the contours returned by the call are gone at the end of the statement.
  const std::vector<FlbPoint> pts = flb_glyph_contours(*lib, 'b', 48)[0];
  ASSERT_EQ(pts.size(), 7u);  // A, five between, E
  // Point k of 6 stands off the chord by 100 x 4 x k x (6 - k) / 36. At k = 3 that is the full
  // 100; at k = 1 it is 55.6, rounded to 56.
  EXPECT_EQ(pts[3], (FlbPoint{300, -100}));
  EXPECT_EQ(pts[1], (FlbPoint{100, -56}));  // 100 x 4 x 5 / 36
  EXPECT_EQ(pts.back(), (FlbPoint{600, 0}));
  // A diagonal chord: the middle point stands 100 units off it.
  std::vector<FlbPoint> diag;
  // The start of the chord is not appended, only the five points between and the end. The middle
  // one is therefore diag[2] here, where it was pts[3] above.
  flb_curve_points({0, 0}, {600, 600}, 100, 48, diag);
  ASSERT_EQ(diag.size(), 6u);
  const FlbPoint mid = diag[2];
  // Signed distance from the line x = y, positive on the side (dy, -dx). The tolerance covers
  // rounding to whole units: (371, 229) gives 142 / 1.414 = 100.4.
  const double off = ((mid.x - 300) * 1.0 - (mid.y - 300)) / std::sqrt(2.0);
  EXPECT_NEAR(off, 100.0, 1.0);
}

TEST(FlbReader, TypeOneClosesContoursAndDropsTheBaseline) {
  FlbBuilder b(1, 120, 2);
  // In this type the pair (255, 0) ends a contour and (255, 255) ends the glyph, so (1, 1) after
  // it must not appear. Each y loses 60, as (20, 100) becomes (20, 40), and the first point is
  // repeated to close the contour.
  b.glyph1('I', 50, {{10, 60}, {20, 60}, {20, 100}, {255, 0}, {30, 70}, {40, 70}, {255, 255}, {1, 1}});
  const auto lib = read_ok(b);
  ASSERT_TRUE(lib);
  const FlbContours c = flb_glyph_contours(*lib, 'I', 48);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], (std::vector<FlbPoint>{{10, 0}, {20, 0}, {20, 40}, {10, 0}}));
  EXPECT_EQ(c[1], (std::vector<FlbPoint>{{30, 10}, {40, 10}, {30, 10}}));
}

TEST(FlbReader, KerningIsThePreviousCharactersListAtTheNextCode) {
  FlbBuilder b;
  b.kerning('A', {{'V', -120}, {'T', -80}});
  const auto lib = read_ok(b);
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->kern('A', 'V'), -120);
  EXPECT_EQ(lib->kern('A', 'T'), -80);
  // A pair has a direction: a list under 'A' says nothing about 'A' after 'V'. A first code
  // without a directory entry gives 0 as well.
  EXPECT_EQ(lib->kern('V', 'A'), 0);
  EXPECT_EQ(lib->kern(200, 'V'), 0);
}

TEST(FlbReader, CodesPastTheDirectoryHaveNothing) {
  FlbBuilder b;
  const auto lib = read_ok(b);
  ASSERT_TRUE(lib);
  // 256 + 72 has the low byte of 'H', so a lookup that cut the code down to a byte would land
  // inside the directory. -1 tries the other end.
  for (int code : {128, 138, 200, 255, 256 + 72, -1}) {
    EXPECT_EQ(lib->entry(code), nullptr);
    EXPECT_EQ(lib->advance(code), 0);
    EXPECT_TRUE(flb_glyph_contours(*lib, code, 48).empty());
  }
}

TEST(FlbReader, MalformedLibrariesAreRefusedWithTheirMessages) {
  struct Case {
    const char* name;
    void (*spoil)(FlbBuilder&);
    const char* message;
  };
  // In a directory entry, +0 holds the record count, +4 the position of the records and +6 that of
  // the kerning list. The curve cases keep one rule: a curve stands between two different points
  // of the same contour.
  const Case cases[] = {
      {"short file", [](FlbBuilder& b) { b.bytes().resize(100); }, "~fontc"},
      {"wrong magic", [](FlbBuilder& b) { b.bytes()[3] = 'X'; }, "~fontc"},
      {"no fl", [](FlbBuilder& b) { b.bytes()[kFlbHeaderOffset] = 'x'; }, "~fontd"},
      {"type 3", [](FlbBuilder& b) { b.put(kFlbTypeOffset, 3); }, "~fonte"},
      {"units 0", [](FlbBuilder& b) { b.put(kFlbUnitsOffset, 0); }, "~flbunit"},
      {"record unit 0", [](FlbBuilder& b) { b.put(kFlbRecordUnitOffset, 0); }, "~flbunit"},
      {"glyph beyond", [](FlbBuilder& b) { b.put(b.entry('x') + 0, 1), b.put(b.entry('x') + 4, 0xFFFF); },
       "~flbpos"},
      {"count beyond",
       [](FlbBuilder& b) { b.glyph('x', 10, {{start(0), 0}}), b.put(b.entry('x'), 0xFFFF); }, "~flbpos"},
      {"kerning beyond", [](FlbBuilder& b) { b.put(b.entry('x') + 6, 0xFFFF); }, "~flbpos"},
      {"curve first", [](FlbBuilder& b) { b.glyph('x', 10, {{curve(), 5}, {10, 0}}); }, "~flbcurv"},
      {"curve last", [](FlbBuilder& b) { b.glyph('x', 10, {{start(0), 0}, {curve(), 5}}); }, "~flbcurv"},
      {"curve on itself",
       [](FlbBuilder& b) { b.glyph('x', 10, {{start(7), 7}, {curve(), 5}, {7, 7}}); }, "~flbcurv"},
      {"two curves",
       [](FlbBuilder& b) { b.glyph('x', 10, {{start(0), 0}, {curve(), 5}, {curve(), 5}, {9, 0}}); }, "~flbcurv"},
      {"curve into a new contour",
       [](FlbBuilder& b) { b.glyph('x', 10, {{start(0), 0}, {curve(), 5}, {start(9), 0}}); }, "~flbcurv"},
      {"unterminated kerning", [](FlbBuilder& b) { b.kerning('x', {{'y', 3}, {'z', 4}}, false); }, "~flbkern"},
  };
  for (const Case& c : cases) {
    FlbBuilder b;
    // A sound glyph is present in each case, so one bad entry must refuse the whole library and
    // not just its own character.
    b.glyph('A', 100, {{start(0), 0}, {50, 50}});
    c.spoil(b);
    std::optional<FlbLibrary> lib;
    const FlbRead r = read_flb(b.bytes(), lib);
    EXPECT_EQ(flb_fault_message(r.fault), c.message) << c.name;
    EXPECT_FALSE(lib) << c.name;
  }
}

TEST(FlbReader, KjiFileNamesCarryTheDecimalHighByte) {
  // Only the high byte counts: 0x0416 gives 4 and 0xB0A1 gives 0xB0 = 176, without padding.
  EXPECT_EQ(kji_file_name("FONTS\\NAME", 0x0416), "FONTS\\NAME4");
  EXPECT_EQ(kji_file_name("K", 0xB0A1), "K176");
}

}  // namespace
}  // namespace pictra

namespace pictra {
namespace {

// A file that cannot be opened gives an empty vector, which then fails the caller's assertion on
// size or fault.
std::vector<std::uint8_t> system_file(const char* name) {
  std::ifstream in(std::string(PICTRA_SYS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShippedLibraries, TheUserFontTemplateIsAnEmptyLibrary) {
  const std::vector<std::uint8_t> bytes = system_file("USERFONT.FLB");
  ASSERT_EQ(bytes.size(), kFlbDataOffset);
  std::optional<FlbLibrary> lib;
  ASSERT_EQ(read_flb(bytes, lib).fault, FlbFault::kNone);
  EXPECT_EQ(lib->type, 2);
  EXPECT_EQ(lib->units_per_em, 4096);
  EXPECT_EQ(lib->record_unit, 4);
  EXPECT_EQ(lib->end_of_data, 544);
  for (int c = 0; c < kFlbCodes; ++c) EXPECT_FALSE(lib->has_glyph(c)) << c;
}

TEST(ShippedLibraries, SansHasTheSpecialCharactersAndKerning) {
  std::optional<FlbLibrary> lib;
  ASSERT_EQ(read_flb(system_file("SANS.FLB"), lib).fault, FlbFault::kNone);
  for (int c = 1; c <= 23; ++c) EXPECT_TRUE(lib->has_glyph(c)) << c;
  for (int c = 33; c <= 126; ++c) EXPECT_TRUE(lib->has_glyph(c)) << c;
  // has_glyph asks for an outline, not for a width: the space has none but still moves the pen.
  EXPECT_FALSE(lib->has_glyph(' '));
  EXPECT_GT(lib->advance(' '), 0);
  EXPECT_LT(lib->kern('A', 'V'), 0);
  // Every point's x fits 15 bits and none reads as a curve.
  for (int c = 0; c < kFlbCodes; ++c) {
    for (const FlbRecord& r : lib->glyphs[static_cast<std::size_t>(c)]) {
      if (r.kind == FlbRecord::Kind::kPoint) {
        // Signed 15-bit values run from -16384 to 16383; the strict comparison keeps x off both
        // ends.
        EXPECT_LT(std::abs(r.x), 0x3FFF);
      }
    }
  }
}

}  // namespace
}  // namespace pictra
