// Builds the font libraries of the system directory from outline fonts.
//
//   flbgen font FONT.ttf NAME CODES.txt OUT.FLB
//   flbgen kji FONT.ttf NAME FIRST LAST OUTBASE
//   flbgen template OUT.FLB
//
// `font` converts the characters CODES.txt names (lines "CODE U+XXXX", or
// "FIRST-LAST U+XXXX" for a run of consecutive characters; "#" starts a
// comment) into a type-2 library with record unit 4 and the font's own
// units per em. `kji` converts the characters FIRST..LAST (hexadecimal
// Unicode values, which are also the two-byte codes) into one library per
// high byte, OUTBASE followed by the decimal high byte, the low byte
// choosing the directory entry. `template` writes the empty library the
// user-font writer starts from (units per em 4096, record unit 4).
//
// Outlines are taken unhinted in font units. Straight segments become
// points; each quadratic arc becomes a curved segment (its bulge the
// height of the parabola over the chord), split in halves until the part
// of the arc's control offset that runs along the chord moves the curve by
// at most kTolerance units, which the bulge form cannot express. Advances
// are the unhinted advance widths, kerning the pairs of the font's kerning
// table. NAME (the library's own name, which must differ from the outline
// font's reserved names) goes into the unread bytes 8-47 with a pointer
// to the licence at 68. The same inputs give the same bytes.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "outline/flb.hpp"
#include "tools/output_file.hpp"

namespace {

using pictra::kFlbCodes;

// The largest movement along the chord a curved segment may leave out, in
// font units.
constexpr double kTolerance = 2.0;
constexpr int kRecordUnit = 4;
constexpr const char* kNotice = "(c) 2003 Bitstream; DejaVu: public domain. fontlic.txt";

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "flbgen: %s\n", what.c_str());
  std::exit(1);
}

struct Vec {
  double x = 0, y = 0;
};

// The records of one glyph as (x word, y word).
class GlyphWriter {
 public:
  std::vector<std::pair<int, int>> records;

  void move_to(Vec p) {
    last_ = round(p);
    contour_start_ = last_;
    push_point(last_, true);
  }
  void line_to(Vec p) {
    const auto q = round(p);
    if (q == last_) return;
    push_point(q, false);
    last_ = q;
  }
  // A quadratic arc from the current point through control c to e.
  void conic_to(Vec a, Vec c, Vec e, int depth = 0) {
    const Vec mid{(a.x + e.x) / 2, (a.y + e.y) / 2};
    const Vec d{c.x - mid.x, c.y - mid.y};
    const double len = std::hypot(e.x - a.x, e.y - a.y);
    if (len > 0) {
      const Vec t{(e.x - a.x) / len, (e.y - a.y) / len};
      const double along = std::fabs(d.x * t.x + d.y * t.y) / 2;
      if (along > kTolerance && depth < 12) {
        // De Casteljau halves.
        const Vec ac{(a.x + c.x) / 2, (a.y + c.y) / 2};
        const Vec ce{(c.x + e.x) / 2, (c.y + e.y) / 2};
        const Vec m{(ac.x + ce.x) / 2, (ac.y + ce.y) / 2};
        conic_to(a, ac, m, depth + 1);
        conic_to(m, ce, e, depth + 1);
        return;
      }
    }
    const auto q = round(e);
    if (q == last_) return;
    // The chord as the file will have it, from the rounded ends.
    const double dx = q.first - last_.first;
    const double dy = q.second - last_.second;
    const double chord = std::hypot(dx, dy);
    const double bulge = ((d.x * dy - d.y * dx) / chord) / 2;
    const long b = std::lround(bulge);
    if (b != 0) {
      if (b < -32768 || b > 32767) fail("a bulge does not fit 16 bits");
      records.emplace_back(pictra::kFlbCurveWord, static_cast<int>(b) & 0xFFFF);
    }
    push_point(q, false);
    last_ = q;
  }

  std::pair<int, int> last() const { return last_; }

 private:
  static std::pair<int, int> round(Vec p) {
    return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
  }
  void push_point(std::pair<int, int> p, bool start) {
    if (p.first < -0x4000 || p.first > 0x3FFF - 1) fail("an x coordinate does not fit 15 bits");
    if (p.second < -32768 || p.second > 32767) fail("a y coordinate does not fit 16 bits");
    int x = p.first & 0x7FFF;
    if (start) x |= pictra::kFlbNewContourBit;
    if (x == pictra::kFlbCurveWord) fail("a point would read as a curve");
    records.emplace_back(x, p.second & 0xFFFF);
  }
  std::pair<int, int> last_{0, 0};
  std::pair<int, int> contour_start_{0, 0};
};

struct DecomposeState {
  GlyphWriter writer;
  Vec current;
};

Vec vec(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y)}; }

int on_move(const FT_Vector* to, void* user) {
  auto* s = static_cast<DecomposeState*>(user);
  s->writer.move_to(vec(to));
  s->current = vec(to);
  return 0;
}
int on_line(const FT_Vector* to, void* user) {
  auto* s = static_cast<DecomposeState*>(user);
  s->writer.line_to(vec(to));
  s->current = vec(to);
  return 0;
}
int on_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* s = static_cast<DecomposeState*>(user);
  // The arc starts at the point the file has (rounded), so that the bulge
  // is measured over the chord the reader sees.
  const auto a = s->writer.last();
  s->writer.conic_to({static_cast<double>(a.first), static_cast<double>(a.second)}, vec(control), vec(to));
  s->current = vec(to);
  return 0;
}
int on_cubic(const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 1; }

struct Glyph {
  int advance = 0;
  std::vector<std::pair<int, int>> records;
};

Glyph convert(FT_Face face, unsigned long unicode) {
  const FT_UInt index = FT_Get_Char_Index(face, unicode);
  if (index == 0) fail("the font has no glyph for U+" + std::to_string(unicode));
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) fail("cannot load a glyph");
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) fail("not an outline glyph");
  FT_Outline_Funcs funcs{};
  funcs.move_to = on_move;
  funcs.line_to = on_line;
  funcs.conic_to = on_conic;
  funcs.cubic_to = on_cubic;
  DecomposeState s;
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &s) != 0) fail("a glyph has cubic arcs");
  Glyph g;
  g.advance = static_cast<int>(face->glyph->advance.x);
  g.records = std::move(s.writer.records);
  if (g.records.size() > 0xFFFF) fail("a glyph has too many records");
  return g;
}

class Library {
 public:
  Library(int units, const std::string& name) {
    bytes_.assign(pictra::kFlbDataOffset, 0);
    std::memcpy(&bytes_[pictra::kFlbMagicOffset], pictra::kFlbMagic.data(), pictra::kFlbMagic.size());
    if (name.size() > 39) fail("the name is longer than 39 characters");
    std::memcpy(&bytes_[8], name.data(), name.size());
    std::memcpy(&bytes_[68], kNotice, std::strlen(kNotice));
    bytes_[pictra::kFlbHeaderOffset] = 'f';
    bytes_[pictra::kFlbHeaderOffset + 1] = 'l';
    put(pictra::kFlbTypeOffset, 2);
    put(pictra::kFlbUnitsOffset, units);
    put(pictra::kFlbRecordUnitOffset, kRecordUnit);
    units_ = units;
  }

  void add(int code, const Glyph& g) {
    const std::size_t entry = pictra::kFlbDirectoryOffset + static_cast<std::size_t>(code) * pictra::kFlbEntryBytes;
    put(entry + 2, g.advance);
    put(entry + 12, units_ == 0 ? 0 : g.advance * 4096 / units_);
    put(entry + 14, 4096);
    if (g.records.empty()) return;
    put(entry, static_cast<int>(g.records.size()));
    put(entry + 4, position());
    for (auto [x, y] : g.records) {
      append(x);
      append(y);
    }
  }
  void kerning(int code, const std::vector<std::pair<int, int>>& pairs) {
    if (pairs.empty()) return;
    const std::size_t entry = pictra::kFlbDirectoryOffset + static_cast<std::size_t>(code) * pictra::kFlbEntryBytes;
    put(entry + 6, position());
    for (auto [next, value] : pairs) {
      append(next);
      append(value & 0xFFFF);
    }
    append(0);
    append(0);
  }
  void write(const std::string& out_file) {
    put(pictra::kFlbEndOfDataOffset, position());
    if (!pictra::tools::write_output_file(out_file, bytes_)) fail("cannot write " + out_file);
  }

 private:
  int position() {
    while (bytes_.size() % kRecordUnit != 0) bytes_.push_back(0);
    const std::size_t p = bytes_.size() / kRecordUnit;
    if (p > 0xFFFF) fail("the library is too large for 16-bit positions");
    return static_cast<int>(p);
  }
  void put(std::size_t at, int v) {
    bytes_[at] = static_cast<std::uint8_t>(v & 0xFF);
    bytes_[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  }
  void append(int v) {
    bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  std::vector<std::uint8_t> bytes_;
  int units_ = 0;
};

// code -> Unicode, from the readable codes file.
std::map<int, unsigned long> read_codes(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  std::map<int, unsigned long> codes;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string range, uni;
    if (!(words >> range)) continue;
    if (!(words >> uni) || uni.rfind("U+", 0) != 0) fail(path + ":" + std::to_string(n) + ": expected CODE U+XXXX");
    const unsigned long u = std::stoul(uni.substr(2), nullptr, 16);
    int first = 0, last = 0;
    const std::size_t dash = range.find('-');
    first = std::stoi(range.substr(0, dash));
    last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
    if (first < 1 || last >= kFlbCodes || last < first) fail(path + ":" + std::to_string(n) + ": code out of range");
    for (int c = first; c <= last; ++c) {
      if (!codes.emplace(c, u + static_cast<unsigned long>(c - first)).second) {
        fail(path + ":" + std::to_string(n) + ": code given twice");
      }
    }
  }
  return codes;
}

FT_Face open_face(FT_Library& lib, const std::string& file) {
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) fail("cannot start FreeType");
  if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) fail("cannot read " + file);
  return face;
}

// The kerning pairs of `code` with every other code of the set, in the
// order of the codes.
std::vector<std::pair<int, int>> kerning_of(FT_Face face, int code, unsigned long unicode,
                                            const std::map<int, unsigned long>& codes) {
  std::vector<std::pair<int, int>> pairs;
  if (!FT_HAS_KERNING(face)) return pairs;
  const FT_UInt left = FT_Get_Char_Index(face, unicode);
  for (const auto& [next, u] : codes) {
    FT_Vector k{};
    if (FT_Get_Kerning(face, left, FT_Get_Char_Index(face, u), FT_KERNING_UNSCALED, &k) != 0) continue;
    if (k.x != 0) pairs.emplace_back(next, static_cast<int>(k.x));
  }
  (void)code;
  return pairs;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "template" && argc == 3) {
    Library lib(4096, "Pictra user font");
    lib.write(argv[2]);
    return 0;
  }
  if (mode == "font" && argc == 6) {
    FT_Library ft = nullptr;
    FT_Face face = open_face(ft, argv[2]);
    const std::map<int, unsigned long> codes = read_codes(argv[4]);
    Library lib(face->units_per_EM, argv[3]);
    for (const auto& [code, u] : codes) lib.add(code, convert(face, u));
    for (const auto& [code, u] : codes) lib.kerning(code, kerning_of(face, code, u, codes));
    lib.write(argv[5]);
    FT_Done_Face(face);
    FT_Done_FreeType(ft);
    return 0;
  }
  if (mode == "kji" && argc == 7) {
    FT_Library ft = nullptr;
    FT_Face face = open_face(ft, argv[2]);
    const unsigned long first = std::stoul(argv[4], nullptr, 16);
    const unsigned long last = std::stoul(argv[5], nullptr, 16);
    std::map<int, std::map<int, unsigned long>> files;  // high byte -> low byte -> Unicode
    for (unsigned long u = first; u <= last; ++u) {
      if (u > 0xFFFF) fail("a two-byte code is past 0xFFFF");
      const int low = static_cast<int>(u & 0xFF);
      if (low >= kFlbCodes) fail("a low byte is past the directory");
      files[static_cast<int>(u >> 8)][low] = u;
    }
    for (const auto& [high, codes] : files) {
      Library lib(face->units_per_EM, argv[3]);
      for (const auto& [low, u] : codes) lib.add(low, convert(face, u));
      lib.write(std::string(argv[6]) + std::to_string(high));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(ft);
    return 0;
  }
  fail("usage: flbgen font FONT.ttf NAME CODES.txt OUT.FLB | kji FONT.ttf NAME FIRST LAST OUTBASE | template OUT.FLB");
}
