/*
 * Runs the help tools dodoc and dodox on scripted pen presses and reads the page back from the
 * prompt box. A press gives a region and item, help_topic turns these into a topic name, and the
 * topic's text is looked up in the .DOC or .DOX files of the system directory. Files and presses
 * must be in place before a tool runs. The Context lasts through a test, so the open file and the
 * chosen kind carry over between runs.
 */
#include "ui/help_tools.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "core/main_loop.hpp"
#include "tests/fixtures/parts.hpp"
#include "ui/prompt_box.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

using testing::index_file;

class HelpTest : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    // Only the help files a test writes.
    for (const auto& f : std::filesystem::directory_iterator(h.sys_dir())) {
      // The extension is compared in upper case, so .doc is removed as well as .DOC. The cast to
      // unsigned char is needed because toupper is undefined for negative char values.
      std::string ext = f.path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (ext == ".DOC" || ext == ".DOX") std::filesystem::remove(f.path());
    }
  }
  // The next press falls on this region and item (100: on a frame line).
  void press_on(int region, int item) {
    const testing::RawPoint p = region == 100 ? testing::raw_for_cell(39, 20) : testing::raw_for_row(region, item);
    tablet->samples.push_back({1, p.x, p.y});
    tablet->samples.push_back({3, p.x, p.y});
    tablet->samples.push_back({1, p.x, p.y});
  }
  std::string row(int r) {
    std::string text = box();
    std::size_t start = 0;
    // r must be a row the box has: a search that fails gives npos, and npos + 1 is 0, the top row
    // again.
    for (int i = 0; i < r; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
  }
};

TEST_F(HelpTest, TopicsComeFromThePlaceOfThePress) {
  // These two give regions 5 and 11 one tool each, so 5/0 and 11/0 answer with the tool's own
  // name, while 5/1, below the only tool, answers ET like region 4, which was given none.
  testing::add_menu_tool(*ctx, 5, "Circle", "circle");
  testing::add_menu_tool(*ctx, 11, "Undo", "undo");
  struct Case {
    int region, item;
    std::optional<std::string> topic;
  };
  const Case cases[] = {
      {0, 0, "EG"},       {2, 1, "ES"},     {5, 0, "circle"}, {5, 1, "ET"},  {4, 0, "ET"},
      {7, 4, "PROMPT"},   {8, 2, "cmycol"}, {9, 7, "mskvis"}, {11, 0, "undo"}, {12, 0, "EP"},
      {14, 0, "COORD"},   {99, 7, "P07"},   {99, 25, "P25"},  {-1, 100, std::nullopt},
      {100, 100, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(help_topic(*ctx, c.region, c.item), c.topic) << c.region << "/" << c.item;
}

TEST_F(HelpTest, TheFirstFileInDirectoryOrderIsUsedAndStaysOpen) {
  h.write_sys_file("A.DOC", index_file({{"PROMPT", "from A"}}, "~DOC\n"));
  h.write_sys_file("B.DOC", index_file({{"PROMPT", "from B"}, {"COORD", "coordinates"}}, "~DOC\n"));
  press_on(7, 0);
  dodoc(*ctx);
  EXPECT_EQ(row(1), "from A");
  // The open file is searched first: with A gone from the directory its
  // page still comes from it.
  h.remove_sys_file("A.DOC");
  press_on(7, 0);
  dodoc(*ctx);
  EXPECT_EQ(row(1), "from A");
  // A topic it does not hold is looked for in the others.
  press_on(14, 0);
  dodoc(*ctx);
  EXPECT_EQ(row(1), "coordinates");
}

TEST_F(HelpTest, FilesWithoutTheirMarkAreSkippedAndLfLinesLoseNothing) {
  // Both files hold PROMPT and A comes first, so only its wrong mark makes the page come from B.
  h.write_sys_file("A.DOC", index_file({{"PROMPT", "unmarked"}}, "~XYZ\n"));
  h.write_sys_file("B.DOC", index_file({{"PROMPT", "line one\nline two"}}, "~DOC\n", "\n"));
  press_on(7, 0);
  dodoc(*ctx);
  EXPECT_EQ(row(1), "line one");
  EXPECT_EQ(row(2), "line two");
}

TEST_F(HelpTest, APageTooLongToFollowTheQuestionTakesTheWholeBox) {
  // The question is a row; a page of nine rows would lose its last one
  // below it.
  h.write_sys_file("A.DOC", index_file({{"PROMPT", "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine"},
                                        {"COORD", "eight\nrows\nstill\nfit\nunder\nthe\nquestion\nrow"}},
                                       "~DOC\n"));
  press_on(7, 0);
  dodoc(*ctx);
  // 1 + 8 = 9 rows fit in the box, 1 + 9 = 10 do not, so this page starts on row 0 in the
  // question's place.
  EXPECT_EQ(row(0), "one");
  EXPECT_EQ(row(8), "nine");
  press_on(14, 0);
  dodoc(*ctx);
  EXPECT_EQ(row(1), "eight");
  EXPECT_EQ(row(8), "row");
}

TEST_F(HelpTest, NoFileWithTheTopicSaysSo) {
  h.write_sys_file("A.DOC", index_file({{"PROMPT", "x"}}, "~DOC\n"));
  press_on(14, 0);
  dodoc(*ctx);
  EXPECT_EQ(row(0), "There is no help on");
  EXPECT_EQ(row(1), "COORD");
  EXPECT_EQ(row(2), "in the help files.");
  press_on(100, 100);
  dodoc(*ctx);
  EXPECT_EQ(row(0), "That place has no help.");
}

TEST_F(HelpTest, DodoxSwitchesKindOnTheFourthRow) {
  h.write_sys_file("A.DOX", index_file({{"PROMPT", "dox page"}}, "~DOC\n"));
  h.write_sys_file("A.DOC", index_file({{"PROMPT", "doc page"}}, "~DOC\n"));
  press_on(7, 0);
  dodox(*ctx);  // DOX at the start of a run
  EXPECT_EQ(row(4), "dox page");
  // Item 3 is the fourth row, counted from 0: this press changes the kind, and the one after it
  // picks the topic.
  press_on(7, 3);
  press_on(7, 0);
  dodox(*ctx);
  EXPECT_EQ(row(1), "doc page");
  EXPECT_TRUE(ctx->get<HelpState>().doc_kind);
}

}  // namespace
}  // namespace pictra
