// The pen and the keyboard through the whole program: replay files driving
// a headless run, the tablet driver tablet.ovr names, and the keys that end
// it. The replays press the cells of the menu entries, as a user would.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/standins.hpp"
#include "input/pen.hpp"
#include "tests/harness/harness.hpp"
#include "ui/messages.hpp"

namespace pictra {
namespace {

struct Log {
  std::vector<std::string> lines;
};

// Waits for a press inside a tool, as the tools that ask for a point do.
void waiting_tool(Context& ctx) {
  ctx.get<Log>().lines.push_back("waiting");
  wait_hit(ctx);
  ctx.get<Log>().lines.push_back("after the wait");
}

void quiet_tool(Context&) {}

// "pen" stands for the start-up tool, which the test menu does not open.
const ToolEntry kInputTestTools[] = {{waiting_tool, "waitpt"}, {quiet_tool, "pen"}, {nullptr, ""}};

class InputRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tool column 1 (text columns 50-58) shows Exit on row 13 and Wait on
    // row 12.
    h.write_sys_file("menu.tab", "perm 4\ntool Pen pen\ngroup G\nset S\ntool Exit exit\ntool Wait waitpt\n");
    h.before_start = [](Context& ctx) { register_tools(ctx, kInputTestTools); };
    h.at_end = [this](Context& ctx) {
      log = ctx.get<Log>().lines;
      event = pen_event(ctx);
      pen = ctx.get<PenState>();
      escapes = ctx.get<RecoveryState>().escapes;
      build_message_table(ctx);
      for (auto& [code, text] : texts) text = message_text(ctx, code.c_str(), true).value_or("?");
    };
  }
  testing::RunResult replay(const std::string& contents) {
    return h.run({"--headless", "--replay", h.write_replay(contents)});
  }
  // The text-screen cell under a picture position, by the menu layer's rule.
  static std::pair<int, int> cell_of(int x, int y) { return {x * 90 / 512 - 3, y * 30 / 400 - 3}; }

  testing::Harness h;
  std::vector<std::pair<std::string, std::string>> texts;  // console texts looked up at the end
  std::vector<std::string> log;
  PenEvent event;
  PenState pen;
  int escapes = -1;
};

// A line the program never reaches when it ends where it should: reaching
// it ends the run with exit code 1.
constexpr const char* kNeverReached = "idle 3\npress-label no such text on the screen\n";

TEST_F(InputRunTest, AReplayThatPressesExitAndAnswersInThePromptBoxEndsTheProgramWithZero) {
  testing::RunResult r = replay(std::string("# the exit tool, then the answer in the box\n"
                                            "press-cell 53 13\n"
                                            "press-label Press in this box\n") +
                                kNeverReached);
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(r.console.find("line"), std::string::npos) << r.console;
  // The answer was pressed on the text the box showed.
  EXPECT_EQ(cell_of(event.x, event.y), std::make_pair(1, 21));
}

TEST_F(InputRunTest, AReplayEndsTheRunAsCtrlXDoesWhenItIsUsedUp) {
  testing::RunResult r = replay("idle 5\npic 200 100\nidle 2\n");
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(escapes, 0);
  EXPECT_TRUE(pen.picture_mode);
}

TEST_F(InputRunTest, CtrlXEndsTheProgramWithZeroFromInsideAToolsWait) {
  testing::RunResult r = replay(std::string("press-cell 53 12\nidle 2\nkey ctrl-x\n") + kNeverReached);
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(log, std::vector<std::string>{"waiting"});
  EXPECT_EQ(r.console.find("line"), std::string::npos) << r.console;
}

TEST_F(InputRunTest, EscFromAReplayAbortsTheToolsWaitAndTheRunGoesOn) {
  testing::RunResult r = replay("press-cell 53 12\nkey esc\nidle 3\n");
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(log, std::vector<std::string>{"waiting"});
  EXPECT_EQ(escapes, 1);
}

TEST_F(InputRunTest, AReplayThatCannotBeUsedStopsTheStart) {
  texts = {{"~ovrld01", ""}, {"~ovrld03", ""}, {"~bitpd04", ""}};
  const std::string bad = h.write_replay("idle 1\npress-cell 5\n", "bad.rpl");
  testing::RunResult r = h.run({"--headless", "--replay", bad});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.console.find(texts[1].second + " " + bad + "\n" + bad + " line 2: press-cell takes 2 numbers\n" +
                           texts[2].second),
            std::string::npos)
      << r.console;

  const std::string gone = (h.root() / "gone.rpl").string();
  r = h.run({"--headless", "--replay", gone});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.console.find(texts[0].second + " " + gone + "\n" + texts[2].second), std::string::npos) << r.console;
}

TEST_F(InputRunTest, TabletOvrChoosesTheDriverWhenNothingTakesItsPlace) {
  h.queue_tablet = false;
  // The shipped one names the mouse; with no window there is no pen and a
  // headless run ends as soon as it waits.
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_FALSE(pen.picture_mode);

  h.write_sys_file("tablet.ovr", "replay go.rpl\n");
  h.write_sys_file("go.rpl", "pic 120 80\nidle 1\n");
  r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_TRUE(pen.picture_mode);
  EXPECT_EQ(std::make_pair(pen.x, pen.y), std::make_pair(120, 80));

  texts = {{"~ovrld01", ""}, {"~bitpd04", ""}};
  h.remove_sys_file("tablet.ovr");
  r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.console.find(texts[0].second + " " + h.sys_dir().string() + "/tablet.ovr\n" + texts[1].second),
            std::string::npos)
      << r.console;
}

}  // namespace
}  // namespace pictra
