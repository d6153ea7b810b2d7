// The shape dialogue through `newshap` and the editor's line 6, and the
// region dialogue's edit line: traced, drawn and figure contours, the
// options and delete panels, single points, and the picture left alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/arith.hpp"
#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "display/pixels.hpp"
#include "outline/editor.hpp"
#include "outline/groups.hpp"
#include "outline/halo.hpp"
#include "outline/halo_tools.hpp"
#include "shapes/entry.hpp"
#include "shapes/tests/shapes_fixture.hpp"

namespace pictra::testing {
namespace {

using Pts = std::vector<std::pair<int, int>>;

class ShapeDialogue : public ShapesTest {
 public:
  void SetUp() override {
    ShapesTest::SetUp();
    register_tools(*ctx, kPolyTools);
  }
  OutlineGroups& groups() { return ctx->get<OutlineGroups>(); }
  void trace_mode() { prompt_press_at(4, 12); }
  void shape_mode() { prompt_press_at(4, 30); }
  void rectangle(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    Pixels& px = ctx->get<Pixels>();
    px.pipeline().set_write_colour(colour);
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) px.put_pixel(x, y);
    }
  }
  // Runs the tool; a tool still waiting when the samples run out fails.
  void run_tool(ToolFn tool) {
    try {
      run(tool);
    } catch (const SampleTablet::Dry&) {
      ADD_FAILURE() << "the tool waits for more presses:\n" << box();
    }
    tablet->samples.clear();
  }
  // Every contour of the group's outlines, in outline units.
  static std::vector<Pts> contours(const ListNode* group) {
    std::vector<Pts> out;
    for (const ListNode* e = group->entries(); e != nullptr; e = e->next) {
      for (const Contour* c = polygon_of(e)->first; c != nullptr; c = c->next) {
        Pts pts;
        for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) pts.emplace_back(p->x, p->y);
        out.push_back(pts);
      }
    }
    return out;
  }
  static int outline_count(const ListNode* group) {
    int n = 0;
    for (const ListNode* e = group->entries(); e != nullptr; e = e->next) ++n;
    return n;
  }
};

const Pts kRectangle = {{1000, 1000}, {1090, 1000}, {1090, 1050}, {1000, 1050}, {1000, 1000}};

TEST_F(ShapeDialogue, ATracedRectangleOpensTheEditorAndLeavesThePicture) {
  fill_random(5);
  rectangle(100, 100, 109, 105, 0x00FF0000);
  const std::vector<std::uint32_t> before = picture();
  trace_mode();
  press(104, 103);
  prompt_press(8);  // the dialogue is done: the main panel
  bool editor_shown = false;
  watch = [&] { editor_shown |= box().find("Paint") != std::string::npos; };
  prompt_press(8);  // the main panel ends
  run_tool(newshap);
  EXPECT_EQ(escapes, 0);
  EXPECT_TRUE(editor_shown) << "the main panel opened";
  ASSERT_EQ(groups().count(), 1);
  const ListNode* g = groups().groups;
  EXPECT_EQ(contours(g), (std::vector<Pts>{kRectangle}));
  const PolygonHeader& h = *polygon_of(g->entries());
  EXPECT_EQ(transform_of(h), (OutlineTransform{100, 1000, 0, 0}));
  EXPECT_TRUE(picture() == before) << "the dialogue and the editor only highlight";
  EXPECT_EQ(groups().current, nullptr);
}

TEST_F(ShapeDialogue, AFreehandPressWithoutMovingMakesNoContourAndNoGroup) {
  prompt_press_at(4, 20);  // freehand
  press(50, 50);
  prompt_press(8);  // done: nothing was made, so no editor
  run_tool(newshap);
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(groups().count(), 0);
}

TEST_F(ShapeDialogue, AFreehandContourIsClosed) {
  prompt_press_at(4, 20);
  hover(60, 60);
  at(3, 60, 60);
  at(3, 80, 60);
  at(3, 80, 90);
  hover(80, 90);
  prompt_press(8);
  prompt_press(8);
  run_tool(newshap);
  ASSERT_EQ(groups().count(), 1);
  EXPECT_EQ(contours(groups().groups), (std::vector<Pts>{{{600, 600}, {800, 600}, {800, 900}, {600, 600}}}));
}

// A single pixel traced gives a contour of one point: "~plyhw" asks, a
// press on a prompt line drops it (and the new outline made for it), a
// press in the picture keeps it.
TEST_F(ShapeDialogue, ASinglePointAsksWhetherToKeepIt) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "dropped");
    fresh_run();
    register_tools(*ctx, kPolyTools);
    rectangle(100, 100, 109, 105, 0x00FF0000);
    rectangle(200, 200, 200, 200, 0x0000FF00);
    trace_mode();
    press(104, 103);
    prompt_press(6);  // the point would start a new outline
    press(200, 200);
    bool asked = false;
    watch = [&] { asked |= box().find("single point") != std::string::npos; };
    if (keep) {
      press(300, 300);
    } else {
      prompt_press(3);
    }
    prompt_press(8);
    prompt_press(8);  // the main panel
    run_tool(newshap);
    watch = nullptr;
    EXPECT_EQ(escapes, 0);
    EXPECT_TRUE(asked);
    ASSERT_EQ(groups().count(), 1);
    EXPECT_EQ(outline_count(groups().groups), keep ? 2 : 1);
    if (keep) {
      EXPECT_EQ(contours(groups().groups), (std::vector<Pts>{kRectangle, {{2000, 2000}}}));
    } else {
      EXPECT_EQ(contours(groups().groups), (std::vector<Pts>{kRectangle}));
    }
  }
}

TEST_F(ShapeDialogue, TheOptionsSeekRightAndTraceUp) {
  rectangle(100, 100, 109, 105, 0x00FF0000);
  trace_mode();
  prompt_press(3);  // the options
  prompt_press(2);  // seek right
  prompt_press(4);  // trace up
  prompt_press(8);  // close
  press(104, 103);
  prompt_press(8);
  prompt_press(8);
  run_tool(newshap);
  const HaloState& state = ctx->get<HaloState>();
  EXPECT_EQ(state.seek, Seek::kRight);
  EXPECT_EQ(state.direction, TraceDirection::kUp);
  ASSERT_EQ(groups().count(), 1);
  const std::vector<Pts> got = contours(groups().groups);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].size(), 5u);
  // Found on the right edge and followed upwards: the first corner kept is
  // the top right one, and the contour goes on to the left (seeking left
  // and tracing down it starts at the bottom left, going right).
  EXPECT_EQ(got[0][0], (std::pair<int, int>{1090, 1050}));
  EXPECT_EQ(got[0][1], (std::pair<int, int>{1000, 1050}));
}

TEST_F(ShapeDialogue, ANewOutlineTakesTheNextContoursAndFiguresAreAdded) {
  ShapeState& shapes = ctx->get<ShapeState>();
  shapes.last_box = BoxFigure{10, 20, 40, 60, 25, 40};
  shapes.last_circle = CircleFigure{200, 200, 40};
  shape_mode();
  prompt_press_at(1, 5);   // the last box
  prompt_press(6);         // a new outline
  prompt_press_at(1, 12);  // the last circle
  prompt_press(8);
  prompt_press(8);
  run_tool(newshap);
  ASSERT_EQ(groups().count(), 1);
  const ListNode* g = groups().groups;
  ASSERT_EQ(outline_count(g), 2);
  const std::vector<Pts> got = contours(g);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (Pts{{100, 200}, {400, 200}, {400, 600}, {100, 600}, {100, 200}}));
  // The full turn is closed: 2 (r / 8 + 16) points and the first again.
  EXPECT_EQ(got[1].size(), 2u * (40 / 8 + 16) + 1);
  EXPECT_EQ(got[1].front(), got[1].back());
}

TEST_F(ShapeDialogue, TheDeletePanelDeletesContoursAndOutlines) {
  rectangle(100, 100, 109, 105, 0x00FF0000);
  rectangle(200, 100, 209, 105, 0x0000FF00);
  rectangle(300, 100, 309, 105, 0x000000FF);
  trace_mode();
  press(104, 103);
  press(204, 103);  // both in the first outline
  prompt_press(6);
  press(304, 103);  // the second outline
  prompt_press(7);  // delete contours
  press(100, 102);  // pick the first rectangle's left edge
  press(400, 300);  // and delete it
  press(200, 102);  // the second rectangle, the outline's last contour
  press(400, 300);
  prompt_press(4);  // "~plyhh": keep the outline
  prompt_press(0);  // delete outlines
  press(300, 102);  // pick the third rectangle's outline
  press(400, 300);  // delete it
  prompt_press(8);
  prompt_press(8);  // the dialogue is done; no contour is left, so no editor
  run_tool(newshap);
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(groups().count(), 0) << "no outline has a contour: the group goes";
}

TEST_F(ShapeDialogue, AnEmptiedOutlineIsRemovedOnRequest) {
  rectangle(100, 100, 109, 105, 0x00FF0000);
  rectangle(300, 100, 309, 105, 0x000000FF);
  trace_mode();
  press(104, 103);
  prompt_press(6);
  press(304, 103);
  prompt_press(7);
  press(100, 102);
  press(400, 300);
  prompt_press(2);  // "~plyhh": remove the outline
  prompt_press(8);
  prompt_press(8);
  prompt_press(8);  // the main panel
  run_tool(newshap);
  ASSERT_EQ(groups().count(), 1);
  EXPECT_EQ(outline_count(groups().groups), 1);
  EXPECT_EQ(contours(groups().groups), (std::vector<Pts>{{{3000, 1000}, {3090, 1000}, {3090, 1050}, {3000, 1050}, {3000, 1000}}}));
}

// An escape anywhere in the dialogue leaves the picture as it was; the
// group stays when an outline has a contour, as when an edit is escaped.
TEST_F(ShapeDialogue, AnEscapeLeavesThePictureAndOnlyAGroupWithAContour) {
  struct Case {
    const char* what;
    std::function<void(ShapeDialogue&)> presses;
    int groups_left;
  };
  auto esc = [](ShapeDialogue& t) { t.abort_at(400, 400); };
  const Case cases[] = {
      {"nothing traced", [&](ShapeDialogue& t) { esc(t); }, 0},
      {"traced", [&](ShapeDialogue& t) { t.press(104, 103); esc(t); }, 1},
      {"options", [&](ShapeDialogue& t) { t.prompt_press(3); esc(t); }, 0},
      {"delete pick", [&](ShapeDialogue& t) { t.press(104, 103); t.prompt_press(7); t.press(100, 102); esc(t); }, 1},
      {"freehand", [&](ShapeDialogue& t) {
         t.prompt_press_at(4, 20);
         t.hover(60, 60);
         t.at(3, 60, 60);
         t.at(3, 90, 60);
         t.at(3, 90, 90);
         t.abort_at(90, 90);
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_run();
    register_tools(*ctx, kPolyTools);
    escapes = 0;
    fill_random(7);
    rectangle(100, 100, 109, 105, 0x00FF0000);
    const std::vector<std::uint32_t> before = picture();
    trace_mode();
    c.presses(*this);
    run_tool(newshap);
    EXPECT_EQ(escapes, 1);
    EXPECT_TRUE(picture() == before);
    EXPECT_EQ(groups().count(), c.groups_left);
    EXPECT_EQ(groups().current, nullptr);
  }
}

// Line 6 of the main panel runs the dialogue again on the list; what it
// adds takes the first outline's scale and translation and keeps its
// place on the picture.
TEST_F(ShapeDialogue, TheEditorsLineSixTracesMoreIntoTheList) {
  rectangle(100, 100, 109, 105, 0x00FF0000);
  ListNode* g = new_group(*ctx);
  RecordStore& store = ctx->get<RecordStore>();
  ListNode* e = store.new_node(RecordKind::kEntryList);
  set_transform(*polygon_of(e), {1, 1, 50, 40});
  Contour* c = store.new_contour(*polygon_of(e));
  for (auto [x, y] : Pts{{0, 0}, {20, 0}, {20, 20}, {0, 0}}) store.append_point(*c, x, y);
  update_bounds(*e->look());
  ListNode* list = nullptr;
  store.append_to_list(list, e);
  g->payload = list;
  hover(60, 50);
  press(60, 40);  // pick the group on its edge
  prompt_press(6);  // trace more
  trace_mode();
  press(104, 103);
  prompt_press(8);
  prompt_press(8);
  run_tool(oldshap);
  EXPECT_EQ(escapes, 0);
  ASSERT_EQ(outline_count(g), 2);
  const PolygonHeader& added = *polygon_of(g->entries()->next);
  EXPECT_EQ(transform_of(added), (OutlineTransform{1, 1, 50, 40}));
  EXPECT_EQ(contours(g)[1], (Pts{{50, 60}, {59, 60}, {59, 65}, {50, 65}, {50, 60}}));
}

// The region dialogue's line 6: the editor's edit panel on the result (a
// press on the only contour moves the outline), which the caller gets.
Pts g_got;
void region_tool(Context& ctx) {
  TracedOutlines got = region_dialogue(ctx, "Trace the outline.");
  g_got.clear();
  if (!got) return;
  const PolygonHeader& h = *polygon_of(got.first());
  for (const OutlinePoint* p = h.first->first; p != nullptr; p = p->next) {
    const Point at = placed_point(h, p->x, p->y);
    g_got.emplace_back(at.x, at.y);
  }
}

TEST_F(ShapeDialogue, TheRegionDialoguesEditLineRunsTheEditPanel) {
  rectangle(100, 100, 109, 105, 0x00FF0000);
  fill_random(2);
  rectangle(100, 100, 109, 105, 0x00FF0000);
  const std::vector<std::uint32_t> before = picture();
  trace_mode();
  press(104, 103);
  prompt_press(6);  // done, and edit
  press(100, 102);  // the only contour: all outlines move
  press(110, 107);  // dropped 10 right and 5 up
  prompt_press(8);  // back
  run_tool(region_tool);
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(g_got, (Pts{{110, 105}, {119, 105}, {119, 110}, {110, 110}, {110, 105}}));
  EXPECT_TRUE(picture() == before);
  // The kept copy is the moved one (the pen back in the picture first).
  ctx->get<PenState>().picture_mode = true;
  prompt_press(5);
  prompt_press(8);
  run_tool(region_tool);
  EXPECT_EQ(g_got, (Pts{{110, 105}, {119, 105}, {119, 110}, {110, 110}, {110, 105}}));
}

}  // namespace
}  // namespace pictra::testing
