/*
 * Checks the choice of a file from the prompt box: first the list logic on its own (sorting, the
 * ring of entries, scroll marks, the name search), then whole choices made by queued presses. In
 * the box row 0 is the question, row 1 the current picture name, rows 2 to 7 six entries and row 8
 * the controls, so entry k of the list at position p is on row k - p + 2 until the ring wraps. A
 * choice returns the path with the suffix asked for and is recorded as "*f" with that path;
 * playback takes the path from the script instead.
 */
#include "ui/file_selector.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/startup.hpp"
#include "platform/keys.hpp"
#include "ui/prompt_box.hpp"
#include "ui/tests/dialogue_fixture.hpp"

namespace pictra {
namespace {

using testing::DialogueTest;

// The three digits keep the sorted order equal to the numeric order, up to 1000 names. The buffer
// leaves 11 characters for the suffix after "n", the digits and the closing zero.
std::vector<std::string> numbered(int n, const char* ext = ".tga") {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "n%03d%s", i, ext);
    names.emplace_back(buf);
  }
  return names;
}

TEST(ScrollMarks, SpreadOverTheListAndStayInOrder) {
  struct Case {
    int names;
    std::array<int, 7> marks;
  };
  // The last mark is the start of the last full page, names - 6: 4 for 10 names, 94 for 100, 250
  // for 256. Up to six names fit on one page, so all marks are 0.
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0}},
      {6, {0, 0, 0, 0, 0, 0, 0}},
      {10, {0, 0, 2, 2, 3, 4, 4}},
      {100, {0, 14, 30, 47, 64, 80, 94}},
      {256, {0, 40, 81, 125, 168, 209, 250}},
  };
  for (const Case& c : cases) EXPECT_EQ(scroll_marks(c.names), c.marks) << c.names << " names";
}

TEST(FileList, IsSortedWithoutRegardToCaseAndPadded) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> entries;
  };
  // By plain character codes "F" would come before "a"; here it stands between "e" and "g". The
  // separator marks where the ring closes, so a list that fits on one page has none.
  const Case cases[] = {
      {"few names are padded to six", {"b.tga", "A.TGA", "c.tga"}, {"A", "b", "c", "", "", ""}},
      {"six names stand alone", {"f.t", "e.t", "d.t", "c.t", "b.t", "a.t"}, {"a", "b", "c", "d", "e", "f"}},
      {"more get an empty separator row",
       {"g.t", "F.t", "e.t", "d.t", "c.t", "b.t", "a.t"},
       {"a", "b", "c", "d", "e", "F", "g", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(make_file_list(c.files).entries, c.entries) << c.what;

  const FileList full = make_file_list(numbered(300));
  EXPECT_EQ(full.count(), 256);  // the first 256, no separator
  EXPECT_EQ(full.entries.back(), "n255");
  EXPECT_EQ(full.marks[6], 250);
}

TEST(FileList, ScrollsAsARing) {
  const FileList list = make_file_list(numbered(10));  // 11 entries with the separator
  struct Case {
    const char* what;
    int position, step, expected;
  };
  // Entry 10 is the separator. A page step never starts there: 4 + 6 = 10 becomes 0, and a page
  // back from 0 goes to 10 - 6 = 4, the last page of names. Single steps do stop on it. A jump to
  // a mark is passed as the difference, here 3 - 6 = -3 from position 6.
  const Case cases[] = {
      {"a page forward", 0, 6, 6},
      {"a page forward from the last page goes to the start", 6, 6, 0},
      {"and from the page that would begin at the separator", 4, 6, 0},
      {"a page back from the start", 0, -6, 4},
      {"a page back within the first page goes to the start", 3, -6, 0},
      {"a page back", 7, -6, 1},
      {"one back from the start shows the separator first", 0, -1, 10},
      {"one on from the end wraps", 10, 1, 0},
      {"a jump", 6, 3 - 6, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(scroll_position(list, c.position, c.step), c.expected) << c.what;

  const auto rows = display_rows(list, 6, "DEFAULT");
  // Row 0 of this array is the picture name in the bright colour, and the rows after it run past
  // the separator to n000. An empty name gets no colour escape either, so its row stays truly
  // empty.
  EXPECT_EQ(rows, (std::array<std::string, 7>{"^mDEFAULT", "n006", "n007", "n008", "n009", "", "n000"}));
  EXPECT_EQ(display_rows(list, 0, "")[0], "");
}

TEST(FileList, TheNameKeyFindsThePictureName) {
  const FileList list = make_file_list(numbered(10));
  struct Case {
    const char* what;
    const char* name;
    int expected;
  };
  // "N005" is found at 5 without regard to case and shown two rows down, so the position is 3. For
  // "n000" two rows above 0 wraps round the ring to count() - 2.
  const Case cases[] = {
      {"two rows above the first entry not below it", "N005", 3},
      {"between entries", "n0045", 3},
      {"equal to the first entry", "n000", list.count() - 2},
      {"after every entry", "zzz", 0},
      {"an empty name", "", 0},
      {"a name beginning with a blank", " n005", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(name_position(list, c.name), c.expected) << c.what;
  EXPECT_EQ(name_position(make_file_list(numbered(6)), "n004"), 0);  // one page: no scrolling
}

class FileSelectorTest : public DialogueTest {
 protected:
  // The pen x of a text column.
  static int x_of_column(int col) { return ((col + 3) * 512 + 89) / 90; }
  // The row comes from hit() and the column from x, which matters on the control row and in the
  // right-hand column. hit() has to come first, since press() takes the waiting spot at once.
  void pick(int item, int col = 2) {
    hit(7, item);
    press(x_of_column(col));
  }
  void files(const std::vector<std::string>& names) {
    for (const auto& n : names) h.write_data_file(n, "x");
  }
  std::string choose() { return choose_file(*ctx, "", "TGA", "Pick a picture"); }
  FileSelector& selector() { return ctx->get<FileSelector>(); }
};

TEST_F(FileSelectorTest, AnEmptyDirectoryOffersThePictureName) {
  pick(1);
  EXPECT_EQ(choose(), "DEFAULT.TGA");
  const std::string& seen = at_presses.at(0);
  EXPECT_EQ(row(seen, 0), "Pick a picture");
  EXPECT_EQ(row(seen, 1), "DEFAULT");
  EXPECT_EQ(row(seen, 2), "");
  EXPECT_EQ(box(), std::string(9, '\n'));  // cleared after the choice
  EXPECT_EQ(ctx->get<KeyboardState>().shortcut_bits, 0);
  EXPECT_FALSE(abort_hooks(*ctx).restore_tool);
}

// The selector has to hand the tool's own routine back after a normal choice without running it.
// On an escape the same routine runs exactly once, and the shortcut bits are cleared on that way
// out too.
TEST_F(FileSelectorTest, TheAskingToolsRestoreRoutineIsKeptAndRunByAnAbort) {
  struct Undone {
    int times = 0;
  };
  abort_hooks(*ctx).restore_tool = [](Context& c) { ++c.get<Undone>().times; };
  pick(1);
  choose();
  ASSERT_TRUE(abort_hooks(*ctx).restore_tool);
  EXPECT_EQ(ctx->get<Undone>().times, 0);

  h.platform().keyboard.push(platform::Keyboard::kEsc);  // while the question waits
  hover(100);
  EXPECT_TRUE(escaped([&] { choose(); }));
  EXPECT_EQ(ctx->get<Undone>().times, 1);
  EXPECT_EQ(ctx->get<KeyboardState>().shortcut_bits, 0);
}

TEST_F(FileSelectorTest, SixNamesHaveNoControlsAndEmptyRowsDoNothing) {
  files({"a.tga", "b.tga", "c.tga", "d.tga", "e.tga", "f.tga"});
  pick(8, 40);  // page forward: not offered for one page
  pick(4);
  // The recording is made in the listed directory. Under the suffix .anm it would appear in the
  // second list below, ahead of "z", and row 2 would pick it.
  record_into("r.rec");
  EXPECT_EQ(choose(), "c.TGA");
  EXPECT_EQ(at_presses.size(), 2u);
  EXPECT_EQ(row(at_presses[1], 2), "a");  // not scrolled
  EXPECT_EQ(end_recording("r.rec"), "*f c.TGA ");

  files({"z.anm"});
  at_presses.clear();
  hit(7, 3);  // an empty row
  press();
  pick(2);
  EXPECT_EQ(choose_file(*ctx, "", "ANM", "Script?"), "z.ANM");
  EXPECT_EQ(at_presses.size(), 2u);
}

// The positions go 0, 6, 0, 1, 4, 3: END goes to 10 - 6 = 4 and one back gives 3. Row 3 is the
// second entry shown, so the choice is n004.
TEST_F(FileSelectorTest, TheBottomRowPagesAndTheRightColumnJumps) {
  files(numbered(10));
  pick(8, 33);  // PAGE>>
  pick(8, 2);   // <<PAGE
  pick(8, 25);  // ONE>
  pick(7, 34);  // END
  pick(8, 10);  // <ONE
  pick(3);
  EXPECT_EQ(choose(), "n004.TGA");
  ASSERT_EQ(at_presses.size(), 6u);
  EXPECT_TRUE(shows(at_presses[0], "PAGE>>")) << at_presses[0];
  auto names = [&](int press) {
    std::string out;
    // Only the first four characters are compared, because the scroll controls stand further right
    // on the same rows. That is also why the separator reads as four blanks.
    for (int r = 2; r <= 7; ++r) out += row(at_presses[static_cast<std::size_t>(press)], r).substr(0, 4) + "|";
    return out;
  };
  EXPECT_EQ(names(0), "n000|n001|n002|n003|n004|n005|");
  EXPECT_EQ(names(1), "n006|n007|n008|n009|    |n000|");
  EXPECT_EQ(names(2), "n000|n001|n002|n003|n004|n005|");
  EXPECT_EQ(names(3), "n001|n002|n003|n004|n005|n006|");
  EXPECT_EQ(names(4), "n004|n005|n006|n007|n008|n009|");
  EXPECT_EQ(names(5), "n003|n004|n005|n006|n007|n008|");
}

TEST_F(FileSelectorTest, TheSeparatorRowPicksNothing) {
  files(numbered(7));
  // Seven names and the separator make a ring of 8, so one back from 0 is entry 7, the separator,
  // and n000 moves to row 3.
  pick(8, 10);  // one back from the start: the separator, n000 ...
  pick(2);      // the separator
  pick(3);
  EXPECT_EQ(choose(), "n000.TGA");
  EXPECT_EQ(at_presses.size(), 3u);
}

// END leads to 256 - 6 = 250, and row 2 then picks n250; the names from n256 on cannot be reached
// by scrolling.
TEST_F(FileSelectorTest, MoreThan256FilesListTheFirst256AfterAWarning) {
  files(numbered(300));
  press();  // the warning waits for a press
  pick(7, 34);
  pick(2);
  EXPECT_EQ(choose(), "n250.TGA");
  ASSERT_EQ(at_presses.size(), 3u);
  EXPECT_TRUE(shows(at_presses[0], "more files here than the")) << at_presses[0];
  EXPECT_TRUE(shows(at_presses[0], "Only the first 256 are listed.")) << at_presses[0];
  EXPECT_EQ(selector().list.count(), 256);
}

TEST_F(FileSelectorTest, TheNameKeyScrollsToThePictureName) {
  files(numbered(10));
  ctx->get<Settings>().name = "N005";
  // The N key while the question waits: the keyboard sets its bit and the
  // wait ends in the prompt box.
  int presses = 0;
  auto noted = tablet->on_read;
  // The fixture's own routine is copied and called first, or at_presses would stay empty. The
  // press count goes up only when a press is at the front, so the bit is set at the first press
  // and not at a hover.
  tablet->on_read = [&, noted] {
    noted();
    if (!tablet->samples.empty() && tablet->samples.front().status == 3 && ++presses == 1) {
      ctx->get<KeyboardState>().shortcut_bits |= kNameKeyBit;
    }
  };
  // Row 5 of the unscrolled list is n003 as well, so the result alone would not show a wrong pick;
  // the second noted press below does. The name N005 scrolls the list to 3, which puts n003 on row
  // 2.
  pick(5, 2);  // ends the wait: the list scrolls, nothing is picked
  pick(2);
  EXPECT_EQ(choose(), "n003.TGA");
  EXPECT_EQ(row(at_presses.at(1), 1).substr(0, 4), "N005");
  EXPECT_EQ(row(at_presses.at(1), 2).substr(0, 4), "n003");
}

TEST_F(FileSelectorTest, AfterF5TheListComesFromTheSwappedDirectory) {
  files({"a.tga"});
  std::filesystem::create_directory(h.data_dir() / "other");
  h.write_data_file("other/b.tga", "x");
  int presses = 0;
  auto noted = tablet->on_read;
  tablet->on_read = [&, noted] {
    noted();
    if (!tablet->samples.empty() && tablet->samples.front().status == 3 && ++presses == 1) {
      h.platform().keyboard.push(*platform::key_word("f5"));
    }
  };
  Settings& s = ctx->get<Settings>();
  s.files = "";  // the directory choose() lists
  s.previous_files = "other/";
  // F5 is pushed as the first press is read, and that press picks nothing from the old list. The
  // second picks b from the new one, and the directory becomes part of the path.
  pick(2);
  pick(2);
  EXPECT_EQ(choose(), "other/b.TGA");
  EXPECT_EQ(s.files, "other/");
  EXPECT_EQ(s.previous_files, "");
}

TEST_F(FileSelectorTest, HelpIsShownAndItsPressIsNotRecorded) {
  files(numbered(8));
  record_into("r.anm");
  pick(8, 18);  // HELP
  hit(0, 0);    // anywhere: back to the list
  press();
  pick(2);
  EXPECT_EQ(choose(), "n000.TGA");
  EXPECT_TRUE(shows(at_presses.at(1), "CHOOSING A FILE")) << at_presses[1];
  EXPECT_TRUE(shows(at_presses.at(2), "PAGE>>")) << at_presses[2];
  // Neither the press on HELP nor the one that leaves it is in the script, so playback needs no
  // answer for them.
  EXPECT_EQ(end_recording("r.anm"), "*f n000.TGA ");
}

TEST_F(FileSelectorTest, PlaybackTakesThePathWithoutLookingAtTheDirectory) {
  // A listing of 300 files would show its warning and wait for a press. None is queued before the
  // first choice, so returning at all shows that the directory was not listed.
  files(numbered(300));
  play("p.anm", "*f n007.TGA *f ..\\elsewhere.tga ");
  EXPECT_EQ(choose(), "n007.TGA");
  EXPECT_TRUE(selector().list.entries.empty());
  EXPECT_EQ(box(), std::string(9, '\n'));
  press();  // the script error waits for a press
  EXPECT_TRUE(escaped([&] { choose(); }));
  EXPECT_EQ(script_mode(*ctx), kInteractive);
  EXPECT_TRUE(shows(at_presses.at(0), "playback ends")) << at_presses[0];
}

TEST_F(FileSelectorTest, PlaybackAcceptsOnlyNamesInsideTheProgramsFolders) {
  ctx->get<Settings>().fonts = "fonts\\";
  std::filesystem::create_directory(h.data_dir() / "fonts");
  const std::string sys = ctx->get<StartupState>().system_dir;
  struct Case {
    std::string name;
    bool inside;
  };
  // What counts is the folder the name leads to once each ".." is worked out, not whether it has
  // one: "..\\data\\PIC.TGA" leaves the data directory and comes back, while
  // "sub\\..\\..\\PIC.TGA" ends one level above it. The system directory and the fonts folder from
  // the settings count as inside too.
  const Case cases[] = {
      {"PIC.TGA", true},
      {".\\PIC.TGA", true},
      {"sub\\..\\PIC.TGA", true},
      {"..\\data\\PIC.TGA", true},
      {"fonts\\X.FLB", true},
      {sys + "menu.tab", true},
      {sys + "..\\sys\\x.cel", true},
      {"..\\PIC.TGA", false},
      {"sub\\..\\..\\PIC.TGA", false},
      {sys + "..\\x.cel", false},
      {"/etc/passwd", false},
      {"C:\\AUTOEXEC.BAT", false},
      {".", false},  // the data directory itself is no file in it
  };
  for (const Case& c : cases) EXPECT_EQ(inside_program_folders(*ctx, c.name), c.inside) << c.name;
}

TEST_F(DialogueTest, ReplaceSuffixChangesOnlyAThreeLetterSuffix) {
  struct Case {
    const char* name;
    const char* result;
    bool error;
  };
  // The dot has to be the fourth character from the end, so ".TGA" is the shortest name that works
  // and "NAME.TG" fails. Names shorter than four characters have to be caught before that place is
  // looked at.
  const Case cases[] = {
      {"NAME.TGA", "NAME.CEL", false},
      {"C:\\PICS\\A.TGA", "C:\\PICS\\A.CEL", false},
      {".TGA", ".CEL", false},
      {"NAME", "NAME", true},
      {"NAME.TG", "NAME.TG", true},
      {"A", "A", true},
      {"", "", true},
  };
  for (const Case& c : cases) {
    // Clearing for each case matters because a good name writes nothing, and an earlier error
    // would still be on row 0. On an error the name comes back unchanged.
    clear_prompt(*ctx);
    EXPECT_EQ(replace_suffix(*ctx, c.name, "CEL"), c.result) << c.name;
    EXPECT_EQ(row(box(), 0) == "error:", c.error) << c.name;
    if (c.error) {
      EXPECT_EQ(row(box(), 1), "original name has no suffix");
      EXPECT_EQ(row(box(), 2), "routine: replace_suffix");
    }
  }
}

}  // namespace
}  // namespace pictra
