/*
 * Turns polygons into byte records and back. Writing flattens the header and then walks the linked
 * contours and points in list order; reading takes the same sequence through a bounds-checked
 * cursor that moves the caller's position as it goes. The field order is fixed only by the order
 * of calls on each side, so both must change together. The reader checks the fixed part before it
 * asks the store for anything, then builds contours and points directly onto the new polygon until
 * the end marker.
 */
#include "outline/vex.hpp"

#include <algorithm>
#include <numeric>
#include <optional>

#include "core/arith.hpp"

namespace pictra {

namespace {

void put_word(std::vector<std::uint8_t>& out, int value) { put_vector_word(out, value); }

class Bytes {
 public:
  Bytes(std::span<const std::uint8_t> bytes, std::size_t& pos) : bytes_(bytes), pos_(pos) {}
  std::optional<std::uint8_t> byte() {
    if (pos_ >= bytes_.size()) return std::nullopt;
    return bytes_[pos_++];
  }
  std::optional<int> word() {
    // Taking the minimum first keeps the unsigned subtraction from wrapping when the position is
    // already past the end. A single leftover byte is skipped, so later reads also find nothing.
    if (bytes_.size() - std::min(pos_, bytes_.size()) < 2) {
      pos_ = bytes_.size();
      return std::nullopt;
    }
    // The low byte comes first, and the cast through 16 bits restores the sign: FE FF gives
    // 0xFFFE, which is -2.
    const auto w = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return static_cast<std::int16_t>(w);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  // Refers to the caller's variable, so the position stays where reading stopped even after an
  // error.
  std::size_t& pos_;
};

std::int16_t to_short(long long v) { return static_cast<std::int16_t>(std::clamp<long long>(v, -32768, 32767)); }

// The scale n / d times a / b, reduced, kept within 16 bits (1 at least).
void multiply_scale(std::int16_t& n, std::int16_t& d, int a, int b) {
  // The products are formed in 64 bits. The arguments must be positive, which the reader checks
  // before calling.
  long long num = static_cast<long long>(n) * a;
  long long den = static_cast<long long>(d) * b;
  const long long g = std::gcd(num, den);
  if (g > 1) {
    num /= g;
    den /= g;
  }
  // Both parts are halved together to keep the ratio roughly, rounding up so neither reaches 0:
  // 40000/30001 becomes 20000/15001.
  while (num > 32767 || den > 32767) {
    num = (num + 1) / 2;
    den = (den + 1) / 2;
  }
  n = static_cast<std::int16_t>(std::max<long long>(num, 1));
  d = static_cast<std::int16_t>(std::max<long long>(den, 1));
}

}  // namespace

void write_vex_record(const PolygonHeader& polygon, const VexFrame& frame, std::vector<std::uint8_t>& out) {
  int xlatex = polygon.xlatex;
  int xlatey = polygon.xlatey;
  // The subtraction is done in int and clamped only when written, so a translation far from the
  // reference can lose its exact value.
  if (frame.mapping == VexMapping::kOffset) {
    xlatex -= frame.reference_x;
    xlatey -= frame.reference_y;
  } else if (frame.mapping == VexMapping::kScale) {
    // Stored relative to the reference; the stored width is the current
    // one, so the scale itself is written as it is.
    xlatex -= frame.reference_x;
    xlatey -= frame.reference_y;
  }
  out.push_back('P');
  put_word(out, polygon.scalen);
  put_word(out, polygon.scaled);
  put_word(out, xlatex);
  put_word(out, xlatey);
  put_word(out, frame.width);
  put_word(out, frame.height);
  // Red is taken from bits 16 to 23; anything above them is not stored.
  out.push_back(static_cast<std::uint8_t>((polygon.pcolor >> 16) & 0xFF));
  out.push_back(static_cast<std::uint8_t>((polygon.pcolor >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(polygon.pcolor & 0xFF));
  put_vector_contours(out, polygon);
  out.push_back('e');
}

void put_vector_word(std::vector<std::uint8_t>& out, int value) {
  const auto w = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(value, -32768, 32767)));
  out.push_back(static_cast<std::uint8_t>(w & 0xFF));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
}

void put_vector_contours(std::vector<std::uint8_t>& out, const PolygonHeader& polygon) {
  for (const Contour* c = polygon.first; c != nullptr; c = c->next) {
    out.push_back('o');
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
      out.push_back('.');
      put_vector_word(out, p->x);
      put_vector_word(out, p->y);
    }
  }
}

VexRead read_vex_record(RecordStore& store, std::span<const std::uint8_t> bytes, std::size_t& pos,
                        const VexFrame& frame) {
  Bytes in(bytes, pos);
  VexRead result;
  const std::optional<std::uint8_t> start = in.byte();
  // The status is still kEnd here, so running out before a record is not an error.
  if (!start) return result;  // the end of the records
  const auto fail = [&result](std::string_view message) {
    result.status = VexRead::Status::kError;
    result.message = message;
    return result;
  };
  if (*start != 'P') return fail("~vecd");

  // The header, picture size and colour: 15 bytes, all there or refused.
  int words[6] = {};
  for (int& w : words) {
    const std::optional<int> value = in.word();
    if (!value) return fail("~vecd");
    w = *value;
  }
  std::uint32_t pcolor = 0;
  for (int i = 0; i < 3; ++i) {
    const std::optional<std::uint8_t> channel = in.byte();
    if (!channel) return fail("~vecd");
    pcolor = (pcolor << 8) | *channel;
  }
  const int scalen = words[0];
  const int scaled = words[1];
  const int stored_width = words[4];
  // Refused before the polygon is made, so there is nothing to free yet.
  if (scalen <= 0 || scaled <= 0) return fail("~vecd");

  PolygonHeader* polygon = store.new_polygon(pcolor);
  if (polygon == nullptr) return fail("~sysmem");
  // Once the polygon exists, every failure must leave through here rather than through fail, or
  // the polygon would stay in the store.
  const auto give_up = [&](std::string_view message) {
    store.free_polygon(polygon);
    return fail(message);
  };
  polygon->scalen = static_cast<std::int16_t>(scalen);
  polygon->scaled = static_cast<std::int16_t>(scaled);
  int xlatex = words[2];
  int xlatey = words[3];
  if (frame.mapping == VexMapping::kOffset) {
    xlatex += frame.reference_x;
    xlatey += frame.reference_y;
  } else if (frame.mapping == VexMapping::kScale) {
    // Without two positive widths there is no ratio, so only the reference is added. With
    // reference 100, a stored 200 read from width 512 into 256 becomes 100, then 200.
    if (stored_width > 0 && frame.width > 0) {
      multiply_scale(polygon->scalen, polygon->scaled, frame.width, stored_width);
      xlatex = scale(xlatex, frame.width, stored_width);
      xlatey = scale(xlatey, frame.width, stored_width);
    }
    xlatex += frame.reference_x;
    xlatey += frame.reference_y;
  }
  polygon->xlatex = to_short(xlatex);
  polygon->xlatey = to_short(xlatey);

  Contour* contour = nullptr;
  for (;;) {
    const std::optional<std::uint8_t> marker = in.byte();
    if (!marker) return give_up("~vecd");
    if (*marker == 'e') break;
    if (*marker == 'o') {
      contour = store.new_contour(*polygon);
      if (contour == nullptr) return give_up("~vecj");
    } else if (*marker == '.') {
      const std::optional<int> x = in.word();
      const std::optional<int> y = in.word();
      // A point before the first 'o' has no contour to join and is refused like a truncated one.
      if (!x || !y || contour == nullptr) return give_up("~vecd");
      // Raw append: a repeated point stays.
      OutlinePoint* p = store.new_point(*x, *y);
      if (p == nullptr) return give_up("~vecj");
      // The tail pointer makes each append constant time and keeps file order; the first point
      // sets both ends.
      if (contour->last == nullptr) {
        contour->first = p;
      } else {
        contour->last->next = p;
      }
      contour->last = p;
    } else {
      return give_up("~vecd");
    }
  }
  // Set only after 'e', so a caller never receives a partly read polygon; the position is now at
  // the next record.
  result.status = VexRead::Status::kPolygon;
  result.polygon = polygon;
  return result;
}

}  // namespace pictra
