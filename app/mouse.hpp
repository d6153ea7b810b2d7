// The mouse as the pen: a tablet driver that fills the driver block from
// the window's pointer. The pane of the current pen mode is the tablet's
// active area; leaving it across its left or right edge crosses the
// tablet's edge, so the modes follow the pointer between the panes.
#pragma once

#include <cstdint>

#include "app/panes.hpp"
#include "app/window.hpp"
#include "platform/hardware.hpp"
#include "platform/platform.hpp"

namespace pictra::app {

using PenMapping = platform::ProgramView::PenMapping;

struct PicturePoint {
  int x;
  int y;
};

// The picture point a window position stands for. In menu mode the tablet
// covers the text pane's 90 x 30 cell grid (three cells of margin left of
// and below the screen), and a position over a cell maps into that cell;
// in picture mode it covers the picture pane, which shows the zoom window.
// Beyond the active pane positions continue outward, more steeply below
// it, so that the bottom edge of the window lies past the bottom gesture.
PicturePoint picture_point(const Layout& layout, const PenMapping& m, int px, int py);

class MouseTablet final : public platform::TabletDriver {
 public:
  MouseTablet(Window& window, platform::Platform& platform) : window_(window), platform_(platform) {}
  int call(std::int16_t block[7]) override;
  int pressure() const { return pressure_; }

 private:
  Window& window_;
  platform::Platform& platform_;
  // How long an idle pen waits for an event before it is sampled anyway.
  static constexpr int kIdleSampleHundredths = 25;

  int pressure_ = 31;
  // The last sample given: its raw position and whether it was pressed.
  int last_x_ = 0, last_y_ = 0;
  bool last_pressed_ = false;
  std::uint32_t last_sample_ms_ = 0;
  std::uint64_t sampled_events_ = 0;
};

}  // namespace pictra::app
