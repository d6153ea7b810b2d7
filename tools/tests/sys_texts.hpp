// Reading the built message and help files back the way the program does,
// with nothing but byte offsets, for the checks over the system directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace pictra::systexts {

inline const std::filesystem::path sys_dir{PICTRA_SYS_DIR};
inline const std::filesystem::path source_dir{PICTRA_SOURCE_DIR};

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct IndexEntry {
  std::int64_t offset;
  std::string name;
};

struct Index {
  std::vector<IndexEntry> entries;
  std::size_t end = 0;  // where the first pair that cannot be read begins
};

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The index pairs from byte 5 on, as "%ld %s" would take them: a number,
// white space, a word; it ends where either cannot be read.
inline Index read_index(const std::string& bytes) {
  Index index;
  std::size_t pos = 5;
  for (;;) {
    std::size_t p = pos;
    while (p < bytes.size() && is_space(bytes[p])) ++p;
    std::size_t digits = p;
    while (p < bytes.size() && bytes[p] >= '0' && bytes[p] <= '9') ++p;
    if (p == digits || p - digits > 12) break;
    const std::int64_t offset = std::stoll(bytes.substr(digits, p - digits));
    std::size_t gap = p;
    while (p < bytes.size() && is_space(bytes[p])) ++p;
    if (p == gap) break;
    std::size_t word = p;
    while (p < bytes.size() && !is_space(bytes[p])) ++p;
    if (p == word) break;
    index.entries.push_back({offset, bytes.substr(word, p - word)});
    pos = p;
  }
  index.end = pos;
  while (index.end < bytes.size() && is_space(bytes[index.end])) ++index.end;
  return index;
}

// The lines of the text that starts at offset: up to a line that begins
// with "~" or "=", or the end of the file; the line ends taken off.
inline std::vector<std::string> text_at(const std::string& bytes, std::size_t offset, std::string_view eol) {
  std::vector<std::string> lines;
  std::size_t pos = offset;
  while (pos < bytes.size() && bytes[pos] != '~' && bytes[pos] != '=') {
    std::size_t end = bytes.find(eol, pos);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end == bytes.size() ? end : end + eol.size();
  }
  return lines;
}

using Texts = std::map<std::string, std::vector<std::string>>;

// Every text of a built file, by name (the first of a name counts, as in the
// program's linear search).
inline Texts texts_of(const std::string& bytes, std::string_view eol) {
  Texts texts;
  for (const IndexEntry& e : read_index(bytes).entries) {
    if (e.offset < 0 || static_cast<std::uint64_t>(e.offset) > bytes.size()) continue;
    texts.emplace(e.name, text_at(bytes, static_cast<std::size_t>(e.offset), eol));
  }
  return texts;
}

inline Texts prompt_texts() { return texts_of(read_bytes(sys_dir / "prompt.err"), "\n"); }
inline Texts console_texts() { return texts_of(read_bytes(sys_dir / "prtstrng.err"), "\n"); }

// The help files of one kind ("DOC" or "DOX") in the system directory, in
// sorted order (the order the program's directory search gives).
inline std::vector<std::filesystem::path> help_files(std::string_view kind) {
  std::vector<std::filesystem::path> files;
  for (const auto& f : std::filesystem::directory_iterator(sys_dir)) {
    std::string ext = f.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == std::string(".") + std::string(kind)) files.push_back(f.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline Texts help_texts(std::string_view kind) {
  Texts all;
  for (const auto& f : help_files(kind))
    for (auto& [name, lines] : texts_of(read_bytes(f), "\r\n")) all.emplace(name, lines);
  return all;
}

// Columns a line takes in the prompt box: the colour escapes "^b" "^h" "^l"
// "^m" take none, "^^" shows one caret, any other "^" is shown as it is.
inline int visible_width(std::string_view line) {
  int width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '^' && i + 1 < line.size()) {
      char n = line[i + 1];
      if (n == 'b' || n == 'h' || n == 'l' || n == 'm') {
        ++i;
        continue;
      }
      if (n == '^') {
        ++i;
        ++width;
        continue;
      }
    }
    ++width;
  }
  return width;
}

// The line as shown, escapes taken out, so that columns can be counted.
inline std::string shown(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '^' && i + 1 < line.size()) {
      char n = line[i + 1];
      if (n == 'b' || n == 'h' || n == 'l' || n == 'm') {
        ++i;
        continue;
      }
      if (n == '^') ++i;
    }
    out += line[i];
  }
  return out;
}

// The printf conversions of a text, each reduced to its length modifier and
// letter ("%3d" gives "%d", "%-5ld" gives "%ld"); a "%" that does not start
// a conversion gives "%?" and a conversion of another kind "%<letter>", so
// that a comparison with the expected list fails on them.
inline std::vector<std::string> conversions(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    std::size_t p = i + 1;
    while (p < text.size() && (text[p] == '-' || text[p] == '+' || text[p] == ' ' || text[p] == '0' || text[p] == '#'))
      ++p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
    std::string conv = "%";
    if (p < text.size() && (text[p] == 'l' || text[p] == 'h')) conv += text[p++];
    if (p < text.size() && std::string_view("diuxXo").find(text[p]) != std::string_view::npos) {
      conv += text[p];
    } else if (p < text.size() && std::isalpha(static_cast<unsigned char>(text[p]))) {
      conv += text[p];
      conv += "!";
    } else {
      conv = "%?";
    }
    out.push_back(conv);
    i = p;
  }
  return out;
}

// A list file of sys/messages: one entry a line, a code and its words;
// "#" starts a comment.
inline std::map<std::string, std::vector<std::string>> read_list(const std::filesystem::path& path) {
  std::map<std::string, std::vector<std::string>> list;
  std::istringstream in(read_bytes(path));
  std::string line;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string code, word;
    if (!(words >> code)) continue;
    auto& entry = list[code];
    while (words >> word) entry.push_back(word);
  }
  return list;
}

}  // namespace pictra::systexts
