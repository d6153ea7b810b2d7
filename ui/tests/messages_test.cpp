/*
 * Checks how message codes such as "~init04" turn into text. Two sources are covered: the console
 * table, which build_message_table reads from prtstrng.err before message_text can search it, and
 * the prompt texts, which prompt_text loads from prompt.err by itself. The tests prepare these
 * files through the fixture, so a file has to be in place before the build or lookup that reads
 * it. The console tests also compare the exact printed output, misses included.
 */
#include "ui/messages.hpp"

#include <gtest/gtest.h>

#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

using testing::index_file;

class MessagesTest : public testing::PartsTest {};

TEST_F(MessagesTest, LooksCodesUpInTheConsoleTable) {
  // Entries are named without the "~" that a lookup code has to carry.
  h.write_sys_file("prtstrng.err", index_file({{"init04", "No tool named:  "},
                                               {"tilde", "~looks like a code"},
                                               {"seven77", "seven"},
                                               {"eight888", "never"}}));
  ASSERT_TRUE(build_message_table(*ctx));
  struct Case {
    const char* code;
    bool strip;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"~init04", false, "No tool named:\n"},  // trailing blanks go, the line break stays
      {"~init04", true, "No tool named:"},
      {"~seven77", true, "seven"},
      {"~eight888", true, std::nullopt},  // a name of 8 characters is never found
      {"~tilde", true, std::nullopt},     // a text that starts with "~" counts as missing
      {"init04", true, std::nullopt},     // a code must begin with "~"
      {"~nothere", true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(message_text(*ctx, c.code, c.strip), c.text) << c.code;
  // Only failed lookups print, one line each with the code as it was passed, so the three hits
  // leave no trace and the lines follow the case order.
  EXPECT_EQ(console(),
            "Code not found in message file: ~eight888\n"
            "Code not found in message file: ~tilde\n"
            "Code not found in message file: init04\n"
            "Code not found in message file: ~nothere\n");
}

// Looking up the same code on both sides of the release shows that the second miss comes from the
// released table and not from an absent entry.
TEST_F(MessagesTest, AfterItsReleaseTheTableFindsNothing) {
  ASSERT_TRUE(build_message_table(*ctx));
  EXPECT_TRUE(message_text(*ctx, "~init04", true));
  release_message_table(*ctx);
  EXPECT_FALSE(message_text(*ctx, "~init04", true));
  EXPECT_EQ(console(), "Code not found in message file: ~init04\n");
}

TEST_F(MessagesTest, ABrokenConsoleFileFailsTheBuildWithItsReason) {
  const std::string path = h.sys_dir().string() + "/prtstrng.err";
  struct Case {
    const char* what;
    // No value removes the file, while an empty string writes one of zero length; the two end in
    // different messages.
    std::optional<std::string> file;
    std::string printed;
  };
  const Case cases[] = {
      {"missing", std::nullopt,
       "****FATAL**** Unable to open message file: " + path + "\n" + kSystemDirHint + "\n"},
      {"empty", std::string(), "****FATAL**** Unable to build message table!\n"},
      {"no first number", std::string("~MSG\nhello"), "****FATAL**** Unable to build message table!\n"},
      {"first number 0", std::string("~MSG\n0 a ~a\r\nx"), "****FATAL**** Unable to build message table!\n"},
      {"negative first number", std::string("~MSG\n-5 a ~a\r\nx"),
       "Insufficient memory for message table!\n****FATAL**** Unable to build message table!\n"},
  };
  for (const Case& c : cases) {
    if (c.file) {
      h.write_sys_file("prtstrng.err", *c.file);
    } else {
      h.remove_sys_file("prtstrng.err");
    }
    platform::Platform& p = h.platform();
    // A new console per case keeps the output of earlier cases out of the comparison below.
    p.console = std::make_unique<platform::CapturingConsole>();
    Context fresh(p, {});
    // The trailing slash matters: the file name is appended directly, as the path in the "missing"
    // case shows.
    fresh.get<StartupState>().system_dir = h.sys_dir().string() + "/";
    EXPECT_FALSE(build_message_table(fresh)) << c.what;
    EXPECT_EQ(console(), c.printed) << c.what;
  }
}

TEST_F(MessagesTest, PromptTextsAreLoadedOnFirstUseAndKeptForTheRun) {
  h.write_sys_file("prompt.err", index_file({{"one", "first line\nsecond line  "}, {"two", "other"}}));
  EXPECT_FALSE(ctx->get<PromptTexts>().loaded);
  std::vector<std::string> lines;
  EXPECT_EQ(prompt_text(*ctx, "~one", &lines), PromptLookup::kFound);
  EXPECT_EQ(lines, (std::vector<std::string>{"first line", "second line"}));
  h.remove_sys_file("prompt.err");  // loaded once: the file is no longer needed
  EXPECT_EQ(prompt_text(*ctx, "~two", &lines), PromptLookup::kFound);
  // The vector still held the two lines of "~one", so a hit replaces its contents and does not
  // append.
  EXPECT_EQ(lines, std::vector<std::string>{"other"});
  EXPECT_EQ(prompt_text(*ctx, "~three", &lines), PromptLookup::kMissing);
  EXPECT_EQ(prompt_text(*ctx, "~onetwoth", &lines), PromptLookup::kMissing);
}

TEST_F(MessagesTest, AMissingPromptFileIsTriedAgainNextTime) {
  h.remove_sys_file("prompt.err");
  // Null is accepted for the lines when only the result is of interest.
  EXPECT_EQ(prompt_text(*ctx, "~exit", nullptr), PromptLookup::kNoFile);
  h.write_sys_file("prompt.err", index_file(testing::prompt_texts()));
  EXPECT_EQ(prompt_text(*ctx, "~exit", nullptr), PromptLookup::kFound);
}

TEST_F(MessagesTest, HostileOffsetsInThePromptIndexNameNothing) {
  // The first offset is the text base: an entry below it would reach back
  // into the index, one past the end outside the file.
  const std::string index = "~PRM\n  42 good\n   3 below\n9999 past\n";
  // The offset 42 depends on this size: 36 index bytes plus the 6 of "~good\n" lead to "fine". The
  // whole file has 54 bytes, so 9999 lies past its end.
  ASSERT_EQ(index.size(), 36u);
  h.write_sys_file("prompt.err", index + "~good\nfine\n~below\n");
  std::vector<std::string> lines;
  EXPECT_EQ(prompt_text(*ctx, "~good", &lines), PromptLookup::kFound);
  EXPECT_EQ(lines, std::vector<std::string>{"fine"});
  EXPECT_EQ(prompt_text(*ctx, "~below", &lines), PromptLookup::kMissing);
  EXPECT_EQ(prompt_text(*ctx, "~past", &lines), PromptLookup::kMissing);
}

}  // namespace
}  // namespace pictra
