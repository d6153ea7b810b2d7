// The replay reader takes the text files a test or a demonstration gives
// with --replay or names in tablet.ovr: any bytes must parse into lines or
// stop at a numbered line with a reason, and the driver over what parsed
// must give samples (or end the run as its end or its fault does) without
// a sanitizer report, however the program's state maps its positions.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/context.hpp"
#include "core/startup.hpp"
#include "core/unwind.hpp"
#include "fuzz/fuzz_support.hpp"
#include "input/replay.hpp"
#include "input/tablet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictra;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReplayParse parse = parse_replay(text);
  if (parse.error_line != 0) {
    fuzz::check(parse.error_line > 0 && !parse.error.empty());
    return 0;
  }
  int last = 0;
  for (const ReplayLine& line : parse.lines) {
    fuzz::check(line.line > last);
    last = line.line;
  }

  const fuzz::fs::path sys = fuzz::system_dir();
  platform::Platform& machine = fuzz::shared_platform(fuzz::scratch());
  Context ctx(machine, Options{});
  ctx.get<StartupState>().system_dir = sys.string() + "/";
  ReplayDriver driver(ctx, "FUZZ.RPL", std::move(parse.lines));
  std::int16_t block[7] = {};
  try {
    for (int i = 0; i < 20000; ++i) {
      block[tablet_word::kCommand] = tablet_command::kRead;
      driver.call(block);
      // Every pressure a line gives was checked when it was read.
      fuzz::check(block[tablet_word::kPressure] >= 0 && block[tablet_word::kPressure] <= 31);
    }
  } catch (const ProgramExit& e) {
    fuzz::check(e.code == 0 || e.code == 1);
  }
  return 0;
}
