/*
 * Turns an outline polygon into a font letter and places that letter in a copy of a font library.
 * make_user_glyph measures the polygon, scales its points and packs them as words;
 * store_user_letter appends those bytes and points the directory entry at them. Both report
 * refusal through a message and leave their output empty, and the library passed in is not
 * changed.
 */
#include "outline/user_font.hpp"

#include <algorithm>
#include <climits>
#include <optional>

#include "core/arith.hpp"
#include "outline/flb.hpp"

namespace pictra {

namespace {

// Overwrites two bytes that must already exist, whereas push_word lengthens the vector.
void put_word(std::vector<std::uint8_t>& out, std::size_t at, unsigned value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void push_word(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

unsigned word_at(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

}  // namespace

UserGlyphMade make_user_glyph(const PolygonHeader& polygon, int aspx, int aspy) {
  UserGlyphMade made;
  int left = INT_MAX, right = INT_MIN, bottom = INT_MAX, top = INT_MIN;
  for (const Contour* c = polygon.first; c != nullptr; c = c->next) {
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
      left = std::min<int>(left, p->x);
      right = std::max<int>(right, p->x);
      bottom = std::min<int>(bottom, p->y);
      top = std::max<int>(top, p->y);
    }
  }
  const int height = top - bottom;
  if (left > right || height <= 0 || aspx <= 0 || aspy <= 0) {
    made.message = "~flbflat";
    return made;
  }
  // The product is formed in 64 bits. An offset of 50 in a box 200 high with aspx 1 and aspy 2
  // gives 50 x 2 x 4096 / 200 = 2048.
  const auto font_x = [&](int x) {
    return scale_wide(static_cast<std::int64_t>(x - left) * aspy, kUserFontUnits,
                      static_cast<std::int64_t>(height) * aspx);
  };
  const auto font_y = [&](int y) { return scale_wide(y - bottom, kUserFontUnits, height); };
  // font_x grows with x, so testing the right edge covers the other points as well.
  if (font_x(right) > kUserFontLargestX) {
    made.message = "~flbwide";
    return made;
  }
  UserGlyph& g = made.glyph;
  for (const Contour* c = polygon.first; c != nullptr; c = c->next) {
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
      unsigned x = static_cast<unsigned>(font_x(p->x));
      // The mark goes on the first point, so a contour without points leaves no trace in the
      // records.
      if (p == c->first) x |= kFlbNewContourBit;
      push_word(g.records, x);
      push_word(g.records, static_cast<unsigned>(font_y(p->y)));
      ++g.points;
    }
  }
  g.advance = static_cast<int>(font_x(right));
  return made;
}

bool user_font_has_letter(std::span<const std::uint8_t> library, int code) {
  const std::size_t at = kFlbDirectoryOffset + kFlbEntryBytes * static_cast<std::size_t>(code);
  // A negative code makes a huge value of at, but the range test comes first and returns before it
  // is used.
  if (code < 0 || code >= kFlbCodes || library.size() < at + 2) return false;
  return word_at(library, at) != 0;
}

UserFontStored store_user_letter(std::span<const std::uint8_t> library, int code, const UserGlyph& glyph) {
  UserFontStored out;
  std::optional<FlbLibrary> read;
  if (code < 0 || code >= kFlbCodes || read_flb(library, read).fault != FlbFault::kNone || !read ||
      read->type != 2 || read->record_unit != 4) {
    out.message = "~plyfilk";
    return out;
  }
  // The data go at the end, on a whole record unit.
  const std::size_t start = (library.size() + 3) / 4 * 4;
  const std::size_t end = start + glyph.records.size();
  // A glyph without points is refused with the same message, since a count of zero in the
  // directory means that there is no letter.
  if (glyph.points <= 0 || end > kUserFontLargest) {
    out.message = "~flbfull";
    return out;
  }
  std::vector<std::uint8_t>& bytes = out.library;
  bytes.assign(library.begin(), library.end());
  bytes.resize(start, 0);
  bytes.insert(bytes.end(), glyph.records.begin(), glyph.records.end());
  const std::size_t entry = kFlbDirectoryOffset + kFlbEntryBytes * static_cast<std::size_t>(code);
  put_word(bytes, entry, static_cast<unsigned>(glyph.points));
  put_word(bytes, entry + 2, static_cast<unsigned>(glyph.advance));
  put_word(bytes, entry + 4, static_cast<unsigned>(start / 4));
  // The kerning word (entry + 6) stays.
  put_word(bytes, entry + 8, 0);
  put_word(bytes, entry + 10, 0);
  put_word(bytes, entry + 12, static_cast<unsigned>(glyph.advance));
  put_word(bytes, entry + 14, kUserFontUnits);
  // The limit on end makes this at most 65535, so the word holds it whole.
  put_word(bytes, kFlbEndOfDataOffset, static_cast<unsigned>(end / 4));
  return out;
}

}  // namespace pictra
