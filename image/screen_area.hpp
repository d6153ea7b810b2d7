// Areas of the screen held in memory by the tools that change the picture
// and may have to put it back: reading an area (off the screen it reads as
// the background colour), putting one back word for word, and the guard
// that puts the whole screen back when an escape leaves a tool while the
// artist is still choosing.
#pragma once

#include <cstdint>
#include <vector>

namespace pictra {

class Context;
class Pixels;

// The w x h area of the screen from (x, y), row 0 first; places off the
// screen read as the background colour.
std::vector<std::uint32_t> read_area(Pixels& pixels, int x, int y, int w, int h);
// The w x h words put back at (x, y) as they are (no pipeline), the part
// on the screen only.
void put_area(Pixels& pixels, const std::vector<std::uint32_t>& words, int x, int y, int w, int h);

// The whole screen as it was when the guard was made, put back if the
// guard goes while it is armed (an escape unwinding through the tool), so
// that the interaction of a tool changes nothing. Disarmed before the
// pixel loops, whose written rows stay. Takes the palette window off first.
class ScreenGuard {
 public:
  explicit ScreenGuard(Context& ctx);
  ~ScreenGuard();
  ScreenGuard(const ScreenGuard&) = delete;
  ScreenGuard& operator=(const ScreenGuard&) = delete;
  void disarm() { armed_ = false; }

 private:
  Context& ctx_;
  std::vector<std::uint32_t> shot_;
  bool armed_ = true;
};

}  // namespace pictra
