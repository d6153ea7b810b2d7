/*
 * Turns the bytes of a font library into a checked FlbLibrary in memory, and turns its glyph
 * records into contours of points. Both the DOS file and a memory block are read through
 * FlbSource, so one read_flb serves them: it checks the header, then walks the directory, decoding
 * each glyph and kerning list and stopping at the first fault. The contour code relies on those
 * checks and indexes neighbouring records without testing again, so a library built some other way
 * must keep the same rules.
 */
#include "outline/flb.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/arith.hpp"
#include "outline/trig.hpp"
#include "platform/dos.hpp"

namespace pictra {

namespace {

// A kerning list longer than this many records has lost its end.
constexpr std::size_t kMaxKerningRecords = 65536;

int word(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
// Narrowing to 16 bits first lets the top bit become the sign: bytes FE FF give 0xFFFE, which
// becomes -2.
int signed_word(const std::uint8_t* p) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(word(p))); }

// A file in the DOS layer, read where asked.
class FlbFile : public FlbSource {
 public:
  explicit FlbFile(platform::File& file) : file_(file) {}
  std::uint64_t length() override {
    const std::int64_t n = file_.length();
    // A failed length query counts as an empty file, so the range checks in read_flb refuse any
    // glyph or kerning list.
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
  }
  bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) override {
    if (!file_.seek(static_cast<std::int64_t>(offset))) return false;
    return file_.read(out, n) == n;
  }

 private:
  platform::File& file_;
};

// Decodes the records of one glyph and checks its curves.
FlbFault decode_glyph(int type, const std::vector<std::uint8_t>& bytes, std::vector<FlbRecord>& out) {
  out.clear();
  if (type == 1) {
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      FlbRecord r;
      if (bytes[i] == kFlbType1End) {
        r.kind = FlbRecord::Kind::kEnd;
        r.last = bytes[i + 1] == kFlbType1End;
      } else {
        r.x = bytes[i];
        // A y byte of 60 becomes 0, and the full byte range becomes -60 to 195.
        r.y = static_cast<std::int16_t>(bytes[i + 1] - kFlbType1Baseline);
      }
      out.push_back(r);
      // The double 255 ends the glyph even if its record count goes on; what follows is not
      // decoded.
      if (r.last) break;
    }
    return FlbFault::kNone;
  }
  out.reserve(bytes.size() / 4);
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    const int xw = word(&bytes[i]);
    FlbRecord r;
    r.y = static_cast<std::int16_t>(signed_word(&bytes[i + 2]));
    // The whole word is compared, so 0xBFFF is no curve: it is a point at x = 16383 that starts a
    // contour.
    if (xw == kFlbCurveWord) {
      r.kind = FlbRecord::Kind::kCurve;
    } else {
      r.new_contour = (xw & kFlbNewContourBit) != 0;
      const int low = xw & 0x7FFF;
      // Sign-extends 15 bits: 0x7FFE is at least 0x4000 and becomes 0x7FFE - 0x8000 = -2.
      r.x = static_cast<std::int16_t>(low >= 0x4000 ? low - 0x8000 : low);
    }
    out.push_back(r);
  }
  // A curve needs the point before it (in its contour) and a point after
  // it that does not start a contour and is not the same point.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].kind != FlbRecord::Kind::kCurve) continue;
    if (i == 0 || i + 1 >= out.size()) return FlbFault::kCurve;
    const FlbRecord& a = out[i - 1];
    const FlbRecord& e = out[i + 1];
    if (a.kind != FlbRecord::Kind::kPoint || e.kind != FlbRecord::Kind::kPoint || e.new_contour) {
      return FlbFault::kCurve;
    }
    if (a.x == e.x && a.y == e.y) return FlbFault::kCurve;
  }
  return FlbFault::kNone;
}

FlbFault read_kerning(FlbSource& source, std::uint64_t offset, std::vector<FlbKerning>& out) {
  out.clear();
  const std::uint64_t length = source.length();
  for (std::size_t n = 0; n < kMaxKerningRecords; ++n) {
    const std::uint64_t at = offset + 4 * static_cast<std::uint64_t>(n);
    // The first record missing means the list's position is wrong; a later one missing means the
    // list has no end. With a length of 100 and a list at 92, records at 92 and 96 fit and the one
    // at 100 gives kKerning.
    if (at + 2 > length) return n == 0 ? FlbFault::kBeyondFile : FlbFault::kKerning;
    std::uint8_t rec[4] = {0, 0, 0, 0};
    if (!source.read(at, 2, rec)) return FlbFault::kUnreadable;
    // The end mark is tested before the value is read, since it needs only two bytes and may be
    // the last word of the file. The whole word is tested: 0x0100 is still a record, for code 0.
    if (word(rec) == 0) return FlbFault::kNone;
    if (at + 4 > length) return FlbFault::kKerning;
    if (!source.read(at + 2, 2, rec + 2)) return FlbFault::kUnreadable;
    out.push_back(FlbKerning{rec[0], signed_word(rec + 2)});
  }
  return FlbFault::kKerning;
}

}  // namespace

const FlbEntry* FlbLibrary::entry(int code) const {
  if (code < 0 || code >= kFlbCodes) return nullptr;
  return &directory[static_cast<std::size_t>(code)];
}

int FlbLibrary::advance(int code) const {
  const FlbEntry* e = entry(code);
  // The advance does not depend on the record count, so a code without a glyph can still move the
  // text on.
  return e != nullptr ? e->advance : 0;
}

bool FlbLibrary::has_glyph(int code) const {
  const FlbEntry* e = entry(code);
  return e != nullptr && e->records != 0;
}

int FlbLibrary::kern(int previous, int code) const {
  // The two limits differ because `previous` indexes the 128 lists, while `code` is only compared
  // with a stored byte.
  if (previous < 0 || previous >= kFlbCodes || code < 0 || code > 255) return 0;
  for (const FlbKerning& k : kerning[static_cast<std::size_t>(previous)]) {
    if (k.next == code) return k.value;
  }
  return 0;
}

std::string_view flb_fault_message(FlbFault fault) {
  switch (fault) {
    case FlbFault::kNone: return "";
    case FlbFault::kCannotOpen: return "~fontb";
    case FlbFault::kUnreadable: return "~fontc";
    case FlbFault::kNoTag: return "~fontd";
    case FlbFault::kType: return "~fonte";
    case FlbFault::kMemory: return "~fontf";
    case FlbFault::kZeroUnits: return "~flbunit";
    case FlbFault::kBeyondFile: return "~flbpos";
    case FlbFault::kCurve: return "~flbcurv";
    case FlbFault::kKerning: return "~flbkern";
  }
  return "~fontc";
}

bool FlbBytes::read(std::uint64_t offset, std::size_t n, std::uint8_t* out) {
  // Comparing n with what is left after the offset avoids the sum offset + n, which could wrap.
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  if (n != 0) std::memcpy(out, bytes_.data() + offset, n);
  return true;
}

FlbRead read_flb(FlbSource& source, std::optional<FlbLibrary>& out) {
  out.reset();
  std::uint8_t magic[6];
  if (!source.read(kFlbMagicOffset, sizeof magic, magic) ||
      std::string_view(reinterpret_cast<const char*>(magic), sizeof magic) != kFlbMagic) {
    return {FlbFault::kUnreadable};
  }
  std::uint8_t header[20];
  if (!source.read(kFlbHeaderOffset, sizeof header, header)) return {FlbFault::kUnreadable};
  if (header[0] != 'f' || header[1] != 'l') return {FlbFault::kNoTag};
  FlbLibrary lib;
  // Field offsets count from the start of the file, so the header's own offset is taken off: the
  // type at 50 is header[2].
  lib.type = word(header + (kFlbTypeOffset - kFlbHeaderOffset));
  if (lib.type != 1 && lib.type != 2) return {FlbFault::kType};
  lib.units_per_em = word(header + (kFlbUnitsOffset - kFlbHeaderOffset));
  lib.record_unit = word(header + (kFlbRecordUnitOffset - kFlbHeaderOffset));
  lib.end_of_data = word(header + (kFlbEndOfDataOffset - kFlbHeaderOffset));
  if (lib.units_per_em == 0 || lib.record_unit == 0) return {FlbFault::kZeroUnits};
  std::vector<std::uint8_t> dir(kFlbDirectoryBytes);
  if (!source.read(kFlbDirectoryOffset, dir.size(), dir.data())) return {FlbFault::kUnreadable};
  const std::uint64_t length = source.length();
  const std::uint64_t unit = static_cast<std::uint64_t>(lib.record_unit);
  const std::uint64_t record_bytes = lib.type == 1 ? 2 : 4;
  std::vector<std::uint8_t> bytes;
  for (int c = 0; c < kFlbCodes; ++c) {
    const std::uint8_t* p = &dir[static_cast<std::size_t>(c) * kFlbEntryBytes];
    FlbEntry& e = lib.directory[static_cast<std::size_t>(c)];
    e.records = static_cast<std::uint16_t>(word(p));
    e.advance = static_cast<std::uint16_t>(word(p + 2));
    e.glyph = static_cast<std::uint16_t>(word(p + 4));
    e.kerning = static_cast<std::uint16_t>(word(p + 6));
    for (std::size_t k = 0; k < e.kept.size(); ++k) e.kept[k] = static_cast<std::uint16_t>(word(p + 8 + 2 * k));
    if (e.records != 0) {
      const std::uint64_t at = e.glyph * unit;
      const std::uint64_t n = e.records * record_bytes;
      // The first test makes the subtraction in the second one safe from wrapping. Both come
      // before the resize, so a bad record count is refused without allocating for it.
      if (at > length || n > length - at) return {FlbFault::kBeyondFile, c};
      bytes.resize(static_cast<std::size_t>(n));
      if (!source.read(at, bytes.size(), bytes.data())) return {FlbFault::kUnreadable, c};
      const FlbFault f = decode_glyph(lib.type, bytes, lib.glyphs[static_cast<std::size_t>(c)]);
      if (f != FlbFault::kNone) return {f, c};
    }
    // Kerning is read whether or not the code has a glyph, as the two positions are independent.
    if (e.kerning != 0) {
      const FlbFault f = read_kerning(source, e.kerning * unit, lib.kerning[static_cast<std::size_t>(c)]);
      if (f != FlbFault::kNone) return {f, c};
    }
  }
  out = std::move(lib);
  return {};
}

FlbRead read_flb(std::span<const std::uint8_t> bytes, std::optional<FlbLibrary>& out) {
  FlbBytes source(bytes);
  return read_flb(source, out);
}

FlbRead load_flb(platform::Dos& dos, std::string_view name, std::optional<FlbLibrary>& out) {
  out.reset();
  platform::File file = dos.open(name, platform::OpenMode::kRead);
  if (!file) return {FlbFault::kCannotOpen};
  FlbFile source(file);
  return read_flb(source, out);
}

int flb_curve_parts(int bulge, int glyph_scale) {
  // The parts grow with the square root of the scaled bulge, and the added 1 keeps the count from
  // being 0, which flb_curve_points divides by.
  return isqrt(scale(std::abs(bulge), glyph_scale, 200)) + 1;
}

void flb_curve_points(FlbPoint a, FlbPoint e, int bulge, int glyph_scale, std::vector<FlbPoint>& out) {
  const std::int64_t dx = static_cast<std::int64_t>(e.x) - a.x;
  const std::int64_t dy = static_cast<std::int64_t>(e.y) - a.y;
  const std::int64_t length = hypotenuse(static_cast<int>(dx), static_cast<int>(dy));
  // A zero length would make the divisor below 0, so such a segment falls back to its end point
  // alone.
  if (bulge != 0 && length != 0) {
    const std::int64_t n = flb_curve_parts(bulge, glyph_scale);
    for (std::int64_t i = 1; i < n; ++i) {
      // f = b x 4 x i x (n - i) / n^2, along (dy, -dx) / |E - A|.
      const std::int64_t f_num = static_cast<std::int64_t>(bulge) * 4 * i * (n - i);
      const std::int64_t f_den = n * n * length;
      // From (0, 0) to (100, 0) with bulge 20 in two parts, i = 1 gives f_num = 80 and f_den =
      // 400: x = 50 + 0 and y = 0 + 80 x -100 / 400 = -20.
      const int x = static_cast<int>(a.x + scale_wide(dx, i, n) + scale_wide(f_num, dy, f_den));
      const int y = static_cast<int>(a.y + scale_wide(dy, i, n) + scale_wide(f_num, -dx, f_den));
      out.push_back({x, y});
    }
  }
  out.push_back(e);
}

FlbContours flb_glyph_contours(const FlbLibrary& library, int code, int glyph_scale) {
  FlbContours contours;
  if (!library.has_glyph(code)) return contours;
  const std::vector<FlbRecord>& records = library.glyphs[static_cast<std::size_t>(code)];
  if (library.type == 1) {
    bool open = false;
    for (const FlbRecord& r : records) {
      if (r.kind == FlbRecord::Kind::kEnd) {
        // Closing depends on `open`, so end records in a row add no empty contours. Glyphs that
        // stop without an end record are closed after the loop.
        if (open && !contours.back().empty()) contours.back().push_back(contours.back().front());
        open = false;
        if (r.last) break;
        continue;
      }
      if (!open) {
        contours.emplace_back();
        open = true;
      }
      contours.back().push_back({r.x, r.y});
    }
    if (open && !contours.back().empty()) contours.back().push_back(contours.back().front());
    return contours;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const FlbRecord& r = records[i];
    if (r.kind == FlbRecord::Kind::kCurve) {
      // The reader saw to it that a point lies on each side.
      const FlbRecord& e = records[i + 1];
      // The start is the last point placed, passed by value, so it stays valid while the same
      // vector grows.
      flb_curve_points(contours.back().back(), {e.x, e.y}, r.y, glyph_scale, contours.back());
      // The end point has just been added; stepping over its record keeps it from being added
      // twice.
      ++i;
      continue;
    }
    // The first point opens a contour even without the new contour bit, so back() has something to
    // refer to.
    if (r.new_contour || contours.empty()) contours.emplace_back();
    contours.back().push_back({r.x, r.y});
  }
  return contours;
}

std::string kji_file_name(std::string_view base, int code) {
  // Code 0x3021 has the high byte 0x30, so "48" is added to the base name.
  return std::string(base) + std::to_string((code >> 8) & 0xFF);
}

}  // namespace pictra
