// The whole program through the harness: start-up, the ways out, the main
// loop's keys and presses, and the command line. Each test writes the menu
// table it needs; presses on the menus are raw tablet samples at the cells
// of the entries.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/program.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"
#include "tests/fixtures/message_files.hpp"
#include "tests/harness/harness.hpp"
#include "ui/menu_display.hpp"
#include "ui/messages.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;
using testing::index_file;

// What the test tools saw during a run.
struct Log {
  // Kept in the Context while a run lasts. The fixture's at_end hook copies it into
  // SpineTest::log, since the tests read it after h.run has returned.
  std::vector<std::string> lines;
};
// The tools are plain functions that capture nothing, so the Context is their one way to leave a
// trace for the test.
void say(Context& ctx, std::string line) { ctx.get<Log>().lines.push_back(std::move(line)); }

// Registered as both act and act2. The record's name tells which entry was chosen, so the log
// reads "act act" or "act act2".
void act_tool(Context& ctx) { say(ctx, "act " + current_tool(ctx)->name); }
// The state is read at the moment the tool runs; by the end of the program it has changed again.
void probe_tool(Context& ctx) {
  say(ctx, std::string("break keys ") + (ctx.platform.break_keys->ignored() ? "ignored" : "live"));
}
// Esc is queued before wait_hit, so the wait meets it. The line after the wait reaches the log
// only if wait_hit returns, and a test takes its absence as proof that Esc left the tool from
// inside the wait.
void waiter_tool(Context& ctx) {
  // The text is logged rather than the name because it carries the menu mark: "^hWaiter" while the
  // tool runs, "^lWaiter" once the menu has been put right.
  say(ctx, "waiting " + current_tool(ctx)->text);
  ctx.platform.keyboard.push(platform::Keyboard::kEsc);  // Esc while the tool waits
  wait_hit(ctx);
  say(ctx, "after the wait");
}
// Unlike waiter_tool this one returns at once with Esc still in the queue, so the playback meets
// the key and not the tool.
void esc_tool(Context& ctx) {
  say(ctx, "esc");
  ctx.platform.keyboard.push(platform::Keyboard::kEsc);
}
void quiet_tool(Context&) {}

// The start-up tools the menus name stand here for the pens, which the
// menu tables of these tests do not open.
const ToolEntry kE2eTools[] = {{act_tool, "act"},     {act_tool, "act2"},     {probe_tool, "probe"},
                               {waiter_tool, "waiter"}, {esc_tool, "esc"},      {quiet_tool, "pen"},
                               {quiet_tool, "brush"},   {nullptr, ""}};

// The low byte is the control character, 0x18 for Ctrl-X and 0x03 for Ctrl-C; the high byte is the
// scan code of the letter's key.
constexpr std::uint16_t kCtrlX = 0x2D18;
constexpr std::uint16_t kCtrlC = 0x2E03;

// A test writes its files and queues its keys and pen samples first, then calls h.run, which plays
// them. The hooks set in SetUp serve each h.run of the test, and the members they fill hold the
// values of the latest run.
class SpineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This must come before write_menu: both write menu.tab, and this one leaves only the start-up
    // strip in it.
    write_messages(h.sys_dir());
    write_menu();
    h.before_start = [this](Context& ctx) {
      register_tools(ctx, kE2eTools);
      // The list is walked when a run starts, not here, so functions that a test pushes after
      // SetUp are still called. They come after the tools are registered.
      for (auto& f : setup) f(ctx);
    };
    // Everything is copied by value while the Context still exists; the tests compare the copies
    // later.
    h.at_end = [this](Context& ctx) {
      log = ctx.get<Log>().lines;
      trace = ctx.get<StartupState>().trace;
      system_dir = ctx.get<StartupState>().system_dir;
      escapes = ctx.get<RecoveryState>().escapes;
      mode = script_mode(ctx);
      // With no current tool the member keeps what it had before, so an empty string means that no
      // run has found one.
      if (ToolRecord* t = current_tool(ctx)) current = t->name;
      for (auto& f : inspect) f(ctx);
    };
  }
  // Takes the directory as an argument because one test fills several system directories. It may
  // be called twice on the same one: the text files are simply written anew.
  static void write_messages(const fs::path& dir) {
    for (const char* name : {"default.bmp", "tablet.ovr"}) {
      // copy_file without options throws when the target exists, so a file already there is left
      // as it is.
      if (!fs::exists(dir / name)) fs::copy_file(fs::path(PICTRA_SYS_DIR) / name, dir / name);
    }
    std::ofstream(dir / "prtstrng.err", std::ios::binary) << index_file(testing::console_texts());
    std::ofstream(dir / "prompt.err", std::ios::binary) << index_file(testing::prompt_texts(), "~PRM\n");
    std::ofstream(dir / "menu.tab", std::ios::binary) << kStartupStrip;
  }
  static constexpr const char* kStartupStrip = "perm 4\ntool Pen pen\ntool Brush brush\ntool Probe probe\n";
  // The menu table: the start-up tools on the last strip, and three groups
  // whose first sets fill tool columns 4 to 6.
  void write_menu() {
    // The whole table is built again from columns on every call, so tools may be added in any
    // order. After menu(4, "Act", "act") the first group reads "group G1", "set S1", "tool Act
    // act".
    std::string text = kStartupStrip;
    for (int c = 0; c < 3; ++c) {
      text += "group G" + std::to_string(c + 1) + "\nset S" + std::to_string(c + 1) + "\n" + columns[c];
    }
    h.write_sys_file("menu.tab", text);
  }
  // A tool appended to tool column 4-6.
  void menu(int region, std::string label, std::string name) {
    // The region must be 4, 5 or 6, since it indexes the array directly: region 5 is columns[1].
    // The file is rewritten at once, so this has to be called before h.run.
    columns[region - 4] += "tool " + label + " " + name + "\n";
    write_menu();
  }
  // The tool lines for columns 4 to 6, each ended by a newline. An empty string still gives its
  // group a set, one without tools.
  std::string columns[3];
  // The next press falls on this row of a region.
  void hit(int region, int item) { spots.push_back(testing::raw_for_row(region, item)); }
  // First in, first out: the nth press takes the nth hit. A hit alone sends nothing to the tablet.
  std::deque<testing::RawPoint> spots;
  // A press on the next spot; without one, on a frame line.
  void press() {
    testing::RawPoint p{1000, 1000};
    if (!spots.empty()) {
      p = spots.front();
      spots.pop_front();
    }
    // The pen hovers over the spot, goes down and comes up again. The closing hover ends this
    // press, so that the next one counts as new.
    h.pen(1, p.x, p.y);
    h.pen(3, p.x, p.y);
    h.pen(1, p.x, p.y);
  }
  // Leaves input in the queue behind the keys and presses, so that a run which ends early can be
  // told from one that used everything up.
  void hovers(int n) {
    for (int i = 0; i < n; ++i) h.pen(1, 1000, 1000);
  }
  // Row 0 is the top line of the prompt box, screen row 22, and row 1 is screen row 21. Trailing
  // blanks are dropped, so an empty line compares equal to "".
  std::string box_row(const testing::RunResult& r, int top_row) {
    std::string line = r.row(22 - top_row);
    // Columns 1-38 of the row: after the frame's line character (three
    // bytes of UTF-8), the box's text (ASCII here).
    std::size_t start = 1;
    while (start < line.size() && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) ++start;
    // After a three-byte frame character start is 3. The 38 bytes from there are 38 columns only
    // while the text is ASCII.
    line = line.substr(start, 38);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }

  // One harness serves all runs of a test, so files written for the first run are still there for
  // the second.
  testing::Harness h;
  // Never cleared between runs: a function pushed once is called again at each later h.run of the
  // same test.
  std::vector<std::function<void(Context&)>> setup;
  // Called after the standard copies while the Context is still alive, for state that the members
  // below do not hold.
  std::vector<std::function<void(Context&)>> inspect;
  std::vector<std::string> log;
  // After a start that failed, the last entry is the step at which it stopped.
  std::vector<StartupStep> trace;
  std::string system_dir;
  std::string current;
  // Starts at -1 so that a check for 0 escapes cannot pass unless the at_end hook has run.
  int escapes = -1;
  int mode = -1;
};

TEST_F(SpineTest, StartUpRunsItsTwentyNineStepsInOrderAndNamesEachStandIn) {
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  // ASSERT rather than EXPECT, because the loop below indexes 29 entries.
  ASSERT_EQ(trace.size(), 29u);
  for (int i = 0; i < 29; ++i) EXPECT_EQ(trace[static_cast<std::size_t>(i)].number, i + 1);
  // A name's place in the list is its step number less one: "board" is step 8, and "menu table" is
  // step 16, where a start without its tool stops.
  const std::vector<std::string> names = {
      "start-up colours", "text screen in 80 x 25 colour text mode", "division rule", "system directory",
      "message table", "banner", "banner pause", "board", "settings", "tablet", "image memory pool",
      "break keys and disk-error handler", "custom cursor", "start-up size", "start-up tool check",
      "menu table", "default bitmap font", "palette window", "default palette and status colours",
      "scratch image", "start-up tool run", "text screen drawn", "start-up size made current",
      "status-field tools", "start-up finished", "prompt-box handler told (-1, -1)", "image buffers",
      "main loop fresh start", "message table released"};
  std::vector<std::string> got;
  std::vector<int> standins;
  for (const StartupStep& s : trace) {
    got.push_back(s.name);
    if (!s.standin.empty()) standins.push_back(s.number);
  }
  EXPECT_EQ(got, names);
  // The steps whose subsystems are not built yet say so; the rest ran in full.
  EXPECT_EQ(standins, (std::vector<int>{8}));
}

// In a window the banner is held for three seconds and the entry beeps
// sound before and after the start-up sequence; a headless run has nobody
// to greet and goes straight on.
TEST_F(SpineTest, TheBannerIsPrintedByteForByteAndHeldForThreeSecondsInAWindow) {
  for (const bool headless : {false, true}) {
    SCOPED_TRACE(headless ? "headless" : "window");
    // The harness's clock is shared by both passes and goes on between them, so the start is read
    // afresh each time.
    const std::int32_t start = h.clock().hundredths();
    std::int32_t after = 0;
    // assign replaces the function of the pass before. With push_back the old one would be called
    // too, writing through a reference to an after that no longer exists.
    inspect.assign(1, [&after](Context& ctx) { after = ctx.platform.clock->hundredths(); });
    testing::RunResult r = h.run(headless ? std::vector<std::string>{"--headless"} : std::vector<std::string>{});
    EXPECT_EQ(r.console, "\n\t\t\t\t    PICTRA/32                         \n\t\t\t\t On the Targa 32\n\n");
    if (headless) {
      // The clock counts hundredths, so 300 is the three seconds of the banner.
      EXPECT_LT(after - start, 300);
      EXPECT_TRUE(r.tones.empty());
    } else {
      EXPECT_GE(after - start, 300);
      ASSERT_GE(r.tones.size(), 2u);
      EXPECT_EQ(r.tones[0], (platform::Tone{1000, 1}));
      EXPECT_EQ(r.tones[1], (platform::Tone{1000, 1}));
    }
  }
}

// These runs call run_program on the harness's platform with hand-made Options, so the hooks from
// SetUp play no part and the test tools are registered again here.
TEST_F(SpineTest, TheSystemDirectoryComesFromOkusys) {
  // Without --sys: OKUSYS names the system directory.
  struct Case {
    const char* value;  // null: unset
    std::string dir;
    std::string message_dir;  // where the message files are put (under the root)
  };
  // An unset variable gives an empty name, a lone letter gains its colon, and a longer path gains
  // a closing backslash unless it has one.
  const Case cases[] = {
      {nullptr, "", "data"},
      {"D", "D:", "d-drive"},
      {"C:\\P", "C:\\P\\", "c-drive/P"},
      {"C:\\P\\", "C:\\P\\", "c-drive/P"},
  };
  for (const Case& c : cases) {
    fs::create_directories(h.root() / c.message_dir);
    // The last two cases share c-drive/P, so the second call finds the bitmap and the overlay
    // already in place.
    write_messages(h.root() / c.message_dir);
    platform::Platform& p = h.platform();
    p.console = std::make_unique<platform::CapturingConsole>();
    p.dos.map_drive('D', (h.root() / "d-drive").string());
    p.dos.map_drive('C', (h.root() / "c-drive").string());
    // A new environment for each case, so that no OKUSYS from the case before is left in it.
    p.env = platform::Environment();
    if (c.value) p.env.set("OKUSYS", c.value);
    Options o;
    o.headless = true;
    o.before_start = [](Context& ctx) { register_tools(ctx, kE2eTools); };
    std::string dir;
    o.at_end = [&](Context& ctx) { dir = ctx.get<StartupState>().system_dir; };
    EXPECT_EQ(run_program(p, o), 0) << (c.value ? c.value : "unset");
    EXPECT_EQ(dir, c.dir) << (c.value ? c.value : "unset");
  }
}

TEST_F(SpineTest, AnOkusysTooLongForTheDirectoryEndsTheStart) {
  platform::Platform& p = h.platform();
  // The three characters of "C:\" and 36 letters make 39, the shortest name over the limit of 38.
  const std::string long_dir = "C:\\" + std::string(36, 'A');  // 39 characters
  p.env.set("OKUSYS", long_dir);
  Options o;
  o.headless = true;
  EXPECT_EQ(run_program(p, o), 1);
  // The cast is not checked; it relies on the harness giving its platform a CapturingConsole.
  EXPECT_EQ(static_cast<platform::CapturingConsole&>(*p.console).text(),
            "OKUSYS names a system directory longer than 38 characters: " + long_dir + "\n\n");
}

TEST_F(SpineTest, TheCommandLinePlaysTheLastScriptThatOpens) {
  h.write_data_file("demo.anm", "\nact -1 -1 ");
  h.write_data_file("other.anm", "\nact2 -1 -1 ");
  const std::string abs = (h.data_dir() / "other.anm").string();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> ran;
    std::string box;  // the prompt box's top row at the end
  };
  // The name matches in any mix of case. Arguments that are not a name with the extension, "x.an"
  // and a bare ".ANM", are passed over without an error, and of two scripts only the last plays.
  const Case cases[] = {
      {{"demo.anm"}, {"act act"}, ""},
      {{"DEMO.ANM"}, {"act act"}, ""},
      {{"Demo.Anm"}, {"act act"}, ""},
      {{abs}, {"act act2"}, ""},  // a host path is taken as written
      {{"x.an"}, {}, ""},
      {{".ANM"}, {}, ""},
      {{"demo.anm", "other.anm"}, {"act act2"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--headless");
    testing::RunResult r = h.run(args);
    EXPECT_EQ(r.exit_code, 0) << c.args[0];
    // at_end assigns the log rather than adding to it, so nothing from the case before remains.
    EXPECT_EQ(log, c.ran) << c.args[0];
    EXPECT_EQ(mode, kInteractive) << c.args[0];
    EXPECT_EQ(box_row(r, 0), c.box) << c.args[0];
  }
}

TEST_F(SpineTest, AScriptThatCannotBeOpenedFailsAHeadlessRunAndIsShownOtherwise) {
  h.write_data_file("demo.anm", "\nact -1 -1 ");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"nosuch.anm"}, std::vector<std::string>{"demo.anm", "nosuch.anm"}}) {
    std::vector<std::string> headless = args;
    headless.insert(headless.begin(), "--headless");
    testing::RunResult r = h.run(headless);
    EXPECT_EQ(r.exit_code, 1) << args.back();
    // In the second case demo.anm does open, yet it must not play, because the script named last
    // fails.
    EXPECT_EQ(log, std::vector<std::string>{}) << "nothing plays";
    EXPECT_NE(r.console.find("nosuch.anm cannot be opened\n"), std::string::npos) << r.console;
  }
  // With a window the artist is told in the prompt box, and the run goes on.
  testing::RunResult r = h.run({"nosuch.anm"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box_row(r, 0), "The script cannot be opened.");
}

TEST_F(SpineTest, AForbiddenStartUpToolGivesWayToTheBrush) {
  // The tool check is step 15 and the menu table step 16, so the name is replaced by the brush
  // before the menu is searched; chalk needs no menu entry here.
  h.write_sys_file("DEFAULT.SET", "ctool=chalk\n");
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.console.find("\nchalk may not start the program; the brush is used.\n"), std::string::npos)
      << r.console;
  EXPECT_EQ(current, "brush");
}

TEST_F(SpineTest, NoMenuToolWithTheStartUpNameEndsTheStart) {
  // Replaces the whole table, the permanent strip included, so pen, the start-up tool when no
  // settings file names another, is nowhere to be found.
  h.write_sys_file("menu.tab", "group G\nset S\ntool Box box\n");
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.console.find("No menu tool has the start-up tool's name: pen\n"), std::string::npos) << r.console;
  EXPECT_EQ(trace.back().number, 16);
}

TEST_F(SpineTest, AnUnreadableDefaultFontEndsTheStart) {
  // Overwrites the good font that SetUp copied in.
  h.write_sys_file("default.bmp", "not a font");
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.console.find("The default bitmap font could not be read: " + h.sys_dir().string() + "/default.bmp\n"),
            std::string::npos)
      << r.console;
}

TEST_F(SpineTest, TheStartUpToolRunsOnceWithTheBreakKeysIgnored) {
  // The probe can be named here because the start-up strip has an entry for it.
  h.write_sys_file("DEFAULT.SET", "ctool=probe\n");
  // Starts true so that the check below fails if the inspecting function is never called.
  bool after = true;
  inspect.push_back([&](Context& ctx) { after = ctx.platform.break_keys->ignored(); });
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(log, std::vector<std::string>{"break keys ignored"});
  EXPECT_FALSE(after);  // given back on the way out
  EXPECT_EQ(current, "probe");
}

TEST_F(SpineTest, ExitAnsweredInThePromptBoxEndsWithZero) {
  menu(4, "Exit", "exit");
  menu(4, "Act", "act");
  hit(4, 0);  // the tool
  hit(7, 2);  // the answer
  hit(4, 1);  // never reached
  press();
  press();
  press();
  hovers(5);
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  // The third press lay on Act, so an empty log shows that the program ended at the answer.
  EXPECT_TRUE(log.empty());
  // The question is still on the screen because the program ends without clearing the box.
  EXPECT_EQ(box_row(r, 0), "End the program?");
}

TEST_F(SpineTest, ExitAnsweredElsewhereCarriesOn) {
  menu(4, "Exit", "exit");
  menu(4, "Act", "act");
  hit(4, 0);
  // This press is used up as the answer; only the third one chooses a tool, and the box is empty
  // by then.
  hit(0, 0);  // not the prompt box
  hit(4, 1);
  press();
  press();
  press();
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(log, std::vector<std::string>{"act act"});
  EXPECT_EQ(box_row(r, 0), "");
}

TEST_F(SpineTest, ZapClearsThePictureToTheBackgroundOnlyWhenAnsweredInTheBox) {
  menu(4, "Zap", "zap");
  h.write_sys_file("DEFAULT.SET", "bcol=1193046\n");  // 0x123456
  hit(4, 0);
  hit(0, 0);  // answered outside the box
  press();
  press();
  testing::RunResult r = h.run({"--headless"});
  // The background colour is not 0, so a pixel of 0 shows that nothing was cleared.
  EXPECT_EQ(r.pixel(0, 0), 0u);
  EXPECT_EQ(box_row(r, 0), "");

  // The same menu and colour, new presses.
  hit(4, 0);
  hit(7, 0);  // answered in the box
  press();
  press();
  r = h.run({"--headless"});
  EXPECT_EQ(r.pixel(0, 0), 0x123456u);
  // The picture is 512 by 400, so this is its last column and last row.
  EXPECT_EQ(r.pixel(511, 399), 0x123456u);
  EXPECT_EQ(r.pixel(0, 400), 0u);  // rows past the picture are not touched
  EXPECT_EQ(box_row(r, 0), "");
}

TEST_F(SpineTest, CtrlXEndsTheProgramAtOnceAndCtrlCDoesNothing) {
  bool exhausted = false;
  setup.push_back([&](Context& ctx) {
    // The harness's own handler is kept and still called; the wrapper only notes that the input
    // ran out.
    auto original = ctx.platform.on_input_exhausted;
    ctx.platform.on_input_exhausted = [&exhausted, original] {
      exhausted = true;
      original();
    };
  });
  h.key(kCtrlC);
  h.key(kCtrlX);
  // These samples stay unread if Ctrl-X works. Without them the run might end for want of input
  // and look the same.
  hovers(10);
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(exhausted);  // Ctrl-X ended it, not the end of the input
  EXPECT_EQ(escapes, 0);

  // The wrapper from the first half is installed again for this run and writes to the same flag,
  // so the flag has to be reset.
  exhausted = false;
  h.key(kCtrlC);
  hovers(3);
  r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(exhausted);  // Ctrl-C did nothing; the run went on to its end
  EXPECT_EQ(escapes, 0);
}

TEST_F(SpineTest, EscWhileTheMainLoopWaitsStartsTheTurnAgain) {
  // Two calls are expected: start-up step 26 makes the first, and the second shows that Esc starts
  // the turn afresh.
  std::vector<std::string> told;
  setup.push_back([&](Context& ctx) {
    set_prompt_handler(ctx, [&told](Context&, int row, int x) {
      told.push_back(std::to_string(row) + "," + std::to_string(x));
    });
  });
  h.key(platform::Keyboard::kEsc);
  hovers(3);
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(told, (std::vector<std::string>{"-1,-1", "-1,-1"}));  // at start-up, then by the escape
}

TEST_F(SpineTest, EscWhileAToolWaitsReturnsToTheMainLoopAndPutsTheMenuRight) {
  menu(5, "Waiter", "waiter");
  hit(5, 0);
  press();
  hovers(3);
  std::string text;
  inspect.push_back([&](Context& ctx) {
    ToolRecord* tools = nullptr;
    // The tool is the first in its column, so the record column_set hands back is the Waiter's. If
    // there is none the text stays empty and the check fails.
    if (column_set(ctx, 5, tools) && tools != nullptr) text = tools->text;
  });
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  // "after the wait" is missing, so Esc did not return into the tool.
  EXPECT_EQ(log, std::vector<std::string>{"waiting ^hWaiter"});
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(text, "^lWaiter");
}

TEST_F(SpineTest, EscDuringPlaybackStopsAtTheNextHead) {
  // Each head is a tool's name with two numbers. The esc tool finishes its own turn, and the Esc
  // it queued stops the playback before act2 is begun.
  h.write_data_file("e.anm", "\nact -1 -1 \nesc -1 -1 \nact2 -1 -1 ");
  testing::RunResult r = h.run({"--headless", "e.anm"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"act act", "esc"}));
  EXPECT_EQ(mode, kInteractive);
}

TEST_F(SpineTest, AMissingConsoleFileEndsTheStartWithItsReason) {
  h.remove_sys_file("prtstrng.err");
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 1);
  // The whole console is compared. The message table is step 5 and the banner step 6, so not even
  // the banner may appear before the error.
  EXPECT_EQ(r.console, "****FATAL**** Unable to open message file: " + h.sys_dir().string() +
                           "/prtstrng.err\n" + kSystemDirHint + "\n\n");
}

TEST_F(SpineTest, AMissingPromptFileShowsTheFallbackLines) {
  h.remove_sys_file("prompt.err");
  // A script that cannot be opened makes a windowed run show a prompt message, and with the prompt
  // file gone the fallback lines take its place.
  testing::RunResult r = h.run({"nosuch.anm"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box_row(r, 0), "Unable to print error/prompt message:");
  EXPECT_EQ(box_row(r, 1), "Cannot open PROMPT.ERR file.");
}

TEST_F(SpineTest, TheScreenDumpAndThePictureAreWrittenAtTheEnd) {
  const std::string dump = (h.root() / "screen.txt").string();
  const std::string ppm = (h.root() / "picture.ppm").string();
  testing::RunResult r = h.run({"--headless", "--screen-dump", dump, "--snapshot", ppm});
  EXPECT_EQ(r.exit_code, 0);
  std::ifstream in(dump, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), r.screen);
  std::ifstream pic(ppm, std::ios::binary);
  std::stringstream bytes;
  bytes << pic.rdbuf();
  const std::string header = "P6\n512 400\n255\n";
  EXPECT_EQ(bytes.str().substr(0, header.size()), header);
  // Three bytes for each pixel: 512 x 400 x 3 is 614400 bytes after the header.
  EXPECT_EQ(bytes.str().size(), header.size() + 512u * 400u * 3u);

  // A file that cannot be written says why; the run's code stands.
  const std::string nowhere = (h.root() / "no-such-folder" / "picture.ppm").string();
  r = h.run({"--headless", "--snapshot", nowhere});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.console.find("Cannot write " + nowhere + " (No such file or directory); an old file of that name is kept."),
            std::string::npos)
      << r.console;
}

// The program itself, as a user starts it.
int run_binary(const std::string& args, std::string* out) {
  // The shell splits args into words, so paths in it must contain no blanks. Error output is
  // joined to the normal output so that a failing check can show both.
  const std::string cmd = std::string(PICTRA_BINARY) + " " + args + " 2>&1";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out->append(buf, n);
  const int status = ::pclose(pipe);
  // An exit status lies between 0 and 255, so -1 can stand for a program that a signal ended or
  // that never started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SpineTest, TheProgramStartsHeadlessAndEndsWhenNothingIsQueued) {
  // The shipped menu, whose pen the program itself binds.
  fs::copy_file(fs::path(PICTRA_SYS_DIR) / "menu.tab", h.sys_dir() / "menu.tab", fs::copy_options::overwrite_existing);
  const std::string dump = (h.root() / "screen.txt").string();
  std::string out;
  EXPECT_EQ(run_binary("--headless --sys " + h.sys_dir().string() + " --screen-dump " + dump, &out), 0) << out;
  EXPECT_NE(out.find("PICTRA/32"), std::string::npos) << out;
  std::ifstream in(dump, std::ios::binary);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) ++lines;
  // One line for each row of the 80 x 25 text screen.
  EXPECT_EQ(lines, 25);
}

TEST_F(SpineTest, AHeadlessPlaybackGoesOnPastAToolThatWaitsForThePenToBeUp) {
  // Without a pen, a played shape entry finds the pen away at once: the
  // stroke after the filter's box is painted too.
  const fs::path built = PICTRA_SYS_DIR;
  const fs::path script = h.root() / "BOX.ANM";
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before the program opens it. The first stroke runs along y = 100 and the second, after
  // the filter's box, along y = 300, both from x = 100 to 200.
  std::ofstream(script, std::ios::binary) << "\npen -1 -1 \n*pad 1 0 100 100 31 \n*pad 0 0 200 100 31 "
                                             "\navebox -1 -1 \n*phit -1 -1 0 0 50 50 31 "
                                             "\n*phit -1 -1 0 0 250 150 31 \n*phit -1 -1 0 0 400 300 31 "
                                             "\npen -1 -1 \n*pad 1 0 100 300 31 \n*pad 0 0 200 300 31 \n";
  const fs::path snapshot = h.root() / "box.ppm";
  std::string out;
  // ASSERT, because the checks below need the snapshot this run writes.
  ASSERT_EQ(run_binary("--headless --sys " + built.string() + " --frame-file " + (h.root() / "f.mem").string() +
                           " --snapshot " + snapshot.string() + " " + script.string(),
                       &out),
            0)
      << out;
  // A binary PPM of 512 x 400, the top row first.
  std::ifstream in(snapshot, std::ios::binary);
  const std::string ppm((std::istreambuf_iterator<char>(in)), {});
  const std::string header = "P6\n512 400\n255\n";
  ASSERT_EQ(ppm.compare(0, header.size(), header), 0);
  // Picture rows count from the bottom and PPM rows from the top: y = 300 is file row 99, so pixel
  // (150, 300) starts (99 * 512 + 150) * 3 = 152514 bytes after the header. Red is the first of
  // its three bytes.
  auto red = [&](int x, int y) {
    return static_cast<unsigned char>(ppm[header.size() + (static_cast<std::size_t>(399 - y) * 512 + x) * 3]);
  };
  EXPECT_NE(red(150, 300), 0) << "the stroke after the box";
  EXPECT_NE(red(150, 100), 0) << "the stroke before it";
}

TEST_F(SpineTest, TheBuiltSystemDirectoryStartsTheProgram) {
  const fs::path built = PICTRA_SYS_DIR;
  // Skipped rather than failed when either message file is absent, since this test uses the built
  // directory itself and not the one SetUp fills.
  if (!fs::exists(built / "prtstrng.err") || !fs::exists(built / "prompt.err")) {
    GTEST_SKIP() << "the build's system directory has no message files yet";
  }
  std::string out;
  EXPECT_EQ(run_binary("--headless --sys " + built.string(), &out), 0) << out;
}

}  // namespace
}  // namespace pictra
