// The brushes and media in the whole program: chosen from the menu,
// painting strokes, recorded and played back.
#include "paint/brush_tools.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "paint/colour_run.hpp"
#include "platform/dos.hpp"
#include "tests/harness/harness.hpp"
#include "input/cursor.hpp"
#include "paint/pens.hpp"
#include "paint/tests/pens_fixture.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

using testing::Harness;
using testing::RunResult;

int raw(int p, int span) { return 100 + (p * 1900 + span - 1) / span; }

// The menu: the two groups' openers on strip 1, the media in tool column 1.
const char* const kMenu =
    "E _pens\nE _brshs\nE _presr\nperm 1\ntool Brushes _brshs\ntool Pressure _presr\nperm 2\ntool Pen pen\n"
    "group G\nset S\n"
    "tool SizCol sizcol 16\n"
    "tool Chalk chalk 12\n"
    "tool Air prssair 16\n"
    "tool Mix colmix 10\n"
    "tool Cycle cybr 6\n"
    "tool Disc cstdsk\n"
    "tool OldDisc olddsk\n";

struct Session {
  Harness h;
  testing::PenSession pen{h};

  void stroke(int y) {
    pen.to_picture();
    h.pen(1, raw(60, 511), raw(y, 399), 0);
    for (int i = 0; i <= 30; ++i) h.pen(3, raw(60 + i * 12, 511), raw(y + (i % 5) * 3, 399), i);
    h.pen(0, 0, 0, 0);
  }
  // One pressed sample at (x, y) between the pen coming and going.
  void dab(int x, int y, int pressure = 31) {
    pen.to_picture();
    h.pen(1, raw(x, 511), raw(y, 399), 0);
    h.pen(3, raw(x, 511), raw(y, 399), pressure);
    h.pen(0, 0, 0, 0);
  }
  // A stroke along a row.
  void drag(int x1, int x2, int y, int pressure = 31) {
    pen.to_picture();
    h.pen(1, raw(x1, 511), raw(y, 399), 0);
    for (int x = x1; x <= x2; x += 5) h.pen(3, raw(x, 511), raw(y, 399), pressure);
    h.pen(0, 0, 0, 0);
  }
  void drag_number(int from_x, int to_x) {
    h.pen(1, raw(from_x, 511), 1000);
    h.pen(1, raw(to_x, 511), 1000);
    h.pen(3, raw(to_x, 511), 1000);
    h.pen(1, raw(to_x, 511), 1000);
  }
};

void lay_out(Context& ctx, bool record) {
  register_tools(ctx, kPensTools);
  register_tools(ctx, kBrushesTools);
  register_tools(ctx, kPressureTools);
  if (record) start_recording(ctx, ctx.platform.dos.open("stroke.anm", platform::OpenMode::kCreateRW));
}

int painted(const RunResult& r) {
  int n = 0;
  for (std::uint32_t p : r.frame) n += (p & 0x00FFFFFF) != 0;
  return n;
}

TEST(BrushTools, RecordedStrokesOfTheMediaPlayBackToTheSameFrame) {
  // The tool's row in column 1, and whether it asks its settings first.
  const std::vector<std::pair<const char*, int>> tools = {{"sizcol", 0}, {"chalk", 1}, {"prssair", 2}, {"colmix", 3}};
  for (const auto& [name, row] : tools) {
    SCOPED_TRACE(name);
    Session s;
    s.pen.press_menu(10, 0);  // _brshs
    s.pen.press_menu(10, 1);  // _presr
    if (row == 2) {
      // Something for the airbrush to pull toward its colour: a stroke of
      // the colour-run brush first.
      s.pen.press_menu(4, 0);
      s.stroke(150);
    }
    s.pen.press_menu(4, row);
    if (row == 3) {
      s.pen.press_picture(250, 200);  // the second colour, off the picture
      s.drag_number(100, 300);        // the mix value
    }
    s.stroke(200);
    s.stroke(260);
    s.h.write_sys_file("menu.tab", kMenu);
    s.h.before_start = [](Context& ctx) { lay_out(ctx, true); };
    const RunResult recorded = s.h.run({"--headless"});
    ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
    EXPECT_GT(painted(recorded), 200);

    s.h.before_start = [](Context& ctx) { lay_out(ctx, false); };
    const RunResult played = s.h.run({"--headless", "stroke.anm"});
    ASSERT_EQ(played.exit_code, 0) << played.console;
    EXPECT_TRUE(played.frame == recorded.frame);
  }
}

TEST(BrushTools, CycleBrushOnARunOfTwoEqualColoursPaintsAndEnds) {
  Session s;
  s.pen.press_menu(10, 0);
  s.pen.press_menu(4, 4);  // cybr
  s.stroke(200);
  s.h.write_sys_file("menu.tab", kMenu);
  s.h.before_start = [](Context& ctx) {
    lay_out(ctx, false);
    ColourRun& run = ctx.get<ColourRun>();
    run.count = 2;
    run.slots[0] = run.slots[1] = 0x00336699;
  };
  const RunResult r = s.h.run({"--headless"});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  int n = 0;
  for (std::uint32_t p : r.frame) n += p == 0x00336699;
  EXPECT_GT(n, 300);
}

TEST(BrushTools, CustomDiscLaysTheCircleItWasMadeFromAndOldDiscPicksThatCell) {
  Session s;
  s.pen.press_menu(10, 0);
  s.pen.press_menu(10, 1);
  s.pen.press_menu(4, 0);  // sizcol: something to make the disc of
  s.stroke(200);
  s.pen.press_menu(4, 5);  // cstdsk: centre, rim, then a press away to take it
  s.pen.press_picture(200, 205);
  s.pen.press_picture(200, 215);
  s.pen.press_picture(460, 40);
  s.stroke(330);
  s.pen.press_menu(4, 6);         // olddsk: the disc, the newest cell, from the gallery
  s.pen.press_picture(10, 31);
  s.dab(450, 100);
  s.h.write_sys_file("menu.tab", kMenu);
  s.h.before_start = [](Context& ctx) { lay_out(ctx, true); };
  const RunResult recorded = s.h.run({"--headless"});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  // The copies of the disc along the second stroke carry the first's paint,
  // and never reach further from the pen than the disc's radius.
  int near = 0;
  int far = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 512; ++x) {
      if ((recorded.pixel(x, y) & 0x00FFFFFF) == 0) continue;
      if (y >= 320 && y <= 360) ++near;
      if (y > 360 && y < 380) ++far;
    }
  }
  EXPECT_GT(near, 100);
  EXPECT_EQ(far, 0);
  // The chosen cell lays the same disc: the dab at (450, 100) matches the
  // circle's centre row at (200, 205).
  for (int d = -9; d <= 9; ++d) EXPECT_EQ(recorded.pixel(450 + d, 100), recorded.pixel(200 + d, 205)) << d;
  int lit_row = 0;
  for (int d = -9; d <= 9; ++d) lit_row += (recorded.pixel(450 + d, 100) & 0x00FFFFFF) != 0;
  EXPECT_GT(lit_row, 0);

  // The pen lies idle while the script plays (the circle entry waits for
  // it to be up before it reads its presses).
  for (int i = 0; i < 400; ++i) s.h.pen(0, 0, 0, 0);
  s.h.before_start = [](Context& ctx) { lay_out(ctx, false); };
  const RunResult played = s.h.run({"--headless", "stroke.anm"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_TRUE(played.frame == recorded.frame);
}

// The tools that move paint about, with a colour-run blob to work on.
const char* const kMovers =
    "E _pens\nE _brshs\nE _presr\nperm 1\ntool Brushes _brshs\ntool Pressure _presr\nperm 2\ntool Pen pen\n"
    "group G\nset S\n"
    "tool SizCol sizcol 16\n"
    "tool Sym sym 4\n"
    "tool Knife pknife 4\n"
    "tool Clone clone 6\n"
    "tool Pull pull 6\n"
    "tool Custom pcustom 8\n";

// Records the session, checks it, then plays it back to the same frame.
template <class Check>
void record_and_play(Session& s, Check&& check) {
  s.h.write_sys_file("menu.tab", kMovers);
  s.h.before_start = [](Context& ctx) { lay_out(ctx, true); };
  const RunResult recorded = s.h.run({"--headless"});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  check(recorded);
  for (int i = 0; i < 400; ++i) s.h.pen(0, 0, 0, 0);
  s.h.before_start = [](Context& ctx) { lay_out(ctx, false); };
  const RunResult played = s.h.run({"--headless", "stroke.anm"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_TRUE(played.frame == recorded.frame);
}

bool lit(const RunResult& r, int x, int y) { return (r.pixel(x, y) & 0x00FFFFFF) != 0; }

void open_groups(Session& s) {
  s.pen.press_menu(10, 0);
  s.pen.press_menu(10, 1);
}

TEST(BrushTools, SymmetryMirrorsDabsInsideTheBoxOnly) {
  Session s;
  open_groups(s);
  s.pen.press_menu(4, 1);           // sym
  s.pen.press_picture(100, 100);    // the box's corners
  s.pen.press_picture(300, 300);
  s.pen.press_picture(450, 380);    // taken
  s.pen.press_picture(200, 280);    // the vertical middle line: on
  s.pen.press_picture(280, 200);    // the horizontal one: on
  s.pen.press_picture(280, 200);    // and off again
  s.pen.press_picture(450, 50);     // done
  s.dab(150, 220);
  s.dab(102, 160);  // the disc would reach past the box's left side
  record_and_play(s, [](const RunResult& r) {
    EXPECT_TRUE(lit(r, 150, 220));
    EXPECT_TRUE(lit(r, 250, 220));    // across the vertical middle line
    EXPECT_TRUE(lit(r, 253, 220));    // a round disc of radius 3
    EXPECT_FALSE(lit(r, 150, 180));   // the horizontal mirror went off
    EXPECT_FALSE(lit(r, 102, 160));
    EXPECT_FALSE(lit(r, 298, 160));
    // The mirror lines were taken off again.
    for (int y = 100; y <= 300; ++y) {
      if (y < 215 || y > 225) {
        ASSERT_FALSE(lit(r, 200, y)) << y;
      }
    }
  });
}

TEST(BrushTools, KnifeDrawsTheMovedEdgeAndItsShiftedCopies) {
  Session s;
  open_groups(s);
  s.pen.press_menu(4, 2);         // pknife, size 4: width 3
  s.pen.press_picture(100, 100);  // the edge, drawn upward: copies go right
  s.pen.press_picture(100, 140);
  s.pen.press_picture(100, 100);  // the reference point
  s.dab(300, 200);
  record_and_play(s, [](const RunResult& r) {
    for (int x = 300; x <= 303; ++x) {
      EXPECT_TRUE(lit(r, x, 200)) << x;
      EXPECT_TRUE(lit(r, x, 240)) << x;
    }
    EXPECT_FALSE(lit(r, 299, 220));
    EXPECT_FALSE(lit(r, 304, 220));
    EXPECT_FALSE(lit(r, 300, 241));
  });
}

TEST(BrushTools, CloneCopiesFromTheSourceAtTheFirstStrokesOffset) {
  Session s;
  open_groups(s);
  s.pen.press_menu(4, 0);  // sizcol: a blob at (100, 100)
  s.dab(100, 100);
  s.pen.press_menu(4, 3);  // clone, size 6
  s.dab(100, 100);         // the source
  s.dab(300, 300);         // the offset is fixed here
  s.dab(310, 250);         // and kept: copies from (110, 50)
  record_and_play(s, [](const RunResult& r) {
    EXPECT_TRUE(lit(r, 100, 100));
    for (int d = -3; d <= 3; ++d) {
      EXPECT_EQ(r.pixel(300 + d, 300), r.pixel(100 + d, 100)) << d;
      EXPECT_EQ(r.pixel(310, 250 + d), r.pixel(110, 50 + d)) << d;
    }
  });
}

TEST(BrushTools, PullDragsThePickedUpAreaAlong) {
  Session s;
  open_groups(s);
  s.pen.press_menu(4, 0);
  s.dab(200, 200);
  s.pen.press_menu(4, 4);  // pull, size 6
  s.h.pen(0, 0, 0, 0);
  s.drag(200, 260, 200);
  record_and_play(s, [](const RunResult& r) {
    // The blob's middle now reaches the end of the drag, beyond its rim.
    EXPECT_TRUE(lit(r, 260, 200));
    EXPECT_EQ(r.pixel(260, 200), r.pixel(200, 200));
  });
}

TEST(BrushTools, CustomBrushStampsTheBoxItWasMadeFrom) {
  Session s;
  open_groups(s);
  s.pen.press_menu(4, 0);
  s.dab(60, 60);
  s.pen.press_menu(4, 5);       // pcustom: a box round the blob
  s.pen.press_picture(50, 50);
  s.pen.press_picture(70, 70);
  s.pen.press_picture(450, 380);
  s.pen.press_picture(300, 100);  // the picture: the plain brush
  s.dab(300, 300, 31);
  s.dab(400, 300, 0);
  record_and_play(s, [](const RunResult& r) {
    for (int d = -5; d <= 5; ++d) EXPECT_EQ(r.pixel(300 + d, 300), r.pixel(60 + d, 60)) << d;
    // No pressure: the smallest disc (radius 0 at tip size 0).
    EXPECT_EQ(r.pixel(400, 300), r.pixel(60, 60));
    EXPECT_FALSE(lit(r, 402, 300));
  });
}

ToolFn brush_tool_named(const char* name) {
  for (const ToolEntry* e = kBrushesTools; e->handler != nullptr; ++e) {
    if (std::string(e->name) == name) return e->handler;
  }
  return nullptr;
}

TEST(BrushTools, FanLinesShowACrossAtTheAnchorAndTakeItOffAgain) {
  testing::Machine m;
  m.clear();
  const ToolFn buter = brush_tool_named("buter");
  ASSERT_NE(buter, nullptr);
  buter(m.ctx);
  const CursorPair cursor = m.ctx.get<PictureCursor>().top;
  ASSERT_TRUE(cursor.draw && cursor.erase);
  // Before the anchor only the pen's own cursor shows.
  cursor.draw(m.ctx, 300, 300);
  EXPECT_EQ(m.at(102, 100), 0u);
  cursor.erase(m.ctx, 300, 300);
  EXPECT_TRUE(m.changed().empty());

  drawing_tool(m.ctx).stroke(m.ctx, PenSample{100, 100, 31, true, false});  // the anchor
  EXPECT_TRUE(m.changed().empty());
  cursor.draw(m.ctx, 300, 300);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{98, 100}, {102, 100}, {100, 98}, {100, 102}, {100, 100}}) {
    EXPECT_EQ(m.at(x, y), 0x00808080u) << x << "," << y;
  }
  EXPECT_EQ(m.at(103, 100), 0u);
  cursor.erase(m.ctx, 300, 300);
  EXPECT_TRUE(m.changed().empty());
}

}  // namespace
}  // namespace pictra
