// Recording and playing scripts through the whole program: a run records
// tools that take every kind of input (a dragged and a typed number, an
// answer press, a file choice, a stroke, a note), and a fresh run plays
// the script back to the same picture and the same tool trace. Presses land
// on the rows of the menu entries and prompt-box lines they are meant for;
// typed keys are handed over when the prompt box shows what they answer.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/main_loop.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "config/settings.hpp"
#include "platform/hardware.hpp"
#include "tests/fixtures/typed_keys.hpp"
#include "tests/harness/harness.hpp"
#include "ui/tests/menu_fixture.hpp"
#include "ui/dialogue.hpp"
#include "ui/file_selector.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {
namespace {

struct Trace {
  std::vector<std::string> lines;
  int marks = 0;
};
void say(Context& ctx, std::string line) { ctx.get<Trace>().lines.push_back(std::move(line)); }

void paint(Context& ctx, int x, int y, std::uint32_t colour) {
  if (x < 0 || y < 0 || x >= platform::Board::kWidth || y >= platform::Board::kRows) return;
  ctx.platform.board->row(y)[x] = colour;
}

// A row of `length` pixels in the current tool's colour, one row per mark.
void mark(Context& ctx, int length) {
  const int y = 20 + ctx.get<Trace>().marks++;
  for (int x = 0; x < length; ++x) paint(ctx, x, y, static_cast<std::uint32_t>(current_tool(ctx)->colour));
}

void length_probe(Context& ctx) {
  const int v = ask_number(ctx, "Length of the mark:", 5, 1, 40);
  mark(ctx, v);
  say(ctx, "length " + std::to_string(v));
}
void height_probe(Context& ctx) {
  const int v = ask_number(ctx, "Height of the mark:", 5, 1, 40);
  mark(ctx, v);
  say(ctx, "height " + std::to_string(v));
}
void where_probe(Context& ctx) {
  show(ctx, {"Press where the dot goes."});
  const int region = read_answer(ctx);
  const PenEvent& pen = pen_event(ctx);
  paint(ctx, pen.x, pen.y, 0xFF0000);
  say(ctx, "answer " + std::to_string(region) + " " + std::to_string(pen.item) + " at " + std::to_string(pen.x) +
               "," + std::to_string(pen.y));
  clear_prompt(ctx);
}
void file_probe(Context& ctx) {
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "TGA", "Pick a picture");
  mark(ctx, static_cast<int>(path.size()));
  say(ctx, "file " + path);
}
void dot_stroke(Context& ctx) {
  const PenEvent& pen = pen_event(ctx);
  paint(ctx, pen.x, pen.y, 0x00FF00);
  say(ctx, "stroke " + std::to_string(pen.x) + "," + std::to_string(pen.y));
}

void quiet_tool(Context&) {}

// "pen" stands for the start-up tool, which the test menu does not open.
const ToolEntry kProbeTools[] = {{length_probe, "plen"},  {height_probe, "phigh"}, {where_probe, "pwhere"},
                                 {file_probe, "pfile"},   {quiet_tool, "pen"},     {nullptr, ""}};

class ScriptRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_data_file("A.TGA", "a");
    h.write_data_file("B.TGA", "b");
    // Tool colours are 16-bit numbers in the menu table.
    h.write_sys_file("menu.tab",
                     "perm 4\ntool Pen pen\n"
                     "group G1\nset S1\ntool Record stanim\ntool End endanm\ntool Loop anmlup\n"
                     "tool EndLoop anmelp\ntool Note anmmsg\ntool Name asknam\n"
                     "group G2\nset S2\ntool Length plen 3 255\ntool Height phigh 4 32767\n"
                     "tool Where pwhere\ntool File pfile 2 4095\n");
    h.before_start = [this](Context& ctx) {
      register_tools(ctx, kAnimTools);
      register_tools(ctx, kSetupTools);
      register_tools(ctx, kProbeTools);
      ctx.get<LoopState>().stroke = dot_stroke;

      keys.install(ctx);
    };
    h.at_end = [this](Context& ctx) {
      trace = ctx.get<Trace>().lines;
      picture_name = ctx.get<Settings>().name;
      mode = script_mode(ctx);
    };
  }

  // A press on row `item` of a region (100: a frame line; at x on a
  // prompt-box line), or with region -1 in the picture at (x, y).
  void press(int region, int item, int x = -1, int y = 200) {
    if (region == -1) {
      pen.press_picture(x, y);
    } else {
      pen.press_menu(region, item, x);
    }
  }
  // A press that no hit test classifies (it ends a drag).
  void tip(int x, int y = 200) {
    hovers(3, x, y);
    pen.sample(3, x, y);
    hovers(2, x, y);
  }
  void hovers(int n, int x = 250, int y = 200) { pen.hovers(n, x, y); }
  void type_when(std::string shown, std::string typed) { keys.type_when(std::move(shown), std::move(typed)); }

  testing::RunResult run(std::vector<std::string> args) {
    testing::RunResult r = h.run(std::move(args));
    pen.new_run();
    keys.expect_all_typed();
    return r;
  }

  testing::Harness h;
  testing::PenSession pen{h};
  testing::KeysWhenShown keys;
  std::vector<std::string> trace;
  std::string picture_name;
  int mode = -1;
};

TEST_F(ScriptRecordingTest, APlayedRecordingGivesTheSamePictureAndTrace) {
  press(4, 0);         // Record
  press(7, 1, 29);     // the picture name: DEFAULT.ANM (text column 2)
  // A dragged number (start 5, 1 to 40): the pen goes from x 250 to x 0,
  // where the value stops at 1 and rebases, then on to x 243, which gives
  // 1 + 39 x 243 / 512 = 20.
  press(5, 0);         // Length
  hovers(2, 0);
  hovers(1, 243);
  tip(243);            // the press that takes the value
  press(5, 1);         // Height, typed
  type_when("Height of the mark:", "12\r");
  hovers(3);
  press(5, 2);         // Where
  press(7, 3, 200);    // picture x 200, on the row: y 300
  press(5, 3);         // File
  press(7, 3, 29);     // B
  press(-1, 100, 111, 222);  // a stroke in the picture
  press(4, 4);         // Note
  type_when("Type a note for the script:", "  two blanks lead\r");
  hovers(3);
  press(4, 1);         // End
  testing::RunResult recorded = run({"--headless"});
  ASSERT_EQ(recorded.exit_code, 0);
  EXPECT_EQ(mode, kInteractive);
  const std::vector<std::string> recorded_trace = trace;
  EXPECT_EQ(recorded_trace, (std::vector<std::string>{"length 20", "height 12", "answer 7 3 at 200,300",
                                                      "file B.TGA", "stroke 111,222"}));

  std::string note = "  two blanks lead";
  note.resize(40, '\0');
  const std::string script = h.read_data_file("DEFAULT.ANM");
  EXPECT_EQ(script, "\nplen 3 255 \n*nr 20 "
                    "\nphigh 4 32767 \n*nr 12 "
                    "\npwhere -1 -1 \n*phit 7 3 1 0 200 300 31 "
                    "\npfile 2 4095 *f B.TGA "
                    "\n*pad 1 0 111 222 31 "
                    "\nanmmsg -1 -1 *m " + note +
                    "\nendanm -1 -1 ");

  // Played in a fresh run: the end of the script waits for a press.
  hovers(6);
  press(100, 100);
  testing::RunResult played = run({"--headless", "DEFAULT.ANM"});
  ASSERT_EQ(played.exit_code, 0);
  EXPECT_EQ(trace, recorded_trace);
  EXPECT_EQ(mode, kInteractive);
  EXPECT_TRUE(played.frame == recorded.frame) << "the played picture differs";
  EXPECT_EQ(played.pixel(200, 300), 0xFF0000u);
  EXPECT_EQ(played.pixel(111, 222), 0x00FF00u);
  EXPECT_EQ(played.pixel(19, 20), 0x0000FFu);  // the length mark
  EXPECT_EQ(played.pixel(20, 20), 0u);
  EXPECT_EQ(played.pixel(11, 21), 0x007FFFu);  // the height mark
  EXPECT_EQ(played.pixel(12, 21), 0u);
}

TEST_F(ScriptRecordingTest, AnAnimatedNumberChangesOverTheLoopsPasses) {
  press(4, 0);      // Record
  press(7, 1, 29);  // DEFAULT.ANM
  press(4, 2);      // Loop
  type_when("How many passes", "3\r");
  hovers(3);
  press(5, 1);      // Height: Ctrl-A, then the key values 2 and 18
  type_when("Height of the mark:", "\x01");
  type_when("Next key value", "2 18\r");
  type_when("Press Enter to end the key values", "\r");
  hovers(3);
  press(4, 3);      // EndLoop
  press(4, 1);      // End
  run({"--headless"});
  EXPECT_EQ(trace, std::vector<std::string>{"height 2"});
  EXPECT_EQ(h.read_data_file("DEFAULT.ANM"),
            "\nanmlup -1 -1 \n*nr 3 \nphigh 4 32767 \n*nrng 2  2  18 \nanmelp -1 -1 \nendanm -1 -1 ");

  hovers(6);
  press(100, 100);
  run({"--headless", "DEFAULT.ANM"});
  EXPECT_EQ(trace, (std::vector<std::string>{"height 2", "height 10", "height 18"}));
}

TEST_F(ScriptRecordingTest, ATypedPictureNameIsRecordedAndPlayedBack) {
  press(4, 0);      // Record
  press(7, 1, 29);  // DEFAULT.ANM
  press(4, 5);      // Name
  type_when("New name:", "CAX\bT\r");
  hovers(3);
  press(4, 1);      // End
  run({"--headless"});
  ASSERT_EQ(picture_name, "CAT");
  EXPECT_EQ(h.read_data_file("DEFAULT.ANM"),
            "\nasknam -1 -1  *c 67  *c 65  *c 88  *c 8  *c 84  *c 13 \nendanm -1 -1 ");

  hovers(6);
  press(100, 100);
  run({"--headless", "DEFAULT.ANM"});
  EXPECT_EQ(picture_name, "CAT");
}

}  // namespace
}  // namespace pictra
