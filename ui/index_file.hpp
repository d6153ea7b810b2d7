// The index format shared by prtstrng.err, prompt.err and the help files:
//
//   bytes 0-4   skipped (help files hold "~DOC" and a line break there)
//   from 5      index pairs: a decimal number, white space, a name; the
//               number is the absolute offset of the entry's text, the
//               name its message code without the "~"
//   ...         the texts, from the first place where a number and a name
//               cannot both be read (so no text starts with a digit)
//
// Pairs are read as "%ld %s" reads them: white space and line breaks
// between the fields do not matter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictra {

constexpr std::size_t kIndexStart = 5;
constexpr std::size_t kMaxCodeName = 7;

struct IndexPair {
  std::int64_t offset;  // saturated when the digits do not fit
  std::string name;     // read whole, however long
};

// Reads the pairs one after another from a position of a file's bytes.
class IndexReader {
 public:
  explicit IndexReader(std::string_view bytes, std::size_t position = kIndexStart)
      : bytes_(bytes), pos_(position < bytes.size() ? position : bytes.size()) {}
  // The next pair, or nothing where a number and a name cannot both be read.
  std::optional<IndexPair> next();
  std::size_t position() const { return pos_; }

 private:
  std::string_view bytes_;
  std::size_t pos_;
};

// An index entry whose name is a possible code (1 to 7 characters) and
// whose offset lies in [low, high].
struct IndexEntry {
  std::string name;
  std::int64_t offset;
};

// Every pair of the index, keeping the entries with usable names and
// offsets in [low, high] and skipping the others; `first_offset` gets the
// first pair's number (whatever it is), or nothing when there is no pair.
std::vector<IndexEntry> read_index(std::string_view bytes, std::int64_t low, std::int64_t high,
                                   std::optional<std::int64_t>* first_offset = nullptr);

// One line of a text from `offset`: up to the line feed (not included) or
// at most `limit` bytes; carriage returns dropped and trailing blanks and
// tabs removed. `next` gets the offset after the line and its line feed.
std::string text_line(std::string_view bytes, std::size_t offset, std::size_t limit, std::size_t* next);

// The lines of a multi-line text starting at `offset`, up to the end of the
// bytes or a line beginning with "~" or "=".
std::vector<std::string> text_lines(std::string_view bytes, std::size_t offset, std::size_t limit);

}  // namespace pictra
