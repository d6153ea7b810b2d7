/*
 * Paints a thick line or dab with soft edges. draw_capsule walks the clipped box around the
 * segment, asks Capsule for the coverage of each pixel and sorts the pixels by it. In the two
 * blending modes, fully covered pixels go out as spans through the pipeline as it stands, while
 * partly covered ones wait in a list until BlendPipeline has put its own operation in the slot.
 * The optional CoverageMemory links the calls of one stroke, so its owner must reset it between
 * strokes, or the new stroke would be held back wherever the old one passed.
 */
#include "paint/lines_aa.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"
#include "display/pixels.hpp"
#include "paint/lines_pipeline.hpp"
#include "paint/pipeline.hpp"

namespace pictra {

// reset() only drops the image pointer; the slots are cleared here, at the first request that
// finds another image or size. No bounds are checked, so x and y must lie inside the image.
std::uint16_t& CoverageMemory::at(const Image& image, int x, int y) {
  if (image_ != &image || width_ != image.width || height_ != image.height) {
    image_ = &image;
    width_ = image.width;
    height_ = image.height;
    cover_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  } else if (cover_.empty()) {
    cover_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  }
  return cover_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

namespace {

constexpr std::uint32_t kMaskBit = PixelLayout::mask_bit;
constexpr std::int64_t kFine = 16;  // sub-steps of a column or row

struct Aspect {
  int x;
  int y;
};

// The aspect numbers as the disc trace uses them: halved together below 128.
Aspect usable_aspect(int aspx, int aspy) {
  if (aspx <= 0 || aspy <= 0) return {1, 1};
  while (aspx >= 128 || aspy >= 128) {
    aspx >>= 1;
    aspy >>= 1;
  }
  // Halving can bring the smaller number to 0: 300 : 1 goes to 150 : 0, then 75 : 0, and ends as
  // 75 : 1. Capsule divides by a multiple of the x number, so it must not be 0.
  return {std::max(aspx, 1), std::max(aspy, 1)};
}

// The root rounded down, found one binary digit at a time without floating point. For v = 10 the
// first bit tried is 4, leaving 6 with r = 4; then bit 1 leaves 1 with r = 3, the result.
std::int64_t isqrt(std::int64_t v) {
  if (v <= 0) return 0;
  std::int64_t r = 0;
  std::int64_t bit = std::int64_t{1} << 62;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
    bit >>= 2;
  }
  return r;
}

// One segment in fine units: a column is aspy x kFine, a row aspx x kFine,
// so that distances are physical (a row is aspx x kFine long).
class Capsule {
 public:
  // Members are initialised in the order they are declared, so row_ must stay ahead of reach_,
  // which is computed from it.
  Capsule(int x1, int y1, int x2, int y2, int r, Aspect a)
      : a_(a),
        ax_(x1 * a.y * kFine),
        ay_(y1 * a.x * kFine),
        bx_(static_cast<std::int64_t>(x2 - x1) * a.y * kFine),
        by_(static_cast<std::int64_t>(y2 - y1) * a.x * kFine),
        row_(a.x * kFine),
        reach_((static_cast<std::int64_t>(r) + 1) * row_) {
    length_sq_ = bx_ * bx_ + by_ * by_;
    length_ = isqrt(length_sq_);
  }

  int coverage(int px, int py) const {
    const std::int64_t qx = static_cast<std::int64_t>(px) * a_.y * kFine - ax_;
    const std::int64_t qy = static_cast<std::int64_t>(py) * a_.x * kFine - ay_;
    std::int64_t d;
    const std::int64_t along = qx * bx_ + qy * by_;
    // A pixel whose foot falls before the start is measured from the start point. The zero length
    // test also keeps a dab away from the division below.
    if (length_ == 0 || along <= 0) {
      d = isqrt(qx * qx + qy * qy);
    } else if (along >= length_sq_) {
      const std::int64_t ex = qx - bx_;
      const std::int64_t ey = qy - by_;
      d = isqrt(ex * ex + ey * ey);
    } else {
      // The cross product over the length is the distance from the line. At aspect 1 : 1 and r =
      // 0, pixel (1, 0) beside the line (0, 0) to (2, 2) has 16 x 32 / 45 = 11, which leaves 5 of
      // 16 inside and a coverage of 80.
      d = std::abs(qx * by_ - qy * bx_) / length_;
    }
    const std::int64_t inside = std::clamp<std::int64_t>(reach_ - d, 0, row_);
    return static_cast<int>(inside * kFullCoverage / row_);
  }

 private:
  Aspect a_;
  std::int64_t ax_, ay_, bx_, by_;
  std::int64_t row_;
  std::int64_t reach_;
  std::int64_t length_sq_ = 0;
  std::int64_t length_ = 0;
};

// The blend of a partly covered pixel, installed as the custom operation:
// XPARENT's arithmetic with the weight of the pixel at hand.
struct BlendWeight {
  int numerator = 1;
  int denominator = 1;
  bool guides = false;
};

std::uint32_t blend_toward_write_colour(const PipelineParams& p, std::uint32_t o) {
  const BlendWeight& w = *static_cast<const BlendWeight*>(p.custom_data);
  // The guide colour is taken out of the old pixel first, or it would be blended into the picture.
  if (w.guides && (o >> 30) & 1u) o ^= p.guide_colour;
  const std::uint32_t c = p.write_colour;
  const auto one = [&w](int oc, int cc) { return std::clamp(oc + scale(cc - oc, w.numerator, w.denominator), 0, 255); };
  return make_colour(one(red(o), red(c)), one(green(o), green(c)), one(blue(o), blue(c))) | (c & kMaskBit);
}

// Puts the blend in the operation slot for the partly covered pixels,
// keeping the mask test; the pipeline is given back as it was.
class BlendPipeline {
 public:
  BlendPipeline(Pipeline& pipeline, BlendWeight& weight) : pipeline_(pipeline), saved_(pipeline) {
    weight.guides = pipeline.guides_installed();
    // The pipeline keeps a pointer to the weight, so a change to it counts for the next pixel
    // painted. The weight must outlive this object.
    pipeline_.set_custom_data(&weight);
    pipeline_.set_pipeline(saved_.test(), op_code::kCustom, CustomOperation{&blend_toward_write_colour, nullptr},
                           saved_.custom_test());
    if (pipeline_.mask_code() == 0 && pipeline_.params().custom_test != saved_.custom_test()) {
      pipeline_.set_custom_test(saved_.custom_test());
    }
  }

 private:
  Pipeline& pipeline_;
  SavedPipeline saved_;
};

struct Partial {
  int x;
  int y;
  int numerator;
  int denominator;
};

void draw_capsule(Pixels& px, int x1, int y1, int x2, int y2, int radius, CoverageMemory* memory) {
  Image& image = *px.target;
  if (!has_pixels(image)) return;
  radius = std::max(radius, 0);
  const Aspect a = usable_aspect(px.aspx, px.aspy);
  const Capsule capsule(x1, y1, x2, y2, radius, a);
  // Coverage ends at radius + 1 rows; across, that reach is converted by the aspect, with a column
  // to spare.
  const int reach_x = aspect_x(radius + 1, a.x, a.y) + 1;
  const int reach_y = radius + 1;
  const int left = std::max(std::min(x1, x2) - reach_x, 0);
  const int right = std::min(std::max(x1, x2) + reach_x, image.width - 1);
  const int bottom = std::max(std::min(y1, y2) - reach_y, 0);
  const int top = std::min(std::max(y1, y2) + reach_y, image.height - 1);
  if (left > right || bottom > top) return;

  Pipeline& pipeline = px.pipeline();
  const int operation = pipeline.requested_operation();
  const bool blends = operation == mode::kNormal || operation == mode::kTransparent;
  if (!blends) {
    // Aliased: the pixels covered at least half, in runs.
    for (int y = bottom; y <= top; ++y) {
      int run = -1;
      // The extra step past the right edge counts as not covered, which closes a run that reaches
      // the edge.
      for (int x = left; x <= right + 1; ++x) {
        const bool in = x <= right && capsule.coverage(x, y) >= kFullCoverage / 2;
        if (in && run < 0) run = x;
        if (!in && run >= 0) {
          px.fill_span(run, y, x - 1);
          run = -1;
        }
      }
    }
    return;
  }

  // The opacity a = n / d of the draw mode.
  const int n = operation == mode::kTransparent ? pipeline.params().numerator : 1;
  const int d = operation == mode::kTransparent ? pipeline.params().denominator : 1;
  if (n <= 0 || d <= 0) return;

  std::vector<Partial> partial;
  for (int y = bottom; y <= top; ++y) {
    int run = -1;
    for (int x = left; x <= right + 1; ++x) {
      bool full_run = false;
      if (x <= right) {
        const int c2 = capsule.coverage(x, y);
        int c1 = 0;
        if (memory != nullptr && c2 > 0) {
          std::uint16_t& slot = memory->at(image, x, y);
          c1 = slot;
          if (c2 > c1) slot = static_cast<std::uint16_t>(c2);
        }
        if (c2 > c1) {
          if (c2 == kFullCoverage && c1 == 0) {
            full_run = true;
          } else {
            // From a x c1 to a x c2: a (c2 - c1) / (1 - a c1) of the rest.
            const int wn = n * (c2 - c1);
            const int wd = kFullCoverage * d - n * c1;
            if (wd > 0) partial.push_back({x, y, wn, wd});
          }
        }
      }
      if (full_run && run < 0) run = x;
      if (!full_run && run >= 0) {
        px.fill_span(run, y, x - 1);
        run = -1;
      }
    }
  }
  if (partial.empty()) return;
  BlendWeight weight;
  BlendPipeline blend(pipeline, weight);
  for (const Partial& p : partial) {
    weight.numerator = p.numerator;
    weight.denominator = p.denominator;
    px.put_pixel(p.x, p.y);
  }
}

}  // namespace

int aa_coverage(int x1, int y1, int x2, int y2, int r, int aspx, int aspy, int px, int py) {
  return Capsule(x1, y1, x2, y2, std::max(r, 0), usable_aspect(aspx, aspy)).coverage(px, py);
}

void draw_aa_line(Pixels& px, int x1, int y1, int x2, int y2, int radius, CoverageMemory* memory) {
  draw_capsule(px, x1, y1, x2, y2, radius, memory);
}

void draw_aa_point(Pixels& px, int x, int y, int radius, CoverageMemory* memory) {
  draw_capsule(px, x, y, x, y, radius, memory);
}

}  // namespace pictra
