// The outline renderers with the look settings and the current colours, on
// the screen of a run's context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/recovery.hpp"
#include "display/pixels.hpp"
#include "image/buffers.hpp"
#include "image/store.hpp"
#include "outline/render.hpp"
#include "outline/tests/polygons.hpp"
#include "paint/colour.hpp"
#include "paint/pens.hpp"
#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

using testing_polygons::Polygon;

// Colours are 0xRRGGBB. The fixture gives current, outline and shadow one pure channel each, so a
// pixel tells which of them painted it.
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;

// Gives each test a context with the prompts the outline code shows, known colours, a picture
// height of 400 and an image store. Tests change look() and then call render(), which does the
// painting preparation before it draws.
class RenderOutlineTest : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    testing::MessageList texts = testing::prompt_texts();
    texts.push_back({"polys", "No buffer: filling with colour."});
    texts.push_back({"polyt", "No texture: filling with colour."});
    texts.push_back({"plyprm", "Not on the list; nothing freed."});
    // The prompts are found by key in this file, so the tests can search the screen for the exact
    // texts added above.
    h.write_sys_file("prompt.err", testing::index_file(texts, "~PRM\n"));
    ColourState& colours = ctx->get<ColourState>();
    colours.current = kGreen;
    colours.outline = kBlue;
    colours.shadow = kRed;
    ctx->get<Pixels>().set_screen_height(400);
    ASSERT_TRUE(ctx->get<ImageStore>().set_up());
  }
  PolyLook& look() { return ctx->get<OutlineRenderState>().look; }
  // The top byte is masked off so that pixels compare equal to the 24-bit colours.
  std::uint32_t pixel(int x, int y) { return ctx->get<Pixels>().get_pixel(x, y) & 0xFFFFFF; }
  void render(Polygon& p, int passes = 3) {
    ModeSettings m;
    m.current_colour = ctx->get<ColourState>().current;
    painting_preparation(*ctx, m);
    render_outline(*ctx, p.header(), passes);
  }
};

TEST_F(RenderOutlineTest, ABufferInteriorWithNoBufferSaysSoAndFillsWithColour) {
  Polygon square({{{100, 100}, {200, 100}, {200, 200}, {100, 200}}});
  look().interior_mode = interior_mode::kBuffer;
  std::string shown;
  // Queued before the render, because the message waits for a press while render() is still
  // running.
  tablet->press();  // the acknowledgement
  // Runs at each tablet read and keeps the first text found, since the message box may be gone
  // once render() returns.
  tablet->on_read = [&] {
    if (shown.empty()) shown = box();
  };
  render(square);
  EXPECT_NE(shown.find("No buffer: filling with colour."), std::string::npos) << shown;
  // The fallback is written into the look itself, so it outlasts this render.
  EXPECT_EQ(look().interior_mode, interior_mode::kColour);
  EXPECT_EQ(pixel(150, 150), kGreen);
}

TEST_F(RenderOutlineTest, ABufferInteriorCopiesTheBufferAtThePicturePosition) {
  Image* buffer = ctx->get<Buffers>().make(512, 400);
  ASSERT_NE(buffer, nullptr);
  for (int y = 0; y < 400; ++y) {
    // Each position gets its own value: two could agree only where 3 times the x distance equals
    // 1000 times the y distance, which takes at least 1000 columns, and there are 512. A copy one
    // pixel off therefore shows. The largest value, 400533, fits in 24 bits.
    for (int x = 0; x < 512; ++x) *buffer->locate(x, y) = static_cast<std::uint32_t>(x * 3 + y * 1000);
  }
  Polygon square({{{100, 100}, {200, 100}, {200, 200}, {100, 200}}});
  look().interior_mode = interior_mode::kBuffer;
  render(square);
  EXPECT_EQ(look().interior_mode, interior_mode::kBuffer);
  // Points inside the edges, where the buffer is not blended with the background.
  for (const auto& [x, y] : {std::pair{101, 101}, {150, 150}, {199, 120}}) {
    EXPECT_EQ(pixel(x, y), (static_cast<std::uint32_t>(x * 3 + y * 1000)) & 0xFFFFFF) << x << "," << y;
  }
}

TEST_F(RenderOutlineTest, OwnColourFillsTheInsideOnly) {
  Polygon square({{{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}}});
  square.header().pcolor = 0x123456;
  // An outline and a shadow are switched on to show that fill_in_own_colour draws neither and
  // leaves the settings as they were.
  look().outline_mode = outline_mode::kThick;
  look().shadow = 1;
  look().shadow_x = 20;
  const PolyLook before = look();
  ModeSettings m;
  painting_preparation(*ctx, m);
  fill_in_own_colour(*ctx, square.header());
  EXPECT_EQ(pixel(150, 150), 0x123456u);
  // The edge runs through the middle of pixel 100, so each channel is halved over black: 0x123456
  // becomes 0x091A2B.
  EXPECT_EQ(pixel(100, 150), 0x123456u / 2 & 0x7F7F7F) << "a smooth edge, half covered";
  // A shadow moved by 20 would cover x from 120 to 220, and so this pixel.
  EXPECT_EQ(pixel(210, 150), 0u) << "no shadow";
  EXPECT_EQ(look(), before);
}

TEST_F(RenderOutlineTest, AThickOutlineWithoutSmoothingIsOnePixelWide) {
  Polygon square({{{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}}});  // closed
  for (int mode : {outline_mode::kThin, outline_mode::kThick}) {
    ctx->get<Pixels>().pipeline().set_write_colour(0);
    // Without this the second mode would be measured on top of the first one's outline.
    ctx->get<Pixels>().fill_rectangle(0, 0, 511, 399);  // black again
    look().interior_mode = interior_mode::kOff;
    look().outline_mode = mode;
    look().aliasing = 0;
    render(square);
    std::vector<int> row;
    // The scan starts ten pixels outside the square and ends ten beyond it, so a line two pixels
    // wide would add a neighbour such as 99 or 101 to the row.
    for (int x = 90; x <= 210; ++x) {
      if (pixel(x, 150) != 0) row.push_back(x);
    }
    EXPECT_EQ(row, (std::vector<int>{100, 200})) << mode;
    EXPECT_EQ(pixel(100, 150), kBlue);
  }
}

TEST_F(RenderOutlineTest, AShadowAtNoOffsetIsCoveredByTheShape) {
  Polygon star = testing_polygons::star(250, 200, 120, 5, 2);
  look().shadow = 1;
  look().shadow_x = 0;
  look().shadow_y = 0;
  render(star);
  int painted = 0;
  // The star reaches 120 from its centre at (250, 200); the scan leaves a margin of 20 around
  // that.
  for (int y = 60; y < 340; ++y) {
    for (int x = 110; x < 390; ++x) {
      const std::uint32_t p = pixel(x, y);
      if (p == 0) continue;
      ++painted;
      // Only the edges' partial pixels keep a trace of the red shadow.
      EXPECT_LE((p >> 16) & 0xFF, (p >> 8) & 0xFF) << x << "," << y;
    }
  }
  // The loop above skips black pixels and would pass on an empty screen.
  EXPECT_GT(painted, 10000);
  EXPECT_EQ(pixel(250, 200), 0u);  // the star's hollow middle
  // About 90 pixels from the centre at 0.3 radians, the direction of the star's first corner.
  EXPECT_EQ(pixel(336, 227), kGreen);  // inside a point of the star
}

TEST_F(RenderOutlineTest, VectorCaptureHandsOnEachPassInsteadOfDrawing) {
  Polygon p({{{10, 10}, {50, 10}, {30, 40}}}, 2, 1);  // scaled by 2
  p.header().xlatex = 100;
  look().shadow = 1;
  look().shadow_x = 5;
  look().shadow_y = -3;
  std::vector<CapturedPolygon> captured;
  ctx->get<OutlineRenderState>().capture = [&](const CapturedPolygon& c) { captured.push_back(c); };
  render(p);
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(captured[0].pass, 1);
  EXPECT_EQ(captured[0].colour, kRed);
  using Pts = std::vector<std::pair<int, int>>;
  // Points are scaled, then moved by xlatex, then by the shadow offset, which is not scaled: (10,
  // 10) gives (20, 20), (120, 20) and at last (125, 17).
  EXPECT_EQ(captured[0].contours, (std::vector<Pts>{{{125, 17}, {205, 17}, {165, 77}}}));
  EXPECT_EQ(captured[1].pass, 2);
  EXPECT_EQ(captured[1].colour, kGreen);
  EXPECT_EQ(captured[1].contours, (std::vector<Pts>{{{120, 20}, {200, 20}, {160, 80}}}));
  // The area takes in both captured triangles, so any drawing of them would show.
  for (int y = 0; y < 100; ++y) {
    for (int x = 100; x < 220; ++x) ASSERT_EQ(pixel(x, y), 0u);
  }
}

// The list renderer's outlines, for the tools below.
struct ListUnderTest {
  // Kept in the context, so that draw_list, which gets nothing but the context, finds the same
  // list as the test. The destructor's body runs before the members are destroyed, so the store
  // still exists when the list is freed.
  RecordStore store;
  ListNode* list = nullptr;
  ~ListUnderTest() { store.free_list(list, RecordKind::kEntryList, true); }
};

void add_square(ListUnderTest& t, int x, std::uint32_t colour, std::uint8_t outline) {
  LookDefaults d;
  d.polygon_colour = colour;
  d.outline_mode = outline;
  // No smoothing, so pixels are either painted in the full colour or left alone.
  d.aliasing = 0;
  ListNode* e = t.store.new_node(RecordKind::kEntryList, d);
  PolygonHeader& h = *e->look()->polygon;
  Contour* c = t.store.new_contour(h);
  for (const auto& [px, py] : {std::pair{x, 100}, {x + 50, 100}, {x + 50, 150}, {x, 150}}) {
    t.store.append_point(*c, px, py);
  }
  t.store.append_to_list(t.list, e);
}

void draw_list(Context& ctx) { render_outline_list(ctx, ctx.get<ListUnderTest>().list); }

// Stands in for the pen's stamp and leaves by an escape, which breaks off the list renderer in the
// middle of an entry.
void escape_stamp(Context& ctx, const PenSample&) { escape(ctx); }

TEST_F(RenderOutlineTest, TheListRendererPutsTheSettingsBackAlsoOnEscape) {
  ListUnderTest& t = ctx->get<ListUnderTest>();
  add_square(t, 100, kRed, outline_mode::kOff);
  add_square(t, 300, kBlue, outline_mode::kOff);
  look().outline_mode = outline_mode::kThick;
  const PolyLook before = look();
  run(draw_list);
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(pixel(125, 125), kRed);
  EXPECT_EQ(pixel(325, 125), kBlue);
  EXPECT_EQ(look(), before);
  // Both entries drew in their own colours, yet the current colour is back.
  EXPECT_EQ(ctx->get<ColourState>().current, kGreen);

  // The second entry's line-tool outline ends in an escape.
  t.list->next->look()->outline_mode = outline_mode::kLineTool;
  // The first entry has no outline and draws as before; the second calls this stamp when its own
  // look is already in force, so the settings must be restored on the way out.
  pen_tool_state(*ctx).stamp = escape_stamp;
  run(draw_list);
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(look(), before);
  const ColourState& colours = ctx->get<ColourState>();
  EXPECT_EQ(colours.current, kGreen);
  EXPECT_EQ(colours.outline, kBlue);
  EXPECT_EQ(colours.shadow, kRed);
}

TEST_F(RenderOutlineTest, RemovingANodeThatIsNotOnTheListSaysSo) {
  RecordStore& store = ctx->get<RecordStore>();
  ListNode* list = store.new_node(RecordKind::kEntryList);
  ListNode* stranger = store.new_node(RecordKind::kEntryList);
  const long live = store.live();
  std::string shown;
  tablet->press();
  tablet->on_read = [&] {
    if (shown.empty()) shown = box();
  };
  // The removal works on the context's store, which is why both nodes were made there.
  remove_outline_node(*ctx, list, stranger, RecordKind::kEntryList);
  EXPECT_NE(shown.find("Not on the list; nothing freed."), std::string::npos) << shown;
  EXPECT_EQ(store.live(), live);
  // The same variable is both the list and the node to remove; as the sole node goes, it becomes
  // null.
  remove_outline_node(*ctx, list, list, RecordKind::kEntryList);
  EXPECT_EQ(list, nullptr);
  // The failed removal left this node with the test, which has to free it for the count to reach
  // 0.
  store.free_node(stranger, RecordKind::kEntry);
  EXPECT_EQ(store.live(), 0);
}

}  // namespace
}  // namespace pictra
