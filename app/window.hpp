// The window front end: one SDL window holding the program's two displays
// side by side, the 80 x 25 text screen on the left and the board's monitor
// on the right, with an info band below both (app/panes.hpp). The panes are
// drawn in drawable pixels at the largest text face that fits, and laid
// out again when the window's size or its display's scale changes. The program is
// single-threaded; the window is served from the places where the program
// waits (pen reads, key checks, delays), presented at most 60 times a
// second and only when something changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/panes.hpp"
#include "platform/platform.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace pictra::app {

// The pointer as the mouse tablet driver reads it.
struct MouseState {
  int x = 0, y = 0;       // layout pixels (drawable pixels from the layout's origin)
  bool inside = false;    // over the window, with focus
  bool left = false;      // the tip pressed
  bool clicked = false;   // pressed since the last sample (a click shorter than a sample counts)
  bool right = false;     // the side button: no pen
  int aborts = 0;         // middle clicks not yet taken
  int wheel = 0;          // wheel steps not yet taken (x4 with Shift)
  // A tablet's pen (app/tablet_x11.hpp): its pressure while the tip is
  // down (-1 otherwise, when the wheel's pressure counts), and whether it
  // has left the tablet (no pen, until the pointer moves again).
  int pen_pressure = -1;
  bool pen_away = false;
};

class TabletX11;

class Window {
 public:
  // Opens the window, or gives null when there is no display.
  static std::unique_ptr<Window> open(platform::Platform& platform);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles pending events and presents when due.
  void pump();
  // Blocks for events for up to n hundredths, handling them.
  void wait(int hundredths);
  // Shows what changed, then blocks until an event comes or n hundredths
  // pass, and handles what came.
  void wait_for_event(int hundredths);
  // Counts the events handled: a pointer that stands in for the pen sees
  // from it whether anything happened since its last sample.
  std::uint64_t events() const { return events_; }
  // The speaker, told on every pump so that it can close its device once
  // it has been silent for a while.
  void attach_speaker(class AudioSpeaker* speaker) { speaker_ = speaker; }
  // Presents now if anything changed since the last time.
  void present();

  MouseState& mouse() { return mouse_; }
  const Layout& layout() const { return layout_; }
  void set_pointer_hidden(bool hidden);

  // The window's first size, in screen points: the largest layout that
  // fits in 95 % of the usable area (the smallest when none does).
  static Layout opening_layout(int usable_w, int usable_h);

 private:
  explicit Window(platform::Platform& platform);
  void handle(const void* event);
  void present_if_due();
  void present(bool look_at_picture);
  // Takes the monitor's picture; true when it changed.
  bool update_picture();
  // Chooses the layout for the drawable's size (HiDPI screens give more
  // drawable pixels than window points) and the monitor's rows, and
  // remakes what depends on it.
  void relayout();
  // A window position (in points) as layout pixels.
  void to_layout(int wx, int wy, int& x, int& y) const;
  void make_textures();
  void draw_band();

  platform::Platform& platform_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* text_tex_ = nullptr;
  SDL_Texture* picture_tex_ = nullptr;
  SDL_Texture* band_tex_ = nullptr;
  Layout layout_;
  int origin_x_ = 0, origin_y_ = 0;  // the layout's place in the drawable
  int drawable_w_ = 0, drawable_h_ = 0;
  int window_w_ = 1, window_h_ = 1;
  int picture_rows_ = 400;
  MouseState mouse_;
  std::uint64_t shown_text_gen_ = ~0ull;
  std::uint64_t shown_picture_hash_ = 0;
  std::uint64_t shown_picture_gen_ = 0;
  bool picture_shown_ = false;
  std::uint64_t events_ = 0;
  class AudioSpeaker* speaker_ = nullptr;
  std::string shown_info_;
  std::uint32_t last_present_ms_ = 0;
  std::uint32_t last_input_ms_ = 0;
  std::uint32_t last_picture_ms_ = 0;
  bool dirty_ = true;
  bool pointer_hidden_ = false;
  std::vector<std::uint32_t> scratch_;
  std::vector<std::uint32_t> picture_;
  std::vector<std::uint32_t> scaled_;
  int frame_colour_index_ = -1;
  std::unique_ptr<TabletX11> tablet_;
};

// The real clock, whose waits serve the window.
class WindowClock final : public platform::RealClock {
 public:
  explicit WindowClock(Window& w) : window_(w) {}
  void sleep(int n) override { window_.wait(n < 1 ? 1 : n); }

 private:
  Window& window_;
};

// The speaker through the sound card: a square wave at 1 193 182 / divisor
// Hz. Silent when there is no audio device.
//
// The device is opened when a tone is played and closed after a second of
// silence, so that an idle program keeps no audio thread busy.
class AudioSpeaker final : public platform::Speaker {
 public:
  AudioSpeaker() = default;
  ~AudioSpeaker() override;
  // Closes the device once the last tone has been silent for a second.
  void close_when_silent();

 protected:
  void play(const platform::Tone& tone) override;

 private:
  bool open();

  bool audio_started_ = false;
  unsigned device_ = 0;
  int rate_ = 44100;
  std::uint32_t sounding_until_ms_ = 0;
};

// The BIOS key word for an SDL key press (0 when the key means nothing to
// the program).
std::uint16_t bios_key(int sdl_keycode, int sdl_mod);

}  // namespace pictra::app
