// The program's entry on the host: answers --help, --version and a wrong
// command line, converts with --export, and otherwise builds the real
// platform, opens the window unless the run is headless (or there is no
// display), and runs.
#include <memory>
#include <string>
#include <vector>

#include "app/png.hpp"
#include "app/sound_probe.hpp"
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
  if (const int code = pictra::answer_command_line(*platform.console, options); code >= 0) return code;
  if (!options.export_in.empty()) return pictra::app::export_png(platform, options.export_in, options.export_out);
  // The core writes PPM; PNG is the front end's.
  if (pictra::app::is_png_name(options.snapshot_file)) options.snapshot_writer = pictra::app::write_png_snapshot;
  platform.break_keys = std::make_unique<pictra::platform::ProcessBreakKeys>();
#ifdef PICTRA_HAVE_SDL
  std::unique_ptr<pictra::app::Window> window;
  std::unique_ptr<pictra::app::MouseTablet> mouse;
  if (!options.headless) window = pictra::app::Window::open(platform);
  if (window) {
    platform.clock = std::make_unique<pictra::app::WindowClock>(*window);
    // Without sound the speaker's default keeps a log of the beeps.
    if (pictra::app::sound_output_present(platform.env)) {
      auto speaker = std::make_unique<pictra::app::AudioSpeaker>();
      window->attach_speaker(speaker.get());
      platform.speaker = std::move(speaker);
    }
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
