// The indexed text files of the system directory (prtstrng.err, prompt.err
// and the help files *.DOC and *.DOX), built from readable sources.
//
// A source holds entries, each a code line and the lines of its text:
//
//   # a comment, allowed only before the first entry
//   ~qanima  anything after the name is a note for the writer
//   Loop pass %d of %d
//   ~zap
//   Clear the whole picture?
//
// An entry's text runs to the next code line; blank lines at its end are
// dropped, trailing blanks of each line too. Sources may have LF or CRLF
// line ends.
//
// The built file:
//
//   bytes 0-4   a header the readers skip: "~MSG\n", or for help files
//               "~DOC\r\n" (its CR is the fifth byte, the LF is white space
//               before the first index number)
//   index       one line per entry, "<offset> <name>", in source order; the
//               offset is the absolute byte position of the entry's text
//   texts       per entry its code line "~<name>" and its text lines, so the
//               next code line ends a multi-line text where the readers
//               expect it and the index ends at a "~", never at a digit
//
// Help files end every line with CR LF; the other two with LF.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pictra::msgfile {

enum class Kind {
  console,  // prtstrng.err: one line per text
  prompt,   // prompt.err: up to the prompt box's rows, names of at most 7
  help,     // *.DOC, *.DOX: help pages
};

// Names are read back with "%7s" and the message table keeps 7 characters.
inline constexpr std::size_t max_name = 7;

struct Entry {
  std::string name;  // without the "~"
  std::vector<std::string> lines;
  std::string where;  // "source:line" of the code line, for error messages
};

struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace detail {

inline std::string location(std::string_view source, std::size_t line) {
  return std::string(source) + ":" + std::to_string(line);
}

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

inline std::string trim_right(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (is_blank(s[n - 1]) || s[n - 1] == '\r')) --n;
  return std::string(s.substr(0, n));
}

}  // namespace detail

// Splits one source into entries. Checks only what the source's own layout
// needs; check_entries judges the entries against the kind of file.
inline std::vector<Entry> parse_source(std::string_view text, std::string_view source) {
  std::vector<Entry> entries;
  std::size_t line_no = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line = detail::trim_right(text.substr(pos, end - pos));
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line[0] == '~') {
      std::size_t name_end = 1;
      while (name_end < line.size() && !detail::is_blank(line[name_end])) ++name_end;
      Entry e;
      e.name = line.substr(1, name_end - 1);
      e.where = detail::location(source, line_no);
      if (e.name.empty()) throw SourceError(e.where + ": a code line without a name");
      entries.push_back(std::move(e));
      continue;
    }
    if (entries.empty()) {
      if (line.empty() || line[0] == '#') continue;
      throw SourceError(detail::location(source, line_no) + ": text before the first code line");
    }
    for (char c : line) {
      auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u > 0x7e)
        throw SourceError(detail::location(source, line_no) +
                          ": only printable ASCII characters (no tabs) may be used in a text");
    }
    if (!line.empty() && line[0] == '=')
      throw SourceError(detail::location(source, line_no) +
                        ": a text line may not begin with '=' (it would end the text there)");
    entries.back().lines.push_back(std::move(line));
  }
  for (Entry& e : entries)
    while (!e.lines.empty() && e.lines.back().empty()) e.lines.pop_back();
  return entries;
}

// Refuses what the readers of the built file would get wrong: names they
// cannot hold, a name given twice (only the first would ever be found),
// texts they would read as missing or cut short.
inline void check_entries(const std::vector<Entry>& entries, Kind kind) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (kind != Kind::help && e.name.size() > max_name)
      throw SourceError(e.where + ": the name \"" + e.name + "\" is longer than 7 characters");
    for (char c : e.name) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                (kind == Kind::help && ((c >= 'A' && c <= 'Z') || c == '_'));
      if (!ok) throw SourceError(e.where + ": the name \"" + e.name + "\" has a character a code may not hold");
    }
    for (std::size_t j = 0; j < i; ++j)
      if (entries[j].name == e.name)
        throw SourceError(e.where + ": \"" + e.name + "\" is given twice (first at " + entries[j].where + ")");
    if (e.lines.empty()) throw SourceError(e.where + ": \"" + e.name + "\" has no text");
    if (e.lines.front().empty())
      throw SourceError(e.where + ": the text of \"" + e.name + "\" begins with a blank line");
    char first = e.lines.front().front();
    if (first >= '0' && first <= '9')
      throw SourceError(e.where + ": the text of \"" + e.name + "\" begins with a digit");
    if (kind == Kind::console && e.lines.size() != 1)
      throw SourceError(e.where + ": a console text is one line, \"" + e.name + "\" has " +
                        std::to_string(e.lines.size()));
  }
}

inline std::string_view header(Kind kind) { return kind == Kind::help ? "~DOC\r\n" : "~MSG\n"; }
inline std::string_view line_end(Kind kind) { return kind == Kind::help ? "\r\n" : "\n"; }

// Lays the file out. The offsets depend on the length of the index that
// holds them, so the index is laid out again until its length stays put
// (it only grows from one round to the next, so this ends).
inline std::string build_file(const std::vector<Entry>& entries, Kind kind) {
  const std::string_view eol = line_end(kind);
  std::vector<std::size_t> text_pos;  // relative to the start of the texts
  std::string texts;
  for (const Entry& e : entries) {
    texts += "~";
    texts += e.name;
    texts += eol;
    text_pos.push_back(texts.size());
    for (const std::string& l : e.lines) {
      texts += l;
      texts += eol;
    }
  }
  std::string index;
  std::size_t index_length = 0;
  for (;;) {
    const std::size_t base = header(kind).size() + index_length;
    index.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      index += std::to_string(base + text_pos[i]);
      index += " ";
      index += entries[i].name;
      index += eol;
    }
    if (index.size() == index_length) break;
    index_length = index.size();
  }
  std::string out(header(kind));
  out += index;
  out += texts;
  return out;
}

}  // namespace pictra::msgfile
