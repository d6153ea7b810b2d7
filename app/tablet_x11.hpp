// A pressure tablet's pen through XInput 2 on X11 (and XWayland): the
// window's events of the pen devices go through the pen decoder, and the
// pen's pressure and proximity reach the mouse state. The pointer's
// position and buttons keep coming through SDL's own mouse events, which
// the pen moves and presses as it does the mouse. Without X11, XInput 2 or
// a pen there is nothing to attach, and the mouse works as ever.
#pragma once

#include <memory>

#include "app/pen_decoder.hpp"

struct SDL_Window;
union SDL_Event;

namespace pictra::app {

struct MouseState;

class TabletX11 {
 public:
  static std::unique_ptr<TabletX11> attach(SDL_Window* window, MouseState& mouse);
  ~TabletX11();
  TabletX11(const TabletX11&) = delete;
  TabletX11& operator=(const TabletX11&) = delete;

  // What the decoder's state means for the mouse state.
  static void apply(const PenDecoder::State& pen, MouseState& mouse);

 private:
  struct X;
  TabletX11(std::unique_ptr<X> x, PenDecoder decoder, MouseState& mouse);
  static int watch(void* self, SDL_Event* event);

  std::unique_ptr<X> x_;
  PenDecoder decoder_;
  MouseState& mouse_;
};

}  // namespace pictra::app
