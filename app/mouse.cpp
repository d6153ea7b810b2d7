#include "app/mouse.hpp"

#include <SDL.h>

#include <algorithm>

#include "core/arith.hpp"

namespace pictra::app {

namespace {

// The first picture coordinate that the menu layer's conversion
// (cell = v * cells / extent - 3) puts into grid cell g (g counted from the
// margin, 0..cells-1), for extents and grid sizes that keep products small.
int first_of_cell(int g, int extent, int cells) {
  // The smallest v with v * cells >= g * extent.
  return div32(static_cast<std::int64_t>(g) * extent + cells - 1, cells);
}

// A coordinate inside grid cell g at the fraction num/den of the cell.
int within_cell(int g, int num, int den, int extent, int cells) {
  const int lo = first_of_cell(g, extent, cells);
  const int hi = first_of_cell(g + 1, extent, cells) - 1;
  if (hi <= lo) return lo;
  return lo + div32(static_cast<std::int64_t>(num) * (hi - lo + 1), den);
}

// Below an active pane, each window pixel counts enough picture units that
// the window's bottom edge lies past the bottom gesture (y0 - 2u).
int below_step(const Layout& layout, const PenMapping& m, int edge_y) {
  const int u = div32(m.x1 - m.x0, 32);
  return div32(edge_y - m.y0 + 2 * u + 2 + layout.band_h() - 1, layout.band_h());
}

// Floor division for positions left of or above a pane.
int floor_div(int a, int b) {
  const int q = div32(a, b);
  return (mod32(a, b) != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

PicturePoint picture_point(const Layout& layout, const PenMapping& m, int px, int py) {
  if (!m.picture_mode) {
    // Cells of the text face's size; the grid starts 3 cells left of and
    // below the text pane.
    const int cw = layout.cell_w, ch = layout.cell_h;
    const int gx = floor_div(px, cw) + 3;
    const int fx = px - floor_div(px, cw) * cw;
    const int text_bottom = layout.text_top() + layout.text_h();
    int x = within_cell(gx, fx, cw, m.picture_width, 90);
    int y;
    if (py < text_bottom) {
      // Screen row r (0 at the bottom) is grid row r + 3.
      const int from_top = floor_div(py - layout.text_top(), ch);
      const int fy = ch - 1 - (py - layout.text_top() - from_top * ch);
      y = within_cell(24 - from_top + 3, fy, ch, m.picture_height, 30);
    } else {
      const int below = py - text_bottom + 1;
      const int edge = first_of_cell(3, m.picture_height, 30);
      y = edge - below * below_step(layout, m, edge);
    }
    return {x, y};
  }
  // The picture pane shows the zoom window stretched over its area; a pane
  // pixel shows the picture pixel under its centre, as scale_nearest draws
  // it.
  const int span_x = m.x1 - m.x0 + 1;
  const int span_y = m.y1 - m.y0 + 1;
  const int left = layout.picture_left();
  const int top = layout.picture_top();
  const int bottom = top + layout.picture_h;
  int x = m.x0 + floor_div((2 * (px - left) + 1) * span_x, 2 * layout.picture_w);
  int y;
  if (py < bottom) {
    y = m.y1 - floor_div((2 * (py - top) + 1) * span_y, 2 * layout.picture_h);
  } else {
    y = m.y0 - (py - bottom + 1) * below_step(layout, m, m.y0);
  }
  return {x, y};
}

int MouseTablet::call(std::int16_t block[7]) {
  if (block[0] == 2) return 1;  // open
  if (block[0] == 4) return 1;  // close
  // Pace the samples at about 100 a second while the pen does something (a
  // button held, the pointer moving, any event since the last sample);
  // otherwise wait for an event, looking again a few times a second.
  MouseState& mouse = window_.mouse();
  const bool active = mouse.left || mouse.right || mouse.clicked || block[4] != 0 ||
                      window_.events() != sampled_events_;
  const std::uint32_t now = SDL_GetTicks();
  const std::uint32_t since = now - last_sample_ms_;
  if (!active) {
    window_.wait_for_event(kIdleSampleHundredths);
  } else if (since < 10) {
    window_.wait(1);
  }
  last_sample_ms_ = SDL_GetTicks();
  window_.pump();
  sampled_events_ = window_.events();

  if (mouse.wheel != 0) {
    pressure_ = std::clamp(pressure_ + mouse.wheel, 0, 31);
    mouse.wheel = 0;
  }
  // The ramp request of the pressure keys moves one step a sample; the
  // ramp ends at either limit.
  if (block[4] != 0) {
    pressure_ = std::clamp(pressure_ + (block[4] > 0 ? 1 : -1), 0, 31);
    if (pressure_ == 0 || pressure_ == 31) block[4] = 0;
  }
  block[6] = 0;
  if (mouse.aborts > 0) {
    --mouse.aborts;
    block[6] = 23;
  }
  // A pen's pressure while its tip is down; the wheel's otherwise.
  block[3] = static_cast<std::int16_t>(mouse.pen_pressure >= 0 ? mouse.pen_pressure : pressure_);
  if (!mouse.inside || mouse.right || mouse.pen_away) {
    window_.set_pointer_hidden(false);
    last_pressed_ = false;
    return 0;
  }
  const PenMapping m = platform_.view ? platform_.view->pen_mapping() : PenMapping{};
  const PicturePoint p = picture_point(window_.layout(), m, mouse.x, mouse.y);
  int rx = p.x, ry = p.y;
  if (platform_.view) platform_.view->raw_for_picture(p.x, p.y, rx, ry);
  block[1] = static_cast<std::int16_t>(std::clamp(rx, -32768, 32767));
  block[2] = static_cast<std::int16_t>(std::clamp(ry, -32768, 32767));

  const Layout& l = window_.layout();
  const bool over_text = mouse.x >= 0 && mouse.x < l.text_w() && mouse.y >= l.text_top() && mouse.y < l.text_top() + l.text_h();
  const bool over_picture = mouse.x >= l.picture_left() && mouse.y >= l.picture_top() &&
                            mouse.y < l.picture_top() + l.picture_h;
  window_.set_pointer_hidden(m.picture_mode ? over_picture : over_text);
  const bool pressed = mouse.left || mouse.clicked;
  // A pen comes down where it was seen hovering. When the pointer moved and
  // the button went down within one sample, the new place is given as a
  // hover first and the press comes with the next sample, so a stroke
  // starts there instead of joining the last one.
  const bool moved = rx != last_x_ || ry != last_y_;
  last_x_ = rx;
  last_y_ = ry;
  if (pressed && !last_pressed_ && moved) return 1;
  mouse.clicked = false;
  last_pressed_ = pressed;
  return pressed ? 3 : 1;
}

}  // namespace pictra::app
