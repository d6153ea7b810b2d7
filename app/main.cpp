// The program's entry on the host: builds the real platform, opens the
// window unless the run is headless (or there is no display), and runs.
#include <memory>
#include <string>
#include <vector>

#include "core/program.hpp"
#ifdef PICTRA_HAVE_SDL
#include "app/mouse.hpp"
#include "app/window.hpp"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  pictra::Options options = pictra::parse_command_line(args);
  pictra::platform::Platform platform;
  platform.env = pictra::platform::Environment::from_process();
  platform.break_keys = std::make_unique<pictra::platform::ProcessBreakKeys>();
#ifdef PICTRA_HAVE_SDL
  std::unique_ptr<pictra::app::Window> window;
  std::unique_ptr<pictra::app::MouseTablet> mouse;
  if (!options.headless) window = pictra::app::Window::open(platform);
  if (window) {
    platform.clock = std::make_unique<pictra::app::WindowClock>(*window);
    auto speaker = std::make_unique<pictra::app::AudioSpeaker>();
    window->attach_speaker(speaker.get());
    platform.speaker = std::move(speaker);
    mouse = std::make_unique<pictra::app::MouseTablet>(*window, platform);
    platform.mouse = mouse.get();
  } else {
    options.headless = true;
  }
#else
  options.headless = true;
#endif
  return pictra::run_program(platform, std::move(options));
}
