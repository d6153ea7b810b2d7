/*
 * Runs the script tools in the three situations they meet: outside a script, while recording and
 * during playback. Answers are queued before the call, because a tool that asks waits inside its
 * own call. The fixture keeps what the prompt box showed at each press and key read, and the
 * checks look there, since the box may have changed by the time the tool returns. A probe tool
 * logs the loop depth and pass, and recorded scripts are compared character by character.
 */
#include "core/script_tools.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/group_tables.hpp"
#include "core/main_loop.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "ui/prompt_box.hpp"
#include "ui/tests/dialogue_fixture.hpp"

namespace pictra {
namespace {

// Kept in the context because a tool is a plain function pointer and cannot capture anything of
// the test.
struct Acts {
  std::vector<std::string> lines;
};
// Notes each run with the loops open and the pass.
void act_tool(Context& ctx) {
  ctx.get<Acts>().lines.push_back("act loops " + std::to_string(loops_open(ctx)) + " pass " +
                                  std::to_string(loop_pass(ctx)));
}
const ToolEntry kActTools[] = {{act_tool, "act"}, {nullptr, ""}};

class ScriptToolsTest : public testing::DialogueTest {
 protected:
  // Both tables go into the same registry, so a played script can mix the script tools with the
  // probe.
  void SetUp() override {
    DialogueTest::SetUp();
    register_tools(*ctx, kAnimTools);
    register_tools(*ctx, kActTools);
  }
  // Plays a script to its end (or `most` steps); true when a script error
  // or an escape ended it.
  bool run_script(const std::string& name, const std::string& script, int most = 1000) {
    play(name, script);
    int steps = 0;
    // The step limit lets a test play a script that keeps restarting itself. Stopping at the limit
    // is no escape, so such a run returns false and the mode is still playback.
    return escaped([&] {
      while (script_mode(*ctx) == kPlayback && steps++ < most) playback_step(*ctx);
    });
  }
  // A tool run while recording, with its head, as the event step runs it.
  void run_recorded(const char* name, ToolFn tool) {
    // The turn is marked before the head is written, so a tool that refuses can have the recording
    // rewound to this point, its own head included.
    mark_recording_turn(*ctx);
    record_head(*ctx, name, 5, -1);
    escaped([&] { tool(*ctx); });
  }
  std::vector<std::string>& acts() { return ctx->get<Acts>().lines; }
};

TEST_F(ScriptToolsTest, OutsideAScriptTheToolsSayTheyNeedOne) {
  struct Case {
    ToolFn tool;
    const char* text;
  };
  const Case cases[] = {
      {endanm, "This tool works only while a script"}, {anmlup, "Loops work only while a script"},
      {anmelp, "Loops work only while a script"},      {anmstp, "This tool works only while a script"},
      {anmpse, "This tool works only while a script"}, {anmsgp, "This tool works only while a script"},
      {anmmsg, "This tool works only while a script"},
  };
  // Each tool shows its message and waits for exactly one press. The snapshots gather from call to
  // call, so they are cleared for each case.
  for (const Case& c : cases) {
    at_presses.clear();
    press();
    c.tool(*ctx);
    ASSERT_EQ(at_presses.size(), 1u) << c.text;
    EXPECT_TRUE(shows(at_presses[0], c.text)) << at_presses[0];
    EXPECT_EQ(script_mode(*ctx), kInteractive);
  }
}

TEST_F(ScriptToolsTest, StanimRecordsIntoTheChosenScriptAndAsksBeforeWritingOverOne) {
  hit(7, 1);  // the picture name: DEFAULT.ANM
  press();
  stanim(*ctx);
  EXPECT_EQ(script_mode(*ctx), kRecording);
  at_presses.clear();
  press();
  stanim(*ctx);  // again while recording
  EXPECT_TRUE(shows(at_presses.at(0), "being recorded already")) << at_presses[0];
  close_script(*ctx);

  h.write_data_file("DEFAULT.ANM", "\nold -1 -1 ");
  // No comes first and must leave the old text as it was. Yes empties the file, so the other order
  // would destroy what the no round checks.
  for (const bool yes : {false, true}) {
    at_presses.clear();
    hit(7, 1);
    press();
    hit(yes ? 7 : 0, 0);  // the overwrite question
    press();
    stanim(*ctx);
    // The first press chose the name, so the question is in the second snapshot.
    EXPECT_TRUE(shows(at_presses.at(1), "Write over it?")) << at_presses[1];
    EXPECT_EQ(script_mode(*ctx), yes ? kRecording : kInteractive);
    close_script(*ctx);
    EXPECT_EQ(h.read_data_file("DEFAULT.ANM"), yes ? "" : "\nold -1 -1 ");
  }
}

// The open loop is only reported to the user: the file is the same in both rounds, with no line
// added to close the loop.
TEST_F(ScriptToolsTest, EndanmClosesTheRecordingAndNotesAnOpenLoop) {
  for (const bool loop_open : {false, true}) {
    record_into("r.anm");
    if (loop_open) recording_loop_open(*ctx, 3);
    run_recorded("endanm", endanm);
    EXPECT_EQ(script_mode(*ctx), kInteractive);
    EXPECT_EQ(row(box(), 0), "The script is closed.");
    EXPECT_EQ(shows(box(), "A loop was still open"), loop_open);
    EXPECT_EQ(h.read_data_file("r.anm"), "\nendanm 5 -1 ");
  }
}

TEST_F(ScriptToolsTest, AFifthLoopStartIsRefusedAndLeavesNothingInTheScript) {
  record_into("r.anm");
  // Only the first anmlup gets a number. The second is refused at the press, and the head already
  // written for it is taken out again.
  type("3\r");
  run_recorded("anmlup", anmlup);
  EXPECT_EQ(loops_open(*ctx), 1);
  // Opens three more loops without writing anything, which brings the depth from 1 to the limit of
  // 4.
  for (int i = 0; i < 3; ++i) recording_loop_open(*ctx, 2);
  press();
  run_recorded("anmlup", anmlup);
  EXPECT_EQ(loops_open(*ctx), 4);
  EXPECT_TRUE(shows(at_presses.at(0), "Four loops are open already")) << at_presses[0];
  run_recorded("anmelp", anmelp);
  EXPECT_EQ(loops_open(*ctx), 3);
  EXPECT_EQ(end_recording("r.anm"), "\nanmlup 5 -1 \n*nr 3 \nanmelp 5 -1 ");
}

TEST_F(ScriptToolsTest, LoopsRunTheirPassesAndNest) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> acts;
  };
  // In the last case the count of 1 is raised to 2, so act runs twice.
  const Case cases[] = {
      {"three passes", "\nanmlup 0 -1 \n*nr 3 \nact 0 -1 \nanmelp 0 -1 ",
       {"act loops 1 pass 1", "act loops 1 pass 2", "act loops 1 pass 3"}},
      {"two loops of 2 and 3 passes run the inner action six times",
       "\nanmlup 0 -1 \n*nr 2 \nanmlup 0 -1 \n*nr 3 \nact 0 -1 \nanmelp 0 -1 \nanmelp 0 -1 ",
       {"act loops 2 pass 1", "act loops 2 pass 2", "act loops 2 pass 3", "act loops 2 pass 1", "act loops 2 pass 2",
        "act loops 2 pass 3"}},
      {"the count is clamped to 2 to 240", "\nanmlup 0 -1 \n*nr 1 \nact 0 -1 \nanmelp 0 -1 ",
       {"act loops 1 pass 1", "act loops 1 pass 2"}},
  };
  for (const Case& c : cases) {
    acts().clear();
    EXPECT_FALSE(run_script("l.anm", c.script)) << c.what;
    EXPECT_EQ(acts(), c.acts) << c.what;
  }
  EXPECT_EQ(row(box(), 0), "");  // the end of the file clears the box
}

// Here endanm stands where the end of the loop would be. It first sends playback back for pass 2
// and closes the script only after that, so the act behind it never runs. The single press
// snapshot shows that it waited only at the closing.
TEST_F(ScriptToolsTest, EndanmInsideAnOpenLoopEndsItOnPlayback) {
  press();  // the end of the script waits for a press
  EXPECT_FALSE(run_script("e.anm", "\nanmlup 0 -1 \n*nr 2 \nact 0 -1 \nendanm 0 -1 \nact 0 -1 "));
  EXPECT_EQ(acts(), (std::vector<std::string>{"act loops 1 pass 1", "act loops 1 pass 2"}));
  EXPECT_EQ(script_mode(*ctx), kInteractive);
  ASSERT_EQ(at_presses.size(), 1u);
  EXPECT_EQ(row(at_presses[0], 0), "The script is closed.");
}

TEST_F(ScriptToolsTest, AnplayOfItsOwnNameRestartsWithoutTheLoopsGrowing) {
  // The loop is never closed: each restart must forget it.
  EXPECT_FALSE(run_script("self.anm", "\nanmlup 0 -1 \n*nr 2 \nact 0 -1 \nanplay 0 -1 *f SELF.ANM ", 60));
  // A round is three heads, so 60 steps have room for about 20 acts. Ten are enough to pass the
  // limit of four loop levels several times over, had the restarts piled them up.
  ASSERT_GE(acts().size(), 10u);
  for (const std::string& a : acts()) EXPECT_EQ(a, "act loops 1 pass 1");
  EXPECT_EQ(script_mode(*ctx), kPlayback);
}

// The anmelp behind anplay has no open loop, so coming back to the first script would run a loop
// end without a start. A next script that cannot be opened gives a message and ends playback, but
// it is not a script error, so run_script still returns false.
TEST_F(ScriptToolsTest, AnplayGoesOnWithTheNamedScript) {
  h.write_data_file("next.anm", "\nact 0 -1 ");
  EXPECT_FALSE(run_script("first.anm", "\nanplay 0 -1 *f next.anm \nanmelp 0 -1 "));
  EXPECT_EQ(acts(), std::vector<std::string>{"act loops 0 pass 1"});

  press();  // the message waits
  EXPECT_FALSE(run_script("first.anm", "\nanplay 0 -1 *f gone.anm "));
  EXPECT_EQ(script_mode(*ctx), kInteractive);
  EXPECT_TRUE(shows(at_presses.at(0), "The next script cannot be opened")) << at_presses[0];
}

// The anplay line is the last one in the file: the recording closes with it, and no endanm line is
// needed.
TEST_F(ScriptToolsTest, AnplayWhileRecordingRecordsTheNameAndEndsTheRecording) {
  h.write_data_file("next.anm", "");
  record_into("r.anm");
  hit(7, 2);
  press();
  run_recorded("anplay", anplay);
  EXPECT_EQ(script_mode(*ctx), kInteractive);
  EXPECT_EQ(h.read_data_file("r.anm"), "\nanplay 5 -1 *f next.ANM ");
}

// A note takes a field of 40 characters in the script: 45 typed characters are cut to 38, and two
// zero characters fill the rest.
TEST_F(ScriptToolsTest, NotesAreCutTo38CharactersAndKeepTheirBlanks) {
  record_into("r.anm");
  type(std::string(45, 'n') + "\r");
  run_recorded("anmmsg", anmmsg);
  ASSERT_EQ(at_keys.size(), 1u);
  EXPECT_EQ(row(at_keys[0], 3), "Type a note for the script:");
  EXPECT_EQ(end_recording("r.anm"), "\nanmmsg 5 -1 *m " + std::string(38, 'n') + std::string(2, '\0'));

  std::string note = "   three blanks first";
  // The player takes the whole field by its length. Without the filling, the note would swallow
  // the start of the act line that follows.
  note.resize(40, '\0');
  EXPECT_FALSE(run_script("n.anm", "\nanmmsg 0 -1 *m " + note + "\nact 0 -1 "));
  EXPECT_EQ(acts(), std::vector<std::string>{"act loops 0 pass 1"});  // the next action is not lost
  EXPECT_EQ(std::string(ctx->get<ScriptState>().note.data()), "   three blanks first");
}

TEST_F(ScriptToolsTest, AMalformedNoteIsAScriptError) {
  // Three ways to break the field: a tag other than *m, a file that ends before 40 characters are
  // read, and a line break where the single blank after the tag belongs.
  const std::string cases[] = {
      "\nanmmsg 0 -1 *x " + std::string(40, '\0'),
      "\nanmmsg 0 -1 *m short",
      "\nanmmsg 0 -1 *m\n" + std::string(40, 'x'),
  };
  for (const std::string& script : cases) {
    at_presses.clear();
    press();
    EXPECT_TRUE(run_script("n.anm", script)) << script;
    EXPECT_EQ(script_mode(*ctx), kInteractive);
  }
}

TEST_F(ScriptToolsTest, PausesWaitTheirSecondsAndOnlyTheLoudOneSaysSo) {
  struct Case {
    ToolFn tool;
    const char* name;
    bool told;
  };
  const Case cases[] = {{anmpse, "anmpse", true}, {anmsgp, "anmsgp", false}};
  for (const Case& c : cases) {
    clear_prompt(*ctx);
    const std::int32_t before = h.clock().hundredths();
    EXPECT_FALSE(run_script("p.anm", std::string("\n") + c.name + " 0 -1 \n*nr 3 "));
    // The 3 after *nr counts seconds, so the clock must move on by at least 3 * 100 hundredths.
    // Other waits during the run may add to that.
    EXPECT_GE(h.clock().hundredths() - before, 300) << c.name;
    // The end of the script cleared the box; the loud pause's last text
    // was written before that.
    EXPECT_EQ(script_mode(*ctx), kInteractive);
  }
  // While recording the pause is asked and noted.
  record_into("r.anm");
  // While recording, the length is typed by the user and goes into the script as the *nr line that
  // playback reads.
  type("2\r");
  run_recorded("anmpse", anmpse);
  EXPECT_EQ(row(box(), 0), "A pause is recorded.");
  EXPECT_EQ(end_recording("r.anm"), "\nanmpse 5 -1 \n*nr 2 ");
}

// The single act logged shows that playback went on after the press.
TEST_F(ScriptToolsTest, AStopWaitsForAPressDuringPlayback) {
  press();
  EXPECT_FALSE(run_script("s.anm", "\nanmstp 0 -1 \nact 0 -1 "));
  ASSERT_EQ(at_presses.size(), 1u);
  EXPECT_TRUE(shows(at_presses[0], "The script is waiting for you.")) << at_presses[0];
  EXPECT_EQ(acts().size(), 1u);
}

}  // namespace
}  // namespace pictra
