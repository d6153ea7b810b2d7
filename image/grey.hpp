// Grey from colour, for the grey TIFF and EPS files: four conversions of
// a board pixel's red, green and blue bytes to one byte.
#pragma once

#include <cstdint>

namespace pictra {

enum class GreyRule {
  kLuminance,  // (30 r + 59 g + 11 b) / 100
  kRootMean,   // the square root of (r² + g² + b²) / 3
  kMaximum,    // the largest of the three
  kCustom,     // (r wr + g wg + b wb) / 100, at most 255
};

struct GreyWeights {
  int red = 42;
  int green = 33;
  int blue = 25;
};

struct GreyConversion {
  GreyRule rule = GreyRule::kLuminance;
  GreyWeights weights;
};

// The chosen rule and the own weights, kept from one save to the next.
struct GreyState {
  GreyConversion conversion;
};

std::uint8_t grey_of(const GreyConversion& conversion, std::uint32_t pixel);

}  // namespace pictra
