// The message-file generator: the exact bytes it lays out, and the sources
// it refuses.
#include <gtest/gtest.h>

#include <string>

#include "tools/message_file.hpp"

namespace pictra::msgfile {
namespace {

std::string build(std::string_view source, Kind kind) {
  auto entries = parse_source(source, "test.txt");
  check_entries(entries, kind);
  return build_file(entries, kind);
}

TEST(MessageFileLayout, PromptFileBytes) {
  // Header 5 bytes; index "27 zap\n61 qanima\n" (17 bytes, so the texts
  // start at 22); "~zap\n" puts its text at 27; that text is 26 bytes, then
  // "~qanima\n" puts the next one at 61.
  const std::string source =
      "# a comment before the first entry\n"
      "~zap   note for the writer\n"
      "Clear it all?\n"
      "Press here.\n"
      "\n"
      "~qanima\n"
      "Pass %d of %d   \n";
  const std::string expected =
      "~MSG\n"
      "27 zap\n"
      "61 qanima\n"
      "~zap\n"
      "Clear it all?\n"
      "Press here.\n"
      "~qanima\n"
      "Pass %d of %d\n";
  EXPECT_EQ(build(source, Kind::prompt), expected);
}

TEST(MessageFileLayout, HelpFileBytesUseCrLf) {
  // Header 6 bytes; index "34 PROMPT\r\n73 P00\r\n" (19 bytes, texts from
  // 25); "~PROMPT\r\n" puts its text at 34; that text is 33 bytes, then
  // "~P00\r\n" puts the next one at 73.
  const std::string source = "~PROMPT\r\nThe prompt box.\r\n\r\nSecond part.\r\n~P00\nMixing area.\n";
  const std::string expected =
      "~DOC\r\n"
      "34 PROMPT\r\n"
      "73 P00\r\n"
      "~PROMPT\r\n"
      "The prompt box.\r\n"
      "\r\n"
      "Second part.\r\n"
      "~P00\r\n"
      "Mixing area.\r\n";
  EXPECT_EQ(build(source, Kind::help), expected);
}

TEST(MessageFileLayout, OffsetsSettleWhenTheIndexGrowsADigit) {
  // Eleven entries push the texts past offset 99, so the first round's
  // two-digit offsets grow the index, which moves every text again.
  std::string source;
  for (char c = 'a'; c <= 'k'; ++c) source += std::string("~code") + c + "\nText " + c + "\n";
  const std::string file = build(source, Kind::console);
  std::size_t pos = 5;
  for (char c = 'a'; c <= 'k'; ++c) {
    std::size_t end = file.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    const std::string line = file.substr(pos, end - pos);
    const std::size_t offset = std::stoul(line);
    EXPECT_EQ(line.substr(line.find(' ') + 1), std::string("code") + c);
    EXPECT_EQ(file.substr(offset, 7), std::string("Text ") + c + "\n") << line;
    EXPECT_EQ(file.substr(offset - 7, 7), std::string("~code") + c + "\n") << line;
    pos = end + 1;
  }
  EXPECT_EQ(file[pos], '~');
}

TEST(MessageFileLayout, RefusesWhatTheReadersWouldGetWrong) {
  struct Case {
    const char* what;
    const char* source;
    Kind kind;
  };
  const Case cases[] = {
      {"a name of 8 characters", "~toolong8\nText\n", Kind::prompt},
      {"a console name of 8 characters", "~toolong8\nText\n", Kind::console},
      {"a name given twice", "~zap\nOne\n~zap\nTwo\n", Kind::prompt},
      {"a text starting with a digit", "~zap\n3 pixels\n", Kind::prompt},
      {"an empty text", "~zap\n\n~exit\nQuit?\n", Kind::prompt},
      {"a text starting with a blank line", "~zap\n\nClear?\n", Kind::prompt},
      {"a line starting with '='", "~zap\nClear?\n=====\n", Kind::prompt},
      {"a console text of two lines", "~init02\nNo memory\nfor images\n", Kind::console},
      {"text before the first code", "Clear?\n~zap\nClear?\n", Kind::prompt},
      {"a code line without a name", "~\nClear?\n", Kind::prompt},
      {"an upper-case prompt name", "~Zap\nClear?\n", Kind::prompt},
      {"a tab in a text", "~zap\nClear\tit?\n", Kind::prompt},
      {"a character outside ASCII", "~zap\nCl\xc3\xa9\x61r?\n", Kind::prompt},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(
        {
          auto entries = parse_source(c.source, "test.txt");
          check_entries(entries, c.kind);
        },
        SourceError)
        << c.what;
  }
}

TEST(MessageFileLayout, ErrorsNameTheSourceLine) {
  try {
    auto entries = parse_source("~zap\nClear?\n~exit\n7 ways out\n", "setup.txt");
    check_entries(entries, Kind::prompt);
    FAIL() << "a text starting with a digit was accepted";
  } catch (const SourceError& e) {
    EXPECT_NE(std::string(e.what()).find("setup.txt:3"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace pictra::msgfile
