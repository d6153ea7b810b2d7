/*
 * Takes apart files that start with an index of number and name pairs followed by texts.
 * IndexReader walks the pairs, read_index collects the usable ones, and text_line and text_lines
 * cut out the text at an offset. The reader holds only a view, so the caller's bytes must outlive
 * it; names and lines are returned as copies.
 */
#include "ui/index_file.hpp"

#include <cctype>

namespace pictra {

namespace {
bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<IndexPair> IndexReader::next() {
  // Works on a copy of the position, which is stored only after a whole pair. A failed read
  // therefore leaves position() just behind the last good pair.
  std::size_t p = pos_;
  while (p < bytes_.size() && space(bytes_[p])) ++p;
  bool negative = false;
  if (p < bytes_.size() && (bytes_[p] == '-' || bytes_[p] == '+')) {
    negative = bytes_[p] == '-';
    ++p;
  }
  if (p >= bytes_.size() || !digit(bytes_[p])) return std::nullopt;
  std::int64_t value = 0;
  while (p < bytes_.size() && digit(bytes_[p])) {
    const int d = bytes_[p] - '0';
    // Tests before multiplying: after 922337203685477580 a digit 7 still fits, while an 8
    // saturates. Further digits are still consumed, so the name is found in its place.
    value = value > (INT64_MAX - d) / 10 ? INT64_MAX : value * 10 + d;
    ++p;
  }
  while (p < bytes_.size() && space(bytes_[p])) ++p;
  const std::size_t name_start = p;
  while (p < bytes_.size() && !space(bytes_[p])) ++p;
  if (p == name_start) return std::nullopt;
  pos_ = p;
  return IndexPair{negative ? -value : value, std::string(bytes_.substr(name_start, p - name_start))};
}

std::vector<IndexEntry> read_index(std::string_view bytes, std::int64_t low, std::int64_t high,
                                   std::optional<std::int64_t>* first_offset) {
  std::vector<IndexEntry> entries;
  IndexReader reader(bytes);
  if (first_offset != nullptr) first_offset->reset();
  bool first = true;
  while (auto pair = reader.next()) {
    if (first && first_offset != nullptr) *first_offset = pair->offset;
    first = false;
    // A name longer than a code can be is skipped whole, so the pairs after
    // it stay in step; an offset outside the texts names nothing.
    if (pair->name.size() > kMaxCodeName) continue;
    if (pair->offset < low || pair->offset > high) continue;
    entries.push_back(IndexEntry{std::move(pair->name), pair->offset});
  }
  return entries;
}

std::string text_line(std::string_view bytes, std::size_t offset, std::size_t limit, std::size_t* next) {
  std::string line;
  std::size_t p = offset;
  std::size_t taken = 0;
  // The limit counts bytes read, carriage returns and the line feed included. With a limit of 3,
  // "abc" and a line feed give "abc", and the next call gives an empty line.
  while (p < bytes.size() && taken < limit) {
    const char c = bytes[p++];
    ++taken;
    if (c == '\n') break;
    if (c != '\r') line += c;
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  if (next != nullptr) *next = p;
  return line;
}

std::vector<std::string> text_lines(std::string_view bytes, std::size_t offset, std::size_t limit) {
  std::vector<std::string> lines;
  std::size_t p = offset;
  while (p < bytes.size()) {
    if (bytes[p] == '~' || bytes[p] == '=') break;
    // The limit must be above 0, or p would not advance and the loop would not end.
    lines.push_back(text_line(bytes, p, limit, &p));
  }
  return lines;
}

}  // namespace pictra
