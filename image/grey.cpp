#include "image/grey.hpp"

#include <algorithm>

namespace pictra {

namespace {

// The largest s with s * s <= n.
int floor_sqrt(int n) {
  int s = 0;
  for (int bit = 1 << 8; bit > 0; bit >>= 1) {
    if ((s + bit) * (s + bit) <= n) s += bit;
  }
  return s;
}

}  // namespace

std::uint8_t grey_of(const GreyConversion& c, std::uint32_t pixel) {
  // The board's channels already span 0-255, so the scaling to 0-255 is
  // the identity.
  const int r = static_cast<int>(pixel >> 16 & 0xFF);
  const int g = static_cast<int>(pixel >> 8 & 0xFF);
  const int b = static_cast<int>(pixel & 0xFF);
  int v = 0;
  switch (c.rule) {
    case GreyRule::kLuminance:
      v = (30 * r + 59 * g + 11 * b) / 100;
      break;
    case GreyRule::kRootMean:
      v = floor_sqrt((r * r + g * g + b * b) / 3);
      break;
    case GreyRule::kMaximum:
      v = std::max({r, g, b});
      break;
    case GreyRule::kCustom: {
      // Weights are percentages; a negative sum is black, not a wrap.
      const long long sum = static_cast<long long>(r) * c.weights.red + static_cast<long long>(g) * c.weights.green +
                            static_cast<long long>(b) * c.weights.blue;
      v = static_cast<int>(std::clamp<long long>(sum / 100, 0, 255));
      break;
    }
  }
  return static_cast<std::uint8_t>(v);
}

}  // namespace pictra
