// The outline editor driven through its panels: the pen in the picture,
// presses on prompt lines, the escape, and played scripts.
#include "outline/editor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "outline/groups.hpp"
#include "outline/pgn.hpp"
#include "outline/render.hpp"
#include "shapes/tests/shapes_fixture.hpp"

namespace pictra {
namespace {

using Pts = std::vector<std::pair<int, int>>;

// Each outline's transform and points, to compare records.
struct Snapshot {
  std::vector<OutlineTransform> transforms;
  std::vector<std::vector<Pts>> points;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

class EditorTest : public testing::ShapesTest {
 public:
  void SetUp() override {
    ShapesTest::SetUp();
    register_tools(*ctx, kPolyTools);
  }
  // A new run on the same picture, the pen back in it.
  void new_run() {
    tablet->samples.clear();
    fresh_run();
    register_tools(*ctx, kPolyTools);
    escapes = 0;
  }
  RecordStore& store() { return ctx->get<RecordStore>(); }
  OutlineGroups& groups() { return ctx->get<OutlineGroups>(); }

  ListNode* add_outline(ListNode* group, const std::vector<Pts>& contours, OutlineTransform t = {}) {
    ListNode* entry = store().new_node(RecordKind::kEntryList);
    PolygonHeader& header = *entry->look()->polygon;
    set_transform(header, t);
    for (const Pts& pts : contours) {
      Contour* c = store().new_contour(header);
      for (const auto& [x, y] : pts) store().append_point(*c, x, y);
    }
    update_bounds(*entry->look());
    ListNode* list = group->entries();
    store().append_to_list(list, entry);
    group->payload = list;
    return entry;
  }
  // Two outlines: a square of 40 at (100, 100) and a triangle beside it,
  // both at the translation (100, 100).
  ListNode* two_outlines() {
    ListNode* g = new_group(*ctx);
    add_outline(g, {{{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}}}, {1, 1, 100, 100});
    add_outline(g, {{{200, 100}, {260, 100}, {200, 160}}}, {1, 1, 100, 100});
    return g;
  }
  static Snapshot snapshot(const ListNode* group) {
    Snapshot s;
    for (const ListNode* e = group->entries(); e != nullptr; e = e->next) {
      const PolygonHeader& h = *polygon_of(e);
      s.transforms.push_back(transform_of(h));
      std::vector<Pts> cs;
      for (const Contour* c = h.first; c != nullptr; c = c->next) {
        Pts pts;
        for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) pts.emplace_back(p->x, p->y);
        cs.push_back(pts);
      }
      s.points.push_back(cs);
    }
    return s;
  }
  // Runs the tool; a tool still waiting when the samples run out fails.
  void run_tool(ToolFn tool) {
    try {
      run(tool);
    } catch (const testing::SampleTablet::Dry&) {
      ADD_FAILURE() << "the tool waits for more presses:\n" << box();
    }
    tablet->samples.clear();
  }
  void pick_the_group() {
    hover(10, 10);
    press(120, 100);  // the square's bottom edge
  }
  static std::string phit(int region, int item, int x = 0, int y = 0) {
    return "\n*phit " + std::to_string(region) + " " + std::to_string(item) + " 0 0 " + std::to_string(x) + " " +
           std::to_string(y) + " 31 ";
  }
  // Plays the tags while `body` runs.
  template <class F>
  void playing(const std::string& tags, F body) {
    h.write_data_file("p.anm", tags);
    start_playback(*ctx, h.platform().dos.open("p.anm", platform::OpenMode::kRead), "p.anm");
    body();
    close_script(*ctx);
  }
};

TEST_F(EditorTest, MoveAllMovesOutlinesOfDifferentTranslationsByOneOffset) {
  // As a vector file leaves them: each outline with its own translation.
  ListNode* g = new_group(*ctx);
  ListNode* a = add_outline(g, {{{0, 0}, {40, 0}, {40, 40}}}, {1, 1, 100, 100});
  ListNode* b = add_outline(g, {{{0, 0}, {30, 0}, {0, 30}}}, {1, 1, 300, 200});
  fill_random(7);
  const std::vector<std::uint32_t> before = picture();
  pick_the_group();
  press(250, 50);  // on nothing: every outline is dragged
  hover(255, 48);
  press(260, 45);
  prompt_press(8);
  bool shown = false;  // the outlines are highlighted meanwhile
  watch = [&] { shown = shown || picture() != before; };
  run_tool(oldshap);
  watch = nullptr;
  EXPECT_TRUE(shown);
  EXPECT_EQ(escapes, 0);
  const PolygonHeader& ha = *polygon_of(a);
  const PolygonHeader& hb = *polygon_of(b);
  EXPECT_EQ(placed_point(ha, 40, 0), (Point{150, 95}));
  EXPECT_EQ(placed_point(hb, hb.first->first->x, hb.first->first->y), (Point{310, 195}));
  EXPECT_EQ(transform_of(ha), transform_of(hb)) << "the list shares the first outline's transform";
  EXPECT_EQ(a->look()->reference_x, 110);
  EXPECT_EQ(b->look()->reference_y, 95);
  EXPECT_TRUE(picture() == before) << "editing leaves the picture as it was";
  EXPECT_EQ(groups().current, nullptr);
}

TEST_F(EditorTest, APressOnTheOnlyContourMovesTheTranslationOnly) {
  ListNode* g = new_group(*ctx);
  ListNode* a = add_outline(g, {{{0, 0}, {40, 0}, {40, 40}}}, {1, 1, 100, 100});
  pick_the_group();
  press(140, 100);  // the square's corner: its only contour
  press(150, 90);
  prompt_press(8);
  run_tool(oldshap);
  EXPECT_EQ(transform_of(*polygon_of(a)), (OutlineTransform{1, 1, 110, 90}));
  EXPECT_EQ(snapshot(g).points[0], (std::vector<Pts>{{{0, 0}, {40, 0}, {40, 40}}}));
}

TEST_F(EditorTest, APressInsideAnOutlineMovesItsPointsAndAContourMovesAlone) {
  ListNode* g = two_outlines();
  pick_the_group();
  press(120, 120);  // inside the square, on no line: that outline
  press(125, 110);
  press(300, 200);  // on the triangle's corner: that contour
  press(300, 210);
  prompt_press(8);
  run_tool(oldshap);
  const Snapshot s = snapshot(g);
  EXPECT_EQ(s.transforms[0], (OutlineTransform{1, 1, 100, 100}));
  EXPECT_EQ(s.points[0], (std::vector<Pts>{{{5, -10}, {45, -10}, {45, 30}, {5, 30}, {5, -10}}}));
  EXPECT_EQ(s.points[1], (std::vector<Pts>{{{200, 110}, {260, 110}, {200, 170}}}));
}

// Every panel, left by its lines or by an escape, leaves the picture as it
// was; an escape keeps the group.
TEST_F(EditorTest, ThePictureIsUnchangedByEveryPanelAndItsEscape) {
  struct Case {
    const char* what;
    std::function<void(EditorTest&)> presses;
    bool escaped;
  };
  auto esc = [](EditorTest& t) { t.abort_at(400, 400); };
  const Case cases[] = {
      {"main panel", [&](EditorTest& t) { esc(t); }, true},
      {"a drag", [&](EditorTest& t) { t.press(250, 50); t.hover(270, 70); esc(t); }, true},
      {"edit panel", [&](EditorTest& t) { t.prompt_press(5); esc(t); }, true},
      {"edit panel, back", [&](EditorTest& t) { t.prompt_press(5); t.prompt_press(7); t.prompt_press(7); t.prompt_press(8); }, false},
      {"look panel", [&](EditorTest& t) { t.prompt_press(4); esc(t); }, true},
      {"modify all", [&](EditorTest& t) { t.prompt_press(4); t.prompt_press(4); t.prompt_press(1); esc(t); }, true},
      {"modify all, left", [&](EditorTest& t) { t.prompt_press(4); t.prompt_press(4); t.prompt_press(8); }, false},
      {"selection", [&](EditorTest& t) { t.prompt_press(5); t.prompt_press(1); t.press(120, 100); esc(t); }, true},
      {"centre", [&](EditorTest& t) { t.prompt_press(5); t.prompt_press(2); t.prompt_press(7); esc(t); }, true},
      {"scale entry", [&](EditorTest& t) { t.prompt_press(5); t.prompt_press(1); t.prompt_press(7); t.press(200, 200); t.hover(300, 200); t.hover(350, 200); esc(t); }, true},
      {"fewer points", [&](EditorTest& t) { t.prompt_press(5); t.prompt_press(3); esc(t); }, true},
      {"bend", [&](EditorTest& t) { t.prompt_press(5); t.prompt_press(4); t.press(140, 100); t.press(140, 140); t.hover(150, 120); esc(t); }, true},
      {"point drag", [&](EditorTest& t) { t.prompt_press(5); t.prompt_press(5); t.press(140, 140); t.hover(160, 170); esc(t); }, true},
      {"point panel, left", [&](EditorTest& t) { t.prompt_press(5); t.prompt_press(5); t.prompt_press(8); t.prompt_press(8); }, false},
      {"join preview", [&](EditorTest& t) { t.prompt_press(5); t.prompt_press(6); t.prompt_press(5); t.press(120, 100); t.press(300, 200); esc(t); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_run();
    ListNode* g = two_outlines();
    fill_random(11);
    const std::vector<std::uint32_t> before = picture();
    const Snapshot records = snapshot(g);
    pick_the_group();
    c.presses(*this);
    if (!c.escaped) prompt_press(8);
    run_tool(oldshap);
    tablet->samples.clear();
    EXPECT_EQ(escapes, c.escaped ? 1 : 0);
    EXPECT_TRUE(picture() == before);
    ASSERT_EQ(groups().count(), 1);
    EXPECT_EQ(snapshot(groups().groups), records);
  }
}

// An escape during the number entry of a scale, a stretch or a rotation
// puts the records back as they were before it.
TEST_F(EditorTest, CancellingANumberEntryLeavesTheRecords) {
  struct Case {
    const char* what;
    std::function<void(EditorTest&)> choose;
  };
  const Case cases[] = {
      {"scale", [](EditorTest& t) { t.prompt_press(1); t.prompt_press(7); t.press(200, 200); }},
      {"stretch", [](EditorTest& t) { t.prompt_press(1); t.prompt_press(7); t.prompt_press_at(4, 22); t.press(200, 200); }},
      {"rotate", [](EditorTest& t) { t.prompt_press(2); t.prompt_press(7); t.press(200, 200); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_run();
    ListNode* g = two_outlines();
    const Snapshot before = snapshot(g);
    pick_the_group();
    prompt_press(5);
    c.choose(*this);
    hover(300, 200);
    hover(420, 200);
    abort_at(420, 200);
    run_tool(oldshap);
    tablet->samples.clear();
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(snapshot(groups().groups), before);
  }
}

TEST_F(EditorTest, ARotationAndAStretchAreApplied) {
  ListNode* g = new_group(*ctx);
  add_outline(g, {{{0, 0}, {40, 0}, {40, 20}}}, {1, 1, 100, 100});
  // Turn by 180 about (100, 100), then stretch by -1000 across about x = 100:
  // the two mirror each other back on x.
  playing(phit(-1, 0, 120, 100) + phit(7, 5) + phit(7, 2) + phit(7, 7) + phit(-1, 0, 100, 100) + "\n*nr 180 " +
              phit(7, 1) + phit(7, 7) + phit(7, 4, 140, 0) + phit(-1, 0, 100, 100) + "\n*nr -1000 " + phit(7, 8) +
              phit(7, 8),
          [&] { run_tool(oldshap); });
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(snapshot(g).points[0], (std::vector<Pts>{{{0, 0}, {40, 0}, {40, -20}}}));
}

TEST_F(EditorTest, LeavingModifyAllUnchangedChangesNoOutline) {
  ListNode* g = two_outlines();
  polygon_of(g->entries())->pcolor = 0x123456;
  g->entries()->look()->flags = look_flag::kInterior | look_flag::kShadow;
  auto looks = [&] {
    std::vector<std::array<std::uint8_t, kLookBytes>> out;
    for (const ListNode* e = g->entries(); e != nullptr; e = e->next) {
      LookRecord look = *e->look();
      look.reference_x = look.reference_y = 0;  // the end of the edit sets them
      out.push_back(look_bytes(look));
    }
    return out;
  };
  const auto before = looks();
  playing(phit(-1, 0, 120, 100) + phit(7, 4) + phit(7, 4) + phit(7, 8) + phit(7, 8), [&] { run_tool(oldshap); });
  EXPECT_EQ(looks(), before);
  EXPECT_EQ(polygon_of(g->entries())->pcolor, 0x123456u);
  // One choice changed: every outline takes it, nothing else.
  playing(phit(-1, 0, 120, 100) + phit(7, 4) + phit(7, 4) + phit(7, 1) + phit(7, 1) + phit(7, 8) + phit(7, 8),
          [&] { run_tool(oldshap); });
  for (const ListNode* e = g->entries(); e != nullptr; e = e->next) EXPECT_EQ(e->look()->outline_mode, 1);
  EXPECT_EQ(g->entries()->look()->flags, look_flag::kInterior | look_flag::kShadow);
}

TEST_F(EditorTest, APlaybackEndingInsideTheEditorLeavesNoTrace) {
  two_outlines();
  fill_random(5);
  const std::vector<std::uint32_t> before = picture();
  // The script ends while the main panel waits, after a move.
  for (int i = 0; i < 5; ++i) hover(5, 5);  // read while the presses wait for the pen's release
  press(5, 5);  // the script error's message waits for a press
  play("\noldshap -1 -1 " + phit(-1, 0, 120, 100) + phit(-1, 0, 250, 50) + phit(-1, 0, 260, 60));
  EXPECT_TRUE(picture() == before);
  EXPECT_EQ(groups().current, nullptr);
  EXPECT_EQ(polygon_of(groups().groups->entries())->xlatex, 110);
}

TEST_F(EditorTest, JoiningGroupsMovesTheEntriesAndRemovesTheEmptiedGroup) {
  ListNode* first = new_group(*ctx);
  add_outline(first, {{{0, 0}, {40, 0}, {40, 40}}}, {1, 1, 100, 100});
  ListNode* second = new_group(*ctx);
  ListNode* moved = add_outline(second, {{{0, 0}, {300, 0}, {300, 300}}}, {100, 1000, 300, 300});
  press(5, 5);  // each message waits for a press
  playing(phit(7, 8), [&] { run_tool(joingrp); });
  EXPECT_NE(box().find("No group was picked"), std::string::npos);
  press(5, 5);
  playing(phit(-1, 0, 120, 100) + phit(-1, 0, 120, 100), [&] { run_tool(joingrp); });
  EXPECT_NE(box().find("same group twice"), std::string::npos);
  EXPECT_EQ(groups().count(), 2);
  // The second pick shows the first group, then the second.
  playing(phit(-1, 0, 120, 100) + phit(-1, 0, 315, 300) + phit(-1, 0, 315, 300) + phit(7, 8), [&] { run_tool(joingrp); });
  ASSERT_EQ(groups().count(), 1);
  EXPECT_EQ(groups().groups, first);
  EXPECT_EQ(first->entries()->next, moved);
  EXPECT_EQ(transform_of(*polygon_of(moved)), (OutlineTransform{1, 1, 100, 100})) << "converted to the first's";
}

TEST_F(EditorTest, CopyingAGroupLeavesNothingBehindWhenMemoryRunsOut) {
  ListNode* source = two_outlines();
  const std::string tags = phit(-1, 0, 120, 100) + phit(-1, 0, 170, 120) + phit(7, 8);
  const long live = store().live();
  for (long k = 1;; ++k) {
    SCOPED_TRACE(k);
    store().fail_at(k);
    press(5, 5);  // "~sysmem" waits for a press
    playing(tags, [&] { run_tool(copygrp); });
    store().fail_at(0);
    if (groups().count() == 1) {
      EXPECT_EQ(store().live(), live);
      EXPECT_NE(box().find("Not enough memory"), std::string::npos);
      continue;
    }
    // It went through: the copy was dragged by (50, 0) from the middle of
    // the first outline's box (120, 120).
    ASSERT_EQ(groups().count(), 2);
    const ListNode* copy = groups().groups->next;
    EXPECT_EQ(polygon_of(copy->entries())->xlatex, 150);
    EXPECT_EQ(polygon_of(copy->entries())->xlatey, 100);
    EXPECT_EQ(snapshot(copy).points, snapshot(source).points);
    EXPECT_GT(k, 5);
    break;
  }
}

TEST_F(EditorTest, UnfoldPaintsThePartOfThePathAskedFor) {
  ListNode* g = new_group(*ctx);
  ListNode* e = add_outline(g, {{{100, 100}, {300, 100}}});
  e->look()->flags = 0;
  e->look()->outline_mode = 1;
  e->look()->aliasing = 0;
  e->look()->outline_colour = 0xFF0000;
  // A played unfold takes its groups from the outline file the recording
  // named.
  const std::vector<std::uint8_t> file = write_pgn(groups().groups, PgnFrame{});
  h.write_data_file("U.PGN", std::string(file.begin(), file.end()));
  // Head at half the group's length, the trail the whole: the first half.
  playing(" *halotogl 1 *f U.PGN " + phit(-1, 0, 150, 100) + phit(7, 4) + "\n*nr 500 " + phit(7, 2) + phit(7, 8),
          [&] { run_tool(unfold); });
  EXPECT_EQ(escapes, 0);
  g = groups().groups;
  Pixels& px = ctx->get<Pixels>();
  EXPECT_EQ(px.get_pixel(110, 100) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px.get_pixel(195, 100) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px.get_pixel(210, 100) & 0xFFFFFF, 0u);
  EXPECT_EQ(px.get_pixel(290, 100) & 0xFFFFFF, 0u);
  EXPECT_EQ(snapshot(g).points[0], (std::vector<Pts>{{{100, 100}, {300, 100}}})) << "the contours come back";
}

TEST_F(EditorTest, ThePointPanelInsertsDeletesAndClosesByDragging) {
  ListNode* g = new_group(*ctx);
  add_outline(g, {{{0, 0}, {100, 0}, {100, 100}}}, {1, 1, 100, 100});
  add_outline(g, {{{300, 300}, {310, 300}}}, {1, 1, 0, 0});
  playing(phit(-1, 0, 150, 100) + phit(7, 5) + phit(7, 5) +
              phit(-1, 0, 150, 100) + phit(-1, 0, 150, 80) +            // a point inserted on the edge, dragged
              phit(-1, 0, 200, 100) + "\n*back " + phit(-1, 0, 5, 5) +  // a point deleted
              phit(-1, 0, 200, 200) + phit(-1, 0, 101, 98) +            // the last dropped on the first
              phit(7, 8) + phit(7, 8) + phit(7, 8),
          [&] { run_tool(oldshap); });
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(snapshot(g).points[0], (std::vector<Pts>{{{0, 0}, {50, -20}, {0, 0}}}));
}

TEST_F(EditorTest, CutAndJoinThroughTheirPanel) {
  ListNode* g = new_group(*ctx);
  const Pts line = {{0, 0}, {100, 0}, {200, 0}, {300, 0}};
  add_outline(g, {line}, {1, 1, 100, 100});
  add_outline(g, {{{0, 300}, {10, 300}}}, {1, 1, 0, 0});
  // Cut at the inner point (100, 0).
  playing(phit(-1, 0, 150, 100) + phit(7, 5) + phit(7, 6) + phit(7, 3) + phit(-1, 0, 250, 100) +
              phit(-1, 0, 200, 100) + phit(7, 8) + phit(7, 8) + phit(7, 8),
          [&] { run_tool(oldshap); });
  EXPECT_EQ(snapshot(g).points[0], (std::vector<Pts>{{{0, 0}, {100, 0}}, {{100, 0}, {200, 0}, {300, 0}}}));
  // Join the second part after the first's last point: the junction's
  // repeated point goes.
  playing(phit(-1, 0, 150, 100) + phit(7, 5) + phit(7, 6) + phit(7, 5) + phit(-1, 0, 350, 100) +
              phit(-1, 0, 200, 100) + phit(-1, 0, 5, 5) + phit(7, 8) + phit(7, 8) + phit(7, 8),
          [&] { run_tool(oldshap); });
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(snapshot(g).points[0], std::vector<Pts>{line});
}

TEST_F(EditorTest, TheCurvePanelBendsTheSidePressed) {
  ListNode* g = new_group(*ctx);
  add_outline(g, {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}, {1, 1, 100, 100});
  // From (100, 0) to (100, 100), the side of the edge between them, pulled
  // out to the right.
  playing(phit(-1, 0, 150, 100) + phit(7, 5) + phit(7, 4) + phit(-1, 0, 200, 100) + phit(-1, 0, 200, 200) +
              phit(-1, 0, 200, 150) + phit(-1, 0, 240, 150) + phit(7, 7) + phit(7, 8) + phit(7, 8),
          [&] { run_tool(oldshap); });
  EXPECT_EQ(escapes, 0);
  const Pts bent = snapshot(g).points[0][0];
  ASSERT_GT(bent.size(), 6u);
  EXPECT_EQ((Pts{bent[0], bent[1]}), (Pts{{0, 0}, {100, 0}}));
  EXPECT_EQ((Pts{bent[bent.size() - 2], bent.back()}), (Pts{{100, 100}, {0, 100}}));
  int widest = 0;
  for (const auto& p : bent) widest = std::max(widest, p.first);
  EXPECT_GE(widest, 125);
}

TEST_F(EditorTest, TheContourCopyAppendsAReceivingOutlineAndDragsTheCopy) {
  ListNode* g = two_outlines();
  groups().current = g;
  ListNode* receiving = nullptr;
  playing(phit(-1, 0, 120, 100) + phit(-1, 0, 130, 110) + phit(7, 8), [&] { contour_copy(*ctx, receiving); });
  groups().current = nullptr;
  ASSERT_NE(receiving, nullptr);
  EXPECT_EQ(g->entries()->next->next, receiving);
  const PolygonHeader& h = *polygon_of(receiving);
  EXPECT_EQ(transform_of(h), (OutlineTransform{100, 1000, 100, 100}));
  EXPECT_EQ(snapshot(g).points[2],
            (std::vector<Pts>{{{100, 100}, {500, 100}, {500, 500}, {100, 500}, {100, 100}}}));
}

TEST_F(EditorTest, StartPointDirectionAndAScaleOfPickedContours) {
  ListNode* g = new_group(*ctx);
  add_outline(g, {{{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}}, {{100, 0}, {140, 0}, {100, 40}}}, {1, 1, 100, 100});
  add_outline(g, {{{300, 300}, {340, 300}, {300, 340}}});
  playing(phit(-1, 0, 120, 100) + phit(7, 5) + phit(7, 5) +                  // the point panel
              phit(7, 5) + phit(-1, 0, 140, 140) + phit(-1, 0, 140, 140) +   // start at (40, 40)
              phit(7, 6) + phit(-1, 0, 240, 100) + phit(-1, 0, 240, 100) +   // the triangle turned round
              phit(7, 8) + phit(7, 8) + phit(7, 8),
          [&] { run_tool(oldshap); });
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(snapshot(g).points[0], (std::vector<Pts>{{{40, 40}, {0, 40}, {0, 0}, {40, 0}, {40, 40}},
                                                      {{100, 40}, {140, 0}, {100, 0}}}));
  // Contours of one outline only: a contour of the other outline is
  // refused; the picked one is halved about (100, 100).
  for (int i = 0; i < 12; ++i) hover(5, 5);  // read while presses wait for the pen's release
  press(5, 5);                                // "~plyeds" waits for a press
  playing(phit(-1, 0, 120, 100) + phit(7, 5) + phit(7, 1) + phit(7, 0) + phit(-1, 0, 120, 140) +
              phit(-1, 0, 320, 300) + phit(7, 5) + phit(-1, 0, 100, 100) + "\n*nr 5000 " + phit(7, 8) + phit(7, 8) +
              phit(7, 8),
          [&] { run_tool(oldshap); });
  EXPECT_EQ(escapes, 0);
  const Snapshot after = snapshot(g);
  const PolygonHeader& a = *polygon_of(g->entries());
  std::vector<Point> square;
  for (const auto& [x, y] : after.points[0][0]) square.push_back(placed_point(a, x, y));
  EXPECT_EQ(square, (std::vector<Point>{{120, 120}, {100, 120}, {100, 100}, {120, 100}, {120, 120}}));
  EXPECT_EQ(after.points[0][1], (Pts{{100, 40}, {140, 0}, {100, 0}}));
}

TEST_F(EditorTest, TheEditPanelRunsOnAListOfNoGroup) {
  ListNode* g = two_outlines();
  ListNode* list = g->entries();
  g->payload = nullptr;
  delete_group(*ctx, g);
  // Thin the list out and come back.
  playing(phit(7, 3) + phit(7, 4) + phit(7, 8) + phit(7, 8), [&] { edit_outline_list(*ctx, list); });
  EXPECT_EQ(groups().current, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(point_count(*polygon_of(list)->first), 3u) << "the square's points thinned, still closed";
  store().free_list(list, RecordKind::kEntryList, true);
}

// Loading a fixture, moving, turning by 90 degrees about the centre,
// stretching, thinning out and painting, recorded; the script played in a
// fresh run gives the same picture and the same outline file.
TEST_F(EditorTest, ARecordedEditPlaysBackToTheSamePictureAndFile) {
  {
    ListNode* g = new_group(*ctx);
    ListNode* a = add_outline(g, {{{0, 0}, {400, 0}, {410, 5}, {420, 10}, {400, 400}, {0, 400}, {0, 0}}},
                              {100, 1000, 150, 150});
    a->look()->outline_mode = 1;
    a->look()->outline_colour = 0x00FF00;
    polygon_of(a)->pcolor = 0x2040C0;
    add_outline(g, {{{100, 100}, {300, 100}, {200, 250}}}, {100, 1000, 150, 150});
    const std::vector<std::uint8_t> file = write_pgn(groups().groups, PgnFrame{});
    h.write_data_file("FIX.PGN", std::string(file.begin(), file.end()));
  }
  const std::string load = "\nldplyh -1 -1 \n*f FIX.PGN ";
  new_run();
  register_tools(*ctx, kPolyTools);
  fill_random(3);
  const std::vector<std::uint32_t> start = picture();
  play(load);
  ASSERT_EQ(groups().count(), 1);
  pick_the_group();  // hover, then the square's bottom edge at (170, 150)
  tablet->samples.pop_back();
  tablet->samples.pop_back();
  tablet->samples.pop_back();
  queued -= 3;
  press(170, 150);
  press(300, 300);  // move all by (10, 5)
  press(310, 305);
  prompt_press(5);  // edit
  prompt_press(2);  // turn
  prompt_press(7);  // all outlines
  press(200, 200);  // about (200, 200)
  type_next("90\r");
  prompt_press(1);  // scale
  prompt_press(7);
  prompt_press_at(4, 22);  // across
  press(200, 200);
  type_next("1500\r");
  prompt_press(3);  // fewer points
  prompt_press(4);  // all
  prompt_press(8);
  prompt_press(8);  // back to the main panel
  prompt_press(3);  // paint
  prompt_press(8);
  const std::string script = load + record_run("oldshap", oldshap);
  tablet->samples.clear();
  EXPECT_EQ(escapes, 0);
  EXPECT_NE(script.find("*nr 90"), std::string::npos) << script;
  const std::vector<std::uint32_t> painted = picture();
  const std::vector<std::uint8_t> edited = write_pgn(groups().groups, PgnFrame{});
  // The edit changed the outlines and painted them.
  EXPECT_FALSE(painted == start);
  ListNode* first = groups().groups->entries();
  EXPECT_LT(point_count(*polygon_of(first)->first), 7u) << "fewer points";

  new_run();
  fill_random(3);
  play(script);
  EXPECT_EQ(escapes, 0);
  EXPECT_TRUE(picture() == painted);
  EXPECT_EQ(write_pgn(groups().groups, PgnFrame{}), edited);
}

}  // namespace
}  // namespace pictra
