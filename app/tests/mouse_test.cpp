#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/mouse.hpp"

namespace pictra::app {
namespace {

// The menu layer's conversion of a picture point to a text cell.
int cell_col(int x, int width) { return x * 90 / width - 3; }
int cell_row(int y, int height) { return y * 30 / height - 3; }

// The smallest, a middle and the largest text face.
const int kFaces[] = {0, 3, 6};

TEST(MouseMapping, EveryPixelOfACellMapsIntoThatCell) {
  for (int face : kFaces) {
    for (int height : {400, 482, 512}) {
      const Layout layout = Layout::of_face(face, height);
      PenMapping m;
      m.picture_height = height;
      m.y1 = height - 1;
      for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
          for (int dy = 0; dy < layout.cell_h; ++dy) {
            for (int dx = 0; dx < layout.cell_w; ++dx) {
              const int px = col * layout.cell_w + dx;
              const int py = layout.text_top() + (24 - row) * layout.cell_h + dy;
              const PicturePoint p = picture_point(layout, m, px, py);
              ASSERT_EQ(cell_col(p.x, 512), col) << px << "," << py << " height " << height << " face " << face;
              ASSERT_EQ(cell_row(p.y, height), row) << px << "," << py << " height " << height << " face " << face;
            }
          }
        }
      }
    }
  }
}

TEST(MouseMapping, ThePixelUnderThePointerIsThePixelShownThereAtEveryZoomAndSize) {
  for (int face : kFaces) {
    const Layout layout = Layout::of_face(face, 400);
    for (int level : {0, 1, 2, 3}) {  // zoom 1, 2, 4, 8
      const int w = 512 >> level, h = 400 >> level;
      PenMapping m;
      m.picture_mode = true;
      m.x0 = 100 >> level;
      m.y0 = 50 >> level;
      m.x1 = m.x0 + w - 1;
      m.y1 = m.y0 + h - 1;
      // The pane as the window draws it: the zoom window's pixels, each
      // holding its own number, scaled over the pane.
      std::vector<std::uint32_t> window(static_cast<std::size_t>(w) * h), pane;
      for (int t = 0; t < h; ++t)
        for (int x = 0; x < w; ++x) window[static_cast<std::size_t>(t) * w + x] = static_cast<std::uint32_t>(t << 16 | x);
      scale_nearest(window, w, h, pane, layout.picture_w, layout.picture_h);
      std::vector<bool> seen_x(static_cast<std::size_t>(w)), seen_y(static_cast<std::size_t>(h));
      for (int ky = 0; ky < layout.picture_h; ky += 7) {
        for (int kx = 0; kx < layout.picture_w; ++kx) {
          const std::uint32_t shown = pane[static_cast<std::size_t>(ky) * layout.picture_w + kx];
          const PicturePoint p = picture_point(layout, m, layout.picture_left() + kx, layout.picture_top() + ky);
          ASSERT_EQ(p.x, m.x0 + static_cast<int>(shown & 0xFFFF)) << kx << "," << ky << " zoom " << level << " face " << face;
          ASSERT_EQ(p.y, m.y1 - static_cast<int>(shown >> 16)) << kx << "," << ky << " zoom " << level << " face " << face;
          seen_x[static_cast<std::size_t>(p.x - m.x0)] = true;
        }
      }
      for (int ky = 0; ky < layout.picture_h; ++ky) {
        seen_y[static_cast<std::size_t>(m.y1 - picture_point(layout, m, layout.picture_left(), layout.picture_top() + ky).y)] = true;
      }
      EXPECT_EQ(std::count(seen_x.begin(), seen_x.end(), false), 0) << "zoom level " << level;
      EXPECT_EQ(std::count(seen_y.begin(), seen_y.end(), false), 0) << "zoom level " << level;
    }
  }
}

TEST(MouseMapping, TheGapHoldsBothEdgeCrossingsOnce) {
  // The menu-mode tablet area ends at x = 511 + u (u = 511 / 32): the
  // pointer crosses it just left of the picture pane; in picture mode the
  // crossing back (x0 - u) lies left of the pane, right of the menu one's
  // return point, so neither flaps.
  for (int face : kFaces) {
    const Layout layout = Layout::of_face(face, 400);
    PenMapping menu;
    PenMapping picture;
    picture.picture_mode = true;
    const int u = 511 / 32;
    int menu_cross = -1, picture_cross = -1;
    for (int px = layout.text_w(); px < layout.picture_left() + 20; ++px) {
      if (menu_cross < 0 && picture_point(layout, menu, px, 100).x >= 511 + u) menu_cross = px;
    }
    for (int px = layout.picture_left() + 20; px > layout.text_w(); --px) {
      if (picture_cross < 0 && picture_point(layout, picture, px, 100).x <= 0 - u) picture_cross = px;
    }
    EXPECT_GT(menu_cross, layout.text_w()) << face;
    EXPECT_LE(menu_cross, layout.picture_left()) << face;
    EXPECT_LT(picture_cross, menu_cross) << face;
    EXPECT_GT(picture_cross, layout.text_w()) << face;
    // Below the active pane the bottom of the window lies past the bottom
    // gesture (y < y0 - 2u).
    EXPECT_LT(picture_point(layout, menu, 100, layout.height() - 1).y, -2 * u) << face;
    EXPECT_LT(picture_point(layout, picture, layout.picture_left() + 80, layout.height() - 1).y, -2 * u) << face;
  }
}

}  // namespace
}  // namespace pictra::app
