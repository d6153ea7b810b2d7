// The image-processing kernels: the window filters (soften, sharpen, edges)
// over rows of pixels, the direct filters pixel by pixel, the emboss rows
// and the defocus. No dialogue here; image/filter_tools.cpp is the glue.
//
// Every kernel keeps bits 24-31 of the pixel it changes (the mask and guide
// bits) unless it says otherwise: posterise clears the attribute byte, the
// edge colour and the threshold colours are written whole.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pictra {

// The strength of the window filters at a level of 1-100: max(1,
// scale(16, level, 100)), used as strength / 16 (4 at the start level 25).
int filter_strength(int level);

// ---- Window filters ----

enum class WindowKind { kSoften, kSharpen, kEdges };

struct WindowParams {
  WindowKind kind = WindowKind::kSoften;
  int strength = 4;   // 1-16
  int rule = 1;       // edges: 1 or 2 paint edges, 3 enhances them
  int amount = 0;     // rule 3: 0-100
  std::uint32_t edge_colour = 0;  // rules 1 and 2
};

// The edge threshold (17 - s) x 255 >> 4.
int edge_threshold(int strength);

// One row of a window filter. `above`, `row` and `below` are rows y + 1, y
// and y - 1, each n + 2 pixels: columns x - 1 .. x + n, so that out[i] is
// the new pixel of column x + i. The caller fills the rows (a pixel
// outside the screen reads as the nearest pixel on its edge). The window
// of three columns slides one column per pixel; each step reads only the
// new column.
//
//   soften  a = (N + 4) >> 3, new = c + scale(a - c, s, 16)
//   sharpen new = c + (s (8c - N)) >> 4, kept to 0-255
//   edges   V = row y+1 - row y-1 and H = column x+1 - column x-1 (sums of
//           three pixels) per channel; rule 1 takes the larger of the two
//           sums of |V| and |H| over the channels, rule 2 their total; a
//           pixel whose figure reaches the threshold is an edge pixel.
//           Rules 1 and 2 paint edge pixels the edge colour; rule 3 (the
//           figure of rule 1) moves each channel of an edge pixel by
//           scale(|D|, amount, 300), D the channel's difference across
//           the stronger direction (vertical on a tie), away from the mean
//           of the two sides it lies between (no move when it lies on the
//           mean), kept to 0-255.
// with c a channel of the centre pixel and N the sum of the eight
// neighbours' channel.
void window_filter_row(const WindowParams& params, const std::uint32_t* above, const std::uint32_t* row,
                       const std::uint32_t* below, int n, std::uint32_t* out);

// ---- Direct filters ----

// Each channel v -> v + scale(v, change, 100), kept to 0-255.
std::uint32_t brighten(std::uint32_t pixel, int change);
std::uint32_t colour_filter(std::uint32_t pixel, int red_change, int green_change, int blue_change);
// Each channel keeps its top 8 - bits bits; the attribute byte becomes 0.
std::uint32_t posterise(std::uint32_t pixel, int bits);
// The largest channel of a colour.
int largest_channel(std::uint32_t pixel);
// `below` where the pixel's largest channel is under `split`, else `above`.
inline std::uint32_t threshold(std::uint32_t pixel, int split, std::uint32_t below, std::uint32_t above) {
  return largest_channel(pixel) < split ? below : above;
}
// (r + g + b) / 3 in each channel.
std::uint32_t grey(std::uint32_t pixel);

// Contrast stretch: the pixel's HSV value v is held within the source
// range and mapped linearly onto the target range; hue and saturation are
// kept by scaling the three channels together (a black pixel becomes the
// grey of the new value). Each range is in increasing order; an empty
// source range counts 1 (low .. low + 1), so it splits the values there.
struct StretchRanges {
  int from_low = 0;
  int from_high = 255;
  int to_low = 0;
  int to_high = 255;
};
// The ranges from the largest channels of the four picked colours, each
// pair put in increasing order.
StretchRanges stretch_ranges(std::uint32_t from_a, std::uint32_t from_b, std::uint32_t to_a, std::uint32_t to_b);
std::uint32_t stretch(std::uint32_t pixel, const StretchRanges& ranges);

// ---- Emboss ----

// The neighbour towards the light for a direction code (1 right, 2 up,
// 4 left, 8 down and their sums 3, 6, 9, 12): the drag points from the
// light towards the picture, so the neighbour lies against the drag.
struct Offset {
  int dx = 0;
  int dy = 0;
  friend bool operator==(const Offset&, const Offset&) = default;
};
Offset light_neighbour(int direction);

struct EmbossParams {
  int level = 25;          // factor level / 8 (0 below 8)
  bool own_colours = false;  // embos2: each pixel's own hue, saturation and value
  std::uint32_t colour = 0;  // emboss: the current colour
};

// One embossed pixel from the pixel and its neighbour towards the light
// (both as they were before the box was embossed):
//   I = (largest(p) - largest(n)) x (level / 8) + v, v the current
//       colour's value (embos2: w + (w - largest(n)) x (level / 8), w the
//       pixel's own value), at least 0;
//   above 255, I becomes 255, and above 383 (scale(255, 15, 10)) the
//   saturation is lowered by I - 383 (not below 0), I compared before it
//   was held to 255;
//   the pixel is HSV (hue and saturation of the current colour, or its
//   own, I).
std::uint32_t emboss_pixel(std::uint32_t pixel, std::uint32_t neighbour, const EmbossParams& params);

// ---- Defocus ----

// Defocus of a box of width x height pixels: every pixel, in the order of
// the rows from the first and the columns from the left, is drawn as a
// filled disc of `radius` (aspect-corrected, as the brushes' disc) over
// the result, blending each covered pixel towards its colour by
// (r + g + b) / 765 (the transparent blend): bright pixels cover more,
// black ones change nothing. The colours and weights always come from the
// box as it was, never from the result being drawn. Covered pixels keep
// their attribute byte.
//
// `read(y, row)` gives row y of the box as it was (width pixels); the
// result rows are handed to `write(y, row)` in increasing order once no
// disc will reach them again, so only 2 x radius + 1 result rows are held.
// `each_row` runs before each source row (the escape test).
struct DefocusRows {
  std::function<void(int y, std::uint32_t* row)> read;
  std::function<void(int y, const std::uint32_t* row)> write;
  std::function<void()> each_row;
};
void defocus(int width, int height, int radius, int aspx, int aspy, const DefocusRows& rows);

}  // namespace pictra
