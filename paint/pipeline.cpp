/*
 * Applies a mask test and a drawing operation to pixels, one at a time, over a filled run or over
 * a copied run. Each test, operation and guide state is a template instance, and the instances
 * fill constexpr tables indexed by half their code. Pipeline keeps the indices and parameters, and
 * select() turns them into the function pointers in use, so a change of index, custom routine or
 * guide state must end there. Runs go to a block routine, a branch-free vector loop or a per-pixel
 * loop. The preparation functions at the end load a mode's settings into the pipeline.
 */
#include "paint/pipeline.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "display/pixels.hpp"

namespace pictra {

// Sum of the absolute differences of red, green and blue, from 0 for equal colours to 765 between
// black and white. The flag bits above the colour take no part, so two pixels that differ only
// there have distance 0.
int colour_distance(std::uint32_t p, std::uint32_t q) {
  const auto diff = [](int a, int b) { return a < b ? b - a : a - b; };
  return diff(red(p), red(q)) + diff(green(p), green(q)) + diff(blue(p), blue(q));
}

namespace {

using P = PipelineParams;
constexpr std::uint32_t kMaskBit = PixelLayout::mask_bit;

constexpr int clamp_component(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// A pixel that shows a guide has the guide colour exclusive-ored out.
inline std::uint32_t clean(const P& p, std::uint32_t x) { return guide_cleaned(p, x); }
// G is the guide state as a compile-time constant, so the plain instances carry no guide test
// inside their loops.
template <bool G>
inline std::uint32_t cleaned(const P& p, std::uint32_t x) {
  if constexpr (G) {
    return clean(p, x);
  } else {
    (void)p;
    return x;
  }
}

// Moves by at most step and stops at the target instead of passing it. Equal values take the
// second branch and stay where they are.
inline int move_component(int from, int to, int step) {
  if (from < to) return std::min(from + step, to);
  return std::max(from - step, to);
}

// Moves a component only if its difference is more than half of each of the other two, so the
// components that lag most catch up first. From (0, 0, 0) to (100, 40, 60), red and blue move,
// while green waits because 40 is not above 100 / 2. Equal pixels give differences of 0 and
// nothing moves.
inline std::uint32_t step_pixel(std::uint32_t p, std::uint32_t q, int step) {
  int r = red(p), g = green(p), b = blue(p);
  const int tr = red(q), tg = green(q), tb = blue(q);
  const int dr = r < tr ? tr - r : r - tr;
  const int dg = g < tg ? tg - g : g - tg;
  const int db = b < tb ? tb - b : b - tb;
  // The differences are all taken before any component moves, so the order of these three lines
  // does not affect the result.
  if ((dr >> 1) < db && (dg >> 1) < db) b = move_component(b, tb, step);
  if ((dr >> 1) < dg && (db >> 1) < dg) g = move_component(g, tg, step);
  if ((dg >> 1) < dr && (db >> 1) < dr) r = move_component(r, tr, step);
  return make_colour(r, g, b);
}

// o + scale(c - o, numerator, denominator) per component, from the table.
inline std::uint32_t blend(const P& p, std::uint32_t o, std::uint32_t c) {
  // The difference lies in -255 to 255, and adding 255 makes it an index from 0 to 510. With 75 /
  // 100, going from 200 towards 100 looks up -100, gets -75 and gives 125. The clamp matters when
  // the numerator is larger than the denominator.
  const auto one = [&](int oc, int cc) { return clamp_component(oc + p.blend[cc - oc + 255]); };
  return make_colour(one(red(o), red(c)), one(green(o), green(c)), one(blue(o), blue(c)));
}

// o + scale(k - o, weight, 255) per component, weight 0-255.
inline std::uint32_t density(std::uint32_t o, std::uint32_t k, int weight) {
  // Weight 0 leaves o as it is and weight 255 gives k. The callers pass an HSV value as the
  // weight.
  const auto one = [&](int oc, int kc) { return clamp_component(oc + scale(kc - oc, weight, 255)); };
  return make_colour(one(red(o), red(k)), one(green(o), green(k)), one(blue(o), blue(k)));
}

inline int hue_of(std::uint32_t x) { return hsv_hue(red(x), green(x), blue(x)); }
inline int saturation_of(std::uint32_t x) { return hsv_saturation(red(x), green(x), blue(x)); }
inline int value_of(std::uint32_t x) { return hsv_value(red(x), green(x), blue(x)); }

// ---- Mask tests. Codes 0-10 have no guide-aware form. ----

template <int Code, bool G>
bool pass(const P& p, std::uint32_t d) {
  // A true result lets the pixel be written. The equality and bit tests compare the whole stored
  // pixel, flags included, and a reference of 0 passes both bit tests.
  const std::uint32_t t = p.reference_colour;
  if constexpr (Code == test_code::kCustom) {
    return p.custom_test(p, d);
  } else if constexpr (Code == test_code::kAlways) {
    (void)t;
    return true;
  } else if constexpr (Code == test_code::kEqual) {
    return d == t;
  } else if constexpr (Code == test_code::kNotEqual) {
    return d != t;
  } else if constexpr (Code == test_code::kAllBits) {
    return (d & t) == t;
  } else if constexpr (Code == test_code::kNoBits) {
    return (d & t) == 0;
  } else if constexpr (Code == test_code::kNear) {
    const std::uint32_t c = cleaned<G>(p, d);
    // The distance ignores the flag bits, so a pixel of the reference's colour passes with a
    // tolerance of 0 even when its flags differ. The far test below is the exact opposite of this
    // one.
    return c == t || colour_distance(c, t) <= p.tolerance;
  } else if constexpr (Code == test_code::kFar) {
    const std::uint32_t c = cleaned<G>(p, d);
    return c != t && colour_distance(c, t) > p.tolerance;
  } else if constexpr (Code == test_code::kUnmaskedNear) {
    // The mask bit is read from the stored pixel, and only the colour comparison works on the
    // cleaned one.
    return (d & kMaskBit) == 0 && pass<test_code::kNear, G>(p, d);
  } else {
    static_assert(Code == test_code::kUnmaskedFar);
    return (d & kMaskBit) == 0 && pass<test_code::kFar, G>(p, d);
  }
}

// ---- Single-pixel operations: the table forms. ----

template <int Code, bool G>
std::uint32_t single(const P& p, std::uint32_t o) {
  // With no source pixel, the write colour stands where a copy would use the source. Its HSV parts
  // and its cleaned form come precomputed from set_write_colour, so no conversion of it is
  // repeated per pixel.
  const std::uint32_t c = p.write_colour;
  if constexpr (Code == op_code::kCustom) {
    return p.custom_op(p, o);
  } else if constexpr (Code == op_code::kStore) {
    return G ? p.write_clean : c;
  } else if constexpr (Code == op_code::kXor) {
    return G ? clean(p, o) ^ p.write_clean : o ^ c;
  } else if constexpr (Code == op_code::kOver) {
    const std::uint32_t w = G ? p.write_clean : c;
    // When the write colour is the transparent colour, the whole operation leaves the pixel alone,
    // guide included, because o is returned uncleaned.
    return w == p.transparent_colour ? o : w;
  } else if constexpr (Code == op_code::kShadow) {
    return c == p.transparent_colour ? o : p.current_colour;
  } else if constexpr (Code == op_code::kStepToward) {
    return step_pixel(cleaned<G>(p, o), c, p.step);
  } else if constexpr (Code == op_code::kStepSource) {
    return c;
  } else if constexpr (Code == op_code::kTransparent) {
    // The blend works on the colour components alone, so the mask bit of the write colour is added
    // back afterwards.
    return blend(p, cleaned<G>(p, o), c) | (c & kMaskBit);
  } else if constexpr (Code == op_code::kTint) {
    const std::uint32_t x = cleaned<G>(p, o);
    return hsv_to_rgb(p.write_hsv.h, saturation_of(x), value_of(x));
  } else if constexpr (Code == op_code::kValuate) {
    const Hsv x = rgb_to_hsv(cleaned<G>(p, o));
    return hsv_to_rgb(x.h, x.s, p.write_hsv.v);
  } else if constexpr (Code == op_code::kSaturate) {
    const std::uint32_t x = cleaned<G>(p, o);
    return hsv_to_rgb(hue_of(x), p.write_hsv.s, value_of(x));
  } else if constexpr (Code == op_code::kColourise) {
    return hsv_to_rgb(p.write_hsv.h, p.write_hsv.s, value_of(cleaned<G>(p, o)));
  } else if constexpr (Code == op_code::kDensity) {
    // The brightness of the write colour is the weight with which the current colour covers the
    // pixel.
    return density(cleaned<G>(p, o), p.current_colour, p.write_hsv.v);
  } else {
    // 26 and 28 exist only as copies; written one pixel at a time they store.
    static_assert(Code == op_code::kKeepMasked || Code == op_code::kColourUnmasked);
    return c;
  }
}

// What put pixel and fill span apply: store and exclusive-or are built in
// (plain even while guides are shown), every other code is the table form.
template <int Code, bool G>
std::uint32_t single_form(const P& p, std::uint32_t o) {
  // These two must agree with store_words, xor_words and vfill, which also use the write colour
  // uncleaned. The guide-aware versions in single() reach callers through the custom slot, which
  // select() fills from the other table.
  if constexpr (Code == op_code::kStore) {
    (void)o;
    return p.write_colour;
  } else if constexpr (Code == op_code::kXor) {
    return o ^ p.write_colour;
  } else {
    return single<Code, G>(p, o);
  }
}

// ---- Copy operations. ----

template <int Code, bool G>
std::uint32_t copy_op(const P& p, std::uint32_t s, std::uint32_t d) {
  // s is the source pixel and d the one already at the destination. Where an operation keeps the
  // destination it returns either d, with its guide still in, or the cleaned form, and the vector
  // form vcopy must make the same choice.
  const std::uint32_t c = p.write_colour;
  if constexpr (Code == op_code::kCustom) {
    return p.custom_copy(p, s, d);
  } else if constexpr (Code == op_code::kStore) {
    return cleaned<G>(p, s);
  } else if constexpr (Code == op_code::kXor) {
    return cleaned<G>(p, s) ^ cleaned<G>(p, d);
  } else if constexpr (Code == op_code::kOver) {
    const std::uint32_t x = cleaned<G>(p, s);
    return x == p.transparent_colour ? d : x;
  } else if constexpr (Code == op_code::kShadow) {
    return cleaned<G>(p, s) == p.transparent_colour ? d : c;
  } else if constexpr (Code == op_code::kStepToward) {
    // Toward moves the destination a step to the source. The next case starts from the source and
    // moves it a step to the destination, so the result stays near the source.
    return step_pixel(cleaned<G>(p, d), cleaned<G>(p, s), p.step);
  } else if constexpr (Code == op_code::kStepSource) {
    return step_pixel(cleaned<G>(p, s), cleaned<G>(p, d), p.step);
  } else if constexpr (Code == op_code::kTransparent) {
    const std::uint32_t x = cleaned<G>(p, s);
    const std::uint32_t y = cleaned<G>(p, d);
    // Source pixels of the background colour count as empty: the destination is kept, but cleaned
    // of its guide. The background is read through a pointer, so a change of it shows without
    // another setter call.
    if (x == *p.background) return y;
    return blend(p, y, x) | (x & kMaskBit);
  } else if constexpr (Code == op_code::kTint) {
    const std::uint32_t y = cleaned<G>(p, d);
    // The part taken from the source is read from s as stored, while the destination is cleaned
    // first. vcopy does the same in its HSV cases, and the two must stay alike.
    return hsv_to_rgb(hue_of(s), saturation_of(y), value_of(y));
  } else if constexpr (Code == op_code::kValuate) {
    const Hsv y = rgb_to_hsv(cleaned<G>(p, d));
    return hsv_to_rgb(y.h, y.s, value_of(s));
  } else if constexpr (Code == op_code::kSaturate) {
    const std::uint32_t y = cleaned<G>(p, d);
    return hsv_to_rgb(hue_of(y), saturation_of(s), value_of(y));
  } else if constexpr (Code == op_code::kColourise) {
    const Hsv x = rgb_to_hsv(s);
    return hsv_to_rgb(x.h, x.s, value_of(cleaned<G>(p, d)));
  } else if constexpr (Code == op_code::kDensity) {
    // The source acts as a stencil: its brightness, 0 to 255, is the weight of the write colour
    // over the destination.
    return density(cleaned<G>(p, d), c, value_of(s));
  } else if constexpr (Code == op_code::kKeepMasked) {
    const std::uint32_t x = cleaned<G>(p, s);
    // Masked source pixels are skipped and leave the destination as it was. The mask bit is looked
    // at after the guide is taken out.
    return (x & kMaskBit) ? d : x;
  } else {
    static_assert(Code == op_code::kColourUnmasked);
    return (s & kMaskBit) ? d : c;
  }
}

// ---- Runs. ----
//
// The run routines are flattened: the test, the operation and the scaled
// products inside them are compiled into the loop, where the constant
// divisors of the HSV conversion become multiplications.

// The block store and exclusive-or, built for the widest vector unit the
// processor has (chosen once, when the program loads).
[[gnu::target_clones("avx512f", "avx2", "default")]] void store_words(std::uint32_t* run, int n, std::uint32_t c) {
  for (int i = 0; i < n; ++i) run[i] = c;
}
[[gnu::target_clones("avx512f", "avx2", "default")]] void xor_words(std::uint32_t* run, int n, std::uint32_t c) {
  for (int i = 0; i < n; ++i) run[i] ^= c;
}
[[gnu::target_clones("avx512f", "avx2", "default")]] void xor_words_from(const std::uint32_t* s, std::uint32_t* d,
                                                                         int n) {
  for (int i = 0; i < n; ++i) d[i] ^= s[i];
}

// ---- The run forms. ----
//
// The forms that artists use per stroke are written again without
// data-dependent branches or table lookups, so that the compiler can make
// vector loops of them: every pixel is computed, the mask test picks the
// new or the old one. They give exactly what the per-pixel forms above give
// (a test checks every form against them).

#define PICTRA_AI [[gnu::always_inline]] inline

// What a run reads from the parameters, loaded once: the background colour
// lives outside the picture, so no write of the run changes it.
struct RunConstants {
  // load_constants fills these by position, so a field added or moved here needs the same change
  // there. Several neighbours share a type, and a swap would compile without complaint.
  std::uint32_t c, clean_c, t, x, k, guide, background;
  int tolerance, step;
  int hue, saturation, value;  // of the write colour
  std::uint32_t numerator, half, magic;
  int shift;
};

// The numerator is cast to unsigned, which is sound because build_blend leaves blend_exact false
// for a negative one, and the run then never reaches vblend.
PICTRA_AI RunConstants load_constants(const P& p) {
  return {p.write_colour, p.write_clean, p.reference_colour, p.transparent_colour, p.current_colour,
          p.guide_colour, *p.background, p.tolerance, p.step, p.write_hsv.h, p.write_hsv.s, p.write_hsv.v,
          static_cast<std::uint32_t>(p.numerator), p.blend_half, p.blend_magic, p.blend_shift};
}

template <bool G>
PICTRA_AI std::uint32_t vclean(const RunConstants& k, std::uint32_t x) {
  if constexpr (G) {
    // Bit 30 marks a pixel that shows a guide. Subtracting it from 0 gives a mask of all ones or
    // all zeros, so the guide colour is exclusive-ored out without a branch.
    return x ^ (k.guide & (0u - ((x >> 30) & 1u)));
  } else {
    (void)k;
    return x;
  }
}

PICTRA_AI int vabs(int v) { return v < 0 ? -v : v; }
PICTRA_AI int vmin(int a, int b) { return a < b ? a : b; }
PICTRA_AI int vmax(int a, int b) { return a > b ? a : b; }
PICTRA_AI int vclamp(int v) { return vmin(vmax(v, 0), 255); }
PICTRA_AI int vred(std::uint32_t x) { return static_cast<int>((x >> 16) & 0xFF); }
PICTRA_AI int vgreen(std::uint32_t x) { return static_cast<int>((x >> 8) & 0xFF); }
PICTRA_AI int vblue(std::uint32_t x) { return static_cast<int>(x & 0xFF); }
PICTRA_AI std::uint32_t vcolour(int r, int g, int b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

PICTRA_AI int vdistance(std::uint32_t a, std::uint32_t b) {
  return vabs(vred(a) - vred(b)) + vabs(vgreen(a) - vgreen(b)) + vabs(vblue(a) - vblue(b));
}

// Uses | and & on the comparisons where pass() uses || and &&. Both sides are then computed for
// every pixel, which leaves no branch in the loop.
template <int Code, bool G>
PICTRA_AI bool vpass(const RunConstants& k, std::uint32_t d) {
  if constexpr (Code == test_code::kAlways) {
    (void)k;
    (void)d;
    return true;
  } else if constexpr (Code == test_code::kEqual) {
    return d == k.t;
  } else if constexpr (Code == test_code::kNotEqual) {
    return d != k.t;
  } else if constexpr (Code == test_code::kAllBits) {
    return (d & k.t) == k.t;
  } else if constexpr (Code == test_code::kNoBits) {
    return (d & k.t) == 0;
  } else if constexpr (Code == test_code::kNear) {
    const std::uint32_t c = vclean<G>(k, d);
    return (c == k.t) | (vdistance(c, k.t) <= k.tolerance);
  } else if constexpr (Code == test_code::kFar) {
    const std::uint32_t c = vclean<G>(k, d);
    return (c != k.t) & (vdistance(c, k.t) > k.tolerance);
  } else if constexpr (Code == test_code::kUnmaskedNear) {
    return ((d & kMaskBit) == 0) & vpass<test_code::kNear, G>(k, d);
  } else {
    static_assert(Code == test_code::kUnmaskedFar);
    return ((d & kMaskBit) == 0) & vpass<test_code::kFar, G>(k, d);
  }
}

// o + scale(c - o, numerator, denominator) per component: the rounded
// quotient (|c - o| x numerator + denominator / 2) / denominator as a
// multiplication by the reciprocal the setter proved exact.
PICTRA_AI int vblend_one(const RunConstants& k, int oc, int cc) {
  // The sign is set aside and put back at the end, so only magnitudes are divided and a rise and a
  // fall of equal size round alike. With 75 / 100, a difference of -100 makes m 7550 and q 75, so
  // 200 becomes 125.
  const int delta = cc - oc;
  const std::uint32_t m = static_cast<std::uint32_t>(vabs(delta)) * k.numerator + k.half;
  // The product has to fit 32 bits. build_blend accepts a multiplier only after checking that for
  // every difference from 0 to 255.
  const int q = static_cast<int>((m * k.magic) >> k.shift);
  return vclamp(delta < 0 ? oc - q : oc + q);
}
PICTRA_AI std::uint32_t vblend(const RunConstants& k, std::uint32_t o, std::uint32_t c) {
  return vcolour(vblend_one(k, vred(o), vred(c)), vblend_one(k, vgreen(o), vgreen(c)),
                 vblend_one(k, vblue(o), vblue(c)));
}

// o + scale(k - o, weight, 255) per component, weight 0-255.
PICTRA_AI int vdensity_one(int oc, int kc, int weight) {
  const int delta = kc - oc;
  // Adding 127, half of 255 rounded down, makes the division round to nearest. From 10 to 110 with
  // weight 128: (12800 + 127) / 255 is 50, giving 60.
  const int q = static_cast<int>((static_cast<std::uint32_t>(vabs(delta) * weight) + 127u) / 255u);
  return vclamp(delta < 0 ? oc - q : oc + q);
}
PICTRA_AI std::uint32_t vdensity(std::uint32_t o, std::uint32_t kc, int weight) {
  return vcolour(vdensity_one(vred(o), vred(kc), weight), vdensity_one(vgreen(o), vgreen(kc), weight),
                 vdensity_one(vblue(o), vblue(kc), weight));
}

PICTRA_AI int vmove(int from, int to, int step) {
  return from < to ? vmin(from + step, to) : vmax(from - step, to);
}
// The same rule as step_pixel. The three decisions are made from the unmoved components, and each
// then selects between the moved and the old value.
PICTRA_AI std::uint32_t vstep(std::uint32_t p, std::uint32_t q, int step) {
  const int r = vred(p), g = vgreen(p), b = vblue(p);
  const int tr = vred(q), tg = vgreen(q), tb = vblue(q);
  const int dr = vabs(r - tr), dg = vabs(g - tg), db = vabs(b - tb);
  const bool mb = ((dr >> 1) < db) & ((dg >> 1) < db);
  const bool mg = ((dr >> 1) < dg) & ((db >> 1) < dg);
  const bool mr = ((dg >> 1) < dr) & ((db >> 1) < dr);
  return vcolour(mr ? vmove(r, tr, step) : r, mg ? vmove(g, tg, step) : g, mb ? vmove(b, tb, step) : b);
}

// The HSV parts. The scaled products with a varying divisor (at most 255)
// are divided in single precision: the dividend is below 2^24 and the
// quotient below 2^9, so the rounding of the division cannot carry a
// quotient across an integer and truncation gives the exact floor.
PICTRA_AI int vround_div(int a, int b) {
  return static_cast<int>(static_cast<float>(a + (b >> 1)) / static_cast<float>(b));
}
PICTRA_AI int vvalue(int r, int g, int b) { return vmax(r, vmax(g, b)); }
// The spread between the largest and smallest component as a share of the largest, on a scale of 0
// to 255. For (200, 150, 150) that is 255 * 50 / 200, rounded to 64.
PICTRA_AI int vsaturation(int r, int g, int b) {
  const int v = vvalue(r, g, b);
  const int d = v - vmin(r, vmin(g, b));
  // A black pixel has no difference either: 0 / 1.
  return vround_div(255 * d, vmax(v, 1));
}
// The largest component picks the base angle, with red before green before blue on a tie, and the
// other two give an offset of up to 60 degrees. For (200, 50, 100) the base is 0, the offset 60 *
// 50 / 150 = 20 and the sign negative, so -20 wraps to 340.
PICTRA_AI int vhue(int r, int g, int b) {
  const int v = vvalue(r, g, b);
  const int d = v - vmin(r, vmin(g, b));
  const bool is_r = v == r, is_g = v == g;
  const int rise = is_r ? g - b : (is_g ? b - r : r - g);
  const int base = is_r ? 0 : (is_g ? 120 : 240);
  // The divisor is raised to 1 for a grey pixel, whose spread is 0. The quotient is computed for
  // every pixel, so a zero divisor cannot be branched around.
  const int q = vround_div(60 * vabs(rise), vmax(d, 1));
  int h = (rise < 0 ? -q : q) + base;
  h += h < 0 ? 360 : 0;
  h -= h >= 360 ? 360 : 0;
  return h;  // a grey: no rise, red is largest, hue 0
}
// The hue is within 0-359 here.
PICTRA_AI std::uint32_t vhsv_to_rgb(int h, int s, int v) {
  // c is the smallest component of the result and v the largest; the remaining one lies between
  // them, on a rising or falling slope across the sector. Hue 90, saturation 255, value 200: c is
  // 0, the sector is 1 and f is 30, so red falls to 100, green is 200 and blue 0.
  const int c = static_cast<int>((static_cast<std::uint32_t>((255 - s) * v) + 127u) / 255u);
  const int sector = static_cast<int>(static_cast<std::uint32_t>(h) / 60u);
  const int f = h - sector * 60;
  const int w = v - c;
  const int rise = c + static_cast<int>((static_cast<std::uint32_t>(f * w) + 30u) / 60u);
  const int fall = c + static_cast<int>((static_cast<std::uint32_t>((60 - f) * w) + 30u) / 60u);
  // Per sector of 60 degrees: red V F C C R V, green R V V F C C, blue C C R V V F.
  // The choice is made with masks: a chain of comparisons of the sector
  // would be compiled as a jump table.
  const int m0 = -static_cast<int>(sector == 0), m1 = -static_cast<int>(sector == 1);
  const int m2 = -static_cast<int>(sector == 2), m3 = -static_cast<int>(sector == 3);
  const int m4 = -static_cast<int>(sector == 4), m5 = -static_cast<int>(sector == 5);
  const int r = (v & (m0 | m5)) | (fall & m1) | (c & (m2 | m3)) | (rise & m4);
  const int g = (rise & m0) | (v & (m1 | m2)) | (fall & m3) | (c & (m4 | m5));
  const int b = (c & (m0 | m1)) | (rise & m2) | (v & (m3 | m4)) | (fall & m5);
  return vcolour(r, g, b);
}

// The vector counterpart of single_form, not of single: store and exclusive-or use the plain write
// colour even with guides shown. A change to an operation there has to be repeated here, or the
// result would depend on which loop a run takes.
template <int Code, bool G>
PICTRA_AI std::uint32_t vfill(const RunConstants& k, std::uint32_t o) {
  if constexpr (Code == op_code::kStore || Code == op_code::kStepSource || Code == op_code::kKeepMasked ||
                Code == op_code::kColourUnmasked) {
    (void)o;
    return k.c;
  } else if constexpr (Code == op_code::kXor) {
    return o ^ k.c;
  } else if constexpr (Code == op_code::kOver) {
    const std::uint32_t w = G ? k.clean_c : k.c;
    return w == k.x ? o : w;
  } else if constexpr (Code == op_code::kShadow) {
    return k.c == k.x ? o : k.k;
  } else if constexpr (Code == op_code::kStepToward) {
    return vstep(vclean<G>(k, o), k.c, k.step);
  } else if constexpr (Code == op_code::kTransparent) {
    return vblend(k, vclean<G>(k, o), k.c) | (k.c & kMaskBit);
  } else if constexpr (Code == op_code::kTint) {
    const std::uint32_t x = vclean<G>(k, o);
    const int r = vred(x), g = vgreen(x), b = vblue(x);
    return vhsv_to_rgb(k.hue, vsaturation(r, g, b), vvalue(r, g, b));
  } else if constexpr (Code == op_code::kValuate) {
    const std::uint32_t x = vclean<G>(k, o);
    const int r = vred(x), g = vgreen(x), b = vblue(x);
    return vhsv_to_rgb(vhue(r, g, b), vsaturation(r, g, b), k.value);
  } else if constexpr (Code == op_code::kSaturate) {
    const std::uint32_t x = vclean<G>(k, o);
    const int r = vred(x), g = vgreen(x), b = vblue(x);
    return vhsv_to_rgb(vhue(r, g, b), k.saturation, vvalue(r, g, b));
  } else if constexpr (Code == op_code::kColourise) {
    const std::uint32_t x = vclean<G>(k, o);
    return vhsv_to_rgb(k.hue, k.saturation, vvalue(vred(x), vgreen(x), vblue(x)));
  } else {
    static_assert(Code == op_code::kDensity);
    return vdensity(vclean<G>(k, o), k.k, k.value);
  }
}

// The vector counterpart of copy_op, case by case, including which pixels are cleaned and which
// are read as stored. It has no custom case, because kVectorForm keeps that code away from it.
template <int Code, bool G>
PICTRA_AI std::uint32_t vcopy(const RunConstants& k, std::uint32_t s, std::uint32_t d) {
  if constexpr (Code == op_code::kStore) {
    (void)d;
    return vclean<G>(k, s);
  } else if constexpr (Code == op_code::kXor) {
    return vclean<G>(k, s) ^ vclean<G>(k, d);
  } else if constexpr (Code == op_code::kOver) {
    const std::uint32_t x = vclean<G>(k, s);
    return x == k.x ? d : x;
  } else if constexpr (Code == op_code::kShadow) {
    return vclean<G>(k, s) == k.x ? d : k.c;
  } else if constexpr (Code == op_code::kStepToward) {
    return vstep(vclean<G>(k, d), vclean<G>(k, s), k.step);
  } else if constexpr (Code == op_code::kStepSource) {
    return vstep(vclean<G>(k, s), vclean<G>(k, d), k.step);
  } else if constexpr (Code == op_code::kTransparent) {
    const std::uint32_t x = vclean<G>(k, s);
    const std::uint32_t y = vclean<G>(k, d);
    return x == k.background ? y : (vblend(k, y, x) | (x & kMaskBit));
  } else if constexpr (Code == op_code::kTint) {
    const std::uint32_t y = vclean<G>(k, d);
    const int r = vred(y), g = vgreen(y), b = vblue(y);
    return vhsv_to_rgb(vhue(vred(s), vgreen(s), vblue(s)), vsaturation(r, g, b), vvalue(r, g, b));
  } else if constexpr (Code == op_code::kValuate) {
    const std::uint32_t y = vclean<G>(k, d);
    const int r = vred(y), g = vgreen(y), b = vblue(y);
    return vhsv_to_rgb(vhue(r, g, b), vsaturation(r, g, b), vvalue(vred(s), vgreen(s), vblue(s)));
  } else if constexpr (Code == op_code::kSaturate) {
    const std::uint32_t y = vclean<G>(k, d);
    const int r = vred(y), g = vgreen(y), b = vblue(y);
    return vhsv_to_rgb(vhue(r, g, b), vsaturation(vred(s), vgreen(s), vblue(s)), vvalue(r, g, b));
  } else if constexpr (Code == op_code::kColourise) {
    const std::uint32_t y = vclean<G>(k, d);
    const int r = vred(s), g = vgreen(s), b = vblue(s);
    return vhsv_to_rgb(vhue(r, g, b), vsaturation(r, g, b), vvalue(vred(y), vgreen(y), vblue(y)));
  } else if constexpr (Code == op_code::kDensity) {
    return vdensity(vclean<G>(k, d), k.c, vvalue(vred(s), vgreen(s), vblue(s)));
  } else if constexpr (Code == op_code::kKeepMasked) {
    const std::uint32_t x = vclean<G>(k, s);
    return (x & kMaskBit) ? d : x;
  } else {
    static_assert(Code == op_code::kColourUnmasked);
    return (s & kMaskBit) ? d : k.c;
  }
}

// The run loops are built for the widest vector unit the processor has,
// chosen when the program loads; PICTRA_SCALAR_RUNS keeps only the
// baseline form (the build that checks the forms against each other).
// clang (the fuzz build) cannot clone templates, and builds the baseline.
#if defined(PICTRA_SCALAR_RUNS) || defined(__clang__)
#define PICTRA_RUN_CLONES
#else
#define PICTRA_RUN_CLONES [[gnu::target_clones("arch=x86-64-v4", "arch=x86-64-v3", "sse4.1", "default")]]
#endif

// The new pixel is computed for every pixel and the mask test only picks;
// a branch around the computation would keep the loop from vectorising.
template <int T, int O, bool G>
PICTRA_RUN_CLONES void fill_vector(const P& p, std::uint32_t* run, int n) {
  const RunConstants k = load_constants(p);
  for (int i = 0; i < n; ++i) {
    const std::uint32_t d = run[i];
    // All ones when the test fails, so the old pixel is merged back in. Each pixel of the run is
    // therefore stored again, including those the mask protects.
    const std::uint32_t keep = vpass<T, G>(k, d) ? 0u : ~0u;
    run[i] = (vfill<O, G>(k, d) & ~keep) | (d & keep);
  }
}

template <int T, int O, bool G>
PICTRA_RUN_CLONES void copy_vector(const P& p, const std::uint32_t* s, std::uint32_t* d, int n) {
  // The test looks at the destination pixel, never at the source, so the mask protects what is
  // already in the picture.
  const RunConstants k = load_constants(p);
  for (int i = 0; i < n; ++i) {
    const std::uint32_t y = d[i];
    const std::uint32_t keep = vpass<T, G>(k, y) ? 0u : ~0u;
    d[i] = (vcopy<O, G>(k, s[i], y) & ~keep) | (y & keep);
  }
}

// The per-pixel loops: custom tests and operations, and the transparent
// blend whose weights have no exact reciprocal.
template <int T, int O, bool G>
[[gnu::flatten]] void fill_scalar(const P& p, std::uint32_t* run, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t d = run[i];
    if (pass<T, G>(p, d)) run[i] = single_form<O, G>(p, d);
  }
}

template <int T, int O, bool G>
[[gnu::flatten]] void copy_scalar(const P& p, const std::uint32_t* s, std::uint32_t* d, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t y = d[i];
    if (pass<T, G>(p, y)) d[i] = copy_op<O, G>(p, s[i], y);
  }
}

// A custom routine is called through a pointer, which cannot be compiled into a vector loop.
template <int T, int O>
constexpr bool kVectorForm = T != test_code::kCustom && O != op_code::kCustom;

template <int T, int O, bool G>
void fill_run(const P& p, std::uint32_t* run, int n) {
  // Both block forms ignore G, in step with single_form, where fills write the plain colour
  // whether or not guides are shown.
  if constexpr (T == test_code::kAlways && O == op_code::kStore) {
    store_words(run, n, p.write_colour);
  } else if constexpr (T == test_code::kAlways && O == op_code::kXor) {
    xor_words(run, n, p.write_colour);
  } else if constexpr (kVectorForm<T, O>) {
    // The operation is known when compiling, but exactness depends on the current numerator and
    // denominator, so this is decided at each call. The scalar loop then blends from the table.
    if (O == op_code::kTransparent && !p.blend_exact) {
      fill_scalar<T, O, G>(p, run, n);
    } else {
      fill_vector<T, O, G>(p, run, n);
    }
  } else {
    fill_scalar<T, O, G>(p, run, n);
  }
}

// While guides are shown every pixel goes through the copy operation, so
// the guide comes out of both pixels before they combine.
template <int T, int O, bool G>
void copy_run(const P& p, const std::uint32_t* s, std::uint32_t* d, int n) {
  if constexpr (!G && T == test_code::kAlways && O == op_code::kStore) {
    (void)p;
    // memmove copes with source and destination runs that overlap in either direction. The loops
    // of the other forms go from the first pixel to the last.
    std::memmove(d, s, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
  } else if constexpr (!G && T == test_code::kAlways && O == op_code::kXor) {
    (void)p;
    xor_words_from(s, d, n);
  } else if constexpr (kVectorForm<T, O>) {
    if (O == op_code::kTransparent && !p.blend_exact) {
      copy_scalar<T, O, G>(p, s, d, n);
    } else {
      copy_vector<T, O, G>(p, s, d, n);
    }
  } else {
    copy_scalar<T, O, G>(p, s, d, n);
  }
}

// ---- Tables, indexed by code / 2. ----

constexpr int kTests = test_code::kLast / 2 + 1;
// Codes are even numbers from 0 to the last one, so half the code is the table index. The
// static_asserts in the templates stop the build if an even code in that range has no case.
constexpr int kOps = op_code::kLast / 2 + 1;

template <bool G, int... I>
constexpr std::array<MaskTest, sizeof...(I)> test_table(std::integer_sequence<int, I...>) {
  return {&pass<2 * I, G>...};
}
template <bool G, int... I>
constexpr std::array<PixelOp, sizeof...(I)> single_table(std::integer_sequence<int, I...>) {
  return {&single<2 * I, G>...};
}
template <bool G, int... I>
constexpr std::array<PixelOp, sizeof...(I)> single_form_table(std::integer_sequence<int, I...>) {
  return {&single_form<2 * I, G>...};
}
template <bool G, int... I>
constexpr std::array<CopyOp, sizeof...(I)> copy_table(std::integer_sequence<int, I...>) {
  return {&copy_op<2 * I, G>...};
}
// One row per test and one column per operation, the layout select() relies on when it computes t
// * kOps + s. With 15 operations, entry 31 is test code 4 with operation code 2.
template <bool G, int... I>
constexpr std::array<FillRun, sizeof...(I)> fill_run_table(std::integer_sequence<int, I...>) {
  return {&fill_run<2 * (I / kOps), 2 * (I % kOps), G>...};
}
template <bool G, int... I>
constexpr std::array<CopyRun, sizeof...(I)> copy_run_table(std::integer_sequence<int, I...>) {
  return {&copy_run<2 * (I / kOps), 2 * (I % kOps), G>...};
}

// One full set of routines for each guide state. Showing or hiding guides swaps the set in
// select(), and the indices stay as they are.
template <bool G>
struct Tables {
  static constexpr auto tests = test_table<G>(std::make_integer_sequence<int, kTests>{});
  static constexpr auto singles = single_table<G>(std::make_integer_sequence<int, kOps>{});
  static constexpr auto single_forms = single_form_table<G>(std::make_integer_sequence<int, kOps>{});
  static constexpr auto copies = copy_table<G>(std::make_integer_sequence<int, kOps>{});
  static constexpr auto fill_runs = fill_run_table<G>(std::make_integer_sequence<int, kTests * kOps>{});
  static constexpr auto copy_runs = copy_run_table<G>(std::make_integer_sequence<int, kTests * kOps>{});
};

// The custom slots' defaults change nothing: the test lets nothing through.
bool no_test(const P&, std::uint32_t) { return false; }
std::uint32_t keep_old(const P&, std::uint32_t o) { return o; }
std::uint32_t keep_destination(const P&, std::uint32_t, std::uint32_t d) { return d; }

// A negative, odd or too large code becomes 2, so that halving it cannot give an index outside the
// tables. Code 7, for instance, is treated as 2.
constexpr int table_code(int code, int last) {
  return code >= 0 && code <= last && code % 2 == 0 ? code : 2;
}

// The low byte of the source pixel is the strength with which the airbrush colour covers the
// destination; strength 0 keeps the destination's colour, and its top byte is kept in any case.
template <bool G>
std::uint32_t airbrush(const P& p, std::uint32_t s, std::uint32_t d) {
  const int a = static_cast<int>(s & 0xFF);
  const std::uint32_t y = cleaned<G>(p, d);
  // Dividing by 256 with a shift rounds down. At strength 255 a rise from 0 to 255 stops at 254,
  // while a fall from 255 to 0 arrives at 0.
  const auto one = [a](int dc, int tc) { return dc + (((tc - dc) * a) >> 8); };
  return (y & 0xFF000000u) | make_colour(one(red(y), p.airbrush[0]), one(green(y), p.airbrush[1]),
                                         one(blue(y), p.airbrush[2]));
}

}  // namespace

// Takes the step as given; the limits of 1 to 32 apply to the pipeline's own step, in set_step.
std::uint32_t step_toward(std::uint32_t p, std::uint32_t q, int step) { return step_pixel(p, q, step); }

std::uint32_t airbrush_copy(const PipelineParams& p, std::uint32_t s, std::uint32_t d) {
  return airbrush<false>(p, s, d);
}
std::uint32_t airbrush_copy_guided(const PipelineParams& p, std::uint32_t s, std::uint32_t d) {
  return airbrush<true>(p, s, d);
}

// The colour and the guide-aware or plain form are fixed at this call, so it must be repeated
// after either changes. Choose the operation first: with code 2, 4 or 6 current, select() puts the
// table routine back into the slot, and a later set_pipeline can replace the airbrush.
void install_airbrush(Pipeline& pipeline) {
  const std::uint32_t c = pipeline.params().write_colour;
  pipeline.set_airbrush_colour(red(c), green(c), blue(c));
  pipeline.set_custom_copy_operation(pipeline.guides_installed() ? &airbrush_copy_guided : &airbrush_copy);
}

Pipeline::Pipeline() {
  // The pointer has to be valid before any run, because load_constants reads through it for every
  // operation, not just the transparent one.
  p_.background = &no_background_;
  p_.custom_test = &no_test;
  p_.custom_op = &keep_old;
  p_.custom_copy = &keep_destination;
  set_write_colour(0);
  // The numerator and denominator setters return early when the value is unchanged, so the table
  // for the initial values has to be built here.
  build_blend();
  select();
}

void Pipeline::set_pipeline(int test, int operation, CustomOperation custom, MaskTest custom_test) {
  // The codes are remembered as asked for, while the indices below hold the codes after table_code
  // has replaced the unusable ones.
  requested_test_ = test;
  requested_operation_ = operation;
  const int a = table_code(test, test_code::kLast);
  const int b = table_code(operation, op_code::kLast);
  test_index_ = a;
  single_index_ = b;
  copy_index_ = b;
  // The higher codes count as held in the custom slot, so mask_code_ and operation_code_ are 0 for
  // them. With operation 14, the indices stay 14 and the table routine runs, but a custom routine
  // given later takes its place; with operation 4 it would not.
  mask_code_ = a > 10 ? 0 : a;
  operation_code_ = b >= 8 ? 0 : b;
  // The custom routines passed in are looked at only for code 0. For other codes select() fills
  // the slots from the tables.
  if (a == 0) p_.custom_test = custom_test ? custom_test : &no_test;
  if (b == 0) {
    p_.custom_op = custom.single ? custom.single : &keep_old;
    p_.custom_copy = custom.copy ? custom.copy : &keep_destination;
  }
  select();
}

// A custom routine given while its slot is in use replaces the table
// routine that the slot held.
void Pipeline::set_custom_test(MaskTest test) {
  p_.custom_test = test ? test : &no_test;
  // Without index 0, select() would overwrite the test just stored with the table routine. That is
  // what happens while one of the codes 2 to 10 is current.
  if (mask_code_ == 0) test_index_ = 0;
  select();
}

void Pipeline::set_custom_operation(PixelOp op) {
  p_.custom_op = op ? op : &keep_old;
  // Changes the single-pixel side alone. Fills then use the custom routine while copies keep their
  // own index, until set_custom_copy_operation is called as well.
  if (operation_code_ == 0) single_index_ = 0;
  select();
}

void Pipeline::set_custom_copy_operation(CopyOp op) {
  p_.custom_copy = op ? op : &keep_destination;
  if (operation_code_ == 0) copy_index_ = 0;
  select();
}

void Pipeline::show_guides(bool on) {
  // While the lock is not 0 the request is dropped, not kept for later, so it has to be made again
  // once the lock is gone.
  if (guide_lock_ != 0) return;
  guides_ = on;
  select();
}

void Pipeline::set_write_colour(std::uint32_t colour) {
  p_.write_colour = colour;
  // The HSV parts and the cleaned form are derived from the colour and must change with it. No
  // select() is needed, as the routines read the parameters when they run.
  p_.write_hsv = rgb_to_hsv(colour);
  p_.write_clean = clean(p_, colour);
}

void Pipeline::set_guide_colour(std::uint32_t colour) {
  p_.guide_colour = colour;
  // The cleaned write colour depends on the guide colour too, so it is worked out again here.
  p_.write_clean = clean(p_, p_.write_colour);
}

void Pipeline::set_transparency_numerator(int numerator) {
  // Rebuilding means 511 table entries and a search for a reciprocal, so an unchanged value is
  // skipped. Modes that set the same transparency again cost nothing.
  if (numerator == p_.numerator) return;
  p_.numerator = numerator;
  build_blend();
}

void Pipeline::set_transparency_denominator(int denominator) {
  if (denominator == p_.denominator) return;
  p_.denominator = denominator;
  build_blend();
}

// At least 1, so that stepping repeatedly gets to its target.
void Pipeline::set_step(int step) { p_.step = std::clamp(step, 1, 32); }

void Pipeline::set_airbrush_colour(int r, int g, int b) {
  p_.airbrush = {std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)};
}

void Pipeline::build_blend() {
  for (int diff = -255; diff <= 255; ++diff) {
    p_.blend[diff + 255] = static_cast<std::int16_t>(scale(diff, p_.numerator, p_.denominator));
  }
  // The runs divide by multiplying: find a reciprocal and shift that give
  // every rounded quotient of the table in 32 bits, or keep to the table.
  p_.blend_exact = false;
  const int n = p_.numerator, d = p_.denominator;
  // The search works on unsigned magnitudes and needs a positive divisor. Otherwise blend_exact
  // stays false and the runs use the table.
  if (n < 0 || d <= 0) return;
  const std::uint64_t half = static_cast<std::uint64_t>(d / 2);
  for (int shift = 0; shift < 32 && !p_.blend_exact; ++shift) {
    // This is 2 to the power of shift, divided by d and rounded up. For 75 / 100 the first shift
    // that passes is 12, with multiplier 41: a difference of 100 gives (7550 * 41) >> 12 = 75.
    const std::uint64_t magic = ((std::uint64_t{1} << shift) + static_cast<std::uint64_t>(d) - 1) / d;
    if (magic > 0xFFFFFFFFu) continue;
    bool exact = true;
    // Differences of 0 to 255 are enough, since vblend_one divides the magnitude and applies the
    // sign itself. An entry that holds the overflow marker rules the reciprocal out.
    for (int a = 0; a <= 255 && exact; ++a) {
      const std::uint64_t m = static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(n) + half;
      exact = m * magic <= 0xFFFFFFFFu && ((m * magic) >> shift) == static_cast<std::uint64_t>(p_.blend[a + 255]) &&
              p_.blend[a + 255] != kDivideOverflow;
    }
    if (exact) {
      p_.blend_exact = true;
      p_.blend_half = static_cast<std::uint32_t>(half);
      p_.blend_magic = static_cast<std::uint32_t>(magic);
      p_.blend_shift = shift;
    }
  }
}

void Pipeline::select() {
  // Takes either table set, as the two are different types, and sets all the pointers together so
  // that single pixels, fills and copies agree on the test and the guide state.
  const auto pick = [this](const auto& tables) {
    const int t = test_index_ / 2;
    const int s = single_index_ / 2;
    const int c = copy_index_ / 2;
    test_fn_ = tables.tests[t];
    single_fn_ = tables.single_forms[s];
    copy_fn_ = tables.copies[c];
    // Fills take the single-pixel index and copies the copy index. The two differ once a custom
    // routine has been given for just one of them.
    fill_fn_ = tables.fill_runs[t * kOps + s];
    copy_run_fn_ = tables.copy_runs[t * kOps + c];
    // Slots in table use hold the table routine of their code.
    if (test_index_ != 0) p_.custom_test = tables.tests[t];
    // Taken from singles, not single_forms, so with guides shown the slot holds the store and
    // exclusive-or that clean the guide out, unlike single_fn_.
    if (single_index_ != 0) p_.custom_op = tables.singles[s];
    if (copy_index_ != 0) p_.custom_copy = tables.copies[c];
  };
  if (guides_) {
    pick(Tables<true>{});
  } else {
    pick(Tables<false>{});
  }
}

namespace {

// Transparency is a percentage, and the numerator is what remains: 25 gives 75 / 100, so the new
// colour counts for three quarters. The clamp keeps the weight between 0 and 1.
void load_common(Pipeline& pipeline, const ModeSettings& settings) {
  const int transparency = std::clamp(settings.transparency, 0, 100);
  pipeline.set_write_colour(settings.current_colour);
  pipeline.set_current_colour(settings.current_colour);
  pipeline.set_reference_colour(settings.mask_reference);
  // The tolerance is compared with a sum over three components that can reach 765, so even the
  // largest setting, 255, does not admit every colour.
  pipeline.set_tolerance(std::clamp(settings.depth, 0, 255));
  pipeline.set_transparency_numerator(100 - transparency);
  pipeline.set_transparency_denominator(100);
}

}  // namespace

void painting_preparation(Context& ctx, const ModeSettings& settings) {
  Pixels& pixels = ctx.get<Pixels>();
  Pipeline& pipeline = pixels.pipeline();
  // Painting goes to the screen image, whatever target was set before. The copy preparation leaves
  // the target alone.
  pixels.target = pixels.screen_image;
  load_common(pipeline, settings);
  pipeline.set_pipeline(settings.mask_mode, settings.draw_mode);
}

void copy_preparation(Context& ctx, const ModeSettings& settings) {
  Pixels& pixels = ctx.get<Pixels>();
  Pipeline& pipeline = pixels.pipeline();
  pipeline.set_pipeline(settings.mask_mode, settings.move_mode);
  // Copies treat the background colour as transparent, so the over and shadow operations leave the
  // destination alone where the source is background. The painting preparation does not set this
  // colour.
  pipeline.set_transparent_colour(pixels.background_colour);
  load_common(pipeline, settings);
}

}  // namespace pictra
