// Checks over the built system directory: the message and help files read
// back with plain byte offsets, every text fitting the prompt box, format
// texts holding exactly the conversions their callers pass, the choice rows
// of dialogue texts, and a text for every code the program names.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "tools/message_file.hpp"
#include "tools/tests/sys_texts.hpp"

namespace pictra::systexts {
namespace {

// Counted as visible_width measures a row; row_copy limits the stored length of the same row, so a
// prompt text has to pass both.
constexpr int box_columns = 38;
constexpr int box_rows = 9;
constexpr std::size_t row_copy = 59;  // characters kept per prompt-box row, escapes included

// One file of the built system directory with the sources it comes from. The order of `sources`
// matters: source_entries joins their entries in that order, and the result is compared with the
// file's index position by position.
struct BuiltFile {
  std::filesystem::path file;
  std::vector<std::filesystem::path> sources;
  msgfile::Kind kind;
};

std::vector<std::filesystem::path> sources_in(const std::filesystem::path& dir, std::string_view suffix) {
  std::vector<std::filesystem::path> out;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    const std::string name = f.path().filename().string();
    // Asking for a name longer than the suffix keeps the subtraction from wrapping below zero, and
    // leaves out a file called just ".txt".
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(f.path());
  }
  // Directory iteration has no specified order. Sorting fixes it, because the entry order taken
  // from here is held against the index and the bytes of the built file.
  std::sort(out.begin(), out.end());
  return out;
}

// The two message files each gather a whole folder of sources, while each help source becomes a
// help file of its own. Nothing here looks whether a built file exists; the paths are only put
// together.
std::vector<BuiltFile> built_files() {
  std::vector<BuiltFile> files{
      {sys_dir / "prtstrng.err", sources_in(source_dir / "sys/console", ".txt"), msgfile::Kind::console},
      {sys_dir / "prompt.err", sources_in(source_dir / "sys/messages", ".txt"), msgfile::Kind::prompt},
  };
  for (std::string_view suffix : {".doc.txt", ".dox.txt"}) {
    for (const auto& src : sources_in(source_dir / "sys/help", suffix)) {
      std::string name = src.filename().string();
      // Dropping the last four characters takes off ".txt" and leaves the inner suffix:
      // "tools.doc.txt" becomes "tools.doc", then "TOOLS.DOC" in the loop below.
      name.erase(name.size() - 4);
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      files.push_back({sys_dir / name, {src}, msgfile::Kind::help});
    }
  }
  return files;
}

std::vector<msgfile::Entry> source_entries(const BuiltFile& f) {
  std::vector<msgfile::Entry> entries;
  for (const auto& src : f.sources) {
    auto part = msgfile::parse_source(read_bytes(src), src.filename().string());
    entries.insert(entries.end(), part.begin(), part.end());
  }
  return entries;
}

// Works from fine to coarse: each index entry is matched with its source entry and with the bytes
// at its offset, so that a failure names the entry, and then the whole file is compared with a
// fresh build from the sources.
TEST(BuiltTextFiles, EveryTextIsWhereItsIndexSays) {
  const auto files = built_files();
  ASSERT_GE(files.size(), 4u) << "expected prtstrng.err, prompt.err and at least one DOC and one DOX file";
  for (const BuiltFile& f : files) {
    SCOPED_TRACE(f.file.filename().string());
    const bool help = f.kind == msgfile::Kind::help;
    // Help files end their lines with CR LF and message files with LF alone. Both the code line
    // and the text behind it are read with this ending.
    const std::string eol = help ? "\r\n" : "\n";
    const std::string bytes = read_bytes(f.file);
    ASSERT_GT(bytes.size(), 5u);
    if (help) {
      EXPECT_EQ(bytes.substr(0, 4), "~DOC");
    }

    const Index index = read_index(bytes);
    const auto entries = source_entries(f);
    // Stops the test on a mismatch, as the loop below uses one position for both lists.
    ASSERT_EQ(index.entries.size(), entries.size());
    ASSERT_LT(index.end, bytes.size());
    EXPECT_EQ(bytes[index.end], '~') << "the texts must begin right after the index";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const IndexEntry& e = index.entries[i];
      SCOPED_TRACE(e.name);
      EXPECT_EQ(e.name, entries[i].name);
      // Besides placing the text behind the index, this rules out a negative offset before the
      // cast to an unsigned type below.
      ASSERT_GE(e.offset, static_cast<std::int64_t>(index.end));
      // prompt.err keeps its texts from the first entry's offset on.
      if (i > 0) {
        // Strictly rising offsets mean the texts stand in index order and no two entries share
        // one.
        EXPECT_GT(e.offset, index.entries[i - 1].offset);
      }
      ASSERT_LE(e.offset, static_cast<std::int64_t>(bytes.size()));
      const std::string code_line = "~" + e.name + eol;
      const auto at = static_cast<std::size_t>(e.offset);
      // Without this the subtraction in the next check could wrap around.
      ASSERT_GE(at, code_line.size());
      // An offset points just past the text's code line. For "errb" in prompt.err that line is
      // "~errb" and LF, 6 bytes, so with an offset of 100 it must fill bytes 94 to 99.
      EXPECT_EQ(bytes.substr(at - code_line.size(), code_line.size()), code_line);
      EXPECT_EQ(text_at(bytes, at, eol), entries[i].lines);
      ASSERT_LT(at, bytes.size());
      EXPECT_FALSE(bytes[at] >= '0' && bytes[at] <= '9') << "a text starts with a digit";
      if (!help) {
        EXPECT_LE(e.name.size(), msgfile::max_name);
      }
    }
    // The built file is what the generator makes of the sources now.
    EXPECT_EQ(bytes, msgfile::build_file(entries, f.kind));
    // Both directions are checked, LF without CR and CR without LF. The bounds tests come first in
    // each condition, so an LF as first byte or a CR as last byte fails without a read outside the
    // text.
    if (help) {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
          ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF without CR at byte " << i;
        }
        if (bytes[i] == '\r') {
          ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "CR alone at byte " << i;
        }
      }
    } else {
      EXPECT_EQ(bytes.find('\r'), std::string::npos);
    }
  }
}

TEST(BuiltTextFiles, NoHelpTopicIsInTwoFilesOfOneKind) {
  for (std::string_view kind : {"DOC", "DOX"}) {
    std::map<std::string, std::string> seen;
    for (const auto& f : help_files(kind)) {
      for (const IndexEntry& e : read_index(read_bytes(f)).entries) {
        // A failed emplace leaves the first entry in place, so `it` still holds the file that had
        // the topic earlier and the message can name both. A topic listed twice in one file fails
        // too. `seen` starts anew for each kind, so a DOC and a DOX page may share a name.
        auto [it, fresh] = seen.emplace(e.name, f.filename().string());
        EXPECT_TRUE(fresh) << e.name << " is in " << it->second << " and " << f.filename().string();
      }
    }
  }
}

void expect_fits_the_box(const Texts& texts, std::string_view what) {
  for (const auto& [name, lines] : texts) {
    SCOPED_TRACE(std::string(what) + " " + name);
    EXPECT_LE(lines.size(), static_cast<std::size_t>(box_rows));
    for (const std::string& l : lines) {
      // The two limits differ because escapes take up characters without counting as visible
      // columns: a row can look narrow enough and still be too long to be kept whole.
      EXPECT_LE(visible_width(l), box_columns) << '"' << l << '"';
      EXPECT_LE(l.size(), row_copy) << '"' << l << '"';
    }
  }
}

TEST(BuiltTextFiles, EveryPromptTextAndHelpPageFitsThePromptBox) {
  const Texts prompt = prompt_texts();
  ASSERT_FALSE(prompt.empty());
  expect_fits_the_box(prompt, "prompt text");
  expect_fits_the_box(help_texts("DOC"), "DOC page");
  expect_fits_the_box(help_texts("DOX"), "DOX page");
  for (const auto& [name, lines] : console_texts()) {
    // A console text is exactly one line; the assertion also guards the access to lines[0] below.
    ASSERT_EQ(lines.size(), 1u) << name;
    EXPECT_LT(lines[0].size(), 80u) << "console text " << name << " is wider than the console";
  }
}

TEST(BuiltTextFiles, TheFallbackTextsExist) {
  const Texts prompt = prompt_texts();
  for (const char* code : {"errb", "prompta", "qprompa"}) EXPECT_TRUE(prompt.count(code)) << code;
}

TEST(BuiltTextFiles, FormatTextsHoldExactlyTheConversionsTheirCallersPass) {
  const auto formats = read_list(source_dir / "sys/messages/formats.lst");
  ASSERT_FALSE(formats.empty());
  const Texts prompt = prompt_texts();
  for (const auto& [code, expected] : formats) {
    SCOPED_TRACE(code);
    auto it = prompt.find(code);
    ASSERT_NE(it, prompt.end()) << "a listed format text is missing";
    std::string text;
    for (const auto& l : it->second) text += l + "\n";
    // "-" marks a label the caller writes its value after.
    std::string listed;
    // An entry listing only "-" leaves `listed` empty, so its text must hold no conversion at all.
    for (const auto& w : expected)
      if (w != "-") listed += w + " ";
    const std::vector<std::string> want = conversions(listed);
    // Comparing the lists whole makes number and order count, not just which conversions occur.
    // The rows were joined first, so a conversion may move to another row as long as the order
    // stays.
    EXPECT_EQ(conversions(text), want) << '"' << text << '"';
  }
  // Any other text is shown as it stands and must not look like a format.
  for (const auto& [code, lines] : prompt) {
    // Texts in formats.lst were compared above. In the others a single percent sign fails, even a
    // doubled one.
    if (formats.count(code)) continue;
    for (const auto& l : lines) EXPECT_EQ(l.find('%'), std::string::npos) << code << ": \"" << l << '"';
  }
  for (const auto& [code, lines] : console_texts())
    EXPECT_EQ(lines[0].find('%'), std::string::npos) << code << ": \"" << lines[0] << '"';
}

// layout.lst: for a text that a tool reads row by row, where it stands in the
// prompt box and which rows and columns carry what the artist presses.
TEST(BuiltTextFiles, DialogueTextsHaveTheirChoicesOnTheRowsTheToolReads) {
  const auto layout = read_list(source_dir / "sys/messages/layout.lst");
  ASSERT_FALSE(layout.empty());
  const Texts prompt = prompt_texts();
  for (const auto& [code, words] : layout) {
    SCOPED_TRACE(code);
    auto it = prompt.find(code);
    ASSERT_NE(it, prompt.end()) << "a text of layout.lst is missing";
    const auto& lines = it->second;
    // Number of box rows above the text's first line. It applies from where "after" stands in the
    // entry, so that word has to come before the "rows", "blank" and "span" words relying on it.
    int after = 0;
    auto row_text = [&](int row) -> std::string {
      // Rows count from 0 at the top of the box: with "after 2", row 3 is lines[1]. A row outside
      // the text comes back empty, which fails "rows" and "span" but satisfies "blank".
      int i = row - after;
      return i >= 0 && i < static_cast<int>(lines.size()) ? shown(lines[static_cast<std::size_t>(i)]) : "";
    };
    auto blank = [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; };
    for (std::size_t w = 0; w < words.size(); ++w) {
      const std::string& key = words[w];
      // A missing argument makes at() throw and a word that is no number makes stoi throw, so a
      // malformed entry fails the test instead of being passed over.
      auto number = [&](std::size_t k) { return std::stoi(words.at(k)); };
      auto numbers_after = [&] {
        std::vector<int> out;
        // Takes words while they begin with a digit and leaves `w` on the last one taken. In "rows
        // 2 4 blank 7" it reads 2 and 4, and the outer loop's step then lands on "blank".
        while (w + 1 < words.size() && std::isdigit(static_cast<unsigned char>(words[w + 1][0])))
          out.push_back(std::stoi(words[++w]));
        return out;
      };
      if (key == "after") {
        after = number(++w);
      } else if (key == "lines") {
        EXPECT_EQ(static_cast<int>(lines.size()), number(++w));
      } else if (key == "maxlines") {
        EXPECT_LE(static_cast<int>(lines.size()), number(++w));
      } else if (key == "width") {
        const int max = number(++w);
        for (const auto& l : lines) EXPECT_LE(visible_width(l), max) << '"' << l << '"';
      } else if (key == "rows") {
        for (int r : numbers_after()) EXPECT_FALSE(blank(row_text(r))) << "row " << r << " carries no choice";
      } else if (key == "blank") {
        for (int r : numbers_after()) EXPECT_TRUE(blank(row_text(r))) << "row " << r << " is the tool's own";
      } else if (key == "span") {
        // span ROW FROM-TO: a word stands within screen columns FROM..TO of
        // the row, and no word runs across either end of that range.
        const int row = number(++w);
        const std::string& range = words.at(++w);
        // The range is one word, split at its dash: "3-12" gives 3 and 12, both included.
        const int from = std::stoi(range.substr(0, range.find('-')));
        const int to = std::stoi(range.substr(range.find('-') + 1));
        const std::string s = row_text(row);
        // Screen columns count from 1, so column 1 is s[0]. Columns beyond either end read as
        // blank, which lets a span begin at the left edge or end past the last character.
        auto at = [&](int column) { return column >= 1 && column <= static_cast<int>(s.size()) ? s[column - 1] : ' '; };
        bool word = false;
        for (int c = from; c <= to; ++c) word = word || at(c) != ' ';
        EXPECT_TRUE(word) << "row " << row << " columns " << range << " are empty: \"" << s << '"';
        // A word crosses the edge only when the columns on both sides of it are filled. With
        // "5-10", text in columns 4 and 5 fails, while a word starting at 5 after a blank passes.
        EXPECT_FALSE(at(from - 1) != ' ' && at(from) != ' ') << "a word runs into column " << from << ": \"" << s << '"';
        EXPECT_FALSE(at(to) != ' ' && at(to + 1) != ' ') << "a word runs out of column " << to << ": \"" << s << '"';
      } else {
        ADD_FAILURE() << "unknown word in layout.lst: " << key;
      }
    }
  }
}

// The program's own sources: every "~code" literal must have a text.
TEST(BuiltTextFiles, EveryCodeTheProgramNamesHasAText) {
  const Texts prompt = prompt_texts();
  const Texts console = console_texts();
  // Matches a literal made up of nothing but a tilde and lowercase letters or digits; the group
  // holds the code without the tilde. The search runs over raw source text, so a quoted code
  // inside a comment needs a text as well.
  const std::regex literal("\"~([a-z0-9]+)\"");
  int files = 0;
  for (const char* folder : {"core", "ui", "config", "input", "display", "paint", "shapes", "outline", "image", "app"}) {
    const auto dir = source_dir / folder;
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir)) {
      const std::string path = f.path().string();
      const std::string ext = f.path().extension().string();
      if (!f.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
      if (path.find("/tests/") != std::string::npos) continue;  // tests name codes that must not exist
      ++files;
      const std::string text = read_bytes(f.path());
      for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m) {
        const std::string code = (*m)[1];
        EXPECT_LE(code.size(), msgfile::max_name) << path << ": \"~" << code << "\" can never be found";
        EXPECT_TRUE(prompt.count(code) || console.count(code)) << path << ": \"~" << code << "\" has no text";
      }
    }
  }
  // Missing folders are skipped above, so without this count a wrong source path would pass with
  // nothing checked.
  EXPECT_GT(files, 0) << "no program sources were found under " << source_dir;
}

// Help: the fixed topics, every tool of every registry table in the sources,
// and the help names of the shipped menu.
TEST(BuiltTextFiles, EveryHelpTopicThePressesCanGiveHasAPage) {
  const Texts doc = help_texts("DOC");
  const Texts dox = help_texts("DOX");
  std::vector<std::string> topics{"PROMPT", "COORD", "EG", "ES", "ET", "EP", "ugroup", "uset"};
  // Gives P00 to P25, with a zero put in for one-digit numbers: 7 becomes "P07" and 12 becomes
  // "P12".
  for (int i = 0; i < 26; ++i) topics.push_back((i < 10 ? "P0" : "P") + std::to_string(i));
  for (const auto& t : topics) EXPECT_TRUE(doc.count(t)) << "no DOC page for " << t;

  // Fits a braced pair of a name and a string, such as {&ns::draw, "line"}, and captures the
  // string. Other tables can have this shape too, which is why files that don't mention ToolEntry
  // are skipped below.
  const std::regex entry("\\{\\s*&?[A-Za-z_][A-Za-z0-9_:]*\\s*,\\s*\"([^\"]+)\"\\s*\\}");
  for (const char* folder : {"core", "ui", "config", "input", "display", "paint", "shapes", "outline", "image"}) {
    const auto dir = source_dir / folder;
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir)) {
      if (!f.is_regular_file() || f.path().string().find("/tests/") != std::string::npos) continue;
      const std::string text = read_bytes(f.path());
      if (text.find("ToolEntry") == std::string::npos) continue;
      for (std::sregex_iterator m(text.begin(), text.end(), entry), end; m != end; ++m)
        EXPECT_TRUE(doc.count((*m)[1])) << f.path().string() << ": tool " << (*m)[1] << " has no DOC page";
    }
  }

  const auto menu = sys_dir / "menu.tab";
  if (std::filesystem::exists(menu)) {
    std::istringstream in(read_bytes(menu));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string keyword, label, help;
      // Lines with fewer than three words carry no help name and are passed over.
      if (!(words >> keyword >> label >> help)) continue;
      // Only the keyword's first letter counts, in either case.
      const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(keyword[0])));
      if (k != 'G' && k != 'S' && k != 'T') continue;
      help = help.substr(0, 7);  // a group's or set's help name, or a tool's function name
      // A menu name may have its page in either kind of help file, while the tools above need a
      // DOC page.
      EXPECT_TRUE(doc.count(help) || dox.count(help)) << "menu.tab: no help page for " << help;
    }
  }
}

}  // namespace
}  // namespace pictra::systexts
