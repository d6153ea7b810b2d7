// Outline text: the character records of a text, their layout, and the
// glyph polygons they are drawn with.
//
// Positions are eighths of a pixel in 32 bits, so that a long line does not
// wrap; a character whose place on the picture lies outside the 16-bit
// range is not drawn. The first line's baseline lies at -8 x vertical size
// from the block's origin; y counts upward.
//
// Layout, for each record in order:
//   - a line break (code 138) moves the next line down by line spacing
//     percent of 8 x vertical size (times the break's scale); the break
//     that follows another moves it by paragraph - line spacing, so that
//     an empty line separates paragraphs by the paragraph spacing;
//   - a character is placed at the pen, moved by its kerning: the value
//     the previous character's kerning list holds for this code, in
//     eighths at the character's scale. The kerning moves the pen for the
//     characters after it too;
//   - the pen then advances by the advance width (scaled to 8 x horizontal
//     size per em, times the record's scale) and the letter spacing (a
//     percentage of the 'N' reference width). The space (32, or 257 in a
//     two-byte library) advances by the space width instead of a glyph's;
//     the second space of a pair by the double-space width (percent of
//     'M') less the first space, so that the pair spans the double space.
//     Codes without an entry (128 and above in a one-byte library) have no
//     glyph and advance 0 (letter spacing included).
//   - the longest line gives the block width, and each line is shifted by
//     0, half or all of what it lacks (left, centre, right).
// Along a form, x is the distance along the form's first contour from the
// reference point, y the distance from the form on its left, and each
// character turns with the segment it stands on.
//
// A glyph point (x, y) in font units becomes, in eighths of a pixel:
// x times horizontal / vertical size (for both record types), both scaled
// to 8 x vertical size per em times the record's scale; then the italic
// shear (when the record is italic: x + y sin(slant), y cos(slant), so that
// a positive slant leans the letters forward, as rows count upward), the record's
// rotation, the fit ratios, the rotation by the baseline angle and the
// pixel aspect on x. The origin is the record's position (plus kerning and
// adjustments) through the fit ratios, the baseline rotation and the
// aspect, from the block's origin; without sub-pixel placement it is
// rounded to whole pixels, with it the remainder moves the glyph's points.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "outline/flb.hpp"
#include "outline/records.hpp"

namespace pictra {

class Context;

inline constexpr int kTextLineBreak = 138;
inline constexpr int kTextSpace = 32;
inline constexpr int kKjiSpace = 257;
inline constexpr int kScaleOne = 1024;
// PgUp and PgDn keep the scale numerator within these bounds (1/16 to 16
// times the letter size).
inline constexpr int kScaleNumeratorMin = 64;
inline constexpr int kScaleNumeratorMax = 16384;

struct TextChar {
  int code = 0;
  bool italic = false;
  std::int32_t x = 0;  // eighths
  std::int32_t y = 0;
  int scale_num = kScaleOne;
  int scale_den = kScaleOne;
  std::int32_t kerning = 0;  // eighths
  int x_adjust = 0;          // eighths
  int y_adjust = 0;
  int angle = 0;  // degrees
  std::uint32_t colour = 0;
  friend bool operator==(const TextChar&, const TextChar&) = default;
};

// The spacing panel's five settings and their ranges.
struct TextSpacing {
  int letter = 0;         // -100 .. 500, percent of the 'N' width
  int space = 40;         // 0 .. 500, percent of the 'N' width
  int double_space = 80;  // 0 .. 500, percent of the 'M' width
  int line = 120;         // 0 .. 500, percent of the vertical size
  int paragraph = 180;    // 0 .. 500
  friend bool operator==(const TextSpacing&, const TextSpacing&) = default;
};
struct SpacingRange {
  int low;
  int high;
};
inline constexpr SpacingRange kSpacingRanges[5] = {{-100, 500}, {0, 500}, {0, 500}, {0, 500}, {0, 500}};
// Each value brought into its range.
TextSpacing clamp_spacing(TextSpacing s);

enum class Justify { kLeft = 0, kCentre = 1, kRight = 2 };

struct TextSettings {
  int vertical = 48;    // pixels
  int horizontal = 48;  // pixels (the box width through the inverse aspect)
  // The fit ratios: x and y stretched by num / den each.
  int fit_x_num = 1;
  int fit_x_den = 1;
  int fit_y_num = 1;
  int fit_y_den = 1;
  int slant = 15;  // degrees, -45 .. 45; positive leans forward
  int baseline_angle = 0;
  TextSpacing spacing;
  Justify justify = Justify::kLeft;
  bool italic = false;
  bool subpixel = false;
  int aspect_x = 1;  // the pixel aspect aspx : aspy
  int aspect_y = 1;
  int origin_x = 0;  // the block's origin on the picture
  int origin_y = 0;
  bool on_form = false;  // set along the form: the first baseline is the form
};

// What the layout and the glyphs come from: the library that holds a
// code and the code's entry in it.
class TextFont {
 public:
  virtual ~TextFont() = default;
  // The library holding code (null when none does: a missing two-byte file).
  virtual const FlbLibrary* library_for(int code) = 0;
  virtual bool two_byte() const = 0;
  int entry_code(int code) const { return two_byte() ? (code & 0xFF) : code; }
  int space_code() const { return two_byte() ? kKjiSpace : kTextSpace; }
};

// A one-byte library.
class SingleFont : public TextFont {
 public:
  explicit SingleFont(const FlbLibrary& library) : library_(library) {}
  const FlbLibrary* library_for(int) override { return &library_; }
  bool two_byte() const override { return false; }

 private:
  const FlbLibrary& library_;
};

// The reference widths in eighths of a pixel at the current sizes: 'M'
// and 'N' (the units per em for a width of 0; 'N' falls back to 'a'
// first). A two-byte library takes 6776 x horizontal / 6240 for both.
struct ReferenceWidths {
  std::int32_t m = 0;
  std::int32_t n = 0;
};
ReferenceWidths reference_widths(TextFont& font, const TextSettings& s);

// The form text is set along: contours of points in eighths of a pixel on
// the picture, and the reference point's distance along it (pixels).
struct TextForm {
  std::vector<std::vector<std::pair<int, int>>> contours;
  int reference = 0;
  bool empty() const;
};
// The length of the form's first contour, pixels, aspect-corrected.
int form_length(const TextForm& form, int aspx, int aspy);
// The point at distance d (eighths) along the form's first contour, and
// the direction of the segment there in whole degrees.
struct FormPlace {
  std::int64_t x = 0;  // eighths on the picture
  std::int64_t y = 0;
  int angle = 0;
};
FormPlace form_place(Context& ctx, const TextForm& form, std::int64_t d, int aspx, int aspy);

// Lays the records out (their x, y and kerning).
void lay_out_text(std::vector<TextChar>& text, TextFont& font, const TextSettings& s);
// The block's width and height (eighths), as laid out.
struct TextExtent {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
TextExtent text_extent(const std::vector<TextChar>& text, TextFont& font, const TextSettings& s);

// Where one record's glyph lies: its polygon's translation and the points
// of its contours in eighths from there, or nothing (no glyph, or off the
// 16-bit range).
struct PlacedGlyph {
  int xlate_x = 0;
  int xlate_y = 0;
  std::vector<std::vector<std::pair<int, int>>> contours;
};
std::optional<PlacedGlyph> place_glyph(Context* ctx, const TextChar& c, TextFont& font, const TextSettings& s,
                                       const TextForm* form);
// The glyph as a polygon header (scalen 1, scaled 8, pcolor the record's
// colour), from the run's record store; null when there is none or the
// memory is not there.
PolygonHeader* build_glyph(Context& ctx, const TextChar& c, TextFont& font, const TextSettings& s,
                           const TextForm* form);

// Draws records [from, to): every shadow pass first, then every main pass
// in each record's own colour. Line breaks are skipped.
void draw_text(Context& ctx, const std::vector<TextChar>& text, std::size_t from, std::size_t to, TextFont& font,
               const TextSettings& s, const TextForm* form);

}  // namespace pictra
