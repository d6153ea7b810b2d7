/*
 * Drives single event steps by hand: a press is written into the pen event and passed to
 * act_on_press with its region. The tools, the stroke and the prompt handler append to one list of
 * lines, so a test can compare what ran, in which order, and with which menu text. Recorded
 * scripts are read back as the second result.
 */
#include "core/main_loop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "tests/fixtures/parts.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

struct Seen {
  std::vector<std::string> lines;
};

// Logs the menu text at the moment the tool runs, which is how the tests see a highlight that is
// gone again once the step ends.
void watch_tool(Context& ctx) {
  ToolRecord* t = current_tool(ctx);
  ctx.get<Seen>().lines.push_back("ran " + t->name + " " + t->text);
}

const ToolEntry kWatchTools[] = {{watch_tool, "watch"}, {watch_tool, "other"}, {nullptr, ""}};

class EventStepTest : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    register_tools(*ctx, kWatchTools);
    set_prompt_handler(*ctx, [](Context& c, int row, int x) {
      c.get<Seen>().lines.push_back("prompt " + std::to_string(row) + " " + std::to_string(x));
    });
  }
  ToolRecord* add(int region, const std::string& label, const std::string& name, int size = -1, int colour = -1) {
    return testing::add_menu_tool(*ctx, region, label, name, size, colour);
  }
  // Fills in just the item and x; a test that depends on the other pen fields sets them before
  // calling this.
  void press(int region, int item, int x = 0) {
    PenEvent& pen = pen_event(*ctx);
    pen.item = item;
    pen.x = x;
    act_on_press(*ctx, region);
  }
  std::vector<std::string>& seen() { return ctx->get<Seen>().lines; }
  std::size_t beeps() { return h.platform().speaker->log().size(); }
};

TEST_F(EventStepTest, APressBelowTheLastToolDoesNothing) {
  add(5, "Watch", "watch");
  press(5, 1);
  // Item 1 is one past the single tool at item 0. The prompt handler is still told, but there is
  // no beep.
  EXPECT_EQ(seen(), std::vector<std::string>{"prompt -1 -1"});
  EXPECT_EQ(beeps(), 0u);
}

TEST_F(EventStepTest, AColumnWithNoSetGivesOnlyTheFeedback) {
  press(6, 0);
  EXPECT_EQ(seen(), std::vector<std::string>{"prompt -1 -1"});
  EXPECT_EQ(beeps(), 1u);
}

TEST_F(EventStepTest, AMenuToolIsHighlightedWhileItRunsAndRecorded) {
  add(4, "Other", "other");
  ToolRecord* t = add(4, "Watch", "watch", 12, -5);
  start_recording(*ctx, h.platform().dos.open("r.anm", platform::OpenMode::kCreateRW));
  press(4, 1);
  // The colour letter goes from l to h before the handler runs and back to l after it. The record
  // is a line break, then name, size and colour, each followed by a space.
  EXPECT_EQ(seen(), (std::vector<std::string>{"ran watch ^hWatch", "prompt -1 -1"}));
  EXPECT_EQ(t->text, "^lWatch");
  EXPECT_EQ(current_tool(*ctx), t);
  EXPECT_EQ(beeps(), 1u);
  close_script(*ctx);
  EXPECT_EQ(h.read_data_file("r.anm"), "\nwatch 12 -5 ");
}

TEST_F(EventStepTest, AnUnboundToolStaysInTheErrorColourAndIsStillRecorded) {
  ToolRecord* t = add(5, "Missing", "nosuch", 2);
  ASSERT_EQ(t->letter(), 'b');
  start_recording(*ctx, h.platform().dos.open("r.anm", platform::OpenMode::kCreateRW));
  press(5, 0);
  EXPECT_EQ(t->text, "^bMissing");
  // No "ran" line appears, because the name was not found in the registry when the record was
  // made; the letter b is left as it was.
  EXPECT_EQ(seen(), std::vector<std::string>{"prompt -1 -1"});
  close_script(*ctx);
  EXPECT_EQ(h.read_data_file("r.anm"), "\nnosuch 2 -1 ");
}

TEST_F(EventStepTest, PermanentToolsRunWithoutHighlight) {
  add(12, "Watch", "watch");
  press(12, 0);
  EXPECT_EQ(seen(), (std::vector<std::string>{"ran watch ^lWatch", "prompt -1 -1"}));
  press(12, 1);
  // Item 1 is past the last tool, so the second press adds one prompt notice and no run: 2 + 1 = 3
  // lines.
  EXPECT_EQ(seen().size(), 3u);
}

TEST_F(EventStepTest, ThePromptHandlerHearsOfEveryStepButTheHelpTools) {
  for (const char* name : {"dodoc", "dodox"}) {
    // Bound as "watch" first and renamed afterwards, so the handler is still watch_tool while the
    // step sees a help tool's name.
    ToolRecord* t = add(4, name, "watch");
    t->name = name;  // a help tool's name, without its dialogue
  }
  press(4, 0);
  press(4, 1);
  EXPECT_EQ(seen(), (std::vector<std::string>{"ran dodoc ^hdodoc", "ran dodox ^hdodox"}));
  seen().clear();
  // The item arrives as the row and the pen's x unchanged; the two presses after it give the
  // neutral pair -1 -1.
  press(7, 3, 120);  // a press in the prompt box goes to the handler itself
  press(14, 0);
  press(100, 100);
  EXPECT_EQ(seen(), (std::vector<std::string>{"prompt 3 120", "prompt -1 -1", "prompt -1 -1"}));
}

TEST_F(EventStepTest, APressInThePictureRunsTheStrokeAndIsRecorded) {
  ctx->get<LoopState>().stroke = [](Context& c) { c.get<Seen>().lines.push_back("stroke"); };
  start_recording(*ctx, h.platform().dos.open("r.anm", platform::OpenMode::kCreateRW));
  PenEvent& pen = pen_event(*ctx);
  pen.hovered = true;
  pen.lifted = false;
  pen.y = 44;
  pen.pressure = 9;
  press(-1, 100, 33);
  EXPECT_EQ(seen(), std::vector<std::string>{"stroke"});  // no prompt-box notice after a stroke
  close_script(*ctx);
  // After *pad come hovered (1), lifted (0), x (33), y (44) and pressure (9), in that order.
  EXPECT_EQ(h.read_data_file("r.anm"), "\n*pad 1 0 33 44 9 ");
}

}  // namespace
}  // namespace pictra
