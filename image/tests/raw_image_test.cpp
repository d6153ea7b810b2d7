// The raw loader's kernel: the layouts, their checks, the bit diagram and
// reading through the TGA reader.
#include <gtest/gtest.h>

#include <random>

#include "image/raw_image.hpp"
#include "image/tests/tga_helpers.hpp"

namespace pictra {
namespace {

using testing::Picture;

// Reads the same bytes twice, once through the TGA analysis and once through a hand-filled raw
// layout, and compares the two pictures pixel by pixel. The layout leaves header_bytes at its
// default, which must skip exactly the TGA header or the pixels would not line up.
TEST(RawImage, SixteenBitsWithTheDefaultLayoutLoadLikeASixteenBitTga) {
  constexpr int kW = 37, kH = 11;
  // A 16-bit TGA file: header, then little-endian pixels, the bottom row first.
  std::vector<std::uint8_t> file(tga::kHeaderBytes);
  tga::Header h;
  h.image_type = tga::kUncompressed;
  h.width = kW;
  h.height = kH;
  h.pixel_depth = 16;
  // One attribute bit per pixel: the TGA reader then takes bit 15 as the mask.
  h.descriptor = 1;
  const auto head = tga::encode_header(h);
  std::copy(head.begin(), head.end(), file.begin());
  std::mt19937 rng(3);
  // Only the low 16 bits of each random value are stored, low byte first, so 37 x 11 pixels add
  // 814 bytes.
  for (int i = 0; i < kW * kH; ++i) {
    const std::uint32_t v = rng();
    file.push_back(static_cast<std::uint8_t>(v));
    file.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  tga::MemoryInput input(file);
  const tga::FileInfo tga_info = tga::analyse(input);
  Picture from_tga(kW, kH);
  ASSERT_EQ(tga::read_pixels(input, tga_info, tga::Placement{}, from_tga.image).status, tga::ReadStatus::kComplete);

  raw::Layout layout;
  layout.width = kW;
  layout.height = kH;
  layout.bits_per_pixel = 16;
  layout.bits = raw::default_bits(2);
  ASSERT_EQ(raw::check_sizes(layout, input.length()), raw::Problem::kNone);
  ASSERT_EQ(raw::check_bits(layout), raw::Problem::kNone);
  Picture from_raw(kW, kH);
  EXPECT_EQ(tga::read_pixels(input, raw::file_info(layout, input.length()), tga::Placement{}, from_raw.image).status,
            tga::ReadStatus::kComplete);
  int masked = 0;
  for (std::size_t i = 0; i < from_tga.pixels.size(); ++i) {
    // The raw loader never sets the mask bit; the TGA reader takes bit 15.
    masked += (from_tga.pixels[i] & tga::kAttributeMask) != 0;
    EXPECT_EQ(from_raw.pixels[i], from_tga.pixels[i] & ~tga::kAttributeMask) << i;
    EXPECT_EQ(from_raw.pixels[i] & tga::kAttributeMask, 0u);
  }
  // If no pixel had bit 15 set, the loop above could not tell a loader that drops the mask bit
  // from one that keeps it.
  EXPECT_GT(masked, 0);

  // The same file cut short: what is there is read, and the read says so.
  file.resize(file.size() - 5);
  // Five bytes are two and a half pixels off the end of the top row, which is stored last, so
  // pixel (0, 0) in the bottom row still has its data.
  tga::MemoryInput shorter(file);
  Picture partial(kW, kH);
  EXPECT_EQ(tga::read_pixels(shorter, raw::file_info(layout, shorter.length()), tga::Placement{}, partial.image).status,
            tga::ReadStatus::kTruncated);
  EXPECT_EQ(partial.at(0, 0), from_raw.at(0, 0));
}

TEST(RawImage, OneBytePixelsAndOwnBitRows) {
  // 1 byte, the default rows: two bits each (mask 7-6, red 5-4, green 3-2, blue 1-0).
  std::vector<std::uint8_t> file = {0, 0, 0b11100100, 0b00011011};
  raw::Layout layout;
  // The pixels start at the third of the four bytes.
  layout.header_bytes = 2;
  layout.width = 2;
  layout.height = 1;
  layout.bits_per_pixel = 8;
  layout.bits = raw::default_bits(1);
  tga::MemoryInput input(file);
  Picture p(2, 1);
  EXPECT_EQ(tga::read_pixels(input, raw::file_info(layout, 4), tga::Placement{}, p.image).status,
            tga::ReadStatus::kComplete);
  // Red 10, green 01, blue 00 (the mask bits never load); then 01, 10, 11.
  EXPECT_EQ(p.at(0, 0), 0x00804000u);
  // A two-bit value lands at the top of its colour byte with zeros below it: 01 gives 0x40, 10
  // gives 0x80 and 11 gives 0xC0, not 0xFF.
  EXPECT_EQ(p.at(1, 0), 0x004080C0u);
}

TEST(RawImage, ValuesThatCannotBeLoadedAreAskedAgain) {
  struct Case {
    std::int64_t header;
    int width, height, bits;
    raw::Problem problem;
  };
  // Every case is checked against a file of 1000 bytes. The header may be as long as the file but
  // not one byte longer. The first case passes although its pixels need 512 x 400 x 4 = 819200
  // bytes: too little pixel data is not refused here but shows up as kTruncated when the file is
  // read.
  const Case cases[] = {
      {18, 512, 400, 32, raw::Problem::kNone},       {18, 0, 400, 32, raw::Problem::kWidth},
      {18, 40000, 400, 32, raw::Problem::kWidth},    {18, 512, 0, 32, raw::Problem::kHeight},
      {18, 512, 400, 12, raw::Problem::kBitsPerPixel}, {18, 512, 400, 0, raw::Problem::kBitsPerPixel},
      {1001, 512, 400, 8, raw::Problem::kHeaderPastEnd}, {1000, 512, 400, 8, raw::Problem::kNone},
  };
  for (const Case& c : cases) {
    raw::Layout l;
    l.header_bytes = c.header;
    l.width = c.width;
    l.height = c.height;
    l.bits_per_pixel = c.bits;
    EXPECT_EQ(raw::check_sizes(l, 1000), c.problem) << c.header << " " << c.width << " " << c.height << " " << c.bits;
  }
  raw::Layout l;
  l.bits_per_pixel = 16;
  l.bits = raw::default_bits(2);
  l.bits[raw::kGreen] = 0;
  EXPECT_EQ(raw::check_bits(l), raw::Problem::kColourWithoutBits);
  l.bits[raw::kGreen] = 0x10000;  // beyond the pixel's 16 bits
  EXPECT_EQ(raw::check_bits(l), raw::Problem::kColourWithoutBits);
  // Bit 15 is inside the pixel, so green is accepted, although the default mask row holds that bit
  // too: rows may share a bit.
  l.bits[raw::kGreen] = 0x8000;
  EXPECT_EQ(raw::check_bits(l), raw::Problem::kNone);

  // Six digits are taken and seven refused, as are a sign, a leading space and an empty text. The
  // start value of -1 shows that a good text really sets v.
  std::int64_t v = -1;
  EXPECT_TRUE(raw::parse_value("999999", v));
  EXPECT_EQ(v, 999999);
  for (const char* bad : {"", "1234567", "12a", "-1", " 1"}) EXPECT_FALSE(raw::parse_value(bad, v)) << bad;
}

// The six lines are a ruler, the mask, red, green and blue rows, and the ruler again. Each "[" in
// the ruler stands over the highest bit of a further byte. One and two bytes get a closing bar;
// three and four have none, and their rows end at the last letter.
TEST(RawImage, BitDiagrams) {
  using Lines = std::array<std::string, 6>;
  EXPECT_EQ(raw::diagram_lines(1, raw::default_bits(1)),
            (Lines{"     |--------|", "Mask |MM      |", "Red  |  RR    |", "Green|    GG  |", "Blue |      BB|",
                   "     |--------|"}));
  EXPECT_EQ(raw::diagram_lines(2, raw::default_bits(2)),
            (Lines{"     |--------[-------|", "Mask |M               |", "Red  | RRRRR          |",
                   "Green|      GGGGG     |", "Blue |           BBBBB|", "     |--------[-------|"}));
  EXPECT_EQ(raw::diagram_lines(3, raw::default_bits(3)),
            (Lines{"     |--------[-------[-------", "Mask |", "Red  |RRRRRRRR", "Green|        GGGGGGGG",
                   "Blue |                BBBBBBBB", "     |--------[-------[-------"}));
  const Lines four = raw::diagram_lines(4, raw::default_bits(4));
  EXPECT_EQ(four[0], "     |--------[-------[-------[-------");
  EXPECT_EQ(four[1], "Mask |MMMMMMMM");
  EXPECT_EQ(four[4], "Blue |                        BBBBBBBB");
  // Column 6 is the highest bit; the diagram fits the prompt box's 38 columns.
  EXPECT_EQ(raw::bit_at_column(4, 6), 31);
  // The bit is 8 * bytes - 1 - (column - 6): column 37 of four bytes gives 31 - 31 = 0, and column
  // 13 of one byte gives 7 - 7 = 0. Columns outside the pixel's bits give -1.
  EXPECT_EQ(raw::bit_at_column(4, 37), 0);
  EXPECT_EQ(raw::bit_at_column(4, 38), -1);
  EXPECT_EQ(raw::bit_at_column(1, 13), 0);
  EXPECT_EQ(raw::bit_at_column(1, 5), -1);
}

}  // namespace
}  // namespace pictra
