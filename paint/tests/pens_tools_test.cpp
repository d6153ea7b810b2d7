// The pen tools in the whole program: chosen from the menu, painting from
// presses in the picture, recorded and played back.
#include "paint/pens_tools.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "config/settings.hpp"
#include "core/standins.hpp"
#include "display/status_line.hpp"
#include "input/cursor.hpp"
#include "paint/colour.hpp"
#include "paint/disc.hpp"
#include "paint/pens.hpp"
#include "platform/dos.hpp"
#include "tests/harness/harness.hpp"
#include "paint/tests/pen_session.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

using testing::Harness;
using testing::RunResult;
using testing::Session;
using testing::raw;
using testing::kTeal;
using testing::kGreen;
using testing::kAzure;

// Registers the groups so that the menu binds, and starts recording.
void lay_out(Context& ctx, bool record) {
  register_tools(ctx, kPensTools);
  register_tools(ctx, kPressureTools);
  if (record) start_recording(ctx, ctx.platform.dos.open("stroke.anm", platform::OpenMode::kCreateRW));
}

int count(const RunResult& r, std::int32_t colour) {
  int n = 0;
  for (std::uint32_t p : r.frame) n += p == static_cast<std::uint32_t>(colour);
  return n;
}

// How many rows of column x hold the colour.
int thickness(const RunResult& r, int x, std::int32_t colour) {
  int n = 0;
  for (int y = 0; y < 400; ++y) n += r.pixel(x, y) == static_cast<std::uint32_t>(colour);
  return n;
}

TEST(PenTools, ARecordedStrokeWithVaryingPressurePlaysBackToTheSamePicture) {
  Session s;
  s.menu_press(10, 0);  // _pens
  s.menu_press(10, 1);  // _presr
  s.menu_press(4, 0);   // sizpen, size 16, red
  std::vector<std::pair<int, int>> path;
  std::vector<int> pressures;
  for (int i = 0; i <= 34; ++i) {
    path.push_back({60 + i * 10, 200 + (i % 7) - 3});
    pressures.push_back(i < 17 ? i * 31 / 16 : (34 - i) * 31 / 17);
  }
  s.stroke(path, pressures);
  s.menu_press(4, 1);  // antipen, size 4, green
  s.stroke({{100, 300}, {140, 320}, {190, 330}, {260, 318}, {300, 290}}, {20});

  s.write_menu();
  Harness& h = s.harness();
  h.before_start = [&](Context& ctx) { lay_out(ctx, true); };
  const RunResult recorded = h.run({"--headless"});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  const std::string script = h.read_data_file("stroke.anm");
  EXPECT_EQ(script.rfind("\n_pens -1 -1 \n_presr -1 -1 \nsizpen 16 " + std::to_string(kTeal) + " \n*pad 1 ", 0), 0u) << script;

  // The stroke is there, thin where the pressure was light, thick where
  // it was heavy; the anti-aliased one blends its edges.
  EXPECT_GT(count(recorded, kTeal), 2000);
  EXPECT_LE(thickness(recorded, 62, kTeal), 3);
  EXPECT_GE(thickness(recorded, 230, kTeal), 25);
  EXPECT_GT(count(recorded, kGreen), 200);
  int blended = 0;
  for (std::uint32_t p : recorded.frame) blended += p != 0 && (p & 0xFF00) != 0 && p != static_cast<std::uint32_t>(kGreen);
  EXPECT_GT(blended, 50);
  // The status line shows the size of the last pen chosen.
  // (Columns 1 to 8 of the row, after the frame's three bytes of UTF-8.)
  EXPECT_EQ(recorded.row(1).substr(3, 8), "Size:  4") << recorded.row(1);

  // A fresh run of the program plays the script and paints the same.
  h.before_start = nullptr;
  const RunResult played = h.run({"--headless", "stroke.anm"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_TRUE(played.frame == recorded.frame);
}

TEST(PenTools, APressOutsideThePictureEndsTheLineSequence) {
  Session s;
  s.menu_press(10, 0);
  s.menu_press(4, 2);  // rline, size 2, white
  s.stroke({{50, 50}}, {31});
  s.stroke({{150, 50}}, {31});   // a segment
  s.menu_press(4, 3);            // crosiz: a press in the menu ends the sequence
  s.menu_press(100, 100);        // crosiz's answer: anywhere but the prompt box
  s.stroke({{150, 150}}, {31});  // starts afresh: no segment from (150, 50)
  s.stroke({{250, 150}}, {31});

  s.write_menu();
  Harness& h = s.harness();
  h.before_start = [&](Context& ctx) { lay_out(ctx, false); };
  const RunResult r = h.run({"--headless"});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(r.pixel(100, 50), static_cast<std::uint32_t>(kAzure));
  EXPECT_EQ(r.pixel(200, 150), static_cast<std::uint32_t>(kAzure));
  EXPECT_EQ(r.pixel(150, 100), 0u);  // between the two sequences
  // No rubber band is left on the picture: only the two segments are white.
  int white = count(r, kAzure);
  EXPECT_GT(white, 2 * 100 * 3);
  EXPECT_LT(white, 2 * 104 * 4);
}

// Makes a colour current, as the colour tools would, and a size, as the
// status line's size field would.
void set_colour_tool(Context& ctx) { ctx.get<ColourState>().current = 0x00ABCDEF; }
void set_size_tool(Context& ctx) { show_size(ctx, 6); }
const ToolEntry kColourTestTools[] = {{set_colour_tool, "setcol"}, {set_size_tool, "setsiz"}, {nullptr, ""}};

TEST(PenTools, AToolWithoutItsOwnColourPaintsTheCurrentColour) {
  Session s;
  s.menu_press(10, 0);
  s.menu_press(12, 0);  // setcol
  s.menu_press(11, 0);  // pen, size -1, colour -1
  s.stroke({{100, 100}, {140, 100}}, {31});
  s.write_menu("tool Colour setcol\n");
  Harness& h = s.harness();
  h.before_start = [&](Context& ctx) {
    register_tools(ctx, kColourTestTools);
    lay_out(ctx, false);
  };
  const RunResult r = h.run({"--headless"});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(r.pixel(100, 100), 0x00ABCDEFu);
  EXPECT_EQ(r.pixel(120, 100), 0x00ABCDEFu);
  EXPECT_EQ(r.pixel(120, 101), 0u);  // size 1: one pixel wide
}

TEST(PenTools, TheStatusLineShowsAChosenToolAndItsColourAtOnce) {
  Session s;
  s.menu_press(11, 0);  // pen
  s.menu_press(4, 1);   // antipen, in its own green
  s.stroke({{100, 100}, {140, 100}}, {31});
  s.menu_press(12, 0);  // setcol: a colour chosen later is painted
  s.stroke({{100, 200}, {140, 200}}, {31});
  s.write_menu("tool Colour setcol\n");
  Harness& h = s.harness();
  std::vector<std::string> tool_rows;
  h.before_start = [&](Context& ctx) {
    register_tools(ctx, kColourTestTools);
    lay_out(ctx, false);
  };
  const RunResult r = h.run({"--headless"});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(r.pixel(120, 100), static_cast<std::uint32_t>(kGreen));
  EXPECT_EQ(r.pixel(120, 200), 0x00ABCDEFu);
  EXPECT_NE(r.row(2).find("Tool:     setcol"), std::string::npos) << r.row(2);

  // Without the colour tool the run ends on the antipen, which the status
  // line names, with its colour in the readout.
  Session t;
  t.menu_press(11, 0);
  t.menu_press(4, 1);
  t.write_menu();
  t.harness().before_start = [&](Context& ctx) { lay_out(ctx, false); };
  const RunResult u = t.harness().run({"--headless"});
  ASSERT_EQ(u.exit_code, 0) << u.console;
  EXPECT_NE(u.row(2).find("Tool:     antipen"), std::string::npos) << u.row(2);
  EXPECT_NE(u.row(8).find("R:  0 G:127 B: 16"), std::string::npos) << u.row(8);
}

TEST(PenTools, TheSizeSetOnTheStatusLineIsThePensSize) {
  Session s;
  s.menu_press(10, 0);
  s.menu_press(11, 0);  // pen
  s.menu_press(12, 0);  // the size becomes 6
  s.stroke({{100, 100}}, {31});
  s.write_menu("tool Size setsiz\n");
  Harness& h = s.harness();
  h.before_start = [&](Context& ctx) {
    lay_out(ctx, false);
    register_tools(ctx, kColourTestTools);
  };
  const RunResult r = h.run({"--headless"});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  const int rows = static_cast<int>(disc_half_widths(5, 17, 20).size());
  EXPECT_EQ(thickness(r, 100, 0x00FFFFFF), 2 * rows - 1);  // the shipped start colour, white
}

std::string row_of(const RunResult& r, int y, int x1, int x2, std::int32_t colour) {
  std::string row;
  for (int x = x1; x <= x2; ++x) row += r.pixel(x, y) == static_cast<std::uint32_t>(colour) ? '#' : '.';
  return row;
}

TEST(PenTools, StampedLinesNeedAPaintingToolFirst) {
  Session s;
  s.menu_press(12, 1);  // lintool, with no painting tool chosen yet
  s.stroke({{10, 20}}, {31});
  s.stroke({{40, 20}}, {31});
  s.write_menu("tool Colour setcol\ntool LineTool lintool\n");
  Harness& h = s.harness();
  std::string tool;
  h.before_start = [&](Context& ctx) {
    lay_out(ctx, false);
    register_tools(ctx, kColourTestTools);
  };
  // No pen at start: the settings file names the colour tool instead.
  {
    std::ifstream in(h.sys_dir() / "DEFAULT.SET");
    std::string settings((std::istreambuf_iterator<char>(in)), {});
    settings.replace(settings.find("ctool=pen"), 9, "ctool=setcol");
    h.write_sys_file("DEFAULT.SET", settings);
  }
  h.at_end = [&](Context& ctx) { tool = drawing_tool(ctx).name; };
  const RunResult r = h.run({"--headless"});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  EXPECT_NE(r.screen.find("Choose a painting tool first"), std::string::npos) << r.screen;
  EXPECT_EQ(tool, "");
  EXPECT_EQ(count(r, kAzure), 0);
}

TEST(PenTools, StampedLinesTakeTheirOptionsInThePromptBoxAndPlayBack) {
  Session s;
  s.menu_press(10, 0);
  s.menu_press(4, 2);   // rline, white, size 2: not a stamp
  s.menu_press(12, 2);  // brush, size 1, white: the stamp
  s.menu_press(12, 1);  // lintool
  s.menu_press(7, 5);   // the dash length: 3
  s.drag_number(0, 21);
  s.menu_press(7, 6);   // the gap length: 2
  s.drag_number(0, 20);
  s.menu_press(7, 4);   // dashed
  s.stroke({{10, 20}}, {31});
  s.stroke({{24, 20}}, {31});
  s.menu_press(7, 3);   // axes only
  s.stroke({{10, 60}}, {31});
  s.stroke({{30, 64}}, {31});  // ends at (30, 60)
  s.menu_press(7, 8);   // ends the tool: the brush again
  s.stroke({{100, 100}}, {31});
  s.stroke({{120, 100}}, {31});

  s.write_menu("tool Colour setcol\ntool LineTool lintool\ntool Brush brush 1 " + std::to_string(kAzure) + "\n");
  Harness& h = s.harness();
  std::string tool;
  h.before_start = [&](Context& ctx) {
    lay_out(ctx, true);
    register_tools(ctx, kColourTestTools);
  };
  h.at_end = [&](Context& ctx) { tool = drawing_tool(ctx).name; };
  const RunResult recorded = h.run({"--headless"});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  EXPECT_EQ(row_of(recorded, 20, 8, 26, kAzure), "..###..###..###....");
  EXPECT_EQ(row_of(recorded, 60, 8, 32, kAzure), "..###..###..###..###..#..");
  EXPECT_EQ(row_of(recorded, 64, 8, 32, kAzure), ".........................");
  EXPECT_EQ(row_of(recorded, 100, 98, 122, kAzure), "..#...................#..");
  EXPECT_EQ(tool, "brush");

  const std::string script = h.read_data_file("stroke.anm");
  EXPECT_NE(script.find("\nlintool -1 -1 \n*penexe 5 "), std::string::npos) << script;
  EXPECT_NE(script.find("\n*nr 3 "), std::string::npos) << script;
  h.before_start = nullptr;
  h.at_end = nullptr;
  const RunResult played = h.run({"--headless", "stroke.anm"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_TRUE(played.frame == recorded.frame);
}

TEST(PenTools, ThePressureSettingsAreEnteredAndThePressurePenFollowsThem) {
  Session s;
  s.menu_press(10, 1);  // _presr
  s.menu_press(13, 0);  // tipsize: 50
  s.drag_number(0, 256);
  s.menu_press(13, 1);  // slow: 5
  s.drag_number(0, 256);
  s.menu_press(13, 2);  // prange
  s.menu_press(7, 4);   // low: 32 percent
  s.drag_number(0, 164);
  s.menu_press(7, 6);   // high: 65 percent
  s.drag_number(511, 247);
  s.menu_press(7, 1);   // a row that is none of the lines: shown again
  s.menu_press(7, 8);   // done
  s.menu_press(4, 0);   // sizpen, size 16
  s.stroke({{100, 100}}, {31});
  s.stroke({{300, 100}}, {0});

  s.write_menu("", "tool Tip tipsize\ntool Slow slow\ntool Range prange\n");
  Harness& h = s.harness();
  PenToolState seen;
  h.before_start = [&](Context& ctx) { lay_out(ctx, false); };
  h.at_end = [&](Context& ctx) {
    const PenToolState& pen = pen_tool_state(ctx);
    seen.tip_size = pen.tip_size;
    seen.slow = pen.slow;
    seen.pressure_low = pen.pressure_low;
    seen.pressure_high = pen.pressure_high;
    seen.limit_low = pen.limit_low;
    seen.limit_high = pen.limit_high;
  };
  const RunResult r = h.run({"--headless"});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(seen.tip_size, 50);
  EXPECT_EQ(seen.slow, 5);
  EXPECT_EQ(seen.pressure_low, 32);
  EXPECT_EQ(seen.pressure_high, 65);
  EXPECT_EQ(seen.limit_low, 10);
  EXPECT_EQ(seen.limit_high, 20);
  // Pressure 31 counts as 20 and 0 as 10: widths 7 + (20 x 8) >> 5 = 12
  // and 7 + (10 x 8) >> 5 = 9 (tip 50 of size 16).
  EXPECT_EQ(thickness(r, 100, kTeal), 2 * static_cast<int>(disc_half_widths(12, 17, 20).size()) - 1);
  EXPECT_EQ(thickness(r, 300, kTeal), 2 * static_cast<int>(disc_half_widths(9, 17, 20).size()) - 1);
}

TEST(PenTools, CrosizTakesTheFullCrossOnAPressInThePromptBox) {
  struct Case {
    std::string what;
    std::vector<std::pair<int, int>> presses;  // after the first crosiz press
    bool full_cross;
  };
  const Case cases[] = {
      {"answered in the prompt box", {{7, 2}}, true},
      {"answered in the picture", {{-1, -1}}, false},
      {"back to the small cross", {{7, 2}, {4, 3}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.menu_press(10, 0);
    s.menu_press(4, 3);
    for (const auto& [region, item] : c.presses) s.menu_press(region, item);
    s.write_menu();
    Harness& h = s.harness();
    bool full_cross = !c.full_cross;
    h.before_start = [&](Context& ctx) { lay_out(ctx, false); };
    h.at_end = [&](Context& ctx) { full_cross = ctx.get<PictureCursor>().cross_hair; };
    const RunResult r = h.run({"--headless"});
    ASSERT_EQ(r.exit_code, 0) << r.console;
    EXPECT_EQ(full_cross, c.full_cross);
  }
}

TEST(PenTools, TheBundledDemoPaintsItsStrokesHeadless) {
  testing::Harness h;
  const testing::RunResult r = h.run({"--headless", (h.sys_dir() / "DEMO.ANM").string()});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  // Each pen of the demo left its colour: the three pressure waves, the
  // anti-aliased spiral, the connected and axis lines, the brush dabs and
  // the anti-aliased triangle.
  const std::int32_t colours[] = {0x00E0402A, 0x00F0B030, 0x003070E0, 0x0040E0D0, 0x00F0F0F0,
                                  0x0060D060, 0x00D060C0, 0x0090C0FF};
  for (std::int32_t c : colours) EXPECT_GT(count(r, c), 100) << std::hex << c;
  // The eraser took the gold out of a stretch of its wave and left the
  // others: along its path the gold wave's centre row is background.
  EXPECT_EQ(r.pixel(300, 300), 0u);
  EXPECT_EQ(r.pixel(150, 284), 0x00F0B030u);
}

}  // namespace
}  // namespace pictra
