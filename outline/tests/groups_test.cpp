// The group list, the bounding boxes, the outline hit test, the highlight
// and picking a group.
#include "outline/groups.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script.hpp"
#include "display/pixels.hpp"
#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

using Points = std::vector<std::pair<int, int>>;

class GroupsTest : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    testing::MessageList texts = testing::prompt_texts();
    texts.push_back({"plyha", "There are no groups."});
    texts.push_back({"plyprm", "Not on the list."});
    h.write_sys_file("prompt.err", testing::index_file(texts, "~PRM\n"));
    ctx->get<Pixels>().set_screen_height(400);
  }
  RecordStore& store() { return ctx->get<RecordStore>(); }
  OutlineGroups& groups() { return ctx->get<OutlineGroups>(); }

  // An outline entry of the contours, with the scale and translation,
  // appended to the group, its bounding box made.
  ListNode* add_outline(ListNode* group, const std::vector<Points>& contours, int scalen = 1, int scaled = 1,
                        int dx = 0, int dy = 0) {
    ListNode* entry = store().new_node(RecordKind::kEntry);
    PolygonHeader& header = *entry->look()->polygon;
    header.scalen = static_cast<std::int16_t>(scalen);
    header.scaled = static_cast<std::int16_t>(scaled);
    header.xlatex = static_cast<std::int16_t>(dx);
    header.xlatey = static_cast<std::int16_t>(dy);
    for (const Points& pts : contours) {
      Contour* c = store().new_contour(header);
      for (const auto& [x, y] : pts) store().append_point(*c, x, y);
    }
    update_bounds(*entry->look());
    ListNode* list = group->entries();
    store().append_to_list(list, entry);
    group->payload = list;
    return entry;
  }
  std::uint32_t pixel(int x, int y) { return ctx->get<Pixels>().get_pixel(x, y) & 0xFFFFFF; }
  // Plays the tags while `body` runs.
  template <class F>
  void playing(const std::string& tags, F body) {
    h.write_data_file("t.anm", tags);
    start_playback(*ctx, h.platform().dos.open("t.anm", platform::OpenMode::kRead), "t.anm");
    body();
    close_script(*ctx);
  }
};

std::string phit(int region, int item, int x = 0, int y = 0) {
  return "\n*phit " + std::to_string(region) + " " + std::to_string(item) + " 0 0 " + std::to_string(x) + " " +
         std::to_string(y) + " 31 ";
}

TEST_F(GroupsTest, BoundingBoxesAreMergedFromTheContoursPlacedOnThePicture) {
  ListNode* group = new_group(*ctx);
  // Scale 1/2 and translation (10, 20): the contours reach x 10-60 and
  // y 15-45.
  ListNode* e = add_outline(group, {{{0, 0}, {100, 10}, {40, 50}}, {{-10, -10}, {20, -5}}}, 1, 2, 10, 20);
  const LookRecord& look = *e->look();
  EXPECT_EQ((std::vector<int>{look.left, look.top, look.right, look.bottom}), (std::vector<int>{5, 15, 60, 45}));
  // An outline without points has the empty box.
  ListNode* empty = add_outline(group, {});
  EXPECT_EQ((std::vector<int>{empty->look()->left, empty->look()->top, empty->look()->right, empty->look()->bottom}),
            (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(stored_bounds(*empty->look()).empty);
}

TEST_F(GroupsTest, TheHitTestFindsPointsBeforeEdgesAndTheClosingEdgeLast) {
  ListNode* group = new_group(*ctx);
  // A square 100..200, drawn at scale 1/1, and a second outline beside it.
  //
  //   (100,200) 3 ---- 2 (200,200)
  //             |      |
  //   (100,100) 0 ---- 1 (200,100)
  ListNode* square = add_outline(group, {{{100, 100}, {200, 100}, {200, 200}, {100, 200}}});
  ListNode* other = add_outline(group, {{{300, 300}, {350, 300}, {350, 350}}});
  const Contour* c = square->look()->polygon->first;
  const OutlinePoint* p0 = c->first;
  const OutlinePoint* p1 = p0->next;
  const OutlinePoint* p2 = p1->next;
  const OutlinePoint* p3 = p2->next;
  struct Case {
    int x, y, t;
    HitKind kind;
    const ListNode* entry;
    const OutlinePoint* point;
  };
  const Case cases[] = {
      {102, 98, 2, HitKind::kFirstPoint, square, p0},
      {199, 101, 2, HitKind::kInnerPoint, square, p1},
      {100, 202, 2, HitKind::kLastPoint, square, p3},
      {150, 101, 2, HitKind::kEdge, square, p0},  // the bottom edge
      {150, 102, 2, HitKind::kNone, nullptr, nullptr},  // 2 across is not less than 2
      {201, 150, 2, HitKind::kEdge, square, p1},
      {150, 199, 3, HitKind::kEdge, square, p2},
      {99, 150, 2, HitKind::kEdge, square, p3},  // the closing edge, with the last point
      {150, 150, 3, HitKind::kNone, nullptr, nullptr},  // inside, on no line
      {203, 150, 2, HitKind::kNone, nullptr, nullptr},  // outside the grown box
      {198, 102, 2, HitKind::kInnerPoint, square, p1},  // the point, not the edge into it
      {325, 301, 3, HitKind::kEdge, other, other->look()->polygon->first->first},
      {340, 340, 3, HitKind::kEdge, other, other->look()->polygon->first->last},  // the diagonal closing edge
  };
  for (const Case& k : cases) {
    const OutlineHit hit = hit_outline(group->entries(), k.x, k.y, k.t);
    EXPECT_EQ(hit.kind, k.kind) << k.x << "," << k.y;
    EXPECT_EQ(hit.entry, k.entry) << k.x << "," << k.y;
    EXPECT_EQ(hit.point, k.point) << k.x << "," << k.y;
  }
}

TEST_F(GroupsTest, TheHitTestPassesOverEntriesWithoutALookAndRepeatedPoints) {
  ListNode* group = new_group(*ctx);
  ListNode* list = group->entries();
  store().append_to_list(list, store().new_node(RecordKind::kReference));  // no payload
  group->payload = list;
  // Points that place onto one pixel (scale 1/10) make edges of length 0.
  ListNode* tiny = add_outline(group, {{{0, 0}, {1, 0}, {2, 1}, {40, 0}}}, 1, 10, 50, 50);
  const OutlinePoint* third = tiny->look()->polygon->first->first->next->next;
  const OutlineHit on_edge = hit_outline(group->entries(), 52, 50, 1);
  EXPECT_EQ(on_edge.kind, HitKind::kEdge);
  EXPECT_EQ(on_edge.point, third);
  EXPECT_EQ(hit_outline(group->entries(), 50, 50, 2).entry, tiny);
  EXPECT_FALSE(hit_outline(group->entries(), 50, 55, 2));
}

TEST_F(GroupsTest, TheHighlightFlipsEachPixelOnceAndComesOffExactly) {
  ListNode* group = new_group(*ctx);
  add_outline(group, {{{100, 100}, {140, 100}, {140, 140}}});
  Pixels& px = ctx->get<Pixels>();
  px.screen_image->locate(120, 120)[0] = 0x123456;
  std::vector<std::uint32_t> before;
  for (int y = 90; y < 150; ++y) {
    for (int x = 90; x < 150; ++x) before.push_back(pixel(x, y));
  }
  const auto same = [&] {
    std::size_t i = 0;
    for (int y = 90; y < 150; ++y) {
      for (int x = 90; x < 150; ++x) {
        if (pixel(x, y) != before[i++]) return false;
      }
    }
    return true;
  };
  OutlineDisplay& display = ctx->get<OutlineDisplay>();
  {
    OutlineHighlight highlight(*ctx);
    display.show_lines = true;
    highlight.show_list(group->entries());
    EXPECT_TRUE(highlight.drawn());
    EXPECT_EQ(pixel(120, 100), 0xFFFFFFu);  // a line pixel
    EXPECT_EQ(pixel(100, 100), 0xFFFFFFu);  // a corner, met by two lines, flipped once
    EXPECT_EQ(pixel(120, 120), 0x123456u ^ 0xFFFFFF);  // on the closing edge
    // The flags change while it is shown; it still comes off exactly.
    display.show_lines = false;
    display.show_points = true;
  }
  EXPECT_TRUE(same());
  {
    OutlineHighlight highlight(*ctx);
    highlight.show_list(group->entries());  // points only: discs, the first one larger
    const auto flipped_near = [&](int cx, int cy) {
      int n = 0;
      for (int y = cy - 4; y <= cy + 4; ++y) {
        for (int x = cx - 4; x <= cx + 4; ++x) n += pixel(x, y) == 0xFFFFFFu ? 1 : 0;
      }
      return n;
    };
    EXPECT_EQ(pixel(100, 100), 0xFFFFFFu);
    EXPECT_EQ(pixel(140, 140), 0xFFFFFFu);
    EXPECT_GT(flipped_near(100, 100), flipped_near(140, 140));
    EXPECT_EQ(pixel(120, 100), 0u);  // no lines
  }
  EXPECT_TRUE(same());
  display.show_points = false;
  // In playback nothing is drawn, and taking it off changes nothing.
  playing("", [&] {
    OutlineHighlight highlight(*ctx);
    highlight.show_list(group->entries());
    EXPECT_FALSE(highlight.drawn());
    highlight.erase();
  });
  EXPECT_TRUE(same());
}

TEST_F(GroupsTest, PickingAGroupTakesAPressOnAnOutlineOfTheGroupShown) {
  ListNode* first = new_group(*ctx);
  add_outline(first, {{{100, 100}, {200, 100}, {200, 200}}});
  ListNode* second = new_group(*ctx);
  add_outline(second, {{{300, 300}, {400, 300}, {400, 350}}});
  ListNode* picked = nullptr;
  // A press on the second group's outline while the first is shown shows
  // the second; the same press then picks it.
  playing(phit(-1, 0, 400, 320) + phit(-1, 0, 400, 320), [&] { picked = pick_group(*ctx, "Pick a group"); });
  EXPECT_EQ(picked, second);
  playing(phit(-1, 0, 150, 101), [&] { picked = pick_group(*ctx, "Pick a group"); });
  EXPECT_EQ(picked, first);
  playing(phit(-1, 0, 10, 10) + phit(7, 8), [&] { picked = pick_group(*ctx, "Pick a group"); });
  EXPECT_EQ(picked, nullptr);
  EXPECT_EQ(groups().count(), 2);
  delete_group(*ctx, first);
  EXPECT_EQ(groups().groups, second);
  EXPECT_EQ(second->previous, nullptr);
  delete_all_groups(*ctx);
  EXPECT_EQ(groups().groups, nullptr);
  EXPECT_EQ(store().live(), 0);
}

}  // namespace
}  // namespace pictra
