/*
 * Turns character records into justified lines and then into glyph polygons that are rendered one
 * at a time. The layout walks the records with a pen and stores x, y and kerning in them;
 * place_glyph later reads those values, so lay_out_text has to run before draw_text, and again
 * when the text, font, sizes or spacing change. text_extent measures with the same walk on a copy.
 * draw_text goes through build_glyph, which copies the points from place_glyph into the context's
 * record store. Intermediate sums are 64-bit and are clamped or range-checked before they are
 * narrowed to record or polygon coordinates.
 */
#include "outline/text_layout.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "outline/render.hpp"
#include "outline/trig.hpp"
#include "paint/colour.hpp"

namespace pictra {

namespace {

// Divisor that brings a coordinate multiplied by a sine or cosine back to its own scale.
constexpr std::int64_t kSine = 32000;

std::int64_t sine(int degrees) { return isin_degrees(degrees); }
std::int64_t cosine(int degrees) { return isin_degrees(90 - degrees); }

// Rounded a / b, halves away from zero.
std::int64_t rdiv(std::int64_t a, std::int64_t b) { return scale_wide(a, 1, b); }

struct Vec64 {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// Whole turns return the vector untouched, so unrotated text gets no rounding from here. Other
// angles round each coordinate once, after the two products are summed.
Vec64 rotate(Vec64 v, int degrees) {
  if (degrees % 360 == 0) return v;
  const std::int64_t s = sine(degrees);
  const std::int64_t c = cosine(degrees);
  return {rdiv(v.x * c - v.y * s, kSine), rdiv(v.x * s + v.y * c, kSine)};
}

// Eighths to whole pixels, rounded (halves up).
std::int64_t to_pixel(std::int64_t eighths) {
  // The division has to round down on both sides of zero, which plain integer division does not. 4
  // gives 1, -4 gives 0, -5 gives -1 and -12 gives -1, so what remains after taking off the whole
  // pixels is -4 to 3 eighths.
  const std::int64_t shifted = eighths + 4;
  return shifted >= 0 ? shifted / 8 : -((-shifted + 7) / 8);
}

int scale_of(int num, int den) { return static_cast<int>(std::clamp<std::int64_t>(scale_wide(1, num, den), 1, 32767)); }

// One line as the half-open range of records [first, end). A break ends the line before it and
// belongs to no range; width is the pen position in eighths at the end, including the last
// character's letter spacing.
struct Line {
  std::size_t first = 0;
  std::size_t end = 0;
  std::int32_t width = 0;
};

// Lays the records out and returns the lines (for justification and the
// block's extent); positions are left unjustified.
std::vector<Line> lay_out_lines(std::vector<TextChar>& text, TextFont& font, const TextSettings& s) {
  const ReferenceWidths ref = reference_widths(font, s);
  const TextSpacing sp = clamp_spacing(s.spacing);
  const std::int64_t letter = scale_wide(sp.letter, ref.n, 100);
  const std::int64_t space = scale_wide(sp.space, ref.n, 100);
  const std::int64_t double_space = scale_wide(sp.double_space, ref.m, 100);
  std::vector<Line> lines;
  std::int64_t pen = 0;
  std::int64_t y = s.on_form ? 0 : -8 * static_cast<std::int64_t>(s.vertical);
  std::size_t line_first = 0;
  int previous = -1;
  bool pair_open = false;
  // The pen and y run on in 64 bits; values are limited to 32 bits just where they are stored, so
  // a huge line saturates instead of wrapping.
  auto clamp32 = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    TextChar& r = text[i];
    // The position is stored before kerning. place_glyph adds the kerning itself, so adding it to
    // x here as well would move the glyph twice.
    r.x = clamp32(pen);
    r.y = clamp32(y);
    r.kerning = 0;
    const std::int64_t den = std::max(r.scale_den, 1);
    if (r.code == kTextLineBreak) {
      lines.push_back({line_first, i, clamp32(pen)});
      line_first = i + 1;
      // With vertical size 48 and the default spacings, the first break moves down 120 percent of
      // 384, or 461 eighths, and a second break 60 percent, or 230. Together that is 691, the 180
      // percent paragraph step.
      const int spacing = i > 0 && text[i - 1].code == kTextLineBreak ? sp.paragraph - sp.line : sp.line;
      y -= scale_wide(scale_wide(8 * static_cast<std::int64_t>(s.vertical), spacing, 100), r.scale_num, den);
      pen = 0;
      // Forgetting the previous code and the open pair keeps the first character of a line from
      // being kerned, or a first space from being narrowed, by what ended the line above.
      previous = -1;
      pair_open = false;
      continue;
    }
    const FlbLibrary* lib = font.library_for(r.code);
    const int entry = font.entry_code(r.code);
    const bool has_entry = lib != nullptr && lib->entry(entry) != nullptr;
    const std::int64_t units = lib != nullptr ? lib->units_per_em : 1;
    auto font_to_eighths = [&](std::int64_t v) {
      // One multiplication and one division, so the value is rounded once. An advance of 600 at
      // 1000 units per em, horizontal size 48 and scale one gives 600 x 384 / 1000, or 230
      // eighths.
      return scale_wide(v * 8 * s.horizontal, r.scale_num, units * den);
    };
    std::int64_t advance = 0;
    if (r.code == font.space_code()) {
      // Spaces pair up from the left: with a space of 100 and a double space of 180, a run of
      // three advances 100, 80 and 100, each plus letter spacing. A third space opens a new pair.
      advance = scale_wide(pair_open ? double_space - space : space, r.scale_num, den) + letter;
      pair_open = !pair_open;
    } else {
      pair_open = false;
      if (has_entry) {
        advance = font_to_eighths(lib->advance(entry)) + letter;
        // Kerning is looked up by entry codes, which mean something within one library alone. Two
        // neighbours held by different libraries therefore get none.
        if (previous >= 0 && font.library_for(previous) == lib) {
          r.kerning = clamp32(font_to_eighths(lib->kern(font.entry_code(previous), entry)));
        }
      }
    }
    pen += r.kerning + advance;
    previous = r.code;
  }
  // The last line has no break to close it, so it is added here. The result thus holds at least
  // one line, of width 0 for an empty text.
  lines.push_back({line_first, text.size(), clamp32(pen)});
  return lines;
}

}  // namespace

TextSpacing clamp_spacing(TextSpacing s) {
  // The order of these pointers must match kSpacingRanges. They point into the by-value parameter,
  // so the caller's settings stay as they were.
  int* values[5] = {&s.letter, &s.space, &s.double_space, &s.line, &s.paragraph};
  for (int i = 0; i < 5; ++i) *values[i] = std::clamp(*values[i], kSpacingRanges[i].low, kSpacingRanges[i].high);
  return s;
}

ReferenceWidths reference_widths(TextFont& font, const TextSettings& s) {
  if (font.two_byte()) {
    // At horizontal size 48 this is 6776 x 384 / 6240, or 417 eighths.
    const std::int32_t w = static_cast<std::int32_t>(scale_wide(6776, 8 * s.horizontal, 6240));
    return {w, w};
  }
  const FlbLibrary* lib = font.library_for('M');
  // Without a library both widths stay 0, which makes the letter and space widths derived from
  // them 0 too.
  if (lib == nullptr) return {};
  const int units = lib->units_per_em;
  const int m = lib->advance('M') != 0 ? lib->advance('M') : units;
  const int n = lib->advance('N') != 0 ? lib->advance('N') : lib->advance('a') != 0 ? lib->advance('a') : units;
  return {static_cast<std::int32_t>(scale_wide(m, 8 * s.horizontal, units)),
          static_cast<std::int32_t>(scale_wide(n, 8 * s.horizontal, units))};
}

bool TextForm::empty() const {
  for (const auto& c : contours) {
    if (!c.empty()) return false;
  }
  return true;
}

namespace {

const std::vector<std::pair<int, int>>* first_contour(const TextForm& form) {
  for (const auto& c : form.contours) {
    if (!c.empty()) return &c;
  }
  return nullptr;
}

// Brings dx to the scale of dy before measuring. With an aspect of 2 : 1, a step of 80 by 30 is
// measured as 40 by 30.
std::int64_t corrected_length(std::int64_t dx, std::int64_t dy, int aspx, int aspy) {
  return hypotenuse(static_cast<int>(scale_wide(dx, aspy, aspx)), static_cast<int>(dy));
}

}  // namespace

int form_length(const TextForm& form, int aspx, int aspy) {
  const auto* c = first_contour(form);
  if (c == nullptr) return 0;
  std::int64_t total = 0;
  for (std::size_t i = 1; i < c->size(); ++i) {
    total += corrected_length((*c)[i].first - (*c)[i - 1].first, (*c)[i].second - (*c)[i - 1].second, aspx, aspy);
  }
  // The sum stays in eighths until the end, so fractions of a pixel are dropped once and not for
  // each segment.
  return static_cast<int>(total / 8);
}

FormPlace form_place(Context& ctx, const TextForm& form, std::int64_t d, int aspx, int aspy) {
  const auto* c = first_contour(form);
  if (c == nullptr) return {};
  if (c->size() == 1) return {c->front().first, c->front().second, 0};
  // The segment that holds d; before the start and past the end the first
  // and last segments go on straight.
  std::int64_t walked = 0;
  std::size_t seg = 1;
  std::int64_t len = 0;
  for (; seg < c->size(); ++seg) {
    len = corrected_length((*c)[seg].first - (*c)[seg - 1].first, (*c)[seg].second - (*c)[seg - 1].second, aspx, aspy);
    // A distance exactly on a corner belongs to the segment after it, and zero-length segments are
    // stepped over unless they come last. For points (0,0), (80,0), (80,160) at aspect 1 : 1 and d
    // = 100, the first 80 are walked off and the second segment holds the remaining 20, giving
    // (80,20).
    if (d < walked + len || seg + 1 == c->size()) break;
    walked += len;
  }
  if (d < 0) {
    seg = 1;
    walked = 0;
    len = corrected_length((*c)[1].first - (*c)[0].first, (*c)[1].second - (*c)[0].second, aspx, aspy);
  }
  const auto a = (*c)[seg - 1];
  const auto b = (*c)[seg];
  const std::int64_t dx = b.first - a.first;
  const std::int64_t dy = b.second - a.second;
  FormPlace p;
  // The share of the segment walked is the same with or without aspect correction, so it applies
  // directly to the raw dx and dy. A last segment of length 0 yields its start point instead of a
  // division by zero.
  p.x = a.first + (len == 0 ? 0 : scale_wide(dx, d - walked, len));
  p.y = a.second + (len == 0 ? 0 : scale_wide(dy, d - walked, len));
  // The angle comes from the corrected dx because place_glyph rotates first and applies the aspect
  // to x afterwards.
  p.angle = iatan_degrees(ctx, static_cast<int>(scale_wide(dx, aspy, aspx)), static_cast<int>(dy));
  return p;
}

void lay_out_text(std::vector<TextChar>& text, TextFont& font, const TextSettings& s) {
  const std::vector<Line> lines = lay_out_lines(text, font, s);
  std::int32_t block = 0;
  for (const Line& l : lines) block = std::max(block, l.width);
  if (s.justify == Justify::kLeft) return;
  for (const Line& l : lines) {
    // Lines of 400 and 300 eighths give a block of 400, so the shorter one moves 50 when centred
    // and 100 when set right. The block is at least as wide as each line, so shifts are not
    // negative.
    const std::int32_t shift = s.justify == Justify::kCentre ? (block - l.width) / 2 : block - l.width;
    for (std::size_t i = l.first; i < l.end && i < text.size(); ++i) text[i].x += shift;
  }
}

TextExtent text_extent(const std::vector<TextChar>& text, TextFont& font, const TextSettings& s) {
  // The walk writes positions into the records, so it runs on a copy and the caller's layout
  // survives.
  std::vector<TextChar> copy = text;
  const std::vector<Line> lines = lay_out_lines(copy, font, s);
  TextExtent e;
  for (const Line& l : lines) e.width = std::max(e.width, l.width);
  std::int64_t lowest = s.on_form ? 0 : -8 * static_cast<std::int64_t>(s.vertical);
  for (const TextChar& c : copy) lowest = std::min<std::int64_t>(lowest, c.y);
  // A single line at vertical size 48 is 384 eighths high either way: its baseline is at -384 in a
  // block, and at 0 on a form, where the line's height is added back.
  e.height = static_cast<std::int32_t>(std::min<std::int64_t>(-lowest + (s.on_form ? 8 * s.vertical : 0), INT32_MAX));
  return e;
}

std::optional<PlacedGlyph> place_glyph(Context* ctx, const TextChar& c, TextFont& font, const TextSettings& s,
                                       const TextForm* form) {
  if (c.code == kTextLineBreak) return std::nullopt;
  const FlbLibrary* lib = font.library_for(c.code);
  if (lib == nullptr) return std::nullopt;
  const int entry = font.entry_code(c.code);
  if (!lib->has_glyph(entry)) return std::nullopt;
  // The form passed in decides here, while the layout looks at s.on_form. The two must agree, or
  // the first baseline is off by 8 x vertical size.
  const bool on_form = form != nullptr && !form->empty() && ctx != nullptr;
  const int aspx = std::max(s.aspect_x, 1);
  const int aspy = std::max(s.aspect_y, 1);
  const std::int64_t den = std::max(c.scale_den, 1);

  // The origin in eighths on the picture, and the turn of the glyph.
  Vec64 origin{static_cast<std::int64_t>(c.x) + c.kerning + c.x_adjust, static_cast<std::int64_t>(c.y) + c.y_adjust};
  int turn = s.baseline_angle;
  if (on_form) {
    // The record's x becomes a distance along the form, and its y is then turned to stand at right
    // angles to the segment. The fit ratios, baseline angle and block origin play no part on this
    // path.
    const FormPlace at = form_place(*ctx, *form, 8 * static_cast<std::int64_t>(form->reference) + origin.x, aspx, aspy);
    turn = at.angle;
    const Vec64 off = rotate({0, origin.y}, turn);
    origin = {at.x + scale_wide(off.x, aspx, aspy), at.y + off.y};
  } else {
    origin = {scale_wide(origin.x, s.fit_x_num, std::max(s.fit_x_den, 1)),
              scale_wide(origin.y, s.fit_y_num, std::max(s.fit_y_den, 1))};
    origin = rotate(origin, turn);
    origin = {scale_wide(origin.x, aspx, aspy) + 8 * static_cast<std::int64_t>(s.origin_x),
              origin.y + 8 * static_cast<std::int64_t>(s.origin_y)};
  }
  PlacedGlyph g;
  const std::int64_t px = to_pixel(origin.x);
  const std::int64_t py = to_pixel(origin.y);
  // build_glyph narrows the translation to 16 bits, so anything wider has to be turned away here.
  if (px < -32768 || px > 32767 || py < -32768 || py > 32767) return std::nullopt;
  g.xlate_x = static_cast<int>(px);
  g.xlate_y = static_cast<int>(py);
  // An origin of 101 eighths goes to pixel 13 with a remainder of -3. The remainder is already in
  // picture coordinates, so it is added to the points after all turns.
  const std::int64_t rem_x = s.subpixel ? origin.x - 8 * px : 0;
  const std::int64_t rem_y = s.subpixel ? origin.y - 8 * py : 0;

  const std::int64_t units = lib->units_per_em;
  const int glyph_scale = scale_of(s.vertical * c.scale_num, static_cast<int>(den));
  const FlbContours contours = flb_glyph_contours(*lib, entry, glyph_scale);
  const std::int64_t sl = sine(s.slant);
  const std::int64_t cl = cosine(s.slant);
  for (const auto& contour : contours) {
    std::vector<std::pair<int, int>> out;
    out.reserve(contour.size());
    for (const FlbPoint& p : contour) {
      // 1/64 pixel while the transforms run.
      Vec64 v{scale_wide(static_cast<std::int64_t>(p.x) * 64 * s.horizontal, c.scale_num, units * den),
              scale_wide(static_cast<std::int64_t>(p.y) * 64 * s.vertical, c.scale_num, units * den)};
      if (c.italic) v = {v.x + rdiv(v.y * sl, kSine), rdiv(v.y * cl, kSine)};
      // The order matters: the record's own turn comes before the fit, so an uneven fit stretches
      // the glyph as already turned, and the pixel aspect comes after the last rotation.
      v = rotate(v, c.angle);
      if (!on_form) {
        v = {scale_wide(v.x, s.fit_x_num, std::max(s.fit_x_den, 1)), scale_wide(v.y, s.fit_y_num, std::max(s.fit_y_den, 1))};
      }
      v = rotate(v, turn);
      v.x = scale_wide(v.x, aspx, aspy);
      const std::int64_t x = rdiv(v.x, 8) + rem_x;
      const std::int64_t y = rdiv(v.y, 8) + rem_y;
      // One point out of range drops the whole glyph, so no partial outline is returned.
      if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return std::nullopt;
      const std::pair<int, int> q{static_cast<int>(x), static_cast<int>(y)};
      // Neighbouring points can round to the same eighth. Dropping repeats lets build_glyph read a
      // 0 from append_point as a failure.
      if (out.empty() || out.back() != q) out.push_back(q);
    }
    if (!out.empty()) g.contours.push_back(std::move(out));
  }
  return g;
}

// The caller owns the returned polygon and gives it back with free_polygon. A failure midway frees
// the partly filled polygon before returning null.
PolygonHeader* build_glyph(Context& ctx, const TextChar& c, TextFont& font, const TextSettings& s,
                           const TextForm* form) {
  const std::optional<PlacedGlyph> g = place_glyph(&ctx, c, font, s, form);
  if (!g || g->contours.empty()) return nullptr;
  RecordStore& store = ctx.get<RecordStore>();
  PolygonHeader* header = store.new_polygon(c.colour);
  if (header == nullptr) return nullptr;
  header->scalen = 1;
  header->scaled = 8;
  header->xlatex = static_cast<std::int16_t>(g->xlate_x);
  header->xlatey = static_cast<std::int16_t>(g->xlate_y);
  for (const auto& contour : g->contours) {
    Contour* k = store.new_contour(*header);
    if (k == nullptr) {
      store.free_polygon(header);
      return nullptr;
    }
    for (auto [x, y] : contour) {
      // The points are already free of repeats: 0 is a failed allocation.
      if (store.append_point(*k, x, y) == 0) {
        store.free_polygon(header);
        return nullptr;
      }
    }
  }
  return header;
}

namespace {

// Puts the current colour back, also when an escape unwinds.
class CurrentColourKeeper {
 public:
  explicit CurrentColourKeeper(ColourState& c) : colours_(c), saved_(c.current) {}
  ~CurrentColourKeeper() { colours_.current = saved_; }
  CurrentColourKeeper(const CurrentColourKeeper&) = delete;
  CurrentColourKeeper& operator=(const CurrentColourKeeper&) = delete;

 private:
  ColourState& colours_;
  std::uint32_t saved_;
};

// A glyph polygon freed when it goes out of scope.
class GlyphPolygon {
 public:
  GlyphPolygon(Context& ctx, PolygonHeader* h) : store_(ctx.get<RecordStore>()), header_(h) {}
  ~GlyphPolygon() {
    if (header_ != nullptr) store_.free_polygon(header_);
  }
  GlyphPolygon(const GlyphPolygon&) = delete;
  GlyphPolygon& operator=(const GlyphPolygon&) = delete;
  PolygonHeader* get() const { return header_; }

 private:
  RecordStore& store_;
  PolygonHeader* header_;
};

}  // namespace

void draw_text(Context& ctx, const std::vector<TextChar>& text, std::size_t from, std::size_t to, TextFont& font,
               const TextSettings& s, const TextForm* form) {
  ColourState& colours = ctx.get<ColourState>();
  CurrentColourKeeper keep(colours);
  to = std::min(to, text.size());
  // The passes form the outer loop so that no shadow is drawn over a neighbour's finished face.
  // Each glyph is built anew per pass and freed at the end of its turn, so one polygon at a time
  // is held here.
  for (int pass : {1, 2}) {
    if (pass == 1 && ctx.get<OutlineRenderState>().look.shadow == 0) continue;
    for (std::size_t i = from; i < to; ++i) {
      const TextChar& c = text[i];
      if (c.code == kTextLineBreak) continue;
      GlyphPolygon glyph(ctx, build_glyph(ctx, c, font, s, form));
      if (glyph.get() == nullptr) continue;
      colours.current = c.colour;
      render_outline(ctx, *glyph.get(), pass);
    }
  }
}

}  // namespace pictra
