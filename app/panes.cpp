/*
 * Chooses pane sizes for a window and fills plain pixel vectors for them, with integer arithmetic
 * throughout. A Layout comes first: its face and pane sizes decide how large a buffer the drawing
 * functions are given or make. Text is drawn at the face's own size, while the picture is
 * stretched from whatever size its source has. Buffers hold rows one after another, top row first,
 * and no state is kept between calls.
 */
#include "app/panes.hpp"

#include <algorithm>
#include <string>

namespace pictra::app {

const std::uint32_t kTextColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

Layout Layout::of_face(int face, int rows) {
  Layout l;
  l.face = std::clamp(face, 0, kTextFaceCount - 1);
  l.cell_w = kTextFaces[l.face].width;
  l.cell_h = kTextFaces[l.face].height;
  rows = std::clamp(rows, 1, kPictureMaxRows);
  // Adding 8 before dividing by 16 rounds to the nearest pixel: 400 rows at cell height 14 give
  // 5608 / 16 = 350.
  l.picture_w = (kPictureColumns16 * l.cell_h + 8) / 16;
  l.picture_h = (rows * l.cell_h + 8) / 16;
  return l;
}

// Relies on kTextFaces running from small to large. Face 0 is returned untested, so the result can
// exceed the space given.
Layout Layout::fitting(int width, int height, int rows) {
  for (int f = kTextFaceCount - 1; f > 0; --f) {
    const Layout l = of_face(f, rows);
    if (l.width() <= width && l.height() <= height) return l;
  }
  return of_face(0, rows);
}

int layout_coordinate(int window_v, int window_extent, int drawable_extent, int origin) {
  const long long scaled = static_cast<long long>(window_v) * drawable_extent;
  // An extent of zero divides by 1 instead. With extent 100 and drawable 150, position -1 scales
  // to -150, which truncates to -1 and is corrected to -2.
  const long long extent = window_extent > 0 ? window_extent : 1;
  // Floor division, for positions left of or above the window.
  const long long q = scaled / extent - ((scaled % extent != 0 && scaled < 0) ? 1 : 0);
  return static_cast<int>(q) - origin;
}

void render_text(const platform::TextScreen& screen, const TextFace& face, std::vector<std::uint32_t>& out) {
  const int cw = face.width, ch = face.height;
  const int stride = 80 * cw;
  out.assign(static_cast<std::size_t>(stride) * 25 * ch, 0);
  // The cursor's scan lines are given for a 16-row cell (as pairs of the
  // 8-row one); other heights take them to scale.
  const int start = screen.cursor_start() * 2 * ch / 16;
  const int end = ((screen.cursor_end() * 2 + 2) * ch + 15) / 16 - 1;
  for (int top_row = 0; top_row < 25; ++top_row) {
    const int row = 24 - top_row;
    for (int col = 0; col < 80; ++col) {
      const platform::Cell cell = screen.get(col, row);
      const std::uint32_t fg = kTextColours[cell.attr & 15];
      const std::uint32_t bg = kTextColours[(cell.attr >> 4) & 15];
      const bool cursor = screen.cursor_visible() && col == screen.cursor_col() && row == screen.cursor_row();
      for (int r = 0; r < ch; ++r) {
        const std::uint16_t bits = (cursor && r >= start && r <= end) ? 0xFFFF : face.rows[cell.ch * ch + r];
        std::uint32_t* px = &out[static_cast<std::size_t>(top_row * ch + r) * stride + col * cw];
        for (int b = 0; b < cw; ++b) px[b] = (bits & (0x8000u >> b)) ? fg : bg;
      }
    }
  }
}

void draw_string(std::vector<std::uint32_t>& out, int stride, int x0, int y0, const std::string& s,
                 const TextFace& face, std::uint32_t fg) {
  int x = x0;
  for (unsigned char c : s) {
    for (int r = 0; r < face.height; ++r) {
      for (int b = 0; b < face.width; ++b) {
        // Without the stride test, a glyph cut by the right edge would continue at the left of the
        // next row.
        if (!face.lit(c, r, b) || x + b >= stride) continue;
        const std::size_t i = static_cast<std::size_t>(y0 + r) * stride + x + b;
        if (i < out.size()) out[i] = fg;
      }
    }
    x += face.width;
  }
}

void scale_nearest(const std::vector<std::uint32_t>& src, int sw, int sh, std::vector<std::uint32_t>& dst, int dw,
                   int dh) {
  dst.resize(static_cast<std::size_t>(dw) * dh);
  if (sw < 1 || sh < 1 || src.size() < static_cast<std::size_t>(sw) * sh) {
    std::fill(dst.begin(), dst.end(), 0);
    return;
  }
  std::vector<int> column(static_cast<std::size_t>(dw));
  // Since 2k + 1 stays below 2dw, the index stays below sw. Four source columns over two pixels
  // give columns 1 and 3.
  for (int k = 0; k < dw; ++k) column[static_cast<std::size_t>(k)] = static_cast<int>((2LL * k + 1) * sw / (2LL * dw));
  for (int k = 0; k < dh; ++k) {
    const int row = static_cast<int>((2LL * k + 1) * sh / (2LL * dh));
    const std::uint32_t* from = src.data() + static_cast<std::size_t>(row) * sw;
    std::uint32_t* to = dst.data() + static_cast<std::size_t>(k) * dw;
    for (int x = 0; x < dw; ++x) to[x] = from[column[static_cast<std::size_t>(x)]];
  }
}

}  // namespace pictra::app
