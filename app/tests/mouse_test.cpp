#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/mouse.hpp"

namespace pictra::app {
namespace {

// The menu layer's conversion of a picture point to a text cell.
int cell_col(int x, int width) { return x * 90 / width - 3; }
int cell_row(int y, int height) { return y * 30 / height - 3; }

TEST(MouseMapping, EveryPixelOfACellMapsIntoThatCell) {
  for (int height : {400, 482, 512}) {
    Layout layout;
    layout.picture_h = height;
    PenMapping m;
    m.picture_height = height;
    m.y1 = height - 1;
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        for (int dy = 0; dy < Layout::kCellH; ++dy) {
          for (int dx = 0; dx < Layout::kCellW; ++dx) {
            const int px = col * Layout::kCellW + dx;
            const int py = layout.text_top() + (24 - row) * Layout::kCellH + dy;
            const PicturePoint p = picture_point(layout, m, px, py);
            ASSERT_EQ(cell_col(p.x, 512), col) << px << "," << py << " height " << height;
            ASSERT_EQ(cell_row(p.y, height), row) << px << "," << py << " height " << height;
          }
        }
      }
    }
  }
}

TEST(MouseMapping, ThePixelUnderThePointerIsThePixelShownThereAtEveryZoom) {
  Layout layout;
  for (int level : {0, 1, 2, 3}) {  // zoom 1, 2, 4, 8
    const int w = 512 >> level, h = 400 >> level;
    PenMapping m;
    m.picture_mode = true;
    m.x0 = 100 >> level;
    m.y0 = 50 >> level;
    m.x1 = m.x0 + w - 1;
    m.y1 = m.y0 + h - 1;
    // Nearest-pixel scaling shows at pane column k the source column under
    // the column's centre; every source column is shown somewhere.
    std::vector<bool> seen_x(static_cast<std::size_t>(w)), seen_y(static_cast<std::size_t>(h));
    for (int k = 0; k < layout.picture_w; ++k) {
      const int shown = m.x0 + (2 * k + 1) * w / (2 * layout.picture_w);
      const int got = picture_point(layout, m, Layout::kPictureLeft + k, layout.picture_top()).x;
      ASSERT_EQ(got, shown) << "column " << k << " zoom level " << level;
      seen_x[static_cast<std::size_t>(got - m.x0)] = true;
    }
    for (int k = 0; k < layout.picture_h; ++k) {
      const int shown = m.y1 - (2 * k + 1) * h / (2 * layout.picture_h);
      const int got = picture_point(layout, m, Layout::kPictureLeft, layout.picture_top() + k).y;
      ASSERT_EQ(got, shown) << "row " << k << " zoom level " << level;
      seen_y[static_cast<std::size_t>(got - m.y0)] = true;
    }
    EXPECT_EQ(std::count(seen_x.begin(), seen_x.end(), false), 0) << "zoom level " << level;
    EXPECT_EQ(std::count(seen_y.begin(), seen_y.end(), false), 0) << "zoom level " << level;
  }
}

TEST(MouseMapping, TheGapHoldsBothEdgeCrossingsOnce) {
  // The menu-mode tablet area ends at x = 511 + u (u = 511 / 32): the
  // pointer crosses it just left of the picture pane; in picture mode the
  // crossing back (x0 - u) lies left of the pane, right of the menu one's
  // return point, so neither flaps.
  Layout layout;
  PenMapping menu;
  PenMapping picture;
  picture.picture_mode = true;
  const int u = 511 / 32;
  int menu_cross = -1, picture_cross = -1;
  for (int px = Layout::kTextW; px < Layout::kPictureLeft + 20; ++px) {
    if (menu_cross < 0 && picture_point(layout, menu, px, 100).x >= 511 + u) menu_cross = px;
  }
  for (int px = Layout::kPictureLeft + 20; px > Layout::kTextW; --px) {
    if (picture_cross < 0 && picture_point(layout, picture, px, 100).x <= 0 - u) picture_cross = px;
  }
  EXPECT_GT(menu_cross, Layout::kTextW);
  EXPECT_LE(menu_cross, Layout::kPictureLeft);
  EXPECT_LT(picture_cross, menu_cross);
  EXPECT_GT(picture_cross, Layout::kTextW);
  // Below the active pane the bottom of the window lies past the bottom
  // gesture (y < y0 - 2u).
  EXPECT_LT(picture_point(layout, menu, 100, layout.height() - 1).y, -2 * u);
  EXPECT_LT(picture_point(layout, picture, 800, layout.height() - 1).y, -2 * u);
}

}  // namespace
}  // namespace pictra::app
