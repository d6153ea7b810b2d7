#include "core/program.hpp"

#include "core/unwind.hpp"

namespace pictra {

Options parse_command_line(const std::vector<std::string>& argv) {
  Options o;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 < argv.size()) out = argv[++i];
    };
    if (a == "--sys") {
      value(o.sys_dir);
      o.sys_dir_given = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--replay") {
      value(o.replay_file);
    } else if (a == "--snapshot") {
      value(o.snapshot_file);
    } else if (a == "--screen-dump") {
      value(o.screen_dump_file);
    } else if (a == "--frame-file") {
      value(o.frame_file);
    } else {
      o.args.push_back(a);
    }
  }
  return o;
}

int run_program(platform::Platform& platform, Options options) {
  Context ctx(platform, std::move(options));
  try {
    // The start-up sequence and the main loop come here.
    throw ProgramExit{0};
  } catch (const ProgramExit& e) {
    return e.code;
  }
}

}  // namespace pictra
