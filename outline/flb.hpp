// The font library (FLB) reader: the outline letters of the outline text
// tools, and the open library they draw with.
//
// The file, little-endian 16-bit words:
//
//   offset  size  field
//   0       2     (not read)
//   2       6     "FLB3.3"
//   8       40    (not read)
//   48      2     "fl"
//   50      2     glyph record type: 1 (byte records) or 2 (word records)
//   52      2     units per em (glyph coordinates are divided by it)
//   54      2     (not read)
//   56      2     record unit: directory positions count in these many bytes
//   58      2     end of data, in record units (the user-font writer's next
//                 free position)
//   60      68    (not read)
//   128     2048  the directory: 128 entries of 16 bytes, entry c for code c
//
// A directory entry: record count (0: no glyph), advance width (font
// units), glyph position and kerning list position (record units from the
// start of the file; a kerning position of 0 is no list), then four words
// the user-font writer keeps (0, 0, width x 4096 / height, 4096).
//
// Glyph records of type 2, 4 bytes (x word, y word):
//   - x word 0x3FFF: a curved segment from the point before to the next
//     record's point, the y word its bulge b (signed, font units): the
//     segment is a parabola whose height at the middle of the chord is b,
//     on the side (dy, -dx) of the chord's direction (dx, dy);
//   - otherwise a point: bit 15 set starts a new contour; x is the low 15
//     bits as a signed 15-bit value, y the word.
// Glyph records of type 1, 2 bytes (x, y unsigned): x = 255 closes the
// contour and, unless y is 255 too, starts the next; otherwise a point
// (x, y - 60), 60 being the baseline.
// A kerning list: 4-byte records (the next character's code in the low
// byte of the first word, the kerning in font units as the second); a
// first word of 0 ends the list.
//
// The reader takes outside bytes: offsets are computed in 64 bits, and a
// library is refused, with the message that says why, when its units per
// em or record unit is 0, a glyph or kerning list lies (partly) beyond the
// file, a curved segment is a glyph's first or last record, follows
// another or joins a point to itself (or to the first point of a new
// contour), or a kerning list runs to the end of the file. Every glyph and
// list is checked and kept in memory when the library is loaded, so that
// drawing never reads the file.
//
// Codes of 128 and above (two-byte characters take the low byte, file
// bytes and typed codes may be anything) have no entry: no glyph, advance
// 0, no kerning.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pictra {

class Context;
namespace platform {
class Dos;
}

inline constexpr int kFlbCodes = 128;
inline constexpr std::size_t kFlbMagicOffset = 2;
inline constexpr std::string_view kFlbMagic = "FLB3.3";
inline constexpr std::size_t kFlbHeaderOffset = 48;
inline constexpr std::string_view kFlbHeaderTag = "fl";
inline constexpr std::size_t kFlbTypeOffset = 50;
inline constexpr std::size_t kFlbUnitsOffset = 52;
inline constexpr std::size_t kFlbRecordUnitOffset = 56;
inline constexpr std::size_t kFlbEndOfDataOffset = 58;
inline constexpr std::size_t kFlbDirectoryOffset = 128;
inline constexpr std::size_t kFlbEntryBytes = 16;
inline constexpr std::size_t kFlbDirectoryBytes = kFlbCodes * kFlbEntryBytes;
// Where glyph data may begin: after the directory.
inline constexpr std::size_t kFlbDataOffset = kFlbDirectoryOffset + kFlbDirectoryBytes;
// The x word of a curved segment's record.
inline constexpr std::uint16_t kFlbCurveWord = 0x3FFF;
inline constexpr std::uint16_t kFlbNewContourBit = 0x8000;
// Type 1: the x byte that ends a contour, and the baseline.
inline constexpr int kFlbType1End = 255;
inline constexpr int kFlbType1Baseline = 60;

struct FlbEntry {
  std::uint16_t records = 0;
  std::uint16_t advance = 0;
  std::uint16_t glyph = 0;    // record units
  std::uint16_t kerning = 0;  // record units, 0 = none
  std::array<std::uint16_t, 4> kept{};
};

// One glyph record as read. Type 2: a point (x, y) that may start a
// contour, or a curve whose bulge is `y`. Type 1: a point, or an end of
// contour (`last` when y was 255 too).
struct FlbRecord {
  enum class Kind : std::uint8_t { kPoint, kCurve, kEnd };
  Kind kind = Kind::kPoint;
  bool new_contour = false;  // type 2 points
  bool last = false;         // type 1 ends
  std::int16_t x = 0;
  std::int16_t y = 0;
};

struct FlbKerning {
  int next = 0;    // the next character's code (0-255)
  int value = 0;   // font units
};

struct FlbLibrary {
  int type = 2;
  int units_per_em = 0;
  int record_unit = 0;
  int end_of_data = 0;
  std::array<FlbEntry, kFlbCodes> directory{};
  std::array<std::vector<FlbRecord>, kFlbCodes> glyphs;
  std::array<std::vector<FlbKerning>, kFlbCodes> kerning;

  // The entry of code c; null for codes outside 0-127.
  const FlbEntry* entry(int code) const;
  // The advance width of code c in font units; 0 without an entry.
  int advance(int code) const;
  bool has_glyph(int code) const;
  // The kerning between `previous` and `code`: the value `previous`'s list
  // has for `code` (the first record for it), 0 when there is none.
  int kern(int previous, int code) const;
};

enum class FlbFault {
  kNone,
  kCannotOpen,  // "~fontb"
  kUnreadable,  // "~fontc": a read fails, or the magic is wrong
  kNoTag,       // "~fontd": no "fl"
  kType,        // "~fonte": type not 1 or 2
  kMemory,      // "~fontf"
  kZeroUnits,   // "~flbunit": units per em or record unit 0
  kBeyondFile,  // "~flbpos": a glyph or kerning list beyond the file
  kCurve,       // "~flbcurv": a curved segment without its two ends
  kKerning,     // "~flbkern": a kerning list without its end
};
// The message code of a fault (shown with the file's name); "" for kNone.
std::string_view flb_fault_message(FlbFault fault);

// Where the reader gets its bytes: the file, or bytes in memory.
class FlbSource {
 public:
  virtual ~FlbSource() = default;
  virtual std::uint64_t length() = 0;
  // Reads n bytes at offset into out; false when they are not all there.
  virtual bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) = 0;
};

// The bytes of a whole file in memory.
class FlbBytes : public FlbSource {
 public:
  explicit FlbBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t length() override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

struct FlbRead {
  FlbFault fault = FlbFault::kNone;
  int code = -1;  // the directory entry at fault, when one is
};
// Reads and checks a whole library; `out` is set only when it is sound.
FlbRead read_flb(FlbSource& source, std::optional<FlbLibrary>& out);
FlbRead read_flb(std::span<const std::uint8_t> bytes, std::optional<FlbLibrary>& out);
// Opens the file (DOS name) and reads it; kCannotOpen when it cannot be opened.
FlbRead load_flb(platform::Dos& dos, std::string_view name, std::optional<FlbLibrary>& out);

// ---- A glyph's outline in font units ----

struct FlbPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const FlbPoint&, const FlbPoint&) = default;
};
using FlbContours = std::vector<std::vector<FlbPoint>>;

// The number of parts a curved segment of bulge b is drawn in at a glyph
// scale (the glyph's pixel size): isqrt(scale(|b|, glyph scale, 200)) + 1.
int flb_curve_parts(int bulge, int glyph_scale);
// The points a curved segment from a to e adds after a: the n - 1 points
// between, then e. A bulge of 0 gives e alone.
void flb_curve_points(FlbPoint a, FlbPoint e, int bulge, int glyph_scale, std::vector<FlbPoint>& out);

// The contours of code c's glyph (none for a code without one), curves
// expanded for the glyph scale. Type 1 contours are closed with their
// first point; type 1 points are already moved down by the baseline.
FlbContours flb_glyph_contours(const FlbLibrary& library, int code, int glyph_scale);

// The file of a two-byte character library that holds code: the base name
// followed by the decimal high byte ("%s%d").
std::string kji_file_name(std::string_view base, int code);

// ---- The open library ----

struct OpenFontLibrary {
  std::optional<FlbLibrary> library;
  std::string name;       // the file the library came from
  bool two_byte = false;  // a kji library: `name` is the base name
  int high_byte = -1;     // the kji file open now (-1: none)
};

}  // namespace pictra
