// Builds font library bytes for the tests: a header, the directory, and
// glyphs and kerning lists appended in record units.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "outline/flb.hpp"

namespace pictra::test {

class FlbBuilder {
 public:
  explicit FlbBuilder(int type = 2, int units = 2048, int unit = 4) : unit_(unit) {
    bytes_.assign(kFlbDataOffset, 0);
    std::memcpy(&bytes_[kFlbMagicOffset], kFlbMagic.data(), kFlbMagic.size());
    bytes_[kFlbHeaderOffset] = 'f';
    bytes_[kFlbHeaderOffset + 1] = 'l';
    put(kFlbTypeOffset, type);
    put(kFlbUnitsOffset, units);
    put(kFlbRecordUnitOffset, unit);
  }

  void put(std::size_t at, int value) {
    if (bytes_.size() < at + 2) bytes_.resize(at + 2, 0);
    bytes_[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes_[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  }
  std::size_t entry(int code) const { return kFlbDirectoryOffset + static_cast<std::size_t>(code) * kFlbEntryBytes; }

  // Type 2 glyph from raw (x word, y word) records.
  void glyph(int code, int advance, const std::vector<std::pair<int, int>>& records) {
    align();
    put(entry(code), static_cast<int>(records.size()));
    put(entry(code) + 2, advance);
    put(entry(code) + 4, static_cast<int>(bytes_.size() / static_cast<std::size_t>(unit_)));
    for (auto [x, y] : records) {
      put(bytes_.size(), x);
      put(bytes_.size(), y);
    }
  }
  // Type 1 glyph from byte pairs.
  void glyph1(int code, int advance, const std::vector<std::pair<int, int>>& records) {
    align();
    put(entry(code), static_cast<int>(records.size()));
    put(entry(code) + 2, advance);
    put(entry(code) + 4, static_cast<int>(bytes_.size() / static_cast<std::size_t>(unit_)));
    for (auto [x, y] : records) {
      bytes_.push_back(static_cast<std::uint8_t>(x));
      bytes_.push_back(static_cast<std::uint8_t>(y));
    }
  }
  void advance(int code, int advance) { put(entry(code) + 2, advance); }
  // A kerning list for code: (next code, value) pairs, with its end record
  // unless `terminated` is off.
  void kerning(int code, const std::vector<std::pair<int, int>>& pairs, bool terminated = true) {
    align();
    put(entry(code) + 6, static_cast<int>(bytes_.size() / static_cast<std::size_t>(unit_)));
    for (auto [next, value] : pairs) {
      put(bytes_.size(), next);
      put(bytes_.size(), value);
    }
    if (terminated) put(bytes_.size(), 0), put(bytes_.size(), 0);
  }

  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  void align() {
    while (bytes_.size() % static_cast<std::size_t>(unit_) != 0) bytes_.push_back(0);
  }
  int unit_;
  std::vector<std::uint8_t> bytes_;
};

// A point record's x word: bit 15 when it starts a contour.
inline int start(int x) { return (x & 0x7FFF) | kFlbNewContourBit; }
inline int curve() { return kFlbCurveWord; }

}  // namespace pictra::test
