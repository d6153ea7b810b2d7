/*
 * Drives the script reader, writer and player with small .anm files and checks what comes out.
 * Probe tools append lines to a log in the run's context, so a test plays a script and compares
 * the log with the runs it expects. Playback goes step by step inside a recovery point, which is
 * where an escape from a script error lands. The recording tests go the other way: they call the
 * record functions and read the written file back.
 */
#include "core/script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "tests/fixtures/parts.hpp"
#include "paint/colour_run.hpp"

namespace pictra {
namespace {

// What the test tools saw, kept in the run's context like any state.
struct ToolLog {
  std::vector<std::string> lines;
};

// Takes the size and colour from the current tool's record, so a line such as "act 5 -1 pass 1/1"
// shows that the player filled the record before it called the handler.
void log_tool(Context& ctx) {
  ToolRecord* t = current_tool(ctx);
  ctx.get<ToolLog>().lines.push_back(t->name + " " + std::to_string(t->size) + " " + std::to_string(t->colour) +
                                     " pass " + std::to_string(loop_pass(ctx)) + "/" +
                                     std::to_string(loop_total(ctx)));
}
// The handler reads the count itself: the player has used up only the head, and the tag and its
// number follow in the same stream.
void loop_start_tool(Context& ctx) {
  if (next_tag(ctx) != "*nr") script_error(ctx);
  loop_begin(ctx, read_tag_int(ctx));
}
void loop_end_tool(Context& ctx) { loop_end(ctx); }
void animated_tool(Context& ctx) {
  if (next_tag(ctx) != "*nrng") script_error(ctx);
  const std::vector<int> keys = read_key_values(ctx);
  ctx.get<ToolLog>().lines.push_back(std::to_string(animated_value(keys, loop_pass(ctx), loop_total(ctx))));
}
// next_tag may run other heads before it returns. Their lines land in the log first, because this
// push happens only once the tag is known.
void tag_tool(Context& ctx) { ctx.get<ToolLog>().lines.push_back("tag " + next_tag(ctx)); }

const ToolEntry kTestTools[] = {{log_tool, "act"},        {loop_start_tool, "lup"}, {loop_end_tool, "elp"},
                                {animated_tool, "anum"}, {tag_tool, "tagged"},     {nullptr, ""}};

class ScriptTest : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    register_tools(*ctx, kTestTools);
  }
  // Runs the script to its end or to the first escape. The guard gives up after 9999 steps, so a
  // script that never ends fails its test's checks and does not hang the run.
  void play(const std::string& script) {
    h.write_data_file("t.anm", script);
    start_playback(*ctx, h.platform().dos.open("t.anm", platform::OpenMode::kRead), "t.anm");
    int guard = 0;
    with_recovery_point(*ctx, [&] {
      while (script_mode(*ctx) == kPlayback && ++guard < 10000) playback_step(*ctx);
    });
  }
  std::vector<std::string>& log() { return ctx->get<ToolLog>().lines; }
};

// Pass 1 falls on the first key and the last pass on the last key, with the others spread evenly
// between. For {0, 100, 0} over five passes, pass 2 lies 1 * 2 / 4 = half a key gap along, which
// gives 50.
TEST(AnimatedValue, KeysSpreadOverThePasses) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int total;
    std::vector<int> values;  // for passes 1 to total
  };
  const Case cases[] = {
      {"two keys over three passes", {10, 30}, 3, {10, 20, 30}},
      {"there and back over five", {0, 100, 0}, 5, {0, 50, 100, 50, 0}},
      {"one key", {7}, 4, {7, 7, 7, 7}},
      {"one pass takes the first key", {3, 9}, 1, {3}},
      {"negative steps", {-10, 10}, 3, {-10, 0, 10}},
      {"halves round away from zero", {0, 1}, 3, {0, 1, 1}},
      {"and below zero too", {0, -1}, 3, {0, -1, -1}},
      {"steps wider than 16 bits", {0, 30000, 0}, 5, {0, 15000, 30000, 15000, 0}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (int p = 1; p <= c.total; ++p) got.push_back(animated_value(c.keys, p, c.total));
    EXPECT_EQ(got, c.values) << c.what;
  }
  EXPECT_EQ(animated_value(std::vector<int>{1, 2, 3}, 99, 5), 3);  // a pass past the end stays on the last key
}

// The readers share one stream, so each check also fixes how much the one before it used up. The
// number too wide for 32 bits is gone after its failed read, while x12 is still there for
// read_word.
TEST_F(ScriptTest, WordsNumbersAndColoursAreReadAsScanfReadsThem) {
  h.write_data_file("r.anm", "  hello\n*nr -12 +7 4294967295 -2147483648 4294967296 x12");
  start_playback(*ctx, h.platform().dos.open("r.anm", platform::OpenMode::kRead), "r.anm");
  EXPECT_EQ(read_word(*ctx), "hello");
  EXPECT_EQ(read_word(*ctx), "*nr");
  EXPECT_EQ(read_int(*ctx), -12);
  EXPECT_EQ(read_int(*ctx), 7);
  EXPECT_EQ(read_colour(*ctx), -1);  // unsigned decimal of a 32-bit colour
  EXPECT_EQ(read_colour(*ctx), INT32_MIN);
  EXPECT_EQ(read_colour(*ctx), std::nullopt);  // does not fit 32 bits
  EXPECT_EQ(read_int(*ctx), std::nullopt);     // not a number: the word stays to be read
  EXPECT_EQ(read_word(*ctx), "x12");
  EXPECT_EQ(read_word(*ctx), std::nullopt);
}

// 0xFF00FF00 is 4278255360, and less 4294967296 that is the -16711936 expected in the file. Each
// head brings its own line break in front and leaves a blank behind, so more text can follow
// directly.
TEST_F(ScriptTest, HeadsAndColoursAreWrittenAs32BitValues) {
  start_recording(*ctx, h.platform().dos.open("w.anm", platform::OpenMode::kCreateRW));
  record_head(*ctx, "pen", 5, -1);
  record_head(*ctx, "box", -1, static_cast<std::int32_t>(0xFF00FF00u));
  record(*ctx, "\n*col ");
  record_colour(*ctx, 0x7FFFFFFF);
  close_script(*ctx);
  EXPECT_EQ(h.read_data_file("w.anm"), "\npen 5 -1 \nbox -1 -16711936 \n*col 2147483647 ");
}

// The word junk names no registered tool and is passed over on the way to the next head. The
// colour 4294967295 has the same 32 bits as -1 and is logged as -1.
TEST_F(ScriptTest, PlaybackRunsEachHeadWithItsSizeAndColour) {
  play("\nact 5 -1 junk\nact -1 4294967295 \n");
  EXPECT_EQ(log(), (std::vector<std::string>{"act 5 -1 pass 1/1", "act -1 -1 pass 1/1"}));
  EXPECT_EQ(script_mode(*ctx), kInteractive);
}

// A step runs one head. The third step meets the end of the file and runs none, so the current
// tool is still the second act with its colour 98.
TEST_F(ScriptTest, TheRecordOfAPlayedToolOutlivesItsStep) {
  h.write_data_file("t.anm", "\nact 7 99 \nact 8 98 ");
  start_playback(*ctx, h.platform().dos.open("t.anm", platform::OpenMode::kRead), "t.anm");
  with_recovery_point(*ctx, [&] { playback_step(*ctx); });
  ToolRecord* first = current_tool(*ctx);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "act");
  EXPECT_EQ(first->size, 7);
  // The record made for a head has the tool's name as its label, behind the "^l" of a bound, idle
  // entry.
  EXPECT_EQ(first->text, "^lact");
  with_recovery_point(*ctx, [&] { playback_step(*ctx); });
  EXPECT_EQ(current_tool(*ctx)->size, 8);
  with_recovery_point(*ctx, [&] { playback_step(*ctx); });  // the end
  EXPECT_EQ(current_tool(*ctx)->colour, 98);
}

// In the second head next_tag meets "act 3 -1" before "*nr" and runs it inside the outer tool's
// step, so the act line comes before "tag *nr". The word plain has no star, yet it is returned
// because no tool has that name.
TEST_F(ScriptTest, NextTagRunsHeadsOnTheWayAndReturnsOtherWords) {
  play("\ntagged 0 0 *phit\ntagged 0 0 act 3 -1 *nr\ntagged 0 0 plain");
  EXPECT_EQ(log(), (std::vector<std::string>{"tag *phit", "act 3 -1 pass 1/1", "tag *nr", "tag plain"}));
}

TEST_F(ScriptTest, PadAndPenexeLinesReachThePadAndThePromptHandler) {
  std::vector<std::string> seen;
  // Both handlers hold a reference to seen, so they must not run once this test body has returned.
  // The "10" in the expected line is hovered 1 followed by lifted 0.
  ctx->get<LoopState>().stroke = [&](Context& c) {
    const PenEvent& p = pen_event(c);
    seen.push_back("pad " + std::to_string(p.hovered) + std::to_string(p.lifted) + " " + std::to_string(p.x) +
                   "," + std::to_string(p.y) + " " + std::to_string(p.pressure));
  };
  set_prompt_handler(*ctx, [&](Context&, int row, int x) {
    seen.push_back("prompt " + std::to_string(row) + " " + std::to_string(x));
  });
  // "*lcrun" loads the colour run file named after it, as lcrun does.
  std::string crf(129, '\0');
  // The first byte is checked below as the count, and bytes 5 to 7 as the 0x00FFFFFF in slots[1].
  crf[0] = 2;
  crf[5] = crf[6] = crf[7] = '\xFF';
  h.write_data_file("R.CRF", crf);
  play("\n*pad 1 0 100 200 17 \n*penexe 3 120\n*lcrun 1 2 *f R.CRF nonsense 9");
  EXPECT_EQ(seen, (std::vector<std::string>{"pad 10 100,200 17", "prompt 3 120"}));
  // The pad line set hovered, and the end of playback must not leave the pen hovering.
  EXPECT_FALSE(pen_event(*ctx).hovered);
  EXPECT_EQ(ctx->get<ColourRun>().count, 2);
  EXPECT_EQ(ctx->get<ColourRun>().slots[1], 0x00FFFFFFu);
}

// Two outer passes of three inner ones make six runs. The pass and total seen by a tool are those
// of the innermost loop, whose pass starts at 1 again on the second outer round.
TEST_F(ScriptTest, NestedLoopsRunTheInnerActionForEveryPass) {
  play("\nlup -1 -1 *nr 2\nlup -1 -1 *nr 3\nact -1 -1\nelp -1 -1\nelp -1 -1\n");
  EXPECT_EQ(log(), (std::vector<std::string>{"act -1 -1 pass 1/3", "act -1 -1 pass 2/3", "act -1 -1 pass 3/3",
                                             "act -1 -1 pass 1/3", "act -1 -1 pass 2/3", "act -1 -1 pass 3/3"}));
  EXPECT_EQ(loops_open(*ctx), 0);
}

// The first number after *nrng is how many keys follow: "2 10 30" means the two keys 10 and 30.
TEST_F(ScriptTest, AnimatedNumbersFollowTheLoopPass) {
  play("\nlup -1 -1 *nr 3 anum -1 -1 *nrng 2 10 30 elp -1 -1"
       "\nlup -1 -1 *nr 5 anum -1 -1 *nrng 3 0 100 0 elp -1 -1");
  EXPECT_EQ(log(), (std::vector<std::string>{"10", "20", "30", "0", "50", "100", "50", "0"}));
}

// Every script fails before it reaches its act, so each expected log is empty. The end state is
// the same too: interactive mode with no loop open.
TEST_F(ScriptTest, BrokenLoopsAndKeyListsAreScriptErrors) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> ran;
  };
  const Case cases[] = {
      {"a fifth level", "lup 0 0 *nr 2 lup 0 0 *nr 2 lup 0 0 *nr 2 lup 0 0 *nr 2 lup 0 0 *nr 2 act 0 0", {}},
      {"no key values", "anum 0 0 *nrng 0 act 0 0", {}},
      {"more than 100 key values", "anum 0 0 *nrng 101 " + std::string(101 * 2, ' ') + " act 0 0", {}},
      {"a missing count", "lup 0 0 *nr act 0 0", {}},
      {"a head without numbers", "act x", {}},
      {"the wrong tag", "anum 0 0 *nr 3 act 0 0", {}},
  };
  for (const Case& c : cases) {
    log().clear();
    tablet->press();  // the error waits for a press
    play(c.script);
    EXPECT_EQ(log(), c.ran) << c.what;
    EXPECT_EQ(script_mode(*ctx), kInteractive) << c.what;
    EXPECT_EQ(loops_open(*ctx), 0) << c.what;
    // An empty queue shows that the error took the press, so none is left over for the next case.
    EXPECT_TRUE(tablet->samples.empty()) << c.what;
  }
}

// The key is waiting before the first step, so not even the first head runs.
TEST_F(ScriptTest, EscStopsPlaybackAtTheNextStep) {
  h.key(platform::Keyboard::kEsc);
  play("\nact 1 1 \nact 2 2 ");
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(script_mode(*ctx), kInteractive);
  EXPECT_FALSE(h.platform().keyboard.esc_pending());  // taken, not left to abort something else
}

// The refused fifth open leaves the depth at 4, so four closes empty it and a fifth close is
// refused as well.
TEST_F(ScriptTest, ARecordingLoopRefusesAFifthLevel) {
  start_recording(*ctx, h.platform().dos.open("w.anm", platform::OpenMode::kCreateRW));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(recording_loop_open(*ctx, 3));
  EXPECT_FALSE(recording_loop_open(*ctx, 3));
  EXPECT_EQ(loops_open(*ctx), 4);
  EXPECT_EQ(loop_total(*ctx), 3);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(recording_loop_close(*ctx));
  EXPECT_FALSE(recording_loop_close(*ctx));
}

TEST_F(ScriptTest, PlayingAgainResetsTheLoopDepth) {
  play("lup 0 0 *nr 2 lup 0 0 *nr 2 lup 0 0 *nr 2");  // ends with three levels open
  // Four levels on top of three left open would make seven, which the limit of four refuses, so
  // this plays only if the depth was reset. Only the innermost loop is closed, hence two runs of
  // act.
  h.write_data_file("u.anm", "lup 0 0 *nr 2 lup 0 0 *nr 2 lup 0 0 *nr 2 lup 0 0 *nr 2 act 0 0 elp 0 0");
  start_playback(*ctx, h.platform().dos.open("u.anm", platform::OpenMode::kRead), "u.anm");
  EXPECT_EQ(loops_open(*ctx), 0);
  with_recovery_point(*ctx, [&] {
    while (script_mode(*ctx) == kPlayback) playback_step(*ctx);
  });
  EXPECT_EQ(log(), (std::vector<std::string>{"act 0 0 pass 1/2", "act 0 0 pass 2/2"}));
}

}  // namespace
}  // namespace pictra
