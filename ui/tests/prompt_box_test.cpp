/*
 * Checks the prompt box by driving its functions and reading the cells back from the captured
 * screen. Lines given to show are either plain text or "~" codes looked up in prompt.err; they
 * fill the box from the top row down, with "^" escapes choosing the colour. Further tests cover
 * saving and restoring the box, holding back during playback, waiting for a press, and the
 * fallbacks for absent or unusable texts. Prompt texts stay loaded in a Context, so a test that
 * changes the file after a lookup needs a fresh one.
 */
#include "ui/prompt_box.hpp"

#include <gtest/gtest.h>

#include "config/settings.hpp"
#include "core/script.hpp"
#include "tests/fixtures/parts.hpp"
#include "ui/format.hpp"

namespace pictra {
namespace {

using testing::index_file;

class PromptBoxTest : public testing::PartsTest {
 protected:
  // The box's rows, top first, without trailing blanks.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    std::string text = box();
    std::size_t start = 0;
    // A row counts only when a line break ends it; text after the last break is dropped.
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
      out.push_back(text.substr(start, nl - start));
    }
    return out;
  }
  std::vector<std::string> lines(int n, const char* stem) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(stem + std::to_string(i));
    return out;
  }
};

// The box has nine rows, so the last three of the twelve lines are dropped and the used count
// stops at 9.
TEST_F(PromptBoxTest, ShowWritesAtMostNineRows) {
  show(*ctx, lines(12, "item "));
  EXPECT_EQ(rows(), lines(9, "item "));
  EXPECT_EQ(ctx->get<PromptBox>().used, 9);
}

TEST_F(PromptBoxTest, ATextOfTwelveLinesFillsTheBoxAndStops) {
  std::string twelve;
  for (int i = 1; i <= 12; ++i) twelve += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
  h.write_sys_file("prompt.err", index_file({{"long", twelve}}));
  show(*ctx, {"first", "~long", "never"});
  std::vector<std::string> want = {"first"};
  for (int i = 1; i <= 8; ++i) want.push_back("line " + std::to_string(i));
  EXPECT_EQ(rows(), want);
  // Nothing spilled below the box.
  EXPECT_EQ(screen().get(1, 13).ch, ' ');
}

TEST_F(PromptBoxTest, EachEscapeGivesItsColour) {
  Settings& s = ctx->get<Settings>();
  refresh_text_colours(*ctx);
  // The low three bits of brite move up into the background bits of the attribute, and the
  // foreground becomes 0. A brite of 14, for example, would give 6 * 16 = 96.
  const int highlight = (s.brite & 7) * 16;
  struct Case {
    const char* text;
    const char* shown;
    std::vector<int> attrs;  // of the characters shown
  };
  const Case cases[] = {
      {"^^b", "^b", {s.text, s.text}},
      {"a^bb^hh^mm^ll", "abhml", {s.text, s.bad, highlight, s.brite, s.text}},
      {"^x^", "^x^", {s.text, s.text, s.text}},  // any other escape is written as it stands
      {"^b^^", "^", {s.bad}},                   // "^^" keeps the colour
  };
  for (const Case& c : cases) {
    clear_prompt(*ctx);
    set_text_cursor(*ctx, 1, 20);
    write_text(*ctx, c.text);
    const std::string shown = c.shown;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const platform::Cell cell = screen().get(1 + static_cast<int>(i), 20);
      EXPECT_EQ(cell.ch, static_cast<unsigned char>(shown[i])) << c.text << " at " << i;
      EXPECT_EQ(cell.attr, c.attrs[i]) << c.text << " at " << i;
    }
    // The cell after the last expected character must be blank, which catches an escape that
    // leaves extra characters on the screen.
    EXPECT_EQ(screen().get(1 + static_cast<int>(shown.size()), 20).ch, ' ') << c.text;
  }
}

TEST_F(PromptBoxTest, TextStartedInTheBoxStaysInIt) {
  // Columns 30 to 38 take the nine characters "0" to "8". The other seven are dropped, and the
  // cursor stops at 39 instead of running on to 46.
  set_text_cursor(*ctx, 30, 18);
  write_text(*ctx, "0123456789ABCDEF");
  EXPECT_EQ(screen().get(38, 18).ch, '8');
  EXPECT_EQ(screen().get(39, 18).ch, ' ');  // the frame column is left alone
  EXPECT_EQ(screen().cursor_col(), 39);
}

TEST_F(PromptBoxTest, SavedRowsComeBackWithTheirColours) {
  show(*ctx, {"plain", "^bbad^l and ^hbright", "a ^^ caret"});
  set_text_cursor(*ctx, 10, kPromptTop);
  write_text(*ctx, "^mmid");  // a write in the middle of a row is kept too
  const std::string before = screen().dump_utf8();
  // Cells are compared one by one because they carry the attribute as well as the character.
  std::vector<platform::Cell> cells;
  for (int r = kPromptBottom; r <= kPromptTop; ++r)
    for (int c = 1; c <= 38; ++c) cells.push_back(screen().get(c, r));
  save_prompt(*ctx);
  show(*ctx, {"something else"});
  restore_prompt(*ctx);
  std::vector<platform::Cell> after;
  for (int r = kPromptBottom; r <= kPromptTop; ++r)
    for (int c = 1; c <= 38; ++c) after.push_back(screen().get(c, r));
  EXPECT_EQ(after, cells);
  EXPECT_EQ(screen().dump_utf8(), before);
  // The count of used rows comes back too, although the show in between had a single line.
  EXPECT_EQ(ctx->get<PromptBox>().used, 3);
}

TEST_F(PromptBoxTest, DuringPlaybackOnlyShowUnlessPlaybackHoldsBack) {
  // An empty file is enough here: playback only has to be started, not to deliver anything.
  h.write_data_file("s.anm", "");
  start_playback(*ctx, h.platform().dos.open("s.anm", platform::OpenMode::kRead), "s.anm");
  show(*ctx, {"kept"});
  show_unless_playback(*ctx, {"not shown"});
  EXPECT_EQ(rows()[0], "kept");
  // The call without lines must leave the box alone as well.
  show_unless_playback(*ctx);
  EXPECT_EQ(rows()[0], "kept");
  show(*ctx, {"written"});
  EXPECT_EQ(rows()[0], "written");
}

TEST_F(PromptBoxTest, MissingTextsShowTheirFallbacks) {
  show(*ctx, {"~nosuch"});
  EXPECT_EQ(rows()[0], "No text for the message");
  EXPECT_EQ(rows()[1], "nosuch");
  h.remove_sys_file("prompt.err");
  // The first context has already loaded its prompt texts and would not notice that the file is
  // gone. The new one shares the platform, so rows() still reads the screen it writes to.
  Context fresh(h.platform(), {});
  fresh.get<StartupState>().system_dir = h.sys_dir().string() + "/";
  show(fresh, {"~exit"});
  EXPECT_EQ(rows()[0], "Unable to print error/prompt message:");
  EXPECT_EQ(rows()[1], "Cannot open PROMPT.ERR file.");
}

TEST_F(PromptBoxTest, AMissingFallbackTextIsNotReplacedAgain) {
  // The file is replaced before the first lookup, so this text list is the one that gets loaded.
  h.write_sys_file("prompt.err", index_file({{"exit", "x"}}));
  show(*ctx, {"~nosuch", "next"});
  EXPECT_EQ(rows()[0], "nosuch");  // "~errb" itself is missing: nothing for it
  EXPECT_EQ(rows()[1], "next");
}

TEST_F(PromptBoxTest, ShowAndWaitAsksForAPressAndClears) {
  tablet->samples = {{1}, {3}, {1}};
  show_and_wait(*ctx, {"Read this."});
  EXPECT_EQ(rows()[0], "");
  // An empty queue shows that the wait read the samples to the end and did not return early.
  EXPECT_TRUE(tablet->samples.empty());
}

TEST_F(PromptBoxTest, APromptLabelWhoseFilesAreMissingEndsWithoutLoopingBack) {
  // Neither the code nor "~prompta" nor "~qprompa" is there: the failure
  // path shows what it can and comes back.
  h.write_sys_file("prompt.err", index_file({{"exit", "x"}}));
  tablet->press();
  EXPECT_EQ(prompt_label(*ctx, "~qanima"), "");
  // The queued press has been used up, so the failure path did wait for it before returning the
  // empty label.
  EXPECT_TRUE(tablet->samples.empty());
}

// A text from the file replaces the built-in format only if it suits the arguments. The first one
// has three conversions, among them %s and %n, for two integers, so the built-in "Pass %d of %d"
// is used. The second has exactly two %d and is taken.
TEST_F(PromptBoxTest, AHostileFormatTextIsShownSafely) {
  h.write_sys_file("prompt.err", index_file({{"qanima", "Pass %s of %n %d"}}));
  EXPECT_EQ(prompt_format(*ctx, "~qanima", "Pass %d of %d", {2, 7}), "Pass 2 of 7");
  h.write_sys_file("prompt.err", index_file({{"qanima", "Turn %d / %d"}}));
  Context fresh(h.platform(), {});
  fresh.get<StartupState>().system_dir = h.sys_dir().string() + "/";
  EXPECT_EQ(prompt_format(fresh, "~qanima", "Pass %d of %d", {2, 7}), "Turn 2 / 7");
}

}  // namespace
}  // namespace pictra
