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
    "tool Disc cstdsk\n";

struct Session {
  Harness h;
  testing::PenSession pen{h};

  void stroke(int y) {
    pen.to_picture();
    h.pen(1, raw(60, 511), raw(y, 399), 0);
    for (int i = 0; i <= 30; ++i) h.pen(3, raw(60 + i * 12, 511), raw(y + (i % 5) * 3, 399), i);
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

TEST(BrushTools, CustomDiscLaysTheCircleItWasMadeFrom) {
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

  // The pen lies idle while the script plays (the circle entry waits for
  // it to be up before it reads its presses).
  for (int i = 0; i < 400; ++i) s.h.pen(0, 0, 0, 0);
  s.h.before_start = [](Context& ctx) { lay_out(ctx, false); };
  const RunResult played = s.h.run({"--headless", "stroke.anm"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_TRUE(played.frame == recorded.frame);
}

}  // namespace
}  // namespace pictra
