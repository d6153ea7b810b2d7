/*
 * Makes a synthetic video signal and stores it in the frame memory. The grab walks the rows, asks
 * for the card's pixel at each position and merges it with the attribute byte already there. The
 * card picks its pattern from the position and sends the colour through the colour controls, which
 * come from the board record. Nothing is kept between calls.
 */
#include "display/video.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"
#include "display/board.hpp"
#include "platform/hardware.hpp"

namespace pictra {

namespace {

constexpr std::uint32_t rgb(int r, int g, int b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
         static_cast<std::uint32_t>(b);
}

// cos and sin of k steps of 11.25 degrees, times 256.
int cos256(int k) {
  static constexpr int kQuarter[9] = {256, 251, 237, 213, 181, 142, 98, 50, 0};
  // Wraps any step count into one turn of 32, negative ones too: -16 becomes 16 and gives -256.
  // The other quarters mirror the table.
  k &= 31;
  if (k <= 8) return kQuarter[k];
  if (k <= 16) return -kQuarter[16 - k];
  if (k <= 24) return -kQuarter[k - 16];
  return kQuarter[32 - k];
}
int sin256(int k) { return cos256(k - 8); }

}  // namespace

VideoAdjust video_adjust(const BoardRecord& record) {
  return VideoAdjust{record.contrast, record.hue, record.saturation};
}

std::uint32_t test_card_pixel(int x, int y, int height, const VideoAdjust& adjust) {
  if (height <= 0 || x < 0 || x >= 512 || y < 0 || y >= height) return 0;
  const int t = height - 1 - y;  // rows from the top
  const int mid = height / 2;
  std::uint32_t p;
  const bool frame = x == 0 || x == 511 || t == 0 || t == height - 1;
  const bool cross = ((x == 255 || x == 256) && std::abs(t - mid) <= 24) ||
                     ((t == mid || t == mid - 1) && std::abs(x - 256) <= 24);
  // For 400 rows the bars end at 266 and the grey scale at 266 + 134 / 2 = 333.
  const int bars_end = height * 2 / 3;
  const int ramp_end = bars_end + (height - bars_end) / 2;
  if (frame || cross) {
    p = rgb(255, 255, 255);
  } else if (t < bars_end) {
    static constexpr std::uint32_t kBars[8] = {
        rgb(191, 191, 191), rgb(191, 191, 0), rgb(0, 191, 191), rgb(0, 191, 0),
        rgb(191, 0, 191),   rgb(191, 0, 0),   rgb(0, 0, 191),   rgb(0, 0, 0)};
    p = kBars[x / 64];
  } else if (t < ramp_end) {
    const int grey = (x / 32) * 17;
    p = rgb(grey, grey, grey);
  } else {
    const int v = ((x / 16 + t / 16) & 1) ? 255 : 0;
    p = rgb(v, v, v);
  }
  return adjust_video(p, adjust);
}

std::uint32_t adjust_video(std::uint32_t pixel, const VideoAdjust& adjust) {
  // Neutral controls return the pixel exactly, free of rounding in the sums below.
  if (adjust == VideoAdjust{}) return pixel;
  const int r = static_cast<int>((pixel >> 16) & 0xFF);
  const int g = static_cast<int>((pixel >> 8) & 0xFF);
  const int b = static_cast<int>(pixel & 0xFF);
  // Luminance and the two colour differences; hue turns the colour
  // differences, saturation scales them, contrast scales everything.
  const int luma = (77 * r + 150 * g + 29 * b) >> 8;
  int cr = r - luma;
  int cb = b - luma;
  const int k = adjust.hue - 16;
  const int c = cos256(k);
  const int s = sin256(k);
  const int cr_turned = scale(cr, c, 256) - scale(cb, s, 256);
  const int cb_turned = scale(cr, s, 256) + scale(cb, c, 256);
  cr = scale(scale(cr_turned, adjust.saturation, 4), adjust.contrast, 16);
  cb = scale(scale(cb_turned, adjust.saturation, 4), adjust.contrast, 16);
  const int y = scale(luma, adjust.contrast, 16);
  auto clamp = [](int v) { return std::clamp(v, 0, 255); };
  const int r2 = clamp(y + cr);
  const int b2 = clamp(y + cb);
  // Green follows from the luminance weights: 77 cr + 150 cg + 29 cb = 0, solved for cg.
  const int g2 = clamp(y - scale(77, cr, 150) - scale(29, cb, 150));
  return (pixel & 0xFF000000u) | rgb(r2, g2, b2);
}

void grab_video_into(platform::Board& board, int height, const VideoAdjust& adjust, int field) {
  height = std::clamp(height, 0, platform::Board::kRows);
  for (int y = 0; y < height; ++y) {
    // A negative field takes every row. The card is still laid out for the full height, so two
    // fields grabbed in turn fit together.
    if (field >= 0 && (y & 1) != field) continue;
    std::uint32_t* row = board.row(y);
    for (int x = 0; x < platform::Board::kWidth; ++x) {
      row[x] = (row[x] & 0xFF000000u) | test_card_pixel(x, y, height, adjust);
    }
  }
}

}  // namespace pictra
