// The texture kernels, and the current texture painted through the
// outline renderer (the TEXTURE interior and the texture fill).
#include "paint/textures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/arith.hpp"
#include "display/pixels.hpp"
#include "image/cells.hpp"
#include "image/store.hpp"
#include "outline/records.hpp"
#include "outline/render.hpp"
#include "outline/tests/polygons.hpp"
#include "paint/colour.hpp"
#include "paint/disc.hpp"
#include "paint/pipeline.hpp"
#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

using Pixels32 = std::vector<std::uint32_t>;

// A w x h box of pixels(x, y).
template <class F>
Pixels32 box_of(int w, int h, F&& f) {
  Pixels32 out;
  // Rows are the outer loop, so the pixel (x, y) lands at index y * w + x, the layout find_repeat
  // is given here.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out.push_back(f(x, y));
  }
  return out;
}

TEST(TextureRepeat, FindsTheShortestRepeatOfFourPixelsOrMore) {
  struct Case {
    const char* what;
    int w, h;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    std::uint32_t (*pixel)(int x, int y);
    std::optional<TextureSize> repeat;
  };
  // Each direction is judged by itself, but one without a repeat refuses the whole box. A period
  // of 3 is under the least length of 4, so its double, 6, is reported. A period of 6 needs 12
  // pixels to show twice, so a box 11 across fails although its even columns would pass. The
  // tolerance case adds an uneven 0 to 6 to steps of 20.
  const std::vector<Case> cases = {
      {"stripes 6 across, 5 up", 40, 30, [](int x, int y) { return make_colour(x % 6 * 40, y % 5 * 50, 7); },
       TextureSize{6, 5}},
      {"period 3 across gives 6; an even colour up gives 4", 30, 12,
       [](int x, int) { return make_colour(x % 3 * 90, 0, 0); }, TextureSize{6, 4}},
      {"a repeat needs two of it in the box", 11, 20, [](int x, int) { return make_colour(x % 6 * 40, 0, 0); },
       std::nullopt},
      {"a ramp has none", 60, 60, [](int x, int y) { return make_colour(x * 4, y * 4, 0); }, std::nullopt},
      {"the mask and guide bits do not count", 24, 24,
       [](int x, int y) { return make_colour(x % 8 * 30, y % 4 * 60, 1) | ((x * 7 + y) % 3 == 0 ? 0xC0000000u : 0u); },
       TextureSize{8, 4}},
      {"small differences are within the tolerance", 48, 16,
       [](int x, int y) { return make_colour(x % 12 * 20 + (x * 5 + y * 3) % 7, 100, 100); }, TextureSize{12, 4}},
      {"a box three pixels across has no room for a repeat", 3, 40, [](int, int) { return 0u; }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(find_repeat(box_of(c.w, c.h, c.pixel), c.w, c.h), c.repeat);
  }
}

TEST(TextureBrushSize, TheUpperBoundIsHalfTheTileAndAtLeastOne) {
  struct Case {
    int w, h, max;
  };
  // Tiles one and two pixels across gave an empty range (a bound of 0).
  for (const Case& c : std::vector<Case>{{1, 1, 1}, {2, 2, 1}, {1, 40, 1}, {40, 1, 1}, {2, 40, 1},
                                         {40, 40, 20}, {10, 40, 6}, {40, 10, 5}, {5, 5, 2}}) {
    // The pixel aspect 17:20 makes the two directions differ: a tile 10 across allows size 6, one
    // 10 high only size 5. Passing the sides in the wrong order would therefore fail here.
    EXPECT_EQ(texture_brush_max_size(c.w, c.h, 17, 20), c.max) << c.w << " x " << c.h;
  }
}

TEST(TextureBrushSize, EveryDabOfTheRangeReadsInsideTheDoubledTileInStepWithThePicture) {
  // The usual aspect, its inverse and square pixels, so that the width and the height each get a
  // turn at being the tighter limit.
  for (const auto& [aspx, aspy] : {std::pair{17, 20}, {20, 17}, {1, 1}}) {
    for (int w = 1; w <= 24; ++w) {
      for (int h = 1; h <= 24; h += 3) {
        const TextureSize tile{w, h};
        // An origin off zero on both axes makes y - origin.y negative for low rows. With h = 10
        // and y = 0 it is -12, which must wrap to row 8, where a plain % would give -2.
        const Point origin{-7, 12};
        const int most = texture_brush_max_size(w, h, aspx, aspy);
        for (int size = 1; size <= most; ++size) {
          const int r = texture_brush_radius(size, w, h, aspx, aspy);
          ASSERT_GE(r, 0);
          const std::vector<int> widths = disc_half_widths(r, aspx, aspy);
          for (int x = 0; x < w; ++x) {
            // Varies the row along with the column without a further loop; the result stays within
            // 0 to h - 1.
            const int y = x * 5 % h;
            // The brush copies the disc in one piece from the doubled tile, so its full extent,
            // widths.front() to each side and r up and down, has to fit in 2w x 2h. The four
            // bounds below check that, and the two remainders check that shifting the centre to
            // fit moved it by whole tiles only.
            const Point c = doubled_disc_centre(x, y, origin, tile, r, widths.front());
            ASSERT_GE(c.x - widths.front(), 0);
            ASSERT_LT(c.x + widths.front(), 2 * w) << w << " " << size;
            ASSERT_GE(c.y - r, 0);
            ASSERT_LT(c.y + r, 2 * h);
            // The centre reads the tile pixel of the pen's picture point.
            ASSERT_EQ(c.x % w, wrap_mod(x - origin.x, w));
            ASSERT_EQ(c.y % h, wrap_mod(y - origin.y, h));
          }
        }
      }
    }
  }
  // Within the range of the usual aspect ratio the radius is size - 1.
  for (int size = 1; size <= texture_brush_max_size(40, 40, 17, 20); ++size) {
    EXPECT_EQ(texture_brush_radius(size, 40, 40, 17, 20), size - 1);
  }
}

TEST(TextureTiles, CornersAreLaidFromTheOriginBothWays) {
  const TextureSize tile{4, 5};
  // The tile from (3, 7) covers x 3 to 6 and y 7 to 11, so (6, 11) is its last pixel and (7, 12)
  // the first of the next. At (2, 6) both offsets are -1 and must round down to the tile before,
  // giving (-1, 2); rounding towards zero would give (3, 7) again.
  EXPECT_EQ(tile_corner(3, 7, Point{3, 7}, tile), (Point{3, 7}));
  EXPECT_EQ(tile_corner(6, 11, Point{3, 7}, tile), (Point{3, 7}));
  EXPECT_EQ(tile_corner(7, 12, Point{3, 7}, tile), (Point{7, 12}));
  EXPECT_EQ(tile_corner(2, 6, Point{3, 7}, tile), (Point{-1, 2}));
}

TEST(TextureRandom, IndicesCoverTheWholeRangeEvenly) {
  // 300 and 512 are more than one byte can index, which is why an index is made from two.
  for (int n : {1, 7, 256, 300, 512}) {
    std::vector<int> hits(static_cast<std::size_t>(n));
    for (int high = 0; high < 256; ++high) {
      for (int low = 0; low < 256; ++low) {
        const int i = random_index(static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low), n);
        ASSERT_GE(i, 0);
        ASSERT_LT(i, n);
        ++hits[static_cast<std::size_t>(i)];
      }
    }
    const auto [fewest, most] = std::minmax_element(hits.begin(), hits.end());
    // The 65536 byte pairs seldom divide evenly by n, so a difference of one is the best possible.
    // For n = 300 each index is hit 218 or 219 times.
    EXPECT_LE(*most - *fewest, 1) << n;
  }
}

TEST(TextureStir, DiscPointsLieInTheDiscAndReachAllOfIt) {
  // Radius 0 is the single point under the pen; 33 is the radius of the stir brush at its largest
  // size, 34.
  for (int r : {0, 1, 2, 5, 33}) {
    const std::vector<int> widths = disc_half_widths(r, 17, 20);
    // The reference set is built from the same rows the brushes visit. Trying every byte pair then
    // shows both that no point falls outside it and, by the equality at the end, that no point of
    // it is out of reach.
    std::set<std::pair<int, int>> disc;
    for_each_disc_row(widths, [&](int dy, int w) {
      for (int dx = -w; dx <= w; ++dx) disc.insert({dx, dy});
    });
    std::set<std::pair<int, int>> reached;
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        const Point p = disc_point(widths, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
        ASSERT_TRUE(disc.count({p.x, p.y})) << r << ": " << p.x << "," << p.y;
        reached.insert({p.x, p.y});
      }
    }
    EXPECT_EQ(reached, disc) << r;
  }
}

TEST(TextureCapture, PlainColoursLoseTheShownMaskAndTheGuides) {
  const std::uint32_t tint = 0x80FF0000;   // the mask shown in red
  const std::uint32_t guide = 0x40FFFFFF;  // the guide bit and white
  EXPECT_EQ(plain_colour(0x00123456, tint, guide), 0x00123456u);
  // The tint is undone by a second exclusive or: 0x12 is shown as 0xED under the red mask, and
  // 0xED ^ 0xFF is 0x12 again. It applies only to pixels whose mask bit is set, and the guide
  // colour likewise only to those with the guide bit.
  EXPECT_EQ(plain_colour(0x80123456 ^ 0x00FF0000, tint, guide), 0x00123456u);
  EXPECT_EQ(plain_colour(0x40123456 ^ 0x00FFFFFF, tint, guide), 0x00123456u);
  EXPECT_EQ(plain_colour(0x80123456, 0x80000000, guide), 0x00123456u) << "a hidden mask has no tint";
  // Neither flag bit is set, so no colour is undone, but the rest of the top byte must still be
  // cleared.
  EXPECT_EQ(plain_colour(0x0F123456, tint, guide), 0x00123456u);
}

TEST(TextureDouble, TheCopyRepeatsTheTileInBothDirections) {
  const Pixels32 tile = {1, 2, 3, 4, 5, 6};  // 3 x 2
  // The result is 6 x 4: each row is written twice side by side, then the whole block of rows once
  // more.
  EXPECT_EQ(double_texture(tile, 3, 2),
            (Pixels32{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}));
}

// ---- The texture on the picture ----

class TexturePaintTest : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    ctx->get<Pixels>().set_screen_height(400);
    ASSERT_TRUE(ctx->get<ImageStore>().set_up());
    // A pattern with no repeat of its own across the box it is taken from.
    Pixels& px = ctx->get<Pixels>();
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 512; ++x) {
        px.pipeline().set_write_colour(pattern(x, y));
        px.put_pixel(x, y);
      }
    }
  }
  // The first two components repeat after 256 pixels; the third tells such points apart, since a
  // step of 256 across adds 768, which is 15 modulo 251.
  static std::uint32_t pattern(int x, int y) { return make_colour(x % 256, y % 256, (x * 3 + y * 7) % 251 + 1); }
  std::uint32_t pixel(int x, int y) { return ctx->get<Pixels>().get_pixel(x, y); }
  void prepare() {
    ModeSettings m;
    // Plain green, so that an interior painted with the current colour instead of the texture
    // would not match the pixels expected.
    m.current_colour = 0x00FF00;
    painting_preparation(*ctx, m);
  }
};

TEST_F(TexturePaintTest, ACapturedTextureIsRegisteredAtTheBoxAndGoesOnTheCellList) {
  ASSERT_TRUE(capture_texture(*ctx, 20, 30, TextureSize{7, 5}));
  const Cells& cells = ctx->get<Cells>();
  ASSERT_EQ(cells.count(), 1);
  EXPECT_EQ(cells.head(), ctx->get<TextureState>().tile.get());
  EXPECT_EQ(cells.head()->reference_count, 2) << "the list's and the texture's";
  // Both ends of the first tile, its neighbours on either side, and points far off. (19, 29) is
  // one step before the corner and wraps to the tile's last pixel, pattern(26, 34).
  for (const auto& [x, y] : {std::pair{20, 30}, {26, 34}, {27, 35}, {19, 29}, {300, 200}, {0, 0}}) {
    EXPECT_EQ(texture_pixel(*ctx, x, y), pattern(20 + wrap_mod(x - 20, 7), 30 + wrap_mod(y - 30, 5)))
        << x << "," << y;
  }
}

TEST_F(TexturePaintTest, TheTextureInteriorAndTheTextureFillPaintTheTextureInStep) {
  using testing_polygons::Polygon;
  Polygon square({{{100, 100}, {300, 100}, {300, 300}, {100, 300}}});
  PolyLook& look = ctx->get<OutlineRenderState>().look;
  look.interior_mode = interior_mode::kTexture;
  look.aliasing = 0;
  ASSERT_TRUE(capture_texture(*ctx, 20, 30, TextureSize{13, 9}));
  prepare();
  render_outline(*ctx, square.header(), 2);
  EXPECT_EQ(look.interior_mode, interior_mode::kTexture) << "the texture is there: no fall-back";
  // The samples keep 10 pixels clear of the edges. Steps of 7 and 3 share no factor with the
  // tile's 9 rows and 13 columns, so every row and column of the tile is met.
  for (int y = 110; y < 290; y += 7) {
    for (int x = 110; x < 290; x += 3) {
      ASSERT_EQ(pixel(x, y), texture_pixel(*ctx, x, y)) << x << "," << y;
    }
  }

  // The fill: from its own origin, the texture's own kept, the look as it
  // was (even though the entry's record asks for an outline and a shadow).
  RecordStore store;
  LookDefaults d;
  d.flags = look_flag::kInterior | look_flag::kShadow;
  d.outline_mode = outline_mode::kThick;
  ListNode* entry = store.new_node(RecordKind::kEntry, d);
  ASSERT_NE(entry, nullptr);
  PolygonHeader& h = *entry->look()->polygon;
  Contour* c = store.new_contour(h);
  for (const auto& [x, y] : {std::pair{350, 50}, {480, 50}, {480, 150}, {350, 150}}) store.append_point(*c, x, y);
  const PolyLook before = look;
  // Kept for comparison because the fill lays the tile from a different point. If that point
  // stayed behind as the origin, later painting would fall out of step with the picture.
  const Point origin = ctx->get<TextureState>().origin;
  fill_outlines_with_texture(*ctx, entry, Point{400, 60});
  EXPECT_EQ(look, before);
  EXPECT_EQ(ctx->get<TextureState>().origin, origin);
  // (400, 60) and (413, 69) are one whole tile apart, so both show pattern(20, 30). (360, 60) lies
  // 40 to the left, and -40 wraps to column 12.
  for (const auto& [x, y] : {std::pair{360, 60}, {400, 60}, {413, 69}, {470, 140}}) {
    EXPECT_EQ(pixel(x, y), pattern(20 + wrap_mod(x - 400, 13), 30 + wrap_mod(y - 60, 9))) << x << "," << y;
  }
  EXPECT_EQ(pixel(345, 100), pattern(345, 100)) << "nothing outside";
  EXPECT_EQ(pixel(400, 155), pattern(400, 155)) << "no shadow, no stroke";
  // The entry was made by new_node and handed to no list, so the test frees it, under the kind it
  // was made with.
  store.free_node(entry, RecordKind::kEntry);
}

TEST_F(TexturePaintTest, WithoutATextureTheInteriorSaysSoAndFillsWithColour) {
  testing::MessageList texts = testing::prompt_texts();
  // The fall-back text is added to the fixture's own prompts, so the file written next holds both.
  texts.push_back({"polyt", "No texture: filling with colour."});
  h.write_sys_file("prompt.err", testing::index_file(texts, "~PRM\n"));
  using testing_polygons::Polygon;
  Polygon square({{{100, 100}, {200, 100}, {200, 200}, {100, 200}}});
  PolyLook& look = ctx->get<OutlineRenderState>().look;
  look.interior_mode = interior_mode::kTexture;
  std::string shown;
  // Queued before rendering, because the message waits for a press inside render_outline. The hook
  // on the tablet's reads is the chance to see the box while it is up, and it keeps the first text
  // found.
  tablet->press();  // the acknowledgement
  tablet->on_read = [&] {
    if (shown.empty()) shown = box();
  };
  ctx->get<ColourState>().current = 0x00FF00;
  prepare();
  render_outline(*ctx, square.header(), 2);
  EXPECT_NE(shown.find("No texture: filling with colour."), std::string::npos) << shown;
  // The mode itself is changed in the look, not just overridden for this one outline.
  EXPECT_EQ(look.interior_mode, interior_mode::kColour);
  EXPECT_EQ(pixel(150, 150) & 0x00FFFFFF, 0x00FF00u);
}

TEST_F(TexturePaintTest, ACellTextureIsRegisteredAtThePictureCorner) {
  ImageHandle cell = ctx->get<ImageStore>().make(5, 3);
  for (int y = 0; y < 3; ++y) {
    // The value names its own place: 12 is row 1, column 2.
    for (int x = 0; x < 5; ++x) *cell->locate(x, y) = static_cast<std::uint32_t>(10 * y + x);
  }
  // take() gives up the handle's hold, and the cell list carries that reference from the push on.
  // Using the cell as the texture adds the second, which keeps the image alive once the list drops
  // its own.
  Image* const c = cell.take();
  ctx->get<Cells>().push(c);
  ASSERT_TRUE(use_cell_as_texture(*ctx, c));
  EXPECT_EQ(c->reference_count, 2);
  // With the origin at (0, 0), 7 wraps to column 2 of 5 and 4 to row 1 of 3. (-1, -1) wraps to
  // column 4, row 2, hence 24.
  EXPECT_EQ(texture_pixel(*ctx, 7, 4), 12u);
  EXPECT_EQ(texture_pixel(*ctx, -1, -1), 24u);
  // Deleting the cell leaves the texture.
  ASSERT_TRUE(ctx->get<Cells>().remove(c));
  EXPECT_EQ(texture_pixel(*ctx, 7, 4), 12u);
}

}  // namespace
}  // namespace pictra
