// The script player takes .ANM files that anyone may write or edit: any
// bytes played as a script must end the run (at once, at the end of the
// script, at a script error, or when --max-seconds run out) with the exit
// status of one of those ends, and without a sanitizer report. The run is
// the whole program, in-process and headless; its clock moves on every
// reading, so pauses and long loops end within the run's few seconds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/context.hpp"
#include "core/program.hpp"
#include "core/timing.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictra;
  static bool sys_changed = false;
  const fuzz::fs::path sys = fuzz::system_dir(sys_changed);
  const fuzz::fs::path dir = fuzz::fresh_folder("data");
  fuzz::write_file(dir / "FUZZ.ANM", std::string_view(reinterpret_cast<const char*>(data), size));
  const auto before = fuzz::fs::last_write_time(sys);

  auto platform = fuzz::make_platform(dir);
  Options options = parse_command_line(
      {"--headless", "--sys", sys.string() + "/", "--max-seconds", "3", "FUZZ.ANM"});
  const int code = run_program(*platform, std::move(options));
  fuzz::check(code == 0 || code == 1 || code == kTimeLimitExit);
  // A script may save the settings into the system directory.
  sys_changed = fuzz::fs::last_write_time(sys) != before;
  return 0;
}
