/*
 * Checks the two steps that find a text in a message file: the index at its head gives pairs of
 * offset and name, and text_lines reads the lines at such an offset. IndexReader takes the pairs
 * one by one; read_index gathers them and drops those whose name is too long or whose offset is
 * out of range. The last test runs both steps on a file made by testing::index_file.
 */
#include "ui/index_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/message_files.hpp"

namespace pictra {
namespace {

std::string names(const std::vector<IndexEntry>& entries) {
  std::string out;
  for (const auto& e : entries) out += e.name + "@" + std::to_string(e.offset) + " ";
  return out;
}

TEST(IndexReader, ReadsPairsAcrossAnyWhiteSpaceAndStopsAtTheTexts) {
  // The first five characters are not part of the index. If they were read, 12345 would be an
  // offset and 40 its name.
  const std::string bytes = "12345  40 alpha\r\n\t41\nbeta 42 gamma ~alpha\r\nText";
  IndexReader r(bytes);
  std::vector<std::string> got;
  while (auto p = r.next()) got.push_back(p->name + "=" + std::to_string(p->offset));
  EXPECT_EQ(got, (std::vector<std::string>{"alpha=40", "beta=41", "gamma=42"}));
  EXPECT_EQ(bytes.substr(r.position()), " ~alpha\r\nText");
}

TEST(IndexReader, ANumberWithoutANameEndsTheIndex) {
  const std::string bytes = "xxxxx10 a 20";
  IndexReader r(bytes);
  EXPECT_TRUE(r.next());
  EXPECT_FALSE(r.next());
}

TEST(ReadIndex, SkipsOverLongNamesWholeAndOffsetsOutsideTheTexts) {
  // A name of 8 or more characters can never be a code; reading it whole
  // keeps the pairs after it in step. Offsets outside [low, high] name
  // nothing: below the texts (or negative) and past the end alike.
  const std::string bytes = "hhhhh 50 longname8 51 ok 7 low -3 neg 999999999999999999999 huge 99 end 52 last ~x";
  std::optional<std::int64_t> first;
  auto entries = read_index(bytes, 10, 99, &first);
  // The order is that of the file, not of the offsets. The upper limit counts as inside, so 99
  // stays, while 7 and -3, below 10, go.
  EXPECT_EQ(names(entries), "ok@51 end@99 last@52 ");
  ASSERT_TRUE(first);
  // The first offset is reported even though its own pair was dropped for its 9-character name.
  EXPECT_EQ(*first, 50);
}

TEST(TextLines, StripOnlyTheLineEndsThatAreThere) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CRLF lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF-only lines lose no character", "one\ntwo\nx", {"one", "two", "x"}},
      {"trailing blanks and tabs go", "one \t \r\ntwo  \n", {"one", "two"}},
      {"a line starting with ~ ends the text", "one\r\n~next\r\nno\r\n", {"one"}},
      {"a line starting with = ends the text", "one\n=\nno\n", {"one"}},
      {"empty lines stay", "one\n\nthree\n", {"one", "", "three"}},
  };
  for (const Case& c : cases) EXPECT_EQ(text_lines(c.bytes, 0, 129), c.lines) << c.what;
}

TEST(TextLines, ALongLineIsReadInPiecesOfTheLimit) {
  const std::string bytes = std::string(200, 'a') + "\n";
  auto lines = text_lines(bytes, 0, 129);
  ASSERT_EQ(lines.size(), 2u);
  // 200 characters cut at 129 leave 200 - 129 = 71 for the second piece.
  EXPECT_EQ(lines[0].size(), 129u);
  EXPECT_EQ(lines[1].size(), 71u);
}

TEST(IndexFixture, EveryTextIsWhereItsIndexSays) {
  const std::string file = testing::index_file({{"a", "first"}, {"bb", "two\nlines"}, {"ccc", ""}});
  auto entries = read_index(file, 0, static_cast<std::int64_t>(file.size()));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(text_lines(file, static_cast<std::size_t>(entries[0].offset), 129), std::vector<std::string>{"first"});
  EXPECT_EQ(text_lines(file, static_cast<std::size_t>(entries[1].offset), 129),
            (std::vector<std::string>{"two", "lines"}));
  // An empty text gives one empty line, not an empty list.
  EXPECT_EQ(text_lines(file, static_cast<std::size_t>(entries[2].offset), 129), std::vector<std::string>{""});
}

}  // namespace
}  // namespace pictra
