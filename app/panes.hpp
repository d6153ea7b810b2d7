// The window's panes and how they are drawn, apart from SDL: the layout at
// a text face's cell size, the choice of the largest layout that fits, the
// text pane in pixels and the picture pane scaled by nearest neighbour.
//
// The layout, in the window's drawable pixels from its origin:
//
//   0          text_w   picture_left-1       picture_left + picture_w
//   +-----------+  gap   +---------------------+
//   | text pane |  of    | picture pane, with  |   panes_h rows, both
//   | 80 x 25   |  10    | a one-pixel frame   |   panes centred in them
//   | cells     | cells  | around it           |
//   +-----------+--------+---------------------+
//   | info band, band_h rows                   |
//   +------------------------------------------+
#pragma once

#include <cstdint>
#include <vector>

#include "app/text_faces.hpp"
#include "platform/text_screen.hpp"

namespace pictra::app {

struct Layout {
  static constexpr int kPictureMaxRows = 512;
  // The 512 pixels of a row shown at the board's pixel aspect ratio, at
  // the 8 x 16 cell size: 602 columns for 400 rows.
  static constexpr int kPictureColumns16 = 602;

  int face = 0;  // index into kTextFaces
  int cell_w = 8;
  int cell_h = 16;
  // The picture pane's size: the monitor's rows and the 602 columns at
  // the scale of the cells (cell_h / 16), so that 400 rows are as high as
  // the text pane.
  int picture_w = kPictureColumns16;
  int picture_h = 400;

  int text_w() const { return 80 * cell_w; }
  int text_h() const { return 25 * cell_h; }
  // The picture pane starts 90 cells right of the text pane's left edge,
  // so the pen crosses the tablet's edge in the gap between them.
  int picture_left() const { return 90 * cell_w; }
  int band_h() const { return cell_h + 4; }
  int width() const { return picture_left() + picture_w + 1; }  // with the frame's right edge
  int panes_h() const { return picture_h + 2 > text_h() ? picture_h + 2 : text_h(); }
  int height() const { return panes_h() + band_h(); }
  int text_top() const { return (panes_h() - text_h()) / 2; }
  int picture_top() const { return (panes_h() - picture_h) / 2; }

  // The layout of a face for a monitor of `rows` rows.
  static Layout of_face(int face, int rows);
  // The largest layout that fits width x height; the smallest when none
  // does.
  static Layout fitting(int width, int height, int rows);
};

// A window coordinate (in points) as a layout pixel: scaled to the
// drawable's pixels (more than the points on a HiDPI screen), less the
// layout's origin in the drawable.
int layout_coordinate(int window_v, int window_extent, int drawable_extent, int origin);

// The text screen in 0x00RRGGBB pixels, text_w x text_h of the face.
void render_text(const platform::TextScreen& screen, const TextFace& face, std::vector<std::uint32_t>& out);

// A line of text in the face, at (x0, y0) of a picture `stride` wide.
void draw_string(std::vector<std::uint32_t>& out, int stride, int x0, int y0, const std::string& s,
                 const TextFace& face, std::uint32_t fg);

// The picture (sw x sh, top row first) over dw x dh pixels: each pixel
// shows the source pixel under its centre. The pen mapping of the picture
// pane is the same rule, so the pointer is over the pixel it paints.
void scale_nearest(const std::vector<std::uint32_t>& src, int sw, int sh, std::vector<std::uint32_t>& dst, int dw,
                   int dh);

// The 16 colours of the colour text screen.
extern const std::uint32_t kTextColours[16];

}  // namespace pictra::app
