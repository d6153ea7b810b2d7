// The setup tools that ask with the dialogues, driven as the artist would:
// presses classified by the stand-in hit test, keys typed when the tool
// waits for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "config/setup_tools.hpp"
#include "paint/pipeline.hpp"
#include "ui/tests/dialogue_fixture.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

// Small readers over the dialogue fixture: the live settings, a file's raw bytes and the tones
// sounded so far, so a test can compare what a tool stored, saved and beeped.
class SetupDialogue : public testing::DialogueTest {
 protected:
  Settings& settings() { return ctx->get<Settings>(); }
  // A file that cannot be opened reads as an empty string, so a search in it finds nothing rather
  // than throwing.
  std::string sys_file(const std::string& name) {
    std::ifstream in(h.sys_dir() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<int> divisors() {
    std::vector<int> out;
    for (const platform::Tone& t : h.platform().speaker->log()) out.push_back(t.divisor);
    return out;
  }
};

// The file starts with size=5 and the settings hold 9, so finding size=9 in the file proves that
// it was rewritten.
TEST_F(SetupDialogue, WtstupAsksBeforeReplacingTheFileAndSavesOnlyOnYes) {
  struct Case {
    const char* what;
    int region;
    bool saved;
  };
  const Case cases[] = {{"answered elsewhere", 0, false}, {"answered in the box", 7, true}};
  for (const Case& c : cases) {
    // Put back for each case, so that one case's outcome cannot pass for the next one's.
    h.write_sys_file("DEFAULT.SET", "size=5\n");
    settings().size = 9;
    at_presses.clear();
    hit(c.region, 2);
    tablet->samples.push_back({3});  // the press on the tool, still held
    hover(100);
    press();
    wtstup(*ctx);
    ASSERT_EQ(at_presses.size(), 2u) << c.what;  // the held press, then the answer
    EXPECT_EQ(row(at_presses[1], 0), "Save the settings over DEFAULT.SET?") << c.what;
    EXPECT_EQ(sys_file("DEFAULT.SET").find("size=9\n") != std::string::npos, c.saved) << c.what;
  }
  // No file yet: saved without a question.
  h.remove_sys_file("DEFAULT.SET");
  // Emptied so that any question asked in the last part would show up as a new entry.
  at_presses.clear();
  wtstup(*ctx);
  EXPECT_TRUE(at_presses.empty());
  EXPECT_NE(sys_file("DEFAULT.SET").find("size=9\n"), std::string::npos);
}

// The first answer names a directory that does not exist and is refused; the second is taken, and
// the old directory moves to previous_files.
TEST_F(SetupDialogue, AskpthAsksAgainAfterADirectoryThatCannotTakeFiles) {
  fs::create_directory(h.data_dir() / "pics");
  // The file has the name the directory probe would like to use, so the check must work around it.
  // The temporary stream closes at the end of this statement, before the tool looks.
  std::ofstream(h.data_dir() / "pics" / "VMTEST.FIL") << "the artist's own";
  settings().files = "OLD\\";
  type("nowhere\r");
  type("pics\r");
  askpth(*ctx);
  EXPECT_EQ(settings().files, "PICS\\");  // typed in any case, kept in capitals
  EXPECT_EQ(settings().previous_files, "OLD\\");
  std::ifstream kept(h.data_dir() / "pics" / "VMTEST.FIL");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the artist's own");
  ASSERT_EQ(at_keys.size(), 2u);
  EXPECT_EQ(row(at_keys[0], 6), "Data directory (pictures, scripts):");
  EXPECT_EQ(row(at_keys[0], 7), "OLD\\");
  EXPECT_EQ(row(at_keys[0], 8), "New:");
  EXPECT_EQ(row(at_keys[1], 6), "That cannot be used. Directory now:");
  // Three beeps for the refusal, then the feedback.
  EXPECT_EQ(divisors(), (std::vector<int>{500, 500, 500, 1000}));
  // Nine bare line ends mean nine blank rows: the tool leaves the prompt box empty.
  EXPECT_EQ(box(), std::string(9, '\n'));
}

TEST_F(SetupDialogue, AskpthMakesALoneDriveLetterItsRoot) {
  h.platform().dos.map_drive('D', h.data_dir().string());
  type("d\r");
  askpth(*ctx);
  EXPECT_EQ(settings().files, "D:\\");
}

// None of these directories is created, and still each answer is taken, unlike in askpth. A lone g
// counts as a drive here.
TEST_F(SetupDialogue, AskfntTakesAnyAnswerAndAnEmptyOneEmptiesTheDirectory) {
  struct Case {
    const char* typed;
    const char* fonts;
  };
  const Case cases[] = {{"g\r", "G:\\"}, {"fonts\\ttf\r", "FONTS\\TTF\\"}, {"\r", ""}};
  for (const Case& c : cases) {
    retype(c.typed);
    askfnt(*ctx);
    EXPECT_EQ(settings().fonts, c.fonts) << c.typed;
  }
  EXPECT_EQ(row(at_keys.back(), 6), "Fonts directory now:");
}

// The cases run in order on the same settings: a.b leaves the name a, which the blank answer after
// it then keeps. Portrait1 has nine characters and loses the last.
TEST_F(SetupDialogue, AsknamKeepsTheOldNameForADeviceAndCutsAtAFullStop) {
  struct Case {
    const char* typed;
    const char* name;
  };
  const Case cases[] = {{"con\r", "DEFAULT"}, {"a.b\r", "a"}, {"\r", "a"}, {"Portrait1\r", "Portrait"}};
  for (const Case& c : cases) {
    retype(c.typed);
    asknam(*ctx);
    EXPECT_EQ(settings().name, c.name) << c.typed;
  }
  EXPECT_EQ(row(at_keys[0], 0), "Picture name now:");
  EXPECT_EQ(row(at_keys[0], 1), "DEFAULT");
  EXPECT_EQ(row(at_keys[0], 2), "New name:");
}

// An accepted step must reach both the settings and the pipeline's parameters. An answer of 40 is
// not refused but brought down to the highest step, 32.
TEST_F(SetupDialogue, AskstpAndThrotlTakeNumbersWithinTheirRanges) {
  type("5\r");
  hover(0);
  hover(0);
  askstp(*ctx);
  EXPECT_EQ(settings().step, 5);
  EXPECT_EQ(ctx->get<Pipeline>().params().step, 5);
  // The first answer's keys are dropped and the index goes back to the start, so that the second
  // askstp reads the batch queued next.
  batches.clear();
  next_batch = 0;
  type("40\r", {}, true);  // "above the highest value" waits for a press
  askstp(*ctx);
  EXPECT_EQ(settings().step, 32);
  retype("7\r");
  throtl(*ctx);
  EXPECT_EQ(settings().throttle, 7);
}

}  // namespace
}  // namespace pictra
