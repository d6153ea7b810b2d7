// The rubber bands of the shape entries: a figure drawn by exclusive-or on
// the picture (the draw operation COMPLMT, mask mode NONE), so that drawing
// it again takes it off. Each pixel of a figure is flipped once however
// often the figure's parts meet. Nothing is drawn while a script plays, and
// the band knows whether it is on the picture, so taking off a band that
// was never drawn changes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "shapes/point.hpp"

namespace pictra {

class Context;

inline constexpr std::uint32_t kGuideGrey = 0x00808080;
inline constexpr std::uint32_t kBandWhite = 0x00FFFFFF;

class RubberBand {
 public:
  // Takes the old figure off and draws the new one (in playback only
  // forgets the old).
  void show(Context& ctx, std::vector<Point> points, std::uint32_t colour);
  void erase(Context& ctx);
  bool drawn() const { return drawn_; }

 private:
  std::vector<Point> points_;
  std::uint32_t colour_ = kGuideGrey;
  bool drawn_ = false;
};

// Figure outlines as point lists, for the bands.
void add_rectangle(std::vector<Point>& out, int x1, int y1, int x2, int y2);
// A cross of arms `arm` pixels long each way from the centre.
void add_cross(std::vector<Point>& out, int x, int y, int arm);
void add_line(std::vector<Point>& out, int x1, int y1, int x2, int y2);
void add_disc(std::vector<Point>& out, int x, int y, int r, int aspx, int aspy);

}  // namespace pictra
