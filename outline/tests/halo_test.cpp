// The region dialogue driven through its presses: traced, drawn and taken
// again outlines, the copy it hands out, and its contours in a script.
#include "outline/halo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/arith.hpp"
#include "display/pixels.hpp"
#include "outline/records.hpp"
#include "shapes/entry.hpp"
#include "shapes/tests/shapes_fixture.hpp"
#include "ui/prompt_box.hpp"

namespace pictra::testing {
namespace {

// What the test tool got from the dialogue: each contour's points.
std::vector<std::vector<std::pair<int, int>>> g_result;
bool g_had_result = false;

void dialogue_tool(Context& ctx) {
  TracedOutlines got = region_dialogue(ctx, "Trace the outline.");
  g_had_result = static_cast<bool>(got);
  g_result.clear();
  if (!got) return;
  for (const ListNode* e = got.first(); e != nullptr; e = e->next) {
    for (const Contour* c = e->look()->polygon->first; c != nullptr; c = c->next) {
      std::vector<std::pair<int, int>> pts;
      for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) pts.emplace_back(p->x, p->y);
      g_result.push_back(pts);
    }
  }
  // The caller owns its list and frees it here.
}

class RegionDialogue : public ShapesTest {
 protected:
  void SetUp() override {
    ShapesTest::SetUp();
    g_result.clear();
    g_had_result = false;
  }
  // A press on line `line` of the prompt box at menu column `col`.
  void prompt_press_at(int line, int col) {
    at(1, 5, 200);
    at(1, -20, 200);
    const RawPoint r = raw_for_cell(*ctx, col, 22 - line);
    for (int s : {1, 1, 3, 1}) tablet->samples.push_back({s, r.x, r.y, 0});
    queued += 4;
    cross_to_picture();
  }
  void pick_trace_mode() { prompt_press_at(4, 12); }
  void rectangle(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    Pixels& px = ctx->get<Pixels>();
    px.pipeline().set_write_colour(colour);
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) px.put_pixel(x, y);
    }
  }
};

TEST_F(RegionDialogue, TracedRectangleIsFourCornersInTenths) {
  rectangle(100, 100, 109, 105, 0x00FF0000);
  pick_trace_mode();
  press(104, 103);
  prompt_press(8);
  run(dialogue_tool);
  ASSERT_TRUE(g_had_result);
  ASSERT_EQ(g_result.size(), 1u);
  const std::vector<std::pair<int, int>> corners = {{1000, 1000}, {1090, 1000}, {1090, 1050}, {1000, 1050}, {1000, 1000}};
  EXPECT_EQ(g_result[0], corners);
}

TEST_F(RegionDialogue, IsolatedPixelIsLeftOutAndGivesNoOutline) {
  rectangle(200, 200, 200, 200, 0x0000FF00);
  pick_trace_mode();
  press(200, 200);
  bool warned = false;
  watch = [&] { warned |= box().find("fewer than three") != std::string::npos; };
  press(300, 300);  // the acknowledgement
  prompt_press(8);
  run(dialogue_tool);
  EXPECT_TRUE(warned);
  EXPECT_FALSE(g_had_result);
}

TEST_F(RegionDialogue, BackgroundRegionTouchingTheEdgesEnds) {
  // The background covers the picture but for a box: the trace follows the
  // picture's edge and comes back.
  rectangle(100, 100, 109, 105, 0x00FF0000);
  pick_trace_mode();
  press(5, 5);
  prompt_press(8);
  run(dialogue_tool);
  ASSERT_TRUE(g_had_result);
  const Pixels& px = ctx->get<Pixels>();
  const int r = (px.screen.width - 1) * 10;
  const int t = (px.screen.height - 1) * 10;
  const std::vector<std::pair<int, int>> border = {{0, 0}, {r, 0}, {r, t}, {0, t}, {0, 0}};
  ASSERT_EQ(g_result.size(), 1u);
  EXPECT_EQ(g_result[0], border);
}

TEST_F(RegionDialogue, FreehandPressWithoutMovingMakesNoContour) {
  press(50, 50);
  prompt_press(8);
  run(dialogue_tool);
  EXPECT_FALSE(g_had_result);
  EXPECT_EQ(escapes, 0);
}

TEST_F(RegionDialogue, TakeAgainWorksAfterTheCallerFreedItsCopy) {
  rectangle(100, 100, 109, 105, 0x00FF0000);
  pick_trace_mode();
  press(104, 103);
  prompt_press(8);
  run(dialogue_tool);  // frees its result on return
  const auto first = g_result;
  ASSERT_FALSE(first.empty());
  prompt_press(5);
  prompt_press(8);
  run(dialogue_tool);
  EXPECT_TRUE(g_had_result);
  EXPECT_EQ(g_result, first);
}

TEST_F(RegionDialogue, FreehandContourPlaysBackFromItsScript) {
  hover(60, 60);
  at(3, 60, 60);
  at(3, 80, 60);
  at(3, 80, 90);
  at(3, 60, 90);
  hover(60, 90);
  prompt_press(8);
  const std::string script = record_run("dlgtest", dialogue_tool);
  ASSERT_NE(script.find("*plyhal 4 "), std::string::npos) << script;
  const auto drawn = g_result;
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].size(), 5u);  // closed
  // The script's lines after the head, played back into the dialogue.
  fresh_run();
  const std::string body = script.substr(script.find("dlgtest -1 -1 ") + 14);
  h.write_data_file("p.anm", body);
  start_playback(*ctx, h.platform().dos.open("p.anm", platform::OpenMode::kRead), "p.anm");
  run(dialogue_tool);
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(g_result, drawn);
}

TEST_F(RegionDialogue, LastFiguresBecomeClosedContours) {
  ShapeState& shapes = ctx->get<ShapeState>();
  shapes.last_box = BoxFigure{10, 20, 40, 60, 25, 40};
  shapes.last_circle = CircleFigure{200, 200, 40};
  prompt_press_at(4, 30);  // shapes
  prompt_press_at(2, 5);   // the last box
  prompt_press_at(2, 12);  // the last circle
  prompt_press_at(3, 22);  // the tween: there is none
  press(300, 300);         // its acknowledgement
  prompt_press(8);
  run(dialogue_tool);
  ASSERT_TRUE(g_had_result);
  ASSERT_EQ(g_result.size(), 2u);
  EXPECT_EQ(g_result[0], (std::vector<std::pair<int, int>>{{100, 200}, {400, 200}, {400, 600}, {100, 600}, {100, 200}}));
  // 2 (r / 8 + 16) points round the circle, and the first again.
  EXPECT_EQ(g_result[1].size(), 2u * (40 / 8 + 16) + 1);
  EXPECT_EQ(g_result[1].front(), (std::pair<int, int>{2000 + 10 * aspect_x(40, 17, 20), 2000}));
  for (const auto& [x, y] : g_result[1]) {
    EXPECT_LE(std::abs(y - 2000), 400);
    EXPECT_LE(std::abs(x - 2000), 10 * aspect_x(40, 17, 20));
  }
}

}  // namespace
}  // namespace pictra::testing
