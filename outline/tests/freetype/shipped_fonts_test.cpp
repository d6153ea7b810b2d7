// The font libraries of the system directory against the fonts they were
// made from: each letter and digit drawn through our layout and coverage
// mask at 48 pixels, and the same glyph rendered unhinted by FreeType. The
// half-covered pixels of the two must overlap; the advances must agree.
//
// Our integer point is a pixel's centre, FreeType's pixel i covers i ..
// i + 1 (our x is its x - 1/2): our glyph is moved back by half a pixel
// (4 eighths) to match.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "outline/flb.hpp"
#include "outline/render.hpp"
#include "outline/text_layout.hpp"
#include "platform/hardware.hpp"

namespace pictra {
namespace {

constexpr int kSize = 48;
constexpr int kWidth = 200;
constexpr int kHeight = 160;
constexpr int kPenX = 60;
constexpr int kBaseline = 60;  // row of the baseline, counted upward

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 50 % masks, row 0 at the bottom.
using Mask = std::vector<bool>;

Mask freetype_mask(FT_Face face, int code) {
  Mask m(kWidth * kHeight, false);
  EXPECT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
  const FT_Bitmap& bm = face->glyph->bitmap;
  for (unsigned r = 0; r < bm.rows; ++r) {
    for (unsigned c = 0; c < bm.width; ++c) {
      const int x = kPenX + face->glyph->bitmap_left + static_cast<int>(c);
      const int y = kBaseline + face->glyph->bitmap_top - 1 - static_cast<int>(r);
      if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) continue;
      if (bm.buffer[r * static_cast<unsigned>(bm.pitch) + c] >= 128) m[static_cast<std::size_t>(y * kWidth + x)] = true;
    }
  }
  return m;
}

Mask our_mask(ImageStore& images, const FlbLibrary& lib, int code) {
  SingleFont font(lib);
  TextSettings s;
  s.vertical = s.horizontal = kSize;
  s.origin_x = kPenX;
  s.origin_y = kBaseline + kSize;  // the first baseline lies the size below
  std::vector<TextChar> text{TextChar{.code = code}};
  lay_out_text(text, font, s);
  const std::optional<PlacedGlyph> g = place_glyph(nullptr, text[0], font, s, nullptr);
  Mask m(kWidth * kHeight, false);
  if (!g) return m;
  RecordStore store;
  PolygonHeader* h = store.new_polygon(15);
  h->scalen = 1;
  h->scaled = 8;
  h->xlatex = static_cast<std::int16_t>(g->xlate_x);
  h->xlatey = static_cast<std::int16_t>(g->xlate_y);
  for (const auto& contour : g->contours) {
    Contour* k = store.new_contour(*h);
    for (auto [x, y] : contour) store.append_point(*k, x - 4, y - 4);
  }
  CoverageMask mask;
  EXPECT_TRUE(mask.build(images, *h, kWidth, kHeight, true));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int mx = x - mask.origin_x();
      const int my = y - mask.origin_y();
      if (mx < 0 || my < 0 || mx >= mask.width() || my >= mask.height()) continue;
      m[static_cast<std::size_t>(y * kWidth + x)] = mask.at(mx, my) > 64;  // more than half, as FreeType's 128 of 255
    }
  }
  store.free_polygon(h);
  return m;
}

struct Font {
  const char* library;
  const char* source;
};

TEST(ShippedFonts, LettersAndDigitsMatchTheirSources) {
  const Font fonts[] = {{"SANS.FLB", "DejaVuSans.ttf"},
                        {"SANSBOLD.FLB", "DejaVuSans-Bold.ttf"},
                        {"SERIF.FLB", "DejaVuSerif.ttf"},
                        {"SANSMONO.FLB", "DejaVuSansMono.ttf"}};
  std::string codes;
  for (char c = 'a'; c <= 'z'; ++c) codes += c;
  for (char c = 'A'; c <= 'Z'; ++c) codes += c;
  for (char c = '0'; c <= '9'; ++c) codes += c;
  platform::Ems ems(256);
  ImageStore images(&ems, 400 * 1024);
  ASSERT_TRUE(images.set_up());
  FT_Library ft;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  for (const Font& f : fonts) {
    SCOPED_TRACE(f.library);
    const std::vector<std::uint8_t> bytes = file_bytes(std::string(PICTRA_SYS_DIR) + "/" + f.library);
    std::optional<FlbLibrary> lib;
    ASSERT_EQ(read_flb(bytes, lib).fault, FlbFault::kNone);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(ft, (std::string("/usr/share/fonts/truetype/dejavu/") + f.source).c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, kSize), 0);
    long both = 0;
    long either = 0;
    for (char c : codes) {
      const Mask theirs = freetype_mask(face, c);
      const Mask ours = our_mask(images, *lib, c);
      long i = 0;
      long u = 0;
      for (std::size_t k = 0; k < ours.size(); ++k) {
        i += ours[k] && theirs[k];
        u += ours[k] || theirs[k];
      }
      ASSERT_GT(u, 0) << c;
      EXPECT_GE(static_cast<double>(i) / static_cast<double>(u), 0.85) << "'" << c << "'";
      both += i;
      either += u;
    }
    EXPECT_GE(static_cast<double>(both) / static_cast<double>(either), 0.92);

    // Ten advances, kerning left out, within a pixel of FreeType's.
    SingleFont font(*lib);
    TextSettings s;
    s.vertical = s.horizontal = kSize;
    std::vector<TextChar> text;
    for (char c : std::string("Hamburgefo!")) text.push_back(TextChar{.code = c});
    lay_out_text(text, font, s);
    std::int64_t ours = text[10].x;
    double theirs = 0;
    for (std::size_t k = 0; k < 10; ++k) {
      ours -= text[k].kerning;
      ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(text[k].code), FT_LOAD_NO_HINTING), 0);
      theirs += static_cast<double>(face->glyph->linearHoriAdvance) / 65536.0;
    }
    EXPECT_NEAR(static_cast<double>(ours) / 8.0, theirs, 1.0);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(ft);
}

}  // namespace
}  // namespace pictra
