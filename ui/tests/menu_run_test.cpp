// The menus in the whole program: raw tablet samples in, tools run out.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/main_loop.hpp"
#include "core/registry.hpp"
#include "core/startup.hpp"
#include "tests/fixtures/message_files.hpp"
#include "tests/harness/harness.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

struct Seen {
  std::vector<std::string> lines;
};

// Says its name and how its own row of tool column 2 looks while it runs.
void look_tool(Context& ctx) {
  const ToolRecord* t = current_tool(ctx);
  // The row's characters, and "h" under each in the highlight colour.
  std::string row;
  std::string colours;
  const std::uint8_t highlight = static_cast<std::uint8_t>(ctx.get<PromptBox>().highlight);
  for (int col = 60; col <= 68; ++col) {
    row += static_cast<char>(ctx.platform.screen.get(col, 12).ch);
    colours += ctx.platform.screen.get(col, 12).attr == highlight ? 'h' : '.';
  }
  ctx.get<Seen>().lines.push_back(t->name + " " + t->text + " [" + row + "] [" + colours + "]");
}
void name_tool(Context& ctx) { ctx.get<Seen>().lines.push_back(current_tool(ctx)->name); }
void quiet_tool(Context&) {}

const ToolEntry kRunTools[] = {{quiet_tool, "pen"}, {name_tool, "first"}, {look_tool, "look"},
                               {name_tool, "left"}, {name_tool, "right"}, {nullptr, ""}};

class MenuRun : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_sys_file("menu.tab",
                     "perm 1\ntool Left left\ntool Pen pen\n"
                     "group A\nset SA\ntool First first\n"
                     "group B\nset SB\ntool First first\ntool Looking look\n"
                     "group C\nset SC\ntool First first\ntool Right right\n");
    h.before_start = [](Context& ctx) { register_tools(ctx, kRunTools); };
    h.at_end = [this](Context& ctx) {
      seen = ctx.get<Seen>().lines;
      trace = ctx.get<StartupState>().trace;
      suspend_menu_cursor(ctx);  // the pen rests on the tool's row at the end
      for (int col = 60; col <= 68; ++col) after.push_back(ctx.platform.screen.get(col, 12));
    };
  }
  void press(testing::RawPoint p) {
    h.pen(1, p.x, p.y);
    h.pen(3, p.x, p.y);
    h.pen(1, p.x, p.y);
  }

  testing::Harness h;
  std::vector<std::string> seen;
  std::vector<StartupStep> trace;
  std::vector<platform::Cell> after;
};

TEST_F(MenuRun, APressOnAToolInToolColumnTwoRunsItHighlighted) {
  press(testing::raw_for_row(5, 1));  // tool column 2, its second row: screen row 12
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(seen, std::vector<std::string>{"look ^hLooking [Looking  ] [hhhhhhh..]"});
  // Back in the normal colour once it has returned.
  ASSERT_EQ(after.size(), 9u);
  EXPECT_EQ(after[0], (platform::Cell{'L', 7}));
  EXPECT_EQ(after[8], (platform::Cell{' ', 7}));
}

// The window's mouse as the platform brings it: raw samples, and the end of
// the run once they are used up.
class ListedMouse final : public platform::TabletDriver {
 public:
  explicit ListedMouse(platform::Platform& p) : platform_(p) {}
  int call(std::int16_t block[7]) override {
    if (block[0] != 0) return 1;
    block[6] = 0;
    if (samples.empty()) {
      if (platform_.on_input_exhausted) platform_.on_input_exhausted();
      return 0;
    }
    const testing::PenSample s = samples.front();
    samples.pop_front();
    block[1] = static_cast<std::int16_t>(s.x);
    block[2] = static_cast<std::int16_t>(s.y);
    block[3] = 31;
    return s.status;
  }
  std::deque<testing::PenSample> samples;

 private:
  platform::Platform& platform_;
};

TEST_F(MenuRun, UnderTheMouseAPressRunsTheToolUnderThePointer) {
  // The pointer rests on First, one row above Looking, then presses on
  // Looking. A tablet's cursor stays on First for one row of movement; the
  // mouse's goes where the pointer is.
  const testing::RawPoint first = testing::raw_for_row(5, 0);
  const testing::RawPoint looking = testing::raw_for_row(5, 1);
  const std::vector<testing::PenSample> samples = {
      {1, first.x, first.y, 31}, {1, first.x, first.y, 31}, {1, looking.x, looking.y, 31},
      {3, looking.x, looking.y, 31}, {1, looking.x, looking.y, 31}};

  for (const testing::PenSample& s : samples) h.pen(s.status, s.x, s.y);
  h.run({"--headless"});
  EXPECT_EQ(seen, std::vector<std::string>{"first"}) << "the tablet keeps its hysteresis";

  ListedMouse mouse(h.platform());
  mouse.samples.assign(samples.begin(), samples.end());
  h.platform().mouse = &mouse;
  h.queue_tablet = false;
  h.write_sys_file("tablet.ovr", "mouse\n");
  h.run({"--headless"});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].substr(0, 5), "look ");
}

TEST_F(MenuRun, TheDefaultCalibrationSpreadsRawPadx1ToPadx2OverThePictureWidth) {
  // Raw x maps to picture x = (raw - 100) x 511 / 1900, and picture x to the
  // text column x x 90 / 512 - 3: raw 186 is the first that reaches column
  // 1 (strip 1) and raw 1836 the last in column 78 (tool column 3).
  const int y = testing::raw_for_cell(0, 12).y;
  for (int raw : {100, 185, 186, 1836, 1837, 2000}) press({raw, y});
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"left", "right"}));
}

TEST_F(MenuRun, AMissingMenuTableEndsTheStartWithCodeOne) {
  testing::MessageList texts = testing::console_texts();
  texts.push_back({"mentb01", "No menu."});
  h.write_sys_file("prtstrng.err", testing::index_file(texts));
  h.remove_sys_file("menu.tab");
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 1);
  // A line break, then the text, after the banner's last line.
  EXPECT_NE(r.console.find("On the Targa 32\n\nNo menu.\n"), std::string::npos) << r.console;
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().number, 16);
}

}  // namespace
}  // namespace pictra
