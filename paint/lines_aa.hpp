// The anti-aliased line and point of `antipen` and `arline`.
//
// The pen is a disc of radius r (the size less one) swept along the
// segment: a capsule of half-width r + 1/2 rows, measured with the pixel
// aspect ratio, so that it covers what the disc pen of the same radius
// covers. Each pixel gets the part of it the capsule covers, estimated from
// the distance d (in rows) of its centre from the segment as
//
//     coverage = r + 1 - d, held within 0 .. 1,
//
// in 256ths: full inside d <= r, falling linearly to nothing at d = r + 1,
// half at the rim r + 1/2 where the disc pen stops. Distances are whole
// numbers in 1/16 of a column or row scaled by the aspect numbers, so the
// result is exact integer arithmetic and the same on every machine.
//
// How a coverage is painted depends on the draw mode:
//   - NORMAL and XPARENT put colour on the picture, so a partly covered
//     pixel is blended toward the write colour by coverage x opacity (the
//     opacity is 1 in NORMAL and the transparency's numerator / denominator
//     in XPARENT), per component with the scaled product, keeping the mask
//     mode's test; fully covered pixels go through the pipeline unchanged,
//     as spans.
//   - every other mode works on the old pixel (COMPLMT, TINT, ...), where a
//     blend means nothing or would undo the exclusive-or; there the line is
//     drawn aliased: the pixels covered at least half, through the pipeline.
//
// A stroke draws many short segments that overlap at their joints. With a
// coverage memory the segments of one stroke blend each pixel only up to the
// most any of them covers it: a pixel blended to a part c1 by the first and
// covered c2 > c1 by the next moves on by a(c2 - c1) / (1 - a c1) of what
// is left, which brings it to a x c2 exactly, a the opacity.
#pragma once

#include <cstdint>
#include <vector>

namespace pictra {

class Pixels;
struct Image;

// The coverage each pixel of one image has reached in the present stroke.
class CoverageMemory {
 public:
  // Forget everything: a new stroke.
  void reset() { image_ = nullptr; }
  // The slot of pixel (x, y) of this image (inside it); a new image starts
  // the memory afresh.
  std::uint16_t& at(const Image& image, int x, int y);

 private:
  const Image* image_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint16_t> cover_;
};

constexpr int kFullCoverage = 256;

// The coverage (0-256) of pixel (px, py) by the pen of radius r swept from
// (x1, y1) to (x2, y2), for the aspect aspx : aspy.
int aa_coverage(int x1, int y1, int x2, int y2, int r, int aspx, int aspy, int px, int py);

// The line and the single dab (a segment of length 0), on the target
// through the pipeline. `memory` may be null.
void draw_aa_line(Pixels& px, int x1, int y1, int x2, int y2, int radius, CoverageMemory* memory);
void draw_aa_point(Pixels& px, int x, int y, int radius, CoverageMemory* memory);

}  // namespace pictra
