// tablet.ovr in the system directory names the tablet driver: any bytes
// there must give a driver of ours or null after the console line that
// says why, never a crash, and a driver that is given must answer its
// open, reads and close.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/context.hpp"
#include "core/startup.hpp"
#include "core/unwind.hpp"
#include "fuzz/fuzz_support.hpp"
#include "input/tablet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictra;
  const fuzz::fs::path sys = fuzz::system_dir();
  fuzz::write_file(sys / "tablet.ovr", std::string_view(reinterpret_cast<const char*>(data), size));
  platform::Platform& machine = fuzz::shared_platform(fuzz::scratch());
  Options options;
  options.headless = true;
  Context ctx(machine, options);
  ctx.get<StartupState>().system_dir = sys.string() + "/";
  try {
    auto driver = load_tablet_module(ctx, "tablet.ovr");
    const std::string console = static_cast<platform::CapturingConsole&>(*machine.console).text();
    if (!driver) {
      fuzz::check(!console.empty());
      return 0;
    }
    std::int16_t block[7] = {};
    block[tablet_word::kCommand] = tablet_command::kOpen;
    driver->call(block);
    for (int i = 0; i < 100; ++i) {
      block[tablet_word::kCommand] = tablet_command::kRead;
      driver->call(block);
    }
    block[tablet_word::kCommand] = tablet_command::kClose;
    driver->call(block);
  } catch (const ProgramExit&) {
    // A replay driver at the end of its file, or a headless run without a
    // pen, ends the run as Ctrl-X does.
  }
  return 0;
}
