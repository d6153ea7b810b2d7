/*
 * Exercises the dialogues of the prompt box: the arithmetic of dragging, bar and number parsing on
 * its own, then whole questions asked through a run's context. A question returns only when it has
 * been answered, so a test queues pen samples and key batches before the call and afterwards reads
 * in at_presses and at_keys what the box showed at those moments. Recording tests compare the
 * exact script text, and playback tests feed such text back and look at what is left unread. Calls
 * that should end by the escape action run inside escaped().
 */
#include "ui/dialogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "ui/prompt_box.hpp"
#include "ui/tests/dialogue_fixture.hpp"

namespace pictra {
namespace {

using testing::DialogueTest;

// A move of dx changes the value by dx * span / 512, rounded: from 100 to 200 with span 100 is
// 19.5, so 10 becomes 30. Once the value is held at an end the reference moves with the pen, so
// going back from 700 to 690 is -1.95 and gives 98 at once, instead of first retracing the 189
// pixels beyond 511.
TEST(NumberDrag, FollowsThePenAndRebasesAtTheEndsOfTheRange) {
  struct Step {
    int x;          // -1: the pen leaves proximity
    int expected;
  };
  struct Case {
    const char* what;
    int start, minimum, maximum, span;
    std::vector<Step> steps;
  };
  // In the wide case 16000 * 4000 is 64,000,000, too much for 16 bits, so it checks the product's
  // sign as well as the clamp: -125000 is brought to -2000. In the halves case 256 * 1 / 512 is
  // exactly 0.5 and has to give 1, and -0.5 has to give -1.
  const Case cases[] = {
      {"across the whole width gives the span",
       0, 0, 100, 100, {{0, 0}, {256, 50}, {511, 100}}},
      {"further keeps the maximum, and back decreases at once",
       0, 0, 100, 100, {{0, 0}, {511, 100}, {700, 100}, {690, 98}}},
      {"the same below the minimum",
       50, 0, 100, 100, {{300, 50}, {0, 0}, {-100, 0}, {-90, 2}}},
      {"a new reference after the pen left",
       10, 0, 100, 100, {{100, 10}, {200, 30}, {-1, 30}, {400, 30}, {450, 40}}},
      {"a wide span far off the tablet keeps its sign",
       0, -2000, 2000, 4000, {{16000, 0}, {0, -2000}}},
      {"halves round away from zero",
       0, -10, 10, 1, {{0, 0}, {256, 1}, {0, 0}, {-256, -1}}},
      {"a start outside the range is brought into it",
       500, 0, 100, 100, {{0, 100}}},
  };
  for (const Case& c : cases) {
    NumberDrag drag(c.start, c.minimum, c.maximum, c.span, 512);
    std::vector<int> got, want;
    for (const Step& s : c.steps) {
      // Only -1 marks a lift; other negative x values, such as -100, are real positions beyond the
      // left edge. The value is read after a lift too, because it has to survive until the pen
      // comes back at a new place.
      if (s.x == -1) {
        drag.lift();
      } else {
        drag.move(s.x);
      }
      got.push_back(drag.value());
      want.push_back(s.expected);
    }
    EXPECT_EQ(got, want) << c.what;
  }
}

// The count is (value - minimum) * 38 / (maximum - minimum), rounded: -5 in -10 to 10 gives 5 * 38
// / 20 = 9.5, so 10 cells. A range of a single value would make that divisor zero, so it has an
// answer of its own, the full row.
TEST(NumberBar, HasAsManyBlocksAsTheValueFillsOf38Cells) {
  struct Case {
    const char* what;
    int value, minimum, maximum, cells;
  };
  const Case cases[] = {
      {"empty at the minimum", 0, 0, 100, 0},
      {"full at the maximum", 100, 0, 100, 38},
      {"half, rounded", 50, 0, 100, 19},
      {"a negative range", -5, -10, 10, 10},
      {"one value only fills the row, no more", 7, 7, 7, 38},
      {"below the range is empty", -3, 0, 10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(number_bar_cells(c.value, c.minimum, c.maximum), c.cells) << c.what;
}

TEST(TypedNumbers, SplitAtBlanksAndCommasAndClamped) {
  using E = TypedNumbers::Error;
  struct Case {
    const char* what;
    const char* line;
    E error;
    std::vector<int> values;
    std::vector<long long> raw;
  };
  const Case cases[] = {
      {"one number", "42", E::kNone, {42}, {42}},
      {"signs", "-5 +7", E::kNone, {-5, 7}, {-5, 7}},
      {"commas and blanks", " 1,2 ,, 3 ", E::kNone, {1, 2, 3}, {1, 2, 3}},
      {"clamped, the raw value kept", "150", E::kNone, {100}, {150}},
      {"a huge number is still above the range", "99999999999999999999", E::kNone, {100}, {1LL << 40}},
      {"a letter after a comma is not a number", "5,a", E::kNotANumber, {5}, {5}},
      {"digits with a letter", "12x", E::kNotANumber, {}, {}},
      {"a sign alone", "-", E::kNotANumber, {}, {}},
      {"nothing typed", "", E::kNone, {}, {}},
  };
  // Here the range is -10 to 100. The raw list runs beside the clamped one, so that a typed 150
  // can still be told from a typed 100; a number too long to hold stops at 1 << 40 instead of
  // overflowing. Numbers before a bad word are kept along with the error, as the 5 of "5,a" is.
  for (const Case& c : cases) {
    const TypedNumbers t = parse_typed_numbers(c.line, -10, 100, 100);
    EXPECT_EQ(t.error, c.error) << c.what;
    EXPECT_EQ(t.values, c.values) << c.what;
    EXPECT_EQ(t.raw, c.raw) << c.what;
  }
  // One number more than the limit of 100: the first 100 stay and the error reports the rest. The
  // maximum is 200, so clamping plays no part.
  std::string many;
  for (int i = 0; i < 101; ++i) many += std::to_string(i) + " ";
  const TypedNumbers t = parse_typed_numbers(many, 0, 200, 100);
  EXPECT_EQ(t.error, TypedNumbers::kTooMany);
  EXPECT_EQ(t.values.size(), 100u);
}

// What the tool's preview was told.
struct Previewed {
  std::vector<int> values;
};

class NumberEntryTest : public DialogueTest {
 protected:
  // The base set-up has to come first, since it prepares the context the hook is placed in. The
  // hook keeps its values in that context, so it needs no capture and previewed() reads the same
  // list.
  void SetUp() override {
    DialogueTest::SetUp();
    abort_hooks(*ctx).cursor_move = [](Context& c, int v) { c.get<Previewed>().values.push_back(v); };
  }
  std::vector<int>& previewed() { return ctx->get<Previewed>().values; }
};

// The first hover is used up by the wait for the release and the second sets the reference at the
// start value 5. At 511 the sum is 105, clamped to 100, and the press at the same x brings no
// further call. After the return the entry has no value, so a late reader gets nothing rather than
// a stale 100.
TEST_F(NumberEntryTest, ThePreviewReadsTheValueShownAndNothingAfter) {
  std::vector<int> read;
  abort_hooks(*ctx).cursor_move = [&](Context& c, int) {
    if (const auto v = number_entry_value(c)) read.push_back(*v);
  };
  hover(0);
  hover(0);
  hover(511);
  press(511);
  EXPECT_EQ(ask_number(*ctx, "Spacing:", 5, 0, 100, 100), 100);
  EXPECT_EQ(read, (std::vector<int>{5, 100}));
  EXPECT_FALSE(number_entry_value(*ctx));
}

TEST_F(NumberEntryTest, DraggingAcrossThePictureGivesTheSpanAndBackDecreasesAtOnce) {
  hover(0);  // read while the entry waits for the pen to be released
  hover(0);
  hover(511);
  hover(700);
  hover(690);
  press(690);
  record_into("n.anm");
  EXPECT_EQ(ask_number(*ctx, "Spacing:", 0, 0, 100, 100), 98);
  // The preview is told of changes only: 0 at the reference, 100 at 511, nothing at 700 where the
  // value stays 100, and 98 at 690.
  EXPECT_EQ(previewed(), (std::vector<int>{0, 100, 98}));
  ASSERT_FALSE(at_presses.empty());
  EXPECT_EQ(row(at_presses[0], 0), "Spacing:");
  EXPECT_EQ(row(at_presses[0], 2), "value from 0 to 100, then press.");
  EXPECT_EQ(row(at_presses[0], 8), "Value: 98");
  EXPECT_EQ(end_recording("n.anm"), "\n*nr 98 ");
  EXPECT_EQ(box(), std::string(9, '\n'));  // cleared at the end
}

// No span is given here, and half of the tablet's 512 still gives 50, half of the range. The bar
// for 50 is 50 * 38 / 100 = 19 blocks.
TEST_F(NumberEntryTest, TheBarShowsTheValueAsFullBlocks) {
  hover(0);
  hover(0);
  hover(256);
  press(256);
  EXPECT_EQ(ask_number(*ctx, "Spacing:", 0, 0, 100), 50);
  const std::string bar = row(at_presses.at(0), 7);
  std::string blocks;
  // The block character takes several bytes in the string, so it is appended as a string; a count
  // of single chars could not build the row.
  for (int i = 0; i < 19; ++i) blocks += "\u2588";
  EXPECT_EQ(bar, blocks);
}

// The sign and the digit are separate batches because the box is noted just before a batch is
// handed over. With "-7" in one batch the line holding only the sign would never be seen.
TEST_F(NumberEntryTest, AMinusSignStartsTypedEntryWithTheSign) {
  type("-");
  type("7\r");
  hover(0);
  hover(0);
  EXPECT_EQ(ask_number(*ctx, "Angle:", 0, -45, 45), -7);
  ASSERT_EQ(at_keys.size(), 2u);
  EXPECT_EQ(row(at_keys[1], 0), "Type -45 to 45 and press Enter:");
  EXPECT_EQ(row(at_keys[1], 1), "-");
  EXPECT_EQ(previewed().back(), -7);
}

TEST_F(NumberEntryTest, AWordThatIsNotANumberIsToldAndTheEntryStartsAgain) {
  type("5,a\r");
  type("x");  // any key after the message
  type("57\r");
  hover(0);
  record_into("n.anm");
  EXPECT_EQ(ask_number(*ctx, "Size:", 1, 0, 100), 57);
  // The notes follow the batches: 0 is the drag, 1 the message after "5,a", 2 the new empty line.
  // Only the accepted 57 reaches the recording, so a refused line leaves nothing for playback to
  // stumble over.
  ASSERT_EQ(at_keys.size(), 3u);
  EXPECT_TRUE(shows(at_keys[1], "That is not a number.")) << at_keys[1];
  EXPECT_TRUE(shows(at_keys[1], "Press a key and type it again.")) << at_keys[1];
  // Typing starts again on an empty line.
  EXPECT_EQ(row(at_keys[2], 1), "");
  EXPECT_EQ(end_recording("n.anm"), "\n*nr 57 ");
}

TEST_F(NumberEntryTest, ASingleValueOutOfRangeIsToldAndClamped) {
  struct Case {
    const char* typed;
    int value;
    const char* told;  // nothing when empty
  };
  const Case cases[] = {
      {"150\r", 100, "That is above the highest value;"},
      {"-3\r", 0, "That is below the lowest value;"},
      {"100\r", 100, ""},
      {"150 20\r", 100, ""},  // told only for a single value
  };
  // The press for the message is put on the tablet together with the typed line, because the call
  // does not return in between. Notes, batches and unread samples are cleared for each case, or
  // one case's leftovers would answer the next. "150 20" gives its first value, clamped to 100,
  // without a message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    at_presses.clear();
    batches.clear();
    next_batch = 0;
    type(c.typed, {}, *c.told != '\0');  // the message waits for a press
    EXPECT_EQ(ask_number(*ctx, "Size:", 1, 0, 100), c.value);
    if (*c.told != '\0') {
      ASSERT_EQ(at_presses.size(), 1u);
      EXPECT_TRUE(shows(at_presses[0], c.told)) << at_presses[0];
    }
    tablet->samples.clear();
  }
}

// The batches run on through the three calls: the first takes Esc, the second the other two. The
// last call finds no keys at all and can leave only by the pen, at y 416, which is 17 beyond 399.
TEST_F(NumberEntryTest, EscAndAnEmptyLineLeaveByTheEscapeAction) {
  type("\x1b");
  hover(0);
  EXPECT_TRUE(escaped([&] { ask_number(*ctx, "Size:", 1, 0, 100); }));
  type("5");
  type("\b\r");  // the digit taken back: an empty line
  hover(0);
  EXPECT_TRUE(escaped([&] { ask_number(*ctx, "Size:", 1, 0, 100); }));
  // Far above the picture.
  hover(10, 399 + 17);
  EXPECT_TRUE(escaped([&] { ask_number(*ctx, "Size:", 1, 0, 100); }));
}

TEST_F(NumberEntryTest, PlaybackReadsTheValueClampedAndTellsThePreview) {
  struct Case {
    const char* what;
    const char* script;
    int value;
  };
  // Played values are clamped like typed ones. In "*nrng 2 10 30" the 2 is the number of key
  // values, not a value; outside a loop there is no pass to place between 10 and 30, so the first
  // one counts.
  const Case cases[] = {
      {"a plain number", "*nr 42 ", 42},
      {"clamped to the range", "*nr 500 ", 100},
      {"key values outside a loop take the first", "*nrng 2 10 30 ", 10},
  };
  for (const Case& c : cases) {
    previewed().clear();
    play("p.anm", c.script);
    EXPECT_EQ(ask_number(*ctx, "Size:", 1, 0, 100), c.value) << c.what;
    EXPECT_EQ(previewed(), std::vector<int>{c.value}) << c.what;
    close_script(*ctx);
  }
  EXPECT_TRUE(box().find("Size") == std::string::npos);  // nothing asked
}

// One script entry serves all five passes. Pass p stands at (p - 1) * (3 - 1) / (5 - 1) along the
// key values: pass 2 at 0.5, halfway from 0 to 100, gives 50, and pass 4 at 1.5, halfway back,
// gives 50 again.
TEST_F(NumberEntryTest, PlaybackInALoopInterpolatesTheKeyValues) {
  play("p.anm", "*nrng 3 0 100 0 ");
  loop_begin(*ctx, 5);
  std::vector<int> got;
  for (int pass = 1; pass <= 5; ++pass) {
    got.push_back(ask_number(*ctx, "Size:", 1, 0, 100));
    loop_end(*ctx);
  }
  EXPECT_EQ(got, (std::vector<int>{0, 50, 100, 50, 0}));
}

TEST_F(NumberEntryTest, AWrongTagEndsPlayback) {
  play("p.anm", "*f x.tga ");
  press();  // the script error waits for a press
  EXPECT_TRUE(escaped([&] { ask_number(*ctx, "Size:", 1, 0, 100); }));
  EXPECT_EQ(script_mode(*ctx), kInteractive);
}

TEST_F(NumberEntryTest, CtrlAInsideARecordedLoopAsksKeyValues) {
  record_into("n.anm");
  recording_loop_open(*ctx, 5);
  type("\x01");                                     // Ctrl-A while dragging
  type("0 100 0\r", "Next key value");             // typed key values
  type("\r", "Press Enter to end the key values");  // Enter ends the list
  EXPECT_EQ(ask_number(*ctx, "Size:", 1, 0, 100), 0);
  // The last two batches are held back until their prompt text is in the box, so a count of 3 also
  // proves that both prompts appeared.
  EXPECT_EQ(next_batch, 3u);
  // A flag left up would make the next number entry ask for key values too, as the entry in the
  // following test does when the flag is set beforehand.
  EXPECT_FALSE(ctx->get<ScriptState>().break_flag);
  EXPECT_EQ(end_recording("n.anm"), "\n*nrng 3  0  100  0 ");
}

// Enter after a single value is refused with a message, but the 5 already typed is kept, and 7
// completes the list. The result is the first key value, 5, and not the start value 20.
TEST_F(NumberEntryTest, AListOfKeyValuesNeedsTwo) {
  record_into("n.anm");
  recording_loop_open(*ctx, 4);
  ctx->get<ScriptState>().break_flag = true;  // Ctrl-A before the entry
  type("5\r", "Next key value");
  type("\r", "Press Enter to end the key values", true);  // one value only: told, with a press
  type("7\r", "Next key value");
  type("\r", "Press Enter to end the key values");
  EXPECT_EQ(ask_number(*ctx, "Size:", 20, 0, 100), 5);
  EXPECT_EQ(next_batch, 4u);
  ASSERT_EQ(at_presses.size(), 1u);
  EXPECT_TRUE(shows(at_presses[0], "two key values")) << at_presses[0];
  EXPECT_EQ(end_recording("n.anm"), "\n*nrng 2  5  7 ");
}

// With three passes the fourth value has no pass to fall on and is dropped. The spot from hit() is
// taken only when the press is made, that is when the "x" batch is handed over, so it can be
// placed after type() but has to be there before the call.
TEST_F(NumberEntryTest, MoreKeyValuesThanPassesAreCutAndTheListOffersToStop) {
  record_into("n.anm");
  recording_loop_open(*ctx, 3);
  ctx->get<ScriptState>().break_flag = true;
  type("1 2 3 4\r", "Next key value");
  type("x", "more values than passes", true);  // a key; then the choice waits for a press
  hit(7, 2);                                     // STOP HERE
  EXPECT_EQ(ask_number(*ctx, "Size:", 0, 0, 100), 1);
  EXPECT_EQ(next_batch, 2u);
  ASSERT_EQ(at_presses.size(), 1u);
  EXPECT_TRUE(shows(at_presses[0], "STOP HERE")) << at_presses[0];
  EXPECT_EQ(end_recording("n.anm"), "\n*nrng 3  1  2  3 ");
}

TEST_F(DialogueTest, ReadLineEchoesTakesBackAndStopsAtItsCount) {
  struct Case {
    const char* what;
    std::string keys;
    int count;
    std::string typed;
    std::string line;
  };
  // In the second case the line goes abx, ab, abc, ab, a, ad. Its literal is split before the d
  // because "\x7fd" would be read as one longer hexadecimal escape.
  const Case cases[] = {
      {"enter ends", "abc\r", 38, "", "abc"},
      {"backspace and delete take back", "abx\bc\x7f\x7f" "d\r", 38, "", "ad"},
      {"control keys are ignored", "a\tb\x01\r", 38, "", "ab"},
      {"a typed start counts", "23\r", 38, "1", "123"},
      {"cut at the count", std::string(45, 'n') + "\r", 38, "", std::string(38, 'n')},
  };
  for (const Case& c : cases) {
    retype(c.keys);
    clear_prompt(*ctx);
    set_text_cursor(*ctx, 1, prompt_screen_row(4));
    EXPECT_EQ(type_line(*ctx, c.count, c.typed), c.line) << c.what;
    EXPECT_EQ(row(box(), 4), c.line) << c.what;
    EXPECT_FALSE(screen().cursor_visible()) << c.what;
  }
  // The escape leaves by an exception, so hiding the cursor must not depend on reaching the normal
  // end of the line.
  retype("ab\x1b");
  EXPECT_TRUE(escaped([&] { read_line(*ctx, 38); }));
  EXPECT_FALSE(screen().cursor_visible());
}

TEST_F(DialogueTest, ReadLineRecordsEachKeyAndPlaysTheLineBack) {
  record_into("l.anm");
  retype("AB\bC\t\r");
  set_text_cursor(*ctx, 1, prompt_screen_row(4));
  EXPECT_EQ(read_line(*ctx, 38), "AC");
  // Each key is recorded, even the backspace and the tab that adds nothing, so playback repeats
  // the same editing: A, AB, A, AC.
  EXPECT_EQ(end_recording("l.anm"), " *c 65  *c 66  *c 8  *c 67  *c 9  *c 13 ");

  struct Case {
    const char* what;
    const char* script;
    std::string line;  // empty: a script error
  };
  // Code 88 is X, which 127 takes back; 126 is "~" and stays; 200 and 255 add nothing. The lines
  // are read with a count of 3, so the 4 from code 52 is dropped.
  const Case cases[] = {
      {"the recorded keys", " *c 65  *c 66  *c 8  *c 67  *c 13 ", "AC"},
      {"delete takes back, codes from 127 up are passed over", "*c 88 *c 127 *c 126 *c 200 *c 255 *c 13", "~"},
      {"cut at the count", "*c 49 *c 50 *c 51 *c 52 *c 13", "123"},
      {"a tag that is not a key", "*c 65 *nr 66", ""},
      {"the script ends before Enter", "*c 65", ""},
  };
  for (const Case& c : cases) {
    retype("");
    play("l.anm", c.script);
    std::string got;
    if (c.line.empty()) press();  // the script error waits for a press
    const bool failed = escaped([&] { got = read_line(*ctx, 3); });
    if (c.line.empty()) {
      EXPECT_TRUE(failed) << c.what;
      EXPECT_EQ(script_mode(*ctx), kInteractive) << c.what;
    } else {
      EXPECT_FALSE(failed) << c.what;
      EXPECT_EQ(got, c.line) << c.what;
      close_script(*ctx);
    }
  }
}

// The region alone decides, not the row within it, and a press that hits nothing counts as no.
TEST_F(DialogueTest, AskIsYesOnlyForAPressInThePromptBox) {
  struct Case {
    const char* what;
    int region;
    bool yes;
  };
  const Case cases[] = {
      {"the prompt box", 7, true},
      {"the group list", 0, false},
      {"a tool column", 4, false},
      {"nothing", 100, false},
  };
  for (const Case& c : cases) {
    at_presses.clear();
    hit(c.region, 3);
    press();
    EXPECT_EQ(ask(*ctx, "Write over it?"), c.yes) << c.what;
    EXPECT_EQ(row(at_presses.at(0), 0), "Write over it?") << c.what;
    EXPECT_EQ(row(at_presses.at(0), 1), "Press in this box for YES,") << c.what;
    EXPECT_EQ(box(), std::string(9, '\n')) << c.what;
  }
}

TEST_F(DialogueTest, AskRecordsItsAnswerPressAndPlaysItBack) {
  record_into("q.anm");
  hit(7, 2);
  press(120, 300);
  EXPECT_TRUE(ask(*ctx, "Write over it?"));
  // The numbers are region, item, hovered, lifted, x, y and pressure. The press was asked for at y
  // 300, but hit(7, 2) moves it onto row 2, at 313; x 120 is column 120 * 90 / 512 - 3 = 18,
  // inside the box, so it stays.
  EXPECT_EQ(end_recording("q.anm"), "\n*phit 7 2 1 0 120 313 31 ");

  struct Case {
    const char* what;
    const char* script;
    bool overwrite;  // ask_overwrite instead of ask
    bool live;       // a real press is taken (in the box: yes)
    bool yes;
    const char* left;    // the next word of the script afterwards
  };
  // A word that is not an answer has to stay unread, or the rest of the script would be out of
  // step. Without an answer ask() falls back on the pen, while ask_overwrite() takes yes without
  // waiting.
  const Case cases[] = {
      {"a recorded yes", "\n*phit 7 2 0 0 1 1 1 \nnext", false, false, true, "next"},
      {"a recorded no", "\n*phit 0 3 0 0 1 1 1 \nnext", false, false, false, "next"},
      {"no answer (an older script) takes a real press", "\nnext", false, true, true, "next"},
      {"an overwrite with a recorded no", "\n*phit 100 0 0 0 1 1 1 \nnext", true, false, false, "next"},
      {"an overwrite without an answer writes over", "\nnext", true, false, true, "next"},
  };
  for (const Case& c : cases) {
    at_presses.clear();
    play("p.anm", c.script);
    if (c.live) {
      hit(7, 0);
      press();
    }
    EXPECT_EQ(c.overwrite ? ask_overwrite(*ctx) : ask(*ctx, "Write over it?"), c.yes) << c.what;
    EXPECT_EQ(read_word(*ctx), c.left) << c.what;
    EXPECT_EQ(at_presses.size(), c.live ? 1u : 0u) << c.what;
    // Even where a real press is taken, the question itself is not written while a script plays.
    for (const std::string& b : at_presses) EXPECT_FALSE(shows(b, "Write over it?")) << c.what;
    close_script(*ctx);
  }
}

TEST_F(DialogueTest, AnAcknowledgedMessageIsRecordedAndPlayedWithoutAPress) {
  record_into("m.anm");
  press();
  show_and_wait(*ctx, {"Something to read."});
  EXPECT_EQ(end_recording("m.anm"), "\n*ack ");
  EXPECT_EQ(at_presses.size(), 1u);

  at_presses.clear();
  play("m.anm", "\n*ack \nnext");
  show_and_wait(*ctx, {"Something to read."});
  EXPECT_TRUE(at_presses.empty());               // no press was taken
  EXPECT_TRUE(shows(box(), "Something to read."));  // and the message stays
  EXPECT_EQ(read_word(*ctx), "next");

  // A message the recording did not show waits for a real press.
  play("m.anm", "\nnext");
  press();
  show_and_wait(*ctx, {"Something new."});
  EXPECT_EQ(at_presses.size(), 1u);
  EXPECT_EQ(read_word(*ctx), "next");
}

TEST_F(DialogueTest, TheAnswerPressIsRecordedAndPlayedBack) {
  record_into("a.anm");
  hit(7, 3);
  press(120, 300);
  EXPECT_EQ(read_answer(*ctx), 7);
  EXPECT_EQ(end_recording("a.anm"), "\n*phit 7 3 1 0 120 300 31 ");

  struct Lifted {
    int times = 0;
  };
  abort_hooks(*ctx).pen_lift = [](Context& c) { ++c.get<Lifted>().times; };
  // Here the lifted number is 1 and the hovered number 0. The played lift runs the pen_lift hook
  // once, just as if the pen had left the tablet, though no sample was queued.
  play("a.anm", "\n*phit 5 2 0 1 40 50 9 ");
  EXPECT_EQ(read_answer(*ctx), 5);
  const PenEvent& pen = pen_event(*ctx);
  EXPECT_EQ(pen.item, 2);
  EXPECT_TRUE(pen.lifted);
  EXPECT_FALSE(pen.hovered);
  EXPECT_EQ(pen.x, 40);
  EXPECT_EQ(pen.y, 50);
  EXPECT_EQ(pen.pressure, 9);
  EXPECT_EQ(ctx->get<Lifted>().times, 1);
}

// An answer needs seven numbers. The word after the sixth is "act", and the reader must stop there
// rather than go on to the -1 behind it.
TEST_F(DialogueTest, AnAnswerPressWithSixNumbersIsAScriptError) {
  play("a.anm", "\n*phit 7 0 0 0 10 20 \nact -1 -1 ");
  press();  // the script error waits for a press
  EXPECT_TRUE(escaped([&] { read_answer(*ctx); }));
  EXPECT_EQ(script_mode(*ctx), kInteractive);
  EXPECT_TRUE(shows(at_presses.at(0), "playback ends")) << at_presses[0];
}

}  // namespace
}  // namespace pictra
