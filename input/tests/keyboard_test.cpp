/*
 * Drives the key handling through a context and a fake tablet from the input fixture. Most cases
 * push a key word into the platform's keyboard queue, poll once, and then look at what the command
 * left behind: keyboard state, the zoom, the prompt box, or the blocks sent to the tablet.
 * Commands that wait for the pen need their samples queued beforehand, and a hook run on tablet
 * reads looks at the screen during such a wait. A second fixture adds script files, to check that
 * keys read by a program are recorded and played back in the same form.
 */
#include "input/keyboard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/main_loop.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "core/unwind.hpp"
#include "display/board.hpp"
#include "input/cursor.hpp"
#include "input/pen.hpp"
#include "input/tests/input_fixture.hpp"
#include "platform/keys.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {
namespace {

// The result is dereferenced unchecked, so a name must be one the platform's key table knows.
std::uint16_t key(const char* name) { return *platform::key_word(name); }

// A key word holds the scan code in its high byte and the character in its low byte. 0x48E0 has no
// usable character in 0xE0, so its scan code 0x48 = 72 gives 256 + 72. 0x00E9 has scan code 0, so
// the character is kept and cut to 7 bits: 0xE9 & 0x7F = 0x69.
TEST(KeyCodes, CharactersAreSevenBitsAndKeysWithoutOneAre256PlusTheScanCode) {
  struct Case {
    std::uint16_t word;
    int code;
  };
  const Case cases[] = {
      {key("a"), 'a'},
      {key("A"), 'A'},
      {key("esc"), 27},
      {key("enter"), 13},
      {key("ctrl-x"), 24},
      {0x0041, 'A'},             // a character with no scan code
      {key("f1"), 256 + 59},     // not ";"
      {key("f4"), 256 + 62},     // not ">"
      {key("f8"), 256 + 66},     // not "B"
      {key("f10"), 256 + 68},
      {key("alt-b"), 256 + 48},  // not "0"
      {key("up"), 256 + 72},
      {0x48E0, 256 + 72},        // the extra keys' arrow
      {0x00E9, 0x69},            // a character above 127 keeps 7 bits
  };
  for (const Case& c : cases) EXPECT_EQ(key_code(c.word), c.code) << std::hex << c.word;
}

class KeyboardTest : public testing::InputTest {
 protected:
  // The command runs inside the poll, so its effects are complete when this returns, and whatever
  // it throws passes to the caller. A key that makes the program ask for more input needs that
  // input queued first.
  void press_key(std::uint16_t w) {
    h.platform().keyboard.push(w);
    poll_keyboard(*ctx);
  }
  void at_pressure(int p) {
    tablet->add(kPenHover, 1000, 1000, p);
    read_pen(*ctx);
  }
  // The request is seen only in the block handed to the driver, so one more read is made and the
  // newest block inspected. The sample repeats the current pressure, so the read itself does not
  // move the pen away from the value under test.
  int ramp_sent() {
    tablet->add(kPenHover, 1000, 1000, pen().pressure);
    read_pen(*ctx);
    return tablet->calls.back()[tablet_word::kRamp];
  }
};

// F4 has scan code 62, which is '>' as a character, and F8 has 66, which is 'B'. Each pair of
// presses shows that the function key leaves the character's state alone while the real character
// changes it.
TEST_F(KeyboardTest, FunctionKeysDoNotActAsTheCharactersOfTheirScanCodes) {
  at_pressure(20);
  press_key(key("f4"));
  EXPECT_EQ(ctx->get<KeyboardState>().ramp, 0);  // not ">"
  EXPECT_TRUE(palette_window_shown(*ctx));
  press_key(key(">"));
  EXPECT_EQ(ctx->get<KeyboardState>().ramp, 1);

  press_key(key("f8"));
  EXPECT_FALSE(ctx->get<KeyboardState>().reverse_request);  // not "B"
  press_key(key("b"));
  EXPECT_TRUE(ctx->get<KeyboardState>().reverse_request);

  // ";" (F1's scan code as a character) is no help key.
  press_key(0x003B);
  EXPECT_EQ(box(), std::string(9, '\n'));
}

// Pressure runs from 0 to 31. A key opposite to a running ramp only stops it: with ramp -1, "."
// gives 0, and a second press would be needed to start raising.
TEST_F(KeyboardTest, ThePressureKeysRampAndNeverPastTheEnds) {
  struct Case {
    const char* what;
    int pressure;
    int ramp_before;
    const char* key;
    int ramp_sent;
  };
  const Case cases[] = {
      {"raise", 20, 0, ".", 1},
      {"raise with >", 20, 0, ">", 1},
      {"raise at 31 sends nothing", 31, 0, ".", 0},
      {"lower", 20, 0, ",", -1},
      {"lower with <", 20, 0, "<", -1},
      {"lower at 0 sends nothing", 0, 0, ",", 0},
      {"a raise stops a lowering", 20, -1, ".", 0},
      {"a lowering stops a raise", 20, 1, ",", 0},
  };
  for (const Case& c : cases) {
    make_context();
    at_pressure(c.pressure);
    // Set after the pressure sample has been read, because a read can itself change the ramp, as
    // the next test shows.
    ctx->get<KeyboardState>().ramp = c.ramp_before;
    press_key(key(c.key));
    EXPECT_EQ(ramp_sent(), c.ramp_sent) << c.what;
  }
}

// The last field of a sample tells whether the driver is still ramping. While it is 1 the request
// stays at 1; the first sample with 0 there clears it.
TEST_F(KeyboardTest, TheRampRequestEndsWhenTheDriverSaysSo) {
  at_pressure(20);
  press_key(key("."));
  tablet->samples.push_back({kPenHover, 1000, 1000, 25, 0, 1});  // still ramping
  read_pen(*ctx);
  EXPECT_EQ(ctx->get<KeyboardState>().ramp, 1);
  tablet->samples.push_back({kPenHover, 1000, 1000, 31, 0, 0});  // the ramp has ended
  read_pen(*ctx);
  EXPECT_EQ(ctx->get<KeyboardState>().ramp, 0);
}

// F9 zooms in one level and stops at 3, F10 goes back one, and F7 returns to the whole picture. F8
// leaves the level at 2. In menu mode the same four keys must change neither level nor window.
TEST_F(KeyboardTest, TheZoomKeysActInPictureModeOnly) {
  pen().x = 300;
  pen().y = 150;
  const ZoomWindow whole = board_zoom_window(*ctx);
  for (const char* k : {"f7", "f8", "f9", "f10"}) press_key(key(k));
  EXPECT_EQ(board_zoom_level(*ctx), 0);
  EXPECT_EQ(board_zoom_window(*ctx), whole);

  pen().picture_mode = true;
  std::vector<int> levels;
  std::vector<ZoomWindow> windows;
  for (int i = 0; i < 4; ++i) {
    press_key(key("f9"));
    levels.push_back(board_zoom_level(*ctx));
    windows.push_back(board_zoom_window(*ctx));
  }
  EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 3}));
  // The fourth F9 meets the limit, so it must leave the window where it was as well as the level.
  EXPECT_EQ(windows[3], windows[2]);
  // The pen's window is the zoom window from now on.
  EXPECT_EQ(pen_window(*ctx).x0, windows[3].x1);
  press_key(key("f10"));
  EXPECT_EQ(board_zoom_level(*ctx), 2);
  press_key(key("f8"));
  EXPECT_EQ(board_zoom_level(*ctx), 2);
  press_key(key("f7"));
  EXPECT_EQ(board_zoom_level(*ctx), 0);
  EXPECT_EQ(board_zoom_window(*ctx), whole);
}

// One switch of the pen mode is heard as two beeps, so a count of 2 also shows that Space switched
// just once.
TEST_F(KeyboardTest, SpaceSwitchesThePenModeAndF6TheCursorShape) {
  press_key(key("space"));
  EXPECT_TRUE(pen().picture_mode);
  EXPECT_EQ(mode_beeps(), 2);
  press_key(key("f6"));
  EXPECT_TRUE(ctx->get<PictureCursor>().cross_hair);
  press_key(key("f6"));
  EXPECT_FALSE(ctx->get<PictureCursor>().cross_hair);
}

// Esc unwinds as an abort, which the fixture's helper catches. Ctrl-X throws ProgramExit instead,
// caught by hand here because the exit code it carries has to be checked.
TEST_F(KeyboardTest, EscAbortsAndCtrlXEndsAtOnceWithZero) {
  EXPECT_TRUE(aborted([&] { press_key(key("esc")); }));
  try {
    press_key(key("ctrl-x"));
    ADD_FAILURE() << "Ctrl-X did not end the program";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
}

TEST_F(KeyboardTest, CtrlAOutsideARecordedLoopShowsItsMessageAndLeavesTheBreakFlag) {
  show(*ctx, {"Before"});
  std::string shown;
  // The message is gone again by the time the key press returns, so the box is copied during the
  // wait, at the first read that finds text in it.
  tablet->on_read = [&] {
    if (shown.empty()) shown = box();
  };
  // Queued before the key, since the command waits for this press to acknowledge its message.
  tablet->press();
  press_key(key("ctrl-a"));
  EXPECT_NE(shown.find("Ctrl-A works only while a script is"), std::string::npos) << shown;
  EXPECT_FALSE(ctx->get<ScriptState>().break_flag);
  EXPECT_EQ(box().substr(0, 7), "Before\n");  // put back
}

TEST_F(KeyboardTest, CtrlAInsideARecordedLoopSetsTheBreakFlag) {
  // Both rounds must set the break flag. They differ in the box: the ANIMATE text appears when the
  // loop is not waiting for a hit and stays away when it is.
  for (bool waiting : {false, true}) {
    make_context();
    start_recording(*ctx, h.platform().dos.open("rec.anm", platform::OpenMode::kCreateRW));
    ASSERT_TRUE(recording_loop_open(*ctx, 3));
    ctx->get<LoopState>().waiting_for_hit = waiting;
    // Emptied after the loop was opened, so any ANIMATE text found later comes from Ctrl-A.
    clear_prompt(*ctx);
    press_key(key("ctrl-a"));
    EXPECT_TRUE(ctx->get<ScriptState>().break_flag);
    const bool animate_shown = box().find("ANIMATE") != std::string::npos;
    EXPECT_EQ(animate_shown, !waiting);
    // Ends the recording before the next round creates rec.anm again.
    close_script(*ctx);
  }
}

TEST_F(KeyboardTest, TReopensTheTabletAndAFailureIsShownWithoutEndingTheProgram) {
  ctx->get<StartupState>().starting = false;
  ASSERT_TRUE(tablet_start(*ctx));
  show(*ctx, {"Before"});
  // Drops the calls made by the start above, so that the first block left is the one the key
  // caused.
  tablet->calls.clear();
  press_key(key("t"));
  ASSERT_FALSE(tablet->calls.empty());
  EXPECT_EQ(tablet->calls[0][tablet_word::kCommand], tablet_command::kOpen);
  EXPECT_EQ(box().substr(0, 7), "Before\n");

  // From here the open fails. The press must still return normally: an exception from it would
  // fail the test.
  tablet->open_status = 0;
  press_key(key("T"));
  EXPECT_NE(box().find("The tablet does not answer"), std::string::npos) << box();
}

// Two presses in the box turn to page 2 and back to page 1; the press in the tool column then ends
// the help, and the earlier text returns.
TEST_F(KeyboardTest, F1ShowsTheKeysAndAPressInTheBoxTurnsThePage) {
  show(*ctx, {"Before"});
  std::vector<std::string> pages;
  tablet->on_read = [&] { pages.push_back(box().substr(0, box().find('\n'))); };
  // Twice in the prompt box's top row, then in a tool column.
  const RawPoint box_row = raw_for_cell(*ctx, 10, 22);
  const RawPoint tool_row = raw_for_cell(*ctx, 64, 13);
  tablet->press(box_row.x, box_row.y);
  tablet->press(box_row.x, box_row.y);
  tablet->press(tool_row.x, tool_row.y);
  press_key(key("f1"));
  EXPECT_TRUE(tablet->samples.empty());
  // The page shown while each press was awaited.
  std::vector<std::string> distinct;
  // The box is noted at each tablet read, so one page can appear several times in a row. Only
  // changes are kept, and empty first rows are dropped.
  for (const auto& p : pages) {
    if (!p.empty() && (distinct.empty() || distinct.back() != p)) distinct.push_back(p);
  }
  EXPECT_EQ(distinct, (std::vector<std::string>{"KEYS (press this box for page 2):",
                                                "KEYS, page 2 (press box: page 1):",
                                                "KEYS (press this box for page 2):"}));
  EXPECT_EQ(box().substr(0, 7), "Before\n");
}

TEST_F(KeyboardTest, NAndF5AnswerAnOpenFileQuestion) {
  KeyboardState& keys = ctx->get<KeyboardState>();
  // N runs asknam, whose question Enter answers.
  h.platform().keyboard.push(key("n"));
  // This poll takes the waiting N first; the question it opens then consumes the Enter pushed
  // here.
  press_key(key("enter"));
  press_key(key("f5"));
  EXPECT_EQ(keys.shortcut_bits, 0);
  // With the question bit set, the same keys count as answers: N makes shortcut_answered true, and
  // F5 adds its own bit without clearing the question. With no question open the bits stayed 0.
  keys.shortcut_bits = shortcut_bit::kQuestionOpen;
  h.platform().keyboard.push(key("N"));
  press_key(key("enter"));
  EXPECT_TRUE(shortcut_answered(*ctx));
  keys.shortcut_bits = shortcut_bit::kQuestionOpen;
  press_key(key("f5"));
  EXPECT_EQ(keys.shortcut_bits, shortcut_bit::kQuestionOpen | shortcut_bit::kSwapDirectory);
}

// The two directories trade places, so a second F5 undoes the first. An empty previous directory
// blocks the swap, which keeps the current one from being lost.
TEST_F(KeyboardTest, F5SwapsTheDataDirectoryWithThePreviousOneAndShowsIt) {
  Settings& s = ctx->get<Settings>();
  auto path_row = [&] {
    std::string row;
    for (int c = 1; c <= 19; ++c) row += static_cast<char>(h.platform().screen.get(c, 4).ch);  // the path item
    return row;
  };
  s.files = "C:\\ART\\";
  press_key(key("f5"));  // no previous directory yet: it stays
  EXPECT_EQ(s.files, "C:\\ART\\");
  s.previous_files = "D:\\OLD\\";
  press_key(key("f5"));
  EXPECT_EQ(s.files, "D:\\OLD\\");
  EXPECT_EQ(s.previous_files, "C:\\ART\\");
  EXPECT_NE(path_row().find("D:\\OLD\\"), std::string::npos) << path_row();
  press_key(key("f5"));
  EXPECT_EQ(s.files, "C:\\ART\\");
  EXPECT_EQ(s.previous_files, "D:\\OLD\\");
  EXPECT_NE(path_row().find("C:\\ART\\"), std::string::npos) << path_row();
}

TEST_F(KeyboardTest, PollingClearsTheBreakFlagOnlyWhenAKeyWaits) {
  ScriptState& script = ctx->get<ScriptState>();
  script.break_flag = true;
  poll_keyboard(*ctx);
  EXPECT_TRUE(script.break_flag);
  press_key(key("x"));  // a key with no command
  EXPECT_FALSE(script.break_flag);
}

// A single poll keeps panning for as long as Alt is held, reading the pen itself. The hook
// releases Alt at the second read, and without that the poll would not come back.
TEST_F(KeyboardTest, AltPansTheZoomedPictureWithThePenUntilItIsLetGo) {
  pen().picture_mode = true;
  board_zoom(*ctx, 1, 256, 200);
  const ZoomWindow before = board_zoom_window(*ctx);
  h.platform().keyboard.set_shift_state(platform::Keyboard::kAlt);
  // The pen goes to the right end of the tablet; then Alt is let go.
  tablet->add(kPenHover, 2000, 1050);
  tablet->add(kPenHover, 2000, 1050);
  int reads = 0;
  tablet->on_read = [&] {
    if (++reads == 2) h.platform().keyboard.set_shift_state(0);
  };
  poll_keyboard(*ctx);
  const ZoomWindow after = board_zoom_window(*ctx);
  EXPECT_EQ(board_zoom_level(*ctx), 1);
  EXPECT_GT(after.x1, before.x1);
  // Column 511 is the picture's last, so the window has moved right until it met the edge, at an
  // unchanged zoom level.
  EXPECT_EQ(after.x2, 511);
}

class KeyInputTest : public KeyboardTest {
 protected:
  void play(const std::string& script) {
    h.write_data_file("p.anm", script);
    start_playback(*ctx, h.platform().dos.open("p.anm", platform::OpenMode::kRead), "p.anm");
  }
  std::string recorded() {
    // The script is closed before the file is read back, so that the recording is complete.
    close_script(*ctx);
    return h.read_data_file("rec.anm");
  }
  void record() { start_recording(*ctx, h.platform().dos.open("rec.anm", platform::OpenMode::kCreateRW)); }
};

// A key is written as its code after the tag *c: 'q' is 113 and F2 is 256 + 60 = 316. In playback
// the keyboard queue is empty, so both values can only come from the script.
TEST_F(KeyInputTest, ReadKeyIsRecordedAndPlayedBackWithoutWaiting) {
  record();
  h.platform().keyboard.push(key("q"));
  EXPECT_EQ(read_key(*ctx), 'q');
  h.platform().keyboard.push(key("f2"));
  EXPECT_EQ(read_key(*ctx), 256 + 60);
  EXPECT_EQ(recorded(), " *c 113  *c 316 ");

  play(" *c 113  *c 316 ");
  EXPECT_EQ(read_key(*ctx), 'q');
  EXPECT_EQ(read_key(*ctx), 316);
  EXPECT_TRUE(h.platform().keyboard.empty());
}

// The script offers a shift entry, *s, where a key entry, *c, is wanted. The error is shown and
// acknowledged, then the read aborts with the script back in interactive mode.
TEST_F(KeyInputTest, ARecordedKeyTagThatDoesNotMatchStopsPlaybackWithAScriptError) {
  play(" *s 4 ");
  tablet->press();  // the acknowledgement of the error message
  std::string shown;
  tablet->on_read = [&] {
    if (shown.empty()) shown = box();
  };
  EXPECT_TRUE(aborted([&] { read_key(*ctx); }));
  EXPECT_EQ(script_mode(*ctx), kInteractive);
  EXPECT_NE(shown.find("playback ends"), std::string::npos) << shown;
}

// Alt counts 8 and the left Shift 2, hence 10. The playback gives 3 although the keyboard still
// holds 10, so the script's value wins.
TEST_F(KeyInputTest, ReadShiftGivesTheFlagsWithoutWaiting) {
  record();
  h.platform().keyboard.set_shift_state(platform::Keyboard::kAlt | platform::Keyboard::kLeftShift);
  EXPECT_EQ(read_shift(*ctx), 10);
  EXPECT_EQ(recorded(), " *s 10 ");
  play(" *s 3 ");
  EXPECT_EQ(read_shift(*ctx), 3);
}

// The hover sample is passed over and the press becomes 255. In the second call '>' shows the
// palette window and the reading goes on to 'x'; only the resulting 120 is recorded, not the '>'.
TEST_F(KeyInputTest, ReadKeyOrPenGivesAPressAs255AndTakesTheTwoKeySequence) {
  record();
  tablet->add(kPenHover, 1000, 1000);
  tablet->add(kPenPressed, 1000, 1000);
  EXPECT_EQ(read_key_or_pen(*ctx), 255);
  h.platform().keyboard.push(key(">"));
  h.platform().keyboard.push(key("x"));
  EXPECT_EQ(read_key_or_pen(*ctx), 'x');
  EXPECT_TRUE(palette_window_shown(*ctx));
  EXPECT_EQ(recorded(), " *c 255  *c 120 ");
}

}  // namespace
}  // namespace pictra
