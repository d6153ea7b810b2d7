/*
 * Checks that a text file of pen and key actions can stand in for the tablet. The parser turns the
 * text into typed lines or a single error with its line number, and the replay driver then takes
 * the tablet driver's place in the context. Each read of the pen asks the driver for a sample, and
 * the driver works out raw values from the mode and zoom of that moment, adding samples of its own
 * to cross between modes. Crossings therefore need the samples to be tracked as well as read. The
 * end of the replay, or an action it cannot carry out, arrives as a ProgramExit thrown from a
 * read.
 */
#include "input/replay.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/unwind.hpp"
#include "display/board.hpp"
#include "display/pixels.hpp"
#include "input/keyboard.hpp"
#include "input/pen.hpp"
#include "input/tests/input_fixture.hpp"
#include "platform/keys.hpp"

namespace pictra {
namespace {

// Line numbers count comments and blank lines, so 13 lines of text give 11 entries numbered from 2
// to 13. A # opens a comment only at the start of a line, which leaves "key #" a usable key.
// Carriage returns, leading blanks and blanks around a label are dropped.
TEST(ReplayFile, ReadsEveryKindOfLine) {
  const ReplayParse p = parse_replay(
      "# a comment\n"
      "raw 3 500 -20 17\r\n"
      "  pic 100 50\n"
      "pic 1 2 3 4\n"
      "\n"
      "cell 10 -3 0\n"
      "press-pic 7 8\n"
      "press-pic 7 8 9\n"
      "press-cell 55 12\n"
      "press-label  Quit now \n"
      "key esc\n"
      "key #\n"
      "idle 4\n");
  ASSERT_EQ(p.error_line, 0) << p.error;
  ASSERT_EQ(p.lines.size(), 11u);
  // The meaning of a to d depends on the kind. For pic they are x, y, pen status and pressure,
  // with 1 and 31 filled in when left out; for press-pic the third is the pressure, also 31 by
  // default.
  struct Want {
    ReplayKind kind;
    int line, a, b, c, d;
  };
  const Want want[] = {
      {ReplayKind::kRaw, 2, 3, 500, -20, 17},     {ReplayKind::kPic, 3, 100, 50, 1, 31},
      {ReplayKind::kPic, 4, 1, 2, 3, 4},          {ReplayKind::kCell, 6, 10, -3, 0, 0},
      {ReplayKind::kPressPic, 7, 7, 8, 31, 0},    {ReplayKind::kPressPic, 8, 7, 8, 9, 0},
      {ReplayKind::kPressCell, 9, 55, 12, 0, 0},  {ReplayKind::kPressLabel, 10, 0, 0, 0, 0},
      {ReplayKind::kKey, 11, 0, 0, 0, 0},         {ReplayKind::kKey, 12, 0, 0, 0, 0},
      {ReplayKind::kIdle, 13, 4, 0, 0, 0},
  };
  for (std::size_t i = 0; i < p.lines.size(); ++i) {
    const ReplayLine& l = p.lines[i];
    EXPECT_EQ(l.kind, want[i].kind) << i;
    EXPECT_EQ(l.line, want[i].line) << i;
    EXPECT_EQ(l.a, want[i].a) << i;
    EXPECT_EQ(l.b, want[i].b) << i;
    EXPECT_EQ(l.c, want[i].c) << i;
    EXPECT_EQ(l.d, want[i].d) << i;
  }
  EXPECT_EQ(p.lines[7].text, "Quit now");
  EXPECT_EQ(p.lines[8].key, platform::Keyboard::kEsc);
  EXPECT_EQ(p.lines[9].key, *platform::key_word("#"));
}

// One bad line rejects the whole file: even where a good line comes first, as "idle 1" does here,
// no lines are handed back. 40000 fails because signed 16 bits end at 32767.
TEST(ReplayFile, SaysWhichLineItCannotRead) {
  struct Case {
    const char* text;
    int line;
    const char* error;
  };
  const Case cases[] = {
      {"idle 1\njump 3\n", 2, "\"jump\" is no replay line"},
      {"raw 1 2 3\n", 1, "raw takes 4 numbers"},
      {"pic 1\n", 1, "pic takes 2 to 4 numbers"},
      {"pic 1 2 3 4 5\n", 1, "pic takes 2 to 4 numbers"},
      {"cell a 2\n", 1, "\"a\" is no 16-bit number"},
      {"pic 40000 2\n", 1, "\"40000\" is no 16-bit number"},
      {"raw 1 2 3 40\n", 1, "a pressure is 0 to 31"},
      {"press-pic 1 2 -1\n", 1, "a pressure is 0 to 31"},
      {"idle -1\n", 1, "idle takes 0 to 1000000 samples"},
      {"key f11\n", 1, "no key is called \"f11\""},
      {"key\n", 1, "no key is called \"\""},
      {"press-label\n", 1, "press-label needs the text to press"},
      {"# fine\nidle 2\x01\n", 2, "a character that is not printable text"},
      {"idle 2\n\xff\n", 2, "a character that is not printable text"},
  };
  for (const Case& c : cases) {
    const ReplayParse p = parse_replay(c.text);
    EXPECT_EQ(p.error_line, c.line) << c.text;
    EXPECT_EQ(p.error, c.error) << c.text;
    EXPECT_TRUE(p.lines.empty()) << c.text;
  }
}

class ReplayTest : public testing::InputTest {
 protected:
  struct Seen {
    int status;
    int x, y;
    bool picture_mode;
    int pressure;
  };
  // Plays a replay as the program's waits would: every sample read and
  // tracked, the keyboard polled, until the replay ends the run.
  std::vector<Seen> play(const std::string& text, bool waiting = true) {
    // The text must parse without error, as the driver gets the lines either way. The exit code
    // stays empty unless the replay ends the run, which lets callers tell a finished replay (0)
    // from a failed one (1).
    const ReplayParse parse = parse_replay(text);
    EXPECT_EQ(parse.error_line, 0) << parse.error;
    replay = std::make_unique<ReplayDriver>(*ctx, "t.rpl", parse.lines);
    ctx->get<TabletState>().driver = replay.get();
    std::vector<Seen> seen;
    exit_code.reset();
    try {
      // A bound for a replay that never ends. Each sample is noted before it is tracked, so a mode
      // switch it triggers first shows in the next entry. The poll comes last and carries out keys
      // the replay has just queued.
      for (int i = 0; i < 5000; ++i) {
        pen().waiting_for_press = waiting;
        const int status = read_pen(*ctx);
        seen.push_back({status, pen().x, pen().y, pen().picture_mode, pen().pressure});
        if (status != kPenPressed) track(*ctx, status);
        poll_keyboard(*ctx);
      }
      ADD_FAILURE() << "the replay did not end";
    } catch (const ProgramExit& e) {
      exit_code = e.code;
    }
    return seen;
  }
  // The text-screen cell under a picture position, by the menu layer's rule.
  static std::pair<int, int> cell_of(int x, int y) { return {x * 90 / 512 - 3, y * 30 / 400 - 3}; }

  // Owned here because the context gets only a plain pointer to the driver; it must stay alive as
  // long as the pen is read.
  std::unique_ptr<ReplayDriver> replay;
  std::optional<int> exit_code;
};

// The run begins in menu mode, so the driver puts crossing samples ahead of the first position.
// The two requested positions are therefore looked for at the end of the list.
TEST_F(ReplayTest, APictureSampleCrossesIntoPictureModeAndLandsExactly) {
  const auto seen = play("pic 100 50\npic 300 200 1 12\n");
  EXPECT_EQ(exit_code, 0);
  ASSERT_GE(seen.size(), 3u);
  const Seen& a = seen[seen.size() - 2];
  const Seen& b = seen.back();
  EXPECT_TRUE(a.picture_mode);
  EXPECT_EQ(std::make_pair(a.x, a.y), std::make_pair(100, 50));
  EXPECT_EQ(std::make_pair(b.x, b.y), std::make_pair(300, 200));
  EXPECT_EQ(b.pressure, 12);
  EXPECT_EQ(mode_beeps(), 2);  // one crossing
}

// The two F9 keys change the window between the pic lines, so raw values worked out in advance
// would land elsewhere. The 3 on the last line is the pen status, which makes that sample a press.
TEST_F(ReplayTest, PicturePositionsFollowTheZoomWindow) {
  const auto seen = play("pic 300 200\nkey f9\nkey f9\npic 310 190\npic 305 205 3\n");
  EXPECT_EQ(board_zoom_level(*ctx), 2);
  const ZoomWindow z = board_zoom_window(*ctx);
  // Guards the test itself: the position must lie inside the zoomed window to be a fair target.
  ASSERT_TRUE(z.x1 <= 305 && 305 <= z.x2 && z.y1 <= 205 && 205 <= z.y2);
  const Seen& a = seen[seen.size() - 2];
  const Seen& b = seen.back();
  EXPECT_EQ(std::make_pair(a.x, a.y), std::make_pair(310, 190));
  EXPECT_EQ(std::make_pair(b.x, b.y), std::make_pair(305, 205));
  EXPECT_EQ(b.status, kPenPressed);
}

// Begins zoomed in picture mode, so a crossing back to menu mode comes first and the last three
// entries are the cells. Row -3 lies above the text screen, where cell_of puts the picture's
// lowest y values.
TEST_F(ReplayTest, ACellSampleCrossesIntoMenuModeAndLandsInTheCell) {
  pen().picture_mode = true;
  board_zoom(*ctx, 1, 100, 100);
  const auto seen = play("cell 10 5\ncell 79 24\ncell 0 -3\n");
  ASSERT_GE(seen.size(), 3u);
  EXPECT_FALSE(pen().picture_mode);
  EXPECT_EQ(cell_of(seen[seen.size() - 3].x, seen[seen.size() - 3].y), std::make_pair(10, 5));
  EXPECT_EQ(cell_of(seen[seen.size() - 2].x, seen[seen.size() - 2].y), std::make_pair(79, 24));
  EXPECT_EQ(cell_of(seen.back().x, seen.back().y), std::make_pair(0, -3));
}

TEST_F(ReplayTest, ACellPressComesFromAfarSoTheMenuRowHysteresisLandsOnIt) {
  struct Case {
    int col, row;
    int approach_row;
  };
  // The first hover is in the same column but six rows away: 18 for rows 12 and 24, and 6 for row
  // 0. The other three samples, hover, press and release, are in the cell itself.
  const Case cases[] = {{55, 12, 18}, {20, 24, 18}, {0, 0, 6}};
  for (const Case& c : cases) {
    make_context();
    const auto seen = play("press-cell " + std::to_string(c.col) + " " + std::to_string(c.row) + "\n");
    ASSERT_EQ(seen.size(), 4u);  // already in menu mode: no crossing
    std::vector<int> statuses;
    for (const Seen& s : seen) statuses.push_back(s.status);
    EXPECT_EQ(statuses, (std::vector<int>{kPenHover, kPenHover, kPenPressed, kPenHover}));
    EXPECT_EQ(cell_of(seen[0].x, seen[0].y), std::make_pair(c.col, c.approach_row));
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(cell_of(seen[i].x, seen[i].y), std::make_pair(c.col, c.row));
  }
}

// All four samples share the position and the given pressure, the hovers included; only the status
// changes.
TEST_F(ReplayTest, APressPicHoversTwicePressesAndReleases) {
  pen().picture_mode = true;
  const auto seen = play("press-pic 200 100 9\n");
  std::vector<int> statuses;
  for (const Seen& s : seen) {
    statuses.push_back(s.status);
    EXPECT_EQ(std::make_pair(s.x, s.y), std::make_pair(200, 100));
    EXPECT_EQ(s.pressure, 9);
  }
  EXPECT_EQ(statuses, (std::vector<int>{kPenHover, kPenHover, kPenPressed, kPenHover}));
}

TEST_F(ReplayTest, AfterAPressThePenRestsUntilTheProgramWaitsForTheNextOne) {
  const ReplayParse parse = parse_replay("press-cell 10 10\ncell 30 3\n");
  replay = std::make_unique<ReplayDriver>(*ctx, "t.rpl", parse.lines);
  ctx->get<TabletState>().driver = replay.get();
  pen().waiting_for_press = true;
  for (int i = 0; i < 4; ++i) read_pen(*ctx);  // hover, hover, press, release
  const int x = pen().x;
  // A tool's own waits for the release read the resting pen.
  pen().waiting_for_press = false;
  // None of these reads may use up the next replay line while no press is awaited. Once the flag
  // is set again, a single read brings the pen to cell 30, 3.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(read_pen(*ctx), kPenHover);
    EXPECT_EQ(pen().x, x);
  }
  pen().waiting_for_press = true;
  read_pen(*ctx);
  EXPECT_EQ(cell_of(pen().x, pen().y), std::make_pair(30, 3));
}

TEST_F(ReplayTest, KeysGoIntoTheKeyboardQueueWhileThePenStaysAsItWas) {
  pen().picture_mode = true;
  const ReplayParse parse = parse_replay("pic 50 60\nkey f6\nidle 2\n");
  replay = std::make_unique<ReplayDriver>(*ctx, "t.rpl", parse.lines);
  ctx->get<TabletState>().driver = replay.get();
  EXPECT_EQ(read_pen(*ctx), kPenHover);
  EXPECT_TRUE(h.platform().keyboard.empty());
  // This read plays the key line: the key goes into the queue and the pen repeats its last sample.
  // Nothing polls the keyboard here, so the key is still there to be taken.
  EXPECT_EQ(read_pen(*ctx), kPenHover);
  EXPECT_EQ(std::make_pair(pen().x, pen().y), std::make_pair(50, 60));
  EXPECT_EQ(h.platform().keyboard.take(), *platform::key_word("f6"));
  // Lifted where it rests, then away for the two idle samples.
  EXPECT_EQ(read_pen(*ctx), kPenHover);
  EXPECT_EQ(read_pen(*ctx), kPenAway);
  EXPECT_EQ(read_pen(*ctx), kPenAway);
  EXPECT_EQ(std::make_pair(pen().x, pen().y), std::make_pair(50, 60));
  // With the lines used up, the next read ends the program.
  EXPECT_THROW(read_pen(*ctx), ProgramExit);
}

TEST_F(ReplayTest, IdleLiftsThePenWhereItIsEvenAfterAJump) {
  // The crossing jumps the pen in from beyond the right edge; idle must not
  // send it coasting back over the left one.
  const auto seen = play("pic 100 100\nidle 5\n");
  EXPECT_TRUE(pen().picture_mode);
  EXPECT_EQ(std::make_pair(pen().x, pen().y), std::make_pair(100, 100));
  EXPECT_EQ(seen.back().status, kPenAway);
  EXPECT_EQ(mode_beeps(), 2);
}

TEST_F(ReplayTest, ALabelIsPressedWhereTheTextScreenShowsIt) {
  const std::string word = "Hello";
  for (std::size_t i = 0; i < word.size(); ++i) {
    h.platform().screen.put(20 + static_cast<int>(i), 3, static_cast<std::uint8_t>(word[i]), 7);
  }
  h.platform().screen.put(60, 20, 'H', 7);  // a first letter alone is no match
  const auto seen = play("press-label Hello\n");
  EXPECT_EQ(exit_code, 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2].status, kPenPressed);
  EXPECT_EQ(cell_of(seen[2].x, seen[2].y), std::make_pair(20, 3));

  make_context();
  play("idle 1\npress-label Nope\n");
  EXPECT_EQ(exit_code, 1);
  EXPECT_EQ(console(), "t.rpl line 2: the text screen does not show \"Nope\"\n");
}

TEST_F(ReplayTest, APenThatNeverCrossesStopsTheReplay) {
  // Samples that are read but never tracked cannot switch the mode.
  const ReplayParse parse = parse_replay("pic 10 10\n");
  replay = std::make_unique<ReplayDriver>(*ctx, "t.rpl", parse.lines);
  ctx->get<TabletState>().driver = replay.get();
  try {
    // The driver has to give up by itself within these reads; otherwise a mode that cannot change
    // would keep a replay trying forever.
    for (int i = 0; i < 20; ++i) read_pen(*ctx);
    ADD_FAILURE() << "no end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_EQ(console(), "t.rpl line 1: the pen does not cross into picture mode\n");
}

}  // namespace
}  // namespace pictra
