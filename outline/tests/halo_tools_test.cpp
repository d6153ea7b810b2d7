// The tween and choke tools driven by played scripts over groups made in
// the test.
#include "outline/halo_tools.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/group_tables.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "display/pixels.hpp"
#include "outline/groups.hpp"
#include "outline/pgn.hpp"
#include "outline/records.hpp"
#include "outline/tween.hpp"
#include "shapes/tests/shapes_fixture.hpp"

namespace pictra::testing {
namespace {

class HaloToolsRun : public ShapesTest {
 protected:
  void SetUp() override {
    ShapesTest::SetUp();
    start_run();
  }
  void start_run() { register_tools(*ctx, kPolyTools); }
  // A group of one outline at 100/1000 whose closed contour has these
  // pixel corners.
  ListNode* group_of(const std::vector<std::pair<int, int>>& corners, std::uint32_t colour) {
    RecordStore& store = ctx->get<RecordStore>();
    ListNode* g = new_group(*ctx);
    ListNode* e = store.new_node(RecordKind::kEntry, LookDefaults{});
    PolygonHeader& h = *e->look()->polygon;
    h.scalen = 100;
    h.scaled = 1000;
    h.pcolor = colour;
    Contour* c = store.new_contour(h);
    for (auto [x, y] : corners) store.append_point(*c, x * 10, y * 10);
    store.close_contour(*c);
    update_bounds(*e->look());
    ListNode* list = g->entries();
    store.append_to_list(list, e);
    g->payload = list;
    return g;
  }
  void clear_picture() {
    Pixels& px = ctx->get<Pixels>();
    px.pipeline().set_write_colour(0);
    for (int y = 0; y < px.screen.height; ++y) {
      for (int x = 0; x < px.screen.width; ++x) px.put_pixel(x, y);
    }
  }
  // Presses read by the acknowledgements that wait even in playback.
  void acknowledgements(int n) {
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < 4; ++k) hover(500, 390);
      press(500, 390);
    }
  }
  static std::string at(int x, int y) {
    return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 ";
  }
  static std::string line(int n) { return "\n*phit 7 " + std::to_string(n) + " 0 0 10 10 31 "; }
  // The groups there are as the outline file a played script loads first
  // (the tools that work on groups start with `halotogl`).
  std::string groups_file(const std::string& name) {
    const std::vector<std::uint8_t> file = write_pgn(ctx->get<OutlineGroups>().groups, PgnFrame{});
    h.write_data_file(name, std::string(file.begin(), file.end()));
    return " *halotogl 1 *f " + name + " ";
  }
  ListNode* first_group() { return ctx->get<OutlineGroups>().groups; }
  static std::vector<std::pair<int, int>> points_of(const ListNode* group) {
    std::vector<std::pair<int, int>> out;
    for (const ListNode* e = group->entries(); e != nullptr; e = e->next) {
      const PolygonHeader& h = *e->look()->polygon;
      out.emplace_back(h.xlatex, h.xlatey);
      for (const Contour* c = h.first; c != nullptr; c = c->next) {
        for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) out.emplace_back(p->x, p->y);
      }
    }
    return out;
  }
  int script_errors() { return ctx->get<RecoveryState>().escapes; }
};

TEST_F(HaloToolsRun, TweenSavedAndLoadedDrawsTheSameFrames) {
  group_of({{50, 50}, {90, 50}, {90, 80}, {50, 80}}, 0x00FF0000);
  group_of({{200, 100}, {260, 100}, {230, 160}}, 0x0000FF00);
  clear_picture();
  acknowledgements(1);  // "~tweenm"
  const std::string load = groups_file("G.PGN");
  const auto start_points = points_of(first_group());
  // Both groups picked; the start square dragged from (50, 60) so that its
  // first point (50, 50) lies at (230, 150), by the triangle's top.
  play("\ntwnhalo -1 -1 " + load + at(50, 60) + at(200, 100) + at(200, 100) + at(50, 60) + at(230, 160) +
       "\n*nr 4 \nsavetwn -1 -1 *f T.TWN ");
  ASSERT_EQ(script_errors(), 0) << box();
  const auto drawn = picture();
  ASSERT_TRUE(ctx->get<TweenState>().have);
  const Tween made = ctx->get<TweenState>().tween;
  ASSERT_EQ(made.records.size(), 1u);
  EXPECT_EQ(points_of(first_group()), start_points) << "the start group is put back";
  // The offset is kept, and the end triangle starts at the point nearest
  // the moved start (its top, not its corner nearest the square).
  EXPECT_EQ(static_cast<std::int16_t>(made.records[0].word1), 180);
  EXPECT_EQ(static_cast<std::int16_t>(made.records[0].word2), 100);
  ASSERT_FALSE(made.records[0].contours.empty());
  EXPECT_EQ(made.records[0].contours[0].front(), (TweenPoint{500, 500, 2300, 1600}));
  EXPECT_NE(drawn, (clear_picture(), picture())) << "something was drawn";

  fresh_run();
  start_run();
  clear_picture();
  acknowledgements(1);  // "~tweeno"
  play("\nloadtwn -1 -1 *f T.TWN \noldtwnh -1 -1 \n*nr 4 ");
  EXPECT_EQ(script_errors(), 0);
  EXPECT_EQ(ctx->get<TweenState>().tween, made);
  EXPECT_EQ(picture(), drawn);

  // A file that is not a tween keeps the tween there is.
  std::string bad = h.read_data_file("T.TWN");
  bad[6] = 54;
  h.write_data_file("B.TWN", bad);
  acknowledgements(1);
  play("\nloadtwn -1 -1 *f B.TWN ");
  EXPECT_EQ(ctx->get<TweenState>().tween, made);
  // deltwn forgets it; oldtwnh then has none.
  play("\ndeltwn -1 -1 ");
  EXPECT_FALSE(ctx->get<TweenState>().have);
}

TEST_F(HaloToolsRun, ChokeShrinksThePickedOutline) {
  ListNode* g = group_of({{100, 100}, {200, 100}, {200, 160}, {100, 160}}, 0x00FF0000);
  // Pick the group, pick its outline, choke by 100 units (10 rows), and
  // say yes (the answer press, on a line of the prompt box).
  for (int i = 0; i < 4; ++i) hover(5, 200);  // read by the waits for a lifted pen
  play("\nchoke -1 -1 " + groups_file("G.PGN") + at(100, 130) + at(100, 130) + line(7) + "\n*nr 100 " + line(2) +
       line(8));
  EXPECT_EQ(script_errors(), 0) << box();
  g = first_group();
  ASSERT_NE(g, nullptr);
  const Contour& c = *g->entries()->look()->polygon->first;
  int lo_x = 1 << 20, hi_x = -(1 << 20), lo_y = 1 << 20, hi_y = -(1 << 20);
  for (const OutlinePoint* p = c.first; p != nullptr; p = p->next) {
    lo_x = std::min<int>(lo_x, p->x);
    hi_x = std::max<int>(hi_x, p->x);
    lo_y = std::min<int>(lo_y, p->y);
    hi_y = std::max<int>(hi_y, p->y);
  }
  EXPECT_NEAR(lo_y, 1100, 10);
  EXPECT_NEAR(hi_y, 1500, 10);
  EXPECT_NEAR(lo_x, 1085, 10);
  EXPECT_NEAR(hi_x, 1915, 10);
}

TEST_F(HaloToolsRun, ShowseqShowsInTurnUntilAPressAndLeavesThePicture) {
  group_of({{100, 100}, {200, 100}, {200, 160}, {100, 160}}, 0x00FF0000);
  group_of({{300, 100}, {350, 100}, {350, 160}}, 0x00FF0000);
  fill_random(3);
  const auto before = picture();
  hover(100, 130);
  press(100, 130);  // picks the first group
  bool shown = false;
  watch = [&] { shown |= box().find("in turn") != std::string::npos; };
  for (int i = 0; i < 25; ++i) hover(400, 300);
  press(400, 300);  // stops it
  run(showseq);
  EXPECT_TRUE(shown);
  EXPECT_NE(box().find("let go"), std::string::npos);
  EXPECT_EQ(picture(), before);
}

}  // namespace
}  // namespace pictra::testing
